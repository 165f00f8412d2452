// A local notification record stored, routed to the system application's
// queue as event 48 and handed to the popup manager as the switcher would.
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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
                EXPECT_EQ(8u, static_cast<uint32_t>(
                                  Qxgui_PopupMgr_HandleMessage(m.type, m.subtype, m.payload.data())));
                ++n;
            }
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
    for (uint8_t id : {kqx_popup_pairing, kqx_popup_bt_classic_pairing, kqx_popup_fwup, kqx_popup_reset_fail,
                       kqx_popup_blocked}) {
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
    ASSERT_EQ(kqx_ok,
              Qxgui_PopupsSwitchboard_FindRecord(Qxgui_Popups_GetDescriptor(kqx_popup_notif_center), &event));
    EXPECT_EQ(r, event.record_id);
    EXPECT_EQ(48u, event.event_id);
    EXPECT_EQ(routed + 1, RefCount(r));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_ReleaseReference(r, kqx_swb_client_popup_mgr));
    // No call record among them.
    EXPECT_EQ(kqx_not_found, Qxgui_PopupsSwitchboard_FindRecord(Qxgui_Popups_GetDescriptor(kqx_popup_call), &event));
    // The pending record is found for the single popup and stays pending.
    Qxgui_Popups_SetPendingRecordId(r);
    ASSERT_EQ(kqx_ok,
              Qxgui_PopupsSwitchboard_FindRecord(Qxgui_Popups_GetDescriptor(kqx_popup_notif_single), &event));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_ReleaseReference(r, kqx_swb_client_popup_mgr));
    EXPECT_TRUE(Qxgui_Popups_TakePendingRecordId(r));
    EXPECT_EQ(routed, RefCount(r));
}

}  // namespace
