// The control server as a test tool meets it: the real binary on port 0, a
// client of this process's own transport sending "input.touch" and waiting for
// each answer, back to back and then one at a time after a pause; the same
// simulator at rest with its display on and off (its processor time, resident
// memory and threads) and in the seconds after an application ends; then the frame stream's
// ceiling, 451584-byte binary messages from a server connection to a client
// over loopback.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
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
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_zip.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kFrameBytes = 336 * 336 * 4;

using Event = QxBenchWsEvent;

Event Wait(tQxVosMsgQueueHandle q, int32_t timeout_ms = 10000) { return QxBench_WaitWs(q, timeout_ms); }

// Waits for the text message that answers id; false on a stall.
bool WaitAnswer(tQxVosMsgQueueHandle q, sQxWebSocket* ws, const std::string& id, std::vector<char>* buf,
                std::string* answer = nullptr) {
    uint32_t n = 0;
    while (QxBench_NextMessage(q, ws, buf->data(), static_cast<uint32_t>(buf->size()), &n)) {
        std::string text(buf->data(), n);
        if (text.find("\"id\":" + id + "}") != std::string::npos) {
            if (answer != nullptr) {
                *answer = std::move(text);
            }
            return true;
        }
    }
    return false;
}

// Takes whatever the simulator has logged so far without waiting for more:
// the timed rounds run back to back, with no pause of the reader's making.
void TakeLogged(QxSimProcess* sim) {
    char chunk[65536];
    while (sim->output_fd >= 0) {
        struct pollfd pfd = {sim->output_fd, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0) {
            return;
        }
        const ssize_t n = read(sim->output_fd, chunk, sizeof(chunk));
        if (n <= 0) {
            return;
        }
        sim->output.append(chunk, static_cast<size_t>(n));
    }
}

// One "input.touch" request and its answer: the time in microseconds, or a
// negative figure when no answer came.
double TouchOnce(tQxVosMsgQueueHandle q, sQxWebSocket* client, int id_number, std::vector<char>* buf) {
    const std::string id = std::to_string(id_number);
    const std::string text = R"({"jsonrpc":"2.0","id":)" + id +
                             R"(,"method":"input.touch","params":{"state":"move","location":{"x":10,"y":20}}})";
    const auto t0 = Clock::now();
    Qx_WebSocket_SendText(client, text.data(), static_cast<uint32_t>(text.size()));
    if (!WaitAnswer(q, client, id, buf)) {
        fprintf(stderr, "input.touch %s got no answer\n", id.c_str());
        return -1.0;
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// A line of /proc/<pid>/status ("VmRSS", "Threads") as a number.
long long StatusField(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size() + 1, name + ":") == 0) return atoll(line.c_str() + name.size() + 1);
    }
    return -1;
}

// One request and its answer; false when no answer came.
bool Ask(tQxVosMsgQueueHandle q, sQxWebSocket* client, std::vector<char>* buf, int id, const std::string& method,
         const std::string& params) {
    const std::string text =
        R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + R"(","params":)" + params + "}";
    Qx_WebSocket_SendText(client, text.data(), static_cast<uint32_t>(text.size()));
    std::string answer;
    if (!WaitAnswer(q, client, std::to_string(id), buf, &answer)) {
        fprintf(stderr, "%s got no answer\n", method.c_str());
        return false;
    }
    if (answer.find("\"error\"") != std::string::npos) {
        fprintf(stderr, "%s was refused: %s\n", method.c_str(), answer.c_str());
        return false;
    }
    return true;
}

// Processor time (nanoseconds) every thread of the process has run so far, from
// the scheduler's own counts, finer than the clock ticks of /proc/<pid>/stat,
// and how many times its threads were switched in (each wake-up of a sleeping
// thread is one; a figure that the machine's load does not change, unlike the
// time each wake-up costs).
struct RunCounts {
    long long ns = -1;
    long long switches = -1;
};

RunCounts ProcessRunCounts(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    RunCounts total;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(entry.path() / "schedstat");
        long long ns = 0;
        if (in >> ns) {
            total.ns = (total.ns < 0 ? 0 : total.ns) + ns;
        }
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                total.switches = (total.switches < 0 ? 0 : total.switches) + atoll(line.c_str() + line.find(':') + 1);
            }
        }
    }
    // A thread that ends takes its counts with it: a window in which one ends
    // reads low.
    return total;
}

// The simulator's processor use over about seconds s, in percent of one core,
// and its threads' wake-ups a second (negative when the figures cannot be read).
double CpuPercent(QxSimProcess* sim, int seconds, double* wakes_per_s = nullptr) {
    const RunCounts before = ProcessRunCounts(sim->pid);
    const auto t0 = Clock::now();
    for (int i = 0; i < seconds; ++i) QxSim_Drain(sim, 1000);
    const RunCounts after = ProcessRunCounts(sim->pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (before.ns < 0 || after.ns < 0 || wall <= 0) {
        return -1;
    }
    if (wakes_per_s != nullptr) {
        *wakes_per_s = before.switches < 0 || after.switches < 0
                           ? -1
                           : static_cast<double>(after.switches - before.switches) / wall;
    }
    return 100.0 * static_cast<double>(after.ns - before.ns) / 1e9 / wall;
}

// The simulator at rest: with its display on, then off (turned off over the
// control server), a few seconds to settle before each; then a small
// application installed, started and ended, and the seconds after its end,
// with the display on again (an application's end wakes it).
int AtRest(QxSimProcess* sim, tQxVosMsgQueueHandle q, sQxWebSocket* client, std::vector<char>* buf) {
    // The touches answered so far may still be on their way to the window
    // manager, and a touch wakes the display: they go first.
    QxSim_Drain(sim, 1500);
    // The display stays on through the measuring once woken, as for a person
    // who has just touched it, whatever the hour: the longest delay, and the
    // schedules that follow the hour of the day out of the way.
    for (const char* line :
         {"settings set backlight_delay 96 234", "settings sleep_s 0", "settings sleep 0", "settings aod_oh 0"}) {
        if (QxSim_RunConsoleLineToPrompt(sim, line, 10000).empty()) {
            fprintf(stderr, "\"%s\" was not taken\n", line);
            return 1;
        }
    }
    if (!Ask(q, client, buf, 900001, "display.update", R"({"on":"true"})")) {
        return 1;
    }
    QxSim_Drain(sim, 2000);
    constexpr int kSeconds = 10;
    double on_wakes = 0;
    const double on = CpuPercent(sim, kSeconds, &on_wakes);
    if (!Ask(q, client, buf, 900002, "display.update", R"({"on":"false"})")) {
        return 1;
    }
    QxSim_Drain(sim, 3000);
    double off_wakes = 0;
    const double off = CpuPercent(sim, kSeconds, &off_wakes);
    if (on < 0 || off < 0) {
        fprintf(stderr, "no processor figures for the simulator\n");
        return 1;
    }
    printf(
        "headless simulator at rest: display on %.2f %%, display off %.2f %% of one core over %d s each "
        "(aim < 1 %%; %.0f and %.0f thread wake-ups a second), %lld MB resident, %lld threads\n",
        on, off, kSeconds, on_wakes, off_wakes, StatusField(sim->pid, "VmRSS") / 1024,
        StatusField(sim->pid, "Threads"));
    // A small application of one view, installed at the console.
    const std::string uuid = "0123abcd-0000-4000-8000-0000000be4c0";
    const std::string manifest = R"({"uuid": ")" + uuid +
                                 R"(", "name": "Rest", "buildId": "0x2a", "apiVersion": "8.2.0", "appType": "app",)"
                                 R"( "main": "index.js", "svgMain": "resources/index.view",)"
                                 R"( "svgWidgets": "resources/widgets.defs"})";
    const std::string package =
        QxTestZip_Build({{"manifest.json", manifest},
                         {"index.js", "var document = require(\"document\");\n"},
                         {"resources/index.view",
                          "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                          "<rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#0000FF\"/></svg>"},
                         {"resources/widgets.defs", "<svg></svg>"}});
    const std::string path = sim->root + "/rest.zip";
    std::ofstream(path, std::ios::binary) << package;
    const std::string installed = QxSim_RunConsoleLine(sim, "apps install " + path, 60000);
    if (installed.find("*dat,PASS") == std::string::npos) {
        const size_t from = sim->output.rfind("apps install");
        fprintf(stderr, "the application did not install:\n%s\n",
                sim->output.substr(from == std::string::npos ? 0 : from).c_str());
        return 1;
    }
    QxSim_Drain(sim, 2000);
    const std::string app = R"({"app":{"uuid":")" + uuid + R"(","buildID":"0x2a"}})";
    if (!Ask(q, client, buf, 900003, "app.start", app)) {
        return 1;
    }
    QxSim_Drain(sim, 3000);
    if (!Ask(q, client, buf, 900004, "app.stop", app)) {
        return 1;
    }
    std::string seconds;
    int settled = -1;
    for (int s = 0; s < 15; ++s) {
        const double p = CpuPercent(sim, 1);
        char one[16];
        snprintf(one, sizeof(one), "%s%.1f", s == 0 ? "" : " ", p);
        seconds += one;
        settled = p >= 1.0 ? -1 : settled < 0 ? s : settled;
    }
    char verdict[64];
    if (settled < 0) {
        snprintf(verdict, sizeof(verdict), "not under 1 %% by second %d", 14);
    } else {
        snprintf(verdict, sizeof(verdict), "under 1 %% from second %d on", settled);
    }
    printf("after an application ends, each second's %% of one core: %s; %s (aim: within 5 s)\n", seconds.c_str(),
           verdict);
    return 0;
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
            TakeLogged(&sim);  // the simulator's log must not fill its pipe
        }
        const double t = TouchOnce(q, client, i + 1, buf);
        if (t < 0) {
            return 1;
        }
        if (i >= kWarmUp) {
            us.push_back(t);
        }
    }
    std::sort(us.begin(), us.end());
    printf("control server input.touch round trip: p50 %.1f us, p99 %.1f us (%d rounds; aim p99 < 500 us)\n",
           us[us.size() / 2], us[us.size() * 99 / 100], kRounds);
    // A tool that taps now and then finds every thread on the way asleep and
    // the processors idle: each such touch on its own, after 20 ms of quiet.
    const int kAfterPause = 100;
    std::vector<double> paused;
    for (int i = 0; i < kAfterPause; ++i) {
        TakeLogged(&sim);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double t = TouchOnce(q, client, kRounds + kWarmUp + i + 1, buf);
        if (t < 0) {
            return 1;
        }
        paused.push_back(t);
    }
    std::sort(paused.begin(), paused.end());
    printf("control server input.touch after 20 ms of quiet: p50 %.1f us, p90 %.1f us (%d touches)\n",
           paused[paused.size() / 2], paused[paused.size() * 9 / 10], kAfterPause);
    const int rc = AtRest(&sim, q, client, buf);
    Qx_WebSocket_Close(client);
    return rc;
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
    printf("control server frame stream: %.0f frames/s of %u bytes (%d frames)\n", received / s, kFrameBytes, received);
    return 0;
}

}  // namespace

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_sim_control_bench", &dir)) {
        return 1;
    }
    // The simulator's root is made in the benchmark's own folder, fresh each
    // run, so no run starts on what an earlier one installed.
    QxTest_SetWorkDir(dir);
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
