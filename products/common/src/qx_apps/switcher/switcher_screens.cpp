// The switcher's screens without their views: the transition machine on its
// no-view course, the device lock through the popup manager, the clock face's
// launch with retries, and a clock rectangle of the whole display.
#include "products/common/src/qx_apps/switcher/switcher_screens.h"

#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_screens";
static constexpr char kClockSource[] = "products/common/src/qx_apps/switcher/switcher_clock";
static constexpr uint32_t kMaxClockAttempts = 3;

namespace {

uint32_t prv_now_stamp() {
    const uint32_t now = Qx_Vos_GetTimeMs();
    return now == 0 ? 1 : now;
}

bool prv_valid(uint32_t app_id) { return app_id >= 1 && app_id < kSwitcherNoApp; }

void prv_assert(const char* func, const char* text, uint32_t line) {
    ASSERT_Log(16, reinterpret_cast<uintptr_t>(&Switcher_CheckTransition), kQxSource, line, func, text);
}

// The front application other than the running clock face, asked to end.
void prv_terminate_front(tSwitcherAppData* data) {
    const uint32_t front = Qx_Gui_Launcher_GetForegroundAppId();
    if (prv_valid(front) && front != data->running_clock_id) {
        QX_CHECK_AT(Qx_Gui_Launcher_RequestTerminateApp(front, kqx_term_reason_requested) == kqx_ok, kQxSource,
                    __LINE__);
    }
}

// The clock the switcher shows next: the current choice while it is installed,
// else the first installed clock face.
uint32_t prv_choose_clock(tSwitcherAppData* data) {
    if (prv_valid(data->next_clock_id) && Qx_Gui_Launcher_IsInstalled(data->next_clock_id) &&
        data->next_clock_id != data->awaiting_termination) {
        return data->next_clock_id;
    }
    for (uint32_t id = 1; id < kSwitcherNoApp; ++id) {
        if (id != data->awaiting_termination && Qx_Gui_Launcher_IsInstalled(id) && Switcher_IsAppClock(id)) {
            return id;
        }
    }
    return kSwitcherNoApp;
}

void prv_set_next_clock(tSwitcherAppData* data, uint32_t id) {
    if (id == data->next_clock_id) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Next clock changed from %u to %u", data->next_clock_id, id);
    if (prv_valid(data->next_clock_id)) {
        (void)Qx_Gui_Launcher_RequestTerminateApp(data->next_clock_id, kqx_term_reason_requested);
    }
    data->next_clock_id = id;
}

}  // namespace

bool Switcher_CheckTransition(tQxGuiAppContext* context, uint32_t event) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    const uint32_t old = data->transition;
    if (event == 0) {
        return old != 0;
    }
    uint32_t state = old;
    if ((event & 3u) != 0) {
        if (state != 0) {
            (void)Switcher_CheckTransition(context, 64);
            state = old & 16u;
        }
        data->launch_request_time = prv_now_stamp();
    } else if (state == 0) {
        if (event == 32) {
            Switcher_LaunchClock(context);
        }
        return false;
    }
    if (event == 64) {
        state = (state & 3u) + 64;
        data->launch_request_time = 0;
    } else {
        state |= event;
    }
    const bool display_on = Qxgui_PopupMgr_IsDisplayOn();
    const bool view = data->view_loaded != 0;
    switch (state) {
        case 1:
            if (view && display_on) {
                break;
            }
            [[fallthrough]];
        case 5:
            if (state == 5 && old == 5) {
                return true;
            }
            if (view && display_on) {
                state = 5;
                break;
            }
            [[fallthrough]];
        case 13: {
            if (state == 13 && old == 13) {
                return true;
            }
            state = 13;
            uint32_t launcher_state = 0;
            (void)Qx_Gui_Launcher_GetAppState(data->transition_target, &launcher_state);
            if (launcher_state == kqx_app_state_idle) {
                (void)Qxsys_AppTimeout_SetEnabled(true);
                char* argv[2] = {const_cast<char*>(data->launch_params.argument), nullptr};
                const eQxStatus rc = Qx_Gui_Launcher_Launch(data->transition_target, 0, kqx_launch_source_switcher,
                                                            0, data->launch_params.argument != nullptr ? argv : nullptr);
                if (rc == kqx_ok || rc == QxStatus(11)) {
                    Switcher_KillClock(context);
                    launcher_state = kqx_app_state_creating;
                } else {
                    launcher_state = kqx_app_state_creation_failed;
                    (void)Qxsys_AppTimeout_SetEnabled(false);
                }
            }
            if (launcher_state < kqx_app_state_foreground) {
                break;
            }
            prv_assert("Switcher_CheckTransition", "kqx_ok == status", __LINE__);
            Switcher_LaunchClock(context);
            data->clock_launch_attempts = 0;
            data->transition_target = kSwitcherNoApp;
            state = 0;
            break;
        }
        case 37:
        case 45:
        case 65:
            Switcher_LaunchClock(context);
            [[fallthrough]];
        case 29:
            data->clock_launch_attempts = 0;
            data->transition_target = kSwitcherNoApp;
            state = 0;
            break;
        case 21:
        case 38:
            data->transition_target = kSwitcherNoApp;
            break;
        case 9:
            return true;
        case 2:
            if (view && display_on) {
                break;
            }
            [[fallthrough]];
        case 6:
            if (state == 6 && old == 6) {
                return true;
            }
            [[fallthrough]];
        case 14:
        case 46:
        case 66:
            if (prv_valid(data->transition_target)) {
                (void)Qx_Gui_Launcher_NotifyAppExited(data->transition_target);
                data->transition_target = kSwitcherNoApp;
            }
            Switcher_LaunchClock(context);
            state = 0;
            break;
        default:
            prv_assert("Switcher_CheckTransition", "false", __LINE__);
            prv_assert("Switcher_CheckTransition", "false", __LINE__);
            if (event == 64) {
                // Finishing an unknown state: nothing is left to finish.
                data->transition_target = kSwitcherNoApp;
                data->transition = 0;
                return false;
            }
            data->transition = state;
            return Switcher_CheckTransition(context, 64);
    }
    data->transition = state;
    return state != 0;
}

void Switcher_StartAppLaunch(PELUview* view, tQxGuiAppContext* context, uint32_t app_id) {
    (void)view;
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->transition_target != kSwitcherNoApp) {
        QX_CHECK_AT(data->transition_target == app_id, kQxSource, __LINE__);
        return;
    }
    (void)Switcher_CheckTransition(context, 64);
    data->transition_target = app_id;
    data->launch_tile = 0;
    (void)Switcher_CheckTransition(context, 1);
}

void Switcher_AppExitTransition(tQxGuiAppContext* context, uint32_t app_id, uint32_t reason) {
    (void)reason;
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    (void)Switcher_CheckTransition(context, 64);
    data->transition_target = app_id;
    (void)Switcher_CheckTransition(context, 2);
}

void Switcher_Screens_OnSignal(tQxGuiAppContext* context, uint64_t value) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // Without a view nothing else plays the foreground step of a launch.
    if (data->view_loaded == 0 && value == kswitcher_signal_app_foreground) {
        (void)Switcher_CheckTransition(context, 16);
    }
}

void Switcher_ReturnToClock(tQxGuiAppContext* context, bool animate) {
    (void)context;
    (void)animate;
}

void Switcher_ForceReturnToClock(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: App timeout", "Switcher_ForceReturnToClock");
    prv_terminate_front(data);
}

uint32_t Switcher_GetCurrentPage(tQxGuiAppContext* context) {
    (void)Switcher_Main_GetAppData(context);
    return 0;
}

void Switcher_GoToPage(tQxGuiAppContext* context, uint32_t page) {
    (void)context;
    (void)page;
}

void Switcher_LockDevice(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->view_loaded == 0) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Locking the device", "Switcher_LockDevice");
    (void)Qxgui_PopupMgr_SetLocked(true);
    if (!Qxgui_PopupMgr_IsExerciseInProgress()) {
        prv_terminate_front(data);
    }
}

void Switcher_UnlockDevice(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->view_loaded == 0) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Unlocking the device", "Switcher_UnlockDevice");
    (void)Qxgui_PopupMgr_SetLocked(false);
}

void Switcher_InvokeDeviceUnlockPopup(tQxGuiAppContext* context) {
    (void)Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Invoke the device unlock popup", "Switcher_InvokeDeviceUnlockPopup");
    QX_CHECK_AT(Qxgui_PopupMgr_TriggerShortcut(1, 0) == kqx_ok, kQxSource, __LINE__);
}

uint32_t Switcher_GetClockState(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // Without the view's motion the clock is always at rest and fully shown.
    return data->view_loaded != 0 ? 1 : 0;
}

void Switcher_LaunchClock(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (prv_valid(data->running_clock_id)) {
        uint32_t state = 0;
        if (Qx_Gui_Launcher_GetAppState(data->running_clock_id, &state) == kqx_ok && state != kqx_app_state_idle &&
            state < kqx_app_state_terminated) {
            return;
        }
        data->running_clock_id = kSwitcherNoApp;
    }
    uint32_t candidate = prv_choose_clock(data);
    while (candidate != kSwitcherNoApp && data->clock_launch_attempts <= kMaxClockAttempts) {
        ++data->clock_launch_attempts;
        if (data->clock_launch_attempts > 1) {
            (void)Qxpub_Backlight_Poke();
        }
        const eQxStatus rc = Qx_Gui_Launcher_Launch(candidate, 0, kqx_launch_source_switcher, 0, nullptr);
        if (rc == kqx_ok || rc == QxStatus(11)) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Launch of clock_id %u succeeded. attempt %u",
                        candidate, data->clock_launch_attempts);
            prv_set_next_clock(data, candidate);
            return;
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Launch of clock_id %u failed. attempt %u", candidate,
                    data->clock_launch_attempts);
        ASSERT_Log_Data(16, reinterpret_cast<uintptr_t>(&Switcher_LaunchClock), kClockSource, __LINE__,
                        "Switcher_LaunchClock", "false", reinterpret_cast<const uint8_t*>(&candidate),
                        sizeof(candidate));
        prv_set_next_clock(data, kSwitcherNoApp);
        if (data->clock_launch_attempts > kMaxClockAttempts) {
            break;
        }
        candidate = prv_choose_clock(data);
    }
}

void Switcher_ClockLaunched(tQxGuiAppContext* context, uint32_t app_id) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Clock_id %u launched", app_id);
    if (data->running_clock_id != kSwitcherNoApp) {
        ASSERT_Log(16, reinterpret_cast<uintptr_t>(&Switcher_ClockLaunched), kClockSource, __LINE__,
                   "Switcher_ClockLaunched", "QXAPPID_INVALID == app_data->running_clock_id");
    }
    data->running_clock_id = app_id;
    prv_set_next_clock(data, app_id);
}

void Switcher_ClockForegrounded(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Clock_id %u foregrounded", data->running_clock_id);
    data->clock_launch_attempts = 0;
    data->clock_install_view_state = 0;
    if ((data->presentation_flags & 0x20u) == 0) {
        data->presentation_flags = 16;
    }
}

bool Switcher_ClockTerminated(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Clock_id %d terminated, was_killed:%d.",
                static_cast<int>(data->running_clock_id), data->clock_was_killed);
    const bool killed = data->clock_was_killed != 0;
    data->running_clock_id = kSwitcherNoApp;
    data->clock_was_killed = 0;
    return killed;
}

void Switcher_KillClock(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (!prv_valid(data->running_clock_id)) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Killing clock_id %d", static_cast<int>(data->running_clock_id));
    data->clock_launch_attempts = 0;
    QX_CHECK_AT(Qx_Gui_Launcher_RequestTerminateApp(data->running_clock_id, kqx_term_reason_requested) == kqx_ok,
                kClockSource, __LINE__);
    data->clock_was_killed = 1;
}

eQxStatus SwitcherWidget_GetClockPositionAndSize(tQxGuiAppContext* context, int16_t* x, int16_t* y, uint16_t* w,
                                                 uint16_t* h) {
    (void)context;
    if (x == nullptr || y == nullptr || w == nullptr || h == nullptr) {
        return kqx_invalid_param;
    }
    *x = 0;
    *y = 0;
    *w = QX_GUI_APP_SCREEN_SIZE;
    *h = QX_GUI_APP_SCREEN_SIZE;
    return kqx_ok;
}

bool SwitcherGrid_IsReordering() { return false; }

void Wgt_ReturnToClock(tQxGuiAppContext* context) { (void)context; }
