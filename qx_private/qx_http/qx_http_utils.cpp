/*
 * Converts between the text forms used by HTTP endpoints and plain values: dates, URLs, local file
 * names, MIME types, query strings, hex digits and base64. The functions keep no changing state
 * between calls; they work on the caller's buffers and fixed tables, so they need no set-up or
 * call order. Text that does not fit is reported through the return value, and some functions
 * leave partial output behind, so a buffer should be used only after a success result.
 * Percent-decoding of URL paths rests on the hex helpers near the end, and date parsing and
 * formatting share one month table.
 */
#include "qx_private/qx_http/qx_http_utils.h"

#include <mbedtls/base64.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_string.h"

// Both tables follow the numbering of struct tm, with Sunday and January at index 0, so their
// order must not change.
static const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct tPrvMimeRow {
    const char* extension;
    const char* type;
};

// The count is written out, so it has to change together with the rows. A larger number than there
// are rows would leave null extensions for the lookup to compare against.
static constexpr size_t kMimeRows = 10;
static const tPrvMimeRow kMimeTable[kMimeRows] = {
    {"sbc", "audio/vnd.octel.sbc"},
    {"mp3", "audio/mpeg3"},
    {"aac", "audio/x-aac"},
    {"wav", "audio/wav"},
    {"xml", "text/xml"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"js", "application/javascript"},
    {"css", "text/css"},
};
static const char kMimeDefault[] = "text/html;charset=UTF-8";

// Month index of a three-letter name, or -1. "J" names other than "Jan" are told
// apart by their third letter alone.
static int prv_month_index(const char* name) {
    // Also guards the reads of name[1] and name[2] below, as the scanned month can be shorter than
    // three letters.
    if (strlen(name) != 3) {
        return -1;
    }
    char a = static_cast<char>(tolower(static_cast<unsigned char>(name[0])));
    char b = static_cast<char>(tolower(static_cast<unsigned char>(name[1])));
    char c = static_cast<char>(tolower(static_cast<unsigned char>(name[2])));
    if (a == 'j' && b != 'a') {
        return c == 'n' ? 5 : (c == 'l' ? 6 : -1);
    }
    for (int i = 0; i < 12; ++i) {
        if (strncasecmp(name, kMonths[i], 3) == 0) {
            return i;
        }
    }
    return -1;
}

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar
// (month 1..12); days beyond a month's end run on into the next month.
static int64_t prv_days_from_civil(int64_t year, int64_t month, int64_t day) {
    // Counting years from March puts the leap day at the end of the year. January and February
    // therefore belong to the year before, and mp is 0 for March and 11 for February.
    year -= month <= 2 ? 1 : 0;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yoe = year - era * 400;
    int64_t mp = (month + 9) % 12;
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 shifts the zero point to 1970. For
    // 1970-01-01: year 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 =
    // 0.
    return era * 146097 + doe - 719468;
}

uint32_t Qx_Http_ParseDate(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    // Each buffer holds the three characters that %3s may store plus the terminator; the widths in
    // the format and these sizes belong together.
    char weekday[4] = {};
    char month_name[4] = {};
    char zone[4] = {};
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int fields =
        sscanf(text, "%3s, %d %3s %d %d:%d:%d %3s", weekday, &day, month_name, &year, &hour, &minute, &second, zone);
    // Weekday and zone have to be present but are not compared with anything, so the time is taken
    // as UTC whatever the zone says.
    if (fields != 8) {
        return 0;
    }
    // Negative fields would be folded into a neighbouring field and name another
    // moment than the text, so they are refused with the out-of-range ones.
    if (day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return 0;
    }
    int month = prv_month_index(month_name);
    if (month < 0) {
        return 0;
    }
    // The day count is 64-bit, so the product does not overflow for a far year. "Sun, 06 Nov 1994
    // 08:49:37 GMT" gives 784111777.
    int64_t seconds = prv_days_from_civil(year, month + 1, day) * 86400 + hour * 3600 + minute * 60 + second;
    // A retry date before 1970 has no count of its own; refusing it keeps a
    // wrapped count from reading as a moment far in the future.
    if (seconds < 0 || seconds >= 0xFFFFFFFFll) {
        return 0;
    }
    return static_cast<uint32_t>(seconds);
}

// The result is either buf or a constant string, so callers must use the returned pointer: on the
// fallback path buf is left unwritten. A usual date has 29 characters and needs a size of 30.
const char* Qx_Http_FormatDate(uint32_t seconds, char* buf, size_t size) {
    if (buf == nullptr || size == 0) {
        return QX_HTTP_FALLBACK_DATE;
    }
    int64_t t = seconds;
    struct tm tm_utc;
    if (Qx_gmtime(&t, &tm_utc) == nullptr) {
        return QX_HTTP_FALLBACK_DATE;
    }
    // Names come from fixed tables so the text stays English whatever the host
    // locale.
    char text[64];
    // The remainders keep the table indexes in range for any non-negative field.
    int n = snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[tm_utc.tm_wday % 7],
                     tm_utc.tm_mday, kMonths[tm_utc.tm_mon % 12], tm_utc.tm_year + 1900, tm_utc.tm_hour, tm_utc.tm_min,
                     tm_utc.tm_sec);
    if (n <= 0 || static_cast<size_t>(n) >= size) {
        return QX_HTTP_FALLBACK_DATE;
    }
    memcpy(buf, text, static_cast<size_t>(n) + 1);
    return buf;
}

static bool prv_starts_with(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// Reads from left to right: scheme, host, port, path. The host and path buffers are filled as
// parsing goes on and may have changed when an error is returned, while scheme and port are
// written only on success. scheme must have room for QX_HTTP_SCHEME_SIZE bytes and host for
// QX_HTTP_HOST_SIZE.
eQxStatus Qx_Http_ParseUrl(const char* url, char* scheme, char* host, uint16_t* port, char* path, size_t path_size) {
    if (url == nullptr) {
        return kqx_error;
    }
    const char* p = url;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    char scheme_text[QX_HTTP_SCHEME_SIZE] = "http";
    bool secure = false;
    bool defaulted = true;
    const char* sep = strstr(p, "://");
    if (sep != nullptr) {
        // Finding "://" guarantees that a colon exists. The first colon must itself begin that
        // separator, which the check of the two slashes enforces.
        const char* colon = strchr(p, ':');
        size_t scheme_length = static_cast<size_t>(colon - p);
        if (scheme_length < 1 || scheme_length >= QX_HTTP_SCHEME_SIZE) {
            return kqx_error;
        }
        if (colon[1] != '/' || colon[2] != '/') {
            return kqx_error;
        }
        memcpy(scheme_text, p, scheme_length);
        scheme_text[scheme_length] = '\0';
        // Decides only the default port, 443 or 80; an explicit port below replaces it.
        secure = prv_starts_with(p, "https") || prv_starts_with(p, "wss");
        defaulted = false;
        p = colon + 3;
    }

    const char* host_start = p;
    while (*p != '\0' && *p != '/' && *p != ':' && *p != '?') {
        ++p;
    }
    size_t host_length = static_cast<size_t>(p - host_start);
    if (host != nullptr) {
        // A cut host would name another machine: refused rather than shortened.
        if (host_length >= QX_HTTP_HOST_SIZE) {
            return kqx_error;
        }
        memcpy(host, host_start, host_length);
        host[host_length] = '\0';
    }

    uint32_t port_value = secure ? 443 : 80;
    if (*p == ':') {
        ++p;
        if (!isdigit(static_cast<unsigned char>(*p))) {
            return kqx_error;
        }
        uint32_t value = 0;
        while (isdigit(static_cast<unsigned char>(*p))) {
            value = value * 10 + static_cast<uint32_t>(*p - '0');
            // Checking after each digit keeps value at 655359 or less, so a long run of digits
            // cannot wrap round to a valid port.
            if (value > 65535) {
                return kqx_error;
            }
            ++p;
        }
        port_value = value;
        if (defaulted && value == 443) {
            snprintf(scheme_text, sizeof(scheme_text), "https");
        }
    }

    if (path != nullptr) {
        if (path_size == 0) {
            return kqx_error;
        }
        // A line end counts as the end of the URL, so text taken from a header line can be passed
        // as it is. An absent path becomes "/".
        if (*p == '\0' || *p == '\r' || *p == '\n') {
            if (path_size < 2) {
                return kqx_error;
            }
            snprintf(path, path_size, "/");
        } else {
            // Reached when something other than a path or query follows the port, as in
            // "host:80x". With a null path argument this text is not checked.
            if (*p != '/' && *p != '?') {
                return kqx_error;
            }
            // One byte is kept for the terminator, and the fixed maximum applies even to a larger
            // buffer. A longer path is an error and is not shortened.
            size_t limit = path_size - 1 < QX_HTTP_PATH_MAX ? path_size - 1 : QX_HTTP_PATH_MAX;
            size_t n = 0;
            while (p[n] != '\0' && p[n] != '\r' && p[n] != '\n') {
                if (n == limit) {
                    return kqx_error;
                }
                path[n] = p[n];
                ++n;
            }
            path[n] = '\0';
        }
    }
    if (scheme != nullptr) {
        snprintf(scheme, QX_HTTP_SCHEME_SIZE, "%s", scheme_text);
    }
    if (port != nullptr) {
        *port = static_cast<uint16_t>(port_value);
    }
    return kqx_ok;
}

eQxStatus Qx_Http_ComposeUrl(char* buf, size_t size, const char* scheme, const char* host, uint16_t port,
                             const char* path) {
    if (buf == nullptr || size == 0 || host == nullptr) {
        return kqx_error;
    }
    if (scheme == nullptr) {
        scheme = "http";
    }
    if (port == 0) {
        port = strcmp(scheme, "https") == 0 ? 443 : 80;
    }
    if (path == nullptr) {
        path = "/";
    }
    // No slash is inserted between port and path, so a path such as "x" would run into the port as
    // ":80x".
    if (path[0] != '/' && path[0] != '?') {
        return kqx_error;
    }
    int n = strcmp(scheme, "file") == 0 ? snprintf(buf, size, "%s://%s%s", scheme, host, path)
                                        : snprintf(buf, size, "%s://%s:%hu%s", scheme, host, port, path);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        return kqx_error;
    }
    return kqx_ok;
}

// Writes the base and separator, then copies the path up to its query while decoding it. With base
// "w" and separator '/', "/a%20b/?x=1" becomes "w/a b": one leading slash is skipped, %20 is
// decoded and the last separator is dropped.
eQxStatus Qx_Http_UrlPathToLocal(const char* url_path, const char* base, char separator, char* out, size_t size) {
    if (base == nullptr || out == nullptr || size == 0) {
        return kqx_error;
    }
    if (url_path == nullptr) {
        url_path = "";
    }
    int n = snprintf(out, size, "%s%c", base, separator);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[size - 1] = '\0';
        return kqx_no_resources;
    }
    size_t w = static_cast<size_t>(n);
    const char* p = url_path[0] == '/' ? url_path + 1 : url_path;
    while (*p != '\0' && *p != '?') {
        // Tested before each write, so the last byte stays free for the terminator.
        if (w == size - 1) {
            out[w] = '\0';
            return kqx_no_resources;
        }
        char c = *p;
        // The two tests stop a '%' near the end of the text from reading past the terminator. If
        // the pair is not hex, the '%' is copied as it stands.
        if (c == '%' && p[1] != '\0' && p[2] != '\0') {
            int32_t byte = Qx_Http_HexPairValue(p[1], p[2]);
            if (byte >= 0) {
                c = static_cast<char>(byte);
                // Skips the two digits; the common ++p below then steps over the third character.
                p += 2;
            }
        } else if (c == '/') {
            c = separator;
        }
        out[w++] = c;
        ++p;
    }
    if (w > 0 && out[w - 1] == separator) {
        --w;
    }
    out[w] = '\0';
    // The result names a file under the base folder; a ".." anywhere, whether
    // typed or percent-encoded, could climb out of it.
    if (strstr(out, "..") != nullptr) {
        return kqx_cluster_no_cluster;
    }
    return kqx_ok;
}

bool Qx_Http_IsDavTempName(const char* name) {
    static const char kSuffix[] = ".davtemp";
    if (name == nullptr) {
        return false;
    }
    size_t length = strlen(name);
    size_t suffix_length = sizeof(kSuffix) - 1;
    // The length test comes first so that the pointer cannot start before name. The comparison is
    // case-sensitive, and ".davtemp" alone counts as a match.
    return length >= suffix_length && strcmp(name + length - suffix_length, kSuffix) == 0;
}

// Here true means failure, including a null argument or size 0. "a/1.davtemp" has 11 characters:
// size 12 holds it but still returns true, and size 13 is the first to return false.
bool Qx_Http_MakeDavTempName(char* buf, size_t size, const char* folder, int n) {
    if (buf == nullptr || size == 0 || folder == nullptr) {
        return true;
    }
    int written = snprintf(buf, size, "%s/%d.davtemp", folder, n);
    return written < 0 || static_cast<size_t>(written) >= size - 1;
}

const char* Qx_Http_GetMimeType(const char* file_name) {
    if (file_name == nullptr) {
        return kMimeDefault;
    }
    // Only the text after the last dot counts. If that dot is in a folder name, as in
    // "v1.0/readme", the extension is "0/readme", which matches no row and gives the default.
    const char* dot = strrchr(file_name, '.');
    if (dot == nullptr) {
        return kMimeDefault;
    }
    for (const tPrvMimeRow& row : kMimeTable) {
        if (strcasecmp(dot + 1, row.extension) == 0) {
            return row.type;
        }
    }
    return kMimeDefault;
}

bool Qx_Http_AppendQuery(char* buf, size_t size, const char* parameter) {
    if (buf == nullptr || parameter == nullptr || size == 0) {
        return false;
    }
    size_t buf_length = Qx_strnlen(buf, size);
    size_t parameter_length = Qx_strnlen(parameter, size);
    // The 2 covers the joining character and the terminator: adding "b=1" to "/a" needs 3 + 2 + 2
    // = 7 bytes. The parameter is added as it is, without percent-encoding.
    if (buf_length + parameter_length + 2 > size) {
        return false;
    }
    bool has_query = memchr(buf, '?', buf_length) != nullptr;
    buf[buf_length] = has_query ? '&' : '?';
    memcpy(buf + buf_length + 1, parameter, parameter_length);
    buf[buf_length + 1 + parameter_length] = '\0';
    return true;
}

char Qx_Http_HexDigit(uint8_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    // The mask keeps the index inside the table, so only the low four bits count: 0x1A gives 'A'.
    return kDigits[value & 0x0F];
}

int32_t Qx_Http_HexValue(char c) { return Qxutil_String_HexValue(c); }

int32_t Qx_Http_HexPairValue(char high, char low) {
    int32_t h = Qx_Http_HexValue(high);
    int32_t l = Qx_Http_HexValue(low);
    if (h < 0 || l < 0) {
        return -1;
    }
    // '2' and 'F' give 2 x 16 + 15 = 47. A valid pair is 0 to 255, so -1 cannot be mistaken for a
    // byte.
    return h * 16 + l;
}

int32_t Qx_Http_DecodeBase64(uint8_t* dst, size_t dst_size, const char* text) {
    if (dst == nullptr || text == nullptr) {
        return -1;
    }
    size_t olen = 0;
    // Bad characters and a dst that is too small both end as -1. The decoded bytes get no
    // terminator, so callers must rely on the returned count.
    if (mbedtls_base64_decode(dst, dst_size, &olen, reinterpret_cast<const unsigned char*>(text), strlen(text)) != 0) {
        return -1;
    }
    return static_cast<int32_t>(olen);
}

int32_t Qx_Http_EncodeBase64(char* dst, size_t dst_size, const uint8_t* data, size_t length, bool flag) {
    if (flag) {
        ASSERT_Print(__FILE__, __LINE__, "Qx_Http_EncodeBase64", nullptr);
    }
    // Null data is accepted only together with length 0.
    if (dst == nullptr || (data == nullptr && length != 0)) {
        return -1;
    }
    size_t olen = 0;
    // mbedtls also writes a terminator that olen does not count: 3 input bytes give 4 characters
    // and need a dst_size of 5.
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(dst), dst_size, &olen, data, length) != 0) {
        return -1;
    }
    return static_cast<int32_t>(olen);
}
