#include "qx_private/qx_util/qxutil_base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct DecodeCase {
    const char* text;
    const char* expected;  // nullptr: refused (0 bytes)
};

TEST(Base64DecodeInPlace, StrictFormTable) {
    const DecodeCase cases[] = {
        {"TWFu", "Man"},       {"TQ==", "M"},         {"TWE=", "Ma"},
        {"TWFuTWE=", "ManMa"}, {"TQ==TWFu", nullptr},  // padding only in the last group
        {"TWF", nullptr},                              // not a multiple of 4
        {"TW=u", nullptr},                             // padding followed by data
        {"T===", nullptr},     {"TW u", nullptr},      // the decoder would skip a space; the stored form has none
        {"TWF\n", nullptr},    {"TW*u", nullptr},     {"", nullptr},
    };
    for (const DecodeCase& c : cases) {
        std::string buf = c.text;
        size_t n = Qxutil_Base64_DecodeInPlace(&buf[0], buf.size());
        if (c.expected == nullptr) {
            EXPECT_EQ(n, 0u) << c.text;
        } else {
            ASSERT_EQ(n, strlen(c.expected)) << c.text;
            EXPECT_EQ(buf.substr(0, n), c.expected) << c.text;
        }
    }
}

TEST(Base64DecodeInPlace, LongTextAcrossChunksKeepsBytesAndTail) {
    // Long enough that decoding runs in several pieces; every byte value occurs.
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    std::vector<char> text(2000, 'Q');
    size_t appended = 0;
    ASSERT_EQ(Qxutil_Base64_EncodeAppend(text.data(), text.size(), text.data(), &appended, data.data(), data.size()),
              0);
    ASSERT_EQ(appended, 1336u);
    size_t n = Qxutil_Base64_DecodeInPlace(text.data(), appended);
    ASSERT_EQ(n, data.size());
    EXPECT_EQ(memcmp(text.data(), data.data(), n), 0);
    // Behind the decoded bytes the text is left as it was.
    EXPECT_EQ(text[appended - 1], '=');
}

// Encodes data in the given piece sizes, each appended to the text so far.
static std::string prv_append_in_pieces(const std::string& data, const std::vector<size_t>& pieces) {
    std::vector<char> buf(256, '\0');
    char* end = buf.data();
    size_t at = 0;
    for (size_t piece : pieces) {
        size_t appended = 0;
        int32_t rc = Qxutil_Base64_EncodeAppend(buf.data(), buf.size(), end, &appended,
                                                reinterpret_cast<const uint8_t*>(data.data()) + at, piece);
        EXPECT_EQ(rc, 0);
        end += appended;
        at += piece;
    }
    return std::string(buf.data(), static_cast<size_t>(end - buf.data()));
}

TEST(Base64EncodeAppend, PiecesGiveTheOneShotText) {
    const std::string data = "any carnal pleasure.";
    const std::string whole = prv_append_in_pieces(data, {data.size()});
    EXPECT_EQ(whole, "YW55IGNhcm5hbCBwbGVhc3VyZS4=");
    const std::vector<std::vector<size_t>> splits = {
        {1, 2}, {1, 1, 1}, {2, 1}, {1, 19}, {2, 18}, {4, 4, 4, 4, 4}, {5, 0, 15}, {1, 1, 1, 1, 16}, {19, 1},
    };
    for (const auto& split : splits) {
        size_t total = 0;
        for (size_t s : split) {
            total += s;
        }
        std::string expected = prv_append_in_pieces(data.substr(0, total), {total});
        EXPECT_EQ(prv_append_in_pieces(data.substr(0, total), split), expected) << "first piece " << split[0];
    }
    EXPECT_EQ(prv_append_in_pieces("Man", {1, 2}), "TWFu");
}

TEST(Base64EncodeAppend, NoRoomGivesStatusAndLeavesTextAlone) {
    char buf[8] = "TQ==";
    size_t appended = 99;
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    // 6 bytes need 8 characters behind the text end; only 4 are there.
    EXPECT_EQ(Qxutil_Base64_EncodeAppend(buf, sizeof(buf), buf + 4, &appended, data, sizeof(data)),
              QXUTIL_BASE64_ERR_NO_ROOM);
    EXPECT_EQ(appended, 0u);
    EXPECT_STREQ(buf, "TQ==");
    // Exactly the characters and no terminator is enough room.
    char exact[4];
    EXPECT_EQ(Qxutil_Base64_EncodeAppend(exact, sizeof(exact), exact, &appended, data, 3), 0);
    EXPECT_EQ(appended, 4u);
    EXPECT_EQ(memcmp(exact, "AQID", 4), 0);
    // A text end outside the buffer is refused rather than written through.
    char wide[16] = "";
    EXPECT_EQ(Qxutil_Base64_EncodeAppend(wide, 8, wide + 9, &appended, data, 1), QXUTIL_BASE64_ERR_NO_ROOM);
    EXPECT_EQ(wide[9], '\0');
}

TEST(Base64EncodeAppend, BrokenPaddedGroupIsTheDecodersError) {
    char buf[16] = "T*==";
    size_t appended = 0;
    const uint8_t data[1] = {'a'};
    EXPECT_EQ(Qxutil_Base64_EncodeAppend(buf, sizeof(buf), buf + 4, &appended, data, 1),
              QXUTIL_BASE64_ERR_INVALID_CHARACTER);
}

}  // namespace
