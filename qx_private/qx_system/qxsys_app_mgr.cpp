#include "qx_private/qx_system/qxsys_app_mgr.h"

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"

// No installed-application table yet: every application has the defaults.
eQxStatus Qxsys_Appmgr_GetApiVersion(uint32_t app_id, tQxAppApiVersion* out) {
    (void)app_id;
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = {};
    return kqx_ok;
}

// Until the installed-application store is read here, nothing is installed: the
// system range answers with its built-in UUID and every other index reads as a
// missing key.
eQxStatus Qxsys_Appmgr_GetAppUuidByIndex(uint32_t index, uint8_t* out) {
    if (out == nullptr || index < 1 || index > QXAPPID_LAST_SYSTEM) {
        return kqx_invalid_param;
    }
    if (Qx_AppId_IsSystem(index)) {
        return Qxutil_AppInfo_AppIdToUuid(1, out);
    }
    return kqx_kv_key_not_found;
}

eQxStatus Qxsys_Appmgr_GetAppIndexByUuid(const uint8_t* uuid, uint8_t* index) {
    if (uuid == nullptr || index == nullptr) {
        return kqx_invalid_param;
    }
    if (Qx_Uuid_IsNull(uuid)) {
        return kqx_object_unavailable;
    }
    uint8_t system_uuid[QX_UUID_SIZE];
    Qxutil_AppInfo_AppIdToUuid(1, system_uuid);
    if (Qx_Uuid_IsEqual(uuid, system_uuid)) {
        *index = static_cast<uint8_t>(QXAPPID_SYSTEM);
        return kqx_ok;
    }
    *index = static_cast<uint8_t>(QXAPPID_INVALID);
    return kqx_appmgr_not_installed;
}

eQxStatus Qxsys_Appmgr_Init() { return kqx_ok; }
