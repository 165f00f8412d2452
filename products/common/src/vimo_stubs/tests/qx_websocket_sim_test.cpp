// The websocket transport against a real peer (Python's websockets): events to
// the owner's queue, whole messages out of fragments, large frames in pieces,
// the owner's size limit, the send-queue cap and refused handshakes.
#include "products/common/src/vimo_stubs/qx_websocket_sim.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_util/qxutil_string.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_ws_relay.h"

// A name server that answers "slow.lookup.test" only when the test says so
// and "fail.lookup.test" never; every other name goes to the system's.
namespace lookup {
std::mutex lock;
std::condition_variable changed;
bool released = false;
int waiting = 0;
}  // namespace lookup

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node != nullptr && strcmp(node, "fail.lookup.test") == 0) {
        return EAI_NONAME;
    }
    if (node != nullptr && strcmp(node, "slow.lookup.test") == 0) {
        std::unique_lock<std::mutex> hold(lookup::lock);
        ++lookup::waiting;
        lookup::changed.notify_all();
        lookup::changed.wait(hold, [] { return lookup::released; });
        --lookup::waiting;
        node = "127.0.0.1";
    }
    return real(node, service, hints, res);
}

namespace {

struct Event {
    eQxStatus rc = kqx_timeout;
    uint16_t type = 0;
    uint16_t subtype = 0;
    uint32_t length = 0;
    uint8_t payload[16] = {};
    tQxWebSocketClose close() const {
        tQxWebSocketClose c = {};
        memcpy(&c, payload, sizeof(c));
        return c;
    }
};

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(112);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        queue_ = Qx_Vos_MsgQueueCreate("wsTestQ", 64, 16);
        ASSERT_GT(queue_, 0);
        // The service and its thread start once and run until the process ends,
        // as in the simulator; the tests of one process share them.
        static const eQxStatus started = [] {
            const eQxStatus rc = Qx_WebSocket_Init();
            if (rc == kqx_ok) std::thread([] { Qx_WebSocket_Thread(nullptr); }).detach();
            return rc;
        }();
        ASSERT_EQ(started, kqx_ok);
        ASSERT_TRUE(relay_.Start());
    }
    // Each test's queue goes with it: the queue table has room for a few dozen,
    // fewer than the tests of two runs of the suite (--gtest_repeat).
    void TearDown() override { Qx_Vos_MsgQueueDelete(queue_); }

    Event Wait(int32_t timeout_ms = 10000) {
        Event e;
        uint32_t time = 0;
        e.rc = Qx_Vos_MsgQueueReceive(queue_, timeout_ms, &e.type, &e.subtype, &time, e.payload, sizeof(e.payload),
                                      &e.length);
        return e;
    }

    sQxWebSocket* Open(uint32_t max_size, const std::string& url = "") {
        std::string target = url.empty() ? relay_.Url() : url;
        tQxWebSocketConnectRequest req = {target.c_str(), nullptr, nullptr, queue_, 42, max_size};
        sQxWebSocket* ws = Qx_WebSocket_Connect(&req);
        EXPECT_NE(ws, nullptr);
        return ws;
    }

    sQxWebSocket* OpenConnected(uint32_t max_size) {
        sQxWebSocket* ws = Open(max_size);
        Event e = Wait();
        EXPECT_EQ(e.rc, kqx_ok);
        EXPECT_EQ(e.type, kqx_msg_websocket);
        EXPECT_EQ(e.subtype, kqx_ws_event_connected);
        EXPECT_FALSE(relay_.WaitEvent("open").empty());
        return ws;
    }

    // Connected to the relay with an owner queue of one slot, whose connected
    // event has been taken: an owner that reads late.
    sQxWebSocket* OpenOnOneSlot(const char* name, tQxVosMsgQueueHandle* queue) {
        *queue = Qx_Vos_MsgQueueCreate(name, 1, 16);
        EXPECT_GT(*queue, 0);
        std::string url = relay_.Url();
        tQxWebSocketConnectRequest req = {url.c_str(), nullptr, nullptr, *queue, 0, 8192};
        sQxWebSocket* ws = Qx_WebSocket_Connect(&req);
        EXPECT_NE(ws, nullptr);
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0;
        uint8_t payload[16] = {};
        EXPECT_EQ(Qx_Vos_MsgQueueReceive(*queue, 10000, &type, &subtype, &time, payload, sizeof(payload), nullptr),
                  kqx_ok);
        EXPECT_EQ(subtype, kqx_ws_event_connected);
        EXPECT_FALSE(relay_.WaitEvent("open").empty());
        return ws;
    }

    tQxVosMsgQueueHandle queue_ = 0;
    QxWsRelay relay_;
};

std::string Pattern(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>('a' + i % 26);
    }
    return s;
}

TEST_F(WebSocketTest, FragmentsArriveAsOneMessageAndOneRead) {
    sQxWebSocket* ws = OpenConnected(8192);
    EXPECT_EQ(Qx_WebSocket_GetUserValue(ws), 42u);
    relay_.Command(R"({"cmd":"sendfrags","parts":["ab","cd","ef"]})");
    Event e = Wait();
    ASSERT_EQ(e.rc, kqx_ok);
    EXPECT_EQ(e.subtype, kqx_ws_event_data);
    char buf[64] = {};
    EXPECT_EQ(Qx_WebSocket_Read(ws, buf, sizeof(buf)), 6u);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(Wait(300).rc, kqx_timeout) << "one event per message, not per fragment";
    EXPECT_EQ(Qx_WebSocket_Read(ws, buf, sizeof(buf)), 0u);
    Qx_WebSocket_Close(ws);
}

// An empty message is a message of no bytes: read as such (no copy from a buffer
// that was never allocated), and the one after it still arrives.
TEST_F(WebSocketTest, EmptyMessageReadsAsNoBytesAndTheNextFollows) {
    sQxWebSocket* ws = OpenConnected(8192);
    relay_.Command(R"({"cmd":"send","text":""})");
    ASSERT_FALSE(relay_.WaitEvent("done").empty());
    relay_.Command(R"({"cmd":"send","text":"next"})");
    Event e = Wait();
    ASSERT_EQ(e.rc, kqx_ok);
    EXPECT_EQ(e.subtype, kqx_ws_event_data);
    char buf[16] = {};
    uint32_t copied = 99;
    EXPECT_TRUE(Qx_WebSocket_ReadMessage(ws, buf, sizeof(buf), &copied));
    EXPECT_EQ(copied, 0u);
    for (int i = 0; i < 200 && !Qx_WebSocket_ReadMessage(ws, buf, sizeof(buf), &copied); ++i) {
        ASSERT_EQ(Wait().rc, kqx_ok);
    }
    EXPECT_EQ(copied, 4u);
    EXPECT_EQ(std::string(buf, copied), "next");
    Qx_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, LargeClientFrameReachesThePeerWhole) {
    sQxWebSocket* ws = OpenConnected(8192);
    std::string text = Pattern(130000);
    ASSERT_EQ(Qx_WebSocket_SendText(ws, text.data(), static_cast<uint32_t>(text.size())), 130000u);
    std::string msg = relay_.WaitEvent("msg");
    EXPECT_EQ(QxWsRelay::Field(msg, "len"), "130000");
    EXPECT_EQ(QxWsRelay::Field(msg, "pattern"), "true");
    Qx_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, BinaryFrameKeepsItsBytes) {
    sQxWebSocket* ws = OpenConnected(8192);
    const uint8_t bytes[] = {0x00, 0xff, 0x10, 0x80};
    ASSERT_EQ(Qx_WebSocket_SendBinary(ws, bytes, sizeof(bytes)), 4u);
    EXPECT_EQ(QxWsRelay::Field(relay_.WaitEvent("msg"), "hex"), "00ff1080");
    Qx_WebSocket_Close(ws);
}

// A message longer than the owner reads is cut to that length, and the
// connection stays: the owner answers what it got.
TEST_F(WebSocketTest, MessageOverTheOwnersLimitIsCutAndTheConnectionStays) {
    sQxWebSocket* ws = OpenConnected(8192);
    std::string buf(9000, '\0');
    for (size_t size : {8193u, 9000u, 8192u}) {
        SCOPED_TRACE(size);
        relay_.Command(R"({"cmd":"sendsize","size":)" + std::to_string(size) + "}");
        Event e = Wait();
        ASSERT_EQ(e.rc, kqx_ok);
        ASSERT_EQ(e.subtype, kqx_ws_event_data);
        ASSERT_EQ(Qx_WebSocket_Read(ws, &buf[0], static_cast<uint32_t>(buf.size())), 8192u);
        EXPECT_EQ(buf.substr(0, 8192), Pattern(8192));
        EXPECT_EQ(Qx_WebSocket_Read(ws, &buf[0], static_cast<uint32_t>(buf.size())), 0u) << "the rest is not kept";
    }
    EXPECT_EQ(Wait(300).rc, kqx_timeout) << "no close";
    Qx_WebSocket_Close(ws);
}

// The websocket standard closes a text message that is not UTF-8 with 1007;
// every well-formed character, one to four bytes long, passes.
TEST_F(WebSocketTest, TextThatIsNotUtf8ClosesWith1007) {
    struct Case {
        const char* hex;
        bool valid;
    } cases[] = {
        {"c3a9e282acf09f9880", true},  // é € and an emoji
        {"ff", false},                 // no UTF-8 byte at all
        {"c0af", false},               // an overlong slash
        {"eda080", false},             // a surrogate
        {"e282", false},               // a character cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        sQxWebSocket* ws = OpenConnected(8192);
        relay_.Command(std::string(R"({"cmd":"sendrawtext","hex":")") + c.hex + "\"}");
        Event e = Wait();
        ASSERT_EQ(e.rc, kqx_ok);
        if (c.valid) {
            EXPECT_EQ(e.subtype, kqx_ws_event_data);
            char buf[32] = {};
            EXPECT_EQ(Qx_WebSocket_Read(ws, buf, sizeof(buf)), 9u);
            EXPECT_STREQ(buf, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
        } else {
            EXPECT_EQ(e.subtype, kqx_ws_event_closed);
            std::string code = QxWsRelay::Field(relay_.WaitEvent("closed"), "code");
            EXPECT_EQ(code, "1007");
        }
        Qx_WebSocket_Close(ws);
        if (c.valid) {
            EXPECT_FALSE(relay_.WaitEvent("closed").empty());
        }
    }
}

TEST_F(WebSocketTest, HundredFirstPendingFrameIsRefused) {
    sQxWebSocket* ws = OpenConnected(8192);
    Qx_WebSocket_SetWritesHeld(true);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Qx_WebSocket_SendText(ws, "x", 1), 1u) << i;
    }
    EXPECT_EQ(Qx_WebSocket_SendText(ws, "y", 1), 0u);
    Qx_WebSocket_SetWritesHeld(false);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(QxWsRelay::Field(relay_.WaitEvent("msg"), "text"), "x") << i;
    }
    Qx_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, ClosedRecordRefusesSendsAndPostsNothingMore) {
    sQxWebSocket* ws = OpenConnected(8192);
    Qx_WebSocket_Close(ws);
    EXPECT_FALSE(relay_.WaitEvent("closed").empty());
    EXPECT_EQ(Wait(300).rc, kqx_timeout);
}

struct RefusalCase {
    const char* name;
    int status;
    const char* retry_after;  // null: no header
    uint32_t reason;
    int64_t retry_in_s;  // -1: none; -2: the date below
};

TEST_F(WebSocketTest, RefusedHandshakeGivesOneCloseWithReasonAndRetryTime) {
    const RefusalCase cases[] = {
        {"unauthorized", 401, nullptr, QX_WS_REASON_UNAUTHORIZED, -1},
        {"busy, seconds", 503, "30", QX_WS_REASON_CLOSED, 30},
        {"busy, date", 503, "Sun, 06 Nov 2044 08:49:37 GMT", QX_WS_REASON_CLOSED, -2},
        {"overflowing seconds", 503, "99999999999", QX_WS_REASON_CLOSED, -3},
        {"refused without a hint", 500, nullptr, QX_WS_REASON_CLOSED, -1},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cmd = std::string(R"({"cmd":"reject","status":)") + std::to_string(c.status);
        if (c.retry_after != nullptr) {
            cmd += std::string(R"(,"retry_after":")") + c.retry_after + "\"";
        }
        relay_.Command(cmd + "}");
        relay_.WaitEvent("done");
        sQxWebSocket* ws = Open(8192);
        uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
        Event e = Wait();
        ASSERT_EQ(e.rc, kqx_ok);
        ASSERT_EQ(e.subtype, kqx_ws_event_closed);
        tQxWebSocketClose close = e.close();
        EXPECT_EQ(close.reason, c.reason);
        EXPECT_EQ(close.close_code, 0);
        if (c.retry_in_s == -1) {
            EXPECT_EQ(close.retry_at, 0u);
        } else if (c.retry_in_s == -2) {
            EXPECT_EQ(close.retry_at, 2362034977u);
        } else if (c.retry_in_s == -3) {
            EXPECT_EQ(close.retry_at, QX_WS_RETRY_AT_OVERFLOW);
        } else {
            EXPECT_GE(close.retry_at, now + c.retry_in_s - 1);
            EXPECT_LE(close.retry_at, now + c.retry_in_s + 2);
        }
        EXPECT_EQ(Wait(300).rc, kqx_timeout) << "exactly one closed event";
        Qx_WebSocket_Close(ws);
    }
}

TEST_F(WebSocketTest, NobodyListeningGivesAClosedEvent) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    // The port stays bound without listening while the client tries it: refused,
    // and no other process can take it meanwhile.
    sQxWebSocket* ws = Open(8192, "ws://127.0.0.1:" + std::to_string(port) + "/x");
    Event e = Wait();
    close(fd);
    ASSERT_EQ(e.rc, kqx_ok);
    EXPECT_EQ(e.subtype, kqx_ws_event_closed);
    EXPECT_EQ(e.close().reason, QX_WS_REASON_CLOSED);
    Qx_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, ConnectionRefusedAtOnceGivesOneClosedEvent) {
    // A name that cannot resolve: the library gives no connection object at all.
    sQxWebSocket* ws = Open(8192, "ws://no-such-relay.invalid/x");
    Event e = Wait();
    ASSERT_EQ(e.rc, kqx_ok);
    EXPECT_EQ(e.subtype, kqx_ws_event_closed);
    EXPECT_EQ(e.close().reason, QX_WS_REASON_CLOSED);
    EXPECT_EQ(Wait(300).rc, kqx_timeout) << "exactly one closed event";
    Qx_WebSocket_Close(ws);
}

// Messages that come faster than the owner reads cost it one event: they wait
// in the connection, none is lost and the connection stays.
TEST_F(WebSocketTest, OwnerThatReadsLateLosesNothingAndKeepsTheConnection) {
    tQxVosMsgQueueHandle small = 0;
    sQxWebSocket* ws = OpenOnOneSlot("wsSmallQ", &small);
    ASSERT_FALSE(HasFailure());
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    uint8_t payload[16] = {};
    relay_.Command(R"({"cmd":"flood","text":"m","count":3000})");
    ASSERT_FALSE(relay_.WaitEvent("done").empty());
    ASSERT_EQ(Qx_Vos_MsgQueueReceive(small, 10000, &type, &subtype, &time, payload, sizeof(payload), nullptr), kqx_ok);
    EXPECT_EQ(subtype, kqx_ws_event_data);
    int got = 0;
    char buf[8] = {};
    uint32_t n = 0;
    // Every message is read; the last ones may still be on their way in.
    for (int idle = 0; got < 3000 && idle < 1000;) {
        if (Qx_WebSocket_ReadMessage(ws, buf, sizeof(buf), &n)) {
            ASSERT_EQ(n, 1u);
            ++got;
            continue;
        }
        if (Qx_Vos_MsgQueueReceive(small, 100, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
            EXPECT_EQ(subtype, kqx_ws_event_data) << "no close";
        } else {
            ++idle;
        }
    }
    EXPECT_EQ(got, 3000);
    ASSERT_EQ(Qx_WebSocket_SendText(ws, "still here", 10), 10u);
    EXPECT_EQ(QxWsRelay::Field(relay_.WaitEvent("msg"), "text"), "still here");
    Qx_WebSocket_Close(ws);
}

// A listening server on a port the system chose; its number in *port.
void CreateServer(tQxVosMsgQueueHandle owner, uint32_t max_message_size, uint16_t* port) {
    tQxWebSocketServerRequest server = {"127.0.0.1", 0, owner, max_message_size};
    ASSERT_EQ(Qx_WebSocket_CreateServerOnPort(&server, port), kqx_ok);
    ASSERT_NE(0, *port);
}

TEST_F(WebSocketTest, ServerAcceptsOnlyTheConfiguredUriAndServesItsClient) {
    setenv("QX_SIMCONTROL_URI", "/control", 1);
    tQxVosMsgQueueHandle server_q = Qx_Vos_MsgQueueCreate("wsServerQ", 16, 16);
    ASSERT_GT(server_q, 0);
    uint16_t port = 0;
    ASSERT_NO_FATAL_FAILURE(CreateServer(server_q, 524288, &port));
    std::string base = "ws://127.0.0.1:" + std::to_string(port);

    sQxWebSocket* wrong = Open(8192, base + "/contro1");
    Event refused = Wait();
    ASSERT_EQ(refused.rc, kqx_ok);
    EXPECT_EQ(refused.subtype, kqx_ws_event_closed);
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    uint8_t payload[16] = {};
    EXPECT_EQ(Qx_Vos_MsgQueueReceive(server_q, 200, &type, &subtype, &time, payload, sizeof(payload), nullptr),
              kqx_timeout)
        << "a refused client never reaches the owner";
    Qx_WebSocket_Close(wrong);

    sQxWebSocket* client = Open(0, base + "/control");
    ASSERT_EQ(Qx_Vos_MsgQueueReceive(server_q, 10000, &type, &subtype, &time, payload, sizeof(payload), nullptr),
              kqx_ok);
    ASSERT_EQ(subtype, kqx_ws_event_connected);
    sQxWebSocket* accepted = nullptr;
    memcpy(&accepted, payload, sizeof(accepted));
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(Wait().subtype, kqx_ws_event_connected);
    // Both directions, with a server frame far longer than a client piece.
    ASSERT_EQ(Qx_WebSocket_SendText(client, "hello", 5), 5u);
    ASSERT_EQ(Qx_Vos_MsgQueueReceive(server_q, 10000, &type, &subtype, &time, payload, sizeof(payload), nullptr),
              kqx_ok);
    EXPECT_EQ(subtype, kqx_ws_event_data);
    char hello[16] = {};
    EXPECT_EQ(Qx_WebSocket_Read(accepted, hello, sizeof(hello)), 5u);
    EXPECT_STREQ(hello, "hello");
    std::string big = Pattern(200000);
    ASSERT_EQ(Qx_WebSocket_SendText(accepted, big.data(), static_cast<uint32_t>(big.size())), 200000u);
    Event e = Wait();
    ASSERT_EQ(e.rc, kqx_ok);
    ASSERT_EQ(e.subtype, kqx_ws_event_data);
    std::string got(300000, '\0');
    ASSERT_EQ(Qx_WebSocket_Read(client, &got[0], static_cast<uint32_t>(got.size())), 200000u);
    got.resize(200000);
    EXPECT_EQ(got, big);
    Qx_WebSocket_Close(client);
    Qx_WebSocket_Close(accepted);
}

TEST_F(WebSocketTest, ServerClientOverTheServersLimitIsCut) {
    unsetenv("QX_SIMCONTROL_URI");
    tQxVosMsgQueueHandle server_q = Qx_Vos_MsgQueueCreate("wsLimitQ", 16, sizeof(tQxWebSocketServerClose));
    ASSERT_GT(server_q, 0);
    uint16_t port = 0;
    ASSERT_NO_FATAL_FAILURE(CreateServer(server_q, 1000, &port));
    sQxWebSocket* client = Open(0, "ws://127.0.0.1:" + std::to_string(port) + "/any");
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    uint8_t payload[sizeof(tQxWebSocketServerClose)] = {};
    ASSERT_EQ(Qx_Vos_MsgQueueReceive(server_q, 10000, &type, &subtype, &time, payload, sizeof(payload), nullptr),
              kqx_ok);
    ASSERT_EQ(subtype, kqx_ws_event_connected);
    sQxWebSocket* accepted = nullptr;
    memcpy(&accepted, payload, sizeof(accepted));
    ASSERT_EQ(Wait().subtype, kqx_ws_event_connected);
    std::string big = Pattern(1001);
    ASSERT_EQ(Qx_WebSocket_SendText(client, big.data(), static_cast<uint32_t>(big.size())), 1001u);
    ASSERT_EQ(Qx_Vos_MsgQueueReceive(server_q, 10000, &type, &subtype, &time, payload, sizeof(payload), nullptr),
              kqx_ok);
    EXPECT_EQ(subtype, kqx_ws_event_data) << "a message over the limit is cut, not a reason to close";
    std::string got(2000, '\0');
    EXPECT_EQ(Qx_WebSocket_Read(accepted, &got[0], static_cast<uint32_t>(got.size())), 1000u);
    EXPECT_EQ(got.substr(0, 1000), big.substr(0, 1000));
    EXPECT_EQ(Wait(300).rc, kqx_timeout) << "the client stays connected";
    Qx_WebSocket_Close(client);
    Qx_WebSocket_Close(accepted);
}

TEST_F(WebSocketTest, ClosingDuringTheHandshakeAbandonsIt) {
    // A peer that takes the TCP connection and never answers the upgrade.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string url = "ws://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";
    sQxWebSocket* mute = Open(8192, url);
    // The peer takes the connection and reads the whole upgrade request: the
    // record now waits for an answer that never comes.
    pollfd incoming = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&incoming, 1, 30000), 1) << "no connection";
    int peer = accept(fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable = {peer, POLLIN, 0};
        ASSERT_EQ(poll(&readable, 1, 30000), 1) << "no upgrade request: " << request;
        char buffer[512];
        ssize_t n = read(peer, buffer, sizeof(buffer));
        ASSERT_GT(n, 0) << request;
        request.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_NE(request.find("Upgrade: websocket"), std::string::npos) << request;
    sQxWebSocket* instant = Open(8192, url);
    Qx_WebSocket_Close(instant);
    Qx_WebSocket_Close(mute);
    EXPECT_EQ(Wait(500).rc, kqx_timeout) << "nothing is posted about a closed record";
    close(peer);
    close(fd);
    sQxWebSocket* ws = OpenConnected(8192);
    Qx_WebSocket_Close(ws);
}

TEST_F(WebSocketTest, UnparsableUrlGivesNoRecord) {
    tQxWebSocketConnectRequest req = {"ws://", nullptr, nullptr, queue_, 0, 8192};
    EXPECT_EQ(Qx_WebSocket_Connect(&req), nullptr);
}

}  // namespace

namespace {

// A peer whose frame header promises more than any message may hold is
// hung up on with "message too big" at once, instead of being read for ever.
TEST_F(WebSocketTest, FrameClaimingMoreThanCanBeReadClosesWith1009) {
    sQxWebSocket* ws = OpenConnected(8192);
    // A final text frame of 2^63 - 1 bytes, of which only what fills the
    // library's receive buffer follows.
    relay_.Command(R"({"cmd":"sendraw","hex":"817f7fffffffffffffff"})");
    std::string data;
    for (uint32_t i = 0; i < QX_WS_RX_BUFFER_SIZE + 100; ++i) data += "61";
    relay_.Command(R"({"cmd":"sendraw","hex":")" + data + "\"}");
    Event e = Wait();
    ASSERT_EQ(e.rc, kqx_ok);
    EXPECT_EQ(e.subtype, kqx_ws_event_closed);
    EXPECT_EQ(QxWsRelay::Field(relay_.WaitEvent("closed"), "code"), "1009");
    Qx_WebSocket_Close(ws);
}

// An owner far behind its peer: the connection stops being read while the
// messages wait, and every one of them still arrives, in order.
TEST_F(WebSocketTest, ManyUnreadMessagesArriveInOrderOnceTheOwnerReads) {
    tQxVosMsgQueueHandle small = 0;
    sQxWebSocket* ws = OpenOnOneSlot("wsBehindQ", &small);
    ASSERT_FALSE(HasFailure());
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    uint8_t payload[16] = {};
    // 5000 messages of 1 KB: more than the connection holds for its owner.
    const std::string body(1020, 'x');
    for (int i = 0; i < 5000; ++i) {
        char head[8];
        snprintf(head, sizeof(head), "%04d", i);
        relay_.Command(std::string(R"({"cmd":"send","text":")") + head + body + "\"}");
    }
    int got = 0;
    std::string buf(2048, '\0');
    uint32_t n = 0;
    for (int idle = 0; got < 5000 && idle < 300;) {
        if (Qx_WebSocket_ReadMessage(ws, &buf[0], static_cast<uint32_t>(buf.size()), &n)) {
            ASSERT_EQ(n, 1024u);
            char head[8];
            snprintf(head, sizeof(head), "%04d", got);
            ASSERT_EQ(buf.substr(0, 4), head) << "message " << got;
            ++got;
            continue;
        }
        if (Qx_Vos_MsgQueueReceive(small, 100, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
            ASSERT_EQ(subtype, kqx_ws_event_data) << "no close";
        } else {
            ++idle;
        }
    }
    EXPECT_EQ(got, 5000);
    Qx_WebSocket_Close(ws);
}

// A host name whose lookup takes long holds up no other connection: one
// client exchanges messages while another's name is still being looked up,
// which then connects once the name server answers; a name that does not
// exist ends in a closed event.
TEST_F(WebSocketTest, SlowNameLookupHoldsUpNoOtherConnection) {
    QxWsRelay slow_peer;
    ASSERT_TRUE(slow_peer.Start());
    sQxWebSocket* slow = Open(8192, "ws://slow.lookup.test:" + std::to_string(slow_peer.port()) + "/x");
    {
        std::unique_lock<std::mutex> hold(lookup::lock);
        ASSERT_TRUE(lookup::changed.wait_for(hold, std::chrono::seconds(20), [] { return lookup::waiting > 0; }));
    }
    sQxWebSocket* quick = OpenConnected(8192);
    ASSERT_EQ(Qx_WebSocket_SendText(quick, "ping", 4), 4u);
    EXPECT_EQ(QxWsRelay::Field(relay_.WaitEvent("msg"), "text"), "ping");
    relay_.SendText("pong");
    Event e = Wait();
    ASSERT_EQ(e.rc, kqx_ok);
    EXPECT_EQ(e.subtype, kqx_ws_event_data);
    char buf[8] = {};
    EXPECT_EQ(Qx_WebSocket_Read(quick, buf, sizeof(buf)), 4u);
    {
        std::lock_guard<std::mutex> hold(lookup::lock);
        EXPECT_GT(lookup::waiting, 0) << "the exchange above happened during the lookup";
        lookup::released = true;
    }
    lookup::changed.notify_all();
    e = Wait();
    ASSERT_EQ(e.rc, kqx_ok);
    EXPECT_EQ(e.subtype, kqx_ws_event_connected);
    EXPECT_FALSE(slow_peer.WaitEvent("open").empty());
    Qx_WebSocket_Close(slow);
    Qx_WebSocket_Close(quick);

    sQxWebSocket* nowhere = Open(8192, "ws://fail.lookup.test:1/x");
    e = Wait();
    ASSERT_EQ(e.rc, kqx_ok);
    EXPECT_EQ(e.subtype, kqx_ws_event_closed);
    Qx_WebSocket_Close(nowhere);
}

}  // namespace
