/*
 * Keeps one message-queue handle in an atomic word and posts a fixed link state to it on request.
 * Register claims the empty slot, NotifyState sends to the handle found there, and Unregister
 * empties the slot for the holder of that same handle. The device getters share none of this state
 * and answer from constants.
 */
#include "products/common/src/vimo_stubs/qx_comms_indicator_sim.h"

#include <atomic>
#include <cstring>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

constexpr tQxVosMsgQueueHandle kNoQueue = -1;

// One word, set by the switcher's thread and read wherever the state is pushed.
static std::atomic<tQxVosMsgQueueHandle> s_comms_queue{kNoQueue};

eQxStatus Qxpub_CommsIndicator_Register(tQxVosMsgQueueHandle queue) {
    tQxVosMsgQueueHandle expected = kNoQueue;
    // Check and store are one atomic step, so of two threads registering at once just one gets the
    // slot.
    if (!s_comms_queue.compare_exchange_strong(expected, queue)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: QUEUE ALREADY REGISTERED", "Qxpub_CommsIndicator_Register");
        return kqx_invalid_param;
    }
    return kqx_ok;
}

eQxStatus Qxpub_CommsIndicator_Unregister(tQxVosMsgQueueHandle queue) {
    tQxVosMsgQueueHandle expected = queue;
    // kNoQueue is refused first: with an empty slot, exchanging -1 for -1 would succeed and report
    // kqx_ok.
    if (queue == kNoQueue || !s_comms_queue.compare_exchange_strong(expected, kNoQueue)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: NOT VALID QUEUE TO UNREGISTER", "Qxpub_CommsIndicator_Unregister");
        return kqx_invalid_param;
    }
    return kqx_ok;
}

eQxStatus Qxpub_CommsIndicator_GetState(uint32_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = QX_COMMS_INDICATOR_STATE;
    return kqx_ok;
}

eQxStatus Qxsys_CommsIndicator_NotifyState() {
    // Loaded once, so the test and the send use the same handle even if Unregister runs in
    // between.
    tQxVosMsgQueueHandle queue = s_comms_queue.load();
    if (queue == kNoQueue) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: QUEUE NOT REGISTERED", "Qxsys_CommsIndicator_NotifyState");
        return kqx_no_registered_queue;
    }
    uint32_t state = QX_COMMS_INDICATOR_STATE;
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_comms_indicator, 0, Qx_Vos_GetTicksMs(), &state, sizeof(state));
}

eQxStatus Qxpub_Device_GetName(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    // sizeof counts the terminator, so n starts at 5; with size 4 it drops to 3 and the buffer
    // gets "Arv".
    size_t n = sizeof(QX_DEVICE_NAME) - 1;
    if (n > size - 1) {
        n = size - 1;
    }
    memcpy(buffer, QX_DEVICE_NAME, n);
    buffer[n] = '\0';
    return kqx_ok;
}

eQxStatus Qxpub_Device_GetBodyColor(uint8_t* index) {
    if (index == nullptr) {
        return kqx_invalid_param;
    }
    *index = 0;
    return kqx_ok;
}

eQxStatus Qxpub_Device_GetLastSyncTime(uint32_t* seconds) {
    (void)seconds;
    return kqx_not_implemented;
}
