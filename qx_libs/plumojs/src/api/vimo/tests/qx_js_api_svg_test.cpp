// The element bindings on a real UI library document: wrappers made on demand
// and kept while their view lives, the document searches, Element's tree walk
// and text, and the attribute properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/text/text_shaper.h"
#include "tests/support/qx_test_fonts.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// Filled by prv_observe, a plain function with no fixture pointer, which is why the list sits at
// namespace scope. It outlives a test, so Start() empties it and a test clears it again before
// looking for one particular message.
std::vector<std::string> g_console;
void prv_observe(uint32_t, const char* text) { g_console.push_back(text); }

// The class values are near misses of each other: a search for "b" must find "a b c" and "b" but
// neither "bb" nor "b-c". The rects inside g follow the top-level ones, so expected lists also fix
// document order.
const char* k_main =
    "<svg id=\"root\">"
    "<text id=\"t\" text-length=\"8\">abc</text>"
    "<rect id=\"r\" class=\"a b c\"/>"
    "<rect id=\"bb\" class=\"bb\"/>"
    "<rect id=\"bc\" class=\"b-c\"/>"
    "<rect id=\"b\" class=\"b\" x=\"7\"/>"
    "<g id=\"g\"><rect id=\"c1\"/><rect id=\"c2\"/><rect id=\"c3\"/></g>"
    "<image id=\"img\" href=\"a.png\"/>"
    "<animate id=\"an\" attributeName=\"x\" dur=\"1\"/>"
    "<text id=\"t2\" text-anchor=\"start\">x</text>"
    "</svg>";

class JsSvg : public EventTestEnv {
protected:
    void SetUp() override { EventTestEnv::SetUp(); }
    // Not part of SetUp, because each test picks its interface version before the context exists.
    // It opens the views but pushes none; a test pushes the one it wants as the current document.
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        QxTestJsEnv_Init();
        Qx_Plumoport_Console_SetObserver(prv_observe);
        tQxJContextOptions options = {};
        options.glue_context = ctx_;
        options.api_version = version;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        // Set only once creation has succeeded, so TearDown never destroys a context that was not
        // made.
        running_ = true;
        base_ = Open("/mnt/assets/base.view", "<svg id=\"base\"/>");
        main_ = Open("/mnt/assets/main.view", k_main);
        ASSERT_NE(main_, nullptr);
        // Drops whatever was logged while the context and the views were set up, leaving only the
        // test's own messages for Logged().
        g_console.clear();
    }
    void TearDown() override {
        // The context was given ctx_ of the base fixture, so it has to go before
        // EventTestEnv::TearDown. The observer is removed after it and still receives what the
        // shutdown logs.
        if (running_) Qx_JContext_Destroy();
        Qx_Plumoport_Console_SetObserver(nullptr);
        EventTestEnv::TearDown();
    }
    // The value's string form, or "throws: " and the thrown value's.
    std::string Eval(const std::string& source) {
        // The lambda writes to this local by reference, so the result depends on InLoop returning
        // only after the lambda has run.
        std::string out;
        InLoop([&] { out = QxTestJsEnv_Eval(source, "throws: "); });
        return out;
    }
    // Matches any part of a line, so a caller need not know what the logger puts before or after
    // the message.
    bool Logged(const std::string& part) {
        for (const std::string& l : g_console) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    PELUview* base_ = nullptr;
    // Holds k_main. Start() opens it without pushing it, so tests can decide what the view stack
    // looks like.
    PELUview* main_ = nullptr;
    // True while a script context exists. Code that destroys the context by hand must clear it, or
    // TearDown destroys it a second time.
    bool running_ = false;
};

// The binding count shows when wrappers come and go: 0 after the push, 1 after two lookups of the
// same element, and 0 again once the view is unbound.
TEST_F(JsSvg, WrappersAreMadeOnDemandAndFollowTheirView) {
    Start();
    ASSERT_EQ(0, document_push_view(main_));
    EXPECT_EQ(0u, plumo_assoc_count());
    // Variables declared with var stay global in the context, so d and a made here are used by the
    // later Eval calls.
    EXPECT_EQ("true", Eval("var d = require('document'); var a = d.getElementById('t'); a === d.getElementById('t')"));
    EXPECT_EQ(1u, plumo_assoc_count());
    EXPECT_EQ("true", Eval("a instanceof d.TextElement && d.getElementById('r') instanceof d.RectElement && "
                           "d.getElementById('g') instanceof d.GroupElement && "
                           "d.getElementById('r') instanceof d.GraphicsElement && "
                           "d.getElementById('an') instanceof d.AnimateElement"));
    EXPECT_EQ("null", Eval("d.getElementById('nope')"));
    EXPECT_EQ("true", Eval("require('document') === d"));
    // Elements take listeners through EventTarget.
    EXPECT_EQ("true", Eval("a instanceof EventTarget && typeof a.addEventListener === 'function'"));
    // The view goes: its bindings go, the wrappers stay objects without an element.
    InLoop([&] { plumo_assoc_unbind_view(main_); });
    EXPECT_EQ(0u, plumo_assoc_count());
    // Text, an attribute and the tree walk are tried one by one, as each must notice the missing
    // element.
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("a.text"));
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("a.x"));
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("a.firstChild"));
    // Looked up again, the element gets a new wrapper.
    EXPECT_EQ("false", Eval("a === d.getElementById('t')"));
}

TEST_F(JsSvg, TextOfTextElementsOnly) {
    Start();
    ASSERT_EQ(0, document_push_view(main_));
    EXPECT_EQ("abc", Eval("var d = require('document'); var t = d.getElementById('t'); t.text"));
    // Writes through one name and reads through the other, so text and textContent have to share
    // the same buffer.
    EXPECT_EQ("hi", Eval("t.text = 'hi'; t.textContent"));
    EXPECT_EQ("throws: Error: text is only available for text(area) elements!", Eval("d.getElementById('r').text"));
    EXPECT_EQ("throws: Error: text is only available for text(area) elements!",
              Eval("d.getElementById('r').text = 'x'"));
    uint32_t capacity = 0;
    // The size comes from the element's own record instead of the text-length in k_main, so the
    // lengths built below follow what the library really reserved.
    InLoop([&] { capacity = pelu_rd16(Rec(main_, "t") + PELU_TEXT_CAPACITY); });
    // Guards the unsigned subtractions below: with a capacity of 0 or 1, capacity - 2 would wrap
    // round to a huge string length.
    ASSERT_GE(capacity, 4u);
    // Longer than the buffer: capacity - 1 bytes, cut back to whole characters.
    std::string ascii(capacity + 5, 'z');
    g_console.clear();
    // With a capacity of 8, for example, 13 letters are written and 7 come back.
    EXPECT_EQ(std::string(capacity - 1, 'z'), Eval("t.text = '" + ascii + "'; t.text"));
    EXPECT_TRUE(Logged("New element text larger than buffer!"));
    // A two-byte character straddling the cut is dropped whole.
    std::string lead(capacity - 2, 'y');
    // With a capacity of 8 the input is six 'y' and two characters of two bytes, 10 bytes in all.
    // The cut at 7 bytes would split the first of them, so only the six 'y' remain.
    EXPECT_EQ(lead, Eval("t.text = '" + lead + "\\u00e9\\u00e9'; t.text"));
}

TEST_F(JsSvg, Searches) {
    Start();
    ASSERT_EQ(0, document_push_view(main_));
    // Searches on g cover g and what lies under it: it finds itself and c2 by id, but gives null
    // for t, which is outside. A missing id gives null, while walking past the last sibling, below
    // a leaf or above the root gives undefined. Class and tag searches without a match give an
    // empty array, which ids() turns into an empty string.
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"ids(d.getElementsByClassName('b'))", "r,b"},
        {"ids(d.getElementsByClassName('bb'))", "bb"},
        {"ids(d.getElementsByClassName('zz'))", ""},
        {"ids(d.getElementsByTagName('rect'))", "r,bb,bc,b,c1,c2,c3"},
        {"ids(d.getElementsByTagName('text'))", "t,t2"},
        {"ids(d.getElementsByTagName('path'))", ""},
        {"ids(g.getElementsByTagName('rect'))", "c1,c2,c3"},
        {"ids(g.children)", "c1,c2,c3"},
        {"g.getElementById('g') === g", "true"},
        {"g.getElementById('c2').id", "c2"},
        {"g.getElementById('t')", "null"},
        {"g.firstChild.id + ',' + g.firstChild.nextSibling.id", "c1,c2"},
        {"g.firstChild.nextSibling.nextSibling.nextSibling", "undefined"},
        {"g.children[1] === g.firstChild.nextSibling", "true"},
        {"g.parent.id", "root"},
        {"g.parent.parent", "undefined"},
        {"d.getElementById('c1').firstChild", "undefined"},
        {"g.appendChild(1)",
         "throws: TypeError: Argument at index 0 is invalid: Could not find child element to append."},
        {"g.appendChild()", "throws: TypeError: Method expects only one argument."},
    };
    // Eval hands back text only, so ids() flattens a result array into one string that shows both
    // the members and their order. It must run before the loop, since the cases use d, g and ids.
    Eval(
        "var d = require('document'); var g = d.getElementById('g');"
        "function ids(a) { return a.map(function (e) { return e.id; }).join(','); }");
    // The cases share one context and one tree. That works in any order because the only calls
    // that could change the tree, the two appendChild rows, are expected to throw.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    }
}

// appendChild copies a subtree into a view the UI library lets edit.
TEST_F(JsSvg, AppendChildCopiesTheSubtree) {
    Start();
    ASSERT_EQ(0, document_push_view(main_));
    Eval(
        "var d = require('document'); var g = d.getElementById('g');"
        "function ids(a) { return a.map(function (e) { return e.id; }).join(','); }");
    // With the flag off the append must fail and leave the tree alone. The lists checked further
    // down would show an additional "t" if the refused call had added one.
    main_->flags_b &= ~PELU_VIEW_B_EDITABLE;
    EXPECT_EQ("throws: Error: Failed to append child element.", Eval("g.appendChild(d.getElementById('t'))"));
    main_->flags_b |= PELU_VIEW_B_EDITABLE;
    // Wrappers of elements behind the copy still reach their own elements.
    Eval("var img = d.getElementById('img'); var t2 = d.getElementById('t2');");
    // The returned wrapper is the copy: it carries the text and id of the original, sits last
    // among the children of g, and has g as its parent.
    EXPECT_EQ(
        "abc,c1,c2,c3,t,true",
        Eval("var n = g.appendChild(d.getElementById('t')); n.text + ',' + ids(g.children) + ',' + (n.parent === g)"));
    // Two elements now share the id "t". In document order they are the original, the copy inside
    // g, and then t2, which comes after g.
    EXPECT_EQ("t,t,t2", Eval("ids(d.getElementsByTagName('text'))"));
    // A lookup of the duplicated id does not give the copy, so the returned wrapper n is the way
    // to reach it.
    EXPECT_EQ("false", Eval("n === d.getElementById('t')"));
    // Checks identity as well as content: the wrappers taken before the append must be the very
    // ones a new lookup returns.
    EXPECT_EQ("img,a.png,t2,x,true,true", Eval("[img.id, img.href, t2.id, t2.text, img === d.getElementById('img'),"
                                               " t2 === d.getElementById('t2')].join(',')"));
}

TEST_F(JsSvg, Attributes) {
    Start();
    ASSERT_EQ(0, document_push_view(main_));
    Eval(
        "var d = require('document'); var r = d.getElementById('r'); var b = d.getElementById('b');"
        "var an = d.getElementById('an'); var t2 = d.getElementById('t2'); var img = d.getElementById('img');");
    // The two strings stand on either side of the length limit and use different letters. The
    // 96-character write is expected to leave the 95 'h' in place; a write that was shortened
    // instead would read back as 'k'.
    std::string href95(95, 'h');
    std::string href96(96, 'k');
    // The members own their strings because some rows are joined at run time, and a pointer into
    // such a temporary would dangle. Rows run in order on the same elements and some rely on
    // earlier ones: textAnchor is still "middle" after the rejected 'left'. Writing id is ignored
    // without an error, while a wrong type or word throws.
    struct Case {
        std::string expression;
        std::string expected;
    } cases[] = {
        {"r.x", "undefined"},
        {"b.x", "7"},
        {"r.x = 12; r.x", "12"},
        {"r.x = undefined; r.x", "undefined"},
        {"r.id = 'other'; r.id", "r"},
        {"r.class", "a b c"},
        {"an.dur = 2.5; an.dur", "2.5"},
        {"an.repeatCount = 'indefinite'; an.repeatCount", "indefinite"},
        {"an.repeatCount = 3; an.repeatCount", "3"},
        {"an.repeatCount = 'forever'",
         "throws: TypeError: Cannot set property to 'forever'. Invalid value: Expected 'indefinite'."},
        {"an.repeatCount = true",
         "throws: TypeError: Cannot set property to 'true': Unexpected type. Expected a Number or string"},
        {"an.dur = 'x'", "throws: TypeError: Cannot set property to 'x': Unexpected type. Expected a Number"},
        {"t2.textAnchor", "start"},
        {"t2.textAnchor = 'middle'; t2.textAnchor", "middle"},
        {"t2.textAnchor = 'left'", "throws: TypeError: Cannot set property to 'left'. Invalid value: Invalid arg"},
        {"t2.textAnchor", "middle"},
        {"img.href", "a.png"},
        {"img.href = '" + href95 + "'; img.image", href95},
        {"img.href = '" + href96 + "'; img.href", href95},
        {"'x' in d.getElementById('root').__proto__.__proto__", "false"},
        {"typeof an.from", "undefined"},
        {"typeof r.animate", "function"},
        {"r.animate('nosuchevent')", "undefined"},
        {"r.animate('enable')", "undefined"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    }
    // dur is stored in milliseconds.
    InLoop([&] {
        // Fetches the global variable an from the script as an engine value. The test owns that
        // reference and gives it back with Qx_JsEngine_Release below.
        tQxJsValue an = Qx_JsEngine_Eval("an", 2, "t.js");
        tQxPlumoElemAssoc* binding = plumo_element_from_object(an);
        ASSERT_NE(binding, nullptr);
        int32_t raw = 0;
        EXPECT_TRUE(plumo_attr_read(binding, 0xA19, &raw));
        // The last write that succeeded was an.dur = 2.5, since the later 'x' threw, so the stored
        // value is 2.5 * 1000 = 2500.
        EXPECT_EQ(2500, raw);
        Qx_JsEngine_Release(an);
    });
}

// One context per case: the gates are read when the classes are built.
struct tGateCase {
    tQxJsApiVersion version;
    const char* expression;
    const char* expected;
};

class JsSvgGates : public JsSvg, public ::testing::WithParamInterface<tGateCase> {};

TEST_P(JsSvgGates, MembersFollowTheInterfaceVersion) {
    const tGateCase& c = GetParam();
    Start(c.version);
    ASSERT_EQ(0, document_push_view(main_));
    EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression << " at " << c.version.major << "." << c.version.minor;
}

// Rows come in pairs, one version without a member and a later one with it. Using typeof lets a
// missing member be reported as "undefined" instead of throwing. The class rows differ in another
// way: at 5.0.0 the write has no effect and the old value is read back, at 5.1.0 it takes hold.
INSTANTIATE_TEST_SUITE_P(
    Versions, JsSvgGates,
    ::testing::Values(
        tGateCase{{1, 0, 0, ""}, "typeof require('document').TextAreaElement", "undefined"},
        tGateCase{{2, 0, 0, ""}, "typeof require('document').TextAreaElement", "function"},
        tGateCase{{4, 0, 0, ""}, "typeof require('document').location", "undefined"},
        tGateCase{{5, 0, 0, ""}, "typeof require('document').location.pathname", "string"},
        tGateCase{{5, 0, 0, ""}, "typeof require('document').history", "undefined"},
        tGateCase{{7, 0, 0, ""}, "require('document').history.length", "1"},
        tGateCase{{5, 0, 0, ""}, "typeof require('document').getElementById('g').children", "undefined"},
        tGateCase{{5, 1, 0, ""}, "require('document').getElementById('g').children.length", "3"},
        tGateCase{{5, 0, 0, ""}, "var r = require('document').getElementById('r'); r.class = 'q'; r.class", "a b c"},
        tGateCase{{5, 1, 0, ""}, "var r = require('document').getElementById('r'); r.class = 'q'; r.class", "q"},
        tGateCase{{7, 0, 0, ""}, "require('document').default === undefined", "true"},
        tGateCase{{7, 1, 0, ""}, "require('document').default === require('document')", "true"}));

TEST_F(JsSvg, HistoryGoStaysInsideTheStack) {
    Start({7, 0, 0, ""});
    PELUview* second = Open("/mnt/assets/b.view", "<svg id=\"second\"><rect id=\"s\"/></svg>");
    ASSERT_EQ(0, document_push_view(main_));
    // The second push makes index 1 current in a stack of two, the starting point for every move
    // below.
    ASSERT_EQ(0, document_push_view(second));
    Eval("var d = require('document'); var h = d.history;");
    EXPECT_EQ("2", Eval("h.length"));
    EXPECT_EQ("throws: RangeError: setting view index. (error 2)", Eval("h.go(9)"));
    // The nearest step that must fail: from index 1 it leads to index 2, while the stack ends at
    // 1. A refused move leaves the current view as it was, which the next check confirms.
    EXPECT_EQ("throws: RangeError: setting view index. (error 2)", Eval("h.go(1)"));
    EXPECT_EQ(second, Qx_JsAPI_Document_GetCurrentView());
    EXPECT_EQ("undefined", Eval("h.go(0)"));
    EXPECT_EQ("s", Eval("d.getElementById('s').id"));
    // Going back moves the current index and keeps the later view on the stack; the forward() call
    // at the end can return to it only for that reason.
    EXPECT_EQ("undefined", Eval("h.back()"));
    EXPECT_EQ(main_, Qx_JsAPI_Document_GetCurrentView());
    // Element lookups follow the current view, so an id that belongs to the other stacked view is
    // not found.
    EXPECT_EQ("null", Eval("d.getElementById('s')"));
    EXPECT_EQ("/mnt/assets/main.view", Eval("d.location.pathname"));
    EXPECT_EQ("undefined", Eval("h.forward()"));
    EXPECT_EQ(second, Qx_JsAPI_Document_GetCurrentView());
}

}  // namespace

namespace {

// The back action: the back key ends the application with every view still
// stacked; the back step pops one view at a time and the last one ends it.
TEST_F(JsSvg, BackKeyEndsAtOnceBackStepPopsOneView) {
    Start({7, 0, 0, ""});
    PELUview* second = Open("/mnt/assets/b.view", "<svg id=\"second\"><rect id=\"s\"/></svg>");
    ASSERT_EQ(0, document_push_view(main_));
    ASSERT_EQ(0, document_push_view(second));
    // The wrapper is made before the step, so that the read after it shows that popping a view
    // also cuts off its wrappers.
    Eval("var s = require('document').getElementById('s');");
    // Both flags start at the opposite of what is expected, so the checks fail if the call does
    // not set them.
    bool prevented = true;
    bool remains = false;
    InLoop([&] { remains = Qx_JsAPI_Document_BackStep(&prevented); });
    EXPECT_TRUE(remains);
    EXPECT_FALSE(prevented);
    EXPECT_EQ(main_, Qx_JsAPI_Document_GetCurrentView());
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("s.id"));
    // Popping one view leaves main_ on the stack, so the application keeps running.
    EXPECT_EQ(static_cast<uint32_t>(kqx_plumojs_state_running), Qx_JContext_GetState());

    bool ending = false;
    // Here true means the application is ending, the reverse of BackStep, where true means a view
    // remains.
    InLoop([&] { ending = Qx_JsAPI_Document_Back(0); });
    EXPECT_TRUE(ending);
    EXPECT_EQ(1u, Qx_JsAPI_Document_GetViewCount());  // the back key pops nothing
    EXPECT_EQ(static_cast<uint32_t>(kqx_plumojs_state_exiting), Qx_JContext_GetState());

    // Taking the step form removes the one view left, so the count drops to 0 and the call again
    // reports the end.
    InLoop([&] { ending = Qx_JsAPI_Document_Back(1); });
    EXPECT_TRUE(ending);
    EXPECT_EQ(0u, Qx_JsAPI_Document_GetViewCount());
}

}  // namespace

namespace {

// Several elements are there for one edge each: "plain" has no transform and shows the default
// scale of 1, "pct" has a percentage as its x offset, "mirrored" sits under a negative scale and
// gets no box, and "in" is a rect handed to transform constructors that accept only groups.
const char* k_graphics =
    "<svg id=\"groot\">"
    "<rect id=\"box\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"#FF0000\" opacity=\"0.5\"/>"
    "<text id=\"tx\" font-size=\"20\" text-length=\"40\">a</text>"
    "<gradientRect id=\"gr\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" gradient-type=\"linear\"/>"
    "<line id=\"ln\" x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" stroke-width=\"2\"/>"
    "<g id=\"grp\" transform=\"translate(5,6)\"><rect id=\"in\"/></g>"
    "<g id=\"plain\"/>"
    "<g id=\"pct\" transform=\"translate(10%,6)\"/>"
    "<g transform=\"scale(-1,1)\"><rect id=\"mirrored\" x=\"10\" y=\"20\" width=\"30\" height=\"40\"/></g>"
    "</svg>";

struct tGraphicsCase {
    tQxJsApiVersion version;
    // Runs in a context of its own, so a row may write a property and read it back without
    // disturbing the others. The names d and e() are defined before it.
    const char* expression;
    // Compared with the text form of the result. Joining an array turns undefined into nothing, so
    // a box with four missing fields reads ",,,".
    const char* expected;
};

class JsSvgGraphics : public JsSvg, public ::testing::WithParamInterface<tGraphicsCase> {};

TEST_P(JsSvgGraphics, Members) {
    const tGraphicsCase& c = GetParam();
    Start(c.version);
    // Only this view is pushed, so e() searches k_graphics and not the main view that Start()
    // opened.
    PELUview* g = Open("/mnt/assets/g.view", k_graphics);
    ASSERT_EQ(0, document_push_view(g));
    Eval("var d = require('document'); function e(id) { return d.getElementById(id); }");
    EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
}

// Many rows write a value out of range and read back what was kept: opacity 1.5 becomes 1, font
// size -3 becomes 0, stroke width 40 becomes 32, offset 12.7 becomes 12, and angles wrap, -90 to
// 270 and 720 to 0. Fill is a number at 5.0.0 and a string at 8.2.0. As a signed 32-bit number
// 0xFF00FF00 is 4278255360 - 4294967296 = -16711936; the >>> 0 in other rows turns such a value
// back to unsigned before it is printed in hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsSvgGraphics,
    ::testing::Values(
        tGraphicsCase{
            {8, 2, 0, ""},
            "var b = e('box').getBBox(); [b.x, b.y, b.width, b.height, b.left, b.top, b.right, b.bottom].join(',')",
            "10,20,30,40,10,20,40,60"},
        tGraphicsCase{{8, 2, 0, ""}, "e('box').getBBox() instanceof d.DOMRect", "true"},
        tGraphicsCase{{8, 2, 0, ""}, "e('box').style.fill", "#FF0000"},
        tGraphicsCase{{5, 0, 0, ""}, "e('box').style.fill === 0xFF0000", "true"},
        // Below 6.0.0 the number is the colour's signed 32-bit form, alpha included.
        tGraphicsCase{{5, 0, 0, ""}, "var s = e('box').style; s.fill = 0xFF00FF00; s.fill", "-16711936"},
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('box').style; s.fill = '#00FF00'; s.fill", "#00FF00"},
        tGraphicsCase{{8, 2, 0, ""}, "e('box').style.opacity", "0.5"},
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('box').style; s.display = 'none'; s.display", "none"},
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('tx').style; s.fontSize = -3; s.fontSize", "0"},
        tGraphicsCase{{8, 2, 0, ""}, "e('box').style.fontSize", "undefined"},
        tGraphicsCase{{8, 2, 0, ""}, "e('ln').style.strokeWidth", "2"},
        tGraphicsCase{{8, 2, 0, ""}, "e('gr').gradient.type", "linear"},
        tGraphicsCase{{8, 2, 0, ""}, "var g = e('gr').gradient; g.type = 'conic'; g.type", ""},
        tGraphicsCase{{8, 2, 0, ""}, "var o = e('gr').gradient.opacity; o.o1 = 1.5; o.o1", "1"},
        tGraphicsCase{{8, 2, 0, ""}, "typeof e('box').gradient", "undefined"},
        tGraphicsCase{{8, 2, 0, ""}, "e('tx').textOverflowing", "false"},
        tGraphicsCase{{8, 2, 0, ""}, "var t = e('grp').groupTransform; t === e('grp').groupTransform", "true"},
        tGraphicsCase{{8, 2, 0, ""}, "var t = e('grp').groupTransform; t.translate.x + ',' + t.translate.y", "5,6"},
        tGraphicsCase{{8, 2, 0, ""}, "var t = e('grp').groupTransform; t.translate.x = 12.7; t.translate.x", "12"},
        tGraphicsCase{{8, 2, 0, ""}, "e('plain').groupTransform.scale.x", "1"},
        tGraphicsCase{{8, 2, 0, ""}, "var r = e('plain').groupTransform.rotate; r.angle = -90; r.angle", "270"},
        tGraphicsCase{{8, 2, 0, ""}, "var r = e('plain').groupTransform.rotate; r.angle = 720; r.angle", "0"},
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('grp').groupTransform.scale; s.y = 2.5; s.y", "2.5"},
        tGraphicsCase{{8, 2, 0, ""},
                      "var T = e('grp').groupTransform.translate.constructor; new T(e('in')).x",
                      "throws: TypeError: Improper backing SVG element for transform"},
        tGraphicsCase{{8, 2, 0, ""},
                      "var T = e('grp').groupTransform.rotate.constructor; new T(e('in')).angle = 3",
                      "throws: TypeError: Improper backing SVG element for transform"},
        tGraphicsCase{{8, 2, 0, ""},
                      "var T = e('grp').groupTransform.scale.constructor; new T(5)",
                      "throws: Error: Tried to operate on a nonexistent element."},
        tGraphicsCase{{8, 2, 0, ""},
                      "var x = Object.getOwnPropertyDescriptor(e('grp').groupTransform.translate.__proto__,"
                      " 'x').get; x.call({})",
                      "throws: TypeError: Improper backing SVG element for transform"},
        tGraphicsCase{{8, 2, 0, ""}, "var p = e('pct').groupTransform.translate; p.x + ',' + p.y", "0,6"},
        // A box the library cannot give has no fields.
        tGraphicsCase{
            {8, 2, 0, ""}, "var b = e('mirrored').getBBox(); [b.x, b.width, b.left, b.bottom].join(',')", ",,,"},
        tGraphicsCase{
            {8, 2, 0, ""}, "var b = e('mirrored').getBBox(); b.x === undefined && b.right === undefined", "true"},
        tGraphicsCase{{8, 2, 0, ""},
                      "var x = Object.getOwnPropertyDescriptor(d.DOMRect.prototype, 'x').get; x.call({})",
                      "undefined"},
        // Colours keep their channels through a write and a read.
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('box').style; s.fill = '#0000FF'; s.fill", "#0000FF"},
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('box').style; s.fill = 'inherit'; s.fill", "inherit"},
        tGraphicsCase{
            {5, 0, 0, ""}, "var s = e('box').style; s.fill = 0x12345678; (s.fill >>> 0).toString(16)", "12345678"},
        tGraphicsCase{{5, 0, 0, ""}, "'strokeWidth' in e('ln').style", "false"},
        tGraphicsCase{{5, 1, 0, ""}, "'strokeWidth' in e('ln').style", "true"},
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('ln').style; s.strokeWidth = 40; s.strokeWidth", "32"},
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('box').style; s.visibility = 'hidden'; s.visibility", "hidden"},
        tGraphicsCase{{8, 2, 0, ""},
                      "var s = e('tx').style; s.fontWeight = 'bold'; s.textDecoration = 'underline';"
                      " s.fontWeight + ',' + s.textDecoration",
                      "bold,underline"},
        tGraphicsCase{{8, 2, 0, ""}, "var s = e('tx').style; s.fontFamily = 'Serif-Bold'; s.fontFamily", "Serif-Bold"},
        tGraphicsCase{{8, 2, 0, ""}, "e('box').style.fontFamily", "undefined"},
        tGraphicsCase{{8, 2, 0, ""}, "var g = e('gr').gradient; g.type = 'radial'; g.type", "radial"},
        tGraphicsCase{{8, 2, 0, ""},
                      "var c = e('gr').gradient.colors; c.c1 = '#0000FF'; (c.c1 >>> 0).toString(16)",
                      "ffff0000"}));

// Text measuring on the resource fonts.
class JsSvgText : public JsSvg {
protected:
    void SetUp() override {
        QxTestFonts_Install();
        ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
        // The locale is four letters packed into 32 bits with the first in the highest byte, so
        // "enus" becomes 0x656E7573.
        ASSERT_EQ(Qx_Gui_Font_SetLocale(('e' << 24) | ('n' << 16) | ('u' << 8) | 's'), kqx_ok);
        JsSvg::SetUp();
        // The font and shaper contexts need ctx_ from the base fixture, so they are filled in only
        // after JsSvg::SetUp has run.
        fonts_.glue = ctx_;
        shaper_.glue = ctx_;
        ASSERT_EQ(create_fonts(&fonts_), 0);
        glueSetFontContext(ctx_, &fonts_);
        glueSetShaperContext(ctx_, &shaper_);
        install_text_shaper(&host_);
    }
    void TearDown() override {
        // The views' text layouts use the fonts, and the shaper the glue context.
        if (running_) Qx_JContext_Destroy();
        // Keeps JsSvg::TearDown, called further down, from destroying the context again.
        running_ = false;
        // Asks for the first view anew on each round, because the one just handled has been
        // deleted and cannot be used to step to the next.
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = pelu_first_view(ctx_)) delete_svgml(v);
        remove_text_shaper(&host_);
        delete_fonts(&fonts_);
        // The glue context holds pointers to members of this fixture, so they are cleared before
        // the members go away.
        glueSetFontContext(ctx_, nullptr);
        glueSetShaperContext(ctx_, nullptr);
        JsSvg::TearDown();
        // Comes last, mirroring SetUp, where the font system is started before the base fixture.
        Qx_Gui_FontDestroy();
    }
    PELUfontContext fonts_ = {};
    PELUshaperContext shaper_ = {};
};

// "long" is far wider than its width of 30 and must overflow, while "tx" sets no width. Neither
// names a font; the family stands on the root.
const char* k_texts =
    "<svg id=\"troot\" font-family=\"Barlow\">"
    "<text id=\"tx\" x=\"0\" y=\"50\" font-size=\"20\" text-length=\"40\">Ag</text>"
    "<text id=\"long\" x=\"0\" y=\"100\" width=\"30\" font-size=\"20\" text-length=\"40\">a text far too long</text>"
    "</svg>";

// The text element's box starts at the top of its line from interface 2.0.0
// on: its y is raised by the font's third metric less its first.
TEST_F(JsSvgText, TextBoxTopFromInterface2) {
    int32_t y[2] = {};
    const tQxJsApiVersion versions[2] = {{1, 0, 0, ""}, {2, 0, 0, ""}};
    int32_t first = 0, second = 0, third = 0;
    // The version is fixed when a context is created, so comparing two versions takes two
    // contexts, one after the other.
    for (int i = 0; i < 2; i++) {
        Start(versions[i]);
        PELUview* g = Open("/mnt/assets/t" + std::to_string(i) + ".view", k_texts);
        ASSERT_EQ(0, document_push_view(g));
        // Relies on y being printed as a number; std::stoi throws on "undefined" or on an error
        // text.
        y[i] = std::stoi(Eval("require('document').getElementById('tx').getBBox().y"));
        auto off = static_cast<uint32_t>(Find(g, "tx"));
        InLoop([&] {
            // The metrics are asked for with the element's own family, size and style, so the
            // expected shift follows the font in use and no pixel count is written into the test.
            ASSERT_EQ(0, get_font_metrics(glueGetFontContext(ctx_), get_svgml_font_family(g, off),
                                          static_cast<uint32_t>(get_svgml_font_size(g, off)),
                                          get_svgml_text_style_flags(g, off), &first, &second, &third));
        });
        // Ends the first context so that the next Start() can create another. The flag is cleared
        // for the sake of TearDown.
        Qx_JContext_Destroy();
        running_ = false;
    }
    // If the two metrics were equal the expected shift would be 0, and the next check would pass
    // even with no difference between the versions.
    EXPECT_NE(third, first);
    EXPECT_EQ(y[0] + std::abs(third - first), y[1]);
}

TEST_F(JsSvgText, OverflowFollowsTheText) {
    Start();
    PELUview* g = Open("/mnt/assets/t.view", k_texts);
    ASSERT_EQ(0, document_push_view(g));
    Eval("var d = require('document'); var t = d.getElementById('long');");
    EXPECT_EQ("true", Eval("t.textOverflowing"));
    // The answer must be worked out from the current text: the same wrapper reported true just
    // before the shorter text was written.
    EXPECT_EQ("false", Eval("t.text = 'a'; t.textOverflowing"));
    EXPECT_EQ("false", Eval("d.getElementById('tx').textOverflowing"));
}

// Style objects and transform parts reach their element through its wrapper:
// once the view is gone they report the element missing.
TEST_F(JsSvg, StyleAndTransformOutliveTheirView) {
    Start();
    PELUview* g = Open("/mnt/assets/g.view", k_graphics);
    ASSERT_EQ(0, document_push_view(g));
    // Only the style, the rotate part and the gradient's opacity part are kept in variables; the
    // element wrappers they came from are not.
    Eval(
        "var d = require('document'); var s = d.getElementById('box').style;"
        "var r = d.getElementById('grp').groupTransform.rotate; var o = d.getElementById('gr').gradient.opacity;");
    // Shows that the objects work while the view is bound: 0.5 comes from the markup, and the
    // angle is 0 because grp has only a translate.
    EXPECT_EQ("0.5,0", Eval("s.opacity + ',' + r.angle"));
    InLoop([&] { plumo_assoc_unbind_view(g); });
    // No script variable names the element wrappers any more, so a collection here checks that the
    // kept objects can still tell that their element is missing.
    InLoop([&] { Qx_JsEngine_CollectGarbage(); });
    // Writes are tried beside reads, since a setter has to reach the element too and must fail
    // with the same error.
    for (const char* expression : {"s.opacity", "s.opacity = 1", "s.fill", "r.angle", "r.angle = 3", "o.o1"}) {
        EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval(expression)) << expression;
    }
    // Not a style object at all: nothing to read.
    EXPECT_EQ("undefined", Eval("Object.getOwnPropertyDescriptor(s.__proto__, 'opacity').get.call({})"));
}

}  // namespace
