// The record binding of the record popups over the notification records of a
// temporary root: references, Show and Hide events, deletion.
#include <gtest/gtest.h>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"
#include "tests/support/qx_test_queue.h"

using namespace swbtest;

namespace {

constexpr uint32_t kShowEvent = 60;
constexpr uint32_t kHideEvent = 61;

// A routed event carries a reference on the record until Events() gives it back, so a reference
// count can be compared only after the queue was drained.
class PopupBinding : public SwbTest {
protected:
    void SetUp() override {
        SwbTest::SetUp();
        events_ = Qx_Vos_MsgQueueCreate("bindevents", 32, 16);
        ASSERT_GT(events_, 0);
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(kShowEvent, events_, 0));
        ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(kHideEvent, events_, 0));
    }
    void TearDown() override {
        // The store outlives the test: its records go.
        Qx_Switchboard_RecordStore_DeleteRecord(R, kqx_swb_client_mfgcmd);
        // The records are deleted and the loop is pumped while both event ids still route to a
        // live queue. The ids are unregistered next and the queue goes after them, so no route is
        // left pointing at a deleted queue.
        Qx_Switchboard_RecordStore_DeleteRecord(Other, kqx_swb_client_mfgcmd);
        Pump();
        Qx_Switchboard_Router_Unregister(48);
        Qx_Switchboard_Router_Unregister(kShowEvent);
        Qx_Switchboard_Router_Unregister(kHideEvent);
        Qx_Vos_MsgQueueDelete(events_);
        SwbTest::TearDown();
    }
    // A record with a PopupExpression (section id + 1) showing and hiding one event each.
    void StorePopupRecord(uint32_t id) {
        std::string body =
            LenField(1, Event(kShowEvent, 7)) + LenField(2, Event(kHideEvent, 8)) + LenField(4, VarintField(1, 1));
        // The tests bind to section id + 1. Section id + 2 has another type and an empty body: it
        // exists in the store but can't be bound, which InitializeRefusesOtherSections relies on.
        ASSERT_EQ(kqx_ok, Store(id, Record(id, {}, {Section(id + 1, 34, body), Section(id + 2, 36, "")})));
        Pump();
    }
    // The event ids that reached the endpoint queue; like an endpoint, the
    // test gives back the reference each routed event carries.
    std::vector<uint32_t> Events() {
        std::vector<uint32_t> ids;
        // Draining empties the queue, so a second call reports only what came since. Some tests
        // call this just to settle the references.
        for (const QxTestMsg& m : QxTest_Drain(events_)) {
            if (m.type != kqx_msg_switchboard) continue;
            ids.push_back(m.As<uint32_t>(4));
            Qx_Switchboard_RecordStore_ReleaseReference(m.As<uint32_t>(0), kqx_swb_client_popup_mgr);
        }
        return ids;
    }
    tQxVosMsgQueueHandle events_ = 0;
    const uint32_t R = kPhone | 400;
    const uint32_t Other = kPhone | 500;
};

TEST_F(PopupBinding, DiscardBeforeShownReleasesTheReferenceWithoutHide) {
    StorePopupRecord(R);
    int32_t before = RefCount(R);
    tQxPopupSwitchboardCommon common{};
    ASSERT_EQ(kqx_ok, Qx_PopupSwitchboardCommon_Initialize(&common, R + 1));
    EXPECT_EQ(kqx_popup_swb_initialized, common.state);
    EXPECT_EQ(R, common.record_id);
    // The binding holds one reference from here on. As no event is sent to carry it away,
    // Dismissed has to release it itself.
    EXPECT_EQ(before + 1, RefCount(R));
    Qx_PopupSwitchboardCommon_Dismissed(&common);
    EXPECT_EQ(before, RefCount(R));
    EXPECT_EQ(kqx_popup_swb_idle, common.state);
    EXPECT_TRUE(Events().empty());
}

TEST_F(PopupBinding, ShownTwiceShowsTwiceAndDismissHides) {
    StorePopupRecord(R);
    int32_t before = RefCount(R);
    tQxPopupSwitchboardCommon common{};
    ASSERT_EQ(kqx_ok, Qx_PopupSwitchboardCommon_Initialize(&common, R + 1));
    Qx_PopupSwitchboardCommon_Shown(&common, nullptr);
    Qx_PopupSwitchboardCommon_Shown(&common, nullptr);
    EXPECT_EQ(kqx_popup_swb_shown, common.state);
    // Initialize left the count at before + 1. Events() releases two references here and the count
    // ends at before, so the two shows had raised it to before + 2: one event rides on the
    // binding's reference, the other on a new one.
    EXPECT_EQ((std::vector<uint32_t>{kShowEvent, kShowEvent}), Events());
    EXPECT_EQ(before, RefCount(R));
    Qx_PopupSwitchboardCommon_Dismissed(&common);
    // The count was already back at its start before the dismissal, so the hide event brings a
    // reference of its own, which Events() releases.
    EXPECT_EQ((std::vector<uint32_t>{kHideEvent}), Events());
    EXPECT_EQ(before, RefCount(R));
}

TEST_F(PopupBinding, InitializeRefusesOtherSections) {
    StorePopupRecord(R);
    tQxPopupSwitchboardCommon common{};
    // R + 2 is stored, so the refusal is about the section and not about a missing record. 0x12345
    // was not stored by this test. Both refusals leave the struct idle.
    EXPECT_EQ(kqx_not_found, Qx_PopupSwitchboardCommon_Initialize(&common, R + 2));
    EXPECT_EQ(kqx_popup_swb_idle, common.state);
    EXPECT_EQ(kqx_not_found, Qx_PopupSwitchboardCommon_Initialize(&common, 0x12345));
    EXPECT_EQ(kqx_popup_swb_idle, common.state);
}

// What a records-deleted message tells a bound popup, by state and record id.
TEST_F(PopupBinding, DeletedMessages) {
    struct Case {
        const char* name;
        bool shown;
        bool delete_own;
        int payload;  // 0: record id 0, 1: own id, 2: another id
        eQxStatus expected;
    } cases[] = {
        {"shown, another record", true, false, 2, kqx_ok},
        {"shown, several, own still there", true, false, 0, kqx_ok},
        {"shown, several, own gone", true, true, 0, kqx_nothing_there},
        {"shown, own record", true, true, 1, kqx_nothing_there},
        {"initialized, another record", false, false, 2, kqx_ok},
        {"initialized, several", false, false, 0, kqx_ok},
        {"initialized, own record", false, true, 1, kqx_nothing_there},
    };
    for (const Case& c : cases) {
        StorePopupRecord(R);
        StorePopupRecord(Other);
        int32_t before = RefCount(R);
        tQxPopupSwitchboardCommon common{};
        ASSERT_EQ(kqx_ok, Qx_PopupSwitchboardCommon_Initialize(&common, R + 1)) << c.name;
        if (c.shown) Qx_PopupSwitchboardCommon_Shown(&common, nullptr);
        // An initialized popup keeps its record in the store even when the message names it, so
        // there the id alone decides. Payload 0 names no record, and the result follows from
        // whether R is still stored.
        if (c.delete_own && c.shown) {
            Events();
            ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_DeleteRecord(R, kqx_swb_client_mfgcmd)) << c.name;
            Pump();
        }
        uint32_t payload = c.payload == 0 ? 0 : c.payload == 1 ? R : Other;
        Events();
        EXPECT_EQ(c.expected, Qx_PopupSwitchboardCommon_CheckIfDeleted(&common, &payload)) << c.name;
        bool gone = c.expected == kqx_nothing_there;
        EXPECT_EQ(gone      ? kqx_popup_swb_deleted
                  : c.shown ? kqx_popup_swb_shown
                            : kqx_popup_swb_initialized,
                  common.state)
            << c.name;
        Qx_PopupSwitchboardCommon_Dismissed(&common);
        // A hide event may be waiting; its reference must be released before the count is
        // compared.
        Events();
        // Nothing stays held on a record that still exists.
        if (!(c.delete_own && c.shown)) EXPECT_EQ(before, RefCount(R)) << c.name;
        // R may already be gone here, so the results are not checked. The next case stores both
        // records again.
        Qx_Switchboard_RecordStore_DeleteRecord(R, kqx_swb_client_mfgcmd);
        Qx_Switchboard_RecordStore_DeleteRecord(Other, kqx_swb_client_mfgcmd);
        Pump();
    }
}

TEST_F(PopupBinding, TryReferenceOnlyWhileShown) {
    StorePopupRecord(R);
    tQxPopupSwitchboardCommon common{};
    ASSERT_EQ(kqx_ok, Qx_PopupSwitchboardCommon_Initialize(&common, R + 1));
    EXPECT_EQ(kqx_nothing_there, Qx_PopupSwitchboardCommon_TryReferenceRecord(&common, nullptr));
    Qx_PopupSwitchboardCommon_Shown(&common, nullptr);
    // Taken without draining, so it still includes the show event's reference. Only the difference
    // of one matters.
    int32_t before = RefCount(R);
    ASSERT_EQ(kqx_ok, Qx_PopupSwitchboardCommon_TryReferenceRecord(&common, nullptr));
    EXPECT_EQ(before + 1, RefCount(R));
    Qx_Switchboard_RecordStore_ReleaseReference(R, kqx_swb_client_popup_mgr);
    Qx_PopupSwitchboardCommon_Dismissed(&common);
}

}  // namespace
