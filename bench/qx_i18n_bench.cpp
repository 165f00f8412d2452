// What a clock face pays each frame for its texts: a string looked up by key, a
// name resolved through its reference, and the date and time formatted with the
// system's localised names.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "external_libs/vimo/glue/glue_strftime.h"
#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_string_table.h"

// Two string tables are built once in memory, and the timed loops then only read them. The lookups
// by key and by name go to the application table, while the clock-face format draws its names from
// the system table. For that, main has to build the tables, register the system one and install
// the locale hooks before it runs the benchmarks.
static std::vector<uint8_t> s_app_table;
static std::vector<uint8_t> s_sys_table;

// A table of the size a whole application's language file has.
static void prv_make_tables() {
    std::vector<QxTestString> app;
    for (int i = 0; i < 500; ++i) {
        app.push_back({"_text" + std::to_string(i), 0, "Localised text " + std::to_string(i), 0});
    }
    s_app_table = QxTest_BuildStringTable(app);
    std::vector<QxTestString> sys;
    // The system entries are found by the number the glue functions give, where the application
    // entries go by name. Months, weekdays, meridiems and the separator make 24 + 14 + 4 + 1 = 43
    // entries.
    for (int i = 0; i < 12; ++i) {
        sys.push_back({"", static_cast<uint32_t>(glueGetMonthNameId(i)), "Month" + std::to_string(i), 0});
        sys.push_back({"", static_cast<uint32_t>(glueGetMonthAbbrevId(i)), "Mon" + std::to_string(i), 0});
    }
    for (int i = 0; i < 7; ++i) {
        sys.push_back({"", static_cast<uint32_t>(glueGetWeekdayNameId(i)), "Weekday" + std::to_string(i), 0});
        sys.push_back({"", static_cast<uint32_t>(glueGetWeekdayAbbrevId(i)), "Wd" + std::to_string(i), 0});
    }
    for (int i = 0; i < 2; ++i) {
        sys.push_back({"", static_cast<uint32_t>(glueGetMeridiemId(i)), i ? "PM" : "AM", 0});
        sys.push_back({"", static_cast<uint32_t>(glueGetMeridiemLowerId(i)), i ? "pm" : "am", 0});
    }
    sys.push_back({"", glueGetTimeSeparatorId(), ":", 0});
    s_sys_table = QxTest_BuildStringTable(sys);
}

static void BM_TextByKey(benchmark::State& state) {
    std::vector<uint32_t> keys;
    // Every seventh entry from 0 to 497 gives 72 keys, hashed here so that the timed loop holds
    // the lookup alone and does not keep asking for the same entry.
    for (int i = 0; i < 500; i += 7) {
        keys.push_back(QxTest_StringKey("_text" + std::to_string(i)));
    }
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Uifwk_I18n_GetTextByKey(s_app_table.data(), keys[at]));
        at = (at + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextByKey);

// A markup text's first resolution: its name hashed into a reference, then the text.
static void BM_NameToText(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        // Each call rewrites the buffer in place, so the name has to be copied in again every
        // round, and that copy is part of the measured time. The length of 8 is that of "_text321"
        // and is passed by pointer along with the text.
        strcpy(buffer, "_text321");
        uint32_t length = 8;
        Uifwk_I18n_GetText(s_app_table.data(), &length, sizeof buffer, buffer);
        Uifwk_I18n_GetText(s_app_table.data(), &length, sizeof buffer, buffer);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameToText);

static void BM_StrftimeClockFace(benchmark::State& state) {
    struct tm t = {};
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 9;
    // Struct tm counts months from 0 and years from 1900, so 11 is December and 126 is 2026;
    // weekday 0 is Sunday.
    t.tm_mday = 27;
    t.tm_mon = 11;
    t.tm_year = 126;
    t.tm_wday = 0;
    char out[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(glue_strftime(nullptr, out, sizeof out, "%2aU %e %b  %X%R %q", &t));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrftimeClockFace);

int main(int argc, char** argv) {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_i18n_bench", &dir)) {
        return 2;
    }
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vos_Init(nullptr);
    prv_make_tables();
    // The raw pointer is into the vector's storage, so the table must be built before this and not
    // rebuilt afterwards.
    Switcher_Strings_SetBundle(s_sys_table.data());
    QxGuiGlue_InstallLocaleHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code the removal does not throw on a file system error, so a folder left
    // behind does not change the exit status.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
