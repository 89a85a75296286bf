#pragma once
// Whether new samples may extend a catalogued segment, judged from the segment's row.

#include <cmath>
#include <cstdint>

struct AppendJudgement {
    bool contiguous = false;  // the samples begin within one period of the segment's end
    bool appendable = false;  // and the segment takes them: same rate, within its longest span
};

// A segment of `tbegin`, `tqty` (seconds) at `rowSps` and samples of `sps` from `tStart` for
// `duration` seconds, under a longest span of `maxMinutes`.
inline AppendJudgement JudgeAppend(double tbegin, double tqty, double rowSps, double sps,
                                   double tStart, double duration, int32_t maxMinutes) {
    AppendJudgement judgement;
    judgement.contiguous = std::fabs(tbegin + tqty - tStart) <= 1.0 / sps;
    // A segment holds one rate: samples of another rate appended to it would be timed at the
    // wrong rate, and its length would be judged at the new one.
    const bool sameRate = rowSps == sps;
    // In 64 bits, so that no configured number of minutes can overflow.
    const int64_t longestSeconds = static_cast<int64_t>(maxMinutes) * 60 - 1;
    const bool fits = static_cast<double>(longestSeconds) >= tqty + duration;
    judgement.appendable = judgement.contiguous && sameRate && fits;
    return judgement;
}
