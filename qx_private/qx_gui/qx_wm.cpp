/*
 * Keeps the button event flags and the cover-gesture switch in atomics, so they can be read and
 * written without a lock, and hands the services a table of window-manager calls. Flag access goes
 * through prv_flag_index; for an unsupported button or kind a set does nothing and a get yields 0,
 * both still returning kqx_ok.
 */
#include "qx_private/qx_gui/qx_wm.h"

#include <array>
#include <atomic>

#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_service/qx_service_wm_hooks.h"

namespace {

// Buttons 0 and 2, kinds 0x08, 0x20 and 0x40.
std::array<std::atomic<uint8_t>, 6> s_button_flags = {};
std::atomic<uint32_t> s_cover_gesture{0};

// Maps a pair to one of six slots, three per button, or to -1. Button 2 with kind 0x20 gives 3 + 1
// = 4.
int prv_flag_index(uint32_t button, uint32_t kind) {
    const int column = kind == 0x08 ? 0 : (kind == 0x20 ? 1 : (kind == 0x40 ? 2 : -1));
    if (column < 0 || (button != 0 && button != 2)) {
        return -1;
    }
    return (button == 0 ? 0 : 3) + column;
}

}  // namespace

eQxStatus Qx_WM_SetButtonEventFlag(uint8_t value, uint32_t button, uint32_t kind) {
    const int index = prv_flag_index(button, kind);
    if (index >= 0) {
        s_button_flags[static_cast<size_t>(index)].store(value);
    }
    return kqx_ok;
}

eQxStatus Qx_WM_GetButtonEventFlag(uint8_t* value, uint32_t button, uint32_t kind) {
    if (value != nullptr) {
        const int index = prv_flag_index(button, kind);
        *value = index >= 0 ? s_button_flags[static_cast<size_t>(index)].load() : 0;
    }
    return kqx_ok;
}

eQxStatus Qx_WM_ResetButtonEventFlags() {
    for (auto& flag : s_button_flags) {
        flag.store(0);
    }
    return kqx_ok;
}

bool WM_IsCoverGestureEnabled() { return s_cover_gesture.load() != 0; }

eQxStatus Qx_WM_SetCoverGestureEnabled(uint32_t enabled) {
    s_cover_gesture.store(enabled);
    return kqx_ok;
}

void Qx_WM_InstallServiceHooks() {
    // Static because the services are given its address, so the table stays valid after this call
    // returns.
    static const tQxServiceWmHooks kHooks = {Qx_WM_DisplayOn,
                                             Qx_WM_DisplayOff,
                                             Qx_WM_EnterAod,
                                             Qx_WM_IsAodActive,
                                             WM_ProfileMark,
                                             Qx_WM_SetButtonEventFlag,
                                             Qx_WM_SetCoverGestureEnabled};
    Qx_ServiceWm_SetHooks(&kHooks);
}
