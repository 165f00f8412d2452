// The debug command channel between a sender thread and an application thread,
// with the launcher replaced so that the test says which applications run, and
// the event log.
#include "qx_private/qx_public_api/qxpubdnt_app.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"

namespace {

constexpr uint16_t kType = 200;
constexpr uint16_t kSubtype = 7;
// It is longer than the ten seconds the channel waits, so a receive here does not give up before
// the sender does.
constexpr int32_t kWaitMs = 20000;  // generous: the machine may be loaded

class DebugChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
    }

    // A running application: its queue, known to the launcher.
    tQxVosMsgQueueHandle Run(uint32_t app_id, uint32_t depth = 4) {
        // Queues are named by application id, such as dnt5, and take payloads of up to 64 bytes;
        // the depth can be set so that a test can fill the queue.
        const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(("dnt" + std::to_string(app_id)).c_str(), depth, 64);
        EXPECT_GT(queue, 0);
        // The channel finds an application through the launcher, so without this step a command to
        // it would fail with kqx_not_found.
        FakeLauncher_SetAppQueue(app_id, queue);
        return queue;
    }
};

// The application's side: waits for the command and answers it; the command and
// the answer's status.
struct Answered {
    QxTestMsg command;
    // Starts as an error, so an answer that was never given cannot pass for a success.
    eQxStatus status = kqx_error;
};

// The channel checks which process answers, so both steps run under the given process id. The
// lambda writes to a local by reference and must have finished before the function returns.
Answered Answer(uint32_t process, tQxVosMsgQueueHandle queue, const std::vector<uint8_t>& answer) {
    Answered out;
    QxTest_RunAsProcess(static_cast<uint8_t>(process), [&] {
        out.command = QxTest_Receive(queue, kWaitMs);
        // An empty vector's data pointer need not be null, and the channel refuses a pointer with
        // length 0, so null is passed explicitly.
        out.status = Qxpubdnt_App_DebugCommandResult(answer.empty() ? nullptr : answer.data(),
                                                     static_cast<uint32_t>(answer.size()));
    });
    return out;
}

// Before any command the channel is not set up, which only a process that has
// sent none shows: the answer runs in a child of its own.
void prv_answer_and_exit() {
    const uint8_t answer[4] = {1, 2, 3, 4};
    const eQxStatus rc = Qxpubdnt_App_DebugCommandResult(answer, sizeof(answer));
    // The status goes out as text on stderr, because that and the exit code are what the parent's
    // EXPECT_EXIT can examine.
    std::fprintf(stderr, "answer status %d\n", static_cast<int>(rc));
    std::exit(0);
}

TEST_F(DebugChannelTest, AnswerBeforeAnyCommandIsRefused) {
    // In gtest's fast style the child is a fork and inherits whatever earlier tests set up, so
    // this test stands ahead of those that send commands.
    EXPECT_EXIT(prv_answer_and_exit(), ::testing::ExitedWithCode(0), "answer status 1\n");
}

TEST_F(DebugChannelTest, CommandToAnAppThatDoesNotRunFailsAtOnce) {
    uint8_t result[24];
    EXPECT_EQ(Qxpubdnt_App_SendDebugCommand(9, kType, kSubtype, nullptr, 0, result, sizeof(result)), kqx_not_found);
}

TEST_F(DebugChannelTest, InconsistentBuffersAreRefused) {
    // With the application running, a refusal can only come from the buffers and not from a
    // missing queue.
    Run(5);
    uint8_t result[24];
    const uint8_t payload[4] = {};
    // Pointer and length must agree: a payload needs both or neither, and the result buffer needs
    // both. The same rule holds for the answer in the last check.
    EXPECT_EQ(Qxpubdnt_App_SendDebugCommand(5, kType, kSubtype, nullptr, 4, result, sizeof(result)), kqx_invalid_param);
    EXPECT_EQ(Qxpubdnt_App_SendDebugCommand(5, kType, kSubtype, payload, 0, result, sizeof(result)), kqx_invalid_param);
    EXPECT_EQ(Qxpubdnt_App_SendDebugCommand(5, kType, kSubtype, payload, 4, nullptr, 24), kqx_invalid_param);
    EXPECT_EQ(Qxpubdnt_App_SendDebugCommand(5, kType, kSubtype, payload, 4, result, 0), kqx_invalid_param);
    EXPECT_EQ(Qxpubdnt_App_DebugCommandResult(nullptr, 4), kqx_invalid_param);
}

TEST_F(DebugChannelTest, ShortAnswerLeavesTheRestOfTheBufferZero) {
    const tQxVosMsgQueueHandle queue = Run(5);
    std::array<uint8_t, 24> result;
    // The filler makes untouched bytes visible: 0xEE left at the end would show that the rest was
    // not cleared.
    result.fill(0xEE);
    const uint8_t payload[3] = {9, 8, 7};
    eQxStatus sent = kqx_error;
    // Sending blocks until the answer comes, so it gets its own thread while the test's thread
    // plays the application.
    std::thread sender([&] {
        sent =
            Qxpubdnt_App_SendDebugCommand(5, kType, kSubtype, payload, sizeof(payload), result.data(), result.size());
    });
    const Answered a = Answer(5, queue, {1, 2, 3, 4, 5, 6, 7, 8});
    // Joining comes before any check of the status and the buffer, since the other thread writes
    // both.
    sender.join();
    EXPECT_EQ(a.command.status, kqx_ok);
    EXPECT_EQ(a.command.type, kType);
    EXPECT_EQ(a.command.subtype, kSubtype);
    EXPECT_EQ(a.command.payload, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(a.status, kqx_ok);
    EXPECT_EQ(sent, kqx_ok);
    std::array<uint8_t, 24> expected{};
    // The expected buffer holds 1 to 8 followed by sixteen zeros.
    for (uint8_t i = 0; i < 8; ++i) {
        expected[i] = static_cast<uint8_t>(i + 1);
    }
    EXPECT_EQ(result, expected);
}

TEST_F(DebugChannelTest, TooLargeAnswerFailsOnBothSidesWithTheBufferZero) {
    const tQxVosMsgQueueHandle queue = Run(5);
    std::array<uint8_t, 24> result;
    result.fill(0xEE);
    eQxStatus sent = kqx_ok;
    std::thread sender(
        [&] { sent = Qxpubdnt_App_SendDebugCommand(5, kType, kSubtype, nullptr, 0, result.data(), result.size()); });
    // The 32 bytes exceed the sender's 24. Nothing is copied in part: both sides get
    // kqx_no_resources and the buffer is all zeros.
    const Answered a = Answer(5, queue, std::vector<uint8_t>(32, 0x55));
    sender.join();
    EXPECT_EQ(a.status, kqx_no_resources);
    EXPECT_EQ(sent, kqx_no_resources);
    EXPECT_EQ(result, (std::array<uint8_t, 24>{}));
}

// A refused answer still wakes the sender, which then gives up as for a time-out
// instead of waiting for an answer that may already have been given.
TEST_F(DebugChannelTest, AnswerFromAnotherProcessIsRefusedAndEndsTheWait) {
    const tQxVosMsgQueueHandle queue = Run(5);
    std::array<uint8_t, 4> result;
    result.fill(0xEE);
    eQxStatus sent = kqx_ok;
    std::thread sender(
        [&] { sent = Qxpubdnt_App_SendDebugCommand(5, kType, kSubtype, nullptr, 0, result.data(), result.size()); });
    // Process 6 takes the command from application 5's queue, so its answer does not match the
    // process the command was addressed to.
    QxTest_RunAsProcess(6, [&] {
        ASSERT_EQ(QxTest_Receive(queue, kWaitMs).status, kqx_ok);
        const uint8_t wrong[1] = {6};
        EXPECT_EQ(Qxpubdnt_App_DebugCommandResult(wrong, 1), kqx_object_unavailable);
    });
    sender.join();
    EXPECT_EQ(sent, kqx_timeout);
    EXPECT_EQ(result, (std::array<uint8_t, 4>{}));
    // The refused answer closed the command, so even the right process is now too late.
    QxTest_RunAsProcess(5, [&] {
        const uint8_t late[1] = {5};
        EXPECT_EQ(Qxpubdnt_App_DebugCommandResult(late, 1), kqx_object_unavailable);
    });
}

TEST_F(DebugChannelTest, CommandToTheSwitcherTakesAnySystemProcessAnswer) {
    const tQxVosMsgQueueHandle queue = Run(QXAPPID_SWITCHER);
    std::array<uint8_t, 4> result{};
    eQxStatus sent = kqx_error;
    std::thread sender([&] {
        sent =
            Qxpubdnt_App_SendDebugCommand(QXAPPID_SWITCHER, kType, kSubtype, nullptr, 0, result.data(), result.size());
    });
    // The command went to the switcher, yet the answer comes from the system process and is
    // accepted; for application 5 such a mismatch is refused.
    const Answered a = Answer(QXAPPID_SYSTEM, queue, {42});
    sender.join();
    EXPECT_EQ(a.status, kqx_ok);
    EXPECT_EQ(sent, kqx_ok);
    EXPECT_EQ(result[0], 42);
}

TEST_F(DebugChannelTest, TwoSendersAtOnceEachGetTheirOwnAnswer) {
    const tQxVosMsgQueueHandle q5 = Run(5);
    const tQxVosMsgQueueHandle q6 = Run(6);
    std::array<uint8_t, 4> r5{};
    std::array<uint8_t, 4> r6{};
    eQxStatus s5 = kqx_error;
    eQxStatus s6 = kqx_error;
    const uint8_t p5[1] = {5};
    const uint8_t p6[1] = {6};
    std::thread sender5([&] { s5 = Qxpubdnt_App_SendDebugCommand(5, kType, 0, p5, 1, r5.data(), r5.size()); });
    // Both senders use one subtype and differ in target and payload, so an answer handed to the
    // wrong sender would show as 12 in r5 or 10 in r6.
    std::thread sender6([&] { s6 = Qxpubdnt_App_SendDebugCommand(6, kType, 0, p6, 1, r6.data(), r6.size()); });
    // Each application doubles what it was sent.
    std::thread app6([&] {
        const Answered a = [&] {
            Answered out;
            // Either command may be delivered first, so both applications have to be waiting at
            // the same time, one here and one on the test's thread.
            QxTest_RunAsProcess(6, [&] {
                out.command = QxTest_Receive(q6, kWaitMs);
                const uint8_t answer = static_cast<uint8_t>(out.command.As<uint8_t>() * 2);
                out.status = Qxpubdnt_App_DebugCommandResult(&answer, 1);
            });
            return out;
        }();
        EXPECT_EQ(a.status, kqx_ok);
    });
    QxTest_RunAsProcess(5, [&] {
        const QxTestMsg command = QxTest_Receive(q5, kWaitMs);
        const uint8_t answer = static_cast<uint8_t>(command.As<uint8_t>() * 2);
        EXPECT_EQ(Qxpubdnt_App_DebugCommandResult(&answer, 1), kqx_ok);
    });
    app6.join();
    sender5.join();
    sender6.join();
    EXPECT_EQ(s5, kqx_ok);
    EXPECT_EQ(s6, kqx_ok);
    EXPECT_EQ(r5[0], 10);
    EXPECT_EQ(r6[0], 12);
}

TEST_F(DebugChannelTest, FullQueueGivesThePostStatus) {
    const tQxVosMsgQueueHandle queue = Run(5, 1);
    // One message fills the queue of depth 1, so the command cannot be posted. The sender gets the
    // queue's status at once, which is why no second thread is needed.
    ASSERT_EQ(Qx_Vos_MsgQueueSend(queue, 1, 1, 0, nullptr, 0), kqx_ok);
    std::array<uint8_t, 4> result{};
    EXPECT_EQ(Qxpubdnt_App_SendDebugCommand(5, kType, 0, nullptr, 0, result.data(), result.size()), kqx_queue_full);
}

// Waits the whole ten seconds the channel gives an application.
TEST_F(DebugChannelTest, LateAnswerAfterTheTimeOutIsRefused) {
    const tQxVosMsgQueueHandle queue = Run(5);
    std::array<uint8_t, 8> result;
    result.fill(0xEE);
    EXPECT_EQ(Qxpubdnt_App_SendDebugCommand(5, kType, 0, nullptr, 0, result.data(), result.size()), kqx_timeout);
    // A time-out clears the result buffer just as a refused answer does.
    EXPECT_EQ(result, (std::array<uint8_t, 8>{}));
    // The command stays in the queue after its sender gave up, so the application still receives
    // it and learns from the refused answer that nobody waits.
    const Answered a = Answer(5, queue, {1});
    EXPECT_EQ(a.command.status, kqx_ok);  // the command was delivered
    EXPECT_EQ(a.status, kqx_object_unavailable);
}

TEST_F(DebugChannelTest, EventLog) {
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Qxpubdnt_App_LogEvent(1, 1, data, sizeof(data)), kqx_error);  // no log open
    // Arguments are checked before the log's state: kinds 0 and 3 and subtype 4 are parameter
    // errors even with no log open.
    EXPECT_EQ(Qxpubdnt_App_LogEvent(3, 1, data, sizeof(data)), kqx_invalid_param);
    EXPECT_EQ(Qxpubdnt_App_LogEvent(0, 1, data, sizeof(data)), kqx_invalid_param);
    EXPECT_EQ(Qxpubdnt_App_LogEvent(1, 4, data, sizeof(data)), kqx_invalid_param);
    EXPECT_EQ(Qxpubdnt_App_CloseLog(), kqx_error);

    const char* path = "/system/clusterstorage/events.bin";
    ASSERT_EQ(Qxpubdnt_App_OpenLog(path), kqx_ok);
    ASSERT_EQ(Qxpubdnt_App_LogEvent(1, 1, data, sizeof(data)), kqx_ok);
    // A record may be empty; it then consists of its eight-byte header alone.
    ASSERT_EQ(Qxpubdnt_App_LogEvent(2, 3, nullptr, 0), kqx_ok);
    ASSERT_EQ(Qxpubdnt_App_CloseLog(), kqx_ok);

    std::vector<uint8_t> bytes(128);
    uint32_t size = 0;
    ASSERT_EQ(Qxutil_FileSystem_ReadFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()), &size), kqx_ok);
    // A 20-byte file header, then a record header of 8 with 12 data bytes, then a bare record
    // header: 48 bytes.
    ASSERT_EQ(size, 20u + 8u + 12u + 8u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    // The address text starts at byte 2; its 17 characters and the closing null end exactly with
    // the 20-byte header.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[2])), "02:34:56:78:9A:BC");
    // The first record starts at 20 and its data at 28; 28 + 12 = 40 is where the second record
    // starts.
    EXPECT_EQ(bytes[20], 12);  // data length
    EXPECT_EQ(bytes[21], 1);   // kind
    EXPECT_EQ(bytes[22], 1);   // subtype
    EXPECT_EQ(bytes[23], 0);
    EXPECT_EQ(std::memcmp(&bytes[28], data, sizeof(data)), 0);
    EXPECT_EQ(bytes[40], 0);
    EXPECT_EQ(bytes[41], 2);
    EXPECT_EQ(bytes[42], 3);
    EXPECT_EQ(Qxpubdnt_App_OpenLog("/nowhere/events.bin"), kqx_error);
}

}  // namespace
