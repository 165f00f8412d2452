// The control server in the real build/quorix-sim, driven by a Python websocket
// client (tests/support/qx_ws_client.py) as a test tool drives it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_zip.h"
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
        if (!QxSim_Start(s_sim, {"--headless", "--simulator-control-port", "0"}, QxSimStdin::kPipe) ||
            !QxSim_WaitForOutput(s_sim, kStarting, kLimitMs)) {
            const bool ended = QxSim_WaitExit(s_sim, 5000);
            s_setup_error = "the simulator did not start its control server (" +
                            (ended ? "ended with " + std::to_string(s_sim->status) : std::string("running")) + "):\n" +
                            s_sim->output;
            return;
        }
        QxSim_WaitForOutput(s_sim, "\n", 1000);
        size_t at = s_sim->output.find(kStarting) + sizeof(kStarting) - 1;
        s_port = atoi(s_sim->output.c_str() + at);
        // The default night schedule turns sleep mode on by the host's hour, and
        // its indicator changes the screen: without the schedule the watch looks
        // the same at any hour. The console is typed at once the start-up lines
        // of other threads are out, as a user would.
        if (!QxSim_WaitForOutput(s_sim, "mfgtst $ ", kLimitMs)) {
            s_setup_error = "no console prompt:\n" + s_sim->output;
            return;
        }
        QxSim_WaitForQuiet(s_sim, 1000, kLimitMs);
        const std::string unscheduled = QxSim_RunConsoleLine(s_sim, "settings sleep_s 0", kLimitMs);
        const std::string awake = QxSim_RunConsoleLine(s_sim, "settings sleep 0", kLimitMs);
        if (unscheduled.find("*hdr,sleep_status,sleep_start,sleep_end|*dat,OFF,") == std::string::npos ||
            awake.find("*hdr,sleep_mode|*dat,OFF") == std::string::npos) {
            s_setup_error = "the night schedule could not be switched off:\n" + s_sim->output;
        }
    }
    static void TearDownTestSuite() {
        delete s_sim;
        s_setup_error.clear();
        s_sim = nullptr;
    }
    // A failed assertion in the suite's set-up would only skip its tests: what
    // went wrong there fails each test instead.
    void SetUp() override {
        ASSERT_TRUE(s_setup_error.empty()) << s_setup_error;
        ASSERT_GT(s_port, 0) << (s_sim != nullptr ? s_sim->output : "");
    }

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

    // The client's first line that matches, the simulator's output read
    // meanwhile: a test that makes it log much would otherwise fill the pipe,
    // and its log writes wait on it. Empty when none comes in time.
    static std::string WaitReadingTheLog(QxWsRelay* client, const std::function<bool(const std::string&)>& match) {
        for (int waited = 0; waited < kLimitMs; waited += 100) {
            std::string line = client->WaitFor(match, 50);
            if (!line.empty()) {
                return line;
            }
            QxSim_Drain(s_sim, 50);
        }
        return std::string();
    }

    static QxSimProcess* s_sim;
    static int s_port;
    static std::string s_setup_error;
};

QxSimProcess* SimControlServer::s_sim = nullptr;
int SimControlServer::s_port = 0;
std::string SimControlServer::s_setup_error;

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
        // A bad member value is the client's error, named, never the watch's.
        {"touch of no known state", "input.touch", R"({"state":"sideways","location":{"x":1,"y":2}})", "-32602",
         "State field must be 'down', 'up' or 'move'"},
        {"touch without y", "input.touch", R"({"state":"down","location":{"x":1}})", "-32602",
         "Location y field missing or too long"},
        {"back pressed", "input.button", R"({"button":"back","pressed":"true"})", "", ""},
        {"back released", "input.button", R"({"button":"back","pressed":"false"})", "", ""},
        {"no such button", "input.button", R"({"button":"home","pressed":"true"})", "-32602",
         "Invalid button identifier"},
        {"pressed neither", "input.button", R"({"button":"back","pressed":"yes"})", "-32602", "Invalid pressed state"},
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
    // A reading longer than the 255 characters one element may have.
    const std::string long_reading =
        std::string(R"({"sensor":"hrm","readings":[{"timestamp":1,"pad":")") + std::string(300, 'x') + R"("}]})";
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
        {"over full", "power.update", R"({"chargeLevel":"1.5","chargerState":"charging"})", "-32603", "Internal Error"},
        {"below empty", "power.update", R"({"chargeLevel":"-0.5","chargerState":"charging"})", "-32603",
         "Internal Error"},
        {"charger state", "power.update", R"({"chargeLevel":"0.5","chargerState":"on"})", "-32602",
         "chargerState field not a valid state"},
        {"level not a number", "power.update", R"({"chargeLevel":"NaN","chargerState":"charging"})", "-32602",
         "chargeLevel field not a valid number"},
        {"level infinite", "power.update", R"({"chargeLevel":"inf","chargerState":"charging"})", "-32602",
         "chargeLevel field not a valid number"},
        {"primary goal", "primarygoal.update", R"({"primaryGoal":"steps"})", "", ""},
        {"primary goal unknown", "primarygoal.update", R"({"primaryGoal":"floors"})", "-32602",
         "Primary Goal invalid value"},
        {"activity number", "useractivity.update", R"({"local":{"distance":"x"}})", "-32602",
         "distance field not a valid number"},
        // Numbers that no member can hold are refused, never wrapped or cast
        // out of their type's range.
        {"activity infinity", "useractivity.update", R"({"local":{"distance":"1","calories":"Infinity"}})", "-32602",
         "calories field not a valid number"},
        {"activity too far", "useractivity.update", R"({"local":{"distance":"1e308"}})", "-32602",
         "distance field out of range"},
        {"activity negative steps", "useractivity.update", R"({"local":{"distance":1,"calories":-5,"steps":-1}})",
         "-32602", "steps field out of range"},
        {"goal out of range", "useractivity.update",
         R"({"local":{"distance":1,"calories":5,"steps":1,"elevationGain":1,"activeZoneMinutes.fatburn":1,)"
         R"("activeZoneMinutes.cardio":1,"activeZoneMinutes.peak":1},"adjusted":{"distance":1,"calories":5,)"
         R"("steps":1,"elevationGain":1,"activeZoneMinutes.total":3},"goals":{"distance":5,"calories":2000,)"
         R"("steps":99999999999,"elevationGain":10,"activeZoneMinutes":20}})",
         "-32602", "steps field out of range"},
        {"profile not a number", "userprofile.update", R"({"age":"nan"})", "-32602", "age field not a valid number"},
        {"profile negative age", "userprofile.update", R"({"age":-1})", "-32602", "age field out of range"},
        {"profile age past a byte", "userprofile.update", R"({"age":256})", "-32602", "age field out of range"},
        {"session open", "appcomm.messaging.status", R"({"status":"open"})", "", ""},
        {"payload not base64", "appcomm.messaging.message", R"({"payload":"not base64!"})", "-32602",
         "Payload field not valid base64"},
        {"session closed", "appcomm.messaging.status", R"({"status":"closed","error":"peerInitiated"})", "", ""},
        {"message before open", "appcomm.messaging.message", R"({"payload":"aGk="})", "1",
         "Request to send message when transport not open"},
        {"messaging state", "appcomm.messaging.status", R"({"status":"half"})", "-32602",
         "Status field must be 'open' or 'closed'"},
        {"unknown sensor", "sensor.update", R"({"sensor":"sonar","readings":[]})", "-32602",
         "Unrecognized sensor type"},
        {"reading too long", "sensor.update", long_reading.c_str(), "-32602",
         "Sensor readings element too long or malformed"},
        {"bridge URL of another scheme", "devbridge.connect", R"({"uri":"http://127.0.0.1:1/"})", "-32602",
         "uri field must begin with ws:// or wss:// and be at most 128 characters long"},
        {"app not installed", "app.start", R"({"app":{"uuid":"00112233-4455-6677-8899-aabbccddeeff","buildID":"1"}})",
         "-32602", "Request to control app not installed in simulator"},
        {"app uuid", "app.stop", R"({"app":{"uuid":"xyz","buildID":"1"}})", "-32602", "App uuid field invalid"},
    };
    ExpectAnswers(client.get(), cases, sizeof(cases) / sizeof(cases[0]), 200);
    // The suite's other tests share this simulator: the charger goes back to
    // unplugged and the battery to its first level, so no charging screen stays.
    const RequestCase put_back[] = {
        {"unplugged", "power.update", R"({"chargeLevel":"0.5","chargerState":"disconnected"})", "", ""},
    };
    ExpectAnswers(client.get(), put_back, sizeof(put_back) / sizeof(put_back[0]), 250);
}

bool IsFrame(const std::string& line) {
    return QxWsRelay::Field(line, "ev") == "msg" && QxWsRelay::Field(line, "text").empty();
}

// The display turned on presents one frame; the screen then stays as it is and
// nothing more is streamed while the client keeps talking.
TEST_F(SimControlServer, PresentedFrameIsStreamedAndAStaticScreenSendsNone) {
    auto client = Connect();
    Send(client.get(), R"({"jsonrpc":"2.0","id":21,"method":"initialize","params":{}})");
    ASSERT_FALSE(WaitText(client.get(), "id", "21").empty());
    // The display may be on or already timed out: off first, seen off, then on.
    std::string display = WaitText(client.get(), "method", "display.status");
    if (QxWsRelay::Field(QxWsRelay::Field(display, "params"), "on") != "false") {
        Send(client.get(), R"({"jsonrpc":"2.0","id":20,"method":"display.update","params":{"on":"false"}})");
        std::string off = client->WaitFor([](const std::string& l) {
            std::string text = QxWsRelay::Field(l, "text");
            return QxWsRelay::Field(text, "method") == "display.status" &&
                   QxWsRelay::Field(QxWsRelay::Field(text, "params"), "on") == "false";
        });
        ASSERT_FALSE(off.empty()) << "the display did not go off";
    }
    Send(client.get(), R"({"jsonrpc":"2.0","id":22,"method":"display.update","params":{"on":"true"}})");
    std::string frame = client->WaitFor(IsFrame);
    ASSERT_FALSE(frame.empty()) << "no frame after the display came on";
    EXPECT_EQ("451584", QxWsRelay::Field(frame, "len")) << frame;
    // The watch without a clock face shows the no-clock view on black: the
    // first pixels are blue, green, red 0 and alpha 255 last, and the view's
    // text makes the frame more than one colour.
    EXPECT_EQ("000000ff000000ff000000ff000000ff", QxWsRelay::Field(frame, "head")) << frame;
    EXPECT_EQ("false", QxWsRelay::Field(frame, "uniform")) << frame;
    // What the change presented may come in a few frames; then the screen is still.
    int settling = 0;
    for (std::string line = client->Next(2000); !line.empty(); line = client->Next(2000)) {
        settling += IsFrame(line) ? 1 : 0;
        ASSERT_LT(settling, 5) << "frames keep coming from a static screen: " << line;
    }
    for (int id = 23; id < 26; ++id) {
        Send(client.get(), R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"apps.status"})");
        std::string line = client->WaitFor([&](const std::string& l) {
            EXPECT_FALSE(IsFrame(l)) << "a frame while the screen is static";
            return QxWsRelay::Field(QxWsRelay::Field(l, "text"), "id") == std::to_string(id);
        });
        EXPECT_FALSE(line.empty());
    }
    for (std::string line = client->Next(1000); !line.empty(); line = client->Next(1000)) {
        EXPECT_FALSE(IsFrame(line)) << "a frame while the screen is static";
    }
}

// A touch on a part of the screen that does not react still makes the display
// present again; what it presents is the screen the client already has, and
// no frame goes out that repeats the one before it.
TEST_F(SimControlServer, FrameThatRepeatsTheLastIsNotSent) {
    auto client = Connect();
    Send(client.get(), R"({"jsonrpc":"2.0","id":31,"method":"initialize","params":{}})");
    ASSERT_FALSE(WaitText(client.get(), "id", "31").empty());
    Send(client.get(), R"({"jsonrpc":"2.0","id":32,"method":"display.update","params":{"on":"true"}})");
    ASSERT_FALSE(WaitText(client.get(), "id", "32").empty());
    std::string last;
    auto take_frames = [&](int quiet_ms) {
        for (std::string line = client->Next(quiet_ms); !line.empty(); line = client->Next(quiet_ms)) {
            if (!IsFrame(line)) continue;
            const std::string sha = QxWsRelay::Field(line, "sha");
            EXPECT_NE(last, sha) << "a frame that repeats the last one: " << line;
            last = sha;
        }
    };
    take_frames(2000);
    for (int id = 33; id < 39; id += 2) {
        // The top left corner of the no-clock page: nothing there answers a touch.
        Send(client.get(), R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                               R"(,"method":"input.touch","params":{"state":"down","location":{"x":2,"y":2}}})");
        Send(client.get(), R"({"jsonrpc":"2.0","id":)" + std::to_string(id + 1) +
                               R"(,"method":"input.touch","params":{"state":"up","location":{"x":2,"y":2}}})");
        take_frames(1000);
    }
}

TEST_F(SimControlServer, AppsStatusListsNoPreinstalledApplication) {
    auto client = Connect();
    Send(client.get(), R"({"jsonrpc":"2.0","id":300,"method":"apps.status"})");
    std::string answer = WaitText(client.get(), "id", "300");
    EXPECT_EQ("[]", QxWsRelay::Field(QxWsRelay::Field(answer, "result"), "apps")) << answer;
}

// Error answers as JSON-RPC 2.0 gives them, through the server's own parser;
// each leaves the client connected.
TEST_F(SimControlServer, MalformedRequestsAreAnsweredAsTheStandardSays) {
    auto client = Connect();
    const struct {
        const char* name;
        const char* text;
        const char* id;  // of the answer
        const char* code;
    } cases[] = {
        {"cut text", R"({"jsonrpc":"2.0","method":"apps.status","id":20)", "null", "-32700"},
        {"no method", R"({"jsonrpc":"2.0","id":21})", "21", "-32600"},
        {"wrong version", R"({"jsonrpc":"1.0","method":"apps.status","id":22})", "22", "-32600"},
        {"batch", R"([{"jsonrpc":"2.0","method":"apps.status","id":23}])", "null", "-32600"},
        {"array id", R"({"jsonrpc":"2.0","method":"apps.status","id":[1,2]})", "null", "-32600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Send(client.get(), c.text);
        std::string answer = WaitText(client.get(), "id", c.id);
        EXPECT_EQ(c.code, QxWsRelay::Field(QxWsRelay::Field(answer, "error"), "code")) << answer;
    }
    // An id too long to be echoed in any answer is refused as invalid, with a
    // null id, rather than answered without one.
    Send(client.get(), R"({"jsonrpc":"2.0","method":"apps.status","id":")" + std::string(524200, '7') + "\"}");
    std::string refused = client->WaitFor([](const std::string& l) {
        return QxWsRelay::Field(QxWsRelay::Field(l, "text"), "error").find("-32600") != std::string::npos;
    });
    EXPECT_NE(std::string::npos, QxWsRelay::Field(refused, "text").find(R"(,"id":null})")) << refused;
    // An id with a fraction and an exponent is echoed as it was written.
    Send(client.get(), R"({"jsonrpc":"2.0","method":"no.such","id":1.5e3})");
    std::string echoed = client->WaitFor([](const std::string& l) {
        return QxWsRelay::Field(QxWsRelay::Field(l, "text"), "error").find("-32601") != std::string::npos;
    });
    EXPECT_NE(std::string::npos, QxWsRelay::Field(echoed, "text").find(R"(,"id":1.5e3})")) << echoed;
    Send(client.get(), R"({"jsonrpc":"2.0","id":24,"method":"apps.status"})");
    EXPECT_EQ("[]", QxWsRelay::Field(QxWsRelay::Field(WaitText(client.get(), "id", "24"), "result"), "apps"));
}

// The server reads messages of 524288 bytes: one that long is served whole, a
// longer one is cut there (and so answered as malformed), and the client stays.
TEST_F(SimControlServer, MessageOfTheServersSizeIsServedWholeAndALongerOneCut) {
    auto client = Connect();
    const auto request = [](size_t length) {
        const std::string head = R"({"jsonrpc":"2.0","method":"no.such","params":{"pad":")";
        const std::string tail = R"("},"id":31})";
        return head + std::string(length - head.size() - tail.size(), 'x') + tail;
    };
    // The simulator logs each request whole.
    const auto answer = [&](const std::string& id) {
        return QxWsRelay::Field(WaitReadingTheLog(client.get(),
                                                  [&](const std::string& l) {
                                                      return QxWsRelay::Field(l, "ev") == "msg" &&
                                                             QxWsRelay::Field(QxWsRelay::Field(l, "text"), "id") == id;
                                                  }),
                                "text");
    };
    Send(client.get(), request(524288));
    EXPECT_EQ("-32601", QxWsRelay::Field(QxWsRelay::Field(answer("31"), "error"), "code"));
    Send(client.get(), request(524289));
    EXPECT_EQ("-32700", QxWsRelay::Field(QxWsRelay::Field(answer("null"), "error"), "code"));
    Send(client.get(), R"({"jsonrpc":"2.0","id":32,"method":"apps.status"})");
    EXPECT_FALSE(answer("32").empty());
    EXPECT_TRUE(client->WaitEvent("closed", 300).empty());
}

// Requests sent all at once, more than every queue on their way holds: each is
// answered and the client is never dropped.
TEST_F(SimControlServer, BurstOfThreeThousandRequestsIsAnsweredWhole) {
    auto client = Connect();
    client->Command(
        R"({"cmd":"flood","text":"{\"jsonrpc\":\"2.0\",\"id\":40,\"method\":\"apps.status\"}","count":3000})");
    for (int i = 0; i < 3000; ++i) {
        ASSERT_FALSE(WaitText(client.get(), "id", "40").empty()) << i;
    }
    Send(client.get(), R"({"jsonrpc":"2.0","id":41,"method":"apps.status"})");
    EXPECT_FALSE(WaitText(client.get(), "id", "41").empty());
    EXPECT_TRUE(client->WaitEvent("closed", 300).empty());
}

// A text message that is not UTF-8 ends the connection with a close frame of
// status 1007, every time: the server's own teardown of the client it dropped
// never takes the socket down before that frame is out (the peer would see
// 1006, no close frame at all). Then the server is still there for the next.
TEST_F(SimControlServer, TextThatIsNotUtf8ClosesTheClientWith1007) {
    auto client = Connect();
    client->Command(R"({"cmd":"sendrawtext","hex":"7b22ff227d"})");
    EXPECT_EQ("1007", QxWsRelay::Field(client->WaitEvent("closed"), "code"));
    constexpr int kRounds = 300;
    auto rounds = Connect();
    rounds->Command(std::string(R"({"cmd":"rawtextconnections","hex":"7b22ff227d","count":)") +
                    std::to_string(kRounds) + "}");
    int closed_1007 = 0;
    std::string others;
    for (int i = 0; i < kRounds; ++i) {
        // each round writes a line of the simulator's log
        const std::string line = WaitReadingTheLog(
            rounds.get(), [](const std::string& l) { return QxWsRelay::Field(l, "ev") == "rawclosed"; });
        ASSERT_FALSE(line.empty()) << "connection " << i << " never ended; the simulator "
                                   << (QxSim_WaitExit(s_sim, 0) ? "ended with " + std::to_string(s_sim->status)
                                                                : std::string("runs"))
                                   << ", its output:\n"
                                   << s_sim->output.substr(s_sim->output.size() > 6000 ? s_sim->output.size() - 6000
                                                                                       : 0);
        const std::string code = QxWsRelay::Field(line, "code");
        if (code == "1007") {
            ++closed_1007;
        } else {
            others += " " + code;
        }
    }
    EXPECT_EQ(kRounds, closed_1007) << "other close codes:" << others;
    auto next = Connect();
    Send(next.get(), R"({"jsonrpc":"2.0","id":50,"method":"apps.status"})");
    EXPECT_FALSE(WaitText(next.get(), "id", "50").empty());
}

// A message longer than the transport reads (16 MB) ends the connection with
// a close frame of status 1009 that the client reads after it has sent the
// whole message: the server reads, and drops, the rest first, so the socket
// is never reset under a client still sending (the reset would throw the close
// frame away).
TEST_F(SimControlServer, MessageOverSixteenMegabytesIsAnsweredWithCloseFrame1009) {
    auto client = Connect();
    for (int round = 0; round < 9; ++round) {
        SCOPED_TRACE(round);
        client->Command(R"({"cmd":"rawbig","size":17825792})");
        const std::string line =
            WaitReadingTheLog(client.get(), [](const std::string& l) { return QxWsRelay::Field(l, "ev") == "rawbig"; });
        EXPECT_EQ("true", QxWsRelay::Field(line, "sent")) << line;
        EXPECT_EQ("1009", QxWsRelay::Field(line, "code")) << line;
    }
    auto next = Connect();
    Send(next.get(), R"({"jsonrpc":"2.0","id":52,"method":"apps.status"})");
    EXPECT_FALSE(WaitText(next.get(), "id", "52").empty());
}

// The websocket standard knows version 13 only: a handshake for another one,
// or for none, is answered 426 with the version the server speaks.
TEST_F(SimControlServer, HandshakeForAnotherVersionIsAnswered426) {
    auto client = Connect();
    const struct {
        const char* version;  // JSON: a text, or null for no header
        const char* status;
        const char* answered_version;
    } cases[] = {
        {"\"12\"", "426", "13"}, {"null", "426", "13"}, {"\"abc\"", "426", "13"},
        {"\"8\"", "426", "13"},  {"\"13\"", "101", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        client->Command(std::string(R"({"cmd":"rawhandshake","version":)") + c.version + "}");
        const std::string line = client->WaitEvent("handshake");
        EXPECT_EQ(c.status, QxWsRelay::Field(line, "status")) << line;
        if (c.answered_version[0] != '\0') {
            EXPECT_EQ(c.answered_version, QxWsRelay::Field(line, "version")) << line;
        }
    }
}

// A simulator of its own: the stalled client's taps change its screen.
class SimControlServerStalled : public SimControlServer {};

// A client that sends "initialize" and swipes, the screen animating, and then
// never reads: its connection fills with frames. A second client is served at
// once all the same, and the first is hung up.
TEST_F(SimControlServerStalled, ClientThatNeverReadsHoldsUpNoOtherClient) {
    auto first = Connect();
    std::vector<std::string> requests = {R"({"jsonrpc":"2.0","id":1,"method":"display.update","params":{"on":"true"}})",
                                         R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{}})"};
    int id = 10;
    const auto touch = [&](const char* state, int y) {
        requests.push_back(std::string(R"({"jsonrpc":"2.0","id":)") + std::to_string(id++) +
                           R"(,"method":"input.touch","params":{"state":")" + state + R"(","location":{"x":168,"y":)" +
                           std::to_string(y) + "}}}");
    };
    // Up from the bottom opens the widget tray, down from the top closes it.
    for (int swipe = 0; swipe < 30; ++swipe) {
        const int from = swipe % 2 == 0 ? 300 : 40;
        const int step = swipe % 2 == 0 ? -50 : 50;
        touch("down", from);
        for (int i = 1; i <= 5; ++i) {
            touch("move", from + i * step);
        }
        touch("up", from + 5 * step);
    }
    std::string texts = "[";
    for (const std::string& r : requests) {
        texts += (texts.size() > 1 ? "," : "") + SimControlServerQuote(r);
    }
    first->Command(R"({"cmd":"stall","gap_ms":50,"texts":)" + texts + "]}");
    ASSERT_FALSE(first->WaitEvent("stalled").empty());
    auto second = Connect();
    Send(second.get(), R"({"jsonrpc":"2.0","id":60,"method":"apps.status"})");
    EXPECT_EQ("[]", QxWsRelay::Field(QxWsRelay::Field(WaitText(second.get(), "id", "60"), "result"), "apps"));
    // Only now does the first read: its connection has been ended.
    first->Command(R"({"cmd":"stallend"})");
    EXPECT_FALSE(first->WaitEvent("stallended").empty());
    Send(second.get(), R"({"jsonrpc":"2.0","id":61,"method":"apps.status"})");
    EXPECT_FALSE(WaitText(second.get(), "id", "61").empty());
}

// A second simulator with a package installed from its console.
class SimControlServerApp : public SimControlServer {
protected:
    static void SetUpTestSuite() {
        SimControlServer::SetUpTestSuite();
        if (!s_setup_error.empty()) {
            return;
        }
        const std::string manifest =
            std::string(R"({"uuid": ")") + kAppUuid +
            R"(", "name": "Weather", "buildId": "0x2a", "main": "a.js", "apiVersion": "1.2.3", "appType": "app"})";
        s_dir = new std::string(QxTest_MakeTempDir("simctl"));
        std::ofstream(*s_dir + "/weather.zip", std::ios::binary)
            << QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}});
        // The install ends with its result record (read from the line on: the
        // settings lines before it have theirs); a listener that never answers
        // the manager would hold it for good.
        const std::string installed = QxSim_RunConsoleLine(s_sim, "apps install " + *s_dir + "/weather.zip", kLimitMs);
        if (installed.find("*hdr,result|*dat,PASS") == std::string::npos) {
            s_setup_error += "the package was not installed:\n" + s_sim->output;
        }
    }
    static void TearDownTestSuite() {
        SimControlServer::TearDownTestSuite();
        delete s_dir;
        s_dir = nullptr;
    }

    static std::string App(const char* build_id) {
        return std::string(R"({"uuid":")") + kAppUuid + R"(","buildID":")" + build_id + R"("})";
    }

    // The application's folder on the host: the one whose manifest names the package.
    static std::string AppFolder() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(s_sim->root + "/Contents/apps", ec)) {
            std::ifstream in(entry.path() / "assets" / "manifest.json");
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find(kAppUuid) != std::string::npos) {
                return entry.path().string();
            }
        }
        return "";
    }

    static constexpr const char* kAppUuid = "0123abcd-0000-4000-8000-00000000beef";
    static std::string* s_dir;
};

std::string* SimControlServerApp::s_dir = nullptr;

TEST_F(SimControlServerApp, RequestsAboutTheInstalledPackage) {
    auto client = Connect();
    const std::string other_build = R"({"app":)" + App("2b") + "}";
    const std::string installed = R"({"app":)" + App("2a") + "}";
    const RequestCase cases[] = {
        {"start another build", "app.start", other_build.c_str(), "-32602",
         "Request to control app with build ID different than installed version"},
        {"uninstall another build", "app.uninstall", other_build.c_str(), "-32602",
         "Request to control app with build ID different than installed version"},
        // Nothing of it runs in front.
        {"stop in the background", "app.stop", installed.c_str(), "1", "Request to stop app not currently running"},
    };
    ExpectAnswers(client.get(), cases, sizeof(cases) / sizeof(cases[0]), 400);
    Send(client.get(), R"({"jsonrpc":"2.0","id":410,"method":"apps.status"})");
    std::string answer = WaitText(client.get(), "id", "410");
    EXPECT_EQ(std::string(R"({"apps":[{"uuid":")") + kAppUuid + R"(","buildID":"000000000000002A","name":"Weather"}]})",
              QxWsRelay::Field(answer, "result"))
        << answer;
}

// A file from the phone is copied into the application's transfer folder and
// handed on to it; a name that could leave that folder is refused first.
TEST_F(SimControlServerApp, IncomingFileReachesTheApplication) {
    auto client = Connect();
    const std::string host_file = *s_dir + "/from-phone.txt";
    std::ofstream(host_file, std::ios::binary) << "forecast";
    const std::string good = R"({"app":)" + App("2a") + R"(,"filename":"in.txt","path":")" + host_file + "\"}";
    ExpectAnswers(client.get(), std::vector<RequestCase>{{"plain name", "appcomm.file", good.c_str(), "", ""}}.data(),
                  1, 500);
    const std::string folder = AppFolder();
    ASSERT_FALSE(folder.empty());
    std::ifstream delivered(folder + "/stage/in.txt", std::ios::binary);
    std::stringstream text;
    text << delivered.rdbuf();
    EXPECT_EQ("forecast", text.str());
    EXPECT_FALSE(std::filesystem::exists(folder + "/transfer/in.txt"));

    struct {
        const char* name;
        std::string filename;  // as JSON text
        std::string path;
        const char* code;
        const char* message;
    } const bad[] = {
        {"parent folder", "../in.txt", host_file, "-32602", "Name field must be a plain file name"},
        {"only dots", "..", host_file, "-32602", "Name field must be a plain file name"},
        {"a folder part", "sub/in.txt", host_file, "-32602", "Name field must be a plain file name"},
        {"a backslash", "sub\\\\in.txt", host_file, "-32602", "Name field must be a plain file name"},
        {"a host folder", "dir.txt", *s_dir, "-32602", "Could not access provided path"},
        {"a missing host file", "gone.txt", *s_dir + "/gone", "-32602", "Could not access provided path"},
    };
    int id = 510;
    for (const auto& c : bad) {
        const std::string params =
            R"({"app":)" + App("2a") + R"(,"filename":")" + c.filename + R"(","path":")" + c.path + "\"}";
        const RequestCase request = {c.name, "appcomm.file", params.c_str(), c.code, c.message};
        ExpectAnswers(client.get(), &request, 1, id++);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/in.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/stage/dir.txt"));
}

}  // namespace
