// The icon path of a widget's companion application: its assets folder and
// icon file joined into 128 bytes, or 7 when either is missing or the joined
// path does not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "tests/support/qx_test_companion_apps.h"
#include "tests/support/qx_test_pkg_env.h"

TEST(WidgetTrayIconPath, JoinsAssetsAndIconOnlyWhenTheWholePathFits) {
    // The package environment, its application manager and the companion
    // application are set up once per process (a second start is a fault the
    // manager's tables report); a later run (--gtest_repeat) reuses them.
    static const uint8_t index = [] {
        if (QxTestPkgEnv_Init() != kqx_ok) {
            return static_cast<uint8_t>(QXAPPID_INVALID);
        }
        QxTestCompanion_StartAppmgr();
        return QxTestCompanion_InstallApp("000013fc-0000-4000-8000-0000005c0a93", "relax");
    }();
    ASSERT_NE(index, QXAPPID_INVALID);
    uint8_t uuid[16] = {};
    ASSERT_EQ(Qxutil_AppInfo_AppIdToUuid(0x13FC, uuid), kqx_ok);
    char assets[QXSYS_APPMGR_PATH_SIZE] = {};
    ASSERT_EQ(Qxsys_Appmgr_GetAssetsPath(index, assets), kqx_ok);
    const size_t room = WGT_ICON_PATH_SIZE - 1 - std::strlen(assets);  // icon characters that still fit
    ASSERT_GT(room, 8u);

    char buffer[WGT_ICON_PATH_SIZE] = {};
    struct Case {
        std::string icon;
        eQxStatus status;
    };
    const Case cases[] = {
        {"icon.png", kqx_ok},
        {std::string(room - 4, 'i') + ".png", kqx_ok},                  // exactly 127 characters
        {std::string(room - 3, 'i') + ".png", kqx_object_unavailable},  // 128: no room for the end
        {std::string(125, 'i') + ".png", kqx_object_unavailable},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Qxsys_Appmgr_SetIconFile(index, c.icon.c_str()), kqx_ok) << c.icon.size();
        EXPECT_EQ(Wgt_GetAppIconPath(uuid, buffer), c.status) << c.icon.size();
        if (c.status == kqx_ok) {
            EXPECT_EQ(std::string(buffer), std::string(assets) + c.icon);
        }
    }
    uint8_t unknown[16] = {};
    ASSERT_EQ(Qxutil_AppInfo_AppIdToUuid(0x9999, unknown), kqx_ok);
    EXPECT_EQ(Wgt_GetAppIconPath(unknown, buffer), kqx_object_unavailable);
}
