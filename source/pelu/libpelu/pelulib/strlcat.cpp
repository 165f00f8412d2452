/*
 * Appends and copies C strings within a stated size, with one routine doing the writing.
 * pelu_strlcpy empties the destination and lets pelu_strlcat append to it, so both share the same
 * cut and the same reports. The _chk forms call these two and compare the returned full length
 * with a limit.
 */
#include "source/pelu/libpelu/pelulib/strlcat.h"

#include <cstdint>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/pelulib/pelu_error.h"

static constexpr char kStrlcatSource[] = "source/pelu/libpelu/pelulib/strlcat";

size_t pelu_strlcat(char* dst, const char* src, size_t size) {
    if (dst == nullptr || src == nullptr) {
        return 22;
    }
    // A size that runs past the end of the address space is cut where it ends.
    uintptr_t room_to_end = UINTPTR_MAX - reinterpret_cast<uintptr_t>(dst);
    if (size > room_to_end) {
        size = room_to_end;
    }
    size_t src_len = strlen(src);
    const void* end = memchr(dst, '\0', size);
    if (end == nullptr) {
        pelu_report_error(kStrlcatSource, 76, PELU_ERR_IO, "Unterminated destination string", nullptr, nullptr, 0);
        return size + src_len;
    }
    size_t dst_len = static_cast<size_t>(static_cast<const char*>(end) - dst);
    // The terminator was found within size, so dst_len is below size and this cannot wrap. With
    // "ab" in 5 bytes room is 2: "cdef" leaves "abcd" and the result is 6.
    size_t room = size - dst_len - 1;
    size_t n = src_len < room ? src_len : room;
    memmove(dst + dst_len, src, n);
    dst[dst_len + n] = '\0';
    if (n < src_len) {
        pelu_report_error(kStrlcatSource, 63, PELU_ERR_IO, "Truncated output string", nullptr, nullptr, 0);
    }
    return dst_len + src_len;
}

size_t pelu_strlcpy(char* dst, const char* src, size_t size) {
    if (dst == nullptr || src == nullptr) {
        return 22;
    }
    // With size 0 no byte may be written; the append then finds no terminator in 0 bytes, reports
    // that and returns strlen(src).
    if (dst != src && size != 0) {
        dst[0] = '\0';
    }
    return pelu_strlcat(dst, src, size);
}

size_t __strlcat_chk(char* dst, const char* src, size_t size, size_t object_size) {
    if (size > object_size) {
        glueReportError(PELU_ERR_INVALID, "__strlcat_chk", 96);
        return 0;
    }
    size_t result = pelu_strlcat(dst, src, size);
    // A result equal to size is already a cut, as the terminator needs a byte too. The shortened
    // text stays in dst although 0 is returned.
    if (result >= size) {
        glueReportError(PELU_ERR_INVALID, "__strlcat_chk", 100);
        return 0;
    }
    return result;
}

size_t __strlcpy_chk(char* dst, const char* src, size_t size, size_t object_size) {
    size_t result = pelu_strlcpy(dst, src, size);
    if (result >= object_size) {
        glueReportError(PELU_ERR_INVALID, "__strlcpy_chk", 43);
    }
    return result;
}

char* __strcpy_chk(char* dst, const char* src, size_t size) {
    size_t result = pelu_strlcpy(dst, src, size);
    if (result >= size) {
        glueReportError(PELU_ERR_INVALID, "__strcpy_chk", 55);
        return nullptr;
    }
    return dst;
}
