// The settings scheduler under the fake clock (UTC), with the switcher's
// settings copy, the real switcher store and the popup manager: the window
// rule, the boundaries, the user's locks, schedule changes and the "set by"
// states kept in the store.
#include "products/common/src/qx_apps/switcher/settings_scheduler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/qx_apps/switcher/switcher_settings.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_timers.h"

namespace {

// Base of every fake time in the fixture. It is a midnight only in UTC, so At() can add a plain
// second of the day to it; SetUp fixes TZ to UTC for that reason.
constexpr int64_t kMidnight = 1699920000;  // 2023-11-14 00:00:00 UTC
constexpr uint32_t H(uint32_t h, uint32_t m = 0, uint32_t s = 0) { return h * 3600 + m * 60 + s; }

// The start belongs to the window and the end does not. Equal times make an empty window, not a
// full day, and a start later than the end runs over midnight: 23:00-07:00 holds 23:00 and 01:00
// but not 07:00. An end of 0 is midnight, so 22:00-0 holds 23:30 and not 00:30.
TEST(SchedulerWindow, MembershipFollowsTheWindowRule) {
    struct Case {
        uint32_t start, end, t;
        bool inside;
    } cases[] = {
        {H(7), H(7), H(7), false},   {H(7), H(7), H(12), false},  {H(7), H(7), H(3), false},
        {H(22), 0, H(23, 30), true}, {H(22), 0, H(0, 30), false}, {H(22), 0, H(22), true},
        {H(23), H(7), H(23), true},  {H(23), H(7), H(1), true},   {H(23), H(7), H(7), false},
        {H(23), H(7), H(12), false}, {H(8), H(17), H(8), true},   {H(8), H(17), H(17), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.inside, Switcher_Scheduler_InWindow(c.start, c.end, c.t))
            << c.start << "-" << c.end << " at " << c.t;
    }
}

// Drives the scheduler by hand. A test writes settings with Sleep() or Aod(), sets the clock with
// At(), calls Init() once, and from then on follows each clock or settings change with Expire(),
// TimeChange() or Notice(). Writing a setting updates the store and the switcher's copy but does
// not tell the scheduler; only Notice() does. Entry 0 of set_by belongs to sleep mode (logged as
// 45) and entry 1 to always-on (logged as 36). The values seen here are 0 after the scheduler's
// own write, 1 for the scheduler and 2 for the user.
class SettingsScheduler : public PopupsEnv {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        PopupsEnv::SetUp();
        Qx_DebugLog_SetLevel(0);
        tQxHandle kv = 0;
        // The saved switcher record goes before SwitcherStore_OnCreate runs, so "set by" states or
        // the popup flag from an earlier test cannot leak in. The delete's result is ignored
        // because there may be no record yet.
        ASSERT_EQ(kqx_ok, Qx_Kv_Open(kqx_kv_store_system, &kv));
        (void)Qx_Kv_Delete(kv, kSwitcherStoreKey);
        (void)Qx_Kv_Close(kv);
        SwitcherStore_OnCreate(nullptr);
        context_.settings_h = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
        ASSERT_GT(context_.settings_h, 0);
        ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&timer_, queue_, 128));
        // Both schedules start disabled, so a test that enables one sees boundaries from that one
        // alone. loaded_ is still false here, so these calls only write the settings.
        Sleep(false, false, H(23), H(7));
        Aod(false, false, H(23), H(7));
    }
    void TearDown() override {
        (void)Qx_Vos_TimerDisable(timer_);
        (void)Qx_Vos_TimerDelete(timer_);
        // The switcher's copy is unloaded while the settings handle in context_ is still open.
        Switcher_Settings_Unload();
        (void)Qx_SettingsMgr_Close(context_.settings_h);
        SwitcherStore_Close(nullptr);
        PopupsEnv::TearDown();
        Qx_DebugLog_SetLevel(20);
    }
    // The settings as the user or the settings app writes them; the change
    // reaches the switcher's copy as its message would.
    void Sleep(bool on, bool enabled, uint32_t start, uint32_t end) {
        // Word 0 is the current state, word 1 the schedule switch, and words 3 and 4 the window in
        // seconds of the day, so 23:00 is stored as 82800.
        const uint32_t words[5] = {on ? 1u : 0u, enabled ? 1u : 0u, 0, start, end};
        Put(kqx_system_setting_sleepmode_enabled, words, sizeof(words));
    }
    // Off hours from off_start to off_end.
    void Aod(bool on, bool enabled, uint32_t off_start, uint32_t off_end) {
        // Word 0 is the current state, word 6 the off-hours switch, and words 7 and 8 the window.
        // Its sense is the reverse of sleep mode's: inside the window the scheduler wants this
        // setting off.
        const uint32_t words[10] = {on ? 1u : 0u, 0, 1, 1, 5, 3, enabled ? 1u : 0u, off_start, off_end, 0};
        Put(kqx_system_setting_aod_enabled, words, sizeof(words));
    }
    void Put(uint16_t id, const void* words, uint32_t size) {
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(id, words, size));
        // Before Init() there is no loaded copy to update; Switcher_Settings_Load picks up the
        // earlier writes.
        if (loaded_) {
            (void)Switcher_Settings_HandleMessage(&context_, kqx_msg_settings, 0, &id);
        }
    }
    // The day counts from kMidnight: At(H(7), 1) gives 1699920000 + 86400 + 25200 = 1700031600,
    // the next morning at 07:00.
    void At(uint32_t second_of_day, uint32_t day = 0) { FakeClock_Set(kMidnight + day * 86400 + second_of_day, 0); }
    // Clock and settings must be in place first, because initialisation may already switch a
    // setting: started at 00:30 inside a 23:00-07:00 window, it turns sleep mode on. The copy is
    // loaded before the scheduler starts.
    void Init() {
        Switcher_Settings_Load(&context_);
        loaded_ = true;
        ASSERT_EQ(kqx_ok, settings_scheduler_Initialize(timer_, &state_));
        ExpectStored();
    }
    // The change notice of a setting, as the switcher's message hands it on.
    std::string Notice(uint16_t id) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(kqx_ok, settings_scheduler_HandleSettingsChange(id, timer_, &state_));
        ExpectStored();
        return testing::internal::GetCapturedStdout();
    }
    std::string Expire() {
        testing::internal::CaptureStdout();
        EXPECT_EQ(kqx_ok, settings_scheduler_HandleTimerExpiration(timer_, &state_));
        ExpectStored();
        return testing::internal::GetCapturedStdout();
    }
    std::string TimeChange() {
        testing::internal::CaptureStdout();
        EXPECT_EQ(kqx_ok, settings_scheduler_HandleTimeChange(timer_, &state_));
        ExpectStored();
        return testing::internal::GetCapturedStdout();
    }
    // Milliseconds until the scheduler's timer fires; -1 when it is not armed.
    int64_t Remaining() {
        for (const QxTestTimer& t : QxTest_ArmedTimers()) {
            if (t.id == timer_) {
                // The signed cast turns an overdue timer into a negative number instead of a huge
                // one. The longest wait, a day of 86400000 ms, fits easily.
                return static_cast<int32_t>(t.due_ms - Qx_Vos_GetTicksMs());
            }
        }
        return -1;
    }
    // Every entry point leaves both states in store field 7, entry 0 first.
    void ExpectStored() {
        uint8_t bytes[8] = {};
        ASSERT_EQ(kqx_ok, SwitcherStore_Get(kswitcher_store_scheduler_set_by, bytes, sizeof(bytes)));
        uint32_t stored[2] = {};
        std::memcpy(stored, bytes, sizeof(bytes));
        EXPECT_EQ(state_.set_by[0], stored[0]);
        EXPECT_EQ(state_.set_by[1], stored[1]);
    }
    uint8_t PopupShownFlag() {
        // Starts at a value that is neither 0 nor 1, so a read that fills in nothing cannot pass
        // for a real flag.
        uint8_t shown = 0xFF;
        EXPECT_EQ(kqx_ok, SwitcherStore_Get(kswitcher_store_aod_off_hours_shown, &shown, 1));
        return shown;
    }

    tQxGuiAppContext context_{};
    uint32_t timer_ = 0;
    tSettingsSchedulerState state_{};
    // Set by Init(); decides whether Put() also passes the change to the switcher's copy.
    bool loaded_ = false;
};

bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

TEST_F(SettingsScheduler, ElevenOClockBoundarySwitchesBothAndShowsTheOffHoursPopupOnce) {
    Sleep(false, true, H(23), H(7));
    Aod(true, true, H(23), H(7));
    At(H(22, 59, 50));
    Init();
    EXPECT_EQ(10000, Remaining());

    At(H(23));
    Expire();
    EXPECT_TRUE(Switcher_Settings_IsSleepModeOn());
    EXPECT_FALSE(Switcher_Settings_IsAodOn());
    // Queued at once; its view is another module's and not shipped to this test.
    EXPECT_TRUE(Queued(30));
    EXPECT_EQ(1, PopupShownFlag());
    // The scheduler's own write leaves 0, which marks the coming change notice as its own; that
    // notice then moves the state to 1. Sleep mode switched while the state is 1 is put down to
    // the user instead.
    EXPECT_EQ(0u, state_.set_by[0]);
    EXPECT_EQ(0u, state_.set_by[1]);
    EXPECT_TRUE(Has(Notice(kqx_system_setting_sleepmode_enabled), "Schedule 45 set by scheduler"));
    EXPECT_TRUE(Has(Notice(kqx_system_setting_aod_enabled), "Schedule 36 set by scheduler"));
    EXPECT_EQ(1u, state_.set_by[0]);
    EXPECT_EQ(1u, state_.set_by[1]);
    EXPECT_EQ(8 * 3600 * 1000, Remaining());

    // Clears the first popup from the queue, so the check on the second evening can only see a
    // newly queued one.
    Settle();
    ASSERT_FALSE(Queued(30));
    At(H(7), 1);
    Expire();
    EXPECT_FALSE(Switcher_Settings_IsSleepModeOn());
    EXPECT_TRUE(Switcher_Settings_IsAodOn());
    Notice(kqx_system_setting_sleepmode_enabled);
    Notice(kqx_system_setting_aod_enabled);
    EXPECT_EQ(16 * 3600 * 1000, Remaining());

    At(H(23), 1);
    Expire();
    EXPECT_FALSE(Switcher_Settings_IsAodOn());
    EXPECT_FALSE(Queued(30));
}

TEST_F(SettingsScheduler, LateTimerKeepsTheNextBoundaryWhereTheDayPutsIt) {
    Sleep(false, true, H(23), H(7));
    At(H(22, 59, 50));
    Init();
    At(H(23, 0, 30));
    Expire();
    // The wait is measured from the actual time to 07:00, 28770 seconds. A fixed eight hours from
    // the late expiry would drift to 07:00:30.
    EXPECT_EQ((8 * 3600 - 30) * 1000, Remaining());
}

TEST_F(SettingsScheduler, SleepModeTurnedOffByHandStaysOffUntilTheMorningBoundary) {
    Sleep(false, true, H(23), H(7));
    At(H(0, 30));
    Init();
    EXPECT_TRUE(Switcher_Settings_IsSleepModeOn());
    // Settles the scheduler's own switch-on as state 1, so that the switch-off at 01:00 counts as
    // the user's.
    Notice(kqx_system_setting_sleepmode_enabled);

    At(H(1));
    Sleep(false, true, H(23), H(7));
    EXPECT_TRUE(Has(Notice(kqx_system_setting_sleepmode_enabled), "Schedule 45 set by user"));
    EXPECT_EQ(2u, state_.set_by[0]);

    At(H(2));
    // 02:00 is inside the window but not a boundary, so the user's choice holds and only the wait
    // to 07:00 is renewed.
    EXPECT_TRUE(Has(TimeChange(), "Schedule 45 change ignored as last changed by user and not boundary."));
    EXPECT_FALSE(Switcher_Settings_IsSleepModeOn());
    EXPECT_EQ(5 * 3600 * 1000, Remaining());

    At(H(7));
    EXPECT_TRUE(Has(Expire(), "Schedule 45 already in correct state"));
    EXPECT_FALSE(Switcher_Settings_IsSleepModeOn());
    // At 07:00 the schedule wants sleep mode off and it is off already. Nothing is written, yet
    // the state returns to 1, which ends the user's hold and lets 23:00 switch it on again.
    EXPECT_EQ(1u, state_.set_by[0]);

    At(H(23));
    Expire();
    EXPECT_TRUE(Switcher_Settings_IsSleepModeOn());
}

TEST_F(SettingsScheduler, AodSwitchedOffInItsOnHoursStaysLockedOff) {
    const uint8_t set_by_scheduler[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    // Stored before Init(), so the scheduler starts from saved states; each entry is four bytes,
    // lowest byte first.
    ASSERT_EQ(kqx_ok, SwitcherStore_Set(kswitcher_store_scheduler_set_by, set_by_scheduler, 8));
    Aod(true, true, H(23), H(7));
    At(H(11));
    Init();
    EXPECT_EQ(1u, state_.set_by[1]);

    At(H(12));
    // Noon lies outside the off hours, so switching off here goes against the schedule and locks
    // the setting.
    Aod(false, true, H(23), H(7));
    const std::string log = Notice(kqx_system_setting_aod_enabled);
    EXPECT_TRUE(Has(log, "Schedule 36 set by user"));
    EXPECT_TRUE(Has(log, "AOD Setting is LOCKED (off-hours will have no effect)"));

    At(H(23));
    EXPECT_TRUE(Has(Expire(), "Schedule 36 already in correct state"));
    EXPECT_FALSE(Switcher_Settings_IsAodOn());
    At(H(7), 1);
    EXPECT_TRUE(Has(Expire(), "AOD setting NOT CHANGED (locked by user)"));
    EXPECT_FALSE(Switcher_Settings_IsAodOn());
    // Unlike sleep mode's hold, this lock outlasts both boundaries. Only switching the setting on
    // by hand releases it below, and that gives state 1, not 2.
    EXPECT_EQ(2u, state_.set_by[1]);

    At(H(8), 1);
    Aod(true, true, H(23), H(7));
    EXPECT_TRUE(Has(Notice(kqx_system_setting_aod_enabled), "AOD Setting is NOT LOCKED"));
    EXPECT_EQ(1u, state_.set_by[1]);
}

TEST_F(SettingsScheduler, AodSwitchedOffInItsOffHoursIsNotALock) {
    Aod(true, true, H(23), H(7));
    At(H(22));
    Init();
    At(H(23));
    Expire();
    EXPECT_FALSE(Switcher_Settings_IsAodOn());
    Notice(kqx_system_setting_aod_enabled);
    At(H(23, 30));
    Aod(true, true, H(23), H(7));
    EXPECT_TRUE(Has(Notice(kqx_system_setting_aod_enabled), "AOD Setting is NOT LOCKED"));
    At(H(23, 45));
    // At 23:45 the schedule wants the setting off too, so the user's switch-off agrees with it,
    // makes no lock, and 07:00 turns the setting on.
    Aod(false, true, H(23), H(7));
    EXPECT_TRUE(Has(Notice(kqx_system_setting_aod_enabled), "AOD Setting is NOT LOCKED"));
    At(H(7), 1);
    Expire();
    EXPECT_TRUE(Switcher_Settings_IsAodOn());
}

TEST_F(SettingsScheduler, AodFoundOffAtStartCountsAsTheUsers) {
    Aod(false, true, H(23), H(7));
    At(H(12));
    Init();
    // With no saved states, a setting found off at noon, when the schedule wants it on, is taken
    // as the user's choice and left off.
    EXPECT_EQ(2u, state_.set_by[1]);
    EXPECT_FALSE(Switcher_Settings_IsAodOn());
}

TEST_F(SettingsScheduler, ScheduleChangesRearmOrStopTheTimer) {
    Sleep(false, true, H(23), H(7));
    At(H(20));
    Init();
    EXPECT_EQ(3 * 3600 * 1000, Remaining());

    Sleep(false, true, H(21), H(7));
    EXPECT_TRUE(Has(Notice(kqx_system_setting_sleepmode_enabled), "Expiration after 3600 seconds"));
    EXPECT_EQ(3600 * 1000, Remaining());
    EXPECT_FALSE(Switcher_Settings_IsSleepModeOn());

    // A start moved before now puts the watch inside its window at once.
    Sleep(false, true, H(19), H(7));
    Notice(kqx_system_setting_sleepmode_enabled);
    EXPECT_TRUE(Switcher_Settings_IsSleepModeOn());
    // The next boundary is now the end of the window: 20:00 to 07:00 is 11 hours.
    EXPECT_EQ(11 * 3600 * 1000, Remaining());

    // The other schedule is disabled since SetUp, so this leaves no boundary to wait for.
    Sleep(true, false, H(19), H(7));
    EXPECT_TRUE(Has(Notice(kqx_system_setting_sleepmode_enabled), "Disabling timer"));
    EXPECT_EQ(-1, Remaining());
}

TEST_F(SettingsScheduler, OnlyTheTwoScheduledSettingsCanBeApplied) {
    uint32_t set_by = 1;
    EXPECT_EQ(kqx_error, Switcher_Scheduler_Apply(kqx_system_setting_dnd_enabled, &set_by, true, true));
    // A refused setting must leave the caller's state as it was.
    EXPECT_EQ(1u, set_by);
}

TEST_F(SettingsScheduler, OtherSettingsOnlySaveTheStates) {
    Sleep(false, true, H(23), H(7));
    At(H(12));
    Init();
    const tSettingsSchedulerState before = state_;
    Notice(kqx_system_setting_dnd_enabled);
    EXPECT_EQ(before.set_by[0], state_.set_by[0]);
    EXPECT_EQ(before.set_by[1], state_.set_by[1]);
    EXPECT_EQ(before.next_expiry, state_.next_expiry);
    EXPECT_EQ(11 * 3600 * 1000, Remaining());
}

// A zeroed state has never been through settings_scheduler_Initialize, and both handlers end the
// process on it. Each EXPECT_DEATH runs its call in a child process, so the second check still
// runs, and its pattern is matched against the child's error output.
TEST(SettingsSchedulerDeath, EntryPointsBeforeInitialisationEndTheProcess) {
    tSettingsSchedulerState fresh{};
    EXPECT_DEATH(settings_scheduler_HandleTimeChange(0, &fresh), "settings_scheduler");
    EXPECT_DEATH(settings_scheduler_HandleSettingsChange(45, 0, &fresh), "settings_scheduler");
}

}  // namespace
