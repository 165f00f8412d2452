// The real simulator's first and second start on one root: the table reset with
// its banner once, and a kept table afterwards; a run on another root starts
// clean whatever the first root holds.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/qx_sim_runner.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
const char kBanner[] = "Congratulations!  Your Pomel has been selected to take part in an exciting";

// One run on root (a fresh one when empty) up to its first prompt; the root used
// is left in root.
std::string StartAndStop(std::string* root) {
    QxSimProcess sim;
    sim.root = *root;
    EXPECT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    EXPECT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartTimeoutMs)) << sim.output;
    QxSim_Kill(&sim);
    *root = sim.root;
    return sim.output;
}

TEST(AppmgrStartupSim, TableIsResetWithItsBannerOnlyOnTheFirstStart) {
    std::string root;
    const std::string first = StartAndStop(&root);
    EXPECT_NE(first.find(kBanner), std::string::npos);
    EXPECT_NE(first.find("Completion Percentage:  111% (Pomel always gives 111%)"), std::string::npos);
    EXPECT_NE(first.find("_Appmgr_RemoveAllApps() is complete."), std::string::npos);

    const std::string second = StartAndStop(&root);
    EXPECT_EQ(second.find("Congratulations!"), std::string::npos);
    EXPECT_EQ(second.find("Completion Percentage"), std::string::npos);
}

TEST(AppmgrStartupSim, RunOnAnotherRootStartsCleanBesideALivedInOne) {
    std::string used;
    StartAndStop(&used);
    StartAndStop(&used);  // the first root now holds a kept table
    std::string fresh;
    const std::string other = StartAndStop(&fresh);
    EXPECT_NE(used, fresh);
    EXPECT_NE(other.find(kBanner), std::string::npos) << other;
    EXPECT_NE(other.find("_Appmgr_RemoveAllApps() is complete."), std::string::npos) << other;
}

}  // namespace
