/*
 * Drives the battery library through a test application context with a real queue and the
 * simulated battery. Recorders registered as callbacks collect what the library sends, and the
 * tests hand messages to Qxapps_Lib_BatteryEvent themselves instead of running a loop.
 * QxTest_Drain shows which messages a subscription posted and empties the queue between steps. The
 * library keeps one state per process, so the fixture initialises it before a test and releases it
 * afterwards.
 */
#include "products/common/src/qx_apps/syslib/qx_apps_lib_battery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_app_context.h"
#include "tests/support/qx_test_queue.h"

namespace {
struct Call {
    uint8_t percent;
    uint32_t charger;
};
struct Recorder {
    std::vector<Call> calls;
    static void Callback(uint8_t percent, uint32_t charger, void* context) {
        // The context pointer carries the recorder, so two recorders sharing this function still
        // count as two different client pairs.
        static_cast<Recorder*>(context)->calls.push_back({percent, charger});
    }
};

class BatteryLib : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        ASSERT_TRUE(QxTestAppContext_Create(&context_, "batQ"));
        // Set before the library starts, so 50 is the level that a first read finds.
        Qxpub_Battery_SetLevel(50);
        ASSERT_EQ(Qxapps_Lib_BatteryInit(&app_), kqx_ok);
    }
    void TearDown() override {
        // Both pairs are removed whether or not the test registered them; a missing pair answers
        // kqx_not_found, which is ignored. A pair left behind would keep a pointer to a recorder
        // that dies with the fixture.
        Qxapps_Lib_BatteryUnregisterCallback(&app_, Recorder::Callback, &a_);
        Qxapps_Lib_BatteryUnregisterCallback(&app_, Recorder::Callback, &b_);
        Qxapps_Lib_BatteryUninit(&app_);
        QxTestAppContext_Destroy(&context_);
    }

    QxTestAppContext context_;
    // Refers into context_, so it has to stay declared after it.
    tQxGuiAppContext& app_ = context_.app;
    Recorder a_;
    Recorder b_;
};
}  // namespace

TEST_F(BatteryLib, ChargerOnlyClientsNeverReadTheLevel) {
    ASSERT_EQ(Qxapps_Lib_BatteryRegisterCallback(&app_, Recorder::Callback, &a_, QX_APPS_BATTERY_CHARGER, true),
              kqx_ok);
    ASSERT_EQ(a_.calls.size(), 1u);
    // The level is 50, yet the immediate call reports 0, because nothing has read the level for a
    // charger-only client.
    EXPECT_EQ(a_.calls[0].percent, 0);
    for (const QxTestMsg& m : QxTest_Drain(app_.queue)) {
        EXPECT_NE(m.type, kqx_msg_battery) << "no battery-level subscription";
    }
    EXPECT_EQ(Qxapps_Lib_BatteryEvent(&app_, kqx_msg_charger, 4), kqx_ok);
    EXPECT_EQ(a_.calls.size(), 1u) << "a charger subtype above 3 calls nobody";
    EXPECT_EQ(Qxapps_Lib_BatteryEvent(&app_, kqx_msg_charger, 1), kqx_ok);
    EXPECT_EQ(a_.calls.size(), 2u);
    EXPECT_EQ(Qxapps_Lib_BatteryEvent(&app_, kqx_msg_battery, 0), kqx_ok);
    EXPECT_EQ(a_.calls.size(), 2u) << "not a battery client";
    EXPECT_EQ(Qxapps_Lib_BatteryEvent(&app_, 7, 0), kqx_invalid_param);
}

TEST_F(BatteryLib, EventsCarryTheStoredPercent) {
    ASSERT_EQ(Qxapps_Lib_BatteryRegisterCallback(&app_, Recorder::Callback, &a_, QX_APPS_BATTERY_LEVEL, false), kqx_ok);
    const std::vector<QxTestMsg> posted = QxTest_Drain(app_.queue);
    ASSERT_EQ(posted.size(), 1u) << "the level subscription posts the current level";
    EXPECT_EQ(posted[0].type, kqx_msg_battery);
    // The new level may queue messages of its own; they are drained so that the event given by
    // hand is the one under test.
    Qxpub_Battery_SetLevel(20);
    QxTest_Drain(app_.queue);
    Qxapps_Lib_BatteryEvent(&app_, kqx_msg_battery, 0);
    ASSERT_EQ(a_.calls.size(), 1u);
    EXPECT_EQ(a_.calls[0].percent, 50) << "the percent of the last read, not the new level";
    uint8_t percent = 0;
    EXPECT_EQ(Qxapps_Lib_BatteryGetBatteryPercent(&percent), kqx_ok);
    EXPECT_EQ(percent, 20);
    // The getter has answered 20 by now, and the next event carries 20 as well instead of the
    // older 50.
    Qxapps_Lib_BatteryEvent(&app_, kqx_msg_battery, 0);
    EXPECT_EQ(a_.calls.back().percent, 20);
    // A second client for both keeps the level subscription; the last one leaving drops it.
    ASSERT_EQ(Qxapps_Lib_BatteryRegisterCallback(&app_, Recorder::Callback, &b_, 3, false), kqx_ok);
    EXPECT_EQ(Qxapps_Lib_BatteryUnregisterCallback(&app_, Recorder::Callback, &a_), kqx_ok);
    EXPECT_EQ(Qxapps_Lib_BatteryUnregisterCallback(&app_, Recorder::Callback, &b_), kqx_ok);
    // Asks the battery service directly: if the library still held the subscription, this call
    // would find the queue and remove it.
    EXPECT_EQ(Qxpub_Battery_UnregisterLevelQueue(app_.queue), kqx_not_found) << "the level subscription is gone";
}

TEST_F(BatteryLib, OutOfOrderCallsAndBadArguments) {
    EXPECT_EQ(Qxapps_Lib_BatteryInit(&app_), kqx_not_available) << "already initialised";
    EXPECT_EQ(Qxapps_Lib_BatteryRegisterCallback(&app_, nullptr, &a_, 1, false), kqx_invalid_param);
    // 4 is the first bit above the two known ones, and 0 selects no event at all; both are
    // refused.
    EXPECT_EQ(Qxapps_Lib_BatteryRegisterCallback(&app_, Recorder::Callback, &a_, 4, false), kqx_invalid_param);
    EXPECT_EQ(Qxapps_Lib_BatteryRegisterCallback(&app_, Recorder::Callback, &a_, 0, false), kqx_invalid_param);
    EXPECT_EQ(Qxapps_Lib_BatteryUnregisterCallback(&app_, Recorder::Callback, &a_), kqx_not_found);
    EXPECT_EQ(Qxapps_Lib_BatteryGetBatteryPercent(nullptr), kqx_invalid_param);
    tQxGuiAppContext other = app_;
    // Uninit compares the queue, so a copy of the context with another queue number is enough to
    // pose as a different application.
    other.queue = app_.queue + 1000;
    EXPECT_EQ(Qxapps_Lib_BatteryUninit(&other), kqx_not_available);
    ASSERT_EQ(Qxapps_Lib_BatteryUninit(&app_), kqx_ok);
    uint32_t state = 0;
    EXPECT_EQ(Qxapps_Lib_BatteryGetChargerState(&state), kqx_no_registered_queue);
    EXPECT_EQ(Qxapps_Lib_BatteryEvent(&app_, kqx_msg_battery, 0), kqx_no_registered_queue);
    EXPECT_EQ(Qxapps_Lib_BatteryRegisterCallback(&app_, Recorder::Callback, &a_, 1, false), kqx_no_registered_queue);
    ASSERT_EQ(Qxapps_Lib_BatteryInit(&app_), kqx_ok);
    tQxGuiAppContext no_queue = {};
    // The death check runs its statement in a child process, so the state initialised just above
    // survives in this one.
    EXPECT_DEATH(Qxapps_Lib_BatteryInit(&no_queue), "qx_apps_lib_battery");
}
