// The control requests about applications and the files they exchange with the
// phone, against a package really installed and a launcher that can be told what
// runs in front (the simulator's own launcher cannot run an application yet).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_util/qx_field_reader.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "tests/support/fake_launcher.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr char kUuid[] = "0123abcd-0000-4000-8000-00000000beef";
// The short form of an application in messages. The build id is 16 upper-case hex digits, so the
// manifest's 0x2a becomes 000000000000002A. Tests compare it as text, which makes member order and
// spacing count.
constexpr char kAppRef[] =
    R"({"uuid":"0123abcd-0000-4000-8000-00000000beef","buildID":"000000000000002A","name":"Weather"})";
// The longer form, used by app.status for an installed application; it adds isBuiltin.
constexpr char kAppInfo[] =
    R"({"uuid":"0123abcd-0000-4000-8000-00000000beef","buildID":"000000000000002A","name":"Weather",)"
    R"("isBuiltin":false})";

// Messages the endpoint sent, oldest first. Receive and Dispatch clear it before they act, so its
// size counts the messages of a single step.
std::vector<std::string> g_sent;

// Takes the place of the connection to the client. The text is copied by its length, so nothing
// depends on the message buffer after the call.
void Capture(tQxJsonRpcCtx* ep, const char* message, uint32_t length, void* user) {
    (void)ep;
    (void)user;
    g_sent.emplace_back(message, length);
}

// Looks up one level only; nested members are reached by passing the result back in. Strings come
// back without quotes and objects as their JSON text. A missing member gives "<absent>", which
// stays distinct from a JSON null, and looking inside "<absent>" gives "<absent>" again.
std::string Member(const std::string& text, const char* key) {
    char value[4096] = {};
    if (Qx_Json_GetValue(text.c_str(), key, -1, value, sizeof(value)) != kqx_ok) {
        return "<absent>";
    }
    return value;
}

// What the staging hook was told.
struct StagedFile {
    uint32_t app_id = 0;
    uint32_t file_id = 0;
    std::string path;
    std::string name;
};
// Global because the staging hook is a plain function with no context argument.
StagedFile g_staged;

void OnStaged(uint32_t app_id, uint32_t file_id, const char* path, const char* file_name) {
    g_staged = {app_id, file_id, path != nullptr ? path : "", file_name != nullptr ? file_name : ""};
}

// Each test talks to its own JSON-RPC endpoint, whose output goes to Capture, while the installed
// package and the fake launcher are shared by the whole process.
class SimControlApps : public testing::Test {
protected:
    // The package environment and the services on it start once per process
    // (a second start is a fault their tables report); the installed
    // application they hold stays for every later run of the suite
    // (--gtest_repeat).
    static void SetUpTestSuite() {
        static bool started = false;
        if (started) {
            return;
        }
        // Set before the work, so a start that fails halfway is not tried a second time in a
        // repeated run.
        started = true;
        QxTestPkgEnv_Init();
        QxTestPkgEnv_StartAppmgr();
        ASSERT_EQ(kqx_ok, Qx_AppData_Init());
        ASSERT_EQ(kqx_ok, Qx_AppFileTransfer_Init());
        // The build id 0x2a given here is the one that requests have to name, and main must match
        // the script packed into the archive below.
        const std::string manifest =
            std::string(R"({"uuid": ")") + kUuid +
            R"(", "name": "Weather", "buildId": "0x2a", "main": "a.js", "apiVersion": "1.2.3", "appType": "app"})";
        ASSERT_TRUE(QxTestZip_WriteVirtual("/system/cache/weather.zip",
                                           QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "x"}})));
        QxTestQuietStdout quiet;
        ASSERT_EQ(kqx_ok, QxTestPkgEnv_Install("/system/cache/weather.zip"));
    }

    void SetUp() override {
        // The manager assigns the index at installation, so tests look it up by UUID and never
        // assume a number.
        index_ = QxTestPkgEnv_IndexOf(kUuid);
        ASSERT_NE(QXAPPID_INVALID, index_);
        Qx_SimControlProtocol_Init();
        g_sent.clear();
        // 127 stands for no application in front. The fake launcher keeps its settings between
        // tests, so both are put back here; one test makes launches fail.
        FakeLauncher_SetForegroundApp(127);
        FakeLauncher_SetLaunchResult(kqx_ok);
        // Static because the endpoint keeps working in these buffers after SetUp returns. They are
        // also large for a stack.
        static char values[65536];
        static char params[65536];
        tQxJsonRpcTemplate tmpl = {Qx_SimControlProtocol_HandleRequest,
                                   Qx_SimControlProtocol_HandleNotification,
                                   Qx_SimControlProtocol_HandleResult,
                                   nullptr,
                                   Capture,
                                   nullptr};
        // Only one size is passed for the two buffers, so they have to stay the same length.
        ep_ = Qx_JsonRpc_Create(&tmpl, &kQxJsonFieldReader, values, params, sizeof(values));
        ASSERT_NE(ep_, nullptr);
    }
    void TearDown() override { Qx_JsonRpc_Destroy(ep_); }

    // The answer is there when this returns, because the endpoint handles the text and calls
    // Capture within the call.
    void Receive(const std::string& text) {
        g_sent.clear();
        Qx_JsonRpc_Receive(ep_, text.c_str(), static_cast<uint32_t>(text.size()));
    }

    // One request; its single answer.
    std::string Request(const std::string& method, const std::string& params) {
        // The id can be the same each time, since a request is answered before the next is made.
        // The params are inserted as raw JSON, so the caller passes a complete object.
        Receive(R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}");
        EXPECT_EQ(1u, g_sent.size()) << method << " " << params;
        // An ASSERT cannot be used in a function that returns a value, so the empty case is
        // handled here to keep a missing answer from indexing an empty vector.
        return g_sent.empty() ? "" : g_sent[0];
    }

    // The build id travels as a string of hex digits; the cases show that case, leading zeros and
    // a 0x prefix do not matter to its value.
    static std::string App(const char* build_id) {
        return std::string(R"({"app":{"uuid":")") + kUuid + R"(","buildID":")" + build_id + R"("}})";
    }

    // Hands the protocol a system message as the server would after taking it from its queue. The
    // payload is passed as raw bytes and its layout depends on the type.
    void Dispatch(uint16_t type, uint16_t subtype, const void* payload, uint32_t length) {
        g_sent.clear();
        Qx_SimControlProtocol_Dispatch(ep_, type, subtype, static_cast<const uint8_t*>(payload), length);
    }

    uint8_t index_ = 0;
    tQxJsonRpcCtx* ep_ = nullptr;
};

TEST_F(SimControlApps, RequestsNameTheInstalledBuild) {
    // -32602 is JSON-RPC's code for invalid params, used for a build id that differs from the
    // installed one. The plain 1 is the protocol's own code for stopping an application that is
    // not in front.
    struct {
        const char* name;
        const char* method;
        const char* build_id;
        uint8_t foreground;      // 0: the test application
        const char* error_code;  // "<absent>": the result is null
        const char* error_message;
    } const cases[] = {
        {"start another build", "app.start", "2b", 127, "-32602",
         "Request to control app with build ID different than installed version"},
        {"stop another build", "app.stop", "0x2B", 0, "-32602",
         "Request to control app with build ID different than installed version"},
        {"start the installed build", "app.start", "2a", 127, "<absent>", ""},
        {"build id written in full", "app.start", "000000000000002A", 127, "<absent>", ""},
        {"stop while another runs in front", "app.stop", "2a", 7, "1", "Request to stop app not currently running"},
        {"stop with nothing in front", "app.stop", "2a", 127, "1", "Request to stop app not currently running"},
        {"stop the foreground application", "app.stop", "2a", 0, "<absent>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 0 in the table is replaced by the real index; 7 and 127 go through unchanged. The row
        // with 7 therefore needs the installed application to have another index.
        FakeLauncher_SetForegroundApp(c.foreground == 0 ? index_ : c.foreground);
        // The fake's counters run on across cases and tests, so only their change is compared.
        const uint32_t launches = FakeLauncher_Launches();
        const uint32_t terminates = FakeLauncher_TerminateRequests();
        std::string answer = Request(c.method, App(c.build_id));
        std::string error = Member(answer, "error");
        // A successful answer has no error member, so both lookups give "<absent>", the value
        // those rows expect.
        EXPECT_EQ(c.error_code, Member(error, "code")) << answer;
        if (error != "<absent>") {
            EXPECT_EQ(c.error_message, Member(error, "message")) << answer;
            // A refused request must not have reached the launcher at all.
            EXPECT_EQ(launches, FakeLauncher_Launches());
            EXPECT_EQ(terminates, FakeLauncher_TerminateRequests());
            continue;
        }
        EXPECT_EQ("null", Member(answer, "result")) << answer;
        if (strcmp(c.method, "app.start") == 0) {
            ASSERT_EQ(launches + 1, FakeLauncher_Launches());
            EXPECT_EQ(index_, FakeLauncher_LastLaunch().app_id);
            EXPECT_EQ(0u, FakeLauncher_LastLaunch().mode);
        } else {
            ASSERT_EQ(terminates + 1, FakeLauncher_TerminateRequests());
            EXPECT_EQ(index_, FakeLauncher_LastTerminatedApp());
        }
    }
}

TEST_F(SimControlApps, StartRefusedByTheLauncherIsAnInternalError) {
    // The build id in the request is right, so the failure can only come from the launcher. -32603
    // is JSON-RPC's internal error.
    FakeLauncher_SetLaunchResult(kqx_not_available);
    EXPECT_EQ("-32603", Member(Member(Request("app.start", App("2a")), "error"), "code"));
}

// With nothing in front the foreground member is left out altogether, not sent as null.
TEST_F(SimControlApps, AppsStatusListsTheInstalledAndTheForegroundApplication) {
    const struct {
        uint8_t foreground;  // 0: the test application
        std::string result;
    } cases[] = {
        {127, std::string(R"({"apps":[)") + kAppRef + "]}"},
        {0, std::string(R"({"apps":[)") + kAppRef + R"(],"foreground":)" + kAppRef + "}"},
    };
    for (const auto& c : cases) {
        FakeLauncher_SetForegroundApp(c.foreground == 0 ? index_ : c.foreground);
        // Sent through Receive because this request has no params member, which Request would add.
        Receive(R"({"jsonrpc":"2.0","id":9,"method":"apps.status"})");
        ASSERT_EQ(1u, g_sent.size());
        EXPECT_EQ(c.result, Member(g_sent[0], "result")) << g_sent[0];
    }
}

// The launcher's records {app id, state, animation, reason}: a start is told,
// and then that application's end; the end of one never told started is not.
TEST_F(SimControlApps, RunStatusTellsStartedAndStopped) {
    // Any index other than the installed application's will do: 2 if that one is 1, otherwise 1.
    const uint32_t other = index_ == 1 ? 2 : 1;
    // The rows are one sequence and their order matters. The first is silent only because no start
    // has been told yet, and the end of another application in the third must not use up the start
    // told in the second. The last, with reason 1, is announced although "stopped" has already
    // gone out.
    const struct {
        const char* name;
        uint32_t record[4];
        const char* status;  // null: nothing is sent
    } cases[] = {
        {"end before any start", {index_, 0, 0, 0}, nullptr},           {"started", {index_, 5, 0, 0}, "started"},
        {"another application ends", {other, 7, 0, 0}, nullptr},        {"stopped", {index_, 0, 0, 0}, "stopped"},
        {"ended by force", {index_, 9, 0, 1}, "terminated_forcefully"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dispatch(kqx_msg_launcher, 101, c.record, sizeof(c.record));
        if (c.status == nullptr) {
            EXPECT_TRUE(g_sent.empty()) << (g_sent.empty() ? "" : g_sent[0]);
            continue;
        }
        ASSERT_EQ(1u, g_sent.size());
        EXPECT_EQ("app.status", Member(g_sent[0], "method"));
        std::string params = Member(g_sent[0], "params");
        EXPECT_EQ(c.status, Member(params, "status")) << params;
        EXPECT_EQ(kAppInfo, Member(params, "app")) << params;
    }
}

// The manager takes exactly one answer per waiting announcement, the system
// application's; an answer from the server too was read by the next
// announcement and ended the process. The server still announces them.
TEST_F(SimControlApps, WaitingAnnouncementsAreLeftToTheSystemApplication) {
    // This is the queue on which the manager waits for answers, so an extra one left here is what
    // the test looks for.
    tQxVosMsgQueueHandle replies = Qxsys_Appmgr_GetReplyQueue();
    uint8_t notice[24] = {};
    for (uint16_t code : {2, 3, 9}) {
        SCOPED_TRACE(code);
        Dispatch(kqx_msg_appmgr, code, notice, sizeof(notice));
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint8_t reply[8];
        // Dispatch has finished by now, so an answer from the server would already be in the queue
        // and this receive would succeed.
        EXPECT_NE(kqx_ok, Qx_Vos_MsgQueueReceive(replies, 0, &type, &subtype, &time, reply, sizeof(reply), nullptr));
    }
}

// The system application's answer lets a removal go on at once, so the
// application may be gone before the server writes its "uninstalled": the
// client still hears of it by UUID. An install of an unknown one is dropped.
TEST_F(SimControlApps, RemovalOfAnApplicationAlreadyGoneIsStillAnnouncedByUuid) {
    const char kGone[] = "0123abcd-0000-4000-8000-00000000dead";
    uint8_t notice[24] = {};
    // The UUID goes in binary form at the start of the notice. It differs from the installed
    // application's, so a lookup finds nothing.
    ASSERT_TRUE(Qx_Uuid_FromString(kGone, notice));
    Dispatch(kqx_msg_appmgr, 3, notice, sizeof(notice));
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_EQ("app.status", Member(g_sent[0], "method"));
    std::string params = Member(g_sent[0], "params");
    EXPECT_EQ("uninstalled", Member(params, "status")) << params;
    // Only the UUID is sent, because the name and build id can no longer be looked up.
    EXPECT_EQ(std::string("{\"uuid\":\"") + kGone + "\"}", Member(params, "app")) << params;
    g_sent.clear();
    Dispatch(kqx_msg_appmgr, 1, notice, sizeof(notice));
    EXPECT_TRUE(g_sent.empty());
}

// A staged file is offered to the client; its result marks the file sent (and
// so gone), an error answer leaves it staged.
TEST_F(SimControlApps, ResultOfAnOfferedFileMarksItSent) {
    Qx_AppFileTransferOutgoing_SetStagedHook(OnStaged);
    const char kSource[] = "/system/cache/outgoing-source";
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_EnsureParentDir(kSource));
    // Written once but staged in both rounds, so staging must leave the source file where it is.
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile(kSource, "report", 6));
    // The error comes first and leaves the file staged; the null result then shows that a success
    // without any content is enough to mark the file sent.
    for (const char* answer : {R"("error":{"code":-32603,"message":"Internal Error"})", R"("result":null)"}) {
        SCOPED_TRACE(answer);
        uint16_t file_id = 0;
        // Cleared so that values from the previous round cannot pass for a hook call in this one.
        g_staged = {};
        ASSERT_EQ(kqx_ok, Qx_AppFileTransferOutgoing_Stage(kSource, "report.txt", index_, &file_id));
        ASSERT_EQ(file_id, g_staged.file_id);
        // Holds in the second round only because the first took its file away again.
        ASSERT_EQ(1u, Qx_AppFileTransferOutgoing_Count());
        char host[1024] = {};
        eQxVfsAccess access;
        // The client opens the file outside the simulator's virtual file system, so the offer must
        // carry the host path.
        ASSERT_EQ(kqx_ok, Qx_Vfs_ResolveHostPath(g_staged.path.c_str(), host, &access));

        // As the server posts it: the notice's address, freed by the notification thread.
        auto* notice = static_cast<tQxSimCtlAppFileNotice*>(calloc(1, sizeof(tQxSimCtlAppFileNotice)));
        notice->app_id = g_staged.app_id;
        notice->file_id = g_staged.file_id;
        snprintf(notice->host_path, sizeof(notice->host_path), "%s", host);
        snprintf(notice->file_name, sizeof(notice->file_name), "%s", g_staged.name.c_str());
        // The payload is the pointer itself, not the structure it points to, hence the address of
        // the variable and the size of a pointer. Ownership passes with it, so the notice must not
        // be touched after this call.
        Dispatch(kqx_msg_appcomm, 0xFFFF, &notice, sizeof(notice));
        ASSERT_EQ(1u, g_sent.size());
        EXPECT_EQ("appcomm.file", Member(g_sent[0], "method"));
        std::string params = Member(g_sent[0], "params");
        EXPECT_EQ(kAppRef, Member(params, "app"));
        EXPECT_EQ(host, Member(params, "path"));
        EXPECT_EQ("report.txt", Member(params, "filename"));
        // The server chooses this id and matches the client's answer by it. It is put back without
        // quotes, as a number.
        std::string id = Member(g_sent[0], "id");

        Receive(std::string(R"({"jsonrpc":"2.0",)") + answer + R"(,"id":)" + id + "}");
        // A response is not itself answered.
        EXPECT_TRUE(g_sent.empty());
        if (strstr(answer, "error") != nullptr) {
            EXPECT_EQ(1u, Qx_AppFileTransferOutgoing_Count());
            // Taken away for the next round.
            ASSERT_EQ(kqx_ok, Qx_AppFileTransferOutgoing_NotifyApp(file_id, kqx_appft_out_removed));
        } else {
            EXPECT_EQ(0u, Qx_AppFileTransferOutgoing_Count());
        }
    }
    // The hook is shared by the process and would otherwise go on recording files staged by later
    // tests.
    Qx_AppFileTransferOutgoing_SetStagedHook(nullptr);
}

}  // namespace
