// The notification center (its table and tile list, incoming and locked
// flows, clear all, swipe) and the reply error toast over records of a
// temporary store, routed through the popup catalogue as the router sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popup_notif_center.h"
#include "products/common/src/qx_apps/popups/qx_popup_notif_single.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "tests/support/qx_test_queue.h"

using namespace swbtest;

namespace {

// Events 60 to 63 are written into the test records by StoreNotif and StoreError. Event 55 is in
// no record: the center raises it itself when everything is cleared. All five end in the sink
// queue, where Sent reads them.
constexpr uint32_t kShowEv = 60;
constexpr uint32_t kHideEv = 61;
constexpr uint32_t kOpenEv = 62;
constexpr uint32_t kDismissEv = 63;
constexpr uint32_t kDismissAll = 55;

// Record ids of this test: the store outlives a test and keeps a record until its
// last reference goes, so every test takes ids of its own.
uint32_t g_base = 0x1000;

// The assert sink is a plain function pointer and cannot carry a fixture, so the captured lines
// live in a global that SetUp empties.
std::vector<std::string> g_asserts;
void CaptureAssert(const char* line) { g_asserts.emplace_back(line); }
bool Asserted(const char* text) {
    for (const std::string& s : g_asserts) {
        if (s.find(text) != std::string::npos) return true;
    }
    return false;
}

class NotifPopups : public PopupsEnv {
protected:
    // Views and widgets come first, then the records, then the event registrations, because a
    // registration made before StartRecords would be lost. What earlier tests may have left in the
    // list, the vibration record and the asserts is cleared last.
    void SetUp() override {
        PopupsEnv::SetUp();
        ShipView("popup_notif_toast.view");
        ShipView("popup_notif_center.view");
        ShipView("payments/payment_pad.view");  // a locked watch asks for the PIN
        ASSERT_EQ(0, Qx_Widgets_Install());
        // The records come up after the manager, whose catalogue registered the
        // popup event with a router that their start-up resets: it goes back to
        // the system application's queue.
        StartRecords();
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(48, queue_, 3));
        sink_ = Qx_Vos_MsgQueueCreate("notifsink", 64, 16);
        ASSERT_GT(sink_, 0);
        for (uint32_t ev : {kShowEv, kHideEv, kOpenEv, kDismissEv, kDismissAll}) {
            // The event is unregistered first, so that the registration below does not depend on
            // what was there before. The result of the unregister call does not matter.
            Qx_Switchboard_Router_Unregister(ev);
            ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(ev, sink_, 0));
        }
        Pump();
        // A step of 0x400 leaves room for 64 ids of 0x10 each, more than the 30 records of the
        // largest test.
        g_base += 0x400;
        NotifCenter_ResetList();
        Qxsys_Vibration_ResetRecord();
        g_asserts.clear();
        Qx_DebugLog_SetAssertSink(&CaptureAssert);
        // The first word is 1 and the second 0, so the PIN bit is clear unless a test sets it.
        SetNotifSetting(1, 0);
    }
    // The order matters: the popups close first and give their references back, then the records
    // are deleted, then the events still under way are routed and drained. Only after that do the
    // endpoints and the sink queue go, since Sent still reads from it.
    void TearDown() override {
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Qxgui_PopupMgr_SetLocked(false);
        Qxgui_PopupMgr_SetNotifDisabled(false);
        Qx_DebugLog_SetAssertSink(nullptr);
        for (uint32_t id : stored_) Qx_Switchboard_RecordStore_DeleteRecord(id, kqx_swb_client_mfgcmd);
        Pump();
        Route();
        // The returned ids are of no interest here; the call is made because it releases the
        // record references that travel with the events.
        Sent();
        for (uint32_t ev : {kShowEv, kHideEv, kOpenEv, kDismissEv, kDismissAll}) Qx_Switchboard_Router_Unregister(ev);
        Qx_Vos_MsgQueueDelete(sink_);
        Qxgui_Popups_SetPendingRecordId(0);
        pelu_set_application_types(nullptr, 0);
        pelu_set_product_classes(nullptr, 0);
        PopupsEnv::TearDown();
        StopRecords();
    }
    // Gives the record store the scheduler messages waiting on queue 0 and drops the others.
    // Without it a store or delete would be left with its queued work undone.
    void Pump() {
        tQxVosMsgQueueHandle queue = Qxsys_ServiceThread_GetQueue(0);
        for (QxTestMsg m = QxTest_Receive(queue, 0); m.status == kqx_ok; m = QxTest_Receive(queue, 0)) {
            m.payload.resize(48);
            if (m.type == kqx_msg_switchboard_scheduler) {
                Qx_Switchboard_RecordStore_HandleMsg(m.type, m.subtype, m.time, m.payload.data());
            }
        }
    }
    // The setting is two 32-bit words written as one value. Bit 4 of the second word is the one
    // that makes a locked watch hold the center back.
    static void SetNotifSetting(uint32_t first, uint32_t second) {
        uint32_t v[2] = {first, second};
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_notifications, v, sizeof(v)));
    }
    // Stores the record and pumps at once, so a caller can read its sections right after the call.
    // The id is remembered for the teardown, also when the test deletes the record earlier itself.
    void Put(uint32_t id, const std::vector<std::string>& sections) {
        std::string bytes = Record(id, {}, sections);
        ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_StoreRecord(id, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                                 kqx_swb_client_mfgcmd));
        Pump();
        stored_.push_back(id);
    }
    // A notification: popup expression id+1, NotificationCommon id+2, NotificationCenter id+3.
    void StoreNotif(uint32_t id, int64_t timestamp, const std::string& extra_common = "") {
        // Fields 1 and 2 are the events for showing and hiding. Field 4 makes it a notification
        // and names the common section; a reply error uses field 6 in its place.
        std::string popup =
            LenField(1, Event(kShowEv, 1)) + LenField(2, Event(kHideEv, 2)) + LenField(4, VarintField(1, id + 2));
        std::string common = LenField(4, "App") + LenField(5, "Title " + std::to_string(id & 0xFFFF)) +
                             LenField(6, "Message") + LenField(8, "Subtitle " + std::to_string(id & 0xFFFF)) +
                             extra_common;
        if (timestamp >= 0) common += VarintField(7, static_cast<uint64_t>(timestamp));
        // The center section points at the same common section and carries the events that run
        // when the tile is opened (field 2) or dismissed (field 3).
        std::string center =
            VarintField(1, id + 2) + LenField(2, Event(kOpenEv, 3)) + LenField(3, Event(kDismissEv, 4));
        Put(id, {Section(id + 1, 34, popup), Section(id + 2, 36, common), Section(id + 3, 37, center)});
    }
    // The router's popup event for a record's popup expression.
    void Incoming(uint32_t id) {
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(id, 48, id + 1));
        Route();
        Settle();
    }
    // What the router queued for the popups (on the system application's
    // queue, where the catalogue registered for event 48) goes through the catalogue.
    void Route() {
        for (const QxTestMsg& m : QxTest_Drain(queue_)) {
            if (m.type != kqx_msg_switchboard) continue;
            std::vector<uint8_t> payload = m.payload;
            // The catalogue gets only a pointer, so the payload is given a fixed 16 bytes.
            payload.resize(16);
            InLoop([&] { Qxgui_Popups_RouteSystemMessage(kqx_msg_switchboard, m.subtype, payload.data()); });
        }
    }
    // The event ids that reached the endpoints (references given back).
    std::vector<uint32_t> Sent() {
        std::vector<uint32_t> ids;
        for (const QxTestMsg& m : QxTest_Drain(sink_)) {
            if (m.type != kqx_msg_switchboard) continue;
            ids.push_back(m.As<uint32_t>(4));
            if (m.As<uint32_t>(0) != 0) {
                Qx_Switchboard_RecordStore_ReleaseReference(m.As<uint32_t>(0), kqx_swb_client_popup_mgr);
            }
        }
        return ids;
    }
    // The count starts at -1, which tells a query that wrote nothing from a record with no
    // references.
    int32_t Refs(uint32_t id) {
        int32_t n = -1;
        RefCount_Query(id, &n);
        return n;
    }
    std::string Text(uint8_t popup, const char* id) {
        char text[256] = {};
        PELUview* v = ViewOf(popup);
        // A closed popup gives a text that no element shows, so a comparison fails with a readable
        // reason instead of using a null view.
        if (v == nullptr) return "<no view>";
        InLoop([&] { peluGetWidgetText(v, peluGetElementById(v, 0, id, "*"), nullptr, nullptr, text, sizeof(text)); });
        return text;
    }
    // Moves the timers on by the given time and then hands the manager its wake message directly,
    // so that deadlines that have passed are acted on.
    void Wake(int64_t ms) {
        RunTimersAfter(ms);
        InLoop([] { Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, kQxPopupWakeSubtype, nullptr); });
        Settle();
    }
    // A request from another popup to the live center.
    void PostOutcome(uint32_t caller, uint16_t subtype, uint8_t flag) {
        tQxPopupShowRecord rec{};
        rec.caller_id = caller;
        rec.priority = 11;
        rec.data = &flag;
        rec.result = 3;
        InLoop([&] { Qxgui_PopupMgr_Show(Qxgui_Popups_GetDescriptor(kqx_popup_notif_center), 21, subtype, &rec); });
        Settle();
    }
    tQxVosMsgQueueHandle sink_ = 0;
    std::vector<uint32_t> stored_;
};

// Ids are 0x10 apart, which leaves room for the section ids right behind a record id. With a base
// of 0x1400, R(2) is 0x1420 and its center section 0x1423, both with the kPhone bits.
uint32_t R(uint32_t n) { return kPhone | (g_base + n * 0x10); }

// ---- the table ----

TEST_F(NotifPopups, TableWalksThirtySectionsNewestFirstAndPositionsRunOldestToNewest) {
    // The store holds 30 records; the first carries a second NotificationCenter
    // section, so the walk meets 31 sections and the last in cache order is left out.
    uint32_t first = R(0);
    std::string center = VarintField(1, first + 2);
    Put(first, {Section(first + 1, 34, LenField(4, VarintField(1, first + 2))),
                Section(first + 2, 36, LenField(5, "T") + VarintField(7, kStart - 1000)),
                Section(first + 3, 37, center), Section(first + 4, 37, center)});
    // Together with the two sections of the first record, R(1) to R(28) use up the thirty sections
    // of the walk, so R(29) is not reached although it is the newest. The second section of the
    // first record adds no entry, hence 29.
    for (uint32_t i = 1; i < 30; ++i) StoreNotif(R(i), kStart - 1000 + i);
    ASSERT_EQ(0, BuildNotifIdList());
    ASSERT_EQ(29u, NotifCenter_GetCount());
    std::vector<uint32_t> listed;
    for (uint32_t i = 0; i < 29; ++i) listed.push_back(NotifCenter_GetEntry(i)->record_id);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), R(29)), listed.end());
    EXPECT_EQ(R(28), NotifCenter_GetEntry(0)->record_id);
    // Entries count from the newest at index 0, positions from the oldest at 1, so position p is
    // index count - p. Position 29 is index 0, and position 4 is index 25, which is R(3).
    EXPECT_EQ(R(28), NotifCenter_EntryForPosition(29)->record_id) << "position count shows the newest";
    EXPECT_EQ(first, NotifCenter_EntryForPosition(1)->record_id) << "position 1 shows the oldest";
    EXPECT_EQ(nullptr, NotifCenter_EntryForPosition(0));
    EXPECT_EQ(nullptr, NotifCenter_EntryForPosition(30));
    // The key of an ordinary notification is the id of its common section, here R(3) + 2.
    EXPECT_EQ(R(3) + 2, NotifCenter_EntryKey(NotifCenter_EntryForPosition(4)));
}

// R(1) and R(2) share a timestamp, so the section ids decide: R(2) + 3 is larger than R(1) + 3 and
// comes first. R(3) has the largest section but is older and stays last, so time counts before the
// id.
TEST_F(NotifPopups, EqualTimestampsPutTheLargerCenterSectionFirst) {
    StoreNotif(R(1), kStart - 50);
    StoreNotif(R(2), kStart - 50);
    StoreNotif(R(3), kStart - 60);
    ASSERT_EQ(0, BuildNotifIdList());
    ASSERT_EQ(3u, NotifCenter_GetCount());
    EXPECT_EQ(R(2), NotifCenter_GetEntry(0)->record_id);
    EXPECT_EQ(R(1), NotifCenter_GetEntry(1)->record_id);
    EXPECT_EQ(R(3), NotifCenter_GetEntry(2)->record_id);
}

TEST_F(NotifPopups, RemovingAMiddlePositionMovesTheNewerOnesUp) {
    for (uint32_t i = 0; i < 4; ++i) StoreNotif(R(i), kStart - 100 + i);
    ASSERT_EQ(0, BuildNotifIdList());
    // Position 2 is R(1), the second oldest. R(0) keeps position 1, while R(2) and R(3) move from
    // 3 and 4 down to 2 and 3.
    ASSERT_EQ(0, NotifCenter_RemoveEntryForIndex(2));
    ASSERT_EQ(3u, NotifCenter_GetCount());
    EXPECT_EQ(R(0), NotifCenter_EntryForPosition(1)->record_id);
    EXPECT_EQ(R(2), NotifCenter_EntryForPosition(2)->record_id);
    EXPECT_EQ(R(3), NotifCenter_EntryForPosition(3)->record_id);
    EXPECT_EQ(22, NotifCenter_RemoveEntryForIndex(0));
    // Position 4 existed before the removal but is now past the end, so it is refused just like 0,
    // and the count stays the same.
    EXPECT_EQ(22, NotifCenter_RemoveEntryForIndex(4));
    EXPECT_EQ(3u, NotifCenter_GetCount());
}

TEST_F(NotifPopups, AlertWithoutTimestampIsListedAndDeletedRecordsArePruned) {
    uint32_t a = R(7);
    // An alert: its center section names the alert expression (field 5), which has no timestamp.
    Put(a, {Section(a + 1, 34, LenField(8, Fixed32Field(1, a + 2))), Section(a + 2, 39, Fixed32Field(5, 0x123456)),
            Section(a + 3, 37, VarintField(5, a + 2))});
    StoreNotif(R(8), kStart - 10);
    ASSERT_EQ(0, BuildNotifIdList());
    ASSERT_EQ(2u, NotifCenter_GetCount());
    // The missing timestamp is reported through an assert line, yet the entry still gets into the
    // list.
    EXPECT_TRUE(Asserted("trigger.has_timestamp"));
    // The position is looked up by section, since the test makes no assumption about where an
    // entry without a timestamp is sorted.
    uint32_t position = NotifCenter_PositionOfSection(a + 3);
    ASSERT_NE(0u, position);
    const tQxNotifCenterEntry* e = NotifCenter_EntryForPosition(position);
    EXPECT_EQ(0u, e->notif_common_section);
    EXPECT_EQ(a + 2, e->alert_section);
    // Without a common section the key falls back to the alert section, so such an entry can still
    // be matched to its tile.
    EXPECT_EQ(a + 2, NotifCenter_EntryKey(e));

    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_DeleteRecord(R(8), kqx_swb_client_mfgcmd));
    Pump();
    // The deleted record is pruned from the list before the rebuild, and the alert has to survive
    // both steps.
    PruneNotifList();
    ASSERT_EQ(0, BuildNotifIdList());
    ASSERT_EQ(1u, NotifCenter_GetCount());
    EXPECT_EQ(a, NotifCenter_GetEntry(0)->record_id);
}

// ---- the center ----

TEST_F(NotifPopups, IncomingRecordShowsTheCenterWithVibrationAndAMinute) {
    StoreNotif(R(1), kStart - 5);
    // With the display off the center is at the front but not yet seen.
    InLoop([] { Qxgui_PopupMgr_SetDisplayOn(false); });
    Incoming(R(1));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    uint32_t flags = NotifCenter_GetFlags();
    EXPECT_NE(0u, flags & 0x2) << "incoming mode";
    // Pattern 6 is the one for an ordinary notification; a nudge brings its own.
    EXPECT_EQ(6u, Qxsys_Vibration_LastPattern());
    EXPECT_EQ(60000u, Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_notif_center)));
    EXPECT_NE(0u, NotifCenter_PositionOfSection(R(1) + 3)) << "the list was built when the view came up";
    EXPECT_EQ(0u, NotifCenter_GetFlags() & 0x800000);
    // Displayed at the front for the first time: no auto-dismiss any more.
    InLoop([] { Qxgui_PopupMgr_SetDisplayOn(true); });
    Settle();
    // A remaining time of 0 means that no deadline is set: once seen, the center stays until
    // something closes it. Flag 0x800000 records that it has been displayed.
    EXPECT_EQ(0u, Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_notif_center)));
    EXPECT_NE(0u, NotifCenter_GetFlags() & 0x800000);
    EXPECT_EQ(0u, NotifCenter_GetFlags() & 0x8000) << "no longer being brought up";
    // And again after the deadline was set anew.
    InLoop([] { Qxgui_PopupMgr_SetTimeout(Qxgui_PopupMgr_GetQueuedContext(&g_qx_popup_notif_center), 60000); });
    Deliver(kqx_popup_notif_center, nullptr, kqx_pelu_ev_signal, kqx_popup_sig_shown_again);
    EXPECT_EQ(0u, Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_notif_center)));
}

TEST_F(NotifPopups, NudgeVibratesWithItsOwnPattern) {
    // Field 9 with template 74 turns the notification into a nudge. The vibration must then be 32
    // and not the usual 6.
    StoreNotif(R(1), kStart - 5, VarintField(9, 74));
    Incoming(R(1));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    EXPECT_EQ(32u, Qxsys_Vibration_LastPattern());
}

TEST_F(NotifPopups, SecondRecordWaitsForTheSecondaryDeadline) {
    StoreNotif(R(1), kStart - 5);
    StoreNotif(R(2), kStart - 4);
    Incoming(R(1));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    // The count is taken before the second event is sent, so the difference afterwards is what the
    // waiting center holds.
    int32_t before = Refs(R(2));
    Incoming(R(2));
    EXPECT_NE(0u, NotifCenter_GetFlags() & 0x2000) << "waits while the 3000 ms deadline runs";
    EXPECT_LT(before, Refs(R(2))) << "its reference is held while it waits";
    // Forty steps of 100 ms make 4000 ms, enough to pass the 3000 ms deadline. The bound lets the
    // test fail instead of looping for ever if the flag is never cleared.
    for (int i = 0; i < 40 && (NotifCenter_GetFlags() & 0x2000) != 0; ++i) Wake(100);
    EXPECT_EQ(0u, NotifCenter_GetFlags() & 0x2000);
    EXPECT_NE(0u, NotifCenter_GetFlags() & 0x8000) << "being shown";
    EXPECT_NE(0u, NotifCenter_PositionOfSection(R(2) + 3)) << "the list was rebuilt with it";
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    Route();
    Sent();
    // Both records were stored in the same way, so the idle count of R(2) serves as the expected
    // value for R(1) as well. Route and Sent must run first, because undelivered events still hold
    // references.
    EXPECT_EQ(before, Refs(R(2))) << "nothing is left held once the center is gone";
    EXPECT_EQ(before, Refs(R(1)));
}

// The waiting notification shown by the secondary deadline: when another popup
// is on screen, the center also asks to take its place in the queue again.
TEST_F(NotifPopups, WaitingNotificationBehindAnotherPopupAsksForItsPlaceAgain) {
    struct Case {
        bool pin_pad_in_front;
        uint32_t request;
    };
    uint32_t n = 1;
    // Both rounds expect the signal request; only the one with the PIN pad in front adds the
    // request to sort the queue again. New ids in each round keep the second free of records from
    // the first.
    for (const Case& c : {Case{false, kqx_popup_req_signal}, Case{true, kqx_popup_req_signal | kqx_popup_req_resort}}) {
        SCOPED_TRACE(c.pin_pad_in_front ? "behind the PIN pad" : "on screen");
        const uint32_t first = R(n++);
        const uint32_t second = R(n++);
        StoreNotif(first, kStart - 5);
        StoreNotif(second, kStart - 4);
        Incoming(first);
        ASSERT_TRUE(Queued(kqx_popup_notif_center));
        Incoming(second);
        ASSERT_NE(0u, NotifCenter_GetFlags() & 0x2000) << "waits for the secondary deadline";
        if (c.pin_pad_in_front) {
            InLoop([] { (void)Qxgui_Popups_Show(nullptr, kqx_popup_pin_pad, 0, 5, nullptr); });
            Settle();
            ASSERT_TRUE(Queued(kqx_popup_pin_pad));
        }
        uint32_t request = 0;
        // The deadline operation is called directly instead of waiting for the timer, because its
        // returned request bits are what is checked and the manager would otherwise consume them.
        InLoop([&] {
            tQxPopupContext* context = Qxgui_PopupMgr_GetQueuedContext(&g_qx_popup_notif_center);
            request = g_qx_popup_notif_center.notice(kqx_popup_op_secondary_deadline, context, 0, 0, nullptr);
        });
        EXPECT_EQ(c.request, request);
        EXPECT_EQ(0u, NotifCenter_GetFlags() & 0x2000);
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Route();
        Sent();
    }
}

// The event still travels through the router and the catalogue. Besides the missing popup, the
// count must return to its earlier value, since a suppressed event may not keep the record alive.
TEST_F(NotifPopups, SuppressedNotificationsShowNothingAndKeepNoReference) {
    StoreNotif(R(1), kStart - 5);
    int32_t before = Refs(R(1));
    Qxgui_PopupMgr_SetNotifDisabled(true);
    Incoming(R(1));
    EXPECT_FALSE(Queued(kqx_popup_notif_center));
    EXPECT_EQ(before, Refs(R(1)));
}

TEST_F(NotifPopups, LockWithPinSettingHoldsTheCenterUntilUnlocked) {
    struct Case {
        const char* name;
        uint32_t second_word;
        bool held;
    } cases[] = {{"pin bit set", 4, true}, {"pin bit clear", 0, false}};
    uint32_t n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t id = R(n++);
        StoreNotif(id, kStart - 5);
        SetNotifSetting(1, c.second_word);
        // The lock is set before the record arrives, so the center already meets a locked watch
        // when it is brought up.
        Qxgui_PopupMgr_SetLocked(true);
        Settle();
        Incoming(id);
        ASSERT_TRUE(Queued(kqx_popup_notif_center));
        uint32_t flags = NotifCenter_GetFlags();
        // The mask covers the three bits 0x40, 0x80 and 0x100, so the comparison also proves that
        // the other two are clear. With the PIN bit the center is held (0x40), without it the lock
        // leaves 0x80.
        EXPECT_EQ(c.held ? 0x40u : 0x80u, flags & 0x1C0);
        if (c.held) {
            // Subtype 4 with a flag of 1 is the PIN pad's report of success; it clears all three
            // bits, not just 0x40.
            PostOutcome(kqx_popup_pin_pad, 4, 1);
            EXPECT_EQ(0u, NotifCenter_GetFlags() & 0x1C0) << "unlocked: the hold is gone";
        }
        // The queue is emptied while the watch is still locked, so that unlocking does not act on
        // the center of this round.
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Qxgui_PopupMgr_SetLocked(false);
        Settle();
        Route();
        Sent();
    }
}

TEST_F(NotifPopups, ClearAllRaisesOneDismissAllAndCloses) {
    StoreNotif(R(1), kStart - 5);
    StoreNotif(R(2), kStart - 4);
    Incoming(R(2));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    // Events sent while the center came up are drained here, so the count below sees only what the
    // button caused.
    Sent();
    Deliver(kqx_popup_notif_center, "push-button", kqx_pelu_ev_activate);
    Settle();
    std::vector<uint32_t> sent = Sent();
    // With two notifications listed there is still exactly one event for all of them.
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), kDismissAll));
    EXPECT_FALSE(Queued(kqx_popup_notif_center));
}

// The "common" element of the tile that shows a list position.
PELUelementHandle TileCommon(PELUview* v, uint32_t position) {
    PELUelementHandle list = peluGetElementById(v, 0, "content", "*");
    PELUelementHandle tile = TileList_FindItemByIndex(v, list, static_cast<int32_t>(position));
    return tile != 0 ? peluGetElementById(v, tile, "common", "*") : 0;
}

// The key each notification position of the list shows (position 1 first).
std::vector<uint32_t> TileKeys(PELUview* v) {
    std::vector<uint32_t> keys;
    PELUelementHandle list = peluGetElementById(v, 0, "content", "*");
    for (int32_t p = 1; p < TileList_GetNumberOfItems(v, list); ++p) {
        PELUelementHandle tile = TileList_FindItemByIndex(v, list, p);
        int32_t value = -1;
        if (tile == 0 || peluGetWidgetValue(v, tile, &value) != 0) value = -1;
        keys.push_back(static_cast<uint32_t>(value));
    }
    return keys;
}

TEST_F(NotifPopups, TileListFollowsTheTableStepByStep) {
    for (uint32_t i = 1; i <= 3; ++i) StoreNotif(R(i), kStart - 100 + i);
    Incoming(R(3));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    PELUview* v = ViewOf(kqx_popup_notif_center);
    ASSERT_NE(nullptr, v);
    tQxPopupContext* c = Context(kqx_popup_notif_center);
    // The private data of the queued context is what the update function takes as its center, so
    // the test works on the live one.
    void* center = Qxgui_PopupMgr_GetPrivateData(c);
    int32_t value = -1;
    InLoop([&] {
        PELUelementHandle list = peluGetElementById(v, 0, "content", "*");
        EXPECT_EQ((std::vector<uint32_t>{R(1) + 2, R(2) + 2, R(3) + 2}), TileKeys(v));
        // The user looks at the middle notification.
        ASSERT_EQ(0, peluSetWidgetValue(v, list, 2, 1));
    });
    // The steps build on one another and run in this order. R(2) starts at position 2, moves to 1
    // when R(1) goes, stays there when R(4) is added at the end, and moves to 2 when the older
    // R(5) comes in front. When R(2) itself is deleted, the list goes to position 1, which is then
    // R(5).
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<uint32_t> keys;
        int32_t value;  // the list stays on the notification the user looked at
    } steps[] = {
        {"the oldest went",
         [&] {
             Qx_Switchboard_RecordStore_DeleteRecord(R(1), kqx_swb_client_mfgcmd);
             Pump();
         },
         {R(2) + 2, R(3) + 2},
         1},
        {"a newer one came", [&] { StoreNotif(R(4), kStart - 10); }, {R(2) + 2, R(3) + 2, R(4) + 2}, 1},
        {"one older than those shown came",
         [&] { StoreNotif(R(5), kStart - 200); },
         {R(5) + 2, R(2) + 2, R(3) + 2, R(4) + 2},
         2},
        {"the one looked at went",
         [&] {
             Qx_Switchboard_RecordStore_DeleteRecord(R(2), kqx_swb_client_mfgcmd);
             Pump();
         },
         {R(5) + 2, R(3) + 2, R(4) + 2},
         1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        InLoop([&] {
            // No popup event is sent for these changes, so the call itself has to bring the table
            // up to date before it adjusts the tiles.
            ASSERT_EQ(0, NC_UpdateTileList(v, center, c));
            PELUelementHandle list = peluGetElementById(v, 0, "content", "*");
            EXPECT_EQ(step.keys, TileKeys(v));
            // The extra item is the one at index 0, which shows no notification.
            EXPECT_EQ(static_cast<int32_t>(step.keys.size() + 1), TileList_GetNumberOfItems(v, list));
            ASSERT_EQ(0, peluGetWidgetValue(v, list, &value));
            EXPECT_EQ(step.value, value) << "moved with its tile, not reset";
        });
    }
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    Route();
    Sent();
}

TEST_F(NotifPopups, NewestNotificationSlidesInOnTheDummyCard) {
    // The texts of the card's elements, or of the newest tile's, in one line.
    auto CardTexts = [this](PELUview* v, bool dummy) {
        std::string out;
        InLoop([&] {
            PELUelementHandle list = peluGetElementById(v, 0, "content", "*");
            PELUelementHandle card = dummy ? peluGetElementById(v, 0, "notif-dummy", "*")
                                           : TileList_FindItemByIndex(v, list, TileList_GetNumberOfItems(v, list) - 1);
            ASSERT_NE(0u, card);
            for (const char* id : {"app-name", "title", "subtitle", "notif-content"}) {
                char text[256] = {};
                peluGetWidgetText(v, peluGetElementById(v, card, id, "*"), nullptr, nullptr, text, sizeof(text));
                out += std::string(text) + "|";
            }
        });
        return out;
    };
    // The message tells them apart (the later field wins).
    StoreNotif(R(1), kStart - 50, LenField(6, "First"));
    StoreNotif(R(2), kStart - 40, LenField(6, "Second"));
    Incoming(R(2));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    PELUview* v = ViewOf(kqx_popup_notif_center);
    ASSERT_NE(nullptr, v);
    const std::string untouched = CardTexts(v, true);
    // The card's blank texts, as the view ships them.
    EXPECT_EQ("||||", untouched) << "nothing newer came while the center was up";

    StoreNotif(R(3), kStart - 5, LenField(6, "Third"));
    Incoming(R(3));
    for (int i = 0; i < 40 && (NotifCenter_GetFlags() & 0x2000) != 0; ++i) Wake(100);
    ASSERT_EQ(0u, NotifCenter_GetFlags() & 0x2000);
    const std::string newest = CardTexts(v, false);
    EXPECT_NE(std::string::npos, newest.find("|Third|")) << newest;
    EXPECT_EQ(newest, CardTexts(v, true)) << "the newest came in on the card";

    // A rebuild that keeps the newest leaves the card as it is.
    InLoop([&] { PopupNotifPopulate(v, peluGetElementById(v, 0, "notif-dummy", "*"), nullptr, R(1) + 2); });
    const std::string older = CardTexts(v, true);
    EXPECT_NE(std::string::npos, older.find("|First|")) << older;
    Qx_Switchboard_RecordStore_DeleteRecord(R(1), kqx_swb_client_mfgcmd);
    Pump();
    uint32_t deleted = R(1);
    // Subtype 2 tells the manager that a record was deleted, with the record id as the payload.
    // The rebuild is not immediate: flag 0x4000 stays set until it is done, which the loop below
    // waits for.
    InLoop([&] { Qxgui_PopupMgr_HandleMessage(kqx_msg_switchboard, 2, &deleted); });
    for (int i = 0; i < 40 && (NotifCenter_GetFlags() & 0x4000) != 0; ++i) Wake(100);
    // This check makes sure that a rebuild really took place; without it an unchanged card would
    // prove nothing.
    EXPECT_EQ(0u, NotifCenter_PositionOfSection(R(1) + 3)) << "the list was rebuilt";
    EXPECT_EQ(older, CardTexts(v, true));
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    Route();
    Sent();
}

TEST_F(NotifPopups, SwipingTheOnlyNotificationDismissesItAndClosesTheCenter) {
    StoreNotif(R(1), kStart - 5);
    Incoming(R(1));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    PELUview* v = ViewOf(kqx_popup_notif_center);
    ASSERT_NE(nullptr, v);
    Sent();
    int32_t rc = -1;
    InLoop([&] {
        PELUelementHandle common = TileCommon(v, 1);
        ASSERT_NE(0u, common) << "position 1 holds the notification's tile";
        // On a tile's "common" element an activate event dismisses the notification, while a click
        // opens it. The callback is called with the tile's own element, since the id alone does
        // not say which tile is meant.
        rc = PopupCallback(v, common, Context(kqx_popup_notif_center), Now(), kqx_pelu_ev_activate, 0, 0, 0);
    });
    EXPECT_EQ(0, rc);
    Settle();
    std::vector<uint32_t> sent = Sent();
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), kDismissEv)) << "its dismiss events went out";
    // The list is empty after the dismissal, so the center has nothing left to show and closes.
    EXPECT_FALSE(Queued(kqx_popup_notif_center));
}

TEST_F(NotifPopups, TileTappedWhileLockedOpensOnlyAfterThePin) {
    struct Case {
        const char* name;
        uint8_t outcome;
        bool opens;
    } cases[] = {{"unlocked", 1, true}, {"refused", 0, false}};
    uint32_t n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t id = R(n++);
        StoreNotif(id, kStart - 5);
        SetNotifSetting(1, 0);
        // The second word of the setting is 0, so the locked center is not held back and its tile
        // can be tapped.
        Qxgui_PopupMgr_SetLocked(true);
        Settle();
        Incoming(id);
        ASSERT_TRUE(Queued(kqx_popup_notif_center));
        PELUview* v = ViewOf(kqx_popup_notif_center);
        ASSERT_NE(nullptr, v);
        Sent();
        InLoop([&] {
            PELUelementHandle common = TileCommon(v, NotifCenter_PositionOfSection(id + 3));
            ASSERT_NE(0u, common);
            PopupCallback(v, common, Context(kqx_popup_notif_center), Now(), kqx_pelu_ev_click, 0, 0, 0);
        });
        Settle();
        EXPECT_TRUE(Sent().empty()) << "nothing opens before the PIN";
        // The tap is remembered in flag 0x400 while the PIN is asked for.
        EXPECT_NE(0u, NotifCenter_GetFlags() & 0x400);
        PostOutcome(kqx_popup_pin_pad, 4, c.outcome);
        // The requested signal is delivered by hand after the outcome has been posted, and only
        // then are the events and the pending record examined.
        InLoop([&] {
            PopupCallback(v, 1, Context(kqx_popup_notif_center), Now(), kqx_pelu_ev_signal, kqx_popup_sig_requested, 0,
                          0);
        });
        Settle();
        std::vector<uint32_t> sent = Sent();
        EXPECT_EQ(c.opens ? 1 : 0, std::count(sent.begin(), sent.end(), kOpenEv));
        // The pending id goes together with the open event: after a refusal it has to be 0,
        // otherwise the next popup event could be taken for an opened notification.
        EXPECT_EQ(c.opens ? id : 0u, Qxgui_Popups_GetPendingRecordId());
        Qxgui_Popups_SetPendingRecordId(0);
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        Qxgui_PopupMgr_SetLocked(false);
        Settle();
        Route();
        Sent();
    }
}

TEST_F(NotifPopups, ClosingTheOpenedNotificationClosesTheCenter) {
    StoreNotif(R(1), kStart - 5);
    Incoming(R(1));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    // Subtype 3 reports that the single notification is up, which the center notes in flag 0x10.
    // Subtype 4 reports its end, and a flag of 1 means the user closed it.
    PostOutcome(kqx_popup_notif_single, 3, 0);
    EXPECT_NE(0u, NotifCenter_GetFlags() & 0x10);
    PostOutcome(kqx_popup_notif_single, 4, 1);  // the user closed it
    EXPECT_FALSE(Queued(kqx_popup_notif_center));
}

TEST_F(NotifPopups, OpeningASectionMakesItsRecordPending) {
    StoreNotif(R(1), kStart - 5);
    ASSERT_EQ(0, BuildNotifIdList());
    Sent();
    ASSERT_EQ(0, NotifCenter_OpenSection(R(1) + 3));
    EXPECT_EQ(R(1), Qxgui_Popups_GetPendingRecordId());
    EXPECT_EQ(std::vector<uint32_t>{kOpenEv}, Sent());
    // An id that belongs to no listed section is refused with 22.
    EXPECT_EQ(22, NotifCenter_OpenSection(0x4242));
}

// ---- reply error ----

class ReplyError : public NotifPopups {
protected:
    // A reply-error record (popup expression id+1) with its template fields.
    void StoreError(uint32_t id, const std::string& template_fields) {
        Put(id,
            {Section(id + 1, 34,
                     LenField(1, Event(kShowEv, 1)) + LenField(2, Event(kHideEv, 2)) + LenField(6, template_fields))});
    }
};

// Kind 1 in field 2 takes the texts from the template: field 3 is the content, field 4 the title
// and field 5 the subtitle. Showing raises the first event once, and the clear button closes the
// toast and raises the second.
TEST_F(ReplyError, TextKindShowsTheTemplateTexts) {
    uint32_t e = R(20);
    StoreError(e,
               VarintField(2, 1) + LenField(3, "Not delivered") + LenField(4, "Reply failed") + LenField(5, "To Ann"));
    Incoming(e);
    ASSERT_TRUE(Queued(kqx_popup_notif_reply_error));
    EXPECT_EQ(6u, Qxsys_Vibration_LastPattern());
    EXPECT_EQ(60000u, Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_notif_reply_error)));
    EXPECT_EQ("Reply failed", Text(kqx_popup_notif_reply_error, "title"));
    EXPECT_EQ("To Ann", Text(kqx_popup_notif_reply_error, "subtitle"));
    EXPECT_EQ("Not delivered", Text(kqx_popup_notif_reply_error, "notif-content"));
    EXPECT_EQ(std::vector<uint32_t>{kShowEv}, Sent());
    Deliver(kqx_popup_notif_reply_error, "btn-clear", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_notif_reply_error));
    EXPECT_EQ(std::vector<uint32_t>{kHideEv}, Sent());
}

TEST_F(ReplyError, DefaultKindShowsTheAnsweredSubtitle) {
    StoreNotif(R(1), kStart - 5);
    uint32_t e = R(20);
    // Kind 0 looks up the common section named in field 1 and shows its field 8. The subtitle in
    // field 5 is there to prove that this kind does not use it.
    StoreError(e, VarintField(1, R(1) + 2) + VarintField(2, 0) + LenField(5, "ignored"));
    Incoming(e);
    ASSERT_TRUE(Queued(kqx_popup_notif_reply_error));
    EXPECT_EQ("Subtitle " + std::to_string(R(1) & 0xFFFF), Text(kqx_popup_notif_reply_error, "subtitle"));
}

TEST_F(ReplyError, NoPopupWhileLockedSuppressedOrRelaxing) {
    uint32_t e = R(20);
    StoreError(e, VarintField(2, 1) + LenField(4, "T"));
    int32_t before = Refs(e);
    // The switches are given as plain function pointers, which lambdas without captures convert
    // to. One state is on at a time, and each is switched off again before the next case.
    struct Case {
        const char* name;
        void (*on)(bool);
    } cases[] = {
        {"locked", [](bool on) { Qxgui_PopupMgr_SetLocked(on); }},
        {"suppressed", [](bool on) { Qxgui_PopupMgr_SetNotifDisabled(on); }},
        {"relaxing", [](bool on) { Qxgui_PopupMgr_SetRelaxInProgress(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.on(true);
        Settle();
        Incoming(e);
        EXPECT_FALSE(Queued(kqx_popup_notif_reply_error));
        // A refused popup must give back the reference that came with its event, so the same
        // record can be sent again in each case.
        EXPECT_EQ(before, Refs(e));
        c.on(false);
        Settle();
    }
}

TEST_F(ReplyError, DeletedMessageForAnotherRecordLeavesItUp) {
    StoreNotif(R(1), kStart - 5);
    uint32_t e = R(20);
    StoreError(e, VarintField(2, 1) + LenField(4, "T"));
    Incoming(e);
    ASSERT_TRUE(Queued(kqx_popup_notif_reply_error));
    // The first word of the message is the id of the deleted record. Nothing is deleted from the
    // store here; the toast has to decide by comparing that id with its own.
    uint32_t other[4] = {R(1), 0, 0, 0};
    InLoop([&] { Qxgui_Popups_RouteSystemMessage(kqx_msg_switchboard, 2, other); });
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_notif_reply_error));
    uint32_t own[4] = {e, 0, 0, 0};
    InLoop([&] { Qxgui_Popups_RouteSystemMessage(kqx_msg_switchboard, 2, own); });
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_notif_reply_error));
}

}  // namespace

// ---- the single notification ----

namespace {

// The router has few free slots: the action and reply events reuse the
// endpoints of the center's events (each test drains them before it taps).
constexpr uint32_t kActionEv = kDismissEv;
constexpr uint32_t kReplyTextEv = kOpenEv;

// Field 1 is the label and field 2 the event. The context number makes entries with the same label
// and event distinguishable.
std::string Button(const std::string& label, uint32_t event, uint32_t context = 0) {
    return LenField(1, label) + LenField(2, Event(event, context));
}

std::vector<std::string> g_mobile;
// The bytes are copied with their length, so the message outlives the call and zero bytes inside
// it are kept.
void OnMobile(const void* data, uint32_t length) { g_mobile.emplace_back(static_cast<const char*>(data), length); }

class NotifSingle : public NotifPopups {
protected:
    // The base class sets up the popups, the records and the sink before the views of the single
    // notification are added. Voice reply is switched on, because the dictation tests depend on
    // it.
    void SetUp() override {
        NotifPopups::SetUp();
        for (const char* v : {"popup_notif_single.view", "popup_notif_alert.view", "popup_nudge_template.view",
                              "popup_notif_single_emojis.view", "popup_notif_single_quick_texts.view",
                              "popup_notif_single_launch_dictation.view", "popup_notif_single_select_language.view",
                              "popup_notif_single_dictation_disabled.view", "popup_notif_single_response.view",
                              "popup_notif_single_emoji_response.view", "popup_notif_single_response_sent.view"}) {
            ShipView(v);
        }
        g_mobile.clear();
        Qx_Swb_SetSendObserver(&OnMobile);
        SetVoiceReply(1);
    }
    void TearDown() override {
        // The observer goes first, so nothing sent while the base class closes popups ends up in
        // g_mobile.
        Qx_Swb_SetSendObserver(nullptr);
        NotifPopups::TearDown();
    }
    static void SetVoiceReply(uint32_t on) {
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_voice_reply, &on, sizeof(on)));
    }
    // A notification with 11 actions: the first carries the menu of 19 emojis,
    // 11 quick texts (two of them look like emojis but are not one) and the
    // generated response naming the reply section (id + 5).
    void StoreRich(uint32_t id) {
        std::string menu = LenField(1, "Reply");
        // The third one is a heart followed by a variation selector, two code points that still
        // have to count as one emoji.
        const char* emojis[] = {"\xF0\x9F\x98\x80", "\xF0\x9F\x91\x8D", "\xE2\x9D\xA4\xEF\xB8\x8F"};
        for (int i = 0; i < 19; ++i) menu += LenField(2, Button(emojis[i % 3], kReplyTextEv, 100 + i));
        // A flag consists of two regional indicators, and the entry after it mixes letters with an
        // emoji. With the nine plain texts they make eleven quick texts, one more than is kept.
        menu += LenField(2, Button("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", kReplyTextEv, 200));  // a flag
        menu += LenField(2, Button("ok \xF0\x9F\x91\x8D", kReplyTextEv, 201));
        for (int i = 0; i < 9; ++i) menu += LenField(2, Button("Text " + std::to_string(i), kReplyTextEv, 202 + i));
        // Event 57 is no ordinary reply: its context is the id of the section through which a
        // dictated text is sent.
        menu += LenField(2, Button("Voice", 57, id + 5));
        // Field 1 of the template names the common section, and field 2 repeats once per action.
        // The first action holds its button and the reply menu; the ten added below have only a
        // button.
        std::string tmpl =
            VarintField(1, id + 2) + LenField(2, LenField(1, Button("Open", kActionEv, 0)) + LenField(2, menu));
        for (int i = 1; i < 11; ++i) tmpl += LenField(2, LenField(1, Button("Act " + std::to_string(i), kActionEv, i)));
        std::string popup = LenField(1, Event(kShowEv, 1)) + LenField(2, Event(kHideEv, 2)) + LenField(4, tmpl);
        std::string common =
            LenField(4, "App") + LenField(5, "Title") + LenField(6, "Body") + VarintField(7, kStart - 30);
        std::string center =
            VarintField(1, id + 2) + LenField(2, Event(kOpenEv, 3)) + LenField(3, Event(kDismissEv, 4));
        Put(id, {Section(id + 1, 34, popup), Section(id + 2, 36, common), Section(id + 3, 37, center),
                 Section(id + 5, 35, LenField(1, "reply"))});
    }
    // The center opened the record's tile: the record's popup event goes to NotifSingle.
    void Open(uint32_t id) {
        ASSERT_EQ(0, BuildNotifIdList());
        ASSERT_EQ(0, NotifCenter_OpenSection(id + 3));
        Incoming(id);
        ASSERT_TRUE(Queued(kqx_popup_notif_single));
    }
    // The state is asked for anew at each use, so a test does not hold on to a pointer after a tap
    // has closed the popup.
    const tQxPopupNotifSingleState* S() { return NotifSingle_GetState(kqx_popup_notif_single); }
    // Delivers the event to the element with this id, or to none when the id is null, and lets the
    // popups settle before the test looks at the state.
    void Tap(const char* id, uint32_t code = kqx_pelu_ev_activate) {
        Deliver(kqx_popup_notif_single, id, code);
        Settle();
    }
};

}  // namespace

TEST_F(NotifSingle, ListsAreCappedAndEmojiLookalikesAreQuickTexts) {
    StoreRich(R(1));
    Open(R(1));
    ASSERT_NE(nullptr, S());
    EXPECT_EQ(1u, S()->state);
    EXPECT_EQ(10u, S()->action_count) << "the eleventh action is skipped";
    EXPECT_EQ(18u, S()->emoji_count) << "the nineteenth emoji is ignored";
    EXPECT_EQ(10u, S()->quick_text_count)
        << "the flag and the text with an emoji are quick texts; the eleventh is ignored";
    EXPECT_EQ(R(1) + 5, S()->reply_section) << "event 57 names the reply section";
    EXPECT_EQ(0u, Qxgui_Popups_GetPendingRecordId()) << "the catalogue took the pending record";
}

TEST_F(NotifSingle, AnActionRunsItsEventsOnceAndCloses) {
    StoreRich(R(1));
    Open(R(1));
    // The events of opening the notification are drained first. The actions share their event id
    // with the dismissal, so a leftover would spoil the count.
    Sent();
    Tap("action-button-3");
    std::vector<uint32_t> sent = Sent();
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), kActionEv));
    EXPECT_FALSE(Queued(kqx_popup_notif_single));
}

TEST_F(NotifSingle, EmojiSelectionComposesTheReply) {
    StoreRich(R(1));
    Open(R(1));
    // State 2 is the emoji list. Selecting adds to the reply text in the order of the taps, and
    // unselecting takes out just that emoji, down to an empty but present text.
    Tap("show-emojis-button");
    ASSERT_EQ(2u, S()->state);
    Tap("emoji-button-0", kqx_pelu_ev_select);
    Tap("emoji-button-1", kqx_pelu_ev_select);
    ASSERT_NE(nullptr, S()->text);
    EXPECT_EQ("\xF0\x9F\x98\x80\xF0\x9F\x91\x8D", std::string(S()->text));
    Tap("emoji-button-0", kqx_pelu_ev_unselect);
    EXPECT_EQ("\xF0\x9F\x91\x8D", std::string(S()->text)) << "the second emoji is the reply";
    Tap("emoji-button-1", kqx_pelu_ev_unselect);
    EXPECT_EQ("", std::string(S()->text));
}

TEST_F(NotifSingle, QuickTextIsSentAndTheSentViewClosesItself) {
    StoreRich(R(1));
    Open(R(1));
    // State 3 is the list of quick texts. A tap there sends the reply at once and goes to state
    // 11, the sent view, without a review in between.
    Tap("show-quick-texts-button");
    ASSERT_EQ(3u, S()->state);
    Sent();
    Tap("quick-text-button-2");
    ASSERT_TRUE(Queued(kqx_popup_notif_single));
    EXPECT_EQ(11u, S()->state);
    std::vector<uint32_t> sent = Sent();
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), kReplyTextEv));
    EXPECT_EQ(7u, Qxsys_Vibration_LastPattern());
    // 2000 ms from the sent view; a deadline that short is stretched to 3000 ms
    // when the view is first displayed, as for every popup.
    uint32_t left = Qxgui_PopupMgr_GetTimeoutRemaining(Context(kqx_popup_notif_single));
    EXPECT_GE(left, 2000u);
    EXPECT_LE(left, 3000u);
    for (int i = 0; i < 40 && Queued(kqx_popup_notif_single); ++i) Wake(100);
    EXPECT_FALSE(Queued(kqx_popup_notif_single)) << "it closed by itself";
}

TEST_F(NotifSingle, DictationGivesTheMockTextAndSendGoesOutThroughTheReplySection) {
    StoreRich(R(1));
    Open(R(1));
    // The first tap leads to state 6, where dictation can be started, and the second starts it,
    // which is state 4. The result arrives through a timer, so the loop wakes in short steps until
    // the review, state 9, is reached.
    Tap("dictate-button");
    ASSERT_EQ(6u, S()->state);
    Tap("dictate-button");
    ASSERT_EQ(4u, S()->state);
    for (int i = 0; i < 10 && S()->state == 4; ++i) Wake(1);
    ASSERT_EQ(9u, S()->state);
    ASSERT_NE(nullptr, S()->text);
    std::string text = S()->text;
    // The mock gives one of two texts, the short one or one of 407 bytes, so both are accepted.
    EXPECT_TRUE(text == "This is a mock dictation response.." || text.size() == 407) << text;
    Tap("send-button");
    EXPECT_EQ(2u, S()->reply_kind);
    EXPECT_TRUE(g_mobile.empty()) << "nothing goes before the 3000 ms";
    // After send the reply is held for 3000 ms. The loop covers up to 4000 ms and ends as soon as
    // the observer has seen a message.
    for (int i = 0; i < 40 && g_mobile.empty(); ++i) Wake(100);
    ASSERT_FALSE(g_mobile.empty());
    // Only the first 20 bytes are searched for, which is enough to recognise either text inside
    // the message around it.
    EXPECT_NE(std::string::npos, g_mobile[0].find(text.substr(0, 20)));
}

TEST_F(NotifSingle, DictationOffShowsTheDisabledState) {
    // Overrides what SetUp stored, and does so before the notification is opened. The same tap
    // that otherwise leads to state 6 then ends in state 8 with vibration pattern 4.
    SetVoiceReply(0);
    StoreRich(R(1));
    Open(R(1));
    Tap("dictate-button");
    EXPECT_EQ(8u, S()->state);
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
}

TEST_F(NotifSingle, BackInTheReviewClosesItAndTheCenter) {
    StoreRich(R(1));
    // At this point no record is pending, so the event brings up the center. Open then puts the
    // single notification on top, and both popups are there when the back key is pressed.
    Incoming(R(1));
    ASSERT_TRUE(Queued(kqx_popup_notif_center));
    Open(R(1));
    Tap("dictate-button");
    Tap("dictate-button");
    for (int i = 0; i < 10 && S()->state == 4; ++i) Wake(1);
    ASSERT_EQ(9u, S()->state);
    Tap(nullptr, kqx_pelu_ev_keypress);  // value 0: not the back key
    ASSERT_TRUE(Queued(kqx_popup_notif_single));
    // The event code is the same as in the tap before; only the value tells the back key from
    // other keys.
    Deliver(kqx_popup_notif_single, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_notif_single));
    EXPECT_FALSE(Queued(kqx_popup_notif_center)) << "told that the user closed it";
}
