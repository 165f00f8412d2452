/*
 * Forwards hashing, random bytes, AES-GCM and HMAC to a table of function pointers and turns each
 * status into true or a logged false. The table is the device's unless SetService has put another
 * in its place. Each operation loads the table pointer once, so a switch affects later calls and
 * not one already under way.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_crypto.h"

#include <atomic>

#include "products/common/src/vimo_stubs/qx_crypto_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

static eQxStatus prv_sha256(const void* data, size_t length, uint8_t* digest) {
    return Qxpub_Crypto_Sha256(data, length, digest);
}
static eQxStatus prv_sign(const void* data, size_t length, const void* key, size_t key_length, uint8_t* out) {
    return Qxpub_Crypto_Sign_HmacSha256(data, length, key, key_length, out);
}

// Filled by position, so the entries must stay in the field order of the struct.
static const tQxPlumoCryptoService kDevice = {prv_sha256, Qxpub_Crypto_GetRandom, Qxpub_Crypto_Encrypt_AesGcm,
                                              Qxpub_Crypto_Decrypt_AesGcm, prv_sign};
static std::atomic<const tQxPlumoCryptoService*> s_service{&kDevice};

// Only the pointer is kept, so the caller's table must stay alive until another one is set.
void Qx_Plumoport_Crypto_SetService(const tQxPlumoCryptoService* service) {
    s_service = service != nullptr ? service : &kDevice;
}

// The format must take exactly one int, the status.
static bool prv_ok(eQxStatus rc, const char* format) {
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, format, static_cast<int>(rc));
        return false;
    }
    return true;
}

// The digest buffer needs room for 32 bytes.
bool Qx_Plumoport_Crypto_Sha256(const uint8_t* data, size_t length, uint8_t* digest) {
    return prv_ok(s_service.load()->sha256(data, length, digest),
                  "Qx_Plumoport_Crypto_Sha256 failed to hash buffer: status=%d");
}

bool Qx_Plumoport_Crypto_GetRandom(uint8_t* buffer, size_t length) {
    return prv_ok(s_service.load()->get_random(buffer, length), "Qxpub_Crypto_GetRandom failed: status=%d");
}

// GCM output is as long as the input, and the tag is written separately. The caller's iv is passed
// on unchanged, so it is the caller who must never repeat one under the same key.
bool Qx_Plumoport_Crypto_EncryptAesGcm(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                       size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                       size_t aad_length, uint8_t* tag, size_t tag_length) {
    return prv_ok(s_service.load()->encrypt_aes_gcm(input, output, length, key, key_length, iv, iv_length, aad,
                                                    aad_length, tag, tag_length),
                  "Qxpub_Crypto_Encrypt_AesGcm failed: status=%d");
}

// GCM checks the tag over both ciphertext and aad, so a mismatch in either makes this false. The
// output may be used only after true.
bool Qx_Plumoport_Crypto_DecryptAesGcm(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                       size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                       size_t aad_length, const uint8_t* tag, size_t tag_length) {
    return prv_ok(s_service.load()->decrypt_aes_gcm(input, output, length, key, key_length, iv, iv_length, aad,
                                                    aad_length, tag, tag_length),
                  "Qxpub_Crypto_Decrypt_AesGcm failed: status=%d");
}

bool Qx_Plumoport_Crypto_SignHmacSha256(const uint8_t* data, size_t length, const uint8_t* key, size_t key_length,
                                        uint8_t* digest) {
    return prv_ok(s_service.load()->sign_hmac_sha256(data, length, key, key_length, digest),
                  "Qxpub_Crypto_Sign_HmacSha256 failed: status=%d");
}
