// Offscreen surfaces: handles and their slots, render targets and drawing back.
#include <gtest/gtest.h>

#include <string>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/graphics_surface.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"

namespace {

typedef void(APIENTRY* tTexLevelFn)(GLenum, GLint, GLenum, GLint*);

}  // namespace

TEST_F(GraphicsTest, NinthSurfaceIsRefused) {
    // A surface sits in slot handle % 8, so handles 1 to 7 take slots 1 to 7 and handle 8 takes
    // slot 0; the ninth finds them all held.
    for (int32_t i = 1; i <= 8; ++i) {
        EXPECT_EQ(new_graphics_surface(g_, 10, 10), i);
    }
    const std::string out = CapturedStdout([&] { EXPECT_EQ(new_graphics_surface(g_, 10, 10), PELU_UNDEFINED); });
    EXPECT_NE(out.find("[new_graphics_surface:"), std::string::npos);
    // The refused search went on to 16; a freed slot is then found from 17 on.
    EXPECT_EQ(free_graphics_surface(g_, 4), 0);
    // 17, 18 and 19 fall on slots 1 to 3, which are still held; 20 % 8 is 4, the slot just given
    // up.
    EXPECT_EQ(new_graphics_surface(g_, 10, 10), 20);
}

TEST_F(GraphicsTest, UseCountsFreeTheSlotOnlyAtZero) {
    const int32_t h = new_graphics_surface(g_, 10, 10);
    // Retain answers with the handle itself and brings the count to 2, so the first free leaves
    // the surface drawable and the second ends it.
    EXPECT_EQ(retain_graphics_surface(g_, h), h);
    EXPECT_EQ(free_graphics_surface(g_, h), 0);
    EXPECT_EQ(draw_graphics_surface(g_, h), 0);
    EXPECT_EQ(free_graphics_surface(g_, h), 0);
    const std::string out = CapturedStdout([&] {
        EXPECT_EQ(draw_graphics_surface(g_, h), PELU_ERR_INVALID);
        EXPECT_EQ(free_graphics_surface(g_, h), PELU_ERR_INVALID);
    });
    EXPECT_NE(out.find("[draw_graphics_surface:"), std::string::npos);
    EXPECT_EQ(retain_graphics_surface(g_, h), PELU_UNDEFINED);
    EXPECT_EQ(release_graphics_surface(g_, h), 0);

    // The count stops short of wrapping round.
    const int32_t busy = new_graphics_surface(g_, 10, 10);
    // Written straight into the slot, since getting there from 1 would take 32766 retains.
    g_->surfaces[busy % 8].use_count = 32767;
    EXPECT_EQ(retain_graphics_surface(g_, busy), PELU_ERR_INVALID);
    EXPECT_EQ(free_graphics_surface(g_, busy), PELU_ERR_INVALID);
    EXPECT_EQ(g_->surfaces[busy % 8].use_count, 32767);

    // Handle 22, whose refused retain looks like success, is not freed twice over.
    int32_t h22 = 0;
    while ((h22 = new_graphics_surface(g_, 10, 10)) < 22) {
        ASSERT_EQ(free_graphics_surface(g_, h22), 0);
    }
    ASSERT_EQ(h22, 22);
    // Retain returns the handle on success and PELU_ERR_INVALID at the limit, so for a handle
    // equal to that code the return value cannot tell the two apart; the unchanged count shows
    // that nothing was dropped.
    g_->surfaces[22 % 8].use_count = 32767;
    EXPECT_EQ(free_graphics_surface(g_, 22), PELU_ERR_INVALID);
    EXPECT_EQ(g_->surfaces[22 % 8].use_count, 32767);
}

TEST_F(GraphicsTest, HandlesOneAndNineShareASlotAndTheStaleOneIsRefused) {
    for (int32_t i = 1; i <= 8; ++i) {
        ASSERT_EQ(new_graphics_surface(g_, 20, 20), i);
    }
    ASSERT_EQ(free_graphics_surface(g_, 1), 0);
    // 9 % 8 is 1, so the slot of handle 1 is in use again; the whole handle, not just its slot,
    // decides whether a call is accepted.
    ASSERT_EQ(new_graphics_surface(g_, 20, 20), 9);
    CapturedStdout([&] {
        EXPECT_EQ(draw_graphics_surface(g_, 1), PELU_ERR_INVALID);
        EXPECT_EQ(free_graphics_surface(g_, 1), PELU_ERR_INVALID);
    });
    EXPECT_EQ(retain_graphics_surface(g_, 1), PELU_UNDEFINED);
    EXPECT_EQ(set_graphics_target(g_, 1, 1), PELU_ERR_INVALID);
    EXPECT_EQ(set_graphics_target(g_, 9, 1), 0);
    EXPECT_EQ(set_graphics_target(g_, -1, 0), 0);
    EXPECT_EQ(g_->surfaces[1].use_count, 1);
}

TEST_F(GraphicsTest, SurfaceTextureIsEightTimesItsSizeWithTheDisplaysCoordinates) {
    const int32_t h = new_graphics_surface(g_, 50, 30);
    ASSERT_EQ(set_graphics_target(g_, h, 1), 0);
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    GLint viewport[4] = {};
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    // GL counts y from the bottom. The viewport is the whole display at eight times its size, 336
    // * 8 = 2688, moved down by 2688 - 240 = 2448 so that its top edge meets the top of the
    // 240-high texture and logical (0, 0) lands in the texture's top left corner.
    EXPECT_EQ(viewport[1], -2448);
    EXPECT_EQ(viewport[2], 2688);
    EXPECT_EQ(viewport[3], 2688);
    auto tex_level = reinterpret_cast<tTexLevelFn>(SDL_GL_GetProcAddress("glGetTexLevelParameteriv"));
    ASSERT_NE(tex_level, nullptr);
    GLint w = 0, hgt = 0;
    // This reads whichever texture is bound to GL_TEXTURE_2D, so it has to come before the drawing
    // below and relies on set_graphics_target leaving the surface's texture bound.
    tex_level(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    tex_level(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &hgt);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(hgt, 240);
    EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Drawn into and drawn back: the top half red, right side up.
    draw_graphics_rect(g_, 0, 0, 0, 0, 50, 15, kRed, kOne);
    set_graphics_target(g_, -1, 0);
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 1344);
    // Cleared after the target is back on the display; glClear on the surface's framebuffer would
    // wipe the red just drawn.
    ClearDisplay();
    push_graphics_matrix(g_);
    translate_graphics(g_, 100, 100, 0);
    EXPECT_EQ(draw_graphics_surface(g_, h), 0);
    pop_graphics_matrix(g_);
    const tDisplayImage image = Snapshot();
    // The surface covers x 100 to 149 and y 100 to 129, so this is its own point (25, 5), within
    // the red rows 0 to 14; y 122 below is its row 22, and x 160 is past its right edge.
    EXPECT_EQ(image.At(125, 105), kRgbRed);
    EXPECT_EQ(image.At(148, 113), kRgbRed);
    // The cleared half is transparent over the background.
    EXPECT_EQ(image.At(125, 122), kRgbBackground);
    EXPECT_EQ(image.At(160, 105), kRgbBackground);
}

TEST_F(GraphicsTest, DisplayTargetWithClearIsTransparentBlack) {
    ClearDisplay();
    set_graphics_target(g_, -1, 1);
    GLfloat colour[4] = {1, 1, 1, 1};
    Qx_ServiceSdl_GlFunctions.glReadPixels(10, 10, 1, 1, GL_RGBA, GL_FLOAT, colour);
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[2], 0.0f);
}

TEST_F(GraphicsTest, EffectsDrawTheSurfaceThroughCopyAndBlur) {
    const int32_t h = new_graphics_surface(g_, 100, 20);
    ASSERT_EQ(set_graphics_target(g_, h, 1), 0);
    draw_graphics_rect(g_, 0, 0, 0, 0, 50, 20, kRed, kOne);
    set_graphics_target(g_, -1, 0);
    auto draw = [&](int32_t effect) {
        g_->effect_shader_type = effect;
        // Along x, a tap every logical pixel out to 8.
        g_->effect_parameter[0] = 8.0f;
        g_->effect_parameter[1] = 1.0f;
        g_->effect_parameter[2] = 1.0f;
        g_->effect_parameter[3] = 0.0f;
        // Texture coordinates run from 0 to 1, so these are the width and height of one logical
        // pixel of the 100 x 20 surface.
        g_->effect_pixel_size[0] = 1.0f / 100.0f;
        g_->effect_pixel_size[1] = 1.0f / 20.0f;
        ClearDisplay();
        push_graphics_matrix(g_);
        translate_graphics(g_, 100, 100, 0);
        EXPECT_EQ(draw_graphics_surface(g_, h), 0);
        pop_graphics_matrix(g_);
        return Snapshot();
    };
    const tDisplayImage copy = draw(EFFECT_COPY_SHADER);
    EXPECT_EQ(copy.At(148, 110), kRgbRed);
    EXPECT_EQ(copy.At(152, 110), kRgbBackground);
    const tDisplayImage blur = draw(EFFECT_BLUR_SHADER);
    // Red spreads a few pixels past the edge and fades inside it.
    EXPECT_GT(blur.At(152, 110)[0], kRgbBackground[0] + 20);
    EXPECT_LT(blur.At(152, 110)[0], 250);
    EXPECT_LT(blur.At(148, 110)[0], 255);
    // The red ends at x 150. This point is 30 pixels inside that edge and 20 from the surface's
    // left side, both beyond the reach of 8, so it stays pure red.
    EXPECT_EQ(blur.At(120, 110), kRgbRed);
    EXPECT_EQ(blur.At(190, 110), kRgbBackground);
    // The effect stays set in the renderer until it is changed, and would apply to later surface
    // draws.
    g_->effect_shader_type = 0;
}
