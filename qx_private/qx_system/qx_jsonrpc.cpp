/*
 * Builds and takes apart JSON-RPC 2.0 messages, using a field reader and a set of callbacks that
 * the caller supplies. A received JSON text is first checked as a whole and its top-level members
 * located; then single fields are read and passed to the request, notification, result or error
 * callback. A non-zero status from a callback is sent back as an error. Reading and sending share
 * value_buf, so a value needed after the next read or send is first copied to the heap or to
 * params_buf.
 */
#include "qx_private/qx_system/qx_jsonrpc.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_util/qx_json.h"

static constexpr char kNullId[] = "null";
// An id longer than this could not be echoed in an answer that also carries a
// result: such a request is refused as invalid, answered with a null id.
static constexpr int32_t QX_JSONRPC_MAX_ID_LENGTH = 1024;

// A callback may return a status of its own: the number is sent unchanged as the code, with the
// default text beside it.
const char* Qx_JsonRpc_ErrorMessage(int32_t status) {
    switch (status) {
        case QX_JSONRPC_PARSE_ERROR: return "Parse Error";
        case QX_JSONRPC_INVALID_REQUEST: return "Invalid Request";
        case QX_JSONRPC_METHOD_NOT_FOUND: return "Method Not Found";
        case QX_JSONRPC_INVALID_PARAMS: return "Invalid Params";
        default: return "Internal Error";
    }
}

// The callbacks are copied out of the template, which may go away afterwards. The reader is kept
// as a pointer to a function pointer and followed on each read, and both buffers are borrowed, so
// these three must outlive the context. Each buffer must hold buf_size bytes.
tQxJsonRpcCtx* Qx_JsonRpc_Create(const tQxJsonRpcTemplate* tmpl, const tQxFieldReaderFn* reader, char* value_buf,
                                 char* params_buf, uint32_t buf_size) {
    if (tmpl == nullptr || reader == nullptr || value_buf == nullptr || params_buf == nullptr || buf_size == 0) {
        return nullptr;
    }
    tQxJsonRpcCtx* ep = static_cast<tQxJsonRpcCtx*>(calloc(1, sizeof(tQxJsonRpcCtx)));
    if (ep == nullptr) {
        return nullptr;
    }
    ep->request = tmpl->request;
    ep->notification = tmpl->notification;
    ep->result = tmpl->result;
    ep->error = tmpl->error;
    ep->send = tmpl->send;
    ep->user = tmpl->user;
    ep->reader = reader;
    ep->next_id = 0;
    ep->value_buf = value_buf;
    ep->params_buf = params_buf;
    ep->buf_size = buf_size;
    return ep;
}

// Frees the context alone; the two buffers stay with the caller. Null is fine, as free accepts it.
void Qx_JsonRpc_Destroy(tQxJsonRpcCtx* ep) { free(ep); }

// ---- sending ----

static void prv_begin(tQxJsonRpcCtx* ep) {
    // Wipes the value last read or the message last sent. Text passed to a send function must
    // therefore not lie in value_buf, and the receiving code copies what it still needs before it
    // calls a callback.
    memset(ep->value_buf, 0, ep->buf_size);
    Qx_Json_OpenObject(ep->value_buf, ep->buf_size, nullptr, false);
    Qx_Json_WriteString(ep->value_buf, ep->buf_size, "jsonrpc", "2.0", false);
}

static uint32_t prv_finish(tQxJsonRpcCtx* ep) {
    Qx_Json_CloseObject(ep->value_buf, ep->buf_size);
    // The length is taken from the text itself and bounded by the buffer size. It is returned even
    // when no send callback is set.
    uint32_t length = static_cast<uint32_t>(strnlen(ep->value_buf, ep->buf_size));
    if (ep->send != nullptr) {
        ep->send(ep, ep->value_buf, length, ep->user);
    }
    return length;
}

// Returns the length of the message, with 0 for a null argument; the id comes back through id_out,
// and the caller needs it to match the answer. Ids count up from 0 for each context.
uint32_t Qx_JsonRpc_SendRequest(tQxJsonRpcCtx* ep, const char* method, const char* params, uint32_t* id_out) {
    if (ep == nullptr || method == nullptr) {
        return 0;
    }
    uint32_t id = ep->next_id++;
    if (id_out != nullptr) {
        *id_out = id;
    }
    prv_begin(ep);
    Qx_Json_WriteString(ep->value_buf, ep->buf_size, "method", method, true);
    if (params != nullptr) {
        // Written as it stands, so params must already be JSON text, for example {"a":1} or [1,2];
        // the method name, by contrast, is written as a string.
        Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "params", params, true);
    }
    Qx_Json_WriteUint(ep->value_buf, ep->buf_size, "id", id, true);
    return prv_finish(ep);
}

uint32_t Qx_JsonRpc_SendNotification(tQxJsonRpcCtx* ep, const char* method, const char* params) {
    if (ep == nullptr || method == nullptr) {
        return 0;
    }
    prv_begin(ep);
    Qx_Json_WriteString(ep->value_buf, ep->buf_size, "method", method, true);
    if (params != nullptr) {
        Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "params", params, true);
    }
    return prv_finish(ep);
}

// The id is JSON text, in the form the request callback received it: a string id still has its
// quotes and is echoed by writing it raw. A null result pointer is sent as the JSON value null, so
// the member is present in the answer.
uint32_t Qx_JsonRpc_SendResult(tQxJsonRpcCtx* ep, const char* id, const char* result) {
    if (ep == nullptr || id == nullptr) {
        return 0;
    }
    prv_begin(ep);
    Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "result", result != nullptr ? result : "null", true);
    Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "id", id, true);
    return prv_finish(ep);
}

uint32_t Qx_JsonRpc_SendError(tQxJsonRpcCtx* ep, const char* id, int32_t code, const char* message, const char* data) {
    if (ep == nullptr) {
        return 0;
    }
    prv_begin(ep);
    Qx_Json_OpenObject(ep->value_buf, ep->buf_size, "error", true);
    Qx_Json_WriteInt(ep->value_buf, ep->buf_size, "code", code, false);
    Qx_Json_WriteString(ep->value_buf, ep->buf_size, "message", message != nullptr ? message : "", true);
    if (data != nullptr) {
        Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "data", data, true);
    }
    Qx_Json_CloseObject(ep->value_buf, ep->buf_size);
    // A null pointer leaves the id member out altogether. Callers that want "id":null in the
    // answer pass the text kNullId instead.
    if (id != nullptr) {
        Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "id", id, true);
    }
    return prv_finish(ep);
}

// ---- receiving ----

static eQxStatus prv_read(tQxJsonRpcCtx* ep, const char* msg, uint32_t length, const char* key, int32_t index,
                          int32_t* written) {
    // Starts at 0 so that a failed read hands back a defined length. Each call reuses value_buf,
    // so the value from the call before must be used up or copied by then.
    int32_t n = 0;
    eQxStatus rc = (*ep->reader)(msg, static_cast<int32_t>(length), key, index, ep->value_buf,
                                 static_cast<int32_t>(ep->buf_size), &n);
    if (written != nullptr) {
        *written = n;
    }
    return rc;
}

static char* prv_dup(const char* text, int32_t length) {
    // One byte more than the length, because the source may be a slice of the message with no NUL
    // after it. The caller frees the copy.
    char* copy = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (copy != nullptr) {
        memcpy(copy, text, static_cast<size_t>(length));
        copy[length] = '\0';
    }
    return copy;
}

// Looks at the first digit and the set of characters, not at the full number grammar. It only has
// to decide whether an id needs quotes: "-5" and "1e3" pass, "12a", "-" and the empty text do not.
static bool prv_is_number(const char* text) {
    const char* p = text;
    if (*p == '-') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    while ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-') {
        ++p;
    }
    return *p == '\0';
}

// The readers hand strings back unquoted; a reply must echo a string id as a
// string, so look at how the id was written.
static bool prv_id_was_string(tQxJsonRpcCtx* ep, const char* msg, const char* value) {
    // With the JSON reader the message itself settles it: the ids 7 and "7" both come back as 7,
    // and only the quote in the text tells them apart.
    if (*ep->reader == Qx_Json_ReadField) {
        const char* start = nullptr;
        if (Qx_Json_FindKey(msg, "id", -1, &start) == kqx_ok && start != nullptr) {
            return *start == '"';
        }
    }
    // Without that evidence the value decides: 42 and null are echoed bare, abc is echoed as a
    // string.
    return !(prv_is_number(value) || strcmp(value, kNullId) == 0);
}

// The id in its JSON form, on the heap; null when it cannot be allocated.
static char* prv_json_id(tQxJsonRpcCtx* ep, const char* msg, int32_t length) {
    // Expects the id just read to be in value_buf still, so no other read or send may come
    // between.
    char* raw = prv_dup(ep->value_buf, length);
    if (raw == nullptr || !prv_id_was_string(ep, msg, raw)) {
        return raw;
    }
    // The first call has no buffer and only measures; the added byte holds the NUL. The same text
    // and flag must go to both calls or the size would not fit.
    uint32_t size = Qx_Json_EscapeString(nullptr, 0, raw, true) + 1;
    char* quoted = static_cast<char*>(malloc(size));
    if (quoted != nullptr) {
        Qx_Json_EscapeString(quoted, size, raw, true);
        quoted[size - 1] = '\0';
    }
    free(raw);
    return quoted;
}

// ---- the shape of a JSON message ----

// The field reader searches the text for a key at any depth and stops at the
// value it wants, so on its own it takes a cut message for a whole one and the
// "id" of the params for the request's. Before anything is read, the whole
// text is checked once and the members of the top-level object located.
struct tQxRpcMember {
    const char* start = nullptr;  // the value's JSON text; null when the member is absent
    int32_t length = 0;
};

// The members point into the received text and own nothing, so they last only as long as that
// text. They hold it as written: a string value includes its quotes.
struct tQxRpcShape {
    char top = 0;  // first character of the top-level value
    tQxRpcMember jsonrpc;
    tQxRpcMember method;
    tQxRpcMember id;
    tQxRpcMember result;
    tQxRpcMember error;
};

// Deeper nesting than this is refused as malformed rather than walked.
static constexpr uint32_t kQxRpcMaxDepth = 512;

static const char* prv_skip_space(const char* p, const char* end) {
    // These four are the only whitespace JSON allows; isspace would also accept form feed and
    // vertical tab.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) {
        ++p;
    }
    return p;
}

static bool prv_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Past the closing quote of the string at p, or null.
static const char* prv_skip_string(const char* p, const char* end) {
    ++p;
    while (p < end) {
        // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and fail the
        // control character test below.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') {
            return p + 1;
        }
        if (c < 0x20) {
            return nullptr;
        }
        if (c != '\\') {
            ++p;
            continue;
        }
        if (++p >= end) {
            return nullptr;
        }
        if (*p == 'u') {
            // Needs five characters: the u and its four hex digits. The length is tested first, so
            // a message cut inside the escape is not read past its end.
            if (end - p < 5 || !prv_hex(p[1]) || !prv_hex(p[2]) || !prv_hex(p[3]) || !prv_hex(p[4])) {
                return nullptr;
            }
            p += 5;
        } else if (strchr("\"\\/bfnrt", *p) != nullptr && *p != '\0') {
            // strchr also finds the NUL that ends its list, hence the second test in the
            // condition: a backslash before a zero byte is refused.
            ++p;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

static const char* prv_skip_digits(const char* p, const char* end) {
    while (p < end && *p >= '0' && *p <= '9') {
        ++p;
    }
    return p;
}

static const char* prv_skip_number(const char* p, const char* end) {
    if (p < end && *p == '-') {
        ++p;
    }
    if (p >= end || *p < '0' || *p > '9') {
        return nullptr;
    }
    // A leading zero stands alone. For 012 the scan stops after the 0, and the caller then finds a
    // 1 where a comma, a bracket or the end must follow, and refuses the text.
    p = *p == '0' ? p + 1 : prv_skip_digits(p, end);
    if (p < end && *p == '.') {
        const char* digits = p + 1;
        p = prv_skip_digits(digits, end);
        // A point needs at least one digit after it, so "1." is refused; the exponent below
        // follows the same rule.
        if (p == digits) {
            return nullptr;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) {
            ++p;
        }
        const char* digits = p;
        p = prv_skip_digits(digits, end);
        if (p == digits) {
            return nullptr;
        }
    }
    return p;
}

static const char* prv_skip_scalar(const char* p, const char* end) {
    if (*p == '"') {
        return prv_skip_string(p, end);
    }
    // A word is matched without looking at what follows it. In nullx the x is left over and
    // refused by prv_json_shape, which wants a separator or the end there.
    for (const char* word : {"true", "false", "null"}) {
        const size_t n = strlen(word);
        if (static_cast<size_t>(end - p) >= n && memcmp(p, word, n) == 0) {
            return p + n;
        }
    }
    return prv_skip_number(p, end);
}

// Returns null for a key of no interest and for a repeated one; the value is then checked like any
// other but not recorded.
static tQxRpcMember* prv_member_slot(tQxRpcShape* shape, const char* key, size_t length) {
    struct Row {
        const char* name;
        tQxRpcMember tQxRpcShape::*member;
    };
    static const Row kRows[] = {{"jsonrpc", &tQxRpcShape::jsonrpc},
                                {"method", &tQxRpcShape::method},
                                {"id", &tQxRpcShape::id},
                                {"result", &tQxRpcShape::result},
                                {"error", &tQxRpcShape::error}};
    for (const Row& row : kRows) {
        if (strlen(row.name) == length && memcmp(row.name, key, length) == 0) {
            tQxRpcMember* slot = &(shape->*row.member);
            // The first of two members of one name is the one read.
            return slot->start == nullptr ? slot : nullptr;
        }
    }
    return nullptr;
}

// True when text[0, length) is exactly one JSON value (space around it allowed);
// the top-level object's members of interest are then in shape.
static bool prv_json_shape(const char* text, uint32_t length, tQxRpcShape* shape) {
    const char* p = text;
    const char* end = text + length;
    // The open brackets are kept in a fixed array instead of by recursion, so deeply nested input
    // cannot use up the thread's stack.
    std::array<char, kQxRpcMaxDepth> open{};
    uint32_t depth = 0;
    tQxRpcMember* pending = nullptr;
    // kValue wants a value, kKey a quoted key, and kAfter a comma or closing bracket. kFirst comes
    // straight after an opening bracket and is the one state where an empty container may close,
    // so [] passes while [1,] fails.
    enum { kValue, kFirst, kKey, kAfter } state = kValue;
    p = prv_skip_space(p, end);
    shape->top = p < end ? *p : '\0';
    for (;;) {
        p = prv_skip_space(p, end);
        // The top-level value is complete. Only trailing space, already skipped, may follow, so
        // two objects in one text are refused.
        if (state == kAfter && depth == 0) {
            return p == end;
        }
        if (p >= end) {
            return false;
        }
        switch (state) {
            case kValue:
                // Depth 1 limits this to the member's own value; the values nested inside it are
                // met at greater depth and leave start alone.
                if (depth == 1 && pending != nullptr) {
                    pending->start = p;
                }
                if (*p == '{' || *p == '[') {
                    if (depth == kQxRpcMaxDepth) {
                        return false;
                    }
                    // A container is only opened here, so the loop continues past the end-of-value
                    // step below; that step runs when its closing bracket is met.
                    open[depth++] = *p++;
                    state = kFirst;
                    continue;
                }
                p = prv_skip_scalar(p, end);
                if (p == nullptr) {
                    return false;
                }
                state = kAfter;
                break;
            case kFirst:
                if (*p == (open[depth - 1] == '{' ? '}' : ']')) {
                    ++p;
                    --depth;
                    state = kAfter;
                    break;
                }
                state = open[depth - 1] == '{' ? kKey : kValue;
                continue;
            case kKey: {
                if (*p != '"') {
                    return false;
                }
                const char* key = p + 1;
                p = prv_skip_string(p, end);
                if (p == nullptr) {
                    return false;
                }
                if (depth == 1) {
                    // p is just past the closing quote, so for "id" it is key + 3 and the length
                    // comes to 2. Keys at greater depth do not get here, so an id inside the
                    // params is not taken for the message's own.
                    pending = prv_member_slot(shape, key, static_cast<size_t>(p - 1 - key));
                }
                p = prv_skip_space(p, end);
                if (p >= end || *p != ':') {
                    return false;
                }
                ++p;
                state = kValue;
                continue;
            }
            case kAfter:
                if (*p == ',') {
                    ++p;
                    state = open[depth - 1] == '{' ? kKey : kValue;
                    continue;
                }
                if (*p != (open[depth - 1] == '{' ? '}' : ']')) {
                    return false;
                }
                ++p;
                --depth;
                break;
        }
        // A value has just ended; at depth 1 it was a member of the top-level object.
        if (depth == 1 && pending != nullptr && pending->start != nullptr && pending->length == 0) {
            // For {"id":[1]} start is set at the opening bracket, the 1 ends at depth 2 and is
            // passed over, and the closing bracket brings the depth back to 1: the length is 3.
            pending->length = static_cast<int32_t>(p - pending->start);
            pending = nullptr;
        }
        state = kAfter;
    }
}

// Compares the raw JSON text, quotes included, so the string "2.0" matches and the number 2.0 does
// not.
static bool prv_member_is(const tQxRpcMember& m, const char* json) {
    return m.start != nullptr && static_cast<size_t>(m.length) == strlen(json) && memcmp(m.start, json, m.length) == 0;
}

// Returned by prv_json_refusal for a message dropped without an answer.
static constexpr int32_t kQxRpcDrop = 1;

// JSON-RPC 2.0's checks on a message that is sound JSON: the error it is
// answered with, 0 when it is served, kQxRpcDrop when it is dropped unanswered;
// in id_out the id to answer with (a heap copy, or null).
static int32_t prv_json_refusal(const tQxRpcShape& shape, char** id_out) {
    *id_out = nullptr;
    if (shape.top != '{') {
        return QX_JSONRPC_INVALID_REQUEST;  // a batch, or a lone value
    }
    if (shape.id.start != nullptr) {
        const char c = *shape.id.start;
        // An id may be a string, a number or null. For anything else, or one that is too long,
        // id_out stays null and the answer carries a null id.
        if (!(c == '"' || c == '-' || (c >= '0' && c <= '9') || prv_member_is(shape.id, kNullId)) ||
            shape.id.length > QX_JSONRPC_MAX_ID_LENGTH) {
            return QX_JSONRPC_INVALID_REQUEST;
        }
    }
    // A method member takes precedence: a message that has both a method and a result is judged as
    // a call.
    const bool response =
        shape.method.start == nullptr && (shape.result.start != nullptr || shape.error.start != nullptr);
    if (response) {
        // Answers are never answered; one in another version is not ours.
        return prv_member_is(shape.jsonrpc, "\"2.0\"") ? 0 : kQxRpcDrop;
    }
    const bool sound =
        prv_member_is(shape.jsonrpc, "\"2.0\"") && shape.method.start != nullptr && *shape.method.start == '"';
    if (sound) {
        return 0;
    }
    if (shape.id.start != nullptr) {
        *id_out = prv_dup(shape.id.start, shape.id.length);
    }
    return QX_JSONRPC_INVALID_REQUEST;
}

static void prv_answer_failure(tQxJsonRpcCtx* ep, int32_t status, const char* id) {
    // Status 0 sends nothing. A request callback that returns 0 therefore has to send the result
    // itself, using the id it was given.
    if (status != 0) {
        Qx_JsonRpc_SendError(ep, id != nullptr ? id : kNullId, status, Qx_JsonRpc_ErrorMessage(status), nullptr);
    }
}

// top_id: the top-level "id" of a JSON message as written (absent: a
// notification); null for a reader that finds the id itself.
static void prv_dispatch_method(tQxJsonRpcCtx* ep, const char* msg, uint32_t length, const char* method,
                                const tQxRpcMember* top_id) {
    const char* params = nullptr;
    int32_t params_length = 0;
    if (prv_read(ep, msg, length, "params", -1, &params_length) == kqx_ok) {
        // Copied because the id is read into value_buf next and an answer is built there. Both
        // buffers have the same size, so the value and its NUL fit. When no params can be read,
        // the callback gets null and length 0.
        memcpy(ep->params_buf, ep->value_buf, static_cast<size_t>(params_length) + 1);
        params = ep->params_buf;
    } else {
        params_length = 0;
    }
    int32_t id_length = 0;
    char* id = nullptr;
    if (top_id != nullptr) {
        // Already in JSON form, quotes included, so it must not go through prv_json_id, which
        // would quote it again.
        id = top_id->start != nullptr ? prv_dup(top_id->start, top_id->length) : nullptr;
    } else if (prv_read(ep, msg, length, "id", 0, &id_length) == kqx_ok) {
        if (id_length > QX_JSONRPC_MAX_ID_LENGTH) {
            Qx_JsonRpc_SendError(ep, kNullId, QX_JSONRPC_INVALID_REQUEST,
                                 Qx_JsonRpc_ErrorMessage(QX_JSONRPC_INVALID_REQUEST), nullptr);
            return;
        }
        id = prv_json_id(ep, msg, id_length);
    }
    // Stands when no callback is registered for this kind of message.
    int32_t status = QX_JSONRPC_METHOD_NOT_FOUND;
    // The presence of an id makes it a request. In a JSON message "id":null counts as present, and
    // the request callback receives the text null.
    if (id != nullptr) {
        if (ep->request != nullptr) {
            status = ep->request(ep, id, method, params, static_cast<uint32_t>(params_length), ep->user);
        }
    } else if (ep->notification != nullptr) {
        status = ep->notification(ep, method, params, static_cast<uint32_t>(params_length), ep->user);
    }
    prv_answer_failure(ep, status, id);
    // The id, like the method and params, is valid only during the callback; one that answers
    // later must keep its own copy.
    free(id);
}

static void prv_dispatch_result(tQxJsonRpcCtx* ep, const char* msg, uint32_t length, const char* result,
                                uint32_t result_length) {
    if (ep->result == nullptr) {
        return;
    }
    int32_t id_length = 0;
    if (prv_read(ep, msg, length, "id", 0, &id_length) != kqx_ok) {
        Qx_JsonRpc_SendError(ep, kNullId, QX_JSONRPC_INTERNAL_ERROR, "Response missing id", nullptr);
        return;
    }
    char* id = prv_json_id(ep, msg, id_length);
    // prv_json_id copies from value_buf without changing it, so the unquoted id is still there to
    // parse: 7 and "7" both give 7, the number SendRequest handed out.
    int32_t numeric = static_cast<int32_t>(strtol(ep->value_buf, nullptr, 10));
    int32_t status = ep->result(ep, numeric, result, result_length, ep->user);
    prv_answer_failure(ep, status, id != nullptr ? id : kNullId);
    free(id);
}

static void prv_dispatch_error(tQxJsonRpcCtx* ep, const char* msg, uint32_t length, const char* error,
                               uint32_t error_length) {
    if (ep->error == nullptr) {
        return;
    }
    int32_t n = 0;
    char* id = nullptr;
    if (prv_read(ep, msg, length, "id", 0, &n) == kqx_ok) {
        // A missing id is no obstacle here, unlike for a result: the callback is still called,
        // with a null id.
        id = prv_json_id(ep, msg, n);
    }
    // The error object itself is read again with the same reader: the JSON reader
    // wants it terminated, which the heap copy is.
    int32_t code = 0;
    if (prv_read(ep, error, error_length, "code", 0, &n) == kqx_ok) {
        code = static_cast<int32_t>(strtol(ep->value_buf, nullptr, 10));
    }
    char* message = nullptr;
    // Each field of the error is optional. An absent code stays 0, and an absent message or data
    // reaches the callback as null.
    if (prv_read(ep, error, error_length, "message", 0, &n) == kqx_ok) {
        message = prv_dup(ep->value_buf, n);
    }
    char* data = nullptr;
    int32_t data_length = 0;
    if (prv_read(ep, error, error_length, "data", -1, &n) == kqx_ok) {
        data = prv_dup(ep->value_buf, n);
        // The length follows the copy: if that could not be allocated, the callback sees null with
        // length 0, not a length without data.
        data_length = data != nullptr ? n : 0;
    }
    int32_t status = ep->error(ep, id, code, message, data, static_cast<uint32_t>(data_length), ep->user);
    prv_answer_failure(ep, status, id);
    free(id);
    free(message);
    free(data);
}

void Qx_JsonRpc_Receive(tQxJsonRpcCtx* ep, const char* message, uint32_t length) {
    if (ep == nullptr || message == nullptr) {
        return;
    }
    // Recognised by comparing the reader function. Any other reader skips the shape check and has
    // its version tested further down.
    const bool json = *ep->reader == Qx_Json_ReadField;
    tQxRpcShape shape;
    if (json) {
        if (!prv_json_shape(message, length, &shape)) {
            Qx_JsonRpc_SendError(ep, kNullId, QX_JSONRPC_PARSE_ERROR, "Parse Error", nullptr);
            return;
        }
        char* id = nullptr;
        const int32_t refusal = prv_json_refusal(shape, &id);
        if (refusal == kQxRpcDrop) {
            // Nothing to free: a dropped message leaves id null.
            return;
        }
        if (refusal != 0) {
            Qx_JsonRpc_SendError(ep, id != nullptr ? id : kNullId, refusal, Qx_JsonRpc_ErrorMessage(refusal), nullptr);
            free(id);
            return;
        }
    }
    int32_t n = 0;
    eQxStatus rc = prv_read(ep, message, length, "jsonrpc", 0, &n);
    if (rc != kqx_ok) {
        // Malformed input is answered, but a message in which no version can be read is dropped
        // without a word.
        if (rc == kqx_json_malformed) {
            Qx_JsonRpc_SendError(ep, kNullId, QX_JSONRPC_PARSE_ERROR, "Parse Error", nullptr);
        }
        return;
    }
    // A JSON message's own "jsonrpc" was checked above; the reader's may be a
    // member of that name inside the params.
    if (!json && strcmp(ep->value_buf, "2.0") != 0) {
        return;
    }
    enum { kMethod, kResult, kError } kind = kMethod;
    static const char* const kKeys[] = {"method", "result", "error"};
    static const int32_t kIndex[] = {0, -1, -1};
    rc = kqx_json_key_not_found;
    // Only a key that was not found moves the search on; success or any other failure ends it.
    // kKeys, kIndex and the enum must keep the same order, since k is cast to the kind.
    for (int k = 0; k < 3 && rc == kqx_json_key_not_found; ++k) {
        rc = prv_read(ep, message, length, kKeys[k], kIndex[k], &n);
        kind = static_cast<decltype(kind)>(k);
    }
    if (rc != kqx_ok) {
        if (rc == kqx_json_malformed) {
            Qx_JsonRpc_SendError(ep, kNullId, QX_JSONRPC_PARSE_ERROR, "Parse Error", nullptr);
        }
        return;
    }
    // The dispatch functions read more fields into value_buf, so the method name, result or error
    // text has to be moved out first. It is freed below, after the callback has returned.
    char* value = prv_dup(ep->value_buf, n);
    if (value == nullptr) {
        return;
    }
    switch (kind) {
        // For JSON the id found at the top level is passed along; otherwise null tells the
        // function to read it with the reader.
        case kMethod: prv_dispatch_method(ep, message, length, value, json ? &shape.id : nullptr); break;
        case kResult: prv_dispatch_result(ep, message, length, value, static_cast<uint32_t>(n)); break;
        case kError: prv_dispatch_error(ep, message, length, value, static_cast<uint32_t>(n)); break;
    }
    free(value);
}
