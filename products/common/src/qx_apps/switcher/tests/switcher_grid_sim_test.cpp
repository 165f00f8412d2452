// The application grid on the real build/quorix-sim --headless, as a person
// uses it: a clock face and many applications, the grid's pages reached one
// swipe at a time in both directions, a tile launched, a tile moved by a long
// press and a drag, and the order kept across a restart; and the switcher
// still loading with as many applications as the watch takes.
#include "products/common/src/qx_apps/switcher/tests/switcher_home_journey.h"
#include "tests/support/qx_test_dirs.h"

namespace {

const Rgb kBlack = {0, 0, 0};
// The disc behind a tile's icon.
const Rgb kTileDisc = {32, 32, 32};

// A point of each slot's disc, slot 1 to 4.
const int kDiscs[4][2] = {{90, 110}, {246, 110}, {90, 267}, {246, 267}};

std::string AppName(int n) {
    char text[16];
    snprintf(text, sizeof(text), "App %02d", n);
    return text;
}

std::string AppUuidOf(int n) {
    char text[40];
    snprintf(text, sizeof(text), "0123abcd-0000-4000-8000-0000000b%04d", n);
    return text;
}

// Application n: "App nn", whose screen is all of one colour.
bool InstallNumbered(HomeJourney* watch, int n, const char* colour = "#0000FF") {
    return InstallPlainApp(watch, "app" + std::to_string(n), AppUuidOf(n), AppName(n), colour);
}

// The grid's page p (1 for the first) in a dump: the paged view has moved the
// grid's item p - 1 widths to the left.
std::string GridAt(int page) {
    return "id='application-grid-item' type='baseview-item' x='" + std::to_string(-336 * (page - 1)) + "'";
}

// A second run on the store the first one left, up to its clock face in front.
bool StartAgain(HomeJourney* first, HomeJourney* again) {
    QxSim_Kill(&first->sim_);
    again->sim_.root = first->sim_.root;
    return QxSim_Start(&again->sim_, {"--headless"}, QxSimStdin::kPipe) &&
           QxSim_WaitForOutput(&again->sim_, "mfgtst $ ", kLimitMs) &&
           QxSim_WaitForOutput(&again->sim_, " foregrounded", kLimitMs);
}

// Swipes once and waits for the screen to settle on the grid's page (0 for
// the clock): the dump and the paged view's value name that page.
std::vector<uint8_t> SwipeTo(HomeJourney* watch, const char* swipe, int page, const std::string& step) {
    watch->Console(std::string("gfx ") + swipe + " m");
    if (page == 0) {
        watch->ShotUntil(step, 168, 168, kFaceRed);
        std::vector<uint8_t> shot = Settled(watch, step);
        for (const auto& at : kDiscs) {
            EXPECT_EQ(PixelAt(shot, at[0], at[1]), kFaceRed) << step << ": nothing of the grid is left";
        }
        const std::string clock = "id='clock' type='baseview-item' x='0'";
        EXPECT_NE(watch->DumpUntil(step, clock).find(clock), std::string::npos) << step;
        return shot;
    }
    const std::string dump = watch->DumpUntil(step, GridAt(page));
    EXPECT_NE(dump.find(GridAt(page)), std::string::npos) << step << "\n" << dump;
    std::vector<uint8_t> shot = Settled(watch, step);
    EXPECT_EQ(watch->Attribute("view", "value"), std::to_string(page)) << step;
    EXPECT_NE(PixelAt(shot, 90, 60), kFaceRed) << step << ": the grid covers the clock";
    return shot;
}

// Whether the 132-pixel square at (ax, ay) of one picture is the square at
// (bx, by) of the other.
bool SameSquare(const std::vector<uint8_t>& a, int ax, int ay, const std::vector<uint8_t>& b, int bx, int by) {
    for (int y = 0; y < 132; ++y) {
        for (int x = 0; x < 132; ++x) {
            if (PixelAt(a, ax + x, ay + y) != PixelAt(b, bx + x, by + y)) {
                return false;
            }
        }
    }
    return true;
}

// Where a dump places the tile with this id: "x,y".
std::string TileAt(const std::string& dump, const std::string& id) {
    const size_t at = dump.find("<svg id='" + id + "'");
    const size_t x = dump.find(" x='", at), y = dump.find(" y='", at);
    if (at == std::string::npos || x == std::string::npos || y == std::string::npos) {
        return std::string();
    }
    return dump.substr(x + 4, dump.find('\'', x + 4) - x - 4) + "," +
           dump.substr(y + 4, dump.find('\'', y + 4) - y - 4);
}

std::string OrderFile(const HomeJourney& watch) {
    return ReadFile(watch.sim_.root + "/Contents/Resources/switcher/grid_order.cfg");
}

// A clock face and twenty applications: five full pages of the grid.
TEST(SwitcherGridSim, TwentyApplicationsArePagedLaunchedReorderedAndKeepTheirOrder) {
    constexpr int kApps = 20;
    constexpr int kPages = 5;
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    for (int n = 1; n <= kApps; ++n) {
        // The last application's screen is green, the others' blue.
        ASSERT_TRUE(InstallNumbered(&watch, n, n == kApps ? "#00FF00" : "#0000FF")) << watch.sim_.output;
    }
    watch.Tap(168, 168);
    std::vector<uint8_t> shot = watch.ShotUntil("journey-clock", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    // Left, one page a swipe, to the last page; the grid ends there.
    std::vector<std::vector<uint8_t>> pages(kPages + 1);
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE(page);
        pages[page] = SwipeTo(&watch, "sl", page, "journey-left-" + std::to_string(page));
        EXPECT_EQ(PixelAt(pages[page], 246, 267), kTileDisc) << "a full page has its fourth tile";
        if (page > 1) {
            EXPECT_NE(pages[page], pages[page - 1]) << "each page shows its own tiles";
        }
    }
    const std::string names = watch.Dump("journey-names");
    for (int n = 1; n <= kApps; ++n) {
        EXPECT_NE(names.find("text-buffer='" + AppName(n) + "'"), std::string::npos) << AppName(n);
    }
    EXPECT_EQ(SwipeTo(&watch, "sl", kPages, "journey-past-the-end"), pages[kPages]);

    // Right, one page a swipe: each page as it was on the way out, then the clock.
    for (int page = kPages - 1; page >= 1; --page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(SwipeTo(&watch, "sr", page, "journey-right-" + std::to_string(page)), pages[page]);
    }
    SwipeTo(&watch, "sr", 0, "journey-right-clock");

    // The last page's last tile launches the last application.
    for (int page = 1; page <= kPages; ++page) {
        SwipeTo(&watch, "sl", page, "journey-to-last-" + std::to_string(page));
    }
    watch.Tap(246, 246);
    shot = watch.ShotUntil("journey-launched", 168, 168, kAppGreen);
    EXPECT_EQ(PixelAt(shot, 168, 168), kAppGreen);
    watch.Console("tact bcm");
    shot = watch.ShotUntil("journey-back", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    // A long press on the first tile picks it up; dragged onto the second
    // slot and let go, it changes places with the second tile.
    const std::vector<uint8_t> before = SwipeTo(&watch, "sl", 1, "journey-reorder-before");
    watch.Console("gfx dnd 600 0 90 90 1200 246 90 12 0");
    std::string dump;
    for (int i = 0; i < kTries && TileAt(dump, "app-tile-1") != "180,24"; ++i) {
        dump = watch.Dump("journey-reordered");
    }
    EXPECT_EQ(TileAt(dump, "app-tile-1"), "180,24") << dump;
    EXPECT_EQ(TileAt(dump, "app-tile-2"), "24,24") << dump;
    EXPECT_EQ(TileAt(dump, "app-tile-3"), "24,180") << dump;
    const std::vector<uint8_t> after = Settled(&watch, "journey-reordered");
    EXPECT_TRUE(SameSquare(after, 180, 24, before, 24, 24)) << "the first tile is in the second slot";
    EXPECT_TRUE(SameSquare(after, 24, 24, before, 180, 24)) << "the second tile is in the first slot";
    EXPECT_TRUE(SameSquare(after, 24, 180, before, 24, 180)) << "the third tile stayed";

    // The order file lists the grid's applications in their new order, one
    // UUID and a line end each.
    std::string expected = AppUuidOf(2) + "\r\n" + AppUuidOf(1) + "\r\n";
    for (int n = 3; n <= kApps; ++n) {
        expected += AppUuidOf(n) + "\r\n";
    }
    EXPECT_EQ(OrderFile(watch), expected);

    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;

    // Started again, the grid shows the same order.
    HomeJourney again(false);
    ASSERT_TRUE(StartAgain(&watch, &again)) << again.sim_.output;
    again.Tap(168, 168);
    shot = again.ShotUntil("journey-restarted", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);
    EXPECT_EQ(SwipeTo(&again, "sl", 1, "journey-restarted-grid"), after);
    // The grid is built anew in the saved order: its first tile is now the
    // second application's.
    dump = again.Dump("journey-restarted-grid");
    EXPECT_EQ(TextBelow(dump, "app-tile-1", "text"), AppName(2)) << dump;
    EXPECT_EQ(TextBelow(dump, "app-tile-2", "text"), AppName(1)) << dump;
    EXPECT_EQ(OrderFile(again), expected);
    EXPECT_EQ(again.sim_.output.find("Fatal"), std::string::npos) << again.sim_.output;
    QxSim_Kill(&again.sim_);
}

// A build folder of the test's own for "./sim": the build's binary, its list
// of resource folders and its resources (read, never written), and a build
// graph with nothing to do. A start through the script then lays the run
// folder out as a user's start does, and the build's files stay as they are.
std::string ScriptBuildFolder() {
    namespace fs = std::filesystem;
    const fs::path built(QxTest_BuildDir());
    const fs::path dir(QxTest_MakeTempDir("build"));
    std::error_code ec;
    fs::create_hard_link(built / "quorix-sim", dir / "quorix-sim", ec);
    if (ec) {
        ec.clear();
        fs::copy_file(built / "quorix-sim", dir / "quorix-sim", ec);
    }
    fs::copy_file(built / "run_resources.txt", dir / "run_resources.txt", ec);
    fs::create_directory_symlink(built / "Resources", dir / "Resources", ec);
    fs::copy_file(fs::path(QxTest_SourceDir()) / "tools/packages.txt", dir / ".packages-checked", ec);
    std::ofstream(dir / "build.ninja") << "build quorix-sim: phony\nbuild qx_run_resources: phony\n";
    return dir.string();
}

// The watch started as a user starts it, "./sim --headless", on the run
// folder run (QX_RUN_DIR) and the build folder build. The script is told
// there is no checkout to ask git about, so it asks the (empty) build graph.
void ThroughSim(HomeJourney* watch, const std::string& build, const std::string& run) {
    watch->sim_.root = run;
    watch->sim_.program = QxTest_SourceDir() + "/sim";
    watch->env_ = {"QX_RUN_DIR=" + run, "QX_BUILD_DIR=" + build, "QX_JOBS=1", "GIT_DIR=" + run + "/no-checkout",
                   "DISPLAY"};
}

// Every position a dump gives the tiles 1 to n, "x,y" each.
std::vector<std::string> TilePlaces(const std::string& dump, int n) {
    std::vector<std::string> places;
    for (int i = 1; i <= n; ++i) {
        places.push_back(TileAt(dump, "app-tile-" + std::to_string(i)));
    }
    return places;
}

// The dump once the tiles 1 to n are at the places wanted (they glide there
// after the finger lifts), or the last dump.
std::string DumpUntilPlaces(HomeJourney* watch, const std::string& step, const std::vector<std::string>& wanted) {
    std::string dump;
    for (int i = 0; i < kTries; ++i) {
        dump = watch->Dump(step);
        if (TilePlaces(dump, static_cast<int>(wanted.size())) == wanted) {
            break;
        }
        QxSim_Drain(&watch->sim_, 100);
    }
    return dump;
}

// A reordered grid, the watch ended with "quit" and started again through
// "./sim" on the same run folder: the script lays the build's files out again
// and keeps the order the switcher wrote, so the grid shows the same order.
TEST(SwitcherGridSim, AReorderedGridKeepsItsOrderThroughQuitAndAStartThroughSim) {
    const std::string build = ScriptBuildFolder();
    const std::string run = QxTest_MakeTempDir("run");
    HomeJourney watch(false);
    ThroughSim(&watch, build, run);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(InstallNumbered(&watch, n)) << watch.sim_.output;
    }
    watch.Tap(168, 168);
    ASSERT_EQ(PixelAt(watch.ShotUntil("sim-clock", 168, 168, kFaceRed), 168, 168), kFaceRed);
    const std::vector<uint8_t> before = SwipeTo(&watch, "sl", 1, "sim-before");
    watch.Console("gfx dnd 600 0 90 90 1200 246 90 12 0");
    const std::vector<std::string> swapped = {"180,24", "24,24", "24,180", "180,180"};
    std::string dump = DumpUntilPlaces(&watch, "sim-reordered", swapped);
    ASSERT_EQ(TilePlaces(dump, 4), swapped) << dump;
    const std::vector<uint8_t> after = Settled(&watch, "sim-reordered");
    EXPECT_TRUE(SameSquare(after, 24, 24, before, 180, 24)) << "the second tile is in the first slot";
    const std::string order = OrderFile(watch);
    EXPECT_EQ(order.substr(0, 2 * 38), AppUuidOf(2) + "\r\n" + AppUuidOf(1) + "\r\n");
    watch.Type("quit");
    ASSERT_TRUE(QxSim_WaitExit(&watch.sim_, kLimitMs)) << watch.sim_.output;

    HomeJourney again(false);
    ThroughSim(&again, build, run);
    ASSERT_TRUE(QxSim_Start(&again.sim_, {"--headless"}, QxSimStdin::kPipe, again.env_));
    ASSERT_TRUE(QxSim_WaitForOutput(&again.sim_, " foregrounded", kLimitMs)) << again.sim_.output;
    EXPECT_EQ(OrderFile(again), order) << "the start laid the order out of the run folder";
    again.Tap(168, 168);
    ASSERT_EQ(PixelAt(again.ShotUntil("sim-again-clock", 168, 168, kFaceRed), 168, 168), kFaceRed);
    EXPECT_EQ(SwipeTo(&again, "sl", 1, "sim-again-grid"), after);
    dump = again.Dump("sim-again-grid");
    EXPECT_EQ(TextBelow(dump, "app-tile-1", "text"), AppName(2)) << dump;
    EXPECT_EQ(TextBelow(dump, "app-tile-2", "text"), AppName(1)) << dump;
    EXPECT_EQ(TextBelow(dump, "app-tile-3", "text"), AppName(3)) << dump;
    EXPECT_EQ(again.sim_.output.find("Fatal"), std::string::npos) << again.sim_.output;
    QxSim_Kill(&again.sim_);
}

// Two full pages; the first long press of the run is made on the second page:
// the drag swaps that page's first two tiles and leaves the first page as it
// was.
TEST(SwitcherGridSim, AReorderOnTheSecondPageChangesThatPageOnly) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    for (int n = 1; n <= 8; ++n) {
        ASSERT_TRUE(InstallNumbered(&watch, n)) << watch.sim_.output;
    }
    watch.Tap(168, 168);
    ASSERT_EQ(PixelAt(watch.ShotUntil("page2-clock", 168, 168, kFaceRed), 168, 168), kFaceRed);
    const std::vector<uint8_t> first = SwipeTo(&watch, "sl", 1, "page2-first");
    const std::vector<uint8_t> before = SwipeTo(&watch, "sl", 2, "page2-before");
    const std::vector<std::string> places = {"24,24",  "180,24", "24,180",  "180,180",
                                             "516,24", "360,24", "360,180", "516,180"};
    EXPECT_EQ(TilePlaces(watch.Dump("page2-before"), 4), std::vector<std::string>(places.begin(), places.begin() + 4));
    watch.Console("gfx dnd 600 0 90 90 1200 246 90 12 0");
    const std::string dump = DumpUntilPlaces(&watch, "page2-reordered", places);
    EXPECT_EQ(TilePlaces(dump, 8), places) << dump;
    const std::vector<uint8_t> after = Settled(&watch, "page2-reordered");
    EXPECT_EQ(watch.Attribute("view", "value"), "2") << "the view stayed on the second page";
    EXPECT_TRUE(SameSquare(after, 180, 24, before, 24, 24)) << "the fifth tile is in the second slot";
    EXPECT_TRUE(SameSquare(after, 24, 24, before, 180, 24)) << "the sixth tile is in the first slot";
    EXPECT_TRUE(SameSquare(after, 24, 180, before, 24, 180)) << "the seventh tile stayed";
    std::string expected;
    for (int n : {1, 2, 3, 4, 6, 5, 7, 8}) {
        expected += AppUuidOf(n) + "\r\n";
    }
    EXPECT_EQ(OrderFile(watch), expected);
    EXPECT_EQ(SwipeTo(&watch, "sr", 1, "page2-first-again"), first) << "the first page is as it was";
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// An application whose icon is one of the project's images (under the build's
// resources), installed as a package.
bool InstallWithIcon(HomeJourney* watch, int n, const std::string& name, const std::string& icon) {
    const std::string manifest = R"({"uuid": ")" + AppUuidOf(n) + R"(", "name": ")" + name +
                                 R"(", "buildId": "0x2a", "apiVersion": "8.2.0", "appType": "app", "main": "index.js",)"
                                 R"( "svgMain": "resources/index.view", "svgWidgets": "resources/widgets.defs",)"
                                 R"( "iconFile": "resources/icon.png"})";
    const std::string picture = ReadFile(QxTest_BuildDir() + "/Resources/switcher/icons/" + icon);
    if (picture.empty()) {
        return false;
    }
    return watch->Install("icon" + std::to_string(n),
                          QxTestZip_Build({{"manifest.json", manifest},
                                           {"index.js", "var app = 1;\n"},
                                           {"resources/index.view",
                                            "<svg id=\"root\"><rect x=\"0\" y=\"0\" "
                                            "width=\"336\" height=\"336\" fill=\"#0000FF\"/></svg>"},
                                           {"resources/widgets.defs", "<svg></svg>"},
                                           {"resources/icon.png", picture}}));
}

// The pixels of the second slot's icon that have this colour.
size_t IconPixels(const std::vector<uint8_t>& shot, const Rgb& colour) {
    size_t n = 0;
    for (int y = 35; y < 115; ++y) {
        for (int x = 206; x < 286; ++x) {
            n += PixelAt(shot, x, y) == colour;
        }
    }
    return n;
}

// The flat colours of the two icons: the blue ring and the green disc.
const Rgb kRingBlue = {59, 174, 239};
const Rgb kDiscGreen = {44, 181, 116};

// An application removed and another installed into its local id: the tile
// shows the new package's icon, not the picture of the removed one.
TEST(SwitcherGridSim, AnApplicationInstalledInARemovedOnesPlaceShowsItsOwnIcon) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    ASSERT_TRUE(InstallNumbered(&watch, 1)) << watch.sim_.output;
    ASSERT_TRUE(InstallWithIcon(&watch, 2, "Ringed", "icn_orla.png")) << watch.sim_.output;
    const std::string listed = watch.Console("apps list");
    ASSERT_NE(listed.find("App: Ringed Display Name: Ringed Local ID: 3 "), std::string::npos) << listed;
    watch.Tap(168, 168);
    ASSERT_EQ(PixelAt(watch.ShotUntil("icon-clock", 168, 168, kFaceRed), 168, 168), kFaceRed);
    std::vector<uint8_t> shot = SwipeTo(&watch, "sl", 1, "icon-ringed");
    EXPECT_GT(IconPixels(shot, kRingBlue), 500u) << "the ringed icon is drawn";
    EXPECT_EQ(IconPixels(shot, kDiscGreen), 0u);

    watch.Type("apps delete 3");
    ASSERT_TRUE(QxSim_WaitForOutput(&watch.sim_, "Application 3 deleted.", kLimitMs)) << watch.sim_.output;
    std::string dump = watch.DumpUntil("icon-removed", "text-buffer='" + AppName(1) + "'");
    ASSERT_EQ(dump.find("Ringed"), std::string::npos) << dump;
    ASSERT_TRUE(InstallWithIcon(&watch, 3, "Discs", "icn_wallet.png")) << watch.sim_.output;
    EXPECT_NE(watch.Console("apps list").find("App: Discs Display Name: Discs Local ID: 3 "), std::string::npos);
    dump = watch.DumpUntil("icon-discs", "text-buffer='Discs'");
    EXPECT_EQ(TextBelow(dump, "app-tile-2", "text"), "Discs") << dump;
    EXPECT_EQ(watch.Attribute("view", "value"), "1");
    shot = Settled(&watch, "icon-discs");
    EXPECT_GT(IconPixels(shot, kDiscGreen), 500u) << "the new package's icon is drawn";
    EXPECT_EQ(IconPixels(shot, kRingBlue), 0u) << "the removed application's icon is drawn";
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

// Light pixels (a name's strokes) in the columns [x0, x1) of the rows [y0, y1).
size_t LightIn(const std::vector<uint8_t>& shot, int x0, int x1, int y0, int y1) {
    size_t n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb p = PixelAt(shot, x, y);
            n += p[0] > 96 && p[1] > 96 && p[2] > 96;
        }
    }
    return n;
}

// A name too long for its tile stays inside it: nothing of it is drawn in the
// gap between the two columns of tiles or beyond the tile's outer edge, and
// its neighbour's name is whole.
TEST(SwitcherGridSim, ALongNameStaysInsideItsTile) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    const char* const kNames[] = {"Breathing Coach Deluxe", "Calm"};
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(InstallPlainApp(&watch, "named" + std::to_string(n), AppUuidOf(n + 1), kNames[n]))
            << watch.sim_.output;
    }
    watch.Tap(168, 168);
    std::vector<uint8_t> shot = watch.ShotUntil("names-clock", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);
    shot = SwipeTo(&watch, "sl", 1, "names-grid");
    // The names' band, below the icons.
    EXPECT_GT(LightIn(shot, 24, 156, 120, 156), 100u) << "the long name is drawn";
    EXPECT_GT(LightIn(shot, 180, 312, 120, 156), 50u) << "the short name is drawn";
    EXPECT_EQ(LightIn(shot, 0, 22, 120, 156), 0u) << "the long name runs off the screen's edge";
    EXPECT_EQ(LightIn(shot, 158, 178, 120, 156), 0u) << "the long name runs into its neighbour";
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

const char* const kBrokenSwitcher[] = {"PELU error = 12", "PELU error = 35", "Could not find required widgets"};
constexpr int kMostApps = 38;  // with the clock face, the 39 applications the watch takes

// Every application has its tile, the tenth page holding the last two, and
// the switcher reported nothing broken on the way.
void CheckTheFullGrid(HomeJourney* watch, const char* run) {
    SCOPED_TRACE(run);
    watch->Tap(168, 168);
    std::vector<uint8_t> shot = watch->ShotUntil("many-clock", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);
    for (int page = 1; page <= 10; ++page) {
        shot = SwipeTo(watch, "sl", page, "many-" + std::to_string(page));
    }
    EXPECT_EQ(PixelAt(shot, kDiscs[0][0], kDiscs[0][1]), kTileDisc) << "the last page's first tile";
    EXPECT_EQ(PixelAt(shot, kDiscs[1][0], kDiscs[1][1]), kTileDisc) << "the last page's second tile";
    EXPECT_EQ(PixelAt(shot, kDiscs[2][0], kDiscs[2][1]), kBlack) << "no third tile on the last page";
    const std::string dump = watch->Dump("many-names");
    EXPECT_EQ(TextBelow(dump, "app-tile-38", "text"), AppName(38)) << dump;
    for (int n = 1; n <= kMostApps; ++n) {
        EXPECT_NE(dump.find("text-buffer='" + AppName(n) + "'"), std::string::npos) << AppName(n);
    }
    for (const char* broken : kBrokenSwitcher) {
        EXPECT_EQ(watch->sim_.output.find(broken), std::string::npos) << broken;
    }
}

// The watch takes 39 applications of the user's, the clock face among them:
// installed one after another, each one finds the switcher loading its view
// and the grid holding every tile, and so does the next start. One more is
// refused and changes nothing.
TEST(SwitcherGridSim, ThirtyNineApplicationsInstalledOneByOneKeepTheSwitcherLoading) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    for (int n = 1; n <= kMostApps; ++n) {
        ASSERT_TRUE(InstallNumbered(&watch, n)) << n << "\n" << watch.sim_.output;
        for (const char* broken : kBrokenSwitcher) {
            ASSERT_EQ(watch.sim_.output.find(broken), std::string::npos) << n << ": " << broken;
        }
    }
    EXPECT_FALSE(InstallNumbered(&watch, kMostApps + 1));
    EXPECT_NE(watch.sim_.output.find("Installer error 1281"), std::string::npos) << watch.sim_.output;
    CheckTheFullGrid(&watch, "installed");
    EXPECT_EQ(watch.Dump("many-refused").find("text-buffer='" + AppName(kMostApps + 1) + "'"), std::string::npos);
    HomeJourney again(false);
    ASSERT_TRUE(StartAgain(&watch, &again)) << again.sim_.output;
    CheckTheFullGrid(&again, "started again");
    QxSim_Kill(&again.sim_);
}

}  // namespace
