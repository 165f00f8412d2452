/*
 * Takes the window shell's frames through two callbacks, one saying whether a client is streaming
 * and one receiving the pixels, and keeps the newest frame with its size and a running count.
 */
#include "tests/support/fake_sim_control_server.h"

#include <atomic>
#include <mutex>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"

namespace {
std::atomic<bool> s_streaming{false};
std::atomic<uint32_t> s_frames{0};
std::atomic<uint64_t> s_bytes{0};
std::mutex s_mutex;
std::vector<uint8_t> s_last;

bool prv_streaming() { return s_streaming.load(); }

eQxStatus prv_send_frame(const uint8_t* pixels, uint64_t byte_count) {
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_last.assign(pixels, pixels + byte_count);
    }
    // The count rises after the copy is complete, so a test that sees the new count finds this
    // frame, or a later one, in FakeSimControl_LastFrame.
    ++s_frames;
    s_bytes = byte_count;
    return kqx_ok;
}
}  // namespace

// Takes the window shell's display stream, as start-up hands it to the control server.
void FakeSimControl_SetStreaming(bool streaming) {
    s_streaming = streaming;
    Qx_ServiceSdl_SetFrameStream(prv_streaming, prv_send_frame);
}
uint32_t FakeSimControl_FramesSent() { return s_frames.load(); }
uint64_t FakeSimControl_LastByteCount() { return s_bytes.load(); }

std::vector<uint8_t> FakeSimControl_LastFrame() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_last;
}
