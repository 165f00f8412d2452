#include "qx_private/qx_util/qx_field_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_util/qx_smo.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(tQxSmo* root) {
    uint32_t size = 0;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR(root, nullptr, &size), QX_SMO_SUCCESS);
    Bytes out(size);
    EXPECT_EQ(Qx_Smo_Serialize_CBOR(root, reinterpret_cast<char*>(out.data()), &size), QX_SMO_SUCCESS);
    Qx_Smo_Delete(root);
    return out;
}

// n maps nested by key "k", the innermost holding v: 1.
Bytes Nested(int n) {
    Bytes out;
    for (int i = 0; i < n - 1; ++i) {
        out.insert(out.end(), {0xA1, 0x61, 'k'});
    }
    out.insert(out.end(), {0xA1, 0x61, 'v', 0x01});
    return out;
}

std::string Read(const Bytes& data, const char* key, int32_t index, eQxStatus* status, int32_t size = 64) {
    std::vector<char> dst(size > 0 ? size : 1, 'Z');
    int32_t written = -1;
    *status = Qx_Cbor_ReadField(reinterpret_cast<const char*>(data.data()), static_cast<int32_t>(data.size()), key,
                                index, size > 0 ? dst.data() : nullptr, size, &written);
    if (*status != kqx_ok) {
        EXPECT_EQ(written, 0);
        return std::string();
    }
    return std::string(dst.data(), static_cast<size_t>(written));
}

TEST(CborReadField, FindsValuesAtAnyDepth) {
    const Bytes params = Encode(Qx_Smo_Build(nullptr, "{params={id=i}}", 7));
    const Bytes mixed = Encode(Qx_Smo_Build(nullptr, "{a=[] b=i}", 1));
    const Bytes list = Encode(Qx_Smo_Build(nullptr, "{x=s list=[i s {q=T} [ii] f]}", "id", -12, "two", 3, 4, 1.5));
    const Bytes values = Encode(Qx_Smo_Build(nullptr, "{a=s id=i t=T u=U d=f raw=b}", "id", 9, 0.25, "\x01\x02", 2));
    struct Case {
        const char* name;
        const Bytes* data;
        const char* key;
        int32_t index;
        eQxStatus status;
        std::string value;
    };
    const Case cases[] = {
        {"nested member", &params, "id", 0, kqx_ok, "7"},
        {"map as its encoding", &params, "params", -1, kqx_ok, std::string("\xA1\x62id\x07", 5)},
        {"map with index 0", &params, "params", 0, kqx_ok, std::string("\xA1\x62id\x07", 5)},
        {"map with index 1", &params, "params", 1, kqx_json_index_past_end, ""},
        {"after an empty array", &mixed, "b", 0, kqx_ok, "1"},
        {"empty array whole", &mixed, "a", -1, kqx_ok, "\x80"},
        {"empty array element", &mixed, "a", 0, kqx_json_index_past_end, ""},
        {"element 0", &list, "list", 0, kqx_ok, "-12"},
        {"element 1", &list, "list", 1, kqx_ok, "two"},
        {"map element", &list, "list", 2, kqx_ok, std::string("\xA1\x61q\xF5", 4)},
        {"array element", &list, "list", 3, kqx_ok, "\x82\x03\x04"},
        {"double element", &list, "list", 4, kqx_ok, "1.500000"},
        {"past the end", &list, "list", 5, kqx_json_index_past_end, ""},
        {"a key inside an element", &list, "q", 0, kqx_ok, "true"},
        {"a value equal to the key is no key", &values, "id", 0, kqx_ok, "9"},
        {"scalar with index 1", &values, "id", 1, kqx_json_index_past_end, ""},
        {"true", &values, "t", 0, kqx_ok, "true"},
        {"undefined", &values, "u", 0, kqx_ok, "undefined"},
        {"double", &values, "d", 0, kqx_ok, "0.250000"},
        {"bytes", &values, "raw", 0, kqx_ok, "\x01\x02"},
        {"missing", &values, "nope", 0, kqx_json_key_not_found, ""},
        {"no key: first item", &list, nullptr, -1, kqx_ok, std::string(list.begin(), list.end())},
    };
    for (const Case& c : cases) {
        eQxStatus status;
        const std::string got = Read(*c.data, c.key, c.index, &status);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(got, c.value) << c.name;
    }
}

TEST(CborReadField, CopiedContainersReadAgain) {
    const Bytes message = Encode(Qx_Smo_Build(nullptr, "{method=s params={list=[ii]}}", "m", 5, 6));
    eQxStatus status;
    const std::string params = Read(message, "params", -1, &status);
    ASSERT_EQ(status, kqx_ok);
    const Bytes inner(params.begin(), params.end());
    EXPECT_EQ(Read(inner, "list", 1, &status), "6");
    EXPECT_EQ(status, kqx_ok);
}

TEST(CborReadField, MalformedAndHostileMessages) {
    struct Case {
        const char* name;
        Bytes data;
        const char* key;
        eQxStatus status;
    };
    const Case cases[] = {
        {"empty", {}, "a", kqx_json_key_not_found},
        {"nested 8 deep", Nested(8), "v", kqx_ok},
        {"nested 9 deep", Nested(9), "v", kqx_json_not_terminated},
        {"empty map 9 deep",
         [] {
             Bytes b = Nested(9);
             b.resize(b.size() - 4);
             b.push_back(0xA0);
             return b;
         }(),
         "v", kqx_json_not_terminated},
        {"tag", {0xA1, 0x61, 'a', 0xC1, 0x00}, "a", kqx_json_not_terminated},
        {"indefinite", {0xBF, 0x61, 'a', 0x01, 0xFF}, "a", kqx_json_not_terminated},
        {"half float", {0xA1, 0x61, 'a', 0xF9, 0x3C, 0x00}, "a", kqx_json_not_terminated},
        {"truncated text", {0xA1, 0x63, 'a', 'b'}, "ab", kqx_json_not_terminated},
        {"ends after the key", {0xA1, 0x61, 'a'}, "a", kqx_json_not_terminated},
        {"ends inside a copied map", {0xA1, 0x61, 'a', 0xA2, 0x61, 'b', 0x01}, "a", kqx_json_not_terminated},
        {"ends inside the walked array", {0xA1, 0x61, 'a', 0x83}, "a", kqx_json_not_terminated},
        {"huge declared map", {0xBA, 0xFF, 0xFF, 0xFF, 0xFF, 0x61, 'x', 0x01}, "y", kqx_json_not_terminated},
        {"key at a value position only", {0xA1, 0x61, 'x', 0x61, 'a'}, "a", kqx_json_key_not_found},
    };
    for (const Case& c : cases) {
        eQxStatus status;
        Read(c.data, c.key, 0, &status);
        EXPECT_EQ(status, c.status) << c.name;
    }
}

TEST(CborReadField, DestinationRoom) {
    const Bytes message = Encode(Qx_Smo_Build(nullptr, "{s=s}", "abc"));
    eQxStatus status;
    EXPECT_EQ(Read(message, "s", 0, &status, 4), "abc");
    EXPECT_EQ(status, kqx_ok);
    Read(message, "s", 0, &status, 3);
    EXPECT_EQ(status, kqx_json_no_room);
    Read(message, "s", 0, &status, 0);
    EXPECT_EQ(status, kqx_json_no_room);
    Read(message, "missing", 0, &status, 0);
    EXPECT_EQ(status, kqx_json_key_not_found);
}

// Every prefix of a message from an allocation of exactly its size: a read past
// the end shows up under the address sanitizer.
TEST(CborReadField, TruncatedMessagesStayInsideTheirBuffer) {
    const Bytes full = Encode(Qx_Smo_Build(nullptr, "{jsonrpc=s id=I params={list=[i s f {q=N}] blob=b}}", "2.0",
                                           static_cast<int64_t>(1) << 40, 1, "text", 2.5, "\x00\x01\x02", 3));
    const char* keys[] = {"id", "params", "list", "q", "blob", "none", nullptr};
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        const Bytes prefix(full.begin(), full.begin() + cut);
        for (const char* key : keys) {
            for (int32_t index = -1; index < 5; ++index) {
                eQxStatus status;
                Read(prefix, key, index, &status);
                EXPECT_LE(status, 0);
                EXPECT_GE(status, -5);
            }
        }
    }
}

TEST(JsonReadField, ChecksTheTerminatorAtLength) {
    const char text[] = R"({"params":{"id":7},"list":[1,2]})";
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    char dst[32];
    int32_t written = -1;
    EXPECT_EQ(Qx_Json_ReadField(text, length, "id", 0, dst, sizeof(dst), &written), kqx_ok);
    EXPECT_STREQ(dst, "7");
    EXPECT_EQ(written, 1);
    EXPECT_EQ(Qx_Json_ReadField(text, length, "list", 1, dst, sizeof(dst), &written), kqx_ok);
    EXPECT_STREQ(dst, "2");
    EXPECT_EQ(Qx_Json_ReadField(text, length - 1, "id", 0, dst, sizeof(dst), &written), kqx_json_not_terminated);
    EXPECT_EQ(Qx_Json_ReadField(text, -1, "id", 0, dst, sizeof(dst), &written), kqx_json_not_terminated);
    EXPECT_EQ(Qx_Json_ReadField(text, length, "id", 0, nullptr, 0, &written), kqx_json_no_room);
    EXPECT_EQ(Qx_Json_ReadField(text, length, "nope", 0, dst, sizeof(dst), &written), kqx_json_key_not_found);
}

TEST(FieldReader, CellsSwitchTheSerialization) {
    const tQxFieldReaderFn* reader = &kQxJsonFieldReader;
    const char json[] = R"({"id":5})";
    char dst[8];
    int32_t written = 0;
    EXPECT_EQ((*reader)(json, 8, "id", 0, dst, sizeof(dst), &written), kqx_ok);
    EXPECT_STREQ(dst, "5");

    reader = &kQxCborFieldReader;
    const uint8_t cbor[] = {0xA1, 0x62, 'i', 'd', 0x05};
    EXPECT_EQ((*reader)(reinterpret_cast<const char*>(cbor), sizeof(cbor), "id", 0, dst, sizeof(dst), &written),
              kqx_ok);
    EXPECT_STREQ(dst, "5");
}

}  // namespace
