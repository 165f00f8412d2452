// The control server in the real build/quorix-sim, driven by a Python websocket
// client (tests/support/qx_ws_client.py) as a test tool drives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_ws_relay.h"

namespace {

std::string SimControlServerQuote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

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
        client->Command("{\"cmd\":\"send\",\"text\":" + SimControlServerQuote(json) + "}");
    }

    // The next text message from the server whose JSON has member key equal to value.
    static std::string WaitText(QxWsRelay* client, const std::string& key, const std::string& value) {
        std::string line = client->WaitFor([&](const std::string& l) {
            return QxWsRelay::Field(l, "ev") == "msg" && QxWsRelay::Field(QxWsRelay::Field(l, "text"), key) == value;
        });
        return QxWsRelay::Field(line, "text");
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

// One request and the member of its answer that a test looks at.
struct RequestCase {
    const char* name;
    const char* method;
    const char* params;
    const char* error_code;  // empty: the result must be null
    const char* error_message;
};

void ExpectAnswers(QxWsRelay* client, const RequestCase* cases, size_t count, int first_id) {
    for (size_t i = 0; i < count; ++i) {
        const RequestCase& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string id = std::to_string(first_id + static_cast<int>(i));
        client->Command(std::string("{\"cmd\":\"send\",\"text\":") +
                        SimControlServerQuote(std::string("{\"jsonrpc\":\"2.0\",\"id\":") + id + ",\"method\":\"" +
                                              c.method + "\",\"params\":" + c.params + "}") +
                        "}");
        std::string line = client->WaitFor([&](const std::string& l) {
            return QxWsRelay::Field(l, "ev") == "msg" && QxWsRelay::Field(QxWsRelay::Field(l, "text"), "id") == id;
        });
        std::string answer = QxWsRelay::Field(line, "text");
        ASSERT_FALSE(answer.empty());
        std::string error = QxWsRelay::Field(answer, "error");
        if (c.error_code[0] == '\0') {
            EXPECT_EQ("null", QxWsRelay::Field(answer, "result")) << answer;
        } else {
            EXPECT_EQ(c.error_code, QxWsRelay::Field(error, "code")) << answer;
            EXPECT_EQ(c.error_message, QxWsRelay::Field(error, "message")) << answer;
        }
    }
}

TEST_F(SimControlServer, InputRequests) {
    auto client = Connect();
    const RequestCase cases[] = {
        {"touch down", "input.touch", R"({"state":"down","location":{"x":"10","y":"20"}})", "", ""},
        {"touch up, numbers unquoted", "input.touch", R"({"state":"up","location":{"x":10,"y":20}})", "", ""},
        {"touch of no known state", "input.touch", R"({"state":"tap","location":{"x":1,"y":2}})", "-32603",
         "Internal Error"},
        {"touch without y", "input.touch", R"({"state":"down","location":{"x":1}})", "-32602",
         "Location y field missing or too long"},
        {"back pressed", "input.button", R"({"button":"back","pressed":"true"})", "", ""},
        {"back released", "input.button", R"({"button":"back","pressed":"false"})", "", ""},
        {"no such button", "input.button", R"({"button":"home","pressed":"true"})", "-32602",
         "Invalid button identifier"},
        {"pressed neither", "input.button", R"({"button":"back","pressed":"yes"})", "-32602",
         "Invalid pressed state"},
        {"display on", "display.update", R"({"on":"true"})", "", ""},
        {"display maybe", "display.update", R"({"on":"maybe"})", "-32602", "on field must be true or false"},
        {"null params", "input.touch", "null", "-32602", "State field missing or too long"},
    };
    ExpectAnswers(client.get(), cases, sizeof(cases) / sizeof(cases[0]), 100);
    EXPECT_TRUE(QxSim_WaitForOutput(s_sim, "WM touch 1 at 10,20", kLimitMs)) << s_sim->output;
    EXPECT_TRUE(QxSim_WaitForOutput(s_sim, "WM touch 2 at 10,20", kLimitMs)) << s_sim->output;
}

TEST_F(SimControlServer, SettingsPowerAndGoalRequests) {
    auto client = Connect();
    const char kAllSettings[] =
        R"({"distance":"metric","temperature":"C","speed":"metric","height":"metric","weight":"us",)"
        R"("bodyWeight":"stone","volume":"metric","airplaneModeEnabled":"false","vibrationEnabled":"true",)"
        R"("firstDayOfWeek":"1","clockDisplay":"24h","language":"EN-us","poolLength":25})";
    const RequestCase cases[] = {
        {"conflicting units", "usersettings.update", R"({"distance":"us","temperature":"C"})", "-32602",
         "Setting temperature conflicts with distance"},
        {"every setting", "usersettings.update", kAllSettings, "", ""},
        {"nested and quoted", "usersettings.update",
         R"({"units":{"distance":"us","temperature":"F","speed":"us","height":"us"},"weight":"metric",)"
         R"("bodyWeight":"metric","volume":"us","airplaneModeEnabled":"true","vibrationEnabled":"false",)"
         R"("firstDayOfWeek":"0","clockDisplay":"12h","language":"fr-fr","poolLength":"50"})",
         "", ""},
        {"metric weight, stone body weight", "usersettings.update",
         R"({"distance":"us","temperature":"F","speed":"us","height":"us","weight":"metric","bodyWeight":"stone"})",
         "-32602", "Setting bodyWeight conflicts with weight"},
        {"language form", "usersettings.update",
         R"({"distance":"us","temperature":"F","speed":"us","height":"us","weight":"us","bodyWeight":"us",)"
         R"("volume":"us","airplaneModeEnabled":"true","vibrationEnabled":"false","firstDayOfWeek":"0",)"
         R"("clockDisplay":"12h","language":"en_US","poolLength":25})",
         "-32602", "Language must be in form xx-yy"},
        {"half charged, charging", "power.update", R"({"chargeLevel":"0.5","chargerState":"charging"})", "", ""},
        {"over full", "power.update", R"({"chargeLevel":"1.5","chargerState":"charging"})", "-32603",
         "Internal Error"},
        {"below empty", "power.update", R"({"chargeLevel":"-0.5","chargerState":"charging"})", "-32603",
         "Internal Error"},
        {"charger state", "power.update", R"({"chargeLevel":"0.5","chargerState":"on"})", "-32602",
         "chargerState field not a valid state"},
        {"primary goal", "primarygoal.update", R"({"primaryGoal":"steps"})", "", ""},
        {"primary goal unknown", "primarygoal.update", R"({"primaryGoal":"floors"})", "-32602",
         "Primary Goal invalid value"},
        {"activity number", "useractivity.update", R"({"local":{"distance":"x"}})", "-32602",
         "distance field not a valid number"},
        {"message before open", "appcomm.messaging.message", R"({"payload":"aGk="})", "1",
         "Request to send message when transport not open"},
        {"messaging state", "appcomm.messaging.status", R"({"status":"half"})", "-32602",
         "Status field must be 'open' or 'closed'"},
        {"unknown sensor", "sensor.update", R"({"sensor":"sonar","readings":[]})", "-32602",
         "Unrecognized sensor type"},
        {"app not installed", "app.start", R"({"app":{"uuid":"00112233-4455-6677-8899-aabbccddeeff","buildID":"1"}})",
         "-32602", "Request to control app not installed in simulator"},
        {"app uuid", "app.stop", R"({"app":{"uuid":"xyz","buildID":"1"}})", "-32602", "App uuid field invalid"},
    };
    ExpectAnswers(client.get(), cases, sizeof(cases) / sizeof(cases[0]), 200);
}

TEST_F(SimControlServer, AppsStatusListsNoPreinstalledApplication) {
    auto client = Connect();
    Send(client.get(), R"({"jsonrpc":"2.0","id":300,"method":"apps.status"})");
    std::string answer = WaitText(client.get(), "id", "300");
    EXPECT_EQ("[]", QxWsRelay::Field(QxWsRelay::Field(answer, "result"), "apps")) << answer;
}

}  // namespace
