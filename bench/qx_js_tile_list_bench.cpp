// One virtual tile placed through a script's delegate: setting a virtual list's
// length makes the list widget ask for the tiles of a screenful and a margin
// below it; each request runs getTileInfo, takes a tile of the named pool and
// runs configureTile, which sets the tile's label. Timed per tile placed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/qx_bench_folder.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "tests/support/qx_test_js_env.h"

using Clock = std::chrono::steady_clock;

namespace {

// Measures how fast a script's delegate fills a virtual list, using a generated view with one list
// and a pool of ten tiles. prv_setup installs the widgets, creates the script context and builds
// the views; main then sets the delegate and assigns the list's length again and again. The
// delegate counts its own calls in the script global placed, and main divides the elapsed time by
// the growth of that counter instead of assuming how many tiles a round needs.
struct tApp : tQxBenchUi {
    PELUview* view = nullptr;
};

// The pool's id, row, is the name getTileInfo returns as type, so the two must change together.
// Every tile has a child with the same id, label, which configureTile looks up from the tile and
// not from the document.
std::string prv_markup() {
    std::string pool = "<use id=\"row\" type=\"tile-list-pool\" data-size=\"16\">";
    for (int i = 0; i < 10; ++i) {
        std::string id = "row-" + std::to_string(i);
        pool += "<use id=\"" + id +
                "\" type=\"tile-list-item\" data-size=\"128\" x=\"0\" y=\"0\" width=\"336\" height=\"100\">"
                "<text id=\"label\" text-length=\"24\">-</text></use>";
    }
    pool += "</use>";
    return "<svg id=\"root\"><use id=\"list\" type=\"tile-list\" system-events=\"all\" data-size=\"352\" x=\"0\" y=\"0\" width=\"336\" "
           "height=\"336\"><var id=\"virtual\" value=\"1\"/>" +
           pool + "</use></svg>";
}

// The application's view callback: the list's widgets need none of its events.
int32_t prv_view_callback(PELUview*, uint32_t, void*, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

bool prv_setup(tApp& a) {
    QxTestJsEnv_Init();
    QxBenchUi_Open(&a);
    // Comes before any view is built, because main.view uses the tile-list types.
    if (Qx_Widgets_Install() != 0) return false;
    std::filesystem::create_directories(QxTestJsEnv_HostPath("/mnt/assets"));
    QxTestJsEnv_WriteFile("/mnt/assets/base.view", "<svg id=\"base\"/>");
    QxTestJsEnv_WriteFile("/mnt/assets/main.view", prv_markup());
    tQxJContextOptions options = {};
    options.glue_context = a.ctx;
    options.api_version = {8, 2, 0, ""};
    options.main_script_path = strdup("./index.js");
    if (Qx_JContext_Create(&options) != kqx_ok) return false;
    pelu_event_enter_actions(a.ctx);
    // Built before the main view, so that the list's view is not the first one in the context.
    PELUview* base = pelu_construct_view(nullptr, a.ctx, "/mnt/assets/base.view", 336, 336, PELU_BUILD_INITIAL, nullptr,
                                         nullptr, nullptr);
    a.view = pelu_construct_view(nullptr, a.ctx, "/mnt/assets/main.view", 336, 336, PELU_BUILD_INITIAL, nullptr,
                                 prv_view_callback, nullptr);
    if (base == nullptr || a.view == nullptr) return false;
    base->flags_b |= PELU_VIEW_WAITS_READ;
    a.view->flags_b |= PELU_VIEW_WAITS_READ;
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    return document_push_view(a.view) == 0;
}

// Gives -1 for a result that is not a number. The set-up scripts end in 0 to yield a number,
// though main ignores what they return.
double prv_eval_number(const char* source) {
    tQxJsValue r = Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "bench.js");
    double n = Qx_JsEngine_IsNumber(r) ? Qx_JsEngine_GetNumber(r) : -1;
    Qx_JsEngine_Release(r);
    return n;
}

// The script context goes first, since it was created on a.ctx. The widget types are cleared after
// the UI that used them is closed.
void prv_teardown(tApp& a) {
    Qx_JContext_Destroy();
    QxBenchUi_Close(&a);
    pelu_set_application_types(nullptr, 0);
}

}  // namespace

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_tile_list_bench", &dir)) return 2;
    tApp a;
    if (!prv_setup(a)) {
        std::fprintf(stderr, "qx_js_tile_list_bench: set-up failed\n");
        return 1;
    }
    // Script calls that touch the view run between this and the matching leave below, as the view
    // building in prv_setup does.
    pelu_event_enter_actions(a.ctx);
    prv_eval_number(
        "var list = require('document').getElementById('list'); var placed = 0;"
        "list.delegate = {"
        "  getTileInfo: function (i) { return {type: 'row', value: i}; },"
        "  configureTile: function (tile, info) { placed++; tile.getElementById('label').text = 'Row ' + info.value; }"
        "}; 0");
    constexpr int kRounds = 500;
    // Each round re-opens the list: a screenful of tiles and the margin below.
    prv_eval_number("list.length = 1000; 0");
    double before = prv_eval_number("placed");
    auto t0 = Clock::now();
    // Each round also evaluates a short script, so that small cost is part of the time per tile.
    for (int i = 0; i < kRounds; ++i) prv_eval_number("list.length = 1000; 0");
    double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    double tiles = prv_eval_number("placed") - before;
    // 700000 us and 3500 tiles over 500 rounds would print 200 us per tile and 1.4 ms per
    // screenful of 7. If no tile was placed, the first figure is 0 instead of a division by zero.
    std::printf(
        "js virtual tile placed through the delegate: %.2f us per tile over %.0f tiles;"
        " %.3f ms per screenful of %.0f tiles (aim: a screenful within 16 ms)\n",
        tiles > 0 ? us / tiles : 0.0, tiles, us / 1000.0 / kRounds, tiles / kRounds);
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    prv_teardown(a);
    std::error_code ec;
    // The error_code overload does not throw, so a folder that can't be removed leaves the exit
    // code at 0.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
