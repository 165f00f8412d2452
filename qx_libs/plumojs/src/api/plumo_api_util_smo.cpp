#include "qx_libs/plumojs/src/api/plumo_api_util_smo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/plumo_api_util_smo.cpp";

// ---- decoding ----

namespace {

struct tFrame {
    tQxJsValue container;  // a handle of the frame's own
    uint32_t expected;     // values still to come
    uint32_t count;        // values in all (array index = count - expected)
    bool map;
    char* key;  // the pending member name, or null
    uint32_t key_length;
    tFrame* parent;
};

struct tDecoder {
    tQxSmoCborCallbacks callbacks;  // first: the callbacks receive the decoder's address
    tQxSmoAllocator* allocator;
    tFrame* top;
    bool key_expected;
    bool key_stored;
    tQxJsValue value;  // the item just read, or no value
    uint32_t entries;  // of a map or array head
    bool container;
    bool map;
};

}  // namespace

static void* prv_alloc(tQxSmoAllocator* allocator, size_t size) {
    return allocator != nullptr ? allocator->alloc(allocator, size) : malloc(size);
}
static void prv_free(tQxSmoAllocator* allocator, void* block) {
    if (block == nullptr) {
        return;
    }
    if (allocator != nullptr) {
        allocator->free(allocator, block);
    } else {
        free(block);
    }
}

static tDecoder* prv_decoder(tQxSmoCborCallbacks* ctx) { return reinterpret_cast<tDecoder*>(ctx); }

static eQxStatus prv_produce(tQxSmoCborCallbacks* ctx, tQxJsValue value) {
    tDecoder* d = prv_decoder(ctx);
    if (d->key_expected) {
        Qx_JsEngine_Release(value);  // only a text string may stand where a key belongs
        return QX_SMO_INCOMPLETE;
    }
    if (Qx_JsEngine_IsError(value)) {
        Qx_JsEngine_Release(value);
        return QX_SMO_NO_MEMORY;
    }
    d->value = value;
    return QX_SMO_SUCCESS;
}

static eQxStatus prv_on_integer(tQxSmoCborCallbacks* ctx, int64_t value) {
    return prv_produce(ctx, Qx_JsEngine_Number(static_cast<double>(value)));
}
static eQxStatus prv_on_double(tQxSmoCborCallbacks* ctx, double value) {
    return prv_produce(ctx, Qx_JsEngine_Number(value));
}
static eQxStatus prv_on_simple(tQxSmoCborCallbacks* ctx, uint32_t symbol) {
    switch (symbol) {
        case QX_SMO_SYMBOL_FALSE: return prv_produce(ctx, Qx_JsEngine_Boolean(false));
        case QX_SMO_SYMBOL_TRUE: return prv_produce(ctx, Qx_JsEngine_Boolean(true));
        case QX_SMO_SYMBOL_NULL: return prv_produce(ctx, Qx_JsEngine_Null());
        case QX_SMO_SYMBOL_UNDEFINED: return prv_produce(ctx, Qx_JsEngine_Undefined());
        default: return QX_SMO_UNSUPPORTED;
    }
}
static eQxStatus prv_on_text(tQxSmoCborCallbacks* ctx, const char* text, uint32_t length) {
    tDecoder* d = prv_decoder(ctx);
    if (d->key_expected) {
        char* key = static_cast<char*>(prv_alloc(d->allocator, length + 1u));
        if (key == nullptr) {
            return QX_SMO_NO_MEMORY;
        }
        if (length > 0) {
            memcpy(key, text, length);
        }
        key[length] = '\0';
        d->top->key = key;
        d->top->key_length = length;
        d->key_stored = true;
        return QX_SMO_SUCCESS;
    }
    tQxJsValue s = Qx_JsEngine_String(length > 0 ? text : "", length);
    if (Qx_JsEngine_IsError(s)) {
        Qx_JsEngine_Release(s);
        return QX_SMO_INCOMPLETE;  // not valid text
    }
    return prv_produce(ctx, s);
}
static eQxStatus prv_on_bytes(tQxSmoCborCallbacks* ctx, const uint8_t* data, uint32_t length) {
    tQxJsValue buffer = Qx_JsEngine_ArrayBuffer(length);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!Qx_JsEngine_IsError(buffer) && length > 0 && Qx_JsEngine_BufferData(buffer, &bytes, &size)) {
        memcpy(bytes, data, length);
    }
    return prv_produce(ctx, buffer);
}
static eQxStatus prv_on_container(tQxSmoCborCallbacks* ctx, uint32_t count, bool map) {
    tDecoder* d = prv_decoder(ctx);
    eQxStatus rc = prv_produce(ctx, map ? Qx_JsEngine_Object() : Qx_JsEngine_Array(count));
    if (rc == QX_SMO_SUCCESS) {
        d->container = true;
        d->map = map;
        d->entries = count;
    }
    return rc;
}
static eQxStatus prv_on_map(tQxSmoCborCallbacks* ctx, uint32_t pairs) { return prv_on_container(ctx, pairs, true); }
static eQxStatus prv_on_array(tQxSmoCborCallbacks* ctx, uint32_t count) { return prv_on_container(ctx, count, false); }

static void prv_pop(tDecoder* d) {
    tFrame* f = d->top;
    d->top = f->parent;
    Qx_JsEngine_Release(f->container);
    prv_free(d->allocator, f->key);
    prv_free(d->allocator, f);
}

// Stores the item into the innermost container; false when the engine refuses.
static bool prv_store(tDecoder* d, tQxJsValue value) {
    tFrame* f = d->top;
    tQxJsValue r;
    if (f->map) {
        tQxJsValue key = Qx_JsEngine_String(f->key, f->key_length);
        r = Qx_JsEngine_IsError(key) ? Qx_JsEngine_Copy(key) : Qx_JsEngine_Set(f->container, key, value);
        Qx_JsEngine_Release(key);
        prv_free(d->allocator, f->key);
        f->key = nullptr;
    } else {
        r = Qx_JsEngine_SetIndex(f->container, f->count - f->expected, value);
    }
    bool ok = !Qx_JsEngine_IsError(r);
    Qx_JsEngine_Release(r);
    --f->expected;
    return ok;
}

eQxStatus Qx_JsCbor_DecodeStream(tQxSmoAllocator* allocator, tQxJsCborReader* reader, tQxJsValue* value) {
    Qx_Plumoport_Assert(value != nullptr && reader != nullptr, "value", kQxSource, __LINE__);
    *value = kQxJsNoValue;
    tDecoder d = {};
    d.callbacks = {prv_on_integer, prv_on_double, prv_on_simple, prv_on_text, prv_on_bytes, prv_on_map, prv_on_array};
    d.allocator = allocator;
    tQxJsValue result = kQxJsNoValue;
    eQxStatus status = QX_SMO_SUCCESS;
    for (;;) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (reader->get(reader, &data, &length) == 0 || length == 0) {
            // The input ended: complete only when a value was read and no
            // container is still open (no input at all gives no value).
            status = d.top != nullptr || result == kQxJsNoValue ? QX_SMO_INCOMPLETE : QX_SMO_SUCCESS;
            break;
        }
        d.key_expected = d.top != nullptr && d.top->map && d.top->key == nullptr;
        d.key_stored = false;
        d.value = kQxJsNoValue;
        d.container = false;
        uint32_t remaining = length;
        status = Qx_Smo_Parse_CBOR(&d.callbacks, data, &remaining);
        if (status == QX_SMO_END_OF_DATA) {
            // The item goes on past the bytes offered: ask again, and give up
            // when the reader has nothing beyond what it offered already.
            const uint8_t* more = nullptr;
            uint32_t more_length = 0;
            if (reader->get(reader, &more, &more_length) != 0 && more_length > length) {
                continue;
            }
            status = QX_SMO_INCOMPLETE;
        }
        if (status != QX_SMO_SUCCESS) {
            if (d.value != kQxJsNoValue) {
                Qx_JsEngine_Release(d.value);
            }
            break;
        }
        if (reader->consume(reader, length - remaining) != 0) {
            if (d.value != kQxJsNoValue) {
                Qx_JsEngine_Release(d.value);
            }
            status = QX_SMO_INVALID;
            break;
        }
        if (d.key_expected) {
            if (!d.key_stored) {
                status = QX_SMO_INCOMPLETE;
                break;
            }
            continue;
        }
        if (d.value == kQxJsNoValue) {
            status = QX_SMO_INCOMPLETE;
            break;
        }
        if (result == kQxJsNoValue) {
            result = Qx_JsEngine_Copy(d.value);
        }
        bool stored = true;
        if (d.top != nullptr) {
            stored = prv_store(&d, d.value);
            while (d.top != nullptr && d.top->expected == 0) {
                prv_pop(&d);
            }
        }
        if (stored && d.container && d.entries > 0) {
            tFrame* f = static_cast<tFrame*>(prv_alloc(allocator, sizeof(tFrame)));
            if (f == nullptr) {
                Qx_JsEngine_Release(d.value);
                status = QX_SMO_NO_MEMORY;
                break;
            }
            *f = tFrame{Qx_JsEngine_Copy(d.value), d.entries, d.entries, d.map, nullptr, 0, d.top};
            d.top = f;
        }
        Qx_JsEngine_Release(d.value);
        if (!stored) {
            status = QX_SMO_INCOMPLETE;
            break;
        }
        if (d.top == nullptr) {
            status = QX_SMO_SUCCESS;
            break;
        }
    }
    while (d.top != nullptr) {
        prv_pop(&d);
    }
    if (status != QX_SMO_SUCCESS) {
        if (result != kQxJsNoValue) {
            Qx_JsEngine_Release(result);
        }
        return status;
    }
    *value = result;
    return QX_SMO_SUCCESS;
}

namespace {

// One buffer: what is not consumed yet is offered each time.
struct tMemoryReader {
    tQxJsCborReader reader;  // first: the callbacks receive its address
    const uint8_t* data;
    uint32_t length;
    uint32_t consumed;
};

int prv_memory_get(tQxJsCborReader* reader, const uint8_t** data, uint32_t* length) {
    tMemoryReader* m = reinterpret_cast<tMemoryReader*>(reader);
    *data = m->data + m->consumed;
    *length = m->length - m->consumed;
    return *length > 0 ? 1 : 0;
}

int prv_memory_consume(tQxJsCborReader* reader, uint32_t count) {
    tMemoryReader* m = reinterpret_cast<tMemoryReader*>(reader);
    if (count > m->length - m->consumed) {
        return 1;
    }
    m->consumed += count;
    return 0;
}

}  // namespace

eQxStatus Qx_JsCbor_Decode(tQxSmoAllocator* allocator, const uint8_t* data, uint32_t length, tQxJsValue* value) {
    tMemoryReader m = {{prv_memory_get, prv_memory_consume}, data, data != nullptr ? length : 0, 0};
    return Qx_JsCbor_DecodeStream(allocator, &m.reader, value);
}

// ---- encoding ----

static eQxStatus prv_encode(tQxJsValue value, char** cursor, uint32_t* available, uint32_t depth,
                            tQxJsCborEncodeHook hook, void* hook_data) {
    eQxStatus status = QX_SMO_SUCCESS;
    if (hook != nullptr && hook(hook_data, value, cursor, available, &status)) {
        return status;
    }
    if (Qx_JsEngine_IsObject(value)) {
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if ((Qx_JsEngine_IsArrayBuffer(value) || Qx_JsEngine_IsTypedArray(value)) &&
            plumo_buffer_get_buffer_and_length(value, &bytes, &length, nullptr)) {
            Qx_Smo_Serialize_CBOR_Bytes(cursor, available, bytes, length);
            return QX_SMO_SUCCESS;
        }
        if (depth == 0) {
            return QX_SMO_OUT_OF_RANGE;
        }
        if (Qx_JsEngine_IsArray(value)) {
            uint32_t count = Qx_JsEngine_ArrayLength(value);
            status = Qx_Smo_Serialize_CBOR_Array(cursor, available, count);
            for (uint32_t i = 0; i < count && status == QX_SMO_SUCCESS; ++i) {
                tQxJsValue item = Qx_JsEngine_GetIndex(value, i);
                status = Qx_JsEngine_IsError(item) ? QX_SMO_INVALID
                                                   : prv_encode(item, cursor, available, depth - 1, hook, hook_data);
                Qx_JsEngine_Release(item);
            }
            return status;
        }
        tQxJsValue keys = Qx_JsEngine_Keys(value);
        if (Qx_JsEngine_IsError(keys)) {
            Qx_JsEngine_Release(keys);
            return QX_SMO_INVALID;
        }
        uint32_t count = Qx_JsEngine_ArrayLength(keys);
        status = Qx_Smo_Serialize_CBOR_Object(cursor, available, count);
        for (uint32_t i = 0; i < count && status == QX_SMO_SUCCESS; ++i) {
            tQxJsValue key = Qx_JsEngine_GetIndex(keys, i);
            tQxJsValue item = Qx_JsEngine_Get(value, key);
            if (Qx_JsEngine_IsError(key) || Qx_JsEngine_IsError(item)) {
                status = QX_SMO_INVALID;
            } else {
                status = prv_encode(key, cursor, available, depth - 1, hook, hook_data);
                if (status == QX_SMO_SUCCESS) {
                    status = prv_encode(item, cursor, available, depth - 1, hook, hook_data);
                }
            }
            Qx_JsEngine_Release(item);
            Qx_JsEngine_Release(key);
        }
        Qx_JsEngine_Release(keys);
        return status;
    }
    if (Qx_JsEngine_IsUndefined(value)) {
        return Qx_Smo_Serialize_CBOR_Symbol(cursor, available, QX_SMO_SYMBOL_UNDEFINED);
    }
    if (Qx_JsEngine_IsNull(value)) {
        return Qx_Smo_Serialize_CBOR_Symbol(cursor, available, QX_SMO_SYMBOL_NULL);
    }
    if (Qx_JsEngine_IsBoolean(value)) {
        return Qx_Smo_Serialize_CBOR_Symbol(cursor, available,
                                            Qx_JsEngine_GetBoolean(value) ? QX_SMO_SYMBOL_TRUE : QX_SMO_SYMBOL_FALSE);
    }
    if (Qx_JsEngine_IsNumber(value)) {
        double d = Qx_JsEngine_GetNumber(value);
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            return Qx_Smo_Serialize_CBOR_Integer(cursor, available, static_cast<int64_t>(d));
        }
        return Qx_Smo_Serialize_CBOR_Double(cursor, available, d);
    }
    if (Qx_JsEngine_IsString(value)) {
        uint32_t size = Qx_JsEngine_StringSize(value);
        char* text = nullptr;
        status = Qx_Smo_Serialize_CBOR_StringPrep(cursor, available, size, &text);
        if (status == QX_SMO_SUCCESS && text != nullptr && size > 0) {
            Qx_JsEngine_StringCopy(value, text, size);
        }
        return status;
    }
    return QX_SMO_UNSUPPORTED;
}

eQxStatus Qx_JsCbor_Encode(tQxJsValue value, char* buffer, uint32_t* available, uint32_t depth,
                           tQxJsCborEncodeHook hook, void* hook_data) {
    char* cursor = buffer;
    return prv_encode(value, buffer != nullptr ? &cursor : nullptr, available, depth, hook, hook_data);
}

bool plumo_smo_encode(tQxJsValue value, uint8_t** buffer, uint32_t* length, tQxJsValue* error, tQxJsCborEncodeHook hook,
                      void* hook_data) {
    Qx_Plumoport_Assert(buffer != nullptr && length != nullptr && error != nullptr,
                        "buf_ptr_out && buf_len_out && error", kQxSource, __LINE__);
    *buffer = nullptr;
    *length = 0;
    uint32_t size = 0;
    if (Qx_JsCbor_Encode(value, nullptr, &size, kQxJsCborMaxDepth, hook, hook_data) != QX_SMO_SUCCESS) {
        *error = plumo_error_create(kqx_js_error_common, "Failed to calculate size from cbor");
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(Qx_Plumoport_Alloc(size > 0 ? size : 1));
    if (out == nullptr) {
        *error = plumo_error_out_of_memory("Failed to allocate buffer for cbor allocation");
        return false;
    }
    uint32_t room = size;
    if (Qx_JsCbor_Encode(value, reinterpret_cast<char*>(out), &room, kQxJsCborMaxDepth, hook, hook_data) !=
        QX_SMO_SUCCESS) {
        Qx_Plumoport_Free(out);
        *error = plumo_error_create(kqx_js_error_common, "Failed to serialize cbor into buffer");
        return false;
    }
    *buffer = out;
    *length = size;
    return true;
}
