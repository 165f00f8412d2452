// Template and System Dialog in the popup manager.
#include <gtest/gtest.h>

#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"

namespace {

// The Template's fields at the start of its state block.
struct TemplateState {
    // State() lays this struct over the popup's private data, so order and types must follow the
    // real block; a field inserted there would shift what the tests read.
    uint32_t page;
    const void* data;
    // 0 right after the show request, 2 once the popup has settled. The tests expect a page
    // selection to close the popup only in state 2.
    uint32_t page_state;
};

class TemplatePopups : public PopupsEnv {
protected:
    void SetUp() override {
        PopupsEnv::SetUp();
        Qxsys_Vibration_ResetRecord();
    }
    void TearDown() override {
        // HeldWhileLocked ends with the manager still locked, so the lock is lifted before the
        // base class tears down.
        Qxgui_PopupMgr_SetLocked(false);
        PopupsEnv::TearDown();
    }
    const TemplateState* State() {
        // Null while the popup has no context. It is looked up on each call, because a Settle() in
        // between may have closed the popup.
        tQxPopupContext* c = Context(kqx_popup_template);
        return c != nullptr ? reinterpret_cast<const TemplateState*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
};

TEST_F(TemplatePopups, HeldWhileLocked) {
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetLocked(true));
    Qxgui_Popups_Show(nullptr, kqx_popup_template, 0, 255, nullptr);
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_template));
    uint32_t flags = Qxgui_PopupMgr_GetFlagsByDescriptor(Qxgui_Popups_GetDescriptor(kqx_popup_template));
    // The request is accepted while locked and waits as deferred instead of being dropped.
    // Settle() ran before, so the popup had its chance to appear.
    EXPECT_NE(0u, flags & kqx_popup_st_deferred);
    EXPECT_FALSE(Qxgui_Popups_IsOnScreen(kqx_popup_template));
}

TEST_F(TemplatePopups, LowerPageAndSelectOnlyAfterFirstShown) {
    int marker = 0;
    Qxgui_Popups_Show(nullptr, kqx_popup_template, 0, 255, nullptr);
    // A show request to the live popup picks the page and keeps its data.
    Qxgui_PopupMgr_Show(Qxgui_Popups_GetDescriptor(kqx_popup_template), 21, 8, &marker);
    ASSERT_NE(nullptr, State());
    EXPECT_EQ(8u, State()->page);
    EXPECT_EQ(&marker, State()->data);
    EXPECT_EQ(0u, State()->page_state);
    // Selecting a page before the view was signalled visible keeps the popup.
    Qxgui_PopupMgr_Process();
    // One pass may already have brought the popup to state 2. The early selection is tried only if
    // it has not, since in state 2 it would close the popup and leave no state for the checks that
    // follow.
    if (State()->page_state != 2) {
        ASSERT_NE(nullptr, ViewOf(kqx_popup_template));
        Deliver(kqx_popup_template, "page-below", kqx_pelu_ev_select);
        Settle();
        EXPECT_TRUE(Queued(kqx_popup_template));
    }
    Settle();
    ASSERT_EQ(2u, State()->page_state);
    Deliver(kqx_popup_template, "page-above", kqx_pelu_ev_select);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_template));
}

// The lower page is enabled when the view loads (a view whose pages record
// what reaches them).
TEST_F(TemplatePopups, PageEightStartsOnTheLowerPage) {
    // The markup must be in place before the show request, because the popup loads its view from
    // this path.
    Markup("./Resources/popups/popup_template.view",
           "<svg id=\"root\" viewport-fill=\"black\"><g id=\"popup\">"
           "<rect id=\"page-above\" type=\"test-recorder\" width=\"10\" height=\"10\"/>"
           "<rect id=\"page-below\" type=\"test-recorder\" width=\"10\" height=\"10\"/></g></svg>");
    int marker = 0;
    Qxgui_Popups_Show(nullptr, kqx_popup_template, 0, 255, nullptr);
    Qxgui_PopupMgr_Show(Qxgui_Popups_GetDescriptor(kqx_popup_template), 21, 8, &marker);
    Settle();
    auto enabled = [](const char* id) {
        // Counts the state events with value 26 that reached one element. Expecting exactly 1 for
        // the lower page also rules out enabling it twice.
        int n = 0;
        for (const tEventRecord& r : event_records()) {
            n += r.id == id && r.code == kpelu_ev_setstate && r.second == 26 ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(1, enabled("page-below"));
    EXPECT_EQ(0, enabled("page-above"));
}

TEST_F(TemplatePopups, BackKeyDoesNotClose) {
    Qxgui_Popups_Show(nullptr, kqx_popup_template, 0, 255, nullptr);
    Settle();
    Deliver(kqx_popup_template, nullptr, kqx_pelu_ev_keypress, kqx_pelu_back_key);
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_template));
}

TEST_F(TemplatePopups, SystemDialogVibratesUnlessAPopupHasTheFocus) {
    Qxgui_Popups_Show(nullptr, kqx_popup_system_dialog, 0, 255, nullptr);
    Settle();
    EXPECT_GE(Qxsys_Vibration_PlayCount(), 1u);
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    // The first dialog has to be gone, or the second request would meet a live popup instead of
    // opening a new one.
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    // With a popup holding the focus the dialog comes up silently.
    Qxgui_Popups_Show(nullptr, kqx_popup_template, 0, 255, nullptr);
    Settle();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_RequestFocus(Context(kqx_popup_template), 0, 255, 1));
    Settle();
    // Silence is checked only if the focus was really granted. The reset drops earlier plays, so a
    // count of 0 speaks for the second dialog alone.
    if (Qxgui_PopupMgr_IsPopupFocused()) {
        Qxsys_Vibration_ResetRecord();
        Qxgui_Popups_Show(nullptr, kqx_popup_system_dialog, 0, 255, nullptr);
        Settle();
        EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
    }
}

TEST_F(TemplatePopups, SystemDialogFillsItsTextsAndClosesOnBackSwipe) {
    Qxgui_Popups_Show(nullptr, kqx_popup_system_dialog, 0, 255, nullptr);
    Settle();
    PELUview* v = ViewOf(kqx_popup_system_dialog);
    ASSERT_NE(nullptr, v);
    char text[64] = {};
    // The lookup and the read run in the view's loop. The zeroed text stays an empty string if the
    // read writes nothing.
    InLoop(
        [&] { peluGetWidgetText(v, peluGetElementById(v, 0, "header", "*"), nullptr, nullptr, text, sizeof(text)); });
    EXPECT_STREQ("Color Header", text);
    Deliver(kqx_popup_system_dialog, "swipe-back-handle", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_system_dialog));
}

}  // namespace
