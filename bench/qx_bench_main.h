#pragma once
// The main of a benchmark program on Google Benchmark: the benchmarks run in a
// fresh temporary folder (the watch's file-system root), removed at the end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bench/qx_bench_folder.h"

// 2 when the folder cannot be made, else 0. set_up (optional) runs in the
// folder before the benchmarks.
inline int QxBench_RunInTempFolder(const char* name, int argc, char** argv, void (*set_up)() = nullptr) {
    std::string dir;
    if (!QxBench_EnterTempFolder(name, &dir)) return 2;
    if (set_up != nullptr) set_up();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
