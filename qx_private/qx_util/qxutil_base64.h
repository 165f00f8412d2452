#pragma once
// Base64 of the standard alphabet, over the mbedTLS encoder and decoder: decoding
// a received text where it lies, and appending streamed data to a text so that
// pieces give the same text as one encoding of the whole.
#include <cstddef>
#include <cstdint>

// mbedTLS's status for an output buffer that is too small.
constexpr int32_t QXUTIL_BASE64_ERR_NO_ROOM = -0x2A;
// mbedTLS's status for a character outside the alphabet or misplaced padding.
constexpr int32_t QXUTIL_BASE64_ERR_INVALID_CHARACTER = -0x2C;

// Decodes text[0..length) into its own first bytes; the decoded byte count, or 0
// for any malformed text (a length not a multiple of 4, a foreign character,
// padding anywhere but the end).
size_t Qxutil_Base64_DecodeInPlace(char* text, size_t length);

// Appends the encoding of data to the base64 text that ends at text_end inside
// [buffer_start, buffer_start + buffer_size). A text ending in padding has its
// last group refilled first. 0, QXUTIL_BASE64_ERR_NO_ROOM, or another encoder or
// decoder status; *appended is the count of characters added behind text_end.
// The text is NUL-terminated behind the appended characters when room allows.
int32_t Qxutil_Base64_EncodeAppend(char* buffer_start, size_t buffer_size, char* text_end, size_t* appended,
                                   const uint8_t* data, size_t length);
