// The two assistants' views on the real simulator: the console's "va" and
// "hv" menus play a query through the fake voice services, and the screen and
// the view dump show what the handlers switched on and nothing they left off.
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

// Pixels of the rectangle in the assistant widget's blue.
int Blue(const tPixels& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto c = QxSim_ScreenPixelAt(p, x, y);
            n += c[2] > 180 && c[0] < 120 ? 1 : 0;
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

    // Sends the line once, then waits until the popup's dump passes the check;
    // the dump.
    std::string SendUntil(const std::string& line, const std::function<bool(const std::string&)>& check) {
        std::string dump;
        if (!line.empty()) Run(line);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateTimeoutMs);
        do {
            QxSim_Drain(sim_.get(), 200);
            dump = Dump();
            if (check(dump)) return dump;
        } while (std::chrono::steady_clock::now() < deadline && !sim_->exited);
        ADD_FAILURE() << "never reached after \"" << line << "\"" << (sim_->exited ? ", the simulator ended with " : "")
                      << (sim_->exited ? std::to_string(sim_->status) : "") << "\n"
                      << dump;
        return dump;
    }

    // A check that the element with the id is shown.
    static std::function<bool(const std::string&)> On(const std::string& id) {
        return [id](const std::string& dump) { return Display(dump, id) == "inline"; };
    }

    // The wrist raised, the assistant opened and ready to listen.
    void OpenListening() {
        EXPECT_NE(std::string::npos, Run("gfx wu").find("*dat,PASS"));
        EXPECT_NE(std::string::npos, Run("va open").find("*dat,PASS"));
        SendUntil(
            "", [](const std::string& dump) { return dump.find("id='voice-assistant-widget'") != std::string::npos; });
        SendUntil("va state 1", On("orla-start-listening"));
    }

    // Opens the assistant and plays a query up to the response: listening,
    // hearing speech, thinking, then the response.
    std::string Query(const std::string& respond, const std::string& shown) {
        auto on = On;
        OpenListening();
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
    EXPECT_EQ(0, Bright(shot, 160, 281, 176, 289)) << "no more-indication";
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
        EXPECT_EQ(0, Bright(before, 20, 200, 316, 236)) << "no card yet";

        ASSERT_NE(std::string::npos, Run("xmltap expand-button -sys").find("*dat,PASS"));
        dump = SendUntil("", [](const std::string& d) { return Display(d, "expanded-subview") == "inline"; });
        const tPixels after = Shoot("card-after");
        ASSERT_FALSE(after.empty());
        EXPECT_GT(Bright(after, 20, 200, 316, 236), 150) << "the card's title";
    }
}

// A card longer than the screen scrolls: one drag up over the list card
// brings its last items into view, above the assistant button.
TEST_F(VaViewsSim, AScrolledListCardShowsItsLastItems) {
    std::string dump = Query("va respond 3", "expand-button");
    ASSERT_NE(std::string::npos, Run("xmltap expand-button -sys").find("*dat,PASS"));
    dump = SendUntil("", [](const std::string& d) { return Display(d, "expanded-subview") == "inline"; });
    ASSERT_NE(std::string::npos, Run("gfx csu 168 250 80").find("*dat,PASS"));
    // the last item's row within the list's box, which ends above the button:
    // the list's top, the card's place in it, the tenth row's in the card
    auto last_row = [](const std::string& d) {
        std::smatch m;
        if (!std::regex_search(d, m, std::regex("id='card-item'(?:[^>'\"]|'[^']*')*?y='(-?[0-9]+)'"))) return -1000;
        return 60 + std::stoi(m[1].str()) + 70 + 9 * 28;
    };
    auto in_view = [&](const std::string& d) { return last_row(d) >= 60 && last_row(d) + 28 <= 282; };
    dump = SendUntil("", in_view);
    ASSERT_TRUE(in_view(dump)) << dump;
    EXPECT_NE(std::string::npos, dump.find("List item 9")) << dump;
    const int row = last_row(dump);
    tPixels after;
    for (int i = 0; i < 50; ++i) {
        after = Shoot("list-card-scrolled");
        if (!after.empty() && Bright(after, 90, row, 280, row + 28) > 20) break;
        QxSim_Drain(sim_.get(), 100);
    }
    EXPECT_GT(Bright(after, 90, row, 280, row + 28), 20) << "the last item is not drawn at " << row;
}

// The text a dump gives the element with the id ("" when it has none).
std::string TextOf(const std::string& dump, const std::string& id) {
    std::smatch m;
    const std::regex pattern("id='" + id + "'(?:[^>'\"]|'[^']*')*?text-buffer='([^']*)'");
    return std::regex_search(dump, m, pattern) ? m[1].str() : "";
}

// A query walked from listening to each kind of answer: what the screen says
// at each step, that it is drawn where it says it, and that the library took
// every view of the walk as it stands.
TEST_F(VaViewsSim, AQueryWalksFromListeningToEachAnswer) {
    struct Step {
        const char* respond;
        const char* shown;  // the element that shows the answer
        const char* id;     // an element whose text the answer sets
        const char* text;   // the start of that text
        int y0, y1;         // rows of the screen where that text is drawn
    };
    const Step steps[] = {
        {"va respond 0", "caption-item-1", "caption-text-widget", "this is a caption.", 70, 100},
        {"va respond 1", "voice-continuation-instruction", "caption-text-widget", "This is a continuation caption", 70,
         100},
        {"va respond 2", "expand-button", "label", "Show card", 112, 140},
        {"va respond 3", "expand-button", "label", "Show card", 112, 140},
        {"va respond 4 2", "expand-button", "label", "Show card", 112, 140},
        {"va respond 11", "caption-item-0", "caption-text-widget", "Orla is answering out loud.", 70, 100},
        {"va respond 8", "orla-error", "header", "Orla unavailable", 100, 135},
        {"va respond 9", "orla-error", "header", "Sign in", 100, 135},
        // a missing response puts the assistant back to its idle screen
        {"va respond 10", "orla-idle", "idle-instruction-text", "Ask me anything", 130, 156},
        {"va respond 7", "orla-response", "caption-text-widget", "All your alerts have been deleted", 70, 100},
        {"va respond 6", "orla-response", "caption-text-widget", "Your timer with the label", 70, 100},
        // last: the timer it sets runs out ten seconds later
        {"va respond 5", "orla-response", "caption-text-widget", "A timer has been set for 10 seconds", 70, 100},
    };
    bool first = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.respond);
        if (!first) Run("popup clear");
        first = false;
        const size_t mark = sim_->output.size();
        const std::string dump = Query(step.respond, step.shown);
        EXPECT_EQ(0u, TextOf(dump, step.id).rfind(step.text, 0)) << dump;
        EXPECT_EQ(std::string::npos, dump.find("NO TRANS")) << dump;
        const tPixels shot = Shoot("answer");
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(Bright(shot, 40, step.y0, 296, step.y1), 60) << "the answer's words are not drawn";
        EXPECT_EQ("", QxSim_MarkupErrors(sim_->output.substr(mark)));
    }
}

// Ten seconds of listening without speech end in the idle screen, whose
// instruction and skill hint are both drawn (the popup's first idle screens).
TEST_F(VaViewsSim, IdleScreenShowsItsInstructionAndSkillHint) {
    OpenListening();
    const std::string dump = SendUntil("va state 2", On("orla-idle"));
    EXPECT_EQ("inline", Display(dump, "idle-instruction-text")) << dump;
    EXPECT_EQ("Ask me anything", TextOf(dump, "idle-instruction-text")) << dump;
    EXPECT_EQ("inline", Display(dump, "idle-list-skill-item")) << dump;
    EXPECT_EQ("Try: set a timer", TextOf(dump, "skill-text")) << dump;
    const tPixels shot = Shoot("idle");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(Bright(shot, 60, 130, 276, 156), 100) << "the instruction is not drawn";
}

// The Halvon assistant from its invocation through listening and thinking to
// its answer with chips, one screen at a time; then each kind of error screen
// with its own words and a labelled button.
TEST_F(VaViewsSim, HalvonAssistantWalksFromInvocationToItsAnswerAndErrors) {
    auto shown = [](const std::string& id) {
        return [id](const std::string& dump) { return Display(dump, id) == "inline"; };
    };
    const char* containers[] = {"invocation-container", "conv-start-container", "query-container",
                                "response-container"};
    auto only = [&](const std::string& dump, const std::string& id) {
        for (const char* c : containers) {
            EXPECT_EQ(id == c ? "inline" : "none", Display(dump, c)) << c << " with " << id << "\n" << dump;
        }
    };
    ASSERT_NE(std::string::npos, Run("gfx wu").find("*dat,PASS"));
    ASSERT_NE(std::string::npos, Run("hv open").find("*dat,PASS"));
    std::string dump = SendUntil("", shown("invocation-container"));
    only(dump, "invocation-container");
    EXPECT_EQ("How can I help?", TextOf(dump, "invocation-text")) << dump;
    tPixels shot = Shoot("hv_invocation");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(Bright(shot, 60, 200, 276, 228), 100) << "the invocation is not drawn";
    EXPECT_EQ(0, Bright(shot, 40, 0, 296, 60)) << "something covers the top of the invocation";

    // The main widget follows the assistant: listening, then thinking over
    // the transcription.
    auto widget = [](const std::string& value) {
        return [value](const std::string& d) {
            std::smatch m;
            return std::regex_search(
                       d, m, std::regex("id='halvon-assistant-main-widget'(?:[^>'\"]|'[^']*')*?value='([0-9]+)'")) &&
                   m[1].str() == value;
        };
    };
    Run("hv next_state");                            // start listening
    dump = SendUntil("hv next_state", widget("2"));  // listening
    EXPECT_EQ("inline", Display(dump, "main-widget-holder")) << dump;
    Run("hv speech");
    dump = SendUntil("", [](const std::string& d) { return !TextOf(d, "query-textarea").empty(); });
    only(dump, "query-container");
    shot = Shoot("hv_query");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(Bright(shot, 48, 164, 288, 284), 60) << "the transcription is not drawn";
    EXPECT_GT(Blue(shot, 150, 100, 186, 128), 500) << "the widget is not drawn";
    EXPECT_EQ(0, Bright(shot, 48, 130, 288, 140)) << "the widget and the transcription run together";

    dump = SendUntil("hv next_state", widget("3"));  // thinking
    EXPECT_EQ("inline", Display(dump, "main-widget-holder")) << dump;
    Run("hv next_state");  // responding
    Run("hv suggestion_chip 1");
    dump = SendUntil("hv respond", shown("response-container"));
    EXPECT_EQ("none", Display(dump, "main-widget-holder")) << "the widget stays over the answer\n" << dump;
    only(dump, "response-container");
    EXPECT_EQ(0u, TextOf(dump, "text").rfind("Giant pandas", 0)) << dump;
    EXPECT_EQ(std::string::npos, dump.find("NO TRANS")) << dump;
    shot = Shoot("hv_answer");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(Bright(shot, 48, 56, 288, 136), 200) << "the answer is not drawn";
    // the answer's box holds six lines; the first chip follows it in the list
    EXPECT_GT(Bright(shot, 68, 214, 268, 248), 30) << "no chip under the answer";

    // The answer's device action: a timer created from the answer starts the
    // first free countdown and hands over to the timer application, and the
    // assistant closes.
    Run("popup clear");
    Run("hv suggestion_chip 0");
    ASSERT_NE(std::string::npos, Run("hv open").find("*dat,PASS"));
    SendUntil("", shown("invocation-container"));
    Run("hv next_state");
    SendUntil("hv next_state", widget("2"));
    SendUntil("hv next_state", widget("3"));
    Run("hv next_state");
    Run("hv action timer 1");
    Run("hv respond");
    bool closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateTimeoutMs);
    while (!closed && std::chrono::steady_clock::now() < deadline && !sim_->exited) {
        closed = Run("popup queue").find("Halvon Assistant") == std::string::npos;
        if (!closed) QxSim_Drain(sim_.get(), 200);
    }
    EXPECT_TRUE(closed) << "the assistant stays after handing over to the timer";
    EXPECT_NE(std::string::npos, sim_->output.find("Launching Timer app with params: 'cd-0'")) << sim_->output;
    Run("hv action timer 0");

    const struct {
        const char* error;   // the hv error index
        const char* header;  // the error screen's words
        const char* button;
    } errors[] = {
        {"hv error 1", "Something went wrong", "OK"},
        {"hv error 3", "Phone not connected", "OK"},
        {"hv error 6", "No internet", "OK"},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.error);
        Run("popup clear");
        ASSERT_NE(std::string::npos, Run("hv open").find("*dat,PASS"));
        SendUntil("", shown("invocation-container"));
        dump = SendUntil(
            e.error, [](const std::string& d) { return d.find("popup-halvon-assistant-err") != std::string::npos; });
        EXPECT_NE(std::string::npos, dump.find("text-buffer='" + std::string(e.header) + "'")) << dump;
        EXPECT_NE(std::string::npos, dump.find("text-buffer='" + std::string(e.button) + "'")) << dump;
        shot = Shoot("hv_error");
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(Bright(shot, 88, 256, 248, 276), 30) << "the button's label is not drawn";
    }
}

}  // namespace
