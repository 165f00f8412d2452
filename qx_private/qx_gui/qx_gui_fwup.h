#pragma once
// Firmware-update progress: the update's state and percentage, sent on every
// change to the registered GUI clients as kqx_msg_fwup messages (subtype the
// state, payload the u32 percent). Any thread; calls serialise on one mutex.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// eQxgui_fwup_SubType
enum eQxGuiFwupState : uint32_t {
    kqx_gui_fwup_idle = 0,
    kqx_gui_fwup_start = 1,
    kqx_gui_fwup_in_progress = 2,
    kqx_gui_fwup_success = 3,
    kqx_gui_fwup_invalid = 4,
    kqx_gui_fwup_failure = 5,
};

struct tQxGuiFwupStatus {
    uint32_t state;
    uint32_t percent;
};

eQxStatus Qx_gui_fwup_RegisterClient(tQxVosMsgQueueHandle queue);
eQxStatus Qx_gui_fwup_UnregisterClient(tQxVosMsgQueueHandle queue);
// Unless an update is in progress: state 1 at 0 % (sent), then state 2.
eQxStatus Qx_gui_fwup_Begin();
// 0 means unknown (0xFFFFFFFF).
eQxStatus Qx_gui_fwup_SetTotal(uint32_t total);
// In state 2 only: the transfer fills the bar to half; jumps advance 10 % per 100 ms.
eQxStatus Qx_gui_fwup_SetProgress(uint32_t done);
eQxStatus Qx_gui_fwup_AddProgress(uint32_t amount);
eQxStatus Qx_gui_fwup_AddPercent(uint32_t points);
// 3 success, 4 invalid, 5 failure; any other state is fatal.
eQxStatus Qx_gui_fwup_SetState(uint32_t state);
// The state and the percent last sent; 1 for a null out.
eQxStatus Qx_gui_fwup_GetStatus(tQxGuiFwupStatus* status);
// The state and done x 100 / total.
eQxStatus Qx_gui_fwup_GetProgress(tQxGuiFwupStatus* status);

// The 100 ms pause between steps (tests move a fake clock instead); NULL restores it.
typedef void (*tQxGuiFwupSleepFn)(uint32_t ms);
void Qx_gui_fwup_SetSleepFn(tQxGuiFwupSleepFn fn);
// Back to idle with nothing counted, as in a fresh process; for tests (clients stay).
void Qx_gui_fwup_ResetForTest();
