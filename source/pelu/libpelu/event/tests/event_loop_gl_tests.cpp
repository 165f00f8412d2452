// The loop as an application thread runs it: the renderer and the canvas are
// created on the host's GL context and the host main loop draws once.
#include "source/pelu/libpelu/event/tests/event_test_env.h"

#include <cstdlib>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"

namespace {

class EventLoopGl : public EventTestEnv {
  protected:
    void SetUp() override {
        Qx_Vos_Init(nullptr);
        // the same hidden offscreen window whatever display the developer has
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, true), kqx_ok);
        EventTestEnv::SetUp();
        Qx_ServiceSdl_GlContextAcquire();
    }
    void TearDown() override {
        // views, canvas and renderer go while the glue context and GL still live
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = pelu_first_view(ctx_)) delete_svgml(v);
        if (PELUcanvas* canvas = glueGetCanvasContext(ctx_)) delete_canvas(canvas);
        if (PELUgraphics* g = glueGetGraphicsContext(ctx_)) delete_graphics(g);
        glueSetGraphicsContext(ctx_, nullptr);
        EventTestEnv::TearDown();
        Qx_ServiceSdl_GlContextRelease();
    }
};

TEST_F(EventLoopGl, EventLoopReplacesTheRootViewRegistersCallbacksAndRuns) {
    Markup("/mnt/assets/loop/main.view", one_button_markup());
    PELUviewDefinition rows[] = {{"/mnt/assets/loop/main.view", record_view, nullptr}};
    PELUapplicationDefinition def = {};
    def.header = PELU_APP_DEFINITION_HEADER;
    def.width = 336;
    def.height = 336;
    def.title = "test";
    def.views = rows;
    def.view_count = 1;
    PELUview* root = create_svgml(ctx_, "", 336, 336, 0, 0, 0, 0, post_event_callback);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(event_loop(root, 0, 0, nullptr, &def), 0);
    EXPECT_EQ(host_.glue.callbacks.mouse, glue_mouse);
    EXPECT_EQ(host_.glue.callbacks.signal, glue_signal);
    EXPECT_EQ(host_.glue.callbacks.execute, glue_execute_callback);
    EXPECT_EQ(glueGetTypeToTypeHandleCallback(ctx_), search_type_callback);
    EXPECT_EQ(ec_->pointer_down, PELU_REF_UNDEFINED);
    EXPECT_EQ(ec_->frame_counter, 1u);  // the host main loop drew once
    EXPECT_EQ(Of(kpelu_ev_load).size(), 2u);
    PELUview* top = pelu_last_view(ctx_);
    ASSERT_NE(top, nullptr);
    EXPECT_NE(top, root);
    EXPECT_EQ(event_loop(nullptr, 0, 0, nullptr, &def), 22);
    def.width = 0;
    EXPECT_EQ(event_loop(top, 0, 0, nullptr, &def), 22);
}

}  // namespace
