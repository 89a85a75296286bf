#pragma once
// The recorder input's series handed to the archive writer.

#include "recorder/recording.h"

class CArchiveWriter;

// ConvertSamplesTo (recorder/sample_conversion.h) with the writer's WriteSamples as the sink.
int ConvertSamples(CArchiveWriter& writer, int fd, RecordingHeader& header);
