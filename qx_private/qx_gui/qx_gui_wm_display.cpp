// Display on, off and always-on: requested by the display service and the idle
// policy, carried out by the GUI thread between frames.
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server_notify.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qxsys_app_idle.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_wm_display.cpp";

static bool prv_initialised() { return g_qx_wm.gui_queue.load() != 0; }

static bool prv_flag(uint32_t bit) {
    return prv_initialised() && Qx_Vos_EventFlagsWait(&g_qx_wm_flags, bit, nullptr, 0, 0, 0) == kqx_ok;
}

bool Qx_WM_IsDisplayOn() { return !prv_flag(kqx_wm_flag_display_off) && !prv_flag(kqx_wm_flag_aod_active); }

bool Qx_WM_IsAodActive() { return prv_flag(kqx_wm_flag_aod_active); }

static bool prv_display_off() { return prv_flag(kqx_wm_flag_display_off); }

eQxStatus Qx_WM_GetAodActive(bool* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    if (!prv_initialised()) {
        *out = false;
        return kqx_ok;
    }
    // Read under "WM": a transition changes the flag and tells the control
    // server within one hold of it, so a display notice built from this never
    // reports a state half way through a transition.
    QxWmLock lock;
    *out = prv_flag(kqx_wm_flag_aod_active);
    return kqx_ok;
}

// Sets the request and waits for the GUI thread to carry it out. A caller that
// finds the same request pending joins it: each waiter is counted, and the
// completion wakes all of them.
static void prv_request_and_wait(eQxWmRequest request) {
    {
        QxWmLock lock;
        if (request == kqx_wm_request_on) {
            tQxWmWindow* desktop = g_qx_wm.desktop.load();
            (void)WM_InvalidateTree(desktop, &desktop->frame);
        }
        g_qx_wm.request = request;
        g_qx_wm.request_waiters++;
    }
    (void)WM_RequestFrame(0);
    QX_CHECK_AT(Qx_Vos_EventFlagsWait(&g_qx_wm_flags, kqx_wm_flag_transition_done, nullptr, 0, 1,
                                      QX_WM_TRANSITION_LIMIT_MS) == kqx_ok,
                kQxSource, 48);
    QxWmLock lock;
    if (g_qx_wm.done_count > 0 && --g_qx_wm.done_count > 0) {
        (void)Qx_Vos_EventFlagsSet(&g_qx_wm_flags, kqx_wm_flag_transition_done, 1);
    }
}

eQxStatus Qx_WM_DisplayOn() {
    QX_CHECK_AT(!WM_IsGuiThread(), kQxSource, 58);
    if (Qx_WM_IsDisplayOn()) {
        return kqx_wm_hidden;
    }
    prv_request_and_wait(kqx_wm_request_on);
    return Qx_WM_IsDisplayOn() ? kqx_ok : kqx_not_available;
}

eQxStatus Qx_WM_DisplayOff() {
    QX_CHECK_AT(!WM_IsGuiThread(), kQxSource, 67);
    if (prv_display_off()) {
        return kqx_wm_hidden;
    }
    prv_request_and_wait(kqx_wm_request_off);
    WM_ResetTouchState();
    return prv_display_off() ? kqx_ok : kqx_not_available;
}

eQxStatus Qx_WM_EnterAod() {
    QX_CHECK_AT(!WM_IsGuiThread(), kQxSource, 77);
    if (Qx_WM_IsAodActive()) {
        return kqx_wm_hidden;
    }
    prv_request_and_wait(kqx_wm_request_aod);
    WM_ResetTouchState();
    return prv_initialised() && Qx_WM_IsAodActive() ? kqx_ok : kqx_not_available;
}

static void prv_flags(uint32_t bits, bool set) {
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(&g_qx_wm_flags, set ? bits : ~bits, set ? 1 : 0) == kqx_ok, kQxSource, 88);
}

static bool prv_transition_locked(uint32_t* done_out);

void WM_ProcessDisplayTransitions() {
    // The panel goes dark with "WM" released: presenting takes the GL lock, and
    // an application's thread that holds the GL lock while it loads its views
    // takes "WM" to invalidate them. The waiters wake once it is dark.
    uint32_t done = kqx_wm_flag_transition_done;
    if (!prv_transition_locked(&done)) {
        return;
    }
    if ((done & kqx_wm_flag_display_off) != 0) {
        Qx_ServiceSdl_PresentDark();
    }
    prv_flags(done, true);
}

// The bookkeeping of a pending transition under "WM": false when none is
// pending, else the flags that tell its waiters it is done.
static bool prv_transition_locked(uint32_t* done_out) {
    QxWmLock lock;
    eQxWmRequest request = g_qx_wm.request;
    if (request == kqx_wm_request_none) {
        return false;
    }
    bool from_off = false;
    if (Qx_WM_IsAodActive()) {
        WM_EndCoverSuppression();
        WM_BroadcastLocked(kqx_wm_msg_aod_exit, 0);
        prv_flags(kqx_wm_flag_aod_active, false);
        (void)Qx_SimControlServer_NotifyDisplay(kqx_wm_msg_aod_exit);
    } else if (prv_display_off()) {
        prv_flags(kqx_wm_flag_display_off, false);
        from_off = true;
    }
    uint32_t done = kqx_wm_flag_transition_done;
    switch (request) {
        case kqx_wm_request_off:
            (void)Qx_ServiceSdl_DisplayOff(1);
            // No frame is presented while the display is off: the panel goes
            // dark rather than keep the last frame lit (once "WM" is released).
            WM_BroadcastLocked(kqx_wm_msg_pause, 1);
            done |= kqx_wm_flag_display_off;
            break;
        case kqx_wm_request_on:
            if (from_off) {
                WM_EndCoverSuppression();
            }
            WM_BroadcastLocked(kqx_wm_msg_resume, 1);
            break;
        case kqx_wm_request_aod:
            if (from_off) {
                WM_EndCoverSuppression();
            } else {
                (void)Qx_ServiceSdl_DisplayOff(1);
                WM_BroadcastLocked(kqx_wm_msg_pause, 1);
            }
            // Set before anyone is told: a window or a control-server notice
            // that asks finds the always-on display active.
            prv_flags(kqx_wm_flag_aod_active, true);
            WM_BroadcastLocked(kqx_wm_msg_aod_enter, 0);
            (void)Qx_SimControlServer_NotifyDisplay(kqx_wm_msg_aod_enter);
            break;
        default: break;
    }
    g_qx_wm.request = kqx_wm_request_none;
    g_qx_wm.done_count += g_qx_wm.request_waiters;
    g_qx_wm.request_waiters = 0;
    // The windows' messages are queued before any waiter wakes.
    *done_out = done;
    return true;
}

// ---- profiling ----

void WM_ProfileMark(uint32_t slot) {
    if (slot >= QX_WM_PROFILE_SLOTS) {
        return;
    }
    QxWmLock lock;
    auto& profile = g_qx_wm.profile;
    if (slot >= 1 && slot <= 6 && profile[slot] == 0) {
        profile.fill(0);
    }
    if (profile[slot] == 0) {
        profile[slot] = Qx_Vos_GetTimeUs();
    }
}

void Qx_WM_ProfileEvent(uint32_t event) {
    // Each gesture is stamped first, then handed on to whoever reacts to it:
    // the pre-flip readies the display, wrist and double-tap gestures reach
    // the idle policy, which decides what the display does.
    switch (event) {
        case 1: WM_ProfileMark(0); break;
        case 2:
            WM_ProfileMark(3);
            (void)Qx_ServiceDisplay_QuickviewPreFlip();
            break;
        case 3:
            WM_ProfileMark(4);
            (void)Qxsys_AppIdle_WristUp();
            break;
        case 4:
            WM_ProfileMark(5);
            (void)Qxsys_AppIdle_WristDown();
            break;
        case 5: (void)Qxsys_AppIdle_DoubleTap(); break;
        default: break;
    }
}

void Qx_WM_GetProfile(uint32_t* out, uint8_t reset) {
    QxWmLock lock;
    if (out != nullptr) {
        for (uint32_t i = 0; i < QX_WM_PROFILE_SLOTS; ++i) {
            out[i] = g_qx_wm.profile[i];
        }
    }
    if (reset != 0) {
        g_qx_wm.profile.fill(0);
    }
}
