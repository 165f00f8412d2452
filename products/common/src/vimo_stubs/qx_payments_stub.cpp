/*
 * Simulates a payment wallet in memory: a handful of static variables hold the cards, PIN, lock
 * state and session, and one mutex guards them all. Wallet calls ask questions or make requests,
 * while console calls play the outside world by adding cards, activating one and making charges.
 * Outcomes travel back as messages on the single registered queue, sent while the lock is held.
 * Adding a card makes the session idle, activation makes it active, and deleting the cards drops
 * it below idle. Helpers with the prv_ prefix take no lock themselves, so those that read wallet
 * state rely on the caller holding it.
 */
#include "products/common/src/vimo_stubs/qx_payments_stub.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "qx_payments_stub.cpp";

static constexpr uint8_t kSimAid[] = {0xA0, 0x00, 0x00, 0x00, 0x98, 0x08, 0x40};
static constexpr uint32_t kSimTransitValue = 0xFF000000u;
static constexpr int32_t kSimPaymentValue = -1;
// Compared with a strict less-than: a balance of 299 is low, 300 is not.
static constexpr int32_t kLowBalance = 300;
// Ten characters, to which prv_fill_card appends one made from the slot. That uses 11 of the 12
// bytes in the number area and leaves a terminating zero.
static constexpr char kTransitNumber[] = "1234567890";
static constexpr char kPaymentDigits[] = "432";
// Payment cards keep their last four digits in the last six bytes of the area.
static constexpr uint32_t kPaymentNumberOffset = QX_PAY_NUMBER_AREA_SIZE - 6;
static constexpr uint32_t kPaymentNumberDigits = 4;
static constexpr char kTransitIssuer[] = "iPass";
static constexpr char kPaymentArt[] = "./Resources/popups/payments/sample_card.png";
static constexpr char kTransitArt[] = "./Resources/popups/payments/sample_mifare_card.png";
// The wallet UI's view of lock states 1..7.
static constexpr std::array<uint32_t, 7> kUiStateOfLock = {1, 1, 2, 4, 5, 6, 3};

static tQxVosLazyMutex s_lock = {{}, {}, "PayStub"};  // the whole wallet
using tQxPayLock = tQxVosLazyLock<&s_lock>;

// A blocked state is left only through Qx_Pay_Stub_Reset or Qx_Pay_Stub_Set_Lock_State; neither a
// correct PIN nor Qx_Pay_Lock_Wallet changes it.
static uint32_t s_lock_state = kqx_pay_lock_locked;
static uint8_t s_tries_left = QX_PAY_MAX_TRIES;
static std::array<uint8_t, QX_PAY_PIN_DIGITS> s_pin{};
// False until the PIN has been read from the environment, drawn at random or set by the console.
// It keeps a random PIN stable between attempts.
static bool s_pin_loaded = false;
// The card the wallet asked to activate. The value 255 means no request, and it can never pass
// prv_in_range because there are at most ten cards.
static uint8_t s_pending_card = QX_PAY_NO_CARD;
// Zero means that no queue is registered.
static tQxVosMsgQueueHandle s_wallet_queue = 0;
static uint32_t s_session_state = kqx_pay_session_none;
static uint8_t s_default_card = 0;
static uint8_t s_card_count = 0;
// Cards fill the slots from 0 without gaps, and the slots from s_card_count upwards stay zeroed.
static std::array<tQxPayCard, QX_PAY_MAX_CARDS> s_cards{};
static uint32_t s_busy = 0;
// Separate from s_lock_state: this is the console's switch, and Qx_Pay_Is_Locked combines the two.
static uint32_t s_console_locked = 0;

// Accepts exactly four ASCII digits. "123", "12345" and "12a4" all fail, and a failure leaves the
// output untouched because nothing is written before the checks pass.
static bool prv_parse_pin(const char* text, std::array<uint8_t, QX_PAY_PIN_DIGITS>* out) {
    if (text == nullptr || strlen(text) != QX_PAY_PIN_DIGITS || strspn(text, "0123456789") != QX_PAY_PIN_DIGITS) {
        return false;
    }
    for (uint32_t i = 0; i < QX_PAY_PIN_DIGITS; ++i) {
        (*out)[i] = static_cast<uint8_t>(text[i] - '0');
    }
    return true;
}

// Caller holds the lock. The PIN is never logged or printed.
static void prv_load_pin() {
    if (s_pin_loaded) {
        return;
    }
    if (!prv_parse_pin(getenv(QX_PAY_PIN_ENV), &s_pin)) {
        // An unset variable is a normal case and falls through quietly to a random PIN; only a
        // value that is set but malformed earns a warning. The warning names the variable, not its
        // value.
        if (getenv(QX_PAY_PIN_ENV) != nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "wallet: %s is not four digits; using a random PIN", QX_PAY_PIN_ENV);
        }
        std::random_device entropy;
        for (uint8_t& digit : s_pin) {
            digit = static_cast<uint8_t>(entropy() % 10u);
        }
    }
    s_pin_loaded = true;
}

// Reads s_wallet_queue, so the caller must hold the lock. The send status is handed back for the
// caller to return or ignore.
static eQxStatus prv_post(uint16_t subtype, const void* payload, uint32_t length) {
    return Qx_Vos_MsgQueueSend(s_wallet_queue, kqx_msg_payment, subtype, 0, payload, length);
}

// Prints before sending, so the line appears even when the send fails. A wrong PIN, for example,
// prints "Send Result: 16, 4". The flush makes the line visible at once when output is buffered.
static eQxStatus prv_post_result(uint32_t request, uint32_t outcome) {
    Qx_Print_Format("Send Result: %d, %d\n", static_cast<int>(request), static_cast<int>(outcome));
    fflush(stdout);
    tQxPayResult result{request, outcome};
    return prv_post(QX_PAY_MSG_RESULT, &result, sizeof(result));
}

static bool prv_is_transit(const tQxPayCard& card) {
    return card.kind == kqx_pay_card_transit || card.kind == kqx_pay_card_transit_other;
}

// The two kinds use different fields. The inactive flags count only when they are exactly 1, while
// any non-zero payment_blocked disables a payment card. A zeroed slot would pass as a usable
// payment card, so callers check the index against the card count first.
static bool prv_is_usable(const tQxPayCard& card) {
    if (prv_is_transit(card)) {
        return card.transit_inactive != 1;
    }
    return card.payment_blocked == 0 && card.payment_inactive != 1;
}

static bool prv_in_range(uint32_t index) { return index < s_card_count; }

static bool prv_is_blocked() {
    return s_lock_state == kqx_pay_lock_blocked || s_lock_state == kqx_pay_lock_blocked_hard;
}

// The length is checked first, so a short input is refused without reading past its end.
static bool prv_pin_matches(const uint8_t* digits, uint32_t length) {
    if (length != QX_PAY_PIN_DIGITS) {
        return false;
    }
    // Every digit is looked at, so the time taken says nothing about how many matched.
    uint8_t difference = 0;
    for (uint32_t i = 0; i < QX_PAY_PIN_DIGITS; ++i) {
        // Differences accumulate and cannot cancel out: 5 against 7 leaves bit value 2 set,
        // whatever the later digits add.
        difference |= static_cast<uint8_t>(digits[i] ^ s_pin[i]);
    }
    return difference == 0;
}

// ---- Registration ----

int32_t Qx_Pay_Register_Queue(tQxVosMsgQueueHandle queue) {
    // The first queue stays in place: a second registration returns 0 and changes nothing until
    // Qx_Pay_Unregister_Queue or Qx_Pay_Stub_Reset clears the handle.
    tQxPayLock lock;
    if (s_wallet_queue != 0) {
        return 0;
    }
    s_wallet_queue = queue;
    return 1;
}

eQxStatus Qx_Pay_Unregister_Queue(tQxVosMsgQueueHandle queue) {
    tQxPayLock lock;
    s_wallet_queue = 0;
    return kqx_ok;
}

// ---- PIN and lock ----

int32_t Qx_Pay_Submit_Pin(const uint8_t digits[QX_PAY_PIN_DIGITS]) {
    // A wrong PIN still returns 0 here, since the return value reflects only bad arguments and the
    // send. The caller learns the verdict from the result message.
    return Qx_Pay_Verify_Pin(digits, QX_PAY_PIN_DIGITS) == kqx_ok ? 0 : QX_PAY_EBADARG;
}

// Checks a PIN and moves the lock state. Fewer than four digits is not a bad argument but a wrong
// PIN, and it costs a try. From ten tries, nine wrong PINs count down to 1 and the tenth blocks
// the wallet; that tenth still reports 4 (wrong), and the next attempt reports 6 (blocked).
eQxStatus Qx_Pay_Verify_Pin(const uint8_t* digits, uint32_t length) {
    if (digits == nullptr || length > QX_PAY_PIN_DIGITS) {
        return kqx_invalid_param;
    }
    tQxPayLock lock;
    prv_load_pin();
    uint32_t outcome;
    // Tested before the digits are compared, so a blocked wallet does not reveal whether the PIN
    // was right, and its try count stays as it is.
    if (prv_is_blocked()) {
        outcome = QX_PAY_PIN_BLOCKED;
    } else if (prv_pin_matches(digits, length)) {
        // The unlocked message goes out only on a real change of state, and ahead of the result
        // message. Entering the right PIN again while unlocked posts just the result.
        if (s_lock_state != kqx_pay_lock_unlocked) {
            prv_post(QX_PAY_MSG_UNLOCKED, nullptr, 0);
        }
        s_lock_state = kqx_pay_lock_unlocked;
        s_tries_left = QX_PAY_MAX_TRIES;
        outcome = QX_PAY_PIN_OK;
    } else {
        // A wrong PIN also locks a wallet that was open, and this message reports that change
        // before the state is overwritten below.
        if (s_lock_state == kqx_pay_lock_unlocked) {
            prv_post(QX_PAY_MSG_LOCKED_BY_PIN, nullptr, 0);
        }
        // The last try blocks the wallet; a count the console set to 0 must not
        // wrap around into 255 fresh tries.
        if (s_tries_left <= 1) {
            s_tries_left = 0;
            s_lock_state = kqx_pay_lock_blocked;
        } else {
            --s_tries_left;
            s_lock_state = kqx_pay_lock_locked;
        }
        outcome = QX_PAY_PIN_WRONG;
    }
    return prv_post_result(QX_PAY_REQ_PIN, outcome);
}

eQxStatus Qx_Pay_Lock_Wallet() {
    tQxPayLock lock;
    // Locking must not turn a blocked wallet back into one a PIN can open.
    if (!prv_is_blocked()) {
        s_lock_state = kqx_pay_lock_locked;
    }
    return prv_post_result(QX_PAY_REQ_LOCK, 0);
}

bool Qx_Pay_Is_Pin_Set() {
    tQxPayLock lock;
    return s_lock_state != kqx_pay_lock_no_pin;
}

bool Qx_Pay_Is_Unlocked() {
    tQxPayLock lock;
    return s_lock_state == kqx_pay_lock_unlocked;
}

// True only when a PIN is set, the wallet is not unlocked and the console has locked the phone. At
// start-up the lock state is locked but the console switch is off, so this answers false. A
// correct PIN makes it false without clearing the switch, so a later wrong PIN makes it true
// again.
bool Qx_Pay_Is_Locked() {
    tQxPayLock lock;
    if (s_lock_state == kqx_pay_lock_unlocked) {
        return false;
    }
    return s_lock_state != kqx_pay_lock_no_pin && s_console_locked != 0;
}

eQxStatus Qx_Pay_Get_Tries_Left(uint8_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxPayLock lock;
    *out = s_tries_left;
    return kqx_ok;
}

uint32_t Qx_Pay_Get_Wallet_Ui_State() {
    tQxPayLock lock;
    // States count from 1 and the table from 0, hence the subtraction: unlocked, state 7, reads
    // entry 6 and gives 3. The range check keeps state 0 from wrapping to a huge index.
    if (s_lock_state >= 1 && s_lock_state <= kUiStateOfLock.size()) {
        return kUiStateOfLock[s_lock_state - 1];
    }
    return 0;
}

uint32_t Qx_Pay_Get_Lock_State() {
    tQxPayLock lock;
    return s_lock_state;
}

// ---- Cards and payment ----

bool Qx_Pay_Is_Available() { return true; }

int32_t Qx_Pay_Get_Card_Count(uint8_t* out) {
    if (out == nullptr) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    *out = s_card_count;
    return 0;
}

// An index without a card is not an error here: it returns 0 with kind none, unlike the other card
// queries, which answer -22.
int32_t Qx_Pay_Get_Card_Type(uint32_t index, uint32_t* out) {
    if (out == nullptr) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    uint32_t kind = prv_in_range(index) ? s_cards[index].kind : kqx_pay_card_none;
    *out = (kind >= kqx_pay_card_payment && kind <= kqx_pay_card_transit_other) ? kind : kqx_pay_card_none;
    return 0;
}

// Transit cards give the whole number, payment cards at most the last four characters. With the
// simulated data, slot 0 gives "12345678901" as a transit card and "4321" as a payment card. Cards
// of kind 3 are refused, although other queries treat them as transit cards.
int32_t Qx_Pay_Get_Card_Number_Text(uint32_t index, char out[QX_PAY_NUMBER_TEXT_SIZE]) {
    if (out == nullptr) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    if (!prv_in_range(index) || !prv_is_usable(s_cards[index])) {
        return QX_PAY_EBADARG;
    }
    const tQxPayCard& card = s_cards[index];
    const char* text;
    size_t length;
    if (card.kind == kqx_pay_card_transit) {
        text = card.number_text;
        length = strnlen(card.number_text, QX_PAY_NUMBER_AREA_SIZE);
    } else if (card.kind == kqx_pay_card_payment) {
        text = card.number_text + kPaymentNumberOffset;
        // The number area need not end in a zero, so the scan is limited to its six remaining
        // bytes. If all six are filled, the start moves on by two to keep the last four.
        length = strnlen(text, QX_PAY_NUMBER_AREA_SIZE - kPaymentNumberOffset);
        if (length > kPaymentNumberDigits) {
            text += length - kPaymentNumberDigits;
            length = kPaymentNumberDigits;
        }
    } else {
        return QX_PAY_EBADARG;
    }
    // A text longer than the buffer keeps its last part.
    if (length > QX_PAY_NUMBER_TEXT_SIZE - 1) {
        text += length - (QX_PAY_NUMBER_TEXT_SIZE - 1);
        length = QX_PAY_NUMBER_TEXT_SIZE - 1;
    }
    // Clearing the whole buffer first supplies the terminator, because at most 17 of its 18 bytes
    // are copied.
    memset(out, 0, QX_PAY_NUMBER_TEXT_SIZE);
    memcpy(out, text, length);
    return 0;
}

// A transit value is an unsigned word returned as signed, so the simulated 0xFF000000 comes out as
// -16777216. Callers must not take a negative value for an error; only the return code tells.
int32_t Qx_Pay_Get_Card_Value(uint32_t index, int32_t* out) {
    if (out == nullptr) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    if (!prv_in_range(index) || !prv_is_usable(s_cards[index])) {
        return QX_PAY_EBADARG;
    }
    const tQxPayCard& card = s_cards[index];
    *out = prv_is_transit(card) ? static_cast<int32_t>(card.transit_value) : card.payment_value;
    return 0;
}

bool Qx_Pay_Is_Card_Usable(uint32_t index) {
    tQxPayLock lock;
    // The session must be idle or active as well, so no card is usable before the first one is
    // added or after all are deleted.
    return prv_in_range(index) && s_session_state >= kqx_pay_session_idle && prv_is_usable(s_cards[index]);
}

int32_t Qx_Pay_Count_Inactive_Cards(uint32_t* out) {
    if (out == nullptr) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    uint32_t n = 0;
    for (uint32_t i = 0; i < s_card_count; ++i) {
        if (prv_is_usable(s_cards[i])) {
            ++n;
        }
    }
    *out = n;
    return 0;
}

int32_t Qx_Pay_Get_Card_Balance_Text(uint32_t index, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    if (!prv_in_range(index)) {
        return QX_PAY_EBADARG;
    }
    if (prv_is_transit(s_cards[index])) {
        // A balance of 250 reads "NT$250". A small buffer gets a shortened but terminated text,
        // and the call still returns 0.
        snprintf(buffer, size, "NT$%d", static_cast<int>(s_cards[index].balance));
    } else {
        buffer[0] = '\0';
    }
    return 0;
}

int32_t Qx_Pay_Get_Card_Issuer_Name(uint32_t index, char buffer[QX_PAY_ISSUER_NAME_SIZE]) {
    if (buffer == nullptr) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    if (!prv_in_range(index)) {
        return QX_PAY_EBADARG;
    }
    snprintf(buffer, QX_PAY_ISSUER_NAME_SIZE, "%s", prv_is_transit(s_cards[index]) ? kTransitIssuer : "");
    return 0;
}

int32_t Qx_Pay_Is_Balance_Low(uint32_t index, bool* out) {
    if (out == nullptr) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    if (!prv_in_range(index)) {
        return QX_PAY_EBADARG;
    }
    *out = prv_is_transit(s_cards[index]) && s_cards[index].balance < kLowBalance;
    return 0;
}

int32_t Qx_Pay_Get_Card_Art(uint32_t index, char* buffer, uint32_t size) {
    // The index is checked against the array size, not the card count. An empty slot is caught
    // below by its empty art path.
    if (buffer == nullptr || size == 0 || index >= QX_PAY_MAX_CARDS) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    const tQxPayCard& card = s_cards[index];
    size_t length = strnlen(card.art, sizeof(card.art));
    if (length == 0) {
        ASSERT_Log(0, 0, kQxSource, __LINE__, "Qx_Pay_Get_Card_Art", "card art is empty");
        return QX_PAY_EBADARG;
    }
    // Leaves room for the terminator. The subtraction cannot wrap because a size of zero was
    // refused above.
    if (length > size - 1) {
        length = size - 1;
    }
    memcpy(buffer, card.art, length);
    buffer[length] = '\0';
    return 0;
}

int32_t Qx_Pay_Get_Default_Card(uint8_t* out) {
    tQxPayLock lock;
    if (out != nullptr) {
        *out = s_default_card;
    }
    return 0;
}

bool Qx_Pay_Is_Default_Card_Ready() {
    tQxPayLock lock;
    // The reference needs a valid element even for a bad index, so slot 0 stands in here and the
    // return line repeats the range test.
    const tQxPayCard& card = s_cards[s_default_card < QX_PAY_MAX_CARDS ? s_default_card : 0];
    return s_default_card < QX_PAY_MAX_CARDS && card.kind == kqx_pay_card_payment && card.not_ready == 0;
}

int32_t Qx_Pay_Get_Session_State(uint32_t* out) {
    if (out == nullptr) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    *out = (s_session_state >= 1 && s_session_state <= 4) ? s_session_state : 0;
    return 0;
}

bool Qx_Pay_Is_Payment_Ready() {
    tQxPayLock lock;
    return s_session_state == kqx_pay_session_active;
}

bool Qx_Pay_Is_Busy() {
    tQxPayLock lock;
    return s_busy != 0;
}

// Only records the request; the session and the default card stay unchanged, and no message is
// posted until the console runs qx_payments_stub_activate_card.
eQxStatus Qx_Pay_Activate_Card(uint8_t index) {
    tQxPayLock lock;
    s_pending_card = index;
    Qx_Print_Format("Qx_Pay_Activate_Card(%u) called. Manually activate card.\n", static_cast<unsigned>(index));
    fflush(stdout);
    return kqx_ok;
}

int32_t Qx_Pay_Cancel_Payment() {
    tQxPayLock lock;
    // Dropping the request means that a console activation without an index is refused until the
    // wallet asks again.
    s_pending_card = QX_PAY_NO_CARD;
    s_session_state = kqx_pay_session_idle;
    return prv_post_result(QX_PAY_REQ_CANCELLED, 0) == kqx_ok ? 0 : 1;
}

eQxStatus Qx_Pay_Set_Activation_Mode(bool on) { return kqx_ok; }

int32_t Qx_Pay_Stub_Get_Card(uint32_t index, tQxPayCard* out) {
    if (out == nullptr || index >= QX_PAY_MAX_CARDS) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    *out = s_cards[index];
    return 0;
}

// ---- Console operations ----

static void prv_fill_card(tQxPayCard* card, uint8_t slot, bool transit, int32_t balance) {
    *card = tQxPayCard{};
    card->aid_length = sizeof(kSimAid);
    memcpy(card->aid, kSimAid, sizeof(kSimAid));
    card->slot = slot;
    char last = static_cast<char>('1' + slot);
    if (transit) {
        card->kind = kqx_pay_card_transit;
        card->transit_id_length = 1;
        card->transit_id[0] = 1;
        card->transit_value = kSimTransitValue;
        card->balance = balance;
        memcpy(card->number_text, kTransitNumber, sizeof(kTransitNumber) - 1);
        card->number_text[sizeof(kTransitNumber) - 1] = last;
        snprintf(card->art, sizeof(card->art), "%s", kTransitArt);
    } else {
        card->kind = kqx_pay_card_payment;
        // The digits start at byte 6 of the area, the same offset Qx_Pay_Get_Card_Number_Text
        // reads from. Bytes 10 and 11 stay zero and end the text.
        char* digits = card->number_text + kPaymentNumberOffset;
        memcpy(digits, kPaymentDigits, sizeof(kPaymentDigits) - 1);
        digits[sizeof(kPaymentDigits) - 1] = last;
        card->payment_value = kSimPaymentValue;
        card->payment_flag = 1;
        snprintf(card->art, sizeof(card->art), "%s", kPaymentArt);
    }
}

eQxStatus Qx_Pay_Stub_Add_Card(int32_t argc, const char* const* argv) {
    tQxPayLock lock;
    if (s_card_count >= QX_PAY_MAX_CARDS) {
        return kqx_no_resources;
    }
    bool transit = argc >= 2 && argv != nullptr && argv[1] != nullptr;
    int32_t balance = 0;
    if (transit) {
        // A number beyond the card's 32-bit balance would be stored as another amount.
        errno = 0;
        // Parsing stops at the first character that is not part of a number, so "250x" gives 250
        // and "abc" a transit card with balance 0.
        long long typed = strtoll(argv[1], nullptr, 10);
        // Checked before any slot is touched, so "2147483648", one above the largest balance,
        // leaves the wallet unchanged.
        if (errno == ERANGE || typed < INT32_MIN || typed > INT32_MAX) {
            Qx_Print_Format("Balance %s does not fit a card\n", argv[1]);
            fflush(stdout);
            return kqx_invalid_param;
        }
        balance = static_cast<int32_t>(typed);
    }
    prv_fill_card(&s_cards[s_card_count], s_card_count, transit, balance);
    // Raises the session only from none or cleared; adding a card while another is active must not
    // end that session.
    if (s_session_state < kqx_pay_session_idle) {
        s_session_state = kqx_pay_session_idle;
    }
    // Counted last, because the old count served as both the array index and the slot number of
    // the new card.
    ++s_card_count;
    return kqx_ok;
}

eQxStatus Qx_Pay_Stub_Delete_Cards() {
    tQxPayLock lock;
    s_cards.fill(tQxPayCard{});
    s_card_count = 0;
    // Cleared ranks below idle, so reader payments and transit charges are refused until a card is
    // added again.
    s_session_state = kqx_pay_session_cleared;
    return kqx_ok;
}

eQxStatus qx_payments_stub_activate_card(int32_t argc, const char* const* argv) {
    tQxPayLock lock;
    int32_t index;
    if (argc >= 2 && argv != nullptr && argv[1] != nullptr) {
        index = static_cast<int32_t>(strtol(argv[1], nullptr, 10));
        // An index word that names no card falls back to card 0 instead of failing.
        if (index < 0 || index >= static_cast<int32_t>(s_card_count)) {
            index = 0;
        }
    } else {
        if (!prv_in_range(s_pending_card)) {
            Qx_Print_Format("qx_payments_stub_activate_card() called when card activation wasn't requested\n");
            fflush(stdout);
            return kqx_error;
        }
        index = s_pending_card;
    }
    s_default_card = static_cast<uint8_t>(index);
    s_session_state = kqx_pay_session_active;
    return prv_post_result(QX_PAY_REQ_ACTIVATED, 0);
}

// Idle and active are the only sessions the reader reacts to. No balance changes here; transit
// charges go through Qx_Pay_Stub_Transit_Charge.
eQxStatus Qx_Pay_Stub_Reader_Payment() {
    tQxPayLock lock;
    if (s_session_state == kqx_pay_session_idle) {
        Qx_Print_Format("Wallet not active, field detect only\n");
        fflush(stdout);
        return prv_post(QX_PAY_MSG_FIELD_DETECT, nullptr, 0);
    }
    if (s_session_state == kqx_pay_session_active) {
        Qx_Print_Format("Wallet is active, payment complete\n");
        fflush(stdout);
        return prv_post(QX_PAY_MSG_PAYMENT_DONE, nullptr, 0);
    }
    return kqx_error;
}

eQxStatus Qx_Pay_Stub_Transit_Charge(int32_t amount) {
    tQxPayLock lock;
    // A negative amount would raise the balance when subtracted, so it is refused together with
    // zero.
    if (amount <= 0 || (s_session_state != kqx_pay_session_idle && s_session_state != kqx_pay_session_active)) {
        return kqx_error;
    }
    int32_t index = -1;
    // An activated transit card is the only candidate: if its balance is too small, the charge
    // fails and no other card is tried.
    if (s_session_state == kqx_pay_session_active && prv_in_range(s_default_card) &&
        s_cards[s_default_card].kind == kqx_pay_card_transit) {
        index = s_default_card;
    } else {
        // Otherwise the first transit card that can pay is charged. With balances of 50 and 200, a
        // charge of 120 skips card 0 and leaves card 1 with 80.
        for (uint32_t i = 0; i < s_card_count; ++i) {
            if (s_cards[i].kind == kqx_pay_card_transit && s_cards[i].balance >= amount) {
                index = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (index < 0 || s_cards[index].balance < amount) {
        return kqx_error;
    }
    s_cards[index].balance -= amount;
    Qx_Print_Format("Mifare charge of %d to card index %d\n", static_cast<int>(amount), static_cast<int>(index));
    fflush(stdout);
    uint8_t card = static_cast<uint8_t>(index);
    // The balance has already been reduced, so a failed send is reported but does not undo the
    // charge.
    return prv_post(QX_PAY_MSG_TRANSIT_CHARGE, &card, sizeof(card));
}

eQxStatus Qx_Pay_Stub_Set_Busy(uint32_t value) {
    tQxPayLock lock;
    s_busy = value;
    return kqx_ok;
}

eQxStatus Qx_Pay_Stub_Set_Tries_Left(uint8_t value) {
    tQxPayLock lock;
    s_tries_left = value;
    return kqx_ok;
}

eQxStatus Qx_Pay_Stub_Lock() {
    tQxPayLock lock;
    s_console_locked = 1;
    return kqx_ok;
}

eQxStatus Qx_Pay_Stub_Unlock() {
    tQxPayLock lock;
    s_console_locked = 0;
    return kqx_ok;
}

eQxStatus Qx_Pay_Stub_Reset() {
    tQxPayLock lock;
    s_lock_state = kqx_pay_lock_locked;
    s_tries_left = QX_PAY_MAX_TRIES;
    s_pin.fill(0);
    // The next PIN check reads the environment again, and without a valid setting it draws a new
    // random PIN.
    s_pin_loaded = false;
    s_pending_card = QX_PAY_NO_CARD;
    // The queue must be registered again before results can reach it.
    s_wallet_queue = 0;
    s_session_state = kqx_pay_session_none;
    s_default_card = 0;
    s_card_count = 0;
    s_cards.fill(tQxPayCard{});
    s_busy = 0;
    s_console_locked = 0;
    return kqx_ok;
}

eQxStatus Qx_Pay_Stub_Set_Pin(const uint8_t digits[QX_PAY_PIN_DIGITS]) {
    if (digits == nullptr) {
        return kqx_invalid_param;
    }
    // All digits are checked before any is stored, so a bad one leaves the old PIN whole. These
    // are values from 0 to 9, not characters: '5' is 53 and is refused.
    for (uint32_t i = 0; i < QX_PAY_PIN_DIGITS; ++i) {
        if (digits[i] > 9) {
            return kqx_invalid_param;
        }
    }
    tQxPayLock lock;
    for (uint32_t i = 0; i < QX_PAY_PIN_DIGITS; ++i) {
        s_pin[i] = digits[i];
    }
    // Stops the first PIN check from replacing this PIN with the environment or random one. The
    // lock state and the tries left are not affected.
    s_pin_loaded = true;
    return kqx_ok;
}

bool Qx_Pay_Is_Card_Selectable(uint32_t index) { return Qx_Pay_Is_Card_Usable(index); }

int32_t Qx_Pay_Get_Card_Name(uint32_t index, char buffer[QX_PAY_ISSUER_NAME_SIZE]) {
    return Qx_Pay_Get_Card_Issuer_Name(index, buffer);
}

int32_t Qx_Pay_Get_Card_Color(uint32_t index, uint32_t* colour) {
    // Qx_Pay_Is_Card_Usable takes the wallet lock itself, so it is called before this function
    // takes it.
    if (colour == nullptr || !Qx_Pay_Is_Card_Usable(index)) {
        return QX_PAY_EBADARG;
    }
    tQxPayLock lock;
    *colour = prv_is_transit(s_cards[index]) ? 0xFF2EAD5Bu : 0xFF1E6FD9u;
    return 0;
}

eQxStatus Qx_Pay_Stub_Set_Lock_State(uint32_t state) {
    if (state < 1 || state > 7) {
        return kqx_invalid_param;
    }
    tQxPayLock lock;
    // Only the state changes: the try count is kept and no message is posted. After leaving a
    // blocked state with no tries left, one more wrong PIN blocks the wallet again.
    s_lock_state = state;
    return kqx_ok;
}
