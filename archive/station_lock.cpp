/*
 * Takes the station's lock only at the writer's first write into it, making the station directory
 * beforehand; the result tells the caller whether another run held the lock meanwhile.
 */
#include "archive/station_lock.h"

#include "archive/segment_file.h"
#include "platform/console.h"
#include "segment/segment_path.h"
#include "station/station_lock.h"

bool HoldStationLock(const std::string& dataRoot, CStationEntry& station) {
    // Already held by this writer: nothing to wait for, so false.
    if (station.m_lock.Valid()) return false;
    const std::string stationDir = PathComponentOf(station.m_strName);
    MakeDirectory(DiskPathOf(dataRoot, stationDir).c_str());
    bool waited = false;
    station.m_lock = LockStationDirectory(dataRoot, stationDir, [&] {
        ConsolePrint("Waiting for station %s, locked by another run...", station.m_strName.c_str());
        waited = true;
    });
    return waited;
}
