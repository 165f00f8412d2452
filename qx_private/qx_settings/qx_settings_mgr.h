#pragma once
// The settings manager: providers, handles and change fan-out.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// The settings provider of the system settings.
constexpr uint32_t QX_SETTINGS_PROVIDER_SYSTEM = 1;
constexpr uint32_t QX_SETTINGS_HANDLES = 11;

// Creates the "Settings Mutex" and the "StgMgr" handle table and runs each provider's init.
eQxStatus Qx_SettingsMgr_Init();
// Forwards a change of setting id to every open settings handle with a queue.
eQxStatus Qx_SettingsMgr_HandleChangeMsg(uint16_t setting_id);

// Opens a settings handle on a provider (1: the system settings), telling changes
// to queue (0: none); > 0, 0 when every handle is taken, -1 for an unknown provider.
int32_t Qx_SettingsMgr_Open(uint32_t provider, tQxVosMsgQueueHandle queue);
// Reads a setting of exactly its size; length gets the bytes read. 14 for a bad handle.
eQxStatus Qx_SettingsMgr_Get(int32_t handle, uint32_t id, void* dst, uint32_t size, uint32_t* length);
// 0; 7 for a handle that is not open.
eQxStatus Qx_SettingsMgr_Close(int32_t handle);
