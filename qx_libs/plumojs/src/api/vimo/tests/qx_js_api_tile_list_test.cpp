// The tile list bindings on the product's tile list widget: the class of each
// list and item by the markup, the options of the list and item methods (a
// recording table over the widget's operations), the virtual list's delegate,
// and the list events.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/api/vimo/widgets/tile_list.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// ---- markup ----

std::string Tile(const std::string& id, const char* type = "tile-list-item", int32_t height = 100) {
    return "<use id=\"" + id + "\" type=\"" + type + "\" data-size=\"128\" x=\"0\" y=\"0\" width=\"336\" height=\"" +
           std::to_string(height) + "\"><text id=\"" + id + "-label\" text-length=\"16\">x</text></use>";
}

std::string Pool(const std::string& id, int spares, const std::string& tiles = "row") {
    std::string s = "<use id=\"" + id + "\" type=\"tile-list-pool\" data-size=\"16\">";
    for (int i = 0; i < spares; ++i) s += Tile(tiles + "-" + std::to_string(i));
    return s + "</use>";
}

std::string List(const std::string& id, const std::string& inner) {
    return "<use id=\"" + id +
           "\" type=\"tile-list\" system-events=\"all\" pointer-events=\"all\" data-size=\"352\" x=\"0\" y=\"0\" "
           "width=\"336\" height=\"336\">" +
           inner + "</use>";
}

std::string Var(const char* id, int32_t value) {
    return std::string("<var id=\"") + id + "\" value=\"" + std::to_string(value) + "\"/>";
}

// A plain list with items and two pools, a virtual list with a pool of rows, a
// list whose "virtual" var is 0, and a rect and an item outside any list.
std::string MainView() {
    return "<svg id=\"root\">" +
           List("plain", Tile("head", "tile-list-header", 40) + Tile("a") + Tile("b") +
                             Tile("foot", "tile-list-footer", 40) + Pool("empty", 0) + Pool("spare", 1, "spare")) +
           List("virt", Var("virtual", 1) + Pool("row", 8)) + List("zero", Var("virtual", 0) + Tile("z")) +
           "<rect id=\"r\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>" + Tile("loose") + "</svg>";
}

// What the host does with the library's view callback: the code's kind to the
// router (select and the first load pass are the library's own).
int32_t prv_route(PELUview* view, uint32_t element, void*, int64_t, uint32_t code, int64_t value, int64_t first,
                  int64_t second) {
    uint32_t kind = Qx_JsAPI_Events_KindOfCode(code);
    if (kind == kQxSvgEventNone || kind == kqx_svg_ev_select || (kind == kqx_svg_ev_load && second == 1)) return 0;
    Qx_JsAPI_Events_OnUiEvent(view, static_cast<int32_t>(element), kind, value, first, second);
    return 0;
}

std::string prv_read(const char* path) {
    std::string out;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

std::vector<std::string> g_console;
void prv_observe(uint32_t, const char* text) { g_console.push_back(text); }

// ---- the recording table ----

std::vector<std::string> g_calls;

void prv_record(const char* op, int32_t alignment, uint32_t flags) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d 0x%x", op, alignment, flags);
    g_calls.emplace_back(line);
}
int32_t prv_insert(PELUview*, int32_t, int32_t, int32_t, int32_t alignment, uint32_t flags) {
    prv_record("insert", alignment, flags);
    return 0;
}
int32_t prv_recycle(PELUview*, int32_t, int32_t, uint32_t flags) {
    prv_record("recycle", 0, flags);
    return 0;
}
int32_t prv_align(PELUview*, int32_t, int32_t, int32_t alignment, uint32_t flags) {
    prv_record("align", alignment, flags);
    return 0;
}
int32_t prv_hide(PELUview*, int32_t, int32_t, uint32_t flags) {
    prv_record("hide", 0, flags);
    return 0;
}
int32_t prv_show(PELUview*, int32_t, int32_t, int32_t alignment, uint32_t flags) {
    prv_record("show", alignment, flags);
    return 0;
}

class JsTileList : public WidgetTestEnv {
protected:
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        QxTestJsEnv_Init();
        Qx_Plumoport_Console_SetObserver(prv_observe);
        tQxJContextOptions options = {};
        options.glue_context = ctx_;
        options.api_version = version;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
        Markup("/mnt/sysassets/widgets/widgets_backswipe.defs", prv_read(QX_TEST_BACKSWIPE_DEFS));
        Open("/mnt/assets/base.view", "<svg id=\"base\"/>");
        // The main view's load pushes it: the document's first view.
        Markup("/mnt/assets/main.view", MainView());
        ASSERT_EQ(pelu_event_enter_actions(ctx_), 1);
        main_ = pelu_construct_view(nullptr, ctx_, "/mnt/assets/main.view", 336, 336, PELU_BUILD_INITIAL, nullptr,
                                    prv_route, nullptr);
        ASSERT_NE(main_, nullptr);
        main_->flags_b |= PELU_VIEW_WAITS_READ;
        pelu_event_leave_actions(ctx_, Now());
        ASSERT_EQ(main_, Qx_JsAPI_Document_GetCurrentView());
        Eval("var d = require('document'); function e(id) { return d.getElementById(id); }");
        g_console.clear();
    }
    void Record() {
        recording_ = *Qx_JsAPI_TileList_WidgetOps();
        recording_.insert_item = prv_insert;
        recording_.recycle_item = prv_recycle;
        recording_.align_item = prv_align;
        recording_.hide_item = prv_hide;
        recording_.show_item = prv_show;
        Qx_JsAPI_TileList_SetOps(&recording_);
        g_calls.clear();
    }
    void TearDown() override {
        Qx_JsAPI_TileList_SetOps(nullptr);
        if (running_) Qx_JContext_Destroy();
        Qx_Plumoport_Console_SetObserver(nullptr);
        WidgetTestEnv::TearDown();
    }
    std::string Eval(const std::string& source) {
        std::string out;
        InLoop([&] { out = QxTestJsEnv_Eval(source, "throws: "); });
        return out;
    }
    PELUview* main_ = nullptr;
    bool running_ = false;
    tQxPlumoTileListOps recording_ = {};
};

TEST_F(JsTileList, ClassesFollowTheVirtualVar) {
    Start();
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"e('plain') instanceof d.TileList && e('plain') instanceof d.ContainerElement", "true"},
        {"e('virt') instanceof d.VirtualTileList && !(e('virt') instanceof d.TileList)", "true"},
        {"e('zero') instanceof d.TileList", "true"},
        {"e('a') instanceof d.TileListItem && e('head') instanceof d.TileListItem && e('foot') instanceof d.TileListItem",
         "true"},
        {"e('row-0') instanceof d.VirtualTileListItem", "true"},
        {"e('z') instanceof d.TileListItem && e('loose') instanceof d.TileListItem", "true"},
        {"e('a-label') instanceof d.TextElement", "true"},
        // The accessors are the wrapper's own, and enumerable.
        {"Object.keys(e('plain')).join(',')", "length"},
        {"Object.keys(e('virt')).sort().join(',')", "firstVisibleTile,lastVisibleTile,length"},
        {"e('plain').length", "4"},
        {"var p = e('plain'); p.length = 9; p.length", "4"},
        {"typeof e('plain').updateTile + typeof e('virt').insert + typeof e('virt').redraw",
         "undefinedundefinedfunction"},
        {"typeof e('row-0').remove + typeof e('row-0').align", "undefinedfunction"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    }
}

// The flags and alignment each member hands the widget, and the errors of its
// arguments and options.
TEST_F(JsTileList, OptionsReachTheWidget) {
    Start();
    Record();
    Eval("var list = e('plain'); var tile = e('a'); var item = e('b'); var v = e('row-0');");
    struct Case {
        const char* expression;
        const char* expected;
        const char* call;  // "" for none
    } cases[] = {
        {"list.insert(tile, 0, {alignment: 'top', animate: false})", "undefined", "insert 1 0x2"},
        {"list.insert(tile, 0)", "undefined", "insert 2 0x10000"},
        {"list.insert(tile, 3, {redraw: false})", "undefined", "insert 2 0x30000"},
        {"list.insert(tile, 0, {alignment: 'bottom', animate: true, redraw: true})", "undefined", "insert 3 0x0"},
        {"list.insert(tile, 0, 'top')", "undefined", "insert 2 0x10000"},
        {"list.insert(tile, 0, {alignment: 'left'})",
         "throws: Error: options alignment is not one of 'top', 'middle', or 'bottom'", ""},
        {"list.insert(tile, 0, {alignment: 1})",
         "throws: Error: options alignment is not one of 'top', 'middle', or 'bottom'", ""},
        {"list.insert(tile, 0, {animate: 'yes'})", "throws: TypeError: options animate is not a boolean", ""},
        {"list.insert(tile, 0, {animate: 'yes', redraw: 0})", "throws: TypeError: options redraw is not a boolean", ""},
        {"list.insert('x', 0)", "throws: TypeError: Argument at index 0 is invalid: Invalid Item", ""},
        {"list.insert(tile, 'x')", "throws: TypeError: Argument at index 1 is not a Number", ""},
        {"list.insert(tile)", "throws: TypeError: Not enough arguments", ""},
        {"d.TileList.prototype.insert.call(e('r'), tile, 0)", "throws: TypeError: Illegal invocation", ""},
        // Arguments are checked before `this`.
        {"d.TileList.prototype.insert.call(e('r'), tile, 'x')",
         "throws: TypeError: Argument at index 1 is not a Number", ""},
        {"item.align({})", "throws: Error: options has no alignment property", ""},
        {"item.align('top')", "throws: Error: options has no alignment property", ""},
        {"item.align()", "throws: TypeError: Not enough arguments", ""},
        {"item.align({alignment: 'bottom', animate: false, redraw: false})", "undefined", "align 3 0x2"},
        {"item.remove()", "undefined", "recycle 0 0x10000"},
        {"item.remove({animate: false, redraw: false})", "undefined", "recycle 0 0x30002"},
        {"item.hide({animate: false})", "undefined", "hide 0 0x10002"},
        // remove and hide take no alignment: theirs is not read.
        {"item.hide({alignment: 'left'})", "undefined", "hide 0 0x10000"},
        {"item.show({alignment: 'middle'})", "undefined", "show 2 0x0"},
        {"item.show()", "undefined", "show 2 0x10000"},
        {"item.show({alignment: 'up'})", "throws: Error: options alignment is not one of 'top', 'middle', or 'bottom'",
         ""},
        {"v.align({alignment: 'top'})", "undefined", "align 1 0x0"},
        {"d.TileListItem.prototype.remove.call(v)", "throws: TypeError: Illegal invocation", ""},
        {"d.TileListItem.prototype.hide.call(list)", "throws: TypeError: Illegal invocation", ""},
        // An item of no list does nothing.
        {"e('loose').remove()", "undefined", ""},
        {"e('loose').show({alignment: 'top'})", "undefined", ""},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
        std::string call = g_calls.empty() ? "" : g_calls.back();
        EXPECT_EQ(c.call, call) << c.expression;
        EXPECT_LE(g_calls.size(), 1u) << c.expression;
    }
}

TEST_F(JsTileList, ObtainTileTakesAFreeItemOfThePool) {
    Start();
    Eval("var list = e('plain');");
    EXPECT_EQ("null", Eval("list.obtainTile('empty')"));
    EXPECT_EQ("null", Eval("list.obtainTile('nosuchpool')"));
    EXPECT_EQ("spare-0,true", Eval("var t = list.obtainTile('spare'); t.id + ',' + (t instanceof d.TileListItem)"));
    EXPECT_EQ("throws: TypeError: Not enough arguments", Eval("list.obtainTile()"));
    EXPECT_EQ("throws: TypeError: Illegal invocation", Eval("d.TileList.prototype.obtainTile.call(e('virt'))"));
    // Inserted, the tile is in the list: the next request finds the pool empty.
    EXPECT_EQ("5,null", Eval("list.insert(t, 1); list.length + ',' + list.obtainTile('spare')"));
    EXPECT_EQ("undefined", Eval("t.remove(); list.redraw()"));
    EXPECT_EQ("4,spare-0", Eval("list.length + ',' + list.obtainTile('spare').id"));
}

// The delegate's getTileInfo names the pool, its configureTile fills each tile
// placed; both run with the list as `this`.
TEST_F(JsTileList, VirtualLengthAsksTheDelegate) {
    Start();
    Eval(
        "var list = e('virt'); var asked = [], filled = [], selves = [];"
        "list.delegate = {"
        "  getTileInfo: function (i) { asked.push(i); selves.push(this === list); return {type: 'row', n: i}; },"
        "  configureTile: function (tile, info) {"
        "    selves.push(this === list); filled.push(info.n + ':' + (tile instanceof d.VirtualTileListItem));"
        "    tile.getElementById(tile.id + '-label').text = 'n' + info.n; }"
        "};");
    EXPECT_EQ("20", Eval("list.length = 20; list.length"));
    EXPECT_EQ("0,1,2,3,4,5,6", Eval("asked.join(',')"));
    EXPECT_EQ("0:true,1:true,2:true,3:true,4:true,5:true,6:true", Eval("filled.join(',')"));
    EXPECT_EQ("true", Eval("selves.every(function (s) { return s; }) && selves.length === 14"));
    EXPECT_EQ("0", Eval("list.firstVisibleTile"));
    EXPECT_EQ("3", Eval("list.lastVisibleTile"));
    EXPECT_EQ("undefined", Eval("list.updateTile()"));

    // A tile's wrappers live on while the list keeps its length...
    Eval("var t = e('row-0'); var label = t.getElementById('row-0-label');");
    EXPECT_EQ("n0", Eval("label.text"));
    Eval("list.length = 20;");
    EXPECT_EQ("row-0,true,true", Eval("t.id + ',' + (t === e('row-0')) + ',' + /^n[0-9]$/.test(label.text)"));
    // ...and are let go when it drops to 0.
    EXPECT_EQ("0", Eval("list.length = 0; list.length"));
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("t.id"));
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("label.text"));
    EXPECT_EQ("false", Eval("t === e('row-0')"));
    EXPECT_EQ("throws: TypeError: Cannot set property to 'x': Unexpected type. Expected a Number",
              Eval("list.length = 'x'"));
}

TEST_F(JsTileList, DelegatesThatPlaceNothing) {
    Start();
    Eval("var list = e('virt'); var filled = 0;");
    struct Case {
        const char* delegate;
        const char* logged;  // "" for nothing
    } cases[] = {
        {"undefined", ""},
        {"null", ""},
        {"5", ""},
        {"{configureTile: function () { filled++; }}", ""},
        {"{getTileInfo: function () { return {type: 'row'}; }}", ""},
        {"{getTileInfo: function () {}, configureTile: function () { filled++; }}", ""},
        {"{getTileInfo: function () { return {n: 1}; }, configureTile: function () { filled++; }}", ""},
        {"{getTileInfo: function () { throw new Error('no info'); }, configureTile: function () { filled++; }}",
         "no info"},
        // A pool that does not exist: the widget has no tile to give.
        {"{getTileInfo: function () { return {type: 'nopool'}; }, configureTile: function () { filled++; }}", ""},
    };
    for (const Case& c : cases) {
        g_console.clear();
        uint32_t before = 0, after = 0;
        std::string out;
        InLoop([&] {
            before = Qx_JsEngine_LiveHandles();
            out = QxTestJsEnv_Eval(std::string("list.delegate = ") + c.delegate + "; list.length = 20; filled",
                                   "throws: ");
            after = Qx_JsEngine_LiveHandles();
        });
        EXPECT_EQ("0", out) << c.delegate;
        EXPECT_EQ(before, after) << "every reference a request took is given back: " << c.delegate;
        bool logged = false;
        for (const std::string& l : g_console)
            logged = logged || (c.logged[0] != '\0' && l.find(c.logged) != std::string::npos);
        EXPECT_EQ(c.logged[0] != '\0', logged) << c.delegate;
    }
    // A configureTile that throws is reported and the next tile still comes.
    EXPECT_EQ("7", Eval("list.delegate = {getTileInfo: function (i) { return {type: 'row'}; },"
                        " configureTile: function () { filled++; throw new Error('bad tile'); }};"
                        " list.length = 0; list.length = 20; filled"));
}

// A binding without its view is a broken invariant in every member.
TEST_F(JsTileList, MembersOfABindingWithoutViewAreFatal) {
    Start();
    Eval("var plain = e('plain'), virt = e('virt'), item = e('a');");
    auto orphan = [&](const char* name) {
        InLoop([&] {
            tQxJsValue w = Qx_JsEngine_Eval(name, static_cast<uint32_t>(std::strlen(name)), "t.js");
            plumo_element_from_object(w)->view = nullptr;
            Qx_JsEngine_Release(w);
        });
    };
    const struct {
        const char* wrapper;
        const char* call;
    } cases[] = {
        {"plain", "plain.redraw()"},        {"plain", "plain.length"},
        {"plain", "plain.insert(item, 0)"}, {"plain", "plain.obtainTile('spare')"},
        {"virt", "virt.length = 3"},        {"virt", "virt.firstVisibleTile"},
        {"virt", "virt.updateTile()"},      {"item", "item.align({alignment: 'top'})"},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                orphan(c.wrapper);
                Eval(c.call);
            },
            "tile_list.cpp")
            << c.call;
    }
}

// Item methods of virtual lists by interface version.
struct tVersionCase {
    tQxJsApiVersion version;
    const char* expected;
};

class JsTileListVersions : public JsTileList, public ::testing::WithParamInterface<tVersionCase> {};

TEST_P(JsTileListVersions, VirtualItemMembers) {
    Start(GetParam().version);
    EXPECT_EQ(GetParam().expected,
              Eval("var p = d.VirtualTileListItem.prototype;"
                   "[typeof p.align, typeof p.hide, typeof p.show, typeof d.TileListItem.prototype.hide].join(',')"));
}

INSTANTIATE_TEST_SUITE_P(Versions, JsTileListVersions,
                         ::testing::Values(tVersionCase{{3, 2, 0, ""}, "function,function,function,function"},
                                           tVersionCase{{4, 0, 0, ""}, "function,undefined,undefined,function"},
                                           tVersionCase{{7, 0, 0, ""}, "function,undefined,undefined,function"}));

TEST_F(JsTileList, ListEventsCarryTheirPositions) {
    Start();
    Eval(
        "var log = []; function rec(ev) {"
        "  log.push(ev.type + ':' + ev.first + ',' + ev.middle + ',' + ev.last + ':' + Object.keys(ev).join('/'));"
        "  ev.first = 99; log.push(ev.first); }"
        "e('virt').addEventListener('listforward', rec); e('virt').onlistbackward = rec;"
        "e('plain').onlistforward = rec; e('row-0').addEventListener('listforward', rec);");
    InLoop([&] {
        Qx_JsAPI_Events_OnUiEvent(main_, Elem(main_, "virt"), kqx_svg_ev_listforward, 1, 2, 3);
        Qx_JsAPI_Events_OnUiEvent(main_, Elem(main_, "virt"), kqx_svg_ev_listbackward, 4, 5, 6);
        Qx_JsAPI_Events_OnUiEvent(main_, Elem(main_, "plain"), kqx_svg_ev_listforward, 0, 0, 1);
        Qx_JsAPI_Events_OnUiEvent(main_, Elem(main_, "row-0"), kqx_svg_ev_listforward, 7, 8, 9);
    });
    EXPECT_EQ(
        "listforward:1,2,3:type/first/middle/last|1|listbackward:4,5,6:type/first/middle/last|4|"
        "listforward:0,0,1:type/first/middle/last|0",
        Eval("log.join('|')"));
}

}  // namespace
