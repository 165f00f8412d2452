#pragma once
// What the alarm, countdown and goal tests share: the OS layer, the store and the
// application manager on a fresh folder, a fixed time zone two hours east of UTC
// without daylight saving, the fake clock, and local times written by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_settings.h"

namespace alarmtest {

constexpr int64_t kZoneOffset = 2 * 3600;  // "QXT-2": local = UTC + 2 h

// Epoch seconds of a local wall-clock time in the test zone (timegm is the host's, not ours).
inline uint32_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<uint32_t>(timegm(&t) - kZoneOffset);
}

// Monday 2 March 2026, 06:00 local.
inline uint32_t Monday0600() { return Local(2026, 3, 2, 6, 0); }

inline void InitPlatformOnce() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    setenv("TZ", "QXT-2", 1);
    tzset();
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_Vos_Init(nullptr);
    Qx_Kv_Init();
    QxTestSettings_StartManager();  // settings writes need the open system store
    Qxsys_Appmgr_Init();
    Qxsys_Appmgr_InitNotifications();
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Verbose);
}

inline tQxHandle SystemStore() {
    static tQxHandle kv = 0;
    if (kv <= 0) {
        EXPECT_EQ(kqx_ok, Qx_Kv_Open(kqx_kv_store_system, &kv));
    }
    return kv;
}

inline uint16_t StoredLength(uint16_t key) {
    std::vector<uint8_t> buffer(kQxKvMaxValue);
    uint16_t length = 0;
    if (Qx_Kv_Read(SystemStore(), key, static_cast<uint16_t>(buffer.size()), &length, buffer.data()) != kqx_ok) {
        return 0;
    }
    return length;
}

// The log lines written while f runs.
template <typename F>
std::string LogDuring(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

}  // namespace alarmtest
