#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "source/pelu/libpelu/glue/glue_common.h"

// System permission ids of the runtime's indexes; 0: never granted.
static const uint8_t kSystemPermission[kQxPlumoportPermissionCount] = {2,  1,  3, 4,  5,  6,  8, 9,
                                                                       10, 11, 0, 13, 14, 15, 16};

static void prv_annotate_permission(int32_t index) {
    tQxPlumoAnnotation a = {};
    a.type = 5;
    a.subtype = 2;
    a.header[0] = 14;
    a.data[0] = static_cast<uint8_t>(index);
    a.length = 1;
    Qx_Plumoport_WriteAnnotation(&a);
}

bool Qx_Plumoport_HasPermission(int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(kQxPlumoportPermissionCount) && kSystemPermission[index] != 0 &&
        Qxsys_Appmgr_CurrentAppHasPermission(kSystemPermission[index])) {
        return true;
    }
    prv_annotate_permission(index);
    return false;
}

const char* Qx_Plumoport_I18n_GetText(const char* key) {
    PELUglueContext* glue = static_cast<PELUglueContext*>(Qx_JContext_GetGlueContext());
    auto* app = glue != nullptr ? static_cast<tQxGuiAppContext*>(glueGetApplicationContext(glue)) : nullptr;
    if (app == nullptr) {
        return key;
    }
    const void* table = app->host.language_block;
    if (table == nullptr) {
        return nullptr;
    }
    int32_t id = Qx_Vos_I18n_GetIdByName(table, key);
    return id < 0 ? nullptr : Qx_Vos_I18n_GetTextPtr(table, id);
}

static uint32_t prv_json_status(eQxStatus rc) {
    switch (static_cast<int32_t>(rc)) {
        case 0: return kQxPlumoportJsonGet_OK;
        case -1: return kQxPlumoportJsonGet_NoRoom;
        case -2: return kQxPlumoportJsonGet_ParseError;
        case -3: return kQxPlumoportJsonGet_EndOfText;
        case -4: return kQxPlumoportJsonGet_NotFound;
        default: return kQxPlumoportJsonGet_ParseError;
    }
}

uint32_t Qx_Plumoport_Json_GetValue(const char* json, const char* key, int32_t occurrence, char* buffer, int32_t size) {
    return prv_json_status(Qx_Json_GetValue(json, key, occurrence, buffer, size));
}

uint32_t Qx_Plumoport_Json_FindKey(const char* json, const char* key, int32_t occurrence, const char** position) {
    return prv_json_status(Qx_Json_FindKey(json, key, occurrence, position));
}

uint32_t Qx_Plumoport_Json_GetKeyAt(const char* json, int32_t index, char* buffer, int32_t size) {
    return prv_json_status(Qx_Json_GetKeyAt(json, index, buffer, size));
}

static uint32_t prv_glyphs(uint32_t mode) { return mode == 2 ? 2 : (mode == 1 ? 1 : 0); }

uint32_t Qx_Plumoport_FormatDistance(char* buffer, uint32_t size, uint32_t distance, uint32_t glyph_mode) {
    uint32_t unit = QX_LOCALE_UNIT_KM;
    uint32_t length = 0;
    if (Qxpub_UserConfig_DistanceUnitGet(&unit, sizeof(unit), &length) != kqx_ok || length != sizeof(unit)) {
        unit = QX_LOCALE_UNIT_KM;
    }
    return Qxapps_Lib_LocaleFormatDistance(buffer, size, distance, prv_glyphs(glyph_mode), unit);
}

uint32_t Qx_Plumoport_FormatNumber(char* buffer, uint32_t size, uint32_t glyph_mode, double number) {
    return Qxapps_Lib_LocaleFormatDouble(buffer, size, prv_glyphs(glyph_mode), number);
}

uint32_t Qx_Plumoport_NotifySnapshotCreated() { return Qx_Gui_Launcher_NotifyAlive() == kqx_ok ? 0 : 4; }

// The session handle of the JavaScript process on this thread (0: none).
static thread_local int32_t t_icomm_handle = 0;

int32_t Qx_Plumoport_Icomm_Open() {
    int32_t handle = 0;
    eQxStatus rc = Qx_AppComm_Open(Qx_Plumoport_GetAppQueue(), &handle);
    if (rc != kqx_ok || handle < 1) {
        int32_t status = rc != kqx_ok ? static_cast<int32_t>(rc) : -handle;
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to create icomm session, status=%d", status);
        t_icomm_handle = 0;
        return status;
    }
    t_icomm_handle = handle;
    uint64_t state = 0;
    rc = Qx_AppComm_GetSessionState(handle, &state);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get session state, status=%d", static_cast<int>(rc));
    }
    return 0;
}

void Qx_Plumoport_Icomm_Close() {
    if (t_icomm_handle == 0) {
        return;
    }
    eQxStatus rc = Qx_AppComm_Close(t_icomm_handle);
    t_icomm_handle = 0;
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to end icomm session, status=%d", static_cast<int>(rc));
    }
}

bool Qx_Plumoport_Icomm_IsClosed() {
    if (t_icomm_handle == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "No handle, assume session closed");
        return true;
    }
    uint64_t state = 0;
    return Qx_AppComm_GetSessionState(t_icomm_handle, &state) != kqx_ok || state != 2;
}

uint32_t Qx_Plumoport_Icomm_GetMaxMessageSize() { return kQxPlumoportIcommMaxMessage; }

uint32_t Qx_Plumoport_Icomm_Send(const void* data, uint32_t size) {
    switch (static_cast<int32_t>(Qx_AppComm_Send(t_icomm_handle, size, data))) {
        case 0: return kqx_plumoport_icomm_sent;
        case 17: return kqx_plumoport_icomm_busy;
        case 15: return kqx_plumoport_icomm_refused;
        case 7: return kqx_plumoport_icomm_no_peer;
        default: return kqx_plumoport_icomm_failed;
    }
}

uint32_t Qx_Plumoport_Icomm_NotifySent() {
    eQxStatus rc = Qx_Vos_MsgQueueSend(Qx_Plumoport_GetAppQueue(), kqx_msg_js_port, 0, 0, nullptr, 0);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to notify data sent: status=%d", static_cast<int>(rc));
        return 1;
    }
    return 0;
}
