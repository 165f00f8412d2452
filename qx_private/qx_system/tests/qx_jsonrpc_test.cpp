// The JSON-RPC endpoint against a recording owner: what each incoming message
// makes it call and answer, and the exact text of what it sends.
#include "qx_private/qx_system/qx_jsonrpc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the endpoint asks of its owner. The handlers reach it through the user pointer and
// note each call as one line of text, so tests compare plain strings.
struct Owner {
    std::vector<std::string> sent;
    std::vector<std::string> calls;
    // Returned by the request, notification, result and error handlers. For a request or
    // notification, 0 means handled and the failure codes used below become the code of an error
    // reply.
    int32_t status = 0;
};

// The id arrives as the JSON text it had in the message, so a string id keeps its quotes and
// escapes. The params are delimited by their length, and a null pointer, for a message without
// params, is recorded as "none".
int32_t OnRequest(tQxJsonRpcCtx*, const char* id, const char* method, const char* params, uint32_t len, void* u) {
    Owner* o = static_cast<Owner*>(u);
    o->calls.push_back(std::string("request ") + id + " " + method + " " +
                       (params != nullptr ? std::string(params, len) : "none"));
    return o->status;
}

int32_t OnNotification(tQxJsonRpcCtx*, const char* method, const char* params, uint32_t len, void* u) {
    Owner* o = static_cast<Owner*>(u);
    o->calls.push_back(std::string("notification ") + method + " " +
                       (params != nullptr ? std::string(params, len) : "none"));
    return o->status;
}

// Unlike the id of a request, this one is a number: the string id "12" arrives as 12.
int32_t OnResult(tQxJsonRpcCtx*, int32_t id, const char* result, uint32_t len, void* u) {
    Owner* o = static_cast<Owner*>(u);
    o->calls.push_back("result " + std::to_string(id) + " " + std::string(result, len));
    return o->status;
}

// Id, message and data are each null when the incoming error lacks them, so one with only code 7
// is recorded as "error none 7 none none".
int32_t OnError(tQxJsonRpcCtx*, const char* id, int32_t code, const char* message, const char* data, uint32_t len,
                void* u) {
    Owner* o = static_cast<Owner*>(u);
    o->calls.push_back(std::string("error ") + (id != nullptr ? id : "none") + " " + std::to_string(code) + " " +
                       (message != nullptr ? message : "none") + " " +
                       (data != nullptr ? std::string(data, len) : "none"));
    return o->status;
}

// Copies the text at once, because the endpoint builds its messages in a buffer that it uses
// again.
void OnSend(tQxJsonRpcCtx*, const char* message, uint32_t length, void* u) {
    static_cast<Owner*>(u)->sent.emplace_back(message, length);
}

// Gives each test a new endpoint whose handlers record into owner_. The endpoint works in the
// fixture's buffers, so they must outlive it; TearDown destroys it before they go.
class JsonRpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        tQxJsonRpcTemplate tmpl = {OnRequest, OnNotification, OnResult, OnError, OnSend, &owner_};
        // The reader is passed by address, so a test can switch it by assigning reader_. One size
        // is given for both buffers, so params_ must be no shorter than value_.
        ep_ = Qx_JsonRpc_Create(&tmpl, &reader_, value_, params_, sizeof(value_));
        ASSERT_NE(ep_, nullptr);
    }
    void TearDown() override { Qx_JsonRpc_Destroy(ep_); }
    void Receive(const std::string& text) { Qx_JsonRpc_Receive(ep_, text.c_str(), static_cast<uint32_t>(text.size())); }

    Owner owner_;
    tQxFieldReaderFn reader_ = Qx_Json_ReadField;
    char value_[512] = {};
    char params_[512] = {};
    tQxJsonRpcCtx* ep_ = nullptr;
};

struct ReceiveCase {
    const char* name;
    const char* message;
    int32_t handler_status;
    const char* call;   // expected handler call, "" for none
    const char* reply;  // expected message sent, "" for none
};

// A parse error carries id null even if the text holds a readable id, as in the request that
// breaks off after its id of 1.
constexpr char kParse[] = R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse Error"},"id":null})";
constexpr char kInvalid1[] = R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":1})";
// Expected when the id is absent, an array, an object or a boolean, and when the message is not an
// object at all.
constexpr char kInvalidNull[] = R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})";

TEST_F(JsonRpcTest, EachKindOfMessageReachesItsHandlerAndFailuresAreAnswered) {
    // A top-level id, even null, makes a message with a method a request; without one it is a
    // notification. A handler's failure status becomes the code of the reply: -32601 and -32602
    // have their own texts, while -1 is sent as "Internal Error". Responses are treated
    // differently: a result without an id is answered with an error, an error without an id still
    // reaches its handler, and a response in another version gets neither a call nor an answer.
    const ReceiveCase cases[] = {
        {"request with params", R"({"jsonrpc":"2.0","method":"m","params":{"a":[1,2]},"id":4})", 0,
         R"(request 4 m {"a":[1,2]})", ""},
        {"string id is echoed as a string", R"({"jsonrpc":"2.0","method":"m","id":"ab\"c"})", -32601,
         R"(request "ab\"c" m none)",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method Not Found"},"id":"ab\"c"})"},
        {"unknown method keeps the id", R"({"jsonrpc":"2.0","method":"nope","id":9})", -32601, "request 9 nope none",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method Not Found"},"id":9})"},
        {"failing handler is an internal error", R"({"jsonrpc":"2.0","method":"m","id":1})", -1, "request 1 m none",
         R"({"jsonrpc":"2.0","error":{"code":-1,"message":"Internal Error"},"id":1})"},
        {"failing notification is answered with id null", R"({"jsonrpc":"2.0","method":"n","params":[]})", -32602,
         "notification n []", R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":null})"},
        {"result goes to its handler with a numeric id", R"({"jsonrpc":"2.0","result":{"x":1},"id":"12"})", 0,
         R"(result 12 {"x":1})", ""},
        {"response without id", R"({"jsonrpc":"2.0","result":true})", 0, "",
         R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"Response missing id"},"id":null})"},
        {"error with its parts", R"({"jsonrpc":"2.0","error":{"code":-5,"message":"m","data":[1]},"id":3})", 0,
         "error 3 -5 m [1]", ""},
        {"error without id", R"({"jsonrpc":"2.0","error":{"code":7}})", 0, "error none 7 none none", ""},
        {"wrong version is an invalid request", R"({"jsonrpc":"2.00","method":"m","id":1})", 0, "", kInvalid1},
        {"missing version is an invalid request", R"({"method":"m","id":1})", 0, "", kInvalid1},
        {"no method is an invalid request", R"({"jsonrpc":"2.0","id":1})", 0, "", kInvalid1},
        {"method that is no string", R"({"jsonrpc":"2.0","method":7,"id":1})", 0, "", kInvalid1},
        {"invalid request without id", R"({"jsonrpc":"2.0","params":[]})", 0, "", kInvalidNull},
        {"array id is refused with id null", R"({"jsonrpc":"2.0","method":"m","id":[1,2]})", 0, "", kInvalidNull},
        {"object id is refused with id null", R"({"jsonrpc":"2.0","method":"m","id":{"a":1}})", 0, "", kInvalidNull},
        {"boolean id is refused with id null", R"({"jsonrpc":"2.0","method":"m","id":true})", 0, "", kInvalidNull},
        {"fraction id is echoed as written", R"({"jsonrpc":"2.0","method":"m","id":1.5e3})", -32601,
         "request 1.5e3 m none",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method Not Found"},"id":1.5e3})"},
        {"huge id is echoed as written", R"({"jsonrpc":"2.0","method":"m","id":1e999})", -32601, "request 1e999 m none",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method Not Found"},"id":1e999})"},
        {"null id is a request", R"({"jsonrpc":"2.0","method":"m","id":null})", 0, "request null m none", ""},
        {"id inside params makes no request", R"({"jsonrpc":"2.0","method":"n","params":{"id":3}})", 0,
         R"(notification n {"id":3})", ""},
        {"top-level id wins over one in params", R"({"jsonrpc":"2.0","method":"m","params":{"id":3},"id":8})", 0,
         R"(request 8 m {"id":3})", ""},
        {"batch is not served", R"([{"jsonrpc":"2.0","method":"m","id":1}])", 0, "", kInvalidNull},
        {"lone number is not a request", "42", 0, "", kInvalidNull},
        {"response in another version is dropped", R"({"jsonrpc":"1.0","result":1,"id":1})", 0, "", ""},
        {"version inside params is not the message's",
         R"({"params":{"jsonrpc":"1"},"jsonrpc":"2.0","method":"m","id":2})", 0, R"(request 2 m {"jsonrpc":"1"})", ""},
        {"truncated request is a parse error", R"({"jsonrpc":"2.0","method":"ping","id":1)", 0, "", kParse},
        {"cut inside a string", R"({"jsonrpc":"2.0","method":"pi)", 0, "", kParse},
        {"trailing text after the object", R"({"jsonrpc":"2.0","method":"m","id":1}x)", 0, "", kParse},
        {"trailing comma", R"({"jsonrpc":"2.0","method":"m","id":1,})", 0, "", kParse},
        {"bad escape", R"({"jsonrpc":"2.0","method":"\q","id":1})", 0, "", kParse},
        {"leading zero number", R"({"jsonrpc":"2.0","method":"m","id":01})", 0, "", kParse},
        {"empty text", "", 0, "", kParse},
        {"broken JSON is a parse error", R"({"jsonrpc":"2.0","method":)", 0, "", kParse},
        {"text that is not JSON is a parse error", "hello, relay", 0, "", kParse},
    };
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning to owner_ clears the records of the previous case but keeps the address that
        // the endpoint was given.
        owner_ = Owner{};
        owner_.status = c.handler_status;
        Receive(c.message);
        // A message leads to one handler call at most. ASSERT leaves the test on a wrong count, so
        // calls[0] is not read from an empty vector.
        ASSERT_EQ(owner_.calls.size(), c.call[0] != '\0' ? 1u : 0u);
        if (c.call[0] != '\0') {
            EXPECT_EQ(owner_.calls[0], c.call);
        }
        ASSERT_EQ(owner_.sent.size(), c.reply[0] != '\0' ? 1u : 0u);
        if (c.reply[0] != '\0') {
            EXPECT_EQ(owner_.sent[0], c.reply);
        }
    }
}

TEST_F(JsonRpcTest, OutgoingMessagesHaveTheirMembersInOrderWithoutSpaces) {
    // Starts at a value other than the expected 0, so the check below proves that the id was
    // written.
    uint32_t id = 99;
    Qx_JsonRpc_SendRequest(ep_, "ping", nullptr, &id);
    EXPECT_EQ(id, 0u);
    // A caller that does not ask for the id still uses one up: this request takes 1 and the next
    // gets 2.
    Qx_JsonRpc_SendRequest(ep_, "io.write", R"({"a":1})", nullptr);
    Qx_JsonRpc_SendRequest(ep_, "x", nullptr, &id);
    EXPECT_EQ(id, 2u);
    // The method name is plain text and is escaped on the way out, while params, ids and error
    // data are JSON text inserted as given.
    Qx_JsonRpc_SendNotification(ep_, "say \"hi\"", nullptr);
    Qx_JsonRpc_SendResult(ep_, "7", nullptr);
    // With a null id the message has no id member at all, unlike the endpoint's own error replies,
    // which write "id":null.
    Qx_JsonRpc_SendError(ep_, nullptr, -1, "Another installation is already in progress.", R"({"k":2})");
    const std::vector<std::string> expected = {
        R"({"jsonrpc":"2.0","method":"ping","id":0})",
        R"({"jsonrpc":"2.0","method":"io.write","params":{"a":1},"id":1})",
        R"({"jsonrpc":"2.0","method":"x","id":2})",
        R"({"jsonrpc":"2.0","method":"say \"hi\""})",
        R"({"jsonrpc":"2.0","result":null,"id":7})",
        R"({"jsonrpc":"2.0","error":{"code":-1,"message":"Another installation is already in progress.","data":{"k":2}}})",
    };
    EXPECT_EQ(owner_.sent, expected);
}

TEST_F(JsonRpcTest, ReplyDoesNotDisturbParamsTheHandlerStillReads) {
    // The reply is built in the value buffer; the params live in their own.
    struct Echo {
        static int32_t Request(tQxJsonRpcCtx* ep, const char* id, const char*, const char* params, uint32_t len,
                               void* u) {
            // The reply has to come before params is read: if both shared a buffer, the next line
            // would find the params overwritten.
            Qx_JsonRpc_SendResult(ep, id, nullptr);
            static_cast<Owner*>(u)->calls.emplace_back(params, len);
            return 0;
        }
    };
    // The handler is taken from this member when a message arrives, so replacing it after Create
    // is enough. The user pointer is still owner_.
    ep_->request = Echo::Request;
    Receive(R"({"jsonrpc":"2.0","method":"m","params":{"keep":"me"},"id":1})");
    ASSERT_EQ(owner_.calls.size(), 1u);
    EXPECT_EQ(owner_.calls[0], R"({"keep":"me"})");
}

TEST_F(JsonRpcTest, SwitchedReaderReadsCborFromTheNextMessageOn) {
    // The endpoint reads through the pointer it got in SetUp, so this assignment is the whole
    // switch.
    reader_ = Qx_Cbor_ReadField;
    // {"jsonrpc":"2.0","method":"ping","id":7}
    const unsigned char cbor[] = {0xA3, 0x67, 'j', 's', 'o', 'n',  'r', 'p', 'c', 0x63, '2',  '.', '0', 0x66, 'm',
                                  'e',  't',  'h', 'o', 'd', 0x64, 'p', 'i', 'n', 'g',  0x62, 'i', 'd', 0x07};
    Qx_JsonRpc_Receive(ep_, reinterpret_cast<const char*>(cbor), sizeof(cbor));
    ASSERT_EQ(owner_.calls.size(), 1u);
    // The id is handed over as text here too, so a handler sees the same form for either encoding.
    EXPECT_EQ(owner_.calls[0], "request 7 ping none");
}

// A missing handler has the same effect as one that returns -32601, even for a notification, which
// is answered with id null.
TEST_F(JsonRpcTest, MissingHandlersAnswerMethodNotFound) {
    ep_->request = nullptr;
    ep_->notification = nullptr;
    Receive(R"({"jsonrpc":"2.0","method":"m","id":5})");
    Receive(R"({"jsonrpc":"2.0","method":"n"})");
    const std::vector<std::string> expected = {
        R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method Not Found"},"id":5})",
        R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method Not Found"},"id":null})",
    };
    EXPECT_EQ(owner_.sent, expected);
}

}  // namespace
