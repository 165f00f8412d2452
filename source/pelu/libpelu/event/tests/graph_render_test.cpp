// The graph canvas rasteriser on small golden buffers.
#include "source/pelu/libpelu/event/graph_canvas.h"
#include "source/pelu/libpelu/event/graph_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A graph buffer with its column table.
struct Canvas {
    // Value-initialised, so the fields that the constructor does not set are zero.
    PELUgraphContext g{};
    PELUgraphData d{};
    // The graph data points into this vector and the next. They must not be resized after
    // construction, and a copied Canvas would still point at the first one's storage.
    std::vector<uint8_t> pixels;
    std::vector<PELUgraphColumn> columns;
    Canvas(int16_t w, int16_t h, uint32_t format, int16_t line_width, float aa) {
        // Bits 16 to 23 of a format constant hold its bits per pixel.
        uint32_t bits = (format >> 16) & 0xFF;
        // Rounds a row up to whole bytes and then to a multiple of four. Twenty 4-bit pixels are
        // 80 bits or 10 bytes, which become 12.
        int32_t row_bytes = ((w * static_cast<int32_t>(bits) + 7) / 8 + 3) / 4 * 4;
        g.width = w;
        g.height = h;
        // The padded row length expressed in pixels: 12 bytes at 4 bits give 24, although the
        // width is 20.
        g.row_pixels = static_cast<int16_t>(row_bytes * 8 / static_cast<int32_t>(bits));
        g.line_width = line_width;
        g.format = format;
        g.antialiasing = aa;
        g.flags = PELU_GRAPH_LINE;
        g.line_colour = 0xFF000000u;
        pixels.assign(static_cast<size_t>(row_bytes) * h, 0);
        columns.resize(w);
        d.pixels = pixels.data();
        d.columns = columns.data();
        g.data = &d;
        // Comes last because it works on the column table, which must be attached to the context
        // by then.
        reset_graph_columns(&g);
    }
    // Derived from the padded row length, so it includes the padding that g.width leaves out.
    int32_t RowBytes() const { return g.row_pixels * static_cast<int32_t>((g.format >> 16) & 0xFF) / 8; }
    // Meaningful only for the 8-bit format, where one pixel is one byte.
    uint8_t A8(int x, int y) const { return pixels[static_cast<size_t>(y) * RowBytes() + x]; }
    // For the 32-bit formats only. The pixel is copied out because the byte buffer promises no
    // alignment to the compiler.
    uint32_t Word(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, &pixels[static_cast<size_t>(y) * RowBytes() + 4 * x], 4);
        return v;
    }
    // Points are x, y pairs as fractions of the width and height, with y counted upwards, so the
    // point count is half the vector's size. A limit of -1 draws the whole line; otherwise it is a
    // length in pixels.
    void Line(std::vector<float> points, bool wrap = false, float limit = -1, PELUgraphMarkers* m = nullptr) {
        draw_graph_polyline(&g, points.data(), static_cast<int32_t>(points.size() / 2), m, wrap, limit, 0);
    }
    // Reads through A8, so it too is for 8-bit buffers only.
    bool ColumnEmpty(int x) const {
        for (int y = 0; y < g.height; ++y) {
            if (A8(x, y) != 0) return false;
        }
        return true;
    }
};

// Height 0.5 of 50 rows is row 25, and a width of 2 reaches one row to either side, giving rows 24
// to 26.
TEST(GraphRender, HorizontalLineOfWidthTwoFillsThreeRowsOnly) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
    c.Line({0.0f, 0.5f, 1.0f, 0.5f});
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(c.A8(x, y), (y >= 24 && y <= 26) ? 255 : 0) << x << "," << y;
        }
    }
    // Rows count downwards, so the lowest row on screen has the larger number.
    EXPECT_EQ(c.columns[10].lowest_row, 26);
    EXPECT_EQ(c.columns[10].highest_row, 24);
    EXPECT_EQ(c.columns[10].strongest_row, 26);  // equal coverage: the lower row wins
}

// With a soft edge of 2, coverage is full up to 1 row from the centre and gone at 3. Row 27 is 2
// away, giving 127 of 255, and the colour's alpha of 0x80 scales that to 63.
TEST(GraphRender, SoftEdgeFadesAndColourAlphaScales) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 2.0f);
    c.g.line_colour = 0x80000000u;
    c.Line({0.0f, 0.5f, 1.0f, 0.5f});
    EXPECT_EQ(c.A8(50, 25), 0x80);
    EXPECT_EQ(c.A8(50, 27), 0x80 * 127 / 255);  // half way through the soft edge
    EXPECT_EQ(c.A8(50, 28), 0);
}

// Ignores the coordinates and counts the calls in the int that user points to.
void Count(void* user, float, float, float, float) { ++*static_cast<int*>(user); }

// The number of pieces follows from the length in pixels. 0.95 of 100 is 95 pixels, which makes 4
// pieces of at most 30 or 10 pieces of at most 10. At 29 pixels one piece is enough, as it is
// without interpolation.
TEST(GraphRender, CubicInterpolationSplitsByPixelLength) {
    struct {
        uint32_t interpolation;
        float to;
        int pieces;
    } rows[] = {
        {PELU_GRAPH_CUBIC30, 0.95f, 4}, {PELU_GRAPH_CUBIC10, 0.95f, 10}, {PELU_GRAPH_CUBIC30, 0.29f, 1}, {0, 0.95f, 1}};
    for (const auto& r : rows) {
        Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
        c.g.flags |= r.interpolation << PELU_GRAPH_INTERPOLATION_SHIFT;
        float points[] = {0.0f, 0.5f, r.to, 0.5f};
        int n = 0;
        // Walks the segments without drawing, so the pieces are counted directly instead of being
        // inferred from pixels.
        walk_graph_segments(&c.g, points, 2, false, Count, &n);
        EXPECT_EQ(n, r.pieces) << r.interpolation << " " << r.to;
    }
}

// The line runs from column 90 to the right edge and on from the left edge to column 10. Drawn
// without wrapping it would cross the middle, which is why columns 15 to 85 must stay empty.
TEST(GraphRender, WrapDrawsPastTheRightEdgeAndContinuesAtTheLeft) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
    c.Line({0.9f, 0.5f, 0.1f, 0.5f}, true);
    EXPECT_EQ(c.A8(95, 25), 255);
    EXPECT_EQ(c.A8(99, 25), 255);
    EXPECT_EQ(c.A8(0, 25), 255);
    EXPECT_EQ(c.A8(5, 25), 255);
    for (int x = 15; x <= 85; ++x) EXPECT_TRUE(c.ColumnEmpty(x)) << x;
}

TEST(GraphRender, LengthLimitDrawsOnlyTheFirstPartAndMovesTheEndMarker) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
    PELUgraphMarkers m{};
    c.Line({0.0f, 0.5f, 1.0f, 0.5f}, false, 30.0f, &m);
    EXPECT_EQ(c.A8(30, 25), 255);
    // Column 40 and not 31, which leaves room for the line's own width beyond the cut at 30.
    EXPECT_TRUE(c.ColumnEmpty(40));
    EXPECT_EQ(m.start_x, 0);
    // The end marker sits where drawing stopped, not at the last point given.
    EXPECT_EQ(m.end_x, 30);
    EXPECT_EQ(m.end_y, 25);
    EXPECT_TRUE(m.has_data);
}

TEST(GraphRender, MarkersFollowTheLowestAndHighestPoints) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
    PELUgraphMarkers m{};
    c.Line({0.0f, 0.5f, 0.5f, 0.9f, 1.0f, 0.1f}, false, -1, &m);
    // The peak of 0.9 lies at row (1 - 0.9) * 50 = 5 and the low of 0.1 at row 45.
    EXPECT_EQ(m.high_x, 50);
    EXPECT_EQ(m.high_y, 5);
    // A marker at x = 1.0 is at 100, one past the last column index 99, so it must not be used as
    // a column index unchecked.
    EXPECT_EQ(m.low_x, 100);
    EXPECT_EQ(m.low_y, 45);
    EXPECT_EQ(m.end_x, 100);
}

TEST(GraphRender, ColourFormatsWriteTheirOwnLayout) {
    // A line colour has alpha in its top byte and red in its lowest. RGBA keeps the word as it is,
    // BGRA swaps 0x11 and 0x33, and in RGB565 a red of 0xF8 fills the top five bits, giving
    // 0xF800.
    struct {
        uint32_t format;
        uint32_t colour;
        uint32_t pixel;  // the written value at the line's centre
    } rows[] = {
        {PELU_GRAPH_RGBA8888, 0xFF332211u, 0xFF332211u},
        {PELU_GRAPH_BGRA8888, 0xFF332211u, 0xFF112233u},
        {PELU_GRAPH_RGB565, 0xFFFFFFFFu, 0xFFFFu},
        {PELU_GRAPH_RGB565, 0xFF0000F8u, 0xF800u},
    };
    for (const auto& r : rows) {
        Canvas c(20, 10, r.format, 2, 0);
        c.g.line_colour = r.colour;
        c.Line({0.0f, 0.5f, 1.0f, 0.5f});
        uint32_t v;
        // Two-byte pixels need their own read, since Word would take two neighbours at once.
        if (r.format == PELU_GRAPH_RGB565) {
            uint16_t h;
            std::memcpy(&h, &c.pixels[static_cast<size_t>(5) * c.RowBytes() + 2 * 10], 2);
            v = h;
        } else {
            v = c.Word(10, 5);
        }
        EXPECT_EQ(v, r.pixel) << std::hex << r.format;
    }
}

TEST(GraphRender, FourBitAlphaPacksTwoPixelsPerByte) {
    Canvas c(20, 10, PELU_GRAPH_ALPHA4, 2, 0);
    c.Line({0.0f, 0.5f, 1.0f, 0.5f});
    EXPECT_EQ(c.pixels[static_cast<size_t>(5) * c.RowBytes() + 3], 0xFF);  // x 6 and 7
    // Row 1 is well above the line at row 5, so this byte shows that packing does not spill into
    // other rows.
    EXPECT_EQ(c.pixels[static_cast<size_t>(1) * c.RowBytes() + 3], 0x00);
}

TEST(GraphRender, SolidBackgroundFillsUnderTheLineWithinItsColumns) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
    c.g.flags |= PELU_GRAPH_SOLID_BACKGROUND;
    c.g.background1_or_last_y = 0x80000000u;
    c.Line({0.2f, 0.5f, 0.6f, 0.5f});
    // Has to follow Line, because the fill relies on the columns the line has recorded. Columns 5
    // and 80 lie outside 20 to 60 and get no background.
    fill_graph_background(&c.g);
    EXPECT_EQ(c.A8(40, 25), 255);   // the line stays on top
    EXPECT_EQ(c.A8(40, 40), 0x80);  // under it the background
    EXPECT_EQ(c.A8(40, 10), 0);     // above it nothing
    EXPECT_TRUE(c.ColumnEmpty(5));
    EXPECT_TRUE(c.ColumnEmpty(80));
}

// A flat gradient halfway between two 4-bit levels: plain quantising gives the
// lower level everywhere, error diffusion mixes in the upper one so that the
// area keeps its brightness on average.
TEST(GraphRender, DitheringSpreadsTheQuantisingErrorOfAGradient) {
    // Returns how often each of the 16 levels occurs below the line, together with their mean.
    auto below_line = [](bool dither) {
        Canvas c(40, 40, PELU_GRAPH_ALPHA4, 2, 0);
        c.g.flags |= PELU_GRAPH_GRADIENT_BACKGROUND | (dither ? PELU_GRAPH_DITHER : 0u);
        // Bottom and top are equal, so the gradient is flat and a mix of levels can only come from
        // dithering.
        c.g.background1_or_last_y = 0x18000000u;   // bottom
        c.g.background2_or_windows = 0x18000000u;  // top
        // 0.9 of 40 rows puts the line near row 4, far above the rows 20 to 39 that are counted.
        c.Line({0.0f, 0.9f, 1.0f, 0.9f});
        fill_graph_background(&c.g);
        std::vector<int> seen(16, 0);
        int total = 0, n = 0;
        for (int y = 20; y < 40; ++y) {
            for (int x = 2; x < 38; ++x) {
                // An even x is in the low half of its byte and an odd x in the high half.
                int v = (c.pixels[static_cast<size_t>(y) * c.RowBytes() + x / 2] >> ((x & 1) ? 4 : 0)) & 0xF;
                ++seen[v];
                total += v;
                ++n;
            }
        }
        return std::make_pair(seen, static_cast<double>(total) / n);
    };
    auto plain = below_line(false);
    // 20 rows by 36 columns, or 720 pixels, all at the lower level.
    EXPECT_EQ(plain.first[1], 20 * 36);
    EXPECT_DOUBLE_EQ(plain.second, 1.0);
    auto mixed = below_line(true);
    EXPECT_GT(mixed.first[1], 0);
    EXPECT_GT(mixed.first[2], 0);
    EXPECT_EQ(mixed.first[1] + mixed.first[2], 20 * 36);  // only the two neighbouring levels
    EXPECT_NEAR(mixed.second, 1.5, 0.2);                  // 0x18 is 1.5 in 4-bit steps
}

TEST(GraphRender, DitheringRgb565KeepsTheFieldsNeighbouringLevels) {
    Canvas c(40, 40, PELU_GRAPH_RGB565, 2, 0);
    c.g.flags |= PELU_GRAPH_GRADIENT_BACKGROUND | PELU_GRAPH_DITHER;
    c.g.line_colour = 0xFF000000u;
    c.g.background1_or_last_y = 0xFF0C070Cu;  // each field between two levels
    c.g.background2_or_windows = 0xFF0C070Cu;
    c.Line({0.0f, 0.9f, 1.0f, 0.9f});
    fill_graph_background(&c.g);
    int red[64] = {}, green[64] = {};
    for (int y = 20; y < 40; ++y) {
        for (int x = 2; x < 38; ++x) {
            uint16_t p;
            std::memcpy(&p, &c.pixels[static_cast<size_t>(y) * c.RowBytes() + 2 * x], 2);
            // Red is the top five bits of the pixel and green the six bits below them.
            ++red[p >> 11];
            ++green[(p >> 5) & 0x3F];
        }
    }
    EXPECT_GT(red[1], 0);  // 0x0C is 1.5 steps of 8
    EXPECT_GT(red[2], 0);
    EXPECT_EQ(red[1] + red[2], 20 * 36);
    EXPECT_GT(green[1], 0);  // 0x07 is 1.75 steps of 4: only the error upwards carries
    EXPECT_GT(green[2], 0);
}

TEST(GraphRender, NoLineElementLeavesNoPixelsButFillsTheColumns) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
    // Takes away the line flag set by the constructor.
    c.g.flags = 0;
    c.Line({0.0f, 0.5f, 1.0f, 0.5f});
    EXPECT_TRUE(c.ColumnEmpty(50));
    // The columns are recorded even when no line is visible, so a background can still be filled
    // under an invisible line.
    EXPECT_EQ(c.columns[50].coverage, 255);
    EXPECT_EQ(c.columns[50].lowest_row, 26);
}

TEST(GraphRender, PointsFarOutsideTheGraphDrawNothing) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
    // This end point is 1e11 pixels to the right, more than a 32-bit column index can hold. All
    // three lines go into one canvas, so a pixel from any of them fails the check below.
    c.Line({0.0f, 0.5f, 1e9f, 0.5f});
    c.Line({NAN, 0.5f, 1.0f, 0.5f});
    c.Line({0.0f, 0.5f, 1.0f, INFINITY});
    for (int x = 0; x < 100; ++x) EXPECT_TRUE(c.ColumnEmpty(x)) << x;
}

TEST(GraphRender, EraseClearsTheColumnsAheadOfThePen) {
    Canvas c(100, 50, PELU_GRAPH_ALPHA8, 2, 0);
    // The low byte is the part to erase in percent and the next byte the fade. With the pen at
    // column 20, a quarter of the width reaches to about column 45.
    c.g.background2_or_windows = 25u;  // erase a quarter of the width, no fade
    c.Line({0.0f, 0.5f, 1.0f, 0.5f});
    erase_graph_ahead(&c.g, 0.1f, 0.2f);
    EXPECT_EQ(c.A8(5, 25), 255);  // behind the pen: kept
    for (int x = 13; x < 40; ++x) EXPECT_TRUE(c.ColumnEmpty(x)) << x;
    EXPECT_EQ(c.A8(60, 25), 255);
    // The column record is reset along with the pixels, so a later background fill does not find
    // the erased line again.
    EXPECT_EQ(c.columns[20].coverage, 0);
}

// Missing leading digits count as zeros, so 3 becomes 111113. In 120305 only the two zeros change,
// giving 121315.
TEST(GraphCanvasMode, ZeroDigitsBecomeOne) {
    struct {
        int64_t mode;
        int64_t out;
    } rows[] = {{PELU_WORD_UNDEFINED, 111111}, {0, 111111}, {120305, 121315}, {3, 111113}, {222222, 222222}};
    for (const auto& r : rows) EXPECT_EQ(normalise_graph_mode(r.mode), r.out) << r.mode;
}

// From the left, the digits choose interpolation, dithering, graph type, memory, antialiasing and
// format. In 311115 the first 3 selects the finer cubic and the last 5 the 4-bit format.
TEST(GraphCanvasMode, DigitsSetTheOptionsAndInvalidOnesFallBack) {
    struct {
        int64_t mode;
        uint32_t format;
        float aa;
        uint32_t flags;  // without the line and background bits
    } rows[] = {
        {111111, PELU_GRAPH_ALPHA8, 0.0f, 1u << PELU_GRAPH_TYPE_SHIFT},
        {521232, PELU_GRAPH_RGB565, 1.0f,
         PELU_GRAPH_EXTERNAL | PELU_GRAPH_DITHER | (1u << PELU_GRAPH_TYPE_SHIFT)},  // interpolation 5: straight
        {221131, PELU_GRAPH_ALPHA8, 1.0f,
         (1u << PELU_GRAPH_TYPE_SHIFT) |
             (PELU_GRAPH_CUBIC30 << PELU_GRAPH_INTERPOLATION_SHIFT)},  // dither 2 off on 8-bit
        {311115, PELU_GRAPH_ALPHA4, 0.0f,
         (1u << PELU_GRAPH_TYPE_SHIFT) | (PELU_GRAPH_CUBIC10 << PELU_GRAPH_INTERPOLATION_SHIFT)},
        {119111, PELU_GRAPH_ALPHA8, 0.0f, 0},                            // memory 9 falls back to internal
        {115111, PELU_GRAPH_ALPHA8, 0.0f, 0},                            // no graph type: nothing is drawn
        {111118, PELU_GRAPH_ALPHA8, 0.0f, 1u << PELU_GRAPH_TYPE_SHIFT},  // format 8 keeps the previous one
    };
    for (const auto& r : rows) {
        PELUgraphContext g{};
        // Set beforehand so that the row with format digit 8 can show that the earlier format
        // survives.
        g.format = PELU_GRAPH_ALPHA8;
        parse_graph_mode(&g, r.mode);
        EXPECT_EQ(g.format, r.format) << r.mode;
        EXPECT_FLOAT_EQ(g.antialiasing, r.aa) << r.mode;
        EXPECT_EQ(g.flags, r.flags) << r.mode;
    }
    PELUgraphContext g{};
    parse_graph_mode(&g, 553311);  // continuous: erase 48 %, fade 48 % of it
    // The same layout the erase test uses: the low byte to erase, the next byte to fade.
    EXPECT_EQ(g.background2_or_windows, 48u | (48u << 8));
    EXPECT_TRUE(std::isnan(g.length_or_last_x));
}

TEST(GraphCanvasPoints, CopiedMeasuredAndLimited) {
    PELUgraphContext g{};
    parse_graph_mode(&g, 111111);
    g.flags |= PELU_GRAPH_LINE;
    g.line_colour = 0xFF000000u;
    g.line_width = 2;
    // Follows parse_graph_mode because the chosen format decides the buffer's size: 100 * 50 bytes
    // at 8 bits.
    ASSERT_EQ(reload_graph_context(&g, 100, 50), 0);
    EXPECT_EQ(g.buffer_bytes, 100 * 50);
    std::vector<float> points = {0.0f, 0.5f, 1.0f, 0.5f};
    // The size is in bytes: two points of two 4-byte floats make 16.
    ASSERT_EQ(set_graph_points(&g, points.data(), 16), 0);
    points[1] = points[3] = 0.9f;  // the caller's array is not kept
    EXPECT_FLOAT_EQ(g.length_or_last_x, 100.0f);
    EXPECT_EQ(g.flags & PELU_GRAPH_RIGHT_TO_LEFT, 0u);
    redraw_graph(&g, 1000, nullptr);
    // If the changed array were still in use, the line would be at row 5 and this pixel in row 25
    // would be blank.
    EXPECT_EQ(g.data->pixels[25 * 100 + 50], 255);
    // One point more than allowed. The set is refused as a whole, and the two points stored before
    // remain.
    std::vector<float> many(2 * (PELU_GRAPH_MAX_POINTS + 1), 0.5f);
    EXPECT_EQ(set_graph_points(&g, many.data(), static_cast<int64_t>(many.size()) * 4), PELU_ERR_INVALID);
    EXPECT_EQ(g.data->count, 2);
    std::vector<float> back = {0.8f, 0.5f, 0.2f, 0.5f};
    ASSERT_EQ(set_graph_points(&g, back.data(), 16), 0);
    // A path whose x values fall is marked as running from right to left.
    EXPECT_NE(g.flags & PELU_GRAPH_RIGHT_TO_LEFT, 0u);
    free_graph_context(&g);
    // The unary plus passes the pointer's value, so the macro does not bind a reference to the
    // field.
    EXPECT_EQ(+g.data, nullptr);
}

TEST(GraphCanvasPoints, AlongTheLengthRevealsPartOfThePath) {
    PELUgraphContext g{};
    // The third digit, 2, makes the value reveal the path along its length.
    parse_graph_mode(&g, 112111);
    g.flags |= PELU_GRAPH_LINE;
    g.line_colour = 0xFF000000u;
    g.line_width = 2;
    ASSERT_EQ(reload_graph_context(&g, 100, 50), 0);
    float points[] = {0.0f, 0.5f, 1.0f, 0.5f};
    ASSERT_EQ(set_graph_points(&g, points, 16), 0);
    // 500 of 1000 reveals half of the 100 pixels, so column 40 is drawn and column 60 is not.
    redraw_graph(&g, 500, nullptr);
    EXPECT_EQ(g.data->pixels[25 * 100 + 40], 255);
    EXPECT_EQ(g.data->pixels[25 * 100 + 60], 0);
    EXPECT_EQ(g.last_value, 500);
    free_graph_context(&g);
}

}  // namespace
