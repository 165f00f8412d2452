// Public interface: views, widgets, events and utilities.
#include <thread>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_queue.h"
#include "source/pelu/libpelu/event/tests/pelu_api_test_env.h"

namespace {

using namespace pelu_api_test;

// ---- events, widgets, utilities ----

std::vector<std::string>& dispatch_calls() {
    // A function-local static starts empty on first use and then lives for the whole process, so
    // calls logged by one test would still be there in the next unless it clears the log first.
    static std::vector<std::string> calls;
    return calls;
}
// The rows return different statuses (5, 0 and 22) so the test can show that a nonzero result from
// one row neither stops the later rows nor becomes the result of the dispatch.
int32_t row_one(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    dispatch_calls().push_back("one");
    return 5;
}
int32_t row_two(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    dispatch_calls().push_back("two");
    return 0;
}
int32_t row_three(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    dispatch_calls().push_back("three");
    return 22;
}
int32_t row_other(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    dispatch_calls().push_back("other");
    return 0;
}

// The table holds three rows for "go" between two rows for other ids. If matching by id failed,
// row_other would add "other" to the log and the final comparison would break.
TEST_F(PeluApi, DispatchCallsEveryRowOfTheIdInTableOrder) {
    PELUview* v = View(one_button_markup("go"));
    ASSERT_NE(v, nullptr);
    const PELUdispatchEntry table[] = {
        {"aa", row_other}, {"go", row_one}, {"go", row_two}, {"go", row_three}, {"zz", row_other}};
    dispatch_calls().clear();
    InLoop([&] {
        EXPECT_EQ(peluDispatchEvent(v, H(v, "go"), 1, Now(), 8, 0, 0, 0, table, 5, 0), 0);
        // With the last argument 1 the call is refused before any row runs, and with a row count
        // of 0 the next call succeeds without running one. Only the first of the three dispatches
        // may therefore add to the log, which is why it holds three entries and not six.
        EXPECT_EQ(peluDispatchEvent(v, H(v, "go"), 1, Now(), 8, 0, 0, 0, table, 5, 1), PELU_ERR_INVALID);
        EXPECT_EQ(peluDispatchEvent(v, H(v, "go"), 1, Now(), 8, 0, 0, 0, table, 0, 0), 0);
    });
    EXPECT_EQ(dispatch_calls(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(PeluApiPlain, EventNamesKeysAndTheSpring) {
    EXPECT_EQ(peluGetEventCode("setvalue"), 51u);
    EXPECT_STREQ(peluGetEventName(51), "setvalue");
    EXPECT_EQ(peluGetEventCode("no-such-event"), 0u);
    EXPECT_EQ(peluGetKeyCode("no-such-key"), 0x8000u);
    // Each row gives a step, a preset and a start, then the expected result. A spring at rest at 0
    // stays there, and a zero step returns its input cut to whole numbers: 100.9 and 3.9 become
    // 100 and 3, where rounding would give 101 and 4.
    struct {
        int64_t t;
        int32_t preset;
        float p, v;
        float p_out, v_out;
    } rows[] = {{16, 0, 0, 0, 0, 0}, {0, 1, 100, 0, 100, 0}, {0, 0, 100.9f, 3.9f, 100, 3}};
    for (const auto& r : rows) {
        // Starting from -1, which no row expects, exposes a call that returns 0 without writing
        // its outputs.
        float p = -1, v = -1;
        EXPECT_EQ(peluStepSpring(r.t, &p, &v, r.preset, r.p, r.v), 0);
        EXPECT_EQ(p, r.p_out) << r.t;
        EXPECT_EQ(v, r.v_out) << r.t;
    }
    // presets 0 and 2 are stiffer than 1: the same step moves further
    float p0 = 0, v0 = 0, p1 = 0, v1 = 0, p9 = 0, v9 = 0;
    peluStepSpring(64, &p0, &v0, 0, 100, 0);
    peluStepSpring(64, &p1, &v1, 1, 100, 0);
    peluStepSpring(64, &p9, &v9, 9, 100, 0);
    // The springs run from 100 towards 0, so the smaller remaining position is the one that moved
    // further. Preset 9 must land exactly where preset 1 does, which pins how an unknown preset is
    // handled.
    EXPECT_LT(p0, p1);
    EXPECT_EQ(p1, p9);
    float p = 0;
    EXPECT_EQ(peluStepSpring(10, &p, nullptr, 0, 1, 1), PELU_ERR_INVALID);
}

TEST_F(PeluApi, ForwardWithABadFlagIsRefusedSilently) {
    PELUview* v = View(one_button_markup());
    ASSERT_NE(v, nullptr);
    std::string out = Printed([&] { EXPECT_EQ(peluSetWidgetForward(v, H(v, "btn"), 2), PELU_ERR_INVALID); });
    EXPECT_EQ(out, "");
    // Clearing here leaves only what the next call causes, so exactly one record with code 29 can
    // be demanded, carrying the flag 1 as its second word.
    event_records().clear();
    InLoop([&] { EXPECT_EQ(peluSetWidgetBackward(v, H(v, "btn"), 1), 0); });
    std::vector<tEventRecord> got = Of(29);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, 1);
}

TEST_F(PeluApi, WidgetCallsReachTheWidgetsHandler) {
    PELUview* v = View(
        "<svg id=\"root\"><svg id=\"c\" type=\"check-button\"><text id=\"text\">label</text></svg>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle c = H(v, "c");
        EXPECT_EQ(peluSetWidgetValue(v, c, 1, 1), 0);
        int32_t value = 0;
        EXPECT_EQ(peluGetWidgetValue(v, c, &value), 0);
        EXPECT_EQ(value, 1);
        char text[16] = {};
        // With a null part id the text comes from the child whose id is "text". The later call
        // names that part explicitly but gives a buffer size of 0, and is refused.
        EXPECT_EQ(peluGetWidgetText(v, c, nullptr, nullptr, text, sizeof(text)), 0);
        EXPECT_STREQ(text, "label");
        EXPECT_EQ(peluGetWidgetText(v, c, "text", nullptr, text, 0), PELU_ERR_INVALID);
        EXPECT_STREQ(peluGetWidgetType(v, c), "check-button");
        EXPECT_EQ(peluSetWidgetState(v, c, 50, 1), PELU_ERR_INVALID);  // no internal state
        EXPECT_EQ(peluSetWidgetState(v, c, 2, 1), 0);
        EXPECT_EQ(peluAnimateWidget(v, c, 500, 1), PELU_ERR_INVALID);  // no internal event
    });
}

TEST_F(PeluApi, LoadViewSyncReadsTheViewAtOnceAndDropsOneThatFails) {
    PELUview* v = View(one_button_markup());
    ASSERT_NE(v, nullptr);
    Markup("/mnt/assets/api/sync.view", one_button_markup("fresh"));
    // Opening the first view may already have logged a load event, so the log is emptied to make
    // sure the one found below belongs to sync.view.
    event_records().clear();
    InLoop([&] {
        EXPECT_EQ(peluLoadViewSync(v, nullptr, nullptr, "sync.view"), 0);
        ASSERT_NE(v->next, nullptr);
        EXPECT_EQ(v->next->opener, v);
        // read and told "load" before the call returned
        EXPECT_FALSE(Of(kpelu_ev_load).empty());
        EXPECT_EQ(peluGetParentView(v->next), v);
    });
    PELUview* above = v->next;
    InLoop([&] {
        EXPECT_NE(peluLoadViewSync(above, nullptr, nullptr, "missing.view"), 0);
        // A failed load must leave no half-opened view linked above its opener.
        EXPECT_EQ(above->next, nullptr);
        EXPECT_EQ(peluLoadView(above, nullptr, nullptr, nullptr, ""), PELU_ERR_INVALID);
    });
}

TEST_F(PeluApi, ViewportSizeKeepsWhatIsNotGiven) {
    PELUview* v = View(one_button_markup());
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // The zero height means "not given", so the height stays at 336 while the width becomes
        // 200 and the target width 100.
        EXPECT_EQ(peluSetViewportSize(v, 200, 0, 100, 0), 0);
        int32_t w = 0, h = 0;
        EXPECT_EQ(peluGetViewportSize(v, &w, &h), 0);
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 336);
        EXPECT_EQ(v->data->target_width, 100u);
        // Zeros act differently on the two pairs: the viewport keeps its width of 200, but both
        // target sizes go back to undefined.
        EXPECT_EQ(peluSetViewportSize(v, 0, 0, 0, 0), 0);
        EXPECT_EQ(peluGetViewportSize(v, &w, nullptr), 0);
        EXPECT_EQ(w, 200);
        EXPECT_EQ(v->data->target_width, PELUundefined);
        EXPECT_EQ(v->data->target_height, PELUundefined);
        EXPECT_NE(peluGetViewState(v) & (1u << 2), 0u);  // the topmost active view
        EXPECT_EQ(peluGetViewState(nullptr), 0u);
    });
}

TEST_F(PeluApi, SignalFromAnotherThreadReachesEveryViewOnTheApplicationThread) {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("appq7a", 16, 32);
    ASSERT_GT(queue, 0);
    // The signal travels through this queue, so the host must know it before the other thread
    // sends.
    host_.queue = queue;
    PELUview* a = View(one_button_markup());
    PELUview* b = View(one_button_markup());
    ASSERT_TRUE(a && b);
    glueSignalFunc(ctx_, glue_signal);
    event_records().clear();
    int32_t rc = -1;
    // Joining at once makes the write to rc visible here and ensures the send has finished before
    // the queue is read.
    std::thread([&] { rc = peluSignalMainThread(a, 7); }).join();
    EXPECT_EQ(rc, 0);
    QxTestMsg msg = QxTest_Receive(queue, 5000);
    ASSERT_EQ(msg.status, kqx_ok);
    // Nothing reaches the views until this call runs on the test's own thread with the value taken
    // from offset 16 of the message. Although the signal named only view a, both views must get
    // the 7.
    glueProcessEventSignal(ctx_, msg.As<uint64_t>(16));
    std::vector<tEventRecord> got = Of(kpelu_ev_signal);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].view, b);  // from the top down
    EXPECT_EQ(got[1].view, a);
    for (const tEventRecord& r : got) EXPECT_EQ(r.value, 7);
    // The host lets go of the handle before the queue is deleted, so it is not left holding a dead
    // one.
    host_.queue = 0;
    Qx_Vos_MsgQueueDelete(queue);
}

}  // namespace

namespace {

using namespace pelu_api_test;

struct tBaseCall {
    int32_t source;
    int32_t element;
    uint32_t code;
    int64_t second;
};
// One shared record is enough because the test makes a single base call; it is reset beforehand so
// that the checks can't pass on old values.
tBaseCall& base_call() {
    static tBaseCall call;
    return call;
}
int32_t version_one_base(PELUview* view, uint32_t source, uint32_t element, int64_t, uint32_t code, int64_t, int64_t,
                         int64_t second) {
    (void)view;
    // A version 1 handler is called in the internal form: offsets and internal codes.
    base_call() = {static_cast<int32_t>(source), static_cast<int32_t>(element), code, second};
    return 0;
}
// It doesn't forward to its base, so a recorded base call can only come from the explicit call in
// the test.
int32_t derived_handler(PELUview*, uint32_t, uint32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

// The derived class names its base by the string "base-v1", which must match the name in the first
// row. The differing version numbers are what the test is about.
const PELUwidgetClass k_v1_rows[] = {
    {1, 0, "base-v1", version_one_base, nullptr},
    {PELU_CLASS_VERSION, 0, "derived", derived_handler, "base-v1"},
};
const PELUwidgetClass* const k_v1_classes[] = {&k_v1_rows[0], &k_v1_rows[1]};

TEST_F(PeluApi, VersionOneBaseClassGetsTheInternalForm) {
    PELUapplicationDefinition def = {};
    def.classes = k_v1_classes;
    def.class_count = 2;
    // The definition is set before the view is opened so that the type "derived" in its markup can
    // be found.
    glueSetApplicationDefinition(ctx_, &def);
    PELUview* v = View("<svg id=\"root\"><svg id=\"w\" type=\"derived\"/></svg>");
    ASSERT_NE(v, nullptr);
    base_call() = {};
    // The call passes public values: source 1, an element handle and code 51. The handler must see
    // PELU_REF_SYSTEM, the element's offset and kpelu_ev_setvalue instead, with the last word 5
    // unchanged.
    InLoop([&] { EXPECT_EQ(peluCallBaseWidgetEventHandler(v, 1, H(v, "w"), Now(), 51, U, U, 5, &k_v1_rows[1]), 0); });
    EXPECT_EQ(base_call().source, PELU_REF_SYSTEM);
    EXPECT_EQ(base_call().element, Elem(v, "w"));
    EXPECT_EQ(base_call().code, static_cast<uint32_t>(kpelu_ev_setvalue));
    EXPECT_EQ(base_call().second, 5);
    // The first view is fetched anew each round because the one just deleted can't be used to
    // reach the next. All views go before the definition is withdrawn, since their widgets use its
    // classes, and def is a local that must not stay registered after the test returns.
    for (PELUview* w = pelu_first_view(ctx_); w != nullptr; w = pelu_first_view(ctx_)) delete_svgml(w);
    glueSetApplicationDefinition(ctx_, nullptr);
}

}  // namespace
