#pragma once
// The crypto port: SHA-256 digests, random bytes, AES-GCM and HMAC-SHA-256 over
// the device crypto interface. Each operation returns true on success and logs
// the interface's status on failure.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t kQxPlumoCryptoDigestSize = 32;

// The device crypto interface as the port calls it (tests put a failing one in).
struct tQxPlumoCryptoService {
    eQxStatus (*sha256)(const void* data, size_t length, uint8_t* digest);
    eQxStatus (*get_random)(void* buffer, size_t length);
    eQxStatus (*encrypt_aes_gcm)(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                 size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                 size_t aad_length, uint8_t* tag, size_t tag_length);
    eQxStatus (*decrypt_aes_gcm)(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                 size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                 size_t aad_length, const uint8_t* tag, size_t tag_length);
    eQxStatus (*sign_hmac_sha256)(const void* data, size_t length, const void* key, size_t key_length, uint8_t* out);
};
// Null restores the device interface.
void Qx_Plumoport_Crypto_SetService(const tQxPlumoCryptoService* service);

bool Qx_Plumoport_Crypto_Sha256(const uint8_t* data, size_t length, uint8_t* digest);
bool Qx_Plumoport_Crypto_GetRandom(uint8_t* buffer, size_t length);
bool Qx_Plumoport_Crypto_EncryptAesGcm(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                       size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                       size_t aad_length, uint8_t* tag, size_t tag_length);
bool Qx_Plumoport_Crypto_DecryptAesGcm(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                       size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                       size_t aad_length, const uint8_t* tag, size_t tag_length);
bool Qx_Plumoport_Crypto_SignHmacSha256(const uint8_t* data, size_t length, const uint8_t* key, size_t key_length,
                                        uint8_t* digest);
