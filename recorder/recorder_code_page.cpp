#include "recorder/recorder_code_page.h"

#include <errno.h>

#include <cstdint>
#include <vector>

#include "recorder/iconv_handle.h"
#include "util/utf8.h"

namespace {

constexpr const char* kDefaultCodePage = "WINDOWS-1251";

// The two directions of one code page: into UTF-32 for decoding, and back out of it to learn
// whether a character exists in the code page.
struct CodePage {
    IconvHandle decode;
    IconvHandle encode;
};

CodePage Open(const std::string& name) {
    return CodePage{IconvHandle("UTF-32LE", name.c_str()), IconvHandle(name.c_str(), "UTF-32LE")};
}

std::u32string DecodeWith(const IconvHandle& decode, std::string_view text) {
    std::u32string result;
    if (!decode.Valid()) {
        // No converter at all: keep ASCII and mark everything else as undecodable.
        for (unsigned char c : text) result += c < 0x80 ? char32_t{c} : kReplacementCharacter;
        return result;
    }
    decode.Reset();
    std::vector<char> in(text.begin(), text.end());
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char out[256];
    while (inLeft > 0) {
        char* outPtr = out;
        size_t outLeft = sizeof out;
        size_t rc = iconv(decode.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
        const int error = rc == static_cast<size_t>(-1) ? errno : 0;
        for (const char* p = out; p + 4 <= outPtr; p += 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            result +=
                static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24));
        }
        if (error == EILSEQ) {
            result += kReplacementCharacter;
            ++inPtr;
            --inLeft;
            decode.Reset();
        } else if (error == EINVAL) {
            result += kReplacementCharacter;  // a sequence cut off by the end of the field
            break;
        } else if (error != 0 && error != E2BIG) {
            break;
        }
    }
    return result;
}

// True when the code page can write `c`.
bool Encodable(const IconvHandle& encode, char32_t c) {
    if (!encode.Valid()) return c < 0x80;
    encode.Reset();
    unsigned char in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = static_cast<unsigned char>(static_cast<uint32_t>(c) >> (8 * i));
    char* inPtr = reinterpret_cast<char*>(in);
    size_t inLeft = sizeof in;
    char out[16];
    char* outPtr = out;
    size_t outLeft = sizeof out;
    return iconv(encode.Get(), &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
           inLeft == 0;
}

class RecorderCodePage {
  public:
    bool Select(const std::string& name) {
        if (name.empty()) return false;  // iconv would take the locale's charset
        CodePage candidate = Open(name);
        if (!candidate.decode.Valid() || !candidate.encode.Valid()) return false;
        // Blanks, dots and station codes are found in the 8-bit text, so ASCII must be itself.
        std::string ascii;
        for (char c = 0x20; c < 0x7F; ++c) ascii += c;
        const std::u32string decoded = DecodeWith(candidate.decode, ascii);
        if (decoded != std::u32string(ascii.begin(), ascii.end())) return false;
        codePage_ = std::move(candidate);
        opened_ = true;
        return true;
    }

    const CodePage& Get() {
        if (!opened_) {
            codePage_ = Open(kDefaultCodePage);
            opened_ = true;
        }
        return codePage_;
    }

  private:
    CodePage codePage_;
    bool opened_ = false;
};

RecorderCodePage& CurrentCodePage() {
    static RecorderCodePage codePage;
    return codePage;
}

}  // namespace

bool SetRecorderCodePage(const std::string& iconvName) {
    return CurrentCodePage().Select(iconvName);
}

std::string DecodeRecorderText(std::string_view text) {
    return ToUtf8(DecodeWith(CurrentCodePage().Get().decode, text));
}

bool RecorderCodePageHas(char32_t c) {
    return Encodable(CurrentCodePage().Get().encode, c);
}
