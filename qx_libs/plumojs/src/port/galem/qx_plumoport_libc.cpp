#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"

#include <cstring>

size_t Qx_strnlen(const char* text, size_t limit) {
    if (text == nullptr) {
        return 0;
    }
    return strnlen(text, limit);
}

// Several threads convert at once, so only the reentrant host forms are used and
// each caller gets its own copy.
typedef struct tm* (*tPrvHostConvertFn)(const time_t* seconds, struct tm* out);

static struct tm* prv_convert(const int64_t* seconds, struct tm* out, tPrvHostConvertFn convert) {
    if (out == nullptr) {
        return nullptr;
    }
    std::memset(out, 0, sizeof *out);
    if (seconds == nullptr) {
        return nullptr;
    }
    time_t t = static_cast<time_t>(*seconds);
    struct tm result;
    if (convert(&t, &result) == nullptr) {
        return nullptr;
    }
    *out = result;
    return out;
}

struct tm* Qx_gmtime(const int64_t* seconds, struct tm* out) {
    return prv_convert(seconds, out, gmtime_r);
}

struct tm* Qx_localtime(const int64_t* seconds, struct tm* out) {
    return prv_convert(seconds, out, localtime_r);
}
