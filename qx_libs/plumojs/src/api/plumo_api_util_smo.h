#pragma once
// JavaScript values in CBOR: the decoder that builds engine values from CBOR
// bytes while it reads (one small frame per open container, no tree), and the
// encoder that writes engine values as CBOR, first counting, then writing.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_util/qx_smo.h"

// The deepest nesting of containers plumo_smo_encode writes.
constexpr uint32_t kQxJsCborMaxDepth = 10;

// The encoder's hook: claims a value by returning true, with the status of what it wrote.
typedef bool (*tQxJsCborEncodeHook)(void* data, tQxJsValue value, char** cursor, uint32_t* available,
                                    eQxStatus* status);

// Decodes the first CBOR item of data (bytes after it are ignored); on success
// value is a new reference. Statuses are the CBOR library's: 3 unsupported item,
// 6 out of range, 7 no memory, 8 malformed, truncated or empty input.
eQxStatus Qx_JsCbor_Decode(tQxSmoAllocator* allocator, const uint8_t* data, uint32_t length, tQxJsValue* value);

// Decoder input: get offers the bytes not consumed yet (nonzero while it has
// any; a later call may offer more), consume takes count of them (1 when more
// are taken than were offered).
struct tQxJsCborReader {
    int (*get)(tQxJsCborReader* reader, const uint8_t** data, uint32_t* length);
    int (*consume)(tQxJsCborReader* reader, uint32_t count);
};
// The decoder over any reader, one item head at a time; statuses as above, and
// 1 when the reader refuses to consume. An item that the reader never offers
// whole ends with 8.
eQxStatus Qx_JsCbor_DecodeStream(tQxSmoAllocator* allocator, tQxJsCborReader* reader, tQxJsValue* value);
// With a null buffer the counter grows by the bytes the value needs; with a buffer
// the bytes are written from its start and the counter shrinks (5: no room).
eQxStatus Qx_JsCbor_Encode(tQxJsValue value, char* buffer, uint32_t* available, uint32_t depth,
                           tQxJsCborEncodeHook hook, void* hook_data);
// The whole value as a CBOR buffer of the port allocator (the caller frees it);
// false with the error value set.
bool plumo_smo_encode(tQxJsValue value, uint8_t** buffer, uint32_t* length, tQxJsValue* error, tQxJsCborEncodeHook hook,
                      void* hook_data);
