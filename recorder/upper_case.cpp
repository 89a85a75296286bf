#include "recorder/upper_case.h"

#include <locale.h>
#include <wctype.h>

#include "recorder/recorder_code_page.h"
#include "util/utf8.h"

namespace {

// Case mapping is taken from the C.UTF-8 locale, so that it does not depend on the locale
// the process runs in.
locale_t UnicodeLocale() {
    struct Holder {
        locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        ~Holder() {
            if (locale != nullptr) freelocale(locale);
        }
    };
    static const Holder holder;
    return holder.locale;
}

char32_t UpperCase(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    const locale_t locale = UnicodeLocale();
    if (locale == nullptr) return c;
    const auto upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
    // A capital the code page lacks (µ would become Greek Mu) is not the code page's letter.
    return upper != c && RecorderCodePageHas(upper) ? upper : c;
}

}  // namespace

std::string UpperCaseRecorderText(std::string_view utf8) {
    std::string out;
    for (size_t pos = 0; pos < utf8.size();) AppendUtf8(out, UpperCase(NextCodePoint(utf8, pos)));
    return out;
}
