#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_crc.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qx_app_file_transfer_outgoing.cpp";
static constexpr uint32_t kPrvPathWithName = 256;
static constexpr uint32_t kPrvPathFolder = 43;

// "AppFileTransfer Outgoing Mutex" guards all of this.
struct tQxOutgoingTransferState {
    uint8_t nb_of_app;                                 // applications with at least one staged file
    std::bitset<QX_APPFT_OUT_MAX_FILE_ID> ids_in_use;  // bit id - 1
    uint16_t last_file_id;
    uint8_t connection_requested;
};

static tQxVosMutex s_mutex;
static bool s_mutex_created = false;
static tQxOutgoingTransferState s_state;

static bool prv_valid_id(uint32_t id) { return id >= 1 && id <= QX_APPFT_OUT_MAX_FILE_ID; }

// Walks pass only names of at most 64 characters; the field is NUL-padded.
static void prv_copy_name(char* field, const char* name) {
    memset(field, 0, QX_APPFT_OUT_NAME_FIELD);
    const size_t length = strnlen(name, QX_APPFT_OUT_NAME_MAX);
    memcpy(field, name, length);
}

// ---------------------------------------------------------------------------
// Paths

eQxStatus Qx_AppFileTransferOutgoing_BuildPath(char* out, uint32_t size, bool system_paths, const char* folder,
                                               uint32_t app_id, const char* name) {
    if (out == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    out[0] = '\0';
    eQxStatus status = kqx_ok;
    if (!system_paths) {
        status = Qx_Vfs_PathAppend(out, size, "/outgoing/stage", kQxVfsHostPathMax);
    } else {
        status = Qx_Vfs_PathAppend(out, size, "/system", kQxVfsHostPathMax);
        if (status == kqx_ok && folder != nullptr) {
            status = Qx_Vfs_PathAppend(out, size, folder, kQxVfsHostPathMax);
        } else if (status == kqx_ok) {
            if (app_id == QXAPPID_INVALID || app_id < QXAPPID_FIRST_APP || app_id > QXAPPID_LAST_SYSTEM) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid application identifier");
                return kqx_error;
            }
            char number[12];
            snprintf(number, sizeof(number), "%u", static_cast<unsigned>(app_id));
            status = Qx_Vfs_PathAppend(out, size, "approot", kQxVfsHostPathMax);
            if (status == kqx_ok) {
                status = Qx_Vfs_PathAppend(out, size, number, kQxVfsHostPathMax);
            }
            if (status == kqx_ok) {
                status = Qx_Vfs_PathAppend(out, size, "outgoing/stage", kQxVfsHostPathMax);
            }
        }
    }
    if (status == kqx_ok && name != nullptr) {
        status = Qx_Vfs_PathAppend(out, size, name, QX_APPFT_OUT_NAME_FIELD);
    }
    return status == kqx_ok ? kqx_ok : kqx_error;
}

// ---------------------------------------------------------------------------
// Walks

namespace {
struct tPrvStageWalk {
    tQxAppFtStagedFn visitor;
    void* context;
    uint32_t app_id;
    bool system_paths;
    bool stopped;
    bool failed;
};
}  // namespace

static bool prv_visit_stage_entry(const tQxutilDirEntry* entry, void* context) {
    auto* walk = static_cast<tPrvStageWalk*>(context);
    if (!S_ISREG(entry->st.st_mode) || strlen(entry->name) > QX_APPFT_OUT_NAME_MAX) {
        return true;
    }
    char path[kPrvPathWithName];
    if (Qx_AppFileTransferOutgoing_BuildPath(path, sizeof(path), walk->system_paths, nullptr, walk->app_id,
                                             entry->name) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "File path can't be created");
        return true;
    }
    uint16_t file_id = 0;
    if (Qx_Vfs_GetVersionAttr(Qx_Vfs_GetAttrVolume(), path, &file_id) != 0 || !prv_valid_id(file_id)) {
        return true;  // not a staged file: placed there by someone else
    }
    if (!walk->visitor(entry, walk->app_id, file_id, walk->context)) {
        walk->stopped = true;
        return false;
    }
    return true;
}

static bool prv_visit_app_folder(const tQxutilDirEntry* entry, void* context) {
    auto* walk = static_cast<tPrvStageWalk*>(context);
    const char* name = entry->name;
    if (name[0] == '\0' || strlen(name) > 9) {
        return true;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        if (!isdigit(static_cast<unsigned char>(*c))) {
            return true;
        }
    }
    walk->app_id = static_cast<uint32_t>(strtoul(name, nullptr, 10));
    char folder[kPrvPathFolder];
    if (Qx_AppFileTransferOutgoing_BuildPath(folder, sizeof(folder), true, nullptr, walk->app_id, nullptr) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Directory path can't be created");
        return true;
    }
    if (!Qxutil_FileSystem_DirExists(folder)) {
        return true;
    }
    if (Qxutil_FileSystem_ForEachEntry(folder, prv_visit_stage_entry, walk) != 0) {
        walk->failed = true;
        return false;
    }
    return !walk->stopped;
}

static eQxStatus prv_for_each_staged(tQxAppFtStagedFn visitor, void* context) {
    tPrvStageWalk walk{visitor, context, 0, true, false, false};
    if (Qxutil_FileSystem_ForEachEntry("/system/approot", prv_visit_app_folder, &walk) != 0 || walk.failed) {
        return kqx_error;
    }
    return kqx_ok;
}

// The calling application's own folder.
static eQxStatus prv_for_each_own(tQxAppFtStagedFn visitor, void* context) {
    tPrvStageWalk walk{visitor, context, Qx_Vos_GetCurrentProcessId(), false, false, false};
    char folder[kPrvPathFolder];
    Qx_AppFileTransferOutgoing_BuildPath(folder, sizeof(folder), false, nullptr, walk.app_id, nullptr);
    if (!Qxutil_FileSystem_DirExists(folder)) {
        return kqx_ok;
    }
    if (Qxutil_FileSystem_ForEachEntry(folder, prv_visit_stage_entry, &walk) != 0) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qx_AppFileTransferOutgoing_ForEachStaged(tQxAppFtStagedFn visitor, void* context) {
    if (visitor == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppFtLock lock(&s_mutex);
    return prv_for_each_staged(visitor, context);
}

namespace {
// What a search by id finds, and how many files the application it is in has.
struct tPrvFind {
    uint16_t file_id;
    bool found;
    uint32_t app_id;
    char name[QX_APPFT_OUT_NAME_FIELD];
    uint64_t size;
    uint32_t current_app;
    uint32_t current_count;
};

struct tPrvCount {
    uint32_t count;
};
}  // namespace

static bool prv_find_visitor(const tQxutilDirEntry* entry, uint32_t app_id, uint16_t file_id, void* context) {
    auto* find = static_cast<tPrvFind*>(context);
    if (find->found && app_id != find->app_id) {
        return false;
    }
    if (app_id != find->current_app) {
        find->current_app = app_id;
        find->current_count = 0;
    }
    ++find->current_count;
    if (!find->found && file_id == find->file_id) {
        find->found = true;
        find->app_id = app_id;
        prv_copy_name(find->name, entry->name);
        find->size = static_cast<uint64_t>(entry->st.st_size);
    }
    return true;
}

static bool prv_count_visitor(const tQxutilDirEntry* entry, uint32_t app_id, uint16_t file_id, void* context) {
    (void)entry;
    (void)app_id;
    (void)file_id;
    ++static_cast<tPrvCount*>(context)->count;
    return true;
}

static tPrvFind prv_new_find(uint16_t file_id) {
    tPrvFind find{};
    find.file_id = file_id;
    find.current_app = QXAPPID_INVALID + 1;
    return find;
}

// ---------------------------------------------------------------------------
// Start

namespace {
struct tPrvRebuild {
    uint32_t last_app;
};
}  // namespace

static bool prv_rebuild_visitor(const tQxutilDirEntry* entry, uint32_t app_id, uint16_t file_id, void* context) {
    (void)entry;
    auto* rebuild = static_cast<tPrvRebuild*>(context);
    s_state.ids_in_use.set(file_id - 1u);
    if (app_id != rebuild->last_app) {
        rebuild->last_app = app_id;
        ++s_state.nb_of_app;
    }
    return true;
}

static std::atomic<tQxAppFtStagedHook> s_staged_hook{nullptr};

void Qx_AppFileTransferOutgoing_SetStagedHook(tQxAppFtStagedHook hook) { s_staged_hook = hook; }

eQxStatus Qx_AppFileTransferOutgoing_Init() {
    if (!s_mutex_created) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "AppFileTransfer Outgoing Mutex") == kqx_ok, kQxSource, __LINE__);
        s_mutex_created = true;
    }
    tQxAppFtLock lock(&s_mutex);
    s_state = tQxOutgoingTransferState{};
    s_state.last_file_id = QX_APPFT_OUT_MAX_FILE_ID;
    tPrvRebuild rebuild{QXAPPID_INVALID + 1};
    QX_CHECK_AT(prv_for_each_staged(prv_rebuild_visitor, &rebuild) == kqx_ok, kQxSource, __LINE__);
    return kqx_ok;
}

eQxStatus Qx_AppFileTransferOutgoing_Deinit() {
    if (!s_mutex_created) {
        return kqx_ok;
    }
    s_mutex_created = false;
    return Qx_Vos_MutexDelete(&s_mutex);
}

// ---------------------------------------------------------------------------
// Deleting

static eQxStatus prv_delete_file_and_notify_app(bool system_paths, uint16_t file_id, uint32_t app_id, const char* name,
                                                uint32_t* staged_by_app, uint32_t status) {
    char path[kPrvPathWithName];
    const eQxStatus built =
        Qx_AppFileTransferOutgoing_BuildPath(path, sizeof(path), system_paths, nullptr, app_id, name);
    if (built != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "File path can't be created");
        return built;
    }
    if (!Qxutil_FileSystem_Remove(path)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "The file %s can't be removed", path);
        return kqx_error;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Staged file [%s] removed", path);
    const tQxAppFileTransferOutgoingStatus payload{status, file_id, 0};
    Qx_AppFileTransfer_NotifyOutgoing(app_id, &payload);
    s_state.ids_in_use.reset(file_id - 1u);
    if (*staged_by_app == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Desinchronized staged_files_by_app %d\n",
                    "prv_delete_file_and_notify_app", s_state.nb_of_app);
    } else {
        --*staged_by_app;
    }
    if (*staged_by_app == 0) {
        if (s_state.nb_of_app == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Desinchronized nb_of_app %d\n", "prv_delete_file_and_notify_app",
                        0);
        } else {
            --s_state.nb_of_app;
        }
    }
    return kqx_ok;
}

// ---------------------------------------------------------------------------
// Staging

namespace {
struct tPrvEntryCount {
    uint32_t count;
};
}  // namespace

// Every file counts, staged or not; folders do not (this file system keeps a
// file's attributes in a folder beside it).
static bool prv_count_entries(const tQxutilDirEntry* entry, void* context) {
    if (S_ISREG(entry->st.st_mode)) {
        ++static_cast<tPrvEntryCount*>(context)->count;
    }
    return true;
}

// The phone side names files by this text alone: a name with a folder in it
// would land outside the stage folder.
static bool prv_valid_stage_name(const char* name) {
    const size_t length = strlen(name);
    return length > 0 && length <= QX_APPFT_OUT_NAME_MAX && strchr(name, '/') == nullptr &&
           strchr(name, '\\') == nullptr && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

static eQxStatus prv_stage(const char* source, const char* name, uint32_t app_id_in, uint16_t* file_id) {
    if (source == nullptr || source[0] == '\0' || name == nullptr || file_id == nullptr ||
        !prv_valid_stage_name(name)) {
        return kqx_invalid_param;
    }
    const bool own = app_id_in == QX_APPFT_OUT_CALLER;
    const bool system_paths = !own;
    uint32_t app_id = app_id_in;
    uint32_t count = 0;
    char destination[kPrvPathWithName];
    if (own) {
        app_id = Qx_Vos_GetCurrentProcessId();
        tPrvCount counted{};
        if (prv_for_each_own(prv_count_visitor, &counted) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Stage scan failed unexpectedly");
            return kqx_error;
        }
        count = counted.count;
    } else {
        char folder[kPrvPathFolder];
        tPrvEntryCount counted{};
        if (Qx_AppFileTransferOutgoing_BuildPath(folder, sizeof(folder), true, nullptr, app_id, nullptr) != kqx_ok ||
            Qxutil_FileSystem_ForEachEntry(folder, prv_count_entries, &counted) != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "New file path can't be created");
            return kqx_error;
        }
        count = counted.count;
    }
    if (Qx_AppFileTransferOutgoing_BuildPath(destination, sizeof(destination), system_paths, nullptr, app_id, name) !=
        kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "New file path can't be created");
        return kqx_error;
    }

    if (Qxutil_FileSystem_Exists(destination)) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Staged file with the same name exists");
        uint16_t old_id = 0;
        if (Qx_Vfs_GetVersionAttr(Qx_Vfs_GetAttrVolume(), destination, &old_id) != 0 || !prv_valid_id(old_id)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Duplicated invalid outgoing staged file found. Could not delete it");
            return kqx_error;
        }
        const eQxStatus deleted =
            prv_delete_file_and_notify_app(system_paths, old_id, app_id, name, &count, kqx_appft_out_removed);
        if (deleted != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Duplicated outgoing staged file found. Could not delete it");
            return deleted;
        }
    }

    if (count >= QX_APPFT_OUT_MAX_FILES_PER_APP) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Application already reached the maximum number of staged files");
        return kqx_insufficient_space;
    }
    if (count == 0 && s_state.nb_of_app >= QX_APPFT_OUT_MAX_APPS) {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "The maximum number of applications which can stage files is already reached");
        return kqx_no_resources;
    }

    // Ids are handed out round the ring so a freed id is not reused at once.
    uint16_t chosen = 0;
    for (uint16_t id = s_state.last_file_id % QX_APPFT_OUT_MAX_FILE_ID + 1; id != s_state.last_file_id;
         id = id % QX_APPFT_OUT_MAX_FILE_ID + 1) {
        if (!s_state.ids_in_use.test(id - 1u)) {
            chosen = id;
            break;
        }
    }
    *file_id = chosen;
    if (chosen == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid file_id found");
        return kqx_error;
    }
    eQxStatus status = Qxutil_FileSystem_EnsureParentDir(destination);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not ensure that parent directory exists");
        return status;
    }
    status = Qx_Vfs_CopyFile(source, destination);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not copy the file to staging directory");
        return status;
    }
    if (Qx_Vfs_SetVersionAttr(Qx_Vfs_GetAttrVolume(), destination, chosen) != 0) {
        Qxutil_FileSystem_Remove(destination);
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not set file_id in file properties");
        return kqx_error;
    }

    s_state.ids_in_use.set(chosen - 1u);
    if (count == 0) {
        ++s_state.nb_of_app;
    }
    s_state.last_file_id = chosen;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "File %s was successfully staged [file-id = %d] in path [%s]", source, chosen,
                destination);
    if (!s_state.connection_requested) {
        s_state.connection_requested = Qxsys_FileTransfer_RequestConnection(QX_APPFT_OUT_CONNECTION_INTERVAL) == kqx_ok;
    }
    Qx_AppFileTransferHook_Staged(app_id, chosen, static_cast<uint8_t>(count + 1));
    tQxAppFtStagedHook staged = s_staged_hook.load();
    if (staged != nullptr) {
        staged(app_id, chosen, destination, name);
    }
    return kqx_ok;
}

eQxStatus Qx_AppFileTransferOutgoing_Stage(const char* source, const char* name, uint32_t app_id, uint16_t* file_id) {
    tQxAppFtLock lock(&s_mutex);
    return prv_stage(source, name, app_id, file_id);
}

eQxStatus Qxpub_AppFileTransfer_StageOutbound(const char* source, const char* name, uint16_t* file_id) {
    return Qx_AppFileTransferOutgoing_Stage(source, name, QX_APPFT_OUT_CALLER, file_id);
}

// ---------------------------------------------------------------------------
// The caller's own files

eQxStatus Qxpub_AppFileTransfer_UnstageOutbound(uint16_t file_id) {
    if (!prv_valid_id(file_id)) {
        return kqx_invalid_param;
    }
    tQxAppFtLock lock(&s_mutex);
    tPrvFind find = prv_new_find(file_id);
    if (prv_for_each_own(prv_find_visitor, &find) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unstage file scan failed unexpectedly");
        return kqx_error;
    }
    if (!find.found) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "The file with file_id %d was not found", file_id);
        return kqx_not_found;
    }
    uint32_t count = find.current_count;
    const eQxStatus status =
        prv_delete_file_and_notify_app(false, file_id, find.app_id, find.name, &count, kqx_appft_out_removed);
    Qx_AppFileTransferHook_Unstaged(file_id, count);
    return status;
}

namespace {
struct tPrvEnumerate {
    tQxAppFtOutboundRecord* records;
    uint32_t capacity;
    uint32_t count;
};
}  // namespace

static bool prv_enumerate_visitor(const tQxutilDirEntry* entry, uint32_t app_id, uint16_t file_id, void* context) {
    (void)app_id;
    auto* list = static_cast<tPrvEnumerate*>(context);
    if (list->count >= list->capacity) {
        return false;
    }
    tQxAppFtOutboundRecord& record = list->records[list->count++];
    prv_copy_name(record.name, entry->name);
    record.file_id = file_id;
    return true;
}

eQxStatus Qxpub_AppFileTransfer_EnumerateOutbound(uint32_t capacity, tQxAppFtOutboundRecord* records, uint32_t* count) {
    if (capacity < 1 || capacity > QX_APPFT_OUT_MAX_FILES_PER_APP || records == nullptr || count == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppFtLock lock(&s_mutex);
    tPrvEnumerate list{records, capacity, 0};
    if (prv_for_each_own(prv_enumerate_visitor, &list) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Enumerate scan failed unexpectedly");
        return kqx_error;
    }
    *count = list.count;
    return kqx_ok;
}

// ---------------------------------------------------------------------------
// The phone side

namespace {
struct tPrvFreeze {
    FILE* file;
    bool failed;
    uint16_t count;
};
}  // namespace

static bool prv_freeze_visitor(const tQxutilDirEntry* entry, uint32_t app_id, uint16_t file_id, void* context) {
    auto* freeze = static_cast<tPrvFreeze*>(context);
    if (freeze->file == nullptr) {
        // The list is the system's own file under a folder applications only read,
        // so it is written past the applications' access check.
        freeze->file = Qx_Vfs_Fopen(QX_APPFT_OUT_LIST_PATH, "wb");
        if (freeze->file == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "ArrayFs can't be reset");
            freeze->failed = true;
            return false;
        }
    }
    tQxAppFtListElement element{};
    if (Qxsys_Appmgr_GetAppUuidByIndex(app_id, element.uuid) != kqx_ok ||
        Qxsys_Appmgr_GetBuildIdWithSideloadBit(app_id, &element.build_id) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't get application UUID or build_id");
        return true;
    }
    char path[kPrvPathWithName];
    if (Qx_AppFileTransferOutgoing_BuildPath(path, sizeof(path), true, entry->folder, app_id, entry->name) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "File found, but path can't be created to compute crc");
        return true;
    }
    uint32_t crc = 0;
    if (!Qx_Crc32_File(path, &crc)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "File found, but its crc can't be computed");
        return true;
    }
    element.file_id = file_id;
    prv_copy_name(element.name, entry->name);
    element.size = static_cast<uint32_t>(entry->st.st_size);
    element.crc = crc;
    if (fwrite(&element, sizeof(element), 1, freeze->file) != 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Element can't be appended to ArrayFs");
        freeze->failed = true;
        return false;
    }
    ++freeze->count;
    return true;
}

uint16_t Qx_AppFileTransferOutgoing_FreezeList(const char** path) {
    tQxAppFtLock lock(&s_mutex);
    tPrvFreeze freeze{nullptr, false, 0};
    eQxStatus status = prv_for_each_staged(prv_freeze_visitor, &freeze);
    if (freeze.file != nullptr && Qx_Vfs_Fclose(freeze.file) != 0) {
        freeze.failed = true;
    }
    if (status != kqx_ok || freeze.failed) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "List freeze scan failed unexpectedly");
        if (path != nullptr) {
            *path = nullptr;
        }
        return 0;
    }
    if (path != nullptr) {
        *path = QX_APPFT_OUT_LIST_PATH;
    }
    return freeze.count;
}

uint32_t Qx_AppFileTransferOutgoing_Count() {
    tQxAppFtLock lock(&s_mutex);
    tPrvCount counted{};
    if (prv_for_each_staged(prv_count_visitor, &counted) != kqx_ok) {
        return 0;
    }
    return counted.count;
}

uint32_t Qx_AppFileTransferOutgoing_Read(uint16_t file_id, uint32_t offset, void* buffer, uint32_t size) {
    if (buffer == nullptr && size != 0) {
        return 0;
    }
    tQxAppFtLock lock(&s_mutex);
    tPrvFind find = prv_new_find(file_id);
    if (prv_for_each_staged(prv_find_visitor, &find) != kqx_ok) {
        return 0;
    }
    if (!find.found) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Read - file with file_id = %d was not found", file_id);
        return 0;
    }
    char path[kPrvPathWithName];
    if (Qx_AppFileTransferOutgoing_BuildPath(path, sizeof(path), true, nullptr, find.app_id, find.name) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "File found, but path can't be created");
        return 0;
    }
    const int fd = Qxpub_File_openMode(path, O_RDONLY, 0664);
    if (fd < 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not open the file for reading");
        return 0;
    }
    uint32_t got = 0;
    if (offset > INT32_MAX || Qxpub_File_lseek(fd, static_cast<int32_t>(offset), SEEK_SET) < 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not seek to offset in the file");
    } else {
        const int32_t n = size == 0 ? 0 : Qxpub_File_read(fd, buffer, size);
        got = n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    Qxpub_File_close(fd);
    return got;
}

eQxStatus Qx_AppFileTransferOutgoing_GetDetails(uint16_t file_id, char* name, uint32_t* size) {
    if (name == nullptr && size == nullptr) {
        return kqx_invalid_param;
    }
    tQxAppFtLock lock(&s_mutex);
    tPrvFind find = prv_new_find(file_id);
    if (prv_for_each_staged(prv_find_visitor, &find) != kqx_ok) {
        return kqx_error;
    }
    if (!find.found) {
        return kqx_not_found;
    }
    if (name != nullptr) {
        memcpy(name, find.name, QX_APPFT_OUT_NAME_FIELD);
    }
    if (size != nullptr) {
        *size = static_cast<uint32_t>(find.size);
    }
    return kqx_ok;
}

eQxStatus Qx_AppFileTransferOutgoing_NotifyApp(uint16_t file_id, uint32_t event) {
    tQxAppFtLock lock(&s_mutex);
    tPrvFind find = prv_new_find(file_id);
    if (prv_for_each_staged(prv_find_visitor, &find) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Notify application scan failed unexpectedly");
        return kqx_error;
    }
    if (!find.found) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Notify application - file with file_id = %d was not found", file_id);
        return kqx_ok;
    }
    switch (event) {
        case kqx_appft_out_transferred:
        case kqx_appft_out_expired:
        case kqx_appft_out_removed: {
            uint32_t count = find.current_count;
            const eQxStatus status =
                prv_delete_file_and_notify_app(true, file_id, find.app_id, find.name, &count, event);
            Qx_AppFileTransferHook_Notified(find.app_id, file_id);
            return status;
        }
        case kqx_appft_out_in_progress: {
            const tQxAppFileTransferOutgoingStatus payload{kqx_appft_out_in_progress, file_id, 0};
            Qx_AppFileTransfer_NotifyOutgoing(find.app_id, &payload);
            Qx_AppFileTransferHook_Notified(find.app_id, file_id);
            return kqx_ok;
        }
        case 0: Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid event received by notify application"); return kqx_error;
        default: Qx_AppFileTransferHook_Notified(find.app_id, file_id); return kqx_ok;
    }
}

eQxStatus Qx_AppFileTransferOutgoing_OnPhoneAction(uint16_t file_id, uint32_t action) {
    switch (action) {
        case kqx_appft_phone_complete: return Qx_AppFileTransferOutgoing_NotifyApp(file_id, kqx_appft_out_transferred);
        case kqx_appft_phone_expire: return Qx_AppFileTransferOutgoing_NotifyApp(file_id, kqx_appft_out_expired);
        case kqx_appft_phone_none:
            Qx_DebugLog(kQxDebugLogLevel_Info, "No valid action was received");
            return kqx_not_found_handle;
        default: return kqx_not_found_handle;
    }
}

eQxStatus Qx_AppFileTransferOutgoing_RequestConnection() {
    tQxAppFtLock lock(&s_mutex);
    if (s_state.connection_requested) {
        return kqx_ok;
    }
    const eQxStatus status = Qxsys_FileTransfer_RequestConnection(QX_APPFT_OUT_CONNECTION_INTERVAL);
    s_state.connection_requested = status == kqx_ok;
    return status;
}

eQxStatus Qx_AppFileTransferOutgoing_ReleaseConnection() {
    tQxAppFtLock lock(&s_mutex);
    QX_CHECK_AT(s_state.connection_requested, kQxSource, __LINE__);
    s_state.connection_requested = 0;
    return kqx_ok;
}
