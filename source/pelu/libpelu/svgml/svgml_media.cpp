// Media queries against the size of the glue context's 2D canvas.
#include "source/pelu/libpelu/svgml/svgml_media.h"

#include <cmath>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"

namespace {

// Decides whether a media query string holds for the current canvas size. evaluate_media_query
// splits the text at commas and hands each parenthesised group to evaluate_media_condition, which
// recurses into nested groups, or to evaluate_media_feature, which compares operands read by
// get_feature_value. These inner evaluators return 1, 0 or -1, where -1 is a reported error that
// travels upwards and turns the whole query into kPeluMediaFalse. Text is passed as a pointer and
// a length, and token positions count from that pointer.
constexpr float k_equal_within = 0.0001f;
// Enough for the longest form, a range such as "300 <= width < 600".
constexpr int32_t k_max_feature_tokens = 5;

struct tMediaToken {
    int32_t kind;
    uint32_t start;  // the token's text (a group's inside)
    uint32_t length;
    uint32_t next;  // where the following token's search starts
};

// Decides where a word ends. '<', '=' and parentheses are not included, so "and(" still begins
// with the word "and".
bool prv_is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':' || c == '_';
}

bool prv_is_separator(char c) {
    // The cast matters where char is signed: bytes from 128 up would be negative there and fall
    // under the first test for the wrong reason.
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 32 || u >= 128;
}

// A word token: the letters, then no media name character.
bool prv_is_word(const char* text, uint32_t pos, uint32_t length, const char* word) {
    uint32_t n = static_cast<uint32_t>(std::strlen(word));
    // The subtraction is unsigned, so pos must not exceed length. "and" is not found in "android",
    // because the name character after it continues the word.
    if (length - pos < n || std::memcmp(text + pos, word, n) != 0) return false;
    return pos + n >= length || !prv_is_name_char(text[pos + n]);
}

// Every token except the end has a next beyond pos, so loops that continue from next always
// finish. The keywords are tested before media types and match in lower case only.
tMediaToken prv_next_token(const char* text, uint32_t pos, uint32_t length) {
    while (pos < length && prv_is_separator(text[pos])) pos++;
    if (pos >= length) return {kPeluMediaTokenEnd, length, 0, length};
    if (prv_is_word(text, pos, length, "not")) return {kPeluMediaTokenNot, pos, 3, pos + 3};
    if (prv_is_word(text, pos, length, "and")) return {kPeluMediaTokenAnd, pos, 3, pos + 3};
    if (prv_is_word(text, pos, length, "or")) return {kPeluMediaTokenOr, pos, 2, pos + 2};
    char c = text[pos];
    // A comma directly followed by a name character is not a separator: "all, all" splits into two
    // queries, "all,all" doesn't.
    if (c == ',' && (pos + 1 >= length || !prv_is_name_char(text[pos + 1]))) {
        return {kPeluMediaTokenComma, pos, 1, pos + 1};
    }
    if (c == '(') {
        // Counts parentheses to find the matching one. "(width > 300)" is a feature, while
        // "((width > 300) and (height > 200))" is a condition because another group opens inside.
        int32_t depth = 1;
        bool nested = false;
        uint32_t i = pos + 1;
        for (; i < length; i++) {
            if (text[i] == '(') {
                depth++;
                nested = true;
            } else if (text[i] == ')' && --depth == 0) {
                break;
            }
        }
        int32_t kind = nested ? kPeluMediaTokenCondition : kPeluMediaTokenFeature;
        // a group that is never closed runs to the end of the text
        if (i >= length) return {kind, pos + 1, length - pos - 1, length};
        return {kind, pos + 1, i - pos - 1, i + 1};
    }
    uint32_t end = pos;
    while (end < length && prv_is_name_char(text[end])) end++;
    // a byte that starts no token is passed over as an empty media type
    return {kPeluMediaTokenType, pos, end - pos, end > pos ? end : pos + 1};
}

void prv_report(PELUview* view, uint32_t name_id, const char* message, const char* text, uint32_t length) {
    report_parse_error(view, name_id, PELU_ERR_INVALID, message, text, static_cast<int32_t>(length));
}

// The inside of a group is shorter than the group itself, so the recursion through
// evaluate_media_condition ends.
int32_t prv_eval_group(PELUview* view, uint32_t name_id, const char* text, const tMediaToken& t) {
    if (t.kind == kPeluMediaTokenCondition) return evaluate_media_condition(view, name_id, text + t.start, t.length);
    return evaluate_media_feature(view, name_id, text + t.start, t.length);
}

bool prv_is_group(int32_t kind) { return kind == kPeluMediaTokenCondition || kind == kPeluMediaTokenFeature; }

// Where the token's text starts, a group's opening parenthesis included.
uint32_t prv_rest(const tMediaToken& t) { return prv_is_group(t.kind) ? t.start - 1 : t.start; }

// A comparison operator: '<', '>' or '=' optionally followed by '='; 0 when invalid.
int32_t prv_comparison(const char* op, uint32_t length) {
    if (length < 1 || length > 2 || (op[0] != '<' && op[0] != '>' && op[0] != '=')) return 0;
    if (length == 2 && op[1] != '=') return 0;
    // Two characters are packed into one number, so "<=" becomes 0x3C3D, matching the case labels
    // in prv_compare.
    return length == 2 ? (op[0] << 8) | '=' : op[0];
}

// '<' and '>' compare exactly; the operators with '=' also accept a difference below
// k_equal_within, which absorbs rounding in decimal operands.
bool prv_compare(float x, int32_t op, float y) {
    bool equal = std::fabs(x - y) < k_equal_within;
    switch (op) {
        case '<': return x < y;
        case '>': return x > y;
        case '=':
        case ('=' << 8) | '=': return equal;
        case ('<' << 8) | '=': return x < y || equal;
        case ('>' << 8) | '=': return x > y || equal;
        default: return false;
    }
}

bool prv_is_operator_char(char c) { return c == '!' || c == '<' || c == '=' || c == '>'; }

}  // namespace

// Reads just the first token. To go on, the caller steps past start plus length, and past the
// closing parenthesis after a group; an empty media type needs a step of one byte.
int32_t next_media_token(const char* text, uint32_t length, int32_t* kind, uint32_t* start, uint32_t* token_length) {
    if (text == nullptr) length = 0;
    tMediaToken t = prv_next_token(text, 0, length);
    if (kind != nullptr) *kind = t.kind;
    if (start != nullptr) *start = t.start;
    if (token_length != nullptr) *token_length = t.length;
    return t.kind == kPeluMediaTokenEnd ? 0 : 1;
}

// Failure is NaN, since any ordinary number, 0 included, is a valid operand. The canvas is asked
// first, so without one even a plain number fails.
float get_feature_value(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length) {
    int32_t width = 0;
    int32_t height = 0;
    if (view == nullptr || view->glue == nullptr ||
        get_canvas_size(glueGetCanvasContext(view->glue), &width, &height) != 0) {
        glueReportError(PELU_ERR_INVALID, "get_feature_value", __LINE__);
        return NAN;
    }
    if (prv_is_word(text, 0, length, "width")) return static_cast<float>(width);
    if (prv_is_word(text, 0, length, "height")) return static_cast<float>(height);
    uint32_t i = 0;
    float sign = 1.0f;
    float value = 0.0f;
    float divisor = 1.0f;
    // Signs may repeat and each '-' flips the result, so "--5" is 5.
    for (; i < length && (text[i] == '+' || text[i] == '-'); i++) {
        if (text[i] == '-') sign = -sign;
    }
    for (; i < length && text[i] >= '0' && text[i] <= '9'; i++)
        value = value * 10.0f + static_cast<float>(text[i] - '0');
    // Decimals are gathered as whole digits and divided once at the end: "12.5" becomes 125 / 10.
    if (i < length && text[i] == '.') {
        for (i++; i < length && text[i] >= '0' && text[i] <= '9'; i++) {
            value = value * 10.0f + static_cast<float>(text[i] - '0');
            divisor *= 10.0f;
        }
    }
    // Leftover text means the operand is no plain number. "600px" stops at the 'p' and is an
    // invalid number, since units are not accepted; "depth" stops at once and is an unknown name.
    if (i < length) {
        prv_report(view, element_name_id, i == 0 ? "Unknown feature name" : "Invalid number", text, length);
        return NAN;
    }
    return sign * value / divisor;
}

// Splits the text into operands and operators, which must alternate, then compares. Blanks are
// optional around '<', '=' and '>', so "width>=600" gives three tokens.
int32_t evaluate_media_feature(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length) {
    uint32_t starts[k_max_feature_tokens];
    uint32_t lengths[k_max_feature_tokens];
    bool is_operator[k_max_feature_tokens];
    int32_t count = 0;
    uint32_t pos = 0;
    for (;;) {
        while (pos < length && static_cast<unsigned char>(text[pos]) <= 32) pos++;
        if (pos >= length) break;
        // Checked before the arrays are written, so a sixth token is an error and not an overrun.
        if (count == k_max_feature_tokens) {
            prv_report(view, element_name_id, "Invalid media feature", text, length);
            return -1;
        }
        uint32_t end = pos;
        bool op = prv_is_operator_char(text[pos]);
        if (op) {
            while (end < length && prv_is_operator_char(text[end])) end++;
        } else {
            while (end<length&& static_cast<unsigned char>(text[end])> 32 && text[end] != '<' && text[end] != '=' &&
                   text[end] != '>') {
                end++;
            }
        }
        starts[count] = pos;
        lengths[count] = end - pos;
        is_operator[count] = op;
        count++;
        pos = end;
    }
    if (count == 0) return 0;
    // "all" is the one single token that holds; any other, such as "width" alone, is false without
    // an error.
    if (count == 1) return lengths[0] == 3 && std::memcmp(text + starts[0], "all", 3) == 0 ? 1 : 0;
    // a op b, or a op1 b op2 c: operands read first, a missing one is an error
    float values[3];
    // An even count means an operand is missing. Errors are collected here and not returned at
    // once, so each bad operand gets its own report.
    bool bad = (count % 2) == 0;
    for (int32_t i = 0; i < count; i += 2) {
        if (is_operator[i]) {
            bad = true;
            continue;
        }
        values[i / 2] = get_feature_value(view, element_name_id, text + starts[i], lengths[i]);
        if (std::isnan(values[i / 2])) bad = true;
    }
    int32_t ops[2] = {0, 0};
    for (int32_t i = 1; i < count; i += 2) {
        ops[i / 2] = is_operator[i] ? prv_comparison(text + starts[i], lengths[i]) : 0;
        if (ops[i / 2] == 0) {
            if (is_operator[i])
                prv_report(view, element_name_id, "Invalid comparison operator", text + starts[i], lengths[i]);
            bad = true;
        }
    }
    // Must come before the comparisons: a skipped operand leaves its entry in values unset.
    if (bad) {
        prv_report(view, element_name_id, "Invalid media feature", text, length);
        return -1;
    }
    bool holds = prv_compare(values[0], ops[0], values[1]);
    // The middle operand serves both comparisons. For "300 <= width < 600" at width 500, 300 <=
    // 500 and 500 < 600 both hold.
    if (count == 5) holds = holds && prv_compare(values[1], ops[1], values[2]);
    return holds ? 1 : 0;
}

// Works from left to right with the result so far in value, where -1 means no group has been read.
// Text without any group therefore returns -1.
int32_t evaluate_media_condition(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length) {
    int32_t value = -1;
    int32_t mode = -1;  // the operator the group uses, once one is seen
    uint32_t pos = 0;
    for (;;) {
        tMediaToken t = prv_next_token(text, pos, length);
        if (t.kind == kPeluMediaTokenEnd) break;
        if (prv_is_group(t.kind)) {
            // A second group without an operator between them is an error.
            if (value >= 0) {
                prv_report(view, element_name_id, "Invalid media condition", text + prv_rest(t), length - prv_rest(t));
                return -1;
            }
            value = prv_eval_group(view, element_name_id, text, t);
            if (value < 0) return -1;
            pos = t.next;
            continue;
        }
        bool is_operator = t.kind == kPeluMediaTokenAnd || t.kind == kPeluMediaTokenOr || t.kind == kPeluMediaTokenNot;
        if (!is_operator || (t.kind != kPeluMediaTokenNot && value < 0)) {
            prv_report(view, element_name_id, "Invalid media condition", text + prv_rest(t), length - prv_rest(t));
            return -1;
        }
        // There is no precedence between operators, so "(a) and (b) or (c)" is refused, and so is
        // "not (a) and (b)"; the mixed part needs its own parentheses.
        if (mode >= 0 && mode != t.kind) {
            prv_report(view, element_name_id, "Ambiguous comparison operators, use parentheses", text, length);
            return -1;
        }
        mode = t.kind;
        tMediaToken operand = prv_next_token(text, t.next, length);
        if (!prv_is_group(operand.kind)) {
            prv_report(view, element_name_id, "Invalid media condition", text + prv_rest(t), length - prv_rest(t));
            return -1;
        }
        // The operand is evaluated even when the result is already settled, so an error in it is
        // still found.
        int32_t e = prv_eval_group(view, element_name_id, text, operand);
        if (e < 0) return -1;
        if (t.kind == kPeluMediaTokenAnd) {
            value = e && value;
        } else if (t.kind == kPeluMediaTokenOr) {
            value = e || value;
        } else {
            value = !e;
        }
        pos = operand.next;
    }
    return value;
}

// Missing or blank text holds. The comma-separated queries are joined by "or", but all of them are
// read, so an error in a later query makes the result false even after one that holds.
int32_t evaluate_media_query(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length) {
    if (text == nullptr) return kPeluMediaTrue;
    if (length == kPeluMediaToNul) length = static_cast<uint32_t>(std::strlen(text));
    uint32_t first = 0;
    while (first < length && static_cast<unsigned char>(text[first]) < '!') first++;
    if (first == length) return kPeluMediaTrue;

    bool any = false;
    uint32_t pos = 0;
    for (;;) {
        uint32_t query_start = pos;
        tMediaToken t = prv_next_token(text, pos, length);
        int32_t value = -1;
        bool negate = false;
        // At this level "not" takes a media type only: "not all" is accepted, "not (width > 600)"
        // is an error and has to be written "(not (width > 600))".
        if (t.kind == kPeluMediaTokenNot) {
            negate = true;
            t = prv_next_token(text, t.next, length);
            if (t.kind != kPeluMediaTokenType) {
                prv_report(view, element_name_id, "Invalid media query", text + prv_rest(t), length - prv_rest(t));
                return kPeluMediaFalse;
            }
        }
        if (t.kind == kPeluMediaTokenType) {
            bool all = t.length == 3 && std::memcmp(text + t.start, "all", 3) == 0;
            // "all" is the only type that matches, so "screen" gives 0 and "not screen" gives 1.
            value = all != negate ? 1 : 0;
            tMediaToken and_token = prv_next_token(text, t.next, length);
            if (and_token.kind == kPeluMediaTokenAnd) {
                // One group may follow the type. More have to be wrapped, as in "all and ((width >
                // 300) and (height > 200))", or the second "and" is reported as an unexpected
                // token.
                tMediaToken group = prv_next_token(text, and_token.next, length);
                if (!prv_is_group(group.kind)) {
                    prv_report(view, element_name_id, "Invalid media query", text + prv_rest(group),
                               length - prv_rest(group));
                    return kPeluMediaFalse;
                }
                int32_t e = prv_eval_group(view, element_name_id, text, group);
                value = e < 0 ? -1 : (e && value);
                // Makes the search for the next token continue behind the group.
                t = group;
            }
            if (value < 0) {
                prv_report(view, element_name_id, "Invalid media attribute", text, length);
                return kPeluMediaFalse;
            }
        } else if (prv_is_group(t.kind)) {
            value = prv_eval_group(view, element_name_id, text, t);
            if (value < 0) {
                prv_report(view, element_name_id, "Invalid media attribute", text, length);
                return kPeluMediaFalse;
            }
        }
        // A value of -1 means the query began with something other than a type or group, and that
        // token is the one to report. This includes the end of the text after a trailing comma.
        tMediaToken after = value >= 0 ? prv_next_token(text, t.next, length) : t;
        if (value >= 0 && (after.kind == kPeluMediaTokenComma || after.kind == kPeluMediaTokenEnd)) {
            any = any || value == 1;
            if (after.kind == kPeluMediaTokenEnd) break;
            pos = after.next;
            continue;
        }
        // The end token has no length and so no text to show.
        if (after.length > 0) prv_report(view, element_name_id, "Unexpected token", text + after.start, after.length);
        if (query_start > 0) {
            prv_report(view, element_name_id, "Combine operator ',' missing", text + prv_rest(after),
                       length - prv_rest(after));
        }
        prv_report(view, element_name_id, "Invalid media condition", text, length);
        prv_report(view, element_name_id, "Invalid media attribute", text, length);
        return kPeluMediaFalse;
    }
    return any ? kPeluMediaTrue : kPeluMediaFalse;
}
