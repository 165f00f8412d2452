// The quick settings views in a headless UI context: the toggles and their
// system settings, what sleep mode and a low battery forbid, the brightness
// levels, the volume animations, the first-use view and its 2-byte file.
#include "products/common/src/qx_apps/switcher/quick_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/switcher/switcher_screens.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "tests/support/qx_test_settings.h"
#include "tests/support/qx_test_string_table.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

constexpr uint32_t kLoad = 8, kUnload = 9, kMouseDown = 13, kActivate = 45, kSelect = 46, kUnselect = 47;

// SetUp gives each id the text "t" followed by the id, so an expected "t138134606" proves which
// string was chosen without depending on real wording. An id that a test expects has to be listed
// here.
const uint32_t kTextIds[] = {138134606,  650003634, 860012879, 348839075,  209731539, 942179736, 937289169, 738682421,
                             668245776,  358321789, 543580502, 405904249,  254829900, 418588245, 937245628, 752198426,
                             1048471674, 621380301, 997744119, 1035582120, 210096982, 499500978, 77777770,  278598802};

// Records keep the value they are given (the test's stand-in for image frames and toggles).
int32_t prv_value_keeper(PELUview* view, int32_t, int32_t element, int64_t, uint32_t code, int64_t, int64_t,
                         int64_t second) {
    // The value lives in the element's own "value" attribute, so the keeper needs no state and
    // works for every recorder in any view.
    const uint32_t h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    const PELUattributeHandle value = peluGetAttribute(view, h, "value");
    if (code == kpelu_ev_setvalue) {
        peluSetIntAttributeValue(view, h, value, static_cast<int32_t>(second));
    } else if (code == kpelu_ev_getvalue && second != 0) {
        // On a read, the last argument carries the address of an int32_t instead of a value, hence
        // the test against 0 and the cast back to a pointer.
        peluGetIntAttributeValue(view, h, value, reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)));
    }
    return 0;
}

// Builds one recorder element with value 0. The inner markup nests children inside it, which is
// how a button gets its animations and the screen wake toggle its "image".
std::string Rec(const char* id, const std::string& inner = "") {
    return std::string("<svg id=\"") + id +
           "\" type=\"test-recorder\" system-events=\"all\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" value=\"0\">" +
           inner + "</svg>";
}
// The animation starts on a named event rather than at a time, so a changed begin time shows that
// the handler sent that event.
std::string Anim(const char* id, const char* begin) {
    return std::string("<animate id=\"") + id + "\" attributeName=\"x\" from=\"0\" to=\"5\" begin=\"" + begin +
           "\" dur=\"1s\"/>";
}
std::string Text(const char* id) {
    return std::string("<text id=\"") + id +
           "\" type=\"test-recorder\" system-events=\"all\" text-length=\"40\" x=\"0\" y=\"20\">-</text>";
}

// The toggles sit directly under the root, but the screen wake picture is a child, so its frame is
// read from "image" and not from the toggle.
const std::string kTray = "<svg id=\"quick-settings\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">" + Rec("qs-dnd") +
                          Rec("qs-sleepmode") + Rec("qs-aod") + Rec("qs-screenwake", Rec("image")) +
                          Rec("qs-brightness") + Rec("qs-volume") + "</svg>";
const std::string kBrightness =
    "<svg id=\"quick-settings-brightness\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">" + Text("copy") +
    Rec("qs-brightness-level-indicator") + Rec("qs-brightness-level-image") +
    Rec("qs-brightness-down-button", Anim("down-enable", "enable") + Anim("down-disable", "disable")) +
    Rec("qs-brightness-up-button", Anim("up-enable", "enable") + Anim("up-disable", "disable")) + "</svg>";
const std::string kFirstUse =
    "<svg id=\"quick-settings-first-time-view\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">" + Text("header") +
    Text("copy") + Rec("qs-ftu-image") + "</svg>";
// Without restore the view lacks "qs-restore", the one difference the volume test uses to see when
// the level animation runs.
std::string Volume(bool restore) {
    return "<svg id=\"quick-settings-volume\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">" + Text("header") +
           Text("copy") +
           Rec("qs-volume-level-image", Anim("level-forward", "forward") + Anim("level-backward", "backward")) +
           Rec("qs-up", Anim("up-custom", "custom")) + Rec("qs-down", Anim("down-custom", "custom")) +
           (restore ? Rec("qs-restore") : std::string()) + Rec("qs-volume-down-button") + Rec("qs-volume-up-button") +
           "</svg>";
}

class QuickSettings : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        // The settings store is set up once for the whole test process, so stored values outlive a
        // test. That is why the ones the tests rely on are written again further down.
        static bool platform = false;
        if (!platform) {
            ASSERT_EQ(kqx_ok, QxTestSettings_Init());
            platform = true;
        }
        // Comes after the base SetUp and before any view is opened, so the recorders keep values
        // from the start.
        widget_action() = prv_value_keeper;
        // The switcher's views see the library's public event codes.
        glueSetFlag(ctx_, PELU_OPT_PUBLIC_EVENTS, 1);
        ASSERT_EQ(kqx_ok, Qx_Vfs_Init("apps/7/", "/mnt/assets/", nullptr, 0));
        // A file left by an earlier test would make the first use look as if it had already
        // happened.
        Qx_Vfs_Remove(kQuickSettingsFirstUseFile);
        // The fixture owns a copy of the descriptor, and app_ points to it. The descriptor and the
        // UI context are filled in before the private data is attached, and data_ is fetched only
        // after that.
        descriptor_ = *Switcher_GetAppDescriptor();
        app_ = tQxGuiAppContext{};
        app_.descriptor = &descriptor_;
        app_.glue = ctx_;
        ASSERT_EQ(kqx_ok, Qx_Gui_App_AttachPrivateData(&app_, &app_, descriptor_.private_size));
        data_ = Switcher_Main_GetAppData(&app_);
        *data_ = tSwitcherAppData{};
        std::vector<QxTestString> strings;
        for (uint32_t id : kTextIds) strings.push_back({"", id, "t" + std::to_string(id), 0});
        table_ = QxTest_BuildStringTable(strings);
        // The app keeps a bare pointer into table_, so the vector is a member and must not be
        // resized while the context is in use.
        app_.host.language_block = table_.data();
        glueSetApplicationContext(ctx_, &app_);
        Markup(kQuickSettingsFirstUseView, kFirstUse);
        Markup(kQuickSettingsBrightnessView, kBrightness);
        Markup(kQuickSettingsVolumeView, Volume(true));
        // The baseline forbids nothing: battery 80, sleep mode off. A test for a restriction
        // changes just the value it needs.
        ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(80));
        Setting(kqx_system_setting_sleepmode_enabled, 0);
        Setting(kqx_system_setting_dnd_enabled, 0);
        Setting(kqx_system_setting_backlight, 2);
        tray_ = Open("/mnt/assets/qs/tray.view", kTray, PELU_BUILD_INITIAL);
        ASSERT_NE(tray_, nullptr);
    }
    void TearDown() override {
        // The context is detached from the app before the private data is released, so nothing
        // that looks the app up through it can reach freed data.
        glueSetApplicationContext(ctx_, nullptr);
        Qx_Gui_App_ReleasePrivateData(&app_);
        Qx_Vfs_Remove(kQuickSettingsFirstUseFile);
        WidgetTestEnv::TearDown();
    }
    void Setting(uint32_t id, uint32_t word0) {
        // Reads the stored record first and replaces word 0 only, so the other words of a longer
        // record survive the write.
        uint32_t words[10] = {};
        (void)QxSystemSettings_Get(id, words, sizeof(words));
        words[0] = word0;
        // The record sizes are 20 bytes for sleep mode, 40 for the always-on display and 4 for the
        // others. Word must use the same sizes, and the ten-word buffer fits the largest.
        const uint32_t size = id == kqx_system_setting_sleepmode_enabled ? 20
                              : id == kqx_system_setting_aod_enabled     ? 40
                                                                         : 4;
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(id, words, size));
    }
    uint32_t Word(uint32_t id, uint32_t index) {
        uint32_t words[10] = {};
        const uint32_t size = id == kqx_system_setting_sleepmode_enabled ? 20
                              : id == kqx_system_setting_aod_enabled     ? 40
                                                                         : 4;
        EXPECT_EQ(kqx_ok, QxSystemSettings_Get(id, words, size));
        // Words past the record's size stay 0 from the initialiser, so an index is meaningful only
        // inside it: 0 to 9 for the always-on display, 0 alone for a one-word setting.
        return words[index];
    }
    uint32_t Handle(PELUview* v, const char* id) {
        const PELUelementOffset off = Find(v, id);
        // A missing element is reported with its id here, which points to the markup instead of to
        // a later odd value.
        EXPECT_NE(off, PELUundefined) << id;
        return create_temporary_xml_elem_handle(v, static_cast<uint32_t>(off));
    }
    int32_t Event(PELUappViewCallback callback, PELUview* v, const char* id, uint32_t code, int64_t value = 0,
                  int64_t second = 2) {
        int32_t rc = 0;
        // Calls the handler directly inside the UI loop, without passing through the widget. A
        // null id gives element 0. The widget therefore does not change its own value, and tests
        // that need a toggled state call SetValue first.
        InLoop([&] { rc = callback(v, id != nullptr ? Handle(v, id) : 0, &app_, Now(), code, value, 0, second); });
        return rc;
    }
    int32_t Tray(const char* id, uint32_t code, int64_t value = 0) {
        return Event(Switcher_QuickSettings_Callback, tray_, id, code, value);
    }
    int32_t Value(PELUview* v, const char* id) {
        // Starts at -1 so that a read that stores nothing cannot pass for a toggle that is off.
        int32_t value = -1;
        InLoop([&] { EXPECT_EQ(0, peluGetWidgetValue(v, Handle(v, id), &value)); });
        return value;
    }
    void SetValue(PELUview* v, const char* id, int32_t value) {
        InLoop([&] { EXPECT_EQ(0, peluSetWidgetValue(v, Handle(v, id), value, 0)); });
    }
    std::string TextOf(PELUview* v, const char* id) {
        char text[64] = {};
        InLoop([&] { (void)peluGetWidgetText(v, Handle(v, id), nullptr, nullptr, text, sizeof(text)); });
        return text;
    }
    int64_t Begun(PELUview* v, const char* id) {
        int64_t begin = 0;
        // Copies the eight bytes at offset 24 of the animation's record, using memcpy because the
        // offset need not be aligned for an int64_t. Tests only compare the result before and
        // after an event, and move the clock with Advance in between so that a restart gives a
        // different number.
        std::memcpy(&begin, get_svgml_elem(v, Find(v, id), 0) + 24, 8);
        return begin;
    }
    // The open view whose root has this id, or null.
    PELUview* ViewOf(const char* root_id) {
        PELUview* found = nullptr;
        InLoop([&] {
            for (PELUview* v = pelu_first_view(ctx_); v != nullptr && found == nullptr; v = peluGetNextView(v)) {
                const char* id = peluGetViewId(v);
                // Views with state bit 4 set are passed over even if their id matches, so a null
                // result means that no view without that bit has this root.
                if (id != nullptr && std::strcmp(id, root_id) == 0 && (peluGetViewState(v) & (1u << 4)) == 0) {
                    found = v;
                }
            }
        });
        return found;
    }
    PELUview* Settle(const char* root_id) {
        // Handlers may open or unload a view through the loop, so it runs for a moment before the
        // search.
        Run(20);
        return ViewOf(root_id);
    }
    std::vector<uint8_t> FirstUseFile() {
        std::vector<uint8_t> bytes;
        FILE* f = Qx_Vfs_Fopen(kQuickSettingsFirstUseFile, "rb");
        // A file that does not exist gives an empty vector, which is how a test sees that nothing
        // has been written yet.
        if (f == nullptr) return bytes;
        // An int rather than a byte, so that a 0xFF in the file is not taken for EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        Qx_Vfs_Fclose(f);
        return bytes;
    }
    PELUview* OpenBrightness() {
        // Goes through the tray's own handler, so the tests also cover the step from the tray to
        // the brightness view.
        Tray("qs-brightness", kActivate);
        PELUview* v = Settle("quick-settings-brightness");
        EXPECT_NE(v, nullptr);
        return v;
    }

    tQxGuiAppDescriptor descriptor_{};
    tQxGuiAppContext app_{};
    tSwitcherAppData* data_ = nullptr;
    std::vector<uint8_t> table_;
    PELUview* tray_ = nullptr;
};

TEST_F(QuickSettings, ImageFramesAndDisabledTypes) {
    EXPECT_EQ(24, QuickSettings_ImageIndex(kqs_type_brightness, 2));
    EXPECT_EQ(7, QuickSettings_ImageIndex(kqs_type_dnd, 1));
    EXPECT_EQ(3, QuickSettings_ImageIndex(kqs_type_screen_wake, -1));
    struct Case {
        uint8_t battery;
        uint32_t sleep;
        // Indexed by the type's number. Battery 8 forbids types 2 and 4 while 9 forbids none,
        // which fixes the limit; sleep mode forbids all but type 1.
        bool disabled[kqs_type_count];
    } cases[] = {
        {80, 0, {false, false, false, false, false, false}},
        {8, 0, {false, false, true, false, true, false}},
        {9, 0, {false, false, false, false, false, false}},
        {80, 1, {true, false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(c.battery));
        Setting(kqx_system_setting_sleepmode_enabled, c.sleep);
        for (uint32_t t = 0; t < kqs_type_count; ++t) {
            EXPECT_EQ(c.disabled[t], Switcher_QuickSettings_IsDisabled(t))
                << "battery " << int(c.battery) << " sleep " << c.sleep << " type " << t;
        }
    }
}

TEST_F(QuickSettings, TogglesShowAndWriteTheirSettings) {
    Setting(kqx_system_setting_dnd_enabled, 1);
    Tray("qs-dnd", kLoad);
    EXPECT_EQ(1, Value(tray_, "qs-dnd"));
    // The always-on display writes word 0 and clears word 9.
    uint32_t aod[10] = {0, 0, 1, 1, 5, 3, 1, 82800, 25200, 1};
    // Writes the full record directly, with word 9 set and distinct values elsewhere, so the
    // checks can tell cleared words from kept ones.
    ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_aod_enabled, aod, sizeof(aod)));
    SetValue(tray_, "qs-aod", 1);
    // 0x3F sets the first-use bit of all six types, so a toggle brings up the short confirmation
    // and not the long explanation.
    data_->qs_first_use_flags = 0x3F;
    Tray("qs-aod", kSelect);
    EXPECT_EQ(1u, Word(kqx_system_setting_aod_enabled, 0));
    EXPECT_EQ(0u, Word(kqx_system_setting_aod_enabled, 9));
    EXPECT_EQ(82800u, Word(kqx_system_setting_aod_enabled, 7));
    // The confirmation has to be gone before the next toggle, or the search by root id could find
    // the old view.
    Run(1100);
    ASSERT_EQ(nullptr, Settle("quick-settings-first-time-view"));
    // Screen wake keeps what it wrote for the first-use image.
    Setting(kqx_system_setting_wrist_flip, 0);
    SetValue(tray_, "qs-screenwake", 1);
    Tray("qs-screenwake", kSelect);
    EXPECT_EQ(1u, Word(kqx_system_setting_wrist_flip, 0));
    PELUview* first_use = Settle("quick-settings-first-time-view");
    ASSERT_NE(first_use, nullptr);
    EXPECT_EQ(16, Value(first_use, "qs-ftu-image"));
    // By the time the view shows frame 16, the remembered value is back at 0.
    EXPECT_EQ(0, data_->screen_wake_on);
    // Loading the toggle sets the frame on its nested "image", worked out from the setting just
    // written.
    Tray("qs-screenwake", kLoad);
    EXPECT_EQ(QuickSettings_ImageIndex(kqs_type_screen_wake, 1), Value(tray_, "image"));
    // In sleep mode the toggle shows off and writes nothing.
    Setting(kqx_system_setting_sleepmode_enabled, 1);
    // The stored setting is still 1 from the start of the test, so a shown 0 can only come from
    // sleep mode. The unselect below would store 0 if it were let through, and the 1 that remains
    // shows it was not.
    Tray("qs-dnd", kLoad);
    EXPECT_EQ(0, Value(tray_, "qs-dnd"));
    SetValue(tray_, "qs-dnd", 0);
    Tray("qs-dnd", kUnselect);
    EXPECT_EQ(1u, Word(kqx_system_setting_dnd_enabled, 0));
}

TEST_F(QuickSettings, ATouchReachingTheTrayUnloadsIt) {
    // Code 5 on the root makes the handler record the view as the loaded tray. The touch that
    // follows names no element.
    Tray("quick-settings", 5);
    EXPECT_EQ(tray_, data_->quick_settings_view);
    EXPECT_EQ(1, data_->quick_settings_shown);
    Event(Switcher_QuickSettings_Callback, tray_, nullptr, kMouseDown);
    EXPECT_EQ(nullptr, Settle("quick-settings"));
}

TEST_F(QuickSettings, BrightnessInSleepModeIsLockedAndCloses) {
    Setting(kqx_system_setting_sleepmode_enabled, 1);
    Setting(kqx_system_setting_backlight, 3);
    PELUview* v = OpenBrightness();
    ASSERT_NE(v, nullptr);
    const int64_t enable_before = Begun(v, "up-enable");
    const int64_t disable_before = Begun(v, "up-disable");
    const int64_t down_disable_before = Begun(v, "down-disable");
    // Time moves on before the load events, so an animation that starts again gets a begin time
    // other than the one noted above.
    Advance(50);
    Event(Switcher_QuickSettings_BrightnessCallback, v, "qs-brightness-up-button", kLoad);
    Event(Switcher_QuickSettings_BrightnessCallback, v, "qs-brightness-down-button", kLoad);
    EXPECT_NE(disable_before, Begun(v, "up-disable"));
    EXPECT_NE(down_disable_before, Begun(v, "down-disable"));
    EXPECT_EQ(enable_before, Begun(v, "up-enable"));
    // The backlight is stored as 3, yet the picture is that of level 1: sleep mode changes what is
    // shown, not what is stored.
    EXPECT_EQ(QuickSettings_ImageIndex(kqs_type_brightness, 1), Value(v, "qs-brightness-level-image"));
    EXPECT_EQ("t1035582120", TextOf(v, "copy"));
    Event(Switcher_QuickSettings_BrightnessCallback, v, "qs-brightness-up-button", kActivate);
    EXPECT_EQ(3u, Word(kqx_system_setting_backlight, 0));
    // This press carries the proof, since an unlocked down button would store 2. The up press
    // before it would leave 3 in either case.
    Event(Switcher_QuickSettings_BrightnessCallback, v, "qs-brightness-down-button", kActivate);
    EXPECT_EQ(3u, Word(kqx_system_setting_backlight, 0));
    // The locked view is still open here and gone after a further 200, which brackets its timeout
    // from both sides.
    Run(2900);
    EXPECT_NE(nullptr, ViewOf("quick-settings-brightness"));
    Run(200);
    EXPECT_EQ(nullptr, Settle("quick-settings-brightness"));
}

TEST_F(QuickSettings, BrightnessAtBatteryEightSaysSo) {
    ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(8));
    Tray("qs-aod", kLoad);
    // The low battery reaches the tray as well: the always-on toggle shows off at this level.
    EXPECT_EQ(0, Value(tray_, "qs-aod"));
    PELUview* v = OpenBrightness();
    ASSERT_NE(v, nullptr);
    Event(Switcher_QuickSettings_BrightnessCallback, v, "qs-brightness-up-button", kLoad);
    // Not the text sleep mode gives, so the user can tell the two reasons apart. The view still
    // closes by itself afterwards.
    EXPECT_EQ("t997744119", TextOf(v, "copy"));
    Run(3100);
    EXPECT_EQ(nullptr, Settle("quick-settings-brightness"));
}

TEST_F(QuickSettings, BrightnessLevelsStayBetweenOneAndThree) {
    data_->qs_first_use_flags = 0x3F;
    PELUview* v = OpenBrightness();
    ASSERT_NE(v, nullptr);
    // Each row presses one button from a stored level. Up from 3 and down from 1 stay put, and a
    // stored 0 counts as 2, so up gives 3. The text follows the level reached, not the button
    // pressed.
    struct Case {
        uint32_t stored;
        const char* button;
        uint32_t after;
        const char* text;
    } cases[] = {
        {3, "qs-brightness-up-button", 3, "t77777770"},  {1, "qs-brightness-down-button", 1, "t210096982"},
        {0, "qs-brightness-up-button", 3, "t77777770"},  {2, "qs-brightness-down-button", 1, "t210096982"},
        {1, "qs-brightness-up-button", 2, "t499500978"},
    };
    for (const Case& c : cases) {
        Setting(kqx_system_setting_backlight, c.stored);
        Event(Switcher_QuickSettings_BrightnessCallback, v, c.button, kActivate);
        EXPECT_EQ(c.after, Word(kqx_system_setting_backlight, 0)) << c.stored << " " << c.button;
        EXPECT_EQ(c.text, TextOf(v, "copy")) << c.stored << " " << c.button;
    }
    // The value read for a stored 0 is 2, and loading the button shows frame 24, the one
    // ImageIndex gives for brightness level 2.
    Setting(kqx_system_setting_backlight, 0);
    EXPECT_EQ(2u, QuickSettings_GetValue(kqs_type_brightness));
    Event(Switcher_QuickSettings_BrightnessCallback, v, "qs-brightness-up-button", kLoad);
    EXPECT_EQ(24, Value(v, "qs-brightness-level-image"));
    // Not locked: the view stays.
    Run(3100);
    EXPECT_NE(nullptr, ViewOf("quick-settings-brightness"));
}

TEST_F(QuickSettings, FirstUseExplainsOnceThenConfirms) {
    EXPECT_TRUE(FirstUseFile().empty());
    Tray("quick-settings", 5);
    // Loading the tray with no file leaves the flags at 0, so the next toggle counts as a first
    // use.
    EXPECT_EQ(0, data_->qs_first_use_flags);

    SetValue(tray_, "qs-dnd", 1);
    Tray("qs-dnd", kSelect);
    EXPECT_EQ(1u, Word(kqx_system_setting_dnd_enabled, 0));
    PELUview* v = Settle("quick-settings-first-time-view");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ("t138134606", TextOf(v, "header"));
    EXPECT_EQ("t937289169", TextOf(v, "copy"));
    // Type 0 sets bit 0 of a 16-bit word, and the file holds the low byte first.
    EXPECT_EQ((std::vector<uint8_t>{1, 0}), FirstUseFile());
    // The explanation is still open after 29000 and closed 1100 later, unlike the confirmation
    // below, which goes within 1100.
    Run(29000);
    EXPECT_NE(nullptr, ViewOf("quick-settings-first-time-view"));
    Run(1100);
    EXPECT_EQ(nullptr, Settle("quick-settings-first-time-view"));

    // Clearing the record first makes sure the vibration checked below comes from the second
    // toggle.
    Qxsys_Vibration_ResetRecord();
    SetValue(tray_, "qs-dnd", 0);
    Tray("qs-dnd", kUnselect);
    v = Settle("quick-settings-first-time-view");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ("t621380301", TextOf(v, "copy"));
    EXPECT_EQ(7u, LastVibration());
    Run(1100);
    EXPECT_EQ(nullptr, Settle("quick-settings-first-time-view"));

    // A later tray reads the flags back from the file.
    data_->qs_first_use_flags = 0;
    Tray("quick-settings", 5);
    EXPECT_EQ(1, data_->qs_first_use_flags);
}

TEST_F(QuickSettings, FirstUseOfAForbiddenSettingSaysWhy) {
    data_->qs_first_use_flags = 0x3F;
    // The reason depends on the cause and not on the toggle: sleep mode gives the same text for
    // both, a low battery another. All the first-use bits are set, so no explanation takes its
    // place.
    struct Case {
        const char* toggle;
        uint8_t battery;
        uint32_t sleep;
        const char* text;
    } cases[] = {
        {"qs-dnd", 80, 1, "t254829900"},
        {"qs-aod", 8, 0, "t418588245"},
        {"qs-aod", 80, 1, "t254829900"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(c.battery));
        Setting(kqx_system_setting_sleepmode_enabled, c.sleep);
        Qxsys_Vibration_ResetRecord();
        Tray(c.toggle, kSelect);
        PELUview* v = Settle("quick-settings-first-time-view");
        ASSERT_NE(v, nullptr) << c.toggle;
        EXPECT_EQ(c.text, TextOf(v, "copy")) << c.toggle;
        // A refusal vibrates with 23, where a confirmed change gives 7.
        EXPECT_EQ(23u, LastVibration()) << c.toggle;
        // Waits for the view to close so that the next row cannot match this one's text.
        Run(1100);
        ASSERT_EQ(nullptr, Settle("quick-settings-first-time-view"));
    }
}

TEST_F(QuickSettings, FirstUseFileKeepsEarlierBits) {
    uint16_t flags = 0;
    QuickSettings_ReadFirstUse(&flags);
    EXPECT_EQ(0, flags);
    // The second write must keep the first one's bit: type 5 gives 0x20, type 2 gives 0x04,
    // together 0x24. The separate variable below then proves that the value comes from the file.
    QuickSettings_WriteFirstUse(&flags, kqs_type_volume);
    QuickSettings_WriteFirstUse(&flags, kqs_type_aod);
    EXPECT_EQ((std::vector<uint8_t>{0x24, 0}), FirstUseFile());
    uint16_t read = 0;
    QuickSettings_ReadFirstUse(&read);
    EXPECT_EQ(0x24, read);
}

TEST_F(QuickSettings, VolumeUpRaisesAndAnimatesTheLevel) {
    data_->qs_first_use_flags = 0x3F;
    for (const bool restore : {true, false}) {
        Markup(kQuickSettingsVolumeView, Volume(restore));
        Tray("qs-volume", kActivate);
        PELUview* v = Settle("quick-settings-volume");
        ASSERT_NE(v, nullptr);
        uint8_t before = 0, muted = 0;
        // Lowers the volume first, so that there is room to raise it even if it stood at its
        // maximum.
        ASSERT_EQ(kqx_ok, Qxpub_Audio_VolumeDown());
        ASSERT_EQ(kqx_ok, Qxpub_Audio_GetVolume(&before, &muted));
        // Begin times are noted before the clock moves, so that a restarted animation is sure to
        // differ.
        const int64_t forward = Begun(v, "level-forward");
        const int64_t custom = Begun(v, "up-custom");
        Advance(50);
        Event(Switcher_QuickSettings_VolumeCallback, v, "qs-volume-up-button", kActivate);
        uint8_t after = 0;
        ASSERT_EQ(kqx_ok, Qxpub_Audio_GetVolume(&after, &muted));
        EXPECT_GT(after, before);
        EXPECT_NE(custom, Begun(v, "up-custom"));
        // The button's own animation runs in both passes, but the level moves forward only when
        // the view has "qs-restore". The comparison demands a change in the first pass and none in
        // the second.
        EXPECT_EQ(restore, forward != Begun(v, "level-forward")) << restore;
        EXPECT_EQ("t278598802", TextOf(v, "header"));
        EXPECT_EQ("t942179736", TextOf(v, "copy"));
        // Unloads by hand, so the next pass opens a new view from the other markup.
        InLoop([&] { peluUnloadView(v); });
        Settle("quick-settings-volume");
    }
}

TEST_F(QuickSettings, CloseUnloadsTheLoadedTray) {
    // The first call comes before the tray has had its load event, and it must leave the tray able
    // to load and close normally afterwards.
    Switcher_QuickSettings_Close(&app_);
    Tray("quick-settings", 5);
    InLoop([&] { Switcher_QuickSettings_Close(&app_); });
    EXPECT_EQ(nullptr, data_->quick_settings_view);
    EXPECT_EQ(nullptr, Settle("quick-settings"));
}

// The corner keys' popup asks the switcher's view to show the quick settings
// (signal 105) and, once another corner key is chosen, to close them (106).
TEST_F(QuickSettings, CornerKeySignalsOpenAndCloseTheQuickSettings) {
    // This view has the same root id as the tray that SetUp opened, so a search by id could not
    // tell them apart. The test compares the recorded view pointer instead.
    Markup(kQuickSettingsCornerKeysView,
           "<svg id=\"quick-settings\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
           "<g id=\"qs-animate-out\" class=\"animate-out\"/></svg>");
    // The signal number travels as the event's value with code 4, and goes to the switcher's main
    // handler, not to that of the quick settings.
    auto signal = [&](int64_t value) { Event(Switcher_MainCallback, tray_, "quick-settings", 4, value, 0); };
    signal(105);
    Run(20);
    PELUview* qs = data_->quick_settings_view;
    ASSERT_NE(qs, nullptr);
    // Signal 105 opened a view of its own and did not reuse the tray.
    EXPECT_NE(qs, tray_);
    EXPECT_EQ(1, data_->quick_settings_shown);
    signal(105);
    Run(20);
    EXPECT_EQ(qs, data_->quick_settings_view) << "a loaded one is only brought to the top";
    signal(106);
    Run(20);
    // Both the pointer and the shown mark must be cleared, or the app data would go on referring
    // to a closed view.
    EXPECT_EQ(nullptr, data_->quick_settings_view);
    EXPECT_EQ(0, data_->quick_settings_shown);
}

// The shipped views carry the ids the handlers look for.
TEST_F(QuickSettings, ShippedViewsHaveTheirElements) {
    // The other tests use cut-down markup, so a renamed id in a real view file would go unnoticed
    // there. Each row lists a file and the ids that must be found in it.
    struct Case {
        const char* file;
        std::vector<const char*> ids;
    } cases[] = {
        {"quick_settings_tray.view",
         {"quick-settings", "qs-dnd", "qs-sleepmode", "qs-aod", "qs-screenwake", "image", "qs-brightness", "qs-volume",
          "qs-swipe-back-handle", "qs-animate-out", "tray-observer-quick-settings", "notif-tray"}},
        {"quick_settings_cornerkeys.view", {"quick-settings", "qs-dnd", "qs-animate-out"}},
        {"quick_settings_brightness.view",
         {"quick-settings-brightness", "qs-brightness-down-button", "qs-brightness-up-button",
          "qs-brightness-level-indicator", "qs-brightness-level-image", "copy", "swipe-back-observer"}},
        {"quick_settings_volume.view",
         {"quick-settings-volume", "qs-volume-down-button", "qs-volume-up-button", "qs-volume-level-image", "qs-up",
          "qs-down", "qs-restore", "header", "copy", "swipe-back-observer"}},
        {"quick_settings_first_time.view",
         {"quick-settings-first-time-view", "header", "copy", "qs-ftu-image", "qs-anim-fill-aod", "qs-anim-fill-sleep",
          "qs-anim-fill-brightness", "qs-anim-fill-volume"}},
    };
    for (const Case& c : cases) {
        std::ifstream in(std::string(QX_SWITCHER_VIEWS_DIR) + "/" + c.file);
        // Stops on a file that cannot be opened, since an empty text would otherwise turn up as a
        // less clear failure when the view is built.
        ASSERT_TRUE(static_cast<bool>(in)) << c.file;
        std::stringstream text;
        text << in.rdbuf();
        PELUview* v = Open(std::string("/mnt/assets/qs/") + c.file, text.str());
        ASSERT_NE(v, nullptr) << c.file;
        // Expects rather than asserts, so that one run names every missing id in all the files.
        for (const char* id : c.ids) EXPECT_NE(PELUundefined, Find(v, id)) << c.file << " " << id;
    }
}

}  // namespace
