/*
 * Converts JavaScript call arguments into native fields, driven by an array of descriptors.
 * plumo_args_parse takes the descriptors in order and uses each one's kind to index two parallel
 * tables: a checker that accepts the value or names the expected type, then a converter that
 * writes to the descriptor's destination or gives a reason for refusing. Colour arguments go
 * through plumo_color_from_value, which takes numbers as raw bits and sends text to
 * plumo_color_parse with its two name tables and hex forms. The tables are constant and no state
 * is kept between calls, so results live only in the destinations and the returned value.
 */
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/plumo_api_util_args.cpp";
static constexpr char kOutOfBounds[] = "Value out of bounds for native type";
static constexpr char kColourName[] = "String ('color name' or '#hex') or Number";

// The byte order of colour depends on the table holding the row: kNamed is ready to use, while
// kPalette has red and blue exchanged and no alpha.
struct tNamedColour {
    const char* name;
    uint32_t colour;
};

// CSS named colours (0xAARRGGBB), then the three markers.
static const tNamedColour kNamed[] = {
    {"aliceblue", 0xFFF0F8FF},
    {"antiquewhite", 0xFFFAEBD7},
    {"aqua", 0xFF00FFFF},
    {"aquamarine", 0xFF7FFFD4},
    {"azure", 0xFFF0FFFF},
    {"beige", 0xFFF5F5DC},
    {"bisque", 0xFFFFE4C4},
    {"black", 0xFF000000},
    {"blanchedalmond", 0xFFFFEBCD},
    {"blue", 0xFF0000FF},
    {"blueviolet", 0xFF8A2BE2},
    {"brown", 0xFFA52A2A},
    {"burlywood", 0xFFDEB887},
    {"cadetblue", 0xFF5F9EA0},
    {"chartreuse", 0xFF7FFF00},
    {"chocolate", 0xFFD2691E},
    {"coral", 0xFFFF7F50},
    {"cornflowerblue", 0xFF6495ED},
    {"cornsilk", 0xFFFFF8DC},
    {"crimson", 0xFFDC143C},
    {"cyan", 0xFF00FFFF},
    {"darkblue", 0xFF00008B},
    {"darkcyan", 0xFF008B8B},
    {"darkgoldenrod", 0xFFB8860B},
    {"darkgray", 0xFFA9A9A9},
    {"darkgreen", 0xFF006400},
    {"darkgrey", 0xFFA9A9A9},
    {"darkkhaki", 0xFFBDB76B},
    {"darkmagenta", 0xFF8B008B},
    {"darkolivegreen", 0xFF556B2F},
    {"darkorange", 0xFFFF8C00},
    {"darkorchid", 0xFF9932CC},
    {"darkred", 0xFF8B0000},
    {"darksalmon", 0xFFE9967A},
    {"darkseagreen", 0xFF8FBC8F},
    {"darkslateblue", 0xFF483D8B},
    {"darkslategray", 0xFF2F4F4F},
    {"darkslategrey", 0xFF2F4F4F},
    {"darkturquoise", 0xFF00CED1},
    {"darkviolet", 0xFF9400D3},
    {"deeppink", 0xFFFF1493},
    {"deepskyblue", 0xFF00BFFF},
    {"dimgray", 0xFF696969},
    {"dimgrey", 0xFF696969},
    {"dodgerblue", 0xFF1E90FF},
    {"firebrick", 0xFFB22222},
    {"floralwhite", 0xFFFFFAF0},
    {"forestgreen", 0xFF228B22},
    {"fuchsia", 0xFFFF00FF},
    {"gainsboro", 0xFFDCDCDC},
    {"ghostwhite", 0xFFF8F8FF},
    {"gold", 0xFFFFD700},
    {"goldenrod", 0xFFDAA520},
    {"gray", 0xFF808080},
    {"green", 0xFF008000},
    {"greenyellow", 0xFFADFF2F},
    {"grey", 0xFF808080},
    {"honeydew", 0xFFF0FFF0},
    {"hotpink", 0xFFFF69B4},
    {"indianred", 0xFFCD5C5C},
    {"indigo", 0xFF4B0082},
    {"ivory", 0xFFFFFFF0},
    {"khaki", 0xFFF0E68C},
    {"lavender", 0xFFE6E6FA},
    {"lavenderblush", 0xFFFFF0F5},
    {"lawngreen", 0xFF7CFC00},
    {"lemonchiffon", 0xFFFFFACD},
    {"lightblue", 0xFFADD8E6},
    {"lightcoral", 0xFFF08080},
    {"lightcyan", 0xFFE0FFFF},
    {"lightgoldenrodyellow", 0xFFFAFAD2},
    {"lightgray", 0xFFD3D3D3},
    {"lightgreen", 0xFF90EE90},
    {"lightgrey", 0xFFD3D3D3},
    {"lightpink", 0xFFFFB6C1},
    {"lightsalmon", 0xFFFFA07A},
    {"lightseagreen", 0xFF20B2AA},
    {"lightskyblue", 0xFF87CEFA},
    {"lightslategray", 0xFF778899},
    {"lightslategrey", 0xFF778899},
    {"lightsteelblue", 0xFFB0C4DE},
    {"lightyellow", 0xFFFFFFE0},
    {"lime", 0xFF00FF00},
    {"limegreen", 0xFF32CD32},
    {"linen", 0xFFFAF0E6},
    {"magenta", 0xFFFF00FF},
    {"maroon", 0xFF800000},
    {"mediumaquamarine", 0xFF66CDAA},
    {"mediumblue", 0xFF0000CD},
    {"mediumorchid", 0xFFBA55D3},
    {"mediumpurple", 0xFF9370DB},
    {"mediumseagreen", 0xFF3CB371},
    {"mediumslateblue", 0xFF7B68EE},
    {"mediumspringgreen", 0xFF00FA9A},
    {"mediumturquoise", 0xFF48D1CC},
    {"mediumvioletred", 0xFFC71585},
    {"midnightblue", 0xFF191970},
    {"mintcream", 0xFFF5FFFA},
    {"mistyrose", 0xFFFFE4E1},
    {"moccasin", 0xFFFFE4B5},
    {"navajowhite", 0xFFFFDEAD},
    {"navy", 0xFF000080},
    {"oldlace", 0xFFFDF5E6},
    {"olive", 0xFF808000},
    {"olivedrab", 0xFF6B8E23},
    {"orange", 0xFFFFA500},
    {"orangered", 0xFFFF4500},
    {"orchid", 0xFFDA70D6},
    {"palegoldenrod", 0xFFEEE8AA},
    {"palegreen", 0xFF98FB98},
    {"paleturquoise", 0xFFAFEEEE},
    {"palevioletred", 0xFFDB7093},
    {"papayawhip", 0xFFFFEFD5},
    {"peachpuff", 0xFFFFDAB9},
    {"peru", 0xFFCD853F},
    {"pink", 0xFFFFC0CB},
    {"plum", 0xFFDDA0DD},
    {"powderblue", 0xFFB0E0E6},
    {"purple", 0xFF800080},
    {"rebeccapurple", 0xFF663399},
    {"red", 0xFFFF0000},
    {"rosybrown", 0xFFBC8F8F},
    {"royalblue", 0xFF4169E1},
    {"saddlebrown", 0xFF8B4513},
    {"salmon", 0xFFFA8072},
    {"sandybrown", 0xFFF4A460},
    {"seagreen", 0xFF2E8B57},
    {"seashell", 0xFFFFF5EE},
    {"sienna", 0xFFA0522D},
    {"silver", 0xFFC0C0C0},
    {"skyblue", 0xFF87CEEB},
    {"slateblue", 0xFF6A5ACD},
    {"slategray", 0xFF708090},
    {"slategrey", 0xFF708090},
    {"snow", 0xFFFFFAFA},
    {"springgreen", 0xFF00FF7F},
    {"steelblue", 0xFF4682B4},
    {"tan", 0xFFD2B48C},
    {"teal", 0xFF008080},
    {"thistle", 0xFFD8BFD8},
    {"tomato", 0xFFFF6347},
    {"turquoise", 0xFF40E0D0},
    {"violet", 0xFFEE82EE},
    {"wheat", 0xFFF5DEB3},
    {"white", 0xFFFFFFFF},
    {"whitesmoke", 0xFFF5F5F5},
    {"yellow", 0xFFFFFF00},
    {"yellowgreen", 0xFF9ACD32},
    {"transparent", 0x00000000},
    {"clear", 0x00000000},
    {"inherit", kPlumoColorInherit},
};

// The device palette, stored 0x00BBGGRR.
#define QX_BGR(rgb) ((((rgb)&0xFF) << 16) | ((rgb)&0xFF00) | (((rgb) >> 16) & 0xFF))
// QX_BGR lets the rows be written as ordinary RGB: 0x4D86FF is stored as 0x00FF864D.
// plumo_color_parse reverses this, so a row added without the macro would come out with red and
// blue exchanged.
static const tNamedColour kPalette[] = {
    {"device-blue", QX_BGR(0x4D86FF)},
    {"device-blue-sec", QX_BGR(0x355DB2)},
    {"device-cyan", QX_BGR(0x15B9ED)},
    {"device-cyan-sec", QX_BGR(0x0E81A6)},
    {"device-fuchsia", QX_BGR(0xE645BB)},
    {"device-fuchsia-sec", QX_BGR(0xA03082)},
    {"device-green", QX_BGR(0x2CB574)},
    {"device-green-sec", QX_BGR(0x1E7F51)},
    {"device-lavender", QX_BGR(0x8173FF)},
    {"device-lavender-sec", QX_BGR(0x5A50B3)},
    {"device-lime", QX_BGR(0x72B314)},
    {"device-lime-sec", QX_BGR(0x72B314)},
    {"device-magenta", QX_BGR(0xF1247C)},
    {"device-magenta-sec", QX_BGR(0xA81956)},
    {"device-orange", QX_BGR(0xFF752D)},
    {"device-orange-sec", QX_BGR(0xB2511F)},
    {"device-pink", QX_BGR(0xFF78B7)},
    {"device-pink-sec", QX_BGR(0x660000)},
    {"device-purple", QX_BGR(0xC658FB)},
    {"device-purple-sec", QX_BGR(0x8A3DB0)},
    {"device-red", QX_BGR(0xFA4D61)},
    {"device-red-sec", QX_BGR(0xAE3543)},
    {"device-teal", QX_BGR(0x00B0B9)},
    {"device-teal-sec", QX_BGR(0x007A81)},
    {"device-white", QX_BGR(0xFFFFFF)},
    {"device-white-sec", QX_BGR(0x505050)},
    {"device-yellow", QX_BGR(0xF0A500)},
    {"device-yellow-sec", QX_BGR(0xA77300)},
    {"qx-aqua", QX_BGR(0x3BF7DE)},
    {"qx-black", QX_BGR(0x000000)},
    {"qx-blue", QX_BGR(0x4D86FF)},
    {"qx-cerulean", QX_BGR(0x8080FF)},
    {"qx-cyan", QX_BGR(0x15B9ED)},
    {"qx-dark-gray", QX_BGR(0x505050)},
    {"qx-extra-dark-gray", QX_BGR(0x303030)},
    {"qx-gray", QX_BGR(0x808080)},
    {"qx-green", QX_BGR(0x2CB574)},
    {"qx-green-press", QX_BGR(0x134022)},
    {"qx-indigo", QX_BGR(0x5B4CFF)},
    {"qx-lavender", QX_BGR(0x8173FF)},
    {"qx-light-gray", QX_BGR(0xA0A0A0)},
    {"qx-lime", QX_BGR(0x72B314)},
    {"qx-magenta", QX_BGR(0xF1247C)},
    {"qx-medium-gray", QX_BGR(0x808080)},
    {"qx-mint", QX_BGR(0x5BE37D)},
    {"qx-orange", QX_BGR(0xFF752D)},
    {"qx-peach", QX_BGR(0xFFCC33)},
    {"qx-pink", QX_BGR(0xFF78B7)},
    {"qx-plum", QX_BGR(0xA51E7C)},
    {"qx-purple", QX_BGR(0xC658FB)},
    {"qx-red", QX_BGR(0xFA4D61)},
    {"qx-slate", QX_BGR(0x7090B5)},
    {"qx-slate-press", QX_BGR(0x1B2C40)},
    {"qx-violet", QX_BGR(0xD828B8)},
    {"qx-white", QX_BGR(0xFFFFFF)},
    {"qx-yellow", QX_BGR(0xF0A500)},
    {"qx-yellow-press", QX_BGR(0x394003)},
};
#undef QX_BGR

// Returns 0 to 15, or -1 for any other character, so callers must test the sign before using the
// digit.
static int prv_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Produces 0xAARRGGBB from a listed name or a hex form. Names are matched exactly, including case,
// so "Red" falls through to the hex test and is refused. On false the output is left untouched.
bool plumo_color_parse(const char* text, uint32_t* colour) {
    if (text == nullptr || colour == nullptr) {
        return false;
    }
    for (const tNamedColour& c : kNamed) {
        if (strcmp(c.name, text) == 0) {
            *colour = c.colour;
            return true;
        }
    }
    for (const tNamedColour& c : kPalette) {
        if (strcmp(c.name, text) == 0) {
            // Exchanges red and blue back and adds full alpha, since the palette stores none:
            // 0x00FF864D becomes 0xFF4D86FF.
            uint32_t bgr = c.colour;
            *colour = 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
            return true;
        }
    }
    size_t n = strlen(text);
    // The lengths include the '#', giving the forms #RGB, #RGBA, #RRGGBB and #RRGGBBAA. An empty
    // text is refused by the first test because its first character is the terminator. The length
    // limit also keeps the digit loop within the eight slots of d.
    if (text[0] != '#' || (n != 4 && n != 5 && n != 7 && n != 9)) {
        return false;
    }
    int d[8] = {};
    for (size_t i = 1; i < n; ++i) {
        d[i - 1] = prv_hex(text[i]);
        if (d[i - 1] < 0) {
            return false;
        }
    }
    // Alpha stays opaque unless the text carries its own. An alpha of zero discards the other
    // channels, so "#ff000000" gives 0, the same result as "transparent".
    uint32_t r, g, b, a = 0xFF;
    // A short digit is doubled by multiplying by 17: 0x8 becomes 136, which is 0x88, and 0xF
    // becomes 255. So "#f80" gives 0xFFFF8800.
    if (n == 4 || n == 5) {
        r = d[0] * 17u;
        g = d[1] * 17u;
        b = d[2] * 17u;
        if (n == 5) {
            a = d[3] * 17u;
        }
    } else {
        r = d[0] * 16u + d[1];
        g = d[2] * 16u + d[3];
        b = d[4] * 16u + d[5];
        // Alpha comes last in the text but ends up in the top byte: "#11223380" gives 0x80112233.
        if (n == 9) {
            a = d[6] * 16u + d[7];
        }
    }
    *colour = a == 0 ? 0 : (a << 24) | (r << 16) | (g << 8) | b;
    return true;
}

// A number is used directly as colour bits, with no alpha added; a string must be one that
// plumo_color_parse accepts. Other types return false, as do unusable numbers and texts, and the
// output is then unchanged.
bool plumo_color_from_value(tQxJsValue value, uint32_t* colour) {
    if (Qx_JsEngine_IsNumber(value)) {
        double d = Qx_JsEngine_GetNumber(value);
        // Converting a double outside the int64 range is undefined in C++, so such values are
        // refused first. The upper test uses >= because 2^63 itself does not fit, while -2^63
        // does. What passes loses its fraction and keeps its low 32 bits: -1 becomes 0xFFFFFFFF
        // and 4294967296 becomes 0.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
            return false;
        }
        *colour = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
        return true;
    }
    if (Qx_JsEngine_IsString(value)) {
        // The buffer starts zeroed and the copy is limited to 49 bytes, so the last byte remains
        // as the terminator. Longer strings are refused rather than cut, since a cut text could
        // match something the caller did not write.
        char text[50] = {};
        if (Qx_JsEngine_StringSize(value) > sizeof(text) - 1) {
            return false;
        }
        Qx_JsEngine_StringCopy(value, text, sizeof(text) - 1);
        return plumo_color_parse(text, colour);
    }
    return false;
}

// Alpha is dropped: 0x80FF0000 gives "#FF0000". The mask keeps the output to six digits, which
// with the '#' and the terminator exactly fill the eight bytes.
tQxJsValue plumo_color_to_string(uint32_t colour) {
    char text[8];
    snprintf(text, sizeof(text), "#%06X", colour & 0xFFFFFFu);
    return Qx_JsEngine_StringZ(text);
}

// ---- checkers: null when accepted, else the expected type's name ----

typedef const char* (*tChecker)(tQxJsValue value);
// Converters: null on success, else the reason.
typedef const char* (*tConverter)(tQxJsValue value, const tPlumoArgDesc* desc);

static const char* prv_check_number(tQxJsValue v) { return Qx_JsEngine_IsNumber(v) ? nullptr : "Number"; }
// Used for kinds whose converter takes whatever value arrives, so no type error is raised for
// them.
static const char* prv_check_any(tQxJsValue) { return nullptr; }
// Looks at the type only. A string that is no valid colour passes here and is refused by
// prv_convert_colour, which leads to a value error instead of a type error.
static const char* prv_check_colour(tQxJsValue v) {
    return Qx_JsEngine_IsNumber(v) || Qx_JsEngine_IsString(v) ? nullptr : kColourName;
}
// Undefined is accepted too, and prv_convert_value then stores it, so the native side must be
// ready for a value that cannot be called.
static const char* prv_check_function(tQxJsValue v) {
    return Qx_JsEngine_IsFunction(v) || Qx_JsEngine_IsUndefined(v) ? nullptr : "Function";
}
// Unlike the string converters, this kind does no conversion to text: a number is refused, while
// undefined passes through to the destination.
static const char* prv_check_string(tQxJsValue v) {
    return Qx_JsEngine_IsString(v) || Qx_JsEngine_IsUndefined(v) ? nullptr : "String";
}

// Inclusive bounds of the numeric kinds; the largest u64 and i64 bounds round up
// to 2^64 and 2^63, which are themselves out of bounds.
static const double kLow[9] = {0, 0, 0, 0, -128, -32768, -2147483648.0, -9223372036854775808.0, -INFINITY};
// Both tables are indexed by kind, so their order must follow the kind values: uint8 to uint64,
// int8 to int64, then double.
static const double kHigh[9] = {
    255, 65535, 4294967295.0, 18446744073709551615.0, 127, 32767, 2147483647.0, 9223372036854775807.0, INFINITY};

// The lower bound is tested on the raw value and the upper bound on the rounded one. For uint8,
// 255.4 rounds to 255 and is accepted, 255.5 rounds to 256 and is refused, and -0.4 is refused
// before rounding. The destination is written only on success.
static const char* prv_convert_number(tQxJsValue v, const tPlumoArgDesc* desc) {
    double d = Qx_JsEngine_GetNumber(v);
    int32_t k = desc->kind;
    // NaN needs its own test because every comparison with it is false and it would otherwise pass
    // the bounds.
    if (std::isnan(d) || d < kLow[k]) {
        return kOutOfBounds;
    }
    // Doubles leave before rounding and keep their fraction. Infinities are accepted for this
    // kind, since -INFINITY is not below its own bound.
    if (k == kqx_plumo_arg_double) {
        *static_cast<double*>(desc->destination) = d;
        return nullptr;
    }
    double r = std::round(d);  // halves away from zero
    // With a plain > the value 2^63 would pass as an int64 and 2^64 as a uint64, and the casts
    // below would be undefined.
    bool over = (k == kqx_plumo_arg_uint64 || k == kqx_plumo_arg_int64) ? r >= kHigh[k] : r > kHigh[k];
    if (over) {
        return kOutOfBounds;
    }
    // The width written must match the field behind the destination. By now r is a whole number
    // within the range of its type, so each cast is exact.
    switch (k) {
        case kqx_plumo_arg_uint8: *static_cast<uint8_t*>(desc->destination) = static_cast<uint8_t>(r); break;
        case kqx_plumo_arg_uint16: *static_cast<uint16_t*>(desc->destination) = static_cast<uint16_t>(r); break;
        case kqx_plumo_arg_uint32: *static_cast<uint32_t*>(desc->destination) = static_cast<uint32_t>(r); break;
        case kqx_plumo_arg_uint64: *static_cast<uint64_t*>(desc->destination) = static_cast<uint64_t>(r); break;
        case kqx_plumo_arg_int8: *static_cast<int8_t*>(desc->destination) = static_cast<int8_t>(r); break;
        case kqx_plumo_arg_int16: *static_cast<int16_t*>(desc->destination) = static_cast<int16_t>(r); break;
        case kqx_plumo_arg_int32: *static_cast<int32_t*>(desc->destination) = static_cast<int32_t>(r); break;
        default: *static_cast<int64_t*>(desc->destination) = static_cast<int64_t>(r); break;
    }
    return nullptr;
}

// Writes one byte holding exactly 0 or 1.
static const char* prv_convert_boolean(tQxJsValue v, const tPlumoArgDesc* desc) {
    *static_cast<uint8_t*>(desc->destination) = Qx_JsEngine_GetBoolean(v) ? 1 : 0;
    return nullptr;
}

// The value's string form as a new string value (an error value when it throws).
static tQxJsValue prv_string_form(tQxJsValue v) {
    // Both branches hand back a value that the caller must release, so callers need not know
    // whether a conversion took place.
    return Qx_JsEngine_IsString(v) ? Qx_JsEngine_Copy(v) : Qx_JsEngine_ToString(v);
}

// The extra field is the longest text accepted, without its terminator, so the destination needs
// extra + 1 bytes. With extra 8, an eight-byte text puts its terminator at out[8]; a nine-byte
// text is not cut but leaves the buffer empty. A failed conversion to text also leaves it empty,
// and neither case is reported as an error.
static const char* prv_convert_string_buffer(tQxJsValue v, const tPlumoArgDesc* desc) {
    char* out = static_cast<char*>(desc->destination);
    uint32_t capacity = static_cast<uint32_t>(desc->extra);
    out[0] = '\0';
    tQxJsValue s = prv_string_form(v);
    if (!Qx_JsEngine_IsError(s) && Qx_JsEngine_StringSize(s) <= capacity) {
        uint32_t n = Qx_JsEngine_StringCopy(s, out, capacity);
        out[n] = '\0';
    }
    Qx_JsEngine_Release(s);
    return nullptr;
}

// The destination receives a duplicate made by plumo_string_dup, which the caller then owns;
// prv_convert_enum shows the matching release through Qx_Plumoport_Free.
static const char* prv_convert_string_alloc(tQxJsValue v, const tPlumoArgDesc* desc) {
    tQxJsValue s = prv_string_form(v);
    if (Qx_JsEngine_IsError(s)) {
        // The error value is released before it is replaced, so the one release after the
        // duplication covers whichever value s holds.
        Qx_JsEngine_Release(s);
        s = Qx_JsEngine_StringZ("");
    }
    *static_cast<char**>(desc->destination) = plumo_string_dup(s);
    Qx_JsEngine_Release(s);
    return nullptr;
}

// Here extra carries the address of a row array that must end with a row whose text is null. That
// last row's value is also the fallback, so an unknown text is stored as the fallback byte and not
// reported.
static const char* prv_convert_enum(tQxJsValue v, const tPlumoArgDesc* desc) {
    const tPlumoEnumRow* rows = reinterpret_cast<const tPlumoEnumRow*>(static_cast<uintptr_t>(desc->extra));
    tQxJsValue s = prv_string_form(v);
    char* text = Qx_JsEngine_IsError(s) ? nullptr : plumo_string_dup(s);
    Qx_JsEngine_Release(s);
    const tPlumoEnumRow* row = rows;
    // When no text could be obtained, the strcmp is skipped and the walk runs to the closing row.
    // With duplicate texts the first row wins.
    while (row->text != nullptr && (text == nullptr || strcmp(row->text, text) != 0)) {
        ++row;
    }
    *static_cast<uint8_t*>(desc->destination) = row->value;
    Qx_Plumoport_Free(text);
    return nullptr;
}

// Exchanges red and blue for the native field and keeps alpha and green in place: 0xFF4D86FF is
// stored as 0xFFFF864D. A number without alpha bits stays that way, so 0xFF0000 is stored as
// 0x000000FF.
static const char* prv_convert_colour(tQxJsValue v, const tPlumoArgDesc* desc) {
    uint32_t c = 0;
    if (!plumo_color_from_value(v, &c)) {
        return "Expecting String ('color name' or '#hex') or Number";
    }
    *static_cast<uint32_t*>(desc->destination) = (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
    return nullptr;
}

struct tNamedByte {
    const char* name;
    uint8_t value;
};

// Kinds 14 to 17: one of the listed names (as the engine holds them) or the
// empty string; anything else leaves the destination alone.
static void prv_convert_named(tQxJsValue v, const tPlumoArgDesc* desc, const tNamedByte* names, uint32_t count) {
    // Skipping the write is no error, as the four callers return null regardless. The caller must
    // therefore set a default in the destination before parsing.
    if (!Qx_JsEngine_IsString(v)) {
        return;
    }
    if (Qx_JsEngine_StringSize(v) == 0) {
        *static_cast<uint8_t*>(desc->destination) = 0x80;
        return;
    }
    // The comparison uses the engine's text for the name id, so a string without an id counts as
    // no match.
    uint32_t id = Qx_JsEngine_NameId(v);
    if (id == kQxJsNameNone) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (strcmp(Qx_JsEngine_NameText(id), names[i].name) == 0) {
            *static_cast<uint8_t*>(desc->destination) = names[i].value;
            return;
        }
    }
}

// This and the next three converters differ only in their lists. The count passed along is a
// literal and must change with the number of rows, or a row is missed or memory past the list is
// read.
static const char* prv_convert_display(tQxJsValue v, const tPlumoArgDesc* desc) {
    static const tNamedByte k[] = {{"none", 0xE0}, {"inline", 2}, {"inherit", 0x80}};
    prv_convert_named(v, desc, k, 3);
    return nullptr;
}
static const char* prv_convert_font_weight(tQxJsValue v, const tPlumoArgDesc* desc) {
    static const tNamedByte k[] = {{"regular", 76}, {"bold", 77}, {"light", 78}, {"inherit", 0x80}};
    prv_convert_named(v, desc, k, 4);
    return nullptr;
}
static const char* prv_convert_text_decoration(tQxJsValue v, const tPlumoArgDesc* desc) {
    static const tNamedByte k[] = {{"none", 0xE0}, {"underline", 0x4F}, {"inherit", 0x80}};
    prv_convert_named(v, desc, k, 3);
    return nullptr;
}
static const char* prv_convert_visibility(tQxJsValue v, const tPlumoArgDesc* desc) {
    static const tNamedByte k[] = {{"hidden", 0}, {"visible", 1}, {"inherit", 0x80}};
    prv_convert_named(v, desc, k, 3);
    return nullptr;
}

// Out-of-range input is corrected and logged instead of refused, infinities included: 40 with
// bounds 0 and 32 gives 32. The result is always within the bounds, which the callers rely on for
// their integer casts.
static double prv_clamp(double d, double low, double high) {
    if (std::isnan(d)) {
        return low;  // no number: the lower bound, which every native field can hold
    }
    if (d < low) {
        plumo_log(1, "Value too small, clamping");
        return low;
    }
    if (d > high) {
        plumo_log(1, "Value too large, clamping");
        return high;
    }
    return d;
}

// Stores the fraction in units of 1/256, cut toward zero: 0.5 gives 128 and 0.999 gives 255. The
// value 1.0 gives 256, which is why the field is wider than a byte.
static const char* prv_convert_unit_fraction(tQxJsValue v, const tPlumoArgDesc* desc) {
    float f = static_cast<float>(prv_clamp(Qx_JsEngine_GetNumber(v), 0.0, 1.0));
    *static_cast<int16_t*>(desc->destination) = static_cast<int16_t>(f * 256.0f);
    return nullptr;
}

// Undefined is stored as the bit pattern 0x8000, the unset marker. Other values that are not
// numbers count as 0, and large numbers wrap instead of being refused.
static const char* prv_convert_int16_or_unset(tQxJsValue v, const tPlumoArgDesc* desc) {
    int16_t* out = static_cast<int16_t*>(desc->destination);
    if (Qx_JsEngine_IsUndefined(v)) {
        *out = static_cast<int16_t>(0x8000);
        return nullptr;
    }
    double d = Qx_JsEngine_IsNumber(v) ? Qx_JsEngine_GetNumber(v) : 0.0;
    // Infinity must go before the fmod below, which would turn it into NaN, and casting NaN to an
    // integer is undefined.
    if (!std::isfinite(d)) {
        d = 0.0;
    }
    // The fmod brings even huge values within the integer range before the cast, and the mask then
    // keeps the low 16 bits. So 65537.4 gives 1, 40000 gives -25536 and -1 stays -1.
    int64_t r = static_cast<int64_t>(std::fmod(std::round(d), 65536.0));
    *out = static_cast<int16_t>(static_cast<uint16_t>(r & 0xFFFF));
    return nullptr;
}

// Clamping comes before the cast because a negative double has no defined uint32 value. The
// fraction is cut, so 7.9 gives 7.
static const char* prv_convert_clamped_0_32(tQxJsValue v, const tPlumoArgDesc* desc) {
    double d = prv_clamp(Qx_JsEngine_GetNumber(v), 0.0, 32.0);
    *static_cast<uint32_t*>(desc->destination) = static_cast<uint32_t>(d);
    return nullptr;
}

// Stores the handle without Qx_JsEngine_Copy, so the destination gains no reference of its own.
// Native code that keeps the value beyond the call must take a copy.
static const char* prv_convert_value(tQxJsValue v, const tPlumoArgDesc* desc) {
    *static_cast<tQxJsValue*>(desc->destination) = v;
    return nullptr;
}

// Entries sit at the index of their kind, in step with kConverters. Kinds 18 and 20 demand a
// number because their converters read one without testing, while kind 19 accepts anything because
// its converter sorts out the types itself. A new kind needs an entry in both tables; an omitted
// trailing one would be a null function pointer.
static const tChecker kCheckers[kqx_plumo_arg_kind_count] = {
    prv_check_number, prv_check_number, prv_check_number, prv_check_number, prv_check_number,   prv_check_number,
    prv_check_number, prv_check_number, prv_check_number, prv_check_any,    prv_check_any,      prv_check_any,
    prv_check_any,    prv_check_colour, prv_check_any,    prv_check_any,    prv_check_any,      prv_check_any,
    prv_check_number, prv_check_any,    prv_check_number, prv_check_any,    prv_check_function, prv_check_string,
};

// The first nine kinds share one converter, which looks at the kind again to choose bounds and
// width. The last three also share one and differ only in their checkers.
static const tConverter kConverters[kqx_plumo_arg_kind_count] = {
    prv_convert_number,        prv_convert_number,          prv_convert_number,
    prv_convert_number,        prv_convert_number,          prv_convert_number,
    prv_convert_number,        prv_convert_number,          prv_convert_number,
    prv_convert_boolean,       prv_convert_string_buffer,   prv_convert_string_alloc,
    prv_convert_enum,          prv_convert_colour,          prv_convert_display,
    prv_convert_font_weight,   prv_convert_text_decoration, prv_convert_visibility,
    prv_convert_unit_fraction, prv_convert_int16_or_unset,  prv_convert_clamped_0_32,
    prv_convert_value,         prv_convert_value,           prv_convert_value,
};

// Returns undefined on success and otherwise the value from the error helper, which the caller
// should pass on. Parsing stops at the first failure, but destinations already filled stay filled,
// including strings allocated by prv_convert_string_alloc. Arguments beyond count are ignored.
tQxJsValue plumo_args_parse(uint32_t argc, const tQxJsValue* args, const tPlumoArgDesc* descs, uint32_t count,
                            bool property_mode) {
    // Property wording suits the assignment of a single value, so the flag has no effect with any
    // other number of descriptors.
    bool property = property_mode && count == 1;
    for (uint32_t i = 0; i < count; ++i) {
        const tPlumoArgDesc* d = &descs[i];
        // The kind indexes two tables of function pointers, so it is checked before either is
        // used.
        Qx_Plumoport_Assert(d->kind >= 0 && d->kind < kqx_plumo_arg_kind_count, "kind < 24", kQxSource, __LINE__);
        if (argc < i + 1) {
            // A missing optional argument ends the parse successfully, and its destination and all
            // later ones keep their earlier contents. With one argument and three descriptors, the
            // second being optional, only the first is written and the third is not examined. An
            // undefined passed explicitly does not count as missing: it goes to the checker, and a
            // number kind refuses it.
            if (d->optional != 0) {
                return Qx_JsEngine_Undefined();
            }
            return plumo_error_not_enough_args();
        }
        const char* type_name = kCheckers[d->kind](args[i]);
        if (type_name != nullptr) {
            if (property) {
                return plumo_error_property_type(args[i], type_name);
            }
            // The position is given only when there are several descriptors, and i is passed
            // counting from zero.
            return count == 1 ? plumo_error_arg_type(type_name) : plumo_error_arg_type_at(i, type_name);
        }
        const char* why = kConverters[d->kind](args[i], d);
        // The type was acceptable here but the value was not, such as 300 for a uint8, so the
        // helpers receive the reason instead of a type name.
        if (why != nullptr) {
            if (property) {
                return plumo_error_property_value(args[i], why);
            }
            return count == 1 ? plumo_throw_invalid_argument(why) : plumo_throw_invalid_argument_at(i, why);
        }
    }
    return Qx_JsEngine_Undefined();
}
