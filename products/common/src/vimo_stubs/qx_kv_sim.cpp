#include "products/common/src/vimo_stubs/qx_kv_sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_kv_sim";

// One open store file. Every handle on the same host file shares it, so writes
// through any handle are ordered by one mutex over one stream; the file closes
// with its last handle.
struct tQxKvStore {
    tQxKvStore* next;
    char host_path[kQxVfsHostPathMax];
    FILE* file;         // opened "rb+"
    tQxVosMutex mutex;  // "KVMtx": serialises every seek-and-transfer on file
    uint32_t refs;      // handles open on this record
};

static tQxHandleTable s_kv_table;
static tQxHandleEntry s_kv_entries[kQxKvHandleCount];

// Guards the list of open store files and their reference counts.
static tQxVosLazyMutex s_kv_registry_mutex = {{}, {}, "KvRegistry"};
static tQxKvStore* s_kv_stores;

eQxStatus Qx_Kv_Init() {
    eQxStatus status =
        Qx_Handle_Init(&s_kv_table, s_kv_entries, kQxKvHandleCount, kQxKvHandleCount, kQxKvHandleCount, 0, "Kv");
    QX_CHECK_AT(status == kqx_ok, kQxSource, 52);
    return kqx_ok;
}

static eQxStatus prv_release(void* object) {
    tQxKvStore* store = static_cast<tQxKvStore*>(object);
    if (store == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_kv_registry_mutex);
    QX_CHECK_AT(store->refs > 0, kQxSource, 62);
    if (--store->refs > 0) {
        return kqx_ok;
    }
    for (tQxKvStore** link = &s_kv_stores; *link != nullptr; link = &(*link)->next) {
        if (*link == store) {
            *link = store->next;
            break;
        }
    }
    eQxStatus status = kqx_ok;
    if (fclose(store->file) != 0) {
        status = kqx_error;
    }
    if (Qx_Vos_MutexDelete(&store->mutex) != kqx_ok) {
        status = kqx_error;
    }
    free(store);
    return status;
}

// The shared record of host_path with one more reference, opening it when no
// handle has it open yet; null when the file can neither be found nor created.
static tQxKvStore* prv_acquire(const char* host_path) {
    tQxVosLock lock(&s_kv_registry_mutex);
    for (tQxKvStore* store = s_kv_stores; store != nullptr; store = store->next) {
        if (strcmp(store->host_path, host_path) == 0) {
            ++store->refs;
            return store;
        }
    }
    struct stat st;
    if (stat(host_path, &st) != 0) {
        FILE* created = fopen(host_path, "wb");
        if (created == nullptr) {
            return nullptr;
        }
        fclose(created);
    }
    FILE* file = fopen(host_path, "rb+");
    if (file == nullptr) {
        return nullptr;
    }
    tQxKvStore* store = static_cast<tQxKvStore*>(calloc(1, sizeof(tQxKvStore)));
    if (store == nullptr) {
        fclose(file);
        return nullptr;
    }
    snprintf(store->host_path, sizeof(store->host_path), "%s", host_path);
    store->file = file;
    store->refs = 1;
    QX_CHECK_AT(Qx_Vos_MutexCreate(&store->mutex, "KVMtx") == kqx_ok, kQxSource, 104);
    store->next = s_kv_stores;
    s_kv_stores = store;
    return store;
}

eQxStatus Qx_Kv_Open(uint32_t store_id, tQxHandle* handle) {
    if (handle == nullptr) {
        return kqx_invalid_param;
    }
    *handle = 0;
    char path[kQxVfsPathMax];
    snprintf(path, sizeof(path), "/mnt/sysassets/vimo_em_kv_%d.bin", static_cast<int>(store_id));
    const uint32_t pid = Qx_Vos_GetCurrentProcessId();
    // The system and application-manager stores are one file for the whole
    // system: an application's resource generation must not give it a copy.
    const bool shared_store = store_id == kqx_kv_store_system || store_id == kqx_kv_store_appmgr;
    char host[kQxVfsHostPathMax];
    Qx_Vfs_ResolveHostPathAs(shared_store ? QXAPPID_SYSTEM : pid, path, host, nullptr);
    if (host[0] == '\0') {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Kv store %u has no host file", store_id);
        return kqx_error;
    }
    tQxKvStore* store = prv_acquire(host);
    if (store == nullptr) {
        return kqx_error;
    }
    // The system and application-manager stores are opened once by system
    // services, whose getters also run on application threads (permission and
    // table lookups): their handles must answer every process.
    const uint8_t shared = shared_store && Qx_AppId_IsSystem(pid) ? 1 : 0;
    tQxHandle made = Qx_Handle_Create(&s_kv_table, store, pid, kqx_handle_type_any, shared, prv_release);
    if (!QX_HANDLE_IS_VALID(made)) {
        prv_release(store);
        *handle = made;
        return kqx_error;
    }
    *handle = made;
    return kqx_ok;
}

eQxStatus Qx_Kv_Close(tQxHandle handle) { return Qx_Handle_Delete(&s_kv_table, handle, Qx_Vos_GetCurrentProcessId()); }

// The handle's record with one more reference, held for one operation, so that
// a close on another thread (the application-exit clean-up) cannot free the
// record and its mutex under a transfer; null for a handle this process may
// not use. The lookup and the reference are one step under the registry
// mutex: a close has either already made the handle unknown, or its release
// waits for the mutex and then leaves the record to this operation's release.
static tQxKvStore* prv_use(tQxHandle handle) {
    tQxVosLock lock(&s_kv_registry_mutex);
    tQxKvStore* store =
        static_cast<tQxKvStore*>(Qx_Handle_Get(&s_kv_table, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_any));
    if (store != nullptr) {
        ++store->refs;
    }
    return store;
}

static bool prv_seek_slot(FILE* file, uint16_t key) {
    return fseeko(file, static_cast<off_t>(key) * kQxKvSlotSize, SEEK_SET) == 0;
}

// A seek-and-transfer sequence holds the store's mutex, and the reference that
// prv_use took, given back after the mutex (declared first, so released last).
using tPrvStoreRef = std::unique_ptr<tQxKvStore, eQxStatus (*)(void*)>;

eQxStatus Qx_Kv_ReadAt(tQxHandle handle, uint16_t key, uint16_t offset, uint16_t size, uint16_t* length, void* buffer) {
    if (buffer == nullptr) {
        return kqx_invalid_param;
    }
    tQxKvStore* store = prv_use(handle);
    if (store == nullptr) {
        return kqx_invalid_param;
    }
    tPrvStoreRef ref(store, prv_release);
    tQxVosLock lock(&store->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 163);
    FILE* file = store->file;
    if (!prv_seek_slot(file, key)) {
        return kqx_error;
    }
    uint8_t header[2];
    if (fread(header, 1, sizeof(header), file) != sizeof(header)) {
        clearerr(file);
        return kqx_kv_key_not_found;
    }
    const uint16_t stored = static_cast<uint16_t>(header[0] | (header[1] << 8));
    if (stored == 0 || stored == kQxKvLengthDeleted) {
        return kqx_kv_key_not_found;
    }
    if (fseeko(file, 2 + static_cast<off_t>(offset), SEEK_CUR) != 0 || offset >= stored) {
        return kqx_error;
    }
    eQxStatus status = kqx_ok;
    uint32_t count = static_cast<uint32_t>(stored) - offset;
    if (static_cast<uint32_t>(offset) + size < stored) {
        count = size;
        status = kqx_kv_more_data_than_allocated;
    }
    if (count > 0 && fread(buffer, 1, count, file) != count) {
        clearerr(file);
        return kqx_error;
    }
    if (length != nullptr) {
        *length = static_cast<uint16_t>(count);
    }
    return status;
}

eQxStatus Qx_Kv_Read(tQxHandle handle, uint16_t key, uint16_t size, uint16_t* length, void* buffer) {
    return Qx_Kv_ReadAt(handle, key, 0, size, length, buffer);
}

eQxStatus Qx_Kv_Write(tQxHandle handle, uint16_t key, uint16_t length, const void* data) {
    if ((length & 1) != 0 || length > kQxKvMaxValue) {
        return kqx_kv_invalid_length;
    }
    // Storing length 0 would erase the value while reporting a failure; refuse it
    // and leave the slot as it is.
    if (length == 0 || data == nullptr) {
        return kqx_invalid_param;
    }
    tQxKvStore* store = prv_use(handle);
    if (store == nullptr) {
        return kqx_invalid_param;
    }
    tPrvStoreRef ref(store, prv_release);
    tQxVosLock lock(&store->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 163);
    FILE* file = store->file;
    const uint8_t header[2] = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    if (!prv_seek_slot(file, key) || fwrite(header, 1, sizeof(header), file) != sizeof(header) ||
        fseeko(file, 2, SEEK_CUR) != 0) {
        clearerr(file);
        return kqx_error;
    }
    bool whole = fwrite(data, 1, length, file) == length;
    if (fflush(file) != 0) {
        whole = false;
    }
    if (!whole) {
        clearerr(file);
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qx_Kv_Delete(tQxHandle handle, uint16_t key) {
    tQxKvStore* store = prv_use(handle);
    if (store == nullptr) {
        return kqx_invalid_param;
    }
    tPrvStoreRef ref(store, prv_release);
    tQxVosLock lock(&store->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 163);
    FILE* file = store->file;
    const uint8_t header[2] = {0xFF, 0xFF};
    if (!prv_seek_slot(file, key) || fwrite(header, 1, sizeof(header), file) != sizeof(header) || fflush(file) != 0) {
        clearerr(file);
        return kqx_error;
    }
    return kqx_ok;
}
