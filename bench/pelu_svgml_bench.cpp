// 10,000 random element inserts and deletes in a 200 KB markup document that
// holds 200 live handles, temporary handles released after every edit as the
// runtime does after each callback; then one compaction pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// The edits work on 100 groups of 25 rectangles, 2,500 in all. Each group and its first rectangle
// get a persistent handle, which makes the 200 live ones.
constexpr uint32_t kGroups = 100;
constexpr uint32_t kRectsPerGroup = 25;  // 100 x (112 + 25 x 76) bytes: about 200 KB
constexpr uint32_t kRect = 0x23415;
constexpr uint32_t kGroup = 0x2740C;
constexpr int kEdits = 10000;

// One iteration's document: prv_build fills it and prv_free takes it down. The context is created
// from the address of host, so the struct is passed by reference and not copied.
struct tBenchDoc {
    tQxGuiVimoCtx host{};
    PELUglueContext* ctx = nullptr;
    PELUview* view = nullptr;
    std::vector<PELUelementHandle> groups;  // persistent
    std::vector<PELUelementHandle> rects;   // persistent, may become empty
};

void prv_build(tBenchDoc& d) {
    d.ctx = glueCreateContext(&d.host);
    d.view = create_svgml(d.ctx, "bench.view", 336, 336, 0, 0, 0, 0, nullptr);
    d.view->flags_b |= PELU_VIEW_B_LOADING;
    update_svgml_view_coverage(d.view);
    // The root's handle must be persistent: the purge after each group releases temporary handles,
    // and the root is still needed as parent of the next group.
    PELUelementHandle root =
        promote_to_persistent_xml_elem_handle(d.view, append_xml_elem_to_svgml_buffer(d.view, 0, PELU_KIND_SVG));
    for (uint32_t g = 0; g < kGroups; g++) {
        PELUelementHandle group =
            promote_to_persistent_xml_elem_handle(d.view, append_xml_elem_to_svgml_buffer(d.view, root, kGroup));
        d.groups.push_back(group);
        for (uint32_t r = 0; r < kRectsPerGroup; r++) {
            PELUelementHandle rect = append_xml_elem_to_svgml_buffer(d.view, group, kRect);
            if (r == 0) d.rects.push_back(promote_to_persistent_xml_elem_handle(d.view, rect));
        }
        purge_temporary_xml_elem_handles(d.ctx);
    }
    // Compacting here, before the clock starts and bytes_moved is read, keeps the cost of building
    // out of the edit figures.
    compact_svgml_buffer(d.view);
}

// The handle table is reached through the context, so it has to go before the context does.
void prv_free(tBenchDoc& d) {
    delete_svgml(d.view);
    delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(d.ctx)));
    glueDeleteContext(d.ctx);
}

// The child of `group` at `index`, walked with a temporary iterator; 0 past the end.
PELUelementHandle prv_child(PELUview* view, PELUelementHandle group, uint32_t index) {
    PELUelementHandle it = get_first_child_xml_elem(view, group);
    while (it != 0 && index-- > 0) it = get_next_xml_elem(view, 0, group, it);
    return it;
}

uint32_t prv_blocks(PELUview* view) {
    uint32_t n = 0;
    for (svgmlbuffer* b = get_svgml_first_buffer(view); b != nullptr; b = b->next) n++;
    return n;
}

void BM_RandomEditsThenCompaction(benchmark::State& state) {
    double edit_us = 0, compact_ms = 0, moved = 0, blocks_before = 0, blocks_after = 0, size_kb = 0, compact_kb = 0;
    for (auto _ : state) {
        tBenchDoc d;
        prv_build(d);
        // The fixed seed gives every iteration the same sequence of random numbers.
        std::mt19937 rng(1234);
        uint32_t moved_at_start = d.view->data->bytes_moved;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kEdits; i++) {
            uint32_t frame = create_temporary_handle_stack(d.ctx);
            PELUelementHandle group = d.groups[rng() % kGroups];
            uint32_t count = 0;
            for (PELUelementHandle it = get_first_child_xml_elem(d.view, group); it != 0;
                 it = get_next_xml_elem(d.view, 0, group, it)) {
                count++;
            }
            // A delete needs at least two children, so no group is ever emptied and the index
            // drawn for the delete always names an existing child.
            if ((rng() & 1) != 0 || count < 2) {
                // One more position than there are children: with 25, at runs from 0 to 25, and 25
                // means after the last.
                uint32_t at = rng() % (count + 1);
                PELUelementHandle before = prv_child(d.view, group, at);
                PELUelementOffset where = before != 0 ? get_xml_elem_handle_offset(d.view, before) : PELUundefined;
                if (where == PELUundefined) {
                    // The call stores the group's own offset in where; adding the subtree's size
                    // gives its end. A fresh group is 112 + 25 x 76 = 2012 bytes, so one at offset
                    // 1000 ends at 3012.
                    const uint8_t* g = get_xml_elem_handle_pointer(d.view, group, &where);
                    where += g != nullptr ? pelu_rec_subtree(g) : 0;  // the group's end
                }
                PELUelementHandle rect = alloc_xml_elem_to_svgml_buffer(d.view, where, group, kRect | PELU_ELEM_CLOSED);
                // Edit 0 uses slot 0, edit 50 slot 1, and edit 5000 slot 0 again. When such an
                // edit is a delete, its slot is left alone.
                if (rect != 0 && (i % 50) == 0) {
                    // keep the live handles at 200: retarget one of the rectangles'
                    PELUelementHandle& slot = d.rects[(i / 50) % d.rects.size()];
                    delete_xml_elem_handle(d.view, slot);
                    // Promotion has to come before the temporary stack is deleted below, because
                    // rect is a temporary handle.
                    slot = promote_to_persistent_xml_elem_handle(d.view, rect);
                }
            } else {
                delete_xml_elem(d.view, prv_child(d.view, group, rng() % count));
            }
            delete_temporary_handle_stack(d.ctx, frame);
            if ((i % 64) == 0) purge_temporary_xml_elem_handles(d.ctx);
        }
        auto t1 = std::chrono::steady_clock::now();
        blocks_before += prv_blocks(d.view);
        uint32_t moved_before_compact = d.view->data->bytes_moved;
        compact_svgml_buffer(d.view);
        compact_kb += (d.view->data->bytes_moved - moved_before_compact) / 1024.0;
        auto t2 = std::chrono::steady_clock::now();
        blocks_after += prv_blocks(d.view);
        size_kb += (d.view->end - d.view->start) / 1024.0;
        // bytes_moved is a running total, so the edits' share is a difference of two readings,
        // taken before compaction adds its own.
        moved += moved_before_compact - moved_at_start;
        // Already divided per edit here, while moved stays a total until the counters are set.
        edit_us += std::chrono::duration<double, std::micro>(t1 - t0).count() / kEdits;
        compact_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
        prv_free(d);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_edit"] = edit_us / n;
    state.counters["moved_bytes_per_edit"] = moved / n / kEdits;
    state.counters["compact_ms"] = compact_ms / n;
    state.counters["compact_moved_KB"] = compact_kb / n;
    state.counters["blocks_before_compact"] = blocks_before / n;
    state.counters["blocks_after_compact"] = blocks_after / n;
    state.counters["document_KB"] = size_kb / n;
}
// The library's own time also covers building and freeing the document; the counters hold the
// separate timings.
BENCHMARK(BM_RandomEditsThenCompaction)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Nothing is written, but like every bench this one runs out of the tree.
    std::string dir;
    if (!QxBench_EnterTempFolder("pelu_svgml_bench", &dir)) {
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing, and the result does not change
    // the exit status.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
