#pragma once
// Threads and mutexes of the UI library (POSIX threads), and its sleep.
#include <pthread.h>

#include <cstdint>

// A non-recursive thread mutex in a 64-byte block, as the library allocates it.
struct PELUthreadMutex {
    pthread_mutex_t mutex;
    uint8_t reserved[64 - sizeof(pthread_mutex_t)];
};
static_assert(sizeof(PELUthreadMutex) == 64, "a thread mutex block is 64 bytes");

// lock_thread_mutex modes.
constexpr int32_t PELU_MUTEX_LOCK = 1;
constexpr int32_t PELU_MUTEX_TRY = 2;

typedef void* (*PELUthreadEntry)(void* argument);

// Starts a detached thread; 0, or the failing call's error number (reported).
int32_t create_thread(PELUthreadEntry entry, void* argument);
// 0, or the error number (reported); 22 for a null mutex.
int32_t create_thread_mutex(PELUthreadMutex* mutex);
int32_t delete_thread_mutex(PELUthreadMutex* mutex);
int32_t unlock_thread_mutex(PELUthreadMutex* mutex);
// Mode 1 blocks; mode 2 tries once and gives 16 (not reported) when the mutex is
// held; any other mode gives 22.
int32_t lock_thread_mutex(PELUthreadMutex* mutex, int32_t mode);
// The thread's pool token at a library thread's start (never null on this host),
// and its release; end_thread returns 0.
void* start_thread();
int32_t end_thread(void* pool);
// Below 1 ms yields the processor; returns 0.
int32_t pelu_sleep(int32_t ms);
