#pragma once
// The switcher store: the switcher's own persistent record, one 248-byte value
// under key 416 of the system key-value store, read once at start and written back
// whole whenever a field changes.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"

constexpr uint32_t kSwitcherStoreKvStore = 112;
constexpr uint16_t kSwitcherStoreKey = 416;
constexpr uint32_t kSwitcherStoreVersion = 2;
constexpr uint32_t kSwitcherStoreSize = 248;
constexpr uint32_t kSwitcherStoreTrayStateSize = 200;
constexpr uint8_t kSwitcherStoreMaxIdleTextShows = 10;

// Field ids of SwitcherStore_Get/Set; 5 has no storage.
enum eSwitcherStoreField : uint32_t {
    kswitcher_store_prev_fw_version = 0,
    kswitcher_store_cur_fw_version = 1,
    kswitcher_store_va_idle_text_shows = 2,
    kswitcher_store_orla_notif_id = 3,
    kswitcher_store_reserved4 = 4,
    kswitcher_store_aod_off_hours_shown = 6,
    kswitcher_store_scheduler_set_by = 7,
    kswitcher_store_reserved8 = 8,
    kswitcher_store_reserved9 = 9,
    kswitcher_store_reserved10 = 10,
    kswitcher_store_tray_state = 11,
};

#pragma pack(push, 1)
struct tSwitcherStoreData {
    uint32_t version;
    uint8_t prev_fw_version[6];  // u16 major, minor, patch
    uint8_t cur_fw_version[6];
    uint8_t va_idle_text_shows;  // read as a u32 slot when checked at start
    uint8_t va_idle_text_pad[3];
    uint32_t orla_notif_id;
    uint8_t reserved4;
    uint8_t aod_off_hours_shown;
    uint8_t pad26[2];
    uint8_t scheduler_set_by[8];
    uint8_t reserved8;
    uint8_t reserved9;
    uint8_t pad38[2];
    uint8_t reserved10[8];
    uint8_t tray_state[kSwitcherStoreTrayStateSize];
};
#pragma pack(pop)
static_assert(sizeof(tSwitcherStoreData) == kSwitcherStoreSize, "switcher store layout");
static_assert(offsetof(tSwitcherStoreData, orla_notif_id) == 20, "switcher store layout");
static_assert(offsetof(tSwitcherStoreData, aod_off_hours_shown) == 25, "switcher store layout");
static_assert(offsetof(tSwitcherStoreData, scheduler_set_by) == 28, "switcher store layout");
static_assert(offsetof(tSwitcherStoreData, reserved10) == 40, "switcher store layout");
static_assert(offsetof(tSwitcherStoreData, tray_state) == 48, "switcher store layout");

// The key-value operations the store goes through (the system store by default).
struct tSwitcherStoreKvOps {
    eQxStatus (*open)(uint32_t store_id, tQxHandle* handle);
    eQxStatus (*close)(tQxHandle handle);
    eQxStatus (*read)(tQxHandle handle, uint16_t key, uint16_t size, uint16_t* length, void* buffer);
    eQxStatus (*write)(tQxHandle handle, uint16_t key, uint16_t length, const void* data);
};

// Opens and loads the store; a failing open ends the process. A failing write of
// a migrated value is logged and retried by the next Set or by Close.
void SwitcherStore_OnCreate(const tQxGuiAppContext* context);
// Writes a value left unwritten, then releases the store; a failing close ends
// the process. Later accesses answer 3.
void SwitcherStore_Close(const tQxGuiAppContext* context);
// 0 and the field copied; 3 while the store is not open; 1 for a null
// destination, field 5, an unknown field or a size other than the field's.
eQxStatus SwitcherStore_Get(uint32_t field, void* destination, uint32_t size);
// The same checks; 0 once the field is taken over and written (nothing is written
// for unchanged bytes unless an earlier write failed). A failing write keeps the
// new value in memory, is logged and returned, and is retried by the next Set.
eQxStatus SwitcherStore_Set(uint32_t field, const void* source, uint32_t size);
// Replaces the key-value operations (null: the system store's); for tests.
void SwitcherStore_SetKvOps(const tSwitcherStoreKvOps* ops);
