// make-recording: writes a recorder data file for demonstrations, tests and benchmarks.
// Installed as korvane-make-recording; it names itself as it was called.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "recorder/recorder_format.h"
#include "tools/recording_writer.h"

namespace {

// Follows "Usage: <program> ".
constexpr const char* kUsage =
    "--out FILE [options]\n"
    "Writes a recorder data file: header, channel descriptors, interleaved samples.\n"
    "\n"
    "  --out FILE            file to write (replaced when it exists)\n"
    "  --station TEXT        station field, at most 16 bytes (default ABC)\n"
    "  --channels LIST       comma-separated channel names (default BHZ,BHN,BHE)\n"
    "  --bits 16|32          sample width (default 16)\n"
    "  --interval SECONDS    seconds between samples (default 0.01)\n"
    "  --date YYYY-MM-DD     date of the first sample (default 2003-02-01)\n"
    "  --time HH:MM:SS[.f]   time of day of the first sample (default 00:00:00)\n"
    "  --seconds S           duration; frames = S / interval, rounded (default 60)\n"
    "  --frames N            number of frames (instead of --seconds)\n"
    "  --amplitude A         peak of the sine in counts (default 1000)\n"
    "  --frequency HZ        frequency of the sine (default 1)\n"
    "  --noise A             peak of the uniform noise in counts (default amplitude / 10)\n"
    "  --seed N              seed of the noise (default 1)\n"
    "  --calib LIST          calibFactor, one value or one per channel (default 1)\n"
    "  --calfreq LIST        calibFrequency, one value or one per channel (default 1)\n"
    "  --adc N               adcVersion (default 5)\n"
    "  --set FIELD=VALUE     write a raw header value last, to make a broken file; FIELD is\n"
    "                        nch, adc, day, month, year, format (int16) or interval, time\n"
    "                        (double; nan and inf allowed); may be repeated\n"
    "  --extra-bytes N       append N zero bytes after the last frame\n"
    "  --help                show this text\n";

// Thrown by every parsing helper below; main catches it, prints the message followed by the usage
// text, and exits with status 2.
struct UsageError {
    std::string message;
};

// Accepts anything strtod reads whole, including nan and inf, which --set relies on. It rejects
// empty text, trailing characters ("1.5s"), and values out of a double's range (ERANGE, e.g.
// "1e999").
double ParseReal(const std::string& text, const char* option) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE)
        throw UsageError{std::string("bad number for ") + option + ": " + text};
    return value;
}

int64_t ParseInteger(const std::string& text, const char* option, int64_t low, int64_t high) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Bounds are inclusive. --bits passes 16 and 32 as bounds, so 20 gets through here and is
    // refused afterwards.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high) {
        throw UsageError{std::string("bad value for ") + option + ": " + text};
    }
    return value;
}

// Always returns at least one item. Empty text gives one empty string, and "a,,b" gives three
// items with an empty middle one. Callers reject empty items: channel names by length, numbers
// through ParseReal.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
        items.push_back(text.substr(start, comma - start));
    }
    items.push_back(text.substr(start));
    return items;
}

// One value for every channel, or exactly one per channel.
std::vector<double> PerChannel(const std::string& text, size_t channels, const char* option) {
    std::vector<double> values;
    for (const std::string& item : SplitList(text)) values.push_back(ParseReal(item, option));
    // A single value is repeated for every channel: "--calib 2" with three channels gives {2, 2,
    // 2}. Two values for three channels fall through to the size check and throw.
    if (values.size() == 1) values.resize(channels, values[0]);
    if (values.size() != channels)
        throw UsageError{std::string(option) + " needs one value or one per channel"};
    return values;
}

void ParseDate(const std::string& text, recwriter::RecordingPlan& plan) {
    int year, month, day;
    char tail;
    // The trailing %c makes sscanf return 4 when anything follows the day, so only exactly three
    // numbers with nothing after them pass.
    if (std::sscanf(text.c_str(), "%d-%d-%d%c", &year, &month, &day, &tail) != 3) {
        throw UsageError{"bad --date (YYYY-MM-DD): " + text};
    }
    // Each field is only checked to fit a signed 16-bit value; month and day ranges are not tested
    // here.
    for (int field : {year, month, day}) {
        if (field < -32768 || field > 32767)
            throw UsageError{"--date fields must fit 16 bits: " + text};
    }
    plan.year = year;
    plan.month = month;
    plan.day = day;
}

double ParseTimeOfDay(const std::string& text) {
    int hour, minute;
    char secondsText[64];
    // The 40-character cap keeps the seconds part within the 64-byte buffer that %63s fills. For
    // example, "07:15:30.5" gives 7*3600 + 15*60 + 30.5 = 26130.5 seconds.
    if (text.size() >= 40 ||
        std::sscanf(text.c_str(), "%d:%d:%63s", &hour, &minute, secondsText) != 3) {
        throw UsageError{"bad --time (HH:MM:SS[.f]): " + text};
    }
    return hour * 3600.0 + minute * 60.0 + ParseReal(secondsText, "--time");
}

// Turns FIELD=VALUE into a patch at the named header offset and queues it in plan.patches, in
// command-line order. The text after the first '=' is the value, so "time=nan" parses as NaN.
void SetRawField(const std::string& assignment, recwriter::RecordingPlan& plan) {
    static const std::map<std::string, size_t> kInt16Fields = {
        {"nch", kHeaderNch},     {"adc", kHeaderAdcVersion}, {"day", kHeaderDay},
        {"month", kHeaderMonth}, {"year", kHeaderYear},      {"format", kHeaderSampleFormat}};
    static const std::map<std::string, size_t> kDoubleFields = {{"interval", kHeaderSampleInterval},
                                                                {"time", kHeaderFirstSampleTime}};
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) throw UsageError{"bad --set (FIELD=VALUE): " + assignment};
    const std::string field = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    if (auto it = kInt16Fields.find(field); it != kInt16Fields.end()) {
        // ParseInteger bounds the value to -32768..32767 first, so the cast to int16_t never
        // wraps.
        plan.patches.push_back(recwriter::PatchInt16(
            it->second, static_cast<int16_t>(ParseInteger(value, "--set", -32768, 32767))));
    } else if (auto it2 = kDoubleFields.find(field); it2 != kDoubleFields.end()) {
        plan.patches.push_back(recwriter::PatchDouble(it2->second, ParseReal(value, "--set")));
    } else {
        throw UsageError{"unknown field for --set: " + field};
    }
}

struct Options {
    recwriter::RecordingPlan plan;
    std::string out;
    bool help = false;
};

// Works in two passes: the first pairs every option with the next argument, and the second
// validates the pairs and applies defaults. A repeated option keeps its last value through the
// map, except --set, which accumulates. --help returns at once, even when arguments that would
// fail appear before it.
Options ParseOptions(int argc, char** argv) {
    Options options;
    recwriter::RecordingPlan& plan = options.plan;
    std::map<std::string, std::string> given;
    std::vector<std::string> rawFields;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            options.help = true;
            return options;
        }
        // Every option needs a following value, so a trailing "--out" with nothing after it is
        // reported as unexpected.
        if (option.rfind("--", 0) != 0 || i + 1 >= argc)
            throw UsageError{"unexpected argument: " + option};
        const std::string value = argv[++i];
        if (option == "--set") {
            rawFields.push_back(value);
        } else {
            given[option] = value;
        }
    }

    static const char* const kKnown[] = {
        "--out",  "--station", "--channels", "--bits",      "--interval",   "--date",
        "--time", "--seconds", "--frames",   "--amplitude", "--frequency",  "--noise",
        "--seed", "--calib",   "--calfreq",  "--adc",       "--extra-bytes"};
    // The map iterates in sorted order, so with several unknown options the alphabetically first
    // one is reported.
    for (const auto& [option, value] : given) {
        bool known = false;
        for (const char* name : kKnown) known = known || option == name;
        if (!known) throw UsageError{"unknown option: " + option};
    }
    auto get = [&given](const char* option) -> std::optional<std::string> {
        auto it = given.find(option);
        return it == given.end() ? std::nullopt : std::optional<std::string>(it->second);
    };

    if (!get("--out")) throw UsageError{"--out is required"};
    options.out = *get("--out");
    if (auto v = get("--station")) {
        if (v->size() > 16) throw UsageError{"--station holds at most 16 bytes"};
        plan.station = *v;
    }
    std::vector<std::string> names = SplitList(get("--channels").value_or("BHZ,BHN,BHE"));
    // The channel count must fit the 16-bit nch header field.
    if (names.size() > 32767) throw UsageError{"too many channels"};
    for (const std::string& name : names) {
        if (name.empty() || name.size() > 32) throw UsageError{"channel names hold 1 to 32 bytes"};
    }
    plan.bits = static_cast<int>(ParseInteger(get("--bits").value_or("16"), "--bits", 16, 32));
    if (plan.bits != 16 && plan.bits != 32) throw UsageError{"--bits is 16 or 32"};
    plan.sampleInterval = ParseReal(get("--interval").value_or("0.01"), "--interval");
    ParseDate(get("--date").value_or("2003-02-01"), plan);
    plan.timeOfDay = ParseTimeOfDay(get("--time").value_or("00:00:00"));
    if (get("--seconds") && get("--frames"))
        throw UsageError{"give --seconds or --frames, not both"};
    if (auto v = get("--frames")) {
        // The upper bound keeps frames × 32767 channels × 4 bytes within int64_t.
        plan.frames = ParseInteger(*v, "--frames", 0, INT64_MAX / 4 / 32767);
    } else {
        const double seconds = ParseReal(get("--seconds").value_or("60"), "--seconds");
        // Defaults give 60 / 0.01 = 6000 frames. A zero interval yields inf or NaN, and a negative
        // one yields a negative count. The negated test below refuses all three, NaN included.
        const double frames = std::round(seconds / plan.sampleInterval);
        if (!(frames >= 0 && frames < 1e15))
            throw UsageError{"--seconds / --interval gives no frame count"};
        plan.frames = static_cast<int64_t>(frames);
    }
    plan.waveform.amplitude = ParseReal(get("--amplitude").value_or("1000"), "--amplitude");
    plan.waveform.frequency = ParseReal(get("--frequency").value_or("1"), "--frequency");
    // The noise default follows the parsed amplitude: --amplitude 500 alone gives noise 50.
    plan.waveform.noise =
        get("--noise") ? ParseReal(*get("--noise"), "--noise") : plan.waveform.amplitude / 10;
    plan.waveform.seed =
        static_cast<uint64_t>(ParseInteger(get("--seed").value_or("1"), "--seed", 0, INT64_MAX));
    const std::vector<double> calib =
        PerChannel(get("--calib").value_or("1"), names.size(), "--calib");
    const std::vector<double> calfreq =
        PerChannel(get("--calfreq").value_or("1"), names.size(), "--calfreq");
    plan.channels.clear();
    for (size_t n = 0; n < names.size(); ++n)
        plan.channels.push_back({names[n], calib[n], calfreq[n]});
    plan.adcVersion =
        static_cast<int>(ParseInteger(get("--adc").value_or("5"), "--adc", -32768, 32767));
    plan.extraBytes =
        ParseInteger(get("--extra-bytes").value_or("0"), "--extra-bytes", 0, INT64_MAX / 2);
    // Patches are parsed only after every other option, so a bad --set is reported after any other
    // option's error.
    for (const std::string& assignment : rawFields) SetRawField(assignment, plan);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // The program names itself by the part of argv[0] after its last slash, falling back to a
    // fixed name when argv is empty.
    const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char* program = slash ? slash + 1 : argc > 0 ? argv[0] : "make-recording";
    Options options;
    try {
        // Only UsageError is caught; any other exception thrown during parsing propagates out of
        // main.
        options = ParseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s: %s\nUsage: %s %s", program, error.message.c_str(), program,
                     kUsage);
        return 2;
    }
    if (options.help) {
        std::printf("Usage: %s %s", program, kUsage);
        return 0;
    }
    // An empty string means the file was written; otherwise the text describes the failure and the
    // exit status is 1.
    const std::string failure = recwriter::WriteRecording(options.out, options.plan);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, failure.c_str());
        return 1;
    }
    return 0;
}
