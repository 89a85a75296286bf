#include "segment/segment_path.h"

#include <stdio.h>

#include <algorithm>

#include "segment/segment_start.h"

namespace {

// `name` with "/" and "\\" turned into "_", so that it cannot split a path.
std::string WithoutSeparators(std::string_view name) {
    std::string text(name);
    std::replace(text.begin(), text.end(), '/', '_');
    std::replace(text.begin(), text.end(), '\\', '_');
    return text;
}

// printf into a std::string of whatever length the values need.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    int length = snprintf(nullptr, 0, format, args...);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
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
    parts.hourDir = Format("%02d", t.hour);
    // %3s pads by bytes, so a two-byte UTF-8 letter counts as two.
    parts.fileName =
        Format("%02d%02d%04d-%02d%02d%02d-%3s.%3s", t.day, t.month, t.year, t.hour, t.minute,
               t.second, WithoutSeparators(channel).c_str(), WithoutSeparators(station).c_str());
    return parts;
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
