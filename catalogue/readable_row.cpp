/*
 * Decides whether a window row can be read. The checks run in a fixed order, NULL columns first
 * and then values, so the first failure alone names the reason. A readable row becomes a
 * SampleClock and a claimed sample count.
 */
#include "catalogue/readable_row.h"

#include "segment/segment_layout.h"
#include "util/format_text.h"

namespace {

std::optional<ReadableRow> Unreadable(const std::string& why, std::string* reason) {
    *reason = "its catalogue row cannot be read: " + why;
    return std::nullopt;
}

std::string Shown(double value) {
    // Seventeen significant digits tell any two doubles apart, so the reason shows the value as it
    // was stored.
    return FormatText("%.17g", value);
}

}  // namespace

std::optional<ReadableRow> ReadableRowOf(const WindowRow& row, std::string* reason) {
    if (!row.tbeginSecond || !row.tbeginFraction) return Unreadable("TBEGIN is NULL", reason);
    if (!row.sps) return Unreadable("SPS is NULL", reason);
    if (!row.tqty) return Unreadable("TQTY is NULL", reason);
    if (!row.foff) return Unreadable("FOFF is NULL", reason);
    // TBEGIN is tested with a rate of 1 first, so a bad start is named as the time rather than
    // blamed on SPS.
    if (!SampleClock::Valid(*row.tbeginSecond, *row.tbeginFraction, 1))
        return Unreadable("TBEGIN is no usable time", reason);
    if (!SampleClock::Valid(*row.tbeginSecond, *row.tbeginFraction, *row.sps))
        return Unreadable("SPS " + Shown(*row.sps) + " is no usable rate", reason);
    // A negative count means that TQTY and SPS give no sample count.
    const int64_t claimed = ClaimedSampleCount(*row.tqty, *row.sps);
    if (claimed < 0)
        return Unreadable("TQTY " + Shown(*row.tqty) + " gives no sample count", reason);
    if (*row.foff != kSegmentDataOffset)
        return Unreadable("FOFF " + Shown(*row.foff) + " is not the segment's data offset " +
                              std::to_string(kSegmentDataOffset),
                          reason);
    return ReadableRow{SampleClock(*row.tbeginSecond, *row.tbeginFraction, *row.sps), claimed};
}
