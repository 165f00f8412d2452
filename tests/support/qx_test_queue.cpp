/*
 * Copies queued messages into values that own their payload, one at a time or until a receive
 * fails.
 */
#include "tests/support/qx_test_queue.h"

QxTestMsg QxTest_Receive(tQxVosMsgQueueHandle queue, int32_t timeout_ms) {
    QxTestMsg msg{};
    uint8_t buffer[QX_VOS_MSG_MAX_SIZE] = {};
    uint32_t length = 0;
    msg.status =
        Qx_Vos_MsgQueueReceive(queue, timeout_ms, &msg.type, &msg.subtype, &msg.time, buffer, sizeof(buffer), &length);
    if (msg.status == kqx_ok) {
        // The reported length is capped at the buffer size, so the copy never reads past the
        // buffer.
        msg.payload.assign(buffer, buffer + (length < sizeof(buffer) ? length : sizeof(buffer)));
    }
    return msg;
}

std::vector<QxTestMsg> QxTest_Drain(tQxVosMsgQueueHandle queue) {
    std::vector<QxTestMsg> all;
    // Messages posted during the loop are collected too; any status but kqx_ok ends it.
    for (;;) {
        QxTestMsg msg = QxTest_Receive(queue, 0);
        if (msg.status != kqx_ok) {
            return all;
        }
        all.push_back(msg);
    }
}
