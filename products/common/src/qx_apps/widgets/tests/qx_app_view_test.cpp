// The app view: loading a view with a transition, the paused application,
// touch input during the incoming group, the ends of groups, closing during a
// transition and a second load while one runs.
#include <algorithm>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// The function-local static is built at first use and lives for the whole process, so lines
// outlast the test that caused them. SetUp clears the list; without that, a line left by an
// earlier test could satisfy Asserted.
std::vector<std::string>& assert_lines() {
    static std::vector<std::string> lines;
    return lines;
}
// push_back makes a std::string from the pointer, so the text is copied and need not stay valid
// after the call.
void record_assert(const char* line) { assert_lines().push_back(line); }

// Tests open a first view "A" with First, load another over it with Load, finish groups by hand
// with End, and then read the outcome from Cb, app_->input_disabled and the recorded events. No
// test waits for a real animation, so a group without an End call counts as still running.
class AppView : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        app_ = new tQxGuiAppContext();
        // ctx_ comes from the base environment, so the application context can be attached only
        // after the base SetUp has run.
        glueSetApplicationContext(ctx_, app_);
        assert_lines().clear();
        Qx_DebugLog_SetAssertSink(record_assert);
    }
    void TearDown() override {
        // The sink and the context pointer are taken back before app_ is deleted and before the
        // base tears down ctx_. In another order ctx_ would point to a deleted object for a while.
        Qx_DebugLog_SetAssertSink(nullptr);
        glueSetApplicationContext(ctx_, nullptr);
        delete app_;
        WidgetTestEnv::TearDown();
    }
    // A view whose recorder root holds its app view with the given groups.
    static std::string ViewMarkup(const std::string& name, const std::vector<std::string>& groups) {
        // The name is appended to both ids: "B" gives "rootB" and "appB". Load finds its view by
        // the "app" id and the tests read events by the "root" id, so a changed prefix must change
        // there too.
        std::string s = "<svg id=\"root" + name +
                        "\" type=\"test-recorder\" system-events=\"all\" x=\"0\" y=\"0\" "
                        "width=\"336\" height=\"336\"><svg id=\"app" +
                        name +
                        "\" type=\"qx-app-view\" "
                        "system-events=\"all\" data-size=\"4\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">";
        for (const std::string& g : groups)
            s += "<g id=\"" + g + "\"><rect x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></g>";
        return s + "</svg></svg>";
    }
    // n_ grows only in First, so Path gives the same result for a name until the next First. Load
    // and the tests depend on this: they call Path twice, once to register the markup and once to
    // load it. After one First, "C" gives ".../C1.view".
    std::string Path(const std::string& name) { return "/mnt/assets/appview/" + name + std::to_string(n_) + ".view"; }
    PELUview* First(const std::vector<std::string>& groups) {
        ++n_;
        return Open(Path("a"), ViewMarkup("A", groups));
    }
    // Loads view `name` from `from` with a transition mode; the new view.
    PELUview* Load(PELUview* from, const std::string& name, const std::vector<std::string>& groups, uint8_t mode,
                   int32_t* status = nullptr) {
        // The markup must be registered under the path before the load asks for it.
        Markup(Path(name), ViewMarkup(name, groups));
        // Starts at -1 so that a status of 0 can only come from the call.
        int32_t rc = -1;
        InLoop([&] { rc = AppView_LoadView(from, nullptr, record_view, Path(name).c_str(), 0, mode); });
        if (status != nullptr) *status = rc;
        // The new view is looked up by its element id among the views of the context, not taken
        // from the status. If the load added no such view the walk ends and the caller gets
        // nullptr, which is why tests assert on the result before using it.
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = v->next) {
            if (Elem(v, ("app" + name).c_str()) > 0) return v;
        }
        return nullptr;
    }
    // Returns a copy taken at the time of the call, so it has to be called again after each event.
    // When the view has no app view the expectation fails but the test goes on with a zeroed
    // block, whose transition_mode of 0 looks like "no transition".
    AppViewCb Cb(PELUview* v) {
        AppViewCb* cb = nullptr;
        EXPECT_NE(AppViewFindWidgetOffset(v, &cb), kAppViewNone);
        return cb != nullptr ? *cb : AppViewCb{};
    }
    // An "animationend" from a group element of the view to its app view.
    void End(PELUview* v, const std::string& app, const char* group) {
        // The group is passed as the source and the app view as the target, as if the animation
        // inside the group had just ended.
        InLoop(
            [&] { call_event_handler(v, Elem(v, group), Elem(v, app.c_str()), Now(), QX_EV_ANIMATIONEND, 0, 0, 0); });
    }
    // Matches a part of the line, so whatever else the record holds around the asserted expression
    // does not matter.
    bool Asserted(const char* text) {
        for (const std::string& l : assert_lines()) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

    tQxGuiAppContext* app_ = nullptr;
    int n_ = 0;
};

TEST_F(AppView, PausedApplicationSkipsTheAnimationAndTellsAtOnce) {
    PELUview* a = First({"fade-out-0"});
    ASSERT_NE(a, nullptr);
    // Set after "A" is open, so that only the load of "B" meets a paused application.
    app_->paused = 1;
    event_records().clear();
    PELUview* b = Load(a, "B", {"slide-in-0"}, 1);
    ASSERT_NE(b, nullptr);
    // Mode 1 was asked for and both views have a matching group, yet neither is left in a
    // transition.
    EXPECT_EQ(Cb(a).transition_mode, 0);
    EXPECT_EQ(Cb(a).notify & 1, 1);
    EXPECT_EQ(Cb(b).transition_mode, 0);
    EXPECT_EQ(app_->input_disabled, 0) << "no animation, no pause of the input";
    std::vector<uint32_t> codes = Codes("rootB");
    EXPECT_NE(std::find(codes.begin(), codes.end(), QX_EV_ANIMATIONEND), codes.end())
        << "the application hears at once that the transition is over";
}

TEST_F(AppView, TouchIsOffDuringTheIncomingGroupAndOnlyTheDashZeroElementEndsIt) {
    PELUview* a = First({"fade-out-0"});
    ASSERT_NE(a, nullptr);
    // Both groups share the "slide-in-" prefix and differ only in the number, which is what
    // decides whether an end counts.
    PELUview* b = Load(a, "B", {"slide-in-0", "slide-in-1"}, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Cb(a).transition_mode, 1);
    EXPECT_EQ(Cb(b).transition_mode, 1);
    EXPECT_EQ(app_->input_disabled, 1);
    // the previous view fades out on top of the new one
    EXPECT_EQ(a->previous, b);
    EXPECT_TRUE(AppView_IsTransitionActive(a));
    // Cleared before the two ends, so the count of exactly one below covers both: the end of
    // slide-in-1 is not passed on and that of slide-in-0 is passed on once.
    event_records().clear();
    End(b, "appB", "slide-in-1");
    EXPECT_EQ(app_->input_disabled, 1) << "slide-in-1 does not end the group";
    EXPECT_EQ(Cb(b).transition_mode, 1);
    End(b, "appB", "slide-in-0");
    EXPECT_EQ(app_->input_disabled, 0);
    EXPECT_EQ(Cb(b).transition_mode, 0);
    std::vector<uint32_t> codes = Codes("rootB");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), QX_EV_ANIMATIONEND), 1);
    // the opener's own group ends its part
    End(a, "appA", "fade-out-0");
    // Each view keeps its own mode: the end of B's group cleared B's, and A's needs the end of A's
    // own group.
    EXPECT_EQ(Cb(a).transition_mode, 0);
    EXPECT_FALSE(AppView_IsTransitionActive(a));
}

TEST_F(AppView, ModeOneWithoutAFadeOutGroupPutsTheNewViewBackOnTop) {
    PELUview* a = First({});
    ASSERT_NE(a, nullptr);
    PELUview* b = Load(a, "B", {"slide-in-0"}, 1);
    ASSERT_NE(b, nullptr);
    // The reverse of the fading case, where a->previous is b. With no group to fade out, A has
    // nothing to play on top and its mode stays 0.
    EXPECT_EQ(b->previous, a) << "the previous view stays loaded below";
    EXPECT_EQ(Cb(a).transition_mode, 0);
}

TEST_F(AppView, ClosingDuringATransitionIsRefusedAndChangesNothing) {
    PELUview* a = First({"fade-out-0"});
    ASSERT_NE(a, nullptr);
    PELUview* b = Load(a, "B", {"slide-in-0"}, 1);
    ASSERT_NE(b, nullptr);
    // Starts at 0 so that the 22 must come from the call.
    int32_t status = 0;
    InLoop([&] { status = AppView_CloseView(b, 1); });
    EXPECT_EQ(status, 22);
    EXPECT_EQ(Cb(b).transition_mode, 1);
    // Neither flag may be set: a refused close must not leave the view half way to being unloaded.
    EXPECT_EQ(b->flags_b & (PELU_VIEW_CLOSING | PELU_VIEW_UNLOADING), 0u);
}

TEST_F(AppView, SecondLoadEndsTheRunningGroupsFirst) {
    PELUview* a = First({"fade-out-0"});
    ASSERT_NE(a, nullptr);
    PELUview* b = Load(a, "B", {"slide-in-0"}, 1);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Cb(b).transition_mode, 1);
    // Registered by hand and not through Load, because the load has to share one InLoop call with
    // the posted event.
    Markup(Path("C"), ViewMarkup("C", {}));
    int32_t status = -1;
    // the running group's end is already queued: it is handled before the check
    InLoop([&] {
        // Posted, not called: the event is still waiting when the load starts, so the load itself
        // has to work off the queue before it looks at the mode.
        post_event_handler(b, Elem(b, "slide-in-0"), Elem(b, "appB"), Now(), QX_EV_ANIMATIONEND, 0, 0, 0);
        status = AppView_LoadView(b, nullptr, record_view, Path("C").c_str(), 0, 0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Asserted("cb->transition_mode == kAppViewTransitNone"));
    EXPECT_EQ(app_->input_disabled, 0);
}

TEST_F(AppView, SecondLoadWhoseGroupsDoNotEndRecordsTheTransitionLeft) {
    PELUview* a = First({"fade-out-0"});
    ASSERT_NE(a, nullptr);
    PELUview* b = Load(a, "B", {"slide-in-0"}, 1);
    ASSERT_NE(b, nullptr);
    Markup(Path("C"), ViewMarkup("C", {}));
    int32_t status = -1;
    // The same load as in the test before, but with no end queued, so B is still in mode 1 when
    // the check comes. The assertion is recorded and the load goes on: it is not fatal and the
    // status stays 0.
    InLoop([&] { status = AppView_LoadView(b, nullptr, record_view, Path("C").c_str(), 0, 0); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Asserted("cb->transition_mode == kAppViewTransitNone"));
}

TEST_F(AppView, LoadWithoutAnAppViewIsRefused) {
    // This view has no element of type qx-app-view, which both calls below need to find.
    PELUview* v = Open("/mnt/assets/appview/plain.view", "<svg id=\"root\"><rect id=\"r\"/></svg>");
    ASSERT_NE(v, nullptr);
    int32_t status = 0;
    InLoop([&] { status = AppView_LoadView(v, nullptr, record_view, "/mnt/assets/appview/x.view", 0, 1); });
    EXPECT_EQ(status, 22);
    EXPECT_FALSE(AppView_IsTransitionActive(v));
}

}  // namespace
