// The display-name conversion over real stores 114 and 122: the slot table, a
// version-0 index turned into a locale list and entries, an index already in
// version 1 left alone, and an interrupted run that starts again from its backup.
#include "qx_private/qx_system/qxsys_app_mgr_migration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {

// Packs four characters with the first in the top byte, so "enus" becomes 0x656E7573. It reads
// s[0] to s[3] without a length check, so the text must have at least four bytes.
constexpr uint32_t Loc(const char* s) {
    return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
           (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

constexpr uint32_t kIndex = 7;

// Opens both stores beside the manager, so a test can plant version-0 bytes that the manager's
// setters would not write, then look at the raw result and at what is left in the backup.
class Migration : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Kv_Init();
        ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
        ASSERT_EQ(Qx_Kv_Open(kqx_kv_store_appmgr, &table_), kqx_ok);
        ASSERT_EQ(Qx_Kv_Open(kqx_kv_store_appmgr_v0, &backup_), kqx_ok);
        // The index's properties and backup as no earlier test left them.
        for (uint32_t property = 0; property < 64; ++property) {
            // A key block has 64 properties, and the store files outlive a single test. The
            // statuses are ignored because a key that was never written is a normal case here.
            Qx_Kv_Delete(table_, Key(property));
            Qx_Kv_Delete(backup_, Key(property));
        }
        // This must follow the deletions, which also wipe the block's stored flags. A preinstalled
        // index converts differently, so the ordinary tests need the flag to be false.
        ASSERT_EQ(Qxsys_Appmgr_SetPreinstalled(kIndex, false), kqx_ok);
    }
    void TearDown() override {
        Qx_Kv_Close(backup_);
        Qx_Kv_Close(table_);
    }

    // Index 7 starts at key 7 * 64 = 448, so property 14 is key 462 in either store.
    static uint16_t Key(uint32_t property) { return kqx_kv_key_app_property(kIndex, property); }

    // Version 0: a slot mask and the names of the supported slots, four per key.
    void WriteVersion0(tQxHandle store, uint32_t mask, const std::vector<std::string>& names) {
        // The mask sits under property 14, the same key the converted locale list takes over, so a
        // successful run replaces it.
        ASSERT_EQ(Qx_Kv_Write(store, Key(14), 4, &mask), kqx_ok);
        for (size_t key = 0; key * 4 < names.size(); ++key) {
            // Four names of 32 bytes fill one value, and the zero fill pads the shorter ones. A
            // name longer than 32 bytes would run into its neighbour.
            uint8_t slots[128] = {};
            for (size_t k = key * 4; k < names.size() && k < key * 4 + 4; ++k) {
                // Name 10, for example, has key = 2 and k % 4 = 2, so it lands at byte 64 of
                // property 17.
                memcpy(slots + (k % 4) * 32, names[k].data(), names[k].size());
            }
            ASSERT_EQ(Qx_Kv_Write(store, Key(15 + key), sizeof(slots), slots), kqx_ok);
        }
    }

    // Decodes the converted list: a 32-bit count followed by that many 32-bit codes. The 256-byte
    // buffer has room for 63 codes. EXPECT is used because ASSERT cannot return from a function
    // with a result.
    std::vector<uint32_t> Locales() {
        uint8_t bytes[256] = {};
        uint16_t length = 0;
        EXPECT_EQ(Qx_Kv_Read(table_, Key(14), sizeof(bytes), &length, bytes), kqx_ok);
        uint32_t count = 0;
        memcpy(&count, bytes, 4);
        std::vector<uint32_t> codes(count);
        memcpy(codes.data(), bytes + 4, 4 * count);
        return codes;
    }

    static std::string Name(uint32_t locale) {
        char name[32] = {};
        if (Qxsys_Appmgr_GetDisplayNameByLocale(kIndex, locale, name) != kqx_ok) {
            return "<none>";
        }
        return name;
    }

    // Two bytes are enough to ask whether a key exists: a longer value answers with
    // kqx_kv_more_data_than_allocated, which counts as held.
    bool BackupHolds(uint32_t property) {
        uint8_t byte[2];
        uint16_t length = 0;
        const eQxStatus status = Qx_Kv_Read(backup_, Key(property), sizeof(byte), &length, byte);
        return status == kqx_ok || status == kqx_kv_more_data_than_allocated;
    }

    tQxHandle table_ = 0;
    tQxHandle backup_ = 0;
};

// "frca" has no slot of its own and shares slot 1 with "frfr", "zhhk" goes to slot 10 rather than
// 5, and "ptbr" falls back to slot 0. The mapping needs no store, so the fixture is not used.
TEST(MigrationSlots, LocaleCodesMapToTheirSlotOrTheLastOfTheirLanguage) {
    struct Case {
        const char* code;
        uint32_t slot;
    } cases[] = {{"enus", 0},  {"frfr", 1},  {"frca", 1}, {"ptbr", 0}, {"zhcn", 5},
                 {"zhtw", 10}, {"zhhk", 10}, {"nlnl", 9}, {"nlbe", 9}, {"deDE", 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Qxsys_Appmgr_LocaleSlot(Loc(c.code)), c.slot) << c.code;
    }
}

TEST_F(Migration, Version0SlotsBecomeALocaleListAndEntries) {
    // Bits 0 and 2 are set but the names are packed without gaps: the second name belongs to the
    // second set bit, slot 2, and not to slot 1.
    WriteVersion0(table_, 0b101, {"English", "Italiano"});
    ASSERT_EQ(Qxsys_Appmgr_MigrateDisplayNames(kIndex), kqx_ok);
    EXPECT_EQ(Locales(), (std::vector<uint32_t>{Loc("enus"), Loc("itit")}));
    EXPECT_EQ(Name(Loc("enus")), "English");
    EXPECT_EQ(Name(Loc("itit")), "Italiano");
    EXPECT_EQ(Name(Loc("frfr")), "<none>");
    tQxDisplayNameHeader header{};
    uint16_t length = 0;
    ASSERT_EQ(Qx_Kv_Read(table_, Key(15), sizeof(header), &length, &header), kqx_ok);
    // The unary plus passes a copy of the value, so the macro does not bind a reference to the
    // struct's field.
    EXPECT_EQ(+header.signature, QXSYS_APPMGR_DISPLAY_SIGNATURE);
    EXPECT_EQ(+header.version, 1);
    EXPECT_EQ(+header.count, 2u);
    uint8_t old[4];
    // Two names occupied only property 15, so anything under property 17 could only have been put
    // there by the conversion.
    EXPECT_EQ(Qx_Kv_Read(table_, Key(17), sizeof(old), &length, old), kqx_kv_key_not_found);
    for (uint32_t property = 14; property <= 17; ++property) {
        EXPECT_FALSE(BackupHolds(property)) << "a finished run leaves no backup of " << property;
    }
}

TEST_F(Migration, NamesPastTheFourthSlotComeFromTheNextKeys) {
    // Slots 0 to 10 all supported: names spread over properties 15, 16 and 17.
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) {
        names.push_back("Name" + std::to_string(i));
    }
    WriteVersion0(table_, 0x7FF, names);
    ASSERT_EQ(Qxsys_Appmgr_MigrateDisplayNames(kIndex), kqx_ok);
    EXPECT_EQ(Locales().size(), 11u);
    // These three names check the key borders: Name3 is the last in property 15, Name4 the first
    // in property 16, and Name10 the third in property 17.
    EXPECT_EQ(Name(Loc("dede")), "Name3");
    EXPECT_EQ(Name(Loc("eses")), "Name4");
    EXPECT_EQ(Name(Loc("zhtw")), "Name10");
}

TEST_F(Migration, AMissingMaskMeansSlotZeroOnly) {
    uint8_t slots[128] = {};
    memcpy(slots, "Only", 4);
    memcpy(slots + 32, "Ignored", 7);
    // Written by hand because WriteVersion0 would store a mask as well. The second name is there
    // to show that names without a mask bit are not converted.
    ASSERT_EQ(Qx_Kv_Write(table_, Key(15), sizeof(slots), slots), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_MigrateDisplayNames(kIndex), kqx_ok);
    EXPECT_EQ(Locales(), (std::vector<uint32_t>{Loc("enus")}));
    EXPECT_EQ(Name(Loc("enus")), "Only");
}

TEST_F(Migration, AnIndexAlreadyInVersionOneIsLeftUntouched) {
    ASSERT_EQ(Qxsys_Appmgr_AppendDisplayNameByLocale(kIndex, Loc("frfr"), "Bonjour"), kqx_ok);
    const uint32_t list[] = {Loc("frfr")};
    const tUifwkI18nList locales{1, list};
    ASSERT_EQ(Qxsys_Appmgr_SetLocales(kIndex, &locales), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_MigrateDisplayNames(kIndex), kqx_ok);
    EXPECT_EQ(Name(Loc("frfr")), "Bonjour");
    EXPECT_EQ(Locales(), (std::vector<uint32_t>{Loc("frfr")}));
    EXPECT_FALSE(BackupHolds(14)) << "no conversion ran";
}

TEST_F(Migration, AnInterruptedRunStartsAgainFromItsBackup) {
    // What the table holds after a run that stopped halfway: its slots already gone.
    WriteVersion0(backup_, 0b11, {"English", "Francais"});
    // The table lists just "enus" while the backup's mask 0b11 covers two slots, so finding "frfr"
    // afterwards shows that the backup was the source.
    const uint32_t half[] = {Loc("enus")};
    const tUifwkI18nList partial{1, half};
    ASSERT_EQ(Qxsys_Appmgr_SetLocales(kIndex, &partial), kqx_ok);
    uint8_t marker[128] = {};
    // Two names fit in property 15, so this value carries none, yet it must be gone too once the
    // run finishes.
    ASSERT_EQ(Qx_Kv_Write(backup_, Key(17), sizeof(marker), marker), kqx_ok);

    ASSERT_EQ(Qxsys_Appmgr_MigrateDisplayNames(kIndex), kqx_ok);
    EXPECT_EQ(Locales(), (std::vector<uint32_t>{Loc("enus"), Loc("frfr")}));
    EXPECT_EQ(Name(Loc("frfr")), "Francais");
    EXPECT_FALSE(BackupHolds(17));
}

TEST_F(Migration, APreinstalledApplicationKeepsOnlyTheCurrentLocalesSlot) {
    // Set before the conversion, which depends on the flag. Of the three slots in the mask, just
    // the one for "enus" survives.
    ASSERT_EQ(Qxsys_Appmgr_SetPreinstalled(kIndex, true), kqx_ok);
    WriteVersion0(table_, 0b111, {"Built in", "b", "c"});
    ASSERT_EQ(Qxsys_Appmgr_MigrateDisplayNames(kIndex), kqx_ok);
    EXPECT_EQ(Locales(), (std::vector<uint32_t>{Loc("enus")}));
    EXPECT_EQ(Name(Loc("enus")), "Built in");
}

TEST_F(Migration, IndicesOutsideTheTableAreRefused) {
    // 300 & 0x7F is 44, so without a range check it would reach the keys of another application's
    // block.
    for (uint32_t index : {0u, 127u, 300u}) {
        EXPECT_EQ(Qxsys_Appmgr_MigrateDisplayNames(index), kqx_invalid_param) << index;
    }
}

}  // namespace
