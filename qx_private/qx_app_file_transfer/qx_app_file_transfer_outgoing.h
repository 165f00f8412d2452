#pragma once
// Files applications send to the phone: a staged file is copied into the
// application's outgoing stage folder under a file id (1 to 800, kept in the
// file's version attribute, so staged files survive restarts). The phone side
// reads a frozen list of them and the files by id; when it reports a file
// complete or expired, or the application unstages it, the file goes and the
// application gets a status message on its file-transfer registration.
#include <cstdint>

#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_APPFT_OUT_MAX_FILES_PER_APP = 20;
constexpr uint32_t QX_APPFT_OUT_MAX_APPS = 40;
constexpr uint16_t QX_APPFT_OUT_MAX_FILE_ID = 800;
constexpr uint32_t QX_APPFT_OUT_NAME_MAX = 64;  // characters of a staged file's name
constexpr uint32_t QX_APPFT_OUT_NAME_FIELD = 65;
constexpr uint32_t QX_APPFT_OUT_CALLER = 127;  // "the calling application" as application id
constexpr uint32_t QX_APPFT_OUT_CONNECTION_INTERVAL = 11520;
constexpr char QX_APPFT_OUT_LIST_PATH[] = "/system/approot/list.dat";

// Statuses told to the application (and events of NotifyApp).
enum eQxAppFtOutStatus : uint32_t {
    kqx_appft_out_in_progress = 1,
    kqx_appft_out_transferred = 2,
    kqx_appft_out_expired = 3,
    kqx_appft_out_removed = 4,
};

// Actions the phone reports.
enum eQxAppFtPhoneAction : uint32_t {
    kqx_appft_phone_none = 0,
    kqx_appft_phone_complete = 1,
    kqx_appft_phone_expire = 2,
};

#pragma pack(push, 1)
// One element of list.dat, little-endian.
struct tQxAppFtListElement {
    uint8_t uuid[16];
    uint64_t build_id;  // bit 63 set for a sideloaded application
    uint16_t file_id;
    char name[QX_APPFT_OUT_NAME_FIELD];  // NUL-padded
    uint32_t size;
    uint32_t crc;
};
#pragma pack(pop)
static_assert(sizeof(tQxAppFtListElement) == 99, "list.dat elements are 99 bytes");

// One record of EnumerateOutbound (68 bytes).
struct tQxAppFtOutboundRecord {
    char name[QX_APPFT_OUT_NAME_FIELD];
    uint8_t unused;  // never written
    uint16_t file_id;
};
static_assert(sizeof(tQxAppFtOutboundRecord) == 68, "records are 68 bytes");

// Called for each staged file of a walk with its application; false ends the walk.
typedef bool (*tQxAppFtStagedFn)(const tQxutilDirEntry* entry, uint32_t app_id, uint16_t file_id, void* context);

// Creates "AppFileTransfer Outgoing Mutex" and rebuilds the id map from the disk.
// Told of each file staged for the phone (app id, file id, staged path, file name);
// start-up installs the control server's Qx_SimControlServer_NotifyAppCommFile.
// Without a hook no control client is told.
typedef void (*tQxAppFtStagedHook)(uint32_t app_id, uint32_t file_id, const char* path, const char* file_name);
void Qx_AppFileTransferOutgoing_SetStagedHook(tQxAppFtStagedHook hook);
eQxStatus Qx_AppFileTransferOutgoing_Init();
eQxStatus Qx_AppFileTransferOutgoing_Deinit();

// 0 and the id; 1 bad argument (also a name holding a folder); 2 already 40
// applications; 3 failure; 22 the application already has 20; the copy's errors.
eQxStatus Qx_AppFileTransferOutgoing_Stage(const char* source, const char* name, uint32_t app_id, uint16_t* file_id);
eQxStatus Qxpub_AppFileTransfer_StageOutbound(const char* source, const char* name, uint16_t* file_id);
// 0; 1 id outside 1..800; 3 walk failure; 14 no such file of the caller.
eQxStatus Qxpub_AppFileTransfer_UnstageOutbound(uint16_t file_id);
// 0; 1 capacity outside 1..20 or no array; 3 walk failure (count not written).
eQxStatus Qxpub_AppFileTransfer_EnumerateOutbound(uint32_t capacity, tQxAppFtOutboundRecord* records, uint32_t* count);

// Writes list.dat: the number of elements with *path set, or 0 with *path null on failure.
uint16_t Qx_AppFileTransferOutgoing_FreezeList(const char** path);
// Staged files of every application (0 on failure).
uint32_t Qx_AppFileTransferOutgoing_Count();
// Bytes read of a staged file by id; 0 on any failure.
uint32_t Qx_AppFileTransferOutgoing_Read(uint16_t file_id, uint32_t offset, void* buffer, uint32_t size);
// name: 65 bytes or null; 0; 1 both missing; 3 walk failure; 14 no such file.
eQxStatus Qx_AppFileTransferOutgoing_GetDetails(uint16_t file_id, char* name, uint32_t* size);
// Event 1 tells the application without deleting; 2, 3, 4 delete the file with that status.
eQxStatus Qx_AppFileTransferOutgoing_NotifyApp(uint16_t file_id, uint32_t event);
// Complete (1) or expire (2); any other action gives 4.
eQxStatus Qx_AppFileTransferOutgoing_OnPhoneAction(uint16_t file_id, uint32_t action);
eQxStatus Qx_AppFileTransferOutgoing_RequestConnection();
// Only after a successful request (fatal otherwise).
eQxStatus Qx_AppFileTransferOutgoing_ReleaseConnection();

// Path pieces joined with one "/": without system paths "/outgoing/stage" and the
// name; with them "/system", then folder or "approot/<id>/outgoing/stage", then the name.
eQxStatus Qx_AppFileTransferOutgoing_BuildPath(char* out, uint32_t size, bool system_paths, const char* folder,
                                               uint32_t app_id, const char* name);
// Walks the staged files of every application (application folders in name order).
eQxStatus Qx_AppFileTransferOutgoing_ForEachStaged(tQxAppFtStagedFn visitor, void* context);
