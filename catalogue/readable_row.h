#pragma once
// The one rule for reading a segment file through its catalogue row: which rows can be read,
// and why the others cannot. Every reader of the archive's samples (extract, the data service)
// asks it, so that a row is read the same way, or named the same way, wherever it is met.

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/window_rows.h"
#include "segment/sample_clock.h"

// A row's values as a reader takes them: when its samples lie, and how many it claims. Its
// samples start at the segment layout's data offset (kSegmentDataOffset), the only FOFF a
// readable row has.
struct ReadableRow {
    SampleClock clock;
    int64_t claimed = 0;  // samples the row claims: round(TQTY * SPS)
};

// `row` as a reader takes it; nothing, with *reason saying why (e.g. "its catalogue row cannot
// be read: TQTY is NULL"), when TBEGIN, SPS, TQTY or FOFF is NULL or unusable, or FOFF is not
// the data offset. Such a row contributes nothing.
std::optional<ReadableRow> ReadableRowOf(const WindowRow& row, std::string* reason);
