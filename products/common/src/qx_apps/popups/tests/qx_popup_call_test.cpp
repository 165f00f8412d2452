// The Call popup in the popup manager with its shipped views: incoming-call
// records of a temporary store, the simulated hands-free call service with
// the answers each test sets, and the fake clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popup_call.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_local_record.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_switcher_strings.h"
#include "tests/support/qx_test_queue.h"

namespace {

// Event ids of the record's two actions. SetUp routes both to actions_, so a test can tell from
// Actions() which one the popup sent.
constexpr uint32_t kAnswerEvent = 52;
constexpr uint32_t kDeclineEvent = 53;

// String ids that SetUp gives a text. An id expected through S() has to be listed here, because no
// other id gets its S() text.
const std::vector<uint32_t> kStrings = {0x01E8539C, 0x04468DA2, 0x22BE6B42, 0x1854786E, 0x075341A9, 0x015EA5C4,
                                        0x265596AD, 0x0CF1A9EC, 0x2F18A8B9, 0x018B0883, 0x0C2F3E1C, 0x011BBD2C,
                                        0x3C8FD076, 0x07637353, 0x3C34D06F, 0x2C626C53, 0x3C0DD06C, 0x05626953,
                                        0x0449CC71, 0x07266E4F, 0x03EECC6A, 0x2C26674F, 0x03C7CC67, 0x0526644F};

std::string S(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof(text), "s%08X", id);
    return text;
}

// Starts from a zeroed struct and lets snprintf cut a long text to the field, so n.text is
// terminated whatever the input. Two numbers made with the default type differ only in their text.
tQxCallNumber N(const char* text, uint32_t type = 129) {
    tQxCallNumber n{};
    std::snprintf(n.text, sizeof(n.text), "%s", text);
    n.type = type;
    return n;
}

// Fixture that plays both sides of a call. StoreCall puts an incoming-call record in the store,
// Report changes what the hands-free service says, and Deliver presses an element of the view.
// After each of these the queues must be pumped before a result is checked; StoreCall, Bt and
// Report do that themselves, while Deliver leaves it to the test.
class CallPopup : public PopupsEnv {
protected:
    void SetUp() override {
        PopupsEnv::SetUp();
        for (const char* v :
             {"call_alert.view", "popup_call_in_progress.view", "popup_call_ended.view", "popup_call_discard.view",
              "popup_call_more_opt.view", "popup_call_on_phone_watch.view", "popup_call_hands_free_discard.view",
              "popup_call_inform.view", "popup_call_bt_error.view", "popup_call_low_bat.view", "popup_keypad.view"}) {
            ShipView(v);
        }
        // Each id resolves to its own text, so two strings mixed up by the popup cannot pass for
        // one another.
        for (uint32_t id : kStrings) FakeSwitcherStrings_Set(id, S(id).c_str());
        // The records come up after the manager, whose catalogue registered the
        // popup event with a router that their start-up resets: it goes back to
        // the system application's queue.
        swbtest::StartRecords();
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(48, queue_, 3));
        // The answer and decline events get a queue of their own, apart from the popup event on
        // queue_. PumpAll does not read it, so sent actions wait there until Actions() drains
        // them.
        actions_ = Qx_Vos_MsgQueueCreate("callactions", 32, 16);
        ASSERT_GT(actions_, 0);
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(kAnswerEvent, actions_, 0));
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(kDeclineEvent, actions_, 0));
        // hf_ gets its defaults here, but the simulator is set to null and knows nothing of them.
        // A test that needs answers changes hf_ and then calls Hf() or Report().
        Qxpub_Bluetooth_HandsfreeSimDefaults(&hf_);
        Qxpub_Bluetooth_HandsfreeSimSet(nullptr);
        Qxsys_Vibration_ResetRecord();
        // 80 % is well above the 15 % at which the low-battery view comes up, so that view cannot
        // disturb tests that are not about it.
        ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(80));
        PumpAll();
    }
    void TearDown() override {
        // The popup is closed while the store and the queues still work, because its Hide events
        // act on the record.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        PumpAll();
        // A record may already have deleted itself when its popup closed, so the result of the
        // delete is not checked.
        for (uint32_t id : records_) Qx_Switchboard_RecordStore_DeleteRecord(id, kqx_swb_client_mfgcmd);
        PumpAll();
        // Quiet modes are switched off here as well, since a failed ASSERT leaves a test before
        // its own reset and the mode would reach the next test.
        Qxgui_PopupMgr_SetDndMode(false);
        Qxgui_PopupMgr_SetSleepMode(false);
        Qxpub_Bluetooth_HandsfreeSimSet(nullptr);
        // The routes are removed before their queue is deleted, so the router never holds a handle
        // to a deleted queue.
        Qx_Switchboard_Router_Unregister(kAnswerEvent);
        Qx_Switchboard_Router_Unregister(kDeclineEvent);
        Qx_Vos_MsgQueueDelete(actions_);
        FakeSwitcherStrings_Clear();
        PopupsEnv::TearDown();
        swbtest::StopRecords();
    }
    // The service queue, then the system application's queue, then the manager.
    void PumpAll() {
        // Handling a message in one queue can post to another. Storing a record goes from the
        // service queue to queue_ within one round, but work that a closing popup sends back to
        // the service queue is met only in the next one, hence several rounds.
        for (int round = 0; round < 4; ++round) {
            tQxVosMsgQueueHandle service = Qxsys_ServiceThread_GetQueue(0);
            for (QxTestMsg m = QxTest_Receive(service, 0); m.status == kqx_ok; m = QxTest_Receive(service, 0)) {
                // The handlers take a bare pointer without a length. Growing the payload to 48
                // bytes pads a short message with zeros, so a handler that reads a larger struct
                // stays inside the buffer.
                m.payload.resize(48);
                if (m.type == kqx_msg_switchboard_scheduler) {
                    Qx_Switchboard_RecordStore_HandleMsg(m.type, m.subtype, m.time, m.payload.data());
                } else if (m.type == kqx_msg_switchboard) {
                    Qx_Switchboard_ServiceEndpointMsg(m.type, m.subtype, m.time, m.payload.data());
                } else if (m.type == kqx_msg_timer) {
                    Qx_Switchboard_Scheduler_HandleTimer(m.type, m.subtype, m.time, m.payload.data());
                }
            }
            // Every message is taken off the queue, but only switchboard messages and the popup
            // wake timer are acted on; other types are dropped.
            for (QxTestMsg m = QxTest_Receive(queue_, 0); m.status == kqx_ok; m = QxTest_Receive(queue_, 0)) {
                m.payload.resize(48);
                if (m.type == kqx_msg_switchboard) {
                    Qxgui_Popups_RouteSystemMessage(m.type, m.subtype, m.payload.data());
                } else if (m.type == kqx_msg_timer && m.subtype == kQxPopupWakeSubtype) {
                    InLoop([] { Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, kQxPopupWakeSubtype, nullptr); });
                }
            }
            Settle();
        }
    }
    // The manager's deadlines after ms.
    void After(int64_t ms) {
        RunTimersAfter(ms);
        InLoop([] { Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, kQxPopupWakeSubtype, nullptr); });
        PumpAll();
    }
    // Creates an incoming-call record and pumps, so the popup is already up when the id comes
    // back. The id is also kept in records_ for TearDown.
    uint32_t StoreCall(const char* caller, bool actions = true) {
        tQxSwbLocalNotif d{};
        d.ttl_seconds = 600;
        d.phone_uid = 77;
        d.show_popup = 1;
        d.has_positive_action = actions ? 1 : 0;
        d.has_negative_action = actions ? 1 : 0;
        // The title is a length and a pointer, not a copy: "Ada" becomes {3, "Ada"}. The caller's
        // text must therefore stay valid during the create call.
        d.title = {static_cast<uint16_t>(std::strlen(caller)), caller};
        uint32_t r = 0;
        // EXPECT is used because ASSERT cannot return from a function that has a result. If the
        // create fails, r stays 0.
        EXPECT_EQ(kqx_ok, Qx_Switchboard_CreateLocalCallRecord(&d, &r));
        records_.push_back(r);
        PumpAll();
        return r;
    }
    // The event ids the record's actions sent, their references given back.
    std::vector<uint32_t> Actions() {
        std::vector<uint32_t> ids;
        for (const QxTestMsg& m : QxTest_Drain(actions_)) {
            if (m.type != kqx_msg_switchboard) continue;
            // The payload holds the record id at offset 0 and the event id at offset 4. Each event
            // carries a reference to its record, taken for the popup manager's client, which has
            // to be released here or the count would stay too high.
            ids.push_back(m.As<uint32_t>(4));
            Qx_Switchboard_RecordStore_ReleaseReference(m.As<uint32_t>(0), kqx_swb_client_popup_mgr);
        }
        return ids;
    }
    // Gives -99 when the query fails, a value no real count has. Tests use it to see that a record
    // is gone.
    static int32_t Refs(uint32_t id) {
        int32_t count = 0;
        return RefCount_Query(id, &count) == kqx_ok ? count : -99;
    }
    // The popup's own state, which is null when no call popup exists. Tests also write through it
    // to force a state that would take many steps to reach.
    tQxPopupCallData* Data() { return Qx_PopupSwitchboardCommon_GetState(); }
    bool Live() { return Queued(kqx_popup_call); }
    void Hf() { Qxpub_Bluetooth_HandsfreeSimSet(&hf_); }
    // The call service reports these flags.
    void Report(uint8_t in_call, uint8_t held, uint8_t incoming) {
        hf_.status[kqx_hf_call_state] = kqx_ok;
        hf_.flags[0] = in_call;
        hf_.flags[1] = held;
        hf_.flags[2] = incoming;
        Qxpub_Bluetooth_HandsfreeSimSet(&hf_);
        Bt(kqx_bt_event_hfp_call_state);
    }
    void Bt(uint16_t subtype) {
        Qxgui_Popups_RouteSystemMessage(kqx_msg_bt, subtype, nullptr);
        PumpAll();
    }
    // The text of an element, or of its "text" child when it has one.
    std::string Text(const char* id) {
        PELUview* v = ViewOf(kqx_popup_call);
        char text[300] = {};
        if (v == nullptr) return "<no view>";
        InLoop([&] {
            PELUelementHandle e = peluSearchElementById(v, id, "*");
            // Some elements are containers whose words sit in a child named "text"; where there is
            // one, the child is read in place of the element.
            PELUelementHandle child = e != 0 ? peluGetElementById(v, e, "text", "*") : 0;
            if (child != 0) e = child;
            if (e != 0) peluGetWidgetText(v, e, nullptr, nullptr, text, sizeof(text));
        });
        return text;
    }
    std::string Attr(const char* id, const char* name) {
        PELUview* v = ViewOf(kqx_popup_call);
        char text[128] = {};
        if (v == nullptr) return "<no view>";
        InLoop([&] { peluGetElementAttributeValue(v, peluSearchElementById(v, id, "*"), name, text, sizeof(text)); });
        return text;
    }
    // Asks the descriptor again on each call, so the path follows the present state and not the
    // view that happens to be loaded.
    std::string ViewPath() { return Qxgui_Popups_GetDescriptor(kqx_popup_call)->view_path(Context(kqx_popup_call)); }
    // A ringing call answered on the watch, the link up and the call active.
    void InCall(const char* caller = "Ada") {
        StoreCall(caller);
        hf_.status[kqx_hf_connect] = kqx_ok;
        hf_.connected = 1;
        hf_.status[kqx_hf_unmute] = kqx_ok;
        hf_.status[kqx_hf_active_number] = kqx_ok;
        hf_.active = N("5551000");
        Hf();
        Deliver(kqx_popup_call, "alert-answer", kqx_pelu_ev_activate);
        PumpAll();
        Report(1, 0, 0);
        ASSERT_TRUE(Live());
        ASSERT_EQ(kqx_popup_call_state_in_progress, Data()->state);
    }
    tQxVosMsgQueueHandle actions_ = 0;
    tQxHandsfreeSim hf_{};
    std::vector<uint32_t> records_;
};

TEST_F(CallPopup, IncomingRecordRingsWithTheCallerOfTheTemplate) {
    uint32_t r = StoreCall("Grace Hopper");
    ASSERT_TRUE(Live());
    ASSERT_NE(nullptr, Data());
    EXPECT_EQ(kqx_popup_call_state_alert, Data()->state);
    EXPECT_EQ(2u, Qxsys_Vibration_LastPattern());
    EXPECT_EQ("./Resources/popups/call_alert.view", ViewPath());
    EXPECT_EQ("Grace Hopper", Text("primary-text"));
    EXPECT_STREQ("Grace Hopper", Data()->slot1.caller_text);
    EXPECT_EQ(r, Data()->common.record_id);
    // A second show event for the record is ignored; its reference goes back.
    int32_t refs = Refs(r);
    tQxPopupEvent again{r, 48, Data()->common.section_id};
    // A show event hands a reference over with it, so one is taken by hand before the event is
    // sent again. The count read earlier is reached again only if the popup gives this one back.
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_TakeReference(r, kqx_swb_client_popup_mgr));
    Qxgui_Popups_RouteSystemMessage(kqx_msg_switchboard, 1, &again);
    PumpAll();
    EXPECT_EQ(refs, Refs(r));
    EXPECT_EQ(kqx_popup_call_state_alert, Data()->state);
    // Closing runs the Hide events: the call record deletes itself.
    Qxgui_PopupMgr_ClearQueue();
    PumpAll();
    EXPECT_EQ(-99, Refs(r));
}

// The mode is on before the call arrives, so only the vibration is held back and the popup still
// shows. Each pass clears the record of vibrations and closes its popup, so the second mode starts
// from nothing.
TEST_F(CallPopup, QuietModesRingWithoutVibration) {
    for (int mode = 0; mode < 2; ++mode) {
        Qxsys_Vibration_ResetRecord();
        if (mode == 0) Qxgui_PopupMgr_SetDndMode(true);
        if (mode == 1) Qxgui_PopupMgr_SetSleepMode(true);
        StoreCall("Quiet");
        ASSERT_TRUE(Live()) << mode;
        EXPECT_EQ(0u, Qxsys_Vibration_PlayCount()) << mode;
        Qxgui_PopupMgr_ClearQueue();
        PumpAll();
        Qxgui_PopupMgr_SetDndMode(false);
        Qxgui_PopupMgr_SetSleepMode(false);
    }
}

// Shown by id, the popup has no event to name its record and must look for one. With the store
// emptied the search fails, which is logged, and no state is left behind.
TEST_F(CallPopup, ShowByIdWithoutRecordLogsAndDiscards) {
    Qx_Switchboard_RecordStore_DeleteAllRecords(kqx_swb_client_mfgcmd);
    PumpAll();
    testing::internal::CaptureStdout();
    InLoop([] { Qxgui_PopupMgr_ShowById(kqx_popup_call, 1); });
    PumpAll();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("No record found with an Incoming Call popup expression, err:"));
    EXPECT_FALSE(Live());
    EXPECT_EQ(nullptr, Data());
}

// No answers are set in the simulator, so starting the hands-free link fails with status 18 and
// the popup stays open to show the error.
TEST_F(CallPopup, AnswerOnTheDesktopShowsTheBluetoothError) {
    StoreCall("Ada");
    testing::internal::CaptureStdout();
    Deliver(kqx_popup_call, "alert-answer", kqx_pelu_ev_activate);
    PumpAll();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("There was an error with starting HFP, err:18"));
    ASSERT_TRUE(Live());
    EXPECT_EQ(kqx_popup_call_state_bt_error, Data()->state);
    EXPECT_EQ("./Resources/popups/popup_call_bt_error.view", ViewPath());
    EXPECT_EQ(S(0x22BE6B42), Text("bt-error-msg"));
    // "ok" closes it.
    Deliver(kqx_popup_call, "ok-btn", kqx_pelu_ev_activate);
    PumpAll();
    EXPECT_FALSE(Live());
}

// The connect status decides the path: kqx_nothing_there sends the record's answer event and
// closes the popup, while the failure in the test before this one shows the error view.
TEST_F(CallPopup, NoHandsFreeControlsSendsTheAnswerToThePhone) {
    hf_.status[kqx_hf_connect] = kqx_nothing_there;
    Hf();
    StoreCall("Ada");
    Actions();
    Deliver(kqx_popup_call, "alert-answer", kqx_pelu_ev_activate);
    PumpAll();
    EXPECT_EQ(std::vector<uint32_t>{kAnswerEvent}, Actions());
    EXPECT_FALSE(Live());
}

TEST_F(CallPopup, RecordDeletedBeforeAnAnswerClosesThePopup) {
    uint32_t r = StoreCall("Ada");
    ASSERT_TRUE(Live());
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_DeleteRecord(r, kqx_swb_client_mfgcmd));
    PumpAll();
    EXPECT_FALSE(Live());
}

TEST_F(CallPopup, UnansweredCallRecordDeletesItselfAfterThirtySeconds) {
    uint32_t r = StoreCall("Ada");
    // The record's time is set to the fake clock's present second, so its age is exact: 29 s after
    // the first advance, when it must still ring, and 30 s after the second, when it must be gone.
    swbtest::SetMtime(r, FakeClock_NowMs() / 1000);
    FakeClock_AdvanceMs(29000);
    Qx_Switchboard_Scheduler_HandleTimer(13, 91, 0, nullptr);
    PumpAll();
    EXPECT_TRUE(Live());
    FakeClock_AdvanceMs(1000);
    Qx_Switchboard_Scheduler_HandleTimer(13, 91, 0, nullptr);
    PumpAll();
    EXPECT_FALSE(Live());
}

TEST_F(CallPopup, CallStatesFromTheCallService) {
    // Ringing: {0,0,1} keeps the alert and takes the incoming number.
    StoreCall("Ada");
    hf_.status[kqx_hf_incoming_number] = kqx_ok;
    hf_.incoming = N("5551000");
    Hf();
    Report(0, 0, 1);
    EXPECT_EQ(kqx_popup_call_state_alert, Data()->state);
    EXPECT_STREQ("5551000", Data()->slot1.number.text);
    // Not answered on the watch: the phone took it.
    uint32_t disconnects = Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_disconnect);
    Report(1, 0, 0);
    EXPECT_GT(Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_disconnect), disconnects);
    EXPECT_FALSE(Live());
}

TEST_F(CallPopup, AnsweredCallGoesInProgressWithoutDeadline) {
    InCall();
    EXPECT_EQ(0u, Context(kqx_popup_call)->deadline);
    EXPECT_EQ(0, Data()->speaker_muted);
    EXPECT_NE(0u, Data()->slot1.start_time);
    EXPECT_EQ("./Resources/popups/popup_call_in_progress.view", ViewPath());
    EXPECT_EQ("Ada", Text("caller"));
}

// Connect succeeds as in InCall, but unmute gets no ok status. The error therefore appears only
// when the call becomes active, not at the press.
TEST_F(CallPopup, UnmuteFailureShowsTheBluetoothError) {
    StoreCall("Ada");
    hf_.status[kqx_hf_connect] = kqx_ok;
    hf_.connected = 1;
    Hf();
    Deliver(kqx_popup_call, "alert-answer", kqx_pelu_ev_activate);
    PumpAll();
    Report(1, 0, 0);
    EXPECT_EQ(kqx_popup_call_state_bt_error, Data()->state);
}

// Walks through the call count: one call, a second one ringing, two calls, then one again. The
// drop from two to one is what brings up the other-ended view, which names slot 2's number and
// gives way to the running call after a second.
TEST_F(CallPopup, SecondCallEndsThenTheOtherEndedViewReturnsToTheCall) {
    InCall();
    // A waiting call rings over the first.
    hf_.status[kqx_hf_incoming_number] = kqx_ok;
    hf_.incoming = N("5552000");
    Hf();
    Report(1, 0, 1);
    EXPECT_EQ(kqx_popup_call_state_alert, Data()->state);
    EXPECT_STREQ("5552000", Data()->slot2.number.text);
    EXPECT_EQ("5552000", Text("primary-text")) << "a waiting call shows slot 2's number without a text";
    // Decline during a call does nothing.
    Deliver(kqx_popup_call, "alert-hangup", kqx_pelu_ev_activate);
    PumpAll();
    EXPECT_TRUE(Live());
    EXPECT_EQ(kqx_popup_call_state_alert, Data()->state);
    // Both calls known, then the second ends.
    Report(1, 1, 0);
    EXPECT_EQ(kqx_popup_call_state_in_progress, Data()->state);
    EXPECT_EQ(2u, Data()->call_count);
    Report(1, 0, 0);
    EXPECT_EQ(kqx_popup_call_state_other_ended, Data()->state);
    EXPECT_STREQ("5552000", Data()->ended_text);
    EXPECT_EQ(S(0x075341A9) + " 5552000 " + S(0x015EA5C4), Text("call-ended-msg"));
    RunTimersAfter(1000);
    PumpAll();
    EXPECT_EQ(kqx_popup_call_state_in_progress, Data()->state);
    EXPECT_EQ(1u, Data()->call_count);
}

// With two calls, a report of held only means the active one ended. The held call moves into slot
// 1, the count drops to 1, and a fixed text replaces the running timer.
TEST_F(CallPopup, HeldOnlySwapsTheSlotsOfTwoCalls) {
    InCall();
    hf_.status[kqx_hf_incoming_number] = kqx_ok;
    hf_.incoming = N("5552000");
    Hf();
    Report(1, 0, 1);
    Report(1, 1, 0);
    ASSERT_EQ(2u, Data()->call_count);
    // Copied into strings, because the next report rewrites both slots in place.
    std::string first = Data()->slot1.number.text;
    std::string second = Data()->slot2.number.text;
    Report(0, 1, 0);
    EXPECT_EQ(second, Data()->slot1.number.text);
    EXPECT_EQ(first, Data()->slot2.number.text);
    EXPECT_EQ(1u, Data()->call_count);
    EXPECT_EQ(1, Data()->on_hold);
    EXPECT_EQ(S(0x011BBD2C), Text("call-timer"));
}

TEST_F(CallPopup, NoCallEndsAndClosesAfterTheEndedView) {
    InCall();
    Report(0, 0, 0);
    EXPECT_EQ(kqx_popup_call_state_ended, Data()->state);
    EXPECT_EQ("./Resources/popups/popup_call_ended.view", ViewPath());
    // The ended view's 1500 ms, raised by the manager to its shortest showing time.
    uint32_t remaining = Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_call));
    EXPECT_GE(remaining, 1500u);
    EXPECT_LE(remaining, 3000u);
    // Stops 100 ms before the deadline and then goes 100 ms past it. With 3000 ms remaining, the
    // checks fall at 2900 and 3100 ms.
    After(remaining - 100);
    EXPECT_TRUE(Live());
    After(200);
    EXPECT_FALSE(Live());
}

TEST_F(CallPopup, UnreadableCallStateChangesNothing) {
    InCall();
    uint32_t last = Data()->last_call_state;
    hf_.status[kqx_hf_call_state] = kqx_not_available;
    Hf();
    // Sent with Bt() because Report() would set the status back to ok. The flags from the last
    // report are still in hf_, and the popup must not use them when the status is an error.
    Bt(kqx_bt_event_hfp_call_state);
    EXPECT_EQ(kqx_popup_call_state_in_progress, Data()->state);
    EXPECT_EQ(last, Data()->last_call_state);
}

// Hanging up a call that is only held takes two steps. The press releases the hold and sets
// hangup_after_resume; the hang-up itself goes out when the service reports the call active, which
// also clears the flag so it is sent once.
TEST_F(CallPopup, HangingUpALoneHeldCallResumesItFirst) {
    InCall();
    Report(0, 1, 0);
    ASSERT_EQ(1, Data()->on_hold);
    hf_.status[kqx_hf_hangup] = kqx_ok;
    Hf();
    Deliver(kqx_popup_call, "hangup", kqx_pelu_ev_activate);
    PumpAll();
    EXPECT_EQ(1u, Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_release_held));
    EXPECT_EQ(0u, Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_hangup));
    EXPECT_EQ(1, Data()->hangup_after_resume);
    // Active again: the hang-up follows, the view stays.
    PELUview* before = ViewOf(kqx_popup_call);
    Report(1, 0, 0);
    EXPECT_EQ(1u, Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_hangup));
    EXPECT_EQ(0, Data()->hangup_after_resume);
    // The same view pointer shows that the view was not loaded again in between.
    EXPECT_EQ(before, ViewOf(kqx_popup_call));
}

// On a held call the button clears on_hold at once, without waiting for a report, and leaves the
// microphone state alone. After that each press switches between 1 and 2.
TEST_F(CallPopup, MicrophoneOnAHeldCallResumesInsteadOfToggling) {
    InCall();
    Report(0, 1, 0);
    uint32_t mic = Data()->microphone;
    Deliver(kqx_popup_call, "microphone", kqx_pelu_ev_activate);
    EXPECT_EQ(1u, Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_release_held));
    EXPECT_EQ(0, Data()->on_hold);
    EXPECT_EQ(mic, Data()->microphone);
    // Not on hold: the shown state toggles.
    Deliver(kqx_popup_call, "microphone", kqx_pelu_ev_activate);
    EXPECT_EQ(1u, Data()->microphone);
    Deliver(kqx_popup_call, "microphone", kqx_pelu_ev_activate);
    EXPECT_EQ(2u, Data()->microphone);
}

TEST_F(CallPopup, LowBatteryWarnsOnceAndNeverOverTheEndedState) {
    InCall();
    ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(16));
    After(1000);
    EXPECT_EQ(kqx_popup_call_state_in_progress, Data()->state) << "above 15 % nothing";
    ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(15));
    After(1000);
    ASSERT_EQ(kqx_popup_call_state_low_bat, Data()->state);
    Deliver(kqx_popup_call, "no-button", kqx_pelu_ev_activate);
    PumpAll();
    EXPECT_EQ(kqx_popup_call_state_in_progress, Data()->state);
    After(1000);
    EXPECT_EQ(kqx_popup_call_state_in_progress, Data()->state) << "acknowledged";
    // Never over the ended view.
    Data()->low_battery_ack = 0;
    Report(0, 0, 0);
    Data()->call_count = 1;
    After(1000);
    EXPECT_EQ(kqx_popup_call_state_ended, Data()->state);
}

// Checks both sides of the change at 5 %: level 5 has its own text and fill, while 6 and 15 share
// the other text. Level 5 must come first, because its fill is kept and the later rows are
// compared with it.
TEST_F(CallPopup, LowBatteryViewByLevel) {
    InCall();
    struct Case {
        uint8_t level;
        uint32_t text;
        const char* colour;
    } cases[] = {{5, 0x265596AD, "qx-red"}, {6, 0x0CF1A9EC, "qx-white"}, {15, 0x0CF1A9EC, "qx-white"}};
    std::string red_fill;
    for (const Case& c : cases) {
        // The override makes the popup use the level in its own state, so the battery service is
        // left as it is.
        Data()->battery_overridden = 1;
        Data()->battery_level = c.level;
        // Leaving the view acknowledges the warning, so each row has to clear that before it can
        // appear again.
        Data()->low_battery_ack = 0;
        After(1000);
        ASSERT_EQ(kqx_popup_call_state_low_bat, Data()->state) << int(c.level);
        EXPECT_EQ(S(c.text), Text("call-low-bat-header")) << int(c.level);
        std::string fill = Attr("low-bat-img", "fill");
        EXPECT_EQ(fill, Attr("call-low-bat-header", "fill")) << int(c.level);
        if (c.level == 5)
            red_fill = fill;
        else
            EXPECT_NE(red_fill, fill) << int(c.level);
        Deliver(kqx_popup_call, "swipe-back-handle", kqx_pelu_ev_activate);
        PumpAll();
        ASSERT_EQ(kqx_popup_call_state_in_progress, Data()->state) << int(c.level);
    }
}

TEST_F(CallPopup, CallTimerTexts) {
    InCall();
    // Builds the expected text from a minutes part and a seconds part, each a number between two
    // strings. The strings differ for 0, 1 and larger numbers: 121 s is 2 and 1, so it takes the
    // larger-number pair for minutes and the pair for one second.
    auto timer = [](uint32_t a, int m, uint32_t b, uint32_t c, int s, uint32_t d) {
        return S(a) + " " + std::to_string(m) + " " + S(b) + " " + S(c) + " " + std::to_string(s) + " " + S(d);
    };
    uint32_t start = Data()->slot1.start_time;
    struct Case {
        uint32_t elapsed;
        std::string text;
    } cases[] = {
        {0, timer(0x3C8FD076, 0, 0x07637353, 0x0449CC71, 0, 0x07266E4F)},
        {1, timer(0x3C8FD076, 0, 0x07637353, 0x03EECC6A, 1, 0x2C26674F)},
        {2, timer(0x3C8FD076, 0, 0x07637353, 0x03C7CC67, 2, 0x0526644F)},
        {59, timer(0x3C8FD076, 0, 0x07637353, 0x03C7CC67, 59, 0x0526644F)},
        {60, timer(0x3C34D06F, 1, 0x2C626C53, 0x0449CC71, 0, 0x07266E4F)},
        {119, timer(0x3C34D06F, 1, 0x2C626C53, 0x03C7CC67, 59, 0x0526644F)},
        {121, timer(0x3C0DD06C, 2, 0x05626953, 0x03EECC6A, 1, 0x2C26674F)},
    };
    for (const Case& c : cases) {
        Data()->slot1.start_time = Qx_Vos_GetRtcSeconds(nullptr) - c.elapsed;
        RunTimersAfter(1000);
        // The start is set a second time because the clock moved during RunTimersAfter; without
        // this the row for 59 s would show 1 minute 0 seconds. The timer event is then handed over
        // directly, so the text is drawn at exactly this age.
        Data()->slot1.start_time = Qx_Vos_GetRtcSeconds(nullptr) - c.elapsed;
        InLoop([&] {
            PopupCallback(ViewOf(kqx_popup_call), 1, Context(kqx_popup_call), Now(), kqx_pelu_ev_timer, 0xA5A5A5A5, 0,
                          0);
        });
        EXPECT_EQ(c.text, Text("call-timer")) << c.elapsed;
    }
    // No start time yet: 0 and 0.
    Data()->slot1.start_time = 0;
    InLoop([&] {
        PopupCallback(ViewOf(kqx_popup_call), 1, Context(kqx_popup_call), Now(), kqx_pelu_ev_timer, 0xA5A5A5A5, 0, 0);
    });
    EXPECT_EQ(timer(0x3C8FD076, 0, 0x07637353, 0x0449CC71, 0, 0x07266E4F), Text("call-timer"));
    (void)start;
}

// The cancel key on a ringing call, with none active or held, has the same outcome as the decline
// button: the decline event goes out and the popup closes.
TEST_F(CallPopup, BackWithoutACallDeclines) {
    StoreCall("Ada");
    Actions();
    InLoop([&] {
        PopupCallback(ViewOf(kqx_popup_call), 1, Context(kqx_popup_call), Now(), kqx_pelu_ev_keypress,
                      peluGetKeyCode("cancel"), 0, 0);
    });
    PumpAll();
    EXPECT_EQ(std::vector<uint32_t>{kDeclineEvent}, Actions());
    EXPECT_FALSE(Live());
}

TEST_F(CallPopup, DeclineOnTheAlertHangsUpAndSendsTheDecline) {
    StoreCall("Ada");
    Actions();
    Deliver(kqx_popup_call, "alert-hangup", kqx_pelu_ev_activate);
    PumpAll();
    EXPECT_EQ(std::vector<uint32_t>{kDeclineEvent}, Actions());
    EXPECT_EQ(1u, Qxpub_Bluetooth_HandsfreeSimCalls(kqx_hf_hangup));
    EXPECT_FALSE(Live());
}

// 40 is beyond the last call state. The view path must still resolve, and it falls back to the
// alert view.
TEST_F(CallPopup, ConsoleStateAboveTwelveShowsTheAlert) {
    StoreCall("Ada");
    Data()->state = 40;
    EXPECT_EQ("./Resources/popups/call_alert.view", ViewPath());
}

// The manager hands every state change over as the change code in the
// payload word; reading it as an address once crashed the watch when the
// display went off during a call.
TEST_F(CallPopup, EveryStateChangeCodeInEveryCallStateIsAValue) {
    struct Code {
        uint32_t word;
        uint32_t expected;
    };
    // Each row pairs a change code with the request expected back. Only 0x200 asks for a discard;
    // 0x201, which has one more bit set, does not, so the code is compared as a whole and not
    // tested for a bit.
    const Code codes[] = {
        {0x2, 0},     {0x3, 0},     {0x4, 0},     {0x5, 0},     {0x8, 0},    {0x10, 0},
        {0x20, 0},    {0x40, 0},    {0x80, 0},    {0x100, 0},   {0x400, 0},  {0x401, 0},
        {0x800, 0},   {0x1000, 0},  {0x2000, 0},  {0x4000, 0},  {0x8000, 0}, {0x10000, 0},
        {0x20000, 0}, {0x40000, 0}, {0x80000, 0}, {0x83FFF, 0}, {0x201, 0},  {0x200, kqx_popup_req_discard},
    };
    StoreCall("Ada");
    ASSERT_TRUE(Live());
    const tQxPopupDescriptor* d = Qxgui_PopupMgr_GetDescriptor(Context(kqx_popup_call));
    // Goes one past the last state, so a value outside the known range is covered too.
    for (uint32_t state = 0; state <= kqx_popup_call_state_low_bat + 1; ++state) {
        Data()->state = state;
        for (const Code& c : codes) {
            // Starts as a value no row expects, so a notice that was not run cannot pass as a 0.
            uint32_t got = 0xDEADu;
            InLoop([&] {
                // The code travels in the pointer argument itself. It points at nothing, so the
                // popup may only convert it back to a number.
                got = d->notice(kqx_popup_op_state_changed, Context(kqx_popup_call), 0, 0,
                                reinterpret_cast<const void*>(uintptr_t{c.word}));
            });
            EXPECT_EQ(c.expected, got) << "state " << state << " change 0x" << std::hex << c.word;
        }
    }
}

// Display off, display on and the touch time-out reach the popup through the
// manager in each call state; none of them ends the call screen, while the
// notifications becoming suppressed closes it.
TEST_F(CallPopup, DisplayOffOnAndTimeOutInEachCallStateKeepThePopup) {
    InCall();
    for (uint32_t state = 0; state <= kqx_popup_call_state_low_bat; ++state) {
        SCOPED_TRACE(testing::Message() << "state " << state);
        ASSERT_TRUE(Live());
        Data()->state = state;
        InLoop([] { (void)Qxgui_PopupMgr_SetDisplayOn(false); });
        PumpAll();
        ASSERT_TRUE(Live());
        EXPECT_EQ(state, Data()->state);
        InLoop([] { (void)Qxgui_PopupMgr_SetDisplayOn(true); });
        PumpAll();
        ASSERT_TRUE(Live());
        InLoop([] { (void)Qxgui_PopupMgr_SetTouchTimeout(); });
        PumpAll();
        ASSERT_TRUE(Live());
        InLoop([] { (void)Qxgui_PopupMgr_SetDisplayOn(true); });
        PumpAll();
        ASSERT_TRUE(Live());
        EXPECT_EQ(state, Data()->state);
    }
    // Back to an ordinary call before the quiet mode is switched on. Turning it on during a call
    // closes the popup, unlike a call that arrives with the mode already on.
    Data()->state = kqx_popup_call_state_in_progress;
    InLoop([] { (void)Qxgui_PopupMgr_SetDndMode(true); });
    PumpAll();
    EXPECT_FALSE(Live());
}

TEST_F(CallPopup, ShortcutsOnlyNotifyAQueuedCall) {
    StoreCall("Ada");
    // Index 6 (music) changes nothing; 2 and 11 show the two inform views.
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_TriggerShortcut(6, 0));
    PumpAll();
    EXPECT_FALSE(Queued(kqx_popup_music));
    EXPECT_EQ(kqx_popup_call_state_alert, Data()->state);
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_TriggerShortcut(2, 0));
    PumpAll();
    EXPECT_EQ(kqx_popup_call_state_inform, Data()->state);
    EXPECT_EQ(S(0x2F18A8B9), Text("message"));
    EXPECT_EQ(kqx_ok, Qxgui_PopupMgr_TriggerShortcut(11, 0));
    PumpAll();
    EXPECT_EQ(kqx_popup_call_state_inform_alt, Data()->state);
    EXPECT_EQ(S(0x018B0883), Text("message"));
    // "ok" goes back to the state before the passing views.
    Deliver(kqx_popup_call, "ok-btn", kqx_pelu_ev_activate);
    PumpAll();
    EXPECT_EQ(kqx_popup_call_state_alert, Data()->state);
}

TEST_F(CallPopup, MoreOptionsOpenTheKeypadAndMoveTheAudio) {
    InCall();
    Deliver(kqx_popup_call, "more-opt", kqx_pelu_ev_activate);
    PumpAll();
    ASSERT_EQ(kqx_popup_call_state_more_opt, Data()->state);
    EXPECT_EQ("Ada", Text("tile-call1")) << "slot 1's caller on its tile";
    EXPECT_EQ(0, Deliver(kqx_popup_call, "tile-keypad-btn", kqx_pelu_ev_activate));
    PumpAll();
    EXPECT_TRUE(Queued(kqx_popup_keypad));
    // The keypad is closed again, so the presses that follow meet the call popup without another
    // popup queued beside it.
    Qxgui_Popups_Discard(kqx_popup_keypad);
    PumpAll();
    // The desktop cannot move the audio: the Bluetooth error; with an answer, the phone view.
    struct Case {
        eQxStatus answer;
        uint32_t state;
    } cases[] = {{kqx_not_available, kqx_popup_call_state_bt_error}, {kqx_ok, kqx_popup_call_state_on_phone}};
    for (const Case& c : cases) {
        Data()->state = kqx_popup_call_state_more_opt;
        hf_.status[kqx_hf_audio_to_phone] = c.answer;
        Hf();
        // Writing the state does not change what is on screen. The replace request loads the view
        // for it, so "tile-phone" exists when it is pressed; the second row needs this as well,
        // because the first one ends on the error view.
        InLoop([&] { Qxgui_PopupMgr_SetRequest(Context(kqx_popup_call), kqx_popup_req_replace_over); });
        PumpAll();
        Deliver(kqx_popup_call, "tile-phone", kqx_pelu_ev_activate);
        PumpAll();
        EXPECT_EQ(c.state, Data()->state) << c.answer;
    }
    EXPECT_EQ("./Resources/popups/popup_call_on_phone_watch.view", ViewPath());
}

// The rows fix what counts as the same number: a leading plus makes no difference, a different
// digit or type does, and two empty numbers match while an empty one and "1" do not. Texts without
// digits match each other, as "abc" and "xyz" do.
TEST_F(CallPopup, MatchingNumbers) {
    struct Case {
        tQxCallNumber a, b;
        bool match;
    } cases[] = {
        {N("+15551000"), N("15551000"), true},
        {N("5551000"), N("5551001"), false},
        {N("5551000", 129), N("5551000", 145), false},
        {N(""), N(""), true},
        {N(""), N("1"), false},
        {N("abc"), N("xyz"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.match, Qxgui_PopupCall_CallsMatch(&c.a, &c.b)) << c.a.text << " " << c.b.text;
    }
    // The arguments are active, held and incoming, as in Report(). An incoming call decides first:
    // alone it gives 1, beside an active or a held call 2. Without one the result is 3 for active,
    // 4 for both, 5 for held only and 6 for no call.
    EXPECT_EQ(1u, Qxgui_PopupCall_CallServiceState(0, 0, 1));
    EXPECT_EQ(2u, Qxgui_PopupCall_CallServiceState(1, 0, 1));
    EXPECT_EQ(2u, Qxgui_PopupCall_CallServiceState(0, 1, 1));
    EXPECT_EQ(3u, Qxgui_PopupCall_CallServiceState(1, 0, 0));
    EXPECT_EQ(4u, Qxgui_PopupCall_CallServiceState(1, 1, 0));
    EXPECT_EQ(5u, Qxgui_PopupCall_CallServiceState(0, 1, 0));
    EXPECT_EQ(6u, Qxgui_PopupCall_CallServiceState(0, 0, 0));
}

}  // namespace
