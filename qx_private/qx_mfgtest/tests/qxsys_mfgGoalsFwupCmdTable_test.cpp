// The console's "goals" menu over the real goals model, and the "fwup" menu over
// the firmware-update progress.
#include <gtest/gtest.h>

#include <string>

#include "qx_private/qx_gui/qx_gui_fwup.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_system/tests/qx_alarm_test_env.h"
#include "tests/support/qx_test_mftest.h"

namespace {

// Runs the "goals" menu against the real goals model and the "fwup" menu against the firmware
// update progress, comparing the printed records. For goals the effect is also read back through
// the model's own functions, and a second Init reloads it from the key-value store to prove that
// the change was saved. The fwup lines act on one shared progress, which "stat" prints after each
// step, so their order matters.
const std::string kPass = "*hdr,result|*dat,PASS\r\n";

std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }

std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }

class MfgGoals : public testing::Test {
protected:
    void SetUp() override {
        alarmtest::InitPlatformOnce();
        // A fixed time keeps the goal states independent of the day and hour at which the test
        // runs.
        FakeClock_Install(alarmtest::Monday0600(), 0);
        // Goals_Init loads what was saved, so the record of an earlier test has to be deleted
        // before it.
        Qx_Kv_Delete(alarmtest::SystemStore(), kqx_kv_key_goals);
        ASSERT_EQ(kqx_ok, Qxsys_Goals_Init());
    }
    void TearDown() override { FakeClock_Uninstall(); }
};

TEST_F(MfgGoals, GoalNumbersOutsideTheSevenAreRefused) {
    // Valid numbers are 0 to 6. The lines try both sides of that range, and "set" refuses the goal
    // number even though its threshold is usable.
    const std::string invalid = "*hdr,INVALID GOAL|*dat,Check qxpub_goals\r\n" + Fail(2);
    for (const char* line :
         {"goals act 7", "goals get 7", "goals getState -1", "goals getProgress 9", "goals set 7 5000"}) {
        EXPECT_EQ(invalid, Console(line)) << line;
    }
}

// Goal 6 is weekly and cannot be the active daily goal: the refusal is reported
// and nothing changes.
TEST_F(MfgGoals, ActivationReportsTheModelsAnswer) {
    // Goal 1 must start inactive, or the later "in progress" would not prove that "act 1" changed
    // it.
    EXPECT_EQ(kqx_goal_inactive, Qxpub_Goals_GetState(kqx_goal_calorie));
    EXPECT_EQ(Fail(1), Console("goals act 6"));
    EXPECT_EQ("*hdr,State|*dat,kqx_goal_inactive\r\n" + kPass, Console("goals getState 1"));
    EXPECT_EQ(kPass, Console("goals act 1"));
    EXPECT_EQ("*hdr,State|*dat,kqx_goal_in_progress\r\n" + kPass, Console("goals getState 1"));
    EXPECT_EQ("*hdr,PrimaryGoal|*dat,kqx_goal_calorie\r\n" + kPass, Console("goals getPrimary"));
    // Saved: a fresh load keeps the active goal.
    ASSERT_EQ(kqx_ok, Qxsys_Goals_Init());
    EXPECT_EQ(kqx_goal_in_progress, Qxpub_Goals_GetState(kqx_goal_calorie));
}

TEST_F(MfgGoals, SetChangesOneThresholdAndKeepsItsState) {
    // Read before the change, so the test compares with whatever the model starts from and not
    // with fixed defaults.
    const uint32_t steps_state = Qxpub_Goals_GetState(kqx_goal_step);
    const uint32_t calories = Qxpub_Goals_GetThreshold(kqx_goal_calorie);
    EXPECT_EQ(kPass, Console("goals set 0 5000"));
    EXPECT_EQ("*hdr,Threshold|*dat,5000\r\n" + kPass, Console("goals get 0"));
    EXPECT_EQ(steps_state, Qxpub_Goals_GetState(kqx_goal_step));
    EXPECT_EQ(calories, Qxpub_Goals_GetThreshold(kqx_goal_calorie));
    ASSERT_EQ(kqx_ok, Qxsys_Goals_Init());
    EXPECT_EQ(5000u, Qxpub_Goals_GetThreshold(kqx_goal_step));
    EXPECT_EQ(kPass, Console("goals update"));
}

// The transfer fills the bar to half (50 of 100 shows 25); success fills it.
TEST(MfgFwup, SimulatedUpdateEndsInItsState) {
    // Each message sent is logged at info level; only the menu's own lines matter here.
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Warning);
    // These rows print nothing on success, not even a result record, so an empty answer is the
    // expected one.
    EXPECT_EQ("", Console("fwup start"));
    EXPECT_EQ("*hdr,Current percent,State|*dat,0,In progress\r\n", Console("fwup stat"));
    EXPECT_EQ("", Console("fwup progress 50"));
    EXPECT_EQ("*hdr,Current percent,State|*dat,25,In progress\r\n", Console("fwup stat"));
    EXPECT_EQ("", Console("fwup end 3"));
    EXPECT_EQ("*hdr,Current percent,State|*dat,100,Success\r\n", Console("fwup stat"));
    // Code 2 means still in progress, so it cannot end an update. The row lists the codes and
    // fails, and the next "stat" shows that the earlier success was kept.
    EXPECT_EQ(
        "*hdr,Index not a complete code!|*dat,2\r\n"
        "*hdr,In progress|*dat,2\r\n"
        "*hdr,Success|*dat,3\r\n"
        "*hdr,Invalid|*dat,4\r\n"
        "*hdr,Failure|*dat,5\r\n" +
            Fail(1),
        Console("fwup end 2"));
    EXPECT_EQ("*hdr,Current percent,State|*dat,100,Success\r\n", Console("fwup stat"));
    EXPECT_EQ("", Console("fwup end 5"));
    // Ending with a failure changes the state but does not move the bar back from 100.
    EXPECT_EQ("*hdr,Current percent,State|*dat,100,Failure\r\n", Console("fwup stat"));
}

}  // namespace
