/*
 * This reads values from INI-style profile text. Lines split on '\n' with a trailing '\r' dropped,
 * blanks are trimmed, lines starting with ';' are skipped, and bracketed section names and keys
 * match without regard to case. GetPrivateProfileString reads the whole file and passes it to
 * GetProfileStringFromText, which uses the trimmed default when the file, section or key is
 * missing. Every result is cut to bufferSize - 1 characters. GetProfileSectionNames reuses the
 * same line splitting and trimming to list the headers.
 */
#include "platform/profile.h"

#include <strings.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

// Trimming treats space, tab and vertical tab as blanks. A '\r' is removed only at a line's end,
// by NextLine.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The lookup arguments lose leading and trailing spaces only (not tabs).
std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    // Checking the lengths first keeps "Key" from matching "Key2", since strncasecmp compares only
    // the first a.size() bytes.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Unquote(std::string_view value) {
    // Quotes come off only when the same quote character opens and closes a value of at least two
    // characters: 'x' gives x, while "x' is kept whole.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

std::string_view NextLine(std::string_view& text) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no '\n' left, the rest is the last line and the text becomes empty, which ends the
    // callers' loops.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The value of key in the first section named `section`, if both are there.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
    bool sectionSeen = false;
    bool inSection = false;
    while (!text.empty()) {
        std::string_view line = Trim(NextLine(text));
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // A header after the matching section ends the search, so keys under a later section
            // of the same name are never found.
            if (inSection) return std::nullopt;  // only the first section of the name counts
            size_t close = line.find(']');
            // An unclosed "[name" takes the rest of the line as the name.
            std::string_view name = Trim(line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            inSection = !sectionSeen && SameName(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        size_t equals = line.find('=');
        // A line inside the section without '=' is ignored.
        if (equals == std::string_view::npos) continue;
        if (SameName(Trim(line.substr(0, equals)), key)) {
            // The first matching key wins. Its value is the text after the first '=', trimmed and
            // then unquoted, so k = 'a b' gives a b.
            return Unquote(Trim(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

std::string CutToBuffer(std::string_view value, size_t bufferSize) {
    // A zero size gives an empty result. Otherwise one character is left for a terminator: size 4
    // with abcdef gives abc.
    if (bufferSize == 0) return std::string();
    return std::string(value.substr(0, bufferSize - 1));
}

}  // namespace

std::string GetProfileStringFromText(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, size_t bufferSize,
                                     const std::string& text, bool fileExists) {
    if (fileExists) {
        // Only spaces are trimmed from section and key here, not tabs.
        if (auto value = FindValue(text, TrimSpaces(section), TrimSpaces(key))) {
            return CutToBuffer(*value, bufferSize);
        }
    }
    std::string_view fallback = defaultValue;
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return CutToBuffer(fallback, bufferSize);
}

namespace {

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // Binary mode keeps "\r\n" intact, and NextLine then drops the '\r'.
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives nullopt: an empty name list, or the default value.
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

std::vector<std::string> GetProfileSectionNames(const std::string& path) {
    std::vector<std::string> names;
    std::optional<std::string> content = ReadWholeFile(path);
    if (!content) return names;
    std::string_view text = *content;
    while (!text.empty()) {
        std::string_view line = Trim(NextLine(text));
        if (line.empty() || line.front() != '[') continue;
        size_t close = line.find(']');
        // Every header line is listed in file order, duplicates included.
        names.emplace_back(Trim(
            line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    }
    return names;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, size_t bufferSize,
                                    const std::string& path) {
    std::optional<std::string> content = ReadWholeFile(path);
    return GetProfileStringFromText(section, key, defaultValue, bufferSize, content.value_or(""),
                                    content.has_value());
}
