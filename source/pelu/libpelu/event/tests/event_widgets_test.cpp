// Widget type tables, type handles and the widget call interface.
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

using EventWidgets = EventTestEnv;

// A handler that does nothing and returns 0, so the application class rows below have a non-null
// handler without affecting any result.
int32_t app_class_handler(PELUview*, uint32_t, uint32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

// The rows stand in strcmp order of their names, and their positions decide the handles checked
// later. "app-b" alone carries a size (8), which the search test reads back. "app-c" alone names a
// base, while the others leave it null.
const PELUwidgetClass k_app_rows[] = {
    {PELU_CLASS_VERSION, 0, "app-a", app_class_handler, nullptr},
    {PELU_CLASS_VERSION, 8, "app-b", app_class_handler, nullptr},
    {PELU_CLASS_VERSION, 0, "app-c", app_class_handler, "push-button"},
    {PELU_CLASS_VERSION, 0, "app-d", app_class_handler, nullptr},
};
// The application definition takes an array of pointers to rows, not the rows themselves.
const PELUwidgetClass* const k_app_classes[] = {&k_app_rows[0], &k_app_rows[1], &k_app_rows[2], &k_app_rows[3]};

// A template because the tables passed in differ in type; it needs only count and rows[].name. The
// comparison is strict, so a duplicate name fails as well as a wrong order. Starting at 1 lets a
// table with no row or one row pass.
template <typename Table>
void ExpectSorted(const Table& table, const char* what) {
    for (uint32_t i = 1; i < table.count; ++i) {
        EXPECT_LT(std::strcmp(table.rows[i - 1].name, table.rows[i].name), 0) << what << " row " << i;
    }
}

TEST(EventWidgetTables, EveryTableIsSortedByNameAndHasHandlers) {
    ExpectSorted(pelu_builtin_types(), "built-in");
    ExpectSorted(pelu_application_types(), "application");
    ExpectSorted(pelu_library_classes(), "library classes");
    ExpectSorted(pelu_product_classes(), "product classes");
    // These two counts, 31 + 75 = 106, are also the offsets used in the handle arithmetic of the
    // next test. A type added to either table shifts the handles there.
    EXPECT_EQ(pelu_builtin_types().count, 31u);
    EXPECT_EQ(pelu_application_types().count, 75u);
    for (uint32_t i = 0; i < pelu_application_types().count; ++i) {
        EXPECT_NE(pelu_application_types().rows[i].handler, nullptr) << pelu_application_types().rows[i].name;
    }
    for (uint32_t i = 0; i < pelu_builtin_types().count; ++i) {
        EXPECT_NE(pelu_builtin_types().rows[i].handler, nullptr) << pelu_builtin_types().rows[i].name;
    }
}

// Handles are running numbers. 0xFF01 to 0xFF09 precede the application's classes, its four rows
// take 0xFF0A to 0xFF0D, the 31 built-in types start at 0xFF0E and the 75 application types at
// 0xFF0E + 31 = 0xFF2D. So "bar-chart" at 0xFF31 is row 4 of the latter, and 0xFF77 is its last
// row, 74.
TEST_F(EventWidgets, HandlesFollowTheApplicationsClassCount) {
    PELUview* v = Open("/mnt/assets/widgets/a.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    PELUapplicationDefinition def = {};
    def.classes = k_app_classes;
    def.class_count = 4;
    glueSetApplicationDefinition(ctx_, &def);
    struct {
        const char* name;
        uint32_t handle;
        int32_t kind;
    } rows[] = {{"animated-clock-widget", 0xFF01, 2},
                {"tray-observer", 0xFF06, 2},
                {"gps-indicator", 0xFF07, 2},
                {"app-a", 0xFF0A, 2},
                {"app-d", 0xFF0D, 2},
                {"aligned-content", 0xFF0E, 1},
                {"baseview", 0xFF10, 1},
                {"bar-chart", 0xFF31, 1},
                {"zone-background-widget", 0xFF77, 1},
                {"no-such-widget", 0, 0},
                {"", 0, 0}};
    for (const auto& r : rows) {
        // Starts at -1, so a name that is not found must actively write kind 0.
        int32_t kind = -1;
        void* handler = nullptr;
        EXPECT_EQ(search_type_callback(v, r.name, &kind, &handler, nullptr, nullptr), r.handle) << r.name;
        EXPECT_EQ(kind, r.kind) << r.name;
        // A found handle must lead back to the same name. The two misses have handle 0 and nothing
        // to look up.
        if (r.handle != 0) {
            EXPECT_STREQ(get_type_callback(v, r.handle, nullptr, nullptr, nullptr, nullptr), r.name);
        }
    }
    // "qx-app-view" sits in name order among the application types
    EXPECT_EQ(search_type_callback(v, "qx-app-view", nullptr, nullptr, nullptr, nullptr), 0xFF0E + 31 + 43u);
    // the registered recorder follows the 106 type rows
    EXPECT_EQ(search_type_callback(v, "test-recorder", nullptr, nullptr, nullptr, nullptr), 0xFF0E + 106u);
    uint32_t size = 0;
    const char* base = nullptr;
    search_type_callback(v, "app-b", nullptr, nullptr, &size, &base);
    EXPECT_EQ(size, 8u);
    // Without the definition its four classes drop out and later handles move down by four:
    // "baseview" goes from 0xFF10 to 0xFF0C. A handle therefore holds only for the definition it
    // was looked up under.
    glueSetApplicationDefinition(ctx_, nullptr);
    EXPECT_EQ(search_type_callback(v, "baseview", nullptr, nullptr, nullptr, nullptr), 0xFF0C);
}

TEST_F(EventWidgets, DisabledNameIsNotFound) {
    PELUview* v = Open("/mnt/assets/widgets/b.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    const char* names[] = {"bar-chart", "graph-canvas"};
    ASSERT_EQ(glueSetDisabledWidgets(ctx_, names, 2), 0);
    EXPECT_EQ(search_type_callback(v, "bar-chart", nullptr, nullptr, nullptr, nullptr), 0u);
    // the class and the type of that name are both off
    EXPECT_EQ(search_type_callback(v, "graph-canvas", nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_NE(search_type_callback(v, "baseview", nullptr, nullptr, nullptr, nullptr), 0u);
    glueClearDisabledWidgets(ctx_);
}

TEST_F(EventWidgets, DisabledTypeLeavesTheElementUntyped) {
    const char* builtin[] = {"push-button"};
    // Set before the view is opened, so that loading already finds the name switched off.
    ASSERT_EQ(glueSetDisabledWidgets(ctx_, builtin, 1), 0);
    PELUview* v = Open("/mnt/assets/widgets/off.view",
                       "<svg id=\"root\"><rect id=\"pb\" type=\"push-button\" x=\"0\" y=\"0\" width=\"9\" "
                       "height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    uint16_t type = pelu_elem_type(v, Elem(v, "pb"));
    // A value below the first type handle shows that the element did not get a type from the
    // tables.
    EXPECT_TRUE(type < PELU_FIRST_TYPE_HANDLE) << type;
    event_records().clear();
    InLoop([&] { call_event_handler(v, PELU_REF_SYSTEM, Elem(v, "pb"), Now(), kpelu_ev_custom, 0, 0, 0); });
    // With no widget handler to take it, the event must arrive exactly once, and through the
    // view's callback.
    ASSERT_EQ(event_records().size(), 1u);
    EXPECT_TRUE(event_records()[0].from_view_callback);
    glueClearDisabledWidgets(ctx_);
}

TEST_F(EventWidgets, WidgetContextOnlyForInstanceKinds) {
    PELUview* v = Open("/mnt/assets/widgets/c.view", "<svg id=\"root\"><text id=\"t\">x</text></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "t")));
        ASSERT_NE(h, 0u);
        // A plain text element has no widget instance, so asking for the context of a library
        // class yields null and not another element's data.
        EXPECT_EQ(peluGetWidgetContext(v, h, &pelu_library_classes().rows[0]), nullptr);
        EXPECT_EQ(peluGetWidgetContext(v, h, nullptr), nullptr);
        EXPECT_EQ(peluCallBaseWidgetEventHandler(v, 1, h, Now(), 8, 0, 0, 0, nullptr), 22);
        // This class names no base, and the target is the reserved handle 2 instead of an element.
        EXPECT_EQ(peluCallBaseWidgetEventHandler(v, 1, 2, Now(), 8, 0, 0, 0, &k_app_rows[0]), 22);
    });
}

// Copies the bytes because the pointer need not be aligned for an int64_t.
int64_t Rd64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

TEST_F(EventWidgets, AnimatedClockTriggersTheAlarmOncePerMinuteChange) {
    PELUview* v = Open("/mnt/assets/widgets/clock.view",
                       "<svg id=\"root\"><svg id=\"clock\" type=\"animated-clock-widget\" system-events=\"all\" "
                       "x=\"0\" y=\"0\" width=\"10\" height=\"10\"/><rect id=\"alarm\" x=\"0\" y=\"0\" "
                       "width=\"5\" height=\"5\"><animate id=\"blink\" attributeName=\"x\" from=\"0\" to=\"5\" "
                       "begin=\"enable\" dur=\"1s\"/></rect></svg>");
    ASSERT_NE(v, nullptr);
    int32_t clock = Elem(v, "clock");
    InLoop([&] {
        PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(clock));
        // The counterpart to the text element above: an element whose type is a library class does
        // have a context.
        EXPECT_NE(peluGetWidgetContext(v, h, &pelu_library_classes().rows[0]), nullptr);
    });
    // Looks the element up again on every call, so no pointer into the view is kept across events.
    auto begin_of_blink = [&] { return Rd64(get_svgml_elem(v, Find(v, "blink"), 0) + 24); };
    int64_t before = begin_of_blink();
    // within the same minute: the timer leaves the alarm alone
    auto tick = [&] {
        InLoop([&] {
            call_event_handler(v, PELU_REF_SYSTEM, clock, Now(), kpelu_ev_timer, PELU_WORD_UNDEFINED,
                               PELU_WORD_UNDEFINED, 0);
        });
    };
    int64_t seconds = glueGetTime(ctx_) / 1000;
    // Moves to second 59 of the current minute. If loading took place at 130 s, this adds 49 s and
    // gives 179 s, still in minute 2; one more second gives 180 s and minute 3.
    Advance((59 - seconds % 60) * 1000);  // still the minute of the load
    tick();
    EXPECT_EQ(begin_of_blink(), before);
    Advance(1000);  // the next minute
    tick();
    int64_t first = begin_of_blink();
    EXPECT_NE(first, before);
    Advance(1000);
    tick();
    // The minute has not changed since the last tick, so the alarm must not be started again.
    EXPECT_EQ(begin_of_blink(), first);
}

// At namespace scope because the handler is a plain function and cannot capture a test's local
// variable.
std::vector<std::pair<int64_t, int64_t>> s_seen;
int32_t record_words(PELUview*, int32_t, int32_t, int64_t, uint32_t code, int64_t, int64_t first, int64_t second) {
    // Other codes, such as those sent while loading, are ignored, so the count covers setstate
    // alone.
    if (code == kpelu_ev_setstate) s_seen.push_back({first, second});
    return 0;
}

TEST_F(EventWidgets, BaseCallHandsTheSameSetstateWordsAsADirectDelivery) {
    // Registered before the view is opened, since the markup names this type.
    ASSERT_EQ(register_event_handler(ctx_, "word-recorder", record_words), 0);
    PELUview* v = Open("/mnt/assets/widgets/d.view",
                       "<svg id=\"root\"><rect id=\"w\" type=\"word-recorder\" x=\"0\" y=\"0\" width=\"9\" "
                       "height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    // This class is not part of an application definition. It serves only to name "word-recorder"
    // as the base to call.
    const PELUwidgetClass derived = {PELU_CLASS_VERSION, 0, "derived", app_class_handler, "word-recorder"};
    s_seen.clear();
    InLoop([&] {
        PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "w")));
        // internal: mode 3 (applied at once), state disable
        call_event_handler(v, PELU_REF_APPLICATION, Elem(v, "w"), Now(), kpelu_ev_setstate, PELU_WORD_UNDEFINED, 3, 27);
        // public form of the same: mode 0, state 9
        int64_t mode = 3, state = 27;
        // Rewrites both words in place and returns the public code, so 3 and 27 become 0 and 9.
        uint32_t pcode = map_xml_event_to_pelu_event_args(kpelu_ev_setstate, &mode, &state);
        EXPECT_EQ(peluCallBaseWidgetEventHandler(v, 2, h, Now(), pcode, PELU_WORD_UNDEFINED, mode, state, &derived), 0);
    });
    ASSERT_EQ(s_seen.size(), 2u);
    // The base call has to turn the public words back. If it passed them on unchanged, the second
    // pair would be {0, 9} instead of {3, 27}.
    EXPECT_EQ(s_seen[0], s_seen[1]);
}

}  // namespace
