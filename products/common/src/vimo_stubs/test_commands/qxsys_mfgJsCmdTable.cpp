#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgJsCmdTable.h"

#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_libs/plumojs/src/api/qx_js_api_version.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_system/qxsys_mftest.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kReplPrompt[] = "JS >> ";
static constexpr uint32_t QX_MFG_REPL_LINE_SIZE = 128;
static constexpr uint8_t QX_MFG_NO_APP = 127;

const tQxMftestCmd qxsys_mfgJsCmdTable[] = {
    {"repl", "\tStart the JS REPL", Qx_MfgCmd_js_repl, 0x11},
    {"heapsnapshot", "Capture a heap snapshot", Qx_MfgCmd_js_heapsnapshot, 0x11},
    {"version", "\tGet the JS SDK version", Qx_MfgCmd_js_version, 0x11},
    {"bridge", "\tDebug Bridge Commands", Qx_MfgMenu_bridge, 0x00},
    {"services", "\tJS Services Commands", Qx_MfgMenu_services, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const tQxMftestCmd qxsys_mfgBridgeCmdTable[] = {
    {"connect", "\tConnect to the debug bridge", Qx_MfgCmd_bridge_connect, 0x00},
    {"disconnect", "\tDisconnect from the debug bridge", Qx_MfgCmd_bridge_disconnect, 0x00},
    {"status", "\tBridge Status", Qx_MfgCmd_bridge_status, 0x00},
    {"log", "\tSend a log to the bridge", Qx_MfgCmd_bridge_log, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const tQxMftestCmd qxsys_mfgServicesCmdTable[] = {
    {"start", "\tStart a service by specified app ID", Qx_MfgCmd_services_start, 0xc2},
    {"stop", "\tStop a service by specified app ID", Qx_MfgCmd_services_stop, 0x22},
    {"list", "\tList all installed services", Qx_MfgCmd_services_list, 0x11},
    {nullptr, nullptr, nullptr, 0},
};

eQxStatus Qx_MfgMenu_bridge(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgBridgeCmdTable, count, words);
}

eQxStatus Qx_MfgMenu_services(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgServicesCmdTable, count, words);
}

// The foreground application when it is a JavaScript one with a queue; else
// the FAIL record is printed and false returned.
static bool prv_js_target(tQxVosMsgQueueHandle* queue) {
    uint8_t app_id = Qx_Gui_Launcher_GetForegroundAppId();
    uint8_t running = QX_MFG_NO_APP;
    if (app_id == QX_MFG_NO_APP && Qx_Gui_Launcher_GetRunningAppId(0, &running) != kqx_ok) {
        // No application runs at all: the system application's home screen
        // is in front.
        app_id = QXAPPID_SWITCHER;
    }
    if (app_id == QX_MFG_NO_APP) {
        Qx_Print_String("No currently running app\r\n");
        Qx_Mftest_Fail(2);
        return false;
    }
    bool is_js = false;
    if (Qxsys_Appmgr_IsJsApp(app_id, &is_js) != kqx_ok || !is_js) {
        Qx_Print_String("Currently running app is not a JS app\r\n");
        Qx_Mftest_Fail(3);
        return false;
    }
    if (Qx_Gui_Launcher_GetAppQueue(app_id, queue) != kqx_ok) {
        Qx_Print_String("Can't find app queue - is the app running?\r\n");
        Qx_Mftest_Fail(4);
        return false;
    }
    return true;
}

eQxStatus Qx_MfgCmd_js_repl(int32_t count, char** words) {
    (void)count;
    (void)words;
    tQxVosMsgQueueHandle queue = 0;
    if (!prv_js_target(&queue)) {
        return kqx_ok;
    }
    for (;;) {
        Qx_Print_String("JerryScript -- Type '!' to exit REPL\r\n\r\n");
        for (;;) {
            if (Qx_JsRepl_Acquire() != kqx_ok) {
                // The application holds the last expression longer than the limit.
                Qx_Print_String("Error: timed out waiting for the application to evaluate\r\n");
                return kqx_ok;
            }
            Qx_Mftest_PrintPrompt(kReplPrompt);
            char line[QX_MFG_REPL_LINE_SIZE] = {};
            Qx_Mftest_ReadLine(sizeof(line), line, kReplPrompt, true);
            if (strcmp(line, "!") == 0) {
                Qx_Print_String("Exiting JerryScript REPL\r\n");
                Qx_JsRepl_Release();
                return kqx_ok;
            }
            Qx_JsRepl_SetExpression(line);
            eQxStatus rc = Qx_Vos_MsgQueueSend(queue, kqx_msg_js_eval, 0, Qx_Vos_GetTicksMs(), nullptr, 0);
            if (rc == kqx_ok) {
                continue;
            }
            Qx_JsRepl_EvalDone();
            if (rc == kqx_queue_full) {
                Qx_Print_String("Could not send to app queue - queue full\r\n");
                break;
            }
            Qx_Print_String("Could not send to app queue - app may be closed\r\n");
            return kqx_ok;
        }
    }
}

eQxStatus Qx_MfgCmd_js_heapsnapshot(int32_t count, char** words) {
    (void)count;
    (void)words;
    tQxVosMsgQueueHandle queue = 0;
    if (!prv_js_target(&queue)) {
        return kqx_ok;
    }
    uint32_t handle = 0;
    eQxStatus rc = Qx_Vos_MsgQueueSend(queue, kqx_msg_heap_snapshot, 0, Qx_Vos_GetTicksMs(), &handle, sizeof(handle));
    if (rc == kqx_queue_full) {
        Qx_Print_String("Could not send to app queue - queue full\r\n");
    } else if (rc != kqx_ok) {
        Qx_Print_String("Could not send to app queue - app may be closed\r\n");
    }
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_js_version(int32_t count, char** words) {
    (void)count;
    (void)words;
    char text[QX_JSAPI_VERSION_TEXT_SIZE] = {};
    Qx_JsAPI_Version_ToString(Qx_JsAPI_Version_GetCurrent(), text, sizeof(text));
    Qx_DebugLog(kQxDebugLogLevel_Always, "JS SDK Version Version: %s", text);
    return kqx_ok;
}

static void prv_connect_usage(const char* word) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "usage: %s [URL]", word);
    Qx_DebugLog(kQxDebugLogLevel_Always, "  If no server specified, will re-use last specified.");
    Qx_DebugLog(kQxDebugLogLevel_Always, "  URL format: wss://relay.example.com:443/bridge/");
}

eQxStatus Qx_MfgCmd_bridge_connect(int32_t count, char** words) {
    int32_t state = 0;
    Qxpub_DeveloperBridge_GetState(&state);
    if (state >= kqx_devbridge_wifi_connecting) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Already connected <%d>", static_cast<int>(state));
        return kqx_ok;
    }
    if (count > 2 || (count == 2 && Qxpub_DeveloperBridge_SetUrl(words[1]) != kqx_ok)) {
        prv_connect_usage(words[0]);
        return kqx_ok;
    }
    eQxStatus rc = Qxpub_DeveloperBridge_Connect();
    if (rc == kqx_invalid_param) {
        prv_connect_usage(words[0]);
    } else if (rc == kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Debug bridge started");
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Failed to start debug bridge");
    }
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_bridge_disconnect(int32_t count, char** words) {
    (void)count;
    (void)words;
    Qxpub_DeveloperBridge_Disconnect();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_bridge_status(int32_t count, char** words) {
    (void)count;
    (void)words;
    int32_t state = 0;
    eQxStatus rc = Qxpub_DeveloperBridge_GetState(&state);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Error getting bridge status: %d", static_cast<int>(rc));
        return kqx_ok;
    }
    const char* name = Qx_DeveloperBridge_StateName(state);
    if (name != nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Bridge Status: %s", name);
    }
    char url[QX_DEVBRIDGE_URL_SIZE] = {};
    Qxpub_DeveloperBridge_GetUrl(url, sizeof(url));
    Qx_DebugLog(kQxDebugLogLevel_Always, "Bridge URL: %s", url);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_bridge_log(int32_t count, char** words) {
    (void)count;
    (void)words;
    if (!Qxpub_DeveloperBridge_IsInitialized()) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Not connected to Debugger");
        return kqx_ok;
    }
    tQxDevBridgeConsoleMsg msg = {1, "app:///path/to/a/file.js", 17, 18, 0, "Test Message"};
    Qxpub_DeveloperBridge_SendConsoleMessage(&msg);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_services_start(int32_t count, char** words) {
    uint32_t app_id = static_cast<uint32_t>(strtoul(words[1], nullptr, 10));
    const char* const* args = count > 2 ? const_cast<const char* const*>(words + 2) : nullptr;
    uint32_t arg_count = count > 2 ? static_cast<uint32_t>(count - 2) : 0;
    Qx_Mftest_Result(Qxsys_ServiceLauncher_Start(app_id, args, arg_count));
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_services_stop(int32_t count, char** words) {
    (void)count;
    uint32_t app_id = static_cast<uint32_t>(strtoul(words[1], nullptr, 10));
    Qx_Mftest_Result(Qxsys_ServiceLauncher_RequestStop(app_id));
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_services_list(int32_t count, char** words) {
    (void)count;
    (void)words;
    uint32_t index = 0;
    eQxStatus rc = Qxsys_Appmgr_GetFirstInstalled(&index);
    while (rc == kqx_ok) {
        if (index < 1 || index > QXAPPID_LAST_SYSTEM) {
            Qx_Mftest_Pass();
            return kqx_ok;
        }
        char name[QXSYS_APPMGR_NAME_SIZE] = {};
        bool running = false;
        if (Qxsys_Appmgr_GetAppName(index, name) == kqx_ok &&
            Qxsys_ServiceLauncher_IsRunning(index, &running) == kqx_ok) {
            Qx_Mftest_Data(3, "Id", static_cast<uint32_t>(kqx_mftest_u8), static_cast<int>(index), "Name",
                           static_cast<uint32_t>(kqx_mftest_text), name, "State",
                           static_cast<uint32_t>(kqx_mftest_text), running ? "RUNNING" : "STOPPED");
        }
        rc = Qxsys_Appmgr_GetNextInstalled(index, &index);
    }
    if (rc == kqx_appmgr_not_installed) {
        Qx_Mftest_Pass();
    } else {
        Qx_Mftest_Result(rc);
    }
    return kqx_ok;
}
