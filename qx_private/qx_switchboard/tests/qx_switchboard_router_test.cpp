/*
 * Checks how events travel from scheduler sections through the router to their endpoints, and
 * when. Storing a record lets the scheduler dispatch what is due and arm one timer for what comes
 * later; routed events end up in a service queue or, for event 48, in the popup queue. Time comes
 * from a fake clock, so a test advances it, calls the timer handler itself and then reads what
 * arrived. The other tests cover the limits on registration, a full queue and the fatal checks.
 */
#include <gtest/gtest.h>

#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "tests/support/fake_clock.h"

using namespace swbtest;

class SwbRouter : public SwbTest {
protected:
    // Events routed to the popup queue (subtype 1): (event, context).
    std::vector<std::pair<uint32_t, uint32_t>> PopupEvents() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const QxTestMsg& m : PopupMessages()) {
            // Other subtypes, such as the addition notice that follows each stored record, are
            // skipped.
            if (m.subtype == 1) {
                out.push_back({m.As<uint32_t>(4), m.As<uint32_t>(8)});
            }
        }
        return out;
    }
    void FireSchedulerTimer() {
        // The handler is called directly instead of waiting for the timer; Pump then delivers what
        // it routed.
        Qx_Switchboard_Scheduler_HandleTimer(13, 91, 0, nullptr);
        Pump();
    }
};

TEST_F(SwbRouter, LastRoutedEventDecidesTheDispatchResult) {
    const uint32_t A = kPhone | 100;
    const uint32_t B = kPhone | 200;
    const uint32_t Victim = kPhone | 300;
    ASSERT_EQ(kqx_ok, Store(Victim, Record(Victim, {}, {Section(Victim + 1, 36, "")})));
    // Event 52 has no endpoint and event 50 has one. A ends with the 50 and reports success, B
    // ends with the 52 and reports kqx_not_found. An event that fails does not stop the ones after
    // it.
    ASSERT_EQ(kqx_ok, Store(A, Record(A, {Section(A + 1, 32, Scheduler(3, {Event(52, 1), Event(50, Victim)}))}, {})));
    ASSERT_EQ(kqx_ok, Store(B, Record(B, {Section(B + 1, 32, Scheduler(3, {Event(50, 7), Event(52, 1)}))}, {})));
    EXPECT_EQ(kqx_ok, Qx_Switchboard_Scheduler_DispatchSection(A + 1));
    EXPECT_EQ(kqx_not_found, Qx_Switchboard_Scheduler_DispatchSection(B + 1));
    Pump();
    EXPECT_EQ("<missing>", ReadFile(RecordPath(Victim))) << "the 50 after the 52 was delivered";
    EXPECT_EQ(0, RefCount(A));
    EXPECT_EQ(0, RefCount(B));
}

TEST_F(SwbRouter, RegistrationLimits) {
    // Seven service endpoints and the popup queue hold eight of the twelve slots.
    EXPECT_EQ(kqx_busy, Qx_Switchboard_Router_Register(58, popup_queue_, 0));
    for (uint32_t id = 100; id < 104; ++id) {
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(id, popup_queue_, 0)) << id;
    }
    // Eight slots plus the four just taken make twelve, so the table is full until one is
    // unregistered.
    EXPECT_EQ(kqx_not_available, Qx_Switchboard_Router_Register(104, popup_queue_, 0));
    EXPECT_EQ(kqx_ok, Qx_Switchboard_Router_Unregister(100));
    EXPECT_EQ(kqx_ok, Qx_Switchboard_Router_Register(104, popup_queue_, 0));
    EXPECT_EQ(kqx_not_found, Qx_Switchboard_Router_SendEvent(0, 51, 0));
}

TEST_F(SwbRouter, FullServiceQueueLeavesTheReferenceCountUnchanged) {
    const uint32_t R = kPhone | 100;
    ASSERT_EQ(kqx_ok, Store(R, Record(R, {}, {Section(R + 1, 36, "")})));
    tQxVosMsgQueueHandle q = Qxsys_ServiceThread_GetQueue(0);
    // Fills the queue with filler messages until a send fails, so that the router's own send has
    // no room.
    while (Qx_Vos_MsgQueueSend(q, 200, 0, 0, nullptr, 0) == kqx_ok) {
    }
    EXPECT_EQ(kqx_queue_full, Qx_Switchboard_Router_SendEvent(R, 50, R));
    // An event that could not be queued must leave no reference behind, or the record could not be
    // deleted later.
    EXPECT_EQ(0, RefCount(R));
    // Takes the filler out again, so that it does not stay in the service queue.
    QxTest_Drain(q);
}

TEST_F(SwbRouter, KindZeroRoutesAtSaveAndKindOneThirtySecondsAfterTheFileTime) {
    const uint32_t R = kPhone | 100;
    // The record's timestamp is its file's time, set here before admission.
    std::string bytes = Record(
        R, {Section(R + 1, 32, Scheduler(0, {Event(48, 7)})), Section(R + 2, 32, Scheduler(1, {Event(48, 8)}, 30000))},
        {});
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_CreateRecord(R));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_AppendRecord(R, bytes.data(), bytes.size()));
    // The order matters: appending writes to the file and would change its time, while the save
    // reads that time to work out when the kind 1 section is due.
    SetMtime(R, kStart);
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_SaveRecord(R, kqx_swb_client_mfgcmd));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{48, 7}}), PopupEvents());
    // The file was written at the fake clock's start; the timer is due 30 s after it.
    tQxVosTimerHandle timer = Qx_Switchboard_Scheduler_GetTimer();
    // The cast keeps the low 32 bits of the millisecond time, the same width as the value it is
    // compared with.
    EXPECT_EQ(static_cast<uint32_t>(kStart * 1000 + 30000), Qx_Vos_TimerGetExpiryMs(timer));
    FakeClock_AdvanceMs(29000);
    FireSchedulerTimer();
    EXPECT_TRUE(PopupEvents().empty()) << "not yet due";
    // 29000 + 1000 is exactly the delay of 30000, so a section counts as due at the very
    // millisecond and not just after it.
    FakeClock_AdvanceMs(1000);
    FireSchedulerTimer();
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{48, 8}}), PopupEvents());
    FakeClock_AdvanceMs(5000);
    FireSchedulerTimer();
    EXPECT_TRUE(PopupEvents().empty()) << "dispatched once";
    EXPECT_EQ(0, RefCount(R));
}

TEST_F(SwbRouter, AlreadyDueSectionFiresAtOnceButNotOneBeforeTheLastDispatch) {
    // At 60 s past the start both sections lie in the past. The one at kStart + 30 is caught up on
    // when the record is stored; the one at kStart - 30 is older than the last dispatch and is
    // dropped.
    FakeClock_AdvanceMs(60000);
    const uint32_t R = kPhone | 100;
    ASSERT_EQ(kqx_ok, Store(R, Record(R,
                                      {Section(R + 1, 32, Scheduler(2, {Event(48, 1)}, -1, kStart + 30)),
                                       Section(R + 2, 32, Scheduler(2, {Event(48, 2)}, -1, kStart - 30))},
                                      {})));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{48, 1}}), PopupEvents());
    FireSchedulerTimer();
    EXPECT_TRUE(PopupEvents().empty());
}

TEST_F(SwbRouter, ThirtyDaysAheadArmsNothingOnItsOwn) {
    const uint32_t R = kPhone | 100;
    ASSERT_EQ(kqx_ok,
              Store(R, Record(R, {Section(R + 1, 32, Scheduler(2, {Event(48, 1)}, -1, kStart + 30 * 86400))}, {})));
    // Thirty days are 2,592,000,000 ms, more than a signed 32-bit value holds, and for a time that
    // far off the timer stays disabled.
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(Qx_Switchboard_Scheduler_GetTimer()));
    const uint32_t S = kPhone | 200;
    ASSERT_EQ(kqx_ok, Store(S, Record(S, {Section(S + 1, 32, Scheduler(2, {Event(48, 2)}, -1, kStart + 10))}, {})));
    // The nearer section arms the timer for its own time, and the distant one does not get in its
    // way.
    EXPECT_EQ(static_cast<uint32_t>((kStart + 10) * 1000),
              Qx_Vos_TimerGetExpiryMs(Qx_Switchboard_Scheduler_GetTimer()));
}

TEST_F(SwbRouter, BrokenInvariantsAreFatal) {
    tQxSwbEndpointMsg msg = {0, 51, 0};
    // EXPECT_DEATH runs the call in a child process, so the test itself goes on. The pattern
    // checks which source file the fatal message names.
    EXPECT_DEATH(Qx_Switchboard_ServiceEndpointMsg(94, 1, 0, &msg),
                 "file: qx_private/qx_switchboard/qx_switchboard_router");
    EXPECT_DEATH(Qx_Switchboard_ServiceEndpointMsg(95, 1, 0, &msg),
                 "file: qx_private/qx_switchboard/qx_switchboard_router");
    EXPECT_DEATH(Qx_Switchboard_Router_Register(200, popup_queue_, 4),
                 "file: qx_private/qx_switchboard/qx_switchboard_router");
    EXPECT_DEATH(Qx_Switchboard_RecordStore_HandleMsg(95, 102, 0, nullptr),
                 "file: qx_private/qx_switchboard/qx_switchboard_record_store");
}
