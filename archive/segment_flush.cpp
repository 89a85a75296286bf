// Writing out one channel buffer. A flush first decides what becomes of the buffer's samples:
// appended to the channel's catalogued segment when they continue it and its file holds what
// its row claims, written to a new segment file otherwise, or dropped when the file to extend
// cannot be opened. Then it carries that out; the catalogue row follows only what reached the
// disk.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <string>
#include <utility>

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
        kExtend,  // append to `file`, then rewrite `row`
        kCreate,  // write a new segment file and add its row
        kDrop,    // reported; the samples are lost
    };
    Action action = Action::kCreate;
    // kExtend: the catalogued segment's file, open for writing, its length and the length its
    // row claims (no more than the file's), and the row as found.
    std::string fullPath;
    platform::UniqueFd file;
    off_t claimed = 0;
    off_t length = 0;
    FoundSegment row;
};

namespace {

// Every catalogue row a flush writes has gain 1 and data type 3 (32-bit float).
constexpr int32_t kGain = 1;
constexpr int32_t kDataTypeFloat = 3;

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

void AddRowOf(CArchiveWriter& writer, const NewSegment& segment) {
    const CSegmentBuffer& buffer = segment.buffer;
    writer.AddSegmentRecord(segment.cataloguePath.c_str(), segment.station.m_strName.c_str(),
                            buffer.m_strChannel.c_str(), buffer.m_bufferStart,
                            buffer.m_bufferDuration, buffer.m_sampleRate, kSegmentRowGain,
                            kSegmentRowDataTypeFloat);
}

// Replaces the segment file that already has the segment's name (a recording filed again, or
// a file a run left without its row) so that every step can fail or be cut short without
// losing it: the new file is written whole under its replacement name, then the old row is
// deleted, the new file renamed over the old one and the new row added. A failure before the
// rename leaves the old file and its row as they were. A run that ends between two steps
// leaves at worst a file without a row, never a row that claims what its file does not hold;
// filing again heals it.
void ReplaceSegmentFile(CArchiveWriter& writer, const NewSegment& segment,
                        const std::string& replacement) {
    const std::string& fullPath = segment.fullPath;
    platform::UniqueFd fd = OpenNewFile(replacement);
    if (!fd.Valid()) {
        ReportFileError("File create error", fullPath);
        writer.NoteNotAllFiled();
        return;
    }
    if (const char* failure = WriteNewFile(fd, replacement, segment.header,
                                           segment.buffer.m_samples, segment.bytes)) {
        ReportFileError(failure, fullPath);
        writer.NoteNotAllFiled();
        return;
    }
    FoundSegment oldRow;
    if (!writer.TakeSegmentRecords(segment.cataloguePath.c_str(), &oldRow)) {
        platform::RemoveFile(replacement.c_str());
        ConsolePrintText("ERROR: catalogue row of segment file '" + fullPath +
                         "' cannot be removed, file not replaced");
        return;
    }
    if (platform::RenameFile(replacement.c_str(), fullPath.c_str()) != 0) {
        platform::RemoveFile(replacement.c_str());
        ReportFileError("File create error", fullPath);
        writer.NoteNotAllFiled();
        if (oldRow) writer.RestoreSegmentRecord(oldRow);
        return;
    }
    AddRowOf(writer, segment);
}

}  // namespace

CArchiveWriter::FlushDecision CArchiveWriter::DecideFlush(const CStationEntry& entry,
                                                          CSegmentBuffer& buffer) {
    FlushDecision decision;
    std::string cataloguePath;
    double segmentStart = 0;
    double segmentDuration = 0;
    if (!FindAppendableSegment(entry.m_strName.c_str(), buffer.m_strChannel.c_str(),
                               buffer.m_sampleRate, buffer.m_bufferStart, buffer.m_bufferDuration,
                               entry.m_maxMinutes, &cataloguePath, &segmentStart, &segmentDuration,
                               &decision.row))
        return decision;
    buffer.m_segmentPath = cataloguePath;
    buffer.m_segmentStart = segmentStart;
    buffer.m_segmentDuration = segmentDuration;
    decision.fullPath = DiskPathOf(m_strDataRoot, cataloguePath);
    const std::string& fullPath = decision.fullPath;
    if (!IsInsideDataRoot(cataloguePath)) {
        // A row that points out of the archive is never written through (appending could
        // also cut that file back to the row's length).
        ConsolePrintText("ERROR: catalogued file '" + fullPath +
                         "' lies outside the data root, not appended");
        return decision;
    }
    // Only a file that holds what its row claims is extended; the file is never created or
    // truncated on opening. The row's SPS is the rate of this channel's buffer: rows are found
    // by station and channel, and a channel keeps the rate it was first seen with.
    const char* path = fullPath.c_str();
    decision.file = platform::UniqueFd(platform::OpenFile(path, O_WRONLY));
    if (!decision.file.Valid()) {
        ReportFileError("File open error", fullPath);
        decision.action = FlushDecision::Action::kDrop;
        return decision;
    }
    decision.length = platform::SeekFile(decision.file.Get(), 0, SEEK_END, path);
    if (decision.length < 0) {
        ReportFileError("File write error", fullPath);
        decision.file.Close();
        decision.action = FlushDecision::Action::kDrop;
        return decision;
    }
    // A file that does not hold what its row claims is left as it is.
    decision.claimed = ClaimedSegmentLength(segmentDuration, buffer.m_sampleRate);
    if (decision.claimed < 0) {
        ConsolePrintText("ERROR: catalogue row of segment file '" + fullPath +
                         "' gives no valid length, not appended");
        decision.file.Close();
        return decision;
    }
    if (decision.length < decision.claimed) {
        ConsolePrintText("ERROR: segment file '" + fullPath +
                         "' is shorter than its catalogue row, not appended");
        decision.file.Close();
        return decision;
    }
    decision.action = FlushDecision::Action::kExtend;
    return decision;
}

void CArchiveWriter::ExtendSegment(const CStationEntry& entry, CSegmentBuffer& buffer,
                                   FlushDecision& decision, size_t bytes) {
    if (!AppendToSegmentFile(decision.file, decision.fullPath, decision.length, decision.claimed,
                             buffer.m_samples, bytes)) {
        NoteNotAllFiled();
        return;
    }
    buffer.m_segmentDuration += buffer.m_bufferDuration;
    UpdateSegmentRecord(buffer.m_segmentPath.c_str(), entry.m_strName.c_str(),
                        buffer.m_strChannel.c_str(), buffer.m_segmentStart,
                        buffer.m_segmentDuration, buffer.m_sampleRate, kSegmentRowGain,
                        kSegmentRowDataTypeFloat, std::move(decision.row));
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
    if (!fd.Valid() && errno == EEXIST) {
        ReplaceSegmentFile(*this, segment, replacement);
        return;
    }
    const char* failure = fd.Valid() ? WriteNewFile(fd, fullPath, header, buffer.m_samples, bytes)
                                     : "File create error";
    if (failure != nullptr) {
        ReportFileError(failure, fullPath);
        NoteNotAllFiled();
        return;
    }
    AddRowOf(*this, segment);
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
