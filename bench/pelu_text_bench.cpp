// What text costs the UI library: a full layout (paragraphs, bidirectional
// order, shaping, wrapping) of a 2 KB mixed-script paragraph, and measuring 100
// text areas into lines without their line cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "bench/qx_bench_fonts.h"
#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"
#include "source/pelu/libpelu/text/text_measure.h"
#include "source/pelu/libpelu/text/text_shaper.h"

namespace {

constexpr char kFamily[] = "Barlow";

tQxGuiVimoCtx s_host = {};
PELUglueContext* s_glue = nullptr;
PELUfontContext s_fonts = {};
PELUshaperContext s_shaper = {};

// Latin words, Hebrew words and numbers, repeated to about 2 KB.
std::string prv_mixed_paragraph() {
    const std::string piece =
        "The quick brown fox \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D "
        "jumps 12:45 over \xD7\x94\xD7\x9B\xD7\x9C\xD7\x91 (2026) the lazy dog. ";
    // A piece is 85 bytes, with two bytes for each Hebrew letter. The loop stops after 25 pieces,
    // 2,125 bytes, and the cut keeps 24 whole ones and "The quic". It falls in Latin text, so no
    // letter is split; recheck this if the piece or the size changes.
    std::string text;
    while (text.size() < 2048) text += piece;
    return text.substr(0, 2048);
}

void BM_LayoutMixedParagraph2K(benchmark::State& state) {
    const std::string text = prv_mixed_paragraph();
    PELUtextStyle style;
    // Clearing the style first leaves the last byte of family zero, which strncpy with one byte
    // less than the field relies on for termination.
    memset(&style, 0, sizeof(style));
    strncpy(style.family, kFamily, sizeof(style.family) - 1);
    style.size = 20;
    style.flags = PELU_TEXT_WRAP;
    style.max_width = 300;
    const int32_t length = static_cast<int32_t>(text.size());
    for (auto _ : state) {
        PELUtextLayout* layout = nullptr;
        // One style and one length describe the whole text as a single run. The layout is deleted
        // in each iteration, so the figure includes freeing it.
        create_text_layout(&s_fonts, &layout, &style, 1, &length, text.c_str());
        benchmark::DoNotOptimize(layout);
        delete_text_layout(s_glue, layout);
    }
    // Fixed text, not measured: update it when the paragraph, font size or width changes.
    state.SetLabel("2048 bytes, 300 px wide, 25 lines");
}
BENCHMARK(BM_LayoutMixedParagraph2K)->Unit(benchmark::kMicrosecond);

void BM_Measure100TextAreas(benchmark::State& state) {
    std::vector<std::string> areas;
    for (int i = 0; i < 100; ++i) {
        areas.push_back("Notification " + std::to_string(i) +
                        ": your meeting with the design team starts in ten minutes, room 4.");
    }
    for (auto _ : state) {
        int32_t total = 0;
        for (const std::string& a : areas) {
            int32_t height = 0, consumed = 0;
            measure_text_lines(&s_fonts, &height, &consumed, 200, static_cast<int32_t>(0x80000000), kFamily, 20, 0, 0,
                               'T', 15, 5, 24, 3, static_cast<int32_t>(a.size()), a.c_str(), nullptr);
            // Summing the heights gives every call a result that is used. One iteration covers all
            // 100 areas, so divide its time by 100 for a single area.
            total += height;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel("100 areas of 3 lines at most, 200 px wide");
}
BENCHMARK(BM_Measure100TextAreas)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!QxBench_EnterTempFolder("pelu_text_bench", &dir)) {
        return 2;
    }
    // Has to follow the folder change, because the font links are made relative to the working
    // folder.
    if (!QxBench_StartFonts("pelu_text_bench", QX_BENCH_FONT_DIR)) {
        return 2;
    }
    QxGuiGlue_InstallLocaleHooks();
    s_glue = glueCreateContext(&s_host);
    glueSetSystemContext(s_glue, &s_host, nullptr);
    // The host and the glue context point at each other, and the font and shaper contexts point
    // back to the glue. These links are set before create_fonts and install_text_shaper, which
    // receive only one of these structures each.
    s_host.glue_context = s_glue;
    s_fonts.glue = s_glue;
    s_shaper.glue = s_glue;
    glueSetFontContext(s_glue, &s_fonts);
    glueSetShaperContext(s_glue, &s_shaper);
    if (create_fonts(&s_fonts) != 0 || install_text_shaper(&s_host) != 0) {
        std::fprintf(stderr, "pelu_text_bench: fonts or shaper did not start\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Shaper and fonts are taken down while the glue context still exists, and its pointers to the
    // two static contexts are cleared before it is deleted.
    remove_text_shaper(&s_host);
    delete_fonts(&s_fonts);
    glueSetFontContext(s_glue, nullptr);
    glueSetShaperContext(s_glue, nullptr);
    glueDeleteContext(s_glue);
    Qx_Gui_FontDestroy();
    std::error_code ec;
    // The fonts in this folder are symbolic links; remove_all deletes the links and leaves their
    // targets alone.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
