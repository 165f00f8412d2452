// What an upload over the bridge costs on the device side: each host message (a
// JSON-RPC "io.write" of at most 8192 bytes with base64 data) parsed by the
// endpoint, decoded and written to the staging file, then the finalize with the
// install job and its answer. The websocket itself is measured by its own bench.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_devbridge_install.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr char kUuid[] = "0123abcd-0000-4000-8000-0000000b71d6";
constexpr size_t kChunk = 6000;  // raw bytes per message: 8000 base64 characters plus the envelope
constexpr uint32_t kFiles = 64;
constexpr uint32_t kFileSize = 32768;

std::string prv_noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

std::string g_last;
void prv_capture(tQxJsonRpcCtx*, const char* message, uint32_t length, void*) { g_last.assign(message, length); }

int32_t prv_dispatch(tQxJsonRpcCtx* ep, const char* id, const char* method, const char* params, uint32_t length,
                     void* user) {
    bool handled = false;
    return Qx_DeveloperBridgeProtocol_HandleInstallRequest(ep, id, method, params, length, user, &handled);
}

struct tPrvHost {
    tQxDevBridgeContext ctx = {1, Qx_Json_ReadField, QX_DEVBRIDGE_FLAG_INITIALIZED};
    char value[QX_DEVBRIDGE_BUFFER_SIZE] = {};
    char params[QX_DEVBRIDGE_BUFFER_SIZE] = {};
    tQxJsonRpcCtx* ep = nullptr;
    tQxVosMsgQueueHandle queue = 0;

    void send(const std::string& text) { Qx_JsonRpc_Receive(ep, text.c_str(), static_cast<uint32_t>(text.size())); }
};

tPrvHost* prv_host() {
    static tPrvHost* host = nullptr;
    if (host != nullptr) {
        return host;
    }
    QxTestQuietStdout quiet;
    QxTestPkgEnv_Init();
    QxTestPkgEnv_StartAppmgr();
    host = new tPrvHost();
    host->queue = Qx_Vos_MsgQueueCreate("DBridge", QX_DEVBRIDGE_QUEUE_DEPTH, QX_DEVBRIDGE_MSG_SIZE);
    tQxJsonRpcTemplate tmpl = {prv_dispatch, nullptr, nullptr, nullptr, prv_capture, &host->ctx};
    host->ep = Qx_JsonRpc_Create(&tmpl, &host->ctx.reader, host->value, host->params, sizeof(host->value));
    return host;
}

// The host's messages for one upload of bytes on stream 0.
std::vector<std::string> prv_messages(const std::string& bytes) {
    std::vector<std::string> messages;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        messages.push_back(R"({"jsonrpc":"2.0","method":"io.write","params":{"stream":0,"encoding":"base64","data":")" +
                           QxTestPkgEnv_Base64(bytes.substr(at, kChunk)) + R"("},"id":3})");
    }
    return messages;
}

void BM_UploadAndInstall2MiBOverInstallStream(benchmark::State& state) {
    tPrvHost* host = prv_host();
    std::vector<QxTestZipMember> members = {
        {"manifest.json", std::string("{\"uuid\": \"") + kUuid +
                              "\", \"name\": \"Bench\", \"buildId\": \"1\", \"apiVersion\": \"1.0.0\", "
                              "\"appType\": \"app\"}"}};
    for (uint32_t i = 0; i < kFiles; ++i) {
        members.push_back({"res/f" + std::to_string(i) + ".bin", prv_noise(kFileSize, i), false});
    }
    const std::string bytes = QxTestZip_Build(members);
    const std::vector<std::string> messages = prv_messages(bytes);
    uint8_t uuid[QX_UUID_SIZE];
    Qx_Uuid_FromString(kUuid, uuid);
    QxTestQuietStdout quiet;
    for (auto _ : state) {
        host->send(
            R"({"jsonrpc":"2.0","method":"app.install.stream.begin","params":{"componentBundle":"app"},"id":1})");
        for (const std::string& m : messages) {
            host->send(m);
        }
        host->send(R"({"jsonrpc":"2.0","method":"app.install.stream.finalize","params":{"stream":0},"id":4})");
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        uint8_t payload[QX_DEVBRIDGE_MSG_SIZE] = {};
        tQxDevBridgeInstallJob* job = nullptr;
        if (Qx_Vos_MsgQueueReceive(host->queue, 0, &type, &subtype, &time, payload, sizeof(payload), &length) !=
            kqx_ok) {
            state.SkipWithError("no install result");
            break;
        }
        memcpy(&job, payload, sizeof(job));
        Qx_DeveloperBridgeProtocol_SendInstallResult(&host->ctx, host->ep, job);
        if (g_last.find("\"installType\":\"full\"") == std::string::npos) {
            state.SkipWithError("install failed");
            break;
        }
        state.PauseTiming();
        uint8_t index = QXAPPID_INVALID;
        Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index);
        Qxsys_Appmgr_RemoveApp(index);
        Qx_DeveloperBridgeProtocol_DropStreams();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["messages"] = static_cast<double>(messages.size());
}
BENCHMARK(BM_UploadAndInstall2MiBOverInstallStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
