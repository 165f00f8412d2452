// A screenshot over the developer bridge on the device side: the display frame
// written to the raw file, the answer, the PPM header and 58 "io.write"
// messages of base64 pixels handed to the endpoint, then the finalize. The
// websocket itself is measured by its own bench. The capture reads the frame
// back at the next presentation, which this program's main thread gives as the
// simulator's window loop does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_system/qx_jsonrpc.h"
#include "qx_private/qx_system/qxsys_devbridge_debug.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

uint64_t g_bytes = 0;
uint32_t g_messages = 0;
bool g_finalized = false;

void prv_send(tQxJsonRpcCtx*, const char* message, uint32_t length, void*) {
    g_bytes += length;
    ++g_messages;
    g_finalized = g_finalized || strstr(message, "app.screenshot.stream.finalize") != nullptr;
}

int32_t prv_request(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params, uint32_t length,
                    void* user) {
    bool handled = false;
    return Qx_DeveloperBridgeProtocol_HandleDebugRequest(ep, id, method, params, length, user, &handled);
}

}  // namespace

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_devbridge_screenshot_bench", &dir)) {
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Qx_Vos_Init(nullptr);
    if (Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, true) != kqx_ok) {
        fprintf(stderr, "window could not be opened\n");
        return 1;
    }
    Qx_ServiceSdl_ClearFrame(0.2f, 0.5f, 0.8f);
    Qx_ServiceSdl_UpdateDisplay(nullptr);

    tQxDevBridgeContext ctx = {1, Qx_Json_ReadField, QX_DEVBRIDGE_FLAG_INITIALIZED};
    static char value[QX_DEVBRIDGE_BUFFER_SIZE];
    static char params[QX_DEVBRIDGE_BUFFER_SIZE];
    tQxJsonRpcTemplate tmpl = {prv_request, nullptr, nullptr, nullptr, prv_send, &ctx};
    tQxJsonRpcCtx* ep = Qx_JsonRpc_Create(&tmpl, &ctx.reader, value, params, sizeof(value));
    const std::string request =
        R"({"jsonrpc":"2.0","method":"app.screenshot.stream.capture","params":{"stream":1,"imageFormat":"P6.sRGB"},)"
        R"("id":3})";

    constexpr int kRuns = 30;
    std::vector<double> ms;
    for (int i = 0; i <= kRuns; ++i) {
        g_bytes = 0;
        g_messages = 0;
        g_finalized = false;
        std::atomic<bool> done{false};
        double took = 0;
        std::thread bridge([&] {
            const auto start = std::chrono::steady_clock::now();
            Qx_JsonRpc_Receive(ep, request.c_str(), static_cast<uint32_t>(request.size()));
            took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            done = true;
        });
        while (!done) {
            Qx_ServiceSdl_UpdateDisplay(nullptr);
        }
        bridge.join();
        if (!g_finalized) {
            fprintf(stderr, "the capture did not finalize\n");
            return 1;
        }
        if (i > 0) {  // the first run warms the file system and the encoder
            ms.push_back(took);
        }
    }
    std::sort(ms.begin(), ms.end());
    printf("bridge screenshot 336x336, capture to finalize: %.2f ms (median of %d; %u messages, %llu bytes sent)\n",
           ms[ms.size() / 2], kRuns, g_messages, static_cast<unsigned long long>(g_bytes));
    Qx_JsonRpc_Destroy(ep);
    return 0;
}
