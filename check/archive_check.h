#pragma once
// korvane-archive check: the catalogue against the disk, station by station, and with a
// repair, the catalogue and the files set right.

#include <string>
#include <vector>

#include "check/check_report.h"
#include "platform/database.h"

struct CheckRequest {
    std::string dataRoot;
    std::string creator;
    std::vector<std::string> stations;  // none: every station with rows or segment files
    bool repair = false;
};

// Checks the stations of `request` on `database` (open) and the data root, reporting to
// `report`; returns the sum of the status values of check_status.h.
int CheckArchive(CDatabase& database, const CheckRequest& request, const CheckReport& report);

// One station: under its lock, one query of its rows and one walk of its directory, joined by
// path; every finding reported, and with request.repair every repair carried out. `hasRows`:
// the station has rows of the creator. Returns its status values.
int CheckStation(CDatabase& database, const CheckRequest& request, const std::string& station,
                 bool hasRows, const CheckReport& report);
