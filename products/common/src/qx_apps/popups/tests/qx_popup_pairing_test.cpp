// Pairing, BtClassicPairing and Bat Signal.
#include "products/common/src/qx_apps/popups/tests/qx_popups_device_env.h"

namespace {

// Puts the passkey back to 1234 after each test, so the 2468 set by one test does not carry over
// to the next. This happens before the base teardown runs.
class PairingPopups : public DevicePopups {
protected:
    void TearDown() override {
        (void)Qxpub_Bluetooth_SetPairingPasskey(1234);
        DevicePopups::TearDown();
    }
};

TEST_F(PairingPopups, CodeShownAndDiscarded) {
    ASSERT_EQ(kqx_ok, Qxpub_Bluetooth_SetPairingPasskey(2468));
    Route(4, 0, nullptr);
    ASSERT_TRUE(Queued(kqx_popup_pairing));
    EXPECT_TRUE(OnScreen(kqx_popup_pairing));
    EXPECT_EQ("2468", TextOf(kqx_popup_pairing, "pairing-screen"));
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    Qxgui_Popups_Discard(kqx_popup_pairing);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_pairing));
}

TEST_F(PairingPopups, LockedDeviceAsksForThePinFirst) {
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetLocked(true));
    Route(4, 0, nullptr);
    ASSERT_TRUE(Queued(kqx_popup_pairing));
    // The pairing popup is queued but held back, while the PIN pad takes the screen in its place.
    EXPECT_TRUE(Held(kqx_popup_pairing));
    EXPECT_TRUE(OnScreen(kqx_popup_pin_pad));
    // The pad's answer with leave to go on releases the code.
    uint8_t proceed = 1;
    // The record names the PIN pad but is shown to the pairing popup, which is how the pad's
    // answer reaches the popup waiting on it. It points at proceed and its result is read after
    // Settle, so both must stay alive until then.
    tQxPopupShowRecord record{kqx_popup_pin_pad, 255, 0, &proceed, 3};
    Qxgui_PopupMgr_Show(&g_qx_popup_pairing, 21, 4, &record);
    Settle();
    EXPECT_EQ(0u, record.result);
    EXPECT_FALSE(Held(kqx_popup_pairing));
}

TEST_F(PairingPopups, ClassicPasskeys) {
    int32_t passkey = 123;
    Route(4, 28, &passkey);
    ASSERT_TRUE(Queued(kqx_popup_bt_classic_pairing));
    EXPECT_EQ("000123", TextOf(kqx_popup_bt_classic_pairing, "pairing-screen"));
    // Zero does not count as a passkey: routing it also takes down the popup queued for 123. The
    // null case then starts from an empty queue and must leave it empty.
    passkey = 0;
    Route(4, 28, &passkey);
    EXPECT_FALSE(Queued(kqx_popup_bt_classic_pairing));
    Route(4, 28, nullptr);
    EXPECT_FALSE(Queued(kqx_popup_bt_classic_pairing));
}

class BatSignalPopup : public DevicePopups {
protected:
    // Has to return void because ASSERT_TRUE returns from the function on failure. That ends only
    // this helper, and the calling test carries on. The window spans 1700000600000 - 1700000000000
    // = 600000 ms, ten minutes.
    void Show(uint32_t kind) {
        tQxBatSignalState s{};
        s.window_start = 1700000000000ull;
        s.window_end = 1700000600000ull;
        s.kind = kind;
        s.heart_rate = 131;
        s.second_number = 10;
        Route(116, 0, &s);
        ASSERT_TRUE(Queued(kqx_popup_bat_signal));
    }
};

TEST_F(BatSignalPopup, KindsChooseIconAndSentence) {
    Show(1);
    EXPECT_EQ("decrease", AttributeOf(kqx_popup_bat_signal, "heart-rate-icon", "class"));
    EXPECT_EQ("131", TextOf(kqx_popup_bat_signal, "heart-rate-text"));
    EXPECT_NE("", TextOf(kqx_popup_bat_signal, "bat-info-text"));
    EXPECT_EQ(3u, Qxsys_Vibration_LastPattern());
    // Without emptying the queue, the popup from kind 1 could satisfy the Queued check inside the
    // next Show.
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    Show(2);
    EXPECT_EQ("", TextOf(kqx_popup_bat_signal, "bat-header-text"));
    EXPECT_EQ("", TextOf(kqx_popup_bat_signal, "bat-info-text"));
}

TEST_F(BatSignalPopup, PhoneHintAndTheTenMinuteWindow) {
    Show(0);
    Deliver(kqx_popup_bat_signal, "open-mobile", kqx_pelu_ev_activate);
    EXPECT_EQ("flexible-height", AttributeOf(kqx_popup_bat_signal, "phone", "display"));
    EXPECT_EQ("none", AttributeOf(kqx_popup_bat_signal, "open-mobile-message", "display"));
    // Timer 1 undoes the swap made by the activation: the phone picture hides and the message
    // returns.
    Deliver(kqx_popup_bat_signal, nullptr, kqx_pelu_ev_timer, 1);
    EXPECT_EQ("none", AttributeOf(kqx_popup_bat_signal, "phone", "display"));
    EXPECT_EQ("flexible-height", AttributeOf(kqx_popup_bat_signal, "open-mobile-message", "display"));
    // Drops events logged while showing the popup, so the count of one below covers the deadline
    // alone.
    logged_events().clear();
    // Calls the notice handler directly instead of waiting out the window. The handler asks for
    // the discard through its return value.
    EXPECT_EQ(kqx_popup_req_discard, g_qx_popup_bat_signal.notice(kqx_popup_op_secondary_deadline,
                                                                  Context(kqx_popup_bat_signal), 0, 0, nullptr));
    ASSERT_EQ(1u, logged_events().size());
    EXPECT_EQ(98u, logged_events()[0].id);
    EXPECT_EQ(6u, logged_events()[0].subtype);
}

}  // namespace
