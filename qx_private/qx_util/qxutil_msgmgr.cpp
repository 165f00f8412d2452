/*
 * Keeps a table of subscriber slots, each pairing an open message channel with an event mask, and
 * sends an event to the slots whose masks match. Registration filters the mask, opens a channel
 * with the slot as its close context and refreshes the cached union of masks. Unregistering just
 * closes the channel; the slot becomes free when the owner's close callback calls
 * Qxutil_MsgMgr_RefreshMask. The functions share the manager record without locking it, so the
 * caller must hold the owner's mutex.
 */
#include "qx_private/qx_util/qxutil_msgmgr.h"

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qxutil_msgmgr.cpp";

static bool prv_is_system_process(uint32_t process_id) { return Qx_AppId_IsSystem(process_id); }

// Masks 0x0001 and 0x0006 give the union 0x0007. The new value is stored before the callback runs,
// so a query made from inside it sees the current union; an unchanged union causes no call.
static void prv_update_union(tQxutilMsgMgr* manager) {
    uint16_t u = 0;
    for (uint16_t i = 0; i < manager->slot_count; ++i) {
        if (manager->clients[i].channel != 0) {
            u = static_cast<uint16_t>(u | manager->clients[i].mask);
        }
    }
    if (u != manager->union_mask) {
        manager->union_mask = u;
        if (manager->on_change != nullptr) {
            manager->on_change(u);
        }
    }
}

// With system-only bits 0x0100 and allowed bits 0x010F, a mask of 0 becomes 0xFFFF and yields
// 0x010F for a system process but 0x000F for any other.
uint16_t _FilterMask(const tQxutilMsgMgr* manager, uint16_t mask) {
    if (mask == 0) {
        mask = 0xFFFF;
    }
    if (!prv_is_system_process(Qx_Vos_GetCurrentProcessId()) && (mask & manager->system_only_mask) != 0) {
        ASSERT_Log(manager->assert_type, reinterpret_cast<uintptr_t>(&_FilterMask), kQxSource, 77, "_FilterMask",
                   "!(mask & context->system_only_mask)");
        mask = static_cast<uint16_t>(mask & ~manager->system_only_mask);
    }
    return static_cast<uint16_t>(mask & manager->allowed_mask);
}

eQxStatus Qxutil_MsgMgr_RegisterClient(tQxutilMsgMgr* manager, tQxVosMsgChannelCloseFn close_cb,
                                       tQxVosMsgQueueHandle queue, uint16_t mask) {
    const uintptr_t self = reinterpret_cast<uintptr_t>(&Qxutil_MsgMgr_RegisterClient);
    // Filtering comes first, so a request left with no bits does not disturb an existing
    // registration of the same queue.
    uint16_t m = _FilterMask(manager, mask);
    if (m == 0) {
        ASSERT_Log(manager->assert_type, self, kQxSource, 181, "Qxutil_MsgMgr_RegisterClient", "false");
        return kqx_not_available;
    }
    tQxutilMsgMgrClient* free_slot = nullptr;
    // The scan goes on past the first free slot, since the queue may already be registered in a
    // later one; in that case its mask is replaced and no second channel is opened.
    for (uint16_t i = 0; i < manager->slot_count; ++i) {
        tQxutilMsgMgrClient* slot = &manager->clients[i];
        if (slot->channel == 0) {
            if (free_slot == nullptr) {
                free_slot = slot;
            }
            continue;
        }
        if (Qx_Vos_MsgChannelGetQueue(static_cast<tQxVosMsgChannelHandle>(slot->channel), manager->message_type) ==
            queue) {
            slot->mask = m;
            prv_update_union(manager);
            return kqx_ok;
        }
    }
    if (free_slot == nullptr) {
        ASSERT_Log(manager->assert_type, self, kQxSource, 188, "Qxutil_MsgMgr_RegisterClient", "false");
        return kqx_no_resources;
    }
    tQxVosMsgChannelHandle channel = Qx_Vos_MsgChannelOpen(queue, manager->message_type, close_cb, free_slot);
    // A negative answer is a negated status: -5 is returned as status 5. The slot has not been
    // written yet and stays free.
    if (channel < 1) {
        ASSERT_Log(manager->assert_type, self, kQxSource, 205, "Qxutil_MsgMgr_RegisterClient", "false");
        // An open that answers 0 (queue gone, no channel block) must not read as success.
        return channel == 0 ? kqx_error : QxStatus(-static_cast<int32_t>(channel));
    }
    free_slot->channel = static_cast<uint32_t>(channel);
    free_slot->mask = m;
    prv_update_union(manager);
    return kqx_ok;
}

eQxStatus Qxutil_MsgMgr_UnregisterClient(tQxutilMsgMgr* manager, tQxVosMsgQueueHandle queue) {
    for (uint16_t i = 0; i < manager->slot_count; ++i) {
        tQxutilMsgMgrClient* slot = &manager->clients[i];
        if (slot->channel != 0 && Qx_Vos_MsgChannelGetQueue(static_cast<tQxVosMsgChannelHandle>(slot->channel),
                                                            manager->message_type) == queue) {
            return Qx_Vos_MsgChannelClose(static_cast<tQxVosMsgChannelHandle>(slot->channel));
        }
    }
    return kqx_invalid_param;
}

// A null slot frees nothing and just recomputes the union. Clearing the channel first is what
// keeps the departed client's bits out of it.
void Qxutil_MsgMgr_RefreshMask(tQxutilMsgMgr* manager, tQxutilMsgMgrClient* slot) {
    if (slot != nullptr) {
        slot->channel = 0;
        slot->mask = 0;
    }
    prv_update_union(manager);
}

// All clients get the same time stamp. Events 0x0004 skip a client with mask 0x0003, and a failed
// send does not keep the later clients from being served.
eQxStatus Qxutil_MsgMgr_Send(tQxutilMsgMgr* manager, uint16_t events, const void* data, uint32_t length) {
    uint32_t time = Qx_Vos_GetTicksMs();
    eQxStatus result = kqx_ok;
    for (uint16_t i = 0; i < manager->slot_count; ++i) {
        const tQxutilMsgMgrClient& slot = manager->clients[i];
        if (slot.channel == 0 || (events != 0 && (events & slot.mask) == 0)) {
            continue;
        }
        eQxStatus rc = Qx_Vos_MsgChannelSend(static_cast<tQxVosMsgChannelHandle>(slot.channel), manager->message_type,
                                             events, time, data, length);
        if (rc != kqx_ok) {
            ASSERT_Log(manager->assert_type, reinterpret_cast<uintptr_t>(&Qxutil_MsgMgr_Send), kQxSource, 248,
                       "Qxutil_MsgMgr_Send", "false");
            result = rc;
        }
    }
    return result;
}

// Answers from the cached union without visiting the slots, so each change to a slot must be
// followed by a recompute.
bool Qxutil_MsgMgr_IsSubscribed(const tQxutilMsgMgr* manager, uint16_t bits) {
    if (bits == 0) {
        return manager->union_mask != 0;
    }
    return (manager->union_mask & bits) != 0;
}

eQxStatus Qxutil_MsgMgr_Shutdown(tQxutilMsgMgr* manager) {
    eQxStatus result = kqx_ok;
    for (uint16_t i = 0; i < manager->slot_count; ++i) {
        tQxutilMsgMgrClient* slot = &manager->clients[i];
        if (slot->channel == 0) {
            continue;
        }
        // A failed close is recorded but does not stop the loop, so the remaining channels are
        // still closed.
        eQxStatus rc = Qx_Vos_MsgChannelClose(static_cast<tQxVosMsgChannelHandle>(slot->channel));
        if (rc != kqx_ok) {
            ASSERT_Log(manager->assert_type, reinterpret_cast<uintptr_t>(&Qxutil_MsgMgr_Shutdown), kQxSource, 138,
                       "Qxutil_MsgMgr_Shutdown", "false");
            result = rc;
        }
        // The close callback normally frees the slot; a stale channel must not stay either way.
        slot->channel = 0;
        slot->mask = 0;
    }
    // Set directly, so this step does not call on_change.
    manager->union_mask = 0;
    return result;
}
