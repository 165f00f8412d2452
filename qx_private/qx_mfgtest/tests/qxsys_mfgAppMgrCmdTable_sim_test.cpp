// The "apps" menu on the real simulator's console: a package from a host file is
// installed, listed, deleted and gone from the list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 60000;

void Type(QxSimProcess* sim, const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(write(sim->stdin_fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Output written after mark, once it holds text.
std::string After(QxSimProcess* sim, size_t mark, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandTimeoutMs);
    while (sim->output.find(text, mark) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           !QxSim_WaitExit(sim, 0)) {
        QxSim_Drain(sim, 50);
    }
    return QxSim_WithoutLogRecords(sim->output.substr(mark));
}

TEST(MfgAppsSim, InstalledPackageIsListedAndDeleteRemovesIt) {
    const std::string manifest =
        R"({"uuid": "0123abcd-0000-4000-8000-00000000beef", "name": "Weather", "buildId": "0x2a",)"
        R"( "apiVersion": "1.2.3", "appType": "app"})";
    const std::string path = QxTest_MakeTempDir("pkg") + "/weather.zip";
    std::ofstream(path, std::ios::binary) << QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}});

    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_WaitForQuiet(&sim, 1000, kStartTimeoutMs);

    size_t mark = sim.output.size();
    Type(&sim, "apps install " + path);
    std::string out = After(&sim, mark, "*dat,");
    EXPECT_NE(out.find("*hdr,result|*dat,PASS"), std::string::npos) << out;

    mark = sim.output.size();
    Type(&sim, "apps list");
    out = After(&sim, mark, "*dat,");
    EXPECT_NE(out.find("App: Weather Display Name: Weather Local ID: 1 Ver 1.2.3 Build Id: 2a"), std::string::npos)
        << out;

    mark = sim.output.size();
    Type(&sim, "apps delete 1");
    out = After(&sim, mark, "Application 1 deleted.\r\n");
    EXPECT_NE(out.find("Application 1 deleted.\r\n"), std::string::npos) << out;

    mark = sim.output.size();
    Type(&sim, "apps list");
    out = After(&sim, mark, "*dat,");
    EXPECT_EQ(out.find("App: Weather"), std::string::npos) << out;
    EXPECT_NE(out.find("App: RunJS"), std::string::npos) << out;
    QxSim_Kill(&sim);
}

}  // namespace
