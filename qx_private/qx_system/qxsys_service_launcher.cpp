#include "qx_private/qx_system/qxsys_service_launcher.h"

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

void Qx_JsServices_Thread(void* arg) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("service", 20, 8);
    QX_CHECK_AT(queue > 0, "qxsys_service_launcher.cpp", __LINE__);
    Qxsys_InitTracking_SetStage(kqx_init_stage_js_services);
    Qxsys_InitTracking_WaitAll();
    for (;;) {
        uint8_t payload[8];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        if (Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), nullptr) != kqx_ok) {
            continue;
        }
        if (type == kqx_msg_cluster_storage) {
            Qxsys_ClusterStorage_DispatchEvent();
        }
    }
}

// Found by name, so that a test standing in for the thread can make the queue itself.
tQxVosMsgQueueHandle Qx_JsServices_GetQueue() {
    const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueFind("service");
    return queue == QX_VOS_MSG_QUEUE_NOT_FOUND ? 0 : queue;
}

// Service processes cannot be created yet.
eQxStatus Qxsys_ServiceLauncher_Start(uint32_t app_id, const char* const* args, uint32_t arg_count) {
    (void)app_id;
    (void)args;
    (void)arg_count;
    return kqx_not_implemented;
}

eQxStatus Qxsys_ServiceLauncher_RequestStop(uint32_t app_id) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueFind("service");
    if (queue == QX_VOS_MSG_QUEUE_NOT_FOUND) {
        return kqx_object_unavailable;
    }
    int32_t id = static_cast<int32_t>(app_id);
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, QXSYS_SERVICE_MSG_STOP, 0, &id, sizeof(id));
}

// No application is known to be a service yet.
eQxStatus Qxsys_ServiceLauncher_IsRunning(uint32_t app_id, bool* running) {
    (void)app_id;
    if (running != nullptr) {
        *running = false;
    }
    return kqx_invalid_param;
}
