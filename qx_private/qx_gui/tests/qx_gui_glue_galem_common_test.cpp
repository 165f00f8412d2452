// The host side of the glue: context, timers, callbacks and event entry points,
// the cross-thread signal, values, vibration and the bad-context reports.
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_syslog.h"

namespace {

constexpr int32_t kWindow = 9;

// What the window manager was asked.
struct tInvalidation {
    int32_t window;
    bool whole;
    uint32_t delay;
};
std::vector<tInvalidation> g_invalidations;
tQxGuiGlueRect g_window_rect = {12, 34, 200, 100};
eQxStatus g_window_rect_status = kqx_ok;

eQxStatus FakeInvalidate(int32_t window, const tQxGuiGlueRect* rect, uint32_t delay_ms) {
    g_invalidations.push_back({window, rect == nullptr, delay_ms});
    return kqx_ok;
}

eQxStatus FakeWindowRect(int32_t window, tQxGuiGlueRect* rect) {
    if (g_window_rect_status == kqx_ok) {
        *rect = g_window_rect;
    }
    return g_window_rect_status;
}

// Every library callback the host called, as text.
std::vector<std::string> g_calls;

void Record(const std::string& call) { g_calls.push_back(call); }

int32_t OnMouse(PELUglueContext*, uint32_t, int32_t button, int32_t state, int32_t x, int32_t y) {
    Record("mouse(" + std::to_string(button) + "," + std::to_string(state) + ") " + std::to_string(x) + "," +
           std::to_string(y));
    return 0;
}
int32_t OnMotion(PELUglueContext*, uint32_t, int32_t x, int32_t y) {
    Record("motion " + std::to_string(x) + "," + std::to_string(y));
    return 0;
}
int32_t OnPassive(PELUglueContext*, uint32_t, int32_t x, int32_t y) {
    Record("passive " + std::to_string(x) + "," + std::to_string(y));
    return 0;
}
// One recorder per key callback slot, named after it.
template <const char* kSlot>
int32_t OnKey(PELUglueContext*, uint32_t, int32_t key, int32_t, int32_t) {
    Record(std::string(kSlot) + " " + std::to_string(key));
    return 0;
}
constexpr char kKeyboard[] = "keyboard";
constexpr char kKeyboardUp[] = "keyboard-up";
constexpr char kSpecial[] = "special";
constexpr char kSpecialUp[] = "special-up";
int32_t OnDisplay(PELUglueContext*, uint32_t) {
    Record("display");
    return 77;
}
int32_t OnExit(PELUglueContext*, uint32_t) {
    Record("exit");
    return 0;
}
int32_t OnSignal(PELUglueContext*, uint32_t, uint64_t value) {
    Record("signal " + std::to_string(value));
    return 0;
}
int32_t OnExecute(PELUglueContext* ctx, uint32_t, PELUexecuteFunction function, void* argument) {
    Record("execute");
    return function(ctx, argument);
}
int32_t OnTimer(PELUglueContext*, uint32_t, uint32_t argument) {
    Record("timer " + std::to_string(argument));
    return 0;
}

std::vector<uint32_t> g_patterns;
int32_t FakeVibe(uint32_t pattern) {
    g_patterns.push_back(pattern);
    return 0;
}

class GlueHost : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        g_invalidations.clear();
        g_calls.clear();
        g_patterns.clear();
        g_window_rect_status = kqx_ok;
        static const tQxGuiGlueWmHooks hooks = {FakeInvalidate, FakeWindowRect};
        QxGuiGlue_SetWmHooks(&hooks);
        QxGuiGlue_SetVibeHook(FakeVibe);
        host_ = {};
        host_.glue.window = kWindow;
        ctx_ = glueCreateContext(&host_);
        ASSERT_NE(ctx_, nullptr);
        ASSERT_EQ(glueSetSystemContext(ctx_, &host_, nullptr), 0);
        ASSERT_EQ(glueSetApplicationContext(ctx_, &host_), 0);
    }

    void TearDown() override {
        glueDeleteContext(ctx_);
        QxGuiGlue_SetWmHooks(nullptr);
        QxGuiGlue_SetVibeHook(nullptr);
        if (queue_ > 0) {
            Qx_Vos_MsgQueueDelete(queue_);
        }
    }

    // The event loop's registration of the input callbacks, then its one main-loop call.
    void StartLoop() {
        glueDisplayFunc(ctx_, OnDisplay);
        glueMouseFunc(ctx_, OnMouse);
        glueMotionFunc(ctx_, OnMotion);
        gluePassiveMotionFunc(ctx_, OnPassive);
        glueKeyboardFunc(ctx_, OnKey<kKeyboard>);
        glueKeyboardUpFunc(ctx_, OnKey<kKeyboardUp>);
        glueSpecialFunc(ctx_, OnKey<kSpecial>);
        glueSpecialUpFunc(ctx_, OnKey<kSpecialUp>);
        EXPECT_EQ(glueMainLoop(ctx_), 77);
        g_calls.clear();
    }

    tQxGuiVimoCtx host_;
    PELUglueContext* ctx_ = nullptr;
    tQxVosMsgQueueHandle queue_ = 0;
};

// ---- context ----

TEST_F(GlueHost, NewContextHasTheMagicAndThreeHundredHandleSlots) {
    EXPECT_EQ(ctx_->magic, PELU_GLUE_MAGIC);
    EXPECT_EQ(glueGetValue(ctx_, 13), 300);
    EXPECT_EQ(glueGetSystemContext(ctx_), &host_);
    EXPECT_EQ(glueGetApplicationContext(ctx_), &host_);
    EXPECT_EQ(glueGetCacheContext(ctx_), nullptr);
}

TEST_F(GlueHost, SecondSystemContextIsRefusedWith17) {
    int other = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueSetSystemContext(ctx_, &other, nullptr), 17);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[glueSetSystemContext:"), std::string::npos) << out;
    EXPECT_NE(out.find("PELU error = 17"), std::string::npos) << out;
    EXPECT_EQ(glueGetSystemContext(ctx_), &host_);
    // The second word alone also counts as bound.
    PELUglueContext fresh = {};
    fresh.magic = PELU_GLUE_MAGIC;
    ASSERT_EQ(glueSetSystemContext(&fresh, nullptr, &other), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueSetSystemContext(&fresh, &host_, nullptr), 17);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fresh.system, nullptr);
}

// Every context-taking call refuses a context with the wrong magic word, naming
// itself; only the two option-bit calls skip the check.
TEST_F(GlueHost, WrongMagicIsReportedAs22ByEveryContextCall) {
    PELUglueContext bad = *ctx_;
    bad.magic = 0x20000109;
    PELUglueContext* b = &bad;
    int32_t x = 0;
    struct Case {
        const char* name;
        std::function<int64_t()> call;
        int64_t result;
    };
    const Case cases[] = {
        {"glueSetCacheContext", [&] { return glueSetCacheContext(b, nullptr); }, 22},
        {"glueGetCacheContext", [&] { return glueGetCacheContext(b) == nullptr ? 0 : 1; }, 0},
        {"glueSetGraphicsContext", [&] { return glueSetGraphicsContext(b, nullptr); }, 22},
        {"glueGetFontContext", [&] { return glueGetFontContext(b) == nullptr ? 0 : 1; }, 0},
        {"glueSetSvgmlContext", [&] { return glueSetSvgmlContext(b, nullptr); }, 22},
        {"glueGetEventContext", [&] { return glueGetEventContext(b) == nullptr ? 0 : 1; }, 0},
        {"glueSetExitCallback", [&] { return glueSetExitCallback(b, nullptr); }, 22},
        {"glueSetSystemContext", [&] { return glueSetSystemContext(b, &x, nullptr); }, 22},
        {"glueGetSystemContext", [&] { return glueGetSystemContext(b) == nullptr ? 0 : 1; }, 0},
        {"glueSetValue", [&] { return glueSetValue(b, 1, 5); }, 22},
        {"glueGetValue", [&] { return glueGetValue(b, 13); }, 22},
        {"glueGetTime", [&] { return glueGetTime(b); }, 0},
        {"glueSetTime", [&] { return glueSetTime(b, 5); }, 22},
        {"glueSetDebugTime", [&] { return glueSetDebugTime(b, 1); }, 0},
        {"glueSetDisabledWidgets", [&] { return glueSetDisabledWidgets(b, nullptr, 0); }, 22},
        {"glueConvertCanvasSizeToWindowSize", [&] { return glueConvertCanvasSizeToWindowSize(b, 1, 1, &x, &x); }, 22},
        {"glueAllocMemory", [&] { return glueAllocMemory(b, 1, 8) == nullptr ? 0 : 1; }, 0},
        {"glueFreeMemory", [&] { return glueFreeMemory(b, nullptr); }, 22},
        {"glueTimerFunc", [&] { return glueTimerFunc(b, 5, OnTimer, 1); }, 22},
        {"glueProcessTimers", [&] { return glueProcessTimers(b); }, 22},
        {"glueMouseFunc", [&] { return glueMouseFunc(b, OnMouse); }, 22},
        {"glueExecuteFunc", [&] { return glueExecuteFunc(b, OnExecute); }, 22},
        {"glueMainLoop", [&] { return glueMainLoop(b); }, 22},
        {"gluePostRedisplay", [&] { return gluePostRedisplay(b); }, 22},
        {"glueSignalMainThread", [&] { return glueSignalMainThread(b, 1); }, 22},
        {"glueProcessEventTouchDown", [&] { return glueProcessEventTouchDown(b, 0, 1, 1); }, 22},
        {"glueProcessEventKeyDown", [&] { return glueProcessEventKeyDown(b, 0x41, 0); }, 22},
        {"glueExit", [&] { return glueExit(b, 0); }, 22},
        {"glueDeleteContext", [&] { return glueDeleteContext(b); }, 22},
        {"glueFileOpen", [&] { return glueFileOpen(b, "/private/data/x", "rb") == nullptr ? 0 : 1; }, 0},
        {"glueFileSize", [&] { return glueFileSize(b, stdin); }, -1},
        {"glueFileError", [&] { return glueFileError(b); }, 22},
        {"glueFileMap", [&] { return glueFileMap(b, 8, 0) == nullptr ? 0 : 1; }, 0},
        {"glueFileUnmap", [&] { return glueFileUnmap(b, nullptr, 8); }, 22},
        {"glueFileSeek", [&] { return glueFileSeek(b, stdin, 0, SEEK_SET); }, -1},
        {"glueFileDelete", [&] { return glueFileDelete(b, "/private/data/x"); }, -1},
        {"glueGetWorkPath",
         [&] {
             char path[64];
             return glueGetWorkPath(b, path, sizeof path);
         },
         22},
        {"glueGetLanguageCode", [&] { return glueGetLanguageCode(b); }, 0x656E7573},
        {"glueVibrate", [&] { return glueVibrate(b, "vibe-alert"); }, 22},
        {"glueStopVibration", [&] { return glueStopVibration(b); }, 22},
        {"glueIsWidgetEnabled", [&] { return glueIsWidgetEnabled(b, "list"); }, 1},
        {"glueGetDisabledWidgets", [&] { return glueGetDisabledWidgets(b, nullptr) == nullptr ? 0 : 1; }, 0},
        {"glueClearDisabledWidgets", [&] { return glueClearDisabledWidgets(b); }, 22},
        {"glueParseOptions", [&] { return glueParseOptions(b, 0, nullptr); }, 22},
        {"glueGetDebugTime", [&] { return glueGetDebugTime(b); }, 0},
        {"glueGetTestTime", [&] { return glueGetTestTime(b); }, 0},
        {"glueSetTestTime", [&] { return glueSetTestTime(b, 5); }, 22},
        {"gluePrintMemoryUsage", [&] { return gluePrintMemoryUsage(b); }, 22},
        {"glueCreateMemoryPool", [&] { return glueCreateMemoryPool(b, 1, 64); }, 22},
        {"glueGetMemoryPoolUsed", [&] { return glueGetMemoryPoolUsed(b, 1); }, 0x80000000},
        {"glueResetPortRecord", [&] { return glueResetPortRecord(b, &host_.display_port); }, 22},
        {"glueGetNextTimerDelay", [&] { return glueGetNextTimerDelay(b); }, -1},
        {"glueOpenFunc", [&] { return glueOpenFunc(b, nullptr); }, 22},
        {"glueCreateWindow", [&] { return glueCreateWindow(b, "x"); }, 22},
        {"glueProcessEventDisplay", [&] { return glueProcessEventDisplay(b); }, 22},
        {"glueProcessEventSignal", [&] { return glueProcessEventSignal(b, 4); }, 0},
        {"glueProcessEventExecute", [&] { return glueProcessEventExecute(b, nullptr, nullptr); }, 22},
        {"glueProcessEventTouchCancel", [&] { return glueProcessEventTouchCancel(b, 0); }, 22},
        {"glueProcessEventPassiveMotion", [&] { return glueProcessEventPassiveMotion(b, 0, 1, 1); }, 22},
        {"glueProcessEventKeyUp", [&] { return glueProcessEventKeyUp(b, 0x41, 0); }, 22},
        {"glueGetModifiers", [&] { return glueGetModifiers(b); }, 0},
        {"glueNotifyUiEvent", [&] { return glueNotifyUiEvent(b, 1, nullptr); }, 22},
        {"glueResourceReload", [&] { return glueResourceReload(b, 0); }, 22},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        int64_t result = c.call();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(out.rfind(std::string("[") + c.name + ":", 0), 0u) << c.name << ": " << out;
        EXPECT_NE(out.find("] PELU error = 22\r\n"), std::string::npos) << c.name << ": " << out;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueSetFlag(b, 3, 1), 0);
    EXPECT_EQ(glueGetFlag(b, 3), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ctx_->options, 0u) << "the copy, not the real context, was changed";
}

TEST_F(GlueHost, ValuesComeFromTheContextAndTheWindowRectangle) {
    glueSetValue(ctx_, 12, 4);
    struct Case {
        uint32_t id;
        int32_t value;
    };
    const Case cases[] = {{1, 12},  {2, 34},   {3, 200}, {6, 200}, {9, 200}, {4, 100},
                          {7, 100}, {10, 100}, {5, 0},   {8, 32},  {12, 4},  {13, 300}};
    for (const Case& c : cases) {
        EXPECT_EQ(glueGetValue(ctx_, c.id), c.value) << c.id;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueGetValue(ctx_, 11), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PELU error = 0"), std::string::npos);
    g_window_rect_status = kqx_object_unavailable;
    EXPECT_EQ(glueGetValue(ctx_, 3), 22);
    EXPECT_EQ(glueGetValue(ctx_, 8), 32) << "fixed values need no window";
    host_.glue.window = 0;
    g_window_rect_status = kqx_ok;
    EXPECT_EQ(glueGetValue(ctx_, 1), 22);
}

TEST_F(GlueHost, WithoutAWindowManagerTheWindowIsTheDisplay) {
    QxGuiGlue_SetWmHooks(nullptr);
    EXPECT_EQ(glueGetValue(ctx_, 6), 336);
    EXPECT_EQ(glueGetValue(ctx_, 7), 336);
    EXPECT_EQ(glueGetValue(ctx_, 1), 0);
    EXPECT_EQ(gluePostRedisplay(ctx_), 0);
}

TEST_F(GlueHost, SetValueWithAnUnknownIdReportsAndStillReturns0) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueSetValue(ctx_, 7, 99), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[glueSetValue:", 0), 0u) << out;
    EXPECT_NE(out.find("PELU error = 22"), std::string::npos) << out;
    EXPECT_EQ(glueSetValue(ctx_, 13, 123), 0);
    EXPECT_EQ(glueGetValue(ctx_, 13), 123);
}

// ---- timers ----

TEST_F(GlueHost, ThirtyThirdTimerIsRefusedAndAFreedSlotIsReusedFirst) {
    for (uint32_t i = 0; i < QX_GUI_GLUE_TIMER_SLOTS; ++i) {
        ASSERT_EQ(glueTimerFunc(ctx_, i == 5 ? 0 : 600000, OnTimer, i), 0) << i;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueTimerFunc(ctx_, 10, OnTimer, 99), 16);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[glueTimerFunc:", 0), 0u) << out;
    EXPECT_NE(out.find("PELU error = 16"), std::string::npos) << out;
    for (uint32_t i = 0; i < QX_GUI_GLUE_TIMER_SLOTS; ++i) {
        EXPECT_EQ(host_.glue.timers[i].argument, i) << "slot " << i << " was disturbed";
        EXPECT_NE(host_.glue.timers[i].callback, nullptr) << i;
    }
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, std::vector<std::string>{"timer 5"});
    EXPECT_EQ(host_.glue.timers[5].callback, nullptr);
    ASSERT_EQ(glueTimerFunc(ctx_, 600000, OnTimer, 40), 0);
    EXPECT_EQ(host_.glue.timers[5].argument, 40u) << "the freed slot is taken first";
}

TEST_F(GlueHost, DelayZeroAsksForARepaintAfterOneMsAndFiresNextTick) {
    ASSERT_EQ(glueTimerFunc(ctx_, 0, OnTimer, 1), 0);
    ASSERT_EQ(g_invalidations.size(), 1u);
    EXPECT_EQ(g_invalidations[0].window, kWindow);
    EXPECT_TRUE(g_invalidations[0].whole);
    EXPECT_EQ(g_invalidations[0].delay, 1u);
    ASSERT_EQ(glueTimerFunc(ctx_, 250, OnTimer, 2), 0);
    EXPECT_EQ(g_invalidations[1].delay, 250u);
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, std::vector<std::string>{"timer 1"});
    EXPECT_GT(glueGetNextTimerDelay(ctx_), 0);
    EXPECT_LE(glueGetNextTimerDelay(ctx_), 250);
}

TEST_F(GlueHost, DebugTimeFiresEveryArmedTimer) {
    ASSERT_EQ(glueTimerFunc(ctx_, 600000, OnTimer, 1), 0);
    ASSERT_EQ(glueTimerFunc(ctx_, 900000, OnTimer, 2), 0);
    glueProcessTimers(ctx_);
    EXPECT_TRUE(g_calls.empty());
    int64_t t = glueSetDebugTime(ctx_, 1);
    EXPECT_NE(t, 0);
    EXPECT_EQ(glueSetDebugTime(ctx_, -2), t - 20);
    EXPECT_EQ(ctx_->debug_steps, 3);
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"timer 1", "timer 2"}));
    EXPECT_EQ(glueGetNextTimerDelay(ctx_), -1);
    EXPECT_EQ(glueSetDebugTime(ctx_, 0), 0);
    EXPECT_EQ(glueGetDebugTime(ctx_), 0);
    EXPECT_EQ(ctx_->debug_steps, 0);
}

// The millisecond tick wraps at 2^32: due times and the earliest timer are
// compared across the wrap. The clock starts 5 ms before it.
TEST_F(GlueHost, TimersAreComparedAcrossTheTickWrap) {
    FakeClock_Install(4294967, 291000000);  // 4294967291 ms = 2^32 - 5
    ASSERT_EQ(glueGetTicks(), 0xFFFFFFFBu);
    ASSERT_EQ(glueTimerFunc(ctx_, 10, OnTimer, 1), 0);  // due at tick 5, after the wrap
    ASSERT_EQ(glueTimerFunc(ctx_, 3, OnTimer, 2), 0);   // due at 0xFFFFFFFE, before it
    EXPECT_EQ(glueGetNextTimerDelay(ctx_), 3);
    glueProcessTimers(ctx_);
    EXPECT_TRUE(g_calls.empty()) << "a due time past the wrap is not already due";
    FakeClock_AdvanceMs(4);
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, std::vector<std::string>{"timer 2"});
    EXPECT_EQ(glueGetNextTimerDelay(ctx_), 6);
    FakeClock_AdvanceMs(5);
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, std::vector<std::string>{"timer 2"});
    EXPECT_EQ(glueGetNextTimerDelay(ctx_), 1);
    FakeClock_AdvanceMs(1);
    EXPECT_EQ(glueGetNextTimerDelay(ctx_), 0);
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"timer 2", "timer 1"}));
    FakeClock_Uninstall();
}

// The repaint a timer asked for can come early (the window manager merged it
// into one due a little before): the tick that finds the timer not yet due asks
// again for the rest of its wait, so a later tick runs it. A pass that leaves
// nothing armed asks for nothing.
TEST_F(GlueHost, ATickBeforeATimerIsDueAsksAgainForTheRestOfItsWait) {
    FakeClock_Install(1000, 0);
    ASSERT_EQ(glueTimerFunc(ctx_, 10, OnTimer, 1), 0);
    ASSERT_EQ(g_invalidations.size(), 1u);
    FakeClock_AdvanceMs(1);
    glueProcessTimers(ctx_);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(g_invalidations.size(), 2u);
    EXPECT_EQ(g_invalidations[1].window, kWindow);
    EXPECT_TRUE(g_invalidations[1].whole);
    EXPECT_EQ(g_invalidations[1].delay, 9u);
    FakeClock_AdvanceMs(9);
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, std::vector<std::string>{"timer 1"});
    EXPECT_EQ(g_invalidations.size(), 2u) << "no timer left, no repaint asked";
    FakeClock_Uninstall();
}

// A callback that arms again: an earlier slot waits for the next pass.
int32_t OnTimerRearm(PELUglueContext* ctx, uint32_t, uint32_t argument) {
    Record("rearm " + std::to_string(argument));
    glueTimerFunc(ctx, 0, OnTimer, argument + 100);
    return 0;
}

TEST_F(GlueHost, ATimerArmedFromItsCallbackRunsOnALaterPass) {
    ASSERT_EQ(glueTimerFunc(ctx_, 0, OnTimerRearm, 1), 0);
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, std::vector<std::string>{"rearm 1"});
    EXPECT_EQ(host_.glue.timers[0].argument, 101u);
    glueProcessTimers(ctx_);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"rearm 1", "timer 101"}));
}

// ---- events ----

TEST_F(GlueHost, TouchesBecomeMouseAndMotion) {
    StartLoop();
    glueProcessEventTouchDown(ctx_, 1, 10, 20);
    glueProcessEventTouchDown(ctx_, 2, 11, 21);
    glueProcessEventTouchUp(ctx_, 3, 12, 22);
    glueProcessEventTouchUp(ctx_, 4, 13, 23);  // no touch in progress
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mouse(0,0) 10,20", "motion 11,21", "mouse(0,1) 12,22"}));
}

TEST_F(GlueHost, UpWithoutDownAndCancelAfterUpDoNothing) {
    StartLoop();
    glueProcessEventTouchUp(ctx_, 1, 5, 5);
    glueProcessEventTouchCancel(ctx_, 2);
    EXPECT_TRUE(g_calls.empty());
    glueProcessEventTouchDown(ctx_, 3, 5, 6);
    glueProcessEventTouchCancel(ctx_, 4);
    glueProcessEventTouchUp(ctx_, 5, 5, 7);  // the cancel ended the touch
    glueProcessEventTouchDown(ctx_, 6, 5, 8);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mouse(0,0) 5,6", "mouse(0,0) 5,8"}));
}

TEST_F(GlueHost, KeysGoToKeyboardOrSpecialCallbacks) {
    StartLoop();
    glueProcessEventKeyDown(ctx_, 0x141, 3);
    EXPECT_EQ(glueGetModifiers(ctx_), 3u);
    glueProcessEventKeyDown(ctx_, 0x41, 4);
    glueProcessEventKeyUp(ctx_, 0x141, 5);
    glueProcessEventKeyUp(ctx_, 0x41, 6);
    EXPECT_EQ(glueGetModifiers(ctx_), 6u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"special 321", "keyboard 65", "special-up 321", "keyboard-up 65"}));
}

TEST_F(GlueHost, MainLoopDrawsOnceAndEndsAnyTouch) {
    EXPECT_NE(glueMainLoop(ctx_), 77) << "without a display callback it gives the tick";
    glueDisplayFunc(ctx_, OnDisplay);
    host_.glue.pointer_up = 0;
    EXPECT_EQ(glueMainLoop(ctx_), 77);
    EXPECT_EQ(host_.glue.pointer_up, 1);
    EXPECT_EQ(g_calls, std::vector<std::string>{"display"});
}

TEST_F(GlueHost, NoViewSkipsPaintAndPassiveMotion) {
    StartLoop();
    glueSignalFunc(ctx_, OnSignal);
    EXPECT_EQ(glueProcessEventSignal(ctx_, 4), 0) << "an empty view list has no active view";
    EXPECT_EQ(host_.glue.no_view, 1);
    glueProcessEventDisplay(ctx_);
    glueProcessEventPassiveMotion(ctx_, 1, 3, 4);
    EXPECT_EQ(g_calls, std::vector<std::string>{"signal 4"});
    int first_view = 0;
    glueSetSvgmlContext(ctx_, reinterpret_cast<PELUview*>(&first_view));
    EXPECT_EQ(glueProcessEventSignal(ctx_, 5), 1);
    EXPECT_EQ(host_.glue.no_view, 0);
    glueProcessEventPassiveMotion(ctx_, 1, 3, 4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"signal 4", "signal 5", "passive 3,4"}));
}

// A view list as the UI runtime keeps it, reduced to what the glue asks.
struct FakeView {
    FakeView* next;
    uint32_t flags;
    bool shown;
    int resets;
};
int g_longtap_resets = 0;

PELUview* AsView(FakeView* v) { return reinterpret_cast<PELUview*>(v); }
FakeView* AsFake(PELUview* v) { return reinterpret_cast<FakeView*>(v); }

const tQxGuiGlueViewHooks kFakeViews = {
    [](PELUview* list) -> PELUview* {
        for (FakeView* v = AsFake(list); v != nullptr; v = v->next) {
            if (v->shown) {
                return AsView(v);
            }
        }
        return nullptr;
    },
    [](PELUview* view) { return AsView(AsFake(view)->next); },
    [](PELUview* view) { return AsFake(view)->flags; },
    [](PELUview* view) { AsFake(view)->resets++; },
    [](PELUglueContext*) { g_longtap_resets++; },
};

TEST_F(GlueHost, TouchCancelResetsThePointerOfEveryViewNotBeingUnloaded) {
    FakeView third = {nullptr, 0, false, 0};
    FakeView second = {&third, 0x100, false, 0};
    FakeView first = {&second, 0x4, false, 0};
    QxGuiGlue_SetViewHooks(&kFakeViews);
    g_longtap_resets = 0;
    StartLoop();
    glueSetSvgmlContext(ctx_, AsView(&first));
    glueProcessEventTouchCancel(ctx_, 1);
    EXPECT_EQ(g_longtap_resets, 0) << "no touch in progress";
    glueProcessEventTouchDown(ctx_, 2, 1, 1);
    glueProcessEventTouchCancel(ctx_, 3);
    EXPECT_EQ(g_longtap_resets, 1);
    EXPECT_EQ(first.resets, 1);
    EXPECT_EQ(second.resets, 0);
    EXPECT_EQ(third.resets, 1);
    EXPECT_EQ(host_.glue.pointer_up, 1);
    QxGuiGlue_SetViewHooks(nullptr);
}

TEST_F(GlueHost, SignalFindsWhetherAViewIsShown) {
    FakeView only = {nullptr, 0, false, 0};
    QxGuiGlue_SetViewHooks(&kFakeViews);
    StartLoop();
    glueSetSvgmlContext(ctx_, AsView(&only));
    EXPECT_EQ(glueProcessEventSignal(ctx_, 4), 0);
    EXPECT_EQ(host_.glue.no_view, 1);
    glueProcessEventDisplay(ctx_);
    EXPECT_TRUE(g_calls.empty()) << "nothing to paint";
    only.shown = true;
    EXPECT_EQ(glueProcessEventSignal(ctx_, 4), 1);
    EXPECT_EQ(host_.glue.no_view, 0);
    glueProcessEventDisplay(ctx_);
    EXPECT_EQ(g_calls, std::vector<std::string>{"display"});
    QxGuiGlue_SetViewHooks(nullptr);
}

int32_t Twice(PELUglueContext*, void* argument) { return *static_cast<int32_t*>(argument) * 2; }

TEST_F(GlueHost, ExecuteRunsThroughTheExecuteCallback) {
    int32_t value = 21;
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueProcessEventExecute(ctx_, Twice, &value), 22);
    testing::internal::GetCapturedStdout();
    glueExecuteFunc(ctx_, OnExecute);
    EXPECT_EQ(glueProcessEventExecute(ctx_, Twice, &value), 42);
    EXPECT_EQ(g_calls, std::vector<std::string>{"execute"});
}

TEST_F(GlueHost, SignalFromAnotherThreadPostsTheWindowMessage) {
    queue_ = Qx_Vos_MsgQueueCreate("appq70", 16, 32);
    ASSERT_GT(queue_, 0);
    host_.queue = queue_;
    int32_t rc = -1;
    std::thread([&] { rc = glueSignalMainThread(ctx_, 0x1122334455667788ull); }).join();
    EXPECT_EQ(rc, 0);
    QxTestMsg msg = QxTest_Receive(queue_, 5000);
    ASSERT_EQ(msg.status, kqx_ok);
    EXPECT_EQ(msg.type, kqx_msg_window);
    EXPECT_EQ(msg.subtype, 0);
    EXPECT_EQ(msg.time, 0u);
    ASSERT_EQ(msg.payload.size(), 32u);
    EXPECT_EQ(msg.As<uint32_t>(0), 4096u);
    EXPECT_EQ(msg.As<uint64_t>(16), 0x1122334455667788ull);
}

TEST_F(GlueHost, SignalThatCannotBePostedIsReported) {
    host_.queue = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueSignalMainThread(ctx_, 1), 22);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[glueSignalMainThread:", 0), 0u) << out;
}

TEST_F(GlueHost, ExitClearsTheCallbacksButExecuteAndZeroesTheTimers) {
    StartLoop();
    glueExitFunc(ctx_, OnExit);
    glueSignalFunc(ctx_, OnSignal);
    glueReshapeFunc(ctx_, [](PELUglueContext*, uint32_t, int32_t, int32_t) { return 0; });
    glueExecuteFunc(ctx_, OnExecute);
    ASSERT_EQ(glueTimerFunc(ctx_, 600000, OnTimer, 1), 0);
    ASSERT_EQ(glueTimerFunc(ctx_, 600000, OnTimer, 2), 0);
    EXPECT_EQ(glueExit(ctx_, 0), 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"exit"});
    const tQxGuiGlueCallbacks& cb = host_.glue.callbacks;
    EXPECT_EQ(cb.exit, nullptr);
    EXPECT_EQ(cb.signal, nullptr);
    EXPECT_EQ(cb.display, nullptr);
    EXPECT_EQ(cb.keyboard, nullptr);
    EXPECT_EQ(cb.keyboard_up, nullptr);
    EXPECT_EQ(cb.special, nullptr);
    EXPECT_EQ(cb.special_up, nullptr);
    EXPECT_EQ(cb.mouse, nullptr);
    EXPECT_EQ(cb.motion, nullptr);
    EXPECT_EQ(cb.passive_motion, nullptr);
    EXPECT_EQ(cb.reshape, nullptr);
    EXPECT_EQ(cb.execute, OnExecute);
    const tQxGuiGlueTimer zero = {};
    for (const tQxGuiGlueTimer& slot : host_.glue.timers) {
        EXPECT_EQ(memcmp(&slot, &zero, sizeof zero), 0);
    }
}

TEST_F(GlueHost, ExitWithACodeReportsItFromTheExitLine) {
    std::vector<std::string> lines = QxTestSyslog_During([&] { glueExit(ctx_, 5); });
    EXPECT_EQ(lines, std::vector<std::string>{"PELU: qx_private/qx_gui/qx_gui_glue_galem_common:597: Error 5 in Exit"});
    PELUglueContext unbound = {};
    unbound.magic = PELU_GLUE_MAGIC;
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueExit(&unbound, 0), 22);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("[glueExit:", 0), 0u);
}

// ---- vibration ----

TEST_F(GlueHost, VibrationPatternsByName) {
    struct Case {
        const char* href;
        int32_t result;
        int64_t pattern;   // -1: none played
        const char* line;  // the report, or null
    };
    const Case cases[] = {
        {"vibe-alert", 0, 3, nullptr},
        {"vibe-active-zone-1", 0, 14, nullptr},
        {"vibe-voice-response", 0, 13, nullptr},
        {"vibe-celebration-short", 0, 0, nullptr},
        {"vibe-reorder", 0, 33, nullptr},
        {"vibe-zzz", 22, -1,
         "PELU: qx_private/qx_gui/qx_gui_glue_galem_common:448: Error 22 Unknown vibra pattern  'vibe-zzz'"},
        {"vibe-alerts", 22, -1,
         "PELU: qx_private/qx_gui/qx_gui_glue_galem_common:448: Error 22 Unknown vibra pattern  'vibe-alerts'"},
        {"vibe-", 22, -1,
         "PELU: qx_private/qx_gui/qx_gui_glue_galem_common:448: Error 22 Unknown vibra pattern  'vibe-'"},
        {"alert", 22, -1,
         "PELU: qx_private/qx_gui/qx_gui_glue_galem_common:429: Error 22 Unknown vibra pattern  'alert'"},
        {"", 22, -1,
         "PELU: qx_private/qx_gui/qx_gui_glue_galem_common:422: Error 22 Missing vibra pattern  "
         "'('href' attribute missing or 'href=\"\"')'"},
    };
    for (const Case& c : cases) {
        g_patterns.clear();
        int32_t result = -1;
        std::vector<std::string> lines = QxTestSyslog_During([&] { result = glueVibrate(ctx_, c.href); });
        EXPECT_EQ(result, c.result) << c.href;
        EXPECT_EQ(g_patterns,
                  c.pattern < 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{static_cast<uint32_t>(c.pattern)})
            << c.href;
        EXPECT_EQ(lines, c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.href;
    }
    EXPECT_EQ(glueVibrate(ctx_, nullptr), 22);
}

// ---- memory ----

TEST_F(GlueHost, MemoryIsTheHostHeapAndPoolsAreUndefined) {
    auto* block = static_cast<uint8_t*>(glueCallocMemory(ctx_, 4, 8, 4));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(block[i], 0);
    }
    block = static_cast<uint8_t*>(glueReallocMemory(ctx_, 4, block, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(glueFreeMemory(ctx_, block), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueAllocMemory(ctx_, 1, SIZE_MAX / 2), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PELU error = 12"), std::string::npos) << out;
    EXPECT_EQ(glueGetMemoryPoolSize(ctx_, 1), 0x80000000u);
    EXPECT_EQ(glueGetMemoryPoolUsed(ctx_, 1), 0x80000000u);
}

TEST_F(GlueHost, DisabledWidgetsAreFoundByName) {
    const char* names[] = {"button", "list", "slider"};
    ASSERT_EQ(glueSetDisabledWidgets(ctx_, names, 3), 0);
    EXPECT_EQ(glueIsWidgetEnabled(ctx_, "list"), 0);
    EXPECT_EQ(glueIsWidgetEnabled(ctx_, "button"), 0);
    EXPECT_EQ(glueIsWidgetEnabled(ctx_, "slider"), 0);
    EXPECT_EQ(glueIsWidgetEnabled(ctx_, "label"), 1);
    EXPECT_EQ(glueIsWidgetEnabled(ctx_, nullptr), 1);
    glueClearDisabledWidgets(ctx_);
    EXPECT_EQ(glueIsWidgetEnabled(ctx_, "list"), 1);
}

}  // namespace
