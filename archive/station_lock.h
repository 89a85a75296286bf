#pragma once
// The writer's hold on a station: the station lock (station/station_lock.h) taken at its
// first write into the station and kept until the writer goes.

#include "archive/archive_writer.h"

// Takes the station's lock unless this writer holds it already: makes the station directory
// below `dataRoot` (never the data root itself), opens or creates its lock file and locks it
// exclusively. When another run holds it, prints "Waiting for station %s, locked by another
// run..." and waits. When the lock cannot be had (no data root, no rights), the writer goes on
// without it and the file calls that follow report the trouble. Returns true when it had to
// wait, that is, when another run may have filed into the station meanwhile.
bool HoldStationLock(const std::string& dataRoot, CStationEntry& station);
