// Events: the ring, immediate codes, the load hold, delivery rules and the
// numberings.
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

using EventQueue = EventTestEnv;

// The last two rects differ by one attribute: the third has an id but no type, the fourth has
// neither and can only be reached as the next element after "plain".
const char* k_two_widgets =
    "<svg id=\"root\"><rect id=\"sender\" type=\"test-recorder\" system-events=\"all\" x=\"0\" y=\"0\" "
    "width=\"10\" height=\"10\"/><rect id=\"sink\" type=\"test-recorder\" x=\"20\" y=\"0\" width=\"10\" "
    "height=\"10\"/><rect id=\"plain\" x=\"40\" y=\"0\" width=\"10\" height=\"10\"/><rect x=\"60\" y=\"0\" "
    "width=\"10\" height=\"10\"/></svg>";

// The action is a plain function pointer with no user data, so the test and its handler share
// state through these globals. The sink must be looked up before the event is sent, and the
// statuses outlive a test, so each test that uses them clears them first.
PELUview* s_view = nullptr;
int32_t s_sink = 0;
std::vector<int32_t> s_statuses;

// On "custom", the sender posts a setvalue, a paint and 40 events to the sink,
// noting how many deliveries were recorded before and after the 40.
int32_t post_forty(PELUview* view, int32_t, int32_t element, int64_t time, uint32_t code, int64_t, int64_t, int64_t) {
    // The filter also ends the recursion: events delivered to the sink from inside this handler
    // return here without posting again.
    if (code != kpelu_ev_custom || pelu_elem_id_text(view, element) != std::string("sender")) return 0;
    // delivered at once, while the handler runs
    post_event_handler(view, element, s_sink, time, kpelu_ev_setvalue, 99, 0, 0);
    post_event_handler(view, element, s_sink, time, kpelu_ev_paint, 98, 0, 0);
    s_statuses.push_back(static_cast<int32_t>(event_records().size()));
    // The loop index travels as the event value, so the receiver can show both the order of
    // arrival and which post went missing.
    for (int64_t i = 0; i < 40; ++i) post_event_handler(view, element, s_sink, time, kpelu_ev_change, i, 0, 0);
    s_statuses.push_back(static_cast<int32_t>(event_records().size()));
    return 0;
}

// Nothing drains the queue while the handler runs, so 39 posts fill it and the one carrying 39 is
// dropped. The drop shows up as error 35 in the printed output, while the direct call still
// returns 0 because that is the handler's own result.
TEST_F(EventQueue, FortiethEventPostedInAHandlerIsLostAndTheOthersArriveInOrder) {
    s_view = Open("/mnt/assets/queue/forty.view", k_two_widgets);
    ASSERT_NE(s_view, nullptr);
    s_sink = Elem(s_view, "sink");
    widget_action() = post_forty;
    // Opening the view already produced load records; they would spoil the counts of 3 taken in
    // the handler.
    event_records().clear();
    s_statuses.clear();
    std::string out = CapturedStdout([&] {
        InLoop([&] {
            EXPECT_EQ(call_event_handler(s_view, PELU_REF_APPLICATION, Elem(s_view, "sender"), Now(), kpelu_ev_custom,
                                         0, 0, 0),
                      0);
        });
    });
    EXPECT_NE(out.find("[write_event_queue:"), std::string::npos);
    EXPECT_NE(out.find("PELU error = 35"), std::string::npos);
    std::vector<int64_t> changes;
    std::vector<uint32_t> order;
    for (const tEventRecord& r : event_records()) {
        // The sender's own custom event is recorded too and is no part of the order checked below.
        if (r.id != "sink") continue;
        order.push_back(r.code);
        if (r.code == kpelu_ev_change) changes.push_back(r.value);
    }
    std::vector<int64_t> expected;
    for (int64_t i = 0; i < 39; ++i) expected.push_back(i);
    EXPECT_EQ(changes, expected);
    // Two immediate events plus the 39 queued ones.
    ASSERT_EQ(order.size(), 41u);
    EXPECT_EQ(order[0], kpelu_ev_setvalue);
    EXPECT_EQ(order[1], kpelu_ev_paint);
    // the custom event and the two immediate ones; the 40 waited for the handler
    EXPECT_EQ(s_statuses, (std::vector<int32_t>{3, 3}));
}

// On a load event the last word is the pass number, 1 or 2. It is noted and also sent as the value
// of the change event, which ties each delivery to the pass that posted it.
int32_t settext_in_first_pass(PELUview* view, int32_t, int32_t element, int64_t time, uint32_t code, int64_t, int64_t,
                              int64_t second) {
    if (code == kpelu_ev_load && pelu_elem_id_text(view, element) == std::string("sender")) {
        // The load passes run inside Open, before the test has a view to query, so the sink is
        // searched for from the view passed in.
        int32_t sink = static_cast<int32_t>(find_relative_svgml_elem(view, 0, 0, PELU_FIND_FOLLOWING, 0, "sink"));
        s_statuses.push_back(second);
        // A direct call is not held back like a posted event: during pass 1 it fails at once with
        // 22, and the same call in pass 2 returns 0.
        s_statuses.push_back(call_event_handler(view, PELU_REF_APPLICATION, sink, time, kpelu_ev_settext, 0, 0, 0));
        // posted during the first pass: delivered between the passes
        post_event_handler(view, element, sink, time, kpelu_ev_change, second, 0, 0);
    }
    return 0;
}

TEST_F(EventQueue, FirstLoadPassHoldsTheQueueAndRefusesDirectCalls) {
    s_statuses.clear();
    // The action has to be in place before Open, since both passes are over when it returns.
    widget_action() = settext_in_first_pass;
    PELUview* v = Open("/mnt/assets/queue/hold.view", k_two_widgets);
    ASSERT_NE(v, nullptr);
    // pass 1 refused with 22, pass 2 delivered
    EXPECT_EQ(s_statuses, (std::vector<int32_t>{1, 22, 2, 0}));
    std::vector<std::string> seen;
    for (const tEventRecord& r : event_records()) {
        if (r.code == kpelu_ev_change) seen.push_back("change" + std::to_string(r.value));
        // The sender asks for system events, so the view callback can record its loads as well;
        // only the widget's own records count here.
        if (r.code == kpelu_ev_load && r.id == "sender" && !r.from_view_callback)
            seen.push_back("load" + std::to_string(r.second));
    }
    // change1 sits between the loads because the hold ends after pass 1 and the queue is emptied
    // before pass 2 starts. change2 follows load2 and still arrives before Open returns.
    EXPECT_EQ(seen, (std::vector<std::string>{"load1", "change1", "load2", "change2"}));
}

TEST_F(EventQueue, UntypedTargetReachesTheViewCallbackOnlyWithAnId) {
    PELUview* v = Open("/mnt/assets/queue/untyped.view", k_two_widgets);
    ASSERT_NE(v, nullptr);
    int32_t anonymous = pelu_elem_next(v, Elem(v, "plain"));
    ASSERT_TRUE(pelu_elem_valid(v, anonymous));
    event_records().clear();
    InLoop([&] {
        // The status does not tell whether anyone was reached: the element with an id and the one
        // without both give 0, and only the record count separates them. A handle that matches no
        // element gives 22.
        EXPECT_EQ(call_event_handler(v, PELU_REF_SYSTEM, Elem(v, "plain"), Now(), kpelu_ev_custom, 1, 2, 3), 0);
        EXPECT_EQ(call_event_handler(v, PELU_REF_SYSTEM, anonymous, Now(), kpelu_ev_custom, 1, 2, 3), 0);
        EXPECT_EQ(call_event_handler(v, PELU_REF_SYSTEM, 0x7FFFFF, Now(), kpelu_ev_custom, 1, 2, 3), 22);
    });
    ASSERT_EQ(event_records().size(), 1u);
    EXPECT_EQ(event_records()[0].id, "plain");
    EXPECT_TRUE(event_records()[0].from_view_callback);
}

// Each row is checked in both directions, so a pair changed in one table but not in the other
// fails. Zero is the answer for a number without a counterpart.
TEST(EventNumbering, ConversionsBetweenTheTwoNumberings) {
    struct {
        uint32_t internal;
        uint32_t pub;
    } rows[] = {{kpelu_ev_keydown, 26}, {kpelu_ev_click, 19}, {kpelu_ev_load, 8},   {kpelu_ev_timer, 34},
                {kpelu_ev_setdata, 61}, {kpelu_ev_wheel, 60}, {kpelu_ev_signal, 4}, {kpelu_ev_pause, 2}};
    for (const auto& r : rows) {
        EXPECT_EQ(map_xml_event_to_pelu_event(r.internal), r.pub) << r.internal;
        EXPECT_EQ(map_pelu_event_to_xml_event(r.pub), r.internal) << r.pub;
    }
    // never handed to an application in the public numbering
    EXPECT_EQ(map_xml_event_to_pelu_event(kpelu_ev_setposition), 0u);
    EXPECT_EQ(map_xml_event_to_pelu_event(kpelu_ev_setsize), 0u);
    EXPECT_EQ(map_pelu_event_to_xml_event(57), kpelu_ev_setsize);  // inbound only
    for (uint32_t p : {17u, 18u, 20u, 21u, 32u}) EXPECT_EQ(map_pelu_event_to_xml_event(p), 0u) << p;
    EXPECT_EQ(map_pelu_event_to_xml_event(62), 0u);
    EXPECT_EQ(map_xml_event_to_pelu_event(65), 0u);
}

// The argument words are rewritten in place and the return value is the converted event code. The
// second call therefore starts from the 1 and 9 left by the first and must restore 0 and 27.
TEST(EventNumbering, SetstateWordsConvertBothWays) {
    int64_t mode = 0, state = 27;  // internal disable
    EXPECT_EQ(map_xml_event_to_pelu_event_args(kpelu_ev_setstate, &mode, &state), 48u);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(state, 9);
    EXPECT_EQ(map_pelu_event_to_xml_event_args(48, &mode, &state), kpelu_ev_setstate);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(state, 27);
    // State 30 maps to 99 and 150 passes through unchanged, whereas 40 has no counterpart and
    // becomes 0.
    EXPECT_EQ(map_xml_state_to_pelu_state(30), 99);
    EXPECT_EQ(map_xml_state_to_pelu_state(150), 150);
    EXPECT_EQ(map_xml_state_to_pelu_state(40), 0);
    EXPECT_EQ(map_pelu_state_to_xml_state(50), 0);
    EXPECT_EQ(map_pelu_state_to_xml_state(1), 0);
}

// Words up to 1023, negatives included, print in decimal. From 1024 on they print in hex, padded
// to four digits: 1024 is 0x400, hence 0400, and 0x12345 needs a second group, hence 0001:2345.
TEST(EventTrace, WordsAreFormattedByMagnitude) {
    struct {
        int64_t word;
        const char* text;
    } rows[] = {{PELU_WORD_UNDEFINED, "UNDEF"}, {1023, "1023"}, {-5, "-5"}, {1024, "0400"}, {0x12345, "0001:2345"}};
    for (const auto& r : rows) {
        char out[24];
        pelu_format_trace_word(r.word, out, sizeof(out));
        EXPECT_STREQ(out, r.text);
    }
}

// The bodies are equal on purpose: the registry tells handlers apart by function address, not by
// what they do.
int32_t handler_a(PELUview*, int32_t, int32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }
int32_t handler_b(PELUview*, int32_t, int32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

// Registering the same pair again succeeds and changes nothing, while a different handler for the
// name gives 17.
TEST_F(EventQueue, RegistryRefusesAnotherHandlerForATakenName) {
    EXPECT_EQ(register_event_handler(ctx_, "my-widget", handler_a), 0);
    EXPECT_EQ(register_event_handler(ctx_, "my-widget", handler_a), 0);
    EXPECT_EQ(register_event_handler(ctx_, "my-widget", handler_b), 17);
    // a built-in type's name counts as taken by its handler
    EXPECT_EQ(register_event_handler(ctx_, "push-button", handler_b), 17);
    EXPECT_EQ(register_event_handler(ctx_, "", handler_a), 22);
    // Registrations are not counted: one call removes the name although it was registered twice,
    // and the next finds nothing and gives 22.
    EXPECT_EQ(unregister_event_handler(ctx_, "my-widget"), 0);
    EXPECT_EQ(unregister_event_handler(ctx_, "my-widget"), 22);
    // the pool keeps old texts: it fills up
    int32_t status = 0;
    // Every name is new, so each needs fresh room in the pool. The loop stops at the first
    // failure; if all 49 fitted, status would stay 0 and the check below would fail.
    for (int i = 0; i < 49 && status == 0; ++i) {
        std::string name = "registered-handler-name-" + std::to_string(i);
        status = register_event_handler(ctx_, name.c_str(), handler_a);
    }
    EXPECT_EQ(status, 12);
}

}  // namespace
