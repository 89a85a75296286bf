/*
 * Splits a start into calendar fields with DateFromSeconds, keeping only the whole seconds of the
 * fractional second it gives.
 */
#include "segment/segment_start.h"

#include "timecalc/calendar.h"

SegmentStartTime SplitSegmentStart(double start) {
    SegmentStartTime split;
    float seconds = 0;
    DateFromSeconds(start, &split.year, &split.month, &split.day, &split.hour, &split.minute,
                    &seconds);
    split.second = static_cast<int>(seconds);  // truncated toward zero
    return split;
}
