#pragma once
// The notification record store for a benchmark: started on the watch's root as
// the system process, with the service queue's scheduler messages handled by
// the benchmark itself.
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

// Hands every scheduler message waiting on the service queue to the record store.
inline void QxBenchSwb_Drain() {
    tQxVosMsgQueueHandle q = Qxsys_ServiceThread_GetQueue(0);
    uint16_t type, subtype;
    uint32_t time;
    uint8_t payload[48];
    while (Qx_Vos_MsgQueueReceive(q, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        if (type == kqx_msg_switchboard_scheduler) {
            Qx_Switchboard_RecordStore_HandleMsg(type, subtype, time, payload);
        }
    }
}

// A set-up for QxBench_RunInTempFolder.
inline void QxBenchSwb_SetUp() {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    Qx_Vos_Init(nullptr);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Always);
    Qxsys_ServiceThread_CreateQueue();
    Qx_Switchboard_EarlyInit();
    Qx_Switchboard_Init();
    QxBenchSwb_Drain();
}
