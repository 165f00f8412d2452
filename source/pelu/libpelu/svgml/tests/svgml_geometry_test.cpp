// Element search and layout geometry: relative paths, the next element, the
// view queries, container sizes, boxes, the layout walk and flexible containers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

// Fixture for tests that load markup as a view and then ask for offsets, boxes and neighbours of
// elements by their id.
class SvgmlGeometry : public SvgmlLoadEnv {
protected:
    // The name becomes part of the path, so a test that opens several views gives each its own. A
    // failed check here doesn't stop the test, which is why callers assert on the returned pointer
    // before using it.
    PELUview* View(const std::string& markup, const std::string& name = "g") {
        std::string path = "/mnt/assets/" + name + ".view";
        Markup(path, markup);
        PELUview* v = Load(path);
        // A load can fail without leaving a report, so the message tests for an empty list first.
        // The next check needs no such test: its message is built only when it fails, and then the
        // list has an entry.
        EXPECT_NE(v, nullptr) << (svgml_reports().empty() ? "" : svgml_reports().front().text);
        EXPECT_TRUE(svgml_reports().empty()) << svgml_reports().front().text;
        return v;
    }
    struct tRect {
        int32_t x, y, w, h;
    };
    // Starts from -1 in every field, so a failed query is unlikely to pass for a real box at the
    // origin.
    tRect Position(PELUview* v, const char* id) {
        tRect r{-1, -1, -1, -1};
        EXPECT_EQ(get_elem_position_and_size(v, Find(v, id), &r.x, &r.y, &r.w, &r.h), 0) << id;
        return r;
    }
};

TEST_F(SvgmlGeometry, APercentageWidthIsTakenOfTheEnclosingContainer) {
    PELUview* v = View(
        "<svg id=\"main\"><svg id=\"outer\" width=\"200\"><svg id=\"inner\" width=\"50%\">"
        "<rect id=\"r\" width=\"10\" height=\"10\"/></svg></svg></svg>");
    // The inner width is 50% of the 200 set on the outer svg, which gives 100, and not 50% of the
    // viewport, which would give 168.
    ASSERT_NE(v, nullptr);
    int32_t w = 0, h = 0;
    ASSERT_EQ(get_container_size(v, Find(v, "inner"), &w, &h), 0);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 336);  // no height anywhere: the viewport's
    ASSERT_EQ(get_container_size(v, Find(v, "outer"), &w, &h), 0);
    EXPECT_EQ(w, 200);
    // An undefined element stands for the viewport itself, 336 by 336 here.
    ASSERT_EQ(get_container_size(v, PELUundefined, &w, &h), 0);
    EXPECT_EQ(w, 336);
    EXPECT_EQ(h, 336);
    // both sizes in pixels: taken as they stand
    PELUview* fixed = View("<svg id=\"main\" width=\"120\" height=\"80\"><rect/></svg>", "fixed");
    ASSERT_EQ(get_container_size(fixed, Find(fixed, "main"), &w, &h), 0);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);
}

TEST_F(SvgmlGeometry, BoxesByKindAndTheFlowOfRelativePositions) {
    PELUview* v = View(
        "<svg id=\"main\">"
        "<rect id=\"a\" x=\"10\" y=\"4\" width=\"20\" height=\"6\"/>"
        "<rect id=\"b\" x=\"$\" width=\"5\" height=\"5\"/>"
        "<rect id=\"c\" x=\"$ + 2\" width=\"-5\" height=\"3\"/>"
        "<circle id=\"o\" cx=\"50\" cy=\"50\" r=\"10\"/>"
        "<line id=\"l\" x1=\"1\" y1=\"2\" x2=\"11\" y2=\"22\"/>"
        "<rect id=\"p\" x=\"50%\" y=\"25%\" width=\"10%\" height=\"10\"/>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    // A "$" continues from the far edge of the previous element: a ends at 10 + 20 = 30, where b
    // starts, and b ends at 35, so c lies at 37. Without a y the position is 0. The circle's box
    // is its centre less the radius, 50 - 10 = 40, and twice the radius wide. The line's box spans
    // its end points. For p, 50% and 25% of 336 are 168 and 84, and the width of 33.6 is reported
    // as 34.
    struct {
        const char* id;
        tRect want;
    } cases[] = {
        {"a", {10, 4, 20, 6}},   {"b", {30, 0, 5, 5}},  // starts where a ended
        {"c", {37, 0, 0, 3}},                           // after b (35) plus 2; a negative width is 0
        {"o", {40, 40, 20, 20}}, {"l", {1, 2, 10, 20}}, {"p", {168, 84, 34, 10}},  // 10% of 336 is 33.6
    };
    for (const auto& c : cases) {
        tRect r = Position(v, c.id);
        EXPECT_EQ(r.x, c.want.x) << c.id;
        EXPECT_EQ(r.y, c.want.y) << c.id;
        EXPECT_EQ(r.w, c.want.w) << c.id;
        EXPECT_EQ(r.h, c.want.h) << c.id;
    }
    float x1, y1, x2, y2;
    // This query gives two opposite corners as floats, not an origin with a size, so the circle
    // runs from 40 to 60.
    ASSERT_EQ(get_elem_box(v, Find(v, "o"), 0, 0, 336, 336, &x1, &y1, &x2, &y2), 0);
    EXPECT_FLOAT_EQ(x1, 40);
    EXPECT_FLOAT_EQ(y1, 40);
    EXPECT_FLOAT_EQ(x2, 60);
    EXPECT_FLOAT_EQ(y2, 60);
    // the root itself covers the viewport
    tRect root = Position(v, "main");
    // The root has no size of its own in the markup and takes the full 336.
    EXPECT_EQ(root.x, 0);
    EXPECT_EQ(root.w, 336);
}

TEST_F(SvgmlGeometry, ContainersAndGroupsPlaceTheirChildren) {
    PELUview* v = View(
        "<svg id=\"main\">"
        "<svg id=\"box\" x=\"10\" y=\"20\" width=\"100\" height=\"50\">"
        "<rect id=\"half\" x=\"50%\" width=\"50%\" height=\"100%\"/></svg>"
        "<g id=\"moved\" transform=\"translate(5, 7)\"><rect id=\"in\" x=\"1\" y=\"1\" width=\"2\" height=\"2\"/></g>"
        "<g id=\"big\" transform=\"scale(2)\"><rect id=\"scaled\" x=\"3\" y=\"4\" width=\"5\" height=\"6\"/></g>"
        "<rect id=\"after\" x=\"$\" y=\"$\" width=\"1\" height=\"1\"/>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    // Percentages are taken of the box and its origin is added: x is 10 + 50% of 100 = 60, y is
    // 20, and the full height is the box's 50.
    tRect half = Position(v, "half");
    EXPECT_EQ(half.x, 60);
    EXPECT_EQ(half.y, 20);
    EXPECT_EQ(half.w, 50);
    EXPECT_EQ(half.h, 50);
    // The translation is added to the rect's own position: 5 + 1 = 6 and 7 + 1 = 8.
    tRect in = Position(v, "in");
    EXPECT_EQ(in.x, 6);
    EXPECT_EQ(in.y, 8);
    // A scale acts on position and size alike, so (3, 4, 5, 6) doubles to (6, 8, 10, 12).
    tRect scaled = Position(v, "scaled");
    EXPECT_EQ(scaled.x, 6);
    EXPECT_EQ(scaled.y, 8);
    EXPECT_EQ(scaled.w, 10);
    EXPECT_EQ(scaled.h, 12);
    // after a group the flow continues from the far corner of its last child,
    // carried out through the group's transform: (8, 10) x 2
    tRect after = Position(v, "after");
    EXPECT_EQ(after.x, 16);
    EXPECT_EQ(after.y, 20);
    // in the frame of the box the rect sits at its own position
    int32_t fw = 0, fh = 0, x = 0, y = 0, w = 0, h = 0;
    // The same rect measured against the box loses the box's origin of (10, 20): x falls from 60
    // to 50 and y from 20 to 0. The frame size comes back with it.
    ASSERT_EQ(get_elem_position_and_size_in_frame(v, Find(v, "box"), &fw, &fh, Find(v, "half"), &x, &y, &w, &h), 0);
    EXPECT_EQ(fw, 100);
    EXPECT_EQ(fh, 50);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 0);
    // a group has no box of its own
    float c[8];
    // The eight floats are the x and y of four corners. For a group the call succeeds and fills
    // them with zeros, so a return of 0 doesn't prove that there is a box.
    ASSERT_EQ(get_elem_vertexes(v, PELUundefined, nullptr, nullptr, Find(v, "moved"), 8, c), 0);
    for (float f : c) EXPECT_EQ(f, 0.0f);
}

// Flexible containers take their size from what they hold. The tests first measure the content and
// then let the container's record be rewritten from it.
TEST_F(SvgmlGeometry, ContentBoundsAndFlexibleContainers) {
    PELUview* v = View(
        "<svg id=\"main\">"
        "<svg id=\"flex\" display=\"flexible\"><rect id=\"r\" x=\"5\" y=\"5\" width=\"20\" height=\"10\"/></svg>"
        "<svg id=\"empty\"/>"
        "<svg id=\"wide\" display=\"flexible-width\" height=\"40\"><rect x=\"2\" width=\"8\" height=\"100\"/></svg>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(get_content_position_and_size(v, Find(v, "flex"), &x, &y, &w, &h, 0, nullptr, 0), 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    uint8_t* flex = const_cast<uint8_t*>(Rec(v, "flex"));
    // The size reaches from the container's origin to the far edge of the content, so the gap
    // before the rect counts: 5 + 20 = 25 wide and 5 + 10 = 15 high, not the 20 by 10 measured
    // above.
    ASSERT_EQ(set_flexible_element_size(v, Find(v, "flex"), flex, PELU_DISPLAY_FLEXIBLE), 0);
    EXPECT_EQ(U32(v, "flex", kTestRootWidth), 25u);
    EXPECT_EQ(U32(v, "flex", kTestRootHeight), 15u);
    // only the flexible side changes
    uint8_t* wide = const_cast<uint8_t*>(Rec(v, "wide"));
    // The width becomes 2 + 8 = 10. The height keeps its 40 from the markup although the rect
    // inside is 100 high.
    ASSERT_EQ(set_flexible_element_size(v, Find(v, "wide"), wide, PELU_DISPLAY_FLEXIBLE_WIDTH), 0);
    EXPECT_EQ(U32(v, "wide", kTestRootWidth), 10u);
    EXPECT_EQ(U32(v, "wide", kTestRootHeight), 40u);
    // nothing inside: no position
    ASSERT_EQ(get_content_position_and_size(v, Find(v, "empty"), &x, &y, &w, &h, 0, nullptr, 0), 0);
    // An empty container is no error: the call returns 0 and marks x as undefined. A caller has to
    // look at x before it uses the other values.
    EXPECT_EQ(static_cast<uint32_t>(x), 0x80000000u);
    // the root content of a view: its svg children
    ASSERT_EQ(get_root_container_size(v, Find(v, "main"), &w, &h), 0);
    EXPECT_GT(w, 0);
    // a rect is no viewport
    EXPECT_EQ(set_flexible_element_size(v, Find(v, "r"), const_cast<uint8_t*>(Rec(v, "r")), PELU_DISPLAY_FLEXIBLE), 0);
    EXPECT_EQ(U32(v, "r", kTestRectWidth), 20u);
}

// The one walk over the whole document must give each element what the walk to
// that element alone gives: flows past containers and groups, transforms
// nested deeper than the walk keeps matrices, hidden subtrees and links.
TEST_F(SvgmlGeometry, OneWalkGivesEveryElementTheBoxOfItsOwnWalk) {
    PELUview* v = View(
        "<svg id=\"main\">"
        "<rect x=\"$\" y=\"$\" width=\"10\" height=\"5\"/>"
        "<svg x=\"10\" y=\"20\" width=\"100\" height=\"50\"><rect x=\"$\" width=\"50%\" height=\"4\"/>"
        "<rect x=\"$\" y=\"$\" width=\"3\" height=\"3\"/><svg x=\"$\" width=\"20\" height=\"20\">"
        "<rect width=\"50%\" height=\"50%\"/></svg></svg>"
        "<rect x=\"$\" y=\"$\" width=\"2\" height=\"2\"/>"
        "<g transform=\"translate(5, 7)\"><rect x=\"1\" y=\"1\" width=\"2\" height=\"2\"/>"
        "<g transform=\"scale(2)\"><rect x=\"$\" y=\"$\" width=\"5\" height=\"6\"/><g transform=\"translate(1, 1)\">"
        "<g transform=\"translate(1, 1)\"><g transform=\"translate(1, 1)\"><g transform=\"translate(1, 1)\">"
        "<rect x=\"$\" width=\"1\" height=\"1\"/></g></g></g></g></g></g>"
        "<rect x=\"$\" y=\"$\" width=\"1\" height=\"1\"/>"
        "<svg display=\"none\" width=\"9\" height=\"9\"><rect width=\"3\" height=\"3\"/></svg>"
        "<a><rect x=\"$\" y=\"$\" width=\"4\" height=\"4\"/></a>"
        "<text x=\"100\" y=\"50\" text-anchor=\"end\">ee</text>"
        "<rect x=\"$\" y=\"$\" width=\"1\" height=\"1\"/>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    // One callback of the walk: the element's offset and the box reported for it.
    struct tSeen {
        PELUelementOffset offset;
        tRect box;
    };
    std::vector<tSeen> seen;
    // A lambda without captures can be passed as a plain function pointer, so the vector it fills
    // travels through the void pointer argument.
    ASSERT_EQ(get_all_elem_positions_and_sizes(
                  v,
                  [](void* arg, PELUelementOffset offset, int32_t x, int32_t y, int32_t w, int32_t h) {
                      static_cast<std::vector<tSeen>*>(arg)->push_back({offset, {x, y, w, h}});
                  },
                  &seen),
              0);
    // Index of the next reported box not yet matched. It moves forward only when the element in
    // hand was reported, which ties the order of the reports to the order of the records.
    size_t next = 0;
    int checked = 0;
    // every element in document order: each record's own part is followed by its first child or next element
    for (PELUelementOffset e = v->start; e < v->end; e += pelu_rec_own(get_svgml_buffer_pointer(v, e))) {
        tRect own{-1, -1, -1, -1};
        // The single query decides whether an element has a box. Where it returns an error, the
        // walk must not have reported that element either.
        const bool boxed = get_elem_position_and_size(v, e, &own.x, &own.y, &own.w, &own.h) == 0;
        const bool listed = next < seen.size() && seen[next].offset == e;
        // Stops at the first mismatch, because from there on the index would pair boxes with the
        // wrong elements.
        ASSERT_EQ(listed, boxed) << "element at " << e;
        if (!listed) continue;
        EXPECT_EQ(seen[next].box.x, own.x) << "element at " << e;
        EXPECT_EQ(seen[next].box.y, own.y) << "element at " << e;
        EXPECT_EQ(seen[next].box.w, own.w) << "element at " << e;
        EXPECT_EQ(seen[next].box.h, own.h) << "element at " << e;
        ++next;
        ++checked;
    }
    // Reports left over would mean an element listed twice, out of order or unknown to the loop
    // above.
    EXPECT_EQ(next, seen.size());  // in document order, each once
    // Guards against an empty pass: if both ways gave no boxes at all, every check above would
    // hold.
    EXPECT_GE(checked, 20);
}

// Without a given size a text is as large as measured, and its anchor decides which point of it
// lies on x.
TEST_F(SvgmlGeometry, MeasuredTextsLieByTheirAnchor) {
    PELUview* v = View(
        "<svg id=\"main\">"
        "<text id=\"mid\" x=\"100\" text-anchor=\"middle\">mm</text>"
        "<text id=\"end\" x=\"100\" y=\"50\" text-anchor=\"end\">ee</text>"
        "<rect id=\"next\" x=\"$\" y=\"$\" width=\"1\" height=\"1\"/>"
        "<text id=\"lr\" x=\"100\" y=\"0\" writing-mode=\"lr\">ll</text>"
        "<text id=\"sized\" x=\"100\" y=\"0\" width=\"30\" height=\"9\" text-anchor=\"end\">ss</text>"
        "<textArc id=\"arc\" x=\"100\" r=\"20\">aa</textArc>"
        "<textArc id=\"inside\" x=\"100\" y=\"10\" r=\"-20\">ii</textArc>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    // the measured size the runtime caches in the record: 40 x 10
    for (const char* id : {"mid", "end", "lr"}) {
        uint8_t* r = const_cast<uint8_t*>(Rec(v, id));
        pelu_wr16(r + 94, 40);
        pelu_wr16(r + 96, 10);
    }
    // With a width of 40, the middle anchor gives 100 - 20 = 80, the end anchor 100 - 40 = 60 and
    // the writing mode 100 - 40 - 1 = 59. Half of 336 is the 168 used where y is absent. The rect
    // after the end-anchored text starts at that text's x of 60 and at its bottom, 50 + 10 = 60.
    // An arc of radius 20 is 40 wide and high; with the negative radius it lies above y, at 10 -
    // 40 = -30.
    struct {
        const char* id;
        tRect want;
    } cases[] = {
        {"mid", {80, 168, 40, 10}},     // centred on x; without a y, centred in the height
        {"end", {60, 50, 40, 10}},      // right edge on x
        {"next", {60, 60, 1, 1}},       // the flow goes on from the text's left edge
        {"lr", {59, 0, 40, 10}},        // a writing mode: x - width - 1
        {"sized", {100, 0, 30, 9}},     // given sizes are not measured and not anchored
        {"arc", {80, 168, 40, 40}},     // around its centre, from y (half the height) down
        {"inside", {80, -30, 40, 40}},  // a negative radius: the arc above y
    };
    for (const auto& c : cases) {
        tRect r = Position(v, c.id);
        EXPECT_EQ(r.x, c.want.x) << c.id;
        EXPECT_EQ(r.y, c.want.y) << c.id;
        EXPECT_EQ(r.w, c.want.w) << c.id;
        EXPECT_EQ(r.h, c.want.h) << c.id;
    }
}

// Two measures of the same element are compared: the root size, which passes over plain shapes and
// groups, and the content bounds, which include them.
TEST_F(SvgmlGeometry, TheRootContentCountsOnlyViewportsAndLinks) {
    PELUview* v = View(
        "<svg id=\"main\"><rect width=\"300\" height=\"300\"/>"
        "<svg id=\"s\" x=\"10\" y=\"4\" width=\"20\" height=\"30\"><rect width=\"100\" height=\"100\"/></svg>"
        "<g><svg x=\"200\" width=\"5\" height=\"5\"/></g></svg>");
    ASSERT_NE(v, nullptr);
    int32_t w = 0, h = 0;
    ASSERT_EQ(get_root_container_size(v, Find(v, "main"), &w, &h), 0);
    // The svg counts with its bare size. Its position of (10, 4) isn't added, unlike in a flexible
    // container, so the result is 20 by 30 and not 30 by 34.
    EXPECT_EQ(w, 20);  // the rect and everything in the group are left out
    EXPECT_EQ(h, 30);
    int32_t x = 0, y = 0;
    // The content bounds of the same element do include the rect, which spreads them from 0 to
    // 300.
    ASSERT_EQ(get_content_position_and_size(v, Find(v, "main"), &x, &y, &w, &h, 0, nullptr, 0), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 300);
}

TEST_F(SvgmlGeometry, BadArgumentsAreRefused) {
    PELUview* v = View("<svg id=\"main\"><rect id=\"r\"/></svg>");
    ASSERT_NE(v, nullptr);
    float c[8];
    // Four floats can't hold four corners; the same call with a length of 8 is the valid form. The
    // next one has the room but no element.
    EXPECT_EQ(get_elem_vertexes(v, PELUundefined, nullptr, nullptr, Find(v, "r"), 4, c), PELU_ERR_INVALID);
    EXPECT_EQ(get_elem_vertexes(v, PELUundefined, nullptr, nullptr, PELUundefined, 8, c), PELU_ERR_INVALID);
    int32_t x, y, w, h;
    EXPECT_EQ(get_elem_position_and_size(v, PELUundefined, &x, &y, &w, &h), PELU_ERR_INVALID);
    // Neither a missing array nor one of two floats is accepted.
    EXPECT_EQ(get_content_vertexes(v, Find(v, "main"), 336, 336, nullptr, 0, nullptr), PELU_ERR_INVALID);
    EXPECT_EQ(get_content_vertexes(v, Find(v, "main"), 336, 336, c, 2, nullptr), PELU_ERR_INVALID);
    // An offset beyond the view's data is refused, not read.
    EXPECT_EQ(get_container_size(v, 0x7FFFFF, &w, &h), PELU_ERR_INVALID);
    // the rendering surfaces need a canvas
    EXPECT_EQ(invalidate_svgml_rendering_surface(v, Find(v, "r")), PELU_ERR_INVALID);
    PELUcanvas* canvas = create_canvas(ctx_, 336, 336, 336, 0, 0);
    ASSERT_NE(canvas, nullptr);
    glueSetCanvasContext(ctx_, canvas);
    EXPECT_EQ(invalidate_svgml_rendering_surface(v, Find(v, "main")), 0);
    // With the canvas in place the root was accepted just above, so this refusal is due to the
    // offset alone.
    EXPECT_EQ(invalidate_svgml_rendering_surface(v, 0x7FFFFF), PELU_ERR_INVALID);
    // The canvas is taken out of the context before it is deleted, so that the context isn't left
    // referring to freed memory.
    glueSetCanvasContext(ctx_, nullptr);
    delete_canvas(canvas);
}

// Two rects share the id "item", one inside the list and one directly below the root, so the
// results show which part of the tree a path or flag searches.
TEST_F(SvgmlGeometry, RelativePathsAndTheNextElement) {
    PELUview* v = View(
        "<svg id=\"main\">"
        "<style selector=\"rect\" fill=\"red\"/>"
        "<g id=\"list\"><rect id=\"item\"/><g><rect id=\"deep\"/></g><rect/></g>"
        "<rect id=\"item\" class=\"x y\" type=\"button\"/>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    PELUelementOffset list = Find(v, "list");
    // The path first finds the list and then looks for the item inside it. The owner check below
    // tells this rect from its namesake under the root.
    PELUelementOffset item = find_relative_svgml_elem(v, 0, 0, 0, 0, "#list/item");
    EXPECT_NE(item, PELUundefined);
    EXPECT_EQ(get_svgelem_owner(v, item), list);
    EXPECT_EQ(find_relative_svgml_elem(v, list, 0, 0, 0, "."), list);
    // The rect sits in a group without an id, and the path finds it without having to name that
    // group.
    EXPECT_EQ(find_relative_svgml_elem(v, list, 0, 0, 0, "./deep"), Find(v, "deep"));
    // styles are searched only when they are what is sought
    EXPECT_EQ(find_relative_svgml_elem(v, 0, 0, 0, PELU_KIND_STYLE, ""), v->start + pelu_rec_own(Rec(v, "main")));
    // Special offsets that name no record still give a readable text, as do the elements without a
    // type, which give an empty string below.
    EXPECT_STREQ(get_svgelem_id(v, 0xFFFFFFFEu), "APPLICATION");
    EXPECT_STREQ(get_svgelem_id(v, PELUundefined), "UNDEFINED");
    // The item in the list comes first in the document, but this flag passes it over for the
    // root's own child. The class "x y" proves it, since only that rect has one.
    PELUelementOffset top_item = find_relative_svgml_elem(v, 0, 0, PELU_FIND_NAMED_CHILDREN, 0, "item");
    EXPECT_STREQ(get_svgelem_class(v, top_item), "x y");
    EXPECT_STREQ(get_svgelem_type(v, top_item), "button");
    EXPECT_STREQ(get_svgelem_type(v, list), "");
    // The same names can be read through a persistent handle, which is given back once the checks
    // are done.
    PELUelementHandle h = create_persistent_xml_elem_handle(v, top_item);
    EXPECT_STREQ(get_xml_elem_id(v, h), "item");
    EXPECT_STREQ(get_xml_elem_class(v, h), "x y");
    delete_xml_elem_handle(v, h);
    // For an offset outside the view the owner is undefined.
    EXPECT_EQ(get_svgelem_owner(v, 0x7FFFFF), PELUundefined);

    // the children of the list and nothing below them
    std::vector<PELUelementOffset> children;
    // An undefined current element asks for the first child, and each result is passed back in to
    // get the next. Undefined marks the end and 0 a refused call, so the loop has to stop on both.
    for (PELUelementOffset off = get_next_svgml_elem(v, list, PELUundefined, 0, PELU_NEXT_SIBLINGS);
         off != PELUundefined && off != 0; off = get_next_svgml_elem(v, list, off, 0, PELU_NEXT_SIBLINGS)) {
        children.push_back(off);
    }
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], item);
    // Asking again after the last child gives undefined, and not an element that follows the
    // parent.
    EXPECT_EQ(get_next_svgml_elem(v, list, children[2], 0, PELU_NEXT_SIBLINGS), PELUundefined);
    // without the flag the walk goes into the inner group; with bit 1 only named elements count
    EXPECT_EQ(get_next_svgml_elem(v, list, children[1], 0, 0), Find(v, "deep"));
    // From the first item the unnamed group comes next, but it doesn't count with this flag, and
    // the walk goes on to the rect inside it.
    EXPECT_EQ(get_next_svgml_elem(v, list, item, 0, PELU_NEXT_NAMED), Find(v, "deep"));
    // a current element outside the parent is refused
    EXPECT_EQ(get_next_svgml_elem(v, list, Find(v, "main"), 0, 0), 0u);
}

// Three views in a chain, v1 at the bottom and v3 on top, with a filled v2 between them that hides
// what lies below.
TEST_F(SvgmlGeometry, ViewQueriesWithThreeViews) {
    // Views open below those already open: the first loaded is the top.
    PELUview* v3 = View("<svg id=\"main\"><rect/></svg>", "v3");
    PELUview* v2 = View("<svg id=\"main\" viewport-fill=\"black\"><rect/></svg>", "v2");
    PELUview* v1 = View("<svg id=\"main\"><rect/></svg>", "v1");
    ASSERT_TRUE(v1 != nullptr && v2 != nullptr && v3 != nullptr);
    ASSERT_EQ(v1->next, v2);
    ASSERT_EQ(v2->next, v3);
    for (PELUview* v : {v1, v2, v3}) v->flags_b |= 1u << 20;  // shown
    // The coverage flag is worked out from the view's content, so it has to be updated before the
    // queries that depend on it. Only v2 has a viewport fill.
    update_svgml_view_coverage(v2);
    ASSERT_NE(v2->flags_b & PELU_VIEW_B_COVERS_VIEWPORT, 0u);
    ASSERT_EQ(v3->flags_b & PELU_VIEW_B_COVERS_VIEWPORT, 0u);
    v2->flags_b |= 1u << 20;
    // Drawing can begin at v2, because it covers the whole viewport and nothing of v1 would be
    // seen.
    EXPECT_EQ(get_first_drawn_svgml_view(v1), v2);
    // Several views can be top at once: v2 counts although v3 lies over it, because v3 doesn't
    // cover the viewport. v1 lies under the covering v2 and doesn't count.
    EXPECT_TRUE(is_top_svgml_view(v3));
    EXPECT_TRUE(is_top_svgml_view(v2));
    EXPECT_FALSE(is_top_svgml_view(v1));
    EXPECT_FALSE(is_top_svgml_view(nullptr));
    EXPECT_EQ(get_svgml_view_below(v3), v2);
    // v1 is shown and lies below v2, yet the answer is nullptr, as the search ends at a view that
    // covers the viewport.
    EXPECT_EQ(get_svgml_view_below(v2), nullptr);
    EXPECT_EQ(get_topmost_svgml_view(v1), v3);
    // hidden views do not count: with the covering view hidden, drawing starts at the bottom
    v2->flags_b &= ~(1u << 20);
    // The search starts from v3 and still finds v1, so the view passed in doesn't limit it to
    // those above.
    EXPECT_EQ(get_first_drawn_svgml_view(v3), v1);
    EXPECT_TRUE(is_top_svgml_view(v1));
    v3->flags_b &= ~(1u << 20);
    v1->flags_b &= ~(1u << 20);
    // With every view hidden both queries give nullptr, which callers have to expect.
    EXPECT_EQ(get_first_drawn_svgml_view(v1), nullptr);
    EXPECT_EQ(get_topmost_svgml_view(v1), nullptr);
}

// The definitions file has two elements at its top level, and the view that uses them names that
// file's view as its opener.
TEST_F(SvgmlGeometry, DefinitionsAlongTheOpenerChain) {
    Markup("/mnt/assets/shapes.defs", "<svg id=\"dot\"/><symbol id=\"bar\"><rect/></symbol>");
    PELUview* defs = Load("/mnt/assets/shapes.defs");
    ASSERT_NE(defs, nullptr);
    Markup("/mnt/assets/user.view", "<svg id=\"main\"><rect/></svg>");
    PELUview* user = Load("/mnt/assets/user.view", 0, defs);
    ASSERT_NE(user, nullptr);
    PELUelementOffset off = 0;
    // With nothing before the "#" the definition is searched along the openers: the user view has
    // no "bar", so its opener is returned together with the offset inside it.
    EXPECT_EQ(find_svgml_definition(user, "#bar", &off), defs);
    // The symbol is the second top-level element, so the direct search has to be allowed to go on
    // to siblings.
    EXPECT_EQ(off, find_relative_svgml_elem(defs, 0, 0, PELU_FIND_SIBLINGS, 0, "bar"));
    // Text before the "#" picks a view by its name, which is read from the loaded data so that it
    // matches whatever form the loader stored.
    std::string named = std::string(defs->data->name) + "#dot";
    EXPECT_EQ(find_svgml_definition(user, named.c_str(), &off), defs);
    EXPECT_EQ(find_svgml_definition(user, "#nothing", &off), nullptr);
    // Without a "#" the text is no reference, even though an element "bar" exists.
    EXPECT_EQ(find_svgml_definition(user, "bar", &off), nullptr);
}

}  // namespace
