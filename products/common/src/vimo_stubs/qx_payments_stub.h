#pragma once
// The simulated payment wallet: payment and transit cards, the PIN that unlocks
// the wallet, and a payment session in which one card is activated for a reader.
// The test console plays the reader and the phone. Results go to one wallet
// queue as kqx_msg_payment messages and are printed as "Send Result: %d, %d".
// Card queries answer -22 for a bad argument or an unusable card.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_PAY_MAX_CARDS = 10;
constexpr uint32_t QX_PAY_PIN_DIGITS = 4;
constexpr uint8_t QX_PAY_MAX_TRIES = 10;
constexpr uint8_t QX_PAY_NO_CARD = 255;
constexpr int32_t QX_PAY_EBADARG = -22;
constexpr uint32_t QX_PAY_NUMBER_TEXT_SIZE = 18;
constexpr uint32_t QX_PAY_ISSUER_NAME_SIZE = 33;
constexpr uint32_t QX_PAY_ART_SIZE = 64;
// The wallet PIN is a setting: four digits from this variable, else chosen at
// random when the wallet is first used (set it with Qx_Pay_Stub_Set_Pin).
constexpr char QX_PAY_PIN_ENV[] = "QX_SIM_WALLET_PIN";

enum eQxPayLockState : uint32_t {
    kqx_pay_lock_no_pin = 2,
    kqx_pay_lock_locked = 3,
    kqx_pay_lock_blocked = 5,
    kqx_pay_lock_blocked_hard = 6,
    kqx_pay_lock_unlocked = 7,
};

enum eQxPayCardKind : uint32_t {
    kqx_pay_card_none = 0,
    kqx_pay_card_payment = 1,
    kqx_pay_card_transit = 2,
    kqx_pay_card_transit_other = 3,
};

enum eQxPaySession : uint32_t {
    kqx_pay_session_none = 0,
    kqx_pay_session_cleared = 1,  // all cards were deleted
    kqx_pay_session_idle = 2,
    kqx_pay_session_active = 4,  // a card is activated for payment
};

// kqx_msg_payment subtypes.
constexpr uint16_t QX_PAY_MSG_FIELD_DETECT = 1;
constexpr uint16_t QX_PAY_MSG_PAYMENT_DONE = 3;
constexpr uint16_t QX_PAY_MSG_LOCKED_BY_PIN = 7;
constexpr uint16_t QX_PAY_MSG_UNLOCKED = 8;
constexpr uint16_t QX_PAY_MSG_RESULT = 12;
constexpr uint16_t QX_PAY_MSG_TRANSIT_CHARGE = 13;

// Request codes and outcomes of a result message.
constexpr uint32_t QX_PAY_REQ_PIN = 16;
constexpr uint32_t QX_PAY_REQ_LOCK = 17;
constexpr uint32_t QX_PAY_REQ_ACTIVATED = 32;
constexpr uint32_t QX_PAY_REQ_CANCELLED = 33;
constexpr uint32_t QX_PAY_PIN_OK = 0;
constexpr uint32_t QX_PAY_PIN_WRONG = 4;
constexpr uint32_t QX_PAY_PIN_BLOCKED = 6;

struct tQxPayResult {
    uint32_t request;
    uint32_t outcome;
};

constexpr uint32_t QX_PAY_AID_SIZE = 15;
constexpr uint32_t QX_PAY_TRANSIT_ID_SIZE = 16;
constexpr uint32_t QX_PAY_NUMBER_AREA_SIZE = 12;
struct tQxPayCard {
    uint32_t kind;  // eQxPayCardKind; 2 and 3 are transit cards
    uint8_t aid_length;
    uint8_t aid[QX_PAY_AID_SIZE];
    uint8_t slot;  // the card's index
    uint8_t transit_id_length;
    uint8_t transit_id[QX_PAY_TRANSIT_ID_SIZE];
    uint8_t transit_inactive;  // 1 makes a transit card unusable
    uint8_t reserved0;
    uint32_t transit_value;
    int32_t balance;  // transit balance in whole "NT$"
    // Transit cards: the number from the start; payment cards: the last four
    // digits in the last six bytes.
    char number_text[QX_PAY_NUMBER_AREA_SIZE];
    int32_t payment_value;
    uint8_t payment_inactive;  // 1 makes a payment card unusable
    uint8_t payment_flag;
    uint8_t not_ready;        // 0: ready for payment
    uint8_t payment_blocked;  // non-zero makes a payment card unusable
    uint8_t reserved1[8];
    char art[QX_PAY_ART_SIZE];
    uint8_t reserved2[24];
};
static_assert(sizeof(tQxPayCard) == 164, "wallet cards are 164 bytes");

// Registration: 1 when stored, 0 when a queue is registered already.
int32_t Qx_Pay_Register_Queue(tQxVosMsgQueueHandle queue);
eQxStatus Qx_Pay_Unregister_Queue(tQxVosMsgQueueHandle queue);

// PIN and lock.
// Verify_Pin with four digits; -22 when posting the result failed, else 0.
int32_t Qx_Pay_Submit_Pin(const uint8_t digits[QX_PAY_PIN_DIGITS]);
// 1 for null digits or more than four; else checks, prints and posts the result
// {16, outcome}; the post's status.
eQxStatus Qx_Pay_Verify_Pin(const uint8_t* digits, uint32_t length);
// Locks and posts {17, 0}; the post's status.
eQxStatus Qx_Pay_Lock_Wallet();
bool Qx_Pay_Is_Pin_Set();
bool Qx_Pay_Is_Unlocked();
bool Qx_Pay_Is_Locked();
eQxStatus Qx_Pay_Get_Tries_Left(uint8_t* out);
// Lock states 1..7 mapped to 1, 1, 2, 4, 5, 6, 3; 0 otherwise.
uint32_t Qx_Pay_Get_Wallet_Ui_State();
// The lock state itself, for test tools.
uint32_t Qx_Pay_Get_Lock_State();

// Cards and payment.
bool Qx_Pay_Is_Available();
int32_t Qx_Pay_Get_Card_Count(uint8_t* out);
int32_t Qx_Pay_Get_Card_Type(uint32_t index, uint32_t* out);
int32_t Qx_Pay_Get_Card_Number_Text(uint32_t index, char out[QX_PAY_NUMBER_TEXT_SIZE]);
int32_t Qx_Pay_Get_Card_Value(uint32_t index, int32_t* out);
bool Qx_Pay_Is_Card_Usable(uint32_t index);
// The popups' names: Selectable is Usable, the card name the issuer's name.
bool Qx_Pay_Is_Card_Selectable(uint32_t index);
int32_t Qx_Pay_Get_Card_Name(uint32_t index, char buffer[QX_PAY_ISSUER_NAME_SIZE]);
// The card's colour word (0xAARRGGBB, by kind); -22 for no such card or one
// that is not selectable.
int32_t Qx_Pay_Get_Card_Color(uint32_t index, uint32_t* colour);
// Counts the usable cards.
int32_t Qx_Pay_Count_Inactive_Cards(uint32_t* out);
int32_t Qx_Pay_Get_Card_Balance_Text(uint32_t index, char* buffer, uint32_t size);
int32_t Qx_Pay_Get_Card_Issuer_Name(uint32_t index, char buffer[QX_PAY_ISSUER_NAME_SIZE]);
int32_t Qx_Pay_Is_Balance_Low(uint32_t index, bool* out);
int32_t Qx_Pay_Get_Card_Art(uint32_t index, char* buffer, uint32_t size);
// The index of the card activated last; out may be null. 0.
int32_t Qx_Pay_Get_Default_Card(uint8_t* out);
bool Qx_Pay_Is_Default_Card_Ready();
int32_t Qx_Pay_Get_Session_State(uint32_t* out);
bool Qx_Pay_Is_Payment_Ready();
bool Qx_Pay_Is_Busy();
// Activation completes only from the console.
eQxStatus Qx_Pay_Activate_Card(uint8_t index);
// 1 when posting the result {33, 0} failed, else 0.
int32_t Qx_Pay_Cancel_Payment();
eQxStatus Qx_Pay_Set_Activation_Mode(bool on);
// A card's bytes, for test tools; -22 for an index of 10 or more.
int32_t Qx_Pay_Stub_Get_Card(uint32_t index, tQxPayCard* out);

// Console operations: the reader and the phone. argv[0] is the command word.
// kqx_no_resources when ten cards exist; a second word adds a transit card of
// that balance (kqx_invalid_param, no card added, when it does not fit 32 bits),
// else a payment card.
eQxStatus Qx_Pay_Stub_Add_Card(int32_t argc, const char* const* argv);
eQxStatus Qx_Pay_Stub_Delete_Cards();
// An optional index word; without one, the card the wallet asked to activate.
eQxStatus qx_payments_stub_activate_card(int32_t argc, const char* const* argv);
// Field detect (session 2) or payment complete (session 4); else kqx_error.
eQxStatus Qx_Pay_Stub_Reader_Payment();
// kqx_error for any refusal.
eQxStatus Qx_Pay_Stub_Transit_Charge(int32_t amount);
eQxStatus Qx_Pay_Stub_Set_Busy(uint32_t value);
eQxStatus Qx_Pay_Stub_Set_Tries_Left(uint8_t value);
eQxStatus Qx_Pay_Stub_Lock();
eQxStatus Qx_Pay_Stub_Unlock();
// The wallet back to its start-up state (locked, 10 tries, no cards, no queue,
// the PIN read again from the setting), for test tools.
eQxStatus Qx_Pay_Stub_Reset();
// Puts the wallet in a lock state (1 to 7, eQxPayLockState) for test tools; kqx_invalid_param otherwise.
eQxStatus Qx_Pay_Stub_Set_Lock_State(uint32_t state);
// Sets the wallet PIN: four digits 0 to 9, else kqx_invalid_param.
eQxStatus Qx_Pay_Stub_Set_Pin(const uint8_t digits[QX_PAY_PIN_DIGITS]);
