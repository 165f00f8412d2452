/*
 * Keeps a wrist-presence flag and one subscriber queue, both as atomics, so no lock is needed.
 * Setting the state stores the flag and then messages the subscriber, while start and stop reports
 * go to a separate notify queue.
 */
#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"

#include <atomic>

#include "products/common/src/vimo_stubs/qx_sim_device_report.h"
#include "qx_private/qx_include/qx_msg_types.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_service_offwrist_sim";
static constexpr int32_t kAlreadyRegistered = -17;

static std::atomic<tQxVosMsgQueueHandle> s_subscriber{0};
static std::atomic<tQxVosMsgQueueHandle> s_notify_queue{0};
static std::atomic<uint8_t> s_present{0};

int32_t Qx_ServiceOffWrist_Register(tQxVosMsgQueueHandle queue) {
    tQxVosMsgQueueHandle expected = 0;
    // Stores the queue only if the slot is still 0, so a second caller cannot replace the first.
    if (!s_subscriber.compare_exchange_strong(expected, queue)) {
        return kAlreadyRegistered;
    }
    return 1;
}

eQxStatus Qx_ServiceOffWrist_Unregister() {
    if (s_subscriber.exchange(0) == 0) {
        return kqx_object_unavailable;
    }
    return kqx_ok;
}

// Registering sends no report itself; start and stop are announced through this function and the
// next.
eQxStatus Qx_ServiceOffWrist_NotifyStart() {
    return Qx_SimDevice_Report(s_notify_queue.load(), kqx_msg_offwrist, 0, nullptr, 0, kQxSource);
}

eQxStatus Qx_ServiceOffWrist_NotifyStop() {
    return Qx_SimDevice_Report(s_notify_queue.load(), kqx_msg_offwrist, 1, nullptr, 0, kQxSource);
}

eQxStatus Qx_ServiceOffWrist_IsCalibrated(uint8_t* calibrated) {
    if (calibrated != nullptr) {
        *calibrated = 1;
    }
    return kqx_ok;
}

eQxStatus Qx_ServiceOffWrist_GetState(uint8_t* present) {
    if (present == nullptr) {
        return kqx_invalid_param;
    }
    *present = s_present.load();
    return kqx_ok;
}

eQxStatus Qx_ServiceOffWrist_SetState(uint8_t present) {
    // Any nonzero value counts as on: 7 is stored as 1 and sent as subtype 4.
    uint8_t on = present != 0 ? 1 : 0;
    // Stored before the post, so a subscriber that reads the state on waking finds the new one.
    // Repeating the same state posts again.
    s_present.store(on);
    tQxVosMsgQueueHandle subscriber = s_subscriber.load();
    if (subscriber <= 0) {
        return kqx_ok;
    }
    return Qx_Vos_MsgQueueSend(subscriber, kqx_msg_offwrist, on ? QX_OFFWRIST_SUBTYPE_ON : QX_OFFWRIST_SUBTYPE_OFF, 0,
                               nullptr, 0);
}

eQxStatus Qx_ServiceOffWrist_SetPresent(uint8_t present) { return Qx_ServiceOffWrist_SetState(present); }

eQxStatus Qx_ServiceOffWrist_SetNotifyQueue(tQxVosMsgQueueHandle queue) {
    s_notify_queue.store(queue);
    return kqx_ok;
}

void Qx_ServiceOffWrist_ResetForTest() {
    s_subscriber.store(0);
    s_notify_queue.store(0);
    s_present.store(0);
}
