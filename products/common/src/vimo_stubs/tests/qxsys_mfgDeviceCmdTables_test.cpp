// The console's menus of the simulated devices through the root table: the
// battery and charger, heart rate, activity, Wi-Fi and music settings as the
// devices keep them, the wallet's refusals, autodetect events, and files staged
// for the foreground application from the host.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgDeviceCmdTables.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_mftest.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"

namespace {

const std::string kPass = "*hdr,result|*dat,PASS\r\n";
std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }
std::string Usage(const std::string& text, int code) { return "*hdr,USAGE|*dat," + text + "\r\n" + Fail(code); }

std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(MfgDeviceCommands, SettersReachTheSimulatedDevicesAndRefuseWhatIsOutOfRange) {
    ASSERT_EQ(Qxpub_Battery_SetLevel(50), kqx_ok);
    struct {
        const char* line;
        std::string out;
    } const rows[] = {
        {"charger set_bat_soc 0x64", "Battery state of charge set to 100\r\n" + kPass},
        {"charger set_bat_soc 101", "USAGE: set_bat_soc <0..100>\r\n" + Fail(1)},
        {"charger set_bat_soc", "USAGE: set_bat_soc <0..100>\r\n" + Fail(1)},
        {"charger get_bat_soc", "Battery state of charge is 100\r\n*hdr,value|*dat,100\r\n" + kPass},
        {"charger set_charger_state 2", "Charger state set to 2\r\n" + kPass},
        {"charger set_charger_state 4", "USAGE: set_charger_state <state> [<power_good>]\r\n" + Fail(1)},
        {"charger set_temperature_fault cold", kPass},
        {"hrm s.hrm 72", kPass},
        {"hrm g.hrm", "*hdr,hrm|*dat,72\r\n" + kPass},
        {"hrm s.hrm", Usage("s.hrm <hrm>", 1)},
        {"track s.dist 1234", kPass},
        {"track g.dist", "*hdr,dist|*dat,1234\r\n" + kPass},
        {"track s.step 77", kPass},
        {"track g.step", "*hdr,steps|*dat,77\r\n" + kPass},
        {"track s.fix 1", kPass},
        {"track s.autodetect 5", "*hdr,ERROR|*dat,INVALID ARG\r\n" + Fail(1)},
        {"track s.autodetect", Usage("s.autodetect <type> 0=pause 1=unpause 2=stop 3=resume 4=run", 1)},
        {"wifi s.state 4", Usage("s.state <0/1/2/3>", 1)},
        {"music s.dl_progress 40", kPass},
        {"music s.dl_progress 150", Usage("s.dl_progress <0..100>", 1)},
        {"music s.track 0", Fail(1)},  // the simulated library has no playlists
        {"music s.track 101", Usage("s.track <playlist> [<track>]", 1)},
        {"music s.source 3 0", Usage("<source> <localsource> See sQxMusicSource", 2)},
        {"music s.source 1", Usage("<source> <localsource> See sQxMusicSource", 1)},
        {"music play", kPass},
        {"music play now", Usage("play", 1)},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Console(r.line), r.out) << r.line;
    }
    // logged, then refused
    EXPECT_TRUE(EndsWith(Console("charger set_temperature_fault lukewarm"), Fail(1)));
    EXPECT_EQ(Qxpub_Battery_GetLevel(), 100);
    uint32_t value = 0;
    ASSERT_EQ(Qxpub_Charger_GetState(&value), kqx_ok);
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(Qxpub_Charger_IsConnected());
    EXPECT_EQ(Console("charger set_charger_state 0 0"), "Charger state set to 0\r\n" + kPass);
    EXPECT_FALSE(Qxpub_Charger_IsConnected());
    ASSERT_EQ(Qxpub_Charger_GetTemperatureFault(&value), kqx_ok);
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(Qx_HeartRateSim_GetValue(), 72);
    EXPECT_TRUE(Qx_ServiceLocation_IsFixAvailable());
    EXPECT_EQ(Console("track s.fix 0"), kPass);
    EXPECT_FALSE(Qx_ServiceLocation_IsFixAvailable());
    uint32_t done = 0, total = 0;
    ASSERT_EQ(Qxsys_MusicTransfer_GetProgress(0, &done, &total), kqx_ok);
    const uint32_t kept = done;
    (void)Console("music s.dl_progress 150");
    ASSERT_EQ(Qxsys_MusicTransfer_GetProgress(0, &done, &total), kqx_ok);
    EXPECT_EQ(done, kept) << "a refused progress changes nothing";
}

TEST(MfgDeviceCommands, WalletRefusalsAreTheirOwnRecords) {
    ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
    ASSERT_EQ(Qx_Pay_Stub_Reset(), kqx_ok);
    const tQxVosMsgQueueHandle wallet = Qx_Vos_MsgQueueCreate("walletq", 8, 16);
    ASSERT_GT(wallet, 0);
    ASSERT_EQ(Qx_Pay_Register_Queue(wallet), 1);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(Console("pay add"), kPass) << i;
    }
    EXPECT_EQ(Console("pay add"), "*hdr,FULL|*dat,No empty card slots\r\n" + Fail(2));
    EXPECT_EQ(Console("pay del"), kPass);
    ASSERT_EQ(Console("pay add 30"), kPass);
    EXPECT_EQ(Console("pay mifare 50"), Usage("mifare <pay amount>", 3));
    EXPECT_EQ(Console("pay busy"), Usage("busy <x>", 1));
    EXPECT_EQ(Console("pay tries_left"), Usage("tries_left <x>", 1));
    const std::string payment = Console("pay payment");
    EXPECT_NE(payment.find("Wallet not active, field detect only"), std::string::npos) << payment;
    EXPECT_TRUE(EndsWith(payment, kPass)) << payment;
    bool field_detect = false;
    for (const QxTestMsg& msg : QxTest_Drain(wallet)) {
        field_detect = field_detect || (msg.type == kqx_msg_payment && msg.subtype == QX_PAY_MSG_FIELD_DETECT);
    }
    EXPECT_TRUE(field_detect);
    ASSERT_EQ(Qx_Pay_Stub_Reset(), kqx_ok);
    Qx_Vos_MsgQueueDelete(wallet);
}

TEST(MfgDeviceCommands, EveryMenuListsItsOwnRows) {
    const std::string help = Console("track ?");
    for (const char* row : {"s.dist", "g.step", "s.fix", "s.autodetect", "s.swimlap"}) {
        EXPECT_NE(help.find(row), std::string::npos) << row;
    }
    EXPECT_EQ(help.find("s.hrm"), std::string::npos);
}

// The dictation override: refused values leave the usage line and FAIL 3; a state
// is shown with the override flag and error by name.
TEST(MfgDeviceCommands, DictationOverrideShowsAndRefuses) {
    EXPECT_TRUE(EndsWith(Console("dict set_state 7"), Fail(3)));
    EXPECT_TRUE(EndsWith(Console("dict set_override yes"), Fail(3)));
    EXPECT_TRUE(EndsWith(Console("dict set_error x"), Fail(3)));
    EXPECT_EQ(Console("dict set_override 1").rfind("*hdr,override,state,error|*dat,1,", 0), 0u);
    const std::string shown = Console("dict set_state 6");
    EXPECT_NE(shown.find("*hdr,override,state,error|*dat,1,"), std::string::npos) << shown;  // after the client's log
    EXPECT_TRUE(EndsWith(shown, kPass)) << shown;
    EXPECT_EQ(Console("dict set_response hello"), kPass);
    EXPECT_STREQ(Qx_VoiceSim_DictGetResponse(), "hello");
    EXPECT_EQ(Console("dict set_override 0").rfind("*hdr,override,state,error|*dat,0,", 0), 0u);
}

// Files from the phone land in the foreground application's transfer folder and
// are delivered to it; names with folders in them are refused before any copy.
class MfgStageFiles : public ::testing::Test {
protected:
    static constexpr uint32_t kApp = 5;
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_Kv_Init();
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppFileTransfer_Init(), kqx_ok);
        QxTest_RunAsProcess(kApp, [&] {
            Qx_Vfs_Init("apps/5/", nullptr, nullptr, 0);
            queue_ = Qx_Vos_MsgQueueCreate("appq5", 16, 16);
            ASSERT_EQ(Qxpub_AppFileTransfer_Register(queue_), kqx_ok);
        });
        ASSERT_GT(queue_, 0);
        FakeLauncher_SetForegroundApp(kApp);
    }
    void TearDown() override {
        FakeLauncher_SetForegroundApp(QX_LAUNCHER_NO_APP);
        QxTest_Drain(queue_);
        Qx_Vos_MsgQueueDelete(queue_);
    }
    std::string HostFile(const std::string& name, const std::string& content) {
        const std::string path = QxTest_WorkDir() + "/" + name;
        std::ofstream(path) << content;
        return path;
    }
    static bool Staged(const char* name) {
        return Qxutil_FileSystem_Exists(("/system/approot/5/stage/" + std::string(name)).c_str());
    }
    tQxVosMsgQueueHandle queue_ = 0;
};

TEST_F(MfgStageFiles, StageAndBatchDeliverToTheForegroundApplication) {
    const std::string a = HostFile("a.txt", "one");
    EXPECT_EQ(Console("appcomms stage " + a), kPass);
    EXPECT_TRUE(Staged("a.txt"));
    const QxTestMsg msg = QxTest_Receive(queue_);
    ASSERT_EQ(msg.status, kqx_ok);
    EXPECT_EQ(msg.type, kqx_msg_appfiletransfer);
    EXPECT_EQ(msg.As<uint32_t>(), kApp);

    EXPECT_EQ(Console("appcomms stage " + a + " renamed.txt"), kPass);
    EXPECT_TRUE(Qxutil_FileSystem_Exists("/system/approot/5/pending/renamed.txt") || Staged("renamed.txt"));

    // the list is a file of the watch, its lines host files
    const std::string lines = HostFile("b.txt", "two") + "\n" + HostFile("c.txt", "three") + "\n";
    ASSERT_EQ(Qxutil_FileSystem_WriteFile("/system/approot/5/list.txt", lines.data(), lines.size()), kqx_ok);
    EXPECT_EQ(Console("appcomms batch /system/approot/5/list.txt"), kPass);
    EXPECT_TRUE(Staged("b.txt"));
    EXPECT_TRUE(Staged("c.txt"));
    EXPECT_EQ(Console("appcomms batch /system/approot/5/missing.txt"), Fail(2));
    EXPECT_EQ(Console("appcomms batch"), Fail(0));
    EXPECT_EQ(Console("appcomms stage"), "USAGE: stage <path> [<name>]\r\n" + Fail(1));
}

TEST_F(MfgStageFiles, NamesThatLeaveTheTransferFolderAreRefusedBeforeTheCopy) {
    const std::string a = HostFile("a.txt", "one");
    struct {
        std::string line;
        const char* target;  // must not exist afterwards; null: nothing to look for
    } const rows[] = {
        {"appcomms stage a.txt", "/system/approot/5/transfer/a.txt"},  // neither slash nor backslash
        {"appcomms stage " + a + " ../x", "/system/approot/5/x"},
        {"appcomms stage " + a + " ../../6/assets/x", "/system/approot/6/assets/x"},
        {"appcomms stage " + a + " sub\\x", "/system/approot/5/transfer/sub\\x"},
        {"appcomms stage " + a + " ..", nullptr},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Console(r.line), Fail(2)) << r.line;
        if (r.target != nullptr) EXPECT_FALSE(Qxutil_FileSystem_Exists(r.target)) << r.line;
    }
    EXPECT_EQ(QxTest_Receive(queue_, 0).status, kqx_queue_empty);
}

}  // namespace
