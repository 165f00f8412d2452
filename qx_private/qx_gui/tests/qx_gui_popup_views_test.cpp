// Popup views in a real view stack: a glue context with its event context and
// cache, a base view read from markup, test popups whose views are small
// markup files, the fake clock, and the manager on the test thread. The test
// calls Qxgui_PopupMgr_Process where the owner would before painting a frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_sysapp_services.h"

namespace {

constexpr char kBasePath[] = "/mnt/assets/switcher/main.view";
constexpr char kFullMarkup[] =
    "<svg id=\"root\" viewport-fill=\"black\"><g id=\"popup\"><rect id=\"dismiss-button\" width=\"10\" "
    "height=\"10\"/><rect id=\"touchdown-button\" width=\"10\" height=\"10\"/></g></svg>";

struct Signal {
    std::string popup;
    int64_t code;
};
std::vector<Signal> g_signals;
std::vector<std::pair<std::string, uint32_t>> g_ops;
std::map<std::string, tQxPopupContext*> g_contexts;
// Set by a test: the view callback calls back into PopupCallback once.
bool g_reenter = false;
int g_view_calls = 0;

std::string NameOf(const tQxPopupContext* c) {
    const tQxPopupDescriptor* d = Qxgui_PopupMgr_GetDescriptor(c);
    return d != nullptr ? d->name : "?";
}

uint32_t Notice(uint32_t op, tQxPopupContext* context, uint32_t, uint16_t, const void*) {
    if (context != nullptr) {
        g_contexts[NameOf(context)] = context;
        g_ops.push_back({NameOf(context), op});
    }
    return kqx_popup_req_no_change;
}

int32_t RecordView(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                   int64_t first, int64_t second) {
    ++g_view_calls;
    int32_t offset = 0;
    uint32_t markup = 0;
    if (Qxgui_PopupMgr_ConvertEvent(view, element, code, "RecordView", 1, &offset, &markup) == 0 && markup == 49) {
        g_signals.push_back({NameOf(static_cast<tQxPopupContext*>(owner)), value});
    }
    if (g_reenter) {
        g_reenter = false;
        // While this callback runs, the popup's next event is dropped.
        EXPECT_EQ(0, PopupCallback(view, element, owner, time, code, value, first, second));
    }
    return 0;
}

std::vector<int64_t> g_element_codes;
int32_t RecordElement(PELUview*, int32_t offset, tQxPopupContext*, const tQxPopupEventArgs* args, uint32_t code) {
    g_element_codes.push_back(offset);
    g_element_codes.push_back(code);
    g_element_codes.push_back(args->value);
    return 0;
}

template <int N>
const char* PathOf(tQxPopupContext*) {
    static const std::string path = "/mnt/assets/popups/p" + std::to_string(N) + ".view";
    return path.c_str();
}
const char* NoPath(tQxPopupContext*) { return nullptr; }

#define VIEW_POPUP(name, priority, n) \
    tQxPopupDescriptor { name, &Notice, &PathOf<n>, nullptr, priority, 0, 1, &RecordView }

const tQxPopupDescriptor kA = VIEW_POPUP("A", 3, 1);
const tQxPopupDescriptor kB = VIEW_POPUP("B", 4, 2);
const tQxPopupDescriptor kC = VIEW_POPUP("C", 5, 3);
// Stands for the notification centre, the popup this system keeps preloaded.
const tQxPopupDescriptor kCentre = VIEW_POPUP("Centre", 11, 1);
const tQxPopupDescriptor kElement = {"E", &Notice, &PathOf<4>, &RecordElement, 2, 0, 0, nullptr};
const tQxPopupDescriptor kNoPath = {"N", &Notice, &NoPath, nullptr, 2, 0, 1, &RecordView};

class PopupViews : public EventTestEnv {
protected:
    void SetUp() override {
        // First: the file system the view files need is set up after it.
        QxTest_StartSysAppServices();
        EventTestEnv::SetUp();
        // The system application's context runs the library with its public numbering.
        glueSetFlag(ctx_, PELU_OPT_PUBLIC_EVENTS, 1);
        Qx_Vos_MsgQueueInit();
        queue_ = Qx_Vos_MsgQueueCreate("popupviews", 60, 32);
        app_ = tQxGuiAppContext{};
        app_.glue = ctx_;
        app_.queue = queue_;
        app_.window = 1;
        for (int n = 1; n <= 4; ++n) {
            Markup("/mnt/assets/popups/p" + std::to_string(n) + ".view", kFullMarkup);
        }
        base_ = Open(kBasePath, "<svg id=\"base\" viewport-fill=\"black\"><rect/></svg>");
        ASSERT_NE(nullptr, base_);
        g_signals.clear();
        g_ops.clear();
        g_contexts.clear();
        g_element_codes.clear();
        g_reenter = false;
        g_view_calls = 0;
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Init(&app_));
    }
    void TearDown() override {
        Qxgui_PopupMgr_Deinit(&app_);
        Qx_Vos_MsgQueueDelete(queue_);
        EventTestEnv::TearDown();
    }
    void Enable() { ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Enable(&app_, base_)); }
    // The pre-frame hook, as the owner calls it.
    void Frame() { Qxgui_PopupMgr_Process(); }
    std::vector<int64_t> SignalsOf(const std::string& name) {
        std::vector<int64_t> out;
        for (const Signal& s : g_signals) {
            if (s.popup == name) {
                out.push_back(s.code);
            }
        }
        return out;
    }
    tQxPopupContext* Ctx(const tQxPopupDescriptor* d) {
        Qxgui_PopupMgr_Show(d, 0, 0, nullptr);
        return g_contexts[d->name];
    }
    PELUview* ViewOf(const std::string& name) { return Qxgui_PopupMgr_GetActiveView(g_contexts[name]); }
    bool Displayed(const tQxPopupDescriptor* d) {
        return (Qxgui_PopupMgr_GetFlagsByDescriptor(d) & kqx_popup_st_displayed) != 0;
    }
    PELUview* Top() {
        PELUview* v = base_;
        while (v->next != nullptr) {
            v = v->next;
        }
        return v;
    }

    tQxVosMsgQueueHandle queue_ = 0;
    tQxGuiAppContext app_{};
    PELUview* base_ = nullptr;
};

TEST_F(PopupViews, FrontShownWithNextLoadedUnderAndThirdWithoutView) {
    Enable();
    for (const tQxPopupDescriptor* d : {&kA, &kB, &kC}) {
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(d, 0, 0, nullptr));
    }
    Frame();
    PELUview* a = ViewOf("A");
    PELUview* b = ViewOf("B");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, ViewOf("C"));
    EXPECT_EQ(a, Top());
    EXPECT_EQ(b, a->previous);
    EXPECT_EQ(base_, b->previous);
    EXPECT_TRUE(Displayed(&kA));
    EXPECT_FALSE(Displayed(&kB));
    // The front was loaded visible (entrance animation) and shown the first time;
    // the next one loaded hidden under it, without animation.
    EXPECT_EQ((std::vector<int64_t>{12, 13}), SignalsOf("A"));
    EXPECT_EQ((std::vector<int64_t>{11}), SignalsOf("B"));
    EXPECT_TRUE(SignalsOf("C").empty());
    EXPECT_TRUE(Qxgui_PopupMgr_IsPopupDisplayed());
    EXPECT_TRUE(Qxgui_PopupMgr_IsBaseViewCovered());
}

TEST_F(PopupViews, DiscardShowsTheNextAtOnceAndLoadsTheThird) {
    Enable();
    for (const tQxPopupDescriptor* d : {&kA, &kB, &kC}) {
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(d, 0, 0, nullptr));
    }
    Frame();
    PELUview* a = ViewOf("A");
    PELUview* b = ViewOf("B");
    g_signals.clear();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_RequestDiscard(g_contexts["A"]));
    Qxgui_PopupMgr_HandleSignal();
    // The front's view leaves normally and waits for its exit animation.
    EXPECT_EQ((std::vector<int64_t>{17}), SignalsOf("A"));
    EXPECT_EQ(a, Qxgui_PopupMgr_GetPendingDeletionView());
    Frame();
    // B shows with the view it already had; C gets a view under it.
    EXPECT_EQ(b, ViewOf("B"));
    EXPECT_TRUE(Displayed(&kB));
    EXPECT_EQ((std::vector<int64_t>{13}), SignalsOf("B"));
    PELUview* c = ViewOf("C");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(c, b->previous);
    EXPECT_EQ((std::vector<int64_t>{11}), SignalsOf("C"));
    // After its grace time the unloaded view is closed.
    FakeClock_AdvanceMs(501);
    Frame();
    EXPECT_EQ(nullptr, Qxgui_PopupMgr_GetPendingDeletionView());
    EXPECT_NE(0u, a->flags_b & PELU_VIEW_REMOVED);
}

// The frame that closes the last popup's view tells the owner that no popup is
// shown any more, though the library takes the closed view out of the stack
// only later: the application in front gets its input back at once (it is not
// left frozen behind a popup that has gone until the next frame).
TEST_F(PopupViews, TheFrameThatClosesTheLastPopupsViewShowsNoPopup) {
    Enable();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kA, 0, 0, nullptr));
    Frame();
    PELUview* a = ViewOf("A");
    ASSERT_NE(nullptr, a);
    EXPECT_TRUE(Qxgui_PopupMgr_IsPopupDisplayed());
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_RequestDiscard(g_contexts["A"]));
    Qxgui_PopupMgr_HandleSignal();
    Frame();
    // Its exit animation still shows it.
    EXPECT_TRUE(Qxgui_PopupMgr_IsPopupDisplayed());
    FakeClock_AdvanceMs(501);
    Frame();
    ASSERT_NE(0u, a->flags_b & PELU_VIEW_REMOVED);
    ASSERT_EQ(a, base_->next);  // still linked: the library's loop has not run
    EXPECT_FALSE(Qxgui_PopupMgr_IsPopupDisplayed());
    EXPECT_FALSE(Qxgui_PopupMgr_IsBaseViewCovered());
}

TEST_F(PopupViews, NextBroughtToTheFrontSwapsItsViewAboveTheOldFront) {
    Enable();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kA, 0, 0, nullptr));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kB, 0, 0, nullptr));
    Frame();
    PELUview* a = ViewOf("A");
    PELUview* b = ViewOf("B");
    ASSERT_EQ(b, a->previous);
    g_signals.clear();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Request(g_contexts["B"], kqx_popup_req_front));
    Qxgui_PopupMgr_HandleSignal();
    Frame();
    EXPECT_TRUE(Displayed(&kB));
    EXPECT_FALSE(Displayed(&kA));
    // The two views changed places; both stay loaded.
    EXPECT_EQ(b, Top());
    EXPECT_EQ(a, b->previous);
    EXPECT_EQ(base_, a->previous);
    EXPECT_EQ((std::vector<int64_t>{14}), SignalsOf("A"));
    EXPECT_EQ((std::vector<int64_t>{13}), SignalsOf("B"));
}

TEST_F(PopupViews, PreloadedNotificationCentreReusesItsParkedView) {
    Enable();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_PreloadDescriptor(&kCentre));
    EXPECT_EQ(kqx_not_available, Qxgui_PopupMgr_PreloadDescriptor(&kCentre));
    EXPECT_EQ(kqx_not_available, Qxgui_PopupMgr_Preload(kqx_popup_notif_center));
    // Parked directly under the base view, hidden by it, not queued.
    PELUview* parked = base_->previous;
    ASSERT_NE(nullptr, parked);
    EXPECT_EQ(kqx_popup_st_preloaded, Qxgui_PopupMgr_GetFlagsByDescriptor(&kCentre));
    EXPECT_FALSE(Qxgui_PopupMgr_IsViewVisible(parked, false, false));
    EXPECT_EQ((std::vector<int64_t>{19}), SignalsOf("Centre"));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kCentre, 0, 0, nullptr));
    Frame();
    EXPECT_TRUE(Displayed(&kCentre));
    EXPECT_EQ(parked, Top());
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_RequestDiscard(g_contexts["Centre"]));
    Qxgui_PopupMgr_HandleSignal();
    EXPECT_EQ(parked, Qxgui_PopupMgr_GetPendingDeletionView());
    FakeClock_AdvanceMs(501);
    Frame();
    // Deleting it parks it again instead: the same view stands under the base view.
    EXPECT_EQ(nullptr, Qxgui_PopupMgr_GetPendingDeletionView());
    EXPECT_EQ(parked, base_->previous);
    EXPECT_EQ(0u, parked->flags_b & PELU_VIEW_REMOVED);
    EXPECT_EQ(kqx_popup_st_preloaded, Qxgui_PopupMgr_GetFlagsByDescriptor(&kCentre));
    // Shown again, it takes the parked view once more.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kCentre, 0, 0, nullptr));
    Frame();
    EXPECT_EQ(parked, Top());
}

TEST_F(PopupViews, DisplayOffLoadsWithSignal11AndShowsNothingUntilOn) {
    Enable();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDisplayOn(false));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kA, 0, 0, nullptr));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kB, 0, 0, nullptr));
    // The owner answers the manager's signal; with the display off the pass
    // runs then, no frame needed.
    Qxgui_PopupMgr_HandleSignal();
    ASSERT_NE(nullptr, ViewOf("A"));
    ASSERT_NE(nullptr, ViewOf("B"));
    EXPECT_EQ((std::vector<int64_t>{11}), SignalsOf("A"));
    EXPECT_EQ((std::vector<int64_t>{11}), SignalsOf("B"));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDisplayOn(true));
    EXPECT_EQ((std::vector<int64_t>{11, 13}), SignalsOf("A"));
    EXPECT_EQ((std::vector<int64_t>{11}), SignalsOf("B"));
}

TEST_F(PopupViews, DisplayOffThenOnSignalsHiddenThenShownAgainKeepingTwoSeconds) {
    Enable();
    tQxPopupContext* c = Ctx(&kA);
    Frame();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetTimeout(c, 2500));
    g_signals.clear();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDisplayOn(false));
    FakeClock_AdvanceMs(2000);
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDisplayOn(true));
    EXPECT_EQ((std::vector<int64_t>{14, 15}), SignalsOf("A"));
    EXPECT_EQ(2000u, Qxgui_PopupMgr_GetTimeoutRemaining(c));
    // A touch timeout is cleared by the display coming on.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetTouchTimeout());
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDisplayOn(false));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetDisplayOn(true));
    EXPECT_EQ(0u, Qxgui_PopupMgr_GetState() & kqx_popupmgr_touch_timeout);
}

TEST_F(PopupViews, ShownPopupStaysAtLeastTwoSeconds) {
    tQxPopupContext* c = Ctx(&kA);
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetTimeout(c, 500));
    // Shown once the manager is enabled: the deadline moves to 2000 ms from then.
    Enable();
    Frame();
    EXPECT_TRUE(Displayed(&kA));
    EXPECT_EQ(2000u, Qxgui_PopupMgr_GetTimeoutRemaining(c));
    FakeClock_AdvanceMs(1999);
    EXPECT_EQ(kqx_msg_handled, Qxgui_PopupMgr_HandleMessage(kqx_msg_timer, 1010, nullptr));
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(&kA));
}

uint32_t AnswerFrontOrDiscard(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                              const void* data) {
    Notice(op, context, channel, subtype, data);
    return op == 17 ? kqx_popup_req_front | kqx_popup_req_front_or_discard : kqx_popup_req_no_change;
}

TEST_F(PopupViews, FrontWithDiscardBitDiscardsOnlyTheDisplayedPopup) {
    static const tQxPopupDescriptor kToggle = {"T", &AnswerFrontOrDiscard, &PathOf<3>, nullptr, 5, 0, 1, &RecordView};
    Enable();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kA, 0, 0, nullptr));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kToggle, 0, 0, nullptr));
    Frame();
    ASSERT_TRUE(Displayed(&kA));
    // Not displayed: bits 20 and 24 together bring it to the front.
    Qxgui_PopupMgr_Show(&kToggle, 0, 0, nullptr);
    Qxgui_PopupMgr_HandleSignal();
    Frame();
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(&kToggle));
    EXPECT_TRUE(Displayed(&kToggle));
    // Displayed now: the same word discards it.
    Qxgui_PopupMgr_Show(&kToggle, 0, 0, nullptr);
    Qxgui_PopupMgr_HandleSignal();
    EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(&kToggle));
    EXPECT_EQ(0, Qxgui_PopupMgr_GetQueueIndex(&kA));
}

TEST_F(PopupViews, ViewPathNullOrUnreadableDiscardsThePopup) {
    Enable();
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kNoPath, 0, 0, nullptr));
    Frame();
    EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(&kNoPath));
    // A path whose file does not exist: the load fails, the popup goes.
    Remove("/mnt/assets/popups/p2.view");
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Show(&kB, 0, 0, nullptr));
    Frame();
    EXPECT_EQ(255, Qxgui_PopupMgr_GetQueueIndex(&kB));
    EXPECT_EQ(base_, Top());
}

TEST_F(PopupViews, PopupCallbackDropsNestedEventsAndReportsStaleElements) {
    Enable();
    tQxPopupContext* c = Ctx(&kA);
    Frame();
    PELUview* v = ViewOf("A");
    ASSERT_NE(nullptr, v);
    g_view_calls = 0;
    g_reenter = true;
    EXPECT_EQ(0, PopupCallback(v, 1, c, 0, 0, 0, 0, 0));
    EXPECT_EQ(1, g_view_calls);
    // The element form: a handle that no longer resolves gives 22 and leaves
    // the callback usable.
    tQxPopupContext* e = Ctx(&kElement);
    EXPECT_EQ(22, PopupCallback(v, 0x7FFF0003u, e, 0, 0, 0, 0, 0));
    EXPECT_EQ(0u, Qxgui_PopupMgr_GetFlagsByDescriptor(&kElement) & kqx_popup_st_in_callback);
    uint32_t library_signal = map_xml_event_to_pelu_event(49);
    EXPECT_EQ(0, PopupCallback(v, 1, e, 0, library_signal, 19, 0, 0));
    EXPECT_EQ((std::vector<int64_t>{-1, 49, 19}), g_element_codes);
    // A view no popup owns any more (unloaded, playing its exit) is left alone.
    EXPECT_EQ(0, PopupCallback(v, 1, nullptr, 0, library_signal, 17, 0, 0));
}

struct DefaultCase {
    const char* what;
    const char* element;  // id in the popup view, nullptr for the system
    uint32_t code;
    int64_t value;
    uint32_t timeout;   // set before the event
    uint32_t expected;  // time left after it
    bool discard;
};

TEST_F(PopupViews, DefaultCallbackExtendsTimeoutsAndDismisses) {
    const DefaultCase cases[] = {
        {"first shown extends a short timeout", nullptr, 49, 13, 1500, 3000, false},
        {"shown again extends", nullptr, 49, 15, 2999, 3000, false},
        {"a long timeout is kept", nullptr, 49, 13, 5000, 5000, false},
        {"a touch extends", "touchdown-button", 17, 0, 100, 3000, false},
        {"dismiss button", "dismiss-button", 17, 0, 5000, 5000, true},
        {"escape key", nullptr, 4, 27, 5000, 5000, true},
        {"another key", nullptr, 4, 13, 5000, 5000, false},
    };
    Enable();
    for (const DefaultCase& t : cases) {
        SCOPED_TRACE(t.what);
        tQxPopupContext* c = Ctx(&kA);
        Frame();
        PELUview* v = ViewOf("A");
        ASSERT_NE(nullptr, v);
        ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_SetTimeout(c, t.timeout));
        int32_t element = t.element == nullptr ? -1 : Elem(v, t.element);
        EXPECT_EQ(0, Qxgui_Popups_DefaultCallback(v, element, c, t.code, t.value));
        EXPECT_EQ(t.expected, Qxgui_PopupMgr_GetTimeoutRemaining(c));
        EXPECT_EQ(t.discard, Qxgui_PopupMgr_HasRequestFlags(c, kqx_popup_req_discard));
        Qxgui_PopupMgr_ClearQueue();
        Frame();
    }
}

}  // namespace
