#pragma once
// Checked string copies of the UI library: bounded by the destination's size,
// always terminated when there is room, and returning the length they tried to
// create so that callers can see truncation. A destination without a terminator
// and a cut copy are reported as error 7.
#include <cstddef>

// Appends src to the text in dst (size bytes in all); returns strlen(dst) + strlen(src)
// (size + strlen(src), nothing written, when dst has no terminator within size; 22
// for a null pointer).
size_t pelu_strlcat(char* dst, const char* src, size_t size);
// dst becomes a copy of src, cut to size - 1 bytes; returns strlen(src) (22 for a null pointer).
size_t pelu_strlcpy(char* dst, const char* src, size_t size);

// The fortified forms: object_size is the destination's real size.
// 0 (22 reported) when size exceeds object_size or the result does not fit.
size_t __strlcat_chk(char* dst, const char* src, size_t size, size_t object_size);
// pelu_strlcpy; a result that does not fit object_size is reported.
size_t __strlcpy_chk(char* dst, const char* src, size_t size, size_t object_size);
// dst, or null (22 reported) when src does not fit size.
char* __strcpy_chk(char* dst, const char* src, size_t size);
