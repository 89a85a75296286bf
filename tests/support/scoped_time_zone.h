/*
 * Sets TZ for the object's lifetime and restores the earlier value, or its absence, on
 * destruction. tzset after each change makes the C time functions reread it.
 */
#pragma once
// Switches the process's local time zone while it lives.

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace testsupport {

class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
    ~ScopedTimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    // Empty when TZ was unset, so the destructor unsets it rather than leaving a zone behind.
    std::optional<std::string> previous_;
};

}  // namespace testsupport
