// Battery, Battery temperature, Charger fault and SysCriticalBattery.
#include "products/common/src/qx_apps/popups/tests/qx_popups_status_env.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"

namespace {

// Sets up a simulated charger, battery and music transfer, then checks which power popup comes up,
// what it shows and what ends it. A test sets the level, fault or transfer first and then reports
// a charger state, because the popup code picks its popup and contents when that report arrives.
// ShowFault goes round the charger and shows the temperature popup directly. The simulators are
// shared by the tests, so they are reset before and after each one. The ring choice is tested on
// its own as a plain function, without this setup.
class PowerPopups : public StatusPopups {
protected:
    void SetUp() override {
        StatusPopups::SetUp();
        // The elements that the tests later ask LastStateOf and LastValue about have to be in this
        // list, since those read recorded events. The views below are shipped without recording,
        // as no test reads events from them.
        ShipRecorded("popup_battery.view", {"charger-visual-state", "rings-low", "rings-medium", "rings-high",
                                            "fill-anim-low", "fill-anim-medium", "fill-anim-high", "charging-info",
                                            "download-info", "progress-bar", "battery-indicator-with-text"});
        for (const char* v : {"popup_battery_hot.view", "popup_battery_cold.view", "popup_charger_fault.view",
                              "popup_critical_battery.view"}) {
            ShipView(v);
        }
        Qx_MusicSim_Reset();
        ASSERT_EQ(kqx_ok, Qxpub_Charger_SetTemperatureFault(0));
    }
    // Simulated levels and faults outlive a test, so they are put back here, and ahead of the base
    // class, while the popup code can still take the charger's report.
    void TearDown() override {
        (void)Qxgui_Popups_SetChargerState(0, 0);
        (void)Qxpub_Charger_SetTemperatureFault(0);
        Qx_MusicSim_Reset();
        (void)Qxpub_Battery_SetLevel(50);
        StatusPopups::TearDown();
    }
    // Passes 0 as the second argument. Tests that report a state again while the charger stays
    // connected call Qxgui_Popups_SetChargerState themselves with 1.
    void Charger(uint8_t state) {
        ASSERT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(state, 0));
        Settle();
    }
    // A show of the temperature popup carrying a fault code, as the charger handler sends it.
    eQxStatus ShowFault(uint32_t fault) {
        // The popup is handed an address, so the variable is static and stays valid after this
        // helper returns. Every call overwrites the same variable.
        static uint32_t kind = 0;
        kind = fault;
        eQxStatus rc = Qxgui_Popups_Show(nullptr, kqx_popup_battery_temperature, 0, 255, &kind);
        Settle();
        return rc;
    }
};

// The rows sit on both sides of each limit: 29 is low and 30 medium, 49 is medium and 50 high. The
// last row shows that missing Wi-Fi overrides the level, as 90 would otherwise be high.
TEST(BatteryLevelAnimation, LevelAndModePickTheRings) {
    struct {
        uint32_t level;
        uint32_t mode;
        const char* rings;
        const char* fill;
    } const cases[] = {{25, kqx_battery_charging, "rings-low", "fill-anim-low"},
                       {29, kqx_battery_downloading, "rings-low", "fill-anim-low"},
                       {30, kqx_battery_charging, "rings-medium", "fill-anim-medium"},
                       {49, kqx_battery_charging, "rings-medium", "fill-anim-medium"},
                       {50, kqx_battery_charging, "rings-high", "fill-anim-high"},
                       {90, kqx_battery_no_wifi, "rings-low", "fill-anim-low"}};
    for (const auto& c : cases) {
        // Null at the start of each row, so a call that sets neither name fails instead of passing
        // on the names of the row before.
        const char* rings = nullptr;
        const char* fill = nullptr;
        Qxgui_PopupBattery_LevelAnimation(c.level, c.mode, &rings, &fill);
        EXPECT_STREQ(c.rings, rings) << c.level << " " << c.mode;
        EXPECT_STREQ(c.fill, fill) << c.level << " " << c.mode;
    }
}

TEST_F(PowerPopups, ConnectingTheChargerShowsTheLevelUntilDisconnected) {
    // One level below 30, one just under 50 and one at 50, so each group of rings gets a
    // connection.
    for (uint8_t level : {25, 49, 50}) {
        SCOPED_TRACE(level);
        // Emptied so that the highlight found below was sent during this pass and not an earlier
        // one.
        event_records().clear();
        ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(level));
        Qxsys_Vibration_ResetRecord();
        Charger(2);
        ASSERT_TRUE(Queued(kqx_popup_battery));
        EXPECT_EQ(27u, Qxsys_Vibration_LastPattern()) << "a new connection vibrates";
        EXPECT_EQ(3000u, TimeoutOf(kqx_popup_battery));
        EXPECT_EQ(std::to_string(level) + "%", TextOf(kqx_popup_battery, "charging-info"));
        EXPECT_EQ(22, LastStateOf("charger-visual-state")) << "highlighted";
        // Disconnecting removes it at once.
        Charger(0);
        // Ending each pass disconnected also makes the next Charger(2) a new connection, which the
        // vibration check relies on.
        EXPECT_FALSE(Queued(kqx_popup_battery));
    }
}

TEST_F(PowerPopups, DownloadRowFollowsTheTransferAndGivesWayWhenItEnds) {
    Charger(2);
    ASSERT_TRUE(Queued(kqx_popup_battery));
    // The transfer starts with the popup already up, so the download row has to come from a
    // refresh. It lasts 120 seconds, and the 30000 ms advanced next are a quarter of that, hence
    // the 25% below.
    ASSERT_EQ(kqx_ok, Qxsys_MusicTransfer_Start(2, 120));
    Advance(30000);
    event_records().clear();
    // A charge-state change refreshes the shown popup.
    Charger(1);
    // Reports the same state once more, which has the popup read the transfer's progress again.
    ASSERT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(1, 1));
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_battery));
    EXPECT_EQ("25%", TextOf(kqx_popup_battery, "download-info"));
    EXPECT_EQ(kqx_battery_downloading, State<tQxBatteryPopupState>(kqx_popup_battery)->mode);
    EXPECT_EQ(27, LastStateOf("charging-info")) << "charging text disabled";
    // The download ends: the charging row comes back.
    Advance(91000);
    // 30 and 91 seconds make 121, just past the transfer's 120. The popup still has to be told to
    // look, so the state is reported again.
    ASSERT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(1, 1));
    Settle();
    EXPECT_EQ(kqx_battery_charging, State<tQxBatteryPopupState>(kqx_popup_battery)->mode);
    EXPECT_EQ(26, LastStateOf("charging-info"));
}

TEST_F(PowerPopups, MissingWifiShowsItsRowWithTheLowRings) {
    // 80 would pick the high rings by level alone. Level, transfer and missing Wi-Fi are all set
    // before the charger is connected, so that the popup opens in this mode.
    ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(80));
    ASSERT_EQ(kqx_ok, Qxsys_MusicTransfer_Start(3, 600));
    ASSERT_EQ(kqx_ok, Qxsys_MusicTransfer_SetWifiMissing(1));
    Charger(2);
    ASSERT_TRUE(Queued(kqx_popup_battery));
    EXPECT_EQ(kqx_battery_no_wifi, State<tQxBatteryPopupState>(kqx_popup_battery)->mode);
    std::string icon = AttributeOf(kqx_popup_battery, "download-icon", "class");
    EXPECT_NE(std::string::npos, icon.find("download-no-wifi download-no-wifi-image")) << icon;
    EXPECT_NE(std::string::npos, AttributeOf(kqx_popup_battery, "progress-bar", "class").find("fill-no-wifi"));
    // No time has passed since the transfer began, so a full bar cannot be its progress; it
    // belongs to the missing Wi-Fi look.
    EXPECT_EQ(100, LastValue("progress-bar"));
    // The row is highlighted with 22 and ends at 26. LastStateOf gives the last state alone, so
    // the highlight has to be searched for among all the records.
    bool highlighted = false;
    for (const tEventRecord& r : event_records()) {
        highlighted |= r.id == "download-info" && r.code == kpelu_ev_setstate && r.second == 22;
    }
    EXPECT_TRUE(highlighted);
    EXPECT_EQ(26, LastStateOf("download-info")) << "the row is enabled";
}

TEST_F(PowerPopups, HotBatteryWhileChargingShowsTheHotViewUntilItCools) {
    // Set before the charger reports, because the report is what makes the handler read the fault
    // and choose this popup over the charging one.
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetTemperatureFault(1));
    Charger(1);
    ASSERT_TRUE(Queued(kqx_popup_battery_temperature));
    EXPECT_STREQ("./Resources/popups/popup_battery_hot.view", ViewPathOf(kqx_popup_battery_temperature));
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    EXPECT_EQ(60000u, TimeoutOf(kqx_popup_battery_temperature));
    EXPECT_TRUE(Qxgui_PopupMgr_IsBatteryHot());
    // The cold state change is not this popup's.
    Qxgui_PopupMgr_SetBatteryCold(true);
    // Going back to not cold would end a cold notice. The hot one must take no notice of it.
    Qxgui_PopupMgr_SetBatteryCold(false);
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_battery_temperature));
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetTemperatureFault(0));
    // The cleared fault is followed by a report with the charger still connected, so the notice
    // goes because the battery cooled and not because of a disconnection.
    ASSERT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(1, 1));
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_battery_temperature)) << "gone at 0x1001";
}

TEST_F(PowerPopups, ColdBatteryShowsTheColdView) {
    EXPECT_EQ(kqx_ok, ShowFault(12));
    ASSERT_TRUE(Queued(kqx_popup_battery_temperature));
    EXPECT_STREQ("./Resources/popups/popup_battery_cold.view", ViewPathOf(kqx_popup_battery_temperature));
    Qxgui_PopupMgr_SetBatteryHot(true);
    // The counterpart of the hot test: the end of a hot state must leave the cold notice up.
    Qxgui_PopupMgr_SetBatteryHot(false);
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_battery_temperature));
    // ShowFault did not go through the charger, so the cold state is switched on first to make
    // switching it off a change that the popup hears.
    Qxgui_PopupMgr_SetBatteryCold(true);
    Qxgui_PopupMgr_SetBatteryCold(false);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_battery_temperature));
}

// Faults other than hot and cold reach the popup too (the console sets 0, 2
// and 3): they are refused when nothing shows and ignored while it shows.
TEST_F(PowerPopups, OtherFaultKindsAreRefusedOrIgnoredNotFatal) {
    EXPECT_EQ(kqx_not_available, ShowFault(3));
    EXPECT_FALSE(Queued(kqx_popup_battery_temperature));
    EXPECT_EQ(kqx_ok, ShowFault(1));
    ASSERT_TRUE(Queued(kqx_popup_battery_temperature));
    // Leaves out the vibration of the accepted showing, so the count of 0 below covers the two
    // ignored ones.
    Qxsys_Vibration_ResetRecord();
    ShowFault(3);
    ShowFault(0);
    ASSERT_TRUE(Queued(kqx_popup_battery_temperature)) << "kept";
    // The variable in ShowFault holds 0 by now, so reading 1 here means the popup kept the fault
    // it was first shown with.
    EXPECT_EQ(1u, *State<uint32_t>(kqx_popup_battery_temperature));
    EXPECT_EQ(0u, Qxsys_Vibration_PlayCount());
    // The ignored faults must not have upset the normal ending: the notice still goes when the hot
    // state ends.
    Qxgui_PopupMgr_SetBatteryHot(true);
    Qxgui_PopupMgr_SetBatteryHot(false);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_battery_temperature)) << "until 0x1001";
}

TEST_F(PowerPopups, WarmFaultThroughTheChargerHandlerEndsTheHotNoticeWithoutEndingTheProcess) {
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetTemperatureFault(1));
    Charger(1);
    ASSERT_TRUE(Queued(kqx_popup_battery_temperature));
    // Goes from 1 straight to 3, without passing 0. The hot notice has to end on this too, and
    // fault 3 must not bring up a notice of its own.
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetTemperatureFault(3));
    ASSERT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(1, 1));
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_battery_temperature));
    // Clearing the warm fault is one more change to handle, and it must not bring the notice back.
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetTemperatureFault(0));
    ASSERT_EQ(kqx_ok, Qxgui_Popups_SetChargerState(1, 1));
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_battery_temperature));
}

TEST_F(PowerPopups, ChargerFaultAndCriticalBatteryEndWithTheirConditions) {
    Charger(3);
    ASSERT_TRUE(Queued(kqx_popup_charger_fault));
    EXPECT_EQ(4u, Qxsys_Vibration_LastPattern());
    EXPECT_EQ(60000u, TimeoutOf(kqx_popup_charger_fault));
    // No time is advanced, so the popup goes because the charger was disconnected and not because
    // its 60000 ms ran out.
    Charger(0);
    EXPECT_FALSE(Queued(kqx_popup_charger_fault)) << "0x801";

    ShowById(kqx_popup_sys_critical_battery);
    ASSERT_TRUE(Queued(kqx_popup_sys_critical_battery));
    // The charger was disconnected above, so this is a new connection, and that is what takes the
    // critical battery popup away.
    Charger(2);
    EXPECT_FALSE(Queued(kqx_popup_sys_critical_battery)) << "0x10";
}

TEST_F(PowerPopups, SwipeBackDiscards) {
    ShowById(kqx_popup_sys_critical_battery);
    ASSERT_TRUE(Queued(kqx_popup_sys_critical_battery));
    // The swipe arrives as an activation of the handle element. The charger is left alone, so the
    // condition that ends this popup in the test above plays no part.
    Deliver(kqx_popup_sys_critical_battery, "swipe-back-handle", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_sys_critical_battery));
}

}  // namespace
