/*
 * Posts a device's report to its notification queue and absorbs the outcome, so a device's own
 * call never depends on whether someone is listening.
 */
#include "products/common/src/vimo_stubs/qx_sim_device_report.h"

#include "qx_private/qx_system/qx_debug_log.h"

eQxStatus Qx_SimDevice_Report(tQxVosMsgQueueHandle queue, uint16_t type, uint16_t subtype, const void* payload,
                              uint32_t length, const char* source) {
    // An unset queue is normal, so it gets no warning.
    if (queue <= 0) {
        return kqx_ok;
    }
    eQxStatus status = Qx_Vos_MsgQueueSend(queue, type, subtype, 0, payload, length);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: report %u/%u to notify queue %d dropped (%d)", source,
                    static_cast<unsigned>(type), static_cast<unsigned>(subtype), static_cast<int>(queue),
                    static_cast<int>(status));
    }
    return kqx_ok;
}
