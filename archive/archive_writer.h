#pragma once
// The archive writer: its stations and their channel buffers, the segment flush, and the
// catalogue operations that keep FILELIST in step with the segment files.
//
// Member functions are defined by topic, all in this folder: station_registry.cpp,
// buffering.cpp, segment_flush.cpp, segment_file.cpp, catalogue_operations.cpp,
// storage_limit.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/kept_segment.h"
#include "archive/known_station_totals.h"
#include "catalogue/double_read_back.h"
#include "catalogue/segment_rows.h"
#include "config/station_limits.h"
#include "platform/file_io.h"

class CDBException;
class CDatabase;

// Most samples one channel buffer holds.
inline constexpr int kSegmentBufferCapacity = 5000;

// One channel of one station: the samples waiting to be filed, the segment file chosen by the
// latest flush that had samples, and the row of the segment its flushes extend.
class CSegmentBuffer {
  public:
    CSegmentBuffer(std::string channelName, double sampleRate)
        : m_sampleRate(sampleRate), m_strChannel(std::move(channelName)) {}
    virtual ~CSegmentBuffer() = default;

    double m_sampleRate;            // samples per second, fixed at creation
    std::string m_strChannel;       // channel name, fixed at creation
    std::string m_segmentPath;      // catalogue path of the latest flushed segment; empty at first
    std::string m_segmentFullPath;  // its path on disk (set with m_segmentPath when extending)
    double m_segmentStart = 0;      // EpochSeconds of that segment's first sample
    double m_segmentDuration = 0;   // its span in seconds after the flush
    double m_bufferStart = 0;       // EpochSeconds of the first buffered sample; 0 when empty
    double m_bufferDuration = 0;    // span of the buffered samples in seconds; 0 when empty
    int32_t m_sampleCount = 0;      // buffered samples, 0 to kSegmentBufferCapacity
    float m_samples[kSegmentBufferCapacity] = {};  // only the first m_sampleCount mean anything
    KeptSegment m_kept;  // the row of the segment being extended, if one is kept
};

// One station: its limits and its channel buffers (identified by index, never removed).
class CStationEntry {
  public:
    virtual ~CStationEntry() = default;

    int64_t m_storageLimit = int64_t{kDefaultStorageLimitMB} << 20;  // bytes; negative: no limit
    std::string m_strName;                                           // station name as registered
    std::vector<std::unique_ptr<CSegmentBuffer>> m_channels;
    int32_t m_maxMinutes = kDefaultMaxFileMinutes;  // longest span a segment may grow to
    // The station's lock file, held exclusively from this writer's first flush with samples
    // for the station to the writer's end, so that two runs never file into it at once.
    platform::UniqueFd m_lock;
};

class CArchiveWriter {
  public:
    // `database` must be open and outlive the writer; `creatorName` is copied.
    CArchiveWriter(CDatabase* database, const char* creatorName);
    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;
    // Deletes stations and buffers without flushing: buffered samples are lost.
    virtual ~CArchiveWriter();

    // --- station registry ---
    void SetDataRoot(const char* path);
    // Index of the station named `name` (case-sensitive); a new one gets the given limits,
    // an existing one keeps its own. A negative `limitMB` means no storage limit.
    int AddStation(const char* name, int32_t maxMinutes, int32_t limitMB);
    // Index of the station named `name`; a new one gets the default limits (60 minutes and
    // 100 MB, config/station_limits.h).
    int FindOrAddStation(const char* name);
    // Index of the channel within the station (names compared ignoring case of A-Z); a new
    // buffer gets `sampleRate`, an existing one keeps its first rate.
    int FindOrAddChannel(int station, const char* channel, double sampleRate);

    // --- buffering ---
    // Hands over `count` samples of one channel starting at `start`; copies them.
    void WriteSamples(const char* sta, const char* ch, double sampleRate, double start,
                      int32_t count, const float* samples);
    // Takes one chunk of at most kSegmentBufferCapacity samples (used by WriteSamples).
    void AppendToBuffer(const char* sta, const char* ch, double sampleRate, double start,
                        int32_t count, const float* samples);
    // Flushes every buffer of every station, empty ones included, then writes every kept row
    // and forgets it: what is filed after this asks the catalogue again.
    void FlushAll();

    // --- segment files and flush ---
    // Writes out one buffer (appending to its catalogued segment or creating a new file) and
    // leaves it empty. Reports failures on the console only. An append is written into the
    // channel's kept row in memory; the catalogue has it by FlushAll at the latest.
    void FlushBuffer(int station, int channel);
    // Fills the 512-byte `area` with the segment header of the given buffer's segment.
    void BuildSegmentHeader(char* area, int station, int channel) const;

    // --- catalogue operations ---
    // True when the channel's catalogued segment that ends first at or after tStart - 1.5/sps
    // (of those ending together, the one that starts last, then the first by path) ends
    // within 1/sps of tStart and its TQTY + duration <= maxMinutes*60 - 1. outTbegin and
    // outTqty are written whenever a row was found; outPath only on true. Prints database errors.
    bool FindAppendableSegment(const char* sta, const char* ch, double sps, double tStart,
                               double duration, int32_t maxMinutes, std::string* outPath,
                               double* outTbegin, double* outTqty);
    // The same, and on true *found holds the row, its record set still on it, for the update
    // that follows an append.
    bool FindAppendableSegment(const char* sta, const char* ch, double sps, double tStart,
                               double duration, int32_t maxMinutes, std::string* outPath,
                               double* outTbegin, double* outTqty, FoundSegment* found);
    // Rewrites the row of `cpath` with these values (adds it when missing). Prints database errors.
    void UpdateSegmentRecord(const char* cpath, const char* sta, const char* ch, double tbegin,
                             double tqty, double sps, int32_t gain, int32_t datatype);
    // The same, editing a `found` row of that path (from FindAppendableSegment) as it was read,
    // without a second selection.
    void UpdateSegmentRecord(const char* cpath, const char* sta, const char* ch, double tbegin,
                             double tqty, double sps, int32_t gain, int32_t datatype,
                             FoundSegment found);
    // Replaces the row of `cpath` (deletes the first one found, then adds). Prints database errors.
    void AddSegmentRecord(const char* cpath, const char* sta, const char* ch, double tbegin,
                          double tqty, double sps, int32_t gain, int32_t datatype);
    // The same with the row's values (their creator is this writer's); false when it failed.
    bool AddSegmentRow(const SegmentRowValues& values);
    // Deletes every row of `cpath`; true on success, also when no row matched. Prints nothing.
    bool DeleteSegmentRecord(const char* cpath);
    // Deletes every row of `cpath` as DeleteSegmentRecord does, keeping the first of them in
    // *removed (empty when there was none), so that RestoreSegmentRecord can put it back. False
    // when the rows cannot be read or deleted; none is deleted then. Prints database errors.
    bool TakeSegmentRecords(const char* cpath, FoundSegment* removed);
    // Adds the row that TakeSegmentRecords removed again, with the values it was read with,
    // its load time included. Prints database errors.
    void RestoreSegmentRecord(FoundSegment& removed);
    // Sum of SPS*TQTY*4+512 over this writer's rows of the station; 0 on any failure. Prints
    // nothing.
    uint64_t StationStoredSize(const char* sta);
    // True when the file at `fullPath` exists and can be opened for reading.
    bool FileExists(const char* fullPath);
    // Deletes the station's oldest segments (at most eleven per call) while its catalogued
    // total is at or above `limitBytes`. A negative limit means no limit. The station's kept
    // rows count with their unwritten samples, and are written before its total is read;
    // after a delete they are forgotten.
    void EnforceStorageLimit(const char* sta, int64_t limitBytes);

    // --- what the writer could not file ---
    // False once samples handed to the writer were dropped (a segment file could not be
    // opened, created or written) or a catalogue operation failed. Each such loss is told on
    // the console where it happens; this only remembers that one happened.
    bool AllFiled() const { return m_allFiled; }
    void NoteNotAllFiled() { m_allFiled = false; }

    std::vector<std::unique_ptr<CStationEntry>> m_stations;
    std::string m_strCreator;
    std::string m_strDataRoot;
    CDatabase* m_pDatabase;

  private:
    // What a flush does with a buffer's samples (segment_flush.cpp).
    struct FlushDecision;
    // The flush's two steps: deciding, which finds the segment the samples continue and opens
    // its file when it may be extended, and carrying the decision out.
    FlushDecision DecideFlush(const CStationEntry& entry, CSegmentBuffer& buffer);
    void ExtendSegment(const CStationEntry& entry, CSegmentBuffer& buffer, FlushDecision& decision,
                       size_t bytes);
    // The create branch: directories, name, header, file (written beside an existing one and
    // renamed over it), row.
    void CreateSegment(int station, int channel, size_t bytes);

    // Kept rows (archive/kept_segment.h, catalogue_operations.cpp). Writes the samples appended
    // since the channel's kept row was last written into it; a failure forgets the row, so
    // that the next flush asks the catalogue.
    void WriteKeptRow(const CStationEntry& entry, CSegmentBuffer& buffer);
    // Keeps `row` as the channel's row, with `tqty` as its length.
    void KeepRow(CSegmentBuffer& buffer, FoundSegment row, double tqty);
    // The kept row's length becomes `tqty`.
    void SetKeptLength(KeptSegment& kept, double tqty);
    // Writes the kept rows of every channel of the station named `sta`, and with `forget`
    // forgets them.
    void WriteKeptRows(const char* sta, bool forget);
    // `value` as a read of it from the catalogue would give it.
    double ReadBack(double value);

    // The catalogued sum of a station's rows as a query would give it, or nothing (the query
    // failed). A sum of no rows is 0.
    std::optional<double> ReadStationSum(const char* sta);
    // Forgets the station totals this writer holds (after a change it cannot follow).
    void ForgetCatalogueState();
    // A change of rows failed: forgets the catalogue state, prints the error and notes that
    // not all was filed.
    void ReportFailedChange(const CDBException& error);

    // Station totals known without a query (see archive/known_station_totals.h).
    KnownStationTotals m_knownTotals;
    std::optional<DoubleReadBack> m_readBack;  // learnt from the connection at its first use
    bool m_allFiled = true;
};
