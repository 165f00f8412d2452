// The console's "js" menu in the real build/quorix-sim --headless: an engineer
// points the developer bridge at a relay (Python's websockets) and reads its
// state back; the JavaScript rows answer as they must with no application.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_ws_relay.h"

namespace {

const char kBanner[] = "Press ? anytime for help";
const char kPrompt[] = "\r\nmfgtst $ ";
// Upper bounds only: a loaded machine makes the runs slower, never different.
const int kStartMs = 60000;
const int kReplyMs = 60000;

void Type(QxSimProcess* sim, const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(sim->stdin_fd, bytes.data(), bytes.size()));
}

void StartConsole(QxSimProcess* sim) {
    ASSERT_TRUE(QxSim_Start(sim, {"--headless"}, QxSimStdin::kPipe, {"QX_DEVBRIDGE_AUTHORIZATION=Bearer sim-test"}));
    ASSERT_TRUE(QxSim_WaitForOutput(sim, kBanner, kStartMs)) << sim->output;
    ASSERT_TRUE(QxSim_WaitForOutput(sim, kPrompt, kStartMs)) << sim->output;
    QxSim_WaitForQuiet(sim, 1000, kStartMs);
}

TEST(JsConsole, BridgeConnectsToARelayAndReportsItsState) {
    QxWsRelay relay;
    ASSERT_TRUE(relay.Start());
    QxSimProcess sim;
    StartConsole(&sim);
    Type(&sim, "js bridge status\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Bridge Status: Disconnected", kReplyMs)) << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Bridge URL: wss://", kReplyMs)) << sim.output;

    Type(&sim, "js bridge connect " + relay.Url("/x") + "\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Debug bridge started", kReplyMs)) << sim.output;
    std::string hs = relay.WaitEvent("handshake");
    ASSERT_FALSE(hs.empty());
    EXPECT_EQ(QxWsRelay::Field(QxWsRelay::Field(hs, "headers"), "Authorization"), "Bearer sim-test");
    EXPECT_EQ(sim.output.find("Bearer sim-test"), std::string::npos) << "the credential is never logged";
    ASSERT_FALSE(relay.WaitEvent("open").empty());

    relay.Command(R"({"cmd":"send","text":"{\"jsonrpc\":\"2.0\",\"method\":\"initialize\",)"
                  R"(\"params\":{\"additionalEncodings\":[\"none\"]},\"id\":1}"})");
    ASSERT_FALSE(relay.WaitEvent("msg").empty());
    // The bridge moves to Initialized once the answer is out; ask until it shows.
    bool initialized = false;
    for (int i = 0; i < 20 && !initialized; ++i) {
        Type(&sim, "js bridge status\n");
        initialized = QxSim_WaitForOutput(&sim, "Bridge Status: Initialized", 500);
    }
    ASSERT_TRUE(initialized) << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Bridge URL: " + relay.Url("/x"), kReplyMs)) << sim.output;

    Type(&sim, "js bridge connect\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Already connected <4>", kReplyMs)) << sim.output;
    // Everything the connect and the handshake logged is in by now.
    EXPECT_EQ(sim.output.find("Bearer sim-test"), std::string::npos) << "the credential is never logged";
    EXPECT_EQ(sim.output.find("APP_HOST"), std::string::npos) << "no handshake header is logged";
    // The websocket library's own lines carry a level letter: only E and W may show.
    for (const char* level : {"] N: ", "] I: ", "] D: ", "] H: "}) {
        EXPECT_EQ(sim.output.find(level), std::string::npos) << level << "\n" << sim.output;
    }

    Type(&sim, "js bridge log\n");
    std::string msg = relay.WaitEvent("msg");
    EXPECT_NE(QxWsRelay::Field(msg, "text").find("\"method\":\"console.message\""), std::string::npos) << msg;

    Type(&sim, "js bridge disconnect\n");
    EXPECT_FALSE(relay.WaitEvent("closed").empty());
}

TEST(JsConsole, ConnectRefusesAUrlThatIsNotAWebsocket) {
    QxSimProcess sim;
    StartConsole(&sim);
    Type(&sim, "js bridge connect http://127.0.0.1/x\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "usage: connect [URL]", kReplyMs)) << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "If no server specified, will re-use last specified.", kReplyMs));
    Type(&sim, "js bridge status\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Bridge Status: Disconnected", kReplyMs)) << sim.output;
}

TEST(JsConsole, JavascriptRowsAnswerWithoutAnApplication) {
    QxSimProcess sim;
    StartConsole(&sim);
    // At the home screen the system application is in front, which is no
    // JavaScript application.
    Type(&sim, "js repl\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Currently running app is not a JS app\r\n", kReplyMs)) << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "*dat,FAIL,3\r\n", kReplyMs)) << sim.output;
    EXPECT_EQ(std::string::npos, sim.output.find("No currently running app")) << sim.output;
    Type(&sim, "js version\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "JS SDK Version Version: 8.2.0", kReplyMs)) << sim.output;
    Type(&sim, "js bridge log\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Not connected to Debugger", kReplyMs)) << sim.output;
    Type(&sim, "js services list\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "*dat,PASS\r\n", kReplyMs)) << sim.output;
}

}  // namespace
