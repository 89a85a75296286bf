#pragma once
// The recorder's 8-bit code page, one for the process: decoding its text, and knowing which
// characters it has.

#include <string>
#include <string_view>

// Selects the code page (an iconv name such as "WINDOWS-1251") of the text in recorder
// headers. Returns false, and keeps the code page in use, when iconv cannot convert between
// it and Unicode or when it does not keep printable ASCII as it is. Until a call succeeds,
// Windows-1251 is used. Prints nothing.
bool SetRecorderCodePage(const std::string& iconvName);

// Decodes 8-bit text in the recorder's code page into UTF-8. A byte or sequence that the code
// page does not define becomes U+FFFD.
std::string DecodeRecorderText(std::string_view text);

// True when the recorder's code page can write `c`.
bool RecorderCodePageHas(char32_t c);
