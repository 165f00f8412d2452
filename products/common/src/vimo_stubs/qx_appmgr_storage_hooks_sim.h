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
