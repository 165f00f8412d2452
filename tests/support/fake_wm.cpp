/*
 * Models the display as two flags, on and always-on, changed by hook functions that FakeWm_Install
 * registers with the window manager service. Each request is counted even when it changes nothing,
 * and a repeated one answers kqx_wm_hidden.
 */
#include "tests/support/fake_wm.h"

#include <mutex>

#include "qx_private/qx_service/qx_service_wm_hooks.h"

namespace {
std::mutex g_mutex;
bool g_on = true;
bool g_aod = false;
tFakeWmCalls g_calls = {};
void (*g_on_off)() = nullptr;

eQxStatus prv_on() {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_calls.display_on;
    // Leaving always-on mode for full on is a change, so it answers kqx_ok.
    const bool already = g_on && !g_aod;
    g_on = true;
    g_aod = false;
    return already ? kqx_wm_hidden : kqx_ok;
}

eQxStatus prv_off() {
    void (*call)() = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_calls.display_off;
        // The callback is taken and cleared under the lock but run without it, so it may call the
        // fake again, and one it registers waits for the next display-off.
        call = g_on_off;
        g_on_off = nullptr;
    }
    if (call != nullptr) {
        call();
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Read after the callback, so this sees the state the callback left.
    const bool already = !g_on;
    g_on = false;
    g_aod = false;
    return already ? kqx_wm_hidden : kqx_ok;
}

eQxStatus prv_aod() {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_calls.enter_aod;
    const bool already = g_aod;
    g_on = true;
    g_aod = true;
    return already ? kqx_wm_hidden : kqx_ok;
}

bool prv_is_aod() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_aod;
}

const tQxServiceWmHooks kHooks = {prv_on, prv_off, prv_aod, prv_is_aod, nullptr, nullptr, nullptr};
}  // namespace

void FakeWm_Install() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_on = true;
        g_aod = false;
        g_calls = {};
        g_on_off = nullptr;
    }
    Qx_ServiceWm_SetHooks(&kHooks);
}

void FakeWm_Uninstall() { Qx_ServiceWm_SetHooks(nullptr); }

tFakeWmCalls FakeWm_Calls() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

bool FakeWm_IsOn() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_on;
}

bool FakeWm_IsAod() { return prv_is_aod(); }

void FakeWm_OnNextDisplayOff(void (*call)()) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_on_off = call;
}
