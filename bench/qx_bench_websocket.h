#pragma once
// The benchmarks' view of websocket events: one event from an owner queue, with
// the accepted connection of a server's connect event.
#include <cstring>

#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"

struct QxBenchWsEvent {
    eQxStatus rc;
    uint16_t subtype;
    sQxWebSocket* accepted;
};

inline QxBenchWsEvent QxBench_WaitWs(tQxVosMsgQueueHandle q, int32_t timeout_ms) {
    QxBenchWsEvent e = {kqx_timeout, 0, nullptr};
    uint8_t payload[32] = {};
    uint16_t type = 0;
    uint32_t time = 0;
    uint32_t len = 0;
    e.rc = Qx_Vos_MsgQueueReceive(q, timeout_ms, &type, &e.subtype, &time, payload, sizeof(payload), &len);
    if (e.rc == kqx_ok && e.subtype == kqx_ws_event_connected && len == sizeof(sQxWebSocket*)) {
        memcpy(&e.accepted, payload, sizeof(e.accepted));
    }
    return e;
}

// The next message of ws, waiting on its owner queue q only while none is
// there: one data event announces every message until a read finds none.
// False on a timeout or a close.
inline bool QxBench_NextMessage(tQxVosMsgQueueHandle q, sQxWebSocket* ws, char* buf, uint32_t size, uint32_t* n,
                                int32_t timeout_ms = 10000) {
    for (;;) {
        if (Qx_WebSocket_ReadMessage(ws, buf, size, n)) {
            return true;
        }
        QxBenchWsEvent e = QxBench_WaitWs(q, timeout_ms);
        if (e.rc != kqx_ok || e.subtype == kqx_ws_event_closed) {
            return false;
        }
    }
}
