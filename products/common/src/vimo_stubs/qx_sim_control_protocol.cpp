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
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "qx_sim_control_protocol.cpp";

static tQxVosMutex s_resp_mutex;  // "SimCtlRespHdl": the requests waiting for the client's result
static bool s_initialised = false;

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

int32_t Qx_SimControlProtocol_HandleResult(tQxJsonRpcCtx* ep, int32_t id, const char* result,
                                           uint32_t result_length, void* user) {
    (void)ep;
    (void)id;
    (void)result;
    (void)result_length;
    (void)user;
    return 0;
}

// ---- application objects ----

static eQxStatus prv_write_app(uint32_t app_index, char* out, uint32_t size, bool full) {
    uint8_t uuid[16];
    char uuid_text[40];
    uint64_t build_id = 0;
    char name[QXSYS_APPMGR_NAME_SIZE + 1] = {};
    char escaped[2 * sizeof(name) * 3];
    bool preinstalled = false;
    if (Qxsys_Appmgr_GetAppUuidByIndex(app_index, uuid) != kqx_ok ||
        Qxsys_Appmgr_GetBuildId(app_index, &build_id) != kqx_ok ||
        (full && Qxsys_Appmgr_IsPreinstalled(app_index, &preinstalled) != kqx_ok)) {
        return QxStatus(3);
    }
    eQxStatus named = Qxsys_Appmgr_GetAppName(app_index, name);
    if (named != kqx_ok && named != QxStatus(768)) {
        return QxStatus(3);
    }
    Qx_Uuid_ToString(uuid, uuid_text);
    int n = snprintf(out, size, "{\"uuid\":\"%s\",\"buildID\":\"%016llX\"", uuid_text,
                     static_cast<unsigned long long>(build_id));
    if (named == kqx_ok) {
        Qx_Json_EscapeString(escaped, sizeof(escaped), name, true);
        n += snprintf(out + n, n < static_cast<int>(size) ? size - n : 0, ",\"name\":%s", escaped);
    }
    if (full) {
        n += snprintf(out + n, n < static_cast<int>(size) ? size - n : 0, ",\"isBuiltin\":%s",
                      preinstalled ? "true" : "false");
    }
    n += snprintf(out + n, n < static_cast<int>(size) ? size - n : 0, "}");
    return n < static_cast<int>(size) ? kqx_ok : QxStatus(3);
}

eQxStatus Qx_SimControlProtocol_WriteAppInfo(uint32_t app_index, char* out, uint32_t size) {
    return prv_write_app(app_index, out, size, true);
}

eQxStatus Qx_SimControlProtocol_WriteAppRef(uint32_t app_index, char* out, uint32_t size) {
    return prv_write_app(app_index, out, size, false);
}
