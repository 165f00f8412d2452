// FreeType's memory and files: the fixed pool's limits and the font file stream
// over the virtual file system.
#include "products/common/src/qx_gui/qx_gui_font_ftsystem.h"

#include "products/common/src/qx_gui/qx_gui_font_ftfile.h"
#include "qx_private/qx_system/qx_debug_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class FontPool : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Gui_FontFt_SetPoolSize(1000);
        memory_ = Qx_Gui_FontFt_NewMemory();
    }
    void TearDown() override {
        Qx_Gui_FontFt_DoneMemory(memory_);
        Qx_Gui_FontFt_SetPoolSize(0);
    }
    uint64_t Used() {
        uint64_t used = 0;
        Qx_Gui_FontFt_GetPoolUse(&used, nullptr, nullptr);
        return used;
    }
    FT_Memory memory_ = nullptr;
};

TEST_F(FontPool, AllocationPastCapacityGivesNullAndLeavesThePoolAlone) {
    void* a = memory_->alloc(memory_, 600);
    ASSERT_NE(a, nullptr);
    const uint64_t used = Used();
    EXPECT_EQ(memory_->alloc(memory_, 401), nullptr);
    EXPECT_EQ(Used(), used);
    // What is left still serves.
    void* b = memory_->alloc(memory_, 400);
    EXPECT_NE(b, nullptr);
    memory_->free(memory_, a);
    memory_->free(memory_, b);
    EXPECT_EQ(Used(), 0u);
}

TEST_F(FontPool, ReallocFreesAllocatesAndKeepsContents) {
    // A null block is allocated.
    char* p = static_cast<char*>(memory_->realloc(memory_, 0, 100, nullptr));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789", 10);
    // Shrinking copies only what fits.
    p = static_cast<char*>(memory_->realloc(memory_, 100, 4, p));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 4), "0123");
    // A growth the pool cannot give returns null and keeps the old block.
    EXPECT_EQ(memory_->realloc(memory_, 4, 2000, p), nullptr);
    EXPECT_EQ(std::string(p, 4), "0123");
    // Size 0 frees.
    EXPECT_EQ(memory_->realloc(memory_, 4, 0, p), nullptr);
    EXPECT_EQ(Used(), 0u);
    uint64_t peak = 0, capacity = 0;
    Qx_Gui_FontFt_GetPoolUse(nullptr, &peak, &capacity);
    EXPECT_EQ(capacity, 1000u);
    // The shrink held both blocks for a moment.
    EXPECT_EQ(peak, 104u);
}

TEST(FontStreamDeathTest, AllocationOfZeroBytesIsFatal) {
    EXPECT_DEATH(
        {
            FT_Memory memory = Qx_Gui_FontFt_NewMemory();
            memory->alloc(memory, 0);
        },
        "qx_gui_font_ftsystem.cpp");
}

void WriteFile(const char* path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FontStream, OpenResults) {
    WriteFile("Resources/fonts/empty.ttf", "");
    WriteFile("Resources/fonts/ten.ttf", "0123456789");
    struct Case {
        const char* path;
        FT_Error want;
    };
    const Case cases[] = {
        {"./Resources/fonts/empty.ttf", 81}, {"./Resources/fonts/missing.ttf", 1},       {nullptr, 1},
        {"././Resources/fonts/ten.ttf", 0},  {"/mnt/assets/Resources/fonts/ten.ttf", 0},
    };
    for (const Case& c : cases) {
        FT_StreamRec stream;
        EXPECT_EQ(Qx_Gui_FontFt_StreamOpen(&stream, c.path), c.want) << (c.path ? c.path : "null");
        if (c.want == 0) {
            EXPECT_EQ(stream.size, 10u);
            stream.close(&stream);
        }
    }
    EXPECT_EQ(Qx_Gui_FontFt_StreamOpen(nullptr, "./Resources/fonts/ten.ttf"), 40);
}

TEST(FontStream, ReadsSeeksAndRefusesShortReads) {
    WriteFile("Resources/fonts/ten.ttf", "0123456789");
    FT_StreamRec stream;
    ASSERT_EQ(Qx_Gui_FontFt_StreamOpen(&stream, "./Resources/fonts/ten.ttf"), 0);
    unsigned char buffer[8] = {};
    EXPECT_EQ(stream.read(&stream, 6, buffer, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "678");
    stream.pos = 9;
    EXPECT_EQ(stream.read(&stream, 2, buffer, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "23");
    // A seek (count 0) past the end fails; within the file it succeeds.
    EXPECT_EQ(stream.read(&stream, 11, nullptr, 0), 1u);
    EXPECT_EQ(stream.read(&stream, 10, nullptr, 0), 0u);
    // Reading past the end gives nothing.
    stream.pos = 4;
    EXPECT_EQ(stream.read(&stream, 8, buffer, 4), 0u);
    stream.close(&stream);
    EXPECT_EQ(stream.descriptor.pointer, nullptr);
    EXPECT_EQ(stream.size, 0u);
    // A closed stream reads nothing.
    EXPECT_EQ(stream.read(&stream, 0, buffer, 1), 0u);
}

std::vector<std::string>& AssertLines() {
    static std::vector<std::string> lines;
    return lines;
}

void KeepAssert(const char* line) { AssertLines().push_back(line); }

// Every file function reaches the file system through the table; if FreeType's
// macros had turned their definitions into the C library's own, the file
// system's own fopen would recurse here.
TEST(FontFile, SeeksByOriginCodeAndReportsFailures) {
    WriteFile("Resources/fonts/ten.ttf", "0123456789");
    const tQxFontFileOps* files = Qx_Gui_FontFile_Ops();
    FILE* file = files->open("./Resources/fonts/ten.ttf", "rb");
    ASSERT_NE(file, nullptr);
    Qx_DebugLog_SetAssertSink(KeepAssert);
    AssertLines().clear();
    struct Case {
        long from;  // position before the seek
        long offset;
        int32_t origin;
        int32_t want;
        long at;  // position after it (unchanged on failure)
    };
    const Case cases[] = {
        {5, 3, kqx_font_seek_start, 0, 3},  {5, -4, kqx_font_seek_end, 0, 6}, {5, 2, kqx_font_seek_current, 0, 7},
        {5, 2, kqx_font_seek_back, 0, 3},   {5, 6, kqx_font_seek_back, 3, 5},  // before the start
        {5, -1, kqx_font_seek_start, 3, 5},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::fseek(file, c.from, SEEK_SET), 0);
        EXPECT_EQ(files->seek(file, c.offset, c.origin), c.want) << c.origin << " " << c.offset;
        EXPECT_EQ(std::ftell(file), c.at) << c.origin << " " << c.offset;
    }
    EXPECT_EQ(files->seek(nullptr, 0, kqx_font_seek_start), 3);
    Qx_DebugLog_SetAssertSink(nullptr);
    ASSERT_EQ(AssertLines().size(), 3u);
    for (const std::string& line : AssertLines()) {
        EXPECT_NE(line.find("ft_fseek"), std::string::npos) << line;
    }
    EXPECT_EQ(files->close(file), 0);
}

TEST(FontFile, ReadsWholeItemsOrNothingAndRefusesNulls) {
    WriteFile("Resources/fonts/ten.ttf", "0123456789");
    const tQxFontFileOps* files = Qx_Gui_FontFile_Ops();
    EXPECT_EQ(files->open(nullptr, "rb"), nullptr);
    EXPECT_EQ(files->open("./Resources/fonts/ten.ttf", nullptr), nullptr);
    EXPECT_EQ(files->open("./Resources/fonts/missing.ttf", "rb"), nullptr);
    EXPECT_EQ(files->close(nullptr), 1);
    FILE* file = files->open("/mnt/assets/Resources/fonts/ten.ttf", "rb");
    ASSERT_NE(file, nullptr);
    Qx_DebugLog_SetAssertSink(KeepAssert);
    AssertLines().clear();
    char buffer[16] = {};
    EXPECT_EQ(files->read(buffer, 4, 2, file), 8u);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    // Two bytes are left: an item of 4 is a short read.
    EXPECT_EQ(files->read(buffer, 4, 1, file), 0u);
    EXPECT_EQ(files->read(nullptr, 1, 1, file), 0u);
    EXPECT_EQ(files->read(buffer, 1, 1, nullptr), 0u);
    Qx_DebugLog_SetAssertSink(nullptr);
    ASSERT_EQ(AssertLines().size(), 3u);
    EXPECT_NE(AssertLines()[0].find("ft_fread"), std::string::npos) << AssertLines()[0];
    EXPECT_EQ(files->close(file), 0);
}

TEST(FontFileDeathTest, AnUnknownOriginCodeIsFatal) {
    WriteFile("Resources/fonts/ten.ttf", "0123456789");
    EXPECT_DEATH(
        {
            FILE* file = Qx_Gui_FontFile_Ops()->open("./Resources/fonts/ten.ttf", "rb");
            Qx_Gui_FontFile_Ops()->seek(file, 0, 4);
        },
        "qx_gui_font_ftfile.cpp");
}

}  // namespace
