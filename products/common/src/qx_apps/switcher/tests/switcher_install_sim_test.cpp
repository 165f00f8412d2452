// Installing a package over the developer bridge of the real build/quorix-sim
// --headless: the application manager waits for its listeners' answers before
// it changes the application table, and the switcher gives them, so the install
// completes without the manager giving up on a listener.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/qx_sim_screen.h"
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

// The bridge's next answer to a request of the host.
std::string Ask(QxWsRelay* relay, const std::string& text) { return relay->Ask(text, kReplyMs); }

TEST(SwitcherInstallSim, BridgeInstallCompletesWithTheSwitcherAnswering) {
    QxWsRelay relay;
    ASSERT_TRUE(relay.Start());
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartMs)) << sim.output;
    Type(&sim, "js bridge connect " + relay.Url("/x") + "\n");
    ASSERT_FALSE(relay.WaitEvent("open", kReplyMs).empty()) << sim.output;
    Ask(&relay, R"({"jsonrpc":"2.0","method":"initialize","params":{},"id":1})");

    const std::string begun = Ask(&relay, R"({"jsonrpc":"2.0","method":"app.install.stream.begin",)"
                                          R"("params":{"componentBundle":"app"},"id":2})");
    ASSERT_EQ(begun, R"({"jsonrpc":"2.0","result":{"stream":0},"id":2})") << sim.output;
    const std::string manifest =
        R"({"uuid": "0123abcd-0000-4000-8000-00000000beef", "name": "Weather", "buildId": "0x2a",)"
        R"( "main": "a.js", "apiVersion": "1.2.3", "appType": "app"})";
    const std::string bytes = QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}});
    ASSERT_EQ(Ask(&relay, R"({"jsonrpc":"2.0","method":"io.write","params":{"stream":0,"encoding":"base64","data":")" +
                              QxTestPkgEnv_Base64(bytes) + R"("},"id":3})"),
              R"({"jsonrpc":"2.0","result":null,"id":3})");
    EXPECT_EQ(Ask(&relay, R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":0},"id":4})"),
              R"({"jsonrpc":"2.0","result":{"app":{"uuid":"0123abcd-0000-4000-8000-00000000beef",)"
              R"("buildID":"000000000000002A"},"components":["app"],"installType":"full"},"id":4})")
        << sim.output;

    // Everything the install logged is in once the console answers after it.
    Type(&sim, "apps list\n");
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "App: Weather", kReplyMs)) << sim.output;
    EXPECT_EQ(sim.output.find("Timed out app response to msg"), std::string::npos) << sim.output;
    QxSim_Kill(&sim);
}

std::array<uint8_t, 3> CentreOf(const std::vector<uint8_t>& pixels) {
    const uint8_t* c = pixels.data() + (168 * 336 + 168) * 3;
    return std::array<uint8_t, 3>{c[0], c[1], c[2]};
}

// "sshot <shot> -sys" until the composed screen's centre is the colour wanted
// (the face draws its first frame a little after it came to the front), or
// the last picture taken.
std::vector<uint8_t> ShootSystemUntil(QxSimProcess* sim, const std::string& shot, std::array<uint8_t, 3> wanted) {
    std::vector<uint8_t> pixels;
    for (int tries = 0; tries < 100; ++tries) {
        std::filesystem::remove(shot + ".png");
        size_t records = 0;
        for (size_t at = sim->output.find("*dat,"); at != std::string::npos; at = sim->output.find("*dat,", at + 1)) {
            ++records;
        }
        Type(sim, "sshot " + shot + " -sys\n");
        EXPECT_TRUE(QxSim_WaitForCount(sim, "*dat,", records + 1, kReplyMs)) << sim->output;
        pixels = QxSim_ReadScreenPng(shot + ".png");
        if (!pixels.empty() && CentreOf(pixels) == wanted) {
            break;
        }
        QxSim_Drain(sim, 100);
    }
    return pixels;
}

const std::array<uint8_t, 3> kRed = {255, 0, 0};

// A JavaScript clock face installed and launched over the bridge becomes the
// switcher's running clock face, and the system application's screenshot is
// the composed screen: the face, through the switcher's window above it. On
// the next start of the same store the face is the start-up clock.
TEST(SwitcherClockFaceSim, AJavaScriptFaceIsTheClockOnTheComposedScreenAndAtTheNextStart) {
    QxWsRelay relay;
    ASSERT_TRUE(relay.Start());
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartMs)) << sim.output;
    // No clock face can run yet: the built-in runner has no face of its own here.
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "No launchable clock!", kReplyMs)) << sim.output;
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
    const std::string bytes =
        QxTestZip_Build({{"manifest.json", manifest},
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
    const std::string shot = sim.root + "/face-shot";
    std::vector<uint8_t> pixels = ShootSystemUntil(&sim, shot, kRed);
    ASSERT_FALSE(pixels.empty()) << "no picture at " << shot << ".png\n" << sim.output;
    EXPECT_EQ(CentreOf(pixels), kRed) << sim.output;
    QxSim_Kill(&sim);

    // The same store again: the installed face is the only clock face that can
    // run, so start-up launches it.
    QxSimProcess again;
    again.root = sim.root;
    ASSERT_TRUE(QxSim_Start(&again, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&again, "mfgtst $ ", kStartMs)) << again.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&again, " foregrounded", kReplyMs)) << again.output;
    pixels = ShootSystemUntil(&again, shot, kRed);
    ASSERT_FALSE(pixels.empty()) << again.output;
    EXPECT_EQ(CentreOf(pixels), kRed) << again.output;
    EXPECT_EQ(again.output.find("Launch of clock_id 111"), std::string::npos) << again.output;
    QxSim_Kill(&again);
}

}  // namespace
