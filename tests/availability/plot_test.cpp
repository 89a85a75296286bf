// The picture: its files are PNG and SVG of the expected size, and its pixels show data and
// gaps where they are.

#include "availability/plot.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/availability/availability_test_util.h"

namespace {

using availability_test::At;
using availability_test::Surface;

// The picture's bytes, drawn in `format`; empty when drawing failed.
std::string Picture(const AvailabilityPlot& plot, PictureFormat format) {
    std::string bytes;
    std::string error;
    const bool written = plot.Write(
        format,
        [&bytes](const unsigned char* data, size_t size) {
            bytes.append(reinterpret_cast<const char*>(data), size);
            return true;
        },
        &error);
    if (!written) ADD_FAILURE() << error;
    return bytes;
}

// A PNG's bytes decoded by cairo's reader.
Surface DecodePng(const std::string& png) {
    struct Reader {
        const std::string* bytes;
        size_t offset = 0;
    } reader{&png};
    return Surface(cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->bytes->size() - r->offset < length) return CAIRO_STATUS_READ_ERROR;
            memcpy(data, r->bytes->data() + r->offset, length);
            r->offset += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader));
}

// The colour of pixel (x, y) of an RGB24 image.
PlotColour Pixel(cairo_surface_t* image, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    uint32_t value;
    memcpy(&value, row + 4 * x, sizeof value);
    return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// ABC BHZ with data from 0 to 100 s and from 150 s to 300 s; XYZ HHZ from 200 s to 300 s.
void Feed(AvailabilityPlot* plot) {
    plot->BeginSeries({"ABC", "BHZ", 100});
    plot->Span({At(0), At(100)});
    plot->Gap({{At(100), At(150)}, 5000});
    plot->Span({At(150), At(300)});
    plot->EndSeries({});
    plot->BeginSeries({"XYZ", "HHZ", 100});
    plot->Span({At(200), At(300)});
    plot->EndSeries({});
}

// A window from 50 s before ABC's first data to 300 s puts the empty lane, ABC's gap and both
// rows' data in known columns.
TEST(AvailabilityPlot, PngShowsDataAndTheGapWhereTheyAre) {
    // A window from 50 s before the data to its end.
    AvailabilityPlot plot(At(-50), At(300));
    Feed(&plot);
    Surface image = DecodePng(Picture(plot, PictureFormat::kPng));
    ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image.get()), AvailabilityPlot::kWidth);
    EXPECT_EQ(cairo_image_surface_get_height(image.get()), AvailabilityPlot::PictureHeight(2));

    // Columns and row middles come from the plot's own Layout, so the pixels sampled are the ones
    // the drawing used for these instants rather than positions worked out again here.
    const AvailabilityPlot::Geometry geometry = plot.Layout();
    const int abc = AvailabilityPlot::Geometry::RowMiddle(0);
    const int xyz = AvailabilityPlot::Geometry::RowMiddle(1);
    const struct {
        const char* label;
        int x, y;
        PlotColour colour;
    } pixels[] = {
        {"ABC's data", geometry.Column(At(50)), abc, kDataColour},
        {"ABC's gap, in its middle", geometry.Column(At(125)), abc, kGapColour},
        {"ABC's gap, just after the data", geometry.Column(At(101)), abc, kGapColour},
        {"ABC's data after the gap", geometry.Column(At(200)), abc, kDataColour},
        {"before ABC's first data: no gap, the empty lane", geometry.Column(At(-25)), abc,
         kLaneColour},
        {"before XYZ's first data, where no row has data", geometry.Column(At(125)), xyz,
         kLaneColour},
        {"before XYZ's first data, where ABC has data: missing", geometry.Column(At(50)), xyz,
         kGapColour},
        {"XYZ's data", geometry.Column(At(250)), xyz, kDataColour},
    };
    // SCOPED_TRACE puts each pixel's label into any failure message, so a wrong colour names which
    // of the eight places it was.
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.label);
        EXPECT_EQ(Pixel(image.get(), p.x, p.y), p.colour);
    }
}

// Each row's coverage is of the time drawn: the window given, or else the extent of all rows.
TEST(AvailabilityPlot, CoverageIsCountedOverTheTimeDrawn) {
    // Coverage is truncated to hundredths of a percent. Over [0, 300) ABC's 250 s gives 83.33 %,
    // or 8333, and XYZ's 100 s gives 3333. Over the 350 s from -50 s, 250 / 350 is 71.428 %, which
    // gives 7142 and not 7143, and 100 / 350 is 28.571 %, which gives 2857.
    const struct {
        std::optional<UtcMicros> start, end;
        int64_t abc, xyz;  // hundredths of a percent
    } cases[] = {
        {std::nullopt, std::nullopt, 8333, 3333},  // 250 s and 100 s of [0, 300)
        {At(-50), At(300), 7142, 2857},            // of [-50, 300)
    };
    for (const auto& c : cases) {
        AvailabilityPlot plot(c.start, c.end);
        Feed(&plot);
        // Rows() is looked up by station and channel, and at() throws if a series is not there.
        EXPECT_EQ(plot.CoverageHundredths(plot.Rows().at({"ABC", "BHZ"})), c.abc);
        EXPECT_EQ(plot.CoverageHundredths(plot.Rows().at({"XYZ", "HHZ"})), c.xyz);
    }
}

// At 100 samples per second one sample lasts 10 ms. The spans leave the 10 ms from 0 to 0.01 s
// empty, with no Gap passed and the series never ended, and that hole is still expected in the gap
// colour.
TEST(AvailabilityPlot, ASampleMissingAtAZoomOfSecondsIsDrawnInTheGapColour) {
    AvailabilityPlot plot(At(-1), At(1));
    plot.BeginSeries({"ABC", "BHZ", 100});
    plot.Span({At(-1), At(0)});
    plot.Span({At(0.01), At(1)});
    Surface image = DecodePng(Picture(plot, PictureFormat::kPng));
    ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
    const AvailabilityPlot::Geometry geometry = plot.Layout();
    EXPECT_EQ(
        Pixel(image.get(), geometry.Column(At(0.005)), AvailabilityPlot::Geometry::RowMiddle(0)),
        kGapColour);
}

// A 300-character station name and bytes that are not UTF-8 must neither stop the drawing nor take
// more than half the width from the time axis. The picture is still expected at the height for two
// rows.
TEST(AvailabilityPlot, LongNamesAndNamesInAnotherCodePageAreDrawnWithinTheirColumn) {
    AvailabilityPlot plot(std::nullopt, std::nullopt);
    plot.BeginSeries({std::string(300, 'S'), "BHZ", 100});
    plot.Span({At(0), At(100)});
    plot.BeginSeries({"\xc0\xcb\xd2", "\xff\xfe", 100});  // bytes that are not UTF-8
    plot.Span({At(0), At(100)});
    // The axis keeps most of the width.
    EXPECT_GE(plot.Layout().plotWidth, AvailabilityPlot::kWidth / 2);
    Surface image = DecodePng(Picture(plot, PictureFormat::kPng));
    ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_height(image.get()), AvailabilityPlot::PictureHeight(2));
}

// The SVG is checked for its XML prologue, its width and height in points as the size attribute
// states them, and its closing tag.
TEST(AvailabilityPlot, SvgOfTheExpectedSize) {
    AvailabilityPlot plot(std::nullopt, std::nullopt);
    Feed(&plot);
    const std::string svg = Picture(plot, PictureFormat::kSvg);
    EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 100);
    const std::string size = "width=\"" + std::to_string(AvailabilityPlot::kWidth) +
                             "pt\" height=\"" + std::to_string(AvailabilityPlot::PictureHeight(2)) +
                             "pt\"";
    EXPECT_NE(svg.find(size), std::string::npos) << svg.substr(0, 400);
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

TEST(AvailabilityPlot, NoDataOrBytesRefusedFailTheWriting) {
    AvailabilityPlot plot(std::nullopt, std::nullopt);
    int calls = 0;
    auto refuse = [&calls](const unsigned char*, size_t) {
        ++calls;
        return false;
    };
    std::string error;
    // With no rows there is nothing to draw, so writing fails before the sink is ever called.
    EXPECT_FALSE(plot.Write(PictureFormat::kPng, refuse, &error));
    EXPECT_EQ(error, "no data to draw");
    EXPECT_EQ(calls, 0);
    // Equal start and end make an empty time axis, which is refused with its own message even
    // though a row has data.
    AvailabilityPlot backwards(At(10), At(10));
    backwards.BeginSeries({"ABC", "BHZ", 100});
    backwards.Span({At(0), At(100)});
    EXPECT_FALSE(backwards.Write(PictureFormat::kPng, refuse, &error));
    EXPECT_EQ(error, "an empty time axis");
    // Once fed, the first plot can be drawn, and a sink that refuses its first chunk must end the
    // writing after exactly one call in each format.
    Feed(&plot);
    for (PictureFormat format : {PictureFormat::kPng, PictureFormat::kSvg}) {
        calls = 0;
        EXPECT_FALSE(plot.Write(format, refuse, &error));
        EXPECT_EQ(calls, 1) << "the first refusal ends the writing";
    }
}

// Expected: the extension of the last path component is matched in any case. A dot in a directory
// name, a name without a dot, a trailing dot, a path whose last part has no extension, and an
// empty string all give no format.
TEST(PictureFormatOf, TheExtensionInAnyCase) {
    EXPECT_EQ(PictureFormatOf("a.png"), PictureFormat::kPng);
    EXPECT_EQ(PictureFormatOf("dir.x/A.PNG"), PictureFormat::kPng);
    EXPECT_EQ(PictureFormatOf("a.Svg"), PictureFormat::kSvg);
    for (const char* other : {"a.pdf", "png", "a.png/b", "a.", ""}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(PictureFormatOf(other), std::nullopt);
    }
}

}  // namespace
