// What an install costs: a 10 MiB package of 200 deflated files taken through
// validation, the table, the asset installer with its digests and the commit,
// and a partial update that replaces 500 files of an installed application.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr char kUuid[] = "0123abcd-0000-4000-8000-0000000be4c8";
constexpr uint32_t kBigFiles = 200;
constexpr uint32_t kBigFileSize = 52000;  // 200 of them stay under the 10 MiB limit
constexpr uint32_t kPartialFiles = 500;
constexpr uint32_t kPartialFileSize = 2048;

std::string prv_text(size_t n, uint32_t seed) {
    std::string s;
    s.reserve(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>(" etaoinshrdlu{}();\n"[(x >> 16) % 19]);
    }
    return s;
}

std::string prv_manifest(uint64_t build) {
    return std::string("{\"uuid\": \"") + kUuid + "\", \"name\": \"Bench\", \"buildId\": \"" + std::to_string(build) +
           "\", \"apiVersion\": \"1.0.0\", \"appType\": \"app\"}";
}

// The install's progress lines and log go to a sink while it is timed.
struct tPrvQuiet {
    int saved = -1;
    tPrvQuiet() {
        fflush(stdout);
        saved = dup(1);
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, 1);
        close(sink);
    }
    ~tPrvQuiet() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

void prv_setup() {
    static bool ready = false;
    if (ready) {
        return;
    }
    tPrvQuiet quiet;
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_Vos_Init(nullptr);
    Qx_Kv_Init();
    Qxsys_PkgMgr_Init();
    Qxsys_PkgMgr_InitResults();
    Qxsys_Appmgr_Startup();
    ready = true;
}

eQxStatus prv_install(const std::string& path) {
    tQxAppBundle bundle;
    std::memset(&bundle, 0, sizeof(bundle));
    eQxStatus status = Qx_AppBundle_Open(path.c_str(), &bundle);
    if (status != kqx_ok) {
        return status;
    }
    Qxsys_PkgMgr_Lock();
    status = Qxsys_PkgMgr_InstallBundle(&bundle, &qxsys_pkg_mgr_app_steps, QXSYS_PKG_CLIENT_NONE);
    Qxsys_PkgMgr_Unlock();
    Qx_AppBundle_Close(&bundle);
    return status;
}

uint8_t prv_index() {
    uint8_t uuid[QX_UUID_SIZE];
    Qx_Uuid_FromString(kUuid, uuid);
    uint8_t index = QXAPPID_INVALID;
    Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index);
    return index;
}

void BM_Install10MiB200DeflatedFiles(benchmark::State& state) {
    prv_setup();
    const std::string path = "/system/cache/bench_install.zip";
    std::vector<QxTestZipMember> members = {{"manifest.json", prv_manifest(1)}};
    for (uint32_t i = 0; i < kBigFiles; ++i) {
        members.push_back({"res/file_" + std::to_string(i) + ".js", prv_text(kBigFileSize, i)});
    }
    QxTestZip_WriteVirtual(path, QxTestZip_Build(members));
    tPrvQuiet quiet;
    for (auto _ : state) {
        if (prv_install(path) != kqx_ok) {
            state.SkipWithError("install failed");
            break;
        }
        state.PauseTiming();
        Qxsys_Appmgr_RemoveApp(prv_index());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigFiles * kBigFileSize);
}
BENCHMARK(BM_Install10MiB200DeflatedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartialUpdate500Files(benchmark::State& state) {
    prv_setup();
    uint64_t build = 100;
    std::vector<QxTestZipMember> base = {{"manifest.json", prv_manifest(build)}};
    for (uint32_t i = 0; i < 2 * kPartialFiles; ++i) {
        base.push_back({"views/v_" + std::to_string(i) + ".xml", prv_text(kPartialFileSize, i)});
    }
    base.push_back({"spare.txt", "spare"});
    QxTestZip_WriteVirtual("/system/cache/bench_base.zip", QxTestZip_Build(base));
    tPrvQuiet quiet;
    if (prv_install("/system/cache/bench_base.zip") != kqx_ok) {
        state.SkipWithError("base install failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each update replaces half the views, and deletes one file and carries it back.
        std::vector<QxTestZipMember> update = {{"manifest.json", prv_manifest(++build)},
                                               {".partial.json", R"({"delete": ["spare.txt"]})"},
                                               {"spare.txt", "spare"}};
        for (uint32_t i = 0; i + 2 < kPartialFiles; ++i) {  // with manifest.json and spare.txt: 500
            update.push_back({"views/v_" + std::to_string(i) + ".xml", prv_text(kPartialFileSize, i + build)});
        }
        QxTestZip_WriteVirtual("/system/cache/bench_partial.zip", QxTestZip_Build(update));
        state.ResumeTiming();
        if (prv_install("/system/cache/bench_partial.zip") != kqx_ok) {
            state.SkipWithError("partial update failed");
            break;
        }
    }
    Qxsys_Appmgr_RemoveApp(prv_index());
}
BENCHMARK(BM_PartialUpdate500Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
