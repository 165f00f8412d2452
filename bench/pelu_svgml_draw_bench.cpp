// What a frame of a view costs: a generated 300-element view drawn through the
// canvas on the software GL driver (each frame ends with a one-pixel read-back,
// so the time includes the driver finishing its work) against its baseline, a
// minimal GL program drawing the same 300 shapes as plain triangles from one
// buffer, cut as finely as the renderer cuts them and handed to the driver as
// the renderer does (a flush every 4096 vertices), its frames taking turns
// with the view's; and one animation pass over a view with 100 running
// animations.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "bench/pelu_graphics_bench_baseline.h"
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

constexpr int kGroups = 60;

int prv_group_x(int i) { return (i * 37) % 280; }
int prv_group_y(int i) { return (i * 53) % 280; }

// 60 groups of a rect, a rounded rect, a circle and a line: 300 elements.
std::string prv_draw_markup() {
    std::string m = "<svg id=\"main\" viewport-fill=\"#101010\" width=\"100%\" height=\"100%\">\n";
    for (int i = 0; i < kGroups; i++) {
        const std::string x = std::to_string(prv_group_x(i));
        const std::string y = std::to_string(prv_group_y(i));
        m += "<g transform=\"translate(" + x + "," + y +
             ")\" opacity=\"0.9\">"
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

// Vertices the renderer gives the driver, counted on their way.
int64_t s_vertices = 0;
tQxServiceSdlGlFunctions s_real;

void APIENTRY prv_counting_elements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    s_vertices += count;
    s_real.glDrawElements(mode, count, type, indices);
}

void APIENTRY prv_counting_arrays(GLenum mode, GLint first, GLsizei count) {
    s_vertices += count;
    s_real.glDrawArrays(mode, first, count);
}

// A 72-sided polygon round (cx, cy), cut into triangles as the renderer cuts
// its circle: a zigzag between the two halves.
void prv_polygon(std::vector<tQxBenchVertex>* out, float cx, float cy, float r, uint32_t colour) {
    constexpr int kSides = 72;
    constexpr float kPiF = 3.14159265f;
    auto corner = [&](int k, float* x, float* y) {
        *x = cx + r * std::cos(2 * kPiF * k / kSides);
        *y = cy + r * std::sin(2 * kPiF * k / kSides);
    };
    int order[kSides];
    for (int j = 0; j < kSides / 2; ++j) {
        order[2 * j] = j;
        order[2 * j + 1] = kSides - 1 - j;
    }
    for (int k = 2; k < kSides; ++k) {
        float p[6];
        for (int v = 0; v < 3; ++v) {
            corner(order[k - 2 + v], &p[2 * v], &p[2 * v + 1]);
        }
        QxBench_Triangle(out, {p[0], p[1], p[2], p[3], p[4], p[5]}, colour);
    }
}

// The draw view's shapes as plain triangles, each group's opacity in its
// colours, cut as finely as the renderer cuts them at the display's scale:
// each corner a fan of 8, the circle a polygon of 72 sides, the line a quad 2
// wide.
std::vector<tQxBenchVertex> prv_baseline_geometry() {
    constexpr float kPiF = 3.14159265f;
    std::vector<tQxBenchVertex> v;
    for (int i = 0; i < kGroups; i++) {
        const float x = static_cast<float>(prv_group_x(i)), y = static_cast<float>(prv_group_y(i));
        QxBench_Quad(&v, x, y, x + 48, y + 32, 0xE6C06020u);
        const float l = x + 4, t = y + 4, r = x + 44, b = y + 28, c = 6;
        const uint32_t orange = 0xE62060C0u;
        QxBench_Quad(&v, l + c, t, r - c, b, orange);
        QxBench_Quad(&v, l, t + c, l + c, b - c, orange);
        QxBench_Quad(&v, r - c, t + c, r, b - c, orange);
        QxBench_Fan(&v, l + c, t + c, c, kPiF, 1.5f * kPiF, 8, orange);
        QxBench_Fan(&v, r - c, t + c, c, 1.5f * kPiF, 2 * kPiF, 8, orange);
        QxBench_Fan(&v, r - c, b - c, c, 0, 0.5f * kPiF, 8, orange);
        QxBench_Fan(&v, l + c, b - c, c, 0.5f * kPiF, kPiF, 8, orange);
        prv_polygon(&v, x + 24, y + 16, 10, 0xE600FF00u);
        // The line from (0,0) to (48,32), 2 wide: its ends moved half the
        // width across it.
        const float len = std::sqrt(48.0f * 48.0f + 32.0f * 32.0f);
        const float nx = -32.0f / len, ny = 48.0f / len;
        const float p[4][2] = {
            {x + nx, y + ny}, {x - nx, y - ny}, {x + 48 - nx, y + 32 - ny}, {x + 48 + nx, y + 32 + ny}};
        QxBench_Triangle(&v, {p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]}, 0xE6FFFFFFu);
        QxBench_Triangle(&v, {p[0][0], p[0][1], p[2][0], p[2][1], p[3][0], p[3][1]}, 0xE6FFFFFFu);
    }
    return v;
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
    // The frame's pixels, for comparing two builds of the renderer byte for byte.
    if (!QxBench_WriteFrameIfAsked("PELU_BENCH_VIEW_OUT", kSide * PELU_DISPLAY_SCALE)) {
        return 1;
    }
    s_real = Qx_ServiceSdl_GlFunctions;
    Qx_ServiceSdl_GlFunctions.glDrawElements = prv_counting_elements;
    Qx_ServiceSdl_GlFunctions.glDrawArrays = prv_counting_arrays;
    draw_svgml(view);
    Qx_ServiceSdl_GlFunctions = s_real;

    // The same shapes from the minimal program, into the same frame buffer.
    const std::vector<tQxBenchVertex> shapes = prv_baseline_geometry();
    tQxBenchBaseline base;
    if (!QxBench_BaselineCreate(&base, shapes, kSide)) {
        fprintf(stderr, "the baseline's shaders did not build\n");
        return 1;
    }
    auto draw_baseline = [&] {
        gl.glClearColor(0x10 / 255.0f, 0x10 / 255.0f, 0x10 / 255.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        QxBench_BaselineDraw(&base, base.solid_program, 0, static_cast<GLsizei>(shapes.size()),
                             eQxBenchHandOff::kLikeTheRenderer);
        gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    };
    // The renderer keeps face culling on; the baseline's triangles face either way.
    gl.glDisable(GL_CULL_FACE);
    draw_baseline();  // the first frame warms the driver up, as the view's did
    // The view and the baseline frame by frame in turn, so a change in the
    // machine's load falls on both alike.
    const int frames = 60;
    std::vector<double> ms;
    std::vector<double> cpu;
    std::vector<double> base_ms;
    std::vector<double> base_cpu;
    for (int i = 0; i < frames; ++i) {
        gl.glEnable(GL_CULL_FACE);
        auto start = std::chrono::steady_clock::now();
        double cpu_start = QxBench_ThreadCpuMs();
        draw_svgml(view);
        gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        cpu.push_back(QxBench_ThreadCpuMs() - cpu_start);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        gl.glDisable(GL_CULL_FACE);
        start = std::chrono::steady_clock::now();
        cpu_start = QxBench_ThreadCpuMs();
        draw_baseline();
        base_cpu.push_back(QxBench_ThreadCpuMs() - cpu_start);
        base_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    gl.glEnable(GL_CULL_FACE);
    printf(
        "view of 300 elements drawn at 336x336: %.2f ms/frame median, %.2f ms best (%d frames), %lld vertices "
        "per frame\n",
        QxBench_Median(ms), *std::min_element(ms.begin(), ms.end()), frames, static_cast<long long>(s_vertices));
    const double view_median = QxBench_Median(ms);
    const double base_median = QxBench_Median(base_ms);
    printf(
        "baseline (a minimal GL program, the view's %zu vertices in one buffer, cut as finely as the renderer cuts "
        "them: corners in 8 triangles, circles of 72 sides; frames in turn with the view's, %s): %.2f ms/frame "
        "median, %.2f ms best\n",
        shapes.size(), QxBench_HandOffWords(eQxBenchHandOff::kLikeTheRenderer), base_median,
        *std::min_element(base_ms.begin(), base_ms.end()));
    printf(
        "view / baseline: %.2f (goal <= 1.0); drawing thread's CPU per frame: view %.2f ms, baseline %.2f ms, "
        "ratio %.2f (goal <= 1.1)\n",
        base_median > 0 ? view_median / base_median : 0.0, QxBench_Median(cpu), QxBench_Median(base_cpu),
        QxBench_Median(base_cpu) > 0 ? QxBench_Median(cpu) / QxBench_Median(base_cpu) : 0.0);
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
           QxBench_Median(us), *std::min_element(us.begin(), us.end()), passes, running);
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
