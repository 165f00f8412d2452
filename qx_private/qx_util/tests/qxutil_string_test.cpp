/*
 * Checks number formatting and parsing, hex conversion, bounded copying, searching, escaping,
 * UTF-8 handling, CSV quoting and typed min/max helpers. Most tests run a table of inputs with
 * buffer sizes on either side of the point where the result just fits. Functions that write into a
 * sized buffer are often given one between guard bytes, so a write past either end shows up even
 * when the text itself is right.
 */
#include "qx_private/qx_util/qxutil_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// A buffer with guard bytes on both sides, to see any write outside [0, size).
struct tGuarded {
    static constexpr size_t kGuard = 8;
    // Large enough for the largest uint8_t size: 8 front bytes plus 255 still leave 37 guard bytes
    // behind the buffer.
    char raw[300];
    // The fill character does not occur in the expected outputs, so a stray write of output text
    // changes a guard byte.
    explicit tGuarded(char fill = '#') { std::memset(raw, fill, sizeof raw); }
    char* buf() { return raw + kGuard; }
    // Checks the bytes before the buffer and those from its end to the end of the array. With size
    // 0 this covers the whole array, which proves that nothing was written.
    bool untouched_outside(size_t size, char fill = '#') const {
        for (size_t i = 0; i < kGuard; i++) {
            if (raw[i] != fill) {
                return false;
            }
        }
        for (size_t i = kGuard + size; i < sizeof raw; i++) {
            if (raw[i] != fill) {
                return false;
            }
        }
        return true;
    }
};
}  // namespace

// The size counts the terminator, so -42 needs 4 and is refused at 3. Padding fills the whole
// buffer: size 8 gives a sign and six digits. The sign applies to base 10 only, which is why -1 in
// base 16 prints FFFFFFFF even when signed. 255 fits size 3 as FF but not as octal 377.
TEST(StringFromInt, FormatsAsTheExamplesSay) {
    struct {
        int32_t value;
        uint8_t size;
        uint32_t base;
        bool is_signed;
        bool pad;
        const char* expected;  // null: refused
    } cases[] = {
        {-42, 8, 10, true, true, "-000042"},
        {-42, 8, 10, true, false, "-42"},
        {-42, 3, 10, true, false, nullptr},
        {-42, 4, 10, true, false, "-42"},
        {42, 8, 10, false, true, "0000042"},
        {255, 3, 16, false, false, "FF"},
        {255, 3, 8, false, false, nullptr},
        {-1, 9, 16, true, false, "FFFFFFFF"},
        {-1, 11, 10, false, false, "4294967295"},
        {INT32_MIN, 12, 10, true, false, "-2147483648"},
        {0, 2, 10, true, false, "0"},
        {7, 1, 10, true, false, nullptr},
        {12345, 5, 10, false, false, nullptr},
    };
    for (const auto& c : cases) {
        tGuarded g;
        char* end = Qxutil_String_FromInt(c.value, g.buf(), c.size, c.base, c.is_signed, c.pad);
        if (c.expected == nullptr) {
            EXPECT_EQ(end, nullptr) << c.value << " size " << int(c.size);
            // A refusal still leaves a terminator in the last byte, so the buffer can be read as a
            // string.
            EXPECT_EQ(g.buf()[c.size - 1], '\0');
        } else {
            ASSERT_NE(end, nullptr) << c.value;
            EXPECT_STREQ(g.buf(), c.expected);
            // On success the result points at the terminator, where a caller can go on appending.
            EXPECT_EQ(end, g.buf() + std::strlen(c.expected));
        }
        EXPECT_TRUE(g.untouched_outside(c.size)) << c.value << " size " << int(c.size);
    }
    EXPECT_EQ(Qxutil_String_FromInt(1, nullptr, 8, 10, false, false), nullptr);
}

TEST(StringFromFloat, FormatsAndRefuses) {
    // A null expectation leaves the buffer content unchecked. Zero decimals is refused, yet the
    // text written up to that point, "2.", stays in the buffer. 2.5 with two decimals needs five
    // bytes and so fails at size 4.
    struct {
        float value;
        uint8_t size;
        uint8_t decimals;
        bool ok;
        const char* expected;
    } cases[] = {
        {3.25f, 8, 2, true, "3.25"},   {-3.25f, 8, 2, true, "-3.25"},
        {1.05f, 8, 3, true, "1.049"},  // truncated: 1.05f is just below 1.05
        {0.5f, 8, 4, true, "0.5000"},  {2.5f, 8, 0, false, "2."},
        {2.5f, 4, 2, false, nullptr},  {2.5f, 8, 10, false, nullptr},
        {-1.0f, 2, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        tGuarded g;
        EXPECT_EQ(Qxutil_String_FromFloat(g.buf(), c.size, c.decimals, c.value), c.ok) << c.value;
        if (c.expected != nullptr) {
            EXPECT_STREQ(g.buf(), c.expected);
        }
        EXPECT_TRUE(g.untouched_outside(c.size)) << c.value;
    }
    EXPECT_FALSE(Qxutil_String_FromFloat(nullptr, 8, 2, 1.0f));
}

TEST(StringParse, FixedWidthAndLong) {
    // Reads exactly the given number of characters and ignores the rest. Failure gives 0, for
    // instance when the text ends early, so a caller cannot tell it from a parsed zero.
    EXPECT_EQ(Qxutil_String_ParseFixedWidth("20240305", 4, 10), 2024u);
    EXPECT_EQ(Qxutil_String_ParseFixedWidth("ff00", 2, 16), 255u);
    EXPECT_EQ(Qxutil_String_ParseFixedWidth("12", 3, 10), 0u);
    EXPECT_EQ(Qxutil_String_ParseFixedWidth("12345678901", 11, 10), 0u);
    EXPECT_EQ(Qxutil_String_ParseFixedWidth(nullptr, 2, 10), 0u);

    // The prefix selects the base: 0x1F is 31 and 010 is octal 8. Twenty nines exceed the int64_t
    // range and are refused like text without digits.
    struct {
        const char* text;
        eQxStatus status;
        int64_t value;
    } cases[] = {
        {"42", kqx_ok, 42},
        {"-17", kqx_ok, -17},
        {"0x1F", kqx_ok, 31},
        {"010", kqx_ok, 8},
        {"abc", kqx_object_unavailable, 0},
        {"", kqx_object_unavailable, 0},
        {"99999999999999999999", kqx_object_unavailable, 0},
    };
    for (const auto& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(Qxutil_String_ParseLong(c.text, &v), c.status) << c.text;
        // The output value is compared only on success; what a refused parse leaves there is not
        // part of the test.
        if (c.status == kqx_ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    int64_t v;
    EXPECT_EQ(Qxutil_String_ParseLong(nullptr, &v), kqx_invalid_param);
    EXPECT_EQ(Qxutil_String_ParseLong("1", nullptr), kqx_invalid_param);
}

TEST(StringHex, BytesToHexAndBack) {
    const uint8_t bytes[] = {0x01, 0xAB, 0x00, 0xFF};
    // Four bytes take eight digits and a terminator. The eight-byte buffer below is one short, and
    // its x fill shows that the refusal wipes it.
    char hex[9];
    EXPECT_EQ(Qxutil_String_BytesToHex(bytes, 4, hex, sizeof hex), 0);
    EXPECT_STREQ(hex, "01AB00FF");
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(Qxutil_String_BytesToHex(bytes, 4, small, sizeof small), -1);
    EXPECT_EQ(std::string(small, sizeof small), std::string(8, '\0'));  // zeroed first

    uint8_t out[4] = {};
    // The result is the number of bytes written, and 0 stands for a refusal: an odd digit count,
    // too many bytes for the output, or a character that is not hex.
    EXPECT_EQ(Qxutil_String_HexToBytes("0102", out, 4), 2u);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x02);
    // Stores the last digit pair first, so 0102 becomes 02 01.
    EXPECT_EQ(Qxutil_String_HexToBytesReversed("0102", out, 4), 2u);
    EXPECT_EQ(out[0], 0x02);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(Qxutil_String_HexToBytes("abCD", out, 2), 2u);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0xCD);
    EXPECT_EQ(Qxutil_String_HexToBytes("123", out, 4), 0u);
    EXPECT_EQ(Qxutil_String_HexToBytes("0102030405", out, 4), 0u);  // would overrun
    EXPECT_EQ(Qxutil_String_HexToBytes("zz", out, 4), 0u);
}

TEST(StringInPlace, ReverseNulsTrim) {
    char text[] = "abcde";
    // Only the first three characters are reversed; d and e lie beyond the length and stay.
    Qxutil_String_Reverse(text, 3);
    EXPECT_STREQ(text, "cbade");
    char nuls[] = {'a', '\0', 'b', '\0', 'c'};
    Qxutil_String_NulsToSpaces(nuls, 4);
    // Built with an explicit length, because a NUL left in place would cut a plain string
    // comparison short.
    EXPECT_EQ(std::string(nuls, 5), std::string("a b c", 5));
    char trailing[] = "ab ";
    Qxutil_String_TrimTrailingSpace(trailing, 3);
    EXPECT_STREQ(trailing, "ab");
    char kept[] = "ab";
    // With length 0 there is no last character, and looking at one would read in front of the
    // array.
    Qxutil_String_TrimTrailingSpace(kept, 0);
    EXPECT_STREQ(kept, "ab");
}

TEST(StringCopy, BoundedCopiesNeverOverrunAndTerminate) {
    const char* src = "hello world";
    // The source has 11 characters, so 12 is the first size that holds it whole and 11 loses just
    // the final d.
    for (size_t size : {1u, 2u, 5u, 11u, 12u, 40u}) {
        tGuarded g;
        // Returns the source length whatever the size, so a result of at least size tells the
        // caller that the copy was cut.
        EXPECT_EQ(Qxutil_String_Copy(g.buf(), src, size), 11u);
        EXPECT_EQ(std::string(g.buf()), std::string(src).substr(0, size - 1)) << size;
        EXPECT_TRUE(g.untouched_outside(size)) << size;

        tGuarded z;
        // Reports with true or false whether the whole text fitted, and clears the rest of the
        // buffer, which the loop below checks byte by byte.
        EXPECT_EQ(Qxutil_String_CopyZeroFill(z.buf(), src, size), size >= 12) << size;
        EXPECT_EQ(std::string(z.buf()), std::string(src).substr(0, size - 1)) << size;
        for (size_t i = std::strlen(z.buf()); i < size; i++) {
            EXPECT_EQ(z.buf()[i], '\0') << size << " at " << i;
        }
        EXPECT_TRUE(z.untouched_outside(size)) << size;
    }
}

// With size 0 not even a terminator may be written. The plain copy still returns the source
// length, which makes a null destination usable for measuring.
TEST(StringCopy, NullOrZeroSizeDestinationGetsNothing) {
    tGuarded g;
    EXPECT_EQ(Qxutil_String_Copy(g.buf(), "abc", 0), 3u);
    EXPECT_TRUE(g.untouched_outside(0));
    EXPECT_EQ(Qxutil_String_Copy(nullptr, "abc", 10), 3u);
    EXPECT_TRUE(Qxutil_String_CopyZeroFill(g.buf(), "abc", 0));
    EXPECT_TRUE(g.untouched_outside(0));
    tGuarded u;
    EXPECT_EQ(Qxutil_Utf8_CopyWhole(u.buf(), "abc", 0), 0u);
    EXPECT_EQ(Qxutil_Utf8_CopyWhole(nullptr, "abc", 4), 0u);
    EXPECT_TRUE(u.untouched_outside(0));
}

TEST(StringCopyDeath, NullSourceIsFatal) {
    char buf[4];
    EXPECT_DEATH(Qxutil_String_Copy(buf, nullptr, sizeof buf), "qxutil_string");
    EXPECT_DEATH(Qxutil_String_CopyZeroFill(buf, nullptr, sizeof buf), "qxutil_string");
    // A null destination with a non-zero size ends the process here, while the plain copy accepts
    // it.
    EXPECT_DEATH(Qxutil_String_CopyZeroFill(nullptr, "a", 4), "qxutil_string");
}

TEST(StringCopy, Utf8CopyKeepsSequencesWhole) {
    const char* src = "a\xC3\xA9\xE2\x82\xAC";  // a, é, €
    // The characters take 1, 2 and 3 bytes, and the returned count includes the terminator. At
    // size 3 the second character would need 1 + 2 + 1 = 4 bytes, so the copy ends after a and
    // returns 2. At size 6 the last one is dropped for the same reason, since it needs 7.
    struct {
        size_t size;
        const char* expected;
        size_t written;
    } cases[] = {
        {1, "", 1},
        {2, "a", 2},
        {3, "a", 2},
        {4, "a\xC3\xA9", 4},
        {6, "a\xC3\xA9", 4},
        {7, "a\xC3\xA9\xE2\x82\xAC", 7},
        {20, "a\xC3\xA9\xE2\x82\xAC", 7},
    };
    for (const auto& c : cases) {
        tGuarded g;
        EXPECT_EQ(Qxutil_Utf8_CopyWhole(g.buf(), src, c.size), c.written) << c.size;
        EXPECT_STREQ(g.buf(), c.expected) << c.size;
        EXPECT_TRUE(g.untouched_outside(c.size)) << c.size;
    }
    char out[16];
    EXPECT_EQ(Qxutil_Utf8_CopyWhole(out, "ab\x80z", sizeof out), 3u);  // stops at a stray continuation byte
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(Qxutil_Utf8_CopyWhole(out, "a\xE2\x82", sizeof out), 2u);  // a sequence cut by the NUL
    EXPECT_STREQ(out, "a");
}

TEST(StringSearch, StartsWithAndFind) {
    // The first length bounds the text and the second is that of the prefix. A bound shorter than
    // the prefix can never match.
    EXPECT_TRUE(Qxutil_String_StartsWith("/mnt/assets/x", 64, "/mnt/", 5));
    EXPECT_FALSE(Qxutil_String_StartsWith("/mnt/assets/x", 3, "/mnt/", 5));  // bound hides the rest
    EXPECT_FALSE(Qxutil_String_StartsWith("/mn", 64, "/mnt/", 5));
    EXPECT_FALSE(Qxutil_String_StartsWith(nullptr, 64, "/", 1));

    const char* text = "abcabd";
    EXPECT_EQ(Qxutil_String_FindN(text, 6, "abd"), text + 3);
    EXPECT_EQ(Qxutil_String_FindN(text, 5, "abd"), nullptr);  // does not fit the bound
    EXPECT_EQ(Qxutil_String_FindN(text, 6, ""), text);
    EXPECT_EQ(Qxutil_String_FindN(text, 100, "bd"), text + 4);  // the text ends before the bound
    EXPECT_EQ(Qxutil_String_FindN(text, 100, "x"), nullptr);
    // The first partial match that no longer fits ends the search.
    EXPECT_EQ(Qxutil_String_FindN("xaxab", 4, "ab"), nullptr);
    // Takes the needle before the length, the other way round from FindN.
    EXPECT_EQ(Qxutil_String_FindWithin(text, "ca", 6), text + 2);
}

// Works in place and moves the tail right for each backslash, so the text can outgrow its buffer.
// In the fourth row the extra character pushes c out: four characters and the terminator fill size
// 5.
TEST(StringEscape, EscapesWithinBuffer) {
    struct {
        const char* text;
        size_t size;
        const char* expected;
    } cases[] = {
        {"a\"b", 16, "a\\\"b"}, {"\"\"", 16, "\\\"\\\""},
        {"ab\"", 4, "ab"},  // the escape would not fit: the quote is cut
        {"a\"bc", 5, "a\\\"b"}, {"plain", 16, "plain"},
    };
    for (const auto& c : cases) {
        tGuarded g;
        std::strcpy(g.buf(), c.text);
        EXPECT_EQ(Qxutil_String_EscapeChar(g.buf(), '"', c.size), kqx_ok);
        EXPECT_STREQ(g.buf(), c.expected) << c.text;
        // The last byte is set to NUL even when the text ends well before it, as with plain in 16
        // bytes.
        EXPECT_EQ(g.buf()[c.size - 1], '\0');
        EXPECT_TRUE(g.untouched_outside(c.size)) << c.text;
    }
    EXPECT_EQ(Qxutil_String_EscapeChar(nullptr, '"', 4), kqx_invalid_param);
}

TEST(Utf8, SeqLengthEncodeDecode) {
    const struct {
        uint8_t lead;
        // 0 marks a byte that cannot start a sequence: the continuation bytes 0x80 to 0xBF, and
        // 0xFE and 0xFF. Lengths 5 and 6 are still reported, although the encoder stops at four
        // bytes.
        uint8_t length;
    } lengths[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC3, 2}, {0xE2, 3},
                   {0xF0, 4}, {0xF8, 5}, {0xFC, 6}, {0xFE, 0}, {0xFF, 0}};
    for (const auto& c : lengths) {
        EXPECT_EQ(Qxutil_Utf8_SeqLength(c.lead), c.length) << int(c.lead);
    }
    uint8_t out[4] = {};
    EXPECT_EQ(Qxutil_Utf8_Encode(0x20AC, out, 3), 3);
    EXPECT_EQ(out[0], 0xE2);
    EXPECT_EQ(out[1], 0x82);
    EXPECT_EQ(out[2], 0xAC);
    // A buffer that is too small gives 0, but a null buffer gives the length needed. A non-null
    // buffer of size 0 counts as too small, not as a request to measure.
    EXPECT_EQ(Qxutil_Utf8_Encode(0x20AC, out, 2), 0);
    EXPECT_EQ(Qxutil_Utf8_Encode(0x20AC, nullptr, 0), 3);
    EXPECT_EQ(Qxutil_Utf8_Encode(0x41, out, 0), 0);
    EXPECT_EQ(Qxutil_Utf8_Encode(0x1F600, out, 4), 4);
    // Four bytes carry 21 bits, so 0x200000 is the first value that no longer fits.
    EXPECT_EQ(Qxutil_Utf8_Encode(0x200000, out, 4), 0);

    // 0x28 lacks the 10 top bits of a continuation byte, so decoding fails with 0.
    EXPECT_EQ(Qxutil_Utf8_Decode("\xC3\x28"), 0u);
    // The payload bits are 0, 0x1F, 0x18 and 0, six bits each after the first: 0x1F000 + 0x600 =
    // 0x1F600.
    EXPECT_EQ(Qxutil_Utf8_Decode("\xF0\x9F\x98\x80"), 0x1F600u);
    EXPECT_EQ(Qxutil_Utf8_Decode("\xE2\x82\xAC"), 0x20ACu);
    EXPECT_EQ(Qxutil_Utf8_Decode("A"), 0x41u);
    EXPECT_EQ(Qxutil_Utf8_Decode("\x80"), 0u);
    EXPECT_EQ(Qxutil_Utf8_Decode(nullptr), 0u);
    EXPECT_EQ(Qxutil_Utf8_Decode("\xE2\x82"), 0u);  // cut by the NUL
}

TEST(Utf8, UpperCasing) {
    // The first two letters drop 0x20 in their second byte, A0 to 80 and BE to 9E. The division
    // sign lies in the same range but is not a letter and must stay. The last letter changes its
    // lead byte too, yet keeps two bytes, so working in place is possible.
    char text[] = "abz \xC3\xA0\xC3\xBE\xC3\xB7\xC3\xBF!";  // à þ ÷ ÿ; ÿ's capital Ÿ is U+0178
    Qxutil_Utf8_ToUpperInPlace(text, static_cast<uint16_t>(std::strlen(text)));
    EXPECT_STREQ(text, "ABZ \xC3\x80\xC3\x9E\xC3\xB7\xC5\xB8!");
    char one[] = "q";
    Qxutil_Utf8_CharToUpper(one);
    EXPECT_STREQ(one, "Q");
    char cut[] = "x\xC3";  // a lead byte at the end of the range is left alone
    Qxutil_Utf8_ToUpperInPlace(cut, 2);
    EXPECT_STREQ(cut, "X\xC3");
}

TEST(Csv, QuotingAndSizes) {
    EXPECT_TRUE(Qxutil_Csv_NeedsQuoting("a,b"));
    EXPECT_TRUE(Qxutil_Csv_NeedsQuoting("line\n"));
    EXPECT_FALSE(Qxutil_Csv_NeedsQuoting("plain"));
    EXPECT_FALSE(Qxutil_Csv_NeedsQuoting(nullptr));
    // Counts the terminator: five characters plus one. Text that needs quoting adds two outer
    // quotes and one more for each inner quote, so a"b takes 3 + 1 + 2 + 1 = 7.
    EXPECT_EQ(Qxutil_Csv_QuotedSize("plain"), 6u);
    EXPECT_EQ(Qxutil_Csv_QuotedSize("a\"b"), 7u);
    EXPECT_EQ(Qxutil_Csv_QuotedSize(nullptr), 0u);

    char out[7];
    EXPECT_EQ(Qxutil_Csv_Quote("a\"b", out, sizeof out), kqx_ok);
    // Compares seven characters so that the terminator is checked as well.
    EXPECT_EQ(std::string(out, 7), std::string("\"a\"\"b\"\0", 7));
    EXPECT_EQ(Qxutil_Csv_Quote("a\"b", out, 6), kqx_insufficient_space);
    // Text that needs no quoting is reported by its own status, which tells the caller to use the
    // original.
    EXPECT_EQ(Qxutil_Csv_Quote("plain", out, sizeof out), kqx_nothing_to_do);
    EXPECT_EQ(Qxutil_Csv_Quote(nullptr, out, sizeof out), kqx_invalid_param);
    EXPECT_EQ(Qxutil_Csv_Quote("a,b", out, 0), kqx_invalid_param);
}

// The values are chosen to go wrong in another type: 0xFFFFFFFF and 65535 would be -1 if read as
// signed, and -0.5 and -0.25 would both become 0 as integers.
TEST(MinMax, CompareInTheirOwnType) {
    EXPECT_EQ(Qxutil_MaxU32(1, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(Qxutil_MaxS32(1, -1), 1);
    EXPECT_EQ(Qxutil_MinS8(-128, 127), -128);
    EXPECT_EQ(Qxutil_MinU16(65535, 2), 2);
    EXPECT_EQ(Qxutil_MaxDouble(-0.5, -0.25), -0.25);
    EXPECT_EQ(Qxutil_ClampS32(-5, 0, 10), 0);
    EXPECT_EQ(Qxutil_ClampS32(50, 0, 10), 10);
    EXPECT_EQ(Qxutil_ClampS32(5, 0, 10), 5);
}
