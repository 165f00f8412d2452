/*
 * Links the application's queue to the file-transfer service, with one flag in the port context
 * remembering an inbox announcement until it can be posted. Module start empties the staging
 * folder first and then posts a remembered announcement. Outgoing files are staged, listed and
 * unstaged through service calls whose statuses become small result codes or asserts. An incoming
 * file is taken as a handle, moved to its target and reported by base name. Names and arrays
 * handed to callers come from the port allocator and must go back to it.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_filetransfer.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_filetransfer.cpp";
static constexpr char kStagingFolder[] = "/outgoing/pending/";
static constexpr uint16_t kPortInboxSubtype = 1;

// Without a port context the request is dropped, and the getter below then reports false.
void Qx_Plumoport_FileTransfer_SetInboxPending(bool pending) {
    tQxPlumoportCtx* ctx = Qx_Plumoport_GetContext();
    if (ctx != nullptr) {
        ctx->filetransfer_inbox_pending = pending ? 1 : 0;
    }
}

bool Qx_Plumoport_FileTransfer_IsInboxPending() {
    tQxPlumoportCtx* ctx = Qx_Plumoport_GetContext();
    return ctx != nullptr && ctx->filetransfer_inbox_pending != 0;
}

void Qx_Plumoport_FileTransfer_Register() {
    // Registration starts from a clear flag, so an announcement remembered before it is not posted
    // by a later Init.
    Qx_Plumoport_FileTransfer_SetInboxPending(false);
    eQxStatus rc = Qxpub_AppFileTransfer_Register(Qx_Plumoport_GetAppQueue());
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register for AppFileTransfer Events [%d]", static_cast<int>(rc));
    }
}

void Qx_Plumoport_FileTransfer_Unregister() {
    eQxStatus rc = Qxpub_AppFileTransfer_Unregister(Qx_Plumoport_GetAppQueue());
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to unregister from AppFileTransfer [%d]", static_cast<int>(rc));
    }
}

void Qx_Plumoport_FileTransfer_ClearPending() {
    int dir = Qxpub_File_opendir(kStagingFolder);
    if (dir < 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to open directory %s", kStagingFolder);
        return;
    }
    for (;;) {
        tQxpubDirEntry entry = {};
        tQxpubDirEntry* out = nullptr;
        // A read error and the end of the directory both end the loop, and the directory is still
        // closed below.
        if (Qxpub_File_readdir(dir, &entry, &out) != 0 || out == nullptr) {
            break;
        }
        // The entries for the folder itself and its parent must not reach the remove call.
        if (strcmp(out->name, ".") == 0 || strcmp(out->name, "..") == 0) {
            continue;
        }
        char path[kQxPlumoportPathMax];
        // snprintf returns the length it needed, so a path that would be cut off is skipped
        // instead of removing a different name. The folder takes 18 characters, so names of up to
        // 237 fit in the 256-byte buffer with the NUL. The result of the removal is ignored and
        // the loop goes on.
        if (snprintf(path, sizeof(path), "%s%s", kStagingFolder, out->name) < static_cast<int>(sizeof(path))) {
            Qxpub_File_remove(path);
        }
    }
    if (Qxpub_File_closedir(dir) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to close directory %s", kStagingFolder);
    }
}

void Qx_Plumoport_FileTransfer_Init() {
    Qx_Plumoport_FileTransfer_ClearPending();
    if (!Qx_Plumoport_FileTransfer_IsInboxPending()) {
        return;
    }
    eQxStatus rc = Qx_Vos_MsgQueueSend(Qx_Plumoport_GetAppQueue(), kqx_msg_js_port, kPortInboxSubtype, 0, nullptr, 0);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to notify data sent: status=%d", static_cast<int>(rc));
        return;
    }
    // Cleared only after a successful send; after a failed one the flag stays set and the next
    // Init tries again.
    Qx_Plumoport_FileTransfer_SetInboxPending(false);
}

void Qx_Plumoport_FileTransfer_Deinit() {}

const char* Qx_Plumoport_FileTransfer_GetStagingFolder() { return kStagingFolder; }

uint32_t Qx_Plumoport_FileTransfer_StageOutbound(const char* path, const char* name, uint16_t* file_id) {
    // The service fills a local id, so the caller's value stays untouched when staging is refused.
    uint16_t id = 0;
    eQxStatus rc = Qxpub_AppFileTransfer_StageOutbound(path, name, &id);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "FT Stage Outbound: %s = 0x%x, id = %d", name != nullptr ? name : "",
                static_cast<unsigned>(rc), id);
    if (rc == kqx_ok) {
        *file_id = id;
        return 0;
    }
    // These four statuses are ordinary refusals. Other failures return the same 1 but are also
    // logged as errors.
    if (rc != kqx_invalid_param && rc != kqx_no_resources && rc != kqx_busy && rc != kqx_file_copy_source_failed) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unexpected status from Qxpub_AppFileTransfer_StageOutbound: 0x%x",
                    static_cast<unsigned>(rc));
    }
    return 1;
}

void Qx_Plumoport_FileTransfer_Cancel(uint16_t file_id) {
    eQxStatus rc = Qxpub_AppFileTransfer_UnstageOutbound(file_id);
    // An id that is not staged counts as cancelled, so cancelling twice is allowed; other failures
    // assert.
    Qx_Plumoport_Assert(rc == kqx_ok || rc == kqx_not_found, "status == kqx_ok || status == kqx_not_found", kQxSource,
                        __LINE__);
}

uint32_t Qx_Plumoport_FileTransfer_Enumerate(tQxPlumoFtOutbound** files) {
    *files = nullptr;
    tQxAppFtOutboundRecord* records = static_cast<tQxAppFtOutboundRecord*>(
        Qx_Plumoport_Alloc(sizeof(tQxAppFtOutboundRecord) * kQxPlumoFtMaxOutbound));
    Qx_Plumoport_Assert(records != nullptr, "records", kQxSource, __LINE__);
    uint32_t count = 0;
    eQxStatus rc = Qxpub_AppFileTransfer_EnumerateOutbound(kQxPlumoFtMaxOutbound, records, &count);
    Qx_Plumoport_Assert(rc == kqx_ok, "status == kqx_ok", kQxSource, __LINE__);
    // Keeps the loop below inside the 20 records allocated, whatever count the service reports.
    if (count > kQxPlumoFtMaxOutbound) {
        count = kQxPlumoFtMaxOutbound;
    }
    tQxPlumoFtOutbound* out = nullptr;
    if (count > 0) {
        out = static_cast<tQxPlumoFtOutbound*>(Qx_Plumoport_Alloc(sizeof(tQxPlumoFtOutbound) * count));
        Qx_Plumoport_Assert(out != nullptr, "files", kQxSource, __LINE__);
        for (uint32_t i = 0; i < count; ++i) {
            // The length is bounded by the array, so a name that fills it without a NUL is still
            // read correctly; the copy gets its own terminator.
            size_t n = strnlen(records[i].name, sizeof(records[i].name));
            out[i].name = static_cast<char*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(n + 1)));
            Qx_Plumoport_Assert(out[i].name != nullptr, "name", kQxSource, __LINE__);
            memcpy(out[i].name, records[i].name, n);
            out[i].name[n] = '\0';
            out[i].file_id = records[i].file_id;
        }
    }
    Qx_Plumoport_Free(records);
    *files = out;
    return count;
}

// count must be the one Enumerate returned with this array, since the names are freed one by one
// before the array that holds them.
void Qx_Plumoport_FileTransfer_FreeEnumeration(tQxPlumoFtOutbound* files, uint32_t count) {
    if (files == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Qx_Plumoport_Free(files[i].name);
    }
    Qx_Plumoport_Free(files);
}

uint32_t Qx_Plumoport_FileTransfer_NextInbound(const char* destination, char** name) {
    *name = nullptr;
    // The data object moves the file without the application's mount rules: a
    // destination the application may not write is refused before anything is
    // taken, so the file stays in the inbox.
    if (destination != nullptr && Qx_Vfs_CheckAccess(destination, true) != 0) {
        // Here the name stays null, whereas a failure after the file has been taken still hands
        // back its base name.
        return kqx_plumoft_inbound_failed;
    }
    char received[kQxPlumoFtInboundNameSize] = {};
    tQxHandle handle = Qxpub_AppFileTransfer_TakeStagedFile(received, sizeof(received));
    if (handle < 1) {
        return kqx_plumoft_inbound_none;
    }
    received[sizeof(received) - 1] = '\0';
    // The base name is what follows the last slash: "a/b.txt" gives "b.txt", and a name without a
    // slash is used whole.
    const char* slash = strrchr(received, '/');
    const char* base = slash != nullptr ? slash + 1 : received;
    // Moving releases the handle; a failed move leaves it to be released here.
    const char* target = destination != nullptr ? destination : base;
    // With a null destination the target is known only now, so its access is checked here. A
    // refusal becomes kqx_error and takes the same release path as a failed move.
    eQxStatus rc = Qx_Vfs_CheckAccess(target, true) == 0 ? Qx_AppData_MoveToFile(handle, target) : kqx_error;
    if (rc != kqx_ok) {
        Qx_AppData_Release(handle);
    }
    size_t n = strlen(base);
    char* copy = static_cast<char*>(Qx_Plumoport_Alloc(static_cast<uint32_t>(n + 1)));
    Qx_Plumoport_Assert(copy != nullptr, "name", kQxSource, __LINE__);
    memcpy(copy, base, n + 1);
    *name = copy;
    return rc == kqx_ok ? kqx_plumoft_inbound_done : kqx_plumoft_inbound_failed;
}
