#include "source/pelu/libpelu/pelulib/pelu_printf.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Output stops at size - 1 bytes but the count goes on, as snprintf does.
struct tPrvOut {
    char* buf;
    size_t size;
    size_t pos;
};

struct tPrvSpec {
    bool left;
    bool plus;
    bool space;
    bool alt;
    bool zero;
    bool group;
    int width;
    int precision;  // -1: none given
};

}  // namespace

static void prv_put(tPrvOut* out, char c) {
    if (out->buf != nullptr && out->size > 0 && out->pos + 1 < out->size) {
        out->buf[out->pos] = c;
    }
    out->pos++;
}

static void prv_put_n(tPrvOut* out, const char* text, size_t n) {
    for (size_t i = 0; i < n; i++) {
        prv_put(out, text[i]);
    }
}

static void prv_pad(tPrvOut* out, char c, int count) {
    for (int i = 0; i < count; i++) {
        prv_put(out, c);
    }
}

// prefix (sign or 0x), then zeros, then body, justified to the width.
static void prv_emit(tPrvOut* out, const tPrvSpec& spec, const char* prefix, size_t prefix_len, int zeros,
                     const char* body, size_t body_len, bool zero_fill) {
    int length = static_cast<int>(prefix_len + body_len) + zeros;
    int fill = spec.width > length ? spec.width - length : 0;
    if (!spec.left && !zero_fill) {
        prv_pad(out, ' ', fill);
    }
    prv_put_n(out, prefix, prefix_len);
    if (!spec.left && zero_fill) {
        prv_pad(out, '0', fill);
    }
    prv_pad(out, '0', zeros);
    prv_put_n(out, body, body_len);
    if (spec.left) {
        prv_pad(out, ' ', fill);
    }
}

static void prv_integer(tPrvOut* out, const tPrvSpec& spec, char conv, uint64_t magnitude, bool negative) {
    unsigned base = 10;
    const char* digits = "0123456789abcdef";
    if (conv == 'x' || conv == 'p') {
        base = 16;
    } else if (conv == 'X' || conv == 'P') {
        base = 16;
        digits = "0123456789ABCDEF";
    } else if (conv == 'o') {
        base = 8;
    }
    char raw[32];
    size_t n = 0;
    for (uint64_t v = magnitude; v != 0; v /= base) {
        raw[n++] = digits[v % base];
    }
    // Precision is the minimum digit count; precision 0 prints nothing for 0.
    int min_digits = spec.precision >= 0 ? spec.precision : 1;
    int zeros = min_digits > static_cast<int>(n) ? min_digits - static_cast<int>(n) : 0;

    char body[64];
    size_t body_len = 0;
    bool grouping = spec.group && base == 10;
    for (size_t i = 0; i < n; i++) {
        if (grouping && i > 0 && i % 3 == 0) {
            body[body_len++] = ' ';
        }
        body[body_len++] = raw[i];
    }
    for (size_t i = 0, j = body_len ? body_len - 1 : 0; i < j; i++, j--) {
        char c = body[i];
        body[i] = body[j];
        body[j] = c;
    }

    char prefix[3];
    size_t prefix_len = 0;
    bool is_signed = conv == 'd' || conv == 'i';
    if (is_signed) {
        if (negative) {
            prefix[prefix_len++] = '-';
        } else if (spec.plus) {
            prefix[prefix_len++] = '+';
        } else if (spec.space) {
            prefix[prefix_len++] = ' ';
        }
    }
    bool alt = spec.alt || conv == 'p' || conv == 'P';
    if (alt && magnitude != 0) {
        if (base == 16) {
            prefix[prefix_len++] = '0';
            prefix[prefix_len++] = (conv == 'X' || conv == 'P') ? 'X' : 'x';
        } else if (base == 8 && zeros == 0) {
            prefix[prefix_len++] = '0';
        }
    }
    bool zero_fill = spec.zero && spec.precision < 0;
    prv_emit(out, spec, prefix, prefix_len, zeros, body, body_len, zero_fill);
}

static void prv_float(tPrvOut* out, const tPrvSpec& spec, bool upper, long double value) {
    char prefix[2];
    size_t prefix_len = 0;
    bool negative = std::signbit(value);
    if (negative) {
        prefix[prefix_len++] = '-';
    } else if (spec.plus) {
        prefix[prefix_len++] = '+';
    } else if (spec.space) {
        prefix[prefix_len++] = ' ';
    }
    if (std::isinf(value) || std::isnan(value)) {
        const char* word = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        // A NaN carries no sign worth showing.
        size_t shown = std::isnan(value) ? 0 : (negative ? 1 : 0);
        prv_emit(out, spec, prefix, shown, 0, word, 3, false);
        return;
    }
    int precision = spec.precision >= 0 ? spec.precision : 6;
    if (precision > 60) {
        precision = 60;
    }
    long double magnitude = std::fabs(value);
    char body[400];
    size_t body_len = 0;
    long double scale = std::pow(10.0L, precision);
    if (precision <= 17 && magnitude * scale < 1e18L) {
        // Scaled to whole units of the last digit first, so that halves such as
        // 0.25 at one digit round up exactly instead of through a binary fraction.
        uint64_t units = static_cast<uint64_t>(std::floor(magnitude * scale + 0.5L));
        uint64_t whole = static_cast<uint64_t>(scale);
        int len = std::snprintf(body, sizeof body, "%llu", static_cast<unsigned long long>(units / whole));
        body_len = static_cast<size_t>(len);
        if (precision > 0 || spec.alt) {
            body[body_len++] = '.';
        }
        uint64_t fraction = units % whole;
        for (int i = precision - 1; i >= 0; i--) {
            body[body_len + static_cast<size_t>(i)] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        body_len += static_cast<size_t>(precision);
    } else {
        magnitude += 0.5L / scale;
        long double integer = std::floor(magnitude);
        long double fraction = magnitude - integer;
        int len = std::snprintf(body, 320, "%.0Lf", integer);
        body_len = len > 0 ? static_cast<size_t>(len) : 0;
        if (body_len >= 320) {
            body_len = 319;
        }
        if (precision > 0 || spec.alt) {
            body[body_len++] = '.';
        }
        for (int i = 0; i < precision; i++) {
            fraction *= 10;
            int digit = static_cast<int>(fraction);
            if (digit > 9) {
                digit = 9;
            }
            body[body_len++] = static_cast<char>('0' + digit);
            fraction -= digit;
        }
    }
    prv_emit(out, spec, prefix, prefix_len, 0, body, body_len, spec.zero);
}

int pelu_vsnprintf(char* buf, size_t size, const char* format, va_list args) {
    tPrvOut out{buf, size, 0};
    va_list ap;
    va_copy(ap, args);
    const char* f = format != nullptr ? format : "";
    while (*f != '\0') {
        if (*f != '%') {
            prv_put(&out, *f++);
            continue;
        }
        f++;
        tPrvSpec spec{false, false, false, false, false, false, 0, -1};
        for (bool more = true; more;) {
            switch (*f) {
                case '-':
                    spec.left = true;
                    f++;
                    break;
                case '+':
                    spec.plus = true;
                    f++;
                    break;
                case ' ':
                    spec.space = true;
                    f++;
                    break;
                case '#':
                    spec.alt = true;
                    f++;
                    break;
                case '0':
                    spec.zero = true;
                    f++;
                    break;
                case '\'':
                    spec.group = true;
                    f++;
                    break;
                default: more = false; break;
            }
        }
        if (*f == '*') {
            int w = va_arg(ap, int);
            if (w < 0) {
                spec.left = true;
                w = -w;
            }
            spec.width = w;
            f++;
        } else {
            while (*f >= '0' && *f <= '9') {
                spec.width = spec.width * 10 + (*f++ - '0');
            }
        }
        if (*f == '.') {
            f++;
            spec.precision = 0;
            if (*f == '*') {
                int p = va_arg(ap, int);
                spec.precision = p < 0 ? 0 : p;
                f++;
            } else {
                while (*f >= '0' && *f <= '9') {
                    spec.precision = spec.precision * 10 + (*f++ - '0');
                }
            }
        }
        if (spec.left) {
            spec.zero = false;
        }
        // Argument size: 8 bits for hh, 64 for l, ll, j, z, t and pointers, else 32.
        int bits = 32;
        bool long_double = false;
        if (f[0] == 'h' && f[1] == 'h') {
            bits = 8;
            f += 2;
        } else if (f[0] == 'l' && f[1] == 'l') {
            bits = 64;
            f += 2;
        } else if (*f == 'h') {
            f++;
        } else if (*f == 'l' || *f == 'j' || *f == 'z' || *f == 't') {
            bits = 64;
            f++;
        } else if (*f == 'L') {
            bits = 64;
            long_double = true;
            f++;
        }
        char conv = *f;
        if (conv == '\0') {
            break;
        }
        f++;
        switch (conv) {
            case 'd':
            case 'i': {
                int64_t v;
                if (bits == 64) {
                    v = va_arg(ap, long long);
                } else if (bits == 8) {
                    v = static_cast<signed char>(va_arg(ap, int));
                } else {
                    v = va_arg(ap, int);
                }
                uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                prv_integer(&out, spec, conv, magnitude, v < 0);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                uint64_t v;
                if (bits == 64) {
                    v = va_arg(ap, unsigned long long);
                } else if (bits == 8) {
                    v = static_cast<unsigned char>(va_arg(ap, unsigned int));
                } else {
                    v = va_arg(ap, unsigned int);
                }
                prv_integer(&out, spec, conv, v, false);
                break;
            }
            case 'p':
            case 'P': {
                auto v = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
                prv_integer(&out, spec, conv, static_cast<uint64_t>(v), false);
                break;
            }
            case 'c': {
                char c = static_cast<char>(va_arg(ap, int));
                prv_emit(&out, spec, "", 0, 0, &c, 1, false);
                break;
            }
            case 's': {
                const char* s = va_arg(ap, const char*);
                if (s == nullptr) {
                    s = "(null)";
                }
                size_t n = spec.precision >= 0 ? strnlen(s, static_cast<size_t>(spec.precision)) : std::strlen(s);
                prv_emit(&out, spec, "", 0, 0, s, n, false);
                break;
            }
            case 'f':
            case 'F': {
                long double v = long_double ? va_arg(ap, long double) : va_arg(ap, double);
                prv_float(&out, spec, conv == 'F', v);
                break;
            }
            default:
                // Unsupported conversions (and "%%") print their letter and take no argument.
                prv_emit(&out, spec, "", 0, 0, &conv, 1, false);
                break;
        }
    }
    va_end(ap);
    if (buf != nullptr && size > 0) {
        buf[out.pos < size ? out.pos : size - 1] = '\0';
    }
    return static_cast<int>(out.pos);
}

int pelu_snprintf(char* buf, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = pelu_vsnprintf(buf, size, format, args);
    va_end(args);
    return n;
}
