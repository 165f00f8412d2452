// The renderer on the software GL driver: one fixed scene drawn frame after
// frame into the 1344 x 1344 display buffer, against its baseline, a minimal
// program drawing the same geometry from one buffer with two plain shaders
// (arcs at 4-degree steps and corners of 8, as the renderer cuts them at the
// display's scale; the paths' own strips; each textured quad from the one of
// the scene's five textures it is drawn from, so a draw per quad, as the
// renderer must) and handing it to the driver as the renderer does, a flush
// every 4096 vertices; the same program drawing each range in one draw without
// a flush is printed beside it. The renderer's frames and the baseline's take
// turns, so the machine's load falls on both alike. Each frame ends with a
// one-pixel read-back, so the time includes the driver finishing its work.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "bench/pelu_graphics_bench_baseline.h"
#include "bench/qx_bench_heap.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_path.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/graphics_texture.h"

namespace {

constexpr int32_t kSide = 336;
constexpr int32_t kOne = 0x10000;
constexpr int32_t kTextureSlots = 5;
constexpr int32_t kTextureSide = 64;

int64_t s_draw_calls = 0;
tQxServiceSdlGlFunctions s_real;

void APIENTRY prv_counting_draw(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++s_draw_calls;
    s_real.glDrawElements(mode, count, type, indices);
}

// ---- the baseline ----

struct tBaseline {
    std::vector<tQxBenchVertex> solid;     // rectangles and arcs
    std::vector<tQxBenchVertex> textured;  // then the textured quads
    std::vector<tQxBenchVertex> paths;     // and the paths last, as the scene draws them
    tQxBenchBaseline gl;
    GLuint textures[kTextureSlots] = {};  // the scene's five, with the same pixels
};

// The strips the renderer draws for the paths, caught on their way: the
// vertices and indices it uploads, read at each strip draw as its batch lays
// them out (the paths are placed where their points are).
std::vector<std::vector<PELUvertex>>* s_captured = nullptr;
std::vector<uint8_t> s_captured_vertices;
std::vector<uint8_t> s_captured_indices;

void APIENTRY prv_capturing_buffer_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    if (s_captured != nullptr && data != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        (target == GL_ARRAY_BUFFER ? s_captured_vertices : s_captured_indices).assign(bytes, bytes + size);
    }
    s_real.glBufferData(target, size, data, usage);
}

void APIENTRY prv_capturing_draw(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    if (s_captured != nullptr && mode == GL_TRIANGLE_STRIP && type == GL_UNSIGNED_SHORT && indices == nullptr &&
        s_captured_indices.size() >= static_cast<size_t>(count) * 2) {
        const auto* index = reinterpret_cast<const uint16_t*>(s_captured_indices.data());
        const auto* vertex = reinterpret_cast<const PELUbatchVertex*>(s_captured_vertices.data());
        const size_t vertices = s_captured_vertices.size() / sizeof(PELUbatchVertex);
        std::vector<PELUvertex> strip;
        for (GLsizei k = 0; k < count && index[k] < vertices; ++k) {
            PELUvertex v = {};
            v.x = vertex[index[k]].x;
            v.y = vertex[index[k]].y;
            strip.push_back(v);
        }
        s_captured->push_back(strip);
    }
    s_real.glDrawElements(mode, count, type, indices);
}

// The scene's geometry as plain triangles, built once.
bool prv_build_baseline(tBaseline* base, const std::vector<std::vector<PELUvertex>>& paths,
                        const std::vector<uint8_t>& texture) {
    constexpr float kPiF = 3.14159265f;
    for (int i = 0; i < 500; ++i) {
        const uint32_t colour = 0xC0000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFFu);
        const float x = static_cast<float>((i * 37) % 300), y = static_cast<float>((i * 53) % 300);
        if (i % 3 != 0) {
            QxBench_Quad(&base->solid, x, y, x + 36, y + 24, colour);
            continue;
        }
        // The renderer's corner rule: chords within an eighth of a device
        // pixel, which at the display's scale cuts a 6-pixel corner into 8.
        const float r = 6;
        const int corner_steps = 8;
        QxBench_Quad(&base->solid, x + r, y, x + 36 - r, y + 24, colour);
        QxBench_Quad(&base->solid, x, y + r, x + r, y + 24 - r, colour);
        QxBench_Quad(&base->solid, x + 36 - r, y + r, x + 36, y + 24 - r, colour);
        QxBench_Fan(&base->solid, x + r, y + r, r, kPiF, 1.5f * kPiF, corner_steps, colour);
        QxBench_Fan(&base->solid, x + 36 - r, y + r, r, 1.5f * kPiF, 2 * kPiF, corner_steps, colour);
        QxBench_Fan(&base->solid, x + 36 - r, y + 24 - r, r, 0, 0.5f * kPiF, corner_steps, colour);
        QxBench_Fan(&base->solid, x + r, y + 24 - r, r, 0.5f * kPiF, kPiF, corner_steps, colour);
    }
    for (int i = 0; i < 100; ++i) {
        const float cx = (i * 41) % 260 + 38.0f, cy = (i * 29) % 260 + 38.0f;
        const float outer = 38, inner = outer - static_cast<float>(8 + i % 20);
        const int span = 90 + i * 3;
        const int steps = (span + 3) / 4;
        const float first = static_cast<float>(i * 7 - 90) * kPiF / 180;
        for (int k = 0; k < steps; ++k) {
            const float a0 = first + span * kPiF / 180 * k / steps;
            const float a1 = first + span * kPiF / 180 * (k + 1) / steps;
            const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
            QxBench_Triangle(
                &base->solid,
                {cx + outer * c0, cy + outer * s0, cx + outer * c1, cy + outer * s1, cx + inner * c0, cy + inner * s0},
                0xE000FFFFu);
            QxBench_Triangle(
                &base->solid,
                {cx + inner * c0, cy + inner * s0, cx + outer * c1, cy + outer * s1, cx + inner * c1, cy + inner * s1},
                0xE000FFFFu);
        }
    }
    for (const auto& strip : paths) {
        for (size_t k = 2; k < strip.size(); ++k) {
            // The repeated vertices that join strips make empty triangles a
            // minimal program would not draw.
            auto same = [&strip](size_t a, size_t b) { return strip[a].x == strip[b].x && strip[a].y == strip[b].y; };
            if (same(k - 2, k - 1) || same(k - 1, k) || same(k - 2, k)) {
                continue;
            }
            QxBench_Triangle(&base->paths,
                             {strip[k - 2].x, strip[k - 2].y, strip[k - 1].x, strip[k - 1].y, strip[k].x, strip[k].y},
                             0xFF40C0FFu);
        }
    }
    for (int i = 0; i < 50; ++i) {
        const float x = static_cast<float>((i * 61) % 280), y = static_cast<float>((i * 43) % 280);
        const float corners[6][4] = {{x, y, 0, 0}, {x + 56, y, 1, 0},      {x + 56, y + 56, 1, 1},
                                     {x, y, 0, 0}, {x + 56, y + 56, 1, 1}, {x, y + 56, 0, 1}};
        for (const auto& c : corners) {
            base->textured.push_back({c[0], c[1], c[2], c[3], 1, 1, 1, 1});
        }
    }
    std::vector<tQxBenchVertex> all = base->solid;
    all.insert(all.end(), base->textured.begin(), base->textured.end());
    all.insert(all.end(), base->paths.begin(), base->paths.end());
    if (!QxBench_BaselineCreate(&base->gl, all, kSide)) {
        return false;
    }
    const auto& gl = s_real;
    gl.glGenTextures(kTextureSlots, base->textures);
    for (GLuint name : base->textures) {
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        texture.data());
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    return true;
}

void prv_draw_baseline(tBaseline* base, eQxBenchHandOff hand_off) {
    const auto& gl = s_real;
    gl.glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    const GLint solid = static_cast<GLint>(base->solid.size());
    const GLint textured = static_cast<GLint>(base->textured.size());
    QxBench_BaselineDraw(&base->gl, base->gl.solid_program, 0, solid, hand_off);
    QxBench_BaselineUse(&base->gl, base->gl.textured_program);
    gl.glUniform1i(gl.glGetUniformLocation(base->gl.textured_program, "s"), 0);
    // Each quad from its own texture, as the scene draws them: a draw per quad.
    for (GLint quad = 0; quad < textured / 6; ++quad) {
        gl.glBindTexture(GL_TEXTURE_2D, base->textures[quad % kTextureSlots]);
        QxBench_BaselineDrawRange(&base->gl, solid + 6 * quad, 6, hand_off);
    }
    QxBench_BaselineDraw(&base->gl, base->gl.solid_program, solid + textured, static_cast<GLsizei>(base->paths.size()),
                         hand_off);
    uint8_t pixel[4];
    gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

struct tScene {
    std::vector<uint8_t> texture;
    std::vector<std::vector<uint8_t>> paths;
};

void prv_build(tScene* scene) {
    scene->texture.resize(kTextureSide * kTextureSide * 4);
    for (size_t i = 0; i < scene->texture.size(); i += 4) {
        scene->texture[i] = static_cast<uint8_t>(i);
        scene->texture[i + 1] = static_cast<uint8_t>(i >> 8);
        scene->texture[i + 2] = 128;
        scene->texture[i + 3] = 255;
    }
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> path(128);
        path_init_d_buffer(path.data(), path.size());
        const float x = static_cast<float>(10 + 15 * i);
        path_move_to(path.data(), path.size(), x, 20);
        path_cubic_to(path.data(), path.size(), x + 40, 60, x - 40, 120, x, 160);
        path_arc_to(path.data(), path.size(), 0, 1, 30, 20, 15, x + 20, 260);
        path_line_to(path.data(), path.size(), x, 320);
        scene->paths.push_back(path);
    }
}

void prv_draw(PELUgraphics* g, const tScene& scene) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < 500; ++i) {
        const uint32_t colour = 0xC0000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFFu);
        draw_graphics_rect(g, (i * 37) % 300, (i * 53) % 300, i % 3 == 0 ? 6 : 0, i % 3 == 0 ? 6 : 0, 36, 24, colour,
                           kOne);
    }
    for (int i = 0; i < 100; ++i) {
        draw_graphics_arc(g, (i * 41) % 260, (i * 29) % 260, 76, 76, 8 + i % 20, i * 7, 90 + i * 3, 0xE000FFFFu, kOne);
    }
    for (int i = 0; i < 50; ++i) {
        draw_graphics_texture(g, (i * 61) % 280, (i * 43) % 280, 56, 56, 0xFFFFFFFFu, kOne, 1 + i % kTextureSlots, 1,
                              0x00208888u, 0, 0, 0, 0, 0, kTextureSide, kTextureSide,
                              static_cast<int32_t>(scene.texture.size()), scene.texture.data());
    }
    for (const auto& path : scene.paths) {
        draw_graphics_path(g, path.data(), 4, 'E', 0xFF40C0FFu, kOne, nullptr, nullptr);
    }
    // The frame ends as a view's does: the renderer sends what it still holds.
    finish_graphics_frame(g);
    uint8_t pixel[4];
    gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

}  // namespace

int main() {
    // Both programs run with the heap the simulator runs with: the driver's
    // per-frame memory stays mapped from one frame to the next.
    QxBench_SimulatorHeap();
    // Nothing may land in the checkout.
    std::string dir;
    if (!QxBench_EnterTempFolder("pelu_graphics_bench", &dir)) {
        return 2;
    }
    Qx_Vos_Init(nullptr);
    if (Qx_ServiceSdl_Init("Quorix Simulator", kSide, kSide, true) != kqx_ok) {
        fprintf(stderr, "window could not be opened\n");
        return 1;
    }
    static tQxGuiVimoCtx host = {};
    PELUglueContext* ctx = glueCreateContext(&host);
    glueSetSystemContext(ctx, &host, nullptr);
    Qx_ServiceSdl_GlContextAcquire();
    PELUgraphics* g = create_graphics(ctx, kSide, kSide, 32, 0, 0, 0);
    if (g == nullptr) {
        fprintf(stderr, "renderer could not be created\n");
        return 1;
    }
    tScene scene;
    prv_build(&scene);
    s_real = Qx_ServiceSdl_GlFunctions;
    prv_draw(g, scene);  // warm up: uploads the textures once
    // One frame with its draws counted.
    s_draw_calls = 0;
    Qx_ServiceSdl_GlFunctions.glDrawElements = prv_counting_draw;
    prv_draw(g, scene);
    Qx_ServiceSdl_GlFunctions = s_real;
    const long long draws = static_cast<long long>(s_draw_calls);
    // The frame's pixels, for comparing two builds of the renderer byte for byte.
    if (!QxBench_WriteFrameIfAsked("PELU_BENCH_SCENE_OUT", kSide * PELU_DISPLAY_SCALE)) {
        return 1;
    }
    // One more pass of the paths only, to catch the strips they upload.
    std::vector<std::vector<PELUvertex>> strips;
    s_captured = &strips;
    Qx_ServiceSdl_GlFunctions.glBufferData = prv_capturing_buffer_data;
    Qx_ServiceSdl_GlFunctions.glDrawElements = prv_capturing_draw;
    for (const auto& path : scene.paths) {
        draw_graphics_path(g, path.data(), 4, 'E', 0xFF40C0FFu, kOne, nullptr, nullptr);
    }
    finish_graphics_frame(g);
    s_captured = nullptr;
    Qx_ServiceSdl_GlFunctions = s_real;

    tBaseline base;
    if (!prv_build_baseline(&base, strips, scene.texture)) {
        fprintf(stderr, "the baseline's shaders did not build\n");
        return 1;
    }
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    // The renderer and the baseline's two hand-offs frame by frame in turn, so
    // a change in the machine's load falls on all three alike. The renderer
    // keeps face culling on; the baseline's triangles face either way.
    const eQxBenchHandOff kinds[2] = {eQxBenchHandOff::kLikeTheRenderer, eQxBenchHandOff::kOneDraw};
    gl.glDisable(GL_CULL_FACE);
    for (eQxBenchHandOff kind : kinds) {
        prv_draw_baseline(&base, kind);
    }
    const int frames = 60;
    std::vector<double> ms;
    std::vector<double> cpu;
    std::vector<double> base_ms[2];
    std::vector<double> base_cpu[2];
    for (int i = 0; i < frames; ++i) {
        gl.glEnable(GL_CULL_FACE);
        auto start = std::chrono::steady_clock::now();
        double cpu_start = QxBench_ThreadCpuMs();
        prv_draw(g, scene);
        cpu.push_back(QxBench_ThreadCpuMs() - cpu_start);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        gl.glDisable(GL_CULL_FACE);
        for (int k = 0; k < 2; ++k) {
            start = std::chrono::steady_clock::now();
            cpu_start = QxBench_ThreadCpuMs();
            prv_draw_baseline(&base, kinds[k]);
            base_cpu[k].push_back(QxBench_ThreadCpuMs() - cpu_start);
            base_ms[k].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    gl.glEnable(GL_CULL_FACE);
    const double scene_median = QxBench_Median(ms);
    const double scene_cpu = QxBench_Median(cpu);
    printf(
        "renderer scene (500 rects, 100 arcs, 50 textured quads, 20 paths) at 1344x1344: %.2f ms/frame median, "
        "%.2f ms best (%d frames), %lld draw calls per frame\n",
        scene_median, *std::min_element(ms.begin(), ms.end()), frames, draws);
    for (int k = 0; k < 2; ++k) {
        const double base_median = QxBench_Median(base_ms[k]);
        const double base_cpu_median = QxBench_Median(base_cpu[k]);
        printf(
            "baseline (a minimal GL program, the same geometry in one buffer, arcs at 4-degree steps, corners of 8, "
            "each textured quad bound from its own of the scene's 5 textures, frames in turn with the renderer's, %s): "
            "%.2f ms/frame median, %.2f ms best\n",
            QxBench_HandOffWords(kinds[k]), base_median, *std::min_element(base_ms[k].begin(), base_ms[k].end()));
        printf(
            "renderer scene / baseline (%s): %.2f%s; drawing thread's CPU per frame (the driver's vertex, setup "
            "and binning work): renderer %.2f ms, baseline %.2f ms, ratio %.2f%s\n",
            QxBench_HandOffWords(kinds[k]), base_median > 0 ? scene_median / base_median : 0.0,
            k == 0 ? " (goal <= 1.0)" : "", scene_cpu, base_cpu_median,
            base_cpu_median > 0 ? scene_cpu / base_cpu_median : 0.0, k == 0 ? " (goal <= 1.1)" : "");
    }
    delete_graphics(g);
    Qx_ServiceSdl_GlContextRelease();
    glueDeleteContext(ctx);
    return 0;
}
