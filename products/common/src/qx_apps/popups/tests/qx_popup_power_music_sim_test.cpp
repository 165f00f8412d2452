// The battery and music popups on the real simulator: the battery's level
// rings and its hot-while-charging screen, driven from the charger's console
// menu, and the music remote's controls drawn on its main screen.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/tests/qx_popups_sim_fixture.h"
#include "tests/support/qx_sim_screen.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

bool Near(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 24) return false;
    }
    return true;
}

// Bands of the colour met down the screen's middle column above the battery:
// the number of rings drawn around it.
int RingsAbove(const std::vector<uint8_t>& p, const Rgb& colour) {
    int bands = 0;
    bool in = false;
    for (int y = 30; y < 100; ++y) {
        const bool now = Near(QxSim_ScreenPixelAt(p, 168, y), colour);
        bands += now && !in ? 1 : 0;
        in = now;
    }
    return bands;
}

using PowerAndMusicSim = QxPopupsAwakeSim;

// Plugging the charger in at each level shows the rings of that level: one
// red ring below 30 %, two amber ones from 30 % and three green ones from half
// charge up, each with the level's text.
TEST_F(PowerAndMusicSim, BatteryPopupDrawsTheRingsOfItsLevel) {
    const Rgb red = {0xFF, 0x40, 0x40};
    const Rgb amber = {0xFF, 0xC0, 0x20};
    const Rgb green = {0x40, 0xD0, 0x60};
    const struct {
        int level;
        Rgb colour;
        int rings;
    } cases[] = {{15, red, 1}, {30, amber, 2}, {49, amber, 2}, {50, green, 3}, {80, green, 3}};
    for (const auto& c : cases) {
        const std::string level = std::to_string(c.level);
        SCOPED_TRACE(level);
        ASSERT_NE(std::string::npos, run("charger set_charger_state 0").find("*dat,PASS"));
        ASSERT_EQ(std::string::npos, waitQueue("Battery", false).find(",Battery,"));
        ASSERT_NE(std::string::npos, run("charger set_bat_soc " + level).find("*dat,PASS"));
        ASSERT_NE(std::string::npos, run("charger set_charger_state 2").find("*dat,PASS"));
        const std::string queue = waitQueue("Battery", true);
        ASSERT_TRUE(Displayed(queue, "Battery")) << queue;
        EXPECT_NE(std::string::npos, dump().find("text-buffer='" + level + "%'"));
        const std::string path = sim.root + "/battery_" + level;
        const std::vector<uint8_t> shot = QxSim_TakeScreenUntil(
            &sim, path, [&](const std::vector<uint8_t>& p) { return RingsAbove(p, c.colour) == c.rings; }, kSimPolls,
            kSimCommandMs);
        EXPECT_EQ(RingsAbove(shot, c.colour), c.rings) << "see " << path << ".png";
        for (const Rgb& other : {red, amber, green}) {
            if (other != c.colour) {
                EXPECT_EQ(RingsAbove(shot, other), 0) << "see " << path << ".png";
            }
        }
    }
}

// A battery that is too hot while it charges brings up the hot battery's
// screen, not the charging one.
TEST_F(PowerAndMusicSim, HotBatteryWhileChargingShowsTheHotScreen) {
    ASSERT_NE(std::string::npos, run("charger set_temperature_fault hot").find("*dat,PASS"));
    ASSERT_NE(std::string::npos, run("charger set_charger_state 2").find("*dat,PASS"));
    const std::string queue = waitQueue("Battery temperature", true);
    ASSERT_TRUE(Displayed(queue, "Battery temperature")) << queue;
    const std::string shown = dumpUntil(
        [](const std::string& xml) { return xml.find("text-buffer='Battery too hot'") != std::string::npos; });
    EXPECT_NE(std::string::npos, shown.find("text-buffer='Battery too hot'")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("<svg id='battery'")) << "the charging screen is up";
}

// The music remote's main screen draws one control in each place, past its
// first-use screen and again when it is shown once more (when the whole popup
// gets the markup's "enable" of a first showing, which must not bring up the
// hidden controls): previous, play and next, each a grey key with a white
// mark, previous the mirror of next; with no headphones the volume is hidden.
TEST_F(PowerAndMusicSim, MusicMainScreenDrawsItsControls) {
    const Rgb key = {0x30, 0x30, 0x30};
    const Rgb white = {255, 255, 255};
    // the three places' left edges; each key is 60 pixels square from row 170
    const int lefts[] = {40, 138, 236};
    auto mark = [&](const std::vector<uint8_t>& p, int left, int dx, int dy) {
        return Near(QxSim_ScreenPixelAt(p, left + dx, 170 + dy), white);
    };
    auto drawn = [&](const std::vector<uint8_t>& p) {
        for (int left : lefts) {
            int marks = 0;
            for (int dy = 0; dy < 60; ++dy) {
                for (int dx = 0; dx < 60; ++dx) marks += mark(p, left, dx, dy) ? 1 : 0;
            }
            if (marks < 150 || marks > 2400 || QxSim_ScreenPixelAt(p, left + 2, 172) != key) return false;
        }
        return true;
    };
    // bright pixels where the volume key stands
    auto volume = [&](const std::vector<uint8_t>& p) {
        int n = 0;
        for (int y = 260; y < 308; ++y) {
            for (int x = 144; x < 192; ++x) n += Near(QxSim_ScreenPixelAt(p, x, y), white) ? 1 : 0;
        }
        return n;
    };
    for (const bool first_use : {true, false}) {
        SCOPED_TRACE(first_use ? "past the first-use screen" : "shown again");
        ASSERT_NE(std::string::npos, run("popup show 31").find("*dat,PASS"));
        const std::string queue = waitQueue("Music", true);
        ASSERT_TRUE(Displayed(queue, "Music")) << queue;
        if (first_use) {
            const std::string splash = sim.root + "/music_splash";
            const std::vector<uint8_t> first = QxSim_TakeScreenUntil(
                &sim, splash,
                [](const std::vector<uint8_t>& p) {
                    return QxSim_ScreenPixelAt(p, 168, 260) == Rgb{255, 255, 255};
                },
                kSimPolls, kSimCommandMs);
            ASSERT_EQ(QxSim_ScreenPixelAt(first, 168, 260), (Rgb{255, 255, 255}))
                << "no \"Got it\"; see " << splash << ".png";
            ASSERT_NE(std::string::npos, run("gfx txy 168 278").find("*dat,PASS"));
        }
        const std::string path = sim.root + (first_use ? "/music_main" : "/music_again");
        const std::vector<uint8_t> shot = QxSim_TakeScreenUntil(&sim, path, drawn, kSimPolls, kSimCommandMs);
        ASSERT_TRUE(drawn(shot)) << "see " << path << ".png";
        // play's triangle crosses the middle key's centre, where pause has the
        // gap between its bars
        EXPECT_TRUE(mark(shot, lefts[1], 30, 30)) << "the middle key is not play; see " << path << ".png";
        int mirrored = 0;
        int marks = 0;
        for (int dy = 0; dy < 60; ++dy) {
            for (int dx = 0; dx < 60; ++dx) {
                if (!mark(shot, lefts[2], dx, dy)) continue;
                ++marks;
                mirrored += mark(shot, lefts[0], 59 - dx, dy) ? 1 : 0;
            }
        }
        EXPECT_GT(mirrored, marks * 9 / 10) << "previous is not next's mirror; see " << path << ".png";
        EXPECT_LT(mirrored, marks + 1);
        EXPECT_EQ(volume(shot), 0) << "the volume shows without headphones; see " << path << ".png";
        // the back key puts the remote away
        ASSERT_NE(std::string::npos, run("tact bcm").find("*dat,PASS"));
        const std::string gone = waitQueue("Music", false);
        ASSERT_EQ(std::string::npos, gone.find(",Music,")) << gone;
    }
}

}  // namespace
