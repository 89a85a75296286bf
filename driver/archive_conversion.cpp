// ConvertSamples: the recorder input feeding the archive writer. It lives with the program,
// which knows both, so that neither library needs the other.

#include "driver/archive_conversion.h"

#include "archive/archive_writer.h"
#include "recorder/sample_conversion.h"

// A longer series handed over whole in pieces of the recorder's most would cut the writer's
// chunks the same way only if that most is a multiple of the chunk.
static_assert(kMaxSamplesPerCall % kSegmentBufferCapacity == 0);

int ConvertSamples(CArchiveWriter& writer, int fd, RecordingHeader& header) {
    // The writer cuts a series into chunks of kSegmentBufferCapacity samples starting at
    // offset / rate + start; handed over in pieces of that size, each piece starts at exactly
    // that value and is one such chunk. So the writer sees the same chunks, while the series
    // area holds one chunk (and stays in the cache) instead of a whole channel.
    return ConvertSamplesTo(
        [&writer](const char* sta, const char* ch, double sampleRate, double start, int32_t count,
                  const float* samples) {
            writer.WriteSamples(sta, ch, sampleRate, start, count, samples);
        },
        fd, header, kSegmentBufferCapacity);
}
