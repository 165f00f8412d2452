#include "qx_private/qx_settings/qx_settings_mgr.h"

#include <mutex>

#include "qx_private/qx_settings/qx_settings_system.h"

// Until the handle table and the providers are in place, a handle is a slot
// number plus one and every read goes to the system settings in memory.
namespace {
std::mutex s_lock;
bool s_open[QX_SETTINGS_HANDLES] = {};

bool prv_is_open(int32_t handle) {
    return handle > 0 && static_cast<uint32_t>(handle) <= QX_SETTINGS_HANDLES && s_open[handle - 1];
}
}  // namespace

eQxStatus Qx_SettingsMgr_Init() { return kqx_ok; }
eQxStatus Qx_SettingsMgr_HandleChangeMsg(uint16_t setting_id) { return kqx_ok; }

int32_t Qx_SettingsMgr_Open(uint32_t provider, tQxVosMsgQueueHandle queue) {
    (void)queue;
    if (provider != QX_SETTINGS_PROVIDER_SYSTEM) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(s_lock);
    for (uint32_t i = 0; i < QX_SETTINGS_HANDLES; ++i) {
        if (!s_open[i]) {
            s_open[i] = true;
            return static_cast<int32_t>(i + 1);
        }
    }
    return 0;
}

eQxStatus Qx_SettingsMgr_Get(int32_t handle, uint32_t id, void* dst, uint32_t size, uint32_t* length) {
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!prv_is_open(handle)) {
            return kqx_not_found;
        }
    }
    eQxStatus rc = QxSystemSettings_Get(id, dst, size);
    if (length != nullptr) {
        *length = rc == kqx_ok ? size : 0;
    }
    return rc;
}

eQxStatus Qx_SettingsMgr_Close(int32_t handle) {
    std::lock_guard<std::mutex> guard(s_lock);
    if (!prv_is_open(handle)) {
        return kqx_object_unavailable;
    }
    s_open[handle - 1] = false;
    return kqx_ok;
}
