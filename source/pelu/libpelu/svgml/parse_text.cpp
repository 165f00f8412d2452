// Text content of text elements and the text decoder.
#include "source/pelu/libpelu/svgml/parse_text.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_fsm.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_style.h"

namespace {

// Decodes markup text, turning character references into UTF-8 bytes and tspan tags into runs over
// the decoded text, and stores raw content characters in text elements as a document is read.
// parse_xml_text feeds its input one character at a time to a table-driven machine whose actions
// share one decoder struct. Output goes to the caller's buffer, or for an element to a scratch
// buffer that is copied into the record at the end. The first nonzero status stops decoding, and
// what was decoded before it is kept and reported as truncated.
constexpr const char* k_source = "source/pelu/libpelu/svgml/parse_text";
// Marks an unset position. Input lengths stay below 0x8000 and sizes at or below 0x7FFF, so no
// real input index or output length can equal it.
constexpr int32_t k_none = 0x8000;

struct tPrvEntity {
    const char* name;
    uint32_t code;
};
// Sorted by name (byte order) for binary search.
constexpr tPrvEntity k_entities[] = {
    {"AElig", 198},  {"Aacute", 193}, {"Acirc", 194},  {"Agrave", 192}, {"Aring", 197},  {"Atilde", 195},
    {"Auml", 196},   {"Ccedil", 199}, {"ETH", 208},    {"Eacute", 201}, {"Ecirc", 202},  {"Egrave", 200},
    {"Euml", 203},   {"Iacute", 205}, {"Icirc", 206},  {"Igrave", 204}, {"Iuml", 207},   {"Ntilde", 209},
    {"Oacute", 211}, {"Ocirc", 212},  {"Ograve", 210}, {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214},
    {"THORN", 222},  {"Uacute", 218}, {"Ucirc", 219},  {"Ugrave", 217}, {"Uuml", 220},   {"Yacute", 221},
    {"aacute", 225}, {"acirc", 226},  {"acute", 180},  {"aelig", 230},  {"agrave", 224}, {"amp", 38},
    {"apos", 39},    {"aring", 229},  {"ast", 42},     {"atilde", 227}, {"auml", 228},   {"brvbar", 166},
    {"bsol", 92},    {"ccedil", 231}, {"cedil", 184},  {"cent", 162},   {"colon", 58},   {"comma", 44},
    {"copy", 169},   {"curren", 164}, {"deg", 176},    {"divide", 247}, {"dollar", 36},  {"eacute", 233},
    {"ecirc", 234},  {"egrave", 232}, {"equals", 61},  {"eth", 240},    {"euml", 235},   {"excl", 33},
    {"frac12", 189}, {"frac14", 188}, {"frac34", 190}, {"grave", 96},   {"gt", 62},      {"hat", 94},
    {"iacute", 237}, {"icirc", 238},  {"iexcl", 161},  {"igrave", 236}, {"iquest", 191}, {"iuml", 239},
    {"laquo", 171},  {"lbrace", 123}, {"lbrack", 91},  {"lowbar", 95},  {"lpar", 40},    {"lt", 60},
    {"macr", 175},   {"micro", 181},  {"middot", 183}, {"nbsp", 160},   {"nl", 10},      {"not", 172},
    {"ntilde", 241}, {"num", 35},     {"oacute", 243}, {"ocirc", 244},  {"ograve", 242}, {"ordf", 170},
    {"ordm", 186},   {"oslash", 248}, {"otilde", 245}, {"ouml", 246},   {"para", 182},   {"percnt", 37},
    {"period", 46},  {"plus", 43},    {"plusmn", 177}, {"pound", 163},  {"quest", 63},   {"quot", 34},
    {"raquo", 187},  {"rbrace", 125}, {"rbrack", 93},  {"reg", 174},    {"rpar", 41},    {"sect", 167},
    {"semi", 59},    {"shy", 173},    {"sol", 47},     {"sup1", 185},   {"sup2", 178},   {"sup3", 179},
    {"szlig", 223},  {"thorn", 254},  {"times", 215},  {"uacute", 250}, {"ucirc", 251},  {"ugrave", 249},
    {"uml", 168},    {"uuml", 252},   {"verbar", 124}, {"yacute", 253}, {"yen", 165},    {"yuml", 255},
};
// Catches a lost or doubled row but not a misplaced one. get_entity_code_point needs byte order,
// in which capitals come before small letters, so "ETH" stands before "Eacute".
static_assert(sizeof(k_entities) / sizeof(k_entities[0]) == 126, "the reference table has 126 names");

// Decoder states.
enum : int8_t {
    // The values index k_states, so a new state must take the same position in both lists, ahead
    // of ks_state_count.
    ks_text,
    ks_ref,
    ks_ref_name,
    ks_number,
    ks_decimal,
    ks_hex,
    ks_tag_open,
    ks_bad_tag,
    ks_tag_name,
    ks_tspan_tag,
    ks_attr_name,
    ks_after_attr_name,
    ks_before_value,
    ks_single,
    ks_double,
    ks_end_tag,
    ks_empty_tspan,
    ks_state_count,
};

// kf_inline lets '<' open a tag. kf_in_tspan holds between a start tag and its end tag, even when
// no record was found for the run. kf_filling means that d->tspan is a record being written.
// kf_no_more means that the element has no tspan record left.
constexpr uint32_t kf_inline = 1, kf_in_tspan = 2, kf_filling = 4, kf_no_more = 8;

// State of one decoding run, shared by the row actions. It must start zeroed, with ref_start and
// mark set to k_none, because zero is a valid position for both.
struct tPrvDecoder {
    // Stack of states. A reference is pushed on top of the text or quoted value it occurs in, and
    // finishing it returns there.
    int8_t states[16];
    int32_t depth;
    const char* in;
    int32_t in_len;
    int32_t idx;
    char* out;
    // Counts the terminating zero, so at most cap - 1 bytes are decoded. Appends refuse to let
    // out_len reach cap.
    int32_t cap;
    int32_t out_len;
    PELUview* view;
    PELUelementHandle element;
    // Last tspan record taken. It is kept after its run closes because the search for the next
    // record starts from it.
    PELUelementHandle tspan;
    PELUattributeHandle attribute;  // 2: apply-style
    // 128 for a named reference, 10 or 16 for a numeric one. Only the numeric ones use value.
    int32_t base;
    uint32_t value;
    int32_t ref_start;
    // An input index while a tag or attribute name is read, but an output length while an
    // attribute value is decoded. Each user must clear or replace it before the other meaning
    // applies.
    int32_t mark;
    uint32_t flags;
    int32_t status;  // 22 bad encoding, 84 no room
};

using tPrvRow = tPeluFsmRow<tPrvDecoder>;

// Quotes at most 63 bytes of input from the given index. An index outside the input, k_none
// included, gives an empty subject.
void prv_report_at(tPrvDecoder* d, int32_t line, int32_t code, const char* message, int32_t from) {
    char subject[64];
    int32_t n = from >= 0 && from < d->in_len ? d->in_len - from : 0;
    if (n > static_cast<int32_t>(sizeof(subject)) - 1) n = sizeof(subject) - 1;
    if (n > 0) std::memcpy(subject, d->in + from, static_cast<size_t>(n));
    subject[n] = '\0';
    glueReportDocumentError(k_source, line, code, message, subject, nullptr);
}

bool prv_put(tPrvDecoder* d, uint8_t byte) {
    // Keeps one byte for the terminating zero: with cap 8 the seventh byte is accepted and the
    // eighth sets status 84.
    if (d->out_len + 1 >= d->cap) {
        d->status = 84;
        return false;
    }
    d->out[d->out_len++] = static_cast<char>(byte);
    return true;
}

// Appends input byte `at`, checking room for its whole sequence.
void prv_append_at(tPrvDecoder* d, int32_t at) {
    if (d->status != 0) return;
    uint8_t b = static_cast<uint8_t>(d->in[at]);
    // A lead byte is accepted only if its whole sequence is in the input and fits the output, so
    // truncation does not split a character. With cap 8 and 5 bytes written, a two-byte character
    // fits and a three-byte one is refused whole. Continuation bytes count as length 1 and pass on
    // their own.
    int32_t n = static_cast<int32_t>(get_utf8_sequence_length(b));
    if (at + n > d->in_len) {
        d->status = 22;
        return;
    }
    if (d->out_len + n >= d->cap) {
        d->status = 84;
        return;
    }
    d->out[d->out_len++] = static_cast<char>(b);
}

void a_append(tPrvDecoder* d, char) { prv_append_at(d, d->idx); }

// Appends the input from the mark up to and with the current character.
void prv_append_from_mark(tPrvDecoder* d) {
    // Restores characters held back while they looked like a tag. In "a < b" the mark is at '<',
    // and the following space brings both back as "< ". Without a mark only the current character
    // is appended.
    int32_t from = d->mark != k_none ? d->mark : d->idx;
    for (int32_t i = from; i <= d->idx && d->status == 0; i++) prv_append_at(d, i);
    d->mark = k_none;
}

void prv_begin_ref(tPrvDecoder* d) {
    d->ref_start = d->idx;
    d->base = 128;
    d->value = 0;
}

void a_begin_ref(tPrvDecoder* d, char) {
    prv_begin_ref(d);
    // Pushing instead of switching state lets the same reference states serve plain text and both
    // kinds of quoted value.
    pelu_fsm_push(d, ks_ref);
}

// Ends the pending reference and writes its character, or the source text when it has none. With
// at_end the name runs to the end of the input, and c is not treated as a character that was read.
void prv_finish_ref(tPrvDecoder* d, char c, bool at_end) {
    if (d->ref_start == k_none || d->status != 0) return;
    const char* name = d->in + d->ref_start + 1;
    // Leaves out the '&' and the terminator: in "&amp;" ref_start is 0 and ';' is at 4, so the
    // name has 4 - 0 - 1 = 3 bytes. For a numeric reference the name includes the '#', which is
    // needed if it has to be written back.
    int32_t name_len = (at_end ? d->in_len : d->idx) - d->ref_start - 1;
    uint32_t code = d->base == 128 ? get_entity_code_point(name, static_cast<size_t>(name_len)) : d->value;
    d->ref_start = k_none;
    // Zero stands for an unknown name or a number without digits. Values above 0x10FFFF also fail
    // here and are written back as source text.
    if (code >= 1 && code <= 0x10FFFF) {
        uint8_t seq[4];
        int32_t n;
        if (code < 0x80) {
            seq[0] = static_cast<uint8_t>(code);
            n = 1;
        } else if (code < 0x800) {
            // Code 233 becomes 0xC3 0xA9: 233 >> 6 is 3, and the low six bits are 0x29.
            seq[0] = static_cast<uint8_t>(0xC0 | (code >> 6));
            seq[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
            n = 2;
        } else if (code < 0x10000) {
            seq[0] = static_cast<uint8_t>(0xE0 | (code >> 12));
            seq[1] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
            seq[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
            n = 3;
        } else {
            seq[0] = static_cast<uint8_t>(0xF0 | (code >> 18));
            seq[1] = static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F));
            seq[2] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
            seq[3] = static_cast<uint8_t>(0x80 | (code & 0x3F));
            n = 4;
        }
        // The sequence is written whole or not at all, still leaving room for the terminating
        // zero.
        if (d->out_len + n >= d->cap) {
            d->status = 84;
            return;
        }
        std::memcpy(d->out + d->out_len, seq, static_cast<size_t>(n));
        d->out_len += n;
    } else {
        // unknown names and numeric values below 1 stay visible as written
        if (!prv_put(d, '&')) return;
        for (int32_t i = 0; i < name_len; i++) {
            if (!prv_put(d, static_cast<uint8_t>(name[i]))) return;
        }
        if (c == ';' && !at_end && !prv_put(d, ';')) return;
    }
    if (at_end) return;
    // The character that ended the reference has been consumed by this step, so it must be dealt
    // with here. ';' is dropped, '&' starts the next reference, and anything else is output: "&amp
    // x" gives "& x".
    if (c == '&')
        prv_begin_ref(d);
    else if (c != ';')
        prv_append_at(d, d->idx);
}

void a_finish(tPrvDecoder* d, char c) { prv_finish_ref(d, c, false); }
void a_numeric(tPrvDecoder* d, char) {
    // Replacing 128 makes prv_finish_ref use value instead of looking up a name. "&#;" leaves
    // value at 0 and so stays as written.
    d->base = 10;
    d->value = 0;
}
void a_hex(tPrvDecoder* d, char) { d->base = 16; }
void a_digit(tPrvDecoder* d, char c) {
    uint32_t v = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
    // The product is taken in 64 bits and clamped, so a long run of digits cannot wrap round to a
    // valid code. Once clamped, value stays clamped. "&#x41;" gives 4, then 4 * 16 + 1 = 65.
    uint64_t next = static_cast<uint64_t>(d->value) * static_cast<uint32_t>(d->base) + v;
    d->value = next > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(next);
}

void a_lt(tPrvDecoder* d, char) {
    // The mark keeps the position of '<', so that the characters can still be output if no tspan
    // tag follows.
    if (d->flags & kf_inline) {
        d->mark = d->idx;
        return;
    }
    // Overrides the ks_tag_open chosen by the row, so '<' is ordinary text when the element takes
    // no tspans. This relies on the row's next state being stored before its action runs.
    d->states[d->depth] = ks_text;
    prv_append_at(d, d->idx);
}
void a_from_mark(tPrvDecoder* d, char) { prv_append_from_mark(d); }
void a_mark_input(tPrvDecoder* d, char) { d->mark = d->idx; }
void a_mark_output(tPrvDecoder* d, char) { d->mark = d->out_len; }

// The rows that call this go on to ks_bad_tag, which drops input through the next '>'. Clearing
// the mark keeps the broken tag out of the text.
void a_invalid(tPrvDecoder* d, char) {
    prv_report_at(d, 1121, PELU_ERR_INVALID, "Invalid character in text at", d->idx);
    d->mark = k_none;
}

bool prv_is_tspan_name(const char* p, int32_t n) { return n >= 5 && std::memcmp(p, "tspan", 5) == 0; }

void a_open_tspan(tPrvDecoder* d, char) {
    int32_t from = d->mark + 1;
    // The mark is at '<', so the name lies between it and the current character. Any other tag is
    // put back as text, which leaves "<b>" in the output as written.
    if (!prv_is_tspan_name(d->in + from, d->idx - from)) {
        d->states[d->depth] = ks_text;
        prv_append_from_mark(d);
        return;
    }
    // Set before a record is looked for, so the end tag of a run without a record is not reported
    // as extra.
    d->flags |= kf_in_tspan;
    if ((d->flags & kf_no_more) || d->element == 0) return;
    // Runs fill the tspan records that already follow the element, in document order. d->tspan is
    // 0 for the first run, which selects the first record.
    PELUelementHandle next = find_tspan_elem(d->view, d->element, d->tspan, nullptr);
    if (next == 0) {
        // Reports the shortage once. Later tspans are skipped without a message, while the text
        // inside them is still decoded.
        d->flags |= kf_no_more;
        prv_report_at(d, 943, 7, "Too many 'tspan' elements at", d->mark);
        return;
    }
    d->tspan = next;
    // Clears what an earlier text left in the record. If this fails, kf_filling stays unset, so
    // the run's attributes and length are not written.
    if (reset_xml_elem(d->view, next) != 0) {
        glueReportError(PELU_ERR_INVALID, "text_fsm_alloc_elem", 960);
        return;
    }
    uint8_t* r = get_xml_elem_handle_pointer(d->view, next, nullptr);
    // Zeroed bits mean kpelu_apply_at_parse, so prv_close_run matches styles at once unless an
    // apply-style attribute changes them.
    pelu_wr32(r, pelu_rd32(r) & ~PELU_ELEM_APPLY_MASK);
    // Runs are measured in bytes of decoded output. For "ab<tspan>cd</tspan>" the start is 2, and
    // the length becomes 4 - 2 = 2 on closing.
    pelu_wr16(r + PELU_TEXT_START, static_cast<uint16_t>(d->out_len));
    pelu_wr16(r + PELU_TEXT_LENGTH, 0);
    d->flags |= kf_filling;
}

// Completes the current run once its attributes and text are known, which is why styles are
// matched here and not when the tag opens. It also serves a run left open at the end of the input.
void prv_close_run(tPrvDecoder* d) {
    if ((d->flags & kf_filling) && d->tspan != 0) {
        uint8_t* r = get_xml_elem_handle_pointer(d->view, d->tspan, nullptr);
        if (r != nullptr) {
            pelu_wr16(r + PELU_TEXT_LENGTH, static_cast<uint16_t>(d->out_len - pelu_rd16(r + PELU_TEXT_START)));
            if (((pelu_rd32(r) & PELU_ELEM_APPLY_MASK) >> PELU_ELEM_APPLY_SHIFT) == kpelu_apply_at_parse) {
                is_matching_style(d->view, get_xml_elem_handle_offset(d->view, d->tspan));
            }
        }
    }
    d->flags &= ~(kf_in_tspan | kf_filling);
}

void a_end_tspan(tPrvDecoder* d, char) {
    // Skips the "</" that starts at the mark.
    int32_t from = d->mark + 2;
    bool tspan = prv_is_tspan_name(d->in + from, d->idx - from);
    if (d->flags & kf_in_tspan) {
        if (!tspan)
            prv_report_at(d, 1159, PELU_ERR_INVALID, "Invalid end tag at", d->mark);
        else
            prv_close_run(d);
    } else if (!tspan) {
        // Outside a run a foreign end tag such as "</b>" is text, matching how its start tag was
        // kept.
        prv_append_from_mark(d);
    } else {
        prv_report_at(d, 1174, PELU_ERR_INVALID, "Extra '</tspan>' end tag at", d->mark);
    }
    d->mark = k_none;
}

void a_close_tspan(tPrvDecoder* d, char) {
    // Handles "<tspan/>": a_open_tspan already ran at the '/', so the run closes with length 0.
    if (d->flags & kf_in_tspan) prv_close_run(d);
    d->mark = k_none;
}

void a_name_attr(tPrvDecoder* d, char) {
    int32_t from = d->mark;
    int32_t n = d->idx - from;
    d->attribute = 0;
    // Cleared here because the value that follows reuses the mark for an output position.
    d->mark = k_none;
    // With no record being filled, attribute stays 0, so the value is decoded and then dropped by
    // a_set_attr.
    if (!(d->flags & kf_filling)) return;
    if (n == 11 && std::memcmp(d->in + from, "apply-style", 11) == 0) {
        d->attribute = 2;
        return;
    }
    d->attribute = create_xml_elem_attribute_handle_by_name(d->view, d->tspan, d->in + from, static_cast<uint32_t>(n));
    if (d->attribute == 0) prv_report_at(d, 1020, PELU_ERR_NO_ENTRY, "Invalid <tspan> attribute at", from);
}

// Attribute values are decoded into the tail of the text output, so they get the same references
// and capacity checks as text. With 5 bytes of text, the value "red" occupies bytes 5 to 7 and is
// passed on from there.
void a_set_attr(tPrvDecoder* d, char) {
    int32_t from = d->mark != k_none ? d->mark : d->out_len;
    if (d->attribute == 2) {
        set_apply_style(d->view, d->tspan, d->out + from, static_cast<size_t>(d->out_len - from));
    } else if (d->attribute != 0) {
        parse_and_set_xml_elem_attribute(d->view, d->tspan, d->attribute, d->out + from,
                                         static_cast<uint32_t>(d->out_len - from));
    }
    // Takes the value back out of the text. Run starts and lengths would otherwise include
    // attribute bytes.
    d->out_len = from;
    d->mark = k_none;
    d->attribute = 0;
}

#define ROW(next, test, c, action) \
    { next, test, c, action }
// Each table ends with a kpelu_fsm_any row, so that every character finds a match. Specific rows
// must stay above it.
constexpr tPrvRow k_text[] = {ROW(ks_text, kpelu_fsm_char, '&', a_begin_ref),
                              ROW(ks_tag_open, kpelu_fsm_char, '<', a_lt), ROW(ks_text, kpelu_fsm_any, 0, a_append)};
// A second '&' ends the first reference and begins another, so "&&amp;" gives "&&". Any other
// character that cannot start a reference returns to the state below, which keeps a lone '&' in
// the text.
constexpr tPrvRow k_ref[] = {ROW(ks_ref_name, kpelu_fsm_letter, 0, nullptr),
                             ROW(ks_number, kpelu_fsm_char, '#', a_numeric), ROW(ks_ref, kpelu_fsm_char, '&', a_finish),
                             ROW(PELU_FSM_RETURN, kpelu_fsm_any, 0, a_finish)};
constexpr tPrvRow k_ref_name[] = {ROW(ks_ref_name, kpelu_fsm_alnum, 0, nullptr),
                                  ROW(ks_ref, kpelu_fsm_char, '&', a_finish),
                                  ROW(PELU_FSM_RETURN, kpelu_fsm_any, 0, a_finish)};
// An 'x' is accepted only directly after '#'. After a decimal digit it ends the reference.
constexpr tPrvRow k_number[] = {ROW(ks_decimal, kpelu_fsm_digit, 0, a_digit), ROW(ks_hex, kpelu_fsm_char, 'x', a_hex),
                                ROW(ks_hex, kpelu_fsm_char, 'X', a_hex), ROW(ks_ref, kpelu_fsm_char, '&', a_finish),
                                ROW(PELU_FSM_RETURN, kpelu_fsm_any, 0, a_finish)};
constexpr tPrvRow k_decimal[] = {ROW(ks_decimal, kpelu_fsm_digit, 0, a_digit),
                                 ROW(ks_ref, kpelu_fsm_char, '&', a_finish),
                                 ROW(PELU_FSM_RETURN, kpelu_fsm_any, 0, a_finish)};
constexpr tPrvRow k_hex[] = {ROW(ks_hex, kpelu_fsm_hex, 0, a_digit), ROW(ks_ref, kpelu_fsm_char, '&', a_finish),
                             ROW(PELU_FSM_RETURN, kpelu_fsm_any, 0, a_finish)};
// Only '/' or a letter directly after '<' can begin a tag.
constexpr tPrvRow k_tag_open[] = {ROW(ks_end_tag, kpelu_fsm_char, '/', nullptr),
                                  ROW(ks_tag_name, kpelu_fsm_letter, 0, nullptr),
                                  ROW(ks_text, kpelu_fsm_any, 0, a_from_mark)};
constexpr tPrvRow k_bad_tag[] = {ROW(ks_text, kpelu_fsm_char, '>', nullptr),
                                 ROW(ks_bad_tag, kpelu_fsm_any, 0, nullptr)};
constexpr tPrvRow k_tag_name[] = {
    ROW(ks_tag_name, kpelu_fsm_name, 0, nullptr), ROW(ks_tspan_tag, kpelu_fsm_space, 0, a_open_tspan),
    ROW(ks_empty_tspan, kpelu_fsm_char, '/', a_open_tspan), ROW(ks_text, kpelu_fsm_char, '>', a_open_tspan),
    ROW(ks_text, kpelu_fsm_any, 0, a_from_mark)};
constexpr tPrvRow k_tspan_tag[] = {
    ROW(ks_tspan_tag, kpelu_fsm_space, 0, nullptr), ROW(ks_empty_tspan, kpelu_fsm_char, '/', nullptr),
    ROW(ks_attr_name, kpelu_fsm_letter, 0, a_mark_input), ROW(ks_text, kpelu_fsm_char, '>', nullptr),
    ROW(ks_bad_tag, kpelu_fsm_any, 0, a_invalid)};
constexpr tPrvRow k_attr_name[] = {
    ROW(ks_attr_name, kpelu_fsm_name_colon, 0, nullptr), ROW(ks_after_attr_name, kpelu_fsm_space, 0, a_name_attr),
    ROW(ks_before_value, kpelu_fsm_char, '=', a_name_attr), ROW(ks_bad_tag, kpelu_fsm_any, 0, a_invalid)};
constexpr tPrvRow k_after_attr_name[] = {ROW(ks_after_attr_name, kpelu_fsm_space, 0, nullptr),
                                         ROW(ks_before_value, kpelu_fsm_char, '=', nullptr),
                                         ROW(ks_bad_tag, kpelu_fsm_any, 0, a_invalid)};
constexpr tPrvRow k_before_value[] = {
    ROW(ks_before_value, kpelu_fsm_space, 0, nullptr), ROW(ks_single, kpelu_fsm_char, '\'', a_mark_output),
    ROW(ks_double, kpelu_fsm_char, '"', a_mark_output), ROW(ks_bad_tag, kpelu_fsm_any, 0, a_invalid)};
// Only the quote that opened the value closes it; the other kind is an ordinary character, here
// and in k_double.
constexpr tPrvRow k_single[] = {ROW(ks_tspan_tag, kpelu_fsm_char, '\'', a_set_attr),
                                ROW(ks_single, kpelu_fsm_char, '&', a_begin_ref),
                                ROW(ks_single, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_double[] = {ROW(ks_tspan_tag, kpelu_fsm_char, '"', a_set_attr),
                                ROW(ks_double, kpelu_fsm_char, '&', a_begin_ref),
                                ROW(ks_double, kpelu_fsm_any, 0, a_append)};
constexpr tPrvRow k_end_tag[] = {ROW(ks_end_tag, kpelu_fsm_name, 0, nullptr),
                                 ROW(ks_text, kpelu_fsm_char, '>', a_end_tspan),
                                 ROW(ks_bad_tag, kpelu_fsm_any, 0, a_invalid)};
constexpr tPrvRow k_empty_tspan[] = {ROW(ks_text, kpelu_fsm_char, '>', a_close_tspan),
                                     ROW(ks_bad_tag, kpelu_fsm_any, 0, a_invalid)};
#undef ROW

// Must list the tables in the order of the state enum. The array size does not reveal two swapped
// entries.
constexpr const tPrvRow* k_states[ks_state_count] = {
    k_text,         k_ref,     k_ref_name, k_number,    k_decimal,     k_hex,
    k_tag_open,     k_bad_tag, k_tag_name, k_tspan_tag, k_attr_name,   k_after_attr_name,
    k_before_value, k_single,  k_double,   k_end_tag,   k_empty_tspan,
};

const tPrvRow* prv_rows(int8_t state) { return k_states[state]; }

bool prv_is_text_kind(uint32_t kind) { return get_text_buffer_offset(kind) != 0; }

const char* prv_doc_name(PELUview* view) {
    return view != nullptr && view->data != nullptr ? view->data->name : "(null)";
}

void prv_report_truncation(PELUview* view, int32_t code, const char* text, uint32_t element_name) {
    const char* message =
        code == 84 ? "Not enough space, string truncated to" : "Bad input encoding, string truncated to";
    glueReportDocumentError(prv_doc_name(view), get_parse_line(view), code, message, text,
                            element_name != 0 ? get_svgml_name_string(view, element_name) : nullptr);
}

uint32_t prv_element_name(PELUview* view, PELUelementHandle h) {
    // Gives 0 for no element, or for a record without PELU_KIND_CORE. prv_report_truncation then
    // passes no element name.
    const uint8_t* r = h != 0 ? get_xml_elem_handle_pointer(view, h, nullptr) : nullptr;
    return r != nullptr && (pelu_rec_kind(r) & PELU_KIND_CORE) ? pelu_rd16(r + 14) : 0;
}

}  // namespace

// Byte offset of the text within a record of this kind. 0 means that the kind holds no text, and
// callers use it as that test.
uint32_t get_text_buffer_offset(uint32_t kind) {
    switch (kind & PELU_KIND_VALUE_MASK) {
        case 0x6F41B: return 106;
        case 0x6F41C: return 114;
        case 0x6F41D: return 112;
        default: return 0;
    }
}

uint32_t get_utf8_sequence_length(uint8_t lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    // Continuation bytes and other values that cannot lead a sequence count as one byte, so a scan
    // always moves forward.
    return 1;
}

uint32_t get_entity_code_point(const char* name, size_t length) {
    size_t lo = 0, hi = sizeof(k_entities) / sizeof(k_entities[0]);
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = std::strncmp(k_entities[mid].name, name, length);
        // strncmp compares only length bytes, so "am" would otherwise match "amp". A longer table
        // name sorts after the one sought, hence 1, which moves the search to the lower half. The
        // empty name of "&;" ends at 0 in the same way.
        if (c == 0 && k_entities[mid].name[length] != '\0') c = 1;
        if (c == 0) return k_entities[mid].code;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

const char* get_entity_name(uint32_t code_point) {
    // The table is sorted by name, not by code, so this has to scan it.
    for (const tPrvEntity& e : k_entities) {
        if (e.code == code_point) return e.name;
    }
    return nullptr;
}

// True only if the first length bytes of text are the whole candidate. "fill" matches the first
// four bytes of "fill-x" but not the first three. Text with a zero byte inside the length is
// refused.
bool match_name(const char* candidate, const char* text, size_t length) {
    if (candidate == nullptr || text == nullptr) return false;
    return std::strncmp(candidate, text, length) == 0 && candidate[length] == '\0' &&
           std::memchr(text, '\0', length) == nullptr;
}

// Narrows the caller's pointer and length without changing the text. All-white input ends with
// length 0.
void trim_white_space(const char** text, size_t* length) {
    auto white = [](char c) { return c == 9 || c == 10 || c == 13 || c == 32; };
    const char* p = *text;
    size_t n = *length;
    while (n > 0 && white(*p)) {
        p++;
        n--;
    }
    while (n > 0 && white(p[n - 1])) n--;
    *text = p;
    *length = n;
}

// Cuts text to fit a capacity that includes the terminating zero, at a character boundary. It
// returns 0 and changes nothing if the text fits and its last sequence is whole. Otherwise it
// shortens the length, reports the cut and returns the error code.
int32_t truncate_utf8(PELUview* view, char* text, uint32_t* length_io, uint32_t capacity, uint32_t element_name) {
    if (text == nullptr || length_io == nullptr || capacity == 0 || *length_io > 0x7FFF) return PELU_ERR_INVALID;
    int32_t old = static_cast<int32_t>(*length_io);
    uint32_t* length = length_io;
    int32_t limit = static_cast<int32_t>(capacity) - 1;
    if (old <= limit) {
        // the last sequence must still be whole
        int32_t i = 0;
        while (i < old) {
            int32_t n = static_cast<int32_t>(get_utf8_sequence_length(static_cast<uint8_t>(text[i])));
            if (i + n > old) break;
            i += n;
        }
        if (i == old) return 0;
        // Zeroing the incomplete tail also terminates the shortened text.
        std::memset(text + i, 0, static_cast<size_t>(old - i));
        *length = static_cast<uint32_t>(i);
        prv_report_truncation(view, PELU_ERR_INVALID, text, element_name);
        return PELU_ERR_INVALID;
    }
    int32_t i = 0;
    bool bad = false;
    while (i < limit) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        int32_t n = static_cast<int32_t>(get_utf8_sequence_length(lead));
        // With capacity 5 the limit is 4. For "abc" plus a two-byte character, i stops at 3
        // because 3 + 2 exceeds 4, so the whole character is dropped.
        if (i + n > limit || i + n > old) {
            bad = lead >= 0x80 && n == 1;
            break;
        }
        i += n;
    }
    std::memset(text + i, 0, static_cast<size_t>(old - i));
    *length = static_cast<uint32_t>(i);
    int32_t code = bad ? PELU_ERR_INVALID : 84;
    prv_report_truncation(view, code, text, element_name);
    return code;
}

// Returns the first tspan child when previous is 0, otherwise the one after previous, as a
// temporary handle. The tspans must come first among the children and be adjacent, because the
// search ends at the first record that is something else.
PELUelementHandle find_tspan_elem(PELUview* view, PELUelementHandle element, PELUelementHandle previous,
                                  uint8_t** record) {
    if (record != nullptr) *record = nullptr;
    PELUelementOffset eoff;
    uint8_t* e = get_xml_elem_handle_pointer(view, element, &eoff);
    if (e == nullptr) return 0;
    PELUelementOffset next;
    if (previous == 0) {
        next = eoff + pelu_rec_own(e);
    } else {
        PELUelementOffset poff;
        uint8_t* p = get_xml_elem_handle_pointer(view, previous, &poff);
        if (p == nullptr) return 0;
        // Adding the subtree size steps over anything nested in the previous tspan. For an element
        // at 100 with own size 40 and subtree 100, the first candidate is at 140; a tspan of 30
        // there leads to 170, and another of 30 reaches 200, the end.
        next = poff + pelu_rec_subtree(p);
    }
    if (next >= eoff + pelu_rec_subtree(e) || next >= view->end) return 0;
    uint8_t* r = get_svgml_buffer_pointer(view, next);
    if (r == nullptr || pelu_rec_kind(r) != PELU_KIND_TSPAN || pelu_rec_parent(r) != eoff) return 0;
    if (record != nullptr) *record = r;
    return create_temporary_xml_elem_handle(view, next);
}

// Has two modes. Without an element it decodes into output, whose size includes the terminating
// zero. With one, output must be null and size 0, and the element's own text and tspan records are
// replaced. It returns the decoded length even when the text was truncated, and -1 for arguments
// it refuses or a failed allocation.
int32_t parse_xml_text(PELUview* view, PELUelementHandle element, uint32_t attribute, char* output, uint32_t size_in,
                       const char* text, uint32_t length_in) {
    int32_t size = size_in > 0x7FFF ? -1 : static_cast<int32_t>(size_in);
    int32_t length = length_in >= 0x8000 ? -1 : static_cast<int32_t>(length_in);
    if (text == nullptr || length < 0) {
        return glueReportError(PELU_ERR_INVALID, "parse_xml_text", 700), -1;
    }
    tPrvDecoder d{};
    d.states[0] = ks_text;
    d.in = text;
    d.in_len = length;
    d.view = view;
    d.ref_start = k_none;
    d.mark = k_none;
    uint8_t* r = nullptr;
    uint32_t buf = 0;
    if (element == 0) {
        if (output == nullptr || size < 1 || size > 0x7FFF)
            return glueReportError(PELU_ERR_INVALID, "parse_xml_text", 712), -1;
        d.out = output;
        d.cap = size;
    } else {
        r = get_xml_elem_handle_pointer(view, element, nullptr);
        if (r == nullptr || output != nullptr || size != 0 || attribute == 0) {
            return glueReportError(PELU_ERR_INVALID, "parse_xml_text", 720), -1;
        }
        buf = get_text_buffer_offset(pelu_rec_kind(r));
        if (buf == 0 || pelu_attr_id(attribute) != kpelu_attr_text_buffer) {
            return glueReportError(45, "parse_xml_text", 726), -1;
        }
        d.element = element;
        d.cap = pelu_rd16(r + PELU_TEXT_CAPACITY);
        // The capacity comes from the record, so it is checked against the record's own size
        // before anything is copied there.
        if (d.cap < 1 || buf + static_cast<uint32_t>(d.cap) > pelu_rec_own(r)) {
            return glueReportError(PELU_ERR_INVALID, "parse_xml_text", 731), -1;
        }
        // Read as signed, so values from 0x8000 up are negative and leave tags as plain text.
        int16_t max_tspans = static_cast<int16_t>(pelu_rd16(r + PELU_TEXT_MAX_TSPANS));
        if (max_tspans > 0) d.flags |= kf_inline;
        // decode into scratch: tspan edits may move the record while the text runs
        d.out = static_cast<char*>(glueAllocMemory(view->glue, 3, static_cast<size_t>(d.cap)));
        if (d.out == nullptr) return glueReportError(PELU_ERR_NO_MEMORY, "parse_xml_text", 738), -1;
    }
    for (d.idx = 0; d.idx < d.in_len && d.status == 0; d.idx++) {
        // A zero byte within the given length counts as bad input, since the result is a
        // zero-terminated string.
        if (d.in[d.idx] == '\0') {
            d.status = PELU_ERR_INVALID;
            break;
        }
        pelu_fsm_step(&d, prv_rows, d.in[d.idx]);
    }
    // Lets the end of the input finish a reference, so "R&amp" gives "R&".
    if (d.ref_start != k_none && d.status == 0) prv_finish_ref(&d, ';', true);
    if (d.flags & kf_filling) prv_close_run(&d);
    // There is room for this zero because appends keep out_len below cap.
    d.out[d.out_len] = '\0';
    uint32_t name = prv_element_name(view, element);
    if (element != 0) {
        // Fetched again because the record may have moved during decoding. buf is an offset, so it
        // is still valid.
        r = get_xml_elem_handle_pointer(view, element, nullptr);
        uint32_t old = pelu_rd16(r + PELU_TEXT_LENGTH);
        std::memcpy(r + buf, d.out, static_cast<size_t>(d.out_len) + 1);
        if (old > static_cast<uint32_t>(d.out_len)) {
            uint32_t end = old < static_cast<uint32_t>(d.cap) ? old : static_cast<uint32_t>(d.cap);
            // Clears what a longer earlier text left behind: going from 10 bytes to 4 zeroes bytes
            // 4 to 9.
            std::memset(r + buf + d.out_len, 0, end - static_cast<uint32_t>(d.out_len));
        }
        pelu_wr16(r + PELU_TEXT_LENGTH, static_cast<uint16_t>(d.out_len));
        uint32_t kind = pelu_rec_kind(r) & PELU_KIND_INDEX_MASK;
        if (kind == 29) {
            pelu_wr16(r + 98, 0x8000);
            if (r[PELU_TEXT_FLAGS] & 2) init_textarea_line_cache(view, element);
            r = get_xml_elem_handle_pointer(view, element, nullptr);
        } else {
            pelu_wr16(r + 94, 0x8000);
            pelu_wr16(r + (kind == 28 ? 104 : 96), 0x8000);
        }
        // Resets the tspan records after the last one used, so runs of an earlier text do not
        // remain. If no run was opened, the search starts at the first record and resets them all.
        if (!(d.flags & kf_no_more)) {
            PELUelementHandle t = d.tspan;
            while ((t = find_tspan_elem(view, element, t, nullptr)) != 0) reset_xml_elem(view, t);
        }
        // Must come before the scratch buffer is freed, because the message quotes it.
        if (d.status != 0) prv_report_truncation(view, d.status, d.out, name);
        glueFreeMemory(view->glue, d.out);
    } else if (d.status != 0) {
        prv_report_truncation(view, d.status, d.out, name);
    }
    return d.out_len;
}

// Decodes references into a plain buffer. With no element given, tspan tags are not recognised and
// stay in the text.
int32_t parse_svgml_string(PELUview* view, char* output, int32_t size, const char* text, int32_t length) {
    if (size < 0 || length < 0) return glueReportError(PELU_ERR_INVALID, "parse_svgml_string", 1290), -1;
    return parse_xml_text(view, 0, 0, output, static_cast<uint32_t>(size), text, static_cast<uint32_t>(length));
}

// Appends one raw character to the innermost open element if that element holds text. References
// and tags are not decoded here.
void add_text_elem(PELUparser* parser, char c) {
    if (parser == nullptr || parser->parent == 0) return;
    PELUview* view = parser->view;
    PELUelementHandle h = static_cast<PELUelementHandle>(parser->parent);
    uint8_t* r = get_xml_elem_handle_pointer(view, h, nullptr);
    uint32_t buf = r != nullptr ? get_text_buffer_offset(pelu_rec_kind(r)) : 0;
    if (buf == 0) return;
    bool white = c == 9 || c == 10 || c == 13 || c == 32;
    // White space before the first visible character is dropped. That first character also sets
    // the length to 0, so the content replaces any text the record already had. Later white space
    // is kept.
    if (!(r[PELU_TEXT_FLAGS] & 0x80)) {
        if (white) return;
        r[PELU_TEXT_FLAGS] |= 0x80;  // content started
        pelu_wr16(r + PELU_TEXT_LENGTH, 0);
    }
    uint32_t len = pelu_rd16(r + PELU_TEXT_LENGTH);
    // Stops the text at 32766 bytes, and further characters are dropped without a report.
    if (len + 2 > 0x7FFF) return;
    // The character and its terminating zero need len + 2 bytes. With capacity 8, a length of 6
    // still fits, and a length of 7 asks for 9.
    if (len + 1 >= pelu_rd16(r + PELU_TEXT_CAPACITY)) {
        if (resize_text_elem(view, h, len + 2) != 0) {
            glueReportError(PELU_ERR_NO_MEMORY, "add_text_elem", 1330);
            return;
        }
        // Resizing can move the record, so the old pointer must not be used after it.
        r = get_xml_elem_handle_pointer(view, h, nullptr);
    }
    r[buf + len] = static_cast<uint8_t>(c);
    // Terminating after each character keeps the stored text a valid string between calls.
    r[buf + len + 1] = 0;
    pelu_wr16(r + PELU_TEXT_LENGTH, static_cast<uint16_t>(len + 1));
}
