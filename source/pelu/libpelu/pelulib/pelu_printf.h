#pragma once
// The UI library's own printf subset, so that formatting is the same on every
// target whatever the host C library does.
#include <cstdarg>
#include <cstddef>

// Writes at most size - 1 bytes and terminates whenever size >= 1; returns the
// length the whole output would have.
int pelu_vsnprintf(char* buf, size_t size, const char* format, va_list args);
int pelu_snprintf(char* buf, size_t size, const char* format, ...);
