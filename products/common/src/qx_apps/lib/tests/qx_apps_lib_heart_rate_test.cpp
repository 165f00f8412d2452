/*
 * Sends the heart rate library message words through a test app context and checks what its
 * registered clients receive. A word goes in through Deliver, the library turns it into a sample
 * record, keeps that as the last sample and passes it to each client, where a Recorder copies it.
 * Zones are then worked out from the last sample and the zone settings, which are set without an
 * app context. Init has to come before the other calls, since the library's state hangs on the
 * context. A client is the pair of callback and context pointer, so both are needed to remove it.
 */
#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_app_context.h"

namespace {
// Packs the rate into bits 0 to 7, the level into 8 to 15 and the status bits into 16 to 23:
// Word(70, 2, 0x11) is 0x110246.
uint32_t Word(uint8_t bpm, uint8_t level, uint8_t status_bits) {
    return bpm | (static_cast<uint32_t>(level) << 8) | (static_cast<uint32_t>(status_bits) << 16);
}

class HeartRateLib : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        ASSERT_TRUE(QxTestAppContext_Create(&context_, "hrQ"));
        ASSERT_EQ(Qxapps_Lib_HeartRateInit(&app_), kqx_ok);
    }
    void TearDown() override { QxTestAppContext_Destroy(&context_); }
    // Message 128 carries its word by pointer, which is valid only during this call.
    int32_t Deliver(uint32_t word) { return Qxapps_Lib_HeartRateHandleMessage(&app_, 128, &word); }

    QxTestAppContext context_;
    tQxGuiAppContext& app_ = context_.app;
};

// The context pointer brings the static callback back to its object. The sample is copied, so the
// checks do not depend on how long the library keeps it.
struct Recorder {
    std::vector<tQxAppsHrSample> seen;
    static void Callback(const tQxAppsHrSample* sample, void* context) {
        static_cast<Recorder*>(context)->seen.push_back(*sample);
    }
};
}  // namespace

TEST_F(HeartRateLib, SampleWordsBecomeSampleRecords) {
    Recorder r;
    ASSERT_EQ(Qxapps_Lib_HeartRateRegisterCallback(&app_, Recorder::Callback, &r, false), kqx_ok);
    EXPECT_EQ(Deliver(Word(70, 2, 0x11)), kqx_msg_handled);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].bpm, 70);
    EXPECT_EQ(r.seen[0].valid, 1);
    EXPECT_EQ(r.seen[0].status, 2u);
    EXPECT_EQ(r.seen[0].level, 2);
    EXPECT_EQ(Deliver(Word(255, 0, 0x01)), kqx_msg_handled);
    EXPECT_EQ(r.seen.back().valid, 0);
    EXPECT_EQ(Qxapps_Lib_HeartRateGetZoneIndex(&r.seen.back()), 0) << "an invalid sample has zone 0";
    // Message 129 needs no data and still reaches the clients, as a sample with rate 0.
    EXPECT_EQ(Qxapps_Lib_HeartRateHandleMessage(&app_, 129, nullptr), kqx_msg_handled);
    EXPECT_EQ(r.seen.back().bpm, 0);
    EXPECT_EQ(Qxapps_Lib_HeartRateHandleMessage(&app_, 130, nullptr), 12);
    EXPECT_EQ(Qxapps_Lib_HeartRateHandleMessage(&app_, 128, nullptr), kqx_invalid_param);
    // Three samples came from the two words and message 129. The unknown message 130 and the 128
    // without data must not call the client.
    EXPECT_EQ(r.seen.size(), 3u);
    tQxAppsHrSample last = {};
    Qxapps_Lib_HeartRateGetLastSample(&app_, &last);
    EXPECT_EQ(last.bpm, 0);
    // The recorder lives on the stack, so it has to leave the library before the test returns.
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterCallback(&app_, Recorder::Callback, &r), kqx_ok);
}

TEST_F(HeartRateLib, ZonesWithDefaultAndCustomThresholds) {
    // Thresholds that do not separate the zones fall back to 80, 120, 150.
    const tQxHrZoneDefaults none = {0, 0, 0};
    Qx_HeartRateZones_SetDefaults(&none);
    tQxHrZoneConfig config = {0, 0, 0, 0, 190, 0};
    Qx_HeartRateZones_SetConfig(&config);
    // The percentage is the position within the zone, given the maximum of 190: 100 is (100 - 80)
    // / (120 - 80) = 50, 160 is 10 / 40 = 25, and 60 in zone 0 is 60 / 80 = 75. A rate on a
    // threshold, such as 150, opens the next zone at 0, and 200 is held at 100.
    struct Case {
        uint8_t bpm;
        uint8_t zone;
        uint32_t percent;
    } cases[] = {{100, 1, 50}, {160, 3, 25}, {60, 0, 75}, {200, 3, 100}, {150, 3, 0}};
    for (const Case& c : cases) {
        Deliver(Word(c.bpm, 2, 0x11));
        tQxAppsHrZone zone = {};
        Qxapps_Lib_HeartRateGetZone(&app_, &zone);
        // Bit 0 of flags tells whether custom zones are in use, and the bits above it hold the
        // zone.
        EXPECT_EQ(zone.flags >> 1, c.zone) << int(c.bpm);
        EXPECT_EQ(zone.flags & 1, 0) << int(c.bpm);
        EXPECT_EQ(zone.percent, c.percent) << int(c.bpm);
    }
    config = {100, 130, 160, 1, 190, 0};
    Qx_HeartRateZones_SetConfig(&config);
    Deliver(Word(170, 2, 0x11));
    tQxAppsHrZone zone = {};
    Qxapps_Lib_HeartRateGetZone(&app_, &zone);
    EXPECT_EQ(zone.flags, 1 | (2 << 1)) << "custom zones end at zone 2, up to the maximum";
    // Zone 2 runs from 130 to the maximum of 190, so (170 - 130) / 60 = 66.7 is cut to 66. The
    // third threshold of 160 plays no part, although 170 lies above it.
    EXPECT_EQ(zone.percent, 66u);
    EXPECT_TRUE(Qxapps_Lib_HeartRateHasCustomZones());
    tQxAppsHrSample valid = {0, 170, 1, 2, 2};
    EXPECT_EQ(Qxapps_Lib_HeartRateGetZoneIndex(&valid), 2);
}

namespace {
// A client that unregisters itself when called.
struct Leaver {
    tQxGuiAppContext* app;
    int calls = 0;
    static void Callback(const tQxAppsHrSample*, void* context) {
        auto* self = static_cast<Leaver*>(context);
        ++self->calls;
        // Removal happens while the library is still going through its clients, so the library
        // must not lose its place when the list changes under it.
        Qxapps_Lib_HeartRateUnregisterCallback(self->app, Callback, context);
    }
};
}  // namespace

// One recorder joins before the leaving client and one after it, so a skipped neighbour shows up
// whichever way the list is walked. The word 61 must reach all three, and the word 62 only the two
// recorders.
TEST_F(HeartRateLib, ASelfRemovingClientDoesNotCostOthersTheirCall) {
    Recorder before;
    Recorder after;
    ASSERT_EQ(Qxapps_Lib_HeartRateRegisterCallback(&app_, Recorder::Callback, &before, false), kqx_ok);
    Deliver(Word(60, 2, 0x11));  // a sample before the client that leaves
    Leaver leaver{&app_};
    ASSERT_EQ(Qxapps_Lib_HeartRateRegisterCallback(&app_, Leaver::Callback, &leaver, false), kqx_ok);
    ASSERT_EQ(Qxapps_Lib_HeartRateRegisterCallback(&app_, Recorder::Callback, &after, false), kqx_ok);
    Deliver(Word(61, 2, 0x11));
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(before.seen.size(), 2u);
    EXPECT_EQ(after.seen.size(), 1u);
    Deliver(Word(62, 2, 0x11));
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(before.seen.size(), 3u);
    EXPECT_EQ(after.seen.size(), 2u);
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterCallback(&app_, Recorder::Callback, &before), kqx_ok);
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterCallback(&app_, Recorder::Callback, &after), kqx_ok);
}

TEST_F(HeartRateLib, MonitorRunsFromTheFirstStartToTheLastClient) {
    Recorder r;
    EXPECT_EQ(Qxapps_Lib_HeartRateRegisterAndStart(&app_, Recorder::Callback, &r, true), kqx_ok);
    EXPECT_EQ(r.seen.size(), 1u) << "called at once when asked";
    tQxAppsHrSample sample = {};
    Qxapps_Lib_HeartRateGetLastSample(&app_, &sample);
    EXPECT_GT(sample.monitor, 0);
    EXPECT_EQ(Qxapps_Lib_HeartRateRegisterCallback(&app_, Recorder::Callback, &r, false), kqx_ok);
    Deliver(Word(80, 2, 0x11));
    EXPECT_EQ(r.seen.size(), 2u) << "a pair registered twice is one client";
    EXPECT_EQ(Qxapps_Lib_HeartRateStart(&app_), kqx_ok);
    Recorder other;
    // This client registers without starting the monitor, yet it keeps the monitor on when the
    // first one leaves. It shares its callback with r and differs only in the context pointer.
    Qxapps_Lib_HeartRateRegisterCallback(&app_, Recorder::Callback, &other, false);
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterAndStop(&app_, Recorder::Callback, &r), kqx_ok);
    Qxapps_Lib_HeartRateGetLastSample(&app_, &sample);
    EXPECT_GT(sample.monitor, 0) << "a client remains";
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterAndStop(&app_, Recorder::Callback, &other), kqx_ok);
    Qxapps_Lib_HeartRateGetLastSample(&app_, &sample);
    EXPECT_EQ(sample.monitor, 0);
    EXPECT_EQ(Qxapps_Lib_HeartRateUnregisterCallback(&app_, Recorder::Callback, &other), kqx_not_found);
}

TEST_F(HeartRateLib, CallsWithoutStateOrArguments) {
    tQxGuiAppContext bare = {};
    // The bare context gets the glue but no Init, so the results below come from the missing
    // library state alone. Registering, starting and stopping return a status in that case,
    // whereas handling a message ends the process.
    bare.glue = app_.glue;
    Recorder r;
    EXPECT_EQ(Qxapps_Lib_HeartRateRegisterCallback(&bare, Recorder::Callback, &r, false), kqx_wm_hidden);
    EXPECT_EQ(Qxapps_Lib_HeartRateStart(&bare), kqx_wm_hidden);
    EXPECT_EQ(Qxapps_Lib_HeartRateStop(&bare), kqx_wm_hidden);
    EXPECT_EQ(Qxapps_Lib_HeartRateRegisterCallback(nullptr, Recorder::Callback, &r, false), kqx_invalid_param);
    EXPECT_EQ(Qxapps_Lib_HeartRateRegisterCallback(&app_, nullptr, &r, false), kqx_invalid_param);
    EXPECT_EQ(Qxapps_Lib_HeartRateInit(nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxapps_Lib_HeartRateInit(&app_), kqx_ok) << "already attached";
    EXPECT_DEATH(Qxapps_Lib_HeartRateHandleMessage(&bare, 129, nullptr), "qx_apps_lib_heart_rate");
}
