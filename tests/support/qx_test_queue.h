#pragma once
// Reads what a module posted to a queue the test owns.
#include <cstdint>
#include <cstring>
#include <vector>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

struct QxTestMsg {
    eQxStatus status;  // kqx_queue_empty when nothing was there
    uint16_t type;
    uint16_t subtype;
    uint32_t time;
    std::vector<uint8_t> payload;

    // The payload read as a T at byte offset (zero-filled past its end).
    template <typename T>
    T As(size_t offset = 0) const {
        T value{};
        if (offset < payload.size()) {
            size_t n = payload.size() - offset < sizeof(T) ? payload.size() - offset : sizeof(T);
            memcpy(&value, payload.data() + offset, n);
        }
        return value;
    }
};

// One message, waiting at most timeout_ms (0: only what is queued now).
QxTestMsg QxTest_Receive(tQxVosMsgQueueHandle queue, int32_t timeout_ms = 0);
// Every message queued now, oldest first.
std::vector<QxTestMsg> QxTest_Drain(tQxVosMsgQueueHandle queue);
