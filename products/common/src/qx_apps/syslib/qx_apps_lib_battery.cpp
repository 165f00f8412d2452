/*
 * Shares one battery level and one charger subscription among several callbacks of an application.
 * Init ties the module to the application's queue and must come before the other calls.
 * Registering or unregistering a callback recomputes the union of the clients' masks, and only the
 * difference to the current subscriptions is acted on. Messages arriving on the queue are passed
 * to BatteryEvent, which calls the clients whose mask matches and then signals the main thread.
 */
#include "products/common/src/qx_apps/syslib/qx_apps_lib_battery.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_list.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/syslib/qx_apps_lib_battery";
static constexpr uint32_t kAssertType = 14;
static constexpr int32_t kClientKind = 1;
static constexpr uint16_t kChargerLastSubtype = 3;
// What the UI main loop hears after the callbacks ran.
static constexpr uint64_t kSignalValue = 4;

namespace {
// The node must stay the first member: the list hands out node pointers, and they are cast
// straight to BatteryClient.
struct BatteryClient {
    tQxutilListNode node;
    tQxAppsBatteryCallback callback;
    uint32_t mask;
    void* context;
};

// One per process, used on the owning application's thread only.
struct BatteryState {
    bool initialised;
    tQxGuiAppContext* app;
    tQxVosMsgQueueHandle queue;
    // Mask bits whose queue registration is in force now, as opposed to what the clients ask for.
    uint32_t subscribed;
    // Handle needed to unregister the charger queue; positive while registered, 0 otherwise.
    int32_t charger_id;
    tQxutilList clients;
    // Last level read. It is 0 after Init and again once the level subscription is dropped, so a
    // client that asks only for the charger can be handed 0.
    uint8_t percent;
};

BatteryState s_state;

// Takes a plain function name, since it uses both its address and its spelling. The callers return
// an error right after it.
#define QX_BATTERY_ASSERT(func) \
    ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&func), kQxSource, __LINE__, #func, "false")

// A client is identified by callback and context together, so one function can be registered
// several times with different contexts.
BatteryClient* prv_find(tQxAppsBatteryCallback callback, void* callback_context) {
    tQxutilListNode* node = nullptr;
    for (eQxStatus rc = Qxutil_List_GetFirst(&s_state.clients, &node); rc == kqx_ok;
         rc = Qxutil_List_GetNext(&s_state.clients, &node)) {
        auto* client = reinterpret_cast<BatteryClient*>(node);
        if (client->callback == callback && client->context == callback_context) {
            return client;
        }
    }
    return nullptr;
}

// A failed read counts as state 0, so callers get no sign of the failure.
uint32_t prv_charger_state() {
    uint32_t state = 0;
    return Qxpub_Charger_GetState(&state) == kqx_ok ? state : 0;
}

// Makes the subscriptions match the union of the clients' masks: a bit newly
// needed subscribes, a bit no longer needed unsubscribes.
eQxStatus prv_update_subscriptions() {
    uint32_t needed = 0;
    tQxutilListNode* node = nullptr;
    for (eQxStatus rc = Qxutil_List_GetFirst(&s_state.clients, &node); rc == kqx_ok;
         rc = Qxutil_List_GetNext(&s_state.clients, &node)) {
        needed |= reinterpret_cast<BatteryClient*>(node)->mask;
    }
    // With needed 3 and subscribed 1, added is 2 and dropped is 0. A bit is never in both, so the
    // order of the blocks below does not matter to a single bit.
    const uint32_t added = needed & ~s_state.subscribed;
    const uint32_t dropped = s_state.subscribed & ~needed;
    if ((added & QX_APPS_BATTERY_LEVEL) != 0) {
        // Read at once, so a callback made during registration already has a real level without
        // waiting for the first message.
        s_state.percent = Qxpub_Battery_GetLevel();
        Qxpub_Battery_RegisterLevelQueue(s_state.queue);
        s_state.subscribed |= QX_APPS_BATTERY_LEVEL;
    }
    if ((dropped & QX_APPS_BATTERY_LEVEL) != 0) {
        Qxpub_Battery_UnregisterLevelQueue(s_state.queue);
        s_state.subscribed &= ~QX_APPS_BATTERY_LEVEL;
        s_state.percent = 0;
    }
    if ((added & QX_APPS_BATTERY_CHARGER) != 0) {
        const int32_t id = Qxpub_Charger_RegisterQueue(s_state.queue, QX_APPS_BATTERY_CHARGER_EVENTS);
        // The charger bit is set only after this check, so a failed registration stays in added
        // and is tried again on the next update.
        if (id <= 0) {
            return kqx_error;
        }
        s_state.charger_id = id;
        s_state.subscribed |= QX_APPS_BATTERY_CHARGER;
    }
    if ((dropped & QX_APPS_BATTERY_CHARGER) != 0) {
        Qxpub_Charger_UnregisterQueue(s_state.charger_id);
        s_state.charger_id = 0;
        s_state.subscribed &= ~QX_APPS_BATTERY_CHARGER;
    }
    return kqx_ok;
}
}  // namespace

eQxStatus Qxapps_Lib_BatteryInit(tQxGuiAppContext* context) {
    QX_CHECK_AT(context != nullptr, kQxSource, __LINE__);
    const tQxVosMsgQueueHandle queue = appCommon_GetQueue(context);
    QX_CHECK_AT(queue > 0, kQxSource, __LINE__);
    // There is one owner at a time: a second Init is refused and leaves the running state as it
    // was.
    if (s_state.initialised) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryInit);
        return kqx_not_available;
    }
    s_state.initialised = true;
    s_state.app = context;
    s_state.queue = queue;
    s_state.subscribed = 0;
    s_state.charger_id = 0;
    s_state.percent = 0;
    Qxutil_List_Init(&s_state.clients, nullptr);
    return kqx_ok;
}

eQxStatus Qxapps_Lib_BatteryUninit(tQxGuiAppContext* context) {
    if (!s_state.initialised) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryUninit);
        return kqx_no_registered_queue;
    }
    // Only a context with the queue given to Init may shut the module down.
    if (context == nullptr || appCommon_GetQueue(context) != s_state.queue) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryUninit);
        return kqx_not_available;
    }
    if ((s_state.subscribed & QX_APPS_BATTERY_LEVEL) != 0) {
        Qxpub_Battery_UnregisterLevelQueue(s_state.queue);
    }
    if ((s_state.subscribed & QX_APPS_BATTERY_CHARGER) != 0) {
        Qxpub_Charger_UnregisterQueue(s_state.charger_id);
    }
    s_state.subscribed = 0;
    s_state.charger_id = 0;
    s_state.initialised = false;
    return kqx_ok;
}

eQxStatus Qxapps_Lib_BatteryRegisterCallback(tQxGuiAppContext* context, tQxAppsBatteryCallback callback,
                                             void* callback_context, uint32_t mask, bool call_now) {
    if (!s_state.initialised) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryRegisterCallback);
        return kqx_no_registered_queue;
    }
    // Accepts the two bits alone or together; 0 is refused, so a client always asks for something.
    if (callback == nullptr || mask < 1 || mask > 3) {
        return kqx_invalid_param;
    }
    // Registering the same pair again finds the existing client and just replaces its mask, which
    // can also drop a subscription.
    BatteryClient* client = prv_find(callback, callback_context);
    if (client == nullptr) {
        // A null context falls back to the one from Init. Unregistering chooses the glue context
        // in the same way, so pass the same context both times for the memory to go back where it
        // came from.
        client = static_cast<BatteryClient*>(glueAllocMemory(
            appCommon_GetGlueContext(context != nullptr ? context : s_state.app), kClientKind, sizeof(BatteryClient)));
        if (client == nullptr) {
            QX_BATTERY_ASSERT(Qxapps_Lib_BatteryRegisterCallback);
            return kqx_no_resources;
        }
        memset(client, 0, sizeof *client);
        client->callback = callback;
        client->context = callback_context;
        Qxutil_List_InsertTail(&s_state.clients, &client->node);
    }
    // Must be set before the update, which reads the masks from the list.
    client->mask = mask;
    if (prv_update_subscriptions() != kqx_ok) {
        return kqx_error;
    }
    if (call_now) {
        callback(s_state.percent, prv_charger_state(), callback_context);
    }
    return kqx_ok;
}

eQxStatus Qxapps_Lib_BatteryUnregisterCallback(tQxGuiAppContext* context, tQxAppsBatteryCallback callback,
                                               void* callback_context) {
    if (!s_state.initialised) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryUnregisterCallback);
        return kqx_no_registered_queue;
    }
    BatteryClient* client = prv_find(callback, callback_context);
    if (client == nullptr) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryUnregisterCallback);
        return kqx_not_found;
    }
    // Unlinked before it is freed, because the node lies inside the client, and before the update,
    // so its mask no longer counts in the union.
    Qxutil_List_Remove(&client->node);
    glueFreeMemory(appCommon_GetGlueContext(context != nullptr ? context : s_state.app), client);
    prv_update_subscriptions();
    return kqx_ok;
}

eQxStatus Qxapps_Lib_BatteryEvent(tQxGuiAppContext* context, uint16_t type, uint16_t subtype) {
    if (!s_state.initialised) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryEvent);
        return kqx_no_registered_queue;
    }
    if (type != kqx_msg_battery && type != kqx_msg_charger) {
        return kqx_invalid_param;
    }
    // Charger subtypes above 3 are accepted but reach no client.
    if (type == kqx_msg_charger && subtype > kChargerLastSubtype) {
        return kqx_ok;
    }
    const uint32_t bit = type == kqx_msg_battery ? QX_APPS_BATTERY_LEVEL : QX_APPS_BATTERY_CHARGER;
    const uint32_t charger = prv_charger_state();
    bool called = false;
    tQxutilListNode* node = nullptr;
    for (eQxStatus rc = Qxutil_List_GetFirst(&s_state.clients, &node); rc == kqx_ok;
         rc = Qxutil_List_GetNext(&s_state.clients, &node)) {
        auto* client = reinterpret_cast<BatteryClient*>(node);
        if ((client->mask & bit) != 0) {
            // The percent stored by the last read, not the message's.
            client->callback(s_state.percent, charger, client->context);
            called = true;
        }
    }
    // The main thread is woken only if some callback ran.
    if (called) {
        glueSignalMainThread(appCommon_GetGlueContext(context != nullptr ? context : s_state.app), kSignalValue);
    }
    return kqx_ok;
}

eQxStatus Qxapps_Lib_BatteryGetBatteryPercent(uint8_t* percent) {
    if (!s_state.initialised) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryGetBatteryPercent);
        return kqx_no_registered_queue;
    }
    if (percent == nullptr) {
        return kqx_invalid_param;
    }
    // Also refreshes the stored percent, which later event callbacks pass on.
    s_state.percent = Qxpub_Battery_GetLevel();
    *percent = s_state.percent;
    return kqx_ok;
}

eQxStatus Qxapps_Lib_BatteryGetChargerState(uint32_t* state) {
    if (!s_state.initialised) {
        QX_BATTERY_ASSERT(Qxapps_Lib_BatteryGetChargerState);
        return kqx_no_registered_queue;
    }
    if (state == nullptr) {
        return kqx_invalid_param;
    }
    *state = prv_charger_state();
    return kqx_ok;
}
