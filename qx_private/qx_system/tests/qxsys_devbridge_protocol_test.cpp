// What the bridge writes to the host for its requests and its own messages,
// read back from a recording endpoint: exact texts, which applications qualify,
// and texts too long for their buffers.
#include "qx_private/qx_system/qxsys_devbridge_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {

// Both indexes get an identity in SetUp, but 5 is marked as a JavaScript application and 6 is not.
// The tests lean on that difference.
constexpr uint32_t kJsApp = 5;
constexpr uint32_t kNativeApp = 6;
// The text form of kJsUuid, in the same byte order: bytes 1, 2, 3, 4 give 01020304, and 0x47, 8
// give 4708. The two must be changed together, since the manager is given the bytes and the tests
// expect the text.
const char kJsUuidText[] = "01020304-0506-4708-890a-0b0c0d0e0f10";
const uint8_t kJsUuid[16] = {1, 2, 3, 4, 5, 6, 0x47, 8, 0x89, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kNativeUuid[16] = {9, 9, 9, 9, 9, 9, 0x49, 9, 0x89, 9, 9, 9, 9, 9, 9, 9};

std::vector<std::string> g_sent;

// Copies the given number of bytes, so a recorded message stays valid whatever the endpoint does
// with its buffer afterwards.
void Capture(tQxJsonRpcCtx*, const char* message, uint32_t length, void*) { g_sent.emplace_back(message, length); }

// Sets up the application table and an endpoint whose sender is Capture. The endpoint works on the
// fixture's own reader, value and params members, so TearDown destroys it while they still exist.
class DevBridgeProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sent.clear();
        Qx_Vos_SetDefaultProcessId(112);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_Kv_Init();
        ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetUuid(kJsApp, kJsUuid), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetJsApp(kJsApp, true), kqx_ok);
        // Written out as sixteen upper-case hex digits with leading zeros: 00000000DEADBEEF in the
        // expected texts.
        ASSERT_EQ(Qxsys_Appmgr_SetBuildId(kJsApp, 0xDEADBEEFull), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetUuid(kNativeApp, kNativeUuid), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetBuildId(kNativeApp, 7), kqx_ok);
        tQxJsonRpcTemplate tmpl = {
            Qx_DeveloperBridge_HandleRequest, Qx_DeveloperBridge_HandleNotification, nullptr, nullptr, Capture, &ctx_};
        // The endpoint gets the address of ctx_.reader, not its value, so a serialization switch
        // takes effect with the next message. One size is passed for two buffers, so value_ and
        // params_ must stay equally long.
        ep_ = Qx_JsonRpc_Create(&tmpl, &ctx_.reader, value_, params_, sizeof(value_));
        ASSERT_NE(ep_, nullptr);
    }
    void TearDown() override { Qx_JsonRpc_Destroy(ep_); }

    void Receive(const std::string& text) { Qx_JsonRpc_Receive(ep_, text.c_str(), static_cast<uint32_t>(text.size())); }

    static tQxDevBridgeQueuedConsole Console(uint32_t app, uint8_t from_host, const char* source, uint32_t kind,
                                             const char* text) {
        tQxDevBridgeQueuedConsole q = {};
        q.process_id = app;
        q.msg = {from_host, source, 12, 3, kind, text};
        return q;
    }

    // The params are a part of the message, so its length plus the terminator is enough room. The
    // index -1 asks for the value itself; the tests pass 0 and up to pick an array element.
    static std::string Params(const std::string& sent) {
        std::vector<char> out(sent.size() + 1);
        if (Qx_Json_GetValue(sent.c_str(), "params", -1, out.data(), static_cast<int32_t>(out.size())) != kqx_ok) {
            return "<none>";
        }
        return out.data();
    }

    // Starts with the JSON reader. The fixture is built anew for each test, so a switch to CBOR
    // does not carry over into the next one.
    tQxDevBridgeContext ctx_ = {1, Qx_Json_ReadField, 0};
    char value_[QX_DEVBRIDGE_BUFFER_SIZE] = {};
    char params_[QX_DEVBRIDGE_BUFFER_SIZE] = {};
    tQxJsonRpcCtx* ep_ = nullptr;
};

TEST_F(DevBridgeProtocolTest, ConsoleMessageCarriesIdentityPositionKindAndText) {
    tQxDevBridgeQueuedConsole q = Console(kJsApp, 0, "src/app.js", 2, "say \"hi\"");
    ASSERT_EQ(Qx_DeveloperBridgeProtocol_SendConsoleMessage(ep_, &q), kqx_ok);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], std::string(R"({"jsonrpc":"2.0","method":"console.message","params":{"timestamp":0.000,)") +
                             R"("emittedBy":{"uuid":")" + kJsUuidText +
                             R"(","buildID":"00000000DEADBEEF","component":"app"},"fromHost":false,)"
                             R"("position":{"source":"app:///src/app.js","line":12,"column":3},"kind":"warn",)"
                             R"("message":["say \"hi\""]}})");
}

// A console message needs an application with an identity, and that application must be JavaScript
// unless the message comes from the host. So application 6 is refused with from_host 0 and sent
// with 1, while 40 is refused even with 1. A refusal returns kqx_error and writes nothing.
TEST_F(DevBridgeProtocolTest, OnlyJavascriptApplicationsOrHostMessagesAreSent) {
    struct Case {
        const char* name;
        uint32_t app;
        uint8_t from_host;
        bool sent;
    } cases[] = {
        {"application output", kJsApp, 0, true},
        {"native application output", kNativeApp, 0, false},
        {"host message about a native application", kNativeApp, 1, true},
        {"application without identity", 40, 1, false},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        tQxDevBridgeQueuedConsole q = Console(c.app, c.from_host, nullptr, 0, "x");
        EXPECT_EQ(Qx_DeveloperBridgeProtocol_SendConsoleMessage(ep_, &q), c.sent ? kqx_ok : kqx_error) << c.name;
        EXPECT_EQ(g_sent.size(), c.sent ? 1u : 0u) << c.name;
    }
    g_sent.clear();
    // Lifecycle notices have no exception for the host: the native application is refused. Event 2
    // for the JavaScript one is written as appClosed.
    EXPECT_EQ(Qx_DeveloperBridgeProtocol_SendLifecycle(ep_, kNativeApp, 1), kqx_error);
    EXPECT_TRUE(g_sent.empty());
    ASSERT_EQ(Qx_DeveloperBridgeProtocol_SendLifecycle(ep_, kJsApp, 2), kqx_ok);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], std::string(R"({"jsonrpc":"2.0","method":"experimental.lifecycle.appClosed",)") +
                             R"("params":{"uuid":")" + kJsUuidText + R"(","buildID":"00000000DEADBEEF"}})");
}

TEST_F(DevBridgeProtocolTest, LongConsoleTextIsCutInsideValidJson) {
    std::string text;
    // 150 rounds of four characters make 600, which grow to 900 once the quotes and backslashes
    // are escaped.
    for (int i = 0; i < 150; ++i) {
        text += "ab\"\\";  // every character but the letters needs an escape
    }
    tQxDevBridgeQueuedConsole q = Console(kJsApp, 0, nullptr, 0, text.c_str());
    ASSERT_EQ(Qx_DeveloperBridgeProtocol_SendConsoleMessage(ep_, &q), kqx_ok);
    ASSERT_EQ(g_sent.size(), 1u);
    std::string params = Params(g_sent[0]);
    EXPECT_LT(params.size(), QX_DEVBRIDGE_NOTIFY_SIZE);
    // As long as the limit that the whole params were just checked against, so the unescaped text
    // fits.
    char first[QX_DEVBRIDGE_NOTIFY_SIZE] = {};
    ASSERT_EQ(Qx_Json_GetValue(params.c_str(), "message", 0, first, sizeof(first)), kqx_ok) << params;
    // An empty text would pass the prefix check below, so a fair length is required first.
    EXPECT_GT(strlen(first), 100u);
    EXPECT_EQ(text.compare(0, strlen(first), first), 0) << "a prefix of the text, no escape split";
    EXPECT_EQ(params.substr(params.size() - 2), "]}");
}

// Each name has 4 + 50 + 3 = 57 characters, so twenty of them take 1140 before line numbers and
// punctuation. The message must still be sent, with fewer frames and its brackets closed.
TEST_F(DevBridgeProtocolTest, TraceKeepsOnlyTheFramesThatFit) {
    std::vector<std::string> names;
    std::vector<const char*> sources;
    std::vector<int32_t> lines;
    std::vector<int32_t> columns;
    for (int i = 0; i < 20; ++i) {
        names.push_back("lib/" + std::string(50, static_cast<char>('a' + i)) + ".js");
    }
    // The pointers are taken in a second loop, once names has stopped growing: growth can move the
    // strings and leave earlier pointers stale.
    for (int i = 0; i < 20; ++i) {
        sources.push_back(names[i].c_str());
        lines.push_back(100000 + i);
        columns.push_back(-1);
    }
    tQxDevBridgeQueuedTrace q = {};
    q.process_id = kJsApp;
    // Trace kinds are numbered apart from console kinds: 2 is "exception" here but "warn" in a
    // console message.
    q.msg = {2, "TypeError: x is undefined", 20, sources.data(), lines.data(), columns.data()};
    ASSERT_EQ(Qx_DeveloperBridgeProtocol_SendTraceMessage(ep_, &q), kqx_ok);
    ASSERT_EQ(g_sent.size(), 1u);
    std::string params = Params(g_sent[0]);
    ASSERT_NE(params, "<none>") << g_sent[0];
    EXPECT_LT(params.size(), QX_DEVBRIDGE_NOTIFY_SIZE);
    EXPECT_NE(params.find(R"("kind":"exception","message":["TypeError: x is undefined"],"stack":[{)"),
              std::string::npos)
        << params;
    int frames = 0;
    char frame[256] = {};
    // Counts by reading frame 0, 1, 2 and so on until an index cannot be read. A count between 1
    // and 19 shows that some frames were kept and some left out.
    while (Qx_Json_GetValue(params.c_str(), "stack", frames, frame, sizeof(frame)) == kqx_ok) {
        ++frames;
    }
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 20);
    EXPECT_EQ(params.substr(params.size() - 2), "]}");
}

// Bit 1 is set in each case, and "none" adds bit 2, giving 3. A single string works as well as an
// array.
TEST_F(DevBridgeProtocolTest, InitializeRecordsWhatTheHostAccepts) {
    struct Case {
        const char* params;
        uint32_t flags;
    } cases[] = {
        {R"({"additionalEncodings":["base64","none"]})", 3},
        {R"({"additionalEncodings":["base64"]})", 1},
        {R"({"additionalEncodings":"none"})", 3},
        {R"({})", 1},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        // Cleared for each case, or the 3 from the first would hide a missing bit in the next.
        ctx_.flags = 0;
        Receive(std::string(R"({"jsonrpc":"2.0","method":"initialize","params":)") + c.params + R"(,"id":1})");
        EXPECT_EQ(ctx_.flags, c.flags) << c.params;
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(g_sent[0].rfind(R"({"jsonrpc":"2.0","result":{"device":"Kestar 44.255.2.9999-sim-)", 0), 0u);
    }
}

// A refused switch keeps the JSON reader and is answered with a null id, as the message has none.
// The accepted switch is silent and comes last, because the endpoint then expects CBOR.
TEST_F(DevBridgeProtocolTest, SerializationSwitchAcceptsJsonAndDefiniteCborOnly) {
    struct Case {
        const char* message;
        tQxFieldReaderFn reader_after;
        const char* reply;
    } cases[] = {
        {R"({"jsonrpc":"2.0","method":"protocol.serialization.change","params":{"serialization":"cbor"}})",
         Qx_Json_ReadField, R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":null})"},
        {R"({"jsonrpc":"2.0","method":"protocol.serialization.change"})", Qx_Json_ReadField,
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":null})"},
        {R"({"jsonrpc":"2.0","method":"protocol.serialization.change","params":{"serialization":"cbor-definite"}})",
         Qx_Cbor_ReadField, ""},
    };
    for (const Case& c : cases) {
        g_sent.clear();
        Receive(c.message);
        EXPECT_EQ(ctx_.reader, c.reader_after) << c.message;
        EXPECT_EQ(g_sent.empty() ? std::string() : g_sent[0], c.reply) << c.message;
    }
    // Back to JSON, now spoken in CBOR: {"jsonrpc":"2.0","method":"protocol.serialization.change",
    // "params":{"serialization":"json"}}
    std::string cbor =
        "\xA3\x67jsonrpc\x63"
        "2.0\x66method\x78\x1Dprotocol.serialization.change\x66params\xA1"
        "\x6Dserialization\x64json";
    // In the bytes above, A3 opens a map of three pairs, 67 a text of 7 characters, and 78 1D one
    // of 29, the length of the method name. The literal is split before 2.0 because the digit 2
    // would otherwise be taken into the hex escape \x63.
    Qx_JsonRpc_Receive(ep_, cbor.data(), static_cast<uint32_t>(cbor.size()));
    EXPECT_EQ(ctx_.reader, Qx_Json_ReadField);
}

}  // namespace
