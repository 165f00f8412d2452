#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_display_brightness_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_util/qxutil_base64.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_sim_control_protocol.cpp";

static constexpr uint8_t QX_SIMCTL_NO_APP = 127;
static constexpr uint8_t QX_SIMCTL_FIRST_SYSTEM_APP = 112;
static constexpr uint8_t QX_SIMCTL_LAST_APP_ID = 126;
static constexpr uint16_t QX_SIMCTL_LAUNCHER_STATUS = 101;
static constexpr uint16_t QX_SIMCTL_APPCOMM_FILE = 0xFFFF;
static constexpr uint16_t QX_SIMCTL_APPCOMM_TO_PHONE = 2;
static constexpr uint32_t QX_SIMCTL_FILE_IN_PROGRESS = 1;
static constexpr uint32_t QX_SIMCTL_FILE_SENT = 2;

// A request of ours that waits for the client's result.
typedef void (*tQxSimCtlResultFn)(tQxJsonRpcCtx* ep, int32_t id, const char* result, uint32_t length, uint16_t file_id);
struct tQxSimCtlPendingResponse {
    tQxSimCtlPendingResponse* next;
    uint32_t request_id;
    tQxSimCtlResultFn handler;
    uint16_t file_id;
};

static tQxVosMutex s_resp_mutex;  // "SimCtlRespHdl": the pending list
static bool s_initialised = false;
static tQxSimCtlPendingResponse* s_pending = nullptr;
// The application last reported started; its stops are reported.
static uint8_t s_started_app = QX_SIMCTL_NO_APP;

// ---- messages to the client ----

// Bridge states -7..4 by state + 7; the Wi-Fi states never occur here.
static const char* const kQxSimCtlBridgeNames[] = {
    "unauthorized",   "reconnectBackoff", nullptr,      nullptr,      nullptr,     nullptr,
    "websocketError", "disconnected",     "connecting", "connecting", "connected", "initialized",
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
             on ? "true" : "false", aod ? "true" : "false", Qxpub_Display_IsStayOn() ? "true" : "false", brightness);
    Qx_JsonRpc_SendNotification(ep, "display.status", params);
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
        return kqx_error;
    }
    eQxStatus named = Qxsys_Appmgr_GetAppName(app_index, name);
    if (named != kqx_ok && named != kqx_kv_key_not_found) {
        return kqx_error;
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
    return n < static_cast<int>(size) ? kqx_ok : kqx_error;
}

eQxStatus Qx_SimControlProtocol_WriteAppInfo(uint32_t app_index, char* out, uint32_t size) {
    return prv_write_app(app_index, out, size, true);
}

eQxStatus Qx_SimControlProtocol_WriteAppRef(uint32_t app_index, char* out, uint32_t size) {
    return prv_write_app(app_index, out, size, false);
}

// ---- the pending list ----

void Qx_SimControlProtocol_Init() {
    if (!s_initialised) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_resp_mutex, "SimCtlRespHdl") == kqx_ok, kQxSource, __LINE__);
    } else {
        tQxVosLock lock(&s_resp_mutex);
        while (s_pending != nullptr) {
            tQxSimCtlPendingResponse* next = s_pending->next;
            free(s_pending);
            s_pending = next;
        }
    }
    s_pending = nullptr;
    s_started_app = QX_SIMCTL_NO_APP;
    s_initialised = true;
}

int32_t Qx_SimControlProtocol_HandleResult(tQxJsonRpcCtx* ep, int32_t id, const char* result, uint32_t result_length,
                                           void* user) {
    (void)user;
    if (!s_initialised) {
        return 0;
    }
    tQxVosLock lock(&s_resp_mutex);
    for (tQxSimCtlPendingResponse** link = &s_pending; *link != nullptr; link = &(*link)->next) {
        tQxSimCtlPendingResponse* record = *link;
        if (record->request_id == static_cast<uint32_t>(id)) {
            record->handler(ep, id, result, result_length, record->file_id);
            *link = record->next;
            free(record);
            break;
        }
    }
    return 0;
}

// ---- notifications and requests of ours ----

static const char* const kQxSimCtlTerminationReasons[] = {
    "ERROR_UNKNOWN",
    "ERROR_JS_OUT_OF_MEMORY",
    "ERROR_JS_SYSCALL",
    "ERROR_JS_REF_COUNT_LIMIT",
    "ERROR_JS_DISABLED_BYTE_CODE",
    "ERROR_JS_FAILED_INTERNAL_ASSERTION",
};

void Qx_SimControlProtocol_NotifyAppRunStatus(tQxJsonRpcCtx* ep, uint16_t subtype, const uint32_t* record) {
    (void)subtype;
    uint32_t app_id = record[0];
    uint32_t state = record[1];
    uint32_t reason = record[3];
    if (app_id >= QX_SIMCTL_FIRST_SYSTEM_APP && app_id <= QX_SIMCTL_LAST_APP_ID) {
        return;
    }
    const char* status = nullptr;
    char details[96] = "";
    if (state == 5) {
        status = "started";
    } else if ((state == 0 || state == 7) && app_id == s_started_app) {
        status = "stopped";
    } else if (state == 9) {
        status = "terminated_forcefully";
        const char* name = reason < sizeof(kQxSimCtlTerminationReasons) / sizeof(char*)
                               ? kQxSimCtlTerminationReasons[reason]
                               : kQxSimCtlTerminationReasons[0];
        snprintf(details, sizeof(details), ",\"details\":{\"reason\":\"%s\"}", name);
    } else {
        return;
    }
    char object[256];
    // The application may be gone by now (removed meanwhile): nothing to report.
    if (Qx_SimControlProtocol_WriteAppInfo(app_id, object, sizeof(object)) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "app.status for application %u dropped: it is no longer known",
                    static_cast<unsigned>(app_id));
        return;
    }
    if (state == 5) {
        s_started_app = static_cast<uint8_t>(app_id);
    }
    char params[512];
    snprintf(params, sizeof(params), "{\"app\":%s,\"status\":\"%s\"%s}", object, status, details);
    Qx_JsonRpc_SendNotification(ep, "app.status", params);
}

void Qx_SimControlProtocol_NotifyAppInstallStatus(tQxJsonRpcCtx* ep, uint16_t kind, const uint8_t* uuid) {
    const char* status = kind == 1 ? "installed" : kind == 3 ? "uninstalled" : kind == 7 ? "upgraded" : nullptr;
    if (status == nullptr) {
        return;
    }
    uint8_t index = 0;
    char object[256];
    if (Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) != kqx_ok ||
        Qx_SimControlProtocol_WriteAppRef(index, object, sizeof(object)) != kqx_ok) {
        if (kind != 3) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "app.status %s dropped: the application is no longer known", status);
            return;
        }
        // The system application's answer lets the removal go on, so it may be
        // done before this announcement is written: the client still hears of
        // it, by the application's UUID.
        char uuid_text[40];
        Qx_Uuid_ToString(uuid, uuid_text);
        snprintf(object, sizeof(object), "{\"uuid\":\"%s\"}", uuid_text);
    }
    char params[384];
    snprintf(params, sizeof(params), "{\"status\":\"%s\",\"app\":%s}", status, object);
    Qx_JsonRpc_SendNotification(ep, "app.status", params);
}

void Qx_SimControlProtocol_SendSensorState(tQxJsonRpcCtx* ep, const char* sensor, const char* options, bool start) {
    char params[256];
    snprintf(params, sizeof(params), "{\"sensor\":\"%s\",\"options\":%s}", sensor, options);
    uint32_t id = 0;
    Qx_JsonRpc_SendRequest(ep, start ? "sensor.start" : "sensor.stop", params, &id);
}

static void prv_sensor_on_off(tQxJsonRpcCtx* ep, const char* sensor, uint16_t subtype) {
    if (subtype <= 1) {
        Qx_SimControlProtocol_SendSensorState(ep, sensor, "{}", subtype == 0);
    }
}

void Qx_SimControlProtocol_SendMotionSensorState(tQxJsonRpcCtx* ep, uint16_t type, uint16_t subtype,
                                                 const uint8_t* payload) {
    const char* sensor = type == kqx_msg_gyroscope       ? "gyroscope"
                         : type == kqx_msg_orientation   ? "orientation"
                         : type == kqx_msg_accelerometer ? "accelerometer"
                                                         : nullptr;
    QX_CHECK_AT(sensor != nullptr, kQxSource, __LINE__);
    if (subtype == 0) {
        int32_t frequency = 0;
        memcpy(&frequency, payload, sizeof(frequency));
        char options[48];
        snprintf(options, sizeof(options), "{\"frequency\":%d}", static_cast<int>(frequency));
        Qx_SimControlProtocol_SendSensorState(ep, sensor, options, true);
    } else if (subtype == 1) {
        Qx_SimControlProtocol_SendSensorState(ep, sensor, "{}", false);
    }
}

void Qx_SimControlProtocol_SendMessagingMessage(tQxJsonRpcCtx* ep, uint16_t subtype, const uint8_t* payload) {
    if (subtype != QX_SIMCTL_APPCOMM_TO_PHONE) {
        return;
    }
    uint32_t handle = 0;
    memcpy(&handle, payload + 24, sizeof(handle));
    tQxAppDataInfo info = {};
    QX_CHECK_AT(Qx_AppData_GetInfo(handle, &info) == kqx_ok, kQxSource, __LINE__);
    uint64_t size = info.element_count * info.element_size;
    uint8_t* bytes = static_cast<uint8_t*>(malloc(size + 1));
    QX_CHECK_AT(bytes != nullptr, kQxSource, __LINE__);
    uint64_t read = 0;
    QX_CHECK_AT(Qx_AppData_Read(handle, 0, bytes, size, &read) == kqx_ok && read == size, kQxSource, __LINE__);
    Qx_AppData_Release(handle);
    size_t encoded_size = static_cast<size_t>((size + 2) / 3 * 4 + 1);
    size_t params_size = encoded_size + 16;
    char* params = static_cast<char*>(malloc(params_size));
    QX_CHECK_AT(params != nullptr, kQxSource, __LINE__);
    int head = snprintf(params, params_size, "{\"payload\":\"");
    size_t appended = 0;
    QX_CHECK_AT(Qxutil_Base64_EncodeAppend(params, params_size - 3, params + head, &appended, bytes,
                                           static_cast<size_t>(size)) == 0,
                kQxSource, __LINE__);
    snprintf(params + head + appended, params_size - head - appended, "\"}");
    uint32_t id = 0;
    Qx_JsonRpc_SendRequest(ep, "appcomm.messaging.message", params, &id);
    free(params);
    free(bytes);
    QX_CHECK_AT(Qx_AppComm_Poll() == kqx_ok, kQxSource, __LINE__);
}

static void prv_file_sent(tQxJsonRpcCtx* ep, int32_t id, const char* result, uint32_t length, uint16_t file_id) {
    (void)ep;
    (void)id;
    (void)result;
    (void)length;
    Qx_AppFileTransferOutgoing_NotifyApp(file_id, QX_SIMCTL_FILE_SENT);
}

void Qx_SimControlProtocol_SendAppCommFile(tQxJsonRpcCtx* ep, uint16_t file_id, uint32_t app_id, const char* host_path,
                                           const char* file_name) {
    char object[256];
    if (Qx_SimControlProtocol_WriteAppRef(app_id, object, sizeof(object)) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "appcomm.file for application %u dropped: it is no longer known",
                    static_cast<unsigned>(app_id));
        return;
    }
    char path[2 * 1024 + 8];
    char name[2 * 65 * 3];
    Qx_Json_EscapeString(path, sizeof(path), host_path, true);
    Qx_Json_EscapeString(name, sizeof(name), file_name, true);
    static char s_params[4096];
    snprintf(s_params, sizeof(s_params), "{\"app\":%s,\"path\":%s,\"filename\":%s}", object, path, name);
    Qx_AppFileTransferOutgoing_NotifyApp(file_id, QX_SIMCTL_FILE_IN_PROGRESS);
    tQxVosLock lock(&s_resp_mutex);
    uint32_t id = 0;
    Qx_JsonRpc_SendRequest(ep, "appcomm.file", s_params, &id);
    tQxSimCtlPendingResponse* record =
        static_cast<tQxSimCtlPendingResponse*>(calloc(1, sizeof(tQxSimCtlPendingResponse)));
    QX_CHECK_AT(record != nullptr, kQxSource, __LINE__);
    record->request_id = id;
    record->handler = prv_file_sent;
    record->file_id = file_id;
    tQxSimCtlPendingResponse** tail = &s_pending;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = record;
}

void Qx_SimControlProtocol_Dispatch(tQxJsonRpcCtx* ep, uint16_t type, uint16_t subtype, const uint8_t* payload,
                                    uint32_t length) {
    switch (type) {
        case kqx_msg_altimeter: prv_sensor_on_off(ep, "barometer", subtype); break;
        case kqx_msg_hrm: prv_sensor_on_off(ep, "hrm", subtype); break;
        case kqx_msg_offwrist: prv_sensor_on_off(ep, "bodypresence", subtype); break;
        case kqx_msg_gps: prv_sensor_on_off(ep, "gps", subtype); break;
        case kqx_msg_gyroscope:
        case kqx_msg_orientation:
        case kqx_msg_accelerometer:
            if (subtype == 1 || length >= sizeof(int32_t)) {
                Qx_SimControlProtocol_SendMotionSensorState(ep, type, subtype, payload);
            }
            break;
        case kqx_msg_launcher:
            if (subtype == QX_SIMCTL_LAUNCHER_STATUS && length >= 16) {
                uint32_t record[4];
                memcpy(record, payload, sizeof(record));
                Qx_SimControlProtocol_NotifyAppRunStatus(ep, subtype, record);
            }
            break;
        case kqx_msg_appmgr:
            if (length >= 16) {
                Qx_SimControlProtocol_NotifyAppInstallStatus(ep, subtype, payload);
            }
            // The manager consumes exactly one answer per waiting announcement, and
            // the system application gives it; an answer from here as well would be
            // read as the answer to the next announcement, whose code it does not match.
            break;
        case kqx_msg_appcomm:
            if (subtype == QX_SIMCTL_APPCOMM_FILE && length >= sizeof(tQxSimCtlAppFileNotice*)) {
                tQxSimCtlAppFileNotice* notice = nullptr;
                memcpy(&notice, payload, sizeof(notice));
                Qx_SimControlProtocol_SendAppCommFile(ep, static_cast<uint16_t>(notice->file_id), notice->app_id,
                                                      notice->host_path, notice->file_name);
                free(notice);
            } else if (subtype == QX_SIMCTL_APPCOMM_TO_PHONE && length >= 28) {
                Qx_SimControlProtocol_SendMessagingMessage(ep, subtype, payload);
            }
            break;
        case kqx_msg_window:
            if (subtype == 20 || subtype == 21) {
                Qx_SimControlProtocol_NotifyDisplayStatus(ep);
            }
            break;
        case kqx_msg_display: Qx_SimControlProtocol_NotifyDisplayStatus(ep); break;
        case kqx_msg_devbridge: Qx_SimControlProtocol_NotifyDevBridgeStatus(ep); break;
        default: break;
    }
}
