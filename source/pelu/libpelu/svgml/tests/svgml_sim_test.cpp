// Markup views on the real build/quorix-sim --headless: the view autotest of
// the system application shows each view of a folder in turn, and the console
// takes screenshots of the composed screen and prints what was shown.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_test_dirs.h"

namespace {

// Upper bounds only: a loaded machine makes the runs slower, never different.
const int kStartMs = 60000;
const int kReplyMs = 60000;
const int kShots = 200;

using tPixels = std::vector<uint8_t>;

std::array<uint8_t, 3> At(const tPixels& p, int x, int y) {
    const uint8_t* c = p.data() + (y * 336 + x) * 3;
    return {c[0], c[1], c[2]};
}

// Pixels of the rectangle that are near the colour.
int Count(const tPixels& p, int x0, int y0, int x1, int y1, std::array<uint8_t, 3> colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto c = At(p, x, y);
            bool near = true;
            for (int i = 0; i < 3; ++i) near = near && std::abs(c[i] - colour[i]) < 60;
            n += near ? 1 : 0;
        }
    }
    return n;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the simulator with a folder of views of the test's own beside the
// system's resources and fonts.
class SvgmlSim : public ::testing::Test {
protected:
    void Start(const std::vector<std::pair<std::string, std::string>>& views) {
        // a simulator that ended shows in its output, not as this process's death
        signal(SIGPIPE, SIG_IGN);
        sim_.root = QxSim_MakeRoot();
        ASSERT_FALSE(sim_.root.empty());
        const std::string contents = sim_.root + "/Contents/Resources";
        std::filesystem::create_directories(contents + "/at");
        for (const auto& v : views) std::ofstream(contents + "/at/" + v.first) << v.second;
        // text is drawn with the build's fonts
        std::error_code ec;
        const std::filesystem::path fonts = std::filesystem::path(QxTest_SimBinary()).parent_path() / "Resources/fonts";
        std::filesystem::copy(fonts, contents + "/fonts", std::filesystem::copy_options::recursive, ec);
        shots_ = sim_.root + "/shots";
        std::filesystem::create_directories(shots_);
        ASSERT_TRUE(QxSim_Start(&sim_, {"--headless", "--simulator-autotest-input", contents + "/at"},
                                QxSimStdin::kPipe, {"AUTOTEST_OUTPUT=" + shots_, "AUTOTEST_PREFIX=/Resources/at"}));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "mfgtst $ ", kStartMs)) << sim_.output;
    }
    // Starts the simulator with the markup in place of the assistant's set-up
    // view, which the console's "va open" shows as a popup that stays up.
    void StartAsPopup(const std::string& markup) {
        signal(SIGPIPE, SIG_IGN);
        sim_.root = QxSim_MakeRoot();
        ASSERT_FALSE(sim_.root.empty());
        // the laid-out file is a link to the build's: replaced, not written through
        const std::string view = sim_.root + "/Contents/Resources/popups/popup_voice_assistant_setup.view";
        ASSERT_TRUE(std::filesystem::remove(view));
        std::ofstream(view) << markup;
        shots_ = sim_.root + "/shots";
        std::filesystem::create_directories(shots_);
        ASSERT_TRUE(QxSim_Start(&sim_, {"--headless"}, QxSimStdin::kPipe, {"AUTOTEST_OUTPUT=" + shots_}));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "mfgtst $ ", kStartMs)) << sim_.output;
        QxSim_WaitForQuiet(&sim_, 500, kStartMs);
        for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "va open"}) {
            ASSERT_NE(QxSim_RunConsoleLine(&sim_, line, kReplyMs).find("*dat,PASS"), std::string::npos) << line;
        }
    }
    // The dump of the view in front (it prints no result record).
    std::string Dump() { return QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim_, "xml -sys", kReplyMs)); }
    size_t Occurrences(const std::string& text) const {
        size_t n = 0;
        for (size_t at = sim_.output.find(text); at != std::string::npos; at = sim_.output.find(text, at + 1)) ++n;
        return n;
    }
    // Starts the autotest once the system application runs; the console
    // answers only a refusal, so the start shows as the tested view coming up.
    void RunAutotest() {
        const std::string shown = "Path: /Resources/at/v1.view";
        const size_t before = Occurrences(shown);
        for (int tries = 0; tries < 300; ++tries) {
            const size_t refusals = Occurrences("no app is running");
            const std::string line = "xmlautotest 1\n";
            ASSERT_EQ(static_cast<ssize_t>(line.size()), write(sim_.stdin_fd, line.data(), line.size()));
            for (int waited = 0; waited < kReplyMs; waited += 50) {
                if (Occurrences(shown) > before) return;
                if (Occurrences("no app is running") > refusals) break;
                QxSim_Drain(&sim_, 50);
            }
            ASSERT_FALSE(sim_.exited) << sim_.output;
        }
        FAIL() << "the autotest never started\n" << sim_.output;
    }
    // Screenshots of the composed screen until one passes `wanted`; the last one.
    tPixels ShootUntil(const std::function<bool(const tPixels&)>& wanted) {
        return QxSim_TakeScreenUntil(&sim_, shots_ + "/shot" + std::to_string(shot_++), wanted, kShots, kReplyMs);
    }
    // The print of a tested view, written once the autotest is done with it.
    std::string WaitForPrint(const std::string& view) {
        const std::string path = shots_ + "/" + view + ".xml";
        for (int waited = 0; waited < kReplyMs && !std::filesystem::exists(path); waited += 50) {
            QxSim_Drain(&sim_, 50);
        }
        QxSim_Drain(&sim_, 200);
        const std::string text = ReadText(path);
        std::filesystem::remove(path);
        return text;
    }
    // The same view under several names: the autotest shows each for about a
    // second, so a loaded machine still gets a screenshot in while one is up.
    static std::vector<std::pair<std::string, std::string>> Copies(const std::string& markup) {
        std::vector<std::pair<std::string, std::string>> views;
        for (int i = 1; i <= kCopies; ++i) views.push_back({"v" + std::to_string(i) + ".view", markup});
        return views;
    }
    static std::string LastCopy() { return "v" + std::to_string(kCopies) + ".view"; }
    static constexpr int kCopies = 2;
    QxSimProcess sim_;
    std::string shots_;
    int shot_ = 0;
};

// Containers with an instance data area of every size up to the largest are
// drawn like the ones without, and no surface error is logged on the way.
TEST_F(SvgmlSim, ContainersOfEveryDataSizeAreDrawn) {
    const int sizes[12] = {0, 4, 8, 12, 16, 32, 64, 128, 192, 256, 320, 352};
    const std::array<uint8_t, 3> colours[12] = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
                                                {0, 255, 255}, {255, 0, 255},   {255, 255, 255}, {255, 165, 0},
                                                {128, 0, 128}, {128, 128, 128}, {255, 192, 203}, {128, 128, 0}};
    const char* names[12] = {"red",   "lime",   "blue",   "yellow", "cyan", "magenta",
                             "white", "orange", "purple", "gray",   "pink", "olive"};
    std::string markup = "<svg id=\"m\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" viewport-fill=\"black\">";
    for (int i = 0; i < 12; ++i) {
        markup += "<svg id=\"b" + std::to_string(i) + "\" x=\"" + std::to_string(20 + (i % 4) * 80) + "\" y=\"" +
                  std::to_string(40 + (i / 4) * 90) + "\" width=\"60\" height=\"60\" data-size=\"" +
                  std::to_string(sizes[i]) + "\"><rect x=\"0\" y=\"0\" width=\"60\" height=\"60\" fill=\"" + names[i] +
                  "\"/></svg>";
    }
    markup += "</svg>";
    Start(Copies(markup));
    RunAutotest();
    auto centre = [](int i) { return std::array<int, 2>{50 + (i % 4) * 80, 70 + (i / 4) * 90}; };
    const tPixels shot = ShootUntil([&](const tPixels& p) { return At(p, centre(0)[0], centre(0)[1]) == colours[0]; });
    ASSERT_FALSE(shot.empty()) << sim_.output;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(At(shot, centre(i)[0], centre(i)[1]), colours[i]) << "data-size " << sizes[i];
    }
    EXPECT_NE(WaitForPrint(LastCopy()).find("b11"), std::string::npos);
    EXPECT_EQ(sim_.output.find("draw_graphics_surface"), std::string::npos) << sim_.output;
}

// Text areas whose line cache comes before their text, bidirectional ones in
// two scripts and a text with an inline coloured run: parsed and drawn, and
// parsed the same again on a second run, which reads the compiled view.
TEST_F(SvgmlSim, TextAreasWithLineCachesAndInlineRunsAreDrawn) {
    const std::string markup =
        "<svg id=\"m\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" viewport-fill=\"black\"><g id=\"popup\">"
        "<textArea id=\"cr\" x=\"10\" y=\"10\" width=\"150\" height=\"60\" font-size=\"18\" cached-rows=\"2\" "
        "fill=\"white\">cached rows text area that wraps</textArea>"
        "<textArea id=\"he\" x=\"10\" y=\"100\" width=\"300\" height=\"40\" font-size=\"22\" writing-mode=\"bidi\" "
        "fill=\"white\">Hello \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world</textArea>"
        "<textArea id=\"ar\" x=\"10\" y=\"170\" width=\"300\" height=\"40\" font-size=\"22\" writing-mode=\"bidi\" "
        "fill=\"white\">Hello \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 world</textArea>"
        "<text id=\"ts\" x=\"10\" y=\"320\" font-size=\"30\" max-tspans=\"2\" fill=\"white\">"
        "A<tspan fill=\"red\">B</tspan>C</text>"
        // the Hebrew word's letters in the order they are seen, drawn left to right
        "<textArea id=\"hv\" x=\"10\" y=\"240\" width=\"300\" height=\"40\" font-size=\"22\" "
        "fill=\"white\">Hello \xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9 world</textArea>"
        "</svg>";
    Start(Copies(markup));
    const std::array<uint8_t, 3> white = {255, 255, 255};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "parsed" : "again");
        RunAutotest();
        const tPixels shot = ShootUntil([&](const tPixels& p) {
            return Count(p, 10, 10, 160, 70, white) > 50 && Count(p, 10, 100, 310, 140, white) > 50 &&
                   Count(p, 10, 170, 310, 210, white) > 50 && Count(p, 10, 290, 120, 330, {255, 0, 0}) > 30;
        });
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(Count(shot, 10, 10, 160, 70, white), 50) << "cached rows";
        EXPECT_GT(Count(shot, 10, 36, 160, 70, white), 20) << "its second line";
        EXPECT_GT(Count(shot, 10, 100, 310, 140, white), 50) << "English and Hebrew";
        EXPECT_GT(Count(shot, 10, 170, 310, 210, white), 50) << "English and Arabic";
        EXPECT_GT(Count(shot, 10, 290, 120, 330, {255, 0, 0}), 30) << "the inline run in its own colour";
        EXPECT_GT(Count(shot, 10, 290, 120, 330, white), 30) << "the text around it";
        int differ = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 10; x < 310; ++x) differ += At(shot, x, 100 + y) != At(shot, x, 240 + y) ? 1 : 0;
        }
        EXPECT_LT(differ, 30) << "the Hebrew run is shown in visual order";
        const std::string printed = WaitForPrint(LastCopy());
        EXPECT_NE(printed.find("cached rows text area that wraps"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Hello &#x5E9;&#x5DC;&#x5D5;&#x5DD; world"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Hello &#x645;&#x631;&#x62D;&#x628;&#x627; world"), std::string::npos) << printed;
        EXPECT_NE(printed.find("text-buffer='ABC'"), std::string::npos) << printed;
        EXPECT_NE(printed.find("<tspan apply-style='at-parse' fill='red' text-buffer='B'/>"), std::string::npos)
            << printed;
    }
    EXPECT_FALSE(sim_.exited) << sim_.output;
}

// A tile list of five entries, each a coloured tile with a label: every entry
// is drawn in its colour with its label, stacked from the top, and the list
// keeps all five.
TEST_F(SvgmlSim, TileListOfFiveEntriesIsDrawn) {
    const std::array<uint8_t, 3> colours[5] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}};
    const char* names[5] = {"red", "lime", "blue", "yellow", "magenta"};
    std::string markup =
        "<svg id=\"m\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" viewport-fill=\"black\">"
        "<svg id=\"list\" type=\"tile-list\" system-events=\"all\" data-size=\"352\">";
    for (int i = 0; i < 5; ++i) {
        markup += "<svg id=\"entry-" + std::to_string(i) +
                  "\" type=\"tile-list-item\" data-size=\"128\" width=\"336\" height=\"60\">"
                  "<rect x=\"40\" y=\"4\" width=\"256\" height=\"52\" fill=\"" +
                  names[i] +
                  "\"/>"
                  "<text x=\"60\" y=\"38\" font-size=\"20\" fill=\"black\">Entry " +
                  std::to_string(i) + "</text></svg>";
    }
    markup += "</svg></svg>";
    Start(Copies(markup));
    RunAutotest();
    // the rows each colour fills in the shot
    auto rows = [&](const tPixels& p, int i) {
        int n = 0;
        for (int y = 0; y < 336; ++y) n += At(p, 168, y) == colours[i] ? 1 : 0;
        return n;
    };
    const tPixels shot = ShootUntil([&](const tPixels& p) {
        for (int i = 0; i < 5; ++i) {
            if (rows(p, i) < 20) return false;
        }
        return true;
    });
    ASSERT_FALSE(shot.empty()) << sim_.output;
    int last_top = -1;
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(rows(shot, i), 20) << "entry " << i;
        int top = 0;
        while (top < 336 && At(shot, 168, top) != colours[i]) ++top;
        EXPECT_GT(top, last_top) << "entry " << i << " below the one before";
        EXPECT_GT(Count(shot, 56, top + 8, 140, top + 44, {0, 0, 0}), 20) << "entry " << i << "'s label";
        last_top = top;
    }
    const std::string printed = WaitForPrint(LastCopy());
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(printed.find("id='entry-" + std::to_string(i) + "'"), std::string::npos) << printed;
    }
    EXPECT_EQ(sim_.output.find("draw_graphics_surface"), std::string::npos) << sim_.output;
}

// Text areas with a line cache, bidirectional text and a text with an inline
// run, edited with the console's xmlset while shown: each edit is drawn and
// read back from the view.
TEST_F(SvgmlSim, XmlsetEditsOfTextAreasAndRunsAreShown) {
    StartAsPopup(
        "<svg id=\"m\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" viewport-fill=\"black\"><g id=\"popup\">"
        "<textArea id=\"cr\" text-length=\"64\" x=\"20\" y=\"20\" width=\"150\" height=\"60\" font-size=\"18\" cached-rows=\"2\" "
        "fill=\"white\">short</textArea>"
        "<textArea id=\"he\" text-length=\"64\" x=\"20\" y=\"110\" width=\"296\" height=\"40\" font-size=\"22\" writing-mode=\"bidi\" "
        "fill=\"white\">Hi</textArea>"
        "<text id=\"ts\" x=\"40\" y=\"280\" font-size=\"30\" max-tspans=\"2\" fill=\"white\">"
        "A<tspan fill=\"red\">B</tspan>C</text>"
        "</g></svg>");
    const std::array<uint8_t, 3> white = {255, 255, 255};
    std::string dump;
    for (int i = 0; i < 600 && dump.find("id='cr'") == std::string::npos; ++i) {
        dump = Dump();
        QxSim_Drain(&sim_, 50);
    }
    ASSERT_NE(dump.find("id='cr'"), std::string::npos) << dump << sim_.output;
    tPixels shot = ShootUntil([&](const tPixels& p) { return Count(p, 20, 20, 170, 44, white) > 20; });
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(Count(shot, 20, 46, 170, 80, white), 0) << "one row before the edit";
    EXPECT_EQ(Count(shot, 120, 110, 316, 150, white), 0) << "a short bidi text before the edit";
    EXPECT_EQ(Count(shot, 40, 250, 140, 290, {255, 255, 0}), 0) << "no yellow before the edit";

    struct Edit {
        const char* line;
        const char* printed;  // in the dump afterwards
    };
    const Edit edits[] = {
        {"xmlset cr text-buffer \"cached rows text area that wraps\" -sys", "cached rows text area that wraps"},
        {"xmlset he text-buffer \"Hello \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world\" -sys",
         "Hello &#x5E9;&#x5DC;&#x5D5;&#x5DD; world"},
        {"xmlset ts fill yellow -sys", "fill='yellow'"},
    };
    for (const Edit& e : edits) {
        // a change prints no result record, a refusal a failed one
        const std::string out = QxSim_RunConsoleLineToPrompt(&sim_, e.line, kReplyMs);
        EXPECT_EQ(out.find("FAIL"), std::string::npos) << e.line << "\n" << out;
        EXPECT_NE(Dump().find(e.printed), std::string::npos) << e.line;
    }
    shot = ShootUntil([&](const tPixels& p) {
        return Count(p, 20, 46, 170, 80, white) > 20 && Count(p, 120, 110, 316, 150, white) > 20 &&
               Count(p, 40, 250, 140, 290, {255, 255, 0}) > 30;
    });
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(Count(shot, 20, 46, 170, 80, white), 20) << "the longer text wraps onto the cached second row";
    EXPECT_GT(Count(shot, 120, 110, 316, 150, white), 20) << "the longer bidi text";
    EXPECT_GT(Count(shot, 40, 250, 140, 290, {255, 255, 0}), 30) << "the text in its new colour";
    EXPECT_GT(Count(shot, 40, 250, 140, 290, {255, 0, 0}), 30) << "the run keeps its own";
    EXPECT_FALSE(sim_.exited) << sim_.output;
}

}  // namespace
