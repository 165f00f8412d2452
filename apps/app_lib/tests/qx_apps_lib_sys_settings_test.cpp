// The application's copy of the system settings: loaded whole at each setting's
// own size, refreshed by change messages of subtype 0 only, separators as
// characters, and the fatal checks of a broken handle or message.
#include "apps/app_lib/qx_apps_lib_sys_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "tests/support/qx_test_settings.h"

namespace {

// Gives each test an open handle on the system settings and a zeroed cache. Loading is left to the
// tests, so they can store values first or try the cache unloaded.
class AppSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
        // Each test starts from the defaults, whatever an earlier one stored.
        QxSystemSettings_ResetForTest();
        context_.settings_h = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
        ASSERT_GT(context_.settings_h, 0);
    }
    void TearDown() override { Qx_SettingsMgr_Close(context_.settings_h); }
    // Stores exactly four bytes, so the two-byte settings are put by hand in the tests. A failed
    // ASSERT here leaves only this helper, not the calling test; the streamed id tells which
    // setting it was.
    void Put32(uint32_t id, uint32_t value) { ASSERT_EQ(QxSystemSettings_Put(id, &value, 4), kqx_ok) << id; }
    // The payload is the address of a 16-bit id, matching the two bytes the handler copies out.
    int32_t Changed(uint16_t id, uint16_t subtype = 0) {
        return Qxapps_Lib_SysSettingsHandleMessage(&context_, kqx_msg_settings, subtype, &id, &cache_);
    }
    tQxGuiAppContext context_ = {};
    // Zeroed, so its handle is 0 until a load, which the handle getter refuses.
    tQxAppsLibSysSettings cache_ = {};
};

// Everything is stored before the one load, and values are then compared through the getters, so
// each match has passed through the store, the table row and the getter.
TEST_F(AppSettings, LoadCopiesEveryHeldSettingFromTheStore) {
    // A value other than the default for each number setting with a getter.
    struct Case {
        uint32_t id;
        uint32_t value;
        std::function<uint32_t(const tQxAppsLibSysSettings*)> get;
    } cases[] = {
        {2, 1, Qxapps_Lib_SysSettingsGetSetting2},    {5, 1, Qxapps_Lib_SysSettingsGetSetting5},
        {9, 1, Qxapps_Lib_SysSettingsGetSetting9},    {10, 1, Qxapps_Lib_SysSettingsGetSetting10},
        {12, 3, Qxapps_Lib_SysSettingsGetSetting12},  {14, 2, Qxapps_Lib_SysSettingsGetSetting14},
        {15, 0, Qxapps_Lib_SysSettingsGetSetting15},  {18, 1, Qxapps_Lib_SysSettingsGetSetting18},
        {20, 2, Qxapps_Lib_SysSettingsGetSetting20},  {21, 0, Qxapps_Lib_SysSettingsGetSetting21},
        {22, 1, Qxapps_Lib_SysSettingsGetSetting22},  {23, 1, Qxapps_Lib_SysSettingsGetSetting23},
        {24, 0, Qxapps_Lib_SysSettingsGetSetting24},  {26, 0, Qxapps_Lib_SysSettingsGetSetting26},
        {28, 0, Qxapps_Lib_SysSettingsGetSetting28},  {30, 1, Qxapps_Lib_SysSettingsGetSetting30},
        {38, 11, Qxapps_Lib_SysSettingsGetSetting38}, {39, 1, Qxapps_Lib_SysSettingsGetSetting39},
        {41, 0, Qxapps_Lib_SysSettingsGetSetting41},  {43, 1, Qxapps_Lib_SysSettingsGetSetting43},
        {44, 0, Qxapps_Lib_SysSettingsGetSetting44},  {47, 1234, Qxapps_Lib_SysSettingsGetSetting47},
        {48, 0, Qxapps_Lib_SysSettingsGetSetting48},  {49, 0, Qxapps_Lib_SysSettingsGetSetting49},
        {50, 0, Qxapps_Lib_SysSettingsGetSetting50},  {51, 0, Qxapps_Lib_SysSettingsGetSetting51},
        {52, 0, Qxapps_Lib_SysSettingsGetSetting52},  {59, 2, Qxapps_Lib_SysSettingsGetSetting59},
        {60, 0, Qxapps_Lib_SysSettingsGetSetting60},  {61, 1, Qxapps_Lib_SysSettingsGetSetting61},
        {62, 0, Qxapps_Lib_SysSettingsGetSetting62},  {63, 0, Qxapps_Lib_SysSettingsGetSetting63},
    };
    for (const Case& c : cases) {
        Put32(c.id, c.value);
    }
    const uint16_t group = 7;
    // 15000 is 0x3A98 and needs both bytes, so a copy of only one would be noticed.
    const uint16_t delay = 15000;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_groupSize, &group, 2), kqx_ok);
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_backlight_delay, &delay, 2), kqx_ok);
    const uint32_t aod[10] = {1, 4, 0, 2, 3, 1, 1, 3600, 7200, 0};
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_aod_enabled, aod, sizeof(aod)), kqx_ok);
    // The 77 sits in the last four of the 24 bytes, where a copy cut short would miss it.
    const uint32_t shortcut[6] = {12, 0xAABBCCDD, 0, 0, 0, 77};
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_ck_bottom_left, shortcut, sizeof(shortcut)), kqx_ok);
    const uint32_t sleep[5] = {1, 0, 1, 100, 200};
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep)), kqx_ok);
    const uint32_t status[2] = {0, 1};
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_halvon_asst_status, status, sizeof(status)), kqx_ok);

    Qxapps_Lib_SysSettingsLoad(&context_, &cache_);
    EXPECT_EQ(Qxapps_Lib_SysSettingsGetHandle(&cache_), context_.settings_h);
    for (const Case& c : cases) {
        EXPECT_EQ(c.get(&cache_), c.value) << "setting " << c.id;
    }
    EXPECT_EQ(Qxapps_Lib_SysSettingsGetSetting8(&cache_), 7);
    EXPECT_EQ(Qxapps_Lib_SysSettingsGetSetting13(&cache_), 15000);
    // One buffer serves all the array getters and is not cleared in between. Each expected block
    // differs from what the previous copy left behind, so a getter that copied nothing would fail.
    uint8_t out[40] = {};
    ASSERT_TRUE(Qxapps_Lib_SysSettingsGetSetting36(&cache_, out));
    EXPECT_EQ(memcmp(out, aod, sizeof(aod)), 0);
    ASSERT_TRUE(Qxapps_Lib_SysSettingsGetSetting56(&cache_, out));
    EXPECT_EQ(memcmp(out, shortcut, sizeof(shortcut)), 0);
    ASSERT_TRUE(Qxapps_Lib_SysSettingsGetSetting45(&cache_, out));
    EXPECT_EQ(memcmp(out, sleep, sizeof(sleep)), 0);
    ASSERT_TRUE(Qxapps_Lib_SysSettingsGetSetting58(&cache_, out));
    EXPECT_EQ(memcmp(out, status, sizeof(status)), 0);
    // This setting and the notifications below are not stored by the test. Their defaults are not
    // all zero, so a match shows they were read and not left from the zeroed cache.
    const uint32_t default_top_right[6] = {2, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Qxapps_Lib_SysSettingsGetSetting55(&cache_, out));
    EXPECT_EQ(memcmp(out, default_top_right, sizeof(default_top_right)), 0);
    const uint32_t default_notifications[2] = {1, 3};
    ASSERT_TRUE(Qxapps_Lib_SysSettingsGetSetting17(&cache_, out));
    EXPECT_EQ(memcmp(out, default_notifications, 8), 0);
}

// Follows backlight through the steps: 2 is loaded, 1 is then stored, and the cache keeps 2
// through a subtype 1 message and a groupSize change until its own change message brings in the 1.
TEST_F(AppSettings, OnlyAChangeMessageOfSubtypeZeroReReadsTheSettingItNames) {
    Qxapps_Lib_SysSettingsLoad(&context_, &cache_);
    const uint16_t group = 5;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_groupSize, &group, 2), kqx_ok);
    Put32(kqx_system_setting_backlight, 1);
    EXPECT_EQ(Changed(kqx_system_setting_backlight, 1), kqx_msg_not_handled);
    EXPECT_EQ(Qxapps_Lib_SysSettingsGetSetting12(&cache_), 2u) << "subtype 1 is passed on untouched";
    // The null payload is accepted because a message of another type is turned away before the
    // payload is checked.
    EXPECT_EQ(Qxapps_Lib_SysSettingsHandleMessage(&context_, kqx_msg_timer, 0, nullptr, &cache_), kqx_msg_not_handled);
    EXPECT_EQ(Changed(kqx_system_setting_groupSize), kqx_msg_not_handled) << "other handlers see it too";
    EXPECT_EQ(Qxapps_Lib_SysSettingsGetSetting8(&cache_), 5);
    EXPECT_EQ(Qxapps_Lib_SysSettingsGetSetting12(&cache_), 2u) << "a change of groupSize reads only groupSize";
    EXPECT_EQ(Changed(kqx_system_setting_backlight), kqx_msg_not_handled);
    EXPECT_EQ(Qxapps_Lib_SysSettingsGetSetting12(&cache_), 1u);
    // The id is within the accepted range but has no table row, so the handler finds nothing to
    // read.
    EXPECT_EQ(Changed(kqx_system_setting_locale), kqx_msg_not_handled) << "a setting not held";
    Put32(kqx_system_setting_relaxStatus, 1);
    EXPECT_EQ(Changed(kqx_system_setting_relaxStatus), kqx_msg_not_handled);
    EXPECT_EQ(cache_.relaxStatus, 1u) << "held without a getter";
}

TEST_F(AppSettings, SeparatorsAreCharacters) {
    struct Case {
        uint32_t value;
        char expected;
    } cases[] = {{0, '\0'}, {1, ' '}, {2, '\''}, {3, ','}, {4, '.'}};
    for (const Case& c : cases) {
        Put32(kqx_system_setting_groupSeparator, c.value);
        // The decimal separator runs through the values backwards: with group value 3, a comma, it
        // gets 1, a space. Only at 2 are both the same, so swapped members would be caught.
        Put32(kqx_system_setting_decimalSeparator, 4 - c.value);
        // Loading again into the same cache overwrites the earlier values, with no change message
        // needed.
        Qxapps_Lib_SysSettingsLoad(&context_, &cache_);
        EXPECT_EQ(Qxapps_Lib_SysSettingsGetGroupSeparatorChar(&cache_), c.expected) << c.value;
        EXPECT_EQ(Qxapps_Lib_SysSettingsGetDecimalSeparatorChar(&cache_), cases[4 - c.value].expected) << c.value;
    }
    // Written straight into the cache to get a value past the five known ones to the getter.
    cache_.groupSeparator = 9;
    EXPECT_EQ(Qxapps_Lib_SysSettingsGetGroupSeparatorChar(&cache_), ' ');
    EXPECT_EQ(Qxapps_Lib_SysSettingsUnload(&cache_), nullptr);
}

// Each pattern is matched against the dying process's error output. Naming the source file shows
// which file's check ended it.
TEST_F(AppSettings, BrokenHandlesMessagesAndCachesEndTheProcess) {
    tQxGuiAppContext closed = {0};
    EXPECT_DEATH(Qxapps_Lib_SysSettingsLoad(&closed, &cache_), "qx_apps_lib_sys_settings");
    // A death test runs its statement in a child process, so the load above has not changed this
    // cache and its handle is still 0.
    EXPECT_DEATH(Qxapps_Lib_SysSettingsGetHandle(&cache_), "qx_apps_lib_sys_settings");
    EXPECT_DEATH(Qxapps_Lib_SysSettingsGetSetting2(nullptr), "qx_apps_lib_sys_settings");
    // The library does not check the context itself, so a null one dies in the framework, under
    // that file's name.
    EXPECT_DEATH(Qxapps_Lib_SysSettingsLoad(nullptr, &cache_), "qx_gui_app_common");
    Qxapps_Lib_SysSettingsLoad(&context_, &cache_);
    // 65 is the lowest id refused.
    EXPECT_DEATH(Changed(65), "qx_apps_lib_sys_settings");
    EXPECT_DEATH(Qxapps_Lib_SysSettingsGetSetting36(&cache_, nullptr), "qx_apps_lib_sys_settings");
}

}  // namespace
