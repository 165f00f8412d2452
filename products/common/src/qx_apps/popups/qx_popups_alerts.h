#pragma once
// The alarm and assistant-alert popups: Expired, VAAlertError and Voice
// Service Setup; their catalogue rows and the Expired popup's list (shared
// with the tests).
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

extern const tQxPopupDescriptor g_qx_popup_expired;              // 1
extern const tQxPopupDescriptor g_qx_popup_voice_service_setup;  // 25, shortcut slot 55
extern const tQxPopupDescriptor g_qx_popup_va_alert_error;       // 27

// The catalogue row of one of these popups by id, null for any other id.
const tQxPopupDescriptor* Qxgui_PopupsAlerts_Descriptor(uint8_t popup_id);

// ---- Expired ----
// One expired alarm or countdown timer.
struct tQxExpiredItem {
    uint32_t expire_time;  // epoch seconds
    tQxAlarmInfo alarm;    // all zero for a countdown timer (alarm id 0)
    uint32_t timer_id;     // countdown index 0..3
    uint8_t reset_requested;
    uint8_t foregrounded;
    char* token;  // heap, null when none
    char* label;  // heap, null when none
    tQxExpiredItem* next;
};

struct tQxExpiredPopupState {
    tQxExpiredItem* head;
    uint8_t view_shown;
    uint8_t launch_pending;
};
static_assert(sizeof(tQxExpiredPopupState) <= 16, "Expired keeps 16 bytes");

// The popup's kind of an item (1 classic alarm, 2 assistant alarm, 3 countdown
// timer, 4 assistant timer, 5 reminder); 0 for none.
uint32_t Qxgui_PopupExpired_Kind(const tQxExpiredItem* item);

constexpr uint32_t QX_TIMER_APP_ID = 0x13ED;
