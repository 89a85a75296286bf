#pragma once
// extract: the samples of one channel within a time window, out of the archive into miniSEED.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "extract/extract_output.h"
#include "extract/record_length.h"
#include "platform/database.h"
#include "seed/seed_codes.h"

// The longest wait for a run filing the station that a reader may be given: a day.
inline constexpr double kLongestLockWaitSeconds = 86400;

struct ExtractRequest {
    std::string creator;  // CREATER of the rows to read
    std::string station;  // STA, exactly as stored
    std::string channel;  // CH, exactly as stored
    int64_t startUs = 0;  // the window [startUs, endUs), microseconds since 1970
    int64_t endUs = 0;
    std::string dataRoot;  // the directory the catalogue paths lie below
    SeedCodes codes;       // written into the records; each must fit its field
    int recordLength = kDefaultRecordLength;
    // The longest wait for a run that is filing the station to end.
    std::chrono::milliseconds lockPatience{std::chrono::seconds(60)};
};

struct ExtractSummary {
    int64_t samples = 0;     // samples written
    int64_t traces = 0;      // continuous traces written
    int64_t records = 0;     // miniSEED records written
    int64_t bytes = 0;       // bytes written
    int64_t unreadable = 0;  // rows whose samples in the window could not all be read
};

// Told about each row whose samples could not all be read: what (the file, or the catalogue
// path) and why. The rest is extracted.
using ProblemReport = std::function<void(const std::string& what, const std::string& reason)>;

// Told once when a run is filing the station and the extraction waits for its end: what (the
// station) and a note saying so. Nothing is wrong yet.
using WaitNotice = std::function<void(const std::string& what, const std::string& note)>;

// Writes the samples of the rows of `request` that lie within its window to `output`, as
// miniSEED records, and commits the output (a file is created only when something was
// written). The station is read under its lock, shared (station/station_reading.h), so that a
// run filing it is seen whole or not at all; waiting for one is told to `waiting` once. Rows
// are taken in order of TBEGIN; sample i of a row lies at TBEGIN + i / SPS, rounded to the
// microsecond, and is extracted when it lies within the window and at least half a period
// after the last sample written. A row's file is read only for the samples it gives. Throws
// CatalogueError (catalogue/query_columns.h) when the catalogue fails, OutputFailure when the
// output does, PackingFailure when libmseed does, StationBusy when a run holds the station
// beyond request.lockPatience.
ExtractSummary ExtractWindow(CDatabase& database, const ExtractRequest& request,
                             ExtractOutput& output, const ProblemReport& report,
                             const WaitNotice& waiting);
