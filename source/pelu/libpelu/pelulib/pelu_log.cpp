#include "source/pelu/libpelu/pelulib/pelu_log.h"

#include <syslog.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "source/pelu/libpelu/pelulib/pelu_printf.h"

static constexpr size_t PELU_LOG_LINE_SIZE = 1024;

static std::atomic<int> s_log_enabled{1};
// A spin lock rather than a mutex: the sink must work before any thread layer is
// up and from any thread, and a line is held only while it is formatted and written.
static std::atomic_flag s_log_lock = ATOMIC_FLAG_INIT;
static char s_log_line[PELU_LOG_LINE_SIZE];

static void prv_write_line(const char* text) {
    if (isatty(STDERR_FILENO)) {
        std::fputs(text, stderr);
        std::fputs("\r\n", stderr);
        std::fflush(stderr);
    } else {
        pelu_host_log(text);
    }
}

void pelu_log(const char* format, ...) {
    if (s_log_enabled.load(std::memory_order_relaxed) == 0) {
        return;
    }
    while (s_log_lock.test_and_set(std::memory_order_acquire)) {
        sched_yield();
    }
    va_list args;
    va_start(args, format);
    pelu_vsnprintf(s_log_line, sizeof s_log_line, format, args);
    va_end(args);
    prv_write_line(s_log_line);
    s_log_lock.clear(std::memory_order_release);
}

void pelu_log_text(const char* text) { prv_write_line(text != nullptr ? text : "(null)"); }

int pelu_set_log_enabled(int on) { return s_log_enabled.exchange(on); }

void pelu_host_log(const char* text) { syslog(LOG_NOTICE, "%s", text != nullptr ? text : "(null)"); }

void pelu_host_logv(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    vsyslog(LOG_NOTICE, format, copy);
    va_end(copy);
}
