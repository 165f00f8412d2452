// The switcher's clock faces.
#include "products/common/src/qx_apps/switcher/switcher_clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_app_mgr.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/switcher/switcher_widget.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_fwup.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_util/qxutil_bitset.h"
#include "source/pelu/libpelu/event/event_baseview.h"
#include "source/pelu/libpelu/event/pelu.h"

// Chooses a clock face, asks the launcher to start it and follows it until it ends, with all state
// kept in tSwitcherAppData. UpdateClockID puts its choice in next_clock_id and
// Switcher_LaunchClock requests that launch; running_clock_id is filled in later, when
// Switcher_ClockLaunched reports it or VerifyClockId finds it. Switcher_ClockForegrounded then
// clears the attempt counter and saves the face as the active one, which later choices fall back
// on. Switcher_ClockTerminated empties running_clock_id but leaves next_clock_id, so another
// launch starts from the same face. clock_install_view_state decides whether the no-clock view or
// the install progress is shown.
static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_clock";

namespace {

// Switcher_LaunchClock raises the counter before comparing it, so starting from 0 it can request
// four launches in a row: failures 1, 2 and 3 go round again, failure 4 ends the loop.
constexpr uint32_t kMaxAttempts = 3;
constexpr uint32_t kAppIdFallbackClock = 0x15F0;
constexpr uint32_t kEventNoClock = 81;
constexpr uint32_t kEvEnable = 36, kEvDisable = 37;
constexpr uint32_t kVibrationSelection = 7;

// Ids 1 to 126 pass; 0 and kSwitcherNoApp (127) do not, so neither is looked up as installed or
// sent a termination request.
bool prv_valid(uint32_t id) { return id >= 1 && id < kSwitcherNoApp; }

// The entry carries the address of Switcher_LaunchClock whoever calls, so the line and the text
// are what tell the callers apart.
void prv_record(const char* text, uint32_t line, uint32_t id) {
    ASSERT_Log_Data(16, reinterpret_cast<uintptr_t>(&Switcher_LaunchClock), kQxSource, line, "Switcher_Clock", text,
                    reinterpret_cast<const uint8_t*>(&id), sizeof(id));
}

bool prv_is_clock(uint32_t id, bool* known) {
    *known = true;
    return Switcher_IsAppClock(id);
}

// A built-in clock face (a row of the program's own list, registered at every
// start) runs the files that the system image puts in its application folder.
// This desktop build ships none, so such a face would end at every launch,
// use up the launch attempts and keep every installed face from running: it
// is a candidate only when its manifest is there.
bool prv_has_program(uint32_t id) {
    uint32_t count = 0;
    const tQxBuiltinApp* rows = Qxsys_Appmgr_GetBuiltinApps(&count);
    bool builtin = false;
    for (uint32_t i = 0; rows != nullptr && i < count; ++i) {
        builtin = builtin || rows[i].index == id;
    }
    if (!builtin) {
        return true;
    }
    // The longest result, with a ten-digit id, is 44 characters and the terminator, so 64 bytes
    // hold every uint32_t.
    char path[64];
    snprintf(path, sizeof(path), "/system/apps/%u/assets/manifest.json", id);
    FILE* file = Qx_Vfs_Fopen(path, "r");
    if (file == nullptr) {
        return false;
    }
    Qx_Vfs_Fclose(file);
    return true;
}

// The range check comes first so that the bit test sees only ids 1 to 126. A failed read of the
// installed set counts as not installed.
bool prv_installed(uint32_t id) {
    tQxBitset128 set = {};
    return prv_valid(id) && Qxsys_Appmgr_GetInstalledSet(&set) == kqx_ok && Qxutil_Bitset128_Test(&set, id) != 0;
}

bool prv_read_uuid_setting(uint32_t setting, uint8_t* uuid) {
    memset(uuid, 0, 16);
    return QxSystemSettings_Get(setting, uuid, 16) == kqx_ok;
}

// The clock of kqx_system_setting_active_clockface when it is installed, else 127.
uint32_t prv_active_clock() {
    uint8_t uuid[16];
    uint8_t index = 0;
    // The order matters: index holds a result only once the lookup has succeeded, and the lookup
    // needs the UUID that the setting delivered.
    if (prv_read_uuid_setting(kqx_system_setting_active_clockface, uuid) &&
        Qxutil_AppInfo_GetIndex(uuid, &index) == kqx_ok && prv_installed(index)) {
        return index;
    }
    return kSwitcherNoApp;
}

// kSwitcherNoApp is excluded so that "no candidate" can never be taken for an application whose
// end is awaited.
bool prv_awaiting(tSwitcherAppData* data, uint32_t id) {
    return id != kSwitcherNoApp && data->awaiting_termination == id;
}

// Replacing the next clock also asks the launcher to end the old one: going from 5 to 9 requests
// the end of 5, then stores 9. The early return for an equal id keeps a clock that is chosen again
// from being ended.
void prv_change_next(tSwitcherAppData* data, uint32_t id) {
    if (id == data->next_clock_id) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Next clock changed from %u to %u", data->next_clock_id, id);
    if (prv_valid(data->next_clock_id)) {
        (void)Qx_Gui_Launcher_RequestTerminateApp(data->next_clock_id, kqx_term_reason_requested);
    }
    data->next_clock_id = id;
}

// Returns the lowest installed id that qualifies, or kSwitcherNoApp when there is none or the
// installed set cannot be read. An application awaiting termination is passed over before its type
// is read.
uint32_t prv_first_clock(tSwitcherAppData* data, bool preinstalled_only) {
    tQxBitset128 set = {};
    if (Qxsys_Appmgr_GetInstalledSet(&set) != kqx_ok) {
        return kSwitcherNoApp;
    }
    for (uint32_t id = 0; id < 128; ++id) {
        if (Qxutil_Bitset128_Test(&set, id) == 0 || prv_awaiting(data, id)) {
            continue;
        }
        bool known = false;
        if (!prv_is_clock(id, &known) || !prv_has_program(id)) {
            continue;
        }
        bool pre = false;
        if (!preinstalled_only || (Qxsys_Appmgr_IsPreinstalled(id, &pre) == kqx_ok && pre)) {
            return id;
        }
    }
    return kSwitcherNoApp;
}

// The UUID the no-clock record names: the next clock's, or the active clock's.
void prv_record_no_clock(tSwitcherAppData* data) {
    // Stays all zero when neither a next nor an active clock exists, or when the UUID cannot be
    // read; app_id is then 0 as well, and both records are still written.
    uint8_t uuid[16] = {};
    uint32_t id = data->next_clock_id != kSwitcherNoApp ? data->next_clock_id : prv_active_clock();
    uint32_t app_id = 0;
    if (id != kSwitcherNoApp) {
        if (Qxutil_AppInfo_GetUuid(id, uuid) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "Switcher_ShowNoClockView: No Global UUID found!");
            memset(uuid, 0, sizeof(uuid));
        } else if (Qxutil_AppInfo_UuidToAppId(uuid, &app_id) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Warning,
                        "Switcher_ShowNoClockView: Somehow we have a Global UUID and couldn't convert it to short!");
            app_id = 0;
        }
    }
    (void)Qxsys_EventLog_Record(nullptr, kEventNoClock, 1, uuid, sizeof(uuid));
    // The state is the one stored at the time of the call. Switcher_LaunchClock stores the new
    // state before it shows the view, while Switcher_ClockForegrounded and
    // Switcher_UpdateClockInstallView store it afterwards, so their records carry the state being
    // left.
    const uint32_t words[3] = {app_id, data->clock_install_view_state, data->clock_launch_attempts};
    (void)Qxsys_EventLog_Record(nullptr, kEventNoClock, 2, words, sizeof(words));
}

}  // namespace

// Gives the stored id without asking the launcher; VerifyClockId is the call that brings it up to
// date.
uint32_t Switcher_Clock_GetClockId(tQxGuiAppContext* context) {
    return Switcher_Main_GetAppData(context)->running_clock_id;
}

// Takes the launcher's answer over the stored id. With 12 stored and no clock face reported as
// running, the mismatch is recorded, running_clock_id becomes 127 and 127 is returned.
uint32_t VerifyClockId(tSwitcherAppData* data) {
    QX_CHECK_AT(data != nullptr, kQxSource, __LINE__);
    uint8_t running = 0;
    uint32_t found = kSwitcherNoApp;
    if (Qx_Gui_Launcher_GetRunningAppId(0, &running) == kqx_ok && Switcher_IsAppClock(running)) {
        found = running;
    }
    if (found != data->running_clock_id) {
        ASSERT_Log_Data(16, reinterpret_cast<uintptr_t>(&VerifyClockId), kQxSource, __LINE__, "VerifyClockId",
                        "app_id == app_data->running_clock_id", reinterpret_cast<const uint8_t*>(&found),
                        sizeof(found));
        data->running_clock_id = found;
    }
    return data->running_clock_id;
}

// Tries the candidates in a fixed order: first preinstalled clock, user's selection, active clock,
// the fallback id's UUID, then any installed clock. Only the two prv_first_clock steps skip an
// application awaiting termination, so a caller must test the result for that itself.
uint32_t UpdateClockID(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    uint8_t uuid[16];
    uint8_t index = 0;
    uint32_t selected = kSwitcherNoApp;
    if (prv_read_uuid_setting(kqx_system_setting_user_selected_clockface, uuid) &&
        Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) == kqx_ok && prv_installed(index)) {
        selected = index;
    }
    uint32_t choice = kSwitcherNoApp;
    tQxBitset128 set = {};
    if (Qxsys_Appmgr_GetInstalledSet(&set) == kqx_ok) {
        choice = prv_first_clock(data, true);
        if (choice == kSwitcherNoApp) {
            choice = selected;
        }
    } else {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&UpdateClockID), kQxSource, __LINE__, "UpdateClockID", "false");
        choice = prv_active_clock();
    }
    if (choice == kSwitcherNoApp) {
        choice = prv_active_clock();
        uint8_t built[16] = {};
        // index may still hold a value from the lookup of the selected clock, so it is read only
        // after this lookup has succeeded.
        if (choice == kSwitcherNoApp && Qxutil_AppInfo_AppIdToUuid(kAppIdFallbackClock, built) == kqx_ok &&
            Qxsys_Appmgr_GetAppIndexByUuid(built, &index) == kqx_ok && prv_installed(index)) {
            choice = index;
        }
        if (choice == kSwitcherNoApp) {
            choice = prv_first_clock(data, false);
        }
    }
    // Choosing is not a mere query: if the result differs from the stored next clock, the launcher
    // is asked to end the earlier one.
    prv_change_next(data, choice);
    return choice;
}

void Switcher_LaunchClock(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (VerifyClockId(data) != kSwitcherNoApp) {
        return;
    }
    // Assigned directly because no earlier next clock exists that would have to be ended.
    if (data->next_clock_id == kSwitcherNoApp) {
        data->next_clock_id = prv_active_clock();
    }
    uint32_t candidate = data->next_clock_id;
    if (data->clock_launch_attempts <= kMaxAttempts) {
        if (candidate == kSwitcherNoApp) {
            candidate = UpdateClockID(context);
        }
        // A candidate that is still awaiting termination is not launched; it leaves the loop
        // unchanged and leads to the install view below.
        while (candidate != kSwitcherNoApp && !prv_awaiting(data, candidate)) {
            ++data->clock_launch_attempts;
            // The first attempt leaves the backlight alone; each further one pokes it, also when
            // the earlier attempts came from previous calls.
            if (data->clock_launch_attempts > 1) {
                (void)Qxpub_Backlight_Poke();
            }
            const eQxStatus rc = Qx_Gui_Launcher_Launch(candidate, 0, 0, 0, nullptr);
            // A pending launch counts as success. The counter is kept, so a face that starts but
            // never reaches the foreground uses up attempts across calls.
            if (rc == kqx_ok || rc == kqx_pending) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Launch of clock_id %u succeeded. attempt %u",
                            candidate, data->clock_launch_attempts);
                return;
            }
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Launch of clock_id %u failed. attempt %u", candidate,
                        data->clock_launch_attempts);
            prv_record("false", __LINE__, candidate);
            // Clears the failed candidate and asks the launcher to end whatever is left of it. The
            // failure itself is not remembered, so UpdateClockID may return the same id: a sole
            // clock 12 can be tried on every round.
            prv_change_next(data, kSwitcherNoApp);
            if (data->clock_launch_attempts > kMaxAttempts) {
                // Dropping the candidate lets the code after the loop show the no-clock view.
                candidate = kSwitcherNoApp;
                break;
            }
            candidate = UpdateClockID(context);
        }
    }
    if (candidate != kSwitcherNoApp && prv_awaiting(data, candidate)) {
        // The state check starts the progress view once, however often a launch is tried while the
        // termination is awaited.
        if (data->clock_install_view_state != kswitcher_clock_view_installing) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: Clock install in progress!");
            (void)Qx_gui_fwup_Begin();
            data->clock_install_view_state = kswitcher_clock_view_installing;
        }
    } else if (candidate == kSwitcherNoApp && data->clock_install_view_state != kswitcher_clock_view_none &&
               data->clock_install_view_state != kswitcher_clock_view_installing) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: No launchable clock!");
        // Stored before the view is shown, so the event record already carries the new state, and
        // later calls do not show and record it again.
        data->clock_install_view_state = kswitcher_clock_view_none;
        Switcher_ShowNoClockView(data, true);
    }
}

// Only requests the end: running_clock_id stays set until Switcher_ClockTerminated or
// VerifyClockId clears it. The attempt counter restarts so that the next launch has its full
// number of tries.
void Switcher_KillClock(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (VerifyClockId(data) == kSwitcherNoApp) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Killing clock_id %d",
                static_cast<int>(data->running_clock_id));
    data->clock_launch_attempts = 0;
    QX_CHECK_AT(Qx_Gui_Launcher_RequestTerminateApp(data->running_clock_id, kqx_term_reason_requested) == kqx_ok,
                kQxSource, __LINE__);
    data->clock_was_killed = 1;
}

void Switcher_ClockLaunched(tQxGuiAppContext* context, uint32_t app_id) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Clock_id %u launched", app_id);
    if (data->running_clock_id != kSwitcherNoApp) {
        prv_record("QXAPPID_INVALID == app_data->running_clock_id", __LINE__, data->running_clock_id);
    }
    data->running_clock_id = app_id;
    // Makes the launched clock the next one too, so a relaunch picks it again; a different clock
    // waiting there is asked to end.
    prv_change_next(data, app_id);
}

void Switcher_ClockForegrounded(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Clock_id %u foregrounded", data->running_clock_id);
    data->clock_launch_attempts = 0;
    // A running install keeps its progress view even when a clock comes to the foreground;
    // Switcher_UpdateClockInstallView takes it out of that state.
    if (data->clock_install_view_state != kswitcher_clock_view_running &&
        data->clock_install_view_state != kswitcher_clock_view_installing) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: Clock now running!");
        Switcher_ShowNoClockView(data, false);
        data->clock_install_view_state = kswitcher_clock_view_running;
    }
    uint8_t uuid[16] = {};
    // This saved UUID is what prv_active_clock reads later. If it cannot be obtained, the earlier
    // setting stays.
    if (Qxutil_AppInfo_GetUuid(data->running_clock_id, uuid) == kqx_ok) {
        (void)QxSystemSettings_Put(kqx_system_setting_active_clockface, uuid, sizeof(uuid));
    }
    // With bit 0x20 set, flags and view are left alone. Otherwise the assignment drops every other
    // flag and the view is redrawn.
    if ((data->presentation_flags & 0x20u) == 0) {
        data->presentation_flags = 16;
        if (data->view != nullptr) {
            (void)peluPostRedisplay(data->view);
        }
    }
}

bool Switcher_ClockTerminated(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Clock: Clock_id %d terminated, was_killed:%d.",
                static_cast<int>(data->running_clock_id), data->clock_was_killed);
    // Read before it is cleared below, since the caller gets the old value.
    const bool killed = data->clock_was_killed != 0;
    data->running_clock_id = kSwitcherNoApp;
    data->clock_was_killed = 0;
    return killed;
}

void Switcher_Clock_SelectionChanged(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    const uint32_t choice = UpdateClockID(context);
    data->clock_launch_attempts = 0;
    Qxsys_Clock_ResetFaceState();
    const uint32_t running = VerifyClockId(data);
    // Nothing is launched or ended in these cases, but the choice is already stored in
    // next_clock_id for a later launch.
    if (Qxgui_PopupMgr_IsAppRunning() || (running != kSwitcherNoApp && running == choice)) {
        return;
    }
    if (running == kSwitcherNoApp) {
        prv_change_next(data, choice);
        Switcher_LaunchClock(context);
    } else {
        // The chosen clock is not launched here; it waits in next_clock_id. Clearing the flag
        // afterwards makes Switcher_ClockTerminated report this end as not killed.
        Switcher_KillClock(context);
        data->clock_was_killed = 0;
    }
    (void)Qxsys_Vibration_Play(kVibrationSelection);
    (void)Qxpub_Backlight_Poke();
}

uint32_t Switcher_GetClockState(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->view_loaded == 0 || data->view == nullptr) {
        return 0;
    }
    const int32_t idle = data->view_element != 0
                             ? baseview_is_idle(data->view, pelu_handle_to_offset(data->view, data->view_element))
                             : 1;
    const bool at_rest = idle != 0;  // an error counts as at rest
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (SwitcherWidget_GetClockPositionAndSize(data->view, static_cast<uint32_t>(data->switcher_element), &x, &y, &w,
                                               &h) != 0) {
        ASSERT_Log(16, reinterpret_cast<uintptr_t>(&Switcher_GetClockState), kQxSource, __LINE__,
                   "Switcher_GetClockState", "0 == rc");
        // A failed position query gives the same 0 as a view that is not loaded.
        return 0;
    }
    // Away means moved by at least a full width or height. With w and h 300, x = -300 gives 2 at
    // rest and 4 in motion, while x = -120 gives 3 in both cases. Passing through 0,0 in motion
    // also gives 3, not 1.
    const bool away = abs(x) >= w || abs(y) >= h;
    if (at_rest) {
        return (x == 0 && y == 0) ? 1 : (away ? 2 : 3);
    }
    return away ? 4 : 3;
}

bool Switcher_IsClockShown(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // Both tests are needed: the state describes only where the clock's area lies, which can be in
    // place with no clock running.
    return data->running_clock_id != kSwitcherNoApp && Switcher_GetClockState(context) == 1;
}

namespace {

// Does nothing when the view is not loaded or lacks the element, so the wish to show it survives
// only in clock_install_view_state.
void prv_set_no_clock_shown(tSwitcherAppData* data, bool show) {
    if (data->view_loaded != 0 && data->view != nullptr) {
        const uint32_t e = peluSearchElementById(data->view, "no-clock", "*");
        if (e != 0) {
            (void)peluAnimateWidget(data->view, e, show ? kEvEnable : kEvDisable, 1);
            // The view's own state says whether it is shown, whatever its
            // animations do with it.
            (void)peluSetElementAttributeValue(data->view, e, "display", show ? "inline" : "none");
        }
    }
}

}  // namespace

// Writes the event records when hiding as well as showing, and also when there is no view to
// change.
void Switcher_ShowNoClockView(tSwitcherAppData* data, bool show) {
    prv_set_no_clock_shown(data, show);
    prv_record_no_clock(data);
}

void Switcher_RestoreNoClockView(tSwitcherAppData* data) {
    if (data->clock_install_view_state == kswitcher_clock_view_none) {
        prv_set_no_clock_shown(data, true);
    }
}

void Switcher_UpdateClockInstallView(tSwitcherAppData* data, uint32_t state) {
    QX_CHECK_AT(data != nullptr, kQxSource, __LINE__);
    const uint32_t current = data->clock_install_view_state;
    // While installing, running (0) and none (1) are refused, so only success, failure or finished
    // end the install here.
    if (state == current || (current == kswitcher_clock_view_installing && state <= kswitcher_clock_view_none)) {
        return;
    }
    switch (state) {
        case kswitcher_clock_view_running:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: Clock now running!");
            Switcher_ShowNoClockView(data, false);
            break;
        case kswitcher_clock_view_none:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: No launchable clock!");
            Switcher_ShowNoClockView(data, true);
            break;
        case kswitcher_clock_view_installing:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: Clock install in progress!");
            (void)Qx_gui_fwup_Begin();
            break;
        case kswitcher_clock_view_success:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: Clock install success!");
            (void)Qx_gui_fwup_SetState(4);
            break;
        case kswitcher_clock_view_failure:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: Clock install failure!");
            (void)Qx_gui_fwup_SetState(5);
            break;
        case kswitcher_clock_view_finished:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_UpdateClockInstallView: Clock install finished!");
            // Success or failure has already set the progress view, so finishing after them
            // changes nothing in it. Going straight from installing to finished, the result
            // depends on whether the active clock is installed.
            if (current == kswitcher_clock_view_installing) {
                if (prv_active_clock() == kSwitcherNoApp) {
                    (void)Qx_gui_fwup_SetState(5);
                    Switcher_ShowNoClockView(data, true);
                } else {
                    (void)Qx_gui_fwup_SetState(4);
                }
            }
            break;
        default: break;
    }
    data->clock_install_view_state = state;
}
