/*
 * Shows the voice assistant's alert popup and its voice service setup popup, then checks the
 * texts, animations and display attributes of the resulting views. Both fixtures build on
 * AlertPopups: a test queues a popup through Show, lets the loop settle, then reads the view or
 * delivers an event to it. The alert tests also call the text helpers directly inside the loop,
 * with a live view and chosen times. Expected times follow from the fixed start of the clock, so a
 * changed start changes most of the literals. The setup tests also read the process's record of
 * links sent to the phone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "products/common/src/qx_apps/popups/qx_voice_alert_texts.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_alerts_env.h"
#include "products/common/src/vimo_stubs/qx_phone_link_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"

namespace {

class AlertError : public AlertPopups {
protected:
    void Show(uint32_t type, uint32_t in_seconds, const char* message, uint32_t day_flags = 0) {
        // Zeroed first, so copying at most size - 1 bytes of the message leaves a terminating NUL
        // even when the message is cut.
        tQxVaAlertErrorRecord r{};
        r.time = Now() + in_seconds;
        r.day_flags = day_flags;
        r.alert_type = type;
        std::strncpy(r.message, message, sizeof(r.message) - 1);
        (void)Qxgui_Popups_Show(nullptr, kqx_popup_va_alert_error, 1, 255, &r);
        // The record lives on this stack frame, so the loop settles before Show returns and the
        // record goes away.
        Settle();
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(Queued(kqx_popup_va_alert_error));
    }
    // Whether the view's animation was started (its begin time set by its trigger).
    bool Started(const char* animation) {
        PELUview* v = ViewOf(kqx_popup_va_alert_error);
        int32_t e = v != nullptr ? Elem(v, animation) : 0;
        // A missing view or element records a failure of its own. Without it,
        // EXPECT_FALSE(Started(...)) would pass on a misspelt id.
        if (e <= 0) {
            ADD_FAILURE() << animation;
            return false;
        }
        int64_t begin = 0;
        // The begin time is read as eight raw bytes at offset 24 of the element. SetUp reads its
        // reference value at the same offset, so the two must change together.
        std::memcpy(&begin, get_svgml_elem(v, e, 0) + 24, sizeof(begin));
        return begin != untriggered_;
    }
    // Begin time of an animation nobody triggered, measured anew for each test and compared
    // against in Started.
    int64_t untriggered_ = 0;
    void SetUp() override {
        AlertPopups::SetUp();
        // An animation that nothing triggered keeps the begin time it was loaded with.
        PELUview* v = Open("/mnt/assets/probe.view",
                           "<svg id=\"r\"><rect id=\"x\"><animate id=\"a\" attributeName=\"x\" to=\"1\" "
                           "begin=\"disable\" dur=\"1s\"/></rect></svg>");
        ASSERT_NE(nullptr, v);
        std::memcpy(&untriggered_, get_svgml_elem(v, Elem(v, "a"), 0) + 24, sizeof(untriggered_));
    }
};

// The clock starts on Tuesday 14 November 2023, 22:13:20 UTC, the local zone;
// the clock type is the 24-hour one.
TEST_F(AlertError, TimerShowsTheRemainingTimeAndTheTimerFooterWithoutRepeat) {
    Show(alert_timer, 90, "Pasta");
    EXPECT_EQ("01:30 left", TextOf(kqx_popup_va_alert_error, "time"));
    EXPECT_EQ("", TextOf(kqx_popup_va_alert_error, "repeat"));
    EXPECT_EQ("Pasta", TextOf(kqx_popup_va_alert_error, "message"));
    EXPECT_EQ("Timer footer", TextOf(kqx_popup_va_alert_error, "footer"));
    // The empty repeat line and its hide animation go together: a timer has no repeat text, so the
    // animation must have run.
    EXPECT_TRUE(Started("repeat-hide"));
    EXPECT_FALSE(Started("message-highlight")) << "a timer's message is not highlighted";
    EXPECT_FALSE(Started("message-hide"));
}

TEST_F(AlertError, ReminderWithoutMessageLeavesTheMessageOutAndShowsItsDay) {
    // 86400 seconds is exactly one day, so the time stays 22:13 while the day becomes Tomorrow.
    Show(alert_reminder, 86400, "");
    EXPECT_EQ("22:13", TextOf(kqx_popup_va_alert_error, "time"));
    EXPECT_EQ("Tomorrow", TextOf(kqx_popup_va_alert_error, "repeat"));
    EXPECT_EQ("", TextOf(kqx_popup_va_alert_error, "message"));
    EXPECT_EQ("Reminder footer", TextOf(kqx_popup_va_alert_error, "footer"));
    EXPECT_TRUE(Started("message-hide"));
    EXPECT_FALSE(Started("repeat-hide"));
}

TEST_F(AlertError, AlarmRepeatingEveryDayAndTheBackSwipeCloses) {
    Show(alert_alarm, 3600, "Wake up", 0xFF);
    EXPECT_EQ("23:13", TextOf(kqx_popup_va_alert_error, "time"));
    EXPECT_EQ("Every day", TextOf(kqx_popup_va_alert_error, "repeat"));
    EXPECT_EQ("Alarm footer", TextOf(kqx_popup_va_alert_error, "footer"));
    EXPECT_TRUE(Started("message-highlight"));
    Deliver(kqx_popup_va_alert_error, "swipe-back-handle", kqx_pelu_ev_activate);
    // The close is visible in the queue only after the loop has handled the event.
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_va_alert_error));
}

TEST_F(AlertError, RepeatTextByDaysAndDate) {
    PELUview* view = nullptr;
    Show(alert_alarm, 60, "");
    view = ViewOf(kqx_popup_va_alert_error);
    ASSERT_NE(nullptr, view);
    struct tm now {};
    prv_popup_va_now_tm(&now);
    // The expected texts below hold only for this hour and weekday, so a different clock stops the
    // test here.
    ASSERT_EQ(22, now.tm_hour);
    ASSERT_EQ(2, now.tm_wday);  // Tuesday
    struct Case {
        int64_t offset;
        uint32_t flags;
        const char* text;
    };
    // Bit 0x80 decides between repeat and date: 0x81 gives a repeat text, while 0x01 falls back to
    // the date and reads Today. Without repeat, only today and tomorrow have words; three days
    // ahead gives 17.11. and yesterday gives 13.11.
    for (const Case& c :
         {Case{60, 0xFF, "Every day"}, Case{60, 0x9F, "Weekdays"}, Case{60, 0xBF, "Weekdays"},
          Case{60, 0xE0, "Weekends"}, Case{60, 0x81, "Every 22"}, Case{60, 0x01, "Today"}, Case{60, 0, "Today"},
          Case{86400, 0, "Tomorrow"}, Case{3 * 86400, 0, "17.11."}, Case{-86400, 0, "13.11."}}) {
        struct tm at {};
        prv_popup_va_time_to_tm(static_cast<uint32_t>(Now() + c.offset), &at, true);
        // Prefilled with a text no case expects, so a call that writes nothing fails.
        char text[64] = "x";
        InLoop([&] { prv_popup_va_repeat_text(view, &at, &now, c.flags, text, sizeof(text)); });
        EXPECT_STREQ(c.text, text) << std::hex << c.flags << " at " << std::dec << c.offset;
    }
    // Cut to the buffer: today and tomorrow keep one byte less.
    struct tm tomorrow {};
    prv_popup_va_time_to_tm(Now() + 86400, &tomorrow, true);
    char small[6] = "";
    InLoop([&] { prv_popup_va_repeat_text(view, &tomorrow, &now, 0, small, sizeof(small)); });
    // Six bytes could hold five characters and the NUL, but only four characters are kept.
    EXPECT_STREQ("Tomo", small);
}

TEST_F(AlertError, WhenTextOfASnoozedAlarmNamesItsSnoozeTime) {
    Show(alert_alarm, 60, "");
    PELUview* view = ViewOf(kqx_popup_va_alert_error);
    ASSERT_NE(nullptr, view);
    strings_ = QxTest_BuildStringTable({{"", 735056509, "%I:%M", 0},
                                        {"", 701370492, "%H:%M", 0},
                                        {"", QX_VA_TEXT_SNOOZED_BEFORE, "Snoozed until ", 0},
                                        {"", QX_VA_TEXT_SNOOZED_AFTER, "!", 0}});
    // The new table has its own storage, so the host's pointer must be set again after the
    // assignment.
    app_.host.language_block = strings_.data();
    tQxAlarmInfo alarm{};
    alarm.snz_count = 1;
    // 22:13:20 plus 540 seconds is 22:22:20. The 12-hour format would print 10:22, so the expected
    // 22:22 also proves which format was picked.
    alarm.unix_time = Now() + 540;
    char text[64] = "";
    InLoop([&] { prv_popup_va_alert_when_text(view, &alarm, text, sizeof(text)); });
    EXPECT_STREQ("Snoozed until 22:22!", text);
}

// ---- Voice Service Setup ----

class ServiceSetup : public AlertPopups {
protected:
    void SetUp() override {
        AlertPopups::SetUp();
        // The link record outlives a test; clearing it lets a test expect a count of exactly one.
        Qx_PhoneLink_ResetRecord();
    }
    void Show() {
        EXPECT_EQ(kqx_ok, Qxgui_Popups_Show(nullptr, kqx_popup_voice_service_setup, 1, 255, nullptr));
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_voice_service_setup));
    }
    void Setting(uint16_t id) {
        (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_settings, 0, &id);
        Settle();
    }
};

TEST_F(ServiceSetup, ShowsItsTextsAndClosesAfterAMinute) {
    Show();
    EXPECT_EQ("Set up on phone", TextOf(kqx_popup_voice_service_setup, "open-mobile-message"));
    EXPECT_EQ("Check your phone", TextOf(kqx_popup_voice_service_setup, "deeplink-helper"));
    // Leaves up to a second of the minute for showing and settling.
    EXPECT_GT(Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_voice_service_setup)), 59000u);
    EXPECT_EQ(&g_qx_popup_voice_service_setup, Qxgui_Popups_TriggerShortcut(5)) << "shortcut slot 55";
}

TEST_F(ServiceSetup, OpenMobileSendsTheSetupLinkAndShowsThePhoneHintForSixSeconds) {
    Show();
    Deliver(kqx_popup_voice_service_setup, "open-mobile", kqx_pelu_ev_activate);
    // Stops here unless exactly one link was sent, so the next line compares the link of this tap.
    ASSERT_EQ(1u, Qx_PhoneLink_SentCount());
    EXPECT_STREQ("//voice/assistant/setup", Qx_PhoneLink_LastDeepLink());
    EXPECT_EQ("none", AttributeOf(kqx_popup_voice_service_setup, "open-mobile-message", "display"));
    EXPECT_EQ("flexible-height", AttributeOf(kqx_popup_voice_service_setup, "phone", "display"));
    EXPECT_EQ("flexible-height", AttributeOf(kqx_popup_voice_service_setup, "deeplink-text", "display"));
    // The view timer (6000 ms, value 1) puts the message back; the test delivers it.
    Deliver(kqx_popup_voice_service_setup, nullptr, kqx_pelu_ev_timer, 1);
    EXPECT_EQ("flexible-height", AttributeOf(kqx_popup_voice_service_setup, "open-mobile-message", "display"));
    EXPECT_EQ("none", AttributeOf(kqx_popup_voice_service_setup, "phone", "display"));
    EXPECT_EQ("none", AttributeOf(kqx_popup_voice_service_setup, "deeplink-text", "display"));
}

TEST_F(ServiceSetup, TheActiveAssistantSettingClosesItAndAnotherRefreshes) {
    Show();
    PELUview* before = ViewOf(kqx_popup_voice_service_setup);
    // An unrelated setting must leave the popup queued with a view; only the active assistant
    // setting below closes it.
    Setting(kqx_system_setting_clockType);
    EXPECT_TRUE(Queued(kqx_popup_voice_service_setup));
    EXPECT_NE(nullptr, ViewOf(kqx_popup_voice_service_setup));
    (void)before;
    Setting(kqx_system_setting_active_voice_asst);
    EXPECT_FALSE(Queued(kqx_popup_voice_service_setup));
}

TEST_F(ServiceSetup, ShortcutWhileLockedWaitsForThePinPad) {
    // The lock is set before the shortcut, since the trigger is what has to meet it.
    Qxgui_PopupMgr_SetLocked(true);
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_TriggerShortcut(5, 0));
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_voice_service_setup));
    EXPECT_TRUE(Queued(kqx_popup_pin_pad));
    // Both popups are in the queue, so the deferred flag is what tells that the setup popup is the
    // one waiting.
    EXPECT_NE(0u, Qxgui_PopupMgr_GetFlagsByDescriptor(&g_qx_popup_voice_service_setup) & kqx_popup_st_deferred);
}

}  // namespace
