#pragma once
// The fixture of the popups' tests on the real simulator: a simulator of its
// own for each test, at its first prompt, and the console lines those tests
// type to look at it.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "tests/support/qx_sim_runner.h"

class QxPopupsSim : public ::testing::Test {
protected:
    // Upper bounds only: a loaded machine makes the run slower, never different.
    static constexpr int kSimStartMs = 60000;
    static constexpr int kSimCommandMs = 30000;
    static constexpr int kSimPolls = 300;

    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kSimStartMs)) << sim.output;
        QxSim_WaitForQuiet(&sim, 500, kSimStartMs);
    }
    void TearDown() override { QxSim_Kill(&sim); }

    std::string run(const std::string& line) {
        return QxSim_WithoutLogRecords(QxSim_RunConsoleLine(&sim, line, kSimCommandMs));
    }

    // The system application's views ("xml -sys").
    std::string dump() {
        return QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "xml -sys", kSimCommandMs));
    }

    // Dumps the views until done(xml) holds; the last dump.
    template <typename Done>
    std::string dumpUntil(Done done) {
        std::string shown;
        for (int i = 0; i < kSimPolls && !sim.exited; ++i) {
            shown = dump();
            if (done(shown)) break;
            QxSim_Drain(&sim, 100);
        }
        return shown;
    }

    // Waits until the popup queue's row of the named popup says displayed
    // (or, with shown false, until the popup is gone); the last queue.
    std::string waitQueue(const std::string& name, bool shown) {
        std::string queue;
        for (int i = 0; i < kSimPolls && !sim.exited; ++i) {
            queue = run("popup queue");
            if (shown ? Displayed(queue, name) : queue.find("," + name + ",") == std::string::npos) break;
            QxSim_Drain(&sim, 100);
        }
        return queue;
    }

    // The queue's row of the popup (index, name, view loaded, priority,
    // displayed) says displayed.
    static bool Displayed(const std::string& queue, const std::string& name) {
        return std::regex_search(queue, std::regex("," + name + ",1,[0-9]+,1,"));
    }

    QxSimProcess sim;
};

// The same, awake, with no schedule of the host's hour to dim the screen or
// cover it with the always-on face.
class QxPopupsAwakeSim : public QxPopupsSim {
protected:
    void SetUp() override {
        QxPopupsSim::SetUp();
        for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "gfx wu"}) {
            ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
        }
    }
};
