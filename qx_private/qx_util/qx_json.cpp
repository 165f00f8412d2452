/*
 * Reads and writes JSON directly in character buffers, with no tree in between. The reader scans
 * NUL-terminated text: Qx_Json_FindKey locates a value, Qx_Json_ExtractValue measures or decodes
 * it, and the getters chain the two; Qx_Json_ForEachElement runs the same extraction over a
 * sliding window filled by a callback. The member and array writers append to the text already in
 * the buffer: prv_out_begin finds its end, the prv_put helpers add pieces, and prv_out_end commits
 * them or rolls back. A null buffer there just measures. Calls must come in document order, with
 * the caller choosing the commas.
 */
#include "qx_private/qx_util/qx_json.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_iso8601.h"
#include "qx_private/qx_util/qxutil_string.h"

namespace {
// Longest piece Qx_Json_PrintLong puts on one log line.
constexpr uint32_t kQxJsonPrintPiece = 198;
// Indentation stops growing here so a deeply nested text still prints its pieces.
constexpr uint32_t kQxJsonPrintMaxIndent = 32;
}  // namespace

// ---------------------------------------------------------------------------
// Scanning helpers. Every one stops at the terminator.

static bool prv_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

static const char* prv_skip_space(const char* p) {
    while (prv_is_space(*p)) {
        ++p;
    }
    return p;
}

static bool prv_is_digit(char c) { return c >= '0' && c <= '9'; }

// p at an opening quote: the position after the closing quote, or null when the
// text ends first. A backslash escapes the next character, so an escaped
// backslash does not escape the quote after it.
static const char* prv_skip_string(const char* p) {
    ++p;
    for (;;) {
        const char c = *p;
        if (c == '\0') {
            return nullptr;
        }
        if (c == '"') {
            return p + 1;
        }
        if (c == '\\') {
            // Without this test a backslash as the last character would make the step of two jump
            // over the terminator.
            if (p[1] == '\0') {
                return nullptr;
            }
            p += 2;
            continue;
        }
        ++p;
    }
}

// p at "[" or "{": the position after its matching bracket of the same kind,
// or null when the text ends first. Brackets inside strings do not count.
static const char* prv_skip_container(const char* p) {
    const char open = *p;
    const char close = open == '[' ? ']' : '}';
    uint32_t depth = 0;
    for (;;) {
        const char c = *p;
        if (c == '\0') {
            return nullptr;
        }
        if (c == '"') {
            p = prv_skip_string(p);
            if (p == nullptr) {
                return nullptr;
            }
            continue;
        }
        if (c == open) {
            ++depth;
        } else if (c == close) {
            // p starts on the opening bracket, so depth is 1 before a closing one can be met and
            // cannot wrap.
            if (--depth == 0) {
                return p + 1;
            }
        }
        ++p;
    }
}

// ---------------------------------------------------------------------------
// Reader

eQxStatus Qx_Json_FindKey(const char* text, const char* key, int32_t index, const char** value_start) {
    if (value_start == nullptr) {
        return kqx_json_no_room;
    }
    if (text == nullptr) {
        return kqx_json_malformed;
    }
    const char* p = text;
    if (key != nullptr) {
        if (*text == '\0') {
            return kqx_json_key_not_found;
        }
        // Only member names count: the text is walked string by string, so a
        // key spelled inside a string value (a peer may send "\"id\":9" as
        // text) never shadows the real member.
        const size_t key_length = std::strlen(key);
        // The key may sit at any depth and the first member name in text order wins:
        // {"a":{"id":1},"id":2} gives 1 for "id".
        const char* found = nullptr;
        const char* q = text;
        while (*q != '\0' && found == nullptr) {
            if (*q != '"') {
                ++q;
                continue;
            }
            const char* content = q + 1;
            const char* end = prv_skip_string(q);
            // A string cut off by the end of the text ends the search as key not found, not as
            // malformed.
            if (end == nullptr) {
                break;
            }
            const size_t length = static_cast<size_t>(end - 1 - content);
            if (length == key_length && std::memcmp(content, key, key_length) == 0) {
                const char* after = prv_skip_space(end);
                // A string with no colon after it is a value or an array element and is stepped
                // over whole.
                if (*after == ':') {
                    found = after + 1;
                }
            }
            q = end;
        }
        if (found == nullptr) {
            return kqx_json_key_not_found;
        }
        p = found;
    }

    p = prv_skip_space(p);
    if (*p == '\0') {
        return kqx_json_malformed;
    }
    // A value that is not an array is returned whole whatever the index.
    if (index < 0 || *p != '[') {
        *value_start = p;
        return kqx_ok;
    }

    ++p;
    // n is the position of the element p stands on. For [5, "x", [1]] and index 2, the number and
    // the string are skipped, then p rests on the inner bracket.
    for (int32_t n = 0;; ++n) {
        p = prv_skip_space(p);
        if (*p == '\0') {
            return kqx_json_malformed;
        }
        if (*p == ']') {
            return kqx_json_index_past_end;
        }
        if (n == index) {
            *value_start = p;
            return kqx_ok;
        }
        if (*p == '"') {
            p = prv_skip_string(p);
        } else if (*p == '[' || *p == '{') {
            p = prv_skip_container(p);
        } else {
            while (*p != '\0' && !prv_is_space(*p) && *p != ',' && *p != ']' && *p != '}') {
                ++p;
            }
        }
        if (p == nullptr) {
            return kqx_json_malformed;
        }
        p = prv_skip_space(p);
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == ']') {
            return kqx_json_index_past_end;
        }
        return kqx_json_malformed;
    }
}

eQxStatus Qx_Json_UnescapeUnicode(const char* hex, uint32_t* value) {
    if (hex == nullptr || value == nullptr) {
        return kqx_json_malformed;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Testing the digits one at a time keeps the read from passing the terminator when fewer
        // than four are left.
        const char c = hex[i];
        if (c == '\0') {
            return kqx_json_malformed;
        }
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        }
        v = (v << 4) | digit;
    }
    *value = v;
    return kqx_ok;
}

// Returns how many characters of text were used, or a negative status. With escaped set, text
// points just after the backslash.
int32_t Qx_Json_Unescape(const char* text, bool escaped, uint32_t* code_point) {
    if (text == nullptr || code_point == nullptr || *text == '\0') {
        return kqx_json_malformed;
    }
    const uint8_t c = static_cast<uint8_t>(*text);
    if (!escaped) {
        *code_point = c;
        return 1;
    }
    switch (c) {
        case 'b': *code_point = 8; return 1;
        case 'f': *code_point = 12; return 1;
        case 'n': *code_point = 10; return 1;
        case 'r': *code_point = 13; return 1;
        case 't': *code_point = 9; return 1;
        case 'u': {
            uint32_t high = 0;
            if (Qx_Json_UnescapeUnicode(text + 1, &high) != kqx_ok) {
                return kqx_json_malformed;
            }
            if (high >= 0xD800 && high <= 0xDBFF) {
                uint32_t low = 0;
                // The order of the tests keeps the reads inside the text: the four digits are
                // known to be there, so text[5] is at worst the terminator and stops the rest.
                // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                if (text[5] == '\\' && text[6] == 'u' && Qx_Json_UnescapeUnicode(text + 7, &low) == kqx_ok &&
                    low >= 0xDC00 && low <= 0xDFFF) {
                    *code_point = 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u);
                    // Eleven is u, four digits, backslash, u and four digits.
                    return 11;
                }
                return kqx_json_malformed;
            }
            *code_point = high;
            return 5;
        }
        default:
            // Quote, backslash and slash stand for themselves, and so do other printable ASCII
            // characters with no case above.
            if (c <= 30 || c >= 128) {
                return kqx_json_malformed;
            }
            *code_point = c;
            return 1;
    }
}

// Closes dst after at bytes, so that a failed extraction still leaves terminated text.
static void prv_terminate(char* dst, int32_t dst_size, int32_t at) {
    if (dst != nullptr && dst_size > 0) {
        dst[at < dst_size ? at : dst_size - 1] = '\0';
    }
}

// Decodes the string at p. text_length is the source span with both quotes, written the decoded
// size: "a\n" as spelled in the text gives 5 and 2. With a null dst it just measures.
static eQxStatus prv_extract_string(const char* p, int32_t* text_length, char* dst, int32_t dst_size,
                                    int32_t* written) {
    const char* q = p + 1;
    int32_t out = 0;
    for (;;) {
        const char c = *q;
        if (c == '\0') {
            prv_terminate(dst, dst_size, out);
            return kqx_json_malformed;
        }
        if (c == '"') {
            break;
        }
        uint8_t bytes[4];
        int32_t count = 1;
        if (c == '\\') {
            uint32_t code_point = 0;
            const int32_t used = Qx_Json_Unescape(q + 1, true, &code_point);
            if (used < 0) {
                prv_terminate(dst, dst_size, out);
                return kqx_json_malformed;
            }
            q += 1 + used;
            if (code_point < 0x80) {
                bytes[0] = static_cast<uint8_t>(code_point);
            } else {
                count = Qxutil_Utf8_Encode(code_point, bytes, sizeof(bytes));
                if (count == 0) {
                    prv_terminate(dst, dst_size, out);
                    return kqx_json_malformed;
                }
            }
        } else {
            bytes[0] = static_cast<uint8_t>(c);
            ++q;
        }
        if (dst != nullptr) {
            // The >= keeps one byte for the terminator: at out 3, one more byte needs dst_size 5.
            // What was decoded so far stays in dst, and an escaped character is stored whole or
            // not at all.
            if (out + count >= dst_size) {
                prv_terminate(dst, dst_size, out);
                return kqx_json_no_room;
            }
            std::memcpy(dst + out, bytes, static_cast<size_t>(count));
        }
        out += count;
    }
    if (dst != nullptr) {
        dst[out] = '\0';
    }
    if (text_length != nullptr) {
        *text_length = static_cast<int32_t>(q + 1 - p);
    }
    if (written != nullptr) {
        *written = out;
    }
    return kqx_ok;
}

static eQxStatus prv_copy_span(const char* p, int32_t length, int32_t* text_length, char* dst, int32_t dst_size,
                               int32_t* written) {
    if (dst != nullptr) {
        // Unlike a string, a span that does not fit leaves dst empty; half a number would read as
        // another number.
        if (length >= dst_size) {
            prv_terminate(dst, dst_size, 0);
            return kqx_json_no_room;
        }
        std::memcpy(dst, p, static_cast<size_t>(length));
        dst[length] = '\0';
    }
    if (text_length != nullptr) {
        *text_length = length;
    }
    if (written != nullptr) {
        *written = length;
    }
    return kqx_ok;
}

eQxStatus Qx_Json_ExtractValue(const char* value_start, int32_t* text_length, char* dst, int32_t dst_size,
                               int32_t* written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (value_start == nullptr) {
        return kqx_json_malformed;
    }
    if (dst != nullptr && dst_size <= 0) {
        return kqx_json_no_room;
    }
    const char* p = value_start;
    if (*p == '[' || *p == '{') {
        const char* end = prv_skip_container(p);
        if (end == nullptr) {
            return kqx_json_malformed;
        }
        return prv_copy_span(p, static_cast<int32_t>(end - p), text_length, dst, dst_size, written);
    }
    if (*p == '"') {
        return prv_extract_string(p, text_length, dst, dst_size, written);
    }

    const char* q = p;
    // Matches just the prefix; the delimiter test after the branches is what refuses "trueish".
    if (std::strncmp(p, "true", 4) == 0 || std::strncmp(p, "null", 4) == 0) {
        q = p + 4;
    } else if (std::strncmp(p, "false", 5) == 0) {
        q = p + 5;
    } else {
        if (*q == '-' || *q == '+') {
            ++q;
        }
        if (!prv_is_digit(*q)) {
            return kqx_json_malformed;
        }
        while (prv_is_digit(*q)) {
            ++q;
        }
        // The dot is taken only with a digit after it, so "1." is refused below. The loop also
        // takes further dotted groups, so 1.2.3 is one literal.
        while (*q == '.' && prv_is_digit(q[1])) {
            ++q;
            while (prv_is_digit(*q)) {
                ++q;
            }
        }
    }
    const char* after = prv_skip_space(q);
    if (*after != '\0' && *after != ',' && *after != ']' && *after != '}') {
        return kqx_json_malformed;
    }
    return prv_copy_span(p, static_cast<int32_t>(q - p), text_length, dst, dst_size, written);
}

eQxStatus Qx_Json_GetValueSpan(const char* text, const char* key, int32_t index, const char** value_start,
                               int32_t* text_length) {
    const char* start = nullptr;
    const eQxStatus status = Qx_Json_FindKey(text, key, index, &start);
    if (status != kqx_ok) {
        return status;
    }
    // Set before the value is checked, so it can be filled even when the call then fails.
    if (value_start != nullptr) {
        *value_start = start;
    }
    return Qx_Json_ExtractValue(start, text_length, nullptr, 0, nullptr);
}

eQxStatus Qx_Json_GetValue(const char* text, const char* key, int32_t index, char* dst, int32_t size) {
    const char* start = nullptr;
    const eQxStatus status = Qx_Json_FindKey(text, key, index, &start);
    if (status != kqx_ok) {
        return status;
    }
    if (dst == nullptr || size <= 0) {
        return kqx_json_no_room;
    }
    return Qx_Json_ExtractValue(start, nullptr, dst, size, nullptr);
}

// Counts the names at object depth 1 outside arrays: in {"a":1,"b":{"c":2}} n 1 gives b, and c at
// depth 2 is not counted. An n that is negative or past the last member gives index past end. The
// name is copied with its escapes undecoded.
eQxStatus Qx_Json_GetKeyAt(const char* text, int32_t n, char* dst, int32_t dst_size) {
    if (text == nullptr) {
        return kqx_json_malformed;
    }
    uint32_t object_depth = 0;
    uint32_t array_depth = 0;
    const char* last = nullptr;
    size_t last_length = 0;
    int32_t member = 0;
    const char* p = text;
    while (*p != '\0') {
        const char c = *p;
        if (c == '"') {
            const char* end = prv_skip_string(p);
            if (end == nullptr) {
                return kqx_json_malformed;
            }
            last = p + 1;
            last_length = static_cast<size_t>(end - 1 - last);
            p = end;
            continue;
        }
        if (c == '{') {
            ++object_depth;
        } else if (c == '[') {
            ++array_depth;
        } else if (c == '}') {
            if (object_depth == 0) {
                return kqx_json_malformed;
            }
            --object_depth;
        } else if (c == ']') {
            if (array_depth == 0) {
                return kqx_json_malformed;
            }
            --array_depth;
        } else if (c == ':') {
            if (last == nullptr) {
                return kqx_json_malformed;
            }
            if (object_depth == 1 && array_depth == 0) {
                if (member == n) {
                    if (dst == nullptr || dst_size <= 0) {
                        return kqx_json_no_room;
                    }
                    const size_t room = static_cast<size_t>(dst_size - 1);
                    const size_t copy = last_length < room ? last_length : room;
                    std::memcpy(dst, last, copy);
                    dst[copy] = '\0';
                    return copy < last_length ? kqx_json_no_room : kqx_ok;
                }
                ++member;
            }
        }
        ++p;
    }
    return kqx_json_index_past_end;
}

// Calls on_element for the array elements from start up to the closing bracket. start must lie
// past the array's own opening bracket, since a bracket there is taken as an element. buf must
// hold size + 1 bytes, because the terminator can land at buf[size]. A null read means buf already
// holds the array.
eQxStatus Qx_Json_ForEachElement(char* buf, int32_t size, int32_t filled, char* element, int32_t element_size,
                                 int32_t start, tQxJsonReadFn read, void* user, tQxJsonElementFn on_element,
                                 void* ctx) {
    if (buf == nullptr || size < 2 || filled < 0 || filled > size || start < 0 || element == nullptr ||
        element_size <= 0 || on_element == nullptr) {
        return kqx_json_no_room;
    }
    // An even window splits into two equal halves; data is dropped and refilled half a window at a
    // time.
    const int32_t window = size & ~1;
    const int32_t half = window / 2;
    if (read != nullptr && filled < window) {
        const int32_t got = read(buf + filled, window - filled, user);
        if (got > 0) {
            filled += got < window - filled ? got : window - filled;
        }
    }
    buf[filled] = '\0';
    if (start > filled) {
        return kqx_json_malformed;
    }

    int32_t pos = start;
    for (;;) {
        while (pos < filled && (prv_is_space(buf[pos]) || buf[pos] == ',')) {
            ++pos;
        }
        if (pos < filled && buf[pos] == ']') {
            return kqx_ok;
        }
        if (pos < filled) {
            int32_t length = 0;
            int32_t written = 0;
            const eQxStatus status = Qx_Json_ExtractValue(buf + pos, &length, element, element_size, &written);
            const char first = buf[pos];
            // A literal that runs to the end of the window may continue in the
            // data not read yet, so it is not taken until its end is seen.
            const bool open_ended =
                status == kqx_ok && pos + length >= filled && first != '"' && first != '[' && first != '{';
            if (status == kqx_ok && !open_ended) {
                // An empty string element is passed over without a call. A false from on_element
                // ends the walk early, still as success.
                if (written > 0 && !on_element(element, ctx)) {
                    return kqx_ok;
                }
                pos += length;
                continue;
            }
            // A malformed result may just mean the element is cut by the window's end, so more
            // data is tried first; another error such as no room is final.
            if (status != kqx_ok && status != kqx_json_malformed) {
                return status;
            }
        }
        // The first half can be dropped only when it is wholly consumed; an unfinished element
        // that begins in it has no more room to grow. This test also keeps filled - half from
        // going negative.
        if (pos < half || read == nullptr) {
            return kqx_json_malformed;
        }
        // With size 16, an element cut off at position 10 moves to 2 and up to 8 more bytes are
        // read after it.
        std::memmove(buf, buf + half, static_cast<size_t>(filled - half));
        filled -= half;
        pos -= half;
        const int32_t room = window - filled < half ? window - filled : half;
        const int32_t got = read(buf + filled, room, user);
        if (got <= 0) {
            return kqx_json_malformed;
        }
        filled += got < room ? got : room;
        buf[filled] = '\0';
    }
}

// Logs the text in pieces, breaking after a comma or an opening bracket and before a closing one:
// {"a":[1,2]} comes out as six lines. Strings are not recognised, so a comma inside one breaks the
// line too.
void Qx_Json_PrintLong(const char* text) {
    if (text == nullptr) {
        return;
    }
    char line[kQxJsonPrintPiece + 1];
    uint32_t depth = 0;
    uint32_t indent = 0;
    uint32_t used = 0;
    auto start_piece = [&]() {
        indent = depth < kQxJsonPrintMaxIndent ? depth : kQxJsonPrintMaxIndent;
        std::memset(line, ' ', indent);
        used = indent;
    };
    auto flush = [&]() {
        if (used > indent) {
            line[used] = '\0';
            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s", line);
        }
        start_piece();
    };
    start_piece();
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        // The depth drops before the flush, so the pending piece keeps its deeper indent and the
        // bracket starts at the outer one. An unmatched closing bracket leaves depth at 0.
        if (c == '}' || c == ']') {
            if (depth > 0) {
                --depth;
            }
            flush();
        }
        // Makes room before the store, leaving line's last byte for the terminator.
        if (used == kQxJsonPrintPiece) {
            flush();
        }
        line[used++] = c;
        if (c == ',' || c == '{' || c == '[') {
            if (c != ',') {
                ++depth;
            }
            flush();
        }
    }
    flush();
}

// ---------------------------------------------------------------------------
// Writer

namespace {
// State of one append. start is the old end of the text, kept for rollback; pos is the write
// position, or the count so far when measuring; full is set once a piece is refused and holds
// until the end.
struct tQxJsonOut {
    char* buf;
    uint32_t size;
    uint32_t start;
    uint32_t pos;
    bool measuring;
    bool full;
};
}  // namespace

static tQxJsonOut prv_out_begin(char* buf, uint32_t size) {
    tQxJsonOut out{};
    out.buf = buf;
    out.size = size;
    if (buf == nullptr) {
        out.measuring = true;
        return out;
    }
    // The append point is found by the existing terminator, so the buffer must hold a terminated
    // text, at least an empty one, before the first write.
    const void* end = size > 0 ? std::memchr(buf, '\0', size) : nullptr;
    if (end == nullptr) {
        // No terminator inside the buffer: nothing may be appended to it.
        out.full = true;
        return out;
    }
    out.start = static_cast<uint32_t>(static_cast<const char*>(end) - buf);
    out.pos = out.start;
    return out;
}

static void prv_put(tQxJsonOut* out, const char* text, uint32_t length) {
    if (out->measuring) {
        out->pos += length;
        return;
    }
    if (out->full) {
        return;
    }
    // The extra 1 is the terminator prv_out_end adds, and the 64-bit sum cannot wrap. Once full is
    // set, later shorter pieces are refused too, so no gap appears in the output.
    if (static_cast<uint64_t>(out->pos) + length + 1u > out->size) {
        out->full = true;
        return;
    }
    // This overwrites the old terminator; the text is unterminated until prv_out_end runs.
    std::memcpy(out->buf + out->pos, text, length);
    out->pos += length;
}

static void prv_put_text(tQxJsonOut* out, const char* text) {
    prv_put(out, text, static_cast<uint32_t>(std::strlen(text)));
}

// The escaped form of one byte: 1, 2 or 6 characters.
static uint32_t prv_escape_byte(uint8_t c, char piece[8]) {
    switch (c) {
        case 8: std::memcpy(piece, "\\b", 2); return 2;
        case 9: std::memcpy(piece, "\\t", 2); return 2;
        case 10: std::memcpy(piece, "\\n", 2); return 2;
        case 12: std::memcpy(piece, "\\f", 2); return 2;
        case 13: std::memcpy(piece, "\\r", 2); return 2;
        case '"': std::memcpy(piece, "\\\"", 2); return 2;
        case '\\': std::memcpy(piece, "\\\\", 2); return 2;
        default: break;
    }
    if (c < 32) {
        std::snprintf(piece, 8, "\\u%04x", c);
        return 6;
    }
    // Bytes from 0x80 up pass unchanged, so UTF-8 text is kept as it is.
    piece[0] = static_cast<char>(c);
    return 1;
}

static void prv_put_escaped(tQxJsonOut* out, const char* text) {
    if (text == nullptr) {
        return;
    }
    char piece[8];
    for (const char* p = text; *p != '\0' && !out->full; ++p) {
        prv_put(out, piece, prv_escape_byte(static_cast<uint8_t>(*p), piece));
    }
}

static void prv_put_key(tQxJsonOut* out, const char* key, bool comma) {
    if (comma) {
        prv_put(out, ",", 1);
    }
    prv_put(out, "\"", 1);
    prv_put_escaped(out, key != nullptr ? key : "");
    prv_put(out, "\":", 2);
}

static uint32_t prv_out_end(tQxJsonOut* out) {
    if (out->measuring) {
        return out->pos;
    }
    // Puts the terminator back at the old end, so a refused call leaves the earlier text intact;
    // an unterminated buffer has start 0 and becomes empty text. With size 0 nothing is written.
    if (out->full) {
        if (out->start < out->size) {
            out->buf[out->start] = '\0';
        }
        return 0;
    }
    out->buf[out->pos] = '\0';
    return out->pos - out->start;
}

// text goes in unescaped, so it must already be valid JSON; a null text writes null, and a null
// key an empty name. Returns the characters added, or 0 when the member does not fit.
uint32_t Qx_Json_WriteRaw(char* buf, uint32_t size, const char* key, const char* text, bool comma) {
    tQxJsonOut out = prv_out_begin(buf, size);
    prv_put_key(&out, key, comma);
    prv_put_text(&out, text != nullptr ? text : "null");
    return prv_out_end(&out);
}

uint32_t Qx_Json_WriteInt(char* buf, uint32_t size, const char* key, int32_t value, bool comma) {
    char number[16];
    std::snprintf(number, sizeof(number), "%d", value);
    return Qx_Json_WriteRaw(buf, size, key, number, comma);
}

uint32_t Qx_Json_WriteUint(char* buf, uint32_t size, const char* key, uint32_t value, bool comma) {
    char number[16];
    std::snprintf(number, sizeof(number), "%u", value);
    return Qx_Json_WriteRaw(buf, size, key, number, comma);
}

uint32_t Qx_Json_WriteDouble(char* buf, uint32_t size, const char* key, bool comma, double value) {
    // "nan" or "inf" would make the whole message unreadable to a JSON peer.
    if (!std::isfinite(value)) {
        return Qx_Json_WriteRaw(buf, size, key, "null", comma);
    }
    char number[32];
    // %g keeps six significant digits: 0.12345678 is written as 0.123457.
    std::snprintf(number, sizeof(number), "%g", value);
    return Qx_Json_WriteRaw(buf, size, key, number, comma);
}

uint32_t Qx_Json_WriteBool(char* buf, uint32_t size, const char* key, bool value, bool comma) {
    return Qx_Json_WriteRaw(buf, size, key, value ? "true" : "false", comma);
}

// A null text is written as an empty string, not as null.
uint32_t Qx_Json_WriteString(char* buf, uint32_t size, const char* key, const char* text, bool comma) {
    tQxJsonOut out = prv_out_begin(buf, size);
    prv_put_key(&out, key, comma);
    prv_put(&out, "\"", 1);
    prv_put_escaped(&out, text);
    prv_put(&out, "\"", 1);
    return prv_out_end(&out);
}

uint32_t Qx_Json_WriteArrayString(char* buf, uint32_t size, const char* text, bool comma) {
    tQxJsonOut out = prv_out_begin(buf, size);
    if (comma) {
        prv_put(&out, ",", 1);
    }
    prv_put(&out, "\"", 1);
    prv_put_escaped(&out, text);
    prv_put(&out, "\"", 1);
    return prv_out_end(&out);
}

// Bytes of the UTF-8 sequence starting at p when it is whole, else 1.
static uint32_t prv_utf8_unit(const char* p) {
    const uint8_t lead = static_cast<uint8_t>(*p);
    uint32_t length = 1;
    if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
    }
    for (uint32_t i = 1; i < length; ++i) {
        // The terminator fails this test, so the loop stops before reading past it.
        if ((static_cast<uint8_t>(p[i]) & 0xC0u) != 0x80u) {
            return 1;
        }
    }
    return length;
}

uint32_t Qx_Json_WriteArrayStringCut(char* buf, uint32_t size, const char* text, bool comma) {
    // The whole string is tried first; a refused attempt puts the terminator back at the old end,
    // where the second prv_out_begin finds it.
    const uint32_t whole = Qx_Json_WriteArrayString(buf, size, text, comma);
    if (whole > 0 || buf == nullptr) {
        return whole;
    }
    tQxJsonOut out = prv_out_begin(buf, size);
    const uint32_t opening = comma ? 2u : 1u;
    // Room for the opening, the closing quote and the terminator is the least that gives a valid
    // element: with start 5 and a comma, 9 bytes.
    if (out.full || static_cast<uint64_t>(out.start) + opening + 2u > size) {
        return 0;
    }
    uint32_t pos = out.start;
    if (comma) {
        buf[pos++] = ',';
    }
    buf[pos++] = '"';
    // The closing quote and the terminator keep the last two bytes; the text is
    // cut only between whole escapes and whole UTF-8 sequences, so what is left
    // stays valid JSON and valid UTF-8.
    const uint32_t limit = size - 2u;
    const char* p = text != nullptr ? text : "";
    char piece[8];
    while (*p != '\0') {
        uint32_t length;
        uint32_t consumed;
        const uint8_t c = static_cast<uint8_t>(*p);
        if (c < 0x80) {
            length = prv_escape_byte(c, piece);
            consumed = 1;
        } else {
            consumed = prv_utf8_unit(p);
            length = consumed;
            std::memcpy(piece, p, consumed);
        }
        // With an empty text in a buffer of 8 bytes, no comma and the text abcdefgh, limit is 6:
        // five letters fit, the quote goes to index 6 and the terminator to 7.
        if (pos + length > limit) {
            break;
        }
        std::memcpy(buf + pos, piece, length);
        pos += length;
        p += consumed;
    }
    buf[pos++] = '"';
    buf[pos] = '\0';
    return pos;
}

// Returns 0 for empty or null text as well as for a refused append.
uint32_t Qx_Json_WriteEscaped(char* buf, uint32_t size, const char* text) {
    tQxJsonOut out = prv_out_begin(buf, size);
    prv_put_escaped(&out, text);
    return prv_out_end(&out);
}

static uint32_t prv_open(char* buf, uint32_t size, const char* key, bool comma, const char* bracket) {
    tQxJsonOut out = prv_out_begin(buf, size);
    // A null key opens an array element or the outermost value with no name, where prv_put_key
    // would write an empty name.
    if (key != nullptr) {
        prv_put_key(&out, key, comma);
    } else if (comma) {
        prv_put(&out, ",", 1);
    }
    prv_put(&out, bracket, 1);
    return prv_out_end(&out);
}

uint32_t Qx_Json_OpenObject(char* buf, uint32_t size, const char* key, bool comma) {
    return prv_open(buf, size, key, comma, "{");
}

// Brackets are not tracked: pairing opens and closes is up to the caller.
uint32_t Qx_Json_CloseObject(char* buf, uint32_t size) {
    tQxJsonOut out = prv_out_begin(buf, size);
    prv_put(&out, "}", 1);
    return prv_out_end(&out);
}

uint32_t Qx_Json_OpenArray(char* buf, uint32_t size, const char* key, bool comma) {
    return prv_open(buf, size, key, comma, "[");
}

uint32_t Qx_Json_CloseArray(char* buf, uint32_t size) {
    tQxJsonOut out = prv_out_begin(buf, size);
    prv_put(&out, "]", 1);
    return prv_out_end(&out);
}

uint32_t Qxutil_Json_WriteTimestamp(char* buf, uint32_t size, const char* key, uint64_t ms, bool utc, bool comma) {
    char time[48];
    const int32_t length = Qxutil_FormatIso8601(time, sizeof(time), ms, utc);
    // A time that cannot be formatted is written as an empty string, so the member is still
    // present.
    if (length < 0) {
        time[0] = '\0';
    }
    // All or nothing like every other member: a key without its time would
    // leave the text unreadable.
    tQxJsonOut out = prv_out_begin(buf, size);
    prv_put_key(&out, key, comma);
    prv_put(&out, "\"", 1);
    prv_put_escaped(&out, time);
    prv_put(&out, "\"", 1);
    return prv_out_end(&out);
}

// Unlike the append functions, this writes from the start of out and ignores what is there. The
// return value is the length written, or with a null out the full length needed, without a
// terminator.
uint32_t Qx_Json_EscapeString(char* out, uint32_t size, const char* text, bool quoted) {
    const char* p = text != nullptr ? text : "";
    char piece[8];
    if (out == nullptr) {
        uint32_t total = quoted ? 2u : 0u;
        for (; *p != '\0'; ++p) {
            total += prv_escape_byte(static_cast<uint8_t>(*p), piece);
        }
        return total;
    }
    uint32_t pos = 0;
    bool stopped = false;
    if (quoted) {
        if (size < 1) {
            return 0;
        }
        out[pos++] = '"';
    }
    for (; *p != '\0'; ++p) {
        const uint32_t length = prv_escape_byte(static_cast<uint8_t>(*p), piece);
        // The text is cut between whole escapes, and the closing quote is then left out.
        if (pos + length > size) {
            stopped = true;
            break;
        }
        std::memcpy(out + pos, piece, length);
        pos += length;
    }
    if (quoted && !stopped && pos < size) {
        out[pos++] = '"';
    }
    // The terminator is stored only when a byte is left: quoted abc with size 5 fills out exactly
    // and returns 5 unterminated, so callers must go by the returned length.
    if (pos < size) {
        out[pos] = '\0';
    }
    return pos;
}
