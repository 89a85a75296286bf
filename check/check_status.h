#pragma once
// The exit status of check: a sum of these, as fsck reports.

inline constexpr int kCheckConsistent = 0;        // nothing found
inline constexpr int kCheckRepaired = 1;          // findings repaired (all of them, unless 4 too)
inline constexpr int kCheckLeft = 4;              // findings left: no --repair, or reported only
inline constexpr int kCheckOperationalError = 8;  // catalogue, data root or a station unusable
inline constexpr int kCheckUsageError = 16;       // the command line
