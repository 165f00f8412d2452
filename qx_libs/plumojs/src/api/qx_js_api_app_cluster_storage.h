#pragma once
// The "app-cluster-storage" module: the key-value store the applications of one
// cluster share (strings and ArrayBuffers, one record per key), its storage
// object with a web-storage-like interface and the "change" events raised when
// another application of the cluster writes.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

// The runtime's permission index of "access_app_cluster_storage".
constexpr int32_t kQxJsClusterStoragePermission = 12;

void Qx_JsAPI_ClusterStorage_Init();
tQxJsValue Qx_JsAPI_ClusterStorage_Get();
void Qx_JsAPI_ClusterStorage_Deinit();
// A kqx_msg_cluster_storage message: subtype 0 written, 1 removed (payload: the
// key's name), 2 cleared.
void Qx_JsAPI_ClusterStorage_HandleChange(uint16_t subtype, const void* payload);
