#pragma once
// The message field reader: one function shape over JSON text and over CBOR
// data, so a JSON-RPC endpoint reads request fields the same way whatever the
// peer's serialization, and switches by pointing at the other cell.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_util/qx_json.h"

// Copies the value of key (null: the whole message) into dst with a terminator;
// index >= 0 selects an element of an array value. 0; -1 no dst, size 0 or no
// room; -2 malformed JSON; -3 index past the end; -4 key not found; -5 JSON not
// terminated at length, or malformed CBOR. written: bytes copied.
typedef eQxStatus (*tQxFieldReaderFn)(const char* data, int32_t length, const char* key, int32_t index, char* dst,
                                      int32_t size, int32_t* written);

// JSON text; data[length] must be the terminator.
eQxStatus Qx_Json_ReadField(const char* data, int32_t length, const char* key, int32_t index, char* dst, int32_t size,
                            int32_t* written);
// CBOR data: the key is the first map key at any depth whose text form equals
// it; maps and arrays are copied as their encoding, integers "%lld", floating
// point "%f", simple values by name. Nesting deeper than 8 gives -5.
eQxStatus Qx_Cbor_ReadField(const char* data, int32_t length, const char* key, int32_t index, char* dst, int32_t size,
                            int32_t* written);

// The two cells an endpoint points at.
extern const tQxFieldReaderFn kQxJsonFieldReader;
extern const tQxFieldReaderFn kQxCborFieldReader;
