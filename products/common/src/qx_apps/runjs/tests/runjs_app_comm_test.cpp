// The "messaging" module with the real engine, driven through the host's
// message dispatch over the simulated phone link: the test plays the phone
// (session states, packets, the link's flow control) and a second application
// that holds the link.
#include "products/common/src/qx_apps/runjs/runjs_app_comm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/runjs/shared_js_app.h"
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"

namespace {

// The application runs under this process id in AsApp, and Deliver addresses its packets to it, so
// both must use the same constant.
constexpr uint8_t kApp = 5;
constexpr uint8_t kOtherApp = 6;

// Filled by prv_console for the whole process. SetUp empties it, and the retry test empties it
// again midway, so that a line left from its first half cannot satisfy Logged in the second.
std::vector<std::string> g_console;

void prv_console(uint32_t, const char* text) { g_console.push_back(text); }

class JsMessaging : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_Kv_Init();
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppComm_Init(), kqx_ok);
        // The queue stands for the phone. It is registered as the link's peer before an
        // application runs, so that whatever a script sends ends up where PhoneReceived reads it.
        phone_ = Qx_Vos_MsgQueueCreate("phoneq", 32, 32);
        ASSERT_GT(phone_, 0);
        ASSERT_EQ(Qx_AppComm_RegisterPeerQueue(phone_), kqx_ok);
        g_console.clear();
        Qx_Plumoport_Console_SetObserver(prv_console);
    }
    // PhoneReceived is called for its side effect: it releases the data objects of messages the
    // test never looked at. That has to happen while the queue and the data store still exist, so
    // both are closed after it.
    void TearDown() override {
        Qx_Plumoport_Console_SetObserver(nullptr);
        PhoneReceived();
        Qx_Vos_MsgQueueDelete(phone_);
        Qx_AppData_Deinit();
    }

    // The body runs as the application on a thread of its own, with its queue
    // and a running JavaScript context.
    void AsApp(const std::function<void()>& body) {
        // An ASSERT that fails inside body returns from body only, so the context is still
        // destroyed and the queue still drained and deleted afterwards.
        QxTest_RunAsProcess(kApp, [&] {
            QxTestJsEnv_Init();
            queue_ = Qx_Vos_MsgQueueCreate("appqmsg", 32, 32);
            ASSERT_GT(queue_, 0);
            tQxJContextOptions options = {};
            options.api_version = {8, 2, 0, ""};
            // The context gets the queue that Pump reads. Nothing takes messages from it on its
            // own, so a notice or event reaches the script only when a test calls Pump, directly
            // or through State, Tick or Deliver.
            options.app_queue = queue_;
            options.main_script_path = strdup("./index.js");
            ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
            body();
            // The context goes before the queue is drained, so messages posted up to and during
            // its teardown are still collected before the queue is deleted.
            Qx_JContext_Destroy();
            QxTest_Drain(queue_);
            Qx_Vos_MsgQueueDelete(queue_);
            queue_ = 0;
        });
    }
    // Hands the application's queued messages to the host's dispatch; the data
    // objects of the packets it saw are kept in packets_.
    void Pump() {
        // Runs until a receive fails, which means that messages posted by a handler during the
        // loop are dispatched in the same call.
        for (QxTestMsg m = QxTest_Receive(queue_); m.status == kqx_ok; m = QxTest_Receive(queue_)) {
            // The handler gets a zero-filled buffer of the maximum message size, so a handler that
            // reads a full record stays inside the buffer even when the message carried fewer
            // bytes or none.
            std::vector<uint8_t> payload(QX_VOS_MSG_MAX_SIZE, 0);
            std::copy(m.payload.begin(), m.payload.end(), payload.begin());
            if (m.type == kqx_msg_appcomm && m.subtype == QX_APPCOMM_MESSAGE) {
                // The handle is noted before the dispatch, because handling the packet is expected
                // to release its data object. The decoding test later checks that these handles
                // have become invalid.
                packets_.push_back(m.As<tQxAppCommDataMsg>().handle);
            }
            Qxapp_RunJs_HandleMessage(nullptr, m.type, m.subtype, payload.data());
        }
    }
    // The phone's side of the link: a session state with its reason.
    void State(uint32_t state, uint32_t reason = 0) {
        // The reason goes into the upper 32 bits and the state into the lower ones: State(0, 6)
        // sends 0x0000000600000000.
        const uint64_t value = (static_cast<uint64_t>(reason) << 32) | state;
        ASSERT_EQ(kqx_ok, Qx_AppComm_SetSessionState(&value));
        // Messages already waiting are dispatched before the new state, since the queue keeps its
        // order. The close in the flush test relies on this.
        Pump();
    }
    // One flow-control period of the link.
    void Tick() {
        ASSERT_EQ(kqx_ok, Qx_AppComm_Poll());
        Pump();
    }
    // The length comes from the string object and not from a terminator, so packets may contain
    // zero bytes, as the head 79 04 00 does.
    void Deliver(const std::string& bytes) {
        ASSERT_EQ(kqx_ok, Qx_AppComm_Deliver(kApp, bytes.size(), bytes.data()));
        Pump();
    }
    // The messages the application sent, as their bytes, in order.
    std::vector<std::string> PhoneReceived() {
        // Each call empties the phone's queue, so a later call returns only what was sent in
        // between. Reading and releasing are done under the phone's process id.
        std::vector<std::string> out;
        QxTest_RunAsProcess(QX_APPCOMM_PHONE_APP_ID, [&] {
            for (const QxTestMsg& m : QxTest_Drain(phone_)) {
                const tQxAppCommDataMsg data = m.As<tQxAppCommDataMsg>();
                std::string bytes(data.size, '\0');
                uint64_t read = 0;
                EXPECT_EQ(kqx_ok, Qx_AppData_Read(data.handle, 0, &bytes[0], data.size, &read));
                EXPECT_EQ(kqx_ok, Qx_AppData_Release(data.handle));
                out.push_back(bytes);
            }
        });
        return out;
    }
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source); }
    // The socket's events in order, as "type:fields".
    void Record() {
        // Leaves ps and seen as globals of the context for later Eval calls. The open handler
        // would add ':arg' if it were given an event object, so a plain 'open' in an expectation
        // also shows that there was none. The decrease handler reads bufferedAmount inside the
        // event, so the logged number is the amount that remains.
        Eval(
            "var ps = require('messaging').peerSocket; var seen = [];"
            "ps.onopen = function (e) { seen.push('open' + (e === undefined ? '' : ':arg')); };"
            "ps.onclose = function (e) { seen.push('close:' + e.code + ':' + e.reason + ':' + e.wasClean); };"
            "ps.onerror = function (e) { seen.push('error:' + e.code + ':' + e.message); };"
            "ps.onbufferedamountdecrease = function () { seen.push('decrease:' + ps.bufferedAmount); };");
    }
    // Reading also clears the log, so each expectation covers only the events since the previous
    // call. An empty string means that there were none.
    std::string Seen() { return Eval("var s = seen.join('|'); seen = []; s"); }
    // rfind with position 0 matches only at the start of a line. A test can therefore leave out a
    // tail it does not want to pin down, such as the engine's own error text.
    static bool Logged(const std::string& prefix) {
        return std::any_of(g_console.begin(), g_console.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    tQxVosMsgQueueHandle phone_ = 0;
    tQxVosMsgQueueHandle queue_ = 0;
    std::vector<int32_t> packets_;
};

TEST_F(JsMessaging, SendChecksTheSessionTheArgumentAndTheSize) {
    AsApp([&] {
        Record();
        // 1 is CLOSED and 0 is OPEN, as the constants read at the end of this test confirm.
        EXPECT_EQ("1", Eval("ps.readyState"));
        EXPECT_EQ("throw Error: InvalidStateError", Eval("ps.send(1)"));
        State(2);
        EXPECT_EQ("open", Seen());
        EXPECT_EQ("0", Eval("ps.readyState"));
        EXPECT_EQ("throw TypeError: Not enough arguments", Eval("ps.send()"));
        // A text of 1024 bytes takes a three-byte head.
        EXPECT_EQ("throw Error: RangeError", Eval("ps.send('x'.repeat(1025))"));
        EXPECT_EQ("undefined", Eval("String(ps.send('x'.repeat(1024)))"));
        // Only the word 'throw' is compared, so the kind and text of the error stay open.
        EXPECT_EQ("throw", Eval("ps.send(Symbol())").substr(0, 5));  // no CBOR for it
        const std::vector<std::string> sent = PhoneReceived();
        // Of the sends tried since the session opened, only the one with 1024 characters got
        // through: 3 + 1024 = 1027 bytes is exactly the limit, while 1025 characters would need
        // 1028.
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(1027u, sent[0].size());
        // 0x79 starts a CBOR text with a two-byte length, here 0x0400 = 1024. The explicit count
        // of 3 keeps the zero byte, at which a plain literal would end.
        EXPECT_EQ(std::string("\x79\x04\x00", 3) + std::string(1024, 'x'), sent[0]);
        EXPECT_EQ("1027,OPEN0,CLOSED1,PEER_INITIATED1,BUFFER_FULL1",
                  Eval("var m = require('messaging'); m.MessageConstants.MAX_MESSAGE_SIZE + ',OPEN' + "
                       "m.ReadyState.OPEN + ',CLOSED' + m.MessageSocket.CLOSED + ',PEER_INITIATED' + "
                       "m.CloseCode.PEER_INITIATED + ',BUFFER_FULL' + m.ErrorCode.BUFFER_FULL"));
    });
}

TEST_F(JsMessaging, SendsBehindAMessageInFlightQueueAndFlushInOrder) {
    AsApp([&] {
        Record();
        State(2);
        Seen();
        Eval("ps.addEventListener('bufferedamountdecrease', function () { seen.push('listener'); });");
        // {a: 1} is 4 bytes, 'b' and 'c' 2 each.
        EXPECT_EQ("4", Eval("ps.send({a: 1}); ps.bufferedAmount"));
        // The amount still includes the first message, although it has already left: 4 + 2 + 2 =
        // 8. Bytes are taken off only when their data-sent notice is dispatched.
        EXPECT_EQ("8", Eval("ps.send('b'); ps.send('c'); ps.bufferedAmount"));
        EXPECT_EQ("", Seen());  // never inside send
        Pump();                 // the data-sent notice of the first
        // 8 - 4 = 4. The handler property is called before the added listener, and both hear the
        // event once.
        EXPECT_EQ("decrease:4|listener", Seen());
        // One message may be in flight per period, so each tick moves one waiting message: the
        // amount falls from 4 to 2 here and to 0 with the next tick.
        Tick();  // 'b' goes out, 'c' is refused
        EXPECT_EQ("decrease:2|listener", Seen());
        Tick();
        EXPECT_EQ("decrease:0|listener", Seen());
        Tick();
        // With nothing waiting, a further tick raises no event.
        EXPECT_EQ("", Seen());
        const std::vector<std::string> sent = PhoneReceived();
        ASSERT_EQ(3u, sent.size());
        EXPECT_EQ(std::string("\xa1\x61\x61\x01", 4), sent[0]);
        EXPECT_EQ(
            "\x61"
            "b",
            sent[1]);
        EXPECT_EQ(
            "\x61"
            "c",
            sent[2]);

        // A close drops what waits.
        EXPECT_EQ("4", Eval("ps.send('d'); ps.send('e'); ps.bufferedAmount"));
        State(0, 0);  // after the data-sent notice of 'd'
        // 'd' had left at once, and its notice was queued ahead of the new state, which gives 4 -
        // 2 = 2. The 2 bytes of 'e' are then dropped with the close, without a decrease event of
        // their own.
        EXPECT_EQ("decrease:2|listener|close:1:Session Closed:true", Seen());
        EXPECT_EQ("0", Eval("ps.bufferedAmount"));
        // Two periods would be enough to send 'e' if it were still queued.
        Tick();
        Tick();
        EXPECT_EQ(1u, PhoneReceived().size());  // only 'd' had left
    });
}

TEST_F(JsMessaging, SessionStatesBecomeOpenCloseAndErrorEvents) {
    AsApp([&] {
        Record();
        // The rows run in sequence on one socket, so each depends on the state left by the row
        // before. State 2 opens, and repeating it raises nothing. States 0 and 3 close an open
        // socket, and 7 has no effect. The close counts as clean only in the row with reason 0,
        // and reason 6 adds an error event after the close.
        struct {
            uint32_t state;
            uint32_t reason;
            const char* events;
        } const steps[] = {
            {0, 1, ""},  // nothing to close yet
            {2, 0, "open"},
            {2, 0, ""},
            {0, 1, "close:1:No transport mechanism to remote platform:false"},
            {2, 0, "open"},
            {0, 6,
             "close:2:Failed to establish a session with Companion app:false|"
             "error:1:Cannot establish icomm session for this app.  Try restarting."},
            {2, 0, "open"},
            {0, 0, "close:1:Session Closed:true"},
            {2, 0, "open"},
            {3, 4, "close:2:Companion app not found or not started:false"},
            // The link was closed and opened again: its next state reaches the socket.
            {2, 0, "open"},
            {3, 9, "close:2:Unknown session error:false"},
            {7, 0, ""},
        };
        for (const auto& step : steps) {
            State(step.state, step.reason);
            EXPECT_EQ(step.events, Seen()) << step.state << "/" << step.reason;
        }
    });
}

TEST_F(JsMessaging, PacketsAreDecodedForListenersAndReleasedAlways) {
    AsApp([&] {
        Eval("var ps = require('messaging').peerSocket; var got = [];");
        // Nobody listens: released without decoding.
        Deliver("\xff");
        // 0xff is a CBOR break code without anything to end, so decoding it would have failed and
        // logged a line.
        EXPECT_FALSE(Logged("Failed to deserialize"));
        Eval("ps.onmessage = function (e) { got.push(JSON.stringify(e.data) + ':' + e.type); };");
        Deliver(std::string("\xa1\x61\x61\x01", 4));
        EXPECT_EQ("{\"a\":1}:message", Eval("got.join('|')"));
        // The same byte, now with a handler set, is decoded and the failure is logged.
        Deliver("\xff");
        EXPECT_TRUE(Logged("Failed to deserialize CBOR buf of len: 1, err: ")) << ::testing::PrintToString(g_console);
        // Larger than a message may be: never delivered.
        Eval(
            "got = []; ps.onmessage = null;"
            "ps.addEventListener('message', function (e) { got.push(e.data.length); });");
        Deliver(std::string("\x79\x04\x01", 3) + std::string(1025, 'x'));
        // 3 + 1024 = 1027 bytes is the largest message accepted, while the packet before it has
        // 1028. The single length in got shows that only this one arrived.
        Deliver(std::string("\x79\x04\x00", 3) + std::string(1024, 'x'));
        EXPECT_EQ("1024", Eval("got.join('|')"));
        // All five deliveries reached the application's queue. Unheard, decoded, malformed and
        // oversized packets must all have their data object released, or it would stay allocated.
        ASSERT_EQ(5u, packets_.size());
        for (int32_t handle : packets_) {
            EXPECT_FALSE(Qx_AppData_IsValid(handle)) << handle;
        }
    });
}

TEST_F(JsMessaging, ASessionRefusedWhileAnotherAppHoldsTheLinkIsRetried) {
    tQxVosMsgQueueHandle other = 0;
    // The second application opens the link and its process body returns without closing it, so
    // the link stays taken until release closes it under the same process id.
    auto hold = [&] {
        QxTest_RunAsProcess(kOtherApp, [&] {
            other = Qx_Vos_MsgQueueCreate("otherq", 4, 32);
            int32_t handle = 0;
            ASSERT_EQ(kqx_ok, Qx_AppComm_Open(other, &handle));
        });
    };
    auto release = [&] {
        QxTest_RunAsProcess(kOtherApp, [&] {
            ASSERT_EQ(kqx_ok, Qx_AppComm_Close(QX_APPCOMM_HANDLE));
            Qx_Vos_MsgQueueDelete(other);
        });
    };
    const std::string retry =
        "Failed to create a messaging session (17). Retrying in 20000 ms or when we try to send another message, "
        "whichever comes first.";
    // The retry timer opens it.
    hold();
    AsApp([&] {
        Record();
        // Record loads the messaging module, and by then the refused attempt has been logged.
        EXPECT_TRUE(Logged(retry)) << ::testing::PrintToString(g_console);
        release();
        State(2);
        EXPECT_EQ("", Seen());  // the link is nobody's: the socket hears nothing
        // The timer message is posted by hand, so the test need not wait the 20000 ms. Its
        // handling opens the link, and only after that does the next state reach the socket.
        const uint64_t none = 0;
        ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queue_, kqx_msg_timer, kqx_msg_js_messaging_timer, 0, &none, 0));
        Pump();
        State(2);
        EXPECT_EQ("open", Seen());
    });
    // The next send opens it.
    g_console.clear();
    hold();
    AsApp([&] {
        Record();
        EXPECT_TRUE(Logged(retry));
        release();
        // The state is set without State, because nothing may be dispatched before the send: the
        // send itself has to open the session. It returns normally instead of throwing
        // InvalidStateError.
        const uint64_t open = 2;
        ASSERT_EQ(kqx_ok, Qx_AppComm_SetSessionState(&open));
        EXPECT_EQ("undefined", Eval("String(ps.send('hi'))"));
        Pump();
        // The send is accounted for as usual, but no open event is heard on this path.
        EXPECT_EQ("decrease:0", Seen());
    });
    // The message is still readable after the application has ended. The first half sent nothing,
    // so the count is that of 'hi' alone.
    EXPECT_EQ(1u, PhoneReceived().size());
}

}  // namespace
