// What a view pays for its images: a full-display PNG or JPEG decoded into a
// cache slot, and the open and close every draw of an already loaded image makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/galem/tests/test_images.h"
#include "source/pelu/libpelu/cache/create_cache.h"

namespace {

// Compares loading an image with reopening one that is already loaded, through a single cache
// shared by all the benchmarks. main writes a generated PNG and JPEG into the simulated file
// system, then creates the context and the cache, and deletes them in reverse order after the run.
// The decode benchmarks invalidate their path before every open, while the open and close
// benchmark loads the image once ahead of its loop.
constexpr int32_t kSide = 336;

tQxGuiVimoCtx s_host = {};
PELUglueContext* s_ctx = nullptr;
PELUcache* s_cache = nullptr;

// The fixtures are written with host file calls, so their simulated paths must be resolved first.
// This needs Qx_Vfs_Init to have run.
std::string prv_host_path(const char* path) {
    char host[kQxVfsHostPathMax] = {};
    Qx_Vfs_ResolveHostPath(path, host, nullptr);
    return host;
}

// A photo-like gradient with some texture, so neither codec sees flat colour.
std::vector<uint8_t> prv_pixels(int32_t channels) {
    std::vector<uint8_t> px(static_cast<size_t>(kSide) * kSide * channels);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * kSide + x) * channels];
            // Stays below 255: the last column gives 335 * 255 / 336 = 254.
            p[0] = static_cast<uint8_t>(x * 255 / kSide);
            p[1] = static_cast<uint8_t>(y * 255 / kSide);
            // Wraps at 256, which makes the texture: x = 40, y = 0 gives 280, stored as 24.
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
            if (channels == 4) {
                // Alpha stays between 192 and 255; x = 5, y = 3 gives 255 - 6 = 249.
                p[3] = static_cast<uint8_t>(255 - ((x ^ y) & 0x3F));
            }
        }
    }
    return px;
}

void prv_decode(benchmark::State& state, const char* path) {
    for (auto _ : state) {
        // Without this, later iterations would find the image loaded and time no decoding. The
        // call itself is part of the measured time.
        invalidate_cache_file(s_cache, path);
        PELUcacheSlot* slot = open_cache_file(s_cache, path, 2);
        if (slot == nullptr) {
            state.SkipWithError("the image did not load");
            return;
        }
        close_cache_file(s_cache, slot);
    }
}

void BM_DecodePng336(benchmark::State& state) { prv_decode(state, "/private/data/bench/photo.png"); }
BENCHMARK(BM_DecodePng336)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg336(benchmark::State& state) { prv_decode(state, "/private/data/bench/photo.jpg"); }
BENCHMARK(BM_DecodeJpeg336)->Unit(benchmark::kMillisecond);

void BM_OpenCloseLoadedSlot(benchmark::State& state) {
    const char* path = "/private/data/bench/photo.png";
    PELUcacheSlot* slot = open_cache_file(s_cache, path, 2);
    if (slot == nullptr) {
        state.SkipWithError("the image did not load");
        return;
    }
    // Closed before the loop, so the benchmark holds no slot when a timed open begins.
    close_cache_file(s_cache, slot);
    for (auto _ : state) {
        PELUcacheSlot* again = open_cache_file(s_cache, path, 2);
        close_cache_file(s_cache, again);
        benchmark::DoNotOptimize(again);
    }
}
BENCHMARK(BM_OpenCloseLoadedSlot)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    // The file-system root is the working folder: keep it out of the tree.
    std::string dir;
    if (!QxBench_EnterTempFolder("pelu_cache_bench", &dir)) {
        return 2;
    }
    Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0);
    tTestJpeg jpeg;
    jpeg.width = kSide;
    jpeg.height = kSide;
    jpeg.quality = 90;
    jpeg.pixels = prv_pixels(3);
    // The second image is not tried if the first fails. Both must exist before the benchmarks open
    // them.
    if (!TestImage_WriteHostFile(prv_host_path("/private/data/bench/photo.png"),
                                 TestImage_RgbaPng(kSide, kSide, prv_pixels(4))) ||
        !TestImage_WriteHostFile(prv_host_path("/private/data/bench/photo.jpg"), TestImage_Jpeg(jpeg))) {
        perror("pelu_cache_bench: fixtures");
        return 2;
    }
    s_ctx = glueCreateContext(&s_host);
    s_cache = create_cache(s_ctx);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete_cache(s_cache);
    glueDeleteContext(s_ctx);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
