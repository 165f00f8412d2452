#pragma once
// Application cluster storage: a small key-value store shared by the installed
// applications of one developer that name the same cluster and come from the same
// origin (sideloaded or gallery). One folder per cluster under
// "/system/clusterstorage", one file per key, 512,000 bytes counted in 4096-byte
// blocks per key file. Changes are queued and delivered to the other subscribed
// applications of the cluster by the "JsServices" thread.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QXSYS_CLUSTER_COUNT = 40;       // cluster records in RAM
constexpr uint32_t QXSYS_CLUSTER_APP_SLOTS = 112;  // application indexes 0..111
constexpr uint32_t QXSYS_CLUSTER_NAME_SIZE = 65;   // 64 characters and the terminator
constexpr uint32_t QXSYS_CLUSTER_KEY_SIZE = 65;    // a key's buffer: 63 characters fit the check
constexpr uint32_t QXSYS_CLUSTER_KEY_LIMIT = 64;   // key length + 1 may not exceed this
constexpr uint64_t QXSYS_CLUSTER_QUOTA = 512000;   // bytes, in whole blocks
constexpr uint32_t QXSYS_CLUSTER_BLOCK = 4096;
constexpr uint32_t QXSYS_CLUSTER_SUBSCRIPTIONS = 8;
constexpr uint32_t QXSYS_CLUSTER_EVENTS = 5;  // pending change events
constexpr uint32_t QXSYS_CLUSTER_PATH_SIZE = 1024;
constexpr char QXSYS_CLUSTER_ROOT[] = "/system/clusterstorage";

// Subtypes of the change message (type 124, kqx_msg_cluster_storage).
enum eQxClusterChange : uint32_t {
    kqx_cluster_change_write = 0,
    kqx_cluster_change_remove = 1,
    kqx_cluster_change_clear = 2,
};

struct tQxCluster {
    uint8_t developer_id[16];
    char name[QXSYS_CLUSTER_NAME_SIZE];
    uint8_t sideloaded;   // 1 sideloaded, 0 gallery
    uint64_t used_bytes;  // key files counted in whole blocks
    uint8_t in_use;
};

// A file-system descriptor of one cluster folder (Qxsys_ClusterStorage_GetMountInfo).
struct tQxClusterMountInfo {
    const char* fs_name;  // "filex_system_fs"
    const char* root;     // "/system"
    char* folder;         // the cluster folder (heap copy)
    char* relative;       // the same below the root, without the leading "/system/" (heap copy)
    char name[QXSYS_CLUSTER_NAME_SIZE];
    uint32_t max_name;  // 62
    uint32_t max_path;  // 62
    uint32_t kind;      // 3
    uint32_t version;   // 2
    uint32_t flags;     // 255
};

// Once only (later calls return at once): the root folder, the locks, the "ACStore"
// handle table, and the cluster of every installed application 1..110 that is not
// preinstalled. Failures end the process.
eQxStatus Qxsys_ClusterStorage_Init();
// Ends every subscription (its channel closes), forgets every cluster record (the
// folders stay) and drops the changes not yet delivered. For tests.
void Qxsys_ClusterStorage_ResetForTest();
// An application was installed or upgraded: its cluster is created (again; an
// upgrade that changes developer, origin or name leaves the old cluster first).
eQxStatus Qxsys_ClusterStorage_OnInstall(uint32_t index, bool upgrade);
// An application is being removed: it leaves its cluster; the last one removes the
// cluster's folder, and an emptied developer folder with it.
eQxStatus Qxsys_ClusterStorage_OnUninstall(uint32_t index);
// Gives the application its cluster when its manifest names one; nothing when it
// already has one. Without a free record the application stays without (logged).
eQxStatus Qxsys_ClusterStorage_CreateForApp(uint32_t index);

// Key operations of the cluster of application index. 1 invalid key or argument;
// 6 no cluster; 3 file-system failure while changing the cluster.
// Get: 3 no such key, 22 buffer too small (size still set), 14 not openable.
eQxStatus Qxsys_ClusterStorage_Get(uint32_t index, const char* key, void* buffer, uint32_t buffer_size, uint32_t* size);
// 14 when the key does not exist.
eQxStatus Qxsys_ClusterStorage_GetKeySize(uint32_t index, const char* key, uint32_t* size);
// 22 when the cluster would exceed its quota; nothing is written then.
eQxStatus Qxsys_ClusterStorage_Put(uint32_t index, const char* key, const void* data, uint32_t length);
// 0 also when the key did not exist.
eQxStatus Qxsys_ClusterStorage_Remove(uint32_t index, const char* key);
eQxStatus Qxsys_ClusterStorage_Clear(uint32_t index);
eQxStatus Qxsys_ClusterStorage_GetKeyCount(uint32_t index, uint32_t* count);
// The key at a position of the alphabetical listing, cut to the buffer; 14 when none.
eQxStatus Qxsys_ClusterStorage_GetKeyName(uint32_t index, uint32_t position, char* buffer, uint32_t buffer_size);
// The console's names for the two operations above.
eQxStatus Qxsys_ClusterStorage_Count(uint32_t index, uint32_t* count);
eQxStatus Qxsys_ClusterStorage_GetKeyAt(uint32_t index, uint32_t position, char* buffer, uint32_t buffer_size);

// Subscribes the queue (owned by the caller) to the change messages of the caller's
// cluster; 1 invalid queue or null out, 2 no subscription possible.
eQxStatus Qxsys_ClusterStorage_Subscribe(tQxVosMsgQueueHandle queue, tQxHandle* handle);
// 1 for a handle that is not the caller's subscription.
eQxStatus Qxsys_ClusterStorage_Unsubscribe(tQxHandle handle);
// With owner_check, only the caller's own subscriptions count.
bool Qxsys_ClusterStorage_IsSubscribed(tQxHandle handle, bool owner_check);

// Delivers the oldest pending change to the subscribers of its cluster but the
// application that made it. The "JsServices" thread calls it once per type-124
// message; DispatchPending is the same call under the runtime's name.
void Qxsys_ClusterStorage_DispatchEvent();
void Qxsys_ClusterStorage_DispatchPending();

// A descriptor of the application's cluster folder; *info stays null without a cluster.
eQxStatus Qxsys_ClusterStorage_GetMountInfo(uint32_t index, tQxClusterMountInfo** info);
void Qxsys_ClusterStorage_FreeMountInfo(tQxClusterMountInfo* info);
