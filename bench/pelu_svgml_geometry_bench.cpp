// What a layout query costs: the position and size of the deepest element of a
// 1,000-element view, whose walk passes 100 nested containers and groups with
// eight flowing siblings at each level; and the content bounds of the root.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/qx_bench_svgml.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

constexpr int kLevels = 100;  // each an svg, eight rects and a g: 1,000 elements and the root

tQxGuiVimoCtx s_host = {};
PELUglueContext* s_ctx = nullptr;

std::string prv_markup() {
    std::string open, close;
    for (int i = 0; i < kLevels; i++) {
        open += "<svg x=\"1\" y=\"1\" width=\"99%\">";
        for (int k = 0; k < 8; k++) {
            std::string id = i == kLevels - 1 && k == 7 ? " id=\"deepest\"" : "";
            open += "<rect" + id + " x=\"$\" width=\"2\" height=\"1\"/>";
        }
        open += "<g transform=\"translate(1, 0)\">";
        close = "</g></svg>" + close;
    }
    return "<svg id=\"main\">" + open + close + "</svg>";
}

PELUview* prv_view() {
    std::string markup = prv_markup();
    PELUview* v = create_svgml(s_ctx, "bench.view", 336, 336, 0, 0, 0, 0, nullptr);
    create_parser(v);
    parse_svgml_buffer(v, static_cast<int32_t>(markup.size()), markup.data());
    parse_svgml_finish(v);
    delete_parser(v);
    return v;
}

void BM_DeepestElementPosition(benchmark::State& state) {
    PELUview* v = prv_view();
    PELUelementOffset deepest = find_relative_svgml_elem(v, 0, 0, PELU_FIND_FOLLOWING, 0, "deepest");
    if (v->data->error != 0 || deepest == PELUundefined) {
        state.SkipWithError("the generated view has errors");
        delete_svgml(v);
        return;
    }
    int32_t x = 0, y = 0, w = 0, h = 0;
    for (auto _ : state) {
        get_elem_position_and_size(v, deepest, &x, &y, &w, &h);
        benchmark::DoNotOptimize(x);
    }
    state.counters["x"] = x;
    state.counters["width"] = w;
    delete_svgml(v);
}
BENCHMARK(BM_DeepestElementPosition)->Unit(benchmark::kMicrosecond);

void BM_RootContentBounds(benchmark::State& state) {
    PELUview* v = prv_view();
    int32_t x = 0, y = 0, w = 0, h = 0;
    for (auto _ : state) {
        get_content_position_and_size(v, v->start, &x, &y, &w, &h, 0, nullptr, 0);
        benchmark::DoNotOptimize(w);
    }
    state.counters["width"] = w;
    delete_svgml(v);
}
BENCHMARK(BM_RootContentBounds)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunSvgml("pelu_svgml_geometry_bench", argc, argv, &s_host, &s_ctx); }
