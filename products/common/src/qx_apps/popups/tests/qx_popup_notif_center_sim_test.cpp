// The notification centre on the real simulator, with notifications sent over
// the simulated phone link: pulled down from the top edge or brought by a new
// notification, its tiles are read from the view and the screen, tapped,
// dragged, swiped away and cleared as a person does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/tests/qx_popups_sim_fixture.h"
#include "tests/support/qx_sim_screen.h"

namespace {

// five lines of 14 to 20 pixel text in each of two tiles (one tile has about 44)
constexpr int kTwoTilesRows = 80;
// the grey of a notification tile
constexpr std::array<uint8_t, 3> kTileGrey = {0x30, 0x30, 0x30};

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

// The titles of the tiles the list shows (its pools keep the others hidden),
// in list order.
std::vector<std::string> ListedTitles(const std::string& xml) {
    std::vector<std::string> titles;
    for (size_t at = xml.find("<svg id='notif-tile-"); at != std::string::npos;
         at = xml.find("<svg id='notif-tile-", at + 1)) {
        const size_t end = xml.find('>', at);
        if (xml.substr(at, end - at).find("display='none'") != std::string::npos) continue;
        const size_t title = xml.find("<text id='title'", at);
        const size_t open = title == std::string::npos ? title : xml.find("text-buffer='", title);
        const size_t close = open == std::string::npos ? open : xml.find('\'', open + 13);
        if (close != std::string::npos) titles.push_back(xml.substr(open + 13, close - open - 13));
    }
    return titles;
}

// Bright pixels (text) within 12 pixels of the screen's left or right edge,
// where a line that does not wrap runs off the screen.
int LitAtTheSides(const std::vector<uint8_t>& p) {
    int n = 0;
    for (int y = 0; y < 336; ++y) {
        for (int x = 0; x < 336; ++x) {
            const auto c = QxSim_ScreenPixelAt(p, x, y);
            n += (x < 12 || x >= 324) && c[0] > 160 && c[1] > 160 && c[2] > 160 ? 1 : 0;
        }
    }
    return n;
}

// A simulator of its own for each test, at its first prompt.
class NotifCenterSim : public QxPopupsSim {
protected:
    // The centre a new notification brings up, with its "Clear all" button and
    // its one tile filled in; the schedules of the host's hour are switched off.
    void showIncomingCentre(std::string* shown) {
        for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings dnd 0",
                                 "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11"}) {
            ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
        }
        *shown = dumpUntil([](const std::string& xml) {
            return xml.find("text-buffer='Clear all'") != std::string::npos &&
                   xml.find("text-buffer='Lunch'") != std::string::npos;
        });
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
            kSimPolls, kSimCommandMs);
        ASSERT_FALSE(shot.empty());
        *shown = dump();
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
        const std::string shown = dumpUntil([](const std::string& xml) {
            return xml.find("text-buffer='Lunch'") != std::string::npos &&
                   xml.find("text-buffer='Meeting'") != std::string::npos;
        });
        ASSERT_NE(std::string::npos, shown.find("text-buffer='Meeting'")) << shown;
        const std::string path = sim.root + "/browse_centre";
        *shot = QxSim_TakeScreenUntil(
            &sim, path, [](const std::vector<uint8_t>& p) { return TextRows(p) > kTwoTilesRows; }, kSimPolls,
            kSimCommandMs);
        ASSERT_GT(TextRows(*shot), kTwoTilesRows) << "see " << path << ".png";
    }

    // Every notification gone from the store and the centre closed.
    void expectClearedAndClosed() {
        std::string stored;
        std::string queue;
        for (int i = 0; i < kSimPolls; ++i) {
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
};

TEST_F(NotifCenterSim, ThreeNotificationsShowTheirTitles) {
    // no schedule of the host's hour may dim the screen; do not disturb keeps
    // each notification's own popup from coming over the screen first
    for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings dnd 1",
                             "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11",
                             "swb ancs install_notif com.test Meeting Chat Noon Bob Reply 12",
                             "swb ancs install_notif com.test Parcel Chat Door Carol Reply 13"}) {
        ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
    }
    // the home screen is up and takes the edge's swipe: one swipe down from
    // the top edge brings the centre
    const std::string home =
        dumpUntil([](const std::string& xml) { return xml.find("<svg id='svg-0'") != std::string::npos; });
    ASSERT_NE(std::string::npos, home.find("<svg id='svg-0'")) << home;
    ASSERT_NE(std::string::npos, run("gfx csd 168 0 200").find("*dat,PASS"));
    const char* titles[] = {"Lunch", "Meeting", "Parcel"};
    auto all_titles = [&](const std::string& xml) {
        for (const char* t : titles) {
            if (xml.find("text-buffer='" + std::string(t) + "'") == std::string::npos) return false;
        }
        return true;
    };
    const std::string shown = dumpUntil(all_titles);
    for (const char* t : titles) {
        EXPECT_NE(std::string::npos, shown.find("text-buffer='" + std::string(t) + "'")) << t << "\n" << shown;
    }
    // the tiles on the screen draw their lines of text (where the list has
    // scrolled them to): at least two tiles' worth
    const std::string path = sim.root + "/centre";
    const std::vector<uint8_t> shot = QxSim_TakeScreenUntil(
        &sim, path, [](const std::vector<uint8_t>& p) { return TextRows(p) > kTwoTilesRows; }, kSimPolls,
        kSimCommandMs);
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(TextRows(shot), kTwoTilesRows) << "see " << path << ".png";
    EXPECT_EQ(std::string::npos, sim.output.find("draw_graphics_surface")) << sim.output;
}

// The centre pulled down from the top edge of the home screen goes again by
// one back swipe from the screen's left edge, or by one long push up of its
// list past its last tile; neither opening nor closing logs a library error.
TEST_F(NotifCenterSim, CentreFromTheTopEdgeClosesByABackSwipeOrAPushUp) {
    for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings dnd 1",
                             "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11",
                             "swb ancs install_notif com.test Meeting Chat Noon Bob Reply 12", "settings dnd 0"}) {
        ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
    }
    const struct {
        const char* label;
        const char* gesture;
    } closings[] = {{"back swipe", "gfx csr 0 168 300"}, {"push up", "gfx csu 168 300 20"}};
    for (const auto& c : closings) {
        SCOPED_TRACE(c.label);
        const std::string home =
            dumpUntil([](const std::string& xml) { return xml.find("<svg id='svg-0'") != std::string::npos; });
        ASSERT_NE(std::string::npos, home.find("<svg id='svg-0'")) << home;
        ASSERT_NE(std::string::npos, run("gfx csd 168 0 200").find("*dat,PASS"));
        ASSERT_TRUE(Displayed(waitQueue("Notif-Center", true), "Notif-Center"));
        const std::string shown = dumpUntil([](const std::string& xml) {
            return xml.find("text-buffer='Lunch'") != std::string::npos &&
                   xml.find("text-buffer='Meeting'") != std::string::npos;
        });
        ASSERT_NE(std::string::npos, shown.find("text-buffer='Meeting'")) << shown;
        ASSERT_NE(std::string::npos, run(c.gesture).find("*dat,PASS"));
        const std::string queue = waitQueue("Notif-Center", false);
        EXPECT_EQ(std::string::npos, queue.find(",Notif-Center,")) << queue;
    }
    EXPECT_EQ(std::string::npos, sim.output.find("PELU error")) << sim.output;
}

// With no notification the centre says so and draws nothing above it: no
// spare tile of the list's pools (their placeholder lines, the "Clear all"
// button) and no unfilled card.
TEST_F(NotifCenterSim, EmptyCentreDrawsNoSpareTiles) {
    for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "gfx wu", "popup show 3"}) {
        ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
    }
    const std::string shown = dumpUntil(
        [](const std::string& xml) { return xml.find("text-buffer='No notifications'") != std::string::npos; });
    ASSERT_NE(std::string::npos, shown.find("text-buffer='No notifications'")) << shown;
    // The markup holds the centre before its first frame is shown: the screen
    // is taken until the centre's grey card (not the black page below it) is up.
    const std::string path = sim.root + "/empty_centre";
    const std::vector<uint8_t> shot = QxSim_TakeScreenUntil(
        &sim, path,
        [](const std::vector<uint8_t>& p) {
            const std::array<uint8_t, 3> card = QxSim_ScreenPixelAt(p, 168, 300);
            return card[0] > 0 && card[0] <= 40 && card[0] == card[1] && card[1] == card[2];
        },
        kSimPolls, kSimCommandMs);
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
    expectClearedAndClosed();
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
        shown = dump();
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
    for (int i = 0; i < kSimPolls && !gone && !sim.exited; ++i) {
        shown = dump();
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

// A tap on a tile of the centre opens that notification: NotifSingle comes
// up with the tapped notification, not the other one in the list.
TEST_F(NotifCenterSim, TapOnTileOpensItsNotification) {
    std::vector<uint8_t> centre;
    showBrowseCentre(&centre);
    // the older tile's grey card left of its text, where the tap lands
    ASSERT_EQ(QxSim_ScreenPixelAt(centre, 20, 160), kTileGrey);

    ASSERT_NE(std::string::npos, run("gfx txy 100 160 120").find("*dat,PASS"));
    const std::string queue = waitQueue("NotifSingle", true);
    ASSERT_TRUE(Displayed(queue, "NotifSingle")) << "the tap opened nothing\n" << queue;
    const std::string shown = dump();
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
        kSimPolls, kSimCommandMs);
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
            &sim, path, [&](const std::vector<uint8_t>& p) { return at_top(p) == d.at_top; }, kSimPolls, kSimCommandMs);
        EXPECT_EQ(at_top(dragged), d.at_top) << d.line << ": the list did not scroll; see " << path << ".png";
    }
    const std::string queue = run("popup queue");
    EXPECT_FALSE(Displayed(queue, "NotifSingle")) << queue;
    EXPECT_NE(std::string::npos, queue.find(",Notif-Center,1,")) << queue;
}

// A tile flung to the left goes from the list and the centre stays up with
// the other; a slow drag that is let go halfway slides the tile back home and
// removes nothing. Both start on the older tile, which the screen's middle row
// crosses.
TEST_F(NotifCenterSim, FlungTileGoesAndOneLetGoSlidesBack) {
    std::vector<uint8_t> centre;
    showBrowseCentre(&centre);
    const std::vector<std::string> both = {"Alice", "Bob"};
    ASSERT_EQ(ListedTitles(dump()), both);

    // 120 pixels in a second and a half, let go where it stopped
    ASSERT_NE(std::string::npos, run("gfx shc 1500 0 300 180 30 40").find("*dat,PASS"));
    // the older tile back home (at x 0) after the drag showed its red indicator
    auto home_after_drag = [](const std::string& xml) {
        const size_t title = xml.find("text-buffer='Alice'");
        const size_t tile = title == std::string::npos ? title : xml.rfind("<svg id='notif-tile-", title);
        const size_t common = tile == std::string::npos ? tile : xml.find("<svg id='common'", tile);
        if (common == std::string::npos) return false;
        return xml.substr(tile, common - tile).find("display='inline'") != std::string::npos &&
               xml.substr(common, xml.find('>', common) - common).find("x='0'") != std::string::npos;
    };
    std::string shown = dumpUntil(home_after_drag);
    ASSERT_TRUE(home_after_drag(shown)) << shown;
    const std::string path = sim.root + "/slid_back";
    const std::vector<uint8_t> back = QxSim_TakeScreenUntil(
        &sim, path, [](const std::vector<uint8_t>& p) { return QxSim_ScreenPixelAt(p, 20, 160) == kTileGrey; },
        kSimPolls, kSimCommandMs);
    EXPECT_EQ(QxSim_ScreenPixelAt(back, 20, 160), kTileGrey) << "the tile did not come home; see " << path << ".png";
    EXPECT_EQ(ListedTitles(dump()), both) << "a drag that slid back removed a tile";
    EXPECT_FALSE(Displayed(run("popup queue"), "NotifSingle")) << "the drag opened the notification";

    ASSERT_NE(std::string::npos, run("gfx csl 300 168 60").find("*dat,PASS"));
    const std::vector<std::string> newer = {"Bob"};
    shown = dumpUntil([&](const std::string& xml) { return ListedTitles(xml) == newer; });
    EXPECT_EQ(ListedTitles(shown), newer) << "the flung tile is still listed";
    const std::string queue = run("popup queue");
    EXPECT_NE(std::string::npos, queue.find(",Notif-Center,1,")) << queue;
    EXPECT_FALSE(Displayed(queue, "NotifSingle")) << "the fling opened the notification\n" << queue;
}

// Closed by the mode button and opened again, the centre is the one made
// ready for its next opening while it closed: its tiles are filled anew, and
// a tile flung there goes as in a centre opened the first time.
TEST_F(NotifCenterSim, ACentreOpenedAgainStillSwipesATileAway) {
    std::vector<uint8_t> centre;
    showBrowseCentre(&centre);
    ASSERT_NE(std::string::npos, run("tact bcm").find("*dat,PASS"));
    const std::string closed = waitQueue("Notif-Center", false);
    ASSERT_EQ(std::string::npos, closed.find(",Notif-Center,")) << closed;
    ASSERT_NE(std::string::npos, run("popup show 3").find("*dat,PASS"));
    const std::vector<std::string> both = {"Alice", "Bob"};
    std::string shown = dumpUntil([&](const std::string& xml) { return ListedTitles(xml) == both; });
    ASSERT_EQ(ListedTitles(shown), both) << shown;
    ASSERT_FALSE(QxSim_TakeScreenUntil(
                     &sim, sim.root + "/reopened",
                     [](const std::vector<uint8_t>& p) { return TextRows(p) > kTwoTilesRows; }, kSimPolls,
                     kSimCommandMs)
                     .empty());

    ASSERT_NE(std::string::npos, run("gfx csl 300 168 60").find("*dat,PASS"));
    const std::vector<std::string> newer = {"Bob"};
    shown = dumpUntil([&](const std::string& xml) { return ListedTitles(xml) == newer; });
    EXPECT_EQ(ListedTitles(shown), newer) << "the flung tile is still listed";
    const std::string queue = run("popup queue");
    EXPECT_TRUE(Displayed(queue, "Notif-Center")) << queue;
    EXPECT_FALSE(Displayed(queue, "NotifSingle")) << "the fling opened the notification\n" << queue;
}

// "Clear all" takes a tap while a second notification comes in: the list has
// grown past the screen and moved to the newest, so the button's tile is cut
// by the top edge, and the tap clears rather than first scrolling it back.
TEST_F(NotifCenterSim, ClearAllTakesATapWhileANotificationArrives) {
    std::string shown;
    showIncomingCentre(&shown);
    ASSERT_NE(std::string::npos, run("swb ancs install_notif com.test Train Chat Late Bob Reply 12").find("*dat,PASS"));
    shown = dumpUntil([](const std::string& xml) {
        const std::vector<std::string> t = ListedTitles(xml);
        return std::find(t.begin(), t.end(), "Bob") != t.end();
    });
    ASSERT_EQ(ListedTitles(shown), (std::vector<std::string>{"Alice", "Bob"})) << shown;
    // the list moved to the newest: the button's card starts above row 16,
    // cut by the screen's top edge, where a tap still lands on it
    const std::string path = sim.root + "/arriving";
    const std::vector<uint8_t> arriving = QxSim_TakeScreenUntil(
        &sim, path,
        [](const std::vector<uint8_t>& p) {
            return QxSim_ScreenPixelAt(p, 90, 16) == kTileGrey && QxSim_ScreenPixelAt(p, 90, 30) == kTileGrey;
        },
        kSimPolls, kSimCommandMs);
    ASSERT_EQ(QxSim_ScreenPixelAt(arriving, 90, 16), kTileGrey) << "see " << path << ".png";
    ASSERT_NE(std::string::npos, run("gfx txy 168 50").find("*dat,PASS"));
    expectClearedAndClosed();
}

// A tile shows its application's icon (drawn in the icon's colour), stands
// apart from the next by a darker line, keeps a subtitle that fits whole and
// wraps a long message over its lines within the screen's sides; opened,
// the whole message wraps within them too.
TEST_F(NotifCenterSim, TilesShowIconsSeparatorsAndWrappedTexts) {
    const std::string message = "Soup is on the menu today and there will be bread and cheese too";
    for (const std::string& line :
         {std::string("settings sleep_s 0"), std::string("settings sleep 0"), std::string("settings aod_oh 0"),
          std::string("settings dnd 1"),
          "swb ancs install_notif com.test \"Lunch today\" Chat \"" + message + "\" Alice Reply 11 150",
          std::string("swb ancs install_notif com.test Meeting Chat Noon Bob Reply 12 131"),
          std::string("settings dnd 0"), std::string("gfx wu"), std::string("popup show 3")}) {
        ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
    }
    std::string shown = dumpUntil([](const std::string& xml) { return ListedTitles(xml).size() == 2; });
    ASSERT_EQ(ListedTitles(shown), (std::vector<std::string>{"Alice", "Bob"})) << shown;
    EXPECT_NE(std::string::npos, shown.find("href='./Resources/shared/notification_app_icons/icon_0150.png'"));
    EXPECT_NE(std::string::npos, shown.find("href='./Resources/shared/notification_app_icons/icon_0131.png'"));
    EXPECT_NE(std::string::npos, shown.find("text-buffer='Lunch today'")) << "the subtitle was cut";
    // the message is longer than a line of the tile; it is cut at the tile's
    // two lines with an ellipsis, after more than one line's worth
    const size_t content = shown.find("<textArea id='notif-content'");
    ASSERT_NE(std::string::npos, content) << shown;
    EXPECT_NE(std::string::npos, shown.find("text-buffer='Soup is on the menu today and there will be b", content));

    // on the screen: the blue icon of 150 and the lime one of 131, the
    // separator's dark line across the screen between the two grey cards, and
    // no text at the screen's sides
    const std::string path = sim.root + "/tiles";
    auto count = [](const std::vector<uint8_t>& p, std::array<uint8_t, 3> want) {
        int n = 0;
        for (int y = 0; y < 336; ++y) {
            for (int x = 30; x < 76; ++x) {
                const auto c = QxSim_ScreenPixelAt(p, x, y);
                n += std::abs(c[0] - want[0]) < 8 && std::abs(c[1] - want[1]) < 8 && std::abs(c[2] - want[2]) < 8;
            }
        }
        return n;
    };
    const std::array<uint8_t, 3> blue = {0x1D, 0xA1, 0xF2};
    const std::array<uint8_t, 3> lime = {0x72, 0xB3, 0x14};
    const std::vector<uint8_t> tiles = QxSim_TakeScreenUntil(
        &sim, path, [&](const std::vector<uint8_t>& p) { return count(p, blue) > 200 && count(p, lime) > 200; },
        kSimPolls, kSimCommandMs);
    EXPECT_GT(count(tiles, blue), 200) << "no icon of 150; see " << path << ".png";
    EXPECT_GT(count(tiles, lime), 200) << "no icon of 131; see " << path << ".png";
    int separators = 0;
    for (int y = 1; y + 4 < 336; ++y) {
        bool line = true;
        for (int x = 40; x < 296 && line; ++x) line = QxSim_ScreenPixelAt(tiles, x, y)[0] == 0x10;
        separators += line && QxSim_ScreenPixelAt(tiles, 168, y - 1) == kTileGrey &&
                      QxSim_ScreenPixelAt(tiles, 168, y + 4) == kTileGrey;
    }
    EXPECT_EQ(separators, 1) << "see " << path << ".png";
    EXPECT_EQ(LitAtTheSides(tiles), 0) << "see " << path << ".png";

    // opened: the message whole, on lines within the screen's sides
    ASSERT_NE(std::string::npos, run("gfx txy 100 160").find("*dat,PASS"));
    shown =
        dumpUntil([](const std::string& xml) { return xml.find("<svg id='notif-single-view'") != std::string::npos; });
    const size_t single = shown.find("<svg id='notif-single-view'");
    ASSERT_NE(std::string::npos, single) << shown;
    EXPECT_NE(std::string::npos, shown.find("text-buffer='" + message + "'", single)) << shown.substr(single);
    const std::string opened_path = sim.root + "/opened";
    const std::vector<uint8_t> opened = QxSim_TakeScreenUntil(
        &sim, opened_path, [](const std::vector<uint8_t>& p) { return TextRows(p) > 100; }, kSimPolls, kSimCommandMs);
    EXPECT_GT(TextRows(opened), 100) << "see " << opened_path << ".png";
    EXPECT_EQ(LitAtTheSides(opened), 0) << "see " << opened_path << ".png";
}

}  // namespace
