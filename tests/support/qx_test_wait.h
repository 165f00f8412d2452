#pragma once
// Waiting in tests on what another thread makes observable, with generous bounds
// so a loaded machine only makes a test slower, never wrong.
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

constexpr int64_t QX_TEST_WAIT_LIMIT_MS = 60000;

// Polls cond until it holds (true) or limit_ms passes (false).
template <typename Cond>
bool QxTest_WaitUntil(Cond cond, int64_t limit_ms = QX_TEST_WAIT_LIMIT_MS) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The calling thread's kernel id, for QxTest_WaitBlocked.
inline pid_t QxTest_ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Whether thread tid of this process sits in a wait: blocked on a mutex, a
// condition variable or a semaphore (a futex), or asleep between the polls of a
// timed lock, which is what "has reached its wait" means.
inline bool QxTest_IsBlocked(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (!(in >> number)) {
        return false;
    }
    return number == SYS_futex || number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

// Waits until thread tid (0: not known yet, read again from *tid) is blocked.
inline bool QxTest_WaitBlocked(const std::atomic<pid_t>* tid, int64_t limit_ms = QX_TEST_WAIT_LIMIT_MS) {
    return QxTest_WaitUntil([tid] { return tid->load() != 0 && QxTest_IsBlocked(tid->load()); }, limit_ms);
}
