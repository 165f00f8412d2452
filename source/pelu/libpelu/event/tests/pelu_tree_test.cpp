// Public interface: walking, comparing and editing the element tree.
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/event/tests/pelu_api_test_env.h"

namespace {

using namespace pelu_api_test;

// ---- element tree ----

TEST_F(PeluApi, GetElementByIdIncludesTheRootOnlyForHandleZero) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // Two elements share the id "x". Starting from handle 0 the root itself is a candidate and
        // comes first, so its offset is the start of the view.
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
        // "a1" has class "d": it is found with "*" or with its own class, while a null class
        // narrows the search to "c" and misses it.
        EXPECT_EQ(pelu_api_offset(v, peluGetElementById(v, 0, "a1", "*")), Elem(v, "a1"));
        EXPECT_EQ(pelu_api_offset(v, peluGetElementById(v, 0, "a1", "d")), Elem(v, "a1"));
        EXPECT_EQ(peluGetElementById(v, 0, "a1", nullptr), 0u);  // the root's class "c"
    });
    // Neither the id nor the class exists here, and the empty output shows that a miss is an
    // ordinary result, told only by the 0 handle.
    std::string out = Printed([&] { EXPECT_EQ(peluGetElementById(v, 0, "zz", "zz"), 0u); });
    EXPECT_EQ(out, "");
}

TEST_F(PeluApi, ChildrenSiblingsAndParentsFollowTheClassFilter) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle root = H(v, "x");
        // Handle 0 is turned into "-" first, since peluGetElementId returns null for it and a
        // std::string must not be built from null.
        auto id = [&](PELUelementHandle h) { return std::string(h != 0 ? peluGetElementId(v, h) : "-"); };
        EXPECT_EQ(id(peluGetFirstChildElement(v, root, nullptr)), "a");
        // "d" is the last child, but its class is "d", so the null filter passes over it and stops
        // at "b".
        EXPECT_EQ(id(peluGetLastChildElement(v, root, nullptr)), "b");  // the same class as the root
        EXPECT_EQ(id(peluGetLastChildElement(v, root, "*")), "d");
        EXPECT_EQ(id(peluGetNextSiblingElement(v, H(v, "a"), nullptr)), "b");
        // The filter skips siblings that do not match: from "a" the walk passes "b" (class "c")
        // and reaches "d".
        EXPECT_EQ(id(peluGetNextSiblingElement(v, H(v, "a"), "d")), "d");
        EXPECT_EQ(id(peluGetPreviousSiblingElement(v, H(v, "d"), "*")), "b");
        EXPECT_EQ(id(peluGetPreviousSiblingElement(v, H(v, "a"), "*")), "-");
        EXPECT_EQ(id(peluGetParentElement(v, H(v, "b1"), "*")), "b");
        EXPECT_EQ(id(peluGetParentElement(v, H(v, "a1"), "c")), "a");
        EXPECT_EQ(peluIsParentElement(v, H(v, "a"), H(v, "a1")), 1);
        // Handle 0 counts as the parent of the root. The next check shows that only a direct
        // parent qualifies: the root is the grandparent of "a1".
        EXPECT_EQ(peluIsParentElement(v, 0, root), 1);
        EXPECT_EQ(peluIsParentElement(v, root, H(v, "a1")), 0);
        // a walk over the whole document in order
        std::string walk;
        for (PELUelementHandle h = peluGetFirstElement(v, 0, "*"); h != 0; h = peluIterateNextElement(v, 0, h, "*")) {
            walk += id(h) + " ";
        }
        // Parents come before their children. The second "x" is the rect inside "a", and "b1"
        // appears although it has no class, because "*" accepts that too.
        EXPECT_EQ(walk, "x a x a1 b b1 d ");
    });
}

TEST_F(PeluApi, PositionsContainmentAndPseudoElements) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle a = H(v, "a"), a1 = H(v, "a1"), b = H(v, "b");
        // The result is a sum of bits, as in the DOM's compareDocumentPosition: 1 unconnected, 2
        // preceding, 4 following, 8 contains, 16 contained by. "a1" lies inside "a" and after it,
        // 16 + 4 = 20; the other way round it is 8 + 2 = 10.
        EXPECT_EQ(peluCompareElementPosition(v, a, a1), 20u);
        EXPECT_EQ(peluCompareElementPosition(v, a1, a), 10u);
        EXPECT_EQ(peluCompareElementPosition(v, a, b), 4u);
        EXPECT_EQ(peluCompareElementPosition(v, b, a1), 2u);
        EXPECT_EQ(peluCompareElementPosition(v, a, a), 0u);
        EXPECT_EQ(peluCompareElementPosition(v, 1, 2), 1u);
        EXPECT_EQ(peluElementContains(v, a, a), 1);
        EXPECT_EQ(peluElementContains(v, a, a1), 1);
        EXPECT_EQ(peluElementContains(v, a1, a), 0);
        EXPECT_STREQ(peluGetElementId(v, 1), "SYSTEM");
        EXPECT_STREQ(peluGetElementId(v, 2), "APPLICATION");
        // H makes a new temporary handle on each call, so sameness is judged by the element behind
        // it. Pseudo element 2 equals itself, but 0 names no element and is not the same even as
        // 0.
        EXPECT_EQ(peluIsSameElement(v, a, H(v, "a")), 1);
        EXPECT_EQ(peluIsSameElement(v, 2, 2), 1);
        EXPECT_EQ(peluIsSameElement(v, 0, 0), 0);
    });
    std::string out = Printed([&] { EXPECT_EQ(peluGetElementId(v, 0), nullptr); });
    EXPECT_NE(out.find("peluGetElementId"), std::string::npos);
    EXPECT_NE(out.find("PELU error = 22"), std::string::npos);
}

TEST_F(PeluApi, CopiesOfOneFragmentAreEqualButNotTheSame) {
    PELUview* v = View(
        "<svg id=\"r\"><g id=\"p\"><rect id=\"q\" x=\"1\"/></g><g id=\"p\"><rect id=\"q\" x=\"1\"/></g>"
        "<g id=\"p\"><rect id=\"q\" x=\"2\"/></g></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        PELUelementHandle first = H(v, "p");
        // All three groups have the id "p", so a lookup by id cannot tell them apart.
        // pelu_elem_skip steps over a group with its content: once gives the second, twice the
        // third.
        PELUelementHandle second =
            create_temporary_xml_elem_handle(v, static_cast<uint32_t>(pelu_elem_skip(v, Elem(v, "p"))));
        PELUelementHandle third = create_temporary_xml_elem_handle(
            v, static_cast<uint32_t>(pelu_elem_skip(v, pelu_elem_skip(v, Elem(v, "p")))));
        EXPECT_EQ(peluIsEqualElement(v, first, second), 1);
        EXPECT_EQ(peluIsSameElement(v, first, second), 0);
        // The third group differs only in the x of its inner rect, 2 instead of 1, so equality has
        // to look at descendants and their attributes.
        EXPECT_EQ(peluIsEqualElement(v, first, third), 0);
    });
}

TEST_F(PeluApi, EditingIsRefusedOutsideTheViewsPreload) {
    PELUview* v = View("<svg id=\"r\"><g id=\"box\"/><rect id=\"piece\"/></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // Outside loading the two edits refuse in different ways: append returns the 0 handle,
        // remove an error code.
        EXPECT_EQ(peluAppendChildElement(v, H(v, "box"), H(v, "piece")), 0u);
        EXPECT_EQ(peluRemoveChildElement(v, H(v, "r"), H(v, "piece")), PELU_ERR_INVALID);
        EXPECT_EQ(peluRemoveChildElement(v, 1, H(v, "piece")), 0);  // reported, 0
        // while the root handles "preload" the view is loading
        v->flags_b |= PELU_VIEW_LOADING;
        // The loading flag is set by hand, so the coverage is updated after each change of it,
        // here and again once it is cleared at the end.
        update_svgml_view_coverage(v);
        PELUelementHandle copy = peluAppendChildElement(v, H(v, "box"), H(v, "piece"));
        ASSERT_NE(copy, 0u);
        EXPECT_EQ(peluIsParentElement(v, H(v, "box"), copy), 1);
        EXPECT_EQ(peluRemoveChildElement(v, H(v, "box"), copy), 0);
        // "box" started empty, so no first child under "*" means that the removal took the
        // appended element away again.
        EXPECT_EQ(peluGetFirstChildElement(v, H(v, "box"), "*"), 0u);
        v->flags_b &= ~PELU_VIEW_LOADING;
        update_svgml_view_coverage(v);
    });
}

TEST_F(PeluApi, PersistentHandlesOutliveTheCallback) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    PELUelementHandle kept = 0;
    InLoop([&] { kept = peluCreateElementHandle(v, H(v, "b")); });
    // A second, separate run of the loop: the handle made in the first one must still lead to "b".
    InLoop([&] {
        EXPECT_STREQ(peluGetElementId(v, kept), "b");
        // Pseudo elements need no persistent handle: creating one returns the same number, and
        // deleting one succeeds.
        EXPECT_EQ(peluCreateElementHandle(v, 2), 2u);
        EXPECT_EQ(peluDeleteElementHandle(v, kept), 0);
        EXPECT_EQ(peluDeleteElementHandle(v, 1), 0);
    });
}

TEST_F(PeluApi, CallsFromOutsideTheLoopAreReportedAndStillRun) {
    PELUview* v = View(k_tree);
    ASSERT_NE(v, nullptr);
    PELUelementHandle kept = 0;
    InLoop([&] { kept = peluCreateElementHandle(v, H(v, "b")); });
    // This call is made outside the loop on purpose. It needs the persistent handle, and it must
    // both return "b" and leave a report.
    EXPECT_STREQ(peluGetElementId(v, kept), "b");
    EXPECT_FALSE(Reports("Invalid call from outside PELU event loop").empty());
    // the calls any thread may make are not gated
    size_t before = Reports("Invalid call from outside PELU event loop").size();
    float p = 0, vel = 0;
    EXPECT_EQ(peluStepSpring(0, &p, &vel, 0, 1, 0), 0);
    EXPECT_EQ(peluGetEventCode("click"), peluGetEventCode("click"));
    EXPECT_EQ(Reports("Invalid call from outside PELU event loop").size(), before);
    // The persistent handle is released by its owner, back inside the loop where the call is
    // allowed.
    InLoop([&] { peluDeleteElementHandle(v, kept); });
}

}  // namespace
