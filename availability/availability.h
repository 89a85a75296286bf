#pragma once
// Availability from the catalogue alone: the rows of one creator, read with one ordered query
// and joined into spans as they stream by; no segment file is opened.

#include <cstdint>
#include <optional>
#include <string>

#include "availability/spans.h"
#include "platform/database.h"

struct AvailabilityRequest {
    std::string creator;                 // CREATER of the rows
    std::optional<std::string> station;  // or every station
    std::optional<std::string> channel;  // or every channel (of the station)
    std::optional<UtcMicros> start;      // the window [start, end), open where missing
    std::optional<UtcMicros> end;
    // Joining tolerance; none stands for half a sample period of each row's rate.
    std::optional<UtcMicros> tolerance;
};

struct AvailabilityResult {
    bool read = false;           // false when the query failed; `error` says why
    std::string error;           // the driver's error text, ending in "\n"
    int64_t seriesReported = 0;  // 0: no data in the request
    int64_t rowsSkipped = 0;     // rows without a usable rate, times or name
};

// Reads the rows of `request` from `database` (best opened with StreamingConnectString) and
// reports the series to `sink`, finishing it when every row was read; stops reading when the
// sink breaks. Prints nothing.
AvailabilityResult ReadAvailability(CDatabase* database, const AvailabilityRequest& request,
                                    SpanSink* sink);
