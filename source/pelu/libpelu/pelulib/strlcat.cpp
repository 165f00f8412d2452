#include "source/pelu/libpelu/pelulib/strlcat.h"

#include <cstring>

size_t pelu_strlcat(char* dst, const char* src, size_t size) {
    if (dst == nullptr || src == nullptr) {
        return 22;
    }
    size_t src_len = strlen(src);
    const void* end = memchr(dst, '\0', size);
    if (end == nullptr) {
        // No terminator within size: nothing can be appended safely.
        return size + src_len;
    }
    size_t dst_len = static_cast<size_t>(static_cast<const char*>(end) - dst);
    size_t room = size - dst_len - 1;
    size_t n = src_len < room ? src_len : room;
    memmove(dst + dst_len, src, n);
    dst[dst_len + n] = '\0';
    return dst_len + src_len;
}

size_t pelu_strlcpy(char* dst, const char* src, size_t size) {
    if (dst == nullptr || src == nullptr) {
        return 22;
    }
    if (dst != src && size != 0) {
        dst[0] = '\0';
    }
    return pelu_strlcat(dst, src, size);
}
