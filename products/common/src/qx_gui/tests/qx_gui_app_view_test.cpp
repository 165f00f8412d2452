// A whole road: a test application whose view is a small markup file is
// launched through the launcher, runs on its own thread in the message loop
// with the UI runtime's event loop, comes to the foreground and paints.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_app_pelu.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/event/pelu_event.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

constexpr char kView[] = "/mnt/assets/testapp/main.view";
constexpr uint32_t kApp = 5;

int32_t prv_view_event(PELUview*, uint32_t, void*, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

// The application's own markup: one view.
const PELUviewDefinition kViews[] = {{kView, prv_view_event, nullptr}};
PELUapplicationDefinition prv_definition() {
    PELUapplicationDefinition def = {};
    def.header = PELU_APP_DEFINITION_HEADER;
    def.width = 336;
    def.height = 336;
    def.depth = static_cast<int32_t>(0x80000000u);
    def.title = "testapp";
    def.views = kViews;
    def.view_count = 1;
    return def;
}
const PELUapplicationDefinition g_definition = prv_definition();

tQxGuiAppDescriptor prv_descriptor() {
    tQxGuiAppDescriptor d = {};
    d.view_mode = 1;
    d.document = &g_definition;
    d.heap_alloc = malloc;
    d.heap_free = free;
    return d;
}
const tQxGuiAppDescriptor g_descriptor = prv_descriptor();

// The same application with a view row the runtime refuses (no view callback).
const PELUviewDefinition kRefusedViews[] = {{kView, nullptr, nullptr}};
PELUapplicationDefinition prv_refused_definition() {
    PELUapplicationDefinition def = prv_definition();
    def.views = kRefusedViews;
    return def;
}
const PELUapplicationDefinition g_refused_definition = prv_refused_definition();
tQxGuiAppDescriptor prv_refused_descriptor() {
    tQxGuiAppDescriptor d = prv_descriptor();
    d.document = &g_refused_definition;
    return d;
}
const tQxGuiAppDescriptor g_refused_descriptor = prv_refused_descriptor();
std::atomic<const tQxGuiAppDescriptor*> g_run{&g_descriptor};

int32_t prv_runner(int32_t, char**) {
    Qx_Gui_App_Run(g_run.load());
    return 0;
}

void prv_pump(tQxVosMsgQueueHandle owner) {
    uint8_t payload[32];
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    while (Qx_Vos_MsgQueueReceive(owner, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        (void)Qx_Gui_Launcher_ProcessEvent(type, subtype, payload);
    }
}

// The frames the window shell presents, as its frame sink gets them (red, green,
// blue, alpha per pixel): the centre pixel of the last one, as 0xAABBGGRR.
std::atomic<uint32_t> g_centre{0};
std::atomic<int> g_frames{0};
bool prv_streaming() { return true; }
eQxStatus prv_sink(const uint8_t* pixels, uint64_t byte_count) {
    if (byte_count < 336u * 336u * 4u) return kqx_ok;
    const uint8_t* p = pixels + (168u * 336u + 168u) * 4u;
    g_centre.store(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    ++g_frames;
    return kqx_ok;
}

uint32_t prv_state() {
    uint32_t state = 0;
    Qx_Gui_Launcher_GetAppState(kApp, &state);
    return state;
}

class GuiAppView : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_Init(nullptr);
        // An earlier test's GUI loop still draws through the window shell: it ends
        // before the shell opens again.
        QxWmTest_Reset();
        g_run.store(&g_descriptor);
        g_frames.store(0);
        g_centre.store(0);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, true), kqx_ok);
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        // "/mnt/assets" is the application's own assets folder under the watch's root.
        const std::string host = "apps/" + std::to_string(kApp) + "/assets/testapp/main.view";
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host)
            << "<svg id=\"root\" width=\"336\" height=\"336\">"
               "<rect id=\"fill\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#FF0000\"/></svg>";

        Qx_ServiceSdl_SetFrameStream(prv_streaming, prv_sink);
        QxWmTest_StartLoop(true);
        WM_SetShellOps(nullptr);  // frames are presented by the window shell
        Qx_ServiceKey_Init();
        owner = Qx_Vos_MsgQueueCreate("sysq", 60, 32);
        // The system application takes key events too, beside the application.
        ASSERT_EQ(Qx_ServiceKey_Subscribe(owner), kqx_ok);
        ASSERT_EQ(Qx_Gui_Launcher_Init(owner), kqx_ok);
        Qx_Gui_Launcher_SetInstalledCheck([](uint32_t) { return true; });
        Qx_Gui_App_SetUiOps(Qx_Gui_App_PeluUiOps(), 0);
        Qxsys_ProcessMgr_SetAppRunner(prv_runner);
    }
    void TearDown() override {
        Qx_Gui_Launcher_Deinit();
        Qx_Gui_App_SetUiOps(nullptr, 0);
        Qx_ServiceSdl_SetFrameStream(nullptr, nullptr);
        (void)Qx_ServiceKey_Unsubscribe(owner);
        (void)Qx_Vos_MsgQueueDelete(owner);
    }
    // Ends the running application through its close request.
    void End() {
        Qx_Gui_Launcher_RequestTerminateApp(kApp, kqx_term_reason_requested);
        ASSERT_TRUE(QxTest_WaitUntil([&] {
            prv_pump(owner);
            return prv_state() == kqx_app_state_terminating;
        }));
        Qx_Gui_Launcher_NotifyAppExited(kApp);
        EXPECT_TRUE(QxTest_WaitUntil([&] {
            prv_pump(owner);
            return prv_state() == 0;
        })) << "the application ends when its window is gone";
    }
    tQxVosMsgQueueHandle owner = 0;
};

TEST_F(GuiAppView, LaunchedApplicationRunsItsMarkupViewAndPaints) {
    ASSERT_EQ(Qx_Gui_Launcher_Launch(kApp, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
    ASSERT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner);
        return prv_state() == kqx_app_state_foreground && Qx_Gui_Launcher_HasPainted(kApp);
    })) << "state "
        << prv_state();
    // Its markup was loaded as its view and drawn into the frame presented after
    // its first paint: the red rect fills the display.
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner);
        return g_frames.load() > 0 && g_centre.load() == 0xFF0000FFu;
    })) << std::hex
        << "centre pixel 0x" << g_centre.load() << " after " << std::dec << g_frames.load() << " frames";
    tQxGuiAppContext* context = Qx_Gui_App_GetAppContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->state, kqx_gui_app_state_foreground);
    PELUview* view = pelu_last_view(context->glue);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(find_relative_svgml_elem(view, 0, 0, PELU_FIND_FOLLOWING, 0, "fill"), PELUundefined);
    // The console's inspection finds elements of the view by id.
    PELUview* found_in = nullptr;
    int32_t element = 0;
    EXPECT_EQ(Qx_Gui_App_FindElement(context, "fill", nullptr, &found_in, &element), kqx_ok);
    EXPECT_EQ(Qx_Gui_App_FindElement(context, "fill", "root", &found_in, &element), kqx_ok);
    EXPECT_EQ(Qx_Gui_App_FindElement(context, "nothing", nullptr, &found_in, &element), kqx_not_found);
    EXPECT_EQ(Qx_Gui_App_FindElement(context, "fill", "nothing", &found_in, &element), kqx_not_found);
    bool shown = false;
    EXPECT_EQ(Qx_WM_IsWindowShown(context->window, &shown), kqx_ok);
    EXPECT_TRUE(shown);

    End();
}

TEST_F(GuiAppView, ApplicationWhoseMarkupDoesNotLoadReportsAndIsEndedAtItsNextRequest) {
    g_run.store(&g_refused_descriptor);
    ASSERT_EQ(Qx_Gui_Launcher_Launch(kApp, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
    // It reports its creation, is asked to the foreground, and answers by asking
    // to be ended: the launcher is then ending it.
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner);
        return prv_state() == kqx_app_state_terminating;
    })) << "state "
        << prv_state();
    EXPECT_EQ(Qx_Gui_Launcher_GetForegroundAppId(), 127);
    Qx_Gui_Launcher_NotifyAppExited(kApp);
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner);
        return prv_state() == 0;
    }));
}

}  // namespace
