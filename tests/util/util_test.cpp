// The small parts of util/: formatting, escaping, UTF-8 and little-endian numbers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "util/format_text.h"
#include "util/little_endian.h"
#include "util/printable_text.h"
#include "util/utf8.h"

namespace {

TEST(FormatText, WritesWhateverLengthTheValuesNeed) {
    const std::string path(300, 'p');
    // A 300-character argument makes the output longer than 300 bytes, so the result must grow to
    // fit it. The last call checks a zero-length result.
    EXPECT_EQ(FormatText("%s/%04d", path.c_str(), 7), path + "/0007");
    EXPECT_EQ(FormatText("%.4f", 100.0), "100.0000");
    EXPECT_EQ(FormatText("%s", ""), "");
}

TEST(PrintableText, OnlyControlBytesBecomeHex) {
    const struct {
        std::string_view text, shown;
    } cases[] = {
        {"ABC", "ABC"},
        {std::string_view("a\0b", 3), "a\\x00b"},
        {"tab\there\nnext\r", "tab\\x09here\\x0Anext\\x0D"},
        {"\x1F\x7F", "\\x1F\\x7F"},
        {"\xD0\x9C \xFF", "\xD0\x9C \xFF"},  // bytes above 0x7F stay as they are
        {"back\\slash", "back\\slash"},
    };
    // Only bytes below 0x20 and 0x7F become \xHH with upper-case hex digits. A NUL inside the view
    // is escaped rather than ending the text, and a backslash is kept as it is.
    for (const auto& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
}

TEST(Utf8, OneStrictRuleForSequences) {
    const struct {
        const char* label;
        std::string_view text;
        size_t length;  // of the sequence at 0; 0: none starts there
    } cases[] = {
        {"ASCII", "A", 1},
        {"two bytes", "\xD0\x9C", 2},
        {"three bytes", "\xE2\x82\xAC", 3},
        {"four bytes", "\xF0\x9F\x98\x80", 4},
        {"highest code point", "\xF4\x8F\xBF\xBF", 4},
        {"overlong two bytes", "\xC0\x80", 0},
        {"overlong three bytes", "\xE0\x80\x80", 0},
        {"overlong four bytes", "\xF0\x80\x80\x80", 0},
        {"surrogate", "\xED\xA0\x80", 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"continuation byte alone", "\x80", 0},
        {"cut short", "\xE2\x82", 0},
        {"bad continuation", "\xE2\x41\xAC", 0},
    };
    // Utf8SequenceAt returns 0 for overlong forms, surrogates, code points above U+10FFFF, a lone
    // continuation byte, a sequence cut short and a bad continuation byte. F4 8F BF BF, which is
    // U+10FFFF, is the highest value accepted.
    for (const auto& c : cases) EXPECT_EQ(Utf8SequenceAt(c.text, 0), c.length) << c.label;
}

TEST(Utf8, CodePointsThereAndBack) {
    std::string text;
    for (char32_t c : {U'A', U'М', U'€', U'😀'}) AppendUtf8(text, c);
    EXPECT_EQ(text, "AМ€😀");
    size_t pos = 0;
    EXPECT_EQ(NextCodePoint(text, pos), U'A');
    EXPECT_EQ(NextCodePoint(text, pos), U'М');
    EXPECT_EQ(NextCodePoint(text, pos), U'€');
    EXPECT_EQ(NextCodePoint(text, pos), U'😀');
    EXPECT_EQ(pos, text.size());
    // An overlong form is two bytes that mean no character, each passed alone.
    const std::string overlong = "\xC0\xAF";
    pos = 0;
    // Each call on the rejected bytes advances pos by one byte only, so two calls consume the
    // two-byte overlong form.
    EXPECT_EQ(NextCodePoint(overlong, pos), kReplacementCharacter);
    EXPECT_EQ(NextCodePoint(overlong, pos), kReplacementCharacter);
    EXPECT_EQ(pos, 2u);
}

TEST(Utf8, CutNeverSplitsACharacter) {
    const struct {
        std::string_view text;
        size_t limit;
        std::string_view kept;
    } cases[] = {
        {"ABCD", 2, "AB"},       {"ABCD", 9, "ABCD"}, {"AМБ", 2, "A"},  // М is two bytes
        {"AМБ", 3, "AМ"},        {"€€", 5, "€"},                        // € is three bytes
        {"\x80\x80\x80", 2, ""},  // nothing but continuation bytes
    };
    // The limit counts bytes, and a character that does not fit whole is dropped. In "AМБ" with
    // limit 2, М occupies bytes 1 and 2, so only "A" is kept. In "€€" with limit 5, the second €
    // would need bytes 3 to 5.
    for (const auto& c : cases) EXPECT_EQ(CutAtCharacter(c.text, c.limit), c.kept) << c.kept;
}

TEST(LittleEndian, LeastSignificantByteFirst) {
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    // The 0x88 top byte checks that the 64-bit load places a byte with its high bit set without
    // sign extension.
    EXPECT_EQ(LoadLittleEndian16(bytes), 0x0201);
    EXPECT_EQ(LoadLittleEndian32(bytes), 0x04030201u);
    EXPECT_EQ(LoadLittleEndian64(bytes), 0x8807060504030201u);
    // 00 00 80 3F read least significant first is 0x3F800000, the IEEE-754 single-precision
    // pattern for 1.0. 0x3FE0000000000000 is 0.5 as a double.
    const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
    EXPECT_EQ(LoadLittleEndianFloat(one), 1.0f);
    const uint8_t half[8] = {0, 0, 0, 0, 0, 0, 0xE0, 0x3F};  // 0.5
    EXPECT_EQ(LoadLittleEndianDouble(half), 0.5);
}

}  // namespace
