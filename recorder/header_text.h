#pragma once
// The text fields of the recorder header: the fixed-width cuts, and the station text and
// channel names made of them (decoded from the recorder's code page, upper-cased).

#include <cstddef>
#include <cstdint>
#include <string>

// Replaces the blanks at the end of the `width`-character field by NULs, from position
// width - 1 toward 0, stopping at the first character that is not a blank (a NUL counts as
// not a blank). Does nothing when width is 0.
void TrimTrailingBlanks(char* text, size_t width);

// Ends the text at its first blank or dot: scanning positions 0 to width - 1, every blank
// becomes a NUL, and the first dot becomes a NUL and ends the scan.
void CutAtBlankOrDot(char* text, size_t width);

// The station text of a 32-byte station field: the bytes up to the first NUL, trailing blanks
// removed, cut at the first blank or dot, decoded and upper-cased.
std::string StationTextFromField(const uint8_t* field);

// The channel name of a 32-byte name field: the bytes up to the first NUL, trailing blanks
// removed (inner blanks and dots stay), decoded and upper-cased.
std::string ChannelNameFromField(const uint8_t* field);
