#pragma once
// The alarm and assistant-alert popups over the popup manager with the real
// alarm manager on a service queue the test drives: the views shipped, the
// alarm table and the countdown timers emptied, the view's and the widget
// tray's string tables, UTC as the local zone, and the assistant's reported
// events read back from its log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popups_alerts.h"
#include "products/common/src/qx_apps/popups/qx_voice_alerts.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "tests/support/fake_clock.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "tests/support/qx_test_companion_apps.h"
#include "tests/support/qx_test_string_table.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"

class AlertPopups : public PopupsEnv {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        PopupsEnv::SetUp();
        for (const char* v :
             {"popup_voice_assistant_error.view", "popup_voice_service_setup.view", "alarms_alert.view",
              "countdown_complete.view", "popup_voice_assistant_alarm.view", "popup_voice_assistant_timer.view",
              "popup_voice_assistant_reminder.view", "payments/payment_pad.view"}) {
            ShipView(v);
        }
        strings_ = QxTest_BuildStringTable({
            {"", 735056509, "%I:%M", 0},
            {"", 701370492, "%H:%M", 0},
            {"", 471635981, "%M:%S left", 0},
            {"", 780952803, "Every day", 0},
            {"", 71040363, "Weekdays", 0},
            {"", 562620792, "Weekends", 0},
            {"", 845103540, "Every %H", 0},
            {"", 151421083, "%d.%m.", 0},
            {"", 956793478, "Tomorrow", 0},
            {"", 353932554, "Today", 0},
            {"", 495019478, "Timer footer", 0},
            {"", 825112889, "Reminder footer", 0},
            {"", 1069760998, "Alarm footer", 0},
            {"", 71865080, "Set up on phone", 0},
            {"", 236682922, "Check your phone", 0},
            {"", 0x3CC995CE, "%I:%M", 0},
            {"", 0x26B83062, "%H:%M", 0},
            {"", 0x3F20A0CF, "%p", 0},
            {"", 0x2B2BAE4F, "Alert", 0},
        });
        app_.host.language_block = strings_.data();
        // The texts of a view come from its application's table.
        (void)glueSetApplicationContext(ctx_, &app_);
        tray_ = QxTest_BuildStringTable({{"", QX_VA_REMINDER_TITLE, "Reminder", 0},
                                         {"", QX_VA_INDICATOR_TITLE, "Orla is on", 0},
                                         {"", QX_VA_INDICATOR_BODY, "Alerts are on", 0}});
        WidgetTray_Strings_SetBundle(tray_.data());
        StartAlarms();
        Qxsys_Vibration_ResetRecord();
        Qx_DebugLog_SetLevel(kQxDebugLogLevel_Verbose);
    }
    void TearDown() override {
        Qxgui_PopupMgr_SetLocked(false);
        (void)Qxgui_PopupMgr_SetAppRunning(false);
        (void)Qxgui_PopupMgr_SetRelaxInProgress(false);
        PopupsEnv::TearDown();
        WidgetTray_Strings_SetBundle(nullptr);
        ClearAlarms();
    }

    // The alarm table's clean-up reads the installed applications: the package
    // and application managers are started once for the run.
    static void StartAppmgrOnce() {
        static bool started = false;
        if (!started) {
            started = true;
            (void)Qxsys_PkgMgr_Init();
            (void)Qxsys_PkgMgr_InitResults();
            QxTestCompanion_StartAppmgr();
        }
    }
    // The alarm manager is started once for the run on its own service queue
    // (its system timers are never given back); every test empties its table.
    void StartAlarms() {
        StartAppmgrOnce();
        static tQxVosMsgQueueHandle service = 0;
        if (service == 0) {
            service = Qx_Vos_MsgQueueCreate("alertsrv", 64, 48);
            ASSERT_GT(service, 0);
            ASSERT_EQ(kqx_ok, Qx_UserAlarms_Init());
            (void)Qx_AlarmMgr_Init(QXAPPID_SWITCHER, service);
        }
        ClearAlarms();
    }
    void ClearAlarms() {
        Qx_UserAlarms_Lock();
        uint32_t now = Qx_Vos_GetTimeSec();
        while (Qx_UserAlarms_GetCount() > 0) {
            (void)Qx_UserAlarms_Delete(static_cast<uint8_t>(Qx_UserAlarms_GetCount() - 1), now);
        }
        Qx_UserAlarms_Save();
        Qx_UserAlarms_Unlock();
        for (uint32_t t = 0; t < QX_COUNTDOWN_TIMERS; ++t) {
            (void)Qxpub_AlarmMgr_TimerFree(t);
        }
    }

    // A fresh notification record store for each test, on a service queue of
    // its own; making it resets the router, which loses the catalogue's event
    // 48: it goes back to the system application's queue.
    void StartRecordStore() {
        swbtest::StartRecords();
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(48, queue_, 3));
    }
    static void StopRecordStore() { swbtest::StopRecords(); }

    static uint32_t Now() { return Qx_Vos_GetRtcSeconds(nullptr); }
    // Moves the clock on and lets the popup manager's deadlines pass.
    void Wait(int64_t ms) {
        Advance(ms);
        InLoop([] { Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, kQxPopupWakeSubtype, nullptr); });
        Settle();
    }

    // An alarm of the kind that rings now (its timestamp just passed), with
    // an alert token and message for the assistant's kinds. Its current id.
    uint64_t Ringing(uint32_t type, const char* token = nullptr, const char* message = nullptr, bool enabled = true,
                     uint32_t day_flags = 0) {
        tQxAlarmInfo info{};
        info.id = UINT64_MAX;
        info.alert_type = type;
        info.unix_time = Now() + 3600;
        info.enabled = 1;
        info.day_flags = static_cast<uint16_t>(day_flags);
        if (type == classic_alarm || type == alert_alarm) {
            info.snooze_num = 3;
            info.snooze_sec = 540;
        }
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_SetAlarm(&info));
        uint64_t id = info.id;
        if (token != nullptr || message != nullptr) {
            EXPECT_EQ(kqx_ok,
                      Qxpub_AlarmMgr_SetMsgAndToken(
                          &id, message, static_cast<uint16_t>(message != nullptr ? std::strlen(message) + 1 : 0), token,
                          static_cast<uint16_t>(token != nullptr ? std::strlen(token) + 1 : 0)));
        }
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_GetAlarm(&id, &info));
        info.unix_time = Now() - 1;
        info.enabled = enabled ? 1 : 0;
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_SetAlarm(&info));
        id = info.id;
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_GetAlarm(&id, &info));
        EXPECT_EQ(1u, info.alert_state);
        return info.id;
    }
    bool Exists(uint64_t id) {
        tQxAlarmInfo info{};
        return Qxpub_AlarmMgr_GetAlarm(&id, &info) == kqx_ok;
    }
    tQxAlarmInfo Alarm(uint64_t id) {
        tQxAlarmInfo info{};
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_GetAlarm(&id, &info));
        return info;
    }

    // The alarm manager's expiry message to the popups, as the router delivers it.
    void Expire(uint64_t id_or_timer, uint32_t time, uint16_t subtype = kqx_alarm_event_expired) {
        tQxAlarmEvent e{};
        e.alarm_id = id_or_timer;
        e.time = time;
        (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_alarm, subtype, &e);
        Settle();
    }
    void Changed(uint64_t id) {
        tQxAlarmEvent e{};
        e.alarm_id = id;
        (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_alarm, kqx_alarm_event_changed, &e);
        Settle();
    }
    // A countdown timer of the duration that has run out.
    void ExpiredTimer(uint32_t index, const char* label = "Tea", uint32_t ms = 90000) {
        ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_TimerStartWithLabel(index, 0, ms, true, true, label));
    }

    tQxExpiredPopupState* Expired() {
        tQxPopupContext* c = Context(kqx_popup_expired);
        return c != nullptr ? static_cast<tQxExpiredPopupState*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    // The kinds of the listed items, head first.
    std::vector<uint32_t> Kinds() {
        std::vector<uint32_t> out;
        for (const tQxExpiredItem* i = Expired() != nullptr ? Expired()->head : nullptr; i != nullptr; i = i->next) {
            out.push_back(Qxgui_PopupExpired_Kind(i));
        }
        return out;
    }
    std::vector<uint64_t> Ids() {
        std::vector<uint64_t> out;
        for (const tQxExpiredItem* i = Expired() != nullptr ? Expired()->head : nullptr; i != nullptr; i = i->next) {
            out.push_back(i->alarm.id);
        }
        return out;
    }
    std::string ViewPath() {
        const char* p = g_qx_popup_expired.view_path(Context(kqx_popup_expired));
        return p != nullptr ? p : "";
    }

    std::string TextIn(uint8_t id, const char* parent, const char* element) {
        PELUview* v = ViewOf(id);
        if (v == nullptr) {
            return "<no view>";
        }
        PELUelementHandle root = parent != nullptr ? peluSearchElementById(v, parent, "*") : 0;
        PELUelementHandle e = parent != nullptr ? (root != 0 ? peluGetElementById(v, root, element, "*") : 0)
                                                : peluSearchElementById(v, element, "*");
        char buffer[256] = "";
        if (e == 0 || peluGetWidgetText(v, e, nullptr, nullptr, buffer, sizeof(buffer)) < 0) {
            return "<none>";
        }
        return buffer;
    }
    std::string TextOf(uint8_t id, const char* element) { return TextIn(id, nullptr, element); }
    std::string AttributeOf(uint8_t id, const char* element, const char* name) {
        PELUview* v = ViewOf(id);
        char buffer[128] = "";
        PELUelementHandle e = v != nullptr ? peluSearchElementById(v, element, "*") : 0;
        if (e == 0 || peluGetElementAttributeValue(v, e, name, buffer, sizeof(buffer)) < 0) {
            return "<none>";
        }
        return buffer;
    }

    // The assistant events the override logged while f ran, as "Name:token".
    template <typename F>
    std::vector<std::string> EventsDuring(F f) {
        testing::internal::CaptureStdout();
        f();
        std::string out = testing::internal::GetCapturedStdout();
        std::vector<std::string> events;
        const std::string prefix = "Qx_Voice_AssistantOverride_SendAlert";
        for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
            size_t name_end = out.find(' ', at);
            std::string name = out.substr(at + prefix.size(), name_end - at - prefix.size());
            size_t q = out.find('"', name_end);
            size_t q2 = q != std::string::npos ? out.find('"', q + 1) : std::string::npos;
            std::string token = q2 != std::string::npos ? out.substr(q + 1, q2 - q - 1) : "";
            events.push_back(name + ":" + token);
        }
        return events;
    }
    template <typename F>
    std::string LogDuring(F f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    std::vector<uint8_t> strings_;
    std::vector<uint8_t> tray_;
};
