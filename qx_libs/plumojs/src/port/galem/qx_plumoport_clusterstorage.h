#pragma once
// The cluster storage port: the application's subscription to the cluster
// storage service and the key operations on its cluster, with the service's
// statuses folded into a few results.
#include <cstdint>

enum eQxPlumoportClusterResult : uint32_t {
    eQxPlumoportClusterResult_OK = 0,
    eQxPlumoportClusterResult_Failure = 1,
    eQxPlumoportClusterResult_QuotaExceeded = 2,
    eQxPlumoportClusterResult_InvalidKey = 3,
    eQxPlumoportClusterResult_NotFound = 4,
    eQxPlumoportClusterResult_NoCluster = 5,
    eQxPlumoportClusterResult_NoMemory = 6,  // the read buffer could not be allocated
};

constexpr uint32_t kQxPlumoportClusterKeySize = 65;

// Subscribes the application's queue to its cluster's changes (once).
void Qx_Plumoport_ClusterStorage_Open();
void Qx_Plumoport_ClusterStorage_Close();
bool Qx_Plumoport_ClusterStorage_IsOpen();
// The name equals the application's cluster from its manifest (64 characters).
bool Qx_Plumoport_ClusterStorage_IsOwnCluster(const char* name);
// The record of a key in a port-allocated buffer (the caller frees it).
uint32_t Qx_Plumoport_ClusterStorage_GetItem(const char* key, uint8_t** value_out, uint32_t* size_out);
uint32_t Qx_Plumoport_ClusterStorage_SetItem(const char* key, const void* record, uint32_t size);
uint32_t Qx_Plumoport_ClusterStorage_RemoveItem(const char* key);
uint32_t Qx_Plumoport_ClusterStorage_Clear();
uint32_t Qx_Plumoport_ClusterStorage_Length(uint32_t* count);
uint32_t Qx_Plumoport_ClusterStorage_GetKey(uint32_t index, char* buffer, uint32_t size);
// The result of a service status.
uint32_t Qx_Plumoport_ClusterStorage_MapStatus(int32_t status);

// Test seam: while non-zero, every key operation gets this service status
// instead of asking the service.
void Qx_Plumoport_ClusterStorage_SetForcedStatus(int32_t status);
