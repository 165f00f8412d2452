/*
 * Runs a Python script as a child process and talks to it over two pipes. The caller's thread
 * writes command lines to its standard input, while a reader thread splits its standard output
 * into lines and queues them under a mutex. Waiting takes lines off the front of the queue, so a
 * line skipped by one wait is gone for the next. The child has to be started before commands are
 * sent.
 */
#include "tests/support/qx_ws_relay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "qx_private/qx_util/qx_json.h"
#include "tests/support/qx_test_dirs.h"

QxWsRelay::~QxWsRelay() {
    // The order matters: the child's death closes its end of the output pipe, which ends the
    // reader's blocking read and lets the join return. The descriptor being read is closed only
    // after that. waitpid keeps the killed child from staying a zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (to_child_ >= 0) {
        close(to_child_);
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    if (from_child_ >= 0) {
        close(from_child_);
    }
}

bool QxWsRelay::Spawn(const char* script_name, const std::vector<std::string>& args) {
    int in_pipe[2];
    int out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) {
        return false;
    }
    // The scripts sit beside this file; the source folder from the environment
    // is preferred when the test runner passes it.
    std::string here = __FILE__;
    std::string script = here.substr(0, here.rfind('/')) + "/" + script_name;
    if (!QxTest_SourceDir().empty()) {
        script = QxTest_SourceDir() + "/tests/support/" + script_name;
    }
    // With -u Python does not buffer its output, so event lines arrive at once. The array only
    // points into script and args, which both outlive the fork.
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>("-u"),
                               const_cast<char*>(script.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        execv("/usr/bin/python3", argv.data());
        // Reached only when execv fails; _exit leaves without running the exit handlers and stdio
        // flushes inherited from the test process.
        _exit(127);
    }
    close(in_pipe[0]);
    // If the parent kept this write end open, the reader would never see end of file after the
    // child exits.
    close(out_pipe[1]);
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
    reader_ = std::thread([this] { ReadLoop(); });
    return true;
}

bool QxWsRelay::Start() {
    if (!Spawn("qx_ws_relay.py", {})) {
        return false;
    }
    std::string first = WaitFor([](const std::string& l) { return l.rfind("PORT ", 0) == 0; }, QX_TEST_WAIT_LIMIT_MS);
    if (first.empty()) {
        return false;
    }
    // The number starts after the five characters of the prefix: "PORT 8123" gives 8123.
    port_ = atoi(first.c_str() + 5);
    return port_ > 0;
}

bool QxWsRelay::StartClient(const std::string& url, const std::string& origin) {
    std::vector<std::string> args = {url};
    if (!origin.empty()) {
        args.push_back(origin);
    }
    return Spawn("qx_ws_client.py", args);
}

std::string QxWsRelay::Url(const std::string& path) const { return "ws://127.0.0.1:" + std::to_string(port_) + path; }

void QxWsRelay::Command(const std::string& json) {
    std::string line = json + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        // A pipe may accept only part of the line, so the rest is written in further rounds. An
        // error ends the command without a report.
        ssize_t n = write(to_child_, p, left);
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void QxWsRelay::SendText(const std::string& text) {
    // The texts sent are JSON themselves: quotes and backslashes are all that need escaping.
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    // The text {"id":1} goes out as {"cmd":"send","text":"{\"id\":1}"}.
    Command(R"({"cmd":"send","text":)" + quoted + "\"}");
}

void QxWsRelay::ReadLoop() {
    std::string partial;
    char buf[65536];
    for (;;) {
        ssize_t n = read(from_child_, buf, sizeof(buf));
        if (n <= 0) {
            break;
        }
        // A read can end in mid-line: after "ab\ncd" the line ab is queued and cd waits here for
        // its remainder.
        partial.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = partial.find('\n')) != std::string::npos) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(partial.substr(0, nl));
            partial.erase(0, nl + 1);
            cond_.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock and announced, so a waiter returns at once instead of sleeping until its
    // deadline.
    ended_ = true;
    cond_.notify_all();
}

std::string QxWsRelay::Ask(const std::string& request, int timeout_ms) {
    SendText(request);
    const std::string line = WaitFor(
        [](const std::string& l) {
            const std::string t = Field(l, "text");
            // A peer's own request is recognised by the quoted word method anywhere in its text.
            // Lines queued before the request was sent are examined too.
            return !t.empty() && t.find("\"method\"") == std::string::npos;
        },
        timeout_ms);
    return Field(line, "text");
}

std::string QxWsRelay::WaitFor(const std::function<bool(const std::string&)>& match, int timeout_ms) {
    // Fixed once, so skipped lines do not extend the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!lines_.empty()) {
            std::string line = lines_.front();
            lines_.pop_front();
            // match runs with the mutex held, so it must not call methods of this object that lock
            // it.
            if (match(line)) {
                return line;
            }
        }
        if (ended_ || cond_.wait_until(lock, deadline) == std::cv_status::timeout) {
            // A line may have been queued just as the wait timed out; it is then still examined
            // before giving up.
            if (lines_.empty()) {
                return std::string();
            }
        }
    }
}

std::string QxWsRelay::WaitEvent(const std::string& ev, int timeout_ms) {
    return WaitFor([&ev](const std::string& l) { return Field(l, "ev") == ev; }, timeout_ms);
}

std::string QxWsRelay::Next(int timeout_ms) {
    return WaitFor([](const std::string&) { return true; }, timeout_ms);
}

void QxWsRelay::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

std::string QxWsRelay::Field(const std::string& line, const std::string& key) {
    // Sized from the whole line, since a value taken out of it is no longer than the line itself.
    std::vector<char> out(line.size() + 1);
    if (Qx_Json_GetValue(line.c_str(), key.c_str(), -1, out.data(), static_cast<int32_t>(out.size())) != kqx_ok) {
        return std::string();
    }
    return std::string(out.data());
}
