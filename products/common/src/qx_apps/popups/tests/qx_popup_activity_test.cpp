// The activity popups in the popup manager with their shipped views and the
// fake clock: the reminder to move and its refusals, the perfect-day arcs, the
// active-zone-minutes nudge and run detection with its automatic start.
#include <gtest/gtest.h>

#include <cstdio>

#include "products/common/src/qx_apps/popups/tests/qx_popups_shortcut_env.h"
#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"

namespace {

// Drives the popups by routing messages as the system would, then reads back the queue, the view's
// texts and values, the vibration and the logged events. The expected numbers rest on the
// simulated hour that SetUp picks.
class Activity : public ShortcutPopups {
protected:
    void SetUp() override {
        ShortcutPopups::SetUp();
        // Scenario 0: 123 steps of 250 this hour, 5 hours met.
        for (int i = 0; i < 3 && Qxsys_HourlyActivity_GetHoursMet() != 5; ++i) {
            (void)Qxsys_HourlyActivity_CycleSimScenario();
        }
        // The loop gives up after three changes of scenario, so this stops the test here if the
        // wanted one never came.
        ASSERT_EQ(5u, Qxsys_HourlyActivity_GetHoursMet());
    }
    void TearDown() override {
        // The three conditions refuse the reminder, so they are cleared here too, for a test that
        // stopped at an ASSERT before it could do so itself.
        Qxgui_PopupMgr_SetOffWrist(false);
        Qxgui_PopupMgr_SetExerciseInProgress(false);
        Qxgui_PopupMgr_SetSleepDetected(false);
        ShortcutPopups::TearDown();
    }
    // The clock moves on and the manager's wake timer runs its deadline pass.
    void Wait(uint32_t ms) {
        // Advancing only moves the fake clock. The timer message has to be handed to the manager
        // on its loop for passed deadlines to take effect, and Settle then lets the resulting work
        // finish.
        Advance(ms);
        InLoop([] { (void)Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, kQxPopupWakeSubtype, nullptr); });
        Settle();
    }
    std::string Copy(uint8_t id) { return Text(id, "copy", "popup"); }
};

TEST_F(Activity, TheReminderIsRefusedOffWristExercisingOrAsleep) {
    const struct {
        eQxStatus (*set)(bool);
        // The subtype expected in the logged event, which tells the refusals apart; it doesn't
        // follow the order of the table.
        uint32_t value;
    } cases[] = {{&Qxgui_PopupMgr_SetOffWrist, 1},
                 {&Qxgui_PopupMgr_SetExerciseInProgress, 3},
                 {&Qxgui_PopupMgr_SetSleepDetected, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Emptied for each case, so that the count of one below covers this refusal alone.
        logged_events().clear();
        ASSERT_EQ(kqx_ok, c.set(true));
        Route(48, 0, nullptr);
        EXPECT_FALSE(Queued(kqx_popup_rtm));
        ASSERT_EQ(1u, logged_events().size());
        EXPECT_EQ(45u, logged_events()[0].id);
        EXPECT_EQ(c.value, logged_events()[0].subtype);
        // Switched off again so that the next case is refused for its own condition.
        ASSERT_EQ(kqx_ok, c.set(false));
    }
}

TEST_F(Activity, TheAlertShowsTheHoursProgressAndWhatIsLeft) {
    Route(48, 0, nullptr);
    ASSERT_TRUE(Queued(kqx_popup_rtm));
    EXPECT_EQ("rtm-alert", ViewId(kqx_popup_rtm));
    EXPECT_EQ(6u, Qxsys_Vibration_LastPattern());
    // 123 of 250 steps is 49.2 percent, shown as the whole number 49; the text below counts what
    // is left, 250 - 123 = 127.
    EXPECT_EQ(49, Value(kqx_popup_rtm, "progress-dial", "popup"));
    EXPECT_EQ("steps:127:many", Copy(kqx_popup_rtm));
    uint32_t left = Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_rtm));
    EXPECT_GT(left, 0u);
    EXPECT_LE(left, 10000u) << "shown, the reminder stays ten seconds";
}

TEST_F(Activity, TheGoalMetViewFillsTheDial) {
    // The subtype alone selects this view: the simulated hour still stands at 123 steps, yet the
    // dial reads 100 and the text 250/250.
    Route(48, 1, nullptr);
    ASSERT_EQ("rtm-goal-met", ViewId(kqx_popup_rtm));
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    EXPECT_EQ(100, Value(kqx_popup_rtm, "progress-dial", "popup"));
    EXPECT_EQ("250/250", Copy(kqx_popup_rtm));
}

TEST_F(Activity, APerfectDayOfFiveHoursShowsFiveArcs) {
    Route(48, 2, nullptr);
    ASSERT_EQ("rtm-perfect-day", ViewId(kqx_popup_rtm));
    EXPECT_EQ("5/5", Copy(kqx_popup_rtm));
    // The view has 14 arcs and the five hours share the circle: 360 / 5 = 72 degrees each, so the
    // arcs start at 0, 72, 144, 216 and 288. Each sweeps 58 degrees, which leaves a gap of 14
    // before the next.
    for (int i = 0; i < 14; ++i) {
        char arc[32];
        std::snprintf(arc, sizeof(arc), "hourly-arcs/arc[%d]", i);
        SCOPED_TRACE(arc);
        if (i < 5) {
            EXPECT_EQ(std::to_string(72 * i), Attribute(kqx_popup_rtm, "progress-dial", "start-angle", arc));
            EXPECT_EQ("58", Attribute(kqx_popup_rtm, "progress-anim", "to", arc));
        } else {
            // Skips the 12 characters of "hourly-arcs/", leaving a name such as "arc[5]", since
            // here the parent is passed separately.
            EXPECT_EQ("none", Attribute(kqx_popup_rtm, arc + 12, "display", "hourly-arcs"));
        }
    }
}

TEST_F(Activity, AnUnknownReminderKindIsDiscarded) {
    // The kinds 0, 1 and 2 each have a view; 3 is the first value past them.
    Route(48, 3, nullptr);
    EXPECT_FALSE(Queued(kqx_popup_rtm));
}

TEST_F(Activity, TheNudgeCelebrationShowsItsOwnView) {
    tQxAzmNudge nudge{};
    nudge.kind = 3;
    Route(kqx_msg_azm_nudge, 0, &nudge);
    ASSERT_TRUE(Queued(kqx_popup_azm_nudge));
    EXPECT_EQ("celebrate-azm", ViewId(kqx_popup_azm_nudge));
    EXPECT_EQ(1u, Qxsys_Vibration_LastPattern());
    // 59 s and then 1 s more add up to exactly 60 s, which pins the end from both sides.
    Wait(59000);
    EXPECT_TRUE(Queued(kqx_popup_azm_nudge));
    Wait(1000);
    EXPECT_FALSE(Queued(kqx_popup_azm_nudge)) << "a minute later it goes";
}

TEST_F(Activity, TheNudgeFillsItsDialAndTexts) {
    tQxAzmNudge nudge{};
    nudge.kind = 0;
    nudge.first = 12;
    nudge.middle = 3;
    nudge.percent = 40;
    nudge.second = 30;
    Route(kqx_msg_azm_nudge, 0, &nudge);
    ASSERT_EQ("azm-nudge", ViewId(kqx_popup_azm_nudge));
    EXPECT_EQ(6u, Qxsys_Vibration_LastPattern());
    EXPECT_EQ(40, Value(kqx_popup_azm_nudge, "dial"));
    // The numbers stand in the order first (12), middle (3), second (30), with a piece of text
    // before, between and after them.
    EXPECT_EQ("NO TRANS12NO TRANS3NO TRANS30NO TRANS", Text(kqx_popup_azm_nudge, "secondary-info"));
}

TEST_F(Activity, TheNudgeIsSilentWithDoNotDisturb) {
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDndMode(true));
    // Zero-filled, so its kind is 0, the one that plays pattern 6 in the test above when do not
    // disturb is off.
    tQxAzmNudge nudge{};
    Route(kqx_msg_azm_nudge, 0, &nudge);
    EXPECT_TRUE(Queued(kqx_popup_azm_nudge));
    EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDndMode(false));
}

TEST_F(Activity, RunDetectionOnFirstUseNeverStartsTheExerciseItself) {
    Put(kqx_system_setting_runDetectFirstUse, 1);
    Route(kqx_msg_exercise_detect, 16, nullptr);
    ASSERT_TRUE(Queued(kqx_popup_run_detect));
    EXPECT_EQ("first", Text(kqx_popup_run_detect, "text", "primary-copy"));
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    // One second past the minute after which a later detection starts the exercise, so an
    // automatic start would have shown by now.
    Wait(61000);
    EXPECT_TRUE(shortcut_launches().empty());
}

TEST_F(Activity, RunDetectionStartsTheExerciseAfterAMinute) {
    Put(kqx_system_setting_runDetectFirstUse, 0);
    Route(kqx_msg_exercise_detect, 16, nullptr);
    ASSERT_TRUE(Queued(kqx_popup_run_detect));
    EXPECT_EQ("again", Text(kqx_popup_run_detect, "text", "primary-copy"));
    Wait(59000);
    EXPECT_TRUE(shortcut_launches().empty());
    Wait(1000);
    ASSERT_EQ(1u, shortcut_launches().size());
    EXPECT_EQ("000013f2-0000-4000-8000-0000005c0a93", shortcut_launches()[0].uuid);
    EXPECT_EQ("autorun", shortcut_launches()[0].first);
    // An automatic start carries flag 0, where the start button's launch carries 2.
    EXPECT_EQ(0u, shortcut_launches()[0].flag);
    EXPECT_FALSE(Queued(kqx_popup_run_detect));
}

TEST_F(Activity, RunDetectionEndsWithTheDetection) {
    // Subtype 16 announces a detected run and opens the popup; subtype 4 ends the detection and
    // takes it away.
    Route(kqx_msg_exercise_detect, 16, nullptr);
    ASSERT_TRUE(Queued(kqx_popup_run_detect));
    Route(kqx_msg_exercise_detect, 4, nullptr);
    EXPECT_FALSE(Queued(kqx_popup_run_detect));
    Route(kqx_msg_exercise_detect, 4, nullptr);
    EXPECT_FALSE(Queued(kqx_popup_run_detect)) << "an end alone opens nothing";
}

TEST_F(Activity, TheStartButtonLaunchesAndALaunchThatFailsKeepsThePopup) {
    const struct {
        eQxStatus answer;
        bool kept;
    } cases[] = {{kqx_ok, false}, {kqx_not_available, false}, {kqx_error, true}};
    // Only kqx_error keeps the popup up. An answer of kqx_not_available closes it just as a
    // successful launch does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        shortcut_launches().clear();
        shortcut_launch_answer() = c.answer;
        Route(kqx_msg_exercise_detect, 16, nullptr);
        Activate(kqx_popup_run_detect, "start-run-button");
        ASSERT_EQ(1u, shortcut_launches().size());
        EXPECT_EQ(2u, shortcut_launches()[0].flag);
        EXPECT_EQ(c.kept, Queued(kqx_popup_run_detect));
        // Removes the popup that the failing case keeps, so that no case starts with one already
        // queued.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
    }
}

}  // namespace
