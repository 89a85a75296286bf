#pragma once
// A segment's start as the fields that name the segment and fill its header.

// Calendar fields of a start in EpochSeconds, seconds truncated.
struct SegmentStartTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0;
    int second = 0;  // whole seconds, truncated

    friend bool operator==(const SegmentStartTime&, const SegmentStartTime&) = default;
};

// `start` split into calendar fields; all 0 but the time of day when the start lies outside
// the calendar's range (see DateFromSeconds).
SegmentStartTime SplitSegmentStart(double start);
