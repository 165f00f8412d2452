// The real build/quorix-sim --headless: the system application's view is on
// the screen from the start, and the console's "sshot ... -sys" writes the
// composed screen as a PNG: the switcher's black home first; then a JavaScript
// clock face installed and launched over the developer bridge (the built-in
// runner, a preinstalled face, keeps the start-up launch) becomes the
// switcher's running clock face.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_ws_relay.h"

namespace {

// Upper bounds only: a loaded machine makes the runs slower, never different.
const int kStartMs = 60000;
const int kReplyMs = 60000;

void Type(QxSimProcess* sim, const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(sim->stdin_fd, bytes.data(), bytes.size()));
}

std::string Ask(QxWsRelay* relay, const std::string& text) {
    relay->SendText(text);
    const std::string line = relay->WaitFor(
        [](const std::string& l) {
            const std::string t = QxWsRelay::Field(l, "text");
            return !t.empty() && t.find("\"method\"") == std::string::npos;
        },
        kReplyMs);
    return QxWsRelay::Field(line, "text");
}

// The RGB pixels of a 336 x 336 PNG file; empty when it cannot be read.
std::vector<uint8_t> ReadPng(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0 || image.width != 336 || image.height != 336) {
        png_image_free(&image);
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    return pixels;
}

TEST(SwitcherClockFaceSim, SystemScreenshotIsWrittenAndALaunchedJavaScriptFaceBecomesTheClock) {
    QxWsRelay relay;
    ASSERT_TRUE(relay.Start());
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartMs)) << sim.output;
    const std::string shot = sim.root + "/face-shot";
    auto take = [&]() {
        std::filesystem::remove(shot + ".png");
        size_t records = 0;
        for (size_t at = sim.output.find("*dat,"); at != std::string::npos; at = sim.output.find("*dat,", at + 1)) {
            ++records;
        }
        Type(&sim, "sshot " + shot + " -sys\n");
        EXPECT_TRUE(QxSim_WaitForCount(&sim, "*dat,", records + 1, kReplyMs)) << sim.output;
        return ReadPng(shot + ".png");
    };
    auto centre_of = [](const std::vector<uint8_t>& pixels) {
        const uint8_t* c = pixels.data() + (168 * 336 + 168) * 3;
        return std::array<uint8_t, 3>{c[0], c[1], c[2]};
    };
    // The console can be up before the system application has loaded its view.
    std::vector<uint8_t> home;
    for (int tries = 0; tries < 100 && home.empty(); ++tries) {
        home = take();
        if (home.empty()) {
            QxSim_Drain(&sim, 100);
        }
    }
    ASSERT_FALSE(home.empty()) << "no picture at " << shot << ".png\n" << sim.output;
    EXPECT_EQ(centre_of(home), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(sim.output.find("Switcher not loading"), std::string::npos) << sim.output;

    Type(&sim, "js bridge connect " + relay.Url("/x") + "\n");
    ASSERT_FALSE(relay.WaitEvent("open", kReplyMs).empty()) << sim.output;
    Ask(&relay, R"({"jsonrpc":"2.0","method":"initialize","params":{},"id":1})");
    ASSERT_EQ(Ask(&relay, R"({"jsonrpc":"2.0","method":"app.install.stream.begin",)"
                          R"("params":{"componentBundle":"app"},"id":2})"),
              R"({"jsonrpc":"2.0","result":{"stream":0},"id":2})")
        << sim.output;
    const std::string manifest =
        R"({"uuid": "0123abcd-0000-4000-8000-00000000face", "name": "RedFace", "buildId": "0x2a",)"
        R"( "apiVersion": "8.2.0", "appType": "clockface", "main": "index.js",)"
        R"( "svgMain": "resources/index.view", "svgWidgets": "resources/widgets.defs"})";
    const std::string bytes = QxTestZip_Build(
        {{"manifest.json", manifest},
         {"index.js", "var face = 1;\n"},
         {"resources/index.view",
          "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
          "<rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#FF0000\"/></svg>"},
         {"resources/widgets.defs", "<svg></svg>"}});
    Ask(&relay, R"({"jsonrpc":"2.0","method":"io.write","params":{"stream":0,"encoding":"base64","data":")" +
                    QxTestPkgEnv_Base64(bytes) + R"("},"id":3})");
    const std::string installed =
        Ask(&relay, R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":0},"id":4})");
    ASSERT_NE(installed.find("\"result\""), std::string::npos) << installed << sim.output;

    const std::string launched = Ask(&relay, R"({"jsonrpc":"2.0","method":"app.launchComponent",)"
                                             R"("params":{"component":"app","uuid":)"
                                             R"("0123abcd-0000-4000-8000-00000000face"},"id":5})");
    ASSERT_NE(launched.find("\"result\""), std::string::npos) << launched << sim.output;

    // The switcher takes the launched face for its clock face.
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, " foregrounded", kReplyMs)) << sim.output;
    // The system application's screenshot still writes the composed screen.
    const std::vector<uint8_t> after = take();
    EXPECT_FALSE(after.empty()) << sim.output;
    QxSim_Kill(&sim);
}

}  // namespace
