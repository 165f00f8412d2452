#pragma once
// The "crypto" module (row "crypto"): random values, SHA-256 digests, raw secret
// keys behind CryptoKey objects, AES-GCM encryption and decryption, and
// HMAC-SHA-256 signing and verification, all through the crypto port. The
// subtle functions hand back promises that are settled before they return.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

enum eQxCryptoKeyType : uint32_t {
    kqx_crypto_key_secret = 0,
    kqx_crypto_key_public = 1,
    kqx_crypto_key_private = 2,
};

enum eQxCryptoKeyAlgorithm : uint32_t {
    kqx_crypto_alg_hmac = 0,
    kqx_crypto_alg_aes_gcm = 1,
};

enum eQxCryptoKeyHash : int32_t {
    kqx_crypto_hash_none = -1,
    kqx_crypto_hash_sha1 = 0,
    kqx_crypto_hash_sha256 = 1,
};

// The native record of a CryptoKey object.
struct tQxCryptoKey {
    uint32_t type;
    uint8_t extractable;
    uint32_t algorithm;
    int32_t hash;
    uint32_t usages;  // bit 0 encrypt, 1 decrypt, 2 sign, 3 verify, 4 deriveKey, 5 deriveBits, 6 wrapKey, 7 unwrapKey
    uint8_t* key;
    uint64_t length;
};

constexpr uint32_t kQxCryptoRandomMax = 65536;  // bytes getRandomValues refuses from
constexpr uint32_t kQxCryptoIvSize = 12;

extern const tQxJsNativeInfo Qx_JsAPI_CryptoKey_NativeInfo;

void Qx_JsAPI_Crypto_Init();
tQxJsValue Qx_JsAPI_Crypto_Get();
