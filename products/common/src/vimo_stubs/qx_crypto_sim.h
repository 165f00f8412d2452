#pragma once
// The device crypto port: SHA-256 digests, random bytes, AES-GCM and HMAC
// signatures for the JavaScript crypto module and the asset installer. Results
// are kqx_ok, kqx_invalid_param (bad argument), kqx_no_resources (no memory) and
// kqx_error (the library reported a failure, or a GCM tag did not match).
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_CRYPTO_SHA256_SIZE = 32;
constexpr uint32_t QX_CRYPTO_SHA1_SIZE = 20;
constexpr uint32_t QX_CRYPTO_AES128_KEY_SIZE = 16;
constexpr uint32_t QX_CRYPTO_AES256_KEY_SIZE = 32;

// A running SHA-256 digest; it belongs to its caller and is freed by the final step.
struct tQxCryptoSha256Ctx;

eQxStatus Qxpub_Crypto_Sha256(const void* data, size_t length, uint8_t digest[QX_CRYPTO_SHA256_SIZE]);
eQxStatus Qxpub_Crypto_Sha256Init(tQxCryptoSha256Ctx** out);
eQxStatus Qxpub_Crypto_Sha256Update(tQxCryptoSha256Ctx* ctx, const void* data, size_t length);
// Writes the digest and frees ctx, whatever the outcome.
eQxStatus Qxpub_Crypto_Sha256Final(tQxCryptoSha256Ctx* ctx, uint8_t digest[QX_CRYPTO_SHA256_SIZE]);

eQxStatus Qxpub_Crypto_GetRandom(void* buffer, size_t length);

// AES-128-GCM for a 16-byte key, AES-256-GCM for a 32-byte key. The IV must not be
// empty and the tag must be 4, 8 or 12 to 16 bytes. aad and aad_length are given
// together or not at all. The output has the input's length.
eQxStatus Qxpub_Crypto_Encrypt_AesGcm(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                      size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                      size_t aad_length, uint8_t* tag, size_t tag_length);
// The same checks; kqx_error when the tag does not match.
eQxStatus Qxpub_Crypto_Decrypt_AesGcm(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                      size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                      size_t aad_length, const uint8_t* tag, size_t tag_length);

eQxStatus Qxpub_Crypto_Sign_HmacSha256(const void* data, size_t length, const void* key, size_t key_length,
                                       uint8_t out[QX_CRYPTO_SHA256_SIZE]);
eQxStatus Qxpub_Crypto_Sign_HmacSha1(const void* data, size_t length, const void* key, size_t key_length,
                                     uint8_t out[QX_CRYPTO_SHA1_SIZE]);
