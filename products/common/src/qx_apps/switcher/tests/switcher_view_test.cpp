// The shipped switcher view under the pointer: a swipe on the clock page pages
// to the grid, the clock page's monitor tells the switcher which tray a swipe
// asks for, and gestures after one another never leave a stale pointer capture.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "products/common/src/qx_apps/switcher/switcher_classes.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

constexpr uint32_t kActivate = kpelu_ev_activate;

class SwitcherView : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        def_.classes = kSwitcherClassRows;
        def_.class_count = kSwitcherClassRowCount;
        glueSetApplicationDefinition(ctx_, &def_);
        std::ifstream in(std::string(QX_SWITCHER_VIEWS_DIR) + "/Switcher.view");
        std::stringstream text;
        text << in.rdbuf();
        static int views = 0;
        v_ = Open("/mnt/assets/switcher/main" + std::to_string(views++) + ".view", text.str());
        ASSERT_NE(v_, nullptr);
        v_->flags_b |= PELU_VIEW_INTERACTIVE;
        // A frame lays the view out before the first touch, as on the watch.
        InLoop([&] { (void)pelu_hit_test(v_, 168, 168); });
        event_records().clear();
    }
    void TearDown() override {
        glueSetApplicationDefinition(ctx_, nullptr);
        WidgetTestEnv::TearDown();
    }
    // A finger from one point to another in six steps, then the list settles.
    void Swipe(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 0, x0, y0);
        for (int i = 1; i <= 6; ++i) {
            Advance(16);
            glue_motion(ctx_, static_cast<uint32_t>(Now()), x0 + (x1 - x0) * i / 6, y0 + (y1 - y0) * i / 6);
        }
        glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 1, x1, y1);
        Run(1000);
    }
    // The page in view: the grid's page once it has moved past half the screen.
    int32_t Page() {
        char x[16] = {};
        InLoop([&] {
            const uint32_t h =
                create_temporary_xml_elem_handle(v_, static_cast<uint32_t>(Elem(v_, "application-grid-item")));
            (void)peluGetElementAttributeValue(v_, h, "x", x, sizeof(x));
        });
        return atoi(x) < 168 ? 1 : 0;
    }
    // The directions the clock page's monitor reported to the view, in order.
    std::vector<int64_t> TraySwipes() {
        std::vector<int64_t> out;
        for (const tEventRecord& r : event_records()) {
            if (r.from_view_callback && r.id == "clock-tray-monitor" && r.code == kActivate) out.push_back(r.second);
        }
        return out;
    }
    PELUapplicationDefinition def_ = {};
    PELUview* v_ = nullptr;
};

TEST_F(SwitcherView, SwipeLeftOnTheClockPageShowsTheGridAndTheNextGestureStillWorks) {
    Swipe(300, 168, 20, 168);
    EXPECT_EQ(Page(), 1);
    // A capture released inside its own callback once left the pointer's
    // capture depth below the list: the next press read before it and crashed.
    Swipe(20, 168, 300, 168);
    EXPECT_EQ(Page(), 0);
}

TEST_F(SwitcherView, ClockPageMonitorAsksForTheWidgetTrayUpAndQuickSettingsRight) {
    struct Case {
        const char* name;
        int32_t x0, y0, x1, y1;
        std::vector<int64_t> swipes;
    };
    const Case cases[] = {
        {"up: widget tray", 168, 250, 168, 60, {2}},
        {"right: quick settings", 40, 168, 300, 168, {3}},
        {"down: the window manager's", 168, 60, 168, 250, {}},
        {"left: the grid's paging", 300, 168, 40, 168, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InLoop([&] {
            const uint32_t h = create_temporary_xml_elem_handle(v_, static_cast<uint32_t>(Elem(v_, "view")));
            (void)peluSetWidgetValue(v_, h, 0, 0);
        });
        Run(1000);
        event_records().clear();
        Swipe(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(TraySwipes(), c.swipes);
    }
}

}  // namespace
