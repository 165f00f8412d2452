#pragma once
// The markup parser: a table-driven character machine that builds element
// records straight into the document's element buffer, with its reporting
// path and the steps that close and finalise a parse.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

constexpr uint32_t PELU_PARSER_BUFFER = 512;
constexpr uint32_t PELU_PARSER_NAME = 96;
constexpr uint32_t PELU_PARSER_STACK = 16;

// Current-attribute values that are not attribute ids.
constexpr uint64_t PELU_PARSER_ATTR_DECLARATION = 254;
constexpr uint64_t PELU_PARSER_ATTR_SET_NAME = 2556;
constexpr uint64_t PELU_PARSER_ATTR_SET_TO = 2557;

// Document state bits the parser sets while it runs.
constexpr uint32_t PELU_VIEW_B_REPORTING = 1u << 3;  // parse errors are reported
constexpr uint32_t PELU_VIEW_B_IN_PARSE = 1u << 18;  // parsing in progress
constexpr uint32_t PELU_VIEW_B_NO_PATH_LOOKUP = 0x100;
constexpr uint32_t PELU_VIEW_B_NO_TYPE_MAPPING = 0x2;

// Kind word state bits.
constexpr uint32_t PELU_ELEM_STATE_OPEN = 1u << 24;
constexpr uint32_t PELU_ELEM_STATE_SELF_CLOSED = 1u << 25;
constexpr uint32_t PELU_ELEM_COMPLETE = 1u << 26;
constexpr uint32_t PELU_ELEM_APPLY_SHIFT = 28;
constexpr uint32_t PELU_ELEM_APPLY_MASK = 3u << 28;
enum ePeluApplyStyle : uint32_t {
    kpelu_apply_at_parse = 0,
    kpelu_apply_at_use = 1,
    kpelu_apply_at_load = 2,
    kpelu_apply_unset = 3,
};
constexpr uint32_t PELU_PARSER_BETWEEN_TAGS = 0x1000000;

struct PELUparser {
    int32_t line;
    int32_t depth;
    int8_t states[PELU_PARSER_STACK];
    uint32_t kind;
    uint64_t attribute;
    uint64_t parent;   // innermost open element (0 at top level)
    uint64_t element;  // element whose start tag is being read
    PELUview* view;
    int32_t open_count;
    int32_t definition_depth;
    int32_t buffer_length;
    char buffer[PELU_PARSER_BUFFER];
    char name[PELU_PARSER_NAME];
    uint32_t parse_count;  // buffers run through the engine
};

int32_t create_parser(PELUview* view);
int32_t parse_svgml_buffer(PELUview* view, int32_t length, const char* text);
int32_t parse_svgml_finish(PELUview* view);
void delete_parser(PELUview* view);
int32_t finalize_svgml(PELUview* view, uint32_t mode);
int32_t complete_svgml_load(PELUview* view);
// Replaces each text that starts with "~" by its translation ("~~" becomes a
// literal "~"): done once the document is read, unless it was made to keep
// its texts as written until its view loads.
int32_t localize_svgml_texts(PELUview* view);
// Readies a read document for its view's load: its texts are translated
// (a mapped, read-only image is left as it is). 0, or 22 without a view.
int32_t prepare_svgml_view(PELUview* view);
// Reports a document error with the parser's line; does nothing unless the
// document reports parse errors. The first nonzero code becomes the document's
// first error.
void report_parse_error(PELUview* view, uint32_t element_name, int32_t code, const char* message, const char* text,
                        int32_t length);
int32_t get_parse_line(PELUview* view);
// An easing text (a named easing or "cubic-bezier" with four numbers) as four
// 16.16 values: 0x80000000 for an unset one, 0xC0000000 for "inherit".
int32_t parse_four_values(int32_t* a, int32_t* b, int32_t* c, int32_t* d, const char* text);
// Markup states the link import pushes.
int8_t get_svgml_content_state();
// The state a linked style sheet is parsed in.
int8_t get_svgml_style_sheet_state();

// Counts the markup texts run through the parser (for tools and tests that
// observe whether a load parsed).
uint32_t get_svgml_parse_count();
