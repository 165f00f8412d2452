// The real build/quorix-sim --headless: once the switcher's view has loaded,
// its first load's start-up step looks for a clock face to launch. A fresh
// store holds only the built-in runner, which has no face of its own here: it
// is not launched, and the no-clock view comes instead.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/qx_sim_runner.h"

namespace {

// An upper bound only: a loaded machine makes the run slower, never different.
const int kStartMs = 60000;

TEST(SwitcherStartupSim, StartUpWithoutALaunchableClockFaceShowsTheNoClockView) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Switcher_UpdateClockInstallView: No launchable clock!", kStartMs))
        << sim.output;
    EXPECT_EQ(sim.output.find("Switcher_Clock: Launch of clock_id"), std::string::npos) << sim.output;
    QxSim_Kill(&sim);
}

}  // namespace
