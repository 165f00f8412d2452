/*
 * Drives the simulated wallet the way its two users do: wallet calls submit PINs, lock and read
 * cards, while console calls add, charge and activate them. The Wallet fixture resets the stub,
 * registers one message queue and sets a known PIN, so a test can compare both the state it reads
 * back and the exact order of messages sent. Messages() turns that queue into a list of numbers
 * and empties it, so each call covers what happened since the one before. The PIN taken from the
 * environment is tested in a separate process, without the fixture.
 */
#include "products/common/src/vimo_stubs/qx_payments_stub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_queue.h"

namespace {

constexpr uint8_t kPin[QX_PAY_PIN_DIGITS] = {7, 3, 9, 1};
// Differs from kPin in the last digit only, so a check that stops before the fourth digit would
// accept it.
constexpr uint8_t kWrongPin[QX_PAY_PIN_DIGITS] = {7, 3, 9, 2};

class Wallet : public ::testing::Test {
protected:
    // The reset comes before the queue and the PIN are set, so neither is undone by it.
    // Registering returns 1 on success, unlike the calls that return a status.
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        ASSERT_EQ(Qx_Pay_Stub_Reset(), kqx_ok);
        queue_ = Qx_Vos_MsgQueueCreate("wallet", 32, 16);
        ASSERT_GT(queue_, 0);
        ASSERT_EQ(Qx_Pay_Register_Queue(queue_), 1);
        ASSERT_EQ(Qx_Pay_Stub_Set_Pin(kPin), kqx_ok);
    }
    void TearDown() override {
        Qx_Pay_Unregister_Queue(queue_);
        Qx_Vos_MsgQueueDelete(queue_);
    }
    // The wallet's messages since the last call, as subtypes; results as 1200 + outcome.
    std::vector<uint32_t> Messages() {
        // Keeps arrival order, which several tests depend on. It is also called with its result
        // ignored, to discard messages from a test's preparation.
        std::vector<uint32_t> out;
        for (const QxTestMsg& msg : QxTest_Drain(queue_)) {
            EXPECT_EQ(msg.type, kqx_msg_payment);
            if (msg.subtype == QX_PAY_MSG_RESULT) {
                EXPECT_EQ(msg.payload.size(), 8u);
                // Packs the two payload words into one number, first * 100 + second: 16 and 4
                // become 1604, 17 and 0 become 1700. Other messages are listed by subtype alone.
                out.push_back(msg.As<uint32_t>(0) * 100 + msg.As<uint32_t>(4));
            } else {
                out.push_back(msg.subtype);
            }
        }
        return out;
    }
    // With a balance the card is a transit card; without one it is a payment card, and the count
    // of 1 keeps the null second argument out of the call. Cards take indexes in the order they
    // are added, from 0.
    static void Add(const char* balance = nullptr) {
        const char* argv[] = {"add", balance};
        ASSERT_EQ(Qx_Pay_Stub_Add_Card(balance ? 2 : 1, argv), kqx_ok);
    }
    tQxVosMsgQueueHandle queue_ = 0;
};

TEST_F(Wallet, TenWrongPinsBlockAndTheEleventhIsAnsweredBlocked) {
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 9; ++i) {
        ASSERT_EQ(Qx_Pay_Submit_Pin(kWrongPin), 0);
        EXPECT_EQ(Qx_Pay_Get_Lock_State(), kqx_pay_lock_locked) << i;
    }
    EXPECT_EQ(Messages(), std::vector<uint32_t>(9, 1604));
    // The tenth wrong PIN is still answered with outcome 4, like the nine before it, but it moves
    // the state to blocked. Outcome 6 starts with the next attempt, whichever PIN that carries.
    ASSERT_EQ(Qx_Pay_Submit_Pin(kWrongPin), 0);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{1604}));
    EXPECT_EQ(Qx_Pay_Get_Lock_State(), kqx_pay_lock_blocked);
    uint8_t tries = 99;
    ASSERT_EQ(Qx_Pay_Get_Tries_Left(&tries), kqx_ok);
    EXPECT_EQ(tries, 0);

    ASSERT_EQ(Qx_Pay_Submit_Pin(kWrongPin), 0);
    ASSERT_EQ(Qx_Pay_Submit_Pin(kPin), 0);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{1606, 1606})) << "even the right PIN cannot open a blocked wallet";
    EXPECT_EQ(Qx_Pay_Get_Lock_State(), kqx_pay_lock_blocked);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Send Result: 16, 4\n"), std::string::npos);
    EXPECT_NE(out.find("Send Result: 16, 6\n"), std::string::npos);
    EXPECT_EQ(out.find("7391"), std::string::npos) << "the PIN is never printed";
}

TEST_F(Wallet, RightPinAfterWrongOnesUnlocksOnceAndRestoresTheTries) {
    for (int i = 0; i < 3; ++i) {
        Qx_Pay_Submit_Pin(kWrongPin);
    }
    // Discards the three wrong-PIN results, so the list below holds only what the right PIN
    // caused.
    Messages();
    ASSERT_EQ(Qx_Pay_Submit_Pin(kPin), 0);
    ASSERT_EQ(Qx_Pay_Submit_Pin(kPin), 0);
    // The unlocked message comes before the first result and is not repeated: a right PIN given to
    // an open wallet produces only its result.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{QX_PAY_MSG_UNLOCKED, 1600, 1600}));
    EXPECT_TRUE(Qx_Pay_Is_Unlocked());
    uint8_t tries = 0;
    Qx_Pay_Get_Tries_Left(&tries);
    EXPECT_EQ(tries, QX_PAY_MAX_TRIES);
    EXPECT_EQ(Qx_Pay_Get_Wallet_Ui_State(), 3u);
}

// An open wallet does not stay open after a wrong PIN. The lock message must precede the result,
// so a listener already knows the wallet is locked when it handles the failure.
TEST_F(Wallet, WrongPinWhileUnlockedLocksBeforeTheResult) {
    Qx_Pay_Submit_Pin(kPin);
    Messages();
    ASSERT_EQ(Qx_Pay_Submit_Pin(kWrongPin), 0);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{QX_PAY_MSG_LOCKED_BY_PIN, 1604}));
    EXPECT_EQ(Qx_Pay_Get_Lock_State(), kqx_pay_lock_locked);
}

TEST_F(Wallet, ShortOrMissingPinsAreWrongOrRefused) {
    // A null PIN or a length of 5 is refused without a message. A length of 3 is accepted as an
    // attempt and answered as a wrong PIN.
    EXPECT_EQ(Qx_Pay_Verify_Pin(nullptr, 4), kqx_invalid_param);
    EXPECT_EQ(Qx_Pay_Verify_Pin(kPin, 5), kqx_invalid_param);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Qx_Pay_Verify_Pin(kPin, 3), kqx_ok);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{1604})) << "three right digits are not the PIN";
}

TEST_F(Wallet, TriesSetToZeroByTheConsoleBlockOnTheNextWrongPin) {
    // With no tries left the wallet is not yet blocked; the next wrong PIN does that. Taking one
    // from an 8-bit zero would give 255 and leave many more attempts.
    ASSERT_EQ(Qx_Pay_Stub_Set_Tries_Left(0), kqx_ok);
    ASSERT_EQ(Qx_Pay_Submit_Pin(kWrongPin), 0);
    EXPECT_EQ(Qx_Pay_Get_Lock_State(), kqx_pay_lock_blocked);
    uint8_t tries = 99;
    Qx_Pay_Get_Tries_Left(&tries);
    EXPECT_EQ(tries, 0) << "the count must not wrap around";
}

TEST_F(Wallet, LockRequestDoesNotUnblockABlockedWallet) {
    // One try left makes a single wrong PIN enough to block the wallet.
    Qx_Pay_Stub_Set_Tries_Left(1);
    Qx_Pay_Submit_Pin(kWrongPin);
    ASSERT_EQ(Qx_Pay_Get_Lock_State(), kqx_pay_lock_blocked);
    Messages();
    ASSERT_EQ(Qx_Pay_Lock_Wallet(), kqx_ok);
    EXPECT_EQ(Qx_Pay_Get_Lock_State(), kqx_pay_lock_blocked);
    Qx_Pay_Submit_Pin(kPin);
    // The lock request still succeeds and sends its own result, 1700, but the state stays blocked,
    // so the right PIN is answered with outcome 6.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{1700, 1606}));
}

// The session state is 2 once a card exists. A charge of 200 takes the balance from 500 to 300;
// after that 301 is refused for being one too many, and 0 and -5 for not being positive amounts.
TEST_F(Wallet, TransitChargeTakesFromTheBalanceAndRefusesMoreThanIsLeft) {
    EXPECT_EQ(Qx_Pay_Stub_Transit_Charge(10), kqx_error) << "no session without cards";
    Add("500");
    uint32_t session = 0;
    Qx_Pay_Get_Session_State(&session);
    EXPECT_EQ(session, 2u);

    testing::internal::CaptureStdout();
    ASSERT_EQ(Qx_Pay_Stub_Transit_Charge(200), kqx_ok);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mifare charge of 200 to card index 0\n");
    QxTestMsg msg = QxTest_Receive(queue_);
    EXPECT_EQ(msg.subtype, QX_PAY_MSG_TRANSIT_CHARGE);
    EXPECT_EQ(msg.payload, (std::vector<uint8_t>{0}));
    char text[16] = {};
    ASSERT_EQ(Qx_Pay_Get_Card_Balance_Text(0, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "NT$300");

    EXPECT_EQ(Qx_Pay_Stub_Transit_Charge(301), kqx_error);
    EXPECT_EQ(Qx_Pay_Stub_Transit_Charge(0), kqx_error);
    EXPECT_EQ(Qx_Pay_Stub_Transit_Charge(-5), kqx_error);
    // Reads the balance again, since a refused charge must not have changed it. A negative amount
    // that was subtracted would have raised it to 305.
    Qx_Pay_Get_Card_Balance_Text(0, text, sizeof(text));
    EXPECT_STREQ(text, "NT$300");
}

// With no card activated, 50 cannot cover 100, so the next card drops from 800 to 700. Once card 2
// is activated it pays, going from 900 to 800, even though card 1 comes earlier and could still
// cover the amount.
TEST_F(Wallet, ChargeUsesTheActivatedTransitCardOrTheFirstThatCovers) {
    Add("50");
    Add("800");
    Add("900");
    ASSERT_EQ(Qx_Pay_Stub_Transit_Charge(100), kqx_ok);
    tQxPayCard card{};
    Qx_Pay_Stub_Get_Card(1, &card);
    EXPECT_EQ(card.balance, 700) << "the first card that covers the amount";

    const char* argv[] = {"activate", "2"};
    ASSERT_EQ(qx_payments_stub_activate_card(2, argv), kqx_ok);
    ASSERT_EQ(Qx_Pay_Stub_Transit_Charge(100), kqx_ok);
    Qx_Pay_Stub_Get_Card(2, &card);
    EXPECT_EQ(card.balance, 800) << "the activated card";
}

TEST_F(Wallet, LowBalanceIsBelow300) {
    struct Case {
        const char* balance;
        bool low;
    };
    const Case cases[] = {{"299", true}, {"300", false}, {"0", true}, {"5000", false}};
    for (uint32_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        Add(cases[i].balance);
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the check. The loop index doubles as the card index because each pass adds one card.
        bool low = !cases[i].low;
        ASSERT_EQ(Qx_Pay_Is_Balance_Low(i, &low), 0);
        EXPECT_EQ(low, cases[i].low) << cases[i].balance;
    }
    Add();
    bool low = true;
    ASSERT_EQ(Qx_Pay_Is_Balance_Low(4, &low), 0);
    EXPECT_FALSE(low) << "payment cards have no balance";
    // Index 4 is the fifth and last card, so 5 is the first index without one.
    EXPECT_EQ(Qx_Pay_Is_Balance_Low(5, &low), QX_PAY_EBADARG);
}

// The wallet holds ten cards. One more is refused with a status, and the count stays at ten.
TEST_F(Wallet, EleventhCardDoesNotFit) {
    for (int i = 0; i < 10; ++i) {
        Add();
    }
    const char* argv[] = {"add"};
    EXPECT_EQ(Qx_Pay_Stub_Add_Card(1, argv), kqx_no_resources);
    uint8_t count = 0;
    ASSERT_EQ(Qx_Pay_Get_Card_Count(&count), 0);
    EXPECT_EQ(count, 10);
}

TEST_F(Wallet, CardTextsAndArtByKind) {
    // Index 0 is the transit card and index 1 the payment card; the checks below take the two
    // kinds in that order.
    Add("500");
    Add();
    char number[QX_PAY_NUMBER_TEXT_SIZE];
    ASSERT_EQ(Qx_Pay_Get_Card_Number_Text(0, number), 0);
    EXPECT_STREQ(number, "12345678901");
    ASSERT_EQ(Qx_Pay_Get_Card_Number_Text(1, number), 0);
    EXPECT_STREQ(number, "4322");
    EXPECT_EQ(Qx_Pay_Get_Card_Number_Text(2, number), QX_PAY_EBADARG);

    char issuer[QX_PAY_ISSUER_NAME_SIZE];
    Qx_Pay_Get_Card_Issuer_Name(0, issuer);
    EXPECT_STREQ(issuer, "iPass");
    Qx_Pay_Get_Card_Issuer_Name(1, issuer);
    EXPECT_STREQ(issuer, "");

    char art[128];
    ASSERT_EQ(Qx_Pay_Get_Card_Art(0, art, sizeof(art)), 0);
    EXPECT_STREQ(art, "./Resources/popups/payments/sample_mifare_card.png");
    ASSERT_EQ(Qx_Pay_Get_Card_Art(1, art, sizeof(art)), 0);
    EXPECT_STREQ(art, "./Resources/popups/payments/sample_card.png");
    EXPECT_EQ(Qx_Pay_Get_Card_Art(2, art, sizeof(art)), QX_PAY_EBADARG) << "no card there";
    // Index 2 is an unused place, while 10 lies beyond the ten places there are; both must give
    // the same error.
    EXPECT_EQ(Qx_Pay_Get_Card_Art(10, art, sizeof(art)), QX_PAY_EBADARG);

    int32_t value = 0;
    ASSERT_EQ(Qx_Pay_Get_Card_Value(0, &value), 0);
    // The value is signed and negative here, so it is cast before being compared with the unsigned
    // constant.
    EXPECT_EQ(static_cast<uint32_t>(value), 0xFF000000u);
    ASSERT_EQ(Qx_Pay_Get_Card_Value(1, &value), 0);
    EXPECT_EQ(value, -1);
    uint32_t usable = 0;
    ASSERT_EQ(Qx_Pay_Count_Inactive_Cards(&usable), 0);
    EXPECT_EQ(usable, 2u);
}

// The wallet's call only records which card it wants, and payment is not ready until the console
// confirms it. A confirmation without an index needs such a request, so the first one fails and
// prints a notice.
TEST_F(Wallet, ActivationIsRequestedByTheWalletAndCompletedByTheConsole) {
    Add();
    Add();
    const char* bare[] = {"activate"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(qx_payments_stub_activate_card(1, bare), kqx_error);
    ASSERT_EQ(Qx_Pay_Activate_Card(1), kqx_ok);
    EXPECT_FALSE(Qx_Pay_Is_Payment_Ready());
    ASSERT_EQ(qx_payments_stub_activate_card(1, bare), kqx_ok);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("qx_payments_stub_activate_card() called when card activation wasn't requested"),
              std::string::npos);
    EXPECT_NE(out.find("Qx_Pay_Activate_Card(1) called. Manually activate card."), std::string::npos);
    EXPECT_TRUE(Qx_Pay_Is_Payment_Ready());
    uint8_t card = 99;
    ASSERT_EQ(Qx_Pay_Get_Default_Card(&card), 0);
    EXPECT_EQ(card, 1);
    EXPECT_TRUE(Qx_Pay_Is_Default_Card_Ready());
    // Only the confirmation sends a result, 32 and 0. Neither the failed attempt nor the request
    // itself left a message.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{3200}));

    ASSERT_EQ(Qx_Pay_Stub_Reader_Payment(), kqx_ok);
    // Cancelling sends 3300 and ends the ready state. The same reader call therefore reports a
    // finished payment before it and only a detected field after it.
    ASSERT_EQ(Qx_Pay_Cancel_Payment(), 0);
    ASSERT_EQ(Qx_Pay_Stub_Reader_Payment(), kqx_ok);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{QX_PAY_MSG_PAYMENT_DONE, 3300, QX_PAY_MSG_FIELD_DETECT}));

    // An index with no card does not fail: with two cards, 7 falls back to card 0. Given
    // explicitly, an index also needs no earlier request from the wallet.
    const char* out_of_range[] = {"activate", "7"};
    ASSERT_EQ(qx_payments_stub_activate_card(2, out_of_range), kqx_ok);
    ASSERT_EQ(Qx_Pay_Get_Default_Card(&card), 0);
    EXPECT_EQ(card, 0);
    EXPECT_EQ(Qx_Pay_Get_Default_Card(nullptr), 0);

    ASSERT_EQ(Qx_Pay_Stub_Delete_Cards(), kqx_ok);
    uint32_t session = 0;
    Qx_Pay_Get_Session_State(&session);
    EXPECT_EQ(session, 1u);
    EXPECT_EQ(Qx_Pay_Stub_Reader_Payment(), kqx_error);
}

TEST_F(Wallet, WithoutAWalletQueueFailuresReachTheCaller) {
    EXPECT_EQ(Qx_Pay_Register_Queue(queue_), 0) << "one queue at a time";
    ASSERT_EQ(Qx_Pay_Unregister_Queue(queue_), kqx_ok);
    // The error means that the result could not be delivered, not that the attempt was ignored:
    // the PIN is checked first and the tries drop from 10 to 9.
    EXPECT_EQ(Qx_Pay_Submit_Pin(kWrongPin), QX_PAY_EBADARG);
    EXPECT_EQ(Qx_Pay_Cancel_Payment(), 1);
    EXPECT_EQ(Qx_Pay_Get_Lock_State(), kqx_pay_lock_locked) << "the PIN was still checked";
    uint8_t tries = 0;
    Qx_Pay_Get_Tries_Left(&tries);
    EXPECT_EQ(tries, 9);
}

// The console's lock and the PIN lock are separate. Locked is reported while the console lock is
// set and the wallet is not open: the PIN hides it, locking the wallet brings it back, and only
// the console's unlock clears it.
TEST_F(Wallet, ConsoleLockIsReportedOnlyWhileTheWalletIsNotOpen) {
    EXPECT_FALSE(Qx_Pay_Is_Locked());
    Qx_Pay_Stub_Lock();
    EXPECT_TRUE(Qx_Pay_Is_Locked());
    Qx_Pay_Submit_Pin(kPin);
    EXPECT_FALSE(Qx_Pay_Is_Locked());
    Qx_Pay_Lock_Wallet();
    EXPECT_TRUE(Qx_Pay_Is_Locked());
    Qx_Pay_Stub_Unlock();
    EXPECT_FALSE(Qx_Pay_Is_Locked());
}

// Ends the process with 0 when the PIN from the environment opens the wallet.
void prv_unlock_with_env_pin() {
    // Must come before the first wallet call, and no PIN is set through the stub here, so the one
    // that opens the wallet can only be the variable's.
    setenv(QX_PAY_PIN_ENV, "4096", 1);
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    Qx_Vos_MsgQueueInit();
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("walletenv", 4, 16);
    Qx_Pay_Register_Queue(q);
    const uint8_t pin[4] = {4, 0, 9, 6};
    Qx_Pay_Submit_Pin(pin);
    // The exit status is 0 whichever way the attempt went, so this printed 1 or 0 is what tells
    // the parent the outcome. It goes to stderr because that is the stream EXPECT_EXIT matches.
    std::fprintf(stderr, "unlocked %d\n", Qx_Pay_Is_Unlocked() ? 1 : 0);
    exit(0);
}

// Run in a child process of its own, so the wallet reads the variable on its first use.
TEST(WalletPin, ComesFromTheEnvironmentSetting) {
    EXPECT_EXIT(prv_unlock_with_env_pin(), ::testing::ExitedWithCode(0), "unlocked 1\n");
}

// A balance typed at the console that does not fit the card's 32-bit balance
// must not be cut to another amount: the card is not added at all.
TEST_F(Wallet, BalanceTooLargeForTheCardIsRefused) {
    Add("700");
    // Two values are one step outside the 32-bit range on either side; the last is 2^64, too large
    // even for a 64-bit number. Cut to 32 bits, 99999999999 would become 1215752191 and 2^64 would
    // become 0.
    for (const char* text : {"99999999999", "2147483648", "-2147483649", "18446744073709551616"}) {
        const char* argv[] = {"add", text};
        EXPECT_EQ(Qx_Pay_Stub_Add_Card(2, argv), kqx_invalid_param) << text;
    }
    uint8_t count = 0;
    ASSERT_EQ(Qx_Pay_Get_Card_Count(&count), 0);
    EXPECT_EQ(count, 1);
    char text[32];
    ASSERT_EQ(Qx_Pay_Get_Card_Balance_Text(0, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "NT$700");
    // The largest 32-bit balance is still accepted, and it gets index 1 because the refused cards
    // used no place.
    Add("2147483647");
    ASSERT_EQ(Qx_Pay_Get_Card_Balance_Text(1, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "NT$2147483647");
}

}  // namespace
