// The internal interface below the public one.
#include "source/pelu/libpelu/event/tests/pelu_api_test_env.h"

namespace {

using namespace pelu_api_test;

// ---- the internal interface ----

TEST_F(PeluApi, InternalFindersAndTypeQueries) {
    // The label and the icon sit side by side under w, so each finder can be asked for an id that
    // exists but is of the wrong kind.
    PELUview* v = View(
        "<svg id=\"root\"><svg id=\"w\" type=\"push-button\" class=\"k\"><text id=\"label\">x</text>"
        "<image id=\"icon\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        int32_t w = Elem(v, "w");
        EXPECT_EQ(find_text_element(v, w, 0, "label"), Elem(v, "label"));
        // The icon is there but is an image, so the text finder answers 0, the same as for an id
        // that does not exist.
        EXPECT_EQ(find_text_element(v, w, 0, "icon"), 0);
        EXPECT_EQ(find_image_element(v, w, 0, "icon"), Elem(v, "icon"));
        EXPECT_EQ(find_widget(v, 0, 0, "nothing"), 0);
        EXPECT_STREQ(get_widget_type(v, w), "push-button");
        // A reference without a widget type gives an empty string, not null.
        EXPECT_STREQ(get_widget_type(v, PELU_REF_APPLICATION), "");
        EXPECT_STREQ(get_widget_class(v, w), "k");
        EXPECT_STREQ(get_widget_class(v, PELU_REF_SYSTEM), "");
        EXPECT_STREQ(get_view_id(v), "root");
        EXPECT_EQ(is_scroll_indicator(v, w), 0);
        EXPECT_EQ(is_position_observer(v, w), 0);
        EXPECT_EQ(get_next_view(v), nullptr);
    });
}

TEST_F(PeluApi, InternalInterfaceRefusalsAndHandles) {
    PELUview* v = View(one_button_markup());
    ASSERT_NE(v, nullptr);
    std::string quiet = Printed([&] { EXPECT_EQ(get_element_offset(v, 2), PELU_REF_APPLICATION); });
    EXPECT_EQ(quiet, "");
    // Offset 0 is the refused one: it gives PELU_REF_UNDEFINED and prints a report with the
    // function's name, while offset 2 above prints nothing.
    std::string loud = Printed([&] { EXPECT_EQ(get_element_offset(v, 0), PELU_REF_UNDEFINED); });
    EXPECT_NE(loud.find("get_element_offset"), std::string::npos);
    InLoop([&] {
        EXPECT_EQ(get_element_offset(v, 1), PELU_REF_SYSTEM);
        EXPECT_EQ(send_event(v, 0, kpelu_ev_load, U, U, U, 0), PELU_ERR_INVALID);
        // Pause is refused here because of the last argument, 1; the same call with 0 succeeds in
        // the pause test below.
        EXPECT_EQ(send_event(v, 0, kpelu_ev_pause, U, U, U, 1), PELU_ERR_INVALID);
        // Both outputs hold known values beforehand, so a refused call that still wrote to either
        // would show.
        char buffer[4] = "abc";
        int32_t answer = 7;
        EXPECT_EQ(get_widget_text(v, Elem(v, "btn"), 0, &answer, buffer), PELU_ERR_INVALID);
        EXPECT_STREQ(buffer, "abc");
        EXPECT_EQ(answer, 7);
    });
    // Dropping the records of the view's opening leaves only what set_widget_value causes.
    event_records().clear();
    InLoop([&] { EXPECT_EQ(set_widget_value(v, 0, 9, 0), 0); });
    std::vector<tEventRecord> got = Of(kpelu_ev_setvalue);
    // This must stop the test on a wrong count, since the lines below index the first record.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].from_view_callback);
    EXPECT_EQ(got[0].second, 9);
}

TEST_F(PeluApi, PauseReachesTheElementsThatTakeSystemEvents) {
    PELUview* v = View("<svg id=\"root\"><svg id=\"w\" type=\"test-recorder\" system-events=\"all\"/></svg>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    InLoop([&] { EXPECT_EQ(send_event(v, 0, kpelu_ev_pause, U, U, U, 0), 0); });
    // Comparing the whole list shows that w got the pause exactly once and no other event with it.
    EXPECT_EQ(Codes("w"), std::vector<uint32_t>{kpelu_ev_pause});
}

}  // namespace
