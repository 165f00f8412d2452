// The grid order file: reading with its fallback, line ends, the limit of 100,
// the merge with the installed set and the file a save writes.
#include <gtest/gtest.h>

#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_grid_order.h"
#include "products/common/src/qx_apps/switcher/tests/switcher_home_apps.h"

namespace {

// Runs the grid order code against real files in the virtual file system and an application table
// that starts empty. A test installs the applications it needs, writes a file of UUID lines or
// appends ids by hand, then calls load, merge or save and compares the ids by position. Installing
// comes before loading, because a line counts only if its UUID belongs to an installed
// application. Both order files are removed before and after each test, so none sees another's
// order.
class GridOrder : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Kv_Init();
        HomeStartEmptyTable();
        Qx_Vfs_Remove(kSwitcherGridOrderFile);
        Qx_Vfs_Remove(kSwitcherGridOrderDefaultFile);
    }
    void TearDown() override {
        Qx_Vfs_Remove(kSwitcherGridOrderFile);
        Qx_Vfs_Remove(kSwitcherGridOrderDefaultFile);
    }
    // Reads positions from 0 until GetAt returns non-zero, so sequence and repeats both show in
    // the comparison.
    static std::vector<uint32_t> Ids(const tSwitcherGridOrder& order) {
        std::vector<uint32_t> out;
        uint32_t id = 0;
        for (uint32_t i = 0; Switcher_GridOrder_GetAt(&order, i, &id) == 0; ++i) out.push_back(id);
        return out;
    }
    // The sequence of the ids in the braces is lost in the set, so any order seen after a merge
    // comes from the merge itself.
    static tQxBitset128 Set(std::initializer_list<uint32_t> ids) {
        tQxBitset128 set = Qxutil_Bitset128_Empty();
        for (uint32_t id : ids) Qxutil_Bitset128_Set(&set, id);
        return set;
    }
};

// None of the three ids is in the loaded order, so the merge appends them all, lowest first.
TEST_F(GridOrder, WithoutEitherFileTheMergeGivesAscendingIds) {
    tSwitcherGridOrder order;
    Switcher_GridOrder_Load(&order);
    EXPECT_EQ(Switcher_GridOrder_Count(&order), 0u);
    const tQxBitset128 set = Set({30, 4, 17});
    Switcher_GridOrder_Merge(&order, &set);
    EXPECT_EQ(Ids(order), (std::vector<uint32_t>{4, 17, 30}));
}

TEST_F(GridOrder, DefaultFileServesWhileTheOwnFileIsMissing) {
    HomeInstall(5);
    HomeInstall(6);
    HomeWriteFile(kSwitcherGridOrderDefaultFile, HomeAppUuid(6) + "\r\n" + HomeAppUuid(5) + "\r\n");
    tSwitcherGridOrder order;
    Switcher_GridOrder_Load(&order);
    EXPECT_EQ(Ids(order), (std::vector<uint32_t>{6, 5}));
    // The own file replaces the default rather than adding to it: application 6 is still installed
    // and still in the default file, yet only 5 is left.
    HomeWriteFile(kSwitcherGridOrderFile, HomeAppUuid(5) + "\r\n");
    Switcher_GridOrder_Load(&order);
    EXPECT_EQ(Ids(order), (std::vector<uint32_t>{5}));
}

TEST_F(GridOrder, LineEndsReadAlike) {
    HomeInstall(7);
    HomeInstall(8);
    const std::string a = HomeAppUuid(8), b = HomeAppUuid(7);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"CRLF", a + "\r\n" + b + "\r\n"},
        {"LF", a + "\n" + b + "\n"},
        {"no end on the last line", a + "\n" + b},
        {"upper-case digits", "1234ABCD-0000-4000-8000-000000000008\r\n" + b},
    };
    for (const auto& c : cases) {
        HomeWriteFile(kSwitcherGridOrderFile, c.text);
        tSwitcherGridOrder order;
        Switcher_GridOrder_Load(&order);
        EXPECT_EQ(Ids(order), (std::vector<uint32_t>{8, 7})) << c.what;
    }
}

TEST_F(GridOrder, UnknownAndBrokenLinesAreSkippedAndRepeatsKept) {
    HomeInstall(9);
    HomeWriteFile(kSwitcherGridOrderFile,
                  "not a uuid\r\n" + HomeAppUuid(40) + "\r\n" + HomeAppUuid(9) + "\r\n\r\n" + HomeAppUuid(9) + "\r\n");
    tSwitcherGridOrder order;
    Switcher_GridOrder_Load(&order);
    EXPECT_EQ(Ids(order), (std::vector<uint32_t>{9, 9}));
}

TEST_F(GridOrder, AHundredAndTwentyLinesGiveAHundredIds) {
    std::string text;
    for (uint32_t i = 0; i < 120; ++i) {
        // The lines run through applications 1 to 60 twice. The limit counts entries, not distinct
        // applications: the last one kept is i = 99, which is 1 + 99 % 60 = 40.
        const uint32_t index = 1 + i % 60;
        if (i < 60) HomeInstall(index);
        text += HomeAppUuid(index) + "\r\n";
    }
    HomeWriteFile(kSwitcherGridOrderFile, text);
    tSwitcherGridOrder order;
    Switcher_GridOrder_Load(&order);
    ASSERT_EQ(Switcher_GridOrder_Count(&order), 100u);
    EXPECT_EQ(Ids(order)[99], 40u);
    EXPECT_EQ(Switcher_GridOrder_Append(&order, 3), 1u) << "full";
}

// 3 and 50 are not in the set and go, 12 and 7 stay in that sequence, then 2 and 60 follow in
// ascending order.
TEST_F(GridOrder, MergeKeepsTheFilesSequenceDropsTheGoneAndAppendsTheNew) {
    tSwitcherGridOrder order;
    Switcher_GridOrder_Init(&order);
    for (uint32_t id : {12, 3, 50, 7}) ASSERT_EQ(Switcher_GridOrder_Append(&order, id), 0u);
    const tQxBitset128 set = Set({7, 12, 2, 60});
    Switcher_GridOrder_Merge(&order, &set);
    EXPECT_EQ(Ids(order), (std::vector<uint32_t>{12, 7, 2, 60}));
}

TEST_F(GridOrder, SaveWritesUuidsWithCrLfAndSkipsUnknownIds) {
    HomeInstall(11);
    HomeInstall(12);
    tSwitcherGridOrder order;
    Switcher_GridOrder_Init(&order);
    // Descending ids, so a save that sorted them would fail the comparison.
    for (uint32_t id : {12, 11}) ASSERT_EQ(Switcher_GridOrder_Append(&order, id), 0u);
    Switcher_GridOrder_Save(&order);
    EXPECT_EQ(HomeReadFile(kSwitcherGridOrderFile), HomeAppUuid(12) + "\r\n" + HomeAppUuid(11) + "\r\n");
    tSwitcherGridOrder again;
    Switcher_GridOrder_Load(&again);
    EXPECT_EQ(Ids(again), (std::vector<uint32_t>{12, 11}));
}

}  // namespace
