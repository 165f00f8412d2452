/*
 * Drives the simulated link between a watch application and the phone, with message queues
 * standing in for both ends. Qx_AppComm_Send puts bytes in a data object and posts its handle to
 * the peer queue; Qx_AppComm_Deliver does the same towards the application that opened the link.
 * The link has one holder and one message in flight: later sends are refused until Qx_AppComm_Poll
 * clears that mark. Link, peer and session state live in the module, so the fixture initialises it
 * before each test. Whoever takes a message off a queue has to release its data object.
 */
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_fatal.h"

namespace {

// The bytes a message's data object holds, read by the calling process.
std::string prv_read_object(int32_t handle) {
    tQxAppDataInfo info{};
    EXPECT_EQ(Qx_AppData_GetInfo(handle, &info), kqx_ok);
    // The size comes from the object itself, element size times element count, so the read below
    // asks for the whole object.
    std::string bytes(info.element_size * info.element_count, '\0');
    uint64_t read = 0;
    EXPECT_EQ(Qx_AppData_Read(handle, 0, bytes.data(), bytes.size(), &read), kqx_ok);
    EXPECT_EQ(read, bytes.size());
    return bytes;
}

class AppComm : public ::testing::Test {
protected:
    void SetUp() override {
        // Calls made outside QxTest_RunAsProcess run as the system process, which the last test
        // relies on when it closes a link held by process 1.
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppComm_Init(), kqx_ok);
        // Room for 8 messages of up to 32 bytes; the session-state message, with its 32-byte
        // payload, fills a slot exactly.
        app_ = Qx_Vos_MsgQueueCreate("appq5", 8, 32);
        other_app_ = Qx_Vos_MsgQueueCreate("appq6", 8, 32);
        peer_ = Qx_Vos_MsgQueueCreate("simctl", 8, 32);
        ASSERT_GT(app_, 0);
        ASSERT_GT(other_app_, 0);
        ASSERT_GT(peer_, 0);
    }
    // Messages left behind give their data objects back, so the next test finds
    // every slot free.
    void TearDown() override {
        for (tQxVosMsgQueueHandle queue : {app_, other_app_, peer_}) {
            // Draining has to come before the delete, as the handles to release are inside the
            // queued messages. Only the MESSAGE subtype carries one.
            for (const QxTestMsg& msg : QxTest_Drain(queue)) {
                if (msg.subtype == QX_APPCOMM_MESSAGE) {
                    Qx_AppData_Release(msg.As<tQxAppCommDataMsg>().handle);
                }
            }
            Qx_Vos_MsgQueueDelete(queue);
        }
    }
    // A message the module posted: type appcomm, the given subtype.
    static QxTestMsg Expect(tQxVosMsgQueueHandle queue, uint16_t subtype) {
        // Takes exactly one message off the queue, so successive calls check the order of posting
        // as well.
        QxTestMsg msg = QxTest_Receive(queue);
        EXPECT_EQ(msg.status, kqx_ok);
        EXPECT_EQ(msg.type, kqx_msg_appcomm);
        EXPECT_EQ(msg.subtype, subtype);
        return msg;
    }
    int32_t Open() {
        int32_t handle = 0;
        EXPECT_EQ(Qx_AppComm_Open(app_, &handle), kqx_ok);
        EXPECT_EQ(handle, QX_APPCOMM_HANDLE);
        return handle;
    }
    tQxVosMsgQueueHandle app_ = 0;
    tQxVosMsgQueueHandle other_app_ = 0;
    tQxVosMsgQueueHandle peer_ = 0;
};

TEST_F(AppComm, SecondSendWithinAPollPeriodIsBusyUntilMaySendArrives) {
    // Without a registered peer the first send would return kqx_object_unavailable instead of
    // kqx_ok.
    ASSERT_EQ(Qx_AppComm_RegisterPeerQueue(peer_), kqx_ok);
    int32_t handle = Open();

    ASSERT_EQ(Qx_AppComm_Send(handle, 5, "hello"), kqx_ok);
    // This refusal does more than fail: it is remembered, and it is why the next poll posts
    // MAY_SEND to the application.
    EXPECT_EQ(Qx_AppComm_Send(handle, 3, "bye"), kqx_busy);
    QxTestMsg msg = Expect(peer_, QX_APPCOMM_MESSAGE);
    EXPECT_EQ(msg.time, 0u);
    ASSERT_EQ(msg.payload.size(), sizeof(tQxAppCommDataMsg));
    auto data = msg.As<tQxAppCommDataMsg>();
    EXPECT_EQ(data.size, 5u);
    EXPECT_EQ(prv_read_object(data.handle), "hello");
    EXPECT_EQ(QxTest_Receive(peer_).status, kqx_queue_empty) << "the refused message went nowhere";
    EXPECT_EQ(QxTest_Receive(app_).status, kqx_queue_empty);

    ASSERT_EQ(Qx_AppComm_Poll(), kqx_ok);
    msg = Expect(app_, QX_APPCOMM_MAY_SEND);
    EXPECT_TRUE(msg.payload.empty());
    ASSERT_EQ(Qx_AppComm_Send(handle, 3, "bye"), kqx_ok);
    data = Expect(peer_, QX_APPCOMM_MESSAGE).As<tQxAppCommDataMsg>();
    EXPECT_EQ(prv_read_object(data.handle), "bye");

    // "bye" was in flight, but no send was refused during it, so this poll clears the mark
    // silently.
    ASSERT_EQ(Qx_AppComm_Poll(), kqx_ok);
    EXPECT_EQ(QxTest_Receive(app_).status, kqx_queue_empty) << "nobody was refused, nobody is told";
}

// No peer queue is registered here. The first send fails for lack of a phone yet still sets the
// in-flight mark, so the second gets kqx_busy; after the poll the error is the missing phone
// again, which shows that the mark was cleared.
TEST_F(AppComm, SendWithoutThePhoneStillCountsAsInFlight) {
    int32_t handle = Open();
    EXPECT_EQ(Qx_AppComm_Send(handle, 1, "x"), kqx_object_unavailable);
    EXPECT_EQ(Qx_AppComm_Send(handle, 1, "x"), kqx_busy);
    ASSERT_EQ(Qx_AppComm_Poll(), kqx_ok);
    Expect(app_, QX_APPCOMM_MAY_SEND);
    EXPECT_EQ(Qx_AppComm_Send(handle, 1, "x"), kqx_object_unavailable);
}

TEST_F(AppComm, DeliverNeedsAnOpenLinkAndHandsTheApplicationItsOwnObject) {
    EXPECT_EQ(Qx_AppComm_Deliver(5, 4, "ping"), kqx_object_unavailable);
    Open();
    ASSERT_EQ(Qx_AppComm_Deliver(5, 4, "ping"), kqx_ok);
    auto data = Expect(app_, QX_APPCOMM_MESSAGE).As<tQxAppCommDataMsg>();
    EXPECT_EQ(data.size, 4u);
    int32_t handle = data.handle;
    // The object belongs to process 5, the id given to Deliver, and process 6 cannot even read its
    // size.
    QxTest_RunAsProcess(6, [handle] {
        tQxAppDataInfo info{};
        EXPECT_EQ(Qx_AppData_GetInfo(handle, &info), kqx_object_unavailable) << "another application's object";
    });
    QxTest_RunAsProcess(5, [handle] {
        EXPECT_EQ(prv_read_object(handle), "ping");
        EXPECT_EQ(Qx_AppData_Release(handle), kqx_ok);
    });
    // One release by the receiver is enough to end the object: the module keeps no reference of
    // its own after delivery.
    EXPECT_FALSE(Qx_AppData_IsValid(handle)) << "released with its copy";
}

TEST_F(AppComm, SecondApplicationIsToldTheLinkIsBusy) {
    int32_t handle = Open();
    int32_t second = 0;
    EXPECT_EQ(Qx_AppComm_Open(other_app_, &second), kqx_busy);
    ASSERT_EQ(Qx_AppComm_Deliver(5, 1, "a"), kqx_ok);
    Expect(app_, QX_APPCOMM_MESSAGE);
    EXPECT_EQ(QxTest_Receive(other_app_).status, kqx_queue_empty);

    ASSERT_EQ(Qx_AppComm_Close(handle), kqx_ok);
    EXPECT_EQ(Qx_AppComm_Open(other_app_, &second), kqx_ok);
    // other_app_ holds the link by now, so getting kqx_invalid_param rather than kqx_busy shows
    // that the queue handle is checked before the holder.
    EXPECT_EQ(Qx_AppComm_Open(0, &second), kqx_invalid_param);
}

TEST_F(AppComm, SessionStateIsStoredAndToldToTheOpenLink) {
    // Every byte differs, so a cut or swapped half of the 64-bit value would show.
    const uint64_t state = 0x1122334455667788ull;
    ASSERT_EQ(Qx_AppComm_SetSessionState(&state), kqx_ok) << "no link: stored only";
    EXPECT_EQ(QxTest_Receive(app_).status, kqx_queue_empty);
    int32_t handle = Open();
    uint64_t out = 0;
    ASSERT_EQ(Qx_AppComm_GetSessionState(handle, &out), kqx_ok);
    EXPECT_EQ(out, state);

    const uint64_t next = 42;
    ASSERT_EQ(Qx_AppComm_SetSessionState(&next), kqx_ok);
    QxTestMsg msg = Expect(app_, QX_APPCOMM_SESSION_STATE);
    // The 32-byte payload has zero in its first eight bytes and the state at byte offset 8.
    ASSERT_EQ(msg.payload.size(), 32u);
    EXPECT_EQ(msg.As<uint64_t>(0), 0u);
    EXPECT_EQ(msg.As<uint64_t>(8), 42u);
}

TEST_F(AppComm, UndeliveredMessagesGiveTheirDataObjectsBack) {
    // With room for a single message, the unread "a" makes every later post fail.
    tQxVosMsgQueueHandle small_peer = Qx_Vos_MsgQueueCreate("simctl1", 1, 32);
    ASSERT_GT(small_peer, 0);
    ASSERT_EQ(Qx_AppComm_RegisterPeerQueue(small_peer), kqx_ok);
    int32_t handle = Open();
    ASSERT_EQ(Qx_AppComm_Send(handle, 1, "a"), kqx_ok);
    // More refused posts than there are data objects, sent from the application's
    // own thread as the runtime does: none may be kept.
    QxTest_RunAsProcess(5, [handle] {
        for (uint32_t i = 0; i < QX_APPDATA_MAX_OBJECTS + 5; ++i) {
            // A send that ends in kqx_queue_full counts as in flight too; without a poll in each
            // round the next one would return kqx_busy and never reach the queue.
            ASSERT_EQ(Qx_AppComm_Poll(), kqx_ok);
            // If a refused post kept its object, the table would run out before the loop ends and
            // the status would no longer be kqx_queue_full.
            ASSERT_EQ(Qx_AppComm_Send(handle, 1, "b"), kqx_queue_full) << i;
        }
    });
    auto first = QxTest_Receive(small_peer).As<tQxAppCommDataMsg>();
    EXPECT_EQ(Qx_AppData_Release(first.handle), kqx_ok);
    ASSERT_EQ(Qx_AppComm_Poll(), kqx_ok);
    EXPECT_EQ(Qx_AppComm_Send(handle, 1, "c"), kqx_ok);
    // TearDown drains only the fixture's three queues, so this object has to be released here.
    Qx_AppData_Release(QxTest_Receive(small_peer).As<tQxAppCommDataMsg>().handle);
    Qx_Vos_MsgQueueDelete(small_peer);
}

TEST_F(AppComm, NullBytesAreRefusedNotCopied) {
    int32_t handle = Open();
    // No phone is registered, yet the answer is kqx_invalid_param: the pointer is checked before
    // the peer.
    EXPECT_EQ(Qx_AppComm_Send(handle, 8, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_AppComm_Deliver(5, 8, nullptr), kqx_invalid_param);
}

using AppCommDeathTest = AppComm;

TEST_F(AppCommDeathTest, BrokenInvariantsEndTheProcess) {
    // EXPECT_DEATH runs its statement in a child process, so the state of this one stays as it
    // was. The pattern names a source file and a line, so the number has to follow when the
    // asserts in that file move.
    EXPECT_DEATH(Qx_AppComm_Close(1), QX_TEST_FATAL_AT("qx_app_comm_sim.cpp", 84)) << "no link is open";
    Open();
    // A link is open by now, so only the handle value can be at fault.
    EXPECT_DEATH(Qx_AppComm_Close(2), QX_TEST_FATAL_AT("qx_app_comm_sim.cpp", 83)) << "not the link's handle";
    ASSERT_EQ(Qx_AppComm_RegisterPeerQueue(peer_), kqx_ok);
    EXPECT_DEATH(Qx_AppComm_RegisterPeerQueue(peer_), QX_TEST_FATAL_AT("qx_app_comm_sim.cpp", 56)) << "a second phone";
}

// An application that was refused the link still runs its clean-up, which
// closes the link: that must not cut the holder's link.
TEST_F(AppComm, OnlyTheHolderClosesTheLink) {
    QxTest_RunAsProcess(1, [&] {
        int32_t handle = 0;
        EXPECT_EQ(Qx_AppComm_Open(app_, &handle), kqx_ok);
    });
    QxTest_RunAsProcess(2, [&] {
        int32_t second = 0;
        EXPECT_EQ(Qx_AppComm_Open(other_app_, &second), kqx_busy);
        // A close from a process other than the holder returns kqx_busy and leaves the link alone;
        // it is not fatal, unlike a wrong handle or a close with no link open.
        EXPECT_EQ(Qx_AppComm_Close(QX_APPCOMM_HANDLE), kqx_busy);
    });
    ASSERT_EQ(Qx_AppComm_Deliver(1, 1, "a"), kqx_ok) << "the holder's link is still open";
    Expect(app_, QX_APPCOMM_MESSAGE);
    QxTest_RunAsProcess(1, [&] { EXPECT_EQ(Qx_AppComm_Close(QX_APPCOMM_HANDLE), kqx_ok); });
    EXPECT_EQ(Qx_AppComm_Deliver(1, 1, "a"), kqx_object_unavailable);
    // A system process (the application-exit clean-up) may close on the holder's behalf.
    QxTest_RunAsProcess(1, [&] {
        int32_t handle = 0;
        EXPECT_EQ(Qx_AppComm_Open(app_, &handle), kqx_ok);
    });
    EXPECT_EQ(Qx_AppComm_Close(QX_APPCOMM_HANDLE), kqx_ok);
}

}  // namespace
