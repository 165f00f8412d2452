// The weather model over fixture files the tests write: locations kept and
// dropped, hourly forecasts from the current hour on, the age of the data and
// which forecast answers, the getters' refusals and the conversions.
#include "qx_private/qx_system/qxsys_weather_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_today_data_model_files.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_companion_apps.h"
#include "tests/support/qx_test_queue.h"

namespace {

// Wednesday 3 January 2024, 12:00 UTC.
constexpr int64_t kDay = 86400;
// 1704067200 is midnight UTC on 1 January 2024, so two days more give midnight on the 3rd. Every
// day, hour, sunrise and sunset in the fixtures is an offset from this value.
constexpr int64_t kToday = 1704067200 + 2 * kDay;
constexpr int64_t kNow = kToday + 12 * 3600;
const std::string kFile = "/system/approot/112/private/data/weather_data.cbor";

tQxSmo* Map() { return Qx_Smo_CreateObject(nullptr); }
// ASSERT_EQ returns from the function it stands in, so a failed add is reported and leaves only
// this helper; the calling test goes on. Array elements are added with a null key.
void Add(tQxSmo* map, const char* key, tQxSmo* child) { ASSERT_EQ(Qx_Smo_AddChild(map, key, 0, child), kqx_ok); }
void Int(tQxSmo* map, const char* key, int64_t value) { Add(map, key, Qx_Smo_CreateInteger(nullptr, value)); }
void Num(tQxSmo* map, const char* key, double value) { Add(map, key, Qx_Smo_CreateDouble(nullptr, value)); }

// A complete day starting at start, with hours at the given hours of the day.
tQxSmo* Day(int64_t start, const std::vector<int>& hours, const char* skip = nullptr) {
    tQxSmo* day = Map();
    // Sunrise is 07:30 and sunset 17:00 of the same day, which the getters report as minutes after
    // midnight: 450 and 1020.
    const struct {
        const char* key;
        int64_t value;
    } ints[] = {
        {"TM", start}, {"D", 3}, {"WC", 7}, {"P", 40}, {"SR", start + 7 * 3600 + 30 * 60}, {"SS", start + 17 * 3600}};
    for (const auto& m : ints) {
        // Only the integer members in the table can be left out; the high, the low and the hour
        // list are written for every day.
        if (skip == nullptr || strcmp(skip, m.key) != 0) {
            Int(day, m.key, m.value);
        }
    }
    // Both temperatures are exact in eighths of a degree, the scale the getters answer in: 24.5 *
    // 8 = 196 and -3.25 * 8 = -26.
    Num(day, "TH", 24.5);
    Num(day, "TL", -3.25);
    tQxSmo* list = Qx_Smo_CreateArray(nullptr);
    for (int h : hours) {
        tQxSmo* hour = Map();
        Int(hour, "H", h);
        Int(hour, "TM", start + h * 3600);
        // The code depends on the hour, so an answer shows which entry it came from: hour 1 gives
        // 11.
        Int(hour, "WC", 10 + h);
        Num(hour, "T", h + 7.0);  // hour 12: 19 degrees
        Add(list, nullptr, hour);
    }
    Add(day, "HRS", list);
    return day;
}

// A location of five days; second_day_skip leaves a member out of its second day.
tQxSmo* Location(const char* name, const char* second_day_skip = nullptr,
                 std::vector<int> today_hours = {11, 12, 13, 14}) {
    tQxSmo* loc = Map();
    Int(loc, "UOFF", 0);
    // A null name leaves the member out, while an empty one still writes it as an empty text; the
    // model meets both forms.
    if (name != nullptr) {
        Add(loc, "LN", Qx_Smo_CreateString(nullptr, name, 0));
    }
    tQxSmo* cur = Map();
    // This time is independent of the file's creation time, so a test can age the file while the
    // current conditions keep their stamp.
    Int(cur, "TM", kNow - 600);
    Int(cur, "WC", 3);
    Num(cur, "T", 21.5);
    Add(loc, "CUR", cur);
    tQxSmo* days = Qx_Smo_CreateArray(nullptr);
    for (int i = 0; i < 5; ++i) {
        // The chosen hours apply to the first day only. The other four days have hours 0 and 1,
        // which gives the hour list entries past midnight.
        Add(days, nullptr,
            Day(kToday + i * kDay, i == 0 ? today_hours : std::vector<int>{0, 1}, i == 1 ? second_day_skip : nullptr));
    }
    Add(loc, "DAYS", days);
    return loc;
}

// The file around the locations, optionally inside a "data" member.
void WriteFile(std::vector<tQxSmo*> locations, int64_t created = kNow - 600, int64_t flags = 7, bool wrapped = false,
               int64_t unit = 0) {
    tQxSmo* data = Map();
    Int(data, "TU", unit);
    Int(data, "UTU", 5);
    Int(data, "CTS", created);
    Int(data, "PRM", flags);
    tQxSmo* locs = Qx_Smo_CreateArray(nullptr);
    for (tQxSmo* loc : locations) {
        Add(locs, nullptr, loc);
    }
    Add(data, "LOCS", locs);
    tQxSmo* root = data;
    // The age test writes the wrapped form and the other tests the plain one, so the model has to
    // find its members in both.
    if (wrapped) {
        root = Map();
        Add(root, "data", data);
    }
    ASSERT_TRUE(QxTestCompanion_WriteTree(kFile, root));
}

class WeatherModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The C library rereads TZ only at tzset, so both calls are needed before local times are
        // the same on every machine.
        setenv("TZ", "UTC0", 1);
        tzset();
        // The clock stands still at noon until a test moves it; ages, the current hour and whether
        // sunrise has passed all follow from it.
        FakeClock_Install(kNow, 0);
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        Qx_Vfs_Init("apps/112/", "/private/data/", nullptr, 0);
        // No weather file yet, whatever an earlier test wrote.
        Qx_Vfs_RemoveRecursive("/system/approot/112");
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppFileTransfer_Init(), kqx_ok);
        queue_ = Qx_Vos_MsgQueueCreate("weatherq", 8, 16);
        ASSERT_GT(queue_, 0);
        // Without a registered queue ModelInit returns kqx_not_found even when it has read the
        // file, so registration comes before any test body.
        ASSERT_EQ(Qxapp_Weather_Register(queue_), kqx_ok);
    }
    void TearDown() override {
        // The result is not checked because the last test has already unregistered, and a second
        // call returns kqx_invalid_param. Unregistering comes before the queue is deleted, so the
        // model does not keep a deleted handle.
        Qxapp_Weather_Unregister();
        Qx_Vos_MsgQueueDelete(queue_);
        FakeClock_Uninstall();
    }

    tQxVosMsgQueueHandle queue_ = 0;
};

// Input is in eighths of a degree and output in whole degrees. Unit 0 is Celsius and 1 is
// Fahrenheit: 160 / 8 = 20 C, and 20 * 9 / 5 + 32 = 68 F.
struct ConversionCase {
    int16_t eighths;
    uint32_t from;
    uint32_t to;
    int16_t degrees;
};

TEST(WeatherConversion, EighthsToWholeDegrees) {
    // The rows with equal units leave only the rounding to check: -4 is -0.5 and gives 0, -12 is
    // -1.5 and gives -1.
    const ConversionCase cases[] = {
        {160, 0, 1, 68},                   // 20 C
        {544, 1, 0, 20},                   // 68 F
        {-4, 0, 0, 0},                     // -0.5 rounds to 0
        {-4, 1, 1, 0},   {-12, 0, 0, -1},  // -1.5 rounds toward +infinity
        {0, 0, 1, 32},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(Qxapp_Weather_ConvertTemperature(c.eighths, c.from, c.to), c.degrees)
            << c.eighths << " " << c.from << "->" << c.to;
    }
}

TEST_F(WeatherModel, IncompleteLocationsAreDroppedAndThreeAreKept) {
    // Built without a name, so the integer added next is its only LN member.
    tQxSmo* bad_name = Location(nullptr);
    Int(bad_name, "LN", 5);  // a name that is not a text
    // Bergen lacks the sunset of its second day and is dropped whole. The two names "--" come from
    // entries without a usable name, and with three locations held "Five" finds no place.
    WriteFile(
        {Location("Oslo"), Location("Bergen", "SS"), bad_name, Location(nullptr), Location(""), Location("Five")});
    ASSERT_EQ(Qxapp_Weather_ModelInit(nullptr), kqx_ok);
    EXPECT_EQ(Qxapp_Weather_GetAppId(), static_cast<int32_t>(QXAPPID_SYSTEM));
    // One successful load posts exactly one message to the registered queue.
    EXPECT_EQ(QxTest_Drain(queue_).size(), 1u);
    EXPECT_EQ(Qxapp_Weather_GetLocationCount(), 3u);
    const char* expected[] = {"Oslo", "--", "--"};
    for (uint32_t i = 0; i < 3; ++i) {
        char name[8] = {};
        ASSERT_EQ(Qxapp_Weather_GetLocationName(i, name, sizeof(name)), kqx_ok);
        EXPECT_STREQ(name, expected[i]) << i;
    }
    // Three bytes hold two characters and the terminator. A name that does not fit is cut and
    // still answers kqx_ok.
    char small[3];
    ASSERT_EQ(Qxapp_Weather_GetLocationName(0, small, sizeof(small)), kqx_ok);
    EXPECT_STREQ(small, "Os");
}

TEST_F(WeatherModel, TheDayGettersAndTheirRefusals) {
    // The last argument stores unit 1 with the data. The day getters hand that unit back beside
    // the stored number and convert nothing: 24.5 stays 196 eighths.
    WriteFile({Location("Oslo")}, kNow - 600, 7, false, 1);
    ASSERT_EQ(Qxapp_Weather_ModelInit(nullptr), kqx_ok);
    EXPECT_EQ(Qxapp_Weather_GetTemperatureUnit(), 0u);  // 5 is no unit
    uint32_t current = 0;
    ASSERT_EQ(Qxapp_Weather_GetCurrentTime(0, &current), kqx_ok);
    EXPECT_EQ(current, static_cast<uint32_t>(kNow - 600));
    // Starts at a value other than the expected one, so the 0 below proves that the getter wrote
    // it.
    int32_t offset = 1;
    ASSERT_EQ(Qxapp_Weather_GetUtcOffset(0, &offset), kqx_ok);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(Qxapp_Weather_GetUtcOffset(1, &offset), kqx_pending);
    uint32_t unit = 9;
    int16_t value = 0;
    ASSERT_EQ(Qxapp_Weather_GetDayHigh(0, 4, &unit, &value), kqx_ok);
    EXPECT_EQ(unit, 1u);
    EXPECT_EQ(value, 196);
    ASSERT_EQ(Qxapp_Weather_GetDayLow(0, 0, &unit, &value), kqx_ok);
    EXPECT_EQ(value, -26);
    int16_t minutes = 0;
    bool passed = false;
    ASSERT_EQ(Qxapp_Weather_GetSunrise(0, 0, &minutes, &passed), kqx_ok);
    EXPECT_EQ(minutes, 450);
    EXPECT_TRUE(passed);
    // Tomorrow's 07:30 is still ahead of the noon clock, while today's lies behind it.
    ASSERT_EQ(Qxapp_Weather_GetSunrise(0, 1, &minutes, &passed), kqx_ok);
    EXPECT_FALSE(passed);
    ASSERT_EQ(Qxapp_Weather_GetSunset(0, 0, &minutes), kqx_ok);
    EXPECT_EQ(minutes, 1020);
    uint32_t number = 0;
    ASSERT_EQ(Qxapp_Weather_GetDayOfWeek(0, 0, &number), kqx_ok);
    EXPECT_EQ(number, 3u);
    uint8_t code = 0;
    EXPECT_EQ(Qxapp_Weather_GetDayPrecipitation(0, 0, &code), kqx_ok);
    EXPECT_EQ(code, 40);

    EXPECT_EQ(Qxapp_Weather_GetDayHigh(0, 5, &unit, &value), kqx_invalid_param);
    // Index 3 is outside the three places and is refused as a parameter; index 1 is a valid place
    // that holds no location, so it answers pending.
    EXPECT_EQ(Qxapp_Weather_GetDayHigh(3, 0, &unit, &value), kqx_invalid_param);
    EXPECT_EQ(Qxapp_Weather_GetDayHigh(1, 0, &unit, &value), kqx_pending);
    EXPECT_EQ(Qxapp_Weather_GetDayHigh(0, 0, &unit, nullptr), kqx_invalid_param);

    // Hours: 11:00 lies before the current hour and is not kept; the next day's come after today's.
    EXPECT_EQ(Qxapp_Weather_GetHourlyTemperature(0, 0, 11, &unit, &value), kqx_pending);
    // Hour 14 was written as 14 + 7 = 21 degrees, hence 168 eighths.
    ASSERT_EQ(Qxapp_Weather_GetHourlyTemperature(0, 0, 14, &unit, &value), kqx_ok);
    EXPECT_EQ(value, 21 * 8);
    ASSERT_EQ(Qxapp_Weather_GetHourlyCondition(0, 1, 1, &code), kqx_ok);
    EXPECT_EQ(code, 11);
    // The six kept hours are 12, 13 and 14 of today, 0 and 1 of tomorrow, and 0 of the day after.
    EXPECT_EQ(Qxapp_Weather_GetHourlyCondition(0, 2, 0, &code), kqx_ok);       // the sixth
    EXPECT_EQ(Qxapp_Weather_GetHourlyCondition(0, 2, 1, &code), kqx_pending);  // six already held

    uint32_t day = 9;
    uint32_t hour = 0;
    ASSERT_EQ(Qxapp_Weather_GetCurrentForecastIndex(0, &day), kqx_ok);
    EXPECT_EQ(day, 0u);
    ASSERT_EQ(Qxapp_Weather_GetNextHourForecastIndex(0, &day, &hour), kqx_ok);
    EXPECT_EQ(hour, 13u);
    // At 23:30 the next hour is 0 of the following day, so the day index moves as well. The file
    // is not read again: the index getters look at the clock on each call.
    FakeClock_Set(kToday + 23 * 3600 + 1800, 0);
    ASSERT_EQ(Qxapp_Weather_GetNextHourForecastIndex(0, &day, &hour), kqx_ok);
    EXPECT_EQ(hour, 0u);
    EXPECT_EQ(day, 1u);
    // Nine days on, the clock is past the last of the five days, so no forecast matches.
    FakeClock_Set(kToday + 9 * kDay, 0);
    EXPECT_EQ(Qxapp_Weather_GetCurrentForecastIndex(0, &day), kqx_not_found);
}

struct AgeCase {
    const char* what;
    int64_t age_minutes;
    int64_t flags;
    std::vector<int> today_hours;
    eQxStatus status;
    int16_t eighths;  // 21.5 from the current conditions, 19 from the hour of 12:00
};

TEST_F(WeatherModel, TheAgeChoosesWhichForecastAnswers) {
    const AgeCase cases[] = {
        {"119 minutes: the current conditions", 119, 7, {12}, kqx_ok, 172},
        {"120 minutes: this hour's forecast", 120, 7, {12}, kqx_ok, 152},
        {"120 minutes and no forecast for this hour", 120, 7, {13}, kqx_pending, 0},
        {"an age that cannot be known counts as fresh", 500, 3, {12}, kqx_ok, 172},
    };
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass overwrites the file and initialises the model again, so nothing from the row
        // before may survive. With flags 3 in place of 7 the creation time gives no age.
        WriteFile({Location("Oslo", nullptr, c.today_hours)}, kNow - c.age_minutes * 60, c.flags, true);
        ASSERT_EQ(Qxapp_Weather_ModelInit(nullptr), kqx_ok);
        int32_t age = 0;
        EXPECT_EQ(Qxapp_Weather_GetAgeMinutes(0, &age), c.flags == 7 ? kqx_ok : kqx_error);
        EXPECT_EQ(age, c.flags == 7 ? c.age_minutes : -1);
        uint32_t unit = 9;
        int16_t value = 0;
        EXPECT_EQ(Qxapp_Weather_GetCurrentTemperature(0, &unit, &value), c.status);
        // On a refusal the value must still be the 0 it started with. The fresh answer is 21.5 * 8
        // = 172 and the hourly one 19 * 8 = 152.
        EXPECT_EQ(value, c.eighths);
        uint8_t code = 0;
        EXPECT_EQ(Qxapp_Weather_GetCurrentCondition(0, &code), c.status);
    }
    // Data stamped a little ahead of the clock is 0 minutes old; further ahead it has no age.
    WriteFile({Location("Oslo")}, kNow + 30);
    ASSERT_EQ(Qxapp_Weather_ModelInit(nullptr), kqx_ok);
    int32_t age = 5;
    EXPECT_EQ(Qxapp_Weather_GetAgeMinutes(0, &age), kqx_ok);
    EXPECT_EQ(age, 0);
    // 30 seconds ahead still counted as age 0; 61 seconds ahead is refused.
    WriteFile({Location("Oslo")}, kNow + 61);
    ASSERT_EQ(Qxapp_Weather_ModelInit(nullptr), kqx_ok);
    EXPECT_EQ(Qxapp_Weather_GetAgeMinutes(0, &age), kqx_error);
}

TEST_F(WeatherModel, FilesWithoutLocationsAndSubscribers) {
    EXPECT_EQ(Qxapp_Weather_ModelInit(nullptr), kqx_error);  // no file
    EXPECT_EQ(Qxapp_Weather_GetFlags(), -1);
    WriteFile({});
    EXPECT_EQ(Qxapp_Weather_ModelInit(nullptr), kqx_error);  // no location
    // The flags come from the file just read, although the load failed for want of a location.
    EXPECT_EQ(Qxapp_Weather_GetFlags(), 7);
    // Neither failed load may notify the subscriber.
    EXPECT_TRUE(QxTest_Drain(queue_).empty());

    // A file the weather application received is moved in and read.
    ASSERT_EQ(Qxutil_FileSystem_EnsureDir("/system/approot/112/stage"), kqx_ok);
    WriteFile({Location("Oslo")});
    // WriteFile writes only to the model's own path, so the file is moved to the stage directory
    // afterwards. ModelInit must bring it back, which the existence check below confirms.
    ASSERT_EQ(Qx_Vfs_Rename(kFile.c_str(), "/system/approot/112/stage/weather_data.cbor"), 0);
    ASSERT_EQ(Qxapp_Weather_Unregister(), kqx_ok);
    EXPECT_EQ(Qxapp_Weather_Unregister(), kqx_invalid_param);
    EXPECT_EQ(Qxapp_Weather_ModelInit(nullptr), kqx_not_found);  // read, but nobody to tell
    EXPECT_EQ(Qxapp_Weather_GetLocationCount(), 1u);
    EXPECT_TRUE(Qxutil_FileSystem_Exists(kFile.c_str()));
    EXPECT_EQ(Qxapp_Weather_OpenOnPhone(1, 2), kqx_ok);
}

}  // namespace
