/*
 * Hands out integer handles for objects kept in caller-supplied tables, so that code passes a
 * number around and the object is reached only after a check of slot, generation, application and
 * type. Create takes an entry from the front of the table's free list and charges the owner's
 * quota row; Get checks a handle and returns the object; Delete undoes both steps, moves the entry
 * to the next generation and then runs the release callback. Init has to run first, and also links
 * the table for dumps and registers its per-application cleanup. Each table's mutex guards its
 * entries, quota rows and counters, while a separate mutex guards the list of tables.
 */
#include "qx_private/qx_system/qx_handle.h"

#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_resource_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qx_handle";
static constexpr uint32_t kAssertType = 50;
// The byte form of the invalid id, as last_app is written in eight bits. It marks an entry with no
// remembered application, which sends the next access through the full check in prv_passes.
static constexpr uint8_t kNoApp = static_cast<uint8_t>(QXAPPID_INVALID);

// Every initialised table, newest first, for dumps.
static tQxVosLazyMutex s_tables_mutex = {{}, {}, "HandleTables"};
// Linked through each table's next field under s_tables_mutex. Qx_Handle_DumpAll holds that mutex
// while it takes a table's own, so code that holds a table's mutex must not ask for this one, or
// the two could deadlock.
static tQxHandleTable* s_tables = nullptr;

// Id 0 and ids above QXAPPID_LAST_SYSTEM are refused. The rest of the code relies on this to keep
// the marker for free quota rows and entries from acting as a caller.
static bool prv_is_app(uint32_t app_id) { return app_id >= 1 && app_id <= QXAPPID_LAST_SYSTEM; }

// The low bits hold the index plus one and the bits above them the generation, so even index 0 in
// generation 0 gives 1 and 0 stays free to mean "no handle".
static tQxHandle prv_make_handle(uint32_t index, uint32_t generation) {
    return static_cast<tQxHandle>(((index + 1) & QX_HANDLE_INDEX_MASK) |
                                  ((generation << QX_HANDLE_GEN_SHIFT) & QX_HANDLE_GEN_MASK));
}

static uint32_t prv_handle_generation(tQxHandle handle) {
    return (static_cast<uint32_t>(handle) & QX_HANDLE_GEN_MASK) >> QX_HANDLE_GEN_SHIFT;
}

// The entry a handle names, or null when its index is outside the table.
static tQxHandleEntry* prv_entry_of(tQxHandleTable* table, tQxHandle handle) {
    // Error codes and 0 end here, so the result of a failed create can be passed in without
    // reaching an entry.
    if (handle <= 0) {
        return nullptr;
    }
    // Slots count from 1: slot 1 is entries[0], and a slot equal to count is the last entry. Only
    // the table's fixed fields are read, which is why Qx_Handle_Get can call this before it takes
    // the lock.
    uint32_t slot = static_cast<uint32_t>(handle) & QX_HANDLE_INDEX_MASK;
    if (slot == 0 || slot > table->count) {
        return nullptr;
    }
    return &table->entries[slot - 1];
}

// The owner check of Get and Delete; caller holds the table's mutex.
static bool prv_passes(tQxHandleEntry* entry, tQxHandle handle, uint32_t app_id) {
    uint32_t generation = prv_handle_generation(handle);
    // Shortcut for the application that passed last. It skips the valid flag, which holds only
    // because Delete sets last_app back to kNoApp and because callers refuse ids outside the
    // application range first.
    if (entry->last_app == app_id && entry->generation == generation) {
        return true;
    }
    if ((entry->flags & QX_HANDLE_FLAG_VALID) == 0 || entry->generation != generation) {
        return false;
    }
    bool shared = (entry->flags & QX_HANDLE_FLAG_SHARED) != 0;
    // A system application passes for any owner and a shared entry passes for any application;
    // otherwise the caller has to be the owner.
    if (!Qx_AppId_IsSystem(app_id) && entry->owner != app_id && !shared) {
        return false;
    }
    // Only an unshared entry remembers its caller. If a system application reads another's handle,
    // the owner's next access misses the shortcut, passes the owner test and is remembered again.
    if (!shared) {
        entry->last_app = static_cast<uint8_t>(app_id);
    }
    return true;
}

// Called with QXAPPID_INVALID it finds a free row, since unused rows carry that id. The caller
// holds the table's mutex.
static tQxHandleQuota* prv_quota_row(tQxHandleTable* table, uint32_t app_id) {
    for (tQxHandleQuota& row : table->quota) {
        if (row.app_id == app_id) {
            return &row;
        }
    }
    return nullptr;
}

// Adapts the cleanup to the resource manager's callback form; ctx is the table that Init
// registered.
static eQxStatus prv_cleanup_registered(uint32_t app_id, void* ctx) {
    return Qx_Handle_CleanupHandlesForApp(app_id, static_cast<tQxHandleTable*>(ctx));
}

// Sets up a table over the caller's entry array, which the table points to and does not copy, so
// the array has to live as long as the table. The initialised field is read before anything is
// cleared, so a new table's storage must already hold 0 there.
eQxStatus Qx_Handle_Init(tQxHandleTable* table, tQxHandleEntry* entries, uint32_t count, uint32_t limit_app,
                         uint32_t limit_system, uint8_t keep_unlocked, const char* name) {
    QX_CHECK_AT(table != nullptr && name != nullptr && std::strlen(name) < QX_HANDLE_NAME_SIZE, kQxSource, 188);
    // A repeated call is logged and leaves the table, its live handles and its list link alone;
    // the other arguments are not looked at.
    if (table->initialised) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qx_Handle_Init), kQxSource, 191, "Qx_Handle_Init",
                   "false");
        return kqx_ok;
    }
    QX_CHECK_AT(entries != nullptr && count >= 1 && count <= QX_HANDLE_MAX_ENTRIES && count >= limit_app &&
                    count >= limit_system,
                kQxSource, 203);

    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    std::memset(static_cast<void*>(entries), 0, sizeof(tQxHandleEntry) * count);
    table->entries = entries;
    table->count = static_cast<uint16_t>(count);
    table->limit_app = static_cast<uint16_t>(limit_app);
    table->limit_system = static_cast<uint16_t>(limit_system);
    std::strncpy(table->name, name, QX_HANDLE_NAME_SIZE - 1);
    QX_CHECK_AT(Qx_Vos_MutexCreate(&table->mutex, table->name) == kqx_ok, kQxSource, 210);
    for (tQxHandleQuota& row : table->quota) {
        // Clearing to zero is not enough: Create looks for a free row by QXAPPID_INVALID.
        row = {QXAPPID_INVALID, 0};
    }

    if (keep_unlocked == 0) {
        QX_CHECK_AT(Qx_Vos_MutexLock(&table->mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 233);
    }
    // Entries are chained in ascending order, so a new table gives out index 0 first, then 1, 2
    // and so on.
    for (uint32_t i = 0; i < count; ++i) {
        tQxHandleEntry& entry = entries[i];
        entry.owner = QXAPPID_INVALID;
        entry.last_app = kNoApp;
        entry.next_free = nullptr;
        if (table->free_tail != nullptr) {
            table->free_tail->next_free = &entry;
        } else {
            table->free_head = &entry;
        }
        table->free_tail = &entry;
    }
    // Set once the free list is complete, because the other functions turn a table away while this
    // is 0.
    table->initialised = 1;
    if (keep_unlocked == 0) {
        QX_CHECK_AT(Qx_Vos_MutexUnlock(&table->mutex) == kqx_ok, kQxSource, 236);
    }

    {
        // Taken after the table's own mutex has been given back, which keeps to the order that
        // Qx_Handle_DumpAll uses.
        tQxVosLock guard(&s_tables_mutex);
        table->next = s_tables;
        s_tables = table;
    }
    // A failed registration is only logged: the table works, but its handles are then not tied to
    // the resource manager's cleanup.
    if (Qxsys_ResourceMgr_Register_Global(prv_cleanup_registered, table) != kqx_ok) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qx_Handle_Init), kQxSource, 239, "Qx_Handle_Init",
                   "kqx_ok == Qxsys_ResourceMgr_Register_Global(Qx_Handle_CleanupHandlesForApp, ctx)");
    }
    return kqx_ok;
}

// Returns a new handle, or an error code in its place. The table stores the object pointer and the
// release callback as given; on an error nothing is stored, so the object stays with the caller.
tQxHandle Qx_Handle_Create(tQxHandleTable* table, void* object, uint32_t app_id, uint8_t type, uint8_t shared,
                           tQxHandleReleaseFn release) {
    if (table == nullptr || !table->initialised) {
        return kqx_handle_err_not_initialised;
    }
    if (object == nullptr || !prv_is_app(app_id)) {
        return kqx_handle_err_bad_argument;
    }
    if (shared && !Qx_AppId_IsSystem(app_id)) {
        return kqx_handle_err_not_permitted;
    }

    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 256);
    tQxHandleQuota* row = prv_quota_row(table, app_id);
    // An application gets a row with its first handle and gives it back with its last, so the rows
    // limit how many applications can hold handles in one table at the same time.
    if (row == nullptr) {
        row = prv_quota_row(table, QXAPPID_INVALID);
        if (row == nullptr) {
            // Ten other applications hold the table's quota rows: no room for an eleventh.
            return kqx_handle_err_full;
        }
        *row = {app_id, 0};
    }
    uint32_t limit = Qx_AppId_IsSystem(app_id) ? table->limit_system : table->limit_app;
    if (row->held >= limit || table->free_head == nullptr) {
        // A row with nothing held was claimed just above, for instance when the limit is 0 or no
        // entry is free. It is given back, or failed calls would use up the rows.
        if (row->held == 0) {
            row->app_id = QXAPPID_INVALID;
        }
        return kqx_handle_err_full;
    }

    tQxHandleEntry* entry = table->free_head;
    table->free_head = entry->next_free;
    // With the last free entry gone the tail must be cleared too. Otherwise the next Delete would
    // link its entry behind one in use and leave the head null.
    if (table->free_head == nullptr) {
        table->free_tail = nullptr;
    }
    entry->object = object;
    entry->owner = app_id;
    entry->type = type;
    entry->release = release;
    entry->flags = static_cast<uint8_t>(QX_HANDLE_FLAG_VALID | (shared ? QX_HANDLE_FLAG_SHARED : 0));
    entry->last_app = kNoApp;
    table->in_use++;
    if (table->in_use > table->max_used) {
        table->max_used = table->in_use;
    }
    row->held++;
    // The generation is the one the last Delete left in the entry, so handles from earlier uses of
    // this slot no longer match.
    return prv_make_handle(static_cast<uint32_t>(entry - table->entries), entry->generation);
}

// Returns the object, or null for any failed check. The lock is dropped on return and the table
// keeps no count of users, so the caller must see to it that the handle is not deleted while the
// pointer is in use.
void* Qx_Handle_Get(tQxHandleTable* table, tQxHandle handle, uint32_t app_id, uint8_t expected_type) {
    if (table == nullptr || !table->initialised || !prv_is_app(app_id)) {
        return nullptr;
    }
    tQxHandleEntry* entry = prv_entry_of(table, handle);
    if (entry == nullptr) {
        return nullptr;
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 277);
    if (!prv_passes(entry, handle, app_id)) {
        return nullptr;
    }
    // An entry created with the "any" type satisfies every expected type. The reverse does not
    // hold: asking for "any" does not match an entry of a specific type.
    if (entry->type != kqx_handle_type_any && entry->type != expected_type) {
        return nullptr;
    }
    return entry->object;
}

eQxStatus Qx_Handle_Check(tQxHandleTable* table, tQxHandle handle, uint32_t app_id, uint8_t type) {
    return Qx_Handle_Get(table, handle, app_id, type) != nullptr ? kqx_ok : kqx_object_unavailable;
}

eQxStatus Qx_Handle_Delete(tQxHandleTable* table, tQxHandle handle, uint32_t app_id) {
    if (table == nullptr || !table->initialised) {
        return kqx_error;
    }
    void* object = nullptr;
    tQxHandleReleaseFn release = nullptr;
    uint32_t new_generation = 0;
    {
        tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 489);
        tQxHandleEntry* entry = prv_entry_of(table, handle);
        // Tested before prv_passes, which would let any application through for a shared entry.
        // Only system applications may delete one, and this refusal is not logged.
        if (entry != nullptr && (entry->flags & QX_HANDLE_FLAG_SHARED) != 0 &&
            entry->generation == prv_handle_generation(handle) && !Qx_AppId_IsSystem(app_id)) {
            return kqx_cluster_no_cluster;
        }
        if (entry == nullptr || !prv_is_app(app_id) || !prv_passes(entry, handle, app_id)) {
            ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qx_Handle_Delete), kQxSource, 497, "Qx_Handle_Delete",
                       "false");
            return kqx_object_unavailable;
        }

        // Copied out because the entry goes back to the free list below and another thread may
        // reuse it before the callback runs.
        object = entry->object;
        release = entry->release;
        uint32_t owner = entry->owner;
        // The row is the owner's, not the caller's, as a system application may delete another's
        // handle. A missing or empty row means the counts are broken, and the process ends.
        tQxHandleQuota* row = prv_quota_row(table, owner);
        QX_CHECK_AT(table->in_use > 0, kQxSource, 504);
        QX_CHECK_AT(row != nullptr && row->held > 0, kQxSource, 505);

        // From QX_HANDLE_GEN_MODULO - 1 the next generation is 0. Moving on at deletion makes the
        // deleted handle stale at once, before the slot is used again.
        new_generation = (entry->generation + 1) % QX_HANDLE_GEN_MODULO;
        entry->next_free = nullptr;
        entry->owner = QXAPPID_INVALID;
        entry->type = 0;
        entry->flags = 0;
        entry->release = nullptr;
        entry->last_app = kNoApp;
        entry->generation = new_generation;
        // Freed entries join at the tail while Create takes from the head, so a slot rests until
        // all entries freed before it have been handed out.
        if (table->free_tail != nullptr) {
            table->free_tail->next_free = entry;
        } else {
            table->free_head = entry;
        }
        table->free_tail = entry;
        table->in_use--;
        row->held--;
        if (row->held == 0) {
            row->app_id = QXAPPID_INVALID;
        }
    }
    if (new_generation == 0) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qx_Handle_Delete), kQxSource, 551, "Qx_Handle_Delete",
                   "(gen > 0)");
    }
    // Runs without the table's mutex, so the callback may take other locks or call back into this
    // table. Its failure is only logged: the handle is already gone and the result stays kqx_ok.
    if (release != nullptr && release(object) != kqx_ok) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qx_Handle_Delete), kQxSource, 558, "Qx_Handle_Delete",
                   "del_notif_status == kqx_ok");
    }
    return kqx_ok;
}

// The entry when it is valid and of the handle's generation; caller holds the mutex.
static tQxHandleEntry* prv_current_entry(tQxHandleTable* table, tQxHandle handle) {
    tQxHandleEntry* entry = prv_entry_of(table, handle);
    if (entry == nullptr || (entry->flags & QX_HANDLE_FLAG_VALID) == 0 ||
        entry->generation != prv_handle_generation(handle)) {
        return nullptr;
    }
    // A lookup with no caller id counts as one by the system, so the owner's next Get takes the
    // full check. As this writes to the entry, even the plain queries need the mutex.
    if ((entry->flags & QX_HANDLE_FLAG_SHARED) == 0) {
        entry->last_app = static_cast<uint8_t>(QXAPPID_SYSTEM);
    }
    return entry;
}

uint32_t Qx_Handle_GetOwner(tQxHandleTable* table, tQxHandle handle) {
    if (table == nullptr || !table->initialised) {
        return QXAPPID_INVALID;
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 570);
    tQxHandleEntry* entry = prv_current_entry(table, handle);
    return entry != nullptr ? entry->owner : QXAPPID_INVALID;
}

// An unusable table gives the byte form of QXAPPID_INVALID, while a stale or unknown handle gives
// 0.
uint8_t Qx_Handle_GetType(tQxHandleTable* table, tQxHandle handle) {
    if (table == nullptr || !table->initialised) {
        return static_cast<uint8_t>(QXAPPID_INVALID);
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 585);
    tQxHandleEntry* entry = prv_current_entry(table, handle);
    return entry != nullptr ? entry->type : 0;
}

// Walks the valid handles in index order: start with 0, pass each result back in, and stop at 0.
// Here QXAPPID_INVALID and the "any" type mean no filter.
tQxHandle Qx_Handle_FindNext(tQxHandleTable* table, tQxHandle position, uint32_t app_id, uint8_t type) {
    if (table == nullptr || !table->initialised) {
        return 0;
    }
    uint32_t start = 0;
    if (position > 0) {
        // The slot number is the index plus one, hence already the next index: a handle for index
        // 2 carries slot 3, and the search goes on at index 3. The generation is ignored, so a
        // walk can continue from a handle that has just been deleted.
        start = static_cast<uint32_t>(position) & QX_HANDLE_INDEX_MASK;  // the slot after position's
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 601);
    for (uint32_t i = start; i < table->count; ++i) {
        const tQxHandleEntry& entry = table->entries[i];
        if ((entry.flags & QX_HANDLE_FLAG_VALID) == 0) {
            continue;
        }
        if (app_id != QXAPPID_INVALID && entry.owner != app_id) {
            continue;
        }
        if (type != kqx_handle_type_any && entry.type != type) {
            continue;
        }
        return prv_make_handle(i, entry.generation);
    }
    return 0;
}

tQxHandle Qx_Handle_FromEntry(tQxHandleTable* table, const tQxHandleEntry* entry) {
    if (table == nullptr || !table->initialised) {
        return kqx_handle_err_not_initialised;
    }
    // Refuses a pointer outside the table's array, one past the end included, since the index is
    // worked out below by pointer subtraction.
    if (entry < table->entries || entry >= table->entries + table->count) {
        return 0;
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 410);
    if ((entry->flags & QX_HANDLE_FLAG_VALID) == 0) {
        return 0;
    }
    return prv_make_handle(static_cast<uint32_t>(entry - table->entries), entry->generation);
}

uint16_t Qx_Handle_GetInUse(tQxHandleTable* table) {
    if (table == nullptr || !table->initialised) {
        return 0;
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 445);
    return table->in_use;
}

uint16_t Qx_Handle_GetMaxUsed(tQxHandleTable* table) {
    if (table == nullptr || !table->initialised) {
        return 0;
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 452);
    // The highest in_use seen since Init; Delete does not lower it.
    return table->max_used;
}

uint16_t Qx_Handle_GetAppCount(tQxHandleTable* table, uint32_t app_id) {
    // QXAPPID_INVALID marks free rows, so a search for it would find one of those and not an
    // application.
    if (table == nullptr || !table->initialised || app_id == QXAPPID_INVALID) {
        return 0;
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 464);
    tQxHandleQuota* row = prv_quota_row(table, app_id);
    return row != nullptr ? row->held : 0;
}

// Deletes every handle the application owns, one at a time. A failed deletion does not stop the
// sweep; the last failing status is returned.
eQxStatus Qx_Handle_CleanupHandlesForApp(uint32_t app_id, tQxHandleTable* table) {
    if (table == nullptr || !table->initialised) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qx_Handle_CleanupHandlesForApp), kQxSource, 161,
                   "Qx_Handle_CleanupHandlesForApp", "false");
        return kqx_ok;
    }
    if (!prv_is_app(app_id)) {
        return kqx_ok;
    }
    eQxStatus result = kqx_ok;
    for (uint32_t i = 0; i < table->count; ++i) {
        tQxHandle handle = 0;
        {
            tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 291);
            const tQxHandleEntry& entry = table->entries[i];
            if ((entry.flags & QX_HANDLE_FLAG_VALID) != 0 && entry.owner == app_id) {
                // The generation is taken along, so if another thread deletes this handle before
                // the call below, Qx_Handle_Delete sees a stale handle and leaves the slot's new
                // user alone.
                handle = prv_make_handle(i, entry.generation);
            }
        }
        // Deleted outside the lock: the release callback may take other locks
        // (a channel's block pool, a queue's own mutex).
        if (handle > 0) {
            eQxStatus status = Qx_Handle_Delete(table, handle, app_id);
            if (status != kqx_ok) {
                result = status;
            }
        }
    }
    return result;
}

// Prints under the table's mutex, so that the totals, quota rows and entries belong to one moment;
// other users of the table wait until it is done.
void Qx_Handle_Dump(tQxHandleTable* table) {
    if (table == nullptr || !table->initialised) {
        return;
    }
    tQxVosLock lock(&table->mutex, QX_VOS_WAIT_FOREVER, kQxSource, 300);
    Qx_Print_Format("Handles: %s\r\n", table->name);
    Qx_Print_Format("Number of handles: %u, in use: %u, max used: %u, max app: %u  \r\n", table->count, table->in_use,
                    table->max_used, table->limit_app);
    for (const tQxHandleQuota& row : table->quota) {
        if (prv_is_app(row.app_id)) {
            Qx_Print_Format("Appid: %u handles used: %u\r\n", row.app_id, row.held);
        }
    }
    for (uint32_t i = 0; i < table->count; ++i) {
        const tQxHandleEntry& entry = table->entries[i];
        if ((entry.flags & QX_HANDLE_FLAG_VALID) == 0) {
            continue;
        }
        Qx_Print_Format("Index: %d HANDLE: %u APP: %u TYPE: %u RESOURCE: #%08X\r\n", static_cast<int>(i),
                        static_cast<uint32_t>(prv_make_handle(i, entry.generation)), entry.owner, entry.type,
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry.object)));
    }
    std::fflush(stdout);
}

void Qx_Handle_DumpAll(const char* name) {
    tQxVosLock guard(&s_tables_mutex);
    for (tQxHandleTable* table = s_tables; table != nullptr; table = table->next) {
        // Comes before the name test, so this table is left out even when it is asked for by name.
        if (std::strcmp(table->name, "MQueue") == 0) {
            continue;
        }
        if (name != nullptr && std::strcmp(table->name, name) != 0) {
            continue;
        }
        Qx_Handle_Dump(table);
        Qx_Print_Format("\r\n\r\n");
    }
    std::fflush(stdout);
}

// Takes a table out of use so that Init can set it up again. Live handles are dropped without
// their release callbacks, and the mutex is deleted, so no other thread may still be using the
// table.
void Qx_Handle_ForgetForTest(tQxHandleTable* table) {
    if (table == nullptr || !table->initialised) {
        return;
    }
    {
        tQxVosLock guard(&s_tables_mutex);
        // Walks the links and not the tables, so removing the first table needs no special case.
        for (tQxHandleTable** link = &s_tables; *link != nullptr; link = &(*link)->next) {
            if (*link == table) {
                *link = table->next;
                break;
            }
        }
    }
    (void)Qx_Vos_MutexDelete(&table->mutex);
    table->next = nullptr;
    // The cleanup registration is not undone here; a cleanup call that still reaches the table
    // finds this 0, logs it and returns kqx_ok.
    table->initialised = 0;
}
