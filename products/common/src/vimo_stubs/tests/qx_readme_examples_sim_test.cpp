// The README's examples, run on the real simulator as a reader would run them,
// so the README cannot drift from what the simulator does:
// - the package whose files the README shows (blocks named by a file path,
//   "```json manifest.json") is zipped and installed by the console lines;
// - every console block ("```console") is typed line by line into one running
//   simulator: a line "mfgtst $ cmd" is typed, the lines under it (up to the
//   next prompt) must appear in what the command prints, log lines included;
//   a command shown without output must pass, and one shown with output but
//   no result record ("*hdr,result…") must print none;
// - every "./sim --option ..." line of a shell block starts the simulator with
//   those options and must reach its prompt (a script run must end by itself
//   with status 0);
// - every script block ("```cli name") is written to that file for the
//   commands that name it;
// - a file block may name its package after the path ("```js app/index.js
//   clockface.zip"); without one it belongs to "/tmp/hello.zip";
// - a comment "<!-- pixel /tmp/x.png X Y #RRGGBB -->" names a pixel of a
//   screenshot that the console lines take;
// - every JSON-RPC block ("```jsonrpc control" for the control server,
//   "```jsonrpc bridge" for a relay of the developer bridge) is sent, line "→"
//   by line, to a simulator with Hello installed, and each answer must be the
//   "←" line under it, to the letter.
// Paths under "/tmp/" in the examples land in the test's own folder.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_ws_relay.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 60000;

struct tBlock {
    std::string info;  // the words after the opening fence
    std::vector<std::string> lines;
};

struct tPixel {
    std::string png;
    int x = 0;
    int y = 0;
    std::string rgb;  // "#RRGGBB"
};

// The README's fenced blocks, and its pixel comments into pixels.
std::vector<tBlock> ReadmeBlocks(std::vector<tPixel>* pixels = nullptr) {
    std::ifstream in(QX_README_PATH);
    std::vector<tBlock> blocks;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && pixels != nullptr && line.rfind("<!-- pixel ", 0) == 0) {
            std::istringstream words(line.substr(11));
            tPixel pixel;
            words >> pixel.png >> pixel.x >> pixel.y >> pixel.rgb;
            pixels->push_back(pixel);
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            if (!inside) {
                blocks.push_back({line.substr(3), {}});
            }
            inside = !inside;
            continue;
        }
        if (inside) {
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

std::string Localise(std::string text, const std::string& folder) {
    for (size_t at = text.find("/tmp/"); at != std::string::npos; at = text.find("/tmp/", at)) {
        text.replace(at, 5, folder + "/");
        at += folder.size() + 1;
    }
    return text;
}

// The pixel of a PNG file as "#RRGGBB"; empty when the file can't be read.
std::string PixelAt(const std::string& png, int x, int y) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, png.c_str()) == 0) return "";
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0 || x < 0 || y < 0 ||
        x >= static_cast<int>(image.width) || y >= static_cast<int>(image.height)) {
        png_image_free(&image);
        return "";
    }
    const uint8_t* at = rgb.data() + (static_cast<size_t>(y) * image.width + x) * 3;
    char seen[8];
    snprintf(seen, sizeof(seen), "#%02X%02X%02X", at[0], at[1], at[2]);
    return seen;
}

class ReadmeExamples : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::current_path().string();
        blocks_ = ReadmeBlocks(&pixels_);
        ASSERT_FALSE(blocks_.empty()) << "no examples in " << QX_README_PATH;
        // The packages the README builds, as "zip -r /tmp/NAME.zip ." in each
        // package's folder would.
        std::map<std::string, std::vector<QxTestZipMember>> packages;
        for (const tBlock& b : blocks_) {
            const std::vector<std::string> words = Words(b.info);
            const bool file = words.size() >= 2 && words[0] != "cli" && words[0] != "console" && words[0] != "jsonrpc";
            if (file) {
                std::string text;
                for (const std::string& l : b.lines) text += l + "\n";
                packages[words.size() >= 3 ? words[2] : "hello.zip"].push_back({words[1], text});
            }
            if (words.size() == 2 && words[0] == "cli") {
                std::ofstream script(Localise(words[1], folder_));
                for (const std::string& l : b.lines) script << Localise(l, folder_) << "\n";
            }
        }
        for (const auto& [name, members] : packages) {
            std::ofstream(folder_ + "/" + name, std::ios::binary) << QxTestZip_Build(members);
        }
    }

    // The lines of the JSON-RPC blocks of one kind, in the README's order.
    std::vector<std::string> RpcLines(const std::string& kind) const {
        std::vector<std::string> lines;
        for (const tBlock& b : blocks_) {
            if (Words(b.info) != std::vector<std::string>{"jsonrpc", kind}) continue;
            lines.insert(lines.end(), b.lines.begin(), b.lines.end());
        }
        return lines;
    }

    // Sends every "→" line to peer and checks that the answer with its id is
    // the "←" line under it. Returns how many requests were sent.
    int Exchange(QxSimProcess* sim, QxWsRelay* peer, const std::vector<std::string>& lines) {
        static const std::string kSend = "\u2192 ", kAnswer = "\u2190 ";
        int sent = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(kSend, 0) != 0) continue;
            const std::string request = lines[i].substr(kSend.size());
            EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].rfind(kAnswer, 0) == 0)
                << "README request without its answer: " << request;
            const std::string expected = i + 1 < lines.size() ? lines[i + 1].substr(kAnswer.size()) : "";
            const std::string id = QxWsRelay::Field(request, "id");
            QxSim_Drain(sim, 10);
            peer->SendText(request);
            const std::string line = peer->WaitFor(
                [&](const std::string& l) {
                    const std::string t = QxWsRelay::Field(l, "text");
                    return !t.empty() && t.find("\"method\"") == std::string::npos && QxWsRelay::Field(t, "id") == id;
                },
                kCommandTimeoutMs);
            EXPECT_EQ(expected, QxWsRelay::Field(line, "text")) << "README request: " << request << "\n" << sim->output;
            ++sent;
        }
        return sent;
    }

    // Waits until the screen is at rest (a screen at rest writes nothing to
    // the log, a transition does) with none of the system's popups in front:
    // the system's view in front is then the home screen's, not a popup's.
    void WaitUntilNoPopupInFront(QxSimProcess* sim) {
        const std::string dump = folder_ + "/front-autotest.xml";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandTimeoutMs);
        std::string markup;
        do {
            QxSim_WaitForQuiet(sim, 500, kCommandTimeoutMs);
            std::filesystem::remove(dump);
            QxSim_RunConsoleLineToPrompt(sim, "xml " + dump + " -sys", kCommandTimeoutMs);
            std::ifstream in(dump);
            markup.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!markup.empty() && markup.find("id='popup'") == std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "a popup stayed in front:\n" << markup.substr(0, 2000) << "\n" << sim->output;
    }

    // A simulator with Hello installed, and its console ready.
    void StartWithHello(QxSimProcess* sim, std::vector<std::string> args) {
        args.insert(args.begin(), "--headless");
        ASSERT_TRUE(QxSim_Start(sim, args, QxSimStdin::kPipe, {"HOME=" + folder_}));
        ASSERT_TRUE(QxSim_WaitForOutput(sim, "mfgtst $ ", kStartTimeoutMs)) << sim->output;
        QxSim_WaitForQuiet(sim, 1000, kStartTimeoutMs);
        const std::string out = QxSim_RunConsoleLine(sim, "apps install " + folder_ + "/hello.zip", kCommandTimeoutMs);
        ASSERT_NE(out.find("*dat,PASS"), std::string::npos) << out;
    }

    std::string folder_;
    std::vector<tBlock> blocks_;
    std::vector<tPixel> pixels_;
};

TEST_F(ReadmeExamples, EveryConsoleLineDoesWhatTheReadmeShows) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe, {"HOME=" + folder_}));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);
    // A watch left alone turns its display off after 8 s and its screenshots
    // are then black; on a loaded machine an install and a launch between two
    // README lines can take that long. The display stays on for a minute after
    // each touch or button here, as a person typing along keeps it lit.
    ASSERT_NE(QxSim_RunConsoleLine(&sim, "settings set backlight_delay 96 234", kCommandTimeoutMs).find("*dat,PASS"),
              std::string::npos);
    int typed = 0;
    size_t line_start = 0;
    for (const tBlock& b : blocks_) {
        if (Words(b.info) != std::vector<std::string>{"console"}) continue;
        for (size_t i = 0; i < b.lines.size(); ++i) {
            const std::string& line = b.lines[i];
            if (line.rfind("mfgtst $ ", 0) != 0) continue;
            const std::string command = Localise(line.substr(9), folder_);
            // Where the line before this one began, for a failure's report.
            const size_t before = line_start;
            // A person presses a button once the screen has settled and the
            // popups have gone: a popup in front (an install's progress stays
            // at least two seconds once shown) takes the press for itself.
            if (command.rfind("tact ", 0) == 0) {
                WaitUntilNoPopupInFront(&sim);
            }
            line_start = sim.output.size();
            // Up to the prompt after it: not every command prints a result record.
            const std::string out = QxSim_RunConsoleLineToPrompt(&sim, command, kCommandTimeoutMs);
            const std::string printed = sim.output.substr(line_start);
            ++typed;
            bool shown = false;
            bool record_shown = false;
            for (size_t j = i + 1; j < b.lines.size() && b.lines[j].rfind("mfgtst $ ", 0) != 0; ++j) {
                if (b.lines[j].empty()) continue;
                shown = true;
                record_shown = record_shown || b.lines[j].rfind("*hdr,result", 0) == 0;
                const std::string wanted = Localise(b.lines[j], folder_);
                EXPECT_NE(printed.find(wanted), std::string::npos)
                    << "README line \"" << line << "\" shows \"" << wanted << "\"; it printed:\n"
                    << printed;
            }
            if (!shown) {
                EXPECT_NE(out.find("*dat,PASS"), std::string::npos) << "README line \"" << line << "\":\n" << printed;
            } else if (!record_shown) {
                EXPECT_EQ(out.find("*hdr,result"), std::string::npos)
                    << "README line \"" << line << "\" shows no result record; it printed:\n"
                    << printed;
            }
            const std::vector<std::string> words = Words(command);
            if (words.size() >= 2 && words[0] == "sshot") {
                const std::string png = (words[1][0] == '~' ? folder_ + words[1].substr(1) : words[1]) + ".png";
                // The screen may still be on its way to what the README shows
                // (an animation, a launch): look again until it gets there.
                for (const tPixel& p : pixels_) {
                    if (Localise(p.png, folder_) != png) continue;
                    const auto deadline =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandTimeoutMs);
                    while (PixelAt(png, p.x, p.y) != p.rgb && std::chrono::steady_clock::now() < deadline) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        QxSim_RunConsoleLine(&sim, command, kCommandTimeoutMs);
                    }
                    EXPECT_EQ(p.rgb, PixelAt(png, p.x, p.y))
                        << png << " at " << p.x << "," << p.y << "; the simulator's output from the line before:\n"
                        << sim.output.substr(std::min(sim.output.size(), before), 8000);
                }
                png_image image = {};
                image.version = PNG_IMAGE_VERSION;
                EXPECT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0) << png;
                EXPECT_EQ(image.width, 336u);
                EXPECT_EQ(image.height, 336u);
                png_image_free(&image);
            }
        }
    }
    EXPECT_GT(typed, 0) << "the README shows no console line";
    QxSim_Kill(&sim);
}

TEST_F(ReadmeExamples, EveryControlServerExampleIsAnsweredAsShown) {
    QxSimProcess sim;
    StartWithHello(&sim, {"--simulator-control-port", "0"});
    if (HasFatalFailure()) return;
    static const char kStarting[] = "Simulator control server starting on 127.0.0.1:";
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kStarting, kStartTimeoutMs)) << sim.output;
    const int port = atoi(sim.output.c_str() + sim.output.find(kStarting) + sizeof(kStarting) - 1);
    QxWsRelay client;
    ASSERT_TRUE(client.StartClient("ws://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_FALSE(client.WaitEvent("open", kStartTimeoutMs).empty()) << sim.output;
    EXPECT_GT(Exchange(&sim, &client, RpcLines("control")), 0) << "the README shows no control-server example";
    QxSim_Kill(&sim);
}

TEST_F(ReadmeExamples, EveryBridgeExampleIsAnsweredAsShown) {
    QxWsRelay relay;
    ASSERT_TRUE(relay.Start());
    relay.Command(R"({"cmd":"fulltext"})");
    QxSimProcess sim;
    StartWithHello(&sim, {});
    if (HasFatalFailure()) return;
    QxSim_RunConsoleLineToPrompt(&sim, "js bridge connect " + relay.Url("/x"), kCommandTimeoutMs);
    ASSERT_FALSE(relay.WaitEvent("open", kStartTimeoutMs).empty()) << sim.output;
    EXPECT_GT(Exchange(&sim, &relay, RpcLines("bridge")), 0) << "the README shows no bridge example";
    QxSim_Kill(&sim);
}

// What the README says of an installed application whose files were changed
// by hand: its edited script runs until the simulator starts again, then its
// launch fails, naming the file, with FAIL 3.
TEST_F(ReadmeExamples, AnEditedApplicationRunsAsEditedUntilARestart) {
    QxSimProcess first;
    StartWithHello(&first, {});
    if (HasFatalFailure()) return;
    size_t mark = first.output.size();
    EXPECT_NE(QxSim_RunConsoleLine(&first, "apps launch 1", kCommandTimeoutMs).find("*dat,PASS"), std::string::npos);
    ASSERT_TRUE(QxSim_WaitForOutput(&first, "> Hello from the watch", kCommandTimeoutMs)) << first.output.substr(mark);
    const std::string script = first.root + "/Contents/apps/1/assets/app/index.js";
    ASSERT_TRUE(std::filesystem::exists(script));
    std::ofstream(script) << "console.log(\"Edited by hand\");\n";
    // The mode button leaves Hello (once the install's popup has gone); the
    // next launch, once Hello has ended (the runtime then makes the next
    // application's context ahead), runs the edited file.
    WaitUntilNoPopupInFront(&first);
    static const char kMadeAhead[] = "JS context made ahead for API";
    const size_t made = QxSim_CountOf(first.output, kMadeAhead);
    QxSim_RunConsoleLine(&first, "tact bcm", kCommandTimeoutMs);
    ASSERT_TRUE(QxSim_WaitForCount(&first, kMadeAhead, made + 1, kCommandTimeoutMs)) << first.output.substr(mark);
    mark = first.output.size();
    const std::string launched = QxSim_RunConsoleLine(&first, "apps launch 1", kCommandTimeoutMs);
    EXPECT_NE(launched.find("*dat,PASS"), std::string::npos) << launched;
    EXPECT_TRUE(QxSim_WaitForOutput(&first, "> Edited by hand", kCommandTimeoutMs)) << first.output.substr(mark);
    EXPECT_EQ(first.output.find("will not start", mark), std::string::npos) << first.output.substr(mark);
    QxSim_Kill(&first);

    QxSimProcess second;
    second.root = first.root;
    ASSERT_TRUE(QxSim_Start(&second, {"--headless"}, QxSimStdin::kPipe, {"HOME=" + folder_}));
    ASSERT_TRUE(QxSim_WaitForOutput(&second, "mfgtst $ ", kStartTimeoutMs)) << second.output;
    QxSim_WaitForQuiet(&second, 1000, kStartTimeoutMs);
    EXPECT_NE(second.output.find("App 1 does not match its assets manifest (app/index.js); it will not start until it "
                                 "is installed again"),
              std::string::npos)
        << second.output;
    mark = second.output.size();
    const std::string out = QxSim_RunConsoleLine(&second, "apps launch 1", kCommandTimeoutMs);
    EXPECT_NE(out.find("*hdr,result,error_code|*dat,FAIL,3"), std::string::npos) << out;
    EXPECT_NE(second.output.find("App 1 will not start: its file app/index.js is not the one installed; install the "
                                 "application again",
                                 mark),
              std::string::npos)
        << second.output.substr(mark);
    EXPECT_EQ(second.output.find("> Edited by hand", mark), std::string::npos) << second.output.substr(mark);
    QxSim_Kill(&second);
}

TEST_F(ReadmeExamples, EveryCommandLineStartsTheSimulator) {
    int started = 0;
    for (const tBlock& b : blocks_) {
        if (Words(b.info) != std::vector<std::string>{"sh"}) continue;
        for (const std::string& raw : b.lines) {
            const std::string line = raw.substr(0, raw.find('#'));
            std::vector<std::string> words = Words(Localise(line, folder_));
            if (words.size() < 2 || words[0] != "./sim" || words[1].rfind("--", 0) != 0) continue;
            words.erase(words.begin());
            ++started;
            QxSimProcess sim;
            const bool script = std::find(words.begin(), words.end(), "--simulator-script") != words.end();
            ASSERT_TRUE(
                QxSim_Start(&sim, words, script ? QxSimStdin::kEmptyFile : QxSimStdin::kPipe, {"HOME=" + folder_}))
                << raw;
            if (script) {
                EXPECT_TRUE(QxSim_WaitExit(&sim, kStartTimeoutMs)) << raw << "\n" << sim.output;
                EXPECT_EQ(sim.status, 0) << raw << "\n" << sim.output;
            } else {
                EXPECT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << raw << "\n" << sim.output;
                if (std::find(words.begin(), words.end(), "--simulator-control-port") != words.end()) {
                    EXPECT_TRUE(
                        QxSim_WaitForOutput(&sim, "Simulator control server starting on 127.0.0.1:", kStartTimeoutMs))
                        << raw << "\n"
                        << sim.output;
                }
            }
            QxSim_Kill(&sim);
        }
    }
    EXPECT_GT(started, 0) << "the README shows no way to start the simulator";
}

}  // namespace
