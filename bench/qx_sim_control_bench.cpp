// The control server as a test tool meets it: the real binary on port 0, a
// client of this process's own transport sending "input.touch" and waiting for
// each answer; then the frame stream's ceiling, 451584-byte binary messages
// from a server connection to a client over loopback.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "bench/qx_bench_websocket.h"
#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_sim_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kFrameBytes = 336 * 336 * 4;

using Event = QxBenchWsEvent;

Event Wait(tQxVosMsgQueueHandle q, int32_t timeout_ms = 10000) { return QxBench_WaitWs(q, timeout_ms); }

// Waits for the text message that answers id; false on a stall.
bool WaitAnswer(tQxVosMsgQueueHandle q, sQxWebSocket* ws, const std::string& id, std::vector<char>* buf) {
    uint32_t n = 0;
    while (QxBench_NextMessage(q, ws, buf->data(), static_cast<uint32_t>(buf->size()), &n)) {
        if (std::string(buf->data(), n).find("\"id\":" + id + "}") != std::string::npos) {
            return true;
        }
    }
    return false;
}

int TouchRoundTrip(tQxVosMsgQueueHandle q, std::vector<char>* buf) {
    QxSimProcess sim;
    if (!QxSim_Start(&sim, {"--headless", "--simulator-control-port", "0"}, QxSimStdin::kPipe)) {
        fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    const std::string starting = "Simulator control server starting on 127.0.0.1:";
    if (!QxSim_WaitForOutput(&sim, starting, 120000) || !QxSim_WaitForOutput(&sim, "\n", 1000)) {
        fprintf(stderr, "no control server:\n%s\n", sim.output.c_str());
        return 1;
    }
    int port = atoi(sim.output.c_str() + sim.output.find(starting) + starting.size());
    std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
    tQxWebSocketConnectRequest req = {url.c_str(), nullptr, nullptr, q, 0, 1u << 20};
    sQxWebSocket* client = Qx_WebSocket_Connect(&req);
    if (client == nullptr || Wait(q).subtype != kqx_ws_event_connected) {
        fprintf(stderr, "could not connect to %s\n", url.c_str());
        return 1;
    }
    const int kRounds = 2000;
    const int kWarmUp = 100;
    std::vector<double> us;
    for (int i = 0; i < kRounds + kWarmUp; ++i) {
        if (i % 50 == 0) {
            QxSim_Drain(&sim, 1);  // the simulator's log must not fill its pipe
        }
        std::string id = std::to_string(i + 1);
        std::string text = R"({"jsonrpc":"2.0","id":)" + id +
                           R"(,"method":"input.touch","params":{"state":"move","location":{"x":10,"y":20}}})";
        auto t0 = Clock::now();
        Qx_WebSocket_SendText(client, text.data(), static_cast<uint32_t>(text.size()));
        if (!WaitAnswer(q, client, id, buf)) {
            fprintf(stderr, "input.touch %s got no answer\n", id.c_str());
            return 1;
        }
        if (i >= kWarmUp) {
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    printf("control server input.touch round trip: p50 %.1f us, p99 %.1f us (%d rounds)\n", us[us.size() / 2],
           us[us.size() * 99 / 100], kRounds);
    Qx_WebSocket_Close(client);
    return 0;
}

int FrameStream(tQxVosMsgQueueHandle server_q, tQxVosMsgQueueHandle client_q, std::vector<char>* buf) {
    uint16_t port = 0;
    tQxWebSocketServerRequest server = {"127.0.0.1", 0, server_q, 524288};
    if (Qx_WebSocket_CreateServerOnPort(&server, &port) != kqx_ok) {
        fprintf(stderr, "server creation failed\n");
        return 1;
    }
    std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
    tQxWebSocketConnectRequest req = {url.c_str(), nullptr, nullptr, client_q, 0, 1u << 20};
    sQxWebSocket* client = Qx_WebSocket_Connect(&req);
    Event accepted = Wait(server_q);
    if (client == nullptr || accepted.accepted == nullptr || Wait(client_q).subtype != kqx_ws_event_connected) {
        fprintf(stderr, "frame connection failed\n");
        return 1;
    }
    std::vector<uint8_t> frame(kFrameBytes, 0x5A);
    const int kFrames = 300;
    int sent = 0;
    int received = 0;
    auto t0 = Clock::now();
    while (received < kFrames) {
        // At most a few frames in flight, as a presenting display would have.
        while (sent < kFrames && sent - received < 4 &&
               Qx_WebSocket_SendBinary(accepted.accepted, frame.data(), kFrameBytes) == kFrameBytes) {
            ++sent;
        }
        uint32_t n = 0;
        if (!QxBench_NextMessage(client_q, client, buf->data(), static_cast<uint32_t>(buf->size()), &n)) {
            fprintf(stderr, "frame stream stalled at %d frames\n", received);
            return 1;
        }
        if (n == kFrameBytes) {
            ++received;
        }
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    printf("control server frame stream: %.0f frames/s of %u bytes (%d frames)\n", received / s, kFrameBytes,
           received);
    return 0;
}

}  // namespace

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_sim_control_bench", &dir)) {
        return 1;
    }
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vos_Init(nullptr);
    tQxVosMsgQueueHandle touch_q = Qx_Vos_MsgQueueCreate("benchTouchQ", 64, 32);
    tQxVosMsgQueueHandle server_q = Qx_Vos_MsgQueueCreate("benchSrvQ", 64, 32);
    tQxVosMsgQueueHandle client_q = Qx_Vos_MsgQueueCreate("benchCliQ", 64, 32);
    Qx_WebSocket_Init();
    std::thread([] { Qx_WebSocket_Thread(nullptr); }).detach();
    std::vector<char> buf(1u << 20);
    int rc = TouchRoundTrip(touch_q, &buf);
    if (rc == 0) {
        rc = FrameStream(server_q, client_q, &buf);
    }
    fflush(stdout);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    _exit(rc);
}
