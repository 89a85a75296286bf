// korvane-archive availability on archives filed by the built korvane from generated
// recordings with gaps between them: its reports in every format, its picture, its exit
// statuses. Run on SQLite and on PostgreSQL.

#include <cairo.h>

#include <filesystem>
#include <memory>

#include "availability/plot.h"
#include "catalogue/span_rows.h"
#include "tests/availability/availability_test_util.h"
#include "tests/support/archive_program_test.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using availability_test::CsvTable;
using availability_test::FdsnTable;
using availability_test::JsonTable;
using availability_test::kExtentHeader;
using availability_test::kGapsHeader;
using availability_test::kSpansHeader;
using availability_test::Table;
using availability_test::TextTable;
using recwriter::RecordingPlan;

// One minute at most per segment (59 s in fact): a recording of a minute or more fills
// several segments, whose rows must join again.
const std::string kStations = "[STA0]\nNAME=ABC\nMAXFILETIME=1\n";

// Channels BHZ and BHN from 2003-02-01 `timeOfDay`, `seconds` long, at 1 / `interval` samples
// per second.
RecordingPlan Recording(double timeOfDay, double seconds, double interval = 0.01) {
    RecordingPlan plan;
    plan.channels = {{"BHZ"}, {"BHN"}};
    plan.bits = 32;
    plan.sampleInterval = interval;
    plan.timeOfDay = timeOfDay;
    plan.frames = std::llround(seconds / interval);
    return plan;
}

constexpr double k0715 = 7 * 3600 + 15 * 60;  // 07:15:00

class AvailabilityProgram : public ArchiveProgramTest {
  protected:
    AvailabilityProgram() : ArchiveProgramTest(kStations) {}

    // Five runs: 90 s; 60 s after a gap of 30 s; 30 s one sample period late, which korvane
    // appends as if it were not; 30 s two periods late, which it files apart; and, after a
    // gap, 10 s at 200 samples per second.
    void FileArchiveWithGaps() {
        File(Recording(k0715 + 0.25, 90));
        File(Recording(k0715 + 120.25, 60));
        File(Recording(k0715 + 180.26, 30));
        File(Recording(k0715 + 210.27, 30));
        File(Recording(k0715 + 300.25, 10, 0.005));
    }

    ProgramResult Archive(std::vector<std::string> args) const {
        args.insert(args.begin(), "availability");
        return folder_.RunArchive(std::move(args));
    }
};

TEST_P(AvailabilityProgram, SpansGapsAndExtentOfAnArchiveFiledByKorvane) {
    FileArchiveWithGaps();
    ASSERT_GT(Catalogue().Rows().size(), 8u) << "the recordings fill several rows each";
    // One time of writing for every row, so that the runs' seconds do not matter (the newest of
    // several is the library tests' part).
    Catalogue().Execute("UPDATE FILELIST SET LDDATE = '2003-02-01 08:00:00'");
    const std::vector<CatalogueRow> rows = Catalogue().Rows();

    const std::string spans =
        "ABC      BHN     100        2003-02-01T07:15:00.250000Z 2003-02-01T07:16:30.250000Z\n"
        "ABC      BHN     100        2003-02-01T07:17:00.250000Z 2003-02-01T07:18:30.250000Z\n"
        "ABC      BHN     100        2003-02-01T07:18:30.270000Z 2003-02-01T07:19:00.270000Z\n"
        "ABC      BHN     200        2003-02-01T07:20:00.250000Z 2003-02-01T07:20:10.250000Z\n";
    const std::string gaps =
        "ABC      BHN     100        2003-02-01T07:16:30.250000Z 2003-02-01T07:17:00.250000Z "
        "30.000000       3000\n"
        "ABC      BHN     100        2003-02-01T07:18:30.250000Z 2003-02-01T07:18:30.270000Z "
        "0.020000        2\n";
    const std::string extent =
        "ABC      BHN     100        2003-02-01T07:15:00.250000Z 2003-02-01T07:19:00.270000Z 3 "
        "    87.49\n"
        "ABC      BHN     200        2003-02-01T07:20:00.250000Z 2003-02-01T07:20:10.250000Z 1 "
        "    100.00\n";
    auto bhz = [](std::string text) {
        for (size_t at = text.find("BHN"); at != std::string::npos; at = text.find("BHN", at))
            text.replace(at, 3, "BHZ");
        return text;
    };
    const struct {
        std::vector<std::string> options;
        ReportKind kind;
        const std::string& header;
        std::string expected;  // korvane's figures alone
    } cases[] = {
        {{}, ReportKind::kSpans, kSpansHeader, spans + bhz(spans)},
        {{"--gaps"}, ReportKind::kGaps, kGapsHeader, gaps + bhz(gaps)},
        {{"--extent"}, ReportKind::kExtent, kExtentHeader, extent + bhz(extent)},
        {{"ABC", "BHZ", "--extent"}, ReportKind::kExtent, kExtentHeader, bhz(extent)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ProgramResult text = Archive(c.options);
        EXPECT_EQ(text.exitCode, 0) << text.err;
        EXPECT_EQ(text.err, "");
        EXPECT_EQ(text.out.substr(0, text.out.find('\n') + 1), c.header);
        EXPECT_EQ(TextTable(text.out), FdsnTable(c.expected, c.kind));
        std::vector<std::string> csv = c.options, json = c.options;
        csv.insert(csv.end(), {"--format", "csv"});
        json.insert(json.end(), {"--format", "json"});
        EXPECT_EQ(CsvTable(Archive(csv).out), TextTable(text.out));
        EXPECT_EQ(JsonTable(Archive(json).out, c.kind), TextTable(text.out));
    }
    EXPECT_EQ(Catalogue().Rows(), rows) << "the catalogue is only read";
}

// Every JSON document the command writes is one of the FDSN availability service: its schema's
// rules hold for the query, the extent and korvane's gaps, with and without a window. The
// document of earlier versions (no version, no network, no location) is refused.
TEST_P(AvailabilityProgram, JsonDocumentsFollowTheFdsnSchema) {
    FileArchiveWithGaps();
    const std::vector<std::vector<std::string>> requests = {
        {}, {"--extent"}, {"--gaps"}, {"ABC", "BHZ", "--start", "2003-02-01T07:16:00", "--extent"}};
    std::vector<std::string> files;
    for (const std::vector<std::string>& request : requests) {
        std::vector<std::string> args = request;
        args.insert(args.end(), {"--format", "json"});
        const ProgramResult result = Archive(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        files.push_back(
            folder_.dir.Write("report-" + std::to_string(files.size()) + ".json", result.out));
    }
    const ProgramResult valid = ValidateFdsnAvailabilityJson(files);
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out, "");

    const std::string earlier = folder_.dir.Write(
        "earlier.json",
        "{\"datasources\": [{\"station\": \"ABC\", \"channel\": \"BHZ\", \"samplerate\": 100.0, "
        "\"timespans\": [[\"2003-02-01T07:15:00.250000Z\", \"2003-02-01T07:16:30.250000Z\"]]}]}");
    const ProgramResult refused = ValidateFdsnAvailabilityJson({earlier});
    EXPECT_EQ(refused.exitCode, 1);
    for (const char* fault :
         {"'version' is a required property", "'network' is a required property",
          "'location' is a required property"})
        EXPECT_NE(refused.out.find(fault), std::string::npos) << refused.out;
}

// The station's section names its codes; a station whose codes do not fit is left out and
// named, and with nothing else to list the request has no data.
TEST_P(AvailabilityProgram, CodesFromTheConfiguration) {
    FileArchiveWithGaps();
    const struct {
        const char* keys;  // added to the section of ABC
        int status;
        const char* firstLine;  // of the extent, after the header
        std::string err;
    } cases[] = {
        {"NETWORK=KR\nLOCATION=00\nSEEDSTATION=ABCD\n", 0,
         "KR       ABCD    00       BHN     D       100        2003-02-01T07:15:00.250000Z", ""},
        {"SEEDSTATION=abc\n", 3, "",
         "korvane-archive: station 'ABC' channel 'BHN': SEEDSTATION 'abc' of [STA0]: not a "
         "miniSEED station code (1 to 5 characters of A-Z and 0-9); left out\n"
         "korvane-archive: station 'ABC' channel 'BHZ': SEEDSTATION 'abc' of [STA0]: not a "
         "miniSEED station code (1 to 5 characters of A-Z and 0-9); left out\n"
         "korvane-archive: no data for any station\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        folder_.Configure(Catalogue(), folder_.Archive(), kStations + c.keys);
        const ProgramResult result = Archive({"--extent"});
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_EQ(result.err, c.err);
        const size_t second = result.out.find('\n') + 1;
        EXPECT_EQ(result.out.substr(second, std::string(c.firstLine).size()), c.firstLine);
    }
}

TEST_P(AvailabilityProgram, PictureOfTheArchive) {
    FileArchiveWithGaps();
    // The picture's layout as the program draws it: the same rows through the library.
    CDatabase streaming;
    streaming.OpenEx(StreamingConnectString(Catalogue().ConnectString()));
    AvailabilityPlot expected(std::nullopt, std::nullopt);
    AvailabilityRequest everything;
    everything.creator = kCreatorName;
    ASSERT_TRUE(ReadAvailability(&streaming, everything, &expected).read);
    const AvailabilityPlot::Geometry geometry = expected.Layout();
    const int64_t base = 1044057600LL * kMicrosecondsPerSecond;  // 2003-02-01
    auto at = [base](double timeOfDay) {
        return base + static_cast<int64_t>(timeOfDay * kMicrosecondsPerSecond);
    };

    const ProgramResult result = Archive({"--extent", "--plot", "abc.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    availability_test::Surface image(
        cairo_image_surface_create_from_png(folder_.dir.File("abc.png").c_str()));
    ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
    // One row per channel, its two rates together.
    EXPECT_EQ(cairo_image_surface_get_width(image.get()), AvailabilityPlot::kWidth);
    EXPECT_EQ(cairo_image_surface_get_height(image.get()), AvailabilityPlot::PictureHeight(2));
    auto pixel = [&](int64_t instant, int row) {
        const unsigned char* data = cairo_image_surface_get_data(image.get()) +
                                    AvailabilityPlot::Geometry::RowMiddle(row) *
                                        cairo_image_surface_get_stride(image.get()) +
                                    4 * geometry.Column(instant);
        return PlotColour{data[2], data[1], data[0]};  // RGB24 words, little-endian
    };
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(pixel(at(k0715 + 60), row), kDataColour);
        EXPECT_EQ(pixel(at(k0715 + 105), row), kGapColour) << "the gap of 30 s";
        EXPECT_EQ(pixel(at(k0715 + 270), row), kGapColour) << "between the two rates";
        EXPECT_EQ(pixel(at(k0715 + 305), row), kDataColour) << "200 samples per second";
    }

    ASSERT_EQ(Archive({"--plot", "abc.svg"}).exitCode, 0);
    const std::string svg = ReadFileBytes(folder_.dir.File("abc.svg"));
    EXPECT_TRUE(svg.starts_with("<?xml"));
    EXPECT_NE(svg.find("width=\"1200pt\" height=\"" +
                       std::to_string(AvailabilityPlot::PictureHeight(2)) + "pt\""),
              std::string::npos);
}

TEST_P(AvailabilityProgram, NoDataInTheRequestWritesNothing) {
    FileArchiveWithGaps();
    // One line names what was asked.
    const struct {
        std::vector<std::string> args;
        std::string asked;
    } cases[] = {
        {{"XYZ", "--plot", "none.png"}, "XYZ"},
        {{"ABC", "BHE", "--plot", "none.png", "--start", "2003-032T07:40"},
         "ABC BHE in [2003-02-01T07:40:00Z, ...)"},
        {{"--start", "2003-02-01T07:16:30.25", "--end", "2003-02-01T07:17:00.25", "--plot",
          "none.png", "--format", "json"},
         "any station in [2003-02-01T07:16:30.25Z, 2003-02-01T07:17:00.25Z)"},
        {{"--creator", "Other", "--gaps", "--plot", "none.png"}, "any station"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const ProgramResult result = Archive(c.args);
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "korvane-archive: no data for " + c.asked + "\n");
    }
    EXPECT_FALSE(fs::exists(folder_.dir.File("none.png")));
}

TEST_P(AvailabilityProgram, AWindowCutsTheSpans) {
    FileArchiveWithGaps();
    const ProgramResult result = Archive({"ABC", "BHZ", "--start", "2003-02-01T07:16:00", "--end",
                                          "2003-02-01T07:18:15Z", "--extent"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // 30.25 s + 74.75 s of the window's 135 s.
    const Table table = TextTable(result.out);
    ASSERT_EQ(table.size(), 1u) << result.out;
    EXPECT_EQ(table[0][6], "2003-02-01T07:16:00.000000Z");
    EXPECT_EQ(table[0][7], "2003-02-01T07:18:15.000000Z");
    EXPECT_EQ(table[0][9], "2");
    EXPECT_EQ(table[0][11], "77.77");
}

TEST_P(AvailabilityProgram, FailuresOfCatalogueAndOutput) {
    FileArchiveWithGaps();
    // Standard output that cannot be written: status 2, the reason named.
    const ProgramResult full =
        RunProgram({"/bin/sh",
                    {"-c", "exec \"$0\" availability > /dev/full", BuiltProgram("korvane-archive")},
                    folder_.dir.Path(),
                    {{"KRO_INI", folder_.dir.File("kro.ini")}}});
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.err, "korvane-archive: standard output: No space left on device\n");

    // A picture that cannot be created: named with the reason before any report is written.
    const ProgramResult picture = Archive({"--plot", "no/such/folder/abc.png"});
    EXPECT_EQ(picture.exitCode, 2);
    EXPECT_EQ(picture.err, "korvane-archive: no/such/folder/abc.png: No such file or directory\n");
    EXPECT_EQ(picture.out, "");

    // A catalogue without its table.
    Catalogue().Execute("DROP TABLE FILELIST");
    const ProgramResult query = Archive({});
    EXPECT_EQ(query.exitCode, 2);
    EXPECT_TRUE(query.err.starts_with("korvane-archive: catalogue query: ")) << query.err;
    EXPECT_EQ(query.out, "");
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(AvailabilityProgram);

}  // namespace
}  // namespace testsupport
