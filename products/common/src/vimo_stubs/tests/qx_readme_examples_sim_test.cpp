// The README's examples, run on the real simulator as a reader would run them,
// so the README cannot drift from what the simulator does:
// - the package whose files the README shows (blocks named by a file path,
//   "```json manifest.json") is zipped and installed by the console lines;
// - every console block ("```console") is typed line by line into one running
//   simulator: a line "mfgtst $ cmd" is typed, the lines under it (up to the
//   next prompt) must appear in what the command prints, and a command shown
//   without output must pass;
// - every "./sim --option ..." line of a shell block starts the simulator with
//   those options and must reach its prompt (a script run must end by itself
//   with status 0);
// - every script block ("```cli name") is written to that file for the
//   commands that name it.
// Paths under "/tmp/" in the examples land in the test's own folder.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 60000;

struct tBlock {
    std::string info;  // the words after the opening fence
    std::vector<std::string> lines;
};

std::vector<tBlock> ReadmeBlocks() {
    std::ifstream in(QX_README_PATH);
    std::vector<tBlock> blocks;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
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

class ReadmeExamples : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::current_path().string();
        blocks_ = ReadmeBlocks();
        ASSERT_FALSE(blocks_.empty()) << "no examples in " << QX_README_PATH;
        // The package the README builds, as "zip -r /tmp/hello.zip ." would.
        std::vector<QxTestZipMember> members;
        for (const tBlock& b : blocks_) {
            const std::vector<std::string> words = Words(b.info);
            if (words.size() == 2 && words[0] != "cli" && words[0] != "console") {
                std::string text;
                for (const std::string& l : b.lines) text += l + "\n";
                members.push_back({words[1], text});
            }
            if (words.size() == 2 && words[0] == "cli") {
                std::ofstream script(Localise(words[1], folder_));
                for (const std::string& l : b.lines) script << Localise(l, folder_) << "\n";
            }
        }
        if (!members.empty()) {
            std::ofstream(folder_ + "/hello.zip", std::ios::binary) << QxTestZip_Build(members);
        }
    }
    std::string folder_;
    std::vector<tBlock> blocks_;
};

TEST_F(ReadmeExamples, EveryConsoleLineDoesWhatTheReadmeShows) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe, {"HOME=" + folder_}));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);
    int typed = 0;
    for (const tBlock& b : blocks_) {
        if (Words(b.info) != std::vector<std::string>{"console"}) continue;
        for (size_t i = 0; i < b.lines.size(); ++i) {
            const std::string& line = b.lines[i];
            if (line.rfind("mfgtst $ ", 0) != 0) continue;
            const std::string command = Localise(line.substr(9), folder_);
            const std::string out = QxSim_RunConsoleLine(&sim, command, kCommandTimeoutMs);
            ++typed;
            bool shown = false;
            for (size_t j = i + 1; j < b.lines.size() && b.lines[j].rfind("mfgtst $ ", 0) != 0; ++j) {
                if (b.lines[j].empty()) continue;
                shown = true;
                EXPECT_NE(out.find(b.lines[j]), std::string::npos)
                    << "README line \"" << line << "\" shows \"" << b.lines[j] << "\"; it printed:\n" << out;
            }
            if (!shown) {
                EXPECT_NE(out.find("*dat,PASS"), std::string::npos) << "README line \"" << line << "\":\n" << out;
            }
            const std::vector<std::string> words = Words(command);
            if (words.size() >= 2 && words[0] == "sshot") {
                const std::string png = (words[1][0] == '~' ? folder_ + words[1].substr(1) : words[1]) + ".png";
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
            ASSERT_TRUE(QxSim_Start(&sim, words, script ? QxSimStdin::kEmptyFile : QxSimStdin::kPipe,
                                    {"HOME=" + folder_}))
                << raw;
            if (script) {
                EXPECT_TRUE(QxSim_WaitExit(&sim, kStartTimeoutMs)) << raw << "\n" << sim.output;
                EXPECT_EQ(sim.status, 0) << raw << "\n" << sim.output;
            } else {
                EXPECT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << raw << "\n" << sim.output;
                if (std::find(words.begin(), words.end(), "--simulator-control-port") != words.end()) {
                    EXPECT_TRUE(QxSim_WaitForOutput(&sim, "Simulator control server starting on 127.0.0.1:",
                                                    kStartTimeoutMs))
                        << raw << "\n" << sim.output;
                }
            }
            QxSim_Kill(&sim);
        }
    }
    EXPECT_GT(started, 0) << "the README shows no way to start the simulator";
}

}  // namespace
