// What an install costs: a 10 MiB package of 200 deflated files taken through
// validation, the table, the asset installer with its digests and the commit,
// and a partial update that replaces 500 files of an installed application.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/qx_bench_inflate.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr char kUuid[] = "0123abcd-0000-4000-8000-0000000be4c8";
constexpr uint32_t kBigFiles = 200;
constexpr uint32_t kBigFileSize = 52000;  // 200 of them stay under the 10 MiB limit
constexpr uint32_t kPartialFiles = 500;
constexpr uint32_t kPartialFileSize = 2048;

// The installer refuses an application whose "main" names no file it holds;
// the manifest is a file every package holds.
std::string prv_manifest(uint64_t build) {
    return std::string("{\"uuid\": \"") + kUuid + "\", \"name\": \"Bench\", \"buildId\": \"" + std::to_string(build) +
           "\", \"main\": \"manifest.json\", \"apiVersion\": \"1.0.0\", \"appType\": \"app\"}";
}

void prv_setup() {
    static bool ready = false;
    if (ready) {
        return;
    }
    QxTestQuietStdout quiet;
    QxTestPkgEnv_Init();
    QxTestPkgEnv_StartAppmgr();
    ready = true;
}

void BM_Install10MiB200DeflatedFiles(benchmark::State& state) {
    prv_setup();
    const std::string path = "/system/cache/bench_install.zip";
    std::vector<QxTestZipMember> members = {{"manifest.json", prv_manifest(1)}};
    for (uint32_t i = 0; i < kBigFiles; ++i) {
        members.push_back({"res/file_" + std::to_string(i) + ".js", QxTestZip_Text(kBigFileSize, i)});
    }
    QxTestZip_WriteVirtual(path, QxTestZip_Build(members));
    std::vector<std::string> deflated;
    for (size_t i = 1; i < members.size(); ++i) {
        deflated.push_back(QxTestZip_Deflate(members[i].data));
    }
    QxTestQuietStdout quiet;
    // The machine's speed drifts from one second to the next (other work, the
    // core the thread lands on), so each install is paired with a raw pass over
    // the same bytes taken just before it, and the figures are medians over
    // the pairs: a slow stretch slows both sides of its pair alike.
    std::vector<unsigned char> raw_out(kBigFileSize);
    std::vector<double> install_s;
    std::vector<double> raw_s;
    std::vector<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        const double raw = QxBench_RawInflatePass(deflated, &raw_out);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (QxTestPkgEnv_Install(path) != kqx_ok) {
            state.SkipWithError("install failed");
            break;
        }
        const double install = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        install_s.push_back(install);
        raw_s.push_back(raw);
        ratios.push_back(raw / install);
        Qxsys_Appmgr_RemoveApp(QxTestPkgEnv_IndexOf(kUuid));
        state.ResumeTiming();
    }
    if (install_s.empty()) {
        return;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const double bytes = static_cast<double>(kBigFiles) * kBigFileSize;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigFiles * kBigFileSize);
    // The goal is a ratio to raw inflate of the same bytes, measured in the same run.
    state.counters["install_MBps"] = bytes / median(install_s) / 1e6;
    state.counters["raw_inflate_MBps"] = bytes / median(raw_s) / 1e6;
    state.counters["install_per_raw"] = median(ratios);
}
BENCHMARK(BM_Install10MiB200DeflatedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartialUpdate500Files(benchmark::State& state) {
    prv_setup();
    uint64_t build = 100;
    std::vector<QxTestZipMember> base = {{"manifest.json", prv_manifest(build)}};
    for (uint32_t i = 0; i < 2 * kPartialFiles; ++i) {
        base.push_back({"views/v_" + std::to_string(i) + ".xml", QxTestZip_Text(kPartialFileSize, i)});
    }
    base.push_back({"spare.txt", "spare"});
    QxTestZip_WriteVirtual("/system/cache/bench_base.zip", QxTestZip_Build(base));
    QxTestQuietStdout quiet;
    if (QxTestPkgEnv_Install("/system/cache/bench_base.zip") != kqx_ok) {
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
            update.push_back({"views/v_" + std::to_string(i) + ".xml", QxTestZip_Text(kPartialFileSize, i + build)});
        }
        QxTestZip_WriteVirtual("/system/cache/bench_partial.zip", QxTestZip_Build(update));
        state.ResumeTiming();
        if (QxTestPkgEnv_Install("/system/cache/bench_partial.zip") != kqx_ok) {
            state.SkipWithError("partial update failed");
            break;
        }
    }
    Qxsys_Appmgr_RemoveApp(QxTestPkgEnv_IndexOf(kUuid));
}
BENCHMARK(BM_PartialUpdate500Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
