// Writing out one channel buffer. A flush first decides what becomes of the buffer's samples:
// appended to the channel's catalogued segment when they continue it and its file holds what
// its row claims, written to a new segment file otherwise, or dropped when the file to extend
// cannot be opened. Then it carries that out; the catalogue row follows only what reached the
// disk. The segment is the one of the channel's kept row when the samples begin where that
// ends (archive/kept_segment.h); otherwise the catalogue is asked.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <string>
#include <utility>

#include "archive/append_rule.h"
#include "archive/archive_writer.h"
#include "archive/segment_file.h"
#include "archive/station_lock.h"
#include "catalogue/file_list.h"
#include "catalogue/segment_rows.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "segment/sample_codec.h"
#include "segment/segment_layout.h"
#include "segment/segment_path.h"

// What a flush does with a buffer's samples, decided before anything is written.
struct CArchiveWriter::FlushDecision {
    enum class Action {
        kExtend,  // append to `file`, then count the samples in the kept row
        kCreate,  // write a new segment file and add its row
        kDrop,    // reported; the samples are lost
    };
    Action action = Action::kCreate;
    // kExtend: the catalogued segment's file (its path the buffer's m_segmentFullPath), open
    // for writing, its length and the length its row claims (no more than the file's), and the
    // row as found (empty when it is the kept one).
    const std::string* fullPath = nullptr;
    platform::UniqueFd file;
    off_t claimed = 0;
    off_t length = 0;
    FoundSegment row;
};

namespace {

// Prints "<what> '<path>'" as finished text, so that a "%" in the path is shown as it is.
void ReportFileError(const char* what, const std::string& path) {
    ConsolePrintText(std::string(what) + " '" + path + "'");
}

// Cuts the file at `path` back to `length` bytes; used after a failed close, when the
// descriptor that wrote is gone. Best effort: a file left longer is cut back before its next
// append, since the row still claims `length`.
void CutBack(const std::string& path, off_t length) {
    platform::UniqueFd fd(platform::OpenFile(path.c_str(), O_WRONLY));
    if (fd.Valid()) platform::TruncateFile(fd.Get(), length, path.c_str());
}

// Appends `bytes` of samples to the segment file `fd` at `fullPath`, opened by the decision
// to extend it, `length` bytes long, whose row claims `claimed` of them. Samples that an
// earlier append left beyond the claim are cut off first. False, reported, when the samples
// could not be written; the file then holds what its row claims.
bool AppendToSegmentFile(platform::UniqueFd& fd, const std::string& fullPath, off_t length,
                         off_t claimed, const float* samples, size_t bytes) {
    const char* path = fullPath.c_str();
    if (length > claimed) {
        // An earlier append reached the file but never its row: those samples are not
        // catalogued, and the new ones belong right after the catalogued end.
        if (platform::TruncateFile(fd.Get(), claimed, path) != 0 ||
            platform::SeekFile(fd.Get(), 0, SEEK_END, path) != claimed) {
            ReportFileError("File write error", fullPath);
            return false;
        }
    }
    if (platform::WriteFull(fd.Get(), EncodedSamples(samples), bytes) != 0) {
        platform::TruncateFile(fd.Get(), claimed, path);
        ReportFileError("File write error", fullPath);
        return false;
    }
    if (fd.Close() != 0) {
        CutBack(fullPath, claimed);
        ReportFileError("File write error", fullPath);
        return false;
    }
    return true;
}

// Opens a file that no other has had at `path` (O_EXCL: an existing name, even a dangling
// link, fails with EEXIST).
platform::UniqueFd OpenNewFile(const std::string& path) {
    return platform::UniqueFd(platform::OpenFile(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
}

// Writes the header and the samples into the new file `fd` at `path`, holding an exclusive
// lock on it while writing, and closes it. Returns the message of a failure (the file is then
// removed), or nullptr.
const char* WriteNewFile(platform::UniqueFd& fd, const std::string& path, const char* header,
                         const float* samples, size_t bytes) {
    const char* failure = nullptr;
    if (platform::LockFile(fd.Get(), LOCK_EX, path.c_str()) != 0) {
        failure = "File create error";
    } else if (platform::WriteFull(fd.Get(), header, kSegmentHeaderSize) != 0 ||
               platform::WriteFull(fd.Get(), EncodedSamples(samples), bytes) != 0 ||
               fd.Close() != 0) {
        failure = "File write error";
    }
    if (failure == nullptr) return nullptr;
    fd.Close();
    platform::RemoveFile(path.c_str());
    return failure;
}

// What a flush creates: the segment's catalogue path, its file, and the values of its row.
struct NewSegment {
    const std::string& cataloguePath;
    const std::string& fullPath;
    const CStationEntry& station;
    const CSegmentBuffer& buffer;
    const char* header;
    size_t bytes;
};

// The row of a new segment.
SegmentRowValues RowOf(const NewSegment& segment, const std::string& creator) {
    const CSegmentBuffer& buffer = segment.buffer;
    return {
        segment.cataloguePath,   segment.station.m_strName, buffer.m_strChannel, creator,
        buffer.m_bufferStart,    buffer.m_bufferDuration,   buffer.m_sampleRate, kSegmentRowGain,
        kSegmentRowDataTypeFloat};
}

// Replaces the segment file that already has the segment's name (a recording filed again, or
// a file a run left without its row) so that every step can fail or be cut short without
// losing it: the new file is written whole under its replacement name, then the old row is
// deleted, the new file renamed over the old one and the new row added. A failure before the
// rename leaves the old file and its row as they were. A run that ends between two steps
// leaves at worst a file without a row, never a row that claims what its file does not hold;
// filing again heals it. True when the new file and its row are in place.
bool ReplaceSegmentFile(CArchiveWriter& writer, const NewSegment& segment,
                        const std::string& replacement) {
    const std::string& fullPath = segment.fullPath;
    platform::UniqueFd fd = OpenNewFile(replacement);
    if (!fd.Valid()) {
        ReportFileError("File create error", fullPath);
        writer.NoteNotAllFiled();
        return false;
    }
    if (const char* failure = WriteNewFile(fd, replacement, segment.header,
                                           segment.buffer.m_samples, segment.bytes)) {
        ReportFileError(failure, fullPath);
        writer.NoteNotAllFiled();
        return false;
    }
    FoundSegment oldRow;
    if (!writer.TakeSegmentRecords(segment.cataloguePath.c_str(), &oldRow)) {
        platform::RemoveFile(replacement.c_str());
        ConsolePrintText("ERROR: catalogue row of segment file '" + fullPath +
                         "' cannot be removed, file not replaced");
        return false;
    }
    if (platform::RenameFile(replacement.c_str(), fullPath.c_str()) != 0) {
        platform::RemoveFile(replacement.c_str());
        ReportFileError("File create error", fullPath);
        writer.NoteNotAllFiled();
        if (oldRow) writer.RestoreSegmentRecord(oldRow);
        return false;
    }
    return writer.AddSegmentRow(RowOf(segment, writer.m_strCreator));
}

}  // namespace

CArchiveWriter::FlushDecision CArchiveWriter::DecideFlush(const CStationEntry& entry,
                                                          CSegmentBuffer& buffer) {
    FlushDecision decision;
    KeptSegment& kept = buffer.m_kept;
    double segmentStart = 0;
    double segmentDuration = 0;
    AppendJudgement judgement;
    if (kept) {
        // Judged on the values a fresh read of the row would give.
        segmentStart = kept.readTbegin;
        segmentDuration = kept.readTqty;
        judgement = JudgeAppend(segmentStart, segmentDuration, kept.readSps, buffer.m_sampleRate,
                                buffer.m_bufferStart, buffer.m_bufferDuration, entry.m_maxMinutes);
        // The kept segment stops being extended here: its row is written.
        if (!judgement.appendable) {
            WriteKeptRow(entry, buffer);
            kept = KeptSegment();
        }
        // Samples that begin where the kept segment ends are judged by it alone; others (a
        // gap, samples from earlier on) may continue another segment: the catalogue is asked.
        if (judgement.contiguous && !judgement.appendable) return decision;
    }
    // The kept segment is the buffer's latest: its paths are set already.
    if (!judgement.appendable) {
        std::string cataloguePath;
        if (!FindAppendableSegment(entry.m_strName.c_str(), buffer.m_strChannel.c_str(),
                                   buffer.m_sampleRate, buffer.m_bufferStart,
                                   buffer.m_bufferDuration, entry.m_maxMinutes, &cataloguePath,
                                   &segmentStart, &segmentDuration, &decision.row))
            return decision;
        buffer.m_segmentPath = std::move(cataloguePath);
        buffer.m_segmentFullPath = DiskPathOf(m_strDataRoot, buffer.m_segmentPath);
    }
    buffer.m_segmentStart = segmentStart;
    buffer.m_segmentDuration = segmentDuration;
    decision.fullPath = &buffer.m_segmentFullPath;
    const std::string& fullPath = buffer.m_segmentFullPath;
    if (!IsInsideDataRoot(buffer.m_segmentPath)) {
        // A row that points out of the archive is never written through (appending could
        // also cut that file back to the row's length).
        ConsolePrintText("ERROR: catalogued file '" + fullPath +
                         "' lies outside the data root, not appended");
        return decision;
    }
    // Only a file that holds what its row claims is extended; the file is never created or
    // truncated on opening. A kept row whose file is not as this run left it is forgotten
    // unwritten: the file may no longer hold what the row would claim. The row's SPS is the
    // rate of this channel's buffer: rows are found by station and channel, and a channel
    // keeps the rate it was first seen with.
    const char* path = fullPath.c_str();
    decision.file = platform::UniqueFd(platform::OpenFile(path, O_WRONLY));
    if (!decision.file.Valid()) {
        ReportFileError("File open error", fullPath);
        decision.action = FlushDecision::Action::kDrop;
        kept = KeptSegment();
        return decision;
    }
    decision.length = platform::SeekFile(decision.file.Get(), 0, SEEK_END, path);
    if (decision.length < 0) {
        ReportFileError("File write error", fullPath);
        decision.file.Close();
        decision.action = FlushDecision::Action::kDrop;
        kept = KeptSegment();
        return decision;
    }
    // A file that does not hold what its row claims is left as it is.
    decision.claimed = ClaimedSegmentLength(segmentDuration, buffer.m_sampleRate);
    if (decision.claimed < 0) {
        ConsolePrintText("ERROR: catalogue row of segment file '" + fullPath +
                         "' gives no valid length, not appended");
        decision.file.Close();
        kept = KeptSegment();
        return decision;
    }
    if (decision.length < decision.claimed) {
        ConsolePrintText("ERROR: segment file '" + fullPath +
                         "' is shorter than its catalogue row, not appended");
        decision.file.Close();
        kept = KeptSegment();
        return decision;
    }
    decision.action = FlushDecision::Action::kExtend;
    return decision;
}

void CArchiveWriter::ExtendSegment(const CStationEntry& entry, CSegmentBuffer& buffer,
                                   FlushDecision& decision, size_t bytes) {
    KeptSegment& kept = buffer.m_kept;
    if (decision.row) {
        // The row just found becomes the kept one.
        const double tqty = decision.row.Row().m_TQTY;
        KeepRow(buffer, std::move(decision.row), tqty);
    }
    if (!AppendToSegmentFile(decision.file, *decision.fullPath, decision.length, decision.claimed,
                             buffer.m_samples, bytes)) {
        // The file still holds what the kept row claims: written now, those samples stay
        // catalogued; the next flush asks the catalogue.
        WriteKeptRow(entry, buffer);
        kept = KeptSegment();
        NoteNotAllFiled();
        return;
    }
    // The row as the catalogue would hold it after this flush: the station's total counts the
    // change now, as the write of it would.
    buffer.m_segmentDuration += buffer.m_bufferDuration;
    const RowContribution before{m_strCreator, entry.m_strName, kept.readSps, kept.readTqty};
    const RowContribution after{m_strCreator, entry.m_strName, buffer.m_sampleRate,
                                buffer.m_segmentDuration};
    m_knownTotals.Replace(&before, &after);
    SetKeptLength(kept, buffer.m_segmentDuration);
    if (++kept.unwrittenFlushes >= kMaxUnwrittenFlushes) WriteKeptRow(entry, buffer);
}

void CArchiveWriter::CreateSegment(int station, int channel, size_t bytes) {
    CStationEntry& entry = *m_stations[static_cast<size_t>(station)];
    CSegmentBuffer& buffer = *entry.m_channels[static_cast<size_t>(channel)];
    buffer.m_segmentStart = buffer.m_bufferStart;
    buffer.m_segmentDuration = buffer.m_bufferDuration;

    const SegmentPathParts parts =
        SegmentPathPartsOf(entry.m_strName, buffer.m_strChannel, buffer.m_bufferStart);
    MakeDirectory(DiskPathOf(m_strDataRoot, parts.stationDir).c_str());
    const std::string directory = parts.stationDir + "\\" + parts.hourDir;
    MakeDirectory(DiskPathOf(m_strDataRoot, directory).c_str());
    const std::string cataloguePath = directory + "\\" + parts.fileName;
    const std::string fullPath = DiskPathOf(m_strDataRoot, cataloguePath);
    buffer.m_segmentPath = cataloguePath;
    buffer.m_segmentFullPath = fullPath;

    char header[kSegmentHeaderSize];
    BuildSegmentHeader(header, station, channel);
    const NewSegment segment{cataloguePath, fullPath, entry, buffer, header, bytes};

    // A replacement that a run left behind goes with the next create of its name.
    const std::string replacement =
        DiskPathOf(m_strDataRoot, directory + "\\" + ReplacementNameOf(parts.fileName));
    platform::RemoveFile(replacement.c_str());

    // A name that no file has yet is written in place: should that fail, nothing else was
    // there to lose.
    platform::UniqueFd fd = OpenNewFile(fullPath);
    bool filed = false;
    if (!fd.Valid() && errno == EEXIST) {
        filed = ReplaceSegmentFile(*this, segment, replacement);
    } else if (const char* failure =
                   fd.Valid() ? WriteNewFile(fd, fullPath, header, buffer.m_samples, bytes)
                              : "File create error") {
        ReportFileError(failure, fullPath);
        NoteNotAllFiled();
    } else {
        filed = AddSegmentRow(RowOf(segment, m_strCreator));
    }
    // The new segment's row, as just written, is the one the next flush extends.
    buffer.m_kept = KeptSegment();
    if (filed)
        KeepRow(buffer, WrittenRow(m_pDatabase, RowOf(segment, m_strCreator)),
                buffer.m_bufferDuration);
}

void CArchiveWriter::FlushBuffer(int station, int channel) {
    CStationEntry& entry = *m_stations[static_cast<size_t>(station)];
    CSegmentBuffer& buffer = *entry.m_channels[static_cast<size_t>(channel)];
    const bool hasSamples = buffer.m_sampleCount > 0;
    const size_t bytes =
        hasSamples ? EncodedSampleBytes(static_cast<size_t>(buffer.m_sampleCount)) : 0;

    // From the station's first write on, everything this writer does to the station's files
    // and rows, the storage clean-up included, happens under the station's lock.
    // A total read before waiting for the lock misses what the run that held it filed.
    if (hasSamples && HoldStationLock(m_strDataRoot, entry)) m_knownTotals.Forget(entry.m_strName);
    EnforceStorageLimit(entry.m_strName.c_str(), entry.m_storageLimit);

    if (hasSamples) {
        FlushDecision decision = DecideFlush(entry, buffer);
        switch (decision.action) {
            case FlushDecision::Action::kExtend:
                ExtendSegment(entry, buffer, decision, bytes);
                break;
            case FlushDecision::Action::kCreate:
                CreateSegment(station, channel, bytes);
                break;
            case FlushDecision::Action::kDrop:
                NoteNotAllFiled();
                break;
        }
    }

    buffer.m_bufferStart = 0;
    buffer.m_bufferDuration = 0;
    buffer.m_sampleCount = 0;
}
