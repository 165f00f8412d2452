// The control server's frame path in the test's own process: the server's two
// threads on the real websocket transport, a Python client, and frames of known
// colours handed to the server as the window shell hands them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server.h"
#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_ws_relay.h"

namespace {

constexpr uint32_t kServerStages = (1u << kqx_init_stage_sim_control) | (1u << kqx_init_stage_sim_control_notif);

class SimControlServerFrames : public testing::Test {
protected:
    // The services and the server's threads start once per process, as in the
    // simulator (a second start is a fault their tables report); they serve
    // every later run of the suite (--gtest_repeat) too.
    static void SetUpTestSuite() {
        static bool started = false;
        if (started) {
            return;
        }
        started = true;
        QxTestPkgEnv_Init();
        QxTestPkgEnv_StartAppmgr();
        Qxsys_InitTracking_Init();
        ASSERT_EQ(kqx_ok, Qx_ServiceDisplay_Init());
        Qx_ServiceSensorHub_Init();
        ASSERT_EQ(kqx_ok, Qx_AppData_Init());
        Qx_AppComm_Init();
        ASSERT_EQ(kqx_ok, Qx_WebSocket_Init());
        // The threads run until the process ends, as in the simulator.
        std::thread([] { Qx_WebSocket_Thread(nullptr); }).detach();
        std::thread([] { Qx_SimControlServer_Thread(nullptr); }).detach();
        std::thread([] { Qx_SimControlServer_NotifyThread(nullptr); }).detach();
        ASSERT_EQ(kqx_ok, Qxsys_InitTracking_WaitMaskTimeout(kServerStages, 60000));
        ASSERT_EQ(kqx_ok, Qx_SimControlServer_Start("127.0.0.1", 0));
    }

    static std::string Url() { return "ws://127.0.0.1:" + std::to_string(Qx_SimControlServer_GetPort()) + "/"; }
};

bool IsFrame(const std::string& line) {
    return QxWsRelay::Field(line, "ev") == "msg" && QxWsRelay::Field(line, "text").empty();
}

// A frame of red, green, blue, 255 pixels of one colour.
std::vector<uint8_t> Frame(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels(QX_SIMCTL_FRAME_BYTES);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    return pixels;
}

TEST_F(SimControlServerFrames, EachFrameAfterInitializeReachesTheClientBlueGreenRedAlpha) {
    QxWsRelay client;
    ASSERT_TRUE(client.StartClient(Url()));
    ASSERT_FALSE(client.WaitEvent("open").empty());
    // The window shell streams only once the client has said "initialize".
    const std::vector<uint8_t> orange = Frame(0xF0, 0x80, 0x10);
    const std::vector<uint8_t> teal = Frame(0x00, 0x80, 0x80);
    for (int i = 0; i < 50 && Qx_SimControlServer_GetChannelState() != kqx_simctl_client_connected; ++i) {
        client.Next(100);
    }
    ASSERT_EQ(kqx_simctl_client_connected, Qx_SimControlServer_GetChannelState());
    client.Command(R"({"cmd":"send","text":"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}"})");
    std::string answer =
        client.WaitFor([](const std::string& l) { return QxWsRelay::Field(QxWsRelay::Field(l, "text"), "id") == "1"; });
    ASSERT_FALSE(answer.empty());
    ASSERT_EQ(kqx_simctl_streaming_frames, Qx_SimControlServer_GetChannelState());

    const struct {
        const std::vector<uint8_t>* pixels;
        const char* head;  // the first four pixels as the client reads them
    } frames[] = {
        {&orange, "1080f0ff1080f0ff1080f0ff1080f0ff"},
        {&teal, "808000ff808000ff808000ff808000ff"},
    };
    for (const auto& f : frames) {
        ASSERT_EQ(kqx_ok, Qx_SimControlServer_SendFrame(f.pixels->data(), f.pixels->size()));
        std::string frame = client.WaitFor(IsFrame);
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ("451584", QxWsRelay::Field(frame, "len"));
        EXPECT_EQ(f.head, QxWsRelay::Field(frame, "head"));
        EXPECT_EQ("true", QxWsRelay::Field(frame, "uniform"));
    }
    // A frame larger than the display is refused, not cut.
    std::vector<uint8_t> too_big(QX_SIMCTL_FRAME_BYTES + 4, 0);
    EXPECT_EQ(kqx_invalid_param, Qx_SimControlServer_SendFrame(too_big.data(), too_big.size()));
}

}  // namespace
