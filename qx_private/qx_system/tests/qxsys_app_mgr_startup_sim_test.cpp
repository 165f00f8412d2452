// The real simulator's first and second start in one working folder: the table
// reset with its banner once, and a kept table (built-in application included)
// afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/qx_sim_runner.h"

namespace {

constexpr int kStartTimeoutMs = 60000;

std::string StartAndStop() {
    QxSimProcess sim;
    EXPECT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    EXPECT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_Kill(&sim);
    return sim.output;
}

TEST(AppmgrStartupSim, TableIsResetWithItsBannerOnlyOnTheFirstStart) {
    const std::string first = StartAndStop();
    EXPECT_NE(first.find("Congratulations!  Your Pomel has been selected to take part in an exciting"),
              std::string::npos);
    EXPECT_NE(first.find("Completion Percentage:  111% (Pomel always gives 111%)"), std::string::npos);
    EXPECT_NE(first.find("_Appmgr_RemoveAllApps() is complete."), std::string::npos);

    const std::string second = StartAndStop();
    EXPECT_EQ(second.find("Congratulations!"), std::string::npos);
    EXPECT_EQ(second.find("Completion Percentage"), std::string::npos);
}

}  // namespace
