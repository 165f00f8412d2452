#include "qx_private/qx_app_data/qx_app_data.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qx_app_data.cpp";

static tQxVosMutex s_mutex;  // "AppData Mutex": the slots, held while an object's operation runs
static bool s_mutex_created = false;
static bool s_table_ready = false;
static tQxHandleTable s_handles;
static std::array<tQxHandleEntry, QX_APPDATA_MAX_OBJECTS> s_entries;
static std::array<tQxAppDataObject, QX_APPDATA_MAX_OBJECTS> s_objects{};

void Qx_AppData_Lock() { QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__); }

void Qx_AppData_Unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, __LINE__); }

using tPrvLock = tQxVosCallsLock<Qx_AppData_Lock, Qx_AppData_Unlock>;

// ---------------------------------------------------------------------------
// File sources

static eQxStatus prv_file_get_info(tQxAppDataObject* object, tQxAppDataInfo* info) {
    uint64_t size = 0;
    if (Qxutil_FileSystem_GetFileSize(object->source.file.path, &size) != 0) {
        return kqx_error;
    }
    info->element_count = size;
    info->element_size = 1;
    return kqx_ok;
}

static eQxStatus prv_file_read(tQxAppDataObject* object, uint64_t offset, void* buffer, uint64_t length,
                               uint64_t* read) {
    FILE* file = Qx_Vfs_Fopen(object->source.file.path, "rb");
    if (file == nullptr) {
        return kqx_error;
    }
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        Qx_Vfs_Fclose(file);
        return kqx_error;
    }
    const size_t n = length == 0 ? 0 : fread(buffer, 1, static_cast<size_t>(length), file);
    Qx_Vfs_Fclose(file);
    *read = n;
    return kqx_ok;
}

static eQxStatus prv_file_destroy(tQxAppDataObject* object) {
    tQxAppDataFileSource& file = object->source.file;
    if (file.temporary) {
        Qx_Vfs_Remove(file.path);
    }
    if (file.done != nullptr) {
        file.done(file.path, file.context);
    }
    free(file.path);
    file.path = nullptr;
    return kqx_ok;
}

static eQxStatus prv_file_save(tQxAppDataObject* object, const char* path) {
    tQxAppDataFileSource& file = object->source.file;
    Qxutil_FileSystem_Remove(path);
    if (file.temporary) {
        if (Qx_Vfs_Rename(file.path, path) != 0) {
            return kqx_error;
        }
        // The data now lives at its new place: nothing is left to delete on release.
        file.temporary = 0;
        return kqx_ok;
    }
    return Qx_Vfs_CopyFile(file.path, path);
}

const tQxAppDataOps qx_app_data_file_ops = {prv_file_get_info, prv_file_read, prv_file_destroy, prv_file_save};

// ---------------------------------------------------------------------------
// Memory sources

static eQxStatus prv_memory_get_info(tQxAppDataObject* object, tQxAppDataInfo* info) {
    info->element_count = object->source.memory.length;
    info->element_size = 1;
    return kqx_ok;
}

static eQxStatus prv_memory_read(tQxAppDataObject* object, uint64_t offset, void* buffer, uint64_t length,
                                 uint64_t* read) {
    const tQxAppDataMemorySource& memory = object->source.memory;
    uint64_t n = 0;
    if (offset < memory.length) {
        n = memory.length - offset < length ? memory.length - offset : length;
        if (n != 0) {
            memcpy(buffer, static_cast<const uint8_t*>(memory.buffer) + offset, static_cast<size_t>(n));
        }
    }
    *read = n;
    return kqx_ok;
}

static eQxStatus prv_memory_destroy(tQxAppDataObject* object) {
    tQxAppDataMemorySource& memory = object->source.memory;
    if (memory.free_fn != nullptr) {
        memory.free_fn(memory.buffer, memory.context);
    }
    return kqx_ok;
}

static eQxStatus prv_memory_save(tQxAppDataObject* object, const char* path) {
    const tQxAppDataMemorySource& memory = object->source.memory;
    FILE* file = Qx_Vfs_FopenChecked(path, "wb");
    if (file == nullptr) {
        return kqx_error;
    }
    const size_t written = memory.length == 0 ? 0 : fwrite(memory.buffer, 1, static_cast<size_t>(memory.length), file);
    const bool closed = Qx_Vfs_Fclose(file) == 0;
    if (written != memory.length || !closed) {
        Qx_Vfs_Remove(path);
        return kqx_error;
    }
    return kqx_ok;
}

const tQxAppDataOps qx_app_data_memory_ops = {prv_memory_get_info, prv_memory_read, prv_memory_destroy,
                                              prv_memory_save};

// ---------------------------------------------------------------------------
// Objects

// Runs on the deleting thread once the handle is gone.
static eQxStatus prv_release(void* object) {
    auto* obj = static_cast<tQxAppDataObject*>(object);
    tPrvLock lock;
    if (obj->ops != nullptr && obj->ops->destroy != nullptr) {
        obj->ops->destroy(obj);
    }
    *obj = tQxAppDataObject{};
    return kqx_ok;
}

// Only under the mutex.
static tQxAppDataObject* prv_get(tQxHandle handle) {
    if (!s_table_ready) {
        return nullptr;
    }
    auto* obj = static_cast<tQxAppDataObject*>(
        Qx_Handle_Get(&s_handles, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_app_data));
    return obj != nullptr && obj->in_use ? obj : nullptr;
}

eQxStatus Qx_AppData_Init() {
    if (!s_mutex_created) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "AppData Mutex") == kqx_ok, kQxSource, __LINE__);
        s_mutex_created = true;
    }
    if (!s_table_ready) {
        QX_CHECK_AT(Qx_Handle_Init(&s_handles, s_entries.data(), QX_APPDATA_MAX_OBJECTS, QX_APPDATA_PER_APP,
                                   QX_APPDATA_SYSTEM_LIMIT, 0, "AppDta") == kqx_ok,
                    kQxSource, __LINE__);
        s_table_ready = true;
    }
    return kqx_ok;
}

eQxStatus Qx_AppData_Deinit() {
    if (!s_mutex_created) {
        return kqx_ok;
    }
    for (uint32_t i = 0; i < QX_APPDATA_MAX_OBJECTS; ++i) {
        tQxHandle handle = 0;
        uint32_t owner = 0;
        {
            tPrvLock lock;
            if (!s_objects[i].in_use) {
                continue;
            }
            handle = s_objects[i].handle;
            owner = static_cast<uint32_t>(s_objects[i].owner);
        }
        Qx_Handle_Delete(&s_handles, handle, owner);
    }
    s_mutex_created = false;
    return Qx_Vos_MutexDelete(&s_mutex);
}

eQxStatus Qx_AppData_New(const tQxAppDataOps* ops, const tQxAppDataSource* source, uint32_t owner,
                         tQxAppDataObject** object) {
    eQxStatus status = kqx_ok;
    if (ops == nullptr || source == nullptr || object == nullptr) {
        status = kqx_invalid_param;
    } else if (!s_table_ready) {
        status = kqx_error;
    } else {
        tPrvLock lock;
        tQxAppDataObject* slot = nullptr;
        for (tQxAppDataObject& obj : s_objects) {
            if (!obj.in_use) {
                slot = &obj;
                break;
            }
        }
        if (slot == nullptr) {
            status = kqx_no_resources;
        } else {
            slot->owner = static_cast<int32_t>(owner);
            slot->ops = ops;
            slot->source = *source;
            const tQxHandle handle =
                Qx_Handle_Create(&s_handles, slot, owner, kqx_handle_type_app_data, 0, prv_release);
            if (handle > 0) {
                slot->handle = handle;
                slot->in_use = 1;
                *object = slot;
            } else {
                *slot = tQxAppDataObject{};
                // -2 full or quota, -3 not initialised, -6 shared refused, -7 bad argument.
                status = handle == 0 ? kqx_error : QxStatus(-handle);
            }
        }
    }
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s bad status: %u", "Qx_AppData_New", static_cast<unsigned>(status));
    }
    return status;
}

tQxHandle Qx_AppData_NewFromFile(const char* path, bool temporary, uint32_t owner, tQxAppDataFileDoneFn done,
                                 void* context) {
    if (path == nullptr) {
        return -kqx_invalid_param;
    }
    char* copy = strdup(path);
    if (copy == nullptr) {
        return -kqx_no_resources;
    }
    tQxAppDataSource source{};
    source.file = tQxAppDataFileSource{copy, static_cast<uint8_t>(temporary ? 1 : 0), done, context};
    tQxAppDataObject* object = nullptr;
    const eQxStatus status = Qx_AppData_New(&qx_app_data_file_ops, &source, owner, &object);
    if (status != kqx_ok) {
        free(copy);
        return -status;
    }
    return object->handle;
}

tQxHandle Qx_AppData_NewFromMemory(void* buffer, uint64_t length, uint32_t owner, tQxAppDataFreeFn free_fn,
                                   void* context) {
    if (buffer == nullptr && length != 0) {
        return -kqx_invalid_param;
    }
    tQxAppDataSource source{};
    source.memory = tQxAppDataMemorySource{buffer, length, free_fn, context};
    tQxAppDataObject* object = nullptr;
    const eQxStatus status = Qx_AppData_New(&qx_app_data_memory_ops, &source, owner, &object);
    if (status != kqx_ok) {
        return -status;
    }
    return object->handle;
}

bool Qx_AppData_IsValid(tQxHandle handle) {
    if (!s_mutex_created) {
        return false;
    }
    tPrvLock lock;
    return prv_get(handle) != nullptr;
}

eQxStatus Qx_AppData_GetInfo(tQxHandle handle, tQxAppDataInfo* info) {
    if (info == nullptr) {
        return kqx_invalid_param;
    }
    if (!s_mutex_created) {
        return kqx_object_unavailable;
    }
    tPrvLock lock;
    tQxAppDataObject* obj = prv_get(handle);
    if (obj == nullptr) {
        return kqx_object_unavailable;
    }
    return obj->ops->get_info(obj, info);
}

eQxStatus Qx_AppData_Read(tQxHandle handle, uint64_t offset, void* buffer, uint64_t length, uint64_t* read) {
    if (!s_mutex_created) {
        return kqx_object_unavailable;
    }
    tPrvLock lock;
    tQxAppDataObject* obj = prv_get(handle);
    if (obj == nullptr) {
        return kqx_object_unavailable;
    }
    if ((buffer == nullptr && length != 0) || read == nullptr) {
        return kqx_invalid_param;
    }
    *read = 0;
    return obj->ops->read(obj, offset, buffer, length, read);
}

eQxStatus Qx_AppData_Release(tQxHandle handle) {
    if (!s_mutex_created) {
        return kqx_object_unavailable;
    }
    {
        tPrvLock lock;
        if (prv_get(handle) == nullptr) {
            return kqx_object_unavailable;
        }
    }
    return Qx_Handle_Delete(&s_handles, handle, Qx_Vos_GetCurrentProcessId());
}

eQxStatus Qx_AppData_Discard(tQxHandle handle) {
    if (!s_table_ready || Qx_Handle_Get(&s_handles, handle, QXAPPID_SYSTEM, kqx_handle_type_app_data) == nullptr) {
        return kqx_object_unavailable;
    }
    return Qx_Handle_Delete(&s_handles, handle, QXAPPID_SYSTEM);
}

eQxStatus Qx_AppData_MoveToFile(tQxHandle handle, const char* path) {
    if (!s_mutex_created) {
        return kqx_object_unavailable;
    }
    {
        tPrvLock lock;
        tQxAppDataObject* obj = prv_get(handle);
        if (obj == nullptr) {
            return kqx_object_unavailable;
        }
        if (path == nullptr) {
            return kqx_invalid_param;
        }
        const eQxStatus status = obj->ops->save_to_path(obj, path);
        if (status != kqx_ok) {
            return status;
        }
    }
    return Qx_AppData_Release(handle);
}
