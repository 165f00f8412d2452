/*
 * Holds the simulated battery level and charger state and pushes them to registered message
 * queues. Battery and charger each have their own lock and subscriber list; registering adds a
 * heap record and posts at once, so a new subscriber need not wait for a change. The level and
 * charger state setters store the value and walk the list under that lock, while the getters read
 * atomics without it. Battery messages carry the level, but charger messages carry no payload, so
 * a receiver asks the getters. The temperature fault is only stored and posts nothing.
 */
#include "products/common/src/vimo_stubs/qx_power_sim.h"

#include <atomic>
#include <new>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_list.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// The node has to stay the first member, because list walks cast a node pointer straight back to
// the record. The same holds for the charger record.
struct tQxBatterySubscriber {
    tQxutilListNode node;
    tQxVosMsgQueueHandle queue;
};

struct tQxChargerSubscriber {
    tQxutilListNode node;
    tQxVosMsgQueueHandle queue;
    int32_t id;
    // Bits 0x1 and 0x2 select messages; the higher bits that registration accepts select none.
    uint32_t mask;
};

// These are atomics because the getters read them from other threads without taking a list lock.
static std::atomic<uint8_t> s_level{QX_BATTERY_INITIAL_LEVEL};
static std::atomic<uint32_t> s_charger_state{kqx_charger_disconnected};
static std::atomic<uint8_t> s_charger_connected{0};
static std::atomic<uint32_t> s_temperature_fault{kqx_charger_fault_none};

// The lists are changed on the registering application's thread and walked on
// the setter's thread; the lock keeps a walk from reading a record being freed.
static tQxVosLazyMutex s_battery_lock = {{}, {}, "PowerBattery"};
static tQxutilList s_battery_list;
// A plain bool is enough: the list accessor that tests and sets it is called with the battery lock
// held.
static bool s_battery_list_ready = false;
static tQxVosLazyMutex s_charger_lock = {{}, {}, "PowerCharger"};
static tQxutilList s_charger_list;
static bool s_charger_list_ready = false;
// Changed only under the charger lock. Starting at 1 keeps ids apart from the negative
// registration errors.
static int32_t s_next_charger_id = 1;

static tQxutilList* prv_battery_list() {
    if (!s_battery_list_ready) {
        Qxutil_List_Init(&s_battery_list, nullptr);
        s_battery_list_ready = true;
    }
    return &s_battery_list;
}

static tQxutilList* prv_charger_list() {
    if (!s_charger_list_ready) {
        Qxutil_List_Init(&s_charger_list, nullptr);
        s_charger_list_ready = true;
    }
    return &s_charger_list;
}

// The caller must hold the battery lock, also for as long as it uses the returned record, since
// unregistering frees it.
static tQxBatterySubscriber* prv_find_battery(tQxVosMsgQueueHandle queue) {
    tQxutilListNode* node = nullptr;
    for (eQxStatus s = Qxutil_List_GetFirst(prv_battery_list(), &node); s == kqx_ok && node != nullptr;
         s = Qxutil_List_GetNext(prv_battery_list(), &node)) {
        auto* record = reinterpret_cast<tQxBatterySubscriber*>(node);
        if (record->queue == queue) {
            return record;
        }
    }
    return nullptr;
}

// A failed post is logged and dropped rather than returned, so one queue that takes no message
// does not keep the others from being told.
static void prv_post_level(tQxVosMsgQueueHandle queue, uint8_t level) {
    uint8_t payload[2] = {level, 0};
    eQxStatus status = Qx_Vos_MsgQueueSend(queue, kqx_msg_battery, 0, Qx_Vos_GetTicksMs(), payload, sizeof(payload));
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Battery: level to queue %d not posted (%d)", static_cast<int>(queue),
                    static_cast<int>(status));
    }
}

uint8_t Qxpub_Battery_GetLevel() { return s_level.load(); }

eQxStatus Qxpub_Battery_RegisterLevelQueue(tQxVosMsgQueueHandle queue) {
    if (queue < 1) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_battery_lock);
    // A queue listed twice would get each level twice, so a repeated registration skips the insert
    // and only posts again.
    if (prv_find_battery(queue) == nullptr) {
        auto* record = new (std::nothrow) tQxBatterySubscriber{};
        if (record == nullptr) {
            return kqx_no_resources;
        }
        record->queue = queue;
        Qxutil_List_NodeInit(&record->node);
        Qxutil_List_InsertTail(prv_battery_list(), &record->node);
    }
    // Posting under the lock keeps the order right against Qxpub_Battery_SetLevel: a concurrent
    // change is either already in the level read here or posted after it, so the queue does not
    // end on an old value.
    prv_post_level(queue, s_level.load());
    return kqx_ok;
}

eQxStatus Qxpub_Battery_UnregisterLevelQueue(tQxVosMsgQueueHandle queue) {
    if (queue < 1) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_battery_lock);
    tQxBatterySubscriber* record = prv_find_battery(queue);
    if (record == nullptr) {
        return kqx_not_found;
    }
    // Unlink before freeing, as the node lives inside the record.
    Qxutil_List_Remove(&record->node);
    delete record;
    return kqx_ok;
}

eQxStatus Qxpub_Battery_SetLevel(uint8_t percent) {
    if (percent > 100) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_battery_lock);
    // Stored before the posts, so a receiver that reacts by calling Qxpub_Battery_GetLevel does
    // not read the previous level. Setting the same percentage again still posts to the whole
    // list.
    s_level.store(percent);
    tQxutilListNode* node = nullptr;
    for (eQxStatus s = Qxutil_List_GetFirst(prv_battery_list(), &node); s == kqx_ok && node != nullptr;
         s = Qxutil_List_GetNext(prv_battery_list(), &node)) {
        prv_post_level(reinterpret_cast<tQxBatterySubscriber*>(node)->queue, percent);
    }
    return kqx_ok;
}

// Sends the events the record's mask asks for: mask 3 gives subtype 1 then subtype 0, mask 1 gives
// subtype 0 alone, and mask 4 gives nothing. A failed post is logged and the next event is still
// tried. The caller holds the charger lock.
static void prv_post_charger(const tQxChargerSubscriber* record) {
    // Connection first, then the plain state change, as every receiver expects.
    static constexpr struct {
        uint32_t bit;
        uint16_t subtype;
    } kEvents[] = {{0x2, 1}, {0x1, 0}};
    for (const auto& event : kEvents) {
        if ((record->mask & event.bit) == 0) {
            continue;
        }
        eQxStatus status =
            Qx_Vos_MsgQueueSend(record->queue, kqx_msg_charger, event.subtype, Qx_Vos_GetTicksMs(), nullptr, 0);
        if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "Charger: event %u to queue %d not posted (%d)",
                        static_cast<unsigned>(event.subtype), static_cast<int>(record->queue),
                        static_cast<int>(status));
        }
    }
}

// Looks up by registration id or by queue handle. The flag is needed because the two number ranges
// overlap: id 1 and queue 1 may belong to different records.
static tQxChargerSubscriber* prv_find_charger(bool by_id, int32_t key) {
    tQxutilListNode* node = nullptr;
    for (eQxStatus s = Qxutil_List_GetFirst(prv_charger_list(), &node); s == kqx_ok && node != nullptr;
         s = Qxutil_List_GetNext(prv_charger_list(), &node)) {
        auto* record = reinterpret_cast<tQxChargerSubscriber*>(node);
        if ((by_id ? record->id : record->queue) == key) {
            return record;
        }
    }
    return nullptr;
}

int32_t Qxpub_Charger_RegisterQueue(tQxVosMsgQueueHandle queue, uint32_t mask) {
    if (queue < 1 || mask > QX_CHARGER_MASK_MAX) {
        return QX_CHARGER_ERR_BAD_ARGUMENT;
    }
    tQxVosLock lock(&s_charger_lock);
    tQxChargerSubscriber* record = prv_find_charger(false, queue);
    if (record == nullptr) {
        record = new (std::nothrow) tQxChargerSubscriber{};
        if (record == nullptr) {
            return QX_CHARGER_ERR_NO_MEMORY;
        }
        record->queue = queue;
        // The counter moves only once the record exists, so a failed allocation uses up no id.
        record->id = s_next_charger_id++;
        record->mask = mask;
        Qxutil_List_NodeInit(&record->node);
        Qxutil_List_InsertTail(prv_charger_list(), &record->node);
    }
    prv_post_charger(record);
    // Registering a queue again returns the same id, and there is no count of registrations: a
    // single unregister with that id removes the queue.
    return record->id;
}

eQxStatus Qxpub_Charger_UnregisterQueue(int32_t registration_id) {
    if (registration_id < 1) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_charger_lock);
    tQxChargerSubscriber* record = prv_find_charger(true, registration_id);
    if (record == nullptr) {
        return kqx_not_found;
    }
    Qxutil_List_Remove(&record->node);
    delete record;
    return kqx_ok;
}

eQxStatus Qxpub_Charger_SetState(uint32_t state, uint8_t connected) {
    tQxVosLock lock(&s_charger_lock);
    // Both values are in place before the first post, because a receiver learns them only by
    // calling the getters.
    s_charger_state.store(state);
    s_charger_connected.store(connected);
    tQxutilListNode* node = nullptr;
    for (eQxStatus s = Qxutil_List_GetFirst(prv_charger_list(), &node); s == kqx_ok && node != nullptr;
         s = Qxutil_List_GetNext(prv_charger_list(), &node)) {
        prv_post_charger(reinterpret_cast<tQxChargerSubscriber*>(node));
    }
    return kqx_ok;
}

eQxStatus Qxpub_Charger_GetState(uint32_t* state) {
    if (state == nullptr) {
        return kqx_invalid_param;
    }
    *state = s_charger_state.load();
    return kqx_ok;
}

bool Qxpub_Charger_IsCharging() {
    // One load serves both comparisons, so a change in between cannot split them. The connected
    // flag plays no part in the answer.
    uint32_t state = s_charger_state.load();
    return state == kqx_charger_charging || state == kqx_charger_charging_other;
}

bool Qxpub_Charger_IsConnected() { return s_charger_connected.load() != 0; }

eQxStatus Qxpub_Charger_SetTemperatureFault(uint32_t fault) {
    // Accepts 0 to 3 and 12; a value such as 4 is refused and the earlier fault stays.
    switch (fault) {
        case kqx_charger_fault_none:
        case kqx_charger_fault_hot:
        case kqx_charger_fault_cool:
        case kqx_charger_fault_warm:
        case kqx_charger_fault_cold: s_temperature_fault.store(fault); return kqx_ok;
        default: return kqx_invalid_param;
    }
}

eQxStatus Qxpub_Charger_GetTemperatureFault(uint32_t* fault) {
    if (fault == nullptr) {
        return kqx_invalid_param;
    }
    *fault = s_temperature_fault.load();
    return kqx_ok;
}

// Takes the two locks one after the other, not nested, and posts nothing.
void Qx_PowerSim_ResetForTest() {
    {
        tQxVosLock lock(&s_battery_lock);
        tQxutilListNode* node = nullptr;
        // Starts again from the head each time, since the node just visited has been freed; the
        // loop ends when the list is empty.
        while (Qxutil_List_GetFirst(prv_battery_list(), &node) == kqx_ok && node != nullptr) {
            auto* record = reinterpret_cast<tQxBatterySubscriber*>(node);
            Qxutil_List_Remove(&record->node);
            delete record;
        }
    }
    {
        tQxVosLock lock(&s_charger_lock);
        tQxutilListNode* node = nullptr;
        while (Qxutil_List_GetFirst(prv_charger_list(), &node) == kqx_ok && node != nullptr) {
            auto* record = reinterpret_cast<tQxChargerSubscriber*>(node);
            Qxutil_List_Remove(&record->node);
            delete record;
        }
        // Ids can start over only because the list is now empty; otherwise a new id could match a
        // live record.
        s_next_charger_id = 1;
    }
    s_level = QX_BATTERY_INITIAL_LEVEL;
    s_charger_state = kqx_charger_disconnected;
    s_charger_connected = 0;
    s_temperature_fault = kqx_charger_fault_none;
}
