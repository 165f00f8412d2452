// The VoiceAssistant popup's views on the real simulator: the console's "va"
// menu plays a query through the fake voice service, and the screen and the
// view dump show what the handlers switched on and nothing they left off.
#include <gtest/gtest.h>

#include <csignal>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"

namespace {

// Upper bounds only: a loaded machine makes the run slower, never different.
constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 30000;
constexpr int kStateTimeoutMs = 60000;

using tPixels = std::vector<uint8_t>;

// The display value the dump gives an element ("" when the element is missing).
std::string Display(const std::string& dump, const std::string& id) {
    const std::regex pattern("id='" + id + "'((?:[^>'\"]|'[^']*')*)>");
    std::smatch m;
    if (!std::regex_search(dump, m, pattern)) return "";
    std::smatch d;
    const std::string attrs = m[1].str();
    return std::regex_search(attrs, d, std::regex("display='([a-z]+)'")) ? d[1].str() : "inline";
}

// Pixels of the rectangle whose three channels are all above 200.
int Bright(const tPixels& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto c = QxSim_ScreenPixelAt(p, x, y);
            n += c[0] > 200 && c[1] > 200 && c[2] > 200 ? 1 : 0;
        }
    }
    return n;
}

class VaViewsSim : public ::testing::Test {
  protected:
    void SetUp() override { Start(); }
    void TearDown() override { QxSim_Kill(sim_.get()); }

    void Start() {
        // a simulator that ended shows in its output, not as this process's death
        signal(SIGPIPE, SIG_IGN);
        sim_ = std::make_unique<QxSimProcess>();
        ASSERT_TRUE(QxSim_Start(sim_.get(), {"--headless"}, QxSimStdin::kPipe));
        ASSERT_TRUE(QxSim_WaitForOutput(sim_.get(), "mfgtst $ ", kStartTimeoutMs)) << sim_->output;
        QxSim_WaitForQuiet(sim_.get(), 500, kStartTimeoutMs);
        // no schedule of the host's hour may dim or cover the popup
        for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0",
                                 "settings set va_status 1 0 0 0 1 0 0 0"}) {
            ASSERT_NE(std::string::npos, Run(line).find("*dat,PASS")) << line;
        }
    }

    std::string Run(const std::string& line) {
        return QxSim_WithoutLogRecords(QxSim_RunConsoleLine(sim_.get(), line, kCommandTimeoutMs));
    }
    // The dump prints no result record: it is read up to the next prompt.
    std::string Dump() {
        return QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(sim_.get(), "xml -sys", kCommandTimeoutMs));
    }

    // Sends the line until the popup's dump passes the check; the dump.
    std::string SendUntil(const std::string& line, const std::function<bool(const std::string&)>& check) {
        std::string dump;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateTimeoutMs);
        do {
            if (!line.empty()) Run(line);
            QxSim_Drain(sim_.get(), 200);
            dump = Dump();
            if (check(dump)) return dump;
        } while (std::chrono::steady_clock::now() < deadline && !sim_->exited);
        ADD_FAILURE() << "never reached after \"" << line << "\"" << (sim_->exited ? ", the simulator ended with " : "")
                      << (sim_->exited ? std::to_string(sim_->status) : "") << "\n"
                      << dump;
        return dump;
    }

    // Opens the assistant and plays a query up to the response: listening,
    // hearing speech, thinking, then the response.
    std::string Query(const std::string& respond, const std::string& shown) {
        EXPECT_NE(std::string::npos, Run("va open").find("*dat,PASS"));
        auto on = [](const std::string& id) {
            return [id](const std::string& dump) { return Display(dump, id) == "inline"; };
        };
        SendUntil("va state 1", on("orla-start-listening"));
        SendUntil("va state 3", on("orla-active-listening"));
        SendUntil("va state 4", on("orla-thinking"));
        Run(respond);
        return SendUntil("", on(shown));
    }

    tPixels Shoot(const std::string& name) {
        const std::string path = sim_->root + "/" + name;
        EXPECT_NE(std::string::npos, Run("sshot " + path + " -sys").find("*dat,PASS"));
        return QxSim_ReadScreenPng(path + ".png");
    }

    std::unique_ptr<QxSimProcess> sim_;
};

// Closed captions: the two captions with text are shown, wrapped in their
// boxes, and every unused caption slot and the more-indication stay off,
// although the popup's first show animates the whole view.
TEST_F(VaViewsSim, CaptionsShowOnlyTheSlotsInUse) {
    const std::string dump = Query("va respond 0", "caption-item-1");
    EXPECT_EQ("inline", Display(dump, "caption-item-0")) << dump;
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ("none", Display(dump, "caption-item-" + std::to_string(i))) << i << "\n" << dump;
    }
    EXPECT_EQ("none", Display(dump, "more-indication")) << dump;
    EXPECT_NE(std::string::npos, dump.find("Yes, only a caption.")) << dump;

    const tPixels shot = Shoot("captions");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(Bright(shot, 20, 70, 316, 100), 200) << "first caption, first line";
    EXPECT_GT(Bright(shot, 20, 100, 316, 166), 200) << "first caption wraps onto further lines";
    EXPECT_GT(Bright(shot, 20, 170, 316, 200), 200) << "second caption";
    EXPECT_EQ(0, Bright(shot, 20, 205, 316, 280)) << "nothing below the second caption";
    EXPECT_EQ(0, Bright(shot, 160, 318, 176, 334)) << "no more-indication";
}

// The display cards: the caption with its expand button first, the card kept
// hidden; a tap on the button expands it and the card's first text is drawn.
TEST_F(VaViewsSim, DisplayCardsExpandFromTheirButton) {
    struct Case {
        const char* respond;
        const char* card_text;  // in the dump once the card is filled
    };
    const Case cases[] = {
        {"va respond 3", "List item 9"},
        {"va respond 2", "Pandas are super cool!"},
        {"va respond 4 7", "Helsinki, Finland"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.respond);
        if (!first) {
            // each card in a simulator of its own, its popup opened afresh
            QxSim_Kill(sim_.get());
            Start();
        }
        first = false;
        std::string dump = Query(c.respond, "expand-button");
        EXPECT_EQ("inline", Display(dump, "orla-caption-response-single")) << dump;
        EXPECT_EQ("none", Display(dump, "expanded-subview")) << dump;
        EXPECT_NE(std::string::npos, dump.find(c.card_text)) << dump;
        const tPixels before = Shoot("card-before");
        ASSERT_FALSE(before.empty());
        EXPECT_GT(Bright(before, 20, 68, 316, 102), 200) << "the caption";
        EXPECT_EQ(0, Bright(before, 20, 150, 316, 182)) << "no card yet";

        ASSERT_NE(std::string::npos, Run("xmltap expand-button -sys").find("*dat,PASS"));
        dump = SendUntil("", [](const std::string& d) { return Display(d, "expanded-subview") == "inline"; });
        const tPixels after = Shoot("card-after");
        ASSERT_FALSE(after.empty());
        EXPECT_GT(Bright(after, 20, 150, 316, 182), 150) << "the card's title";
    }
}

}  // namespace
