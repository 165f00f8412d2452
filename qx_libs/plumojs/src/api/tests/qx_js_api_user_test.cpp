// The user-profile and user-settings modules on a full JavaScript context over
// the simulated profile, heart-rate zones and system settings.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_exercise_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_activity.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_js_env.h"

namespace {

constexpr int kUserProfile = 1;
constexpr int kActivity = 2;
constexpr int kHeartRate = 3;

bool HasLine(const std::string& text);

std::vector<std::string> g_lines;
void prv_line(uint32_t, const char* line) { g_lines.push_back(line); }

bool HasLine(const std::string& text) {
    for (const std::string& l : g_lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

bool g_altimeter = true;
bool prv_present(uint32_t type) { return type != 1 || g_altimeter; }

class UserModules : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
        Qx_Vos_SetDefaultProcessId(5);
        Qx_Plumoport_Console_SetLineObserver(prv_line);
        g_lines.clear();
        Grant({});  // none granted, whatever an earlier test gave
    }
    void TearDown() override {
        Stop();
        Qx_Plumoport_Console_SetLineObserver(nullptr);
        Qxsys_Appmgr_Deinit();
    }
    void Grant(std::initializer_list<int> ids) {
        tQxPermissionRequest granted = {};
        for (int id : ids) granted.bits[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetRequestedPermissions(5, &granted));
    }
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        tQxJContextOptions options = {};
        options.api_version = version;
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
    std::string Eval(const std::string& source) {
        tQxJsValue r = Qx_JsEngine_Eval(source.c_str(), static_cast<uint32_t>(source.size()), "t.js");
        char text[512] = {};
        if (Qx_JsEngine_IsError(r)) {
            tQxJsValue thrown = Qx_JsEngine_ErrorValue(r);
            plumo_value_to_cstring(thrown, text, sizeof(text) - 1);
            Qx_JsEngine_Release(thrown);
            Qx_JsEngine_Release(r);
            return std::string("throw ") + text;
        }
        tQxJsValue s = Qx_JsEngine_ToString(r);
        plumo_value_to_cstring(s, text, sizeof(text) - 1);
        Qx_JsEngine_Release(s);
        Qx_JsEngine_Release(r);
        return text;
    }
    bool running_ = false;
};

TEST_F(UserModules, ProfileValuesConvertAndGiveUndefinedWhenUnknown) {
    Grant({kUserProfile});
    struct Case {
        void (*set)();
        const char* code;
        const char* expected;
    } cases[] = {
        {[] { Qxpub_UserProfile_SetAge(35); }, "u.age", "35"},
        {[] { Qxpub_UserProfile_SetAge(0); }, "String(u.age)", "undefined"},
        {[] { Qxpub_UserProfile_SetHeight(1750); }, "u.height", "1.75"},
        {[] { Qxpub_UserProfile_SetGender(1); }, "u.gender", "female"},
        {[] { Qxpub_UserProfile_SetGender(0); }, "u.gender", "male"},
        {[] { Qxpub_UserProfile_SetGender(0xFFFFFFFFu); }, "String(u.gender)", "undefined"},
        {[] { Qxpub_UserProfile_SetWeight(705); }, "u.weight", "70.5"},
        {[] { Qxpub_UserProfile_SetBmr(12500); }, "u.bmr", "1800"},
        {[] { Qxpub_UserProfile_SetWalkStride(760); }, "u.stride.walk", "0.76"},
        {[] { Qxpub_UserProfile_SetRunStride(0); }, "String(u.stride.run)", "undefined"},
        {[] { Qxpub_UserProfile_SetRestingHeartRate(58); }, "u.restingHeartRate", "58"},
        {[] { Qxpub_UserProfile_SetRestingHeartRate(0); }, "String(u.restingHeartRate)", "undefined"},
        {[] {}, "var m = require('user-profile'); m.user === m.default", "true"},
    };
    Start();
    Eval("var u = require('user-profile').user;");
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.expected, Eval(c.code)) << c.code;
    }
    EXPECT_EQ("true", Eval("'maxHeartRate' in u"));
    Stop();
    Start({6, 0, 0, ""});
    EXPECT_EQ("false", Eval("'maxHeartRate' in require('user-profile').user"));
}

TEST_F(UserModules, ProfileWithoutPermissionReadsNothing) {
    Qxpub_UserProfile_SetAge(35);
    Qxpub_UserProfile_SetHeight(1750);
    Start();
    EXPECT_EQ("undefined,undefined,undefined,undefined,undefined,undefined,undefined",
              Eval("var u = require('user-profile').user;"
                   "[u.age, u.height, u.gender, u.weight, u.bmr, u.stride.walk, u.heartRateZone(100)]"
                   ".map(String).join()"));
    bool printed = false;
    for (const std::string& l : g_lines)
        printed |= l.find("No permission to access the user profile API") != std::string::npos;
    EXPECT_TRUE(printed);
}

TEST_F(UserModules, HeartRateZonesAreNamedByTheUsersThresholds) {
    Grant({kUserProfile});
    tQxHrZoneConfig standard = {80, 120, 150, 0, 0, 0};
    tQxHrZoneConfig custom = {80, 120, 150, 1, 0, 0};
    struct Case {
        const tQxHrZoneConfig* zones;
        const char* code;
        const char* expected;
    } cases[] = {
        {&standard, "u.heartRateZone(60)", "out-of-range"},
        {&standard, "u.heartRateZone(100)", "fat-burn"},
        {&standard, "u.heartRateZone(130)", "cardio"},
        {&standard, "u.heartRateZone(160)", "peak"},
        {&custom, "u.heartRateZone(60)", "below-custom"},
        {&custom, "u.heartRateZone(100)", "custom"},
        {&custom, "u.heartRateZone(160)", "above-custom"},
        {&standard, "u.heartRateZone()", "throw TypeError: Not enough arguments"},
        {&standard, "u.heartRateZone(300)", "throw TypeError: Invalid argument: Value out of bounds for native type"},
        {&standard, "u.heartRateZone('x')", "throw TypeError: Argument is not a Number"},
    };
    // Standard zones are the defaults; custom ones the configured thresholds.
    const tQxHrZoneDefaults defaults = {80, 120, 150};
    ASSERT_EQ(kqx_ok, Qx_HeartRateZones_SetDefaults(&defaults));
    Start();
    Eval("var u = require('user-profile').user;");
    for (const Case& c : cases) {
        ASSERT_EQ(kqx_ok, Qx_HeartRateZones_SetConfig(c.zones));
        EXPECT_EQ(c.expected, Eval(c.code)) << c.code << " custom " << static_cast<int>(c.zones->flags);
    }
}

TEST_F(UserModules, SettingsReadTheSystemSettings) {
    struct Setting {
        uint32_t id;
        uint32_t value;
    };
    const uint32_t sune = 's' | ('u' << 8) | ('n' << 16) | ('e' << 24);
    const uint32_t dede = 'e' | ('d' << 8) | ('e' << 16) | ('d' << 24);
    struct Case {
        std::vector<Setting> settings;
        const char* code;
        const char* expected;
    } cases[] = {
        {{{kqx_system_setting_measurementType, 0},
          {kqx_system_setting_weightUnits, 0},
          {kqx_system_setting_volumeUnits, 0},
          {kqx_system_setting_locale, sune},
          {kqx_system_setting_clockType, 0},
          {kqx_system_setting_firstDayOfWeek, 0},
          {kqx_system_setting_airplane_mode, 0}},
         "[u.distance, u.speed, u.height, u.temperature, u.weight, u.bodyWeight, u.volume, s.locale.language,"
         " s.preferences.clockDisplay, s.preferences.firstDayOfWeek, s.device.airplaneModeEnabled].join()",
         "us,us,us,F,us,us,us,en-us,12h,0,false"},
        {{{kqx_system_setting_measurementType, 1}}, "[u.distance, u.temperature].join()", "metric,C"},
        {{{kqx_system_setting_weightUnits, 2}}, "[u.weight, u.bodyWeight].join()", "metric,stone"},
        {{{kqx_system_setting_weightUnits, 1}}, "[u.weight, u.bodyWeight].join()", "metric,metric"},
        {{{kqx_system_setting_volumeUnits, 1}}, "u.volume", "metric"},
        {{{kqx_system_setting_locale, dede}}, "s.locale.language", "de-de"},
        {{{kqx_system_setting_clockType, 1}}, "s.preferences.clockDisplay", "24h"},
        {{{kqx_system_setting_firstDayOfWeek, 1}}, "s.preferences.firstDayOfWeek", "1"},
        {{{kqx_system_setting_airplane_mode, 1}}, "s.device.airplaneModeEnabled", "true"},
    };
    Start();
    Eval("var s = require('user-settings'); var u = s.units;");
    for (const Case& c : cases) {
        for (const Setting& st : c.settings) {
            ASSERT_EQ(kqx_ok, QxSystemSettings_Put(st.id, &st.value, 4));
        }
        EXPECT_EQ(c.expected, Eval(c.code)) << c.code;
    }
    struct Pool {
        uint8_t length;
        uint8_t metric;
        const char* expected;
    } pools[] = {{25, 0, "22.85"}, {25, 1, "25"}};
    for (const Pool& p : pools) {
        ASSERT_EQ(kqx_ok, Qxpub_UserSettings_SetPoolLength(p.length, p.metric));
        EXPECT_EQ(p.expected, Eval("s.exercise.poolLength"));
    }
    uint32_t zero = 0;
    QxSystemSettings_Put(kqx_system_setting_measurementType, &zero, 4);
    QxSystemSettings_Put(kqx_system_setting_weightUnits, &zero, 4);
    QxSystemSettings_Put(kqx_system_setting_volumeUnits, &zero, 4);
    QxSystemSettings_Put(kqx_system_setting_locale, &sune, 4);
    QxSystemSettings_Put(kqx_system_setting_clockType, &zero, 4);
    QxSystemSettings_Put(kqx_system_setting_firstDayOfWeek, &zero, 4);
    QxSystemSettings_Put(kqx_system_setting_airplane_mode, &zero, 4);
}

// ==== user activity ====

TEST_F(UserModules, HistoryQueriesTakeTheirLimit) {
    Grant({kActivity, kHeartRate});
    Start();
    Eval("var a = require('user-activity'); var m = a.minuteHistory, d = a.dayHistory;");
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"[m.query().length, m.query(undefined).length, d.query().length].join()", "60,60,14"},
        {"[m.maxRecordCount, d.maxRecordCount].join()", "60,14"},
        {"[m.query({limit: 5}).length, d.query({limit: 5}).length].join()", "5,5"},
        {"d.query({limit: 4.5}).length", "5"},
        {"[m.query({limit: 100}).length, d.query({limit: 100}).length].join()", "60,14"},
        {"JSON.stringify(d.query({limit: 0}))", "[]"},
        {"d.query({})", "throw TypeError: Argument is not a Number"},
        {"m.query({limit: -1})", "throw TypeError: Invalid argument: Value out of bounds for native type"},
        {"d.query({limit: NaN})", "throw TypeError: Invalid argument: Value out of bounds for native type"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.code)) << c.code;
    }
    Stop();
    Grant({});
    Start();
    EXPECT_EQ("throw Error: Could not read history", Eval("require('user-activity').dayHistory.query()"));
}

TEST_F(UserModules, HistoryRecordsReadTheSimulatedDays) {
    Qxpub_UserProfile_SetBmr(1800);
    const char* fields =
        ".map(function (r) { return [r.steps, r.distance, r.calories, r.elevationGain, r.averageHeartRate,"
        " r.restingHeartRate].map(String).join(' '); })";
    Grant({kActivity, kHeartRate});
    Start();
    EXPECT_EQ("1000 1000 27 0 undefined 50|1500 1500 29 100 undefined 55",
              Eval(std::string("require('user-activity').dayHistory.query({limit: 2})") + fields + ".join('|')"));
    EXPECT_EQ("undefined undefined undefined undefined undefined undefined",
              Eval(std::string("require('user-activity').minuteHistory.query({limit: 60})") + fields +
                   ".filter(function (t, i, all) { return t == all[0]; }).length == 60 ? "
                   "require('user-activity').minuteHistory.query({limit: 1})" +
                   fields + "[0] : 'mixed'"));
    Stop();
    Grant({kActivity});
    Start();
    EXPECT_EQ("1000 1000 27 0 undefined undefined",
              Eval(std::string("require('user-activity').dayHistory.query({limit: 1})") + fields + "[0]"));
}

TEST_F(UserModules, TodayReadsTheActivityTotals) {
    g_altimeter = true;
    tQxPlumoportSensorPlatform platform = *Qx_Plumoport_Sensor_DefaultPlatform();
    platform.is_present = prv_present;
    Qx_Plumoport_Sensor_SetPlatform(&platform);
    Grant({kActivity});
    Qxsys_ActivitySim_SetSteps(1234);
    Qxsys_ActivitySim_SetDistance(5000500);
    Qxsys_ActivitySim_SetElevation(123);
    Start();
    Eval("var a = require('user-activity'); var t = a.today.local;");
    EXPECT_EQ("1234,5000,12,false", Eval("[t.steps, t.distance, t.elevationGain, t.adjusted].join()"));
    EXPECT_EQ("true,true,true,true", Eval("['fatBurn' in t.activeZoneMinutes, 'cardio' in t.activeZoneMinutes,"
                                          " 'peak' in t.activeZoneMinutes, 'total' in t.activeZoneMinutes].join()"));
    EXPECT_EQ("true,false,false,false",
              Eval("var z = a.today.adjusted.activeZoneMinutes; [z.adjusted, 'fatBurn' in z, 'cardio' in z,"
                   " 'peak' in z].join()"));
    Stop();
    g_altimeter = false;
    Start({4, 1, 0, ""});
    EXPECT_EQ("undefined,undefined,1234",
              Eval("var a = require('user-activity'); [a.today.local.elevationGain, a.goals.elevationGain,"
                   " a.today.local.steps].map(String).join()"));
    Stop();
    g_altimeter = true;
    Grant({});
    g_lines.clear();
    Start();
    EXPECT_EQ("undefined,undefined,undefined,false,false",
              Eval("var a = require('user-activity'); [a.today.local.steps, a.today.local.distance, a.goals.steps,"
                   " 'activeZoneMinutes' in a.today.local, 'activeZoneMinutes' in a.goals].map(String).join()"));
    EXPECT_TRUE(HasLine("No permission to access the user activity API"));
    Qx_Plumoport_Sensor_SetPlatform(nullptr);
}

TEST_F(UserModules, ActivityMembersFollowTheApplicationsVersion) {
    Grant({kActivity, kHeartRate});
    struct Case {
        tQxJsApiVersion version;
        const char* code;
        const char* expected;
    } cases[] = {
        {{4, 0, 0, ""}, "'minuteHistory' in a", "false"},
        {{5, 0, 0, ""},
         "var r = a.dayHistory.query({limit: 1})[0]; ['floors' in r, 'elevationGain' in r].join()",
         "true,false"},
        {{5, 0, 0, ""},
         "['activeMinutes' in a.today.local, 'activeMinutes' in a.goals,"
         " 'activeZoneMinutes' in a.today.local].join()",
         "true,true,false"},
        {{6, 0, 0, ""}, "['activeMinutes' in a.today.local, 'activeZoneMinutes' in a.goals].join()", "false,true"},
        {{5, 0, 0, ""}, "'primaryGoal' in a", "false"},
        {{5, 1, 0, ""}, "'primaryGoal' in a", "true"},
        {{8, 0, 0, ""}, "['week' in a, 'weekGoals' in a].join()", "false,false"},
        {{8, 1, 0, ""},
         "[typeof a.week.local.activeZoneMinutes, a.week.adjusted.adjusted,"
         " typeof a.weekGoals.activeZoneMinutes].join()",
         "number,true,number"},
    };
    for (const Case& c : cases) {
        Start(c.version);
        EXPECT_EQ(c.expected, Eval(std::string("var a = require('user-activity'); ") + c.code))
            << c.code << " at " << c.version.major << "." << c.version.minor;
        Stop();
    }
}

TEST_F(UserModules, PrimaryGoalNamesFollowTheVersion) {
    Grant({kActivity});
    // The goals service starts once per process (a second start is a fault
    // it reports); each case below sets the one goal it needs.
    static const eQxStatus started = Qxsys_Goals_Init();
    ASSERT_EQ(kqx_ok, started);
    struct Case {
        uint32_t goal;
        tQxJsApiVersion version;
        const char* name;
        const char* warning;
    } cases[] = {
        {4, {6, 0, 0, ""}, "activeZoneMinutes", "Active Minutes is deprecated. Use Active Zone Minutes instead."},
        {5, {5, 1, 0, ""}, "activeMinutes", "You need to have SDK 4.2 or later in order to use Active Zone Minutes."},
        {0, {6, 0, 0, ""}, "steps", nullptr},
        {3, {6, 0, 0, ""}, "elevationGain", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kqx_ok, Qxpub_Goals_Activate(c.goal));
        ASSERT_EQ(c.goal, Qxpub_Goals_GetPrimary()) << "the goal activated is the primary one";
        Start(c.version);
        g_lines.clear();
        EXPECT_EQ(c.name, Eval("require('user-activity').primaryGoal")) << c.goal;
        if (c.warning != nullptr) {
            EXPECT_TRUE(HasLine(c.warning)) << c.goal;
        }
        Stop();
    }
}

TEST_F(UserModules, GoalEventsReachTheGoalsOfTheirVersion) {
    Grant({kActivity});
    struct Case {
        tQxJsApiVersion version;
        uint32_t mask;
        const char* expected;
    } cases[] = {
        {{7, 0, 0, ""}, 64, ""},
        {{8, 1, 0, ""}, 64, "week"},
        {{5, 0, 0, ""}, 0x10, "goals:on,goals:listener"},
        {{6, 0, 0, ""}, 0x10, ""},
        {{6, 0, 0, ""}, 0x21, "goals:on,goals:listener"},
    };
    for (const Case& c : cases) {
        Start(c.version);
        Eval(
            "var a = require('user-activity'), log = [];"
            "a.goals.onreachgoal = function () { log.push(this === a.goals ? 'goals:on' : 'wrong this'); };"
            "a.goals.addEventListener('reachgoal', function () { log.push('goals:listener'); });"
            "if (a.weekGoals) a.weekGoals.onreachgoal = function () { log.push('week'); };");
        Qx_Plumoport_Goals_HandleEvent(c.mask);
        EXPECT_EQ(c.expected, Eval("log.join()")) << c.mask << " at " << c.version.major << "." << c.version.minor;
        Stop();
    }
}

}  // namespace
