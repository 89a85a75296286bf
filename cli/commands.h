#pragma once
// The commands of korvane-archive, each added by its own file cli/<name>_command.cpp, in the
// order main.cpp adds them (which is the order --help lists them in).

#include "cli/command_line.h"

// extract STATION CHANNEL START END: a time window of one channel, into miniSEED.
void AddExtractCommand(CommandLine& line);
// check [STATION...] [--repair]: the catalogue against the disk, and the repair.
void AddCheckCommand(CommandLine& line);
// availability [STATION [CHANNEL]]: the spans, extents or gaps of the archive, and a picture.
void AddAvailabilityCommand(CommandLine& line);
// serve: the archive over the FDSN web services.
void AddServeCommand(CommandLine& line);
