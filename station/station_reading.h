#pragma once
// How a reader of a station's rows and segment files keeps clear of a run filing it, so that it
// sees the station as it was before the run or after it, never a mix of old rows and new files.
// Runs hold the station's lock exclusively from their first segment to their end; a reader
// holds it shared while it reads. A station without a lock file (filed before runs took it, or
// not yet filed) is read without it; a run makes the lock file before it changes anything, so
// that the reader, asking again before it passes samples on, learns when a run began, takes the
// lock that run made and reads the rows again.

#include <chrono>
#include <functional>
#include <string>

#include "platform/file_io.h"

// The station's lock could not be had within the time given: a run is filing it.
struct StationBusy {
    std::string station;
    std::chrono::milliseconds patience;
};

class StationReading {
  public:
    // Takes the lock of `station` (as the catalogue keeps it) below `dataRoot` shared, where
    // its lock file exists, calling `waiting` once if a run holds it and waiting at most
    // `patience`. Throws StationBusy when the time runs out.
    StationReading(std::string dataRoot, std::string station, std::chrono::milliseconds patience,
                   std::function<void()> waiting);

    bool Locked() const { return lock_.Valid(); }

    // For a reader without the lock: true when a lock file has appeared since (a run may have
    // begun), after taking it as the constructor does; the rows must then be read again. False
    // when the station still has no lock file, or the lock is held already. Throws StationBusy
    // as the constructor does.
    bool LockIfARunBegan();

  private:
    // Takes the lock where its file exists; nothing where it does not.
    void TryLock();

    std::string dataRoot_;
    std::string station_;
    std::chrono::milliseconds patience_;
    std::function<void()> waiting_;
    platform::UniqueFd lock_;
};
