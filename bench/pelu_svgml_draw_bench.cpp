// What a frame of a view costs: a generated 300-element view drawn through the
// canvas on the software GL driver (each frame ends with a one-pixel read-back,
// so the time includes the driver finishing its work), and one animation pass
// over a view with 100 running animations.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "bench/qx_bench_heap.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_animation.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_draw.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

constexpr int32_t kSide = 336;
constexpr const char* kDrawPath = "/mnt/assets/bench/draw.view";
constexpr const char* kAnimPath = "/mnt/assets/bench/anim.view";

// 60 groups of a rect, a rounded rect, a circle and a line: 300 elements.
std::string prv_draw_markup() {
    std::string m = "<svg id=\"main\" viewport-fill=\"#101010\" width=\"100%\" height=\"100%\">\n";
    for (int i = 0; i < 60; i++) {
        const std::string x = std::to_string((i * 37) % 280);
        const std::string y = std::to_string((i * 53) % 280);
        m += "<g transform=\"translate(" + x + "," + y + ")\" opacity=\"0.9\">"
             "<rect width=\"48\" height=\"32\" fill=\"#2060C0\"/>"
             "<rect x=\"4\" y=\"4\" width=\"40\" height=\"24\" rx=\"6\" fill=\"#C06020\"/>"
             "<circle cx=\"24\" cy=\"16\" r=\"10\" fill=\"lime\"/>"
             "<line x1=\"0\" y1=\"0\" x2=\"48\" y2=\"32\" stroke-width=\"2\" fill=\"white\"/></g>\n";
    }
    return m + "</svg>\n";
}

// 100 groups, each with an animation of its value repeating for ever.
std::string prv_anim_markup() {
    std::string m = "<svg id=\"main\">\n";
    for (int i = 0; i < 100; i++) {
        m += "<g value=\"0\"><animate id=\"a" + std::to_string(i) +
             "\" attributeName=\"value\" from=\"0\" to=\"1000\" dur=\"" + std::to_string(500 + i) +
             "ms\" repeatCount=\"indefinite\"/></g>\n";
    }
    return m + "</svg>\n";
}

void prv_write(const char* path, const std::string& text) {
    char host[kQxVfsHostPathMax] = {};
    Qx_Vfs_ResolveHostPath(path, host, nullptr);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    std::ofstream(host, std::ios::binary) << text;
}

double prv_median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("pelu_svgml_draw_bench", &dir)) {
        return 2;
    }
    // As in the simulator, so the frames here pay what they pay there.
    QxBench_SimulatorHeap();
    Qx_Vos_Init(nullptr);
    Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0);
    prv_write(kDrawPath, prv_draw_markup());
    prv_write(kAnimPath, prv_anim_markup());
    if (Qx_ServiceSdl_Init("Quorix Simulator", kSide, kSide, true) != kqx_ok) {
        fprintf(stderr, "window could not be opened\n");
        return 1;
    }
    static tQxGuiVimoCtx host = {};
    PELUglueContext* ctx = glueCreateContext(&host);
    glueSetSystemContext(ctx, &host, nullptr);
    PELUcache* cache = create_cache(ctx);
    Qx_ServiceSdl_GlContextAcquire();
    PELUgraphics* g = create_graphics(ctx, kSide, kSide, 32, 0, 0, 0);
    PELUcanvas* canvas = g != nullptr ? create_canvas(ctx, kSide, kSide, 32, 0, 0) : nullptr;
    if (canvas == nullptr) {
        fprintf(stderr, "renderer could not be created\n");
        return 1;
    }
    PELUview* view = load_svgml(nullptr, ctx, kDrawPath, kSide, kSide, 0, 0, 0, 0, nullptr);
    if (view == nullptr) {
        fprintf(stderr, "the view did not load\n");
        return 1;
    }
    update_svgml_view_coverage(view);
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    uint8_t pixel[4];
    draw_svgml(view);
    const int frames = 60;
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        draw_svgml(view);
        gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    printf("view of 300 elements drawn at 336x336: %.2f ms/frame median, %.2f ms best (%d frames)\n",
           prv_median(ms), *std::min_element(ms.begin(), ms.end()), frames);
    delete_svgml(view);

    PELUview* anim = load_svgml(nullptr, ctx, kAnimPath, kSide, kSide, 0, 0, 0, 0, nullptr);
    if (anim == nullptr) {
        fprintf(stderr, "the animated view did not load\n");
        return 1;
    }
    anim->flags_b |= PELU_VIEW_B_ANIMATED;
    trigger_event_animations(anim, anim->start, 0, kPeluEventLoad, 0);
    const int passes = 2000;
    std::vector<double> us;
    int64_t now = 0;
    for (int i = 0; i < passes; ++i) {
        now += 16;
        const auto start = std::chrono::steady_clock::now();
        animate_one_svgml(anim, now, anim->start, anim->end);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    // The pass must really have had them running.
    int running = 0;
    for (PELUelementOffset off = anim->start; off < anim->end;) {
        const uint8_t* r = get_svgml_buffer_pointer(anim, off);
        if (r == nullptr) break;
        if ((pelu_rec_kind(r) & 0x100) && r[73] == 2) ++running;
        off += pelu_rec_own(r);
    }
    printf("animation pass over 100 running animations: %.2f us median, %.2f us best (%d passes, %d running)\n",
           prv_median(us), *std::min_element(us.begin(), us.end()), passes, running);
    delete_svgml(anim);
    delete_canvas(canvas);
    delete_graphics(g);
    Qx_ServiceSdl_GlContextRelease();
    delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ctx)));
    delete_cache(cache);
    glueDeleteContext(ctx);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
