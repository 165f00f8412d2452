// JavaScript values in CBOR: the "cbor" module's encode and decode on a full
// JavaScript context (one table of scripts and the bytes or values they give),
// and the decoder's statuses for input it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_libs/plumojs/src/api/plumo_api_util_smo.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// hex(buffer) shows encoded bytes; bytes(hex) makes input; show(value) names
// an ArrayBuffer by its size and anything else by its JSON text.
const char kPrelude[] =
    "var cbor = require('cbor');"
    "function hex(b) { return Array.from(new Uint8Array(b)).map(function (x) {"
    "  return ('0' + x.toString(16)).slice(-2); }).join(''); }"
    "function bytes(h) { var a = new Uint8Array(h.length / 2);"
    "  for (var i = 0; i < a.length; ++i) a[i] = parseInt(h.substr(2 * i, 2), 16); return a.buffer; }"
    "function show(v) { if (v instanceof ArrayBuffer) return 'ArrayBuffer ' + hex(v);"
    "  return v === undefined ? 'undefined' : JSON.stringify(v); }"
    "function nest(n) { var v = 1; for (var i = 0; i < n; ++i) v = [v]; return v; }";

// Each test gets its own JavaScript context: SetUp creates it and runs the prelude, whose
// functions become globals that the test scripts call by name, and TearDown destroys it. Globals a
// script adds therefore last until the end of one test and never reach the next.
class JsCbor : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        // Value-initialising the struct zeroes every option that is not set below, so no field
        // holds an indeterminate value.
        tQxJContextOptions options = {};
        options.api_version = {8, 2, 0, ""};
        options.main_script_path = strdup("./index.js");
        // ASSERT rather than EXPECT: a fatal failure in SetUp makes gtest skip the test body,
        // which could do nothing useful without a context.
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        // The trailing "undefined" fixes the script's result, so an exception in the prelude shows
        // up here as a "throw ..." text instead of as puzzling failures in later cases.
        ASSERT_EQ("undefined", QxTestJsEnv_Eval(std::string(kPrelude) + "; undefined"));
    }
    void TearDown() override { Qx_JContext_Destroy(); }
};

// Each row is a script and the text it must give; a script that throws gives "throw " followed by
// the error, so refusals sit in the same table as results.
TEST_F(JsCbor, EncodeAndDecodeCases) {
    // Reading a row: a2 opens a map of two pairs, 61 61 is the text "a", 01 its value, 61 62 is
    // "b", and 82 f5 f6 an array of true and null. Negative integers hold -1 - n, so -500 is 39
    // with 0x01f3 = 499. In {b: 1, 10: 2} the key "10" comes first because JavaScript lists
    // integer-like names before others. Ten nested arrays encode and eleven fail. When decoding,
    // bytes after the first item are ignored ('0102' gives 1), and the later of two equal keys
    // wins.
    const struct {
        const char* script;
        const char* expected;
    } kCases[] = {
        // Encoding: maps in property order, shortest integer heads, doubles in 8 bytes.
        {"hex(cbor.encode({a: 1, b: [true, null]}))", "a2616101616282f5f6"},
        {"hex(cbor.encode(1.5))", "fb3ff8000000000000"},
        {"hex(cbor.encode(1))", "01"},
        {"hex(cbor.encode(-1))", "20"},
        {"hex(cbor.encode(-0))", "00"},
        {"hex(cbor.encode(-500))", "3901f3"},
        {"hex(cbor.encode(Math.pow(2, 53)))", "1b0020000000000000"},
        {"hex(cbor.encode(NaN))", "fb7ff8000000000000"},
        {"hex(cbor.encode(new cbor.Float(1)))", "fb3ff0000000000000"},
        {"hex(cbor.encode({f: new cbor.Float(2)}))", "a16166fb4000000000000000"},
        {"hex(cbor.encode(undefined))", "f7"},
        {"hex(cbor.encode(function () {}))", "a0"},
        {"hex(cbor.encode(new Uint8Array([1, 2, 3])))", "43010203"},
        {"hex(cbor.encode(new Uint8Array([9, 1, 2, 3, 9]).subarray(1, 4)))", "43010203"},
        {"hex(cbor.encode(new ArrayBuffer(2)))", "420000"},
        {"hex(cbor.encode('\\u00e9'))", "62c3a9"},
        {"hex(cbor.encode(nest(9)))",
         "818181818181818181"
         "01"},
        {"cbor.encode(nest(10)).byteLength", "11"},
        {"cbor.encode(nest(11))", "throw Error: Failed to calculate size from cbor"},
        {"cbor.encode(Symbol('s'))", "throw Error: Failed to calculate size from cbor"},
        // Integer-like property names are names like any other: text keys.
        {"hex(cbor.encode({1: 'a'}))", "a161316161"},
        {"hex(cbor.encode({b: 1, 10: 2}))", "a262313002616201"},
        {"show(cbor.decode(cbor.encode({1: 'a', 2: [3], x: {0: null}})))",
         "{\"1\":\"a\",\"2\":[3],\"x\":{\"0\":null}}"},
        {"show(cbor.decode(bytes('a161316161')))", "{\"1\":\"a\"}"},
        {"new cbor.Float(3).value", "3"},
        {"Object.keys(new cbor.Float(3)).join()", "value"},
        // Decoding.
        {"show(cbor.decode(bytes('43010203')))", "ArrayBuffer 010203"},
        {"show(cbor.decode(bytes('0102')))", "1"},
        {"show(cbor.decode(bytes('a2616101616102')))", "{\"a\":2}"},
        {"show(cbor.decode(bytes('83f4f5f6')))", "[false,true,null]"},
        {"show(cbor.decode(bytes('f7')))", "undefined"},
        {"show(cbor.decode(bytes('3903e7')))", "-1000"},
        {"show(cbor.decode(bytes('fa3fc00000')))", "1.5"},
        {"show(cbor.decode(bytes('a1616182a080')))", "{\"a\":[{},[]]}"},
        {"show(cbor.decode(new Uint8Array(bytes('a16178820102'))))", "{\"x\":[1,2]}"},
        {"show(cbor.decode(cbor.encode({x: [1, 's', {y: null}], z: 'w'})))",
         "{\"x\":[1,\"s\",{\"y\":null}],\"z\":\"w\"}"},
        {"cbor.decode(bytes('a10102'))", "throw Error: Failed to decode CBOR object"},
        {"cbor.decode(bytes('c100'))", "throw Error: Failed to decode CBOR object"},
        {"cbor.decode(bytes('f93c00'))", "throw Error: Failed to decode CBOR object"},
        {"cbor.decode(bytes('1bffffffffffffffff'))", "throw Error: Failed to decode CBOR object"},
        {"cbor.decode(bytes('8201'))", "throw Error: Failed to decode CBOR object"},
        {"cbor.decode(bytes('19'))", "throw Error: Failed to decode CBOR object"},
        {"cbor.decode(bytes('6341'))", "throw Error: Failed to decode CBOR object"},
        {"cbor.decode(bytes(''))", "throw Error: Failed to decode CBOR object"},
        {"cbor.decode(5)", "throw TypeError: Value is not an ArrayBuffer or ArrayBufferView"},
    };
    for (const auto& c : kCases) {
        // One side is a std::string, so this compares text and not pointers. EXPECT lets the
        // remaining rows run, and the script is printed to identify the row.
        EXPECT_EQ(c.expected, QxTestJsEnv_Eval(c.script)) << c.script;
    }
}

// The decoder's own statuses: 3 unsupported item, 6 out of range, 8 malformed,
// cut short or empty; nothing built is left behind.
TEST_F(JsCbor, DecoderStatuses) {
    // Lengths are given explicitly because an item may contain a zero byte, as c1 00 does, where
    // strlen would stop early. The row 82 01 81 ends with an inner array just opened inside an
    // unfinished outer one, so two containers have to be given up, not one.
    const struct {
        const char* bytes;
        uint32_t length;
        eQxStatus status;
    } kCases[] = {
        {"\xc1\x00", 2, QX_SMO_UNSUPPORTED},    {"\xf9\x3c\x00", 3, QX_SMO_UNSUPPORTED},
        {"\x9f\xff", 2, QX_SMO_UNSUPPORTED},    {"\x1b\xff\xff\xff\xff\xff\xff\xff\xff", 9, QX_SMO_OUT_OF_RANGE},
        {"\xa1\x01\x02", 3, QX_SMO_INCOMPLETE}, {"\x82\x01", 2, QX_SMO_INCOMPLETE},
        {"\x82\x01\x81", 3, QX_SMO_INCOMPLETE}, {"\x19", 1, QX_SMO_INCOMPLETE},
        {"\x63\x41", 2, QX_SMO_INCOMPLETE},     {"", 0, QX_SMO_INCOMPLETE},
    };
    // Counted after SetUp, so handles held by the context itself are part of the baseline and only
    // those left by the decoder can change the number.
    const uint32_t live = Qx_JsEngine_LiveHandles();
    for (const auto& c : kCases) {
        // Starts as 7 instead of kQxJsNoValue, so the check below passes only if the decoder
        // itself writes kQxJsNoValue when it fails.
        tQxJsValue value = 7;
        EXPECT_EQ(c.status, Qx_JsCbor_Decode(nullptr, reinterpret_cast<const uint8_t*>(c.bytes), c.length, &value))
            << c.length << " bytes";
        EXPECT_EQ(kQxJsNoValue, value);
    }
    // Checked once for all rows: a handle left by any of them fails here, without telling which
    // row it was.
    EXPECT_EQ(live, Qx_JsEngine_LiveHandles());
}

// A reader over bytes that arrive a few at a time: each get offers one more
// byte than the last (up to the end); consume may be refused.
struct tDripReader {
    // Has to stay the first member: the decoder passes back only a pointer to this part, and the
    // callbacks cast it to the whole tDripReader.
    tQxJsCborReader reader;
    std::string bytes;
    // Offset of the first byte not yet taken. The callbacks keep consumed <= arrived <=
    // bytes.size().
    size_t consumed = 0;
    size_t arrived = 0;
    // When set, DripConsume turns down every request, even for bytes that were offered.
    bool refuse = false;
};

// Offers the window from consumed to arrived. With nothing consumed, the first get offers one byte
// and the second two, so the decoder sees each item grow from its first byte. Returns 0 only once
// all bytes have arrived and been consumed.
int DripGet(tQxJsCborReader* r, const uint8_t** data, uint32_t* length) {
    tDripReader* d = reinterpret_cast<tDripReader*>(r);
    // Growing before the window is measured means a get always has something to offer while bytes
    // are still to arrive.
    if (d->arrived < d->bytes.size()) ++d->arrived;
    *data = reinterpret_cast<const uint8_t*>(d->bytes.data()) + d->consumed;
    *length = static_cast<uint32_t>(d->arrived - d->consumed);
    return *length > 0 ? 1 : 0;
}

// Returns 0 when the bytes are taken and 1 when refused; a refusal leaves the position unchanged.
int DripConsume(tQxJsCborReader* r, uint32_t count) {
    tDripReader* d = reinterpret_cast<tDripReader*>(r);
    // Taking more than was offered is refused, since consumed would pass arrived and the unsigned
    // length in DripGet would wrap to a huge number.
    if (d->refuse || count > d->arrived - d->consumed) return 1;
    d->consumed += count;
    return 0;
}

TEST_F(JsCbor, StreamDecoderWaitsForBytesAsTheyArrive) {
    const struct {
        // Built with an explicit length, since the first row ends in a zero byte: 19 01 00 is 256.
        std::string bytes;
        bool refuse;
        // In the second row 19 needs two more bytes but only one comes, so the window stops
        // growing at two bytes and the decoder has to report the end instead of waiting on. In the
        // third the item is complete and only the consume fails.
        eQxStatus status;
        const char* json;
    } kCases[] = {
        {std::string("\xa2\x61\x61\x82\x01\x63xyz\x61\x62\x19\x01\x00", 14), false, QX_SMO_SUCCESS,
         "{\"a\":[1,\"xyz\"],\"b\":256}"},
        {std::string("\x82\x01\x19\x01", 4), false, QX_SMO_INCOMPLETE, nullptr},  // ends inside an item
        {std::string("\x01", 1), true, QX_SMO_INVALID, nullptr},
    };
    for (const auto& c : kCases) {
        // A new reader for every row, so both counters start at zero.
        tDripReader drip;
        drip.reader = {DripGet, DripConsume};
        drip.bytes = c.bytes;
        drip.refuse = c.refuse;
        tQxJsValue value = kQxJsNoValue;
        // The sizes 14, 4 and 1 all differ, so the size printed on failure identifies the row.
        ASSERT_EQ(c.status, Qx_JsCbor_DecodeStream(nullptr, &drip.reader, &value)) << c.bytes.size();
        if (c.json == nullptr) {
            EXPECT_EQ(kQxJsNoValue, value);
            continue;
        }
        tQxJsValue global = Qx_JsEngine_Global();
        tQxJsValue name = Qx_JsEngine_StringZ("decoded");
        // Storing the value in a global lets a script turn it into JSON. Set returns a handle of
        // its own that has to be released, while name, global and value are still held here and
        // released below.
        Qx_JsEngine_Release(Qx_JsEngine_Set(global, name, value));
        EXPECT_EQ(c.json, QxTestJsEnv_Eval("JSON.stringify(decoded)"));
        Qx_JsEngine_Release(name);
        Qx_JsEngine_Release(global);
        Qx_JsEngine_Release(value);
    }
}

}  // namespace
