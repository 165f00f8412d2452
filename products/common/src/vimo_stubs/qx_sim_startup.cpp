#include "products/common/src/vimo_stubs/qx_sim_startup.h"

#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_public_api/qxpub_dictation.h"

#include <dirent.h>
#include <malloc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/runjs/src/runjs_app.h"
#include "products/common/src/qx_apps/runjs/shared_js_app.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/popups/qx_popup_halvon_asst.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgHvCmdTable.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgVaCmdTable.h"
#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "products/common/src/qx_gui/qx_gui_system_app.h"
#include "products/common/src/qx_gui/qx_gui_thread.h"
#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_mfgtest/qxsys_mfgPopupCmdTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgNotifCmdTable.h"
#include "products/common/src/qx_apps/popups/qx_popup_call.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server.h"
#include "products/common/src/vimo_stubs/qx_sim_resources.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimScriptTable.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/qx_apps/popups/qx_popups_shortcut.h"
#include "qx_private/qx_public_api/qxpubdnt_app.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_app_pelu.h"
#include "qx_private/qx_gui/qx_gui_tool_hooks.h"
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgAppCmdTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgGfxCmdTable.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_service/qx_service_button.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_service/qx_service_stdio.h"
#include "qx_private/qx_service/qx_service_user_tutorial.h"
#include "qx_private/qx_gui/qx_wm.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"
#include "qx_private/qx_switchboard/qx_switchboard_ttl.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_system/qxsys_devbridge_debug.h"
#include "qx_private/qx_system/qxsys_exercise_history.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_system/qxsys_mftest.h"
#include "qx_private/qx_system/qxsys_notification.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/pelulib/strlcat.h"

// Fatal lines name the entry point's source, which is what the logs have always shown.
static constexpr char kQxSource[] = "qx_app_entry_point_sim.cpp";
static constexpr char kMain[] = "main";
// Restart request of the alarm manager; no named message type carries it.
static constexpr uint16_t kAlarmRestartMsgType = 22;

tQxSimOptions qx_sim_options = {};
char qx_sim_autotest_input[QX_SIM_AUTOTEST_INPUT_SIZE] = {};

#define QX_SIM_THREAD_ROW(name, entry, stack, priority)                                 \
    {                                                                                   \
        0, name, entry, stack, priority, 0, static_cast<uint8_t>(QXAPPID_SYSTEM), 1, {} \
    }

// Names are kept to the 11 characters the thread table compares.
const tQxVosThreadDesc qx_sim_thread_table[QX_SIM_THREAD_COUNT] = {
    QX_SIM_THREAD_ROW("VOSTimers", Qx_VosTimers_Service, 256, 10),
    QX_SIM_THREAD_ROW("MftestRxDri", Qx_Mftest_RunRxThread, 7000, 18),
    QX_SIM_THREAD_ROW("MftestTxDri", Qx_Mftest_RunTxThread, 1536, 14),
    QX_SIM_THREAD_ROW("SerialPoll", Qx_SerialPoll_Thread, 1536, 14),
    QX_SIM_THREAD_ROW("Display", Qx_ServiceDisplay_thread, 1536, 14),
    QX_SIM_THREAD_ROW("ServiceThre", Qx_ServiceThread_Thread, 2048, 14),
    QX_SIM_THREAD_ROW("GUI", Qx_Gui_ThreadMain, 1408, 14),
    QX_SIM_THREAD_ROW("DeveloperBr", Qx_DeveloperBridge_Thread, 4000, 14),
    QX_SIM_THREAD_ROW("SimWebSocke", Qx_WebSocket_Thread, 4000, 14),
    QX_SIM_THREAD_ROW("SimControlS", Qx_SimControlServer_Thread, 4000, 14),
    QX_SIM_THREAD_ROW("SimControlS", Qx_SimControlServer_NotifyThread, 4000, 14),
    QX_SIM_THREAD_ROW("JsServices", Qx_JsServices_Thread, 3000, 14),
};

static tQxVosBytePool s_byte_pool;
static std::atomic<tQxSimStepHook> s_step_hook{nullptr};
static std::atomic<tQxServiceDispatchHook> s_dispatch_hook{nullptr};

void Qx_Sim_SetStepHook(tQxSimStepHook hook) { s_step_hook.store(hook); }

static void prv_step(uint32_t step) {
    tQxSimStepHook hook = s_step_hook.load();
    if (hook != nullptr) {
        hook(step);
    }
}

// ---- command line ----

static int prv_find(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], option) == 0) {
            return i;
        }
    }
    return 0;
}

// The option's value, or null (with the expects-an-argument line when asked) when
// the option is absent or stands last.
static const char* prv_value(int argc, char** argv, const char* option, bool report_missing, bool* present) {
    int i = prv_find(argc, argv, option);
    if (present != nullptr) {
        *present = i != 0;
    }
    if (i == 0) {
        return nullptr;
    }
    if (i + 1 >= argc) {
        if (report_missing) {
            Qx_Print_Format("%s: %s expects an argument\r\n", kMain, option);
        }
        return nullptr;
    }
    return argv[i + 1];
}

eQxStatus Qx_Sim_ParseOptions(int argc, char** argv, tQxSimOptions* out) {
    if (out == nullptr || argv == nullptr) {
        return kqx_invalid_param;
    }
    *out = tQxSimOptions{};
    out->script_delay_ms = QX_SIM_DEFAULT_SCRIPT_DELAY_MS;
    out->control_port = QX_SIM_DEFAULT_CONTROL_PORT;

    if (prv_find(argc, argv, "--simulator-app-autotest") != 0) {
        out->app_autotest = 1;
        Qx_Print_Format("%s: running app in app autotest mode\n", kMain);
    }
    // Processed after app autotest so that it wins when both are given.
    if (prv_find(argc, argv, "--simulator-autotest") != 0) {
        out->app_autotest = 0;
        out->view_autotest = true;
        Qx_Print_Format("%s: running app in autotest mode\r\n", kMain);
    }
    const char* value = prv_value(argc, argv, "--simulator-script", true, nullptr);
    if (value != nullptr) {
        out->script = value;
    }
    value = prv_value(argc, argv, "--simulator-alias-script", true, nullptr);
    if (value != nullptr) {
        out->alias_script = value;
    }
    value = prv_value(argc, argv, "--simulator-script-delay", true, nullptr);
    if (value != nullptr) {
        int delay = atoi(value);
        if (delay >= 1) {
            out->script_delay_ms = delay;
        } else {
            Qx_Print_Format("%s: invalid --simulator-script-delay argument (%s)\r\n", kMain, value);
        }
    }
    out->script_abort_on_error = prv_find(argc, argv, "--simulator-script-abort-on-error") != 0;
    value = prv_value(argc, argv, "--simulator-locale", true, nullptr);
    if (value != nullptr) {
        out->locale = value;
    }
    value = prv_value(argc, argv, "--simulator-autotest-input", true, nullptr);
    if (value != nullptr) {
        out->autotest_input = value;
    }
    // The tail after the last "--args" that still has something after it.
    for (int i = argc - 2; i >= 1; --i) {
        if (strcmp(argv[i], "--args") == 0) {
            out->app_args = &argv[i + 1];
            out->app_arg_count = argc - i - 1;
            break;
        }
    }
    out->vfs_overlay_root = prv_value(argc, argv, "--vfs-overlay-root", false, nullptr);
    out->headless = prv_find(argc, argv, "--headless") != 0;

    bool host_given = false;
    bool port_given = false;
    const char* host = prv_value(argc, argv, "--simulator-control-host", false, &host_given);
    const char* port = prv_value(argc, argv, "--simulator-control-port", false, &port_given);
    out->control_host = host != nullptr ? host : "127.0.0.1";
    out->control_server = host_given || port_given;
    if (port != nullptr) {
        // Cutting a bad port to 16 bits would quietly serve some other port; a
        // test tool must not end up talking to whatever listens there.
        // Port 0 lets the system choose; the start-up line names the port taken.
        char* end = nullptr;
        long long number = strtoll(port, &end, 10);
        if (end != port && *end == '\0' && number >= 0 && number <= 65535) {
            out->control_port = static_cast<uint16_t>(number);
        } else {
            Qx_Print_Format("%s: invalid --simulator-control-port argument (%s)\r\n", kMain, port);
            out->control_server = false;
        }
    }
    return kqx_ok;
}

// ---- start-up ----

static void prv_set_autotest_input(const tQxSimOptions* options) {
    if (options->autotest_input != nullptr) {
        pelu_strlcpy(qx_sim_autotest_input, options->autotest_input, sizeof(qx_sim_autotest_input));
    } else {
        char root[256] = {};
        Qx_Vfs_GetRootPath(root);
        pelu_strlcpy(qx_sim_autotest_input, root, sizeof(qx_sim_autotest_input));
        size_t len = strlen(qx_sim_autotest_input);
        if (len == 0 || qx_sim_autotest_input[len - 1] != '/') {
            pelu_strlcat(qx_sim_autotest_input, "/", sizeof(qx_sim_autotest_input));
        }
        pelu_strlcat(qx_sim_autotest_input, "apps", sizeof(qx_sim_autotest_input));
    }
    DIR* dir = opendir(qx_sim_autotest_input);
    if (dir == nullptr) {
        Qx_Print_Format("%s(ERROR): AUTOTEST_INPUT path %s does not exist or is not a directory\r\n", kMain,
                        qx_sim_autotest_input);
        return;
    }
    closedir(dir);
    Qx_Vfs_SetAutotestInputDir(qx_sim_autotest_input);
    if (setenv("AUTOTEST_INPUT", qx_sim_autotest_input, 1) == 0) {
        Qx_Print_Format("%s(%d): AUTOTEST_INPUT=%s\r\n", kMain, 585, qx_sim_autotest_input);
    } else {
        Qx_Print_Format("%s(ERROR): failed to defined AUTOTEST_INPUT\r\n", kMain);
    }
}

// The upper layers' answers to calls the lower ones make through hooks.
static void prv_assert_sink(const char* line) { pelu_log("%s", line); }

static void prv_post_redisplay(void* glue_context) { gluePostRedisplay(static_cast<PELUglueContext*>(glue_context)); }

static bool prv_display_streaming() { return Qx_SimControlServer_GetChannelState() == kqx_simctl_streaming_frames; }

static const tQxVosI18nSysStrings kSwitcherStrings = {Switcher_Strings_Bind, Switcher_Strings_Get,
                                                      Switcher_Strings_GetIndexed, Switcher_Strings_Count};

// The JavaScript runtime reaches the developer bridge and the control server
// through these.
static eQxStatus prv_js_console_message(uint32_t kind, const char* text) {
    const tQxDevBridgeConsoleMsg msg = {1, nullptr, 0, 0, kind, text};
    return Qxpub_DeveloperBridge_SendConsoleMessage(&msg);
}
static int32_t prv_js_bridge_state() {
    int32_t state = 0;
    return Qxpub_DeveloperBridge_GetState(&state) == kqx_ok ? state : 0;
}
static eQxStatus prv_js_console_at(uint32_t kind, const char* source, int32_t line, int32_t column, const char* text) {
    const tQxDevBridgeConsoleMsg msg = {0, source, line, column, kind, text};
    return Qxpub_DeveloperBridge_SendConsoleMessage(&msg);
}
static eQxStatus prv_js_trace(uint32_t kind, const char* text, uint64_t frame_count, char* const* sources,
                              const uint32_t* lines, const uint32_t* columns) {
    const tQxDevBridgeTraceMsg msg = {kind,
                                      text,
                                      frame_count,
                                      sources,
                                      reinterpret_cast<const int32_t*>(lines),
                                      reinterpret_cast<const int32_t*>(columns)};
    return Qxpub_DeveloperBridge_SendTraceMessage(&msg);
}
// The service supervisor starts services through the process manager and tells
// the developer bridge when one closes.
static void prv_service_console(uint32_t kind, const char* text) { prv_js_console_message(kind, text); }
// The supervisor has sent the exit request; a script that never returns is
// stopped so that the service can take it, and the kill waits for its thread
// (on the supervisor's own thread, never the launcher's).
static eQxStatus prv_service_kill(uint32_t process) {
    Qxapp_RunJs_InterruptService();
    if (!Qxsys_ProcessMgr_WaitEnded(process, QX_PROCESS_KILL_WAIT_MS)) {
        (void)Qxsys_ProcessMgr_KillProcess(process);
    }
    return kqx_ok;
}
static const tQxServiceLauncherHooks kServiceLauncherHooks = {Qxsys_ProcessMgr_CreateProcess,
                                                              prv_service_kill,
                                                              Qxsys_ProcessMgr_ReleaseProcess,
                                                              Qxsys_ProcessMgr_RegisterExitQueue,
                                                              Qxpub_DeveloperBridge_NotifyLifecycle,
                                                              prv_service_console,
                                                              nullptr};

static const tQxPlumoportHostHooks kJsHostHooks = {Qxpub_DeveloperBridge_SendEvalResult,
                                                   Qxpub_DeveloperBridge_NotifyLifecycle,
                                                   prv_js_console_message,
                                                   prv_js_bridge_state,
                                                   Qx_SimControlServer_NotifyAppStatus,
                                                   prv_js_console_at,
                                                   prv_js_trace,
                                                   Qxpub_DeveloperBridge_HeapSnapshotReady};

static eQxStatus prv_notify_app_status(const void* record) {
    Qx_SimControlServer_NotifyAppStatus(static_cast<const uint32_t*>(record));
    return kqx_ok;
}

static eQxStatus prv_devbridge_console(uint32_t kind, uint32_t severity, const char* text) {
    tQxDevBridgeConsoleMsg msg = {};
    msg.from_host = static_cast<uint8_t>(kind);
    msg.kind = severity;
    msg.message = text;
    return Qxpub_DeveloperBridge_SendConsoleMessage(&msg);
}

static eQxStatus prv_devbridge_lifecycle(uint32_t app_id, uint32_t kind) {
    return Qxpub_DeveloperBridge_NotifyLifecycle(app_id, kind);
}

// The application event log takes its kind and subtype as bytes.
static eQxStatus prv_app_log_event(uint32_t kind, uint32_t subtype, const void* data, uint32_t length) {
    return Qxpubdnt_App_LogEvent(static_cast<uint8_t>(kind), static_cast<uint8_t>(subtype), data, length);
}

static const tQxGuiToolHooks kGuiToolHooks = {Qx_MfgSimXml_LockGuiContextHook, Qx_MfgSimXml_UnlockGuiContext,
                                              prv_notify_app_status,           Qx_MfgApp_GetDebugElementId,
                                              Qxpub_DeveloperBridge_GetState,  prv_devbridge_console,
                                              prv_devbridge_lifecycle,         prv_app_log_event,
                                              Qxpubdnt_App_DebugCommandResult};

// Set once the window's close has asked the system application to stop.
static std::atomic<bool> s_window_closed{false};

static eQxStatus prv_window_closed() {
    s_window_closed.store(true);
    return Qx_Gui_Launcher_RequestStop();
}

// The system application's end is the process's end.
static void prv_system_exit(int32_t status) {
    fflush(nullptr);
    Qx_ServiceStdio_TerminalRestore();
    _exit(status);
}

static const tQxMfgGfxSystemAppOps kMfgSystemAppOps = {Qx_Gui_SystemApp_Shutdown, Qx_Gui_SystemApp_IsRunning,
                                                       Qx_Gui_SystemApp_Launch};

static void* prv_app_context() { return Qx_Gui_App_GetAppContext(); }
static void* prv_system_context() { return Qx_Gui_App_GetSystemContext(); }
static PELUview* prv_top_view(void* context) {
    return Qx_Gui_App_GetTopView(static_cast<const tQxGuiAppContext*>(context));
}
static int32_t prv_context_window(void* context) {
    return appCommon_GetWindow(static_cast<const tQxGuiAppContext*>(context));
}
static const tQxMfgSimXmlGuiOps kMfgSimXmlGuiOps = {Qxgui_PopupMgr_IsAppRunning, prv_app_context, prv_system_context,
                                                    prv_top_view, prv_context_window};

static const tQxMfgPopupCatalogue kMfgPopupCatalogue = {Qxgui_Popups_GetDescriptor, Qxgui_Popups_TriggerShortcut};

// The live Call popup as the console's "popup_call" rows edit it.
static bool prv_mfg_call_fields(tQxMfgCallPopupFields* out) {
    tQxPopupCallData* d = Qx_PopupSwitchboardCommon_GetState();
    if (d == nullptr) {
        return false;
    }
    static_assert(sizeof(d->slot1.number.text) == QX_MFG_CALL_NUMBER_SIZE, "the console's number size");
    static_assert(sizeof(d->ended_text) == QX_MFG_CALL_ENDED_SIZE, "the console's ended-call text size");
    *out = tQxMfgCallPopupFields{&d->state,         &d->call_count,         &d->answer_pending,   &d->on_hold,
                                 &d->battery_level, &d->battery_overridden, d->slot1.number.text, d->slot2.number.text,
                                 d->ended_text,     &d->slot1.start_time};
    return true;
}
static void prv_mfg_call_set_timeout(uint32_t ms) {
    tQxPopupContext* context = Qxgui_PopupMgr_GetQueuedContext(&g_qx_popup_call);
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_SetTimeout(context, ms);
    }
}
static void prv_mfg_call_request(uint32_t bits) {
    tQxPopupContext* context = Qxgui_PopupMgr_GetQueuedContext(&g_qx_popup_call);
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_SetRequest(context, bits);
    }
}
static const tQxMfgNotifPopupOps kMfgNotifPopupOps = {Qxgui_Popups_SetPendingRecordId, prv_mfg_call_fields,
                                                      prv_mfg_call_set_timeout, prv_mfg_call_request};

static void prv_install_hooks(const tQxSimOptions* options) {
    Qx_MfgPopup_SetCatalogue(&kMfgPopupCatalogue);
    Qx_MfgNotif_SetPopupOps(&kMfgNotifPopupOps);
    Qx_GfxDriver_SetDisplayFill(Qx_ServiceSdl_FillFrameRect);
    Qx_MfgSimXml_SetGuiOps(&kMfgSimXmlGuiOps);
    Qx_MfgGfx_SetSystemAppOps(&kMfgSystemAppOps);
    Qx_MfgSimXml_SetRootTable(qxsys_mfgCmdTable);
    Qx_GuiTools_SetHooks(&kGuiToolHooks);
    Qxgui_Popups_SetDebugChannel(Qxpubdnt_App_SendDebugCommand, Qxpubdnt_App_DebugCommandResult);
    Qxgui_PopupHalvon_SetQueueSource(Switcher_GetAppQueue);
    Qx_MfgHv_SetShortcutRequest(Qxgui_Popups_RequestHalvonAssistantShortcut);
    Qx_MfgVa_SetShortcutRequest(Qxgui_Popups_RequestVoiceAssistantShortcut);
    Qx_Gui_App_SetUiOps(Qx_Gui_App_PeluUiOps(), 0);
    Qx_Gui_App_SetUiOps(Qx_Gui_App_PeluUiOps(), 1);
    Qx_Widgets_Install();
    Qx_Gui_SystemApp_SetExitHook(prv_system_exit);
    Qx_Gui_SystemApp_SetFirstAppArgs(options->app_args);
    Qx_Plumoport_SetHostHooks(&kJsHostHooks);
    Qx_DebugLog_SetAssertSink(prv_assert_sink);
    Qx_ServiceSdl_SetRedisplayHook(prv_post_redisplay);
    Qx_ServiceSdl_SetFrameStream(prv_display_streaming, Qx_SimControlServer_SendFrame);
    Qx_AppFileTransferOutgoing_SetStagedHook(Qx_SimControlServer_NotifyAppCommFile);
    Qxsys_PkgMgr_SetFontsChangedHook(Qx_Gui_Fonts_Changed);
    Qx_Vos_I18n_SetSysStrings(&kSwitcherStrings);
    Qx_ServiceKey_SetStopHook(prv_window_closed);
    Qxsys_ProcessMgr_SetAppRunner(Qxapp_RunJs_Main);
    Qxsys_ProcessMgr_SetServiceRunner(Qxapp_RunJs_ServiceEntry);
    Qxsys_ProcessMgr_SetStopHook(Qxapp_RunJs_StopProcess);
    Qxsys_ProcessMgr_SetStandbyHooks(Qxapp_RunJs_PrepareStandby, Qxapp_RunJs_DiscardStandby);
    Qxsys_ServiceLauncher_SetHooks(&kServiceLauncherHooks);
    Qxapp_RunJs_SetFramework(Qxapp_RunJs_GuiFramework());
    Qx_Mftest_SetRootTable(qxsys_mfgCmdTable);
    const tQxMftestStartup startup = {options->locale, options->script, options->alias_script,
                                      options->script_delay_ms};
    Qx_Mftest_SetStartup(&startup);
    // The console's first line may act on the screen or store a notification:
    // it waits for the system application, which the screen and the string
    // bundles belong to.
    Qx_Mftest_SetReadyWait(Qx_Gui_SystemApp_WaitReady);
    Qx_MfgSim_SetAbortOnError(options->script_abort_on_error);
    Qxgui_PopupsShortcut_SetAutotestReader([] { return simulator_app_autotest; });
}

eQxStatus Qx_Sim_Startup(const tQxSimOptions* options) {
    // Loading the GL driver is most of the window's creation; it runs while the
    // steps before the window do.
    Qx_ServiceSdl_PreloadDriver();
    prv_install_hooks(options);
    QxGuiGlue_InstallLocaleHooks();
    prv_step(1);
    Qx_MfgSimXml_Init();
    prv_step(2);
    srand(Qx_Vos_GetTicksMs());
    prv_step(3);
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    prv_step(4);
    if (options->vfs_overlay_root != nullptr) {
        Qx_Vfs_SetOverlayRoot(options->vfs_overlay_root);
    }
    prv_step(5);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    prv_step(6);
    prv_set_autotest_input(options);
    prv_step(7);
    Qx_Vos_Init(nullptr);  // ends the process itself when its tables cannot be made
    prv_step(8);
    Qx_SimResources_CheckLayout();
    Qxsys_InitTracking_Init();
    prv_step(9);
    Qx_Vos_BytePoolCreate(&s_byte_pool, "byte pool 0", nullptr, 0xFFFFFFFFu);
    prv_step(10);
    Qx_Kv_Init();
    prv_step(11);
    // The services reach the window manager's display and button calls through hooks.
    Qx_WM_InstallServiceHooks();
    Qx_ServiceDisplay_Init();
    prv_step(12);
    Qxsys_PkgMgr_Init();
    Qxsys_PkgMgr_LoadInstallResults();
    prv_step(13);
    Qx_SettingsMgr_Init();
    prv_step(14);
    Qxsys_Appmgr_Startup();
    prv_step(15);
    Qx_UserAlarms_Init();
    prv_step(16);
    Qx_ServiceUserTutorial_Init();
    prv_step(17);
    Qx_ServiceLocation_Init();
    prv_step(18);
    Qx_ServiceSensorHub_Init();
    prv_step(19);
    Qx_JsRepl_Init();
    prv_step(20);
    Qx_DeveloperBridgeProtocol_Init();
    prv_step(21);
    Qx_AppData_Init();
    prv_step(22);
    Qx_AppComm_Init();
    prv_step(23);
    Qx_AppFileTransfer_Init();
    prv_step(24);
    Qxsys_Goals_Init();
    prv_step(25);
    Qx_HeartRateZones_Init();
    prv_step(26);
    Qxsys_ExerciseHistory_Init();
    prv_step(27);
    Qxsys_Notif_Init();
    prv_step(28);
    Qx_ServiceKey_Init();
    prv_step(29);
    Qxsys_ServiceThread_CreateQueue();
    prv_step(30);
    Qx_Switchboard_EarlyInit();
    Qx_Switchboard_Init();
    Qxsys_ClusterStorage_Init();
    // One dictation at a time for applications and the dictation popup.
    if (Qxpub_Dictation_Init() != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: dictation could not be set up", "Qx_Sim_Start");
    }
    prv_step(31);
    eQxStatus rc = Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, options->headless);
    if (rc != kqx_ok) {
        return rc;
    }
    prv_step(32);
    tQxVosThreadHandle handles[QX_SIM_THREAD_COUNT] = {};
    for (uint32_t i = 0; i < QX_SIM_THREAD_COUNT; ++i) {
        Qx_Vos_ThreadCreate(&qx_sim_thread_table[i], nullptr, &handles[i]);
    }
    for (uint32_t i = 0; i < QX_SIM_THREAD_COUNT; ++i) {
        Qx_Vos_ThreadStart(handles[i]);
    }
    prv_step(33);
    Qxsys_InitTracking_SetStage(kqx_init_stage_main);
    Qxsys_InitTracking_SetStage(kqx_init_stage_location);
    return kqx_ok;
}

// How long the end of the event loop waits for the system application's own end.
static constexpr uint32_t kSystemEndLimitMs = 30000;

int Qx_Sim_Main(int argc, char** argv) {
    // The software GL driver allocates and frees megabytes each frame. With
    // glibc's default thresholds that memory goes back to the kernel at the end
    // of a frame and the next frame faults it in again page by page, which cost
    // more than the drawing. Keep up to 64 MiB of freed heap, and serve blocks
    // of up to 32 MiB from the heap rather than from fresh mappings.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Before the window system puts its own signal handlers in: at a terminal,
    // every way the process ends gives the terminal its modes back.
    Qx_ServiceStdio_TerminalInit();
    Qx_Sim_ParseOptions(argc, argv, &qx_sim_options);
    simulator_app_autotest = qx_sim_options.app_autotest;
    // The views under AUTOTEST_INPUT are rendered by the system application,
    // whose UI starts with the rest of the system.
    Qx_Gui_App_SetSystemAutotest(qx_sim_options.view_autotest ? 1 : 0);
    eQxStatus rc = Qx_Sim_Startup(&qx_sim_options);
    if (rc != kqx_ok) {
        return static_cast<int>(rc);
    }
    prv_step(34);
    Qxsys_InitTracking_WaitAll();
    prv_step(35);
    if (qx_sim_options.control_server) {
        // The line tells a test tool where to connect, so it is only printed for a
        // server that really listens.
        eQxStatus started = Qx_SimControlServer_Start(qx_sim_options.control_host, qx_sim_options.control_port);
        if (started == kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "Simulator control server starting on %s:%d",
                        qx_sim_options.control_host, static_cast<int>(Qx_SimControlServer_GetPort()));
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Simulator control server not started on %s:%d (status %d)",
                        qx_sim_options.control_host, qx_sim_options.control_port, static_cast<int>(started));
        }
    }
    prv_step(36);
    Qxsys_AppIdle_SystemUp();
    // The first application's thread and context are made while the system rests.
    Qxsys_ProcessMgr_StartStandby();
    prv_step(37);
    Qx_ServiceSdl_RunEventLoop();
    prv_step(38);
    Qxsys_ProcessMgr_EndStandby();
    // A closed window has asked the system application to stop, and its
    // thread ends the process once its teardown is done; until then that
    // teardown still leaves the services it subscribed to. It is waited for,
    // not given a fixed pause: with a popup up or on a busy machine it can take
    // longer than any pause chosen. A signal ends the loop with the system
    // application left running, and the process then ends here.
    if (s_window_closed.load()) {
        (void)Qx_Gui_SystemApp_Shutdown(kSystemEndLimitMs);
    } else {
        Qx_Vos_Sleep(500);
    }
    Qx_ServiceKey_Deinit();
    return 0;
}

// ---- "SerialPoll" ----

// Bytes stdio has already taken from the descriptor but nobody has read yet.
static bool prv_stdin_has_buffered() {
#ifdef __GLIBC__
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
#else
    return false;
#endif
}

// Whether standard input has reached its end without taking anything from it:
// a reader that hit the end, or a pipe, socket or terminal that hung up with
// nothing left to read.
static bool prv_stdin_ended() {
    if (feof(stdin)) {
        return true;
    }
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) {
        return false;
    }
    if ((pfd.revents & (POLLHUP | POLLNVAL)) == 0) {
        return false;
    }
    if ((pfd.revents & POLLNVAL) != 0) {
        return true;
    }
    int pending = 0;
    if (ioctl(STDIN_FILENO, FIONREAD, &pending) != 0) {
        pending = 0;
    }
    return pending == 0 && !prv_stdin_has_buffered();
}

void Qx_SerialPoll_Thread(void* arg) {
    bool ended_at_start = false;
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0) {
        int c = getc(stdin);
        if (c == EOF) {
            ended_at_start = true;
        } else {
            ungetc(c, stdin);
        }
    } else if (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLNVAL) != 0) {
        // No standard input at all reads as input that ended before we started.
        ended_at_start = true;
    }
    for (;;) {
        Qx_Vos_Sleep(10);
        Qx_ServiceStdio_Poll();
        if (!ended_at_start && prv_stdin_ended()) {
            fflush(nullptr);
            // Other threads are still running: leave without running destructors
            // under them (nor the exit handlers, so the terminal is restored here).
            // Persistent state is already on disk.
            Qx_ServiceStdio_TerminalRestore();
            _exit(0);
        }
    }
}

// ---- "ServiceThread" ----

static constexpr uint32_t kAnySubtype = 0xFFFFFFFFu;

struct tQxServiceMsg {
    uint16_t type;
    uint16_t subtype;
    uint32_t time;
    const uint8_t* payload;
    uint32_t length;
};

typedef void (*tQxServiceHandlerFn)(const tQxServiceMsg* msg);

struct tQxServiceDispatchRow {
    uint16_t type;
    uint32_t subtype;  // kAnySubtype for every subtype
    const char* name;
    tQxServiceHandlerFn handler;
};

static uint64_t prv_payload_word(const tQxServiceMsg* msg) {
    uint64_t word = 0;
    memcpy(&word, msg->payload, msg->length < sizeof(word) ? msg->length : sizeof(word));
    return word;
}

static uint32_t prv_payload_u32(const tQxServiceMsg* msg) {
    uint32_t value = 0;
    memcpy(&value, msg->payload, msg->length < sizeof(value) ? msg->length : sizeof(value));
    return value;
}

static void prv_button(const tQxServiceMsg* m) { Qx_ServiceButton_HandleMsg(m->type, m->subtype, m->time, m->payload); }
static void prv_app_idle(const tQxServiceMsg* m) {
    Qxsys_AppIdle_HandleAppIdleMsg(static_cast<int16_t>(m->subtype), prv_payload_u32(m));
}
static void prv_settings_changed(const tQxServiceMsg* m) {
    const uint16_t id = static_cast<uint16_t>(prv_payload_u32(m) & 0xFFFF);
    Qx_SettingsMgr_HandleChangeMsg(id);
    // The idle policy follows its settings (backlight delay, always-on display).
    Qxsys_AppIdle_HandleSettingChange(id);
}
static void prv_idle_timer(const tQxServiceMsg* m) { Qxsys_AppIdle_HandleTimerAlarmMsg(m->subtype); }
static void prv_endpoint(const tQxServiceMsg* m) {
    Qx_Switchboard_ServiceEndpointMsg(m->type, m->subtype, m->time, m->payload);
}
static void prv_record_store(const tQxServiceMsg* m) {
    Qx_Switchboard_RecordStore_HandleMsg(m->type, m->subtype, m->time, m->payload);
}
static void prv_alarm(const tQxServiceMsg* m) {
    Qx_AlarmMgr_driver_service(m->type, m->subtype, m->time, prv_payload_word(m));
}
static void prv_scheduler(const tQxServiceMsg* m) {
    Qx_Switchboard_Scheduler_HandleTimer(m->type, m->subtype, m->time, m->payload);
}
static void prv_snooze(const tQxServiceMsg* m) {
    Qx_Switchboard_EndpointSnooze_HandleTimer(m->type, m->subtype, m->time, prv_payload_word(m));
}
static void prv_ttl(const tQxServiceMsg* m) {
    Qx_Switchboard_Ttl_HandleTimer(m->type, m->subtype, m->time, m->payload);
}

static const tQxServiceDispatchRow kServiceDispatch[] = {
    {kqx_msg_button, kAnySubtype, "Qx_ServiceButton_HandleMsg", prv_button},
    {kqx_msg_app_idle, kAnySubtype, "Qxsys_AppIdle_HandleAppIdleMsg", prv_app_idle},
    {kqx_msg_settings_changed, kAnySubtype, "Qx_SettingsMgr_HandleChangeMsg", prv_settings_changed},
    {kqx_msg_switchboard, kAnySubtype, "Qx_Switchboard_ServiceEndpointMsg", prv_endpoint},
    {kqx_msg_switchboard_scheduler, kAnySubtype, "Qx_Switchboard_RecordStore_HandleMsg", prv_record_store},
    {kqx_msg_timer, 5, "Qx_ServiceButton_HandleMsg", prv_button},
    {kqx_msg_timer, 23, "Qx_AlarmMgr_driver_service", prv_alarm},
    {kqx_msg_timer, QX_APP_IDLE_DIM_TIMER_SUBTYPE, "Qxsys_AppIdle_HandleTimerAlarmMsg", prv_idle_timer},
    {kqx_msg_timer, QX_APP_IDLE_OFF_TIMER_SUBTYPE, "Qxsys_AppIdle_HandleTimerAlarmMsg", prv_idle_timer},
    {kqx_msg_timer, 91, "Qx_Switchboard_Scheduler_HandleTimer", prv_scheduler},
    {kqx_msg_timer, 117, "Qx_Switchboard_EndpointSnooze_HandleTimer", prv_snooze},
    {kqx_msg_timer, 122, "Qx_Switchboard_Ttl_HandleTimer", prv_ttl},
    {kAlarmRestartMsgType, 24, "Qx_AlarmMgr_driver_service", prv_alarm},
};

static const tQxServiceDispatchRow* prv_find_row(uint16_t type, uint16_t subtype) {
    for (const tQxServiceDispatchRow& row : kServiceDispatch) {
        if (row.type == type && (row.subtype == kAnySubtype || row.subtype == subtype)) {
            return &row;
        }
    }
    return nullptr;
}

const char* Qx_ServiceThread_FindHandler(uint16_t type, uint16_t subtype) {
    const tQxServiceDispatchRow* row = prv_find_row(type, subtype);
    return row != nullptr ? row->name : nullptr;
}

void Qx_ServiceThread_SetDispatchHook(tQxServiceDispatchHook hook) { s_dispatch_hook.store(hook); }

void Qx_ServiceThread_Thread(void* arg) {
    tQxVosMsgQueueHandle queue = Qxsys_ServiceThread_GetQueue(0);
    static const tQxAlarmMgrHooks kAlarmHooks = {Qx_Gui_Launcher_GetForegroundAppId, Qx_Gui_Launcher_GetAppQueue,
                                                 Switcher_Strings_Get};
    Qx_AlarmMgr_SetHooks(&kAlarmHooks);
    Qx_AlarmMgr_Init(QXAPPID_SWITCHER, queue);
    Qx_ServiceButton_Init(Qx_Vos_GetCurrentProcessId(), queue);
    Qxsys_AppIdle_Init(queue);
    for (;;) {
        uint8_t payload[QX_SIM_SERVICE_QUEUE_MSG_SIZE] = {};
        tQxServiceMsg msg = {};
        msg.payload = payload;
        eQxStatus rc = Qx_Vos_MsgQueueReceive(queue, -1, &msg.type, &msg.subtype, &msg.time, payload, sizeof(payload),
                                              &msg.length);
        if (rc != kqx_ok) {
            continue;
        }
        const tQxServiceDispatchRow* row = prv_find_row(msg.type, msg.subtype);
        tQxServiceDispatchHook hook = s_dispatch_hook.load();
        if (hook != nullptr) {
            hook(msg.type, msg.subtype, row != nullptr ? row->name : nullptr);
        }
        if (row != nullptr) {
            row->handler(&msg);
        }
    }
}

int peluStart(...) {
    Qx_Print_Format("peluStart now a no-op");
    return 0;
}
