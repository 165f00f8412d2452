// The markup vocabulary tables and their lookups.
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

namespace {

// The special rows "inherit", "none" and "indefinite" hold markers, never a byte.
const tPeluVocabRow k_enum_values[] = {
    {56, "_blank"},
    {54, "_grandparent"},
    {58, "_overlay"},
    {53, "_parent"},
    {51, "_replace"},
    {57, "_reuse"},
    {52, "_self"},
    {55, "_top"},
    {75, "after"},
    {45, "all"},
    {61, "async"},
    {93, "at-load"},
    {91, "at-parse"},
    {92, "at-use"},
    {14, "autotest"},
    {73, "before"},
    {82, "bidi"},
    {67, "bilinear"},
    {77, "bold"},
    {35, "bubbling"},
    {68, "butt"},
    {87, "capitalize"},
    {36, "capturing"},
    {74, "center"},
    {83, "clip"},
    {5, "default"},
    {84, "ellipsis"},
    {72, "end"},
    {32, "false"},
    {44, "fill"},
    {25, "flexible"},
    {27, "flexible-height"},
    {26, "flexible-width"},
    {111, "freeze"},
    {0, "hidden"},
    {13, "import"},
    {32767, "indefinite"},
    {-1073741824, "inherit"},
    {2, "inline"},
    {46, "interior"},
    {12, "javascript"},
    {114, "keep"},
    {22, "landscape"},
    {78, "light"},
    {66, "linear"},
    {85, "lowercase"},
    {80, "lr"},
    {71, "middle"},
    {47, "monitor"},
    {-536870912, "none"},
    {43, "painted"},
    {48, "passthrough"},
    {6, "pointer"},
    {21, "portrait"},
    {65, "radial"},
    {76, "regular"},
    {112, "remove"},
    {113, "restore"},
    {81, "rl"},
    {104, "rotate"},
    {69, "round"},
    {105, "scale"},
    {70, "start"},
    {11, "stylesheet"},
    {62, "sync"},
    {8, "text"},
    {103, "translate"},
    {31, "true"},
    {79, "underline"},
    {86, "uppercase"},
    {1, "visible"},
    {42, "visibleFill"},
    {41, "visiblePainted"},
    {7, "wait"},
};
const tPeluVocabRow k_event_codes[] = {
    {17, "activate"},  {29, "backward"}, {10, "click"},   {25, "collapse"},   {39, "contextmenu"}, {30, "custom"},
    {27, "disable"},   {26, "enable"},   {24, "expand"},  {18, "focusin"},    {19, "focusout"},    {28, "forward"},
    {22, "highlight"}, {2, "keydown"},   {4, "keypress"}, {3, "keyup"},       {35, "load"},        {11, "longtap"},
    {6, "mousedown"},  {5, "mousemove"}, {9, "mouseout"}, {8, "mouseover"},   {7, "mouseup"},      {38, "orientate"},
    {40, "pause"},     {37, "reload"},   {1, "reset"},    {41, "resume"},     {20, "select"},      {23, "unhighlight"},
    {36, "unload"},    {21, "unselect"}, {14, "wheel"},   {12, "wheelbegin"}, {13, "wheelend"},
};
const tPeluVocabRow k_library_event_codes[] = {
    {43, "animationend"},
    {44, "animationiteration"},
    {42, "animationstart"},
    {52, "change"},
    {48, "error"},
    {34, "finish"},
    {61, "getimage"},
    {63, "getmode"},
    {59, "gettext"},
    {57, "getvalue"},
    {0, "null"},
    {51, "paint"},
    {33, "preload"},
    {64, "setdata"},
    {60, "setimage"},
    {62, "setmode"},
    {53, "setposition"},
    {54, "setsize"},
    {55, "setstate"},
    {58, "settext"},
    {56, "setvalue"},
    {49, "signal"},
    {50, "timer"},
};
const tPeluVocabRow k_event_states[] = {
    {25, "collapsed"},   {30, "custom"},   {27, "disabled"},      {26, "enabled"},    {24, "expanded"},
    {22, "highlighted"}, {20, "selected"}, {23, "unhighlighted"}, {21, "unselected"},
};
const tPeluVocabRow k_key_codes[] = {
    {0x4061, "alt+a"},    {0x4062, "alt+b"},     {0x4063, "alt+c"},   {0x401B, "alt+cancel"}, {0x4064, "alt+d"},
    {0x4065, "alt+e"},    {0x4066, "alt+f"},     {0x4FBE, "alt+f1"},  {0x4FBF, "alt+f2"},     {0x4FC0, "alt+f3"},
    {0x4FC1, "alt+f4"},   {0x4FC2, "alt+f5"},    {0x4FC3, "alt+f6"},  {0x4FC4, "alt+f7"},     {0x4FC5, "alt+f8"},
    {0x4067, "alt+g"},    {0x4068, "alt+h"},     {0x4069, "alt+i"},   {0x406A, "alt+j"},      {0x406B, "alt+k"},
    {0x406C, "alt+l"},    {0x406D, "alt+m"},     {0x406E, "alt+n"},   {0x406F, "alt+o"},      {0x4070, "alt+p"},
    {0x4071, "alt+q"},    {0x4072, "alt+r"},     {0x4073, "alt+s"},   {0x4074, "alt+t"},      {0x4075, "alt+u"},
    {0x4076, "alt+v"},    {0x4077, "alt+w"},     {0x4078, "alt+x"},   {0x4079, "alt+y"},      {0x407A, "alt+z"},
    {0x207F, "back"},     {0x0008, "backspace"}, {0x1029, "backtab"}, {0x001B, "cancel"},     {0x4008, "clear"},
    {0x200D, "continue"}, {0x2001, "ctrl+a"},    {0x2002, "ctrl+b"},  {0x2003, "ctrl+c"},     {0x201B, "ctrl+cancel"},
    {0x2004, "ctrl+d"},   {0x2005, "ctrl+e"},    {0x2006, "ctrl+f"},  {0x2FBE, "ctrl+f1"},    {0x2FBF, "ctrl+f2"},
    {0x2FC0, "ctrl+f3"},  {0x2FC1, "ctrl+f4"},   {0x2FC2, "ctrl+f5"}, {0x2FC3, "ctrl+f6"},    {0x2FC4, "ctrl+f7"},
    {0x2FC5, "ctrl+f8"},  {0x2007, "ctrl+g"},    {0x2008, "ctrl+h"},  {0x2009, "ctrl+i"},     {0x200A, "ctrl+j"},
    {0x200B, "ctrl+k"},   {0x200C, "ctrl+l"},    {0x200D, "ctrl+m"},  {0x200E, "ctrl+n"},     {0x200F, "ctrl+o"},
    {0x2010, "ctrl+p"},   {0x2011, "ctrl+q"},    {0x2012, "ctrl+r"},  {0x2013, "ctrl+s"},     {0x2014, "ctrl+t"},
    {0x2015, "ctrl+u"},   {0x2016, "ctrl+v"},    {0x2017, "ctrl+w"},  {0x2018, "ctrl+x"},     {0x2019, "ctrl+y"},
    {0x201A, "ctrl+z"},   {0x007F, "delete"},    {0x0F54, "down"},    {0x0F57, "end"},        {0x000D, "enter"},
    {0x0FBE, "f1"},       {0x0FBF, "f2"},        {0x0FC0, "f3"},      {0x0FC1, "f4"},         {0x0FC2, "f5"},
    {0x0FC3, "f6"},       {0x0FC4, "f7"},        {0x0FC5, "f8"},      {0x0F50, "home"},       {0x0F51, "left"},
    {0x2020, "menu"},     {0x0F56, "next"},      {0x0000, "none"},    {0x0F55, "prior"},      {0x0F53, "right"},
    {0x0020, "select"},   {0x0009, "tab"},       {0x0F52, "up"},
};
const tPeluVocabRow k_colors[] = {
    {0xFFF8F0, "aliceblue"},
    {0xD7EBFA, "antiquewhite"},
    {0xFFFF00, "aqua"},
    {0xD4FF7F, "aquamarine"},
    {0xFFFFF0, "azure"},
    {0xDCF5F5, "beige"},
    {0xC4E4FF, "bisque"},
    {0x000000, "black"},
    {0xCDEBFF, "blanchedalmond"},
    {0xFF0000, "blue"},
    {0xE22B8A, "blueviolet"},
    {0x2A2AA5, "brown"},
    {0x87B8DE, "burlywood"},
    {0xA09E5F, "cadetblue"},
    {0x00FF7F, "chartreuse"},
    {0x1E69D2, "chocolate"},
    {0x507FFF, "coral"},
    {0xED9564, "cornflowerblue"},
    {0xDCF8FF, "cornsilk"},
    {0x3C14DC, "crimson"},
    {0xFFFF00, "cyan"},
    {0x8B0000, "darkblue"},
    {0x8B8B00, "darkcyan"},
    {0x0B86B8, "darkgoldenrod"},
    {0xA9A9A9, "darkgray"},
    {0x006400, "darkgreen"},
    {0xA9A9A9, "darkgrey"},
    {0x6BB7BD, "darkkhaki"},
    {0x8B008B, "darkmagenta"},
    {0x2F6B55, "darkolivegreen"},
    {0x008CFF, "darkorange"},
    {0xCC3299, "darkorchid"},
    {0x00008B, "darkred"},
    {0x7A96E9, "darksalmon"},
    {0x8FBC8F, "darkseagreen"},
    {0x8B3D48, "darkslateblue"},
    {0x4F4F2F, "darkslategray"},
    {0x4F4F2F, "darkslategrey"},
    {0xD1CE00, "darkturquoise"},
    {0xD30094, "darkviolet"},
    {0x9314FF, "deeppink"},
    {0xFFBF00, "deepskyblue"},
    {0x696969, "dimgray"},
    {0x696969, "dimgrey"},
    {0xFF901E, "dodgerblue"},
    {0x2222B2, "firebrick"},
    {0xF0FAFF, "floralwhite"},
    {0x228B22, "forestgreen"},
    {0xFF00FF, "fuchsia"},
    {0xFF000000, "futile"},
    {0xDCDCDC, "gainsboro"},
    {0xFFF8F8, "ghostwhite"},
    {0x00D7FF, "gold"},
    {0x20A5DA, "goldenrod"},
    {0x808080, "gray"},
    {0x008000, "green"},
    {0x2FFFAD, "greenyellow"},
    {0x808080, "grey"},
    {0xF0FFF0, "honeydew"},
    {0xB469FF, "hotpink"},
    {0x5C5CCD, "indianred"},
    {0x82004B, "indigo"},
    {0xC0000000, "inherit"},
    {0xF0FFFF, "ivory"},
    {0x8CE6F0, "khaki"},
    {0xFAE6E6, "lavender"},
    {0xF5F0FF, "lavenderblush"},
    {0x00FC7C, "lawngreen"},
    {0xCDFAFF, "lemonchiffon"},
    {0xE6D8AD, "lightblue"},
    {0x8080F0, "lightcoral"},
    {0xFFFFE0, "lightcyan"},
    {0xD2FAFA, "lightgoldenrodyellow"},
    {0xD3D3D3, "lightgray"},
    {0x90EE90, "lightgreen"},
    {0xD3D3D3, "lightgrey"},
    {0xC1B6FF, "lightpink"},
    {0x7AA0FF, "lightsalmon"},
    {0xAAB220, "lightseagreen"},
    {0xFACE87, "lightskyblue"},
    {0x998877, "lightslategray"},
    {0x998877, "lightslategrey"},
    {0xDEC4B0, "lightsteelblue"},
    {0xE0FFFF, "lightyellow"},
    {0x00FF00, "lime"},
    {0x32CD32, "limegreen"},
    {0xE6F0FA, "linen"},
    {0xFF00FF, "magenta"},
    {0x000080, "maroon"},
    {0xAACD66, "mediumaquamarine"},
    {0xCD0000, "mediumblue"},
    {0xD355BA, "mediumorchid"},
    {0xDB7093, "mediumpurple"},
    {0x71B33C, "mediumseagreen"},
    {0xEE687B, "mediumslateblue"},
    {0x9AFA00, "mediumspringgreen"},
    {0xCCD148, "mediumturquoise"},
    {0x8515C7, "mediumvioletred"},
    {0x701919, "midnightblue"},
    {0xFAFFF5, "mintcream"},
    {0xE1E4FF, "mistyrose"},
    {0xB5E4FF, "moccasin"},
    {0xADDEFF, "navajowhite"},
    {0x800000, "navy"},
    {0xE0000000, "none"},
    {0xE6F5FD, "oldlace"},
    {0x008080, "olive"},
    {0x238E6B, "olivedrab"},
    {0x00A5FF, "orange"},
    {0x0045FF, "orangered"},
    {0xD670DA, "orchid"},
    {0xAAE8EE, "palegoldenrod"},
    {0x98FB98, "palegreen"},
    {0xEEEEAF, "paleturquoise"},
    {0x9370DB, "palevioletred"},
    {0xD5EFFF, "papayawhip"},
    {0xB9DAFF, "peachpuff"},
    {0x3F85CD, "peru"},
    {0xCBC0FF, "pink"},
    {0xDDA0DD, "plum"},
    {0xE6E0B0, "powderblue"},
    {0x800080, "purple"},
    {0x0000FF, "red"},
    {0x8F8FBC, "rosybrown"},
    {0xE16941, "royalblue"},
    {0x13458B, "saddlebrown"},
    {0x7280FA, "salmon"},
    {0x60A4F4, "sandybrown"},
    {0x578B2E, "seagreen"},
    {0xEEF5FF, "seashell"},
    {0x2D52A0, "sienna"},
    {0xC0C0C0, "silver"},
    {0xEBCE87, "skyblue"},
    {0xCD5A6A, "slateblue"},
    {0x908070, "slategray"},
    {0x908070, "slategrey"},
    {0xFAFAFF, "snow"},
    {0x7FFF00, "springgreen"},
    {0xB48246, "steelblue"},
    {0x8CB4D2, "tan"},
    {0x808000, "teal"},
    {0xD8BFD8, "thistle"},
    {0x4763FF, "tomato"},
    {0xD0E040, "turquoise"},
    {0xEE82EE, "violet"},
    {0xB3DEF5, "wheat"},
    {0xFFFFFF, "white"},
    {0xF5F5F5, "whitesmoke"},
    {0x00FFFF, "yellow"},
    {0x32CD9A, "yellowgreen"},
};
const tPeluVocabRow k_palette[] = {
    {0xFF864D, "device-blue"},
    {0xB25D35, "device-blue-sec"},
    {0xEDB915, "device-cyan"},
    {0xA6810E, "device-cyan-sec"},
    {0xBB45E6, "device-fuchsia"},
    {0x8230A0, "device-fuchsia-sec"},
    {0x74B52C, "device-green"},
    {0x517F1E, "device-green-sec"},
    {0xFF7381, "device-lavender"},
    {0xB3505A, "device-lavender-sec"},
    {0x14B372, "device-lime"},
    {0x14B372, "device-lime-sec"},
    {0x7C24F1, "device-magenta"},
    {0x5619A8, "device-magenta-sec"},
    {0x2D75FF, "device-orange"},
    {0x1F51B2, "device-orange-sec"},
    {0xB778FF, "device-pink"},
    {0x000066, "device-pink-sec"},
    {0xFB58C6, "device-purple"},
    {0xB03D8A, "device-purple-sec"},
    {0x614DFA, "device-red"},
    {0x4335AE, "device-red-sec"},
    {0xB9B000, "device-teal"},
    {0x817A00, "device-teal-sec"},
    {0xFFFFFF, "device-white"},
    {0x505050, "device-white-sec"},
    {0x00A5F0, "device-yellow"},
    {0x0073A7, "device-yellow-sec"},
    {0xDEF73B, "qx-aqua"},
    {0x000000, "qx-black"},
    {0xFF864D, "qx-blue"},
    {0xFF8080, "qx-cerulean"},
    {0xEDB915, "qx-cyan"},
    {0x505050, "qx-dark-gray"},
    {0x303030, "qx-extra-dark-gray"},
    {0x808080, "qx-gray"},
    {0x74B52C, "qx-green"},
    {0x224013, "qx-green-press"},
    {0xFF4C5B, "qx-indigo"},
    {0xFF7381, "qx-lavender"},
    {0xA0A0A0, "qx-light-gray"},
    {0x14B372, "qx-lime"},
    {0x7C24F1, "qx-magenta"},
    {0x808080, "qx-medium-gray"},
    {0x7DE35B, "qx-mint"},
    {0x2D75FF, "qx-orange"},
    {0x33CCFF, "qx-peach"},
    {0xB778FF, "qx-pink"},
    {0x7C1EA5, "qx-plum"},
    {0xFB58C6, "qx-purple"},
    {0x614DFA, "qx-red"},
    {0xB59070, "qx-slate"},
    {0x402C1B, "qx-slate-press"},
    {0xB828D8, "qx-violet"},
    {0xFFFFFF, "qx-white"},
    {0x00A5F0, "qx-yellow"},
    {0x034039, "qx-yellow-press"},
};
const tPeluVocabRow k_bitmask_names[] = {
    {0x001, "image-dither"},
    {0x004, "subpixel-position"},
    {0x100, "texture"},
};

// Opposite of each markup event code 0-41; -1 where the code has none.
constexpr int8_t k_opposites[PELU_EVENT_OPPOSITE_LAST + 1] = {
    0,  0,  3,  2,  0,  0,  7,  6,  9,  8,   // 0-9
    0,  0,  13, 12, 0,  -1, -1, 0,  19, 18,  // 10-19
    21, 20, 23, 22, 25, 24, 27, 26, 29, 28,  // 20-29
    0,  -1, -1, 0,  0,  36, 35, 0,  0,  0,   // 30-39
    41, 40,                                  // 40-41
};

template <size_t N>
constexpr tPeluVocabTable prv_table(const tPeluVocabRow (&rows)[N]) {
    return {rows, static_cast<uint32_t>(N)};
}

}  // namespace

const tPeluVocabTable k_svgml_enum_table = prv_table(k_enum_values);
const tPeluVocabTable k_svgml_event_table = prv_table(k_event_codes);
const tPeluVocabTable k_svgml_library_event_table = prv_table(k_library_event_codes);
const tPeluVocabTable k_svgml_event_state_table = prv_table(k_event_states);
const tPeluVocabTable k_svgml_key_table = prv_table(k_key_codes);
const tPeluVocabTable k_svgml_color_table = prv_table(k_colors);
const tPeluVocabTable k_svgml_palette_table = prv_table(k_palette);
const tPeluVocabTable k_svgml_bitmask_table = prv_table(k_bitmask_names);

const tPeluEasingRow k_svgml_easing_presets[] = {
    {0.25f, 0.1f, 0.25f, 1.0f, "ease"},
    {0.42f, 0.0f, 1.0f, 1.0f, "ease-in"},
    {0.42f, 0.0f, 0.58f, 1.0f, "ease-in-out"},
    {0.0f, 0.0f, 0.58f, 1.0f, "ease-out"},
    {0.0f, 0.42f, 1.0f, 0.58f, "ease-out-in"},
    {0.0f, 0.0f, 1.0f, 1.0f, "linear"},
    {0.0f, 0.0f, 0.2f, 1.0f, "qx-ease-in"},
    {0.0f, 0.0f, 0.0f, 1.0f, "qx-ease-in-extreme"},
    {0.0f, 0.0f, 0.667f, 1.0f, "qx-ease-in-light"},
    {0.5f, 0.0f, 0.2f, 1.0f, "qx-ease-in-out"},
    {1.0f, 0.0f, 0.0f, 1.0f, "qx-ease-in-out-extreme"},
    {0.333f, 0.0f, 0.667f, 1.0f, "qx-ease-in-out-light"},
    {0.5f, 0.0f, 0.0f, 1.0f, "qx-ease-out"},
    {1.0f, 0.0f, 1.0f, 1.0f, "qx-ease-out-extreme"},
    {0.333f, 0.0f, 1.0f, 1.0f, "qx-ease-out-light"},
};
const uint32_t k_svgml_easing_preset_count = sizeof(k_svgml_easing_presets) / sizeof(k_svgml_easing_presets[0]);

int32_t search_svgml_records_by_name(const void* records, size_t stride, size_t name_offset, uint32_t count,
                                     const char* text, size_t length) {
    if (records == nullptr || text == nullptr) return -1;
    const uint8_t* base = static_cast<const uint8_t*>(records);
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        const char* name;
        std::memcpy(&name, base + mid * stride + name_offset, sizeof(name));
        // byte order: compare as unsigned, and a row longer than the text sorts after it
        int c = std::strncmp(name, text, length);
        if (c == 0 && name[length] != '\0') c = 1;
        if (c == 0) return static_cast<int32_t>(mid);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

int64_t get_svgml_table_value_n(const tPeluVocabTable& table, const char* text, size_t length, int64_t fallback) {
    int32_t i = search_svgml_records_by_name(table.rows, sizeof(tPeluVocabRow), offsetof(tPeluVocabRow, name),
                                             table.count, text, length);
    return i < 0 ? fallback : table.rows[i].value;
}

int64_t get_svgml_table_value(const tPeluVocabTable& table, const char* text, int64_t fallback) {
    return text == nullptr ? fallback : get_svgml_table_value_n(table, text, std::strlen(text), fallback);
}

const char* get_svgml_table_name(const tPeluVocabTable& table, int64_t value, const char* fallback) {
    for (uint32_t i = 0; i < table.count; i++) {
        if (table.rows[i].value == value) return table.rows[i].name;
    }
    return fallback;
}

int32_t get_svgml_enum_value(const char* name) {
    return static_cast<int32_t>(get_svgml_table_value(k_svgml_enum_table, name, INT32_MIN));
}

uint32_t get_svgml_event_code(const char* name) {
    int64_t v = get_svgml_table_value(k_svgml_event_table, name, -1);
    if (v < 0) v = get_svgml_table_value(k_svgml_library_event_table, name, PELU_VOCAB_UNKNOWN);
    return static_cast<uint32_t>(v);
}

uint32_t get_svgml_event_state(const char* name) {
    return static_cast<uint32_t>(get_svgml_table_value(k_svgml_event_state_table, name, PELU_VOCAB_UNKNOWN));
}

uint16_t get_svgml_key_code(const char* name) {
    if (name == nullptr) return PELU_KEY_UNKNOWN;
    // a bare letter key is its own character
    if (name[0] != '\0' && name[1] == '\0' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
        return static_cast<uint16_t>(name[0]);
    }
    return static_cast<uint16_t>(get_svgml_table_value(k_svgml_key_table, name, PELU_KEY_UNKNOWN));
}

uint32_t get_svgml_color_value(const char* name, size_t length) {
    int64_t v = get_svgml_table_value_n(k_svgml_color_table, name, length, -1);
    if (v < 0) v = get_svgml_table_value_n(k_svgml_palette_table, name, length, PELU_VOCAB_UNKNOWN);
    return static_cast<uint32_t>(v);
}

uint32_t get_svgml_bitmask_value(const char* name, size_t length) {
    for (const tPeluVocabRow& row : k_bitmask_names) {
        if (std::strncmp(row.name, name, length) == 0 && row.name[length] == '\0')
            return static_cast<uint32_t>(row.value);
    }
    return PELU_VOCAB_UNKNOWN;
}

const tPeluEasingRow* get_svgml_easing_preset(const char* name, size_t length) {
    int32_t i = search_svgml_records_by_name(k_svgml_easing_presets, sizeof(tPeluEasingRow),
                                             offsetof(tPeluEasingRow, name), k_svgml_easing_preset_count, name, length);
    return i < 0 ? nullptr : &k_svgml_easing_presets[i];
}

const char* get_svgml_enum_name(int32_t value, const char* fallback) {
    return get_svgml_table_name(k_svgml_enum_table, value, fallback);
}

const char* get_xml_event_name(uint32_t code, const char* fallback) {
    const char* name = get_svgml_table_name(k_svgml_event_table, code, nullptr);
    if (name != nullptr) return name;
    bool library = code == 0 || code == 33 || code == 34 || (code >= 42 && code <= 44) || (code >= 48 && code <= 64);
    return library ? get_svgml_table_name(k_svgml_library_event_table, code, fallback) : fallback;
}

const char* get_svgml_key_name(uint32_t code, const char* fallback) {
    return get_svgml_table_name(k_svgml_key_table, code, fallback);
}

const char* get_svgml_color_name(uint32_t value, const char* fallback) {
    const char* name = get_svgml_table_name(k_svgml_color_table, value, nullptr);
    return name != nullptr ? name : get_svgml_table_name(k_svgml_palette_table, value, fallback);
}

const char* get_svgml_bitmask_name(uint32_t bit, const char* fallback) {
    return get_svgml_table_name(k_svgml_bitmask_table, bit, fallback);
}

uint32_t get_event_opposite(uint32_t code) {
    if (code > PELU_EVENT_OPPOSITE_LAST) {
        glueReportError(22, "get_event_opposite", 255);
        return PELU_VOCAB_UNKNOWN;
    }
    int8_t o = k_opposites[code];
    return o < 0 ? PELU_VOCAB_UNKNOWN : static_cast<uint32_t>(o);
}

bool is_svgml_char_class(uint32_t char_class, int c) {
    switch (char_class) {
        case kpelu_char_space: return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        case kpelu_char_letter: return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        case kpelu_char_digit: return c >= '0' && c <= '9';
        case kpelu_char_open: return c == '<';
        case kpelu_char_close: return c == '>';
        case kpelu_char_slash: return c == '/';
        case kpelu_char_colon: return c == ':';
        case kpelu_char_apostrophe: return c == '\'';
        case kpelu_char_quote: return c == '"';
        case kpelu_char_equals: return c == '=';
        default: return false;
    }
}
