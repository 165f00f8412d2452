#include "products/common/src/qx_apps/switcher/switcher_store.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_store";

namespace {

struct tFieldSlot {
    uint32_t offset;
    uint32_t size;  // 0: no storage
};

constexpr uint32_t kFieldCount = 12;
constexpr tFieldSlot kFields[kFieldCount] = {
    {4, 6}, {10, 6}, {16, 1}, {20, 4}, {24, 1}, {0, 0}, {25, 1}, {28, 8}, {36, 1}, {37, 1}, {40, 8}, {48, 200},
};

const tSwitcherStoreKvOps kSystemKvOps = {Qx_Kv_Open, Qx_Kv_Close, Qx_Kv_Read, Qx_Kv_Write};

const tSwitcherStoreKvOps* s_ops = &kSystemKvOps;
tSwitcherStoreData s_data;
tQxHandle s_handle = 0;
// The in-memory value differs from the stored one because a write failed.
bool s_dirty = false;

eQxStatus prv_write() {
    const eQxStatus status = s_ops->write(s_handle, kSwitcherStoreKey, kSwitcherStoreSize, &s_data);
    if (status != kqx_ok) {
        // Losing the switcher's state is no reason to bring the whole watch down:
        // keep the value and write it again on the next change or at close.
        s_dirty = true;
        Qx_DebugLog(kQxDebugLogLevel_Error, "SwitcherStore: write of key %u failed (%d); kept for the next write",
                    static_cast<unsigned>(kSwitcherStoreKey), static_cast<int>(status));
        return status;
    }
    s_dirty = false;
    return kqx_ok;
}

eQxStatus prv_check(uint32_t field, const void* data, uint32_t size) {
    if (s_handle <= 0) {
        return kqx_error;
    }
    if (data == nullptr || field >= kFieldCount || kFields[field].size == 0 || kFields[field].size != size) {
        return kqx_invalid_param;
    }
    return kqx_ok;
}

}  // namespace

void SwitcherStore_SetKvOps(const tSwitcherStoreKvOps* ops) { s_ops = ops != nullptr ? ops : &kSystemKvOps; }

void SwitcherStore_OnCreate(const tQxGuiAppContext* context) {
    (void)context;
    if (s_handle > 0) {
        return;  // already open: a second handle would only leak
    }
    tQxHandle handle = 0;
    if (s_ops->open(kSwitcherStoreKvStore, &handle) != kqx_ok || handle <= 0) {
        QX_FATAL_AT(kQxSource, __LINE__);
    }
    s_handle = handle;
    s_dirty = false;
    std::memset(&s_data, 0, sizeof(s_data));
    uint16_t length = 0;
    if (s_ops->read(s_handle, kSwitcherStoreKey, kSwitcherStoreSize, &length, &s_data) != kqx_ok) {
        std::memset(&s_data, 0, sizeof(s_data));  // no value yet
    }
    if (s_data.version != kSwitcherStoreVersion) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: KV version %d but %d expected. Migrating.", "SwitcherStore_OnCreate",
                    static_cast<int>(s_data.version), static_cast<int>(kSwitcherStoreVersion));
        std::memset(&s_data, 0, sizeof(s_data));
        s_data.version = kSwitcherStoreVersion;
        (void)prv_write();
    }
    uint32_t shows = 0;
    std::memcpy(&shows, &s_data.va_idle_text_shows, sizeof(shows));
    if (shows > kSwitcherStoreMaxIdleTextShows) {
        std::memset(&s_data.va_idle_text_shows, 0, sizeof(shows));
    }
}

void SwitcherStore_Close(const tQxGuiAppContext* context) {
    (void)context;
    if (s_handle <= 0) {
        return;
    }
    if (s_dirty) {
        (void)prv_write();
    }
    if (s_ops->close(s_handle) != kqx_ok) {
        QX_FATAL_AT(kQxSource, __LINE__);
    }
    s_handle = 0;
    s_data.version = 0;
    s_dirty = false;
}

eQxStatus SwitcherStore_Get(uint32_t field, void* destination, uint32_t size) {
    const eQxStatus status = prv_check(field, destination, size);
    if (status != kqx_ok) {
        return status;
    }
    std::memcpy(destination, reinterpret_cast<const uint8_t*>(&s_data) + kFields[field].offset, size);
    return kqx_ok;
}

eQxStatus SwitcherStore_Set(uint32_t field, const void* source, uint32_t size) {
    const eQxStatus status = prv_check(field, source, size);
    if (status != kqx_ok) {
        return status;
    }
    uint8_t* slot = reinterpret_cast<uint8_t*>(&s_data) + kFields[field].offset;
    if (std::memcmp(slot, source, size) == 0 && !s_dirty) {
        return kqx_ok;
    }
    std::memcpy(slot, source, size);
    return prv_write();
}
