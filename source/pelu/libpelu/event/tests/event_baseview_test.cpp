// The scrolling list's load check and its items' events.
#include "source/pelu/libpelu/event/event_baseview.h"

#include <algorithm>

#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

constexpr int64_t U = PELU_WORD_UNDEFINED;

// Widgets under test sit inside a "test-recorder" parent, so whatever they send upward can be read
// back through Codes("parent").
class Baseview : public EventTestEnv {
protected:
    PELUview* View(const std::string& inner) {
        // Counts up across the tests of the process, so no two views share a path.
        static int n = 0;
        return Open(
            "/mnt/assets/baseview/v" + std::to_string(++n) + ".view",
            "<svg id=\"root\" x=\"0\" y=\"0\"><svg id=\"parent\" type=\"test-recorder\">" + inner + "</svg></svg>");
    }
};

TEST_F(Baseview, LoadChecksTheModeDigits) {
    PELUview* v = View("<svg id=\"list\" type=\"baseview\" data-size=\"192\" mode=\"1\"/>");
    ASSERT_NE(v, nullptr);
    struct Case {
        int64_t mode;
        int32_t status;
    } cases[] = {{U, 0}, {0, 0}, {221042, 0}, {90, PELU_ERR_INVALID}, {900000000, PELU_ERR_INVALID}, {800000000, 0}};
    // One view serves all rows: the mode is rewritten and load is sent again. The digit 9 is
    // refused in the tens place (90) and in the ninth place (900000000), while 8 in that ninth
    // place passes, as do 0 and an undefined mode.
    for (const Case& c : cases) {
        // Starts at -1, so a handler that never ran cannot pass for a status of 0.
        int32_t status = -1;
        InLoop([&] {
            int32_t list = Elem(v, "list");
            pelu_set_widget_int(v, list, kpelu_attr_mode, static_cast<int32_t>(c.mode));
            status = baseview_event(v, PELU_REF_SYSTEM, list, Now(), kpelu_ev_load, U, U, 1);
        });
        EXPECT_EQ(status, c.status) << c.mode;
    }
}

TEST_F(Baseview, ItemsPassTheirOwnEventsToTheListAndAskForLayout) {
    PELUview* v =
        View("<svg id=\"item\" type=\"baseview-item\" data-size=\"12\" value=\"3\"><svg id=\"inner\"/></svg>");
    ASSERT_NE(v, nullptr);
    // Drops what opening the view may have recorded, since the next check compares the parent's
    // whole list of codes.
    event_records().clear();
    // The source is an element inside the item, which makes this an event from within: the item
    // hands it to its parent once.
    InLoop([&] { baseview_item_event(v, Elem(v, "inner"), Elem(v, "item"), Now(), kpelu_ev_activate, 1, 2, 3); });
    ASSERT_EQ(Codes("parent"), std::vector<uint32_t>{kpelu_ev_activate});
    event_records().clear();
    InLoop([&] {
        baseview_item_event(v, PELU_REF_APPLICATION, Elem(v, "item"), Now(), kpelu_ev_setstate, U, 3, kpelu_ev_select);
    });
    std::vector<uint32_t> codes = Codes("parent");
    // Counts one code instead of comparing the list, because the parent may receive other events
    // along with the size request.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kpelu_ev_setsize), 1);
    int32_t value = 0;
    InLoop([&] {
        // The last word carries the new value for setvalue, but the address of an int32_t for
        // getvalue. 7 differs from both the markup's 3 and the variable's 0, so it can only have
        // come through the two events.
        baseview_item_event(v, PELU_REF_APPLICATION, Elem(v, "item"), Now(), kpelu_ev_setvalue, U, U, 7);
        baseview_item_event(v, PELU_REF_APPLICATION, Elem(v, "item"), Now(), kpelu_ev_getvalue, U, U,
                            static_cast<int64_t>(reinterpret_cast<intptr_t>(&value)));
    });
    EXPECT_EQ(value, 7);
}

}  // namespace
