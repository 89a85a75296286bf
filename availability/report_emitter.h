#pragma once
// What the line and JSON reports share: the series' codes, and the lines (spans, series or gaps)
// counted against the limit.

#include <ostream>

#include "availability/report.h"

class ReportEmitter : public SpanSink {
  public:
    // `channels` has admitted every series that reaches this (the filter before it saw to it).
    ReportEmitter(const ReportOptions& options, ServedChannels* channels, std::ostream* out)
        : options_(options), out_(out), channels_(channels) {}

    // Once the output failed, or the limit of lines is reached: the reading may stop.
    bool Broken() const override { return out_->fail() || LimitReached(); }

  protected:
    const SeedCodes& CodesOf(const SeriesKey& key) const {
        return *channels_->Admit(key.station, key.channel).codes;
    }
    // Counts a line about to be written; false when the limit leaves no room for it.
    bool TakeLine() {
        if (LimitReached()) return false;
        ++lines_;
        return true;
    }

    const ReportOptions options_;
    std::ostream* const out_;

  private:
    bool LimitReached() const { return options_.limit && lines_ >= *options_.limit; }

    ServedChannels* channels_;
    int64_t lines_ = 0;
};
