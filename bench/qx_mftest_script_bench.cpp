// Console script throughput: the real build/quorix-sim runs a script of "sleep 0"
// lines (echo, alias lookup, parse, dispatch and result check per line) and then
// "quit". The clock runs from the line announcing the script to the process's end.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/qx_sim_root.h"

// Measures a child process from outside, by watching its output pipe. main writes one long script
// and prv_run launches the simulator on it several times, starting the clock at the announcement
// and stopping it when the pipe closes. Times come from the monotonic clock, so setting the wall
// clock disturbs neither the rates nor the deadline. One failed run ends the whole bench.
static int64_t prv_now_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

static std::string prv_sim_path() {
    char self[PATH_MAX] = {};
    // readlink adds no terminator, so its return value gives the length. From /w/build/bench/x the
    // result is /w/build/bench/../quorix-sim.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./bench/x");
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../quorix-sim";
}

// One run: lines per second, or a negative value when the run went wrong.
static double prv_run(const std::string& sim, const std::string& script, int lines) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // Both streams share one pipe, so the announcement is found whichever of them carries it.
        dup2(out[1], STDERR_FILENO);
        close(in[1]);
        close(out[0]);
        execl(sim.c_str(), sim.c_str(), "--headless", "--simulator-script", script.c_str(), "--simulator-script-delay",
              "1", static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the stdio buffers copied from the parent, and
        // 127 makes the run count as failed.
        _exit(127);
    }
    close(in[0]);
    // While the parent held this write end, read would not report end of file after the child's
    // exit. in[1] stays open until the child is reaped, so its standard input does not end early.
    close(out[1]);
    std::string seen;
    int64_t start = 0;
    int64_t deadline = prv_now_us() + 120 * 1000000LL;
    char buf[65536];
    for (;;) {
        struct pollfd pfd = {out[0], POLLIN, 0};
        // The one-second limit lets the deadline be checked even when the child prints nothing.
        if (poll(&pfd, 1, 1000) > 0) {
            ssize_t n = read(out[0], buf, sizeof(buf));
            if (n <= 0) {
                break;
            }
            // Text is gathered because the announcement may be split between two reads. After it,
            // output is still read but dropped, which keeps a full pipe from blocking the child.
            if (start == 0) {
                seen.append(buf, static_cast<size_t>(n));
                if (seen.find("executing script") != std::string::npos) {
                    start = prv_now_us();
                }
                if (seen.size() > 65536) {
                    // Keeping the last 1024 bytes preserves a phrase that is half received.
                    seen.erase(0, seen.size() - 1024);
                }
            }
        }
        if (prv_now_us() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    int64_t end = prv_now_us();
    int status = 0;
    waitpid(pid, &status, 0);
    close(in[1]);
    close(out[0]);
    // A child killed at the deadline did not exit normally, so it fails here too.
    if (start == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    // 20000 lines in 4000000 us give 5000 lines per second.
    return lines / ((end - start) / 1e6);
}

int main() {
    // Set before any fork, so each simulator inherits it.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char dir[] = "/tmp/qx_script_bench.XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        printf("script bench: no temporary folder\n");
        return 1;
    }
    constexpr int kLines = 20000;
    std::string script = std::string(dir) + "/sleep0.cli";
    FILE* f = fopen(script.c_str(), "w");
    if (f == nullptr) {
        return 1;
    }
    for (int i = 0; i < kLines; ++i) {
        fputs("sleep 0\n", f);
    }
    fputs("quit\n", f);
    fclose(f);
    std::string sim = QxSim_MakeRootIn(std::string(dir) + "/root", prv_sim_path());
    if (sim.empty()) {
        printf("script bench: no root for the simulator\n");
        return 1;
    }
    constexpr int kRuns = 5;
    std::vector<double> rates;
    for (int run = 0; run < kRuns; ++run) {
        double rate = prv_run(sim, script, kLines);
        if (rate < 0) {
            printf("script bench: run %d failed (%s)\n", run, sim.c_str());
            return 1;
        }
        rates.push_back(rate);
    }
    if (chdir("/") == 0) {
        std::system((std::string("rm -rf ") + dir).c_str());
    }
    std::sort(rates.begin(), rates.end());
    // Sorting put the minimum first and the maximum last; with five runs, index 2 is the exact
    // median.
    printf("console script \"sleep 0\" lines, %d lines x %d runs: median %.0f lines/s, min %.0f, max %.0f\n", kLines,
           kRuns, rates[rates.size() / 2], rates.front(), rates.back());
    return 0;
}
