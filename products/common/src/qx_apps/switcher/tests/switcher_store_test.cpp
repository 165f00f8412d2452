// The switcher store over the real key-value store: the fresh and migrated value,
// field checks, writes only on change, and the kept value after a failed write.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "tests/support/qx_test_settings.h"

namespace {

// Counts writes and can make them fail, passing everything else to the real store.
struct KvSpy {
    // Static because the store calls Write through a plain function pointer, with no object to
    // hold the state. Both values therefore outlive a test, and SetUp resets them.
    static inline int writes = 0;
    static inline bool fail_writes = false;
    static eQxStatus Write(tQxHandle h, uint16_t key, uint16_t length, const void* data) {
        // Counted before the failure check, so a refused write counts as an attempt too.
        ++writes;
        if (fail_writes) {
            return kqx_error;
        }
        return Qx_Kv_Write(h, key, length, data);
    }
};
// Only the write goes through the spy; open, close and read reach the real store, so what the
// tests read back is what was really stored.
const tSwitcherStoreKvOps kSpyOps = {Qx_Kv_Open, Qx_Kv_Close, Qx_Kv_Read, KvSpy::Write};

// Holds its own handle on the system store next to the one the switcher store opens. Tests can so
// plant a value before SwitcherStore_OnCreate and look at the stored bytes afterwards, apart from
// the value the switcher store holds in memory.
class SwitcherStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // The settings are initialised once for the whole process, so the key-value store carries
        // over from test to test; deleting the key below is what gives each test a fresh start.
        static bool platform = false;
        if (!platform) {
            ASSERT_EQ(kqx_ok, QxTestSettings_Init());
            platform = true;
        }
        ASSERT_EQ(kqx_ok, Qx_Kv_Open(kqx_kv_store_system, &kv_));
        Qx_Kv_Delete(kv_, kSwitcherStoreKey);
        KvSpy::writes = 0;
        KvSpy::fail_writes = false;
        SwitcherStore_SetKvOps(&kSpyOps);
    }
    void TearDown() override {
        // Close writes a value that is still pending, so writes must work again before it runs.
        // The spy is taken out only after that, and the fixture's own handle goes last.
        KvSpy::fail_writes = false;
        SwitcherStore_Close(nullptr);
        SwitcherStore_SetKvOps(nullptr);
        Qx_Kv_Close(kv_);
    }
    // With no stored value the length stays 0 and the array all zero; the read's status is not
    // checked, so callers that care ask for the length.
    std::array<uint8_t, kSwitcherStoreSize> Stored(uint16_t* length_out = nullptr) {
        std::array<uint8_t, kSwitcherStoreSize> value{};
        uint16_t length = 0;
        Qx_Kv_Read(kv_, kSwitcherStoreKey, kSwitcherStoreSize, &length, value.data());
        if (length_out != nullptr) {
            *length_out = length;
        }
        return value;
    }
    void Store(const std::array<uint8_t, kSwitcherStoreSize>& value) {
        // Writes past the spy, so planting a value does not change KvSpy::writes.
        ASSERT_EQ(kqx_ok, Qx_Kv_Write(kv_, kSwitcherStoreKey, kSwitcherStoreSize, value.data()));
    }
    tQxHandle kv_ = 0;
};

// Takes a plain function pointer, so only a lambda without captures can be passed.
std::string OutputOf(void (*f)()) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

TEST_F(SwitcherStoreTest, FreshStoreHoldsVersionTwoAllZero) {
    SwitcherStore_OnCreate(nullptr);
    uint16_t length = 0;
    const auto value = Stored(&length);
    EXPECT_EQ(kSwitcherStoreSize, length);
    uint32_t version = 0;
    std::memcpy(&version, value.data(), 4);
    EXPECT_EQ(2u, version);
    for (size_t i = 4; i < value.size(); ++i) {
        ASSERT_EQ(0, value[i]) << "byte " << i;
    }
}

TEST_F(SwitcherStoreTest, VersionOneIsLoggedWipedAndRewritten) {
    std::array<uint8_t, kSwitcherStoreSize> old{};
    // A non-zero fill in every field, so a byte that escaped the wipe shows up in the loop below.
    old.fill(0x5A);
    // The version is the first four bytes, lowest first: 1, 0, 0, 0 reads as 1.
    old[0] = 1;
    old[1] = old[2] = old[3] = 0;
    Store(old);
    // Raised so that the migration line is printed and can be captured.
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Verbose);
    const std::string out = OutputOf([] { SwitcherStore_OnCreate(nullptr); });
    EXPECT_NE(std::string::npos, out.find("SwitcherStore_OnCreate: KV version 1 but 2 expected. Migrating.")) << out;
    const auto value = Stored();
    EXPECT_EQ(2, value[0]);
    for (size_t i = 4; i < value.size(); ++i) {
        ASSERT_EQ(0, value[i]) << "byte " << i;
    }
    uint8_t tray[kSwitcherStoreTrayStateSize];
    ASSERT_EQ(kqx_ok, SwitcherStore_Get(kswitcher_store_tray_state, tray, sizeof(tray)));
    EXPECT_EQ(0, tray[0]);
}

TEST_F(SwitcherStoreTest, IdleTextCountAboveTenReadsZeroAfterStart) {
    std::array<uint8_t, kSwitcherStoreSize> old{};
    // The current version, so no migration wipes the value and the zero read below can only come
    // from the check on the count.
    old[0] = 2;
    // Byte 16 holds the idle text count; 11 is the first value above the limit of ten.
    old[16] = 11;
    Store(old);
    SwitcherStore_OnCreate(nullptr);
    // Starts at a value that is neither 0 nor 11, so the zero must have been written by the call.
    uint8_t shows = 0xFF;
    ASSERT_EQ(kqx_ok, SwitcherStore_Get(kswitcher_store_va_idle_text_shows, &shows, 1));
    EXPECT_EQ(0, shows);
}

TEST_F(SwitcherStoreTest, FieldChecksAnswerOneAndClosedStoreThree) {
    uint8_t buffer[kSwitcherStoreTrayStateSize] = {};
    // Before OnCreate the store is closed, and even a correct field and size answer kqx_error.
    EXPECT_EQ(kqx_error, SwitcherStore_Get(kswitcher_store_orla_notif_id, buffer, 4));
    SwitcherStore_OnCreate(nullptr);
    struct Case {
        uint32_t field;
        uint32_t size;
        eQxStatus want;
    };
    // The size must match the field exactly: field 3 takes 4 bytes and refuses 2, field 11 takes
    // 200 and refuses 199. Number 5 is a gap that no size opens, not even 0, and 12 lies past the
    // last field.
    const Case cases[] = {
        {0, 6, kqx_ok},
        {1, 6, kqx_ok},
        {2, 1, kqx_ok},
        {3, 4, kqx_ok},
        {4, 1, kqx_ok},
        {6, 1, kqx_ok},
        {7, 8, kqx_ok},
        {8, 1, kqx_ok},
        {9, 1, kqx_ok},
        {10, 8, kqx_ok},
        {11, 200, kqx_ok},
        {5, 1, kqx_invalid_param},
        {5, 0, kqx_invalid_param},
        {3, 2, kqx_invalid_param},
        {2, 4, kqx_invalid_param},
        {11, 199, kqx_invalid_param},
        {12, 1, kqx_invalid_param},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.want, SwitcherStore_Get(c.field, buffer, c.size)) << "get field " << c.field << " size " << c.size;
        EXPECT_EQ(c.want, SwitcherStore_Set(c.field, buffer, c.size)) << "set field " << c.field << " size " << c.size;
    }
    EXPECT_EQ(kqx_invalid_param, SwitcherStore_Get(3, nullptr, 4));
    EXPECT_EQ(kqx_invalid_param, SwitcherStore_Set(3, nullptr, 4));
    SwitcherStore_Close(nullptr);
    EXPECT_EQ(kqx_error, SwitcherStore_Get(3, buffer, 4));
    EXPECT_EQ(kqx_error, SwitcherStore_Set(3, buffer, 4));
}

TEST_F(SwitcherStoreTest, ChangedFieldIsWrittenUnchangedIsNot) {
    SwitcherStore_OnCreate(nullptr);
    // Creating a fresh store writes too, so the count is compared with this starting point and not
    // with 0.
    const int after_create = KvSpy::writes;
    uint8_t tray[kSwitcherStoreTrayStateSize];
    for (size_t i = 0; i < sizeof(tray); ++i) {
        tray[i] = static_cast<uint8_t>(i);
    }
    ASSERT_EQ(kqx_ok, SwitcherStore_Set(kswitcher_store_tray_state, tray, sizeof(tray)));
    EXPECT_EQ(after_create + 1, KvSpy::writes);
    ASSERT_EQ(kqx_ok, SwitcherStore_Set(kswitcher_store_tray_state, tray, sizeof(tray)));
    EXPECT_EQ(after_create + 1, KvSpy::writes);
    const auto value = Stored();
    // The tray state starts at byte 48 of the stored value.
    EXPECT_EQ(0, std::memcmp(value.data() + 48, tray, sizeof(tray)));
    // The value survives a restart of the switcher.
    SwitcherStore_Close(nullptr);
    SwitcherStore_OnCreate(nullptr);
    uint8_t back[kSwitcherStoreTrayStateSize] = {};
    ASSERT_EQ(kqx_ok, SwitcherStore_Get(kswitcher_store_tray_state, back, sizeof(back)));
    EXPECT_EQ(0, std::memcmp(back, tray, sizeof(tray)));
}

TEST_F(SwitcherStoreTest, FailedWriteIsReturnedKeptAndFlushedByNextSet) {
    SwitcherStore_OnCreate(nullptr);
    const uint32_t id = 0x11223344;
    KvSpy::fail_writes = true;
    // The failure is reported, yet the new id stays in memory and is what Get answers from then
    // on.
    EXPECT_NE(kqx_ok, SwitcherStore_Set(kswitcher_store_orla_notif_id, &id, 4));
    uint32_t held = 0;
    ASSERT_EQ(kqx_ok, SwitcherStore_Get(kswitcher_store_orla_notif_id, &held, 4));
    EXPECT_EQ(id, held);
    KvSpy::fail_writes = false;
    // Setting another field to the bytes it already holds still flushes the value.
    const uint8_t zero = 0;
    ASSERT_EQ(kqx_ok, SwitcherStore_Set(kswitcher_store_aod_off_hours_shown, &zero, 1));
    const auto value = Stored();
    uint32_t stored = 0;
    std::memcpy(&stored, value.data() + 20, 4);
    EXPECT_EQ(id, stored);
}

TEST_F(SwitcherStoreTest, FailedMigrationWriteIsFlushedByClose) {
    KvSpy::fail_writes = true;
    SwitcherStore_OnCreate(nullptr);  // must not end the process
    uint16_t length = 0;
    // Length 0 shows that the failed write left nothing in the store, so the value found after
    // Close was written by Close.
    Stored(&length);
    EXPECT_EQ(0, length);
    KvSpy::fail_writes = false;
    SwitcherStore_Close(nullptr);
    const auto value = Stored(&length);
    EXPECT_EQ(kSwitcherStoreSize, length);
    EXPECT_EQ(2, value[0]);
}

}  // namespace
