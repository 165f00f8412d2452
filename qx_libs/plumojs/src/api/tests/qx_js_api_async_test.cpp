// The asynchronous side of the runtime on a real engine context: events and
// event targets, promise jobs one per jobs message, timers, clock ticks,
// animation frames, the tovane, display and util modules. The test plays the
// host: it drains the application queue and hands each message to the runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "tests/support/fake_clock.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_queue.h"

namespace {

std::vector<std::string> g_console;  // console port lines, any kind
// Texts sent through the trace hook. They are kept apart from g_console, so a test can tell which
// way an error was reported.
std::vector<std::string> g_traces;
std::vector<uint8_t> g_brightness;
// Counts requests for a frame, not frames that were run. The tests run the frames themselves.
uint32_t g_frames = 0;

void prv_console(uint32_t, const char* text) { g_console.push_back(text); }
// Accepts the line and drops it. The tests look at the text that reaches the console observer
// instead.
eQxStatus prv_console_at(uint32_t, const char*, int32_t, int32_t, const char*) { return kqx_ok; }
eQxStatus prv_trace(uint32_t, const char* text, uint64_t, char* const*, const uint32_t*, const uint32_t*) {
    g_traces.push_back(text);
    return kqx_ok;
}
int32_t prv_bridge_state() { return 4; }
// The hooks are set by position, so their order must follow the members of the struct. The null
// ones are not provided.
const tQxPlumoportHostHooks kHooks = {nullptr, nullptr, nullptr, prv_bridge_state, nullptr, prv_console_at, prv_trace};
void prv_brightness(uint8_t level) { g_brightness.push_back(level); }
void prv_frame() { ++g_frames; }

// It is also a multiple of 3600, so an offset added to it shows directly as minutes and seconds
// past the hour.
constexpr int64_t kStart = 1800000000;  // a whole second

// SetUp prepares the host side but no context, because a test picks the API version when it calls
// Start. Nothing runs in the background for the runtime: a timer, tick, frame or job happens when
// the test calls for it.
class JsAsync : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        // The display service and the launcher are started once for the whole program, while the
        // fixture object is new for each test. That is why the launcher queue is a static member.
        static bool once = false;
        if (!once) {
            Qx_ServiceDisplay_Init();
            Qx_ServiceDisplay_Setup();
            s_launcher_queue = Qx_Vos_MsgQueueCreate("launchq", 15, 32);
            Qx_Gui_Launcher_Init(s_launcher_queue);
            once = true;
        }
        // Stop requests left by an earlier test would otherwise show up in Terminations.
        QxTest_Drain(s_launcher_queue);
        // Time moves only when a test advances it, so due times can be checked to the millisecond.
        FakeClock_Install(kStart, 0);
        g_console.clear();
        g_traces.clear();
        g_brightness.clear();
        g_frames = 0;
        Qx_Plumoport_SetHostHooks(&kHooks);
        Qx_Plumoport_Console_SetObserver(prv_console);
        Qx_Plumoport_Display_SetObservers(prv_brightness, prv_frame);
        queue_ = Qx_Vos_MsgQueueCreate("appqjs", 15, 32);
        ASSERT_GT(queue_, 0);
    }
    void TearDown() override {
        // The context goes first, while its queue, the observers, the hooks and the fake clock are
        // still in place: tearing it down can run unload handlers that print.
        Stop();
        Qx_Vos_MsgQueueDelete(queue_);
        Qx_Plumoport_Display_SetObservers(nullptr, nullptr);
        Qx_Plumoport_Console_SetObserver(nullptr);
        Qx_Plumoport_SetHostHooks(nullptr);
        FakeClock_Uninstall();
    }
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        tQxJContextOptions options = {};
        options.api_version = version;
        options.app_queue = queue_;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        // Set after the creation succeeded, so that Stop does not destroy a context that was never
        // made.
        running_ = true;
    }
    void Stop() {
        // A test may stop the context itself, and TearDown calls Stop again. The flag turns the
        // second call into nothing.
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
    }
    std::string Eval(const char* source) { return QxTestJsEnv_Eval(source); }
    // The host's dispatch of one message of the runtime's own kinds.
    void Dispatch(uint16_t type, uint16_t subtype) {
        // This comes before the type is looked at, so pending jobs run ahead of the timer or tick
        // that the message brings.
        if (Qx_JsAPI_Promises_HasPending()) {
            Qx_JsAPI_Promises_RunJobs();
        }
        if (type == kqx_msg_js_jobs) {
            Qx_JsAPI_Promises_RunJobs();
        } else if (type == kqx_msg_timer && subtype == kqx_msg_js_timer) {
            Qx_JsAPI_Timers_Expire();
        } else if (type == kqx_msg_timer && subtype == kqx_msg_js_clock_tick) {
            // The clock's milliseconds become whole seconds. The tick is not forced, so it follows
            // the display state.
            Qx_JsAPI_Clock_Tick(static_cast<uint64_t>(FakeClock_NowMs() / 1000), false);
        }
    }
    // Takes the messages queued now, one at a time; counts the jobs messages.
    uint32_t PumpOnce() {
        uint32_t jobs = 0;
        // The queue is emptied into a list before the first message is dispatched. What a handler
        // posts meanwhile waits for the next call, so a chain of promises needs several rounds.
        for (const QxTestMsg& m : QxTest_Drain(queue_)) {
            if (m.type == kqx_msg_js_jobs) {
                ++jobs;
            }
            Dispatch(m.type, m.subtype);
        }
        return jobs;
    }
    bool SawConsole(const std::string& text) const {
        return std::find(g_console.begin(), g_console.end(), text) != g_console.end();
    }
    // The stop requests the launcher received: {process, reason} each.
    std::vector<std::pair<uint32_t, uint32_t>> Terminations() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        // Reading takes the messages off the queue, so a second call lists just the requests made
        // since the first.
        for (const QxTestMsg& m : QxTest_Drain(s_launcher_queue)) {
            if (m.type == kqx_msg_launcher && m.subtype == kqx_launcher_msg_terminate && m.payload.size() >= 8) {
                uint32_t words[2];
                // Copied rather than cast, because the payload is a row of bytes with no promise
                // of alignment for 32-bit words.
                memcpy(words, m.payload.data(), sizeof(words));
                out.push_back({words[0], words[1]});
            }
        }
        return out;
    }
    // Plays the display service's thread for one on or off request.
    void SetDisplay(bool on) {
        // Enable leaves its request in the service's queue. Handling it right here means the
        // display state has changed by the time this returns, which the last line checks.
        Qx_ServiceDisplay_Enable(on, 0);
        for (const QxTestMsg& m : QxTest_Drain(Qx_ServiceDisplay_GetQueue())) {
            Qx_ServiceDisplay_HandleMsg(m.type, m.subtype, m.payload.data(), static_cast<uint32_t>(m.payload.size()));
        }
        ASSERT_EQ(on, Qxpub_Display_IsOn());
    }
    static tQxVosMsgQueueHandle s_launcher_queue;
    tQxVosMsgQueueHandle queue_ = 0;
    bool running_ = false;
};
tQxVosMsgQueueHandle JsAsync::s_launcher_queue = 0;

// ---- events ----

TEST_F(JsAsync, ListenersAreKeptOncePerFunctionRunInOrderAndSurviveAThrowingOne) {
    Start();
    // Had the second add of a counted, the log would begin "a,a,b". The first dispatch gives a and
    // b although a throws, and the second gives b alone, which becomes "b2".
    EXPECT_EQ("a,b,b2", Eval("var t = new EventTarget(); var log = [];"
                             "function a(e) { log.push('a'); throw new Error('boom'); }"
                             "function b(e) { log.push(this === t && e.type === 'x' ? 'b' : 'wrong'); }"
                             "t.addEventListener('x', a); t.addEventListener('x', a);"
                             "t.addEventListener('x', b);"
                             "t.dispatchEvent({type: 'x'});"
                             "t.removeEventListener('x', a);"
                             "t.dispatchEvent({type: 'x'}); log[2] = log[2] + '2'; log.join()"));
    // The throwing listener's error was printed, once per dispatch it ran in.
    EXPECT_TRUE(std::any_of(g_console.begin(), g_console.end(),
                            [](const std::string& l) { return l.find("boom") != std::string::npos; }));
    // One removal was enough to take a out, so b is the single entry left.
    EXPECT_EQ("1", Eval("t.listeners.x.length"));
    // A type that is not a string is refused, not converted to "3".
    EXPECT_EQ("throw TypeError: Invalid argument: Event does not have a string type field",
              Eval("t.dispatchEvent({type: 3})"));
}

TEST_F(JsAsync, DispatchSeesTheListenersOfItsStart) {
    Start();
    // The listener added during the dispatch has to wait for the next one, while second, present
    // from the start, still runs after it was added.
    EXPECT_EQ("first,second",
              Eval("var t = new EventTarget(); var log = [];"
                   "function late() { log.push('late'); }"
                   "function second() { log.push('second'); }"
                   "t.addEventListener('x', function () { log.push('first'); t.addEventListener('x', late); });"
                   "t.addEventListener('x', second);"
                   "t.dispatchEvent({type: 'x'}); log.join()"));
}

TEST_F(JsAsync, EventFlagAndIllegalInvocationOnPlainObjects) {
    Start();
    EXPECT_EQ("false,true", Eval("var e = new Event(); var before = e.defaultPrevented; e.preventDefault();"
                                 "[before, e.defaultPrevented].join()"));
    // The call on a plain object returns undefined and does not throw. The complaint goes to the
    // trace hook, where the next check finds it.
    EXPECT_EQ("undefined", Eval("String(Event.prototype.preventDefault.call({}))"));
    EXPECT_NE(std::find(g_traces.begin(), g_traces.end(),
                        "TypeError: Illegal invocation. 'preventDefault' called on an object that does not implement "
                        "interface Event"),
              g_traces.end());
}

// ---- promise jobs ----

TEST_F(JsAsync, OneJobPerJobsMessageInterleavedWithATimer) {
    Start();
    Eval("var ran = 0; Promise.resolve().then(function () { ran = 1; });");
    // Resolving does not run the callback at once. It waits for the jobs message that PumpOnce
    // delivers.
    EXPECT_EQ("0", Eval("ran"));
    EXPECT_EQ(1u, PumpOnce());
    EXPECT_EQ("1", Eval("ran"));

    // Each then waits for the one before it, so a job makes the next one ready, and ten steps need
    // ten jobs messages. The timer notes how many steps were done when it fired.
    Eval(
        "var steps = 0; var fired = 0; setTimeout(function () { fired = steps; }, 0);"
        "var p = Promise.resolve(); for (var i = 0; i < 10; ++i) p = p.then(function () { ++steps; });");
    // The timer's expiry waits in the queue between two jobs messages.
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queue_, kqx_msg_timer, kqx_msg_js_timer, 0, nullptr, 0));
    uint32_t jobs = 0;
    // The limit of 20 rounds ends the loop if the chain stalls, and the checks below then fail
    // instead of hanging.
    for (int round = 0; round < 20 && Eval("steps") != "10"; ++round) {
        jobs += PumpOnce();
    }
    EXPECT_EQ("10", Eval("steps"));
    EXPECT_EQ(10u, jobs);
    int fired = std::stoi(Eval("fired"));
    // Strictly between 0 and 10: the timer got its turn inside the chain, neither before it nor
    // after its end.
    EXPECT_GT(fired, 0);
    EXPECT_LT(fired, 10);
    EXPECT_EQ(0u, PumpOnce());
}

// ---- timers ----

TEST_F(JsAsync, TimersFireInOrderEvaluateStringsAndPassArguments) {
    Start();
    // Timeouts and intervals draw their ids from one sequence that starts at 1.
    EXPECT_EQ("1,2", Eval("[setTimeout(function(){}, 5), setInterval(function(){}, 5)].join()"));
    Eval("clearTimeout(1); clearInterval(2);");
    Eval(
        "var log = [];"
        "setTimeout(function (x, y) { log.push('a' + x + y); }, 100, 1, 2);"
        "setTimeout(function () { log.push('b'); }, 100);"
        "setTimeout('log.push(\"s\")', 0);"
        "setTimeout(function () { log.push('neg'); }, -50);"
        "setTimeout(function () { log.push('negstr'); }, '-5');");
    // Zero and negative delays, the text '-5' included, are due at once and run in the order they
    // were set.
    Qx_JsAPI_Timers_Expire();
    EXPECT_EQ("s,neg,negstr", Eval("log.join()"));
    // One millisecond short of the 100, so neither of the two remaining timers may run.
    FakeClock_AdvanceMs(99);
    Qx_JsAPI_Timers_Expire();
    EXPECT_EQ("s,neg,negstr", Eval("log.join()"));
    FakeClock_AdvanceMs(1);
    Qx_JsAPI_Timers_Expire();
    // Both timers fall due at the same moment and keep their order of creation. The extra
    // arguments 1 and 2 reach the callback, which makes "a12".
    EXPECT_EQ("s,neg,negstr,a12,b", Eval("log.join()"));
}

TEST_F(JsAsync, TimerArgumentErrors) {
    Start();
    // A missing callback throws, while one of the wrong type yields 0, which is not a timer id
    // since ids start at 1. Clearing with a string is accepted quietly.
    struct {
        const char* source;
        const char* result;
    } const cases[] = {
        {"setTimeout()", "throw TypeError: Not enough arguments"},
        {"setInterval()", "throw TypeError: Not enough arguments"},
        {"setTimeout(5, 10)", "0"},
        {"setInterval({}, 10)", "0"},
        {"clearTimeout('1')", "undefined"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Eval((std::string("String(") + c.source + ")").c_str())) << c.source;
    }
}

TEST_F(JsAsync, IntervalsRunOncePerExpiryAndStopWhenCleared) {
    Start();
    Eval(
        "var n = 0; var id = setInterval(function () { ++n; }, 0);"
        "var m = 0; var self = setInterval(function () { if (++m === 2) clearInterval(self); }, 10);");
    for (int i = 0; i < 3; ++i) {
        Qx_JsAPI_Timers_Expire();  // the clock stands still: a zero interval is not due again at once
    }
    EXPECT_EQ("1", Eval("n"));
    // One millisecond is enough to make the zero interval due again.
    FakeClock_AdvanceMs(1);
    Qx_JsAPI_Timers_Expire();
    EXPECT_EQ("2", Eval("n"));
    // Each round moves 10 ms but runs the zero interval once, with no catching up: n goes from 2
    // to 6. The other interval clears itself from inside its second run, so m stays at 2.
    for (int i = 0; i < 4; ++i) {
        FakeClock_AdvanceMs(10);
        Qx_JsAPI_Timers_Expire();
    }
    EXPECT_EQ("2", Eval("m"));
    Eval("clearInterval(id)");
    FakeClock_AdvanceMs(10);
    Qx_JsAPI_Timers_Expire();
    // Still 6 after another 10 ms, so the cleared interval no longer runs.
    EXPECT_EQ("6", Eval("n"));
}

// ---- clock ----

TEST_F(JsAsync, ClockGranularityNamesAndForcedTicks) {
    Start();
    EXPECT_EQ("off", Eval("var clock = require('clock').default; clock.granularity"));
    EXPECT_EQ("throw TypeError: Cannot set property to 'weekly'. Invalid value: Unknown tick granularity",
              Eval("clock.granularity = 'weekly'"));
    // The handler adds the second of the date and the listener adds "l", so one tick shows as a
    // pair such as "5,l", handler first.
    Eval(
        "clock.granularity = 'seconds'; var ticks = [];"
        "clock.ontick = function (e) { ticks.push(e.date.getSeconds()); };"
        "clock.addEventListener('tick', function (e) { ticks.push('l'); });");
    EXPECT_EQ("seconds", Eval("clock.granularity"));
    // Display on: a tick message raises a tick, a second one within the same second none.
    ASSERT_TRUE(Qxpub_Display_IsOn());
    Qx_JsAPI_Clock_Tick(kStart + 5, false);
    Qx_JsAPI_Clock_Tick(kStart + 5, false);
    EXPECT_EQ("5,l", Eval("ticks.join()"));
    Qx_JsAPI_Clock_Tick(kStart + 6, false);
    EXPECT_EQ("5,l,6,l", Eval("ticks.join()"));
    // Display off: tick messages raise nothing; the forced tick of a resume does.
    SetDisplay(false);
    Qx_JsAPI_Clock_Tick(kStart + 7, false);
    EXPECT_EQ("5,l,6,l", Eval("ticks.join()"));
    Qx_JsAPI_Clock_Tick(kStart + 8, true);
    EXPECT_EQ("5,l,6,l,8,l", Eval("ticks.join()"));
    // The display service is not set up again between tests, so it has to be left switched on.
    SetDisplay(true);

    Eval("clock.granularity = 'hours'; var d; clock.ontick = function (e) { d = e.date; };");
    // 3725 seconds are 1 h 2 min 5 s. With hourly granularity the event's date is cut back to the
    // full hour, so both minutes and seconds read 0.
    Qx_JsAPI_Clock_Tick(kStart + 3725, true);
    EXPECT_EQ("0,0", Eval("[d.getMinutes(), d.getSeconds()].join()"));
}

TEST_F(JsAsync, OldApplicationsGetTheClockItself) {
    Start({1, 0, 0, ""});
    // With API version 1.0.0 the module is the clock object itself and has no default export.
    EXPECT_EQ("true,false", Eval("var c = require('clock'); [c instanceof Clock, 'default' in c].join()"));
}

// ---- animation frames ----

TEST_F(JsAsync, AnimationFramesRunNewestFirstOnceAndNotWhenCancelled) {
    Start();
    Eval(
        "var log = [];"
        "requestAnimationFrame(function () { log.push(1); });"
        "var two = requestAnimationFrame(function () { log.push(2); });"
        "requestAnimationFrame(function (t) { log.push(typeof t === 'number' ? 3 : 'x'); });"
        "cancelAnimationFrame(two);");
    // Three requests were made. Cancelling the second one afterwards does not lower the count.
    EXPECT_EQ(3u, g_frames);
    Qx_JsAPI_AnimationFrames_Run();
    EXPECT_EQ("3,1", Eval("log.join()"));
    // A callback is used up by its run, so a second frame adds nothing to the log.
    Qx_JsAPI_AnimationFrames_Run();
    EXPECT_EQ("3,1", Eval("log.join()"));
    // A callback that asks again runs in the next frame.
    Eval("var k = 0; function again() { if (++k < 3) requestAnimationFrame(again); } requestAnimationFrame(again);");
    Qx_JsAPI_AnimationFrames_Run();
    EXPECT_EQ("1", Eval("k"));
    // The second and third run bring k to 3, where the function stops asking. The fourth run finds
    // nothing to do.
    Qx_JsAPI_AnimationFrames_Run();
    Qx_JsAPI_AnimationFrames_Run();
    Qx_JsAPI_AnimationFrames_Run();
    EXPECT_EQ("3", Eval("k"));
}

// ---- tovane ----

TEST_F(JsAsync, ExitAsksTheLauncherAndPermissionsAreOneObject) {
    Start();
    EXPECT_EQ("true", Eval("var me = require('tovane').me; me.permissions === me.permissions"));
    EXPECT_EQ("false", Eval("String(me.permissions.granted('no_such_permission'))"));
    const uint32_t pid = Qx_Vos_GetCurrentProcessId();
    Eval("me.exit()");
    // Reading the request here also removes it, so the later comparison holds just the two exits
    // that follow.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{pid, 0}}), Terminations());
    // After a back swipe (exit-reason bit 1) the reason is 6; the back key (bit 0) leaves it 0.
    Qx_JContext_GetRuntime()->exit_reason = 1;
    Eval("me.exit()");
    Qx_JContext_GetRuntime()->exit_reason = 2;
    Eval("me.exit()");
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{pid, 0}, {pid, 6}}), Terminations());
}

TEST_F(JsAsync, UnloadRunsOnceAtTeardown) {
    Start();
    Eval(
        "var me = require('tovane').me; me.onunload = function () { console.log('onunload'); };"
        "me.addEventListener('unload', function () { console.log('listener'); });");
    g_console.clear();
    // Teardown itself raises the event. The exact counts below would also catch a handler that ran
    // twice.
    Stop();
    EXPECT_EQ(1, std::count(g_console.begin(), g_console.end(), "onunload"));
    EXPECT_EQ(1, std::count(g_console.begin(), g_console.end(), "listener"));
}

TEST_F(JsAsync, AfterAnEngineFailureUnloadIsSkippedWithAWarning) {
    Start();
    Eval(
        "var me = require('tovane').me; me.onunload = function () { console.log('onunload'); };"
        "me.addEventListener('unload', function () { console.log('listener'); });");
    g_console.clear();
    // The failure is set by hand. Stop still destroys the context, but no script code may run on
    // the way, which the two zero counts check.
    Qx_JContext_GetRuntime()->state = kqx_plumojs_state_failure;
    Stop();
    EXPECT_EQ(0, std::count(g_console.begin(), g_console.end(), "onunload"));
    EXPECT_EQ(0, std::count(g_console.begin(), g_console.end(), "listener"));
    EXPECT_TRUE(SawConsole("Deinitializing JsAPI without calling 'tovane.onunload'."));
}

TEST_F(JsAsync, VersionGatesOfTheApplicationModule) {
    Start({1, 0, 0, ""});
    // The properties are looked up on the prototype of me, so the result shows whether the version
    // defines them, not whether they hold a value.
    EXPECT_EQ("true,false,false,false",
              Eval("var t = require('tovane'); var p = Object.getPrototypeOf(t.me);"
                   "['me' in t, 'default' in t, 'appTimeoutEnabled' in p, 'launchArguments' in p].join()"));
}

// ---- display ----

TEST_F(JsAsync, BrightnessOverrideByApiVersion) {
    // Version 4 takes numbers and moves them to the levels 1, 40 or 100, while version 5 takes
    // names and refuses numbers. Setting undefined reaches the port as 255, outside the range of
    // the other levels.
    struct {
        tQxJsApiVersion version;
        const char* value;
        const char* result;
        int level;  // -1: nothing sent
    } const cases[] = {
        {{4, 0, 0, ""}, "0.3", "undefined", 40},
        {{4, 0, 0, ""}, "0.1", "undefined", 1},
        {{4, 0, 0, ""}, "0.7", "undefined", 100},
        {{4, 0, 0, ""},
         "'max'",
         "throw TypeError: Cannot set property to 'max': Unexpected type. Expected a Number or undefined",
         -1},
        {{5, 0, 0, ""}, "'max'", "undefined", 100},
        {{5, 0, 0, ""}, "'dim'", "undefined", 1},
        {{5, 0, 0, ""}, "0.5", "throw Error: display brightness value is invalid", -1},
        {{5, 0, 0, ""}, "undefined", "undefined", 255},
    };
    for (const auto& c : cases) {
        // The API version is fixed when a context is created, so each case needs a new one, and
        // the old one is stopped first.
        Start(c.version);
        g_brightness.clear();
        // An assignment would evaluate to the assigned value. The closing 'undefined' gives each
        // accepted case the same result, so a thrown error stands out.
        std::string source =
            std::string("var d = require('display').display; d.brightnessOverride = ") + c.value + "; 'undefined'";
        EXPECT_EQ(c.result, Eval(source.c_str())) << c.value;
        if (c.level < 0) {
            EXPECT_TRUE(g_brightness.empty()) << c.value;
        } else {
            ASSERT_EQ(1u, g_brightness.size()) << c.value;
            EXPECT_EQ(c.level, g_brightness[0]) << c.value;
        }
        Stop();
    }
    Start({5, 0, 0, ""});
    EXPECT_EQ("max", Eval("var d = require('display').default; d.brightnessOverride = 'max'; d.brightnessOverride"));
}

TEST_F(JsAsync, NearestPresetTiesGoToTheLaterLevel) {
    const uint32_t levels[3] = {1, 40, 100};
    EXPECT_EQ(40u, Qx_Plumoport_Display_NearestPreset(30, levels, 3));
    EXPECT_EQ(100u, Qx_Plumoport_Display_NearestPreset(70, levels, 3));
    EXPECT_EQ(1u, Qx_Plumoport_Display_NearestPreset(0, levels, 3));
    const uint32_t one[1] = {7};
    EXPECT_EQ(7u, Qx_Plumoport_Display_NearestPreset(90, one, 1));
    // A missing table gives 0, even though the count says 3.
    EXPECT_EQ(0u, Qx_Plumoport_Display_NearestPreset(90, nullptr, 3));
}

TEST_F(JsAsync, DisplayChangeCallsTheHandlerAndTheListeners) {
    Start();
    Eval(
        "var d = require('display').display; var log = [];"
        "d.onchange = function () { log.push('on'); }; d.addEventListener('change', function (e) { log.push(e.type); });");
    Qx_JsAPI_Display_OnChange();
    // The handler runs before the listeners, as with clock ticks.
    EXPECT_EQ("on,change", Eval("log.join()"));
}

// ---- util ----

TEST_F(JsAsync, InterpolateTemplate) {
    Start();
    // A name is looked up in the objects from left to right: undefined moves on to the next
    // object, while null counts as found and is printed. Arguments that are not objects are passed
    // over, and an inserted text is not searched for further names.
    struct {
        const char* call;
        const char* result;
    } const cases[] = {
        {"u.interpolateTemplate('Hello {name}!', {name: 'World'})", "Hello World!"},
        {"u.interpolateTemplate('a\\\\{x}', {})", "a{x}"},
        {"u.interpolateTemplate('a{x}b', {})", "ab"},
        {"u.interpolateTemplate('{x', {x: 1})", "{x"},
        {"u.interpolateTemplate('{x}{y}', {x: undefined}, {x: 1, y: null})", "1null"},
        {"u.interpolateTemplate('{x}', 5, null, {x: {}})", "[object Object]"},
        {"u.interpolateTemplate('{x}', {x: '{y}', y: 2})", "{y}"},
        {"u.interpolateTemplate(5, {})",
         "throw TypeError: Argument at index 0 is invalid: Expected string for template"},
        {"u.interpolateTemplate('a')", "throw TypeError: Not enough arguments"},
    };
    // The cases share this variable, as they run in one context.
    Eval("var u = require('util');");
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Eval(c.call)) << c.call;
    }
}

}  // namespace
