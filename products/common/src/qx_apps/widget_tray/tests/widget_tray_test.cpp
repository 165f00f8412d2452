// The widget tray on a headless view: its state and defaults, the set-up, the
// callback's routing, the edit view's order, the order-file migration, and the
// EDA stress, relax and weather widgets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/wgt_events.h"
#include "products/common/src/qx_apps/widget_tray/wgt_today_data.h"
#include "products/common/src/qx_apps/widget_tray/wgt_weather.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_phone_link_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "tests/support/qx_test_settings.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// Records sent through the tray's sink gather here. SetUp clears the list, and a test clears it
// again just before the step whose records it counts, so that those of the set-up don't mix in.
std::vector<tWgtOutRecord> g_out;
// One recorded start of an app. has_argument keeps a null argument apart from an empty string,
// since both leave argument empty.
struct Launch {
    uint32_t app_id;
    std::string argument;
    bool has_argument;
};
std::vector<Launch> g_launches;

void RecordOut(const tWgtOutRecord* r) { g_out.push_back(*r); }
void RecordLaunch(tQxGuiAppContext*, const uint8_t* uuid, const char* argument) {
    // The app id is read from the first four uuid bytes, high byte first: 00 00 14 16 gives
    // 0x1416, the value the EDA test compares with.
    const uint32_t id = (uint32_t{uuid[0]} << 24) | (uint32_t{uuid[1]} << 16) | (uint32_t{uuid[2]} << 8) | uuid[3];
    g_launches.push_back({id, argument != nullptr ? argument : "", argument != nullptr});
}

// Picks the usage records of one subtype, in the order they were sent, out of what has gathered
// since g_out was last cleared. Records of other kinds, such as the companions' starts and stops,
// are passed over.
std::vector<tWgtOutRecord> Usage(uint32_t subtype) {
    std::vector<tWgtOutRecord> out;
    for (const tWgtOutRecord& r : g_out) {
        if (r.kind == kWgtOutUsage && r.subtype == subtype) out.push_back(r);
    }
    return out;
}

std::string GetFile(const char* path) {
    FILE* f = Qx_Vfs_Fopen(path, "rb");
    if (f == nullptr) return "<none>";
    std::string s;
    char buf[256];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
    Qx_Vfs_Fclose(f);
    return s;
}
// Replaces the file's content, as "wb" truncates it first. The function returns void because
// ASSERT_NE leaves it with a plain return.
void PutFile(const char* path, const std::string& content) {
    FILE* f = Qx_Vfs_Fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), f);
    Qx_Vfs_Fclose(f);
}

// Markup of one list entry, 336 by 100, with inner as its children. Tests that watch an element
// being hidden or shown depend on the display value given here as the starting point.
std::string Item(const std::string& id, const std::string& inner = "", const char* display = "inline") {
    return "<svg id=\"" + id +
           "\" type=\"tile-list-item\" data-size=\"128\" x=\"0\" y=\"0\" width=\"336\" height=\"100\" display=\"" +
           display + "\">" + inner + "</svg>";
}

// The tray: the list with the clock page, the first-use tile, the empty state
// and the core today header; outside it the footer and the widget templates.
std::string TrayMarkup() {
    // The root's opacity of "1" is what the set-up is later expected to have saved in
    // tray_saved_opacity. The empty state and the relax widget start with display "none". The
    // footer and the weather, relax and EDA templates stand outside the list, so finding them
    // inside it after the set-up shows that they were moved.
    return "<svg id=\"widget-tray\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" viewport-fill=\"#102030\" "
           "opacity=\"1\"><g id=\"widget-tray-handle\"/><svg id=\"tray-observer-widget-tray\" type=\"tray-observer\"/>"
           "<svg id=\"widget-tray-page\" type=\"tile-list\" system-events=\"all\" pointer-events=\"all\" "
           "data-size=\"352\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">" +
           Item("page-clock") + Item("ftu-tile") + Item("empty-state", "", "none") + Item("today-core-header") +
           "</svg>" + Item("page-footer") +
           Item("weather",
                "<svg id=\"deeplink\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"><rect id=\"deeplink-button\" "
                "width=\"1\" height=\"1\"/></svg>") +
           Item("relaxWidget", "<rect id=\"relax-button\" width=\"1\" height=\"1\"/>", "none") +
           Item(
               "edaStressWidget",
               "<svg id=\"quick\" width=\"10\" height=\"10\"><rect id=\"quick-button\" width=\"1\" height=\"1\"/></svg>"
               "<svg id=\"guided\" width=\"10\" height=\"10\"><rect id=\"guided-button\" width=\"1\" height=\"1\"/></svg>"
               "<rect id=\"tile-button\" width=\"1\" height=\"1\"/>") +
           "</svg>";
}

// Gives a test a tray application with an empty store, no order files and recording sinks. The
// callbacks reach data_ through the application context, so tests can read the tray's fields there
// directly. Nothing is set up in the widget table until OpenTray runs.
class WidgetTray : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        // The settings are initialised once per process, while SetUp runs for each test. The flag
        // is set after the assertion, so a failed initialisation is tried again by the next test.
        static bool platform = false;
        if (!platform) {
            ASSERT_EQ(kqx_ok, QxTestSettings_Init());
            platform = true;
        }
        // The system application's files, as its thread sees them.
        char folder[32];
        // The folder name carries the current process id, so it has to be built at run time before
        // the file system is initialised with it.
        std::snprintf(folder, sizeof(folder), "apps/%d/", static_cast<int>(Qx_Vos_GetCurrentProcessId()));
        Qx_Vfs_Init(folder, "/private/data/", nullptr, 0);
        // The stored switcher record is deleted before SwitcherStore_OnCreate. In the other order
        // the store could start from what an earlier test saved, and the test of a fresh system
        // would not see the defaults.
        tQxHandle kv = 0;
        ASSERT_EQ(kqx_ok, Qx_Kv_Open(kqx_kv_store_system, &kv));
        Qx_Kv_Delete(kv, kSwitcherStoreKey);
        Qx_Kv_Close(kv);
        SwitcherStore_OnCreate(nullptr);
        // Widget state belongs to the process and would outlast a test. After this call
        // Wgt_GetState reports kqx_insufficient_space until the tray's set-up has run, which the
        // first test checks.
        Wgt_ResetProcessState();
        desc_ = {};
        // The context is wired by hand: the descriptor states the size of the private data, and
        // slot 0 ties app_ to data_. Both are reset first, so no field carries over from the test
        // before.
        desc_.private_size = sizeof(tSwitcherAppData);
        app_ = {};
        app_.descriptor = &desc_;
        data_ = tSwitcherAppData{};
        app_.private_slots[0] = {&app_, &data_};
        g_out.clear();
        g_launches.clear();
        Wgt_SetOutSink(RecordOut);
        Wgt_SetLauncher(RecordLaunch);
        Qx_PhoneLink_ResetRecord();
        // A leftover order file would change the order in which widgets are placed or saved, and a
        // leftover version file would decide whether the migration runs. TearDown removes the same
        // three files.
        for (const char* f : {WGT_ORDER_FILE, WGT_VERSION_FILE, "/private/data/widget-tray-edit-page-order.csv"}) {
            Qx_Vfs_Remove(f);
        }
    }
    void TearDown() override {
        // The sinks are taken out first, so the resets that follow in TearDown record nothing.
        Wgt_SetOutSink(nullptr);
        Wgt_SetLauncher(nullptr);
        Wgt_ResetProcessState();
        SwitcherStore_Close(nullptr);
        for (const char* f : {WGT_ORDER_FILE, WGT_VERSION_FILE, "/private/data/widget-tray-edit-page-order.csv"}) {
            Qx_Vfs_Remove(f);
        }
        WidgetTestEnv::TearDown();
    }

    // The tray view after its preload's set-up.
    PELUview* OpenTray() {
        PELUview* v = Open("/mnt/assets/widget_tray/tray.view", TrayMarkup());
        if (v == nullptr) return nullptr;
        // As at the view's preload: its tree may still change.
        InLoop([&] {
            // The loading flag is raised just for the set-up, which moves elements about in the
            // tree. The view's coverage is updated after each change of the flag so that the two
            // agree, both while the set-up runs and afterwards.
            v->flags_b |= PELU_VIEW_LOADING;
            update_svgml_view_coverage(v);
            prv_widget_tray_init(v, &app_, 0);
            v->flags_b &= ~PELU_VIEW_LOADING;
            update_svgml_view_coverage(v);
        });
        return v;
    }
    // Sends one event to the tray's callback inside the loop and hands back its result. A null id
    // sends it with element 0, as for keys and timers. value is the first data word; data2 carries
    // a timer's value or a load's phase.
    int32_t Call(PELUview* v, const char* id, uint32_t code, int64_t value = 0, int64_t data2 = 0) {
        int32_t rc = 0;
        InLoop([&] {
            const uint32_t e = id != nullptr ? peluSearchElementById(v, id, "*") : 0;
            rc = WidgetTray_Callback(v, e, &app_, Now(), code, value, 0, data2);
        });
        return rc;
    }
    std::string Display(PELUview* v, const char* id) {
        std::string out = "<none>";
        InLoop([&] {
            char buf[16] = {};
            const uint32_t e = peluSearchElementById(v, id, "*");
            if (e != 0 && peluGetElementAttributeValue(v, e, "display", buf, sizeof(buf)) == 0) out = buf;
        });
        return out;
    }
    // Byte 0 of a row's block is its enabled flag. Writing it changes the state in memory, not the
    // stored copy.
    uint8_t Enabled(uint32_t row) { return Wgt_GetTable()[row].block[0]; }

    tQxGuiAppDescriptor desc_;
    tQxGuiAppContext app_;
    tSwitcherAppData data_;
};

// Settings areas can be looked up by name before the set-up, but enabled flags can't. A widget
// takes 33 bytes of state, one flag and then 32 bytes of settings. The weather's settings
// therefore start at 1, and those of the EDA widget, third in the state, at 2 * 33 + 1 = 67. An
// unknown or null name gives a size of 0.
TEST_F(WidgetTray, SettingsAreasAreThereBeforeTheFirstSetUpButNoWidgetIsReady) {
    uint8_t on = 9;
    EXPECT_EQ(Wgt_GetState("weather", &on), kqx_insufficient_space);
    EXPECT_EQ(Wgt_GetState("", &on), kqx_insufficient_space);
    EXPECT_EQ(Wgt_GetState("weather", nullptr), kqx_insufficient_space);
    uint8_t* p = nullptr;
    EXPECT_EQ(Wgt_GetWidgetSettings("weather", &p), 32);
    EXPECT_EQ(p, Wgt_GetStateBytes() + 1);
    EXPECT_EQ(Wgt_GetWidgetSettings("edaStressWidget", &p), 32);
    EXPECT_EQ(p, Wgt_GetStateBytes() + 67);
    EXPECT_EQ(Wgt_GetWidgetSettings("nosuch", &p), 0);
    EXPECT_EQ(Wgt_GetWidgetSettings(nullptr, &p), 0);
    EXPECT_EQ(Wgt_SetState("nosuch", 1), kqx_insufficient_space);
}

TEST_F(WidgetTray, FreshSystemStoresTheDefaultsAndRecordsThemInTheUsageRecord) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    uint8_t stored[WGT_STATE_SIZE] = {};
    ASSERT_EQ(SwitcherStore_Get(kswitcher_store_tray_state, stored, sizeof(stored)), kqx_ok);
    // Six blocks of 33 bytes fill 0 to 197, so byte 198 is the first one after them. The flags
    // checked below stand at multiples of 33.
    EXPECT_EQ(stored[198], 1);
    EXPECT_EQ(stored[0], 1);    // weather
    EXPECT_EQ(stored[33], 0);   // relax
    EXPECT_EQ(stored[66], 1);   // EDA stress
    EXPECT_EQ(stored[99], 1);   // core today
    EXPECT_EQ(stored[132], 0);  // advanced today
    EXPECT_EQ(stored[165], 0);  // today logging
    const auto usage = Usage(0);
    ASSERT_EQ(usage.size(), 1u);
    ASSERT_EQ(usage[0].length, 4u);
    EXPECT_EQ(usage[0].bytes[0], 0x35);
    uint8_t on = 0;
    EXPECT_EQ(Wgt_GetState("weather", &on), kqx_ok);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(Wgt_GetState("relaxWidget", &on), kqx_ok);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(data_.tray_view, v);
    EXPECT_EQ(data_.tray_shown, 1);
    EXPECT_STREQ(data_.tray_saved_opacity, "1");
    // The footer ends the list; without a saved order the weather comes before the today header.
    const uint32_t list = peluSearchElementById(v, "widget-tray-page", "*");
    const uint32_t last = peluGetLastChildElement(v, list, "*");
    EXPECT_STREQ(peluGetElementId(v, last), "page-footer");
    // The weather is looked up below the list and not in the whole view: its markup put it
    // outside, so a hit here proves that the set-up moved it in.
    const uint32_t weather = peluGetElementById(v, list, "weather", "*");
    ASSERT_NE(weather, 0u);
    EXPECT_STREQ(peluGetElementId(v, peluGetNextSiblingElement(v, weather, "*")), "today-core-header");
}

// Stands in for the sleep data of the today source. It succeeds with an otherwise empty record
// stamped 60 seconds before the current clock, so the data looks old at whatever time the test
// runs.
eQxStatus OldSleep(tQxTodaySleepBasic* out) {
    *out = tQxTodaySleepBasic{};
    out->sent_time = Qx_Vos_GetRtcSeconds(nullptr) - 60;
    return kqx_ok;
}

TEST_F(WidgetTray, SetUpWithoutWeatherDataAnnouncesTheCompanionsOneStepAt100Ms) {
    // The today companion is asked again when its data is over a minute old.
    tWgtTodaySource source = *Wgt_Today_DefaultSource();
    source.sleep = OldSleep;
    Wgt_Today_SetSource(&source);
    PELUview* v = OpenTray();
    // The default source is put back before the assertion. A failing ASSERT leaves the test at
    // once and would skip the reset.
    Wgt_Today_SetSource(nullptr);
    ASSERT_NE(v, nullptr);
    g_out.clear();
    // The set-up armed the announcements at 150 ms; each step re-arms at 100 ms.
    // A view timer's value comes in the event's second data word.
    for (int i = 0; i < 5; ++i) Call(v, nullptr, kWgtEvTimer, 0, static_cast<int64_t>(WGT_TIMER_COMPANIONS));
    ASSERT_EQ(g_out.size(), 4u);
    // Five timer events give four records: a start and a stop for the app ending in 0xFE, then the
    // same pair for 0xEC. The spare event shows that nothing more is sent once both companions are
    // done, and both slots end in state 2.
    const uint32_t kinds[4] = {kWgtOutStarted, kWgtOutStopped, kWgtOutStarted, kWgtOutStopped};
    const uint8_t apps[4] = {0xFE, 0xFE, 0xEC, 0xEC};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_out[i].kind, kinds[i]) << i;
        EXPECT_EQ(g_out[i].bytes[3], apps[i]) << i;
    }
    EXPECT_EQ(Wgt_GetCompanionSlots()[0].state, 2);
    EXPECT_EQ(Wgt_GetCompanionSlots()[1].state, 2);
}

// A timer's value is either a widget row or one of the tray's own constants. 6 and -1 lie outside
// the rows, and the two large values match no tray constant. The callback must return 0, send
// nothing and leave the first companion's state as it was.
TEST_F(WidgetTray, TimerValuesThatAreNoRowNorATrayValueDoNothing) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    g_out.clear();
    const uint8_t before = Wgt_GetCompanionSlots()[0].state;
    for (int64_t value : {int64_t{6}, int64_t{0xA5A5A5A6}, int64_t{0xA5A5A5A8}, int64_t{-1}}) {
        EXPECT_EQ(Call(v, nullptr, kWgtEvTimer, 0, value), 0);
    }
    EXPECT_TRUE(g_out.empty());
    EXPECT_EQ(Wgt_GetCompanionSlots()[0].state, before);
}

// Closing takes two steps: the key sets the exit reason in the application's data, and the unload
// of the list later sends it as the first byte of a usage record of subtype 1. The unload also
// clears the pointers to the view, so nothing can reach the tray after it is gone.
TEST_F(WidgetTray, CancelKeyClosesTheTrayWithExitReasonOne) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    Call(v, nullptr, kWgtEvKeyUp, peluGetKeyCode("cancel"));
    EXPECT_EQ(data_.tray_exit_reason, 1);
    // The list's unload reports the reason.
    g_out.clear();
    Call(v, "widget-tray-page", kWgtEvUnload);
    const auto usage = Usage(1);
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].bytes[0], 1);
    EXPECT_EQ(data_.tray_view, nullptr);
    EXPECT_EQ(WidgetTray_GetLoadedView(), nullptr);
}

// The tray's handle tells the observer where the tray is with the library's
// position-data words (the phase as the value, the record's size and then the
// record), and the clock of the view below follows the tray: fully up (0) it is
// a whole screen above, half way it is half a screen above.
TEST_F(WidgetTray, TrayObserverMovesTheClockBelowWithTheTraysPosition) {
    // This view is opened before the tray, which makes it the tray's previous view. The observer
    // moves the clock in that view.
    PELUview* below = Open("/mnt/assets/widget_tray/below.view",
                           "<svg id=\"below\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                           "<rect id=\"clock\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"/></svg>");
    ASSERT_NE(below, nullptr);
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    // The clock's y is the tray's position less the screen height: 168 - 336 = -168, 0 - 336 =
    // -336 and 336 - 336 = 0. The last case also shows that the clock comes back down after it has
    // been moved away.
    struct Case {
        int32_t position;
        const char* clock_y;
    } cases[] = {{168, "-168"}, {0, "-336"}, {336, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        std::string y = "<none>";
        InLoop([&] {
            ASSERT_EQ(peluGetPreviousView(v), below);
            const uint32_t observer = peluSearchElementById(v, "tray-observer-widget-tray", "*");
            ASSERT_NE(observer, 0u);
            // The record holds the tag, the position and the full extent of 336. Its address
            // travels in the second data word as an integer, so it has to stay alive until the
            // callback returns; here it does, as the call is made directly.
            const PELUpositionData record = {PELU_POSITION_DATA_TAG, c.position, 336};
            WidgetTray_Callback(v, observer, &app_, Now(), kWgtEvPositionObserver, 3, sizeof(record),
                                static_cast<int64_t>(reinterpret_cast<intptr_t>(&record)));
            char buf[16] = {};
            if (peluGetElementAttributeValue(below, peluSearchElementById(below, "clock", "*"), "y", buf,
                                             sizeof(buf)) == 0) {
                y = buf;
            }
        });
        EXPECT_EQ(y, c.clock_y);
    }
}

TEST_F(WidgetTray, EmptyStateShowsOnlyWhileNoWidgetIsEnabled) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    Call(v, "widget-tray-page", kWgtEvLoad);
    EXPECT_EQ(Display(v, "empty-state"), "none");
    EXPECT_EQ(WidgetTray_GetLoadedView(), v);
    // The flags are cleared behind the tray's back, so the empty state isn't updated until the
    // list's next load event works it out again.
    for (uint32_t row = 0; row < WGT_WIDGET_COUNT; ++row) Wgt_GetTable()[row].block[0] = 0;
    Call(v, "widget-tray-page", kWgtEvLoad);
    EXPECT_EQ(Display(v, "empty-state"), "inline");
}

// The load event's second data word is its phase. Phase 1 leaves the display alone although the
// flag is already on, and phase 2 applies the flag. A reload applies it without a phase, here with
// tray_open set.
TEST_F(WidgetTray, WidgetElementsFollowTheirEnabledFlagAtLoadPhaseTwoAndReload) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    Wgt_GetTable()[kWgtRowRelax].block[0] = 1;
    Call(v, "relaxWidget", kWgtEvLoad, 0, 1);
    EXPECT_EQ(Display(v, "relaxWidget"), "none");  // not in phase 2
    Call(v, "relaxWidget", kWgtEvLoad, 0, 2);
    EXPECT_EQ(Display(v, "relaxWidget"), "inline");
    Wgt_GetTable()[kWgtRowRelax].block[0] = 0;
    data_.tray_open = 1;
    Call(v, "relaxWidget", kWgtEvReload);
    EXPECT_EQ(Display(v, "relaxWidget"), "none");
}

// ---- the edit view ----
class WidgetTrayEdit : public WidgetTray {
protected:
    // Builds the edit view from the widget table, so each row has an entry in the list and a
    // hidden footer named after it with "_footer" added. The callback finds a widget by these ids,
    // and they have to follow the table's spelling.
    PELUview* OpenEdit(PELUview* tray) {
        std::string inner;
        for (uint32_t i = 0; i < WGT_WIDGET_COUNT; ++i) {
            const std::string id = Wgt_GetTable()[i].id;
            inner += Item(id, "<rect id=\"settings-button\" width=\"1\" height=\"1\"/>");
        }
        std::string footers;
        for (uint32_t i = 0; i < WGT_WIDGET_COUNT; ++i) {
            footers += "<svg id=\"" + std::string(Wgt_GetTable()[i].id) +
                       "_footer\" display=\"none\"><rect id=\"add-button\" width=\"1\" height=\"1\"/></svg>";
        }
        return Open("/mnt/assets/widget_tray/edit.view",
                    "<svg id=\"widget-edit-svg\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                    "<svg id=\"widget-tray-edit-page\" type=\"tile-list\" system-events=\"all\" pointer-events=\"all\" "
                    "data-size=\"352\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">" +
                        inner + "</svg><text id=\"non-active-title\" display=\"none\"/>" + footers + "</svg>",
                    PELU_BUILD_INITIAL, tray);
    }
    // An event of the element id (below parent when given; none for null).
    int32_t Edit(PELUview* v, const char* id, uint32_t code, int64_t value = 0, const char* parent = nullptr) {
        int32_t rc = 0;
        InLoop([&] {
            uint32_t e = 0;
            if (id != nullptr && parent != nullptr) {
                // "add-button" and "settings-button" occur once per widget, so the id alone is
                // ambiguous. The search is therefore limited to the children of the named parent.
                e = peluGetElementById(v, peluSearchElementById(v, parent, "*"), id, "*");
            } else if (id != nullptr) {
                e = peluSearchElementById(v, id, "*");
            }
            rc = WidgetTray_EditCallback(v, e, &app_, Now(), code, value, 0, 0);
        });
        return rc;
    }
};

// Without a stored edit order, the two fixed entries page-clock and ftu-tile come first and the
// widgets follow. The core today widget is written as the page ids set here, in its place after
// the weather. Relax is written although it is off. This order differs from that of the state
// bytes, where relax and EDA stress come before the today blocks, so a row number can't be used as
// a state offset.
TEST_F(WidgetTrayEdit, DoneWithoutAStoredEditOrderWritesTheTableOrder) {
    PELUview* tray = OpenTray();
    ASSERT_NE(tray, nullptr);
    Call(tray, "widget-tray-page", kWgtEvLoad);
    Wgt_SetPageIds("todayCoreWidget", "today-core-header,core-empty-state,steps-tile");
    PELUview* edit = OpenEdit(tray);
    ASSERT_NE(edit, nullptr);
    InLoop([&] { prv_reestablish_main_page_order(edit); });
    EXPECT_EQ(GetFile(WGT_ORDER_FILE),
              "page-clock,ftu-tile,weather,today-core-header,core-empty-state,steps-tile,today-advanced-header,"
              "advanced-empty-state,heart-rate-tile,hourly-activity-tile,exercise-tile,food-tile,sleep-tile,"
              "vantrel-tile,readiness-tile,today-logging-header,logging-empty-state,water-tile,weight-tile,"
              "relaxWidget,edaStressWidget");
}

// Just the widgets named in the stored order are written, behind the two fixed entries: "bogus"
// matches no row and is dropped, and widgets that the file leaves out aren't added at the end.
TEST_F(WidgetTrayEdit, StoredEditOrderIsFollowedAndUnknownIdsAreSkipped) {
    PELUview* tray = OpenTray();
    ASSERT_NE(tray, nullptr);
    Call(tray, "widget-tray-page", kWgtEvLoad);
    PutFile("/private/data/widget-tray-edit-page-order.csv", "relaxWidget,bogus,weather");
    PELUview* edit = OpenEdit(tray);
    ASSERT_NE(edit, nullptr);
    InLoop([&] { prv_reestablish_main_page_order(edit); });
    EXPECT_EQ(GetFile(WGT_ORDER_FILE), "page-clock,ftu-tile,relaxWidget,weather");
}

// A widget is shown in one of two places: its list entry while it is on, its footer while it is
// off. With the defaults the weather is on and relax is off, and since some widgets are off, the
// title above the footers is shown too.
TEST_F(WidgetTrayEdit, SvgLoadShowsEnabledWidgetsAndFootersOfDisabledOnes) {
    PELUview* tray = OpenTray();
    ASSERT_NE(tray, nullptr);
    PELUview* edit = OpenEdit(tray);
    ASSERT_NE(edit, nullptr);
    Edit(edit, "widget-edit-svg", kWgtEvLoad);
    EXPECT_EQ(Display(edit, "weather"), "inline");
    EXPECT_EQ(Display(edit, "weather_footer"), "none");
    EXPECT_EQ(Display(edit, "relaxWidget"), "none");
    EXPECT_EQ(Display(edit, "relaxWidget_footer"), "inline");
    EXPECT_EQ(Display(edit, "non-active-title"), "inline");
    // "add-button" in a footer switches its widget on ("relaxWidget_footer" names "relaxWidget").
    Edit(edit, "add-button", kWgtEvActivate, 0, "relaxWidget_footer");
    EXPECT_EQ(Enabled(kWgtRowRelax), 1);
}

TEST_F(WidgetTrayEdit, CancelKeyInTheEditViewSavesAndReturnsToTheClock) {
    PELUview* tray = OpenTray();
    ASSERT_NE(tray, nullptr);
    PELUview* edit = OpenEdit(tray);
    ASSERT_NE(edit, nullptr);
    Wgt_GetTable()[kWgtRowRelax].block[0] = 1;  // in memory only until a save
    // The 0 is a null pointer for the id, so the key arrives with element 0. Reason 2 tells this
    // exit from the tray's own cancel, which sets 1.
    Edit(edit, 0, kWgtEvKeyUp, peluGetKeyCode("cancel"));
    EXPECT_EQ(data_.tray_exit_reason, 2);
    uint8_t stored[WGT_STATE_SIZE] = {};
    ASSERT_EQ(SwitcherStore_Get(kswitcher_store_tray_state, stored, sizeof(stored)), kqx_ok);
    // Byte 33 is relax's flag, the start of the second 33-byte block. It was set just in memory
    // above, so finding it here shows that the cancel key saved the state.
    EXPECT_EQ(stored[33], 1);
}

// ---- the order-file migration ----
TEST(WidgetTrayMigration, OrderLines) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"page-clock,ftu-tile,today-advanced-header,heart-rate-tile,relaxWidget",
         "page-clock,ftu-tile,today-advanced-header,heart-rate-tile,readiness-tile,relaxWidget"},
        {"page-clock,today-advanced-header,food-tile,sleep-tile",
         "page-clock,today-advanced-header,food-tile,sleep-tile,readiness-tile"},
        {"page-clock,today-advanced-header,sleep-tile,readiness-tile,weather",
         "page-clock,today-advanced-header,sleep-tile,readiness-tile,weather"},
        {"page-clock,heart-rate-tile,weather", "page-clock,heart-rate-tile,weather"},  // no header: untouched
    };
    for (const Case& c : cases) {
        char line[1001] = {};
        std::snprintf(line, sizeof(line), "%s", c.in);
        EXPECT_EQ(WidgetTray_MigrateOrderLine(line, sizeof(line)), std::strcmp(c.in, c.out) != 0) << c.in;
        EXPECT_STREQ(line, c.out);
    }
    // A line that would pass 999 characters stays.
    std::string longline = "today-advanced-header,";
    while (longline.size() < 990) longline += "sleep-tile,";
    longline += "weather";
    char line[1001] = {};
    std::snprintf(line, sizeof(line), "%s", longline.c_str());
    EXPECT_FALSE(WidgetTray_MigrateOrderLine(line, sizeof(line)));
    EXPECT_EQ(std::string(line), longline);
}

// The version file decides what happens. When it is missing it is created empty, when it is empty
// nothing is done, a byte 0 runs the migration and becomes 1, and a byte 1 stops later runs.
TEST_F(WidgetTray, MigrationRunsOnceFromVersionByteZero) {
    WidgetTray_OnCreate();  // no version file: created empty, nothing migrated
    EXPECT_EQ(GetFile(WGT_VERSION_FILE), "");
    const std::string old_line = "page-clock,ftu-tile,today-advanced-header,heart-rate-tile,relaxWidget";
    PutFile(WGT_ORDER_FILE, old_line);
    WidgetTray_OnCreate();  // an empty version file reads nothing: unchanged
    EXPECT_EQ(GetFile(WGT_ORDER_FILE), old_line);
    // The length is given because a plain "\0" literal would turn into an empty string, and the
    // file would be empty instead of holding one zero byte.
    PutFile(WGT_VERSION_FILE, std::string(1, '\0'));
    WidgetTray_OnCreate();
    const std::string migrated = "page-clock,ftu-tile,today-advanced-header,heart-rate-tile,readiness-tile,relaxWidget";
    EXPECT_EQ(GetFile(WGT_ORDER_FILE), migrated);
    EXPECT_EQ(GetFile(WGT_VERSION_FILE), std::string(1, '\1'));
    // The old line is put back so that a second migration would show: it would add readiness-tile
    // again.
    PutFile(WGT_ORDER_FILE, old_line);
    WidgetTray_OnCreate();  // version 1: left alone
    EXPECT_EQ(GetFile(WGT_ORDER_FILE), old_line);
}

TEST_F(WidgetTray, IconPathOfAnUnknownAppOrIntoNoBufferIsUnavailable) {
    // The first four bytes give the app id 0x00009999, which no installed app has here.
    uint8_t unknown[16] = {0x00, 0x00, 0x99, 0x99, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0x5c, 0x0a, 0x93};
    char buffer[WGT_ICON_PATH_SIZE];
    EXPECT_EQ(Wgt_GetAppIconPath(unknown, buffer), kqx_object_unavailable);
    EXPECT_EQ(Wgt_GetAppIconPath(unknown, nullptr), kqx_object_unavailable);
}

// ---- EDA stress and relax ----
TEST_F(WidgetTray, EdaEntriesLaunchTheScanAppInTheirModeAndRelaxStartsWithoutArgument) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    struct Case {
        const char* activated;
        const char* argument;
    };
    // The guided button and the tile itself both start mode 2, and the quick button mode 1. The
    // mode goes to the app as text and into the usage record as a number, so "2" is compared as
    // '2' - '0' = 2. The record's first byte is 2 for EDA stress and 3 for relax.
    const Case cases[] = {{"guided-button", "2"}, {"tile-button", "2"}, {"quick-button", "1"}};
    for (const Case& c : cases) {
        g_out.clear();
        g_launches.clear();
        Call(v, c.activated, kWgtEvActivate);
        ASSERT_EQ(g_launches.size(), 1u) << c.activated;
        EXPECT_EQ(g_launches[0].app_id, 0x1416u);
        EXPECT_EQ(g_launches[0].argument, c.argument);
        const auto usage = Usage(2);
        ASSERT_EQ(usage.size(), 1u);
        EXPECT_EQ(usage[0].bytes[0], 2);
        EXPECT_EQ(usage[0].bytes[1], c.argument[0] - '0');
    }
    // Relax is off: nothing; once on, {3, 0} and the relax app without argument.
    g_launches.clear();
    Call(v, "relax-button", kWgtEvActivate);
    EXPECT_TRUE(g_launches.empty());
    ASSERT_EQ(Wgt_SetState("relaxWidget", 1), kqx_ok);
    // Cleared after the widget is switched on, so that the single usage record counted below
    // belongs to the second press.
    g_out.clear();
    Call(v, "relax-button", kWgtEvActivate);
    ASSERT_EQ(g_launches.size(), 1u);
    EXPECT_EQ(g_launches[0].app_id, 0x13FCu);
    EXPECT_FALSE(g_launches[0].has_argument);
    const auto usage = Usage(2);
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].bytes[0], 3);
    EXPECT_EQ(usage[0].bytes[1], 0);
}

class WidgetTrayEdaSettings : public WidgetTray {
protected:
    PELUview* OpenSettings(PELUview* tray) {
        return Open("/mnt/assets/widget_tray/eda.view",
                    "<svg id=\"eda-stress-settings-view\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                    "<svg id=\"quick\" display=\"inline\"><rect id=\"remove-button\"/></svg>"
                    "<svg id=\"guided\" display=\"none\"><rect id=\"remove-button\"/><rect id=\"add-button\"/></svg>"
                    "<svg id=\"quick_footer\" display=\"none\"><rect id=\"add-button\"/></svg>"
                    "<svg id=\"guided_footer\" display=\"inline\"><rect id=\"add-button\"/></svg>"
                    "<svg id=\"oddity\"><rect id=\"add-button\"/></svg>"
                    "<text id=\"non-active-title\" display=\"none\"/><text id=\"active-section-sub\" display=\"none\"/>"
                    "</svg>",
                    PELU_BUILD_INITIAL, tray);
    }
    int32_t Button(PELUview* v, const char* parent, const char* button) {
        int32_t rc = 0;
        InLoop([&] {
            const uint32_t p = peluSearchElementById(v, parent, "*");
            const uint32_t e = peluGetElementById(v, p, button, "*");
            rc = Wgt_EdaStressSettingsCallback(v, e, &app_, Now(), kWgtEvActivate, 0, 0, 0);
        });
        return rc;
    }
    // The byte of enabled EDA entries, at 71: the block starts at 66, its flag takes one byte and
    // the marker at the start of the settings takes four. Bit 0 is quick and bit 1 is guided.
    uint8_t Mask() { return Wgt_GetStateBytes()[66 + 1 + 4]; }
};

TEST_F(WidgetTrayEdaSettings, AddButtonsTakeTheParentIdUpToItsUnderscore) {
    PELUview* tray = OpenTray();
    ASSERT_NE(tray, nullptr);
    PELUview* s = OpenSettings(tray);
    ASSERT_NE(s, nullptr);
    // The mask starts at 1, quick alone. Adding guided gives 1 + 2 = 3 and removing it gives 1
    // again; the unknown parent changes nothing.
    EXPECT_EQ(Mask(), 1);
    EXPECT_EQ(Button(s, "guided_footer", "add-button"), 0);
    EXPECT_EQ(Mask(), 3);
    EXPECT_EQ(Button(s, "guided", "remove-button"), 0);
    EXPECT_EQ(Mask(), 1);
    Button(s, "oddity", "add-button");  // names no entry
    EXPECT_EQ(Mask(), 1);
    EXPECT_EQ(Button(s, "guided", "add-button"), 0);  // a parent id without "_": the whole id
    EXPECT_EQ(Mask(), 3);
    // A reset keeps "guided".
    EXPECT_EQ(Wgt_ResetEdaStress(), kqx_ok);
    EXPECT_EQ(Mask(), 3);
    uint32_t marker = 0;
    // Offset 67 isn't aligned for a 32-bit word, so the marker is copied out instead of being read
    // through a cast pointer.
    std::memcpy(&marker, Wgt_GetStateBytes() + 67, sizeof(marker));
    EXPECT_EQ(marker, WGT_SETTINGS_MAGIC);
}

TEST_F(WidgetTrayEdaSettings, RemovingBothEntriesTurnsTheWidgetOffAtItsNextLoad) {
    PELUview* tray = OpenTray();
    ASSERT_NE(tray, nullptr);
    PELUview* s = OpenSettings(tray);
    ASSERT_NE(s, nullptr);
    // Guided is off by default, so removing quick is enough to bring the mask from 1 to 0.
    EXPECT_EQ(Button(s, "quick", "remove-button"), 0);
    EXPECT_EQ(Mask(), 0);
    uint8_t on = 0;
    EXPECT_EQ(Wgt_GetState("edaStressWidget", &on), kqx_ok);
    // An empty mask doesn't switch the widget off by itself. The flag stays 1 until phase 2 of the
    // widget's load in the tray notices it, and the reload afterwards hides the element.
    EXPECT_EQ(on, 1);
    Call(tray, "edaStressWidget", kWgtEvLoad, 0, 2);
    EXPECT_EQ(Wgt_GetState("edaStressWidget", &on), kqx_ok);
    EXPECT_EQ(on, 0);
    data_.tray_open = 1;
    Call(tray, "edaStressWidget", kWgtEvReload);
    EXPECT_EQ(Display(tray, "edaStressWidget"), "none");
    // The buttons act only while the widget is on.
    EXPECT_EQ(Button(s, "quick_footer", "add-button"), 0);
    // The button still answers 0, so the unchanged mask is what shows that the press was ignored.
    EXPECT_EQ(Mask(), 0);
}

TEST_F(WidgetTray, SettingsViewsSwitchTheirWidgetAndTheWeatherModeIsChosenByRadio) {
    PELUview* tray = OpenTray();
    ASSERT_NE(tray, nullptr);
    PELUview* s = Open("/mnt/assets/widget_tray/weather_settings.view",
                       "<svg id=\"weather-settings-view\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                       "<svg id=\"main-switch\" value=\"0\"/><svg id=\"settings-list\"/>"
                       "<svg id=\"radio-dont-display\" value=\"0\"/><svg id=\"radio-hourly-forecast\" value=\"0\"/>"
                       "<svg id=\"radio-multi-location\" value=\"0\"/></svg>",
                       PELU_BUILD_INITIAL, tray);
    ASSERT_NE(s, nullptr);
    // Sends a settings event to the element with this id, inside the loop like the other helpers.
    auto send = [&](const char* id, uint32_t code) {
        InLoop([&] { Wgt_WeatherSettingsCallback(s, peluSearchElementById(s, id, "*"), &app_, Now(), code, 0, 0, 0); });
    };
    uint8_t stored[WGT_STATE_SIZE] = {};
    send("main-switch", kWgtEvUnselect);
    ASSERT_EQ(SwitcherStore_Get(kswitcher_store_tray_state, stored, sizeof(stored)), kqx_ok);
    EXPECT_EQ(stored[0], 0);  // saved at once
    send("main-switch", kWgtEvSelect);
    EXPECT_EQ(Enabled(kWgtRowWeather), 1);
    struct Case {
        const char* radio;
        uint32_t mode;
    };
    // Mode 3 is tried last. It is also what a reset leaves, so choosing it after mode 2 proves
    // that the radio really changed the mode.
    for (const Case& c :
         {Case{"radio-hourly-forecast", 1}, Case{"radio-multi-location", 2}, Case{"radio-dont-display", 3}}) {
        send(c.radio, kWgtEvSelect);
        EXPECT_EQ(Wgt_Weather_GetMode(), c.mode) << c.radio;
    }
}

// ---- weather ----
TEST(WeatherWidget, TilesShownByPermissionsAgeAndMode) {
    struct Case {
        const char* name;
        uint32_t locations;
        int32_t bits;
        eQxStatus status;
        int32_t age;
        uint32_t mode;
        // permissions, empty, primary, second, third, hourly, last sync, needs sync
        bool want[8];
    };
    // Bits 7 grant what is needed, while 3 lacks one bit and shows the permissions tile alone. Age
    // then adds to the picture: at 25 minutes just the weather shows, at 300 the last sync and the
    // need to sync join it, and at 800 the empty tile replaces the weather. Mode 2 shows one tile
    // per location up to three, and mode 1 adds the hourly tile. The first case has no data at
    // all, yet asks for a sync and not for permissions.
    const Case cases[] = {
        {"no file, no location", 0, -1, kqx_error, -1, 3, {0, 1, 0, 0, 0, 0, 0, 1}},
        {"permissions missing", 1, 3, kqx_ok, 10, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"25 minutes", 1, 7, kqx_ok, 25, 3, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"300 minutes", 1, 7, kqx_ok, 300, 3, {0, 0, 1, 0, 0, 0, 1, 1}},
        {"800 minutes", 1, 7, kqx_ok, 800, 3, {0, 1, 0, 0, 0, 0, 1, 1}},
        {"two locations", 2, 7, kqx_ok, 25, 2, {0, 0, 1, 1, 0, 0, 0, 0}},
        {"three locations", 3, 7, kqx_ok, 25, 2, {0, 0, 1, 1, 1, 0, 0, 0}},
        {"hourly", 1, 7, kqx_ok, 100, 1, {0, 0, 1, 0, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        const tWgtWeatherTiles t = Wgt_Weather_Derive(c.locations, c.bits, c.status, c.age, c.mode);
        // The order has to match that of want, since the two are compared by index and a failure
        // names the tile by its number.
        const bool got[8] = {t.permissions, t.empty, t.primary, t.second, t.third, t.hourly, t.last_sync, t.needs_sync};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], c.want[i]) << c.name << " tile " << i;
    }
}

TEST(WeatherWidget, TimeAgoUnitsAndHourlySteps) {
    struct Case {
        int32_t minutes, number;
        uint32_t unit;
    };
    // A larger unit is used only once its limit is passed: 60 stays 60 minutes, while 61 / 60
    // gives 1 hour. In the same way 1440 / 60 gives 24 hours, and 1441 / 1440 gives 1 day.
    // Whole-number division drops the rest.
    for (const Case& c : {Case{60, 60, 0}, Case{61, 1, 1}, Case{1440, 24, 1}, Case{1441, 1, 2}}) {
        int32_t n = 0;
        uint32_t unit = 9;
        Wgt_Weather_TimeAgoParts(c.minutes, &n, &unit);
        EXPECT_EQ(n, c.number) << c.minutes;
        EXPECT_EQ(unit, c.unit) << c.minutes;
    }
    // The next full hour at 22:10 is 23 of day 0; the rest come from day 1, as does the sun tile.
    uint32_t days[5], hours[5], after = 9;
    Wgt_Weather_HourlySteps(0, 23, days, hours, &after);
    // Hours run on from the first one and wrap at 24, and the day goes up with the wrap: 23 of day
    // 0 is followed by 24 - 24 = 0 of day 1.
    const uint32_t want_hours[5] = {23, 0, 1, 2, 3};
    const uint32_t want_days[5] = {0, 1, 1, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(hours[i], want_hours[i]);
        EXPECT_EQ(days[i], want_days[i]);
    }
    EXPECT_EQ(after, 1u);
}

TEST_F(WidgetTray, WeatherTapOpensThePermissionsPageAndResetChoosesNeitherMode) {
    PELUview* v = OpenTray();
    ASSERT_NE(v, nullptr);
    Call(v, "deeplink-button", kWgtEvActivate);
    // SetUp clears the phone link's record, so a count of 1 means that this tap sent exactly one
    // link.
    EXPECT_EQ(Qx_PhoneLink_SentCount(), 1u);
    EXPECT_STREQ(Qx_PhoneLink_LastDeepLink(),
                 "//gallery?path=/APP/000013fe-0000-4000-8000-0000005c0a93/permissions?directLink=true");
    EXPECT_EQ(Qx_PhoneLink_OpenDeepLink(3), 1);
    const uint32_t one = 1;
    // The mode is the first 32-bit word of the weather's settings, which start at the odd offset
    // 1, hence memcpy. Mode 1 is set first so that the reset has something to change.
    std::memcpy(Wgt_GetStateBytes() + 1, &one, sizeof(one));
    EXPECT_EQ(Wgt_Weather_GetMode(), 1u);
    EXPECT_EQ(Wgt_ResetWeather(), kqx_ok);
    EXPECT_EQ(Wgt_Weather_GetMode(), 3u);
    uint32_t raw = 0;
    std::memcpy(&raw, Wgt_GetStateBytes() + 1, sizeof(raw));
    // The reset writes 3 into the state itself; it isn't a value that Wgt_Weather_GetMode puts in
    // place of an empty word.
    EXPECT_EQ(raw, 3u);
}

}  // namespace
