// Attribute value types: parsing markup text into stored values and printing
// them back.
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

namespace {

// These three patterns fill a whole 32-bit word and mark a value as undefined, inherited or none.
// The value tables further down give the same top byte to their 8-bit and 16-bit versions: 0x80,
// 0xC0 and 0xE0.
constexpr uint32_t k_undef32 = 0x80000000u;
constexpr uint32_t k_inherit32 = 0xC0000000u;
constexpr uint32_t k_none32 = 0xE0000000u;
// Type ids share one 16-bit space with markup name ids. Ids from 0xFF01 to 0xFFFE are resolved
// through the glue callback, 0xFFFF means unknown, and the rest are looked up as names.
constexpr uint32_t k_type_handle_first = 0xFF01;
constexpr uint32_t k_type_handle_last = 0xFFFE;
constexpr uint32_t k_type_unknown = 0xFFFF;
// An event set packs five 6-bit codes into the low 30 bits of a word, which is also why no event
// code may exceed 63.
constexpr uint32_t k_eventset_slots = 5;
constexpr uint32_t k_event_max = 63;
// Leaves room for the terminating NUL in the 256-byte buffer that parse_typehandle_value hands to
// the callback.
constexpr uint32_t k_type_name_max = 255;
// Glue option: a fractional length is truncated (with a warning) instead of refused.
constexpr uint32_t k_option_fractional_lengths = 13;

bool prv_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool prv_digit(char c) { return c >= '0' && c <= '9'; }
bool prv_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int prv_hex(char c) {
    if (prv_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Narrows the pointer and length from both ends and leaves the text itself untouched. A text of
// nothing but white space ends with length 0, so callers still have to deal with an empty value.
void prv_trim(const char** text, size_t* length) {
    while (*length > 0 && prv_space(**text)) (*text)++, (*length)--;
    while (*length > 0 && prv_space((*text)[*length - 1])) (*length)--;
}

// A decimal number: optional sign, digits, and (when `fraction_digits` is
// given) a '.' and a fraction of which the first `max_fraction` digits count.
struct tPrvNumber {
    // The sign is kept apart from the digits, so "-0.5" does not lose it although its whole part
    // is 0.
    bool negative;
    uint64_t whole;
    uint64_t fraction;  // the counted fraction digits, scaled to max_fraction digits
    bool has_point;
};

// Reads a number from text[*pos, length); false on syntax errors and on digits
// that overflow 32 bits.
bool prv_read_number(const char* text, size_t length, size_t* pos, uint32_t max_fraction, bool allow_point,
                     tPrvNumber* out) {
    // Works on a local index and writes *pos back only on success, so after a failure the caller's
    // position still points at the start of the number.
    size_t i = *pos;
    *out = {};
    if (i < length && (text[i] == '+' || text[i] == '-')) out->negative = text[i++] == '-';
    size_t first = i;
    while (i < length && prv_digit(text[i])) {
        out->whole = out->whole * 10 + static_cast<uint64_t>(text[i] - '0');
        // Tested after each digit. The value before the multiplication therefore fits 32 bits, and
        // the 64-bit product cannot wrap however many digits follow.
        if (out->whole > 0xFFFFFFFFull) return false;
        i++;
    }
    // Digits may stand on either side of the point: ".5" and "5." are both numbers, while a lone
    // "." or a lone sign is refused below.
    bool digits = i > first;
    if (allow_point && i < length && text[i] == '.') {
        out->has_point = true;
        i++;
        uint32_t k = 0;
        size_t fraction_first = i;
        while (i < length && prv_digit(text[i])) {
            // Digits beyond max_fraction are still consumed but no longer counted, so extra
            // precision is cut off and not rounded.
            if (k < max_fraction) {
                out->fraction = out->fraction * 10 + static_cast<uint64_t>(text[i] - '0');
                k++;
            }
            i++;
        }
        digits = digits || i > fraction_first;
        // Pads short fractions so that the result has a fixed scale: with three digits, "1.5"
        // gives a fraction of 500 and "1.05" gives 50.
        for (; k < max_fraction; k++) out->fraction *= 10;
    } else {
        for (uint32_t k = 0; k < max_fraction; k++) out->fraction *= 10;
    }
    if (!digits) return false;
    *pos = i;
    return true;
}

uint64_t prv_pow10(uint32_t k) {
    uint64_t v = 1;
    while (k-- > 0) v *= 10;
    return v;
}

// A number that must take the whole text.
bool prv_whole_number(const char* text, size_t length, uint32_t max_fraction, bool allow_point, tPrvNumber* out) {
    size_t pos = 0;
    // Trailing characters make this false, so units, inner blanks and trailing blanks are refused
    // here. Callers that accept a unit use prv_read_number and look at the position themselves.
    return prv_read_number(text, length, &pos, max_fraction, allow_point, out) && pos == length;
}

// Reports the message with the offending text and hands back the same error code, so a parser can
// report and leave in one return statement.
int32_t prv_fail(PELUview* view, uint32_t context, const char* message, const char* text, size_t length) {
    report_parse_error(view, context, PELU_ERR_INVALID, message, text, static_cast<int32_t>(length));
    return PELU_ERR_INVALID;
}

// The last step of most parsers. It runs after the value is complete, so a refused text leaves the
// destination as it was, and memcpy puts no alignment demand on the destination.
int32_t prv_store(void* destination, uint32_t destination_size, const void* value, uint32_t size) {
    if (destination_size < size) return PELU_ERR_TOO_LONG;
    std::memcpy(destination, value, size);
    return 0;
}

// Bounded text output: every append is cut at the output size, and a cut makes
// the print 84.
struct tPrvOut {
    // While size is above 0, used stays below size and out[used] is the terminating NUL. The count
    // in used leaves that NUL out.
    char* out;
    uint32_t size;
    uint32_t used;
    bool cut;
};
void prv_append(tPrvOut* o, const char* text) {
    size_t n = std::strlen(text);
    // One byte is held back for the NUL. With size 8 and used 5 there is room for two more
    // characters.
    uint32_t room = o->size > o->used ? o->size - o->used - 1 : 0;
    if (n > room) {
        n = room;
        // The part that fits is still written, so the output stays a terminated string. The flag
        // is never reset, and prv_done turns it into the error at the end of the print.
        o->cut = true;
    }
    if (o->size > 0) {
        std::memcpy(o->out + o->used, text, n);
        o->used += static_cast<uint32_t>(n);
        o->out[o->used] = '\0';
    }
}
void prv_appendf(tPrvOut* o, const char* format, ...) {
    // Formatted text passes through this buffer, and anything beyond 63 characters is dropped by
    // vsnprintf without setting the cut flag. Use it for short numeric formats and give longer
    // strings to prv_append.
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    prv_append(o, buffer);
}
tPrvOut prv_out(char* out, uint32_t size) {
    // A null or zero-sized output starts out as cut. The print function can then run through its
    // appends unchanged and still end with the too-long error.
    tPrvOut o{out, out != nullptr ? size : 0, 0, out == nullptr || size == 0};
    if (o.size > 0) out[0] = '\0';
    return o;
}
int32_t prv_done(const tPrvOut& o) { return o.cut ? PELU_ERR_TOO_LONG : 0; }

// "%.Nf" without trailing zeros and without a trailing '.'.
void prv_append_decimal(tPrvOut* o, double value, int decimals) {
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    char* dot = std::strchr(buffer, '.');
    if (dot != nullptr) {
        // Works backwards over the zeros and stops at the point: "1.500" becomes "1.5", and
        // "2.000" first becomes "2." and then loses the point as well.
        char* end = buffer + std::strlen(buffer);
        while (end > dot + 1 && end[-1] == '0') *--end = '\0';
        if (end == dot + 1) *dot = '\0';
    }
    // Small negative values round to "-0.000", which the trimming turns into "-0". The sign is
    // dropped so that they print like zero.
    if (std::strcmp(buffer, "-0") == 0) std::strcpy(buffer, "0");
    prv_append(o, buffer);
}

// ---- plain numbers ----

int32_t prv_parse_int_range(const char* text, size_t length, int64_t lo, int64_t hi, int64_t* value) {
    // The bounds are inclusive. The digits are limited to 32 bits by the reader, so negating them
    // in 64 bits cannot overflow, and the range test sees the true value.
    tPrvNumber n;
    if (!prv_whole_number(text, length, 0, false, &n)) return PELU_ERR_INVALID;
    int64_t v = n.negative ? -static_cast<int64_t>(n.whole) : static_cast<int64_t>(n.whole);
    if (v < lo || v > hi) return PELU_ERR_INVALID;
    *value = v;
    return 0;
}

int32_t prv_parse_enum(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    int64_t v = get_svgml_table_value_n(k_svgml_enum_table, text, length, k_undef32);
    // Enums are stored in one signed byte. The lower bound of -127 keeps out -128, whose byte 0x80
    // is the undefined pattern, and the fallback for an unknown word lies far outside the range
    // and is refused here too.
    if (v < -127 || v > 127) return PELU_ERR_INVALID;
    int8_t b = static_cast<int8_t>(v);
    return prv_store(destination, size, &b, 1);
}
int32_t prv_print_enum(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    int8_t v;
    std::memcpy(&v, value, 1);
    const char* name = get_svgml_enum_name(v, nullptr);
    // Values that have no name in the table are printed as plain numbers, so the print still shows
    // what is stored.
    if (name != nullptr)
        prv_append(&o, name);
    else
        prv_appendf(&o, "%d", v);
    return prv_done(o);
}

int32_t prv_parse_short(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    int64_t v;
    // The range stops at -32767 because -32768 is stored as 0x8000, the undefined pattern of this
    // type.
    if (prv_parse_int_range(text, length, -32767, 32767, &v) != 0) return PELU_ERR_INVALID;
    int16_t s = static_cast<int16_t>(v);
    return prv_store(destination, size, &s, 2);
}
int32_t prv_print_short(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    int16_t v;
    std::memcpy(&v, value, 2);
    prv_appendf(&o, "%d", v);
    return prv_done(o);
}

int32_t prv_parse_int(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    int64_t v;
    // As with shorts, the lowest 32-bit number is left out, since its bits are the undefined
    // pattern 0x80000000.
    if (prv_parse_int_range(text, length, -2147483647LL, 2147483647LL, &v) != 0) return PELU_ERR_INVALID;
    int32_t i = static_cast<int32_t>(v);
    return prv_store(destination, size, &i, 4);
}
int32_t prv_print_int(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    int32_t v;
    std::memcpy(&v, value, 4);
    prv_appendf(&o, "%d", v);
    return prv_done(o);
}

int32_t prv_parse_event(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    int64_t v = get_svgml_table_value_n(k_svgml_event_table, text, length, k_undef32);
    if (v == k_undef32) return PELU_ERR_INVALID;
    uint32_t code = static_cast<uint32_t>(v);
    return prv_store(destination, size, &code, 4);
}
void prv_append_event_name(tPrvOut* o, uint32_t code) {
    const char* name = get_xml_event_name(code, nullptr);
    // Codes without a name appear in hexadecimal, for example 0x2A for 42. The letter scan of the
    // event set parser does not read that form back.
    if (name != nullptr)
        prv_append(o, name);
    else
        prv_appendf(o, "0x%02X", code);
}
int32_t prv_print_event(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append_event_name(&o, pelu_rd32(static_cast<const uint8_t*>(value)));
    return prv_done(o);
}

// ---- colours ----

int32_t prv_parse_color(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                        uint32_t context) {
    // Each of the four spellings ends in the same layout, with red in the low byte, then green,
    // then blue, and the top byte 0.
    uint32_t colour;
    // The minimum length of 5 covers "rgb()" and makes both the reads below and length - 5 valid.
    // In "rgb(255,128,0)" the nine characters between the brackets go to the array parser, and the
    // colour becomes 0x000080FF.
    if (length >= 5 && std::strncmp(text, "rgb", 3) == 0) {
        if (text[3] != '(') return prv_fail(view, context, "Missing '(' in value", text, length);
        if (text[length - 1] != ')') return prv_fail(view, context, "Missing ')' in value", text, length);
        int32_t channel[3];
        uint32_t count = 0;
        int32_t rc = parse_array_values(view, get_svgml_value_type(kpelu_type_int), channel, 3, 3, &count, text + 4,
                                        length - 5, context);
        if (rc != 0) return rc;
        // The channels were parsed as full ints, so the range is tested here. This also refuses
        // "rgb(inherit)", which the array parser accepts and which fills the channels with a
        // negative pattern.
        for (int32_t c : channel) {
            if (c < 0 || c > 255) return PELU_ERR_INVALID;
        }
        colour = static_cast<uint32_t>(channel[0]) | static_cast<uint32_t>(channel[1]) << 8 |
                 static_cast<uint32_t>(channel[2]) << 16;
    } else if (length == 5 && text[0] == '+') {
        // A plus sign and four hex digits give a 16-bit colour with 5 bits of red, 6 of green and
        // 5 of blue.
        uint32_t v = 0;
        for (size_t i = 1; i < 5; i++) {
            int h = prv_hex(text[i]);
            if (h < 0) return PELU_ERR_INVALID;
            v = v << 4 | static_cast<uint32_t>(h);
        }
        uint32_t r = v >> 11 & 0x1F, g = v >> 5 & 0x3F, b = v & 0x1F;
        // The top bits of each channel are repeated in its low bits so that full intensity becomes
        // 255 and not 248. "+F800" has red 31, which gives 248 | 7 = 255, and the stored colour is
        // 0x000000FF.
        colour = (r << 3 | r >> 2) | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2) << 16;
    } else if (length > 0 && text[0] == '#') {
        if (length != 7) return PELU_ERR_INVALID;
        uint32_t v = 0;
        for (size_t i = 1; i < 7; i++) {
            int h = prv_hex(text[i]);
            if (h < 0) return PELU_ERR_INVALID;
            v = v << 4 | static_cast<uint32_t>(h);
        }
        // The text has red first but storage has it in the low byte, so red and blue change places
        // and green stays: "#102030" is stored as 0x00302010.
        colour = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
    } else {
        colour = get_svgml_color_value(text, length);
        if (colour == k_undef32) return PELU_ERR_INVALID;
    }
    return prv_store(destination, size, &colour, 4);
}
int32_t prv_print_color(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    uint32_t v = pelu_rd32(static_cast<const uint8_t*>(value));
    // A named colour prints as its name and not as the digits it may have been written with. Other
    // colours print in the '#' form with red first, which prv_parse_color reads back.
    const char* name = get_svgml_color_name(v, nullptr);
    if (name != nullptr)
        prv_append(&o, name);
    else
        prv_appendf(&o, "#%02X%02X%02X", v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF);
    return prv_done(o);
}

// ---- fixed point ----

// value = number x one / 10^k, within (-limit, limit).
bool prv_fixed_value(const tPrvNumber& n, uint32_t fraction_digits, uint64_t one, int64_t limit, int32_t* value) {
    // Refuses large whole parts before anything is multiplied, so the 64-bit products below cannot
    // overflow. With 16 fraction bits a whole part of 32768 still passes here and is caught by the
    // magnitude test.
    if (n.whole > static_cast<uint64_t>(limit) / one) return false;
    uint64_t scale = prv_pow10(fraction_digits);
    // Joins both parts into one integer before scaling, so there is a single truncation. For "1.5"
    // with five digits and one = 65536 this is 150000 * 65536 / 100000 = 98304, or 0x18000.
    uint64_t combined = n.whole * scale + n.fraction;
    uint64_t magnitude = combined * one / scale;
    if (magnitude >= static_cast<uint64_t>(limit)) return false;
    *value = n.negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
    return true;
}

int32_t prv_parse_fixed(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    tPrvNumber n;
    int32_t v;
    // Stores 16 fraction bits. Five decimal digits are read, while the print function shows three,
    // so printing a value and parsing it again may change its low bits.
    if (!prv_whole_number(text, length, 5, true, &n) || !prv_fixed_value(n, 5, 65536, 0x80000000LL, &v)) {
        return PELU_ERR_INVALID;
    }
    return prv_store(destination, size, &v, 4);
}
int32_t prv_print_fixed(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    int32_t v;
    std::memcpy(&v, value, 4);
    prv_append_decimal(&o, v / 65536.0, 3);
    return prv_done(o);
}

int32_t prv_parse_shortfixed(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    tPrvNumber n;
    int32_t v;
    // The same conversion with 8 fraction bits. The limit of 32768 makes the result fit the 16-bit
    // store: "0.5" becomes 128 and "128" is refused.
    if (!prv_whole_number(text, length, 3, true, &n) || !prv_fixed_value(n, 3, 256, 32768, &v)) {
        return PELU_ERR_INVALID;
    }
    int16_t s = static_cast<int16_t>(v);
    return prv_store(destination, size, &s, 2);
}
void prv_append_shortfixed(tPrvOut* o, int16_t v) { prv_append_decimal(o, v / 256.0, 2); }
int32_t prv_print_shortfixed(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    int16_t v;
    std::memcpy(&v, value, 2);
    prv_append_shortfixed(&o, v);
    return prv_done(o);
}

// ---- lengths ----

int32_t prv_parse_length(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                         uint32_t context) {
    // The untrimmed text is kept for the warning below, because trimming moves text and length.
    const char* whole = text;
    size_t whole_length = length;
    prv_trim(&text, &length);
    // A length is a sum of terms. Pixel and percent terms are added up separately and '$' sets a
    // flag, so "10 + 50% - 4" ends as 6 pixels and 50 percent.
    int64_t pixels = 0, percent = 0;
    bool relative = false;
    bool warned = false;
    uint32_t terms = 0;
    size_t i = 0;
    while (true) {
        while (i < length && prv_space(text[i])) i++;
        if (i >= length) break;
        bool negative = false;
        bool signed_term = false;
        if (text[i] == '+' || text[i] == '-') {
            negative = text[i] == '-';
            signed_term = true;
            i++;
            while (i < length && prv_space(text[i])) i++;
            if (i >= length) return PELU_ERR_INVALID;  // a dangling sign
        }
        // Every term after the first needs its own sign, which refuses "10 20" and does not read
        // it as a sum.
        if (terms > 0 && !signed_term) return PELU_ERR_INVALID;
        if (text[i] == '$') {
            relative = !negative;
            i++;
        } else {
            uint64_t digits = 0;
            size_t first = i;
            while (i < length && prv_digit(text[i])) {
                digits = digits * 10 + static_cast<uint64_t>(text[i] - '0');
                if (digits > 0xFFFFFFFFull) return PELU_ERR_INVALID;
                i++;
            }
            if (i == first) return PELU_ERR_INVALID;
            if (i < length && text[i] == '.') {
                // Without the glue option a point in a length is an error. With it, the digits
                // after the point are skipped, so "1.9" counts as 1.
                if (!glueGetFlag(view != nullptr ? view->glue : nullptr, k_option_fractional_lengths)) {
                    return PELU_ERR_INVALID;
                }
                // Several fractional terms in one length give one warning, not one for each term.
                if (!warned) {
                    report_parse_error(view, context, PELU_ERR_INVALID, "Warning: fractional values truncated in ",
                                       whole, static_cast<int32_t>(whole_length));
                    warned = true;
                }
                i++;
                while (i < length && prv_digit(text[i])) i++;
            }
            int64_t v = negative ? -static_cast<int64_t>(digits) : static_cast<int64_t>(digits);
            if (i < length && text[i] == '%') {
                percent += v;
                i++;
            } else {
                pixels += v;
            }
            // Bounds the running sums after each number, so a very long list of terms cannot
            // overflow them. The limits that matter for storage are tested once at the end, which
            // lets larger terms cancel out.
            if (percent < -0x10000000LL || percent > 0x10000000LL || pixels < -0x10000000LL || pixels > 0x10000000LL) {
                return PELU_ERR_INVALID;
            }
        }
        terms++;
    }
    // The stored fields hold 12 signed bits of percent and 16 signed bits of pixels, and the
    // accepted ranges are symmetric within them. A length without any term, such as blank text, is
    // refused.
    if (terms == 0 || percent < -2047 || percent > 2047 || pixels < -32767 || pixels > 32767) return PELU_ERR_INVALID;
    // Percent lies in bits 16 to 27 and pixels in the low half. The mask removes the sign bits of
    // a negative percent that would spill above bit 27. "50% - 10" is stored as 0x0032FFF6.
    uint32_t v = (static_cast<uint32_t>(percent) << 16 & 0x0FFF0000u) | static_cast<uint16_t>(pixels) |
                 (relative ? PELU_LENGTH_RELATIVE : 0);
    return prv_store(destination, size, &v, 4);
}
void prv_append_length(tPrvOut* o, uint32_t v) {
    // The two marker patterns have to be recognised before the word is split, since otherwise they
    // would print as ordinary numbers.
    if (v == PELU_LENGTH_INHERIT) return prv_append(o, "inherit");
    if (v == k_undef32) return prv_append(o, "undefined");
    int32_t p = static_cast<int16_t>(v & 0xFFFF);
    int32_t c = static_cast<int32_t>(v >> 16 & 0xFFF);
    // Extends the sign of the 12-bit percent field by hand: 0xFFE becomes 0xFFE - 0x1000 = -2. The
    // pixel half gets its sign from the int16_t cast.
    if (c & 0x800) c -= 0x1000;
    bool mark = (v & PELU_LENGTH_RELATIVE) != 0;
    // Signs are printed apart from the absolute values so that blanks can stand between them. The
    // first term gets no plus sign, but later terms do, because the parser demands one.
    const char* cs = c < 0 ? "-" : mark ? "+" : "";
    const char* ps = p < 0 ? "-" : (c != 0 || mark) ? "+" : "";
    int32_t ac = c < 0 ? -c : c, ap = p < 0 ? -p : p;
    if (!mark) {
        // Zero terms are left out: 0x0032FFF6 prints as "50% - 10". If both terms are zero, a
        // plain "0" remains so that the text can be parsed again.
        if (c != 0 && p != 0)
            prv_appendf(o, "%s%d%% %s %d", cs, ac, ps, ap);
        else if (c != 0)
            prv_appendf(o, "%s%d%%", cs, ac);
        else
            prv_appendf(o, "%s%d", p < 0 ? "-" : "", ap);
    } else if (c != 0) {
        if (p != 0)
            prv_appendf(o, "$ %s %d%% %s %d", cs, ac, ps, ap);
        else
            prv_appendf(o, "$ %s %d%%", cs, ac);
    } else if (p == 0) {
        prv_append(o, "$");
    } else {
        prv_appendf(o, "$ %s %d", ps, ap);
    }
}
int32_t prv_print_length(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append_length(&o, pelu_rd32(static_cast<const uint8_t*>(value)));
    return prv_done(o);
}

// ---- names and texts ----

int32_t prv_parse_name(PELUview* view, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    uint32_t id = 0;
    // An empty name is valid and stored as id 0, which the print function shows as empty text. For
    // other texts id 0 means the name could not be created.
    if (length > 0) {
        id = create_svgml_name_n(view, text, length);
        if (id == 0) return PELU_ERR_INVALID;
    }
    uint16_t v = static_cast<uint16_t>(id);
    return prv_store(destination, size, &v, 2);
}
int32_t prv_print_name(PELUview* view, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    uint16_t id = pelu_rd16(static_cast<const uint8_t*>(value));
    if (id != 0) prv_append(&o, get_svgml_name_string(view, id));
    return prv_done(o);
}

int32_t prv_parse_text(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    // The size has to cover the text and its NUL. Unlike the fixed-size values this text is copied
    // straight into the destination, without a stop in a local variable.
    if (size < length + 1) return PELU_ERR_TOO_LONG;
    std::memcpy(destination, text, length);
    static_cast<char*>(destination)[length] = '\0';
    return 0;
}
int32_t prv_print_text(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append(&o, static_cast<const char*>(value));
    return prv_done(o);
}

// ---- durations ----

bool prv_duration(const char* text, size_t length, int64_t* ms) {
    tPrvNumber n;
    size_t pos = 0;
    // Reads three fraction digits, so a number in seconds becomes milliseconds without any
    // floating point.
    if (!prv_read_number(text, length, &pos, 3, true, &n)) return false;
    bool millis = false;
    // A number without a unit is in seconds, the same as with "s". The reader has consumed at
    // least one digit, so length - 1 cannot wrap.
    if (pos == length - 1 && text[pos] == 's') {
        pos++;
    } else if (pos + 2 == length && text[pos] == 'm' && text[pos + 1] == 's') {
        millis = true;
        pos += 2;
    }
    if (pos != length) return false;
    // "1.5s" gives 1 * 1000 + 500 = 1500. "250ms" first gives 250000 and is divided by 1000
    // afterwards, which cuts off parts of a millisecond.
    int64_t v = static_cast<int64_t>(n.whole * 1000 + n.fraction);
    if (millis) v /= 1000;
    // Negative durations are refused, but "-0" is accepted as zero. The upper limit keeps bit 31
    // clear, so no parsed duration can equal the undefined pattern.
    if (n.negative && v != 0) return false;
    if (v > 0x7FFFFFFFLL) return false;
    *ms = v;
    return true;
}
int32_t prv_parse_duration(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    int64_t ms;
    if (!prv_duration(text, length, &ms)) return PELU_ERR_INVALID;
    uint32_t v = static_cast<uint32_t>(ms);
    return prv_store(destination, size, &v, 4);
}
// Prints seconds without a unit, which prv_duration reads as seconds again: 1500 prints as "1.5".
void prv_append_duration(tPrvOut* o, uint32_t v) { prv_append_decimal(o, v / 1000.0, 3); }
int32_t prv_print_duration(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append_duration(&o, pelu_rd32(static_cast<const uint8_t*>(value)));
    return prv_done(o);
}

// ---- event sets ----

int32_t prv_eventset_from_text(PELUview* view, const char* text, size_t length, uint32_t context, uint32_t* set) {
    *set = 0;
    size_t i = 0;
    while (i < length) {
        while (i < length && prv_space(text[i])) i++;
        size_t first = i;
        while (i < length && prv_letter(text[i])) i++;
        // Empty entries are skipped, so "a;;b" and a trailing semicolon are allowed, and an empty
        // text leaves the set empty.
        if (i > first) {
            int64_t code = get_svgml_table_value_n(k_svgml_event_table, text + first, i - first, k_undef32);
            // The error text is just the unknown word, not the whole set, so the report points at
            // the entry that failed.
            if (code == k_undef32) return prv_fail(view, context, "Invalid event value", text + first, i - first);
            // Names that are already in the set are passed over, so a repeated event neither fails
            // nor uses up a slot.
            if (!eventset_contains(*set, static_cast<uint32_t>(code)) &&
                EVENTSET_SET(set, static_cast<uint32_t>(code)) != 0) {
                return prv_fail(view, context, "Too many events in eventset", text, length);
            }
        }
        while (i < length && prv_space(text[i])) i++;
        if (i < length && text[i] == ';') {
            i++;
            continue;
        }
        // Stopping here is no error: the events read so far are returned with 0. In "a b" the
        // second word is therefore ignored, because no semicolon precedes it.
        break;  // any other character ends the set
    }
    return 0;
}
int32_t prv_parse_eventset(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                           uint32_t context) {
    uint32_t set;
    int32_t rc = prv_eventset_from_text(view, text, length, context, &set);
    if (rc != 0) return rc;
    return prv_store(destination, size, &set, 4);
}
void prv_append_eventset(tPrvOut* o, uint32_t set) {
    // The iterator returns codes in rising order, so the printed order is that of the codes and
    // not that of the markup.
    PELUeventsetIterator it;
    eventset_iterate_begin(&it, set);
    bool first = true;
    for (uint32_t code = eventset_iterate_next(&it); code != 0; code = eventset_iterate_next(&it)) {
        if (!first) prv_append(o, ";");
        first = false;
        prv_append_event_name(o, code);
    }
}
int32_t prv_print_eventset(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append_eventset(&o, pelu_rd32(static_cast<const uint8_t*>(value)));
    return prv_done(o);
}

// ---- key codes ----

int32_t prv_parse_keycode(PELUview*, const char* text, size_t length, void* destination, uint32_t size, uint32_t) {
    uint32_t code;
    if (length > 0 && text[0] == '#') {
        // Allows up to four hex digits after '#', so the code always fits the 16-bit store.
        if (length > 5) return PELU_ERR_INVALID;
        code = 0;
        for (size_t i = 1; i < length; i++) {
            int h = prv_hex(text[i]);
            if (h < 0) return PELU_ERR_INVALID;
            code = code << 4 | static_cast<uint32_t>(h);
        }
    } else if (length == 1 && (prv_letter(text[0]) || prv_digit(text[0]))) {
        code = static_cast<uint8_t>(text[0]);
    } else {
        int64_t v = get_svgml_table_value_n(k_svgml_key_table, text, length, PELU_KEY_UNKNOWN);
        if (v == PELU_KEY_UNKNOWN) return PELU_ERR_INVALID;
        code = static_cast<uint32_t>(v);
    }
    uint16_t v = static_cast<uint16_t>(code);
    return prv_store(destination, size, &v, 2);
}
int32_t prv_print_keycode(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    uint16_t code = pelu_rd16(static_cast<const uint8_t*>(value));
    const char* name = get_svgml_key_name(code, nullptr);
    if (name != nullptr)
        prv_append(&o, name);
    else if (code < 0x80 && (prv_letter(static_cast<char>(code)) || prv_digit(static_cast<char>(code))))
        prv_appendf(&o, "%c", code);
    else
        prv_appendf(&o, "#%x", code);
    return prv_done(o);
}

// ---- translate, rotate, scale, transform ----

int32_t prv_parse_translate(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                            uint32_t context) {
    // Axes that are not given stay 0, which is also the stored form of a length of zero pixels:
    // "10" becomes 10, 0, 0.
    uint32_t v[3] = {0, 0, 0};
    uint32_t count = 0;
    int32_t rc =
        parse_array_values(view, get_svgml_value_type(kpelu_type_length), v, 1, 3, &count, text, length, context);
    if (rc != 0) return rc;
    return prv_store(destination, size, v, sizeof(v));
}
void prv_append_translate(tPrvOut* o, const uint8_t* p) {
    uint32_t x = pelu_rd32(p), y = pelu_rd32(p + 4), z = pelu_rd32(p + 8);
    // Trailing zero axes are dropped, but a zero before a set axis has to stay to keep its place:
    // 10, 0, 5 prints all three and 10, 0, 0 prints "10".
    uint32_t n = z != 0 ? 3 : y != 0 ? 2 : 1;
    const uint32_t v[3] = {x, y, z};
    for (uint32_t i = 0; i < n; i++) {
        if (i > 0) prv_append(o, ",");
        prv_append_length(o, v[i]);
    }
}
int32_t prv_print_translate(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append_translate(&o, static_cast<const uint8_t*>(value));
    return prv_done(o);
}

void prv_append_fixed_list(tPrvOut* o, const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
        if (i > 0) prv_append(o, ",");
        int32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        prv_append_decimal(o, v / 65536.0, 3);
    }
}

int32_t prv_parse_rotate(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                         uint32_t context) {
    // The order is angle, then the axis x, y, z. The start values set the axis to 0, 0, 1, as
    // 0x10000 is 1.0 in this fixed-point form.
    int32_t v[4] = {0, 0, 0, 0x10000};
    uint32_t count = 0;
    int32_t rc =
        parse_array_values(view, get_svgml_value_type(kpelu_type_fixed), v, 1, 4, &count, text, length, context);
    if (rc != 0) return rc;
    // An axis is given whole or not at all, so one or four numbers are valid. The word inherit
    // passes this test because the array parser then reports the maximum count of 4.
    if (count == 2 || count == 3) return PELU_ERR_INVALID;
    if (count == 1) v[1] = v[2] = 0, v[3] = 0x10000;
    return prv_store(destination, size, v, sizeof(v));
}
void prv_append_rotate(tPrvOut* o, const uint8_t* p) {
    // An axis of 0, 0, 1 is what a lone angle expands to, so it is left out of the print and the
    // text still parses to the same axis.
    bool default_axis = pelu_rd32(p + 4) == 0 && pelu_rd32(p + 8) == 0 && pelu_rd32(p + 12) == 0x10000;
    prv_append_fixed_list(o, p, default_axis ? 1 : 4);
}
int32_t prv_print_rotate(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append_rotate(&o, static_cast<const uint8_t*>(value));
    return prv_done(o);
}

int32_t prv_parse_scale(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                        uint32_t context) {
    int32_t v[3] = {0, 0, 0};
    uint32_t count = 0;
    int32_t rc =
        parse_array_values(view, get_svgml_value_type(kpelu_type_fixed), v, 1, 3, &count, text, length, context);
    if (rc != 0) return rc;
    // One number scales all axes alike, while two numbers set x and y and leave z at 1.0: "2"
    // becomes 2, 2, 2 and "2,3" becomes 2, 3, 1.
    if (count == 1) v[1] = v[2] = v[0];
    if (count == 2) v[2] = 0x10000;
    return prv_store(destination, size, v, sizeof(v));
}
void prv_append_scale(tPrvOut* o, const uint8_t* p) {
    // Equal axes are compared as raw words and print as one number. Any other value prints all
    // three, so "2,3" comes back as "2,3,1".
    bool same = pelu_rd32(p) == pelu_rd32(p + 4) && pelu_rd32(p) == pelu_rd32(p + 8);
    prv_append_fixed_list(o, p, same ? 1 : 3);
}
int32_t prv_print_scale(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append_scale(&o, static_cast<const uint8_t*>(value));
    return prv_done(o);
}

// The parts of a transform value, in their required order.
struct tPrvTransformPart {
    // The offsets place the parts one behind the other in a 40-byte value: 12 bytes of translate,
    // 16 of rotate from offset 12 and 12 of scale from offset 28. They have to agree with the
    // sizes in k_value_types.
    const char* name;
    uint32_t type;
    uint32_t offset;
    void (*append)(tPrvOut*, const uint8_t*);
};
constexpr tPrvTransformPart k_transform_parts[] = {
    {"translate", kpelu_type_translate, 0, prv_append_translate},
    {"rotate", kpelu_type_rotate, 12, prv_append_rotate},
    {"scale", kpelu_type_scale, 28, prv_append_scale},
};

int32_t prv_parse_transform(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                            uint32_t context) {
    if (size < 40) return PELU_ERR_TOO_LONG;
    const PELUvalueType* row = get_svgml_value_type(kpelu_type_transform);
    if (length == 7 && std::strncmp(text, "inherit", 7) == 0) return prv_store(destination, size, row->inherit, 40);
    uint8_t value[40];
    // Starts with every word undefined and lets each part overwrite its own range. The first word
    // of a part that was not given stays undefined, and that is how the print function knows to
    // skip it.
    std::memcpy(value, row->undefined, 40);
    prv_trim(&text, &length);
    if (length == 0) return PELU_ERR_INVALID;
    bool seen[3] = {false, false, false};
    int32_t last = -1;
    size_t i = 0;
    while (i < length) {
        size_t first = i;
        while (i < length && prv_letter(text[i])) i++;
        // Compares the length as well as the letters, so a longer word that merely begins with a
        // part's name does not match.
        int32_t part = -1;
        for (int32_t k = 0; k < 3; k++) {
            size_t n = std::strlen(k_transform_parts[k].name);
            if (i - first == n && std::strncmp(text + first, k_transform_parts[k].name, n) == 0) part = k;
        }
        if (part < 0)
            return prv_fail(view, context, "Invalid transform type", text + first, (i > first ? i : i + 1) - first);
        while (i < length && prv_space(text[i])) i++;
        if (i >= length || text[i] != '(') return prv_fail(view, context, "Missing '(' in value", text, length);
        // The part ends at the first ')', so brackets cannot be nested inside its values. From
        // here on i stands on that bracket and open on the first character after '('.
        size_t open = ++i;
        while (i < length && text[i] != ')') i++;
        if (i >= length) return prv_fail(view, context, "Missing ')' in value", text, length);
        const tPrvTransformPart& tp = k_transform_parts[part];
        // Repeated or misplaced parts are reported with code 0 and parsing goes on. Every part has
        // a fixed offset, so the order does not change where it is stored, and of two equal parts
        // the later one wins.
        if (seen[part])
            report_parse_error(view, context, 0, "Duplicate transform", text, static_cast<int32_t>(length));
        else if (part < last)
            report_parse_error(view, context, 0, "Invalid transform order", text, static_cast<int32_t>(length));
        const PELUvalueType* t = get_svgml_value_type(tp.type);
        // Each part is parsed by its own type straight into its place in the local buffer. The
        // caller's destination is written after the whole text has been accepted, so a bad part
        // changes nothing there.
        if (t->parse(view, text + open, i - open, value + tp.offset, t->size, context) != 0) {
            return prv_fail(view, context, t->error, text + open, i - open);
        }
        seen[part] = true;
        if (part > last) last = part;
        i++;
        while (i < length && prv_space(text[i])) i++;
        // One comma between parts is optional, so both "translate(1) scale(2)" and
        // "translate(1),scale(2)" are accepted.
        if (i < length && text[i] == ',') {
            i++;
            while (i < length && prv_space(text[i])) i++;
        }
    }
    return prv_store(destination, size, value, 40);
}
int32_t prv_print_transform(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    const uint8_t* p = static_cast<const uint8_t*>(value);
    bool first = true;
    for (const tPrvTransformPart& tp : k_transform_parts) {
        // Testing the first word is enough, because a parsed part fills all its words and a
        // missing part keeps the undefined pattern from the start.
        if (pelu_rd32(p + tp.offset) == k_undef32) continue;
        if (!first) prv_append(&o, " ");
        first = false;
        prv_append(&o, tp.name);
        prv_append(&o, "(");
        tp.append(&o, p + tp.offset);
        prv_append(&o, ")");
    }
    return prv_done(o);
}

// ---- easing ----

int32_t prv_parse_easing(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                         uint32_t context) {
    int16_t v[4];
    const tPeluEasingRow* preset = get_svgml_easing_preset(text, length);
    if (preset != nullptr) {
        const float points[4] = {preset->x1, preset->y1, preset->x2, preset->y2};
        // The control points are stored with 8 fraction bits and cut towards zero: 0.42 * 256 =
        // 107.52 is stored as 107.
        for (int i = 0; i < 4; i++) v[i] = static_cast<int16_t>(points[i] * 256.0f);
        return prv_store(destination, size, v, sizeof(v));
    }
    if (length == 12) return prv_fail(view, context, "Missing '(' in value", text, length);
    // The name takes 12 characters and the brackets two more. Refusing lengths up to 13 here makes
    // the index 12 valid and keeps length - 14 from wrapping.
    if (length <= 13 || std::strncmp(text, "cubic-bezier", 12) != 0) return PELU_ERR_INVALID;
    if (text[12] != '(') return prv_fail(view, context, "Missing '(' in value", text, length);
    if (text[length - 1] != ')') return prv_fail(view, context, "Missing ')' in value", text, length);
    uint32_t count = 0;
    // Minimum and maximum are both 4, since a curve needs x1, y1, x2, y2. The array parser reports
    // lists that are too short or too long.
    int32_t rc = parse_array_values(view, get_svgml_value_type(kpelu_type_shortfixed), v, 4, 4, &count, text + 13,
                                    length - 14, context);
    if (rc != 0) return rc;
    return prv_store(destination, size, v, sizeof(v));
}
int32_t prv_print_easing(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    const uint8_t* p = static_cast<const uint8_t*>(value);
    prv_append(&o, "cubic-bezier(");
    for (int i = 0; i < 4; i++) {
        if (i > 0) prv_append(&o, ",");
        // Two decimals are printed for 8 fraction bits, so a stored 107 (0.41796875) comes out as
        // 0.42.
        prv_append_shortfixed(&o, static_cast<int16_t>(pelu_rd16(p + 2 * i)));
    }
    prv_append(&o, ")");
    return prv_done(o);
}

// ---- animation triggers ----

int32_t prv_parse_trigger(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                          uint32_t context) {
    if (length == 0) return prv_fail(view, context, "Invalid value", text, length);
    size_t lead = 0;
    while (lead < length && (prv_letter(text[lead]) || prv_space(text[lead]) || text[lead] == ';')) lead++;
    uint32_t set = 0;
    if (prv_eventset_from_text(view, text, lead, context, &set) != 0) {
        return prv_fail(view, context, "Invalid value", text, length);
    }
    bool named = set != 0;
    // A bare time counts from the load event: "500ms" is stored as the load event with an offset
    // of 500.
    if (set == 0) EVENTSET_SET(&set, PELU_EVENT_LOAD);
    int64_t offset = 0;
    if (lead < length) {
        const char* rest = text + lead;
        size_t rest_length = length - lead;
        // After event names the offset needs a sign. A minus sign gets past this test, but
        // prv_duration then refuses any negative time other than zero.
        if (named && rest[0] != '+' && rest[0] != '-') return prv_fail(view, context, "Invalid value", text, length);
        if (!prv_duration(rest, rest_length, &offset)) return prv_fail(view, context, "Invalid value", text, length);
    }
    uint32_t v[2] = {set, static_cast<uint32_t>(offset)};
    return prv_store(destination, size, v, sizeof(v));
}
int32_t prv_print_trigger(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    const uint8_t* p = static_cast<const uint8_t*>(value);
    uint32_t set = pelu_rd32(p), offset = pelu_rd32(p + 4);
    // A set with one event equals that event's code, because the code sits in the lowest slot. The
    // load event with an offset can therefore be recognised by a plain comparison, and it prints
    // as the bare time.
    if (set == PELU_EVENT_LOAD && offset != 0) {
        prv_append_duration(&o, offset);
    } else {
        prv_append_eventset(&o, set);
        // The top bit is masked off so that the undefined offset 0x80000000 counts as no offset,
        // just like 0.
        if ((offset & 0x7FFFFFFFu) != 0) {
            prv_append(&o, "+");
            prv_append_duration(&o, offset);
        }
    }
    return prv_done(o);
}

// ---- type handles ----

int32_t prv_print_type(PELUview* view, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    prv_append(&o, get_svgml_name_or_type_string(view, pelu_rd16(static_cast<const uint8_t*>(value))));
    return prv_done(o);
}

// ---- path data ----

// Argument counts of the path commands by code.
constexpr uint8_t k_path_args[20] = {0, 0, 2, 2, 2, 2, 1, 1, 1, 1, 6, 6, 4, 4, 4, 4, 2, 2, 7, 7};
constexpr char k_path_letters[20] = {0,   'z', 'm', 'M', 'l', 'L', 'h', 'H', 'v', 'V',
                                     'C', 'c', 'S', 's', 'Q', 'q', 'T', 't', 'A', 'a'};

int32_t prv_print_path(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    const uint8_t* p = static_cast<const uint8_t*>(value);
    // The value starts with a 16-bit count of the bytes that follow, and 0xFFFF marks a path that
    // is not set. After it come one-byte commands, each followed by its 16-bit signed arguments.
    uint16_t used = pelu_rd16(p);
    if (used == 0xFFFF) return prv_done(o);
    uint32_t pos = 2;
    while (pos < 2u + used) {
        uint8_t code = p[pos++];
        // Bytes that are no command are skipped one at a time, which also keeps the table lookups
        // below in range.
        if (code == 0 || code >= 20) continue;
        char letter[2] = {k_path_letters[code], 0};
        prv_append(&o, letter);
        // Arguments are read as long as they lie fully within the counted bytes, so a truncated
        // last command prints fewer numbers. With 5 bytes holding code 3, 10 and 20, the result is
        // "M10 20 ".
        for (uint32_t a = 0; a < k_path_args[code] && pos + 2 <= 2u + used; a++, pos += 2) {
            prv_appendf(&o, "%d ", static_cast<int16_t>(pelu_rd16(p + pos)));
        }
    }
    return prv_done(o);
}

// ---- rendering hints ----

int32_t prv_parse_bitmask(PELUview* view, const char* text, size_t length, void* destination, uint32_t size,
                          uint32_t context) {
    uint32_t mask = 0;
    size_t i = 0;
    while (i < length) {
        while (i < length && (prv_space(text[i]) || text[i] == ',')) i++;
        size_t first = i;
        while (i < length && !prv_space(text[i]) && text[i] != ',') i++;
        // Reached when separators end the text, or when the text is empty. Empty text therefore
        // gives a mask of 0 and no error.
        if (i == first) break;
        uint32_t bit = get_svgml_bitmask_value(text + first, i - first);
        if (bit == k_undef32) return prv_fail(view, context, "Invalid bitmask name", text + first, i - first);
        // The names are combined with OR, so their order and repetitions make no difference to the
        // result.
        mask |= bit;
    }
    uint16_t v = static_cast<uint16_t>(mask);
    return prv_store(destination, size, &v, 2);
}
int32_t prv_print_bitmask(PELUview*, const void* value, uint32_t, char* output, uint32_t size) {
    tPrvOut o = prv_out(output, size);
    uint16_t mask = pelu_rd16(static_cast<const uint8_t*>(value));
    bool first = true;
    for (uint32_t bit = 0; bit < 16; bit++) {
        if (!(mask & (1u << bit))) continue;
        const char* name = get_svgml_bitmask_name(1u << bit, nullptr);
        // A bit without a name ends the print with an error, since leaving it out would show a
        // different mask. Names that were already written stay in the output.
        if (name == nullptr) return PELU_ERR_INVALID;
        if (!first) prv_append(&o, ", ");
        first = false;
        prv_append(&o, name);
    }
    return prv_done(o);
}

// ---- the table ----

constexpr uint8_t k_byte_undef[1] = {0x80};
constexpr uint8_t k_byte_inherit[1] = {0xC0};
constexpr uint8_t k_byte_none[1] = {0xE0};
constexpr uint16_t k_short_undef[1] = {0x8000};
constexpr uint16_t k_short_inherit[1] = {0xC000};
constexpr uint16_t k_short_none[1] = {0xE000};
// Ten words are needed for the 40 bytes of a transform. Smaller types point at the same array and
// use as many bytes as their size says.
constexpr uint32_t k_word_undef[10] = {k_undef32, k_undef32, k_undef32, k_undef32, k_undef32,
                                       k_undef32, k_undef32, k_undef32, k_undef32, k_undef32};
constexpr uint32_t k_word_inherit[4] = {k_inherit32, k_inherit32, k_inherit32, k_inherit32};
constexpr uint32_t k_word_none[1] = {k_none32};
constexpr uint32_t k_length_inherit[3] = {PELU_LENGTH_INHERIT, PELU_LENGTH_INHERIT, PELU_LENGTH_INHERIT};
// A transform mixes two kinds of words: the first three are lengths with their own inherit
// pattern, and the seven for rotate and scale are fixed-point words.
constexpr uint32_t k_transform_inherit[10] = {
    PELU_LENGTH_INHERIT, PELU_LENGTH_INHERIT, PELU_LENGTH_INHERIT, k_inherit32, k_inherit32,
    k_inherit32,         k_inherit32,         k_inherit32,         k_inherit32, k_inherit32};
constexpr uint16_t k_zero_short[1] = {0};
// Reads as an empty string, yet the second byte sets it apart from two zero bytes when the pattern
// is compared over the type's size of 2.
constexpr uint8_t k_text_unset[2] = {0x00, 0x01};
constexpr uint16_t k_easing_undef[4] = {0x8000, 0x8000, 0x8000, 0x8000};
constexpr uint32_t k_trigger_undef[2] = {0, k_undef32};
constexpr uint16_t k_path_undef[1] = {0xFFFF};

// Builds one table row and derives the stored type number from the row number times 0x100, so row
// 3 carries 0x300.
constexpr PELUvalueType prv_row(uint32_t type, uint32_t cls, uint32_t size, const void* undefined, const void* inherit,
                                const void* none, const char* error, PELUparseValueFn parse, PELUprintValueFn print) {
    return {type * 0x100, 0, cls, size, undefined, inherit, none, error, parse, print};
}

// Rows have to stay in the order of their type numbers, because get_svgml_value_type finds a row
// by position. A null pattern means that the type lacks that marker, and a null parse function
// means that parse_array_values refuses the type.
const PELUvalueType k_value_types[PELU_VALUE_TYPE_COUNT] = {
    prv_row(1, 0, 1, k_byte_undef, k_byte_inherit, k_byte_none, "Invalid enum value", prv_parse_enum, prv_print_enum),
    prv_row(2, 0, 2, k_short_undef, k_short_inherit, k_short_none, "Invalid short value", prv_parse_short,
            prv_print_short),
    prv_row(3, 0, 4, k_word_undef, k_word_inherit, k_word_none, "Invalid int value", prv_parse_int, prv_print_int),
    prv_row(4, 0, 4, k_word_undef, k_word_inherit, k_word_none, "Invalid event value", prv_parse_event,
            prv_print_event),
    prv_row(5, 0, 4, k_word_undef, k_word_inherit, k_word_none, "Invalid color value", prv_parse_color,
            prv_print_color),
    prv_row(6, 0, 4, k_word_undef, k_word_inherit, nullptr, "Invalid fixed value", prv_parse_fixed, prv_print_fixed),
    prv_row(7, 0, 4, k_word_undef, k_length_inherit, nullptr, "Invalid length value", prv_parse_length,
            prv_print_length),
    prv_row(8, 0, 2, k_zero_short, nullptr, nullptr, "Invalid name value", prv_parse_name, prv_print_name),
    prv_row(9, 3, 2, k_text_unset, nullptr, nullptr, "Invalid value", prv_parse_text, prv_print_text),
    prv_row(10, 0, 4, k_word_undef, nullptr, nullptr, "Invalid duration value", prv_parse_duration, prv_print_duration),
    prv_row(11, 2, 4, nullptr, nullptr, nullptr, "Invalid value", prv_parse_eventset, prv_print_eventset),
    prv_row(12, 0, 2, k_short_undef, k_short_inherit, nullptr, "Invalid keycode value", prv_parse_keycode,
            prv_print_keycode),
    prv_row(13, 2, 12, k_word_undef, k_length_inherit, nullptr, "Invalid translate value", prv_parse_translate,
            prv_print_translate),
    prv_row(14, 2, 16, k_word_undef, k_word_inherit, nullptr, "Invalid rotate value", prv_parse_rotate,
            prv_print_rotate),
    prv_row(15, 2, 12, k_word_undef, k_word_inherit, nullptr, "Invalid scale value", prv_parse_scale, prv_print_scale),
    prv_row(16, 2, 40, k_word_undef, k_transform_inherit, nullptr, "Invalid transform value", prv_parse_transform,
            prv_print_transform),
    prv_row(17, 2, 8, k_easing_undef, nullptr, nullptr, "Invalid easing value", prv_parse_easing, prv_print_easing),
    prv_row(18, 0, 2, k_short_undef, k_short_inherit, nullptr, "Invalid shortfixed value", prv_parse_shortfixed,
            prv_print_shortfixed),
    prv_row(19, 2, 8, k_trigger_undef, nullptr, nullptr, "Invalid animation trigger value", prv_parse_trigger,
            prv_print_trigger),
    prv_row(20, 0, 2, k_zero_short, nullptr, nullptr, "Invalid type value", parse_typehandle_value, prv_print_type),
    prv_row(21, 3, 2, k_path_undef, nullptr, nullptr, "Invalid value", nullptr, prv_print_path),
    prv_row(22, 0, 2, k_short_undef, nullptr, k_short_none, "Invalid bitmask value", prv_parse_bitmask,
            prv_print_bitmask),
};

}  // namespace

const PELUvalueType* get_svgml_value_type(uint32_t type) {
    // Type numbers start at 1 and the table at 0. Type 0 and numbers past the end give null, so
    // callers with a type from outside have to test the result.
    return type >= 1 && type <= PELU_VALUE_TYPE_COUNT ? &k_value_types[type - 1] : nullptr;
}

int32_t is_svgml_value_pattern(const PELUvalueType* type, const void* value, const void* pattern) {
    // Compares raw bytes over the type's size. A null pattern never matches, so the optional
    // patterns of a table row can be passed in without a test.
    return type != nullptr && value != nullptr && pattern != nullptr && std::memcmp(value, pattern, type->size) == 0;
}

int32_t parse_array_values(PELUview* view, const PELUvalueType* type, void* destination, uint32_t minimum,
                           uint32_t maximum, uint32_t* count, const char* text, size_t length, uint32_t context) {
    if (count != nullptr) *count = 0;
    if (type == nullptr || destination == nullptr || text == nullptr || type->parse == nullptr) return PELU_ERR_INVALID;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // The keyword fills all `maximum` entries and not just the minimum, so the destination needs
    // room for the maximum even when fewer values are expected.
    if (type->inherit != nullptr && length == 7 && std::strncmp(text, "inherit", 7) == 0) {
        for (uint32_t i = 0; i < maximum; i++) std::memcpy(out + i * type->size, type->inherit, type->size);
        if (count != nullptr) *count = maximum;
        return 0;
    }
    uint32_t n = 0;
    size_t start = 0;
    while (true) {
        // Splits at every comma, with no regard for brackets, so it suits types whose single
        // values contain none.
        size_t end = start;
        while (end < length && text[end] != ',') end++;
        // Tested before the entry is parsed, so nothing is written behind the last permitted
        // entry.
        if (n >= maximum) return prv_fail(view, context, "Too many entries in array", text, length);
        const char* entry = text + start;
        size_t entry_length = end - start;
        prv_trim(&entry, &entry_length);
        // Empty text and a trailing comma still produce an empty entry, and the type's parser
        // decides about it: lengths refuse it, names accept it. Entries parsed before a failure
        // stay in the destination and in the count.
        if (type->parse(view, entry, entry_length, out + n * type->size, type->size, context) != 0) {
            if (type->error != nullptr)
                report_parse_error(view, context, PELU_ERR_INVALID, type->error, entry,
                                   static_cast<int32_t>(entry_length));
            return PELU_ERR_INVALID;
        }
        n++;
        if (count != nullptr) *count = n;
        if (end >= length) break;
        start = end + 1;
    }
    if (n < minimum) return prv_fail(view, context, "Too few entries in array", text, length);
    return 0;
}

int32_t parse_typehandle_value(PELUview* view, const char* text, size_t length, void* destination,
                               uint32_t destination_size, uint32_t context) {
    (void)context;
    if (view == nullptr || text == nullptr) return PELU_ERR_INVALID;
    // The name is passed on as a C string, so a NUL inside it would cut it short unnoticed, and a
    // longer text would not fit the buffer.
    if (std::memchr(text, '\0', length) != nullptr || length > k_type_name_max) {
        glueReportError(PELU_ERR_UNSUPPORTED, "parse_typehandle_value", 4293);
        return PELU_ERR_UNSUPPORTED;
    }
    char name[k_type_name_max + 1];
    std::memcpy(name, text, length);
    name[length] = '\0';
    uint32_t id = 0;
    // Outside of parsing, the application's callback is asked first and the names are the
    // fallback. During parsing the callback is skipped and the name id is stored.
    if (!(view->flags_b & PELU_VIEW_B_PARSING)) {
        PELUtypeToTypeHandleCallback to_handle = glueGetTypeToTypeHandleCallback(view->glue);
        if (to_handle != nullptr) {
            int32_t kind = 0;
            void* handler = nullptr;
            uint32_t private_size = 0;
            const char* base = nullptr;
            id = to_handle(view, name, &kind, &handler, &private_size, &base);
        }
    }
    if (id == 0) {
        if (view->flags_b & PELU_VIEW_B_PARSING) {
            id = create_svgml_name_n(view, text, length);
            if (id == 0) return PELU_ERR_INVALID;
        } else {
            // Outside of parsing an unknown name is looked up but not created. It is stored as
            // 0xFFFF and the call still succeeds, so callers have to test the value and not just
            // the return code.
            id = find_svgml_name(view, name);
            if (!is_valid_svgml_name(id)) id = k_type_unknown;
        }
    }
    uint16_t v = static_cast<uint16_t>(id);
    return prv_store(destination, destination_size, &v, 2);
}

uint32_t get_typehandle_by_name(PELUview* view, const char* name) {
    uint16_t v = 0;
    // A failed parse, which includes a null view, gives the same unknown handle as a name that
    // does not exist.
    if (name == nullptr || parse_typehandle_value(view, name, std::strlen(name), &v, 2, 0) != 0) return k_type_unknown;
    return v;
}

const char* get_svgml_name_or_type_string(PELUview* view, uint32_t id) {
    // Returns an empty string and never null on every path, so the print functions can append the
    // result directly.
    if (id == 0 || id == k_type_unknown || view == nullptr) return "";
    if (id >= k_type_handle_first && id <= k_type_handle_last) {
        PELUtypeHandleToTypeCallback to_type = glueGetTypeHandleToTypeCallback(view->glue);
        if (to_type == nullptr) return "";
        int32_t kind = 0;
        void* handler = nullptr;
        uint32_t private_size = 0;
        const char* base = nullptr;
        const char* name = to_type(view, id, &kind, &handler, &private_size, &base);
        return name != nullptr ? name : "";
    }
    const char* name = get_svgml_name_string(view, id);
    return name != nullptr ? name : "";
}

int32_t EVENTSET_SET(uint32_t* set, uint32_t code) {
    if (set == nullptr) return PELU_ERR_INVALID;
    // Code 0 is no event but the request to empty the set.
    if (code == 0) {
        *set = 0;
        return 0;
    }
    if (code > k_event_max) {
        glueReportError(PELU_ERR_INVALID, "EVENTSET_SET", 50);
        return PELU_ERR_INVALID;
    }
    // Tested before the check for a full set, so adding a code that a full set already holds
    // succeeds.
    if (eventset_contains(*set, code)) return 0;
    uint32_t slot = 0;
    while (slot < k_eventset_slots && (*set >> (6 * slot) & 0x3F) != 0 && (*set >> (6 * slot) & 0x3F) < code) slot++;
    // The slots fill from the bottom, so a used fifth slot means a full set. Past this point that
    // slot is empty, and moving the upper codes by one slot loses nothing.
    if ((*set >> 24 & 0x3F) != 0) return PELU_ERR_INVALID;  // five codes already
    uint32_t low_mask = (1u << (6 * slot)) - 1;
    uint32_t high = (*set & ~low_mask & 0x3FFFFFFFu) << 6;
    *set = (*set & low_mask) | code << (6 * slot) | (high & 0x3FFFFFFFu);
    return 0;
}

int32_t eventset_contains(uint32_t set, uint32_t code) {
    // Asking for code 0 asks whether the set is empty. Without this case the loop would find an
    // unused slot and answer yes for nearly every set.
    if (code == 0) return set == 0;
    if (code > k_event_max) return 0;
    for (uint32_t slot = 0; slot < k_eventset_slots; slot++) {
        if ((set >> (6 * slot) & 0x3F) == code) return 1;
    }
    return 0;
}

void eventset_iterate_begin(PELUeventsetIterator* iterator, uint32_t set) { iterator->rest = set; }

uint32_t eventset_iterate_next(PELUeventsetIterator* iterator) {
    // Takes the lowest slot and shifts the rest down. The slots have no gaps, so the first 0 is
    // the end of the set.
    uint32_t code = iterator->rest & 0x3F;
    iterator->rest >>= 6;
    return code;
}

namespace {
float prv_bezier(float t, float a, float b) {
    float u = 1.0f - t;
    // One coordinate of a cubic curve that runs from 0 to 1, where a and b are the inner control
    // values. The term for the start point is zero and is left out.
    return 3.0f * u * u * t * a + 3.0f * u * t * t * b + t * t * t;
}
float prv_solve_bezier(float x1, float y1, float x2, float y2, float g) {
    float lo = 0.0f, hi = 1.0f, t = 0.5f;
    // Halves the interval until the curve's x is within 0.0001 of g, with at most 64 steps. This
    // relies on x rising with t, which holds while x1 and x2 lie between 0 and 1.
    for (int i = 0; i < 64 && std::fabs(prv_bezier(t, x1, x2) - g) > 0.0001f; i++) {
        if (prv_bezier(t, x1, x2) < g)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2.0f;
    }
    // The t found for x is now used for y. With the points 0, 0, 1, 1 and g = 0.5 the first guess
    // t = 0.5 already fits and gives 0.5.
    return prv_bezier(t, y1, y2);
}
}  // namespace

int32_t get_easing_progress(int64_t now, int64_t begin, int64_t duration, const int16_t easing[4]) {
    // Keeps the division below from dividing by zero; an animation without a duration reports no
    // progress.
    if (duration == 0) return 0;
    float g = static_cast<float>(now - begin) / static_cast<float>(duration);
    // Without a curve the progress is linear and is not clamped: 250 of 1000 gives 16384, and 2000
    // of 1000 gives 131072. The first value alone decides whether the curve counts as undefined.
    if (easing == nullptr || static_cast<uint16_t>(easing[0]) == 0x8000) return static_cast<int32_t>(g * 65536.0f);
    // Near and beyond the ends the exact limits are returned, so a finished animation lands on
    // 0x10000 and not on the solver's approximation. In between, the result follows the curve's y
    // and may leave that range.
    if (g < 0.0001f) return 0;
    if (g > 0.9999f) return 0x10000;
    float y = prv_solve_bezier(easing[0] / 256.0f, easing[1] / 256.0f, easing[2] / 256.0f, easing[3] / 256.0f, g);
    return static_cast<int32_t>(y * 65536.0f);
}

float get_cubic_bezier_progress(float x1, float y1, float x2, float y2, float progress) {
    // Uses the same cut-offs and the same solver as get_easing_progress, but takes and returns
    // plain floats with 1.0 as the end.
    if (progress < 0.0001f) return 0.0f;
    if (progress > 0.9999f) return 1.0f;
    return prv_solve_bezier(x1, y1, x2, y2, progress);
}
