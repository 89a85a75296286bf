#include "check/path_judgement.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "catalogue/segment_row_values.h"
#include "segment/segment_header.h"
#include "segment/segment_layout.h"
#include "segment/segment_path.h"
#include "segment/segment_start.h"
#include "timecalc/calendar.h"
#include "util/format_text.h"
#include "util/printable_text.h"

namespace {

std::string Number(double value) {
    return FormatText("%.10g", value);
}

std::string Optional(const std::optional<double>& value) {
    return value ? Number(*value) : "NULL";
}

// A name in quotes, its control bytes as \xNN.
std::string Quoted(const std::string& name) {
    std::string quoted = "\"";  // appended, as segment_header.cpp's Shown, for GCC 12 at -O3
    quoted += PrintableText(name);
    quoted += '"';
    return quoted;
}

std::string StartText(const SegmentStartTime& t) {
    return FormatText("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
}

std::string RateText(double rate) {
    return FormatText("%.4f", rate);
}

// What a file of `size` bytes holds after its header.
struct Contents {
    int64_t samples = 0;  // whole samples
    int64_t partial = 0;  // bytes of a partial sample after them
};
Contents ContentsOf(int64_t size) {
    if (size < kSegmentDataOffset) return {};
    return {(size - kSegmentDataOffset) / kSegmentSampleBytes,
            (size - kSegmentDataOffset) % kSegmentSampleBytes};
}

std::string RaggedText(int64_t size, const Contents& contents) {
    return std::to_string(size) + " bytes: " + std::to_string(contents.partial) +
           (contents.partial == 1 ? " byte" : " bytes") + " after the last whole sample";
}

int64_t LengthOf(int64_t samples) {
    return kSegmentDataOffset + int64_t{kSegmentSampleBytes} * samples;
}

bool ValidRate(const std::optional<double>& sps) {
    return sps && std::isfinite(*sps) && *sps > 0;
}

// The samples a row claims, or -1 when its values give no count.
int64_t ClaimOf(const StationRow& row) {
    if (!ValidRate(row.sps) || !row.tqty) return -1;
    return ClaimedSampleCount(*row.tqty, *row.sps);
}

// The header a writer gives a segment of `station` with these values.
std::string WrittenHeaderBytes(const std::string& station, const std::string& channel, double sps,
                               double tbegin) {
    std::string area(kSegmentHeaderSize, '\0');
    FormatSegmentHeader(area.data(), station, channel, sps, tbegin);
    return area;
}

// That header read back, so that names cut to fit the header compare as the writer cut them.
std::optional<SegmentHeader> WrittenHeader(const std::string& station, const std::string& channel,
                                           double sps, double tbegin) {
    return ParseSegmentHeader(WrittenHeaderBytes(station, channel, sps, tbegin), nullptr);
}

// The fields in which `header` disagrees with `row` of `station`, e.g.
// `station "ABD" (row "ABC")`; "" when none does.
std::string HeaderDifferences(const std::string& station, const StationRow& row,
                              const SegmentHeader& header) {
    SegmentHeader expected;
    expected.station = station;
    expected.channel = row.channel;
    std::optional<double> rate;
    std::optional<SegmentStartTime> start;
    if (ValidRate(row.sps) && row.tbegin && std::isfinite(*row.tbegin)) {
        if (std::optional<SegmentHeader> written =
                WrittenHeader(station, row.channel, *row.sps, *row.tbegin)) {
            expected = *written;
            rate = expected.sampleRate;
            start = expected.start;
        }
    }
    std::string differences;
    auto add = [&](const std::string& text) {
        differences += (differences.empty() ? "" : ", ") + text;
    };
    if (header.station != expected.station)
        add("station " + Quoted(header.station) + " (row " + Quoted(station) + ")");
    if (header.channel != expected.channel)
        add("channel " + Quoted(header.channel) + " (row " + Quoted(row.channel) + ")");
    if (!rate || *rate != header.sampleRate)
        add("rate " + RateText(header.sampleRate) + " (row " + Optional(row.sps) + ")");
    if (!start || *start != header.start)
        add("start " + StartText(header.start) + " (row " +
            (row.tbegin && std::isfinite(*row.tbegin) ? StartText(SplitSegmentStart(*row.tbegin))
                                                      : Optional(row.tbegin)) +
            ")");
    if (row.foff != kSegmentDataOffset)
        add("data offset " + std::to_string(kSegmentDataOffset) + " (row " +
            (row.foff ? std::to_string(*row.foff) : "NULL") + ")");
    return differences;
}

// The header of `file`, or nothing with *why set.
std::optional<SegmentHeader> HeaderOf(const FileFacts& file, std::string* why) {
    if (file.head.empty() && !file.error.empty()) {
        *why = file.error;
        return std::nullopt;
    }
    return ParseSegmentHeader(file.head, why);
}

// A row that can be written again as it is: every column has a value, and its data offset is
// the one every row is written with.
bool Usable(const StationRow& row) {
    return ValidRate(row.sps) && row.gain && row.datatype && row.tbegin && row.tqty &&
           row.foff == kSegmentDataOffset;
}

std::string RowsText(size_t count) {
    return count == 1 ? "row" : std::to_string(count) + " rows";
}

std::string ClaimText(int64_t samples, double tqty) {
    return "TQTY " + Number(tqty) + " (" + std::to_string(samples) + " samples)";
}

RepairStep Step(RepairStep::Kind kind, std::string action) {
    RepairStep step;
    step.kind = kind;
    step.action = std::move(action);
    return step;
}

RepairStep CutFile(int64_t size, int64_t length) {
    RepairStep step =
        Step(RepairStep::Kind::kCutFile,
             "file cut from " + std::to_string(size) + " to " + std::to_string(length) + " bytes");
    step.length = length;
    return step;
}

// The rows of one path, each judged against the file.
struct RowJudgement {
    const StationRow* row;
    std::string differences;  // of the header, when it could be read
    int64_t claim;            // samples, -1 for none
};

// The row to keep of several with one path: the one whose header agrees, that claims what the
// file holds (or the most of it that is there), and whose every column has a value; the
// oldest of equals.
size_t RowToKeep(const std::vector<RowJudgement>& judged, bool headerRead, int64_t samples) {
    auto rank = [&](const RowJudgement& j) {
        const int64_t distance = j.claim < 0 ? INT64_MAX : std::llabs(j.claim - samples);
        return std::make_tuple(headerRead && j.differences.empty(), j.claim == samples,
                               j.claim >= 0 && j.claim <= samples, Usable(*j.row), -distance);
    };
    size_t best = 0;
    for (size_t i = 1; i < judged.size(); ++i) {
        if (rank(judged[i]) > rank(judged[best])) best = i;
    }
    return best;
}

}  // namespace

RepairStep DeleteRowsStep(size_t count) {
    return Step(RepairStep::Kind::kDeleteRows, RowsText(count) + " deleted");
}

RepairStep RemoveFileStep(int64_t size, const std::string& why) {
    return Step(RepairStep::Kind::kRemoveFile,
                "file removed (" + std::to_string(size) + " bytes, " + why + ")");
}

PathVerdict JudgeRows(const std::string& station, const std::string& cpath,
                      const std::vector<StationRow>& rows, const FileFacts& file,
                      bool mayDeleteMissing) {
    PathVerdict verdict;
    verdict.cpath = cpath;
    std::vector<Finding>& findings = verdict.findings;
    const size_t count = rows.size();
    const std::string rowsText = std::to_string(count) + " rows";

    if (cpath.empty() || !IsInsideDataRoot(cpath)) {
        const bool absolute = !cpath.empty() && (cpath.front() == '\\' || cpath.front() == '/');
        findings.push_back({FindingKind::kOutside, cpath.empty() ? "no path"
                                                   : absolute    ? "an absolute path"
                                                                 : "climbs out of the data root"});
        if (count > 1) findings.push_back({FindingKind::kDuplicate, rowsText});
        return verdict;
    }

    if (file.state == FileFacts::State::kOutside) {
        findings.push_back({FindingKind::kOutside, file.error});
        if (count > 1) findings.push_back({FindingKind::kDuplicate, rowsText});
        return verdict;
    }

    if (file.state != FileFacts::State::kPresent) {
        const bool absent = file.state == FileFacts::State::kAbsent;
        const bool deleted = absent && mayDeleteMissing;
        const std::string detail = absent ? "no such file"
                                   : file.state == FileFacts::State::kUnopenable
                                       ? "cannot be opened: " + file.error
                                       : file.error + ", not a segment file";
        findings.push_back({FindingKind::kMissing, detail, deleted});
        if (count > 1) findings.push_back({FindingKind::kDuplicate, rowsText, deleted});
        if (deleted) verdict.steps.push_back(DeleteRowsStep(count));
        return verdict;
    }

    // The file is there. Most often it is exactly as its one row says: its length is what the
    // row claims and its header is byte for byte the one the writer gives the row's values.
    verdict.file = file.Identity();
    if (count == 1 && ClaimOf(rows[0]) >= 0 && file.size == LengthOf(ClaimOf(rows[0])) &&
        rows[0].foff == kSegmentDataOffset && rows[0].tbegin && std::isfinite(*rows[0].tbegin) &&
        file.head == WrittenHeaderBytes(station, rows[0].channel, *rows[0].sps, *rows[0].tbegin)) {
        // But a segment with no sample whose row claims none is what the removal of a second
        // copy (see OverlapSweep) leaves when it is stopped after cutting the file: no writer
        // makes one. It goes as that removal would have ended.
        if (ClaimOf(rows[0]) == 0) {
            verdict.findings.push_back({FindingKind::kOverlap,
                                        std::to_string(file.size) +
                                            " bytes, no sample, and its row claims none: what "
                                            "is left of a second copy being removed",
                                        true});
            verdict.steps = {DeleteRowsStep(1), RemoveFileStep(file.size, "no sample")};
        }
        return verdict;
    }

    // Else its contents, its header, and each row against them.
    const int64_t size = file.size;
    const Contents contents = ContentsOf(size);
    std::string headerWhy;
    const std::optional<SegmentHeader> header = HeaderOf(file, &headerWhy);
    std::vector<RowJudgement> judged;
    for (const StationRow& row : rows) {
        judged.push_back(
            {&row, header ? HeaderDifferences(station, row, *header) : "", ClaimOf(row)});
    }
    const RowJudgement& kept = judged[RowToKeep(judged, header.has_value(), contents.samples)];
    const StationRow& row = *kept.row;
    const bool headerAgrees = header && kept.differences.empty();
    const int64_t claim = kept.claim;
    const int64_t claimedLength = claim < 0 ? -1 : LengthOf(claim);
    const bool isShort = claim >= 0 && size < claimedLength;
    const bool isLong = claim < 0 || size > claimedLength;
    const bool isRagged = contents.partial > 0;

    // A file that keeps no sample loses its rows and itself; otherwise the rows claim the
    // file's whole samples (only ever fewer than before while its header disagrees) and a
    // partial sample is cut off.
    const bool removed = contents.samples == 0 && (isShort || claim < 0);
    const int64_t target = removed                    ? 0
                           : headerAgrees             ? contents.samples
                           : claim > contents.samples ? contents.samples
                                                      : claim;
    const bool collapsed = count > 1 && (removed || (Usable(row) && target >= 0));
    const bool rowsSettled = count == 1 || collapsed;
    const bool cut = !removed && headerAgrees && isRagged;

    if (count > 1) findings.push_back({FindingKind::kDuplicate, rowsText, collapsed});
    if (!headerAgrees) {
        findings.push_back({FindingKind::kHeader,
                            header ? kept.differences : "cannot be read: " + headerWhy, removed});
    }
    const std::string sizeText = std::to_string(size) + " bytes";
    if (claim < 0) {
        findings.push_back({FindingKind::kLong,
                            sizeText + ", the row claims no length (TQTY " + Optional(row.tqty) +
                                ", SPS " + Optional(row.sps) + ")",
                            removed || (headerAgrees && rowsSettled)});
    } else if (isShort || isLong) {
        findings.push_back({isShort ? FindingKind::kShort : FindingKind::kLong,
                            sizeText + ", the row claims " + std::to_string(claimedLength) + " (" +
                                std::to_string(claim) + " samples)",
                            removed || (rowsSettled && (isShort || headerAgrees))});
    }
    if (isRagged) {
        findings.push_back({FindingKind::kRagged, RaggedText(size, contents), removed || cut});
    }

    if (removed) {
        verdict.steps.push_back(DeleteRowsStep(count));
        verdict.steps.push_back(RemoveFileStep(size, "no whole sample"));
        return verdict;
    }
    const double tqty = target == claim ? row.tqty.value_or(0) : target / *row.sps;
    if (collapsed) {
        RepairStep step = Step(RepairStep::Kind::kReplaceRows,
                               rowsText + " replaced by one, " + ClaimText(target, tqty));
        step.row = {cpath, station,  row.channel, "",           *row.tbegin,
                    tqty,  *row.sps, *row.gain,   *row.datatype};
        verdict.steps.push_back(step);
    } else if (count == 1 && target != claim) {
        RepairStep step =
            Step(RepairStep::Kind::kSetLength,
                 "row " + ClaimText(target, tqty) + ", was TQTY " + Optional(row.tqty));
        step.tqty = tqty;
        verdict.steps.push_back(step);
    }
    if (cut) verdict.steps.push_back(CutFile(size, LengthOf(contents.samples)));
    return verdict;
}

PathVerdict JudgeOrphan(const std::string& station, const std::string& cpath,
                        const FileFacts& file) {
    PathVerdict verdict;
    verdict.cpath = cpath;
    std::vector<Finding>& findings = verdict.findings;
    if (file.state == FileFacts::State::kUnopenable) {
        findings.push_back({FindingKind::kOrphan, "no row; cannot be opened: " + file.error});
        return verdict;
    }
    if (file.state != FileFacts::State::kPresent) return verdict;

    verdict.file = file.Identity();
    const int64_t size = file.size;
    const Contents contents = ContentsOf(size);
    const std::string sizeText = std::to_string(size) + " bytes";
    if (contents.samples == 0) {
        findings.push_back({FindingKind::kOrphan, sizeText + ", no whole sample, no row", true});
        if (contents.partial > 0) {
            findings.push_back({FindingKind::kRagged, RaggedText(size, contents), true});
        }
        verdict.steps.push_back(RemoveFileStep(size, "no whole sample"));
        return verdict;
    }

    std::string why;
    const std::optional<SegmentHeader> header = HeaderOf(file, &why);
    const std::string orphanText =
        sizeText + ", " + std::to_string(contents.samples) + " samples, no row";
    if (!header) {
        findings.push_back({FindingKind::kOrphan, orphanText});
        findings.push_back({FindingKind::kHeader, "cannot be read: " + why});
        return verdict;
    }
    const double tbegin = SecondsFromDate(
        header->start.year, header->start.month, header->start.day, header->start.hour,
        header->start.minute, static_cast<float>(header->start.second));
    // The row it would get must agree with its header: of the station whose directory holds it.
    StationRow wouldGet;
    wouldGet.cpath = cpath;
    wouldGet.channel = header->channel;
    wouldGet.sps = header->sampleRate;
    wouldGet.tbegin = tbegin;
    wouldGet.foff = kSegmentDataOffset;
    if (const std::string differences = HeaderDifferences(station, wouldGet, *header);
        !differences.empty()) {
        findings.push_back({FindingKind::kOrphan, orphanText});
        findings.push_back(
            {FindingKind::kHeader, "disagrees with the row it would get: " + differences});
        return verdict;
    }
    // A file named otherwise than the writer names a segment of that start (a copy under
    // another name) would give its samples twice, at a time that is not theirs.
    const SegmentPathParts parts = SegmentPathPartsOf(station, header->channel, tbegin);
    if (const std::string named =
            PathComponentOf(station) + "\\" + parts.hourDir + "\\" + parts.fileName;
        named != cpath) {
        findings.push_back({FindingKind::kOrphan, orphanText});
        findings.push_back({FindingKind::kHeader, "start " + StartText(header->start) +
                                                      " and channel " + Quoted(header->channel) +
                                                      " name another file: " + named});
        return verdict;
    }
    findings.push_back({FindingKind::kOrphan, orphanText, true});
    if (contents.partial > 0) {
        findings.push_back({FindingKind::kRagged, RaggedText(size, contents), true});
    }
    const double tqty = contents.samples / header->sampleRate;
    RepairStep add = Step(RepairStep::Kind::kAddRow,
                          "row added: CH " + Quoted(header->channel) + ", SPS " +
                              Number(header->sampleRate) + ", TBEGIN " + StartText(header->start) +
                              " (the header's start, to the whole second), " +
                              ClaimText(contents.samples, tqty));
    add.row = {cpath,
               station,
               header->channel,
               "",
               tbegin,
               tqty,
               header->sampleRate,
               kSegmentRowGain,
               kSegmentRowDataTypeFloat};
    verdict.steps.push_back(add);
    if (contents.partial > 0) verdict.steps.push_back(CutFile(size, LengthOf(contents.samples)));
    return verdict;
}
