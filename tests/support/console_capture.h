#pragma once
// Collects every message handed to the console while it lives, from any thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace testsupport {

class ConsoleCapture {
  public:
    ConsoleCapture() {
        SetConsoleSink([this](std::string_view message) {
            std::lock_guard<std::mutex> guard(mutex_);
            messages_.emplace_back(message);
            return 0;
        });
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    ~ConsoleCapture() { SetConsoleSink(nullptr); }

    // Each message as it was handed over, line feeds included.
    std::vector<std::string> Messages() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return messages_;
    }
    // Each message without its final line feed.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines = Messages();
        for (std::string& line : lines)
            if (!line.empty() && line.back() == '\n') line.pop_back();
        return lines;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        messages_.clear();
    }
    // All messages in one text.
    std::string Text() const {
        std::string text;
        for (const std::string& message : Messages()) text += message;
        return text;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

}  // namespace testsupport
