/*
 * Tests the port context, its file functions and the script-level file helpers in the test
 * JavaScript environment. PlumoPort lets a test open a context and closes it if it is still there;
 * PlumoFs starts with one already open; PlumoFileWrite runs the whole runtime, so that its tests
 * can evaluate scripts and write the resulting values. The file tests use fixed paths, and their
 * fixtures initialise the environment before each test.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_fs.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// The allocator pair given to the context in Open: blocks come zeroed from calloc and go back to
// free. The first parameter is unused.
void* prv_alloc(void*, uint32_t size) { return calloc(1, size); }
void prv_free(void*, void* block) { free(block); }

class PlumoPort : public ::testing::Test {
protected:
    void SetUp() override { QxTestJsEnv_Init(); }
    void TearDown() override {
        // A test may already have closed the context, as ExtraFieldsStopAtTheirCount does, so
        // Deinit is called only when there is one.
        if (Qx_Plumoport_GetContext() != nullptr) {
            Qx_Plumoport_Deinit();
        }
    }
    // A failed ASSERT_NE returns from this helper only; the calling test goes on.
    void Open(uint8_t extra) {
        tQxPlumoportInit init = {};
        init.alloc = prv_alloc;
        init.free = prv_free;
        init.extra_count = extra;
        ASSERT_NE(nullptr, Qx_Plumoport_Init(&init));
    }
};

TEST_F(PlumoPort, ExtraFieldsStopAtTheirCount) {
    Open(4);
    int marker = 0;
    EXPECT_TRUE(Qx_Plumoport_SetExtraField(3, &marker));
    EXPECT_EQ(&marker, Qx_Plumoport_GetExtraField(3));
    // With a count of 4 the valid indexes are 0 to 3, so 4 is the first one refused.
    EXPECT_FALSE(Qx_Plumoport_SetExtraField(4, &marker));
    EXPECT_EQ(nullptr, Qx_Plumoport_GetExtraField(4));
    EXPECT_EQ(4u, Qx_Plumoport_GetExtraFieldCount());
    Qx_Plumoport_Deinit();
    // The accessors must stay callable without a context: the count is 0, and even index 0 is
    // refused.
    EXPECT_EQ(0u, Qx_Plumoport_GetExtraFieldCount());
    EXPECT_FALSE(Qx_Plumoport_SetExtraField(0, &marker));
    EXPECT_EQ(nullptr, Qx_Plumoport_GetExtraField(0));
}

// Kept outside the test because the observer is a plain function whose parameters carry no user
// data.
std::vector<uint8_t> s_chunk_lengths;
void prv_observe(uint8_t, uint16_t, const uint8_t* data, uint8_t length) {
    // Checked on every chunk, so the header byte has to be repeated in each, not sent once at the
    // start.
    EXPECT_EQ(14, data[0]);
    s_chunk_lengths.push_back(length);
}

TEST_F(PlumoPort, AnnotationIsSentInChunksOfSixteenBytes) {
    Open(4);
    s_chunk_lengths.clear();
    Qx_Plumoport_SetAnnotationObserver(prv_observe);
    tQxPlumoAnnotation a = {};
    a.type = 5;
    a.subtype = 3;
    a.header[0] = 14;
    a.length = 128;
    Qx_Plumoport_WriteAnnotation(&a);
    a.length = 0;
    Qx_Plumoport_WriteAnnotation(&a);
    Qx_Plumoport_SetAnnotationObserver(nullptr);
    // 128 bytes at 16 a chunk make 8 chunks, each reported as 18 long, 2 more than its payload.
    // The annotation of length 0 must add no entry.
    EXPECT_EQ(std::vector<uint8_t>(8, 18), s_chunk_lengths);
}

using PlumoPortDeathTest = PlumoPort;
// Open is not called here, so there is no context. The death is checked in a child process, whose
// error output must name the port's source file. GoogleTest runs suites whose names end in
// DeathTest ahead of the others.
TEST_F(PlumoPortDeathTest, AllocatingWithoutAContextIsFatal) {
    EXPECT_DEATH(Qx_Plumoport_Alloc(8), "qx_plumoport.cpp");
}

class PlumoFs : public PlumoPort {
protected:
    void SetUp() override {
        PlumoPort::SetUp();
        Open(4);
    }
};

TEST_F(PlumoFs, RelativeNameFallsBackToTheAssets) {
    QxTestJsEnv_WriteFile("/mnt/assets/manifest.json", "{}");
    // The file was written under /mnt/assets only, so the bare name can be found only through the
    // fallback. Exists and Stat below have to take the same route.
    int32_t fd = Qx_Plumoport_Fs_Open("manifest.json", "r");
    ASSERT_FALSE(Qx_Plumoport_Fs_IsInvalid(fd));
    char buf[8] = {};
    // A short read is no error: 8 bytes are asked for and the file's 2 are returned.
    EXPECT_EQ(2, Qx_Plumoport_Fs_Read(buf, 1, sizeof(buf), fd));
    EXPECT_EQ(0, Qx_Plumoport_Fs_Close(fd));
    EXPECT_TRUE(Qx_Plumoport_Fs_Exists("manifest.json"));
    tQxPlumoportFsStat st = {};
    EXPECT_EQ(0, Qx_Plumoport_Fs_Stat("manifest.json", &st));
    EXPECT_EQ(2u, st.size);
    // Too long once the assets folder is put before it: not tried again.
    EXPECT_TRUE(Qx_Plumoport_Fs_IsInvalid(Qx_Plumoport_Fs_Open(std::string(250, 'n').c_str(), "r")));
}

// A plus sign gives read and write access, and a "w" after "r" adds nothing. Unlike fopen in
// standard C, "r+" also creates a file that is not there. Text left over after a valid mode, as in
// "r+bx", makes the whole mode invalid.
TEST_F(PlumoFs, ModeTextsGiveTheirOpenFlags) {
    struct {
        const char* mode;
        bool ok;
        int flags;
    } const cases[] = {
        {"r", true, O_RDONLY},
        {"rb", true, O_RDONLY},
        {"rw", true, O_RDONLY},
        {"r+", true, O_RDWR | O_CREAT},
        {"rb+", true, O_RDWR | O_CREAT},
        {"w", true, O_WRONLY | O_CREAT | O_TRUNC},
        {"wb+", true, O_RDWR | O_CREAT | O_TRUNC},
        {"a", true, O_WRONLY | O_APPEND | O_CREAT},
        {"a+", true, O_RDWR | O_APPEND | O_CREAT},
        {"r+bx", false, 0},
        {"x", false, 0},
        {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        // O_RDONLY is 0 on POSIX systems, so starting from 0 would hide a parser that reports
        // success without storing any flags.
        int flags = -1;
        EXPECT_EQ(c.ok, Qx_Plumoport_Fs_ParseMode(c.mode, &flags)) << (c.mode ? c.mode : "null");
        if (c.ok) {
            EXPECT_EQ(c.flags, flags) << c.mode;
        }
    }
    EXPECT_EQ(-1, Qx_Plumoport_Fs_Open("/private/data/x.txt", "r+bx"));
}

TEST_F(PlumoFs, WholeFileReadAppendsATerminatorAndReportsAMissingFile) {
    QxTestJsEnv_WriteFile("/private/data/notes.txt", "hello");
    char* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(0u, Qx_Plumoport_Fs_ReadWholeFile("/private/data/notes.txt", &data, &size));
    // The size leaves out the terminator, which the string comparison below relies on.
    EXPECT_EQ(5u, size);
    EXPECT_STREQ("hello", data);
    Qx_Plumoport_Fs_FreeWholeFile(data);
    EXPECT_EQ(1u, Qx_Plumoport_Fs_ReadWholeFile("/private/data/none.txt", &data, &size));
}

TEST_F(PlumoFs, OnlyTheTwoBrowsableAreasPassThePathCheck) {
    EXPECT_TRUE(Qx_Plumoport_Fs_CheckPath("/private/data"));
    // A ".." is not refused as such: this one resolves back into the resources folder.
    EXPECT_TRUE(Qx_Plumoport_Fs_CheckPath("/mnt/assets/resources/../resources/a.png"));
    EXPECT_FALSE(Qx_Plumoport_Fs_CheckPath("/mnt/assets/manifest.json"));
    // The text begins with /private, but the path resolves to /mnt/assets, so a check of the raw
    // prefix would not do.
    EXPECT_FALSE(Qx_Plumoport_Fs_CheckPath("/private/../mnt/assets"));
    // The assets root lies above the browsable resources folder, so opening it as a directory
    // fails.
    EXPECT_EQ(-1, Qx_Plumoport_Fs_OpenDir("/mnt/assets"));
}

TEST_F(PlumoFs, ReadDirSkipsDotEntries) {
    ASSERT_EQ(0, Qxpub_File_mkdir_r("/private/data/empty"));
    int32_t dir = Qx_Plumoport_Fs_OpenDir("/private/data/empty");
    ASSERT_FALSE(Qx_Plumoport_Fs_DirFailed(dir));
    EXPECT_EQ(nullptr, Qx_Plumoport_Fs_ReadDir(dir));
    Qx_Plumoport_Fs_CloseDir(dir);
    QxTestJsEnv_WriteFile("/private/data/empty/one", "1");
    dir = Qx_Plumoport_Fs_OpenDir("/private/data/empty");
    char* name = Qx_Plumoport_Fs_ReadDir(dir);
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("one", name);
    // The returned name belongs to the caller and goes back through the port's own free function.
    Qx_Plumoport_Free(name);
    EXPECT_EQ(nullptr, Qx_Plumoport_Fs_ReadDir(dir));
    Qx_Plumoport_Fs_CloseDir(dir);
}

TEST(PlumoFileEncoding, NamesAreExactAndCaseSensitive) {
    EXPECT_EQ(1u, plumo_file_parse_encoding("ascii"));
    EXPECT_EQ(2u, plumo_file_parse_encoding("utf-8"));
    EXPECT_EQ(3u, plumo_file_parse_encoding("json"));
    EXPECT_EQ(4u, plumo_file_parse_encoding("cbor"));
    // 0 is the answer for a name that is not known.
    EXPECT_EQ(0u, plumo_file_parse_encoding("UTF-8"));
    EXPECT_EQ(0u, plumo_file_parse_encoding("utf8"));
}

class PlumoFileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        QxTestJsEnv_StartRuntime();
    }
    void TearDown() override { QxTestJsEnv_StopRuntime(); }
    // Reads a file back for comparison. The string is built from pointer and size, so embedded NUL
    // bytes survive, and it is a copy, so the buffer can be freed before returning. A file that
    // cannot be read gives a marker text that shows up in the failed comparison.
    std::string Contents(const char* path) {
        char* data = nullptr;
        uint32_t size = 0;
        if (Qx_Plumoport_Fs_ReadWholeFile(path, &data, &size) != 0) {
            return "<missing>";
        }
        std::string s(data, size);
        Qx_Plumoport_Fs_FreeWholeFile(data);
        return s;
    }
    // The caller owns the value and has to release it.
    plumo_value_t Eval(const char* src) { return Qx_JsEngine_Eval(src, strlen(src), "t.js"); }
};

// All rows write the same path in turn, so moving a row changes what the refused rows after it
// must find. Without an encoding a typed array is written byte for byte while a number is refused.
// For a view only its own range counts: subarray(1, 3) of 48 to 51 holds 49 and 50, which read as
// "12".
TEST_F(PlumoFileWrite, EncodingsChooseTheBytesWritten) {
    struct {
        const char* src;
        const char* encoding;
        bool error;
        const char* contents;
    } const cases[] = {
        {"'h\\u00e9'", "utf-8", false, "h\xc3\xa9"},
        {"({a: 1})", "json", false, "{\"a\":1}"},
        // Refused values leave the file as the last accepted one wrote it.
        {"var c = {}; c.c = c; c", "json", true, "{\"a\":1}"},
        {"new Uint8Array([65, 66])", nullptr, false, "AB"},
        {"new Uint8Array([48, 49, 50, 51]).subarray(1, 3)", nullptr, false, "12"},
        {"5", "ascii", true, "12"},
        {"'x'", "latin1", true, "12"},
        {"5", nullptr, true, "12"},
    };
    for (const auto& c : cases) {
        plumo_value_t v = Eval(c.src);
        plumo_value_t r = plumo_file_write_value("/private/data/out.bin", v, c.encoding);
        EXPECT_EQ(c.error, Qx_JsEngine_IsError(r)) << c.src;
        EXPECT_EQ(c.contents, Contents("/private/data/out.bin")) << c.src;
        Qx_JsEngine_Release(r);
        Qx_JsEngine_Release(v);
    }
}

TEST_F(PlumoFileWrite, CopyCopiesAFileLongerThanOneChunk) {
    std::string text(10000, 'q');
    // The different last byte marks the tail, so a copy that repeats its first chunk is caught as
    // well as one cut short.
    text[9999] = 'z';
    QxTestJsEnv_WriteFile("/private/data/big.txt", text);
    EXPECT_TRUE(plumo_file_copy("/private/data/big.txt", "/private/data/copy.txt"));
    EXPECT_EQ(text, Contents("/private/data/copy.txt"));
    EXPECT_FALSE(plumo_file_copy("/private/data/none.txt", "/private/data/copy2.txt"));
}

}  // namespace
