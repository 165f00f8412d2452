// A local notification record stored, routed to the system application's
// queue as event 48 and handed to the popup manager as the switcher would.
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_local_record.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_sysapp_services.h"

using namespace swbtest;

namespace {

tQxSwbText T(const char* s) { return {static_cast<uint16_t>(strlen(s)), s}; }

class RecordPopup : public SwbTest {
protected:
    void SetUp() override {
        SwbTest::SetUp();
        app_queue_ = Qx_Vos_MsgQueueCreate("sysapp", 60, 32);
        std::memset(&host_, 0, sizeof(host_));
        host_.queue = app_queue_;
        std::memset(&glue_, 0, sizeof(glue_));
        glue_.magic = PELU_GLUE_MAGIC;
        glue_.system = &host_;
        app_ = std::make_unique<tQxGuiAppContext>();
        app_->glue = &glue_;
        app_->queue = app_queue_;
        app_->window = 1;
        QxTest_StartSysAppServices();
        // The system application takes the router's popup event for its own queue.
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Unregister(48));
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Init(app_.get()));
    }
    void TearDown() override {
        Qxgui_PopupMgr_Deinit(app_.get());
        Qx_Vos_MsgQueueDelete(app_queue_);
        SwbTest::TearDown();
    }
    uint32_t StoreNotification() {
        tQxSwbLocalNotif d = {};
        d.ttl_seconds = 600;
        d.phone_uid = 0x1234;
        d.show_popup = 1;
        d.title = T("Title");
        d.message = T("Body");
        uint32_t r = 0;
        EXPECT_EQ(kqx_ok, Qx_Switchboard_CreateLocalRecord(&d, &r));
        return r;
    }
    // Hands the routed popup events to the manager; how many there were.
    int Deliver() {
        Pump();
        int n = 0;
        for (const QxTestMsg& m : QxTest_Drain(app_queue_)) {
            if (m.type == kqx_msg_switchboard && m.subtype == QX_SWB_ENDPOINT_EVENT) {
                EXPECT_EQ(8u, static_cast<uint32_t>(Qxgui_PopupMgr_HandleMessage(m.type, m.subtype, m.payload.data())));
                ++n;
            }
        }
        return n;
    }
    // Hands what reaches the system application's queue to the manager, as its
    // thread does, until nothing more comes; how many of the messages asked to
    // close the centre (a switchboard message naming the popup).
    int HandleCloseRequests() {
        int n = 0;
        for (int round = 0; round < 10; ++round) {
            const std::vector<QxTestMsg> msgs = QxTest_Drain(app_queue_);
            if (msgs.empty()) break;
            for (const QxTestMsg& m : msgs) {
                if (m.type == kqx_msg_switchboard && m.payload.size() == sizeof(uint32_t) &&
                    m.As<uint32_t>(0) == kqx_popup_notif_center) {
                    ++n;
                }
                (void)Qxgui_PopupMgr_HandleMessage(m.type, m.subtype, m.payload.empty() ? nullptr : m.payload.data());
            }
            // What the main thread does when the manager signals it.
            Qxgui_PopupMgr_ProcessRequests();
        }
        return n;
    }
    uint8_t QueueIndex(uint8_t id) { return Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_GetDescriptor(id)); }
    tQxVosMsgQueueHandle app_queue_ = 0;
    tQxGuiVimoCtx host_;
    PELUglueContext glue_;
    std::unique_ptr<tQxGuiAppContext> app_;
};

TEST_F(RecordPopup, StoredNotificationOpensTheNotificationCentre) {
    uint32_t r = StoreNotification();
    ASSERT_EQ(1, Deliver());
    EXPECT_NE(255, QueueIndex(kqx_popup_notif_center));
    EXPECT_EQ(255, QueueIndex(kqx_popup_notif_single));
    // The centre holds the record it shows (bound to its popup expression).
    EXPECT_EQ(1, RefCount(r));
}

TEST_F(RecordPopup, PendingRecordOpensAsSingleNotificationOnce) {
    uint32_t r = StoreNotification();
    Qxgui_Popups_SetPendingRecordId(r);
    ASSERT_EQ(1, Deliver());
    EXPECT_NE(255, QueueIndex(kqx_popup_notif_single));
    EXPECT_EQ(255, QueueIndex(kqx_popup_notif_center));
    EXPECT_FALSE(Qxgui_Popups_TakePendingRecordId(r));
}

TEST_F(RecordPopup, RefusedShowReleasesTheReference) {
    // Five popups of priority 0 fill the queue; the notification centre (11) is refused.
    for (uint8_t id :
         {kqx_popup_pairing, kqx_popup_bt_classic_pairing, kqx_popup_fwup, kqx_popup_reset_fail, kqx_popup_blocked}) {
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(id, 1));
    }
    uint32_t r = StoreNotification();
    Pump();
    // The routed event carries a reference of the popup manager.
    EXPECT_EQ(1, RefCount(r));
    ASSERT_EQ(1, Deliver());
    EXPECT_EQ(255, QueueIndex(kqx_popup_notif_center));
    EXPECT_EQ(0, RefCount(r));
}

TEST_F(RecordPopup, FindRecordTakesAReferenceAndOnlyAsksForThePendingRecord) {
    tQxPopupEvent event{};
    EXPECT_EQ(kqx_invalid_param, Qxgui_PopupsSwitchboard_FindRecord(nullptr, &event));
    EXPECT_EQ(kqx_not_found, Qxgui_PopupsSwitchboard_FindRecord(Qxgui_Popups_GetDescriptor(kqx_popup_call), &event));
    uint32_t r = StoreNotification();
    Pump();
    const int routed = RefCount(r);
    ASSERT_EQ(kqx_ok, Qxgui_PopupsSwitchboard_FindRecord(Qxgui_Popups_GetDescriptor(kqx_popup_notif_center), &event));
    EXPECT_EQ(r, event.record_id);
    EXPECT_EQ(48u, event.event_id);
    EXPECT_EQ(routed + 1, RefCount(r));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_ReleaseReference(r, kqx_swb_client_popup_mgr));
    // No call record among them.
    EXPECT_EQ(kqx_not_found, Qxgui_PopupsSwitchboard_FindRecord(Qxgui_Popups_GetDescriptor(kqx_popup_call), &event));
    // The pending record is found for the single popup and stays pending.
    Qxgui_Popups_SetPendingRecordId(r);
    ASSERT_EQ(kqx_ok, Qxgui_PopupsSwitchboard_FindRecord(Qxgui_Popups_GetDescriptor(kqx_popup_notif_single), &event));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_ReleaseReference(r, kqx_swb_client_popup_mgr));
    EXPECT_TRUE(Qxgui_Popups_TakePendingRecordId(r));
    EXPECT_EQ(routed, RefCount(r));
}

// Snoozing a notification (the user's choice on the phone or the watch) hides
// it for a while; the notification centre that shows it goes away with it. The
// switchboard's service thread asks through the hook the popups installed,
// and the popup queue is only touched on the system application's thread.
TEST_F(RecordPopup, SnoozingANotificationClosesTheNotificationCentre) {
    const uint32_t R = kPhone | 100;
    const uint32_t Z = R + 2;
    const std::string bytes =
        Record(R, {Section(R + 1, 32, Scheduler(0, {Event(48, R + 3)}))},
               {Section(Z, 40, VarintField(1, 9) + VarintField(2, 300) + VarintField(3, 3)), Section(R + 3, 34, "")});
    ASSERT_EQ(kqx_ok, Store(R, bytes));
    (void)Deliver();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(kqx_popup_notif_center, 1));
    ASSERT_NE(255, QueueIndex(kqx_popup_notif_center));

    ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 58, Z));
    Pump();
    EXPECT_NE(255, QueueIndex(kqx_popup_notif_center)) << "closed from the switchboard's thread";
    EXPECT_EQ(1, HandleCloseRequests()) << "one request to close the centre reaches the system application";
    EXPECT_EQ(255, QueueIndex(kqx_popup_notif_center));

    // With the popups gone the hook is gone too: a snooze asks nobody.
    Qxgui_PopupMgr_Deinit(app_.get());
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_SendEvent(R, 58, Z));
    Pump();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Init(app_.get()));
    EXPECT_EQ(0, HandleCloseRequests());
}

}  // namespace
