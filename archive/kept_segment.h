#pragma once
// The catalogue row of the segment a channel's flushes extend, kept from one flush to the
// next. A run holds its station's lock from its first flush to its end, so that the rows of
// its own segments change only through the run: the kept row answers what a query would, and
// the samples appended since its last write are written into it at once, when the segment
// stops being extended, before the storage limit reads the station's total, at FlushAll, and
// at the latest after kMaxUnwrittenFlushes flushes. It only ever claims less than its file
// holds, never more.

#include "catalogue/segment_rows.h"

// Extending flushes of one channel after which its kept row is written even though the
// segment goes on: what a reader of a running archive misses of a segment is at most this
// many flushes (5000 samples at most each) per channel.
inline constexpr int kMaxUnwrittenFlushes = 100;

struct KeptSegment {
    // The row as the catalogue holds it: as it was read, or as it was last written. Empty
    // when none is kept: the channel's next flush asks the catalogue.
    FoundSegment row;
    // TQTY once the row is written: its own, and the samples appended since, added flush by
    // flush as a fresh read of the row before each would have given it.
    double tqty = 0;
    // TBEGIN, SPS and TQTY as a read of the row would give them, which the next flush judges.
    double readTbegin = 0;
    double readSps = 0;
    double readTqty = 0;
    // Extending flushes since the row was last written.
    int unwrittenFlushes = 0;

    explicit operator bool() const { return static_cast<bool>(row); }
};
