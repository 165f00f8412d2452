// Hit testing through the renderer's selection pass on an offscreen GL
// window: the shape as drawn, under its transforms, decides what a point hits,
// and pointer-events decide which element takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/svgml/tests/svgml_gl_doc.h"

namespace {

class EventPick : public SvgmlGlDoc {
protected:
    // The topmost element drawn over the point.
    int32_t Pick(PELUview* v, int32_t x, int32_t y) {
        EXPECT_EQ(begin_canvas_pick(canvas_, x, y), 0);
        draw_svgml_pick(v);
        EXPECT_EQ(end_canvas_pick(canvas_), 0);
        return get_canvas_pick(canvas_, 0, -1);
    }
    int32_t Id(PELUview* v, const char* id) { return static_cast<int32_t>(Find(v, id)); }
};

// A rectangle turned by 45 degrees about its centre, a circle and a group
// scaled by two: points inside the box but outside the drawn shape miss.
TEST_F(EventPick, ShapesAndTransformsDecideWhatAPointHits) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<g id=\"turn\" transform=\"translate(100,100) rotate(45)\">"
        "<rect id=\"diamond\" x=\"-40\" y=\"-40\" width=\"80\" height=\"80\" fill=\"red\"/></g>"
        "<circle id=\"round\" cx=\"250\" cy=\"100\" r=\"40\" fill=\"lime\"/>"
        "<g id=\"big\" transform=\"translate(40,200) scale(2)\">"
        "<rect id=\"small\" x=\"0\" y=\"0\" width=\"30\" height=\"30\" fill=\"blue\"/></g>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    struct tCase {
        const char* where;
        int32_t x, y;
        const char* hit;  // id of the topmost element, or the root
    };
    const tCase cases[] = {
        {"diamond centre", 100, 100, "diamond"},
        {"diamond tip beyond the unturned box", 100, 150, "diamond"},
        {"unturned box corner outside the diamond", 65, 65, "main"},
        {"circle centre", 250, 100, "round"},
        {"inside the circle's box, outside the circle", 215, 65, "main"},
        {"scaled group, beyond the unscaled size", 90, 250, "small"},
        {"past the scaled size", 105, 205, "main"},
    };
    const int32_t root = Id(v, "main");
    for (const tCase& c : cases) {
        const int32_t want = std::string(c.hit) == "main" ? root : Id(v, c.hit);
        const int32_t got = Pick(v, c.x, c.y);
        EXPECT_TRUE(got == want || (want == root && got == -1)) << c.where << ": got " << got << " want " << want;
    }
}

// pointer-events none lets the point through to what lies below.
TEST_F(EventPick, PointerEventsNonePassesThroughToTheElementBelow) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<rect id=\"below\" x=\"0\" y=\"0\" width=\"200\" height=\"200\" fill=\"red\" pointer-events=\"all\"/>"
        "<rect id=\"glass\" x=\"50\" y=\"50\" width=\"100\" height=\"100\" fill=\"blue\" pointer-events=\"none\"/>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Pick(v, 100, 100), Id(v, "glass")) << "drawn on top";
    EXPECT_EQ(pelu_hit_test(v, 100, 100), Id(v, "below"));
}

}  // namespace
