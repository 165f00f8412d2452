// The renderer's context, its programs, the projection with its 180-degree turn,
// and the model-view stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"

namespace {

// Drives the renderer through the context the fixture keeps in g_ and judges it by return codes,
// captured standard output, matrices read back and pixels taken from a snapshot. Tests that delete
// that context set g_ to null straight after, since the pointer is dead from then on. The console
// hook has no user argument, so it gathers its messages in this shared vector, which must be
// emptied before a test counts on its contents. Matrix products are checked without a context at
// all.
std::vector<std::string> s_console;

// Copies the text into a string of its own, so the checks may read it after the caller's message
// buffer is gone.
eQxStatus prv_console(const char* source, int32_t line, int32_t column, uint32_t kind, const char* message) {
    (void)source;
    (void)line;
    (void)column;
    (void)kind;
    s_console.emplace_back(message);
    return kqx_ok;
}

bool prv_same_matrix(const float* a, const float* b) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a[i] - b[i]) > 1e-5f) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST_F(GraphicsTest, CreationFillsTheSlotsAndBuildsEveryProgram) {
    EXPECT_EQ(glueGetGraphicsContext(ctx_), g_);
    EXPECT_NE(glueGetFontContext(ctx_), nullptr);
    EXPECT_NE(glueGetShaperContext(ctx_), nullptr);
    // GL keeps program name 0 for "no program", so a nonzero name shows that creation succeeded.
    for (uint32_t program : g_->programs) {
        EXPECT_NE(program, 0u);
    }
    EXPECT_EQ(g_->texture_count, PELU_GRAPHICS_TEXTURE_SLOTS);
    EXPECT_EQ(g_->geometry[PELU_GEOMETRY_RING].index_count, 2160);
    EXPECT_EQ(g_->geometry[PELU_GEOMETRY_CIRCLE].index_count, 72);
    EXPECT_EQ(g_->geometry[PELU_GEOMETRY_ROUNDED_RECT].index_count, 76);
    // Program 2 has no clipping and program 0 no gradient.
    EXPECT_EQ(g_->locations[2][PELU_LOC_ENABLE_CLIPPING], -1);
    EXPECT_EQ(g_->locations[0][PELU_LOC_GRADIENT_TYPE], -1);
    // Counter-check to the two -1 values, which GL gives for a uniform that is not active in a
    // program: here the same gradient uniform is found, so the lookup itself works.
    EXPECT_NE(g_->locations[1][PELU_LOC_GRADIENT_TYPE], -1);
    EXPECT_EQ(get_graphics_error(g_), 0);

    EXPECT_EQ(delete_graphics(g_), 0);
    g_ = nullptr;
    // Deletion must also empty the slots in the glue context, or later lookups would hand out a
    // dead pointer.
    EXPECT_EQ(glueGetGraphicsContext(ctx_), nullptr);
    EXPECT_EQ(glueGetFontContext(ctx_), nullptr);
    EXPECT_EQ(delete_graphics(nullptr), PELU_ERR_INVALID);
}

TEST_F(GraphicsTest, BrokenShaderIsReportedAndEveryProgramIsStillTried) {
    // The fixture's context goes first, so that the null lookup after the failed creation speaks
    // for that creation and not for an older context.
    EXPECT_EQ(delete_graphics(g_), 0);
    g_ = nullptr;
    s_console.clear();
    QxGuiGlue_SetConsoleHook(prv_console);
    set_graphics_shader_source(0, 1, "void main() { this is not GLSL }\n");
    PELUgraphics* broken = nullptr;
    int32_t links = 0;
    const std::string out = CapturedStdout([&] {
        // Program 0 stops at its compile error and never reaches the link step, so only the links
        // of programs 1 and 2 are counted. The count is read inside the lambda, while the counter
        // still exists.
        GlCallCounter counter(GlCallCounter::kLinkProgram);
        broken = create_graphics(ctx_, kDisplay, kDisplay, 32, 0, 0, 0);
        links = counter.count();
    });
    // The override is set without naming a context, so it would outlive this test; passing null
    // takes it away, which the rebuild at the end depends on.
    set_graphics_shader_source(0, 1, nullptr);
    QxGuiGlue_SetConsoleHook(nullptr);
    EXPECT_EQ(broken, nullptr);
    EXPECT_EQ(glueGetGraphicsContext(ctx_), nullptr);
    // Programs 1 and 2 were still built after program 0 failed.
    EXPECT_EQ(links, 2);
    // An assertion that ends the test, because the checks below index the first two messages.
    ASSERT_GE(s_console.size(), 2u);
    EXPECT_EQ(s_console[0], "Error 22 Cannot compile shader");
    // Then the compiler's own log.
    EXPECT_NE(s_console[1].find("Error 22 "), std::string::npos);
    // The bare prefix is 9 characters long, so the message must carry at least one character of
    // log text after it.
    EXPECT_GT(s_console[1].size(), std::string("Error 22 ").size());
    EXPECT_NE(out.find("[load_shader_program:"), std::string::npos) << out;
    EXPECT_NE(out.find("[create_graphics:"), std::string::npos) << out;

    // The same context builds once the source is mended.
    g_ = create_graphics(ctx_, kDisplay, kDisplay, 32, 0, 0, 0);
    EXPECT_NE(g_, nullptr);
}

TEST_F(GraphicsTest, ReservedArgumentIsRefused) {
    const std::string out = CapturedStdout([&] { EXPECT_EQ(create_graphics(ctx_, 336, 336, 32, 0, 0, 1), nullptr); });
    EXPECT_NE(out.find("PELU error = 22"), std::string::npos);
    // A refused call must not disturb the context already registered.
    EXPECT_EQ(glueGetGraphicsContext(ctx_), g_);
}

TEST_F(GraphicsTest, RectangleLandsWhereItIsDrawnAndTurnsWithTheDisplay) {
    struct tCase {
        int32_t depth;
        bool rotated;
        int32_t red_x, red_y, background_x, background_y;
    };
    // The rotated rows expect background at 15,15, the very point that is red without the turn, so
    // a flag that is ignored fails both samples.
    const tCase cases[] = {
        {32, false, 15, 15, 5, 5},
        {0, false, 15, 15, 5, 5},
        {32, true, 321, 321, 15, 15},
        {0, true, 321, 321, 15, 15},
    };
    for (const tCase& c : cases) {
        glueSetFlag(ctx_, kpelu_option_rotated, c.rotated ? 1 : 0);
        set_graphics_viewport(g_, kDisplay, kDisplay, c.depth, 0, 0);
        ClearDisplay();
        draw_graphics_rect(g_, 10, 10, 0, 0, 20, 20, kRed, kOne);
        const tDisplayImage image = Snapshot();
        EXPECT_EQ(image.At(c.red_x, c.red_y), kRgbRed) << c.depth << " " << c.rotated;
        EXPECT_EQ(image.At(c.background_x, c.background_y), kRgbBackground) << c.depth << " " << c.rotated;
        // The rectangle's far corner: 29 is inside, 30 is not.
        const int32_t inside = c.rotated ? kDisplay - 30 : 29;
        // A half turn sends pixel p to kDisplay - 1 - p: 29 lands on kDisplay - 30 and 30 on
        // kDisplay - 31.
        const int32_t outside = c.rotated ? kDisplay - 31 : 30;
        EXPECT_EQ(image.At(inside, inside), kRgbRed) << c.depth << " " << c.rotated;
        EXPECT_EQ(image.At(outside, outside), kRgbBackground) << c.depth << " " << c.rotated;
    }
}

TEST_F(GraphicsTest, StackOverflowAndUnderflowFailAndKeepTheTop) {
    const std::string out = CapturedStdout([&] {
        EXPECT_EQ(pop_graphics_matrix(g_), PELU_ERR_INVALID);
        // The index starts at 0 and may reach 15, so 15 pushes fit and the sixteenth fails.
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(push_graphics_matrix(g_), 0) << i;
        }
        // Makes the top differ from the levels below it, so a failed push that moved or overwrote
        // it would show.
        translate_graphics(g_, 3, 4, 0);
        float before[16];
        get_graphics_matrix(g_, before);
        EXPECT_EQ(push_graphics_matrix(g_), PELU_ERR_INVALID);
        EXPECT_EQ(g_->stack_index, 15);
        float after[16];
        get_graphics_matrix(g_, after);
        EXPECT_TRUE(prv_same_matrix(before, after));
        EXPECT_EQ(pop_graphics_matrix(g_), 0);
        // 14 and not 15: the refused push was not counted, so pushes and pops still pair up.
        EXPECT_EQ(g_->stack_index, 14);
    });
    EXPECT_NE(out.find("[pop_graphics_matrix:"), std::string::npos);
    EXPECT_NE(out.find("[push_graphics_matrix:"), std::string::npos);
}

TEST_F(GraphicsTest, WholeTurnsChangeNothingAndMinusZTurnsTheOtherWay) {
    float base[16];
    get_graphics_matrix(g_, base);
    // Cleared by hand so that the check below can tell whether a whole turn, which leaves the
    // matrix as it is, still marks it as changed.
    g_->matrix_dirty = 0;
    rotate_graphics(g_, 0, 0, 0, kOne);
    rotate_graphics(g_, 360 * kOne, 0, 0, kOne);
    rotate_graphics(g_, -720 * kOne, 0, kOne, 0);
    float now[16];
    get_graphics_matrix(g_, now);
    EXPECT_TRUE(prv_same_matrix(base, now));
    EXPECT_EQ(g_->matrix_dirty, 0);

    rotate_graphics(g_, -90 * kOne, 0, 0, -kOne);
    EXPECT_EQ(g_->matrix_dirty, 1);
    float minus_z[16];
    get_graphics_matrix(g_, minus_z);
    // Both quarter turns must start from the same matrix to be comparable.
    load_graphics_matrix(g_, base);
    rotate_graphics(g_, 90 * kOne, 0, 0, kOne);
    float plus_z[16];
    get_graphics_matrix(g_, plus_z);
    EXPECT_TRUE(prv_same_matrix(minus_z, plus_z));
    // A quarter turn clockwise on the display: +x goes to +y (downward).
    float v[4] = {1, 0, 0, 1};
    // Source and destination are the same array, so the function has to cope with being called in
    // place.
    transform_vector(v, plus_z, v);
    EXPECT_NEAR(v[0], 0.0f, 1e-6f);
    EXPECT_NEAR(v[1], 1.0f, 1e-6f);
}

TEST_F(GraphicsTest, FlatProjectionDropsDepthFromTranslateAndScale) {
    set_graphics_viewport(g_, kDisplay, kDisplay, 0, 0, 0);
    translate_graphics(g_, 5, 5, 7);
    scale_graphics(g_, 2 * kOne, 2 * kOne, 3 * kOne);
    float m[16];
    get_graphics_matrix(g_, m);
    // The later scale by 2 leaves this at 5, not 10: a new transform acts on points before the
    // ones already in the matrix.
    EXPECT_FLOAT_EQ(m[12], 5.0f);
    EXPECT_FLOAT_EQ(m[13], 5.0f);
    EXPECT_FLOAT_EQ(m[14], 0.0f);
    EXPECT_FLOAT_EQ(m[0], 2.0f);
    EXPECT_FLOAT_EQ(m[5], 2.0f);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
}

TEST_F(GraphicsTest, OffscreenTestsTreatTheEdgeAndTheMarginApart) {
    struct tCase {
        int32_t x, y, w, h;
        int32_t offscreen, offscreen_margin;
    };
    // The -22 row ends at -2, beyond the margin. An empty rectangle counts as offscreen wherever
    // it lies, and the 400 x 400 one starts outside the top left corner yet overlaps the display,
    // so testing that corner alone would not do.
    const tCase cases[] = {
        {kDisplay, 10, 20, 20, 1, 0},                             // touches the right edge
        {kDisplay + 1, 10, 20, 20, 1, 1},                         // one pixel past it
        {-20, 10, 20, 20, 1, 0},                                  // ends on the left edge
        {10, -22, 20, 20, 1, 1},          {10, 10, 0, 20, 1, 1},  // no width
        {10, 10, 20, 20, 0, 0},           {-10, -10, 400, 400, 0, 0},
    };
    for (int32_t depth : {0, 32}) {
        set_graphics_viewport(g_, kDisplay, kDisplay, depth, 0, 0);
        for (const tCase& c : cases) {
            EXPECT_EQ(is_rect_offscreen(g_, c.x, c.y, c.w, c.h), c.offscreen) << depth << " " << c.x << "," << c.y;
            EXPECT_EQ(is_rect_offscreen_margin(g_, c.x, c.y, c.w, c.h), c.offscreen_margin)
                << depth << " " << c.x << "," << c.y;
        }
    }
}

TEST_F(GraphicsTest, DrawRangeOutsideTheRingDrawsNothing) {
    PELUdrawState state;
    init_graphics_draw_state(&state, kRed, kOne);
    float identity[16];
    load_identity_matrix(identity);
    GlCallCounter draws(GlCallCounter::kDrawElements);
    const PELUgeometry* ring = &g_->geometry[PELU_GEOMETRY_RING];
    // The last two arguments are the first index and the count: 718 + 1442 = 2160, exactly the
    // ring's index count. The next call asks for 718 + 1444 = 2162 and is dropped, with 0 returned
    // all the same.
    EXPECT_EQ(draw_geometry_range(g_, SOLID_SHAPING_SHADER, &state, identity, identity, ring, 2 * 359, 2 * 720 + 2), 0);
    EXPECT_EQ(draws.count(), 1);
    EXPECT_EQ(draw_geometry_range(g_, SOLID_SHAPING_SHADER, &state, identity, identity, ring, 2 * 359, 2 * 721 + 2), 0);
    EXPECT_EQ(draw_geometry_range(g_, SOLID_SHAPING_SHADER, &state, identity, identity, ring, -2, 4), 0);
    EXPECT_EQ(draws.count(), 1);
}

TEST(GraphicsMatrix, ProductsAndDegenerateTransforms) {
    float a[16], b[16], out[16];
    load_identity_matrix(a);
    translate_matrix(a, 1, 2, 3);
    load_identity_matrix(b);
    scale_matrix(b, 2, 2, 2);
    // out = b x a: the translation acts first, then the scale.
    multiply_matrix(out, a, b);
    // The origin shows the order: moved to (1, 2, 3) and then doubled it gives (2, 4, 6), while
    // scaling first would leave (1, 2, 3).
    float v[4] = {0, 0, 0, 1};
    transform_vector(v, out, v);
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    EXPECT_FLOAT_EQ(v[1], 4.0f);
    EXPECT_FLOAT_EQ(v[2], 6.0f);

    float m[16], keep[16];
    load_identity_matrix(m);
    translate_matrix(m, 5, 6, 7);
    memcpy(keep, m, sizeof(m));
    // Each call from here on has no usable result: a zero axis, a NaN axis, a near plane at 0,
    // bottom equal to top, near equal to far. The matrix must stay the same bit for bit, hence
    // memcmp and no tolerance.
    rotate_matrix(m, 30, 0, 0, 0);
    rotate_matrix(m, 30, NAN, 0, 1);
    frustum_matrix(m, -1, 1, -1, 1, 0, 2);
    frustum_matrix(m, -1, 1, 1, 1, 1, 2);
    ortho_matrix(m, -1, 1, -1, 1, 3, 3);
    EXPECT_EQ(memcmp(m, keep, sizeof(m)), 0);
}

// Draws send only the state that changed since the renderer's last draw; state
// another user of the shared GL context changed in between must be sent again.
TEST_F(GraphicsTest, DrawAfterSomeoneElseChangedTheGlStateStillLands) {
    struct tCase {
        const char* what;
        void (*clobber)();
    };
    const tCase cases[] = {
        {"another program", [] { Qx_ServiceSdl_GlFunctions.glUseProgram(0); }},
        {"another vertex buffer",
         [] {
             GLuint buffer = 0;
             Qx_ServiceSdl_GlFunctions.glGenBuffers(1, &buffer);
             Qx_ServiceSdl_GlFunctions.glBindBuffer(GL_ARRAY_BUFFER, buffer);
             const float junk[36] = {};
             Qx_ServiceSdl_GlFunctions.glBufferData(GL_ARRAY_BUFFER, sizeof(junk), junk, GL_STATIC_DRAW);
             // GL records the buffer bound at this call, so attribute 0 now refers to the junk
             // buffer instead of the renderer's.
             Qx_ServiceSdl_GlFunctions.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 36, nullptr);
             Qx_ServiceSdl_GlFunctions.glUseProgram(0);
             // Deleting a bound buffer also resets the array buffer binding to 0, so that binding
             // changes as well.
             Qx_ServiceSdl_GlFunctions.glDeleteBuffers(1, &buffer);
         }},
    };
    for (const tCase& c : cases) {
        ClearDisplay();
        draw_graphics_rect(g_, 10, 10, 0, 0, 20, 20, kRed, kOne);
        // Solid shapes may still be queued at this point, so the red sample below also checks that
        // a shape drawn before the change survives it.
        c.clobber();
        draw_graphics_rect(g_, 50, 10, 0, 0, 20, 20, kGreen, kOne);
        draw_graphics_circle(g_, 100, 100, 20, kGreen, kOne);
        const tDisplayImage image = Snapshot();
        EXPECT_EQ(image.At(20, 20), kRgbRed) << c.what;
        EXPECT_EQ(image.At(60, 20), kRgbGreen) << c.what;
        EXPECT_EQ(image.At(100, 100), kRgbGreen) << c.what;
        // Lies in the gap between the rectangles, which cover x 10 to 29 and 50 to 69, so stray
        // geometry would show here.
        EXPECT_EQ(image.At(40, 20), kRgbBackground) << c.what;
    }
}
