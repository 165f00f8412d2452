// Install streams as the host drives them, through a recording endpoint and the
// real package manager: the answers and their exact texts, what the staging
// folder holds afterwards, the limits on streams and bytes, and what a
// disconnect or a replaced connection does to streams and pending results.
#include "qx_private/qx_system/qxsys_devbridge_install.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr char kUuid[] = "0123abcd-0000-4000-8000-00000000beef";

std::vector<std::string> g_sent;
void Capture(tQxJsonRpcCtx*, const char* message, uint32_t length, void*) { g_sent.emplace_back(message, length); }

int32_t Dispatch(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params, uint32_t length,
                 void* user) {
    bool handled = false;
    return Qx_DeveloperBridgeProtocol_HandleInstallRequest(ep, id, method, params, length, user, &handled);
}

std::string Package(const std::string& build, const std::string& type = "app",
                    std::vector<QxTestZipMember> files = {{"a.js", "console.log('hello');"}}) {
    std::string manifest = "{\"uuid\": \"" + std::string(kUuid) + "\", \"name\": \"Weather\", \"buildId\": \"" + build +
                           "\", \"main\": \"a.js\", \"apiVersion\": \"1.2.3\", \"appType\": \"" + type + "\"}";
    files.insert(files.begin(), QxTestZipMember{"manifest.json", manifest});
    return QxTestZip_Build(files);
}

bool Exists(const std::string& virtual_path) {
    struct stat st;
    return Qx_Vfs_Stat(virtual_path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& virtual_path) {
    char host[kQxVfsHostPathMax];
    eQxVfsAccess access = kqx_vfs_access_none;
    Qx_Vfs_ResolveHostPath(virtual_path.c_str(), host, &access);
    std::ifstream in(host, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Answers as the endpoint writes them.
std::string Ok(const std::string& result, int id = 1) {
    return "{\"jsonrpc\":\"2.0\",\"result\":" + result + ",\"id\":" + std::to_string(id) + "}";
}
std::string Err(int code, const std::string& message, int id = 1) {
    return "{\"jsonrpc\":\"2.0\",\"error\":{\"code\":" + std::to_string(code) + ",\"message\":\"" + message +
           "\"},\"id\":" + std::to_string(id) + "}";
}

std::string Staging(uint32_t stream) { return std::string(QX_DEVBRIDGE_STAGING_PREFIX) + std::to_string(stream); }

class DevBridgeInstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QxTestPkgEnv_Init(); }

    void SetUp() override {
        g_sent.clear();
        QxTestPkgEnv_StartAppmgr();
        // Stands in for the bridge thread's queue: the install job posts its result here.
        queue_ = Qx_Vos_MsgQueueCreate("DBridge", QX_DEVBRIDGE_QUEUE_DEPTH, QX_DEVBRIDGE_MSG_SIZE);
        ASSERT_GT(queue_, 0);
        tQxJsonRpcTemplate tmpl = {Dispatch, nullptr, nullptr, nullptr, Capture, &ctx_};
        ep_ = Qx_JsonRpc_Create(&tmpl, &ctx_.reader, value_, params_, sizeof(value_));
        ASSERT_NE(ep_, nullptr);
    }

    void TearDown() override {
        Qx_DeveloperBridgeProtocol_DropStreams();
        Qx_DeveloperBridgeProtocol_SetStagingLimit(0);
        Qx_JsonRpc_Destroy(ep_);
        Qx_Vos_MsgQueueDelete(queue_);
        QxTestPkgEnv_StopAppmgrAndForget();
    }

    // Sends one request and gives the answer it produced at once ("" when none).
    std::string Request(const std::string& method, const std::string& params, int id = 1) {
        g_sent.clear();
        std::string text = "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\"";
        if (!params.empty()) {
            text += ",\"params\":" + params;
        }
        text += "}";
        Qx_JsonRpc_Receive(ep_, text.c_str(), static_cast<uint32_t>(text.size()));
        return g_sent.empty() ? "" : g_sent.back();
    }

    std::string Begin() { return Request("app.install.stream.begin", R"({"componentBundle":"app"})"); }

    std::string Write(uint32_t stream, const std::string& data, const std::string& encoding = "base64") {
        std::string params = "{\"stream\":" + std::to_string(stream);
        if (!encoding.empty()) {
            params += ",\"encoding\":\"" + encoding + "\"";
        }
        return Request("io.write", params + ",\"data\":\"" + data + "\"}");
    }

    // The whole package in base64 chunks that keep each message within 8192 bytes.
    void Upload(uint32_t stream, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 6000) {
            std::string chunk = QxTestPkgEnv_Base64(bytes.substr(at, 6000));
            ASSERT_LE(chunk.size() + 80, QX_DEVBRIDGE_BUFFER_SIZE);
            ASSERT_EQ(Write(stream, chunk), Ok(R"(null)", 1));
        }
    }

    std::string Finalize(uint32_t stream, int id = 7) {
        return Request("app.install.stream.finalize", "{\"stream\":" + std::to_string(stream) + "}", id);
    }

    // The job the install posted to the bridge's queue; null when none came.
    tQxDevBridgeInstallJob* TakeJob() {
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        uint8_t payload[QX_DEVBRIDGE_MSG_SIZE] = {};
        if (Qx_Vos_MsgQueueReceive(queue_, 0, &type, &subtype, &time, payload, sizeof(payload), &length) != kqx_ok ||
            type != kqx_msg_devbridge || subtype != kqx_devbridge_msg_install_result) {
            return nullptr;
        }
        tQxDevBridgeInstallJob* job = nullptr;
        memcpy(&job, payload, sizeof(job));
        return job;
    }

    // The answer of the install result, as the bridge thread would send it.
    std::string Result() {
        tQxDevBridgeInstallJob* job = TakeJob();
        if (job == nullptr) {
            return "<no job>";
        }
        g_sent.clear();
        Qx_DeveloperBridgeProtocol_SendInstallResult(&ctx_, ep_, job);
        return g_sent.empty() ? "" : g_sent.back();
    }

    std::string InstallOverBridge(const std::string& bytes) {
        std::string begun = Begin();
        std::string stream = Qx_Json_GetValue(begun.c_str(), "stream", -1, buf_, sizeof(buf_)) == kqx_ok ? buf_ : "";
        uint32_t id = static_cast<uint32_t>(atoi(stream.c_str()));
        Upload(id, bytes);
        EXPECT_EQ(Finalize(id), "") << "the answer waits for the install";
        return Result();
    }

    tQxDevBridgeContext ctx_ = {1, Qx_Json_ReadField, QX_DEVBRIDGE_FLAG_INITIALIZED};
    char value_[QX_DEVBRIDGE_BUFFER_SIZE] = {};
    char params_[QX_DEVBRIDGE_BUFFER_SIZE] = {};
    char buf_[64] = {};
    tQxJsonRpcCtx* ep_ = nullptr;
    tQxVosMsgQueueHandle queue_ = 0;
};

const std::string kFullResult =
    Ok(R"({"app":{"uuid":"0123abcd-0000-4000-8000-00000000beef","buildID":"00000000000000AB"},)"
       R"("components":["app"],"installType":"full"})",
       7);

TEST_F(DevBridgeInstallTest, UploadedBundleInstallsSideloadedAndAnswersItsIdentity) {
    EXPECT_EQ(Begin(), Ok(R"({"stream":0})", 1));
    // Large enough to need several messages.
    std::string bytes = Package("0xab", "app", {{"a.js", "x"}, {"big.bin", std::string(20000, '\x5a'), false}});
    Upload(0, bytes);
    EXPECT_TRUE(ReadAll(Staging(0)) == bytes) << "each write is on disk when it is answered";
    EXPECT_EQ(Finalize(0), "");
    EXPECT_EQ(Result(), kFullResult);
    EXPECT_FALSE(Exists(Staging(0)));
    EXPECT_EQ(Qx_DeveloperBridgeProtocol_OpenStreamCount(), 0u);
    uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    ASSERT_TRUE(index >= 1 && index <= 111);
    bool sideloaded = false;
    EXPECT_EQ(Qxsys_Appmgr_IsSideloaded(index, &sideloaded), kqx_ok);
    EXPECT_TRUE(sideloaded);
}

TEST_F(DevBridgeInstallTest, SameBuildAgainAnswersAsInstalled) {
    ASSERT_EQ(InstallOverBridge(Package("0xab")), kFullResult);
    EXPECT_EQ(InstallOverBridge(Package("0xab")), kFullResult);
    EXPECT_FALSE(Exists(Staging(0)));
    EXPECT_FALSE(Exists(Staging(1)));
}

TEST_F(DevBridgeInstallTest, PartialBundleAnswersPartial) {
    ASSERT_EQ(InstallOverBridge(Package("0xab", "app", {{"a.js", "old"}, {"res/b.png", "img"}})), kFullResult);
    std::string answer =
        InstallOverBridge(Package("0xac", "app", {{"a.js", "new"}, {".partial.json", R"({"delete": ["res/b.png"]})"}}));
    EXPECT_NE(answer.find(R"("buildID":"00000000000000AC"},"components":["app"],"installType":"partial"})"),
              std::string::npos)
        << answer;
}

TEST_F(DevBridgeInstallTest, GalleryApplicationIsNotReplaced) {
    ASSERT_TRUE(QxTestZip_WriteVirtual("/system/cache/gallery.zip", Package("0x5")));
    tQxAppBundle bundle = {};
    ASSERT_EQ(Qx_AppBundle_Open("/system/cache/gallery.zip", &bundle), kqx_ok);
    ASSERT_EQ(Qxsys_PkgMgr_InstallBundle(&bundle, &qxsys_pkg_mgr_app_steps, QXSYS_PKG_CLIENT_NONE), kqx_ok);
    Qx_AppBundle_Close(&bundle);
    uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    // Every bundle counts as sideloaded on the desktop; a gallery install is one whose flag is clear.
    ASSERT_EQ(Qxsys_Appmgr_SetSideloaded(index, false), kqx_ok);

    EXPECT_EQ(InstallOverBridge(Package("0x6")),
              Err(-1,
                  "Cannot replace an application installed via the gallery; uninstall the application and try "
                  "again.",
                  7));
    uint64_t build = 0;
    EXPECT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
    EXPECT_EQ(build, 5u);
    EXPECT_FALSE(Exists(Staging(0)));
}

TEST_F(DevBridgeInstallTest, InstallerRefusalsReachTheHostWithTheirTexts) {
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t sideload_flags;
        const char* message;
    };
    const Case cases[] = {
        {"a service while other kinds may not be sideloaded", Package("0x1", "service"), 0,
         "Cannot install application. Either this is a Quorix application or you used an internal only permission."},
        {"a JavaScript bundle over its size limit",
         Package("0x1", "app", {{"a.js", "x"}, {"big.bin", std::string(QXSYS_PKG_JS_SIZE_LIMIT, '\0')}}), 6,
         "Application bundle too large; reduce size and try again."},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Qxsys_Appmgr_SetSideloadFlags(c.sideload_flags), kqx_ok);
        std::string answer = InstallOverBridge(c.bytes);
        EXPECT_EQ(answer, Err(-1, c.message, 7)) << c.what;
        EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), QXAPPID_INVALID) << c.what;
    }
}

TEST_F(DevBridgeInstallTest, FullApplicationTableIsReportedWithItsText) {
    // Fill the table with other applications straight through the installer.
    eQxStatus rc = kqx_ok;
    for (int i = 0; i < 120 && rc == kqx_ok; ++i) {
        char uuid[QX_UUID_STRING_SIZE];
        snprintf(uuid, sizeof(uuid), "0123abcd-0000-4000-8000-0000000%05d", i);
        std::string manifest =
            std::string("{\"uuid\": \"") + uuid +
            "\", \"name\": \"Filler\", \"buildId\": \"1\", \"main\": \"a.js\", \"apiVersion\": \"1.2.3\", "
            "\"appType\": \"app\"}";
        ASSERT_TRUE(QxTestZip_WriteVirtual("/system/cache/filler.zip",
                                           QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}})));
        tQxAppBundle bundle = {};
        ASSERT_EQ(Qx_AppBundle_Open("/system/cache/filler.zip", &bundle), kqx_ok);
        testing::internal::CaptureStdout();
        rc = Qxsys_PkgMgr_InstallBundle(&bundle, &qxsys_pkg_mgr_app_steps, QXSYS_PKG_CLIENT_NONE);
        testing::internal::GetCapturedStdout();
        Qx_AppBundle_Close(&bundle);
    }
    ASSERT_EQ(rc, kqx_appmgr_no_room);
    EXPECT_EQ(InstallOverBridge(Package("0x1")),
              Err(-1, "Too many applications installed; uninstall an application and try again.", 7));
    EXPECT_FALSE(Exists(Staging(0)));
}

TEST_F(DevBridgeInstallTest, NonPackageUploadIsInternalErrorAndLeavesNoStagingFile) {
    ASSERT_EQ(Begin(), Ok(R"({"stream":0})", 1));
    Upload(0, "this is not a zip archive at all");
    EXPECT_EQ(Finalize(0), Err(-32603, "Internal Error", 7));
    EXPECT_FALSE(Exists(Staging(0)));
    EXPECT_EQ(Qx_DeveloperBridgeProtocol_OpenStreamCount(), 0u);
    EXPECT_EQ(TakeJob(), nullptr);
}

TEST_F(DevBridgeInstallTest, BadParamsAreInvalidParams) {
    ASSERT_EQ(Begin(), Ok(R"({"stream":0})", 1));
    struct Case {
        const char* method;
        const char* params;
    };
    const Case cases[] = {
        {"app.install.stream.begin", ""},
        {"app.install.stream.begin", R"({"componentBundle":"companion"})"},
        {"app.install.stream.begin", R"({"componentBundle":"app-and-more-than-16"})"},
        {"io.write", ""},
        {"io.write", R"({"stream":0,"encoding":"hex","data":"00"})"},
        {"io.write", R"({"stream":0,"encoding":"base64x","data":"AA=="})"},
        {"io.write", R"({"stream":0,"data":"not base64!"})"},
        {"io.write", R"({"stream":5,"data":"AA=="})"},
        {"app.install.stream.finalize", R"({"stream":9})"},
        {"app.install.stream.finalize", ""},
        {"app.install.stream.abort", R"({"stream":9})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Request(c.method, c.params), Err(-32602, "Invalid Params", 1)) << c.method << " " << c.params;
    }
    EXPECT_EQ(ReadAll(Staging(0)), "");
    EXPECT_EQ(Qx_DeveloperBridgeProtocol_OpenStreamCount(), 1u);
}

TEST_F(DevBridgeInstallTest, EncodingsNoneBase64AndDefaultAppendInOrder) {
    ASSERT_EQ(Begin(), Ok(R"({"stream":0})", 1));
    const std::string kNull = Ok("null");
    EXPECT_EQ(Write(0, "raw \\\"text\\\"", "none"), kNull);
    EXPECT_EQ(Write(0, QxTestPkgEnv_Base64("|b64"), "base64"), kNull);
    EXPECT_EQ(Write(0, QxTestPkgEnv_Base64("|default"), ""), kNull);
    EXPECT_EQ(Request("io.write", R"({"stream":0})"), kNull) << "no data appends nothing";
    EXPECT_EQ(ReadAll(Staging(0)), "raw \"text\"|b64|default");
    EXPECT_EQ(Request("app.install.stream.abort", R"({"stream":0})"), kNull);
    EXPECT_FALSE(Exists(Staging(0)));
    EXPECT_EQ(Qx_DeveloperBridgeProtocol_OpenStreamCount(), 0u);
}

TEST_F(DevBridgeInstallTest, FifthOpenStreamIsRefusedUntilOneEnds) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Begin(), Ok("{\"stream\":" + std::to_string(i) + "}"));
    }
    EXPECT_EQ(Begin(), Err(-1, "Too many installations in progress; finish or abort one and try again."));
    EXPECT_FALSE(Exists(Staging(4)));
    // Streams stay independent: each keeps its own bytes.
    EXPECT_EQ(Write(1, "one", "none"), Ok(R"(null)", 1));
    EXPECT_EQ(Write(2, "two", "none"), Ok(R"(null)", 1));
    EXPECT_EQ(Request("app.install.stream.abort", R"({"stream":1})"), Ok(R"(null)", 1));
    EXPECT_EQ(Begin(), Ok(R"({"stream":4})", 1));
}

TEST_F(DevBridgeInstallTest, StreamPastTheLimitIsDroppedWithItsFile) {
    Qx_DeveloperBridgeProtocol_SetStagingLimit(100);
    ASSERT_EQ(Begin(), Ok(R"({"stream":0})", 1));
    EXPECT_EQ(Write(0, std::string(60, 'a'), "none"), Ok(R"(null)", 1));
    EXPECT_EQ(Write(0, std::string(40, 'b'), "none"), Ok(R"(null)", 1)) << "exactly the limit is allowed";
    EXPECT_EQ(Write(0, "c", "none"), Err(-1, "Application bundle too large; reduce size and try again."));
    EXPECT_FALSE(Exists(Staging(0)));
    EXPECT_EQ(Write(0, "c", "none"), Err(-32602, "Invalid Params", 1));
}

TEST_F(DevBridgeInstallTest, DropKeepsStreamsBeingInstalledAndRestartsIdsWhenEmpty) {
    ASSERT_EQ(Begin(), Ok(R"({"stream":0})", 1));
    ASSERT_EQ(Begin(), Ok(R"({"stream":1})", 1));
    Upload(1, Package("0xab"));
    ASSERT_EQ(Finalize(1), "");
    Qx_DeveloperBridgeProtocol_DropStreams();
    EXPECT_FALSE(Exists(Staging(0)));
    EXPECT_TRUE(Exists(Staging(1))) << "the install job still owns stream 1";
    EXPECT_EQ(Qx_DeveloperBridgeProtocol_OpenStreamCount(), 1u);
    // Requests cannot reach the stream the job owns.
    EXPECT_EQ(Write(1, "AA=="), Err(-32602, "Invalid Params", 1));
    EXPECT_EQ(Request("app.install.stream.abort", R"({"stream":1})"), Err(-32602, "Invalid Params", 1));
    EXPECT_EQ(Begin(), Ok(R"({"stream":2})", 1)) << "a stream is left, ids go on";
    EXPECT_EQ(Result(), kFullResult);
    EXPECT_FALSE(Exists(Staging(1)));
    Qx_DeveloperBridgeProtocol_DropStreams();
    EXPECT_EQ(Begin(), Ok(R"({"stream":0})", 1));
}

// An upgrade the host never finishes sending, or one the installer refuses,
// leaves the installed build as it was: listed, with its files and its data.
TEST_F(DevBridgeInstallTest, BrokenUpgradesOverTheBridgeKeepTheInstalledBuild) {
    ASSERT_EQ(InstallOverBridge(Package("0xab", "app", {{"a.js", "v1"}, {"b.js", "v1b"}})), kFullResult);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    const std::string app = "/system/apps/" + std::to_string(index);
    ASSERT_TRUE(QxTestZip_WriteVirtual(app + "/private/data/save.txt", "saved game"));
    const std::string manifest = ReadAll(app + "/assets.manifest");
    auto unchanged = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), index);
        EXPECT_TRUE(Qxsys_Appmgr_IsInstalledAndIdle(index));
        uint64_t build = 0;
        EXPECT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
        EXPECT_EQ(build, 0xabu);
        EXPECT_EQ(ReadAll(app + "/assets/a.js"), "v1");
        EXPECT_EQ(ReadAll(app + "/assets/b.js"), "v1b");
        EXPECT_EQ(ReadAll(app + "/assets.manifest"), manifest);
        EXPECT_EQ(ReadAll(app + "/private/data/save.txt"), "saved game");
        EXPECT_FALSE(Exists(app + ".stage"));
    };

    const std::string v2 = Package("0xac", "app", {{"a.js", QxTestZip_Text(30000, 1)}, {"b.js", "v2"}});
    const std::string begun = Begin();
    ASSERT_EQ(Qx_Json_GetValue(begun.c_str(), "stream", -1, buf_, sizeof(buf_)), kqx_ok) << begun;
    const uint32_t stream = static_cast<uint32_t>(atoi(buf_));
    Upload(stream, v2.substr(0, v2.size() / 2));
    Qx_DeveloperBridgeProtocol_DropStreams();  // the link goes down mid-stream
    EXPECT_FALSE(Exists(Staging(stream)));
    unchanged("link dropped mid-stream");

    std::vector<QxTestZipMember> damaged = {{"a.js", QxTestZip_Text(30000, 2)}, {"b.js", "v2"}};
    damaged[0].crc_xor = 1;
    const std::string answer = InstallOverBridge(Package("0xac", "app", damaged));
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer;
    unchanged("a member fails its CRC");
}

TEST_F(DevBridgeInstallTest, ResultOfAnotherConnectionOrUninitializedBridgeIsReleasedUnanswered) {
    for (int round = 0; round < 2; ++round) {
        std::string begun = Begin();
        ASSERT_NE(begun.find("\"stream\":"), std::string::npos);
        uint32_t id = static_cast<uint32_t>(round);
        Upload(id, Package("0xab"));
        ASSERT_EQ(Finalize(id), "");
        tQxDevBridgeInstallJob* job = TakeJob();
        ASSERT_NE(job, nullptr);
        g_sent.clear();
        if (round == 0) {
            tQxDevBridgeContext newer = ctx_;
            newer.generation = ctx_.generation + 1;
            Qx_DeveloperBridgeProtocol_SendInstallResult(&newer, ep_, job);
        } else {
            Qx_DeveloperBridgeProtocol_SendInstallResult(&ctx_, nullptr, job);
        }
        EXPECT_TRUE(g_sent.empty()) << round;
        EXPECT_FALSE(Exists(Staging(id))) << round;
        EXPECT_EQ(Qx_DeveloperBridgeProtocol_OpenStreamCount(), 0u) << round;
    }
}

}  // namespace
