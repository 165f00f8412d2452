#pragma once
// Runs test code on an OS-layer thread that carries a chosen process id, so that
// ownership checks, per-application file views and quotas see an application
// (1 to 111) or a system process (112 to 126) as the caller.
#include <cstdint>
#include <functional>

// Runs body on a new thread of process_id and returns once that thread has ended.
// Test assertions inside body are reported as usual.
void QxTest_RunAsProcess(uint8_t process_id, const std::function<void()>& body);
