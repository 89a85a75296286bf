#pragma once
// The 512-byte text header that opens every segment file: nine lines, each ending in CR LF,
// then one NUL, then blanks to byte 511.
//
//   [KRO5.x]
//   Data offset=512
//   Start time=HH MM SS          the first sample's time of day, seconds truncated
//   Start date=DD MM YYYY
//   Time duration=00 00 00       always zero: the span lives in the catalogue row (TQTY)
//   Data Type=FLOAT
//   SpS=<rate with 4 decimals>
//   Station=<station name>
//   Channels="<channel name>"
//
// One table of these lines (segment_header.cpp) both writes a header and reads one back.

#include <optional>
#include <string>
#include <string_view>

#include "segment/segment_layout.h"
#include "segment/segment_start.h"

// What a header says.
struct SegmentHeader {
    std::string station;
    std::string channel;
    double sampleRate = 0;
    SegmentStartTime start;  // date and time of day of the first sample, seconds truncated

    friend bool operator==(const SegmentHeader&, const SegmentHeader&) = default;
};

// Fills `area` (kSegmentHeaderSize bytes) with the header of a segment of `station` and
// `channel` at `sampleRate` starting at `start`. Names too long for the header are cut (at a
// character boundary) so that the text and its NUL stay within the area.
void FormatSegmentHeader(char* area, std::string_view station, std::string_view channel,
                         double sampleRate, double start);

// Reads the header in the first kSegmentHeaderSize bytes of `area`, exactly as
// FormatSegmentHeader lays it out. Anything else gives nothing, and *error (when given) says
// what is wrong: which line, what it holds and what it should. A name runs to where the rest
// of its line and the beginning of the next line first follow, so that a name holding a line
// end is read whole unless it holds that very text.
std::optional<SegmentHeader> ParseSegmentHeader(std::string_view area, std::string* error);
