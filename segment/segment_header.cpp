/*
 * Writes and reads the fixed-size text header of a segment file. Both directions follow
 * kHeaderLines, so editing the table changes what is written and what is accepted alike.
 * FormatSegmentHeader builds the text with HeaderText, shortens the names when the whole would not
 * fit, and pads the area with blanks after a NUL. ParseSegmentHeader checks that padding, then
 * walks the lines in table order, finds where each field ends and hands it to ReadField, which
 * accepts only text in the form the writer produces.
 */
#include "segment/segment_header.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "util/format_text.h"
#include "util/printable_text.h"
#include "util/utf8.h"

namespace {

// What a line carries between its fixed beginning and its fixed end.
enum class Field { kNone, kDataOffset, kStartTime, kStartDate, kSampleRate, kStation, kChannel };

// A line is its begin, the field text, its end, then CRLF. Only the channel line has a non-empty
// end: its closing quote.
struct HeaderLine {
    std::string_view begin;
    Field field;
    std::string_view end;
};

// The header, line by line.
constexpr HeaderLine kHeaderLines[] = {
    {"[KRO5.x]", Field::kNone, ""},
    {"Data offset=", Field::kDataOffset, ""},
    {"Start time=", Field::kStartTime, ""},
    {"Start date=", Field::kStartDate, ""},
    {"Time duration=00 00 00", Field::kNone, ""},
    {"Data Type=FLOAT", Field::kNone, ""},
    {"SpS=", Field::kSampleRate, ""},
    {"Station=", Field::kStation, ""},
    {"Channels=\"", Field::kChannel, "\""},
};
constexpr size_t kLineCount = std::size(kHeaderLines);
constexpr std::string_view kLineEnd = "\r\n";

// The text of a field other than the names.
std::string FieldText(Field field, const SegmentStartTime& t, double sampleRate) {
    // Names and fixed lines give empty text here, so HeaderText with empty names measures only the
    // fixed part.
    switch (field) {
        case Field::kDataOffset:
            return FormatText("%d", kSegmentDataOffset);
        case Field::kStartTime:
            // Two digits each: 9:05:03 becomes "09 05 03".
            return FormatText("%02d %02d %02d", t.hour, t.minute, t.second);
        case Field::kStartDate:
            return FormatText("%02d %02d %04d", t.day, t.month, t.year);
        case Field::kSampleRate:
            // Four decimals with a dot: 100 becomes "100.0000".
            return FormatText("%.4f", sampleRate);
        case Field::kNone:
        case Field::kStation:
        case Field::kChannel:
            break;
    }
    return std::string();
}

// The whole header text for the given field values.
std::string HeaderText(std::string_view station, std::string_view channel,
                       const SegmentStartTime& t, double sampleRate) {
    std::string text;
    for (const HeaderLine& line : kHeaderLines) {
        text += line.begin;
        if (line.field == Field::kStation) {
            text += station;
        } else if (line.field == Field::kChannel) {
            text += channel;
        } else {
            text += FieldText(line.field, t, sampleRate);
        }
        // Every line ends in CRLF, the last one included, so the text ends with a quote and CRLF.
        text.append(line.end).append(kLineEnd);
    }
    return text;
}

// `text` shown in an error: quoted, at most 40 bytes, control bytes as \xNN.
std::string Shown(std::string_view text) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "x" + string.
    std::string shown = "\"";
    // The 40 bytes are cut before PrintableText; the ellipsis shows the text was longer.
    shown += PrintableText(text.substr(0, 40));
    shown += text.size() > 40 ? "...\"" : "\"";
    return shown;
}

// Reads `count` groups of digits of the given widths, separated by single blanks.
bool ReadDigitGroups(std::string_view text, const int* widths, int* values, int count) {
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        // Each group after the first needs exactly one blank before it.
        if (i > 0 && (pos >= text.size() || text[pos++] != ' ')) return false;
        const size_t width = static_cast<size_t>(widths[i]);
        // Each group takes exactly its width: "9 05 03" fails because "9 " is not two digits.
        if (text.size() - pos < width) return false;
        const auto [end, ec] =
            std::from_chars(text.data() + pos, text.data() + pos + width, values[i]);
        // from_chars accepts a leading minus for int, so a sign is refused here.
        if (ec != std::errc() || end != text.data() + pos + width || text[pos] == '-' ||
            text[pos] == '+')
            return false;
        pos += width;
    }
    // Nothing may follow the last group.
    return pos == text.size();
}

// Reads one field's text into `header`; false with *why set when it is not what the writer
// writes.
bool ReadField(Field field, std::string_view text, SegmentHeader* header, std::string* why) {
    switch (field) {
        case Field::kNone:
            return true;
        case Field::kStation:
            header->station = text;
            return true;
        case Field::kChannel:
            header->channel = text;
            return true;
        case Field::kDataOffset:
            // The text is compared with the writer's own text, so any other spelling of the same
            // number fails.
            if (text != FieldText(field, {}, 0)) {
                *why =
                    Shown(text) + " is not the data offset " + std::to_string(kSegmentDataOffset);
                return false;
            }
            return true;
        case Field::kStartTime: {
            const int widths[] = {2, 2, 2};
            int v[3];
            if (!ReadDigitGroups(text, widths, v, 3)) {
                *why = Shown(text) + " is not a time of day \"HH MM SS\"";
                return false;
            }
            // Hour must be 0 to 23, minute and second 0 to 59; a second of 60 fails.
            if (v[0] > 23 || v[1] > 59 || v[2] > 59) {
                *why = Shown(text) + " is no time of day: hour, minute or second out of range";
                return false;
            }
            header->start.hour = v[0];
            header->start.minute = v[1];
            header->start.second = v[2];
            return true;
        }
        case Field::kStartDate: {
            const int widths[] = {2, 2, 4};
            int v[3];
            if (!ReadDigitGroups(text, widths, v, 3)) {
                *why = Shown(text) + " is not a date \"DD MM YYYY\"";
                return false;
            }
            // Day 1 to 31 and month 1 to 12 are checked each alone, not against each other. Any
            // year from 1 passes.
            if (v[0] < 1 || v[0] > 31 || v[1] < 1 || v[1] > 12 || v[2] < 1) {
                *why = Shown(text) + " is no date: day, month or year out of range";
                return false;
            }
            header->start.day = v[0];
            header->start.month = v[1];
            header->start.year = v[2];
            return true;
        }
        case Field::kSampleRate: {
            double rate = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rate,
                                                   std::chars_format::fixed);
            const size_t dot = text.find('.');
            // The text must use fixed notation with no sign and exactly four digits after the dot.
            // For "100.0000", size minus the dot's index is 8 - 3 = 5.
            if (ec != std::errc() || end != text.data() + text.size() || text.empty() ||
                text[0] == '-' || dot == std::string_view::npos || text.size() - dot != 5) {
                *why = Shown(text) + " is not a rate with four decimals";
                return false;
            }
            // "0.0000" passes the form check but is refused here.
            if (!(std::isfinite(rate) && rate > 0)) {
                *why = Shown(text) + " is not a positive rate";
                return false;
            }
            header->sampleRate = rate;
            return true;
        }
    }
    // Reached only for a value outside the enumerators.
    return false;
}

}  // namespace

// area must hold kSegmentHeaderSize bytes; all of them are written.
void FormatSegmentHeader(char* area, std::string_view station, std::string_view channel,
                         double sampleRate, double start) {
    const SegmentStartTime t = SplitSegmentStart(start);

    // Room for the names: the text and its NUL must fit the area. When both do not fit, each
    // gets half, and a name shorter than its half leaves the rest to the other.
    constexpr size_t kTextMax = kSegmentHeaderSize - 1;
    const size_t fixed = HeaderText("", "", t, sampleRate).size();
    // room is zero when the fixed part alone fills the area; the names then get no room.
    const size_t room = fixed < kTextMax ? kTextMax - fixed : 0;
    std::string_view stationText = station;
    std::string_view channelText = channel;
    // Example with room 20. Station 30 and channel 5 bytes give half 10; the channel fits its half
    // and keeps 5, and the station is cut to 15. Station and channel of 15 each are cut to 10, and
    // then to 20 minus the station's cut length.
    if (station.size() + channel.size() > room) {
        const size_t half = room / 2;
        if (channel.size() <= half) {
            stationText = CutAtCharacter(station, room - channel.size());
        } else if (station.size() <= half) {
            channelText = CutAtCharacter(channel, room - station.size());
        } else {
            stationText = CutAtCharacter(station, half);
            // The channel's room uses the station's actual cut length, so any room the cut leaves
            // unused goes to the channel.
            channelText = CutAtCharacter(channel, room - stationText.size());
        }
    }

    std::string text = HeaderText(stationText, channelText, t, sampleRate);
    if (text.size() > kTextMax) text.resize(kTextMax);  // only an absurd sample rate gets here

    // Blanks go in first, then the text and its NUL. Everything after the NUL stays blank, as
    // ParseSegmentHeader requires.
    std::memset(area, ' ', kSegmentHeaderSize);
    std::memcpy(area, text.data(), text.size());
    area[text.size()] = '\0';
}

std::optional<SegmentHeader> ParseSegmentHeader(std::string_view area, std::string* error) {
    std::string ignored;
    // error may be null; messages then go to a local string.
    std::string& why = error != nullptr ? *error : ignored;
    why.clear();
    if (area.size() < static_cast<size_t>(kSegmentHeaderSize)) {
        why = "header cut short: " + std::to_string(area.size()) + " of " +
              std::to_string(kSegmentHeaderSize) + " bytes";
        return std::nullopt;
    }
    // Only the first kSegmentHeaderSize bytes are the header; later bytes are not examined.
    area = area.substr(0, kSegmentHeaderSize);
    const size_t nul = area.find('\0');
    if (nul == std::string_view::npos) {
        why = "no NUL ends the header text within " + std::to_string(kSegmentHeaderSize) + " bytes";
        return std::nullopt;
    }
    // Every byte after the first NUL must be a blank, as FormatSegmentHeader writes them.
    const size_t notBlank = area.find_first_not_of(' ', nul + 1);
    if (notBlank != std::string_view::npos) {
        why = "byte " + std::to_string(notBlank) + " after the header text is " +
              Shown(area.substr(notBlank, 1)) + ", not a blank";
        return std::nullopt;
    }

    const std::string_view text = area.substr(0, nul);
    SegmentHeader header;
    size_t pos = 0;
    for (size_t i = 0; i < kLineCount; ++i) {
        const HeaderLine& line = kHeaderLines[i];
        const std::string where =
            "line " + std::to_string(i + 1) + " (" + std::string(line.begin) + "): ";
        const std::string_view rest = text.substr(pos);
        if (!rest.starts_with(line.begin)) {
            // The error shows at most the rest of the line, or says the text ended when nothing is
            // left.
            why = where + "found " + Shown(rest.substr(0, rest.find(kLineEnd)));
            if (rest.empty()) why = where + "missing: the text ends before it";
            return std::nullopt;
        }
        pos += line.begin.size();
        // A field ends at its line's end; a name, which may hold a line end, where its line's
        // end and the next line's beginning follow; the last line's field at the end of the text.
        const std::string follows = std::string(line.end) + std::string(kLineEnd);
        const bool isName = line.field == Field::kStation || line.field == Field::kChannel;
        size_t fieldEnd = std::string_view::npos;
        // A channel text that itself holds a quote and CRLF is still read whole, because its end
        // is taken from the text's end. A quote and CRLF found before the end means text follows
        // the last line.
        if (i + 1 == kLineCount) {
            if (text.size() >= pos + follows.size() && text.ends_with(follows)) {
                fieldEnd = text.size() - follows.size();
            } else if (const size_t lineEnd = text.find(follows, pos);
                       lineEnd != std::string_view::npos) {
                why = where +
                      "unexpected text after it: " + Shown(text.substr(lineEnd + follows.size()));
                return std::nullopt;
            }
        } else {
            // Example: a station name of A, CRLF, B is followed by CRLF and the Channels line.
            // This search passes the inner CRLF, so the name stays whole. A non-name, or a name
            // with no such match, ends at the first CRLF.
            if (isName) fieldEnd = text.find(follows + std::string(kHeaderLines[i + 1].begin), pos);
            if (fieldEnd == std::string_view::npos) fieldEnd = text.find(follows, pos);
        }
        if (fieldEnd == std::string_view::npos) {
            const std::string_view found = text.substr(pos - line.begin.size());
            why = where + Shown(found) + " does not end in " + Shown(follows);
            return std::nullopt;
        }
        const std::string_view value = text.substr(pos, fieldEnd - pos);
        // Fixed lines such as "Data Type=FLOAT" must have nothing between their text and the CRLF.
        if (line.field == Field::kNone && !value.empty()) {
            why = where + "unexpected " + Shown(value) + " after " + Shown(line.begin);
            return std::nullopt;
        }
        std::string fieldWhy;
        if (!ReadField(line.field, value, &header, &fieldWhy)) {
            why = where + fieldWhy;
            return std::nullopt;
        }
        // pos moves past the end text and CRLF to the next line's beginning.
        pos = fieldEnd + follows.size();
    }
    return header;
}
