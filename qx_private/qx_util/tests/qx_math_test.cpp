/*
 * Checks the fixed-point helpers that turn binary fractions into decimal text, read text back and
 * split a value into a whole part and a rounded fraction, then the integer helpers and the random
 * range. Most tests loop over a table whose rows hold an input and its exact result, often with a
 * function pointer, so a new case is one more row. The death tests expect the process to end with
 * a message that names the module. Apart from the C random generator, which the last test seeds,
 * the tests share no state.
 */
#include "qx_private/qx_util/qx_math.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "qx_private/qx_util/qx_random.h"

TEST(FixedToString, MatchesTheExamples) {
    typedef char* (*tFormat)(int32_t, uint32_t, char*);
    // Each expected text is the value divided by two to the Q number. For Q7, -128032 / 128 is
    // -1000.25; for Q10, 10 / 1024 is 0.0098, which rounds to .010 and must keep its leading zero.
    // INT32_MIN has no positive counterpart in 32 bits, so that row catches a plain negation.
    struct {
        const char* name;
        tFormat format;
        int32_t value;
        const char* expected;
    } cases[] = {
        {"Q14 half", Qx_Math_Q14ToString, 8192, "0.5000"},
        {"Q7 minus half", Qx_Math_Q7ToString, -64, "-0.50"},
        {"Q4 one and a half", Qx_Math_Q4ToString, 24, "1.5"},
        {"Q4 rounds half up", Qx_Math_Q4ToString, 1, "0.1"},  // 0.0625 -> 0.1
        {"Q4 zero", Qx_Math_Q4ToString, 0, "0.0"},
        {"Q10 keeps leading zeros", Qx_Math_Q10ToString, 1024 * 3 + 10, "3.010"},
        {"Q17 two", Qx_Math_Q17ToString, 2 * 131072, "2.00000"},
        {"Q20 six digits", Qx_Math_Q20ToString, 1048575, "0.999999"},
        {"Q7 large negative", Qx_Math_Q7ToString, -128 * 1000 - 32, "-1000.25"},
        {"Q4 most negative", Qx_Math_Q4ToString, INT32_MIN, "-134217728.0"},
    };
    for (const auto& c : cases) {
        char buf[32];
        std::memset(buf, '#', sizeof buf);
        // The formatter is told of 16 bytes although 32 exist, so the '#' at buf[16] shows a write
        // just past the stated size. The returned pointer must stand on the terminating NUL.
        char* end = c.format(c.value, 16, buf);
        EXPECT_STREQ(buf, c.expected) << c.name;
        EXPECT_EQ(end, buf + std::strlen(c.expected)) << c.name;
        EXPECT_EQ(buf[16], '#') << c.name;
    }
}

TEST(FixedToStringDeath, BufferTooSmallIsFatal) {
    char buf[8];
    // "1000.00" needs 8 bytes; 7 leaves no room for the fraction's digits.
    EXPECT_DEATH(Qx_Math_Q7ToString(128000, 7, buf), "qx_math");
    // Here even the whole part, 123456, is longer than the four bytes offered.
    EXPECT_DEATH(Qx_Math_Q4ToString(16 * 123456, 4, buf), "qx_math");
}

TEST(FixedParse, MatchesTheExamples) {
    // Parsing rounds to the nearest step: in Q4, 0.03 is 0.48 steps and gives 0, while 0.04 is
    // 0.64 steps and gives 1. Null and empty text both give 0.
    typedef int32_t (*tParse)(const char*);
    struct {
        tParse parse;
        const char* text;
        int32_t expected;
    } cases[] = {
        {Qx_Math_ParseQ4, "1.5", 24},      {Qx_Math_ParseQ4, "-1.5", -24},  {Qx_Math_ParseQ4, "2", 32},
        {Qx_Math_ParseQ4, "0.03", 0},      {Qx_Math_ParseQ4, "0.04", 1},    {Qx_Math_ParseQ4, "-0.5", -8},
        {Qx_Math_ParseQ4, "1.509", 24},  // only two digits kept
        {Qx_Math_ParseQ4, "", 0},          {Qx_Math_ParseQ4, nullptr, 0},   {Qx_Math_ParseQ7, "0.5", 64},
        {Qx_Math_ParseQ10, "1.25", 1280},  {Qx_Math_ParseQ14, "0.5", 8192}, {Qx_Math_ParseQ17, "-2.25", -294912},
        {Qx_Math_ParseQ20, "0.000001", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.parse(c.text), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(FixedSplit, RoundsHalfUp) {
    uint32_t integer = 0;
    uint32_t fraction = 0;
    Qx_Math_Q4ToTenths(24, &integer, &fraction);  // 1.5
    EXPECT_EQ(integer, 1u);
    EXPECT_EQ(fraction, 5u);
    Qx_Math_Q4ToTenths(1, &integer, &fraction);  // 0.0625 -> 0.1
    EXPECT_EQ(integer, 0u);
    EXPECT_EQ(fraction, 1u);
    Qx_Math_Q7ToHundredths(128 * 3 + 1, &integer, &fraction);  // 3.0078 -> 3.01
    EXPECT_EQ(integer, 3u);
    EXPECT_EQ(fraction, 1u);
    // Either output may be null when the caller wants only the other part.
    Qx_Math_Q14ToTenThousandths(16384 * 100 + 8192, &integer, nullptr);
    EXPECT_EQ(integer, 100u);
    Qx_Math_Q14ToTenThousandths(8192, nullptr, &fraction);
    EXPECT_EQ(fraction, 5000u);
}

TEST(MathHelpers, DivRoundMeanVarianceSign) {
    // Halves round away from zero on both sides: 3.5 becomes 4 and -2.5 becomes -3.
    struct {
        int32_t a;
        int32_t b;
        int32_t expected;
    } divs[] = {{7, 2, 4}, {-7, 2, -4}, {5, -2, -3}, {6, 3, 2}, {1, 3, 0}, {-1, 2, -1}, {INT32_MIN, 1, INT32_MIN}};
    for (const auto& c : divs) {
        EXPECT_EQ(Qx_Math_DivRound(c.a, c.b), c.expected) << c.a << "/" << c.b;
    }
    const int32_t values[] = {INT32_MAX, INT32_MAX, 1, 2};
    EXPECT_EQ(Qx_Math_MeanS32(values, 2), INT32_MAX);  // the sum is 64-bit
    const int32_t small[] = {1, 2, 3, 4};
    EXPECT_EQ(Qx_Math_MeanS32(small, 4), 2);       // 2.5 truncated
    EXPECT_EQ(Qx_Math_VarianceS32(small, 4), 1u);  // (1 + 0 + 1 + 4) / 4 about the mean 2
    EXPECT_EQ(Qx_Math_MeanS32(nullptr, 4), 0);
    EXPECT_EQ(Qx_Math_VarianceS32(small, 0), 0u);

    EXPECT_EQ(Qx_Math_SignExtend(0xFF, 8), -1);
    EXPECT_EQ(Qx_Math_SignExtend(0x7F, 8), 127);
    // Bits above the given width are ignored, so 0x1FF reads as 0xFF.
    EXPECT_EQ(Qx_Math_SignExtend(0x1FF, 8), -1);
    EXPECT_EQ(Qx_Math_SignExtend(0x80000000u, 32), INT32_MIN);
    EXPECT_EQ(Qx_Math_WrapDiff(0xFFF0, 0x0010, 16), 0x20);  // a 16-bit counter wrapped
    EXPECT_EQ(Qx_Math_WrapDiff(0x0010, 0xFFF0, 16), -0x20);
}

TEST(MathHelpersDeath, ZeroDivisorAndNegativeMaxAreFatal) {
    EXPECT_DEATH(Qx_Math_DivRound(1, 0), "qx_math");
    EXPECT_DEATH(Qx_Random_Uniform(-1), "qx_random");
}

TEST(Random, UniformStaysInRangeAndCoversIt) {
    std::srand(1234);
    int seen[4] = {};
    for (int i = 0; i < 4000; i++) {
        int32_t r = Qx_Random_Uniform(3);
        // The upper bound is inclusive. These must be ASSERTs, since r indexes seen next.
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 3);
        seen[r]++;
    }
    for (int count : seen) {
        EXPECT_GT(count, 700);  // about 1000 each
    }
    EXPECT_EQ(Qx_Random_Uniform(0), 0);
    // The number of possible results, 2^31, does not fit in int32_t here.
    int32_t big = Qx_Random_Uniform(INT32_MAX);
    EXPECT_GE(big, 0);
}
