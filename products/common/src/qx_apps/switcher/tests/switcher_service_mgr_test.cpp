// The switcher's handling of the application manager's events about services:
// which events it takes, the stop request and the acknowledgement on "AppMgrQ"
// before a replacement or removal, and the start after an install or update.
#include "products/common/src/qx_apps/switcher/switcher_service_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

constexpr uint32_t kService = 40;

std::vector<uint32_t> g_created;
eQxStatus prv_create(uint32_t app_id, uint32_t, const char* const*, uint16_t* pid) {
    g_created.push_back(app_id);
    *pid = static_cast<uint16_t>(app_id);
    return kqx_ok;
}
eQxStatus prv_ok(uint32_t) { return kqx_ok; }
const tQxServiceLauncherHooks kHooks = {prv_create, prv_ok, prv_ok, nullptr, nullptr, nullptr, nullptr};

struct tMsg {
    uint16_t type;
    uint16_t subtype;
    int32_t id;
};

class SwitcherServiceMgr : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Qx_Vos_Init(nullptr);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Kv_Init();
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_InitNotifications());
    }
    void SetUp() override {
        service_queue_ = Qx_Vos_MsgQueueCreate("service", 20, 8);
        ASSERT_GT(service_queue_, 0);
        Qxsys_ServiceLauncher_SetHooks(&kHooks);
        Qxsys_ServiceLauncher_Init();
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetAppType(kService, QXSYS_APP_TYPE_JS_SERVICE));
        Qx_DebugLog_SetLevel(kQxDebugLogLevel_Debug);
        g_created.clear();
        Drain(Qxsys_Appmgr_GetReplyQueue());
    }
    void TearDown() override {
        Qxsys_ServiceLauncher_Stop(kService);
        Qxsys_ServiceLauncher_SetHooks(nullptr);
        Qxsys_Appmgr_Deinit();
        Qx_Vos_MsgQueueDelete(service_queue_);
    }
    static std::vector<tMsg> Drain(tQxVosMsgQueueHandle queue) {
        std::vector<tMsg> out;
        for (;;) {
            tMsg m = {};
            uint32_t time = 0, length = 0;
            uint8_t payload[8] = {};
            if (Qx_Vos_MsgQueueReceive(queue, 0, &m.type, &m.subtype, &time, payload, sizeof(payload), &length) !=
                kqx_ok) {
                return out;
            }
            if (length >= 4) {
                memcpy(&m.id, payload, sizeof(m.id));
            }
            out.push_back(m);
        }
    }
    static int32_t Event(uint16_t subtype, uint32_t type = QXSYS_APP_TYPE_JS_SERVICE) {
        tQxAppmgrNotice notice = {};
        notice.index = kService;
        notice.app_type = type;
        return Switcher_ServiceMgr_HandleMesssage(nullptr, subtype, &notice);
    }
    tQxVosMsgQueueHandle service_queue_ = 0;
};

TEST_F(SwitcherServiceMgr, OnlyServicesAfterTheirChangeAreHandled) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Event(kqx_appmgr_event_install_finished, 19));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("received message for app, not processing"));
    for (uint16_t subtype :
         {kqx_appmgr_event_install_begun, kqx_appmgr_event_removal_begun, kqx_appmgr_event_upgrade_begun}) {
        EXPECT_EQ(0, Event(subtype)) << subtype;
    }
    EXPECT_TRUE(g_created.empty());
    EXPECT_TRUE(Drain(Qxsys_Appmgr_GetReplyQueue()).empty());
}

TEST_F(SwitcherServiceMgr, ReplacingARunningServiceStopsItAcknowledgesAtOnceAndTheUpdateStartsItAgain) {
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_Start(kService, nullptr, 0));
    Drain(service_queue_);
    testing::internal::CaptureStdout();
    EXPECT_EQ(kqx_msg_handled, Event(kqx_appmgr_event_install_pending));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Switcher_AppMgr: Waiting for app_id 40 to terminate.")) << out;
    EXPECT_NE(std::string::npos, out.find("Switcher_AppMgr: Received AppMgr message: subtype(2), service(40)"));
    EXPECT_EQ(kService, Switcher_ServiceMgr_GetPendingService());
    std::vector<tMsg> to_service = Drain(service_queue_);
    ASSERT_EQ(1u, to_service.size());
    EXPECT_EQ(kqx_msg_launcher, to_service[0].type);
    EXPECT_EQ(QXSYS_SERVICE_MSG_STOP, to_service[0].subtype);
    EXPECT_EQ(static_cast<int32_t>(kService), to_service[0].id);
    std::vector<tMsg> acks = Drain(Qxsys_Appmgr_GetReplyQueue());
    ASSERT_EQ(1u, acks.size());
    EXPECT_EQ(kqx_msg_internal, acks[0].type);
    EXPECT_EQ(kqx_appmgr_event_install_pending, acks[0].subtype);

    // The service left; the finished update starts it again.
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_Stop(kService));
    EXPECT_EQ(kqx_msg_handled, Event(kqx_appmgr_event_upgrade_finished));
    EXPECT_EQ((std::vector<uint32_t>{kService, kService}), g_created);
    EXPECT_EQ(127u, Switcher_ServiceMgr_GetPendingService());
    bool running = false;
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_IsRunning(kService, &running));
    EXPECT_TRUE(running);
}

TEST_F(SwitcherServiceMgr, RemovalOfAStoppedServiceIsOnlyAcknowledged) {
    EXPECT_EQ(kqx_msg_handled, Event(kqx_appmgr_event_removal_pending));
    EXPECT_TRUE(Drain(service_queue_).empty());
    std::vector<tMsg> acks = Drain(Qxsys_Appmgr_GetReplyQueue());
    ASSERT_EQ(1u, acks.size());
    EXPECT_EQ(kqx_appmgr_event_removal_pending, acks[0].subtype);
    EXPECT_EQ(kqx_msg_handled, Event(kqx_appmgr_event_removed));
    EXPECT_EQ(127u, Switcher_ServiceMgr_GetPendingService());
    EXPECT_EQ(kqx_msg_handled, Event(kqx_appmgr_event_apps_changed));
    acks = Drain(Qxsys_Appmgr_GetReplyQueue());
    ASSERT_EQ(1u, acks.size());
    EXPECT_EQ(kqx_appmgr_event_apps_changed, acks[0].subtype);
    EXPECT_EQ(kqx_msg_handled, Event(kqx_appmgr_event_install_failed));
    EXPECT_TRUE(g_created.empty());
}

}  // namespace
