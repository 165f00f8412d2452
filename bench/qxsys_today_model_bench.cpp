// The today model's refresh over companion files of the sizes the phone sends:
// five sleeps with their stages, four cycles, seven water logs, thirty weights
// per unit, three exercises with zone periods, readiness with its history,
// the profile and today's food.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_today_data_model.h"
#include "qx_private/qx_system/qxsys_today_data_model_files.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

// Builds eight companion files as trees, encodes them to CBOR and measures how long the today
// model takes to read them. main times the first initialisation by hand, then the benchmark
// repeats the refresh with a new sleep file staged before each pass. All paths end up in a
// temporary folder, because main changes into it before anything touches the file system. The
// queue in s_queue is shared: main creates and registers it, and the benchmark empties it between
// passes.
static const std::string kData = "/system/approot/112/private/data/";
static tQxVosMsgQueueHandle s_queue = 0;

// Serialises twice: the first pass has no buffer and only yields the size, the second fills a
// string of that size. The tree is deleted here, so a caller must not touch it, or any node inside
// it, afterwards.
static std::string prv_encode(tQxSmo* tree) {
    uint32_t size = 0;
    Qx_Smo_Serialize_CBOR(tree, nullptr, &size);
    std::string bytes(size, '\0');
    Qx_Smo_Serialize_CBOR(tree, &bytes[0], &size);
    Qx_Smo_Delete(tree);
    return bytes;
}

static void prv_write(const std::string& path, const std::string& bytes) {
    // The folders do not exist in a fresh temporary directory, so they are made before the write.
    Qxutil_FileSystem_EnsureParentDir(path.c_str());
    Qxutil_FileSystem_WriteFile(path.c_str(), bytes.data(), bytes.size());
}

static tQxSmo* prv_map() { return Qx_Smo_CreateObject(nullptr); }
static void prv_int(tQxSmo* map, const char* key, int64_t value) {
    Qx_Smo_AddChild(map, key, 0, Qx_Smo_CreateInteger(nullptr, value));
}
// The array is attached while still empty, and the caller appends to it through the returned
// pointer. That pointer is good only until the root is encoded.
static tQxSmo* prv_array(tQxSmo* map, const char* key) {
    tQxSmo* array = Qx_Smo_CreateArray(nullptr);
    Qx_Smo_AddChild(map, key, 0, array);
    return array;
}

// Returns bytes and writes nothing, because the same content goes to two places: the data folder
// at start-up and the stage folder in the benchmark.
static std::string prv_sleep(int64_t now) {
    tQxSmo* root = prv_map();
    prv_int(root, "sentTime", now);
    prv_int(root, "hashId", 1);
    prv_int(root, "goal", 480);
    tQxSmo* entries = prv_array(root, "sleepEntries");
    for (int i = 0; i < 5; ++i) {
        tQxSmo* entry = prv_map();
        prv_int(entry, "totalAsleep", 60 + i);
        // Only the first of the five entries is the main sleep; the others carry 0.
        prv_int(entry, "isMain", i == 0);
        prv_int(entry, "score", 80);
        // Every entry spans the same eight hours: it starts 36000 s before now and ends 7200 s
        // before, which leaves 28800 s.
        prv_int(entry, "startDate", now - 36000);
        prv_int(entry, "endDate", now - 7200);
        tQxSmo* summary = prv_map();
        for (const char* stage : {"wake", "light", "deep", "rem", "restless", "awake", "asleep"}) {
            tQxSmo* s = prv_map();
            prv_int(s, "hours", 1);
            prv_int(s, "minutes", 12);
            prv_int(s, "count", 3);
            Qx_Smo_AddChild(summary, stage, 0, s);
        }
        Qx_Smo_AddChild(entry, "summary", 0, summary);
        // Array elements have no name, hence the null key. Map members are added with one.
        Qx_Smo_AddChild(entries, nullptr, 0, entry);
    }
    return prv_encode(root);
}

// All files are stamped with the one time passed in, so they agree with each other. They must be
// written before the model is first initialised.
static void prv_write_files(int64_t now) {
    prv_write(kData + "sleep.cbor", prv_sleep(now));
    {
        tQxSmo* root = prv_map();
        prv_int(root, "sentTime", now);
        prv_int(root, "hashId", 2);
        tQxSmo* cycles = prv_array(root, "cycles");
        for (int i = 0; i < 4; ++i) {
            // The values follow in the order of the placeholders in the format, so adding a field
            // means adding its value at the same position. Cycles start 28 days (2419200 s) apart
            // and each ends 27 days (2332800 s) after its start.
            Qx_Smo_AddChild(cycles, nullptr, 0,
                            Qx_Smo_Build(nullptr,
                                         "{startDate=I endDate=I phases={period={startDate=I endDate=I} "
                                         "fertile={startDate=I endDate=I} ovulation={startDate=I endDate=I}}}",
                                         now + i * 2419200LL, now + i * 2419200LL + 2332800, now, now + 345600,
                                         now + 777600, now + 1296000, now + 1123200, now + 1123200));
        }
        prv_write(kData + "vantrel.cbor", prv_encode(root));
    }
    {
        tQxSmo* root = prv_map();
        prv_int(root, "sentTime", now);
        prv_int(root, "goal", 2000);
        tQxSmo* logs = prv_array(root, "waterLogs");
        for (int i = 0; i < 7; ++i) {
            // One log per day going back: i = 0 is now with 500, i = 6 is six days ago with 506.
            Qx_Smo_AddChild(logs, nullptr, 0, Qx_Smo_Build(nullptr, "{date=I value=i}", now - i * 86400LL, 500 + i));
        }
        prv_write(kData + "water.cbor", prv_encode(root));
    }
    {
        // Here the root is an array, not a map: one map for each of the two units, each with its
        // own 30 daily weights, so 60 logs in all.
        tQxSmo* root = Qx_Smo_CreateArray(nullptr);
        for (int unit = 0; unit < 2; ++unit) {
            tQxSmo* map = Qx_Smo_Build(nullptr, "{unit=i sentTime=I hashId=I fat=i goal={goalType=i weight=i date=I}}",
                                       unit, now, 3, 20, 1, 70, now);
            tQxSmo* logs = prv_array(map, "weightLogs");
            for (int i = 0; i < 30; ++i) {
                Qx_Smo_AddChild(logs, nullptr, 0, Qx_Smo_Build(nullptr, "{date=I weight=f}", now - i * 86400LL, 72.5));
            }
            Qx_Smo_AddChild(root, nullptr, 0, map);
        }
        prv_write(kData + "weight.cbor", prv_encode(root));
    }
    prv_write(kData + "user.cbor",
              prv_encode(Qx_Smo_Build(nullptr, "{sTime=I hashId=I fName=s lName=s nick=s water=i temp=i}", now, 4,
                                      "Ada", "Lovelace", "ada", 1, 0)));
    {
        // The fixed part comes from the format and the activities array is added to the finished
        // map. Each activity's three zone periods of 10 minutes add up to its totalMinutes of 30.
        tQxSmo* root =
            Qx_Smo_Build(nullptr, "{sentTime=I hashId=I weeklySummary={progress=i weeklyGoal=i}}", now, 5, 2, 5);
        tQxSmo* activities = prv_array(root, "activities");
        for (int i = 0; i < 3; ++i) {
            Qx_Smo_AddChild(
                activities, nullptr, 0,
                Qx_Smo_Build(nullptr,
                             "{activeDuration=i startTime=I activityName=i averageHeartRate=i calories=i "
                             "distance=i duration=i elevationGain=i pace=i poolLength=i speed=i steps=i "
                             "activeZoneMinutes={totalMinutes=i periods=[{minutes=i zoneName=i} "
                             "{minutes=i zoneName=i} {minutes=i zoneName=i}]}}",
                             1800, now, 90, 130, 300, 5000, 1900, 40, 360, 0, 14, 6000, 30, 10, 1, 10, 2, 10, 3));
        }
        prv_write(kData + "exercise.cbor", prv_encode(root));
    }
    // The T placeholder writes true and takes no value, so the value after the hash 6 is already
    // the date inside today. Seven history scores, 70 to 76, and the 14 days of wear close the
    // list.
    prv_write(kData + "readiness.cbor",
              prv_encode(Qx_Smo_Build(nullptr,
                                      "{sentTime=I hashId=I featureEnabled=T today={date=I score=i state=i activity=i "
                                      "sleepDebt=i hrv=i} history=[i i i i i i i] wearForDays=i}",
                                      now, 6, now, 80, 1, 2, 3, 40, 70, 71, 72, 73, 74, 75, 76, 14)));
    // The file name depends on the local weekday, so it is asked from the model's own helper and
    // not spelled out. The meals add up to cals_in: 300 + 100 + 500 + 100 + 400 + 100 + 0 = 1500.
    prv_write(kData + Qxsys_Today_FoodFileName(Qxsys_Today_LocalWeekday()),
              prv_encode(Qx_Smo_Build(nullptr,
                                      "{sentTime=I hashId=I cals_entry={cals_goal=i cals_in=i cals_out=i "
                                      "cals_breakfast=i cals_morning_snack=i cals_lunch=i cals_afternoon_snack=i "
                                      "cals_dinner=i cals_evening_snack=i cals_anytime=i} "
                                      "macronutrients_entry={carbs=i fat=i protein=i fiber=i}}",
                                      now, 7, 2100, 1500, 2400, 300, 100, 500, 100, 400, 100, 0, 200, 60, 90, 25)));
}

// A wait of 0 returns at once on an empty queue, and that first result other than ok ends the
// loop. The messages themselves are discarded.
static void prv_drain() {
    std::vector<uint8_t> buffer(32);
    uint16_t type = 0;
    uint16_t subtype = 0;
    uint32_t time = 0;
    uint32_t length = 0;
    while (Qx_Vos_MsgQueueReceive(s_queue, 0, &type, &subtype, &time, buffer.data(), buffer.size(), &length) ==
           kqx_ok) {
    }
}

// After a delivery: the arrived file moved in, then all eight read again.
static void BM_TodayModelRefreshAfterDelivery(benchmark::State& state) {
    // Encoded once, outside the loop, since every pass delivers the same bytes.
    const std::string sleep = prv_sleep(time(nullptr));
    for (auto _ : state) {
        // Staging the file and emptying the queue are preparation, so they are kept out of the
        // measured time. The file is staged anew on each pass because a refresh moves it away.
        state.PauseTiming();
        prv_write("/system/approot/112/stage/sleep.cbor", sleep);
        prv_drain();
        state.ResumeTiming();
        // After SkipWithError the loop has to be left by hand, hence the break.
        if (Qxapp_Today_ModelInit(nullptr) != kqx_ok) {
            state.SkipWithError("refresh failed");
            break;
        }
    }
}
BENCHMARK(BM_TodayModelRefreshAfterDelivery)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The file-system root is the working folder: keep it out of the tree.
    char tmpl[] = "/tmp/qxbench.XXXXXX";
    // mkdtemp fills in the template in place and returns it, so dir points into tmpl and stays
    // valid for the removal at the end of main.
    char* dir = mkdtemp(tmpl);
    if (dir == nullptr || chdir(dir) != 0) {
        perror("qxsys_today_model_bench: temporary folder");
        return 2;
    }
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_Vos_Init(nullptr);
    Qx_Kv_Init();
    Qx_AppData_Init();
    Qx_AppFileTransfer_Init();
    Qx_Vfs_Init("apps/112/", "/private/data/", nullptr, 0);
    Qxutil_FileSystem_EnsureDir("/system/approot/112/stage");
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Warning);
    prv_write_files(time(nullptr));
    // The queue must exist before it is registered, and both come before the first initialisation
    // so that run has its receiver in place.
    s_queue = Qx_Vos_MsgQueueCreate("benchq", 4, 16);
    Qxapp_Today_Register(s_queue);

    // The first initialisation, as at start-up: every file read once.
    const auto start = std::chrono::steady_clock::now();
    // Timed by hand because a first initialisation happens once per process and cannot be repeated
    // in a benchmark loop. The status is printed with the time, so a failed run shows in the
    // output.
    const eQxStatus status = Qxapp_Today_ModelInit(nullptr);
    const auto took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    printf("Today model first initialisation over 8 files: %.1f us (status %d)\n", took, status);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // turn a finished run into a crash.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
