// PinPad, ImplicitPayment, Payment and iPass over the simulated wallet.
#include "products/common/src/qx_apps/popups/tests/qx_popups_device_env.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/pelu_event.h"

namespace {

// The keypad's value as the keypad widget hands it out: first digit lowest.
int32_t s_keypad_value = -1;

// Plays the keypad's side of a value query: when the pad sends the get-value code, the current
// s_keypad_value is written through the address carried in the last argument. Other codes, and a
// query with no address, write nothing, and the return is 0 either way.
int32_t prv_keypad_answers(PELUview*, int32_t, int32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t second) {
    if (code == kpelu_ev_getvalue && second != 0) {
        *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = s_keypad_value;
    }
    return 0;
}

// Packs one digit per byte with the first digit lowest, so 1, 2, 3, 4 becomes 0x04030201. The
// fourth digit is made unsigned before its shift by 24 so that it cannot be shifted into the sign
// bit of an int.
int32_t prv_digits(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<int32_t>(a | (b << 8) | (c << 16) | (static_cast<uint32_t>(d) << 24));
}

// These are the values WalletTo takes. The same numbering comes back from
// Qx_Pay_Get_Wallet_Ui_State, where the wrong PIN test expects 5 after the last try.
constexpr uint32_t kLockNoPin = 2;
constexpr uint32_t kLockLocked = 3;
constexpr uint32_t kLockBlocked = 5;
constexpr uint32_t kLockUnlocked = 7;

// Typing a PIN and hearing its outcome are two steps here. Type makes the pad read the value and
// hand it to the simulated wallet, which may unlock or lose a try; WalletAnswers then routes the
// outcome to the popups. A test calls them in that order, and can look at the wallet in between.
class PaymentPopups : public DevicePopups {
protected:
    void SetUp() override {
        DevicePopups::SetUp();
        // The pad's view with a keypad that answers its value.
        Markup("./Resources/popups/payments/payment_pad.view",
               "<svg id=\"root\" viewport-fill=\"black\"><g id=\"popup\">"
               "<rect id=\"payment-keypad\" type=\"test-recorder\" width=\"10\" height=\"10\"/></g></svg>");
        widget_action() = &prv_keypad_answers;
        // -1 is the undefined value that submits nothing, so digits left by an earlier test cannot
        // reach the wallet before this one types.
        s_keypad_value = -1;
    }
    void Type(int32_t value) {
        // The value has to be in place before the event goes out, because the change event carries
        // no digits and the pad asks the keypad for them while it handles it.
        s_keypad_value = value;
        // The keypad tells its parent "change" once the fourth digit is in.
        Deliver(kqx_popup_pin_pad, "payment-keypad", map_xml_event_to_pelu_event(kpelu_ev_change));
        Settle();
    }
    // The wallet's answer to the PIN as the router hands it on.
    void WalletAnswers(uint32_t outcome) {
        // The second word is the outcome: the tests send 0 after the right PIN and 4 after a wrong
        // one.
        const uint32_t words[2] = {16, outcome};
        Route(47, 12, words);
    }
    void StartImplicit() { RoutePayment(0, 2); }
};

// A payment started without the Payment popup, by wallet state.
TEST_F(PaymentPopups, PaymentStartByWalletState) {
    struct Case {
        const char* name;
        uint32_t lock;
        uint32_t busy;
        bool implicit;
        // Looked at just for rows that expect the implicit popup. True means it is queued but kept
        // waiting, false means it is on screen.
        bool implicit_held;
        bool pad;
        bool blocked;
    };
    // The busy and locked rows use the same lock state and differ in the busy flag alone. With 1
    // nothing is queued, with 0 both the payment and the pad are, so busy must be decided ahead of
    // the lock.
    const Case cases[] = {
        {"busy", kLockLocked, 1, false, false, false, false},
        {"blocked", kLockBlocked, 0, false, false, false, true},
        {"no PIN", kLockNoPin, 0, true, false, false, false},
        {"locked", kLockLocked, 0, true, true, true, false},
        {"unlocked, no payment card", kLockUnlocked, 0, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Popups and vibrations of the row before would satisfy this row's checks, so both are
        // emptied before the wallet is set up.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Qxsys_Vibration_ResetRecord();
        WalletTo(c.lock);
        ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Set_Busy(c.busy));
        StartImplicit();
        EXPECT_EQ(c.implicit, Queued(kqx_popup_implicit_payment));
        EXPECT_EQ(c.pad, Queued(kqx_popup_pin_pad));
        EXPECT_EQ(c.blocked, Queued(kqx_popup_blocked));
        if (c.implicit) {
            EXPECT_EQ(c.implicit_held, Held(kqx_popup_implicit_payment));
            // In the locked row the pad takes the screen and the payment waits in the queue; in
            // the other rows that start a payment it is shown at once.
            EXPECT_EQ(!c.implicit_held, OnScreen(kqx_popup_implicit_payment));
        }
        if (c.pad) {
            EXPECT_TRUE(OnScreen(kqx_popup_pin_pad));
            EXPECT_EQ(7u, Qxgui_PopupMgr_GetPriority(Context(kqx_popup_pin_pad)));
        }
        if (c.blocked) {
            EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
            EXPECT_EQ(10000u, TimeoutOf(kqx_popup_blocked));
        }
        // Set_Busy comes late in the loop body, so without this the clearing and WalletTo of the
        // row after the busy one would still run against a busy wallet.
        ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Set_Busy(0));
    }
}

TEST_F(PaymentPopups, RightPinReleasesTheHeldPayment) {
    WalletTo(kLockLocked);
    StartImplicit();
    ASSERT_TRUE(OnScreen(kqx_popup_pin_pad));
    Type(prv_digits(1, 2, 3, 4));
    // The wallet took bytes 1, 2, 3, 4 and unlocked.
    EXPECT_TRUE(Qx_Pay_Is_Unlocked());
    // The wallet is already unlocked at this point, so the typed digits did that. What this answer
    // has to do is close the pad and lift the hold, which lets the waiting payment take the
    // screen.
    WalletAnswers(0);
    EXPECT_FALSE(Queued(kqx_popup_pin_pad));
    ASSERT_TRUE(Queued(kqx_popup_implicit_payment));
    EXPECT_FALSE(Held(kqx_popup_implicit_payment));
    EXPECT_TRUE(OnScreen(kqx_popup_implicit_payment));
}

TEST_F(PaymentPopups, WrongPinKeepsThePadAndTheTenthBlocks) {
    WalletTo(kLockLocked);
    StartImplicit();
    // Packs to 0x05030201, one digit away from the PIN that the wallet accepts in the test above.
    Type(prv_digits(1, 2, 3, 5));
    EXPECT_FALSE(Qx_Pay_Is_Unlocked());
    WalletAnswers(4);
    EXPECT_TRUE(Queued(kqx_popup_pin_pad));
    EXPECT_TRUE(Held(kqx_popup_implicit_payment));
    // An undefined value submits nothing.
    uint8_t tries = 0;
    // Read after the first wrong PIN, so that a difference further down could come just from the
    // undefined value.
    ASSERT_EQ(kqx_ok, Qx_Pay_Get_Tries_Left(&tries));
    Type(-1);
    uint8_t after = 0;
    ASSERT_EQ(kqx_ok, Qx_Pay_Get_Tries_Left(&after));
    EXPECT_EQ(tries, after);

    // Jumps to the last try instead of typing a long row of wrong PINs. The next wrong one takes
    // the wallet to state 5, the blocked one.
    ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Set_Tries_Left(1));
    Type(prv_digits(9, 9, 9, 9));
    EXPECT_EQ(5u, Qx_Pay_Get_Wallet_Ui_State());
    // The outcome is 4 as before, when the pad stayed. This time it closes and the blocked popup
    // comes up, so the wallet's state has to be what decides, not the outcome alone.
    WalletAnswers(4);
    EXPECT_FALSE(Queued(kqx_popup_pin_pad));
    EXPECT_TRUE(Queued(kqx_popup_blocked));
    // The held payment heard that the pad closed without leave to go on.
    EXPECT_FALSE(Queued(kqx_popup_implicit_payment));
}

TEST_F(PaymentPopups, ImplicitViewFollowsTheShortcutSetting) {
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(kqx_popup_implicit_payment);
    // The first word of setting 53 picks the view: 4 gives the plain one and 3 the double press
    // one. The path is worked out at each call, with no popup shown, so the setting must be stored
    // before view_path is called.
    uint32_t words[6] = {4, 0, 0, 0, 0, 0};
    ASSERT_EQ(kqx_ok, QxSystemSettings_Put(53, words, sizeof(words)));
    EXPECT_STREQ("./Resources/popups/payments/payment_implicit.view", d->view_path(nullptr));
    words[0] = 3;
    ASSERT_EQ(kqx_ok, QxSystemSettings_Put(53, words, sizeof(words)));
    EXPECT_STREQ("./Resources/popups/payments/payment_implicit_double_press.view", d->view_path(nullptr));
}

// Starts from a wallet without a PIN and with one card, so the Payment popup opens on a card and
// no pad gets in the way.
class PaymentCarousel : public PaymentPopups {
protected:
    void SetUp() override {
        PaymentPopups::SetUp();
        WalletTo(kLockNoPin);
        const char* add[] = {"add"};
        ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Add_Card(1, add));
    }
    void ShowPayment() {
        Qxgui_Popups_Show(nullptr, kqx_popup_payment, 0, 255, nullptr);
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_payment));
    }
    // Looked up afresh at each use, because a test may close the popup and show it again, and a
    // pointer kept from before would belong to the closed one.
    tQxPaymentPopupState* Pay() { return State<tQxPaymentPopupState>(kqx_popup_payment); }
};

TEST_F(PaymentCarousel, SplashButtonStoresTheFirstUseByte) {
    ShowPayment();
    EXPECT_EQ(0u, Pay()->first_use);
    EXPECT_EQ(255u, Pay()->shown_card);
    Deliver(kqx_popup_payment, "splash-button", kqx_pelu_ev_activate);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_payment));
    EXPECT_EQ(1u, Pay()->first_use);
    // Closing the popup ends its state, so the 1 read after the next showing has to come from what
    // the button stored.
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    ShowPayment();
    EXPECT_EQ(1u, Pay()->first_use);
}

TEST_F(PaymentCarousel, FirstBackKeyAfterTheReaderIsSwallowed) {
    ShowPayment();
    RoutePayment(4, 1);
    // Makes sure the reader message has set its flag before a key is sent; otherwise the first
    // press would not be testing the swallowed key.
    ASSERT_NE(0, Pay()->flags & kqx_payment_reader_field);
    Deliver(kqx_popup_payment, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_payment));
    // The very same event as before. It closes the popup now because the first press used up the
    // exception.
    Deliver(kqx_popup_payment, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_payment));
}

TEST_F(PaymentCarousel, ResultsMarkTheErrorOrCloseSoon) {
    ShowPayment();
    const char* activate[] = {"activate", "0"};
    (void)qx_payments_stub_activate_card(2, activate);  // no wallet queue to tell
    ASSERT_TRUE(Qx_Pay_Is_Payment_Ready());
    RoutePayment(1, 255);
    ASSERT_TRUE(Queued(kqx_popup_payment));
    EXPECT_NE(0, Pay()->flags & kqx_payment_error_pending);
    RoutePayment(13, 0);
    uint32_t session = 0;
    ASSERT_EQ(0, Qx_Pay_Get_Session_State(&session));
    EXPECT_EQ(2u, session);
    ASSERT_TRUE(Queued(kqx_popup_payment));
    // The two bounds together accept 1 to 400: the popup is still queued but has little time left.
    EXPECT_LE(TimeoutOf(kqx_popup_payment), 400u);
    EXPECT_GT(TimeoutOf(kqx_popup_payment), 0u);
}

// A failed payment: the reload shows the error screen over the cards and the
// header in its error colour; a tap on the error screen takes it away.
TEST_F(PaymentCarousel, FailedPaymentShowsTheErrorScreenUntilTapped) {
    ShowPayment();
    // The state before the failure, so that the values found after it can be put down to the
    // failed payment.
    EXPECT_EQ("none", AttributeOf(kqx_popup_payment, "p-error-splash", "display"));
    EXPECT_EQ("none", AttributeOf(kqx_popup_payment, "p-splash", "display")) << "a usable card opens on the cards";
    EXPECT_EQ("inline", AttributeOf(kqx_popup_payment, "card-0", "display"));
    const char* activate[] = {"activate", "0"};
    (void)qx_payments_stub_activate_card(2, activate);  // no wallet queue to tell
    RoutePayment(1, 255);
    RoutePayment(12, 0);  // the wallet's news reloads the screen
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_payment));
    EXPECT_EQ("inline", AttributeOf(kqx_popup_payment, "p-error-splash", "display"));
    EXPECT_EQ("inline", AttributeOf(kqx_popup_payment, "payment-hdbg", "display"));
    EXPECT_EQ("inline", AttributeOf(kqx_popup_payment, "color-error", "display"));
    EXPECT_EQ("none", AttributeOf(kqx_popup_payment, "color-ready", "display"));
    Deliver(kqx_popup_payment, "p-error-splash", kqx_pelu_ev_activate);
    Settle();
    EXPECT_EQ("none", AttributeOf(kqx_popup_payment, "p-error-splash", "display"));
    // Hiding the screen is not enough: a pending flag left set would bring it back at the next
    // reload.
    EXPECT_EQ(0, Pay()->flags & kqx_payment_error_pending);
}

TEST_F(PaymentPopups, IPassShowsWhatItsStateHolds) {
    // Shown with no data passed in, the popup must still have a state of its own, with its three
    // fields at zero.
    Qxgui_Popups_Show(nullptr, kqx_popup_ipass, 0, 255, nullptr);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_ipass));
    const auto* s = State<tQxIPassState>(kqx_popup_ipass);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0u, s->count);
    EXPECT_EQ(0u, s->amount);
    EXPECT_EQ(0u, s->kind);
}

}  // namespace
