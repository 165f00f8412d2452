// What the notification thread makes of the messages it receives, on an
// endpoint whose sent messages the test keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_util/qx_field_reader.h"

namespace {

std::vector<std::string> g_sent;

void Capture(tQxJsonRpcCtx* ep, const char* message, uint32_t length, void* user) {
    (void)ep;
    (void)user;
    g_sent.emplace_back(message, length);
}

class SimControlProtocol : public testing::Test {
protected:
    void SetUp() override {
        Qx_SimControlProtocol_Init();
        g_sent.clear();
        static char values[65536];
        static char params[65536];
        tQxJsonRpcTemplate tmpl = {Qx_SimControlProtocol_HandleRequest, Qx_SimControlProtocol_HandleNotification,
                                   Qx_SimControlProtocol_HandleResult, nullptr, Capture, nullptr};
        ep_ = Qx_JsonRpc_Create(&tmpl, &kQxJsonFieldReader, values, params, sizeof(values));
        ASSERT_NE(ep_, nullptr);
    }
    void TearDown() override { Qx_JsonRpc_Destroy(ep_); }

    tQxJsonRpcCtx* ep_ = nullptr;
};

TEST_F(SimControlProtocol, SensorMessagesAskTheClientToStartAndStopFeeding) {
    const int32_t k100Hz = 100;
    const uint8_t* rate = reinterpret_cast<const uint8_t*>(&k100Hz);
    struct {
        uint16_t type;
        uint16_t subtype;
        const char* sent;  // empty: nothing
    } const cases[] = {
        {kqx_msg_accelerometer, 0,
         R"({"jsonrpc":"2.0","method":"sensor.start","params":{"sensor":"accelerometer","options":{"frequency":100}})"},
        {kqx_msg_gyroscope, 1, R"({"jsonrpc":"2.0","method":"sensor.stop","params":{"sensor":"gyroscope","options":{}})"},
        {kqx_msg_orientation, 0,
         R"({"jsonrpc":"2.0","method":"sensor.start","params":{"sensor":"orientation","options":{"frequency":100}})"},
        {kqx_msg_hrm, 0, R"({"jsonrpc":"2.0","method":"sensor.start","params":{"sensor":"hrm","options":{}})"},
        {kqx_msg_altimeter, 1, R"({"jsonrpc":"2.0","method":"sensor.stop","params":{"sensor":"barometer","options":{}})"},
        {kqx_msg_gps, 0, R"({"jsonrpc":"2.0","method":"sensor.start","params":{"sensor":"gps","options":{}})"},
        {kqx_msg_offwrist, 1,
         R"({"jsonrpc":"2.0","method":"sensor.stop","params":{"sensor":"bodypresence","options":{}})"},
        {kqx_msg_hrm, 2, ""},
        {kqx_msg_accelerometer, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
        g_sent.clear();
        Qx_SimControlProtocol_Dispatch(ep_, c.type, c.subtype, rate, sizeof(k100Hz));
        if (c.sent[0] == '\0') {
            EXPECT_TRUE(g_sent.empty());
            continue;
        }
        ASSERT_EQ(1u, g_sent.size());
        // The request's id is the endpoint's own; the rest is fixed.
        std::string text = g_sent[0];
        size_t id = text.find(",\"id\":");
        ASSERT_NE(std::string::npos, id) << text;
        text.erase(id, text.find('}', id) - id);
        EXPECT_EQ(std::string(c.sent) + "}", text);
    }
}

// An application that is gone by the time its notice is handled is reported
// by nobody: the notice is dropped and, for a file, freed.
TEST_F(SimControlProtocol, NoticesForUnknownApplicationsAreDropped) {
    uint32_t started[4] = {42, 5, 0, 0};
    Qx_SimControlProtocol_Dispatch(ep_, kqx_msg_launcher, 101, reinterpret_cast<uint8_t*>(started), sizeof(started));
    uint8_t uuid[16] = {1, 2, 3};
    Qx_SimControlProtocol_Dispatch(ep_, kqx_msg_appmgr, 1, uuid, sizeof(uuid));
    auto* notice = static_cast<tQxSimCtlAppFileNotice*>(calloc(1, sizeof(tQxSimCtlAppFileNotice)));
    notice->app_id = 42;
    Qx_SimControlProtocol_Dispatch(ep_, kqx_msg_appcomm, 0xFFFF, reinterpret_cast<uint8_t*>(&notice),
                                   sizeof(notice));
    EXPECT_TRUE(g_sent.empty());
}

// System applications' runs are never reported, whatever their state.
TEST_F(SimControlProtocol, SystemApplicationsAreNotReported) {
    for (uint32_t id : {112u, 126u}) {
        uint32_t record[4] = {id, 5, 0, 0};
        Qx_SimControlProtocol_Dispatch(ep_, kqx_msg_launcher, 101, reinterpret_cast<uint8_t*>(record), sizeof(record));
    }
    EXPECT_TRUE(g_sent.empty());
}

}  // namespace
