// The Keypad popup with its shipped view: touches on the keys, the digits sent
// through the simulated hands-free service, the idle deadline.
#include <gtest/gtest.h>

#include <string>

#include "products/common/src/qx_apps/popups/qx_popup_call.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "qx_private/qx_include/qx_msg_types.h"

namespace {

// Drives the keypad popup with pointer events and reads back the preview, the digit line and the
// digits the simulated hands-free service received. SetUp installs a simulation that accepts
// digits and shows the popup, so each test begins with it queued. Tap is two Pointer calls, and
// Pointer settles before it returns, so the expectations read a view with its events handled. Wake
// runs timers and then hands the manager its wake message, which is how the tests watch the idle
// deadline.
class KeypadPopup : public PopupsEnv {
protected:
    void SetUp() override {
        PopupsEnv::SetUp();
        ShipView("popup_keypad.view");
        tQxHandsfreeSim sim{};
        Qxpub_Bluetooth_HandsfreeSimDefaults(&sim);
        // Set after the defaults are filled in and before the simulation is installed, so that
        // this answer is the one a tap meets.
        sim.status[kqx_hf_send_dtmf] = kqx_ok;
        Qxpub_Bluetooth_HandsfreeSimSet(&sim);
        ASSERT_EQ(kqx_ok, Qxgui_Popups_Show(nullptr, kqx_popup_keypad, 0, 255, nullptr));
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_keypad));
    }
    void TearDown() override {
        Qxpub_Bluetooth_HandsfreeSimSet(nullptr);
        PopupsEnv::TearDown();
    }
    void Pointer(const char* key, const char* event) {
        Deliver(kqx_popup_keypad, key, peluGetEventCode(event));
        Settle();
    }
    void Tap(const char* key) {
        Pointer(key, "mousedown");
        Pointer(key, "mouseup");
    }
    std::string Header(const char* id) {
        PELUview* v = ViewOf(kqx_popup_keypad);
        char text[64] = {};
        // A closed popup has no view; the marker turns that into a readable mismatch instead of a
        // null view in the widget calls.
        if (v == nullptr) return "<gone>";
        InLoop([&] { peluGetWidgetText(v, peluSearchElementById(v, id, "*"), nullptr, nullptr, text, sizeof(text)); });
        return text;
    }
    std::string LastDtmf() {
        char text[8] = {};
        Qxpub_Bluetooth_HandsfreeSimLastDtmf(text, sizeof(text));
        return text;
    }
    void Wake(int64_t ms) {
        RunTimersAfter(ms);
        // The manager looks at deadlines when it gets this message, so it follows the timers and
        // not the other way round.
        InLoop([] { Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, kQxPopupWakeSubtype, nullptr); });
        Settle();
    }
};

TEST_F(KeypadPopup, SlidingToAnotherKeySendsOnlyTheKeyAtTheRelease) {
    Pointer("5", "mousedown");
    EXPECT_EQ("5", Header("preview"));
    Pointer("8", "mousemove");
    EXPECT_EQ("8", Header("preview"));
    Pointer("8", "mouseup");
    EXPECT_EQ(" ", Header("preview"));
    // The count proves that "5" was not sent; the last digit alone would read "8" either way.
    EXPECT_EQ(1u, Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_send_dtmf));
    EXPECT_EQ("8", LastDtmf());
    EXPECT_EQ("8", Header("digits"));
}

TEST_F(KeypadPopup, ReleaseOffTheKeysSendsNothing) {
    Pointer("5", "mousedown");
    Pointer("keypad-header", "mousemove");
    EXPECT_EQ(" ", Header("preview"));
    Pointer("keypad-header", "mouseup");
    EXPECT_EQ(0u, Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_send_dtmf));
    // The press ended: a move onto a key selects nothing.
    Pointer("3", "mousemove");
    EXPECT_EQ(" ", Header("preview"));
}

TEST_F(KeypadPopup, TheLineKeepsTheLastEightDigits) {
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // for the whole Tap.
    for (char k = '1'; k <= '8'; ++k) Tap(std::string(1, k).c_str());
    EXPECT_EQ("12345678", Header("digits"));
    Tap("9");
    // Nine digits typed, eight kept: "1" drops out and an ellipsis marks the cut. The literal is
    // split because the hex escape would otherwise swallow the digits after it.
    EXPECT_EQ(
        "\xE2\x80\xA6"
        "23456789",
        Header("digits"));
}

TEST_F(KeypadPopup, HeldKeyKeepsItOpenAndTheReleaseRestartsTheDeadline) {
    Pointer("2", "mousedown");
    Wake(11000);
    ASSERT_TRUE(Queued(kqx_popup_keypad));
    Pointer("2", "mouseup");
    // The release restarts the count: 9000 ms later the popup is still open, and at 9000 + 1100 =
    // 10100 ms it is gone.
    Wake(9000);
    EXPECT_TRUE(Queued(kqx_popup_keypad));
    Wake(1100);
    EXPECT_FALSE(Queued(kqx_popup_keypad));
}

TEST_F(KeypadPopup, ReloadEmptiesTheLine) {
    Tap("4");
    ASSERT_EQ("4", Header("digits"));
    PELUview* v = ViewOf(kqx_popup_keypad);
    InLoop([&] {
        PopupCallback(v, peluGetTopmostElement(v), Context(kqx_popup_keypad), Now(), kqx_pelu_ev_reload, 0, 0, 2);
    });
    auto* d = static_cast<tQxPopupKeypadData*>(Qxgui_PopupMgr_GetPrivateData(Context(kqx_popup_keypad)));
    // With the index back at 0 and the first slot empty, the next tap reads "7" and not "47".
    EXPECT_EQ(0u, d->next);
    EXPECT_EQ(0, d->ring[0]);
    Tap("7");
    EXPECT_EQ("7", Header("digits"));
}

TEST_F(KeypadPopup, FailingSendLogsAndCloses) {
    // Without a simulation the send fails, which is the case wanted here.
    Qxpub_Bluetooth_HandsfreeSimSet(nullptr);
    testing::internal::CaptureStdout();
    Tap("1");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Logging of hfp digits failed"));
    EXPECT_FALSE(Queued(kqx_popup_keypad));
}

}  // namespace
