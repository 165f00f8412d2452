// The today widgets: the tile toolkit on small tiles, each renderer on a tile
// of its kind fed through a fake source, and the three widgets' frames (page
// ids, refresh order, gates, taps, settings views, key tile) on the shipped
// tray view.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/wgt_events.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_data.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_tile.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_util/qxutil_units.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "tests/support/qx_test_settings.h"
#include "tests/support/qx_test_string_table.h"
#include "tests/support/qx_widget_test_env.h"

#ifndef QX_TEST_TRAY_VIEW
// A definition from the build takes precedence over this one. OpenTray expects the file at this
// path to have content.
#define QX_TEST_TRAY_VIEW ""
#endif
#ifndef QX_TEST_TODAY_VIEWS
#define QX_TEST_TODAY_VIEWS ""
#endif

namespace {

// Connects the switcher's string functions to the system text lookup. SetUp installs it once the
// bundle is in place, and TearDown takes it out before the bundle goes.
const tQxVosI18nSysStrings kSysStrings = {Switcher_Strings_Bind, Switcher_Strings_Get, Switcher_Strings_GetIndexed,
                                          Switcher_Strings_Count};

// ---- the fake source ----
struct Fake {
    // Result codes of the record getters. Fake{} zeroes them, and 0 is kqx_ok, so a getter
    // succeeds until a test sets its code.
    eQxStatus sleep_rc, food_rc, water_rc, exercise_rc, weight_rc, summary_rc, cycle_rc, status_rc, readiness_rc;
    tQxTodaySleepBasic sleep;
    tQxTodayFoodBasic food;
    tQxTodayWaterBasic water;
    tQxTodayExerciseBasic exercise;
    // Picked by the index the tile passes; the weight tests fill entry 1 while weight_unit is 1.
    tQxTodayWeightBasic weight[2];
    tQxTodaySummary summary;
    tQxTodayCycle cycle;
    tQxTodayCycleDetails status;
    tQxTodayReadiness readiness;
    uint32_t steps, distance;
    uint16_t calories, elevation, azm;
    uint32_t threshold[6];
    uint8_t progress[6];
    uint16_t bmr;
    uint8_t resting;
    tQxAppsHrSample sample;
    uint8_t zone;
    bool custom, hr_available;
    // first_day_length is the byte count reported for first_day, which lets a test imitate a
    // setting that came back too short.
    uint32_t distance_unit, weight_unit, first_day, first_day_length;
    // The summary, cycle, status and readiness getters do not log, nor do the goal, basal rate and
    // unit getters, so their use does not disturb a comparison of this list.
    std::vector<std::string> calls;  // the getters in the order the tiles asked
};
// Global because the source's function pointers take no context argument. SetUp replaces the whole
// value, so nothing set by one test reaches the next.
Fake g;

// The record is copied out even when the result code says failure, so a test can pair a filled
// record with an error and see which one the tile believes.
eQxStatus F_sleep(tQxTodaySleepBasic* o) {
    g.calls.push_back("sleep");
    *o = g.sleep;
    return g.sleep_rc;
}
eQxStatus F_food(tQxTodayFoodBasic* o) {
    g.calls.push_back("food");
    *o = g.food;
    return g.food_rc;
}
eQxStatus F_water(tQxTodayWaterBasic* o) {
    g.calls.push_back("water");
    *o = g.water;
    return g.water_rc;
}
eQxStatus F_exercise(tQxTodayExerciseBasic* o) {
    g.calls.push_back("exercise");
    *o = g.exercise;
    return g.exercise_rc;
}
eQxStatus F_weight(tQxTodayWeightBasic* o, uint32_t i) {
    // Logged before the copy, so the draw counts in the gate tests include a call whatever its
    // result is.
    g.calls.push_back("weight");
    *o = g.weight[i & 1];
    return g.weight_rc;
}
eQxStatus F_summary(tQxTodaySummary* o) {
    *o = g.summary;
    return g.summary_rc;
}
eQxStatus F_cycle(tQxTodayCycle* o) {
    *o = g.cycle;
    return g.cycle_rc;
}
eQxStatus F_status(tQxTodayCycleDetails* o) {
    *o = g.status;
    return g.status_rc;
}
eQxStatus F_readiness(tQxTodayReadiness* o) {
    *o = g.readiness;
    return g.readiness_rc;
}
// The argument is ignored: the same total is returned whatever the tile asks for.
uint32_t F_steps(uint8_t) {
    g.calls.push_back("steps");
    return g.steps;
}
uint32_t F_distance(uint8_t) {
    g.calls.push_back("distance");
    return g.distance;
}
uint16_t F_calories(uint8_t) {
    g.calls.push_back("calories");
    return g.calories;
}
uint16_t F_elevation(uint8_t) {
    // Logged as "floors", the tile's name, although the getter is called elevation; the draw order
    // test compares this word.
    g.calls.push_back("floors");
    return g.elevation;
}
uint16_t F_azm(uint8_t) {
    g.calls.push_back("azm");
    return g.azm;
}
// Goals are indices into six entries. One outside the range reads 0, which the tiles treat as
// having no goal.
uint32_t F_threshold(uint32_t goal) { return goal < 6 ? g.threshold[goal] : 0; }
uint8_t F_progress(uint32_t goal) { return goal < 6 ? g.progress[goal] : 0; }
uint16_t F_bmr() { return g.bmr; }
uint8_t F_resting() { return g.resting; }
void F_sample(tQxGuiAppContext*, tQxAppsHrSample* o) {
    g.calls.push_back("heart");
    *o = g.sample;
}
uint8_t F_zone(const tQxAppsHrSample*) { return g.zone; }
bool F_custom() { return g.custom; }
bool F_hr_available() { return g.hr_available; }
// Settings getters write the value to the buffer and its size in bytes to n. This one reports a
// complete 32-bit value.
eQxStatus F_distance_unit(void* b, uint32_t, uint32_t* n) {
    std::memcpy(b, &g.distance_unit, 4);
    *n = 4;
    return kqx_ok;
}
eQxStatus F_clock(void* b, uint32_t, uint32_t* n) {
    const uint32_t one = 1;
    std::memcpy(b, &one, 4);
    *n = 4;
    return kqx_ok;
}
// Copies all four bytes but reports first_day_length, so with a length of 2 the buffer looks right
// and the size is the sole sign that the value must not be used.
eQxStatus F_first_day(void* b, uint32_t, uint32_t* n) {
    std::memcpy(b, &g.first_day, 4);
    *n = g.first_day_length;
    return kqx_ok;
}
// The key is ignored, so any configuration value asked for through this entry reads as the weight
// unit.
eQxStatus F_config(uint32_t, void* b, uint32_t, uint32_t* n) {
    std::memcpy(b, &g.weight_unit, 4);
    *n = 4;
    return kqx_ok;
}

// Starts from a copy of the default source, so an entry not replaced below keeps its default
// function; hourly_available is one of them.
tWgtTodaySource MakeFake() {
    tWgtTodaySource s = *Wgt_Today_DefaultSource();
    s.sleep = F_sleep;
    s.food = F_food;
    s.water = F_water;
    s.exercise = F_exercise;
    s.weight = F_weight;
    s.summary = F_summary;
    s.cycle = F_cycle;
    s.cycle_status = F_status;
    s.readiness = F_readiness;
    s.steps = F_steps;
    s.distance = F_distance;
    s.calories = F_calories;
    s.elevation = F_elevation;
    s.azm = F_azm;
    s.goal_threshold = F_threshold;
    s.goal_progress = F_progress;
    s.bmr = F_bmr;
    s.resting_heart_rate = F_resting;
    s.hr_last_sample = F_sample;
    s.hr_sample_zone = F_zone;
    s.hr_custom_zones = F_custom;
    s.hr_available = F_hr_available;
    s.distance_unit = F_distance_unit;
    s.clock_type = F_clock;
    s.first_day_of_week = F_first_day;
    s.user_config = F_config;
    return s;
}

// Digits in the tiles' style (0x10..0x19) back to ASCII.
std::string Plain(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        // For example 0x13 becomes '3'. Bytes outside the ten digit codes pass through unchanged,
        // including those of multi-byte characters and separators.
        if (c >= 0x10 && c <= 0x19) c = static_cast<char>('0' + (c - 0x10));
    }
    return out;
}
// The table and the expectations are built with the same helper, so a mismatch shows both which
// table a text came from and which id was read.
std::string A(uint32_t id) { return "a" + std::to_string(id); }
std::string S(uint32_t id) { return "s" + std::to_string(id); }

// Every text id the tiles read: app texts "a<id>", system texts "s<id>".
const uint32_t kAppIds[] = {
    210520208,  366653768,  64008007,   670922134, 651563748, 794832075,  791162052,  789589185,  402563796,
    396755555,  883358562,  631699554,  171567948, 713640302, 849429965,  259869499,  126498766,  615908737,
    671055240,  681635376,  915301586,  33617406,  447241686, 8666309,    101958079,  550296321,  1041167753,
    1037497730, 1035924863, 893121678,  889451655, 887878788, 1035009179, 1031339156, 1029766289, 423079774,
    1001539286, 194425655,  584803305,  595445339, 289438169, 425633530,  193607469,  765193878,  422699142,
    660398221,  744244805,  260839299,  289046426, 579605635, 285900695,  528161922,  9404063,    846928258,
    6258332,    466101896,  215319721,  784802696, 212173990, 733424519,  1009419182, 1052190855, 1006273451,
    1024655799, 539407236,  1022886324, 86421636,  202663471, 517680105,  722756399,  515320806,  408401043,
    175493041,  33599058,   594857137,  30846543,  349074814, 618471834,  859481255,  1027839074};
// 374132521 is missing here on purpose: its text needs a real %d conversion, so SetUp and
// FakeSetSys add it separately.
const uint32_t kSysIds[] = {99915181,  557029648, 565902180, 388626287,  30523175,   43459650,  57171052,   860820617,
                            27166103,  161092492, 556435147, 1032768974, 1010413725, 351903411, 779987910,  35474861,
                            776317887, 287131309, 774745020, 1008550829, 793493559,  795589689, 105625911,  107656505,
                            424326711, 426422841, 447976966, 231850023,  44311619,   950099159, 1034755942, 506749602,
                            977283246, 425309841, 389452212, 1000023632, 729531187,  533604135, 271060063,  88160048};

std::vector<std::pair<std::string, uint32_t>> g_animations;
// Copies the id into a string, so the record stays readable after the view is gone. An element
// without an id is recorded under an empty name.
void RecordAnimation(PELUview* view, PELUelementHandle element, uint32_t code) {
    const char* id = peluGetElementId(view, element);
    g_animations.emplace_back(id != nullptr ? id : "", code);
}

std::vector<tWgtOutRecord> g_out;
struct Launch {
    uint32_t app_id;
    std::string argument;
};
std::vector<Launch> g_launches;
// Stores a copy, since the record behind the pointer belongs to the caller.
void RecordOut(const tWgtOutRecord* r) { g_out.push_back(*r); }
void RecordLaunch(tQxGuiAppContext*, const uint8_t* uuid, const char* argument) {
    // The first four uuid bytes hold the application id, highest byte first: 00 00 13 EC gives
    // 0x13EC. The remaining bytes are not checked.
    const uint32_t id = (uint32_t{uuid[0]} << 24) | (uint32_t{uuid[1]} << 16) | (uint32_t{uuid[2]} << 8) | uuid[3];
    g_launches.push_back({id, argument != nullptr ? argument : ""});
}

// A file that cannot be opened gives an empty string and no error, so a caller that needs the
// content has to check for it, as OpenTray does.
std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the tiles against the fake source with a hand-built application context, string tables
// whose texts name their ids, and recorders for animations, outgoing records and launches. Each
// test starts from an emptied store and process state. The objects handed over by pointer are
// members, so they live as long as the test that uses them.
class TodayEnv : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        // The settings service is started once per process. The flag is set after the check, so a
        // failed start is tried again by the next test.
        static bool platform = false;
        if (!platform) {
            ASSERT_EQ(kqx_ok, QxTestSettings_Init());
            platform = true;
        }
        char folder[32];
        // The folder is named after the process id, so test processes running side by side do not
        // share files.
        std::snprintf(folder, sizeof(folder), "apps/%d/", static_cast<int>(Qx_Vos_GetCurrentProcessId()));
        Qx_Vfs_Init(folder, "/", nullptr, 0);
        // A day kept by an earlier test would make a weight goal look as if it had been reached
        // before.
        Qx_Vfs_Remove(WGT_WEIGHT_GOAL_FILE);
        tQxHandle kv = 0;
        ASSERT_EQ(kqx_ok, Qx_Kv_Open(kqx_kv_store_system, &kv));
        // Deleted before the store opens, so SwitcherStore_OnCreate does not load what an earlier
        // test saved.
        Qx_Kv_Delete(kv, kSwitcherStoreKey);
        Qx_Kv_Close(kv);
        SwitcherStore_OnCreate(nullptr);
        Wgt_ResetProcessState();
        std::vector<QxTestString> app;
        for (uint32_t id : kAppIds) app.push_back({"", id, A(id), 0});
        app_table_ = QxTest_BuildStringTable(app);
        std::vector<QxTestString> sys;
        for (uint32_t id : kSysIds) sys.push_back({"", id, S(id), 0});
        sys.push_back({"", 374132521, "wear %d days", 0});
        sys_table_ = QxTest_BuildStringTable(sys);
        // The bundle points into sys_table_, so that vector must not change while texts are being
        // read without setting the bundle again.
        Switcher_Strings_SetBundle(sys_table_.data());
        Qx_Vos_I18n_SetSysStrings(&kSysStrings);
        desc_ = {};
        desc_.private_size = sizeof(tSwitcherAppData);
        app_ = {};
        app_.descriptor = &desc_;
        app_.glue = ctx_;
        app_.host.language_block = app_table_.data();
        data_ = tSwitcherAppData{};
        // Slot 0 ties data_ to this context; tests change data_, for instance tray_open, to steer
        // the code that runs with app_.
        app_.private_slots[0] = {&app_, &data_};
        glueSetApplicationContext(ctx_, &app_);
        const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
        // Has to come before the assignments below, which would otherwise be wiped together with
        // the values of the last test.
        g = Fake{};
        // Records count as data while their time falls in the current day, so they are stamped
        // with the present time and a test makes one stale by moving it back.
        g.sleep.sent_time = g.food.sent_time = g.water.sent_time = now;
        // The exercise record is compared in local time, unlike the others, which use the clock's
        // own seconds.
        g.exercise.sent_time = Qx_Vos_GetLocalSeconds(nullptr);
        g.weight[0].sent_time = g.weight[1].sent_time = now;
        g.summary.water_unit = 1;
        g.readiness.date = now;
        g.weight_unit = 1;
        g.distance_unit = 1;
        g.hr_available = true;
        fake_ = MakeFake();
        // The pointer is kept, not the table, so a test can still change an entry of fake_ later,
        // as the hourly test does.
        Wgt_Today_SetSource(&fake_);
        g_animations.clear();
        Qxapp_Switcher_SetAnimateObserver(RecordAnimation);
        g_out.clear();
        g_launches.clear();
        Wgt_SetOutSink(RecordOut);
        Wgt_SetLauncher(RecordLaunch);
        // Cleared last, so values recorded while the environment was being built are not taken for
        // a tile's output.
        event_records().clear();
    }
    // Hooks and pointers into this fixture are taken back first, then the store is closed, and the
    // base class goes last because the context and the loop belong to it.
    void TearDown() override {
        Wgt_SetOutSink(nullptr);
        Wgt_SetLauncher(nullptr);
        Qxapp_Switcher_SetAnimateObserver(nullptr);
        Wgt_Today_SetSource(nullptr);
        Wgt_ResetProcessState();
        SwitcherStore_Close(nullptr);
        Qx_Vfs_Remove(WGT_WEIGHT_GOAL_FILE);
        glueSetApplicationContext(ctx_, nullptr);
        Qx_Vos_I18n_SetSysStrings(nullptr);
        Switcher_Strings_SetBundle(nullptr);
        WidgetTestEnv::TearDown();
    }

    // A view holding one tile; elements typed "test-recorder" report their values and states.
    PELUview* TileView(const std::string& inner, const char* id = "tile", const char* display = "inline") {
        return EventView("today", std::string("<svg id=\"") + id +
                                      "\" x=\"0\" y=\"0\" width=\"336\" height=\"120\" display=\"" + display + "\">" +
                                      inner + "</svg>");
    }
    // Markup with the element ids that the goal tile code looks up. The flag adds the second value
    // and its label, for tiles such as weight or sleep. A null footer_display leaves the attribute
    // out altogether, which the tile treats differently from "none".
    static std::string Goal(bool second = false, const char* footer_display = nullptr) {
        std::string s =
            "<svg id=\"middle-text-container\" display=\"inline\"><text id=\"tile-value\" text-length=\"64\" text-buffer=\"\"/>"
            "<text id=\"tile-value-label\" text-length=\"64\" text-buffer=\"\"/>";
        if (second)
            s +=
                "<text id=\"tile-second-value\" text-length=\"64\" text-buffer=\"\"/><text id=\"tile-second-value-label\" text-length=\"64\" text-buffer=\"\"/>";
        s += "</svg><text id=\"tile-message\" display=\"none\" text-length=\"64\" text-buffer=\"\"/>";
        s += std::string("<text id=\"tile-footer\"") +
             (footer_display ? std::string(" display=\"") + footer_display + "\"" : "") +
             " text-length=\"64\" text-buffer=\"\"/>";
        s +=
            "<image id=\"footer-icon\" display=\"none\" href=\"\"/><text id=\"tile-sync-footer\" display=\"none\" text-length=\"64\" text-buffer=\"\"/>";
        // This dial has the real widget type, so tests read it back from its attribute with Value.
        // Elements of type test-recorder are read with LastValue and LastState instead.
        s +=
            "<svg id=\"tile-progress-dial\" type=\"stat-progress-dial\" value=\"0\" display=\"inline\"><gradientArc id=\"arc-focused\" arc-width=\"6\"/></svg>";
        s += "<image id=\"image\" href=\"\"/>";
        return s;
    }
    // Builds n recorder segments numbered from 0. Tests often give more segments than a tile uses,
    // to show which ones it leaves alone.
    static std::string Segmented(uint32_t n, const char* display = "none") {
        std::string s =
            std::string("<svg id=\"segmented-progress-dial\" type=\"test-recorder\" display=\"") + display + "\">";
        for (uint32_t i = 0; i < n; ++i) s += "<svg id=\"segment-" + std::to_string(i) + "\" type=\"test-recorder\"/>";
        return s + "</svg>";
    }
    // Runs a renderer on the loop's thread, with the lookup of the tile inside the same step. The
    // lambda writes to a local by reference, so this relies on InLoop returning after the lambda
    // has run; the other helpers here do too.
    int32_t InView(PELUview* v, int32_t (*fn)(PELUview*, PELUelementHandle)) {
        int32_t rc = 0;
        InLoop([&] { rc = fn(v, peluSearchElementById(v, "tile", "*")); });
        return rc;
    }
    template <typename F>
    int32_t Do(PELUview* v, F fn) {
        // For functions whose signature does not fit InView: the callable gets the tile's handle
        // and captures whatever else it needs.
        int32_t rc = 0;
        InLoop([&] { rc = fn(peluSearchElementById(v, "tile", "*")); });
        return rc;
    }
    std::string Attr(PELUview* v, const char* id, const char* name) {
        // This marker stays in place when the element or the attribute is missing, so that case
        // can be told from an attribute that is present but empty.
        std::string out = "<none>";
        InLoop([&] {
            char buf[96] = {};
            // With repeated ids the search returns the first match in the view, so a test that
            // needs a later one has to start from its parent.
            const uint32_t e = peluSearchElementById(v, id, "*");
            if (e != 0 && peluGetElementAttributeValue(v, e, name, buf, sizeof(buf)) == 0) out = buf;
        });
        return out;
    }
    std::string Text(PELUview* v, const char* id) { return Plain(Attr(v, id, "text-buffer")); }
    std::string Display(PELUview* v, const char* id) { return Attr(v, id, "display"); }
    // A widget's value as its "value" attribute keeps it.
    int32_t Value(PELUview* v, const char* id) {
        const std::string a = Attr(v, id, "value");
        // -999 means the widget has no value yet. Text that is not a number reads as 0, because
        // atoi reports no error.
        return a == "<none>" || a.empty() ? -999 : std::atoi(a.c_str());
    }
    // The last value or state a recorder element was given (-999: none).
    static int64_t Last(const char* id, uint32_t code) {
        // The loop does not stop at a match, so a later record replaces an earlier one. Tests
        // clear event_records() when an older value could hide a missing update.
        int64_t out = -999;
        for (const tEventRecord& r : event_records()) {
            if (r.id == id && r.code == code) out = r.second;
        }
        return out;
    }
    static int64_t LastValue(const char* id) { return Last(id, kpelu_ev_setvalue); }
    static int64_t LastState(const char* id) { return Last(id, kpelu_ev_setstate); }
    static constexpr int64_t kEnabled = 26, kDisabled = 27;  // the library's own numbers for states 8 and 9
    static uint32_t LastAnimation(const char* id) {
        // 0 means that no animation was recorded for this id since the list was last cleared.
        uint32_t out = 0;
        for (const auto& a : g_animations) {
            if (a.first == id) out = a.second;
        }
        return out;
    }

    // Rebuilds the system table with one text changed.
    void FakeSetSys(uint32_t id, const char* text) {
        std::vector<QxTestString> sys;
        for (uint32_t k : kSysIds) sys.push_back({"", k, S(k), 0});
        // The new text applies to 374132521; for another id the table comes out with its usual
        // texts.
        sys.push_back({"", 374132521, id == 374132521 ? text : "wear %d days", 0});
        sys_table_ = QxTest_BuildStringTable(sys);
        // The assignment above replaced the storage the old bundle pointed to, so the new address
        // has to be set before the next text lookup.
        Switcher_Strings_SetBundle(sys_table_.data());
    }
    std::vector<uint8_t> app_table_, sys_table_;
    tWgtTodaySource fake_{};
    tQxGuiAppDescriptor desc_{};
    tQxGuiAppContext app_{};
    tSwitcherAppData data_{};
};

// ---- the toolkit ----
TEST_F(TodayEnv, ProgressDialIsFullFromAHundredAndHighlightedAtOrAboveIt) {
    PELUview* v = TileView(Goal());
    ASSERT_NE(v, nullptr);
    struct Case {
        uint32_t progress;
        int32_t dial;
        uint32_t animation;
    };
    // Past 100 the dial shows the part above the goal once it is large enough: 126 gives 26 and
    // 150 gives 50, while 120 stays at a full 100 instead of 20. The highlight depends on reaching
    // 100, not on the number shown, so 126 is highlighted and 25 is not.
    const Case cases[] = {{100, 100, kQxTileEvHighlight}, {150, 50, kQxTileEvHighlight}, {25, 25, kQxTileEvUnhighlight},
                          {120, 100, kQxTileEvHighlight}, {126, 26, kQxTileEvHighlight}, {0, 0, kQxTileEvUnhighlight}};
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    for (const Case& c : cases) {
        g_animations.clear();
        EXPECT_EQ(Do(v, [&](PELUelementHandle t) { return Qxapp_Switcher_SetGoalTileUi(v, t, c.progress, &rec); }), 0);
        EXPECT_EQ(Value(v, "tile-progress-dial"), c.dial) << c.progress;
        EXPECT_EQ(LastAnimation("tile-progress-dial"), c.animation) << c.progress;
    }
    // The same progress again leaves the dial alone.
    Do(v, [&](PELUelementHandle t) { return Qxapp_Switcher_SetGoalTileUi(v, t, 25, &rec); });
    g_animations.clear();
    Do(v, [&](PELUelementHandle t) { return Qxapp_Switcher_SetGoalTileUi(v, t, 25, &rec); });
    EXPECT_TRUE(g_animations.empty());
    EXPECT_EQ(Value(v, "tile-progress-dial"), 25);
}

TEST_F(TodayEnv, FooterTheMarkupHidStaysHiddenAndAnUnstyledOneShows) {
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    std::snprintf(rec.footer, sizeof(rec.footer), "%s", "nine to go");
    PELUview* hidden = TileView(Goal(false, "none"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(Do(hidden, [&](PELUelementHandle t) { return Qxapp_Switcher_SetGoalTileUi(hidden, t, 10, &rec); }), 0);
    // Only the visibility is left to the markup: the text is still written to the hidden footer,
    // ready for code that shows it later.
    EXPECT_EQ(Display(hidden, "tile-footer"), "none");
    EXPECT_EQ(Text(hidden, "tile-footer"), "nine to go");
    PELUview* plain = TileView(Goal());
    ASSERT_NE(plain, nullptr);
    Do(plain, [&](PELUelementHandle t) { return Qxapp_Switcher_SetGoalTileUi(plain, t, 10, &rec); });
    EXPECT_EQ(Display(plain, "tile-footer"), "inline");
    // Without its value elements the tile is refused.
    PELUview* bare = TileView("<text id=\"tile-footer\" text-length=\"64\" text-buffer=\"\"/>");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(Do(bare, [&](PELUelementHandle t) { return Qxapp_Switcher_SetGoalTileUi(bare, t, 10, &rec); }), 22);
    // 22 answers a missing record as well as missing elements.
    EXPECT_EQ(Do(bare, [&](PELUelementHandle t) { return Qxapp_Switcher_SetGoalTileUi(bare, t, 10, nullptr); }), 22);
}

TEST_F(TodayEnv, SmallRulesPluralDistanceLabelsWeekIndexAndCountOrder) {
    // The three ids are for a count of zero, of one and of any other number, in that order.
    const int32_t ids[3] = {7, 8, 9};
    EXPECT_EQ(Qxapp_Switcher_PickPluralStrId(ids, 0), 7);
    EXPECT_EQ(Qxapp_Switcher_PickPluralStrId(ids, 1), 8);
    EXPECT_EQ(Qxapp_Switcher_PickPluralStrId(ids, 2), 9);
    EXPECT_EQ(Qxapp_Switcher_PickPluralStrId(nullptr, 2), -1);
    struct Distance {
        uint32_t mm, unit, id;
    };
    // The choice follows the number as displayed with two decimals. 995000 mm is 0.995 km, shown
    // as 1.00, so it takes the text for one; 4000 mm is 0.004 km, shown as 0.00, and takes the
    // text for zero. 1609344 mm is exactly one mile, and unit 0 selects miles.
    for (const Distance& d : {Distance{995000, 1, 105625911}, Distance{0, 1, 793493559}, Distance{4000, 1, 793493559},
                              Distance{2500000, 1, 424326711}, Distance{1609344, 0, 107656505},
                              Distance{0, 0, 795589689}, Distance{5000000, 0, 426422841}}) {
        EXPECT_EQ(Qxapp_Switcher_GetDistanceUnitStrId(d.mm, d.unit), d.id) << d.mm << " " << d.unit;
    }
    // 1970-01-05 was a Monday, 1970-01-04 a Sunday.
    struct Week {
        uint32_t first_day, length, t, week;
    };
    // With Monday first, week 1 starts at 4 * 86400 and one second earlier is still week 0; with
    // Sunday first it starts a day sooner. The last case stores Monday but reports 2 bytes, and
    // the result is that of a Sunday start, so the short value was ignored.
    for (const Week& w : {Week{1, 4, 4 * 86400, 1}, Week{1, 4, 4 * 86400 - 1, 0}, Week{0, 4, 3 * 86400, 1},
                          Week{0, 4, 3 * 86400 - 1, 0}, Week{1, 2, 3 * 86400, 1}}) {
        g.first_day = w.first_day;
        g.first_day_length = w.length;
        EXPECT_EQ(Qxapp_Switcher_GetWeekIndex(w.t), w.week) << w.first_day << "/" << w.length << " at " << w.t;
    }
    tQxTileText rec;
    Qxapp_Switcher_InitTileText(&rec);
    ASSERT_EQ(Qxapp_Switcher_SetCountText(nullptr, 3, 5, &rec), 0);
    // The order text of "other" counts starts with a letter: the total comes first.
    EXPECT_STREQ(rec.value, "5");
    EXPECT_STREQ(rec.second_value, "3");
    EXPECT_EQ(rec.value_label, S(774745020));
    // Without the bundle there is no order text to decide which number comes first, and the call
    // answers 1.
    Switcher_Strings_SetBundle(nullptr);
    EXPECT_EQ(Qxapp_Switcher_SetCountText(nullptr, 3, 5, &rec), 1);
}

TEST_F(TodayEnv, KeyLineNeedsItsTileAndLine) {
    // The view's tile is named steps-tile here, since the function finds the tile by id before it
    // looks for the line inside it.
    PELUview* v = TileView("<rect id=\"tile-line\" display=\"inline\"/>", "steps-tile");
    ASSERT_NE(v, nullptr);
    int32_t rc = 0;
    InLoop([&] { rc = Qxapp_Switcher_ModifyKeyLine(v, "steps-tile", false); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Display(v, "tile-line"), "none");
    // A tile that is not in the view answers 14, unlike a null id, which is refused with 22.
    InLoop([&] { rc = Qxapp_Switcher_ModifyKeyLine(v, "floors-tile", false); });
    EXPECT_EQ(rc, 14);
    InLoop([&] { rc = Qxapp_Switcher_ModifyKeyLine(v, nullptr, false); });
    EXPECT_EQ(rc, 22);
}

// ---- activity tiles ----
TEST_F(TodayEnv, GoalTileFootersByWhatIsLeft) {
    PELUview* v = TileView(Goal());
    ASSERT_NE(v, nullptr);
    // The expected numbers go through the same locale function as the tile's, so the test does not
    // depend on the grouping sign of the locale.
    char two_thousand[32] = {};
    Qxapps_Lib_LocaleFormatInt(two_thousand, sizeof(two_thousand), 2000, kqx_locale_digits_plain);
    char four_hundred[32] = {};
    Qxapps_Lib_LocaleFormatInt(four_hundred, sizeof(four_hundred), 400, kqx_locale_digits_plain);
    struct Case {
        uint32_t steps, goal;
        std::string footer;
        int32_t dial;
        uint32_t animation;
    };
    // Covers goal met, passed and missed. 12000 of 10000 is 120 percent, so the footer names the
    // 2000 steps above the goal and the dial stays at 100. 9600 leaves 400 to go, and the number
    // then stands between two texts instead of before one.
    const Case cases[] = {
        {10000, 10000, S(99915181), 100, kQxTileEvHighlight},
        {12000, 10000, std::string(two_thousand) + " " + S(57171052), 100, kQxTileEvHighlight},
        {9600, 10000, S(30523175) + four_hundred + S(43459650), 96, kQxTileEvUnhighlight},
    };
    for (const Case& c : cases) {
        g.steps = c.steps;
        g.threshold[kWgtGoalSteps] = c.goal;
        g_animations.clear();
        EXPECT_EQ(InView(v, Wgt_Today_RenderSteps), 0);
        EXPECT_EQ(Text(v, "tile-footer"), c.footer) << c.steps;
        EXPECT_EQ(Value(v, "tile-progress-dial"), c.dial) << c.steps;
        EXPECT_EQ(LastAnimation("tile-progress-dial"), c.animation) << c.steps;
    }
    // No goal: no progress.
    g.threshold[kWgtGoalSteps] = 0;
    // The steps are still 9600 from the last case, so the empty dial comes from the missing goal
    // and not from a missing count.
    InView(v, Wgt_Today_RenderSteps);
    EXPECT_EQ(Value(v, "tile-progress-dial"), 0);
}

TEST_F(TodayEnv, DistanceAlwaysHasTwoDecimalsAndItsUnitLabel) {
    PELUview* v = TileView(Goal());
    ASSERT_NE(v, nullptr);
    char sep[8] = {};
    // The separator depends on the locale, so the expected value is assembled around it.
    Qxapps_Lib_LocaleGetDecimalSeparator(sep, sizeof(sep));
    g.distance = 995000;
    g.threshold[kWgtGoalDistance] = 8000000;
    EXPECT_EQ(InView(v, Wgt_Today_RenderDistance), 0);
    EXPECT_EQ(Text(v, "tile-value"), std::string("1") + sep + "00");
    EXPECT_EQ(Text(v, "tile-value-label"), S(105625911));
    // The fixed-point helper counts 128 steps to the unit and gives 127 for 0.995 km, which is
    // about 0.992 and would display as 0.99. The tile's 1.00 above therefore cannot come from this
    // value; it has to be worked out from the millimetres.
    EXPECT_EQ(Qxutil_Distance_MmToKmFixed(995000), 127u);
    EXPECT_EQ(Qxutil_Distance_MmToMiFixed(1609344), 128u);
}

TEST_F(TodayEnv, CaloriesGoalComesFromTheThresholdAndTheBasalRate) {
    EXPECT_EQ(Wgt_Today_CaloriesGoal(20000, 12500), 2500);
    PELUview* v = TileView(Goal());
    ASSERT_NE(v, nullptr);
    // The same inputs as in the direct call above give a goal of 2500. The calories match it
    // exactly, so the footer must be the one for a goal just met.
    g.threshold[kWgtGoalCalories] = 20000;
    g.bmr = 12500;
    g.calories = 2500;
    InView(v, Wgt_Today_RenderCalories);
    EXPECT_EQ(Text(v, "tile-footer"), S(388626287));
}

TEST_F(TodayEnv, ExerciseOfAnotherWeekShowsNoDataEvenWithAGoal) {
    PELUview* v = TileView(Goal(true) + Segmented(7));
    ASSERT_NE(v, nullptr);
    // Eight days back lies in another week whatever day the test runs on and whichever day the
    // week starts. The record still has a goal of 5, which must not be shown for the old week.
    g.exercise = {Qx_Vos_GetLocalSeconds(nullptr) - 8 * 86400, 0, 5, 2, {}};
    EXPECT_EQ(InView(v, Wgt_Today_RenderExercise), 0);
    EXPECT_EQ(Text(v, "tile-value"), A(210520208));
    EXPECT_EQ(Text(v, "tile-footer"), A(210520208));
    // This week's record: 2 of 5 days, two segments lit of five.
    g.exercise.sent_time = Qx_Vos_GetLocalSeconds(nullptr);
    // Drops the values of the first draw, so the segment checks below see what the second draw
    // set.
    event_records().clear();
    EXPECT_EQ(InView(v, Wgt_Today_RenderExercise), 0);
    EXPECT_EQ(Text(v, "tile-footer"), S(1010413725));
    // The markup has seven segments, but the dial is told 5, the number of days in the goal.
    // Segments 0 and 1 are lit for the two days done, segment 2 is the first dark one, and 2 of 5
    // makes 40 percent.
    EXPECT_EQ(LastValue("segmented-progress-dial"), 5);
    EXPECT_EQ(LastValue("segment-1"), 1);
    EXPECT_EQ(LastValue("segment-2"), 0);
    EXPECT_EQ(Value(v, "tile-progress-dial"), 40);
}

TEST_F(TodayEnv, HeartRateSegmentsFollowTheZoneFromTheDialsBottom) {
    PELUview* v = TileView(Goal() + Segmented(4, "inline"));
    ASSERT_NE(v, nullptr);
    g.sample = {1, 120, 1, 0, 0};
    g.zone = 1;
    g.custom = true;
    g.resting = 58;
    int32_t rc = -1;
    // This renderer also needs the application context for the sample, so it cannot go through
    // InView.
    InLoop([&] { rc = Wgt_Today_RenderHeartRate(v, peluSearchElementById(v, "tile", "*"), &app_); });
    EXPECT_EQ(rc, 0);
    // With custom zones the dial gets three segments out of the four in the markup. Zone 1 lights
    // segments 1 and 2 and leaves 0 dark, so the lit part grows from the high end of the
    // numbering.
    EXPECT_EQ(LastValue("segmented-progress-dial"), 3);
    EXPECT_EQ(LastValue("segment-1"), 1);
    EXPECT_EQ(LastValue("segment-2"), 1);
    EXPECT_EQ(LastValue("segment-0"), 0);
    // -999 means the segment was never written: the renderer leaves those beyond its count alone.
    EXPECT_EQ(LastValue("segment-3"), -999);
    EXPECT_EQ(Text(v, "tile-value"), "120");
    EXPECT_EQ(Text(v, "tile-footer"), S(860820617) + "58" + S(27166103));
    // An invalid sample has to clear the segments lit before as well as the value, or the old zone
    // would stay on the dial.
    g.sample.valid = 0;
    InLoop([&] { rc = Wgt_Today_RenderHeartRate(v, peluSearchElementById(v, "tile", "*"), &app_); });
    EXPECT_EQ(Text(v, "tile-value"), A(210520208));
    EXPECT_EQ(LastValue("segment-1"), 0);
    InLoop([&] { rc = Wgt_Today_RenderHeartRate(v, peluSearchElementById(v, "tile", "*"), nullptr); });
    EXPECT_EQ(rc, 1);
}

TEST_F(TodayEnv, HourlyTileShowsTheHoursThenTheCurrentHour) {
    // The simulated service: move it to scenario 0 first.
    while (!Qxsys_HourlyActivity_CycleSimScenario()) {
    }
    (void)Qxsys_HourlyActivity_CycleSimScenario();
    // Availability comes from the default source here, since the numbers below are those of the
    // simulated service and not of the fake.
    fake_.hourly_available = Wgt_Today_DefaultSource()->hourly_available;
    PELUview* v = TileView(Goal() + Segmented(14));
    ASSERT_NE(v, nullptr);
    // The tile alternates between two faces and each draw moves it on: this call shows the hours
    // reached, and the same call further down shows the current hour.
    EXPECT_EQ(InView(v, Wgt_Today_RenderHourly), 0);
    EXPECT_EQ(Text(v, "tile-value"), "9");
    EXPECT_EQ(Text(v, "tile-footer"), "9 " + S(774745020) + " 9 " + S(161092492));
    EXPECT_EQ(LastAnimation("segmented-progress-dial"), kQxTileEvHighlight);
    // Segments count from 0, so segment 8 is the ninth and last of the nine hours reached.
    EXPECT_EQ(LastValue("segment-8"), 1);
    EXPECT_EQ(Display(v, "segmented-progress-dial"), "inline");
    EXPECT_EQ(InView(v, Wgt_Today_RenderHourly), 0);
    // 163 steps with 87 to go make an hourly goal of 250, and 163 of 250 is 65.2 percent, cut to
    // 65. The segmented dial is hidden again for this face.
    EXPECT_EQ(Text(v, "tile-value"), "163");
    EXPECT_EQ(Text(v, "tile-footer"), S(30523175) + "87" + S(43459650));
    EXPECT_EQ(Text(v, "tile-value-label"), A(789589185));
    EXPECT_EQ(Value(v, "tile-progress-dial"), 65);
    EXPECT_EQ(Display(v, "segmented-progress-dial"), "none");
}

TEST_F(TodayEnv, ZoneMinutesShowTheirCountAndTheGoalProgress) {
    PELUview* v =
        TileView(Goal(true) + "<svg id=\"azm-primary\" display=\"none\"/><svg id=\"dial\" type=\"test-recorder\"/>");
    ASSERT_NE(v, nullptr);
    g.azm = 12;
    g.threshold[kWgtGoalAzm] = 22;
    // The percentage is supplied by the source and passed on to the dial: 12 of 22 is 54.5, given
    // here as 54.
    g.progress[kWgtGoalAzm] = 54;
    EXPECT_EQ(InView(v, Wgt_Today_RenderAzm), 0);
    EXPECT_EQ(Display(v, "azm-primary"), "inline");
    // The tile's ordinary dial gives way to the zone minutes group, which has a dial of its own.
    EXPECT_EQ(Display(v, "tile-progress-dial"), "none");
    // The goal stands in the first value and the count in the second, because the order text puts
    // the total first, as in the count test above.
    EXPECT_EQ(Text(v, "tile-value"), "22");
    EXPECT_EQ(Text(v, "tile-second-value"), "12");
    EXPECT_EQ(Text(v, "tile-footer"), "12");
    EXPECT_EQ(LastValue("dial"), 54);
}

// ---- food, water, weight, sleep and readiness ----
TEST_F(TodayEnv, WaterAmountsInEachUnitAndUnknownUnitsShowNoData) {
    char sep[8] = {};
    Qxapps_Lib_LocaleGetDecimalSeparator(sep, sizeof(sep));
    struct Case {
        int32_t unit, amount;
        std::string value, label;
    };
    char fifteen_hundred[16] = {};
    Qxapps_Lib_LocaleFormatInt(fifteen_hundred, sizeof(fifteen_hundred), 1500, kqx_locale_digits_plain);
    // Each unit divides the stored amount by its own size: 1500000 shows as 1500 in unit 1, 500000
    // as 2.1 in unit 2, and 29574 * 8 as 8 in unit 0. Units -1 and 3 lie just outside the known
    // range on either side and leave the label empty.
    const Case cases[] = {
        {1, 1500000, fifteen_hundred, A(33617406)},
        {2, 500000, std::string("2") + sep + "1", A(447241686)},
        {0, 29574 * 8, "8", A(915301586)},
        {-1, 500000, A(210520208), ""},
        {3, 500000, A(210520208), ""},
    };
    for (const Case& c : cases) {
        // A new view for each case keeps the texts of one unit from showing up in the check of the
        // next.
        PELUview* v = TileView(Goal());
        ASSERT_NE(v, nullptr);
        g.summary.water_unit = c.unit;
        g.water.today_amount = c.amount;
        g.water.goal = 2000000;
        // Redraws are held back by gates kept outside the view, so these are reset along with it.
        Wgt_Today_ResetGates();
        InLoop([&] { (void)Wgt_Today_RenderWater(v, peluSearchElementById(v, "tile", "*"), &app_, 0); });
        EXPECT_EQ(Text(v, "tile-value"), c.value) << c.unit;
        EXPECT_EQ(Text(v, "tile-value-label"), c.label) << c.unit;
    }
    // The result is in tenths, rounded down: 500000 / 236588 is 2.11, so 21.
    EXPECT_EQ(Wgt_Today_WaterTenths(500000, 236588), 21u);
}

TEST_F(TodayEnv, WeightRoundsToTenthsWithTheCarry) {
    struct Case {
        int32_t thousandths;
        uint32_t whole, tenth;
    };
    // Rounds half up to a tenth. 70960 is 70.96 and becomes 71.0, so the carry has to reach the
    // whole part; 70949 stays at 70.9. 70050 is the first value to round up to 70.1, and 70049
    // falls back to 70.0.
    for (const Case& c : {Case{70960, 71, 0}, Case{70949, 70, 9}, Case{70050, 70, 1}, Case{70049, 70, 0}}) {
        uint32_t whole = 0, tenth = 0;
        Wgt_Today_WeightTenths(c.thousandths, &whole, &tenth);
        EXPECT_EQ(whole, c.whole) << c.thousandths;
        EXPECT_EQ(tenth, c.tenth) << c.thousandths;
    }
    PELUview* v = TileView(Goal(true));
    ASSERT_NE(v, nullptr);
    // The goal of -1 means that none is set. The weight itself is the 70.96 from the table above,
    // so the carry is checked on the tile too.
    g.weight[1] = {Qx_Vos_GetRtcSeconds(nullptr), 0, -1, 70960, 3, 0};
    InLoop([&] { (void)Wgt_Today_RenderWeight(v, peluSearchElementById(v, "tile", "*"), &app_, 0); });
    EXPECT_EQ(Text(v, "tile-value"), "71");
    EXPECT_EQ(Text(v, "tile-value-label"), A(887878788));
    // A weight with no goal: the footer names the missing goal, never "no data".
    EXPECT_EQ(Text(v, "tile-footer"), A(1001539286));
}

TEST_F(TodayEnv, GainGoalReachedOnAnEarlierDayReadsZeroAndTheOtherFooter) {
    PELUview* v = TileView(Goal(true));
    ASSERT_NE(v, nullptr);
    const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
    // Goal and latest weight are equal, so the goal counts as reached from the first draw on.
    g.weight[1] = {now, 0, 70000, 70000, 2, 0};
    // The gates are reset before each draw; without that a repeated draw could be skipped and the
    // old picture checked again.
    auto draw = [&] {
        Wgt_Today_ResetGates();
        InLoop([&] { (void)Wgt_Today_RenderWeight(v, peluSearchElementById(v, "tile", "*"), &app_, 0); });
    };
    // Reached for the first time today: the day is kept and the tile is full.
    draw();
    EXPECT_EQ(Value(v, "tile-progress-dial"), 100);
    EXPECT_EQ(Text(v, "tile-footer"), S(388626287));
    EXPECT_EQ(Attr(v, "image", "href"), "./Resources/widget_tray/today/weight.png");
    // Reached on an earlier day.
    FILE* f = Qx_Vfs_Fopen(WGT_WEIGHT_GOAL_FILE, "wb");
    ASSERT_NE(f, nullptr);
    const uint32_t before = now - 3 * 86400;
    // The file holds the time as four bytes, lowest first. It is written through the same file
    // layer as the widget's own, so both resolve the path alike.
    const uint8_t bytes[4] = {static_cast<uint8_t>(before), static_cast<uint8_t>(before >> 8),
                              static_cast<uint8_t>(before >> 16), static_cast<uint8_t>(before >> 24)};
    std::fwrite(bytes, 1, 4, f);
    Qx_Vfs_Fclose(f);
    // The weight has not changed since the first draw; the date in the file alone turns the full
    // dial into an empty one.
    draw();
    EXPECT_EQ(Value(v, "tile-progress-dial"), 0);
    EXPECT_EQ(Text(v, "tile-footer"), A(423079774));
    // Moving away from the goal forgets the day.
    g.weight[1].latest_weight = 60000;
    draw();
    EXPECT_EQ(Attr(v, "image", "href"), "./Resources/widget_tray/today/weight_gain.png");
    // Opening for reading fails once the file has been removed, which is how the forgotten day
    // shows.
    EXPECT_EQ(Qx_Vfs_Fopen(WGT_WEIGHT_GOAL_FILE, "rb"), nullptr);
    // 60000 of 70000 is 85.7 percent, cut to 85.
    EXPECT_EQ(Value(v, "tile-progress-dial"), 85);
}

TEST_F(TodayEnv, SleepShowsHoursAndMinutesOfItsGoal) {
    PELUview* v = TileView(Goal(true));
    ASSERT_NE(v, nullptr);
    // 450 minutes are 7 hours 30. Against a goal of 480 that is 93.75 percent, cut to 93. The 85
    // is the score that the footer names.
    g.sleep = {Qx_Vos_GetRtcSeconds(nullptr), 0, 450, 480, 85, {}};
    EXPECT_EQ(InView(v, Wgt_Today_RenderSleep), 0);
    EXPECT_EQ(Text(v, "tile-value"), "7");
    EXPECT_EQ(Text(v, "tile-second-value"), "30");
    EXPECT_EQ(Value(v, "tile-progress-dial"), 93);
    EXPECT_EQ(Text(v, "tile-footer"), A(193607469) + " 85 " + A(660398221));
    // Yesterday's record is no data.
    g.sleep.sent_time -= 86400;
    InView(v, Wgt_Today_RenderSleep);
    EXPECT_EQ(Text(v, "tile-value"), A(210520208));
}

TEST_F(TodayEnv, FoodDrawsOnceAfterEachFullRefreshThroughItsGate) {
    PELUview* v = TileView(Goal());
    ASSERT_NE(v, nullptr);
    // The two numbers differ by 400, the amount the over-by footer names at the end.
    g.food = {Qx_Vos_GetRtcSeconds(nullptr), 0, 2000, 2400};
    auto food = [&](uint8_t animate) {
        InLoop([&] { (void)Wgt_Today_RenderFood(v, peluSearchElementById(v, "tile", "*"), animate); });
    };
    // A flag of 0 stands for a full refresh and draws at once. The first 1 after it draws once
    // more, and further 1s are held back until the next 0, so the seven calls make four draws.
    const std::vector<uint8_t> flags = {0, 1, 1, 1, 0, 1, 1};
    const std::vector<size_t> draws = {1, 2, 2, 2, 3, 4, 4};
    for (size_t i = 0; i < flags.size(); ++i) {
        food(flags[i]);
        size_t n = 0;
        // g.calls is not cleared between the calls, so n is a running total, compared with the
        // running totals in draws.
        for (const std::string& c : g.calls) n += c == "food" ? 1 : 0;
        EXPECT_EQ(n, draws[i]) << "call " << i;
    }
    // Over the limit: the limit image and the over-by footer.
    EXPECT_EQ(Attr(v, "image", "href"), "./Resources/widget_tray/today/food_limit.png");
    EXPECT_EQ(Text(v, "tile-footer"), A(259869499) + "400" + A(126498766));
    EXPECT_EQ(Display(v, "tile-footer"), "inline");  // the timer's redraw swapped the goal footer in
}

TEST_F(TodayEnv, ReadinessWearForDaysShowsTheMessageWithTheDays) {
    // Here value, message and footer are containers that each hold a child named "text". That id
    // repeats, so a text has to be looked up from its own container.
    PELUview* v = TileView(
        "<svg id=\"readiness-dial\" class=\"readiness-none\"/>"
        "<svg id=\"tile-value\" display=\"inline\"><text id=\"text\" text-length=\"64\" text-buffer=\"\"/></svg>"
        "<svg id=\"tile-message\" display=\"none\"><text id=\"text\" text-length=\"64\" text-buffer=\"\"/></svg>"
        "<svg id=\"tile-spacer\" display=\"none\"/>"
        "<svg id=\"tile-footer\" display=\"none\"><text id=\"text\" text-length=\"64\" text-buffer=\"\"/></svg>");
    ASSERT_NE(v, nullptr);
    g.readiness.feature_enabled = 1;
    g.readiness.wear_for_days = 3;
    // A score is present as well, to show that the days still to wear take priority over it.
    g.readiness.score = 70;
    EXPECT_EQ(InView(v, Wgt_Today_RenderReadiness), 0);
    EXPECT_EQ(Display(v, "tile-value"), "none");
    EXPECT_EQ(Display(v, "tile-message"), "inline");
    EXPECT_EQ(Attr(v, "readiness-dial", "class"), "readiness-wear");
    std::string footer;
    InLoop([&] {
        char buf[64] = {};
        const uint32_t f = peluSearchElementById(v, "tile-footer", "*");
        peluGetElementAttributeValue(v, peluGetElementById(v, f, "text", "*"), "text-buffer", buf, sizeof(buf));
        footer = buf;
    });
    EXPECT_EQ(footer, "wear 3 days");
    // A translation with another conversion is shown as written, not used as a format.
    FakeSetSys(374132521, "wear %s days");
    InView(v, Wgt_Today_RenderReadiness);
    InLoop([&] {
        char buf[64] = {};
        const uint32_t f = peluSearchElementById(v, "tile-footer", "*");
        peluGetElementAttributeValue(v, peluGetElementById(v, f, "text", "*"), "text-buffer", buf, sizeof(buf));
        footer = buf;
    });
    EXPECT_EQ(footer, "wear %s days");
    // A score of today in state 2.
    g.readiness.wear_for_days = 0;
    // The date was set to the present by SetUp, so clearing the wear days is enough for the score
    // to count as today's.
    g.readiness.state = 2;
    InView(v, Wgt_Today_RenderReadiness);
    EXPECT_EQ(Display(v, "tile-value"), "inline");
    EXPECT_EQ(Attr(v, "readiness-dial", "class"), "readiness-good");
    // Without the feature the tile goes.
    g.readiness.feature_enabled = 0;
    // Hides the tile element itself and not just its contents, so nothing of it remains visible.
    InView(v, Wgt_Today_RenderReadiness);
    EXPECT_EQ(Display(v, "tile"), "none");
}

// ---- cycle ----
std::string CycleDial() {
    std::string s = "<svg id=\"vantrel-dial\" type=\"test-recorder\">";
    for (const char* n : {"period", "ovulation", "overlap", "dial-background"}) {
        // The child "background" has the same id in each arc, so a search from the view finds the
        // one in the first arc, period.
        s += std::string("<svg id=\"") + n +
             "-arc\" type=\"test-recorder\"><arc id=\"background\" start-angle=\"0\" sweep-angle=\"0\"/></svg>";
        s += std::string("<svg id=\"") + n + "-start\" type=\"test-recorder\"/><svg id=\"" + n +
             "-end\" type=\"test-recorder\"/>";
    }
    s += "<svg id=\"vantrel-dot-now\" type=\"test-recorder\"/></svg>";
    s += "<svg id=\"dial-background\" type=\"test-recorder\"/><svg id=\"dial-icon\" type=\"test-recorder\"/>";
    s +=
        "<text id=\"tile-value-pre-label\" text-length=\"64\" text-buffer=\"\"/><text id=\"tile-value-post-label\" text-length=\"64\" text-buffer=\"\"/>";
    return s;
}

// Adds a cycle placed around the current day, so the expected day counts stay the same whenever
// the tests run.
class TodayCycle : public TodayEnv {
protected:
    // A 28-day cycle whose day 14 is today: period days 1 to 5, fertile window from day 16 for 6 days.
    void SetUp() override {
        // Runs first because it resets g; dates set before it would be lost.
        TodayEnv::SetUp();
        const int32_t offset = Qx_Vos_GetUtcOffsetSec();
        const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
        // The offset is added before the division so that the day number changes at local
        // midnight.
        const int64_t today = (static_cast<int64_t>(now) + offset) / 86400;
        // Turns a day relative to today back into clock time, one hour after local midnight. The
        // hour keeps the result clear of the day's edge, where a small shift would land on another
        // date.
        auto day = [&](int64_t d) { return static_cast<int32_t>((today + d) * 86400 - offset + 3600); };
        g.cycle = {};
        g.cycle.enabled = 1;
        // Both ends count: day -13 to day 14 makes 28 days, with today as the 14th. In the same
        // way -13 to -9 is a period of 5 days, and 2 to 7 a fertile window of 6.
        g.cycle.start_date = day(-13);
        g.cycle.end_date = day(14);
        g.cycle.period_start = day(-13);
        g.cycle.period_end = day(-9);
        g.cycle.fertile_start = day(2);
        g.cycle.fertile_end = day(7);
        g.status = {};
        g.status.current_start = day(-13);
        g.status.current_end = day(14);
        g.status.phase = 2;
        g.status.upcoming_period_start = day(15);
    }
};

TEST_F(TodayCycle, BetweenPeriodAndFertileWindowCountsTheDaysToIt) {
    PELUview* v = TileView(Goal() + CycleDial());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(InView(v, Wgt_Today_RenderCycle), 0);
    // Today is cycle day 14 and the window opens on day 16, so two days remain.
    EXPECT_EQ(Text(v, "tile-value"), "2");
    EXPECT_EQ(Text(v, "tile-value-pre-label"), A(722756399));
    EXPECT_EQ(Text(v, "tile-value-post-label"), A(515320806));
    EXPECT_EQ(Text(v, "tile-footer"), A(349074814));
    // The dot's angle is the cycle day's share of the circle: 14 of 28 days is 180 degrees.
    EXPECT_EQ(LastValue("vantrel-dot-now"), 180);
    EXPECT_EQ(LastState("vantrel-dot-now"), kEnabled);
    EXPECT_EQ(LastState("vantrel-dial"), kEnabled);
    EXPECT_EQ(LastValue("dial-icon"), 2);
    // Period: 5 of 28 days from 0; fertile window from day 16, 6 days.
    EXPECT_EQ(LastState("period-arc"), kEnabled);
    // 5 of 28 days is 64.3 degrees, rounded to 64; the 15 days before the window make 192.9,
    // rounded to 193. The caps then sit 2 degrees inside their arcs, so the end moves back and the
    // start moves forward.
    EXPECT_EQ(LastValue("period-end"), 64 - 2);
    EXPECT_EQ(LastValue("ovulation-start"), 193 + 2);
    // Period and fertile window share no day in this cycle, so there is nothing for the overlap
    // arc to show.
    EXPECT_EQ(LastState("overlap-arc"), kDisabled);
    EXPECT_EQ(LastAnimation("vantrel-dial"), kQxTileEvDial);
}

TEST_F(TodayCycle, OutsideThePhasesShowsTheCycleDayAndDisablesTheDial) {
    // The dates stay as they were; the phase number alone switches the tile from counting down to
    // showing the cycle day.
    g.status.phase = 5;
    PELUview* v = TileView(Goal() + CycleDial());
    ASSERT_NE(v, nullptr);
    InView(v, Wgt_Today_RenderCycle);
    EXPECT_EQ(Text(v, "tile-value"), "14");
    EXPECT_EQ(Text(v, "tile-value-pre-label"), A(1022886324));
    EXPECT_EQ(LastValue("dial-icon"), 4);
    EXPECT_EQ(LastState("vantrel-dial"), kDisabled);
    EXPECT_EQ(Text(v, "tile-footer"), A(1027839074));
}

TEST_F(TodayCycle, PeriodOfNoDaysHidesItsArcAndBothCaps) {
    // Zero dates stand for a cycle with no period recorded. The caps have to go with the arc, or
    // they would be left as two dots on an empty dial.
    g.cycle.period_start = 0;
    g.cycle.period_end = 0;
    PELUview* v = TileView(Goal() + CycleDial());
    ASSERT_NE(v, nullptr);
    InView(v, Wgt_Today_RenderCycle);
    EXPECT_EQ(LastState("period-arc"), kDisabled);
    EXPECT_EQ(LastState("period-start"), kDisabled);
    EXPECT_EQ(LastState("period-end"), kDisabled);
    // Finds the background of the period arc, the first of the four with that id.
    EXPECT_EQ(Attr(v, "background", "sweep-angle"), "-1");
}

TEST_F(TodayCycle, TrackingOffHidesTheTileAndLeavesItsTexts) {
    g.cycle.enabled = 0;
    PELUview* v = TileView(Goal() + CycleDial());
    ASSERT_NE(v, nullptr);
    // Puts in a text that no renderer writes. It is still there after the draw, so the tile was
    // hidden before its texts were touched.
    InLoop(
        [&] { peluSetElementAttributeValue(v, peluSearchElementById(v, "tile-value", "*"), "text-buffer", "kept"); });
    InView(v, Wgt_Today_RenderCycle);
    EXPECT_EQ(Display(v, "tile"), "none");
    EXPECT_EQ(Text(v, "tile-value"), "kept");
    // Tracking without a cycle now: the no-data view.
    g.cycle.enabled = 1;
    // Cycle tracking is on but the details are not available yet. The tile must then become
    // visible again, as the draw above left it hidden.
    g.status_rc = kqx_pending;
    InView(v, Wgt_Today_RenderCycle);
    EXPECT_EQ(Display(v, "tile"), "inline");
    EXPECT_EQ(Text(v, "tile-value"), A(210520208));
    EXPECT_EQ(LastValue("dial-icon"), 3);
    EXPECT_EQ(LastState("dial-background"), kEnabled);
}

// ---- the widgets on the shipped tray view ----
using tPeluSettingsCb = int32_t (*)(PELUview*, uint32_t, void*, int64_t, uint32_t, int64_t, int64_t, int64_t);

// Opens the shipped tray view and drives the three widgets through their table rows, the tray's
// event callback and the settings views. The helpers follow those three ways in, so a test can
// check that a change made in the settings reaches the tray.
class TodayTray : public TodayEnv {
protected:
    void SetUp() override {
        TodayEnv::SetUp();
        const std::string views = QX_TEST_TODAY_VIEWS;
        for (const char* name :
             {"today_core_settings.view", "today_advanced_settings.view", "today_logging_settings.view"}) {
            // Registers each settings view under the path the widgets open, which lets
            // open_settings load the shipped markup.
            Markup(std::string("./Resources/widget_tray/today/") + name, ReadFile((views + "/" + name).c_str()));
        }
        // Fake{} leaves both features off, which would hide the cycle and readiness tiles.
        g.cycle.enabled = 1;
        g.readiness.feature_enabled = 1;
    }
    PELUview* OpenTray() {
        std::string markup = ReadFile(QX_TEST_TRAY_VIEW);
        EXPECT_FALSE(markup.empty());
        // Without the other widgets' templates, which the set-up moves into the
        // list after the list has linked its items here (the view's load comes
        // after its preload on the watch).
        const size_t templates = markup.find("<svg id=\"weather\"");
        if (templates != std::string::npos) markup = markup.substr(0, templates) + "</svg>\n";
        PELUview* v = Open("/mnt/assets/widget_tray/today_tray.view", markup);
        if (v == nullptr) return nullptr;
        InLoop([&] {
            // The view has to look as if it were still loading while the set-up runs. Coverage is
            // updated after each change of the flag, so that the view acts on it.
            v->flags_b |= PELU_VIEW_LOADING;
            update_svgml_view_coverage(v);
            prv_widget_tray_init(v, &app_, 0);
            v->flags_b &= ~PELU_VIEW_LOADING;
            update_svgml_view_coverage(v);
        });
        tWgtWidgetDef* t = Wgt_GetTable();
        // The byte at the start of the block, ahead of the settings area, is set for the advanced
        // and logging rows; the core row is used as the set-up leaves it.
        t[kWgtRowAdvancedToday].block[0] = 1;
        t[kWgtRowLoggingToday].block[0] = 1;
        return v;
    }
    int32_t Update(PELUview* v, uint32_t row, uint32_t mode) {
        int32_t rc = 0;
        // Calls the widget's own update entry directly, so a test decides when a timer step or
        // refresh happens and no real time has to pass.
        InLoop([&] { rc = Wgt_GetTable()[row].ops->update(v, row, mode, 1); });
        return rc;
    }
    int32_t Tap(PELUview* v, uint32_t row, const char* id) {
        int32_t rc = 0;
        InLoop([&] {
            rc = Wgt_GetTable()[row].ops->tap(v, peluSearchElementById(v, id, "*"), &app_, Wgt_GetTable()[row].block);
        });
        return rc;
    }
    int32_t Event(PELUview* v, const char* id, uint32_t code) {
        int32_t rc = 0;
        InLoop([&] {
            const uint32_t e = peluSearchElementById(v, id, "*");
            // Goes through the tray's common callback, so the element's id has to lead to the
            // right widget, unlike Update and Tap, which name the row.
            rc = WidgetTray_Callback(v, e, &app_, Now(), code, 0, 0, 0);
        });
        return rc;
    }
    PELUview* Settings(PELUview* tray, uint32_t row) {
        PELUview* s = nullptr;
        InLoop([&] {
            (void)Wgt_GetTable()[row].ops->open_settings(tray, 0);
            // The settings view opens on top of the tray, so it is the next view after it. The
            // result is null when none was opened, which the tests check before going on.
            s = peluGetNextView(tray);
        });
        return s;
    }
    int32_t Button(PELUview* s, tPeluSettingsCb cb, const char* parent, const char* button) {
        int32_t rc = 0;
        InLoop([&] {
            // The button ids repeat under each tile, so the tile is found first and the button is
            // then looked up inside it.
            const uint32_t p = peluSearchElementById(s, parent, "*");
            rc = cb(s, peluGetElementById(s, p, button, "*"), &app_, Now(), kWgtEvActivate, 0, 0, 0);
        });
        return rc;
    }
    // The settings area starts at block + 1 with a 4-byte marker, and the tile mask is the byte
    // after that. Each tile has one bit, set while the tile is shown.
    uint8_t Mask(uint32_t row) { return Wgt_GetTable()[row].block[1 + 4]; }
};

TEST_F(TodayTray, CoreWidgetListsItsItemsAndDrawsTheSecondTilesFirst) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(Wgt_Today_PageIds("todayCoreWidget"),
                 "today-core-header,core-empty-state,steps-tile,floors-tile,distance-tile,calories-tile,azm-tile");
    EXPECT_STREQ(Wgt_GetTable()[kWgtRowCoreToday].page_ids, Wgt_Today_PageIds("todayCoreWidget"));
    EXPECT_EQ(Wgt_GetTable()[kWgtRowCoreToday].ops->period_ms, 5000);
    // Two different refresh modes must give the same order.
    for (uint32_t mode : {0u, 7u}) {
        g.calls.clear();
        Update(v, kWgtRowCoreToday, mode);
        // The drawing order differs from the page order: azm comes last on the page but is drawn
        // second, ahead of floors, distance and calories.
        const std::vector<std::string> want = {"steps", "azm", "floors", "distance", "calories"};
        std::vector<std::string> got;
        for (const std::string& c : g.calls) {
            // A sleep read can take place during a core update without being one of its tiles, so
            // it is left out of the comparison.
            if (c != "sleep") got.push_back(c);
        }
        EXPECT_EQ(got, want) << "mode " << mode;
    }
}

TEST_F(TodayTray, TapsStartTheTodayAppAtTheTileOrOpenTheSettings) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Tap(v, kWgtRowCoreToday, "steps-tile"), 0);
    ASSERT_EQ(g_launches.size(), 1u);
    EXPECT_EQ(g_launches[0].app_id, 0x13ECu);
    EXPECT_EQ(g_launches[0].argument, "0");
    bool recorded = false;
    // Other records may have been sent too, so the list is searched for the usage record of this
    // tap instead of checking its position.
    for (const tWgtOutRecord& r : g_out) {
        if (r.kind == kWgtOutUsage && r.subtype == 2 && r.length == 2 && r.bytes[0] == 0 && r.bytes[1] == 0)
            recorded = true;
    }
    EXPECT_TRUE(recorded);
    EXPECT_EQ(Tap(v, kWgtRowAdvancedToday, "readiness-tile"), 0);
    EXPECT_EQ(g_launches.back().argument, "16");
    // A removed tile answers 3 and starts nothing.
    Wgt_GetTable();
    PELUview* s = Settings(v, kWgtRowCoreToday);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Attr(s, "today-core-settings-list", "type"), "tile-list");
    Button(s, Wgt_TodayCoreSettingsCallback, "floors-tile", "remove-button");
    // Floors is the second of five tiles and owns bit 1: 0x1F without 0x02 is 0x1D.
    EXPECT_EQ(Mask(kWgtRowCoreToday), 0x1D);
    const size_t launches = g_launches.size();
    // The tile's element still exists in the view, so the refusal comes from the mask. The header
    // has no application behind it and gets the same answer.
    EXPECT_EQ(Tap(v, kWgtRowCoreToday, "floors-tile"), 3);
    EXPECT_EQ(g_launches.size(), launches);
    EXPECT_EQ(Tap(v, kWgtRowCoreToday, "today-core-header"), 3);
}

TEST_F(TodayTray, EmptyStateOpensTheWidgetsSettingsView) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    PELUview* s = nullptr;
    // The block is passed as null here: this path opens the settings view and does not need the
    // tile mask.
    InLoop([&] {
        (void)Wgt_GetTable()[kWgtRowCoreToday].ops->tap(v, peluSearchElementById(v, "core-empty-state", "*"), &app_,
                                                        nullptr);
        s = peluGetNextView(v);
    });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Attr(s, "today-core-settings-list", "type"), "tile-list");
}

TEST_F(TodayTray, RemovingEveryAdvancedTileLeavesTheHeaderAndTheEmptyState) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    PELUview* s = Settings(v, kWgtRowAdvancedToday);
    ASSERT_NE(s, nullptr);
    // These are the seven tiles of the widget, so taking them all out has to clear the mask
    // completely.
    for (const char* id : {"heart-rate-tile", "hourly-activity-tile", "exercise-tile", "food-tile", "sleep-tile",
                           "vantrel-tile", "readiness-tile"}) {
        Button(s, Wgt_TodayAdvancedSettingsCallback, id, "remove-button");
    }
    EXPECT_EQ(Mask(kWgtRowAdvancedToday), 0);
    // The reload events below are meant for an open tray, so it is marked as open first.
    data_.tray_open = 1;
    // Each element handles its own reload, so the header, the empty state and some of the tiles
    // are reloaded one by one before their visibility is read.
    for (const char* id :
         {"today-advanced-header", "advanced-empty-state", "heart-rate-tile", "food-tile", "readiness-tile"}) {
        Event(v, id, kWgtEvReload);
    }
    EXPECT_EQ(Display(v, "today-advanced-header"), "inline");
    EXPECT_EQ(Display(v, "advanced-empty-state"), "inline");
    EXPECT_EQ(Display(v, "heart-rate-tile"), "none");
    EXPECT_EQ(Display(v, "food-tile"), "none");
    EXPECT_EQ(Display(v, "readiness-tile"), "none");
    // The settings list shows every tile's add footer, and the all-inactive line.
    InLoop([&] {
        Wgt_TodayAdvancedSettingsCallback(s, peluSearchElementById(s, "today-advanced-settings-list", "*"), &app_,
                                          Now(), kWgtEvLoad, 0, 0, 0);
    });
    EXPECT_EQ(Display(s, "food-tile_footer"), "inline");
    EXPECT_EQ(Display(s, "food-tile"), "none");
    EXPECT_EQ(Display(s, "non-active-title"), "inline");
    EXPECT_EQ(Display(s, "active-section-sub"), "inline");
    // Added back from its footer.
    Button(s, Wgt_TodayAdvancedSettingsCallback, "food-tile_footer", "add-button");
    // Food is the fourth advanced tile and owns bit 3, so adding it to an empty mask gives 0x08.
    EXPECT_EQ(Mask(kWgtRowAdvancedToday), 0x08);
}

TEST_F(TodayTray, CycleTileStaysHiddenAndUncountedWithoutTracking) {
    // Turned off before the tray opens, so the set-up already runs without tracking.
    g.cycle.enabled = 0;
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    data_.tray_open = 1;
    Event(v, "vantrel-tile", kWgtEvReload);
    EXPECT_EQ(Display(v, "vantrel-tile"), "none");
    // 0x20 is the cycle tile's bit. It stays set, so the user's choice is not lost and the tile
    // can return with tracking.
    EXPECT_NE(Mask(kWgtRowAdvancedToday) & 0x20, 0);
    PELUview* s = Settings(v, kWgtRowAdvancedToday);
    ASSERT_NE(s, nullptr);
    // Removes the other six tiles. The mask is then still not 0, so a plain test for an empty mask
    // would miss that nothing is left to show.
    for (const char* id :
         {"heart-rate-tile", "hourly-activity-tile", "exercise-tile", "food-tile", "sleep-tile", "readiness-tile"}) {
        Button(s, Wgt_TodayAdvancedSettingsCallback, id, "remove-button");
    }
    InLoop([&] {
        Wgt_TodayAdvancedSettingsCallback(s, peluSearchElementById(s, "today-advanced-settings-list", "*"), &app_,
                                          Now(), kWgtEvLoad, 0, 0, 0);
    });
    // Every available tile is off, though the cycle tile's bit is still set.
    EXPECT_EQ(Display(s, "vantrel-tile"), "none");
    EXPECT_EQ(Display(s, "vantrel-tile_footer"), "none");
    EXPECT_EQ(Display(s, "active-section-sub"), "inline");
    Event(v, "advanced-empty-state", kWgtEvReload);
    EXPECT_EQ(Display(v, "advanced-empty-state"), "inline");
}

TEST_F(TodayTray, TileMovedToTheTopTakesTheKeyLineAtTheNextReload) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    // Loading the header hides the line of the tile that is first at that moment, which is the
    // starting point for the move.
    Event(v, "today-core-header", kWgtEvLoad);
    EXPECT_EQ(Display(v, "tile-line"), "none");  // the first tile's line: steps
    PELUview* s = Settings(v, kWgtRowCoreToday);
    ASSERT_NE(s, nullptr);
    InLoop([&] {
        const char order[] = "floors-tile,steps-tile,distance-tile,calories-tile,azm-tile";
        // The length leaves out the terminating zero. Saving the order to the list does not change
        // the widget yet; the done button in the next call takes it over.
        TileList_SaveOrderToCsv(s, peluSearchElementById(s, "today-core-settings-list", "*"), order, sizeof(order) - 1);
        Wgt_TodayCoreSettingsCallback(s, peluSearchElementById(s, "button-done", "*"), &app_, Now(), kWgtEvActivate, 0,
                                      0, 0);
    });
    EXPECT_STREQ(Wgt_Today_PageIds("todayCoreWidget"),
                 "today-core-header,core-empty-state,floors-tile,steps-tile,distance-tile,calories-tile,azm-tile");
    data_.tray_open = 1;
    // One reload of a tile that is neither the old nor the new first one is enough to correct both
    // lines.
    Event(v, "distance-tile", kWgtEvReload);
    auto line = [&](const char* tile) {
        std::string out;
        InLoop([&] {
            char buf[16] = {};
            const uint32_t t = peluSearchElementById(v, tile, "*");
            // Each tile has its own "tile-line", so the lookup starts from the tile; a search from
            // the view would return the first one every time.
            peluGetElementAttributeValue(v, peluGetElementById(v, t, "tile-line", "*"), "display", buf, sizeof(buf));
            out = buf;
        });
        return out;
    };
    EXPECT_EQ(line("floors-tile"), "none");
    EXPECT_EQ(line("steps-tile"), "inline");
    EXPECT_EQ(Wgt_GetTable()[kWgtRowCoreToday].block[1 + 8], 1);
}

TEST_F(TodayTray, FoodTileRedrawsOnTheFirstTimerStepAfterAFullRefreshOnly) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    auto food_draws = [&] {
        size_t n = 0;
        for (const std::string& c : g.calls) n += c == "food" ? 1 : 0;
        return n;
    };
    // Mode 1 is a full refresh: it draws the food tile and opens the gate for one later redraw.
    Update(v, kWgtRowAdvancedToday, 1);
    EXPECT_EQ(food_draws(), 1u);
    // Four timer steps are one short of the fifth, at which the gated tiles are called again.
    for (int i = 0; i < 4; ++i) Update(v, kWgtRowAdvancedToday, 0);
    EXPECT_EQ(food_draws(), 1u);
    Update(v, kWgtRowAdvancedToday, 0);  // 5 s on: the first animate-1 call
    EXPECT_EQ(food_draws(), 2u);
    // Ten more steps reach that point twice, and the closed gate holds the tile back both times.
    for (int i = 0; i < 10; ++i) Update(v, kWgtRowAdvancedToday, 0);
    EXPECT_EQ(food_draws(), 2u);
    // Mode 2 draws the tile at once as well, without waiting for a timer step.
    Update(v, kWgtRowAdvancedToday, 2);
    EXPECT_EQ(food_draws(), 3u);
    // Logging: water and weight at the full refresh and once at 5 s.
    g.calls.clear();
    Update(v, kWgtRowLoggingToday, 1);
    // Fifteen steps pass the five-step mark three times, yet water is read once in them; the other
    // read is the full refresh.
    for (int i = 0; i < 15; ++i) Update(v, kWgtRowLoggingToday, 0);
    size_t water = 0;
    for (const std::string& c : g.calls) water += c == "water" ? 1 : 0;
    EXPECT_EQ(water, 2u);
}

TEST_F(TodayTray, ResetMarksTheAreaAndTurnsEveryTileOn) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    PELUview* s = Settings(v, kWgtRowLoggingToday);
    ASSERT_NE(s, nullptr);
    Button(s, Wgt_TodayLoggingSettingsCallback, "water-tile", "remove-button");
    // Logging has two tiles: water owns bit 0 and weight bit 1, so 0x02 leaves weight and the
    // reset brings back 0x03.
    EXPECT_EQ(Mask(kWgtRowLoggingToday), 0x02);
    EXPECT_EQ(Wgt_ResetLoggingToday(), kqx_ok);
    EXPECT_EQ(Mask(kWgtRowLoggingToday), 0x03);
    uint32_t marker = 0;
    // The marker starts at an odd offset in a byte array, so it is copied out instead of being
    // read through a wider pointer.
    std::memcpy(&marker, Wgt_GetTable()[kWgtRowLoggingToday].block + 1, 4);
    EXPECT_EQ(marker, WGT_SETTINGS_MAGIC);
    // Every renderer draws on the shipped tiles without a refusal.
    Update(v, kWgtRowCoreToday, 0);
    Update(v, kWgtRowAdvancedToday, 1);
    Update(v, kWgtRowLoggingToday, 1);
    // The search finds the first tile's value, and the fake's step count is still 0, so the digit
    // shows that the tile was really drawn.
    EXPECT_EQ(Text(v, "tile-value"), "0");
}

}  // namespace
