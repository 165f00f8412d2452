#include "products/common/src/vimo_stubs/qx_appmgr_storage_hooks_sim.h"

eQxStatus Qx_Kv_ReserveKey(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return kqx_ok; }

eQxStatus Qx_Kv_SetStoreParam(uint32_t, uint32_t, uint32_t) { return kqx_ok; }

eQxStatus Qx_Kv_ForEachKey(uint32_t, tQxKvKeyFilter) { return kqx_ok; }

eQxStatus Qx_Kv_RelayoutAppStores(uint32_t, const tQxKvStoreLayoutRow*, uint32_t) { return kqx_ok; }

eQxStatus Qx_Kv_CommitAppStores(uint32_t) { return kqx_ok; }

eQxStatus Qx_Kv_CloseAppRings(uint32_t) { return kqx_ok; }

eQxStatus Qx_Mmm_Begin() { return kqx_ok; }

eQxStatus Qx_Mmm_End() { return kqx_ok; }

eQxStatus Qx_Mmm_FreeApp(uint32_t) { return kqx_ok; }

eQxStatus Qx_Mmm_GetStorePath(uint32_t, char*, uint32_t) { return kqx_error; }

const tQxAppOverride* Qx_AppOverrides_Find(const uint8_t*) { return nullptr; }

void Qx_Sim_AppPresentHook(uint32_t) {}

void Qx_Sim_AppRemovedHook(uint32_t) {}
