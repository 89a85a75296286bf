#include "station/station_reading.h"

#include <errno.h>
#include <sys/file.h>

#include "segment/segment_path.h"
#include "station/station_lock.h"

StationReading::StationReading(std::string dataRoot, std::string station,
                               std::chrono::milliseconds patience, std::function<void()> waiting)
    : dataRoot_(std::move(dataRoot)),
      station_(std::move(station)),
      patience_(patience),
      waiting_(std::move(waiting)) {
    TryLock();
}

bool StationReading::LockIfARunBegan() {
    if (Locked()) return false;
    TryLock();
    return Locked();
}

void StationReading::TryLock() {
    lock_ = LockExistingStationDirectoryWithin(dataRoot_, PathComponentOf(station_), LOCK_SH,
                                               patience_, waiting_);
    // Any other failure (no lock file, a station directory that leaves the data root, no
    // rights to it) leaves the station to be read without the lock, as before runs took it.
    if (!lock_.Valid() && errno == ETIMEDOUT) throw StationBusy{station_, patience_};
}
