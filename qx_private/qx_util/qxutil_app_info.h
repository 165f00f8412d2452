#pragma once
// Application identity: UUIDs of installed applications by local index, and the
// UUIDs of built-in applications made from their 32-bit application ids.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// The installed applications' directory: the application manager installs its own
// lookups when it starts (Qxsys_Appmgr_GetAppUuidByIndex, ..._GetAppIndexByUuid).
typedef eQxStatus (*tQxAppInfoUuidByIndexFn)(uint32_t index, uint8_t* out);
typedef eQxStatus (*tQxAppInfoIndexByUuidFn)(const uint8_t* uuid, uint8_t* index);
void Qxutil_AppInfo_SetDirectory(tQxAppInfoUuidByIndexFn uuid_by_index, tQxAppInfoIndexByUuidFn index_by_uuid);

// The UUID of the application at a local index (application manager's status);
// kqx_not_found while no directory is installed.
eQxStatus Qxutil_AppInfo_GetUuid(uint32_t index, uint8_t* out);
// The local index of the application with this UUID (application manager's
// status); kqx_not_found while no directory is installed.
eQxStatus Qxutil_AppInfo_GetIndex(const uint8_t* uuid, uint8_t* index);
// The built-in UUID of an application id: id-0000-4000-8000-0000005c0a93.
// kqx_invalid_param for a null out.
eQxStatus Qxutil_AppInfo_AppIdToUuid(uint32_t app_id, uint8_t* out);
// The application id of a built-in UUID: its first 4 bytes, most significant
// first. kqx_invalid_param for a null argument.
eQxStatus Qxutil_AppInfo_UuidToAppId(const uint8_t* uuid, uint32_t* app_id);
