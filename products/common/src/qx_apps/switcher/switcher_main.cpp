// The switcher's application shell: its descriptor and record, creation and
// destruction, the dispatch of every message that reaches it, the launcher's
// broadcasts, its timers, the popup manager's requests and the reactions to
// system settings. The window decisions are in switcher_window; this file
// carries them out.
#include "products/common/src/qx_apps/switcher/switcher_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/app_lib/qx_apps_lib_sys_settings.h"
#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "products/common/src/qx_apps/switcher/quick_settings.h"
#include "products/common/src/qx_apps/switcher/settings_scheduler.h"
#include "products/common/src/qx_apps/switcher/switcher_app_mgr.h"
#include "products/common/src/qx_apps/switcher/switcher_service_mgr.h"
#include "products/common/src/qx_apps/switcher/switcher_lang.h"
#include "products/common/src/qx_apps/switcher/switcher_screens.h"
#include "products/common/src/qx_apps/switcher/switcher_settings.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/switcher/switcher_window.h"
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/qx_apps/syslib/qx_apps_lib_battery.h"
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_bt_classic_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_comms_indicator_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_gui/qx_gui_tool_hooks.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_gui/qx_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_button.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_mindfulness_companion_data_model.h"
#include "qx_private/qx_system/qxsys_today_data_model.h"
#include "qx_private/qx_system/qxsys_weather_model.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

// Callbacks collected in one descriptor drive the switcher, and they share one tSwitcherAppData
// block that Switcher_Main_GetAppData fetches from the context. _onCreate registers the switcher's
// queue with the services and seeds the popup manager, and Switcher_Main_OnDestroy undoes this. In
// between, _onMessage sorts messages by type, applies their effects and passes much of the traffic
// on to the popup manager. Handlers record state, signal the main thread or ask for a redraw, and
// _onPrePaint turns that state into window visibility, focus and surfaces. Touch, button and frame
// decisions are asked of Switcher_Window functions and applied here.
static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_main";

namespace {

// The switcher the popup manager's console requests lock and unlock (the
// request runs on the switcher's thread, inside its message handling).
tQxGuiAppContext* s_lock_context = nullptr;

// The hook receives only the wanted state, so the context comes from s_lock_context. _onCreate
// sets that pointer before it installs the hook and Switcher_Main_OnDestroy clears it after
// removing the hook; a call without a context does nothing.
void prv_console_lock(bool lock) {
    if (s_lock_context == nullptr) {
        return;
    }
    if (lock) {
        Switcher_LockDevice(s_lock_context);
    } else {
        Switcher_UnlockDevice(s_lock_context);
    }
}

// Delay in milliseconds before the return to the clock when no application runs: 15 seconds. With
// an application in front the next constant applies, 120 seconds.
constexpr uint32_t kReturnToClockMs = 15000;
constexpr uint32_t kReturnToClockAppMs = 120000;
constexpr uint32_t kAodPageMs = 10;
constexpr uint32_t kForceQuitMs = 2000;
// Five minutes: 300000 ms from creation to the first calibration reminder check on an uncalibrated
// device.
constexpr uint32_t kCalibrationStartupMs = 300000;
constexpr uint32_t kMusicEventMask = 2287;
constexpr uint32_t kVibrationStartup = 7;
constexpr uint8_t kPopupNotifCenter = 3;
constexpr uint8_t kPopupExpired = 1;
constexpr uint8_t kPopupCalibrate = 16;
constexpr uint8_t kPopupHalvonAssistant = 37;
// These built-in application numbers are not launcher ids. They have to be turned into a UUID and
// then into an installed index before they can be compared with an id from a launcher message, as
// prv_uuid_of does.
constexpr uint32_t kAppIdClockSwitcher = 0x1411;
constexpr uint32_t kAppIdLaunchFromTop = 0x13F2;
constexpr uint32_t kAppIdPayments = 0x1405;
constexpr uint32_t kAppIdFirstTimeUse = 0x1409;
constexpr uint16_t kMsgTimeChanged = 22;
constexpr uint16_t kTopSwipeEndSubtype = 11;
constexpr uint16_t kHrmCalibrationSuccess = 132;
constexpr uint64_t kGlueSignalResume = 3;
constexpr uint32_t kBridgeConnected = 4;
// Unlike the built-in numbers above, these three go straight to Qxsys_Appmgr_SetAppType as ids,
// with no UUID lookup.
constexpr uint32_t kPseudoVaSetup = 103;
constexpr uint32_t kPseudoHalvon = 104;
constexpr uint32_t kPseudoOrla = 107;
constexpr uint32_t kAppTypeShown = 16;

// Logs a failed condition and returns, so the caller carries on; QX_CHECK_AT is used where going
// on is not acceptable. The caller passes its own name and line, which keeps the record pointing
// at the place that failed and not at this helper.
void prv_record(const char* func, const char* text, uint32_t line) {
    ASSERT_Log(16, reinterpret_cast<uintptr_t>(&Switcher_GetAppDescriptor), kQxSource, line, func, text);
}

// Zero means "not measured" in the launch time fields, so a clock that happens to read 0 is stored
// as 1. The price is an error of one millisecond.
uint32_t prv_stamp() {
    const uint32_t now = Qx_Vos_GetTimeMs();
    return now == 0 ? 1 : now;
}

// An application other than the running clock face runs: the face the
// switcher keeps behind its view is no application of the user's, so touches
// and buttons on the clock page stay with the switcher and the face. Only the
// switcher's own record is asked, never the application manager, whose lock
// an install holds while it waits for the switcher.
bool prv_app_running(const tSwitcherAppData* data) {
    // A failed launcher query counts as no application. While no face runs, running_clock_id holds
    // kSwitcherNoApp, so an ordinary id reported by the launcher then counts as an application.
    uint8_t id = 0;
    return Qx_Gui_Launcher_GetRunningAppId(0, &id) == kqx_ok && id != data->running_clock_id;
}

// Answers whether app_id is the installed index of a built-in application. It goes from built-in
// number to UUID to index and compares the result; if either lookup fails, for example because the
// application is not installed, the answer is false.
bool prv_uuid_of(uint32_t app_id, uint32_t wanted_builtin) {
    uint8_t built[16] = {};
    uint8_t index = 0;
    return Qxutil_AppInfo_AppIdToUuid(wanted_builtin, built) == kqx_ok &&
           Qxsys_Appmgr_GetAppIndexByUuid(built, &index) == kqx_ok && index == app_id;
}

// Starts a timer relative to now. A failure is recorded under the caller's name and line and is
// otherwise ignored, so the caller cannot tell that the timer is not running.
void prv_arm(uint32_t timer, uint32_t ms, const char* func, uint32_t line) {
    if (Qx_Vos_TimerEnableRelNow(timer, ms) != kqx_ok) {
        prv_record(func, "status == kqx_ok", line);
    }
}

// Checks first whether the timer runs, so disarming an idle one is normal and leaves no failure
// record. Callers can therefore disarm without knowing the timer's state.
void prv_disarm(uint32_t timer, const char* func, uint32_t line) {
    if (Qx_Vos_TimerIsEnabled(timer) && Qx_Vos_TimerDisable(timer) != kqx_ok) {
        prv_record(func, "status == kqx_ok", line);
    }
}

// Settings read through the context's handle; fatal where a write must not fail.
bool prv_get(tQxGuiAppContext* context, uint32_t id, void* out, uint32_t size) {
    uint32_t length = 0;
    // The buffer is cleared before the read, so a caller that ignores the result finds zeros after
    // a failure. Many callers here rely on this and treat an unreadable setting as off.
    memset(out, 0, size);
    return Qx_SettingsMgr_Get(context->settings_h, id, out, size, &length) == kqx_ok;
}

// Writes a four-byte zero and stops the program if the write fails. The line is the caller's, so
// the failure names the setting's place of use.
void prv_put_zero_or_die(tQxGuiAppContext* context, uint32_t id, uint32_t line) {
    const uint32_t zero = 0;
    QX_CHECK_AT(Qx_SettingsMgr_Set(context->settings_h, id, &zero, sizeof(zero)) == kqx_ok, kQxSource, line);
}

// ---- calibration reminder ----

bool prv_is_calibrated() {
    // A failed query leaves the answer at "not calibrated", so an unknown state keeps a postponed
    // reminder alive.
    uint8_t calibrated = 0;
    return Qx_ServiceOffWrist_IsCalibrated(&calibrated) == kqx_ok && calibrated != 0;
}

// Has three outcomes: a sleeping wearer gets no reminder, a running application postpones it, and
// otherwise the popup is shown at once. A postponed reminder is picked up by
// _handleLauncherMessage when the application has ended. The calibration state is not tested here;
// the two timers that lead here are deleted by prv_CalibrationHandleSuccess.
void prv_calibration_check(tSwitcherAppData* data) {
    if (Qxgui_PopupMgr_IsSleepDetected()) {
        data->calibration_reminder_pending = 0;
    } else if (prv_app_running(data)) {
        data->calibration_reminder_pending = 1;
    } else {
        (void)Qxgui_Popups_Show(nullptr, kPopupCalibrate, 0, 255, 0);
    }
}

// Reads the calibration state once at creation. A calibrated device gets no timer; an uncalibrated
// one gets heart rate measurement and a single startup timer, whose expiry then sets up the daily
// one.
void prv_CalibrationInit(tQxGuiAppContext* context, tSwitcherAppData* data) {
    data->calibrated = 0;
    data->calibration_reminder_pending = 0;
    // -1 stands for "no timer" in both calibration handles, unlike the other timers of this block,
    // where 0 does. The deletion code compares with exactly this value.
    data->calibration_startup_timer = -1;
    data->calibration_daily_timer = static_cast<uint32_t>(-1);
    uint8_t calibrated = 0;
    if (Qx_ServiceOffWrist_IsCalibrated(&calibrated) != kqx_ok) {
        prv_record("prv_CalibrationInit", "kqx_ok == status", __LINE__);
        return;
    }
    data->calibrated = calibrated;
    if (calibrated != 0) {
        // Both handles stay at -1, so later deletion code finds nothing to do.
        return;
    }
    (void)Qxapps_Lib_HeartRateStart(context);
    tQxVosTimerHandle timer = 0;
    if (Qx_Vos_TimerCreate(&timer, context->queue, kswitcher_timer_calibration_startup) != kqx_ok ||
        Qx_Vos_TimerEnableRelNow(timer, kCalibrationStartupMs) != kqx_ok) {
        prv_record("prv_CalibrationInit", "kqx_ok == status", __LINE__);
        return;
    }
    // The handle is stored only once the timer exists and runs, so a value other than -1 means a
    // pending startup check.
    data->calibration_startup_timer = static_cast<int32_t>(timer);
}

void prv_CalibrationHandleStartupTimer(tQxGuiAppContext* context, tSwitcherAppData* data) {
    // The startup timer goes before the daily one is created. At most one of the two handles is
    // therefore set at a time, and the else-if chains in prv_CalibrationHandleSuccess and
    // Switcher_Main_OnDestroy depend on that.
    if (data->calibration_startup_timer != -1) {
        (void)Qx_Vos_TimerDelete(static_cast<uint32_t>(data->calibration_startup_timer));
        data->calibration_startup_timer = -1;
    }
    tQxVosTimerHandle timer = 0;
    if (Qx_Vos_DailyTimerCreate(&timer, context->queue, kswitcher_timer_calibration_daily) != kqx_ok ||
        Qx_Vos_DailyTimerEnable(timer, 20, 0, 0, 255) != kqx_ok) {
        prv_record("prv_CalibrationHandleStartupTimer", "kqx_ok == status", __LINE__);
    } else {
        data->calibration_daily_timer = timer;
    }
    // The first check runs now, whether or not the daily timer could be set up, so the first
    // reminder does not wait for the daily time.
    prv_calibration_check(data);
}

// Ends the reminder cycle: it stops the measurement, deletes whichever calibration timer is
// pending and marks the device calibrated. Success within the first five minutes meets the startup
// timer, later success the daily one.
void prv_CalibrationHandleSuccess(tQxGuiAppContext* context, tSwitcherAppData* data) {
    (void)Qxapps_Lib_HeartRateStop(context);
    if (data->calibration_startup_timer != -1) {
        (void)Qx_Vos_TimerDelete(static_cast<uint32_t>(data->calibration_startup_timer));
        data->calibration_startup_timer = -1;
    } else if (data->calibration_daily_timer != static_cast<uint32_t>(-1)) {
        (void)Qx_Vos_DailyTimerDelete(data->calibration_daily_timer);
        data->calibration_daily_timer = static_cast<uint32_t>(-1);
    }
    data->calibrated = 1;
}

// ---- voice-assistant tiles ----

void prv_voice_assistant_types(tQxGuiAppContext* context) {
    // Both status settings are two words long. Word 0 decides whether the assistant's own tile can
    // be shown, and word 1 holding 1 rules out the setup tile.
    uint32_t va[2] = {};
    uint32_t halvon[2] = {};
    uint32_t active = 0;
    (void)prv_get(context, kqx_system_setting_va_status, va, sizeof(va));
    (void)prv_get(context, kqx_system_setting_halvon_asst_status, halvon, sizeof(halvon));
    (void)prv_get(context, kqx_system_setting_active_voice_asst, &active, sizeof(active));
    const bool orla = active == 1 && va[0] != 0;
    const bool halvon_on = active == 2 && halvon[0] != 0;
    // The three conditions need active to be 1, 2 and 0 in turn, so no two tiles are shown
    // together. For example active 0, va {1, 0} and halvon {0, 0} give the setup tile type 16 and
    // the other two type 0. If the settings cannot be read all values are 0 and no tile is shown.
    const bool setup = active == 0 && (va[0] != 0 || halvon[0] != 0) && va[1] != 1 && halvon[1] != 1;
    (void)Qxsys_Appmgr_SetAppType(kPseudoOrla, orla ? kAppTypeShown : 0);
    (void)Qxsys_Appmgr_SetAppType(kPseudoHalvon, halvon_on ? kAppTypeShown : 0);
    (void)Qxsys_Appmgr_SetAppType(kPseudoVaSetup, setup ? kAppTypeShown : 0);
}

void prv_popup_dnd_flags(tQxGuiAppContext* context) {
    // Copies the three quiet modes from the settings into the popup manager. Only the value 1
    // switches a mode on, and a failed read leaves 0 and so switches it off. The sleep setting is
    // read as five words, of which only the first matters here.
    uint32_t dnd = 0;
    uint32_t exercise_dnd = 0;
    uint32_t sleep[5] = {};
    (void)prv_get(context, kqx_system_setting_dnd_enabled, &dnd, sizeof(dnd));
    (void)prv_get(context, kqx_system_setting_exercise_dnd_enabled, &exercise_dnd, sizeof(exercise_dnd));
    (void)prv_get(context, kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep));
    (void)Qxgui_PopupMgr_SetDndMode(dnd == 1);
    (void)Qxgui_PopupMgr_SetExerciseDnd(exercise_dnd == 1);
    (void)Qxgui_PopupMgr_SetSleepMode(sleep[0] == 1);
}

// ---- creation and destruction ----

void prv_create_timer(uint32_t* timer, tQxVosMsgQueueHandle queue, uint16_t subtype) {
    // The subtype is the number under which the expiry comes back to _onMessage, so it has to be
    // one that _handleTimerMessage knows. A failed creation is recorded and start-up goes on.
    if (Qx_Vos_TimerCreate(timer, queue, subtype) != kqx_ok) {
        prv_record("_onCreate", "status == kqx_ok", __LINE__);
    }
}

// Builds the switcher's state in dependency order: data block, queue, store, timers, settings,
// strings, service registrations, popup manager and its initial state, and data models last.
// Recorded failures let the start continue, while the QX_CHECK_AT steps must succeed.
void _onCreate(tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, __LINE__);
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    *data = tSwitcherAppData{};
    // Zero is not the "none" value for these fields, so the cleared block needs them filled in.
    // The running face's id in particular is compared with ids from launcher messages before any
    // face has been launched.
    data->running_clock_id = kSwitcherNoApp;
    data->next_clock_id = kSwitcherNoApp;
    data->clock_switcher_app_id = kSwitcherNoApp;
    data->presentation_flags = kSwitcherFlagsUndetermined;
    data->transition_target = kSwitcherNoApp;
    data->awaiting_termination = kSwitcherNoApp;
    data->clock_install_view_state = 3;
    data->calibration_startup_timer = -1;
    data->calibration_daily_timer = static_cast<uint32_t>(-1);

    uint8_t built[16] = {};
    uint8_t index = 0;
    if (Qxutil_AppInfo_AppIdToUuid(kAppIdClockSwitcher, built) == kqx_ok &&
        Qxsys_Appmgr_GetAppIndexByUuid(built, &index) == kqx_ok) {
        // If the application is not installed the field keeps kSwitcherNoApp, set above.
        data->clock_switcher_app_id = index;
    }

    const tQxVosMsgQueueHandle queue = appCommon_GetQueue(context);
    // Publishes the queue for use outside this function. Switcher_Main_OnDestroy resets it to 0 as
    // its last step.
    Switcher_Main_SetQueue(queue);
    // The switcher's window stays above every application window. _onPrePaint compensates by
    // making it non-opaque while the front window is resumed.
    if (Qx_WM_SetWindowAlwaysOnTop(appCommon_GetWindow(context), 1) != kqx_ok) {
        prv_record("_onCreate", "status == kqx_ok", __LINE__);
    }

    SwitcherStore_OnCreate(context);
    WidgetTray_OnCreate();
    (void)Qxapps_Lib_HeartRateInit(context);
    (void)Qxapps_Lib_HeartRateStart(context);

    // All timers are bound to the switcher's queue and exist before the steps that need them; the
    // settings scheduler below takes its timer handle as an argument. A handle left at 0 is
    // skipped on destruction.
    prv_create_timer(&data->return_to_clock_timer, queue, kswitcher_timer_return_to_clock);
    prv_create_timer(&data->aod_page_timer, queue, kswitcher_timer_aod_page);
    prv_create_timer(&data->bt_scan_timer, queue, kswitcher_timer_bt_scan);
    prv_create_timer(&data->snapshot_timer, queue, kswitcher_timer_snapshot);
    prv_create_timer(&data->today_reload_timer, queue, kswitcher_timer_today_reload);
    prv_create_timer(&data->force_quit_timer, queue, kswitcher_timer_force_quit);
    prv_create_timer(&data->scheduler_timer, queue, kswitcher_timer_scheduler);

    Switcher_Settings_Load(context);
    if (settings_scheduler_Initialize(data->scheduler_timer, &data->scheduler) != kqx_ok) {
        prv_record("_onCreate", "status == kqx_ok", __LINE__);
    }

    // The system strings are a buffer that the switcher owns and frees in Switcher_Main_OnDestroy.
    // The switcher's own strings lie in the host's language_block, which is not freed there. A
    // missing bundle is only a warning.
    appCommon_InitLang(context, Switcher_Lang_SystemRecord(), &data->system_strings_size, &data->system_strings);
    Switcher_Strings_SetBundle(data->system_strings);
    WidgetTray_Strings_SetBundle(context->host.language_block);
    if (data->system_strings == nullptr || context->host.language_block == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Switcher: string bundles missing (system %s, switcher %s)",
                    data->system_strings == nullptr ? "no" : "yes",
                    context->host.language_block == nullptr ? "no" : "yes");
    }

    // From here on a failed registration is fatal, as the switcher would otherwise run without
    // ever hearing from that service. Destruction unregisters the same queue.
    QX_CHECK_AT(Qxpub_BtClassic_RegisterScanQueue(queue) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qxpub_Music_Register(queue, kMusicEventMask) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qxapps_Lib_BatteryInit(context) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qxpub_SleepService_Register(queue) == kqx_ok, kQxSource, __LINE__);

    // The popup manager has to exist before the calls below that give it the present state: wrist,
    // charger, sleep, lock, notifications and quiet modes. It would otherwise learn of them only
    // at their next change.
    QX_CHECK_AT(Qxgui_PopupMgr_Init(context) == kqx_ok, kQxSource, __LINE__);
    // Set before the hook is installed, so the hook finds a context from its first call.
    s_lock_context = context;
    Qxgui_PopupMgr_SetSwitcherLockHook(prv_console_lock);
    (void)Qxsys_Vibration_Play(kVibrationStartup);
    uint8_t on_wrist = 0;
    // Only a successful reading of 0 reports the device as off the wrist; after a failed query the
    // popup manager keeps its own starting value.
    if (Qx_ServiceOffWrist_GetState(&on_wrist) == kqx_ok && on_wrist == 0) {
        (void)Qxgui_PopupMgr_SetOffWrist(true);
    }
    prv_CalibrationInit(context, data);

    // States 1 and 2 count as connected and state 3 as low voltage. State 3 thus gives connected
    // false and low voltage true, and state 0 gives false for both.
    uint32_t charger = 0;
    QX_CHECK_AT(Qxpub_Charger_GetState(&charger) == kqx_ok, kQxSource, __LINE__);
    (void)Qxgui_PopupMgr_SetChargerConnected(charger == 1 || charger == 2);
    (void)Qxgui_PopupMgr_SetChargerVoltageLow(charger == 3);
    uint32_t sleep = 0;
    (void)Qxpub_SleepService_GetState(&sleep);
    (void)Qxgui_PopupMgr_SetSleepDetected(sleep == 1);
    (void)Qxgui_PopupMgr_SetLocked(Qx_Pay_Is_Locked());

    Switcher_Main_ApplyNotificationSetting(context);
    prv_popup_dnd_flags(context);

    // No application has run under this switcher yet, so both activity settings start at zero. A
    // value left set would be read as an exercise or relaxation in progress.
    prv_put_zero_or_die(context, kqx_system_setting_exerciseStatus, __LINE__);
    prv_put_zero_or_die(context, kqx_system_setting_relaxStatus, __LINE__);

    QX_CHECK_AT(Qxsys_Appmgr_RegisterListener(queue) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qxgui_PopupMgr_Preload(kPopupNotifCenter) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qxpub_Battery_RegisterLevelQueue(queue) == kqx_ok, kQxSource, __LINE__);

    (void)Qxapp_Weather_ModelInit(Switcher_Main_GetModelHeap(context));
    (void)Qxapp_Today_ModelInit(Switcher_Main_GetModelHeap(context));
    (void)Qxapp_Mindfulness_ModelInit(Switcher_Main_GetModelHeap(context));
    Switcher_RegisterAllFileTransfers(context);

    // prv_voice_assistant_types never shows the Orla and setup tiles together, but the stored
    // types may hold both. This start-up step hides one of them where the settings decide it:
    // setup if Orla is on, set up and active, Orla if it is not set up and no assistant is active.
    // In other combinations both types stay as they are.
    uint32_t type_orla = 0;
    uint32_t type_setup = 0;
    if (Qxsys_Appmgr_GetAppType(kPseudoOrla, &type_orla) == kqx_ok &&
        Qxsys_Appmgr_GetAppType(kPseudoVaSetup, &type_setup) == kqx_ok && type_orla == kAppTypeShown &&
        type_setup == kAppTypeShown) {
        uint32_t va[2] = {};
        uint32_t active = 0;
        (void)prv_get(context, kqx_system_setting_va_status, va, sizeof(va));
        (void)prv_get(context, kqx_system_setting_active_voice_asst, &active, sizeof(active));
        if (va[0] == 1 && va[1] == 1 && active == 1) {
            (void)Qxsys_Appmgr_SetAppType(kPseudoVaSetup, 0);
        } else if (va[1] == 0 && active == 0) {
            (void)Qxsys_Appmgr_SetAppType(kPseudoOrla, 0);
        }
    }

    (void)Qxpub_CommsIndicator_Register(queue);
    // A switcher whose view never loads (a system application without the UI
    // runtime) still runs the first load's start-up steps, on this notice.
    Switcher_Screens_Created(context);
}

// A handle above 0 means that the switcher owns a surface behind the windows. Freeing it resets
// the handle, so a repeated call frees nothing. The request to turn a snapshot into the background
// is dropped in either case.
void prv_release_desktop_background(tSwitcherAppData* data) {
    if (data->desktop_background > 0) {
        (void)Qx_GfxDriver_FreeSurface(static_cast<uint32_t>(data->desktop_background));
        data->desktop_background = 0;
        Qx_WM_ClearDesktopBackground();
    }
    data->snapshot_to_desktop = 0;
}

// Frees the transition snapshot and stops its timer. Both steps depend on a held surface, so a
// second call does nothing, and the callers need not check first.
void prv_release_snapshot(tSwitcherAppData* data) {
    if (data->snapshot_surface > 0) {
        (void)Qx_GfxDriver_FreeSurface(static_cast<uint32_t>(data->snapshot_surface));
        data->snapshot_surface = 0;
        if (Qx_Vos_TimerIsEnabled(data->snapshot_timer) && Qx_Vos_TimerDisable(data->snapshot_timer) != kqx_ok) {
            prv_record("ReleaseSnapshot", "status == kqx_ok", __LINE__);
        }
    }
}

// Moves the snapshot surface to the desktop background without copying it. Ownership goes from
// snapshot_surface to desktop_background, and from then on prv_release_desktop_background frees
// it. Without a snapshot nothing changes, not even the request flag.
void prv_transfer_snapshot(tSwitcherAppData* data) {
    if (data->snapshot_surface <= 0) {
        return;
    }
    // No older background is expected here. If there is one it is recorded and freed, because its
    // handle is about to be overwritten and nothing else could free it.
    if (data->desktop_background > 0) {
        prv_record("TransferSnapshot", "!rc", __LINE__);
        (void)Qx_GfxDriver_FreeSurface(static_cast<uint32_t>(data->desktop_background));
    }
    Qx_WM_SetDesktopBackground(data->snapshot_surface, 122);
    data->desktop_background = data->snapshot_surface;
    // Clearing the old handle keeps prv_release_snapshot from freeing a surface that is now on the
    // desktop.
    data->snapshot_surface = 0;
    prv_disarm(data->snapshot_timer, "TransferSnapshot", __LINE__);
    data->snapshot_to_desktop = 0;
}

// Takes down what _onCreate set up. Surfaces and timers go first, then the registrations, then the
// popup manager, the clock face and the strings. The store is closed near the end and the queue is
// withdrawn last.
void Switcher_Main_OnDestroy(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    const tQxVosMsgQueueHandle queue = appCommon_GetQueue(context);
    prv_release_snapshot(data);
    prv_release_desktop_background(data);
    for (uint32_t timer :
         {data->return_to_clock_timer, data->snapshot_timer, data->force_quit_timer, data->today_reload_timer,
          data->aod_page_timer, data->bt_scan_timer, data->scheduler_timer}) {
        // A zero handle belongs to a timer that was not created, so it is not passed on for
        // deletion.
        if (timer != 0) {
            (void)Qx_Vos_TimerDelete(timer);
        }
    }
    // Only one calibration timer can be pending, because the startup handler replaces its own
    // timer with the daily one. The daily timer needs its own delete call.
    if (data->calibration_startup_timer != -1) {
        (void)Qx_Vos_TimerDelete(static_cast<uint32_t>(data->calibration_startup_timer));
    } else if (data->calibration_daily_timer != static_cast<uint32_t>(-1)) {
        (void)Qx_Vos_DailyTimerDelete(data->calibration_daily_timer);
    }
    (void)Qxpub_Music_Unregister(queue);
    (void)Qxpub_BtClassic_UnregisterScanQueue(queue);
    QX_CHECK_AT(Qxpub_SleepService_Unregister(queue) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qxsys_Appmgr_UnregisterListener(queue) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qxpub_Battery_UnregisterLevelQueue(queue) == kqx_ok, kQxSource, __LINE__);
    (void)Qxpub_CommsIndicator_Unregister(queue);
    Switcher_Settings_Unload();
    (void)Qxapps_Lib_HeartRateStop(context);
    // The hook goes before the context pointer, in reverse of creation, so no console request
    // arrives with a hook in place and no context.
    Qxgui_PopupMgr_SetSwitcherLockHook(nullptr);
    s_lock_context = nullptr;
    (void)Qxgui_PopupMgr_Deinit(context);
    Switcher_KillClock(context);
    // Other threads read the system strings through the bundle: forget it before
    // its buffer goes.
    Switcher_Strings_SetBundle(nullptr);
    WidgetTray_Strings_SetBundle(nullptr);
    if (data->system_strings != nullptr) {
        glueFreeMemory(context->glue, data->system_strings);
        // The pointer and size are cleared together, so the block does not keep a reference to
        // freed memory for the calls that follow.
        data->system_strings = nullptr;
        data->system_strings_size = 0;
    }
    QX_CHECK_AT(Qxapps_Lib_BatteryUninit(context) == kqx_ok, kQxSource, __LINE__);
    SwitcherStore_Close(context);
    (void)Switcher_ClockTerminated(context);
    Switcher_Main_SetQueue(0);
}

// Loads the system strings again into the same fields and hands the new pointers to both string
// modules, which hold their own reference and would otherwise go on using the old one. The font
// locale follows, and the signal comes last so that the view reacts when strings and font agree.
void Switcher_Main_OnLanguageChanged(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    appCommon_InitLang(context, Switcher_Lang_SystemRecord(), &data->system_strings_size, &data->system_strings);
    Switcher_Strings_SetBundle(data->system_strings);
    WidgetTray_Strings_SetBundle(context->host.language_block);
    QX_CHECK_AT(Qx_Gui_Font_SetLocale(Qx_Vos_I18n_GetLocale()) == kqx_ok, kQxSource, __LINE__);
    (void)Qxgui_PopupMgr_Enable(context, nullptr);
    Switcher_Main_Signal(context, kswitcher_signal_language);
}

// ---- launcher broadcasts ----

void prv_after_app_common() {
    (void)Qxpub_Button_SetDoublePressMode(0);
    (void)Qxpub_Display_OverrideTimeout(false);
    (void)Qxpub_Backlight_SetBrightness(255);
    (void)Qx_JsRepl_Release();
}

// Picks the screen point reported for a launch. Animations 1 to 4 index the two tables, so
// animation 2 gives (322, 335) and animation 4 gives (322, 1). Any other value, 0 included, gives
// (322, 84), or (322, 335) for the one application that launches from the other edge.
void prv_launch_origin(uint32_t app_id, uint32_t animation, int32_t* x, int32_t* y) {
    static const int32_t kX[4] = {168, 322, 14, 322};
    static const int32_t kY[4] = {168, 335, 168, 1};
    if (animation >= 1 && animation <= 4) {
        *x = kX[animation - 1];
        *y = kY[animation - 1];
        return;
    }
    *x = 322;
    *y = prv_uuid_of(app_id, kAppIdLaunchFromTop) ? 335 : 84;
}

// Follows an application through its states. The running clock face is handled first and returns
// early; the second half serves all other applications, and only there is the popup manager told
// that an application runs. States unknown to the second half go to the popup manager.
eQxStatus _handleLauncherMessage(tQxGuiAppContext* context, const void* payload) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    tQxLauncherStateMsg msg = {};
    memcpy(&msg, payload, sizeof(msg));
    // The face's broadcasts end in this block, so they do not close quick settings, change the
    // popup manager's application flag or start a launch transition.
    if (msg.app_id == data->running_clock_id) {
        switch (msg.state) {
            case kqx_app_state_creating: Switcher_ClockLaunched(context, msg.app_id); break;
            case kqx_app_state_foreground:
                Switcher_ClockForegrounded(context);
                // During transition 5 the desktop background stays in place when the face comes to
                // the front; in other cases it has served its purpose and is freed.
                if (data->transition != 5) {
                    prv_release_desktop_background(data);
                }
                // Read back by the paint message, which reports how long the launch took to reach
                // the foreground.
                data->foregrounded_time = prv_stamp();
                break;
            case kqx_app_state_terminating: (void)Qx_Gui_Launcher_NotifyAppExited(msg.app_id); break;
            case kqx_app_state_terminated:
            case kqx_app_state_creation_failed:
                // A face that ended because the launcher gave its slot to
                // another application (a launch from the console or the bridge)
                // comes back when that application ends, not over it.
                if (!Switcher_ClockTerminated(context) && !prv_app_running(data)) {
                    Switcher_LaunchClock(context);
                }
                Switcher_AppMgr_AppTerminated(context, msg.app_id);
                prv_after_app_common();
                Switcher_Main_ResetAfterApp(context);
                break;
            default: break;
        }
        return kqx_msg_handled;
    }
    switch (msg.state) {
        case kqx_app_state_creating: {
            // A face that is not yet the recorded running one arrives here. It takes the clock's
            // launch path and skips the application transition below.
            if (Switcher_IsAppClock(msg.app_id)) {
                Switcher_ClockLaunched(context, msg.app_id);
                return kqx_msg_handled;
            }
            if (data->tray_shown != 0 && data->tray_transparent == 0) {
                Switcher_Main_SetTrayTransparent(context, true);
            }
            Switcher_QuickSettings_Close(context);
            // A notification centre popup that still waits in the queue is dropped, so it does not
            // open over the starting application.
            if (Qxgui_Popups_IsQueued(kPopupNotifCenter)) {
                (void)Qxgui_Popups_Discard(kPopupNotifCenter);
            }
            // The launch source selects the reaction. Source 0 needs no transition, source 1 logs
            // its origin and starts one, and sources 2 to 6 also reset the count of clock launch
            // attempts. A source outside this range is a programming error and stops the program.
            switch (msg.source_or_reason) {
                case 0: return kqx_msg_handled;
                case 1: {
                    int32_t x = 0;
                    int32_t y = 0;
                    prv_launch_origin(msg.app_id, msg.animation, &x, &y);
                    Qx_DebugLog(kQxDebugLogLevel_Info,
                                "%s: Launching app (app id: '%d' with animation : '%d' from coordicates(%d, %d))",
                                "_handleLauncherMessage", static_cast<int>(msg.app_id), static_cast<int>(msg.animation),
                                static_cast<int>(x), static_cast<int>(y));
                    data->launch_params = {};
                    Switcher_StartAppLaunch(data->view, context, msg.app_id);
                    return kqx_msg_handled;
                }
                case 2:
                case 3:
                case 4:
                case 5:
                case 6:
                    data->clock_launch_attempts = 0;
                    data->launch_params = {};
                    Switcher_StartAppLaunch(data->view, context, msg.app_id);
                    return kqx_msg_handled;
                default: QX_FATAL_AT(kQxSource, __LINE__);
            }
            return kqx_msg_handled;
        }
        case kqx_app_state_foreground:
            (void)Qxgui_PopupMgr_SetAppRunning(true);
            // The popup manager's flag set just above stays true until the terminated or
            // creation_failed state clears it.
            Switcher_Main_Signal(context, kswitcher_signal_app_foreground);
            data->foregrounded_time = prv_stamp();
            return kqx_msg_handled;
        case kqx_app_state_terminating:
            // The exit transition starts while the application is still shutting down. Reason 0
            // also takes the home screen and the widgets back to the clock; other reasons leave
            // the current page alone.
            Switcher_AppExitTransition(context, msg.app_id, msg.source_or_reason);
            if (msg.source_or_reason == 0) {
                Switcher_ReturnToClock(context, false);
                Wgt_ReturnToClock(context);
            } else if (data->tray_shown != 0 && data->tray_transparent != 0) {
                Switcher_Main_SetTrayTransparent(context, false);
            }
            return kqx_msg_handled;
        case kqx_app_state_terminated:
        // A failed creation takes the same path as a normal end, so a launch that never completed
        // also clears the running flag and the settings an application may have changed.
        case kqx_app_state_creation_failed:
            Switcher_AppMgr_AppTerminated(context, msg.app_id);
            (void)Switcher_CheckTransition(context, 32);
            (void)Qxgui_PopupMgr_SetAppRunning(false);
            // Delivers the reminder that prv_calibration_check postponed because an application
            // was running. The state is read again, since calibration may have succeeded
            // meanwhile, and a wearer who fell asleep loses the reminder. The flag is cleared
            // before the popup is shown, so it appears once.
            if (!prv_is_calibrated() && data->calibration_reminder_pending != 0) {
                if (Qxgui_PopupMgr_IsSleepDetected()) {
                    data->calibration_reminder_pending = 0;
                } else {
                    data->calibration_reminder_pending = 0;
                    (void)Qxgui_Popups_Show(nullptr, kPopupCalibrate, 0, 255, 0);
                }
            }
            prv_after_app_common();
            Switcher_Main_ResetAfterApp(context);
            if (data->tray_transparent != 0) {
                Switcher_Main_SetTrayTransparent(context, false);
            }
            (void)Qxsys_AppTimeout_SetEnabled(false);
            return kqx_msg_handled;
        default: return Qxgui_PopupMgr_HandleMessage(kqx_msg_launcher, kqx_launcher_msg_state, payload);
    }
}

// ---- timers ----

void prv_send_console(const char* text) {
    // Text for the developer console is dropped silently unless the bridge reports that it is
    // connected, so callers can send it without checking.
    int32_t state = 0;
    if (Qx_GuiTools_DevBridgeGetState(&state) != kqx_ok || state != static_cast<int32_t>(kBridgeConnected)) {
        return;
    }
    (void)Qx_GuiTools_DevBridgeConsole(2, 0, text);
}

// Handles the expiries that _onMessage lets through. Most end here; the reload of the day's data
// is also passed to the popup manager.
eQxStatus _handleTimerMessage(tQxGuiAppContext* context, uint16_t subtype, const void* payload) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    switch (subtype) {
        case kswitcher_timer_return_to_clock:
            // Without an application this is a plain return to the clock. A running application is
            // closed only if application timeouts are enabled, otherwise it stays in front. The
            // steps after this choice run in all cases.
            if (!prv_app_running(data)) {
                Switcher_ReturnToClock(context, Qxgui_PopupMgr_IsDisplayOn());
            } else if (Qxsys_AppTimeout_IsEnabled()) {
                prv_send_console("App timeout triggered; app closing. See " QX_LAUNCHER_DEFAULT_HELP_ADDRESS
                                 "/docs/app-interface for the app timeout rules.");
                Switcher_ForceReturnToClock(context);
            }
            (void)Qxgui_PopupMgr_SetTouchTimeout();
            // Forgets the page remembered on entering the always-on display, so leaving it later
            // does not jump away from the clock.
            data->saved_grid_page = 0;
            Wgt_ReturnToClock(context);
            Switcher_QuickSettings_Close(context);
            return kqx_msg_handled;
        case kswitcher_timer_calibration_startup:
            prv_CalibrationHandleStartupTimer(context, data);
            return kqx_msg_handled;
        case kswitcher_timer_calibration_daily: prv_calibration_check(data); return kqx_msg_handled;
        case kswitcher_timer_snapshot:
            // An expiry may still lie in the queue after the snapshot has been released, which
            // stops the timer and clears the surface. In that case neither condition holds and the
            // message is ignored.
            if (Qx_Vos_TimerIsEnabled(data->snapshot_timer) || data->snapshot_surface > 0) {
                if ((data->presentation_flags & kSwitcherFlagTransition) == 0) {
                    // Only asks for a redraw. The flag reaches Switcher_Window_ComputeFrame as
                    // part of the previous flags in the next _onPrePaint, and the frame that
                    // results decides what happens to the snapshot. During a transition the timer
                    // is stopped instead.
                    data->presentation_flags |= kSwitcherFlagSnapshotRedraw;
                    (void)Qx_WM_InvalidateRect(appCommon_GetWindow(context), nullptr, 1);
                } else {
                    prv_disarm(data->snapshot_timer, "_handleTimerMessage", __LINE__);
                }
            }
            return kqx_msg_handled;
        // Runs two seconds after prv_start_force_quit unless the timer was stopped first. It ends
        // the running application and then resets presentation, snapshot, transition, launch
        // attempts, face state and popup queue. The clock is launched last so that it starts from
        // cleared state.
        case kswitcher_timer_force_quit: {
            uint8_t running = 0;
            if (Qx_Gui_Launcher_GetRunningAppId(0, &running) == kqx_ok) {
                (void)Qx_Gui_Launcher_TerminateApp(running);
            }
            data->presentation_flags = kSwitcherFlagsUndetermined;
            prv_release_snapshot(data);
            (void)Switcher_CheckTransition(context, 64);
            data->clock_launch_attempts = 0;
            Qxsys_Clock_ResetFaceState();
            (void)Qxgui_PopupMgr_ClearQueue();
            Switcher_LaunchClock(context);
            (void)Qx_WM_InvalidateRect(appCommon_GetWindow(context), nullptr, 0);
            return kqx_msg_handled;
        }
        case kswitcher_timer_scheduler:
            (void)settings_scheduler_HandleTimerExpiration(data->scheduler_timer, &data->scheduler);
            return kqx_msg_handled;
        // Arrives 10 ms after the always-on display was entered on another page. The page number
        // stays in saved_grid_page, so leaving the always-on display can go back to it.
        case kswitcher_timer_aod_page: Switcher_ReturnToClock(context, true); return kqx_msg_handled;
        case kswitcher_timer_bt_scan: (void)Qx_BtClassicSim_AdvanceScan(); return kqx_msg_handled;
        // The model is loaded again before the widgets are asked to update, so they draw the new
        // data. The popup manager gets this timer as well.
        case kswitcher_timer_today_reload:
            (void)Qxapp_Today_ModelInit(Switcher_Main_GetModelHeap(context));
            Wgt_RequestUpdate("todayAdvancedWidget");
            Wgt_RequestUpdate("todayLoggingWidget");
            return Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, subtype, payload);
        default: return kqx_msg_handled;
    }
}

// ---- settings ----

eQxStatus _handleSettingsMessage(tQxGuiAppContext* context, const void* payload) {
    uint16_t setting = 0;
    memcpy(&setting, payload, sizeof(setting));
    // Gives the popup manager the same message. Cases that return kqx_msg_handled directly keep
    // the change from it on purpose of their own handling.
    const auto fallthrough = [&]() { return Qxgui_PopupMgr_HandleMessage(kqx_msg_settings, 0, payload); };
    {
        // The scheduler sees each changed setting before the switch, so the cases that return
        // early do not hide a change from it.
        tSwitcherAppData* data = Switcher_Main_GetAppData(context);
        (void)settings_scheduler_HandleSettingsChange(setting, data->scheduler_timer, &data->scheduler);
    }
    switch (setting) {
        case kqx_system_setting_notifications: Switcher_Main_ApplyNotificationSetting(context); return fallthrough();
        case kqx_system_setting_device_lock:
            // The change is only a trigger: the lock state is read from the payment service and
            // not from the setting's value.
            if (Qx_Pay_Is_Locked()) {
                Switcher_LockDevice(context);
            } else {
                Switcher_UnlockDevice(context);
            }
            return kqx_msg_handled;
        case kqx_system_setting_exerciseStatus: {
            uint32_t value = 0;
            (void)prv_get(context, setting, &value, sizeof(value));
            (void)Qxgui_PopupMgr_SetExerciseInProgress(value == 1);
            // When an exercise ends on a device that counts as locked, the lock steps run again.
            // Switcher_Main_ResetAfterApp does the same for an exercise that ends with its
            // application.
            if (value != 1 && Qxgui_PopupMgr_IsLocked()) {
                Switcher_LockDevice(context);
            }
            return kqx_msg_handled;
        }
        case kqx_system_setting_relaxStatus: {
            uint32_t value = 0;
            (void)prv_get(context, setting, &value, sizeof(value));
            (void)Qxgui_PopupMgr_SetRelaxInProgress(value == 1);
            // A relaxation that begins silences a vibration still playing; its end leaves
            // vibration alone.
            if (value == 1) {
                (void)Qxsys_Vibration_Stop();
            }
            return kqx_msg_handled;
        }
        case kqx_system_setting_user_selected_clockface:
            // The clock selection is re-applied by the clock faces of the home screen.
            Switcher_Main_Signal(context, kswitcher_signal_setting);
            return fallthrough();
        case kqx_system_setting_aod_enabled:
        case kqx_system_setting_dnd_enabled:
        case kqx_system_setting_exercise_dnd_enabled:
        case kqx_system_setting_sleepmode_enabled: {
            const int32_t handle = Qx_SettingsMgr_Open(1, 0);
            if (handle <= 0) {
                ASSERT_Log(71, reinterpret_cast<uintptr_t>(&Switcher_GetAppDescriptor), kQxSource, __LINE__,
                           "_handleSettingsMessage", "false");
                return fallthrough();
            }
            // Ten words hold the largest of the four settings, 40 bytes for the always-on display.
            // The defaults of 4 bytes and subtype 2 fit do-not-disturb. Exercise do-not-disturb
            // changes only the subtype to 3, and sleep mode takes 20 bytes and subtype 4. A new
            // setting here must fit the buffer.
            uint32_t words[10] = {};
            uint32_t size = 4;
            uint32_t subtype = 2;
            if (setting == kqx_system_setting_aod_enabled) {
                size = 40;
                subtype = 1;
            } else if (setting == kqx_system_setting_exercise_dnd_enabled) {
                subtype = 3;
            } else if (setting == kqx_system_setting_sleepmode_enabled) {
                size = 20;
                subtype = 4;
            }
            uint32_t length = 0;
            (void)Qx_SettingsMgr_Get(handle, setting, words, size, &length);
            (void)Qxsys_EventLog_Record(nullptr, 56, subtype, words, size);
            (void)Qx_SettingsMgr_Close(handle);
            // The always-on setting is of no concern to the quiet modes, so it only signals the
            // view and ends here. The other three refresh the popup manager's flags first.
            if (setting == kqx_system_setting_aod_enabled) {
                Switcher_Main_Signal(context, kswitcher_signal_setting);
                return kqx_msg_handled;
            }
            prv_popup_dnd_flags(context);
            Switcher_Main_Signal(context, kswitcher_signal_setting);
            return fallthrough();
        }
        case kqx_system_setting_va_status:
        case kqx_system_setting_halvon_asst_status:
        case kqx_system_setting_active_voice_asst: {
            // The tile types are updated before the grid signal, so the grid is refreshed from the
            // new types and not the old ones.
            prv_voice_assistant_types(context);
            const tSwitcherAppData* data = Switcher_Main_GetAppData(context);
            (void)Qxgui_PopupMgr_Enable(context, data->view);
            Switcher_Main_Signal(context, kswitcher_signal_grid);
            return fallthrough();
        }
        case kqx_system_setting_locale: {
            tSwitcherAppData* data = Switcher_Main_GetAppData(context);
            // Quick settings and tray are closed before the signal, as what they show was built
            // for the previous locale.
            Switcher_QuickSettings_Close(context);
            data->tray_shown = 0;
            Switcher_Main_Signal(context, kswitcher_signal_setting);
            return fallthrough();
        }
        default: Switcher_Main_Signal(context, kswitcher_signal_setting); return fallthrough();
    }
}

// ---- window messages ----

void prv_start_force_quit(tSwitcherAppData* data) {
    // A running timer is left alone, so repeated button events do not push the two-second limit
    // back.
    if (!Qx_Vos_TimerIsEnabled(data->force_quit_timer) &&
        Qx_Vos_TimerEnableRelNow(data->force_quit_timer, kForceQuitMs) != kqx_ok) {
        prv_record("_startForceQuitTimer", "status == kqx_ok", __LINE__);
    }
}

void prv_stop_force_quit(tSwitcherAppData* data) {
    if (Qx_Vos_TimerIsEnabled(data->force_quit_timer) && Qx_Vos_TimerDisable(data->force_quit_timer) != kqx_ok) {
        prv_record("_stopForceQuitTimer", "status == kqx_ok", __LINE__);
    }
}

bool prv_tray_unstacked(const tSwitcherAppData* data) {
    // Nothing is ever stacked above a tray view until the tray has views of its own.
    return data->tray_shown != 0 && data->tray_view != nullptr;
}

bool prv_locked() { return Qxgui_PopupMgr_IsLocked(); }

// Gathers the state that decides who owns a touch, asks Switcher_Window_RouteTouch and applies the
// answer. The subtype lies at byte 4 of the message data and the time at byte 8. The chosen mode
// is stored and handed in again with the next touch, so a gesture can keep its owner.
eQxStatus prv_touch(tQxGuiAppContext* context, tSwitcherAppData* data, const tQxWmMsg* msg) {
    uint32_t subtype = 0;
    uint32_t time = 0;
    memcpy(&subtype, msg->data + 4, sizeof(subtype));
    memcpy(&time, msg->data + 8, sizeof(time));
    uint32_t double_press = 0;
    (void)Qxpub_Button_GetDoublePressMode(&double_press);
    tSwitcherTouchInput in = {};
    in.subtype = subtype;
    in.stored_mode = data->touch_mode;
    in.popup_displayed = Qxgui_PopupMgr_IsPopupDisplayed();
    in.tray_shown_unstacked = prv_tray_unstacked(data);
    in.transition = Switcher_CheckTransition(context, 0);
    in.app_running = prv_app_running(data);
    in.double_press_mode = double_press;
    in.locked = prv_locked();
    in.clock_shown_state1 = data->running_clock_id != kSwitcherNoApp && Switcher_GetClockState(context) == 1;
    tSwitcherTouch out = {};
    // If the routing fails nothing is applied and the previous mode stays stored for the next
    // touch.
    if (Switcher_Window_RouteTouch(&in, &out) != kqx_ok) {
        return kqx_msg_not_handled;
    }
    data->touch_mode = out.mode;
    // A negative value means that nothing is to be cancelled. Otherwise the current touch is
    // cancelled with this event's own time, before the new mode takes effect.
    if (out.cancel >= 0) {
        WM_TouchCancelCurrent(time, static_cast<uint8_t>(out.cancel));
    }
    if (out.unlock_popup) {
        Switcher_InvokeDeviceUnlockPopup(context);
    }
    if (out.subtype != subtype) {
        // The view sees a swipe up as the touch's end.
        tQxWmMsg* writable = const_cast<tQxWmMsg*>(msg);
        // The message is the local copy made in _onMessage, so it can be written to. _onMessage
        // copies it back into the payload, which is how the view gets to see the change.
        memcpy(writable->data + 4, &out.subtype, sizeof(out.subtype));
    }
    switch (out.mode) {
        case kswitcher_touch_swallow:
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Eat touch evt, app_data->transition: %08X/%d\n", data->transition,
                        static_cast<int>(data->transition));
            (void)Qx_WM_ForwardInputToDesktop(msg, 1);
            return kqx_msg_handled;
        case kswitcher_touch_app: (void)Qx_WM_ForwardInputToDesktop(msg, 2); return kqx_msg_handled;
        case kswitcher_touch_clock: return kqx_ok;
        default: return kqx_msg_not_handled;
    }
}

void prv_trigger_shortcut(uint8_t shortcut) {
    const tQxPopupDescriptor* popup = Qxgui_Popups_TriggerShortcut(shortcut);
    // The assistant's mode switch of the Halvon Assistant popup comes with the
    // simulated voice service; the popup itself is triggered as any other.
    (void)popup;
    (void)Qxgui_PopupMgr_TriggerShortcut(shortcut, 0);
}

// Collects the input, lets Switcher_Window_RouteButton decide and carries out its answer. The
// effects run in a fixed order: force-quit timer, popups, clock mode, and finally where the event
// itself goes. A negative popup or shortcut number means none.
eQxStatus prv_button(tQxGuiAppContext* context, tSwitcherAppData* data, const tQxWmMsg* msg) {
    uint32_t event = 0;
    uint16_t state = 0;
    memcpy(&event, msg->data, sizeof(event));
    memcpy(&state, msg->data + 4, sizeof(state));
    // The low two bits name the button and the rest the kind of event. Event 17, for example, is
    // button 1 with kind 16, and 17 is also the value tested below for a long press of button 1.
    const uint32_t button = event & 3u;
    uint32_t double_press = 0;
    (void)prv_get(context, kqx_system_setting_double_press, &double_press, sizeof(double_press));
    uint8_t wm_flag = 0;
    (void)Qx_WM_GetButtonEventFlag(&wm_flag, button, event & ~3u);
    tSwitcherButtonInput in = {};
    in.event = event;
    in.state = state;
    in.grid_reordering = SwitcherGrid_IsReordering(context);
    in.locked = prv_locked();
    in.expired_queued = Qxgui_Popups_IsQueued(kPopupExpired);
    in.double_press_setting = double_press;
    in.app_running = prv_app_running(data);
    in.popup_displayed = Qxgui_PopupMgr_IsPopupDisplayed();
    in.transition = Switcher_CheckTransition(context, 0);
    in.clock_state = Switcher_GetClockState(context);
    in.wm_button_flag = wm_flag != 0;
    in.tray_transparent = data->tray_transparent != 0;
    in.tray_shown_unstacked = prv_tray_unstacked(data);
    tSwitcherButton out = {};
    Switcher_Window_RouteButton(&in, &out);
    // Any other value leaves the timer as it is, so an unrelated button event neither starts nor
    // stops the countdown.
    if (out.force_quit == kswitcher_force_quit_start) {
        prv_start_force_quit(data);
    } else if (out.force_quit == kswitcher_force_quit_stop) {
        prv_stop_force_quit(data);
    }
    // A long press of button 1 shows a queued expiry notice before its shortcut;
    // a double press shows it after.
    const bool expired_first = out.show_expired == 17;
    if (expired_first) {
        (void)Qxgui_PopupMgr_Show(Qxgui_Popups_GetDescriptor(kPopupExpired), 5, 17, nullptr);
    }
    if (out.shortcut >= 0) {
        prv_trigger_shortcut(static_cast<uint8_t>(out.shortcut));
    }
    if (out.show_expired >= 0 && !expired_first) {
        (void)Qxgui_PopupMgr_Show(Qxgui_Popups_GetDescriptor(kPopupExpired), 5, static_cast<uint16_t>(out.show_expired),
                                  nullptr);
    }
    if (out.unlock_popup) {
        Switcher_InvokeDeviceUnlockPopup(context);
    }
    if (out.clock_mode_press) {
        (void)Qxsys_AppIdle_ClockModePress();
    }
    switch (out.outcome) {
        case kswitcher_input_swallowed: (void)Qx_WM_ForwardInputToDesktop(msg, 1); return kqx_msg_handled;
        case kswitcher_input_return_unhandled: (void)Qx_WM_ReturnUnhandledMessage(msg); return kqx_msg_handled;
        default: return kqx_msg_not_handled;
    }
}

// Reacts to display, paint, input and signal messages. Pause runs on into the code for entering
// the always-on display and resume into the code for leaving it, so each pair shares its timer
// handling. The result tells _onMessage whether the popup manager may still see the message.
eQxStatus _handleWMMessage(tQxGuiAppContext* context, const tQxWmMsg* msg) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    const bool app_running = prv_app_running(data);
    switch (msg->code) {
        case kqx_wm_msg_paint:
            // Set by _onPrePaint when a launch has settled, so this report is made once per
            // launch. With a request at 1000, foreground at 1250, first paint stamp at 1300 and
            // now at 1340 it prints 250, 40 and 340 ms. Clearing all three times ends the
            // measurement.
            if (data->first_paint_time != 0) {
                const uint32_t now = Qx_Vos_GetTimeMs();
                char text[100];
                snprintf(text, sizeof(text),
                         "Launch complete - durations: foregrounding(%ums), first paint(%ums), total(%ums).",
                         Qx_Vos_TimeSub(data->foregrounded_time, data->launch_request_time),
                         Qx_Vos_TimeSub(now, data->first_paint_time), Qx_Vos_TimeSub(now, data->launch_request_time));
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Switcher_Transition: App_id %u %s",
                            static_cast<uint32_t>(Qx_Gui_Launcher_GetForegroundAppId()), text);
                prv_send_console(text);
                data->launch_request_time = 0;
                data->foregrounded_time = 0;
                data->first_paint_time = 0;
                if (!Qx_WM_IsAodActive()) {
                    (void)Qxpub_Backlight_Poke();
                }
            }
            return kqx_msg_not_handled;
        case kqx_wm_msg_tick: Qxgui_PopupMgr_Process(); return kqx_msg_not_handled;
        case kqx_wm_msg_pause:
            (void)Qxgui_PopupMgr_SetDisplayOn(false);
            // What was presented before the display went off no longer counts: the flags become
            // undetermined and the snapshot is freed, so the next frame is worked out without
            // them.
            data->presentation_flags = kSwitcherFlagsUndetermined;
            prv_release_snapshot(data);
            (void)Switcher_CheckTransition(context, 64);
            {
                const uint32_t front = Qx_Gui_Launcher_GetForegroundAppId();
                // The front window loses its focus right here. The next applied frame in
                // _onPrePaint sets it again.
                const uint32_t window = front != kSwitcherNoApp ? Qx_Gui_Launcher_GetAppWindow(front) : 0;
                if (window > 0) {
                    (void)Qx_WM_SetWindowFocus(static_cast<tQxWmHandle>(window), kswitcher_focus_inactive);
                }
            }
            Switcher_Main_Signal(context, kswitcher_signal_display_off);
            [[fallthrough]];
        case kqx_wm_msg_aod_enter: {
            // Only entering the always-on display remembers the page, and only with no application
            // running and the setting at 1. On page 2, for example, 2 is saved, the clock appears
            // after 10 ms and leaving goes back to page 2. Page 0 is stored as 0, which means
            // nothing to restore.
            if (msg->code == kqx_wm_msg_aod_enter && !app_running) {
                uint32_t available = 0;
                (void)prv_get(context, kqx_system_setting_aod_app_available, &available, sizeof(available));
                if (available == 1) {
                    data->saved_grid_page = Switcher_GetCurrentPage(context);
                    if (data->saved_grid_page != 0) {
                        prv_arm(data->aod_page_timer, kAodPageMs, "_handleWMMessage", __LINE__);
                    }
                }
            }
            // Pause and always-on entry both start the countdown, with the longer delay for a
            // running application. Wake-up stops it.
            prv_arm(data->return_to_clock_timer, app_running ? kReturnToClockAppMs : kReturnToClockMs,
                    "_handleWMMessage", __LINE__);
            return kqx_msg_not_handled;
        }
        case kqx_wm_msg_resume:
            // This test must come before the disarm below. A timer that still runs means the
            // display was off for less than the delay, and the charger state is then not sent
            // again.
            if (!Qx_Vos_TimerIsEnabled(data->return_to_clock_timer)) {
                uint32_t charger = 0;
                (void)Qxpub_Charger_GetState(&charger);
                (void)Qxgui_Popups_SetChargerState(static_cast<uint8_t>(charger), 1);
            }
            (void)Qxgui_PopupMgr_SetDisplayOn(true);
            Switcher_Main_Signal(context, kswitcher_signal_display_on);
            [[fallthrough]];
        case kqx_wm_msg_aod_exit:
            prv_disarm(data->return_to_clock_timer, "_handleWMMessage", __LINE__);
            prv_disarm(data->aod_page_timer, "_handleWMMessage", __LINE__);
            // Only leaving the always-on display restores the page; a resume just stops the
            // timers.
            if (msg->code == kqx_wm_msg_aod_exit && data->saved_grid_page != 0) {
                Switcher_GoToPage(context, data->saved_grid_page);
            }
            return kqx_msg_not_handled;
        case kqx_wm_msg_touch: return prv_touch(context, data, msg);
        case kqx_wm_msg_button: return prv_button(context, data, msg);
        case kqx_wm_msg_snapshot_done: {
            uint8_t success = 0;
            memcpy(&success, msg->data, sizeof(success));
            if (success == 0) {
                prv_record("_handleWMMessage", "msg->snapshot.success", __LINE__);
            }
            // Success or not, the surface is freed and the transition is told of the event, so a
            // failed snapshot does not keep the transition waiting.
            prv_release_snapshot(data);
            (void)Switcher_CheckTransition(context, 4);
            return kqx_msg_not_handled;
        }
        case kqx_wm_msg_glue_signal: {
            uint64_t value = 0;
            memcpy(&value, msg->data, sizeof(value));
            // One signal value is reserved for the popup manager and is used up here. All others
            // go to the screens and stay open for further handling.
            if (value == kQxPopupSignalCode) {
                Qxgui_PopupMgr_HandleSignal();
                return kqx_msg_handled;
            }
            Switcher_Screens_OnSignal(context, value);
            return kqx_msg_not_handled;
        }
        default: return kqx_msg_not_handled;
    }
}

// Runs before each frame. It places the clock face's window, collects the state for
// Switcher_Window_ComputeFrame and applies the answer to surfaces, windows and focus. Input
// handlers change only state, and its effect on the windows becomes visible here.
void _onPrePaint(tQxGuiAppContext* context) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    const uint32_t front = Qx_Gui_Launcher_GetForegroundAppId();
    // Id 0 and kSwitcherNoApp both mean that no application is in front; the window handle then
    // stays 0 and the window calls below are skipped.
    const bool front_valid = front >= 1 && front < kSwitcherNoApp;
    const bool front_is_clock = front_valid && front == data->running_clock_id;
    const tQxWmHandle front_window = front_valid ? static_cast<tQxWmHandle>(Qx_Gui_Launcher_GetAppWindow(front)) : 0;
    if (front_is_clock) {
        // The face has its own window, which must lie exactly where the clock widget is. It is
        // moved on each frame so that it follows the widget.
        tQxWmRect rect = {};
        QX_CHECK_AT(
            SwitcherWidget_GetClockPositionAndSize(context, &rect.x, &rect.y, &rect.width, &rect.height) == kqx_ok,
            kQxSource, __LINE__);
        if (front_window > 0) {
            (void)Qx_WM_SetWindowRect(front_window, &rect);
        }
    }
    // Until the view has loaded no frame is computed and the stored flags stay as they are.
    if (data->view_loaded != 0) {
        uint32_t aod_available = 0;
        (void)prv_get(context, kqx_system_setting_aod_app_available, &aod_available, sizeof(aod_available));
        tSwitcherFrameInput in = {};
        in.front_valid = front_valid;
        in.front_is_clock = front_is_clock;
        in.clock_state = front_is_clock ? Switcher_GetClockState(context) : 0;
        in.tray_or_qs_shown = data->tray_shown != 0 || data->quick_settings_shown != 0;
        in.aod_active = Qx_WM_IsAodActive();
        in.transition = Switcher_CheckTransition(context, 0);
        in.popup_displayed = Qxgui_PopupMgr_IsPopupDisplayed();
        in.tray_shown_unstacked = prv_tray_unstacked(data);
        in.aod_app_available = aod_available != 0;
        in.popup_state_bit27 = (Qxgui_PopupMgr_GetState() & kqx_popupmgr_base_hidden) != 0;
        // Carries the previous result into the decision, together with a redraw request that the
        // snapshot timer may have added since.
        in.prev_flags = data->presentation_flags;
        tSwitcherFrame frame = {};
        QX_CHECK_AT(Switcher_Window_ComputeFrame(&in, &frame) == kqx_ok, kQxSource, __LINE__);
        // Comes before the transfer below, which expects the background slot to be empty and
        // records a failure if it is not.
        if (frame.release_desktop_bg) {
            prv_release_desktop_background(data);
        }
        if (frame.apply) {
            // An applied frame ends the snapshot's life as a snapshot: it either becomes the
            // desktop background or is freed.
            if (data->snapshot_to_desktop != 0) {
                prv_transfer_snapshot(data);
            } else {
                prv_release_snapshot(data);
            }
            (void)Switcher_CheckTransition(context, 4);
            // The window calls that switch resuming, visibility and opacity run only when the
            // flags differ from the last frame. Focus, further down, is set on each applied frame.
            if (frame.changed) {
                const uint8_t resumed = (frame.flags & kSwitcherFlagFrontResumed) != 0 ? 1 : 0;
                if (front_window > 0 && Qx_WM_SetWindowResumed(front_window, resumed) != kqx_ok) {
                    prv_record("_onPrePaint", "status == kqx_ok", __LINE__);
                }
                // During a transition the view's visibility is left to the transition.
                if ((frame.flags & kSwitcherFlagTransition) == 0) {
                    SetVisible(context, (frame.flags & kSwitcherFlagViewVisible) != 0);
                }
                // The switcher's window lies above every application: while the
                // front window is resumed it must let that window show through
                // (opaque over it, it would hide the application in front).
                if (Qx_WM_SetWindowOpaque(appCommon_GetWindow(context), resumed != 0 ? 0 : 1) != kqx_ok) {
                    prv_record("_onPrePaint", "status == kqx_ok", __LINE__);
                }
                if ((frame.flags & kSwitcherFlagTransition) == 0 && data->launch_request_time != 0) {
                    // A launch is being timed and its transition is over. Flags of exactly 4 or 6
                    // stamp the first paint, which the next paint message reports. With any other
                    // flags and an application in front the measurement is dropped; with nothing
                    // in front it goes on waiting.
                    if (frame.flags == 4 || frame.flags == 6) {
                        data->first_paint_time = prv_stamp();
                    } else if (front_valid) {
                        data->launch_request_time = 0;
                    }
                }
            }
            if (front_window > 0 && Qx_WM_SetWindowFocus(front_window, frame.focus) != kqx_ok) {
                prv_record("_onPrePaint", "status == kqx_ok", __LINE__);
            }
            // Stored last, as the comparison and the calls above belong to the change from the old
            // flags to the new.
            data->presentation_flags = frame.flags;
        }
    }
    if (context->paused != 0) {
        (void)glueSignalMainThread(context->glue, kGlueSignalResume);
    }
}

// ---- dispatch ----

eQxStatus _onMessage(tQxGuiAppContext* context, uint16_t type, uint16_t subtype, const void* payload) {
    // The end of the top-swipe animation is a window notice without a window
    // message (the framework hands it on without a payload): nothing to route.
    if (type == kqx_msg_window && subtype == kTopSwipeEndSubtype) {
        return kqx_msg_not_handled;
    }
    // The one notice that comes without a payload has returned above, so from here on each case
    // may read its payload; a null one stops the program.
    QX_CHECK_AT(context != nullptr && payload != nullptr, kQxSource, __LINE__);
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    const auto fallthrough = [&]() { return Qxgui_PopupMgr_HandleMessage(type, subtype, payload); };
    switch (type) {
        case kqx_msg_bt:
            if (subtype == 12) {
                // Subtype 12 starts the scan timer only if it is idle, so a repeated notice does
                // not delay the next step. Subtype 14 stops it. The expiry advances the simulated
                // scan in _handleTimerMessage.
                if (!Qx_Vos_TimerIsEnabled(data->bt_scan_timer) &&
                    Qx_Vos_TimerEnableRelClock(data->bt_scan_timer, kqx_Sec) != kqx_ok) {
                    prv_record("_onMessage", "status == kqx_ok", __LINE__);
                }
            } else if (subtype == 14) {
                prv_disarm(data->bt_scan_timer, "_onMessage", __LINE__);
            }
            return fallthrough();
        case kqx_msg_charger:
        case kqx_msg_battery:
            // The battery library gets the event first; the popup manager sees only what the
            // library did not handle.
            if (Qxapps_Lib_BatteryEvent(context, type, subtype) == kqx_msg_handled) {
                return kqx_msg_handled;
            }
            return fallthrough();
        case kqx_msg_hrm:
            if (subtype == kHrmCalibrationSuccess) {
                prv_CalibrationHandleSuccess(context, data);
            }
            (void)Qxapps_Lib_HeartRateHandleMessage(context, subtype, payload);
            return fallthrough();
        case kqx_msg_launcher:
            if (subtype == kqx_launcher_msg_to_foreground || subtype == kqx_launcher_msg_to_background) {
                return kqx_msg_handled;
            }
            if (subtype == kqx_launcher_msg_state) {
                return _handleLauncherMessage(context, payload);
            }
            return fallthrough();
        case kqx_msg_timer:
            // The timer subtypes from calibration startup to today reload are tested as one range.
            // A new timer needs a number inside it, or its expiry goes to the popup manager
            // instead of _handleTimerMessage.
            if (subtype == kswitcher_timer_return_to_clock ||
                (subtype >= kswitcher_timer_calibration_startup && subtype <= kswitcher_timer_today_reload)) {
                return _handleTimerMessage(context, subtype, payload);
            }
            if (subtype == kSwitcherStartupNotice) {
                Switcher_Screens_OnStartupNotice(context);
                return kqx_msg_handled;
            }
            return fallthrough();
        case kMsgTimeChanged: {
            tSwitcherAppData* data = Switcher_Main_GetAppData(context);
            (void)settings_scheduler_HandleTimeChange(data->scheduler_timer, &data->scheduler);
            (void)glueSignalMainThread(context->glue, kGlueSignalResume);
            return kqx_msg_handled;
        }
        case kqx_msg_appmgr: {
            tQxAppmgrNotice notice = {};
            // Copied out to read the application's type. Both handlers below see every notice, and
            // the type decides whose answer counts: for type 20 the service manager's, otherwise
            // the application manager's. A notice that goes unhandled reaches the popup manager.
            memcpy(&notice, payload, sizeof(notice));
            const eQxStatus own = Switcher_AppMgr_HandleMesssage(context, subtype, payload);
            // JavaScript services belong to the service supervisor, which answers for them.
            const int32_t service = Switcher_ServiceMgr_HandleMesssage(context, subtype, payload);
            const eQxStatus result =
                notice.app_type == 20 ? (service == kqx_msg_handled ? kqx_msg_handled : kqx_msg_not_handled) : own;
            return result == kqx_msg_handled ? kqx_msg_handled : fallthrough();
        }
        case kqx_msg_appfiletransfer:
            if (subtype == 0) {
                uint32_t app_id = 0;
                memcpy(&app_id, payload, sizeof(app_id));
                Switcher_AppMgr_FileArrived(context, app_id);
            }
            return fallthrough();
        case kqx_msg_payment:
            // Subtype 6 unlocks and ends here, while 7 locks and also goes to the popup manager.
            // Subtype 8 means off the wrist and 9 back on it; the off-wrist service reports the
            // same pair as 3 and 4 further down.
            if (subtype == 6) {
                Switcher_UnlockDevice(context);
                return kqx_msg_handled;
            }
            if (subtype == 7) {
                Switcher_LockDevice(context);
                return fallthrough();
            }
            if (subtype == 8 || subtype == 9) {
                (void)Qxgui_PopupMgr_SetOffWrist(subtype == 8);
                return kqx_msg_handled;
            }
            return fallthrough();
        case kqx_msg_sleep_state: (void)Qxgui_PopupMgr_SetSleepDetected(subtype == 1); return kqx_msg_handled;
        case kqx_msg_offwrist:
            if (subtype == 3 || subtype == 4) {
                (void)Qxgui_PopupMgr_SetOffWrist(subtype == 3);
                return kqx_msg_handled;
            }
            return fallthrough();
        case kqx_msg_qa_command:
            if (subtype == 40) {
                (void)Qxgui_PopupMgr_HandleDebugCommand(payload, sizeof(tQxPopupMgrDebugRequest), context, data->view);
                return kqx_msg_handled;
            }
            return fallthrough();
        case kqx_msg_settings:
            if (subtype == 0) {
                return _handleSettingsMessage(context, payload);
            }
            return fallthrough();
        case kqx_msg_window: {
            // The handlers work on this copy, which lets prv_touch rewrite the touch's subtype.
            tQxWmMsg msg = {};
            memcpy(&msg, payload, sizeof(msg));
            const eQxStatus rc = _handleWMMessage(context, &msg);
            // Unhandled messages are offered to the popup manager only within this range of codes.
            // The others go back to the caller with the handler's own result.
            if (rc == kqx_msg_not_handled && msg.code >= kqx_wm_msg_aod_enter && msg.code <= kqx_wm_msg_cover) {
                return fallthrough();
            }
            if (msg.code == kqx_wm_msg_touch) {
                // A swipe rewritten to a touch's end reaches the view as such.
                memcpy(const_cast<void*>(payload), &msg, sizeof(msg));
            }
            return rc;
        }
        case kqx_msg_app_timeout:
            if (subtype == 2) {
                uint32_t word = 0;
                // Subtype 2 carries the launcher's new timeout value. Subtype 1 starts the
                // 120-second countdown, but only for a paused switcher with an application running
                // and timeouts enabled.
                memcpy(&word, payload, sizeof(word));
                (void)Qx_Gui_Launcher_SetAppTimeoutValue(word);
            } else if (subtype == 1 && Qxsys_AppTimeout_IsEnabled() && context->paused != 0 && prv_app_running(data)) {
                prv_arm(data->return_to_clock_timer, kReturnToClockAppMs, "_handleAppTimeoutMessage", __LINE__);
            }
            return fallthrough();
        case kqx_msg_swipe: {
            // With the payment application in front, the swipe is not turned into a shortcut.
            if (prv_uuid_of(Qx_Gui_Launcher_GetForegroundAppId(), kAppIdPayments)) {
                return fallthrough();
            }
            if ((subtype & 2u) != 0 && !Switcher_CheckTransition(context, 0) &&
                Qxgui_Popups_IsImplicitPaymentOnScreen() && data->touch_mode != kswitcher_touch_swallow) {
                uint32_t words[2] = {};
                // Bit 1 of the subtype must be set to get here, and bit 0 chooses the argument:
                // subtype 2 passes the payload's second word, subtype 3 passes 0.
                memcpy(words, payload, sizeof(words));
                (void)Qxgui_PopupMgr_TriggerShortcut(8, (subtype & 1u) != 0 ? 0 : words[1]);
            }
            return fallthrough();
        }
        case kqx_msg_comms_indicator:
            if (subtype == 0) {
                uint32_t state = 0;
                memcpy(&state, payload, sizeof(state));
                if (state <= 2) {
                    // The signals count downwards from state 0, so state 2 sends
                    // kswitcher_signal_comms_0 - 2. The three signal values must stay consecutive,
                    // and larger states send nothing.
                    Switcher_Main_Signal(context, kswitcher_signal_comms_0 - state);
                }
            }
            return fallthrough();
        default: return fallthrough();
    }
}

// The switcher's heap is one static block, handed out for any request it can hold.
alignas(16) uint8_t s_heap[kSwitcherHeapSize];
// Each request that fits gets the same address, so the block can serve only one heap at a time. A
// larger request gets a null pointer.
void* prv_heap_alloc(size_t size) { return size <= sizeof(s_heap) ? s_heap : nullptr; }

// Ties the callbacks of this file to the application framework. private_size has to cover
// tSwitcherAppData, which Switcher_Main_GetAppData checks on each call.
tQxGuiAppDescriptor prv_make_descriptor() {
    tQxGuiAppDescriptor d = {};
    d.created = _onCreate;
    d.pre_frame_tick = _onPrePaint;
    d.exit = Switcher_Main_OnDestroy;
    d.message = _onMessage;
    d.early_message = Switcher_Settings_HandleMessage;
    d.language_changed = Switcher_Main_OnLanguageChanged;
    d.language = Switcher_Lang_SwitcherRecord();
    d.private_size = sizeof(tSwitcherAppData);
    d.heap_alloc = prv_heap_alloc;
    d.queue_depth = 50;
    d.view_mode = 1;
    d.document = Switcher_GetDocument();
    return d;
}

// Filled during static initialisation, so the functions it calls for document and language record
// must work before _onCreate has run.
const tQxGuiAppDescriptor s_descriptor = prv_make_descriptor();

}  // namespace

const tQxGuiAppDescriptor* Switcher_GetAppDescriptor() { return &s_descriptor; }

const PELUapplicationDefinition* Switcher_Main_GetUiDefinition() {
    return static_cast<const PELUapplicationDefinition*>(Switcher_GetDocument());
}

// The data models' trees live on the switcher's UI heap while a file is read.
struct tSwitcherModelHeap {
    // Must stay the first member: prv_model_alloc and prv_model_free receive a pointer to it and
    // cast that back to the whole record to find the glue.
    tQxSmoAllocator allocator;
    tQxGuiGlueContext* glue;
};

static void* prv_model_alloc(tQxSmoAllocator* allocator, size_t size) {
    auto* heap = reinterpret_cast<tSwitcherModelHeap*>(allocator);
    return glueAllocMemory(heap->glue, QX_GUI_APP_KIND_BUFFER, size);
}

static void prv_model_free(tQxSmoAllocator* allocator, void* pointer) {
    auto* heap = reinterpret_cast<tSwitcherModelHeap*>(allocator);
    (void)glueFreeMemory(heap->glue, pointer);
}

// Returns an allocator whose memory comes from the context's glue. The glue pointer is refreshed
// on each call, so a recreated switcher does not allocate from its predecessor's. Without a
// context or glue the result is null.
tQxSmoAllocator* Switcher_Main_GetModelHeap(const tQxGuiAppContext* context) {
    // One switcher runs on one thread, so one record serves it.
    static tSwitcherModelHeap s_heap = {{prv_model_alloc, prv_model_free}, nullptr};
    if (context == nullptr || context->glue == nullptr) {
        return nullptr;
    }
    s_heap.glue = context->glue;
    return &s_heap.allocator;
}

// The single way to the shared data block. It stops the program on a missing context, on a
// descriptor whose private area is too small for the block and on a missing block, so callers use
// the result without a check.
tSwitcherAppData* Switcher_Main_GetAppData(const tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, __LINE__);
    QX_CHECK_AT(context->descriptor != nullptr && context->descriptor->private_size >= sizeof(tSwitcherAppData),
                kQxSource, __LINE__);
    auto* data = static_cast<tSwitcherAppData*>(appCommon_GetPrivateData(context));
    QX_CHECK_AT(data != nullptr, kQxSource, __LINE__);
    return data;
}

void Switcher_Main_Signal(tQxGuiAppContext* context, uint32_t value) {
    // A missing context or glue drops the signal silently, so callers need not check whether the
    // main thread can be reached.
    if (context != nullptr && context->glue != nullptr) {
        (void)glueSignalMainThread(context->glue, value);
    }
}

// Word 0 switches notifications as a whole; bits 0 and 1 of word 1 suppress them during exercise
// and sleep. The words {1, 2} thus allow notifications, also during exercise, but not during
// sleep. An unreadable setting is fatal here, unlike the quiet modes.
void Switcher_Main_ApplyNotificationSetting(tQxGuiAppContext* context) {
    uint32_t words[2] = {};
    uint32_t length = 0;
    QX_CHECK_AT(Qx_SettingsMgr_Get(context->settings_h, kqx_system_setting_notifications, words, sizeof(words),
                                   &length) == kqx_ok,
                kQxSource, __LINE__);
    (void)Qxgui_PopupMgr_SetNotifDisabled(words[0] == 0);
    (void)Qxgui_PopupMgr_SetNotifSuppressedExercise((words[1] & 1u) != 0);
    (void)Qxgui_PopupMgr_SetNotifSuppressedSleep((words[1] & 2u) != 0);
}

void Switcher_Main_SetTrayTransparent(tQxGuiAppContext* context, bool requested) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    // The tray's view comes with the widget tray; without it the tray stays solid.
    if (data->tray_view == nullptr) {
        data->tray_transparent = 0;
        return;
    }
    (void)requested;
    data->tray_transparent = 0;
}

// Decides what starts first. The firmware version is compared with the stored one; a difference
// updates the store, and a stored first number of 0 leads to the first-time application. In all
// other cases, and if that launch fails, the clock starts.
void Switcher_Main_RunStartupLaunch(tQxGuiAppContext* context) {
    // The desktop reports no start-up launch request, crash restart or failed reset.
    uint16_t now[3] = {};
    QX_CHECK_AT(Qxpub_Version_GetFirmware(nullptr, &now[0], &now[1], &now[2]) == kqx_ok, kQxSource, __LINE__);
    uint16_t stored[3] = {};
    QX_CHECK_AT(SwitcherStore_Get(kswitcher_store_cur_fw_version, stored, sizeof(stored)) == kqx_ok, kQxSource,
                __LINE__);
    if (memcmp(now, stored, sizeof(now)) != 0) {
        // The old version is saved as the previous one before the current entry is overwritten. On
        // the next start both versions agree and this block is skipped.
        QX_CHECK_AT(SwitcherStore_Set(kswitcher_store_prev_fw_version, stored, sizeof(stored)) == kqx_ok, kQxSource,
                    __LINE__);
        QX_CHECK_AT(SwitcherStore_Set(kswitcher_store_cur_fw_version, now, sizeof(now)) == kqx_ok, kQxSource, __LINE__);
        uint8_t built[16] = {};
        uint8_t ftu = 0;
        // A first number of 0 marks a store without a real version. With stored {4, 1, 0} and a
        // newer firmware the store is still updated, but the clock starts. The application must
        // also be installed.
        if (stored[0] == 0 && Qxutil_AppInfo_AppIdToUuid(kAppIdFirstTimeUse, built) == kqx_ok &&
            Qxsys_Appmgr_GetAppIndexByUuid(built, &ftu) == kqx_ok && Qx_Gui_Launcher_IsInstalled(ftu)) {
            char argument[] = "FTU";
            char* argv[2] = {argument, nullptr};
            const eQxStatus rc = Qx_Gui_Launcher_Launch(ftu, 2, kqx_launch_source_switcher, 0, argv);
            // A pending launch counts as started; launching the clock as well would compete with
            // it.
            if (rc == kqx_ok || rc == kqx_pending) {
                return;
            }
        }
    }
    Switcher_LaunchClock(context);
}

// Undoes what an application may have left behind, for faces and other applications alike. An open
// exercise is closed in the settings and the popup manager, and a locked device then gets its lock
// steps again.
void Switcher_Main_ResetAfterApp(tQxGuiAppContext* context) {
    if (Qxgui_PopupMgr_IsExerciseInProgress()) {
        prv_put_zero_or_die(context, kqx_system_setting_exerciseStatus, __LINE__);
        (void)Qxgui_PopupMgr_SetExerciseInProgress(false);
        if (Qxgui_PopupMgr_IsLocked()) {
            Switcher_LockDevice(context);
        }
    }
    if (Qxgui_PopupMgr_IsRelaxInProgress()) {
        prv_put_zero_or_die(context, kqx_system_setting_relaxStatus, __LINE__);
    }
    (void)Qxpub_Button_UpdateSensitivity();
    prv_put_zero_or_die(context, kqx_system_setting_airplane_mode, __LINE__);
    // Back at zero, the next entry into the always-on display no longer remembers the page, unless
    // an application sets this again.
    prv_put_zero_or_die(context, kqx_system_setting_aod_app_available, __LINE__);
    (void)Qx_WM_SetCoverGestureEnabled(1);
    (void)Qx_WM_ResetButtonEventFlags();
    (void)Qxpub_Button_SetDoublePressMode(0);
}
