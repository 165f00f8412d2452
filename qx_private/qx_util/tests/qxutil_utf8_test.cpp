/*
 * Exercises the UTF-8 helpers on single characters, prefixes, copies and capitals. A lead byte
 * gives the length of a character, decoding checks the bytes behind it, and the prefix and copy
 * functions cut only between whole characters. Capitals are written in place, so a letter changes
 * only where its capital takes as many bytes. A bad byte ends the work early or stays as it is.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_private/qx_util/qxutil_string.h"

// NUL, the continuation bytes and the leads 0xF8 and 0xFF give 0, so a loop that steps by this
// length has to stop at 0 or it would not advance.
TEST(Utf8Chars, CharLengthByLeadByte) {
    struct Case {
        uint8_t lead;
        uint8_t length;
    } cases[] = {{0x00, 0}, {'A', 1},  {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC2, 2}, {0xDF, 2},
                 {0xE2, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Qxutil_Utf8_CharLength(c.lead), c.length) << int(c.lead);
    }
}

// The code point joins the payload bits: E2 82 AC gives 2 << 12, 2 << 6 and 0x2C, together 0x20AC.
// An overlong form spends more bytes than its value needs, as E0 9F BF does for 0x7FF, which fits
// in two.
TEST(Utf8Chars, DecodeRefusesOverlongAndBrokenForms) {
    struct Case {
        const char* text;
        uint32_t code_point;
        uint8_t length;
    } cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xED\xA0\x80", 0xD800, 3},  // surrogates are not refused
        {"\xC0\x80", 0, 0},           // overlong NUL
        {"\xC1\xBF", 0, 0},           // overlong two-byte
        {"\xE0\x9F\xBF", 0, 0},       // overlong three-byte
        {"\xF0\x8F\xBF\xBF", 0, 0},   // overlong four-byte
        {"\xE2\x82", 0, 0},           // cut by the NUL
        {"\xC3\x28", 0, 0},           // second byte is no continuation byte
        {"\x80", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at 99 so that a refused text must write the length 0 itself.
        uint8_t length = 99;
        EXPECT_EQ(Qxutil_Utf8_DecodeCharWithLength(c.text, &length), c.code_point) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(Qxutil_Utf8_DecodeChar(c.text), c.code_point);
    }
    EXPECT_EQ(Qxutil_Utf8_DecodeChar(nullptr), 0u);
}

// Passing the flag reserves three bytes and one character for an ellipsis, but only if the text
// has to be cut. Three euro signs take 9 bytes; with limit 7, 4 bytes remain and hold one sign, so
// the length is 3. Without the flag the whole limit is usable.
TEST(Utf8Chars, PrefixLeavesRoomForEllipsisOnlyWhenCut) {
    struct Case {
        const char* text;
        uint32_t limit;
        uint32_t max_chars;
        bool with_flag;
        uint32_t length;
        bool truncated;
    } cases[] = {
        {"abcdef", 5, QXUTIL_UTF8_NO_CHAR_LIMIT, true, 2, true},
        {"abcdef", 5, QXUTIL_UTF8_NO_CHAR_LIMIT, false, 5, false},
        {"abc", 5, QXUTIL_UTF8_NO_CHAR_LIMIT, true, 3, false},  // whole text: no cut
        {"abcdef", 10, 4, true, 3, true},                       // stopped by the character limit
        {"abcdef", 10, 4, false, 4, false},
        {"a\xC3\xA9", 2, QXUTIL_UTF8_NO_CHAR_LIMIT, false, 1, false},  // never inside a character
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 7, QXUTIL_UTF8_NO_CHAR_LIMIT, true, 3, true},
        {"abcdef", 2, QXUTIL_UTF8_NO_CHAR_LIMIT, true, 0, false},  // no room for the ellipsis
        {"abcd", 3, QXUTIL_UTF8_NO_CHAR_LIMIT, true, 0, true},     // the ellipsis would take it all
        {"abc", 0, QXUTIL_UTF8_NO_CHAR_LIMIT, false, 0, false},
        {"abc", 5, 0, false, 0, false},
        {"ab\x80z", 9, QXUTIL_UTF8_NO_CHAR_LIMIT, false, 2, false},  // stops at a stray byte
    };
    for (const Case& c : cases) {
        // Holds the opposite of the expected value, so a row passes only if the function writes
        // the flag in both outcomes.
        bool truncated = !c.truncated;
        uint32_t n = Qxutil_Utf8_PrefixLength(c.text, c.limit, c.max_chars, c.with_flag ? &truncated : nullptr);
        EXPECT_EQ(n, c.length) << c.text << " limit " << c.limit;
        if (c.with_flag) {
            EXPECT_EQ(truncated, c.truncated) << c.text << " limit " << c.limit;
        }
    }
    EXPECT_EQ(Qxutil_Utf8_PrefixLength(nullptr, 5, 1, nullptr), 0u);
}

TEST(Utf8Chars, CopyNeverSplitsACharacter) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    // The literal is split because b is a hex digit and would be read as part of \xAC. The a, the
    // euro sign and the terminator need 1 + 3 + 1 bytes, so size 4 keeps only the a; the return
    // value counts the terminator.
    EXPECT_EQ(Qxutil_Utf8_CopyChars(out,
                                    "a\xE2\x82\xAC"
                                    "b",
                                    4),
              2u);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(Qxutil_Utf8_CopyChars(out,
                                    "a\xE2\x82\xAC"
                                    "b",
                                    8),
              6u);
    EXPECT_STREQ(out,
                 "a\xE2\x82\xAC"
                 "b");
    EXPECT_EQ(Qxutil_Utf8_CopyChars(out, "abc", 1), 1u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Qxutil_Utf8_CopyChars(out, "abc", 0), 0u);
    EXPECT_EQ(Qxutil_Utf8_CopyChars(nullptr, "abc", 4), 0u);
    EXPECT_EQ(Qxutil_Utf8_CopyChars(out, nullptr, 4), 0u);
}

// The function gets no length and overwrites the character it finds, so a capital of another size
// would shift or overrun the text behind it.
TEST(Utf8Case, CapitalsKeepTheEncodedLength) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"q", "Q"},
        {"Q", "Q"},
        {"1", "1"},
        {"\xC3\xBF", "\xC5\xB8"},          // ÿ → Ÿ: the lead byte changes
        {"\xC5\x80", "\xC4\xBF"},          // U+0140 → U+013F
        {"\xC7\x86", "\xC7\x85"},          // U+01C6 dž → U+01C5 Dž (title case)
        {"\xC7\x84", "\xC7\x85"},          // U+01C4 DŽ → U+01C5
        {"\xC7\x89", "\xC7\x88"},          // lj → Lj
        {"\xC7\xB3", "\xC7\xB2"},          // dz → Dz
        {"\xCF\x82", "\xCE\xA3"},          // final sigma → Σ
        {"\xD0\xB0", "\xD0\x90"},          // а → А
        {"\xD4\x81", "\xD4\x80"},          // U+0501 → U+0500
        {"\xE1\xBB\xB3", "\xE1\xBB\xB2"},  // U+1EF3 → U+1EF2
        {"\xE1\xBA\x9B", "\xE1\xBA\x9B"},  // U+1E9B stays
        {"\xC3\x9F", "\xC3\x9F"},          // ß has no capital of one character
        {"\xD4\xB1", "\xD4\xB1"},          // U+0531 Armenian stays
        {"\xC8\xBF", "\xC8\xBF"},          // U+023F's capital needs three bytes
        {"\xC3\x28", "\xC3\x28"},          // no continuation byte
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        Qxutil_Utf8_CharToUpper(text.data());
        EXPECT_EQ(text, c.out) << c.in;
    }
    Qxutil_Utf8_CharToUpper(nullptr);
}

TEST(Utf8Case, WholeTextStopsAtNulOrBadByteOrLength) {
    char text[] = "m\xC3\xA4rz \xD0\xBC\xD0\xB0\xD0\xB9";
    // The length counts bytes, not characters: the eight characters here take 12 bytes.
    Qxutil_Utf8_ToUpper(text, static_cast<uint16_t>(std::strlen(text)));
    EXPECT_STREQ(text, "M\xC3\x84RZ \xD0\x9C\xD0\x90\xD0\x99");
    char bad[] =
        "ab\x80"
        "cd";
    // Length 5 covers the entire text, so only the stray 0x80 can be what stops the change before
    // c.
    Qxutil_Utf8_ToUpper(bad, 5);
    EXPECT_STREQ(bad,
                 "AB\x80"
                 "cd");
    char part[] = "abcd";
    Qxutil_Utf8_ToUpper(part, 2);
    EXPECT_STREQ(part, "ABcd");
}
