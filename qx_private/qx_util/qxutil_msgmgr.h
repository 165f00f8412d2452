#pragma once
// Message manager: a publishing service fans one kind of event out to many
// subscriber queues, each choosing its events by a 16-bit mask. The manager is a
// static record of its owner, who calls every operation under its own mutex; each
// subscriber holds a channel of the manager's message type.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

struct tQxutilMsgMgrClient {
    uint32_t channel;  // 0 = free
    uint16_t mask;
};

typedef void (*tQxutilMsgMgrChangeFn)(uint16_t union_mask);

struct tQxutilMsgMgr {
    uint16_t slot_count;
    uint32_t message_type;            // eQxMsgType of the channels and of every message sent
    uint32_t assert_type;             // type of this manager's ASSERT_Log records
    tQxutilMsgMgrClient* clients;     // slot_count slots, owned by the owner
    tQxutilMsgMgrChangeFn on_change;  // optional: the union of the client masks changed
    uint16_t system_only_mask;        // bits only system processes (112..126) may subscribe to
    uint16_t allowed_mask;            // bits that can be subscribed at all
    uint16_t union_mask;
};

// close_cb is the owner's: it runs when the client's channel closes, with the
// client slot as its context, takes the owner's mutex and calls
// Qxutil_MsgMgr_RefreshMask. mask 0 subscribes to every allowed event.
// 0; kqx_not_available when nothing is left of the mask; kqx_no_resources when
// every slot is taken; else the channel open's failure as a positive status.
eQxStatus Qxutil_MsgMgr_RegisterClient(tQxutilMsgMgr* manager, tQxVosMsgChannelCloseFn close_cb,
                                       tQxVosMsgQueueHandle queue, uint16_t mask);
// The channel close's status; kqx_invalid_param when the queue is not registered.
eQxStatus Qxutil_MsgMgr_UnregisterClient(tQxutilMsgMgr* manager, tQxVosMsgQueueHandle queue);
// Frees the slot and recomputes the union (the work of a close callback).
void Qxutil_MsgMgr_RefreshMask(tQxutilMsgMgr* manager, tQxutilMsgMgrClient* slot);
// Sends to every client whose mask shares a bit with events (all when events is 0);
// 0 or the last failing send's status.
eQxStatus Qxutil_MsgMgr_Send(tQxutilMsgMgr* manager, uint16_t events, const void* data, uint32_t length);
// bits 0: whether anyone is subscribed at all.
bool Qxutil_MsgMgr_IsSubscribed(const tQxutilMsgMgr* manager, uint16_t bits);
eQxStatus Qxutil_MsgMgr_Shutdown(tQxutilMsgMgr* manager);
// The mask a registration of the calling process would get.
uint16_t _FilterMask(const tQxutilMsgMgr* manager, uint16_t mask);
