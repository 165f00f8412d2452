// The system settings over the simulated store: defaults and record sizes of a
// fresh store, validation, write stamps and what is announced, records of the
// wrong shape, a store that refuses a write, reset, the typed accessors and the
// import of the legacy record.
#include "qx_private/qx_settings/qx_settings_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system_storage.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_settings.h"

namespace {

constexpr int64_t kNow = 1800000000;  // 2027-01-15
// Defaults are stamped 1073741823 seconds before the current time, here 726258177, so that a value
// somebody really set counts as newer than a default.
constexpr uint32_t kDefaultStamp = static_cast<uint32_t>(kNow) - 1073741823u;

// Puts the first letter in the highest byte: "enus" becomes 0x656E7573.
uint32_t Pack(const char* code) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint8_t(code[3]);
}

// One record as it lies in the store: a 4-byte stamp followed by the value, padded to an even
// length.
struct tStored {
    eQxStatus status;
    uint16_t length;
    std::vector<uint8_t> bytes;
    uint32_t Stamp() const {
        uint32_t stamp = 0;
        // Needs a record of at least 4 bytes; a missing key leaves the vector empty.
        memcpy(&stamp, bytes.data(), 4);
        return stamp;
    }
};

// Reads the store directly, past the settings cache, so tests can tell what was really written.
// Setting n lives under key 704 + n.
tStored ReadKey(uint16_t key) {
    tQxHandle kv = 0;
    EXPECT_EQ(Qx_Kv_Open(kqx_kv_store_system, &kv), kqx_ok);
    tStored out{};
    // 64 bytes hold any settings record: the longest is 4 bytes of stamp plus 40 of value.
    out.bytes.assign(64, 0);
    out.status = Qx_Kv_Read(kv, key, 64, &out.length, out.bytes.data());
    out.bytes.resize(out.length);
    Qx_Kv_Close(kv);
    return out;
}

// Writes past both the validation and the cache. A planted record therefore shows up only for a
// setting that has not been read or written since the last reset or start.
void WriteKey(uint16_t key, const void* data, uint16_t length) {
    tQxHandle kv = 0;
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the record.
    ASSERT_EQ(Qx_Kv_Open(kqx_kv_store_system, &kv), kqx_ok);
    ASSERT_EQ(Qx_Kv_Write(kv, key, length, data), kqx_ok);
    Qx_Kv_Close(kv);
}

uint32_t Get32(uint32_t id) {
    // A filler that no setting read here is expected to hold, so a read that leaves the buffer
    // untouched shows up in the caller's comparison.
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(QxSystemSettings_Get(id, &value, 4), kqx_ok) << id;
    return value;
}

uint16_t Get16(uint32_t id) {
    uint16_t value = 0xBEEF;
    EXPECT_EQ(QxSystemSettings_Get(id, &value, 2), kqx_ok) << id;
    return value;
}

uint32_t StampOf(uint32_t id) {
    uint32_t stamp = 0;
    // The value pointer may be null when only the stamp is wanted, but the length must still match
    // the setting, hence the GetSize call.
    EXPECT_EQ(QxSystemSettings_GetWithStamp(id, nullptr, QxSystemSettings_GetSize(id), &stamp), kqx_ok);
    return stamp;
}

// Announcements the writes posted to the service thread, as setting ids.
std::vector<uint32_t> Announced() {
    // Emptying the queue is also how tests discard announcements from their own preparation. These
    // messages carry a 32-bit id, while subscribers receive 16 bits.
    std::vector<uint32_t> ids;
    for (const QxTestMsg& m : QxTest_Drain(QxTestSettings_ServiceQueue())) {
        EXPECT_EQ(m.type, kqx_msg_settings_changed);
        ids.push_back(m.As<uint32_t>());
    }
    return ids;
}

// Starts each test with the clock at kNow, an empty store and no announcement waiting, so stamps
// and announcements can be compared exactly.
class SystemSettings : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(kNow, 0);
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
        // Nothing stored, whatever an earlier test in this process wrote.
        QxSystemSettings_ResetForTest();
        QxTestSettings_ServiceQueue();
        Announced();
    }
    // The subscriptions and their queues go with the test.
    void TearDown() override {
        // The handles go first, because their subscriptions still refer to the queues deleted
        // below.
        for (int32_t handle : opened) {
            Qx_SettingsMgr_Close(handle);
        }
        for (tQxVosMsgQueueHandle queue : queues) {
            Qx_Vos_MsgQueueDelete(queue);
        }
        FakeClock_Uninstall();
    }
    // A subscriber's handle on a queue of its own.
    int32_t Subscribe(const char* name, tQxVosMsgQueueHandle* queue) {
        *queue = Qx_Vos_MsgQueueCreate(name, 80, 4);
        if (*queue > 0) {
            queues.push_back(*queue);
        }
        const int32_t handle = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, *queue);
        if (handle > 0) {
            opened.push_back(handle);
        }
        return handle;
    }
    std::vector<int32_t> opened;
    std::vector<tQxVosMsgQueueHandle> queues;
};

TEST_F(SystemSettings, FreshStoreReadsEveryDefaultAtItsSize) {
    // Sizes and defaults as the settings are defined; records give their first word.
    struct Case {
        // The ids run from 0 to 63 without gaps; the cache check after the loop needs each of them
        // read once.
        uint32_t id;
        uint32_t size;
        // The value's first bytes as a little-endian word. The time zone {0, -480} has 0 in the
        // low half and 0xFE20 in the high half, giving 0xFE200000; the three bytes 0, 1, 2 of
        // setting 42 give 0x020100.
        uint32_t first;
    } cases[] = {
        {0, 4, 0xFE200000u},  // {0, -480}
        {1, 4, Pack("enus")},
        {2, 4, 0},
        {3, 4, 0},
        {4, 4, 0},
        {5, 4, 0},
        {6, 4, 4},
        {7, 4, 3},
        {8, 2, 3},
        {9, 4, 0},
        {10, 4, 0},
        {11, 4, 1},
        {12, 4, 2},
        {13, 2, 8000},
        {14, 4, 0},
        {15, 4, 1},
        {16, 4, 1},
        {17, 8, 1},
        {18, 4, 2},
        {19, 4, 0},
        {20, 4, 0},
        {21, 4, 1},
        {22, 4, 0},
        {23, 4, 0},
        {24, 4, 1},
        {25, 4, 1},
        {26, 4, 1},
        {27, 4, 0},
        {28, 4, 1},
        {29, 4, 0},
        {30, 4, 0},
        {31, 4, 0},
        {32, 4, 0},
        {33, 4, 0},
        {34, 16, 0},
        {35, 16, 0},
        {36, 40, 0},
        {37, 4, 0},
        {38, 4, 0},
        {39, 4, 0},
        {40, 4, 2},
        {41, 4, 1},
        {42, 3, 0x020100},
        {43, 4, 0},
        {44, 4, 1},
        {45, 20, 0},
        {46, 8, 1},
        {47, 4, 0},
        {48, 4, 1},
        {49, 4, 1},
        {50, 4, 1},
        {51, 4, 1},
        {52, 4, 1},
        {53, 24, 0},
        {54, 24, 1},
        {55, 24, 2},
        {56, 24, 3},
        {57, 24, 4},
        {58, 8, 1},
        {59, 4, 0},
        {60, 4, 1},
        {61, 4, 1},
        {62, 4, 1},
        {63, 4, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QxSystemSettings_GetSize(c.id), c.size) << c.id;
        uint8_t value[40] = {};
        // The first read of a setting with no record also writes the default to the store, which
        // is what ReadKey finds below.
        ASSERT_EQ(QxSystemSettings_Get(c.id, value, c.size), kqx_ok) << c.id;
        uint32_t first = 0;
        // Settings shorter than 4 bytes fill only the low bytes; the others stay 0 from the line
        // above.
        memcpy(&first, value, c.size < 4 ? c.size : 4);
        EXPECT_EQ(first, c.first) << c.id;
        const tStored stored = ReadKey(static_cast<uint16_t>(704 + c.id));
        // Odd sizes are padded to even: setting 42 with 3 bytes makes a record of 4 + 3 + 1 = 8.
        EXPECT_EQ(stored.length, 4 + c.size + (c.size & 1)) << "record of " << c.id;
        EXPECT_EQ(stored.Stamp(), kDefaultStamp) << c.id;
    }
    // The sum is 2 reserved bytes, 64 stamps of 4 bytes (256) and 440 bytes of padded values. A
    // new or larger setting needs QX_SETTINGS_CACHE_SIZE raised by its padded size, plus 4 for a
    // new stamp.
    EXPECT_EQ(QxSystemSettings_CacheUsed(), 698u) << "the cache is sized for exactly the table";
    EXPECT_TRUE(Announced().empty()) << "reading defaults announces nothing";
}

TEST_F(SystemSettings, BacklightDelayReadsAtItsOwnSizeOnlyAndStoresSixBytes) {
    uint32_t wide = 0;
    EXPECT_EQ(QxSystemSettings_Get(kqx_system_setting_backlight_delay, &wide, 4), kqx_invalid_param);
    // Key 717 is 704 + 13. The size is checked before the store is touched, so a refused read does
    // not create the default record either.
    EXPECT_EQ(ReadKey(717).status, kqx_kv_key_not_found) << "a refused read touches nothing";
    EXPECT_EQ(Get16(kqx_system_setting_backlight_delay), 8000);
    const tStored stored = ReadKey(717);
    ASSERT_EQ(stored.length, 6);
    EXPECT_EQ(stored.Stamp(), kDefaultStamp);
    // The value follows the stamp in little-endian order: 0x40 and 0x1F make 0x1F40, which is
    // 8000.
    EXPECT_EQ(stored.bytes[4] | (stored.bytes[5] << 8), 8000);
    uint32_t value = 0;
    // Ids end at 63, so 64 is the first one refused.
    EXPECT_EQ(QxSystemSettings_Get(64, &value, 4), kqx_invalid_param) << "unknown id";
    EXPECT_EQ(QxSystemSettings_Put(64, &value, 4), kqx_invalid_param);
}

TEST_F(SystemSettings, ValuesOutsideTheirRulesAreRefusedAndChangeNothing) {
    // Most limits appear as a pair, the last value accepted beside the first one refused. Values
    // with several words are also checked as a whole: setting 36 takes a start of 79200 with an
    // end of 21600, but not an end of 86400.
    struct Case {
        const char* what;
        uint32_t id;
        std::vector<uint32_t> words;  // the value as u32 words (cut to the size)
        uint32_t size;
        eQxStatus expected;
    } cases[] = {
        {"delay below 5000", 13, {4999}, 2, kqx_invalid_param},
        {"delay above 60000", 13, {60001}, 2, kqx_invalid_param},
        {"delay 5000", 13, {5000}, 2, kqx_ok},
        {"delay 60000", 13, {60000}, 2, kqx_ok},
        {"group size 10", 8, {10}, 2, kqx_invalid_param},
        {"weight units 3", 3, {3}, 4, kqx_invalid_param},
        {"weight units 2", 3, {2}, 4, kqx_ok},
        {"locale en_GB", 1, {Pack("engb")}, 4, kqx_invalid_param},
        {"locale de_DE", 1, {Pack("dede")}, 4, kqx_ok},
        {"time zone +841 minutes", 0, {uint32_t(841) << 16}, 4, kqx_invalid_param},
        {"time zone -840 minutes", 0, {uint32_t(uint16_t(-840)) << 16}, 4, kqx_ok},
        {"notifications second word 8", 17, {1, 8}, 8, kqx_invalid_param},
        {"zero clock face", 35, {0, 0, 0, 0}, 16, kqx_invalid_param},
        {"clock face", 35, {1, 0, 0, 0}, 16, kqx_ok},
        {"always-on equal 1..5 values", 36, {1, 0, 1, 3, 3, 3, 0, 0, 0, 1}, 40, kqx_invalid_param},
        {"always-on clock style 1", 36, {1, 1, 1, 1, 5, 3, 0, 0, 0, 1}, 40, kqx_invalid_param},
        {"always-on off hours", 36, {1, 4, 1, 2, 5, 3, 1, 79200, 21600, 1}, 40, kqx_ok},
        {"always-on off hours end 86400", 36, {1, 4, 1, 2, 5, 3, 1, 79200, 86400, 1}, 40, kqx_invalid_param},
        {"sleep mode flag 2", 45, {1, 1, 2, 0, 0}, 20, kqx_invalid_param},
        {"assistant status 2", 46, {1, 2}, 8, kqx_invalid_param},
        {"shortcut kind 14", 53, {14, 0, 0, 0, 0, 0}, 24, kqx_invalid_param},
        {"application shortcut without UUID", 53, {12, 0, 0, 0, 0, 0}, 24, kqx_invalid_param},
        {"application shortcut", 53, {12, 7, 0, 0, 0, 0}, 24, kqx_ok},
        {"exercise shortcut with a UUID", 54, {6, 7, 0, 0, 0, 9}, 24, kqx_invalid_param},
        {"exercise shortcut", 54, {6, 0, 0, 0, 0, 9}, 24, kqx_ok},
        {"shortcut parameter 65536", 55, {1, 0, 0, 0, 0, 65536}, 24, kqx_invalid_param},
    };
    for (const Case& c : cases) {
        // Read again in each round, because accepted cases stay in force: the delay is 5000 when
        // the 60000 case begins.
        uint8_t before[40] = {};
        ASSERT_EQ(QxSystemSettings_Get(c.id, before, c.size), kqx_ok);
        uint8_t value[40] = {};
        // Copies the smaller of the two lengths. For the delay 4999 only the low 2 bytes of the
        // word are used; a list shorter than the setting leaves zeros behind it.
        memcpy(value, c.words.data(), c.words.size() * 4 < c.size ? c.words.size() * 4 : c.size);
        EXPECT_EQ(QxSystemSettings_Put(c.id, value, c.size), c.expected) << c.what;
        uint8_t after[40] = {};
        ASSERT_EQ(QxSystemSettings_Get(c.id, after, c.size), kqx_ok);
        // An accepted value must read back byte for byte, and a refused one must leave the earlier
        // value whole.
        EXPECT_EQ(memcmp(after, c.expected == kqx_ok ? value : before, c.size), 0) << c.what;
    }
}

TEST_F(SystemSettings, SameValueAgainAnnouncesNothingAndRefreshesTheStampOnlyInALaterSecond) {
    const uint32_t off = 0;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_vibe, &off, 4), kqx_ok);
    EXPECT_EQ(Announced(), std::vector<uint32_t>{kqx_system_setting_vibe});
    // A plain Put stamps the value with the current time in seconds.
    EXPECT_EQ(StampOf(kqx_system_setting_vibe), static_cast<uint32_t>(kNow));
    EXPECT_EQ(QxSystemSettings_Put(kqx_system_setting_vibe, &off, 4), kqx_ok);
    EXPECT_TRUE(Announced().empty());
    // Exactly one second, the smallest step that changes a stamp.
    FakeClock_AdvanceMs(1000);
    EXPECT_EQ(QxSystemSettings_Put(kqx_system_setting_vibe, &off, 4), kqx_ok);
    EXPECT_TRUE(Announced().empty());
    EXPECT_EQ(StampOf(kqx_system_setting_vibe), static_cast<uint32_t>(kNow + 1));
    // The new stamp must reach the store and not only the cache, or it would be lost at the next
    // start.
    EXPECT_EQ(ReadKey(704 + kqx_system_setting_vibe).Stamp(), static_cast<uint32_t>(kNow + 1));
}

TEST_F(SystemSettings, ConditionalWriteNeedsAStrictlyLaterStamp) {
    const uint32_t off = 0;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_chatter, &off, 4), kqx_ok);
    Announced();
    const uint32_t on = 1;
    const uint32_t stamp = static_cast<uint32_t>(kNow);
    // An equal stamp is not newer. PutIfNewer reports that, while the quiet form below returns
    // kqx_ok for the same refusal, so its result does not tell whether the value was written.
    EXPECT_EQ(QxSystemSettings_PutIfNewer(kqx_system_setting_chatter, &on, 4, stamp), kqx_settings_not_newer);
    EXPECT_EQ(QxSystemSettings_PutIfNewerQuiet(kqx_system_setting_chatter, &on, 4, stamp), kqx_ok);
    EXPECT_EQ(Get32(kqx_system_setting_chatter), 0u);
    EXPECT_EQ(QxSystemSettings_PutIfNewer(kqx_system_setting_chatter, &on, 4, stamp + 1), kqx_ok);
    EXPECT_EQ(Get32(kqx_system_setting_chatter), 1u);
    EXPECT_EQ(Announced(), std::vector<uint32_t>{kqx_system_setting_chatter});
    EXPECT_EQ(QxSystemSettings_PutIfNewer(kqx_system_setting_chatter, &on, 4, stamp + 2), kqx_ok);
    EXPECT_TRUE(Announced().empty()) << "the same value only refreshes the stamp";
    // The caller's stamp is stored, not the clock's: the time is still kNow here, yet the setting
    // reads kNow + 2.
    EXPECT_EQ(StampOf(kqx_system_setting_chatter), stamp + 2);
    // Any real stamp is newer than a default's.
    EXPECT_EQ(QxSystemSettings_PutIfNewer(kqx_system_setting_wrist_flip, &off, 4, kDefaultStamp + 1), kqx_ok);
}

TEST_F(SystemSettings, StoredRecordOfTheWrongShapeReadsAsTheDefaultAndIsRewritten) {
    // Each case breaks one thing only. The first holds 10000, a delay within its limits, but in 8
    // bytes instead of 6; the second has a stamp and no value; the third has the right length but
    // a refused value.
    struct Case {
        const char* what;
        uint32_t id;
        std::vector<uint8_t> record;
    } cases[] = {
        {"older, longer layout", kqx_system_setting_backlight_delay, {1, 0, 0, 0, 0x10, 0x27, 0, 0}},
        {"shorter record", kqx_system_setting_backlight, {1, 0, 0, 0}},
        {"value its rule refuses", kqx_system_setting_hrm, {1, 0, 0, 0, 9, 0, 0, 0}},
    };
    // All records are planted before the first read, since a cached setting would hide them.
    for (const Case& c : cases) {
        WriteKey(static_cast<uint16_t>(704 + c.id), c.record.data(), static_cast<uint16_t>(c.record.size()));
    }
    EXPECT_EQ(Get16(kqx_system_setting_backlight_delay), 8000);
    EXPECT_EQ(Get32(kqx_system_setting_backlight), 2u);
    EXPECT_EQ(Get32(kqx_system_setting_hrm), 2u);
    for (const Case& c : cases) {
        const tStored stored = ReadKey(static_cast<uint16_t>(704 + c.id));
        EXPECT_EQ(stored.length, 4 + QxSystemSettings_GetSize(c.id)) << c.what;
        // The planted stamp of 1 is dropped together with the value, so the rewritten record
        // counts as an ordinary default.
        EXPECT_EQ(stored.Stamp(), kDefaultStamp) << c.what;
    }
    // A whole, valid record is taken as it is.
    const uint8_t good[8] = {5, 0, 0, 0, 2, 0, 0, 0};
    WriteKey(704 + kqx_system_setting_bt_classic, good, sizeof(good));
    EXPECT_EQ(Get32(kqx_system_setting_bt_classic), 2u);
    // The stamp 5 is kept although it is older than a default's; reading does not compare stamps.
    EXPECT_EQ(StampOf(kqx_system_setting_bt_classic), 5u);
}

// The store file cannot grow past the settings' keys while this lives, so every
// settings write fails with the store's error.
struct tStoreWritesFail {
    tStoreWritesFail() {
        // By default this signal ends the process when a write passes the size limit. Ignored, the
        // write fails with an error that the store can report.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit low = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges.
        low.rlim_cur = 1024 * 1024;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~tStoreWritesFail() { setrlimit(RLIMIT_FSIZE, &saved); }
    struct rlimit saved;
};

TEST_F(SystemSettings, FailedStoreWriteKeepsTheOldValueAndReportsTheError) {
    const uint32_t dim = 1;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_backlight, &dim, 4), kqx_ok);
    Announced();
    {
        // Lives to the end of this block; the writes after it work again.
        tStoreWritesFail fail;
        const uint32_t max = 3;
        EXPECT_EQ(QxSystemSettings_Put(kqx_system_setting_backlight, &max, 4), kqx_error);
        EXPECT_EQ(Get32(kqx_system_setting_backlight), 1u) << "the cache follows the store";
        // A first write: its slot is taken but holds nothing, so the read goes to
        // the store (and falls back to the default).
        const uint32_t off = 0;
        EXPECT_EQ(QxSystemSettings_Put(kqx_system_setting_glonass, &off, 4), kqx_error);
        // The default cannot be written back to the store either, but the read still succeeds and
        // returns it.
        EXPECT_EQ(Get32(kqx_system_setting_glonass), 1u);
        EXPECT_TRUE(Announced().empty()) << "a failed write is not announced";
    }
    const uint32_t off = 0;
    // The slot left empty by the failed first write is usable again as soon as the store accepts
    // writes.
    EXPECT_EQ(QxSystemSettings_Put(kqx_system_setting_glonass, &off, 4), kqx_ok);
    EXPECT_EQ(Get32(kqx_system_setting_glonass), 0u);
}

TEST_F(SystemSettings, WritesNeedTheOpenStore) {
    // Stopping the manager closes the store, which writes need and reads can do without.
    Qx_SettingsMgr_Deinit();
    const uint32_t off = 0;
    EXPECT_EQ(QxSystemSettings_Put(kqx_system_setting_vibe, &off, 4), kqx_no_registered_queue);
    EXPECT_EQ(Get32(kqx_system_setting_vibe), 1u) << "reads give the default";
    // Starting again is enough to write; no further set-up is needed.
    QxTestSettings_StartManager();
    EXPECT_EQ(QxSystemSettings_Put(kqx_system_setting_vibe, &off, 4), kqx_ok);
}

TEST_F(SystemSettings, ResetAnnouncesEverySettingInRowOrderToEverySubscriber) {
    // Two settings are moved off their defaults so the checks at the end can see the reset. The
    // other 62 are announced as well, although their values stay the same.
    const uint32_t off = 0;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_vibe, &off, 4), kqx_ok);
    const uint16_t delay = 20000;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_backlight_delay, &delay, 2), kqx_ok);
    tQxVosMsgQueueHandle first = 0;
    tQxVosMsgQueueHandle second = 0;
    const int32_t h1 = Subscribe("sub1", &first);
    const int32_t h2 = Subscribe("sub2", &second);
    ASSERT_GT(h1, 0);
    ASSERT_GT(h2, 0);
    QxSystemSettings_Reset();
    // The order of the settings table, which differs from id order in places: 30 follows 11, 33
    // follows 18, 29 follows 23, and 43 and 44 come before 39.
    const std::vector<uint16_t> order = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 30, 12, 13, 14,
                                         15, 16, 17, 18, 33, 19, 20, 21, 22, 23, 29, 24, 25, 26, 27, 28,
                                         31, 32, 34, 35, 36, 37, 38, 43, 44, 39, 40, 41, 42, 45, 46, 47,
                                         48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    // Nothing calls DeliverChanges here: the reset itself fills the subscribers' queues. The
    // announcements of the two writes above still wait on the service queue, so each subscriber
    // has exactly 64 messages.
    for (tQxVosMsgQueueHandle queue : {first, second}) {
        std::vector<uint16_t> got;
        for (const QxTestMsg& m : QxTest_Drain(queue)) {
            EXPECT_EQ(m.type, kqx_msg_settings);
            EXPECT_EQ(m.payload.size(), 2u);
            got.push_back(m.As<uint16_t>());
        }
        EXPECT_EQ(got, order);
    }
    EXPECT_EQ(Get32(kqx_system_setting_vibe), 1u);
    EXPECT_EQ(Get16(kqx_system_setting_backlight_delay), 8000);
    // The reset goes back to the default stamp instead of the current time, so a later conditional
    // write with any real stamp is accepted.
    EXPECT_EQ(ReadKey(704 + kqx_system_setting_vibe).Stamp(), kDefaultStamp);
}

TEST_F(SystemSettings, PrimitiveAccessorsWidenSmallSettingsOnly) {
    EXPECT_EQ(QxSystemSettings_Get_Primitive(kqx_system_setting_locale), 0x656E7573u);
    EXPECT_EQ(QxSystemSettings_Get_Primitive(kqx_system_setting_groupSize), 3u);
    // An 8-byte setting does not fit the return value and gives 0xFFFFFFFF, the same answer as the
    // unknown id below.
    EXPECT_EQ(QxSystemSettings_Get_Primitive(kqx_system_setting_notifications), 0xFFFFFFFFu);
    EXPECT_EQ(QxSystemSettings_Get_Primitive(64), 0xFFFFFFFFu);
    EXPECT_EQ(QxSystemSettings_Set_Primitive(kqx_system_setting_backlight_delay, 0x1234FFFF), kqx_invalid_param)
        << "cut to 2 bytes, 0xFFFF is above 60000";
    EXPECT_EQ(QxSystemSettings_Set_Primitive(kqx_system_setting_backlight_delay, 9000), kqx_ok);
    EXPECT_EQ(Get16(kqx_system_setting_backlight_delay), 9000);
    uint32_t aod[10] = {};
    ASSERT_EQ(QxSystemSettings_Get(kqx_system_setting_aod_enabled, aod, sizeof(aod)), kqx_ok);
    // The setting takes 40 bytes, so a single word is refused outright rather than written into
    // its first field.
    EXPECT_EQ(QxSystemSettings_Set_Primitive(kqx_system_setting_aod_enabled, 1), kqx_invalid_param);
    uint32_t after[10] = {};
    ASSERT_EQ(QxSystemSettings_Get(kqx_system_setting_aod_enabled, after, sizeof(after)), kqx_ok);
    EXPECT_EQ(memcmp(aod, after, sizeof(aod)), 0);
    EXPECT_EQ(QxSystemSettings_Set_Primitive(64, 0), kqx_invalid_param);
    EXPECT_EQ(QxSystemSettings_GetSize(64), 0u);
    EXPECT_FALSE(QxSystemSettings_IsDeveloper());
    ASSERT_EQ(QxSystemSettings_Set_Primitive(kqx_system_setting_isDeveloper, 1), kqx_ok);
    EXPECT_TRUE(QxSystemSettings_IsDeveloper());
}

// The conversions work on their arguments alone, so no fixture, store or clock is needed.
TEST(SystemSettingsLocale, TextAndCodeConvertBothWays) {
    // Five characters, as in "pt_BR", and the terminating zero.
    char text[6] = {};
    ASSERT_EQ(QxSystemSettings_LocaleToText(Pack("ptbr"), text), kqx_ok);
    EXPECT_STREQ(text, "pt_BR");
    uint32_t code = 0;
    // The region is turned to lower case for the code, and back to upper case in the text above.
    ASSERT_EQ(QxSystemSettings_LocaleFromText("zh_TW", &code), kqx_ok);
    EXPECT_EQ(code, Pack("zhtw"));
    EXPECT_EQ(QxSystemSettings_LocaleToText(code, nullptr), kqx_invalid_param);
    EXPECT_EQ(QxSystemSettings_LocaleFromText(nullptr, &code), kqx_invalid_param);
}

// ---- The legacy record ----

// A record in the old layout, built field by field.
struct tLegacy {
    // Starts as zeros, so fields that a test does not set compare equal to fields the export
    // leaves alone.
    uint8_t bytes[104] = {};
    void U16(uint32_t at, uint16_t v) { memcpy(bytes + at, &v, 2); }
    void U32(uint32_t at, uint32_t v) { memcpy(bytes + at, &v, 4); }
    // Puts one stamp into all eight stamp fields, so that every imported setting is equally old.
    void AllStamps(uint32_t stamp) {
        for (uint32_t at : {26u, 30u, 34u, 38u, 42u, 60u, 64u, 84u}) {
            U32(at, stamp);
        }
    }
};

// Uses values that differ from the defaults in most fields, so an import that skipped one would be
// noticed. The stamp decides whether the import wins over what is already set.
tLegacy ExampleRecord(uint32_t stamp) {
    tLegacy r;
    // Bit 0 is vibe and backlight begins at bit 1: 5 = 1 + (2 << 1).
    r.U16(0, 0x0005);  // vibe 1, backlight 2
    r.AllStamps(stamp);
    r.U16(46, 12000);
    // The two halves of the time zone, 0 and 60 minutes, which read back together as 60 << 16.
    r.U16(48, 0);
    r.U16(50, 60);
    // measurement 1, clock 1, decimal 3, group size 2, group separator 1,
    // date format 1, weight 2, volume 1
    r.U16(52, 0x1 | 0x2 | (3 << 2) | (2 << 5) | (1 << 7) | (1 << 10) | (2 << 12) | (1 << 14));
    // Copied without a terminating zero: the text fills offsets 54 to 58, and the flag byte
    // follows directly at 59.
    memcpy(r.bytes + 54, "en_US", 5);
    r.bytes[59] = 0x1 | 0x2 | 0x4;  // notifications on, first day 1, payments 1
    // One byte other than 0 is enough, since only an all-zero clock face is refused. The 16 bytes
    // end at 84, where a stamp begins.
    r.bytes[68] = 0xAB;             // user clock face
    r.bytes[88] = 0xCD;             // active clock face: never imported
    return r;
}

// Installs only the clock. The tests start the manager themselves, because the import runs during
// that start and the record has to be in place by then.
class LegacySettings : public ::testing::Test {
protected:
    void SetUp() override { FakeClock_Install(kNow, 0); }
    void TearDown() override { FakeClock_Uninstall(); }
    // Start-up with a legacy record in the store.
    void StartWith(const uint8_t* record, uint16_t length) {
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok) << "first start";
        // The order matters: the first start makes the store usable, the reset clears earlier
        // values, and the record is written while the manager is stopped, so that the second start
        // finds it.
        QxSystemSettings_ResetForTest();
        Qx_SettingsMgr_Deinit();
        WriteKey(kqx_kv_key_legacy_settings, record, length);
        QxTestSettings_StartManager();
    }
};

TEST_F(LegacySettings, StartUpImportsTheRecordAndDeletesIt) {
    const tLegacy r = ExampleRecord(static_cast<uint32_t>(kNow - 100));
    StartWith(r.bytes, sizeof(r.bytes));
    EXPECT_EQ(ReadKey(kqx_kv_key_legacy_settings).status, kqx_kv_key_not_found);
    EXPECT_EQ(Get32(kqx_system_setting_vibe), 1u);
    EXPECT_EQ(Get32(kqx_system_setting_backlight), 2u);
    // The import keeps the record's own stamp instead of the current time. At kNow - 100 it is
    // still far newer than a default's, so every field may replace its default.
    EXPECT_EQ(StampOf(kqx_system_setting_backlight), static_cast<uint32_t>(kNow - 100));
    EXPECT_EQ(Get16(kqx_system_setting_backlight_delay), 12000);
    EXPECT_EQ(Get32(kqx_system_setting_time_zone), 60u << 16);
    EXPECT_EQ(Get32(kqx_system_setting_measurementType), 1u);
    EXPECT_EQ(Get32(kqx_system_setting_clockType), 1u);
    EXPECT_EQ(Get32(kqx_system_setting_decimalSeparator), 3u);
    EXPECT_EQ(Get16(kqx_system_setting_groupSize), 2);
    EXPECT_EQ(Get32(kqx_system_setting_groupSeparator), 1u);
    EXPECT_EQ(Get32(kqx_system_setting_dateTimeFormat), 1u);
    EXPECT_EQ(Get32(kqx_system_setting_weightUnits), 2u);
    EXPECT_EQ(Get32(kqx_system_setting_volumeUnits), 1u);
    EXPECT_EQ(Get32(kqx_system_setting_firstDayOfWeek), 1u);
    EXPECT_EQ(Get32(kqx_system_setting_payments), 1u);
    uint32_t notifications[2] = {};
    ASSERT_EQ(QxSystemSettings_Get(kqx_system_setting_notifications, notifications, 8), kqx_ok);
    EXPECT_EQ(notifications[0], 1u);
    EXPECT_EQ(notifications[1], 0u) << "the old record has no second field";
    // The text en_US from the record is stored as the packed four-letter code.
    EXPECT_EQ(Get32(kqx_system_setting_locale), Pack("enus"));
    uint8_t face[16] = {};
    ASSERT_EQ(QxSystemSettings_Get(kqx_system_setting_user_selected_clockface, face, 16), kqx_ok);
    EXPECT_EQ(face[0], 0xAB);
    ASSERT_EQ(QxSystemSettings_Get(kqx_system_setting_active_clockface, face, 16), kqx_ok);
    // The 0xCD in the record is left out, so the default of zeros remains.
    EXPECT_EQ(face[0], 0);
}

TEST_F(LegacySettings, OlderStampsLeaveNewerSettingsAlone) {
    ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
    const uint32_t off = 0;
    const uint32_t max = 3;
    // Both values are stamped kNow, 100 seconds later than the record imported below.
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_vibe, &off, 4), kqx_ok);
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_backlight, &max, 4), kqx_ok);
    tLegacy r = ExampleRecord(static_cast<uint32_t>(kNow - 100));
    // The second argument gives the direction: 0 takes the record into the settings, 1 fills the
    // record from them. Fields refused as too old do not count as errors.
    EXPECT_EQ(QxSystemSettings_ConvertLegacyRecord(r.bytes, 0), kqx_ok) << "not newer is not a failure";
    EXPECT_EQ(Get32(kqx_system_setting_vibe), 0u);
    EXPECT_EQ(Get32(kqx_system_setting_backlight), 3u);
}

TEST_F(LegacySettings, AFailedWriteKeepsTheLocaleAndTheRecordIsDeletedAnyway) {
    tLegacy r = ExampleRecord(static_cast<uint32_t>(kNow - 100));
    // 0 is below the minimum of 5000, so this one write is refused and makes the whole import
    // report an error.
    r.U16(46, 0);  // no valid backlight delay
    memcpy(r.bytes + 54, "de_DE", 5);
    ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
    // From the factory locale: an earlier test in this process may have set another.
    QxSystemSettings_ResetForTest();
    EXPECT_EQ(QxSystemSettings_ImportLegacyRecord(r.bytes), kqx_error);
    // The locale is taken over only when the other writes succeeded; de_DE would have been a valid
    // value.
    EXPECT_EQ(Get32(kqx_system_setting_locale), Pack("enus"));
    EXPECT_EQ(Get32(kqx_system_setting_clockType), 1u) << "writes after the failure still happen";
    Qx_SettingsMgr_Deinit();
    // The same record now goes through a real start, which deletes it despite the error, so it is
    // not tried again at each start.
    WriteKey(kqx_kv_key_legacy_settings, r.bytes, sizeof(r.bytes));
    QxTestSettings_StartManager();
    EXPECT_EQ(ReadKey(kqx_kv_key_legacy_settings).status, kqx_kv_key_not_found);
}

TEST_F(LegacySettings, ARecordOfAnotherLengthIsDeletedWithoutImport) {
    const tLegacy r = ExampleRecord(static_cast<uint32_t>(kNow - 100));
    // Two bytes short of the 104 expected. The fields that are there, such as the delay of 12000,
    // are not used either.
    StartWith(r.bytes, 102);
    EXPECT_EQ(ReadKey(kqx_kv_key_legacy_settings).status, kqx_kv_key_not_found);
    EXPECT_EQ(Get16(kqx_system_setting_backlight_delay), 8000);
}

TEST_F(LegacySettings, ExportPacksTheCurrentSettings) {
    const tLegacy r = ExampleRecord(static_cast<uint32_t>(kNow - 100));
    StartWith(r.bytes, sizeof(r.bytes));
    tLegacy out;
    // Exporting after an import must give the same bytes back, stamps included, which checks both
    // directions against each other.
    ASSERT_EQ(QxSystemSettings_ConvertLegacyRecord(out.bytes, 1), kqx_ok);
    tLegacy expected = r;
    expected.bytes[88] = 0;  // the active clock face stayed at its default
    // Fields the conversion does not use stay zero.
    EXPECT_EQ(memcmp(out.bytes, expected.bytes, sizeof(out.bytes)), 0);
}

}  // namespace
