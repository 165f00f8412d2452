// The scrolling list's costs: a layout pass of a 50-item list, a drag move
// (CPU time per step) and the heap allocations of its spring ticks.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_baseview.h"
#include "source/pelu/libpelu/event/event_baseview_internal.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

// Counts the process's heap allocations (glibc builds without a sanitizer,
// which brings its own allocator).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
#define QX_BENCH_COUNTS_MALLOC 1
// Runs three benchmarks on a list view built from generated markup, each with its own view from
// prv_setup to prv_teardown. Their work happens between pelu_event_enter_actions and
// pelu_event_leave_actions. Layout passes and drag moves are clocked in batches with the thread's
// CPU time and published as counters, so the library's own time column covers a whole batch
// instead of one step. The spring benchmark reads the counter that the replacement malloc keeps
// before it forwards to __libc_malloc.
extern "C" void* __libc_malloc(size_t size);
namespace {
// Atomic because any thread may allocate. Relaxed order is enough, as the number guards no other
// data.
std::atomic<long> s_mallocs{0};
}
// A malloc defined in the program takes the place of glibc's for the whole process, so operator
// new is counted too. It must not allocate by itself, or it would call itself without end.
extern "C" void* malloc(size_t size) {
    s_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
long prv_mallocs() { return s_mallocs.load(); }
#else
// Here -1 means that nothing is counted; BM_SpringTicks passes it on as its result.
long prv_mallocs() { return -1; }
#endif

namespace {

constexpr int kItems = 50;
constexpr const char* kPath = "/mnt/assets/bench/list.view";

// Thread CPU time leaves out other threads and the time spent waiting for a core. 2 s and 500 ns
// give 2000000.5.
double prv_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct tBenchApp : tQxBenchUi {
    PELUview* view = nullptr;
    int32_t list = PELU_BV_UNDEF;
};

// True only if the view came up interactive and its list element was found. The benchmarks rely on
// both, since prv_send addresses the list by the offset kept here.
bool prv_setup(tBenchApp& a) {
    if (Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0) != kqx_ok) return false;
    QxBenchUi_Open(&a);
    std::string markup =
        "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
        "<svg id=\"list\" type=\"baseview\" data-size=\"192\" system-events=\"all\" x=\"0\" y=\"0\" width=\"336\" "
        "height=\"336\">";
    for (int i = 0; i < kItems; ++i) {
        markup += "<svg id=\"i" + std::to_string(i) +
                  "\" type=\"baseview-item\" data-size=\"12\" width=\"336\" height=\"80\">"
                  "<rect width=\"336\" height=\"78\" fill=\"#333333\"/><text y=\"40\">Row " +
                  std::to_string(i) + "</text></svg>";
    }
    markup += "</svg></svg>";
    QxBenchUi_WriteMarkup(kPath, markup);
    pelu_event_enter_actions(a.ctx);
    a.view = pelu_construct_view(nullptr, a.ctx, kPath, 336, 336, PELU_BUILD_INITIAL, nullptr, nullptr, nullptr);
    if (a.view == nullptr) return false;
    a.view->flags_b |= PELU_VIEW_WAITS_READ;
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    a.list = static_cast<int32_t>(find_relative_svgml_elem(a.view, 0, 0, PELU_FIND_FOLLOWING, 0, "list"));
    return (a.view->flags_b & PELU_VIEW_INTERACTIVE) != 0 && a.list != PELU_BV_UNDEF;
}

void prv_teardown(tBenchApp& a) { QxBenchUi_Close(&a); }

int32_t prv_send(tBenchApp& a, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
    return call_event_handler(a.view, PELU_REF_SYSTEM, a.list, glueGetTicks(), code, w1, w2, w3);
}

void BM_LayoutPassOf50Items(benchmark::State& state) {
    tBenchApp a;
    if (!prv_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    constexpr int kPasses = 2000;
    double us = 0, remeasured = 0;
    pelu_event_enter_actions(a.ctx);
    for (auto _ : state) {
        // Opening and storing the state stay outside the clock readings, so only the passes are
        // measured.
        tBaseview bv{};
        baseview_open(a.view, a.list, &bv, true);
        double t0 = prv_cpu_us();
        for (int i = 0; i < kPasses; ++i) {
            // A new scroll position for each pass: 0, -1, down to -1999 with 2000 passes, so the
            // modulus does not come into play at this count.
            bv.st.offset = -(i % 3000);
            baseview_layout(&bv, glueGetTicks(), 0x2E, 0);
        }
        double t1 = prv_cpu_us();
        for (int i = 0; i < kPasses; ++i) {
            // Dropping the extents each time keeps a pass from reusing those of the pass before.
            // The clearing is part of the remeasured figure.
            baseview_clear_extents(&bv);
            baseview_layout(&bv, glueGetTicks(), 0x12E, 3);
        }
        double t2 = prv_cpu_us();
        baseview_store(&bv);
        // Adds up one average per iteration; the division after the loop turns the sum into a
        // mean. Averages of 10, 12 and 14 give 36 / 3 = 12.
        us += (t1 - t0) / kPasses;
        remeasured += (t2 - t1) / kPasses;
    }
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    state.counters["cpu_us_per_pass"] = us / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_pass_remeasured"] = remeasured / static_cast<double>(state.iterations());
    prv_teardown(a);
}
// Each iteration already holds 4000 passes, so three are set instead of letting the library choose
// a count.
BENCHMARK(BM_LayoutPassOf50Items)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DragMove(benchmark::State& state) {
    tBenchApp a;
    if (!prv_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    constexpr int kMoves = 2000;
    double us = 0;
    pelu_event_enter_actions(a.ctx);
    for (auto _ : state) {
        prv_send(a, kpelu_ev_mousedown, 100, 300, 0);
        // The press and this first move of 30 pixels come before the clock starts, which keeps the
        // beginning of the drag out of the cost per move.
        prv_send(a, kpelu_ev_mousemove, 100, 270, 0);
        double t0 = prv_cpu_us();
        // y runs from 270 down to 71 and jumps back to 270 at i = 200, so 2000 moves make ten
        // sweeps.
        for (int i = 0; i < kMoves; ++i) prv_send(a, kpelu_ev_mousemove, 100, 270 - (i % 200), 0);
        double t1 = prv_cpu_us();
        // Ends the gesture, so that the next iteration begins with a fresh press.
        prv_send(a, kpelu_ev_mouseup, 100, 70, 1);
        us += (t1 - t0) / kMoves;
    }
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    state.counters["cpu_us_per_move"] = us / static_cast<double>(state.iterations());
    prv_teardown(a);
}
BENCHMARK(BM_DragMove)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SpringTicks(benchmark::State& state) {
    tBenchApp a;
    if (!prv_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    long allocations = 0, ticks = 0;
    pelu_event_enter_actions(a.ctx);
    for (auto _ : state) {
        prv_send(a, kpelu_ev_setvalue, PELU_WORD_UNDEFINED, 2, 0);
        prv_send(a, kpelu_ev_setvalue, PELU_WORD_UNDEFINED, 0, 30);
        // Read after both setvalue events, so that their allocations are not charged to the ticks.
        long before = prv_mallocs();
        // Timer events are sent back to back without waiting for a real timer. ticks runs on
        // across iterations, and 3 x 100 = 300 becomes the divisor below.
        for (int i = 0; i < 100; ++i, ++ticks) prv_send(a, kpelu_ev_timer, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, 0);
        // The count is process-wide, so a malloc on another thread during the ticks is included.
        allocations += prv_mallocs() - before;
    }
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    state.counters["process_allocations"] = static_cast<double>(prv_mallocs());
    state.counters["allocations_per_tick"] =
        prv_mallocs() < 0 ? -1.0 : static_cast<double>(allocations) / static_cast<double>(ticks);
    prv_teardown(a);
}
BENCHMARK(BM_SpringTicks)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("pelu_baseview_bench", argc, argv); }
