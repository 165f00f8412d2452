/*
 * Checks the locale side of the glue layer and the conversion of seconds to local calendar fields.
 * The locale cases create a host record and a glue context, install process-wide hooks, and then
 * follow strings from the system table or the application's own table into formatted dates and
 * view text. The time cases switch the TZ variable, run vimo_localtime_r on known instants and
 * compare the fields. Hooks, fake strings and the time zone outlive a single case, so the fixtures
 * undo them in tear-down.
 */
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/svgml/svgml.h"
#include "tests/support/fake_switcher_strings.h"
#include "tests/support/qx_test_string_table.h"

namespace {
// The hooks are installed last, once the context is tied to its host record. Tear-down removes
// them before deleting the context, so no hook is left in place when the context goes away.
class GlueLocale : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        host_ = {};
        ctx_ = glueCreateContext(&host_);
        ASSERT_NE(ctx_, nullptr);
        ASSERT_EQ(glueSetSystemContext(ctx_, &host_, nullptr), 0);
        QxGuiGlue_InstallLocaleHooks();
    }
    void TearDown() override {
        GlueStrftime_SetHost(nullptr);
        Uifwk_I18n_SetGlueHooks(nullptr);
        glueDeleteContext(ctx_);
        FakeSwitcherStrings_Clear();
    }

    tQxGuiVimoCtx host_;
    PELUglueContext* ctx_ = nullptr;
};
}  // namespace

// Indexes count from 0, and a value past either end gives -1 instead of reading outside the table:
// 12 for months, 7 for weekdays, 2 for the am/pm pair. The separator has a single id and takes no
// index.
TEST(GlueCalendarIds, TablesAndTheirEnds) {
    EXPECT_EQ(glueGetMonthNameId(0), 0x0117FC04);
    EXPECT_EQ(glueGetMonthNameId(11), 0x051CFD05);
    EXPECT_EQ(glueGetMonthNameId(12), -1);
    EXPECT_EQ(glueGetMonthAbbrevId(-1), -1);
    EXPECT_EQ(glueGetWeekdayNameId(0), 0x349414D2);
    EXPECT_EQ(glueGetWeekdayAbbrevId(6), 0x1D0EB7B5);
    EXPECT_EQ(glueGetWeekdayAbbrevId(7), -1);
    EXPECT_EQ(glueGetMeridiemId(1), 0x3958A1B8);
    EXPECT_EQ(glueGetMeridiemLowerId(0), 0x1D7293BA);
    EXPECT_EQ(glueGetMeridiemLowerId(2), -1);
    EXPECT_EQ(glueGetTimeSeparatorId(), 0x179588C8u);
}

// Month index 2 looks up the string set as "mars", and the u after %B is consumed and raises the
// first letter. Hour 13 becomes 01 under %X, while %R keeps 13 and puts the system separator "h"
// between hour and minute.
TEST_F(GlueLocale, FormatterUsesTheSystemNamesAndTheClockType) {
    FakeSwitcherStrings_Set(0x0917FE04, "mars");
    FakeSwitcherStrings_Set(0x179588C8, "h");
    FakeSwitcherStrings_Set(0x0273A2BA, "pm");
    struct tm t = {};
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_mon = 2;
    char out[32];
    glue_strftime(ctx_, out, sizeof out, "%Bu %X %R%q", &t);
    EXPECT_STREQ(out, "Mars 01 (13h05)pm") << "the 12-hour clock while the clock type reads as 0 or not at all";
    // "mars" needs five bytes with its terminator. A buffer of three gets an empty string and a
    // count of 0, not a shortened name.
    char small[3] = "xx";
    EXPECT_EQ(glueCopyLocaleString(0x0917FE04, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

TEST_F(GlueLocale, DocumentsReachTheirApplicationsTableAndLanguage) {
    const std::vector<uint8_t> table = QxTest_BuildStringTable({{"_title", 0, "Titel", 0}});
    // The host record holds a raw pointer into the vector, so the table must stay alive and
    // unresized while text is looked up.
    host_.language_block = const_cast<uint8_t*>(table.data());
    host_.language_code = 0x6B6F6B72;  // "kokr"
    PELUview view = {};
    view.glue = ctx_;
    char text[32] = "_title";
    // The text is rewritten in place, and the length returned here is the input length of the
    // second call. That call turns the buffer into "Titel" and returns its 5 characters.
    const int32_t n = Uifwk_I18n_LocalizeViewText(&view, 6, sizeof text, text);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Uifwk_I18n_LocalizeViewText(&view, static_cast<uint32_t>(n), sizeof text, text), 5);
    EXPECT_STREQ(text, "Titel");
    // Both flags start at -1, so the 0 and 1 expected below prove that each was written.
    int32_t hyphen = -1;
    int32_t korean = -1;
    get_line_break_language_flags(ctx_, &hyphen, &korean);
    EXPECT_EQ(hyphen, 0);
    EXPECT_EQ(korean, 1);
    // A view without a glue context has no route to a table, and the call reports -1.
    PELUview orphan = {};
    char other[32] = "_title";
    EXPECT_EQ(Uifwk_I18n_LocalizeViewText(&orphan, 6, sizeof other, other), -1);
}

namespace {

// The host's zone is pinned for the cases and given back afterwards.
class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        had_tz_ = tz != nullptr;
        // The text is copied because a later setenv may invalidate the pointer from getenv. The
        // separate flag keeps an unset TZ apart from one set to an empty string.
        if (had_tz_) saved_tz_ = tz;
    }
    void TearDown() override {
        if (had_tz_) {
            setenv("TZ", saved_tz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library has to reread TZ here, or later cases would go on using the last zone set.
        tzset();
    }
    void Zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    bool had_tz_ = false;
    std::string saved_tz_;
};

// In a POSIX TZ string a positive offset lies west of Greenwich, so EST5 is five hours behind UTC
// and JST-9 nine hours ahead. Second 0 in EST5 is therefore 19:00 on 31 December 1969: year 69,
// month 11, weekday 3.
TEST_F(LocalTime, SplitsSecondsInTheLocalZoneWithASundayFirstWeek) {
    struct Case {
        const char* tz;
        time_t seconds;
        int year, month, day, hour, minute, second, weekday;
    };
    // Years count from 1900 and months from 0. The offset 3723 is 1 h 2 min 3 s. One second before
    // 3 March in UTC is 23:59:59 on the 2nd, which nine hours later reads 08:59:59 on the 3rd.
    const Case cases[] = {
        {"UTC0", 0, 70, 0, 1, 0, 0, 0, 4},                   // a Thursday
        {"EST5", 0, 69, 11, 31, 19, 0, 0, 3},                // the day before, west of Greenwich
        {"UTC0", 1709424000 + 3723, 124, 2, 3, 1, 2, 3, 0},  // Sunday 3 March 2024
        {"JST-9", 1709424000 - 1, 124, 2, 3, 8, 59, 59, 0},
        {"UTC0", 1709251200, 124, 2, 1, 0, 0, 0, 5},  // after 29 February
    };
    for (const Case& c : cases) {
        Zone(c.tz);
        struct tm out;
        // The fill pattern makes a field that the function leaves untouched fail its comparison.
        std::memset(&out, 0x55, sizeof out);
        EXPECT_EQ(vimo_localtime_r(&c.seconds, &out), &out);
        EXPECT_EQ(out.tm_year, c.year) << c.tz << " " << c.seconds;
        EXPECT_EQ(out.tm_mon, c.month) << c.tz << " " << c.seconds;
        EXPECT_EQ(out.tm_mday, c.day) << c.tz << " " << c.seconds;
        EXPECT_EQ(out.tm_hour, c.hour) << c.tz << " " << c.seconds;
        EXPECT_EQ(out.tm_min, c.minute) << c.tz << " " << c.seconds;
        EXPECT_EQ(out.tm_sec, c.second) << c.tz << " " << c.seconds;
        EXPECT_EQ(out.tm_wday, c.weekday) << c.tz << " " << c.seconds;
        // Zero is expected even for the dates in March, so callers cannot take the day of the year
        // from this field.
        EXPECT_EQ(out.tm_yday, 0);
        EXPECT_EQ(out.tm_isdst, 0);
    }
}

// Both pointers are checked, and the fatal message has to name the source file. Each call runs in
// a child process, so the test itself survives.
TEST(LocalTimeDeathTest, ANullArgumentIsFatal) {
    time_t seconds = 0;
    struct tm out {};
    EXPECT_DEATH(vimo_localtime_r(nullptr, &out), "qx_gui_vimo_localtime_r.cpp");
    EXPECT_DEATH(vimo_localtime_r(&seconds, nullptr), "qx_gui_vimo_localtime_r.cpp");
}

}  // namespace
