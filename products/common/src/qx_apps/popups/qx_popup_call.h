#pragma once
// The Call popup (the phone-call screen, catalogue id 4) and the Keypad popup
// it opens (id 48). Both run on the popup manager's owner thread.
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"

extern const tQxPopupDescriptor g_qx_popup_call;    // 4
extern const tQxPopupDescriptor g_qx_popup_keypad;  // 48

enum eQxPopupCallState : uint32_t {
    kqx_popup_call_state_alert = 0,
    kqx_popup_call_state_in_progress = 1,
    kqx_popup_call_state_ended = 2,
    kqx_popup_call_state_other_ended = 3,
    kqx_popup_call_state_discard = 4,
    kqx_popup_call_state_more_opt = 5,
    kqx_popup_call_state_on_phone = 6,
    kqx_popup_call_state_on_watch = 7,
    kqx_popup_call_state_hands_free_discard = 8,
    kqx_popup_call_state_inform = 9,
    kqx_popup_call_state_inform_alt = 10,
    kqx_popup_call_state_bt_error = 11,
    kqx_popup_call_state_low_bat = 12,
};

// The call-service messages (kqx_msg_bt subtypes) the popup follows.
enum eQxBtHfpEvent : uint16_t {
    kqx_bt_event_hfp_connecting = 21,
    kqx_bt_event_hfp_connected = 22,
    kqx_bt_event_hfp_disconnected = 23,
    kqx_bt_event_hfp_call_state = 24,
    kqx_bt_event_hfp_phone_source = 25,
    kqx_bt_event_hfp_watch_source = 26,
};

constexpr uint32_t QX_POPUP_CALL_TEXT_SIZE = 200;

// One call: start (RTC seconds, 0 not yet active), caller text (200-byte heap
// buffer owned by the popup, or null) and the number.
struct tQxPopupCallSlot {
    uint32_t start_time;
    char* caller_text;
    tQxCallNumber number;
};
static_assert(sizeof(tQxPopupCallSlot) == 40, "a call slot is 40 bytes");

struct tQxPopupCallData {
    tQxPopupSwitchboardCommon common;
    tQxSwbEventListRef answer_events;
    tQxSwbEventListRef decline_events;
    uint32_t state;
    tQxPopupCallSlot slot1;
    tQxPopupCallSlot slot2;
    PELUview* alert_view;
    uint8_t battery_level;
    uint32_t call_count;
    uint8_t answered;
    uint8_t answer_pending;
    uint8_t no_controls;
    uint8_t audio_to_watch;
    uint32_t microphone;  // 0 unknown, 1 muted, 2 on
    uint8_t speaker_muted;
    uint8_t on_hold;
    uint8_t low_battery_ack;
    uint8_t battery_overridden;
    char ended_text[QX_POPUP_CALL_TEXT_SIZE];
    uint32_t previous_state;
    uint32_t last_call_state;
    uint8_t hangup_after_resume;
    uint8_t third_call_check;
};
static_assert(sizeof(tQxPopupCallData) <= 416, "the Call popup's state fits its descriptor");

// The live Call popup's private state, null when none lives. The console
// writes it while holding the system application's console mutex.
tQxPopupCallData* Qx_PopupSwitchboardCommon_GetState();

// The call-service state of three flags (in call, held, incoming): 1 incoming,
// 2 waiting, 3 active, 4 active and held, 5 held only, 6 no call.
uint32_t Qxgui_PopupCall_CallServiceState(uint8_t in_call, uint8_t held, uint8_t incoming);
// Whether two numbers name the same caller.
bool Qxgui_PopupCall_CallsMatch(const tQxCallNumber* a, const tQxCallNumber* b);

// The keypad's private state.
struct tQxPopupKeypadData {
    uint8_t pressed;
    char current_key;
    char ring[8];
    uint32_t next;
    uint32_t wrapped;
};
static_assert(sizeof(tQxPopupKeypadData) <= 20, "the Keypad popup's state fits its descriptor");
