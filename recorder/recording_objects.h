#pragma once
// The process-wide objects of the recording being filed that the recorder input fills and
// reads. They belong to the process, not to this library: the program defines them, with its
// other process-wide objects, in their order of construction (driver/process_objects.cpp).

#include "recorder/recording.h"

// Longest station name used, in characters; longer names are cut.
inline constexpr int kStationNameMax = 31;

extern ChannelTable gChannelTable;             // channels of the recording being filed
extern RecordingHeader gRecordingHeader;       // the recorder file's header
extern RecordingInfo gRecordingInfo;           // values derived from it
extern char StationName[kStationNameMax + 1];  // second argument, cut to 31 characters
