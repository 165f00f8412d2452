#include "qx_private/qx_util/qx_smo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Counts live allocations and can refuse the n-th one, so every failure path can
// be checked for leaks.
struct CountingAllocator {
    tQxSmoAllocator base;
    int live = 0;
    int calls = 0;
    int fail_at = -1;  // call number (from 0) that fails; -1 never
};

void* CountingAlloc(tQxSmoAllocator* a, size_t size)
{
    CountingAllocator* c = reinterpret_cast<CountingAllocator*>(a);
    if (c->calls++ == c->fail_at) {
        return nullptr;
    }
    ++c->live;
    return std::malloc(size);
}

void CountingFree(tQxSmoAllocator* a, void* p)
{
    --reinterpret_cast<CountingAllocator*>(a)->live;
    std::free(p);
}

CountingAllocator MakeCounting(int fail_at = -1)
{
    CountingAllocator c;
    c.base.alloc = CountingAlloc;
    c.base.free = CountingFree;
    c.fail_at = fail_at;
    return c;
}

Bytes Serialize(const tQxSmo* root)
{
    uint32_t size = 0;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR(root, nullptr, &size), QX_SMO_SUCCESS);
    Bytes out(size);
    uint32_t room = size;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR(root, reinterpret_cast<char*>(out.data()), &room), QX_SMO_SUCCESS);
    EXPECT_EQ(room, size);
    return out;
}

// Writes one item with fn, measuring first; the measure must match the bytes.
template <typename Fn>
Bytes WriteItem(Fn fn)
{
    uint32_t measured = 0;
    char* none = nullptr;
    EXPECT_EQ(fn(&none, &measured), QX_SMO_SUCCESS);
    std::vector<char> buf(measured + 4);
    char* cursor = buf.data();
    uint32_t available = static_cast<uint32_t>(buf.size());
    EXPECT_EQ(fn(&cursor, &available), QX_SMO_SUCCESS);
    const uint32_t used = static_cast<uint32_t>(cursor - buf.data());
    EXPECT_EQ(used, measured);
    EXPECT_EQ(available, buf.size() - used);
    return Bytes(buf.begin(), buf.begin() + used);
}

TEST(SmoCborWriter, IntegerHeadsAreShortestBigEndian)
{
    struct Case {
        int64_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {23, {0x17}},
        {24, {0x18, 0x18}},
        {255, {0x18, 0xFF}},
        {256, {0x19, 0x01, 0x00}},
        {65536, {0x1A, 0x00, 0x01, 0x00, 0x00}},
        {4294967296LL, {0x1B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {-1, {0x20}},
        {-24, {0x37}},
        {-25, {0x38, 0x18}},
        {std::numeric_limits<int64_t>::min(), {0x3B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteItem([&](char** cur, uint32_t* av) { return Qx_Smo_Serialize_CBOR_Integer(cur, av, c.value); }),
                  c.bytes)
            << c.value;
    }
}

TEST(SmoCborWriter, OtherItemsTable)
{
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Double(c, a, 1.5); }),
              (Bytes{0xFB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_String(c, a, "ab", 0); }),
              (Bytes{0x62, 'a', 'b'}));
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Bytes(c, a, "\x01\x02", 2); }),
              (Bytes{0x42, 0x01, 0x02}));
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Object(c, a, 1); }), (Bytes{0xA1}));
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Array(c, a, 300); }),
              (Bytes{0x99, 0x01, 0x2C}));
    for (uint32_t s = 0; s <= 3; ++s) {
        EXPECT_EQ(WriteItem([&](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Symbol(c, a, s); }),
                  (Bytes{static_cast<uint8_t>(0xF4 + s)}));
    }
}

TEST(SmoCborWriter, RefusesSymbolAboveThreeAndShortRoom)
{
    char buf[16];
    char* cursor = buf;
    uint32_t available = sizeof(buf);
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_Symbol(&cursor, &available, 4), QX_SMO_INVALID);
    char* none = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_Symbol(&none, &count, 4), QX_SMO_INVALID);

    // A string whose head fits but whose bytes do not must not overrun.
    cursor = buf;
    available = 3;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_String(&cursor, &available, "abcd", 4), QX_SMO_NO_SPACE);
    cursor = buf;
    available = 8;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_Double(&cursor, &available, 2.0), QX_SMO_NO_SPACE);
    cursor = buf;
    available = 1;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, 24), QX_SMO_NO_SPACE);
}

TEST(SmoCborWriter, StringPrepHandsBackTheTextRoom)
{
    char buf[8] = {};
    char* cursor = buf;
    uint32_t available = sizeof(buf);
    char* text = nullptr;
    ASSERT_EQ(Qx_Smo_Serialize_CBOR_StringPrep(&cursor, &available, 3, &text), QX_SMO_SUCCESS);
    EXPECT_EQ(text, buf + 1);
    EXPECT_EQ(cursor, buf + 4);
    EXPECT_EQ(available, 4u);
    EXPECT_EQ(static_cast<uint8_t>(buf[0]), 0x63);

    char* none = nullptr;
    uint32_t count = 0;
    text = buf;
    ASSERT_EQ(Qx_Smo_Serialize_CBOR_StringPrep(&none, &count, 30, &text), QX_SMO_SUCCESS);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(count, 32u);
}

TEST(SmoCborWriter, TreeMeasuresWritesAndRefusesTooSmallBuffer)
{
    tQxSmo* root = Qx_Smo_Build(nullptr, "{a=[iT]}", 1);
    ASSERT_NE(root, nullptr);
    uint32_t size = 0;
    ASSERT_EQ(Qx_Smo_Serialize_CBOR(root, nullptr, &size), QX_SMO_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(Serialize(root), (Bytes{0xA1, 0x61, 0x61, 0x82, 0x01, 0xF5}));

    char small[5];
    uint32_t room = sizeof(small);
    EXPECT_EQ(Qx_Smo_Serialize_CBOR(root, small, &room), QX_SMO_NO_SPACE);
    EXPECT_EQ(room, 0u);

    uint32_t other = 10;
    EXPECT_EQ(Qx_Smo_Serialize(root, 1, small, &other), QX_SMO_UNSUPPORTED);
    EXPECT_EQ(other, 0u);
    Qx_Smo_Delete(root);
}

TEST(SmoCborWriter, RootNameIsNotWritten)
{
    tQxSmo* parent = Qx_Smo_CreateObject(nullptr);
    tQxSmo* child = Qx_Smo_CreateInteger(nullptr, 5);
    ASSERT_EQ(Qx_Smo_AddChild(parent, "k", 0, child), QX_SMO_SUCCESS);
    EXPECT_EQ(Serialize(child), (Bytes{0x05}));
    Qx_Smo_Delete(parent);
}

// ---------------------------------------------------------------------------
// Item decoder

struct Recorder {
    tQxSmoCborCallbacks cb;
    std::string log;
};

Recorder* Rec(tQxSmoCborCallbacks* c)
{
    return reinterpret_cast<Recorder*>(c);
}

Recorder MakeRecorder()
{
    Recorder r{};
    r.cb.on_integer = [](tQxSmoCborCallbacks* c, int64_t v) {
        Rec(c)->log += "i" + std::to_string(v);
        return kqx_ok;
    };
    r.cb.on_double = [](tQxSmoCborCallbacks* c, double v) {
        Rec(c)->log += "d" + std::to_string(v);
        return kqx_ok;
    };
    r.cb.on_simple = [](tQxSmoCborCallbacks* c, uint32_t v) {
        Rec(c)->log += "s" + std::to_string(v);
        return kqx_ok;
    };
    r.cb.on_text = [](tQxSmoCborCallbacks* c, const char* t, uint32_t n) {
        Rec(c)->log += "t" + (t ? std::string(t, n) : std::string("<null>"));
        return kqx_ok;
    };
    r.cb.on_bytes = [](tQxSmoCborCallbacks* c, const uint8_t*, uint32_t n) {
        Rec(c)->log += "b" + std::to_string(n);
        return kqx_ok;
    };
    r.cb.on_map_start = [](tQxSmoCborCallbacks* c, uint32_t n) {
        Rec(c)->log += "m" + std::to_string(n);
        return kqx_ok;
    };
    r.cb.on_array_start = [](tQxSmoCborCallbacks* c, uint32_t n) {
        Rec(c)->log += "a" + std::to_string(n);
        return kqx_ok;
    };
    return r;
}

TEST(SmoCborParse, ReportsEachItemKindAndTakesItsBytes)
{
    struct Case {
        Bytes data;
        const char* log;
        uint32_t taken;
    };
    const Case cases[] = {
        {{0x18, 0x18}, "i24", 2},
        {{0x38, 0x18, 0xFF}, "i-25", 2},
        {{0x1B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "i9223372036854775807", 9},
        {{0xFA, 0x3F, 0xC0, 0x00, 0x00}, "d1.500000", 5},
        {{0xFB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}, "d1.500000", 9},
        {{0xF4}, "s0", 1},
        {{0xF7}, "s3", 1},
        {{0x62, 'h', 'i', 0x00}, "thi", 3},
        {{0x60}, "t<null>", 1},
        {{0x43, 1, 2, 3}, "b3", 4},
        {{0xA2, 0x01}, "m2", 1},
        {{0x98, 0x20}, "a32", 2},
    };
    for (const Case& c : cases) {
        Recorder r = MakeRecorder();
        uint32_t remaining = static_cast<uint32_t>(c.data.size());
        ASSERT_EQ(Qx_Smo_Parse_CBOR(&r.cb, c.data.data(), &remaining), QX_SMO_SUCCESS) << c.log;
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(c.data.size() - remaining, c.taken) << c.log;
    }
}

TEST(SmoCborParse, RefusesWhatItDoesNotSupportAndTakesNothing)
{
    struct Case {
        Bytes data;
        eQxStatus status;
    };
    const Case cases[] = {
        {{}, QX_SMO_END_OF_DATA},
        {{0x9F}, QX_SMO_UNSUPPORTED},  // indefinite array
        {{0x5F}, QX_SMO_UNSUPPORTED},  // indefinite bytes
        {{0x1C}, QX_SMO_UNSUPPORTED},  // reserved additional information
        {{0xC1, 0x00}, QX_SMO_UNSUPPORTED},  // tag
        {{0xF9, 0x3C, 0x00}, QX_SMO_UNSUPPORTED},  // half precision
        {{0xF8, 0x20}, QX_SMO_UNSUPPORTED},  // other simple value
        {{0xF0}, QX_SMO_UNSUPPORTED},
        {{0x1B, 0, 0, 0, 0, 0, 0, 0}, QX_SMO_END_OF_DATA},  // seven of eight bytes
        {{0x1B, 0x80, 0, 0, 0, 0, 0, 0, 0}, QX_SMO_OUT_OF_RANGE},
        {{0x3B, 0x80, 0, 0, 0, 0, 0, 0, 0}, QX_SMO_OUT_OF_RANGE},
        {{0x5B, 0, 0, 0, 1, 0, 0, 0, 0}, QX_SMO_OUT_OF_RANGE},  // byte string of 2^32
        {{0x9B, 0, 0, 0, 1, 0, 0, 0, 0}, QX_SMO_OUT_OF_RANGE},
        {{0x63, 'a', 'b'}, QX_SMO_END_OF_DATA},  // text cut short
        {{0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, QX_SMO_END_OF_DATA},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        Recorder r = MakeRecorder();
        const uint32_t size = static_cast<uint32_t>(c.data.size());
        uint32_t remaining = size;
        EXPECT_EQ(Qx_Smo_Parse_CBOR(&r.cb, c.data.data(), &remaining), c.status) << "case " << i;
        EXPECT_EQ(remaining, size) << "case " << i;
        EXPECT_EQ(r.log, "") << "case " << i;
    }
}

// ---------------------------------------------------------------------------
// Tree decoder

TEST(SmoCborDecode, FailuresLeaveNoTreeAndNothingAllocated)
{
    struct Case {
        Bytes data;
        eQxStatus status;
    };
    const Case cases[] = {
        {{}, QX_SMO_END_OF_DATA},
        {{0x82, 0x01}, QX_SMO_INCOMPLETE},
        {{0xA1, 0x61, 'a'}, QX_SMO_INCOMPLETE},
        {{0x1B, 0, 0, 0, 0}, QX_SMO_END_OF_DATA},
        {{0x82, 0xF9, 0x3C, 0x00, 0x01}, QX_SMO_UNSUPPORTED},
        {{0x81, 0x9F, 0xFF}, QX_SMO_UNSUPPORTED},
        {{0xA1, 0x01, 0x02}, QX_SMO_UNSUPPORTED},  // map key that is not text
        {{0xA1, 0x61, 'k', 0x82, 0x63, 'a', 'b', 'c', 0xC1}, QX_SMO_UNSUPPORTED},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        CountingAllocator tree = MakeCounting();
        CountingAllocator scratch = MakeCounting();
        tQxSmo* root = reinterpret_cast<tQxSmo*>(&tree);
        EXPECT_EQ(Qx_Smo_Deserialize_CBOR(&tree.base, &scratch.base, c.data.data(),
                                          static_cast<uint32_t>(c.data.size()), &root),
                  c.status)
            << "case " << i;
        EXPECT_EQ(root, nullptr) << "case " << i;
        EXPECT_EQ(tree.live, 0) << "case " << i;
        EXPECT_EQ(scratch.live, 0) << "case " << i;
    }
}

TEST(SmoCborDecode, RoundTripOfNestedTreeIsIdentical)
{
    const uint8_t blob[] = {0x00, 0xFF, 0x10};
    tQxSmo* built = Qx_Smo_Build(nullptr, "{name=s n=i big=I pi=f list=[i[]{}sTFNU] empty={} raw=b =i}", "watch",
                                 -7, static_cast<int64_t>(1) << 40, 3.25, 1, "x", blob, 3, "dyn", 9);
    ASSERT_NE(built, nullptr);
    const Bytes first = Serialize(built);

    CountingAllocator tree = MakeCounting();
    CountingAllocator scratch = MakeCounting();
    tQxSmo* decoded = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize(&tree.base, &scratch.base, QX_SMO_FORMAT_CBOR, first.data(),
                                 static_cast<uint32_t>(first.size()), &decoded),
              QX_SMO_SUCCESS);
    EXPECT_EQ(scratch.live, 0);
    EXPECT_EQ(Serialize(decoded), first);

    EXPECT_STREQ(Qx_Smo_GetString(Qx_Smo_GetChildByName(decoded, "name")), "watch");
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(decoded, "n")), -7);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(decoded, "big")), static_cast<int64_t>(1) << 40);
    EXPECT_EQ(Qx_Smo_GetDouble(Qx_Smo_GetChildByName(decoded, "pi")), 3.25);
    EXPECT_EQ(Qx_Smo_GetChildCount(Qx_Smo_GetChildByName(decoded, "list")), 8u);
    EXPECT_EQ(Qx_Smo_GetSymbol(Qx_Smo_Find(decoded, "list[7]")), QX_SMO_SYMBOL_UNDEFINED);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(decoded, "dyn")), 9);
    uint32_t length = 0;
    const uint8_t* raw = Qx_Smo_GetBytes(Qx_Smo_GetChildByName(decoded, "raw"), &length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(raw, blob, 3), 0);

    Qx_Smo_Delete(decoded);
    EXPECT_EQ(tree.live, 0);
    Qx_Smo_Delete(built);
}

TEST(SmoCborDecode, EmptyNamesAndTextWithNulSurvive)
{
    const Bytes data = {0xA2, 0x60, 0x01, 0x61, 'k', 0x63, 'a', 0x00, 'b'};
    tQxSmo* root = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, data.data(), static_cast<uint32_t>(data.size()), &root),
              QX_SMO_SUCCESS);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(root, "")), 1);
    EXPECT_EQ(Serialize(root), data);
    Qx_Smo_Delete(root);
}

TEST(SmoCborDecode, StopsAfterFirstCompleteItem)
{
    const Bytes data = {0x01, 0xFF, 0xFF};
    tQxSmo* root = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, data.data(), 3, &root), QX_SMO_SUCCESS);
    EXPECT_EQ(Qx_Smo_GetInteger(root), 1);
    Qx_Smo_Delete(root);
}

TEST(SmoCborDecode, OutOfMemoryAtAnyAllocationLeavesNothing)
{
    tQxSmo* built = Qx_Smo_Build(nullptr, "{a=[i s{b=i}] c=s}", 1, "xy", 2, "z");
    ASSERT_NE(built, nullptr);
    const Bytes data = Serialize(built);
    Qx_Smo_Delete(built);

    for (int fail = 0; fail < 40; ++fail) {
        CountingAllocator tree = MakeCounting(fail);
        CountingAllocator scratch = MakeCounting(fail);
        tQxSmo* root = nullptr;
        const eQxStatus status =
            Qx_Smo_Deserialize_CBOR(&tree.base, &scratch.base, data.data(), static_cast<uint32_t>(data.size()), &root);
        if (status == QX_SMO_SUCCESS) {
            Qx_Smo_Delete(root);
        } else {
            EXPECT_EQ(status, QX_SMO_NO_MEMORY) << fail;
            EXPECT_EQ(root, nullptr);
        }
        EXPECT_EQ(tree.live, 0) << fail;
        EXPECT_EQ(scratch.live, 0) << fail;
    }
}

// Decoded members share their memory with their neighbours: any of them may be
// grown, kept or deleted in any order and must keep its name and value (ASan
// reports any block used after the memory under it went away).
TEST(SmoCborDecode, DecodedMembersOutliveTheirNeighboursAndKeepTheirNames)
{
    tQxSmo* built = Qx_Smo_CreateObject(nullptr);
    constexpr int kMembers = 5000;  // several hundred KiB of nodes
    for (int i = 0; i < kMembers; ++i) {
        const std::string name = "m" + std::to_string(i);
        tQxSmo* value = i % 2 == 0 ? Qx_Smo_CreateString(nullptr, "v", 0) : Qx_Smo_CreateBytes(nullptr, "b", 1);
        ASSERT_EQ(Qx_Smo_AddChild(built, name.c_str(), 0, value), QX_SMO_SUCCESS);
    }
    const Bytes data = Serialize(built);
    Qx_Smo_Delete(built);

    tQxSmo* root = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, data.data(), static_cast<uint32_t>(data.size()), &root),
              QX_SMO_SUCCESS);
    // Grown past their room, so each moves to a new node.
    tQxSmo* first = Qx_Smo_SetString(Qx_Smo_GetChildByName(root, "m0"), "a much longer first value", 0);
    tQxSmo* bytes = Qx_Smo_SetBytes(Qx_Smo_GetChildByName(root, "m1"), "longer bytes", 12);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(bytes, nullptr);
    EXPECT_STREQ(Qx_Smo_GetName(first), "m0");
    EXPECT_STREQ(Qx_Smo_GetName(bytes), "m1");
    // Everything but the first and the last member goes, the rest of the tree after.
    tQxSmo* keep_last = Qx_Smo_GetChildByName(root, ("m" + std::to_string(kMembers - 1)).c_str());
    ASSERT_NE(keep_last, nullptr);
    for (tQxSmo* c = Qx_Smo_GetNext(bytes); c != keep_last;) {
        tQxSmo* next = Qx_Smo_GetNext(c);
        Qx_Smo_Delete(c);
        c = next;
    }
    EXPECT_EQ(Qx_Smo_GetChildCount(root), 3u);
    EXPECT_STREQ(Qx_Smo_GetString(first), "a much longer first value");
    uint32_t length = 0;
    const uint8_t* raw = Qx_Smo_GetBytes(bytes, &length);
    ASSERT_EQ(length, 12u);
    EXPECT_EQ(std::memcmp(raw, "longer bytes", 12), 0);
    EXPECT_STREQ(Qx_Smo_GetName(keep_last), ("m" + std::to_string(kMembers - 1)).c_str());
    Qx_Smo_Delete(root);
}

TEST(SmoCborDecode, DeepNestingNeedsNoRecursion)
{
    constexpr size_t kDepth = 200000;
    Bytes data(kDepth, 0x81);
    data.push_back(0x00);
    tQxSmo* root = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, data.data(), static_cast<uint32_t>(data.size()), &root),
              QX_SMO_SUCCESS);
    EXPECT_EQ(Serialize(root), data);
    EXPECT_EQ(Qx_Smo_Delete(root), QX_SMO_SUCCESS);
}

// ---------------------------------------------------------------------------
// Nodes, paths and the builder

TEST(SmoTree, FindFollowsNamesAndIndexes)
{
    tQxSmo* root = Qx_Smo_Build(nullptr, "{list=[ii] a={b=[iii]}}", 10, 20, 7, 8, 9);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_Find(root, "list[1]")), 20);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_Find(root, "a.b[2]")), 9);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_Find(root, "[1].b[0]")), 7);
    const char* misses[] = {"lis", "list[2]", "list[x]", "list[1", "list[]", "list[1]x", "a.c", "list[99999999999]"};
    for (const char* path : misses) {
        EXPECT_EQ(Qx_Smo_Find(root, path), nullptr) << path;
    }
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_FindChild(root, "list")), 10);
    tQxSmo* empty = Qx_Smo_CreateObject(nullptr);
    EXPECT_EQ(Qx_Smo_Find(empty, "a"), nullptr);
    Qx_Smo_Delete(empty);
    Qx_Smo_Delete(root);
}

TEST(SmoTree, LongerStringKeepsNameAndPlaceAmongSiblings)
{
    CountingAllocator alloc = MakeCounting();
    tQxSmo* root = Qx_Smo_Build(&alloc.base, "{a=i b=s c=i}", 1, "x", 3);
    ASSERT_NE(root, nullptr);
    tQxSmo* b = Qx_Smo_GetChildByName(root, "b");
    tQxSmo* same = Qx_Smo_SetString(b, "y", 0);
    EXPECT_EQ(same, b);  // shorter or equal: in place

    tQxSmo* moved = Qx_Smo_SetString(b, "a much longer text", 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(Qx_Smo_GetName(moved), "b");
    EXPECT_EQ(Qx_Smo_GetParent(moved), root);
    EXPECT_EQ(Qx_Smo_GetNext(Qx_Smo_GetFirstChild(root)), moved);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetNext(moved)), 3);
    EXPECT_EQ(Qx_Smo_GetChildByName(root, "b"), moved);
    EXPECT_STREQ(Qx_Smo_GetString(moved), "a much longer text");

    tQxSmo* c = Qx_Smo_GetChildByName(root, "c");
    EXPECT_EQ(Qx_Smo_SetString(c, "ignored", 0), c);
    EXPECT_EQ(Qx_Smo_GetInteger(c), 3);

    tQxSmo* last = Qx_Smo_Build(&alloc.base, "[sb]", "q", "ab", 2);
    tQxSmo* bytes = Qx_Smo_SetBytes(Qx_Smo_GetNext(Qx_Smo_GetFirstChild(last)), "abcdef", 6);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(last->last_child, bytes);
    EXPECT_EQ(Serialize(last), (Bytes{0x82, 0x61, 'q', 0x46, 'a', 'b', 'c', 'd', 'e', 'f'}));

    Qx_Smo_Delete(last);
    Qx_Smo_Delete(root);
    EXPECT_EQ(alloc.live, 0);
}

TEST(SmoTree, AddChildRefusals)
{
    tQxSmo* object = Qx_Smo_CreateObject(nullptr);
    tQxSmo* array = Qx_Smo_CreateArray(nullptr);
    tQxSmo* text = Qx_Smo_CreateString(nullptr, "t", 0);
    tQxSmo* attached = Qx_Smo_CreateInteger(nullptr, 1);
    ASSERT_EQ(Qx_Smo_AddChild(object, "x", 0, attached), QX_SMO_SUCCESS);
    ASSERT_EQ(Qx_Smo_AddChild(object, "arr", 0, array), QX_SMO_SUCCESS);
    tQxSmo* loose = Qx_Smo_CreateInteger(nullptr, 2);

    EXPECT_EQ(Qx_Smo_AddChild(array, "named", 0, loose), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(text, nullptr, 0, loose), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(array, nullptr, 0, attached), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(array, nullptr, 0, object), QX_SMO_NOT_ALLOWED);  // would make a cycle
    EXPECT_EQ(Qx_Smo_AddChild(object, nullptr, 0, object), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(nullptr, nullptr, 0, loose), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(array, nullptr, 0, loose), QX_SMO_SUCCESS);
    EXPECT_EQ(Qx_Smo_GetChildCount(array), 1u);

    Qx_Smo_Delete(array);  // unlinks it from the object
    EXPECT_EQ(Qx_Smo_GetChildCount(object), 1u);
    EXPECT_EQ(object->last_child, attached);
    Qx_Smo_Delete(text);
    Qx_Smo_Delete(object);
}

TEST(SmoTree, ValueReadersConvertAndSaturate)
{
    struct Case {
        double value;
        int64_t integer;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {NAN, 0},
        {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        tQxSmo* d = Qx_Smo_CreateDouble(nullptr, c.value);
        EXPECT_EQ(Qx_Smo_GetInteger(d), c.integer) << c.value;
        Qx_Smo_Delete(d);
    }
    tQxSmo* i = Qx_Smo_CreateInteger(nullptr, -5);
    EXPECT_EQ(Qx_Smo_GetDouble(i), -5.0);
    EXPECT_EQ(Qx_Smo_GetSymbol(i), QX_SMO_SYMBOL_NULL);
    EXPECT_EQ(Qx_Smo_GetString(i), nullptr);
    EXPECT_EQ(Qx_Smo_SetDouble(i, 1.0), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_SetInteger(i, 6), QX_SMO_SUCCESS);
    EXPECT_EQ(Qx_Smo_GetInteger(i), 6);
    uint32_t length = 99;
    EXPECT_EQ(Qx_Smo_GetBytes(i, &length), nullptr);
    EXPECT_EQ(length, 0u);
    Qx_Smo_Delete(i);

    tQxSmo* s = Qx_Smo_CreateString(nullptr, nullptr, 5);
    EXPECT_STREQ(Qx_Smo_GetString(s), "");
    Qx_Smo_Delete(s);
}

TEST(SmoBuild, MalformedFormatsFailAndFreeThePartialTree)
{
    const char* formats[] = {"", "{", "{a", "ii", "{a=i]", "[}", "{a=}", "[i]]", "{a=i", "[[i]"};
    for (const char* format : formats) {
        CountingAllocator alloc = MakeCounting();
        EXPECT_EQ(Qx_Smo_Build(&alloc.base, format, 1, 2), nullptr) << format;
        EXPECT_EQ(alloc.live, 0) << format;
    }
}

TEST(SmoBuild, ScalarAndNamedMembers)
{
    tQxSmo* one = Qx_Smo_Build(nullptr, "i", 42);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Qx_Smo_GetInteger(one), 42);
    Qx_Smo_Delete(one);

    tQxSmo* root = Qx_Smo_Build(nullptr, "{a=i, b=s =F}", 1, "two", "third");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Qx_Smo_GetChildCount(root), 3u);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(root, "a")), 1);
    EXPECT_STREQ(Qx_Smo_GetString(Qx_Smo_GetChildByName(root, "b")), "two");
    EXPECT_EQ(Qx_Smo_GetSymbol(Qx_Smo_GetChildByName(root, "third")), QX_SMO_SYMBOL_FALSE);
    Qx_Smo_Delete(root);
}

TEST(SmoBuild, ValueWithoutMemoryIsLeftOut)
{
    // Allocation 0 is the object, 1 the first integer (refused), then the rest.
    CountingAllocator alloc = MakeCounting(1);
    tQxSmo* root = Qx_Smo_Build(&alloc.base, "{a=i b=i}", 1, 2);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Qx_Smo_GetChildCount(root), 1u);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(root, "b")), 2);
    Qx_Smo_Delete(root);
    EXPECT_EQ(alloc.live, 0);
}

}  // namespace
