#pragma once
// fdsnws-availability: the spans (query) or extents (extent) of the channels a request names,
// through availability's own reading and its one formatter, as `korvane-archive availability`
// reports them, into a response's pipe.

#include <atomic>
#include <string>
#include <vector>

#include "availability/report.h"
#include "catalogue/channel_extents.h"
#include "platform/database.h"
#include "seed/seed_code_map.h"
#include "serve/byte_pipe.h"
#include "serve/fdsn_request.h"
#include "serve/response_stream.h"

// The report a request asks for, made at `now`.
ReportOptions ReportOptionsOf(const FdsnRequest& request, UtcMicros now);

// The media type of a report format.
const char* ContentTypeOf(ReportFormat format);

// Writes the report of `request` into `pipe`: for each selection in order, the series of the
// channels of `catalogue` (every channel, or those of every station the request can name, in
// the catalogue's order) whose codes from `codes` match it, cut to its window. Nothing is written
// when no series is reported.
MakingOutcome WriteAvailability(CDatabase& database, const std::string& creator,
                                const FdsnRequest& request,
                                const std::vector<ChannelExtent>& catalogue,
                                const SeedCodeMap& codes, BytePipe& pipe,
                                const std::atomic<bool>& stop);
