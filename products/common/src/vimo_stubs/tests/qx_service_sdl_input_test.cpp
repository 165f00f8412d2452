// Window input: SDL events pushed into the queue and run through the event loop
// become touches, hovers, button presses and key callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "products/common/src/vimo_stubs/qx_drivers_button_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/qx_test_wait.h"

namespace {

struct tTouch {
    uint16_t flags, x, y;
    bool operator==(const tTouch& o) const { return flags == o.flags && x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& os, const tTouch& t) {
    return os << "{0x" << std::hex << t.flags << std::dec << ", " << t.x << ", " << t.y << "}";
}

struct tKey {
    int32_t event, code, modifiers;
    bool operator==(const tKey& o) const { return event == o.event && code == o.code && modifiers == o.modifiers; }
};
std::ostream& operator<<(std::ostream& os, const tKey& k) {
    return os << "(" << k.event << ", " << k.code << ", " << k.modifiers << ")";
}

std::mutex g_mutex;
std::vector<tTouch> g_touches;
std::vector<std::pair<uint16_t, uint16_t>> g_hovers;
std::vector<tKey> g_keys;
std::vector<std::pair<uint32_t, uint8_t>> g_buttons;
int g_fingers = 2;

void RecordTouch(tQxTouchEvent* touch, uint32_t, uint32_t, uint32_t) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_touches.push_back({touch->flags, touch->x, touch->y});
}

eQxStatus RecordHover(uint32_t, uint16_t x, uint16_t y) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hovers.emplace_back(x, y);
    return kqx_ok;
}

eQxStatus RecordKey(int32_t event, int32_t code, int32_t modifiers) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_keys.push_back({event, code, modifiers});
    return kqx_ok;
}

eQxStatus RecordButton(uint32_t button, uint8_t pressed) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_buttons.emplace_back(button, pressed);
    return kqx_ok;
}

constexpr uint16_t kDown = QX_TOUCH_PHASE_DOWN;
constexpr uint16_t kMove = QX_TOUCH_PHASE_MOVE;
constexpr uint16_t kUp = QX_TOUCH_PHASE_UP;

class WindowInput : public ::testing::Test {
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
        ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, true), kqx_ok);
        window_ = SDL_GetWindowFromID(Qx_ServiceSdl_GetWindowId());
        Qx_ServiceSdl_RegisterTouchCallback(RecordTouch);
        Qx_ServiceSdl_RegisterTouchObserver(RecordHover);
        Qx_ServiceSdl_RegisterKeyCallback(RecordKey);
        Qx_ServiceSdl_SetFingerCountSource([](SDL_TouchID) { return g_fingers; });
        Qx_ButtonDriver_Init();
        Qx_ButtonDriver_RegisterCallback(nullptr, RecordButton);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Reset();
    }

    void TearDown() override { Qx_ServiceSdl_SetFingerCountSource(nullptr); }

    static void Reset() {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_touches.clear();
        g_hovers.clear();
        g_keys.clear();
        g_buttons.clear();
        g_fingers = 2;
    }

    // Puts the pointer at a window point, as the trackpad and wheel rules read it.
    void PointAt(int x, int y) {
        SDL_WarpMouseInWindow(window_, x, y);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Runs the loop over the events, then the quit event.
    void Run(std::vector<SDL_Event> events) {
        for (SDL_Event& e : events) {
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        Qx_ServiceSdl_RunEventLoop();
    }

    SDL_Event Button(uint32_t type, uint8_t button, int x, int y) {
        SDL_Event e = {};
        e.type = type;
        e.button.windowID = Qx_ServiceSdl_GetWindowId();
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    SDL_Event Motion(int x, int y, uint32_t state) {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = Qx_ServiceSdl_GetWindowId();
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = state;
        return e;
    }

    static SDL_Event Key(uint32_t type, SDL_Keycode sym, uint16_t mod) {
        SDL_Event e = {};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }

    static SDL_Event Finger(uint32_t type, SDL_FingerID id, float dx, float dy) {
        SDL_Event e = {};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.dx = dx;
        e.tfinger.dy = dy;
        return e;
    }

    static std::vector<tTouch> Touches() {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_touches;
    }

    SDL_Window* window_ = nullptr;
};

TEST_F(WindowInput, LeftClickTouchesDownThenUpInDisplayPixels) {
    Run({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 800), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 400, 800)});
    EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 100, 200}, {kUp, 100, 200}}));
    EXPECT_TRUE(g_hovers.empty());
}

TEST_F(WindowInput, MotionWithoutAButtonOnlyHovers) {
    Run({Motion(48, 136, 0), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 50, 138), Motion(52, 140, SDL_BUTTON_RMASK),
         Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 52, 140)});
    EXPECT_EQ(g_hovers, (std::vector<std::pair<uint16_t, uint16_t>>{{12, 34}}));
    EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 12, 34}, {kMove, 13, 35}, {kUp, 13, 35}}));
}

// The panel has one finger: a second button during a drag changes nothing,
// and only the last release lifts the finger.
TEST_F(WindowInput, SecondButtonDuringADragNeitherRestartsNorEndsTheTouch) {
    Run({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 800), Motion(480, 800, SDL_BUTTON_LMASK),
         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 480, 800), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 480, 800),
         Motion(800, 800, SDL_BUTTON_LMASK), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 800, 800),
         Motion(820, 800, 0)});
    EXPECT_EQ(Touches(),
              (std::vector<tTouch>{{kDown, 100, 200}, {kMove, 120, 200}, {kMove, 200, 200}, {kUp, 200, 200}}));
    EXPECT_EQ(g_hovers, (std::vector<std::pair<uint16_t, uint16_t>>{{205, 200}}));
}

// A window hidden or minimised mid-drag never gets the button's release: the
// finger lifts where it was, and once the window is back the pointer only
// hovers, though SDL still reports the button held in its motion events.
TEST_F(WindowInput, HidingTheWindowMidDragLiftsTheTouch) {
    for (const SDL_WindowEventID lost : {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED}) {
        SCOPED_TRACE(lost == SDL_WINDOWEVENT_HIDDEN ? "hidden" : "minimised");
        Reset();
        SDL_Event gone = {};
        gone.type = SDL_WINDOWEVENT;
        gone.window.windowID = Qx_ServiceSdl_GetWindowId();
        gone.window.event = lost;
        Run({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 800), Motion(600, 800, SDL_BUTTON_LMASK), gone,
             Motion(880, 804, SDL_BUTTON_LMASK), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 880, 804)});
        EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 100, 200}, {kMove, 150, 200}, {kUp, 150, 200}}));
        EXPECT_EQ(g_hovers, (std::vector<std::pair<uint16_t, uint16_t>>{{220, 201}}));
        // The next press is a touch of its own.
        Reset();
        Run({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 40, 40), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 40, 40)});
        EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 10, 10}, {kUp, 10, 10}}));
    }
}

// A captured drag goes on outside the window: its positions stay on the
// panel's edge instead of wrapping around in the record's unsigned fields.
TEST_F(WindowInput, DragOutsideTheWindowStaysOnThePanelEdge) {
    struct {
        const char* name;
        int x, y;  // window point the drag goes to and is released at
        tTouch move, up;
    } const cases[] = {
        {"past the right and bottom edges", 1500, 1400, {kMove, 335, 335}, {kUp, 335, 335}},
        {"past the left and top edges", -30, -5, {kMove, 0, 0}, {kUp, 0, 0}},
        {"left of the window, level with the start", -200, 800, {kMove, 0, 200}, {kUp, 0, 200}},
        {"just inside the last pixel", 1343, 1343, {kMove, 335, 335}, {kUp, 335, 335}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Run({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 800), Motion(c.x, c.y, SDL_BUTTON_LMASK),
             Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, c.x, c.y)});
        EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 100, 200}, c.move, c.up}));
    }
}

TEST_F(WindowInput, ClickWithoutTouchCallbackIsReportedTwice) {
    Qx_ServiceSdl_RegisterTouchCallback(nullptr);
    testing::internal::CaptureStdout();
    Run({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, 4), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 4, 4)});
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "touch event cb not registered yet, ignore\n";
    size_t first = out.find(line);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(line, first + line.size()), std::string::npos) << out;
}

TEST_F(WindowInput, WheelStepsSwipeFromThePointerAndLiftAfterThePause) {
    PointAt(400, 800);
    int px = 0, py = 0;
    SDL_GetMouseState(&px, &py);
    ASSERT_EQ(px, 400);
    ASSERT_EQ(py, 800);
    std::vector<SDL_Event> steps;
    for (int i = 0; i < 3; ++i) {
        SDL_Event e = {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = Qx_ServiceSdl_GetWindowId();
        e.wheel.y = 1;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        steps.push_back(e);
    }
    const auto start = std::chrono::steady_clock::now();
    Run(steps);
    // The gesture lifts on the timer's event; wait for it with a generous bound.
    while (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT) == 0 && Touches().size() < 5 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Run({});
    const auto lifted = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 100, 200},
                                              {kMove, 100, (800 - 21) / 4},
                                              {kMove, 100, (800 - 42) / 4},
                                              {kMove, 100, (800 - 63) / 4},
                                              {kUp, 100, (800 - 63) / 4}}));
    EXPECT_GE(lifted, std::chrono::milliseconds(90));
    // The lift also reports where the pointer rests.
    EXPECT_EQ(g_hovers, (std::vector<std::pair<uint16_t, uint16_t>>{{100, 200}}));
}

TEST_F(WindowInput, TrackpadDragNeedsTwoFingersAndFollowsTheActiveOne) {
    PointAt(400, 800);
    // The first finger lands while the trackpad still counts one finger: ignored.
    g_fingers = 1;
    Run({Finger(SDL_FINGERDOWN, 7, 0, 0), Finger(SDL_FINGERMOTION, 7, 0.1f, 0)});
    EXPECT_TRUE(Touches().empty()) << "a one-finger drag is ignored";

    // The second finger makes two: it starts the touch at the pointer and is
    // the only one followed; a mouse click meanwhile changes nothing.
    g_fingers = 2;
    Run({Finger(SDL_FINGERDOWN, 8, 0, 0), Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f),
         Finger(SDL_FINGERMOTION, 8, 0.04f, 0.1f), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0),
         Finger(SDL_FINGERUP, 7, 0, 0), Finger(SDL_FINGERUP, 8, 0, 0)});
    EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 100, 200}, {kMove, 110, 217}, {kUp, 110, 217}}));
}

TEST_F(WindowInput, TrackpadLiftsOnAnyFingerOnceAtMostOneIsLeft) {
    PointAt(400, 800);
    g_fingers = 2;
    Run({Finger(SDL_FINGERDOWN, 8, 0, 0), Finger(SDL_FINGERMOTION, 8, 0.04f, 0.1f)});
    // Finger 7 was never followed, but with one finger left the gesture ends;
    // after that no finger is active and a further lift is ignored.
    g_fingers = 1;
    Run({Finger(SDL_FINGERUP, 7, 0, 0), Finger(SDL_FINGERUP, 8, 0, 0)});
    EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 100, 200}, {kMove, 110, 217}, {kUp, 110, 217}}));
}

TEST_F(WindowInput, WheelSwipeAfterATrackpadDragStartsAtThePointer) {
    PointAt(400, 800);
    g_fingers = 2;
    Run({Finger(SDL_FINGERDOWN, 8, 0, 0), Finger(SDL_FINGERMOTION, 8, 0.04f, 0.1f), Finger(SDL_FINGERUP, 8, 0, 0)});
    Reset();
    g_fingers = 0;
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = Qx_ServiceSdl_GetWindowId();
    wheel.wheel.y = 1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Run({wheel});
    // Lets the swipe lift on its timer, so that no gesture is left for a later test.
    EXPECT_TRUE(QxTest_WaitUntil([this] {
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT) > 0) Run({});
        return Touches().size() >= 3;
    }));
    const std::vector<tTouch> touches = Touches();
    ASSERT_GE(touches.size(), 2u);
    EXPECT_EQ(touches[0], (tTouch{kDown, 100, 200}));
    EXPECT_EQ(touches[1], (tTouch{kMove, 100, (800 - 21) / 4})) << "the drag's offset is not carried over";
}

TEST_F(WindowInput, KeysReachTheKeyCallbackWithMappedCodesAndModifiers) {
    struct {
        SDL_Event event;
        tKey expected;
    } const cases[] = {
        {Key(SDL_KEYDOWN, SDLK_F3, 0), {9, 4032, 0}},
        {Key(SDL_KEYUP, SDLK_F3, KMOD_LSHIFT), {65, 4032, 1}},
        {Key(SDL_KEYDOWN, SDLK_F8, KMOD_RCTRL | KMOD_LALT), {9, 4037, 6}},
        {Key(SDL_KEYDOWN, SDLK_HOME, 0), {9, 3920, 0}},
        {Key(SDL_KEYDOWN, SDLK_PAGEDOWN, 0), {9, 3926, 0}},
        {Key(SDL_KEYDOWN, SDLK_DELETE, 0), {9, 127, 0}},
        {Key(SDL_KEYDOWN, SDLK_a, KMOD_RSHIFT), {9, 'a', 1}},
    };
    std::vector<SDL_Event> events;
    std::vector<tKey> expected;
    for (const auto& c : cases) {
        events.push_back(c.event);
        expected.push_back(c.expected);
    }
    Run(events);
    EXPECT_EQ(g_keys, expected);
}

TEST_F(WindowInput, EscapeAndXPressTheHardwareButtonOnly) {
    Run({Key(SDL_KEYDOWN, SDLK_ESCAPE, 0), Key(SDL_KEYUP, SDLK_ESCAPE, 0), Key(SDL_KEYDOWN, SDLK_x, 0)});
    EXPECT_TRUE(g_keys.empty());
    EXPECT_EQ(g_buttons, (std::vector<std::pair<uint32_t, uint8_t>>{{1, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(Qx_ButtonDriver_IsReleased(1), 0);
}

// Escape down and up within one pass of the loop is still a press of the
// watch's button, long enough for the button service not to take it for
// contact bounce (which lasts under 10 ms); a held key's repeats press nothing more.
TEST_F(WindowInput, EscapeTappedWithinOnePassIsAPressThatLasts) {
    uint32_t down_ms = 0;
    uint32_t up_ms = 0;
    Qx_ButtonDriver_Init();
    static uint32_t* s_down = nullptr;
    static uint32_t* s_up = nullptr;
    s_down = &down_ms;
    s_up = &up_ms;
    Qx_ButtonDriver_RegisterCallback(nullptr, [](uint32_t button, uint8_t pressed) {
        (pressed != 0 ? *s_down : *s_up) = Qx_Vos_GetTicksMs();
        return RecordButton(button, pressed);
    });
    SDL_Event repeat = Key(SDL_KEYDOWN, SDLK_ESCAPE, 0);
    repeat.key.repeat = 1;
    SDL_Event idle = {};
    idle.type = SDL_USEREVENT;
    Run({Key(SDL_KEYDOWN, SDLK_ESCAPE, 0), repeat, Key(SDL_KEYUP, SDLK_ESCAPE, 0), idle});
    EXPECT_EQ(g_buttons, (std::vector<std::pair<uint32_t, uint8_t>>{{1, 1}, {1, 0}}));
    EXPECT_GE(up_ms - down_ms, 10u) << "a press of no length is lost as bounce";
    EXPECT_EQ(Qx_ButtonDriver_IsReleased(1), 1);
}

TEST_F(WindowInput, ClosingTheWindowCallsTheKeyCallbackWithThePseudoKey) {
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = Qx_ServiceSdl_GetWindowId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Run({close});
    ASSERT_EQ(g_keys.size(), 1u);
    EXPECT_EQ(g_keys[0].event, 0);
    EXPECT_EQ(g_keys[0].code, 0xDEAD);
}

TEST_F(WindowInput, ClosingTheWindowAsksTheLauncherToStop) {
    tQxVosMsgQueueHandle launcher = Qx_Vos_MsgQueueCreate("launcherQ", 4, 16);
    ASSERT_GT(launcher, 0);
    FakeLauncher_SetQueue(launcher);
    Qx_ServiceKey_Init();
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = Qx_ServiceSdl_GetWindowId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Run({close});
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    uint8_t payload[16];
    ASSERT_EQ(Qx_Vos_MsgQueueReceive(launcher, 5000, &type, &subtype, &time, payload, sizeof(payload), nullptr),
              kqx_ok);
    EXPECT_EQ(type, kqx_msg_launcher);
    EXPECT_EQ(subtype, FakeLauncher_StopSubtype());
    Qx_ServiceKey_Deinit();
    FakeLauncher_SetQueue(0);
    Qx_Vos_MsgQueueDelete(launcher);
}

// On a 1920 x 1080 desktop the window is 1008 x 1008: three window pixels per
// display pixel, and each pointer position goes to the display pixel under it.
TEST_F(WindowInput, PointerInAScaledWindowTouchesTheDisplayPixelUnderIt) {
    Qx_ServiceSdl_SetUsableBoundsSource([](SDL_Rect* out) {
        *out = {0, 0, 1920, 1080};
        return true;
    });
    ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, false), kqx_ok);
    Qx_ServiceSdl_SetUsableBoundsSource(nullptr);
    window_ = SDL_GetWindowFromID(Qx_ServiceSdl_GetWindowId());
    ASSERT_EQ(Qx_ServiceSdl_GetWindowScale(), 3);
    Run({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 600), Motion(1007, 1007, SDL_BUTTON_LMASK),
         Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1007, 1007), Motion(2, 5, 0)});
    EXPECT_EQ(Touches(), (std::vector<tTouch>{{kDown, 100, 200}, {kMove, 335, 335}, {kUp, 335, 335}}));
    EXPECT_EQ(g_hovers, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 1}}));
}

std::atomic<int> g_redraws{0};

// The redraw switch (the display-on flag of display 1) gates every redraw
// tick, those of quiet waits included, so a screen at rest gets none.
TEST_F(WindowInput, RedrawTicksComeOnlyWhileSwitchedOn) {
    struct tCase {
        bool on;
        int redraws;  // after the quit event, and at the quiet wait that ends the loop
    };
    for (const tCase& c : {tCase{true, 2}, tCase{false, 0}}) {
        g_redraws = 0;
        Qx_ServiceSdl_RegisterRedrawCallback([](uint32_t flags) { g_redraws += flags == 1 ? 1 : 100; });
        (void)(c.on ? Qx_ServiceSdl_DisplayOn(1) : Qx_ServiceSdl_DisplayOff(1));
        Run({});
        Qx_ServiceSdl_RegisterRedrawCallback(nullptr);
        EXPECT_EQ(g_redraws.load(), c.redraws) << "switched " << (c.on ? "on" : "off");
    }
    (void)Qx_ServiceSdl_DisplayOn(1);
}

TEST_F(WindowInput, ResizeKeepsThePanelSize) {
    SDL_SetWindowSize(window_, 700, 500);
    SDL_Event resized = {};
    resized.type = SDL_WINDOWEVENT;
    resized.window.windowID = Qx_ServiceSdl_GetWindowId();
    resized.window.event = SDL_WINDOWEVENT_RESIZED;
    resized.window.data1 = 700;
    resized.window.data2 = 500;
    Run({resized});
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 1344);
    EXPECT_EQ(h, 1344);
    int32_t fw = 0, fh = 0, pitch = 0;
    Qx_ServiceSdl_GetFrameSize(&fw, &fh, &pitch);
    EXPECT_EQ(fw, 336);
    EXPECT_EQ(fh, 336);
}

}  // namespace
