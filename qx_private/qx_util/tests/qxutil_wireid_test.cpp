/*
 * Checks that the desktop source yields six zero bytes and their hex text, and that short or null
 * buffers end the process.
 */
#include "qx_private/qx_util/qxutil_wireid.h"

#include <gtest/gtest.h>

#include <cstring>
#include "tests/support/qx_test_fatal.h"

namespace {

TEST(WireId, DesktopSourceGivesZeroBytesAndHex) {
    uint8_t id[8];
    // The 0xAA fill shows both that zeros were written and where writing stopped.
    memset(id, 0xAA, sizeof(id));
    Qxutil_WireId_Get(id, 6);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(id[i], 0);
    }
    EXPECT_EQ(id[6], 0xAA);  // nothing written beyond the 6 bytes
    char hex[13];
    EXPECT_TRUE(Qxutil_WireId_ToHex(hex, sizeof(hex)));
    EXPECT_STREQ(hex, "000000000000");
}

TEST(WireIdDeathTest, ShortOrNullBuffersAreFatal) {
    uint8_t id[6];
    char hex[13];
    EXPECT_DEATH(Qxutil_WireId_Get(id, 5), QX_TEST_FATAL_AT("qxutil_wireid.cpp", 10));
    EXPECT_DEATH(Qxutil_WireId_Get(nullptr, 6), QX_TEST_FATAL_AT("qxutil_wireid.cpp", 10));
    // Six bytes take 12 hex digits plus the terminator, so 12 is one short.
    EXPECT_DEATH(Qxutil_WireId_ToHex(hex, 12), QX_TEST_FATAL_AT("qxutil_wireid.cpp", 19));
}

}  // namespace
