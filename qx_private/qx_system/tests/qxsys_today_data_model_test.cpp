// The today companion files and the today model over the real file system and
// file transfers: readers against fixture files the tests write, the model's
// refresh and notification, its getters, cycle queries and logs for the phone.
#include "qx_private/qx_system/qxsys_today_data_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_today_data_model_files.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_companion_apps.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_vfs.h"

namespace {

// Wednesday 3 January 2024, 12:00 UTC; 1 January 2024 00:00 UTC is a Monday.
constexpr int64_t kMonday = 1704067200;
// Days can be added as plain seconds because SetUp sets the time zone to UTC, which has no clock
// changes.
constexpr int64_t kDay = 86400;
// 1704067200 + 172800 + 43200 = 1704283200, a number that also appears in the names of the log
// files checked below.
constexpr int64_t kNow = kMonday + 2 * kDay + 12 * 3600;
constexpr uint32_t kAppId = QXAPPID_SYSTEM;
// The full path of the folder that the system application sees as "/private/data/". The tests use
// both forms for the same files.
const std::string kData = "/system/approot/112/private/data/";

// The ASSERT leaves only this helper, so a test goes on after a failed write and then fails on
// what it reads.
void WriteTree(const std::string& path, tQxSmo* tree) { ASSERT_TRUE(QxTestCompanion_WriteTree(path, tree)) << path; }

// The caller owns the tree and must delete it. After a failed read the result stays null and the
// test is marked as failed.
tQxSmo* ReadTree(const std::string& path) {
    tQxSmo* tree = nullptr;
    EXPECT_EQ(Qxsys_Today_ReadCborFile(nullptr, path.c_str(), &tree), kqx_ok) << path;
    return tree;
}

class TodayModel : public ::testing::Test {
protected:
    // Time zone and clock are fixed first, because the model and the readers work with local days
    // and the current time.
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        FakeClock_Install(kNow, 0);
        ASSERT_EQ(QxTestPkgEnv_Init(), kqx_ok);
        // The system application's own folder, as its thread sees it.
        Qx_Vfs_Init("apps/112/", "/private/data/", nullptr, 0);
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppFileTransfer_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppFileTransferOutgoing_Init(), kqx_ok);
        // Both folders must exist before the tests put files into them: the data folder for files
        // already in place, the stage folder for files just received.
        ASSERT_EQ(Qxutil_FileSystem_EnsureDir(kData.c_str()), kqx_ok);
        ASSERT_EQ(Qxutil_FileSystem_EnsureDir("/system/approot/112/stage"), kqx_ok);
        queue_ = Qx_Vos_MsgQueueCreate("todayq", 8, 16);
        ASSERT_GT(queue_, 0);
    }
    // The model, the queue, the process's objects and the files go with the test.
    void TearDown() override {
        // The model is reset while the queue it was registered with still exists.
        Qxapp_Today_ResetForTest();
        Qx_Vos_MsgQueueDelete(queue_);
        // Only a test that started the application manager sets this flag; for the others there is
        // nothing to shut down.
        if (appmgr_started_) {
            QxTestPkgEnv_RemoveInstalled();
            Qxsys_Appmgr_Deinit();
        }
        Qx_AppFileTransfer_Deinit();
        Qx_AppData_Deinit();
        // Removes the files of this test, so that a test which expects an empty folder does not
        // find them.
        QxTestVfs_RemoveTree("/system/approot");
        FakeClock_Uninstall();
    }

    // One of every file the initialisation reads.
    static void WriteAllFiles(int64_t hash) {
        WriteTree(kData + "sleep.cbor",
                  Qx_Smo_Build(nullptr, "{sentTime=I hashId=I goal=i sleepEntries=[{totalAsleep=i isMain=i score=i}]}",
                               kNow - 3600, hash, 480, 400, 1, 77));
        WriteTree(kData + "vantrel.cbor",
                  Qx_Smo_Build(nullptr, "{sentTime=I hashId=I cycles=[{startDate=I endDate=I}]}", kNow, hash, kMonday,
                               kMonday + 27 * kDay));
        // The log is one minute old and therefore from today, so 750 counts as today's amount.
        WriteTree(kData + "water.cbor",
                  Qx_Smo_Build(nullptr, "{sentTime=I hashId=I goal=i waterLogs=[{date=I value=i}]}", kNow, hash, 2000,
                               kNow - 60, 750));
        // The outermost value is a list with one map per unit. Only unit 1 is written, and the log
        // test relies on unit 0 staying at 0.
        WriteTree(kData + "weight.cbor",
                  Qx_Smo_Build(nullptr, "[{unit=i sentTime=I hashId=I weightLogs=[{date=I weight=i}]}]", 1, kNow, hash,
                               kNow, 72));
        // This file names its time "sTime", unlike the others, which use "sentTime".
        WriteTree(kData + "user.cbor",
                  Qx_Smo_Build(nullptr, "{sTime=I hashId=I fName=s water=i}", kNow, hash, "Ada", 2));
        WriteTree(
            kData + "exercise.cbor",
            Qx_Smo_Build(nullptr, "{sentTime=I hashId=I weeklySummary={progress=i weeklyGoal=i}}", kNow, hash, 3, 4));
        // featureEnabled is a true boolean here, which the score needs in order to be shown; an
        // integer 1 would not do, as a reader case shows.
        WriteTree(kData + "readiness.cbor",
                  Qx_Smo_Build(nullptr, "{sentTime=I hashId=I featureEnabled=T today={score=i}}", kNow, hash, 81));
        // The weekday in the name must be that of the fake clock, and the sent time must be
        // recent: a file of the same name from a week ago shows nothing.
        WriteTree(kData + "food-Wednesday.cbor",
                  Qx_Smo_Build(nullptr, "{sentTime=I hashId=I cals_entry={cals_goal=i cals_in=i}}", kNow - 60, hash,
                               2100, 900));
    }

    // Returns a copy, so a test has to call it again to see a later change of the model.
    static tQxTodayData Snapshot() {
        tQxTodayData data;
        EXPECT_EQ(Qxsys_Today_CopySnapshot(&data), kqx_ok);
        return data;
    }

    // 0 stands for no queue; SetUp insists on a handle above it.
    tQxVosMsgQueueHandle queue_ = 0;
    // The application manager, with what a test installed, ends with the test that started it.
    bool appmgr_started_ = false;
};

// ---------------------------------------------------------------------------
// Readers

struct ReaderCase {
    // Says what the case is about, and is printed with a failure.
    const char* fault;
    // The extended readers take no path and open their own file, so the name must be the one that
    // they look for.
    const char* file;
    // Called when the case's turn comes, not when the table is built.
    std::function<tQxSmo*()> fixture;
    std::function<void(const std::string& path)> check;
};

// The basic readers fill a block of the snapshot from a tree passed in, while the extended ones
// open the file themselves and fill a larger record. Most cases run both on one file, to show
// where they agree and where they differ.
TEST_F(TodayModel, ReadersKeepToTheirLimitsAndDefaults) {
    const std::vector<ReaderCase> cases = {
        {"a sixth sleep entry is not counted", "sleep.cbor",
         [] {
             // The five counted entries give 10 + 20 + 30 + 40 + 50 = 150. The sixth would add 60
             // and, as a later main entry, replace the score 70 with 99.
             return Qx_Smo_Build(nullptr,
                                 "{sentTime=I sleepEntries=[{totalAsleep=i} {totalAsleep=i} {totalAsleep=i} "
                                 "{totalAsleep=i} {totalAsleep=i isMain=i score=i} {totalAsleep=i isMain=i score=i}]}",
                                 kNow, 10, 20, 30, 40, 50, 1, 70, 60, 1, 99);
         },
         [](const std::string& path) {
             tQxTodayData data = {};
             tQxSmo* tree = ReadTree(path);
             EXPECT_EQ(Qxsys_Today_ParseSleepBasic(tree, &data), kqx_ok);
             Qx_Smo_Delete(tree);
             EXPECT_EQ(data.sleep.total_asleep, 150);
             EXPECT_EQ(data.sleep.main_score, 70);
             // The file has no goal. The block was zeroed beforehand, so the -1 was written by the
             // reader.
             EXPECT_EQ(data.sleep.goal, -1);
             tQxTodaySleep record;
             EXPECT_EQ(Qxsys_Today_ParseSleepExtended(&record), kqx_ok);
             EXPECT_EQ(record.total_asleep, 150);
             // The last counted entry. 0xFFFF marks a value that the file does not give.
             EXPECT_EQ(record.entries[4].light, 0xFFFF);  // no summary
         }},
        {"a cycle without an end stays invalid and its phases unread", "vantrel.cbor",
         [] {
             // The first cycle has a start and a period but no end of its own. The second runs
             // from day 28 to day 55 after kMonday, and its period has a start but no end.
             return Qx_Smo_Build(nullptr,
                                 "{sentTime=I hashId=I cycles=[{startDate=I phases={period={startDate=I endDate=I}}} "
                                 "{startDate=I endDate=I phases={period={startDate=I}}}]}",
                                 kNow, 9, kMonday, kMonday, kMonday + kDay, kMonday + 28 * kDay, kMonday + 55 * kDay,
                                 kMonday + 28 * kDay);
         },
         [](const std::string& path) {
             tQxTodayData data = {};
             tQxSmo* tree = ReadTree(path);
             EXPECT_EQ(Qxsys_Today_ParseVantrel(tree, &data), kqx_ok);
             Qx_Smo_Delete(tree);
             // The invalid cycle keeps its start date and repeats it as its end, while period and
             // sent time stay at the zeros set beforehand.
             EXPECT_EQ(data.cycles[0].valid, 0);
             EXPECT_EQ(data.cycles[0].start_date, kMonday);
             EXPECT_EQ(data.cycles[0].end_date, kMonday);
             EXPECT_EQ(data.cycles[0].period_start, 0);
             EXPECT_EQ(data.cycles[0].sent_time, 0);
             EXPECT_EQ(data.cycles[1].valid, 1);
             // The hash stands once for the whole file and is copied into the valid cycle.
             EXPECT_EQ(data.cycles[1].hash_id, 9);
             EXPECT_EQ(data.cycles[1].period_start, kMonday + 28 * kDay);
             EXPECT_EQ(data.cycles[1].period_end, kMonday + 28 * kDay);  // repeats its start
         }},
        {"yesterday's only water log is not today's amount", "water.cbor",
         [] {
             // The log is from Tuesday noon, while the clock stands at Wednesday noon.
             return Qx_Smo_Build(nullptr, "{sentTime=I goal=i waterLogs=[{date=I value=i}]}", kNow, 2000, kNow - kDay,
                                 900);
         },
         [](const std::string& path) {
             tQxTodayData data = {};
             tQxSmo* tree = ReadTree(path);
             EXPECT_EQ(Qxsys_Today_ParseWaterBasic(tree, &data), kqx_ok);
             Qx_Smo_Delete(tree);
             // -1 says that there is no amount for today, which differs from an amount of 0. The
             // goal does not depend on the logs and is still read.
             EXPECT_EQ(data.water.today_amount, -1);
             EXPECT_EQ(data.water.goal, 2000);
             tQxTodayWater record;
             EXPECT_EQ(Qxsys_Today_ParseWaterExtended(&record), kqx_ok);
             // The extended record takes the log whatever its day. The place after the last log
             // holds 0, not -1.
             EXPECT_EQ(record.values[0], 900);
             EXPECT_EQ(record.values[1], 0);
         }},
        {"two maps of one unit: the later in the snapshot, the earlier on request", "weight.cbor",
         [] {
             // The arguments give the first map unit 0, hash 1, the logs 70 for today and 69 for
             // yesterday, and fat 22. The second gets unit 0, hash 2, a goal of 65 for tomorrow
             // and the log 80.
             return Qx_Smo_Build(nullptr,
                                 "[{unit=i hashId=I weightLogs=[{date=I weight=i} {date=I weight=i}] fat=i} "
                                 "{unit=i hashId=I goal={goalType=i weight=i date=I} weightLogs=[{date=I weight=i}]}]",
                                 0, 1, kNow, 70, kNow - kDay, 69, 22, 0, 2, 1, 65, kNow + kDay, kNow, 80);
         },
         [](const std::string& path) {
             tQxTodayData data = {};
             tQxSmo* tree = ReadTree(path);
             EXPECT_EQ(Qxsys_Today_ParseWeightBasic(tree, &data), kqx_ok);
             Qx_Smo_Delete(tree);
             // The basic reader goes through the whole list, so the second map of unit 0
             // overwrites the first.
             EXPECT_EQ(data.weight[0].hash_id, 2);
             EXPECT_EQ(data.weight[0].latest_weight, 80);
             EXPECT_EQ(data.weight[0].goal_weight, 65);
             tQxTodayWeight record;
             EXPECT_EQ(Qxsys_Today_ParseWeightExtended(&record, 0), kqx_ok);
             // The extended reader takes the first map with the wanted unit, so the same file
             // gives hash 1 here.
             EXPECT_EQ(record.hash_id, 1);
             EXPECT_EQ(record.latest_weight, 70);  // the greatest date, not the last log
             // The first map has no goal, so 3 and the date -1 are the reader's defaults. The
             // second map's goal type of 1 does not leak in.
             EXPECT_EQ(record.goal_type, 3);
             EXPECT_EQ(record.goal_date, -1);
             EXPECT_EQ(record.fat, 22);
             EXPECT_EQ(record.logs[1].weight, 69);
             // The map has two logs, so the third place is marked as unused with -1.
             EXPECT_EQ(record.logs[2].date, -1);
             // Unit 1 is a valid unit without a map in this file, which differs from unit 2, which
             // does not exist at all.
             EXPECT_EQ(Qxsys_Today_ParseWeightExtended(&record, 1), kqx_not_found);
             EXPECT_EQ(Qxsys_Today_ParseWeightExtended(&record, 2), kqx_invalid_param);
         }},
        {"an integer 1 does not enable readiness", "readiness.cbor",
         [] { return Qx_Smo_Build(nullptr, "{sentTime=I hashId=I featureEnabled=i today={score=i}}", kNow, 5, 1, 90); },
         [](const std::string& path) {
             tQxTodayData data = {};
             tQxSmo* tree = ReadTree(path);
             EXPECT_EQ(Qxsys_Today_ParseReadiness(tree, &data), kqx_ok);
             Qx_Smo_Delete(tree);
             // The feature flag has to be a boolean. With the integer 1 the feature counts as off
             // and the score 90 is withheld as 0xFF, while the hash is still taken over.
             EXPECT_EQ(data.readiness.feature_enabled, 0);
             EXPECT_EQ(data.readiness.hash_id, 5);
             EXPECT_EQ(data.readiness.score, 0xFF);
         }},
        {"today's food file sent a week ago shows nothing", "food-Wednesday.cbor",
         [] {
             // Seven days back is again a Wednesday, so the file name fits today and only the sent
             // time gives its age away.
             return Qx_Smo_Build(nullptr, "{sentTime=I hashId=I cals_entry={cals_goal=i cals_in=i}}", kNow - 7 * kDay,
                                 8, 2000, 700);
         },
         [](const std::string& path) {
             tQxTodayData data = {};
             tQxSmo* tree = ReadTree(path);
             EXPECT_EQ(Qxsys_Today_ParseFoodBasic(tree, &data), kqx_ok);
             Qx_Smo_Delete(tree);
             // An outdated file is not an error: the reader returns kqx_ok and fills the block
             // with its "nothing known" values, not with the 2000 and 700 from the file.
             EXPECT_EQ(data.food.sent_time, 0xFFFFFFFFu);
             EXPECT_EQ(data.food.hash_id, 0);
             EXPECT_EQ(data.food.goal, -1);
             EXPECT_EQ(data.food.calories_in, -1);
         }},
        {"65,536 zone minutes cut to 0 read no periods", "exercise.cbor",
         [] {
             // The total is kept in 16 bits, and 65536 is one more than they hold, so it becomes
             // 0. The second activity, with 30 minutes and two periods, serves as the comparison.
             return Qx_Smo_Build(
                 nullptr,
                 "{sentTime=I activities=[{steps=i activeZoneMinutes={totalMinutes=i periods=[{minutes=i zoneName=i}]}} "
                 "{activeZoneMinutes={totalMinutes=i periods=[{minutes=i zoneName=i} {minutes=i zoneName=i}]}}]}",
                 kNow, 1200, 65536, 5, 1, 30, 10, 1, 20, 2);
         },
         [](const std::string& path) {
             tQxTodayExercise record;
             EXPECT_EQ(Qxsys_Today_ParseExerciseExtended(&record), kqx_ok);
             // The activity with a total of 0 is still counted; only its periods are left out,
             // although the file lists one.
             EXPECT_EQ(record.activity_count, 2);
             EXPECT_EQ(record.activities[0].steps, 1200);
             EXPECT_EQ(record.activities[0].total_minutes, 0);
             EXPECT_EQ(record.activities[0].period_count, 0);
             EXPECT_EQ(record.activities[1].period_count, 2);
             EXPECT_EQ(record.activities[1].periods[1].zone_name, 2);
             tQxTodayData data = {};
             tQxSmo* tree = ReadTree(path);
             // The basic reader needs the weekly summary and fails without it, while the extended
             // reader accepted the same file.
             EXPECT_EQ(Qxsys_Today_ParseExerciseBasic(tree, &data), kqx_error);  // no weekly summary
             Qx_Smo_Delete(tree);
         }},
        {"heart rate without a custom bound leaves the history unread", "heartRate.cbor",
         [] {
             // The file gives the lower custom bound 90 and the greatest rate 180, but no upper
             // custom bound.
             return Qx_Smo_Build(
                 nullptr,
                 "{sentTime=I hashId=I custom_zone_min_hr=i max_hr=i heartRateHistory=[{timestamp=I resting_hr=i}]}",
                 kNow, 4, 90, 180, kNow, 55);
         },
         [](const std::string&) {
             tQxTodayHeartRate record;
             // The pattern shows what the reader leaves alone: a field that was not written reads
             // 0x11111111.
             memset(&record, 0x11, sizeof(record));
             EXPECT_EQ(Qxsys_Today_ParseHRExtended(&record), kqx_error);
             // The error does not mean an empty record. The four bounds are filled in, with -1 for
             // the two missing ones, and the reader then stops before the history.
             EXPECT_EQ(record.custom_zone_min, 90);
             EXPECT_EQ(record.custom_zone_max, -1);
             EXPECT_EQ(record.min_hr, -1);
             EXPECT_EQ(record.max_hr, 180);
             EXPECT_EQ(record.days[0].timestamp, 0x11111111);  // untouched
         }},
    };
    // The files of earlier cases stay in place until TearDown. That does no harm, because each
    // check reads the file its own case has just written.
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string path = kData + c.file;
        WriteTree(path, c.fixture());
        c.check(path);
    }
}

TEST_F(TodayModel, BrokenOrMissingFilesAreReadErrors) {
    tQxSmo* tree = nullptr;
    // A null path is refused as a parameter, whereas a path without a file, as in the next call,
    // is a read error.
    EXPECT_EQ(Qxsys_Today_ReadCborFile(nullptr, nullptr, &tree), kqx_invalid_param);
    EXPECT_EQ(Qxsys_Today_ReadCborFile(nullptr, "/private/data/none.cbor", &tree), kqx_error);
    // The literal is in two pieces because a and b are hexadecimal digits and would otherwise be
    // read as part of the escape before them.
    const char broken[] =
        "\xa1\x63"
        "ab";  // a map whose key runs past the end
    // The length 4 leaves out the literal's terminating zero, which would otherwise supply the
    // byte that the key lacks.
    ASSERT_EQ(Qxutil_FileSystem_WriteFile("/private/data/broken.cbor", broken, 4), kqx_ok);
    EXPECT_EQ(Qxsys_Today_ReadCborFile(nullptr, "/private/data/broken.cbor", &tree), kqx_error);
    // A failed read hands out no partial tree, so there is nothing for the caller to delete.
    EXPECT_EQ(tree, nullptr);
    tQxTodayData data;
    EXPECT_EQ(Qxsys_Today_ParseSleepBasic(nullptr, &data), kqx_invalid_param);
}

// ---------------------------------------------------------------------------
// Food week

struct WeekCase {
    // 1 starts the week on Monday and 0 on Sunday, which decides whether the file of 31 December
    // counts.
    uint32_t first_day_setting;
    int32_t average;  // of the counted "cals_out"
    // 0xFFFF when Sunday's file is not part of the week, otherwise the carbs that it gives.
    uint16_t sunday_carbs;
};

// The same four files are read under both settings. Only Sunday's changes sides: the average is
// 3000 / 2 = 1500 without it and 3900 / 3 = 1300 with it.
TEST_F(TodayModel, FoodWeekCountsOnlyThisWeeksFiles) {
    const WeekCase cases[] = {
        {1, (1000 + 2000) / 2, 0xFFFF},    // weeks start on Monday: Sunday 31 December is last week's
        {0, (900 + 1000 + 2000) / 3, 30},  // weeks start on Sunday
    };
    // 36000 seconds after midnight, so this was sent on Sunday 31 December at 10:00.
    WriteTree(kData + "food-Sunday.cbor",
              Qx_Smo_Build(nullptr, "{sentTime=I cals_entry={cals_out=i} macronutrients_entry={carbs=i}}",
                           kMonday - kDay + 36000, 900, 30));
    WriteTree(kData + "food-Monday.cbor",
              Qx_Smo_Build(nullptr, "{sentTime=I cals_entry={cals_out=i} macronutrients_entry={carbs=i}}",
                           kMonday + 36000, 1000, 40));
    // Today's file also supplies the calorie fields of the record. It has no macronutrients and no
    // goal.
    WriteTree(kData + "food-Wednesday.cbor",
              Qx_Smo_Build(nullptr, "{sentTime=I cals_entry={cals_in=i cals_out=i cals_dinner=i}}", kNow - 3600, 1500,
                           2000, 600));
    // Two weeks old: skipped in either week.
    WriteTree(kData + "food-Saturday.cbor",
              Qx_Smo_Build(nullptr, "{sentTime=I cals_entry={cals_out=i} macronutrients_entry={carbs=i}}",
                           kMonday - 9 * kDay, 5000, 50));
    for (const WeekCase& c : cases) {
        SCOPED_TRACE(c.first_day_setting);
        uint32_t value = c.first_day_setting;
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_firstDayOfWeek, &value, sizeof(value)), kqx_ok);
        tQxTodayFoodWeek week;
        // The pattern makes the last check of the loop possible, that the reserved bytes are not
        // written.
        memset(&week, 0x22, sizeof(week));
        ASSERT_EQ(Qxsys_Today_ParseFoodWeek(&week), kqx_ok);
        EXPECT_EQ(week.average_out, c.average);
        EXPECT_EQ(week.macros[0].carbs, c.sunday_carbs);
        // The places go by weekday, with Sunday at 0 and Saturday at 6. They do not shift when the
        // week starts on Monday.
        EXPECT_EQ(week.macros[1].carbs, 40);
        EXPECT_EQ(week.macros[6].carbs, 0xFFFF);
        // The sent time and the calories come from today's file alone, not from a sum over the
        // week.
        EXPECT_EQ(week.sent_time, kNow - 3600);
        EXPECT_EQ(week.calories[kqx_today_cals_in], 1500);
        EXPECT_EQ(week.calories[kqx_today_cals_dinner], 600);
        EXPECT_EQ(week.calories[kqx_today_cals_goal], -1);
        EXPECT_EQ(week.reserved[0], 0x22);  // not the reader's to write
    }
}

TEST_F(TodayModel, FoodWeekWithoutACountedFileGives5) {
    // Six days before Monday 1 January is Tuesday 26 December, which lies outside the current week
    // whether that starts on Sunday or on Monday.
    WriteTree(kData + "food-Tuesday.cbor",
              Qx_Smo_Build(nullptr, "{sentTime=I cals_entry={cals_out=i}}", kMonday - 6 * kDay, 800));
    // Sent today, but a "cals_out" of -1 is no value, so this file is not counted either.
    WriteTree(kData + "food-Wednesday.cbor", Qx_Smo_Build(nullptr, "{sentTime=I cals_entry={cals_out=i}}", kNow, -1));
    tQxTodayFoodWeek week;
    EXPECT_EQ(Qxsys_Today_ParseFoodWeek(&week), kqx_nothing_there);
    // With no file counted there is nothing to divide by, and the average is set to 0.
    EXPECT_EQ(week.average_out, 0);
}

// ---------------------------------------------------------------------------
// The model's refresh

TEST_F(TodayModel, FirstInitialisationReadsEveryFileAndNotifiesOnce) {
    // The hash serves as a mark of the files' generation, so the snapshot shows which one was
    // read.
    WriteAllFiles(41);
    // The queue must be registered before the model is initialised, because the refresh at its end
    // notifies whoever is registered then.
    ASSERT_EQ(Qxapp_Today_Register(queue_), kqx_ok);
    ASSERT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_ok);
    EXPECT_EQ(Qxapp_Today_GetAppId(), static_cast<int32_t>(kAppId));
    // One message for the whole refresh, although eight files were read.
    std::vector<QxTestMsg> msgs = QxTest_Drain(queue_);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, kqx_msg_appfiletransfer);
    EXPECT_EQ(msgs[0].subtype, 0);
    // The message carries no data; a subscriber that wants the new values has to ask the model.
    EXPECT_TRUE(msgs[0].payload.empty());

    // At least one value from each of the eight files, so a file that was left out shows up by
    // name.
    const tQxTodayData data = Snapshot();
    EXPECT_EQ(data.sleep.hash_id, 41);
    EXPECT_EQ(data.sleep.main_score, 77);
    EXPECT_EQ(data.cycles[0].valid, 1);
    EXPECT_EQ(data.water.today_amount, 750);
    // The place is the unit, and the file was written with unit 1.
    EXPECT_EQ(data.weight[1].latest_weight, 72);
    EXPECT_STREQ(data.summary.first_name, "Ada");
    // user.cbor gives no temperature unit, so this 1 is not read from it.
    EXPECT_EQ(data.summary.temperature_unit, 1);
    EXPECT_EQ(data.exercise.weekly_goal, 4);
    EXPECT_EQ(data.readiness.score, 81);
    EXPECT_EQ(data.food.calories_in, 900);

    // Nothing new arrived: the files are not read again and nobody is told.
    WriteAllFiles(42);
    // The files on disk now carry 42, so the 41 still found in the snapshot proves that they were
    // not read again.
    ASSERT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(queue_).empty());
    EXPECT_EQ(Snapshot().sleep.hash_id, 41);
}

TEST_F(TodayModel, AReceivedFileIsMovedAndReadAtTheNextInitialisation) {
    WriteAllFiles(41);
    ASSERT_EQ(Qxapp_Today_Register(queue_), kqx_ok);
    ASSERT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_ok);
    // Empties the queue of the first notification, so that the count below belongs to the second
    // initialisation.
    QxTest_Drain(queue_);

    // Puts the file where received files wait. It holds nothing but a hash, which is enough to
    // recognise it in the snapshot.
    WriteTree("/system/approot/112/stage/sleep.cbor", Qx_Smo_Build(nullptr, "{hashId=I}", 99));
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Debug);
    testing::internal::CaptureStdout();
    ASSERT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_ok);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Copied /system/approot/112/stage/sleep.cbor to " + kData + "sleep.cbor"), std::string::npos)
        << out;
    // The log line says "Copied", yet the file is moved: the staged one is gone, and a further
    // initialisation would not take it as new again.
    EXPECT_FALSE(Qxutil_FileSystem_Exists("/system/approot/112/stage/sleep.cbor"));
    EXPECT_EQ(QxTest_Drain(queue_).size(), 1u);
    EXPECT_EQ(Snapshot().sleep.hash_id, 99);
    EXPECT_EQ(Snapshot().water.hash_id, 41);  // the others keep their content
}

TEST_F(TodayModel, WithoutASubscriberTheRefreshGives14) {
    WriteAllFiles(41);
    // The files are read before the notification is tried, so the error concerns the missing
    // subscriber and not the data.
    EXPECT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_not_found);
    EXPECT_EQ(Snapshot().sleep.hash_id, 41);  // read all the same
    EXPECT_EQ(Qxapp_Today_Unregister(), kqx_invalid_param);
}

TEST_F(TodayModel, AMissingFileKeepsItsBlock) {
    ASSERT_EQ(Qxapp_Today_Register(queue_), kqx_ok);
    // Missing files do not make the initialisation fail, and the subscriber is still told once.
    EXPECT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_ok);  // nothing there at all
    // The block keeps the zeros that it started with, since no reader ran to write other defaults
    // into it.
    EXPECT_EQ(Snapshot().sleep.hash_id, 0);
    EXPECT_EQ(QxTest_Drain(queue_).size(), 1u);
}

// ---------------------------------------------------------------------------
// Getters

TEST_F(TodayModel, BasicGettersAnswerSampleValuesWithTheLocalTime) {
    WriteAllFiles(41);
    ASSERT_EQ(Qxapp_Today_Register(queue_), kqx_ok);
    ASSERT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_ok);
    tQxTodayWaterBasic water;
    ASSERT_EQ(Qxapp_Today_GetWaterBasic(&water), kqx_ok);
    // The file says 2000 and 750, so goal and amount are fixed sample values here. The sent time
    // comes from the clock, and only the hash is that of the file.
    EXPECT_EQ(water.goal, 500000);
    EXPECT_EQ(water.today_amount, 50000);
    EXPECT_EQ(water.sent_time, static_cast<uint32_t>(kNow));
    EXPECT_EQ(water.hash_id, 41);
    tQxTodayWeightBasic weight;
    // The valid units are 0 and 1.
    EXPECT_EQ(Qxapp_Today_GetWeightBasic(&weight, 2), kqx_invalid_param);
    EXPECT_EQ(Qxapp_Today_GetWaterBasic(nullptr), kqx_invalid_param);
}

TEST_F(TodayModel, FileGettersBeforeAnyInitialisationGive3) {
    // The files are all there, so the errors below come from the model not being initialised and
    // not from missing data.
    WriteAllFiles(41);
    tQxTodayHeartRate hr;
    tQxTodayExercise exercise;
    tQxTodayWater water;
    tQxTodayWeight weight;
    tQxTodayFoodWeek food;
    tQxTodaySleep sleep;
    EXPECT_EQ(Qxapp_Today_GetHeartRate(&hr), kqx_error);
    EXPECT_EQ(Qxapp_Today_GetExercises(&exercise), kqx_error);
    EXPECT_EQ(Qxapp_Today_GetWaterLogs(&water), kqx_error);
    EXPECT_EQ(Qxapp_Today_GetWeight(&weight, 1), kqx_error);
    EXPECT_EQ(Qxapp_Today_GetFoodWeek(&food), kqx_error);
    EXPECT_EQ(Qxapp_Today_GetSleep(&sleep), kqx_error);
    tQxTodayCycle cycle;
    tQxTodayCycleDetails details;
    // The cycle getters work on the snapshot and have codes of their own: an invalid parameter for
    // the current cycle, pending for the details.
    EXPECT_EQ(Qxapp_Today_GetCurrentCycle(&cycle), kqx_invalid_param);
    EXPECT_EQ(Qxapp_Today_GetCycleDetails(&details), kqx_pending);

    // The result is not checked because without a subscriber it is kqx_not_found. The model is
    // initialised all the same, as the getter after it shows.
    Qxapp_Today_ModelInit(nullptr);
    EXPECT_EQ(Qxapp_Today_GetWeight(&weight, 1), kqx_ok);
    EXPECT_EQ(weight.latest_weight, 72);
}

struct PhaseCase {
    int day;  // of the cycle, 1 = its first day
    // The phase code that GetCycleDetails should give on that day.
    int32_t phase;
};

TEST_F(TodayModel, CyclePhaseByDay) {
    // Turns a day of the cycle into its midnight: day(1) is kMonday and day(29) the start of the
    // next cycle.
    auto day = [](int n) { return kMonday + (n - 1) * kDay; };
    // Days 1 to 28, period 1 to 5, fertile 10 to 15, then the next cycle.
    WriteTree(kData + "vantrel.cbor",
              Qx_Smo_Build(
                  nullptr,
                  "{sentTime=I hashId=I cycles=[{startDate=I endDate=I phases={period={startDate=I endDate=I} "
                  "fertile={startDate=I endDate=I}}} {startDate=I endDate=I phases={period={startDate=I endDate=I}}}]}",
                  kNow, 3, day(1), day(28), day(1), day(5), day(10), day(15), day(29), day(56), day(29), day(33)));
    ASSERT_EQ(Qxapp_Today_Register(queue_), kqx_ok);
    ASSERT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_ok);
    // Day 3 lies in the period, 7 between period and fertile days, 12 in the fertile days and 20
    // after them. Day 28 is the last of the cycle and has a code of its own.
    const PhaseCase cases[] = {{3, 0}, {7, 2}, {12, 3}, {20, 4}, {28, 5}};
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.day);
        // Moving the clock is enough. The phase is worked out at the time of the call, so the
        // model need not be initialised again.
        FakeClock_Set(day(c.day) + 12 * 3600, 0);
        tQxTodayCycleDetails details;
        ASSERT_EQ(Qxapp_Today_GetCycleDetails(&details), kqx_ok);
        EXPECT_EQ(details.phase, c.phase);
        EXPECT_EQ(details.current_start, day(1));
        EXPECT_EQ(details.hash_id, 3);
        tQxTodayCycle cycle;
        EXPECT_EQ(Qxapp_Today_GetCurrentCycle(&cycle), kqx_ok);
        EXPECT_EQ(cycle.end_date, day(28));
    }
    // Before its period the upcoming period is the current cycle's, after it the next one's.
    FakeClock_Set(day(7), 0);
    tQxTodayCycleDetails details;
    ASSERT_EQ(Qxapp_Today_GetCycleDetails(&details), kqx_ok);
    // On day 7 the period of days 1 to 5 is over, so the next one begins on day 29. The fertile
    // days from day 10 are still ahead in the same cycle.
    EXPECT_EQ(details.upcoming_period_start, day(29));
    EXPECT_EQ(details.upcoming_fertile_start, day(10));
    // The last known cycle ends on day 56, so on day 80 no cycle contains the date.
    FakeClock_Set(day(80), 0);
    EXPECT_EQ(Qxapp_Today_GetCycleDetails(&details), kqx_pending);
}

// ---------------------------------------------------------------------------
// Logs for the phone

// The staged files of the system process, by name.
std::vector<std::string> StagedNames() {
    // The array has the same size as the limit passed to the call, so a full list still fits.
    tQxAppFtOutboundRecord records[QX_APPFT_OUT_MAX_FILES_PER_APP];
    uint32_t count = 0;
    EXPECT_EQ(Qxpub_AppFileTransfer_EnumerateOutbound(QX_APPFT_OUT_MAX_FILES_PER_APP, records, &count), kqx_ok);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        names.emplace_back(records[i].name);
    }
    return names;
}

TEST_F(TodayModel, LogsChangeTheSnapshotAndAreStagedForThePhone) {
    WriteAllFiles(41);
    ASSERT_EQ(Qxapp_Today_Register(queue_), kqx_ok);
    // Time 0, value 2.0 and locale 2. The time is filled in by the model when the log is accepted.
    tQxTodayLogEntry entry = {0, 2.0f, 2};
    EXPECT_EQ(Qxapp_Today_LogWater(&entry), kqx_error);  // before the model knows its application
    ASSERT_EQ(Qxapp_Today_ModelInit(nullptr), kqx_ok);

    ASSERT_EQ(Qxapp_Today_LogWater(&entry), kqx_ok);
    EXPECT_EQ(entry.time, static_cast<uint32_t>(kNow));
    // The value 2.0 in locale 2 is converted to 473176 and added to the 750 from the file, which
    // makes 473926.
    EXPECT_EQ(Snapshot().water.today_amount, 750 + 473176);
    // The name contains the time in seconds, here "water_log_1704283200.cbor".
    const std::string name = "water_log_" + std::to_string(kNow) + ".cbor";
    ASSERT_EQ(StagedNames(), std::vector<std::string>{name});
    // The file does not stay behind in the application's own folder once it has been staged.
    EXPECT_FALSE(Qxutil_FileSystem_Exists(("/private/data/" + name).c_str()));

    // What the phone gets: {"timestamp", "value", "locale"}.
    tQxAppFtOutboundRecord record;
    uint32_t count = 0;
    ASSERT_EQ(Qxpub_AppFileTransfer_EnumerateOutbound(1, &record, &count), kqx_ok);
    std::vector<uint8_t> bytes(256);
    // The size returned, not the 256 bytes of the buffer, is what the parser gets; the rest of the
    // buffer is only zeros.
    const uint32_t size = Qx_AppFileTransferOutgoing_Read(record.file_id, 0, bytes.data(), bytes.size());
    tQxSmo* tree = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, bytes.data(), size, &tree), kqx_ok);
    // The phone gets the value as it was entered, 2.0 with its locale, and not the converted
    // amount that the snapshot holds.
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(tree, "timestamp")), kNow);
    EXPECT_DOUBLE_EQ(Qx_Smo_GetDouble(Qx_Smo_GetChildByName(tree, "value")), 2.0);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(tree, "locale")), 2);
    Qx_Smo_Delete(tree);

    tQxTodayLogEntry weight = {0, 70.5f, 0};
    // One second later, so the name expected for this log below ends in kNow + 1.
    FakeClock_Set(kNow + 1, 0);
    ASSERT_EQ(Qxapp_Today_LogWeightViaToday(&weight), kqx_ok);
    // Stored in thousandths: 70.5 becomes 70500. Locale 0 goes to the place of unit 1, where the
    // file's 72 is replaced.
    EXPECT_EQ(Snapshot().weight[1].latest_weight, 70500);
    EXPECT_EQ(Snapshot().weight[0].latest_weight, 0);  // the file had no unit 0
    EXPECT_EQ(StagedNames().size(), 2u);
    EXPECT_FALSE(Qxutil_FileSystem_Exists((kData + "weight_log_" + std::to_string(kNow + 1) + ".cbor").c_str()));

    tQxTodayLogEntry odd = {0, 1.0f, 3};
    // Another second on, so an accepted log would have a new name and raise the number of staged
    // files to three instead of replacing the first.
    FakeClock_Set(kNow + 2, 0);
    // Locale 3 is refused before anything happens: neither the staged files nor today's amount
    // change.
    EXPECT_EQ(Qxapp_Today_LogWater(&odd), kqx_invalid_param);
    EXPECT_EQ(StagedNames().size(), 2u);
    EXPECT_EQ(Snapshot().water.today_amount, 750 + 473176);
    EXPECT_EQ(Qxapp_Today_LogTemperature(nullptr), kqx_invalid_param);
}

TEST_F(TodayModel, InformCompanionStagesTheRequestForTheTodayApplication) {
    QxTestCompanion_StartAppmgr();
    // Set straight after the start, so that TearDown shuts the application manager down even when
    // a later ASSERT ends the test early.
    appmgr_started_ = true;
    tQxSmoAllocator* heap = nullptr;
    EXPECT_EQ(Qxapp_Today_InformCompanion(heap), kqx_error);  // no heap context
    // The lambdas capture nothing and so convert to plain function pointers, in the order
    // allocate, then free.
    tQxSmoAllocator process_heap = {
        [](tQxSmoAllocator*, size_t size) { return malloc(size); },
        [](tQxSmoAllocator*, void* block) { free(block); },
    };
    // With a heap given, the next obstacle is the today application, which is not installed yet.
    EXPECT_EQ(Qxapp_Today_InformCompanion(&process_heap), kqx_appmgr_not_installed);

    // The index is given out at installation, so the path below is built from it and not from a
    // constant.
    const uint8_t index = QxTestCompanion_InstallApp(QX_TODAY_APP_UUID, "Today");
    ASSERT_TRUE(Qx_AppId_IsApp(index));
    ASSERT_EQ(Qxapp_Today_InformCompanion(&process_heap), kqx_ok);

    // The request is written to the folder of the today application, not to that of the system
    // application that makes the call.
    const std::string path = "/system/approot/" + std::to_string(index) + "/inform_companion.cbor";
    tQxSmo* tree = ReadTree(path);
    ASSERT_NE(tree, nullptr);
    // The order matters as well, because the list is compared entry by entry with the one in the
    // file.
    const char* const expected[] = {"sleep.cbor",    "water.cbor", "food.cbor",    "weight.cbor",
                                    "exercise.cbor", "hr.cbor",    "vantrel.cbor", "readiness.cbor"};
    const tQxSmo* entry = Qx_Smo_FindChild(tree, "cbors");
    for (const char* name : expected) {
        ASSERT_NE(entry, nullptr) << name;
        const tQxSmo* member = Qx_Smo_GetFirstChild(entry);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(Qx_Smo_GetName(member), name);
        EXPECT_STREQ(Qx_Smo_GetString(Qx_Smo_GetChildByName(Qx_Smo_GetFirstChild(member), "TODO")), "TODO");
        entry = Qx_Smo_GetNext(entry);
    }
    // A list that is too short fails inside the loop; this catches one that is too long.
    EXPECT_EQ(entry, nullptr);
    Qx_Smo_Delete(tree);

    // Staged for the today application, under its own name.
    bool staged = false;
    // The callback captures nothing and gets the flag through the context pointer. With |= an
    // entry that does not match cannot undo an earlier match.
    Qx_AppFileTransferOutgoing_ForEachStaged(
        [](const tQxutilDirEntry* e, uint32_t app_id, uint16_t, void* context) {
            *static_cast<bool*>(context) |= strcmp(e->name, QX_TODAY_INFORM_FILE) == 0 && app_id != QXAPPID_SYSTEM;
            return true;
        },
        &staged);
    EXPECT_TRUE(staged);
}

}  // namespace
