#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qx_app_file_transfer.cpp";
static constexpr char kPrvTransfer[] = "/transfer/";
static constexpr char kPrvPending[] = "/pending/";
static constexpr char kPrvStage[] = "/stage/";

static tQxVosMutex s_mutex;  // "AppFileTransfer Mutex": the registrations
static bool s_mutex_created = false;
static std::array<tQxAppFileTransferReg, QX_APPFT_MAX_REGISTRATIONS> s_regs;

static void prv_free_reg(tQxAppFileTransferReg* reg) {
    reg->channel = 0;
    for (uint32_t& id : reg->app_ids) {
        id = QXAPPID_INVALID;
    }
}

// Runs whenever a registration's channel closes, also when its application ends.
static void prv_on_channel_closed(void* context) {
    tQxAppFtLock lock(&s_mutex);
    prv_free_reg(static_cast<tQxAppFileTransferReg*>(context));
}

static tQxAppFileTransferReg* prv_find_by_queue(tQxVosMsgQueueHandle queue) {
    for (tQxAppFileTransferReg& reg : s_regs) {
        if (reg.channel > 0 && Qx_Vos_MsgChannelGetQueue(reg.channel, kqx_msg_appfiletransfer) == queue) {
            return &reg;
        }
    }
    return nullptr;
}

eQxStatus Qx_AppFileTransfer_Init() {
    if (!s_mutex_created) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "AppFileTransfer Mutex") == kqx_ok, kQxSource, __LINE__);
        s_mutex_created = true;
    }
    {
        tQxAppFtLock lock(&s_mutex);
        for (tQxAppFileTransferReg& reg : s_regs) {
            prv_free_reg(&reg);
        }
    }
    Qxsys_FileTransferPort_Init();
    QX_CHECK_AT(Qx_AppFileTransferOutgoing_Init() == kqx_ok, kQxSource, __LINE__);
    return kqx_ok;
}

eQxStatus Qx_AppFileTransfer_Deinit() {
    if (!s_mutex_created) {
        return kqx_ok;
    }
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__);
    s_mutex_created = false;
    Qx_Vos_MutexUnlockAll(&s_mutex);
    const eQxStatus status = Qx_Vos_MutexDelete(&s_mutex);
    Qx_AppFileTransferOutgoing_Deinit();
    return status;
}

eQxStatus Qx_AppFileTransfer_Register(tQxVosMsgQueueHandle queue, uint32_t app_id) {
    if (queue < 1 || app_id < QXAPPID_FIRST_APP || app_id >= QXAPPID_INVALID) {
        return kqx_invalid_param;
    }
    if (!s_mutex_created) {
        return kqx_object_unavailable;  // the service has not started (or has ended)
    }
    tQxAppFtLock lock(&s_mutex);
    tQxAppFileTransferReg* reg = prv_find_by_queue(queue);
    if (reg != nullptr) {
        // A queue may serve several applications only when the system sets that up.
        if (Qx_Vos_GetCurrentProcessId() != QXAPPID_SYSTEM) {
            return kqx_object_unavailable;
        }
        for (uint32_t id : reg->app_ids) {
            if (id == app_id) {
                return kqx_busy;
            }
        }
        for (uint32_t& id : reg->app_ids) {
            if (id == QXAPPID_INVALID) {
                id = app_id;
                return kqx_ok;
            }
        }
        return kqx_no_resources;
    }
    for (tQxAppFileTransferReg& free_reg : s_regs) {
        if (free_reg.channel != 0) {
            continue;
        }
        const tQxVosMsgChannelHandle channel =
            Qx_Vos_MsgChannelOpen(queue, kqx_msg_appfiletransfer, prv_on_channel_closed, &free_reg);
        if (channel < 1) {
            // A refusal without a code must not read as success.
            return channel == 0 ? kqx_error : QxStatus(-channel);
        }
        prv_free_reg(&free_reg);
        free_reg.channel = channel;
        free_reg.app_ids[0] = app_id;
        return kqx_ok;
    }
    return kqx_no_resources;
}

eQxStatus Qxpub_AppFileTransfer_Register(tQxVosMsgQueueHandle queue) {
    return Qx_AppFileTransfer_Register(queue, Qx_Vos_GetCurrentProcessId());
}

eQxStatus Qxpub_AppFileTransfer_Unregister(tQxVosMsgQueueHandle queue) {
    if (queue < 1) {
        return kqx_invalid_param;
    }
    if (!s_mutex_created) {
        return kqx_object_unavailable;
    }
    tQxAppFtLock lock(&s_mutex);
    tQxAppFileTransferReg* reg = prv_find_by_queue(queue);
    if (reg == nullptr) {
        return kqx_object_unavailable;
    }
    Qx_Vos_MsgChannelClose(reg->channel);
    prv_free_reg(reg);
    return kqx_ok;
}

static eQxStatus prv_notify(uint32_t app_id, uint16_t subtype, const void* payload, uint32_t length) {
    tQxAppFtLock lock(&s_mutex);
    for (const tQxAppFileTransferReg& reg : s_regs) {
        if (reg.channel == 0) {
            continue;
        }
        for (uint32_t id : reg.app_ids) {
            if (id == app_id) {
                return Qx_Vos_MsgChannelSend(reg.channel, kqx_msg_appfiletransfer, subtype, 0, payload, length);
            }
        }
    }
    return kqx_not_found;
}

eQxStatus Qx_AppFileTransfer_NotifyIncoming(uint32_t app_id) {
    return prv_notify(app_id, kqx_appft_msg_incoming, &app_id, sizeof(app_id));
}

eQxStatus Qx_AppFileTransfer_NotifyOutgoing(uint32_t app_id, const tQxAppFileTransferOutgoingStatus* payload) {
    if (payload == nullptr) {
        return kqx_invalid_param;
    }
    return prv_notify(app_id, kqx_appft_msg_outgoing, payload, sizeof(*payload));
}

// ---------------------------------------------------------------------------
// Paths

// A system process addresses an application's folders by its index; an
// application addresses its own, which the file system maps for it.
static void prv_base(uint32_t app_id, char* base, size_t size) {
    if (Qx_AppId_IsSystem(Qx_Vos_GetCurrentProcessId())) {
        snprintf(base, size, "/system/approot/%u", static_cast<unsigned>(app_id));
    } else {
        base[0] = '\0';
    }
}

// Names arrive from the phone side: folders inside the application's own folder
// are fine, anything that could climb out of it or alias another path is not.
static bool prv_safe_incoming_name(const char* name) {
    if (name[0] == '\0' || name[0] == '/' || strchr(name, '\\') != nullptr) {
        return false;
    }
    const char* part = name;
    for (;;) {
        const char* end = strchr(part, '/');
        const size_t length = end == nullptr ? strlen(part) : static_cast<size_t>(end - part);
        if (length == 0 || (length == 2 && part[0] == '.' && part[1] == '.') || (length == 1 && part[0] == '.')) {
            return false;
        }
        if (end == nullptr) {
            return true;
        }
        part = end + 1;
    }
}

// base + infix + name, refused when longer than the paths of this module may be.
static bool prv_join(char* out, const char* base, const char* infix, const char* name) {
    const int n = snprintf(out, QX_APPFT_PATH_BUFFER, "%s%s%s", base, infix, name);
    return n >= 0 && static_cast<uint32_t>(n) <= QX_APPFT_PATH_MAX;
}

eQxStatus Qx_AppFileTransfer_BuildPath(const char* name, uint32_t app_id, const char* folder, char* buffer,
                                       uint32_t size) {
    if (buffer == nullptr || size < QX_APPFT_PATH_BUFFER || name == nullptr || folder == nullptr) {
        return kqx_invalid_param;
    }
    char base[32];
    prv_base(app_id, base, sizeof(base));
    const size_t rest = strlen(folder) + strlen(name) + 2;
    if (rest >= QX_APPFT_PATH_BUFFER) {
        return kqx_error;
    }
    // The whole path is cut to 101 characters, as every path of this module.
    std::string path = std::string(base) + "/" + folder + "/" + name;
    path.resize(std::min<size_t>(path.size(), QX_APPFT_PATH_MAX));
    memcpy(buffer, path.c_str(), path.size() + 1);
    return kqx_ok;
}

eQxStatus Qx_AppFileTransfer_BuildTransferPath(const char* name, uint32_t app_id, char* buffer, uint32_t size) {
    return Qx_AppFileTransfer_BuildPath(name, app_id, "transfer", buffer, size);
}

// ---------------------------------------------------------------------------
// Moving arrived files

eQxStatus Qx_AppFileTransfer_MoveFile(const char* path, uint32_t app_id, const char* from, const char* fallback) {
    if (path == nullptr || from == nullptr) {
        return kqx_invalid_param;
    }
    const char* found = strstr(path, from);
    if (found == nullptr) {
        return kqx_invalid_param;
    }
    const char* name = found + strlen(from);
    if (!prv_safe_incoming_name(name)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Refused incoming file name %s", name);
        return kqx_invalid_param;
    }
    char base[32];
    prv_base(app_id, base, sizeof(base));
    char target[QX_APPFT_PATH_BUFFER];
    struct stat st;
    if (prv_join(target, base, kPrvStage, name) && Qx_Vfs_Stat(target, &st) != 0) {
        // A name with folders needs them under "stage" too.
        Qxutil_FileSystem_EnsureParentDir(target);
        if (Qx_Vfs_Rename(path, target) == 0) {
            return kqx_ok;
        }
    }
    if (fallback == nullptr) {
        return kqx_error;
    }
    if (!prv_join(target, base, fallback, name)) {
        return kqx_error;
    }
    // Only the newest file of a name waits in "pending".
    Qxutil_FileSystem_Remove(target);
    Qxutil_FileSystem_EnsureParentDir(target);
    return Qx_Vfs_Rename(path, target) == 0 ? kqx_ok : kqx_error;
}

eQxStatus Qx_AppFileTransfer_DeliverIncoming(const char* path, uint32_t app_id) {
    const eQxStatus status = Qx_AppFileTransfer_MoveFile(path, app_id, kPrvTransfer, kPrvPending);
    if (status == kqx_ok) {
        Qx_AppFileTransfer_NotifyIncoming(app_id);
    }
    return status;
}

// ---------------------------------------------------------------------------
// Staged files

namespace {
struct tPrvFirstFile {
    bool found;
    char name[QX_APPFT_PATH_BUFFER];
};
}  // namespace

static bool prv_first_regular(const tQxutilDirEntry* entry, void* context) {
    auto* first = static_cast<tPrvFirstFile*>(context);
    if (!S_ISREG(entry->st.st_mode) || strlen(entry->name) >= sizeof(first->name)) {
        return true;
    }
    snprintf(first->name, sizeof(first->name), "%s", entry->name);
    first->found = true;
    return false;
}

// The first regular file of the application's stage folder, as the caller's path
// and as the system's path.
static eQxStatus prv_first_staged(uint32_t app_id, char* shown, uint32_t size, bool full_path, char* system_path) {
    char base[32];
    prv_base(app_id, base, sizeof(base));
    char folder[QX_APPFT_PATH_BUFFER];
    snprintf(folder, sizeof(folder), "%s/stage", base);
    tPrvFirstFile first{};
    Qxutil_FileSystem_ForEachEntry(folder, prv_first_regular, &first);
    if (!first.found) {
        return kqx_not_found;
    }
    char full[QX_APPFT_PATH_BUFFER * 2];
    snprintf(full, sizeof(full), "/system/approot/%u/stage/%s", static_cast<unsigned>(app_id), first.name);
    if (full_path) {
        snprintf(shown, size, "%s", full);
    } else {
        snprintf(shown, size, "/stage/%s", first.name);
    }
    if (system_path != nullptr) {
        snprintf(system_path, QX_APPFT_PATH_BUFFER * 2, "%s", full);
    }
    return kqx_ok;
}

eQxStatus Qx_AppFileTransfer_GetStagedFile(uint32_t app_id, char* buffer, uint32_t size, bool full_path) {
    if (buffer == nullptr || size < QX_APPFT_PATH_BUFFER) {
        return kqx_invalid_param;
    }
    return prv_first_staged(app_id, buffer, size, full_path, nullptr);
}

tQxHandle Qx_AppFileTransfer_TakeStagedFile(uint32_t app_id, char* buffer, uint32_t size, bool full_path) {
    if (buffer == nullptr || size < QX_APPFT_PATH_BUFFER) {
        return -kqx_invalid_param;
    }
    char system_path[QX_APPFT_PATH_BUFFER * 2];
    if (prv_first_staged(app_id, buffer, size, full_path, system_path) != kqx_ok) {
        return -kqx_not_found;
    }
    // The object keeps the system's path: whichever thread releases it (the
    // application, or the clean-up after it ended) reaches the same file.
    const tQxHandle handle = Qx_AppData_NewFromFile(system_path, true, app_id, Qx_AppFileTransfer_OnStagedFileDone,
                                                    reinterpret_cast<void*>(static_cast<uintptr_t>(app_id)));
    return handle;
}

tQxHandle Qxpub_AppFileTransfer_TakeStagedFile(char* buffer, uint32_t size) {
    return Qx_AppFileTransfer_TakeStagedFile(Qx_Vos_GetCurrentProcessId(), buffer, size, false);
}

eQxStatus Qx_AppFileTransfer_StagedFileDone(const char* path, uint32_t app_id) {
    if (path == nullptr) {
        return kqx_error;
    }
    Qxutil_FileSystem_Remove(path);
    // A name may hold folders, so it is what follows "/stage/", not only the last part.
    const char* stage = strstr(path, kPrvStage);
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Could not extract filename from %s", path);
        return kqx_error;
    }
    const char* name = stage != nullptr ? stage + strlen(kPrvStage) : slash + 1;
    char base[32];
    prv_base(app_id, base, sizeof(base));
    char pending[QX_APPFT_PATH_BUFFER];
    if (prv_join(pending, base, kPrvPending, name) &&
        Qx_AppFileTransfer_MoveFile(pending, app_id, kPrvPending, nullptr) == kqx_ok) {
        Qx_AppFileTransfer_NotifyIncoming(app_id);
    }
    return kqx_ok;
}

void Qx_AppFileTransfer_OnStagedFileDone(const char* path, void* context) {
    Qx_AppFileTransfer_StagedFileDone(path, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)));
}

bool Qx_AppFileTransfer_CanAccess(const char* path) {
    if (path == nullptr) {
        return true;
    }
    uint32_t process_id = 0;
    return Qxsys_FileTransferPort_CheckPath(path, &process_id) == kqx_ok;
}
