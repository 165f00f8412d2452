// What a view costs to read: the parser alone over a generated 200 KB view, a
// load that parses it (and writes its compiled image), and a load that reads
// the compiled image instead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

namespace {

// Virtual path shared by the set-up and the loads: main resolves it to a host file and writes the
// markup there before a benchmark runs.
constexpr const char* kPath = "/mnt/assets/bench/big.view";

tQxGuiVimoCtx s_host = {};
PELUglueContext* s_ctx = nullptr;
std::string s_markup;

// Rows of a list screen: a group with a background, an icon and two texts.
std::string prv_markup(size_t bytes) {
    std::string m = "<svg id=\"main\" width=\"100%\" height=\"100%\">\n";
    // The size is tested between whole rows, so the result passes the target by at most one row
    // plus the closing tag. Row 12 gets the ids row12, bg12, icon12 and title12, so no id repeats,
    // while y wraps: row 301 is drawn at y 1.
    for (int i = 0; m.size() < bytes; i++) {
        std::string n = std::to_string(i);
        m += "  <g id=\"row" + n +
             "\" opacity=\"0.9\">\n"
             "    <rect id=\"bg" +
             n + "\" x=\"0\" y=\"" + std::to_string(i % 300) +
             "\" width=\"100%\" height=\"48\" fill=\"#202020\" rx=\"8\"/>\n"
             "    <!-- row " +
             n +
             " -->\n"
             "    <circle id=\"icon" +
             n +
             "\" cx=\"24\" cy=\"24\" r=\"16\" fill=\"blue\"/>\n"
             "    <text id=\"title" +
             n + "\" x=\"48\" y=\"20\" font-size=\"18\">Item " + n +
             " &amp; more</text>\n"
             "  </g>\n";
    }
    return m + "</svg>\n";
}

void BM_ParseMarkup(benchmark::State& state) {
    for (auto _ : state) {
        PELUview* v = create_svgml(s_ctx, "bench.view", 336, 336, 0, 0, 0, 0, nullptr);
        create_parser(v);
        // The whole markup goes in as one buffer, between create_parser and parse_svgml_finish.
        // View creation and deletion are inside the timed loop too.
        parse_svgml_buffer(v, static_cast<int32_t>(s_markup.size()), s_markup.data());
        parse_svgml_finish(v);
        delete_parser(v);
        // The error lives in the view's data, so it can still be read after the parser is gone,
        // but must be read before delete_svgml.
        if (v->data->error != 0) {
            state.SkipWithError("the generated view has errors");
            delete_svgml(v);
            return;
        }
        delete_svgml(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s_markup.size()));
}
BENCHMARK(BM_ParseMarkup)->Unit(benchmark::kMillisecond);

void prv_load(benchmark::State& state, bool cached) {
    // Both load benchmarks share one context, so the flag is set explicitly to 0 or 1 and a run
    // does not depend on which one came before.
    glueSetFlag(s_ctx, 8, cached ? 1 : 0);
    // Taken as a starting point, because the count carries on across runs; only the difference is
    // reported, as a total for the run and not per iteration.
    uint32_t parses = get_svgml_parse_count();
    for (auto _ : state) {
        PELUview* v = load_svgml(nullptr, s_ctx, kPath, 336, 336, 0, 0, 0, 0, nullptr);
        if (v == nullptr) {
            state.SkipWithError("the view did not load");
            return;
        }
        delete_svgml(v);
    }
    // the cached loads after the first must not have parsed
    state.counters["parses"] = static_cast<double>(get_svgml_parse_count() - parses);
}

void BM_LoadParsingMarkup(benchmark::State& state) { prv_load(state, false); }
BENCHMARK(BM_LoadParsingMarkup)->Unit(benchmark::kMillisecond);

void BM_LoadCompiledImage(benchmark::State& state) { prv_load(state, true); }
BENCHMARK(BM_LoadCompiledImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The file-system root is the working folder: keep it out of the tree.
    std::string dir;
    if (!QxBench_EnterTempFolder("pelu_svgml_parse_bench", &dir)) {
        return 2;
    }
    Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0);
    s_markup = prv_markup(200 * 1024);
    char host[kQxVfsHostPathMax] = {};
    Qx_Vfs_ResolveHostPath(kPath, host, nullptr);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    char cache_host[kQxVfsHostPathMax] = {};
    // Only the parent folder is created, so the final x is a placeholder name that makes the
    // parent the cache folder.
    Qx_Vfs_ResolveHostPath("/mnt/cache/x", cache_host, nullptr);
    std::filesystem::create_directories(std::filesystem::path(cache_host).parent_path(), ec);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first load reads it.
    std::ofstream(host, std::ios::binary) << s_markup;
    s_ctx = glueCreateContext(&s_host);
    PELUcache* cache = create_cache(s_ctx);
    std::printf("generated view: %zu bytes\n", s_markup.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The handle table is fetched through the context, so it has to go before glueDeleteContext.
    delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(s_ctx)));
    delete_cache(cache);
    glueDeleteContext(s_ctx);
    std::filesystem::remove_all(dir, ec);
    return 0;
}
