#pragma once
// The process-wide objects shared by the stages of a run (defined in process_objects.cpp in
// their order of construction; destroyed in reverse order at exit). The recorder input
// declares those of the recording in its own header.

#include "platform/database.h"
#include "recorder/recording_objects.h"

extern CDatabase CatalogueDatabase;  // the catalogue connection
