#pragma once
// fdsnws-dataselect: for each channel a request names, in order, exactly the miniSEED records
// that `korvane-archive extract` writes for that channel and window, through the same
// extraction, into a response's pipe.

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "extract/extract_window.h"
#include "platform/database.h"
#include "serve/byte_pipe.h"
#include "serve/fdsn_request.h"
#include "serve/request_channels.h"
#include "serve/response_stream.h"

// One channel of a request and the window asked of it.
struct DataselectPart {
    RequestChannel channel;
    Selection selection;
};

// The parts of `request`: for each selection in order, the channels of `channels` it names,
// in order of their codes. None when its quality asks for data the archive does not hold
// (only D is written).
std::vector<DataselectPart> DataselectParts(const FdsnRequest& request,
                                            const std::vector<RequestChannel>& channels);

struct DataselectSource {
    std::string creator;   // CREATER of the rows
    std::string dataRoot;  // where the catalogue paths lie
    // The longest wait for a run filing a station to end, as extract's.
    std::chrono::milliseconds lockPatience = ExtractRequest().lockPatience;
};

// Writes the records of `parts` into `pipe`. Continuous pieces shorter than the request's
// minimumlength, or all but the longest with longestonly, are left out (each piece kept is
// then extracted as a window of its own). A row whose samples cannot all be read ends the
// response (never a response with data missing); so does `stop` once set. A station that a run
// files beyond source.lockPatience ends it too (kStationBusy).
MakingOutcome WriteDataselect(CDatabase& database, const DataselectSource& source,
                              const FdsnRequest& request, const std::vector<DataselectPart>& parts,
                              BytePipe& pipe, const std::atomic<bool>& stop);
