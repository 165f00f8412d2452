#include "products/common/src/vimo_stubs/qx_appmgr_storage_hooks_sim.h"

eQxStatus Qx_Kv_ReserveKey(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return kqx_ok; }

eQxStatus Qx_Kv_SetStoreParam(uint32_t, uint32_t, uint32_t) { return kqx_ok; }

eQxStatus Qx_Kv_ForEachKey(uint32_t, tQxKvKeyFilter) { return kqx_ok; }
