// The console's "app", "eda_scan", "appqa exercise" and "echo" menus against a
// fake launcher whose applications are queues the test owns.
#include "qx_private/qx_mfgtest/qxsys_mfgAppCmdTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_public_api/qxpubdnt_app.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/qx_test_mftest.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"

namespace {

const std::string kPass = "*hdr,result|*dat,PASS\r\n";
std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }

eQxStatus NoSleep(uint32_t) { return kqx_ok; }

// The output without the log lines that the debug log writes beside it.
std::string Tail(const std::string& out, const std::string& expected) {
    return out.size() >= expected.size() ? out.substr(out.size() - expected.size()) : out;
}

class MfgAppMenus : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
    }
    void SetUp() override {
        Qx_MfgEda_ResetForTest();
        Qx_MfgEda_SetSleep(NoSleep);
    }
    void TearDown() override {
        for (uint32_t id : ids_) {
            FakeLauncher_SetAppQueue(id, 0);
        }
        for (tQxVosMsgQueueHandle queue : queues_) {
            Qx_Vos_MsgQueueDelete(queue);
        }
        FakeLauncher_SetForegroundApp(127);
        Qx_MfgEda_SetSleep(nullptr);
    }
    tQxVosMsgQueueHandle Run(uint32_t app_id) {
        const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(("mfgapp" + std::to_string(app_id)).c_str(), 8, 64);
        EXPECT_GT(queue, 0);
        FakeLauncher_SetAppQueue(app_id, queue);
        ids_.push_back(app_id);
        queues_.push_back(queue);
        return queue;
    }
    static std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }
    std::vector<uint32_t> ids_;
    std::vector<tQxVosMsgQueueHandle> queues_;
};

TEST_F(MfgAppMenus, MessageToAnApplication) {
    const std::string header = "*hdr,id,msg,submsg,payload|*dat,5,1,2,3\r\n";
    EXPECT_EQ(header + "Could not get application q(5) - is it running?\r\n" + Fail(2), Console("app msg 5 1 2 3"));
    const tQxVosMsgQueueHandle queue = Run(5);
    EXPECT_EQ(header + kPass, Console("app msg 5 1 2 3"));
    const QxTestMsg msg = QxTest_Receive(queue);
    ASSERT_EQ(kqx_ok, msg.status);
    EXPECT_EQ(1, msg.type);
    EXPECT_EQ(2, msg.subtype);
    ASSERT_EQ(4u, msg.payload.size());
    EXPECT_EQ(3u, msg.As<uint32_t>());
}

// The application's thread: answers one debug command and notes the selection
// the console made for it.
struct DebugAnswer {
    QxTestMsg command;
    std::string element;
    std::string ancestor;
};

std::thread AnswerOnce(uint32_t app_id, tQxVosMsgQueueHandle queue, std::vector<uint8_t> answer, DebugAnswer* out) {
    return std::thread([=] {
        QxTest_RunAsProcess(static_cast<uint8_t>(app_id), [&] {
            out->command = QxTest_Receive(queue, 20000);
            char text[64] = {};
            uint32_t size = sizeof(text);
            if (Qx_MfgApp_GetDebugElementId(0, text, &size) == kqx_ok) {
                out->element = text;
            }
            size = sizeof(text);
            if (Qx_MfgApp_GetDebugElementId(1, text, &size) == kqx_ok) {
                out->ancestor = text;
            }
            (void)Qxpubdnt_App_DebugCommandResult(answer.data(), static_cast<uint32_t>(answer.size()));
        });
    });
}

TEST_F(MfgAppMenus, DebugCommands) {
    EXPECT_EQ(Fail(2), Console("app mthresh 6"));
    const tQxVosMsgQueueHandle queue = Run(6);

    DebugAnswer seen;
    std::thread app = AnswerOnce(6, queue, {18, 0, 0, 0, 0, 0, 0, 0}, &seen);
    EXPECT_EQ(Fail(4), Console("app mthresh 6"));
    app.join();
    EXPECT_EQ(kqx_msg_qa_command, seen.command.type);
    EXPECT_EQ(47, seen.command.subtype);

    app = AnswerOnce(6, queue, {0, 0, 0, 0}, &seen);
    EXPECT_EQ("*hdr,id,ancestor|*dat,button,list\r\n" + kPass, Console("app dump 6 button list"));
    app.join();
    EXPECT_EQ(38, seen.command.subtype);
    EXPECT_EQ("button", seen.element);
    EXPECT_EQ("list", seen.ancestor);

    app = AnswerOnce(6, queue, {14, 0, 0, 0}, &seen);
    EXPECT_EQ("*hdr,id,ancestor|*dat,missing,\r\n" + Fail(5), Console("app dump 6 missing"));
    app.join();

    std::vector<uint8_t> geometry(20, 0);
    const int32_t values[5] = {0, 10, 20, 30, 40};
    memcpy(geometry.data(), values, sizeof(values));
    app = AnswerOnce(6, queue, geometry, &seen);
    EXPECT_EQ("*hdr,id,ancestor|*dat,title,\r\n*hdr,x,y,w,h|*dat,10,20,30,40\r\n" + kPass, Console("app xywh 6 title"));
    app.join();
    EXPECT_EQ(39, seen.command.subtype);
    // The selection is only there while the console waits.
    uint32_t size = 0;
    EXPECT_EQ(kqx_not_found, Qx_MfgApp_GetDebugElementId(0, nullptr, &size));
    EXPECT_EQ(1u, size);
}

TEST_F(MfgAppMenus, DebugElementIdSizes) {
    // Through "dump" the texts are the console's words; here the empty state.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    uint32_t size = sizeof(buffer);
    EXPECT_EQ(kqx_not_found, Qx_MfgApp_GetDebugElementId(1, buffer, &size));
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ(kqx_error, Qx_MfgApp_GetDebugElementId(2, buffer, &size));
}

TEST_F(MfgAppMenus, ClearCacheRemovesOnlyTheCacheKinds) {
    const std::string folder = "/system/apps/42/assets/cache";
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_EnsureDir(folder.c_str()));
    const char* names[] = {"a.gui.cache", "b.view.cache", "c.defs.cache", "d.cache", "notes.txt", "e.view.cache.bak"};
    for (const char* name : names) {
        ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile((folder + "/" + name).c_str(), "x", 1));
    }
    EXPECT_EQ(kPass, Console("app clearcache 42"));
    for (const char* name : names) {
        const bool cache = strstr(name, ".gui.cache") != nullptr || strstr(name, "s.cache") != nullptr ||
                           strstr(name, "w.cache") != nullptr;
        const bool kept = Qxutil_FileSystem_Exists((folder + "/" + name).c_str());
        EXPECT_EQ(!cache || std::string(name).find(".bak") != std::string::npos, kept) << name;
    }
}

struct EdaSample {
    uint8_t valid;
    uint8_t activation;
    float conductance;
};

std::vector<EdaSample> Samples(const QxTestMsg& msg) {
    std::vector<EdaSample> out;
    for (size_t i = 0; i < 5; ++i) {
        const size_t at = 4 + i * 8;
        out.push_back({msg.As<uint8_t>(at), msg.As<uint8_t>(at + 1), msg.As<float>(at + 4)});
    }
    return out;
}

TEST_F(MfgAppMenus, ScanSession) {
    // Before "init": nothing to post to.
    EXPECT_EQ(Fail(2), Console("app eda_scan eda5s 1 1"));
    EXPECT_EQ(Fail(2), Console("app eda_scan handsoff"));
    EXPECT_EQ("Could not get application q(9) - is it running?\r\n" + Fail(2), Console("app eda_scan init 9"));

    const tQxVosMsgQueueHandle queue = Run(9);
    EXPECT_EQ(kPass, Console("app eda_scan init 9"));
    QxTestMsg start = QxTest_Receive(queue);
    EXPECT_EQ(kqx_msg_eda, start.type);
    EXPECT_EQ(7, start.subtype);

    EXPECT_EQ(Fail(2), Console("app eda_scan responses 20 1 2 3 6"));
    EXPECT_EQ(Fail(2), Console("app eda_scan responses 0 0 0 0 0"));
    EXPECT_TRUE(QxTest_Drain(queue).empty());

    EXPECT_EQ(kPass, Console("app eda_scan responses 20 1 2 3 4"));
    std::vector<QxTestMsg> records = QxTest_Drain(queue);
    ASSERT_EQ(4u, records.size());
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(5, records[k].subtype);
        ASSERT_EQ(QX_MFG_EDA_RECORD_SIZE, records[k].payload.size());
        uint32_t active = 0;
        for (const EdaSample& s : Samples(records[k])) {
            EXPECT_EQ(1, s.valid);
            EXPECT_EQ(1.0f, s.conductance);
            active += s.activation;
        }
        EXPECT_EQ(k + 1, active) << "quarter " << k;
        if (k > 0) {
            EXPECT_EQ(records[k - 1].As<uint32_t>() + 5, records[k].As<uint32_t>());
        }
    }

    EXPECT_EQ(kPass, Console("app eda_scan invalid 7"));
    records = QxTest_Drain(queue);
    ASSERT_EQ(2u, records.size());
    std::vector<EdaSample> all = Samples(records[0]);
    for (const EdaSample& s : Samples(records[1])) {
        all.push_back(s);
    }
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(0, all[i].valid);
        EXPECT_EQ(i < 7 ? 1.0f : 0.0f, all[i].conductance) << i;
    }
    EXPECT_EQ(Fail(2), Console("app eda_scan invalid 0"));

    // Single seconds: a record goes out with the fifth.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kPass, Console("app eda_scan eda1s 1 0 2500"));
    }
    EXPECT_TRUE(QxTest_Drain(queue).empty());
    EXPECT_EQ(kPass, Console("app eda_scan eda1s 1 1 2500"));
    records = QxTest_Drain(queue);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(2.5f, Samples(records[0])[4].conductance);
    EXPECT_EQ(1, Samples(records[0])[4].activation);

    EXPECT_EQ(kPass, Console("app eda_scan hr 60 70"));
    const QxTestMsg hr = QxTest_Receive(queue);
    EXPECT_EQ(kqx_msg_eda_hr, hr.type);
    EXPECT_EQ((std::vector<uint8_t>{0, 60, 70, 0}), hr.payload);
    EXPECT_EQ(kPass, Console("app eda_scan result 1 2 3 4 5 6.5"));
    const QxTestMsg result = QxTest_Receive(queue);
    EXPECT_EQ(6, result.subtype);
    EXPECT_EQ(6.5f, result.As<float>(20));
    EXPECT_EQ(kPass, Console("app eda_scan timeout"));
    const QxTestMsg timeout = QxTest_Receive(queue);
    EXPECT_EQ(kqx_msg_app_timeout, timeout.type);
    EXPECT_EQ(92, timeout.subtype);
}

TEST_F(MfgAppMenus, ExerciseOverrides) {
    EXPECT_EQ(Fail(1), Tail(Console("appqa exercise override_steps 5"), Fail(1)));
    FakeLauncher_SetForegroundApp(11);
    EXPECT_EQ(Fail(2), Tail(Console("appqa exercise override_steps 5"), Fail(2)));
    const tQxVosMsgQueueHandle queue = Run(11);
    EXPECT_EQ(kPass, Console("appqa exercise override_azm 10 20 30"));
    const QxTestMsg azm = QxTest_Receive(queue);
    EXPECT_EQ(kqx_msg_qa_command, azm.type);
    EXPECT_EQ(4, azm.subtype);
    ASSERT_EQ(8u, azm.payload.size());
    for (size_t i = 0; i < 4; ++i) {
        const uint16_t expected[] = {10, 20, 30, 60};
        EXPECT_EQ(expected[i], azm.As<uint16_t>(i * 2));
    }
    EXPECT_EQ(kPass, Console("appqa exercise override_distance 0x10"));
    const QxTestMsg distance = QxTest_Receive(queue);
    EXPECT_EQ(1, distance.subtype);
    EXPECT_EQ(16u, distance.As<uint32_t>());
}

TEST_F(MfgAppMenus, EchoLogs) {
    const uint32_t saved = Qx_DebugLog_GetLevel();
    struct Case {
        const char* line;
        const char* state;
        uint32_t threshold;
    } cases[] = {
        {"echo logs off", "Disabled", 100}, {"echo logs OFF", "Disabled", 100},  {"echo logs 20", "Enabled", 20},
        {"echo logs on", "Enabled", 10},    {"echo logs 0x64", "Disabled", 100},
    };
    for (const Case& c : cases) {
        const std::string expected = std::string("*hdr,LOGGING|*dat,") + c.state + "\r\n" + kPass;
        EXPECT_EQ(expected, Tail(Console(c.line), expected)) << c.line;
        EXPECT_EQ(c.threshold, Qx_DebugLog_GetLevel()) << c.line;
    }
    const std::string usage = Console("echo logs");
    EXPECT_EQ(0u, usage.find("*hdr,USAGE|*dat,\"echo logs [on/off]|[integer level]\n Levels:\n"));
    EXPECT_EQ(Fail(1), usage.substr(usage.size() - Fail(1).size()));
    Qx_DebugLog_SetLevel(saved);
}

}  // namespace
