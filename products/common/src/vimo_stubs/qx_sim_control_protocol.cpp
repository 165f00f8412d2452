#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_display_brightness_sim.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "qx_sim_control_protocol.cpp";

static constexpr uint8_t QX_SIMCTL_NO_APP = 127;
static constexpr uint32_t QX_SIMCTL_LAUNCH_WAITS = 11;
static constexpr uint32_t QX_SIMCTL_TERMINATE_FOR_RELAUNCH = 5;
static constexpr uint32_t QX_SIMCTL_RELAUNCH_ANIMATION = 4;

static tQxVosMutex s_resp_mutex;  // "SimCtlRespHdl": the requests waiting for the client's result
static bool s_initialised = false;

static const char kQxSimCtlCapabilities[] =
    "{\"displayDimensions\":{\"w\":336,\"h\":336},\"capabilities\":{\"protocol\":{\"maxMessageSize\":524288},"
    "\"display\":{\"imageFormat\":\"ARGB8888\",\"variableBrightness\":true,\"onOff\":true},\"gps\":true,"
    "\"barometer\":true,\"accelerometer\":true,\"gyroscope\":true,\"orientation\":true,\"hrm\":true,"
    "\"bodypresence\":true}}";

void Qx_SimControlProtocol_Init() {
    if (!s_initialised) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_resp_mutex, "SimCtlRespHdl") == kqx_ok, kQxSource, __LINE__);
        s_initialised = true;
    }
}

// ---- messages to the client ----

// Bridge states -7..4 by state + 7; the Wi-Fi states never occur here.
static const char* const kQxSimCtlBridgeNames[] = {
    "unauthorized", "reconnectBackoff", nullptr, nullptr, nullptr, nullptr, "websocketError",
    "disconnected", "connecting", "connecting", "connected", "initialized",
};

void Qx_SimControlProtocol_NotifyDevBridgeStatus(tQxJsonRpcCtx* ep) {
    int32_t state = kqx_devbridge_disconnected;
    Qxpub_DeveloperBridge_GetState(&state);
    int32_t index = state + 7;
    QX_CHECK_AT(index >= 0 && index < static_cast<int32_t>(sizeof(kQxSimCtlBridgeNames) / sizeof(char*)) &&
                    kQxSimCtlBridgeNames[index] != nullptr,
                kQxSource, __LINE__);
    char params[128];
    if (state == kqx_devbridge_websocket_failed) {
        uint16_t code = 0;
        Qxpub_DeveloperBridge_GetCloseCode(&code);
        snprintf(params, sizeof(params), "{\"status\":\"%s\",\"closeCode\":%u}", kQxSimCtlBridgeNames[index],
                 static_cast<unsigned>(code));
    } else {
        snprintf(params, sizeof(params), "{\"status\":\"%s\"}", kQxSimCtlBridgeNames[index]);
    }
    Qx_JsonRpc_SendNotification(ep, "devbridge.status", params);
}

void Qx_SimControlProtocol_NotifyDisplayStatus(tQxJsonRpcCtx* ep) {
    bool aod = false;
    QX_CHECK_AT(Qx_WM_GetAodActive(&aod) == kqx_ok, kQxSource, __LINE__);
    bool on = Qxpub_Display_IsOn() && !aod;
    uint8_t level = Qxpub_Backlight_GetBrightness();
    char brightness[16];
    if (level == 255) {
        snprintf(brightness, sizeof(brightness), "\"auto\"");
    } else {
        snprintf(brightness, sizeof(brightness), "%g", level / 100.0);
    }
    char params[128];
    snprintf(params, sizeof(params), "{\"on\":%s,\"aodActive\":%s,\"stayOn\":%s,\"brightness\":%s}",
             on ? "true" : "false", aod ? "true" : "false", Qxpub_Display_IsStayOn() ? "true" : "false",
             brightness);
    Qx_JsonRpc_SendNotification(ep, "display.status", params);
}

void Qx_SimControlProtocol_Dispatch(tQxJsonRpcCtx* ep, uint16_t type, uint16_t subtype, const uint8_t* payload,
                                    uint32_t length) {
    (void)payload;
    (void)length;
    switch (type) {
        case kqx_msg_window:
            if (subtype == 20 || subtype == 21) {
                Qx_SimControlProtocol_NotifyDisplayStatus(ep);
            }
            break;
        case kqx_msg_display:
            Qx_SimControlProtocol_NotifyDisplayStatus(ep);
            break;
        case kqx_msg_devbridge:
            Qx_SimControlProtocol_NotifyDevBridgeStatus(ep);
            break;
        default:
            break;
    }
}

// ---- requests ----

// The running application is started again, so that the new client sees it start.
static void prv_relaunch_running_app() {
    uint8_t running = QX_SIMCTL_NO_APP;
    if (Qx_Gui_Launcher_GetRunningAppId(0, &running) != kqx_ok || running == QX_SIMCTL_NO_APP) {
        return;
    }
    Qxpub_Backlight_Poke();
    if (Qx_Gui_Launcher_Launch(running, 0, QX_SIMCTL_RELAUNCH_ANIMATION, 0, nullptr) ==
        QxStatus(QX_SIMCTL_LAUNCH_WAITS)) {
        if (Qx_Gui_Launcher_GetRunningAppId(0, &running) == kqx_ok) {
            Qx_Gui_Launcher_RequestTerminateApp(running, QX_SIMCTL_TERMINATE_FOR_RELAUNCH);
        }
    }
}

static int32_t prv_initialize(tQxJsonRpcCtx* ep, const char* id, const char* params) {
    if (params == nullptr) {
        return QX_JSONRPC_INVALID_PARAMS;
    }
    Qx_SimControlServer_EnableFrames();
    Qx_JsonRpc_SendResult(ep, id, kQxSimCtlCapabilities);
    Qx_SimControlProtocol_NotifyDevBridgeStatus(ep);
    Qx_SimControlProtocol_NotifyDisplayStatus(ep);
    prv_relaunch_running_app();
    return 0;
}

int32_t Qx_SimControlProtocol_HandleRequest(tQxJsonRpcCtx* ep, const char* id, const char* method,
                                            const char* params, uint32_t params_length, void* user) {
    (void)params_length;
    (void)user;
    if (strcmp(method, "initialize") == 0) {
        return prv_initialize(ep, id, params);
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Unknown request method: %s %s", method, params != nullptr ? params : "");
    return QX_JSONRPC_METHOD_NOT_FOUND;
}

int32_t Qx_SimControlProtocol_HandleNotification(tQxJsonRpcCtx* ep, const char* method, const char* params,
                                                 uint32_t params_length, void* user) {
    (void)ep;
    (void)params_length;
    (void)user;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Unknown notification method: %s %s", method,
                params != nullptr ? params : "");
    return QX_JSONRPC_METHOD_NOT_FOUND;
}

int32_t Qx_SimControlProtocol_HandleResult(tQxJsonRpcCtx* ep, int32_t id, const char* result,
                                           uint32_t result_length, void* user) {
    (void)ep;
    (void)id;
    (void)result;
    (void)result_length;
    (void)user;
    return 0;
}
