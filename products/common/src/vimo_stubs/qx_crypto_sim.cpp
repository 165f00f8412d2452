/*
 * Wraps OpenSSL's digest, random, AES-GCM and HMAC calls behind argument checks and eQxStatus
 * results. A streaming digest runs Init, any number of Updates, then Final, and its heap context
 * is the only state carried from one call to the next. Both GCM entry points go through
 * prv_gcm_check, which also picks the cipher, and then prv_gcm_run, which does the work for either
 * direction. The two HMAC functions differ only in the hash they pass to prv_hmac.
 */
#include "products/common/src/vimo_stubs/qx_crypto_sim.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>

// Hides the OpenSSL context behind a type the header only declares. The struct and md are two
// allocations, and Final releases both.
struct tQxCryptoSha256Ctx {
    EVP_MD_CTX* md;
};

// Length 0 is refused here, while the streaming path accepts it: Init followed directly by Final
// gives the digest of the empty message.
eQxStatus Qxpub_Crypto_Sha256(const void* data, size_t length, uint8_t digest[QX_CRYPTO_SHA256_SIZE]) {
    if (data == nullptr || length == 0 || digest == nullptr) {
        return kqx_invalid_param;
    }
    unsigned int written = 0;
    if (EVP_Digest(data, length, digest, &written, EVP_sha256(), nullptr) != 1) {
        return kqx_error;
    }
    return kqx_ok;
}

// *out is cleared before anything can fail and set only once the digest is ready for Update, so
// after a failure past the null check the caller holds a null pointer. Each failing step frees
// what the earlier ones allocated.
eQxStatus Qxpub_Crypto_Sha256Init(tQxCryptoSha256Ctx** out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = nullptr;
    auto* ctx = static_cast<tQxCryptoSha256Ctx*>(OPENSSL_zalloc(sizeof(tQxCryptoSha256Ctx)));
    if (ctx == nullptr) {
        return kqx_no_resources;
    }
    ctx->md = EVP_MD_CTX_new();
    if (ctx->md == nullptr) {
        OPENSSL_free(ctx);
        return kqx_no_resources;
    }
    if (EVP_DigestInit_ex(ctx->md, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx->md);
        OPENSSL_free(ctx);
        return kqx_error;
    }
    *out = ctx;
    return kqx_ok;
}

// An empty piece is a no-op, with or without a data pointer. A failure leaves ctx allocated, so
// Final is still needed to release it.
eQxStatus Qxpub_Crypto_Sha256Update(tQxCryptoSha256Ctx* ctx, const void* data, size_t length) {
    if (ctx == nullptr || (data == nullptr && length != 0)) {
        return kqx_invalid_param;
    }
    if (length != 0 && EVP_DigestUpdate(ctx->md, data, length) != 1) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Crypto_Sha256Final(tQxCryptoSha256Ctx* ctx, uint8_t digest[QX_CRYPTO_SHA256_SIZE]) {
    if (ctx == nullptr) {
        return kqx_invalid_param;
    }
    eQxStatus status = kqx_ok;
    unsigned int written = 0;
    // A null digest is noted in status instead of returning early, so that control still reaches
    // the two frees below. This also lets a caller abandon a running digest; either way ctx must
    // not be used again.
    if (digest == nullptr) {
        status = kqx_invalid_param;
    } else if (EVP_DigestFinal_ex(ctx->md, digest, &written) != 1) {
        status = kqx_error;
    }
    EVP_MD_CTX_free(ctx->md);
    OPENSSL_free(ctx);
    return status;
}

// Length 0 succeeds without touching the buffer, which may then be null. If a later chunk fails,
// the earlier ones have already been written, so the buffer counts only with kqx_ok.
eQxStatus Qxpub_Crypto_GetRandom(void* buffer, size_t length) {
    if (buffer == nullptr && length != 0) {
        return kqx_invalid_param;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    // RAND_bytes takes an int count.
    while (length > 0) {
        // A request of 3221225472 bytes goes out as 2147483647 and then 1073741825.
        size_t chunk = length > static_cast<size_t>(INT_MAX) ? static_cast<size_t>(INT_MAX) : length;
        if (RAND_bytes(bytes, static_cast<int>(chunk)) != 1) {
            return kqx_error;
        }
        bytes += chunk;
        length -= chunk;
    }
    return kqx_ok;
}

// GCM tags shorter than these are forgeable with little effort, and OpenSSL
// itself only checks 1..16; the standard lengths are 4, 8 and 12 to 16 bytes.
static bool prv_tag_length_ok(size_t tag_length) {
    return tag_length == 4 || tag_length == 8 || (tag_length >= 12 && tag_length <= 16);
}

// Holds every argument rule for both directions, so prv_gcm_run can cast and dereference without
// checks of its own. *cipher may already be set when a later test fails, so callers look at the
// status first.
static eQxStatus prv_gcm_check(const uint8_t* input, const uint8_t* output, size_t length, const uint8_t* key,
                               size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                               size_t aad_length, const uint8_t* tag, size_t tag_length, const EVP_CIPHER** cipher) {
    if (key == nullptr) {
        return kqx_invalid_param;
    }
    if (key_length == QX_CRYPTO_AES128_KEY_SIZE) {
        *cipher = EVP_aes_128_gcm();
    } else if (key_length == QX_CRYPTO_AES256_KEY_SIZE) {
        *cipher = EVP_aes_256_gcm();
    } else {
        return kqx_invalid_param;
    }
    // The two sides must agree: a null aad with a length is refused, and so is a non-null aad with
    // length 0.
    if ((aad == nullptr) != (aad_length == 0)) {
        return kqx_invalid_param;
    }
    if (iv == nullptr || iv_length == 0 || iv_length > static_cast<size_t>(INT_MAX)) {
        return kqx_invalid_param;
    }
    if (tag == nullptr || !prv_tag_length_ok(tag_length)) {
        return kqx_invalid_param;
    }
    // An empty message may come with null buffers; the tag then covers only the aad.
    if (length != 0 && (input == nullptr || output == nullptr)) {
        return kqx_invalid_param;
    }
    // OpenSSL takes these lengths as int, so the limit keeps the casts in prv_gcm_run from
    // changing the value.
    if (length > static_cast<size_t>(INT_MAX) || aad_length > static_cast<size_t>(INT_MAX)) {
        return kqx_invalid_param;
    }
    return kqx_ok;
}

// One pass of GCM in either direction; for decrypting the expected tag is set
// before the final step, which then verifies it.
static eQxStatus prv_gcm_run(bool encrypt, const EVP_CIPHER* cipher, const uint8_t* input, uint8_t* output,
                             size_t length, const uint8_t* key, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                             size_t aad_length, uint8_t* tag, size_t tag_length) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr) {
        return kqx_error;
    }
    int enc = encrypt ? 1 : 0;
    int written = 0;
    // The order matters: the cipher is chosen first, then the IV length, and only then are key and
    // IV loaded. Loading the IV before setting its length would use GCM's default of 12 bytes.
    bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, enc) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv_length), nullptr) == 1 &&
              EVP_CipherInit_ex(ctx, nullptr, nullptr, key, iv, enc) == 1;
    // A null output marks the bytes as aad: they are authenticated but produce no output. GCM
    // needs them before the message itself.
    if (ok && aad_length != 0) {
        ok = EVP_CipherUpdate(ctx, nullptr, &written, aad, static_cast<int>(aad_length)) == 1;
    }
    // When decrypting, output is filled here, before the final step checks the tag, so its
    // contents count only once the status is kqx_ok.
    if (ok && length != 0) {
        ok = EVP_CipherUpdate(ctx, output, &written, input, static_cast<int>(length)) == 1;
    }
    if (ok && !encrypt) {
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_length), tag) == 1;
    }
    if (ok) {
        // GCM writes nothing here; the buffer only has to be valid.
        uint8_t tail[16];
        ok = EVP_CipherFinal_ex(ctx, tail, &written) == 1;
    }
    // The tag exists only after the final step, so it cannot be fetched earlier.
    if (ok && encrypt) {
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_length), tag) == 1;
    }
    // Failures above only clear ok and skip the remaining steps, so each path after the allocation
    // passes this free.
    EVP_CIPHER_CTX_free(ctx);
    return ok ? kqx_ok : kqx_error;
}

eQxStatus Qxpub_Crypto_Encrypt_AesGcm(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                      size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                      size_t aad_length, uint8_t* tag, size_t tag_length) {
    const EVP_CIPHER* cipher = nullptr;
    eQxStatus status =
        prv_gcm_check(input, output, length, key, key_length, iv, iv_length, aad, aad_length, tag, tag_length, &cipher);
    if (status != kqx_ok) {
        return status;
    }
    return prv_gcm_run(true, cipher, input, output, length, key, iv, iv_length, aad, aad_length, tag, tag_length);
}

eQxStatus Qxpub_Crypto_Decrypt_AesGcm(const uint8_t* input, uint8_t* output, size_t length, const uint8_t* key,
                                      size_t key_length, const uint8_t* iv, size_t iv_length, const uint8_t* aad,
                                      size_t aad_length, const uint8_t* tag, size_t tag_length) {
    const EVP_CIPHER* cipher = nullptr;
    eQxStatus status =
        prv_gcm_check(input, output, length, key, key_length, iv, iv_length, aad, aad_length, tag, tag_length, &cipher);
    if (status != kqx_ok) {
        return status;
    }
    // OpenSSL takes the expected tag through a non-const pointer but only reads it.
    uint8_t expected[16];
    // The copy fits because prv_gcm_check has already limited tag_length to 16; it must stay after
    // that check.
    for (size_t i = 0; i < tag_length; ++i) {
        expected[i] = tag[i];
    }
    return prv_gcm_run(false, cipher, input, output, length, key, iv, iv_length, aad, aad_length, expected, tag_length);
}

// The result's length is not passed back: out must have room for the whole digest of md, 32 bytes
// for SHA-256 and 20 for SHA-1. The key length is capped because HMAC() takes it as int.
static eQxStatus prv_hmac(const EVP_MD* md, const void* data, size_t length, const void* key, size_t key_length,
                          uint8_t* out) {
    if ((data == nullptr && length != 0) || (key == nullptr && key_length != 0) || out == nullptr ||
        key_length > static_cast<size_t>(INT_MAX)) {
        return kqx_invalid_param;
    }
    // HMAC() treats a null key as "reuse the previous one"; an empty key is a valid key.
    static const uint8_t kEmptyKey = 0;
    const void* k = key != nullptr ? key : &kEmptyKey;
    // Gives HMAC() a valid address for an empty message; with length 0 the byte is not read.
    static const uint8_t kEmptyData = 0;
    const auto* d = static_cast<const unsigned char*>(data != nullptr ? data : &kEmptyData);
    unsigned int written = 0;
    if (HMAC(md, k, static_cast<int>(key_length), d, length, out, &written) == nullptr) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Crypto_Sign_HmacSha256(const void* data, size_t length, const void* key, size_t key_length,
                                       uint8_t out[QX_CRYPTO_SHA256_SIZE]) {
    return prv_hmac(EVP_sha256(), data, length, key, key_length, out);
}

eQxStatus Qxpub_Crypto_Sign_HmacSha1(const void* data, size_t length, const void* key, size_t key_length,
                                     uint8_t out[QX_CRYPTO_SHA1_SIZE]) {
    return prv_hmac(EVP_sha1(), data, length, key, key_length, out);
}
