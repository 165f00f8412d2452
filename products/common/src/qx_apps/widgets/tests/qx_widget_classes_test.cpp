// The product's class rows and the small class behaviours: position observers,
// the application popup, the long-tap monitor, "animation-event-view",
// dynamic resize and swipe right.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "products/common/src/qx_apps/widgets/qx_widget_class_util.h"
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// Fills the event words a call has nothing to put in, so a handler sees them as undefined and not
// as zero.
constexpr int64_t U = PELU_WORD_UNDEFINED;
// The code a "swipe-right" item's parent is expected to receive once the item has been flung away;
// a slide back must not produce it.
constexpr uint32_t k_markup_collapse = 25;

// Fixture for the class tests. Views open with a recording root, handlers are driven either
// through dispatch (Send, Pointer, Run) or by a direct call, and the outcome is read back from
// attributes or from the event records.
class WidgetClasses : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        UseApplicationClasses();
    }
    // The counter is static, so each view gets its own path even when one test opens two or opens
    // them in a loop. Unless a test names another root type, the root is a recorder: Codes("root")
    // then shows what a widget let through or sent upwards.
    PELUview* View(const std::string& inner, const char* root_type = "test-recorder") {
        static int n = 0;
        return Open("/mnt/assets/classes/v" + std::to_string(++n) + ".view", std::string("<svg id=\"root\" type=\"") +
                                                                                 root_type +
                                                                                 "\" x=\"0\" y=\"0\" width=\"336\" "
                                                                                 "height=\"336\">" +
                                                                                 inner + "</svg>");
    }
    // Makes a fresh temporary handle for each use. Nobody here stores one, and the callers ask for
    // it inside the same InLoop block that uses it.
    PELUelementHandle H(PELUview* v, const char* id) {
        return create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
    }
    // Starts from NaN, so a read that delivers nothing fails whatever EXPECT_NEAR follows: a
    // comparison with NaN is never true.
    float Float(PELUview* v, const char* id, const char* name) {
        float out = NAN;
        InLoop([&] {
            PELUelementHandle h = H(v, id);
            peluGetFloatAttributeValue(v, h, peluGetAttribute(v, h, name), &out);
        });
        return out;
    }
    // A length carries a percentage and a pixel part side by side, and the tests look at the part
    // the handler is meant to set, such as -100 percent for a hidden rect or -80 pixels for a
    // dragged item.
    PELUlengthValue Length(PELUview* v, const char* id, const char* name) {
        PELUlengthValue l = {};
        InLoop([&] {
            PELUelementHandle h = H(v, id);
            peluGetLengthAttributeValue(v, h, peluGetAttribute(v, h, name), &l);
        });
        return l;
    }
    std::string Text(PELUview* v, const char* id, const char* name) {
        char buffer[32] = {};
        InLoop([&] { peluGetElementAttributeValue(v, H(v, id), name, buffer, sizeof buffer); });
        return buffer;
    }
    // Codes the application's view callback received.
    std::vector<uint32_t> AppCodes() {
        // Unlike Codes(id), which asks about one element, this keeps the records flagged as coming
        // from the view callback, in the order they arrived.
        std::vector<uint32_t> out;
        for (const tEventRecord& r : event_records()) {
            if (r.from_view_callback) out.push_back(r.code);
        }
        return out;
    }
    static bool Has(const std::vector<uint32_t>& codes, uint32_t code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // A position record as the tray classes send it.
    static PELUpositionData Record(int32_t position, int32_t second) {
        // The tag comes first because the observers check it before they use the numbers; a record
        // without it is answered with 22.
        return {PELU_POSITION_DATA_TAG, position, second};
    }
};

// ---- the tables ----

template <typename Row>
void ExpectSorted(const Row* const* rows, uint32_t count) {
    // The strict comparison also rejects a name that appears twice. A name that is a prefix of
    // another sorts first, as "switcher" does before "switcher-grid". Lists of zero or one row
    // pass without a check.
    for (uint32_t i = 1; i < count; ++i) EXPECT_LT(std::strcmp(rows[i - 1]->name, rows[i]->name), 0) << rows[i]->name;
}

TEST_F(WidgetClasses, BothListsAreByteSortedWithTheirPrivateSizesAndTheLibrarySearchesThem) {
    const PELUwidgetClass* product = Qx_Widgets_ProductClasses();
    // The product classes are one array of structs, while the application classes are an array of
    // pointers. This wraps the first form in the second so that ExpectSorted can take both.
    const PELUwidgetClass* const product_rows[] = {&product[0], &product[1], &product[2]};
    ExpectSorted(product_rows, QX_PRODUCT_CLASSES);
    ExpectSorted(Qx_Widgets_ApplicationClasses(), QX_APPLICATION_CLASSES);
    // installed in place of the library's stand-in rows
    EXPECT_EQ(pelu_product_classes().rows, product);
    // Listed in table order, because entry i is compared with row i below: a class added in the
    // middle needs its entry at the same place.
    struct {
        const char* name;
        uint32_t size;
    } sizes[] = {{"application-popup", 0}, {"battery-indicator", 32},
                 {"circle-wipe-view", 0},  {"dynamic-resize", 0},
                 {"grid-item", 16},        {"grid-page", 64},
                 {"halvon-assistant", 4},  {"longtap-monitor", 0},
                 {"popup-tray", 100},      {"scroll-indicator-grid-scroll-observer", 8},
                 {"skeleton-tile", 0},     {"swipe-right", 28},
                 {"switcher", 72},         {"switcher-grid", 216},
                 {"voice-assistant", 12}};
    // Stops the build when the list and the table differ in length, before the loop could index
    // past the end of the shorter one.
    static_assert(sizeof(sizes) / sizeof(sizes[0]) == QX_APPLICATION_CLASSES, "15 rows");
    for (uint32_t i = 0; i < QX_APPLICATION_CLASSES; ++i) {
        const PELUwidgetClass* row = Qx_Widgets_ApplicationClasses()[i];
        EXPECT_STREQ(row->name, sizes[i].name);
        EXPECT_EQ(row->private_size, sizes[i].size) << row->name;
        EXPECT_EQ(row->version, PELU_CLASS_VERSION) << row->name;
        EXPECT_NE(row->handler, nullptr) << row->name;
        EXPECT_EQ(row->base, nullptr) << row->name;
    }
    for (uint32_t i = 0; i < QX_PRODUCT_CLASSES; ++i) EXPECT_EQ(product[i].private_size, 0u) << product[i].name;

    PELUview* v = View("");
    ASSERT_NE(v, nullptr);
    uint32_t size = 0;
    int32_t kind = 0;
    EXPECT_EQ(search_type_callback(v, "position-observer-animate-in", &kind, nullptr, nullptr, nullptr), 0xFF09u);
    EXPECT_EQ(kind, PELU_KIND_CLASS);
    // Application class numbers start at 0xFF0A and follow the row index. Row 0,
    // "application-popup", gets 0xFF0A itself, and row 14, "voice-assistant", gets 0xFF18.
    // Inserting a class therefore shifts the number of each class sorted after it.
    EXPECT_EQ(search_type_callback(v, "application-popup", nullptr, nullptr, nullptr, nullptr), 0xFF0Au);
    EXPECT_EQ(search_type_callback(v, "voice-assistant", nullptr, nullptr, &size, nullptr), 0xFF0Au + 14);
    EXPECT_EQ(size, 12u);
}

TEST(WidgetClassInstall, TheLibraryRefusesRowsThatDifferFromItsOwn) {
    PELUwidgetClass rows[3];
    // Works on a copy, so the renamed row below does not touch the product's own table.
    std::memcpy(rows, Qx_Widgets_ProductClasses(), sizeof rows);
    // The first call has the right names but one row too few, the second the right count but a
    // foreign name; either is enough for a refusal with 22.
    EXPECT_EQ(pelu_set_product_classes(rows, 2), 22);
    rows[1].name = "position-observer-zzz";
    EXPECT_EQ(pelu_set_product_classes(rows, 3), 22);
    EXPECT_EQ(pelu_set_product_classes(Qx_Widgets_ProductClasses(), 3), 0);
    // A null table with count 0 takes the product rows out again, which the last check confirms.
    // The setting takes no context, so leaving it in place would carry over into later tests.
    EXPECT_EQ(pelu_set_product_classes(nullptr, 0), 0);
    EXPECT_NE(pelu_product_classes().rows, Qx_Widgets_ProductClasses());
}

// ---- application popup ----

TEST_F(WidgetClasses, ApplicationPopupWithoutValueActivatesSixSecondsAfterLoad) {
    // The markup leaves out "value" on purpose; that is the case in which the load pass writes
    // 6000.
    PELUview* v = View(
        "<svg id=\"popup\" type=\"application-popup\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>");
    ASSERT_NE(v, nullptr);
    int32_t value = 0;
    InLoop([&] { Qx_Class_GetInt(v, H(v, "popup"), "value", &value); });
    EXPECT_EQ(value, 6000) << "the first load pass fills in the default time-out";
    // Drops what loading recorded, so that an activate seen later can only come from the time-out.
    event_records().clear();
    // Brackets the time-out from both sides: after 5990 it is still 10 short, and the further 20
    // bring the clock to 6010, past 6000.
    Run(5990);
    EXPECT_FALSE(Has(Codes("root"), kpelu_ev_activate));
    Run(20);
    EXPECT_TRUE(Has(Codes("root"), kpelu_ev_activate)) << "the time-out activates it as a click would";
}

TEST_F(WidgetClasses, ApplicationPopupActivatesOnSpaceAndEnterOnly) {
    struct {
        int64_t key;
        bool activates;
    } rows[] = {{32, true}, {13, true}, {65, false}};
    for (const auto& r : rows) {
        // The value of 60000 keeps the time-out far away, so an activate in this test can only be
        // due to the key. Each key gets its own view, so no earlier activation carries over.
        PELUview* v = View(
            "<svg id=\"popup\" type=\"application-popup\" system-events=\"all\" pointer-events=\"all\" value=\"60000\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>");
        ASSERT_NE(v, nullptr);
        event_records().clear();
        // Starts at 7 because the popup writes 0 to mark a key as taken; a word starting at 0
        // could not show the difference.
        int32_t word = 7;
        // an application's key event: its word is not the library's and stays as it is
        Send(v, Elem(v, "popup"), kpelu_ev_keypress, r.key, U, reinterpret_cast<intptr_t>(&word));
        EXPECT_EQ(Has(Codes("root"), kpelu_ev_activate), r.activates) << r.key;
        EXPECT_EQ(word, 7) << r.key;
        // the library's own key dispatch hands a word that the popup clears
        word = 7;
        InLoop([&] {
            ApplicationPopupEvent(v, PELU_HANDLE_SYSTEM, H(v, "popup"), Now(), QX_LIB_KEYPRESS, r.key, U,
                                  reinterpret_cast<intptr_t>(&word));
        });
        // The word is cleared only for keys that activate: 32 and 13 leave 0, while 65 leaves the
        // 7 for whoever looks at the key next.
        EXPECT_EQ(word, r.activates ? 0 : 7) << r.key;
    }
}

TEST_F(WidgetClasses, LongtapMonitorTurnsALongTapIntoActivateAndSwallowsClicks) {
    PELUview* v = View(
        "<svg id=\"mon\" type=\"longtap-monitor\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    Pointer(v, Elem(v, "mon"), kpelu_ev_click, 5, 5, 1);
    EXPECT_TRUE(Codes("root").empty()) << "a click never reaches the default handling";
    // The long tap is replaced and not merely accompanied: the root must see an activate and must
    // not see the long tap itself.
    Pointer(v, Elem(v, "mon"), kpelu_ev_longtap, 5, 5, 1);
    EXPECT_TRUE(Has(Codes("root"), kpelu_ev_activate));
    EXPECT_FALSE(Has(Codes("root"), kpelu_ev_longtap));
}

TEST_F(WidgetClasses, AnimationEventViewHandsAnimationEventsToTheApplication) {
    PELUview* v = View(
        "<svg id=\"aev\" type=\"animation-event-view\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"10\" height=\"10\">"
        "<rect id=\"anim\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></svg>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    // The source is the inner rect and the element is the view around it, as when an animation on
    // a child ends. The words 1, 2, 3 differ so that a shifted argument would show up in the value
    // checked below.
    InLoop([&] { call_event_handler(v, Elem(v, "anim"), Elem(v, "aev"), Now(), QX_EV_ANIMATIONEND, 1, 2, 3); });
    // Exactly one record means the event is handed on once and is not also recorded on its way
    // through another element.
    ASSERT_EQ(Of(QX_EV_ANIMATIONEND).size(), 1u);
    EXPECT_TRUE(Of(QX_EV_ANIMATIONEND)[0].from_view_callback);
    EXPECT_EQ(Of(QX_EV_ANIMATIONEND)[0].value, 1);
}

TEST_F(WidgetClasses, CircleWipeViewActivatesItselfWhenItsWipeEnds) {
    // The animated rect sits in a group inside the wipe, so the handler has to react to a source
    // that is a deeper descendant and not its direct child.
    PELUview* v = View(
        "<svg id=\"wipe\" type=\"circle-wipe-view\" system-events=\"all\" x=\"0\" y=\"0\" width=\"10\" "
        "height=\"10\"><g id=\"ring\"><rect id=\"grow\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></g></svg>");
    ASSERT_NE(v, nullptr);
    // Start and iteration must return 0 and leave the root without any event; otherwise the owner
    // could take a wipe that is still running for a finished one.
    for (uint32_t swallowed : {QX_LIB_ANIMATIONSTART, QX_LIB_ANIMATIONITERATION}) {
        event_records().clear();
        InLoop([&] { EXPECT_EQ(CircleWipeViewEvent(v, H(v, "grow"), H(v, "wipe"), Now(), swallowed, U, U, U), 0); });
        EXPECT_TRUE(Codes("root").empty()) << swallowed;
    }
    event_records().clear();
    InLoop([&] { CircleWipeViewEvent(v, H(v, "grow"), H(v, "wipe"), Now(), QX_LIB_ANIMATIONEND, U, U, U); });
    EXPECT_TRUE(Has(Codes("root"), kpelu_ev_activate));
}

// ---- position observers ----

TEST_F(WidgetClasses, ActionTrayObserverFadesTheArrowAndMovesTheTrayBelow) {
    // Opened first, so that it ends up as the previous view of the one that holds the observer.
    // The observer changes elements in both views.
    PELUview* below = View(
        "<svg id=\"action-tray-container\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
        "<rect id=\"action-tray-monitor\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" opacity=\"1\"/>");
    ASSERT_NE(below, nullptr);
    PELUview* v = View(
        "<svg id=\"obs\" type=\"position-observer-action-tray\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>"
        "<rect id=\"action-tray-handle-arrow\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" opacity=\"1\"/>");
    ASSERT_NE(v, nullptr);
    // The rows below read their monitor and container from this view, so they mean nothing unless
    // the two views are linked this way.
    ASSERT_EQ(v->previous, below);
    // The arrow fades over the first 50 pixels: 25 gives 1 - 25/50 = 0.5 and 51 gives 0. The
    // monitor follows 1 + (position - second)/50 with a floor of 0 but no ceiling at 1: 296 gives
    // 1 - 40/50 = 0.2 and 346 gives 1.2. The container's y is the plain difference, for example 25
    // - 336 = -311.
    struct {
        int32_t position;
        int32_t second;
        float arrow;
        float monitor;
    } rows[] = {{0, 336, 1.0f, 0.0f},   {25, 336, 0.5f, 0.0f},  {51, 336, 0.0f, 0.0f},
                {336, 336, 0.0f, 1.0f}, {346, 336, 0.0f, 1.2f}, {296, 336, 0.0f, 0.2f}};
    for (const auto& r : rows) {
        PELUpositionData rec = Record(r.position, r.second);
        InLoop([&] {
            EXPECT_EQ(PositionObserverActionTrayEvent(v, PELU_HANDLE_SYSTEM, H(v, "obs"), Now(), QX_LIB_SETDATA, 3, 12,
                                                      reinterpret_cast<intptr_t>(&rec)),
                      0);
        });
        EXPECT_NEAR(Float(v, "action-tray-handle-arrow", "opacity"), r.arrow, 0.01f) << r.position;
        EXPECT_NEAR(Float(below, "action-tray-monitor", "opacity"), r.monitor, 0.01f) << r.position;
        EXPECT_EQ(Length(below, "action-tray-container", "y").pixels, static_cast<float>(r.position - r.second));
    }
}

TEST_F(WidgetClasses, AnimateInObserverShowsAndHidesItsRectAndSurvivesAnEmptyViewport) {
    PELUview* v = View(
        "<svg id=\"obs\" type=\"position-observer-animate-in\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"1\" height=\"1\">"
        "<rect id=\"r\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" opacity=\"1\" display=\"inline\"/>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    // Takes the phase as the first event word and returns the handler's status. The status starts
    // at -1, so a handler that did not run cannot pass for a success.
    auto send = [&](int64_t phase, int32_t position, int32_t second) {
        PELUpositionData rec = Record(position, second);
        int32_t status = -1;
        InLoop([&] {
            status = PositionObserverAnimateInEvent(v, PELU_HANDLE_SYSTEM, H(v, "obs"), Now(), QX_LIB_SETDATA, phase,
                                                    12, reinterpret_cast<intptr_t>(&rec));
        });
        return status;
    };
    // Phase 2 hides the rect in three ways at once: no display, zero opacity and a place one full
    // width to the left.
    EXPECT_EQ(send(2, 0, 336), 0);
    EXPECT_EQ(Text(v, "r", "display"), "none");
    EXPECT_NEAR(Float(v, "r", "opacity"), 0.0f, 0.01f);
    EXPECT_EQ(Length(v, "r", "x").percentage, -100.0f);
    // Phase 1 only has to bring the display back here; opacity and place are checked with the
    // phase 3 records that follow.
    EXPECT_EQ(send(1, 0, 336), 0);
    EXPECT_EQ(Text(v, "r", "display"), "inline");
    // At 84 of 336 the opacity is 1 - 84/336 = 0.75, while x is expected at minus the full 336 and
    // not at minus the position.
    EXPECT_EQ(send(3, 84, 336), 0);
    EXPECT_NEAR(Float(v, "r", "opacity"), 0.75f, 0.01f);
    EXPECT_EQ(Length(v, "r", "x").pixels, -336.0f);
    // no viewport: no division, the rectangle is simply shown
    EXPECT_EQ(send(3, 0, 0), 0);
    EXPECT_NEAR(Float(v, "r", "opacity"), 1.0f, 0.01f);
    // a record that is not a position record
    int32_t junk[3] = {1, 2, 3};
    // Starts at 0, the success value, so the 22 below proves that the handler ran and refused the
    // record.
    int32_t status = 0;
    InLoop([&] {
        status = PositionObserverAnimateInEvent(v, PELU_HANDLE_SYSTEM, H(v, "obs"), Now(), QX_LIB_SETDATA, 3, 12,
                                                reinterpret_cast<intptr_t>(junk));
    });
    EXPECT_EQ(status, 22);
}

TEST_F(WidgetClasses, AnimateInObserverWithoutARectRefuses) {
    PELUview* v = View(
        "<svg id=\"obs\" type=\"position-observer-animate-in\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"1\" height=\"1\">"
        "<circle id=\"c\" cx=\"1\" cy=\"1\" r=\"1\"/></svg>");
    ASSERT_NE(v, nullptr);
    // The record itself is valid and carries the tag, so the refusal can only come from the child
    // being a circle where a rect is needed.
    PELUpositionData rec = Record(10, 336);
    int32_t status = 0;
    InLoop([&] {
        status = PositionObserverAnimateInEvent(v, PELU_HANDLE_SYSTEM, H(v, "obs"), Now(), QX_LIB_SETDATA, 3, 12,
                                                reinterpret_cast<intptr_t>(&rec));
    });
    EXPECT_EQ(status, 22);
}

// ---- dynamic resize and swipe right ----

class SwipeRight : public WidgetClasses {
protected:
    // Builds the item with its recording parent "row" and, as a sibling, the indicator that a drag
    // reveals. Codes("row") shows what the item tells its parent. The mode is written into the
    // markup, so it is in force from loading on.
    PELUview* Item(const char* mode = "0") {
        return View(
            std::string(
                "<svg id=\"row\" type=\"test-recorder\" system-events=\"all\" x=\"0\" y=\"0\" width=\"336\" height=\"60\">"
                "<svg id=\"item\" type=\"swipe-right\" system-events=\"all\" pointer-events=\"all\" mode=\"") +
            mode +
            "\" x=\"0\" y=\"0\" width=\"336\" height=\"60\"/>"
            "<rect id=\"swipe-action-indicator\" x=\"0\" y=\"0\" width=\"60\" height=\"60\" display=\"none\"/>"
            "</svg>");
    }
    void Touch(PELUview* v, uint32_t code, int32_t x, int32_t y, int64_t data = 1) {
        Pointer(v, Elem(v, "item"), code, x, y, data);
    }
    float X(PELUview* v) { return Length(v, "item", "x").pixels; }
    // A drag from x 300 to x 300 + dx (in steps), released there.
    void DragAndRelease(PELUview* v, int32_t dx) {
        // With no velocity the projected position is the place of release, so the outcome depends
        // on the distance alone.
        SetPointerVelocity(0);
        Touch(v, kpelu_ev_mousedown, 300, 30);
        // A first move of 25 gets past the 20 pixels of slop and starts the drag; the second goes
        // to the final place. The item then lies at dx + 20.
        Touch(v, kpelu_ev_mousemove, 300 - 25, 30);
        Touch(v, kpelu_ev_mousemove, 300 + dx, 30);
        Touch(v, kpelu_ev_mouseup, 300 + dx, 30);
    }
};

TEST_F(SwipeRight, TwentyPixelsLeftDoNothingTwentyOneStartTheDrag) {
    PELUview* v = Item();
    ASSERT_NE(v, nullptr);
    Touch(v, kpelu_ev_mousedown, 300, 30);
    Touch(v, kpelu_ev_mousemove, 280, 30);
    EXPECT_EQ(X(v), 0.0f);
    EXPECT_EQ(Text(v, "swipe-action-indicator", "display"), "none");
    Touch(v, kpelu_ev_mousemove, 279, 30);
    EXPECT_EQ(X(v), -1.0f) << "the item starts one pixel left of its rest";
    EXPECT_EQ(Text(v, "swipe-action-indicator", "display"), "inline");
    // The pointer is 100 left of the press, less the 20 pixels of slop: the item lies at -80.
    Touch(v, kpelu_ev_mousemove, 200, 30);
    EXPECT_EQ(X(v), -80.0f);
    // The indicator hangs on the right edge, at 100 percent, and moves in by half the item's
    // shift: -80 / 2 = -40.
    PELUlengthValue indicator = Length(v, "swipe-action-indicator", "x");
    EXPECT_EQ(indicator.percentage, 100.0f);
    EXPECT_EQ(indicator.pixels, -40.0f);
}

TEST_F(SwipeRight, ReleaseSlidesBackOrCollapsesByTheProjectedPosition) {
    // The rows put the limit somewhere between 150 and 200 pixels on a 336 wide item. For -5 the
    // drag is -25, so both moves land on the same point and the item is barely off its rest when
    // it is released.
    struct {
        int32_t h;
        bool collapses;
    } rows[] = {{-150, false}, {-200, true}, {-5, false}};
    for (const auto& r : rows) {
        PELUview* v = Item();
        ASSERT_NE(v, nullptr);
        event_records().clear();
        // the move past the slop takes 20 pixels: end 20 further left than h
        DragAndRelease(v, r.h - 20);
        std::vector<uint32_t> row = Codes("row");
        EXPECT_EQ(Has(row, k_markup_collapse), r.collapses) << r.h;
        // Read without a Run after the release: the attribute must hold the rest position at once,
        // not only when a slide has played out.
        if (!r.collapses) EXPECT_EQ(X(v), 0.0f) << r.h;
        EXPECT_FALSE(Has(row, kpelu_ev_click)) << r.h;
    }
}

// The owner takes "activate" as "the item has gone": only the end of the
// flight that a fling started says so, once; the end of a slide back home, or
// of an animation inside the item, says nothing.
TEST_F(SwipeRight, OnlyTheFlightOfAFlungItemEndsInActivate) {
    struct {
        int32_t h;
        bool flung;
    } rows[] = {{-150, false}, {-200, true}};
    for (const auto& r : rows) {
        PELUview* v = Item();
        ASSERT_NE(v, nullptr);
        DragAndRelease(v, r.h - 20);
        // Sends the same animation end twice. The first may report the flight, which uses it up;
        // the second must stay silent, or the owner would remove a further item.
        for (bool first : {true, false}) {
            event_records().clear();
            // Source and element are both the item, so this is the end of its own animation and
            // not of one inside it.
            InLoop([&] { swipe_right_event(v, H(v, "item"), H(v, "item"), Now(), QX_LIB_ANIMATIONEND, U, U, U); });
            EXPECT_EQ(Has(AppCodes(), kpelu_ev_activate), r.flung && first) << r.h << (first ? " first" : " again");
        }
    }
}

TEST_F(SwipeRight, TapClicksTheParentAndVerticalMovesEndTracking) {
    PELUview* v = Item();
    ASSERT_NE(v, nullptr);
    event_records().clear();
    Touch(v, kpelu_ev_mousedown, 100, 30);
    Touch(v, kpelu_ev_mouseup, 100, 30);
    EXPECT_TRUE(Has(Codes("row"), kpelu_ev_click));

    event_records().clear();
    Touch(v, kpelu_ev_mousedown, 100, 10);
    // 10 to the left but 30 down, so the gesture counts as vertical. The next move is 60 left of
    // the press, well past the slop, and would start a drag if the item were still tracking.
    Touch(v, kpelu_ev_mousemove, 90, 40);
    Touch(v, kpelu_ev_mousemove, 40, 40);
    Touch(v, kpelu_ev_mouseup, 40, 40);
    EXPECT_EQ(X(v), 0.0f) << "a vertical gesture never moves the item";
    // Giving up the gesture also gives up the click, so a scroll that began on an item does not
    // open it.
    EXPECT_FALSE(Has(Codes("row"), kpelu_ev_click));
}

TEST_F(SwipeRight, ModeTwoIgnoresPointers) {
    PELUview* v = Item("2");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    // In mode 0 this gesture would take the item to -180 before the release; in mode 2 neither a
    // shift nor a collapse may remain.
    DragAndRelease(v, -200);
    EXPECT_EQ(X(v), 0.0f);
    EXPECT_FALSE(Has(Codes("row"), k_markup_collapse));
}

TEST_F(WidgetClasses, DynamicResizeTellsItsParentUnlessSuspended) {
    for (const char* mode : {"0", "2"}) {
        PELUview* v =
            View(std::string(
                     "<svg id=\"box\" type=\"dynamic-resize\" system-events=\"all\" pointer-events=\"all\" mode=\"") +
                 mode + "\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>");
        ASSERT_NE(v, nullptr);
        event_records().clear();
        // The box is the root's child, so a report to its parent lands in the root's records.
        // Calling the handler directly leaves the mode as the only difference between the two
        // rounds.
        InLoop([&] { dynamic_resize_event(v, PELU_HANDLE_APPLICATION, H(v, "box"), Now(), QX_LIB_SETSIZE, U, U, U); });
        bool told = Has(Codes("root"), kpelu_ev_setsize);
        EXPECT_EQ(told, std::string(mode) == "0") << mode;
    }
}

}  // namespace
