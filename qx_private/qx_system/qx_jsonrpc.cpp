#include "qx_private/qx_system/qx_jsonrpc.h"

#include <cstdlib>
#include <cstring>

#include "qx_private/qx_util/qx_json.h"

static constexpr char kNullId[] = "null";

const char* Qx_JsonRpc_ErrorMessage(int32_t status) {
    switch (status) {
        case QX_JSONRPC_PARSE_ERROR:
            return "Parse Error";
        case QX_JSONRPC_INVALID_REQUEST:
            return "Invalid Request";
        case QX_JSONRPC_METHOD_NOT_FOUND:
            return "Method Not Found";
        case QX_JSONRPC_INVALID_PARAMS:
            return "Invalid Params";
        default:
            return "Internal Error";
    }
}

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

void Qx_JsonRpc_Destroy(tQxJsonRpcCtx* ep) { free(ep); }

// ---- sending ----

static void prv_begin(tQxJsonRpcCtx* ep) {
    memset(ep->value_buf, 0, ep->buf_size);
    Qx_Json_OpenObject(ep->value_buf, ep->buf_size, nullptr, false);
    Qx_Json_WriteString(ep->value_buf, ep->buf_size, "jsonrpc", "2.0", false);
}

static uint32_t prv_finish(tQxJsonRpcCtx* ep) {
    Qx_Json_CloseObject(ep->value_buf, ep->buf_size);
    uint32_t length = static_cast<uint32_t>(strnlen(ep->value_buf, ep->buf_size));
    if (ep->send != nullptr) {
        ep->send(ep, ep->value_buf, length, ep->user);
    }
    return length;
}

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

uint32_t Qx_JsonRpc_SendResult(tQxJsonRpcCtx* ep, const char* id, const char* result) {
    if (ep == nullptr || id == nullptr) {
        return 0;
    }
    prv_begin(ep);
    Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "result", result != nullptr ? result : "null", true);
    Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "id", id, true);
    return prv_finish(ep);
}

uint32_t Qx_JsonRpc_SendError(tQxJsonRpcCtx* ep, const char* id, int32_t code, const char* message,
                              const char* data) {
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
    if (id != nullptr) {
        Qx_Json_WriteRaw(ep->value_buf, ep->buf_size, "id", id, true);
    }
    return prv_finish(ep);
}

// ---- receiving ----

static eQxStatus prv_read(tQxJsonRpcCtx* ep, const char* msg, uint32_t length, const char* key, int32_t index,
                          int32_t* written) {
    int32_t n = 0;
    eQxStatus rc = (*ep->reader)(msg, static_cast<int32_t>(length), key, index, ep->value_buf,
                                 static_cast<int32_t>(ep->buf_size), &n);
    if (written != nullptr) {
        *written = n;
    }
    return rc;
}

static char* prv_dup(const char* text, int32_t length) {
    char* copy = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (copy != nullptr) {
        memcpy(copy, text, static_cast<size_t>(length));
        copy[length] = '\0';
    }
    return copy;
}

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
    if (*ep->reader == Qx_Json_ReadField) {
        const char* start = nullptr;
        if (Qx_Json_FindKey(msg, "id", -1, &start) == kqx_ok && start != nullptr) {
            return *start == '"';
        }
    }
    return !(prv_is_number(value) || strcmp(value, kNullId) == 0);
}

// The id in its JSON form, on the heap; null when it cannot be allocated.
static char* prv_json_id(tQxJsonRpcCtx* ep, const char* msg, int32_t length) {
    char* raw = prv_dup(ep->value_buf, length);
    if (raw == nullptr || !prv_id_was_string(ep, msg, raw)) {
        return raw;
    }
    uint32_t size = Qx_Json_EscapeString(nullptr, 0, raw, true) + 1;
    char* quoted = static_cast<char*>(malloc(size));
    if (quoted != nullptr) {
        Qx_Json_EscapeString(quoted, size, raw, true);
        quoted[size - 1] = '\0';
    }
    free(raw);
    return quoted;
}

static void prv_answer_failure(tQxJsonRpcCtx* ep, int32_t status, const char* id) {
    if (status != 0) {
        Qx_JsonRpc_SendError(ep, id != nullptr ? id : kNullId, status, Qx_JsonRpc_ErrorMessage(status), nullptr);
    }
}

static void prv_dispatch_method(tQxJsonRpcCtx* ep, const char* msg, uint32_t length, const char* method) {
    const char* params = nullptr;
    int32_t params_length = 0;
    if (prv_read(ep, msg, length, "params", -1, &params_length) == kqx_ok) {
        memcpy(ep->params_buf, ep->value_buf, static_cast<size_t>(params_length) + 1);
        params = ep->params_buf;
    } else {
        params_length = 0;
    }
    int32_t id_length = 0;
    char* id = nullptr;
    if (prv_read(ep, msg, length, "id", 0, &id_length) == kqx_ok) {
        id = prv_json_id(ep, msg, id_length);
    }
    int32_t status = QX_JSONRPC_METHOD_NOT_FOUND;
    if (id != nullptr) {
        if (ep->request != nullptr) {
            status = ep->request(ep, id, method, params, static_cast<uint32_t>(params_length), ep->user);
        }
    } else if (ep->notification != nullptr) {
        status = ep->notification(ep, method, params, static_cast<uint32_t>(params_length), ep->user);
    }
    prv_answer_failure(ep, status, id);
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
        id = prv_json_id(ep, msg, n);
    }
    // The error object itself is read again with the same reader: the JSON reader
    // wants it terminated, which the heap copy is.
    int32_t code = 0;
    if (prv_read(ep, error, error_length, "code", 0, &n) == kqx_ok) {
        code = static_cast<int32_t>(strtol(ep->value_buf, nullptr, 10));
    }
    char* message = nullptr;
    if (prv_read(ep, error, error_length, "message", 0, &n) == kqx_ok) {
        message = prv_dup(ep->value_buf, n);
    }
    char* data = nullptr;
    int32_t data_length = 0;
    if (prv_read(ep, error, error_length, "data", -1, &n) == kqx_ok) {
        data = prv_dup(ep->value_buf, n);
        data_length = data != nullptr ? n : 0;
    }
    int32_t status = ep->error(ep, id, code, message, data, static_cast<uint32_t>(data_length), ep->user);
    prv_answer_failure(ep, status, id);
    free(id);
    free(message);
    free(data);
}

// The JSON reader finds keys by searching the text, so plain text reads as a
// message without the key; the peer still deserves to hear it sent no JSON.
static bool prv_not_json_object(tQxJsonRpcCtx* ep, const char* message) {
    if (*ep->reader != Qx_Json_ReadField) {
        return false;
    }
    const char* start = nullptr;
    int32_t span = 0;
    if (Qx_Json_GetValueSpan(message, nullptr, -1, &start, &span) != kqx_ok || start == nullptr) {
        return true;
    }
    return *start != '{';
}

void Qx_JsonRpc_Receive(tQxJsonRpcCtx* ep, const char* message, uint32_t length) {
    if (ep == nullptr || message == nullptr) {
        return;
    }
    int32_t n = 0;
    eQxStatus rc = prv_read(ep, message, length, "jsonrpc", 0, &n);
    if (rc != kqx_ok) {
        if (rc == kqx_json_malformed || (rc == kqx_json_key_not_found && prv_not_json_object(ep, message))) {
            Qx_JsonRpc_SendError(ep, kNullId, QX_JSONRPC_PARSE_ERROR, "Parse Error", nullptr);
        }
        return;
    }
    if (strcmp(ep->value_buf, "2.0") != 0) {
        return;
    }
    enum { kMethod, kResult, kError } kind = kMethod;
    static const char* const kKeys[] = {"method", "result", "error"};
    static const int32_t kIndex[] = {0, -1, -1};
    rc = kqx_json_key_not_found;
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
    char* value = prv_dup(ep->value_buf, n);
    if (value == nullptr) {
        return;
    }
    switch (kind) {
        case kMethod:
            prv_dispatch_method(ep, message, length, value);
            break;
        case kResult:
            prv_dispatch_result(ep, message, length, value, static_cast<uint32_t>(n));
            break;
        case kError:
            prv_dispatch_error(ep, message, length, value, static_cast<uint32_t>(n));
            break;
    }
    free(value);
}
