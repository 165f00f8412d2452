#include "tests/support/qx_test_sysapp_services.h"

#include <gtest/gtest.h>

#include "qx_private/qx_system/qxsys_goals.h"
#include "tests/support/qx_test_settings.h"

void QxTest_StartSysAppServices() {
    static bool store_open = false;
    if (!store_open) {
        // The file system, the OS layer, the store and the settings manager, which
        // opens the system store the goals read and the shortcuts' settings.
        ASSERT_EQ(kqx_ok, QxTestSettings_Init());
        store_open = true;
    }
    ASSERT_EQ(kqx_ok, Qxsys_Goals_Init());
}
