// Drawing the availability picture with cairo: the layout, the bars a pixel column at a time,
// the time axis, and the PNG or SVG file.

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "availability/plot.h"
#include "availability/report_fields.h"
#include "availability/time_axis.h"

namespace {

constexpr int kMargin = 12;
constexpr int kTitleBaseline = 26;
constexpr int kRowHeight = AvailabilityPlot::kRowHeight;
constexpr int kBarHeight = AvailabilityPlot::kBarHeight;
// Room right of the axis for half of its last label.
constexpr int kRightRoom = 44;
constexpr double kFontSize = 12;
constexpr double kTitleFontSize = 13;
constexpr const char* kFont = "DejaVu Sans";
// Least blank between two tick labels.
constexpr double kLabelSpacing = 14;
// The widest a station or channel name is drawn; a longer one is cut off at its edge, so that
// the time axis keeps most of the picture's width.
constexpr double kMaxNameWidth = 200;

constexpr PlotColour kBackground{0xff, 0xff, 0xff};
constexpr PlotColour kTextColour{0x22, 0x22, 0x22};
constexpr PlotColour kGridColour{0xc9, 0xce, 0xd6};
constexpr PlotColour kAxisColour{0x55, 0x55, 0x55};

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoContext = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoDeleter>;

void SetColour(cairo_t* cr, PlotColour colour) {
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

void SetFont(cairo_t* cr, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, bold ? kTitleFontSize : kFontSize);
}

double TextWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

void DrawText(cairo_t* cr, double x, double baseline, const std::string& text) {
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text.c_str());
}

// `text` drawn no wider than `width`: the rest is cut off.
void DrawTextWithin(cairo_t* cr, double x, double baseline, double width, const std::string& text) {
    cairo_save(cr);
    cairo_rectangle(cr, x, baseline - kRowHeight, width, 2 * kRowHeight);
    cairo_clip(cr);
    DrawText(cr, x, baseline, text);
    cairo_restore(cr);
}

// The length of the UTF-8 sequence at text[i], or 0 when none starts there (RFC 3629: no
// overlong forms, no surrogates, nothing beyond U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    }
    return length;
}

// A name as cairo can draw it: valid UTF-8, each byte that is not part of a sequence (a name
// written in another code page) shown as "?".
std::string Drawable(const std::string& name) {
    std::string text;
    for (size_t i = 0; i < name.size();) {
        const size_t length = Utf8SequenceAt(name, i);
        if (length == 0 || name[i] == '\0') {
            text += '?';
            ++i;
        } else {
            text.append(name, i, length);
            i += length;
        }
    }
    return text;
}

// A context on a tiny image, for measuring text as the picture will draw it.
CairoContext MeasuringContext() {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    CairoContext cr(cairo_create(surface.get()));
    SetFont(cr.get());
    return cr;
}

// An instant without the zeros of a whole second: "2003-02-01T07:15:00Z".
std::string TitleTime(UtcMicros instant) {
    std::string text = FormatUtc(instant);
    const std::string zeros = ".000000Z";
    if (text.ends_with(zeros)) text.replace(text.size() - zeros.size(), zeros.size(), "Z");
    return text;
}

std::string CoverageText(int64_t hundredths) {
    return FormatCoverage(hundredths) + "%";
}

// The label column: station names, then channel names, then the coverage, right-aligned.
struct LabelColumns {
    double channelX = 0;
    double coverageRight = 0;
};

LabelColumns LabelColumnsFor(cairo_t* cr, const AvailabilityPlot& plot) {
    double station = 0, channel = 0;
    for (const auto& [key, row] : plot.Rows()) {
        station = std::max(station, TextWidth(cr, Drawable(row.station)));
        channel = std::max(channel, TextWidth(cr, Drawable(row.channel)));
    }
    station = std::min(station, kMaxNameWidth);
    channel = std::min(channel, kMaxNameWidth);
    LabelColumns columns;
    columns.channelX = kMargin + station + 8;
    columns.coverageRight = columns.channelX + channel + 10 + TextWidth(cr, "100.00%");
    return columns;
}

AvailabilityPlot::Geometry GeometryFor(const AvailabilityPlot& plot, const LabelColumns& columns) {
    AvailabilityPlot::Geometry geometry;
    geometry.plotLeft = static_cast<int>(std::ceil(columns.coverageRight + 12));
    geometry.plotWidth = AvailabilityPlot::kWidth - kRightRoom - geometry.plotLeft;
    geometry.axis = plot.Axis();
    return geometry;
}

// What one pixel column of a row shows: nothing (no data there, in this row or any other: the
// grey lane), or how strongly it shows a gap, from 0 (its time is covered whole: the data
// colour) to kGapShades (a twentieth of its time or more is missing: the gap colour), the data
// colour tinted toward the gap colour between. A gap of a few pixels stands out in full; the
// short tears of a long stretch at a coarse zoom only tint it, in proportion to the time they
// miss. Outside the row's own extent a column is a gap where another row has data.
constexpr int kNoCell = -1;
constexpr int kGapShades = 16;
constexpr double kMissingForFullGapColour = 0.05;

// The instant where pixel column `column` of the axis begins.
UtcMicros ColumnStart(const AvailabilityPlot::Geometry& geometry, int column) {
    const TimeSpan axis = geometry.axis;
    return axis.begin + static_cast<UtcMicros>(static_cast<__int128>(column) * axis.Length() /
                                               geometry.plotWidth);
}

// For each pixel column: true where any row has data.
std::vector<bool> ColumnsWithData(const AvailabilityPlot& plot,
                                  const AvailabilityPlot::Geometry& geometry) {
    std::vector<bool> withData(static_cast<size_t>(geometry.plotWidth), false);
    for (const auto& [key, row] : plot.Rows()) {
        const TimeSpan extent = row.sketch.Extent();
        for (int column = 0; column < geometry.plotWidth; ++column) {
            const UtcMicros from = std::max(ColumnStart(geometry, column), extent.begin);
            const UtcMicros to = std::min(ColumnStart(geometry, column + 1), extent.end);
            if (to > from && row.sketch.Covered(from, to) > 0)
                withData[static_cast<size_t>(column)] = true;
        }
    }
    return withData;
}

std::vector<int> RowCells(const AvailabilityPlot::Row& row,
                          const AvailabilityPlot::Geometry& geometry,
                          const std::vector<bool>& columnsWithData) {
    const int columns = geometry.plotWidth;
    const TimeSpan extent = row.sketch.Extent();
    std::vector<int> cells(static_cast<size_t>(columns), kNoCell);
    for (int column = 0; column < columns; ++column) {
        const UtcMicros from = std::max(ColumnStart(geometry, column), extent.begin);
        const UtcMicros to = std::min(ColumnStart(geometry, column + 1), extent.end);
        if (to <= from) {
            // Outside the row's data: missing where others have data.
            if (columnsWithData[static_cast<size_t>(column)])
                cells[static_cast<size_t>(column)] = kGapShades;
            continue;
        }
        const double length = static_cast<double>(to - from);
        const double missing = std::max(0.0, length - row.sketch.Covered(from, to)) / length;
        // Any time missing shows at least the faintest tint; half a microsecond absorbs the
        // rounding of a bin's share.
        const bool anyMissing = missing * length >= 0.5;
        const int shade = static_cast<int>(
            std::ceil(std::min(1.0, missing / kMissingForFullGapColour) * kGapShades));
        cells[static_cast<size_t>(column)] = anyMissing ? std::max(shade, 1) : 0;
    }
    return cells;
}

PlotColour Shade(int cell) {
    auto mix = [cell](uint8_t data, uint8_t gap) {
        return static_cast<uint8_t>((data * (kGapShades - cell) + gap * cell) / kGapShades);
    };
    return {mix(kDataColour.red, kGapColour.red), mix(kDataColour.green, kGapColour.green),
            mix(kDataColour.blue, kGapColour.blue)};
}

void DrawRowBars(cairo_t* cr, const std::vector<int>& cells, double left, double top) {
    size_t runStart = 0;
    for (size_t i = 1; i <= cells.size(); ++i) {
        if (i < cells.size() && cells[i] == cells[runStart]) continue;
        if (cells[runStart] != kNoCell) {
            SetColour(cr, Shade(cells[runStart]));
            cairo_rectangle(cr, left + static_cast<double>(runStart), top,
                            static_cast<double>(i - runStart), kBarHeight);
            cairo_fill(cr);
        }
        runStart = i;
    }
}

void DrawTitle(cairo_t* cr, const AvailabilityPlot& plot) {
    const TimeSpan axis = plot.Axis();
    SetColour(cr, kTextColour);
    SetFont(cr, true);
    DrawText(cr, kMargin, kTitleBaseline,
             "Availability from " + TitleTime(axis.begin) + " to " + TitleTime(axis.end) +
                 " (times in UTC)");
    // The legend, right-aligned: a swatch and a word for data, for gaps, and for time without
    // data in any row.
    SetFont(cr);
    double x = AvailabilityPlot::kWidth - kMargin;
    for (const auto& [colour, word] :
         {std::pair{kLaneColour, "no data"}, {kGapColour, "gap"}, {kDataColour, "data"}}) {
        x -= TextWidth(cr, word);
        SetColour(cr, kTextColour);
        DrawText(cr, x, kTitleBaseline, word);
        x -= 18;
        SetColour(cr, colour);
        cairo_rectangle(cr, x, kTitleBaseline - 10, 12, 10);
        cairo_fill(cr);
        x -= 14;
    }
}

void DrawAxis(cairo_t* cr, const AvailabilityPlot::Geometry& geometry, int rowCount) {
    const double rowsTop = AvailabilityPlot::kTitleHeight;
    const double axisY = rowsTop + rowCount * kRowHeight + 4.5;
    SetFont(cr);
    const std::vector<AxisTick> ticks =
        ChooseAxisTicks(geometry.axis.begin, geometry.axis.end, geometry.plotWidth, kLabelSpacing,
                        [cr](const std::string& text) { return TextWidth(cr, text); });
    cairo_set_line_width(cr, 1);
    for (const AxisTick& tick : ticks) {
        const double x = geometry.Column(tick.at) + 0.5;
        SetColour(cr, kGridColour);
        cairo_move_to(cr, x, rowsTop);
        cairo_line_to(cr, x, axisY);
        cairo_stroke(cr);
        SetColour(cr, kAxisColour);
        cairo_move_to(cr, x, axisY);
        cairo_line_to(cr, x, axisY + 5);
        cairo_stroke(cr);
        // Centred under the tick, but kept inside the picture.
        SetColour(cr, kTextColour);
        double line = axisY + 19;
        for (const std::string* text : {&tick.label, &tick.context}) {
            if (text->empty()) continue;
            const double width = TextWidth(cr, *text);
            const double left = std::clamp(x - width / 2, double{kMargin},
                                           AvailabilityPlot::kWidth - kMargin - width);
            DrawText(cr, left, line, *text);
            line += 16;
        }
    }
    SetColour(cr, kAxisColour);
    cairo_move_to(cr, geometry.plotLeft, axisY);
    cairo_line_to(cr, geometry.plotLeft + geometry.plotWidth, axisY);
    cairo_stroke(cr);
}

void Draw(cairo_t* cr, const AvailabilityPlot& plot) {
    SetColour(cr, kBackground);
    cairo_paint(cr);
    DrawTitle(cr, plot);
    SetFont(cr);
    const LabelColumns columns = LabelColumnsFor(cr, plot);
    const AvailabilityPlot::Geometry geometry = GeometryFor(plot, columns);
    int index = 0;
    for (const auto& [key, row] : plot.Rows()) {
        const double middle = AvailabilityPlot::Geometry::RowMiddle(index++);
        const double barTop = middle - kBarHeight / 2.0;
        SetColour(cr, kLaneColour);
        cairo_rectangle(cr, geometry.plotLeft, barTop, geometry.plotWidth, kBarHeight);
        cairo_fill(cr);
        SetColour(cr, kTextColour);
        const double baseline = middle + 4;
        DrawTextWithin(cr, kMargin, baseline, kMaxNameWidth, Drawable(row.station));
        DrawTextWithin(cr, columns.channelX, baseline, kMaxNameWidth, Drawable(row.channel));
        const std::string coverage = CoverageText(plot.CoverageHundredths(row));
        DrawText(cr, columns.coverageRight - TextWidth(cr, coverage), baseline, coverage);
    }
    DrawAxis(cr, geometry, plot.RowCount());
    // The bars last, over the grid lines.
    const std::vector<bool> columnsWithData = ColumnsWithData(plot, geometry);
    index = 0;
    for (const auto& [key, row] : plot.Rows()) {
        const double barTop = AvailabilityPlot::Geometry::RowMiddle(index++) - kBarHeight / 2.0;
        DrawRowBars(cr, RowCells(row, geometry, columnsWithData), geometry.plotLeft, barTop);
    }
}

cairo_status_t WriteBytes(void* closure, const unsigned char* data, unsigned int length) {
    const auto& write = *static_cast<const AvailabilityPlot::ByteWriter*>(closure);
    return write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

AvailabilityPlot::Geometry AvailabilityPlot::Layout() const {
    CairoContext cr = MeasuringContext();
    return GeometryFor(*this, LabelColumnsFor(cr.get(), *this));
}

bool AvailabilityPlot::Write(PictureFormat format, const ByteWriter& write,
                             std::string* error) const {
    if (rows_.empty()) {
        *error = "no data to draw";
        return false;
    }
    if (Axis().Length() <= 0) {
        *error = "an empty time axis";
        return false;
    }
    const int height = PictureHeight(RowCount());
    void* closure = const_cast<ByteWriter*>(&write);
    cairo_status_t status;
    if (format == PictureFormat::kSvg) {
        CairoSurface surface(
            cairo_svg_surface_create_for_stream(WriteBytes, closure, kWidth, height));
        CairoContext cr(cairo_create(surface.get()));
        Draw(cr.get(), *this);
        status = cairo_status(cr.get());
        cr.reset();
        // The SVG's last bytes come out when the surface is finished.
        cairo_surface_finish(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
    } else {
        CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height));
        CairoContext cr(cairo_create(surface.get()));
        Draw(cr.get(), *this);
        status = cairo_status(cr.get());
        if (status == CAIRO_STATUS_SUCCESS)
            status = cairo_surface_write_to_png_stream(surface.get(), WriteBytes, closure);
    }
    if (status == CAIRO_STATUS_SUCCESS) return true;
    *error = cairo_status_to_string(status);
    return false;
}
