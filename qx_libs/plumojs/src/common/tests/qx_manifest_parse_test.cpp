/*
 * Checks the manifest parser from the outside: each test writes a JSON text to one fixed path,
 * builds key/value entries that pair a key with the address of an output, and compares the return
 * code (0 or 1) and the outputs. The fixture sets up the test environment and a minimal port
 * before each test and takes the port down afterwards. Outputs often start with a marker value, so
 * a test can tell "left alone" from "written". Strings and locale tables are handed back through
 * the release call, while plain numbers and the cluster buffer belong to the caller.
 */
#include "qx_libs/plumojs/src/common/qx_manifest_parse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qx_libs/plumojs/src/api/qx_js_api_version.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "tests/support/qx_test_js_env.h"

namespace {

constexpr char kPath[] = "/mnt/assets/manifest.json";

// Zero-filled blocks, paired with free below; the first argument is the port's context and is not
// needed here.
void* prv_alloc(void*, uint32_t size) { return calloc(1, size); }
void prv_free(void*, void* block) { free(block); }

class Manifest : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        tQxPlumoportInit init = {};
        init.alloc = prv_alloc;
        init.free = prv_free;
        init.extra_count = 4;
        Qx_Plumoport_InitMinimal(&init);
    }
    // GoogleTest runs this even when an ASSERT ends the test body early, so the next SetUp meets a
    // port that was taken down.
    void TearDown() override { Qx_Plumoport_DeinitMinimal(); }
    void Write(const std::string& text) { QxTestJsEnv_WriteFile(kPath, text); }
};

TEST_F(Manifest, SizeLimitIs2048Bytes) {
    std::string base = "{\"main\": \"app.js\", \"pad\": \"\"}";
    // The base is 29 bytes: dropping its closing quote and brace leaves 27, then 2019 x's and the
    // two closing characters bring it to exactly 2048.
    std::string at_limit = base.substr(0, base.size() - 2) + std::string(2048 - base.size(), 'x') + "\"}";
    ASSERT_EQ(2048u, at_limit.size());
    Write(at_limit);
    char* main_path = nullptr;
    tQxManifestKeyVal key = {kqx_manifest_main, &main_path};
    EXPECT_EQ(0u, Qx_Manifest_Parse(kPath, &key, 1));
    EXPECT_STREQ("./app.js", main_path);
    // Release also nulls the caller's pointer, so the same key can serve the second parse, and the
    // null check after that one is meaningful.
    Qx_Manifest_Release(&key, 1);
    EXPECT_EQ(nullptr, main_path);
    // Trailing white space is still valid JSON, so at 2049 bytes only the size can make this parse
    // fail.
    Write(at_limit + " ");
    EXPECT_EQ(1u, Qx_Manifest_Parse(kPath, &key, 1));
    EXPECT_EQ(nullptr, main_path);
}

TEST_F(Manifest, AppTypeNamesTheProcessType) {
    struct {
        const char* type;
        uint32_t rc;
        uint32_t out;
    } const cases[] = {{"app", 0, 0}, {"clockface", 0, 1}, {"service", 0, 2}, {"watchface", 1, 99}};
    for (const auto& c : cases) {
        Write(std::string("{\"appType\": \"") + c.type + "\"}");
        // 99 is no expected type number: the "watchface" row expects it back, which shows that a
        // refused type leaves the output unwritten.
        uint32_t out = 99;
        tQxManifestKeyVal key = {kqx_manifest_app_type, &out};
        EXPECT_EQ(c.rc, Qx_Manifest_Parse(kPath, &key, 1)) << c.type;
        EXPECT_EQ(c.out, out) << c.type;
    }
}

TEST_F(Manifest, SupportsFlagsAndScreenSize) {
    struct {
        const char* json;
        uint32_t rc;
        uint8_t flags;
        // Flags add up: 1 for a supports object, 2 more for a valid screenSize, hence 3. The flags
        // and width of rows with rc 1 are placeholders that are not compared. 12345 would fit the
        // 16-bit width, so its refusal comes from a range check, not from overflow.
        uint16_t w;
    } const cases[] = {
        {"{}", 0, 0, 0},
        {"{\"supports\": {}}", 0, 1, 0},
        {"{\"supports\": {\"screenSize\": {\"w\": 336, \"h\": 336}}}", 0, 3, 336},
        {"{\"supports\": {\"screenSize\": {\"w\": 0, \"h\": 336}}}", 1, 0, 0},
        {"{\"supports\": {\"screenSize\": {\"w\": 12345, \"h\": 336}}}", 1, 0, 0},
        {"{\"supports\": {\"screenSize\": {\"h\": 336}}}", 1, 0, 0},
    };
    for (const auto& c : cases) {
        Write(c.json);
        sQxRunjsSupportedCapabilities caps = {};
        tQxManifestKeyVal key = {kqx_manifest_supports, &caps};
        EXPECT_EQ(c.rc, Qx_Manifest_Parse(kPath, &key, 1)) << c.json;
        if (c.rc == 0) {
            EXPECT_EQ(c.flags, caps.flags) << c.json;
            EXPECT_EQ(c.w, caps.width) << c.json;
        }
    }
}

// The application belongs to the first cluster of its list, as the installer
// that made the cluster reads it; a lone name is a list of one.
TEST_F(Manifest, AppClustersGiveTheFirstNameOfTheList) {
    struct {
        std::string json;
        uint32_t rc;
        const char* cluster;
    } const cases[] = {
        {"{\"appClusters\": [\"c1\"]}", 0, "c1"},
        {"{\"appClusters\": [\"first\", \"second\"]}", 0, "first"},
        {"{\"appClusters\": \"c1\"}", 0, "c1"},
        {"{\"appClusters\": []}", 0, ""},
        {"{}", 0, ""},
        // Longer than the 64 characters a cluster's name has.
        {"{\"appClusters\": [\"" + std::string(65, 'n') + "\"]}", 1, nullptr},
    };
    for (const auto& c : cases) {
        Write(c.json);
        char clusters[65];
        // The filler holds no terminator, so the rows expecting "" pass only if the parser writes
        // an empty string even when the list is empty or the key absent. The buffer is 64
        // characters plus the terminator.
        memset(clusters, 'z', sizeof(clusters));
        tQxManifestKeyVal key = {kqx_manifest_app_clusters, clusters};
        EXPECT_EQ(c.rc, Qx_Manifest_Parse(kPath, &key, 1)) << c.json;
        if (c.cluster != nullptr) {
            EXPECT_STREQ(c.cluster, clusters) << c.json;
        }
    }
}

TEST_F(Manifest, LocalesKeepOnlyMembersWhoseFileExists) {
    // This text is 18 bytes long, the number both size checks below expect.
    QxTestJsEnv_WriteFile("/mnt/assets/en.json", "{\"hello\": \"Hello\"}");
    // fr.json is never written: its locale is dropped without failing the parse. The kept key is
    // lowercased with a hyphen (en_US becomes en-us), and its path is joined to the manifest's
    // folder.
    Write("{\"i18n\": {\"en_US\": {\"resources\": \"en.json\"}, \"fr_FR\": {\"resources\": \"fr.json\"}}}");
    tQxManifestLocaleTable table = {};
    tQxManifestKeyVal key = {kqx_manifest_i18n, &table};
    ASSERT_EQ(0u, Qx_Manifest_Parse(kPath, &key, 1));
    // An ASSERT, since the lines below read entry 0.
    ASSERT_EQ(1u, table.count);
    EXPECT_STREQ("en-us", table.entries[0].key);
    EXPECT_STREQ("/mnt/assets/en.json", table.entries[0].path);
    EXPECT_EQ(18u, table.entries[0].file_size);
    EXPECT_EQ(18u, table.largest);
    Qx_Manifest_Release(&key, 1);
    EXPECT_EQ(0u, table.count);

    Write("{\"main\": \"a.js\"}");
    tQxManifestLocaleTable untouched = {};
    // A marker: without an i18n member the parse succeeds and leaves this field as it was.
    untouched.largest = 77;
    tQxManifestKeyVal none = {kqx_manifest_i18n, &untouched};
    EXPECT_EQ(0u, Qx_Manifest_Parse(kPath, &none, 1));
    EXPECT_EQ(77u, untouched.largest);
}

TEST_F(Manifest, ApiVersionDefaultsTo100AndATooLongMainFails) {
    Write("{\"name\": \"Clock\", \"main\": \"" + std::string(300, 'm') + "\"}");
    tQxJsApiVersion v = {};
    char* name = nullptr;
    char* main_path = nullptr;
    // Main comes last, so its failure happens with the name's key ahead of it in the list, and the
    // test can check that no name is left behind.
    tQxManifestKeyVal keys[3] = {
        {kqx_manifest_api_version, &v}, {kqx_manifest_name, &name}, {kqx_manifest_main, &main_path}};
    EXPECT_EQ(1u, Qx_Manifest_Parse(kPath, keys, 3));
    EXPECT_EQ(nullptr, name);  // what the failed call made is gone again
    EXPECT_EQ(nullptr, main_path);
    // The version started as 0.0, so 1.0 was written by the parse, and unlike the name it stays
    // after the failure.
    EXPECT_EQ(1, v.major);
    EXPECT_EQ(0, v.minor);
    // A count of 2 leaves main out: the same manifest now parses, so the overlong main matters
    // only when it is asked for.
    EXPECT_EQ(0u, Qx_Manifest_Parse(kPath, keys, 2));
    EXPECT_STREQ("./Clock", name);
    Qx_Manifest_Release(keys, 2);
}

TEST_F(Manifest, ScriptAndViewPathsThatLeaveTheAppFolderAreRefused) {
    // What counts is whether the path climbs above its start: "a/../../v" goes down one and up
    // two, so it is refused, while "lib/../app.js" ends where it began and is accepted, kept
    // unnormalised behind "./". A name is not held to this rule.
    struct {
        const char* json;
        uint32_t kind;
        uint32_t rc;
        const char* path;
    } const cases[] = {
        {"{\"main\": \"../x.js\"}", kqx_manifest_main, 1, nullptr},
        {"{\"svgMain\": \"a/../../v\"}", kqx_manifest_svg_main, 1, nullptr},
        {"{\"svgWidgets\": \"../../w\"}", kqx_manifest_svg_widgets, 1, nullptr},
        {"{\"main\": \"lib/../app.js\"}", kqx_manifest_main, 0, "./lib/../app.js"},
        {"{\"name\": \"../odd name\"}", kqx_manifest_name, 0, "./../odd name"},
    };
    for (const auto& c : cases) {
        Write(c.json);
        char* out = nullptr;
        tQxManifestKeyVal key = {static_cast<eQxManifestKey>(c.kind), &out};
        EXPECT_EQ(c.rc, Qx_Manifest_Parse(kPath, &key, 1)) << c.json;
        if (c.path != nullptr) {
            EXPECT_STREQ(c.path, out) << c.json;
        } else {
            EXPECT_EQ(nullptr, out) << c.json;
        }
        // Runs for the refused rows too, where the pointer is still null.
        Qx_Manifest_Release(&key, 1);
    }
}

TEST_F(Manifest, MissingFileFails) {
    char* main_path = nullptr;
    tQxManifestKeyVal key = {kqx_manifest_main, &main_path};
    EXPECT_EQ(1u, Qx_Manifest_Parse("/mnt/assets/none.json", &key, 1));
}

}  // namespace
