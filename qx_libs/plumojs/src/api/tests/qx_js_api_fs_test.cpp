// The "fs" module on a full JavaScript context: descriptor slots and their
// errors, reads and writes into buffers and typed-array views, whole-file reads
// and writes in each encoding, directory listing and the version gates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "tests/support/qx_test_js_env.h"

namespace {

std::vector<std::pair<uint32_t, std::string>> g_bridge;  // host console messages

eQxStatus prv_console(uint32_t kind, const char* text) {
    g_bridge.push_back({kind, text});
    return kqx_ok;
}
int32_t prv_bridge_state() { return 4; }
const tQxPlumoportHostHooks kHooks = {nullptr, nullptr, prv_console, prv_bridge_state, nullptr, nullptr, nullptr};

std::string ReadHost(const std::string& path) {
    std::ifstream f(QxTestJsEnv_HostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class JsFs : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        g_bridge.clear();
        Qx_Plumoport_SetHostHooks(&kHooks);
        mkdir(QxTestJsEnv_HostPath("/private/data/").c_str(), 0755);
    }
    void TearDown() override {
        Stop();
        Qx_Plumoport_SetHostHooks(nullptr);
    }
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        tQxJContextOptions options = {};
        options.api_version = version;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
        ASSERT_EQ("object", Eval("var fs = require('fs'); typeof fs"));
    }
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
    }
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source); }
    struct tCase {
        const char* script;
        const char* result;
    };
    void RunCases(const std::vector<tCase>& cases) {
        for (const tCase& c : cases) {
            EXPECT_EQ(c.result, Eval(c.script)) << c.script;
        }
    }
    bool running_ = false;
};

TEST_F(JsFs, DescriptorSlotsAndTheirErrors) {
    QxTestJsEnv_WriteFile("/private/data/a.txt", "hello");
    Start();
    RunCases({
        {"var fds = []; for (var i = 0; i < 5; ++i) fds.push(fs.openSync('/private/data/a.txt', 'r')); fds.join()",
         "0,1,2,3,4"},
        {"fs.openSync('/private/data/a.txt', 'r')", "throw Error: No available fd slots"},
        {"fs.closeSync(2); fs.openSync('/private/data/a.txt', 'r')", "2"},
        {"fs.closeSync(9); fs.closeSync(-1); 'ignored'", "ignored"},
        {"fds.forEach(function (fd) { fs.closeSync(fd); }); fs.openSync('/private/data/a.txt', 'r')", "0"},
        // Eleven bytes of flags are no flags at all.
        {"fs.openSync('/private/data/a.txt', 'rrrrrrrrrrr')", "throw Error: Couldn't open file: /private/data/a.txt"},
        {"fs.openSync('/private/data/none/b.txt', 'r')", "throw Error: Couldn't open file: /private/data/none/b.txt"},
        {"fs.readSync(7, new ArrayBuffer(4))", "throw Error: Bad fd"},
        {"fs.readSync(3, new ArrayBuffer(4))", "throw Error: Bad fd"},
        {"fs.readSync(0, 5)", "throw TypeError: Argument at index 1 is not a ArrayBuffer"},
        {"fs.writeSync(0, 'text')", "throw TypeError: Argument at index 1 is not a ArrayBuffer"},
        {"fs.readSync(0, {})", "throw TypeError: Value is not an ArrayBuffer or ArrayBufferView"},
        {"fs.openSync('/private/data/a.txt')", "throw TypeError: Not enough arguments"},
    });
    // A failed open leaves no slot taken: four more opens still fit.
    EXPECT_EQ("1,2,3,4", Eval("var more = []; for (var i = 0; i < 4; ++i) more.push(fs.openSync('a.txt', 'r')); "
                              "more.join()"));
}

TEST_F(JsFs, FlagsRwPlusOpenReadOnly) {
    QxTestJsEnv_WriteFile("/private/data/a.txt", "hello");
    Start();
    testing::internal::CaptureStdout();
    EXPECT_EQ("5 0", Eval("var fd = fs.openSync('/private/data/a.txt', 'rw+'); var b = new ArrayBuffer(8);"
                          "fs.readSync(fd, b) + ' ' + fs.writeSync(fd, new Uint8Array([1, 2]).buffer)"));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Write failed")) << out;
    EXPECT_EQ("hello", ReadHost("/private/data/a.txt"));
}

TEST_F(JsFs, ReadsAndWritesKeepInsideTheirBuffers) {
    QxTestJsEnv_WriteFile("/private/data/n.bin", "0123456789abcdefXYZ");
    Start();
    RunCases({
        {"var fd = fs.openSync('/private/data/n.bin', 'r'); var b16 = new ArrayBuffer(16);"
         "fs.readSync(fd, b16) + ':' + String.fromCharCode.apply(null, new Uint8Array(b16))",
         "16:0123456789abcdef"},
        // The next read starts where the last one ended.
        {"var b4 = new ArrayBuffer(4); fs.readSync(fd, b4) + ':' + String.fromCharCode.apply(null, new "
         "Uint8Array(b4, 0, 3))",
         "3:XYZ"},
        {"fs.readSync(fd, b16, 16)", "throw Error: Length + Offset extends beyond bounds of buffer"},
        {"fs.readSync(fd, b16, 15, 2)", "throw Error: Length + Offset extends beyond bounds of buffer"},
        {"fs.readSync(fd, b16, -1)", "throw Error: Length + Offset extends beyond bounds of buffer"},
        {"fs.readSync(fd, b16, 0, -1)", "throw Error: Length + Offset extends beyond bounds of buffer"},
        {"fs.readSync(fd, new ArrayBuffer(0), 0, 1)", "throw Error: Length + Offset extends beyond bounds of buffer"},
        {"fs.readSync(fd, new ArrayBuffer(0))", "0"},
        // A position seeks from the start first.
        {"fs.readSync(fd, b16, 14, 2, 10) + ':' + String.fromCharCode.apply(null, new Uint8Array(b16, 14, 2))", "2:ab"},
        // A view stands for its own bytes: bytes 4 to 7 of b change, nothing else.
        {"var b = new ArrayBuffer(12); new Uint8Array(b).fill(46);"
         "fs.readSync(fd, new Uint8Array(b, 4, 4), 0, 4, 0) + ':' + String.fromCharCode.apply(null, new "
         "Uint8Array(b))",
         "4:....0123...."},
        {"fs.readSync(fd, new Uint8Array(b, 8, 4), 2, 3)",
         "throw Error: Length + Offset extends beyond bounds of buffer"},
        {"fs.writeSync(fd, b)", "0"},
    });
    Eval("fs.closeSync(fd)");
    // Writes take the view's bytes too.
    EXPECT_EQ("2", Eval("var w = fs.openSync('/private/data/w.bin', 'w');"
                        "var src = new Uint8Array([65, 66, 67, 68, 69]);"
                        "var n = fs.writeSync(w, src.subarray(1, 3)); fs.closeSync(w); n"));
    EXPECT_EQ("BC", ReadHost("/private/data/w.bin"));
}

TEST_F(JsFs, WholeFilesInEachEncoding) {
    QxTestJsEnv_WriteFile("/private/data/o.json", "{\"a\":1}");
    QxTestJsEnv_WriteFile("/private/data/junk.cbor", "\xff\xfe");
    QxTestJsEnv_WriteFile("/private/data/plain.txt", "plain");
    Start();
    RunCases({
        {"var ab = fs.readFileSync('/private/data/o.json'); (ab instanceof ArrayBuffer) + ' ' + ab.byteLength",
         "true 7"},
        {"fs.readFileSync('/private/data/o.json', 'json').a", "1"},
        {"fs.readFileSync('o.json', 'utf-8')", "{\"a\":1}"},
        {"fs.readFileSync('/private/data/junk.cbor', 'cbor')",
         "throw Error: Failed to deserialize CBOR file: /private/data/junk.cbor"},
        {"fs.readFileSync('/private/data/o.json', 'latin1')",
         "throw TypeError: Argument at index 2 is invalid: Invalid encoding"},
        {"fs.readFileSync('/private/data/missing.txt')", "throw Error: Couldn't find file: /private/data/missing.txt"},
        {"fs.readFileSync('/private/data/plain.txt', 'json')",
         "throw SyntaxError: JSON.parse: unexpected character at line 1 column 1 of the JSON data"},
        {"fs.statSync('/private/data/o.json').size + ' ' + (fs.statSync('o.json').mtime instanceof Date)", "7 true"},
        {"fs.statSync('/private/data/missing.txt')", "throw Error: Couldn't stat file: /private/data/missing.txt"},
        {"fs.unlinkSync('/private/data/missing.txt')", "throw Error: Couldn't open file: /private/data/missing.txt"},
        {"fs.renameSync('/private/data/missing.txt', 'x')",
         "throw Error: Couldn't rename file: /private/data/missing.txt"},
    });
}

TEST_F(JsFs, RefusedWritesLeaveTheOldContents) {
    QxTestJsEnv_WriteFile("/private/data/keep.txt", "old");
    Start();
    RunCases({
        {"fs.writeFileSync('/private/data/keep.txt', 5)",
         "throw TypeError: Value is not an ArrayBuffer or ArrayBufferView"},
        {"var o = {}; o.self = o; fs.writeFileSync('/private/data/keep.txt', o, 'json')",
         "throw TypeError: cyclic object value"},
        {"fs.writeFileSync('/private/data/keep.txt', 5, 'ascii')", "throw Error: Argument not a string"},
        {"fs.writeFileSync('/private/data/keep.txt', 'x', 'latin1')", "throw Error: Invalid encoding"},
        {"fs.writeFileSync('/mnt/assets/new.txt', 'x', 'ascii')",
         "throw Error: Couldn't open file: /mnt/assets/new.txt"},
    });
    EXPECT_EQ("old", ReadHost("/private/data/keep.txt"));
}

TEST_F(JsFs, WrittenFilesHoldTheirEncodedBytes) {
    Start();
    struct {
        const char* script;
        const char* bytes;
    } const cases[] = {
        {"fs.writeFileSync('/private/data/t.txt', 'h\\u00e9', 'utf-8')", "h\xc3\xa9"},
        {"fs.writeFileSync('/private/data/t.txt', {b: [1, 'x']}, 'json')", "{\"b\":[1,\"x\"]}"},
        // JSON leaves a function out: nothing to write.
        {"fs.writeFileSync('/private/data/t.txt', function () {}, 'json')", ""},
        {"fs.writeFileSync('/private/data/t.txt', new Uint8Array([48, 49, 50, 51]).subarray(1, 3))", "12"},
        {"fs.writeFileSync('/private/data/t.txt', new Uint8Array([52, 53]).buffer)", "45"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ("undefined", Eval(c.script)) << c.script;
        EXPECT_EQ(c.bytes, ReadHost("/private/data/t.txt")) << c.script;
    }
    EXPECT_EQ("true false", Eval("fs.existsSync('/private/data/t.txt') + ' ' + fs.existsSync('/private/data/u')"));
    EXPECT_EQ("undefined false", Eval("String(fs.unlinkSync('/private/data/t.txt')) + ' ' + "
                                      "fs.existsSync('/private/data/t.txt')"));
}

TEST_F(JsFs, CborFilesEncodeAndDecodeValues) {
    Start();
    Eval(
        "function hex(b) { return Array.from(new Uint8Array(b)).map(function (x) {"
        "  return ('0' + x.toString(16)).slice(-2); }).join(''); }"
        "function deep(n) { var o = 1; for (var i = 0; i < n; ++i) o = {a: o}; return o; }");
    struct {
        const char* value;
        const char* hex;  // empty: refused
    } const encodes[] = {
        {"({a: 1, b: [true, null]})", "a2616101616282f5f6"},
        {"1.5", "fb3ff8000000000000"},
        {"1", "01"},
        {"-1", "20"},
        {"-0", "00"},
        {"undefined", "f7"},
        {"(function () {})", "a0"},
        {"new Uint8Array([7, 8, 9])", "43070809"},
        {"new Uint8Array([1, 2, 3, 4]).subarray(1, 3)", "420203"},
        {"'h\u00e9'", "6368c3a9"},
        {"deep(10)", "a16161a16161a16161a16161a16161a16161a16161a16161a16161a1616101"},
        {"deep(11)", ""},
        {"Symbol('s')", ""},
    };
    for (const auto& c : encodes) {
        std::string write = std::string("fs.writeFileSync('/private/data/v.cbor', ") + c.value + ", 'cbor')";
        if (c.hex[0] == '\0') {
            EXPECT_EQ("throw Error: Failed to calculate size from cbor", Eval(write)) << c.value;
            continue;
        }
        EXPECT_EQ("undefined", Eval(write)) << c.value;
        EXPECT_EQ(c.hex, Eval("hex(fs.readFileSync('/private/data/v.cbor'))")) << c.value;
    }
    struct {
        std::string bytes;
        const char* result;  // null: refused
    } const decodes[] = {
        {"\xa2\x61\x61\x01\x61\x62\x82\xf5\xf6", "{\"a\":1,\"b\":[true,null]}"},
        {"\x43\x01\x02\x03", "ArrayBuffer 3"},
        {"\x01\x02", "1"},
        {"\xa2\x61\x6b\x01\x61\x6b\x02", "{\"k\":2}"},
        {"\x82\x80\xa0", "[[],{}]"},
        {std::string("\xfa\x3f\xc0\x00\x00", 5), "1.5"},
        {"\xa1\x01\x02", nullptr},
        {"\xc1\x00", nullptr},
        {"\xf9\x3c\x00", nullptr},
        {"\x1b\xff\xff\xff\xff\xff\xff\xff\xff", nullptr},
        {"\x82\x01", nullptr},
        {"\x19", nullptr},
        {"\x63\x61\x62", nullptr},
        {"", nullptr},
    };
    for (const auto& c : decodes) {
        QxTestJsEnv_WriteFile("/private/data/in.cbor", c.bytes);
        std::string got = Eval(
            "var v = fs.readFileSync('/private/data/in.cbor', 'cbor');"
            "v instanceof ArrayBuffer ? 'ArrayBuffer ' + v.byteLength : JSON.stringify(v)");
        EXPECT_EQ(
            c.result != nullptr ? c.result : "throw Error: Failed to deserialize CBOR file: /private/data/in.cbor", got)
            << c.bytes.size();
    }
}

TEST_F(JsFs, ListingOnlyInsideTheAllowedAreas) {
    mkdir(QxTestJsEnv_HostPath("/private/data/d").c_str(), 0755);
    QxTestJsEnv_WriteFile("/private/data/d/one.txt", "1");
    QxTestJsEnv_WriteFile("/private/data/d/two.txt", "2");
    Start();
    EXPECT_EQ("throw Error: opendir failed for: \"/mnt/assets/\"", Eval("fs.listDirSync('/mnt/assets/')"));
    ASSERT_EQ(1u, g_bridge.size());
    EXPECT_EQ(2u, g_bridge[0].first);
    EXPECT_EQ("Invalid path.  Try \"/private/data/\" or \"/mnt/assets/resources/\"", g_bridge[0].second);
    RunCases({
        {"var it = fs.listDirSync('/private/data/d'); var names = [it.next().value, it.next().value].sort();"
         "names.join()",
         "one.txt,two.txt"},
        {"var ends = []; for (var i = 0; i < 3; ++i) { var r = it.next(); ends.push(r.done + '/' + r.value); }"
         "ends.join()",
         "true/undefined,true/undefined,true/undefined"},
        {"it.next.call({})", "throw Error: failed to get dir_iter_obj"},
        {"it.next.call(fs.listDirSync('/private/data/d')).done", "false"},
    });
}

TEST_F(JsFs, CollectedIteratorsGiveTheirDirectoriesBack) {
    mkdir(QxTestJsEnv_HostPath("/private/data/d").c_str(), 0755);
    Start();
    // The platform has five directory ids; each dropped iterator returns its own.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ("true", Eval("(function () { for (var i = 0; i < 5; ++i) fs.listDirSync('/private/data/d'); "
                               "return true; })()"))
            << round;
        Qx_JsEngine_CollectGarbage();
    }
}

TEST_F(JsFs, VersionGatesOfListingAndExistence) {
    struct {
        tQxJsApiVersion version;
        const char* types;
    } const cases[] = {
        {{1, 9, 0, ""}, "undefined undefined function"},
        {{2, 0, 0, ""}, "function undefined function"},
        {{5, 0, 0, ""}, "function function function"},
    };
    for (const auto& c : cases) {
        Start(c.version);
        EXPECT_EQ(c.types, Eval("typeof fs.listDirSync + ' ' + typeof fs.existsSync + ' ' + typeof fs.openSync"))
            << c.version.major;
        Stop();
    }
}

TEST_F(JsFs, DescriptorsLeftOpenAreClosedWithTheContext) {
    QxTestJsEnv_WriteFile("/private/data/a.txt", "hello");
    for (int run = 0; run < 3; ++run) {
        Start();
        EXPECT_EQ("0,1,2,3,4", Eval("var f = []; for (var i = 0; i < 5; ++i) f.push(fs.openSync('a.txt', 'r')); "
                                    "f.join()"))
            << run;
        Stop();
    }
}

}  // namespace
