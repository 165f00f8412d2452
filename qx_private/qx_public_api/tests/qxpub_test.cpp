// The public activity, button, user-configuration and device-identity calls: the
// bounds and conversions they apply on the way to their sources.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qx_private/qx_public_api/qxpub_activity.h"
#include "qx_private/qx_public_api/qxpub_button.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_service/qx_service_wm_hooks.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_util/qxutil_version.h"
#include "qx_private/qx_util/qxutil_wireid.h"
#include "tests/support/qx_test_settings.h"

// What reached the activity source, recorded by link-time wrappers (the wrapped
// names are the functions' linker names).
struct tSourceCall {
    uint32_t first;  // minute, or kind of a series
    uint32_t kind;   // kind, or bytes of a series
};
static std::vector<tSourceCall> g_minute_calls;
static std::vector<tSourceCall> g_series_calls;
// The linker's wrap option matches mangled names, and this one encodes the parameter types
// (jjPvj). A changed signature or name in the source needs a new wrapper name here. C linkage
// keeps the compiler from mangling it a second time.
extern "C" eQxStatus __wrap__Z30Qx_ActivitySim_GetMinuteRecordjjPvj(uint32_t minute, uint32_t kind, void*, uint32_t) {
    // The real source is not called, so the caller's buffer stays unwritten and tests can check
    // the arguments alone.
    g_minute_calls.push_back({minute, kind});
    return kqx_ok;
}
extern "C" eQxStatus __wrap__Z24Qx_ActivitySim_GetSeriesjPvj(uint32_t kind, void*, uint32_t bytes) {
    g_series_calls.push_back({kind, bytes});
    return kqx_ok;
}

namespace {

TEST(PublicActivity, MinutesAreCappedAndSeriesAskForTheirElementSize) {
    g_minute_calls.clear();
    g_series_calls.clear();
    uint8_t buffer[64];
    // Minute 75 is cut to 60 before it reaches the source, while 59 passes unchanged. The digit in
    // the function's name becomes the kind.
    ASSERT_EQ(Qxpub_Activity_GetMinuteRecord3(75, buffer, sizeof(buffer)), kqx_ok);
    ASSERT_EQ(Qxpub_Activity_GetMinuteRecord0(59, buffer, sizeof(buffer)), kqx_ok);
    ASSERT_EQ(g_minute_calls.size(), 2u);
    EXPECT_EQ(g_minute_calls[0].first, 60u);
    EXPECT_EQ(g_minute_calls[0].kind, 3u);
    EXPECT_EQ(g_minute_calls[1].first, 59u);
    // Callers count in elements and the source in bytes: ten elements ask for 40 bytes where an
    // element has four, as in kinds 0 and 2, and for 20 bytes where it has two.
    struct Case {
        eQxStatus (*call)(void*, uint32_t);
        uint32_t kind;
        uint32_t bytes_for_ten;
    } cases[] = {{Qxpub_Activity_GetSeries0, 0, 40},
                 {Qxpub_Activity_GetSeries1, 1, 20},
                 {Qxpub_Activity_GetSeries2, 2, 40},
                 {Qxpub_Activity_GetSeries3, 3, 20},
                 {Qxpub_Activity_GetSeries6, 6, 20}};
    for (const Case& c : cases) {
        g_series_calls.clear();
        ASSERT_EQ(c.call(buffer, 10), kqx_ok);
        // Asserted before the element access below, which would read past the end of an empty
        // vector.
        ASSERT_EQ(g_series_calls.size(), 1u);
        EXPECT_EQ(g_series_calls[0].first, c.kind);
        EXPECT_EQ(g_series_calls[0].kind, c.bytes_for_ten) << "kind " << c.kind;
    }
}

TEST(PublicActivity, ElevationBecomesWholeFloorsAndValuesComeFromTheSource) {
    // Ten units of elevation make one floor and the rest is dropped: 123 gives 12 and 9 gives 0.
    EXPECT_EQ(Qxpub_Activity_ElevationToFloors(123), 12);
    EXPECT_EQ(Qxpub_Activity_ElevationToFloors(9), 0);
    EXPECT_EQ(Qxpub_Activity_GetReferenceValue(), 70u);
    // The value is planted in the simulated source, so reading it back through the public call
    // proves the path between them.
    ASSERT_EQ(Qxsys_ActivitySim_SetSteps(4321), kqx_ok);
    EXPECT_EQ(Qxpub_Activity_GetSteps(0), 4321u);
    EXPECT_EQ(Qxpub_Activity_GetAzmRecord(0, nullptr), kqx_invalid_param);
    int32_t history[14] = {};
    EXPECT_EQ(Qxpub_Activity_GetDailyHistory2(history, 14), kqx_ok);
    EXPECT_EQ(Qxpub_Activity_GetDailyHistory2(nullptr, 14), kqx_invalid_param);
}

// The window manager as a test installs it.
std::vector<std::vector<uint32_t>> g_flag_calls;
std::vector<uint32_t> g_cover_calls;
// The hook takes the value first, whereas the public call takes it last; recording all three in
// the order received makes a swap visible.
eQxStatus FakeSetFlag(uint8_t value, uint32_t button, uint32_t kind) {
    g_flag_calls.push_back({value, button, kind});
    return kqx_ok;
}
// An answer other than kqx_ok lets the test tell a status that was passed on from one the public
// call made up.
eQxStatus FakeCover(uint32_t enabled) {
    g_cover_calls.push_back(enabled);
    return kqx_not_found_handle;
}

TEST(PublicButtons, ModesFlagsAndTheCoverGesture) {
    // Neither valid mode is 9, so the checks below show that the call wrote the variable.
    uint32_t mode = 9;
    EXPECT_EQ(Qxpub_Button_GetDoublePressMode(&mode), kqx_ok);
    EXPECT_EQ(mode, 0u) << "mode 0 at start";
    EXPECT_EQ(Qxpub_Button_SetDoublePressMode(1), kqx_ok);
    EXPECT_EQ(Qxpub_Button_GetDoublePressMode(&mode), kqx_ok);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(Qxpub_Button_GetDoublePressMode(nullptr), kqx_object_unavailable);
    uint32_t flag = 0;
    EXPECT_EQ(Qxpub_Button_GetFeatureFlag(&flag), kqx_ok);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(Qxpub_Button_GetFeatureFlag(nullptr), kqx_object_unavailable);

    EXPECT_EQ(Qxpub_Button_SetEventFlag(2, 0x20, 1), kqx_ok) << "without a window manager the flag is accepted";
    // Only the last two hooks are filled, the ones this test reaches. Static storage keeps the
    // table valid for as long as the service may hold its address.
    static const tQxServiceWmHooks kHooks = {nullptr, nullptr, nullptr, nullptr, nullptr, FakeSetFlag, FakeCover};
    Qx_ServiceWm_SetHooks(&kHooks);
    EXPECT_EQ(Qxpub_Button_SetEventFlag(2, 0x20, 1), kqx_ok);
    // Exactly one entry is expected, because the call made before the hooks were set had nowhere
    // to go.
    EXPECT_EQ(g_flag_calls, (std::vector<std::vector<uint32_t>>{{1, 2, 0x20}})) << "value first for the window manager";
    EXPECT_EQ(Qxpub_Gesture_SetCoverEnabled(1), kqx_not_found_handle) << "the window manager's answer";
    // The value 2 is refused before the hook is called, which is why the list below holds just the
    // 1.
    EXPECT_EQ(Qxpub_Gesture_SetCoverEnabled(2), kqx_invalid_param);
    EXPECT_EQ(g_cover_calls, std::vector<uint32_t>{1});
    // The hooks are process-wide, so they are taken out again before other tests run.
    Qx_ServiceWm_SetHooks(nullptr);
    // As at the process's start for a later run (--gtest_repeat).
    EXPECT_EQ(Qxpub_Button_SetDoublePressMode(0), kqx_ok);
    g_flag_calls.clear();
    g_cover_calls.clear();
}

class PublicUserConfig : public ::testing::Test {
protected:
    // Settings are set up afresh for each test, so values one test stores do not decide another's
    // result.
    void SetUp() override { ASSERT_EQ(QxTestSettings_Init(), kqx_ok); }
};

TEST_F(PublicUserConfig, OnlyTheListedSettingsAreReadable) {
    // Two kinds of refusal are covered: an id that is not offered, and an offered id (1) asked for
    // with two bytes instead of four.
    struct Case {
        uint32_t id;
        uint32_t size;
        eQxStatus expected;
    } cases[] = {
        {0, 4, kqx_cluster_no_cluster},
        {1, 4, kqx_ok},
        {2, 4, kqx_ok},
        {3, 4, kqx_ok},
        {4, 4, kqx_ok},
        {5, 4, kqx_ok},
        {6, 4, kqx_cluster_no_cluster},
        {10, 4, kqx_ok},
        {11, 4, kqx_ok},
        {22, 4, kqx_ok},
        {32, 4, kqx_ok},
        {31, 4, kqx_cluster_no_cluster},
        {49, 4, kqx_cluster_no_cluster},
        {1, 2, kqx_invalid_param},
    };
    for (const Case& c : cases) {
        uint32_t value = 0;
        // The start value of 99 separates the outcomes: a successful read stores the size, a wrong
        // size stores 0, and an unlisted id leaves 99 in place.
        uint32_t length = 99;
        EXPECT_EQ(Qxpub_UserConfig_Get(c.id, &value, c.size, &length), c.expected) << c.id;
        if (c.expected == kqx_ok) {
            EXPECT_EQ(length, c.size) << c.id;
        } else if (c.expected == kqx_invalid_param) {
            EXPECT_EQ(length, 0u) << c.id;
        } else {
            EXPECT_EQ(length, 99u) << c.id << ": refused without reading";
        }
    }
    uint32_t locale = 0;
    // The length pointer may be null here. Read as ASCII from the top byte, the expected value
    // spells enus.
    ASSERT_EQ(Qxpub_UserConfig_Get(kqx_system_setting_locale, &locale, 4, nullptr), kqx_ok);
    EXPECT_EQ(locale, 0x656E7573u);
    uint16_t group = 0;
    uint32_t length = 0;
    // The group size is a two-byte setting, while the clock type refuses the same two bytes and
    // reports a length of 0.
    ASSERT_EQ(Qxpub_UserConfig_GroupSizeGet(&group, 2, &length), kqx_ok);
    EXPECT_EQ(group, 3);
    EXPECT_EQ(Qxpub_UserConfig_ClockTypeGet(&group, 2, &length), kqx_invalid_param);
    EXPECT_EQ(length, 0u);
}

TEST_F(PublicUserConfig, SeparatorsAreCharacters) {
    // The stored setting is a number from 0 to 4 and the getter translates it; 0 means no
    // separator and comes back as a null character.
    struct Case {
        uint32_t setting;
        char expected;
    } cases[] = {{0, '\0'}, {1, ' '}, {2, '\''}, {3, ','}, {4, '.'}};
    for (const Case& c : cases) {
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_groupSeparator, &c.setting, 4), kqx_ok);
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_decimalSeparator, &c.setting, 4), kqx_ok);
        // Starting from x shows that the null character of the first case is really written.
        char out = 'x';
        uint32_t length = 0;
        // A size of 0 is passed and the call still succeeds, storing one character with a length
        // of 1.
        ASSERT_EQ(Qxpub_UserConfig_GroupSeparatorGet(&out, 0, &length), kqx_ok);
        EXPECT_EQ(out, c.expected) << c.setting;
        EXPECT_EQ(length, 1u);
        // Both settings hold the same value, so without this reset the second check would pass on
        // the first getter's result.
        out = 'x';
        ASSERT_EQ(Qxpub_UserConfig_DecimalSeparatorGet(&out, 0, &length), kqx_ok);
        EXPECT_EQ(out, c.expected) << c.setting;
    }
    uint32_t length = 0;
    char out = 0;
    EXPECT_EQ(Qxpub_UserConfig_GroupSeparatorGet(nullptr, 0, &length), kqx_invalid_param);
    EXPECT_EQ(Qxpub_UserConfig_DecimalSeparatorGet(&out, 0, nullptr), kqx_invalid_param);
}

TEST(PublicDevice, FirmwareVersionAndWireId) {
    uint8_t product = 0;
    uint16_t major = 0;
    uint16_t patch = 0;
    // The third output is left out with a null pointer and the others are still filled; leaving
    // out all four is an error.
    ASSERT_EQ(Qxpub_Version_GetFirmware(&product, &major, nullptr, &patch), kqx_ok);
    EXPECT_EQ(product, 44);
    EXPECT_EQ(major, QXUTIL_VERSION_DEFAULT.major);
    EXPECT_EQ(patch, QXUTIL_VERSION_DEFAULT.patch);
    EXPECT_EQ(Qxpub_Version_GetFirmware(nullptr, nullptr, nullptr, nullptr), kqx_invalid_param);
    uint8_t id[6] = {};
    // The buffer must hold the full six bytes; with five the call refuses.
    EXPECT_EQ(Qxpub_Device_GetWireId(id, 5), kqx_invalid_param);
    ASSERT_EQ(Qxpub_Device_GetWireId(id, 6), kqx_ok);
    uint8_t direct[6] = {};
    Qxutil_WireId_Get(direct, 6);
    EXPECT_EQ(memcmp(id, direct, 6), 0);
    EXPECT_EQ(Qxpub_UserConfig_NotImplemented(), kqx_not_implemented);
    EXPECT_EQ(Qxpub_Device_NotImplemented(), kqx_not_implemented);
}

}  // namespace
