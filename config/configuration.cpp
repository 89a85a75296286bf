/*
 * Reads a run's settings from two profile files through GetPrivateProfileString. Database settings
 * take each key from the primary file, then the fallback file, then a fixed default. Station
 * limits come from the station section matched to the name, with a zero value replaced by its
 * default. The code page comes from the primary file only. ConfigInteger parses the numeric
 * values, and WithoutPassword masks the password in text shown on the console.
 */
#include "config/configuration.h"

#include <stdlib.h>

#include <cctype>
#include <climits>

#include "config/station_sections.h"
#include "platform/profile.h"

namespace {

// A value counts as missing when it is empty or ends with a backslash: the lookup's default
// is a single backslash, so a missing key and a value ending with one look alike.
bool CountsAsMissing(const std::string& value) {
    return value.empty() || value.back() == '\\';
}

struct KeyRule {
    const char* section;
    const char* key;
    size_t buffer;            // characters, terminator included
    const char* whenMissing;  // nullptr: drop the trailing backslash and use the rest
};

std::string ReadWithFallback(const KeyRule& rule, const std::string& primary,
                             const std::string& fallback) {
    std::string value = GetPrivateProfileString(rule.section, rule.key, "\\", rule.buffer, primary);
    if (!CountsAsMissing(value)) return value;
    value = GetPrivateProfileString(rule.section, rule.key, "\\", rule.buffer, fallback);
    if (!CountsAsMissing(value)) return value;
    if (rule.whenMissing != nullptr) return rule.whenMissing;
    // With no default given, the fallback file's value loses its trailing backslash: a key missing
    // from both files reads "\", which becomes empty, and "C:\data\" becomes "C:\data".
    if (!value.empty()) value.pop_back();
    return value;
}

}  // namespace

std::string PrimaryConfigPath() {
    return "./korvane.ini";
}

std::string FallbackConfigPath() {
    const char* named = getenv("KRO_INI");
    return named != nullptr && *named != '\0' ? named : "/etc/kro.ini";
}

std::string WithoutPassword(std::string text, const std::string& password) {
    if (password.empty()) return text;
    for (size_t at = text.find(password); at != std::string::npos;
         at = text.find(password, at + 3)) {
        text.replace(at, password.size(), "***");
    }
    return text;
}

DatabaseSettings ReadDatabaseSettings(const std::string& primary, const std::string& fallback) {
    DatabaseSettings s;
    s.dataSource = ReadWithFallback({"DATABASE", "ODBC", 32, "KRO"}, primary, fallback);
    s.user = ReadWithFallback({"DATABASE", "USER", 32, "KRO"}, primary, fallback);
    s.password = ReadWithFallback({"DATABASE", "PASSWORD", 16, "PLQ"}, primary, fallback);
    s.dataRoot = ReadWithFallback({"DATA", "DIR", 256, nullptr}, primary, fallback);
    // Both strings share this head, so the shown one differs from the real one only where the
    // password goes.
    std::string head = "DSN=" + s.dataSource + ";UID=" + s.user + ";PWD=";
    s.connect = head + s.password + ";";
    s.shownConnect = head + "***;";
    return s;
}

int32_t ConfigInteger(const std::string& text) {
    const char* p = text.c_str();
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    long long value = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        // Capping at INT32_MAX + 1 keeps a long run of digits from overflowing and lets
        // "-2147483648" come out exactly; "99999999999" gives INT32_MAX.
        if (value > static_cast<long long>(INT32_MAX) + 1)
            value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

StationLimits FindStationLimits(const std::string& primary, const std::string& stationName) {
    StationLimits limits;
    const std::vector<StationSection> sections = ReadStationSections(primary);
    const StationSection* section = MatchStationSection(sections, stationName);
    if (section == nullptr) return limits;
    limits.maxMinutes = ConfigInteger(section->maxFileTime);
    // ConfigInteger also gives 0 for an empty or non-numeric value, so each of these cases falls
    // back to the default.
    if (limits.maxMinutes == 0) limits.maxMinutes = kDefaultMaxFileMinutes;
    limits.sizeMB = ConfigInteger(section->sizeMB);
    if (limits.sizeMB == 0) limits.sizeMB = kDefaultStorageLimitMB;
    return limits;
}

std::string ReadRecorderCodePage(const std::string& primary) {
    std::string name = GetPrivateProfileString("SYSTEM", "CODEPAGE", "", 256, primary);
    return name.empty() ? "WINDOWS-1251" : name;
}
