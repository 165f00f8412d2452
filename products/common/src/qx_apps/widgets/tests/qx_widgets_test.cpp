// The product widget type table and the steps every product handler shares.
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/qx_apps/widgets/qx_charts.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

// Fixture with the product's type table installed. Install has to succeed before a view opens,
// since the "type" names in the markup are resolved through that table.
class ProductWidgets : public EventTestEnv {
protected:
    void SetUp() override {
        EventTestEnv::SetUp();
        ASSERT_EQ(Qx_Widgets_Install(), 0);
    }
    // The type table is set without a context, so it would outlast the test. This also takes out
    // the recording rows that the load-pass test puts in place of the product's.
    void TearDown() override {
        pelu_set_application_types(nullptr, 0);
        EventTestEnv::TearDown();
    }
    // Searches the product's own table and not the library, which gives the tests an independent
    // answer to compare a library lookup with. An unknown name gives null.
    PELUinternalHandler Row(const char* name) {
        for (uint32_t i = 0; i < Qx_Widgets_Types().count; ++i) {
            if (std::strcmp(Qx_Widgets_Types().rows[i].name, name) == 0) return Qx_Widgets_Types().rows[i].handler;
        }
        return nullptr;
    }
};

TEST(ProductWidgetTable, SeventyFiveRowsInByteOrderWithHandlers) {
    const tQxWidgetTypeTable& t = Qx_Widgets_Types();
    // Fatal on purpose: the fixed indexes 37 and 40 and the copy of 75 rows below rely on this
    // count.
    ASSERT_EQ(t.count, 75u);
    for (uint32_t i = 0; i < t.count; ++i) {
        EXPECT_NE(t.rows[i].handler, nullptr) << t.rows[i].name;
        if (i > 0) {
            // strcmp compares as unsigned bytes
            EXPECT_LT(std::strcmp(t.rows[i - 1].name, t.rows[i].name), 0) << t.rows[i].name;
        }
    }
    EXPECT_EQ(t.rows[37].handler, t.rows[40].handler) << "large-value and medium-value share one handler";
    // a table whose names differ is refused, the stand-in rows stay
    PELUwidgetType wrong[75];
    std::memcpy(wrong, t.rows, sizeof wrong);
    // One differing name in a table of the right length is enough for 22; the call after it has
    // the right names but is one row short.
    wrong[3].name = "animation-event";
    EXPECT_EQ(pelu_set_application_types(wrong, 75), 22);
    EXPECT_EQ(pelu_set_application_types(t.rows, 74), 22);
}

TEST_F(ProductWidgets, NamesResolveOnlyAsWholeRowsAndNotWhenDisabled) {
    PELUview* v = Open("/mnt/assets/widgets/a.view", "<svg id=\"main\"><svg id=\"d\" type=\"dial\"/></svg>");
    ASSERT_NE(v, nullptr);
    // "dial" is a prefix of "dial-dot", so a lookup that compared only the shorter length could
    // mix the two up. "dialx" and "dia" test the same from both sides, one letter too many and one
    // too few, and 0 means not found.
    uint32_t dial = search_type_callback(v, "dial", nullptr, nullptr, nullptr, nullptr);
    uint32_t dot = search_type_callback(v, "dial-dot", nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(dial, 0u);
    EXPECT_NE(dot, 0u);
    EXPECT_NE(dial, dot);
    EXPECT_EQ(search_type_callback(v, "dialx", nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(search_type_callback(v, "dia", nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(pelu_type_handler_by_name(ctx_, "dial"), Row("dial"));
    EXPECT_EQ(pelu_type_handler_by_name(ctx_, "tile-list"), Row("tile-list"));
    // Disabling works by whole name as well: "dial" disappears while "dial-dot" keeps its handler.
    const char* names[] = {"dial"};
    ASSERT_EQ(glueSetDisabledWidgets(ctx_, names, 1), 0);
    EXPECT_EQ(pelu_type_handler_by_name(ctx_, "dial"), nullptr);
    EXPECT_NE(pelu_type_handler_by_name(ctx_, "dial-dot"), nullptr);
    glueSetDisabledWidgets(ctx_, nullptr, 0);
}

TEST_F(ProductWidgets, WrongElementOrDataSizeIsRefusedWith22) {
    // Two charts differ in their data size: 40 is refused and 48 accepted. The group has no type
    // at all and serves as the wrong kind of element.
    PELUview* v = Open("/mnt/assets/widgets/b.view",
                       "<svg id=\"main\"><svg id=\"c40\" type=\"chart\" data-size=\"40\"/>"
                       "<svg id=\"c48\" type=\"chart\" data-size=\"48\" x=\"0\" y=\"0\" width=\"100\" "
                       "height=\"100\"><rect id=\"indicator\" width=\"1\" height=\"1\"/></svg><g id=\"g\"/>"
                       "<svg id=\"dot\" type=\"dial-dot\" data-size=\"4\"/></svg>");
    ASSERT_NE(v, nullptr);
    const uint32_t codes[] = {QX_EV_MOUSEDOWN, QX_EV_MOUSEUP, QX_EV_LOAD, QX_EV_SETVALUE, QX_EV_TIMER, 17};
    // a chart needs its indicator, its geometry from its first load pass, and
    // columns for a "setvalue" to select
    const int32_t columns[] = {3, 5};
    InLoop([&] {
        for (uint32_t code : codes) {
            // The refusal must not depend on the event, so each code in the list has to give the
            // same 22.
            EXPECT_EQ(call_event_handler(v, -1, Elem(v, "c40"), Now(), code, 0, 0, 1), 22) << code;
            // Repeated for each code, so that every event meets a chart that has just been loaded
            // and given its columns, whatever the event before it did.
            call_event_handler(v, -1, Elem(v, "c48"), Now(), QX_EV_LOAD, 0, 0, 1);
            ASSERT_EQ(ChartWidget_CreateChart(v, Elem(v, "c48"), nullptr, columns, 2, 0, 0, 1, nullptr), 0);
            // Asks only that the shared check lets the event through. What a handler returns after
            // that depends on the code, so 0 is not required.
            EXPECT_NE(call_event_handler(v, -1, Elem(v, "c48"), Now(), code, 0, 0, 1), 22) << code;
            EXPECT_NE(call_event_handler(v, -1, Elem(v, "dot"), Now(), code, 0, 0, 1), 22) << code;
            for (const char* type : {"chart", "dial", "tile-list", "steps-value"}) {
                // The group has no type to dispatch on, so the handlers are called straight from
                // the table.
                EXPECT_EQ(Row(type)(v, -1, Elem(v, "g"), Now(), code, 0, 0, 1), 22) << type << " " << code;
            }
        }
        // a mouse move ends at once, whatever the element
        EXPECT_EQ(call_event_handler(v, -1, Elem(v, "c40"), Now(), QX_EV_MOUSEMOVE, 0, 0, 0), 0);
        EXPECT_EQ(Row("chart")(v, -1, Elem(v, "g"), Now(), QX_EV_MOUSEMOVE, 0, 0, 0), 0);
    });
}

// Every product row replaced by one that records the load passes and then
// runs the row's own handler.
std::vector<std::pair<std::string, int64_t>>& LoadPasses() {
    // A table row is a plain function pointer and cannot capture anything, so the recorder and the
    // test share this list. It lives as long as the process and has to be cleared before use.
    static std::vector<std::pair<std::string, int64_t>> passes;
    return passes;
}
// One function stands in for every row, so it finds the real handler again through the element's
// type name. Without a type, or with an unknown one, it returns 0.
int32_t RecordingRow(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                     int64_t first, int64_t second) {
    const char* type = get_type_callback(view, pelu_elem_type(view, element), nullptr, nullptr, nullptr, nullptr);
    // On a load event the last word carries the pass number, 1 or 2.
    if (code == QX_EV_LOAD) LoadPasses().push_back({pelu_elem_id_text(view, element), second});
    for (uint32_t i = 0; type != nullptr && i < Qx_Widgets_Types().count; ++i) {
        if (std::strcmp(Qx_Widgets_Types().rows[i].name, type) == 0) {
            return Qx_Widgets_Types().rows[i].handler(view, source, element, time, code, value, first, second);
        }
    }
    return 0;
}

TEST_F(ProductWidgets, EveryWidgetSeesTheFirstLoadPassBeforeAnySeesTheSecond) {
    PELUwidgetType rows[QX_WIDGET_TYPES];
    // The names stay as they are because the library refuses a table whose names differ; only the
    // handlers are exchanged.
    for (uint32_t i = 0; i < QX_WIDGET_TYPES; ++i) rows[i] = {Qx_Widgets_Types().rows[i].name, RecordingRow};
    ASSERT_EQ(pelu_set_application_types(rows, QX_WIDGET_TYPES), 0);
    LoadPasses().clear();
    PELUview* v = Open(
        "/mnt/assets/widgets/load.view",
        "<svg id=\"main\"><svg id=\"steps\" type=\"steps-value\" system-events=\"all\"/>"
        "<svg id=\"dial\" type=\"dial\" system-events=\"all\" data-size=\"12\"><svg id=\"dot\" "
        "type=\"dial-dot\" system-events=\"all\" data-size=\"4\"/></svg><svg id=\"chart\" type=\"chart\" system-events=\"all\" data-size=\"48\"/>"
        "<svg id=\"list\" type=\"tile-list\" system-events=\"all\" data-size=\"352\"><svg id=\"tile\" "
        "type=\"tile-list-item\" system-events=\"all\" data-size=\"128\" height=\"40\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    // The list's size stands for "no second pass seen yet" and is replaced by the index of the
    // first one, while last_one moves on with each first pass.
    size_t first_two = LoadPasses().size(), last_one = 0, ones = 0, twos = 0;
    for (size_t i = 0; i < LoadPasses().size(); ++i) {
        if (LoadPasses()[i].second == 1) {
            last_one = i;
            ++ones;
        }
        if (LoadPasses()[i].second == 2) {
            if (first_two == LoadPasses().size()) first_two = i;
            ++twos;
        }
    }
    // Six typed elements: steps, dial, dot, chart, list and tile. The outer svg has no type and is
    // not recorded. The counts also make sure that the order check below does not pass on an empty
    // list.
    EXPECT_EQ(ones, 6u);
    EXPECT_EQ(twos, 6u);
    EXPECT_LT(last_one, first_two);
}

}  // namespace
