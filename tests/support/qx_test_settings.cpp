/*
 * Starts the platform layers and the settings manager, then stands in for the service thread by
 * draining its queue on the calling thread. Changes queued there reach the manager only when a
 * test asks for delivery.
 */
#include "tests/support/qx_test_settings.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

eQxStatus QxTestSettings_Init() {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    const eQxStatus status = Qx_Vos_Init(nullptr);
    Qx_Kv_Init();
    QxTestSettings_StartManager();
    return status;
}

void QxTestSettings_StartManager() { Qx_SettingsMgr_Init(); }

tQxVosMsgQueueHandle QxTestSettings_ServiceQueue() {
    static tQxVosMsgQueueHandle queue = 0;
    // Looks for an existing queue before creating one, so a queue made elsewhere is reused. A
    // handle of zero or less counts as none, so a failed creation is tried again on the next call.
    if (queue <= 0) {
        queue = Qx_Vos_MsgQueueFind("srvThrQ");
    }
    if (queue <= 0) {
        queue = Qx_Vos_MsgQueueCreate("srvThrQ", 100, 16);
    }
    return queue;
}

uint32_t QxTestSettings_DeliverChanges() {
    const tQxVosMsgQueueHandle queue = QxTestSettings_ServiceQueue();
    uint32_t handed = 0;
    for (;;) {
        uint8_t payload[16] = {};
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        if (Qx_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) != kqx_ok) {
            return handed;
        }
        // Messages of other types are taken off the queue too, but dropped and not counted.
        if (type == kqx_msg_settings_changed) {
            uint32_t id = 0;
            memcpy(&id, payload, sizeof(id));
            // Only the low 16 bits are the id: 0x00010005 is handed on as 5.
            Qx_SettingsMgr_HandleChangeMsg(static_cast<uint16_t>(id & 0xFFFF));
            ++handed;
        }
    }
}
