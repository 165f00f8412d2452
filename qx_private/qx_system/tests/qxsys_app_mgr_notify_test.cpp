// Listener registration and announcements: the slots, the payload on each
// listener's queue, waiting for an answer, and a wrong answer ending the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_wait.h"

namespace {

class AppmgrNotifyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Vos_Init(nullptr);
        Qx_Kv_Init();
        Qxsys_Appmgr_Init();
    }
    void SetUp() override { Qxsys_Appmgr_InitNotifications(); }

    tQxVosMsgQueueHandle Queue(const char* name) {
        const tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate(name, 4, QXSYS_APPMGR_NOTICE_SIZE);
        EXPECT_GT(q, 0);
        return q;
    }
};

TEST_F(AppmgrNotifyTest, SlotsHoldFourDistinctQueues) {
    EXPECT_EQ(Qxsys_Appmgr_RegisterListener(0), kqx_invalid_param);
    const tQxVosMsgQueueHandle queues[] = {Queue("L1"), Queue("L2"), Queue("L3"), Queue("L4"), Queue("L5")};
    EXPECT_EQ(Qxsys_Appmgr_RegisterListener(queues[0]), kqx_ok);
    EXPECT_EQ(Qxsys_Appmgr_RegisterListener(queues[0]), kqx_ok);  // one slot, not two
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(Qxsys_Appmgr_RegisterListener(queues[i]), kqx_ok);
    }
    EXPECT_EQ(Qxsys_Appmgr_RegisterListener(queues[4]), kqx_no_resources);
    EXPECT_EQ(Qxsys_Appmgr_UnregisterListener(queues[2]), kqx_ok);
    EXPECT_EQ(Qxsys_Appmgr_RegisterListener(queues[4]), kqx_ok);

    // Every registered queue gets the announcement once, the unregistered none.
    const uint8_t uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(_Appmgr_SendMessages(kqx_appmgr_event_upgrade_begun, uuid, 42, 19, false), kqx_ok);
    for (int i : {0, 1, 3, 4}) {
        const std::vector<QxTestMsg> got = QxTest_Drain(queues[i]);
        ASSERT_EQ(got.size(), 1u) << i;
        EXPECT_EQ(got[0].type, kqx_msg_appmgr);
        EXPECT_EQ(got[0].subtype, kqx_appmgr_event_upgrade_begun);
        ASSERT_EQ(got[0].payload.size(), QXSYS_APPMGR_NOTICE_SIZE);
        EXPECT_EQ(std::memcmp(got[0].payload.data(), uuid, 16), 0);
        EXPECT_EQ(got[0].As<uint32_t>(16), 42u);
        EXPECT_EQ(got[0].As<uint32_t>(20), 19u);
    }
    EXPECT_TRUE(QxTest_Drain(queues[2]).empty());
}

TEST_F(AppmgrNotifyTest, WaitingAnnouncementReturnsAtOnceWithoutListeners) {
    EXPECT_EQ(Qxsys_Appmgr_BroadcastAppsChanged(), kqx_ok);
    EXPECT_EQ(_Appmgr_SendMessages(kqx_appmgr_event_install_pending, nullptr, 3, 18, true), kqx_ok);
}

TEST_F(AppmgrNotifyTest, WaitingAnnouncementConsumesTheMatchingAnswer) {
    const tQxVosMsgQueueHandle q = Queue("L6");
    ASSERT_EQ(Qxsys_Appmgr_RegisterListener(q), kqx_ok);
    ASSERT_EQ(Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, kqx_appmgr_event_apps_changed, 0,
                                  nullptr, 0),
              kqx_ok);
    EXPECT_EQ(Qxsys_Appmgr_BroadcastAppsChanged(), kqx_ok);
    const std::vector<QxTestMsg> got = QxTest_Drain(q);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].subtype, kqx_appmgr_event_apps_changed);
    EXPECT_EQ(got[0].As<uint32_t>(16), QXAPPID_INVALID);
    EXPECT_EQ(QxTest_Receive(Qxsys_Appmgr_GetReplyQueue()).status, kqx_queue_empty);
}

// An install typed while the system application is still starting: only a
// listener that never answers has registered when the announcement is made.
// The system application's queue, registered while the manager waits, is
// posted the announcement once; its answer ends the wait, and nothing is left
// over for the next announcement.
TEST_F(AppmgrNotifyTest, ListenerRegisteredDuringTheWaitGetsTheAnnouncementAndEndsIt) {
    const tQxVosMsgQueueHandle silent = Queue("L8");
    const tQxVosMsgQueueHandle late = Queue("L9");
    ASSERT_EQ(Qxsys_Appmgr_RegisterListener(silent), kqx_ok);
    const uint8_t uuid[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    std::atomic<bool> done{false};
    std::thread announcer([&] {
        _Appmgr_SendMessages(kqx_appmgr_event_install_pending, uuid, 5, 18, true);
        done = true;
    });
    const QxTestMsg first = QxTest_Receive(silent, QX_TEST_WAIT_LIMIT_MS);
    EXPECT_EQ(first.subtype, kqx_appmgr_event_install_pending);
    EXPECT_FALSE(done.load());

    EXPECT_EQ(Qxsys_Appmgr_RegisterListener(late), kqx_ok);
    const QxTestMsg posted = QxTest_Receive(late, 5000);
    // The answer is given in any case, so the announcing thread can end.
    EXPECT_EQ(Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, kqx_appmgr_event_install_pending, 0,
                                  nullptr, 0),
              kqx_ok);
    EXPECT_TRUE(QxTest_WaitUntil([&] { return done.load(); }));
    announcer.join();
    ASSERT_EQ(posted.status, kqx_ok) << "the late listener was not told";
    EXPECT_EQ(posted.type, kqx_msg_appmgr);
    EXPECT_EQ(posted.subtype, kqx_appmgr_event_install_pending);
    ASSERT_EQ(posted.payload.size(), QXSYS_APPMGR_NOTICE_SIZE);
    EXPECT_EQ(std::memcmp(posted.payload.data(), uuid, 16), 0);
    EXPECT_EQ(posted.As<uint32_t>(16), 5u);
    EXPECT_TRUE(QxTest_Drain(silent).empty());
    EXPECT_TRUE(QxTest_Drain(late).empty());

    // Once the wait is over a new listener hears nothing of it, and an
    // announcement without a wait is not held for late listeners.
    const tQxVosMsgQueueHandle after = Queue("L10");
    EXPECT_EQ(_Appmgr_SendMessages(kqx_appmgr_event_install_begun, uuid, 5, 18, false), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_RegisterListener(after), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(after).empty());
    EXPECT_EQ(QxTest_Drain(late).size(), 1u);
}

// The console and the control server announce at once (an install beside a
// removal) and wait on the one reply queue: the second announcement must not go
// out while the first is unanswered, or each could take the other's answer.
TEST_F(AppmgrNotifyTest, AnnouncementsWaitingAtOnceTakeTurns) {
    const tQxVosMsgQueueHandle q = Queue("L8");
    ASSERT_EQ(Qxsys_Appmgr_RegisterListener(q), kqx_ok);
    std::atomic<bool> overlapped{false};
    std::atomic<int> answered{0};
    std::thread listener([&] {
        while (answered < 2) {
            const QxTestMsg first = QxTest_Receive(q, 10000);
            if (first.status != kqx_ok) {
                return;
            }
            // Both announcers start together: a second notice while the first is
            // unanswered arrives well within this.
            const QxTestMsg second = QxTest_Receive(q, 1500);
            if (second.status == kqx_ok) {
                overlapped = true;
                Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, second.subtype, 0, nullptr, 0);
                ++answered;
            }
            Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, first.subtype, 0, nullptr, 0);
            ++answered;
        }
    });
    std::thread remover([] { _Appmgr_SendMessages(kqx_appmgr_event_removal_pending, nullptr, 4, 18, true); });
    EXPECT_EQ(_Appmgr_SendMessages(kqx_appmgr_event_install_pending, nullptr, 3, 18, true), kqx_ok);
    remover.join();
    listener.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(QxTest_Receive(Qxsys_Appmgr_GetReplyQueue()).status, kqx_queue_empty);
    Qxsys_Appmgr_UnregisterListener(q);
}

TEST_F(AppmgrNotifyTest, AnswerToAnotherAnnouncementEndsTheProcess) {
    EXPECT_DEATH(
        {
            const tQxVosMsgQueueHandle q = Queue("L7");
            Qxsys_Appmgr_RegisterListener(q);
            Qx_Vos_MsgQueueSend(Qxsys_Appmgr_GetReplyQueue(), kqx_msg_internal, kqx_appmgr_event_removal_pending, 0,
                                nullptr, 0);
            _Appmgr_SendMessages(kqx_appmgr_event_install_pending, nullptr, 3, 18, true);
        },
        QX_TEST_FATAL_AT("qxsys_app_mgr_notify.cpp", 4));
}

}  // namespace
