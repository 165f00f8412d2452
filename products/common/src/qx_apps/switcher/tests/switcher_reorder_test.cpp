// A reorder of the switcher's grid by dragging ends in the grid order file: the
// owner's callback reads the tiles in their new order and saves their UUIDs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_classes.h"
#include "products/common/src/qx_apps/switcher/switcher_grid.h"
#include "products/common/src/qx_apps/switcher/switcher_grid_order.h"
#include "products/common/src/qx_apps/switcher/switcher_screens.h"
#include "products/common/src/qx_apps/switcher/tests/switcher_home_apps.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

const char kView[] =
    "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"><defs>"
    "<svg id=\"app-page\" type=\"grid-page\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"/>"
    "<svg id=\"app-tile\" type=\"grid-item\" x=\"0\" y=\"0\" width=\"120\" height=\"120\" value=\"0\">"
    "<image id=\"image\" x=\"30\" y=\"30\" width=\"60\" height=\"60\" href=\"\"/><text id=\"text\">x</text>"
    "<animate id=\"move-x\" attributeName=\"x\" from=\"0\" to=\"0\" begin=\"forward\" dur=\"0.1s\"/>"
    "<animate id=\"move-y\" attributeName=\"y\" from=\"0\" to=\"0\" begin=\"forward\" dur=\"0.1s\"/>"
    "<animate id=\"reordered-item-pop\" attributeName=\"opacity\" from=\"1\" to=\"1\" begin=\"highlight\" "
    "dur=\"0.1s\"/></svg></defs>"
    "<svg id=\"switcher\" type=\"switcher\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" value=\"0\">"
    "<rect id=\"clock\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"/>"
    "<svg id=\"view\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
    "<svg id=\"application-grid-item\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
    "<svg id=\"application-grid\" type=\"switcher-grid\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" value=\"0\">"
    "<rect id=\"slot-1\" x=\"24\" y=\"24\" width=\"120\" height=\"120\"/>"
    "<rect id=\"slot-2\" x=\"192\" y=\"24\" width=\"120\" height=\"120\"/>"
    "<rect id=\"slot-3\" x=\"24\" y=\"192\" width=\"120\" height=\"120\"/>"
    "<rect id=\"slot-4\" x=\"192\" y=\"192\" width=\"120\" height=\"120\"/>"
    "<g id=\"page-transform\"/></svg>"
    "<svg id=\"grid-scroll-observer\" type=\"scroll-indicator-grid-scroll-observer\" x=\"0\" y=\"0\" width=\"1\" "
    "height=\"1\"/></svg></svg></svg></svg>";

class SwitcherReorder : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        Qx_Kv_Init();
        Qxsys_Appmgr_Init();
        Qx_Vfs_Remove(kSwitcherGridOrderFile);
        def_ = {};
        def_.classes = kSwitcherClassRows;
        def_.class_count = kSwitcherClassRowCount;
        glueSetApplicationDefinition(ctx_, &def_);
    }
    void TearDown() override {
        // The next start of the manager finds none of the test's applications.
        tQxAppmanInfo info = {};
        if (Qxsys_Appmgr_ReadInfo(&info) == kqx_ok) {
            for (uint32_t id = 21; id <= 24; ++id) info.installed.words[id / 32] &= ~(1u << (id % 32));
            Qxsys_Appmgr_WriteInfo(&info);
        }
        Qx_Vfs_Remove(kSwitcherGridOrderFile);
        glueSetApplicationDefinition(ctx_, nullptr);
        WidgetTestEnv::TearDown();
    }
    uint32_t H(PELUview* v, const char* id) {
        return create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
    }
    PELUapplicationDefinition def_;
};

TEST_F(SwitcherReorder, DragEndSavesTheNewOrderAsUuidsWithCrLf) {
    for (uint32_t id : {21, 22, 23}) HomeInstall(id);
    PELUview* v = Open("/mnt/assets/widgets/reorder.view", kView);
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        v->flags_b |= PELU_VIEW_LOADING;
        update_svgml_view_coverage(v);
        const uint32_t grid = H(v, "application-grid");
        ASSERT_EQ(PopulateApplicationGrid(v, grid), 0);
        v->flags_b &= ~PELU_VIEW_LOADING;
        update_svgml_view_coverage(v);
        ASSERT_EQ(InitializeSlotInformation(v, H(v, "application-grid"), H(v, "view"), H(v, "application-grid-item"),
                                            ReorderControl, H(v, "switcher")),
                  0);
        ASSERT_EQ(SwitcherGridEvent(v, PELU_HANDLE_SYSTEM, H(v, "application-grid"), Now(), 8, 0, 0, 1), 0);
        ASSERT_EQ(SwitcherWidgetEvent(v, PELU_HANDLE_SYSTEM, H(v, "switcher"), Now(), 8, 0, 0, 1), 0);
    });
    auto grid_event = [&](uint32_t source_is_pop, uint32_t code, int32_t x, int32_t y) {
        InLoop([&] {
            const uint32_t grid = H(v, "application-grid");
            uint32_t source = PELU_HANDLE_SYSTEM;
            if (source_is_pop != 0) {
                source = peluGetElementById(v, H(v, "app-tile-1"), "reordered-item-pop", "*");
            }
            EXPECT_EQ(SwitcherGridEvent(v, source, grid, Now(), code, x, y, 0), 0) << code;
        });
    };
    grid_event(0, 22, 84, 84);   // long press on the first tile (app 21)
    grid_event(1, 30, 0, 0);     // its pop animation ended
    grid_event(0, 12, 252, 84);  // over the second tile's place
    grid_event(0, 14, 252, 84);  // let go
    EXPECT_EQ(HomeReadFile(kSwitcherGridOrderFile),
              HomeAppUuid(22) + "\r\n" + HomeAppUuid(21) + "\r\n" + HomeAppUuid(23) + "\r\n");
}

TEST_F(SwitcherReorder, ClockFacesAndLowTypeApplicationsGetNoTile) {
    HomeInstall(21, 16);
    HomeInstall(22, 17);  // a clock face
    HomeInstall(23, 5);
    HomeInstall(24, 18);
    PELUview* v = Open("/mnt/assets/widgets/population.view", kView);
    ASSERT_NE(v, nullptr);
    std::vector<int32_t> values;
    InLoop([&] {
        v->flags_b |= PELU_VIEW_LOADING;
        update_svgml_view_coverage(v);
        ASSERT_EQ(PopulateApplicationGrid(v, H(v, "application-grid")), 0);
        v->flags_b &= ~PELU_VIEW_LOADING;
        update_svgml_view_coverage(v);
        for (const char* id : {"app-tile-1", "app-tile-2", "app-tile-3"}) {
            const int32_t e = Elem(v, id);
            if (e == PELU_REF_UNDEFINED) continue;
            const uint32_t h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(e));
            int32_t value = 0;
            peluGetIntAttributeValue(v, h, peluGetAttribute(v, h, "value"), &value);
            values.push_back(value);
        }
    });
    EXPECT_EQ(values, (std::vector<int32_t>{21, 24}));
}

}  // namespace
