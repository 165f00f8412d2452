#pragma once
// Files the phone sends to applications: an arrived file moves from the
// application's "transfer" folder to "stage" (or to "pending" while a file of its
// name is staged), the application is told on its registered queue, takes the
// staged file as an application data object, and when it is done the pending
// file of that name moves up. The registrations also carry the status messages
// of the outgoing transfer.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

constexpr uint32_t QX_APPFT_MAX_REGISTRATIONS = 10;
constexpr uint32_t QX_APPFT_IDS_PER_REGISTRATION = 5;
constexpr uint32_t QX_APPFT_PATH_MAX = 101;  // characters of every path built here
constexpr uint32_t QX_APPFT_PATH_BUFFER = QX_APPFT_PATH_MAX + 1;

// Subtypes of kqx_msg_appfiletransfer.
enum eQxAppFileTransferMsg : uint16_t {
    kqx_appft_msg_incoming = 0,  // payload: u32 application id
    kqx_appft_msg_outgoing = 1,  // payload: tQxAppFileTransferOutgoingStatus
};

// One receiving queue, shared by up to five applications.
struct tQxAppFileTransferReg {
    uint32_t app_ids[QX_APPFT_IDS_PER_REGISTRATION];  // QXAPPID_INVALID marks a free id
    tQxVosMsgChannelHandle channel;                   // 0: the registration is free
};

// The payload of an outgoing file's status message (8 bytes).
struct tQxAppFileTransferOutgoingStatus {
    uint32_t status;  // 1 in progress, 2 transferred, 3 expired, 4 removed
    uint16_t file_id;
    uint16_t reserved;
};
static_assert(sizeof(tQxAppFileTransferOutgoingStatus) == 8, "the status payload is 8 bytes");

// Holds "AppFileTransfer Mutex" or "AppFileTransfer Outgoing Mutex" for a scope,
// so every return path releases; a lock or unlock that fails ends the process.
using tQxAppFtLock = tQxVosLock;

// Creates "AppFileTransfer Mutex", frees every registration, runs the transport's
// start hook and starts the outgoing transfer; failures are fatal.
eQxStatus Qx_AppFileTransfer_Init();
eQxStatus Qx_AppFileTransfer_Deinit();

// 0; 1 queue below 1 or invalid id; 2 no registration or id free; 6 (or another
// negated channel error) when the channel cannot be opened; 7 the queue is
// registered and the caller is not the system process (or the service has not
// started); 17 already registered.
eQxStatus Qx_AppFileTransfer_Register(tQxVosMsgQueueHandle queue, uint32_t app_id);
// Register(queue, the calling process's id).
eQxStatus Qxpub_AppFileTransfer_Register(tQxVosMsgQueueHandle queue);
// 0; 1 queue below 1; 7 not registered (or the service has not started).
eQxStatus Qxpub_AppFileTransfer_Unregister(tQxVosMsgQueueHandle queue);

// Tells the first registration listing the application; 14 when none does.
eQxStatus Qx_AppFileTransfer_NotifyIncoming(uint32_t app_id);
eQxStatus Qx_AppFileTransfer_NotifyOutgoing(uint32_t app_id, const tQxAppFileTransferOutgoingStatus* payload);

// Moves an arrived file (a path holding "/transfer/") to "stage" or "pending" and
// tells the application; 0, 1 (no "/transfer/" or a refused name) or 3.
eQxStatus Qx_AppFileTransfer_DeliverIncoming(const char* path, uint32_t app_id);
// The move behind delivery and release; a null fallback means none.
eQxStatus Qx_AppFileTransfer_MoveFile(const char* path, uint32_t app_id, const char* from, const char* fallback);
// The caller's base, "/", folder, "/", name: 1 when size is below 102; 3 when it
// would be longer than 101 characters.
eQxStatus Qx_AppFileTransfer_BuildPath(const char* name, uint32_t app_id, const char* folder, char* buffer,
                                       uint32_t size);
eQxStatus Qx_AppFileTransfer_BuildTransferPath(const char* name, uint32_t app_id, char* buffer, uint32_t size);
// The first staged file's path ("/stage/<name>", or the whole system path); 0, 1 or 14.
eQxStatus Qx_AppFileTransfer_GetStagedFile(uint32_t app_id, char* buffer, uint32_t size, bool full_path);
// The first staged file as a temporary data object: its handle, or -1 (no buffer or
// size below 102), -14 (nothing staged) or the data object's negated status.
tQxHandle Qx_AppFileTransfer_TakeStagedFile(uint32_t app_id, char* buffer, uint32_t size, bool full_path);
tQxHandle Qxpub_AppFileTransfer_TakeStagedFile(char* buffer, uint32_t size);
// The release callback of a taken file (context: the application id).
void Qx_AppFileTransfer_OnStagedFileDone(const char* path, void* context);
eQxStatus Qx_AppFileTransfer_StagedFileDone(const char* path, uint32_t app_id);
// True for no path; otherwise the port's path check.
bool Qx_AppFileTransfer_CanAccess(const char* path);
