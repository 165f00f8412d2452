// Presenting one frame while the control server streams the display: present,
// read-back of the 1344 x 1344 device frame and its 4 x 4 averaging to 336 x 336.
// The stream sends every frame, so this is the per-frame cost of streaming.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_sim_control_server.h"

static double prv_median_ms(bool streaming, int frames) {
    FakeSimControl_SetStreaming(streaming);
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        Qx_ServiceSdl_ClearFrame((i % 255) / 255.0f, 0.5f, 0.25f);
        const auto start = std::chrono::steady_clock::now();
        Qx_ServiceSdl_UpdateDisplay(nullptr);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int main() {
    Qx_Vos_Init(nullptr);
    if (Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, true) != kqx_ok) {
        fprintf(stderr, "window could not be opened\n");
        return 1;
    }
    const int frames = 200;
    prv_median_ms(true, 10);  // warm up
    const double plain = prv_median_ms(false, frames);
    const uint32_t sent_before = FakeSimControl_FramesSent();
    const double streamed = prv_median_ms(true, frames);
    printf("window present only: %.2f ms/frame (median of %d)\n", plain, frames);
    printf(
        "window present + read-back + 4x4 down-scaling of 1344x1344: %.2f ms/frame (median of %d, %u frames "
        "streamed; aim < 2 ms)\n",
        streamed, frames, FakeSimControl_FramesSent() - sent_before);
    return 0;
}
