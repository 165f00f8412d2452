// Status bar, battery indicator and the GPS widgets.
#include "products/common/src/qx_apps/widgets/qx_status_widgets.h"

#include "products/common/src/qx_apps/syslib/qx_apps_lib_battery.h"
#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "tests/support/qx_test_app_context.h"
#include "tests/support/qx_test_queue.h"

namespace {

// The status bar's value word.
constexpr int64_t Value(uint32_t icons, uint32_t charging, uint32_t level, uint32_t valid = 0x3) {
    return valid | icons << QX_STATUS_ICON_SHIFT | charging << QX_STATUS_CHARGING_SHIFT |
           level << QX_STATUS_LEVEL_SHIFT;
}

class StatusBar : public SmallWidgetTest {
protected:
    PELUview* Bar(int32_t mode) {
        return Open("/mnt/assets/widgets/bar" + std::to_string(mode) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\"><svg id=\"bar\" type=\"status-bar\" data-size=\"16\" "
                    "system-events=\"all\" mode=\"" +
                        std::to_string(mode) +
                        "\" x=\"0\" y=\"0\" width=\"336\" height=\"40\">"
                        "<svg id=\"date-text\" width=\"10\" height=\"10\"/>"
                        "<svg id=\"battery-indicator\" type=\"test-recorder\" width=\"10\" height=\"10\"/>"
                        "<image id=\"battery-full\" width=\"10\" height=\"10\"/>"
                        "<image id=\"battery-charging\" width=\"10\" height=\"10\"/>"
                        "<text id=\"percent\">????????</text>"
                        "<use id=\"icon-container\" type=\"test-recorder\"/>"
                        "<image id=\"icon-dnd\"/><image id=\"icon-sleep\"/><image id=\"icon-theatre\"/>"
                        "<image id=\"icon-one-notif\"/><image id=\"icon-notifs\"/></svg></svg>");
    }
    int32_t SetValue(PELUview* v, int64_t word) {
        return Send(v, Elem(v, "bar"), QX_EV_SETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, word);
    }
};

TEST_F(StatusBar, FortyTwoPerCentShowsTheIndicatorWithItsLevel) {
    PELUview* v = Bar(1);
    ASSERT_NE(v, nullptr);
    // the second load pass applied the stored icon bits: all hidden
    for (const char* icon : {"icon-dnd", "icon-sleep", "icon-theatre", "icon-one-notif", "icon-notifs"}) {
        EXPECT_EQ(LastFired(icon), 27u) << icon;
    }
    fired_events().clear();
    event_records().clear();
    ASSERT_EQ(SetValue(v, Value(0, 0, 42)), 0);
    EXPECT_EQ(Text(v, "percent"), "42%");
    EXPECT_EQ(LastFired("percent"), 26u);
    EXPECT_EQ(LastFired("battery-indicator"), 26u);
    EXPECT_EQ(LastFired("battery-full"), 27u);
    EXPECT_EQ(LastFired("battery-charging"), 27u);
    EXPECT_TRUE(Fired("date-text").empty());
    EXPECT_TRUE(Fired("icon-dnd").empty()) << "icon bits unchanged";
    bool level_sent = false;
    for (const tEventRecord& r : event_records()) {
        level_sent |= r.id == "battery-indicator" && r.code == QX_EV_SETVALUE && r.second == 42;
    }
    EXPECT_TRUE(level_sent);
    // the same value again changes nothing
    fired_events().clear();
    ASSERT_EQ(SetValue(v, Value(0, 0, 42)), 0);
    EXPECT_TRUE(fired_events().empty());
}

TEST_F(StatusBar, FullChargingAndIconStates) {
    PELUview* v = Bar(1);
    ASSERT_NE(v, nullptr);
    struct Case {
        int64_t value;
        uint32_t indicator, full, charging, date;  // last code fired, 0 none
    } cases[] = {
        {Value(0, 0, 100), 27, 26, 27, 24}, {Value(0, 0, 100), 0, 0, 0, 24},  // unchanged: only the date text moves again
        {Value(0, 1, 100), 27, 27, 26, 24}, {Value(0, 0, 95), 27, 26, 27, 0}, {Value(0, 0, 94), 26, 27, 27, 0},
    };
    for (const Case& c : cases) {
        fired_events().clear();
        ASSERT_EQ(SetValue(v, c.value), 0);
        EXPECT_EQ(LastFired("battery-indicator"), c.indicator) << std::hex << c.value;
        EXPECT_EQ(LastFired("battery-full"), c.full) << std::hex << c.value;
        EXPECT_EQ(LastFired("battery-charging"), c.charging) << std::hex << c.value;
        EXPECT_EQ(LastFired("date-text"), c.date) << std::hex << c.value;
    }
    fired_events().clear();
    event_records().clear();
    ASSERT_EQ(SetValue(v, Value(QX_STATUS_ICON_DND | QX_STATUS_ICON_NOTIFS, 0, 0, QX_STATUS_ICONS_VALID)), 0);
    EXPECT_EQ(Fired("icon-dnd"), std::vector<uint32_t>{26});
    EXPECT_EQ(Fired("icon-sleep"), std::vector<uint32_t>{27});
    EXPECT_EQ(Fired("icon-notifs"), std::vector<uint32_t>{26});
    EXPECT_EQ(Codes("icon-container"), std::vector<uint32_t>{QX_EV_SETSIZE});
    EXPECT_TRUE(Fired("battery-indicator").empty()) << "battery bits not valid";
}

TEST_F(StatusBar, BatteryIgnoredWhenNotShownAndUndefinedValueRefused) {
    PELUview* v = Bar(0);
    ASSERT_NE(v, nullptr);
    fired_events().clear();
    ASSERT_EQ(SetValue(v, Value(0, 0, 42)), 0);
    EXPECT_TRUE(Fired("percent").empty());
    EXPECT_EQ(Text(v, "percent"), "????????");
    EXPECT_EQ(SetValue(v, PELU_WORD_UNDEFINED), 22);
}

// ---- battery indicator and GPS classes ----

const PELUwidgetClass k_rows[] = {
    {PELU_CLASS_VERSION, QX_BATTERY_INDICATOR_SIZE, "battery-indicator", BatteryIndicatorEvent, nullptr},
    {PELU_CLASS_VERSION, 0, "test-gps-indicator", updateGpsIndicatorUI, nullptr},
};
const PELUwidgetClass* const k_classes[] = {&k_rows[0], &k_rows[1]};

class BatteryIndicator : public SmallWidgetTest {
protected:
    void SetUp() override {
        SmallWidgetTest::SetUp();
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        ASSERT_TRUE(QxTestAppContext_Create(&app_, "batI"));
        glueSetApplicationContext(ctx_, &app_.app);
        def_.header = PELU_APP_DEFINITION_HEADER;
        def_.classes = k_classes;
        def_.class_count = 2;
        glueSetApplicationDefinition(ctx_, &def_);
        Qxpub_Charger_SetState(0, 0);
        ASSERT_EQ(Qxapps_Lib_BatteryInit(&app_.app), kqx_ok);
    }
    void TearDown() override {
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = pelu_first_view(ctx_)) {
            InLoop([&] { call_event_handler(v, PELU_REF_SYSTEM, Elem(v, "bat"), Now(), QX_EV_UNLOAD, 0, 0, 2); });
            delete_svgml(v);
        }
        Qxapps_Lib_BatteryUninit(&app_.app);
        glueSetApplicationDefinition(ctx_, nullptr);
        glueSetApplicationContext(ctx_, nullptr);
        QxTest_Drain(app_.app.queue);
        QxTestAppContext_Destroy(&app_);
        Qxpub_Charger_SetState(0, 0);
        Qxpub_Battery_SetLevel(50);
        SmallWidgetTest::TearDown();
    }
    PELUview* Indicator(int32_t mode) {
        return Open("/mnt/assets/widgets/bat" + std::to_string(mode) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\"><svg id=\"bat\" type=\"battery-indicator\" "
                    "system-events=\"all\" mode=\"" +
                        std::to_string(mode) +
                        "\" x=\"0\" y=\"0\" width=\"40\" height=\"20\"><svg id=\"image\" type=\"test-recorder\" "
                        "width=\"20\" height=\"20\"/><text id=\"text\">????????</text></svg></svg>");
    }
    // The battery library tells its clients, as the application loop does.
    void Deliver(uint16_t type) {
        QxTest_Drain(app_.app.queue);
        InLoop([&] { Qxapps_Lib_BatteryEvent(&app_.app, type, 0); });
    }
    static int64_t LastSprite() {
        int64_t sprite = -1;
        for (const tEventRecord& r : event_records()) {
            if (r.id == "image" && r.code == QX_EV_SETVALUE) sprite = r.second;
        }
        return sprite;
    }

    QxTestAppContext app_{};
    PELUapplicationDefinition def_{};
};

TEST(BatterySprite, TableOfLevelsAndChargerStates) {
    struct Case {
        int32_t level;
        uint32_t charger;
        int32_t sprite;
    } cases[] = {{0, 0, 0},  {8, 0, 1},   {9, 0, 2},  {15, 0, 2}, {16, 0, 3}, {40, 0, 3},
                 {41, 0, 4}, {60, 0, 4},  {61, 0, 5}, {75, 0, 5}, {76, 0, 6}, {94, 0, 6},
                 {95, 0, 7}, {100, 0, 7}, {50, 2, 8}, {50, 1, 1}, {5, 3, 1},  {100, 2, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_Battery_SpriteIndex(c.level, c.charger), c.sprite) << c.level << " " << c.charger;
    }
}

TEST_F(BatteryIndicator, FollowsTheBatteryLibrary) {
    Qxpub_Battery_SetLevel(8);
    PELUview* v = Indicator(1);
    ASSERT_NE(v, nullptr);
    BatteryIndicatorCb cb = Data<BatteryIndicatorCb>(v, "bat");
    EXPECT_EQ(cb.view, v);
    EXPECT_EQ(cb.registered, 1);
    // the immediate first call: 8 per cent, the low-battery animations run
    EXPECT_EQ(LastSprite(), 1);
    EXPECT_EQ(Text(v, "bat"), "8%");
    EXPECT_EQ(LastFired("bat"), 26u);
    EXPECT_EQ(LastFired("image"), 22u);
    struct Case {
        uint8_t level;
        uint32_t charger;
        int64_t sprite;
        uint32_t element, image;  // the enable/disable and highlight codes fired
    } cases[] = {
        {9, 0, 2, 27, 23},  {100, 0, 7, 27, 23},
        {8, 0, 1, 26, 22},  {50, 2, 8, 27, 23},  // charging: no low-battery highlight
        {50, 1, 1, 27, 23},                      // connected, not charging
    };
    for (const Case& c : cases) {
        fired_events().clear();
        event_records().clear();
        Qxpub_Battery_SetLevel(c.level);
        Qxpub_Charger_SetState(c.charger, c.charger != 0 ? 1 : 0);
        Deliver(kqx_msg_charger);
        EXPECT_EQ(LastSprite(), c.sprite) << int(c.level) << " " << c.charger;
        EXPECT_EQ(LastFired("bat"), c.element) << int(c.level) << " " << c.charger;
        EXPECT_EQ(LastFired("image"), c.image) << int(c.level) << " " << c.charger;
        EXPECT_EQ(Text(v, "bat"), std::to_string(c.level) + "%");
    }
}

TEST_F(BatteryIndicator, UnloadUnbindsFromTheLibrary) {
    Qxpub_Battery_SetLevel(30);
    PELUview* v = Indicator(0);
    ASSERT_NE(v, nullptr);
    InLoop([&] { call_event_handler(v, PELU_REF_SYSTEM, Elem(v, "bat"), Now(), QX_EV_UNLOAD, 0, 0, 2); });
    BatteryIndicatorCb cb = Data<BatteryIndicatorCb>(v, "bat");
    EXPECT_EQ(cb.view, nullptr);
    EXPECT_EQ(cb.registered, 0);
    event_records().clear();
    Qxpub_Battery_SetLevel(70);
    Deliver(kqx_msg_battery);
    EXPECT_EQ(LastSprite(), -1) << "no longer told";
}

TEST_F(BatteryIndicator, GpsWidgetRefusesAnUnknownStateAndDrivesItsSprite) {
    PELUview* v = Open("/mnt/assets/widgets/gps.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"gps\" type=\"gps-widget\" "
                       "system-events=\"all\" width=\"9\" height=\"9\"><svg id=\"sprite\" type=\"test-recorder\" "
                       "width=\"9\" height=\"9\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    int32_t gps = Elem(v, "gps");
    event_records().clear();
    EXPECT_EQ(Send(v, gps, QX_EV_SETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, 3), 22);
    EXPECT_EQ(Send(v, gps, QX_EV_SETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED), 22);
    EXPECT_TRUE(Codes("sprite").empty()) << "nothing changed";
    const uint32_t sprite_events[] = {20, 22, 23};
    for (int64_t state = 0; state < 3; ++state) {
        event_records().clear();
        Send(v, gps, QX_EV_SETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, state);
        EXPECT_EQ(Codes("sprite"), std::vector<uint32_t>{sprite_events[state]}) << state;
    }
}

TEST_F(BatteryIndicator, GpsIndicatorNeedsItsIconAndAKnownState) {
    PELUview* v = Open("/mnt/assets/widgets/gpsi.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"gi\" type=\"test-gps-indicator\" "
                       "system-events=\"all\" width=\"9\" height=\"9\"/><svg id=\"gi2\" type=\"test-gps-indicator\" "
                       "system-events=\"all\" width=\"9\" height=\"9\"><svg id=\"gps-icon\" width=\"9\" height=\"9\"/>"
                       "</svg></svg>");
    ASSERT_NE(v, nullptr);
    fired_events().clear();
    InLoop([&] {
        PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "gi")));
        EXPECT_EQ(updateGpsIndicatorUI(v, PELU_HANDLE_APPLICATION, h, Now(), 51, 0, 0, 1), 22) << "no icon";
        PELUelementHandle h2 = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "gi2")));
        EXPECT_EQ(updateGpsIndicatorUI(v, PELU_HANDLE_APPLICATION, h2, Now(), 51, 0, 0, 3), 22) << "state 3";
    });
    EXPECT_EQ(LastFired("gi"), 24u) << "the indicator expands first";
    EXPECT_EQ(LastFired("gi2"), 24u);
}

}  // namespace
