/*
 * Exercises message queues, and the channels that lead to them, against tables shared by the whole
 * process. The fixture runs each test as the system process and cleans up by application id, so a
 * test can leave its queues and channels open. Tests post with Qx_Vos_MsgQueueSend or through a
 * channel and take messages back with prv_receive, which turns the out-parameters into one value.
 * Code that must act as an application goes through QxTest_RunAsProcess. Some tests add real
 * threads, which wake a blocked receiver, compete for slots or race a delete.
 */
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_resource_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps a change of wall time from upsetting the limits checked below. The result
// is cut to whole milliseconds, so 19.9 ms reads as 19.
int64_t prv_elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Value form of one receive. Unless the status is kqx_ok the payload stays empty, and the other
// fields hold whatever the call left in the zeroed struct.
struct Received {
    eQxStatus status;
    uint16_t type;
    uint16_t subtype;
    uint32_t time;
    uint32_t length;
    std::string payload;
};

// The queue is told buffer_size, but the array behind it has 256 bytes, so callers must not pass
// more than that.
Received prv_receive(tQxVosMsgQueueHandle q, int32_t timeout_ms, uint32_t buffer_size = 64) {
    Received r{};
    char buffer[256] = {};
    r.status = Qx_Vos_MsgQueueReceive(q, timeout_ms, &r.type, &r.subtype, &r.time, buffer, buffer_size, &r.length);
    if (r.status == kqx_ok) {
        // Takes the smaller of the two because length reports the full message even when its
        // payload was not wanted: size 0 with a 3-byte message gives length 3 and an empty
        // payload.
        r.payload.assign(buffer, buffer_size < r.length ? buffer_size : r.length);
    }
    return r;
}

// A failed ASSERT_EQ returns from this helper only; the calling test goes on with whatever its
// counters hold. Callers that need one count pass null for the other.
void prv_counts(tQxVosMsgQueueHandle q, uint32_t* used, uint32_t* free_slots) {
    ASSERT_EQ(Qx_Vos_MsgQueueGetCounts(q, used, free_slots), kqx_ok);
}

// Close callbacks record how often they ran and with which ctx.
std::vector<void*> s_closed;
// Nothing locks the vector, so two closes must not run at the same time.
void prv_on_close(void* ctx) { s_closed.push_back(ctx); }

class MsgQueue : public ::testing::Test {
protected:
    void SetUp() override {
        // Code outside QxTest_RunAsProcess acts as the system, which may create many queues and
        // reach those of the applications.
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        // Runs before each test in the same process, so initialising has to work more than once.
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        // The previous test's TearDown may close channels and add entries after that test's body
        // has ended, so the vector is emptied here.
        s_closed.clear();
    }
    // Everything a test made goes as it would at the end of its processes.
    void TearDown() override {
        // A test that runs as a new application id must add it here, or its queue stays in the
        // table and disturbs the tests that follow.
        for (uint32_t app : {5u, 6u, 7u, QXAPPID_SYSTEM}) {
            Qxsys_ResourceMgr_CleanupApp(app);
        }
    }
};

// The queue holds 1 and 2 and refuses 3. Taking 1 opens a slot, so 4 goes in and comes out after
// 2. The refused message must leave no trace in the counts or in the order.
TEST_F(MsgQueue, DepthTwoTakesTwoPostsThenReportsFull) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("depth2", 2, 8);
    ASSERT_GT(q, 0);
    EXPECT_EQ(Qx_Vos_MsgQueueSend(q, 1, 0, 0, nullptr, 0), kqx_ok);
    EXPECT_EQ(Qx_Vos_MsgQueueSend(q, 2, 0, 0, nullptr, 0), kqx_ok);
    EXPECT_EQ(Qx_Vos_MsgQueueSend(q, 3, 0, 0, nullptr, 0), kqx_queue_full);
    uint32_t used = 0, free_slots = 0;
    prv_counts(q, &used, &free_slots);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(free_slots, 0u);

    EXPECT_EQ(prv_receive(q, 0).type, 1);
    prv_counts(q, &used, &free_slots);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(free_slots, 1u);
    EXPECT_EQ(Qx_Vos_MsgQueueSend(q, 4, 0, 0, nullptr, 0), kqx_ok);
    EXPECT_EQ(prv_receive(q, 0).type, 2);
    EXPECT_EQ(prv_receive(q, 0).type, 4);
    EXPECT_EQ(prv_receive(q, 0).status, kqx_queue_empty);
    prv_counts(q, &used, nullptr);
    EXPECT_EQ(used, 0u);
}

// With depth 3, messages 2 and 5 skip their receive, so the reader lags by one and later by two.
// At i = 6 the send fills the third slot before m4 is taken out, and m8 and m9 are left for the
// final drain.
TEST_F(MsgQueue, MessagesKeepOrderAndContentAcrossTheWrap) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("wrap", 3, 5);
    ASSERT_GT(q, 0);
    EXPECT_EQ(Qx_Vos_MsgQueueGetMaxMsgSize(q), 5u);
    for (uint16_t i = 0; i < 10; ++i) {
        std::string payload = "m" + std::to_string(i);
        ASSERT_EQ(Qx_Vos_MsgQueueSend(q, kqx_msg_timer, i, 1000u + i, payload.data(), payload.size()), kqx_ok);
        if (i == 2 || i == 5) {
            // Leave one behind now and then so the indexes wrap at different points.
            continue;
        }
        Received r = prv_receive(q, 0);
        ASSERT_EQ(r.status, kqx_ok);
        EXPECT_EQ(r.type, kqx_msg_timer);
        // Time was sent as 1000 + i, so both fields must come from the same message, even when it
        // is not the one just sent.
        EXPECT_EQ(r.subtype, r.time - 1000u);
    }
    std::vector<uint16_t> order;
    for (Received r = prv_receive(q, 0); r.status == kqx_ok; r = prv_receive(q, 0)) {
        order.push_back(r.subtype);
        EXPECT_EQ(r.payload, "m" + std::to_string(r.subtype));
    }
    EXPECT_EQ(order.size(), 2u);
    for (size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(order[i - 1], order[i]);
    }
}

// A timeout of 0 reports kqx_queue_empty at once, while a positive limit that runs out reports
// kqx_timeout. The bounds of 10 and 500 ms lie well away from the 20 ms asked for, to allow for a
// coarse timer or a loaded machine.
TEST_F(MsgQueue, ReceiveOnAnEmptyQueuePollsOrTimesOut) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("empty", 4, 8);
    ASSERT_GT(q, 0);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(prv_receive(q, 0).status, kqx_queue_empty);
    EXPECT_LT(prv_elapsed_ms(start), 100);

    start = Clock::now();
    EXPECT_EQ(prv_receive(q, 20).status, kqx_timeout);
    int64_t waited = prv_elapsed_ms(start);
    EXPECT_GE(waited, 10);
    EXPECT_LE(waited, 500);
}

TEST_F(MsgQueue, ABlockedReceiveWakesOnAPost) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("wake", 4, 8);
    ASSERT_GT(q, 0);
    // A limit of -1 waits for as long as it takes and 5000 sets a deadline, so both kinds of wait
    // are woken by a post.
    for (int32_t timeout : {-1, 5000}) {
        std::thread poster([q] {
            // Gives the receiver time to block first. If it is late, the message is already queued
            // and the receive succeeds all the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(Qx_Vos_MsgQueueSend(q, 9, 1, 2, "hi", 2), kqx_ok);
        });
        Clock::time_point start = Clock::now();
        Received r = prv_receive(q, timeout);
        poster.join();
        EXPECT_EQ(r.status, kqx_ok);
        EXPECT_EQ(r.payload, "hi");
        EXPECT_LT(prv_elapsed_ms(start), 4000) << "woken by the post, not by the time limit";
    }
}

TEST_F(MsgQueue, PayloadLongerThanTheMessageSizeIsRefused) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("size8", 4, 8);
    ASSERT_GT(q, 0);
    const char nine[] = "123456789";
    // Refused outright, not cut down to 8 bytes, so the count below must still be 0.
    EXPECT_EQ(Qx_Vos_MsgQueueSend(q, 1, 0, 0, nine, 9), kqx_invalid_param);
    // Starts at 99 so that a count nobody wrote cannot pass for 0.
    uint32_t used = 99;
    prv_counts(q, &used, nullptr);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(Qx_Vos_MsgQueueSend(q, 1, 0, 0, nine, 8), kqx_ok);
    // A length with no data is a message without payload.
    EXPECT_EQ(Qx_Vos_MsgQueueSend(q, 2, 0, 0, nullptr, 200), kqx_ok);
    EXPECT_EQ(prv_receive(q, 0).payload, "12345678");
    Received empty = prv_receive(q, 0);
    EXPECT_EQ(empty.type, 2);
    EXPECT_EQ(empty.length, 0u);
}

TEST_F(MsgQueue, TheLargestMessageSizeFillsItsSlot) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("big", 2, QX_VOS_MSG_MAX_SIZE);
    ASSERT_GT(q, 0);
    // Both slots are filled to the last byte with different letters, so if the slots overlapped,
    // the second post would overwrite the end of the first message.
    std::string a(QX_VOS_MSG_MAX_SIZE, 'a'), b(QX_VOS_MSG_MAX_SIZE, 'b');
    ASSERT_EQ(Qx_Vos_MsgQueueSend(q, 1, 0, 0, a.data(), a.size()), kqx_ok);
    ASSERT_EQ(Qx_Vos_MsgQueueSend(q, 2, 0, 0, b.data(), b.size()), kqx_ok);
    EXPECT_EQ(prv_receive(q, 0, 256).payload, a);
    EXPECT_EQ(prv_receive(q, 0, 256).payload, b);
}

TEST_F(MsgQueue, ShortBufferLeavesTheMessageQueued) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("short", 4, 16);
    ASSERT_GT(q, 0);
    ASSERT_EQ(Qx_Vos_MsgQueueSend(q, 7, 0, 0, "0123456789", 10), kqx_ok);
    // Ten bytes do not fit in 4, so this receive fails without consuming the message, and the
    // retry with 64 bytes gets it whole.
    EXPECT_EQ(prv_receive(q, 0, 4).status, kqx_error);
    Received r = prv_receive(q, 0, 64);
    EXPECT_EQ(r.status, kqx_ok);
    EXPECT_EQ(r.length, 10u);
    EXPECT_EQ(r.payload, "0123456789");

    // Buffer size 0 takes the message without its payload.
    ASSERT_EQ(Qx_Vos_MsgQueueSend(q, 8, 0, 0, "abc", 3), kqx_ok);
    Received bare = prv_receive(q, 0, 0);
    EXPECT_EQ(bare.status, kqx_ok);
    // The length still tells the caller how many bytes were dropped.
    EXPECT_EQ(bare.length, 3u);
    EXPECT_EQ(prv_receive(q, 0).status, kqx_queue_empty);
}

TEST_F(MsgQueue, CreateRefusesBadNamesAndSizes) {
    struct Case {
        const char* name;
        int16_t depth;
        uint32_t size;
    };
    const Case cases[] = {
        {"sixteen-chars-xx", 4, 8},  // 16 characters
        {nullptr, 4, 8},
        {"nodepth", 0, 8},
        {"negative", -1, 8},
        {"toolarge", 4, QX_VOS_MSG_MAX_SIZE + 1},
    };
    for (const Case& c : cases) {
        // The single code -3 covers a bad name, depth or size, and a full table gives the same
        // one.
        EXPECT_EQ(Qx_Vos_MsgQueueCreate(c.name, c.depth, c.size), -3) << (c.name ? c.name : "(null)");
    }
    EXPECT_EQ(Qx_Vos_MsgQueueFind("sixteen-chars-xx"), QX_VOS_MSG_QUEUE_NOT_FOUND);
    // Must stand before the successful create below. It shows that the refused calls kept no table
    // entry.
    EXPECT_EQ(Qx_Handle_GetInUse(Qx_Vos_MsgQueueHandleTable()), 0);
    EXPECT_GT(Qx_Vos_MsgQueueCreate("fifteen-chars-x", 4, 8), 0);
}

TEST_F(MsgQueue, TheQueueTableHoldsThirtySevenQueues) {
    // Runs as the system because an application would be stopped at its first queue.
    for (uint32_t i = 0; i < QX_VOS_MAX_MSG_QUEUES; ++i) {
        ASSERT_GT(Qx_Vos_MsgQueueCreate(("q" + std::to_string(i)).c_str(), 1, 4), 0) << i;
    }
    EXPECT_EQ(Qx_Vos_MsgQueueCreate("one-more", 1, 4), -3);
    // Deletes an entry from the middle of the table, so the next create has to find the gap rather
    // than append.
    tQxVosMsgQueueHandle q7 = Qx_Vos_MsgQueueFind("q7");
    ASSERT_EQ(Qx_Vos_MsgQueueDelete(q7), kqx_ok);
    EXPECT_GT(Qx_Vos_MsgQueueCreate("one-more", 1, 4), 0);
}

// The second create gives -2 for the quota, not the -3 of bad arguments or a full table. Process 6
// still gets its queue afterwards, so the limit counts per application.
TEST_F(MsgQueue, AnApplicationProcessHasOneQueue) {
    QxTest_RunAsProcess(5, [] {
        EXPECT_GT(Qx_Vos_MsgQueueCreate("app5q", 4, 8), 0);
        EXPECT_EQ(Qx_Vos_MsgQueueCreate("app5q2", 4, 8), -2);
    });
    EXPECT_EQ(Qx_Vos_MsgQueueFind("app5q2"), QX_VOS_MSG_QUEUE_NOT_FOUND);
    QxTest_RunAsProcess(6, [] { EXPECT_GT(Qx_Vos_MsgQueueCreate("app6q", 4, 8), 0); });
}

TEST_F(MsgQueue, FindComparesNamesExactly) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("GUIQ", 4, 8);
    ASSERT_GT(q, 0);
    EXPECT_EQ(Qx_Vos_MsgQueueFind("GUIQ"), q);
    // This name differs in case and the next in length, so a comparison that ignored case or
    // matched a prefix would wrongly return q.
    EXPECT_EQ(Qx_Vos_MsgQueueFind("guiq"), QX_VOS_MSG_QUEUE_NOT_FOUND);
    EXPECT_EQ(Qx_Vos_MsgQueueFind("GUI"), QX_VOS_MSG_QUEUE_NOT_FOUND);
    EXPECT_EQ(Qx_Vos_MsgQueueFind(nullptr), QX_VOS_MSG_QUEUE_NOT_FOUND);
    ASSERT_EQ(Qx_Vos_MsgQueueDelete(q), kqx_ok);
    EXPECT_EQ(Qx_Vos_MsgQueueFind("GUIQ"), QX_VOS_MSG_QUEUE_NOT_FOUND);
}

TEST_F(MsgQueue, HandleZeroAndMissingOutsAreRefused) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("args", 4, 8);
    ASSERT_GT(q, 0);
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    char buffer[8];
    // The codes differ between calls: handle 0 gives kqx_invalid_param from Send and GetCounts but
    // kqx_error from Receive and Delete, so one shared check for all four would break this test.
    EXPECT_EQ(Qx_Vos_MsgQueueSend(0, 1, 0, 0, nullptr, 0), kqx_invalid_param);
    EXPECT_EQ(Qx_Vos_MsgQueueReceive(0, 0, &type, &subtype, &time, buffer, 8, nullptr), kqx_error);
    EXPECT_EQ(Qx_Vos_MsgQueueReceive(q, 0, nullptr, &subtype, &time, buffer, 8, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Vos_MsgQueueReceive(q, 0, &type, &subtype, &time, nullptr, 8, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Vos_MsgQueueDelete(0), kqx_error);
    EXPECT_EQ(Qx_Vos_MsgQueueGetCounts(0, nullptr, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Vos_MsgQueueGetMaxMsgSize(0), 0u);
    EXPECT_FALSE(Qx_Vos_MsgQueueIsValid(0));
    EXPECT_TRUE(Qx_Vos_MsgQueueIsValid(q));
}

TEST_F(MsgQueue, ApplicationsPostOnlyToTheirOwnAndToSystemQueues) {
    tQxVosMsgQueueHandle system_q = Qx_Vos_MsgQueueCreate("srvThrQ", 4, 8);
    tQxVosMsgQueueHandle app5_q = 0;
    // The lambda has to finish, in this address space, before the call returns, because app5_q is
    // read right after it.
    QxTest_RunAsProcess(5, [&] { app5_q = Qx_Vos_MsgQueueCreate("appq5", 4, 8); });
    ASSERT_GT(app5_q, 0);
    QxTest_RunAsProcess(6, [&] {
        // The same code as for a deleted queue, so the status alone does not tell an application
        // that the queue exists but belongs to another.
        EXPECT_EQ(Qx_Vos_MsgQueueSend(app5_q, 1, 0, 0, nullptr, 0), kqx_invalid_param);
        EXPECT_EQ(Qx_Vos_MsgQueueSend(system_q, 1, 0, 0, nullptr, 0), kqx_ok);
        EXPECT_EQ(Qx_Vos_MsgQueueGetCounts(app5_q, nullptr, nullptr), kqx_invalid_param);
    });
    EXPECT_EQ(Qx_Vos_MsgQueueSend(app5_q, 1, 0, 0, nullptr, 0), kqx_ok);  // the system reaches every queue
    // The application id is an argument here, so the answer does not depend on the process that
    // asks. Handle 0 is refused even for 112, which does reach application 5's queue.
    EXPECT_TRUE(Qx_Vos_MsgQueueIsAccessible(app5_q, 5));
    EXPECT_TRUE(Qx_Vos_MsgQueueIsAccessible(app5_q, 112));
    EXPECT_FALSE(Qx_Vos_MsgQueueIsAccessible(app5_q, 6));
    EXPECT_FALSE(Qx_Vos_MsgQueueIsAccessible(0, 112));
}

// Three processes try the same queue: application 5 is refused with -6, while its owner,
// application 6, and the system each get a channel.
TEST_F(MsgQueue, AChannelOnAnotherApplicationsQueueIsNotPermitted) {
    tQxVosMsgQueueHandle app6_q = 0;
    QxTest_RunAsProcess(6, [&] { app6_q = Qx_Vos_MsgQueueCreate("appq6", 4, 8); });
    ASSERT_GT(app6_q, 0);
    QxTest_RunAsProcess(5,
                        [&] { EXPECT_EQ(Qx_Vos_MsgChannelOpen(app6_q, kqx_msg_settings, prv_on_close, nullptr), -6); });
    QxTest_RunAsProcess(6,
                        [&] { EXPECT_GT(Qx_Vos_MsgChannelOpen(app6_q, kqx_msg_settings, prv_on_close, nullptr), 0); });
    EXPECT_GT(Qx_Vos_MsgChannelOpen(app6_q, kqx_msg_settings, prv_on_close, nullptr), 0);
    // Counts the owner's channel and the system's; the refused open took no entry.
    EXPECT_EQ(Qx_Handle_GetInUse(Qx_Vos_MsgChannelHandleTable()), 2);
}

TEST_F(MsgQueue, AChannelCarriesOnlyItsOwnType) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("subscriber", 4, 8);
    tQxVosMsgChannelHandle ch = Qx_Vos_MsgChannelOpen(q, kqx_msg_battery, prv_on_close, nullptr);
    ASSERT_GT(ch, 0);
    EXPECT_EQ(Qx_Vos_MsgChannelSend(ch, kqx_msg_charger, 0, 0, nullptr, 0), kqx_object_unavailable);
    // Adding 256 leaves the low byte equal to that of kqx_msg_battery, so a type compared as one
    // byte would slip through.
    EXPECT_EQ(Qx_Vos_MsgChannelSend(ch, kqx_msg_battery + 256, 0, 0, nullptr, 0), kqx_object_unavailable);
    EXPECT_FALSE(Qx_Vos_MsgChannelIsValid(ch, kqx_msg_charger));
    EXPECT_TRUE(Qx_Vos_MsgChannelIsValid(ch, kqx_msg_battery));
    EXPECT_EQ(Qx_Vos_MsgChannelGetQueue(ch, kqx_msg_battery), q);
    EXPECT_EQ(Qx_Vos_MsgChannelGetQueue(ch, kqx_msg_charger), 0);

    EXPECT_EQ(Qx_Vos_MsgChannelSend(ch, kqx_msg_battery, 3, 44, "75", 2), kqx_ok);
    Received r = prv_receive(q, 0);
    EXPECT_EQ(r.type, kqx_msg_battery);
    EXPECT_EQ(r.subtype, 3);
    EXPECT_EQ(r.time, 44u);
    EXPECT_EQ(r.payload, "75");
}

TEST_F(MsgQueue, ClosingAChannelRunsItsCallbackOnce) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("closing", 4, 8);
    int ctx = 0;
    tQxVosMsgChannelHandle ch = Qx_Vos_MsgChannelOpen(q, kqx_msg_music, prv_on_close, &ctx);
    ASSERT_GT(ch, 0);
    EXPECT_EQ(Qx_Vos_MsgChannelClose(ch), kqx_ok);
    EXPECT_EQ(Qx_Vos_MsgChannelClose(ch), kqx_object_unavailable);
    // Exactly one entry although close was called twice, and it is the ctx given at open.
    EXPECT_EQ(s_closed, std::vector<void*>{&ctx});
    EXPECT_EQ(Qx_Vos_MsgChannelSend(ch, kqx_msg_music, 0, 0, nullptr, 0), kqx_object_unavailable);
}

TEST_F(MsgQueue, AChannelFollowsItsQueueByName) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("by-name", 4, 8);
    tQxVosMsgChannelHandle ch = Qx_Vos_MsgChannelOpen(q, kqx_msg_alarm, prv_on_close, nullptr);
    ASSERT_GT(ch, 0);
    ASSERT_EQ(Qx_Vos_MsgQueueDelete(q), kqx_ok);
    // The channel is still open, so the status speaks of the queue: kqx_invalid_param here, where
    // a closed channel or a wrong type gives kqx_object_unavailable.
    EXPECT_EQ(Qx_Vos_MsgChannelSend(ch, kqx_msg_alarm, 0, 0, nullptr, 0), kqx_invalid_param);
    EXPECT_EQ(Qx_Vos_MsgChannelGetQueue(ch, kqx_msg_alarm), QX_VOS_MSG_QUEUE_NOT_FOUND);

    // Another queue takes the freed record's place first, so a channel that kept
    // the old record rather than the name would now see the wrong queue.
    tQxVosMsgQueueHandle other = Qx_Vos_MsgQueueCreate("other", 4, 8);
    tQxVosMsgQueueHandle again = Qx_Vos_MsgQueueCreate("by-name", 4, 8);
    ASSERT_GT(again, 0);
    EXPECT_EQ(Qx_Vos_MsgChannelSend(ch, kqx_msg_alarm, 1, 2, "x", 1), kqx_ok);
    Received r = prv_receive(again, 0);
    EXPECT_EQ(r.status, kqx_ok);
    EXPECT_EQ(r.payload, "x");
    EXPECT_EQ(prv_receive(other, 0).status, kqx_queue_empty);
    EXPECT_TRUE(s_closed.empty()) << "deleting the queue does not close its channels";
}

TEST_F(MsgQueue, AnEndedApplicationsQueueAndChannelsAreReleased) {
    int ctx = 0;
    tQxVosMsgQueueHandle app_q = 0;
    QxTest_RunAsProcess(5, [&] {
        app_q = Qx_Vos_MsgQueueCreate("appq5", 4, 8);
        EXPECT_GT(Qx_Vos_MsgChannelOpen(app_q, kqx_msg_window, prv_on_close, &ctx), 0);
    });
    ASSERT_GT(app_q, 0);
    // Opened by the system on the application's queue, so it belongs to the system and the
    // clean-up of application 5 must leave it open.
    tQxVosMsgChannelHandle system_ch = Qx_Vos_MsgChannelOpen(app_q, kqx_msg_launcher, prv_on_close, nullptr);
    ASSERT_GT(system_ch, 0);

    EXPECT_EQ(Qxsys_ResourceMgr_CleanupApp(5), kqx_ok);
    EXPECT_EQ(Qx_Vos_MsgQueueFind("appq5"), QX_VOS_MSG_QUEUE_NOT_FOUND);
    EXPECT_EQ(Qx_Handle_GetAppCount(Qx_Vos_MsgQueueHandleTable(), 5), 0);
    EXPECT_EQ(Qx_Handle_GetAppCount(Qx_Vos_MsgChannelHandleTable(), 5), 0);
    // The application's own channel was closed with its ctx. Had the system's channel been closed
    // too, a null entry would follow.
    EXPECT_EQ(s_closed, std::vector<void*>{&ctx});
    EXPECT_EQ(Qx_Vos_MsgQueueSend(app_q, 1, 0, 0, nullptr, 0), kqx_invalid_param);
    // The system's channel outlives the queue and finds nothing to post to.
    EXPECT_EQ(Qx_Vos_MsgChannelSend(system_ch, kqx_msg_launcher, 0, 0, nullptr, 0), kqx_invalid_param);

    // The application's quota is free for its next run.
    QxTest_RunAsProcess(5, [] { EXPECT_GT(Qx_Vos_MsgQueueCreate("appq5", 4, 8), 0); });
}

TEST_F(MsgQueue, ConcurrentSendersLoseNothingAndKeepTheirOrder) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("busy", 8, 8);
    ASSERT_GT(q, 0);
    constexpr uint32_t kPerSender = 5000;
    std::vector<std::thread> senders;
    for (uint16_t sender = 0; sender < 3; ++sender) {
        senders.emplace_back([q, sender] {
            // The sender number travels as the message type and the counter as both payload and
            // time, so the receiver can follow each sender separately.
            for (uint32_t i = 0; i < kPerSender; ++i) {
                // Three senders share 8 slots, so a full queue is normal here. The post is
                // repeated until it goes in, because giving up would leave a gap in the sequence.
                while (Qx_Vos_MsgQueueSend(q, sender, 0, i, &i, sizeof(i)) == kqx_queue_full) {
                    std::this_thread::yield();
                }
            }
        });
    }
    uint32_t next[3] = {0, 0, 0};
    uint32_t total = 0;
    while (total < 3 * kPerSender) {
        // The limit of 5 seconds turns a lost message into a failure: total would stop short of
        // 15000 and the receive would time out instead of blocking for good.
        Received r = prv_receive(q, 5000);
        ASSERT_EQ(r.status, kqx_ok);
        ASSERT_LT(r.type, 3);
        uint32_t value = 0;
        std::memcpy(&value, r.payload.data(), sizeof(value));
        // Order is checked per sender, not between senders. If next[1] is 7, the next message of
        // type 1 must carry 7, so a loss, a repeat or a swap fails here.
        ASSERT_EQ(value, next[r.type]) << "sender " << r.type;
        ASSERT_EQ(r.time, value);
        next[r.type]++;
        total++;
    }
    for (std::thread& s : senders) {
        s.join();
    }
    EXPECT_EQ(prv_receive(q, 0).status, kqx_queue_empty);
}

TEST_F(MsgQueue, SendersRacingADeleteGetAnErrorAndNeverTheFreedQueue) {
    for (int round = 0; round < 20; ++round) {
        tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("doomed", 4, 8);
        ASSERT_GT(q, 0);
        std::atomic<int> started{0};
        std::vector<std::thread> senders;
        // Filled with kqx_ok, a status that cannot end the sender's loop, so a missing result
        // shows up in the final comparison.
        std::vector<eQxStatus> last(3, kqx_ok);
        for (int s = 0; s < 3; ++s) {
            senders.emplace_back([&, s] {
                started++;
                eQxStatus status;
                // A full queue does not end the loop: the senders soon fill the 4 slots and keep
                // trying, so the delete can meet a count as well as a send. Any status other than
                // ok or full stops the sender.
                do {
                    status = Qx_Vos_MsgQueueSend(q, 1, 0, 0, "payload", 7);
                    if (status == kqx_queue_full) {
                        uint32_t used = 0;
                        Qx_Vos_MsgQueueGetCounts(q, &used, nullptr);
                    }
                } while (status == kqx_ok || status == kqx_queue_full);
                last[s] = status;
            });
        }
        // Holds the delete back until all three threads run, so it is likely to meet posts in
        // flight.
        while (started < 3) {
            std::this_thread::yield();
        }
        // Takes a message if one is queued, so a post can succeed again shortly before the delete.
        prv_receive(q, 0);
        ASSERT_EQ(Qx_Vos_MsgQueueDelete(q), kqx_ok);
        for (std::thread& s : senders) {
            s.join();
        }
        EXPECT_EQ(last, std::vector<eQxStatus>(3, kqx_invalid_param));
    }
}

using MsgQueueDeathTest = MsgQueue;

// Send answers a stale handle with a status, but the calls below end the process. Each pattern
// names the check that must fire, so a crash elsewhere does not pass; the numbers must be kept in
// step with those the queue code reports.
TEST_F(MsgQueueDeathTest, MisuseByTheOwnerEndsTheProcess) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("stale", 4, 8);
    ASSERT_EQ(Qx_Vos_MsgQueueDelete(q), kqx_ok);
    uint16_t type, subtype;
    uint32_t time;
    char buffer[8];
    // EXPECT_DEATH runs its statement in a child process, so this one survives and can misuse the
    // same handle again.
    EXPECT_DEATH(Qx_Vos_MsgQueueReceive(q, 0, &type, &subtype, &time, buffer, 8, nullptr), "line: 193");
    EXPECT_DEATH(Qx_Vos_MsgQueueDelete(q), "line: 161");
    EXPECT_DEATH(Qx_Vos_MsgQueueGetMaxMsgSize(q), "line: 381");
    // The queue has to exist, so that the null callback, and after it type 0, is what ends the
    // process.
    tQxVosMsgQueueHandle live = Qx_Vos_MsgQueueCreate("live", 4, 8);
    EXPECT_DEATH(Qx_Vos_MsgChannelOpen(live, kqx_msg_music, nullptr, nullptr), "line: 405");
    EXPECT_DEATH(Qx_Vos_MsgChannelOpen(live, 0, prv_on_close, nullptr), "line: 407");
}

}  // namespace

namespace {

// True once the host thread is asleep in the kernel. A receiver on a queue that
// nothing else touches sleeps only in its wait for a message.
bool prv_thread_sleeps(pid_t tid) {
    // A thread that has ended has no such file; the text is then empty and the answer is false.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The thread name stands in brackets before the state and may itself hold spaces or a bracket,
    // so the search runs from the end. In "12 (a b) S 1" the last bracket is at index 7 and the
    // state at 9.
    size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

}  // namespace

// Delete wakes the receivers still waiting on the queue, whatever their time
// limit, and each gets the status of a queue that is not there.
TEST_F(MsgQueue, DeleteWakesEveryWaitingReceiver) {
    tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("waited", 4, 8);
    ASSERT_GT(q, 0);
    const int32_t limits[] = {-1, 1000, 60000};
    std::vector<std::atomic<pid_t>> tids(3);
    std::vector<eQxStatus> got(3, kqx_ok);
    std::vector<std::thread> receivers;
    for (size_t i = 0; i < 3; ++i) {
        // Set before the thread starts, so this zero cannot wipe out the id the thread stores.
        // Zero then means that the thread has not reported yet.
        tids[i] = 0;
        receivers.emplace_back([&, i] {
            tids[i] = static_cast<pid_t>(syscall(SYS_gettid));
            got[i] = prv_receive(q, limits[i]).status;
        });
    }
    Clock::time_point start = Clock::now();
    // A delete that came too early would find a receiver not yet waiting. The 20 seconds cover all
    // three threads together, since start is not reset between them.
    for (size_t i = 0; i < 3; ++i) {
        while ((tids[i] == 0 || !prv_thread_sleeps(tids[i])) && prv_elapsed_ms(start) < 20000) {
            std::this_thread::yield();
        }
    }
    start = Clock::now();
    ASSERT_EQ(Qx_Vos_MsgQueueDelete(q), kqx_ok);
    // Far below 1000 ms, the shortest limit in use, so a delete that sat out a receiver's time
    // limit would fail here.
    EXPECT_LT(prv_elapsed_ms(start), 100);
    for (std::thread& r : receivers) {
        r.join();
    }
    // A kqx_timeout in this list would mean that a receiver's own limit, not the delete, had ended
    // its wait.
    EXPECT_EQ(got, std::vector<eQxStatus>(3, kqx_invalid_param));
    EXPECT_EQ(Qx_Vos_MsgQueueFind("waited"), QX_VOS_MSG_QUEUE_NOT_FOUND);
    // The table entry is free again for a queue of the same name.
    tQxVosMsgQueueHandle again = Qx_Vos_MsgQueueCreate("waited", 4, 8);
    EXPECT_GT(again, 0);
    EXPECT_EQ(Qx_Vos_MsgQueueSend(again, 1, 0, 0, "x", 1), kqx_ok);
    EXPECT_EQ(prv_receive(again, 0).payload, "x");
}
