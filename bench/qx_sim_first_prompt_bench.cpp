// Start-up as a user meets it: "./sim --headless" from the checkout to the
// console's first prompt (its package check and build check included), next to
// the binary's own start-up to the same prompt. Both run on one root of their
// own in a fresh folder, after a first run that set that root up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/qx_sim_root.h"

extern char** environ;

static int64_t prv_now_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

static std::string prv_dir(const char* variable, const char* fallback) {
    const char* value = getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Milliseconds from the start of argv (run in folder cwd, with extra environment
// entries) to the console's first prompt; negative when it never came.
static double prv_time_to_prompt(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                                 const std::string& cwd) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        return -1;
    }
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        env_text.emplace_back(*e);
    }
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const int64_t start = prv_now_us();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        if (chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    std::string seen;
    double ms = -1;
    const int64_t deadline = start + 300 * 1000000LL;  // a first ./sim may build
    char buf[65536];
    while (prv_now_us() < deadline) {
        struct pollfd pfd = {out[0], POLLIN, 0};
        if (poll(&pfd, 1, 1000) <= 0) {
            continue;
        }
        ssize_t n = read(out[0], buf, sizeof(buf));
        if (n <= 0) {
            break;
        }
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find("mfgtst $ ") != std::string::npos) {
            ms = (prv_now_us() - start) / 1000.0;
            break;
        }
        if (seen.size() > 65536) {
            seen.erase(0, seen.size() - 64);
        }
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(in[1]);
    close(out[0]);
    return ms;
}

static void prv_report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    printf("%s: median %.0f ms, min %.0f, max %.0f (%zu runs)\n", what, ms[ms.size() / 2], ms.front(), ms.back(),
           ms.size());
}

int main() {
    const std::string source = prv_dir("QX_SOURCE_DIR", QX_BENCH_SOURCE_DIR);
    const std::string build = prv_dir("QX_BUILD_DIR", QX_BENCH_BUILD_DIR);
    std::string tmpl = prv_dir("TMPDIR", "/tmp") + "/qx_prompt_bench.XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr) {
        printf("first prompt bench: no temporary folder\n");
        return 1;
    }
    const std::string work = tmpl;
    const std::string run_dir = work + "/run";
    const std::string binary = QxSim_MakeRootIn(run_dir, build + "/quorix-sim");
    const std::vector<std::string> sim_env = {"QX_RUN_DIR=" + run_dir, "QX_BUILD_DIR=" + build};
    const std::vector<std::string> sim_argv = {source + "/sim", "--headless"};
    int rc = 0;
    // The first run resets the new root's application table; the runs measured
    // start on a root that has been used, as a user's do.
    if (binary.empty() || prv_time_to_prompt(sim_argv, sim_env, work) < 0) {
        printf("first prompt bench: ./sim did not reach the prompt\n");
        rc = 1;
    } else {
        constexpr int kRuns = 9;
        std::vector<double> through_sim;
        std::vector<double> direct;
        for (int i = 0; i < kRuns && rc == 0; ++i) {
            double a = prv_time_to_prompt(sim_argv, sim_env, work);
            double b = prv_time_to_prompt({binary, "--headless"}, {}, work);
            if (a < 0 || b < 0) {
                printf("first prompt bench: run %d did not reach the prompt\n", i);
                rc = 1;
            }
            through_sim.push_back(a);
            direct.push_back(b);
        }
        if (rc == 0) {
            // The runs alternate, so each pair met the machine's load alike: the
            // script's own share is the median of the pairs' differences.
            std::vector<double> script_share;
            for (size_t i = 0; i < through_sim.size(); ++i) script_share.push_back(through_sim[i] - direct[i]);
            prv_report("./sim --headless to the first console prompt", through_sim);
            prv_report("quorix-sim --headless to the first console prompt", direct);
            prv_report("  ./sim's own share (each run less the binary's run beside it)", script_share);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return rc;
}
