#include "qx_private/qx_util/qx_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ValueCase {
    const char* text;
    const char* key;
    int32_t index;
    eQxStatus status;
    const char* value;  // expected copy when status is 0
};

TEST(JsonReader, GetValueTable) {
    const ValueCase cases[] = {
        // The first occurrence in the text wins, whatever its depth.
        {R"({"a":{"id":3},"id":5})", "id", 0, kqx_ok, "3"},
        {R"({"list":[1,"x\"y",[4,5],6]})", "list", 2, kqx_ok, "[4,5]"},
        {R"({"list":[1,"x\"y",[4,5],6]})", "list", 1, kqx_ok, "x\"y"},
        {R"({"list":[1,"x\"y",[4,5],6]})", "list", 3, kqx_ok, "6"},
        {R"({"list":[1,"x\"y",[4,5],6]})", "list", 4, kqx_json_index_past_end, nullptr},
        {R"({"list":[1,"x\"y",[4,5],6]})", "list", -1, kqx_ok, R"([1,"x\"y",[4,5],6])"},
        {R"({"list":[]})", "list", 0, kqx_json_index_past_end, nullptr},
        {R"({"n":5})", "n", 3, kqx_ok, "5"},  // an index on a value that is not an array
        // Text inside string values never counts as a member name.
        {R"({"note":"\"id\":9","id":5})", "id", 0, kqx_ok, "5"},
        {R"({"note":"\"id\":9"})", "id", 0, kqx_json_key_not_found, nullptr},
        // ...nor does the tail of a longer member name after an escaped quote.
        {R"({"a\"id":9,"id":5})", "id", 0, kqx_ok, "5"},
        {R"({"a":"id","id" :  "v"})", "id", 0, kqx_ok, "v"},
        // Brackets inside strings neither cut a value short nor shift an index.
        {R"({"a":["x]y",2]})", "a", 1, kqx_ok, "2"},
        {R"({"a":{"s":"}"},"b":1})", "a", -1, kqx_ok, R"({"s":"}"})"},
        {R"({"a":[{"s":"]["},7]})", "a", 1, kqx_ok, "7"},
        {R"({"a":[["]"],7]})", "a", 1, kqx_ok, "7"},
        {R"({"a":[{"s":"}"},7]})", "a", 1, kqx_ok, "7"},
        {R"({"a":[["[",1],7]})", "a", 1, kqx_ok, "7"},
        {R"({"a":"\\","b":2})", "b", 0, kqx_ok, "2"},  // an escaped backslash does not escape the quote
        // Literals and numbers.
        {R"({"v":12.50})", "v", 0, kqx_ok, "12.50"},
        {R"({"v":-3 })", "v", 0, kqx_ok, "-3"},
        {R"({"v":1.2.3})", "v", 0, kqx_ok, "1.2.3"},
        {R"({"v":1e5})", "v", 0, kqx_json_malformed, nullptr},
        {R"({"v":1.})", "v", 0, kqx_json_malformed, nullptr},
        {R"({"v":-})", "v", 0, kqx_json_malformed, nullptr},
        {R"({"v":true})", "v", 0, kqx_ok, "true"},
        {R"({"v":false,"w":1})", "v", 0, kqx_ok, "false"},
        {R"({"v":null})", "v", 0, kqx_ok, "null"},
        {R"({"v":nul})", "v", 0, kqx_json_malformed, nullptr},
        {R"({"v":truex})", "v", 0, kqx_json_malformed, nullptr},
        {R"({"v":})", "v", 0, kqx_json_malformed, nullptr},
        {R"({"v":)", "v", 0, kqx_json_malformed, nullptr},
        // Strings.
        {R"({"s":"a\nb\tc\/d"})", "s", 0, kqx_ok, "a\nb\tc/d"},
        {R"({"s":"\u00e9"})", "s", 0, kqx_ok, "\xC3\xA9"},
        {R"({"s":"\ud83d\ude00"})", "s", 0, kqx_ok, "\xF0\x9F\x98\x80"},
        {R"({"s":"\ud840\udc00"})", "s", 0, kqx_ok, "\xF0\xA0\x80\x80"},
        {R"({"s":"\ud83d"})", "s", 0, kqx_json_malformed, nullptr},
        {R"({"s":"\ud83dx"})", "s", 0, kqx_json_malformed, nullptr},
        {R"({"s":"\u12)", "s", 0, kqx_json_malformed, nullptr},
        {"{\"s\":\"a\\\x01\"}", "s", 0, kqx_json_malformed, nullptr},
        {"{\"s\":\"a\\\xC3\xA9\"}", "s", 0, kqx_json_malformed, nullptr},
        {R"({"s":"open)", "s", 0, kqx_json_malformed, nullptr},
        {R"({"s":"ends in \)", "s", 0, kqx_json_malformed, nullptr},
        // Keys.
        {R"({"a":1})", "b", 0, kqx_json_key_not_found, nullptr},
        {"", "a", 0, kqx_json_key_not_found, nullptr},
        {R"({"ab":1,"b":2})", "b", 0, kqx_ok, "2"},
        {R"("a" "b":1)", "b", 0, kqx_ok, "1"},
        {R"([1,2,3])", nullptr, 1, kqx_ok, "2"},
        {R"(  7)", nullptr, -1, kqx_ok, "7"},
        {"   ", nullptr, -1, kqx_json_malformed, nullptr},
        {R"({"a":[1 2]})", "a", 1, kqx_json_malformed, nullptr},
        {R"({"a":[1,)", "a", 1, kqx_json_malformed, nullptr},
        {R"({"a":[1,[2,)", "a", 2, kqx_json_malformed, nullptr},
    };
    for (const ValueCase& c : cases) {
        char dst[64];
        std::memset(dst, 'Z', sizeof(dst));
        const eQxStatus status = Qx_Json_GetValue(c.text, c.key, c.index, dst, sizeof(dst));
        EXPECT_EQ(status, c.status) << c.text << " key " << (c.key ? c.key : "(none)") << " index " << c.index;
        if (status == kqx_ok && c.status == kqx_ok) {
            EXPECT_STREQ(dst, c.value) << c.text;
        }
    }
}

TEST(JsonReader, DestinationRoom) {
    char dst[4];
    EXPECT_EQ(Qx_Json_GetValue(R"({"a":"abc"})", "a", 0, dst, 4), kqx_ok);
    EXPECT_EQ(Qx_Json_GetValue(R"({"a":"abcd"})", "a", 0, dst, 4), kqx_json_no_room);
    EXPECT_STREQ(dst, "abc");  // terminated where it stopped
    EXPECT_EQ(Qx_Json_GetValue(R"({"a":1234})", "a", 0, dst, 4), kqx_json_no_room);
    EXPECT_EQ(Qx_Json_GetValue(R"({"a":[1,2]})", "a", -1, dst, 4), kqx_json_no_room);
    EXPECT_EQ(Qx_Json_GetValue(R"({"a":"\u20ac"})", "a", 0, dst, 4), kqx_ok);
    EXPECT_STREQ(dst, "\xE2\x82\xAC");
    EXPECT_EQ(Qx_Json_GetValue(R"({"a":"x\u20ac"})", "a", 0, dst, 4), kqx_json_no_room);
    EXPECT_STREQ(dst, "x");
    // A null destination tests presence: the key's absence still wins.
    EXPECT_EQ(Qx_Json_GetValue(R"({"a":1})", "a", 0, nullptr, 0), kqx_json_no_room);
    EXPECT_EQ(Qx_Json_GetValue(R"({"a":1})", "b", 0, nullptr, 0), kqx_json_key_not_found);
    const char* start = nullptr;
    EXPECT_EQ(Qx_Json_FindKey(R"({"a":1})", "a", 0, nullptr), kqx_json_no_room);
    EXPECT_EQ(Qx_Json_FindKey(nullptr, "a", 0, &start), kqx_json_malformed);
}

TEST(JsonReader, SpanAndExtractLengths) {
    const char* text = R"({"s":"a\"b", "n": 42 , "o":{"x":[1]}})";
    const char* start = nullptr;
    int32_t length = 0;
    ASSERT_EQ(Qx_Json_GetValueSpan(text, "s", 0, &start, &length), kqx_ok);
    EXPECT_EQ(std::string(start, length), R"("a\"b")");
    ASSERT_EQ(Qx_Json_GetValueSpan(text, "n", 0, &start, &length), kqx_ok);
    EXPECT_EQ(std::string(start, length), "42");
    ASSERT_EQ(Qx_Json_GetValueSpan(text, "o", 0, &start, &length), kqx_ok);
    EXPECT_EQ(std::string(start, length), R"({"x":[1]})");

    char dst[16];
    int32_t written = -1;
    ASSERT_EQ(Qx_Json_ExtractValue(R"("\u00e9x")", &length, dst, sizeof(dst), &written), kqx_ok);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(written, 3);
}

TEST(JsonReader, UnescapeReportsCharactersUsed) {
    struct Case {
        const char* text;
        bool escaped;
        int32_t used;
        uint32_t code_point;
    };
    const Case cases[] = {
        {"n", true, 1, 10},       {"b", true, 1, 8},       {"\"", true, 1, '"'},
        {"u0041", true, 5, 0x41}, {"u00zz", true, 5, 0},   {"ud83d\\ude00", true, 11, 0x1F600},
        {"ud83d", true, -2, 0},   {"u12", true, -2, 0},    {"", true, -2, 0},
        {"\x1e", true, -2, 0},    {"\x1f", true, 1, 0x1F}, {"x", false, 1, 'x'},
    };
    for (const Case& c : cases) {
        uint32_t code_point = 0;
        EXPECT_EQ(Qx_Json_Unescape(c.text, c.escaped, &code_point), c.used) << c.text;
        if (c.used > 0) {
            EXPECT_EQ(code_point, c.code_point) << c.text;
        }
    }
}

TEST(JsonReader, GetKeyAtNamesOuterMembers) {
    const char* text = R"({"a":{"x":1},"b":[{"y":2}],"c\"d":"e:f"})";
    struct Case {
        int32_t n;
        eQxStatus status;
        const char* name;
    };
    const Case cases[] = {
        {0, kqx_ok, "a"},
        {1, kqx_ok, "b"},
        {2, kqx_ok, "c\\\"d"},  // raw, not unescaped
        {3, kqx_json_index_past_end, nullptr},
    };
    for (const Case& c : cases) {
        char dst[16];
        EXPECT_EQ(Qx_Json_GetKeyAt(text, c.n, dst, sizeof(dst)), c.status) << c.n;
        if (c.status == kqx_ok) {
            EXPECT_STREQ(dst, c.name);
        }
    }
    char small[3];
    EXPECT_EQ(Qx_Json_GetKeyAt(R"({"abcdef":1})", 0, small, sizeof(small)), kqx_json_no_room);
    EXPECT_STREQ(small, "ab");
    char dst[8];
    EXPECT_EQ(Qx_Json_GetKeyAt(R"({:1})", 0, dst, sizeof(dst)), kqx_json_malformed);
    EXPECT_EQ(Qx_Json_GetKeyAt(R"(}{"a":1})", 0, dst, sizeof(dst)), kqx_json_malformed);
    EXPECT_EQ(Qx_Json_GetKeyAt(R"({"a)", 0, dst, sizeof(dst)), kqx_json_malformed);
}

// Every prefix of a message is read from an allocation of exactly its size, so a
// read past the terminator shows up under the address sanitizer.
TEST(JsonReader, TruncatedTextsStayInsideTheirBuffer) {
    const std::string full = R"({"a":{"id":3},"list":[1,"x\"y\ud83d\ude00",[4,{"q":"]"}],6],"t":true,"n":-1.5})";
    const char* keys[] = {"id", "list", "t", "n", "q", nullptr};
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        std::vector<char> text(full.begin(), full.begin() + cut);
        text.push_back('\0');
        for (const char* key : keys) {
            for (int32_t index = -1; index < 5; ++index) {
                char dst[64];
                const eQxStatus status = Qx_Json_GetValue(text.data(), key, index, dst, sizeof(dst));
                EXPECT_LE(status, 0);
                EXPECT_GE(status, -4);
            }
        }
        char name[8];
        for (int32_t n = 0; n < 6; ++n) {
            Qx_Json_GetKeyAt(text.data(), n, name, sizeof(name));
        }
    }
}

// ---------------------------------------------------------------------------
// Streaming array walk

struct Source {
    std::string data;
    size_t pos = 0;
};

int32_t ReadSource(char* dst, int32_t room, void* user) {
    Source* s = static_cast<Source*>(user);
    const size_t n = std::min(static_cast<size_t>(room), s->data.size() - s->pos);
    std::memcpy(dst, s->data.data() + s->pos, n);
    s->pos += n;
    return static_cast<int32_t>(n);
}

struct Collected {
    std::vector<std::string> items;
    size_t stop_after = SIZE_MAX;
};

bool Collect(char* element, void* ctx) {
    Collected* c = static_cast<Collected*>(ctx);
    c->items.emplace_back(element);
    return c->items.size() < c->stop_after;
}

TEST(JsonArrayWalk, WalksAnArrayLongerThanItsWindow) {
    std::string array = "[";
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "file_" + std::to_string(i * 37) + (i % 3 == 0 ? "\\u00e9" : "");
        array += (i ? ", \"" : "\"") + name + "\"";
        expected.push_back("file_" + std::to_string(i * 37) + (i % 3 == 0 ? "\xC3\xA9" : ""));
    }
    array += ",12345678]";
    expected.push_back("12345678");

    Source source{R"({"delete":)" + array + "}"};
    constexpr int32_t kWindow = 40;
    char buf[kWindow + 1];
    const int32_t filled = ReadSource(buf, kWindow, &source);
    buf[filled] = '\0';
    const char* first = nullptr;
    ASSERT_EQ(Qx_Json_FindKey(buf, "delete", 0, &first), kqx_ok);

    char element[32];
    Collected got;
    EXPECT_EQ(Qx_Json_ForEachElement(buf, kWindow, filled, element, sizeof(element), static_cast<int32_t>(first - buf),
                                     ReadSource, &source, Collect, &got),
              kqx_ok);
    EXPECT_EQ(got.items, expected);
}

TEST(JsonArrayWalk, StopsAndFailsAsAsked) {
    char element[16];
    {
        Source source{R"(["a","b","c"])"};
        char buf[64];
        Collected got;
        got.stop_after = 2;
        EXPECT_EQ(Qx_Json_ForEachElement(buf, 63, 0, element, sizeof(element), 1, ReadSource, &source, Collect, &got),
                  kqx_ok);
        EXPECT_EQ(got.items.size(), 2u);
    }
    {
        // An element bigger than half the window can never come into it.
        Source source{R"(["short","a_very_long_element_name"])"};
        char buf[17];
        Collected got;
        EXPECT_EQ(Qx_Json_ForEachElement(buf, 16, 0, element, sizeof(element), 1, ReadSource, &source, Collect, &got),
                  kqx_json_malformed);
    }
    {
        Source source{R"(["a","b")"};  // the data ends before "]"
        char buf[64];
        Collected got;
        EXPECT_EQ(Qx_Json_ForEachElement(buf, 63, 0, element, sizeof(element), 1, ReadSource, &source, Collect, &got),
                  kqx_json_malformed);
    }
    {
        Source source{R"(["this element is too long"])"};
        char buf[64];
        Collected got;
        EXPECT_EQ(Qx_Json_ForEachElement(buf, 63, 0, element, sizeof(element), 1, ReadSource, &source, Collect, &got),
                  kqx_json_no_room);
    }
}

// ---------------------------------------------------------------------------
// Writer

TEST(JsonWriter, BuildsAMessage) {
    char buf[256] = "";
    EXPECT_EQ(Qx_Json_OpenObject(buf, sizeof(buf), nullptr, false), 1u);
    Qx_Json_WriteRaw(buf, sizeof(buf), "jsonrpc", "\"2.0\"", false);
    Qx_Json_WriteInt(buf, sizeof(buf), "id", -3, true);
    Qx_Json_WriteUint(buf, sizeof(buf), "u", 4000000000u, true);
    Qx_Json_WriteDouble(buf, sizeof(buf), "d", true, 0.5);
    Qx_Json_WriteDouble(buf, sizeof(buf), "nan", true, NAN);
    Qx_Json_WriteBool(buf, sizeof(buf), "b", false, true);
    Qx_Json_OpenArray(buf, sizeof(buf), "arr", true);
    Qx_Json_WriteArrayString(buf, sizeof(buf), "x", false);
    Qx_Json_WriteArrayString(buf, sizeof(buf), "y\"", true);
    Qx_Json_CloseArray(buf, sizeof(buf));
    Qx_Json_OpenObject(buf, sizeof(buf), "o", true);
    Qx_Json_WriteString(buf, sizeof(buf), "s", "tab\there\x1f", false);
    Qx_Json_CloseObject(buf, sizeof(buf));
    Qx_Json_CloseObject(buf, sizeof(buf));
    EXPECT_STREQ(buf,
                 "{\"jsonrpc\":\"2.0\",\"id\":-3,\"u\":4000000000,\"d\":0.5,\"nan\":null,\"b\":false,"
                 "\"arr\":[\"x\",\"y\\\"\"],\"o\":{\"s\":\"tab\\there\\u001f\"}}");

    char value[32];
    EXPECT_EQ(Qx_Json_GetValue(buf, "s", 0, value, sizeof(value)), kqx_ok);
    EXPECT_STREQ(value, "tab\there\x1f");
    EXPECT_EQ(Qx_Json_GetValue(buf, "arr", 1, value, sizeof(value)), kqx_ok);
    EXPECT_STREQ(value, "y\"");
}

TEST(JsonWriter, NoRoomLeavesTheTextUnchanged) {
    char buf[10] = "{\"a\":1";
    EXPECT_EQ(Qx_Json_WriteInt(buf, sizeof(buf), "bb", 7, true), 0u);
    EXPECT_STREQ(buf, "{\"a\":1");

    struct Case {
        const char* name;
        uint32_t (*write)(char*, uint32_t);
        uint32_t needed;  // characters appended
    };
    const Case cases[] = {
        {"OpenObject", [](char* b, uint32_t s) { return Qx_Json_OpenObject(b, s, "params", true); }, 11},
        {"OpenArray", [](char* b, uint32_t s) { return Qx_Json_OpenArray(b, s, "k", false); }, 5},
        {"CloseObject", [](char* b, uint32_t s) { return Qx_Json_CloseObject(b, s); }, 1},
        {"WriteString", [](char* b, uint32_t s) { return Qx_Json_WriteString(b, s, "k", "a\"b", false); }, 10},
        {"WriteEscaped", [](char* b, uint32_t s) { return Qx_Json_WriteEscaped(b, s, "\n\x01"); }, 8},
        {"WriteBool", [](char* b, uint32_t s) { return Qx_Json_WriteBool(b, s, "k", true, true); }, 9},
        {"Timestamp", [](char* b, uint32_t s) { return Qxutil_Json_WriteTimestamp(b, s, "t", 0, true, false); }, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.write(nullptr, 0), c.needed) << c.name;
        std::vector<char> exact(c.needed + 1, 'Z');
        exact[0] = '\0';
        EXPECT_EQ(c.write(exact.data(), static_cast<uint32_t>(exact.size())), c.needed) << c.name;
        std::vector<char> short_by_one(c.needed, 'Z');
        short_by_one[0] = '\0';
        EXPECT_EQ(c.write(short_by_one.data(), static_cast<uint32_t>(short_by_one.size())), 0u) << c.name;
        EXPECT_EQ(short_by_one[0], '\0') << c.name;
    }

    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(Qx_Json_CloseObject(unterminated, sizeof(unterminated)), 0u);
}

TEST(JsonWriter, KeysAreEscapedLikeValues) {
    char buf[64] = "";
    EXPECT_EQ(Qx_Json_WriteInt(nullptr, 0, "a\"b", 1, false), 8u);
    EXPECT_EQ(Qx_Json_WriteInt(buf, sizeof(buf), "a\"b", 1, false), 8u);
    EXPECT_STREQ(buf, "\"a\\\"b\":1");
    buf[0] = '\0';
    EXPECT_EQ(Qx_Json_OpenObject(nullptr, 0, "x\\", false), 7u);
    EXPECT_EQ(Qx_Json_OpenObject(buf, sizeof(buf), "x\\", false), 7u);
    EXPECT_STREQ(buf, "\"x\\\\\":{");
    buf[0] = '\0';
    EXPECT_EQ(Qx_Json_OpenArray(nullptr, 0, "q\"", false), 7u);
    EXPECT_EQ(Qx_Json_OpenArray(buf, sizeof(buf), "q\"", false), 7u);
    EXPECT_STREQ(buf, "\"q\\\"\":[");
}

TEST(JsonWriter, TimestampUsesTheIsoTime) {
    char buf[64] = "{";
    EXPECT_EQ(Qxutil_Json_WriteTimestamp(buf, sizeof(buf), "time", 0, true, false), 33u);
    EXPECT_STREQ(buf, "{\"time\":\"2070-01-01T00:00:00.000Z\"");
}

TEST(JsonWriter, CutStringStaysValidJson) {
    struct Case {
        const char* text;
        uint32_t size;
        const char* out;
    };
    const Case cases[] = {
        {"abcdefgh", 8, "\"abcde\""},
        {"abcd\"efgh", 8, "\"abcd\""},  // the escape of the quote has no room: dropped whole
        {"abc\"efgh", 8, "\"abc\\\"\""},
        {"ab\x01zzzzzz", 10, "\"ab\""},   // \u0001 needs six characters
        {"ab\xE2\x82\xAC", 7, "\"ab\""},  // a UTF-8 sequence is never split
        {"ab\xE2\x82\xAC", 8, "\"ab\xE2\x82\xAC\""},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.size, 'Z');
        buf[0] = '\0';
        const uint32_t result = Qx_Json_WriteArrayStringCut(buf.data(), c.size, c.text, false);
        EXPECT_STREQ(buf.data(), c.out) << c.text;
        EXPECT_EQ(result, std::strlen(c.out)) << c.text;
        char back[16];
        EXPECT_EQ(Qx_Json_GetValue(buf.data(), nullptr, -1, back, sizeof(back)), kqx_ok) << c.text;
    }
    char tiny[3] = "";
    EXPECT_EQ(Qx_Json_WriteArrayStringCut(tiny, sizeof(tiny), "abc", true), 0u);
    EXPECT_STREQ(tiny, "");
}

TEST(JsonWriter, EscapeStringWritesAndMeasures) {
    EXPECT_EQ(Qx_Json_EscapeString(nullptr, 0, "a\"\x02", true), 11u);
    char out[16];
    EXPECT_EQ(Qx_Json_EscapeString(out, sizeof(out), "a\"\x02", true), 11u);
    EXPECT_STREQ(out, "\"a\\\"\\u0002\"");
    char small[3];
    EXPECT_EQ(Qx_Json_EscapeString(small, sizeof(small), "ab\"c", false), 2u);
    EXPECT_STREQ(small, "ab");
}

}  // namespace

namespace {

// Message parts of the log lines Qx_Json_PrintLong printed ("[D][time][] " cut off).
std::vector<std::string> PrintedPieces(const std::string& text) {
    testing::internal::CaptureStdout();
    Qx_Json_PrintLong(text.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> pieces;
    size_t pos = 0;
    while ((pos = out.find("] ", pos)) != std::string::npos) {
        size_t end = out.find("\r\n", pos);
        // Every line ends by resetting the colour.
        const size_t reset = out.rfind("\x1b[0m", end);
        if (reset != std::string::npos && reset > pos) {
            end = reset;
        }
        pieces.push_back(out.substr(pos + 2, end - pos - 2));
        pos = end;
    }
    return pieces;
}

TEST(JsonPrintLong, OnePiecePerCommaOrBracketIndentedByDepth) {
    const std::vector<std::string> pieces = PrintedPieces(R"({"a":1,"b":[2,3]})");
    const std::vector<std::string> expected = {"{", " \"a\":1,", " \"b\":[", "  2,", "  3", " ]", "}"};
    EXPECT_EQ(pieces, expected);

    const std::string long_value(1000, 'x');
    for (const std::string& piece : PrintedPieces("{\"k\":\"" + long_value + "\"}")) {
        EXPECT_LE(piece.size(), 198u);
    }
}

}  // namespace
