// The library side of the glue: slots, option bits, size conversion, clocks and
// the disabled widget list.
#include "source/pelu/libpelu/glue/glue_common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

namespace {

// Checks the library's glue calls against a real context and the ROM table calls against
// hand-built bytes. The fixture makes a fresh context on its own host record for each test and
// deletes it afterwards, so option bits, scale, clock offset and widget list start anew. Tests
// call the setters and then read back through the getters or the context's own fields. Refused
// calls are checked by their return value and often by the report they print, which is why stdout
// is captured around them. The ROM tests need no context, only a cache header and two tables in
// memory.
class GlueCommon : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_ = glueCreateContext(&host_);
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override { glueDeleteContext(ctx_); }

    // Declared in the fixture, so the record outlives the context that was created on it.
    tQxGuiVimoCtx host_ = {};
    PELUglueContext* ctx_ = nullptr;
};

TEST_F(GlueCommon, SlotsKeepWhatWasStored) {
    int a = 0;
    int b = 0;
    EXPECT_EQ(glueSetEventContext(ctx_, &a), 0);
    EXPECT_EQ(glueSetHandleContext(ctx_, &b), 0);
    EXPECT_EQ(glueSetApplicationDefinition(ctx_, &b), 0);
    EXPECT_EQ(glueGetEventContext(ctx_), &a);
    EXPECT_EQ(glueGetHandleContext(ctx_), &b);
    EXPECT_EQ(glueGetApplicationDefinition(ctx_), &b);
    EXPECT_EQ(glueGetAutotestContext(ctx_), nullptr);
    EXPECT_EQ(ctx_->event, &a) << "the slot is the context's own field";
}

TEST_F(GlueCommon, SmallValuesAreStoredAtTheirWidth) {
    // Values wider than their field lose the high bits: 0x12345 keeps 0x2345 in a u16, 0x1FF keeps
    // 0xFF in a u8. Ids 1 to 4 land at index id - 1.
    glueSetValue(ctx_, 1, 0x12345);
    glueSetValue(ctx_, 4, 7);
    glueSetValue(ctx_, 5, 0x1FF);
    glueSetValue(ctx_, 8, 0x10008);
    glueSetValue(ctx_, 12, 0x12345678);
    EXPECT_EQ(ctx_->values1to4[0], 0x2345);
    EXPECT_EQ(ctx_->values1to4[3], 7);
    EXPECT_EQ(ctx_->value5, 0xFF);
    EXPECT_EQ(ctx_->value8, 8);
    EXPECT_EQ(ctx_->value12, 0x12345678u);
}

TEST_F(GlueCommon, FlagsGiveThePreviousBit) {
    EXPECT_EQ(glueSetFlag(ctx_, 12, 1), 0);
    EXPECT_EQ(glueSetFlag(ctx_, 12, 1), 1);
    EXPECT_EQ(glueGetFlag(ctx_, 12), 1);
    // Compares the whole word, so a stray second bit would fail here too.
    EXPECT_EQ(ctx_->options, 1u << 12);
    EXPECT_EQ(glueSetFlag(ctx_, 12, 0), 1);
    EXPECT_EQ(glueGetFlag(ctx_, 12), 0);
    EXPECT_EQ(glueGetFlag(nullptr, 12), 0);
}

TEST_F(GlueCommon, SizesConvertWithTheScaleAndRoundHalfUp) {
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(glueConvertCanvasSizeToWindowSize(ctx_, 336, 100, &w, &h), 0);
    EXPECT_EQ(w, 336) << "an unset scale counts as 1";
    // The conversion also writes the default back: the scale of a new context is 1 after first
    // use.
    EXPECT_FLOAT_EQ(ctx_->window_scale, 1.0f);
    ctx_->window_scale = 1.5f;
    glueConvertCanvasSizeToWindowSize(ctx_, 3, 5, &w, &h);
    EXPECT_EQ(w, 5);  // 4.5 rounds up
    EXPECT_EQ(h, 8);  // 7.5
    // Going back divides before rounding: 5 / 1.5 + 0.5 = 3.83 is cut to 3 and 8 / 1.5 + 0.5 =
    // 5.83 to 5, which are the canvas sizes the window sizes came from.
    glueConvertWindowSizeToCanvasSize(ctx_, 5, 8, &w, &h);
    EXPECT_EQ(w, 3);  // 3.33
    EXPECT_EQ(h, 5);  // 5.33
}

TEST_F(GlueCommon, TimeOffsetMovesTheLibraryClock) {
    int64_t wall = glueGetTime(PELU_GLUE_WALL_CLOCK);
    // The bound also proves the unit: a clock counting seconds would be about a thousand times too
    // small.
    EXPECT_GT(wall, 1600000000000);
    const int64_t target = 4102444800000;  // 2100-01-01
    ASSERT_EQ(glueSetTime(ctx_, target), 0);
    int64_t now = glueGetTime(ctx_);
    EXPECT_GE(now, target);
    // Only an offset is stored and the clock keeps running, so the test allows a minute instead of
    // asking for equality.
    EXPECT_LT(now, target + 60000);
    testing::internal::CaptureStdout();
    // The pseudo context is the address -1, so it has to be refused before any field is touched.
    EXPECT_EQ(glueSetTime(PELU_GLUE_WALL_CLOCK, target), 22);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[glueSetTime:"), std::string::npos);
}

TEST_F(GlueCommon, DisabledWidgetsMustBeStrictlyAscending) {
    const char* sorted[] = {"a", "b", "c"};
    ASSERT_EQ(glueSetDisabledWidgets(ctx_, sorted, 3), 0);
    uint32_t count = 0;
    const char* const* list = glueGetDisabledWidgets(ctx_, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_NE(list, sorted) << "the pointer array is copied";
    EXPECT_EQ(list[1], sorted[1]) << "the strings are not";
    const char* unsorted[] = {"a", "c", "b"};
    const char* repeated[] = {"a", "a"};
    // The first list fails because "b" follows "c", the second because equal neighbours are not
    // ascending.
    for (const char* const* names : {unsorted, repeated}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(glueSetDisabledWidgets(ctx_, names, names == unsorted ? 3 : 2), 22);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("[glueSetDisabledWidgets:"), std::string::npos);
        EXPECT_EQ(glueGetDisabledWidgets(ctx_, &count), nullptr) << "the old list is gone too";
        EXPECT_EQ(count, 0u);
    }
    // Installs a list again, so that the null call below has something to clear; a null array
    // counts as a clear and gives 0, whatever the count says.
    ASSERT_EQ(glueSetDisabledWidgets(ctx_, sorted, 3), 0);
    EXPECT_EQ(glueSetDisabledWidgets(ctx_, nullptr, 3), 0);
    EXPECT_EQ(glueGetDisabledWidgets(ctx_, &count), nullptr);
}

TEST(GlueCommonClock, EpochSecondsAreTheHostTime) {
    int64_t seconds = 0;
    EXPECT_EQ(glueGetEpochSeconds(&seconds), 0);
    EXPECT_GT(seconds, 1600000000);
}

}  // namespace

namespace {

// ROM tables laid out byte by byte as the resource cache keeps them: a 56-byte
// cache header whose two table pointers sit at bytes 24 and 32, and 64-byte
// records (texture slot at 12, count in the header's age at 20, format 24, pad
// 28, insets 32-35, width 36, height 38, data size 40, data pointer 56).
struct RomFixture {
    alignas(8) uint8_t cache[56] = {};
    alignas(8) uint8_t table0[3][64] = {};
    alignas(8) uint8_t table1[2][64] = {};

    // Copies bytes instead of writing through a cast pointer, which keeps type aliasing out of the
    // raw records.
    template <typename T>
    static void Put(uint8_t* record, size_t offset, T value) {
        memcpy(record + offset, &value, sizeof value);
    }

    RomFixture() {
        // The count includes the header: 3 means files at entries 1 and 2, and the other table's 2
        // means one file at entry 1.
        Put<int16_t>(table0[0], 20, 3);
        Put<int16_t>(table1[0], 20, 2);
        // A ROM file's texture slot is its own entry number negated, so entry 2 holds -2.
        Put<int32_t>(table0[2], 12, -2);
        Put<int32_t>(table1[1], 12, -1);
        Put<uint32_t>(table0[2], 16, 9);
        Put<uint32_t>(table0[2], 24, 0x00100565);
        Put<uint32_t>(table0[2], 28, 2);
        const uint8_t insets[4] = {1, 2, 3, 4};
        memcpy(table0[2] + 32, insets, 4);
        Put<int16_t>(table0[2], 36, 40);
        Put<int16_t>(table0[2], 38, 30);
        Put<int32_t>(table0[2], 40, 2400);
        Put<const void*>(table0[2], 56, "gui");
    }
    PELUcache* Cache() { return reinterpret_cast<PELUcache*>(cache); }
    // Until this runs the table's pointer in the cache header is null, which is how a missing
    // table looks.
    void Install(int table) {
        Put<void*>(cache, table == 0 ? 24 : 32, table == 0 ? static_cast<void*>(table0) : static_cast<void*>(table1));
    }
};

TEST(GlueRomFiles, TablesCountsAndEntries) {
    RomFixture rom;
    EXPECT_EQ(glueGetRomFileTableCount(rom.Cache()), 0);
    EXPECT_EQ(get_rom_files_count(rom.Cache(), 0), 0);
    rom.Install(0);
    EXPECT_EQ(glueGetRomFileTableCount(rom.Cache()), 1);
    EXPECT_EQ(get_rom_files_count(rom.Cache(), 0), 3);
    rom.Install(1);
    EXPECT_EQ(glueGetRomFileTableCount(rom.Cache()), 2);
    EXPECT_EQ(get_rom_files_count(rom.Cache(), 1), 2);

    const PELUcacheSlot* entry = get_rom_file(rom.Cache(), 0, 2);
    // The entry must be the record in the table itself, since the table lookup below goes by
    // address.
    ASSERT_EQ(static_cast<const void*>(entry), static_cast<const void*>(rom.table0[2]));
    EXPECT_EQ(get_rom_file_index(entry), -2);
    EXPECT_EQ(get_rom_file_version(entry), 9u);
    EXPECT_EQ(get_rom_file_format(entry), 0x00100565u);
    EXPECT_EQ(get_rom_file_pad(entry), 2u);
    EXPECT_EQ(get_rom_file_inset_top(entry), 1);
    EXPECT_EQ(get_rom_file_inset_bottom(entry), 2);
    EXPECT_EQ(get_rom_file_inset_left(entry), 3);
    EXPECT_EQ(get_rom_file_inset_right(entry), 4);
    EXPECT_EQ(get_rom_file_width(entry), 40);
    EXPECT_EQ(get_rom_file_height(entry), 30);
    EXPECT_EQ(get_rom_file_size(entry), 2400);
    EXPECT_STREQ(static_cast<const char*>(get_rom_file_data(entry)), "gui");
    EXPECT_EQ(glueGetRomFileIndex(rom.Cache(), entry), 0);
    EXPECT_EQ(glueGetRomFileIndex(rom.Cache(), get_rom_file(rom.Cache(), 1, 1)), 1);
}

TEST(GlueRomFiles, BadTablesAndEntriesAreRefused) {
    RomFixture rom;
    rom.Install(0);
    struct Case {
        uint32_t table;
        int32_t entry;
        const char* report;
    };
    // Entry 3 is the first one past table 0, whose count is 3; -1 covers the other end.
    const Case cases[] = {
        {2, 0, "PELU error = 6"},
        {1, 0, "PELU error = 6"},  // not installed
        {0, 3, "PELU error = 9"},
        {0, -1, "PELU error = 9"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(get_rom_file(rom.Cache(), c.table, c.entry), nullptr);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.report), std::string::npos) << c.table << "/" << c.entry << ": " << out;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(get_rom_files_count(rom.Cache(), 2), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PELU error = 6"), std::string::npos);
    // A loaded slot (positive texture slot) or a copy of a ROM record is no ROM file.
    alignas(8) uint8_t copy[64];
    // The copy still holds texture slot -2, so only its address tells it from the real entry 2.
    memcpy(copy, rom.table0[2], 64);
    EXPECT_EQ(glueGetRomFileIndex(rom.Cache(), reinterpret_cast<PELUcacheSlot*>(copy)),
              static_cast<int32_t>(0x80000000u));
    // This record does lie in table 0, but the fixture left its texture slot at 0, and entry 1
    // would need -1.
    EXPECT_EQ(glueGetRomFileIndex(rom.Cache(), reinterpret_cast<PELUcacheSlot*>(rom.table0[1])),
              static_cast<int32_t>(0x80000000u));
}

}  // namespace
