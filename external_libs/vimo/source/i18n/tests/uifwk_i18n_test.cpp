/*
 * Tests text lookup by name, by key and by reference, the choice of locale, and the calls the
 * documents make. A lookup goes in two steps on the same buffer: a name such as "_hello" first
 * becomes a short reference, and a second call turns that into the text. The fixture holds an
 * application table and a system table and installs the latter process-wide, together with the
 * system text functions. Tests of the documents' side also install fake glue hooks and remove them
 * at their end. Locale changes go through the settings store, which the fixture opens first.
 */
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "external_libs/vimo/source/i18n/uifwk_i18n.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_string_table.h"
#include "tests/support/qx_test_settings.h"

namespace {
// Puts the first letter in the highest byte: "dede" becomes 0x64656465. The array type admits
// exactly four letters and the NUL, and the cast to uint8_t keeps a negative char from spreading
// its sign over the other bytes.
constexpr uint32_t Pack(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

void SetLocale(uint32_t code) {
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_locale, &code, sizeof code), kqx_ok);
}
// The settings keep only the locales the watch offers; another code is refused
// there and the lookups go on reading the one stored before.
bool TrySetLocale(uint32_t code) {
    return QxSystemSettings_Put(kqx_system_setting_locale, &code, sizeof code) == kqx_ok;
}

// The system tables reach the OS layer's text calls as start-up installs them.
const tQxVosI18nSysStrings kSwitcherSysStrings = {Switcher_Strings_Bind, Switcher_Strings_Get,
                                                  Switcher_Strings_GetIndexed, Switcher_Strings_Count};

// An application table and a system table installed as the switcher installs it.
class I18n : public ::testing::Test {
protected:
    void SetUp() override {
        // The locale is a system setting: the store is open as at start-up.
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
        // The last number is the longest length recorded for the entry: 12 for "_hello", though
        // "Hallo" has 5 letters. The maximum-length tests rely on that difference.
        app_ = QxTest_BuildStringTable(
            {{"_hello", 0, "Hallo", 12}, {"_short", 0, "Kurz", 0}, {"_long", 0, "Ein sehr langer Text", 0}});
        // "_hello" stands in both tables with different texts, so a result shows which table
        // answered.
        sys_ = QxTest_BuildStringTable({{"_clock", 0, "Uhr", 0}, {"_hello", 0, "System-Hallo", 0}});
        Switcher_Strings_SetBundle(sys_.data());
        Qx_Vos_I18n_SetSysStrings(&kSwitcherSysStrings);
    }
    void TearDown() override {
        // The system functions and the bundle are taken out while sys_ is still alive, since the
        // bundle was given a pointer into it.
        Qx_Vos_I18n_SetSysStrings(nullptr);
        Switcher_Strings_SetBundle(nullptr);
        // The locale is a stored setting that outlasts the test, so it goes back to the one the
        // other tests start from.
        SetLocale(Pack("enus"));
    }

    // Runs the text through Uifwk_I18n_GetText with a buffer of size bytes.
    eQxStatus Lookup(const void* table, std::string* text, uint32_t size, uint32_t* length) {
        // One byte more than the size told to the lookup, kept as a guard. The text has to fit in
        // size, because it is copied in whole before the call.
        std::vector<char> buffer(size + 1, '#');
        std::memcpy(buffer.data(), text->c_str(), text->size() + 1);
        *length = static_cast<uint32_t>(text->size());
        // The length goes in as that of the text and comes back as the result's. The caller's
        // string then takes over the buffer, so calling again resolves the reference just made.
        eQxStatus rc = Uifwk_I18n_GetText(table, length, size, buffer.data());
        EXPECT_EQ(buffer[size], '#') << "written past the buffer";
        *text = buffer.data();
        return rc;
    }

    // Both tables are passed around as bare pointers, so they are members and last as long as the
    // test.
    std::vector<uint8_t> app_;
    std::vector<uint8_t> sys_;
};
}  // namespace

TEST(I18nKeys, NameKeyIsTheChecksumOfTheBareName) {
    // Fixes the checksum by itself first. The key in the table is that value for the name without
    // its underscore, with bit 30 cleared: 0x62C462C4 becomes 0x22C462C4.
    EXPECT_EQ(Qxutil_Fletcher32("abc", 3), 0x62C462C4u);
    const std::vector<uint8_t> table = QxTest_BuildStringTable({{"_abc", 0, "x", 0}});
    EXPECT_EQ(Uifwk_I18n_GetKeyByName(table.data(), "_abc"), 0x22C462C4);
    struct Case {
        const void* table;
        const char* name;
    } misses[] = {
        {nullptr, "_abc"}, {table.data(), "abc"}, {table.data(), "_"}, {table.data(), "_abd"}, {table.data(), nullptr}};
    for (const Case& c : misses) {
        EXPECT_EQ(Uifwk_I18n_GetKeyByName(c.table, c.name), -1) << (c.name ? c.name : "null");
    }
    // A table without entries is valid input and simply finds nothing.
    const std::vector<uint8_t> empty = QxTest_BuildStringTable({});
    EXPECT_EQ(Uifwk_I18n_GetKeyByName(empty.data(), "_abc"), -1);
}

TEST(I18nKeys, LookupsByKeyFindEveryEntryOfALargeTable) {
    std::vector<QxTestString> strings;
    for (uint32_t i = 0; i < 300; ++i) {
        // The keys run 3, 10, 17 and so on with gaps of 7, so key 4 below falls between two
        // entries. The longest length is i + 1, a different number for each entry, so a mix-up of
        // neighbours would show.
        strings.push_back({"", i * 7 + 3, "t" + std::to_string(i), static_cast<uint16_t>(i + 1)});
    }
    const std::vector<uint8_t> table = QxTest_BuildStringTable(strings);
    for (uint32_t i = 0; i < 300; ++i) {
        const char* text = Uifwk_I18n_GetTextByKey(table.data(), i * 7 + 3);
        ASSERT_NE(text, nullptr) << i;
        EXPECT_EQ(std::string(text), "t" + std::to_string(i));
        uint32_t longest = 0;
        EXPECT_EQ(Uifwk_I18n_GetMaxLengthByKey(table.data(), i * 7 + 3, &longest), kqx_ok);
        EXPECT_EQ(longest, i + 1);
    }
    // 77 is a marker: it has to survive the refused calls below, which shows that they do not
    // write the result.
    uint32_t longest = 77;
    EXPECT_EQ(Uifwk_I18n_GetTextByKey(table.data(), 4), nullptr);
    EXPECT_EQ(Uifwk_I18n_GetMaxLengthByKey(table.data(), 4, &longest), kqx_invalid_param);
    EXPECT_EQ(Uifwk_I18n_GetMaxLengthByKey(table.data(), 3, nullptr), kqx_invalid_param);
    EXPECT_EQ(Uifwk_I18n_GetMaxLengthByKey(nullptr, 3, &longest), kqx_invalid_param);
    EXPECT_EQ(longest, 77u);
}

TEST(I18nKeys, MalformedTablesAreInvalid) {
    const std::vector<uint8_t> good = QxTest_BuildStringTable({{"_a", 0, "one", 0}, {"_b", 0, "two", 0}});
    EXPECT_EQ(Uifwk_I18n_ValidateTable(good.data(), good.size()), kqx_ok);
    // Four zero bytes are a table with a count of zero, the smallest valid one.
    const std::vector<uint8_t> empty = {0, 0, 0, 0};
    EXPECT_EQ(Uifwk_I18n_ValidateTable(empty.data(), empty.size()), kqx_ok);

    // Each damaged blob is a copy of the good one with a single change, so the refusal can be put
    // down to that change. The "3 bytes" and "cut" cases pass the good blob with a smaller size
    // instead.
    std::vector<uint8_t> no_nul = good;
    no_nul.push_back('x');  // a text after the last NUL
    std::vector<uint8_t> too_many = good;
    too_many[0] = 40;  // 40 entries claimed in a blob far too small for them
    std::vector<uint8_t> past_end = good;
    past_end[8] = 0xF0;  // the first text would start past the end
    struct Case {
        const char* what;
        const std::vector<uint8_t>* blob;
        size_t size;
    } cases[] = {{"3 bytes", &good, 3},
                 {"no final NUL", &no_nul, no_nul.size()},
                 {"count", &too_many, too_many.size()},
                 {"text past the end", &past_end, past_end.size()},
                 {"cut", &good, good.size() - 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(Uifwk_I18n_ValidateTable(c.blob->data(), c.size), kqx_object_unavailable) << c.what;
    }
    EXPECT_EQ(Uifwk_I18n_ValidateTable(nullptr, 8), kqx_object_unavailable);
}

TEST_F(I18n, ANameBecomesAReferenceThenItsText) {
    const uint32_t key = QxTest_StringKey("_hello");
    std::string text = "_hello";
    uint32_t length = 0;
    ASSERT_EQ(Lookup(app_.data(), &text, 32, &length), kqx_ok);
    char expected[16];
    // A reference is a tilde and a hexadecimal number, twice the key for the application's table.
    // The lowest bit is thus free to name the table: "~2" is application key 1 and "~3" is system
    // key 1.
    snprintf(expected, sizeof expected, "~%x", key * 2);
    EXPECT_EQ(text, expected) << "application texts get even references";
    EXPECT_EQ(length, text.size());
    // The second call reads the reference left by the first and puts the text in its place.
    ASSERT_EQ(Lookup(app_.data(), &text, 32, &length), kqx_ok);
    EXPECT_EQ(text, "Hallo");
    EXPECT_EQ(length, 5u);
}

TEST_F(I18n, ANameOnlyTheSystemHasGetsAnOddReference) {
    const uint32_t key = QxTest_StringKey("_clock");
    std::string text = "_clock";
    uint32_t length = 0;
    // The application table is asked first and lacks "_clock", so the name is found in the system
    // table and the reference is odd.
    ASSERT_EQ(Lookup(app_.data(), &text, 32, &length), kqx_ok);
    char expected[16];
    snprintf(expected, sizeof expected, "~%x", key * 2 + 1);
    EXPECT_EQ(text, expected);
    ASSERT_EQ(Lookup(app_.data(), &text, 32, &length), kqx_ok);
    EXPECT_EQ(text, "Uhr");
    EXPECT_EQ(length, 3u);

    // Without an application table even its names resolve in the system table.
    text = "_hello";
    // Twice on purpose: the first call makes the odd reference, the second reads the system text.
    ASSERT_EQ(Lookup(nullptr, &text, 32, &length), kqx_ok);
    ASSERT_EQ(Lookup(nullptr, &text, 32, &length), kqx_ok);
    EXPECT_EQ(text, "System-Hallo");
}

// A refused lookup leaves the text as it was. The length stays too, except when the buffer is too
// small: then it reports the size needed, 10 for a reference, which is the tilde, up to eight hex
// digits and the NUL.
TEST_F(I18n, RefusalsKeepTheTextAndSayWhy) {
    struct Case {
        const char* what;
        const void* table;
        std::string text;
        uint32_t size;
        eQxStatus rc;
        uint32_t length;  // the length afterwards
        std::string after;
    };
    // Both references stand for key 1, one in each table, and neither table has it.
    const std::string even_missing = "~" + std::string("2");
    const std::string odd_missing = "~3";
    const Case cases[] = {
        {"underscore alone", app_.data(), "_", 16, kqx_invalid_param, 1, "_"},
        {"no key", app_.data(), "hello", 16, kqx_invalid_param, 5, "hello"},
        {"unknown name", app_.data(), "_nowhere", 16, kqx_invalid_param, 8, "_nowhere"},
        {"reference needs 10 bytes", app_.data(), "_hello", 9, kqx_no_resources, 10, "_hello"},
        {"missing application key", app_.data(), even_missing, 16, kqx_object_unavailable, 2, even_missing},
        {"no application table", nullptr, even_missing, 16, kqx_object_unavailable, 2, even_missing},
        {"missing system key", app_.data(), odd_missing, 16, kqx_object_unavailable, 2, odd_missing},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        uint32_t length = 0;
        EXPECT_EQ(Lookup(c.table, &text, c.size, &length), c.rc) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
    }
    char one[4] = "_a";
    // The length counts, not the NUL: with 1 the lookup sees just the underscore of "_a" and
    // refuses it.
    uint32_t length = 1;
    EXPECT_EQ(Uifwk_I18n_GetText(app_.data(), &length, sizeof one, one), kqx_invalid_param);
    EXPECT_EQ(Uifwk_I18n_GetText(app_.data(), nullptr, sizeof one, one), kqx_invalid_param);
}

TEST_F(I18n, ATextLongerThanTheBufferIsRefusedWithItsLength) {
    std::string text = "_long";
    uint32_t length = 0;
    ASSERT_EQ(Lookup(app_.data(), &text, 16, &length), kqx_ok);
    const std::string reference = text;
    // The text has 20 letters and the buffer 16 bytes. The reference stays in the buffer and
    // length tells the need, so the caller can try again with more room.
    EXPECT_EQ(Lookup(app_.data(), &text, 16, &length), kqx_no_resources);
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(text, reference);
    // A system text is cut to the buffer instead, and the cut is reported.
    text = "_hello";
    // "System-Hallo" has 12 letters, so 12 bytes hold 11 of them and the NUL. The status is the
    // same as for the application text above, but here the buffer has changed.
    ASSERT_EQ(Lookup(nullptr, &text, 12, &length), kqx_ok);
    EXPECT_EQ(Lookup(nullptr, &text, 12, &length), kqx_no_resources);
    EXPECT_EQ(text, "System-Hall");
}

TEST_F(I18n, ABufferSmallerThanItsDeclaredTextEndsTheProcess) {
    char text[16] = "_hello";
    uint32_t length = 6;
    // A declared length of 6 in a buffer of 4 is a caller's error and not a refusal. The call runs
    // in a child process, whose error output has to contain the given text.
    EXPECT_DEATH(Uifwk_I18n_GetText(app_.data(), &length, 4, text), "uifwk_i18n");
}

// The answer is never below 10 in these cases, because the buffer also has to take the reference
// on the way to the text: "Kurz" has 4 letters and still gives 10.
TEST_F(I18n, MaximumLengthCoversEveryLocaleAndTheReference) {
    struct Case {
        const char* what;
        const void* table;
        const char* text;
        eQxStatus rc;
        uint32_t length;
    } cases[] = {
        {"longest of all locales", app_.data(), "_hello", kqx_ok, 12},
        {"short texts still fit a reference", app_.data(), "_short", kqx_ok, 10},
        {"long text", app_.data(), "_long", kqx_ok, 20},
        {"system name", app_.data(), "_clock", kqx_ok, 10},
        {"unknown name", app_.data(), "_nowhere", kqx_invalid_param, 0},
        {"missing application key", app_.data(), "~2", kqx_invalid_param, 0},
        {"no application table", nullptr, "~2", kqx_object_unavailable, 0},
        {"no key", app_.data(), "hello", kqx_invalid_param, 0},
    };
    for (const Case& c : cases) {
        // The length is the text's own on the way in and the maximum on the way out.
        uint32_t length = static_cast<uint32_t>(strlen(c.text));
        EXPECT_EQ(Uifwk_I18n_GetTextMaxLength(c.table, &length, c.text), c.rc) << c.what;
        // After a refusal the length is not compared, so the zeros in those rows carry no meaning.
        if (c.rc == kqx_ok) {
            EXPECT_EQ(length, c.length) << c.what;
        }
    }
}

TEST_F(I18n, SystemTextsCopyWholeOrNotAtAll) {
    const uint32_t key = QxTest_StringKey("_clock");
    char buffer[8] = "zzzzzzz";
    uint32_t length = 0;
    // Four bytes are the exact fit for "Uhr" and its NUL; with three the buffer stays untouched,
    // unlike the cut made by Uifwk_I18n_GetText.
    EXPECT_EQ(Uifwk_I18n_SysLocaleGetText(key, buffer, 4, &length), kqx_ok);
    EXPECT_STREQ(buffer, "Uhr");
    EXPECT_EQ(length, 3u);
    std::memcpy(buffer, "zzzzzzz", 8);
    EXPECT_EQ(Uifwk_I18n_SysLocaleGetText(key, buffer, 3, nullptr), kqx_no_resources);
    EXPECT_STREQ(buffer, "zzzzzzz");
    EXPECT_EQ(Uifwk_I18n_SysLocaleGetText(key + 1, buffer, 8, &length), kqx_invalid_param);
    // The expected count does not follow the table installed here, which has two entries.
    EXPECT_EQ(Uifwk_I18n_SysLocaleGetTextCount(), 155u);
}

TEST_F(I18n, UnsupportedLocalesReadAsEnus) {
    struct Case {
        uint32_t setting;
        uint32_t supported;
    } cases[] = {{Pack("dede"), Pack("dede")},
                 {Pack("zhtw"), Pack("zhtw")},
                 {Pack("dech"), Pack("enus")},
                 {Pack("xxxx"), Pack("enus")},
                 {0, Pack("enus")}};
    for (const Case& c : cases) {
        // Starts from enus each time, so a code the settings refuse reads as enus just like one
        // that is stored but not supported.
        SetLocale(Pack("enus"));
        TrySetLocale(c.setting);
        EXPECT_EQ(Uifwk_I18n_GetSupportedLocale(), c.supported) << std::hex << c.setting;
    }
}

TEST_F(I18n, LocaleRowsPreferTheWholeCodeThenTheLanguage) {
    const tUifwkI18nLocaleRow rows[] = {
        {"en_us", 100, "/l/en_US.bin"}, {"de_at", 100, "/l/de_AT.bin"}, {"de_de", 100, "/l/de_DE.bin"},
        {"fr_fr", 0, "/l/fr_FR.bin"},   {"fr_ca", 100, "/l/fr_CA.bin"}, {"pt_br", 100, nullptr},
    };
    struct Case {
        uint32_t locale;
        int row;  // -1 none
    } cases[] = {
        {Pack("dede"), 2},   // exact match beats the earlier row of the same language
        {Pack("dech"), 1},   // first row of the language
        {Pack("frfr"), -1},  // exact match without a file ends the search
        {Pack("frbe"), -1},  // the first French row has no file
        {Pack("ptbr"), -1}, {Pack("jajp"), -1},
    };
    for (const Case& c : cases) {
        if (!TrySetLocale(c.locale)) {
            continue;  // a code the settings refuse never reaches the search
        }
        uint32_t current = 0;
        // The stored locale comes back through current whether or not a row was found, so the two
        // results are checked apart.
        const tUifwkI18nLocaleRow* row = Uifwk_I18n_FindLocaleEntry(6, rows, &current);
        EXPECT_EQ(row, c.row < 0 ? nullptr : &rows[c.row]) << std::hex << c.locale;
        EXPECT_EQ(current, c.locale);
    }
    // With no rows there is no match, and the place for the current locale may be null.
    EXPECT_EQ(Uifwk_I18n_FindLocaleEntry(0, rows, nullptr), nullptr);
    // Five characters and the NUL: the code gets an underscore between language and country.
    char text[6];
    EXPECT_EQ(Uifwk_I18n_LocaleToString(Pack("ptbr"), text), kqx_ok);
    EXPECT_STREQ(text, "pt_br");
    EXPECT_EQ(Uifwk_I18n_LocaleToString(Pack("ptbr"), nullptr), kqx_invalid_param);
}

// ---- the documents' side ----

namespace {
const void* g_view_table = nullptr;
// Made-up addresses that serve as identities; the fake hooks compare them and never read through
// them.
PELUview* const kViewWithContext = reinterpret_cast<PELUview*>(0x1000);
PELUglueContext* const kKoreanContext = reinterpret_cast<PELUglueContext*>(0x2000);
PELUglueContext* const kGermanContext = reinterpret_cast<PELUglueContext*>(0x3000);

// False means the view has no context, and the table is then left unwritten. That differs from
// true with a null table, where a context exists but has no table.
bool FakeViewTable(PELUview* view, const void** table) {
    if (view != kViewWithContext) {
        return false;
    }
    *table = g_view_table;
    return true;
}
uint32_t FakeContextLocale(PELUglueContext* ctx) {
    // Any other context counts as English, which gives the line-break test its case without flags.
    return ctx == kKoreanContext ? Pack("kokr") : ctx == kGermanContext ? Pack("dede") : Pack("enus");
}
const tUifwkI18nGlueHooks kHooks = {FakeViewTable, FakeContextLocale};
}  // namespace

// The markup hands over a name as a run of bytes inside the parser's buffer,
// with no terminator: the name is read to its length and no further.
TEST_F(I18n, ANameInTheMarkupIsReadToItsLengthOnly) {
    Uifwk_I18n_SetGlueHooks(&kHooks);
    g_view_table = app_.data();
    const char kName[] = "_hello";
    // A heap block of exactly 6 bytes without a NUL: a memory checker reports a read of even one
    // byte more.
    std::unique_ptr<char[]> run(new char[6]);  // exactly the name's bytes
    memcpy(run.get(), kName, 6);
    EXPECT_EQ(Uifwk_I18n_ViewTextMaxLength(kViewWithContext, 6, run.get()), 12u);
    char longer[] = "_hello' fill='white'";
    EXPECT_EQ(Uifwk_I18n_ViewTextMaxLength(kViewWithContext, 6, longer), 12u) << "the bytes after it are not the name";
    Uifwk_I18n_SetGlueHooks(nullptr);
}

TEST_F(I18n, DocumentTextsUseTheirApplicationsTable) {
    Uifwk_I18n_SetGlueHooks(&kHooks);
    g_view_table = app_.data();
    char text[32] = "_hello";
    // The return value is the new length, needed for the next calls because they take the length
    // and do not look for a NUL.
    int32_t n = Uifwk_I18n_LocalizeViewText(kViewWithContext, 6, sizeof text, text);
    ASSERT_GT(n, 1);
    EXPECT_EQ(Uifwk_I18n_ViewTextMaxLength(kViewWithContext, static_cast<uint32_t>(n), text), 12u);
    EXPECT_EQ(Uifwk_I18n_LocalizeViewText(kViewWithContext, static_cast<uint32_t>(n), sizeof text, text), 5);
    EXPECT_STREQ(text, "Hallo");
    // "Hallo" starts with neither an underscore nor a tilde, so it is no longer taken as something
    // to look up.
    EXPECT_EQ(Uifwk_I18n_LocalizeViewText(kViewWithContext, 5, sizeof text, text), -1) << "no longer a key";
    char other[32] = "_hello";
    EXPECT_EQ(Uifwk_I18n_LocalizeViewText(nullptr, 6, sizeof other, other), -1) << "a view without a context";
    EXPECT_EQ(Uifwk_I18n_ViewTextMaxLength(nullptr, 6, other), 0u);
    EXPECT_STREQ(other, "_hello");
    Uifwk_I18n_SetGlueHooks(nullptr);
    // With the hooks gone, even the view that worked above gets no table and the call fails.
    EXPECT_EQ(Uifwk_I18n_LocalizeViewText(kViewWithContext, 6, sizeof other, other), -1);
}

TEST(I18nLineBreaks, LanguageFlagsOfTheContextsApplication) {
    Uifwk_I18n_SetGlueHooks(&kHooks);
    struct Case {
        PELUglueContext* ctx;
        int32_t hyphen;
        int32_t korean;
    } cases[] = {{kKoreanContext, 0, 1}, {kGermanContext, 1, 0}, {reinterpret_cast<PELUglueContext*>(8), 0, 0}};
    for (const Case& c : cases) {
        // 7 is neither flag value, so it shows whether the call wrote: with a context both are
        // set, and with a null context further down both keep the 7.
        int32_t hyphen = 7;
        int32_t korean = 7;
        get_line_break_language_flags(c.ctx, &hyphen, &korean);
        EXPECT_EQ(hyphen, c.hyphen);
        EXPECT_EQ(korean, c.korean);
    }
    int32_t hyphen = 7;
    int32_t korean = 7;
    get_line_break_language_flags(nullptr, &hyphen, &korean);
    EXPECT_EQ(hyphen, 7);
    EXPECT_EQ(korean, 7);
    // Both result pointers may be null; the call just has to return.
    get_line_break_language_flags(kGermanContext, nullptr, nullptr);
    Uifwk_I18n_SetGlueHooks(nullptr);
}
