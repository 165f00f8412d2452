// The font registry's tables: locale rows matched by packed keys, and the font
// ids the registry's names hash to.
#include "products/common/src/qx_gui/qx_gui_font_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"

namespace {

constexpr uint32_t Key(const char* t) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}

TEST(FontTable, LocaleRows) {
    struct Case {
        const char* key;
        const char* regular;  // position 1, "System-Regular"
        uint32_t fallbacks;
    };
    const Case cases[] = {
        {"enus", "Vorna-Regular", 3},       {"nbno", "Vorna-Regular", 3},
        {"zhcn", "NotoSansCJKsc-Light", 3}, {"zhtw", "NotoSansCJKtc-Light", 3},
        {"jajp", "NotoSansCJKjp-Light", 3}, {"kokr", "NotoSansCJKkr-Light", 3},
        {"ruru", "OpenSans-Regular", 3},    {"engb", nullptr, 0},
        {"\0\0\0\0", nullptr, 0},
    };
    for (const Case& c : cases) {
        uint32_t count = 99;
        const char* const* names = Qx_Gui_FontTable_GetLocaleFonts(Key(c.key), &count);
        uint32_t fallback_count = 99;
        const char* const* fallbacks = Qx_Gui_FontTable_GetLocaleFallbacks(Key(c.key), &fallback_count);
        EXPECT_EQ(fallback_count, c.fallbacks) << c.key;
        if (c.regular == nullptr) {
            EXPECT_EQ(names, nullptr) << c.key;
            EXPECT_EQ(count, 0u) << c.key;
            EXPECT_EQ(fallbacks, nullptr) << c.key;
            continue;
        }
        ASSERT_NE(names, nullptr) << c.key;
        EXPECT_EQ(count, 19u);
        EXPECT_STREQ(names[1], c.regular) << c.key;
        EXPECT_STREQ(fallbacks[0], "././Resources/fonts/OpenSans-Regular.ttf");
        EXPECT_STREQ(fallbacks[1], "./Resources/fonts/NotoSansCJK-Light.ttf");
        EXPECT_STREQ(fallbacks[2], "./Resources/fonts/Pictella.ttf");
    }
    uint32_t count = 0;
    const char* const* ru = Qx_Gui_FontTable_GetLocaleFonts(Key("ruru"), &count);
    EXPECT_STREQ(ru[5], "OpenSans-Light");
    const char* const* en = Qx_Gui_FontTable_GetLocaleFonts(Key("enus"), &count);
    EXPECT_STREQ(en[14], "BarlowCondensed-Black");
    EXPECT_STREQ(en[18], "QXCondensed-Regular");
}

TEST(FontTable, FilePathsKeepTheirPrefixes) {
    uint32_t count = 0;
    const char* const* files = Qx_Gui_FontTable_GetFiles(&count);
    ASSERT_EQ(count, 50u);
    EXPECT_STREQ(files[0], "./Resources/fonts/AkzidenzGroteskBE-Ex.ttf");
    EXPECT_STREQ(files[32], "././Resources/fonts/OpenSans-Regular.ttf");
    EXPECT_STREQ(files[49], "./Resources/fonts/Welcome-Light.ttf");
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_STRNE(files[i], "./Resources/fonts/OpenSans-Regular.ttf");
        EXPECT_LT(std::strlen(files[i]), 64u) << files[i];
    }
    uint32_t names = 0;
    EXPECT_STREQ(Qx_Gui_FontTable_GetSystemNames(&names)[18], "System-QXCondensedRegular");
    EXPECT_EQ(names, 19u);
    uint32_t aliases = 0;
    const tQxGuiFontAlias* a = Qx_Gui_FontTable_GetAliases(&aliases);
    EXPECT_EQ(aliases, 13u);
    EXPECT_STREQ(a[4].name, "Colfax-Light");
    EXPECT_STREQ(a[4].replacement, "QXNucleon-Thin");
}

TEST(FontTable, NameChecksum) {
    // Worked by hand: odd length adds the first byte alone, then the word 0x6263.
    EXPECT_EQ(Qxutil_Fletcher32("abc", 3), 0x62C462C4u);
    EXPECT_EQ(Qxutil_Fletcher32("", 0), 0xFFFF0000u | 0xFFFFu);
    // One word "ab" = 0x6162: sum1 = 0xFFFF + 0x6162 folds to 0x6162, sum2 to 0x6162.
    EXPECT_EQ(Qxutil_Fletcher32("ab", 2), 0x61626162u);
}

}  // namespace
