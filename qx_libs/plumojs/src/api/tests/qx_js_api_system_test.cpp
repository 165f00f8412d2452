// The sleep and system modules on a full JavaScript context: the sleep state
// and its change events, the memory figures and the memory-pressure level, and
// launching or looking up other applications by UUID.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sleep.h"
#include "qx_libs/plumojs/src/api/qx_js_api_system.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_timers.h"

namespace {

std::vector<std::string> g_lines;
void prv_line(uint32_t, const char* line) { g_lines.push_back(line); }

// The heap figures the pressure poll reads.
tQxJsHeapStats g_heap = {};
void prv_heap(tQxJsHeapStats* stats) { *stats = g_heap; }
void SetJsUse(uint64_t percent) {
    g_heap.budget = 1000;
    g_heap.used = percent * 10;
}

// Launches by UUID as the launcher would receive them.
struct tLaunch {
    std::string uuid;
    std::vector<std::string> args;
    bool had_list;
};
std::vector<tLaunch> g_launches;
eQxStatus prv_launch(const uint8_t* uuid, char** argv, uint8_t) {
    char text[37] = {};
    Qx_Uuid_ToString(uuid, text);
    tLaunch l = {text, {}, argv != nullptr};
    for (char** a = argv; a != nullptr && *a != nullptr; ++a) {
        l.args.push_back(*a);
    }
    g_launches.push_back(l);
    return kqx_ok;
}

uint32_t g_prior_calls = 0;
void prv_prior(uint32_t severity) { g_prior_calls += severity; }

class JsSystemModules : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        queue_ = Qx_Vos_MsgQueueCreate("appqsys", 15, 32);
        ASSERT_GT(queue_, 0);
        g_lines.clear();
        g_launches.clear();
        g_prior_calls = 0;
        g_heap = {};
        Qx_Plumoport_Console_SetLineObserver(prv_line);
        Qx_JsAPI_System_SetHeapStatsSource(prv_heap);
        Qx_Plumoport_System_SetLaunchHook(prv_launch);
        Qxpub_SleepService_SetState(0);
    }
    void TearDown() override {
        Stop();
        if (appmgr_) {
            Qxsys_Appmgr_Deinit();
        }
        Qxpub_SleepService_SetState(0);
        Qx_Plumoport_System_SetLaunchHook(nullptr);
        Qx_JsAPI_System_SetHeapStatsSource(nullptr);
        Qx_Plumoport_Console_SetLineObserver(nullptr);
        Qx_Vos_MsgQueueDelete(queue_);
    }
    // Application 5 declaring "access_sleep" (id 13) or not.
    void Grant(bool sleep) {
        if (!appmgr_) {
            ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
            appmgr_ = true;
        }
        Qx_Vos_SetDefaultProcessId(5);
        tQxPermissionRequest granted = {};
        granted.bits[1] = sleep ? 1u << 5 : 0;  // bit 13
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetRequestedPermissions(5, &granted));
    }
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        tQxJContextOptions options = {};
        options.api_version = version;
        options.app_queue = queue_;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
    }
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
    }
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source); }
    bool SawLineWith(const std::string& text) const {
        return std::any_of(g_lines.begin(), g_lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::string Drain() {
        std::string out;
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint32_t length = 0;
        uint8_t payload[QX_VOS_MSG_MAX_SIZE];
        while (Qx_Vos_MsgQueueReceive(queue_, 0, &type, &subtype, &time, payload, sizeof(payload), &length) == kqx_ok) {
            out += (out.empty() ? "" : " ") + std::to_string(type) + "/" + std::to_string(subtype);
        }
        return out;
    }
    // Poll ticks until the level changes or the count runs out; the tick of the change, 0 for none.
    uint32_t TicksUntilChange(uint32_t most) {
        uint32_t before = Qx_JsAPI_System_GetPressure();
        for (uint32_t tick = 1; tick <= most; ++tick) {
            Qx_JsAPI_System_PollMemoryPressure();
            if (Qx_JsAPI_System_GetPressure() != before) {
                return tick;
            }
        }
        return 0;
    }
    tQxVosMsgQueueHandle queue_ = 0;
    bool running_ = false;
    bool appmgr_ = false;
};

// ---- sleep ----

TEST_F(JsSystemModules, SleepWithoutPermissionSaysSoAndHasNoSleepObject) {
    Grant(false);
    Start();
    EXPECT_EQ("false,false", Eval("var m = require('sleep'); ['sleep' in m, 'default' in m].join()"));
    EXPECT_TRUE(SawLineWith("No permission to access the sleep API"));
    Qxpub_SleepService_SetState(1);
    Qx_JsAPI_Sleep_HandleStateChange();  // nothing to tell
}

TEST_F(JsSystemModules, SleepStateFollowsTheServiceNumbering) {
    Grant(true);
    Start();
    EXPECT_EQ("true", Eval("var s = require('sleep').sleep; require('sleep').default === s"));
    struct {
        uint32_t service;
        const char* state;
    } const cases[] = {{0, "awake"}, {1, "asleep"}, {2, "unknown"}, {3, "unknown"}};
    for (const auto& c : cases) {
        Qxpub_SleepService_SetState(c.service);
        EXPECT_EQ(c.state, Eval("s.state")) << c.service;
    }
}

TEST_F(JsSystemModules, SleepChangeRunsOnchangeBeforeTheTypeIsSetAndOnlyOncePerState) {
    Grant(true);
    Start();
    Eval(
        "var s = require('sleep').sleep; var log = [];"
        "s.onchange = function (e) { log.push('on:' + e.type + ':' + (this === s)); };"
        "s.addEventListener('change', function (e) { log.push('listener:' + e.type + ':' + s.state); });");
    Qx_JsAPI_Sleep_HandleStateChange();  // still awake: nothing
    EXPECT_EQ("", Eval("log.join()"));
    Qxpub_SleepService_SetState(1);
    Qx_JsAPI_Sleep_HandleStateChange();
    Qx_JsAPI_Sleep_HandleStateChange();
    EXPECT_EQ("on:undefined:true,listener:change:asleep", Eval("log.join()"));
}

// ---- system: memory ----

TEST_F(JsSystemModules, MemoryFiguresComeFromTheEngineAndThePort) {
    g_heap = {4000, 1500, 2500, 0, 0};
    Start();
    EXPECT_EQ("4000,1500,2500", Eval("var m = require('system').memory; [m.js.total, m.js.used, m.js.peak].join()"));
    EXPECT_EQ("1,0,0", Eval("[m.native.total, m.native.used, m.native.peak].join()"));
    EXPECT_EQ("normal", Eval("m.monitor.pressure"));
    // Without the seam the figures are the engine's own.
    Qx_JsAPI_System_SetHeapStatsSource(nullptr);
    EXPECT_EQ("true", Eval("m.js.total > 0 && m.js.used > 0 && m.js.peak >= m.js.used"));
}

TEST_F(JsSystemModules, PressureLevelsChangeOnlyAfterTwoQuietTicks) {
    Start();
    Eval(
        "var mon = require('system').memory.monitor; var log = [];"
        "mon.onmemorypressurechange = function () { log.push('on:' + mon.pressure); };"
        "mon.addEventListener('memorypressurechange', function (e) { log.push(e.type); });");
    SetJsUse(90);
    EXPECT_EQ(3u, TicksUntilChange(10));
    EXPECT_EQ("high", Eval("mon.pressure"));
    EXPECT_EQ("on:high,memorypressurechange", Eval("log.join()"));
    SetJsUse(82);
    EXPECT_EQ(0u, TicksUntilChange(10));  // between 80 and 85 high stays
    SetJsUse(79);
    EXPECT_EQ(1u, TicksUntilChange(10));  // the quiet ticks were long past
    EXPECT_EQ("normal", Eval("mon.pressure"));
    SetJsUse(86);
    EXPECT_EQ(3u, TicksUntilChange(10));
    SetJsUse(79);
    EXPECT_EQ(3u, TicksUntilChange(10));  // three ticks after the change at the earliest
    SetJsUse(85);
    EXPECT_EQ(0u, TicksUntilChange(10));  // normal goes up only above 85
}

TEST_F(JsSystemModules, ForcedOutOfMemoryRecordsCriticalAndDeliversItFromTheQueue) {
    Start();
    Eval(
        "var mon = require('system').memory.monitor; var log = [];"
        "mon.onmemorypressurechange = function () { log.push(mon.pressure); };");
    Drain();
    Qx_JsEngine_ForceFreeUnusedMemoryCallback(1);
    EXPECT_EQ(kqx_js_memory_pressure_critical, Qx_JsAPI_System_GetPressure());
    EXPECT_EQ("", Eval("log.join()"));  // no script ran inside the engine
    EXPECT_EQ(std::to_string(kqx_msg_js_port) + "/" + std::to_string(kQxJsPortMemoryCritical), Drain());
    Qx_JsAPI_System_OnMemoryCritical();
    EXPECT_EQ("critical", Eval("log.join()"));
    // Severity 0 only asks for unused memory: no level change.
    Qx_JsEngine_ForceFreeUnusedMemoryCallback(0);
    EXPECT_EQ("", Drain());
    // Critical at 85 % goes to high, at 95 % it stays.
    SetJsUse(95);
    EXPECT_EQ(0u, TicksUntilChange(5));
    SetJsUse(85);
    EXPECT_EQ(1u, TicksUntilChange(5));
    EXPECT_EQ("high", Eval("mon.pressure"));
}

TEST_F(JsSystemModules, MemoryReleaseCallbacksChainAndAreRestored) {
    Start();
    Qx_JsEngine_RegisterFreeUnusedMemoryCallback(prv_prior);
    Eval("require('system')");
    Qx_JsEngine_ForceFreeUnusedMemoryCallback(1);
    EXPECT_EQ(2u, g_prior_calls);  // before and after the level is recorded
    Stop();                        // the module's teardown asserts it removes its own callback
}

TEST_F(JsSystemModules, PollTimerIsArmedFromInitToDeinit) {
    size_t before = QxTest_ArmedTimers().size();
    Start();
    Eval("require('system')");
    EXPECT_EQ(before + 1, QxTest_ArmedTimers().size());
    Stop();
    EXPECT_EQ(before, QxTest_ArmedTimers().size());
}

// ---- system: launches ----

TEST_F(JsSystemModules, LaunchAppHandsTheArgumentsAsOneJsonText) {
    Start();
    const std::string uuid = "01234567-89ab-4def-8123-456789abcdef";
    Eval("var sys = require('system'); var u = '" + uuid + "';");
    EXPECT_EQ("undefined", Eval("String(sys.launchApp(u))"));
    // {"a":"..."} is 8 bytes around the text.
    EXPECT_EQ("undefined", Eval("String(sys.launchApp(u, {a: 'x'.repeat(119)}))"));
    ASSERT_EQ(2u, g_launches.size());
    EXPECT_EQ(uuid, g_launches[0].uuid);
    EXPECT_FALSE(g_launches[0].had_list);
    ASSERT_EQ(1u, g_launches[1].args.size());
    EXPECT_EQ(127u, g_launches[1].args[0].size());
    EXPECT_EQ("{\"a\":\"" + std::string(119, 'x') + "\"}", g_launches[1].args[0]);
    const std::string too_large = "throw Error: Arguments too large. Limit: 128 bytes";
    EXPECT_EQ(too_large, Eval("sys.launchApp(u, {a: 'x'.repeat(120)})"));
    EXPECT_EQ(too_large, Eval("sys.launchApp(u, function () {})"));
    EXPECT_EQ("throw Error: Unable to launch app with uuid: \"xyz\"", Eval("sys.launchApp('xyz')"));
    EXPECT_EQ(2u, g_launches.size());
    // A uuid without dashes is still one.
    EXPECT_EQ("undefined", Eval("String(sys.launchApp(u.replace(/-/g, ''), null))"));
    ASSERT_EQ(3u, g_launches.size());
    EXPECT_EQ((std::vector<std::string>{"null"}), g_launches[2].args);
}

TEST_F(JsSystemModules, IsAppInstalledAsksTheApplicationManager) {
    Start();
    Eval("var sys = require('system');");
    // The system's own built-in UUID (application id 1) is always installed.
    EXPECT_EQ("true", Eval("sys.isAppInstalled('00000001-0000-4000-8000-0000005c0a93')"));
    EXPECT_EQ("true", Eval("sys.isAppInstalled('00000001000040008000' + '0000005c0a93')"));
    EXPECT_EQ("false", Eval("sys.isAppInstalled('0badcafe-0000-4000-8000-00000000000a')"));
    EXPECT_EQ("false", Eval("sys.isAppInstalled('zz')"));
}

TEST_F(JsSystemModules, LaunchFunctionsFollowTheApiVersion) {
    struct {
        tQxJsApiVersion version;
        const char* launch;
        const char* installed;
    } const cases[] = {
        {{3, 9, 0, ""}, "undefined", "undefined"},
        {{4, 0, 0, ""}, "function", "undefined"},
        {{7, 0, 0, ""}, "function", "undefined"},
        {{7, 1, 0, ""}, "function", "function"},
    };
    for (const auto& c : cases) {
        Start(c.version);
        EXPECT_EQ(c.launch, Eval("typeof require('system').launchApp")) << c.version.major << "." << c.version.minor;
        EXPECT_EQ(c.installed, Eval("typeof require('system').isAppInstalled")) << c.version.major;
        Stop();
    }
}

}  // namespace
