// The start page in a real browser (headless Chromium) against a running server: it loads
// without a console message, lists the channels served and the one that is not, its picture
// shows a bar in the data colour on every channel's row, and the URL its script builds
// downloads miniSEED that libmseed decodes. SQLite and PostgreSQL.

#include <cairo.h>

#include <algorithm>
#include <regex>

#include "availability/plot.h"
#include "tests/extract/miniseed_decoders.h"
#include "tests/serve/serve_process.h"
#include "tests/support/archive_program_test.h"

namespace testsupport {
namespace {

// Runs headless Chromium with a profile of its own on `arguments`.
ProgramResult Chromium(const TempDir& dir, std::vector<std::string> arguments) {
    std::vector<std::string> all = {"--headless",
                                    "--no-sandbox",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + dir.File("profile"),
                                    "--enable-logging=stderr",
                                    "--v=0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram({"/usr/bin/chromium", all, dir.Path(), {}});
}

std::string Unescaped(std::string text) {
    for (size_t at; (at = text.find("&amp;")) != std::string::npos;) text.replace(at, 5, "&");
    return text;
}

bool IsDataColour(const unsigned char* pixel) {  // cairo's ARGB32, little-endian: B G R A
    return pixel[2] == kDataColour.red && pixel[1] == kDataColour.green &&
           pixel[0] == kDataColour.blue;
}

class StartPage : public ArchiveProgramTest {
  protected:
    StartPage() : ArchiveProgramTest("[STA0]\nNAME=ABC\n") {}
};

TEST_P(StartPage, InAHeadlessBrowser) {
    recwriter::RecordingPlan plan;
    plan.channels = {{"BHZ"}, {"BHN"}, {"BHZX"}};  // BHZX is no SEED channel code
    plan.bits = 32;
    plan.timeOfDay = 7 * 3600;
    plan.frames = 12000;  // two minutes
    File(plan);
    ServeProcess server(folder_.dir.Path(), {});

    TempDir browser;
    const ProgramResult page = Chromium(browser, {"--dump-dom", server.Url("/")});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    EXPECT_EQ(page.err.find(":CONSOLE"), std::string::npos) << page.err;
    const std::string& dom = page.out;
    EXPECT_NE(dom.find("<tr class=\"channel\"><td>XX</td><td>ABC</td><td>--</td><td>BHN</td>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("<tr class=\"channel\"><td>XX</td><td>ABC</td><td>--</td><td>BHZ</td>"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("<tr><td>ABC</td><td>BHZX</td><td>"), std::string::npos) << dom;

    // The URL the script built: the first minute of the first channel.
    std::smatch built;
    ASSERT_TRUE(
        std::regex_search(dom, built, std::regex("<a id=\"request-url\" href=\"([^\"]+)\"")));
    const HttpAnswer data = Fetch(Unescaped(built[1]));
    ASSERT_EQ(data.status, 200) << built[1];
    const std::string file = folder_.dir.Write("built.mseed", data.body);
    const std::vector<DecodedTrace> traces = DecodeWithLibmseed(file);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].channel, "BHN");
    EXPECT_EQ(traces[0].samples.size(), 6000u);

    // The picture as the browser draws it: a bar on each channel's row, BHZX's too.
    const std::string shot = browser.File("picture.png");
    const ProgramResult drawn = Chromium(browser, {"--window-size=1300,800", "--screenshot=" + shot,
                                                   server.Url("/availability.svg")});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const unsigned char* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    // The bars down one column of pixels: runs of the data colour, one per row that has data
    // there. The browser scales the drawing, so the rows are counted, not looked for where the
    // drawing put them.
    const auto barsDown = [&](int x) {
        int bars = 0;
        bool inBar = false;
        for (int y = 0; y < height; ++y) {
            const bool data = IsDataColour(pixels + y * stride + x * 4);
            if (data && !inBar) ++bars;
            inBar = data;
        }
        return bars;
    };
    int most = 0;
    for (int x = 0; x < width; ++x) most = std::max(most, barsDown(x));
    EXPECT_EQ(most, 3) << "a bar per channel";
    cairo_surface_destroy(image);
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(StartPage);

}  // namespace
}  // namespace testsupport
