#pragma once
// The markup benchmarks' main: a fresh working folder, the watch's file system,
// one glue context for the run, and everything removed at the end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

// Runs the benchmarks with *ctx a glue context on host; 2 when the folder cannot be made.
inline int QxBench_RunSvgml(const char* name, int argc, char** argv, tQxGuiVimoCtx* host, PELUglueContext** ctx) {
    std::string dir;
    if (!QxBench_EnterTempFolder(name, &dir)) return 2;
    Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0);
    *ctx = glueCreateContext(host);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(*ctx)));
    glueDeleteContext(*ctx);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
