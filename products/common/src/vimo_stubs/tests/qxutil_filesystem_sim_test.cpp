// File-system utilities, byte-range helpers and path text helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_dirs.h"

namespace fs = std::filesystem;

namespace {

// Gives the host directory behind "/system", ending in a slash: the tests append "apps/3" to it
// directly, and what the utilities create at "/system/clusterstorage/p" is looked up at Root() +
// "clusterstorage/p".
std::string Root() {
    char root[kQxVfsPathMax];
    Qx_Vfs_GetRootPath(root);
    return root;
}

class FileSystemTest : public ::testing::Test {
protected:
    // Runs before each test, so a default process id or overlay root left by an earlier test does
    // not carry over. Files in the tree are not removed here, so tests must tolerate entries they
    // did not make.
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(112);
        Qx_Vfs_SetOverlayRoot(nullptr);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    }
};

// Returns a temporary stream holding bytes. Its position is left at the end, so the section
// helpers under test have to seek to their own offsets. The caller closes it, which also deletes
// the file.
FILE* TempStream(const std::vector<uint8_t>& bytes) {
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fflush(f);
    return f;
}

// Reads back the whole stream: the end position gives the size, then the seek to the start is also
// what C requires between writing and reading on one stream.
std::vector<uint8_t> StreamBytes(FILE* f) {
    fflush(f);
    fseek(f, 0, SEEK_END);
    std::vector<uint8_t> out(static_cast<size_t>(ftell(f)));
    fseek(f, 0, SEEK_SET);
    size_t got = fread(out.data(), 1, out.size(), f);
    out.resize(got);
    return out;
}

}  // namespace

TEST_F(FileSystemTest, ReadFileSizesAndBuffers) {
    ASSERT_EQ(Qxutil_FileSystem_WriteFile("/system/clusterstorage/f.bin", "0123456789", 10), kqx_ok);
    char buf[16] = {};
    uint32_t size = 0;
    // The file has 10 bytes, so a capacity of 9 is refused, yet size still reports the 10 bytes
    // needed and a caller can retry with a large enough buffer.
    EXPECT_EQ(Qxutil_FileSystem_ReadFile("/system/clusterstorage/f.bin", buf, 9, &size), kqx_insufficient_space);
    EXPECT_EQ(size, 10u);
    // An exact fit succeeds: no room for a terminator is asked for, which is why the text is
    // compared with an explicit length.
    EXPECT_EQ(Qxutil_FileSystem_ReadFile("/system/clusterstorage/f.bin", buf, 10, &size), kqx_ok);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(Qxutil_FileSystem_ReadFile("/system/clusterstorage/none", buf, 10, &size), kqx_error);
    uint64_t fsize = 0;
    EXPECT_EQ(Qxutil_FileSystem_GetFileSize("/system/clusterstorage/f.bin", &fsize), 0);
    EXPECT_EQ(fsize, 10u);
    EXPECT_TRUE(Qxutil_FileSystem_Exists("/system/clusterstorage/f.bin"));
    EXPECT_TRUE(Qxutil_FileSystem_Remove("/system/clusterstorage/f.bin"));
    EXPECT_FALSE(Qxutil_FileSystem_Exists("/system/clusterstorage/f.bin"));
}

TEST_F(FileSystemTest, EnsureParentDirThenRemoveFolder) {
    // Only the parents are made: "p" and "q" become directories, while the last component "file"
    // is left alone.
    EXPECT_EQ(Qxutil_FileSystem_EnsureParentDir("/system/clusterstorage/p/q/file"), kqx_ok);
    EXPECT_TRUE(Qxutil_FileSystem_DirExists("/system/clusterstorage/p/q"));
    // "p" still contains "q", so this also checks that removal takes a non-empty folder with
    // everything below it.
    EXPECT_TRUE(Qxutil_FileSystem_Remove("/system/clusterstorage/p"));
    EXPECT_FALSE(fs::exists(Root() + "clusterstorage/p"));
    EXPECT_EQ(Qxutil_FileSystem_EnsureParentDir(nullptr), kqx_invalid_param);
}

TEST_F(FileSystemTest, ForEachEntryShortensSystemFolderAndSorts) {
    fs::create_directories(Root() + "apps/3");
    fs::create_directories(Root() + "apps/1");
    struct Seen {
        std::vector<std::string> names;
        std::string folder;
    } seen;
    auto cb = [](const tQxutilDirEntry* e, void* ctx) {
        Seen* s = static_cast<Seen*>(ctx);
        EXPECT_EQ(e->valid, 1);
        s->folder = e->folder;
        s->names.push_back(e->name);
        return true;
    };
    // The callback is told "/apps" for the requested "/system/apps": the "/system" prefix is
    // dropped from the reported folder.
    EXPECT_EQ(Qxutil_FileSystem_ForEachEntry("/system/apps", cb, &seen), 0);
    EXPECT_EQ(seen.folder, "/apps");
    // At least ".", "..", "1" and "3" must appear. The count is a lower bound because other
    // application folders may exist in the same tree.
    ASSERT_GE(seen.names.size(), 4u);
    EXPECT_EQ(seen.names[0], ".");
    EXPECT_EQ(seen.names[1], "..");
    EXPECT_TRUE(std::is_sorted(seen.names.begin(), seen.names.end()));
    EXPECT_NE(std::find(seen.names.begin(), seen.names.end(), "1"), seen.names.end());
    EXPECT_NE(std::find(seen.names.begin(), seen.names.end(), "3"), seen.names.end());
    // A folder that does not exist counts as an empty walk and gives 0; only a null path gives -1.
    EXPECT_EQ(Qxutil_FileSystem_ForEachEntry("/system/apps/none", cb, &seen), 0);
    EXPECT_EQ(Qxutil_FileSystem_ForEachEntry(nullptr, cb, &seen), -1);
}

TEST_F(FileSystemTest, ForEachEntryStopsWhenTheCallbackSaysSo) {
    fs::create_directories(Root() + "clusterstorage/walk");
    for (const char* n : {"a", "b", "c"}) {
        std::ofstream(Root() + "clusterstorage/walk/" + n) << n;
    }
    int calls = 0;
    // Counts the call, then asks to go on while the count is below 3: calls 1 and 2 return true,
    // call 3 returns false.
    auto cb = [](const tQxutilDirEntry* e, void* ctx) { return ++*static_cast<int*>(ctx) < 3; };
    // Stopping early is not an error, so the result is still 0. The three files plus "." and ".."
    // would make five calls, so a count of 3 shows that the walk really stopped.
    EXPECT_EQ(Qxutil_FileSystem_ForEachEntry("/system/clusterstorage/walk", cb, &calls), 0);
    EXPECT_EQ(calls, 3);
}

TEST_F(FileSystemTest, CopySectionPadsWithZeros) {
    // Two pieces: the first fills the whole copy buffer with 0xAA, the second is
    // short, so stale buffer bytes would show up in its pad.
    std::vector<uint8_t> src(16384 + 1000, 0xAA);
    // Gives the second piece its own value, so that a leftover 0xAA in the pad can only come from
    // the first piece.
    for (size_t i = 16384; i < src.size(); ++i) {
        src[i] = 0x11;
    }
    FILE* in = TempStream(src);
    FILE* out = tmpfile();
    ASSERT_EQ(Qxutil_File_CopySection(in, 0, src.size(), out, 0), kqx_ok);
    std::vector<uint8_t> got = StreamBytes(out);
    // The 17384 source bytes come out as 17408: the last piece of 1000 bytes is padded to 1024,
    // which leaves 24 pad bytes to check.
    ASSERT_EQ(got.size(), 16384u + 1024u);
    EXPECT_EQ(memcmp(got.data(), src.data(), src.size()), 0);
    for (size_t i = src.size(); i < got.size(); ++i) {
        EXPECT_EQ(got[i], 0) << "pad byte " << i;
    }
    EXPECT_EQ(Qxutil_File_CompareSection(in, 0, src.size(), out, 0), kqx_ok);
    fclose(out);

    FILE* small = tmpfile();
    // Starting at offset 16384 copies just the 1000-byte tail, and it is padded to 1024 in the
    // same way.
    ASSERT_EQ(Qxutil_File_CopySection(in, 16384, 1000, small, 0), kqx_ok);
    EXPECT_EQ(StreamBytes(small).size(), 1024u);
    fclose(small);

    FILE* past = tmpfile();
    // The section would end at 18000 but the source ends at 17384. Padding rounds up a complete
    // section; it does not stand for missing source bytes.
    EXPECT_EQ(Qxutil_File_CopySection(in, 17000, 1000, past, 0), kqx_error) << "source ends inside the section";
    EXPECT_EQ(Qxutil_File_CopySection(nullptr, 0, 1, past, 0), kqx_error);
    fclose(past);
    fclose(in);
}

TEST_F(FileSystemTest, CompareAndReadSections) {
    std::vector<uint8_t> a(10000, 1);
    std::vector<uint8_t> b = a;
    b[9000] = 2;
    FILE* fa = TempStream(a);
    FILE* fb = TempStream(b);
    // The streams differ only at index 9000. A length of 9000 covers indexes 0 to 8999 and
    // matches, while 10000 reaches the difference.
    EXPECT_EQ(Qxutil_File_CompareSection(fa, 0, 9000, fb, 0), kqx_ok);
    EXPECT_EQ(Qxutil_File_CompareSection(fa, 0, 10000, fb, 0), kqx_error);
    // Comparing a stream with itself still fails here, because 20000 bytes are asked for and only
    // 10000 exist.
    EXPECT_EQ(Qxutil_File_CompareSection(fa, 0, 20000, fa, 0), kqx_error) << "first stream ends early";
    uint8_t buf[4];
    // Reads indexes 8999 and 9000, so the differing byte 2 lands in buf[1].
    EXPECT_EQ(Qxutil_File_ReadSection(fb, 8999, 2, buf), kqx_ok);
    EXPECT_EQ(buf[1], 2);
    // Only one byte is left at offset 9999, and a short read is reported as an error.
    EXPECT_EQ(Qxutil_File_ReadSection(fb, 9999, 4, buf), kqx_error);
    fclose(fa);
    fclose(fb);
}

TEST_F(FileSystemTest, PathHelpers) {
    char out[32];
    EXPECT_EQ(Qxutil_Path_Dirname("a/b/c", out, sizeof(out)), kqx_ok);
    EXPECT_STREQ(out, "a/b/");
    // A path without a slash has no directory part, which has a status of its own; when there is
    // one, the result keeps its trailing slash.
    EXPECT_EQ(Qxutil_Path_Dirname("abc", out, sizeof(out)), kqx_object_unavailable);
    EXPECT_EQ(Qxutil_Path_ReplaceLast("/x/old.txt", out, sizeof(out), "new.txt"), kqx_ok);
    EXPECT_STREQ(out, "/x/new.txt");
    // "/x/new.txt" has 10 characters and needs 11 bytes with its terminator, so a size of 10 is
    // one too small.
    EXPECT_EQ(Qxutil_Path_ReplaceLast("/x/old.txt", out, 10, "new.txt"), kqx_no_resources);
    char same[32] = "/d/e/f";
    // Source and output may be the same buffer.
    EXPECT_EQ(Qxutil_Path_ReplaceLast(same, same, sizeof(same), "g"), kqx_ok);
    EXPECT_STREQ(same, "/d/e/g");
    const char* base = nullptr;
    EXPECT_EQ(Qxutil_Path_Basename("/d/e/name.bin", &base), kqx_ok);
    EXPECT_STREQ(base, "name.bin");
    char strip[16] = "/d/e/f";
    EXPECT_EQ(Qxutil_Path_StripLast(strip), kqx_ok);
    EXPECT_STREQ(strip, "/d/e");

    // One trailing slash is ignored, but only one: "/x/" equals "/x", while "/x//" does not. A
    // null path equals nothing, not even the root.
    struct EqualCase {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"/x/", "/x", true}, {"/x", "/x", true}, {"/", "/", true},      {"/x//", "/x", false},
        {"/x", "/y", false}, {"/", "", false},   {nullptr, "/", false},
    };
    for (const EqualCase& c : cases) {
        EXPECT_EQ(Qxutil_Path_Equal(c.a, c.b), c.equal) << (c.a ? c.a : "null") << " vs " << c.b;
    }
}
