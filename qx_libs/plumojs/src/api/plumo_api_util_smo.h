#pragma once
// JavaScript values in CBOR: the decoder that builds engine values from CBOR
// bytes and the encoder that writes engine values as one allocated CBOR buffer.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_util/qx_smo.h"

// The encoder's hook: claims a value by returning true, with the status of what it wrote.
typedef bool (*tQxJsCborEncodeHook)(void* data, tQxJsValue value, char** cursor, uint32_t* available,
                                    eQxStatus* status);

// Decodes one CBOR item; on success value is a new reference.
eQxStatus Qx_JsCbor_Decode(tQxSmoAllocator* allocator, const uint8_t* data, uint32_t length, tQxJsValue* value);
// The whole value as a CBOR buffer of the port allocator (the caller frees it);
// false with the error value set.
bool plumo_smo_encode(tQxJsValue value, uint8_t** buffer, uint32_t* length, tQxJsValue* error,
                      tQxJsCborEncodeHook hook, void* hook_data);
