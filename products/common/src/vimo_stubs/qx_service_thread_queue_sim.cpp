#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"

#include <atomic>

#include "qx_private/qx_system/qx_debug_log.h"

// The fatal line names the entry point's source, where the queue is made at start-up.
static constexpr char kQxSource[] = "qx_app_entry_point_sim.cpp";

static std::atomic<tQxVosMsgQueueHandle> s_service_queue{0};

void Qxsys_ServiceThread_CreateQueue() {
    tQxVosMsgQueueHandle queue =
        Qx_Vos_MsgQueueCreate("srvThrQ", QX_SIM_SERVICE_QUEUE_DEPTH, QX_SIM_SERVICE_QUEUE_MSG_SIZE);
    QX_CHECK_AT(queue >= 1, kQxSource, 289);
    s_service_queue.store(queue);
}

tQxVosMsgQueueHandle Qxsys_ServiceThread_GetQueue(uint32_t selector) {
    return selector == 0 ? s_service_queue.load() : 0;
}
