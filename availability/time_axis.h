#pragma once
// The ticks of a UTC time axis at any zoom, from milliseconds to millennia: calendar-aligned
// steps, times under a day ("07:15", "07:15:30", "07:15:30.25") with the date beneath where
// the day changes, dates from a day up ("2003-02-01", "2003-02", "2003").

#include <functional>
#include <string>
#include <vector>

#include "timecalc/utc_format.h"

struct AxisTick {
    UtcMicros at = 0;
    std::string label;    // the time or the date of the tick
    std::string context;  // beneath a time: the date, at the first tick and where the day
                          // changes; else empty

    friend bool operator==(const AxisTick&, const AxisTick&) = default;
};

// The ticks within [from, to] for an axis `pixels` wide: those of the finest step at which
// neighbouring labels, and neighbouring dates beneath, stand at least `spacing` pixels apart,
// as `textWidth` measures a label. None when even the coarsest step does not fit.
std::vector<AxisTick> ChooseAxisTicks(UtcMicros from, UtcMicros to, double pixels, double spacing,
                                      const std::function<double(const std::string&)>& textWidth);
