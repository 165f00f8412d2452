// Graph canvas drawing figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/qx_bench_main.h"
#include "source/pelu/libpelu/event/graph_canvas.h"

namespace {

// Times graph drawing directly on a PELUgraphContext, without a view: full redraws of a fixed
// 200-point wave, and a short segment added per iteration. Both benchmarks set mode, flags,
// colours and line width before reload_graph_context sizes the graph, and free the context at the
// end.
std::vector<float> prv_wave(int n) {
    std::vector<float> p;
    for (int i = 0; i < n; ++i) {
        float x = static_cast<float>(i) / static_cast<float>(n - 1);
        p.push_back(x);
        p.push_back(0.5f + 0.4f * std::sin(x * 12.0f));
    }
    return p;
}

void BM_StaticRedraw336x150(benchmark::State& state) {
    PELUgraphContext g{};
    parse_graph_mode(&g, 111153);  // RGBA, 1 px soft edge, static, cubic every 10 px
    g.flags |= PELU_GRAPH_LINE | PELU_GRAPH_SOLID_BACKGROUND;
    g.line_colour = 0xFF20C0FFu;
    g.background1_or_last_y = 0x80204060u;
    g.line_width = 4;
    reload_graph_context(&g, 336, 150);
    std::vector<float> p = prv_wave(200);
    // The length is the number of floats times 4: 200 points are 400 floats, so 1600.
    set_graph_points(&g, p.data(), static_cast<int64_t>(p.size()) * 4);
    for (auto _ : state) {
        redraw_graph(&g, 1000, nullptr);
        benchmark::DoNotOptimize(g.data->pixels[0]);
    }
    free_graph_context(&g);
}
BENCHMARK(BM_StaticRedraw336x150)->Unit(benchmark::kMillisecond);

void BM_ContinuousAppend(benchmark::State& state) {
    PELUgraphContext g{};
    parse_graph_mode(&g, 333131);  // RGBA, continuous, erase 24 %, fade 24 % of it
    g.flags |= PELU_GRAPH_LINE;
    g.line_colour = 0xFF20C0FFu;
    g.line_width = 3;
    reload_graph_context(&g, 336, 150);
    float x = 0.0f;
    for (auto _ : state) {
        float next = x + 0.01f;
        // Wraps at the right edge, so 0.995 is followed by about 0.005 and next is then smaller
        // than x.
        if (next >= 1.0f) next -= 1.0f;
        float seg[] = {x, 0.5f, next, 0.5f + 0.3f * std::sin(next * 20.0f)};
        // Runs before the drawing, so that the new segment is not erased by its own step.
        erase_graph_ahead(&g, x, next);
        draw_graph_polyline(&g, seg, 2, nullptr, true, -1.0f, 0.0f);
        x = next;
    }
    free_graph_context(&g);
}
BENCHMARK(BM_ContinuousAppend)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("pelu_graph_bench", argc, argv); }
