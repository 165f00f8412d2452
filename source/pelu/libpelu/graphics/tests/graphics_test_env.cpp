/*
 * Builds the hidden window, the cache and the renderer around each test, and turns the display
 * into pixels a test can compare. SetUp makes the window, then the cache environment, then takes
 * the GL context and creates the renderer on it; TearDown undoes the last three in reverse, so the
 * renderer goes while the context is still held. Snapshot goes through a PNG file, which puts the
 * saving code under test as well. GlCallCounter swaps one entry of the shared GL function table
 * for a counting function that passes the call on.
 */
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/graphics/save_graphics_image.h"

void GraphicsTest::SetUp() {
    Qx_Vos_Init(nullptr);
    // The same hidden offscreen window whatever display the developer has.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", kDisplay, kDisplay, true), kqx_ok);
    CacheTestEnv::SetUp();
    Qx_ServiceSdl_GlContextAcquire();
    g_ = create_graphics(ctx_, kDisplay, kDisplay, 32, 0, 0, 0);
    ASSERT_NE(g_, nullptr);
}

void GraphicsTest::TearDown() {
    // A fatal failure in SetUp skips the test body but not TearDown, so the renderer may not exist
    // here.
    if (g_ != nullptr) {
        EXPECT_EQ(delete_graphics(g_), 0);
    }
    Qx_ServiceSdl_GlContextRelease();
    CacheTestEnv::TearDown();
}

void GraphicsTest::ClearDisplay() {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glClearColor(kRgbBackground[0] / 255.0f, kRgbBackground[1] / 255.0f, kRgbBackground[2] / 255.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
}

tDisplayImage GraphicsTest::Snapshot() {
    Qx_ServiceSdl_UpdateDisplay(nullptr);
    tDisplayImage image;
    FILE* file = fopen("display.png", "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) {
        return image;
    }
    EXPECT_EQ(save_graphics_image(g_, file), 0);
    fclose(file);
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_file(&png, "display.png"), 0);
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: 336 * 336 * 3 = 338688 bytes.
    png.format = PNG_FORMAT_RGB;
    EXPECT_EQ(png.width, static_cast<png_uint_32>(kDisplay));
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    EXPECT_NE(png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr), 0);
    return image;
}

namespace {

int32_t s_counts[4] = {};
tQxServiceSdlGlFunctions s_real = {};

void APIENTRY prv_count_tex_sub_image(GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h,
                                      const void* i) {
    ++s_counts[GlCallCounter::kTexSubImage];
    s_real.glTexSubImage2D(a, b, c, d, e, f, g, h, i);
}

void APIENTRY prv_count_draw_elements(GLenum a, GLsizei b, GLenum c, const void* d) {
    ++s_counts[GlCallCounter::kDrawElements];
    s_real.glDrawElements(a, b, c, d);
}

void APIENTRY prv_count_link_program(GLuint program) {
    ++s_counts[GlCallCounter::kLinkProgram];
    s_real.glLinkProgram(program);
}

void APIENTRY prv_count_flush() {
    ++s_counts[GlCallCounter::kFlush];
    s_real.glFlush();
}

}  // namespace

GlCallCounter::GlCallCounter(eWhich which) : which_(which) {
    // The table is copied before the swap, so the hooks can reach the real functions. Counters
    // must not overlap: a second one would save the first one's hook as real, and that hook would
    // then call itself.
    s_real = Qx_ServiceSdl_GlFunctions;
    s_counts[which] = 0;
    auto& gl = Qx_ServiceSdl_GlFunctions;
    switch (which) {
        case kTexSubImage: gl.glTexSubImage2D = prv_count_tex_sub_image; break;
        case kDrawElements: gl.glDrawElements = prv_count_draw_elements; break;
        case kLinkProgram: gl.glLinkProgram = prv_count_link_program; break;
        case kFlush: gl.glFlush = prv_count_flush; break;
    }
}

GlCallCounter::~GlCallCounter() { Qx_ServiceSdl_GlFunctions = s_real; }

int32_t GlCallCounter::count() const { return s_counts[which_]; }

std::ostream& operator<<(std::ostream& out, const tRgb& rgb) {
    return out << "(" << int{rgb[0]} << ", " << int{rgb[1]} << ", " << int{rgb[2]} << ")";
}
