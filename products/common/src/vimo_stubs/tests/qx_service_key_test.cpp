// The key service fans keys and hovers out to every subscribed queue.
#include <gtest/gtest.h>

#include <cstring>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_launcher.h"

namespace {

struct tReceived {
    eQxStatus status;
    uint16_t type;
    uint16_t subtype;
    uint32_t length;
    uint8_t payload[64];
};

tReceived Receive(tQxVosMsgQueueHandle queue, int32_t timeout_ms = 0) {
    tReceived r = {};
    uint32_t time = 0;
    r.status =
        Qx_Vos_MsgQueueReceive(queue, timeout_ms, &r.type, &r.subtype, &time, r.payload, sizeof(r.payload), &r.length);
    return r;
}

class ServiceKey : public ::testing::Test {
protected:
    void SetUp() override {
        static bool os_ready = false;
        if (!os_ready) {
            Qx_Vos_Init(nullptr);
            os_ready = true;
        }
        Qx_ServiceKey_Init();
        app_a_ = Qx_Vos_MsgQueueCreate("appqA", 8, 64);
        app_b_ = Qx_Vos_MsgQueueCreate("appqB", 8, 64);
        launcher_ = Qx_Vos_MsgQueueCreate("launcher", 4, 16);
        ASSERT_GT(app_a_, 0);
        ASSERT_GT(app_b_, 0);
        ASSERT_GT(launcher_, 0);
        FakeLauncher_SetQueue(launcher_);
    }

    void TearDown() override {
        Qx_ServiceKey_Deinit();
        FakeLauncher_SetQueue(0);
        Qx_Vos_MsgQueueDelete(app_a_);
        Qx_Vos_MsgQueueDelete(app_b_);
        Qx_Vos_MsgQueueDelete(launcher_);
    }

    tQxVosMsgQueueHandle app_a_ = 0;
    tQxVosMsgQueueHandle app_b_ = 0;
    tQxVosMsgQueueHandle launcher_ = 0;
};

TEST_F(ServiceKey, RegistersAsTheShellsKeyCallback) {
    ASSERT_EQ(Qx_ServiceKey_Subscribe(app_a_), kqx_ok);
    // The window shell hands keys to whatever is registered: the service must be.
    SDL_KeyboardEvent key = {};
    key.type = SDL_KEYDOWN;
    key.keysym.sym = SDLK_F1;
    HandleButtonEvent(&key);
    tReceived r = Receive(app_a_);
    ASSERT_EQ(r.status, kqx_ok);
    tQxKeyEvent event;
    memcpy(&event, r.payload, sizeof(event));
    EXPECT_EQ(event.key_code, 4030);
}

TEST_F(ServiceKey, EverySubscriberGetsTheKeyPayload) {
    ASSERT_EQ(Qx_ServiceKey_Subscribe(app_a_), kqx_ok);
    ASSERT_EQ(Qx_ServiceKey_Subscribe(app_b_), kqx_ok);
    ASSERT_EQ(Qx_ServiceKey_OnKey(65, 4032, 1), kqx_ok);
    for (tQxVosMsgQueueHandle queue : {app_a_, app_b_}) {
        tReceived r = Receive(queue);
        ASSERT_EQ(r.status, kqx_ok);
        EXPECT_EQ(r.type, kqx_msg_window);
        EXPECT_EQ(r.subtype, 0);
        ASSERT_EQ(r.length, 32u);
        tQxKeyEvent event;
        memcpy(&event, r.payload, sizeof(event));
        EXPECT_EQ(event.code, 15u);
        EXPECT_EQ(event.zero1, 0u);
        EXPECT_EQ(event.zero2, 0u);
        EXPECT_EQ(event.event, 65);
        EXPECT_EQ(event.key_code, 4032);
        EXPECT_EQ(event.modifiers, 1);
    }
    // After one unsubscribes only the other gets keys.
    ASSERT_EQ(Qx_ServiceKey_Unsubscribe(app_a_), kqx_ok);
    Qx_ServiceKey_OnKey(9, 4030, 0);
    EXPECT_EQ(Receive(app_a_).status, kqx_queue_empty);
    EXPECT_EQ(Receive(app_b_).status, kqx_ok);
}

TEST_F(ServiceKey, HoverReachesSubscribersAsATouchMove) {
    ASSERT_EQ(Qx_ServiceKey_Subscribe(app_a_), kqx_ok);
    ASSERT_EQ(Qx_ServiceKey_Subscribe(app_b_), kqx_ok);
    ASSERT_EQ(Qx_ServiceKey_OnHover(1234, 12, 34), kqx_ok);
    for (tQxVosMsgQueueHandle queue : {app_a_, app_b_}) {
        tReceived r = Receive(queue);
        ASSERT_EQ(r.status, kqx_ok);
        EXPECT_EQ(r.type, kqx_msg_window);
        EXPECT_EQ(r.subtype, QX_SERVICE_KEY_HOVER_EVENTS);
        ASSERT_EQ(r.length, 32u);
        tQxHoverEvent hover;
        memcpy(&hover, r.payload, sizeof(hover));
        EXPECT_EQ(hover.code, 13u);
        EXPECT_EQ(hover.x, 12);
        EXPECT_EQ(hover.y, 34);
        EXPECT_EQ(hover.kind, 512u);
        EXPECT_EQ(hover.time_ms, 1234u);
    }
}

TEST_F(ServiceKey, KeyWithoutSubscribersIsDropped) {
    EXPECT_EQ(Qx_ServiceKey_OnKey(9, 4030, 0), kqx_ok);
    EXPECT_EQ(Receive(launcher_).status, kqx_queue_empty);
}

TEST_F(ServiceKey, FullSubscriberQueueDoesNotStopTheOthers) {
    ASSERT_EQ(Qx_ServiceKey_Subscribe(app_a_), kqx_ok);
    ASSERT_EQ(Qx_ServiceKey_Subscribe(app_b_), kqx_ok);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Qx_Vos_MsgQueueSend(app_a_, kqx_msg_internal, 0, 0, nullptr, 0), kqx_ok);
    }
    EXPECT_EQ(Qx_ServiceKey_OnKey(9, 4030, 0), kqx_ok);
    EXPECT_EQ(Receive(app_b_).status, kqx_ok);
}

TEST_F(ServiceKey, WindowClosedAsksTheLauncherToStopEvenWithoutSubscribers) {
    const uint32_t before = FakeLauncher_StopRequests();
    ASSERT_EQ(Qx_ServiceKey_OnKey(0, 0xDEAD, 0), kqx_ok);
    EXPECT_EQ(FakeLauncher_StopRequests(), before + 1);
    tReceived r = Receive(launcher_);
    ASSERT_EQ(r.status, kqx_ok);
    EXPECT_EQ(r.type, kqx_msg_launcher);
    EXPECT_EQ(r.subtype, FakeLauncher_StopSubtype());
    EXPECT_EQ(r.length, 0u);
}

}  // namespace
