// The drawing primitives' command bytes as the graphics driver receives them.
#include "qx_private/qx_gui/qxutil_gfx.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <vector>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"

namespace {

// One command as it reached the recorder. The tests index straight into bytes, so the offsets they
// use depend on the command layouts written out below.
struct Queued {
    uint32_t size;
    std::vector<uint8_t> bytes;
};
std::vector<Queued> g_queued;

// Splits the array of one call into single entries, so a test sees separate commands however many
// arrive together. The bytes are copied because the memory belongs to the caller, which may refill
// it for a later call.
void prv_add(uint32_t primitive, const void* commands, uint32_t count, uint32_t size) {
    (void)primitive;
    const uint8_t* p = static_cast<const uint8_t*>(commands);
    for (uint32_t i = 0; i < count; ++i) {
        // size is the stride: with 44-byte commands, entry 1 takes bytes 44 to 87.
        g_queued.push_back(Queued{size, std::vector<uint8_t>(p + i * size, p + (i + 1) * size)});
    }
}
const tQxGfxDriverRecorder g_recorder = {prv_add, nullptr};

// Little-endian bytes written out by hand, field by field.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Going through uint16_t keeps the sign out of the shift: -16 is 0xFFF0 and is stored as F0
    // FF.
    Bytes& i16(int16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        return *this;
    }
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& zeros(int n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Expected clip fields when the drawing call gets a null clip. A call with a clip shows that
    // rectangle in this place instead.
    Bytes& no_clip() { return i16(0).i16(0).i16(1023).i16(1023); }
};

// Expected bytes of one triangle, with v as x, y pairs in sixteenths of a pixel. Type (4), clip
// (8), three words (12) and six coordinates (12) put the edge flags at offset 36, and the padding
// brings the total to 40 bytes.
Bytes prv_triangle(uint32_t colour, std::initializer_list<int16_t> v, uint8_t edges) {
    Bytes out;
    out.u32(6).no_clip().u32(colour).u32(colour).u32(0);
    for (int16_t x : v) out.i16(x);
    return out.u8(edges).zeros(3);
}

// GoogleTest builds a new fixture for each test, so counter starts at 0, but g_queued is global
// and has to be emptied in SetUp.
class Gfx : public ::testing::Test {
protected:
    void SetUp() override {
        g_queued.clear();
        Qx_GfxDriver_SetRecorder(&g_recorder);
    }
    // Detaching the recorder stops later drawing from adding to g_queued.
    void TearDown() override { Qx_GfxDriver_SetRecorder(nullptr); }
    // Holds exactly 64 line commands of 44 bytes, the number a 90 degree arc produces below. It
    // must stay declared before batch, whose initialiser reads its address and size.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 44);
    tQxGfxBatch batch{buffer.data(), static_cast<uint32_t>(buffer.size())};
    uint16_t counter = 0;
};

TEST_F(Gfx, FixedPointRoundsBothSignsAlikeAndClamps) {
    // One pixel is 16 units, so 10.0 gives 160. -0.999 x 16 is -15.98 and gives -16, while 3000 x
    // 16 = 48000 exceeds 16 bits and is held at 32767.
    const struct {
        float in;
        int16_t out;
    } cases[] = {{10.0f, 160}, {-1.0f, -16},   {0.0f, 0},        {0.5f, 8},
                 {-0.5f, -8},  {-0.999f, -16}, {3000.0f, 32767}, {-3000.0f, -32768}};
    for (const auto& c : cases) {
        EXPECT_EQ(Qx_GFX_ToFixed(c.in), c.out) << c.in;
    }
}

TEST_F(Gfx, FillIsOneRectangleCommand) {
    tQxGfxRect r{1, 2, 3, 4};
    // The rectangle is passed twice and appears twice in the command, in whole pixels and not in
    // the sixteenths that triangles use.
    ASSERT_EQ(Qx_GFX_SubmitFill(1, 255, &r, &r, 0), 0);
    Bytes want;
    want.u32(0).i16(1).i16(2).i16(3).i16(4).i16(1).i16(2).i16(3).i16(4).u32(255);
    want.u32(1).u32(0).u8(0).zeros(3).u32(5).u8(0).zeros(3).i16(0).u8(0).u8(0);
    ASSERT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_queued[0].bytes, want.b);
}

TEST_F(Gfx, AxisAlignedRectangleIsTwoTrianglesWithoutEdgeFlags) {
    // The corners (5, 6) and (15, 26) become (80, 96) and (240, 416). Both triangles share the
    // diagonal from (80, 416) to (240, 96), and counter rises by one per triangle.
    ASSERT_GE(Qx_GFX_FillRect(1, 10, 20, nullptr, 0x112233FF, nullptr, 5, 6, {0, 0}, 0, &counter, nullptr, nullptr), 0);
    ASSERT_EQ(g_queued.size(), 2u);
    EXPECT_EQ(g_queued[0].bytes, prv_triangle(0x112233FF, {80, 96, 80, 416, 240, 96}, 0).b);
    EXPECT_EQ(g_queued[1].bytes, prv_triangle(0x112233FF, {240, 96, 80, 416, 240, 416}, 0).b);
    EXPECT_EQ(counter, 2);
}

TEST_F(Gfx, RotatedRectangleFlagsItsFourOuterEdgesOnly) {
    const float c = 0.70710678f;
    // A 45 degree turn about the corner at (100, 100). The corner (0, 10) lands at about (92.93,
    // 107.07); 92.93 x 16 is about 1486.9, expected as 1486 with the fraction dropped.
    tQxGfxMatrix m{c, -c, c, c};
    ASSERT_GE(Qx_GFX_FillRect(1, 10, 10, &m, 0xFFFFFFFF, nullptr, 0, 0, {100, 100}, 0, &counter, nullptr, nullptr), 0);
    ASSERT_EQ(g_queued.size(), 2u);
    // Bits 0, 1 and 2 stand for the edges from first to second, second to third and third to first
    // vertex. The shared diagonal is left out: it is the second edge here, giving 5, and the third
    // edge of the other triangle, giving 3.
    EXPECT_EQ(g_queued[0].bytes, prv_triangle(0xFFFFFFFF, {1600, 1600, 1486, 1713, 1713, 1713}, 5).b);
    EXPECT_EQ(g_queued[1].bytes, prv_triangle(0xFFFFFFFF, {1486, 1713, 1600, 1826, 1713, 1713}, 3).b);
}

TEST_F(Gfx, CircleUpTo512PixelsIsOneRoundCappedLine) {
    ASSERT_GE(Qx_GFX_FillCircle(1, 256, nullptr, 0xFFFFFFFF, nullptr, 0, {168, 168}, {0, 0}, &counter, &batch, nullptr,
                                nullptr),
              0);
    Bytes want;
    want.u32(5).no_clip().u32(0xFFFFFFFF).u32(0).u32(0).u32(2).u32(2);
    // The line starts and ends at the centre, 168 x 16 = 2688, and its width is the diameter, 512
    // x 16 = 8192, so the two round caps alone form the disc.
    want.i16(2688).i16(2688).i16(2688).i16(2688).i16(8192).zeros(2);
    ASSERT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_queued[0].bytes, want.b);
}

TEST_F(Gfx, LargerOrTransformedCirclesAreTriangleFans) {
    const tQxGfxMatrix identity{1, 0, 0, 1};
    const struct {
        float radius;
        const tQxGfxMatrix* matrix;
        // Radius 257 is just past the 512 pixel diameter. The other two are small enough for a
        // line, but a matrix, even the identity, selects the fan.
        size_t triangles;
    } cases[] = {{257, nullptr, 64}, {10, &identity, 16}, {40, &identity, 40}};
    for (const auto& c : cases) {
        // SetUp runs once per test and not per case, so the queue and the counter are reset here.
        g_queued.clear();
        counter = 0;
        ASSERT_GE(Qx_GFX_FillCircle(1, c.radius, c.matrix, 0xFF0000FF, nullptr, 0, {168, 168}, {0, 0}, &counter, &batch,
                                    nullptr, nullptr),
                  0);
        ASSERT_EQ(g_queued.size(), c.triangles) << c.radius;
        EXPECT_EQ(counter, c.triangles);
        for (const Queued& q : g_queued) {
            ASSERT_EQ(q.size, 40u);
            EXPECT_EQ(q.bytes[0], 6);
            // Only the edge on the circle's boundary is anti-aliased.
            EXPECT_EQ(std::bitset<8>(q.bytes[36]).count(), 1u);
        }
    }
}

TEST_F(Gfx, DiscCoveringTheClipIsTheClipRectangle) {
    const tQxGfxMatrix identity{1, 0, 0, 1};
    // The clip's corners lie about 237.6 pixels from the centre (168 x 1.414), inside the radius
    // of 300, so no part of the circle's boundary would be visible.
    tQxGfxRect clip{0, 0, 336, 336};
    ASSERT_GE(Qx_GFX_FillCircle(1, 300, &identity, 0xFFFFFFFF, &clip, 0, {168, 168}, {0, 0}, &counter, &batch, nullptr,
                                nullptr),
              0);
    ASSERT_EQ(g_queued.size(), 2u);
    Bytes first;
    first.u32(6).i16(0).i16(0).i16(336).i16(336).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0);
    first.i16(0).i16(0).i16(5376).i16(0).i16(0).i16(5376).u8(0).zeros(3);
    EXPECT_EQ(g_queued[0].bytes, first.b);
}

TEST_F(Gfx, ArcSegments) {
    tQxGfxPaint solid{3, {0xAABBCCFF, 0, 0, 0}, 0, 0, 0, 0};
    ASSERT_GE(Qx_GFX_DrawArc(1, 0, 0, 100, 100, 10, 0, 0, nullptr, nullptr, 0, &solid, &counter, &batch, nullptr,
                             nullptr, {0, 0}),
              0);
    // Sweep 0: one segment on the middle of the ring, moved by half a pixel.
    Bytes want;
    want.u32(5).no_clip().u32(0xAABBCCFF).u32(0).u32(0).u32(0).u32(1);
    // The middle of the ring has radius 50 - 10 / 2 = 45, so angle 0 is at (95, 50). Half a pixel
    // less gives 94.5 x 16 = 1512 and 49.5 x 16 = 792; the width is (10 - 1) x 16 = 144.
    want.i16(1512).i16(792).i16(1512).i16(792).i16(144).zeros(2);
    ASSERT_EQ(g_queued.size(), 1u);
    EXPECT_EQ(g_queued[0].bytes, want.b);

    g_queued.clear();
    ASSERT_GE(Qx_GFX_DrawArc(1, 0, 0, 100, 100, 10, 0, 90, nullptr, nullptr, 0, &solid, &counter, &batch, nullptr,
                             nullptr, {0, 0}),
              0);
    EXPECT_EQ(g_queued.size(), 64u);

    // A thickness beyond the radii is limited to the smaller one (20 of a 100 x 40 box).
    g_queued.clear();
    ASSERT_GE(Qx_GFX_DrawArc(1, 0, 0, 100, 40, 80, 0, 0, nullptr, nullptr, 0, &solid, &counter, &batch, nullptr,
                             nullptr, {0, 0}),
              0);
    ASSERT_EQ(g_queued.size(), 1u);
    int16_t width = 0;
    // In a line command the width follows 32 bytes of header and 8 bytes of coordinates, hence
    // offset 40.
    memcpy(&width, g_queued[0].bytes.data() + 40, sizeof(width));
    EXPECT_EQ(width, (20 - 1) * 16);
}

TEST_F(Gfx, ArcPaints) {
    tQxGfxPaint solid{3, {0x102030FF, 0, 0, 0}, 0, 0, 0, 0};
    // A gradient between two equal colours has to give the same commands as the solid paint, byte
    // for byte.
    tQxGfxPaint same{0, {0x102030FF, 0x102030FF, 0, 0}, 0, 0, 100, 0};
    ASSERT_GE(Qx_GFX_DrawArc(1, 0, 0, 100, 100, 4, 0, 180, nullptr, nullptr, 0, &solid, &counter, &batch, nullptr,
                             nullptr, {0, 0}),
              0);
    // A copy is needed, since g_queued is emptied before the second arc is drawn.
    std::vector<Queued> solid_cmds = g_queued;
    g_queued.clear();
    ASSERT_GE(Qx_GFX_DrawArc(1, 0, 0, 100, 100, 4, 0, 180, nullptr, nullptr, 0, &same, &counter, &batch, nullptr,
                             nullptr, {0, 0}),
              0);
    ASSERT_EQ(g_queued.size(), solid_cmds.size());
    for (size_t i = 0; i < g_queued.size(); ++i) {
        EXPECT_EQ(g_queued[i].bytes, solid_cmds[i].bytes);
    }
    // A left-to-right gradient: the segment ending on the right gets the end colour.
    g_queued.clear();
    tQxGfxPaint ramp{0, {0x000000FF, 0xFF0000FF, 0, 0}, 0, 0, 100, 0};
    // Starting at 180 and sweeping by -180 ends the arc at angle 0, on the right, so the last
    // queued segment is the one nearest the end colour.
    ASSERT_GE(Qx_GFX_DrawArc(1, 0, 0, 100, 100, 4, 180, -180, nullptr, nullptr, 0, &ramp, &counter, &batch, nullptr,
                             nullptr, {0, 0}),
              0);
    uint32_t last_colour = 0;
    memcpy(&last_colour, g_queued.back().bytes.data() + 12, sizeof(last_colour));
    EXPECT_GT(last_colour >> 24, 0xF0u);
    EXPECT_EQ(last_colour & 0xFF, 0xFFu);
    g_queued.clear();
    // A paint kind that is not handled returns 0 and queues nothing, unlike the batch below, which
    // is too small for even one 44-byte command and gives -1.
    tQxGfxPaint unknown{7, {0, 0, 0, 0}, 0, 0, 0, 0};
    EXPECT_EQ(Qx_GFX_DrawArc(1, 0, 0, 100, 100, 4, 0, 90, nullptr, nullptr, 0, &unknown, &counter, &batch, nullptr,
                             nullptr, {0, 0}),
              0);
    EXPECT_TRUE(g_queued.empty());
    tQxGfxBatch tiny{buffer.data(), 10};
    EXPECT_EQ(Qx_GFX_DrawArc(1, 0, 0, 100, 100, 4, 0, 90, nullptr, nullptr, 0, &solid, &counter, &tiny, nullptr,
                             nullptr, {0, 0}),
              -1);
}

TEST_F(Gfx, TranslucentShapesWithoutSurfacesAreDrawnDirectly) {
    // The message is written to standard output, so capturing has to begin before the drawing
    // call.
    testing::internal::CaptureStdout();
    ASSERT_GE(Qx_GFX_FillRect(1, 10, 10, nullptr, 0xFFFFFF80, nullptr, 0, 0, {0, 0}, 0, &counter, nullptr, nullptr), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("_setupTransparentPrimitive: failed to allocate intermediate surface"), std::string::npos);
    ASSERT_EQ(g_queued.size(), 2u);
    // Blending is asked for the colour that is not opaque.
    EXPECT_EQ(g_queued[0].bytes[20], 1);
}

}  // namespace
