// The switcher's settings accessors: which word of a multi-word setting each one
// reads, that a write keeps the other words, and the refresh by change messages.
#include "products/common/src/qx_apps/switcher/switcher_settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "tests/support/qx_test_settings.h"

namespace {

// Drives the switcher's settings accessors against the system settings themselves. Each test puts
// raw words under a setting's id, calls Switcher_Settings_Load with the context, and then compares
// what the accessors answer, or what a write left in the setting, with those words. The settings
// must be initialised before the handle in the context is opened, and the load comes after the
// words are put because the accessors read a copy.
class SwitcherSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kqx_ok, QxTestSettings_Init());
        context_.settings_h = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
        ASSERT_GT(context_.settings_h, 0);
    }
    void TearDown() override { Switcher_Settings_Unload(); }
    // Taking the array by reference keeps its length, so sizeof(words) is N * 4 bytes; a pointer
    // parameter would pass only the size of a pointer.
    template <size_t N>
    void PutWords(uint32_t id, const uint32_t (&words)[N]) {
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(id, words, sizeof(words))) << id;
    }
    template <size_t N>
    void ReadWords(uint32_t id, uint32_t (&words)[N]) {
        uint32_t length = 0;
        ASSERT_EQ(kqx_ok, Qx_SettingsMgr_Get(context_.settings_h, id, words, sizeof(words), &length)) << id;
    }
    tQxGuiAppContext context_ = {};
};

TEST_F(SwitcherSettingsTest, SchedulesReadTheirOwnWords) {
    const uint32_t aod[10] = {1, 0, 0, 1, 2, 0, 1, 25200, 79200, 0};  // on, scheduled 22:00 to 07:00
    // The two schedules are laid out in opposite order. Here the start is word 3 (81000 s, 22:30)
    // and the end word 4 (23400 s, 06:30), while aod has its end in word 7 and its start in word
    // 8.
    const uint32_t sleep[5] = {0, 1, 0, 81000, 23400};
    PutWords(kqx_system_setting_aod_enabled, aod);
    PutWords(kqx_system_setting_sleepmode_enabled, sleep);
    Switcher_Settings_Load(&context_);
    uint32_t start = 0, end = 0;
    EXPECT_TRUE(Switcher_Settings_IsAodOn());
    EXPECT_TRUE(Switcher_Settings_GetAodSchedule(&start, &end));
    EXPECT_EQ(79200u, start);
    EXPECT_EQ(25200u, end);
    EXPECT_FALSE(Switcher_Settings_IsSleepModeOn());
    EXPECT_TRUE(Switcher_Settings_GetSleepSchedule(&start, &end));
    EXPECT_EQ(81000u, start);
    EXPECT_EQ(23400u, end);
    EXPECT_FALSE(Switcher_Settings_IsTheaterModeOn());
    EXPECT_EQ(kqx_not_implemented, Switcher_Settings_TheaterModeOff());
}

TEST_F(SwitcherSettingsTest, WritesKeepTheOtherWords) {
    const uint32_t notifications[2] = {0, 3};
    // Mostly non-zero, differing words, so a write that cleared or shifted the rest of the setting
    // would fail the comparison below.
    const uint32_t aod[10] = {0, 4, 1, 3, 5, 2, 1, 25200, 79200, 1};
    const uint32_t sleep[5] = {0, 1, 1, 81000, 23400};
    PutWords(kqx_system_setting_notifications, notifications);
    PutWords(kqx_system_setting_aod_enabled, aod);
    PutWords(kqx_system_setting_sleepmode_enabled, sleep);
    Switcher_Settings_Load(&context_);

    EXPECT_FALSE(Switcher_Settings_AreNotificationsOn());
    ASSERT_EQ(kqx_ok, Switcher_Settings_SetNotifications(1));
    uint32_t n[2] = {};
    ReadWords(kqx_system_setting_notifications, n);
    EXPECT_EQ(1u, n[0]);
    EXPECT_EQ(3u, n[1]);
    EXPECT_TRUE(Switcher_Settings_AreNotificationsOn());

    ASSERT_EQ(kqx_ok, Switcher_Settings_SetAod(true));
    uint32_t a[10] = {};
    ReadWords(kqx_system_setting_aod_enabled, a);
    EXPECT_EQ(1u, a[0]);
    // Skips word 0, the only one the write may change, and compares words 1 to 9.
    EXPECT_EQ(0, std::memcmp(a + 1, aod + 1, 9 * 4));

    ASSERT_EQ(kqx_ok, Switcher_Settings_SetSleepMode(true));
    uint32_t s[5] = {};
    ReadWords(kqx_system_setting_sleepmode_enabled, s);
    EXPECT_EQ(1u, s[0]);
    EXPECT_EQ(0, std::memcmp(s + 1, sleep + 1, 4 * 4));

    ASSERT_EQ(kqx_ok, Switcher_Settings_SetDeviceLock());
    EXPECT_EQ(1u, Switcher_Settings_GetDeviceLock());
}

TEST_F(SwitcherSettingsTest, ChangeMessageRefreshesTheCopyAndIsNotHandled) {
    const uint32_t off[1] = {0};
    PutWords(kqx_system_setting_dnd_enabled, off);
    Switcher_Settings_Load(&context_);
    EXPECT_FALSE(Switcher_Settings_IsDndOn());
    const uint32_t on[1] = {1};
    PutWords(kqx_system_setting_dnd_enabled, on);
    EXPECT_FALSE(Switcher_Settings_IsDndOn());  // the copy, until told
    const uint16_t id = kqx_system_setting_dnd_enabled;
    // The message carries the changed setting's id as 16 bits, by address. The answer is 12 even
    // though the copy was refreshed, so the message counts as not handled.
    EXPECT_EQ(12, static_cast<int>(Switcher_Settings_HandleMessage(&context_, kqx_msg_settings, 0, &id)));
    EXPECT_TRUE(Switcher_Settings_IsDndOn());
}

}  // namespace
