// The view stack: links, unload with its close animation, resets.
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/svgml/parse_text.h"

namespace {

using EventViews = EventTestEnv;

// The link element "go" wraps the shape "face". Tests follow the link from "face", so the link has
// to be found from an element inside it, as with a real click. Both arguments go into the markup
// unescaped, so they must hold no quotes.
std::string link_markup(const char* target, const char* href) {
    return std::string("<svg id=\"root\"><a id=\"go\" target=\"") + target + "\" href=\"" + href +
           "\"><rect id=\"face\" x=\"0\" y=\"0\" width=\"50\" height=\"50\"/></a></svg>";
}

// Lists the views from the bottom of the stack to the top, so index 0 is the root and the last
// entry is the topmost view.
std::vector<PELUview*> Stack(PELUglueContext* ctx) {
    std::vector<PELUview*> out;
    for (PELUview* v = pelu_first_view(ctx); v != nullptr; v = v->next) out.push_back(v);
    return out;
}

// The length check comes first because text + n - m would otherwise point before the start of a
// text shorter than the tail. Tests compare only the tail since a view's stored name can carry the
// directory in front of the href.
bool EndsWith(const char* text, const char* tail) {
    size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

TEST_F(EventViews, TopLinkClosesEveryViewAboveTheRootAndOpensItsTarget) {
    PELUview* root = Open("/mnt/assets/links/root.view", one_button_markup());
    PELUview* v1 = Open("/mnt/assets/links/v1.view", one_button_markup(), 0, root);
    PELUview* v2 = Open("/mnt/assets/links/v2.view", one_button_markup(), 0, v1);
    PELUview* v3 = Open("/mnt/assets/links/v3.view", link_markup("_top", "next.view"), 0, v2);
    // Only registers the markup; the view itself is built when the link is followed.
    Markup("/mnt/assets/links/next.view", one_button_markup());
    ASSERT_TRUE(root && v1 && v2 && v3);
    ASSERT_EQ(Stack(ctx_).size(), 4u);
    // The link sits in v3, which is itself one of the views being closed. After the leave step v1,
    // v2 and v3 are gone, so the checks below compare against root alone.
    InLoop([&] { EXPECT_EQ(follow_svgml_links(v3, Elem(v3, "face"), kpelu_ev_click, 1, 1, nullptr, nullptr, 0), 0); });
    std::vector<PELUview*> stack = Stack(ctx_);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], root);
    EXPECT_TRUE(EndsWith(stack[1]->data->name, "next.view"));
    EXPECT_EQ(stack[1]->opener, root);  // handed down as its openers went
    // One finish event for each closed view: v1, v2 and v3. The root stays and sends none.
    EXPECT_EQ(Of(kpelu_ev_finish).size(), 3u);
}

TEST_F(EventViews, ReuseLinkRaisesTheLoadedViewInsteadOfASecondCopy) {
    PELUview* root = Open("/mnt/assets/links/r.view", one_button_markup());
    PELUview* a = Open("/mnt/assets/links/a.view", one_button_markup(), 0, root);
    PELUview* b = Open("/mnt/assets/links/b.view", link_markup("_reuse", "a.view"), 0, root);
    ASSERT_TRUE(root && a && b);
    InLoop([&] { follow_svgml_links(b, Elem(b, "face"), kpelu_ev_click, 1, 1, nullptr, nullptr, 0); });
    // The same pointer a moves from the middle to the top, and the stack still holds three views.
    // A second copy would show as a fourth entry with a new pointer.
    EXPECT_EQ(Stack(ctx_), (std::vector<PELUview*>{root, b, a}));
}

TEST_F(EventViews, LinkWithoutHrefNeverClosesTheViewJustAboveTheRoot) {
    PELUview* root = Open("/mnt/assets/links/r2.view", one_button_markup());
    PELUview* only = Open("/mnt/assets/links/only.view", link_markup("_replace", ""), 0, root);
    ASSERT_TRUE(root && only);
    // Two views remaining means both that the one above the root was kept and that no further view
    // was opened.
    InLoop([&] { follow_svgml_links(only, Elem(only, "face"), kpelu_ev_click, 1, 1, nullptr, nullptr, 0); });
    EXPECT_EQ(Stack(ctx_).size(), 2u);
}

TEST_F(EventViews, OverlayOpenedOnFocusinClosesOnFocusout) {
    PELUview* root = Open("/mnt/assets/links/ov.view",
                          "<svg id=\"root\"><a id=\"go\" target=\"_overlay\" actuate=\"focusin\" "
                          "href=\"overlay.view\"><rect id=\"face\" x=\"0\" y=\"0\" width=\"50\" "
                          "height=\"50\"/></a></svg>");
    Markup("/mnt/assets/links/overlay.view", one_button_markup());
    ASSERT_NE(root, nullptr);
    // The link's actuate value is "focusin", so the event handed in has to be that one and not the
    // click used by the other link tests.
    InLoop([&] { follow_svgml_links(root, Elem(root, "face"), kpelu_ev_focusin, 1, 1, nullptr, nullptr, 0); });
    ASSERT_EQ(Stack(ctx_).size(), 2u);
    // Closing takes the link element "go" itself, whereas opening started from "face" inside it.
    InLoop([&] { EXPECT_EQ(close_svgml_overlay(root, Elem(root, "go"), kpelu_ev_focusout), 0); });
    EXPECT_EQ(Stack(ctx_), (std::vector<PELUview*>{root}));
}

TEST_F(EventViews, ViewThatFailsToReadGetsTheErrorEventAndStays) {
    PELUview* root = Open("/mnt/assets/life/r3.view", one_button_markup());
    ASSERT_NE(root, nullptr);
    event_records().clear();
    // The call returns 0 although the file does not exist, because reading is left to the leave
    // step. The failure can only be seen afterwards, through the error event and the report.
    InLoop([&] { EXPECT_EQ(load_svgml_view(root, nullptr, nullptr, nullptr, "missing.view", 0), 0); });
    std::vector<tEventRecord> errors = Of(kpelu_ev_error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].value, 0);   // the read's status
    EXPECT_EQ(errors[0].first, 2);   // read by the leave step
    EXPECT_EQ(errors[0].second, 1);  // failed while reading
    EXPECT_FALSE(Reports("Failed to read SVGML").empty());
    // The failed view is kept on the stack next to the root; the runtime does not remove it by
    // itself.
    EXPECT_EQ(Stack(ctx_).size(), 2u);
    InLoop([&] {
        EXPECT_EQ(load_svgml_view(root, nullptr, nullptr, nullptr, "", 0), 22);
        // This 22 comes from the flag 0x8 and not from the absent file: "missing.view" with flags
        // 0 was accepted above.
        EXPECT_EQ(load_svgml_view(root, nullptr, nullptr, nullptr, "x.view", 0x8), 22);
    });
}

TEST_F(EventViews, UnloadFinishesWhenItsCloseAnimationEndsAtMostASecondLater) {
    PELUview* root = Open("/mnt/assets/life/root.view", one_button_markup());
    PELUview* v = Open("/mnt/assets/life/closing.view", one_button_markup(), 0, root);
    ASSERT_TRUE(root && v);
    int64_t start = Now();
    // The markup has no animation of its own, so the test writes the two times by hand. It has to
    // do so after the unload call and before the leave step, which would otherwise finish the
    // unload at once, as the next test shows.
    InLoop([&] {
        EXPECT_EQ(unload_svgml_view(v, 0), 0);
        // the close animation runs: its steps are due and it ends 1000 ms on
        v->data->next_animation = start + 16;
        // A step is due after 16 ms, yet the tick checked below is expected at start + 1000: the
        // end of the animation sets it, not the next step.
        v->data->unload_time = start + 1000;
    });
    ASSERT_EQ(Stack(ctx_).size(), 2u);
    EXPECT_TRUE(v->flags_b & PELU_VIEW_CLOSING);
    EXPECT_EQ(Of(kpelu_ev_unload).size(), 2u);  // both passes reached the application
    // the tick is armed for the end of the close animation
    EXPECT_EQ(ec_->tick_due, start + 1000);
    // Steps to 1 ms before the end and then onto it, so finishing either early or late fails the
    // test. Until then v is still on the stack and may be read.
    RunTimersAfter(999);
    EXPECT_EQ(Stack(ctx_).size(), 2u);
    RunTimersAfter(1);
    EXPECT_EQ(Stack(ctx_), (std::vector<PELUview*>{root}));
    EXPECT_EQ(Of(kpelu_ev_finish).size(), 1u);
}

TEST_F(EventViews, UnloadWithoutCloseAnimationFinishesAtTheNextLeaveStep) {
    PELUview* root = Open("/mnt/assets/life/root2.view", one_button_markup());
    PELUview* v = Open("/mnt/assets/life/quick.view", one_button_markup(), 0, root);
    ASSERT_TRUE(root && v);
    // Same call as in the test before, but no animation time is set, so a single leave step both
    // starts and completes the unload.
    InLoop([&] { EXPECT_EQ(unload_svgml_view(v, 0), 0); });
    EXPECT_EQ(Stack(ctx_), (std::vector<PELUview*>{root}));
    EXPECT_EQ(unload_svgml_view(root, 0x1), 22);
}

// Asks for a reset from inside the load that a reset causes. Load arrives in two passes, and
// reacting only to the second gives one nested request per load. If such requests were honoured,
// each reset would bring on the next without end.
int32_t reset_again_on_load(PELUview* view, int32_t, int32_t, int64_t, uint32_t code, int64_t, int64_t,
                            int64_t second) {
    if (code == kpelu_ev_load && second == 2) reset_svgml_view(view);
    return 0;
}

TEST_F(EventViews, ResetRequestedDuringItsOwnLoadIsLoggedOnceAndDoesNotLoop) {
    const char* markup =
        "<svg id=\"root\"><rect id=\"w\" type=\"test-recorder\" system-events=\"all\" x=\"0\" y=\"0\" "
        "width=\"10\" height=\"10\"/></svg>";
    PELUview* v = Open("/mnt/assets/life/reset.view", markup);
    ASSERT_NE(v, nullptr);
    event_records().clear();
    // Installed only after the view is open; otherwise its first load would already request a
    // reset. SetUp clears the action again for the next test.
    widget_action() = reset_again_on_load;
    InLoop([&] { EXPECT_EQ(reset_svgml_view(v), 0); });
    EXPECT_EQ(Reports("Erroneous request for nested view reset").size(), 1u);
    // The nested request must not stay pending either, or a later leave step could start the reset
    // that was just refused.
    EXPECT_FALSE(v->flags_b & PELU_VIEW_RESET_REQUESTED);
    std::vector<uint32_t> widget;
    for (const tEventRecord& r : event_records()) {
        if (!r.from_view_callback) widget.push_back(r.code);
    }
    // Two unload passes and two load passes make exactly one reset. A second round would append
    // four more codes. Copies sent to the view callback are filtered out above, as they would
    // double the list.
    EXPECT_EQ(widget, (std::vector<uint32_t>{kpelu_ev_unload, kpelu_ev_unload, kpelu_ev_load, kpelu_ev_load}));
}

TEST_F(EventViews, ElementAcceptingLoadWithoutAHandlerIsReported) {
    PELUview* v = Open("/mnt/assets/life/lonely.view",
                       "<svg id=\"root\"><rect id=\"lonely\" system-events=\"all\" x=\"0\" y=\"0\" "
                       "width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(Reports("Load event was not sent due to missing type handler 'lonely'").empty());
    // the second pass still forwards it to the application
    std::vector<int64_t> passes;
    // Other elements of the view may load too, so the id is checked as well. Only pass 2 is
    // expected: pass 1 was meant for the type handler and ended in the report.
    for (const tEventRecord& r : Of(kpelu_ev_load)) {
        if (r.id == "lonely" && r.from_view_callback) passes.push_back(r.second);
    }
    EXPECT_EQ(passes, (std::vector<int64_t>{2}));
}

TEST_F(EventViews, ScriptedElementWithoutScriptCallbackForwardsToTheApplication) {
    PELUview* v = Open("/mnt/assets/life/script.view",
                       "<svg id=\"root\"><rect id=\"s\" script-events=\"all\" x=\"0\" y=\"0\" width=\"9\" "
                       "height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    InLoop([&] { call_event_handler(v, PELU_REF_SYSTEM, Elem(v, "s"), Now(), kpelu_ev_custom, 4, 5, 6); });
    // The load events were cleared before the call, so the one record left is the forwarded custom
    // event, with the first of its three numbers as its value.
    ASSERT_EQ(event_records().size(), 1u);
    EXPECT_EQ(event_records()[0].id, "s");
    EXPECT_EQ(event_records()[0].value, 4);
}

}  // namespace

namespace {

// A document made to keep its texts as written (0x20) has them translated
// when its view loads, before anything sees the load.
TEST_F(EventViews, TextsKeptAsWrittenAreLocalisedWhenTheViewLoads) {
    // The doubled tilde makes the translation visible: "~~home" as written has six characters and
    // "~home" after loading has five.
    PELUview* v = Open("/mnt/assets/life/kept.view", "<svg id=\"root\"><text id=\"t\">~~home</text></svg>",
                       PELU_BUILD_INITIAL | 0x20);
    ASSERT_NE(v, nullptr);
    const PELUelementOffset t = static_cast<PELUelementOffset>(Elem(v, "t"));
    ASSERT_NE(t, PELUundefined);
    const uint8_t* r = get_svgml_buffer_pointer(v, t);
    ASSERT_NE(r, nullptr);
    // Where the characters start depends on the kind of the record, so the offset is looked up.
    // The text is read by its stored 16-bit length and not up to a terminator.
    const uint32_t buf = get_text_buffer_offset(pelu_rec_kind(r));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + buf), pelu_rd16(r + PELU_TEXT_LENGTH)), "~home");
}

}  // namespace
