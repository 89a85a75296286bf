#pragma once
// One run: files the recorder file argv[1] for the station argv[2] and returns its status
// (recorder/filing_status.h).

#include "catalogue/creator_name.h"

// The program names itself as it stamps its catalogue rows.
inline constexpr const char* kProgramName = kCreatorName;
inline constexpr const char* kProgramVersion = "v" KORVANE_VERSION;  // the project's version

int RunConversion(int argc, char** argv);
