// The window manager's own cost of a frame: ticks, snapshot, occlusion, paint
// messages and their answers from owner threads that paint nothing, with 1, 3
// and 6 windows (the desktop included), every window invalidated whole each
// frame. Then the latency from an invalidation to the presented frame through
// the real GUI loop, with a stand-in window shell that posts its redraw tick as
// soon as the window manager switches the ticks on (the shell's own 33 ms rhythm
// is left out).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"

using Clock = std::chrono::steady_clock;

static constexpr uint32_t kWarmup = 200;
static constexpr uint32_t kFrames = 3000;
static constexpr uint32_t kLatencyRounds = 1000;

static double prv_percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

static void prv_composition() {
    QxWmTest_StartHere();
    std::vector<std::unique_ptr<QxWmFakeOwner>> owners;
    std::vector<tQxWmHandle> windows = {Qx_WM_GetDesktopWindow()};
    const uint32_t counts[] = {1, 3, 6};
    for (uint32_t total : counts) {
        while (windows.size() < total) {
            owners.push_back(std::make_unique<QxWmFakeOwner>());
            int16_t offset = static_cast<int16_t>(20 * windows.size());
            windows.push_back(owners.back()->Create(QxWmTest_Rect(offset, offset, 200, 200)));
        }
        std::vector<double> us;
        for (uint32_t i = 0; i < kWarmup + kFrames; ++i) {
            for (tQxWmHandle w : windows) {
                Qx_WM_InvalidateRect(w, nullptr, 0);
            }
            Clock::time_point start = Clock::now();
            QxWmTest_Frame();
            if (i >= kWarmup) {
                us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        }
        std::printf("frame composition, %u window%s: median %.1f us, p99 %.1f us (aim < 2000 us)\n", total,
                    total == 1 ? "" : "s", prv_percentile(us, 0.5), prv_percentile(us, 0.99));
    }
}

static void prv_latency() {
    QxWmTest_StartLoop(false);
    QxWmFakeOwner owner;
    tQxWmHandle w = owner.Create(QxWmTest_Rect(0, 0, 200, 200));
    std::atomic<bool> done{false};
    // The stand-in shell: a redraw tick as soon as the switch is on.
    std::thread shell([&done] {
        while (!done.load()) {
            if (Qx_ServiceSdl_IsDisplayOn()) {
                WM_DisplayStateCallback(1);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    QxWmTest_WaitLoopIdle();
    std::vector<double> us;
    for (uint32_t i = 0; i < kWarmup + kLatencyRounds; ++i) {
        QxWmTest_WaitLoopIdle();
        uint32_t presents = QxWmTestShell::presents.load();
        Clock::time_point start = Clock::now();
        Qx_WM_InvalidateRect(w, nullptr, 0);
        while (QxWmTestShell::presents.load() == presents) {
            std::this_thread::yield();
        }
        if (i >= kWarmup) {
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    done.store(true);
    shell.join();
    std::printf("invalidate to present (without the shell's 33 ms rhythm): median %.1f us, p99 %.1f us\n",
                prv_percentile(us, 0.5), prv_percentile(us, 0.99));
}

int main() {
    // Each half starts its own window manager: the first in a child process.
    pid_t child = fork();
    if (child == 0) {
        prv_composition();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    prv_latency();
    std::fflush(stdout);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}
