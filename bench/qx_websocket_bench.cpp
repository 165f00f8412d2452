// Websocket transport over loopback: this process is both the client and the
// server, so both of the transport's sides and its service thread are measured.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/qx_bench_websocket.h"
#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

using Clock = std::chrono::steady_clock;

using Event = QxBenchWsEvent;

Event Wait(tQxVosMsgQueueHandle q, int32_t timeout_ms = 5000) { return QxBench_WaitWs(q, timeout_ms); }

}  // namespace

int main() {
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vos_Init(nullptr);
    // One queue per side, so this single thread can wait for the server's events or the client's
    // without sorting them apart.
    tQxVosMsgQueueHandle server_q = Qx_Vos_MsgQueueCreate("benchSrvQ", 64, 16);
    tQxVosMsgQueueHandle client_q = Qx_Vos_MsgQueueCreate("benchCliQ", 64, 16);
    Qx_WebSocket_Init();
    // Detached because it is never joined: the process ends through _exit while it may still be
    // running.
    std::thread([] { Qx_WebSocket_Thread(nullptr); }).detach();
    // Port 0: the system picks a free one, so a busy machine cannot race us to it.
    uint16_t port = 0;
    tQxWebSocketServerRequest server = {"127.0.0.1", 0, server_q, 1u << 20};
    // The chosen port comes back through the second argument, so the server must exist before the
    // URL can be built.
    if (Qx_WebSocket_CreateServerOnPort(&server, &port) != kqx_ok) {
        fprintf(stderr, "server creation failed\n");
        return 1;
    }
    std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/bench";
    // The request holds a pointer into url, not a copy, so url must stay alive and unchanged
    // through the connect call.
    tQxWebSocketConnectRequest req = {url.c_str(), nullptr, nullptr, client_q, 0, 1u << 20};
    sQxWebSocket* client = Qx_WebSocket_Connect(&req);
    Event accepted = Wait(server_q);
    Event connected = Wait(client_q);
    if (client == nullptr || accepted.accepted == nullptr || connected.subtype != kqx_ws_event_connected) {
        fprintf(stderr, "connection failed\n");
        return 1;
    }
    // The server's end of the connection is known only from the accept event. From here on, client
    // and peer are the two ends.
    sQxWebSocket* peer = accepted.accepted;
    std::vector<char> buf(1u << 20);

    // Ping round trip: client -> server owner -> back.
    const int kRounds = 2000;
    std::vector<double> us;
    us.reserve(kRounds);
    // Runs 2100 rounds and keeps those from index 100 on, so exactly 2000 samples are stored.
    for (int i = 0; i < kRounds + 100; ++i) {
        auto t0 = Clock::now();
        Qx_WebSocket_SendText(client, "ping", 4);
        uint32_t n = 0;
        if (!QxBench_NextMessage(server_q, peer, buf.data(), static_cast<uint32_t>(buf.size()), &n)) {
            fprintf(stderr, "ping %d got nowhere\n", i);
            return 1;
        }
        // Echoes the n bytes just received. The buffer is then reused for the client's answer.
        Qx_WebSocket_SendText(peer, buf.data(), n);
        if (!QxBench_NextMessage(client_q, client, buf.data(), static_cast<uint32_t>(buf.size()), &n)) {
            fprintf(stderr, "ping %d got no answer\n", i);
            return 1;
        }
        if (i >= 100) {
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    // With 2000 sorted samples these are indexes 1000 and 1980.
    printf("websocket ping round trip: p50 %.1f us, p99 %.1f us (%d rounds)\n", us[us.size() / 2],
           us[us.size() * 99 / 100], kRounds);

    // Throughput: the client keeps up to 64 frames of 8 KB in flight.
    const uint32_t kFrame = 8192;
    std::string frame(kFrame, 'q');
    const int kFrames = 20000;
    int sent = 0;
    int received = 0;
    uint64_t bytes = 0;
    auto t0 = Clock::now();
    while (received < kFrames) {
        // The window is tested before sending, so a full window makes no call. With 64 sent and
        // none received, filling stops; one receipt leaves 63 in flight and lets one more go. A
        // send that does not return the full 8192 is not counted, and is tried again after the
        // next receipt.
        while (sent < kFrames && sent - received < 64 &&
               Qx_WebSocket_SendText(client, frame.data(), kFrame) == kFrame) {
            ++sent;
        }
        uint32_t n = 0;
        if (!QxBench_NextMessage(server_q, peer, buf.data(), static_cast<uint32_t>(buf.size()), &n, 5000)) {
            fprintf(stderr, "throughput stalled at %d frames\n", received);
            return 1;
        }
        bytes += n;
        ++received;
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    // MB means a million bytes: 20000 frames are 163840000 bytes, so 2 s would print as 81.9 MB/s.
    printf("websocket 8 KB text frames: %.1f MB/s, %.0f frames/s (%d frames)\n", bytes / s / 1e6, received / s,
           received);
    Qx_WebSocket_Close(client);
    Qx_WebSocket_Close(peer);
    // _exit runs no destructors and does not flush stdio, so the results could be lost without
    // this when output goes to a pipe or file.
    fflush(stdout);
    _exit(0);
}
