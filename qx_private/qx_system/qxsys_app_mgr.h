#pragma once
// The application manager: installed applications and their properties.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Property 28 of an installed application: its interface version and generation.
struct tQxAppApiVersion {
    uint32_t version;
    uint32_t generation;  // 1 or 2 select the resource override rows
};
static_assert(sizeof(tQxAppApiVersion) == 8, "the property is 8 bytes");

// The application's interface version; defaults when it has none recorded.
eQxStatus Qxsys_Appmgr_GetApiVersion(uint32_t app_id, tQxAppApiVersion* out);

// The UUID of the application at index 1..126 (16 bytes into out). 1 for an
// index outside 1..126 or a null out; every system index gives the built-in UUID
// of application id 1; else the installed application's UUID or the key-value
// status of the failing read.
eQxStatus Qxsys_Appmgr_GetAppUuidByIndex(uint32_t index, uint8_t* out);
// The local index of the application with this UUID. 1 for a null argument; 7
// for an all-zero UUID; the built-in UUID of application id 1 gives 112; none
// gives 1280 with index 127.
eQxStatus Qxsys_Appmgr_GetAppIndexByUuid(const uint8_t* uuid, uint8_t* index);

// Creates the queue "AppMgrQ" and the mutexes "AppMgr" and "AppProp", fills the
// property cache and finishes pending removals and migrations.
eQxStatus Qxsys_Appmgr_Init();
