// confirm, FWUP, Calibrate, AppCloseConfirm, Blocked and ResetFail.
#include "products/common/src/qx_apps/popups/tests/qx_popups_device_env.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_util/qx_uuid.h"

namespace {

using DeviceStatePopups = DevicePopups;

TEST_F(DeviceStatePopups, PairingResultNeedsTheCodeFirst) {
    // A pairing result without a code before it has no popup to update, and must not open one.
    Route(4, 2, nullptr);
    EXPECT_FALSE(Queued(kqx_popup_confirm));
}

TEST_F(DeviceStatePopups, NfcFailureJumpsAheadWithoutVibration) {
    // Another popup has to be in the queue first; otherwise index 0 below would hold for the
    // confirm popup in any case.
    Qxgui_Popups_Show(nullptr, kqx_popup_template, 0, 255, nullptr);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_template));
    // Forgets any vibration of the template popup, so the count below belongs to the NFC failure.
    Qxsys_Vibration_ResetRecord();
    const uint32_t words[2] = {0, 0xFF};
    Route(47, 14, words);
    ASSERT_TRUE(Queued(kqx_popup_confirm));
    EXPECT_EQ(7u, State<tQxConfirmState>(kqx_popup_confirm)->kind);
    EXPECT_STREQ("./Resources/popups/popup_failure_nfc.view", ViewPathOf(kqx_popup_confirm));
    // Index 0 is the head of the queue, ahead of the template popup that was there first.
    EXPECT_EQ(0u, Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(kqx_popup_confirm)));
    EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
}

TEST_F(DeviceStatePopups, TransitResultShowsNameAndBalance) {
    // Arguments for the payment stub: a card is added with a balance of 250, which the footer
    // shows as NT$250.
    const char* add[] = {"add", "250"};
    ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Add_Card(2, add));
    RoutePayment(13, 0);
    ASSERT_TRUE(Queued(kqx_popup_confirm));
    EXPECT_EQ(5u, State<tQxConfirmState>(kqx_popup_confirm)->kind);
    EXPECT_STREQ("./Resources/popups/popup_success.view", ViewPathOf(kqx_popup_confirm));
    // The expected name is read from the same card the popup uses, so the test does not depend on
    // the stub's naming.
    char name[QX_PAY_ISSUER_NAME_SIZE] = "";
    ASSERT_EQ(0, Qx_Pay_Get_Card_Name(0, name));
    EXPECT_EQ(std::string(name), TextOf(kqx_popup_confirm, "header-text"));
    EXPECT_EQ("NT$250", TextOf(kqx_popup_confirm, "footer-text"));
}

TEST_F(DeviceStatePopups, MusicFailureVibratesAndSignalShortensTheDeadline) {
    struct {
        uint32_t one;
        uint32_t again;
        // Zero reports that the operation failed, which selects the failure view and vibration
        // pattern 4.
        uint8_t ok;
    } payload{1, 1, 0};
    (void)Qxgui_Popups_RouteSystemMessage(27, 64, &payload);
    ASSERT_TRUE(Queued(kqx_popup_confirm));
    EXPECT_STREQ("./Resources/popups/popup_failure.view", ViewPathOf(kqx_popup_confirm));
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    // Read before Settle, while the popup is queued but not yet shown. Being shown cuts the
    // deadline from 60000 to 10000 ms, so the order of these checks matters.
    EXPECT_EQ(60000u, TimeoutOf(kqx_popup_confirm));
    // Shown for the first time (signal 13), it keeps ten seconds.
    Settle();
    EXPECT_EQ(10000u, TimeoutOf(kqx_popup_confirm));
    EXPECT_EQ(1u, State<tQxConfirmState>(kqx_popup_confirm)->quick);
}

TEST_F(DeviceStatePopups, FirmwareUpdateProgressAndEnd) {
    int32_t percent = 3;
    Route(63, 0, &percent);
    ASSERT_TRUE(Queued(kqx_popup_fwup));
    // A running update sets a frame delay of 50; the end states must bring it back to 0.
    EXPECT_EQ(50u, Qx_Gui_GetFrameDelay());
    // The reload event's last argument is a step added to the current percentage: 3 + 2 = 5.
    Deliver(kqx_popup_fwup, "progress-bar", kqx_pelu_ev_reload, 0, 2);
    EXPECT_EQ(5, State<tQxFwupState>(kqx_popup_fwup)->percent);
    // Keys and activations cannot dismiss a running update.
    for (uint32_t state = 1; state <= 2; ++state) {
        Route(63, static_cast<uint16_t>(state), &percent);
        // The handler returns 0 as for a handled key, so it is the queue check after Settle that
        // proves the key had no effect.
        EXPECT_EQ(0, Deliver(kqx_popup_fwup, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key));
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_fwup)) << state;
    }
    // The update service's success, and the popup's own done state, each end
    // the popup a second after the full bar is shown, not before a frame of it.
    for (uint16_t done : {3, 4}) {
        SCOPED_TRACE(done);
        // Goes back to the running state first, so that 3 and 4 are both tested as the end of a
        // running update.
        Route(63, 2, &percent);
        percent = 100;
        Route(63, done, &percent);
        EXPECT_EQ(0u, Qx_Gui_GetFrameDelay());
        // The deadline is read straight after the message, without Settle, so the popup is still
        // queued with its full second.
        EXPECT_EQ(1000u, TimeoutOf(kqx_popup_fwup));
        ASSERT_TRUE(Queued(kqx_popup_fwup));
    }
}

TEST_F(DeviceStatePopups, FirmwareUpdateFailure) {
    int32_t percent = 40;
    Route(63, 2, &percent);
    Qxsys_Vibration_ResetRecord();
    Route(63, 5, &percent);
    ASSERT_TRUE(Queued(kqx_popup_fwup));
    // The failure is a change of view inside the same popup, with its own vibration and a 3000 ms
    // deadline.
    EXPECT_STREQ("./Resources/popups/popup_failure.view", ViewPathOf(kqx_popup_fwup));
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    EXPECT_EQ(3000u, TimeoutOf(kqx_popup_fwup));
}

// Stands in for the sensor query. The read itself succeeds and the answer is "not calibrated".
// Installing nullptr brings back the default reader, which answers calibrated in these tests.
eQxStatus prv_uncalibrated(uint8_t* calibrated) {
    *calibrated = 0;
    return kqx_ok;
}

// Follows the popup's step word: 1 asks to start, 2 waits for the charger, 3 shows the status on
// the charger, 4 is success and 5 failure. Start goes straight to 4 if the sensor is calibrated,
// otherwise to 2 or 3 by the charger state. The charger is set off before and after each test
// because its state is shared.
class CalibratePopup : public DevicePopups {
protected:
    void SetUp() override {
        DevicePopups::SetUp();
        ASSERT_EQ(kqx_ok, Qxpub_Charger_SetState(0, 0));
    }
    void TearDown() override {
        (void)Qxpub_Charger_SetState(0, 0);
        DevicePopups::TearDown();
    }
    void Open() {
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(kqx_popup_calibrate, 1));
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_calibrate));
        ASSERT_EQ(1u, Step());
    }
    // Reads the first word of the popup's private state, which is the step.
    uint32_t Step() { return *State<uint32_t>(kqx_popup_calibrate); }
    // Calls the popup's notice directly and returns its request to the manager. The word travels
    // in the pointer argument as a plain value, so it must not be dereferenced.
    uint32_t Notice(uint32_t op, uintptr_t word) {
        return g_qx_popup_calibrate.notice(op, Context(kqx_popup_calibrate), 0, 0, reinterpret_cast<void*>(word));
    }
    void Start() {
        Deliver(kqx_popup_calibrate, "start-button", kqx_pelu_ev_activate);
        Settle();
    }
};

TEST_F(CalibratePopup, StartWithTheSensorCalibratedSucceeds) {
    Open();
    Start();
    EXPECT_EQ(4u, Step());
    EXPECT_STREQ("./Resources/popups/popup_success.view", ViewPathOf(kqx_popup_calibrate));
}

TEST_F(CalibratePopup, ChargerStepsAndDeadline) {
    // Must be in place before Start, which would otherwise find the sensor calibrated and jump to
    // step 4.
    Qxgui_PopupsDevice_SetCalibratedReader(&prv_uncalibrated);
    Open();
    Start();
    ASSERT_EQ(2u, Step());
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetState(1, 1));
    // The charger state is changed first and the notice sent second, because the popup looks at
    // the charger when it is told of a change. 0x10 goes with charging, 0x11 with its end.
    EXPECT_EQ(kqx_popup_req_replace_over, Notice(kqx_popup_op_state_changed, 0x10));
    ASSERT_EQ(3u, Step());
    Qxsys_Vibration_ResetRecord();
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetState(0, 0));
    EXPECT_EQ(kqx_popup_req_replace_over, Notice(kqx_popup_op_state_changed, 0x11));
    EXPECT_EQ(2u, Step());
    // Leaving the charger during step 3 falls back to step 2 and vibrates; this is why the record
    // was cleared just before.
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    // Back on the charger, the deadline ends the status step by the sensor's answer.
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetState(1, 1));
    Notice(kqx_popup_op_state_changed, 0x10);
    // The sensor still reads uncalibrated at the deadline, so the status step ends in 5.
    EXPECT_EQ(kqx_popup_req_replace_over, Notice(kqx_popup_op_secondary_deadline, 0));
    EXPECT_EQ(5u, Step());
    Qxgui_PopupsDevice_SetCalibratedReader(nullptr);
    Notice(kqx_popup_op_state_changed, 0x11);
}

TEST_F(CalibratePopup, DeadlineWithTheSensorCalibratedSucceeds) {
    Qxgui_PopupsDevice_SetCalibratedReader(&prv_uncalibrated);
    // Already on the charger, so Start skips step 2 and goes to 3.
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetState(1, 1));
    Open();
    Start();
    ASSERT_EQ(3u, Step());
    // Switching the reader during step 3 makes the sensor appear calibrated by the time the
    // deadline asks, which gives 4 where the test above got 5.
    Qxgui_PopupsDevice_SetCalibratedReader(nullptr);
    Notice(kqx_popup_op_secondary_deadline, 0);
    EXPECT_EQ(4u, Step());
}

TEST_F(CalibratePopup, HeartRateSensorReportsSuccess) {
    Qxgui_PopupsDevice_SetCalibratedReader(&prv_uncalibrated);
    Open();
    Start();
    ASSERT_EQ(2u, Step());
    // The sensor's own message ends the wait in step 2, with no charger and no deadline involved.
    Route(8, 132, nullptr);
    EXPECT_EQ(4u, Step());
}

TEST_F(CalibratePopup, LaterDiscards) {
    Open();
    Deliver(kqx_popup_calibrate, "later-button", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_calibrate));
}

TEST_F(DeviceStatePopups, ForcedAppCloseConfirm) {
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(kqx_popup_app_close_confirm, 1));
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_app_close_confirm));
    const auto* s = State<tQxAppCloseConfirmState>(kqx_popup_app_close_confirm);
    // Showing by id passes no names, so the popup fills in these samples and the identifier
    // checked below.
    EXPECT_STREQ("OpenApp", s->open_name);
    EXPECT_STREQ("StartingApp", s->close_name);
    uint8_t exercise[16];
    ASSERT_TRUE(Qx_Uuid_FromString("000013f2-0000-4000-8000-0000005c0a93", exercise));
    EXPECT_EQ(0, std::memcmp(exercise, s->uuid, 16));
    tQxPopupContext* c = Context(kqx_popup_app_close_confirm);
    // An ordinary state change sets a ten second deadline, while the touch timeout further down
    // asks for a discard.
    g_qx_popup_app_close_confirm.notice(kqx_popup_op_state_changed, c, 0, 0, reinterpret_cast<void*>(uintptr_t{3}));
    EXPECT_EQ(10000u, TimeoutOf(kqx_popup_app_close_confirm));
    // The notice is called directly, so the request is returned to the test and not carried out.
    // The popup is still there for the button press that follows.
    EXPECT_EQ(kqx_popup_req_discard,
              g_qx_popup_app_close_confirm.notice(kqx_popup_op_state_changed, c, 0, 0,
                                                  reinterpret_cast<void*>(uintptr_t{kqx_popupmgr_touch_timeout})));
    Deliver(kqx_popup_app_close_confirm, "primary-button", kqx_pelu_ev_activate);
    Settle();
}

// A show request's names longer than the state's 30 bytes stay terminated.
TEST_F(DeviceStatePopups, AppCloseConfirmKeepsNamesTerminated) {
    tQxAppCloseConfirmState in{};
    // Fills both arrays to the last byte, leaving no terminator. The popup has to cut the copy to
    // 29 characters plus a zero.
    std::memset(in.open_name, 'o', sizeof(in.open_name));
    std::memset(in.close_name, 'c', sizeof(in.close_name));
    // Above what the state accepts: 7 comes back as 3.
    in.param_count = 7;
    Qxgui_Popups_Show(nullptr, kqx_popup_app_close_confirm, 0, 255, &in);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_app_close_confirm));
    const auto* s = State<tQxAppCloseConfirmState>(kqx_popup_app_close_confirm);
    EXPECT_EQ(29u, std::strlen(s->open_name));
    EXPECT_EQ(29u, std::strlen(s->close_name));
    EXPECT_EQ(3u, s->param_count);
}

// Blocked lives while the wallet is blocked and waits while it is busy.
TEST_F(DeviceStatePopups, BlockedFollowsTheWallet) {
    // The wallet has to be in the blocked state (5) before the popup is shown, as the popup lives
    // by that state.
    WalletTo(5);
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(kqx_popup_blocked, 1));
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_blocked));
    EXPECT_EQ(10000u, TimeoutOf(kqx_popup_blocked));
    // Touches and keys do nothing to the locked screen.
    Deliver(kqx_popup_blocked, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_blocked));
    const uint32_t result[2] = {16, 0};
    // Three messages with the same content, told apart by the wallet: busy keeps the popup, not
    // busy but still blocked keeps it, and state 7 ends it.
    ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Set_Busy(1));
    Route(47, 12, result);
    EXPECT_TRUE(Queued(kqx_popup_blocked));
    ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Set_Busy(0));
    Route(47, 12, result);
    EXPECT_TRUE(Queued(kqx_popup_blocked));
    WalletTo(7);
    Route(47, 12, result);
    EXPECT_FALSE(Queued(kqx_popup_blocked));
}

TEST_F(DeviceStatePopups, ResetFailAcknowledges) {
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(kqx_popup_reset_fail, 1));
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_reset_fail));
    // The back key does not count as an acknowledgement; the primary button does.
    Deliver(kqx_popup_reset_fail, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_reset_fail));
    Deliver(kqx_popup_reset_fail, "primary-button", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_reset_fail));
}

}  // namespace
