/*
 * Keeps the switcher's one copy of the system settings and answers its questions from that copy.
 * Loading fills it, and change messages are passed to the library together with it. Setters write
 * to the settings store first and touch the copy only on success. They go through the handle kept
 * in the copy, so loading has to come before any write.
 */
#include "products/common/src/qx_apps/switcher/switcher_settings.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"

namespace {

tQxAppsLibSysSettings s_cache;

// The index counts 32-bit words, not bytes: index 8 reads bytes 32 to 35, so the array must hold
// at least 36. Copying the bytes avoids any alignment demand on the array.
uint32_t prv_word(const uint8_t* words, uint32_t index) {
    uint32_t value = 0;
    std::memcpy(&value, words + 4 * index, 4);
    return value;
}

// Writes size bytes of a setting through the copy's handle and, once the store
// took them, into the copy, so that a read right after a write sees it before
// the change message arrives.
eQxStatus prv_set(uint32_t id, void* cached, const void* value, uint32_t size) {
    // When the store refuses the write, the copy keeps its old value and the caller gets the
    // status.
    const eQxStatus status = Qx_SettingsMgr_Set(s_cache.handle, id, value, size);
    if (status == kqx_ok) {
        std::memcpy(cached, value, size);
    }
    return status;
}

// Replaces the first word of a setting made of several words and writes the whole setting back, so
// the other words, such as a schedule, survive a plain on/off change. The size must lie between 4
// and 40, the length of the local buffer.
eQxStatus prv_set_word0(uint32_t id, uint8_t* cached, uint32_t size, uint32_t word0) {
    uint8_t value[40];
    std::memcpy(value, cached, size);
    std::memcpy(value, &word0, 4);
    return prv_set(id, cached, value, size);
}

}  // namespace

void Switcher_Settings_Load(const tQxGuiAppContext* context) { Qxapps_Lib_SysSettingsLoad(context, &s_cache); }

void Switcher_Settings_Unload() { (void)Qxapps_Lib_SysSettingsUnload(&s_cache); }

eQxStatus Switcher_Settings_HandleMessage(tQxGuiAppContext* context, uint16_t type, uint16_t subtype,
                                          const void* payload) {
    return static_cast<eQxStatus>(Qxapps_Lib_SysSettingsHandleMessage(context, type, subtype, payload, &s_cache));
}

const tQxAppsLibSysSettings* Switcher_Settings_Cache() { return &s_cache; }

bool Switcher_Settings_IsWristFlipOn() { return s_cache.wrist_flip == 1; }

eQxStatus Switcher_Settings_SetWristFlip(uint32_t value) {
    return prv_set(kqx_system_setting_wrist_flip, &s_cache.wrist_flip, &value, 4);
}

// Exactly 1 counts as on here, whereas the always-on and sleep checks accept any nonzero word.
bool Switcher_Settings_AreNotificationsOn() { return prv_word(s_cache.notifications, 0) == 1; }

eQxStatus Switcher_Settings_SetNotifications(uint32_t value) {
    return prv_set_word0(kqx_system_setting_notifications, s_cache.notifications, sizeof(s_cache.notifications), value);
}

// The status alone gives the answer; the device details are discarded.
bool Switcher_Settings_IsAudioOutputActive() {
    tQxBtClassicDevice device = {};
    return Qxpub_AudioOutput_GetActiveDevice(&device) == kqx_ok;
}

// The simulated audio service has no flags.
bool Switcher_Settings_IsAudioOutputFlagSet() { return false; }

uint32_t Switcher_Settings_GetDeviceLock() { return s_cache.device_lock; }

// Can only lock: the value written is fixed at 1.
eQxStatus Switcher_Settings_SetDeviceLock() {
    const uint32_t locked = 1;
    return prv_set(kqx_system_setting_device_lock, &s_cache.device_lock, &locked, 4);
}

bool Switcher_Settings_IsExerciseActive() { return s_cache.exerciseStatus == 1; }

bool Switcher_Settings_IsAodOn() { return prv_word(s_cache.aod_enabled, 0) != 0; }

eQxStatus Switcher_Settings_SetAod(bool on) {
    return prv_set_word0(kqx_system_setting_aod_enabled, s_cache.aod_enabled, sizeof(s_cache.aod_enabled),
                         on ? 1u : 0u);
}

// Word 6 is the result, word 8 the start and word 7 the end. Either pointer may be null, and the
// times are filled in even when the result is false.
bool Switcher_Settings_GetAodSchedule(uint32_t* start, uint32_t* end) {
    if (start != nullptr) {
        *start = prv_word(s_cache.aod_enabled, 8);
    }
    if (end != nullptr) {
        *end = prv_word(s_cache.aod_enabled, 7);
    }
    return prv_word(s_cache.aod_enabled, 6) != 0;
}

bool Switcher_Settings_IsSleepModeOn() { return prv_word(s_cache.sleepmode_enabled, 0) != 0; }

eQxStatus Switcher_Settings_SetSleepMode(bool on) {
    return prv_set_word0(kqx_system_setting_sleepmode_enabled, s_cache.sleepmode_enabled,
                         sizeof(s_cache.sleepmode_enabled), on ? 1u : 0u);
}

// Same contract as the always-on schedule but another layout: word 1 is the result, word 3 the
// start and word 4 the end.
bool Switcher_Settings_GetSleepSchedule(uint32_t* start, uint32_t* end) {
    if (start != nullptr) {
        *start = prv_word(s_cache.sleepmode_enabled, 3);
    }
    if (end != nullptr) {
        *end = prv_word(s_cache.sleepmode_enabled, 4);
    }
    return prv_word(s_cache.sleepmode_enabled, 1) != 0;
}

bool Switcher_Settings_IsTheaterModeOn() { return false; }

eQxStatus Switcher_Settings_TheaterModeOff() { return kqx_not_implemented; }

bool Switcher_Settings_IsDndOn() { return s_cache.dnd_enabled != 0; }

eQxStatus Switcher_Settings_SetDnd(uint32_t value) {
    return prv_set(kqx_system_setting_dnd_enabled, &s_cache.dnd_enabled, &value, 4);
}
