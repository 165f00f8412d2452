#pragma once
// Storage hooks of the application manager that have nothing to do on the
// desktop: the watch reserves and sweeps keys of its flash stores here.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

typedef bool (*tQxKvKeyFilter)(uint32_t key);

eQxStatus Qx_Kv_ReserveKey(uint32_t store, uint32_t key, uint32_t size, uint32_t parameter, uint32_t kind);
eQxStatus Qx_Kv_SetStoreParam(uint32_t store, uint32_t param, uint32_t value);
// The filter is never called: desktop stores keep no reservations to sweep.
eQxStatus Qx_Kv_ForEachKey(uint32_t store, tQxKvKeyFilter filter);

// One row of an application's store layout.
struct tQxKvStoreLayoutRow {
    uint16_t kind;
    uint32_t id;
    uint32_t second;
    uint32_t first;
    uint16_t size;
};
constexpr uint32_t kQxKvStoreLayoutRows = 12;

// Desktop stores are files that grow as they are written: nothing to lay out,
// commit, close or free.
eQxStatus Qx_Kv_RelayoutAppStores(uint32_t store, const tQxKvStoreLayoutRow* rows, uint32_t count);
eQxStatus Qx_Kv_CommitAppStores(uint32_t store);
eQxStatus Qx_Kv_CloseAppRings(uint32_t index);
eQxStatus Qx_Mmm_Begin();
eQxStatus Qx_Mmm_End();
eQxStatus Qx_Mmm_FreeApp(uint32_t index);
// 3: the desktop keeps no per-store folders.
eQxStatus Qx_Mmm_GetStorePath(uint32_t index, char* path, uint32_t size);

// Per-application install overrides of the platform; none on the desktop.
struct tQxAppOverride {
    uint8_t uuid[16];
    uint8_t hidden;
};
const tQxAppOverride* Qx_AppOverrides_Find(const uint8_t* uuid);
// Told of each installed index at application-manager start-up, and after a removal.
void Qx_Sim_AppPresentHook(uint32_t index);
void Qx_Sim_AppRemovedHook(uint32_t index);
