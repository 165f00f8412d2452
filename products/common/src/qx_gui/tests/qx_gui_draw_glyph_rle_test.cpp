// The run-length coding of coverage glyphs: the packet layout, the block rules,
// spans turned into runs, and streams that run out of room.
#include "products/common/src/qx_gui/qx_gui_draw_glyph_rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A decoder written from the stream format alone: it never fills past the grid
// and stops at the end of the stream.
std::vector<uint8_t> Decode(const uint8_t* data, uint32_t size, uint32_t pixels) {
    std::vector<uint8_t> grid;
    uint32_t at = 0;
    while (at < size && grid.size() < pixels) {
        const uint8_t header = data[at++];
        uint32_t count = header & 0x7F;
        if (count == 0) count = 64;
        if (header & 0x80) {
            const uint8_t value = at < size ? data[at++] : 0;
            for (uint32_t i = 0; i < count && grid.size() < pixels; ++i) grid.push_back(value);
        } else {
            for (uint32_t i = 0; i < count && at < size && grid.size() < pixels; ++i) grid.push_back(data[at++]);
        }
    }
    return grid;
}

struct Encoded {
    Bytes bytes;
    bool overflow;
};

// Feeds a grid to the encoder as the rasteriser would: per row, one span per
// run of equal non-zero coverage (zeros are left out).
Encoded EncodeGrid(const std::vector<uint8_t>& grid, int32_t width, int32_t rows, int32_t left, int32_t top,
                   uint32_t capacity) {
    Bytes out(capacity + 16, 0xEE);
    tQxGuiRle rle;
    Qx_Gui_Rle_Init(&rle, out.data(), width, rows, left, top, capacity);
    for (int32_t r = 0; r < rows; ++r) {
        std::vector<tQxGuiRleSpan> spans;
        for (int32_t x = 0; x < width;) {
            const uint8_t v = grid[r * width + x];
            int32_t end = x + 1;
            while (end < width && grid[r * width + end] == v) ++end;
            if (v != 0) spans.push_back({static_cast<int16_t>(left + x), static_cast<uint16_t>(end - x), v});
            x = end;
        }
        if (!spans.empty()) Qx_Gui_Rle_Spans(top - 1 - r, static_cast<int32_t>(spans.size()), spans.data(), &rle);
    }
    uint32_t written = 0;
    Qx_Gui_Rle_Finish(&rle, &written);
    for (uint32_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "wrote past the capacity";
    out.resize(written);
    return {out, rle.overflow != 0};
}

Bytes Runs(std::initializer_list<std::pair<uint32_t, uint8_t>> runs, uint32_t capacity = 1024) {
    Bytes out(capacity);
    tQxGuiRle rle;
    uint32_t pixels = 0;
    for (auto& r : runs) pixels += r.first;
    // A one-row grid exactly as long as the runs, so finishing adds nothing.
    Qx_Gui_Rle_Init(&rle, out.data(), static_cast<int32_t>(pixels), 1, 0, 1, capacity);
    for (auto& r : runs) Qx_Gui_Rle_AddRun(&rle, r.first, r.second);
    rle_flush(&rle);
    out.resize(rle.position);
    return out;
}

TEST(GlyphRle, GoldenStreams) {
    struct Case {
        const char* name;
        Bytes got;
        Bytes want;
    };
    const uint8_t a = 0x11, b = 0x22, c = 0x33;
    Case cases[] = {
        {"130 equal values: 64, 64 and a block of 2", Runs({{130, a}}), {0xC0, a, 0xC0, a, 0x82, a}},
        {"a, a, b: one literal of 3", Runs({{2, a}, {1, b}}), {0x03, a, a, b}},
        {"single values stay one literal", Runs({{1, a}, {1, b}, {1, c}}), {0x03, a, b, c}},
        {"a run of 3 after a literal opens a repeat", Runs({{1, a}, {3, b}}), {0x01, a, 0x83, b}},
        {"a pair after a repeat is its own repeat", Runs({{3, a}, {2, b}}), {0x83, a, 0x82, b}},
        {"equal runs join into one repeat", Runs({{1, a}, {1, a}, {5, a}}), {0x87, a}},
        {"zero-length runs are ignored", Runs({{2, a}, {0, b}, {1, c}}), {0x03, a, a, c}},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.name;
}

TEST(GlyphRle, FullLiteralBlocksSplitAt64) {
    // 63 distinct values then a pair: the pair's first value closes the block of 64.
    Bytes want = {0x40};
    Bytes out(1024);
    tQxGuiRle rle;
    Qx_Gui_Rle_Init(&rle, out.data(), 65, 1, 0, 1, 1024);
    for (uint32_t i = 0; i < 63; ++i) {
        Qx_Gui_Rle_AddRun(&rle, 1, static_cast<uint8_t>(i + 1));
        want.push_back(static_cast<uint8_t>(i + 1));
    }
    Qx_Gui_Rle_AddRun(&rle, 2, 0xAA);
    rle_flush(&rle);
    want.push_back(0xAA);
    want.push_back(0x01);
    want.push_back(0xAA);
    out.resize(rle.position);
    EXPECT_EQ(out, want);
}

TEST(GlyphRle, GlyphWithoutSpansIsAllZeros) {
    Bytes out(110);
    tQxGuiRle rle;
    Qx_Gui_Rle_Init(&rle, out.data(), 10, 10, 3, 8, 110);
    uint32_t written = 0;
    Qx_Gui_Rle_Finish(&rle, &written);
    out.resize(written);
    EXPECT_EQ(out, (Bytes{0xC0, 0x00, 0xA4, 0x00}));
}

TEST(GlyphRle, SpansOutOfOrderOrOutsideTheGridAreDroppedByBatch) {
    Bytes out(64);
    tQxGuiRle rle;
    // 4 x 3 grid, left 10, top 2: rows are y = 1, 0, -1.
    Qx_Gui_Rle_Init(&rle, out.data(), 4, 3, 10, 2, 64);
    const tQxGuiRleSpan row0[] = {{11, 2, 9}};
    EXPECT_EQ(Qx_Gui_Rle_Spans(1, 1, row0, &rle), 0);
    // Starts left of the last written column in the same row: this and the rest go.
    const tQxGuiRleSpan overlap[] = {{12, 1, 7}, {13, 1, 7}};
    EXPECT_EQ(Qx_Gui_Rle_Spans(1, 2, overlap, &rle), 22);
    const tQxGuiRleSpan past_right[] = {{13, 2, 5}};
    EXPECT_EQ(Qx_Gui_Rle_Spans(0, 1, past_right, &rle), 22);
    const tQxGuiRleSpan left_of_grid[] = {{9, 1, 5}};
    EXPECT_EQ(Qx_Gui_Rle_Spans(-1, 1, left_of_grid, &rle), 22);
    const tQxGuiRleSpan below[] = {{10, 1, 5}};
    EXPECT_EQ(Qx_Gui_Rle_Spans(-2, 1, below, &rle), 22);
    // Dropped batches enter no row: row 0 is still the last one, and its written
    // columns are still refused.
    const tQxGuiRleSpan back_up[] = {{10, 1, 5}};
    EXPECT_EQ(Qx_Gui_Rle_Spans(1, 1, back_up, &rle), 22);
    const tQxGuiRleSpan row2[] = {{13, 1, 4}};
    EXPECT_EQ(Qx_Gui_Rle_Spans(-1, 1, row2, &rle), 0);
    uint32_t written = 0;
    Qx_Gui_Rle_Finish(&rle, &written);
    const std::vector<uint8_t> want = {0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    EXPECT_EQ(Decode(out.data(), written, 12), want);
}

// Random glyph-like grids (runs of background, full and partial coverage) in the
// buffer the font system gives an outline glyph, rows x (width + 1): either the
// stream decodes to the grid, or it ran out of room and ends in a terminator
// within the buffer, with what came before it intact.
TEST(GlyphRle, RandomGridsRoundTripOrEndWithTerminator) {
    std::mt19937 rng(20261227);
    int overflowed = 0;
    for (int round = 0; round < 400; ++round) {
        const int32_t width = 1 + static_cast<int32_t>(rng() % 90);
        const bool noisy = round % 5 == 0;
        // Few rows of noise leave the least slack.
        const int32_t rows = 1 + static_cast<int32_t>(rng() % (noisy ? 3 : 40));
        std::vector<uint8_t> grid(static_cast<size_t>(width * rows));
        for (size_t i = 0; i < grid.size();) {
            const uint32_t run = noisy ? 1 : 1 + rng() % 12;
            const uint32_t pick = rng() % 4;
            const uint8_t v = noisy       ? static_cast<uint8_t>(rng() % 256)
                              : pick == 0 ? 0
                              : pick == 1 ? 255
                                          : static_cast<uint8_t>(rng() % 256);
            for (uint32_t k = 0; k < run && i < grid.size(); ++k) grid[i++] = v;
        }
        const int32_t left = static_cast<int32_t>(rng() % 7) - 3;
        const int32_t top = static_cast<int32_t>(rng() % 30) - 5;
        const uint32_t capacity = static_cast<uint32_t>(rows * (width + 1));
        Encoded e = EncodeGrid(grid, width, rows, left, top, capacity);
        ASSERT_LE(e.bytes.size(), capacity);
        std::vector<uint8_t> decoded = Decode(e.bytes.data(), static_cast<uint32_t>(e.bytes.size()), grid.size());
        if (!e.overflow) {
            ASSERT_EQ(decoded, grid) << "round " << round << " " << width << "x" << rows;
        } else {
            ++overflowed;
            ASSERT_GE(e.bytes.size(), 2u);
            EXPECT_EQ(e.bytes.back(), 0) << "terminator value";
            EXPECT_NE(e.bytes[e.bytes.size() - 2] & 0x80, 0) << "terminator is a repeat packet";
        }
    }
    // Noise of single values is the worst case and must sometimes not fit.
    EXPECT_GT(overflowed, 0);
}

TEST(GlyphRle, TooSmallBufferEndsWithTerminatorAndKeepsThePrefix) {
    const int32_t width = 40, rows = 4;
    std::vector<uint8_t> grid(width * rows);
    for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<uint8_t>(1 + i % 200);
    // The first literal of 64 fits in 100 bytes; the second does not (two bytes stay free).
    Encoded e = EncodeGrid(grid, width, rows, 0, rows, 100);
    ASSERT_TRUE(e.overflow);
    ASSERT_EQ(e.bytes.size(), 67u);
    EXPECT_EQ(e.bytes[0], 0x40);
    // 160 pixels less the 65 bytes written is above 63: a terminator of C0 00.
    EXPECT_EQ(e.bytes[65], 0xC0);
    EXPECT_EQ(e.bytes[66], 0x00);
    std::vector<uint8_t> decoded = Decode(e.bytes.data(), 67, grid.size());
    ASSERT_EQ(decoded.size(), 128u);
    EXPECT_TRUE(std::equal(grid.begin(), grid.begin() + 64, decoded.begin()));
}

// Row pitches worked out by hand: (end x * bits + 31) / 8, cut to a multiple of 4.
TEST(GlyphRle, BitmapSizeGivesEndsAndAPitchOfWholeWords) {
    const struct {
        uint32_t format;
        int32_t x, width;
        uint32_t pitch;
    } cases[] = {
        {0x10080008, 0, 10, 12},  // 80 bits: (80 + 31) / 8 = 13, cut to 12
        {0x10080008, 2, 1, 4},    // end x 3: 24 bits give 6, cut to 4
        {0x00200000, 0, 5, 20},   // 32 bits a pixel: 160 bits give 23, cut to 20
        {0x00010000, 0, 1, 4},    // one bit still takes a word's worth after rounding: 32 / 8
        {0x00080000, 0, 0, 0},    // nothing wide: (0 + 31) / 8 = 3, cut to 0
    };
    for (const auto& c : cases) {
        int32_t end_x = 0;
        int32_t end_y = 0;
        uint32_t pitch = 99;
        Qx_Gui_Rle_BitmapSize(c.format, c.x, 7, c.width, 5, &end_x, &end_y, &pitch);
        EXPECT_EQ(end_x, c.x + c.width);
        EXPECT_EQ(end_y, 12);
        EXPECT_EQ(pitch, c.pitch) << std::hex << c.format << std::dec << " x " << c.x << " w " << c.width;
    }
}

}  // namespace
