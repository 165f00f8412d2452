/*
 * Checks the conversion between 16 UUID bytes and their text, the null and equality helpers, and
 * the mapping between a 32-bit app id and a UUID. The shared input kCounting holds byte values
 * equal to their positions, so a swapped or skipped byte shows in the text. The app id tests reuse
 * the text conversion to make the mapped bytes readable.
 */
#include "qx_private/qx_util/qx_uuid.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qx_private/qx_util/qxutil_app_info.h"

namespace {

const uint8_t kCounting[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST(Uuid, ToStringDashedLowerCase) {
    // The text takes 32 digits and 4 dashes, so with the terminator the buffer needs at least 37
    // bytes.
    char buf[QX_UUID_STRING_SIZE];
    Qx_Uuid_ToString(kCounting, buf);
    EXPECT_STREQ(buf, "00010203-0405-0607-0809-0a0b0c0d0e0f");
    Qx_Uuid_ToString(nullptr, buf);
    EXPECT_STREQ(buf, "(NULL PTR)");
    Qx_Uuid_ToString(kCounting, nullptr);  // does nothing
}

TEST(Uuid, FromStringTable) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"00010203-0405-0607-0809-0a0b0c0d0e0f", true},
        {"000102030405060708090a0b0c0d0e0f", true},
        {"00010203-0405-0607-0809-0A0B0C0D0E0F", true},
        {"-0001-0203-0405-0607-0809-0a0b-0c0d-0e0f-", true},  // dashes anywhere
        {"000102030405060708090a0b0c0d0e0", false},           // 31 digits
        {"000102030405060708090a0b0c0d0e0f0", false},         // 33 digits
        {"00010203-0405-0607-0809-0a0b0c0d0e0g", false},
        {"00010203 0405-0607-0809-0a0b0c0d0e0f", false},
        {"", false},
    };
    for (const Case& c : cases) {
        uint8_t out[16];
        // The 0x77 fill gives the cleared check its meaning: leftover zeros in out could otherwise
        // pass for a cleared result.
        memset(out, 0x77, sizeof(out));
        EXPECT_EQ(Qx_Uuid_FromString(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(memcmp(out, kCounting, 16), 0) << c.text;
        } else {
            EXPECT_TRUE(Qx_Uuid_IsNull(out)) << "a failed parse leaves out cleared: " << c.text;
        }
    }
    uint8_t out[16];
    memset(out, 0x77, sizeof(out));
    EXPECT_FALSE(Qx_Uuid_FromString(nullptr, out));
    EXPECT_TRUE(Qx_Uuid_IsNull(out));
    EXPECT_FALSE(Qx_Uuid_FromString("00010203-0405-0607-0809-0a0b0c0d0e0f", nullptr));
}

TEST(Uuid, NullZeroAndEquality) {
    const uint8_t zero[16] = {};
    EXPECT_TRUE(Qx_Uuid_IsNull(nullptr));
    EXPECT_TRUE(Qx_Uuid_IsNull(zero));
    EXPECT_FALSE(Qx_Uuid_IsNull(kCounting));
    EXPECT_FALSE(Qx_Uuid_IsSet(nullptr));
    EXPECT_FALSE(Qx_Uuid_IsSet(zero));
    EXPECT_TRUE(Qx_Uuid_IsSet(kCounting));
    uint8_t copy[16];
    memcpy(copy, kCounting, 16);
    EXPECT_TRUE(Qx_Uuid_IsEqual(copy, kCounting));
    // A single flipped bit in the last byte must be enough to make the two differ, so the
    // comparison has to reach byte 15.
    copy[15] ^= 1;
    EXPECT_FALSE(Qx_Uuid_IsEqual(copy, kCounting));
    // Two null pointers are not equal to each other, although IsNull treats a null pointer like
    // sixteen zero bytes.
    EXPECT_FALSE(Qx_Uuid_IsEqual(nullptr, nullptr));
    EXPECT_FALSE(Qx_Uuid_IsEqual(kCounting, nullptr));
}

TEST(AppInfo, BuiltInUuidRoundTrip) {
    uint8_t uuid[16];
    ASSERT_EQ(Qxutil_AppInfo_AppIdToUuid(0x01020304, uuid), kqx_ok);
    char text[QX_UUID_STRING_SIZE];
    Qx_Uuid_ToString(uuid, text);
    // The app id fills the first four bytes with its most significant byte first, so 0x01020304
    // reads as the first group, 01020304.
    EXPECT_STREQ(text, "01020304-0000-4000-8000-0000005c0a93");
    uint32_t id = 0;
    EXPECT_EQ(Qxutil_AppInfo_UuidToAppId(uuid, &id), kqx_ok);
    EXPECT_EQ(id, 0x01020304u);
    EXPECT_EQ(Qxutil_AppInfo_AppIdToUuid(1, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxutil_AppInfo_UuidToAppId(nullptr, &id), kqx_invalid_param);
}

TEST(AppInfo, LookupsFindNothingUntilTheManagerInstallsItsTable) {
    uint8_t uuid[16] = {};
    uint8_t index = 0;
    EXPECT_EQ(Qxutil_AppInfo_GetUuid(116, uuid), kqx_not_found);
    EXPECT_EQ(Qxutil_AppInfo_GetIndex(kCounting, &index), kqx_not_found);
}

}  // namespace
