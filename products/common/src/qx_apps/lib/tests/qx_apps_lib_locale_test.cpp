/*
 * Checks the texts that the locale library builds for numbers, distances, speeds, paces, times and
 * ages. Each test sets the separators through Config, or keeps the defaults, and then runs a
 * routine, mostly through Into, which checks the returned length and looks for writes past the
 * buffer. The time separator and the age texts come from a system string table that SetUp builds
 * and hands over by pointer. Lengths are in bytes, so a separator outside ASCII counts as more
 * than one. Several routines return 0 when the buffer is too small, and the tests fix what is left
 * in the buffer then.
 */
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "tests/support/fake_user_config.h"
#include "tests/support/qx_test_string_table.h"
#include "tests/support/qx_test_settings.h"

namespace {
// The system tables reach the OS layer's text calls as start-up installs them.
const tQxVosI18nSysStrings kSwitcherSysStrings = {Switcher_Strings_Bind, Switcher_Strings_Get,
                                                  Switcher_Strings_GetIndexed, Switcher_Strings_Count};

// The system texts the library reads: the time separator and the age texts.
class Locale : public ::testing::Test {
protected:
    void SetUp() override {
        // The system texts follow the locale setting: the store is open as at start-up.
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
        // Puts back the default settings, so that separators or a failure set by an earlier test
        // do not carry over.
        FakeUserConfig_Set(FakeUserConfig{});
        sys_ = QxTest_BuildStringTable({{"", QX_LOCALE_TIME_SEPARATOR_KEY, ":", 0},
                                        {"", 0x2C6D322A, "just now", 0},
                                        {"", 0x04A50591, "", 0},
                                        {"", 0x1C218D88, " min ago", 0},
                                        {"", 0x1F1B9EAF, "", 0},
                                        {"", 0x246DAC21, " hour ago", 0},
                                        {"", 0x16307C68, "yesterday", 0}});
        // The bundle is a bare pointer into sys_, so the vector must not change while it is in
        // use. TearDown takes the pointer back before sys_ is destroyed.
        Switcher_Strings_SetBundle(sys_.data());
        Qx_Vos_I18n_SetSysStrings(&kSwitcherSysStrings);
    }
    void TearDown() override { Switcher_Strings_SetBundle(nullptr); }

    // Replaces the whole configuration at once: fields not given here return to their defaults and
    // do not keep what an earlier call set.
    void Config(char decimal, char group, uint16_t group_size) {
        FakeUserConfig c;
        c.decimal_separator = decimal;
        c.group_separator = group;
        c.group_size = group_size;
        FakeUserConfig_Set(c);
    }

    std::vector<uint8_t> sys_;
};

// Runs a routine into a buffer of size bytes with a guard after it.
template <typename F>
std::string Into(uint32_t size, uint32_t expected_length, F format) {
    // The four extra bytes are not included in the size passed on, so a write past the end changes
    // the guard. The text is read back up to its NUL, so a routine run through here has to end its
    // text even when it returns 0.
    std::vector<char> buffer(size + 4, '#');
    const uint32_t n = format(buffer.data(), size);
    EXPECT_EQ(std::string(buffer.data() + size, 4), "####") << "written past the buffer";
    EXPECT_EQ(n, expected_length);
    return std::string(buffer.data());
}
}  // namespace

TEST_F(Locale, DigitsGroupByTheUsersSeparatorAndSize) {
    // Groups are counted from the right, so size 2 gives 1'23'45'67. INT_MIN is included because
    // its magnitude does not fit an int32_t. The space case is 13 bytes long: 7 digits and two
    // separators of 3 bytes.
    struct Case {
        char group;
        uint16_t size;
        int32_t value;
        const char* out;
    } cases[] = {
        {',', 3, 1234567, "1,234,567"},
        {',', 3, -1234567, "-1,234,567"},
        {',', 3, INT_MIN, "-2,147,483,648"},
        {',', 3, 123, "123"},  // no more digits than the group size
        {',', 3, 1234, "1,234"},
        {',', 0, 1234567, "1234567"},
        {'\0', 3, 1234567, "1234567"},
        {'\'', 2, 1234567, "1'23'45'67"},
        {' ', 3, 1234567,
         "1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567"},  // a space is always U+202F
    };
    for (const Case& c : cases) {
        Config('.', c.group, c.size);
        const std::string out = Into(32, static_cast<uint32_t>(strlen(c.out)), [&](char* b, uint32_t s) {
            return Qxapps_Lib_LocaleFormatInt(b, s, c.value, kqx_locale_digits_plain);
        });
        EXPECT_EQ(out, c.out) << c.value << " group " << c.size;
    }
    Config('.', ',', 3);
    // Of the 6 characters the last 2, ".5", stay outside the grouping, so only 1234 is split.
    EXPECT_EQ(Into(16, 7, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleGroupDigits("1234.5", 6, 2, b, s, 0); }),
              "1,234.5");
}

TEST_F(Locale, GroupingThatRunsOutOfRoomGivesZero) {
    Config('.', ' ', 3);
    // "1" and the separator need 1 + 3 bytes and the NUL: a 4-byte buffer stops at "1".
    EXPECT_EQ(Into(4, 0, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatUint(b, s, 1234, 0); }), "1");
    Config('.', ',', 3);
    // The full text "1,234" needs 6 bytes with its NUL. With 5 the buffer keeps the part that
    // fits, but the result is 0, so a caller has to go by the result and not by the text.
    EXPECT_EQ(Into(5, 0, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatUint(b, s, 1234, 0); }), "1,23");
    EXPECT_EQ(Into(1, 0, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatUint(b, s, 1234, 0); }), "");
    EXPECT_EQ(Qxapps_Lib_LocaleFormatUint(nullptr, 8, 1, 0), 0u);
}

TEST_F(Locale, DecimalSeparatorNeedsRoomForItsWholeCharacter) {
    struct Case {
        char decimal;
        uint32_t size;
        uint32_t length;
        // U+202F takes 3 bytes and a NUL, so 4 bytes are enough. With 3 the text stays empty, as a
        // part of the character would be invalid UTF-8.
        const char* out;
    } cases[] = {{' ', 4, 3, "\xE2\x80\xAF"}, {' ', 3, 0, ""}, {',', 2, 1, ","}, {',', 1, 0, ""}, {'\0', 8, 0, ""}};
    for (const Case& c : cases) {
        Config(c.decimal, ',', 3);
        EXPECT_EQ(
            Into(c.size, c.length, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleGetDecimalSeparator(b, s); }),
            c.out)
            << c.decimal << " " << c.size;
    }
    EXPECT_EQ(Into(2, 1, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleGetTimeSeparator(b, s); }), ":");
    char one[1] = {'#'};
    // When there is no room, the time separator leaves the buffer as it was, while the decimal
    // separator above ends it with a NUL. A caller cannot count on a terminated text here.
    EXPECT_EQ(Qxapps_Lib_LocaleGetTimeSeparator(one, sizeof one), 0u);
    EXPECT_EQ(one[0], '#');
}

TEST_F(Locale, FixedValuesRoundAndCarry) {
    // The value is divided by 128 before rounding: 255 is 1.992, which stays 1.99 with two
    // decimals, while one decimal carries into the whole part and gives 2.0. The sign is decided
    // after rounding, so -1 (-0.008) shows as 0.0. INT32_MIN is exactly -16777216.
    struct Case {
        char decimal;
        int32_t value;  // 1/128
        uint32_t decimals;
        const char* out;
    } cases[] = {
        {'.', 255, 1, "2.0"},  // 1.99 rounds its tenths to 10 and carries
        {'.', 255, 2, "1.99"},
        {'.', 255, 0, "2"},
        {',', 192, 1, "1,5"},
        {'.', 128 * 1234 + 64, 2, "1,234.50"},
        {' ', 160, 2,
         "1\xE2\x80\xAF"
         "25"},
        // Negative values keep their sign, grouped and rounded as their magnitude.
        {',', -128, 1, "-1,0"},
        {'.', -255, 1, "-2.0"},
        {'.', -(128 * 1234 + 64), 2, "-1,234.50"},
        {'.', -1, 1, "0.0"},  // rounds to nothing: no sign on a zero
        {'.', INT32_MIN, 0, "-16,777,216"},
    };
    for (const Case& c : cases) {
        Config(c.decimal, ',', 3);
        EXPECT_EQ(Into(32, static_cast<uint32_t>(strlen(c.out)),
                       [&](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatFixed(b, s, c.value, c.decimals, 0); }),
                  c.out)
            << c.value;
    }
}

TEST_F(Locale, DistancesPastFortyThreeKilometresDoNotOverflow) {
    // Multiplying millimetres by 100 for the two decimals passes 32 bits just below 42.95 km:
    // 42950000 * 100 is 4295000000, and 2^32 is 4294967296. Wrapped, it would leave 32704 and show
    // as 0.00. Unit 1 is kilometres here and unit 2 miles.
    struct Case {
        uint32_t millimetres;
        uint32_t unit;
        const char* out;
    } cases[] = {
        {100000000, 1, "100.00"}, {42950000, 1, "42.95"},       {1609344, 2, "1.00"},
        {160934400, 2, "100.00"}, {4294967295u, 1, "4,294.97"}, {4999, 1, "0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Into(32, static_cast<uint32_t>(strlen(c.out)),
                 [&](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatDistance(b, s, c.millimetres, 0, c.unit); }),
            c.out)
            << c.millimetres;
    }
    // These follow the text with two decimals: 4999 mm still shows as 0.00, and 5000 mm rounds up
    // to 0.01.
    EXPECT_TRUE(Qxapps_Lib_LocaleDistanceIsZero(4999, 1));
    EXPECT_FALSE(Qxapps_Lib_LocaleDistanceIsZero(5000, 1));
    EXPECT_FALSE(Qxapps_Lib_LocaleDistanceIsZero(4294967295u, 1));
    EXPECT_TRUE(Qxapps_Lib_LocaleDistanceIsOne(995000, 1));
    EXPECT_TRUE(Qxapps_Lib_LocaleDistanceIsOne(1609344, 2));
    EXPECT_FALSE(Qxapps_Lib_LocaleDistanceIsOne(1005000, 1));
    // In 32 bits, 43950000 * 100 would wrap to 100032704, which looks like 1.00 km and would pass
    // as one.
    EXPECT_FALSE(Qxapps_Lib_LocaleDistanceIsOne(42950000 + 1000000, 1));

    // The unit numbers are the other way round from FormatDistance above: here 2 is kilometres and
    // 1 is miles, as 50000 m gives 50.00 and 205996 / 128 = 1609.3 m gives 1.00. Passing a unit
    // from one routine to the other would swap them.
    struct Q7Case {
        uint32_t metres_q7;
        uint32_t decimals;
        uint32_t unit;
        const char* out;
    } q7[] = {
        {50000u * 128, 2, 2, "50.00"}, {100000u * 128, 2, 1, "62.13"}, {205996, 2, 1, "1.00"},
        {1950u * 128, 1, 2, "2.0"},    {1449u * 128, 0, 2, "1"},       {1500u * 128, 0, 2, "2"},
    };
    for (const Q7Case& c : q7) {
        EXPECT_EQ(Into(32, static_cast<uint32_t>(strlen(c.out)),
                       [&](char* b, uint32_t s) {
                           return Qxapps_Lib_LocaleFormatDistanceQ7(b, s, c.metres_q7, c.decimals, c.unit, 0);
                       }),
                  c.out)
            << c.metres_q7;
    }
}

TEST_F(Locale, SpeedsAndPaces) {
    // The speed is in mm/s: 2778 * 3.6 is about 10000 m/h, shown as 10.0 km/h, and the same speed
    // is 6.2 mph.
    EXPECT_EQ(Into(16, 4, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatSpeed(b, s, 2778, 0, 1); }), "10.0");
    EXPECT_EQ(Into(16, 3, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatSpeed(b, s, 2778, 0, 2); }), "6.2");
    EXPECT_EQ(Into(16, 3, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatSpeed(b, s, 0, 0, 1); }), "0.0");
    // 1000000 / 2778 = 359.97 is cut to 359 s, or 5'59". A step of 5 then rounds it to 360 s, or
    // 6'00", while a step of 61 is ignored. Standing still gives 0'00", but 100 mm/s would need
    // 10000 s per km and shows as dashes.
    struct Case {
        uint32_t speed;
        uint32_t unit;
        uint32_t step;
        const char* out;
    } cases[] = {
        {2778, 1, 0, "5'59\""}, {2778, 1, 5, "6'00\""}, {2778, 1, 61, "5'59\""}, {0, 1, 5, "0'00\""},
        {100, 1, 0, "--"},      {2778, 2, 0, "9'39\""}, {2500, 1, 10, "6'40\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            Into(16, static_cast<uint32_t>(strlen(c.out)),
                 [&](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatPace(b, s, c.speed, 0, c.unit, c.step); }),
            c.out)
            << c.speed << " step " << c.step;
    }
    // The text 5'59" has 5 characters and needs a sixth byte for its NUL, so nothing is kept of
    // it.
    EXPECT_EQ(Into(5, 0, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatPace(b, s, 2778, 0, 1, 0); }), "");
}

TEST_F(Locale, DoublesKeepUpToThreeDecimalsWithAPoint) {
    Config(',', '.', 3);  // the decimal separator setting does not apply
    // Trailing zeros are dropped after rounding to three decimals: 1.9996 becomes 2.000 and then
    // 2. As the group separator is also a point here, 1234.25 shows two points.
    struct Case {
        double value;
        const char* out;
    } cases[] = {{-0.5, "-0.5"},
                 {1.9996, "2"},
                 {1.25, "1.25"},
                 {-3.0, "-3"},
                 {0.001, "0.001"},
                 {1234.25, "1.234.25"},
                 {1234567.5, "1.234.567.5"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Into(32, static_cast<uint32_t>(strlen(c.out)),
                       [&](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatDouble(b, s, 0, c.value); }),
                  c.out)
            << c.value;
    }
}

TEST_F(Locale, AlternateDigitsSpareOnlyALeadingOneInModeTwo) {
    // A digit d is replaced by the byte 0x10 + d and other bytes stay, so the length does not
    // change. Mode 2 keeps a 1 at the very start, mode 1 replaces that too, and mode 0 changes
    // nothing and returns 0.
    char text[] = "12:30";
    EXPECT_EQ(Qxapps_Lib_LocaleToAltDigits(text, sizeof text, 2), 5u);
    EXPECT_STREQ(text, "1\x12:\x13\x10");
    char all[] = "12:30";
    Qxapps_Lib_LocaleToAltDigits(all, sizeof all, 1);
    EXPECT_STREQ(all, "\x11\x12:\x13\x10");
    char plain[] = "12";
    EXPECT_EQ(Qxapps_Lib_LocaleToAltDigits(plain, sizeof plain, 0), 0u);
    EXPECT_EQ(Qxapps_Lib_LocaleToAltDigits(nullptr, 4, 1), 0u);
    // The literal is split because a hex escape takes in all the hex digits that follow, so the 5
    // would be read as part of \xA9.
    char accented[] =
        "\xC3\xA9"
        "5";
    Qxapps_Lib_LocaleToAltDigits(accented, sizeof accented, 1);
    EXPECT_STREQ(accented, "\xC3\xA9\x15");
    EXPECT_EQ(Into(16, 5, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatUint(b, s, 1234, 2); }),
              "1,\x12\x13\x14");
}

TEST_F(Locale, StopwatchTextsByElapsedTime) {
    // The fraction gets coarser as the time grows: hundredths at first, only tenths at 11:40 even
    // when hundredths are asked for, and the seconds once there are hours. 3725000 ms is 1 h 2 min
    // 5 s, split into 1:02 and :05. Digits are cut and not rounded, so 65432 ms gives .43. The
    // returned length is the fraction's alone.
    struct Case {
        uint32_t ms;
        bool hundredths;
        const char* main;
        const char* fraction;
    } cases[] = {
        {5430, true, "05", ".43"},     {5430, false, "05", ".4"},      {65432, true, "1:05", ".43"},
        {700000, true, "11:40", ".0"}, {3725000, true, "1:02", ":05"}, {40000000, true, "11:06", ":40"},
    };
    for (const Case& c : cases) {
        char main[16];
        char fraction[16];
        EXPECT_EQ(Qxapps_Lib_LocaleFormatStopwatch(main, sizeof main, fraction, sizeof fraction, c.hundredths, c.ms),
                  strlen(c.fraction));
        EXPECT_STREQ(main, c.main) << c.ms;
        EXPECT_STREQ(fraction, c.fraction) << c.ms;
    }
}

TEST_F(Locale, DurationsJoinByTheTimeSeparator) {
    EXPECT_EQ(Into(16, 7, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatDuration(b, s, 3725); }), "1:02:05");
    EXPECT_EQ(Into(16, 4, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatDuration(b, s, 125); }), "2:05");
    EXPECT_EQ(Into(6, 4, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatMinSec(b, s, "%d", 3, 7); }), "3:07");
    char small[9] = "unseen";
    // The text 3:07 would fit 5 bytes with its NUL but is refused, while 6 bytes are accepted
    // above. The room asked for is that of two digits in the first field, whatever the format
    // gives. The same holds for the hours, where 8 bytes fail and 9 pass.
    EXPECT_EQ(Qxapps_Lib_LocaleFormatMinSec(small, 5, "%d", 3, 7), 0u);
    EXPECT_EQ(Qxapps_Lib_LocaleFormatHourMinSec(small, 8, "%d", 1, 2, 3), 0u);
    EXPECT_STREQ(small, "unseen") << "too small a buffer is not written";
    EXPECT_EQ(Into(9, 8, [](char* b, uint32_t s) { return Qxapps_Lib_LocaleFormatHourMinSec(b, s, "%02d", 1, 2, 3); }),
              "01:02:03");
}

TEST_F(Locale, AgesPickTheirTextsAndNumber) {
    struct Case {
        uint32_t seconds;
        eQxStatus rc;
        const char* out;
    } cases[] = {
        {30, kqx_ok, "just now"},      {300, kqx_ok, "5 min ago"}, {3600, kqx_ok, "1 hour ago"},
        {100000, kqx_ok, "yesterday"}, {7200, kqx_error, ""},  // its leading text is missing
        {200000, kqx_error, ""},
    };
    for (const Case& c : cases) {
        // The buffer starts with a text of its own, so the empty results show that a failed call
        // clears it and leaves nothing old to be displayed.
        char out[32] = "x";
        EXPECT_EQ(Qxapps_Lib_LocaleFormatTimeAgo(c.seconds, out, sizeof out), c.rc) << c.seconds;
        EXPECT_STREQ(out, c.out) << c.seconds;
    }
    char small[4];
    // "just now" needs 9 bytes, so a buffer of 4 fails as an error, whereas a null buffer or a
    // size of 0 is reported as an invalid parameter.
    EXPECT_EQ(Qxapps_Lib_LocaleFormatTimeAgo(30, small, sizeof small), kqx_error);
    EXPECT_EQ(Qxapps_Lib_LocaleFormatTimeAgo(30, nullptr, 8), kqx_invalid_param);
    EXPECT_EQ(Qxapps_Lib_LocaleFormatTimeAgo(30, small, 0), kqx_invalid_param);
}

TEST_F(Locale, UnreadableSettingsEndTheProcess) {
    FakeUserConfig broken;
    broken.fail = true;
    FakeUserConfig_Set(broken);
    char out[16];
    EXPECT_DEATH(Qxapps_Lib_LocaleFormatUint(out, sizeof out, 1234, 0), "qx_apps_lib_locale");
    // Each death check runs in a child process, so the broken settings are still in place here.
    // They are restored first, so that the second exit can only come from the missing string
    // table.
    FakeUserConfig_Set(FakeUserConfig{});
    Switcher_Strings_SetBundle(nullptr);
    EXPECT_DEATH(Qxapps_Lib_LocaleGetTimeSeparator(out, sizeof out), "qx_apps_lib_locale");
}
