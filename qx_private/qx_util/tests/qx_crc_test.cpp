#include "qx_private/qx_util/qx_crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Crc32, KnownValues) {
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0xC704DD7Bu},
        {"abc", 0xAD13F0CAu},
        // As the bitwise form gives it with the register preset to all ones and
        // four zero bytes fed behind the data.
        {"123456789", 0x373C5870u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_Crc32_Compute(strlen(c.text), c.text), c.crc) << c.text;
        EXPECT_EQ(Qx_Crc32_Update(0x12345678u, strlen(c.text), c.text, false), c.crc) << c.text;
    }
}

TEST(Crc32, ContinuationEqualsOneRun) {
    const std::string data = "The quick brown fox jumps over the lazy dog";
    uint32_t whole = Qx_Crc32_Compute(data.size(), data.data());
    for (size_t split = 0; split <= data.size(); ++split) {
        uint32_t crc = Qx_Crc32_Update(0, split, data.data(), false);
        crc = Qx_Crc32_Update(crc, data.size() - split, data.data() + split, true);
        EXPECT_EQ(crc, whole) << split;
    }
}

TEST(Crc16, XmodemCheckValueAndOffset) {
    uint8_t high = 0xFF;
    uint8_t low = 0xFF;
    Qx_Crc16_Init(&high, &low);
    EXPECT_EQ(Qx_Crc16_Value(high, low), 0);
    const uint8_t data[] = "xx123456789";
    Qx_Crc16_Update(&high, &low, data, 2, 9);
    EXPECT_EQ(Qx_Crc16_Value(high, low), 0x31C3);
    EXPECT_EQ(high, 0x31);
    EXPECT_EQ(low, 0xC3);
}

TEST(Crc16, ByteIsTwoNibbleStepsHighFirst) {
    uint8_t h1 = 0, l1 = 0, h2 = 0, l2 = 0;
    const uint8_t byte = 0xA5;
    Qx_Crc16_Update(&h1, &l1, &byte, 0, 1);
    Qx_Crc16_Step(&h2, &l2, 0x0A);
    Qx_Crc16_Step(&h2, &l2, 0x05);
    EXPECT_EQ(Qx_Crc16_Value(h1, l1), Qx_Crc16_Value(h2, l2));
    uint8_t h3 = 0, l3 = 0;
    Qx_Crc16_Step(&h3, &l3, 0x05);
    Qx_Crc16_Step(&h3, &l3, 0x0A);
    EXPECT_NE(Qx_Crc16_Value(h1, l1), Qx_Crc16_Value(h3, l3));
}

}  // namespace
