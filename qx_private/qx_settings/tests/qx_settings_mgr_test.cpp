// Settings handles over the system settings: open, read, close.
#include "qx_private/qx_settings/qx_settings_mgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "qx_private/qx_settings/qx_settings_system.h"

namespace {

TEST(SettingsMgr, HandlesReadTheSystemSettingsUntilClosed) {
    int32_t handle = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
    ASSERT_GT(handle, 0);
    uint32_t locale = 0;
    uint32_t length = 0;
    ASSERT_EQ(Qx_SettingsMgr_Get(handle, kqx_system_setting_locale, &locale, sizeof locale, &length), kqx_ok);
    EXPECT_EQ(locale, 0x656E7573u);  // "enus", first letter in the top byte
    EXPECT_EQ(length, 4u);
    uint16_t wrong_size = 0;
    EXPECT_NE(Qx_SettingsMgr_Get(handle, kqx_system_setting_locale, &wrong_size, sizeof wrong_size, &length),
              kqx_ok);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Qx_SettingsMgr_Close(handle), kqx_ok);
    EXPECT_EQ(Qx_SettingsMgr_Close(handle), kqx_object_unavailable);
    EXPECT_EQ(Qx_SettingsMgr_Get(handle, kqx_system_setting_locale, &locale, sizeof locale, &length), kqx_not_found);
}

TEST(SettingsMgr, ElevenHandlesAtMostAndOnlyTheSystemProvider) {
    EXPECT_EQ(Qx_SettingsMgr_Open(0, 0), -1);
    EXPECT_EQ(Qx_SettingsMgr_Open(2, 0), -1);
    std::vector<int32_t> handles;
    for (uint32_t i = 0; i < QX_SETTINGS_HANDLES; ++i) {
        int32_t h = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
        ASSERT_GT(h, 0) << i;
        handles.push_back(h);
    }
    EXPECT_EQ(Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0), 0);
    EXPECT_EQ(Qx_SettingsMgr_Close(handles[3]), kqx_ok);
    EXPECT_EQ(Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0), handles[3]) << "a closed handle is free again";
    for (int32_t h : handles) {
        Qx_SettingsMgr_Close(h);
    }
}

}  // namespace
