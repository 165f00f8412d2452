// What styles cost: 2,000 elements parsed under 100 styles of type, class, id
// and descendant selectors, against the same elements without styles.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/qx_bench_svgml.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"

namespace {

// Counts the g and rect elements only, not the root or the style elements.
constexpr int kElements = 2000;
constexpr int kStyles = 100;

tQxGuiVimoCtx s_host = {};
PELUglueContext* s_ctx = nullptr;

std::string prv_styles() {
    std::string m;
    for (int i = 0; i < kStyles; i++) {
        std::string n = std::to_string(i % 25);
        // Since 4 and 25 share no factor, the 100 pairs of selector and number are all different:
        // 0, 25, 50 and 75 give rect.c0, g rect.k0, #r0 and g > circle.c0. No circle is generated,
        // so the last kind matches nothing.
        const char* selector[] = {"rect.c", "g rect.k", "#r", "g > circle.c"};
        m += "<style selector=\"" + std::string(selector[i % 4]) + n + "\" opacity=\"0.5\" fill=\"blue\"/>\n";
    }
    return m;
}

std::string prv_elements() {
    std::string m;
    for (int i = 0; i < kElements / 2; i++) {
        std::string n = std::to_string(i % 25);
        // Each pass adds two elements, hence half of kElements. Rect 30 has id r30 and classes c5
        // and k5: it fits rect.c5 and g rect.k5, but no id selector, as those end at r24.
        m += "<g class=\"k" + n + "\"><rect id=\"r" + std::to_string(i) + "\" class=\"c" + n + " k" + n + "\"/></g>\n";
    }
    return m;
}

void prv_parse(benchmark::State& state, const std::string& markup) {
    for (auto _ : state) {
        PELUview* v = create_svgml(s_ctx, "bench.view", 336, 336, 0, 0, 0, 0, nullptr);
        create_parser(v);
        parse_svgml_buffer(v, static_cast<int32_t>(markup.size()), markup.data());
        parse_svgml_finish(v);
        delete_parser(v);
        // Copied out before the view is deleted, so one delete serves both outcomes.
        bool bad = v->data->error != 0;
        delete_svgml(v);
        if (bad) {
            state.SkipWithError("the generated view has errors");
            return;
        }
    }
    state.counters["elements"] = kElements;
}

void BM_ParseWithStyles(benchmark::State& state) {
    // The markup is built before the timed loop starts, and the styles precede the elements they
    // apply to.
    prv_parse(state, "<svg id=\"main\">\n" + prv_styles() + prv_elements() + "</svg>\n");
}
BENCHMARK(BM_ParseWithStyles)->Unit(benchmark::kMillisecond);

void BM_ParseWithoutStyles(benchmark::State& state) {
    prv_parse(state, "<svg id=\"main\">\n" + prv_elements() + "</svg>\n");
}
BENCHMARK(BM_ParseWithoutStyles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunSvgml("pelu_svgml_style_bench", argc, argv, &s_host, &s_ctx); }
