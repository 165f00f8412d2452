// The developer bridge against a real relay (Python's websockets): handshake,
// state notices, the host's requests and the device's answers, the keep-alive
// and inactivity timers, the serialization switch and the reconnect back-off.
#include "qx_private/qx_system/qxsys_devbridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_devbridge_protocol.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_bridge_threads.h"
#include "tests/support/qx_test_wait.h"
#include "tests/support/qx_ws_relay.h"

namespace {

// Guards g_delays, which the retry hook fills on the bridge's side while the test reads or clears
// it. g_retry_ms is atomic for the same reason.
std::mutex g_delays_mutex;
std::vector<uint32_t> g_delays;
std::atomic<uint32_t> g_retry_ms{20};

// Records each back-off step and lets the retry come (almost) at once.
uint32_t RecordDelay(uint32_t seconds) {
    // The argument is the delay in seconds that the back-off chose; the result is the wait in
    // milliseconds that is used instead. Tests can so check a step of 15 s after waiting 20 ms.
    std::lock_guard<std::mutex> lock(g_delays_mutex);
    g_delays.push_back(seconds);
    return g_retry_ms.load();
}

// Returns a copy made under the lock, so the caller can look through it while further steps are
// recorded.
std::vector<uint32_t> Delays() {
    std::lock_guard<std::mutex> lock(g_delays_mutex);
    return g_delays;
}

// Runs the real bridge threads against a relay of its own for each test. The bridge's state lives
// outside the fixture, so TearDown has to bring it back to Disconnected with no client registered
// before the next SetUp.
class DevBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test records its own back-off steps, at the quick retry.
        {
            std::lock_guard<std::mutex> lock(g_delays_mutex);
            g_delays.clear();
        }
        g_retry_ms.store(20);
        // This value comes back as the Authorization header that the handshake test reads.
        setenv("QX_DEVBRIDGE_AUTHORIZATION", "Bearer test-token-123", 1);
        Qx_Vos_SetDefaultProcessId(112);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        Qxsys_InitTracking_Init();
        // Console messages name their application through the manager's table,
        // which the manager installs when it starts.
        Qxutil_AppInfo_SetDirectory(Qxsys_Appmgr_GetAppUuidByIndex, Qxsys_Appmgr_GetAppIndexByUuid);
        ASSERT_TRUE(QxTest_StartBridgeThreads());
        client_ = Qx_Vos_MsgQueueCreate("bridgeClient", 64, 8);
        ASSERT_GT(client_, 0);
        ASSERT_EQ(Qxpub_DeveloperBridge_Register(client_), kqx_ok);
        ASSERT_TRUE(relay_.Start());
    }

    // The bridge is left idle, so it does not chase the relay while the process ends.
    void TearDown() override {
        // The order matters: the hook goes first, then the link, and the client queue is deleted
        // after it has been unregistered. The wait is an EXPECT so that a time-out still reaches
        // Unregister; otherwise the next test's Register would be refused.
        Qx_DeveloperBridge_SetRetryHook(nullptr);
        Qxpub_DeveloperBridge_Disconnect();
        EXPECT_TRUE(WaitState(kqx_devbridge_disconnected));
        // The bridge takes one client: the next test registers its own.
        Qxpub_DeveloperBridge_Unregister(client_);
        Qx_Vos_MsgQueueDelete(client_);
    }

    // Samples the state until it matches. A state the bridge passes through quickly can be missed
    // between two samples, so wait for one it stays in.
    bool WaitState(int32_t want) {
        return QxTest_WaitUntil([want] {
            int32_t state = 0;
            Qxpub_DeveloperBridge_GetState(&state);
            return state == want;
        });
    }

    // The bridge arms a timer just after it answers: wait for it to show.
    static uint32_t WaitDue(eQxDevBridgeTimer which) {
        // Zero means that the timer is not armed, and it is also what the caller gets if the wait
        // runs out.
        uint32_t due = 0;
        QxTest_WaitUntil([&] { return (due = Qx_DeveloperBridge_GetTimerDue(which)) != 0; });
        return due;
    }

    // One sample without waiting, for checks that the state has stayed as it was.
    int32_t State() {
        int32_t s = 0;
        Qxpub_DeveloperBridge_GetState(&s);
        return s;
    }

    // The relay's open event and the bridge's own state are separate reports, so both are awaited.
    // An ASSERT that fails here leaves this helper, not the calling test.
    void ConnectToRelay() {
        ASSERT_EQ(Qxpub_DeveloperBridge_SetUrl(relay_.Url().c_str()), kqx_ok);
        ASSERT_EQ(Qxpub_DeveloperBridge_Connect(), kqx_ok);
        ASSERT_FALSE(relay_.WaitEvent("open").empty());
        ASSERT_TRUE(WaitState(kqx_devbridge_connected));
    }

    // Sends one text from the relay and gives the next message the bridge sends.
    std::string Ask(const std::string& text, int timeout_ms = QX_TEST_WAIT_LIMIT_MS) {
        // Takes the next message whatever it is, so anything the bridge sent earlier must have
        // been read or cleared first.
        relay_.SendText(text);
        return QxWsRelay::Field(relay_.WaitEvent("msg", timeout_ms), "text");
    }

    // Reads the answer without checking it, which keeps it from being taken for the reply to a
    // later request.
    void Initialize() {
        Ask(R"({"jsonrpc":"2.0","method":"initialize","params":{"additionalEncodings":["none"]},"id":1})");
        ASSERT_TRUE(WaitState(kqx_devbridge_initialized));
    }

    // The old connection's close and the new one's open, in whichever order the
    // relay reports them: a quick reconnect can open before the close is seen.
    bool ClosedAndReopened() {
        bool closed = false;
        bool opened = false;
        // Each pass marks one of the two flags, so two events of the same kind do not end the
        // loop.
        while (!closed || !opened) {
            const std::string line = relay_.WaitFor([](const std::string& l) {
                const std::string ev = QxWsRelay::Field(l, "ev");
                return ev == "closed" || ev == "open";
            });
            // An empty line means that the wait ran out.
            if (line.empty()) {
                return false;
            }
            (QxWsRelay::Field(line, "ev") == "closed" ? closed : opened) = true;
        }
        return true;
    }

    // Puts the timer's message straight into the bridge's queue, so a test need not sit out 30 or
    // 60 seconds. The bridge handles it on its own thread: wait for the effect after this returns.
    void PostTimer(eQxDevBridgeTimer which) {
        ASSERT_EQ(Qx_Vos_MsgQueueSend(Qx_Vos_MsgQueueFind("DBridge"), kqx_msg_timer, which, 0, nullptr, 0), kqx_ok);
    }

    tQxVosMsgQueueHandle client_ = 0;
    // Destroyed after TearDown has run, so the relay is still there while the bridge disconnects.
    QxWsRelay relay_;
};

TEST_F(DevBridgeTest, ConnectSendsRelayHeadersAndTellsTheClientOfEachState) {
    ConnectToRelay();
    // Each state change reached the registered client; the last one read is Connected.
    uint32_t notices = 0;
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    uint8_t payload[8] = {};
    // Reads notices until none arrives for 200 ms. The count is a lower bound, so further state
    // changes do not fail the test.
    while (Qx_Vos_MsgQueueReceive(client_, 200, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        EXPECT_EQ(type, kqx_msg_devbridge);
        EXPECT_EQ(subtype, kqx_devbridge_msg_connect);
        ++notices;
    }
    EXPECT_GE(notices, 3u) << "WifiConnecting, WebsocketConnecting, Connected";
    EXPECT_EQ(State(), kqx_devbridge_connected);
    // The bridge holds one client, and registering again is refused even with the same queue.
    EXPECT_EQ(Qxpub_DeveloperBridge_Register(client_), kqx_not_available);
}

// Waits for the relay's handshake event alone, which carries the path and the headers.
TEST_F(DevBridgeTest, HandshakeCarriesTheRelayHeaders) {
    ASSERT_EQ(Qxpub_DeveloperBridge_SetUrl(relay_.Url("/x").c_str()), kqx_ok);
    ASSERT_EQ(Qxpub_DeveloperBridge_Connect(), kqx_ok);
    std::string hs = relay_.WaitEvent("handshake");
    ASSERT_FALSE(hs.empty());
    EXPECT_EQ(QxWsRelay::Field(hs, "path"), "/x");
    std::string headers = QxWsRelay::Field(hs, "headers");
    EXPECT_EQ(QxWsRelay::Field(headers, "X-Relay-Host-Roles"), "APP_HOST");
    EXPECT_EQ(QxWsRelay::Field(headers, "X-Relay-Host-ID"), "Arvok Simulator");
    EXPECT_EQ(QxWsRelay::Field(headers, "X-Relay-Host-Display-Name"), "Arvok Simulator");
    EXPECT_TRUE(std::regex_match(QxWsRelay::Field(headers, "User-Agent"),
                                 std::regex("Quorix Kestar/44\\.255\\.2\\.9999-sim-[0-9a-f]{10}")))
        << QxWsRelay::Field(headers, "User-Agent");
    EXPECT_EQ(QxWsRelay::Field(headers, "Authorization"), "Bearer test-token-123");
    // Checks the order in which the headers are listed: each name must be found further on than
    // the one before. The search includes the quotes, so a name cannot match inside a longer one.
    size_t at = 0;
    for (const char* name :
         {"X-Relay-Host-Roles", "X-Relay-Host-ID", "X-Relay-Host-Display-Name", "User-Agent", "Authorization"}) {
        size_t found = headers.find(std::string("\"") + name + "\"");
        ASSERT_NE(found, std::string::npos) << name;
        EXPECT_GT(found, at) << name << " out of order in " << headers;
        at = found;
    }
}

// The prefix has 6 characters, so 122 letters make a URL of exactly 128, which is accepted, and
// 123 make 129, which is refused. The scheme must be ws or wss.
TEST_F(DevBridgeTest, UrlMustBeWebsocketAndAtMost128Characters) {
    const std::string base = "wss://";
    struct Case {
        std::string url;
        eQxStatus rc;
    } cases[] = {
        {base + std::string(128 - base.size(), 'h'), kqx_ok},
        {base + std::string(129 - base.size(), 'h'), kqx_invalid_param},
        {"http://127.0.0.1/x", kqx_invalid_param},
        {"ws://127.0.0.1:1/x", kqx_ok},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qxpub_DeveloperBridge_SetUrl(c.url.c_str()), c.rc) << c.url.size();
    }
    char url[QX_DEVBRIDGE_URL_SIZE] = {};
    Qxpub_DeveloperBridge_GetUrl(url, sizeof(url));
    EXPECT_STREQ(url, "ws://127.0.0.1:1/x") << "a refused URL leaves the last good one";
    ASSERT_EQ(Qxpub_DeveloperBridge_SetUrl(nullptr), kqx_ok);
    Qxpub_DeveloperBridge_GetUrl(url, sizeof(url));
    EXPECT_EQ(std::string(url).rfind("wss://", 0), 0u);
}

// An unguarded swap shows here as a torn URL now and then, and as a data race
// report whenever this runs in the thread sanitizer build.
TEST_F(DevBridgeTest, UrlReplacedWhileReadIsNeverSeenHalfFreed) {
    // Both URLs have the same length, so a mixture of them would not show by its size; the reader
    // compares the whole text.
    const std::string a = "ws://127.0.0.1:1111/first-relay-path";
    const std::string b = "ws://127.0.0.1:2222/other-relay-path";
    // Set before the writer starts, or the first reads could return an earlier URL and be counted
    // as torn.
    ASSERT_EQ(Qxpub_DeveloperBridge_SetUrl(a.c_str()), kqx_ok);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            Qxpub_DeveloperBridge_SetUrl((i % 2 == 0 ? a : b).c_str());
        }
    });
    // Torn reads are counted and checked after the join. Leaving the test from inside the loop
    // would destroy a thread that is still joinable, which ends the process.
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        char url[QX_DEVBRIDGE_URL_SIZE] = {};
        Qxpub_DeveloperBridge_GetUrl(url, sizeof(url));
        if (url != a && url != b) {
            ++torn;
        }
    }
    stop.store(true);
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(DevBridgeTest, InitializeAnswersTheCapabilitiesAndMovesToInitialized) {
    ConnectToRelay();
    std::string reply =
        Ask(R"({"jsonrpc":"2.0","method":"initialize","params":{"additionalEncodings":["none"]},"id":1})");
    // The version is asked from the bridge and checked against a pattern first, because it then
    // becomes part of the expected answer. It appears there twice: after "44." in the device name,
    // and bare in appCompatibility.
    char version[64] = {};
    Qx_DeveloperBridge_VersionText(version, sizeof(version));
    ASSERT_TRUE(std::regex_match(version, std::regex("255\\.2\\.9999-sim-[0-9a-f]{10}"))) << version;
    const std::string v = version;
    const std::string expected =
        R"({"jsonrpc":"2.0","result":{"device":"Kestar 44.)" + v +
        R"(","hostKind":"device","capabilities":{"protocol":{"batchRequest":false,"maxMessageSize":8192,)"
        R"("additionalSerializations":["cbor-definite"]},"io":{"write":true,"additionalEncodings":["none"]},)"
        R"("appHost":{"install":{"sideloadStream":true,"appBundle":true,"companionBundle":false,)"
        R"("partialBundle":true,"appCompatibility":[{"family":"Kestar","version":")" +
        v +
        R"(","maxAPIVersion":"8.2.0"}]},"launch":{"appComponent":{"canLaunch":true}},)"
        R"("screenshot":{"stream":true,"imageFormats":["P6.sRGB"]},"debug":{"app":{"evalToString":)"
        R"({"supported":true},"heapSnapshot":{"supported":true,"formats":["jerryscript-1"]}}}},)"
        R"("experimental":{"appLifecycle":true},"hardware":{"screenSize":{"width":336,"height":336}}}},"id":1})";
    EXPECT_EQ(reply, expected);
    EXPECT_TRUE(WaitState(kqx_devbridge_initialized));
    // Read after the wait for Initialized, when the bridge has handled the request. A due time of
    // 0 means not armed.
    EXPECT_EQ(Qx_DeveloperBridge_GetTimerDue(kqx_devbridge_timer_initialize), 0u) << "initialize timer cancelled";
    // Starts at 99 so that a call which leaves it untouched fails the check below. The second
    // result is not wanted here and is passed as null.
    uint32_t seconds = 99;
    EXPECT_EQ(Qxpub_DeveloperBridge_GetTimestamp(&seconds, nullptr), kqx_ok);
    EXPECT_LT(seconds, 5u);
}

// Each answer is read before the next request goes out, so replies cannot be matched to the wrong
// case. An id comes back in the form it was sent, number or string; it is null where the message
// had none or could not be parsed.
TEST_F(DevBridgeTest, HostRequestsGetTheirAnswers) {
    ConnectToRelay();
    struct Case {
        const char* name;
        const char* send;
        const char* reply;
    } cases[] = {
        {"initialize without params", R"({"jsonrpc":"2.0","method":"initialize","id":2})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":2})"},
        {"ping", R"({"jsonrpc":"2.0","method":"ping","id":3})", R"({"jsonrpc":"2.0","result":null,"id":3})"},
        {"string id", R"({"jsonrpc":"2.0","method":"ping","id":"p-1"})",
         R"({"jsonrpc":"2.0","result":null,"id":"p-1"})"},
        {"unknown method", R"({"jsonrpc":"2.0","method":"app.fly","params":{},"id":4})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method Not Found"},"id":4})"},
        {"not JSON", "definitely not json",
         R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse Error"},"id":null})"},
        {"response without id", R"({"jsonrpc":"2.0","result":{}})",
         R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"Response missing id"},"id":null})"},
        {"unknown notification", R"({"jsonrpc":"2.0","method":"what.ever"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method Not Found"},"id":null})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(c.send), c.reply) << c.name;
    }
    EXPECT_EQ(State(), kqx_devbridge_connected) << "a failed initialize leaves the bridge Connected";
    // A wrong version, a cut text and a batch are refused with an answer; the
    // link stays and the next ping is answered.
    EXPECT_EQ(Ask(R"({"jsonrpc":"2.00","method":"ping","id":5})"),
              R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":5})");
    // The closing brace is missing. The text does hold an id of 7, but a parse error is answered
    // with null.
    EXPECT_EQ(Ask(R"({"jsonrpc":"2.0","method":"ping","id":7)"),
              R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse Error"},"id":null})");
    // A batch is valid JSON, so it gets Invalid Request and not Parse Error. This agrees with
    // batchRequest being false in the capabilities.
    EXPECT_EQ(Ask(R"([{"jsonrpc":"2.0","method":"ping","id":8}])"),
              R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})");
    EXPECT_EQ(Ask(R"({"jsonrpc":"2.0","method":"ping","id":6})"), R"({"jsonrpc":"2.0","result":null,"id":6})");
}

TEST_F(DevBridgeTest, KeepAlivePingsOnlyWhileInitialized) {
    ConnectToRelay();
    uint32_t due = Qx_DeveloperBridge_GetTimerDue(kqx_devbridge_timer_keep_alive);
    EXPECT_NE(due, 0u);
    // The due time is milliseconds since 1970 cut to 32 bits: widen it again.
    uint64_t now = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // The 32-bit subtraction gives the right distance even where the low half wraps: with now
    // ending in 0xFFFFFFF0 and due 0x10 it gives 32 ms. The full value is needed for the next
    // check because 2^32 is not a multiple of 30000, so the cut value would not show the
    // alignment.
    uint64_t full_due = now + static_cast<uint32_t>(due - static_cast<uint32_t>(now));
    EXPECT_EQ(full_due % 30000u, 0u) << "aligned to the clock's 30 s boundary";
    EXPECT_LE(full_due - now, 30000u);
    // This due time is compared with the tick count, not with the system clock used above. The
    // timer runs 30 s, and the lower bound leaves 5 s for a slow run.
    uint32_t init_due = Qx_DeveloperBridge_GetTimerDue(kqx_devbridge_timer_initialize);
    EXPECT_GE(init_due - Qx_Vos_GetTicksMs(), 25000u);
    EXPECT_LE(init_due - Qx_Vos_GetTicksMs(), 30000u);
    // Nothing should arrive, so this wait always runs to its end and is kept at 500 ms.
    PostTimer(kqx_devbridge_timer_keep_alive);
    EXPECT_TRUE(relay_.WaitEvent("msg", 500).empty()) << "no ping while only Connected";
    Initialize();
    PostTimer(kqx_devbridge_timer_keep_alive);
    // The first ping has id 0, so the one held back while Connected did not use up a number.
    EXPECT_EQ(QxWsRelay::Field(relay_.WaitEvent("msg"), "text"), R"({"jsonrpc":"2.0","method":"ping","id":0})");
    PostTimer(kqx_devbridge_timer_keep_alive);
    EXPECT_EQ(QxWsRelay::Field(relay_.WaitEvent("msg"), "text"), R"({"jsonrpc":"2.0","method":"ping","id":1})");
}

TEST_F(DevBridgeTest, SilentHostAndMissingInitializeLeadToAReconnect) {
    Qx_DeveloperBridge_SetRetryHook(RecordDelay);
    ConnectToRelay();
    // The timer is armed 60 s after some moment between sending and seeing it.
    const uint32_t before = Qx_Vos_GetTicksMs();
    // An incoming message arms the inactivity timer; the answer shows that it has been received.
    Ask(R"({"jsonrpc":"2.0","method":"ping","id":1})");
    const uint32_t due = WaitDue(kqx_devbridge_timer_inactivity);
    const uint32_t after = Qx_Vos_GetTicksMs();
    EXPECT_GE(due, before + 60000u);
    EXPECT_LE(due, after + 60000u);
    PostTimer(kqx_devbridge_timer_inactivity);
    EXPECT_TRUE(ClosedAndReopened()) << "reconnected after the back-off";
    // The new connection must be up before the next timer is posted. No initialize has been sent
    // on it, which is the case that timer is for.
    ASSERT_TRUE(WaitState(kqx_devbridge_connected));
    PostTimer(kqx_devbridge_timer_initialize);
    EXPECT_TRUE(ClosedAndReopened());
    // The second reconnect goes on with 1 and does not start over at 0: reaching Connected alone
    // does not reset the back-off.
    EXPECT_EQ(Delays(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(DevBridgeTest, CborAfterTheSwitchIsReadAndAnswered) {
    ConnectToRelay();
    EXPECT_EQ(Ask(R"({"jsonrpc":"2.0","method":"protocol.serialization.change","params":{"serialization":"cbor"}})"),
              R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":null})");
    // Sent as a plain command and not through Ask, because an accepted switch gets no answer to
    // wait for. The text is escaped once more since it sits inside the relay's own JSON command.
    relay_.Command(R"({"cmd":"send","text":"{\"jsonrpc\":\"2.0\",\"method\":\"protocol.serialization.change\",)"
                   R"(\"params\":{\"serialization\":\"cbor-definite\"}}"})");
    relay_.WaitEvent("done");
    // {"jsonrpc":"2.0","method":"ping","id":7} in CBOR
    relay_.Command(R"({"cmd":"sendhex","hex":"a3676a736f6e72706363322e30666d6574686f646470696e6762696407"})");
    // The request went out as CBOR bytes, but the answer is still JSON text: the switch changes
    // how the host's messages are read.
    EXPECT_EQ(QxWsRelay::Field(relay_.WaitEvent("msg"), "text"), R"({"jsonrpc":"2.0","result":null,"id":7})");
}

TEST_F(DevBridgeTest, RefusedHandshakesBackOffAndRetryAfterReplacesOneStep) {
    Qx_DeveloperBridge_SetRetryHook(RecordDelay);
    // The relay confirms the command before the bridge connects, so the first handshake is already
    // refused.
    relay_.Command(R"({"cmd":"reject","status":503})");
    relay_.WaitEvent("done");
    ASSERT_EQ(Qxpub_DeveloperBridge_SetUrl(relay_.Url().c_str()), kqx_ok);
    ASSERT_EQ(Qxpub_DeveloperBridge_Connect(), kqx_ok);
    for (int i = 0; i < 7; ++i) {
        ASSERT_FALSE(relay_.WaitEvent("rejected").empty()) << i;
    }
    // The run so far: the seventh refusal's delay is scheduled once it is handled.
    EXPECT_TRUE(QxTest_WaitUntil([] { return Delays().size() >= 7; }));
    std::vector<uint32_t> run = Delays();
    // Retries continue every 20 ms or so while the test reads, so more than seven steps may be
    // there. The steps are 0, then 1 doubling up to 8, then 15 where doubling would give 16.
    run.resize(7);
    EXPECT_EQ(run, (std::vector<uint32_t>{0, 1, 2, 4, 8, 15, 15}));

    // A fresh connect starts a fresh run; Retry-After replaces one step only.
    Qxpub_DeveloperBridge_Disconnect();
    // The list is cleared after the bridge is idle, so no late step of the first run lands in the
    // second.
    ASSERT_TRUE(WaitState(kqx_devbridge_disconnected));
    {
        std::lock_guard<std::mutex> lock(g_delays_mutex);
        g_delays.clear();
    }
    relay_.Command(R"({"cmd":"reject","status":503,"retry_after":"30"})");
    relay_.WaitEvent("done");
    // Drops the refusals recorded in the first run, which would otherwise satisfy the waits below.
    relay_.Clear();
    // The first retry waits until the relay has dropped the header; the test
    // fires it by hand then.
    g_retry_ms.store(600000);
    ASSERT_EQ(Qxpub_DeveloperBridge_Connect(), kqx_ok);
    ASSERT_FALSE(relay_.WaitEvent("rejected").empty());
    relay_.Command(R"({"cmd":"reject","status":503})");
    relay_.WaitEvent("done");
    // The hook must have run before g_retry_ms goes back to 20. It reads the value when it records
    // the step, and this first retry needs the ten-minute wait so that it does not fire by itself.
    EXPECT_TRUE(QxTest_WaitUntil([] { return !Delays().empty(); }));
    g_retry_ms.store(20);
    PostTimer(kqx_devbridge_timer_retry);
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(relay_.WaitEvent("rejected").empty()) << i;
    }
    EXPECT_TRUE(QxTest_WaitUntil([] { return Delays().size() >= 3; }));
    std::vector<uint32_t> delays = Delays();
    ASSERT_GE(delays.size(), 3u);
    // The header asks for 30 s; 29 is accepted as well, for a second boundary passed on the way.
    EXPECT_GE(delays[0], 29u);
    EXPECT_LE(delays[0], 30u);
    // The server's delay took the place of the first step, 0, and the run still moved on. The next
    // steps are therefore 1 and 2.
    EXPECT_EQ(delays[1], 1u) << "the back-off went on under the server's delay";
    EXPECT_EQ(delays[2], 2u);
}

TEST_F(DevBridgeTest, UnauthorizedStopsRetryingUntilTheNextConnect) {
    Qx_DeveloperBridge_SetRetryHook(RecordDelay);
    relay_.Command(R"({"cmd":"reject","status":401})");
    relay_.WaitEvent("done");
    ASSERT_EQ(Qxpub_DeveloperBridge_SetUrl(relay_.Url().c_str()), kqx_ok);
    ASSERT_EQ(Qxpub_DeveloperBridge_Connect(), kqx_ok);
    ASSERT_FALSE(relay_.WaitEvent("rejected").empty());
    EXPECT_TRUE(WaitState(kqx_devbridge_unauthorized));
    // With the hook in place a retry would come after about 20 ms, so a second without a handshake
    // is long enough. The empty list of delays shows that none was scheduled either.
    EXPECT_TRUE(relay_.WaitEvent("handshake", 1000).empty()) << "no retry after 401";
    EXPECT_TRUE(Delays().empty());
    relay_.Command(R"({"cmd":"accept"})");
    // A new Connect is enough to leave Unauthorized; no Disconnect is needed before it.
    ASSERT_EQ(Qxpub_DeveloperBridge_Connect(), kqx_ok);
    EXPECT_FALSE(relay_.WaitEvent("open").empty());
    EXPECT_TRUE(WaitState(kqx_devbridge_connected));
}

// The link reads messages of 8192 bytes: one that long is served whole, a
// longer one is cut there and answered as the malformed text it then is, and
// the link stays.
TEST_F(DevBridgeTest, HostMessageOverTheLinksSizeIsCutNotADroppedLink) {
    ConnectToRelay();
    // Pads a ping to exactly the given length. The length must be at least that of head and tail
    // together, or the unsigned subtraction wraps.
    const auto ping = [](size_t length) {
        const std::string head = R"({"jsonrpc":"2.0","method":"ping","params":{"pad":")";
        const std::string tail = R"("},"id":9})";
        return head + std::string(length - head.size() - tail.size(), 'x') + tail;
    };
    EXPECT_EQ(Ask(ping(8192)), R"({"jsonrpc":"2.0","result":null,"id":9})");
    // The cut removes the last character, the closing brace, so the answer is a parse error with a
    // null id in place of 9.
    EXPECT_EQ(Ask(ping(8193)), R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse Error"},"id":null})");
    // The character cut off must not be left over as the start of this message.
    EXPECT_EQ(Ask(R"({"jsonrpc":"2.0","method":"ping","id":10})"), R"({"jsonrpc":"2.0","result":null,"id":10})");
    EXPECT_TRUE(relay_.WaitEvent("closed", 300).empty());
    EXPECT_EQ(State(), kqx_devbridge_connected);
}

// Before Initialized the call returns kqx_wm_hidden, both without a link and when just Connected.
// The first field, 1, is written as fromHost true, and kind 0 as "log".
TEST_F(DevBridgeTest, ConsoleMessagesNeedAnInitializedBridge) {
    tQxDevBridgeConsoleMsg msg = {1, "app:///path/to/a/file.js", 17, 18, 0, "Test Message"};
    EXPECT_EQ(Qxpub_DeveloperBridge_SendConsoleMessage(&msg), kqx_wm_hidden);
    ConnectToRelay();
    EXPECT_EQ(Qxpub_DeveloperBridge_SendConsoleMessage(&msg), kqx_wm_hidden);
    Initialize();
    ASSERT_EQ(Qxpub_DeveloperBridge_SendConsoleMessage(&msg), kqx_ok);
    std::string text = QxWsRelay::Field(relay_.WaitEvent("msg"), "text");
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(\{"jsonrpc":"2\.0","method":"console\.message","params":\{"timestamp":\d+\.\d{3},)"
                         R"("emittedBy":\{"uuid":"[0-9a-f-]{36}","buildID":"[0-9A-F]{16}","component":"app"\},)"
                         R"("fromHost":true,"position":\{"source":"app:///app:///path/to/a/file\.js","line":17,)"
                         R"("column":18\},"kind":"log","message":\["Test Message"\]\}\})")))
        << text;
    // The bridge is Initialized by now, so this refusal is kqx_error and not the kqx_wm_hidden
    // seen above.
    EXPECT_EQ(Qxpub_DeveloperBridge_NotifyLifecycle(5, 9), kqx_error);
}

// A host that sends requests faster than the bridge answers them: every one is
// answered, in order, and the link stays (it used to be dropped once the
// bridge's queue filled with one event per message).
TEST_F(DevBridgeTest, FloodOfRequestsIsAnsweredWholeOnTheSameLink) {
    ConnectToRelay();
    Initialize();
    relay_.Clear();
    relay_.Command(R"({"cmd":"flood","text":"{\"jsonrpc\":\"2.0\",\"method\":\"ping\",\"id\":1}","count":3000})");
    for (int i = 0; i < 3000; ++i) {
        // The 30 s limit holds for each answer, not for the whole flood. The first one missing
        // ends the test and its index is printed.
        ASSERT_EQ(QxWsRelay::Field(relay_.WaitEvent("msg", 30000), "text"), R"({"jsonrpc":"2.0","result":null,"id":1})")
            << i;
    }
    EXPECT_TRUE(relay_.WaitEvent("closed", 300).empty());
    // Still Initialized means that no reconnect took place: a new link would stand at Connected
    // until the host sent initialize again.
    EXPECT_EQ(State(), kqx_devbridge_initialized);
}

}  // namespace
