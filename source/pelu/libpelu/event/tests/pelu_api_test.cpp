// The public interface and the internal interface below it.
#include <cmath>
#include <cstring>
#include <thread>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/pelu_internal.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "tests/support/qx_test_queue.h"

namespace {

// Shortens the event calls below, where a word that is not given must be passed as undefined.
constexpr int64_t U = PELU_WORD_UNDEFINED;

// Adds the means to open a view from markup, to get handles by id and to catch printed reports. H
// makes temporary handles, so it is called within InLoop; a handle needed in a later callback has
// to be made persistent.
class PeluApi : public EventTestEnv {
  protected:
    PELUview* View(const std::string& markup) {
        // Counts across all tests of this class, so each view gets a path of its own and none
        // reads text another test wrote.
        static int n = 0;
        return Open("/mnt/assets/api/v" + std::to_string(++n) + ".view", markup);
    }
    // A temporary handle of an element by id (inside the loop).
    PELUelementHandle H(PELUview* v, const char* id) {
        return create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
    }
    // Runs f inside the loop and returns what it printed.
    template <typename F>
    std::string Printed(F f) {
        // Error reports go to standard output. The capture starts before the loop is entered and
        // ends after it, so anything the loop itself prints is included.
        testing::internal::CaptureStdout();
        InLoop(f);
        return testing::internal::GetCapturedStdout();
    }
};

// The id "x" occurs twice, on the root and on a rect inside "a", to tell searches that include the
// root from those that do not. Classes "c" and "d" are mixed among siblings for the filter, and
// "b1" has no class at all.
const char* k_tree =
    "<svg id=\"x\" class=\"c\">"
    "<g id=\"a\" class=\"c\"><rect id=\"x\" class=\"c\"/><rect id=\"a1\" class=\"d\"/></g>"
    "<g id=\"b\" class=\"c\"><rect id=\"b1\"/></g>"
    "<g id=\"d\" class=\"d\"/>"
    "</svg>";

// ---- element tree ----

TEST_F(PeluApi, GetElementByIdIncludesTheRootOnlyForHandleZero) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // Handle 0 stands for the whole document, so the root itself is a candidate. A null class
        // name means the class of the starting element, here the root's "c".
        PELUelementHandle root = peluGetElementById(v, 0, "x", nullptr);
        EXPECT_EQ(pelu_api_offset(v, root), Elem(v, "x"));
        EXPECT_EQ(get_xml_elem_handle_offset(v, root), v->start);
        // from the root itself the root is never a candidate: the rect inside "a" is found
        PELUelementHandle inner = peluGetElementById(v, root, "x", nullptr);
        ASSERT_NE(inner, 0u);
        EXPECT_NE(get_xml_elem_handle_offset(v, inner), v->start);
        EXPECT_STREQ(peluGetElementTagName(v, inner), "rect");
        // a class the document does not hold matches nothing, without a report
        EXPECT_EQ(peluGetElementById(v, 0, "x", "nowhere"), 0u);
        // "*" accepts any class, while a name must match the element's class.
        EXPECT_EQ(pelu_api_offset(v, peluGetElementById(v, 0, "a1", "*")), Elem(v, "a1"));
        EXPECT_EQ(pelu_api_offset(v, peluGetElementById(v, 0, "a1", "d")), Elem(v, "a1"));
        EXPECT_EQ(peluGetElementById(v, 0, "a1", nullptr), 0u);  // the root's class "c"
    });
    // A search without a result is a normal answer: it returns 0 and prints nothing.
    std::string out = Printed([&] { EXPECT_EQ(peluGetElementById(v, 0, "zz", "zz"), 0u); });
    EXPECT_EQ(out, "");
}

// In these walks a null filter means the class of the element passed in, "*" means any class, and
// a name means that class. The last child of the root is therefore "b" with null but "d" with "*".
TEST_F(PeluApi, ChildrenSiblingsAndParentsFollowTheClassFilter) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle root = H(v, "x");
        // Shows a missing element as "-", because asking for the id of handle 0 would be an error.
        auto id = [&](PELUelementHandle h) { return std::string(h != 0 ? peluGetElementId(v, h) : "-"); };
        EXPECT_EQ(id(peluGetFirstChildElement(v, root, nullptr)), "a");
        EXPECT_EQ(id(peluGetLastChildElement(v, root, nullptr)), "b");  // the same class as the root
        EXPECT_EQ(id(peluGetLastChildElement(v, root, "*")), "d");
        EXPECT_EQ(id(peluGetNextSiblingElement(v, H(v, "a"), nullptr)), "b");
        EXPECT_EQ(id(peluGetNextSiblingElement(v, H(v, "a"), "d")), "d");
        EXPECT_EQ(id(peluGetPreviousSiblingElement(v, H(v, "d"), "*")), "b");
        EXPECT_EQ(id(peluGetPreviousSiblingElement(v, H(v, "a"), "*")), "-");
        EXPECT_EQ(id(peluGetParentElement(v, H(v, "b1"), "*")), "b");
        EXPECT_EQ(id(peluGetParentElement(v, H(v, "a1"), "c")), "a");
        EXPECT_EQ(peluIsParentElement(v, H(v, "a"), H(v, "a1")), 1);
        // Handle 0, the document, counts as the parent of the root.
        EXPECT_EQ(peluIsParentElement(v, 0, root), 1);
        // Only the direct parent counts. The root is the grandparent of "a1", so the answer is 0.
        EXPECT_EQ(peluIsParentElement(v, root, H(v, "a1")), 0);
        // a walk over the whole document in order
        std::string walk;
        // The scope of 0 stays the same throughout while h moves on. The walk visits a parent
        // before its children and ends at 0.
        for (PELUelementHandle h = peluGetFirstElement(v, 0, "*"); h != 0; h = peluIterateNextElement(v, 0, h, "*")) {
            walk += id(h) + " ";
        }
        EXPECT_EQ(walk, "x a x a1 b b1 d ");
    });
}

TEST_F(PeluApi, PositionsContainmentAndPseudoElements) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle a = H(v, "a"), a1 = H(v, "a1"), b = H(v, "b");
        // The result is a sum of bits as in the DOM: 1 unrelated, 2 before, 4 after, 8 contains,
        // 16 contained. "a1" is inside "a" and after it, so 16 + 4 = 20; the other way round it is
        // 8 + 2 = 10.
        EXPECT_EQ(peluCompareElementPosition(v, a, a1), 20u);
        EXPECT_EQ(peluCompareElementPosition(v, a1, a), 10u);
        EXPECT_EQ(peluCompareElementPosition(v, a, b), 4u);
        EXPECT_EQ(peluCompareElementPosition(v, b, a1), 2u);
        EXPECT_EQ(peluCompareElementPosition(v, a, a), 0u);
        // Handles 1 and 2 are reserved for SYSTEM and APPLICATION. They have no place in the tree,
        // so no order exists between them.
        EXPECT_EQ(peluCompareElementPosition(v, 1, 2), 1u);
        // An element contains itself, unlike in the parent test.
        EXPECT_EQ(peluElementContains(v, a, a), 1);
        EXPECT_EQ(peluElementContains(v, a, a1), 1);
        EXPECT_EQ(peluElementContains(v, a1, a), 0);
        EXPECT_STREQ(peluGetElementId(v, 1), "SYSTEM");
        EXPECT_STREQ(peluGetElementId(v, 2), "APPLICATION");
        // The second handle is requested separately. What counts is the element behind a handle,
        // so handles must not be compared in place of this call.
        EXPECT_EQ(peluIsSameElement(v, a, H(v, "a")), 1);
        EXPECT_EQ(peluIsSameElement(v, 2, 2), 1);
        // Handle 0 names no element and is therefore not even the same as itself.
        EXPECT_EQ(peluIsSameElement(v, 0, 0), 0);
    });
    // Unlike a search, a request about handle 0 is reported, with the function's name and the
    // error number.
    std::string out = Printed([&] { EXPECT_EQ(peluGetElementId(v, 0), nullptr); });
    EXPECT_NE(out.find("peluGetElementId"), std::string::npos);
    EXPECT_NE(out.find("PELU error = 22"), std::string::npos);
}

TEST_F(PeluApi, CopiesOfOneFragmentAreEqualButNotTheSame) {
    PELUview* v = View("<svg id=\"r\"><g id=\"p\"><rect id=\"q\" x=\"1\"/></g><g id=\"p\"><rect id=\"q\" x=\"1\"/></g>"
                       "<g id=\"p\"><rect id=\"q\" x=\"2\"/></g></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle first = H(v, "p");
        // All three groups have the id "p", and the lookup finds only the first. Skipping an
        // element's subtree gives the offset of its next sibling, and skipping twice gives the
        // third group.
        PELUelementHandle second = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(pelu_elem_skip(v, Elem(v, "p"))));
        PELUelementHandle third = create_temporary_xml_elem_handle(
            v, static_cast<uint32_t>(pelu_elem_skip(v, pelu_elem_skip(v, Elem(v, "p")))));
        EXPECT_EQ(peluIsEqualElement(v, first, second), 1);
        EXPECT_EQ(peluIsSameElement(v, first, second), 0);
        // The groups themselves look alike; only x on the nested rect differs, 2 instead of 1.
        // Equality therefore covers the descendants.
        EXPECT_EQ(peluIsEqualElement(v, first, third), 0);
    });
}

TEST_F(PeluApi, EditingIsRefusedOutsideTheViewsPreload) {
    PELUview* v = View("<svg id=\"r\"><g id=\"box\"/><rect id=\"piece\"/></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // Append reports a refusal as handle 0, because its result is a handle, while remove
        // returns an error code.
        EXPECT_EQ(peluAppendChildElement(v, H(v, "box"), H(v, "piece")), 0u);
        EXPECT_EQ(peluRemoveChildElement(v, H(v, "r"), H(v, "piece")), PELU_ERR_INVALID);
        EXPECT_EQ(peluRemoveChildElement(v, 1, H(v, "piece")), 0);  // reported, 0
        // while the root handles "preload" the view is loading
        v->flags_b |= PELU_VIEW_LOADING;
        // Called after each change of the flag made by hand, here and when it is cleared again
        // below.
        update_svgml_view_coverage(v);
        // The result is the handle of the appended element. Later calls have to use it, since
        // looking up "piece" by id may find the other one.
        PELUelementHandle copy = peluAppendChildElement(v, H(v, "box"), H(v, "piece"));
        ASSERT_NE(copy, 0u);
        EXPECT_EQ(peluIsParentElement(v, H(v, "box"), copy), 1);
        EXPECT_EQ(peluRemoveChildElement(v, H(v, "box"), copy), 0);
        // After the removal the box must be empty again, with any class accepted.
        EXPECT_EQ(peluGetFirstChildElement(v, H(v, "box"), "*"), 0u);
        v->flags_b &= ~PELU_VIEW_LOADING;
        update_svgml_view_coverage(v);
    });
}

TEST_F(PeluApi, PersistentHandlesOutliveTheCallback) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    PELUelementHandle kept = 0;
    // H gives a temporary handle, and the created one is meant to be used in the next run of the
    // loop.
    InLoop([&] { kept = peluCreateElementHandle(v, H(v, "b")); });
    InLoop([&] {
        EXPECT_STREQ(peluGetElementId(v, kept), "b");
        // The reserved handles need no storage: creating one returns the same number, and deleting
        // one succeeds without effect on it.
        EXPECT_EQ(peluCreateElementHandle(v, 2), 2u);
        EXPECT_EQ(peluDeleteElementHandle(v, kept), 0);
        EXPECT_EQ(peluDeleteElementHandle(v, 1), 0);
    });
}

// ---- attributes ----

TEST_F(PeluApi, BinaryAttributeForms) {
    PELUview* v = View("<svg id=\"r\"><rect id=\"box\" x=\"5\" opacity=\"1\">"
                       "<animate id=\"anim\" attributeName=\"opacity\" from=\"0\" to=\"1\" dur=\"1s\" "
                       "repeatCount=\"2\"/></rect></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle box = H(v, "box"), anim = H(v, "anim");
        PELUattributeHandle opacity = peluGetAttribute(v, box, "opacity");
        PELUattributeHandle x = peluGetAttribute(v, box, "x");
        PELUattributeHandle dur = peluGetAttribute(v, anim, "dur");
        PELUattributeHandle repeat = peluGetAttribute(v, anim, "repeatCount");
        // Everything below writes through these handles, so a missing attribute ends the test
        // here.
        ASSERT_TRUE(opacity && x && dur && repeat);
        float f = 0;
        EXPECT_EQ(peluSetFloatAttributeValue(v, box, opacity, 1.5f), 0);
        const uint8_t* raw = nullptr;
        uint32_t length = 0, type = 0;
        // Reads the stored bytes directly, which shows the binary form and not merely that set and
        // get agree.
        ASSERT_EQ(get_xml_elem_attribute(v, box, opacity, &raw, &length, &type), 0);
        uint16_t stored = 0;
        std::memcpy(&stored, raw, 2);
        // Opacity is a 16-bit number with 8 fractional bits: 1.5 * 256 = 384.
        EXPECT_EQ(stored, 384);
        EXPECT_EQ(peluGetFloatAttributeValue(v, box, opacity, &f), 0);
        EXPECT_FLOAT_EQ(f, 1.5f);
        EXPECT_EQ(peluSetFloatAttributeValue(v, anim, dur, 0.25f), 0);
        ASSERT_EQ(get_xml_elem_attribute(v, anim, dur, &raw, &length, &type), 0);
        int32_t ms = 0;
        std::memcpy(&ms, raw, 4);
        // A duration is set in seconds but stored as whole milliseconds, so 0.25 becomes 250.
        EXPECT_EQ(ms, 250);
        EXPECT_EQ(peluGetFloatAttributeValue(v, anim, dur, &f), 0);
        EXPECT_FLOAT_EQ(f, 0.25f);
        // The fields are flags, percentage and pixels, and both parts may be set together.
        PELUlengthValue in = {0, 50.0f, -10.0f}, out = {};
        EXPECT_EQ(peluSetLengthAttributeValue(v, box, x, &in), 0);
        ASSERT_EQ(get_xml_elem_attribute(v, box, x, &raw, &length, &type), 0);
        uint32_t word = 0;
        std::memcpy(&word, raw, 4);
        // The percentage takes the 12 bits from bit 16 and the pixels the low 16 bits as a signed
        // number, so -10 is stored as 0xFFF6.
        EXPECT_EQ((word >> 16) & 0xFFF, 50u);
        EXPECT_EQ(word & 0xFFFF, 0xFFF6u);
        EXPECT_EQ(peluGetLengthAttributeValue(v, box, x, &out), 0);
        EXPECT_EQ(out.flags, 0u);
        EXPECT_FLOAT_EQ(out.percentage, 50.0f);
        EXPECT_FLOAT_EQ(out.pixels, -10.0f);
        // A repeat count has only 16 bits of storage. This special value keeps its top half,
        // 0xC000, and is widened to 0xC0000000 again when read.
        EXPECT_EQ(peluSetIntAttributeValue(v, anim, repeat, static_cast<int32_t>(0xC0000000u)), 0);
        ASSERT_EQ(get_xml_elem_attribute(v, anim, repeat, &raw, &length, &type), 0);
        std::memcpy(&stored, raw, 2);
        EXPECT_EQ(stored, 0xC000);
        int32_t i = 0;
        EXPECT_EQ(peluGetIntAttributeValue(v, anim, repeat, &i), 0);
        EXPECT_EQ(static_cast<uint32_t>(i), 0xC0000000u);
        // the wrong form for the type is refused and writes nothing
        EXPECT_EQ(peluGetIntAttributeValue(v, box, x, &i), PELU_ERR_INVALID);
        // The refused read does not leave the caller's variable alone: the value from the read
        // above is replaced by the undefined value.
        EXPECT_EQ(i, PELU_UNDEFINED_VALUE);
        EXPECT_EQ(peluSetColorAttributeValue(v, box, x, 7), PELU_ERR_INVALID);
    });
}

// The value runs from "from" to "to" with the progress. A progress of -1 gives the start value 0
// here and not something below it, and the small tolerance allows for rounding.
TEST_F(PeluApi, FloatAnimationValueAtAProgress) {
    PELUview* v = View("<svg id=\"r\"><rect id=\"box\" opacity=\"1\">"
                       "<animate id=\"fade\" attributeName=\"opacity\" from=\"0\" to=\"1\" dur=\"1s\"/>"
                       "<animate id=\"move\" attributeName=\"x\" from=\"10\" to=\"30\" dur=\"1s\"/></rect></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        struct {
            const char* id;
            float progress;
            float value;
        } rows[] = {{"fade", 0.5f, 0.5f}, {"fade", -1.0f, 0.0f}, {"fade", 1.0f, 1.0f}};
        for (const auto& r : rows) {
            float value = 0;
            EXPECT_EQ(peluGetFloatAnimationValue(v, H(v, r.id), &value, r.progress), 0) << r.id;
            EXPECT_NEAR(value, r.value, 0.01f) << r.id << " " << r.progress;
        }
        // a length animation and a shape are not float animations
        for (const char* id : {"move", "box"}) {
            float value = 0;
            EXPECT_EQ(peluGetFloatAnimationValue(v, H(v, id), &value, 0.5f), PELU_ERR_INVALID) << id;
            // On a refusal the result is NaN, so a caller that ignores the error code does not get
            // a plausible number.
            EXPECT_TRUE(std::isnan(value)) << id;
        }
    });
}

TEST_F(PeluApi, TextAttributesAndUndefined) {
    PELUview* v = View("<svg id=\"r\"><svg id=\"w\" value=\"3\"/></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle w = H(v, "w");
        PELUattributeHandle value = peluGetAttribute(v, w, "value");
        ASSERT_NE(value, 0u);
        char text[16] = {};
        EXPECT_EQ(peluGetElementAttributeValue(v, w, "value", text, sizeof(text)), 0);
        EXPECT_STREQ(text, "3");
        // The word "undefined" is accepted as text and stored as the undefined value. Reading it
        // back succeeds, so a caller has to test the value as well as the return code.
        EXPECT_EQ(peluSetAttributeValue(v, w, value, "undefined"), 0);
        int32_t i = 0;
        EXPECT_EQ(peluGetIntAttributeValue(v, w, value, &i), 0);
        EXPECT_EQ(peluIsUndefinedValue(i), 1);
        EXPECT_EQ(peluSetElementAttributeValue(v, w, "value", "12"), 0);
        EXPECT_EQ(peluGetIntAttributeValue(v, w, value, &i), 0);
        EXPECT_EQ(i, 12);
        // A reserved handle has no attributes, and an empty name matches none. Both give handle 0.
        EXPECT_EQ(peluGetAttribute(v, 2, "value"), 0u);
        EXPECT_EQ(peluGetAttribute(v, w, ""), 0u);
        // The 64-bit check looks for the sign-extended 32-bit minimum. 0x80000000 as a positive
        // 64-bit number has the same low bits but is an ordinary value.
        EXPECT_EQ(peluIsUndefinedValue64(-2147483648LL), 1);
        EXPECT_EQ(peluIsUndefinedValue64(0x80000000LL), 0);
    });
}

TEST_F(PeluApi, CallsFromOutsideTheLoopAreReportedAndStillRun) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    PELUelementHandle kept = 0;
    InLoop([&] { kept = peluCreateElementHandle(v, H(v, "b")); });
    // Deliberately made outside InLoop: the answer is still right, and the only difference is the
    // report checked next.
    EXPECT_STREQ(peluGetElementId(v, kept), "b");
    EXPECT_FALSE(Reports("Invalid call from outside PELU event loop").empty());
    // the calls any thread may make are not gated
    size_t before = Reports("Invalid call from outside PELU event loop").size();
    float p = 0, vel = 0;
    EXPECT_EQ(peluStepSpring(0, &p, &vel, 0, 1, 0), 0);
    EXPECT_EQ(peluGetEventCode("click"), peluGetEventCode("click"));
    // Compares with the count taken before, because the earlier call has already left a report.
    EXPECT_EQ(Reports("Invalid call from outside PELU event loop").size(), before);
    // Back inside the loop, where the handle may be deleted without another report.
    InLoop([&] { peluDeleteElementHandle(v, kept); });
}

// ---- the internal interface ----

TEST_F(PeluApi, InternalFindersAndTypeQueries) {
    PELUview* v = View("<svg id=\"root\"><svg id=\"w\" type=\"push-button\" class=\"k\"><text id=\"label\">x</text>"
                       "<image id=\"icon\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // The internal calls take element offsets, not the handles of the public interface.
        int32_t w = Elem(v, "w");
        // These finders check the kind of element as well as the id: "icon" exists, but as an
        // image, so the search for a text gives 0.
        EXPECT_EQ(find_text_element(v, w, 0, "label"), Elem(v, "label"));
        EXPECT_EQ(find_text_element(v, w, 0, "icon"), 0);
        EXPECT_EQ(find_image_element(v, w, 0, "icon"), Elem(v, "icon"));
        EXPECT_EQ(find_widget(v, 0, 0, "nothing"), 0);
        EXPECT_STREQ(get_widget_type(v, w), "push-button");
        // The reserved references give an empty string and not null for type and class, so the
        // result can be compared directly.
        EXPECT_STREQ(get_widget_type(v, PELU_REF_APPLICATION), "");
        EXPECT_STREQ(get_widget_class(v, w), "k");
        EXPECT_STREQ(get_widget_class(v, PELU_REF_SYSTEM), "");
        EXPECT_STREQ(get_view_id(v), "root");
        EXPECT_EQ(is_scroll_indicator(v, w), 0);
        EXPECT_EQ(is_position_observer(v, w), 0);
        // Only one view is open, so none follows it.
        EXPECT_EQ(get_next_view(v), nullptr);
    });
}


TEST_F(PeluApi, InternalInterfaceRefusalsAndHandles) {
    PELUview* v = View(one_button_markup());
    ASSERT_NE(v, nullptr);
    // Handle 2 is a valid reserved handle and is translated without a report, while handle 0 below
    // is reported and becomes the undefined reference.
    std::string quiet = Printed([&] { EXPECT_EQ(get_element_offset(v, 2), PELU_REF_APPLICATION); });
    EXPECT_EQ(quiet, "");
    std::string loud = Printed([&] { EXPECT_EQ(get_element_offset(v, 0), PELU_REF_UNDEFINED); });
    EXPECT_NE(loud.find("get_element_offset"), std::string::npos);
    InLoop([&] {
        EXPECT_EQ(get_element_offset(v, 1), PELU_REF_SYSTEM);
        // A load event cannot be sent through this call. The pause below is refused only because
        // its last argument is 1; with 0 the same event is accepted, as the pause test shows.
        EXPECT_EQ(send_event(v, 0, kpelu_ev_load, U, U, U, 0), PELU_ERR_INVALID);
        EXPECT_EQ(send_event(v, 0, kpelu_ev_pause, U, U, U, 1), PELU_ERR_INVALID);
        // Both outputs are filled beforehand, so the checks can show that a refused call leaves
        // them untouched.
        char buffer[4] = "abc";
        int32_t answer = 7;
        EXPECT_EQ(get_widget_text(v, Elem(v, "btn"), 0, &answer, buffer), PELU_ERR_INVALID);
        EXPECT_STREQ(buffer, "abc");
        EXPECT_EQ(answer, 7);
    });
    event_records().clear();
    // Reference 0 addresses the view and not a widget, so the event must arrive once through the
    // view's callback.
    InLoop([&] { EXPECT_EQ(set_widget_value(v, 0, 9, 0), 0); });
    std::vector<tEventRecord> got = Of(kpelu_ev_setvalue);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].from_view_callback);
    EXPECT_EQ(got[0].second, 9);
}

// Sent to reference 0, the pause is passed on to the element that asks for system events. The
// exact comparison also excludes a second delivery and any other event.
TEST_F(PeluApi, PauseReachesTheElementsThatTakeSystemEvents) {
    PELUview* v = View("<svg id=\"root\"><svg id=\"w\" type=\"test-recorder\" system-events=\"all\"/></svg>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    InLoop([&] { EXPECT_EQ(send_event(v, 0, kpelu_ev_pause, U, U, U, 0), 0); });
    EXPECT_EQ(Codes("w"), std::vector<uint32_t>{kpelu_ev_pause});
}

// ---- events, widgets, utilities ----

std::vector<std::string>& dispatch_calls() {
    // The row handlers are plain functions and share this list. As a local static it is created on
    // first use.
    static std::vector<std::string> calls;
    return calls;
}
int32_t row_one(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    dispatch_calls().push_back("one");
    // A non-zero result from the first row must neither stop the rows after it nor become the
    // result of the dispatch.
    return 5;
}
int32_t row_two(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    dispatch_calls().push_back("two");
    return 0;
}
int32_t row_three(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    dispatch_calls().push_back("three");
    // Even an error code from the last matching row is not passed on; the dispatch returns 0.
    return 22;
}
// Stands before and after the matching rows, under ids that are not the target's, and must not be
// called.
int32_t row_other(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    dispatch_calls().push_back("other");
    return 0;
}

// Of the three dispatches only the first may call handlers. The second is refused for its last
// argument of 1 before any row runs, and the third has a table of no rows, which is not an error.
TEST_F(PeluApi, DispatchCallsEveryRowOfTheIdInTableOrder) {
    PELUview* v = View(one_button_markup("go"));
    ASSERT_NE(v, nullptr);
    const PELUdispatchEntry table[] = {{"aa", row_other}, {"go", row_one}, {"go", row_two},
                                       {"go", row_three}, {"zz", row_other}};
    dispatch_calls().clear();
    InLoop([&] {
        EXPECT_EQ(peluDispatchEvent(v, H(v, "go"), 1, Now(), 8, 0, 0, 0, table, 5, 0), 0);
        EXPECT_EQ(peluDispatchEvent(v, H(v, "go"), 1, Now(), 8, 0, 0, 0, table, 5, 1), PELU_ERR_INVALID);
        EXPECT_EQ(peluDispatchEvent(v, H(v, "go"), 1, Now(), 8, 0, 0, 0, table, 0, 0), 0);
    });
    EXPECT_EQ(dispatch_calls(), (std::vector<std::string>{"one", "two", "three"}));
}

// Uses no fixture, since these calls need neither a view nor the loop.
TEST(PeluApiPlain, EventNamesKeysAndTheSpring) {
    EXPECT_EQ(peluGetEventCode("setvalue"), 51u);
    EXPECT_STREQ(peluGetEventName(51), "setvalue");
    EXPECT_EQ(peluGetEventCode("no-such-event"), 0u);
    // An unknown key gives 0x8000, unlike an unknown event name, which gives 0.
    EXPECT_EQ(peluGetKeyCode("no-such-key"), 0x8000u);
    // A spring at rest stays at rest. With a time of 0 nothing moves, yet the results are cut to
    // whole numbers, so 100.9 becomes 100 and 3.9 becomes 3.
    struct {
        int64_t t;
        int32_t preset;
        float p, v;
        float p_out, v_out;
    } rows[] = {{16, 0, 0, 0, 0, 0}, {0, 1, 100, 0, 100, 0}, {0, 0, 100.9f, 3.9f, 100, 3}};
    for (const auto& r : rows) {
        // Starting at -1 makes sure that both results are really written.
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
    // The spring pulls from 100 towards 0, so the smaller position has moved further.
    EXPECT_LT(p0, p1);
    // An unknown preset behaves like preset 1.
    EXPECT_EQ(p1, p9);
    float p = 0;
    // Both outputs are required, so a null velocity is refused.
    EXPECT_EQ(peluStepSpring(10, &p, nullptr, 0, 1, 1), PELU_ERR_INVALID);
}

TEST_F(PeluApi, ForwardWithABadFlagIsRefusedSilently) {
    PELUview* v = View(one_button_markup());
    ASSERT_NE(v, nullptr);
    // The flag may be 0 or 1. Another value gives the error code but no printed report.
    std::string out = Printed([&] { EXPECT_EQ(peluSetWidgetForward(v, H(v, "btn"), 2), PELU_ERR_INVALID); });
    EXPECT_EQ(out, "");
    event_records().clear();
    InLoop([&] { EXPECT_EQ(peluSetWidgetBackward(v, H(v, "btn"), 1), 0); });
    std::vector<tEventRecord> got = Of(29);
    ASSERT_EQ(got.size(), 1u);
    // The flag travels as the second word of the event.
    EXPECT_EQ(got[0].second, 1);
}

TEST_F(PeluApi, WidgetCallsReachTheWidgetsHandler) {
    PELUview* v = View("<svg id=\"root\"><svg id=\"c\" type=\"check-button\"><text id=\"text\">label</text></svg>"
                       "</svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle c = H(v, "c");
        // The value goes in and comes back through the check button's own handler, so this covers
        // both directions of the public call.
        EXPECT_EQ(peluSetWidgetValue(v, c, 1, 1), 0);
        int32_t value = 0;
        EXPECT_EQ(peluGetWidgetValue(v, c, &value), 0);
        EXPECT_EQ(value, 1);
        char text[16] = {};
        // With a null id the widget's own text is found, here the child with the id "text".
        EXPECT_EQ(peluGetWidgetText(v, c, nullptr, nullptr, text, sizeof(text)), 0);
        EXPECT_STREQ(text, "label");
        // A size of 0 leaves no room even for the terminator and is refused, although the buffer
        // itself is valid.
        EXPECT_EQ(peluGetWidgetText(v, c, "text", nullptr, text, 0), PELU_ERR_INVALID);
        EXPECT_STREQ(peluGetWidgetType(v, c), "check-button");
        // 50 is not a widget state, so the call is refused.
        EXPECT_EQ(peluSetWidgetState(v, c, 50, 1), PELU_ERR_INVALID);
    });
}

TEST_F(PeluApi, LoadViewSyncReadsTheViewAtOnceAndDropsOneThatFails) {
    PELUview* v = View(one_button_markup());
    ASSERT_NE(v, nullptr);
    Markup("/mnt/assets/api/sync.view", one_button_markup("fresh"));
    event_records().clear();
    InLoop([&] {
        // The bare file name is resolved against the directory of the opening view, which is where
        // the markup was written above.
        EXPECT_EQ(peluLoadViewSync(v, nullptr, nullptr, "sync.view"), 0);
        // The new view is placed above its opener and linked to it before the call returns.
        ASSERT_NE(v->next, nullptr);
        EXPECT_EQ(v->next->opener, v);
        // read and told "load" before the call returned
        EXPECT_FALSE(Of(kpelu_ev_load).empty());
        EXPECT_EQ(peluGetParentView(v->next), v);
    });
    PELUview* above = v->next;
    InLoop([&] {
        EXPECT_NE(peluLoadViewSync(above, nullptr, nullptr, "missing.view"), 0);
        // A load that fails must not leave a half-made view on top of the opener.
        EXPECT_EQ(above->next, nullptr);
        // An empty name is refused at once with an error code.
        EXPECT_EQ(peluLoadView(above, nullptr, nullptr, nullptr, ""), PELU_ERR_INVALID);
    });
}

TEST_F(PeluApi, ViewportSizeKeepsWhatIsNotGiven) {
    PELUview* v = View(one_button_markup());
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // The arguments are viewport width and height, then target width and height. Zero means
        // not given, so the height stays at 336 while the width becomes 200.
        EXPECT_EQ(peluSetViewportSize(v, 200, 0, 100, 0), 0);
        int32_t w = 0, h = 0;
        EXPECT_EQ(peluGetViewportSize(v, &w, &h), 0);
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 336);
        EXPECT_EQ(v->data->target_width, 100u);
        // With four zeros the viewport keeps its width of 200, but the target is not kept: both of
        // its sides go back to undefined.
        EXPECT_EQ(peluSetViewportSize(v, 0, 0, 0, 0), 0);
        // The caller may pass null for the side it does not need.
        EXPECT_EQ(peluGetViewportSize(v, &w, nullptr), 0);
        EXPECT_EQ(w, 200);
        EXPECT_EQ(v->data->target_width, PELUundefined);
        EXPECT_EQ(v->data->target_height, PELUundefined);
        EXPECT_NE(peluGetViewState(v) & (1u << 2), 0u);  // the topmost active view
        // Without a view there are no state bits, and the call gives 0.
        EXPECT_EQ(peluGetViewState(nullptr), 0u);
    });
}

TEST_F(PeluApi, SignalFromAnotherThreadReachesEveryViewOnTheApplicationThread) {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    // The queue system has to be initialised before a queue can be created.
    ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("appq7a", 16, 32);
    ASSERT_GT(queue, 0);
    // Gives the host the queue through which the signal is to reach the application thread.
    host_.queue = queue;
    PELUview* a = View(one_button_markup());
    PELUview* b = View(one_button_markup());
    ASSERT_TRUE(a && b);
    glueSignalFunc(ctx_, glue_signal);
    event_records().clear();
    int32_t rc = -1;
    // Joined at once, so rc is complete before it is read. It starts at -1, which a call that
    // never ran would leave in place.
    std::thread([&] { rc = peluSignalMainThread(a, 7); }).join();
    EXPECT_EQ(rc, 0);
    QxTestMsg msg = QxTest_Receive(queue, 5000);
    ASSERT_EQ(msg.status, kqx_ok);
    // The event is delivered here, on the thread that took the message, and not on the thread that
    // sent the signal.
    glueProcessEventSignal(ctx_, msg.As<uint64_t>(16));
    std::vector<tEventRecord> got = Of(kpelu_ev_signal);
    // The signal was raised on view a alone, yet both open views receive it.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].view, b);  // from the top down
    EXPECT_EQ(got[1].view, a);
    for (const tEventRecord& r : got) EXPECT_EQ(r.value, 7);
    // Detached from the host before the queue is deleted, so nothing that runs later can post to a
    // queue that is gone.
    host_.queue = 0;
    Qx_Vos_MsgQueueDelete(queue);
}

}  // namespace
