// The real build/quorix-sim --headless: once the switcher's view has loaded,
// its first load's start-up step launches the clock face.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/qx_sim_runner.h"

namespace {

// An upper bound only: a loaded machine makes the run slower, never different.
const int kStartMs = 60000;

TEST(SwitcherStartupSim, StartUpLaunchesTheClockFace) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "Switcher_Clock: Launch of clock_id ", kStartMs)) << sim.output;
    EXPECT_TRUE(QxSim_WaitForOutput(&sim, "succeeded. attempt 1", kStartMs)) << sim.output;
    QxSim_Kill(&sim);
}

}  // namespace
