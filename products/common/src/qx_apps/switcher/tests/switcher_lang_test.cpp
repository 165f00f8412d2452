// The language files as built: every row names a file of exactly its size that
// is a valid table holding the same ids in every language, the largest filling
// the buffer, and the system strings hold the texts the code reads by number.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "products/common/src/qx_apps/switcher/switcher_lang.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/widgets/qx_heart_beat_widget.h"
#include "products/common/src/qx_apps/widgets/qx_value_types.h"

namespace {

std::vector<uint8_t> ReadRow(const tUifwkI18nLocaleRow& row) {
    const std::string prefix = "/mnt/sysassets/";
    const std::string path = row.path;
    EXPECT_EQ(0u, path.rfind(prefix, 0)) << path;
    std::ifstream in(std::string(QX_TEST_RESOURCES_DIR) + "/" + path.substr(prefix.size()), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SwitcherLang, RowsNameFilesOfTheirSizeWithEveryString) {
    struct Bundle {
        const tQxGuiAppLanguage* record;
        uint32_t capacity;
    };
    const Bundle bundles[] = {{Switcher_Lang_SystemRecord(), 9308}, {Switcher_Lang_SwitcherRecord(), 34349}};
    for (const Bundle& b : bundles) {
        ASSERT_EQ(b.capacity, b.record->capacity);
        ASSERT_EQ(21u, b.record->count);
        EXPECT_STREQ("fr_fr", b.record->entries[0].locale);
        uint32_t largest = 0;
        uint16_t first_count = 0;
        for (uint32_t i = 0; i < b.record->count; ++i) {
            const tUifwkI18nLocaleRow& row = b.record->entries[i];
            const std::vector<uint8_t> file = ReadRow(row);
            ASSERT_EQ(row.size, file.size()) << row.path;
            EXPECT_LE(row.size, b.capacity) << row.path;
            EXPECT_EQ(kqx_ok, Uifwk_I18n_ValidateTable(file.data(), file.size())) << row.path;
            uint16_t count = 0;
            std::memcpy(&count, file.data(), 2);
            // Every language holds every text (in English where it has none of its own).
            if (i == 0) {
                first_count = count;
            }
            EXPECT_EQ(first_count, count) << row.path;
            if (row.size > largest) {
                largest = row.size;
            }
            if (std::strcmp(row.locale, "ru_ru") == 0) {
                EXPECT_EQ(b.capacity, row.size) << "the largest file fills the buffer";
            }
        }
        EXPECT_EQ(b.capacity, largest);
    }
}

TEST(SwitcherLang, SystemStringsHoldTheNumberedTexts) {
    const tQxGuiAppLanguage* record = Switcher_Lang_SystemRecord();
    const tUifwkI18nLocaleRow* en = nullptr;
    for (uint32_t i = 0; i < record->count; ++i) {
        if (std::strcmp(record->entries[i].locale, "en_us") == 0) {
            en = &record->entries[i];
        }
    }
    ASSERT_NE(nullptr, en);
    EXPECT_STREQ("/mnt/sysassets/system/lang/en_US.bin", en->path);
    const std::vector<uint8_t> file = ReadRow(*en);
    Switcher_Strings_SetBundle(file.data());
    struct Case {
        uint32_t id;
        const char* text;
    };
    const Case cases[] = {
        {0x0117FC04, "January"},
        {0x051CFD05, "December"},
        {0x07D6FC86, "Dec"},
        {0x349414D2, "Sunday"},
        {0x1D0EB7B5, "Sat"},
        {0x0273A2BA, "pm"},
        {0x179588C8, ":"},
        {0x272CC9A0, "Dismiss"},
        {0x16307C68, "Yesterday"},
        {0x199A6D17, "Timer "},
        // The value widgets' labels, and the zone subtitle of the active zone
        // minutes widget bound to the heart rate, by level (cardio and peak share one).
        {kqx_str_azm, "zone minutes"},
        {kqx_str_azm + 1, "zone minute"},
        {kqx_str_azm_short, "min"},
        {kqx_str_bpm_resting, "resting bpm"},
        {QX_STR_AZM_LEVEL[0], "Below zones"},
        {QX_STR_AZM_LEVEL[1], "Fat burn"},
        {QX_STR_AZM_LEVEL[2], "Cardio or peak"},
    };
    for (const Case& c : cases) {
        const char* text = Switcher_Strings_Get(c.id);
        ASSERT_NE(nullptr, text) << std::hex << c.id;
        EXPECT_STREQ(c.text, text) << std::hex << c.id;
    }
    const int32_t done = Switcher_Strings_Bind("_SYS_DONE");
    ASSERT_GE(done, 0);
    EXPECT_STREQ("Done", Switcher_Strings_Get(static_cast<uint32_t>(done)));
    Switcher_Strings_SetBundle(nullptr);
}

}  // namespace
