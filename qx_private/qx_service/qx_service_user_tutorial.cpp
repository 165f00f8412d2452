/*
 * Relays tutorial events to the subscribed queues through one static message manager whose client
 * table is guarded by s_lock. Register, Unregister and the send calls take the lock, make one
 * manager call, release the lock and return the manager's status unchanged. Init creates that
 * lock, so it has to run before them. A lock that cannot be created, taken or given back goes to
 * QX_CHECK_AT and is not returned as a status.
 */
#include "qx_private/qx_service/qx_service_user_tutorial.h"

#include <array>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_msgmgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "qx_private/qx_service/qx_service_user_tutorial";
static constexpr uint32_t QX_USER_TUTORIAL_ASSERT_TYPE = 87;

static tQxVosMutex s_lock;
static std::array<tQxutilMsgMgrClient, QX_USER_TUTORIAL_CLIENT_COUNT> s_clients = {};
// Points into s_clients, so the count given here and the array's size must stay the same constant.
static tQxutilMsgMgr s_manager = {QX_USER_TUTORIAL_CLIENT_COUNT,
                                  kqx_msg_user_tutorial,
                                  QX_USER_TUTORIAL_ASSERT_TYPE,
                                  s_clients.data(),
                                  nullptr,
                                  0x0000,
                                  0xFFFF,
                                  0};

static void prv_lock() { QX_CHECK_AT(Qx_Vos_MutexLock(&s_lock, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, 30); }
static void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_lock) == kqx_ok, kQxSource, 31); }

// A subscriber's channel closed (it unregistered or its queue went away).
static void prv_client_closed(void* ctx) {
    // The manager's callback changes the shared table, so it takes the lock like the public calls;
    // ctx is read as the client's entry.
    prv_lock();
    Qxutil_MsgMgr_RefreshMask(&s_manager, static_cast<tQxutilMsgMgrClient*>(ctx));
    prv_unlock();
}

eQxStatus Qx_ServiceUserTutorial_Init() {
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_lock, "user tutorial lock") == kqx_ok, kQxSource, 40);
    return kqx_ok;
}

eQxStatus Qx_ServiceUserTutorial_Register(tQxVosMsgQueueHandle queue) {
    prv_lock();
    eQxStatus rc = Qxutil_MsgMgr_RegisterClient(&s_manager, prv_client_closed, queue, 0);
    prv_unlock();
    return rc;
}

eQxStatus Qx_ServiceUserTutorial_Unregister(tQxVosMsgQueueHandle queue) {
    prv_lock();
    eQxStatus rc = Qxutil_MsgMgr_UnregisterClient(&s_manager, queue);
    prv_unlock();
    return rc;
}

eQxStatus Qx_ServiceUserTutorial_SendEvent(const void* value, uint16_t events) {
    // A non-null value must point at 4 readable bytes; null sends the event bits with length 0.
    return Qx_ServiceUserTutorial_SendEventData(events, value, value != nullptr ? 4 : 0);
}

eQxStatus Qx_ServiceUserTutorial_SendEventData(uint16_t events, const void* data, uint32_t length) {
    prv_lock();
    eQxStatus rc = Qxutil_MsgMgr_Send(&s_manager, events, data, length);
    prv_unlock();
    return rc;
}
