// A tap on an element whose script listens for clicks, timed from the pointer
// input the application's window message hands the UI library to the entry of
// the script's handler; and getElementById on a view of 1000 elements, for the
// last element (the whole walk) and for a new wrapper each time. The tap is
// timed on an application-sized view: the UI library's hit test walks every element.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/qx_bench_folder.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/qx_apps/runjs/shared_js_app.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "tests/support/qx_test_js_env.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kElements = 1000;
Clock::time_point s_input;
double s_latency_ms = 0;
int s_handled = 0;

// The host's view callback of the application's views.
int32_t prv_view_callback(PELUview* view, uint32_t element, void*, int64_t, uint32_t code, int64_t value, int64_t first,
                          int64_t second) {
    return Qxapp_RunJs_OnUiEvent(view, element, code, value, first, second);
}

// The script's handler calls this native function first thing.
tQxJsValue prv_mark(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    s_latency_ms += std::chrono::duration<double, std::milli>(Clock::now() - s_input).count();
    ++s_handled;
    return Qx_JsEngine_Undefined();
}

struct tApp : tQxBenchUi {
    PELUview* view = nullptr;
};

bool prv_setup(tApp& a, int elements) {
    QxTestJsEnv_Init();
    QxBenchUi_Open(&a);
    std::string markup =
        "<svg id=\"root\"><rect id=\"target\" pointer-events=\"all\" x=\"0\" y=\"0\" "
        "width=\"336\" height=\"336\"/>";
    for (int i = 1; i < elements; ++i) markup += "<rect id=\"e" + std::to_string(i) + "\"/>";
    markup += "</svg>";
    std::filesystem::create_directories(QxTestJsEnv_HostPath("/mnt/assets"));
    QxTestJsEnv_WriteFile("/mnt/assets/base.view", "<svg id=\"base\"/>");
    QxTestJsEnv_WriteFile("/mnt/assets/main.view", markup);
    tQxJContextOptions options = {};
    options.glue_context = a.ctx;
    options.api_version = {8, 2, 0, ""};
    options.main_script_path = strdup("./index.js");
    if (Qx_JContext_Create(&options) != kqx_ok) return false;
    pelu_event_enter_actions(a.ctx);
    // The view below the application's first one, as its widget definitions are.
    PELUview* base = pelu_construct_view(nullptr, a.ctx, "/mnt/assets/base.view", 336, 336, PELU_BUILD_INITIAL, nullptr,
                                         nullptr, nullptr);
    a.view = pelu_construct_view(nullptr, a.ctx, "/mnt/assets/main.view", 336, 336, PELU_BUILD_INITIAL, nullptr,
                                 prv_view_callback, nullptr);
    if (base == nullptr || a.view == nullptr) return false;
    base->flags_b |= PELU_VIEW_WAITS_READ;
    a.view->flags_b |= PELU_VIEW_WAITS_READ;
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    return Qx_JsAPI_Document_GetCurrentView() == a.view;
}

void prv_eval(const char* source) {
    Qx_JsEngine_Release(Qx_JsEngine_Eval(source, static_cast<uint32_t>(strlen(source)), "bench.js"));
}

void prv_teardown(tApp& a) {
    Qx_JContext_Destroy();
    QxBenchUi_Close(&a);
}

}  // namespace

int main() {
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_js_ui_bench", &dir)) return 2;
    // Taps on an application-sized view of 20 elements.
    tApp a;
    if (!prv_setup(a, 20)) {
        std::fprintf(stderr, "qx_js_ui_bench: set-up failed\n");
        return 1;
    }
    pelu_event_enter_actions(a.ctx);
    tQxJsValue mark = Qx_JsEngine_Function(prv_mark);
    tQxJsValue global = Qx_JsEngine_Global();
    tQxJsValue name = Qx_JsEngine_StringZ("mark");
    Qx_JsEngine_Release(Qx_JsEngine_Set(global, name, mark));
    Qx_JsEngine_Release(name);
    Qx_JsEngine_Release(global);
    Qx_JsEngine_Release(mark);
    prv_eval(
        "var d = require('document'); var n = 0;"
        "d.getElementById('target').onclick = function (e) { mark(); n += e.screenX; };");
    pelu_event_leave_actions(a.ctx, glueGetTicks());

    constexpr int kTaps = 500;
    for (int i = 0; i < kTaps; ++i) {
        uint32_t t = glueGetTicks();
        glue_mouse(a.ctx, t, 0, 0, 100 + i % 50, 100);
        // The release is the input the click rides on.
        s_input = Clock::now();
        glue_mouse(a.ctx, t + 40, 0, 1, 100 + i % 50, 100);
    }
    std::printf("js tap to handler: %.3f ms per tap over %d taps, %d handled (aim 2 ms)\n",
                s_handled > 0 ? s_latency_ms / s_handled : 0.0, kTaps, s_handled);

    prv_teardown(a);

    tApp b;
    if (!prv_setup(b, kElements)) {
        std::fprintf(stderr, "qx_js_ui_bench: set-up failed\n");
        return 1;
    }
    pelu_event_enter_actions(b.ctx);
    prv_eval("var d = require('document');");
    constexpr int kLookups = 2000;
    const char* last = "for (var i = 0; i < 2000; ++i) d.getElementById('e999');";
    auto t0 = Clock::now();
    prv_eval(last);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kLookups;
    std::printf("js getElementById on a view of %d elements, last element: %.4f ms (aim 0.05 ms)\n", kElements, ms);
    // A fresh wrapper each time: the view's bindings are dropped between lookups.
    double fresh = 0;
    for (int i = 0; i < 200; ++i) {
        plumo_assoc_unbind_view(b.view);
        auto t1 = Clock::now();
        prv_eval("d.getElementById('e999');");
        fresh += std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    }
    std::printf("js getElementById on a view of %d elements, new wrapper: %.4f ms (aim 0.05 ms)\n", kElements,
                fresh / 200);
    pelu_event_leave_actions(b.ctx, glueGetTicks());
    prv_teardown(b);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
