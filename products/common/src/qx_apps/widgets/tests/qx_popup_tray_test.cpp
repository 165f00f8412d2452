// The popup tray: drags, releases and flings, settle times, set-state requests
// while a finger is down, nested trays, and a tray of no height.
#include <algorithm>
#include <cstring>
#include <string>

#include "products/common/src/qx_apps/widgets/qx_popup_tray.h"
#include "products/common/src/qx_apps/widgets/qx_widget_class_util.h"
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

using namespace popup_tray;

constexpr int64_t U = PELU_WORD_UNDEFINED;
constexpr int64_t k_xml_selected = 20;

class PopupTray : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        UseApplicationClasses();
    }
    static std::string TrayMarkup(const char* id, const char* mode, const std::string& inner = "") {
        return std::string("<svg id=\"") + id +
               "\" type=\"popup-tray\" system-events=\"all\" pointer-events=\"all\" mode=\"" + mode +
               "\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"><svg id=\"content\" x=\"0\" y=\"0\" width=\"336\" "
               "height=\"336\">" +
               inner + "</svg></svg>";
    }
    PELUview* View(const std::string& inner) {
        static int n = 0;
        return Open("/mnt/assets/tray/v" + std::to_string(++n) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\" system-events=\"all\" x=\"0\" y=\"0\" width=\"336\" "
                    "height=\"336\">" +
                        inner + "</svg>");
    }
    PELUview* TopTray() { return View(TrayMarkup("tray", "1")); }
    PELUelementHandle H(PELUview* v, const char* id) {
        return create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
    }
    PopupTrayCb Cb(PELUview* v, const char* id = "tray") {
        PopupTrayCb cb = {};
        InLoop([&] {
            void* where = peluGetWidgetContext(v, H(v, id), Qx_Widgets_ClassRow("popup-tray"));
            if (where != nullptr) std::memcpy(&cb, where, sizeof cb);
        });
        return cb;
    }
    int32_t ContentY(PELUview* v) {
        PELUlengthValue l = {};
        InLoop([&] {
            PELUelementHandle h = H(v, "content");
            peluGetLengthAttributeValue(v, h, peluGetAttribute(v, h, "y"), &l);
        });
        return static_cast<int32_t>(l.pixels);
    }
    void SetContentY(PELUview* v, int32_t y) {
        InLoop([&] { Qx_Class_SetLength(v, H(v, "content"), "y", 0.0f, static_cast<float>(y)); });
    }
    void Touch(PELUview* v, uint32_t code, int32_t x, int32_t y, const char* id = "tray") {
        Pointer(v, Elem(v, id), code, x, y, 1);
    }
    // Press at y 10, move past the slop (the capture re-anchors at y 31), then pull by `by`.
    void Pull(PELUview* v, int32_t by) {
        Touch(v, kpelu_ev_mousedown, 100, 10);
        Touch(v, kpelu_ev_mousemove, 100, 31);
        Touch(v, kpelu_ev_mousemove, 100, 31 + by);
    }
    void Release(PELUview* v, int32_t velocity = 0) {
        SetPointerVelocity(velocity);
        Touch(v, kpelu_ev_mouseup, 100, 200);
    }
    int32_t SetState(PELUview* v, int64_t data) { return Send(v, Elem(v, "tray"), kpelu_ev_setstate, U, U, data); }
    int AppCount(uint32_t code) {
        int n = 0;
        for (const tEventRecord& r : event_records()) n += r.from_view_callback && r.code == code ? 1 : 0;
        return n;
    }
};

TEST_F(PopupTray, LoadSetsTheTrayUpClosedAboveTheScreen) {
    PELUview* v = TopTray();
    ASSERT_NE(v, nullptr);
    PopupTrayCb cb = Cb(v);
    EXPECT_EQ(cb.flags & k_state_bits, k_is_closed);
    EXPECT_EQ(cb.extent, -336);
    EXPECT_NE(cb.content, 0u);
    EXPECT_EQ(ContentY(v), -336);
}

TEST_F(PopupTray, ReleaseWithoutVelocitySettlesTowardsTheNearerEnd) {
    struct {
        int32_t pull;
        int32_t settled;
        uint32_t notice;
    } rows[] = {{100, -336, kpelu_ev_unselect}, {200, 0, kpelu_ev_select}};
    for (const auto& r : rows) {
        PELUview* v = TopTray();
        ASSERT_NE(v, nullptr);
        Pull(v, r.pull);
        EXPECT_EQ(ContentY(v), -336 + r.pull) << "the content follows the finger";
        event_records().clear();
        Release(v);
        Run(600);
        EXPECT_EQ(ContentY(v), r.settled) << r.pull;
        EXPECT_EQ(AppCount(r.notice), 1) << r.pull;
        EXPECT_EQ(Cb(v).flags & (k_pressed | k_captured | k_dragging | k_animating), 0u);
    }
}

TEST_F(PopupTray, ReleaseVelocityProjectsPointTwoOneSevenOfItsPixelsPerSecond) {
    struct {
        int32_t pull;
        int32_t velocity;
        int32_t settled;
    } rows[] = {{100, 1000, 0},   // -236 + 217 = -19: open
                {60, 500, 0},     // -276 + 108.5 = -167.5: just nearer to open
                {59, 500, -336},  // -277 + 108.5 = -168.5: just nearer to closed
                {60, 0, -336}};
    for (const auto& r : rows) {
        PELUview* v = TopTray();
        ASSERT_NE(v, nullptr);
        Pull(v, r.pull);
        Release(v, r.velocity);
        EXPECT_EQ((Cb(v).flags & k_fling) != 0, false) << "the fling lasts for the one set-state";
        Run(600);
        EXPECT_EQ(ContentY(v), r.settled) << r.pull << " " << r.velocity;
    }
}

TEST_F(PopupTray, SettleTakesFiveHundredMillisecondsForTheWholeHeight) {
    struct {
        int32_t from;
        uint32_t duration;
    } rows[] = {{-336, 500}, {-168, 250}};
    for (const auto& r : rows) {
        PELUview* v = TopTray();
        ASSERT_NE(v, nullptr);
        SetContentY(v, r.from);
        event_records().clear();
        ASSERT_EQ(SetState(v, k_xml_selected), 0);
        EXPECT_EQ(Cb(v).duration, r.duration);
        Run(r.duration - 20);
        EXPECT_NE(ContentY(v), 0) << r.from;
        EXPECT_EQ(AppCount(kpelu_ev_select), 0);
        Run(40);
        EXPECT_EQ(ContentY(v), 0) << r.from;
        EXPECT_EQ(AppCount(kpelu_ev_select), 1) << "the settled move is told once";
    }
}

TEST_F(PopupTray, SetStateWhileAFingerIsDownNeedsForceOrCancel) {
    struct {
        uint32_t request;
        bool applies;
        bool cancels;
    } rows[] = {{0, false, false}, {k_req_force, true, false}, {k_req_cancel, true, true}};
    for (const auto& r : rows) {
        PELUview* v = TopTray();
        ASSERT_NE(v, nullptr);
        Touch(v, kpelu_ev_mousedown, 100, 10);
        ASSERT_NE(Cb(v).flags & k_pressed, 0u);
        int64_t data = 0x100000 | (static_cast<int64_t>(r.request) << 21) | 2;
        SetState(v, data);
        PopupTrayCb cb = Cb(v);
        EXPECT_EQ((cb.flags & k_is_open) != 0, r.applies) << r.request;
        EXPECT_EQ((cb.flags & k_pressed) == 0, r.cancels) << r.request;
        EXPECT_EQ((cb.flags & k_cancelled) != 0, r.cancels) << r.request;
        Run(600);
        EXPECT_EQ(ContentY(v), r.applies ? 0 : -336) << r.request;
    }
}

TEST_F(PopupTray, HorizontalMoveBeforeCaptureEndsTheTouch) {
    PELUview* v = TopTray();
    ASSERT_NE(v, nullptr);
    Touch(v, kpelu_ev_mousedown, 100, 100);
    event_records().clear();
    Touch(v, kpelu_ev_mousemove, 130, 110);
    EXPECT_EQ(Cb(v).flags & (k_pressed | k_tracking), 0u);
    EXPECT_EQ(AppCount(kpelu_ev_mouseup), 1) << "the application hears a release";
    Touch(v, kpelu_ev_mousemove, 130, 300);
    EXPECT_EQ(ContentY(v), -336);
}

TEST_F(PopupTray, NestedTrayKeepsTheOuterTrayOutOfItsTouch) {
    PELUview* v = View(TrayMarkup("tray", "1", TrayMarkup("inner", "2")));
    ASSERT_NE(v, nullptr);
    EXPECT_NE(Cb(v, "inner").parent_tray, 0u);
    Touch(v, kpelu_ev_mousedown, 100, 10, "inner");
    EXPECT_NE(Cb(v).flags & k_ignore_touch, 0u) << "the outer tray heard only the sentinel";
    EXPECT_EQ(Cb(v).flags & k_pressed, 0u);
    Touch(v, kpelu_ev_mousedown, 100, 10);
    Touch(v, kpelu_ev_mousemove, 100, 200);
    EXPECT_EQ(Cb(v).flags & k_pressed, 0u) << "ignored until the finger lifts";
    EXPECT_EQ(ContentY(v), -336);
    Touch(v, kpelu_ev_mouseup, 100, 200);
    EXPECT_EQ(Cb(v).flags & k_ignore_touch, 0u);
    Touch(v, kpelu_ev_mousedown, 100, 10);
    EXPECT_NE(Cb(v).flags & k_pressed, 0u);
}

TEST_F(PopupTray, TrayOfNoHeightSettlesAtOnce) {
    PELUview* v = TopTray();
    ASSERT_NE(v, nullptr);
    InLoop([&] { Qx_Class_SetLength(v, H(v, "tray"), "height", 0.0f, 0.0f); });
    event_records().clear();
    ASSERT_EQ(SetState(v, k_xml_selected), 0);
    EXPECT_EQ(Cb(v).duration, 0u);
    Run(20);
    EXPECT_EQ(ContentY(v), 0);
    EXPECT_EQ(AppCount(kpelu_ev_select), 1);
}

TEST_F(PopupTray, OpenWithPeekEnabledGoesToThePeekPositionAndSaysCustom) {
    PELUview* v = TopTray();
    ASSERT_NE(v, nullptr);
    event_records().clear();
    SetState(v, 0x100000 | (static_cast<int64_t>(k_req_peek_on) << 21) | 2);
    Run(600);
    PopupTrayCb cb = Cb(v);
    EXPECT_EQ(cb.flags & k_state_bits, k_is_peek);
    EXPECT_NE(cb.flags & k_peek_enabled, 0u);
    EXPECT_EQ(AppCount(kpelu_ev_custom), 1);
    EXPECT_EQ(AppCount(kpelu_ev_select), 0);
    EXPECT_EQ(ContentY(v), 0) << "without a tracking element the peek position is 0";
}

TEST_F(PopupTray, TrackingElementSetsTheReachAndThePageBackground) {
    PELUview* v = View(TrayMarkup("tray", "1",
                                  "<svg id=\"list\" x=\"0\" y=\"20\" width=\"336\" height=\"180\"/>"
                                  "<rect id=\"page-background\" x=\"0\" y=\"0\" width=\"336\" height=\"0\"/>"));
    ASSERT_NE(v, nullptr);
    int32_t status = -1;
    InLoop([&] { status = setPopupTrayTrackingWidgetv2(v, H(v, "tray"), H(v, "list")); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Cb(v).extent, -200) << "the list's height and its y";
    EXPECT_EQ(ContentY(v), -200) << "a closed tray moves its content to the new reach";
    PELUlengthValue l = {};
    InLoop([&] {
        PELUelementHandle h = H(v, "page-background");
        peluGetLengthAttributeValue(v, h, peluGetAttribute(v, h, "height"), &l);
        EXPECT_EQ(setPopupTrayTrackingWidgetv2(v, H(v, "tray"), H(v, "page-background")), 22) << "not an svg";
    });
    EXPECT_EQ(l.pixels, 200.0f);
}

TEST_F(PopupTray, BadStatesAreRefusedAndInactiveModesDoNothing) {
    PELUview* v = TopTray();
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        EXPECT_EQ(PopupTrayEvent(v, PELU_HANDLE_APPLICATION, H(v, "tray"), Now(), QX_LIB_SETSTATE, U, 0, 5), 0)
            << "a refused state falls through to the default handling";
    });
    EXPECT_EQ(Cb(v).flags & k_state_bits, k_is_closed);
    PELUview* off = View(TrayMarkup("tray", "7"));
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(Cb(off).tray, 0u);
    int32_t mode = -1;
    InLoop([&] { Qx_Class_GetInt(off, H(off, "tray"), "mode", &mode); });
    EXPECT_EQ(mode, 0) << "an unknown mode is reset";
}

}  // namespace
