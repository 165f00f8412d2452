// Element events on real UI library views: taps and keys delivered through the
// view callback the host gives the library, the document's key handling and
// view navigation settled by the load events, and the back swipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// Console lines seen by the observer. Tests clear it before the step whose message they look for,
// since Logged searches everything collected so far.
std::vector<std::string> g_console;

// A file that cannot be opened gives an empty string, not a test failure.
std::string prv_read(const char* path) {
    std::string out;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.append(buffer, n);
    fclose(f);
    return out;
}
void prv_observe(uint32_t, const char* text) { g_console.push_back(text); }

// What the host does with the library's view callback: the code's kind to the
// router (select and the first load pass are the library's own).
int32_t prv_route(PELUview* view, uint32_t element, void*, int64_t, uint32_t code, int64_t value, int64_t first,
                  int64_t second) {
    uint32_t kind = Qx_JsAPI_Events_KindOfCode(code);
    // Codes that map to no kind stop here too, so the router is called with real kinds alone.
    if (kind == kQxSvgEventNone || kind == kqx_svg_ev_select || (kind == kqx_svg_ev_load && second == 1)) return 0;
    Qx_JsAPI_Events_OnUiEvent(view, static_cast<int32_t>(element), kind, value, first, second);
    return 0;
}

// Markup of the main view. The rectangle spans 10 to 110 both ways, so taps at 50,50 and 50,60
// land on it, while the use elements sit at 300,300, away from those taps. The animations of "cb"
// begin on four different event names, which lets a test tell which event was sent. "w" has a type
// without a widget class.
const char* k_main =
    "<svg id=\"main\">"
    "<rect id=\"x\" pointer-events=\"all\" x=\"10\" y=\"10\" width=\"100\" height=\"100\"/>"
    "<text id=\"t\" text-length=\"16\" x=\"0\" y=\"200\">start</text>"
    "<use id=\"sq\" type=\"square-button\" x=\"300\" y=\"300\" width=\"4\" height=\"4\"/>"
    "<use id=\"tg\" type=\"square-toggle-button\" x=\"300\" y=\"300\" width=\"4\" height=\"4\"/>"
    "<use id=\"cb\" type=\"combo-button\" x=\"300\" y=\"300\" width=\"4\" height=\"4\">"
    "<animate id=\"cb-expand\" attributeName=\"x\" from=\"0\" to=\"5\" begin=\"expand\" dur=\"1s\"/>"
    "<animate id=\"cb-collapse\" attributeName=\"x\" from=\"0\" to=\"5\" begin=\"collapse\" dur=\"1s\"/>"
    "<animate id=\"cb-enable\" attributeName=\"x\" from=\"0\" to=\"5\" begin=\"enable\" dur=\"1s\"/>"
    "<animate id=\"cb-disable\" attributeName=\"x\" from=\"0\" to=\"5\" begin=\"disable\" dur=\"1s\"/>"
    "</use>"
    "<use id=\"chk\" type=\"check-button\" x=\"300\" y=\"300\" width=\"4\" height=\"4\"/>"
    "<use id=\"w\" type=\"test-recorder\" x=\"300\" y=\"300\" width=\"4\" height=\"4\"/>"
    "</svg>";

// Runs a script context on top of the library's test environment. Each test calls Start itself,
// because the interface version is fixed when the context is created.
class JsSvgEvents : public EventTestEnv {
protected:
    // The default, 8.2.0, lies above the 7.0.0 boundary where the button classes end; tests for
    // older behaviour pass their own version.
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        QxTestJsEnv_Init();
        Qx_Plumoport_Console_SetObserver(prv_observe);
        tQxJContextOptions options = {};
        options.glue_context = ctx_;
        options.api_version = version;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        // Set after the context exists: a failed assertion above returns from Start, and TearDown
        // then does not destroy a context that was never created.
        running_ = true;
        // Registered before the views are loaded, because loading a view adds the back-swipe
        // widgets to it.
        Markup("/mnt/sysassets/widgets/widgets_backswipe.defs", prv_read(QX_TEST_BACKSWIPE_DEFS));
        Markup("/mnt/assets/b.view", "<svg id=\"second\"><rect id=\"s\"/></svg>");
        Markup("/mnt/assets/c.view", "<svg id=\"third\"><rect id=\"c\"/></svg>");
        base_ = Open("/mnt/assets/base.view", "<svg id=\"base\"/>");
        // The main view's load pushes it: the document's first view.
        main_ = Load("/mnt/assets/main.view", k_main);
        ASSERT_NE(main_, nullptr);
        // Drops what start-up printed, so that tests see the lines of their own steps.
        g_console.clear();
    }
    // The script context was given ctx_, so it is destroyed before the base class tears its
    // environment down.
    void TearDown() override {
        if (running_) Qx_JContext_Destroy();
        Qx_Plumoport_Console_SetObserver(nullptr);
        EventTestEnv::TearDown();
    }
    // Registers the markup, then builds the view with prv_route as its callback, between entering
    // and leaving the action context. The load events that pass through prv_route are what make
    // the view known to the document.
    PELUview* Load(const std::string& path, const std::string& markup) {
        Markup(path, markup);
        EXPECT_EQ(pelu_event_enter_actions(ctx_), 1);
        PELUview* v =
            pelu_construct_view(nullptr, ctx_, path.c_str(), 336, 336, PELU_BUILD_INITIAL, nullptr, prv_route, nullptr);
        EXPECT_NE(v, nullptr) << path;
        // Set before the leave call, so that the flag is in place when the leave step runs.
        if (v != nullptr) v->flags_b |= PELU_VIEW_WAITS_READ;
        pelu_event_leave_actions(ctx_, Now());
        return v;
    }
    // An exception comes back as text starting with "throws: ", so one string comparison covers
    // both results and errors.
    std::string Eval(const std::string& source) {
        std::string out;
        InLoop([&] { out = QxTestJsEnv_Eval(source, "throws: "); });
        return out;
    }
    // Promise jobs, then a leave step (asynchronous loads are read there).
    void Settle() {
        // One round is not enough for a chain: a job may start a load, the load is read in the
        // leave step, and its promise can run its reactions in a later round.
        for (int i = 0; i < 4; i++) {
            InLoop([&] {
                if (Qx_JsAPI_Promises_HasPending()) Qx_JsAPI_Promises_RunJobs();
            });
        }
    }
    // Two pointer calls at the same point with the clock moved on by 50 between them; the fourth
    // argument goes from 0 to 1.
    void Tap(int32_t x, int32_t y) {
        glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 0, x, y);
        Advance(50);
        glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 1, x, y);
    }
    // A key with no target element, as the library reports keys to the application.
    void Key(uint32_t kind, uint32_t code) {
        InLoop([&] { Qx_JsAPI_Events_OnUiEvent(main_, -1, kind, code, 0, 0); });
    }
    // Matches a part of a line, so the wording around the message may differ.
    bool Logged(const std::string& part) {
        for (const std::string& l : g_console) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    PELUview* base_ = nullptr;
    PELUview* main_ = nullptr;
    // Tells TearDown whether there is a context to destroy.
    bool running_ = false;
};

// Wrappers are made on lookup, and an element without one sends nothing to the script. The test
// taps before and after the lookup to show the difference.
TEST_F(JsSvgEvents, TapReachesListenersThenOnclickOnlyOnceLookedUp) {
    Start();
    ASSERT_EQ(main_, Qx_JsAPI_Document_GetCurrentView());
    Eval("var log = []; var d = require('document');");
    Tap(50, 50);
    EXPECT_EQ(0u, plumo_assoc_count());  // a tap makes no wrapper
    Eval(
        "var x = d.getElementById('x');"
        "x.addEventListener('click', function (e) { log.push('listener:' + e.type + ':' + typeof e.screenX + ':' +"
        " e.screenX + ',' + e.screenY + ':' + (this === x)); });"
        "x.onclick = function (e) { log.push('onclick'); };");
    // The wrapped element takes all its events to the script; others keep none.
    EXPECT_EQ(45, get_svgml_script_events(main_, Elem(main_, "x")));
    EXPECT_EQ(PELU_PROP_NONE, get_svgml_script_events(main_, Elem(main_, "t")));
    // The second coordinate differs from the first here, so swapped coordinates would show in the
    // expected text.
    Tap(50, 60);
    EXPECT_EQ("listener:click:number:50,60:true,onclick", Eval("log.join(',')"));
    // A handler that is no function is reported, and nothing reaches the script.
    g_console.clear();
    // The log was just emptied, so the answer 2 shows that the script ran to its end and storing a
    // number in onclick did not throw.
    EXPECT_EQ("2", Eval("log = []; x.onclick = 5; log.length + 2"));
    Tap(50, 50);
    EXPECT_TRUE(Logged("Found a non-function type in field: onclick"));
    // The listener is still called although the handler field is unusable.
    EXPECT_EQ("listener:click:number:50,50:true", Eval("log.join(',')"));
    // A throwing listener does not stop the next one.
    Eval(
        "log = []; x.onclick = null; x.addEventListener('click', function () { throw new Error('boom'); });"
        "x.addEventListener('click', function () { log.push('after'); });");
    Tap(50, 50);
    // Three listeners are registered by now and run in the order they were added; the second one
    // throws and the third still logs.
    EXPECT_EQ("listener:click:number:50,50:true,after", Eval("log.join(',')"));
}

// Feeds raw event codes through the kind table and the router, as prv_route does, and checks the
// type and key the handler sees.
TEST_F(JsSvgEvents, EventKindsAndTheirFields) {
    Start();
    Eval(
        "var d = require('document'); var x = d.getElementById('x'); var seen = [];"
        "['highlight', 'enable', 'keydown', 'setstate', 'longtap'].forEach(function (t) {"
        "  x['on' + t] = function (e) { seen.push(e.type + (e.key !== undefined ? ':' + e.key : '')); }; });");
    PELUview* v = main_;
    int32_t off = Elem(v, "x");
    // value carries the key code and extra the state code; seen is the text the handlers are
    // expected to leave, empty when no handler runs.
    struct Case {
        uint32_t code;
        int64_t value;
        int64_t extra;
        const char* seen;
    } cases[] = {
        {55, 0, 22, "highlight"},                     // setstate goes by its state
        {55, 0, 26, "enable"},      {55, 0, 30, ""},  // no state name: no event
        {2, 4031, 0, "keydown:up"}, {2, 4031 | 0x1000, 0, "keydown:up"},
        {2, 27, 0, "keydown:back"}, {2, 65, 0, "keydown"},  // no name: no key field
        {11, 0, 0, "longtap"},      {14, 0, 0, ""},         // wheel maps to no kind
    };
    for (const Case& c : cases) {
        Eval("seen = [];");
        InLoop([&] {
            uint32_t kind = Qx_JsAPI_Events_KindOfCode(c.code);
            // A code without a kind is not sent on, which is why the wheel case expects an empty
            // log.
            if (kind != kQxSvgEventNone) Qx_JsAPI_Events_OnUiEvent(v, off, kind, c.value, 0, c.extra);
        });
        EXPECT_EQ(c.seen, Eval("seen.join(',')")) << c.code << " " << c.value << " " << c.extra;
    }
    // The kind table both ways.
    EXPECT_EQ(kqx_svg_ev_click, Qx_JsAPI_Events_KindOfCode(10));
    EXPECT_EQ(10u, Qx_JsAPI_Events_CodeOfKind(kqx_svg_ev_click));
    EXPECT_EQ(kqx_svg_ev_load_result, Qx_JsAPI_Events_KindOfCode(48));
    // A custom name has no kind. It can still be sent from a script, as the SendEvent test shows.
    EXPECT_EQ(kQxSvgEventNone, Qx_JsAPI_Events_KindOfName("myevent"));
}

// At interface 1.0.0 a listener for a list event can be added without an error, but the event does
// not reach it.
TEST_F(JsSvgEvents, ListEventsNeedInterface2) {
    Start({1, 0, 0, ""});
    Eval(
        "var d = require('document'); var x = d.getElementById('x'); var n = 0;"
        "x.addEventListener('listforward', function () { n++; });");
    InLoop([&] { Qx_JsAPI_Events_OnUiEvent(main_, Elem(main_, "x"), kqx_svg_ev_listforward, 1, 2, 3); });
    EXPECT_EQ("0", Eval("n"));
}

// The return value of OfferKey says whether the handler prevented the key. The handler prevents
// "down" alone, so the same handler yields both answers.
TEST_F(JsSvgEvents, DocumentKeysAndTheBackKey) {
    Start();
    Eval(
        "var d = require('document'); var keys = [];"
        "d.onkeypress = function (e) { keys.push(e.key); if (e.key === 'down') e.preventDefault(); };");
    bool prevented = false;
    InLoop([&] { prevented = Qx_JsAPI_Document_OfferKey(4030, kqx_svg_ev_keypress); });
    EXPECT_TRUE(prevented);
    InLoop([&] { prevented = Qx_JsAPI_Document_OfferKey(27, kqx_svg_ev_keypress); });
    EXPECT_FALSE(prevented);
    // The key log below holds two entries for three offers: code 32 did not reach the handler.
    InLoop([&] { prevented = Qx_JsAPI_Document_OfferKey(32, kqx_svg_ev_keypress); });  // never offered
    EXPECT_FALSE(prevented);
    EXPECT_EQ("down,back", Eval("keys.join(',')"));
    // A key event without an element reaches no element wrapper.
    Key(kqx_svg_ev_keypress, 27);
    // Unchanged after the extra event, so the document's handler was not called by that route
    // either.
    EXPECT_EQ("down,back", Eval("keys.join(',')"));
}

// A custom event reaches the listener first and then the on-handler, with its own fields kept.
// Events of built-in types must carry the fields their type needs, or sendEvent throws before a
// handler runs.
TEST_F(JsSvgEvents, SendEvent) {
    Start();
    Eval(
        "var d = require('document'); var x = d.getElementById('x'); var log = [];"
        "x.addEventListener('myevent', function (e) { log.push('listener'); });"
        "x.onmyevent = function (e) { log.push('on:' + e.detail); };"
        "x.onclick = function (e) { log.push('click:' + e.screenX); };");
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"x.sendEvent({type: 'myevent', detail: 3}); log.join(',')", "listener,on:3"},
        {"x.sendEvent({type: 'click'})",
         "throws: TypeError: Argument at index 0 is invalid: Event screenX field is not a number"},
        {"x.sendEvent({type: 7})",
         "throws: TypeError: Argument at index 0 is invalid: Event type field is not a string"},
        {"x.sendEvent({type: 'keydown', key: 1})",
         "throws: TypeError: Argument at index 0 is invalid: Event key is not a string"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the first case cannot leave entries behind for the
        // others.
        Eval("log = [];");
        EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    }
}

// From interface 7 on, view changes return promises. The helper note gives a pair of callbacks,
// success then failure, which apply spreads into the two arguments of then.
TEST_F(JsSvgEvents, AssignReplaceAndTheirPromises) {
    Start({7, 0, 0, ""});
    Eval(
        "var d = require('document'); var out = [];"
        "function note(tag) { return [function () { out.push(tag + ':ok'); },"
        "  function (e) { out.push(tag + ':' + e.message); }]; }");
    // The closing undefined keeps the promise itself out of the compared result.
    EXPECT_EQ("undefined", Eval("var p = d.location.assign('./b.view'); p.then.apply(p, note('a')); undefined"));
    Settle();
    EXPECT_EQ("a:ok", Eval("out.join('|')"));
    // One entry for the main view and one for b.view.
    EXPECT_EQ("2", Eval("d.history.length"));
    EXPECT_EQ("s", Eval("d.getElementById('s').id"));
    // A second change while one is pending is refused; the first still settles.
    Eval(
        "out = []; var p1 = d.location.replace('./c.view'); p1.then.apply(p1, note('r1'));"
        "var p2 = d.location.replace('./b.view'); p2.then.apply(p2, note('r2'));");
    Settle();
    // The refusal settles first, because the accepted change still has to wait for its view to be
    // loaded.
    EXPECT_EQ("r2:Cannot replace view ./b.view, another change in progress.|r1:ok", Eval("out.join('|')"));
    // Replacing swaps the top entry: the length stays 2, "c" can be found and "s" is gone.
    EXPECT_EQ("2", Eval("d.history.length"));
    EXPECT_EQ("c,null", Eval("d.getElementById('c').id + ',' + d.getElementById('s')"));
    // A view that cannot be read rejects the change.
    Eval("out = []; var p3 = d.location.assign('./missing.view'); p3.then.apply(p3, note('m'));");
    Settle();
    EXPECT_EQ("2", Eval("d.history.length"));
    // With two entries, index 9 is out of range, and the error is thrown at once instead of
    // through a promise.
    EXPECT_EQ("throws: RangeError: setting view index. (error 2)", Eval("d.history.go(9)"));
}

// The older, synchronous replacement needs no Settle: the new view is there when the call returns.
TEST_F(JsSvgEvents, ReplaceSyncBelowInterface7) {
    Start({5, 0, 0, ""});
    Eval("var d = require('document'); var t = d.getElementById('t');");
    EXPECT_EQ("undefined", Eval("d.replaceSync('./b.view')"));
    EXPECT_EQ(1u, Qx_JsAPI_Document_GetViewCount());
    EXPECT_EQ("s", Eval("d.getElementById('s').id"));
    // The wrapper outlives its view. It was taken from the main view, so its members throw once
    // that view has been replaced.
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("t.text"));
    // A find result of 0 means the text starts with this message; the error number behind it is
    // left open.
    EXPECT_EQ(0u, Eval("d.replaceSync('./nope.view')").find("throws: Error: Cannot load svgml './nope.view': error "));
    // A failed replacement leaves the current view in place.
    EXPECT_EQ("s", Eval("d.getElementById('s').id"));
}

// The back swipe pops the view with beforeunload and unload and ends the
// application on the last view.
TEST_F(JsSvgEvents, BackSwipePopsThenEnds) {
    Start({7, 0, 0, ""});
    Eval("var d = require('document'); var log = [];");
    // A second view is pushed first, so that the first swipe has something to return to.
    Eval("d.location.assign('./b.view');");
    Settle();
    ASSERT_EQ(2u, Qx_JsAPI_Document_GetViewCount());
    PELUview* second = Qx_JsAPI_Document_GetCurrentView();
    Eval(
        "d.onbeforeunload = function () { log.push('beforeunload'); };"
        "d.onunload = function () { log.push('unload'); };");
    // The back-swipe handle of the top view is activated.
    uint32_t widgets = Qx_JsAPI_Document_BackSwipeWidgets(second);
    EXPECT_EQ(3u, widgets) << "the beforeload of the view added the back-swipe widgets";
    // The activation is sent straight to the handle; no drag is simulated.
    InLoop([&] { Qx_JsAPI_Events_OnUiEvent(second, Elem(second, "swipe-back-handle"), kqx_svg_ev_activate, 0, 0, 0); });
    EXPECT_EQ("beforeunload,unload", Eval("log.join(',')"));
    EXPECT_EQ(1u, Qx_JsAPI_Document_GetViewCount());
    // Popping one of two views leaves the application running.
    EXPECT_EQ(static_cast<uint32_t>(kqx_plumojs_state_running), Qx_JContext_GetState());
    // beforeunload prevented keeps the last view, and brings it back from
    // where the handle had dragged it.
    Eval("log = []; d.onbeforeunload = function (e) { log.push('kept'); e.preventDefault(); };");
    InLoop([&] {
        // Puts the view at x 300 to stand for a drag; the kept view must be back at 0 afterwards.
        PELUelementHandle top = Qx_Vimoport_GetTopmostElement(main_);
        EXPECT_EQ(0, Qx_Vimoport_SetAttribute(main_, top, kQxSvgAttrX, 300, true));
    });
    InLoop([&] { Qx_JsAPI_Events_OnUiEvent(main_, Elem(main_, "swipe-back-handle"), kqx_svg_ev_activate, 0, 0, 0); });
    EXPECT_EQ("kept", Eval("log.join(',')"));
    EXPECT_EQ(1u, Qx_JsAPI_Document_GetViewCount());
    // Starts at -1, so a read that stores nothing cannot pass for the expected 0.
    int32_t x = -1;
    InLoop([&] {
        PELUelementHandle top = Qx_Vimoport_GetTopmostElement(main_);
        EXPECT_TRUE(Qx_Vimoport_GetAttribute(main_, top, kQxSvgAttrX, &x));
    });
    EXPECT_EQ(0, x) << "the kept view slid back";
    // With the preventing handler gone, the same activation removes the last view, and the
    // application goes to its exiting state.
    Eval("d.onbeforeunload = null;");
    InLoop([&] { Qx_JsAPI_Events_OnUiEvent(main_, Elem(main_, "swipe-back-handle"), kqx_svg_ev_activate, 0, 0, 0); });
    EXPECT_EQ(0u, Qx_JsAPI_Document_GetViewCount());
    EXPECT_EQ(static_cast<uint32_t>(kqx_plumojs_state_exiting), Qx_JContext_GetState());
}

// Below interface 7.0.0 the back swipe first offers the back key: a handler that
// prevents it slides the view back into place and keeps it.
TEST_F(JsSvgEvents, BackSwipeBelow7OffersTheBackKeyFirst) {
    Start({6, 0, 0, ""});
    Eval(
        "var d = require('document'); var log = [];"
        "d.onkeypress = function (e) { log.push(e.key); e.preventDefault(); };"
        "d.onunload = function () { log.push('unload'); };");
    // The offset is looked up once and used for both swipes, which works because the view stays
    // loaded in between. The assertion makes sure that the handle exists at all.
    int32_t handle = Elem(main_, "swipe-back-handle");
    ASSERT_GE(handle, 0);
    InLoop([&] {
        PELUelementHandle top = Qx_Vimoport_GetTopmostElement(main_);
        EXPECT_EQ(0, Qx_Vimoport_SetAttribute(main_, top, kQxSvgAttrX, 40, true));
    });
    InLoop([&] { Qx_JsAPI_Events_OnUiEvent(main_, handle, kqx_svg_ev_activate, 0, 0, 0); });
    // No "unload" in the log, so the prevented key stopped the step before the view was asked to
    // go.
    EXPECT_EQ("back", Eval("log.join(',')"));
    EXPECT_EQ(1u, Qx_JsAPI_Document_GetViewCount());
    int32_t x = -1;
    InLoop([&] {
        PELUelementHandle top = Qx_Vimoport_GetTopmostElement(main_);
        EXPECT_TRUE(Qx_Vimoport_GetAttribute(main_, top, kQxSvgAttrX, &x));
    });
    EXPECT_EQ(0, x) << "the view slid back";
    // Not prevented: the view goes with its unload, and the application ends.
    Eval("log = []; d.onkeypress = null;");
    InLoop([&] { Qx_JsAPI_Events_OnUiEvent(main_, handle, kqx_svg_ev_activate, 0, 0, 0); });
    EXPECT_EQ("unload", Eval("log.join(',')"));
    EXPECT_EQ(0u, Qx_JsAPI_Document_GetViewCount());
    EXPECT_EQ(static_cast<uint32_t>(kqx_plumojs_state_exiting), Qx_JContext_GetState());
}

// An unload handler that replaces the view keeps the back step from popping.
TEST_F(JsSvgEvents, UnloadHandlerThatReplacesKeepsTheView) {
    // Version 5.2.0 lies below 7.0.0, where replaceSync works inside the unload handler.
    Start({5, 2, 0, ""});
    Eval(
        "var d = require('document');"
        "d.onunload = function () { d.replaceSync('./b.view'); };");
    // Both flags start with the opposite of the expected answer, so the checks fail if BackStep
    // does not set them.
    bool prevented = true;
    bool remains = false;
    InLoop([&] { remains = Qx_JsAPI_Document_BackStep(&prevented); });
    EXPECT_TRUE(remains);
    EXPECT_FALSE(prevented);
    EXPECT_EQ(1u, Qx_JsAPI_Document_GetViewCount());
    // The remaining view is the replacement, not the one the back step started from.
    EXPECT_EQ("s", Eval("d.getElementById('s').id"));
}

// The button classes exist below interface 7.0.0 only; from 7.0.0 their
// elements are plain use elements.
struct tWidgetCase {
    tQxJsApiVersion version;
    const char* expression;
    const char* expected;
};

// Adds the case parameter to the fixture; each case starts a context of its own.
class JsSvgWidgetClasses : public JsSvgEvents, public ::testing::WithParamInterface<tWidgetCase> {};

TEST_P(JsSvgWidgetClasses, ByInterfaceVersion) {
    const tWidgetCase& c = GetParam();
    Start(c.version);
    Eval("var d = require('document'); function e(id) { return d.getElementById(id); }");
    EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression << " at " << c.version.major;
}

// Expressions of the form "a && typeof b" give "function" only when the instance check holds too,
// so one string covers both. At 7.0.0 the three constructors are missing, and typeof yields
// "undefined" three times in a row.
INSTANTIATE_TEST_SUITE_P(
    Versions, JsSvgWidgetClasses,
    ::testing::Values(
        tWidgetCase{
            {6, 0, 0, ""}, "e('sq') instanceof d.SquareButton && e('sq') instanceof d.ContainerElement", "true"},
        tWidgetCase{{6, 0, 0, ""}, "e('tg') instanceof d.ToggleButton && e('tg') instanceof d.SquareButton", "true"},
        tWidgetCase{{6, 0, 0, ""}, "e('cb') instanceof d.ComboButton && typeof e('cb').show", "function"},
        tWidgetCase{
            {6, 0, 0, ""}, "d.ComboButton.prototype.hide.call(e('x'))", "throws: TypeError: Illegal invocation"},
        tWidgetCase{{6, 0, 0, ""}, "e('cb').show(); e('cb').disable()", "undefined"},
        tWidgetCase{{6, 0, 0, ""}, "e('w') instanceof d.UseElement && !(e('w') instanceof d.ContainerElement)", "true"},
        tWidgetCase{{7, 0, 0, ""},
                    "typeof d.SquareButton + typeof d.ToggleButton + typeof d.ComboButton",
                    "undefinedundefinedundefined"},
        tWidgetCase{{7, 0, 0, ""}, "e('sq') instanceof d.UseElement", "true"},
        tWidgetCase{{6, 0, 0, ""},
                    "e('sq').clipChildren = undefined",
                    "throws: TypeError: Cannot set property to 'undefined': Unexpected type. Expected a inherited "
                    "clipChildren not yet implemented"},
        tWidgetCase{{6, 0, 0, ""},
                    "e('sq').clipChildren = 3",
                    "throws: TypeError: Cannot set property to '3': Unexpected type. Expected a boolean expected"},
        tWidgetCase{{6, 0, 0, ""},
                    "var s = e('sq'); s.clipChildren = true; var a = s.clipChildren; "
                    "s.clipChildren = false; a + ',' + s.clipChildren",
                    "true,false"}));

// Each method of a combo button plays the animations bound to its event, with
// or without options (which are only reported).
TEST_F(JsSvgEvents, ComboButtonPlaysItsAnimations) {
    // Version 6.0.0, because ComboButton is not set up from 7.0.0 on.
    Start({6, 0, 0, ""});
    Eval("var cb = require('document').getElementById('cb');");
    const char* const kAnimations[] = {"cb-expand", "cb-collapse", "cb-enable", "cb-disable"};
    // Reads the 64-bit begin time out of each animation record. The bytes are copied because the
    // address need not be aligned for an int64_t. The element is looked up anew each time, so no
    // pointer is kept between calls.
    auto begins = [&] {
        std::vector<int64_t> out;
        for (const char* id : kAnimations) {
            int64_t begin = 0;
            std::memcpy(&begin, get_svgml_elem(main_, Find(main_, id), 0) + 24, sizeof(begin));
            out.push_back(begin);
        }
        return out;
    };
    struct Case {
        const char* call;
        uint32_t started;  // index in kAnimations
        const char* logged;
    } cases[] = {
        {"cb.show()", 0, nullptr},
        {"cb.show({})", 0, "ComboButtonShowHideOptions NYI"},
        {"cb.hide()", 1, nullptr},
        {"cb.hide(true)", 1, "ComboButtonShowHideOptions NYI"},
        {"cb.enable(1)", 2, "ComboButtonEnableDisableOptions NYI"},
        {"cb.disable()", 3, nullptr},
    };
    for (const Case& c : cases) {
        // Time moves on before each call; otherwise two calls in a row that play the same
        // animation, such as the two show calls, could store equal begin times and look as if
        // nothing had started.
        Advance(5000);
        std::vector<int64_t> before = begins();
        g_console.clear();
        EXPECT_EQ("undefined", Eval(c.call)) << c.call;
        std::vector<int64_t> after = begins();
        for (uint32_t i = 0; i < 4; i++) {
            // Holds for exactly one animation per call: for cb.hide() the begin time at index 1
            // must change and those at 0, 2 and 3 must not.
            EXPECT_EQ(i == c.started, before[i] != after[i]) << c.call << " and " << kAnimations[i];
        }
        // Calls without options must not print the notice, which is checked by searching for its
        // last word.
        EXPECT_TRUE(c.logged != nullptr ? Logged(c.logged) : !Logged("NYI")) << c.call;
    }
    // Not a combo button: nothing plays.
    std::vector<int64_t> before = begins();
    EXPECT_EQ("throws: TypeError: Illegal invocation", Eval("cb.show.call(require('document').getElementById('sq'))"));
    EXPECT_EQ("throws: TypeError: Illegal invocation", Eval("cb.enable.call({})"));
    // Both calls on a wrong receiver threw, and none of the four begin times moved.
    EXPECT_EQ(before, begins());
}

// A binding whose view is null is treated as a broken invariant and ends the process instead of
// throwing to the script.
TEST_F(JsSvgEvents, ComboButtonWithoutViewIsFatal) {
    Start({6, 0, 0, ""});
    Eval("var cb = require('document').getElementById('cb');");
    // The statement runs in a child process, so the binding spoiled there stays intact in this one
    // and TearDown works as usual. The pattern is looked for in the child's error output.
    EXPECT_DEATH(
        {
            InLoop([&] {
                tQxJsValue w = Qx_JsEngine_Eval("cb", 2, "t.js");
                plumo_element_from_object(w)->view = nullptr;
                Qx_JsEngine_Release(w);
            });
            Eval("cb.show()");
        },
        "button.cpp");
}

// The use-widget members reach the widget through the UI library.
TEST_F(JsSvgEvents, UseWidgetMembers) {
    Start();
    Eval("var d = require('document'); var w = d.getElementById('w'); var x = d.getElementById('x');");
    // No setstate has been reported yet, so the status word matches no state name.
    EXPECT_EQ("undefined", Eval("w.state"));
    // A setstate the library reports for the element is the state from then on.
    InLoop([&] { Qx_JsAPI_Events_OnUiEvent(main_, Elem(main_, "w"), kqx_svg_ev_setstate, 0, 3, 22); });
    EXPECT_EQ("highlighted", Eval("w.state"));
    // Cleared so that the records below come from the three assignments alone.
    event_records().clear();
    // Three assignments give two events: 'enabled' sends 26, 'open' is a known name without a
    // state and sends 25, and the last name has no id and sends nothing.
    Eval("w.state = 'enabled'; w.state = 'open'; w.state = 'no such name at all';");
    std::vector<int64_t> states;
    for (const tEventRecord& r : event_records()) {
        if (r.code == kpelu_ev_setstate && r.id == "w") states.push_back(r.second);
    }
    EXPECT_EQ((std::vector<int64_t>{26, 25}), states);
    // The wrapped widget reports its events to the script: the status is the
    // last setstate the library reported, "open" selecting collapse.
    EXPECT_EQ("collapsed", Eval("w.state")) << "the status follows the setstate events";
    EXPECT_EQ("throws: Error: Not implemented", Eval("w.highlight"));
    // A widget that keeps no value reports none; a check button keeps it.
    EXPECT_EQ("undefined", Eval("w.value = 5; w.value"));
    EXPECT_EQ("5", Eval("var chk = d.getElementById('chk'); chk.value = 5; chk.value"));
    // The argument is parsed before the widget is touched, so the earlier value 5 survives the
    // failed assignment.
    EXPECT_EQ("throws: TypeError: Cannot set property to 'x': Unexpected type. Expected a Number",
              Eval("chk.value = 'x'"));
    EXPECT_EQ("5", Eval("chk.value"));
    // Cuts the wrappers off from the view without destroying them. The getter and the setter both
    // find no element; the setter has parsed and allocated its string by then, so this also runs
    // the exit that frees it.
    InLoop([&] { plumo_assoc_unbind_view(main_); });
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("w.text"));
    EXPECT_EQ("throws: Error: Tried to operate on a nonexistent element.", Eval("w.text = 'a'"));
}

}  // namespace
