#pragma once
// Where segment files lie: the catalogue path of a new segment (station and hour directories,
// file name), relative and joined with "\", and its on-disk form below the data root.

#include <string>
#include <string_view>

// `name` made safe to be one path component below the data root: "/" and "\" become "_", and
// a component "." or ".." becomes "_" or "__" (an empty one "_"). The catalogue's STA and CH
// and the header keep the names as they are; inside a file name only the separators change.
std::string PathComponentOf(std::string_view name);

// The three components of a new segment's catalogue path STA\HH\DDMMYYYY-HHMMSS-CCC.SSS.
struct SegmentPathParts {
    std::string stationDir;  // the station name as a path component
    std::string hourDir;     // two-digit hour of the start, "00" to "23"
    std::string fileName;    // date, time, channel and station; names shorter than 3 bytes
                             // are right-aligned in 3 blanks, longer ones stay whole
};
SegmentPathParts SegmentPathPartsOf(std::string_view station, std::string_view channel,
                                    double start);

// True when `name`, found in the hour directory `hourDir` of `station`'s directory, is a name
// SegmentPathPartsOf gives a segment of that station: a real date and time of day whose hour is
// `hourDir`, a channel part of 3 bytes or more without separators, and the station's own part.
// A hidden name, such as a replacement's (ReplacementNameOf), never is.
bool IsSegmentFileNameOf(std::string_view name, std::string_view station, std::string_view hourDir);

// The hidden name beside a segment file under which a file replacing it is written, until it
// is complete and renamed over it. A segment file's name begins with a digit, so that no
// segment file can have this name.
std::string ReplacementNameOf(std::string_view fileName);

// The on-disk path of a catalogued segment: data root + "\" + catalogue path with every
// backslash turned into "/".
std::string DiskPathOf(const std::string& dataRoot, const std::string& cataloguePath);

// True when a catalogue path names a place below the data root: not absolute and without a
// ".." component, whichever separator it uses. Paths read back from the catalogue are checked
// with this before a file is written through them.
bool IsInsideDataRoot(const std::string& cataloguePath);
