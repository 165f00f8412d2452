// What text costs the fonts: a glyph the application's cache already holds, a
// glyph it must render (asked of a Latin font, drawn by the CJK fallback font),
// and how much of the font pool Latin and CJK faces take once open.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "bench/qx_bench_folder.h"
#include "bench/qx_bench_fonts.h"
#include "products/common/src/qx_gui/qx_gui_font_app.h"
#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "products/common/src/qx_gui/qx_gui_font_ftsystem.h"

namespace {

void* prv_alloc(void*, uint32_t, uint32_t size) { return std::malloc(size); }
void prv_free(void*, void* block) { std::free(block); }
int s_context;

tQxHandle prv_open(const char* name, uint32_t* id) {
    if (Qxpub_Font_Find(name, 0, 400, 5, id) != kqx_ok) {
        return 0;
    }
    return Qxpub_Font_FaceOpen(*id);
}

void BM_GlyphCacheHit(benchmark::State& state) {
    uint32_t id = 0;
    tQxHandle font = prv_open("Vorna-Regular", &id);
    tQxGuiGlyphCache* cache = Qx_Gui_FontGlyphCacheCreate(100, &s_context, 7, 8, prv_alloc, prv_free);
    const tQxGuiGlyph* glyph = nullptr;
    if (font <= 0 || cache == nullptr || Qx_Gui_FontCacheGetGlyph(cache, font, id, 24, 'A', &glyph) != kqx_ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        Qx_Gui_FontCacheGetGlyph(cache, font, id, 24, 'A', &glyph);
        benchmark::DoNotOptimize(glyph);
    }
    Qx_Gui_FontCacheDestroy(cache);
    Qxpub_Font_FaceRelease(font);
}
BENCHMARK(BM_GlyphCacheHit);

// A one-entry cache and two alternating CJK characters: every call misses,
// renders through the fallback walk and evicts the other glyph.
void BM_GlyphCacheMissThroughFallback(benchmark::State& state) {
    uint32_t id = 0;
    tQxHandle font = prv_open("Vorna-Regular", &id);
    tQxGuiGlyphCache* cache = Qx_Gui_FontGlyphCacheCreate(1, &s_context, 7, 8, prv_alloc, prv_free);
    if (font <= 0 || cache == nullptr) {
        state.SkipWithError("set-up failed");
        return;
    }
    const uint32_t code_points[2] = {0x4E2D, 0x6587};
    uint32_t i = 0;
    for (auto _ : state) {
        const tQxGuiGlyph* glyph = nullptr;
        if (Qx_Gui_FontCacheGetGlyph(cache, font, id, 24, code_points[i++ & 1], &glyph) != kqx_ok) {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(glyph);
    }
    Qx_Gui_FontCacheDestroy(cache);
    Qxpub_Font_FaceRelease(font);
}
BENCHMARK(BM_GlyphCacheMissThroughFallback);

// Pool figures: after start-up (records only), then with a Latin face and two
// CJK faces open and each having rendered a glyph.
void prv_print_pool_use() {
    uint64_t used = 0, peak = 0, capacity = 0;
    Qx_Gui_FontFt_GetPoolUse(&used, &peak, &capacity);
    std::printf("font pool: capacity %llu bytes; after start-up %llu in use, start-up peak %llu\n",
                static_cast<unsigned long long>(capacity), static_cast<unsigned long long>(used),
                static_cast<unsigned long long>(peak));
    const char* names[] = {"Vorna-Regular", "NotoSansCJKsc-Light", "NotoSansCJKjp-Light"};
    const uint32_t code_points[] = {'A', 0x4E2D, 0x6587};
    tQxHandle fonts[3] = {};
    for (int i = 0; i < 3; ++i) {
        uint32_t id = 0;
        fonts[i] = prv_open(names[i], &id);
        tQxGuiGlyph glyph{};
        Qx_Gui_Font_LoadGlyph(fonts[i], 24, code_points[i], &glyph);
        Qx_Gui_FontFt_GetPoolUse(&used, &peak, nullptr);
        std::printf("font pool: with %s open too: %llu in use, peak %llu, %u faces open\n", names[i],
                    static_cast<unsigned long long>(used), static_cast<unsigned long long>(peak),
                    Qx_Gui_Font_GetOpenFaceCount());
    }
    for (tQxHandle f : fonts) {
        if (f > 0) Qxpub_Font_FaceRelease(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The watch's root is the working folder: a fresh one holding links to the fonts.
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_fonts_bench", &dir)) {
        return 2;
    }
    if (!QxBench_StartFonts("qx_fonts_bench", QX_BENCH_FONT_DIR)) {
        return 2;
    }
    prv_print_pool_use();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qx_Gui_FontDestroy();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
