/*
 * Forwards display and button calls to a table of function pointers that can be installed or
 * removed at run time. Each call loads the atomic pointer once into a local and uses that copy for
 * both the null test and the call, so a concurrent SetHooks cannot change the table in between.
 * With no table, or a null entry in it, a fixed fallback is returned.
 */
#include "qx_private/qx_service/qx_service_wm_hooks.h"

#include <atomic>

// Holds the installer's pointer, not a copy of the record.
static std::atomic<const tQxServiceWmHooks*> s_hooks{nullptr};

void Qx_ServiceWm_SetHooks(const tQxServiceWmHooks* hooks) { s_hooks.store(hooks); }

eQxStatus Qx_ServiceWm_DisplayOn() {
    const tQxServiceWmHooks* hooks = s_hooks.load();
    return hooks != nullptr && hooks->display_on != nullptr ? hooks->display_on() : kqx_ok;
}

eQxStatus Qx_ServiceWm_DisplayOff() {
    const tQxServiceWmHooks* hooks = s_hooks.load();
    return hooks != nullptr && hooks->display_off != nullptr ? hooks->display_off() : kqx_ok;
}

eQxStatus Qx_ServiceWm_EnterAod() {
    const tQxServiceWmHooks* hooks = s_hooks.load();
    // Unlike on and off, a missing entry is no success here: the caller learns that the always-on
    // display was not entered.
    return hooks != nullptr && hooks->enter_aod != nullptr ? hooks->enter_aod() : kqx_not_available;
}

bool Qx_ServiceWm_IsAodActive() {
    const tQxServiceWmHooks* hooks = s_hooks.load();
    return hooks != nullptr && hooks->is_aod_active != nullptr && hooks->is_aod_active();
}

void Qx_ServiceWm_ProfileMark(uint32_t slot) {
    const tQxServiceWmHooks* hooks = s_hooks.load();
    if (hooks != nullptr && hooks->profile_mark != nullptr) {
        hooks->profile_mark(slot);
    }
}

eQxStatus Qx_ServiceWm_SetButtonEventFlag(uint8_t value, uint32_t button, uint32_t kind) {
    const tQxServiceWmHooks* hooks = s_hooks.load();
    if (hooks == nullptr || hooks->set_button_event_flag == nullptr) {
        return kqx_ok;
    }
    return hooks->set_button_event_flag(value, button, kind);
}

eQxStatus Qx_ServiceWm_SetCoverGestureEnabled(uint32_t enabled) {
    const tQxServiceWmHooks* hooks = s_hooks.load();
    return hooks != nullptr && hooks->set_cover_gesture_enabled != nullptr ? hooks->set_cover_gesture_enabled(enabled)
                                                                           : kqx_ok;
}
