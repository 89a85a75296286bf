/*
 * Turns fixed 32-byte recorder text fields into UTF-8 strings. Each field is copied up to its
 * first NUL into a NUL-padded buffer and trimmed of trailing blanks; station text is also cut at
 * its first blank or dot. The result is then decoded through the recorder code page and
 * upper-cased.
 */
#include "recorder/header_text.h"

#include "recorder/recorder_code_page.h"
#include "recorder/upper_case.h"

namespace {

constexpr size_t kFieldWidth = 32;

// The field's bytes up to its first NUL, in a NUL-filled buffer one longer than the field.
struct FieldBuffer {
    // The extra byte keeps a terminator even when all 32 bytes are non-NUL.
    char text[kFieldWidth + 1] = {};
    explicit FieldBuffer(const uint8_t* field) {
        for (size_t i = 0; i < kFieldWidth && field[i] != 0; ++i)
            text[i] = static_cast<char>(field[i]);
    }
};

}  // namespace

void TrimTrailingBlanks(char* text, size_t width) {
    // Stops at the first character that is not a blank, so inner blanks stay; for example, "AB C
    // " becomes "AB C".
    for (size_t i = width; i > 0 && text[i - 1] == ' '; --i) text[i - 1] = '\0';
}

void CutAtBlankOrDot(char* text, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        // The first blank already ends the string, and later blanks are also cleared; only a dot
        // ends the scan, so "AB CD.E" reads as "AB".
        if (text[i] == ' ') {
            text[i] = '\0';
        } else if (text[i] == '.') {
            text[i] = '\0';
            return;
        }
    }
}

std::string StationTextFromField(const uint8_t* field) {
    FieldBuffer buffer(field);
    TrimTrailingBlanks(buffer.text, kFieldWidth);
    // For example, "KIV.01" gives "KIV".
    CutAtBlankOrDot(buffer.text, kFieldWidth);
    return UpperCaseRecorderText(DecodeRecorderText(buffer.text));
}

std::string ChannelNameFromField(const uint8_t* field) {
    FieldBuffer buffer(field);
    TrimTrailingBlanks(buffer.text, kFieldWidth);
    return UpperCaseRecorderText(DecodeRecorderText(buffer.text));
}
