#pragma once
// The statuses of one filing run, as korvane returns them; the process exits with the status's
// low byte (ExitCode: -1 is 255, -7 is 249). The recorder input returns those of a recording
// it cannot read.

namespace filing_status {

inline constexpr int kFiled = 0;                   // "Done!"
inline constexpr int kUsage = -1;                  // fewer than two arguments
inline constexpr int kStartupFailed = -2;          // code page, out of memory, unexpected failure
inline constexpr int kCatalogueNotOpened = -3;     // the data source could not be opened
inline constexpr int kRecordingNotOpened = -4;     // not opened read-write, locked, not a file
inline constexpr int kRecordingUnreadable = -5;    // header, file size, sample rate, short read
inline constexpr int kStationNotInRecording = -6;  // the station is not in the station text
inline constexpr int kFiledIncompletely = -7;      // "Done!", but samples or rows were lost

// The process's exit code of a status.
constexpr int ExitCode(int status) {
    return status & 0xFF;
}

}  // namespace filing_status
