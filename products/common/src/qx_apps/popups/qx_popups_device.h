#pragma once
// The payment, device-state and pairing popups: their catalogue rows, their
// private states (shared with the tests) and the few seams the tests replace.
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"

// ---- catalogue rows ----
extern const tQxPopupDescriptor g_qx_popup_pin_pad;             // 5, shortcut slot 51
extern const tQxPopupDescriptor g_qx_popup_ipass;               // 21
extern const tQxPopupDescriptor g_qx_popup_implicit_payment;    // 22
extern const tQxPopupDescriptor g_qx_popup_payment;             // 32, shortcut slot 57
extern const tQxPopupDescriptor g_qx_popup_confirm;             // 10
extern const tQxPopupDescriptor g_qx_popup_fwup;                // 9
extern const tQxPopupDescriptor g_qx_popup_calibrate;           // 16
extern const tQxPopupDescriptor g_qx_popup_app_close_confirm;   // 33
extern const tQxPopupDescriptor g_qx_popup_blocked;             // 23
extern const tQxPopupDescriptor g_qx_popup_reset_fail;          // 14
extern const tQxPopupDescriptor g_qx_popup_pairing;             // 7
extern const tQxPopupDescriptor g_qx_popup_bt_classic_pairing;  // 8
extern const tQxPopupDescriptor g_qx_popup_bat_signal;          // 39

// The catalogue row of one of these popups by id, null for any other id.
const tQxPopupDescriptor* Qxgui_PopupsDevice_Descriptor(uint8_t popup_id);

// ---- private states ----
struct tQxPinPadState {
    uint32_t requester;
    uint8_t value;
    uint8_t proceed;
    uint8_t spare[2];
};
static_assert(sizeof(tQxPinPadState) == 8, "the PIN pad keeps 8 bytes");

#pragma pack(push, 1)
struct tQxIPassState {
    uint16_t count;
    uint16_t amount;
    uint8_t kind;
};
#pragma pack(pop)
static_assert(sizeof(tQxIPassState) == 5, "iPass keeps 5 bytes");

enum eQxPaymentFlags : uint8_t {
    kqx_payment_header_showing = 0x01,
    kqx_payment_error_pending = 0x02,
    kqx_payment_restart_deadline = 0x04,
    kqx_payment_ended = 0x08,
    kqx_payment_activation_requested = 0x10,
    kqx_payment_card_change = 0x20,
    kqx_payment_reader_field = 0x40,
    kqx_payment_back_key = 0x80,
};
struct tQxPaymentPopupState {
    uint8_t first_use;
    uint8_t selected_card;
    uint8_t shown_card;
    uint8_t flags;
};
static_assert(sizeof(tQxPaymentPopupState) == 4, "Payment keeps 4 bytes");
constexpr char QX_PAYMENT_FIRST_USE_FILE[] = "/private/data/payment_first_use_data.bin";

struct tQxConfirmState {
    uint32_t kind;
    uint8_t card;
    uint8_t reserved;
    uint8_t quick;
    uint8_t spare;
};
static_assert(sizeof(tQxConfirmState) == 8, "confirm keeps 8 bytes");

struct tQxFwupState {
    uint32_t state;
    int32_t percent;
};

constexpr uint32_t QX_APP_CLOSE_NAME_SIZE = 30;
constexpr uint32_t QX_APP_CLOSE_MAX_PARAMS = 3;
struct tQxAppCloseConfirmState {
    char open_name[QX_APP_CLOSE_NAME_SIZE];
    char close_name[QX_APP_CLOSE_NAME_SIZE];
    uint32_t reason;  // 18 adds a note
    uint8_t uuid[16];
    uint32_t param_count;
    char* params[QX_APP_CLOSE_MAX_PARAMS];  // owned by the popup
};
static_assert(sizeof(tQxAppCloseConfirmState) == 112, "AppCloseConfirm keeps 112 bytes");

struct tQxBatSignalState {
    uint64_t window_start;  // ms since the epoch
    uint64_t window_end;
    uint32_t kind;  // 0 elevated, 1 decrease
    uint8_t heart_rate;
    uint8_t second_number;
    uint8_t spare[2];
};
static_assert(sizeof(tQxBatSignalState) == 24, "Bat Signal keeps 24 bytes");

// ---- seams ----
// The wrist sensor's calibration read and the event log, replaceable by tests
// (null restores the platform's).
typedef eQxStatus (*tQxPopupCalibratedFn)(uint8_t* calibrated);
void Qxgui_PopupsDevice_SetCalibratedReader(tQxPopupCalibratedFn reader);
eQxStatus Qxgui_PopupsDevice_IsCalibrated(uint8_t* calibrated);
typedef eQxStatus (*tQxPopupEventLogFn)(void* context, uint32_t event_id, uint32_t subtype, const void* bytes,
                                        uint32_t length);
void Qxgui_PopupsDevice_SetEventLog(tQxPopupEventLogFn log);
eQxStatus Qxgui_PopupsDevice_EventLog(uint32_t event_id, uint32_t subtype, const void* bytes, uint32_t length);
