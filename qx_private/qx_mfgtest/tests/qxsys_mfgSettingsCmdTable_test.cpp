// The console's "settings" menu over the real settings manager: the raw listing,
// generic get and set, and what the shortcuts store where in their records.
#include "qx_private/qx_mfgtest/qxsys_mfgSettingsCmdTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "tests/support/qx_test_mftest.h"
#include "tests/support/qx_test_settings.h"

namespace {

const std::string kPass = "*hdr,result|*dat,PASS\r\n";

std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }

std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, "settings " + line); }

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class MfgSettings : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kqx_ok, QxTestSettings_Init()); }

    static uint32_t U32At(uint32_t id, uint32_t at) {
        uint8_t record[QX_MFG_SETTINGS_MAX_VALUE] = {};
        EXPECT_EQ(kqx_ok, QxSystemSettings_Get(id, record, QxSystemSettings_GetSize(id)));
        uint32_t value = 0;
        memcpy(&value, record + at, sizeof(value));
        return value;
    }
};

TEST_F(MfgSettings, ListPrintsEveryIdWithTheUnnamedOneUnknown) {
    std::string out = Console("list");
    EXPECT_EQ(64u, CountOf(out, " @")) << out;
    EXPECT_NE(std::string::npos, out.find("\r\n           <unknown> @")) << out;
    // Hex by default, decimal with 1.
    ASSERT_EQ(kqx_ok, QxSystemSettings_Set_Primitive(kqx_system_setting_backlight_delay, 8000));
    EXPECT_NE(std::string::npos, Console("list").find("     backlight_delay @2:40 1f \r\n"));
    EXPECT_NE(std::string::npos, Console("list 1").find("     backlight_delay @2:64 31 \r\n"));
    EXPECT_EQ(kPass, out.substr(out.size() - kPass.size()));
}

TEST_F(MfgSettings, GenericGetAndSet) {
    const struct {
        const char* line;
        const char* expected;  // the whole output
    } cases[] = {
        {"set backlight 1 0 0", "Not enough data.\r\n*hdr,result,error_code|*dat,FAIL,1\r\n"},
        {"set nosuch 1", "Unknown setting.\r\n*hdr,result,error_code|*dat,FAIL,1\r\n"},
        {"set backlight 2 0 0 0 9", "           backlight @4:2 0 0 0 \r\n*hdr,result|*dat,PASS\r\n"},
        {"get -x backlight", "           backlight @4:2 0 0 0 \r\n*hdr,result|*dat,PASS\r\n"},
        {"get nosuch", "Error can't find nosuch*hdr,result,error_code|*dat,FAIL,-1\r\n"},
        {"get -x", "Error no setting specified*hdr,result,error_code|*dat,FAIL,-1\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Console(c.line)) << c.line;
    }
    EXPECT_EQ(2u, QxSystemSettings_Get_Primitive(kqx_system_setting_backlight));
    // Decimal unless asked for hex.
    ASSERT_EQ(kqx_ok, QxSystemSettings_Set_Primitive(kqx_system_setting_backlight_delay, 8000));
    EXPECT_EQ(0u, Console("get backlight_delay").find("     backlight_delay @2:64 31 \r\n"));
    EXPECT_EQ(0u, Console("get backlight_delay -x").find("     backlight_delay @2:40 1f \r\n"));
}

TEST_F(MfgSettings, OffHoursAreStoredAsSecondsOfTheDay) {
    EXPECT_EQ("*hdr,status,aod_start,aod_end|*dat,ON,79200,25200\r\n" + kPass, Console("aod_oh 1 22 7"));
    EXPECT_EQ(1u, U32At(kqx_system_setting_aod_enabled, 24));
    EXPECT_EQ(79200u, U32At(kqx_system_setting_aod_enabled, 28));
    EXPECT_EQ(25200u, U32At(kqx_system_setting_aod_enabled, 32));
    const struct {
        const char* line;
        const char* expected;
    } refused[] = {
        {"aod_oh 1 22", "Both start and end hours are needed\r\n"},
        {"aod_oh 2", "Enabled argument must be 0 or 1\r\n"},
        {"aod_oh 1 24 7", "Hour must be 0..23\r\n"},
        {"aod_oh 1 7 24", "Hour must be 0..23\r\n"},
        {"sleep_s 1 -1 7", "Hour must be 0..23\r\n"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(std::string(c.expected) + Fail(1), Console(c.line)) << c.line;
    }
    // Nothing refused was written; the flag alone keeps the hours.
    EXPECT_EQ(79200u, U32At(kqx_system_setting_aod_enabled, 28));
    EXPECT_EQ("*hdr,status,aod_start,aod_end|*dat,OFF,79200,25200\r\n" + kPass, Console("aod_oh 0"));
    EXPECT_EQ(
        "Enabled:\tNO\r\nTime:\t\t22:00 - 07:00\r\n*hdr,status,aod_start,aod_end|*dat,OFF,79200,25200\r\n" + kPass,
        Console("aod_oh"));
    // The sleep schedule lives at other places of its own record.
    EXPECT_EQ("*hdr,sleep_status,sleep_start,sleep_end|*dat,ON,3600,28800\r\n" + kPass, Console("sleep_s 1 1 8"));
    EXPECT_EQ(1u, U32At(kqx_system_setting_sleepmode_enabled, 4));
    EXPECT_EQ(3600u, U32At(kqx_system_setting_sleepmode_enabled, 12));
    EXPECT_EQ(28800u, U32At(kqx_system_setting_sleepmode_enabled, 16));
}

TEST_F(MfgSettings, ShortcutsCheckTheirArguments) {
    const char kClockRecord[] = "*hdr,digital_min,digital_max,analog_min,analog_max|*dat,0,0,4,4\r\n";
    EXPECT_EQ(Fail(1), Console("aod_clock 2"));
    EXPECT_EQ(kClockRecord + kPass, Console("aod_clock 4"));
    EXPECT_EQ(4u, U32At(kqx_system_setting_aod_enabled, 4));
    EXPECT_EQ(std::string("Digital:\t0..0\r\nAnalog:\t4..4\r\n") + kClockRecord + kPass, Console("aod_clock"));

    EXPECT_EQ("Valid arguments are 0..3\r\n" + Fail(1), Console("brightness 4"));
    EXPECT_EQ("Valid arguments are 0..3\r\n" + Fail(1), Console("brightness -1"));
    EXPECT_EQ("*hdr,brightness|*dat,3\r\n" + kPass, Console("brightness 3"));
    EXPECT_EQ("Brightness: max\r\n*hdr,brightness|*dat,3\r\n" + kPass, Console("brightness"));

    const struct {
        const char* command;
        uint32_t setting;
        const char* label;
        const char* field;
    } switches[] = {
        {"aod", kqx_system_setting_aod_enabled, "AOD Mode", "aod_mode"},
        {"dnd", kqx_system_setting_dnd_enabled, "DnD Mode", "dnd_mode"},
        {"screenwake", kqx_system_setting_wrist_flip, "Screen Wake Mode", "screen_wake_mode"},
        {"sleep", kqx_system_setting_sleepmode_enabled, "Sleep Mode", "sleep_mode"},
    };
    for (const auto& s : switches) {
        const std::string on = std::string("*hdr,") + s.field + "|*dat,ON\r\n" + kPass;
        const std::string off = std::string("*hdr,") + s.field + "|*dat,OFF\r\n" + kPass;
        EXPECT_EQ(on, Console(std::string(s.command) + " 0x10")) << s.command;
        EXPECT_EQ(1u, U32At(s.setting, 0)) << s.command;
        EXPECT_EQ(std::string(s.label) + ": ON\r\n" + on, Console(s.command));
        EXPECT_EQ(off, Console(std::string(s.command) + " 0")) << s.command;
        EXPECT_EQ(0u, U32At(s.setting, 0)) << s.command;
    }
}

}  // namespace
