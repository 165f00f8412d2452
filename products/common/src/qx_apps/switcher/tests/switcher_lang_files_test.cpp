// The language files the build writes: each locale's own calendar names in
// the system strings, and the widget tray's and the popups' texts beside the
// quick settings' in the switcher strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"

namespace {

std::vector<uint8_t> ReadLangFile(const std::string& folder, const std::string& file) {
    std::ifstream in(std::string(QX_TEST_RESOURCES_DIR) + "/" + folder + "/lang/" + file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr uint32_t kMarch = 0x0917FE04;
constexpr uint32_t kMonday = 0x389415D2;
constexpr uint32_t kAm = 0x145792B8;

TEST(SwitcherLangFiles, SystemStringsCarryEachLocalesOwnCalendarNames) {
    struct Case {
        const char* file;
        uint32_t id;
        const char* text;
    };
    const Case cases[] = {
        {"en_US.bin", kMarch, "March"},
        {"de_DE.bin", kMarch, "M\u00e4rz"},
        {"fr_FR.bin", kMarch, "mars"},
        {"es_ES.bin", kMonday, "lunes"},
        {"de_DE.bin", kMonday, "Montag"},
        {"en_US.bin", kAm, "AM"},
        {"ja_JP.bin", kAm, "\u5348\u524d"},
        // A 24-hour locale has no mark of its own; a 12-hour clock there still shows one.
        {"de_DE.bin", kAm, "AM"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> table = ReadLangFile("system", c.file);
        ASSERT_FALSE(table.empty()) << c.file;
        ASSERT_LE(table.size(), Switcher_Strings_DataSize()) << c.file;
        Switcher_Strings_SetBundle(table.data());
        const char* text = Switcher_Strings_Get(c.id);
        ASSERT_NE(nullptr, text) << c.file << " " << c.id;
        EXPECT_STREQ(c.text, text) << c.file;
        Switcher_Strings_SetBundle(nullptr);
    }
}

// The tray's numbered texts were once dropped when the quick settings' list
// took their name in the script.
TEST(SwitcherLangFiles, SwitcherStringsHoldTheTrayQuickSettingsAndPopupTexts) {
    struct Case {
        uint32_t id;
        const char* text;
    };
    const Case cases[] = {
        {266386483, "%d %s ago"},
        {916446295, "\u00b0"},
        {860012879, "Always-on display"},
        {0x2F825574, "Connecting..."},
    };
    for (const char* file : {"en_US.bin", "ru_RU.bin", "zh_TW.bin"}) {
        const std::vector<uint8_t> table = ReadLangFile("switcher", file);
        ASSERT_FALSE(table.empty()) << file;
        ASSERT_LE(table.size(), WidgetTray_Strings_DataSize()) << file;
        WidgetTray_Strings_SetBundle(table.data());
        for (const Case& c : cases) {
            const char* text = WidgetTray_Strings_Get(c.id);
            ASSERT_NE(nullptr, text) << file << " " << c.id;
            EXPECT_STREQ(c.text, text) << file;
        }
        WidgetTray_Strings_SetBundle(nullptr);
    }
}

// A language shows its own words where it has them and the English ones where
// it has none: never a stand-in text, never a missing one.
TEST(SwitcherLangFiles, ALanguageWithoutATranslationShowsTheEnglishText) {
    struct Case {
        const char* folder;
        const char* file;
        const char* name;  // or nullptr for the id
        uint32_t id;
        const char* text;
    };
    const Case cases[] = {
        {"switcher", "de_DE.bin", "_WGT_MANAGE", 0, "Widgets verwalten"},
        {"switcher", "ru_RU.bin", "_WGT_TITLE", 0, "\u0412\u0438\u0434\u0436\u0435\u0442\u044b"},
        {"switcher", "ja_JP.bin", "_WGT_MANAGE", 0, "Manage widgets"},
        {"switcher", "ko_KR.bin", "_NO_CLOCK_TITLE", 0, "No clock face"},
        {"switcher", "de_DE.bin", nullptr, 791162052, "Schritt"},
        {"switcher", "zh_CN.bin", nullptr, 210520208, "--"},
        {"system", "ja_JP.bin", nullptr, 105625911, "km"},
        {"system", "fr_FR.bin", nullptr, 43459650, " restants"},
        {"system", "zh_TW.bin", nullptr, 43459650, " to go"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> table = ReadLangFile(c.folder, c.file);
        ASSERT_FALSE(table.empty()) << c.file;
        const bool tray = std::string(c.folder) == "switcher";
        if (tray) {
            WidgetTray_Strings_SetBundle(table.data());
        } else {
            Switcher_Strings_SetBundle(table.data());
        }
        const int32_t id = c.name == nullptr ? static_cast<int32_t>(c.id) : WidgetTray_Strings_Bind(c.name);
        ASSERT_NE(-1, id) << c.file << " " << (c.name != nullptr ? c.name : "");
        const char* text = tray ? WidgetTray_Strings_Get(id) : Switcher_Strings_Get(id);
        ASSERT_NE(nullptr, text) << c.folder << "/" << c.file << " " << id;
        EXPECT_STREQ(c.text, text) << c.folder << "/" << c.file << " " << id;
        WidgetTray_Strings_SetBundle(nullptr);
        Switcher_Strings_SetBundle(nullptr);
    }
}

// No file holds a stand-in: every text after the table is one the screens read.
TEST(SwitcherLangFiles, NoLanguageFileHoldsFillerTexts) {
    for (const char* folder : {"system", "switcher"}) {
        for (const char* file : {"en_US.bin", "de_DE.bin", "ru_RU.bin", "ja_JP.bin", "nb_NO.bin"}) {
            const std::vector<uint8_t> table = ReadLangFile(folder, file);
            ASSERT_GT(table.size(), 4u) << file;
            const std::string bytes(table.begin(), table.end());
            EXPECT_EQ(std::string::npos, bytes.find("stands in")) << folder << "/" << file;
            EXPECT_EQ(std::string::npos, bytes.find("_TEXT_")) << folder << "/" << file;
            EXPECT_EQ(std::string::npos, bytes.find("NO TRANS")) << folder << "/" << file;
        }
    }
}

// Clock type 1 is the 24-hour clock: the popups' time formats for it name
// 24-hour hours and no day period, those for the other type 12-hour ones.
TEST(SwitcherLangFiles, TimeFormatsForClockTypeOneAreTwentyFourHour) {
    struct Pair {
        uint32_t type_one;
        uint32_t other;
    };
    const Pair pairs[] = {{0x0392886A, 0x3C5BEDD6}, {465593369, 133615742}, {735056509, 701370492}};
    const std::vector<uint8_t> table = ReadLangFile("switcher", "en_US.bin");
    ASSERT_FALSE(table.empty());
    WidgetTray_Strings_SetBundle(table.data());
    for (const Pair& p : pairs) {
        const std::string type_one =
            WidgetTray_Strings_Get(p.type_one) != nullptr ? WidgetTray_Strings_Get(p.type_one) : "";
        const std::string other = WidgetTray_Strings_Get(p.other) != nullptr ? WidgetTray_Strings_Get(p.other) : "";
        EXPECT_NE(std::string::npos, type_one.find("%H")) << p.type_one << " " << type_one;
        EXPECT_EQ(std::string::npos, type_one.find("%I")) << p.type_one << " " << type_one;
        EXPECT_EQ(std::string::npos, type_one.find("%p")) << p.type_one << " " << type_one;
        EXPECT_NE(std::string::npos, other.find("%I")) << p.other << " " << other;
    }
    WidgetTray_Strings_SetBundle(nullptr);
}

}  // namespace
