#pragma once
// Media queries: comma-separated queries of the media type "all" and range
// comparisons of the canvas width and height, with "and", "or" and "not" in
// nested parentheses. Reports go through the parser's document errors.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// The query list's values.
constexpr int32_t kPeluMediaTrue = 31;
constexpr int32_t kPeluMediaFalse = 32;
// A length that means "up to the NUL".
constexpr uint32_t kPeluMediaToNul = 0x80000000u;

enum ePeluMediaToken : int32_t {
    kPeluMediaTokenNot,
    kPeluMediaTokenAnd,
    kPeluMediaTokenOr,
    kPeluMediaTokenComma,
    kPeluMediaTokenFeature,    // '(' ... ')' without a nested '('; start and length give the inside
    kPeluMediaTokenCondition,  // '(' ... ')' with a nested '('; start and length give the inside
    kPeluMediaTokenType,       // a run of media name characters, possibly empty
    kPeluMediaTokenEnd,
};

// The whole query list: 31 when it holds, 32 when not (or when it cannot be read).
int32_t evaluate_media_query(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length);
// The first token of text[0, length): 1 for a token, 0 at the end.
int32_t next_media_token(const char* text, uint32_t length, int32_t* kind, uint32_t* start, uint32_t* token_length);
// The inside of a condition group: 1, 0 or -1 for an error.
int32_t evaluate_media_condition(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length);
// The inside of a feature group: 1, 0 or -1 for an error.
int32_t evaluate_media_feature(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length);
// "width", "height" or a number; NaN with a report otherwise.
float get_feature_value(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length);
