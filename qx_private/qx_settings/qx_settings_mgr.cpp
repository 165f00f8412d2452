/*
 * Hands out handles onto settings stores and routes reads, writes and extension calls to the
 * provider chosen at open. An open picks a free slot in s_slots, attaches a message channel if a
 * queue was given, asks the provider to accept, and only then registers the slot in the handle
 * table. Later calls turn the handle back into its slot and go through the provider's function
 * pointers, while closing comes back through the table's release callback. One settings mutex
 * guards the slots, and Qx_SettingsMgr_Init has to run before an open can succeed.
 */
#include "qx_private/qx_settings/qx_settings_mgr.h"

#include <array>
#include <mutex>

#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_settings/qx_settings_mgr";
// Second argument of the clock's offset call: the offset comes from the settings.
static constexpr uint32_t kUtcOffsetFromSettings = 10;

namespace {

// The empty provider refuses everything, so it never yields a handle.
eQxStatus prv_empty_open(tQxSettingsHandle* slot, uint32_t process_id) {
    // Both answers are refusals and only the status depends on the process. Qx_SettingsMgr_Open
    // hands it back negated.
    return Qx_AppId_IsSystem(process_id) ? kqx_not_implemented : kqx_invalid_param;
}
eQxStatus prv_empty_close(tQxSettingsHandle* slot) { return kqx_not_implemented; }
eQxStatus prv_empty_get(tQxSettingsHandle* slot, uint16_t id, void* dst, uint16_t size, uint16_t* length) {
    return kqx_not_implemented;
}
eQxStatus prv_empty_set(tQxSettingsHandle* slot, uint16_t id, const void* src, uint16_t size) {
    return kqx_not_implemented;
}
eQxStatus prv_empty_op1(tQxSettingsHandle* slot, uint64_t a, uint16_t b, uint64_t c) { return kqx_not_implemented; }
eQxStatus prv_empty_op2(tQxSettingsHandle* slot, uint64_t a) { return kqx_not_implemented; }
eQxStatus prv_empty_op3(tQxSettingsHandle* slot, uint64_t a, uint8_t b) { return kqx_not_implemented; }

eQxStatus prv_system_open(tQxSettingsHandle* slot, uint32_t process_id) {
    slot->provider_data = 0;
    return kqx_ok;
}
eQxStatus prv_system_close(tQxSettingsHandle* slot) { return kqx_ok; }
// The slot goes unused: system settings are addressed by id alone, so two handles on this provider
// see the same values.
eQxStatus prv_system_get(tQxSettingsHandle* slot, uint16_t id, void* dst, uint16_t size, uint16_t* length) {
    return QxSystemSettings_ProviderGet(id, dst, size, length);
}
eQxStatus prv_system_set(tQxSettingsHandle* slot, uint16_t id, const void* src, uint16_t size) {
    return QxSystemSettings_ProviderSet(id, src, size);
}
eQxStatus prv_system_op1(tQxSettingsHandle* slot, uint64_t a, uint16_t b, uint64_t c) { return kqx_nothing_to_do; }
eQxStatus prv_system_op2(tQxSettingsHandle* slot, uint64_t a) { return kqx_msg_not_handled; }
eQxStatus prv_system_op3(tQxSettingsHandle* slot, uint64_t a, uint8_t b) { return kqx_cluster_no_cluster; }

const tQxSettingsProvider kEmptyProvider = {0,
                                            nullptr,
                                            nullptr,
                                            prv_empty_open,
                                            prv_empty_close,
                                            prv_empty_get,
                                            prv_empty_set,
                                            prv_empty_op1,
                                            prv_empty_op2,
                                            prv_empty_op3};
const tQxSettingsProvider kSystemProvider = {QX_SETTINGS_PROVIDER_SYSTEM,
                                             QxSystemSettings_ProviderInit,
                                             QxSystemSettings_ProviderDeinit,
                                             prv_system_open,
                                             prv_system_close,
                                             prv_system_get,
                                             prv_system_set,
                                             prv_system_op1,
                                             prv_system_op2,
                                             prv_system_op3};
// Qx_SettingsMgr_Open matches on kind: 0 finds the refusing provider, 1 the system settings, and a
// number such as 5 finds none. Null init and deinit pointers are skipped.
const std::array<const tQxSettingsProvider*, 2> kProviders = {&kEmptyProvider, &kSystemProvider};

std::once_flag s_mutex_once;
tQxVosMutex s_mutex;
// Set by the first Qx_SettingsMgr_Init and left set by the deinit, so a later init keeps the same
// table and only runs the providers' init again.
bool s_table_ready = false;
tQxHandleTable s_table;
std::array<tQxHandleEntry, QX_SETTINGS_HANDLES> s_entries;
// The handle table stores pointers to these slots, so a slot must stay in place while its handle
// is open. There are as many slots as table entries, 11 of each.
std::array<tQxSettingsHandle, QX_SETTINGS_HANDLES> s_slots = {};

using tPrvLock = tQxVosCallsLock<Qx_SettingsMgr_Lock, Qx_SettingsMgr_Unlock>;

constexpr uint8_t kSlotInUse = 0x01;

// The subscriber's channel closed, whoever closed it: the handle stays open.
void prv_channel_closed(void* ctx) {
    tPrvLock lock;
    // ctx is the slot given when the channel was opened. With the channel at 0, change messages
    // skip this slot and a later close does not close the channel again.
    static_cast<tQxSettingsHandle*>(ctx)->channel = 0;
}

// The handle table's release of a slot (a close, or the end of its owner).
eQxStatus prv_release(void* object) {
    // Qx_SettingsMgr_Deinit deletes handles with the lock already held, so this second lock on the
    // same thread relies on the mutex being recursive.
    tPrvLock lock;
    tQxSettingsHandle* slot = static_cast<tQxSettingsHandle*>(object);
    if (slot->provider != nullptr) {
        slot->provider->close(slot);
    }
    if (slot->channel > 0) {
        Qx_Vos_MsgChannelClose(slot->channel);
    }
    // From here an open may pick the slot again. The lock keeps it out until the fields below are
    // reset too.
    slot->flags &= static_cast<uint8_t>(~kSlotInUse);
    slot->handle = 0;
    slot->channel = 0;
    slot->provider = nullptr;
    return kqx_ok;
}

// Undoes a failed open. Lock held.
void prv_clean_up(tQxSettingsHandle* slot) {
    // A slot with a live handle has to go through prv_release, otherwise the table would keep an
    // entry for an emptied slot.
    QX_CHECK_AT((slot->flags & kSlotInUse) == 0, kQxSource, __LINE__);
    if (slot->provider != nullptr) {
        // This also runs after the provider's own open has refused, so a provider's close must
        // cope with a slot it never accepted.
        slot->provider->close(slot);
    }
    if (slot->channel > 0) {
        Qx_Vos_MsgChannelClose(slot->channel);
    }
    slot->provider = nullptr;
    slot->channel = 0;
}

tQxSettingsHandle* prv_slot_of(int32_t handle) {
    if (!s_table_ready) {
        return nullptr;
    }
    // The lookup is made for the calling process and the settings handle type. Callers hold the
    // lock, so the slot cannot be released between the lookup and its use.
    return static_cast<tQxSettingsHandle*>(
        Qx_Handle_Get(&s_table, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_settings));
}

}  // namespace

void Qx_SettingsMgr_Lock() {
    // The mutex is created by whichever thread locks first, so locking works even before
    // Qx_SettingsMgr_Init, which itself starts by taking this lock.
    std::call_once(s_mutex_once,
                   [] { QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "Settings Mutex") == kqx_ok, kQxSource, __LINE__); });
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__);
}

void Qx_SettingsMgr_Unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, __LINE__); }

eQxStatus Qx_SettingsMgr_Init() {
    tPrvLock lock;
    if (!s_table_ready) {
        QX_CHECK_AT(Qx_Handle_Init(&s_table, s_entries.data(), QX_SETTINGS_HANDLES, QX_SETTINGS_HANDLES_PER_APP,
                                   QX_SETTINGS_HANDLES, 0, "StgMgr") == kqx_ok,
                    kQxSource, __LINE__);
        s_table_ready = true;
    }
    for (const tQxSettingsProvider* provider : kProviders) {
        if (provider->init != nullptr) {
            // The provider's status is dropped, so the init reports kqx_ok even if a provider
            // failed.
            provider->init();
        }
    }
    return kqx_ok;
}

void Qx_SettingsMgr_Deinit() {
    tPrvLock lock;
    for (tQxSettingsHandle& slot : s_slots) {
        if ((slot.flags & kSlotInUse) != 0) {
            // The slot's recorded owner is passed rather than the current process, since the open
            // handles may belong to several processes. Handles go before the providers' deinit
            // because releasing one calls its provider's close.
            Qx_Handle_Delete(&s_table, slot.handle, slot.owner);
        }
    }
    for (const tQxSettingsProvider* provider : kProviders) {
        if (provider->deinit != nullptr) {
            provider->deinit();
        }
    }
    // The mutex stays: readers on other threads may still come, and find the
    // store closed.
}

int32_t Qx_SettingsMgr_Open(uint32_t provider, tQxVosMsgQueueHandle queue) {
    tPrvLock lock;
    if (!s_table_ready) {
        return 0;
    }
    tQxSettingsHandle* slot = nullptr;
    for (tQxSettingsHandle& candidate : s_slots) {
        // The flag is set only at the end of a successful open, so a failed attempt leaves the
        // slot free. The lock is held throughout, so no other open can pick the same slot
        // meanwhile.
        if ((candidate.flags & kSlotInUse) == 0) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) {
        return 0;
    }
    slot->owner = Qx_Vos_GetCurrentProcessId();
    slot->provider = nullptr;
    slot->channel = 0;
    for (const tQxSettingsProvider* candidate : kProviders) {
        if (candidate->kind == provider) {
            slot->provider = candidate;
        }
    }
    if (slot->provider == nullptr) {
        prv_clean_up(slot);
        return -1;
    }
    if (queue > 0) {
        const tQxVosMsgChannelHandle channel = Qx_Vos_MsgChannelOpen(queue, kqx_msg_settings, prv_channel_closed, slot);
        if (channel <= 0) {
            // prv_clean_up is not used here: the provider has not been opened yet, so its close
            // must not run. The caller gets the channel's own zero or negative result.
            slot->provider = nullptr;
            return channel;
        }
        slot->channel = channel;
    }
    const eQxStatus rc = slot->provider->open(slot, slot->owner);
    if (rc != kqx_ok) {
        prv_clean_up(slot);
        return -static_cast<int32_t>(rc);
    }
    // The handle is created last, once the provider and channel are ready. From then on the table
    // owns the clean-up through prv_release, while a failure here still has to undo both by hand.
    const tQxHandle handle = Qx_Handle_Create(&s_table, slot, slot->owner, kqx_handle_type_settings, 0, prv_release);
    if (handle <= 0) {
        prv_clean_up(slot);
        return handle;
    }
    slot->flags |= kSlotInUse;
    slot->handle = handle;
    return handle;
}

eQxStatus Qx_SettingsMgr_Close(int32_t handle) {
    if (!s_table_ready) {
        return kqx_error;
    }
    // Closing the provider and channel and freeing the slot happen in prv_release, which the table
    // was given at open.
    return Qx_Handle_Delete(&s_table, handle, Qx_Vos_GetCurrentProcessId());
}

eQxStatus Qx_SettingsMgr_Get(int32_t handle, uint32_t id, void* dst, uint32_t size, uint32_t* length) {
    tPrvLock lock;
    tQxSettingsHandle* slot = prv_slot_of(handle);
    if (slot == nullptr) {
        if (length != nullptr) {
            *length = 0;
        }
        return kqx_not_found;
    }
    // Starts at 0, so a provider that refuses without touching the length reports nothing read.
    uint16_t got = 0;
    const eQxStatus rc = slot->provider->get(slot, static_cast<uint16_t>(id), dst, static_cast<uint16_t>(size), &got);
    if (length != nullptr) {
        *length = got;
    }
    return rc;
}

eQxStatus Qx_SettingsMgr_Set(int32_t handle, uint32_t id, const void* src, uint32_t size) {
    tPrvLock lock;
    tQxSettingsHandle* slot = prv_slot_of(handle);
    if (slot == nullptr) {
        return kqx_not_found;
    }
    return slot->provider->set(slot, static_cast<uint16_t>(id), src, static_cast<uint16_t>(size));
}

eQxStatus Qx_SettingsMgr_SetSetting37(int32_t handle, const void* src, uint32_t size) {
    return Qx_SettingsMgr_Set(handle, kqx_system_setting_aod_app_available, src, size);
}

eQxStatus Qx_SettingsMgr_SetAirplaneMode(int32_t handle, const void* src, uint32_t size) {
    return Qx_SettingsMgr_Set(handle, kqx_system_setting_airplane_mode, src, size);
}

eQxStatus Qx_SettingsMgr_ExtOp1(int32_t handle, uint64_t a, uint16_t b, uint64_t c) {
    tPrvLock lock;
    tQxSettingsHandle* slot = prv_slot_of(handle);
    // A bad handle is answered before the provider is asked. On a system handle the three
    // extension calls return fixed statuses, here kqx_nothing_to_do, whatever the arguments.
    return slot == nullptr ? kqx_not_found : slot->provider->ext_op1(slot, a, b, c);
}

eQxStatus Qx_SettingsMgr_ExtOp2(int32_t handle, uint64_t a) {
    tPrvLock lock;
    tQxSettingsHandle* slot = prv_slot_of(handle);
    return slot == nullptr ? kqx_not_found : slot->provider->ext_op2(slot, a);
}

eQxStatus Qx_SettingsMgr_ExtOp3(int32_t handle, uint64_t a, uint8_t b) {
    tPrvLock lock;
    tQxSettingsHandle* slot = prv_slot_of(handle);
    return slot == nullptr ? kqx_not_found : slot->provider->ext_op3(slot, a, b);
}

bool Qx_SettingsMgr_IsValidHandle(int32_t handle) {
    return s_table_ready &&
           Qx_Handle_Check(&s_table, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_settings) == kqx_ok;
}

eQxStatus Qx_SettingsMgr_HandleChangeMsg(uint16_t setting_id) {
    tPrvLock lock;
    for (const tQxSettingsHandle& slot : s_slots) {
        if ((slot.flags & kSlotInUse) != 0 && slot.channel > 0) {
            // The payload is the two-byte id, not the new value, so a subscriber has to read the
            // setting itself. The send's result is ignored, so one failing channel does not keep
            // the others from being told.
            Qx_Vos_MsgChannelSend(slot.channel, kqx_msg_settings, 0, 0, &setting_id, sizeof(setting_id));
        }
    }
    return kqx_ok;
}

void QxSystemSettings_ApplyChange(uint32_t id) {
    if (id == kqx_system_setting_time_zone) {
        int16_t zone[2] = {};
        if (QxSystemSettings_Get(id, zone, sizeof(zone)) == kqx_ok) {
            // Only the second half of the four-byte setting is used, scaled by 60: a zone[1] of
            // -300 gives -18000. If the read fails, the clock keeps its present offset.
            Qx_Vos_SetUtcOffset(static_cast<int32_t>(zone[1]) * 60, kUtcOffsetFromSettings);
        }
    } else if (id == kqx_system_setting_hrm) {
        uint32_t hrm = 0;
        if (QxSystemSettings_Get(id, &hrm, sizeof(hrm)) == kqx_ok) {
            // Only the low byte reaches the sensor: a stored 0x0102 is applied as 2.
            Qx_Hrm_ApplySetting(static_cast<uint8_t>(hrm & 0xFF));
        }
    }
}
