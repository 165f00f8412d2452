#include "qx_private/qx_util/qxutil_iso8601.h"

#include <cstdio>
#include <ctime>

#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"

int32_t Qxutil_FormatIso8601(char* buf, size_t size, uint64_t ms_since_1970, bool utc) {
    int64_t seconds = static_cast<int64_t>(ms_since_1970 / 1000);
    uint32_t millis = static_cast<uint32_t>(ms_since_1970 % 1000);
    struct tm t;
    // A failed conversion leaves the record cleared, which is printed as it is.
    if (utc) {
        Qx_gmtime(&seconds, &t);
    } else {
        Qx_localtime(&seconds, &t);
    }
    char suffix[16] = "Z";
    if (!utc && strftime(suffix, sizeof(suffix), "%z", &t) == 0) {
        suffix[0] = '\0';
    }
    // Log readers expect four-digit years of this century: the year is printed
    // as 2000 plus its last two digits.
    uint32_t year = 2000u + static_cast<uint32_t>((t.tm_year + 1900) % 100);
    return snprintf(buf, buf == nullptr ? 0 : size, "%04u-%02u-%02uT%02u:%02u:%02u.%03u%s", year,
                    static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday),
                    static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec),
                    millis, suffix);
}
