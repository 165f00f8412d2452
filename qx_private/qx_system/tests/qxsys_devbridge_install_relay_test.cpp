// Installing over the real link: a host behind the test relay (Python's
// websockets) uploads a package in base64 "io.write" messages of at most 8192
// bytes, finalizes it and gets the install answer; a disconnect drops the open
// streams. Skipped while the bridge's request dispatch does not reach the
// install streams.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_websocket_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_devbridge.h"
#include "qx_private/qx_system/qxsys_devbridge_install.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "tests/support/qx_test_bridge_threads.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_ws_relay.h"

namespace {

class DevBridgeInstallRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QxTestPkgEnv_Init(), kqx_ok);
        QxTestPkgEnv_StartAppmgr();
        Qxsys_InitTracking_Init();
        ASSERT_TRUE(QxTest_StartBridgeThreads());
        ASSERT_TRUE(relay_.Start());
        ASSERT_EQ(Qxpub_DeveloperBridge_SetUrl(relay_.Url().c_str()), kqx_ok);
        ASSERT_EQ(Qxpub_DeveloperBridge_Connect(), kqx_ok);
        ASSERT_FALSE(relay_.WaitEvent("open").empty());
        Ask(R"({"jsonrpc":"2.0","method":"initialize","params":{},"id":1})");
        ASSERT_TRUE(WaitInitialized());
    }

    void TearDown() override { Qxpub_DeveloperBridge_Disconnect(); }

    static bool WaitInitialized() {
        for (int i = 0; i < 1000 && !Qxpub_DeveloperBridge_IsInitialized(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Qxpub_DeveloperBridge_IsInitialized();
    }

    // Sends one text from the host and gives the bridge's next answer to a request.
    std::string Ask(const std::string& text, int timeout_ms = 20000) {
        relay_.SendText(text);
        std::string line = relay_.WaitFor(
            [](const std::string& l) {
                std::string t = QxWsRelay::Field(l, "text");
                return !t.empty() && t.find("\"method\"") == std::string::npos;
            },
            timeout_ms);
        return QxWsRelay::Field(line, "text");
    }

    // Skips the test while the bridge does not route the install methods.
    std::string Begin(int id = 2) {
        std::string answer = Ask(R"({"jsonrpc":"2.0","method":"app.install.stream.begin",)"
                                 R"("params":{"componentBundle":"app"},"id":)" +
                                 std::to_string(id) + "}");
        routed_ = answer.find("-32601") == std::string::npos;
        return answer;
    }

    std::string Upload(int stream, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 6000) {
            std::string message = R"({"jsonrpc":"2.0","method":"io.write","params":{"stream":)" +
                                  std::to_string(stream) + R"(,"encoding":"base64","data":")" +
                                  QxTestPkgEnv_Base64(bytes.substr(at, 6000)) + R"("},"id":3})";
            EXPECT_LE(message.size(), 8192u);
            std::string answer = Ask(message);
            if (answer != R"({"jsonrpc":"2.0","result":null,"id":3})") {
                return answer;
            }
        }
        return "";
    }

    QxWsRelay relay_;
    bool routed_ = false;
};

TEST_F(DevBridgeInstallRelayTest, UploadFinalizeAnswersAndDisconnectRestartsStreamIds) {
    std::string begun = Begin();
    ASSERT_TRUE(routed_) << "the bridge's dispatch does not reach the install streams: " << begun;
    ASSERT_EQ(begun, R"({"jsonrpc":"2.0","result":{"stream":0},"id":2})");
    const std::string manifest =
        R"({"uuid": "0123abcd-0000-4000-8000-00000000beef", "name": "Weather", "buildId": "0x2a",)"
        R"( "main": "a.js", "apiVersion": "1.2.3", "appType": "app"})";
    std::string bytes =
        QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}, {"big.bin", std::string(30000, '\x11'), false}});
    ASSERT_EQ(Upload(0, bytes), "");
    EXPECT_EQ(Ask(R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":0},"id":4})"),
              R"({"jsonrpc":"2.0","result":{"app":{"uuid":"0123abcd-0000-4000-8000-00000000beef",)"
              R"("buildID":"000000000000002A"},"components":["app"],"installType":"full"},"id":4})");
    EXPECT_EQ(Qx_DeveloperBridgeProtocol_OpenStreamCount(), 0u);

    // One stream left open when the link goes: the next connection starts at 0 again.
    ASSERT_EQ(Begin(5), R"({"jsonrpc":"2.0","result":{"stream":1},"id":5})");
    relay_.Command(R"({"cmd":"close"})");
    ASSERT_FALSE(relay_.WaitEvent("open", 30000).empty()) << "the bridge reconnects";
    Ask(R"({"jsonrpc":"2.0","method":"initialize","params":{},"id":6})");
    EXPECT_EQ(Begin(7), R"({"jsonrpc":"2.0","result":{"stream":0},"id":7})");
}

TEST_F(DevBridgeInstallRelayTest, NonPackageAndUnknownEncodingAreRefused) {
    std::string begun = Begin();
    ASSERT_TRUE(routed_) << "the bridge's dispatch does not reach the install streams: " << begun;
    // A second stream is allowed, with a warning to the host.
    EXPECT_EQ(Begin(8), R"({"jsonrpc":"2.0","result":{"stream":1},"id":8})");
    std::string warning = relay_.WaitFor(
        [](const std::string& l) { return QxWsRelay::Field(l, "text").find("console.message") != std::string::npos; });
    EXPECT_NE(warning.find("Another installation is already in progress."), std::string::npos) << warning;
    EXPECT_NE(warning.find(R"(\"kind\":\"warn\")"), std::string::npos) << warning;
    EXPECT_EQ(Ask(R"({"jsonrpc":"2.0","method":"io.write","params":{"stream":0,"encoding":"hex","data":"00"},"id":3})"),
              R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid Params"},"id":3})");
    ASSERT_EQ(Upload(0, "plainly not a package"), "");
    EXPECT_EQ(Ask(R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":0},"id":4})"),
              R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"Internal Error"},"id":4})");
    struct stat st;
    EXPECT_NE(Qx_Vfs_Stat("/system/staging/app_install.tmp0", &st), 0);
}

// The bridge installs itself as the UI library's console when it starts: a
// document error that a sideloaded application's markup causes reaches the host
// as an error of that application, with the markup file's line.
TEST_F(DevBridgeInstallRelayTest, UiDocumentErrorsOfASideloadedAppReachTheHost) {
    std::string begun = Begin();
    ASSERT_TRUE(routed_) << "the bridge's dispatch does not reach the install streams: " << begun;
    const char* uuid = "0123abcd-0000-4000-8000-00000000cafe";
    const std::string manifest =
        std::string(R"({"uuid": ")") + uuid +
        R"(", "name": "Views", "buildId": "0x2b", "main": "a.js", "apiVersion": "1.2.3", "appType": "app"})";
    ASSERT_EQ(Upload(0, QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}})), "");
    Ask(R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":0},"id":4})");
    uint8_t index = QxTestPkgEnv_IndexOf(uuid);
    ASSERT_NE(index, QXAPPID_INVALID);

    // The markup runs on the application's own thread.
    static std::atomic<bool> done;
    done = false;
    tQxVosThreadDesc desc{};
    desc.name = "ViewsApp";
    desc.entry = [](void*) {
        glueReportDocumentError("apps/x.VIEW", 5, 22, "Bad attribute", "fill", nullptr);
        glueReportDocumentError("apps/a.png", 5, 2, "Cannot open", nullptr, nullptr);
        done = true;
    };
    desc.process_id = index;
    desc.one = 1;
    tQxVosThreadHandle thread = 0;
    ASSERT_EQ(Qx_Vos_ThreadCreate(&desc, nullptr, &thread), kqx_ok);
    auto console = [this] {
        return QxWsRelay::Field(relay_.WaitFor([](const std::string& l) {
            return QxWsRelay::Field(l, "text").find("console.message") != std::string::npos;
        }),
                                "text");
    };
    std::string text = console();
    EXPECT_NE(text.find(std::string(R"("uuid":")") + uuid), std::string::npos) << text;
    EXPECT_NE(text.find(R"("fromHost":false,"position":{"source":"app:///apps/x.VIEW","line":4,"column":0})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("kind":"error","message":["Error 22 Bad attribute 'fill'"])"), std::string::npos) << text;
    text = console();
    EXPECT_EQ(text.find("position"), std::string::npos) << "an image has no line to go to: " << text;
    EXPECT_NE(text.find(R"("message":["Error 2 Cannot open"])"), std::string::npos) << text;
    for (int i = 0; i < 10000 && !done.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done.load());
}

}  // namespace
