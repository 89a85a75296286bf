#pragma once
// Owner of one iconv conversion descriptor.

#include <iconv.h>

#include <utility>

// Owns one iconv descriptor; (iconv_t)-1 means none. Closed by the destructor.
class IconvHandle {
  public:
    IconvHandle() = default;
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    IconvHandle(IconvHandle&& other) noexcept : cd_(std::exchange(other.cd_, kNone)) {}
    IconvHandle& operator=(IconvHandle&& other) noexcept {
        std::swap(cd_, other.cd_);
        return *this;
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle() {
        if (Valid()) iconv_close(cd_);
    }

    bool Valid() const { return cd_ != kNone; }
    iconv_t Get() const { return cd_; }
    // Returns the descriptor to its initial shift state.
    void Reset() const { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    iconv_t cd_ = kNone;
};
