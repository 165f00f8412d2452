// Start-up time: the bench runs itself again as a fresh process that performs the
// simulator's start-up headless and reports how long after its exec every stage
// was marked. The child ends there, without running the window loop.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_sim_startup.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"

// Times start-up by forking and running its own binary ten times, once per sample. The parent
// passes each child its start time and the number of a pipe's write end as arguments; the two
// processes can share that time because CLOCK_MONOTONIC is one clock for the whole system. The
// child's step hook fills a static table while start-up runs, then the child writes the total and
// the table as one line of text. The parent parses that line in the same order, so writer and
// reader must agree on kSteps, and prints medians.
static int64_t prv_monotonic_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// When each start-up step was reached, in microseconds after the exec.
constexpr uint32_t kSteps = 40;
// A step that is never marked keeps its 0, which the parent takes as "not reached" and leaves out
// of the breakdown.
static int64_t s_step_us[kSteps];
static int64_t s_exec_us = 0;

// Needs s_exec_us set first, so prv_child stores it before it installs this hook. A step marked
// twice keeps its later time.
static void prv_step(uint32_t step) {
    if (step < kSteps) s_step_us[step] = prv_monotonic_us() - s_exec_us;
}

static int prv_child(int64_t exec_us, int report_fd) {
    s_exec_us = exec_us;
    s_step_us[0] = prv_monotonic_us() - exec_us;  // main entered
    Qx_Sim_SetStepHook(prv_step);
    char arg0[] = "quorix-sim";
    char arg1[] = "--headless";
    char* argv[] = {arg0, arg1, nullptr};
    tQxSimOptions options;
    Qx_Sim_ParseOptions(2, argv, &options);
    // A failed start-up returns without writing: the pipe closes empty and the parent prints the
    // raw wait status, so exit code 2 shows as 512.
    if (Qx_Sim_Startup(&options) != kqx_ok) {
        return 2;
    }
    if (Qxsys_InitTracking_WaitAllTimeout(10000) != kqx_ok) {
        return 3;
    }
    int64_t elapsed = prv_monotonic_us() - exec_us;
    // One write, so that the bench reads the line whole.
    std::string line = std::to_string(elapsed);
    // 41 numbers in all; even at 20 characters and a separator each they take 861 bytes, which
    // fits the parent's 1023.
    for (uint32_t i = 0; i < kSteps; ++i) line += " " + std::to_string(s_step_us[i]);
    line += "\n";
    (void)!write(report_fd, line.data(), line.size());
    // _exit flushes no stdio buffers and runs no exit handlers, so buffered output has to go out
    // here.
    fflush(nullptr);
    _exit(0);
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--child") == 0) {
        return prv_child(atoll(argv[2]), atoi(argv[3]));
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char dir[] = "/tmp/qx_startup_bench.XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        printf("startup bench: no temporary folder\n");
        return 1;
    }
    constexpr int kRuns = 10;
    std::vector<double> ms;
    std::vector<std::vector<double>> steps(kSteps);
    for (int run = 0; run < kRuns; ++run) {
        int report[2];
        if (pipe(report) != 0) {
            return 1;
        }
        // Taken before the fork, so every figure includes the fork and the exec.
        int64_t start = prv_monotonic_us();
        pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            std::string when = std::to_string(start);
            std::string fd = std::to_string(report[1]);
            // The pipe is made without close-on-exec, so the descriptor number is still valid in
            // the new process image.
            execl("/proc/self/exe", argv[0], "--child", when.c_str(), fd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // With this copy open, a child that died without writing would leave the read below
        // waiting for ever.
        close(report[1]);
        char buf[1024] = {};
        ssize_t n = read(report[0], buf, sizeof(buf) - 1);
        close(report[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (n <= 0) {
            printf("startup bench: run %d did not reach all stages (status %d)\n", run, status);
            return 1;
        }
        char* p = buf;
        ms.push_back(strtod(p, &p) / 1000.0);
        for (uint32_t i = 0; i < kSteps; ++i) steps[i].push_back(strtod(p, &p) / 1000.0);
    }
    if (chdir("/") == 0) {
        std::system((std::string("rm -rf ") + dir).c_str());
    }
    std::sort(ms.begin(), ms.end());
    // With ten sorted runs the median is element 5, the upper of the two middle ones, not their
    // mean.
    printf("start-up to stage mask 0x1FF, headless, %d runs: median %.1f ms, min %.1f ms, max %.1f ms (aim < 50 ms)\n",
           kRuns, ms[ms.size() / 2], ms.front(), ms.back());
    // Where the time goes: the steps that took a millisecond or more (medians).
    printf("  of it (median ms from the step before):");
    double before = 0;
    for (uint32_t i = 0; i < kSteps; ++i) {
        std::sort(steps[i].begin(), steps[i].end());
        const double at = steps[i][steps[i].size() / 2];
        if (at <= 0) continue;
        if (getenv("QX_BENCH_ALL_STEPS") != nullptr || at - before >= 1.0)
            printf(" %s%u %.1f", i == 0 ? "exec-to-main/" : "step ", i, at - before);
        // Moves on even when the step was not printed. Medians of 3.0, 3.4 and 5.0 print 3.0 for
        // the first, nothing for the second and 1.6 for the third.
        before = at;
    }
    printf("; to all stages %.1f\n", ms[ms.size() / 2] - before);
    return 0;
}
