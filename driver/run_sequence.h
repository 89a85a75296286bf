#pragma once
// One run: files the recorder file argv[1] for the station argv[2] and returns the status
// (0 success; -1 usage; -2 start-up failed; -3 database not opened; -4 recorder file not
// opened; -5 header cut short, wrong file size, wrong sample rate or short read; -6 station not
// in the recording; -7 filed, but samples were dropped or a catalogue operation failed).

#include "catalogue/creator_name.h"

// The program names itself as it stamps its catalogue rows.
inline constexpr const char* kProgramName = kCreatorName;
inline constexpr const char* kProgramVersion = "v" KORVANE_VERSION;  // the project's version

int RunConversion(int argc, char** argv);
