#pragma once
// Generational handle tables: objects that one thread creates and others refer to
// are published as a slot index plus the slot's generation, so a stale handle is
// recognised after its object was deleted. Every lookup checks the caller's
// application id against the owner and the expected object type, and each table
// limits how many handles one application and the system may hold.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

// Bits 0-8 slot index + 1, bits 9-30 generation, bit 31 clear. 0 and below are
// not handles (creation answers its failures as negative values).
typedef int32_t tQxHandle;

#define QX_HANDLE_IS_VALID(h) ((int32_t)(h) > 0)

constexpr uint32_t QX_HANDLE_INDEX_MASK = 0x1FFu;
constexpr uint32_t QX_HANDLE_GEN_SHIFT = 9;
constexpr uint32_t QX_HANDLE_GEN_MASK = 0x7FFFFE00u;
constexpr uint32_t QX_HANDLE_GEN_MODULO = 1u << 22;
constexpr uint32_t QX_HANDLE_MAX_ENTRIES = 255;
constexpr uint32_t QX_HANDLE_QUOTA_ROWS = 10;
// Bytes of a table's name, the terminating NUL included.
constexpr uint32_t QX_HANDLE_NAME_SIZE = 8;

// Object types tagging the entries of each table. A channel's type is the message
// type it carries. 0 matches any expected type on lookup.
enum eQxHandleType : uint8_t {
    kqx_handle_type_any = 0,
    kqx_handle_type_wm_bitmap = 1,
    kqx_handle_type_window = 3,
    kqx_handle_type_msg_queue = 5,
    kqx_handle_type_settings = 15,
    kqx_handle_type_app_data = 18,
    kqx_handle_type_goals = 21,
    kqx_handle_type_font = 23,
    kqx_handle_type_display = 26,
    kqx_handle_type_heap_snapshot = 29,
    kqx_handle_type_dictation = 31,
    kqx_handle_type_acstore = 33,
};

// Results of Qx_Handle_Create below 1.
constexpr tQxHandle kqx_handle_err_full = -2;  // table full or quota used
constexpr tQxHandle kqx_handle_err_not_initialised = -3;
constexpr tQxHandle kqx_handle_err_not_permitted = -6;  // shared asked by an application
constexpr tQxHandle kqx_handle_err_bad_argument = -7;

// Entry flag bits.
constexpr uint8_t QX_HANDLE_FLAG_VALID = 0x01;
constexpr uint8_t QX_HANDLE_FLAG_SHARED = 0x02;

// Called with the object once its handle is deleted, outside the table's mutex;
// a non-zero answer is only recorded.
typedef eQxStatus (*tQxHandleReleaseFn)(void* object);

// One slot (32 bytes); the caller provides the array.
struct tQxHandleEntry {
    union {
        void* object;
        tQxHandleEntry* next_free;  // while the slot is free
    };
    uint32_t generation;
    uint32_t owner;  // application id; 127 while free
    tQxHandleReleaseFn release;
    uint8_t type;
    uint8_t flags;
    uint8_t last_app;  // last application that passed the owner check, 127 when none
};
static_assert(sizeof(tQxHandleEntry) == 32, "handle entries are 32 bytes");

struct tQxHandleQuota {
    uint32_t app_id;  // 127 = free row
    uint16_t held;
};

// The caller provides the record; Qx_Handle_Init zeroes it. Callers may hold
// `mutex` (recursive) across several calls to make them one step.
struct tQxHandleTable {
    tQxHandleEntry* entries;
    uint16_t count;
    tQxHandleTable* next;  // all initialised tables, newest first
    tQxVosMutex mutex;
    tQxHandleEntry* free_head;
    tQxHandleEntry* free_tail;
    tQxHandleQuota quota[QX_HANDLE_QUOTA_ROWS];
    uint16_t max_used;
    uint16_t in_use;
    uint16_t limit_app;
    uint16_t limit_system;
    uint8_t initialised;
    char name[QX_HANDLE_NAME_SIZE];
};

// Name shorter than 8, entries non-null, count 1..255 and not below either limit,
// else the process ends. A table already initialised is left alone (recorded).
// keep_unlocked 0 builds the free list under the table's mutex.
eQxStatus Qx_Handle_Init(tQxHandleTable* table, tQxHandleEntry* entries, uint32_t count, uint32_t limit_app,
                         uint32_t limit_system, uint8_t keep_unlocked, const char* name);
// A handle > 0, or kqx_handle_err_*.
tQxHandle Qx_Handle_Create(tQxHandleTable* table, void* object, uint32_t app_id, uint8_t type, uint8_t shared,
                           tQxHandleReleaseFn release);
// The object, or null when the handle is stale, of another type, or not the
// caller's (system applications and shared handles pass the owner check).
void* Qx_Handle_Get(tQxHandleTable* table, tQxHandle handle, uint32_t app_id, uint8_t expected_type);
// 0 when Qx_Handle_Get finds it, else kqx_object_unavailable.
eQxStatus Qx_Handle_Check(tQxHandleTable* table, tQxHandle handle, uint32_t app_id, uint8_t type);
// 0; kqx_error not initialised; 6 shared handle of a non-system caller;
// kqx_object_unavailable for a handle the caller may not use. The release
// callback runs after the table's mutex is released.
eQxStatus Qx_Handle_Delete(tQxHandleTable* table, tQxHandle handle, uint32_t app_id);
// 127 when invalid or not initialised.
uint32_t Qx_Handle_GetOwner(tQxHandleTable* table, tQxHandle handle);
// 0 when invalid, 127 when not initialised.
uint8_t Qx_Handle_GetType(tQxHandleTable* table, tQxHandle handle);
// The first valid handle after position's slot (from slot 0 for position 0) owned
// by app_id (127: any) and of type (0: any); 0 when none.
tQxHandle Qx_Handle_FindNext(tQxHandleTable* table, tQxHandle position, uint32_t app_id, uint8_t type);
// The entry's handle; 0 when it is not valid or not in the table; -3 when not initialised.
tQxHandle Qx_Handle_FromEntry(tQxHandleTable* table, const tQxHandleEntry* entry);
uint16_t Qx_Handle_GetInUse(tQxHandleTable* table);
uint16_t Qx_Handle_GetMaxUsed(tQxHandleTable* table);
// Handles the application holds; 0 when it has no quota row.
uint16_t Qx_Handle_GetAppCount(tQxHandleTable* table, uint32_t app_id);
// Deletes every handle the application owns, each through its release callback;
// 0 or the last failing delete's status.
eQxStatus Qx_Handle_CleanupHandlesForApp(uint32_t app_id, tQxHandleTable* table);
void Qx_Handle_Dump(tQxHandleTable* table);
// Every initialised table but "MQueue", or only the one named (null: all).
void Qx_Handle_DumpAll(const char* name);
// Tests only: takes the table out of the list of tables and deletes its mutex,
// so the same record can be initialised again by a later test. Its clean-up
// stays registered (registering the same table again changes nothing).
void Qx_Handle_ForgetForTest(tQxHandleTable* table);
