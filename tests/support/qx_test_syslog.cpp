/*
 * Captures the process's syslog calls: each is formatted and appended to one list under a mutex,
 * so several threads may log at once. Taking swaps the list out and leaves it empty; the
 * run-around-f variant takes once first, to drop older lines, and again afterwards.
 */
#include "tests/support/qx_test_syslog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex s_lock;
std::vector<std::string> s_lines;
}  // namespace

extern "C" void __wrap_syslog(int priority, const char* format, ...) {
    (void)priority;
    char line[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(s_lock);
    s_lines.emplace_back(line);
}

std::vector<std::string> QxTestSyslog_Take() {
    std::lock_guard<std::mutex> guard(s_lock);
    std::vector<std::string> lines;
    lines.swap(s_lines);
    return lines;
}

std::vector<std::string> QxTestSyslog_During(const std::function<void()>& f) {
    QxTestSyslog_Take();
    int saved = -1;
    if (isatty(STDERR_FILENO)) {
        fflush(stderr);
        saved = dup(STDERR_FILENO);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDERR_FILENO);
        close(null_fd);
    }
    f();
    if (saved >= 0) {
        // Flushed before the descriptor is restored, so text still buffered goes to /dev/null.
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return QxTestSyslog_Take();
}
