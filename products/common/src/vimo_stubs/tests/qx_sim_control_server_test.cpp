// The control server in the real build/quorix-sim, driven by a Python websocket
// client (tests/support/qx_ws_client.py) as a test tool drives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_ws_relay.h"

namespace {

constexpr int kLimitMs = 60000;
const char kStarting[] = "Simulator control server starting on 127.0.0.1:";

// One simulator for the suite; each test connects its own clients.
class SimControlServer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_sim = new QxSimProcess();
        ASSERT_TRUE(QxSim_Start(s_sim, {"--headless", "--simulator-control-port", "0"}, QxSimStdin::kPipe));
        ASSERT_TRUE(QxSim_WaitForOutput(s_sim, kStarting, kLimitMs)) << s_sim->output;
        QxSim_WaitForOutput(s_sim, "\n", 1000);
        size_t at = s_sim->output.find(kStarting) + sizeof(kStarting) - 1;
        s_port = atoi(s_sim->output.c_str() + at);
    }
    static void TearDownTestSuite() {
        delete s_sim;
        s_sim = nullptr;
    }
    void SetUp() override { ASSERT_GT(s_port, 0) << (s_sim != nullptr ? s_sim->output : ""); }

    static std::string Url() { return "ws://127.0.0.1:" + std::to_string(s_port) + "/"; }

    // A client that has connected.
    static std::unique_ptr<QxWsRelay> Connect() {
        auto client = std::make_unique<QxWsRelay>();
        EXPECT_TRUE(client->StartClient(Url()));
        EXPECT_FALSE(client->WaitEvent("open").empty());
        return client;
    }

    static void Send(QxWsRelay* client, const std::string& json) {
        client->Command("{\"cmd\":\"send\",\"text\":" + Quote(json) + "}");
    }

    // The next text message from the server whose JSON has member key equal to value.
    static std::string WaitText(QxWsRelay* client, const std::string& key, const std::string& value) {
        std::string line = client->WaitFor([&](const std::string& l) {
            return QxWsRelay::Field(l, "ev") == "msg" && QxWsRelay::Field(QxWsRelay::Field(l, "text"), key) == value;
        });
        return QxWsRelay::Field(line, "text");
    }

    static std::string Quote(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        return out + "\"";
    }

    static QxSimProcess* s_sim;
    static int s_port;
};

QxSimProcess* SimControlServer::s_sim = nullptr;
int SimControlServer::s_port = 0;

const char kCapabilities[] =
    "{\"displayDimensions\":{\"w\":336,\"h\":336},\"capabilities\":{\"protocol\":{\"maxMessageSize\":524288},"
    "\"display\":{\"imageFormat\":\"ARGB8888\",\"variableBrightness\":true,\"onOff\":true},\"gps\":true,"
    "\"barometer\":true,\"accelerometer\":true,\"gyroscope\":true,\"orientation\":true,\"hrm\":true,"
    "\"bodypresence\":true}}";

TEST_F(SimControlServer, InitializeAnswersCapabilitiesThenBridgeAndDisplayState) {
    auto client = Connect();
    Send(client.get(), R"({"jsonrpc":"2.0","id":7,"method":"initialize","params":{}})");
    std::string answer = WaitText(client.get(), "id", "7");
    EXPECT_EQ(kCapabilities, QxWsRelay::Field(answer, "result")) << answer;
    std::string bridge = WaitText(client.get(), "method", "devbridge.status");
    EXPECT_EQ("disconnected", QxWsRelay::Field(bridge, "status")) << bridge;
    std::string display = WaitText(client.get(), "method", "display.status");
    EXPECT_EQ("false", QxWsRelay::Field(display, "aodActive")) << display;
    EXPECT_FALSE(QxWsRelay::Field(display, "brightness").empty()) << display;
}

TEST_F(SimControlServer, InitializeWithoutParamsIsInvalid) {
    auto client = Connect();
    Send(client.get(), R"({"jsonrpc":"2.0","id":3,"method":"initialize"})");
    std::string answer = WaitText(client.get(), "id", "3");
    EXPECT_EQ("-32602", QxWsRelay::Field(QxWsRelay::Field(answer, "error"), "code")) << answer;
}

TEST_F(SimControlServer, UnknownMethodsAndClientNotificationsAreNotFound) {
    auto client = Connect();
    Send(client.get(), R"({"jsonrpc":"2.0","id":4,"method":"no.such"})");
    std::string answer = WaitText(client.get(), "id", "4");
    EXPECT_EQ("-32601", QxWsRelay::Field(QxWsRelay::Field(answer, "error"), "code")) << answer;
    Send(client.get(), R"({"jsonrpc":"2.0","method":"hello","params":{}})");
    answer = WaitText(client.get(), "id", "null");
    EXPECT_EQ("-32601", QxWsRelay::Field(QxWsRelay::Field(answer, "error"), "code")) << answer;
}

// The replaced client's close must not end the newer one.
TEST_F(SimControlServer, SecondClientReplacesTheFirstAndStays) {
    auto first = Connect();
    auto second = Connect();
    EXPECT_FALSE(first->WaitEvent("closed").empty());
    Send(second.get(), R"({"jsonrpc":"2.0","id":11,"method":"no.such"})");
    EXPECT_FALSE(WaitText(second.get(), "id", "11").empty());
    // The second client's own close ends it; a third is served afresh.
    second->Command(R"({"cmd":"close"})");
    EXPECT_FALSE(second->WaitEvent("closed").empty());
    auto third = Connect();
    Send(third.get(), R"({"jsonrpc":"2.0","id":12,"method":"no.such"})");
    EXPECT_FALSE(WaitText(third.get(), "id", "12").empty());
}

// A web page's handshake carries an Origin: it must not drive the simulator.
TEST_F(SimControlServer, HandshakeWithAnOriginIsRefused) {
    QxWsRelay page;
    ASSERT_TRUE(page.StartClient(Url(), "http://example.invalid"));
    std::string event = page.WaitFor([](const std::string& l) {
        std::string ev = QxWsRelay::Field(l, "ev");
        return ev == "refused" || ev == "open";
    });
    EXPECT_EQ("refused", QxWsRelay::Field(event, "ev")) << event;
    auto tool = Connect();
    Send(tool.get(), R"({"jsonrpc":"2.0","id":5,"method":"no.such"})");
    EXPECT_FALSE(WaitText(tool.get(), "id", "5").empty());
}

}  // namespace
