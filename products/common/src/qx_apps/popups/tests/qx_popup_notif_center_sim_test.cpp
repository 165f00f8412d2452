// The notification centre on the real simulator: three notifications sent
// over the simulated phone link, then the centre pulled down from the top
// edge; their titles are in the view and drawn on the screen.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <regex>

#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"

namespace {

// Upper bounds only: a loaded machine makes the run slower, never different.
constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 30000;
constexpr int kTries = 300;
// five lines of 14 to 20 pixel text in each of two tiles (one tile has about 44)
constexpr int kTwoTilesRows = 80;
// the grey of a notification tile
constexpr std::array<uint8_t, 3> kTileGrey = {0x30, 0x30, 0x30};
// the queue's row of NotifSingle, displayed
const std::regex kSingleDisplayed(",NotifSingle,1,[0-9]+,1,");

// Rows of the screen that carry text: more than three pixels whose three
// channels are all above 160 between the tiles' text margins.
int TextRows(const std::vector<uint8_t>& p) {
    int rows = 0;
    for (int y = 0; y < 336; ++y) {
        int n = 0;
        for (int x = 64; x < 320; ++x) {
            const auto c = QxSim_ScreenPixelAt(p, x, y);
            n += c[0] > 160 && c[1] > 160 && c[2] > 160 ? 1 : 0;
        }
        rows += n > 3 ? 1 : 0;
    }
    return rows;
}

// A simulator of its own for each test, at its first prompt.
class NotifCenterSim : public ::testing::Test {
  protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
        QxSim_WaitForQuiet(&sim, 500, kStartTimeoutMs);
    }
    void TearDown() override { QxSim_Kill(&sim); }

    std::string run(const std::string& line) {
        return QxSim_WithoutLogRecords(QxSim_RunConsoleLine(&sim, line, kCommandTimeoutMs));
    }

    // The centre a new notification brings up, with its "Clear all" button and
    // its one tile filled in; the schedules of the host's hour are switched off.
    void showIncomingCentre(std::string* shown) {
        for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings dnd 0",
                                 "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11"}) {
            ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
        }
        for (int i = 0; i < kTries; ++i) {
            *shown = QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kCommandTimeoutMs));
            if ((shown->find("text-buffer='Clear all'") != std::string::npos &&
                 shown->find("text-buffer='Lunch'") != std::string::npos) ||
                sim.exited) {
                break;
            }
            QxSim_Drain(&sim, 100);
        }
        ASSERT_NE(std::string::npos, shown->find("text-buffer='Lunch'")) << *shown;
        // the button's grey card on the page's darker ground: the centre is on
        // the screen, its tiles laid out, where a tap on the button lands
        const std::string path = sim.root + "/incoming_centre";
        const std::vector<uint8_t> shot = QxSim_TakeScreenUntil(
            &sim, path,
            [](const std::vector<uint8_t>& p) {
                const std::array<uint8_t, 3> card = QxSim_ScreenPixelAt(p, 90, 30);
                const std::array<uint8_t, 3> ground = QxSim_ScreenPixelAt(p, 10, 50);
                return card[0] > ground[0] + 16 && card[0] == card[1] && card[1] == card[2];
            },
            kTries, kCommandTimeoutMs);
        ASSERT_FALSE(shot.empty());
        *shown = QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kCommandTimeoutMs));
    }

    // The centre opened by hand (as its shortcut does) over two stored
    // notifications, Alice's "Lunch" and, newer, Bob's "Meeting": below the
    // "Clear all" tile the list shows the older one whole, then the newer.
    void showBrowseCentre(std::vector<uint8_t>* shot) {
        // do not disturb keeps each notification's own popup away while they
        // are stored
        for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings dnd 1",
                                 "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11",
                                 "swb ancs install_notif com.test Meeting Chat Noon Bob Reply 12", "settings dnd 0",
                                 "gfx wu", "popup show 3"}) {
            ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
        }
        std::string shown;
        for (int i = 0; i < kTries; ++i) {
            shown = QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kCommandTimeoutMs));
            if ((shown.find("text-buffer='Lunch'") != std::string::npos &&
                 shown.find("text-buffer='Meeting'") != std::string::npos) ||
                sim.exited) {
                break;
            }
            QxSim_Drain(&sim, 100);
        }
        ASSERT_NE(std::string::npos, shown.find("text-buffer='Meeting'")) << shown;
        const std::string path = sim.root + "/browse_centre";
        *shot = QxSim_TakeScreenUntil(
            &sim, path, [](const std::vector<uint8_t>& p) { return TextRows(p) > kTwoTilesRows; }, kTries,
            kCommandTimeoutMs);
        ASSERT_GT(TextRows(*shot), kTwoTilesRows) << "see " << path << ".png";
    }

    QxSimProcess sim;
};

TEST_F(NotifCenterSim, ThreeNotificationsShowTheirTitles) {
    auto dump = [&]() {
        return QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kCommandTimeoutMs));
    };
    // no schedule of the host's hour may dim the screen; do not disturb keeps
    // each notification's own popup from coming over the screen first
    for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings dnd 1",
                             "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11",
                             "swb ancs install_notif com.test Meeting Chat Noon Bob Reply 12",
                             "swb ancs install_notif com.test Parcel Chat Door Carol Reply 13"}) {
        ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
    }
    const char* titles[] = {"Lunch", "Meeting", "Parcel"};
    std::string shown;
    for (int i = 0; i < kTries; ++i) {
        shown = dump();
        bool all = true;
        for (const char* t : titles) all = all && shown.find("text-buffer='" + std::string(t) + "'") != std::string::npos;
        if (all || sim.exited) break;
        if (shown.find("<svg id='svg-0'") != std::string::npos) run("gfx csd 168 0 200");
        QxSim_Drain(&sim, 100);
    }
    for (const char* t : titles) {
        EXPECT_NE(std::string::npos, shown.find("text-buffer='" + std::string(t) + "'")) << t << "\n" << shown;
    }
    // the tiles on the screen draw their lines of text (where the list has
    // scrolled them to): at least two tiles' worth
    std::vector<uint8_t> shot;
    for (int i = 0; i < kTries; ++i) {
        const std::string path = sim.root + "/centre";
        ASSERT_NE(std::string::npos, run("sshot " + path + " -sys").find("*dat,PASS"));
        shot = QxSim_ReadScreenPng(path + ".png");
        if (!shot.empty() && TextRows(shot) > kTwoTilesRows) break;
        QxSim_Drain(&sim, 100);
    }
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(TextRows(shot), kTwoTilesRows);
    EXPECT_EQ(std::string::npos, sim.output.find("draw_graphics_surface")) << sim.output;
}

// With no notification the centre says so and draws nothing above it: no
// spare tile of the list's pools (their placeholder lines, the "Clear all"
// button) and no unfilled card.
TEST_F(NotifCenterSim, EmptyCentreDrawsNoSpareTiles) {
    for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "gfx wu", "popup show 3"}) {
        ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
    }
    std::vector<uint8_t> shot;
    std::string shown;
    for (int i = 0; i < kTries; ++i) {
        shown = QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kCommandTimeoutMs));
        if (shown.find("text-buffer='No notifications'") != std::string::npos || sim.exited) break;
        QxSim_Drain(&sim, 100);
    }
    ASSERT_NE(std::string::npos, shown.find("text-buffer='No notifications'")) << shown;
    // The markup holds the centre before its first frame is shown: the screen
    // is taken until the centre's grey card (not the black page below it) is up.
    const std::string path = sim.root + "/empty_centre";
    shot = QxSim_TakeScreenUntil(
        &sim, path,
        [](const std::vector<uint8_t>& p) {
            const std::array<uint8_t, 3> card = QxSim_ScreenPixelAt(p, 168, 300);
            return card[0] > 0 && card[0] <= 40 && card[0] == card[1] && card[1] == card[2];
        },
        kTries, kCommandTimeoutMs);
    ASSERT_FALSE(shot.empty());
    ASSERT_NE(QxSim_ScreenPixelAt(shot, 168, 300), (std::array<uint8_t, 3>{0, 0, 0})) << "the centre was never shown";
    // The band above the message, where the spare tiles stood.
    int lit = 0;
    for (int y = 8; y < 124; ++y) {
        for (int x = 40; x < 300; ++x) {
            const std::array<uint8_t, 3> c = QxSim_ScreenPixelAt(shot, x, y);
            if (c[0] > 40 || c[1] > 40 || c[2] > 40) ++lit;
        }
    }
    EXPECT_EQ(lit, 0) << "something is drawn above \"No notifications\"; see " << path << ".png";
}

// A tap on "Clear all" removes every notification and closes the centre.
TEST_F(NotifCenterSim, ClearAllTakesATap) {
    std::string shown;
    showIncomingCentre(&shown);
    ASSERT_NE(std::string::npos, run("swb notif show").find("notif_title|*dat,")) << "no notification stored";
    ASSERT_NE(std::string::npos, run("gfx txy 168 50").find("*dat,PASS"));
    std::string stored;
    std::string queue;
    for (int i = 0; i < kTries; ++i) {
        stored = run("swb notif show");
        queue = run("popup queue");
        if ((stored.find("notif_title|*dat,") == std::string::npos &&
             queue.find("Notif-Center") == std::string::npos) ||
            sim.exited) {
            break;
        }
        QxSim_Drain(&sim, 100);
    }
    EXPECT_EQ(std::string::npos, stored.find("notif_title|*dat,")) << "the tap on \"Clear all\" left\n" << stored;
    EXPECT_EQ(std::string::npos, queue.find("Notif-Center")) << queue;
}

// A notification made on the watch carries no time of its own: its tile
// shows no time, neither when it is filled nor when the list refreshes it a
// moment after the centre is up, rather than a date at the start of the epoch.
TEST_F(NotifCenterSim, NotificationWithoutTimeShowsNoDate) {
    std::string shown;
    showIncomingCentre(&shown);
    // the tile's timestamp text, which comes before its subtitle "Lunch"
    auto stamp_of = [](const std::string& xml) {
        const size_t tile = xml.find("text-buffer='Lunch'");
        const size_t stamp = tile == std::string::npos ? tile : xml.rfind("<text id='timestamp'", tile);
        const size_t open = stamp == std::string::npos ? stamp : xml.find("text-buffer='", stamp);
        const size_t close = open == std::string::npos ? open : xml.find('\'', open + 13);
        return close == std::string::npos || close > tile ? std::string("?") : xml.substr(open + 13, close - open - 13);
    };
    // the refresh comes within about a second of the centre's first frame;
    // three seconds of dumps see it on any machine
    std::string stamp = stamp_of(shown);
    for (int i = 0; i < 30 && stamp.empty() && !sim.exited; ++i) {
        QxSim_Drain(&sim, 100);
        shown = QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kCommandTimeoutMs));
        stamp = stamp_of(shown);
    }
    EXPECT_EQ("", stamp) << shown;
}

// A notification that comes in while the centre is up slides in on the
// centre's spare card, which then goes: the list's own tile shows it, and the
// card no longer covers the "Clear all" button.
TEST_F(NotifCenterSim, NewestCardGoesOnceItHasComeIn) {
    std::string shown;
    showIncomingCentre(&shown);
    ASSERT_NE(std::string::npos, run("swb ancs install_notif com.test Train Chat Late Bob Reply 12").find("*dat,PASS"));
    auto card = [](const std::string& xml) {
        const size_t at = xml.find("<g id='notif-dummy'");
        return at == std::string::npos ? std::string() : xml.substr(at);
    };
    // the card filled with the new notification, then gone while the
    // centre is still up
    bool filled = false;
    bool gone = false;
    std::string last_card;
    for (int i = 0; i < kTries && !gone && !sim.exited; ++i) {
        shown = QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kCommandTimeoutMs));
        const std::string c = card(shown);
        if (c.find("text-buffer='Train'") != std::string::npos) {
            filled = true;
            last_card = c;
            gone = c.find("display='none'") == 20;
        } else if (filled) {
            break;  // the centre itself has closed
        }
        if (!gone) QxSim_Drain(&sim, 100);
    }
    ASSERT_TRUE(filled) << "the card never took the new notification\n" << shown;
    EXPECT_TRUE(gone) << "the card still covers the list\n" << last_card.substr(0, 200);
    if (!gone) return;
    // the new notification is in the list's own tiles
    EXPECT_LT(shown.find("text-buffer='Train'"), shown.find("<g id='notif-dummy'")) << shown;
}

}  // namespace

// A tap on a tile of the centre opens that notification: NotifSingle comes
// up with the tapped notification, not the other one in the list.
TEST_F(NotifCenterSim, TapOnTileOpensItsNotification) {
    std::vector<uint8_t> centre;
    showBrowseCentre(&centre);
    // the older tile's grey card left of its text, where the tap lands
    ASSERT_EQ(QxSim_ScreenPixelAt(centre, 20, 160), kTileGrey);

    ASSERT_NE(std::string::npos, run("gfx txy 100 160 120").find("*dat,PASS"));
    std::string queue;
    for (int i = 0; i < kTries && !sim.exited; ++i) {
        queue = run("popup queue");
        if (std::regex_search(queue, kSingleDisplayed)) break;
        QxSim_Drain(&sim, 100);
    }
    ASSERT_TRUE(std::regex_search(queue, kSingleDisplayed)) << "the tap opened nothing\n" << queue;
    const std::string shown =
        QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kCommandTimeoutMs));
    const size_t single = shown.find("<svg id='notif-single-view'");
    ASSERT_NE(std::string::npos, single) << shown;
    const std::string view = shown.substr(single);
    EXPECT_NE(std::string::npos, view.find("text-buffer='Alice'")) << view;
    EXPECT_NE(std::string::npos, view.find("text-buffer='Lunch'")) << view;
    EXPECT_EQ(std::string::npos, view.find("text-buffer='Meeting'")) << view;
    // on the screen: the popup's black page where the centre's grey tile was,
    // and its lines of text
    const std::string path = sim.root + "/opened_single";
    const std::vector<uint8_t> opened = QxSim_TakeScreenUntil(
        &sim, path,
        [](const std::vector<uint8_t>& p) {
            return QxSim_ScreenPixelAt(p, 20, 160) == std::array<uint8_t, 3>{0, 0, 0} && TextRows(p) > 40;
        },
        kTries, kCommandTimeoutMs);
    EXPECT_EQ(QxSim_ScreenPixelAt(opened, 20, 160), (std::array<uint8_t, 3>{0, 0, 0})) << "see " << path << ".png";
    EXPECT_GT(TextRows(opened), 40) << "see " << path << ".png";
}

// A drag that starts on a tile scrolls the list and opens nothing: the tiles
// take taps without keeping the list from the finger.
TEST_F(NotifCenterSim, DragOverTilesScrollsWithoutOpening) {
    std::vector<uint8_t> centre;
    showBrowseCentre(&centre);
    // the two tiles are 4 pixels taller than the screen below "Clear all":
    // dragged down as far as it goes, the button's card starts at row 18;
    // dragged up as far as it goes, at row 14
    struct Drag {
        const char* line;
        bool at_top;
    };
    for (const Drag& d : {Drag{"gfx csd 168 100 300", true}, Drag{"gfx csu 168 300 100", false}}) {
        ASSERT_NE(std::string::npos, run(d.line).find("*dat,PASS")) << d.line;
        const std::string path = sim.root + "/dragged_centre";
        const auto at_top = [](const std::vector<uint8_t>& p) {
            return QxSim_ScreenPixelAt(p, 90, 16) != QxSim_ScreenPixelAt(p, 90, 30);
        };
        const std::vector<uint8_t> dragged = QxSim_TakeScreenUntil(
            &sim, path, [&](const std::vector<uint8_t>& p) { return at_top(p) == d.at_top; }, kTries,
            kCommandTimeoutMs);
        EXPECT_EQ(at_top(dragged), d.at_top) << d.line << ": the list did not scroll; see " << path << ".png";
    }
    const std::string queue = run("popup queue");
    EXPECT_FALSE(std::regex_search(queue, kSingleDisplayed)) << queue;
    EXPECT_NE(std::string::npos, queue.find(",Notif-Center,1,")) << queue;
}
