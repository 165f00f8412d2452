// The actions of the voice assistant's responses over the real alarm manager,
// settings and notification records, and the VoiceAssistant popup's alert list.
#include <gtest/gtest.h>
#include <pb_encode.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popup_voice_assistant.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_alerts_env.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_memory_store.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "qx_private/qx_util/qxutil_app_info.h"

namespace {

using Strings = std::vector<std::string>;

// What the service sent, held until the test lets the popup read it.
std::vector<std::pair<uint32_t, tQxVaResponseEvent>> g_events;
// The service's callback only stores a copy, which Pump() routes later. The copy is shallow:
// pointers in the event still lead to the service's own data. A null payload is stored as a zeroed
// event.
void OnVaEvent(uint32_t event, const void* payload, void*) {
    tQxVaResponseEvent e{};
    if (payload != nullptr) std::memcpy(&e, payload, sizeof(e));
    g_events.emplace_back(event, e);
}

// ---- responses encoded here ----
bool EncodeText(pb_ostream_t* s, const pb_field_t* f, void* const* arg) {
    // nanopb runs this more than once for a field inside a submessage, first to measure and then
    // to write, so it must give the same output each time. The text must be nul-terminated and
    // stay alive until pb_encode returns.
    const char* text = static_cast<const char*>(*arg);
    return pb_encode_tag_for_field(s, f) &&
           pb_encode_string(s, reinterpret_cast<const pb_byte_t*>(text), std::strlen(text));
}
bool EncodeTexts(pb_ostream_t* s, const pb_field_t* f, void* const* arg) {
    // A repeated field is written as one tag and value per element, so an empty list writes
    // nothing at all.
    for (const std::string& t : *static_cast<const Strings*>(*arg)) {
        if (!pb_encode_tag_for_field(s, f) ||
            !pb_encode_string(s, reinterpret_cast<const pb_byte_t*>(t.data()), t.size())) {
            return false;
        }
    }
    return true;
}
bool EncodeDirectives(pb_ostream_t* s, const pb_field_t* f, void* const* arg) {
    // The callbacks inside each directive are followed during encoding, so the vector and the
    // strings behind it must outlive the pb_encode call.
    for (const tQxVaDirective& d : *static_cast<const std::vector<tQxVaDirective>*>(*arg)) {
        if (!pb_encode_tag_for_field(s, f) || !pb_encode_submessage(s, tQxVaDirective_fields, &d)) return false;
    }
    return true;
}

// By the expectations below, type 1 makes a reminder, 2 a timer and 3 an alarm, and the unknown 7
// an alarm too. A null pointer here leaves the field out of the message.
struct Alert {
    const char* token;
    uint32_t type;
    uint32_t in_seconds;  // 0: no scheduled time
    const char* message;
    uint32_t recurrence;  // 0: absent
};

// The directive keeps the token and message pointers and copies no text. Times are relative to
// now: in_seconds 3600 is sent as now + 3600.
tQxVaDirective SetAlert(const Alert& a, uint32_t now) {
    tQxVaDirective d = tQxVaDirective_init_zero;
    d.has_set_alert = true;
    d.set_alert.has_alert = true;
    tQxVaAlert& alert = d.set_alert.alert;
    // A null token leaves the callback unset and the field absent. An empty token is still sent,
    // as a field of length 0, so the two differ in the encoded bytes.
    if (a.token != nullptr) {
        alert.token.funcs.encode = &EncodeText;
        alert.token.arg = const_cast<char*>(a.token);
    }
    if (a.message != nullptr) {
        alert.label.funcs.encode = &EncodeText;
        alert.label.arg = const_cast<char*>(a.message);
    }
    // nanopb skips an optional field whose has_ flag is false, so a value set without its flag
    // would not be sent.
    alert.has_type = true;
    alert.type = a.type;
    if (a.in_seconds != 0) {
        alert.has_scheduled_time = true;
        alert.scheduled_time = now + a.in_seconds;
    }
    if (a.recurrence != 0) {
        alert.has_recurrence = true;
        alert.recurrence = a.recurrence;
    }
    return d;
}

// Set(), DeleteAll() and Flag() build one directive, and Send() encodes and routes it at once.
// Responses made by the simulated service take another way: OnVaEvent() holds them until Pump().
// The tests then read the log, the alarms, the settings and the popup's state.
class VaActions : public AlertPopups {
protected:
    void SetUp() override {
        AlertPopups::SetUp();
        for (const char* v : {"popup_voice_assistant_main.view", "popup_voice_assistant_setup.view",
                              "popup_voice_assistant_response_caption.view", "popup_voice_assistant_alert_list.view"}) {
            ShipView(v);
        }
        // The numbers are the ids of the texts. Short texts and formats make the rows predictable:
        // "%H:%M" shows an alarm at 23:13 as "23:13".
        strings_ = QxTest_BuildStringTable({
            {"", 735056509, "%I:%M", 0},
            {"", 701370492, "%H:%M", 0},
            {"", 471635981, "%M:%S left", 0},
            {"", 780952803, "Every day", 0},
            {"", 71040363, "Weekdays", 0},
            {"", 562620792, "Weekends", 0},
            {"", 845103540, "Every %a", 0},
            {"", 151421083, "%d.%m.", 0},
            {"", 956793478, "Tomorrow", 0},
            {"", 353932554, "Today", 0},
            {"", 24839445, " from %d.%m.", 0},
            {"", 545844132, "No alarms", 0},
            {"", 284047332, "Ask for one", 0},
            {"", 627391958, "Alarms full", 0},
            {"", 854157622, "Three at most", 0},
            {"", 748439953, "No reminders", 0},
            {"", 795812930, "Ask to be reminded", 0},
            {"", 825112889, "Reminder footer", 0},
            {"", 802544584, "No timers", 0},
            {"", 972905428, "Ask for a timer", 0},
            {"", 495019478, "Timer footer", 0},
            {"", 847494582, "Set ", 0},
            {"", 286044992, " min ago", 0},
            {"", 1069760998, "Alarm footer", 0},
        });
        // The host keeps a pointer into strings_, so the table must stay unchanged while popups
        // run.
        app_.host.language_block = strings_.data();
        // The memory store is emptied and connected before SwitcherStore_OnCreate, so no indicator
        // id from an earlier test is found.
        qx_popups_memory_kv.clear();
        SwitcherStore_SetKvOps(&kQxPopupsMemoryStore);
        SwitcherStore_OnCreate(&app_);
        StartRecordStore();
        g_events.clear();
        ASSERT_TRUE(Qx_Voice_AssistantOverride_RegisterCallback(&OnVaEvent, nullptr));
        Qx_Voice_AssistantOverride_SetStartSessionResult(kqx_ok);
        Qx_Voice_AssistantOverride_SetStartListeningResult(kqx_ok);
        uint32_t status[2] = {1, 1};
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_va_status, status, sizeof(status)));
        uint32_t on = 1;
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_microphone_enabled, &on, sizeof(on)));
        // These values live outside the fixture and would carry over. A leftover echo mark could
        // swallow the change that the do-not-disturb test expects to be reported.
        Qx_VoiceSim_SetState(0);
        Qx_VoiceSim_SetError(0);
        QxPopupVa_SetDndEcho(false);
    }
    void TearDown() override {
        // The popups close first. Pump() then routes the events still held, while the switcher and
        // record stores are up. The memory backend is detached only after the switcher store is
        // closed, and the outstanding responses are counted at the very end.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Pump();
        SwitcherStore_Close(&app_);
        SwitcherStore_SetKvOps(nullptr);
        AlertPopups::TearDown();
        StopRecordStore();
        EXPECT_EQ(0u, Qx_Voice_AssistantOverride_OutstandingResponses()) << "every response is given back";
    }

    // A response carrying the actions reaches the popup (queued or not); the log meanwhile.
    std::string Send(const std::vector<tQxVaDirective>& actions) {
        tQxVaResponse r = tQxVaResponse_init_zero;
        r.directives.funcs.encode = &EncodeDirectives;
        r.directives.arg = const_cast<std::vector<tQxVaDirective>*>(&actions);
        // The encoder can't write past these 4096 bytes: a larger response makes pb_encode fail,
        // which the check below reports.
        std::vector<uint8_t> bytes(4096);
        pb_ostream_t s = pb_ostream_from_buffer(bytes.data(), bytes.size());
        EXPECT_TRUE(pb_encode(&s, tQxVaResponse_fields, &r));
        // The event points at local bytes and carries the written length, not the buffer size.
        // Routing and Settle() both run before Send() returns, so the bytes are alive while the
        // popup reads them.
        tQxVaResponseEvent event{bytes.data(), s.bytes_written, "hand"};
        return LogDuring([&] {
            (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_voice_assistant, 1, &event);
            Settle();
        });
    }
    std::string Set(const Alert& a) { return Send({SetAlert(a, Now())}); }
    std::string DeleteAll(const Strings& tokens) {
        tQxVaDirective d = tQxVaDirective_init_zero;
        d.has_delete_alerts = true;
        d.delete_alerts.tokens.funcs.encode = &EncodeTexts;
        d.delete_alerts.tokens.arg = const_cast<Strings*>(&tokens);
        return Send({d});
    }
    std::string Flag(bool dnd, bool on) {
        tQxVaDirective d = tQxVaDirective_init_zero;
        // Both switches have the same shape, so a reference picks the one to fill. The has_ flag
        // must be picked by the same condition, or the filled switch would not be encoded.
        tQxVaFlag& flag = dnd ? d.do_not_disturb : d.notification_indicator;
        (dnd ? d.has_do_not_disturb : d.has_notification_indicator) = true;
        flag.has_enabled = true;
        flag.enabled = on;
        return Send({d});
    }
    // What the service sent reaches the popup, as the glue posts it.
    void Pump() {
        // The list is moved out first, so an event that arrives during routing waits in g_events
        // for the next Pump() and doesn't disturb the loop. Event 1 is routed with its payload,
        // other events with null.
        auto events = std::move(g_events);
        g_events.clear();
        for (auto& e : events) {
            (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_voice_assistant, static_cast<uint16_t>(e.first),
                                                  e.first == 1 ? &e.second : nullptr);
            Settle();
        }
    }
    static bool Has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }
    static uint32_t Setting(uint32_t id) {
        // 99 is neither on nor off, so a read that wrote nothing can't pass for a valid switch
        // value.
        uint32_t v = 99;
        EXPECT_EQ(kqx_ok, QxSystemSettings_Get(id, &v, sizeof(v)));
        return v;
    }
    static std::vector<uint64_t> Upcoming(uint32_t kind = all_alerts) {
        uint64_t ids[9] = {};
        uint8_t count = 0;
        EXPECT_EQ(kqx_ok, Qxpub_AlarmMgr_GetUpcoming(kind, 9, ids, &count));
        return std::vector<uint64_t>(ids, ids + count);
    }
    static std::string Message(uint64_t id) {
        // One byte is held back for the terminator. The text starts empty, so an alarm without a
        // message gives an empty string.
        char text[128] = "";
        uint16_t length = 0;
        (void)Qxpub_AlarmMgr_GetAlertMessage(&id, sizeof(text) - 1, text, &length);
        return text;
    }
    static uint32_t KeptIndicator() {
        // 0 stands for no kept indicator record. It is the result when nothing was stored and also
        // the value stored after switching off.
        uint32_t id = 0;
        (void)SwitcherStore_Get(kswitcher_store_orla_notif_id, &id, sizeof(id));
        return id;
    }
    // The raw bytes of every stored record holding the text.
    static Strings RecordsWith(const std::string& text) {
        // The record walk takes a function and one data pointer, so the lambda can't capture. This
        // struct carries the searched text in and the matches out.
        struct Found {
            std::string text;
            Strings raw;
        } found{text, {}};
        (void)Qx_Switchboard_RecordStore_ForEachRecord(
            [](uint32_t id, void* data, uint32_t) -> eQxStatus {
                auto* f = static_cast<Found*>(data);
                std::string raw = swbtest::ReadFile(swbtest::RecordPath(id));
                if (raw.find(f->text) != std::string::npos) f->raw.push_back(raw);
                return kqx_ok;
            },
            &found, kqx_swb_client_mfgcmd);
        return found.raw;
    }

    // The popup shown in its welcome state.
    void Open() {
        ASSERT_EQ(kqx_ok, Qxgui_Popups_Show(nullptr, kqx_popup_voice_assistant, 0, 255, nullptr));
        Settle();
        ASSERT_TRUE(Queued(kqx_popup_voice_assistant));
    }
    tQxVaPopupState* S() {
        // Null when the popup has no context. Call it again after a step that may close the popup
        // instead of keeping the pointer.
        tQxPopupContext* c = Context(kqx_popup_voice_assistant);
        return c != nullptr ? static_cast<tQxVaPopupState*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    // The popup's alert list, opened from its main view's button.
    void OpenAlertList() {
        Open();
        Deliver(kqx_popup_voice_assistant, "view-alerts-button", kqx_pelu_ev_activate);
        Settle();
        // An ASSERT in a helper ends the helper, not the calling test. State and view path are
        // both checked, so that row texts are not read from the main view.
        ASSERT_EQ(kqx_va_alert_list, S()->state);
        ASSERT_EQ(
            "./Resources/popups/popup_voice_assistant_alert_list.view",
            std::string(
                Qxgui_Popups_GetDescriptor(kqx_popup_voice_assistant)->view_path(Context(kqx_popup_voice_assistant))));
    }
    // Reads the last animation recorded for the row, where 36 is the one for showing it.
    bool RowShown(const char* id) { return QxPopupVa_LastAnimation(id) == 36; }
    std::string Row(const char* row, const char* part) { return TextIn(kqx_popup_voice_assistant, row, part); }
};

// The clock starts on Tuesday 14 November 2023, 22:13:20 UTC, the local zone.

// ---- set alert ----

TEST_F(VaActions, SetAlertMakesAnAlarmOfTheKindWithItsTokenAndMessage) {
    struct Case {
        uint32_t type;
        uint32_t recurrence;
        uint32_t alert_type;
        uint8_t snooze_num;
        uint16_t snooze_sec;
        // Assistant bit d becomes bit 6 - d, and a repeat adds 0x80. So 0b0000001 gives 0x40 |
        // 0x80 = 0xC0 and 0b0011111 gives 0x7C | 0x80 = 0xFC. Without recurrence the flags are 0.
        uint16_t day_flags;
    };
    const Case cases[] = {
        {3, 0, alert_alarm, 1, 540, 0},
        {1, 0, alert_reminder, 0, 0, 0},
        {2, 0, alert_timer, 0, 0, 0},
        {7, 0, alert_alarm, 0, 0, 0},  // an unknown type is an alarm, without the alarm's snooze
        {3, 0b0000001, alert_alarm, 1, 540, 0xC0},
        {3, 0b0011111, alert_alarm, 1, 540, 0xFC},
    };
    for (const Case& c : cases) {
        std::string log = Set({"t1", c.type, 3600, "Wake", c.recurrence});
        EXPECT_TRUE(Has(log, "SendSetAlertResponse called with success:1, token:\"t1\"")) << log;
        uint64_t id = prv_popup_va_find_alarm_from_alert_id("t1");
        ASSERT_NE(0u, id) << c.type;
        tQxAlarmInfo a = Alarm(id);
        EXPECT_EQ(c.alert_type, a.alert_type) << c.type;
        EXPECT_EQ(c.snooze_num, a.snooze_num) << c.type;
        EXPECT_EQ(c.snooze_sec, a.snooze_sec) << c.type;
        EXPECT_EQ(c.day_flags, a.day_flags) << c.type << " " << c.recurrence;
        EXPECT_EQ(1u, a.enabled);
        EXPECT_EQ("Wake", Message(id));
        EXPECT_FALSE(Queued(kqx_popup_va_alert_error));
        // The cases share one token, so the alarm has to go; otherwise the next case would update
        // it in place instead of making a new one.
        ClearAlarms();
    }
}

TEST_F(VaActions, SetAlertForAKnownTokenUpdatesThatAlarmInPlace) {
    Set({"t1", 3, 3600, "Wake", 0});
    Set({"t2", 3, 7200, "Other", 0});
    uint64_t id = prv_popup_va_find_alarm_from_alert_id("t1");
    ASSERT_NE(0u, id);
    // The call takes a pointer, so it gets a copy and id keeps the value compared below. Switching
    // the alarm off gives the later check of enabled its meaning: the update has to switch it on
    // again.
    uint64_t copy = id;
    ASSERT_EQ(kqx_ok, Qxpub_AlarmMgr_SetEnabled(&copy, false));
    std::string log = Set({"t1", 1, 5400, "Later", 0});
    EXPECT_TRUE(Has(log, "success:1, token:\"t1\""));
    EXPECT_EQ(2u, Upcoming().size()) << "no new alarm";
    uint64_t again = prv_popup_va_find_alarm_from_alert_id("t1");
    // Only the low part of the id is compared, as that part identifies the alarm across a change.
    EXPECT_EQ(QxAlarm_IdLo(id), QxAlarm_IdLo(again)) << "the same alarm";
    tQxAlarmInfo a = Alarm(again);
    EXPECT_EQ(Now() + 5400, a.unix_time);
    EXPECT_EQ(static_cast<uint32_t>(alert_reminder), a.alert_type);
    EXPECT_EQ(1u, a.enabled);
    EXPECT_EQ(1u, a.snooze_num) << "the snooze stays as it was read";
    EXPECT_EQ("Later", Message(again));
    EXPECT_EQ("Other", Message(prv_popup_va_find_alarm_from_alert_id("t2")));
}

TEST_F(VaActions, AFourthAssistantAlarmFailsAndShowsTheAlertError) {
    // Three alarms fill the limit of their kind. The refused fourth must leave the count at 3.
    for (const char* t : {"a", "b", "c"}) {
        ASSERT_TRUE(Has(Set({t, 3, 3600, "x", 0}), "success:1"));
    }
    std::string log = Set({"d", 3, 5400, "Too many", 0b1000000});
    EXPECT_TRUE(Has(log, "SendSetAlertResponse called with success:0, token:\"d\"")) << log;
    EXPECT_TRUE(Has(log, "SetAlert directive failure, token: d."));
    EXPECT_EQ(3u, Upcoming().size());
    ASSERT_TRUE(Queued(kqx_popup_va_alert_error));
    // The error popup keeps the refused alert's details in its private data, since no alarm exists
    // to read them from.
    const auto* r =
        static_cast<const tQxVaAlertErrorRecord*>(Qxgui_PopupMgr_GetPrivateData(Context(kqx_popup_va_alert_error)));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(Now() + 5400, r->time);
    EXPECT_EQ(static_cast<uint32_t>(alert_alarm), r->alert_type);
    // Assistant bit 6 becomes bit 0, 0x01, and the repeat adds 0x80, giving 0x81.
    EXPECT_EQ(0x81u, r->day_flags) << "assistant day 6 is Monday";
    EXPECT_STREQ("Too many", r->message);
    // A timer is another kind: it still fits.
    EXPECT_TRUE(Has(Set({"e", 2, 60, nullptr, 0}), "success:1"));
}

TEST_F(VaActions, SetAlertWithoutTimeOrTokenFailsWithoutTouchingTheAlarms) {
    Set({"keep", 3, 3600, "x", 0});
    struct Case {
        const char* name;
        Alert alert;
    };
    const Case cases[] = {{"no time", {"t1", 3, 0, "m", 0}},
                          {"empty token", {"", 3, 3600, "m", 0}},
                          {"no token", {nullptr, 3, 3600, "m", 0}}};
    for (const Case& c : cases) {
        // Read anew for each case and compared as a whole list, so an added, removed or replaced
        // alarm would show.
        uint64_t before = Upcoming()[0];
        std::string log = Set(c.alert);
        EXPECT_TRUE(Has(log, "SendSetAlertResponse called with success:0")) << c.name;
        EXPECT_EQ(std::vector<uint64_t>{before}, Upcoming()) << c.name;
        EXPECT_TRUE(Queued(kqx_popup_va_alert_error)) << c.name;
        Qxgui_PopupMgr_ClearQueue();
        Settle();
    }
}

TEST_F(VaActions, SetAlertOutcomeMarksTheQueuedPopup) {
    // The outcome is written into the state of the queued popup, so it must be open first. The
    // second alert fails because 0 seconds means no scheduled time, and both flags turn over.
    Open();
    Set({"t1", 3, 3600, "x", 0});
    EXPECT_EQ(0u, S()->set_alert_failed);
    EXPECT_EQ(1u, S()->response_spoken);
    Set({"t2", 3, 0, "x", 0});
    EXPECT_EQ(1u, S()->set_alert_failed);
    EXPECT_EQ(0u, S()->response_spoken);
}

// ---- delete ----

TEST_F(VaActions, DeleteAlertsDeletesTheKnownTokensAndAnswersWithAll) {
    for (const char* t : {"a", "b", "c"}) Set({t, 2, 600, nullptr, 0});
    // zz has no alarm, which doesn't fail the request. The answer counts the three tokens asked
    // for, while the log counts the two alarms really deleted.
    std::string log = DeleteAll({"a", "zz", "c"});
    EXPECT_TRUE(Has(log, "SendDeleteAlertsResponse called with success:1, token_count:3")) << log;
    EXPECT_TRUE(Has(log, "DeleteAlerts directive success, success_count: 2."));
    EXPECT_TRUE(Has(log, "  Token: zz."));
    ASSERT_EQ(1u, Upcoming().size());
    EXPECT_EQ(Upcoming()[0], prv_popup_va_find_alarm_from_alert_id("b"));
    // Nothing left to delete of those: a failure, still with the tokens.
    log = DeleteAll({"a", "c"});
    EXPECT_TRUE(Has(log, "SendDeleteAlertsResponse called with success:0, token_count:2")) << log;
}

TEST_F(VaActions, DeleteAlertSucceedsOnlyForOneDeletedAlarm) {
    Set({"a", 2, 600, nullptr, 0});
    // The order matters: zz was never set, a exists once, and the second a finds its alarm already
    // deleted.
    for (const auto& c : {std::make_pair("zz", 0), std::make_pair("a", 1), std::make_pair("a", 0)}) {
        tQxVaDirective d = tQxVaDirective_init_zero;
        d.has_delete_alert = true;
        d.delete_alert.token.funcs.encode = &EncodeText;
        d.delete_alert.token.arg = const_cast<char*>(c.first);
        std::string log = Send({d});
        EXPECT_TRUE(Has(log, "SendDeleteAlertResponse called with success:" + std::to_string(c.second) + ", token:\"" +
                                 c.first + "\""))
            << log;
    }
    EXPECT_TRUE(Upcoming().empty());
}

TEST_F(VaActions, ATenthTokenFailsTheResponse) {
    for (const char* t : {"a", "b"}) Set({t, 2, 600, nullptr, 0});
    Open();
    ASSERT_EQ(kqx_va_welcome, S()->state);
    Strings ten = {"a", "b", "3", "4", "5", "6", "7", "8", "9", "10"};
    // a and b come first in the list and have timers, yet both survive: the response fails as
    // undecodable before a deletion runs, and no answer is sent.
    std::string log = DeleteAll(ten);
    EXPECT_FALSE(Has(log, "SendDeleteAlertsResponse")) << log;
    EXPECT_EQ(kqx_va_error, S()->state);
    EXPECT_EQ(static_cast<uint32_t>(kqx_va_err_undecodable), S()->error);
    EXPECT_EQ(2u, Upcoming().size());
    // Nine are still one action.
    ten.pop_back();
    // Only a and b have timers here; the 9 is the length of the request.
    EXPECT_TRUE(Has(DeleteAll(ten), "success:1, token_count:9"));
    EXPECT_TRUE(Upcoming().empty());
}

// ---- do-not-disturb and the indicator ----

TEST_F(VaActions, DoNotDisturbIsSetReportedAndNotEchoed) {
    Open();
    std::string log = Flag(true, true);
    EXPECT_EQ(1u, Setting(kqx_system_setting_voice_assistant_dnd_enabled));
    EXPECT_EQ(1u, Setting(kqx_system_setting_dnd_enabled));
    EXPECT_TRUE(Has(log, "SendReportDoNotDisturb called with enabled:\"1\"")) << log;
    // The message carries just the id of the changed setting, so the popup has to read the value
    // from the settings itself.
    uint32_t id = kqx_system_setting_voice_assistant_dnd_enabled;
    log = LogDuring([&] {
        (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_settings, 0, &id);
        Settle();
    });
    EXPECT_FALSE(Has(log, "DoNotDisturbChanged")) << "the assistant's own change";
    // A change made elsewhere is told to the service.
    uint32_t off = 0;
    // Written straight to the settings, past the assistant, so the same message now has to be
    // passed on to the service.
    ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_voice_assistant_dnd_enabled, &off, sizeof(off)));
    log = LogDuring([&] {
        (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_settings, 0, &id);
        Settle();
    });
    EXPECT_TRUE(Has(log, "SendDoNotDisturbChanged called with enabled:\"0\"")) << log;
    // Off from the assistant.
    log = Flag(true, false);
    EXPECT_EQ(0u, Setting(kqx_system_setting_dnd_enabled));
    EXPECT_TRUE(Has(log, "SendReportDoNotDisturb called with enabled:\"0\""));
}

TEST_F(VaActions, IndicatorOnTwiceKeepsOneRecordAndOffDeletesIt) {
    Flag(false, true);
    uint32_t first = KeptIndicator();
    EXPECT_NE(0u, first);
    Flag(false, true);
    uint32_t second = KeptIndicator();
    EXPECT_NE(0u, second);
    // The new id shows that switching on again stores another record; the single match found below
    // shows that the first one was removed.
    EXPECT_NE(first, second);
    Strings raw = RecordsWith("Orla is on");
    ASSERT_EQ(1u, raw.size());
    EXPECT_NE(std::string::npos, raw[0].find("Orla"));
    EXPECT_NE(std::string::npos, raw[0].find("Alerts are on"));
    // 2592000 is 30 times 86400 seconds. Field 3 is compared as encoded bytes, so the clock must
    // not have moved since the record was stored.
    EXPECT_NE(std::string::npos, raw[0].find(swbtest::VarintField(3, Now() + 2592000))) << "kept for 30 days";
    Flag(false, false);
    EXPECT_TRUE(RecordsWith("Orla is on").empty());
    EXPECT_EQ(0u, KeptIndicator());
    // Off again with nothing kept only stores 0.
    Flag(false, false);
    EXPECT_EQ(0u, KeptIndicator());
}

// ---- launch and end of listening ----

TEST_F(VaActions, CannedLaunchStartsTheExerciseAppAndClosesThePopup) {
    Open();
    Qx_Voice_AssistantOverride_Response_LaunchApp();
    // The canned response waits in g_events, so the launch happens, and is logged, only while
    // Pump() routes it.
    std::string log = LogDuring([&] { Pump(); });
    EXPECT_TRUE(Has(log, "Fake launching app uuid 000013f2-0000-4000-8000-0000005c0a93 with params: '31' '1'")) << log;
    EXPECT_FALSE(Queued(kqx_popup_voice_assistant));
}

TEST_F(VaActions, LaunchParametersByKindAndApplication) {
    struct Case {
        uint32_t app_id;
        bool has_kind;
        uint32_t kind;
        const char* params;
    };
    // For 0x13F2 the kind sets the first parameter: 1 gives 2, 23 gives 65535, and 24 and 0 both
    // give 0. Without a kind it is empty. For 0x13ED it is empty although a kind is sent.
    const Case cases[] = {{0x13F2, true, 1, "'2' '1'"},  {0x13F2, true, 23, "'65535' '1'"},
                          {0x13F2, true, 24, "'0' '1'"}, {0x13F2, true, 0, "'0' '1'"},
                          {0x13F2, false, 0, "'' '1'"},  {0x13ED, true, 15, "'' '1'"}};
    for (const Case& c : cases) {
        tQxVaDirective d = tQxVaDirective_init_zero;
        d.has_launch_app = true;
        d.launch_app.has_app_uuid = true;
        ASSERT_EQ(kqx_ok, Qxutil_AppInfo_AppIdToUuid(c.app_id, d.launch_app.app_uuid));
        // Without a kind the whole params submessage is left out, so that case launches with no
        // params rather than with empty ones.
        d.launch_app.has_params = c.has_kind;
        d.launch_app.params.has_kind = c.has_kind;
        d.launch_app.params.kind = c.kind;
        std::string log = Send({d});
        EXPECT_TRUE(Has(log, std::string("with params: ") + c.params)) << c.app_id << " " << c.kind << log;
    }
}

TEST_F(VaActions, EndListeningEndsTheStream) {
    tQxVaDirective d = tQxVaDirective_init_zero;
    // The directive has no content of its own: the flag is the whole request.
    d.has_end_listening = true;
    EXPECT_TRUE(Has(Send({d}), "Qx_Voice_AssistantOverride_EndListeningAndStreaming called"));
}

// ---- the alert list ----

TEST_F(VaActions, AlertListShowsThreeAlarmsWithTheFullFooter) {
    // Counted from 22:13:20 on the 14th, the alarms fall at 23:13 the same day, at 00:13 on the
    // 15th and at 22:14 on the 15th. They cover today, a repeat starting after midnight, and
    // tomorrow.
    Set({"a", 3, 3600, nullptr, 0});
    Set({"b", 3, 7200, nullptr, 0b1111111});
    Set({"c", 3, 86400 + 60, nullptr, 0});
    OpenAlertList();
    for (const char* row : {"alarm-0", "alarm-1", "alarm-2"}) EXPECT_TRUE(RowShown(row)) << row;
    EXPECT_EQ("23:13", Row("alarm-0", "time"));
    EXPECT_EQ("Today", Row("alarm-0", "text"));
    EXPECT_EQ("00:13", Row("alarm-1", "time"));
    EXPECT_EQ("Every day from 15.11.", Row("alarm-1", "text")) << "a repeating alarm that starts after midnight";
    EXPECT_EQ("Tomorrow", Row("alarm-2", "text"));
    EXPECT_EQ("Alarms full", Row("alarm-footer", "header"));
    EXPECT_EQ("Three at most", Row("alarm-footer", "body"));
    // At the limit of three the footer is shown with its text, animation 38. With fewer alerts the
    // next test expects 39 and an empty header.
    EXPECT_EQ(38u, QxPopupVa_LastAnimation("alarm-footer"));
    EXPECT_EQ("No reminders", Row("reminder-footer", "header"));
    EXPECT_EQ("Ask to be reminded", Row("reminder-footer", "body"));
    EXPECT_EQ("No timers", Row("timer-footer", "header"));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(0u, S()->alert_alarm_ids[i]) << i;
}

TEST_F(VaActions, AlertListWithFewAlertsCollapsesTheirFootersAndHidesEmptyRows) {
    Set({"a", 3, 3600, nullptr, 0});
    // 1800 seconds after 22:13:20 is 22:43:20, shown as 22:43.
    Set({"r", 1, 1800, "Call mum", 0});
    OpenAlertList();
    EXPECT_TRUE(RowShown("alarm-0"));
    EXPECT_FALSE(RowShown("alarm-1"));
    // 0 marks a row without an alarm.
    EXPECT_EQ(0u, S()->alert_alarm_ids[1]);
    EXPECT_EQ(39u, QxPopupVa_LastAnimation("alarm-footer"));
    EXPECT_EQ("", Row("alarm-footer", "header"));
    EXPECT_TRUE(RowShown("reminder-0"));
    EXPECT_EQ("22:43", Row("reminder-0", "time"));
    EXPECT_EQ("Call mum", Row("reminder-0", "content"));
    EXPECT_EQ(39u, QxPopupVa_LastAnimation("reminder-footer"));
}

TEST_F(VaActions, TimerRowCountsDownEverySecond) {
    Set({"t", 2, 90, "Tea", 0});
    Set({"u", 2, 600, nullptr, 0});
    OpenAlertList();
    EXPECT_TRUE(RowShown("timer-0"));
    EXPECT_EQ("01:30 left", Row("timer-0", "time"));
    EXPECT_EQ("Tea", Row("timer-0", "support"));
    EXPECT_EQ("Set 0 min ago", Row("timer-1", "support")) << "no message: its age";
    // The clock and the popup's tick move separately: Advance() changes the time left, and the
    // timer event delivered by hand makes the row show it. 90 seconds less 1 gives 01:29.
    Advance(1000);
    Deliver(kqx_popup_voice_assistant, nullptr, kqx_pelu_ev_timer, QX_VA_ALERT_TIMER);
    EXPECT_EQ("01:29 left", Row("timer-0", "time"));
    // 121 seconds have now passed, which is 2 whole minutes of age. The 90 second timer has run
    // out by then, so the check moves to the second row.
    Advance(120000);
    Deliver(kqx_popup_voice_assistant, nullptr, kqx_pelu_ev_timer, QX_VA_ALERT_TIMER);
    EXPECT_EQ("Set 2 min ago", Row("timer-1", "support"));
}

TEST_F(VaActions, UnselectingARowsButtonDisablesItsAlarm) {
    Set({"a", 3, 3600, nullptr, 0});
    Set({"b", 3, 7200, nullptr, 0});
    OpenAlertList();
    uint64_t second = S()->alert_alarm_ids[1];
    ASSERT_NE(0u, second);
    tQxPopupContext* c = Context(kqx_popup_voice_assistant);
    PELUview* v = ViewOf(kqx_popup_voice_assistant);
    // Unselect comes first because a new alarm is enabled; select then shows that the same button
    // switches it back on.
    for (uint32_t code : {static_cast<uint32_t>(kqx_pelu_ev_unselect), static_cast<uint32_t>(kqx_pelu_ev_select)}) {
        InLoop([&] {
            PELUelementHandle row = peluGetElementById(v, 0, "alarm-1", "*");
            // Searched below the row element, so the button found is the one of alarm-1. Its
            // handle goes straight to the callback, since the button's id alone would not name the
            // row.
            PELUelementHandle button = peluGetElementById(v, row, "alarm-button", "*");
            ASSERT_NE(0u, button);
            PopupCallback(v, button, c, Now(), code, 0, 0, 0);
        });
        EXPECT_EQ(code == kqx_pelu_ev_select ? 1u : 0u, Alarm(S()->alert_alarm_ids[1]).enabled) << code;
        // The id is read from the state again after each event, and its low part must still name
        // the same alarm.
        EXPECT_EQ(QxAlarm_IdLo(second), QxAlarm_IdLo(S()->alert_alarm_ids[1]));
        EXPECT_EQ(1u, Alarm(S()->alert_alarm_ids[0]).enabled) << "row 0 is left alone";
    }
}

TEST_F(VaActions, ViewAlertsButtonIsHighlightedOnlyWithUpcomingAlerts) {
    Open();
    // Writing the state field alone doesn't redraw the view, so a refresh is requested and settled
    // before the animation is read.
    auto refresh = [&](uint32_t state) {
        S()->state = state;
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetRequest(Context(kqx_popup_voice_assistant), kqx_popup_req_refresh));
        Settle();
    };
    refresh(kqx_va_idle);
    EXPECT_EQ(41u, QxPopupVa_LastAnimation("view-alerts-button")) << "shown, not highlighted";
    // The state stays idle, so only the new timer can account for the change from 41 to 40. The
    // timer still exists in the last step, where the thinking state hides the button all the same.
    Set({"a", 2, 600, nullptr, 0});
    refresh(kqx_va_idle);
    EXPECT_EQ(40u, QxPopupVa_LastAnimation("view-alerts-button"));
    refresh(kqx_va_thinking);
    EXPECT_EQ(37u, QxPopupVa_LastAnimation("view-alerts-button")) << "hidden while thinking";
}

}  // namespace
