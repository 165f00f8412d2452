// The device, power and haptics modules on a full JavaScript context: what the
// watch reports, the gates of their members by API version, the battery and
// charger notifications and the vibration patterns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_power.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "tests/support/qx_test_js_env.h"

namespace {

class JsDeviceModules : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        queue_ = Qx_Vos_MsgQueueCreate("appqdev", 15, 32);
        ASSERT_GT(queue_, 0);
        Qxpub_Battery_SetLevel(50);
        Qxpub_Charger_SetState(kqx_charger_disconnected, 0);
        Qxsys_Vibration_ResetRecord();
    }
    void TearDown() override {
        Stop();
        Qxpub_Battery_SetLevel(50);
        Qx_Vos_MsgQueueDelete(queue_);
    }
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}, uint8_t compat = 0) {
        tQxJContextOptions options = {};
        options.api_version = version;
        options.app_queue = queue_;
        options.compat_mode = compat;
        options.compat_width = compat != 0 ? 300 : 0;
        options.compat_height = compat != 0 ? 300 : 0;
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
    std::string Eval(const char* source) {
        tQxJsValue r = Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "t.js");
        char text[512] = {};
        if (Qx_JsEngine_IsError(r)) {
            tQxJsValue thrown = Qx_JsEngine_ErrorValue(r);
            tQxJsValue name = Qx_JsEngine_GetById(thrown, plumo_magic_id_of("name"));
            char kind[32] = {};
            plumo_value_to_cstring(name, kind, sizeof(kind) - 1);
            tQxJsValue message = Qx_JsEngine_GetById(thrown, plumo_magic_id_of("message"));
            plumo_value_to_cstring(message, text, sizeof(text) - 1);
            Qx_JsEngine_Release(message);
            Qx_JsEngine_Release(name);
            Qx_JsEngine_Release(thrown);
            Qx_JsEngine_Release(r);
            return std::string("throw ") + kind + ": " + text;
        }
        plumo_value_to_cstring(r, text, sizeof(text) - 1);
        Qx_JsEngine_Release(r);
        return text;
    }
    // The messages waiting on the application's queue, as "type/subtype" words.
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
    tQxVosMsgQueueHandle queue_ = 0;
    bool running_ = false;
};

// ---- device ----

TEST_F(JsDeviceModules, DeviceDescribesTheSimulatedWatch) {
    Start();
    Eval("var me = require('device').me;");
    struct {
        const char* expression;
        const char* expected;
    } const cases[] = {
        {"String(me.lastSyncTime)", "undefined"},  // the platform reports no sync
        {"String(me.bodyColor)", "undefined"},     // colour index 0
        {"'bodyColor' in me", "true"},
        {"me.type", "WATCH"},
        {"me.modelName", "Arvok"},
        {"me.modelId", "44"},
        {"me.firmwareVersion.indexOf('44.') === 0 && me.firmwareVersion.split('.').length === 4", "true"},
        {"me.screen.width + 'x' + me.screen.height", "336x336"},
        {"require('device').default === me", "true"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    }
}

TEST_F(JsDeviceModules, CompatibilityModeScreenIsTheCompatibilitySize) {
    Start({8, 2, 0, ""}, 1);
    EXPECT_EQ("300x300", Eval("var s = require('device').me.screen; s.width + 'x' + s.height"));
}

// Members appear with the application's API version; power never has "default".
TEST_F(JsDeviceModules, MembersFollowTheApiVersion) {
    struct {
        tQxJsApiVersion version;
        const char* device_default;
        const char* body_color;
        const char* haptics_default;
    } const cases[] = {
        {{1, 0, 0, ""}, "false", "false", "false"},
        {{2, 0, 0, ""}, "true", "false", "true"},
        {{3, 9, 0, ""}, "true", "false", "true"},
        {{4, 0, 0, ""}, "true", "true", "true"},
    };
    for (const auto& c : cases) {
        Start(c.version);
        std::string v = std::to_string(c.version.major) + "." + std::to_string(c.version.minor);
        EXPECT_EQ(c.device_default, Eval("'default' in require('device')")) << v;
        EXPECT_EQ(c.body_color, Eval("'bodyColor' in require('device').me")) << v;
        EXPECT_EQ(c.haptics_default, Eval("'default' in require('haptics')")) << v;
        EXPECT_EQ("false", Eval("'default' in require('power')")) << v;
        Stop();
    }
}

// ---- power ----

TEST_F(JsDeviceModules, BatteryLevelIsReadAtEveryGetAndChangesRunOnchangeBeforeListeners) {
    Start();
    Eval(
        "var p = require('power'); var log = [];"
        "p.battery.addEventListener('change', function (e) { log.push('listener:' + e.type); });"
        "p.battery.onchange = function (e) { log.push('onchange:' + e); };");
    EXPECT_EQ("50", Eval("p.battery.chargeLevel"));
    // Registering asks the platform for the current charger and battery states.
    EXPECT_EQ("6/1 6/0 18/0", Drain());
    ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(20));
    EXPECT_EQ("18/0", Drain());
    Qx_JsAPI_Power_OnBatteryChange();
    EXPECT_EQ("20", Eval("p.battery.chargeLevel"));
    EXPECT_EQ("onchange:undefined,listener:change", Eval("log.join()"));
}

TEST_F(JsDeviceModules, ChargerStateAndItsOwnEvents) {
    Start();
    Eval(
        "var p = require('power'); var log = [];"
        "p.charger.onchange = function () { log.push('charger'); };"
        "p.battery.onchange = function () { log.push('battery'); };");
    EXPECT_EQ("false,false,false", Eval("[p.charger.connected, p.charger.powerIsGood, p.battery.charging].join()"));
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetState(kqx_charger_charging, 1));
    EXPECT_EQ("true,true,true", Eval("[p.charger.connected, p.charger.powerIsGood, p.battery.charging].join()"));
    Qx_JsAPI_Power_OnChargerChange();
    EXPECT_EQ("charger", Eval("log.join()"));
    // A handler that throws is reported and the listeners still run.
    Eval(
        "log = []; p.charger.onchange = function () { throw new Error('x'); };"
        "p.charger.addEventListener('change', function () { log.push('listener'); });");
    Qx_JsAPI_Power_OnChargerChange();
    EXPECT_EQ("listener", Eval("log.join()"));
}

TEST_F(JsDeviceModules, ChangesBeforeTheModuleIsObtainedDoNothing) {
    Qx_JsAPI_Power_OnBatteryChange();  // no context at all
    Start();
    Qx_JsAPI_Power_OnBatteryChange();  // not required yet
    Qx_JsAPI_Power_OnChargerChange();
    EXPECT_EQ("", Drain());
}

TEST_F(JsDeviceModules, EndingTheContextUnregistersFromChargerAndBattery) {
    Start();
    Eval("require('power');");
    Drain();
    Stop();
    ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(30));
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetState(kqx_charger_charging, 1));
    EXPECT_EQ("", Drain());
}

TEST_F(JsDeviceModules, PowerModuleIsObtainedOnce) {
    Start();
    EXPECT_EQ("true", Eval("require('power') === require('power')"));
}

// ---- haptics ----

TEST_F(JsDeviceModules, VibrationPlaysNamedPatternsOnly) {
    Start();
    Eval("var v = require('haptics').vibration;");
    struct {
        const char* name;
        uint32_t pattern;
    } const played[] = {{"celebration-short", 0}, {"ping", 6}, {"confirmation-max", 8}, {"bump", 11}};
    for (const auto& c : played) {
        std::string call = std::string("v.start('") + c.name + "')";
        EXPECT_EQ("true", Eval(call.c_str())) << c.name;
        EXPECT_EQ(c.pattern, Qxsys_Vibration_LastPattern()) << c.name;
    }
    Qxsys_Vibration_ResetRecord();
    const std::string refused = "throw TypeError: Invalid argument: Unknown vibration pattern";
    EXPECT_EQ(refused, Eval("v.start('Bump')"));
    // A name longer than 32 characters reads as empty.
    EXPECT_EQ(refused, Eval(("v.start('" + std::string(33, 'a') + "')").c_str()));
    EXPECT_EQ(refused, Eval("v.start('')"));
    EXPECT_EQ("throw TypeError: Not enough arguments", Eval("v.start()"));
    EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
    EXPECT_EQ("true", Eval("v.stop()"));
}

}  // namespace
