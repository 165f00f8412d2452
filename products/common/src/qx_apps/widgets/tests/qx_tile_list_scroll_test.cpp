// The tile list's scrolling arithmetic: slop, fling, snap, spring, settle, peek.
#include "products/common/src/qx_apps/widgets/qx_tile_list_scroll.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t H = 336;

TEST(TileListGesture, SlopDecidesBetweenTapAndDrag) {
    struct {
        const char* what;
        int32_t press_y;
        std::vector<int32_t> moves;
        std::vector<int32_t> steps;
        bool tap_after;
    } rows[] = {
        {"15 px is a tap", 100, {115}, {0}, true},
        {"30 px takes the slop, then scrolls 10", 100, {130, 130, 140}, {0, 10, 10}, false},
        {"upwards too", 100, {70, 70, 60}, {0, -10, -10}, false},
        {"leaving the view starts the drag without a jump", 2, {-1, -1, -6}, {0, 0, -5}, false},
    };
    for (const auto& r : rows) {
        tQxTileGesture g{};
        TileListGesture_Press(&g, 100, r.press_y);
        for (size_t i = 0; i < r.moves.size(); ++i) {
            EXPECT_EQ(TileListGesture_Move(&g, 100, r.moves[i], H, 0, 0), r.steps[i]) << r.what << " move " << i;
        }
        EXPECT_EQ(g.tap, r.tap_after) << r.what;
    }
    // a sideways move ends the tap but scrolls nothing
    tQxTileGesture g{};
    TileListGesture_Press(&g, 100, 100);
    EXPECT_EQ(TileListGesture_Move(&g, 130, 105, H, 0, 0), 0);
    EXPECT_FALSE(g.tap);
    EXPECT_FALSE(g.dragging);
    // over the velocity limit a step is scaled down
    TileListGesture_Press(&g, 100, 100);
    TileListGesture_Move(&g, 100, 130, H, 0, 0);
    EXPECT_EQ(TileListGesture_Move(&g, 100, 150, H, 2000, 1000), 30 * 1000 / 2000);
}

TEST(TileListFling, DistanceFollowsTheClampedVelocity) {
    struct {
        int32_t v, max, velocity, distance;
    } rows[] = {{2000, 0, 2000, 940}, {2000, 1000, 1000, 470}, {-2000, 1000, -1000, -470}, {99, 0, 99, 46}};
    for (const auto& r : rows) {
        int32_t v = TileListFling_Velocity(r.v, r.max);
        EXPECT_EQ(v, r.velocity);
        EXPECT_EQ(TileListFling_Distance(v, false, nullptr, 0, 0, 0), r.distance);
    }
}

TEST(TileListFling, AlignModeSnapsToAnItemTop) {
    // with v 1000 the plain target is 470; the item's content (100 px) would be
    // left `above` pixels above the view's top
    struct {
        int32_t above;
        int32_t distance;
    } rows[] = {{40, 470 + 40}, {60, 470 + 60 - 100}, {0, 470}};
    for (const auto& r : rows) {
        tQxTileSpan spans[] = {{-1000, 100, false}, {-470 - r.above, 100, true}, {-370 - r.above, 100, true}};
        EXPECT_EQ(TileListFling_Distance(1000, true, spans, 3, 0, 0), r.distance) << r.above;
    }
    // separators are not content
    tQxTileSpan spans[] = {{-470 - 48, 116, true}};
    EXPECT_EQ(TileListFling_Distance(1000, true, spans, 1, 8, 8), 470 + 40);
}

TEST(TileListSpring, CarriesTheDisplacementBackToRest) {
    int32_t d = 0, v = 0;
    TileListSpring_Eval(-940, 2000, 1000, 1000, &d, &v);
    EXPECT_EQ(d, -940);
    EXPECT_EQ(v, 2000);
    TileListSpring_Eval(-940, 2000, 1000, 1000 + 5000, &d, &v);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(v, 0);
    // the clock's low 32 bits wrap between start and now
    TileListSpring_Eval(100, 0, 0xFFFFFF00LL, 0x100000000LL + 0x100, &d, &v);
    int32_t d2 = 0, v2 = 0;
    TileListSpring_Eval(100, 0, 0, 0x200, &d2, &v2);
    EXPECT_EQ(d, d2);
    EXPECT_EQ(v, v2);
    EXPECT_GT(d, 0);
    EXPECT_LT(d, 100);
}

TEST(TileListSettle, OffsetStaysInsideTheContent) {
    struct {
        int32_t offset, total, top, bottom, expect, delta;
    } rows[] = {
        {50, 1000, 0, 0, 0, 50},         // pulled past the top
        {-100, 1000, 0, 0, -100, 0},     // inside
        {-800, 1000, 0, 0, -664, -136},  // pulled past the end
        {-800, 200, 0, 0, 0, -800},      // shorter than the view: top aligned
        {0, 1000, 8, 8, -8, 8},          // a separator top of 8 puts the first item at -8
    };
    for (const auto& r : rows) {
        int32_t delta = 0;
        EXPECT_EQ(TileListSettle_Offset(r.offset, r.total, H, r.top, r.bottom, &delta), r.expect) << r.offset;
        EXPECT_EQ(delta, r.delta) << r.offset;
    }
}

TEST(TileListPeek, BringsAPartlyVisibleItemIntoView) {
    tQxTileSpan spans[] = {{-50, 100, true}, {50, 100, true}, {280, 100, true}, {380, 400, false}};
    struct {
        int32_t y, position, delta;
    } rows[] = {{10, 0, 50}, {100, 1, 0}, {300, 2, H - 380}, {500, QX_TILE_NONE, 0}};
    for (const auto& r : rows) {
        int32_t p = 0, d = 0;
        TileListPeek_Delta(spans, 4, r.y, H, 0, 0, &p, &d);
        EXPECT_EQ(p, r.position) << r.y;
        EXPECT_EQ(d, r.delta) << r.y;
    }
}

}  // namespace
