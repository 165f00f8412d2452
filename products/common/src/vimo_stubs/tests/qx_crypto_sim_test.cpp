/*
 * Checks the hash, HMAC, AES-GCM and random wrappers against known answers and against arguments
 * they must refuse. Expected values are written as hex text and turned into byte vectors, so that
 * a mismatch in length or content fails one comparison. The AES-GCM fixture keeps cipher text and
 * tag between calls: an encryption has to fill them before a decryption can succeed, and tests
 * alter them in between to provoke a failure.
 */
#include "products/common/src/vimo_stubs/qx_crypto_sim.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Consumes two digits per step, so an odd last digit is dropped: "abc" gives the single byte 0xab.
// Text that does not start a hex number makes std::stoul throw.
std::vector<uint8_t> prv_hex(const char* text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(std::string(text + i, 2), nullptr, 16)));
    }
    return out;
}

// Copies a fixed array into a vector so it compares directly with what prv_hex returns.
template <size_t N>
std::vector<uint8_t> prv_vec(const std::array<uint8_t, N>& a) {
    return std::vector<uint8_t>(a.begin(), a.end());
}

TEST(CryptoSha256, AbcGivesThePublishedDigestOneShotAndStreamed) {
    const auto expected = prv_hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::array<uint8_t, QX_CRYPTO_SHA256_SIZE> digest{};
    ASSERT_EQ(Qxpub_Crypto_Sha256("abc", 3, digest.data()), kqx_ok);
    EXPECT_EQ(prv_vec(digest), expected);

    tQxCryptoSha256Ctx* ctx = nullptr;
    ASSERT_EQ(Qxpub_Crypto_Sha256Init(&ctx), kqx_ok);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(Qxpub_Crypto_Sha256Update(ctx, "a", 1), kqx_ok);
    // An empty update is accepted and must not disturb the digest, unlike the one-shot call, which
    // refuses length 0.
    EXPECT_EQ(Qxpub_Crypto_Sha256Update(ctx, "", 0), kqx_ok);
    EXPECT_EQ(Qxpub_Crypto_Sha256Update(ctx, "bc", 2), kqx_ok);
    // Clears the one-shot result, which would otherwise satisfy the second comparison even if
    // Final wrote nothing.
    digest.fill(0);
    ASSERT_EQ(Qxpub_Crypto_Sha256Final(ctx, digest.data()), kqx_ok);
    EXPECT_EQ(prv_vec(digest), expected);
}

TEST(CryptoSha256, MissingInputIsABadArgument) {
    // Left uninitialised because nothing here reads it; the calls are checked by status alone.
    uint8_t digest[QX_CRYPTO_SHA256_SIZE];
    EXPECT_EQ(Qxpub_Crypto_Sha256("abc", 0, digest), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Crypto_Sha256(nullptr, 3, digest), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Crypto_Sha256("abc", 3, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Crypto_Sha256Init(nullptr), kqx_invalid_param);
}

TEST(CryptoHmac, MatchesThePublishedTestVectors) {
    const char* key = "Jefe";
    const char* data = "what do ya want for nothing?";
    std::array<uint8_t, QX_CRYPTO_SHA256_SIZE> mac256{};
    // strlen leaves out the terminating zero, which is not part of the key or the message.
    ASSERT_EQ(Qxpub_Crypto_Sign_HmacSha256(data, strlen(data), key, strlen(key), mac256.data()), kqx_ok);
    EXPECT_EQ(prv_vec(mac256), prv_hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));

    std::array<uint8_t, QX_CRYPTO_SHA1_SIZE> mac1{};
    ASSERT_EQ(Qxpub_Crypto_Sign_HmacSha1(data, strlen(data), key, strlen(key), mac1.data()), kqx_ok);
    EXPECT_EQ(prv_vec(mac1), prv_hex("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"));
}

TEST(CryptoHmac, EmptyKeyIsAKeyNotTheLastOneUsed) {
    // HMAC-SHA256 with an empty key over empty data is a fixed, published value;
    // a null key handed straight to the library would reuse an earlier key instead.
    std::array<uint8_t, QX_CRYPTO_SHA256_SIZE> mac{};
    // Has to run first: it gives the library an earlier key that the next call could wrongly pick
    // up. Its MAC is overwritten and never compared.
    ASSERT_EQ(Qxpub_Crypto_Sign_HmacSha256("x", 1, "secret", 6, mac.data()), kqx_ok);
    ASSERT_EQ(Qxpub_Crypto_Sign_HmacSha256(nullptr, 0, nullptr, 0, mac.data()), kqx_ok);
    EXPECT_EQ(prv_vec(mac), prv_hex("b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"));
}

// One known answer, with its byte fields as hex text for prv_hex. An empty aad means the call gets
// no additional data.
struct GcmVector {
    const char* name;
    const char* key;
    const char* iv;
    const char* plain;
    const char* aad;
    const char* cipher;
    const char* tag;
};

// The published AES-GCM test cases 2, 4 (with additional data) and 14.
const GcmVector kGcmVectors[] = {
    {"aes128", "00000000000000000000000000000000", "000000000000000000000000", "00000000000000000000000000000000", "",
     "0388dace60b6a392f328c2b971b2fe78", "ab6e47d42cec13bdf53a67b21257bddf"},
    {"aes128_aad", "feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de6"
     "57ba637b39",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0aa"
     "c973d58e091",
     "5bc94fbc3221a5db94fae95ae7121a47"},
    {"aes256", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "00000000000000000000000000000000", "", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
};

TEST(CryptoAesGcm, PublishedVectorsEncryptAndDecrypt) {
    for (const GcmVector& v : kGcmVectors) {
        SCOPED_TRACE(v.name);
        auto key = prv_hex(v.key), iv = prv_hex(v.iv), plain = prv_hex(v.plain), aad = prv_hex(v.aad);
        // The wrapper refuses a non-null aad pointer with length 0, and data() of an empty vector
        // may be non-null, so null is passed explicitly.
        const uint8_t* aad_ptr = aad.empty() ? nullptr : aad.data();
        // GCM cipher text is as long as the plain text; the tag is returned separately.
        std::vector<uint8_t> out(plain.size());
        std::array<uint8_t, 16> tag{};
        ASSERT_EQ(Qxpub_Crypto_Encrypt_AesGcm(plain.data(), out.data(), plain.size(), key.data(), key.size(), iv.data(),
                                              iv.size(), aad_ptr, aad.size(), tag.data(), tag.size()),
                  kqx_ok);
        EXPECT_EQ(out, prv_hex(v.cipher));
        EXPECT_EQ(prv_vec(tag), prv_hex(v.tag));

        std::vector<uint8_t> back(out.size());
        ASSERT_EQ(Qxpub_Crypto_Decrypt_AesGcm(out.data(), back.data(), out.size(), key.data(), key.size(), iv.data(),
                                              iv.size(), aad_ptr, aad.size(), tag.data(), tag.size()),
                  kqx_ok);
        EXPECT_EQ(back, plain);
    }
}

// Holds the buffers for one encryption and the decryptions that follow it. Encrypt writes out_ and
// tag_, and Decrypt reads them, so a test can change either in between.
class CryptoAesGcmCase : public ::testing::Test {
protected:
    std::array<uint8_t, 16> key_{};
    std::array<uint8_t, 12> iv_{};
    std::array<uint8_t, 16> plain_{};
    std::array<uint8_t, 16> out_{};
    std::array<uint8_t, 16> tag_{};

    // The key is built from the requested length, so sizes such as 0 and 24 can be tried. tag_ has
    // 16 bytes, so the 17-byte case relies on the length being refused before anything is written.
    eQxStatus Encrypt(size_t key_length, size_t iv_length, const uint8_t* aad, size_t aad_length, size_t tag_length) {
        std::vector<uint8_t> key(key_length, 0);
        return Qxpub_Crypto_Encrypt_AesGcm(plain_.data(), out_.data(), plain_.size(), key.data(), key.size(),
                                           iv_.data(), iv_length, aad, aad_length, tag_.data(), tag_length);
    }
    // The recovered text is dropped; callers learn from the status whether the tag was accepted.
    eQxStatus Decrypt(size_t key_length, size_t iv_length, const uint8_t* aad, size_t aad_length, size_t tag_length) {
        std::vector<uint8_t> key(key_length, 0);
        std::array<uint8_t, 16> back{};
        return Qxpub_Crypto_Decrypt_AesGcm(out_.data(), back.data(), out_.size(), key.data(), key.size(), iv_.data(),
                                           iv_length, aad, aad_length, tag_.data(), tag_length);
    }
};

TEST_F(CryptoAesGcmCase, BadArgumentsAreRefusedBothWays) {
    const uint8_t aad[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        size_t key_length;
        size_t iv_length;
        const uint8_t* aad;
        size_t aad_length;
        size_t tag_length;
    };
    // Every row departs in one respect from a valid call with a 16-byte key, 12-byte IV, no
    // additional data and 16-byte tag, so a refusal points at that argument.
    const Case cases[] = {
        {"24-byte key", 24, 12, nullptr, 0, 16},    {"0-byte key", 0, 12, nullptr, 0, 16},
        {"aad without length", 16, 12, aad, 0, 16}, {"length without aad", 16, 12, nullptr, 4, 16},
        {"empty iv", 16, 0, nullptr, 0, 16},        {"1-byte tag", 16, 12, nullptr, 0, 1},
        {"3-byte tag", 16, 12, nullptr, 0, 3},      {"5-byte tag", 16, 12, nullptr, 0, 5},
        {"11-byte tag", 16, 12, nullptr, 0, 11},    {"17-byte tag", 16, 12, nullptr, 0, 17},
        {"no tag", 16, 12, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encrypt(c.key_length, c.iv_length, c.aad, c.aad_length, c.tag_length), kqx_invalid_param);
        // A failed tag check gives kqx_error, so kqx_invalid_param shows that the arguments were
        // rejected as such.
        EXPECT_EQ(Decrypt(c.key_length, c.iv_length, c.aad, c.aad_length, c.tag_length), kqx_invalid_param);
    }
}

TEST_F(CryptoAesGcmCase, StandardTagLengthsRoundTripAndAreTheFullTagsPrefix) {
    ASSERT_EQ(Encrypt(16, 12, nullptr, 0, 16), kqx_ok);
    // A copy is needed because the loop overwrites tag_.
    const std::array<uint8_t, 16> full = tag_;
    for (size_t length : {4u, 8u, 12u, 13u, 14u, 15u, 16u}) {
        SCOPED_TRACE(length);
        // Without this, bytes left from an earlier round could pass the prefix comparison although
        // the call wrote nothing.
        tag_.fill(0);
        ASSERT_EQ(Encrypt(16, 12, nullptr, 0, length), kqx_ok);
        // Compares just the requested bytes: for length 12, indexes 0 to 11 of the full tag.
        EXPECT_EQ(0, memcmp(tag_.data(), full.data(), length));
        EXPECT_EQ(Decrypt(16, 12, nullptr, 0, length), kqx_ok);
    }
}

TEST_F(CryptoAesGcmCase, ChangedTagOrCipherTextOrAadFailsToDecrypt) {
    const uint8_t aad[3] = {9, 8, 7};
    ASSERT_EQ(Encrypt(16, 12, aad, sizeof(aad), 16), kqx_ok);
    // The untouched data must decrypt first, otherwise the failures below would prove nothing
    // about the changes.
    ASSERT_EQ(Decrypt(16, 12, aad, sizeof(aad), 16), kqx_ok);

    tag_[5] ^= 0x01;
    EXPECT_EQ(Decrypt(16, 12, aad, sizeof(aad), 16), kqx_error);
    // Applying the same XOR again restores the byte, so the next check sees its own change alone.
    tag_[5] ^= 0x01;

    out_[0] ^= 0x80;
    EXPECT_EQ(Decrypt(16, 12, aad, sizeof(aad), 16), kqx_error);
    out_[0] ^= 0x80;

    const uint8_t other_aad[3] = {9, 8, 6};
    EXPECT_EQ(Decrypt(16, 12, other_aad, sizeof(other_aad), 16), kqx_error);
    // Null with length 0 is a valid way to pass no additional data, so this fails in the tag check
    // and not as a bad argument.
    EXPECT_EQ(Decrypt(16, 12, nullptr, 0, 16), kqx_error);
}

TEST(CryptoRandom, FillsTheBufferWithFreshBytes) {
    std::array<uint8_t, 32> a{}, b{};
    ASSERT_EQ(Qxpub_Crypto_GetRandom(a.data(), a.size()), kqx_ok);
    ASSERT_EQ(Qxpub_Crypto_GetRandom(b.data(), b.size()), kqx_ok);
    // Two random 32-byte draws match with a chance of 1 in 2^256, so equality means the bytes are
    // not fresh.
    EXPECT_NE(a, b);
    EXPECT_NE(a, (std::array<uint8_t, 32>{}));
    // A null buffer is accepted when no bytes are asked for, and refused as soon as the length is
    // not 0.
    EXPECT_EQ(Qxpub_Crypto_GetRandom(nullptr, 0), kqx_ok);
    EXPECT_EQ(Qxpub_Crypto_GetRandom(nullptr, 4), kqx_invalid_param);
}

}  // namespace
