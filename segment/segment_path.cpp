#include "segment/segment_path.h"

#include <algorithm>

#include "segment/segment_start.h"
#include "util/format_text.h"

namespace {

// `name` with "/" and "\\" turned into "_", so that it cannot split a path.
std::string WithoutSeparators(std::string_view name) {
    std::string text(name);
    std::replace(text.begin(), text.end(), '/', '_');
    std::replace(text.begin(), text.end(), '\\', '_');
    return text;
}

// The file name of a segment starting at `t`, of the channel and station parts given (their
// separators already replaced).
std::string SegmentFileName(const SegmentStartTime& t, const std::string& channelPart,
                            const std::string& stationPart) {
    // %3s pads by bytes, so a two-byte UTF-8 letter counts as two.
    return FormatText("%02d%02d%04d-%02d%02d%02d-%3s.%3s", t.day, t.month, t.year, t.hour, t.minute,
                      t.second, channelPart.c_str(), stationPart.c_str());
}

// Reads the decimal number of `text`, which holds digits only.
bool ReadDigits(std::string_view text, int* value) {
    if (text.empty()) return false;
    *value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        *value = *value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string PathComponentOf(std::string_view name) {
    // An empty name would leave no directory level at all and start the path with a separator.
    if (name.empty() || name == ".") return "_";
    if (name == "..") return "__";
    return WithoutSeparators(name);
}

SegmentPathParts SegmentPathPartsOf(std::string_view station, std::string_view channel,
                                    double start) {
    const SegmentStartTime t = SplitSegmentStart(start);
    SegmentPathParts parts;
    parts.stationDir = PathComponentOf(station);
    parts.hourDir = FormatText("%02d", t.hour);
    parts.fileName = SegmentFileName(t, WithoutSeparators(channel), WithoutSeparators(station));
    return parts;
}

bool IsSegmentFileNameOf(std::string_view name, std::string_view station,
                         std::string_view hourDir) {
    // DDMMYYYY-HHMMSS-, the channel part, "." and the station part.
    constexpr size_t kStampLength = 16;
    SegmentStartTime t;
    if (name.size() < kStampLength || !ReadDigits(name.substr(0, 2), &t.day) ||
        !ReadDigits(name.substr(2, 2), &t.month) || !ReadDigits(name.substr(4, 4), &t.year) ||
        !ReadDigits(name.substr(9, 2), &t.hour) || !ReadDigits(name.substr(11, 2), &t.minute) ||
        !ReadDigits(name.substr(13, 2), &t.second))
        return false;
    if (t.day < 1 || t.day > 31 || t.month < 1 || t.month > 12 || t.hour > 23 || t.minute > 59 ||
        t.second > 59 || FormatText("%02d", t.hour) != hourDir)
        return false;
    const std::string stationPart = WithoutSeparators(station);
    const std::string suffix = FormatText(".%3s", stationPart.c_str());
    if (name.size() < kStampLength + suffix.size() || !name.ends_with(suffix)) return false;
    const std::string channelPart(
        name.substr(kStampLength, name.size() - kStampLength - suffix.size()));
    if (channelPart.find_first_of("/\\") != std::string::npos) return false;
    // Exactly the name the writer gives a segment of that start and those parts.
    return SegmentFileName(t, channelPart, stationPart) == name;
}

std::string ReplacementNameOf(std::string_view fileName) {
    // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about "." + std::string(...)
    // in an optimised build.
    std::string name(".");
    name.append(fileName).append(".new");
    return name;
}

std::string DiskPathOf(const std::string& dataRoot, const std::string& cataloguePath) {
    std::string path = dataRoot + "\\" + cataloguePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool IsInsideDataRoot(const std::string& cataloguePath) {
    const std::string& path = cataloguePath;
    if (!path.empty() && (path.front() == '\\' || path.front() == '/')) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}
