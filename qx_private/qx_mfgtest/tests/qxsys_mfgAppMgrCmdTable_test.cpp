// The console's "apps" menu over the real application and package managers:
// install, list and delete round trips, the texts and records each command
// prints, the locale parsing and number formats, and the sideload policy word.
#include "qx_private/qx_mfgtest/qxsys_mfgAppMgrCmdTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_mftest.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

namespace {

// The two ids differ only in their last four digits, so a lookup that compared less than the whole
// id would confuse the two applications.
constexpr char kUuid[] = "0123abcd-0000-4000-8000-00000000beef";
constexpr char kOtherUuid[] = "0123abcd-0000-4000-8000-00000000cafe";
// A std::string and not a character array, so that the tests can join it to literals with "+".
const std::string kPass = "*hdr,result|*dat,PASS\r\n";

// The record of a failed command, its code in decimal: Fail(11) gives
// "*hdr,result,error_code|*dat,FAIL,11" and a line end. The header differs from that of kPass, so
// neither text can match the other.
std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the line from the console's top table, so the tests also cover the way from the word "apps"
// to its menu. The result still has the managers' log lines in it.
std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }

// The output without the log lines that the managers write on the way.
std::string Quiet(const std::string& line) {
    // A log line is an optional colour code, one capital letter in brackets, two more bracketed
    // fields and the rest up to the line end. "[I][a][b] text" is removed, while a record starting
    // with "*hdr" stays. The pattern is static so that it is compiled once.
    static const std::regex kLogLine("(\x1B\\[[0-9;]*m)?\\[[A-Z]\\]\\[[^\\]]*\\]\\[[^\\]]*\\][^\r\n]*\r\n");
    return std::regex_replace(Console(line), kLogLine, "");
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The length is checked first because the subtraction is unsigned. With a text of 3 characters
    // and an end of 5 it would wrap to a huge position, and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A package written to a host file, as an engineer would hand it to "apps install".
std::string HostPackage(const std::string& uuid, const std::string& name, const std::string& build) {
    // The build id goes into the manifest as text, so a test chooses its spelling, such as "1",
    // "0x1f" or "0xAB". The name also serves as the file name and must be fit for one. Neither is
    // escaped for JSON.
    std::string manifest = "{\"uuid\": \"" + uuid + "\", \"name\": \"" + name + "\", \"buildId\": \"" + build +
                           "\", \"main\": \"a.js\", \"apiVersion\": \"1.2.3\", \"appType\": \"app\"}";
    std::string path = QxTest_MakeTempDir("pkg") + "/" + name + ".zip";
    std::ofstream out(path, std::ios::binary);
    out << QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}});
    return path;
}

uint32_t Setting32(uint32_t id) {
    // The start value is one that no test expects, so a read that fails to fill it can't pass for
    // a stored setting. EXPECT is used because an ASSERT can't return from a function with a
    // result.
    uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(QxSystemSettings_Get(id, &value, sizeof(value)), kqx_ok);
    return value;
}

uint16_t Setting16(uint32_t id) {
    uint16_t value = 0xFFFF;
    EXPECT_EQ(QxSystemSettings_Get(id, &value, sizeof(value)), kqx_ok);
    return value;
}

// Gives each test a started application manager with no packages left from the test before. The
// tests rely on this when they expect the first install to get local id 1.
class MfgAppsTest : public ::testing::Test {
protected:
    // The package environment is set up once for all the tests here, while the manager is started
    // and stopped around each one.
    static void SetUpTestSuite() { QxTestPkgEnv_Init(); }
    void SetUp() override {
        // The locale and the sideloading words an earlier test stored.
        QxSystemSettings_ResetForTest();
        // No foreground application and the launcher's default answer.
        FakeLauncher_SetForegroundApp(127);
        // 127 in both places stands for no application, neither in front nor starting. The launch
        // test sets other ids where it needs them.
        FakeLauncher_SetRunningApp(127);
        FakeLauncher_SetLaunchResult(static_cast<eQxStatus>(18));
        // The manager starts last, when the settings are reset and the launcher's answers are in
        // place.
        QxTestPkgEnv_StartAppmgr();
    }
    void TearDown() override {
        // The installed packages are removed while the manager is still up, and only then is it
        // shut down.
        QxTestPkgEnv_RemoveInstalled();
        Qxsys_Appmgr_Deinit();
    }
};

TEST_F(MfgAppsTest, InstallListDeleteRoundTrip) {
    std::string path = HostPackage(kUuid, "Weather", "0x1f");
    // The managers may log before the record, so only the end of the output is compared.
    EXPECT_TRUE(EndsWith(Console("apps install " + path), kPass));
    std::string listed = Quiet("apps list");
    // The build id "0x1f" is listed as 1f, in hexadecimal without the prefix, and the version is
    // the manifest's apiVersion.
    EXPECT_TRUE(Contains(listed,
                         "App: Weather Display Name: Weather Local ID: 1 Ver 1.2.3 Build Id: 1f Size: 0 "
                         "Global ID: 0123abcd-0000-4000-8000-00000000beef App Type: 18"))
        << listed;
    EXPECT_TRUE(Contains(listed, "No partially installed apps found.\r\n")) << listed;
    EXPECT_TRUE(Contains(listed, "Staged/Installing apps:\r\n")) << listed;
    EXPECT_TRUE(Contains(listed, "Failed installs:\r\n")) << listed;
    EXPECT_TRUE(Contains(Console("apps list"), "Type 'list perms' to show permissions"));
    EXPECT_TRUE(Contains(listed, kPass)) << listed;

    // The whole output is compared, which also fixes that a successful delete prints its message
    // and no PASS record.
    EXPECT_EQ(Quiet("apps delete 1"), "Application 1 deleted.\r\n");
    EXPECT_FALSE(Contains(Quiet("apps list"), "App: Weather"));
}

TEST_F(MfgAppsTest, InstallOfAFileThatIsNoBundleFailsWithItsPath) {
    std::string path = QxTest_MakeTempDir("junk") + "/junk.zip";
    // The temporary stream closes the file at the end of the statement, so the install finds the
    // complete text.
    std::ofstream(path) << "not a package";
    std::string out = Console("apps install " + path);
    EXPECT_TRUE(Contains(out, "Failed to read bundle <" + path + ">.\r\n")) << out;
    EXPECT_TRUE(Contains(out, "*dat,FAIL,")) << out;
}

TEST_F(MfgAppsTest, DeleteRefusesIdsItMayNotRemove) {
    // The first three ids fail the check of the typed id: 112, 0 and a word. Id 5 gets past that
    // check but no application has it, so it is refused by the removal with another message. The
    // code is 1 in all four rows.
    struct Case {
        const char* line;
        const char* output;
    } cases[] = {
        {"apps delete 112", "App must be a valid local app id\r\n*hdr,result,error_code|*dat,FAIL,1\r\n"},
        {"apps delete 0", "App must be a valid local app id\r\n*hdr,result,error_code|*dat,FAIL,1\r\n"},
        {"apps delete one", "App must be a valid local app id\r\n*hdr,result,error_code|*dat,FAIL,1\r\n"},
        {"apps delete 5", "Cannot remove app id 5\r\n*hdr,result,error_code|*dat,FAIL,1\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quiet(c.line), c.output) << c.line;
    }
}

TEST_F(MfgAppsTest, DeleteAllRemovesEveryUserApplication) {
    EXPECT_TRUE(EndsWith(Console("apps install " + HostPackage(kUuid, "Weather", "1")), kPass));
    EXPECT_TRUE(EndsWith(Console("apps install " + HostPackage(kOtherUuid, "Timer", "1")), kPass));
    std::string out = Quiet("apps deleteall");
    // The ids are given out in the order of the installs, 1 for Weather and 2 for Timer, and the
    // removals are reported in that order.
    EXPECT_TRUE(Contains(out, "Removing app_id: 1\r\nRemoving app_id: 2\r\n")) << out;
    EXPECT_TRUE(Contains(out, "Done! Removed 2 apps.\r\n" + kPass)) << out;
    std::string listed = Quiet("apps list");
    EXPECT_FALSE(Contains(listed, "App: Weather")) << listed;
    EXPECT_FALSE(Contains(listed, "App: Timer")) << listed;
    EXPECT_TRUE(Contains(listed, "App: RunJS")) << "built-in applications stay: " << listed;
    // With no user application left, the command still passes and reports a count of 0.
    EXPECT_TRUE(Contains(Quiet("apps deleteall"), "Done! Removed 0 apps.\r\n" + kPass));
}

TEST_F(MfgAppsTest, ListPermsIsCaseBlindAndOtherWordsAreRefused) {
    ASSERT_TRUE(EndsWith(Console("apps install " + HostPackage(kUuid, "Weather", "1")), kPass));
    std::string out = Console("apps list PERMS");
    EXPECT_TRUE(Contains(out, " Permissions: version[")) << out;
    // The hint about "list perms" belongs to the plain listing and has to go once the permissions
    // are shown.
    EXPECT_FALSE(Contains(out, "Type 'list perms'")) << out;
    out = Console("apps list all");
    EXPECT_TRUE(Contains(out, "Usage: apps list [perms]")) << out;
    EXPECT_TRUE(Contains(out, Fail(1))) << out;
}

TEST_F(MfgAppsTest, PlistGivesOneRecordPerApplication) {
    ASSERT_TRUE(EndsWith(Console("apps install " + HostPackage(kUuid, "Weather", "0xAB")), kPass));
    std::string out = Quiet("apps plist");
    // One header names the fields and one record gives the values in the same order. The build id
    // "0xAB" comes out as ab, in small letters without its prefix.
    EXPECT_TRUE(Contains(out,
                         "*hdr,name,d_name,L_id,v,build_id,size,G_id,type|*dat,Weather,Weather,1,1.2.3,ab,0,"
                         "0123abcd-0000-4000-8000-00000000beef,18\r\n"))
        << out;
    EXPECT_TRUE(EndsWith(out, kPass)) << out;
}

TEST_F(MfgAppsTest, PermsPrintsTheAnswer) {
    ASSERT_TRUE(EndsWith(Console("apps install " + HostPackage(kUuid, "Weather", "1")), kPass));
    // The output is compared as a whole: the answer "not granted" is still a successful command
    // and ends in PASS.
    EXPECT_EQ(Quiet("apps perms 1 3"), "Appid 1 use of permission_id 3 is not granted\r\n" + kPass);
}

TEST_F(MfgAppsTest, LaunchFindsTheApplicationAndAsksTheRunningOneToEnd) {
    ASSERT_TRUE(EndsWith(Console("apps install " + HostPackage(kUuid, "Weather", "1")), kPass));
    // SetUp left the launcher with another answer, so success has to be asked for here.
    FakeLauncher_SetLaunchResult(kqx_ok);
    EXPECT_EQ(Quiet("apps launch 1 l first second"),
              "Launching app with local id 1 [0123abcd-0000-4000-8000-00000000beef]\r\n" + kPass);
    tFakeLauncherLaunch launch = FakeLauncher_LastLaunch();
    EXPECT_EQ(launch.app_id, 1u);
    EXPECT_EQ(launch.mode, 0u);
    EXPECT_EQ(launch.source, 2u);
    // The word after the id is not counted as an argument, so "l first second" hands over two, and
    // the first of them is "first".
    EXPECT_EQ(launch.argc, 2u);
    EXPECT_STREQ(launch.first_arg, "first");

    // A launch waiting behind another application asks that one to end,
    // whether it is in front or still starting, and passes; behind its own
    // application, which a relaunch is already ending, it passes without
    // asking (the request could reach the launch's own start); with none to
    // wait for it fails.
    const struct {
        // The launched application has local id 1 in every row. Id 9 is another one, so it is
        // asked to end. Where 1 itself is running, the launch passes without a request. 127 in
        // both fields means there is none to wait for, and the launch fails with code 11.
        const char* what;
        uint8_t foreground;
        uint8_t running;
        bool passes;
        uint32_t asked;  // the application asked to end, 0: none
    } waits[] = {
        {"behind the foreground application", 9, 9, true, 9},
        {"behind one still starting", 127, 9, true, 9},
        {"behind its own application ending", 127, 1, true, 0},
        {"with no application running", 127, 127, false, 0},
    };
    FakeLauncher_SetLaunchResult(kqx_pending);
    for (const auto& w : waits) {
        FakeLauncher_SetForegroundApp(w.foreground);
        FakeLauncher_SetRunningApp(w.running);
        // The requests are counted over the whole test, so the count before the command is kept
        // and the check looks at the difference.
        const uint32_t terminates = FakeLauncher_TerminateRequests();
        // The application is named by its uuid here and not by its local id, and the output has to
        // show that it was resolved to id 1.
        EXPECT_EQ(Quiet(std::string("apps launch ") + kUuid + " g"),
                  "Launching app with local id 1 [0123abcd-0000-4000-8000-00000000beef]\r\n" +
                      (w.passes ? kPass : "Failed to launch app, error=11\r\n" + Fail(11)))
            << w.what;
        EXPECT_EQ(FakeLauncher_LastLaunch().argc, 0u) << w.what;
        EXPECT_EQ(FakeLauncher_TerminateRequests(), terminates + (w.asked != 0 ? 1 : 0)) << w.what;
        // The last application asked is looked at only when this row made a request, since
        // otherwise it would tell of an earlier one.
        if (w.asked != 0) {
            EXPECT_EQ(FakeLauncher_LastTerminatedApp(), w.asked) << w.what;
        }
    }

    uint32_t launches = FakeLauncher_Launches();
    std::string out = Quiet(std::string("apps launch ") + kOtherUuid + " g");
    EXPECT_EQ(out, "Failed to lookup local id, error=1280\r\n" + Fail(1280));
    // An unknown uuid has to be refused before the launcher is called, so the number of launches
    // stays the same.
    EXPECT_EQ(FakeLauncher_Launches(), launches);
}

TEST_F(MfgAppsTest, LocaleWordsOffsetsAndTheirNumberFormats) {
    // A locale is stored as four letters in one 32-bit word, the first in the top byte: en_us is
    // 0x656E7573. It can be typed by name or by number, and 0x11 is read as hexadecimal, 17. The
    // region may be in capitals, as in "en_US", but "EN_us" is not found. 21 is one past nb_no at
    // 20. A locale of 0 in a row marks a refusal.
    struct Case {
        const char* word;
        const char* output;  // a line the command logs
        std::string result;
        uint32_t locale;  // the stored setting afterwards
        uint32_t decimal;
        uint32_t group;
        uint16_t size;
    } cases[] = {
        {"en_US", "LOCALE: 'en_us'", kPass, ('e' << 24) | ('n' << 16) | ('u' << 8) | 's', 4, 3, 3},
        {"5", "LOCALE: 'en_us'", kPass, ('e' << 24) | ('n' << 16) | ('u' << 8) | 's', 4, 3, 3},
        {"ru_ru", "LOCALE: 'ru_ru'", kPass, ('r' << 24) | ('u' << 16) | ('r' << 8) | 'u', 3, 0, 3},
        {"0x11", "LOCALE: 'zh_cn'", kPass, ('z' << 24) | ('h' << 16) | ('c' << 8) | 'n', 4, 3, 3},
        {"EN_us", "New locale out of range or not found!", Fail(2), 0, 0, 0, 0},
        {"21", "New locale out of range or not found!", Fail(2), 0, 0, 0, 0},
        {"english", "Error parsing locale!", Fail(2), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Start each case from a locale and number format none of the cases sets.
        uint32_t one = 1;
        uint16_t nine16 = 9;
        // The letters "dadk" are no locale of any row. Together with separators of 1 and a group
        // size of 9, they make a setting that was not written stand out from one that was.
        uint32_t none = ('d' << 24) | ('a' << 16) | ('d' << 8) | 'k';
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_locale, &none, 4), kqx_ok);
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_decimalSeparator, &one, 4), kqx_ok);
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_groupSeparator, &one, 4), kqx_ok);
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_groupSize, &nine16, 2), kqx_ok);
        std::string out = Console(std::string("apps locale ") + c.word);
        EXPECT_TRUE(Contains(out, c.output)) << c.word << ": " << out;
        EXPECT_TRUE(Contains(out, c.result)) << c.word << ": " << out;
        // A refused word must leave the settings as they were, so the locale and the decimal
        // separator are compared with the values stored just before.
        if (c.locale == 0) {
            EXPECT_TRUE(Contains(out, "  20: nb_no")) << "a refusal lists the languages: " << out;
            EXPECT_EQ(Setting32(kqx_system_setting_locale), none) << c.word;
            EXPECT_EQ(Setting32(kqx_system_setting_decimalSeparator), 1u) << c.word;
            continue;
        }
        // The number format has to follow the locale: en_us and zh_cn store 4, 3 and 3, while
        // ru_ru stores 3, 0 and 3.
        EXPECT_EQ(Setting32(kqx_system_setting_locale), c.locale) << c.word;
        EXPECT_EQ(Setting32(kqx_system_setting_decimalSeparator), c.decimal) << c.word;
        EXPECT_EQ(Setting32(kqx_system_setting_groupSeparator), c.group) << c.word;
        EXPECT_EQ(Setting16(kqx_system_setting_groupSize), c.size) << c.word;
    }
    std::string out = Console("apps locale");
    EXPECT_TRUE(Contains(out, "Parameter <locale id> or <locale name> missing!")) << out;
    // A missing parameter gives code 1, while a word that is there but can't be used gives code 2.
    EXPECT_TRUE(Contains(out, Fail(1))) << out;
}

TEST_F(MfgAppsTest, GetLocaleGivesARecord) {
    std::string out = Console("apps get_locale");
    // No test step sets a locale here. SetUp has reset the settings, so en_us is what the command
    // reports without a stored choice.
    EXPECT_TRUE(Contains(out, "Current LOCALE: 'en_us'")) << out;
    EXPECT_TRUE(Contains(out, "*hdr,locale|*dat,en_us\r\n" + kPass)) << out;
}

TEST_F(MfgAppsTest, SideloadPolicyWordSetAndShown) {
    // The rows run in order on one policy word, so each starts from the flags the row before left.
    // The value 4 goes with the AOD word and 2 with the other one: 2, then 0 when both are off,
    // then 4, then 6 with both on. A refused word such as "maybe" leaves the flags alone, and the
    // accepted words may be in capitals.
    struct Case {
        const char* line;
        std::string output;
        uint16_t flags;  // the word afterwards
    } cases[] = {
        {"apps set_sideload_aod disable", kPass, 2},
        {"apps get_sideload_aod", "Sideloading AOD apps/clock is disabled\r\r\n" + kPass, 2},
        {"apps set_sideload_aod maybe", "expected: sideload_aod <enable|disable>\r\n" + Fail(1), 2},
        {"apps set_sideload_qx_apps DISABLE", kPass, 0},
        {"apps get_sideload_qx_apps", "Sideloading Quorix apps is disabled\r\r\n" + kPass, 0},
        {"apps set_sideload_qx_apps on", "expected: sideload_qx_apps <enable|disable>\r\n" + Fail(1), 0},
        {"apps set_sideload_aod Enable", kPass, 4},
        {"apps get_sideload_aod", "Sideloading AOD apps/clocks is enabled\r\r\n" + kPass, 4},
        {"apps set_sideload_qx_apps enable", kPass, 6},
        {"apps get_sideload_qx_apps", "Sideloading Quorix apps is enabled\r\r\n" + kPass, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quiet(c.line), c.output) << c.line;
        uint16_t flags = 0;
        // The word is read from the manager itself, so a command that prints the right text
        // without storing anything fails here.
        ASSERT_EQ(Qxsys_Appmgr_GetSideloadFlags(&flags), kqx_ok);
        EXPECT_EQ(flags, c.flags) << c.line;
    }
}

TEST_F(MfgAppsTest, ClearEmptiesTheFailedInstalls) {
    // The entry starts zeroed, so the fields that the test does not set have a known value.
    tQxInstallResult entry = {};
    Qx_Uuid_FromString(kUuid, entry.uuid);
    entry.build_id = 0x77;
    entry.kind = QX_MFG_APPS_INSTALL_CLIENT;
    // The failure is put straight into the package manager's list, so no install has to go wrong
    // to fill it.
    ASSERT_EQ(Qxsys_PkgMgr_AddFailedInstall(&entry), kqx_ok);
    std::string out = Console("apps list");
    // The entry has to follow its heading directly, and the build id 0x77 is printed as 77.
    EXPECT_TRUE(Contains(out, "Failed installs:\r\n  Global ID: 0123abcd-0000-4000-8000-00000000beef BuildId: 77\r\n"))
        << out;
    EXPECT_EQ(Quiet("apps clear"), kPass);
    EXPECT_FALSE(Contains(Quiet("apps list"), "BuildId: 77"));
}

// An id typed beyond the table must not wrap onto an installed application:
// 257 is 1 in its low 8 bits, 4294967297 in its low 32.
TEST_F(MfgAppsTest, DeleteRefusesIdsBeyondTheTableInsteadOfWrapping) {
    std::string path = HostPackage(kUuid, "Weather", "0x1f");
    ASSERT_TRUE(EndsWith(Console("apps install " + path), kPass));
    // Besides the two ids explained above, 256 is 0 in its low 8 bits, and -1 would turn into the
    // largest value of an unsigned type. The expected message is the one for a bad id, so they
    // have to be stopped before the removal is tried.
    for (const char* line : {"apps delete 257", "apps delete 256", "apps delete 4294967297", "apps delete -1"}) {
        EXPECT_EQ(Quiet(line), "App must be a valid local app id\r\n*hdr,result,error_code|*dat,FAIL,1\r\n") << line;
    }
    // The messages alone would not show a wrong removal, so the listing has to prove that
    // application 1 is still there.
    EXPECT_TRUE(Contains(Quiet("apps list"), "App: Weather Display Name: Weather Local ID: 1 "));
}

}  // namespace
