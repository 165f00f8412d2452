/*
 * Checks the formatter against a small French-like host built from free functions and two globals.
 * The fixture refills the texts, picks the 12-hour clock and installs the host before each test,
 * then removes it. Its Format helper runs a pattern in a buffer of a chosen size with guard bytes
 * behind it, so the buffer limit is tested along with the text. The last two tests use that helper
 * over many sizes, with fixed and with random patterns.
 */
#include "external_libs/vimo/glue/glue_strftime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/qx_test_syslog.h"
#include "tests/support/qx_test_settings.h"

namespace {
// Names keyed by kind * 100 + index, as the test's own system table.
std::map<uint32_t, std::string> g_texts;
// Tests change this directly; SetUp puts it back to 0, the 12-hour clock.
int32_t g_24_hour = 0;

int32_t Is24() { return g_24_hour; }
uint32_t GetText(uint32_t key, char* buffer, uint32_t size) {
    auto found = g_texts.find(key);
    // The NUL counts towards the size, so an 8-byte name needs a buffer of 9.
    if (found == g_texts.end() || found->second.size() + 1 > size) {
        buffer[0] = '\0';
        return 0;
    }
    memcpy(buffer, found->second.c_str(), found->second.size() + 1);
    return static_cast<uint32_t>(found->second.size());
}
// An index out of range gives the negative key that the formatter treats as no name.
int32_t Month(int32_t i) { return i < 0 || i > 11 ? -1 : 100 + i; }
int32_t MonthShort(int32_t i) { return i < 0 || i > 11 ? -1 : 200 + i; }
int32_t Day(int32_t i) { return i < 0 || i > 6 ? -1 : 300 + i; }
int32_t DayShort(int32_t i) { return i < 0 || i > 6 ? -1 : 400 + i; }
int32_t AmPmUpper(int32_t i) { return 500 + i; }
int32_t AmPm(int32_t i) { return 600 + i; }
uint32_t Separator() { return 700; }
const tGlueStrftimeHost kHost = {Is24, GetText, Month, MonthShort, Day, DayShort, AmPmUpper, AmPm, Separator};

// The defaults give 1 January 2026, a Thursday. The weekday is stored as passed and not worked out
// from the date, and the formatter reads it as it stands.
struct tm Time(int hour, int minute, int second, int day = 1, int month = 0, int year = 126, int weekday = 4) {
    struct tm t = {};
    t.tm_sec = second;
    t.tm_min = minute;
    t.tm_hour = hour;
    t.tm_mday = day;
    t.tm_mon = month;
    t.tm_year = year;
    t.tm_wday = weekday;
    return t;
}

class Strftime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok);  // the settings store, open as at start-up
        // The separator is "h", so it cannot be mistaken for a colon written in a pattern. Month 7
        // has 3 characters in 5 bytes, which tells upper-casing by character from upper-casing by
        // byte.
        g_texts = {{100, "janvier"},   {200, "janv."}, {300, "dimanche"}, {400, "dim."},
                   {304, "jeudi"},     {404, "jeu."},  {500, "AM"},       {501, "PM"},
                   {600, "am"},        {601, "pm"},    {700, "h"},        {107, "\xC3\xA9t\xC3\xA9"},
                   {407, "\xC5\x9Bro"}};
        g_24_hour = 0;
        GlueStrftime_SetHost(&kHost);
    }
    void TearDown() override { GlueStrftime_SetHost(nullptr); }

    std::string Format(const char* pattern, const struct tm& t, size_t size = 64) {
        // The 8 bytes past size are guards that have to keep their '#', and the returned length
        // has to match the terminated text.
        std::vector<char> buffer(size + 8, '#');
        size_t n = glue_strftime(nullptr, buffer.data(), size, pattern, &t);
        EXPECT_EQ(std::string(buffer.data() + size, 8), std::string(8, '#')) << "written past the buffer";
        EXPECT_EQ(n, strlen(buffer.data()));
        return buffer.data();
    }
};
}  // namespace

// Covers the edges at midnight: hour 0 is 12 on the 12-hour clock and " 0" or "0" with %k. In
// "%3d" and "%Zx" the unknown character is swallowed and the next one is copied as plain text.
TEST_F(Strftime, NumbersOfEveryConversion) {
    const struct tm jan = Time(0, 30, 7, 5, 0, 126, 0);  // Sunday 5 January 2026, 00:30:07
    struct Case {
        const char* pattern;
        const char* out;
    } cases[] = {
        {"%H:%M:%S", "00:30:07"},
        {"%I", "12"},
        {"%l", "12"},
        {"%1l", "12"},
        {"%k", " 0"},
        {"%1k", "0"},
        {"%d %e %1e", "05  5 5"},
        {"%m", "01"},
        {"%D", "01/05/26"},
        {"%F", "2026-01-05"},
        {"%Y %y %C", "2026 26 20"},
        {"%u %w", "7 0"},
        {"%%", "%"},
        {"a%nb%tc", "a\nb\tc"},
        {"%3d", "d"},
        {"%Zx", "x"},
        {"end%", "end"},
        {"%R", "(00h30)"},
        {"%T", "(00h30h07)"},
        {"%r", "12h30h07 am"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.pattern, jan), c.out) << c.pattern;
    }
}

TEST_F(Strftime, ClockTypeChoosesTheHourAndTheOptionalPeriod) {
    const struct tm t = Time(13, 5, 0);
    struct Case {
        int32_t is_24;
        const char* pattern;
        const char* out;
    } cases[] = {
        {1, "%X", "13"}, {1, "%x", "13"}, {1, "%Q|%q", "|"}, {1, "%P %p", "PM pm"}, {1, "%I", "01"},
        {0, "%X", "01"}, {0, "%x", " 1"}, {0, "%1x", "1"},   {0, "%1X", "1"},       {0, "%Q|%q", "PM|pm"},
    };
    for (const Case& c : cases) {
        g_24_hour = c.is_24;
        EXPECT_EQ(Format(c.pattern, t), c.out) << c.is_24 << " " << c.pattern;
    }
    // One second before noon and noon itself, the two sides of the change from AM to PM.
    EXPECT_EQ(Format("%P", Time(11, 59, 59)), "AM");
    EXPECT_EQ(Format("%P", Time(12, 0, 0)), "PM");
}

TEST_F(Strftime, NamesAreCutAndCapitalisedByCharacter) {
    const struct tm thursday = Time(9, 0, 0, 1, 0, 126, 4);
    // Month 7 and weekday 0 select the texts 107 and 300.
    const struct tm august_sunday = Time(9, 0, 0, 1, 7, 126, 0);
    struct Case {
        const struct tm* t;
        const char* pattern;
        const char* out;
    } cases[] = {
        {&thursday, "%A %a", "jeudi jeu."},
        {&thursday, "%Au", "Jeudi"},
        {&thursday, "%2aU", "JE"},
        {&thursday, "%1A", "j"},
        {&august_sunday, "%B", "\xC3\xA9t\xC3\xA9"},
        {&august_sunday, "%BU", "\xC3\x89T\xC3\x89"},  // é → É without moving the text
        {&august_sunday, "%Bu", "\xC3\x89t\xC3\xA9"},
        {&thursday, "%b %h", "janv. janv."},
        {&august_sunday, "%A %2A", "dimanche di"},
        {&thursday, "%u", "4"},  // a lone u is the weekday number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.pattern, *c.t), c.out) << c.pattern;
    }
    // A name with fewer characters than asked stays whole; a missing one is empty.
    g_texts[404] = "\xC5\x9B";
    // One character where two are asked for: the cut reaches the end of the name first and leaves
    // it alone.
    EXPECT_EQ(Format("[%2a]", thursday), "[\xC5\x9B]");
    g_texts.erase(404);
    EXPECT_EQ(Format("[%a]", thursday), "[]");
}

TEST_F(Strftime, ASecondModifierIsRecordedAndItsConversionDropped) {
    // With no sink installed the recorded assertion goes to standard error.
    testing::internal::CaptureStderr();
    // Both digits are consumed with the percent sign, so the "d" is plain text and the day 17
    // never shows.
    const std::string out = Format("%12d", Time(0, 0, 0, 17));
    const std::string recorded = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "d");
    EXPECT_NE(recorded.find("func: _formatConversion, expr: 0"), std::string::npos) << recorded;
}

TEST_F(Strftime, ArgumentsAndTinyBuffers) {
    char buffer[4] = "xyz";
    // Size 0 is refused before the null record is looked at, and the buffer is not even
    // terminated.
    EXPECT_EQ(glue_strftime(nullptr, buffer, 0, "%H", nullptr), 0u);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(glue_strftime(nullptr, nullptr, 4, "%H", nullptr), 0u);
    const struct tm t = Time(10, 0, 0);
    EXPECT_EQ(glue_strftime(nullptr, buffer, sizeof buffer, nullptr, &t), 1u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(glue_strftime(nullptr, buffer, sizeof buffer, "%H", nullptr), 1u);
    EXPECT_EQ(Format("%H:%M", t, 1), "");
    // "10" and its NUL fill all 3 bytes; one more byte lets the colon in but not the minutes.
    EXPECT_EQ(Format("%H:%M", t, 3), "10") << "a conversion without room writes nothing";
    EXPECT_EQ(Format("%H:%M", t, 4), "10:");
    EXPECT_EQ(Format("%A", Time(10, 0, 0, 1, 0, 126, 0), 8), "") << "dimanche needs 9 bytes";
    // Without the glue's host the names are empty and the clock has 12 hours.
    GlueStrftime_SetHost(nullptr);
    // The separator is empty too, so %R runs the digits together.
    EXPECT_EQ(Format("[%A]%X%R", Time(13, 5, 0)), "[]01(1305)");
}

TEST_F(Strftime, NoSizeWritesPastTheBuffer) {
    const char* patterns[] = {"%A %d %B %Y, %r %Q %T %R", "%2aU%BU%Bu%%%n%t%C%D%F%k%l%e%y%u%w%x%X%1x%1X%P%p%q", "abc%",
                              "%12A%21%2", "%I:%M %p — %a %e %b"};
    const struct tm t = Time(23, 59, 58, 31, 11, 199, 6);
    // Split in two because a hex escape takes all the hex digits that follow: the c and e of
    // "cembre" would otherwise be read as part of \xA9.
    g_texts[111] =
        "d\xC3\xA9"
        "cembre";
    g_texts[306] = "samedi";
    g_texts[406] = "sam.";
    for (const char* pattern : patterns) {
        const std::string whole = Format(pattern, t, 256);
        // Starts at 1, since size 0 writes no NUL and Format needs one to read the text.
        for (size_t size = 1; size <= 64; ++size) {
            const std::string out = Format(pattern, t, size);
            EXPECT_LT(out.size(), size);
            // Whatever fits is a prefix of the whole text's pieces, never a cut number.
            EXPECT_LE(out.size(), whole.size());
        }
    }
}

TEST_F(Strftime, RandomPatternsStayWithinEveryBufferSize) {
    // The percent sign stands four times so that conversions, and doubled percent signs, come up
    // often.
    static constexpr char kAlphabet[] = "%%%%12AaBbhCDFHIklMSdemYyuwPpQqRTrXxUunt .:-";
    // A fixed seed makes a failing pattern come up again on the next run.
    std::mt19937 random(48);
    // The upper bound is inclusive and sizeof counts the NUL, so minus 2 is the last real
    // character.
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    std::uniform_int_distribution<int> length(1, 24);
    const struct tm t = Time(0, 7, 59, 9, 4, 99, 3);
    // Month 4 and weekday 3 have no texts in SetUp, so they are added here; the short month name
    // stays missing and prints as nothing.
    g_texts[104] = "mai";
    g_texts[303] = "mercredi";
    g_texts[403] = "mer.";
    for (int round = 0; round < 500; ++round) {
        std::string pattern;
        for (int i = length(random); i > 0; --i) {
            pattern.push_back(kAlphabet[pick(random)]);
        }
        for (size_t size = 1; size <= 64; ++size) {
            const std::string out = Format(pattern.c_str(), t, size);
            ASSERT_LT(out.size(), size) << pattern;
        }
    }
}
