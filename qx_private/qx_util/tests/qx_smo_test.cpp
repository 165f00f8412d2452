/*
 * Tests a tree of named values (objects, arrays, text, bytes, numbers, symbols), its CBOR writer
 * and its two readers: one that reports a single item through callbacks and one that builds a
 * whole tree. Most trees come from a format string, are written to bytes, decoded again and
 * compared by writing them a second time. Counting allocators stand in for the default one to show
 * that failures and deletes give back every block. The largest test compares the tree decoder with
 * a small decoder written here on top of the item reader, over thousands of damaged inputs. Sizes
 * follow one pattern throughout: a call with a null output measures, and a second call writes.
 */
#include "qx_private/qx_util/qx_smo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Counts live allocations and can refuse the n-th one, so every failure path can
// be checked for leaks.
struct CountingAllocator {
    // Must stay the first member: the two callbacks receive a pointer to this field and cast it
    // back to the whole struct.
    tQxSmoAllocator base;
    // Blocks handed out and not yet given back; a test that ends with 0 here has leaked nothing.
    int live = 0;
    int calls = 0;
    int fail_at = -1;  // call number (from 0) that fails; -1 never
};

void* CountingAlloc(tQxSmoAllocator* a, size_t size) {
    CountingAllocator* c = reinterpret_cast<CountingAllocator*>(a);
    // The number is compared before it is raised, so calls count from 0. Only the one call fails
    // and later ones succeed: with fail_at 1, call 0 gets memory, call 1 gets null and call 2 gets
    // memory again. A refused call does not touch live.
    if (c->calls++ == c->fail_at) {
        return nullptr;
    }
    ++c->live;
    return std::malloc(size);
}

void CountingFree(tQxSmoAllocator* a, void* p) {
    --reinterpret_cast<CountingAllocator*>(a)->live;
    std::free(p);
}

// The tree is later deleted without naming an allocator, so it has to find its way back to this
// one. The variable that receives the result must therefore outlive each tree made with it.
CountingAllocator MakeCounting(int fail_at = -1) {
    CountingAllocator c;
    c.base.alloc = CountingAlloc;
    c.base.free = CountingFree;
    c.fail_at = fail_at;
    return c;
}

// The size argument works in both directions: on the writing call it goes in as the room in the
// buffer and comes back as the bytes written. The buffer has exactly the measured size, so a
// measure that is too small fails here with no space left.
Bytes Serialize(const tQxSmo* root) {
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
Bytes WriteItem(Fn fn) {
    // With a null cursor the item writers add their size to this counter, so it has to start at 0.
    // With a real cursor the same argument means the room left and counts down instead.
    uint32_t measured = 0;
    char* none = nullptr;
    EXPECT_EQ(fn(&none, &measured), QX_SMO_SUCCESS);
    // The four spare bytes leave room after the item, which lets the check below see that
    // available fell by exactly the bytes used.
    std::vector<char> buf(measured + 4);
    char* cursor = buf.data();
    uint32_t available = static_cast<uint32_t>(buf.size());
    EXPECT_EQ(fn(&cursor, &available), QX_SMO_SUCCESS);
    const uint32_t used = static_cast<uint32_t>(cursor - buf.data());
    EXPECT_EQ(used, measured);
    EXPECT_EQ(available, buf.size() - used);
    return Bytes(buf.begin(), buf.begin() + used);
}

TEST(SmoCborWriter, IntegerHeadsAreShortestBigEndian) {
    // Values up to 23 sit in the first byte; larger ones follow in 1, 2, 4 or 8 bytes, the
    // smallest that holds them. A negative n is stored as -1 - n under 0x20, so -25 becomes 24 and
    // is written 0x38 0x18. The smallest int64_t becomes 2^63 - 1, which is why its bytes start
    // with 0x7F.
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

TEST(SmoCborWriter, OtherItemsTable) {
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Double(c, a, 1.5); }),
              (Bytes{0xFB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}));
    // A length of 0 with a text means that the text is measured up to its NUL, so two characters
    // are written here.
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_String(c, a, "ab", 0); }),
              (Bytes{0x62, 'a', 'b'}));
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Bytes(c, a, "\x01\x02", 2); }),
              (Bytes{0x42, 0x01, 0x02}));
    // Objects and arrays write only their head: the count of pairs or elements. The caller must
    // follow with exactly that many items.
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Object(c, a, 1); }), (Bytes{0xA1}));
    EXPECT_EQ(WriteItem([](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Array(c, a, 300); }),
              (Bytes{0x99, 0x01, 0x2C}));
    // The four symbols are false, true, null and undefined, written as 0xF4 to 0xF7.
    for (uint32_t s = 0; s <= 3; ++s) {
        EXPECT_EQ(WriteItem([&](char** c, uint32_t* a) { return Qx_Smo_Serialize_CBOR_Symbol(c, a, s); }),
                  (Bytes{static_cast<uint8_t>(0xF4 + s)}));
    }
}

TEST(SmoCborWriter, RefusesSymbolAboveThreeAndShortRoom) {
    char buf[16];
    char* cursor = buf;
    uint32_t available = sizeof(buf);
    // Symbol 4 would land on 0xF4 + 4 = 0xF8, which in CBOR starts a two-byte item and would
    // swallow whatever follows. The measuring call below refuses it as well, so no size is given
    // for an item that cannot be written.
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_Symbol(&cursor, &available, 4), QX_SMO_INVALID);
    char* none = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_Symbol(&none, &count, 4), QX_SMO_INVALID);

    // A string whose head fits but whose bytes do not must not overrun.
    cursor = buf;
    available = 3;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_String(&cursor, &available, "abcd", 4), QX_SMO_NO_SPACE);
    cursor = buf;
    // A double takes nine bytes, the head and eight for the value, so eight is one short.
    available = 8;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_Double(&cursor, &available, 2.0), QX_SMO_NO_SPACE);
    cursor = buf;
    // 24 is the first integer that needs a second byte.
    available = 1;
    EXPECT_EQ(Qx_Smo_Serialize_CBOR_Integer(&cursor, &available, 24), QX_SMO_NO_SPACE);
}

TEST(SmoCborWriter, StringPrepHandsBackTheTextRoom) {
    char buf[8] = {};
    char* cursor = buf;
    uint32_t available = sizeof(buf);
    char* text = nullptr;
    // The writer puts down the head and steps over the text without filling it: head 0x63 at
    // buf[0], text room at buf[1] to buf[3], cursor at buf[4], and 8 - 4 = 4 bytes left. The
    // caller must fill the room itself, or the message holds whatever was there.
    ASSERT_EQ(Qx_Smo_Serialize_CBOR_StringPrep(&cursor, &available, 3, &text), QX_SMO_SUCCESS);
    EXPECT_EQ(text, buf + 1);
    EXPECT_EQ(cursor, buf + 4);
    EXPECT_EQ(available, 4u);
    EXPECT_EQ(static_cast<uint8_t>(buf[0]), 0x63);

    char* none = nullptr;
    uint32_t count = 0;
    // Set to a real address first, so that the null afterwards is known to come from the measuring
    // call. A length of 30 needs a two-byte head, which makes 32 bytes in all.
    text = buf;
    ASSERT_EQ(Qx_Smo_Serialize_CBOR_StringPrep(&none, &count, 30, &text), QX_SMO_SUCCESS);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(count, 32u);
}

TEST(SmoCborWriter, TreeMeasuresWritesAndRefusesTooSmallBuffer) {
    tQxSmo* root = Qx_Smo_Build(nullptr, "{a=[iT]}", 1);
    ASSERT_NE(root, nullptr);
    uint32_t size = 0;
    ASSERT_EQ(Qx_Smo_Serialize_CBOR(root, nullptr, &size), QX_SMO_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(Serialize(root), (Bytes{0xA1, 0x61, 0x61, 0x82, 0x01, 0xF5}));

    // One byte less than the six the tree needs. On failure the size comes back as 0 and not as
    // the bytes that did fit, so a caller cannot take a partial message for a whole one.
    char small[5];
    uint32_t room = sizeof(small);
    EXPECT_EQ(Qx_Smo_Serialize_CBOR(root, small, &room), QX_SMO_NO_SPACE);
    EXPECT_EQ(room, 0u);

    uint32_t other = 10;
    // An unknown format number is refused and also clears the size, which held 10 before the call.
    EXPECT_EQ(Qx_Smo_Serialize(root, 1, small, &other), QX_SMO_UNSUPPORTED);
    EXPECT_EQ(other, 0u);
    Qx_Smo_Delete(root);
}

TEST(SmoCborWriter, RootNameIsNotWritten) {
    tQxSmo* parent = Qx_Smo_CreateObject(nullptr);
    tQxSmo* child = Qx_Smo_CreateInteger(nullptr, 5);
    // The name belongs to the place in the parent, so writing the child as a root gives the bare
    // value 0x05 with no key. After this call the parent owns the child, and deleting the parent
    // frees both.
    ASSERT_EQ(Qx_Smo_AddChild(parent, "k", 0, child), QX_SMO_SUCCESS);
    EXPECT_EQ(Serialize(child), (Bytes{0x05}));
    Qx_Smo_Delete(parent);
}

// ---------------------------------------------------------------------------
// Item decoder

struct Recorder {
    // Must stay the first member, since Rec() casts the callbacks pointer back to the recorder.
    // The lambdas below capture nothing, as they have to convert to plain function pointers, so
    // this cast is their only way to the log.
    tQxSmoCborCallbacks cb;
    std::string log;
};

Recorder* Rec(tQxSmoCborCallbacks* c) { return reinterpret_cast<Recorder*>(c); }

Recorder MakeRecorder() {
    // Each callback appends one letter and its value, so the log tells both which callback ran and
    // with what. A map head of two pairs leaves "m2", and an item that was refused leaves the log
    // empty.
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
        // Empty text arrives as a null pointer, and building a std::string from it would be
        // invalid, so it is logged by a marker of its own.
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

TEST(SmoCborParse, ReportsEachItemKindAndTakesItsBytes) {
    // One call takes one item. For containers that is the head alone: 0xA2 0x01 reports a map of
    // two pairs and leaves 0x01 for the next call. Bytes after the item, like the 0x00 behind
    // "hi", must stay in remaining.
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

TEST(SmoCborParse, RefusesWhatItDoesNotSupportAndTakesNothing) {
    // Out of range means a complete head whose number does not fit: 2^63 as an integer, or 2^32 as
    // a length or count. The last row claims 0xFFFFFFFF bytes with one present; a 32-bit sum of
    // head and length, 5 + 0xFFFFFFFF, would wrap to 4 and seem to fit.
    struct Case {
        Bytes data;
        eQxStatus status;
    };
    const Case cases[] = {
        {{}, QX_SMO_END_OF_DATA},
        {{0x9F}, QX_SMO_UNSUPPORTED},              // indefinite array
        {{0x5F}, QX_SMO_UNSUPPORTED},              // indefinite bytes
        {{0x1C}, QX_SMO_UNSUPPORTED},              // reserved additional information
        {{0xC1, 0x00}, QX_SMO_UNSUPPORTED},        // tag
        {{0xF9, 0x3C, 0x00}, QX_SMO_UNSUPPORTED},  // half precision
        {{0xF8, 0x20}, QX_SMO_UNSUPPORTED},        // other simple value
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
        // A refused item leaves the count as it was and reaches no callback, so the caller still
        // knows where the bad item starts.
        EXPECT_EQ(remaining, size) << "case " << i;
        EXPECT_EQ(r.log, "") << "case " << i;
    }
}

// ---------------------------------------------------------------------------
// Tree decoder

TEST(SmoCborDecode, FailuresLeaveNoTreeAndNothingAllocated) {
    // Two statuses tell a short input apart. Data that ends inside an item, or holds nothing at
    // all, is the end of data; data that ends between items while a container still waits for more
    // is incomplete, as in 0x82 0x01 with one of two elements. The last row fails only after
    // several nodes exist, so they all have to be freed.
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
        // Starts as a non-null junk address, so the check for null proves that the decoder clears
        // the result on failure. It must not be read as a tree.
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

TEST(SmoCborDecode, RoundTripOfNestedTreeIsIdentical) {
    const uint8_t blob[] = {0x00, 0xFF, 0x10};
    tQxSmo* built = Qx_Smo_Build(nullptr, "{name=s n=i big=I pi=f list=[i[]{}sTFNU] empty={} raw=b =i}", "watch", -7,
                                 static_cast<int64_t>(1) << 40, 3.25, 1, "x", blob, 3, "dyn", 9);
    ASSERT_NE(built, nullptr);
    const Bytes first = Serialize(built);

    CountingAllocator tree = MakeCounting();
    CountingAllocator scratch = MakeCounting();
    tQxSmo* decoded = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize(&tree.base, &scratch.base, QX_SMO_FORMAT_CBOR, first.data(),
                                 static_cast<uint32_t>(first.size()), &decoded),
              QX_SMO_SUCCESS);
    // The working memory is given back before the decoder returns, while the tree's own blocks
    // live until the delete below.
    EXPECT_EQ(scratch.live, 0);
    EXPECT_EQ(Serialize(decoded), first);

    EXPECT_STREQ(Qx_Smo_GetString(Qx_Smo_GetChildByName(decoded, "name")), "watch");
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(decoded, "n")), -7);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(decoded, "big")), static_cast<int64_t>(1) << 40);
    EXPECT_EQ(Qx_Smo_GetDouble(Qx_Smo_GetChildByName(decoded, "pi")), 3.25);
    // Eight children: i, [], {}, s and the four symbols. The empty containers count as children
    // too, which puts U at index 7.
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

TEST(SmoCborDecode, EmptyNamesAndTextWithNulSurvive) {
    // Two pairs: the empty name with 1, and "k" with the three bytes a, NUL, b. Reading the text
    // as a C string would stop after the a, so the whole length is checked by writing the tree
    // again.
    const Bytes data = {0xA2, 0x60, 0x01, 0x61, 'k', 0x63, 'a', 0x00, 'b'};
    tQxSmo* root = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, data.data(), static_cast<uint32_t>(data.size()), &root),
              QX_SMO_SUCCESS);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(root, "")), 1);
    EXPECT_EQ(Serialize(root), data);
    Qx_Smo_Delete(root);
}

TEST(SmoCborDecode, StopsAfterFirstCompleteItem) {
    // The integer 1 is a complete item, so decoding ends there with success and the two 0xFF bytes
    // are left alone. A caller who wants exactly one item and nothing more has to check that
    // separately.
    const Bytes data = {0x01, 0xFF, 0xFF};
    tQxSmo* root = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, data.data(), 3, &root), QX_SMO_SUCCESS);
    EXPECT_EQ(Qx_Smo_GetInteger(root), 1);
    Qx_Smo_Delete(root);
}

TEST(SmoCborDecode, OutOfMemoryAtAnyAllocationLeavesNothing) {
    tQxSmo* built = Qx_Smo_Build(nullptr, "{a=[i s{b=i}] c=s}", 1, "xy", 2, "z");
    ASSERT_NE(built, nullptr);
    const Bytes data = Serialize(built);
    Qx_Smo_Delete(built);

    // Both allocators refuse the same call number. Low numbers hit an allocation and must give the
    // memory status with no tree; numbers beyond the last allocation let the decoding succeed, and
    // then the delete must free everything. The live counts are checked in both cases.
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
TEST(SmoCborDecode, DecodedMembersOutliveTheirNeighboursAndKeepTheirNames) {
    tQxSmo* built = Qx_Smo_CreateObject(nullptr);
    constexpr int kMembers = 5000;  // several hundred KiB of nodes
    for (int i = 0; i < kMembers; ++i) {
        const std::string name = "m" + std::to_string(i);
        // Text and byte strings alternate, so both kinds of node get grown and deleted next to
        // each other; m0 is text and m1 is bytes.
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
    // Growing returns the node that now holds the value. The pointer passed in may be dead
    // afterwards, so from here on only first and bytes are used for these two members.
    tQxSmo* bytes = Qx_Smo_SetBytes(Qx_Smo_GetChildByName(root, "m1"), "longer bytes", 12);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(bytes, nullptr);
    EXPECT_STREQ(Qx_Smo_GetName(first), "m0");
    EXPECT_STREQ(Qx_Smo_GetName(bytes), "m1");
    // Everything but the first and the last member goes, the rest of the tree after.
    tQxSmo* keep_last = Qx_Smo_GetChildByName(root, ("m" + std::to_string(kMembers - 1)).c_str());
    ASSERT_NE(keep_last, nullptr);
    for (tQxSmo* c = Qx_Smo_GetNext(bytes); c != keep_last;) {
        // The next member has to be read before the delete, since the node and its link are gone
        // after it. The loop leaves m0, m1 and m4999, the three members counted below.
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

TEST(SmoCborDecode, DeepNestingNeedsNoRecursion) {
    // Each 0x81 is an array of one element, so the data is 200000 arrays inside each other around
    // a single 0. Code that called itself once per level would risk running out of stack;
    // decoding, writing and deleting are each put to this depth.
    constexpr size_t kDepth = 200000;
    Bytes data(kDepth, 0x81);
    data.push_back(0x00);
    tQxSmo* root = nullptr;
    ASSERT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, data.data(), static_cast<uint32_t>(data.size()), &root),
              QX_SMO_SUCCESS);
    EXPECT_EQ(Serialize(root), data);
    EXPECT_EQ(Qx_Smo_Delete(root), QX_SMO_SUCCESS);
}

// Every head that carries its argument in 1, 2, 4 or 8 following bytes, of every
// major type, cut after each of its bytes but the last: wherever it stands (top
// level, array element, map key, map value) the data ends inside the head, which
// is 4 even where the item would have been refused once read.
TEST(SmoCborDecode, TruncatedHeadsAtEveryLengthEndTheData) {
    struct Prefix {
        const char* where;
        Bytes bytes;
    };
    const Prefix prefixes[] = {
        {"top", {}},
        {"element", {0x81}},
        {"key", {0xA1}},
        {"value", {0xA1, 0x61, 'k'}},
    };
    for (const Prefix& prefix : prefixes) {
        for (uint8_t major = 0; major < 8; ++major) {
            for (uint8_t info = 24; info <= 27; ++info) {
                // The first byte plus 1, 2, 4 or 8 more: info 24 gives 2, 25 gives 3, 26 gives 5
                // and 27 gives 9.
                const uint32_t head = 1u + (1u << (info - 24));
                for (uint32_t cut = 1; cut < head; ++cut) {
                    Bytes data = prefix.bytes;
                    // The major type fills the top three bits and info the low five. With cut - 1
                    // filler bytes behind it, the data holds cut bytes of the head, at least one
                    // too few.
                    data.push_back(static_cast<uint8_t>(major << 5 | info));
                    data.insert(data.end(), cut - 1, 0x01);
                    const std::string what = std::string(prefix.where) + " major " + std::to_string(major) + " info " +
                                             std::to_string(info) + " cut " + std::to_string(cut);
                    Recorder r = MakeRecorder();
                    uint32_t remaining = cut;
                    // The item decoder is given only the cut head, without the prefix, because it
                    // knows nothing of containers. The tree decoder below gets both and must give
                    // the same status.
                    EXPECT_EQ(Qx_Smo_Parse_CBOR(&r.cb, data.data() + prefix.bytes.size(), &remaining),
                              QX_SMO_END_OF_DATA)
                        << what;
                    EXPECT_EQ(remaining, cut) << what;
                    CountingAllocator tree = MakeCounting();
                    tQxSmo* root = nullptr;
                    EXPECT_EQ(Qx_Smo_Deserialize_CBOR(&tree.base, nullptr, data.data(),
                                                      static_cast<uint32_t>(data.size()), &root),
                              QX_SMO_END_OF_DATA)
                        << what;
                    EXPECT_EQ(root, nullptr) << what;
                    EXPECT_EQ(tree.live, 0) << what;
                }
            }
        }
        // The prefix alone ends between items, so it is incomplete rather than cut short. The
        // empty prefix is left out because empty data counts as the end of data.
        if (!prefix.bytes.empty()) {
            tQxSmo* root = nullptr;
            EXPECT_EQ(Qx_Smo_Deserialize_CBOR(nullptr, nullptr, prefix.bytes.data(),
                                              static_cast<uint32_t>(prefix.bytes.size()), &root),
                      QX_SMO_INCOMPLETE)
                << prefix.where;
            EXPECT_EQ(root, nullptr);
        }
    }
}

// Text and byte strings of each head size whose last byte is the last byte of
// the data decode whole; one byte less is 4 and no tree. A key that reaches the
// end leaves its map waiting for the value: 8.
TEST(SmoCborDecode, StringsReachingExactlyTheEndOfTheData) {
    // Each pair of neighbours stands on the two sides of a change in head size: 23 and 24, 255 and
    // 256, 65535 and 65536.
    const uint32_t lengths[] = {0, 1, 23, 24, 255, 256, 65535, 65536};
    for (const uint32_t length : lengths) {
        for (const uint8_t major : {uint8_t{2}, uint8_t{3}}) {
            // The head is put together by hand and not with the library's writer, so a mistake
            // shared by its writer and reader would still show.
            Bytes item;
            if (length < 24) {
                item.push_back(static_cast<uint8_t>(major << 5 | length));
            } else if (length <= 0xFF) {
                item = {static_cast<uint8_t>(major << 5 | 24), static_cast<uint8_t>(length)};
            } else if (length <= 0xFFFF) {
                item = {static_cast<uint8_t>(major << 5 | 25), static_cast<uint8_t>(length >> 8),
                        static_cast<uint8_t>(length)};
            } else {
                item = {static_cast<uint8_t>(major << 5 | 26), 0, static_cast<uint8_t>(length >> 16),
                        static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
            }
            for (uint32_t i = 0; i < length; ++i) {
                // Letters only: a NUL inside the text would end the C string that is compared
                // further down.
                item.push_back(static_cast<uint8_t>('a' + i % 26));
            }
            struct Place {
                const char* where;
                Bytes prefix;
            };
            // Each prefix lacks exactly one last item, which the string under test supplies. In
            // the map that is the value of the second pair, so the key "b" already stands in the
            // prefix.
            const Place places[] = {
                {"top", {}},
                {"last element", {0x82, 0x01}},
                {"last member", {0xA2, 0x61, 'a', 0xF5, 0x61, 'b'}},
            };
            for (const Place& place : places) {
                const std::string what =
                    std::string(place.where) + " major " + std::to_string(major) + " length " + std::to_string(length);
                Bytes data = place.prefix;
                data.insert(data.end(), item.begin(), item.end());
                tQxSmo* root = nullptr;
                ASSERT_EQ(
                    Qx_Smo_Deserialize_CBOR(nullptr, nullptr, data.data(), static_cast<uint32_t>(data.size()), &root),
                    QX_SMO_SUCCESS)
                    << what;
                const tQxSmo* node = root;
                if (!place.prefix.empty()) {
                    // Walks to the last child, since the string was put at the end of its
                    // container.
                    for (node = Qx_Smo_GetFirstChild(root); Qx_Smo_GetNext(node) != nullptr;) {
                        node = Qx_Smo_GetNext(node);
                    }
                }
                const uint8_t* payload = data.data() + data.size() - length;
                if (major == 3) {
                    ASSERT_NE(Qx_Smo_GetString(node), nullptr) << what;
                    EXPECT_EQ(std::string(Qx_Smo_GetString(node)), std::string(payload, payload + length)) << what;
                } else {
                    uint32_t got = 0;
                    const uint8_t* bytes = Qx_Smo_GetBytes(node, &got);
                    ASSERT_EQ(got, length) << what;
                    // For length 0 the comparison is skipped, as the pointer may be null and
                    // memcmp must not be given one.
                    EXPECT_TRUE(length == 0 || std::memcmp(bytes, payload, length) == 0) << what;
                }
                // Only the map prefix is longer than two bytes, so this picks out the one place
                // where the node has a name.
                if (place.prefix.size() > 2) {
                    EXPECT_STREQ(Qx_Smo_GetName(node), "b") << what;
                }
                EXPECT_EQ(Serialize(root), data) << what;
                Qx_Smo_Delete(root);

                // Without a payload there is no string byte to cut. Dropping the head byte instead
                // would leave the container prefixes incomplete, which is another status.
                if (length > 0) {
                    const Bytes short_data(data.begin(), data.end() - 1);
                    CountingAllocator tree = MakeCounting();
                    root = nullptr;
                    EXPECT_EQ(Qx_Smo_Deserialize_CBOR(&tree.base, nullptr, short_data.data(),
                                                      static_cast<uint32_t>(short_data.size()), &root),
                              QX_SMO_END_OF_DATA)
                        << what;
                    EXPECT_EQ(root, nullptr) << what;
                    EXPECT_EQ(tree.live, 0) << what;
                }
            }
            if (major == 3) {
                // The same text now serves as the only key of a map with one pair. It is read
                // whole, up to 65536 bytes, but its value is absent.
                Bytes key = {0xA1};
                key.insert(key.end(), item.begin(), item.end());
                tQxSmo* root = nullptr;
                EXPECT_EQ(
                    Qx_Smo_Deserialize_CBOR(nullptr, nullptr, key.data(), static_cast<uint32_t>(key.size()), &root),
                    QX_SMO_INCOMPLETE)
                    << "key length " << length;
                EXPECT_EQ(root, nullptr);
            }
        }
    }
}

// Keys and values counted against the pairs of their map, containers closing
// several levels at once, and items that cannot stand where a key belongs.
TEST(SmoCborDecode, MapPairsAndNestingAreCountedAsTheHeadsSay) {
    struct Case {
        const char* what;
        Bytes data;
        eQxStatus status;
        Bytes canonical;  // what the decoded tree writes; empty: the data itself
    };
    // Some rows depend on the order of checks: the out of range key fails on its length before
    // anyone asks whether it may be a key. In "pair count reached" the map ends after its one
    // pair, so the bytes for "b" are trailing data and do not appear in the tree. In "four levels
    // close at once" the integer 1 fills three inner arrays together, and the 2 must then land in
    // the outermost one.
    const Case cases[] = {
        {"key without value", {0xA2, 0x61, 'a', 0x01, 0x61, 'b'}, QX_SMO_INCOMPLETE, {}},
        {"array waits after a complete map", {0x82, 0xA1, 0x61, 'a', 0x01}, QX_SMO_INCOMPLETE, {}},
        {"pair count reached", {0xA1, 0x61, 'a', 0x01, 0x61, 'b', 0x02}, QX_SMO_SUCCESS, {0xA1, 0x61, 'a', 0x01}},
        {"integer key", {0xA1, 0x01, 0x02}, QX_SMO_UNSUPPORTED, {}},
        {"byte string key", {0xA1, 0x41, 'k', 0x02}, QX_SMO_UNSUPPORTED, {}},
        {"empty map key", {0xA1, 0xA0, 0x02}, QX_SMO_UNSUPPORTED, {}},
        {"array key", {0xA1, 0x81, 0x61, 'k', 0x02}, QX_SMO_UNSUPPORTED, {}},
        {"symbol key", {0xA1, 0xF6, 0x02}, QX_SMO_UNSUPPORTED, {}},
        {"double key", {0xA1, 0xFB, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}, QX_SMO_UNSUPPORTED, {}},
        {"key of a second pair", {0xA2, 0x61, 'a', 0x01, 0x02, 0x03}, QX_SMO_UNSUPPORTED, {}},
        {"tag as value", {0xA1, 0x61, 'a', 0xC1, 0x01}, QX_SMO_UNSUPPORTED, {}},
        {"out of range value", {0xA1, 0x61, 'a', 0x3B, 0x80, 0, 0, 0, 0, 0, 0, 0}, QX_SMO_OUT_OF_RANGE, {}},
        {"out of range key", {0xA1, 0x7B, 0, 0, 0, 1, 0, 0, 0, 0}, QX_SMO_OUT_OF_RANGE, {}},
        {"empty containers complete at their head", {0x83, 0x80, 0xA0, 0x80}, QX_SMO_SUCCESS, {}},
        {"four levels close at once", {0x82, 0x81, 0x81, 0x81, 0x01, 0x02}, QX_SMO_SUCCESS, {}},
        {"levels close in a map",
         {0xA2, 0x61, 'a', 0xA1, 0x61, 'b', 0x81, 0xA1, 0x61, 'c', 0x01, 0x61, 'd', 0xF4},
         QX_SMO_SUCCESS,
         {}},
        {"last pair of an inner map", {0xA1, 0x61, 'a', 0xA2, 0x61, 'b', 0x01, 0x61, 'c'}, QX_SMO_INCOMPLETE, {}},
        {"same names kept in order", {0xA2, 0x61, 'x', 0x01, 0x61, 'x', 0x02}, QX_SMO_SUCCESS, {}},
        {"single widened to double",
         {0x81, 0xFA, 0x3F, 0xC0, 0x00, 0x00},
         QX_SMO_SUCCESS,
         {0x81, 0xFB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"long heads read big-endian",
         {0x82, 0x1B, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x3A, 0x01, 0x02, 0x03, 0x04},
         QX_SMO_SUCCESS,
         {}},
    };
    for (const Case& c : cases) {
        CountingAllocator tree = MakeCounting();
        CountingAllocator scratch = MakeCounting();
        // Each row runs with the default allocator and with the counting one, as the decoder has
        // to give the same result for both. The tree count says something only in the second pass.
        for (tQxSmoAllocator* allocator : {static_cast<tQxSmoAllocator*>(nullptr), &tree.base}) {
            tQxSmo* root = nullptr;
            ASSERT_EQ(Qx_Smo_Deserialize_CBOR(allocator, &scratch.base, c.data.data(),
                                              static_cast<uint32_t>(c.data.size()), &root),
                      c.status)
                << c.what;
            EXPECT_EQ(scratch.live, 0) << c.what;
            if (c.status != QX_SMO_SUCCESS) {
                EXPECT_EQ(root, nullptr) << c.what;
                EXPECT_EQ(tree.live, 0) << c.what;
                continue;
            }
            // Writing the tree gives back the input bytes except where the row names another form:
            // a single becomes a double, and bytes behind the first complete item are dropped.
            EXPECT_EQ(Serialize(root), c.canonical.empty() ? c.data : c.canonical) << c.what;
            Qx_Smo_Delete(root);
            EXPECT_EQ(tree.live, 0) << c.what;
        }
    }
}

// A tree decoder of the test's own, walking the data with the item decoder and
// writing back each item it takes: its status for any data, and on success the
// bytes that the decoded tree must write.
struct ItemWalk {
    // Must stay the first member, because Walk() casts the callbacks pointer back to the walk.
    tQxSmoCborCallbacks cb;
    // One container that still waits for items. An entry exists only while left is above 0, so an
    // empty stack after an item means that the whole tree has been read.
    struct Open {
        bool map;
        // Elements still to come for an array, and pairs, not single items, for a map.
        uint32_t left;
        // Set between a key and its value; for arrays it stays false.
        bool have_key;
    };
    std::vector<Open> open;
    std::vector<char> out;

    // Measures the item, grows out by that size and writes into the new end. The measured size
    // then serves as the room for the write, so it has to be taken from 0 each time. The cursor is
    // made after the resize because growing the vector can move its storage.
    eQxStatus Write(const std::function<eQxStatus(char**, uint32_t*)>& fn) {
        char* none = nullptr;
        uint32_t size = 0;
        fn(&none, &size);
        const size_t at = out.size();
        out.resize(at + size);
        char* cursor = out.data() + at;
        return fn(&cursor, &size);
    }
    bool AtKey() const { return !open.empty() && open.back().map && !open.back().have_key; }
    // One node: counted against its container, and opening its own when it has items.
    void Place(bool container, bool map, uint32_t count) {
        // A container counts as one item of its parent when its head is read, not when it closes.
        // The parent is therefore popped first if this was its last item, and the new container
        // pushed after it. For 0x81 0x81 0x01 the inner head pops the outer array, and the integer
        // pops the inner one, which leaves the stack empty. Closing several levels at once needs
        // no loop.
        if (!open.empty()) {
            open.back().have_key = false;
            if (--open.back().left == 0) {
                open.pop_back();
            }
        }
        // An empty container is complete at its head; pushed with a count of 0 it would wait for
        // items and wrap the count.
        if (container && count > 0) {
            open.push_back({map, count, false});
        }
    }
};

ItemWalk* Walk(tQxSmoCborCallbacks* c) { return reinterpret_cast<ItemWalk*>(c); }

// Gives the status that the tree decoder must give for this data, and on success the bytes that
// its tree must write. It takes one item at a time and keeps an explicit stack of open containers,
// so it shares the item decoder with the library but not the building of the tree.
eQxStatus WalkDecode(const Bytes& data, Bytes* canonical) {
    ItemWalk w;
    w.cb.on_integer = [](tQxSmoCborCallbacks* c, int64_t v) {
        // Only text may stand as a key. The test has to come before Place(), which changes the
        // state it looks at. The status returned here is passed on by the item decoder and ends
        // the walk.
        if (Walk(c)->AtKey()) {
            return QX_SMO_UNSUPPORTED;
        }
        Walk(c)->Place(false, false, 0);
        return Walk(c)->Write([&](char** cur, uint32_t* av) { return Qx_Smo_Serialize_CBOR_Integer(cur, av, v); });
    };
    w.cb.on_double = [](tQxSmoCborCallbacks* c, double v) {
        if (Walk(c)->AtKey()) {
            return QX_SMO_UNSUPPORTED;
        }
        Walk(c)->Place(false, false, 0);
        return Walk(c)->Write([&](char** cur, uint32_t* av) { return Qx_Smo_Serialize_CBOR_Double(cur, av, v); });
    };
    w.cb.on_simple = [](tQxSmoCborCallbacks* c, uint32_t v) {
        if (Walk(c)->AtKey()) {
            return QX_SMO_UNSUPPORTED;
        }
        Walk(c)->Place(false, false, 0);
        return Walk(c)->Write([&](char** cur, uint32_t* av) { return Qx_Smo_Serialize_CBOR_Symbol(cur, av, v); });
    };
    w.cb.on_text = [](tQxSmoCborCallbacks* c, const char* t, uint32_t n) {
        ItemWalk* walk = Walk(c);
        if (walk->AtKey()) {
            // A member name is a terminated text: it ends at its first NUL.
            walk->open.back().have_key = true;
            // The expected bytes for a key with a NUL inside are thus shorter than its input,
            // while a text value keeps its full length.
            n = t != nullptr ? static_cast<uint32_t>(strnlen(t, n)) : 0;
        } else {
            walk->Place(false, false, 0);
        }
        return walk->Write([&](char** cur, uint32_t* av) {
            char* room = nullptr;
            const eQxStatus status = Qx_Smo_Serialize_CBOR_StringPrep(cur, av, n, &room);
            // The measuring pass hands back no room, so the text is copied only in the writing
            // pass. An empty text may come with a null pointer and is skipped too.
            if (room != nullptr && n > 0) {
                std::memcpy(room, t, n);
            }
            return status;
        });
    };
    w.cb.on_bytes = [](tQxSmoCborCallbacks* c, const uint8_t* d, uint32_t n) {
        if (Walk(c)->AtKey()) {
            return QX_SMO_UNSUPPORTED;
        }
        Walk(c)->Place(false, false, 0);
        return Walk(c)->Write([&](char** cur, uint32_t* av) { return Qx_Smo_Serialize_CBOR_Bytes(cur, av, d, n); });
    };
    w.cb.on_map_start = [](tQxSmoCborCallbacks* c, uint32_t n) {
        if (Walk(c)->AtKey()) {
            return QX_SMO_UNSUPPORTED;
        }
        Walk(c)->Place(true, true, n);
        return Walk(c)->Write([&](char** cur, uint32_t* av) { return Qx_Smo_Serialize_CBOR_Object(cur, av, n); });
    };
    w.cb.on_array_start = [](tQxSmoCborCallbacks* c, uint32_t n) {
        if (Walk(c)->AtKey()) {
            return QX_SMO_UNSUPPORTED;
        }
        Walk(c)->Place(true, false, n);
        return Walk(c)->Write([&](char** cur, uint32_t* av) { return Qx_Smo_Serialize_CBOR_Array(cur, av, n); });
    };
    // Empty data is the end of data, while running out later, with a container still open, is
    // incomplete. Testing this before the loop keeps the two apart.
    if (data.empty()) {
        return QX_SMO_END_OF_DATA;
    }
    uint32_t remaining = static_cast<uint32_t>(data.size());
    do {
        if (remaining == 0) {
            return QX_SMO_INCOMPLETE;
        }
        // The next unread byte is found from the end of the data, size minus remaining, so
        // remaining is the only position to keep. The item decoder lowers it by what it took.
        const eQxStatus status = Qx_Smo_Parse_CBOR(&w.cb, data.data() + data.size() - remaining, &remaining);
        if (status != QX_SMO_SUCCESS) {
            return status;
        }
    } while (!w.open.empty());
    // Reached only when the first item is complete with all it contains; bytes behind it are
    // neither read nor copied.
    canonical->assign(w.out.begin(), w.out.end());
    return QX_SMO_SUCCESS;
}

// The tree decoder against the item decoder walk above, on a message holding
// every kind of item and head size, cut at every length and with every byte
// replaced by bytes that start other items: the same status every time, the
// same tree on success, and nothing left allocated on failure. Each input sits
// in a block of its own size, so a read past its end shows under a memory checker.
TEST(SmoCborDecode, AgreesWithTheItemDecoderOnEveryCutAndByteChange) {
    const uint8_t blob[] = {0x00, 0xFF, 0x10, 0x7F};
    // 300 characters need a length in two following bytes. Together with 200, 70000 and 1 << 40
    // the message then has arguments of each size: 1, 2, 4 and 8 bytes.
    const std::string long_text(300, 'q');
    tQxSmo* built = Qx_Smo_Build(nullptr,
                                 "{name=s n=i neg=I big=I pi=f list=[i[]{}sTFNU[[i]]] empty={} raw=b long=s "
                                 "inner={a=[{b=i c=s}{}] d=N} last=i}",
                                 "watch", 200, static_cast<int64_t>(-70000), static_cast<int64_t>(1) << 40, 3.25, 1,
                                 "x", 5, blob, 4, long_text.c_str(), 9, "cv", 70000);
    ASSERT_NE(built, nullptr);
    const Bytes message = Serialize(built);
    Qx_Smo_Delete(built);

    const uint8_t replacements[] = {0x00, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x3B, 0x40, 0x5B,
                                    0x60, 0x61, 0x78, 0x7A, 0x7B, 0x80, 0x81, 0x9B, 0xA0, 0xA1,
                                    0xBA, 0xC1, 0xF4, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFF};
    std::vector<Bytes> inputs;
    // Runs from 0 to the full size inclusive, so the empty input and the untouched message are
    // both among the inputs.
    for (size_t cut = 0; cut <= message.size(); ++cut) {
        inputs.emplace_back(message.begin(), message.begin() + cut);
    }
    for (size_t at = 0; at < message.size(); ++at) {
        for (const uint8_t byte : replacements) {
            // Putting in the byte that is already there would only repeat the untouched message.
            if (message[at] != byte) {
                inputs.push_back(message);
                inputs.back()[at] = byte;
            }
        }
    }
    for (const Bytes& input : inputs) {
        Bytes expected;
        const eQxStatus want = WalkDecode(input, &expected);
        // A fresh block of exactly the input's size.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[input.empty() ? 1 : input.size()]);
        // The block has at least one byte, so even the empty input comes with a real pointer and
        // size 0. The copy is skipped for it, as the vector's data pointer may be null.
        if (!input.empty()) {
            std::memcpy(exact.get(), input.data(), input.size());
        }
        for (const bool own_allocator : {false, true}) {
            CountingAllocator tree = MakeCounting();
            tQxSmo* root = nullptr;
            const eQxStatus got = Qx_Smo_Deserialize_CBOR(own_allocator ? &tree.base : nullptr, nullptr, exact.get(),
                                                          static_cast<uint32_t>(input.size()), &root);
            // The status is compared before the tree is used, and the test stops at the first
            // difference: a wrong status would leave nothing sensible to compare or delete.
            ASSERT_EQ(got, want) << "input of " << input.size() << " bytes, own allocator " << own_allocator;
            if (got == QX_SMO_SUCCESS) {
                ASSERT_EQ(Serialize(root), expected) << "input of " << input.size() << " bytes";
                Qx_Smo_Delete(root);
            } else {
                EXPECT_EQ(root, nullptr);
            }
            EXPECT_EQ(tree.live, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Nodes, paths and the builder

TEST(SmoTree, FindFollowsNamesAndIndexes) {
    tQxSmo* root = Qx_Smo_Build(nullptr, "{list=[ii] a={b=[iii]}}", 10, 20, 7, 8, 9);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_Find(root, "list[1]")), 20);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_Find(root, "a.b[2]")), 9);
    // An index counts children in order and works on objects as well: [1] is the second member of
    // the root, which is a.
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_Find(root, "[1].b[0]")), 7);
    // A path must match completely. A prefix of a name, a missing or empty index, text straight
    // after a bracket and an index too large for 32 bits all find nothing, rather than the nearest
    // node.
    const char* misses[] = {"lis", "list[2]", "list[x]", "list[1", "list[]", "list[1]x", "a.c", "list[99999999999]"};
    for (const char* path : misses) {
        EXPECT_EQ(Qx_Smo_Find(root, path), nullptr) << path;
    }
    // Gives the first child of the node that the path names, here the 10 at the head of list, and
    // not the list itself.
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_FindChild(root, "list")), 10);
    tQxSmo* empty = Qx_Smo_CreateObject(nullptr);
    EXPECT_EQ(Qx_Smo_Find(empty, "a"), nullptr);
    Qx_Smo_Delete(empty);
    Qx_Smo_Delete(root);
}

TEST(SmoTree, LongerStringKeepsNameAndPlaceAmongSiblings) {
    CountingAllocator alloc = MakeCounting();
    tQxSmo* root = Qx_Smo_Build(&alloc.base, "{a=i b=s c=i}", 1, "x", 3);
    ASSERT_NE(root, nullptr);
    tQxSmo* b = Qx_Smo_GetChildByName(root, "b");
    tQxSmo* same = Qx_Smo_SetString(b, "y", 0);
    EXPECT_EQ(same, b);  // shorter or equal: in place

    // The longer text does not fit the old node, so a new one takes its place in the chain of
    // siblings. The checks below follow each link to it: its parent, the member before, the member
    // after and the lookup by name. From here b must not be used.
    tQxSmo* moved = Qx_Smo_SetString(b, "a much longer text", 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(Qx_Smo_GetName(moved), "b");
    EXPECT_EQ(Qx_Smo_GetParent(moved), root);
    EXPECT_EQ(Qx_Smo_GetNext(Qx_Smo_GetFirstChild(root)), moved);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetNext(moved)), 3);
    EXPECT_EQ(Qx_Smo_GetChildByName(root, "b"), moved);
    EXPECT_STREQ(Qx_Smo_GetString(moved), "a much longer text");

    tQxSmo* c = Qx_Smo_GetChildByName(root, "c");
    // A member that is not text is handed back unchanged, not turned into text and not reported by
    // a null.
    EXPECT_EQ(Qx_Smo_SetString(c, "ignored", 0), c);
    EXPECT_EQ(Qx_Smo_GetInteger(c), 3);

    tQxSmo* last = Qx_Smo_Build(&alloc.base, "[sb]", "q", "ab", 2);
    // The grown node is the last child this time, so the parent's last_child has to move to it as
    // well. If it kept the old address, a later append would link to a node that is gone.
    tQxSmo* bytes = Qx_Smo_SetBytes(Qx_Smo_GetNext(Qx_Smo_GetFirstChild(last)), "abcdef", 6);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(last->last_child, bytes);
    EXPECT_EQ(Serialize(last), (Bytes{0x82, 0x61, 'q', 0x46, 'a', 'b', 'c', 'd', 'e', 'f'}));

    Qx_Smo_Delete(last);
    Qx_Smo_Delete(root);
    EXPECT_EQ(alloc.live, 0);
}

TEST(SmoTree, AddChildRefusals) {
    tQxSmo* object = Qx_Smo_CreateObject(nullptr);
    tQxSmo* array = Qx_Smo_CreateArray(nullptr);
    tQxSmo* text = Qx_Smo_CreateString(nullptr, "t", 0);
    tQxSmo* attached = Qx_Smo_CreateInteger(nullptr, 1);
    ASSERT_EQ(Qx_Smo_AddChild(object, "x", 0, attached), QX_SMO_SUCCESS);
    ASSERT_EQ(Qx_Smo_AddChild(object, "arr", 0, array), QX_SMO_SUCCESS);
    tQxSmo* loose = Qx_Smo_CreateInteger(nullptr, 2);

    // A refused child still belongs to the caller: loose goes through several refusals and is then
    // added to the array for real. Array items may not have a name, text cannot hold children, and
    // a node that already has a parent cannot get a second one.
    EXPECT_EQ(Qx_Smo_AddChild(array, "named", 0, loose), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(text, nullptr, 0, loose), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(array, nullptr, 0, attached), QX_SMO_NOT_ALLOWED);
    // The array already sits inside this object. Besides making the tree endless, the link would
    // leave no root from which to free it.
    EXPECT_EQ(Qx_Smo_AddChild(array, nullptr, 0, object), QX_SMO_NOT_ALLOWED);  // would make a cycle
    EXPECT_EQ(Qx_Smo_AddChild(object, nullptr, 0, object), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(nullptr, nullptr, 0, loose), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_AddChild(array, nullptr, 0, loose), QX_SMO_SUCCESS);
    EXPECT_EQ(Qx_Smo_GetChildCount(array), 1u);

    // The delete takes loose with it, as the array owns it by now. The object's last_child must go
    // back to the member before, which the check below confirms.
    Qx_Smo_Delete(array);  // unlinks it from the object
    EXPECT_EQ(Qx_Smo_GetChildCount(object), 1u);
    EXPECT_EQ(object->last_child, attached);
    Qx_Smo_Delete(text);
    Qx_Smo_Delete(object);
}

TEST(SmoTree, ValueReadersConvertAndSaturate) {
    struct Case {
        double value;
        int64_t integer;
    };
    // Fractions are cut towards zero on both sides, so -2.9 gives -2. NaN and values beyond
    // int64_t need a test before the conversion, since C++ leaves a plain cast of them undefined.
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
    // Reading a value as a kind it does not have gives a neutral answer, null here, and not an
    // error. Setting is stricter: a double is refused on an integer node, so a node's type does
    // not change.
    EXPECT_EQ(Qx_Smo_GetSymbol(i), QX_SMO_SYMBOL_NULL);
    EXPECT_EQ(Qx_Smo_GetString(i), nullptr);
    EXPECT_EQ(Qx_Smo_SetDouble(i, 1.0), QX_SMO_NOT_ALLOWED);
    EXPECT_EQ(Qx_Smo_SetInteger(i, 6), QX_SMO_SUCCESS);
    EXPECT_EQ(Qx_Smo_GetInteger(i), 6);
    // Starts at 99 to show that a failed read clears the length, so a caller who looks only at the
    // length does not use the null pointer.
    uint32_t length = 99;
    EXPECT_EQ(Qx_Smo_GetBytes(i, &length), nullptr);
    EXPECT_EQ(length, 0u);
    Qx_Smo_Delete(i);

    // A null text gives an empty string whatever length comes with it; trusting the 5 would read
    // from null.
    tQxSmo* s = Qx_Smo_CreateString(nullptr, nullptr, 5);
    EXPECT_STREQ(Qx_Smo_GetString(s), "");
    Qx_Smo_Delete(s);
}

TEST(SmoBuild, MalformedFormatsFailAndFreeThePartialTree) {
    const char* formats[] = {"", "{", "{a", "ii", "{a=i]", "[}", "{a=}", "[i]]", "{a=i", "[[i]"};
    for (const char* format : formats) {
        CountingAllocator alloc = MakeCounting();
        // None of these formats takes more than two values, and arguments left over in a variable
        // list are ignored, so one call serves them all. Several rows fail only after nodes exist,
        // such as "{a=i" or "[i]]", and the live count shows that those were freed.
        EXPECT_EQ(Qx_Smo_Build(&alloc.base, format, 1, 2), nullptr) << format;
        EXPECT_EQ(alloc.live, 0) << format;
    }
}

TEST(SmoBuild, ScalarAndNamedMembers) {
    tQxSmo* one = Qx_Smo_Build(nullptr, "i", 42);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Qx_Smo_GetInteger(one), 42);
    Qx_Smo_Delete(one);

    // Commas and spaces both separate members. In "=F" the name comes from the arguments while the
    // symbol itself takes none, so "third" is the last argument.
    tQxSmo* root = Qx_Smo_Build(nullptr, "{a=i, b=s =F}", 1, "two", "third");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Qx_Smo_GetChildCount(root), 3u);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(root, "a")), 1);
    EXPECT_STREQ(Qx_Smo_GetString(Qx_Smo_GetChildByName(root, "b")), "two");
    EXPECT_EQ(Qx_Smo_GetSymbol(Qx_Smo_GetChildByName(root, "third")), QX_SMO_SYMBOL_FALSE);
    Qx_Smo_Delete(root);
}

TEST(SmoBuild, ValueWithoutMemoryIsLeftOut) {
    // Allocation 0 is the object, 1 the first integer (refused), then the rest.
    CountingAllocator alloc = MakeCounting(1);
    // The build still succeeds with one member less, so a non-null root does not prove that each
    // value is there. The argument of the lost member has to be consumed all the same, or b would
    // receive the 1 meant for a.
    tQxSmo* root = Qx_Smo_Build(&alloc.base, "{a=i b=i}", 1, 2);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Qx_Smo_GetChildCount(root), 1u);
    EXPECT_EQ(Qx_Smo_GetInteger(Qx_Smo_GetChildByName(root, "b")), 2);
    Qx_Smo_Delete(root);
    EXPECT_EQ(alloc.live, 0);
}

}  // namespace
