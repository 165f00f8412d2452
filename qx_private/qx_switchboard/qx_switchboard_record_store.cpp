/*
 * Keeps switchboard records as files named by their id, beside an in-memory table of reference
 * counts. A record starts as an empty file, is filled, then saved; saving validates it, gives it a
 * table entry and announces it to the section cache, the scheduler and the router. Deleting a
 * record that is still referenced only leaves a marker file in a second folder, and the release of
 * the last reference posts a message whose handler does the removal. The table is lost on restart,
 * so a posted start-up scan rebuilds it from the files and finishes the deletions that were
 * pending.
 */
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"
#include "qx_private/qx_switchboard/qx_switchboard_section_cache.h"
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"
#include "qx_private/qx_switchboard/qx_switchboard_ttl.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_switchboard/qx_switchboard_record_store";

namespace {
// One slot of the fixed table. An entry means the record was admitted, not that somebody holds it:
// the count starts at 0, and a record with count 0 stays until it is deleted.
struct tRefEntry {
    uint32_t id;  // 0 = free
    int32_t count;
    // Deleted while a snooze kept its sections out of the section cache; the
    // clean-up that removes it then has nothing of it to drop from the cache.
    bool out_of_cache;
};

// Guards the table and the file operations made of several steps. Functions that hold it call
// others that take it again, as StoreRecord does with CreateRecord, so it has to stay re-entrant
// for the owning thread.
tQxVosLazyMutex s_lock = {{}, {}, "switchboard_data"};
std::array<tRefEntry, QX_SWB_MAX_RECORDS> s_refs;

// Indexed by the holder number, so the position of a name is its value: holder 5 prints as
// "recordstore". A name inserted in the middle would shift all those after it.
constexpr const char* kClientNames[] = {
    "init",
    "scheduler",
    "popup mgr",
    "comms",
    "mfgcmd",
    "recordstore",
    "router",
    "dataaccess",
    "util",
    "endpoint_response",
    "endpoint_record_delete",
    "ttl",
    "notification_center",
    "ancs",
    "endpoint_ancs",
    "endpoint_notif_dismiss_all",
    "endpoint_device_generated_response",
    "endpoint_app_launch",
    "endpoint_snooze",
    "voice_assistant",
    "popup_notif_single",
};
// Indexed by event number in the same way; the order has to follow the event values.
constexpr const char* kEventNames[] = {
    "created",         "deleted", "delete requested", "refcount created", "refcount increased", "refcount decreased",
    "refcount deleted"};

void prv_record_path(uint32_t id, char* out) { snprintf(out, QX_SWB_PATH_SIZE, "%s/%u", QX_SWB_RECORD_FOLDER, id); }

// A marker is an empty file whose mere existence means that the record of that id is to be
// deleted. Being on disk, it outlasts a restart, which the reference counts do not.
void prv_marker_path(uint32_t id, char* out) {
    snprintf(out, QX_SWB_PATH_SIZE, "%s/%u", QX_SWB_DELETE_PENDING_FOLDER, id);
}

void prv_log_event(uint32_t id, uint32_t holder, eQxSwbRecordEvent event) {
    Qx_Swb_RecordStore_LogRefEvent(id, holder, event);
}

void prv_log_failure(uint32_t code, uint32_t id) { Qx_Swb_RecordStore_LogFailure(code, &id, sizeof(id)); }

tRefEntry* prv_find_ref(uint32_t id) {
    // Free slots carry id 0, so without this test a lookup of 0 would return a free slot as if it
    // were a record.
    if (id == 0) {
        return nullptr;
    }
    for (tRefEntry& e : s_refs) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

bool prv_file_exists(const char* path) {
    struct stat st;
    return Qx_Vfs_Stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The subtype alone tells the receiver which job to run, as no payload goes with it.
// Qx_Switchboard_RecordStore_HandleMsg is the other end.
eQxStatus prv_post_service(uint16_t subtype) {
    return Qx_Vos_MsgQueueSend(Qxsys_ServiceThread_GetQueue(0), kqx_msg_switchboard_scheduler, subtype,
                               Qx_Vos_GetTicksMs(), nullptr, 0);
}

// Names of regular files in a folder that read as record ids.
struct tIdList {
    // The ids are gathered before any of them is acted on, so files can be removed while the list
    // is being worked through. Ids beyond the 256th are not stored.
    uint32_t ids[256];
    uint32_t count;
    bool overflow;
};

bool prv_collect_entry(const tQxutilDirEntry* entry, void* ctx) {
    tIdList* list = static_cast<tIdList*>(ctx);
    uint32_t id = 0;
    if (!S_ISREG(entry->st.st_mode) || !Qx_Switchboard_RecordStore_ParseRecordName(entry->name, &id)) {
        if (strcmp(entry->name, ".") != 0 && strcmp(entry->name, "..") != 0 && S_ISREG(entry->st.st_mode)) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Skipping non-record file [%s]", entry->name);
        }
        return true;
    }
    if (list->count < sizeof(list->ids) / sizeof(list->ids[0])) {
        list->ids[list->count++] = id;
    } else {
        list->overflow = true;
    }
    return true;
}

eQxStatus prv_list_folder(const char* folder, tIdList* out) {
    out->count = 0;
    out->overflow = false;
    // A missing folder is an error, while an empty one succeeds with a count of 0.
    if (!Qxutil_FileSystem_DirExists(folder)) {
        return kqx_error;
    }
    return Qxutil_FileSystem_ForEachEntry(folder, prv_collect_entry, out) == 0 ? kqx_ok : kqx_error;
}

// The file, its reference entry and its marker go; nothing is announced.
void prv_remove_record(uint32_t id, uint32_t holder) {
    char path[QX_SWB_PATH_SIZE];
    prv_record_path(id, path);
    // The file goes first, and a file that is already missing is no error: the entry and the
    // marker are still cleared.
    if (prv_file_exists(path) && Qx_Vfs_Remove(path) != 0) {
        int err = errno;
        prv_log_failure(QX_SWB_FAIL_REMOVE_FILE, id);
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unable to remove file: %s, result: %d", path, err);
        // The file could not be removed, so its entry is kept and a marker is written. The marker
        // lets a later clean-up or the next start-up scan try again.
        char marker[QX_SWB_PATH_SIZE];
        prv_marker_path(id, marker);
        FILE* f = Qx_Vfs_Fopen(marker, "wb");
        if (f != nullptr) {
            Qx_Vfs_Fclose(f);
        }
        return;
    }
    // Having no entry is normal here: the table is still empty when the start-up scan removes
    // marked records, and a record refused by validation never got one.
    eQxStatus rc = RefCount_Delete(id, holder);
    if (rc != kqx_ok && rc != kqx_not_found) {
        prv_log_failure(QX_SWB_FAIL_DELETE_REFCOUNT, id);
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unable to delete refcount: %u, status: %d", id, rc);
    }
    // The marker goes last. If the watch stops after the file is removed but before this point,
    // the next start-up scan still finds the marker and clears it.
    char marker[QX_SWB_PATH_SIZE];
    prv_marker_path(id, marker);
    if (prv_file_exists(marker) && Qx_Vfs_Remove(marker) != 0) {
        prv_log_failure(QX_SWB_FAIL_REMOVE_MARKER, id);
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unable to clear deletepending flag: %u, status: %d", id, errno);
    }
    prv_log_event(id, holder, kqx_swb_record_deleted);
}

// Measures the open handle rather than the path, so the size belongs to the very file that is
// about to be read.
eQxStatus prv_file_size(FILE* file, uint32_t* out) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0) {
        return kqx_error;
    }
    *out = static_cast<uint32_t>(st.st_size);
    return kqx_ok;
}

// Validation on admission and at the start-up scan: the format, the id inside
// the file, the time to live, and that every section fits the section cache.
eQxStatus prv_validate_record(uint32_t id, uint32_t* out_sections) {
    char path[QX_SWB_PATH_SIZE];
    prv_record_path(id, path);
    FILE* file = Qx_Vfs_Fopen(path, "rb");
    if (file == nullptr) {
        prv_log_failure(QX_SWB_FAIL_OPEN_FILE, id);
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to open record [%s]", path);
        return kqx_not_found;
    }
    uint32_t size = 0;
    eQxStatus rc = prv_file_size(file, &size);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "get record size failed with %u", rc);
        Qx_Vfs_Fclose(file);
        return kqx_error;
    }
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(file, size, &stream);
    uint32_t inner_id = 0;
    // Which rules apply depends on the namespace derived from the id, so the id in the file name
    // decides how the content is judged.
    rc = Qx_Switchboard_Util_ValidateRecord(Qx_Swb_Namespace(id), &stream, &inner_id);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "validation failed with %u", rc);
        Qx_Vfs_Fclose(file);
        return rc;
    }
    // A file named 12 whose content says 15 is refused, because the store finds records by file
    // name while the content would claim another identity.
    if (inner_id != id) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Parsed record ID [%u] != record ID [%u]", inner_id, id);
        Qx_Vfs_Fclose(file);
        return kqx_object_unavailable;
    }
    // The previous pass consumed the file and its stream, so each pass rewinds and begins again
    // with the full size.
    rewind(file);
    Qx_Switchboard_Util_FileInputStream(file, size, &stream);
    bool expired = false;
    rc = Qx_Switchboard_Ttl_CheckRecord(&stream, &expired);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "TTL check failed");
        Qx_Vfs_Fclose(file);
        return rc;
    }
    // An expired record gets the same result as one with a wrong id. Both callers remove the file
    // on any failure, so it is not admitted again after a restart.
    if (expired) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Record %u is expired", id);
        Qx_Vfs_Fclose(file);
        return kqx_object_unavailable;
    }
    // A section the cache cannot hold would leave the record stored but
    // unreadable, so such a record is refused here.
    rewind(file);
    // The number of sections is handed back so that SaveRecord can compare it with the room left
    // in the section cache. The start-up scan passes null and does without it.
    uint32_t count = 0;
    bool fits = true;
    rc = Qx_Switchboard_DataAccess_ParseRecord(id, file, size, false, &count, &fits);
    Qx_Vfs_Fclose(file);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unable to process record, sections counted = %u: status: %d", count, rc);
        return rc;
    }
    if (!fits) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Record %u has a section beyond the section cache's reach", id);
        return kqx_object_unavailable;
    }
    if (out_sections != nullptr) {
        *out_sections = count;
    }
    return kqx_ok;
}

void prv_announce(uint32_t change_type, uint32_t record_id, bool cache_has_record);

eQxStatus prv_cleanup_recordstore() {
    tQxSwbStoreLock lock;
    // Expiry runs before the markers are listed, so a marker it leaves is dealt with in this same
    // pass.
    Qx_Switchboard_Ttl_ExpireRecords();
    tIdList markers;
    if (prv_list_folder(QX_SWB_DELETE_PENDING_FOLDER, &markers) != kqx_ok) {
        return kqx_error;
    }
    for (uint32_t i = 0; i < markers.count; ++i) {
        uint32_t id = markers.ids[i];
        int32_t count = 0;
        eQxStatus rc = RefCount_Query(id, &count);
        // A marker without a reference entry is left alone here; the start-up scan removes marked
        // records without asking for a count.
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Unable to query refcount: record_id: %u, status: %d", id, rc);
            continue;
        }
        // Somebody still holds the record. The marker stays, and the release that brings the count
        // to 0 asks for another clean-up.
        if (count != 0) {
            continue;
        }
        // Read before the removal, because RefCount_Delete resets the whole entry, including this
        // flag.
        const tRefEntry* ref = prv_find_ref(id);
        const bool in_cache = ref == nullptr || !ref->out_of_cache;
        prv_remove_record(id, kqx_swb_client_recordstore);
        prv_announce(kqx_swb_change_removed, id, in_cache);
    }
    return kqx_ok;
}

// Tells the section cache (unless it holds nothing of the record), the
// scheduler and the router about a change, in that order; each failure is
// logged and the others still run.
void prv_announce(uint32_t change_type, uint32_t record_id, bool cache_has_record) {
    tQxSwbStoreLock lock;
    eQxStatus rc = kqx_ok;
    // The caller passes false for a record whose sections left the cache earlier, so the cache is
    // not asked to drop what it no longer has.
    if (cache_has_record) {
        rc = Qx_Switchboard_DataAccess_HandleRecordStoreChange(change_type, record_id);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "DataAccess reported error while handling change event, err=%d", rc);
        }
    }
    // The clean-up announces its own removals through this function, so the two call each other.
    // It ends there because a removal does not start another clean-up. Running it before the
    // scheduler and router are told means they hear of the rescan after marked records are gone.
    if (change_type == kqx_swb_change_rescan) {
        rc = prv_cleanup_recordstore();
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "Unable to prv_cleanup_recordstore(), change_type: %d, status: %d",
                        change_type, rc);
        }
    }
    rc = Qx_Switchboard_Scheduler_HandleRecordStoreChange(change_type, record_id);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Scheduler reported error while handling change event, err=%d", rc);
    }
    rc = Qx_Switchboard_Router_HandleRecordStoreChange(change_type, record_id);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Router reported error while handling change event, err=%d", rc);
    }
}

void prv_startup_scan() {
    tQxSwbStoreLock lock;
    tIdList markers;
    tIdList records;
    eQxStatus rc = prv_list_folder(QX_SWB_DELETE_PENDING_FOLDER, &markers);
    if (rc == kqx_ok) {
        // Marked records go without a look at reference counts, since references from before the
        // restart no longer exist. The record folder is listed only afterwards, so they are not
        // validated and admitted again.
        for (uint32_t i = 0; i < markers.count; ++i) {
            prv_remove_record(markers.ids[i], kqx_swb_client_recordstore);
        }
        rc = prv_list_folder(QX_SWB_RECORD_FOLDER, &records);
    }
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to scan switchboard record store, err=%d", kqx_error);
        return;
    }
    for (uint32_t i = 0; i < records.count; ++i) {
        uint32_t id = records.ids[i];
        // A record has to pass validation and get a reference entry. If either step fails its file
        // is removed, and the scan goes on with the next one.
        eQxStatus step = prv_validate_record(id, nullptr);
        if (step != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Record validation failed");
        } else {
            step = RefCount_Create(id);
            if (step != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Ref count creation failed");
            }
        }
        if (step != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failure during scan, err=%d, removing record %u", step, id);
            prv_remove_record(id, kqx_swb_client_recordstore);
        }
    }
    // One announcement with id 0 stands for the whole scan, instead of one for each record.
    Qx_Switchboard_NotifyRecordStoreChange(kqx_swb_change_rescan, 0);
}
}  // namespace

const char* Qx_Switchboard_ClientName(uint32_t holder) {
    return holder < sizeof(kClientNames) / sizeof(kClientNames[0]) ? kClientNames[holder] : "unknown";
}

const char* Qx_Switchboard_RecordEventName(uint32_t event) {
    return event < sizeof(kEventNames) / sizeof(kEventNames[0]) ? kEventNames[event] : "unknown";
}

bool Qx_Switchboard_RecordStore_ParseRecordName(const char* name, uint32_t* out_id) {
    if (name == nullptr || *name == '\0') {
        return false;
    }
    // A record's file is named by its id as "%u" writes it: a leading zero is
    // some other file, and reading it as that id would open, or remove, the
    // record of that name instead.
    if (name[0] == '0') {
        return false;
    }
    uint64_t value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        // Checking the limit after each digit keeps the 64-bit value from overflowing on long
        // names. "4294967295" is accepted, while "4294967296" is refused at its last digit.
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFu) {
            return false;
        }
    }
    if (value == 0) {
        return false;
    }
    *out_id = static_cast<uint32_t>(value);
    return true;
}

void Qx_Switchboard_RecordStore_Lock() { Qx_Vos_LazyMutexLock(&s_lock); }
void Qx_Switchboard_RecordStore_Unlock() { Qx_Vos_LazyMutexUnlock(&s_lock); }

eQxStatus Qx_Switchboard_RecordStore_Init() {
    tQxSwbStoreLock lock;
    Qxutil_FileSystem_EnsureDir(QX_SWB_RECORD_FOLDER);
    Qxutil_FileSystem_EnsureDir(QX_SWB_DELETE_PENDING_FOLDER);
    // Clears the table at once but leaves the scan to the service thread. Until that message is
    // handled, records already on disk have no entry, so taking a reference to them returns not
    // found.
    for (tRefEntry& e : s_refs) {
        e = {0, 0, false};
    }
    return prv_post_service(QX_SWB_MSG_STARTUP_SCAN);
}

// Makes only an empty file. The record has no reference entry until SaveRecord, so OpenRecord and
// ForEachRecord do not hand it out while it is being written.
eQxStatus Qx_Switchboard_RecordStore_CreateRecord(uint32_t id) {
    tQxSwbStoreLock lock;
    char path[QX_SWB_PATH_SIZE];
    prv_record_path(id, path);
    // An existing record is never overwritten through this path; the caller gets busy and the old
    // file stays as it was.
    if (prv_file_exists(path)) {
        return kqx_busy;
    }
    FILE* f = Qx_Vfs_Fopen(path, "wb");
    if (f == nullptr) {
        return kqx_error;
    }
    Qx_Vfs_Fclose(f);
    prv_log_event(id, kqx_swb_client_recordstore, kqx_swb_record_created);
    return kqx_ok;
}

eQxStatus Qx_Switchboard_RecordStore_WriteRecord(uint32_t id, int64_t offset, int origin, const void* data,
                                                 uint32_t length) {
    tQxSwbStoreLock lock;
    char path[QX_SWB_PATH_SIZE];
    prv_record_path(id, path);
    if (!prv_file_exists(path)) {
        return kqx_not_found;
    }
    // This mode keeps the existing content and does not create a file, so a write can patch bytes
    // in the middle of a record.
    FILE* f = Qx_Vfs_Fopen(path, "r+b");
    if (f == nullptr) {
        return kqx_error;
    }
    eQxStatus rc = kqx_ok;
    if (fseeko(f, static_cast<off_t>(offset), origin) != 0 || (length > 0 && fwrite(data, 1, length, f) != length)) {
        rc = kqx_error;
    }
    // Buffered bytes may reach the file only on closing, so a failed close counts as a failed
    // write.
    if (Qx_Vfs_Fclose(f) != 0) {
        rc = kqx_error;
    }
    return rc;
}

eQxStatus Qx_Switchboard_RecordStore_AppendRecord(uint32_t id, const void* data, uint32_t length) {
    return Qx_Switchboard_RecordStore_WriteRecord(id, 0, SEEK_END, data, length);
}

// Last step of storing: call it once the content is complete. On success the record has an entry
// with count 0 and has been announced; on failure its file is removed, so the caller has nothing
// to clean up.
eQxStatus Qx_Switchboard_RecordStore_SaveRecord(uint32_t id, uint32_t holder) {
    tQxSwbStoreLock lock;
    uint32_t sections = 0;
    eQxStatus rc = prv_validate_record(id, &sections);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Record validation failed");
    }
    // A record with 12 sections and 10 free places triggers one eviction. If 12 or more are free
    // afterwards it goes on, otherwise it is refused. The clean-up must follow the eviction at
    // once, because it is what removes marked records and frees their room.
    if (rc == kqx_ok && Qx_Switchboard_SectionCache_GetFreeCount() < sections) {
        Qx_DebugLog(kQxDebugLogLevel_Warning,
                    "Not enough room in section cache(%u, %s, %u, %u), evicting the oldest record.", id,
                    Qx_Switchboard_ClientName(holder), sections, Qx_Switchboard_SectionCache_GetFreeCount());
        Qx_Switchboard_Ttl_EvictOldest();
        prv_cleanup_recordstore();
        // Admitting it anyway would store a record none of whose sections is found.
        if (Qx_Switchboard_SectionCache_GetFreeCount() < sections) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "No room in section cache for record %u", id);
            rc = kqx_no_resources;
        }
    }
    if (rc == kqx_ok) {
        rc = RefCount_Create(id);
        // Only a full table is worth an eviction and a second try; any other result goes straight
        // to the failure path.
        if (rc == kqx_no_resources) {
            Qx_DebugLog(kQxDebugLogLevel_Warning,
                        "Unable to RefCount_Create(%u, %s), evicting the oldest record and retrying...", id,
                        Qx_Switchboard_ClientName(holder));
            Qx_Switchboard_Ttl_EvictOldest();
            prv_cleanup_recordstore();
            rc = RefCount_Create(id);
        }
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Ref count creation failed: status: %d", rc);
        }
    }
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failure during save, err=%d, removing record %u", rc, id);
        prv_remove_record(id, kqx_swb_client_recordstore);
        return rc;
    }
    // Announced only after the entry exists, so a listener that reacts by taking a reference finds
    // the record.
    Qx_Switchboard_NotifyRecordStoreChange(kqx_swb_change_added, id);
    char path[QX_SWB_PATH_SIZE];
    prv_record_path(id, path);
    struct stat st;
    if (Qx_Vfs_Stat(path, &st) != 0) {
        return kqx_error;
    }
    Qx_Swb_RecordStore_LogSaved(id, holder, sections);
    return kqx_ok;
}

// Runs create, append, save and expiry under one hold of the lock, so other threads taking it do
// not see a half-written record. Each step runs only if the one before succeeded, and the result
// is that of the last step run.
eQxStatus Qx_Switchboard_RecordStore_StoreRecord(uint32_t id, const void* data, uint32_t length, uint32_t holder) {
    tQxSwbStoreLock lock;
    eQxStatus rc = Qx_Switchboard_RecordStore_CreateRecord(id);
    if (rc == kqx_ok) {
        rc = Qx_Switchboard_RecordStore_AppendRecord(id, data, length);
    }
    if (rc == kqx_ok) {
        rc = Qx_Switchboard_RecordStore_SaveRecord(id, holder);
    }
    if (rc == kqx_ok) {
        rc = Qx_Switchboard_Ttl_ExpireRecords();
    }
    return rc;
}

// On success the caller owns the file and has to close it. No reference is taken, so a deletion
// may remove the record while the file is open.
eQxStatus Qx_Switchboard_RecordStore_OpenRecordNoRef(uint32_t id, FILE** out_file, uint32_t* out_size) {
    if (out_file == nullptr || out_size == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    char path[QX_SWB_PATH_SIZE];
    prv_record_path(id, path);
    FILE* f = Qx_Vfs_Fopen(path, "rb");
    if (f == nullptr) {
        return kqx_file_destination_open_failed;
    }
    if (prv_file_size(f, out_size) != kqx_ok) {
        Qx_Vfs_Fclose(f);
        return kqx_file_copy_destination_failed;
    }
    *out_file = f;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_RecordStore_OpenRecord(uint32_t id, FILE** out_file, uint32_t* out_size, uint32_t holder) {
    tQxSwbStoreLock lock;
    if (Qx_Switchboard_RecordStore_OpenRecordNoRef(id, out_file, out_size) != kqx_ok) {
        return out_file == nullptr || out_size == nullptr ? kqx_invalid_param : kqx_error;
    }
    // On success the caller owes two things: closing the file and releasing the reference with the
    // same id. If no reference can be had, the file is closed here and the pointer cleared, so
    // nothing is left to close.
    if (Qx_Switchboard_RecordStore_TakeReference(id, holder) != kqx_ok) {
        Qx_Vfs_Fclose(*out_file);
        *out_file = nullptr;
        return kqx_not_found;
    }
    return kqx_ok;
}

eQxStatus Qx_Switchboard_RecordStore_GetTimestamp(uint32_t id, uint64_t* out_seconds) {
    if (id == 0 || out_seconds == nullptr) {
        return kqx_invalid_param;
    }
    char path[QX_SWB_PATH_SIZE];
    prv_record_path(id, path);
    struct stat st;
    if (Qx_Vfs_Stat(path, &st) != 0) {
        return errno == ENOENT ? kqx_not_found : kqx_error;
    }
    *out_seconds = static_cast<uint64_t>(st.st_mtime);
    return kqx_ok;
}

eQxStatus Qx_Switchboard_RecordStore_Touch(uint32_t id) {
    if (id == 0) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    char path[QX_SWB_PATH_SIZE];
    prv_record_path(id, path);
    struct stat st;
    if (Qx_Vfs_Stat(path, &st) != 0) {
        return errno == ENOENT ? kqx_not_found : kqx_error;
    }
    FILE* f = Qx_Vfs_Fopen(path, "ab");
    if (f == nullptr) {
        return kqx_error;
    }
    // Appends one byte, flushes it, then cuts the file back to its old size. The content ends up
    // the same, but the write moves the modification time that GetTimestamp reads. The flush has
    // to come before the cut, or the buffered byte would land after it.
    bool ok = fputc(' ', f) != EOF && fflush(f) == 0 && ftruncate(fileno(f), st.st_size) == 0;
    Qx_Vfs_Fclose(f);
    return ok ? kqx_ok : kqx_error;
}

// Removes records without references at once and marks the others for later. An id without an
// entry stops the loop: for 5, 9, 7 with 9 unknown, 5 is removed and announced, 7 is not touched,
// and the result is the one for 9.
eQxStatus Qx_Switchboard_RecordStore_DeleteRecords(const uint32_t* ids, uint32_t count, uint32_t holder) {
    if (ids == nullptr || count > QX_SWB_MAX_RECORDS) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    uint32_t removed = 0;
    uint32_t removed_id = 0;
    bool removed_hidden = false;
    eQxStatus marker_result = kqx_ok;
    eQxStatus stop_result = kqx_ok;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = ids[i];
        int32_t refs = 0;
        eQxStatus rc = RefCount_Query(id, &refs);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Unable to Query Refcount %u, status: %d", id, rc);
            stop_result = rc;
            break;
        }
        prv_log_event(id, holder, kqx_swb_record_delete_requested);
        // Asked before the next call, which makes the snooze forget the record and with it the
        // answer.
        const bool hidden = Qx_Switchboard_EndpointSnooze_IsRecordHidden(id);
        Qx_Switchboard_EndpointSnooze_RemoveRecord(id);
        if (refs != 0) {
            if (hidden) {
                // The removal happens later, when the snooze no longer knows the record, so the
                // fact is kept in the entry for the clean-up to read.
                prv_find_ref(id)->out_of_cache = true;
            }
            char marker[QX_SWB_PATH_SIZE];
            prv_marker_path(id, marker);
            FILE* f = Qx_Vfs_Fopen(marker, "wb");
            marker_result = f != nullptr ? kqx_ok : kqx_error;
            if (f != nullptr) {
                Qx_Vfs_Fclose(f);
            }
        } else {
            prv_remove_record(id, holder);
            removed_id = id;
            removed_hidden = hidden;
            ++removed;
        }
    }
    if (removed == 1) {
        // A snoozed record's sections already left the section cache when it
        // was hidden: only the scheduler and the router have it to forget.
        prv_announce(kqx_swb_change_removed, removed_id, !removed_hidden);
    } else if (removed > 1) {
        // Several removals are announced once, with id 0 in place of a single record's id.
        Qx_Switchboard_NotifyRecordStoreChange(kqx_swb_change_removed, 0);
    }
    if (stop_result != kqx_ok) {
        return stop_result;
    }
    return removed > 0 ? kqx_ok : marker_result;
}

eQxStatus Qx_Switchboard_RecordStore_DeleteRecord(uint32_t id, uint32_t holder) {
    return Qx_Switchboard_RecordStore_DeleteRecords(&id, 1, holder);
}

static eQxStatus prv_delete_one(uint32_t id, void* data, uint32_t holder) {
    // The result is dropped so that one failed deletion does not end the walk over the others.
    Qx_Switchboard_RecordStore_DeleteRecord(id, holder);
    return kqx_ok;
}

eQxStatus Qx_Switchboard_RecordStore_DeleteAllRecords(uint32_t holder) {
    // The walk holds a reference during each callback, so the deletion finds a count of at least 1
    // and only writes a marker. The release that follows posts a clean-up if the count falls to 0,
    // so the files may still be there when this returns.
    return Qx_Switchboard_RecordStore_ForEachRecord(prv_delete_one, nullptr, holder);
}

// Visits a list of ids taken at the start, so the callback may delete records. The lock is held
// throughout, and a slow callback keeps other threads out of the store.
eQxStatus Qx_Switchboard_RecordStore_ForEachRecord(tQxSwbRecordFn callback, void* data, uint32_t holder) {
    if (callback == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    tIdList records;
    if (prv_list_folder(QX_SWB_RECORD_FOLDER, &records) != kqx_ok) {
        return kqx_error;
    }
    eQxStatus rc = kqx_ok;
    for (uint32_t i = 0; i < records.count; ++i) {
        uint32_t id = records.ids[i];
        // Files without an entry, such as one created but not yet saved, are passed over.
        if (Qx_Switchboard_RecordStore_TakeReference(id, holder) != kqx_ok) {
            continue;
        }
        rc = callback(id, data, holder);
        Qx_Switchboard_RecordStore_ReleaseReference(id, holder);
        if (rc != kqx_ok) {
            break;
        }
    }
    // A callback can end the walk early without an error by returning kqx_msg_handled; any other
    // result but ok also ends it and is passed on.
    return rc == kqx_msg_handled ? kqx_ok : rc;
}

bool Qx_Switchboard_RecordStore_IsDeletePending(uint32_t id) {
    char marker[QX_SWB_PATH_SIZE];
    prv_marker_path(id, marker);
    return prv_file_exists(marker);
}

eQxStatus Qx_Switchboard_RecordStore_RequestCleanup() { return prv_post_service(QX_SWB_MSG_CLEANUP); }

// Runs the jobs that prv_post_service queued, so the scan and the posted clean-up happen on the
// thread that handles the message rather than on the one that asked.
eQxStatus Qx_Switchboard_RecordStore_HandleMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) {
    QX_CHECK_AT(type == kqx_msg_switchboard_scheduler, kQxSource, __LINE__);
    if (subtype == QX_SWB_MSG_STARTUP_SCAN) {
        prv_startup_scan();
        return kqx_ok;
    }
    QX_CHECK_AT(subtype == QX_SWB_MSG_CLEANUP, kQxSource, __LINE__);
    eQxStatus rc = prv_cleanup_recordstore();
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "prv_cleanup_recordstore reported error while cleaning, err=%d", rc);
    }
    return rc;
}

eQxStatus RefCount_Create(uint32_t id) {
    tQxSwbStoreLock lock;
    // The whole table is searched for the id before a free slot is taken, so a record cannot end
    // up with two entries and two counts.
    if (prv_find_ref(id) != nullptr) {
        return kqx_busy;
    }
    for (tRefEntry& e : s_refs) {
        if (e.id == 0) {
            e = {id, 0, false};
            prv_log_event(id, kqx_swb_client_recordstore, kqx_swb_refcount_created);
            return kqx_ok;
        }
    }
    return kqx_no_resources;
}

// Runs fn on the record's reference entry under the lock; 14 when it has none.
template <typename Fn>
static eQxStatus prv_with_ref(uint32_t id, Fn fn) {
    tQxSwbStoreLock lock;
    // The entry pointer is good only while the lock is held, so fn must not keep it.
    tRefEntry* e = prv_find_ref(id);
    return e != nullptr ? fn(e) : kqx_not_found;
}

// Clears the entry whatever its count is; checking for holders is the caller's job.
eQxStatus RefCount_Delete(uint32_t id, uint32_t holder) {
    return prv_with_ref(id, [&](tRefEntry* e) {
        *e = {0, 0, false};
        prv_log_event(id, holder, kqx_swb_refcount_deleted);
        return kqx_ok;
    });
}

eQxStatus RefCount_Query(uint32_t id, int32_t* out_count) {
    return prv_with_ref(id, [&](tRefEntry* e) {
        // A null out_count turns the query into a plain test for an entry.
        if (out_count != nullptr) {
            *out_count = e->count;
        }
        return kqx_ok;
    });
}

// Pair each success with one ReleaseReference. A record already marked for deletion can still be
// referenced, which puts its removal off further.
eQxStatus Qx_Switchboard_RecordStore_TakeReference(uint32_t id, uint32_t holder) {
    return prv_with_ref(id, [&](tRefEntry* e) {
        ++e->count;
        prv_log_event(id, holder, kqx_swb_refcount_increased);
        return kqx_ok;
    });
}

eQxStatus Qx_Switchboard_RecordStore_ReleaseReference(uint32_t id, uint32_t holder) {
    return prv_with_ref(id, [&](tRefEntry* e) {
        // Refusing here keeps an extra release from taking the count below 0, where the clean-up's
        // test for 0 would no longer match.
        if (e->count <= 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Release of record %u by %s without a reference", id,
                        Qx_Switchboard_ClientName(holder));
            return kqx_error;
        }
        --e->count;
        prv_log_event(id, holder, kqx_swb_refcount_decreased);
        // With a marker present, going from 2 to 1 does nothing more, while going from 1 to 0
        // posts the clean-up. The removal itself waits for that message, so the entry is still
        // valid here. A failed post is only logged: the release has taken place, and the marker
        // remains for a later pass.
        if (e->count == 0 && Qx_Switchboard_RecordStore_IsDeletePending(id)) {
            eQxStatus rc = Qx_Switchboard_RecordStore_RequestCleanup();
            if (rc != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Unable to post cleanup message: status: %d", rc);
            }
        }
        return kqx_ok;
    });
}

void Qx_Switchboard_RecordStore_DumpRefCounts() {
    tQxSwbStoreLock lock;
    for (const tRefEntry& e : s_refs) {
        if (e.id != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Always, "Record_id: %u, refcount: %d %s", e.id, e.count,
                        Qx_Switchboard_RecordStore_IsDeletePending(e.id) ? "(deletepending)" : "");
        }
    }
}

// For changes where the section cache may hold something of the record, so it is always told.
// Failures of the listeners are logged and not returned.
eQxStatus Qx_Switchboard_NotifyRecordStoreChange(uint32_t change_type, uint32_t record_id) {
    prv_announce(change_type, record_id, true);
    return kqx_ok;
}
