// The renderer on the software GL driver: one fixed scene drawn frame after
// frame into the 1344 x 1344 display buffer. Each frame ends with a one-pixel
// read-back, so the time includes the driver finishing its work.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/qx_bench_folder.h"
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
        draw_graphics_rect(g, (i * 37) % 300, (i * 53) % 300, i % 3 == 0 ? 6 : 0, i % 3 == 0 ? 6 : 0, 36, 24,
                           colour, kOne);
    }
    for (int i = 0; i < 100; ++i) {
        draw_graphics_arc(g, (i * 41) % 260, (i * 29) % 260, 76, 76, 8 + i % 20, i * 7, 90 + i * 3, 0xE000FFFFu,
                          kOne);
    }
    for (int i = 0; i < 50; ++i) {
        draw_graphics_texture(g, (i * 61) % 280, (i * 43) % 280, 56, 56, 0xFFFFFFFFu, kOne, 1 + i % kTextureSlots, 1,
                              0x00208888u, 0, 0, 0, 0, 0, kTextureSide, kTextureSide,
                              static_cast<int32_t>(scene.texture.size()), scene.texture.data());
    }
    for (const auto& path : scene.paths) {
        draw_graphics_path(g, path.data(), 4, 'E', 0xFF40C0FFu, kOne, nullptr, nullptr);
    }
    uint8_t pixel[4];
    gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

}  // namespace

int main() {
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
    Qx_ServiceSdl_GlFunctions.glDrawElements = prv_counting_draw;
    prv_draw(g, scene);  // warm up: uploads the textures once
    const int frames = 60;
    std::vector<double> ms;
    s_draw_calls = 0;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        prv_draw(g, scene);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Qx_ServiceSdl_GlFunctions = s_real;
    std::sort(ms.begin(), ms.end());
    printf("renderer scene (500 rects, 100 arcs, 50 textured quads, 20 paths) at 1344x1344: %.2f ms/frame median, "
           "%.2f ms best (%d frames)\n",
           ms[ms.size() / 2], ms.front(), frames);
    printf("renderer scene: %lld draw calls per frame\n", static_cast<long long>(s_draw_calls / frames));
    delete_graphics(g);
    Qx_ServiceSdl_GlContextRelease();
    glueDeleteContext(ctx);
    return 0;
}
