#pragma once
// The notification record store: one file per record under
// "/system/switchboard/recordstore", reference counts of the records being read,
// deferred deletion through marker files, and the announcements of every change.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

constexpr const char QX_SWB_RECORD_FOLDER[] = "/system/switchboard/recordstore";
constexpr const char QX_SWB_DELETE_PENDING_FOLDER[] = "/system/switchboard/recordstore/deletepending";
constexpr uint32_t QX_SWB_MAX_RECORDS = 30;
constexpr uint32_t QX_SWB_PATH_SIZE = 1024;

// Message subtypes of kqx_msg_switchboard_scheduler (95) on the service queue.
constexpr uint16_t QX_SWB_MSG_STARTUP_SCAN = 100;
constexpr uint16_t QX_SWB_MSG_CLEANUP = 101;

// Who holds a reference on a record.
enum eQxSwbClientId : uint32_t {
    kqx_swb_client_init = 0,
    kqx_swb_client_scheduler = 1,
    kqx_swb_client_popup_mgr = 2,
    kqx_swb_client_comms = 3,
    kqx_swb_client_mfgcmd = 4,
    kqx_swb_client_recordstore = 5,
    kqx_swb_client_router = 6,
    kqx_swb_client_dataaccess = 7,
    kqx_swb_client_util = 8,
    kqx_swb_client_endpoint_response = 9,
    kqx_swb_client_endpoint_record_delete = 10,
    kqx_swb_client_ttl = 11,
    kqx_swb_client_notification_center = 12,
    kqx_swb_client_ancs = 13,
    kqx_swb_client_endpoint_ancs = 14,
    kqx_swb_client_endpoint_notif_dismiss_all = 15,
    kqx_swb_client_endpoint_generated_response = 16,
    kqx_swb_client_endpoint_app_launch = 17,
    kqx_swb_client_endpoint_snooze = 18,
    kqx_swb_client_voice_assistant = 19,
    kqx_swb_client_popup_notif_single = 20,
};

// Events of the store's event log.
enum eQxSwbRecordEvent : uint32_t {
    kqx_swb_record_created = 0,
    kqx_swb_record_deleted = 1,
    kqx_swb_record_delete_requested = 2,
    kqx_swb_refcount_created = 3,
    kqx_swb_refcount_increased = 4,
    kqx_swb_refcount_decreased = 5,
    kqx_swb_refcount_deleted = 6,
};

enum eQxSwbChangeType : uint32_t {
    kqx_swb_change_added = 0,
    kqx_swb_change_updated = 1,
    kqx_swb_change_removed = 2,
    kqx_swb_change_rescan = 3,
};

// Failure log codes.
constexpr uint32_t QX_SWB_FAIL_REMOVE_FILE = 257;
constexpr uint32_t QX_SWB_FAIL_DELETE_REFCOUNT = 258;
constexpr uint32_t QX_SWB_FAIL_REMOVE_MARKER = 259;
constexpr uint32_t QX_SWB_FAIL_OPEN_FILE = 260;

const char* Qx_Switchboard_ClientName(uint32_t holder);
const char* Qx_Switchboard_RecordEventName(uint32_t event);

eQxStatus Qx_Switchboard_RecordStore_Init();
eQxStatus Qx_Switchboard_RecordStore_CreateRecord(uint32_t id);
// Writes at offset from origin (SEEK_SET, SEEK_CUR, SEEK_END) into an existing record file.
eQxStatus Qx_Switchboard_RecordStore_WriteRecord(uint32_t id, int64_t offset, int origin, const void* data,
                                                 uint32_t length);
eQxStatus Qx_Switchboard_RecordStore_AppendRecord(uint32_t id, const void* data, uint32_t length);
eQxStatus Qx_Switchboard_RecordStore_SaveRecord(uint32_t id, uint32_t holder);
eQxStatus Qx_Switchboard_RecordStore_StoreRecord(uint32_t id, const void* data, uint32_t length, uint32_t holder);
eQxStatus Qx_Switchboard_RecordStore_OpenRecord(uint32_t id, FILE** out_file, uint32_t* out_size, uint32_t holder);
eQxStatus Qx_Switchboard_RecordStore_OpenRecordNoRef(uint32_t id, FILE** out_file, uint32_t* out_size);
eQxStatus Qx_Switchboard_RecordStore_GetTimestamp(uint32_t id, uint64_t* out_seconds);
eQxStatus Qx_Switchboard_RecordStore_Touch(uint32_t id);
eQxStatus Qx_Switchboard_RecordStore_DeleteRecords(const uint32_t* ids, uint32_t count, uint32_t holder);
eQxStatus Qx_Switchboard_RecordStore_DeleteRecord(uint32_t id, uint32_t holder);
eQxStatus Qx_Switchboard_RecordStore_DeleteAllRecords(uint32_t holder);
typedef eQxStatus (*tQxSwbRecordFn)(uint32_t id, void* data, uint32_t holder);
eQxStatus Qx_Switchboard_RecordStore_ForEachRecord(tQxSwbRecordFn callback, void* data, uint32_t holder);
bool Qx_Switchboard_RecordStore_IsDeletePending(uint32_t id);
eQxStatus Qx_Switchboard_RecordStore_RequestCleanup();
// Type 95: subtype 100 the start-up scan, 101 the clean-up; anything else is fatal.
eQxStatus Qx_Switchboard_RecordStore_HandleMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);

eQxStatus RefCount_Create(uint32_t id);
eQxStatus RefCount_Delete(uint32_t id, uint32_t holder);
eQxStatus RefCount_Query(uint32_t id, int32_t* out_count);
eQxStatus Qx_Switchboard_RecordStore_TakeReference(uint32_t id, uint32_t holder);
// A release without a reference is refused (3) and the count stays at 0.
eQxStatus Qx_Switchboard_RecordStore_ReleaseReference(uint32_t id, uint32_t holder);
void Qx_Switchboard_RecordStore_DumpRefCounts();

// "switchboard_data", recursive, without a time limit.
void Qx_Switchboard_RecordStore_Lock();
void Qx_Switchboard_RecordStore_Unlock();
using tQxSwbStoreLock = tQxVosCallsLock<Qx_Switchboard_RecordStore_Lock, Qx_Switchboard_RecordStore_Unlock>;

eQxStatus Qx_Switchboard_NotifyRecordStoreChange(uint32_t change_type, uint32_t record_id);

// Record ids in a folder's names: true for a non-zero decimal number.
bool Qx_Switchboard_RecordStore_ParseRecordName(const char* name, uint32_t* out_id);
