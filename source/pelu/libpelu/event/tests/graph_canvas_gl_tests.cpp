// The graph canvas presents its pixel buffer as a texture on the canvas: on an
// offscreen GL window, checked by the pixels save_graphics_image writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/event/graph_canvas.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

constexpr int64_t U = PELU_WORD_UNDEFINED;

class GraphCanvasGl : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        canvas_ = create_canvas(ctx_, kDisplay, kDisplay, 32, 0, 0);
        ASSERT_NE(canvas_, nullptr);
        ec_ = static_cast<PELUeventContext*>(std::calloc(1, sizeof(PELUeventContext)));
        ec_->glue = ctx_;
        glueSetEventContext(ctx_, ec_);
        glueSetTypeToTypeHandleCallback(ctx_, search_type_callback);
        glueSetTypeHandleToTypeCallback(ctx_, get_type_callback);
    }
    void TearDown() override {
        if (view_ != nullptr) delete_svgml(view_);
        glueSetEventContext(ctx_, nullptr);
        std::free(ec_);
        if (canvas_ != nullptr) delete_canvas(canvas_);
        delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ctx_)));
        GraphicsTest::TearDown();
    }
    // Writes the view's text at path and loads it as the test's view.
    void LoadView(const std::string& path, const std::string& text) {
        WriteText(path, text);
        invalidate_cache_file(cache_, path.c_str());
        view_ = load_svgml(nullptr, ctx_, path.c_str(), kDisplay, kDisplay, 0, 0, 0, 0, nullptr);
        ASSERT_NE(view_, nullptr);
        update_svgml_view_coverage(view_);
    }
    int32_t Send(uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
        auto e = static_cast<int32_t>(find_relative_svgml_elem(view_, 0, 0, PELU_FIND_FOLLOWING, 0, "graph"));
        return graph_canvas_widget_event(view_, PELU_REF_SYSTEM, e, 0, code, w1, w2, w3);
    }
    PELUcanvas* canvas_ = nullptr;
    PELUeventContext* ec_ = nullptr;
    PELUview* view_ = nullptr;
};

TEST_F(GraphCanvasGl, PaintDrawsTheBufferAtTheWidgetsPlaceOnlyAsFarAsTheValueReveals) {
    ASSERT_NO_FATAL_FAILURE(LoadView(
        "/mnt/assets/graphgl.view",
        "<svg id=\"main\"><svg id=\"graph\" type=\"graph-canvas\" mode=\"111113\" value=\"500\" x=\"0\" y=\"0\" "
        "width=\"336\" height=\"100\"><line id=\"graph-line\" fill=\"#ff0000\" opacity=\"1\" stroke-width=\"10\"/>"
        "</svg></svg>"));
    Send(kpelu_ev_load, U, U, 1);
    Send(kpelu_ev_load, U, U, 2);
    std::vector<float> points = {0.0f, 0.5f, 1.0f, 0.5f};
    ASSERT_EQ(Send(kpelu_ev_setdata, 101, 16, static_cast<int64_t>(reinterpret_cast<intptr_t>(points.data()))), 0);
    ClearDisplay();
    prepare_canvas(canvas_, 0);
    Send(kpelu_ev_paint, U, U, U);
    const tDisplayImage image = Snapshot();
    EXPECT_TRUE(image.At(80, 50) == kRgbRed) << image.At(80, 50);           // the line's colour
    EXPECT_TRUE(image.At(80, 10) == kRgbBackground) << image.At(80, 10);    // above the line
    EXPECT_TRUE(image.At(80, 200) == kRgbBackground) << image.At(80, 200);  // below the widget
    EXPECT_TRUE(image.At(250, 50) == kRgbBackground) << image.At(250, 50);  // value 500: the right half hidden
    Send(kpelu_ev_unload, U, U, 2);
}

// The caller owns a buffer it gives the widget: switching the memory digit to
// the widget's own buffer and back must neither draw into the caller's buffer
// again nor free it (the caller frees it, with its own allocator), and the
// widget's own buffer goes when a caller's is to come.
TEST_F(GraphCanvasGl, ACallersBufferStaysTheCallersThroughMemoryModeChanges) {
    ASSERT_NO_FATAL_FAILURE(
        LoadView("/mnt/assets/graphbuffer.view",
                 "<svg id=\"main\"><svg id=\"graph\" type=\"graph-canvas\" mode=\"111213\" x=\"0\" y=\"0\" "
                 "width=\"336\" height=\"100\"><line id=\"graph-line\" fill=\"#ff0000\" opacity=\"1\" "
                 "stroke-width=\"10\"/></svg></svg>"));
    constexpr size_t kBytes = 336 * 4 * 100;  // RGBA8888, 336 by 100
    const auto word = [](const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); };
    std::vector<float> points = {0.0f, 0.5f, 1.0f, 0.5f};

    // A caller's buffer, then the widget's own, then unloaded.
    Send(kpelu_ev_load, U, U, 1);
    Send(kpelu_ev_load, U, U, 2);
    uint8_t* first = new uint8_t[kBytes];
    ASSERT_EQ(Send(kpelu_ev_setdata, 102, static_cast<int64_t>(kBytes), word(first)), 0);
    ASSERT_EQ(Send(kpelu_ev_setmode, U, U, 100), 0) << "to the widget's own buffer";
    std::fill(first, first + kBytes, uint8_t{0xAB});
    ASSERT_EQ(Send(kpelu_ev_setdata, 101, 16, word(points.data())), 0);
    EXPECT_EQ(std::count(first, first + kBytes, uint8_t{0xAB}), static_cast<std::ptrdiff_t>(kBytes))
        << "the graph was drawn into the caller's buffer after the widget took its own";
    Send(kpelu_ev_unload, U, U, 2);
    std::fill(first, first + kBytes, uint8_t{0});  // still the caller's to use and to free
    delete[] first;

    // The widget's own buffer, then a caller's, then unloaded.
    Send(kpelu_ev_load, U, U, 1);
    Send(kpelu_ev_load, U, U, 2);
    ASSERT_EQ(Send(kpelu_ev_setmode, U, U, 200), 0) << "to a caller's buffer";
    uint8_t* second = new uint8_t[kBytes];
    ASSERT_EQ(Send(kpelu_ev_setdata, 102, static_cast<int64_t>(kBytes), word(second)), 0);
    Send(kpelu_ev_unload, U, U, 2);
    std::fill(second, second + kBytes, uint8_t{0});
    delete[] second;
}

}  // namespace
