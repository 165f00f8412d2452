#pragma once
// The markup's fixed words: enumerated values, event codes, event states and
// their opposites, key codes, colours, rendering hints and easing presets, with
// the lookups between names and values.
#include <cstddef>
#include <cstdint>

// One {value, name} row; every table is sorted by the byte order of its names.
struct tPeluVocabRow {
    int64_t value;
    const char* name;
};
static_assert(sizeof(tPeluVocabRow) == 16, "vocabulary row layout");

// One easing preset: cubic-bezier control points, then the name.
struct tPeluEasingRow {
    float x1, y1, x2, y2;
    const char* name;
};
static_assert(sizeof(tPeluEasingRow) == 24, "easing row layout");

struct tPeluVocabTable {
    const tPeluVocabRow* rows;
    uint32_t count;
};

constexpr uint32_t PELU_VOCAB_UNKNOWN = 0x80000000u;
constexpr uint16_t PELU_KEY_UNKNOWN = 0x8000;
constexpr uint32_t PELU_EVENT_OPPOSITE_LAST = 41;

extern const tPeluVocabTable k_svgml_enum_table;
extern const tPeluVocabTable k_svgml_event_table;          // markup event codes
extern const tPeluVocabTable k_svgml_library_event_table;  // events of widgets and the runtime
extern const tPeluVocabTable k_svgml_event_state_table;
extern const tPeluVocabTable k_svgml_key_table;
extern const tPeluVocabTable k_svgml_color_table;    // the standard colour keywords
extern const tPeluVocabTable k_svgml_palette_table;  // the product palette
extern const tPeluVocabTable k_svgml_bitmask_table;  // rendering hints
extern const tPeluEasingRow k_svgml_easing_presets[];
extern const uint32_t k_svgml_easing_preset_count;

// Index of the record whose name (a const char* at name_offset inside each
// record of `stride` bytes) equals text[0, length), or -1.
int32_t search_svgml_records_by_name(const void* records, size_t stride, size_t name_offset, uint32_t count,
                                     const char* text, size_t length);
// Value of a name in a {value, name} table, else `fallback`; the NUL-terminated
// form uses the text's length.
int64_t get_svgml_table_value_n(const tPeluVocabTable& table, const char* text, size_t length, int64_t fallback);
int64_t get_svgml_table_value(const tPeluVocabTable& table, const char* text, int64_t fallback);
// Name of the first row holding `value`, else `fallback`.
const char* get_svgml_table_name(const tPeluVocabTable& table, int64_t value, const char* fallback);

// Name to value.
int32_t get_svgml_enum_value(const char* name);                   // 0x80000000 when unknown
uint32_t get_svgml_event_code(const char* name);                  // markup, then library codes
uint32_t get_svgml_event_state(const char* name);                 // the event that enters a state
uint16_t get_svgml_key_code(const char* name);                    // 0x8000 when unknown
uint32_t get_svgml_color_value(const char* name, size_t length);  // standard table, then palette
uint32_t get_svgml_bitmask_value(const char* name, size_t length);
const tPeluEasingRow* get_svgml_easing_preset(const char* name, size_t length);

// Value to name.
const char* get_svgml_enum_name(int32_t value, const char* fallback);
const char* get_xml_event_name(uint32_t code, const char* fallback);
const char* get_svgml_key_name(uint32_t code, const char* fallback);
const char* get_svgml_color_name(uint32_t value, const char* fallback);
const char* get_svgml_bitmask_name(uint32_t bit, const char* fallback);
// The event that undoes `code`: 0 when none is defined, 0x80000000 for codes
// without a row (a code above 41 is also reported).
uint32_t get_event_opposite(uint32_t code);

// Character classes of the markup tokenizer.
enum ePeluCharClass : uint8_t {
    kpelu_char_space = 0,   // space, tab, line feed, carriage return
    kpelu_char_letter,      // ASCII letters
    kpelu_char_digit,       // ASCII digits
    kpelu_char_open,        // '<'
    kpelu_char_close,       // '>'
    kpelu_char_slash,       // '/'
    kpelu_char_colon,       // ':'
    kpelu_char_apostrophe,  // '\''
    kpelu_char_quote,       // '"'
    kpelu_char_equals,      // '='
    kpelu_char_never,       // matches nothing
    kpelu_char_class_count,
};
bool is_svgml_char_class(uint32_t char_class, int c);
