// The "exercise" module and the exercise port on a full JavaScript context with
// the simulated heart-rate sensor and the fake clock: the statistics model, the
// state machine and its events, options, permission gating, automatic pause and
// swim lengths. Messages reach the runtime as the host hands them over.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_exercise.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_libs/plumojs/src/port/generic/qx_plumoport_exercise.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_queue.h"

namespace {

constexpr int64_t kStart = 1700000000;
// System permission ids.
constexpr int kActivity = 2;
constexpr int kHeartRate = 3;
constexpr int kLocation = 4;
constexpr int kExercise = 8;

std::vector<std::string> g_lines;
void prv_line(uint32_t, const char* line) { g_lines.push_back(line); }

bool HasLine(const std::string& text) {
    for (const std::string& l : g_lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

class Exercise : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
        Qx_Vos_SetDefaultProcessId(5);
        FakeClock_Install(kStart, 0);
        queue_ = Qx_Vos_MsgQueueCreate("appqexe", 16, 32);
        ASSERT_GT(queue_, 0);
        g_lines.clear();
        Qx_Plumoport_Console_SetLineObserver(prv_line);
        Qx_HeartRateSim_SetValue(110);
        Grant({kActivity, kHeartRate, kLocation, kExercise});
    }
    void TearDown() override {
        Stop();
        Qx_Plumoport_Console_SetLineObserver(nullptr);
        Qx_Vos_MsgQueueDelete(queue_);
        Qxsys_Appmgr_Deinit();
        FakeClock_Uninstall();
    }
    static void Grant(std::initializer_list<int> ids) {
        tQxPermissionRequest granted = {};
        for (int id : ids) granted.bits[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetRequestedPermissions(5, &granted));
    }
    // A context whose script holds the exercise as e and the state changes it heard in heard.
    void Start() {
        tQxJContextOptions options = {};
        options.api_version = {8, 2, 0, ""};
        options.app_queue = queue_;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
        Eval("var m = require('exercise'), e = m && m.exercise, heard = [];");
    }
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
        QxTest_Drain(queue_);
    }
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source); }
    void Post(uint16_t type, uint16_t subtype) {
        ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queue_, type, subtype, 0, nullptr, 0));
        Pump();
    }
    // Hands the waiting messages over the way the host does.
    void Pump() {
        for (QxTestMsg m = QxTest_Receive(queue_); m.status == kqx_ok; m = QxTest_Receive(queue_)) {
            switch (m.type) {
                case kqx_msg_hrm: Qx_Plumoport_HeartRate_OnMessage(m.subtype, m.payload.data()); break;
                case kqx_msg_exercise_detect:
                    if (m.subtype == 1 || m.subtype == 2) Qx_JsAPI_Exercise_OnAutoPause(m.subtype == 2);
                    break;
                case kqx_msg_exercise_stats:
                    if (m.subtype == 1 || m.subtype == 2) {
                        Qx_Plumoport_Exercise_OnStats();
                        Qx_JsAPI_Exercise_OnSwimLength();
                    }
                    break;
                default: break;
            }
        }
    }
    tQxVosMsgQueueHandle queue_ = 0;
    bool running_ = false;
};

constexpr char kThrownTransition[] = "throw Error: Invalid exercise state transition";
constexpr char kThrownName[] = "throw Error: Invalid exercise name, string empty or longer than 25 characters";

// ==== the statistics model ====

TEST_F(Exercise, RunAtAValidHeartRateReadOnceAfterAMinute) {
    Start();
    Eval("e.start('run')");
    Pump();  // the sensor's first reading: 110 bpm
    FakeClock_AdvanceMs(60000);
    EXPECT_EQ("distance 324,steps 405,elevationGain 0,calories 3,activeTime 60000",
              Eval("var s = e.stats; ['distance', 'steps', 'elevationGain', 'calories', 'activeTime']"
                   ".map(function (k) { return k + ' ' + s[k]; }).join()"));
    EXPECT_EQ("5.398,5.398,5.4,185,185", Eval("[s.speed.current, s.speed.max, s.speed.average, s.pace.current,"
                                              " s.pace.average].join()"));
    EXPECT_EQ("110,110,110", Eval("[s.heartRate.current, s.heartRate.max, s.heartRate.average].join()"));
    // The lap reads the same values, and a split hands them over.
    EXPECT_EQ("324,5.4,185,110", Eval("var l = e.splitLap(); [l.distance, l.speed.average, l.pace.average,"
                                      " l.heartRate.max].join()"));
    EXPECT_EQ("324", Eval("e.currentLapStats.distance"));
}

TEST_F(Exercise, ReadsCloserThanAMetreAddNothing) {
    Qx_HeartRateSim_SetValue(50);
    Start();
    Eval("e.start('yoga')");
    Pump();
    for (int i = 0; i < 12; ++i) {
        FakeClock_AdvanceMs(5000);
        EXPECT_EQ("0", Eval("e.stats.distance")) << i;
    }
    EXPECT_EQ("60000", Eval("e.stats.activeTime"));
}

TEST_F(Exercise, SwimLengthsCountThePool) {
    struct Case {
        const char* options;
        const char* lengths;
    } cases[] = {
        {"{poolLength: 25}", "4"},  // 106 m after a minute at 110 bpm
        {"{poolLength: 50}", "2"},
        {"{poolLength: 0}", "0"},
        {"undefined", "4"},
    };
    for (const Case& c : cases) {
        Start();
        Eval(std::string("e.start('swim', ") + c.options + ")");
        Pump();
        FakeClock_AdvanceMs(60000);
        EXPECT_EQ(c.lengths, Eval("e.stats.swimLengths")) << c.options;
        EXPECT_EQ("106", Eval("e.stats.distance")) << c.options;
        Stop();
    }
}

TEST_F(Exercise, PortReadsNoPaceBeforeAnyMovement) {
    Start();
    EXPECT_EQ(0u, Qx_Plumoport_Exercise_GetCurrentPace());
    EXPECT_EQ(0u, Qx_Plumoport_Exercise_GetAveragePace());
    EXPECT_EQ(0u, Qx_Plumoport_Exercise_GetSwimLengths());
    uint8_t bpm = 0;
    EXPECT_FALSE(Qx_Plumoport_Exercise_GetCurrentHeartRate(&bpm));
}

TEST_F(Exercise, ASecondWorkoutMeasuresOnlyItsOwnTime) {
    Start();
    Eval("e.start('run')");
    Pump();
    FakeClock_AdvanceMs(60000);
    EXPECT_EQ("324", Eval("e.stats.distance"));
    Eval("e.stop()");
    Eval("e.start('run')");
    FakeClock_AdvanceMs(10000);
    // 54 m more at 5.4 m/s; the distance carries over from the first run.
    EXPECT_EQ("378,10000", Eval("[e.stats.distance, e.stats.activeTime].join()"));
}

TEST_F(Exercise, PausedTimeDoesNotCount) {
    Start();
    Eval("e.start('run')");
    Pump();
    FakeClock_AdvanceMs(10000);
    Eval("e.pause()");
    FakeClock_AdvanceMs(50000);
    EXPECT_EQ("10000,54", Eval("[e.stats.activeTime, e.stats.distance].join()"));
    Eval("e.resume()");
    FakeClock_AdvanceMs(10000);
    EXPECT_EQ("20000,108", Eval("[e.stats.activeTime, e.stats.distance].join()"));
}

// ==== the state machine ====

TEST_F(Exercise, TransitionsAreCheckedAndHeardInOrder) {
    Start();
    EXPECT_EQ("stopped", Eval("e.state"));
    EXPECT_EQ(kThrownTransition, Eval("e.stop()"));
    EXPECT_EQ("throw Error: Exercise is stopped", Eval("e.splitLap()"));
    Eval(
        "e.onstatechange = function () { heard.push('on ' + e.state); };"
        "e.addEventListener('statechange', function (ev) { heard.push(ev.type + ' ' + e.state); });");
    EXPECT_EQ("undefined", Eval("e.start('run')"));
    EXPECT_EQ(kThrownTransition, Eval("e.start('run')"));
    EXPECT_EQ(kThrownTransition, Eval("e.resume()"));
    Eval("e.pause(); e.resume(); e.stop();");
    EXPECT_EQ(
        "on started,statechange started,on paused,statechange paused,on started,statechange started,"
        "on stopped,statechange stopped",
        Eval("heard.join()"));
    EXPECT_EQ("run", Eval("e.type"));
}

TEST_F(Exercise, TypesAndNames) {
    struct Case {
        const char* type;
        const char* result;
        const char* reads;  // type after the start
    } cases[] = {
        {"'padel'", "undefined", "undefined"},
        {"'cycling'", "undefined", "cycling"},
        {"'stair-climber'", "undefined", "stair-climber"},
        {"''", kThrownName, "undefined"},
        {"'abcdefghijklmnopqrstuvwxyz'", kThrownName, "undefined"},
        {"'abcdefghijklmnopqrstuvwxy'", "undefined", "undefined"},
    };
    for (const Case& c : cases) {
        Start();
        EXPECT_EQ("undefined", Eval("e.type")) << c.type;
        EXPECT_EQ(c.result, Eval(std::string("e.start(") + c.type + ")")) << c.type;
        EXPECT_EQ(c.reads, Eval("String(e.type)")) << c.type;
        EXPECT_EQ(std::string(c.result) == "undefined" ? "started" : "stopped", Eval("e.state")) << c.type;
        Stop();
    }
    Start();
    EXPECT_EQ(0u, Eval("e.start()").find("throw TypeError"));
}

TEST_F(Exercise, EachStartTakesANewStartDate) {
    Start();
    EXPECT_EQ("undefined", Eval("typeof e.startDate"));
    Eval("e.start('run'); var first = e.startDate; e.stop();");
    EXPECT_EQ("true", Eval("first instanceof Date"));
    Eval("e.start('walk')");
    EXPECT_EQ("true", Eval("e.startDate instanceof Date && e.startDate !== first"));
    EXPECT_EQ("true", Eval("m.default === e"));
}

// ==== options ====

TEST_F(Exercise, OptionsATypeCannotTakeAreWarnedAbout) {
    struct Case {
        const char* start;
        const char* warning;
    } cases[] = {
        {"e.start('yoga', {gps: true})", "Exercise type does not support GPS"},
        {"e.start('walk', {autopause: true})", "Exercise type does not support autopause"},
    };
    for (const Case& c : cases) {
        Start();
        EXPECT_EQ("undefined", Eval(c.start)) << c.start;
        EXPECT_TRUE(HasLine(c.warning)) << c.start;
        EXPECT_EQ("started", Eval("e.state")) << c.start;
        Stop();
    }
    // Taken options say nothing.
    Start();
    g_lines.clear();
    Eval("e.start('run', {gps: true, autopause: true})");
    EXPECT_FALSE(HasLine("does not support"));
}

TEST_F(Exercise, GpsWithoutLocationPermissionRefusesTheStart) {
    Grant({kActivity, kHeartRate, kExercise});
    Start();
    EXPECT_TRUE(HasLine("No permission to access location. GPS cannot be used"));
    EXPECT_EQ("throw Error: No permission to access location", Eval("e.start('run', {gps: true})"));
    EXPECT_EQ("stopped,undefined,run", Eval("[e.state, typeof e.startDate, e.type].join()"));
    EXPECT_EQ("undefined", Eval("e.start('run', {gps: false})"));
}

// ==== permissions ====

TEST_F(Exercise, WithoutActivityPermissionOnlyTheActiveTimeIsThere) {
    Grant({kHeartRate, kExercise});
    Start();
    EXPECT_TRUE(HasLine("No permission to access user activity."));
    Eval("e.start('run')");
    EXPECT_EQ("activeTime,speed,pace,heartRate", Eval("Object.getOwnPropertyNames(e.stats).join()"));
    EXPECT_EQ("0,0", Eval("[Object.getOwnPropertyNames(e.stats.speed).length,"
                          " Object.getOwnPropertyNames(e.stats.pace).length].join()"));
    Eval("var l = e.splitLap()");
    EXPECT_EQ("undefined,undefined,undefined,number",
              Eval("[String(l.distance), String(l.speed.max), String(l.pace.average), typeof l.activeTime].join()"));
}

TEST_F(Exercise, WithoutHeartRatePermissionTheSensorStaysOff) {
    Grant({kActivity, kExercise});
    Start();
    EXPECT_TRUE(HasLine("No permission to access heart rate."));
    Eval("e.start('run')");
    Pump();
    EXPECT_EQ("", Eval("Object.getOwnPropertyNames(e.stats.heartRate).join()"));
    EXPECT_EQ(0, Qx_Plumoport_GetContext()->sensor.hrm_ref_counter_exercise);
    EXPECT_EQ("undefined", Eval("String(e.splitLap().heartRate.max)"));
}

TEST_F(Exercise, TheHeartRateIsHeldWhileAnExerciseRuns) {
    Start();
    Eval("e.start('run')");
    EXPECT_EQ(1, Qx_Plumoport_GetContext()->sensor.hrm_ref_counter_exercise);
    Eval("e.stop()");
    EXPECT_EQ(0, Qx_Plumoport_GetContext()->sensor.hrm_ref_counter_exercise);
    EXPECT_EQ(0, Qx_Plumoport_GetContext()->sensor.hrm_handle);
    // An exercise left running is stopped with the application.
    Eval("e.start('run')");
    Stop();
}

TEST_F(Exercise, WithoutExercisePermissionTheModuleIsUndefined) {
    Grant({kActivity, kHeartRate, kLocation});
    Start();
    EXPECT_TRUE(HasLine("No permission to access the exercise API"));
    EXPECT_EQ("undefined", Eval("typeof m"));
}

// ==== automatic pause and swim lengths ====

TEST_F(Exercise, AutomaticPauseOnlyWithTheOptionAndNeverOverTheUser) {
    Start();
    Eval("e.start('run', {autopause: true})");
    Post(kqx_msg_exercise_detect, 1);
    EXPECT_EQ("paused", Eval("e.state"));
    Post(kqx_msg_exercise_detect, 2);
    EXPECT_EQ("started", Eval("e.state"));
    Post(kqx_msg_exercise_detect, 1);
    EXPECT_EQ(kThrownTransition, Eval("e.pause()"));  // the user's pause over an automatic one
    Post(kqx_msg_exercise_detect, 2);
    EXPECT_EQ("paused", Eval("e.state"));
    Eval("e.resume()");
    EXPECT_EQ("started", Eval("e.state"));
    Eval("e.stop(); e.start('run')");
    Post(kqx_msg_exercise_detect, 1);
    EXPECT_EQ("started", Eval("e.state"));
}

TEST_F(Exercise, SwimLengthMessagesRaiseTheEvent) {
    Start();
    Post(kqx_msg_exercise_stats, 1);  // nothing listens yet
    Eval(
        "e.start('swim');"
        "e.onswimlength = function (l) { heard.push('on ' + [l.lengthStart, l.lengthDuration, l.strokes,"
        "  JSON.stringify(l.dominantStroke)].join()); };"
        "e.addEventListener('swimlength', function (l) { heard.push(l.type); });");
    Post(kqx_msg_exercise_stats, 2);
    Post(kqx_msg_exercise_stats, 3);
    EXPECT_EQ("on 0,0,0,\"\",swimlength", Eval("heard.join()"));
}

using ExerciseDeathTest = Exercise;

TEST_F(ExerciseDeathTest, ASecondModuleObjectIsFatal) {
    Start();
    EXPECT_EQ("object", Eval("typeof m"));
    EXPECT_DEATH(Qx_JsAPI_Exercise_Get(), "qx_js_api_exercise.cpp");
}

}  // namespace
