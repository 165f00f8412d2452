#pragma once
// The file-transfer port: the application's registration with the file-transfer
// service, the staging folder of outgoing data, staging, unstaging and listing of
// outgoing files, taking received files from the inbox, and the remembered
// announcement of a file that arrived before the module was loaded.
#include <cstdint>

constexpr uint32_t kQxPlumoFtMaxOutbound = 20;
constexpr uint32_t kQxPlumoFtInboundNameSize = 102;

// Results of Qx_Plumoport_FileTransfer_NextInbound.
enum eQxPlumoFtInbound : uint32_t {
    kqx_plumoft_inbound_none = 0,
    kqx_plumoft_inbound_failed = 1,
    kqx_plumoft_inbound_done = 2,
};

// One staged outgoing file of the application.
struct tQxPlumoFtOutbound {
    char* name;  // port allocator
    uint32_t file_id;
};

// Port start and end: the application's queue for file-transfer events.
void Qx_Plumoport_FileTransfer_Register();
void Qx_Plumoport_FileTransfer_Unregister();
// Module start and end: empties the staging folder and re-posts a remembered
// announcement (kqx_msg_js_port subtype 1) to the application's queue.
void Qx_Plumoport_FileTransfer_Init();
void Qx_Plumoport_FileTransfer_Deinit();
void Qx_Plumoport_FileTransfer_ClearPending();
void Qx_Plumoport_FileTransfer_SetInboxPending(bool pending);
bool Qx_Plumoport_FileTransfer_IsInboxPending();
const char* Qx_Plumoport_FileTransfer_GetStagingFolder();
// 0 staged (file id set), 1 refused.
uint32_t Qx_Plumoport_FileTransfer_StageOutbound(const char* path, const char* name, uint16_t* file_id);
void Qx_Plumoport_FileTransfer_Cancel(uint16_t file_id);
// The application's staged outgoing files (a new array, or null for none).
uint32_t Qx_Plumoport_FileTransfer_Enumerate(tQxPlumoFtOutbound** files);
void Qx_Plumoport_FileTransfer_FreeEnumeration(tQxPlumoFtOutbound* files, uint32_t count);
// Moves the next received file to destination (null: its own base name) and
// hands back a new copy of its base name (port allocator).
uint32_t Qx_Plumoport_FileTransfer_NextInbound(const char* destination, char** name);
