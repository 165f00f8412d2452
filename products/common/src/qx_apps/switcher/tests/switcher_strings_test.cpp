// The switcher's two string bundles: kept apart, empty until set, and their
// fixed counts and buffer sizes whatever table is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"
#include "tests/support/qx_test_string_table.h"

namespace {

// Checks that the switcher and the widget tray look strings up in separate bundles. With no bundle
// set, a lookup gives null and a bind gives -1. Then each side gets a table of its own with one
// string, and a key that is in one table must not be found through the other. The counts and data
// sizes are compared last, while those one-string tables are loaded.
TEST(SwitcherStrings, BundlesAreKeptApartAndEmptyUntilSet) {
    Switcher_Strings_SetBundle(nullptr);
    WidgetTray_Strings_SetBundle(nullptr);
    EXPECT_EQ(nullptr, Switcher_Strings_Get(QxTest_StringKey("_TIME_SEPARATOR")));
    EXPECT_EQ(-1, WidgetTray_Strings_Bind("_TIME_SEPARATOR"));

    const std::vector<uint8_t> system = QxTest_BuildStringTable({{"_TIME_SEPARATOR", 0, ":", 0}});
    const std::vector<uint8_t> tray = QxTest_BuildStringTable({{"_WGT_TODAY", 0, "Today", 12}});
    Switcher_Strings_SetBundle(system.data());
    WidgetTray_Strings_SetBundle(tray.data());

    const int32_t sep = Switcher_Strings_Bind("_TIME_SEPARATOR");
    ASSERT_GE(sep, 0);
    ASSERT_NE(nullptr, Switcher_Strings_Get(static_cast<uint32_t>(sep)));
    EXPECT_STREQ(":", Switcher_Strings_Get(static_cast<uint32_t>(sep)));
    EXPECT_EQ(nullptr, WidgetTray_Strings_Get(static_cast<uint32_t>(sep)));

    const int32_t today = WidgetTray_Strings_Bind("_WGT_TODAY");
    ASSERT_GE(today, 0);
    EXPECT_STREQ("Today", WidgetTray_Strings_Get(static_cast<uint32_t>(today)));
    EXPECT_EQ(-1, Switcher_Strings_Bind("_WGT_TODAY"));
    uint32_t longest = 0;
    ASSERT_EQ(kqx_ok, WidgetTray_Strings_GetIndexed(static_cast<uint32_t>(today), &longest));
    // The 12 given in the table entry, not the length of "Today", which is 5.
    EXPECT_EQ(12u, longest);

    // Each loaded table has a single entry, so these numbers cannot come from it.
    EXPECT_EQ(155u, Switcher_Strings_Count());
    EXPECT_EQ(263u, WidgetTray_Strings_Count());
    EXPECT_EQ(9308u, Switcher_Strings_DataSize());
    EXPECT_EQ(34349u, WidgetTray_Strings_DataSize());
    // Cleared while the two vectors are still alive, so neither bundle is left pointing at freed
    // bytes for a later test.
    Switcher_Strings_SetBundle(nullptr);
    WidgetTray_Strings_SetBundle(nullptr);
}

}  // namespace
