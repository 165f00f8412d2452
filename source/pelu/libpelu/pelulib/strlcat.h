#pragma once
// Checked string copies of the UI library: bounded by the destination's size,
// always terminated when there is room, and returning the length they tried to
// create so that callers can see truncation.
#include <cstddef>

// Appends src to the text in dst (size bytes in all); returns strlen(dst) + strlen(src).
size_t pelu_strlcat(char* dst, const char* src, size_t size);
// dst becomes a copy of src, cut to size - 1 bytes; returns strlen(src) (22 for a null pointer).
size_t pelu_strlcpy(char* dst, const char* src, size_t size);
