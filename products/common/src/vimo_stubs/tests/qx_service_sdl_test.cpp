// The window shell on a real (hidden, offscreen when there is no display) GL
// window: start-up, the GL table, presentation, read-back and screenshots.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_display_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/graphics/save_graphics_image.h"
#include "tests/support/fake_sim_control_server.h"
#include "tests/support/qx_test_dirs.h"

namespace {

constexpr int32_t kW = 336;
constexpr int32_t kH = 336;
constexpr int32_t kDeviceH = kH * QX_SDL_DEVICE_SCALE;

typedef void(APIENTRY* tScissorFn)(GLint, GLint, GLsizei, GLsizei);

struct tRgb {
    uint8_t r, g, b;
};

class ServiceSdl : public ::testing::Test {
protected:
    void SetUp() override {
        static bool os_ready = false;
        if (!os_ready) {
            Qx_Vos_Init(nullptr);
            // The same hidden offscreen window whether or not the developer has a
            // display, so pointer and pixel results do not depend on a window system.
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            os_ready = true;
        }
        Qx_ServiceSdl_SetGlProcLoader(nullptr);
        ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", kW, kH, headless_), kqx_ok);
        scissor_ = reinterpret_cast<tScissorFn>(SDL_GL_GetProcAddress("glScissor"));
        ASSERT_NE(scissor_, nullptr);
    }

    // Fills a rectangle of device pixels given from the top of the display.
    void Fill(int32_t x, int32_t y_from_top, int32_t w, int32_t h, tRgb c) {
        const auto& gl = Qx_ServiceSdl_GlFunctions;
        gl.glEnable(GL_SCISSOR_TEST);
        scissor_(x, kDeviceH - y_from_top - h, w, h);
        gl.glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glDisable(GL_SCISSOR_TEST);
    }

    void Clear(tRgb c) {
        Qx_ServiceSdl_GlContextAcquire();
        Qx_ServiceSdl_GlFunctions.glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
        Qx_ServiceSdl_GlFunctions.glClear(GL_COLOR_BUFFER_BIT);
        Qx_ServiceSdl_GlContextRelease();
    }

    // A frame with recognisable corners: the top-left block half white (its top
    // two device rows) and half black, the top-right block white, the
    // bottom-left block red, the rest (10, 20, 30).
    void DrawCorners() {
        Qx_ServiceSdl_GlContextAcquire();
        Fill(0, 0, kW * 4, kDeviceH, {10, 20, 30});
        Fill(0, 0, 4, 4, {0, 0, 0});
        Fill(0, 0, 4, 2, {255, 255, 255});
        Fill((kW - 1) * 4, 0, 4, 4, {255, 255, 255});
        Fill(0, (kH - 1) * 4, 4, 4, {255, 0, 0});
        Qx_ServiceSdl_GlContextRelease();
    }

    // Presents frames (each drawn by draw, if given) until done is set.
    std::thread Presenter(std::atomic<bool>& done, std::function<void(int)> draw = nullptr) {
        return std::thread([&done, draw] {
            for (int i = 0; !done.load(); ++i) {
                if (draw) {
                    draw(i);
                }
                Qx_ServiceSdl_UpdateDisplay(nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }

    // The frame of DrawCorners, as a screenshot reads it back.
    void ExpectCornersInAScreenshot();
    // The frame of DrawCorners, as the PNG writer saves it.
    void ExpectCornersInAPng();

    tScissorFn scissor_ = nullptr;
    bool headless_ = true;
};

std::array<uint8_t, 4> PixelAt(const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
    const uint8_t* p = frame.data() + (static_cast<size_t>(y) * kW + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> TakeScreenshot() {
    std::vector<uint8_t> frame(static_cast<size_t>(kW) * kH * 4);
    Qx_ServiceSdl_ReadPixels(frame.data());
    return frame;
}

TEST_F(ServiceSdl, StartsHeadlessWithEveryGlEntryPoint) {
    EXPECT_FALSE(Qx_ServiceSdl_HasFailed());
    const auto* table = reinterpret_cast<void* const*>(&Qx_ServiceSdl_GlFunctions);
    for (uint32_t i = 0; i < QX_SDL_GL_FUNCTION_COUNT; ++i) {
        EXPECT_NE(table[i], nullptr) << Qx_ServiceSdl_GlFunctionName(i);
    }
    EXPECT_STREQ(Qx_ServiceSdl_GlFunctionName(0), "glTexSubImage2D");
    EXPECT_STREQ(Qx_ServiceSdl_GlFunctionName(65), "glColorMask");
    EXPECT_EQ(Qx_ServiceSdl_GlFunctionName(66), nullptr);

    int32_t w = 0, h = 0, pitch = 0;
    Qx_ServiceSdl_GetFrameSize(&w, &h, &pitch);
    EXPECT_EQ(w, 336);
    EXPECT_EQ(h, 336);
    EXPECT_EQ(pitch, 1344);
    int dw = 0, dh = 0;
    SDL_Window* window = SDL_GetWindowFromID(Qx_ServiceSdl_GetWindowId());
    ASSERT_NE(window, nullptr);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    EXPECT_EQ(dw, 1344);
    EXPECT_EQ(dh, 1344);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Quorix Simulator");
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);
}

TEST_F(ServiceSdl, MissingGlEntryPointFailsTheStart) {
    Qx_ServiceSdl_SetGlProcLoader([](const char* name) -> void* {
        return strcmp(name, "glPixelMapfv") == 0 ? nullptr : SDL_GL_GetProcAddress(name);
    });
    testing::internal::CaptureStdout();
    eQxStatus status = Qx_ServiceSdl_Init("Quorix Simulator", kW, kH, true);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    Qx_ServiceSdl_SetGlProcLoader(nullptr);
    EXPECT_NE(status, kqx_ok);
    EXPECT_TRUE(Qx_ServiceSdl_HasFailed());
    EXPECT_NE(out.find("Couldn't load GL function glPixelMapfv"), std::string::npos) << out;
    EXPECT_NE(out.find("Error on load!!"), std::string::npos);
    // A failed shell runs no event loop, and a screenshot does not wait for a
    // presentation that will never come.
    EXPECT_EQ(Qx_ServiceSdl_RunEventLoop(), kqx_ok);
    std::vector<uint8_t> untouched(static_cast<size_t>(kW) * kH * 4, 0xAB);
    Qx_ServiceSdl_ReadPixels(untouched.data());
    EXPECT_EQ(untouched[0], 0xAB);
}

void ServiceSdl::ExpectCornersInAScreenshot() {
    std::atomic<bool> done{false};
    std::thread presenter = Presenter(done, [this](int) { DrawCorners(); });
    std::vector<uint8_t> frame = TakeScreenshot();
    done = true;
    presenter.join();

    const std::array<uint8_t, 4> half = {127, 127, 127, 255};
    const std::array<uint8_t, 4> white = {255, 255, 255, 255};
    const std::array<uint8_t, 4> red = {255, 0, 0, 255};
    const std::array<uint8_t, 4> body = {10, 20, 30, 255};
    EXPECT_EQ(PixelAt(frame, 0, 0), half);
    EXPECT_EQ(PixelAt(frame, kW - 1, 0), white);
    EXPECT_EQ(PixelAt(frame, 0, kH - 1), red);
    EXPECT_EQ(PixelAt(frame, 1, 0), body);
    EXPECT_EQ(PixelAt(frame, kW / 2, kH / 2), body);
}

TEST_F(ServiceSdl, ReadBackAveragesEachDeviceBlockTopRowFirst) { ExpectCornersInAScreenshot(); }

// Every block of a frame of scattered device pixels reads back as the integer
// mean of its 16 samples (the sum shifted right by 4, never rounded up), in
// the screenshot and in the streamed frame alike.
TEST_F(ServiceSdl, ReadBackIsTheIntegerMeanOfEveryBlock) {
    typedef void(APIENTRY * tWindowPosFn)(GLint, GLint);
    typedef void(APIENTRY * tDrawPixelsFn)(GLsizei, GLsizei, GLenum, GLenum, const void*);
    auto window_pos = reinterpret_cast<tWindowPosFn>(SDL_GL_GetProcAddress("glWindowPos2i"));
    auto draw_pixels = reinterpret_cast<tDrawPixelsFn>(SDL_GL_GetProcAddress("glDrawPixels"));
    ASSERT_NE(window_pos, nullptr);
    ASSERT_NE(draw_pixels, nullptr);
    constexpr int32_t kDeviceW = kW * QX_SDL_DEVICE_SCALE;
    // RGBA rows from the bottom, as GL takes them; alpha 255, so nothing blends.
    std::vector<uint8_t> device(static_cast<size_t>(kDeviceW) * kDeviceH * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < device.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        device[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(seed >> 16);
    }
    // Blocks whose sums sit just below and on a multiple of 16.
    for (int32_t k = 0; k < 16; ++k) {
        const size_t at = (static_cast<size_t>(kDeviceH - 1 - k / 4) * kDeviceW + 8 + k % 4) * 4;
        device[at] = k == 0 ? 15 : 0;     // red sum 15: 0
        device[at + 1] = 255;             // green sum 4080: 255
        device[at + 2] = k < 15 ? 1 : 0;  // blue sum 15: 0
    }
    auto draw = [&](int) {
        Qx_ServiceSdl_GlContextAcquire();
        window_pos(0, 0);
        draw_pixels(kDeviceW, kDeviceH, GL_RGBA, GL_UNSIGNED_BYTE, device.data());
        Qx_ServiceSdl_GlContextRelease();
    };
    FakeSimControl_SetStreaming(true);
    std::atomic<bool> done{false};
    std::thread presenter = Presenter(done, draw);
    std::vector<uint8_t> shot = TakeScreenshot();
    done = true;
    presenter.join();
    FakeSimControl_SetStreaming(false);

    size_t wrong = 0;
    for (int32_t y = 0; y < kH && wrong < 5; ++y) {
        for (int32_t x = 0; x < kW && wrong < 5; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t k = 0; k < 16; ++k) {
                const int32_t row = kDeviceH - 1 - (4 * y + k / 4);
                const uint8_t* p = device.data() + (static_cast<size_t>(row) * kDeviceW + 4 * x + k % 4) * 4;
                for (int c = 0; c < 3; ++c) {
                    sum[c] += p[c];
                }
            }
            const std::array<uint8_t, 4> want = {static_cast<uint8_t>(sum[0] >> 4), static_cast<uint8_t>(sum[1] >> 4),
                                                 static_cast<uint8_t>(sum[2] >> 4), 255};
            if (PixelAt(shot, x, y) != want) {
                ++wrong;
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(PixelAt(shot, 2, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(FakeSimControl_LastFrame(), shot);
}

TEST_F(ServiceSdl, ConcurrentScreenshotsAreServedOneAfterTheOther) {
    // Every presented frame has its own red level, so two requests served by
    // one frame would read the same level.
    std::atomic<bool> done{false};
    std::thread presenter = Presenter(done, [this](int i) { Clear({static_cast<uint8_t>(1 + i % 250), 0, 0}); });
    std::vector<uint8_t> a, b;
    std::thread first([&a] { a = TakeScreenshot(); });
    std::thread second([&b] { b = TakeScreenshot(); });
    first.join();
    second.join();
    done = true;
    presenter.join();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(PixelAt(a, 5, 5)[0], 0);
    EXPECT_NE(PixelAt(b, 5, 5)[0], 0);
    EXPECT_NE(PixelAt(a, 5, 5)[0], PixelAt(b, 5, 5)[0]);
    // The hand-shake is ready again: a third request is served too.
    std::atomic<bool> done2{false};
    std::thread presenter2 = Presenter(done2, [this](int) { Clear({7, 7, 7}); });
    std::vector<uint8_t> c = TakeScreenshot();
    done2 = true;
    presenter2.join();
    EXPECT_EQ(c.size(), a.size());
}

// With the display off no frame comes: a screenshot is then the frame last
// shown (not the buffer an idle frame cleared), and the next one is served too.
TEST_F(ServiceSdl, ScreenshotWithoutANewFrameIsTheFrameLastShown) {
    Clear({40, 50, 60});
    Qx_ServiceSdl_UpdateDisplay(nullptr);
    Clear({0, 0, 255});
    std::vector<uint8_t> shot = TakeScreenshot();
    EXPECT_EQ(PixelAt(shot, 100, 100), (std::array<uint8_t, 4>{40, 50, 60, 255}));
    std::atomic<bool> done{false};
    std::thread presenter = Presenter(done, [this](int) { Clear({7, 8, 9}); });
    shot = TakeScreenshot();
    done = true;
    presenter.join();
    EXPECT_EQ(PixelAt(shot, 100, 100), (std::array<uint8_t, 4>{7, 8, 9, 255}));
}

TEST_F(ServiceSdl, StreamedFrameMatchesAScreenshotOfTheSameFrame) {
    FakeSimControl_SetStreaming(true);
    const uint32_t sent_before = FakeSimControl_FramesSent();
    std::atomic<bool> done{false};
    std::thread presenter = Presenter(done, [this](int) { DrawCorners(); });
    std::vector<uint8_t> shot = TakeScreenshot();
    done = true;
    presenter.join();
    FakeSimControl_SetStreaming(false);
    EXPECT_GT(FakeSimControl_FramesSent(), sent_before);
    EXPECT_EQ(FakeSimControl_LastByteCount(), 336u * 336u * 4u);
    EXPECT_EQ(FakeSimControl_LastFrame(), shot);
    // Without a streaming client nothing is read back for plain presentation.
    const uint32_t sent = FakeSimControl_FramesSent();
    Qx_ServiceSdl_UpdateDisplay(nullptr);
    EXPECT_EQ(FakeSimControl_FramesSent(), sent);
}

TEST_F(ServiceSdl, DisplayOnOffActsOnDisplayOneOnly) {
    struct {
        bool on;
        uint32_t id;
        bool expected;
    } const cases[] = {
        {false, 2, true},
        {false, 1, false},
        {true, 2, false},
        {true, 1, true},
    };
    for (const auto& c : cases) {
        if (c.on) {
            Qx_ServiceSdl_DisplayOn(c.id);
        } else {
            Qx_ServiceSdl_DisplayOff(c.id);
        }
        EXPECT_EQ(Qx_ServiceSdl_IsDisplayOn(), c.expected) << (c.on ? "on " : "off ") << c.id;
    }
}

// The centre pixel of the window's own buffer, as the window system shows it.
tRgb WindowCentre() {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    Qx_ServiceSdl_GlContextAcquire();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.glReadBuffer(GL_FRONT);
    uint8_t p[4] = {};
    gl.glReadPixels(kW * 2, kH * 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    gl.glReadBuffer(GL_BACK);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
    Qx_ServiceSdl_GlContextRelease();
    return {p[0], p[1], p[2]};
}

// A window the window system gives back (restored, uncovered, resized back)
// has lost its pixels; a screen at rest draws no new frame, so the window
// itself must show the frame last presented again.
TEST_F(ServiceSdl, ExposedWindowShowsTheFrameLastPresentedAgain) {
    SDL_Window* window = SDL_GetWindowFromID(Qx_ServiceSdl_GetWindowId());
    SDL_ShowWindow(window);
    ASSERT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);
    ASSERT_NE(Qx_ServiceSdl_DisplayFramebuffer(), 0u) << "frames are drawn into frame buffers";
    Clear({200, 0, 0});
    Qx_ServiceSdl_UpdateDisplay(nullptr);
    // What the window system leaves in the window's buffer after an expose.
    Qx_ServiceSdl_GlContextAcquire();
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    Qx_ServiceSdl_GlContextRelease();
    const tRgb lost = WindowCentre();
    ASSERT_EQ(lost.b, 255) << "the window's buffer is what the window shows";
    // The next frame is being drawn meanwhile; it is not shown before its present.
    Clear({0, 90, 0});

    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event exposed = {};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.windowID = Qx_ServiceSdl_GetWindowId();
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Qx_ServiceSdl_RunEventLoop();

    const tRgb shown = WindowCentre();
    EXPECT_EQ(shown.r, 200);
    EXPECT_EQ(shown.g, 0);
    EXPECT_EQ(shown.b, 0);
    SDL_HideWindow(window);
}

TEST_F(ServiceSdl, NestedGlAcquireKeepsTheContextCurrent) {
    Qx_ServiceSdl_GlContextAcquire();
    Qx_ServiceSdl_GlContextAcquire();
    Qx_ServiceSdl_GlContextRelease();
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr) << "an inner release must not take the context away";
    Qx_ServiceSdl_GlContextRelease();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

// ---- the raw screenshot file ----

std::vector<uint8_t> ReadAll(FILE* file) {
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), file)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

TEST_F(ServiceSdl, RawScreenshotHasHeaderAndRgbPixels) {
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    std::atomic<bool> done{false};
    std::thread presenter = Presenter(done, [this](int) { Clear({200, 100, 50}); });
    FILE* reopened = nullptr;
    eQxStatus status = Qx_Display_WriteRawScreenshot("/system/clusterstorage/bridge_screenshot.dat", &reopened);
    done = true;
    presenter.join();
    ASSERT_EQ(status, kqx_ok);
    ASSERT_NE(reopened, nullptr);
    std::vector<uint8_t> bytes = ReadAll(reopened);
    ASSERT_EQ(bytes.size(), 10u + 338688u);
    const uint8_t header[] = {0xED, 0xFE, 0xCE, 0xFA, 0x50, 0x01, 0x50, 0x01, 0x18, 0x00};
    EXPECT_EQ(memcmp(bytes.data(), header, sizeof(header)), 0);
    EXPECT_EQ(bytes[10], 200);
    EXPECT_EQ(bytes[11], 100);
    EXPECT_EQ(bytes[12], 50);
    EXPECT_EQ(bytes[bytes.size() - 3], 200);

    rewind(reopened);
    uint16_t w = 0, h = 0;
    EXPECT_EQ(Qx_Display_ReadRawScreenshotHeader(reopened, &w, &h), kqx_ok);
    EXPECT_EQ(w, 336);
    EXPECT_EQ(h, 336);
    EXPECT_EQ(ftell(reopened), 10);
    fclose(reopened);
}

TEST(RawScreenshotHeader, RefusesWhatIsNotA24BitScreenshot) {
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
        eQxStatus expected;
    } const cases[] = {
        {"valid", {0xED, 0xFE, 0xCE, 0xFA, 0x02, 0x00, 0x03, 0x00, 0x18, 0x00}, kqx_ok},
        {"32 bits per pixel", {0xED, 0xFE, 0xCE, 0xFA, 0x02, 0x00, 0x03, 0x00, 0x20, 0x00}, kqx_invalid_param},
        {"other magic", {0xEE, 0xFE, 0xCE, 0xFA, 0x02, 0x00, 0x03, 0x00, 0x18, 0x00}, kqx_invalid_param},
        {"zero width", {0xED, 0xFE, 0xCE, 0xFA, 0x00, 0x00, 0x03, 0x00, 0x18, 0x00}, kqx_invalid_param},
        {"zero height", {0xED, 0xFE, 0xCE, 0xFA, 0x02, 0x00, 0x00, 0x00, 0x18, 0x00}, kqx_invalid_param},
        {"short", {0xED, 0xFE, 0xCE, 0xFA, 0x02, 0x00, 0x03}, kqx_invalid_param},
    };
    for (const auto& c : cases) {
        FILE* file = tmpfile();
        ASSERT_NE(file, nullptr);
        fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        rewind(file);
        uint16_t w = 0, h = 0;
        EXPECT_EQ(Qx_Display_ReadRawScreenshotHeader(file, &w, &h), c.expected) << c.what;
        if (c.expected == kqx_ok) {
            EXPECT_EQ(w, 2);
            EXPECT_EQ(h, 3);
        }
        fclose(file);
    }
}

TEST_F(ServiceSdl, ClearScreenIsOpaqueBlack) {
    std::atomic<bool> done{false};
    std::thread presenter = Presenter(done, [this](int) {
        Clear({90, 90, 90});
        Qx_Display_ClearScreen();
    });
    std::vector<uint8_t> frame = TakeScreenshot();
    done = true;
    presenter.join();
    const std::array<uint8_t, 4> black = {0, 0, 0, 255};
    EXPECT_EQ(PixelAt(frame, 100, 100), black);
}

// The drawing engine draws the colour fills of a primitive on the display, moved
// by the origin and cut by the fill's own clip and the execution's; a primitive
// freed and allocated again starts empty.
TEST_F(ServiceSdl, DrawingEngineFillsLandOnTheDisplay) {
    Qx_GfxDriver_SetDisplayFill(Qx_ServiceSdl_FillFrameRect);
    const uint32_t primitive = Qx_GfxDriver_AllocPrimitive(1, 0);
    ASSERT_GE(primitive, 1u);
    struct {
        uint32_t kind;
        tQxGfxDriverRect clip;
        tQxGfxDriverRect destination;
        uint32_t colour;
        uint8_t rest[24];
    } fill = {0, {0, 0, 100, 100}, {0, 0, 100, 100}, 0xFF0000FFu, {}};
    static_assert(sizeof(fill) == 48, "a fill command is 48 bytes");
    ASSERT_EQ(Qx_GfxDriver_AddCommands(primitive, &fill, 1, sizeof(fill)), kqx_ok);
    std::atomic<bool> done{false};
    std::thread presenter = Presenter(done, [primitive](int) {
        Qx_Display_ClearScreen();
        const tQxGfxDriverRect clip = {0, 0, 60, 336};
        const tQxGfxDriverPoint origin = {10, 20};
        (void)Qx_GfxDriver_Execute(primitive, 0, &clip, &origin);
    });
    std::vector<uint8_t> frame = TakeScreenshot();
    done = true;
    presenter.join();
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, black = {0, 0, 0, 255};
    EXPECT_EQ(PixelAt(frame, 10, 20), red);
    EXPECT_EQ(PixelAt(frame, 59, 119), red);
    EXPECT_EQ(PixelAt(frame, 60, 50), black);   // cut by the clip
    EXPECT_EQ(PixelAt(frame, 50, 120), black);  // below the moved rectangle
    EXPECT_EQ(PixelAt(frame, 9, 50), black);
    EXPECT_EQ(Qx_GfxDriver_FreePrimitive(primitive), kqx_ok);
    const uint32_t again = Qx_GfxDriver_AllocPrimitive(1, 0);
    EXPECT_EQ(again, primitive);
    done = false;
    presenter = Presenter(done, [again](int) {
        Qx_Display_ClearScreen();
        (void)Qx_GfxDriver_Execute(again, 0, nullptr, nullptr);
    });
    frame = TakeScreenshot();
    done = true;
    presenter.join();
    EXPECT_EQ(PixelAt(frame, 20, 30), black);
    EXPECT_EQ(Qx_GfxDriver_FreePrimitive(again), kqx_ok);
    Qx_GfxDriver_SetDisplayFill(nullptr);
}

// ---- the display as PNG ----

struct tFakeGlue {
    uint32_t magic = PELU_GLUE_MAGIC;
    uint8_t rest[60] = {};
};

void ServiceSdl::ExpectCornersInAPng() {
    DrawCorners();
    Qx_ServiceSdl_UpdateDisplay(nullptr);
    // Every frame starts by clearing the buffer it draws into, also one that
    // then finds nothing to draw: the picture is still the frame shown.
    Qx_ServiceSdl_ClearFrame(0.0f, 0.0f, 1.0f);

    tFakeGlue glue;
    PELUgraphics graphics = {reinterpret_cast<PELUglueContext*>(&glue), kW, kH};
    const std::string path = QxTest_WorkDir() + "/display.png";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    Qx_ServiceSdl_GlContextAcquire();
    int32_t status = save_graphics_image(&graphics, file);
    Qx_ServiceSdl_GlContextRelease();
    fclose(file);
    ASSERT_EQ(status, 0);

    // The header as stored: 8 bits per sample, colour type 2 (RGB, no alpha).
    FILE* stored = fopen(path.c_str(), "rb");
    ASSERT_NE(stored, nullptr);
    uint8_t ihdr[26] = {};
    ASSERT_EQ(fread(ihdr, 1, sizeof(ihdr), stored), sizeof(ihdr));
    fclose(stored);
    EXPECT_EQ(memcmp(ihdr + 12, "IHDR", 4), 0);
    EXPECT_EQ(ihdr[24], 8) << "bit depth";
    EXPECT_EQ(ihdr[25], 2) << "colour type";

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    EXPECT_EQ(image.width, 336u);
    EXPECT_EQ(image.height, 336u);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, static_cast<png_uint_32>(PNG_FORMAT_FLAG_COLOR));
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;
    auto at = [&](int x, int y) {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kW + x) * 3;
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0, 0), (std::array<uint8_t, 3>{127, 127, 127}));
    EXPECT_EQ(at(kW - 1, 0), (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(at(0, kH - 1), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(at(kW / 2, kH / 2), (std::array<uint8_t, 3>{10, 20, 30}));
}

TEST_F(ServiceSdl, SavedPngIsTheDisplayInRgbTopRowFirst) { ExpectCornersInAPng(); }

// A window on a desktop too small for the device size (the test stands in the
// desktop's usable bounds), at each smaller scale: the frame, its read-back,
// screenshots and saved images stay exactly those of the device-size window.
int g_usable_side = 0;

bool SmallDesktop(SDL_Rect* out) {
    *out = {0, 0, g_usable_side, g_usable_side};
    return true;
}

class ServiceSdlScaled : public ServiceSdl, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        g_usable_side = kW * GetParam() + kW - 1;  // just short of the next multiple
        Qx_ServiceSdl_SetUsableBoundsSource(SmallDesktop);
        headless_ = false;
        ServiceSdl::SetUp();
    }
    void TearDown() override { Qx_ServiceSdl_SetUsableBoundsSource(nullptr); }
};

TEST_P(ServiceSdlScaled, WindowIsTheLargestMultipleThatFitsOverADeviceSizeFrame) {
    SDL_Window* window = SDL_GetWindowFromID(Qx_ServiceSdl_GetWindowId());
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, kW * GetParam());
    EXPECT_EQ(h, kH * GetParam());
    EXPECT_EQ(Qx_ServiceSdl_GetWindowScale(), GetParam());
    EXPECT_NE(Qx_ServiceSdl_DisplayFramebuffer(), 0u);
    int32_t fw = 0, fh = 0, pitch = 0;
    Qx_ServiceSdl_GetFrameSize(&fw, &fh, &pitch);
    EXPECT_EQ(fw, kW);
    EXPECT_EQ(fh, kH);
    EXPECT_EQ(pitch, kW * 4);
}

TEST_P(ServiceSdlScaled, ReadBackIsThatOfTheDeviceSizeFrame) { ExpectCornersInAScreenshot(); }

TEST_P(ServiceSdlScaled, SavedPngIsThatOfTheDeviceSizeFrame) { ExpectCornersInAPng(); }

INSTANTIATE_TEST_SUITE_P(Scales, ServiceSdlScaled, ::testing::Values(3, 2, 1));

TEST(WindowScale, FitsTheLargestMultipleOfTheDisplay) {
    const struct {
        int32_t usable_w, usable_h, scale;
    } cases[] = {
        {2560, 1440, 4}, {1344, 1344, 4}, {1343, 2000, 3}, {1920, 1080, 3}, {1920, 1008, 3}, {1920, 1007, 2},
        {1366, 768, 2},  {800, 600, 1},   {336, 336, 1},   {200, 100, 1},   {0, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Qx_ServiceSdl_FitWindowScale(336, 336, c.usable_w, c.usable_h), c.scale)
            << c.usable_w << "x" << c.usable_h;
    }
}

TEST(WindowScale, WindowPointsMapBackToTheDevicePixelsTheyShow) {
    const struct {
        int32_t window, scale, device;
    } cases[] = {
        {0, 3, 0},      {3, 3, 4},      {1007, 3, 1342}, {100, 2, 200},
        {671, 2, 1342}, {335, 1, 1340}, {400, 4, 400},   {1343, 4, 1343},
    };
    for (const auto& c : cases) {
        const int32_t device = Qx_ServiceSdl_WindowToDevice(c.window, c.scale);
        EXPECT_EQ(device, c.device) << c.window << " at " << c.scale;
        // Every window pixel lands on the display pixel under it.
        EXPECT_EQ(device / QX_SDL_DEVICE_SCALE, c.window / c.scale) << c.window << " at " << c.scale;
    }
}

TEST_F(ServiceSdl, SaveGraphicsImageRefusesAMissingRendererOrFile) {
    tFakeGlue glue;
    PELUgraphics graphics = {reinterpret_cast<PELUglueContext*>(&glue), kW, kH};
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_graphics_image(nullptr, stdout), 22);
    EXPECT_EQ(save_graphics_image(&graphics, nullptr), 22);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("save_graphics_image"), std::string::npos);
}

// The encoder's writes land in the stream's buffer: a device that refuses them
// shows only when the buffer is written out, and must not pass for a picture.
TEST_F(ServiceSdl, SavedPngThatCannotBeWrittenFailsAndLeavesNoFile) {
    DrawCorners();
    Qx_ServiceSdl_UpdateDisplay(nullptr);
    tFakeGlue glue;
    PELUgraphics graphics = {reinterpret_cast<PELUglueContext*>(&glue), kW, kH};
    struct Case {
        const char* what;
        std::string path;
        rlim_t size_limit;  // RLIM_INFINITY: none
        bool leaves_file;
    };
    const Case cases[] = {
        {"a full device", "/dev/full", RLIM_INFINITY, true},
        {"a file-size limit", QxTest_WorkDir() + "/limited.png", 64, false},
    };
    for (const Case& c : cases) {
        FILE* file = fopen(c.path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << c.what;
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit limit = saved;
        limit.rlim_cur = c.size_limit;
        void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        testing::internal::CaptureStdout();
        Qx_ServiceSdl_GlContextAcquire();
        int32_t status = save_graphics_image(&graphics, file);
        Qx_ServiceSdl_GlContextRelease();
        fclose(file);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, old_handler);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 22) << c.what;
        EXPECT_NE(out.find("save_graphics_image"), std::string::npos) << c.what;
        struct stat st;
        EXPECT_EQ(stat(c.path.c_str(), &st) == 0, c.leaves_file) << c.what;
    }
}

// With no window there is no frame to read: the bridge must get an error, not a
// 0 x 0 picture, and no file may be left for it to stream.
TEST_F(ServiceSdl, RawScreenshotWithoutAWindowFailsAndLeavesNoFile) {
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_ServiceSdl_SetGlProcLoader([](const char* name) -> void* {
        return strcmp(name, "glPixelMapfv") == 0 ? nullptr : SDL_GL_GetProcAddress(name);
    });
    testing::internal::CaptureStdout();
    eQxStatus init = Qx_ServiceSdl_Init("Quorix Simulator", kW, kH, true);
    testing::internal::GetCapturedStdout();
    Qx_ServiceSdl_SetGlProcLoader(nullptr);
    EXPECT_NE(init, kqx_ok);
    const char* path = "/system/clusterstorage/bridge_screenshot.dat";
    char host[kQxVfsHostPathMax];
    ASSERT_EQ(Qx_Vfs_ResolveHostPath(path, host, nullptr), kqx_ok);
    remove(host);  // an earlier test's capture in this process
    FILE* reopened = nullptr;
    EXPECT_EQ(Qx_Display_WriteRawScreenshot(path, &reopened), kqx_error);
    EXPECT_EQ(Qx_Display_WriteRawScreenshot(path, nullptr), kqx_error);
    EXPECT_EQ(reopened, nullptr);
    struct stat st;
    EXPECT_NE(stat(host, &st), 0) << host;
}

}  // namespace
