// The Expired popup over the real alarm manager: which expiries become items
// and in which order, the answers and their effect on the alarms and timers,
// the timer application's hand-offs and the assistant's reported events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/tests/qx_popups_alerts_env.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "tests/support/qx_test_companion_apps.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_queue.h"

namespace {

using Strings = std::vector<std::string>;

// Shared helpers for the tests below. Input goes straight to the popup through Deliver, and the
// helpers that do so call Settle before they return, so a check may follow at once. Alarms and
// timers live in the alarm manager, so a test can compare what the popup lists with what the
// manager still holds.
class ExpiredPopup : public AlertPopups {
protected:
    // True while the popup is queued, which also holds when a relax session keeps it from
    // alerting.
    bool Shown() { return Queued(kqx_popup_expired); }
    uint32_t Size() { return static_cast<uint32_t>(Kinds().size()); }
    void Press(const char* element) {
        Deliver(kqx_popup_expired, element, kqx_pelu_ev_activate);
        Settle();
    }
    void Signal(uint32_t value) {
        Deliver(kqx_popup_expired, nullptr, kqx_pelu_ev_signal, value);
        Settle();
    }
    // The alarm manager's change messages to the system application's queue,
    // routed as the system application routes them (expiries are given by hand).
    void RouteAlarmChanges() {
        // Draining empties the queue, so messages other than alarm changes are dropped here. A
        // test that cares about one particular action has to drain the queue just before it.
        for (const QxTestMsg& m : QxTest_Drain(queue_)) {
            if (m.type == kqx_msg_alarm && m.subtype == kqx_alarm_event_changed) {
                std::vector<uint8_t> payload = m.payload;
                // The captured payload is brought to 24 bytes, padded with zeros if it was
                // shorter, before the router gets a bare pointer that carries no length.
                payload.resize(24);
                (void)Qxgui_Popups_RouteSystemMessage(m.type, m.subtype, payload.data());
                Settle();
            }
        }
    }
    // Calls the popup's notice handler directly with the current context, so the caller sees both
    // the returned value and anything the handler writes back through data.
    uint32_t Notice(uint32_t op, uint32_t channel, uint16_t subtype, const void* data) {
        return g_qx_popup_expired.notice(op, Context(kqx_popup_expired), channel, subtype, data);
    }
};

// ---- items ----

TEST_F(ExpiredPopup, TheSameAlarmTwiceIsOneItemAndANewRevisionReplacesIt) {
    uint64_t a = Ringing(classic_alarm);
    Expire(a, Now());
    ASSERT_TRUE(Shown());
    EXPECT_EQ("./Resources/popups/alarms_alert.view", ViewPath());
    EXPECT_EQ("10:13", TextOf(kqx_popup_expired, "time-text"));
    Expire(a, Now());
    EXPECT_EQ(1u, Size());
    // Adding 1 << 32 changes the upper half of the id and leaves the lower 32 bits alone. The
    // popup treats this as the same alarm with a new revision, so the count stays at 1 and the log
    // shows a replacement, whereas the identical id above added nothing.
    std::string log = LogDuring([&] { Expire(a + (uint64_t{1} << 32), Now()); });
    EXPECT_NE(std::string::npos, log.find("Replacing existing item")) << log;
    EXPECT_EQ(1u, Size());
}

// Three alerts are too old when their expiry arrives: 1800 s for a classic alarm, 7200 s for an
// assistant alarm, 3600 s for an assistant timer. The fourth is fresh but disabled. The reported
// events differ: the stale assistant alarm reports nothing although it has a token, while the
// timer and the disabled alarm report Stopped.
TEST_F(ExpiredPopup, StaleAndDisabledAlertsAreDismissedUnseen) {
    struct Case {
        uint32_t type;
        uint32_t age;
        bool enabled;
        Strings events;
    };
    for (const Case& c :
         {Case{classic_alarm, 1800, true, {}}, Case{alert_alarm, 7200, true, {}},
          Case{alert_timer, 3600, true, {"Stopped:tok"}}, Case{alert_alarm, 0, false, {"Stopped:tok"}}}) {
        uint64_t id = Ringing(c.type, c.type == classic_alarm ? nullptr : "tok", nullptr, c.enabled);
        // The age is taken off the expiry time, so an age of 3600 means that the alert rang an
        // hour ago and is handled now.
        Strings events = EventsDuring([&] { Expire(id, Now() - c.age); });
        EXPECT_FALSE(Shown()) << c.type << " " << c.age;
        EXPECT_FALSE(Exists(id)) << "a one-off alert is dismissed, which deletes it";
        EXPECT_EQ(c.events, events) << c.type << " " << c.age;
        // Leaves no alarm behind for the next row of the table.
        ClearAlarms();
    }
}

TEST_F(ExpiredPopup, AnUnknownAlarmIsNotShown) {
    // No alarm was created under this id, so the expiry has nothing in the alarm manager to refer
    // to.
    Expire(QxAlarm_MakeId(1, 99), Now());
    EXPECT_FALSE(Shown());
}

// Adds the record store, where a reminder that is too old to show is kept as a notification. The
// store starts after the popup environment and stops after it, so it is there for as long as the
// popups may write to it.
class ReminderNotice : public ExpiredPopup {
protected:
    void SetUp() override {
        ExpiredPopup::SetUp();
        StartRecordStore();
    }
    void TearDown() override {
        ExpiredPopup::TearDown();
        StopRecordStore();
    }
    // The raw bytes of every record that holds the text.
    static Strings RecordsWith(const std::string& text) {
        // The callback is a lambda without captures that gets one void pointer, so the search text
        // and the results travel together in this struct.
        struct Found {
            std::string text;
            Strings raw;
        } found{text, {}};
        (void)Qx_Switchboard_RecordStore_ForEachRecord(
            [](uint32_t id, void* data, uint32_t) -> eQxStatus {
                auto* f = static_cast<Found*>(data);
                // The record's file is searched as raw bytes. Text fields can be found there as
                // they stand, and numeric fields by their encoded form.
                std::string raw = swbtest::ReadFile(swbtest::RecordPath(id));
                if (raw.find(f->text) != std::string::npos) {
                    f->raw.push_back(raw);
                }
                return kqx_ok;
            },
            &found, kqx_swb_client_mfgcmd);
        return found.raw;
    }
};

TEST_F(ReminderNotice, ATooOldReminderGoesToTheNotificationCentre) {
    uint64_t id = Ringing(alert_reminder, "r1", "Buy milk");
    // Being an hour late makes the reminder too old to pop up. It is still dismissed and reported
    // as stopped, but its text is kept as a record.
    Strings events = EventsDuring([&] { Expire(id, Now() - 3600); });
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Strings{"Stopped:r1"}, events);
    Strings raw = RecordsWith("Buy milk");
    // This has to stop the test on failure, because the lines below index raw[0].
    ASSERT_EQ(1u, raw.size());
    EXPECT_NE(std::string::npos, raw[0].find("Reminder"));
    EXPECT_NE(std::string::npos, raw[0].find("Orla"));
    // The day counts from the moment of handling, not from the missed expiry: Now() + 86400, where
    // counting from the expiry would give Now() - 3600 + 86400. The value is looked for as an
    // encoded varint in field 3.
    EXPECT_NE(std::string::npos, raw[0].find(swbtest::VarintField(3, Now() + 86400))) << "kept for a day";
}

// ---- order and groups ----

TEST_F(ExpiredPopup, AssistantTimersAtDifferentTimesShowTogetherAndGoTogether) {
    uint64_t a = Ringing(alert_timer, "ta", "Eggs");
    uint64_t b = Ringing(alert_timer, "tb", "");
    Expire(a, Now() - 5);
    Expire(b, Now());
    // Kind 4 is an assistant timer. The two expired five seconds apart and still share one view,
    // numbered 1/2 and 2/2 in order of expiry.
    ASSERT_EQ((std::vector<uint32_t>{4, 4}), Kinds());
    EXPECT_EQ("./Resources/popups/popup_voice_assistant_timer.view", ViewPath());
    EXPECT_EQ("1/2", TextIn(kqx_popup_expired, "alert-item-0", "alert-number"));
    EXPECT_EQ("2/2", TextIn(kqx_popup_expired, "alert-item-1", "alert-number"));
    EXPECT_EQ("Eggs", TextIn(kqx_popup_expired, "alert-item-0", "alert-content"));
    EXPECT_EQ("Alert", TextIn(kqx_popup_expired, "alert-item-1", "alert-content")) << "the default text";
    // One press answers the whole group. The events come timer by timer, with the move to the
    // background before the stop, and not as two backgrounds followed by two stops.
    Strings events = EventsDuring([&] { Press("primary-button"); });
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    EXPECT_EQ((Strings{"EnteredBackground:ta", "Stopped:ta", "EnteredBackground:tb", "Stopped:tb"}), events);
}

TEST_F(ExpiredPopup, ClassicAlarmsAtDifferentTimesComeOneAfterTheOther) {
    uint64_t a = Ringing(classic_alarm);
    uint64_t b = Ringing(classic_alarm);
    // The later expiry is delivered first on purpose: b at Now(), then a at ten seconds earlier.
    // The list must come out as a, b, which shows that it is sorted by expiry time and not by
    // arrival.
    Expire(b, Now());
    Expire(a, Now() - 10);
    // The ids are read back from the alarm manager instead of using the ones from Ringing, since
    // an alarm's id changes with its revision.
    ASSERT_EQ((std::vector<uint64_t>{Alarm(a).id, Alarm(b).id}), Ids()) << "the earlier expiry first";
    // Unlike a group of assistant timers, classic alarms with different times are answered singly,
    // so b stays listed and needs its own press.
    Press("primary-button");
    ASSERT_TRUE(Shown());
    EXPECT_EQ((std::vector<uint64_t>{Alarm(b).id}), Ids());
    Press("primary-button");
    EXPECT_FALSE(Shown());
}

TEST_F(ExpiredPopup, AClassicAlarmGoesBeforeACountdownOfTheSameSecond) {
    ExpiredTimer(1);
    uint64_t a = Ringing(classic_alarm);
    // The time is read once so that both expiries carry exactly the same second; two calls to
    // Now() could fall on either side of a tick.
    uint32_t t = Now();
    Expire(1, t, kqx_alarm_event_timer_expired);
    EXPECT_EQ("./Resources/popups/countdown_complete.view", ViewPath());
    // The countdown is already in front when the alarm arrives. At equal times the alarm (kind 1)
    // sorts before the countdown (kind 3), so the head changes and the view is switched with it.
    Expire(a, t);
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), Kinds());
    EXPECT_EQ("./Resources/popups/alarms_alert.view", ViewPath());
}

// A countdown head's view touches no alarm: the unused detached snooze (id 0)
// stays, and no purge takes the alarms behind it off the list.
TEST_F(ExpiredPopup, ACountdownHeadLeavesTheAlarmsBehindItListed) {
    ExpiredTimer(0);
    uint64_t a = Ringing(classic_alarm);
    uint64_t b = Ringing(classic_alarm);
    uint32_t t = Now();
    // Expiries at t-20, t-10 and t put the countdown between two classic alarms, so answering the
    // first alarm makes the countdown the head while b waits behind it.
    Expire(a, t - 20);
    Expire(0, t - 10, kqx_alarm_event_timer_expired);
    Expire(b, t);
    ASSERT_EQ((std::vector<uint32_t>{1, 3, 1}), Kinds());
    // Clears the messages left from the setup, so that the routing below handles just the changes
    // caused by the press.
    QxTest_Drain(queue_);
    Press("primary-button");
    // The changes go back to the popup as they would in the running system. A change with id 0
    // would purge all alarms from the list, and b would be lost before its turn.
    RouteAlarmChanges();
    EXPECT_EQ("./Resources/popups/countdown_complete.view", ViewPath());
    EXPECT_EQ("Tea", AttributeOf(kqx_popup_expired, "timer-label-name", "text-buffer"));
    EXPECT_EQ("(1:30)", TextOf(kqx_popup_expired, "timer-label-time"));
    EXPECT_EQ((std::vector<uint32_t>{3, 1}), Kinds());
    EXPECT_TRUE(Exists(b));
    Press("primary-button");
    EXPECT_EQ("./Resources/popups/alarms_alert.view", ViewPath());
    EXPECT_EQ((std::vector<uint64_t>{Alarm(b).id}), Ids());
}

TEST_F(ExpiredPopup, AnAlarmChangeDropsItsItemAndThePurgeDropsAllAlarms) {
    ExpiredTimer(2);
    uint64_t a = Ringing(classic_alarm);
    uint64_t b = Ringing(classic_alarm);
    Expire(a, Now() - 20);
    Expire(b, Now() - 10);
    Expire(2, Now(), kqx_alarm_event_timer_expired);
    uint64_t current_b = Alarm(b).id;
    // Snooze takes a pointer to the id and may rewrite it, so it works on a copy. The list still
    // holds the id from before the snooze, and that is the one the change below must name.
    uint64_t snoozed = current_b;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_Snooze(&snoozed));  // elsewhere: no longer ringing
    // The item for b goes because its alarm no longer rings. The alarm a and the countdown are
    // untouched, which turns kinds 1, 1, 3 into 1, 3.
    Changed(current_b);
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), Kinds());
    // Id 0 names no single alarm and means all of them. Countdown items stay because they refer to
    // timer slots, not alarms.
    Changed(0);
    EXPECT_EQ((std::vector<uint32_t>{3}), Kinds()) << "countdown timers stay";
}

// ---- answers ----

TEST_F(ExpiredPopup, IgnoredAnswersSnoozeAlarmsFreeCountdownsAndDismissAssistantTimers) {
    // Both ways of not answering must end alike: the cancel key, and letting the time run out.
    for (const char* how : {"back", "deadline"}) {
        uint64_t classic = Ringing(classic_alarm);
        Expire(classic, Now());
        ExpiredTimer(3);
        Expire(3, Now() + 1, kqx_alarm_event_timer_expired);
        uint64_t timer = Ringing(alert_timer, "tt", "");
        Expire(timer, Now() + 2);
        uint64_t reminder = Ringing(alert_reminder, "rr", "Call mum");
        Expire(reminder, Now() + 3);
        // Expiry times one second apart fix the order: classic alarm 1, countdown 3, assistant
        // timer 4, reminder 5. Each is then a head of its own.
        ASSERT_EQ((std::vector<uint32_t>{1, 3, 4, 5}), Kinds()) << how;
        // Four items need at most four steps. The bound ends the loop even if the popup never
        // closes, and the check after it then reports that.
        for (int step = 0; step < 4 && Shown(); ++step) {
            if (std::string(how) == "back") {
                Deliver(kqx_popup_expired, nullptr, kqx_pelu_ev_keypress,
                        static_cast<int64_t>(peluGetKeyCode("cancel")));
                Settle();
            } else {
                Wait(60000);
            }
        }
        EXPECT_FALSE(Shown()) << how;
        // Being ignored does not dismiss a classic alarm: it still exists, no longer rings and has
        // one snooze counted. The assistant's timer and reminder are deleted instead.
        tQxAlarmInfo c = Alarm(classic);
        EXPECT_EQ(0u, c.alert_state) << how;
        EXPECT_EQ(1u, c.snz_count) << how << ": auto-snoozed";
        tQxCountdownTimerInfo info{};
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(3, &info));
        EXPECT_EQ(kqx_countdown_uninitialized, info.state) << how << ": freed";
        EXPECT_FALSE(Exists(timer)) << how;
        EXPECT_FALSE(Exists(reminder)) << how;
        // The next round uses new alarms and sets up timer slot 3 again.
        ClearAlarms();
    }
}

TEST_F(ExpiredPopup, AlertingVibratesPokesAndArmsTheMinute) {
    uint64_t a = Ringing(classic_alarm);
    Expire(a, Now());
    EXPECT_EQ(3u, Qxsys_Vibration_LastPattern());
    tQxPopupContext* c = Context(kqx_popup_expired);
    // Stops the test here if there is no context, since the next line dereferences it.
    ASSERT_NE(nullptr, c);
    EXPECT_NE(0u, c->secondary_deadline);
}

// During a relax session the popup is queued but silent, and its deadline is not armed, so the
// alert cannot be answered by timeout before it has alerted. Ending the session starts both the
// vibration and the deadline.
TEST_F(ExpiredPopup, ARelaxSessionHoldsTheAlertUntilItEnds) {
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetRelaxInProgress(true));
    uint64_t a = Ringing(classic_alarm);
    Expire(a, Now());
    ASSERT_TRUE(Shown());
    EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
    EXPECT_EQ(0u, Context(kqx_popup_expired)->secondary_deadline);
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetRelaxInProgress(false));
    Settle();
    EXPECT_EQ(3u, Qxsys_Vibration_LastPattern());
    EXPECT_NE(0u, Context(kqx_popup_expired)->secondary_deadline);
}

// When the popup cannot be queued, nobody can answer it, so the handler has to settle the matter
// itself. A classic alarm is snoozed so that it rings again, while a countdown keeps its state.
TEST_F(ExpiredPopup, AFullQueueSnoozesAnAlarmAtOnceAndDropsACountdown) {
    uint64_t a = Ringing(classic_alarm);
    tQxAlarmEvent e{};
    e.alarm_id = a;
    e.time = Now();
    // The context is null because no popup was created for the refused request, so this path must
    // work from the event alone.
    EXPECT_EQ(kqx_popup_req_no_change,
              g_qx_popup_expired.notice(kqx_popup_op_refused, nullptr, kqx_msg_alarm, kqx_alarm_event_expired, &e));
    tQxAlarmInfo info = Alarm(a);
    EXPECT_EQ(0u, info.alert_state);
    EXPECT_EQ(1u, info.snz_count);
    ExpiredTimer(1);
    // For a timer expiry the same field carries the timer's slot number, here 1, and not an alarm
    // id.
    e.alarm_id = 1;
    (void)g_qx_popup_expired.notice(kqx_popup_op_refused, nullptr, kqx_msg_alarm, kqx_alarm_event_timer_expired, &e);
    tQxCountdownTimerInfo timer{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(1, &timer));
    EXPECT_NE(kqx_countdown_uninitialized, timer.state) << "dropped, not freed";
    EXPECT_FALSE(Shown());
}

// A snooze ends the alert but not the alarm. Snoozed comes before the move to the background and
// the stop, and the alarm remains in the manager with a snooze count of 1.
TEST_F(ExpiredPopup, AssistantAlarmShownAndSnoozedReportsItsLifecycleInOrder) {
    uint64_t a = 0;
    Strings events = EventsDuring([&] {
        a = Ringing(alert_alarm, "t1", "Run");
        Expire(a, Now());
        // The alarm's own time of day in the 12-hour format the clock type 0 takes.
        EXPECT_EQ("10:13", TextIn(kqx_popup_expired, "alert-item-0", "alert-time"));
        Signal(kqx_popup_sig_first_shown);
        Press("secondary-button");
    });
    EXPECT_FALSE(Shown());
    EXPECT_EQ((Strings{"Started:t1", "EnteredForeground:t1", "Snoozed:t1", "EnteredBackground:t1", "Stopped:t1"}),
              events);
    EXPECT_EQ(1u, Alarm(a).snz_count);
}

// Foreground and background are reported on a change of state, not per signal: a repeated first
// showing and a second hide add no event. Hiding leaves the alert unanswered, so its text is still
// there and showing it again alerts anew.
TEST_F(ExpiredPopup, HidingBackgroundsTheShownAlertsAndShowingAgainAlertsAndForegroundsThem) {
    uint64_t a = Ringing(alert_reminder, "r9", "Stretch");
    Strings events = EventsDuring([&] {
        Expire(a, Now());  // shown at once: the manager signals its first showing
        Signal(kqx_popup_sig_first_shown);
        Signal(kqx_popup_sig_hidden);
        Signal(kqx_popup_sig_hidden);  // nothing left in front
    });
    EXPECT_EQ((Strings{"Started:r9", "EnteredForeground:r9", "EnteredBackground:r9"}), events);
    EXPECT_FALSE(Qxpub_Display_IsStayOn()) << "the display times out again once the alert is hidden";
    EXPECT_EQ("Stretch", TextIn(kqx_popup_expired, "alert-item-0", "alert-content"));
    EXPECT_EQ(0u, Expired()->view_shown);
    // Forgets the vibration from the first showing, so that pattern 3 below must come from showing
    // the alert again.
    Qxsys_Vibration_ResetRecord();
    events = EventsDuring([&] { Signal(kqx_popup_sig_shown_again); });
    EXPECT_EQ((Strings{"EnteredForeground:r9"}), events);
    EXPECT_EQ(1u, Expired()->view_shown);
    EXPECT_TRUE(Qxpub_Display_IsStayOn()) << "a ringing alert in front keeps the display on";
    EXPECT_EQ(3u, Qxsys_Vibration_LastPattern());
}

// ---- the timer application ----

// The launcher's answers as the tests set them.
uint8_t g_front = 127;
// This state is global because the launcher table holds plain function pointers, which cannot
// reach a fixture. TimerHandOff sets it afresh before each of its tests.
tQxVosMsgQueueHandle g_front_queue = 0;
uint8_t FrontApp() { return g_front; }
// Hands out a queue for the front application alone. Any other id, or a front application whose
// queue is still 0, gets handle 0 and kqx_object_unavailable.
eQxStatus AppQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue) {
    *queue = app_id == g_front ? g_front_queue : 0;
    return *queue > 0 ? kqx_ok : kqx_object_unavailable;
}
// The UUID comes from the real application manager, so the timer application is recognised by its
// installed package and not by a made-up index.
eQxStatus UuidOf(uint32_t index, uint8_t* uuid) { return Qxsys_Appmgr_GetAppUuidByIndex(index, uuid); }
// Whether an application is running is also asked of the real popup manager, so a test must set
// that state there as well as in the globals above.
constexpr tQxPopupFrontAppOps kTestLauncher = {&Qxgui_PopupMgr_IsAppRunning, &FrontApp, &UuidOf, &AppQueue};

// Runs the popup against a launcher the test controls. The starting state has no queue for the
// front application; TimerInFront changes that for the tests that need it.
class TimerHandOff : public ExpiredPopup {
protected:
    void SetUp() override {
        ExpiredPopup::SetUp();
        timer_queue_ = Qx_Vos_MsgQueueCreate("timerapp", 8, 24);
        ASSERT_GT(timer_queue_, 0);
        g_front = 127;
        g_front_queue = 0;
        Qxgui_PopupUtils_SetFrontAppOps(&kTestLauncher);
    }
    // The test launcher is taken out before the queue is deleted, so that no lookup during the
    // rest of the teardown can return a dead handle.
    void TearDown() override {
        Qxgui_PopupUtils_SetFrontAppOps(nullptr);
        Qx_Vos_MsgQueueDelete(timer_queue_);
        ExpiredPopup::TearDown();
    }
    // The timer application, installed once as a test package with its UUID.
    static uint8_t TimerIndex() {
        // Zero marks "not installed yet". Being static, the index outlives a single test, and
        // later tests in the same process reuse the installed package.
        static uint8_t index = 0;
        if (index == 0) {
            index = QxTestCompanion_InstallApp("000013ed-0000-4000-8000-0000005c0a93", "Timer");
        }
        return index;
    }
    // Sets the three things that must agree for the timer application to be reachable: its index
    // as the front application, its queue, and the running state in the popup manager.
    void TimerInFront() {
        uint8_t index = TimerIndex();
        ASSERT_NE(QXAPPID_INVALID, index);
        g_front = index;
        g_front_queue = timer_queue_;
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetAppRunning(true));
    }
    // The launches logged while f ran, as their first parameter.
    template <typename F>
    Strings LaunchesDuring(F f) {
        // Launches are read from the log. The mark ends just after the opening quote, so a line
        // ending in params: 'cd-1' yields cd-1. Launches of other applications do not match the
        // UUID in the mark.
        std::string log = LogDuring(f);
        Strings out;
        const std::string mark = "Fake launching app uuid 000013ed-0000-4000-8000-0000005c0a93 with params: '";
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            size_t start = at + mark.size();
            out.push_back(log.substr(start, log.find('\'', start) - start));
        }
        return out;
    }
    tQxVosMsgQueueHandle timer_queue_ = 0;
};

TEST_F(TimerHandOff, ResetWithAnotherExpiredTimerPausesIt) {
    ExpiredTimer(0, "One", 10000);
    ExpiredTimer(1, "Two", 20000);
    Expire(0, Now() - 1, kqx_alarm_event_timer_expired);
    Expire(1, Now(), kqx_alarm_event_timer_expired);
    ASSERT_EQ((std::vector<uint32_t>{3, 3}), Kinds());
    // With a second expired timer still waiting, resetting the first must not open the timer
    // application over it. The first is left paused in its slot and the second stays listed.
    Strings launches = LaunchesDuring([&] { Press("reset-button"); });
    EXPECT_TRUE(launches.empty());
    tQxCountdownTimerInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(0, &info));
    EXPECT_EQ(kqx_countdown_paused, info.state);
    EXPECT_EQ((std::vector<uint32_t>{3}), Kinds());
}

TEST_F(TimerHandOff, ResetWithTheTimerAppInFrontTellsItsQueue) {
    TimerInFront();
    ExpiredTimer(2);
    Expire(2, Now(), kqx_alarm_event_timer_expired);
    // Empties the queue after the expiry, so that the single message expected below is the one
    // sent by the press.
    QxTest_Drain(timer_queue_);
    Press("reset-button");
    std::vector<QxTestMsg> sent = QxTest_Drain(timer_queue_);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(kqx_msg_alarm, sent[0].type);
    EXPECT_EQ(3u, sent[0].subtype);
    // Offset 8 holds the timer's slot and offset 16 the kind of answer: 1 after a reset, and 2 in
    // the dismissal test that follows.
    EXPECT_EQ(2u, sent[0].As<uint32_t>(8));
    EXPECT_EQ(1u, sent[0].As<uint32_t>(16));
    EXPECT_FALSE(Shown());
}

TEST_F(TimerHandOff, DismissingWithTheTimerAppInFrontLetsItRemoveTheTimer) {
    TimerInFront();
    ExpiredTimer(3);
    Expire(3, Now(), kqx_alarm_event_timer_expired);
    QxTest_Drain(timer_queue_);
    // With the application in front, dismissing sends it a message and leaves the slot in use. The
    // popup must not free the slot as well, as it does for an ignored countdown.
    Press("primary-button");
    std::vector<QxTestMsg> sent = QxTest_Drain(timer_queue_);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(3u, sent[0].As<uint32_t>(8));
    EXPECT_EQ(2u, sent[0].As<uint32_t>(16));
    tQxCountdownTimerInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(3, &info));
    EXPECT_NE(kqx_countdown_uninitialized, info.state) << "the application frees it, not the popup";
}

TEST_F(TimerHandOff, ResetWithoutTheTimerAppLaunchesIt) {
    ExpiredTimer(2);
    Expire(2, Now(), kqx_alarm_event_timer_expired);
    // No timer application is in front here, so there is no queue to write to and the reset goes
    // through a launch with a parameter instead.
    Strings launches = LaunchesDuring([&] { Press("reset-button"); });
    EXPECT_EQ(Strings{"cd-1"}, launches);
    tQxCountdownTimerInfo info{};
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerGet(2, &info));
    EXPECT_NE(kqx_countdown_uninitialized, info.state) << "a reset timer is not freed";
}

// On a locked device the launch waits for the PIN: the expired popup stays queued with
// launch_pending set while the PIN pad is asked for. Either answer then closes the popup, but the
// launch happens only if the PIN was accepted.
TEST_F(TimerHandOff, LockedOpenButtonAsksForThePinFirst) {
    ExpiredTimer(1);
    Expire(1, Now(), kqx_alarm_event_timer_expired);
    Qxgui_PopupMgr_SetLocked(true);
    Strings launches = LaunchesDuring([&] { Press("secondary-button"); });
    EXPECT_TRUE(launches.empty());
    ASSERT_TRUE(Shown());
    EXPECT_EQ(1u, Expired()->launch_pending);
    EXPECT_TRUE(Queued(kqx_popup_pin_pad));
    uint8_t proceed = 0;
    // The result starts at 3, a value the checks do not expect, so the 0 below proves that the
    // popup wrote it when it took the answer.
    tQxPopupShowRecord answer{kqx_popup_pin_pad, 255, 0, &proceed, 3};
    launches = LaunchesDuring([&] {
        (void)Notice(kqx_popup_op_live_show, 21, 4, &answer);
        Settle();
    });
    EXPECT_EQ(0u, answer.result);
    EXPECT_TRUE(launches.empty()) << "a failed PIN opens nothing";
    EXPECT_FALSE(Shown());

    // Second round with the same timer slot. The lock is still set, so the button must ask for the
    // PIN again.
    ExpiredTimer(1);
    Expire(1, Now(), kqx_alarm_event_timer_expired);
    Press("secondary-button");
    // The record points at this variable, so changing it changes the answer that is delivered; the
    // result field has to be put back by hand.
    proceed = 1;
    answer.result = 3;
    launches = LaunchesDuring([&] {
        (void)Notice(kqx_popup_op_live_show, 21, 4, &answer);
        Settle();
    });
    EXPECT_EQ(Strings{""}, launches);
}

// No button was pressed, so no launch is pending when the PIN answer arrives. The popup writes 18
// as the result instead of 0 and stays up for its real answer.
TEST_F(TimerHandOff, AnAnswerNobodyWaitsForIsRefused) {
    ExpiredTimer(1);
    Expire(1, Now(), kqx_alarm_event_timer_expired);
    uint8_t proceed = 1;
    tQxPopupShowRecord answer{kqx_popup_pin_pad, 255, 0, &proceed, 3};
    (void)Notice(kqx_popup_op_live_show, 21, 4, &answer);
    EXPECT_EQ(18u, answer.result);
    EXPECT_TRUE(Shown());
}

}  // namespace

namespace {

// The item needs no fixture, since the kind is worked out from its fields alone. Type 4 is the
// first value out of range. EXPECT_DEATH runs the call in a child process and matches the source
// file's name in its error output, so dying for a reason elsewhere would not pass.
TEST(ExpiredKinds, AnAlertTypeAboveThreeEndsTheProcess) {
    tQxExpiredItem item{};
    item.alarm.id = QxAlarm_MakeId(1, 1);
    item.alarm.alert_type = 4;
    EXPECT_DEATH((void)Qxgui_PopupExpired_Kind(&item), "qx_popup_expired.cpp");
}

}  // namespace
