// What opening a package costs: walking the directory of a package with 200
// deflated members and reading every one of them, and how fast one large
// member inflates through the fixed decompression pool.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <string>
#include <vector>
#include <algorithm>

#include "bench/qx_bench_folder.h"
#include "bench/qx_bench_inflate.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_zip.h"

namespace {

// Writes both packages on the first call only. The library may call a benchmark function several
// times, and a filter may leave out either one, so each calls this itself. The returned path is
// static and stays valid.
const char* prv_setup() {
    static bool ready = false;
    static const char kMany[] = "/system/cache/bench_many.zip";
    if (!ready) {
        Qx_Vos_SetDefaultProcessId(112);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        // The manifest is a member as well, which is why the walk expects 201 files and not 200.
        std::vector<QxTestZipMember> members = {{"manifest.json", R"({"name":"Bench","uuid":"0"})"}};
        for (uint32_t i = 0; i < 200; ++i) {
            members.push_back({"assets/file_" + std::to_string(i) + ".js", QxTestZip_Text(4096, i)});
        }
        QxTestZip_WriteVirtual(kMany, QxTestZip_Build(members));
        QxTestZip_WriteVirtual("/system/cache/bench_big.zip",
                               QxTestZip_Build({{"big.bin", QxTestZip_Text(8 << 20, 7)}}));
        ready = true;
    }
    return kMany;
}

void BM_OpenAndWalk200DeflatedMembers(benchmark::State& state) {
    const char* path = prv_setup();
    // Each member is read whole in one call, so this must hold the largest one; the generated
    // scripts ask for 4,096 bytes.
    std::vector<char> buffer(8192);
    for (auto _ : state) {
        tQxAppBundle bundle;
        std::memset(&bundle, 0, sizeof(bundle));
        if (Qx_AppBundle_Open(path, &bundle) != kqx_ok) {
            state.SkipWithError("open failed");
            break;
        }
        char name[QX_APP_BUNDLE_NAME_SIZE];
        Qx_AppBundle_GetName(&bundle, name);
        Qx_AppBundle_RewindFiles(&bundle);
        tQxAppBundleFileInfo info;
        uint32_t files = 0;
        while (Qx_AppBundle_NextFile(&bundle, &info)) {
            if (Qx_AppBundle_ReadFile(&bundle, &info, 0, info.size, buffer.data()) == kqx_ok) {
                ++files;
            }
        }
        Qx_AppBundle_EndFiles(&bundle);
        Qx_AppBundle_Close(&bundle);
        // Checked after the bundle is closed, so leaving the loop here leaves nothing open.
        if (files != 201) {
            state.SkipWithError("a member failed to read");
            break;
        }
    }
}
BENCHMARK(BM_OpenAndWalk200DeflatedMembers)->Unit(benchmark::kMillisecond);

void BM_InflateThroughput(benchmark::State& state) {
    prv_setup();
    std::vector<char> buffer(64 << 10);
    uint64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        // A clock of its own, since the reader's rate is needed as a number below to compare with
        // the raw one. It spans opening and closing as well as reading.
        const auto start = std::chrono::steady_clock::now();
        tQxAppBundle bundle;
        std::memset(&bundle, 0, sizeof(bundle));
        if (Qx_AppBundle_Open("/system/cache/bench_big.zip", &bundle) != kqx_ok) {
            state.SkipWithError("open failed");
            break;
        }
        Qx_AppBundle_RewindFiles(&bundle);
        tQxAppBundleFileInfo info;
        // The package has a single member, so one step reaches it and no loop is needed.
        Qx_AppBundle_NextFile(&bundle, &info);
        for (uint32_t at = 0; at < info.size;) {
            // The last piece is cut to what remains. An 8 MiB member takes 128 reads of 64 KiB.
            const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(buffer.size()), info.size - at);
            if (Qx_AppBundle_ReadFile(&bundle, &info, at, n, buffer.data()) != kqx_ok) {
                state.SkipWithError("read failed");
                break;
            }
            at += n;
        }
        bytes += info.size;
        Qx_AppBundle_EndFiles(&bundle);
        Qx_AppBundle_Close(&bundle);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // Same arguments as in prv_setup, so that the baseline inflates the same text; this runs after
    // the timed loop.
    const std::string big = QxTestZip_Text(8 << 20, 7);
    const double raw = QxBench_RawInflateMBps({QxTestZip_Deflate(big)}, big.size());
    // Millions of bytes per second, the unit of the raw figure. Ten passes of 8,388,608 bytes in
    // 0.5 s give about 168; against a raw 400 the ratio is 0.42. Both divisions yield 0 when their
    // divisor is not positive.
    const double reader = seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0;
    state.counters["reader_MBps"] = reader;
    state.counters["raw_inflate_MBps"] = raw;
    state.counters["reader_per_raw"] = raw > 0 ? reader / raw : 0;
}
BENCHMARK(BM_InflateThroughput)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The file-system root is the working folder: keep the packages out of the tree.
    std::string dir;
    // Must come before the benchmarks run, because prv_setup starts the file system and writes the
    // packages on first use.
    if (!QxBench_EnterTempFolder("qx_app_bundle_bench", &dir)) {
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // With the error code argument a failed removal does not throw, and the exit status stays 0.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
