#pragma once
// Firmware-update progress: the state and per cent that the update's clients
// follow. Only the progress itself is kept here; telling the update popup and the
// other clients is not done yet.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// States of an update.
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

// State 1 at 0 %.
eQxStatus Qx_gui_fwup_Begin();
// The amount that progress values are measured against.
eQxStatus Qx_gui_fwup_SetTotal(uint32_t total);
// Progress so far, against the total: state 2 and its per cent (at most 100; 0
// while no total is set).
eQxStatus Qx_gui_fwup_SetProgress(uint32_t value);
// The outcome: 3 success, 4 invalid, 5 failure; 1 for any other state.
eQxStatus Qx_gui_fwup_SetState(uint32_t state);
// 1 for a null out.
eQxStatus Qx_gui_fwup_GetStatus(tQxGuiFwupStatus* status);
