// The message manager over real queues and channels.
#include "qx_private/qx_util/qxutil_msgmgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_process.h"

namespace {

// One less than the number of queues the fixture creates, so that the fifth queue can meet a full
// table.
constexpr uint16_t kSlots = 4;
constexpr uint16_t kSystemOnly = 0x8000;

tQxutilMsgMgrClient g_clients[kSlots];
// Global because the close callback is handed only the slot and has to reach the manager on its
// own.
tQxutilMsgMgr g_mgr;
std::vector<uint16_t> g_unions;

// Records each reported union in order, which lets a test see both the new values and the absence
// of a report when nothing changed.
void OnChange(uint16_t union_mask) { g_unions.push_back(union_mask); }
// The owner's close callback: frees the slot the channel was registered from.
void OnClose(void* slot) { Qxutil_MsgMgr_RefreshMask(&g_mgr, static_cast<tQxutilMsgMgrClient*>(slot)); }

class MsgMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(112);
        ASSERT_EQ(kqx_ok, Qx_Vos_Init(nullptr));
        // A slot whose channel is 0 counts as free, so clearing the table empties it from the
        // previous test.
        memset(g_clients, 0, sizeof(g_clients));
        // The fields are filled by position, so this line has to follow the order of the struct's
        // members.
        g_mgr = tQxutilMsgMgr{kSlots, kqx_msg_notification, 77, g_clients, OnChange, kSystemOnly, 0xFFFF, 0};
        g_unions.clear();
        for (int i = 0; i < 5; ++i) {
            char name[16];
            snprintf(name, sizeof(name), "mmq%d", i);
            queues_[i] = Qx_Vos_MsgQueueCreate(name, 4, 8);
            ASSERT_GT(queues_[i], 0);
        }
    }
    // Channels and queues outlive a test otherwise, and the next one's handles meet them.
    void TearDown() override {
        // Closes the channels while their queues still exist; the queues are deleted afterwards.
        Qxutil_MsgMgr_Shutdown(&g_mgr);
        for (tQxVosMsgQueueHandle q : queues_) {
            // Handles start at 0 and valid ones are positive, so this skips queues that were never
            // created when setup stopped early.
            if (q > 0) Qx_Vos_MsgQueueDelete(q);
        }
    }
    // The subtype of the next message on queue q, or -1 when it is empty.
    int Next(int q, uint32_t* word = nullptr) {
        // Takes the message off the queue, so each call moves on to the next one. Any receive
        // failure comes back as -1, while 0 is a real subtype.
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        uint8_t payload[8] = {};
        if (Qx_Vos_MsgQueueReceive(queues_[q], 0, &type, &subtype, &time, payload, sizeof(payload), &length) !=
            kqx_ok) {
            return -1;
        }
        EXPECT_EQ(kqx_msg_notification, type);
        if (word != nullptr) {
            // Copies the first four payload bytes. The array is zeroed beforehand, so a message
            // without payload reads as 0.
            memcpy(word, payload, sizeof(*word));
        }
        return subtype;
    }
    int UsedSlots() {
        int n = 0;
        for (const auto& c : g_clients) {
            // The comparison adds 1 for each slot with an open channel.
            n += c.channel != 0;
        }
        return n;
    }
    tQxVosMsgQueueHandle queues_[5] = {};
};

// Event 0x4 meets mask 0x4 but not 0x1, and the mask registered as 0 accepts it as well. The
// queues are drained before the second send, so the subtype 0 read afterwards can only come from
// that one.
TEST_F(MsgMgrTest, SendReachesOnlyClientsWhoseMaskMatches) {
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[0], 0x4));
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[1], 0x1));
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[2], 0));  // everything allowed
    uint32_t word = 0xABCD1234;
    EXPECT_EQ(kqx_ok, Qxutil_MsgMgr_Send(&g_mgr, 0x4, &word, sizeof(word)));
    uint32_t got = 0;
    EXPECT_EQ(0x4, Next(0, &got));
    EXPECT_EQ(word, got);
    EXPECT_EQ(-1, Next(1));
    EXPECT_EQ(0x4, Next(2));
    // Event bits 0 go to every client.
    EXPECT_EQ(kqx_ok, Qxutil_MsgMgr_Send(&g_mgr, 0, nullptr, 0));
    EXPECT_EQ(0, Next(0));
    EXPECT_EQ(0, Next(1));
    EXPECT_EQ(0, Next(2));
}

TEST_F(MsgMgrTest, UnionFollowsRegistrationsAndSubscriptionQueries) {
    EXPECT_FALSE(Qxutil_MsgMgr_IsSubscribed(&g_mgr, 0));
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[0], 0x4));
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[1], 0x4));  // union unchanged
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[2], 0x3));
    // The second client leaves the union at 0x4 and causes no report; the third makes it 0x4 | 0x3
    // = 0x7. Two entries for three registrations is therefore right.
    EXPECT_EQ((std::vector<uint16_t>{0x4, 0x7}), g_unions);
    // Asking with 0 means whether there is any client at all, which was false before the first
    // registration.
    EXPECT_TRUE(Qxutil_MsgMgr_IsSubscribed(&g_mgr, 0));
    EXPECT_TRUE(Qxutil_MsgMgr_IsSubscribed(&g_mgr, 0x2));
    EXPECT_FALSE(Qxutil_MsgMgr_IsSubscribed(&g_mgr, 0x8));
    EXPECT_EQ(kqx_ok, Qxutil_MsgMgr_UnregisterClient(&g_mgr, queues_[2]));
    // The union is rebuilt from the remaining clients: both hold 0x4, so the bits of 0x3
    // disappear.
    EXPECT_EQ(0x4, g_mgr.union_mask);
    EXPECT_EQ(2, UsedSlots());
    EXPECT_EQ(kqx_invalid_param, Qxutil_MsgMgr_UnregisterClient(&g_mgr, queues_[2]));
}

TEST_F(MsgMgrTest, SameQueueTwiceUpdatesItsMaskInOneSlot) {
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[0], 0x1));
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[0], 0x6));
    EXPECT_EQ(1, UsedSlots());
    // The new mask replaces the old one. Had they been combined, the union would be 0x7 and the
    // send of 0x1 below would still arrive.
    EXPECT_EQ(0x6, g_mgr.union_mask);
    EXPECT_EQ(kqx_ok, Qxutil_MsgMgr_Send(&g_mgr, 0x1, nullptr, 0));
    EXPECT_EQ(-1, Next(0));
}

TEST_F(MsgMgrTest, FullTableRefusesANewQueue) {
    for (int i = 0; i < kSlots; ++i) {
        ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[i], 0x1));
    }
    EXPECT_EQ(kqx_no_resources, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[4], 0x1));
    // A queue already registered still updates in place.
    EXPECT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[3], 0x2));
}

TEST_F(MsgMgrTest, FullSubscriberQueueIsReportedAndOthersStillReceive) {
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[0], 0x1));
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[1], 0x1));
    // Four messages use up the depth the queue was created with, so the manager's own send finds
    // it full.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queues_[0], 1, 1, 0, nullptr, 0));
    }
    // The error is returned only after the remaining clients were served: the second queue has its
    // message although the first one failed.
    EXPECT_EQ(kqx_queue_full, Qxutil_MsgMgr_Send(&g_mgr, 0x1, nullptr, 0));
    EXPECT_EQ(0x1, Next(1));
}

TEST_F(MsgMgrTest, ShutdownClosesEveryChannel) {
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[0], 0x1));
    ASSERT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[1], 0x2));
    EXPECT_EQ(kqx_ok, Qxutil_MsgMgr_Shutdown(&g_mgr));
    EXPECT_FALSE(Qxutil_MsgMgr_IsSubscribed(&g_mgr, 0));
    EXPECT_EQ(0, UsedSlots());
    // Sending with no clients left is not an error. Teardown also shuts the manager down again, so
    // a repeated shutdown has to be harmless.
    EXPECT_EQ(kqx_ok, Qxutil_MsgMgr_Send(&g_mgr, 0, nullptr, 0));
    EXPECT_EQ(-1, Next(0));
}

// A request is cut down to the allowed bits, and an application also loses 0x8000. So 0x8001
// becomes 0x0001 for it, while 0 expands first and ends as 0x7FFF. A result of 0 means nothing was
// left, unlike a requested 0.
TEST_F(MsgMgrTest, SystemOnlyBitsAreFilteredForApplications) {
    struct {
        uint16_t requested;
        uint16_t allowed;
        uint16_t for_app;
        uint16_t for_system;
    } cases[] = {
        {0x8001, 0xFFFF, 0x0001, 0x8001},
        {0x8000, 0xFFFF, 0x0000, 0x8000},
        {0, 0xFFFF, 0x7FFF, 0xFFFF},  // 0 means everything
        {0x00F0, 0x0030, 0x0030, 0x0030},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        g_mgr.allowed_mask = c.allowed;
        EXPECT_EQ(c.for_system, _FilterMask(&g_mgr, c.requested));
        // The same request is filtered again while running as process 5, which counts as an
        // application; the call above runs under the fixture's default process.
        QxTest_RunAsProcess(5, [&] { EXPECT_EQ(c.for_app, _FilterMask(&g_mgr, c.requested)); });
    }
}

TEST_F(MsgMgrTest, ApplicationAskingOnlySystemBitsIsRefused) {
    QxTest_RunAsProcess(5, [&] {
        // Created while running as process 5, so the queue belongs to that process and the manager
        // may open a channel to it.
        tQxVosMsgQueueHandle own = Qx_Vos_MsgQueueCreate("appq5", 4, 8);
        ASSERT_GT(own, 0);
        // Filtering leaves no bits. It has to be refused, because a mask of 0 would otherwise read
        // as a wish for everything.
        EXPECT_EQ(kqx_not_available, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, own, kSystemOnly));
        // With one ordinary bit present the request succeeds, and the system bit is dropped
        // without an error.
        EXPECT_EQ(kqx_ok, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, own, kSystemOnly | 0x2));
        EXPECT_EQ(0x2, g_mgr.union_mask);
        // Someone else's queue is out of reach: the channel open's -6, negated.
        EXPECT_EQ(kqx_cluster_no_cluster, Qxutil_MsgMgr_RegisterClient(&g_mgr, OnClose, queues_[0], 0x1));
        // Cleans up while still running as the process that opened the channel and owns the queue.
        Qxutil_MsgMgr_Shutdown(&g_mgr);
        Qx_Vos_MsgQueueDelete(own);
    });
}

}  // namespace
