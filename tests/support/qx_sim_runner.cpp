/*
 * Starts a program with fork and execve, gathers its standard output and error in sim->output, and
 * lets a test wait for text, a console prompt or the exit. No thread reads in the background: the
 * pipe is emptied only inside the waiting calls, through ReadSome. Reap alone records how a
 * simulator ended, and later waits and kills rely on its exited flag. The console calls write to
 * stdin_fd, so they need a start with QxSimStdin::kPipe.
 */
#include "tests/support/qx_sim_runner.h"

#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "tests/support/qx_sim_root.h"
#include "tests/support/qx_test_dirs.h"

extern char** environ;

namespace {

// A steady clock, so setting the system time neither shortens nor stretches a timeout.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads whatever is available within wait_ms; false at end of output.
bool ReadSome(QxSimProcess* sim, int wait_ms) {
    if (sim->output_fd < 0) {
        return false;
    }
    struct pollfd pfd = {sim->output_fd, POLLIN, 0};
    // No data in time, or a poll cut short by a signal, is not the end of output, so the caller
    // goes on until its own deadline.
    if (poll(&pfd, 1, wait_ms) <= 0) {
        return true;
    }
    char buf[4096];
    ssize_t n = read(sim->output_fd, buf, sizeof(buf));
    if (n <= 0) {
        close(sim->output_fd);
        // The -1 makes later reads return at once and keeps the destructor from closing the
        // descriptor twice.
        sim->output_fd = -1;
        return false;
    }
    sim->output.append(buf, static_cast<size_t>(n));
    return true;
}

// Pass WNOHANG to look, 0 to block until the process ends. Once it is reaped, its pid may be given
// to another process, so exited stops any further wait or signal. An exit code of 3 is stored as
// 3, a death by SIGKILL as -9.
bool Reap(QxSimProcess* sim, int options) {
    if (sim->exited || sim->pid <= 0) {
        return sim->exited;
    }
    int wstatus = 0;
    pid_t r = waitpid(sim->pid, &wstatus, options);
    if (r != sim->pid) {
        return false;
    }
    sim->exited = true;
    sim->status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
    return true;
}

}  // namespace

std::string QxSim_MakeRoot() {
    std::string root = QxTest_MakeTempDir("sim");
    return QxSim_MakeRootIn(root, QxTest_SimBinary()).empty() ? std::string() : root;
}

QxSimProcess::~QxSimProcess() {
    QxSim_Kill(this);
    if (stdin_fd >= 0) close(stdin_fd);
    if (output_fd >= 0) close(output_fd);
}

bool QxSim_Start(QxSimProcess* sim, const std::vector<std::string>& args, QxSimStdin input,
                 const std::vector<std::string>& env) {
    if (sim->root.empty()) {
        sim->root = QxSim_MakeRoot();
        if (sim->root.empty()) {
            return false;
        }
    }
    std::string binary = sim->program.empty() ? sim->root + "/quorix-sim" : sim->program;
    int out_pipe[2];
    int in_pipe[2] = {-1, -1};
    // Close-on-exec keeps spare pipe ends out of the new program. If it held the write end of its
    // own input, QxSim_CloseStdin would never bring it an end of input. The copies dup2 makes in
    // the child stay open across execve.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        return false;
    }
    // A test reads the output only while it waits on it; between those waits
    // (a websocket peer, a file the watch writes) the simulator's log must not
    // fill the pipe, or its next line blocks the thread that writes it. The
    // largest pipe an unprivileged process may ask for holds a megabyte.
    (void)fcntl(out_pipe[0], F_SETPIPE_SZ, 1 << 20);
    if (input == QxSimStdin::kPipe && pipe2(in_pipe, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        if (strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0) {
            env_text.emplace_back(*e);
        }
    }
    env_text.emplace_back("SDL_VIDEODRIVER=offscreen");
    for (const std::string& e : env) {
        const bool unset = e.find('=') == std::string::npos;
        // The "=" stays in the name, so a bare "HOME" removes "HOME=/x" but not "HOMEDIR=/x".
        // Entries are applied in order, so a later one for the same name replaces an earlier one,
        // and the offscreen driver above can be replaced too.
        std::string name = unset ? e + "=" : e.substr(0, e.find('=') + 1);
        for (auto it = env_text.begin(); it != env_text.end();) {
            it = it->compare(0, name.size(), name) == 0 ? env_text.erase(it) : it + 1;
        }
        if (!unset) {
            env_text.push_back(e);
        }
    }
    // argv and envp point into binary, args and env_text, which must not change from here to
    // execve. They are built before the fork because the child of a threaded process should not
    // allocate memory.
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        int in = input == QxSimStdin::kPipe ? in_pipe[0] : open("/dev/null", O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(out_pipe[1], STDERR_FILENO);
        if (chdir(sim->root.c_str()) != 0) {
            // _exit leaves the output buffers copied from the test unflushed. QxSim_Start has
            // already returned true by then, so a failed chdir shows up only as exit status 126,
            // and a failed execve as 127.
            _exit(126);
        }
        // As a person's shell starts it: Ctrl-C and a plain kill reach the
        // simulator as themselves even where the test runs with them ignored.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent kept this write end open, reading would never reach the end of output.
    close(out_pipe[1]);
    sim->output_fd = out_pipe[0];
    if (input == QxSimStdin::kPipe) {
        close(in_pipe[0]);
        sim->stdin_fd = in_pipe[1];
    }
    sim->pid = pid;
    return true;
}

// Searches all output since the start, so text printed before the call counts at once. Searching
// the whole again each round also finds text split between two reads.
bool QxSim_WaitForOutput(QxSimProcess* sim, const std::string& text, int timeout_ms) {
    int64_t deadline = NowMs() + timeout_ms;
    while (sim->output.find(text) == std::string::npos) {
        int64_t left = deadline - NowMs();
        if (left <= 0 || !ReadSome(sim, static_cast<int>(left < 50 ? left : 50))) {
            return sim->output.find(text) != std::string::npos;
        }
    }
    return true;
}

size_t QxSim_CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Moves on by one character, so "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::string QxSim_MarkupErrors(const std::string& output) {
    std::string found;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // A last line without a newline is checked as well.
        end = end == std::string::npos ? output.size() : end;
        const std::string line = output.substr(start, end - start);
        for (const char* refusal : {"Unknown attribute", "Unknown element", "missing type handler", "error = 22"}) {
            if (line.find(refusal) != std::string::npos) {
                found += line + "\n";
                break;
            }
        }
        start = end + 1;
    }
    return found;
}

std::string QxSim_RunConsoleLineToPrompt(QxSimProcess* sim, const std::string& line, int timeout_ms) {
    static const std::string kPrompt = "mfgtst $ ";
    const size_t mark = sim->output.size();
    // Prompts already collected are not taken for this line's: with three in the output, the wait
    // is for a fourth. On a timeout the text so far is returned.
    const size_t prompts = QxSim_CountOf(sim->output, kPrompt);
    const std::string typed = line + "\n";
    if (write(sim->stdin_fd, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        return std::string();
    }
    (void)QxSim_WaitForCount(sim, kPrompt, prompts + 1, timeout_ms);
    return QxSim_WithoutLogRecords(sim->output.substr(mark));
}

bool QxSim_WaitForCount(QxSimProcess* sim, const std::string& text, size_t count, int timeout_ms) {
    auto seen = [sim, &text] { return QxSim_CountOf(sim->output, text); };
    int64_t deadline = NowMs() + timeout_ms;
    while (seen() < count) {
        int64_t left = deadline - NowMs();
        if (left <= 0 || !ReadSome(sim, static_cast<int>(left < 50 ? left : 50))) {
            return seen() >= count;
        }
    }
    return true;
}

void QxSim_Drain(QxSimProcess* sim, int ms) {
    int64_t deadline = NowMs() + ms;
    // Ends early when the output ends, so callers can't count on the full time having passed.
    while (NowMs() < deadline && ReadSome(sim, 20)) {
    }
}

std::string QxSim_TouchRequest(const std::string& state, int x, int y, int id) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"input.touch","params":{"state":")" + state +
           R"(","location":{"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}}}";
}

// With tries at 0, read is never called and the answer is empty.
std::string QxSim_ReadUntil(QxSimProcess* sim, const std::function<std::string()>& read, const std::string& wanted,
                            int tries) {
    std::string value;
    for (int i = 0; i < tries; ++i) {
        value = read();
        if (value == wanted) {
            break;
        }
        QxSim_Drain(sim, 100);
    }
    return value;
}

void QxSim_CloseStdin(QxSimProcess* sim) {
    if (sim->stdin_fd >= 0) {
        close(sim->stdin_fd);
        sim->stdin_fd = -1;
    }
}

bool QxSim_WaitExit(QxSimProcess* sim, int timeout_ms) {
    int64_t deadline = NowMs() + timeout_ms;
    // Output is read while waiting, since a process blocked on a full pipe would never exit. Text
    // still in the pipe when the exit is seen stays there for a later read. A timeout of 0 makes a
    // single check.
    while (!Reap(sim, WNOHANG)) {
        if (NowMs() >= deadline) {
            return false;
        }
        if (!ReadSome(sim, 20)) {
            // After the end of output ReadSome returns at once, and this pause keeps the loop from
            // spinning.
            usleep(10000);
        }
    }
    return true;
}

void QxSim_Kill(QxSimProcess* sim) {
    // The pid test matters: kill with -1 would signal every process the user may signal. SIGKILL
    // cannot be caught, so the blocking Reap that follows comes to an end.
    if (sim->pid > 0 && !sim->exited) {
        kill(sim->pid, SIGKILL);
        Reap(sim, 0);
    }
}

// Time is counted in steps of 100, so a quiet_ms of 250 takes three still steps in a row.
void QxSim_WaitForQuiet(QxSimProcess* sim, int quiet_ms, int timeout_ms) {
    size_t seen = sim->output.size();
    int still = 0;
    for (int waited = 0; waited < timeout_ms && still < quiet_ms; waited += 100) {
        QxSim_Drain(sim, 100);
        if (sim->output.size() != seen) {
            seen = sim->output.size();
            still = 0;
        } else {
            still += 100;
        }
    }
}

std::string QxSim_RunConsoleLine(QxSimProcess* sim, const std::string& line, int timeout_ms) {
    const size_t mark = sim->output.size();
    const std::string typed = line + "\n";
    if (write(sim->stdin_fd, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        return std::string();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The line has run once the prompt after its result is out (the root's
        // "mfgtst $ ", a menu's "<word> $ " or the script prompt "JS >> "): a line
        // typed before that prompt is read would take it for its own.
        const size_t result = sim->output.find("*hdr,result", mark);
        // The result record is whole once its line end is in, and only a prompt after that point
        // counts.
        const size_t end = result == std::string::npos ? result : sim->output.find("\r\n", result);
        if (end != std::string::npos && (sim->output.find(" $ ", end) != std::string::npos ||
                                         sim->output.find("JS >> ", end) != std::string::npos)) {
            break;
        }
        // WaitExit with 0 only looks, and spares waiting out the deadline for a process that has
        // ended.
        if (std::chrono::steady_clock::now() >= deadline || QxSim_WaitExit(sim, 0)) {
            break;
        }
        QxSim_Drain(sim, 50);
    }
    return QxSim_WithoutLogRecords(sim->output.substr(mark));
}

std::string QxSim_WithoutLogRecords(const std::string& output) {
    // Matches an optional colour code, a level letter and two more bracketed fields, then text up
    // to a colour reset and its line end. A record whose reset has not arrived yet does not match
    // and stays in the text.
    static const std::regex record(R"((\x1b\[[0-9;]*m)?\[[DIAWEF]\]\[[^\]]*\]\[[^\]]*\][^\x1b]*\x1b\[0m(\r?\n)?)");
    return std::regex_replace(output, record, "");
}

bool QxSim_WaitForConsoleText(QxSimProcess* sim, const std::string& text, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        // Filtered afresh each round, because a record cut off by the last read can be recognised
        // only when its rest is in.
        if (QxSim_WithoutLogRecords(sim->output).find(text) != std::string::npos) return true;
        if (sim->exited) break;
        QxSim_Drain(sim, 100);
    }
    return QxSim_WithoutLogRecords(sim->output).find(text) != std::string::npos;
}

std::string QxSim_AsanOptionsWith(const std::string& option) {
    const char* own = std::getenv("ASAN_OPTIONS");
    // With "a=1" already set and "b=2" passed, the entry is "ASAN_OPTIONS=a=1:b=2".
    return std::string("ASAN_OPTIONS=") + (own != nullptr ? own : "") + ":" + option;
}

// The exit status is dropped and standard error is not captured, so a command that fails silently
// looks like one that prints nothing.
std::string QxSim_RunHostCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

QxXServer::~QxXServer() {
    // Skips the -1 of a server that was never started or whose fork failed.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

bool QxSim_StartXServer(QxXServer* server, const std::string& screen) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
        return false;
    }
    int ready[2];
    // A plain pipe without close-on-exec, because the server must inherit the write end whose
    // number it gets as an argument.
    if (pipe(ready) != 0) {
        return false;
    }
    server->pid = fork();
    if (server->pid < 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (server->pid == 0) {
        close(ready[0]);
        // The server writes the display number it took to this descriptor once it listens.
        const std::string fd = std::to_string(ready[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closed before the read, so that a server that dies early ends the loop below with an empty
    // number instead of blocking it.
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) {
        return false;
    }
    server->display = ":" + number;
    return true;
}
