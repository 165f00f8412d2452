// The real build/quorix-sim --headless: once the switcher's view has loaded,
// its first load's start-up step looks for a clock face to launch. A fresh
// store holds only the built-in runner, which has no face of its own here: it
// is not launched, and the no-clock view comes instead. An application started
// from the console then shows through the switcher's window (the opaque
// no-clock page must not cover it), and when it ends the no-clock page is back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_test_zip.h"

namespace {

// An upper bound only: a loaded machine makes the run slower, never different.
const int kStartMs = 60000;
const int kLineMs = 30000;
const int kTries = 100;

std::string RedAppPackage() {
    return QxTestZip_Build(
        {{"manifest.json", R"({"uuid": "0123abcd-0000-4000-8000-00000000f00d", "name": "Red", "buildId": "0x1",)"
                           R"( "apiVersion": "8.2.0", "appType": "app", "main": "index.js",)"
                           R"( "svgMain": "resources/index.view", "svgWidgets": "resources/widgets.defs"})"},
         {"index.js", "var shown = true;\n"},
         {"resources/index.view",
          "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
          "<rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#FF0000\"/></svg>"},
         {"resources/widgets.defs", "<svg></svg>"}});
}

class SwitcherStartupSim : public ::testing::Test {
protected:
    void TearDown() override { QxSim_Kill(&sim_); }

    std::string Console(const std::string& line) { return QxSim_RunConsoleLineToPrompt(&sim_, line, kLineMs); }

    // The composed screen, taken until its centre is the colour wanted, or the
    // last picture.
    std::array<uint8_t, 3> CentreUntil(const std::string& step, const std::array<uint8_t, 3>& wanted) {
        const std::vector<uint8_t> pixels = QxSim_TakeScreenUntil(
            &sim_, sim_.root + "/" + step,
            [&](const std::vector<uint8_t>& p) { return QxSim_ScreenPixelAt(p, 168, 168) == wanted; }, kTries, kLineMs);
        return pixels.empty() ? std::array<uint8_t, 3>{} : QxSim_ScreenPixelAt(pixels, 168, 168);
    }

    // The attribute's value in the system application's view; the console
    // answers "no app is running" until that view is up, a moment after the
    // prompt, so it is asked again until it answers.
    std::string Attribute(const std::string& id, const std::string& name) {
        const std::string key = name + "='";
        std::string answer;
        for (int i = 0; i < kTries; ++i) {
            answer = Console("xmlget " + id + " " + name + " -sys");
            const size_t at = answer.find(key);
            if (at != std::string::npos) {
                return answer.substr(at + key.size(), answer.find('\'', at + key.size()) - at - key.size());
            }
            QxSim_Drain(&sim_, 100);
        }
        return answer;
    }

    // The attribute's value once it is the one wanted, or its last value: the
    // switcher hides or shows its view when the transition ends, a moment after
    // the screen already shows the new picture.
    std::string AttributeUntil(const std::string& id, const std::string& name, const std::string& wanted) {
        return QxSim_ReadUntil(
            &sim_, [&] { return Attribute(id, name); }, wanted, kTries);
    }

    // A simulator with no clock face at its prompt, showing the no-clock page,
    // its screen kept lit: the daily schedules would dim or darken it by the
    // hour of the day.
    void StartWithoutAClockFace() {
        ASSERT_TRUE(QxSim_Start(&sim_, {"--headless"}, QxSimStdin::kPipe));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "Switcher_UpdateClockInstallView: No launchable clock!", kStartMs))
            << sim_.output;
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "mfgtst $ ", kStartMs)) << sim_.output;
        for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0"}) {
            ASSERT_NE(Console(line).find("PASS"), std::string::npos) << line;
        }
        ASSERT_NE(Console("settings set backlight_delay 96 234").find("PASS"), std::string::npos);
    }

    QxSimProcess sim_;
};

TEST_F(SwitcherStartupSim, StartUpWithoutALaunchableClockFaceShowsTheNoClockView) {
    ASSERT_TRUE(QxSim_Start(&sim_, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "Switcher_UpdateClockInstallView: No launchable clock!", kStartMs))
        << sim_.output;
    EXPECT_EQ(sim_.output.find("Switcher_Clock: Launch of clock_id"), std::string::npos) << sim_.output;
}

TEST_F(SwitcherStartupSim, AnApplicationStartedWithoutAClockFaceShowsOverTheNoClockPage) {
    StartWithoutAClockFace();
    if (HasFatalFailure()) return;
    const std::array<uint8_t, 3> black = {0, 0, 0};
    const std::array<uint8_t, 3> red = {255, 0, 0};
    EXPECT_EQ(Attribute("no-clock", "display"), "inline");

    const std::string zip = sim_.root + "/red.zip";
    std::ofstream(zip, std::ios::binary) << RedAppPackage();
    ASSERT_NE(Console("apps install " + zip).find("PASS"), std::string::npos) << sim_.output;
    ASSERT_NE(Console("apps launch 1").find("PASS"), std::string::npos) << sim_.output;
    EXPECT_EQ(CentreUntil("app", red), red) << QxSim_WithoutLogRecords(sim_.output);
    EXPECT_EQ(AttributeUntil("view", "visibility", "hidden"), "hidden");

    // The mode button ends the application: the switcher and its no-clock page
    // are drawn again.
    Console("tact bcm");
    EXPECT_EQ(CentreUntil("back", black), black);
    EXPECT_EQ(AttributeUntil("view", "visibility", "visible"), "visible");
    EXPECT_EQ(Attribute("no-clock", "display"), "inline");
}

// A popup that came over the application and went again gives the application
// its input back: the first press of the mode button after the popup has gone
// ends the application (it is not left frozen behind the popup's closed view).
TEST_F(SwitcherStartupSim, TheFirstPressAfterAPopupHasGoneReachesTheApplication) {
    StartWithoutAClockFace();
    if (HasFatalFailure()) return;
    const std::array<uint8_t, 3> black = {0, 0, 0};
    const std::array<uint8_t, 3> red = {255, 0, 0};
    const std::string zip = sim_.root + "/red.zip";
    std::ofstream(zip, std::ios::binary) << RedAppPackage();
    ASSERT_NE(Console("apps install " + zip).find("PASS"), std::string::npos) << sim_.output;
    ASSERT_NE(Console("apps launch 1").find("PASS"), std::string::npos) << sim_.output;
    ASSERT_EQ(CentreUntil("app", red), red) << QxSim_WithoutLogRecords(sim_.output);

    // An update's progress covers the application until the update ends.
    Console("fwup start");
    const std::vector<uint8_t> covered = QxSim_TakeScreenUntil(
        &sim_, sim_.root + "/covered",
        [&](const std::vector<uint8_t>& p) { return QxSim_ScreenPixelAt(p, 168, 168) != red; }, kTries, kLineMs);
    ASSERT_FALSE(covered.empty());
    ASSERT_NE(QxSim_ScreenPixelAt(covered, 168, 168), red);
    static const std::string kDeleted = "Popupmgr views: Deleting view";
    const size_t deleted = QxSim_CountOf(sim_.output, kDeleted);
    const size_t before_end = sim_.output.size();
    Console("fwup end 4");
    ASSERT_EQ(CentreUntil("uncovered", red), red);
    // The popup's view is deleted once its exit animation has run; the screen
    // then rests.
    ASSERT_TRUE(QxSim_WaitForCount(&sim_, kDeleted, deleted + 1, kLineMs)) << sim_.output;
    QxSim_WaitForQuiet(&sim_, 500, kLineMs);

    Console("tact bcm");
    EXPECT_EQ(CentreUntil("ended", black), black) << QxSim_WithoutLogRecords(sim_.output.substr(before_end));
}

// A language change loads the switcher's view again, which comes back as its
// markup has it (the no-clock page hidden): with no clock face the page must be
// shown again, not a black screen.
TEST_F(SwitcherStartupSim, NoClockPageStaysAfterTheLanguageChanges) {
    StartWithoutAClockFace();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Attribute("no-clock", "display"), "inline");
    // Each load of the view says whether it unlocks the device.
    const char kLoaded[] = "Switcher_UnlockDevice: Unlocking the device";
    const size_t loads = QxSim_CountOf(sim_.output, kLoaded);

    // "frfr", as the setting's four bytes hold it.
    ASSERT_NE(Console("settings set locale 114 102 114 102").find("PASS"), std::string::npos) << sim_.output;
    for (int i = 0; i < kTries && QxSim_CountOf(sim_.output, kLoaded) <= loads; ++i) {
        QxSim_Drain(&sim_, 100);
    }
    ASSERT_GT(QxSim_CountOf(sim_.output, kLoaded), loads) << "the view was not loaded again";
    EXPECT_EQ(Attribute("no-clock", "display"), "inline");
    // The clock icon's grey hand, below the page's title.
    const std::array<uint8_t, 3> grey = {0x80, 0x80, 0x80};
    const std::vector<uint8_t> pixels = QxSim_TakeScreenUntil(
        &sim_, sim_.root + "/french",
        [&](const std::vector<uint8_t>& p) { return QxSim_ScreenPixelAt(p, 168, 100) == grey; }, kTries, kLineMs);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(QxSim_ScreenPixelAt(pixels, 168, 100), grey);
    // The icon's ring, around a black face.
    EXPECT_EQ(QxSim_ScreenPixelAt(pixels, 168, 80), grey);
    EXPECT_EQ(QxSim_ScreenPixelAt(pixels, 128, 120), grey);
    EXPECT_EQ(QxSim_ScreenPixelAt(pixels, 145, 120), (std::array<uint8_t, 3>{0, 0, 0}));
}

}  // namespace
