// How long a fling costs on a 50-tile list: the release works out the snapped
// distance over the laid-out tiles, then every 10 ms tick evaluates the spring.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_scroll.h"

namespace {

std::vector<tQxTileSpan> prv_tiles() {
    std::vector<tQxTileSpan> spans(50);
    int32_t y = -4000;
    for (size_t i = 0; i < spans.size(); ++i) {
        spans[i] = {y, 96 + static_cast<int32_t>(i % 3) * 8, i % 7 != 3};
        y += spans[i].height;
    }
    return spans;
}

void BM_TileListFlingRelease50(benchmark::State& state) {
    std::vector<tQxTileSpan> spans = prv_tiles();
    int32_t v = 200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TileListFling_Distance(TileListFling_Velocity(v, 3000), true, spans.data(),
                                                        static_cast<uint32_t>(spans.size()), 4, 4));
        v = v > 8000 ? 200 : v + 37;
    }
}
BENCHMARK(BM_TileListFlingRelease50)->Unit(benchmark::kMicrosecond);

void BM_TileListFlingTick(benchmark::State& state) {
    int64_t now = 1000;
    int32_t d = 0, vel = 0;
    for (auto _ : state) {
        TileListSpring_Eval(-940, 2000, 1000, now, &d, &vel);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(vel);
        now = now > 3000 ? 1000 : now + 10;
    }
}
BENCHMARK(BM_TileListFlingTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_tile_list_bench", &dir)) return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
