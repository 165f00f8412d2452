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
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_js_env.h"

namespace {

constexpr int kUserProfile = 1;

std::vector<std::string> g_lines;
void prv_line(uint32_t, const char* line) { g_lines.push_back(line); }

class UserModules : public ::testing::Test {
 protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
        Qx_Vos_SetDefaultProcessId(5);
        Qx_Plumoport_Console_SetLineObserver(prv_line);
        g_lines.clear();
    }
    void TearDown() override {
        Stop();
        Qx_Plumoport_Console_SetLineObserver(nullptr);
        Qxsys_Appmgr_Deinit();
    }
    void Grant(std::initializer_list<int> ids) {
        tQxPermissionSet granted = {};
        granted.version = QX_PERMISSIONS_VERSION;
        for (int id : ids) granted.bits[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetGrantedPermissions(5, &granted));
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
    for (const std::string& l : g_lines) printed |= l.find("No permission to access the user profile API") != std::string::npos;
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
        {{{kqx_system_setting_measurementType, 0}, {kqx_system_setting_weightUnits, 0},
          {kqx_system_setting_volumeUnits, 0}, {kqx_system_setting_locale, sune}, {kqx_system_setting_clockType, 0},
          {kqx_system_setting_firstDayOfWeek, 0}, {kqx_system_setting_airplane_mode, 0}},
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

}  // namespace
