// Writing out one channel buffer: appended to the channel's catalogued segment when it
// continues it, else a new segment file; the catalogue row follows only what reached the disk.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>

#include "archive/archive_writer.h"
#include "archive/segment_file.h"
#include "archive/segment_path.h"
#include "archive/station_lock.h"
#include "catalogue/file_list.h"
#include "catalogue/stored_size.h"
#include "platform/console.h"
#include "platform/file_io.h"

// Samples go to the file straight from the buffer, so memory order must be the file's.
static_assert(std::endian::native == std::endian::little,
              "segment samples are stored as little-endian floats");

namespace {

// Every catalogue row a flush writes has gain 1 and data type 3 (32-bit float).
constexpr int32_t kGain = 1;
constexpr int32_t kDataTypeFloat = 3;

// Prints "<what> '<path>'" as finished text, so that a "%" in the path is shown as it is.
void ReportFileError(const char* what, const std::string& path) {
    ConsolePrintText(std::string(what) + " '" + path + "'");
}

// Bytes a segment file has when it holds what its row claims: the header and
// round(TQTY * SPS) samples; -1 when the row's values give no sensible length.
off_t ClaimedLength(double tqty, double sps) {
    const int64_t samples = ClaimedSampleCount(tqty, sps);
    if (samples < 0) return -1;
    return kSegmentHeaderSize + 4 * static_cast<off_t>(samples);
}

// Cuts the file at `path` back to `length` bytes; used after a failed close, when the
// descriptor that wrote is gone. Best effort: a file left longer is cut back before its next
// append, since the row still claims `length`.
void CutBack(const std::string& path, off_t length) {
    platform::UniqueFd fd(platform::OpenFile(path.c_str(), O_WRONLY));
    if (fd.Valid()) platform::TruncateFile(fd.Get(), length, path.c_str());
}

enum class AppendResult {
    kAppended,      // the samples are at the end of the file; its row must follow
    kFailed,        // reported; file as its row claims, samples dropped
    kStartNewFile,  // reported; the file does not hold what its row claims, so leave it be
};

// Appends `bytes` of samples to the existing segment file at `fullPath`, whose row claims
// `claimed` bytes. The file is never created or truncated on opening.
AppendResult AppendToSegmentFile(const std::string& fullPath, off_t claimed, const float* samples,
                                 size_t bytes) {
    const char* path = fullPath.c_str();
    platform::UniqueFd fd(platform::OpenFile(path, O_WRONLY));
    if (!fd.Valid()) {
        ReportFileError("File open error", fullPath);
        return AppendResult::kFailed;
    }
    const off_t length = platform::SeekFile(fd.Get(), 0, SEEK_END, path);
    if (length < 0) {
        ReportFileError("File write error", fullPath);
        return AppendResult::kFailed;
    }
    if (claimed < 0) {
        ConsolePrintText("ERROR: catalogue row of segment file '" + fullPath +
                         "' gives no valid length, not appended");
        return AppendResult::kStartNewFile;
    }
    if (length < claimed) {
        ConsolePrintText("ERROR: segment file '" + fullPath +
                         "' is shorter than its catalogue row, not appended");
        return AppendResult::kStartNewFile;
    }
    if (length > claimed) {
        // An earlier append reached the file but never its row: those samples are not
        // catalogued, and the new ones belong right after the catalogued end.
        if (platform::TruncateFile(fd.Get(), claimed, path) != 0 ||
            platform::SeekFile(fd.Get(), 0, SEEK_END, path) != claimed) {
            ReportFileError("File write error", fullPath);
            return AppendResult::kFailed;
        }
    }
    if (platform::WriteFull(fd.Get(), samples, bytes) != 0) {
        platform::TruncateFile(fd.Get(), claimed, path);
        ReportFileError("File write error", fullPath);
        return AppendResult::kFailed;
    }
    if (fd.Close() != 0) {
        CutBack(fullPath, claimed);
        ReportFileError("File write error", fullPath);
        return AppendResult::kFailed;
    }
    return AppendResult::kAppended;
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
               platform::WriteFull(fd.Get(), samples, bytes) != 0 || fd.Close() != 0) {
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
                            buffer.m_bufferDuration, buffer.m_sampleRate, kGain, kDataTypeFloat);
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
    std::unique_ptr<CFileList> oldRow;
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
        if (oldRow != nullptr) writer.RestoreSegmentRecord(*oldRow);
        return;
    }
    AddRowOf(writer, segment);
}

// The create branch of a flush: directories, name, header, file, row.
void CreateSegment(CArchiveWriter& writer, int station, int channel, size_t bytes) {
    CStationEntry& entry = *writer.m_stations[static_cast<size_t>(station)];
    CSegmentBuffer& buffer = *entry.m_channels[static_cast<size_t>(channel)];
    buffer.m_segmentStart = buffer.m_bufferStart;
    buffer.m_segmentDuration = buffer.m_bufferDuration;

    const SegmentPathParts parts =
        SegmentPathPartsOf(entry.m_strName, buffer.m_strChannel, buffer.m_bufferStart);
    const std::string& root = writer.m_strDataRoot;
    MakeDirectory(DiskPathOf(root, parts.stationDir).c_str());
    const std::string directory = parts.stationDir + "\\" + parts.hourDir;
    MakeDirectory(DiskPathOf(root, directory).c_str());
    const std::string cataloguePath = directory + "\\" + parts.fileName;
    const std::string fullPath = DiskPathOf(root, cataloguePath);
    buffer.m_segmentPath = cataloguePath;

    char header[kSegmentHeaderSize];
    writer.BuildSegmentHeader(header, station, channel);
    const NewSegment segment{cataloguePath, fullPath, entry, buffer, header, bytes};

    // A replacement that a run left behind goes with the next create of its name.
    const std::string replacement =
        DiskPathOf(root, directory + "\\" + ReplacementNameOf(parts.fileName));
    platform::RemoveFile(replacement.c_str());

    // A name that no file has yet is written in place: should that fail, nothing else was
    // there to lose.
    platform::UniqueFd fd = OpenNewFile(fullPath);
    if (!fd.Valid() && errno == EEXIST) {
        ReplaceSegmentFile(writer, segment, replacement);
        return;
    }
    const char* failure = fd.Valid() ? WriteNewFile(fd, fullPath, header, buffer.m_samples, bytes)
                                     : "File create error";
    if (failure != nullptr) {
        ReportFileError(failure, fullPath);
        writer.NoteNotAllFiled();
        return;
    }
    AddRowOf(writer, segment);
}

}  // namespace

void CArchiveWriter::FlushBuffer(int station, int channel) {
    CStationEntry& entry = *m_stations[static_cast<size_t>(station)];
    CSegmentBuffer& buffer = *entry.m_channels[static_cast<size_t>(channel)];
    const bool hasSamples = buffer.m_sampleCount > 0;
    const size_t bytes = hasSamples ? static_cast<size_t>(buffer.m_sampleCount) * sizeof(float) : 0;

    // From the station's first write on, everything this writer does to the station's files
    // and rows, the storage clean-up included, happens under the station's lock.
    // A total read before waiting for the lock misses what the run that held it filed.
    if (hasSamples && HoldStationLock(m_strDataRoot, entry)) m_knownTotals.Forget(entry.m_strName);
    EnforceStorageLimit(entry.m_strName.c_str(), entry.m_storageLimit);

    if (hasSamples) {
        bool create = true;
        std::string cataloguePath;
        double segmentStart = 0;
        double segmentDuration = 0;
        if (FindAppendableSegment(entry.m_strName.c_str(), buffer.m_strChannel.c_str(),
                                  buffer.m_sampleRate, buffer.m_bufferStart,
                                  buffer.m_bufferDuration, entry.m_maxMinutes, &cataloguePath,
                                  &segmentStart, &segmentDuration)) {
            buffer.m_segmentPath = cataloguePath;
            buffer.m_segmentStart = segmentStart;
            buffer.m_segmentDuration = segmentDuration;
            const std::string fullPath = DiskPathOf(m_strDataRoot, buffer.m_segmentPath);
            // The row's SPS is the rate of this channel's buffer: rows are found by station
            // and channel, and a channel keeps the rate it was first seen with.
            AppendResult appended = AppendResult::kStartNewFile;
            if (IsInsideDataRoot(buffer.m_segmentPath)) {
                appended = AppendToSegmentFile(fullPath,
                                               ClaimedLength(segmentDuration, buffer.m_sampleRate),
                                               buffer.m_samples, bytes);
            } else {
                // A row that points out of the archive is never written through (appending
                // could also cut that file back to the row's length).
                ConsolePrintText("ERROR: catalogued file '" + fullPath +
                                 "' lies outside the data root, not appended");
            }
            switch (appended) {
                case AppendResult::kAppended:
                    buffer.m_segmentDuration = segmentDuration + buffer.m_bufferDuration;
                    UpdateSegmentRecord(buffer.m_segmentPath.c_str(), entry.m_strName.c_str(),
                                        buffer.m_strChannel.c_str(), buffer.m_segmentStart,
                                        buffer.m_segmentDuration, buffer.m_sampleRate, kGain,
                                        kDataTypeFloat);
                    create = false;
                    break;
                case AppendResult::kFailed:
                    NoteNotAllFiled();
                    create = false;
                    break;
                case AppendResult::kStartNewFile:
                    break;
            }
        }
        if (create) CreateSegment(*this, station, channel, bytes);
    }

    buffer.m_bufferStart = 0;
    buffer.m_bufferDuration = 0;
    buffer.m_sampleCount = 0;
}
