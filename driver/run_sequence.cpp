#include "driver/run_sequence.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

#include "archive/archive_writer.h"
#include "config/configuration.h"
#include "driver/archive_conversion.h"
#include "driver/process_objects.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "recorder/filing_status.h"
#include "recorder/header_reader.h"
#include "recorder/recorder_code_page.h"
#include "util/utf8.h"

namespace {

// Start-up of locale and code conversion: the console speaks the locale's encoding (UTF-8
// where none is set), numbers stay in the "C" form so that SQL text always has a dot, and the
// recorder's code page must be one that iconv can decode.
bool InitialisePlatform(const std::string& primaryConfig) {
    if (setlocale(LC_CTYPE, "") == nullptr && setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        setlocale(LC_CTYPE, "C");
    }
    setlocale(LC_NUMERIC, "C");
    return SetRecorderCodePage(ReadRecorderCodePage(primaryConfig));
}

// Opens the recorder file read-write, never creating it, with an exclusive lock that shuts
// out other runs on the same file. Returns an empty owner on failure.
//
// Only a regular file is a recording: a FIFO opened read-write has this run as its writer and
// never ends, and a device or socket has no length to check. The open itself never waits (a
// device may), and O_NONBLOCK has no effect on a regular file's reads.
platform::UniqueFd OpenRecorderFile(const char* path) {
    platform::UniqueFd fd(platform::OpenFile(path, O_RDWR | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) return fd;
    struct stat status;
    if (platform::StatFile(fd.Get(), &status, path) != 0 || !S_ISREG(status.st_mode))
        return platform::UniqueFd();
    if (platform::LockFile(fd.Get(), LOCK_EX | LOCK_NB, path) != 0) return platform::UniqueFd();
    return fd;
}

// Keeps the first kStationNameMax bytes of `name`, backing off so that a multibyte character
// is never cut in half.
void SetStationName(const char* name) {
    const std::string_view kept =
        CutAtCharacter(std::string_view(name, strnlen(name, kStationNameMax + 1)), kStationNameMax);
    memcpy(StationName, kept.data(), kept.size());
    StationName[kept.size()] = '\0';
}

}  // namespace

int RunConversion(int argc, char** argv) {
    if (argc < 3) {
        ConsolePrint("USAGE: %s file_name station_name", kProgramName);
        return filing_status::kUsage;
    }
    ConsolePrint("%s %s\nLoad parameters...", kProgramName, kProgramVersion);
    SetStationName(argv[2]);

    const std::string primary = PrimaryConfigPath();
    if (!InitialisePlatform(primary)) {
        ConsolePrint("Fatal Error: MFC initialization failed");
        return filing_status::kStartupFailed;
    }

    const DatabaseSettings settings = ReadDatabaseSettings(primary, FallbackConfigPath());
    ConsolePrint("Connect to DB:%s DATA=%s...", settings.shownConnect.c_str(),
                 settings.dataRoot.c_str());
    try {
        CatalogueDatabase.OpenEx(settings.connect);
    } catch (const CDBException& e) {
        std::string text = WithoutPassword(e.m_strError, settings.password);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        ConsolePrintText(text);
    }
    if (!CatalogueDatabase.IsOpen()) {
        ConsolePrint("ERROR: Can't open Database: %s", settings.shownConnect.c_str());
        return filing_status::kCatalogueNotOpened;
    }

    CArchiveWriter writer(&CatalogueDatabase, kProgramName);
    writer.SetDataRoot(settings.dataRoot.c_str());

    ConsolePrint("Convert file %s (sta=%s)...", argv[1], StationName);
    platform::UniqueFd recorder = OpenRecorderFile(argv[1]);
    if (!recorder.Valid()) {
        ConsolePrint("ERROR: open file %s!!!", argv[1]);
        return filing_status::kRecordingNotOpened;
    }

    ConsolePrint("Read header...");
    if (ReadRecordingHeader(recorder.Get(), gRecordingHeader) != 0) {
        ConsolePrint("ERROR: read file %s!!!", argv[1]);
        return filing_status::kRecordingUnreadable;
    }

    if (strstr(gRecordingInfo.stationText.c_str(), StationName) == nullptr) {
        ConsolePrint(
            "ERROR: in file %s not found data for %s station\n or file is not BAIKAL-format!!!",
            argv[1], StationName);
        return filing_status::kStationNotInRecording;
    }

    const StationLimits limits = FindStationLimits(primary, StationName);
    writer.AddStation(StationName, limits.maxMinutes, limits.sizeMB);

    ConsolePrint("Convert data...");
    int status = ConvertSamples(writer, recorder.Get(), gRecordingHeader);
    if (status == filing_status::kFiled) ConsolePrint("Done!\n");
    recorder.Close();
    writer.FlushAll();
    // Each loss has been told where it happened, maybe long before; a scheduled job reads the
    // status, and a reader of the transcript its end.
    if (status == filing_status::kFiled && !writer.AllFiled()) {
        ConsolePrint("ERROR: not all data could be filed!!!");
        status = filing_status::kFiledIncompletely;
    }
    return status;
}
