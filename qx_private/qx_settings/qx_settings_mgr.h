#pragma once
// The settings manager: providers, handles and change fan-out.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// The settings provider of the system settings.
constexpr uint32_t QX_SETTINGS_PROVIDER_SYSTEM = 1;
constexpr uint32_t QX_SETTINGS_HANDLES = 11;
// Handles one application may hold at once.
constexpr uint32_t QX_SETTINGS_HANDLES_PER_APP = 2;

// A provider: a kind of settings store behind the handles.
struct tQxSettingsHandle;
struct tQxSettingsProvider {
    uint64_t kind;
    eQxStatus (*init)();
    void (*deinit)();
    eQxStatus (*open)(tQxSettingsHandle* slot, uint32_t process_id);
    eQxStatus (*close)(tQxSettingsHandle* slot);
    eQxStatus (*get)(tQxSettingsHandle* slot, uint16_t id, void* dst, uint16_t size, uint16_t* length);
    eQxStatus (*set)(tQxSettingsHandle* slot, uint16_t id, const void* src, uint16_t size);
    eQxStatus (*ext_op1)(tQxSettingsHandle* slot, uint64_t a, uint16_t b, uint64_t c);
    eQxStatus (*ext_op2)(tQxSettingsHandle* slot, uint64_t a);
    eQxStatus (*ext_op3)(tQxSettingsHandle* slot, uint64_t a, uint8_t b);
};

struct tQxSettingsHandle {
    uint8_t flags;  // bit 0: in use
    const tQxSettingsProvider* provider;
    uint64_t provider_data;
    uint32_t owner;
    int32_t handle;
    int32_t channel;  // to the opener's queue for kqx_msg_settings, 0 when none
};

// Creates the "Settings Mutex" and the "StgMgr" handle table and runs each provider's init.
eQxStatus Qx_SettingsMgr_Init();
// Closes every handle, runs each provider's deinit.
void Qx_SettingsMgr_Deinit();
// Forwards a change of setting id to every open settings handle with a queue.
eQxStatus Qx_SettingsMgr_HandleChangeMsg(uint16_t setting_id);

// Opens a settings handle on a provider (1: the system settings), telling changes
// to queue (0: none); > 0, 0 when every handle is taken, -1 for an unknown provider,
// the negated status of a provider that refuses, -2 when the caller holds its two.
int32_t Qx_SettingsMgr_Open(uint32_t provider, tQxVosMsgQueueHandle queue);
// Reads a setting of exactly its size; length gets the bytes read. 14 for a bad handle.
eQxStatus Qx_SettingsMgr_Get(int32_t handle, uint32_t id, void* dst, uint32_t size, uint32_t* length);
// 0; 7 for a handle that is not open; 6 not permitted.
eQxStatus Qx_SettingsMgr_Close(int32_t handle);
// Writes through the handle's provider; 14 for a bad handle.
eQxStatus Qx_SettingsMgr_Set(int32_t handle, uint32_t id, const void* src, uint32_t size);
// Writes of aod_app_available (37) and airplane_mode (22).
eQxStatus Qx_SettingsMgr_SetSetting37(int32_t handle, const void* src, uint32_t size);
eQxStatus Qx_SettingsMgr_SetAirplaneMode(int32_t handle, const void* src, uint32_t size);
eQxStatus Qx_SettingsMgr_ExtOp1(int32_t handle, uint64_t a, uint16_t b, uint64_t c);
eQxStatus Qx_SettingsMgr_ExtOp2(int32_t handle, uint64_t a);
eQxStatus Qx_SettingsMgr_ExtOp3(int32_t handle, uint64_t a, uint8_t b);
bool Qx_SettingsMgr_IsValidHandle(int32_t handle);

// The "Settings Mutex" (recursive, no time limit; a failure ends the process).
void Qx_SettingsMgr_Lock();
void Qx_SettingsMgr_Unlock();

// Pushes a changed setting into the platform: the time zone to the clock, the
// heart-rate monitor setting to the sensor.
void QxSystemSettings_ApplyChange(uint32_t id);
