/*
 * Tests the alarm manager and its countdown timers against a fake clock, with timer expiries
 * delivered by direct calls to the manager's driver service. A test usually creates an alarm
 * through the public calls, moves the clock, fires one of the manager's timers, and then checks
 * the messages in the client queue, the stored alarm state and the next expiry. The clock has to
 * be moved before a timer is fired, since the manager judges what is due by the time it reads.
 * Reading the events empties the queue, so each check sees what was sent since the last one. The
 * fixture can run the start-up again in the middle of a test to play a restart.
 */
#include "qx_private/qx_system/qx_alarm_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/tests/qx_alarm_test_env.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "tests/support/fake_switcher_strings.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"

using namespace alarmtest;

namespace {

// The parts of a client message the tests compare, copied out by Events.
struct tEvent {
    uint16_t subtype;
    uint64_t id;
    uint32_t time;
};

// Timer expiries are 32-bit milliseconds, so the product is cut to 32 bits to match: 5000000
// seconds give 5000000000, which wraps to 705032704.
uint32_t Ms(uint32_t seconds) { return static_cast<uint32_t>(static_cast<uint64_t>(seconds) * 1000u); }
uint32_t NowMs() { return static_cast<uint32_t>(FakeClock_NowMs()); }

class AlarmMgr : public ::testing::Test {
protected:
    void SetUp() override {
        InitPlatformOnce();
        // Each test starts on an empty store, as on a watch that never had alarms.
        Qx_AlarmMgr_ResetForTest();
        Qx_UserAlarms_ResetForTest();
        // Has to be in place before Start, because the manager works out what is due from the
        // current time.
        FakeClock_Install(Monday0600(), 0);
        service_ = Queue("srvThrQ", 64, 48);
        // Deep enough to hold the events of a long test; the message size must be that of
        // tQxAlarmEvent, as FifthClientIsRefused shows.
        client_ = Queue("alarmClient", 200, sizeof(tQxAlarmEvent));
        ASSERT_GT(service_, 0);
        ASSERT_GT(client_, 0);
        Start();
    }
    void TearDown() override {
        // The manager is reset while its queues still exist, so it does not hold handles of
        // deleted ones.
        Qx_AlarmMgr_ResetForTest();
        for (tQxVosMsgQueueHandle queue : queues_) {
            Qx_Vos_MsgQueueDelete(queue);
        }
        FakeClock_Uninstall();
    }

    // A queue the test owns, deleted when it ends.
    tQxVosMsgQueueHandle Queue(const char* name, int16_t depth, uint32_t message_size) {
        tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(name, depth, message_size);
        // Only handles that were really created are recorded, so TearDown does not delete a failed
        // one.
        if (queue > 0) {
            queues_.push_back(queue);
        }
        return queue;
    }

    // Start-up as the system runs it: the table first, then the manager on the service queue.
    void Start() {
        QxTest_Drain(client_);  // what the previous run sent
        Qx_UserAlarms_Init();
        Qx_AlarmMgr_Init(QXAPPID_SWITCHER, service_);
        channel_ = Qxpub_AlarmMgr_Register(client_);
        ASSERT_GT(channel_, 0);
        // Throws away what start-up and registration sent. A test that wants to see alarms ring
        // during start-up has to read the log instead.
        Events();
    }

    void At(int day, int hour, int minute, int second = 0) {
        // All dates given by day alone are in March 2026; the 2nd is the Monday on which the
        // fixture's clock starts.
        FakeClock_Set(Local(2026, 3, day, hour, minute, second), 0);
    }
    uint32_t Now() { return Qx_Vos_GetTimeSec(); }

    // Delivers the expiry whatever the clock says, which also lets a test send one too early and
    // check that the manager ignores it.
    void Fire(tQxVosTimerHandle timer) {
        Qx_AlarmMgr_driver_service(kqx_msg_timer, QX_ALARM_MGR_TIMER_SUBTYPE, 0, timer);
    }
    tQxAlarmMgrTimers Timers() { return Qx_AlarmMgr_GetTimers(); }

    // Empties the client queue and checks on the way that each message is an alarm message for the
    // current channel. The id is read at byte 8 and the time at byte 20.
    std::vector<tEvent> Events() {
        std::vector<tEvent> out;
        for (const QxTestMsg& m : QxTest_Drain(client_)) {
            EXPECT_EQ(kqx_msg_alarm, m.type);
            EXPECT_EQ(static_cast<uint32_t>(channel_), m.As<uint32_t>(0));
            out.push_back({m.subtype, m.As<uint64_t>(8), m.As<uint32_t>(20)});
        }
        return out;
    }
    static std::vector<tEvent> OfKind(const std::vector<tEvent>& events, uint16_t subtype) {
        std::vector<tEvent> out;
        for (const tEvent& e : events) {
            if (e.subtype == subtype) {
                out.push_back(e);
            }
        }
        return out;
    }

    // A template for a new alarm: 07:00 gives 25200 seconds, with up to three snoozes of nine
    // minutes. Day flags of 0 make it ring once, and tests overwrite fields to get the dated and
    // absolute kinds.
    static tQxAlarmInfo Info(uint32_t hour, uint32_t minute, uint16_t day_flags, uint32_t type = classic_alarm) {
        tQxAlarmInfo info{};
        // Stands for "no id yet"; Qxpub_AlarmMgr_SetAlarm writes the real one back.
        info.id = UINT64_MAX;
        info.time = hour * 3600 + minute * 60;
        info.day_flags = day_flags;
        info.snooze_sec = 540;
        info.snooze_num = 3;
        info.enabled = 1;
        info.alert_type = type;
        return info;
    }
    // Takes a copy, so the caller's template keeps its empty id and can be used again.
    uint64_t Create(tQxAlarmInfo info) {
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_SetAlarm(&info));
        return info.id;
    }
    // Also accepts an id from before the alarm last changed, and the result carries the present
    // one. Tests use Get(id).id to refresh an id that went out of date.
    tQxAlarmInfo Get(uint64_t id) {
        tQxAlarmInfo info{};
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_GetAlarm(&id, &info));
        return info;
    }
    // Rings the alarm due at the alarm timer's time; returns the id it rings with.
    uint64_t RingAt(int day, int hour, int minute) {
        At(day, hour, minute);
        // Firing by hand would hide a wrongly armed timer, so the expiry is compared with the set
        // time first.
        EXPECT_EQ(Ms(Now()), Qx_Vos_TimerGetExpiryMs(Timers().alarm));
        Fire(Timers().alarm);
        std::vector<tEvent> rung = OfKind(Events(), kqx_alarm_event_expired);
        EXPECT_EQ(1u, rung.size());
        // This id differs from the one Create returned, because ringing changes it; dismissing or
        // snoozing needs the newer one.
        return rung.empty() ? 0 : rung[0].id;
    }

    // The alarm timer's expiry at that time rings nothing.
    void RingAtWithout(int day, int hour, int minute) {
        At(day, hour, minute);
        EXPECT_EQ(Ms(Now()), Qx_Vos_TimerGetExpiryMs(Timers().alarm));
        Fire(Timers().alarm);
        EXPECT_TRUE(OfKind(Events(), kqx_alarm_event_expired).empty());
    }

    std::vector<tQxVosMsgQueueHandle> queues_;
    tQxVosMsgQueueHandle service_ = 0;
    tQxVosMsgQueueHandle client_ = 0;
    int32_t channel_ = 0;
};

constexpr uint16_t kDaily = 0xFF;

// One alarm is followed from its ring to its time-out: the repeats at minutes 1 to 29 come from
// the failsafe timer, and at minute 30 the alarm stops and moves to the next day.
TEST_F(AlarmMgr, DailyAlarmRingsIsAnnouncedEveryMinuteAndTimesOutAtHalfPast) {
    tQxVosMsgQueueHandle second = Queue("alarmClient2", 64, sizeof(tQxAlarmEvent));
    int32_t second_channel = Qxpub_AlarmMgr_Register(second);
    ASSERT_GT(second_channel, 0);
    Create(Info(7, 0, kDaily));
    EXPECT_EQ(Local(2026, 3, 2, 7, 0), Qx_AlarmMgr_GetProgrammedTime());
    // Creating the alarm may already have sent something; only messages from the ring on are of
    // interest.
    QxTest_Drain(second);
    uint64_t id = RingAt(2, 7, 0);
    EXPECT_EQ(1, Get(id).alert_state);
    std::vector<QxTestMsg> other = QxTest_Drain(second);
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(kqx_alarm_event_expired, other.back().subtype) << "every client hears it";
    EXPECT_EQ(static_cast<uint32_t>(second_channel), other.back().As<uint32_t>(0));
    EXPECT_EQ(Local(2026, 3, 2, 7, 0), other.back().As<uint32_t>(20));
    for (int minute = 1; minute < 30; minute++) {
        At(2, 7, minute);
        Fire(Timers().failsafe);
        std::vector<tEvent> events = Events();
        ASSERT_EQ(1u, events.size()) << minute;
        EXPECT_EQ(kqx_alarm_event_expired, events[0].subtype);
        // Repeats carry the same id and the original 07:00, not the minute of the repeat. The
        // unary plus hands the macro a value instead of a reference to the field.
        EXPECT_EQ(id, +events[0].id);
        EXPECT_EQ(Local(2026, 3, 2, 7, 0), +events[0].time);
    }
    At(2, 7, 30);
    Fire(Timers().failsafe);
    std::vector<tEvent> events = Events();
    EXPECT_TRUE(OfKind(events, kqx_alarm_event_expired).empty());
    // The time-out is announced as a change and not as another ring.
    ASSERT_FALSE(OfKind(events, kqx_alarm_event_changed).empty());
    EXPECT_EQ(0, Get(id).alert_state);
    EXPECT_EQ(Local(2026, 3, 3, 7, 0), Qx_AlarmMgr_GetProgrammedTime());
    EXPECT_EQ(Ms(Local(2026, 3, 3, 7, 0)), Qx_Vos_TimerGetExpiryMs(Timers().alarm));
}

// Snoozing a repeating alarm splits it: the table alarm goes on to tomorrow, while a separate copy
// waits on the snooze timer and rings under its own id.
TEST_F(AlarmMgr, ManualSnoozeRingsTheDetachedCopyNineMinutesLater) {
    uint64_t table_id = Create(Info(7, 0, kDaily));
    uint64_t id = RingAt(2, 7, 0);
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_Snooze(&id));
    EXPECT_EQ(+Get(table_id).id, id) << "the caller holds the table alarm's new id";
    std::vector<tEvent> at_snooze = Events();
    ASSERT_FALSE(at_snooze.empty());
    EXPECT_TRUE(OfKind(at_snooze, kqx_alarm_event_expired).empty());
    // 540 seconds after 07:00, so 07:09.
    EXPECT_EQ(Ms(Now() + 540), Qx_Vos_TimerGetExpiryMs(Timers().snooze));
    EXPECT_EQ(Local(2026, 3, 3, 7, 0), Qx_AlarmMgr_GetProgrammedTime()) << "the table alarm moved on";

    // One second early: the expiry must ring nothing and lose nothing, since the next one has to
    // ring.
    At(2, 7, 8, 59);
    Fire(Timers().snooze);
    EXPECT_TRUE(Events().empty()) << "not yet";
    At(2, 7, 9);
    Fire(Timers().snooze);
    std::vector<tEvent> events = Events();
    // The order matters as well: the change is announced before the ring.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kqx_alarm_event_changed, events[0].subtype);
    EXPECT_EQ(kqx_alarm_event_expired, events[1].subtype);
    // A low id part of 0 is how the copy's id is recognised here. The event time is that of the
    // second ring, 07:09, not the original 07:00.
    EXPECT_EQ(0u, QxAlarm_IdLo(+events[1].id));
    EXPECT_EQ(Now(), +events[1].time);
    tQxAlarmInfo snooze{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetTriggeredAlarm(&snooze));
    EXPECT_EQ(1, snooze.alert_state);
    EXPECT_EQ(+events[1].id, +snooze.id);
    uint64_t detached = snooze.id;
    // The copy is gone once dismissed, which is reported as kqx_msg_handled; a repeating table
    // alarm gives kqx_ok instead.
    EXPECT_EQ(kqx_msg_handled, Qxpub_AlarmMgr_Dismiss(&detached));
}

// Each case does the snoozes that must succeed and then one more, whose status is compared with
// next.
TEST_F(AlarmMgr, SnoozeLimits) {
    struct {
        uint8_t snooze_num;
        bool automatic;
        int snoozes;  // that succeed first
        eQxStatus next;
    } const cases[] = {
        {0, false, 0, kqx_msg_handled},
        {2, true, 2, kqx_msg_handled},
        {1, false, 3, kqx_ok},  // manual snoozes are limited only by their counter
    };
    int day = 2;
    for (const auto& c : cases) {
        // The table is emptied under its own lock, so that each case has just its own alarm.
        Qx_UserAlarms_Lock();
        Qx_UserAlarms_Clear(Now());
        Qx_UserAlarms_Unlock();
        tQxAlarmInfo info = Info(7, 0, kDaily);
        info.snooze_num = c.snooze_num;
        info.snooze_sec = c.snooze_num == 0 ? 0 : 540;
        Create(info);
        uint64_t id = RingAt(day, 7, 0);
        for (int k = 0; k < c.snoozes; k++) {
            ASSERT_EQ(kqx_ok, c.automatic ? Qxpub_AlarmMgr_AutoSnooze(&id) : Qxpub_AlarmMgr_Snooze(&id)) << k;
            // The rings fall on 07:09, 07:18 and 07:27, each nine minutes after the one before.
            At(day, 7, 9 * (k + 1));
            Fire(Timers().snooze);
            std::vector<tEvent> rung = OfKind(Events(), kqx_alarm_event_expired);
            ASSERT_EQ(1u, rung.size());
            // Each ring has a new id, and the next snooze is refused with an older one.
            id = rung[0].id;
        }
        EXPECT_EQ(c.next, c.automatic ? Qxpub_AlarmMgr_AutoSnooze(&id) : Qxpub_AlarmMgr_Snooze(&id))
            << int(c.snooze_num);
        // A copy left waiting would still be there in the next case. The status is ignored:
        // without a copy the zeroed record keeps enabled at 0 and nothing is deleted.
        tQxAlarmInfo detached{};
        Qxpub_AlarmMgr_GetTriggeredAlarm(&detached);
        if (detached.enabled) {
            uint64_t d = detached.id;
            Qxpub_AlarmMgr_Delete(&d);
        }
        // 07:00 has passed on this day, so a new daily alarm is next due on the following one.
        day++;
        Events();
    }
}

// A repeating and a dated alarm both fall due while the system is off, and both must ring when it
// starts ten minutes late.
TEST_F(AlarmMgr, AlarmsMissedWhileTheSystemWasOffRingOnceAtStartUp) {
    uint64_t daily = Create(Info(7, 0, kDaily));
    tQxAlarmInfo dated_info = Info(7, 0, 0);
    dated_info.has_date = 1;
    dated_info.date = {2, 3, 2026};
    uint64_t dated = Create(dated_info);
    At(2, 7, 10);  // switched off at 06:00, on again now
    // Start empties the client queue, so the rings are looked for in the log.
    std::string log = LogDuring([this] { Start(); });
    EXPECT_EQ(1, Get(daily).alert_state);
    EXPECT_EQ(1, Get(dated).alert_state);
    // The log must name the missed time, 07:00, and not the 07:10 at which the system came up.
    std::string seven = "triggered at " + std::to_string(Local(2026, 3, 2, 7, 0)) + ",";
    size_t first = log.find("Notifying alarm_id");
    ASSERT_NE(std::string::npos, first) << log;
    size_t second = log.find("Notifying alarm_id", first + 1);
    ASSERT_NE(std::string::npos, second) << log;
    // No third entry: two alarms, one ring each.
    EXPECT_EQ(std::string::npos, log.find("Notifying alarm_id", second + 1)) << "each rings once";
    EXPECT_NE(std::string::npos, log.find(seven, first));
    EXPECT_NE(std::string::npos, log.find(seven, second));
    // The repeating alarm has already moved on to the next day although it still rings.
    EXPECT_EQ(Local(2026, 3, 3, 7, 0), Qx_AlarmMgr_GetProgrammedTime());
}

// Compares three kinds that ring once: the weekly one without days stays in the table switched
// off, while the absolute and the dated one leave it when dismissed.
TEST_F(AlarmMgr, OneShotKindsEndTheirOwnWay) {
    uint64_t once = Create(Info(7, 0, 0));
    uint64_t rung = RingAt(2, 7, 0);
    EXPECT_EQ(0, Get(once).enabled) << "a one-shot weekly alarm turns itself off";
    EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_Dismiss(&rung));
    EXPECT_EQ(1, Qx_UserAlarms_GetCount());

    tQxAlarmInfo absolute = Info(0, 0, 0);
    absolute.unix_time = Local(2026, 3, 2, 8, 0);
    Create(absolute);
    tQxAlarmInfo dated = Info(9, 0, 0);
    dated.has_date = 1;
    dated.date = {2, 3, 2026};
    Create(dated);
    for (int hour : {8, 9}) {
        uint64_t id = RingAt(2, hour, 0);
        // kqx_msg_handled together with an id of 0 tells the caller that the alarm no longer
        // exists.
        EXPECT_EQ(kqx_msg_handled, Qxpub_AlarmMgr_Dismiss(&id)) << hour;
        EXPECT_EQ(0u, id);
    }
    // Only the switched-off weekly alarm is left.
    EXPECT_EQ(1, Qx_UserAlarms_GetCount());
}

// An absolute time one minute in the past is accepted and rings inside the call that sets it,
// without any timer being fired.
TEST_F(AlarmMgr, AbsoluteAlarmAMinutePastRingsAtOnceWithItsTime) {
    tQxAlarmInfo info = Info(0, 0, 0, alert_alarm);
    info.unix_time = Now() - 60;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_SetAlarm(&info));
    std::vector<tEvent> rung = OfKind(Events(), kqx_alarm_event_expired);
    ASSERT_EQ(1u, rung.size());
    // The event names the time that was asked for, not the moment of the ring.
    EXPECT_EQ(Now() - 60, +rung[0].time);
    EXPECT_EQ(1, Get(+info.id).alert_state);
    // The id written back is already the one the alarm rings with, so the caller can dismiss it
    // directly.
    EXPECT_EQ(+rung[0].id, +info.id);
}

// Each kind has its own limit, here eight classic alarms and three reminders, and a full kind does
// not block the others.
TEST_F(AlarmMgr, KindLimitsAndRequestChecks) {
    for (int i = 0; i < 8; i++) {
        Create(Info(7, i, kDaily));
    }
    tQxAlarmInfo ninth = Info(8, 0, kDaily);
    EXPECT_EQ(kqx_no_resources, Qxpub_AlarmMgr_SetAlarm(&ninth));
    uint64_t alert = Create(Info(9, 0, 0x80 | 1, alert_alarm));
    for (int i = 0; i < 3; i++) {
        Create(Info(10, i, 0, alert_reminder));
    }
    tQxAlarmInfo fourth = Info(11, 0, 0, alert_reminder);
    EXPECT_EQ(kqx_no_resources, Qxpub_AlarmMgr_SetAlarm(&fourth));
    // Changing the type of an existing alarm counts against the new kind's limit too, otherwise an
    // edit could get past it.
    tQxAlarmInfo to_classic = Get(alert);
    to_classic.alert_type = classic_alarm;
    EXPECT_EQ(kqx_no_resources, Qxpub_AlarmMgr_SetAlarm(&to_classic));

    struct {
        uint32_t type;
        uint16_t snooze_sec;
        uint8_t snooze_num;
        bool past_date;
        eQxStatus expected;
    } const requests[] = {
        {4, 540, 1, false, kqx_not_available},
        {alert_alarm, 0, 3, false, kqx_not_available},
        {alert_timer, 0, 0, false, kqx_ok},
        {alert_timer, 0, 3, false, kqx_ok},  // only classic and alert alarms need a snooze length
        {alert_alarm, 0, 0, true, kqx_not_available},
    };
    for (const auto& r : requests) {
        tQxAlarmInfo info = Info(12, 0, 0, r.type);
        info.snooze_sec = r.snooze_sec;
        info.snooze_num = r.snooze_num;
        if (r.past_date) {
            info.has_date = 1;
            // The day before the one the fake clock shows.
            info.date = {1, 3, 2026};
        }
        EXPECT_EQ(r.expected, Qxpub_AlarmMgr_SetAlarm(&info)) << r.type;
    }
}

// Ids carry a revision. A request made with an id from before the ring is refused, so a client
// cannot act on a state it has not seen.
TEST_F(AlarmMgr, RingingRaisesTheRevisionSoOldIdsAreOutOfDate) {
    uint64_t before = Create(Info(7, 0, kDaily));
    RingAt(2, 7, 0);
    uint64_t stale = before;
    EXPECT_EQ(kqx_swb_cache_changed, Qxpub_AlarmMgr_Dismiss(&stale));
    tQxAlarmInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetAlarm(&stale, &info));
    // Reading the alarm has brought the id up to date, and the same request now succeeds. That it
    // succeeds also shows that the refused one changed nothing.
    EXPECT_NE(before, stale);
    EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_Dismiss(&stale));
    uint64_t unknown = QxAlarm_MakeId(1, 99);
    EXPECT_EQ(kqx_invalid_param, Qxpub_AlarmMgr_Delete(&unknown));
    // An id that belongs to no alarm is set to 0 for the caller.
    EXPECT_EQ(0u, unknown);
    // The alarm was dismissed above, and one that does not ring cannot be snoozed.
    EXPECT_EQ(kqx_not_available, Qxpub_AlarmMgr_Snooze(&stale));
}

// The alarms are created out of order on purpose: the list has to come back by time, 07:00, 08:00,
// 09:00, and not by creation.
TEST_F(AlarmMgr, UpcomingListsByTriggerTimeThroughTheFilter) {
    uint64_t classic = Create(Info(6, 30, kDaily));
    uint64_t reminder = Create(Info(8, 0, 0, alert_reminder));
    uint64_t alert = Create(Info(7, 0, 0, alert_alarm));
    uint64_t timer = Create(Info(9, 0, 0, alert_timer));
    Create(Info(10, 0, kDaily));
    uint64_t ids[8] = {};
    uint8_t count = 0;
    // This filter leaves out the two classic alarms, although one of them is the earliest of all.
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetUpcoming(all_alerts, 8, ids, &count));
    ASSERT_EQ(3, count);
    EXPECT_EQ(+Get(alert).id, ids[0]);
    EXPECT_EQ(+Get(reminder).id, ids[1]);
    EXPECT_EQ(+Get(timer).id, ids[2]);
    // With all types and room for two, the 06:30 classic alarm comes first and the later ones are
    // cut off.
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_GetUpcoming(all_types, 2, ids, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(+Get(classic).id, ids[0]);
    EXPECT_EQ(+Get(alert).id, ids[1]);
    EXPECT_EQ(kqx_invalid_param, Qxpub_AlarmMgr_GetUpcoming(all_types, 2, nullptr, &count));
}

// The fixture's own client takes the first of four places, so three more fit and the next is
// refused with -2.
TEST_F(AlarmMgr, FifthClientIsRefused) {
    std::vector<tQxVosMsgQueueHandle> queues;
    for (const char* name : {"c2", "c3", "c4", "c5"}) {
        queues.push_back(Queue(name, 4, sizeof(tQxAlarmEvent)));
    }
    for (int i = 0; i < 3; i++) {
        EXPECT_GT(Qxpub_AlarmMgr_Register(queues[i]), 0);
    }
    EXPECT_EQ(-2, Qxpub_AlarmMgr_Register(queues[3]));
    // Messages of 16 bytes cannot hold an alarm event. This gives -1 and not -2, even though all
    // places are taken at this point.
    tQxVosMsgQueueHandle small = Queue("tiny", 4, 16);
    EXPECT_EQ(-1, Qxpub_AlarmMgr_Register(small));
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_Unregister(channel_));
    EXPECT_FALSE(Qxpub_AlarmMgr_IsRegistered(channel_));
    EXPECT_GT(Qxpub_AlarmMgr_Register(queues[3]), 0) << "the closed channel freed its slot";
}

// A dated alarm months ahead is further than one arming of the timer reaches.
TEST_F(AlarmMgr, FarAlarmIsReArmedOnEachEarlyExpiryAndRingsOnTime) {
    tQxAlarmInfo info = Info(7, 0, 0);
    info.has_date = 1;
    info.date = {2, 6, 2026};
    uint64_t id = Create(info);
    uint32_t due = Qx_Vos_TimerGetExpiryMs(Timers().alarm);
    // One arming reaches at most 0x7FFFFFFF milliseconds, nearly 25 days, so the first expiry is
    // far from the due date.
    EXPECT_EQ(NowMs() + 0x7FFFFFFFu, due);
    // About 92 days in steps of nearly 25 need four expiries; the limit of 8 only keeps a failing
    // test from running on.
    for (int step = 0; step < 8 && Get(id).alert_state == 0; step++) {
        FakeClock_Set(static_cast<int64_t>(FakeClock_NowMs() / 1000) + 0x7FFFFFFF / 1000, 0);
        // The last step would pass the due time, so the clock is put exactly on it.
        if (Now() > Local(2026, 6, 2, 7, 0)) {
            FakeClock_Set(Local(2026, 6, 2, 7, 0), 0);
        }
        Fire(Timers().alarm);
    }
    std::vector<tEvent> rung = OfKind(Events(), kqx_alarm_event_expired);
    // A single ring in all, so none of the early expiries rang.
    ASSERT_EQ(1u, rung.size());
    EXPECT_EQ(Local(2026, 6, 2, 7, 0), +rung[0].time);
}

// Unlike a repeating alarm, an absolute one gets no separate copy when snoozed: its own time moves
// from 08:00 to 08:09 and it stays the only entry in the table.
TEST_F(AlarmMgr, SnoozedAbsoluteAlarmStaysInTheTableAndRingsAgainAtItsNewTime) {
    tQxAlarmInfo info = Info(0, 0, 0, alert_alarm);
    info.unix_time = Local(2026, 3, 2, 8, 0);
    uint64_t id = Create(info);
    id = RingAt(2, 8, 0);
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_Snooze(&id));
    tQxAlarmInfo snoozed = Get(id);
    EXPECT_EQ(Local(2026, 3, 2, 8, 9), +snoozed.unix_time);
    EXPECT_EQ(540, snoozed.snooze_remaining);
    EXPECT_EQ(1u, Qx_UserAlarms_GetCount());
    Events();
    // RingAt checks the alarm timer, which shows that the second ring does not come from the
    // snooze timer.
    id = RingAt(2, 8, 9);
    EXPECT_EQ(1, Get(id).alert_state);
}

// Switching off a ringing alarm ends the ring as a dismissal would: the repeating alarm stays in
// the table disabled, and the dated one is removed.
TEST_F(AlarmMgr, DisablingARingingAlarmDismissesItFirst) {
    uint64_t weekly = Create(Info(7, 0, kDaily));
    tQxAlarmInfo dated = Info(7, 0, 0);
    dated.has_date = 1;
    dated.date = {2, 3, 2026};
    uint64_t once = Create(dated);
    At(2, 7, 0);
    Fire(Timers().alarm);
    EXPECT_EQ(2u, OfKind(Events(), kqx_alarm_event_expired).size()) << "both ring, each with its own event";
    // Both ids went out of date when the alarms rang.
    weekly = Get(weekly).id;
    EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_SetEnabled(&weekly, false));
    tQxAlarmInfo after = Get(weekly);
    EXPECT_EQ(0, after.alert_state);
    EXPECT_EQ(0, after.enabled);
    EXPECT_EQ(kqx_not_available, Qxpub_AlarmMgr_SetEnabled(&weekly, false)) << "already off";
    once = Get(once).id;
    // kqx_msg_handled because the dismissal already removed the alarm, so there is nothing left to
    // disable.
    EXPECT_EQ(kqx_msg_handled, Qxpub_AlarmMgr_SetEnabled(&once, false));
    EXPECT_EQ(1u, Qx_UserAlarms_GetCount());
}

// The alarm timer is not fired at all here; the failsafe alone has to notice the alarm two hours
// late, ring it with its set time and move it on to the next day.
TEST_F(AlarmMgr, FailsafeRingsAnAlarmTheTimerMissed) {
    Create(Info(7, 0, kDaily));
    At(2, 9, 0);  // the clock jumped past 07:00
    Fire(Timers().failsafe);
    std::vector<tEvent> rung = OfKind(Events(), kqx_alarm_event_expired);
    ASSERT_EQ(1u, rung.size());
    EXPECT_EQ(Local(2026, 3, 2, 7, 0), +rung[0].time);
    EXPECT_EQ(Local(2026, 3, 3, 7, 0), Qx_AlarmMgr_GetProgrammedTime());
}

TEST_F(AlarmMgr, AlarmsBelongToTheApplicationThatMadeThem) {
    // The owner is the process that makes the call, so this alarm belongs to application 5 and the
    // next one to the system.
    QxTest_RunAsProcess(5, [this] { Create(Info(7, 0, kDaily)); });
    Create(Info(8, 0, kDaily));
    const tQxAlarmAppMap* map = Qx_UserAlarms_GetAppMap();
    ASSERT_EQ(2, map->map_count);
    EXPECT_EQ(5u, +map->entries[0].app_id);
    EXPECT_EQ(QXAPPID_SYSTEM, +map->entries[1].app_id);
    Start();  // application 5 is not installed: its alarm goes at start-up
    ASSERT_EQ(1, Qx_UserAlarms_GetCount());
    // The alarm left over is the 08:00 one, which the system owns.
    EXPECT_EQ(8u * 3600, QxAlarm_TimeOfDay(Qx_UserAlarms_GetByIndex(0)));
}

// Smart wake rang a repeating alarm early and the user dismissed it: the set time
// only ends the cycle, it does not wake the user again.
TEST_F(AlarmMgr, SmartWakeRingsEarlyAndTheSetTimeDoesNotRingAgain) {
    tQxAlarmInfo info = Info(7, 0, kDaily);
    info.smart_wake_mins = 30;
    uint64_t id = Create(info);
    // 07:00 less 30 minutes is 06:30, which is 1800 seconds after the fixture's 06:00.
    EXPECT_EQ(NowMs() + 1800 * 1000, Qx_Vos_TimerGetExpiryMs(Timers().smart_wake)) << "window opens at 06:30";
    At(2, 6, 40);
    // The opening of the window does not ring yet; it registers the alarm for smart wake, which
    // shows in the log.
    std::string log = LogDuring([this] { Fire(Timers().smart_wake); });
    EXPECT_NE(std::string::npos, log.find("Registered alarm_id")) << log;
    Events();
    // Called by the test in place of the sleep algorithm that would pick the moment.
    ASSERT_EQ(kqx_ok, Qx_AlarmMgr_SmartAlarmCallback(+Get(id).id));
    std::vector<tEvent> rung = OfKind(Events(), kqx_alarm_event_expired);
    ASSERT_EQ(1u, rung.size());
    // An early ring carries the current time, 06:40, and not the set 07:00.
    EXPECT_EQ(Now(), +rung[0].time);
    EXPECT_EQ(1, Get(id).is_smart_wake);
    uint64_t current = rung[0].id;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_Dismiss(&current));
    EXPECT_EQ(0, Get(id).alert_state);

    // The timer still expires at the set time, but only to clear the smart wake mark and move the
    // alarm to the next day.
    RingAtWithout(2, 7, 0);
    EXPECT_EQ(0, Get(id).alert_state);
    EXPECT_EQ(0, Get(id).is_smart_wake);
    EXPECT_EQ(Local(2026, 3, 3, 7, 0), Qx_AlarmMgr_GetProgrammedTime());
    // A callback for an alarm that does not exist is logged and otherwise ignored.
    log = LogDuring([] { Qx_AlarmMgr_SmartAlarmCallback(QxAlarm_MakeId(1, 77)); });
    EXPECT_NE(std::string::npos, log.find("callback by smart wake algo ignored")) << log;
}

// The request carries the address of the requester's record, whose first byte is set back to 0. An
// address of 0 is accepted as well.
TEST_F(AlarmMgr, RestartRequestClearsTheRequestersFlag) {
    uint8_t record[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(kqx_ok, Qx_AlarmMgr_driver_service(QX_ALARM_MGR_RESTART_TYPE, QX_ALARM_MGR_RESTART_SUBTYPE, 0,
                                                 reinterpret_cast<uintptr_t>(record)));
    EXPECT_EQ(0, record[0]);
    EXPECT_EQ(kqx_ok, Qx_AlarmMgr_driver_service(QX_ALARM_MGR_RESTART_TYPE, QX_ALARM_MGR_RESTART_SUBTYPE, 0, 0));
}

// --- Countdown timers ---

class Countdown : public AlarmMgr {};

// With stop and notify set, the expiry leaves the timer stopped, sends one event and uses up the
// notify flag.
TEST_F(Countdown, SixtySecondsWithStopAndNotifyEndsStoppedWithOneEvent) {
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStart(0, 0, 60000, true, true));
    EXPECT_EQ(NowMs() + 60000, Qx_Vos_TimerGetExpiryMs(Timers().countdown[0]));
    FakeClock_AdvanceMs(60000);
    Fire(Timers().countdown[0]);
    tQxCountdownTimerInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(0, &info));
    EXPECT_EQ(uint32_t{kqx_countdown_stopped}, +info.state);
    EXPECT_EQ(0, info.notify);
    std::vector<tEvent> events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kqx_alarm_event_timer_expired, events[0].subtype);
    EXPECT_EQ(0u, +events[0].id);
    EXPECT_EQ(Now(), +events[0].time);
}

// Without stop the timer starts over by itself. The expiry is due again 60 seconds later, and the
// value counts from 0 once more.
TEST_F(Countdown, WithoutStopItWrapsAndAnnouncesOnlyTheFirstExpiry) {
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStart(2, 0, 60000, false, true));
    FakeClock_AdvanceMs(60000);
    Fire(Timers().countdown[2]);
    EXPECT_EQ(1u, Events().size());
    EXPECT_EQ(NowMs() + 60000, Qx_Vos_TimerGetExpiryMs(Timers().countdown[2]));
    FakeClock_AdvanceMs(10000);
    tQxCountdownTimerInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(2, &info));
    EXPECT_EQ(uint32_t{kqx_countdown_running}, +info.state);
    // Elapsed time since the wrap, not since the start 70 seconds ago.
    EXPECT_EQ(10000u, +info.value);
    FakeClock_AdvanceMs(50000);
    Fire(Timers().countdown[2]);
    // The notify flag was used up by the first expiry, so the second one is silent.
    EXPECT_TRUE(Events().empty());
}

// A paused timer keeps its elapsed 12345 ms through an hour of waiting and a restart; after
// resuming, 600000 - 12345 = 587655 ms remain.
TEST_F(Countdown, PausedTimerSurvivesARestart) {
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStart(0, 0, 600000, true, true));
    FakeClock_AdvanceMs(12345);
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerPause(0));
    tQxVosTimerHandle before = Timers().countdown[0];
    FakeClock_AdvanceMs(3600 * 1000);
    Start();
    // Makes sure the restart really made new timers, so that the state checked below was carried
    // over and is not just the old timer.
    ASSERT_NE(before, Timers().countdown[0]) << "this run's timers have other handles";
    tQxCountdownTimerInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(0, &info));
    EXPECT_EQ(uint32_t{kqx_countdown_paused}, +info.state);
    EXPECT_EQ(12345u, +info.value);
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerResume(0));
    EXPECT_EQ(NowMs() + 600000 - 12345, Qx_Vos_TimerGetExpiryMs(Timers().countdown[0]));
}

TEST_F(Countdown, RequestsOutsideTheRulesAreRefused) {
    tQxCountdownTimerInfo info{};
    struct {
        uint32_t id;
        uint32_t rollover;
    } const reprograms[] = {{0, 0}, {0, 60000000}, {4, 60000}};
    for (const auto& r : reprograms) {
        info.id = r.id;
        info.rollover = r.rollover;
        EXPECT_EQ(kqx_invalid_param, Qxpub_AlarmMgr_TimerReprogram(&info)) << +r.rollover;
    }
    // The start value has to lie below the length; 5000 of 5000 leaves nothing to run.
    EXPECT_EQ(kqx_invalid_param, Qxpub_AlarmMgr_TimerStart(0, 5000, 5000, false, false));
    EXPECT_EQ(kqx_invalid_param, Qxpub_AlarmMgr_TimerStart(4, 0, 5000, false, false));
    EXPECT_EQ(kqx_invalid_param, Qxpub_AlarmMgr_TimerStart(0, 0, 0x80000000u, false, false));
    // None of the refused starts may have touched timer 0, so there is nothing to pause or resume
    // and no last used timer.
    EXPECT_EQ(kqx_object_unavailable, Qxpub_AlarmMgr_TimerPause(0));
    EXPECT_EQ(kqx_object_unavailable, Qxpub_AlarmMgr_TimerResume(0));
    EXPECT_EQ(kqx_object_unavailable, Qxpub_AlarmMgr_TimerGetLastUsed(&info));
}

// Shortening a running timer from 60 to 30 seconds keeps the 20 seconds already elapsed, so it is
// due in 10.
TEST_F(Countdown, ReprogramOfARunningTimerKeepsItsElapsedTime) {
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStart(3, 0, 60000, false, false));
    FakeClock_AdvanceMs(20000);
    tQxCountdownTimerInfo info{};
    info.id = 3;
    info.rollover = 30000;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerReprogram(&info));
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(3, &info));
    EXPECT_EQ(uint32_t{kqx_countdown_running}, +info.state);
    EXPECT_EQ(20000u, +info.value);
    EXPECT_EQ(NowMs() + 10000, Qx_Vos_TimerGetExpiryMs(Timers().countdown[3]));
}

// An empty label is replaced by a text built from two strings around the timer's number, except
// for timer 1, which keeps an empty label and logs a message.
TEST_F(Countdown, LabelsGivenEmptyAndDefault) {
    // Static because the manager is given only a pointer, which has to stay good until the hooks
    // are taken back at the end.
    static const tQxAlarmMgrHooks hooks = {[]() -> uint8_t { return QXAPPID_INVALID; },
                                           [](uint32_t, tQxVosMsgQueueHandle*) { return kqx_not_available; },
                                           FakeSwitcherStrings_Get};
    Qx_AlarmMgr_SetHooks(&hooks);
    FakeSwitcherStrings_Set(QX_COUNTDOWN_LABEL_STRING_BEFORE, "Timer ");
    FakeSwitcherStrings_Set(QX_COUNTDOWN_LABEL_STRING_AFTER, "!");
    char label[64];
    uint16_t length = 0;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStartWithLabel(2, 0, 60000, false, false, ""));
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGetLabel(2, sizeof label, label, &length));
    EXPECT_STREQ("Timer 2!", label);
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStartWithLabel(0, 0, 60000, false, false, "Tea"));
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGetLabel(0, sizeof label, label, &length));
    EXPECT_STREQ("Tea", label);
    EXPECT_EQ(5, length) << "what was read and the terminator";
    std::string log = LogDuring([] { Qxpub_AlarmMgr_TimerStartWithLabel(1, 0, 60000, false, false, ""); });
    EXPECT_NE(std::string::npos, log.find("unexpected timer ID value [1], set an empty label name")) << log;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGetLabel(1, sizeof label, label, &length));
    EXPECT_STREQ("", label);
    EXPECT_EQ(kqx_invalid_param, Qxpub_AlarmMgr_TimerStartWithLabel(0, 0, 60000, false, false, nullptr));
    // Put back so that later tests do not run with these hooks.
    Qx_AlarmMgr_SetHooks(nullptr);
}

// Both timers are paused in the same way; after 24 hours the hourly timer frees number 0 but
// leaves number 1, which serves as the stopwatch.
TEST_F(Countdown, HourlyCleanupFreesStaleCountdownsButKeepsTheStopwatch) {
    for (uint32_t id : {0u, 1u}) {
        ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStart(id, 0, 600000, false, false));
        ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerPause(id));
    }
    FakeClock_AdvanceMs((23 * 3600) * 1000);
    // The cleanup runs here too, but 23 hours are below its limit, so timer 0 has to survive this
    // one.
    Fire(Timers().hourly);
    tQxCountdownTimerInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(0, &info));
    EXPECT_EQ(uint32_t{kqx_countdown_paused}, +info.state) << "23 hours is not stale yet";
    FakeClock_AdvanceMs(3600 * 1000);
    Fire(Timers().hourly);
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(0, &info));
    EXPECT_EQ(uint32_t{kqx_countdown_uninitialized}, +info.state);
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(1, &info));
    EXPECT_EQ(uint32_t{kqx_countdown_paused}, +info.state);
}

}  // namespace
