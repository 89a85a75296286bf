/*
 * Tests the in-place text helpers and the recorder code page. TrimTrailingBlanks and
 * CutAtBlankOrDot write NULs into a field. SetRecorderCodePage picks the process-wide code page
 * that DecodeRecorderText and StationTextFromField use, and UpperCaseRecorderText upper-cases
 * UTF-8 text.
 */
#include "recorder/header_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recorder/recorder_code_page.h"
#include "recorder/upper_case.h"

namespace {

// The field after a cut, as text up to its first NUL, with the bytes after it shown too.
std::string Cut(void (*cut)(char*, size_t), std::string field, size_t width) {
    // `field` is a copy, so the returned string shows what the cutter wrote, including the bytes
    // after the first NUL.
    cut(field.data(), width);
    return field;
}

// Trailing blanks within `width` become NULs. A NUL or any other character stops the trim, and
// bytes past the width are never looked at.
TEST(TrimTrailingBlanks, RemovesOnlyTheBlanksAtTheEndOfTheWidth) {
    const struct {
        const char* label;
        std::string field;
        size_t width;
        std::string expected;
    } cases[] = {
        {"blanks to the end", "SHZ  ", 5, std::string("SHZ\0\0", 5)},
        {"a NUL at the end stops it", std::string("Z  \0", 4), 4, std::string("Z  \0", 4)},
        {"inner blanks stay", "B H ", 4, std::string("B H\0", 4)},
        {"all blanks", "   ", 3, std::string("\0\0\0", 3)},
        {"width 0 does nothing", "  ", 0, "  "},
        {"only the width is looked at", "A   ", 2, std::string("A\0  ", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Cut(TrimTrailingBlanks, c.field, c.width), c.expected);
    }
}

// Blanks become NULs up to and including the first dot, and the scan stops there, so "A B.C D"
// keeps its last blank.
TEST(CutAtBlankOrDot, EndsTheTextAtItsFirstBlankOrDot) {
    const struct {
        const char* label;
        std::string field;
        std::string expected;
    } cases[] = {
        {"dot", "ABC.XYZ", std::string("ABC\0XYZ", 7)},
        {"blank, and every later blank", "AB CD E", std::string("AB\0CD\0E", 7)},
        {"the scan stops after the first dot", "A B.C D", std::string("A\0B\0C D", 7)},
        {"nothing to cut", "ABCDEFG", "ABCDEFG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Cut(CutAtBlankOrDot, c.field, c.field.size()), c.expected);
    }
}

class CodePageTest : public testing::Test {
  protected:
    // The code page is shared by the whole process, so each test restores WINDOWS-1251 for the
    // tests after it.
    ~CodePageTest() override { SetRecorderCodePage("WINDOWS-1251"); }
};

TEST_F(CodePageTest, DecodesWindows1251AndUpperCasesItsLetters) {
    ASSERT_TRUE(SetRecorderCodePage("WINDOWS-1251"));
    EXPECT_EQ(DecodeRecorderText("\xEA\xE0\xED\xE0\xEB \xB8"), "канал ё");
    EXPECT_EQ(UpperCaseRecorderText("канал ё abc µ ß"), "КАНАЛ Ё ABC µ ß");
    // A byte that has no character in the code page decodes to U+FFFD, whose UTF-8 bytes are EF BF
    // BD.
    EXPECT_EQ(DecodeRecorderText("A\x98Z"), "A\xEF\xBF\xBDZ")
        << "the one byte cp1251 leaves undefined";
}

TEST_F(CodePageTest, AnotherCodePageDecodesTheSameBytesDifferently) {
    ASSERT_TRUE(SetRecorderCodePage("KOI8-R"));
    EXPECT_EQ(DecodeRecorderText("\xCB\xC1\xCE\xC1\xCC"), "канал");
    uint8_t field[32] = {};
    std::memcpy(field, "\xCB\xC1\xCE\xC1\xCC.1", 7);
    // StationTextFromField decodes with the current code page, then cuts at the dot and
    // upper-cases.
    EXPECT_EQ(StationTextFromField(field), "КАНАЛ");
}

TEST_F(CodePageTest, RefusesCodePagesItCannotUseAndKeepsTheCurrentOne) {
    ASSERT_TRUE(SetRecorderCodePage("WINDOWS-1251"));
    EXPECT_FALSE(SetRecorderCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_FALSE(SetRecorderCodePage("UTF-16")) << "blanks and dots would not be single bytes";
    EXPECT_FALSE(SetRecorderCodePage(""));
    // The failed calls above left WINDOWS-1251 in use.
    EXPECT_EQ(DecodeRecorderText("\xEC"), "м");
}

// Bytes that are not valid UTF-8, including a sequence cut off at the end, each come out as
// U+FFFD.
TEST_F(CodePageTest, UpperCasingLeavesMalformedUtf8Replaced) {
    EXPECT_EQ(UpperCaseRecorderText("a\xFF"
                                    "b"),
              "A\xEF\xBF\xBD"
              "B");
    EXPECT_EQ(UpperCaseRecorderText("\xD0"), "\xEF\xBF\xBD") << "cut-off sequence";
}

}  // namespace
