/*
 * Reads and writes keyed records for the calling application through the cluster storage service
 * and folds the service's statuses into the port's results. Each key operation first loads a
 * forced status shared by all threads: zero lets the call go to the service under the current
 * process id, while another value is mapped and returned as if the service had answered. The
 * change subscription is separate; it is held per thread, and the key operations never look at it.
 * Reading is the one operation that loops, because size and bytes are asked in two calls and the
 * value may change in between.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_clusterstorage.h"

#include <atomic>
#include <cstring>

#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_clusterstorage.cpp";
#define CS_ASSERT(cond, text) Qx_Plumoport_Assert((cond), text, kQxSource, __LINE__)

// The subscription of the JavaScript process on this thread (below 1: none).
static thread_local int32_t t_cluster_handle = 0;
// Unlike the handle above, this is one value for the whole process, so it is atomic.
static std::atomic<int32_t> s_forced_status{0};

void Qx_Plumoport_ClusterStorage_SetForcedStatus(int32_t status) { s_forced_status.store(status); }

// A status without its own case, negative ones included, becomes Failure. NoMemory does not come
// from here: GetItem returns it directly.
uint32_t Qx_Plumoport_ClusterStorage_MapStatus(int32_t status) {
    switch (status) {
        case 0: return eQxPlumoportClusterResult_OK;
        case 1: return eQxPlumoportClusterResult_InvalidKey;
        case 6: return eQxPlumoportClusterResult_NoCluster;
        case 14: return eQxPlumoportClusterResult_NotFound;
        case 22: return eQxPlumoportClusterResult_QuotaExceeded;
        default: return eQxPlumoportClusterResult_Failure;
    }
}

// The calling application: the cluster service acts for it.
static uint32_t prv_app() { return Qx_Vos_GetCurrentProcessId(); }

// The forced status, or 0 to ask the service.
static int32_t prv_forced() { return s_forced_status.load(); }

void Qx_Plumoport_ClusterStorage_Open() {
    CS_ASSERT(Qx_Plumoport_GetContext() != nullptr, "ctx != NULL");
    if (t_cluster_handle >= 1) {
        return;
    }
    tQxHandle handle = 0;
    eQxStatus status = Qxsys_ClusterStorage_Subscribe(Qx_Plumoport_GetAppQueue(), &handle);
    // A failed subscription is stored as 0, so IsOpen stays false and a later Open tries again.
    t_cluster_handle = status == kqx_ok ? handle : 0;
    // The service has a few subscriptions for every application: without one the
    // store still works, only its change events stay away.
    if (t_cluster_handle < 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to subscribe to cluster storage changes: %d",
                    static_cast<int>(status));
    }
}

// Must run on the thread that called Open: the handle is thread-local, so another thread sees 0
// and returns without unsubscribing.
void Qx_Plumoport_ClusterStorage_Close() {
    if (t_cluster_handle < 1) {
        return;
    }
    eQxStatus status = Qxsys_ClusterStorage_Unsubscribe(t_cluster_handle);
    CS_ASSERT(status == kqx_ok, "status == kqx_ok");
    t_cluster_handle = 0;
}

bool Qx_Plumoport_ClusterStorage_IsOpen() { return t_cluster_handle >= 1; }

// The comparison ends at the terminator or after the list size less one, so a shorter name that is
// only a prefix of the cluster does not match.
bool Qx_Plumoport_ClusterStorage_IsOwnCluster(const char* name) {
    tQxPlumoportCtx* ctx = Qx_Plumoport_GetContext();
    return ctx != nullptr && name != nullptr && strncmp(name, ctx->cluster_list, kQxPlumoportClusterListSize - 1) == 0;
}

// On OK the buffer is non-null even for an empty value; on every other result the pointer is null
// and the size 0, so the caller has nothing to free.
uint32_t Qx_Plumoport_ClusterStorage_GetItem(const char* key, uint8_t** value_out, uint32_t* size_out) {
    *value_out = nullptr;
    *size_out = 0;
    uint32_t capacity = 0;
    bool retried = false;
    // Each pass asks the size, makes room and reads. For example, a size of 10 gives a 10-byte
    // buffer; if the value has grown to 30 by the time of the read, the next pass asks again,
    // frees the 10 bytes and allocates 30.
    for (;;) {
        uint32_t size = 0;
        int32_t status = prv_forced();
        if (status == 0) {
            status = static_cast<int32_t>(Qxsys_ClusterStorage_GetKeySize(prv_app(), key, &size));
        }
        if (status != 0) {
            // On a later pass this releases the buffer of the earlier one; on the first pass the
            // pointer is still null.
            Qx_Plumoport_Free(*value_out);
            *value_out = nullptr;
            return Qx_Plumoport_ClusterStorage_MapStatus(status);
        }
        // The null test forces an allocation on the first pass even when the size is 0. A later
        // pass whose value did not grow keeps its buffer.
        if (size > capacity || *value_out == nullptr) {
            Qx_Plumoport_Free(*value_out);
            capacity = size > capacity ? size : capacity;
            *value_out = static_cast<uint8_t*>(Qx_Plumoport_Alloc(capacity > 0 ? capacity : 1));
            if (*value_out == nullptr) {
                return eQxPlumoportClusterResult_NoMemory;
            }
        }
        uint32_t length = 0;
        // Capacity rather than size is passed, since a kept buffer may be larger than the latest
        // size. The length that was read is what the caller gets.
        status = static_cast<int32_t>(Qxsys_ClusterStorage_Get(prv_app(), key, *value_out, capacity, &length));
        if (status == 0) {
            *size_out = length;
            return eQxPlumoportClusterResult_OK;
        }
        if (status == kqx_insufficient_space) {
            continue;  // the value grew since its size was asked
        }
        // The key may have gone meanwhile: its size query tells; a second failure
        // of the read itself is reported.
        if (retried) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Cluster storage read failed: %d", static_cast<int>(status));
            Qx_Plumoport_Free(*value_out);
            *value_out = nullptr;
            return Qx_Plumoport_ClusterStorage_MapStatus(status);
        }
        // Reached after the first read failure of another kind. If the key was removed in between,
        // the next size query gives 14 and the caller sees NotFound instead of a read error.
        // Growth does not use up this retry.
        retried = true;
    }
}

uint32_t Qx_Plumoport_ClusterStorage_SetItem(const char* key, const void* record, uint32_t size) {
    int32_t status = prv_forced();
    if (status == 0) {
        status = static_cast<int32_t>(Qxsys_ClusterStorage_Put(prv_app(), key, record, size));
    }
    return Qx_Plumoport_ClusterStorage_MapStatus(status);
}

uint32_t Qx_Plumoport_ClusterStorage_RemoveItem(const char* key) {
    int32_t status = prv_forced();
    if (status == 0) {
        status = static_cast<int32_t>(Qxsys_ClusterStorage_Remove(prv_app(), key));
    }
    return Qx_Plumoport_ClusterStorage_MapStatus(status);
}

uint32_t Qx_Plumoport_ClusterStorage_Clear() {
    int32_t status = prv_forced();
    if (status == 0) {
        status = static_cast<int32_t>(Qxsys_ClusterStorage_Clear(prv_app()));
    }
    return Qx_Plumoport_ClusterStorage_MapStatus(status);
}

uint32_t Qx_Plumoport_ClusterStorage_Length(uint32_t* count) {
    *count = 0;
    int32_t status = prv_forced();
    if (status == 0) {
        status = static_cast<int32_t>(Qxsys_ClusterStorage_GetKeyCount(prv_app(), count));
    }
    return Qx_Plumoport_ClusterStorage_MapStatus(status);
}

// The terminator is written first, so a forced status still leaves an empty string in the buffer.
uint32_t Qx_Plumoport_ClusterStorage_GetKey(uint32_t index, char* buffer, uint32_t size) {
    if (size > 0) {
        buffer[0] = '\0';
    }
    int32_t status = prv_forced();
    if (status == 0) {
        status = static_cast<int32_t>(Qxsys_ClusterStorage_GetKeyName(prv_app(), index, buffer, size));
    }
    return Qx_Plumoport_ClusterStorage_MapStatus(status);
}
