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

static int64_t prv_monotonic_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

static int prv_child(int64_t exec_us, int report_fd) {
    char arg0[] = "quorix-sim";
    char arg1[] = "--headless";
    char* argv[] = {arg0, arg1, nullptr};
    tQxSimOptions options;
    Qx_Sim_ParseOptions(2, argv, &options);
    if (Qx_Sim_Startup(&options) != kqx_ok) {
        return 2;
    }
    if (Qxsys_InitTracking_WaitAllTimeout(10000) != kqx_ok) {
        return 3;
    }
    int64_t elapsed = prv_monotonic_us() - exec_us;
    dprintf(report_fd, "%lld\n", static_cast<long long>(elapsed));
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
    for (int run = 0; run < kRuns; ++run) {
        int report[2];
        if (pipe(report) != 0) {
            return 1;
        }
        int64_t start = prv_monotonic_us();
        pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            std::string when = std::to_string(start);
            std::string fd = std::to_string(report[1]);
            execl("/proc/self/exe", argv[0], "--child", when.c_str(), fd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(report[1]);
        char buf[64] = {};
        ssize_t n = read(report[0], buf, sizeof(buf) - 1);
        close(report[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (n <= 0) {
            printf("startup bench: run %d did not reach all stages (status %d)\n", run, status);
            return 1;
        }
        ms.push_back(atof(buf) / 1000.0);
    }
    if (chdir("/") == 0) {
        std::system((std::string("rm -rf ") + dir).c_str());
    }
    std::sort(ms.begin(), ms.end());
    printf("start-up to stage mask 0x1FF, headless, %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", kRuns,
           ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}
