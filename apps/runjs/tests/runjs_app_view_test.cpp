// An installed JavaScript application end to end: its package is installed
// through the package manager, the launcher starts it on its own thread in the
// GUI framework with the UI runtime, its main view is loaded and pushed, its
// script changes an element's text, a touch on the screen runs its listener,
// and the back key ends it through the launcher.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/runjs/src/runjs_app.h"
#include "products/common/src/qx_apps/runjs/shared_js_app.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_app_pelu.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_wait.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr char kUuid[] = "0123abcd-0000-4000-8000-0000000040e2";

const char* kManifest = R"({"uuid": "0123abcd-0000-4000-8000-0000000040e2", "name": "Tapper", "buildId": "0x40", )"
                        R"("apiVersion": "7.0.0", "appType": "app", "main": "index.js", "svgMain": "index.view", )"
                        R"("svgWidgets": "widgets.defs", "supports": {"screenSize": {"w": 336, "h": 336}}})";

const char* kView =
    "<svg id=\"main\" width=\"336\" height=\"336\">"
    "<rect id=\"x\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#000000\"/>"
    "<text id=\"label\" text-length=\"16\" x=\"100\" y=\"150\" fill=\"#FFFFFF\">ready</text>"
    "</svg>";

// The script counts taps on "x" in the label's text and keeps the back key
// once, on request.
const char* kScript =
    "var d = require('document');\n"
    "var label = d.getElementById('label');\n"
    "label.text = 'hi';\n"
    "var same = d.getElementById('label') === label;\n"
    "var taps = 0;\n"
    "d.getElementById('x').addEventListener('click', function (e) {\n"
    "  taps++; label.text = 'tap' + taps + (typeof e.screenX === 'number' ? 'n' : '') + (same ? 's' : '');\n"
    "});\n"
    "var kept = false;\n"
    "d.onkeypress = function (e) {\n"
    "  if (e.key === 'back' && !kept) { kept = true; e.preventDefault(); label.text = 'kept'; }\n"
    "};\n";

std::atomic<int> g_frames{0};
bool prv_streaming() { return true; }
eQxStatus prv_sink(const uint8_t*, uint64_t) {
    ++g_frames;
    return kqx_ok;
}

void prv_pump(tQxVosMsgQueueHandle owner) {
    uint8_t payload[32];
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    while (Qx_Vos_MsgQueueReceive(owner, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        (void)Qx_Gui_Launcher_ProcessEvent(type, subtype, payload);
    }
}

class RunJsAppView : public ::testing::Test {
protected:
    // The package environment serves every round of the process
    // (--gtest_repeat): it is made once.
    static void SetUpTestSuite() {
        static bool s_made = false;
        if (s_made) {
            return;
        }
        s_made = true;
        QxTestPkgEnv_Init();
        QxTestPkgEnv_StartAppmgr();
    }
    void SetUp() override {
        // The application is installed afresh for each test.
        ASSERT_TRUE(QxTestZip_WriteVirtual("/system/cache/tapper.zip",
                                           QxTestZip_Build({{"manifest.json", kManifest},
                                                            {"index.js", kScript},
                                                            {"index.view", kView},
                                                            {"widgets.defs", "<svg id=\"widgets\"/>"}})));
        eQxStatus installed = kqx_error;
        {
            QxTestQuietStdout quiet;
            installed = QxTestPkgEnv_Install("/system/cache/tapper.zip");
        }
        ASSERT_EQ(kqx_ok, installed);
        app_ = QxTestPkgEnv_IndexOf(kUuid);
        ASSERT_NE(QXAPPID_INVALID, app_);
        // An earlier round's GUI loop still draws through the window shell: it
        // ends before the shell opens again.
        QxWmTest_Reset();
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", 336, 336, true), kqx_ok);
        Qx_ServiceSdl_SetFrameStream(prv_streaming, prv_sink);
        QxWmTest_StartLoop(true);
        WM_SetShellOps(nullptr);
        Qx_ServiceKey_Init();
        owner_ = Qx_Vos_MsgQueueCreate("sysq", 60, 32);
        ASSERT_EQ(Qx_ServiceKey_Subscribe(owner_), kqx_ok);
        ASSERT_EQ(Qx_Gui_Launcher_Init(owner_), kqx_ok);
        Qx_Gui_Launcher_SetInstalledCheck([](uint32_t) { return true; });
        Qx_Gui_App_SetUiOps(Qx_Gui_App_PeluUiOps(), 0);
        Qxsys_ProcessMgr_SetAppRunner(Qxapp_RunJs_Main);
        Qxapp_RunJs_SetFramework(Qxapp_RunJs_GuiFramework());
    }
    void TearDown() override {
        Qx_Gui_Launcher_Deinit();
        Qx_Gui_App_SetUiOps(nullptr, 0);
        Qxapp_RunJs_SetFramework(nullptr);
        Qx_ServiceSdl_SetFrameStream(nullptr, nullptr);
        (void)Qx_ServiceKey_Unsubscribe(owner_);
        (void)Qx_Vos_MsgQueueDelete(owner_);
        QxTestPkgEnv_RemoveInstalled();
    }
    uint32_t State() {
        uint32_t state = 0;
        Qx_Gui_Launcher_GetAppState(app_, &state);
        return state;
    }
    // The label's text as the UI library holds it.
    std::string LabelText() {
        tQxGuiAppContext* context = Qx_Gui_App_GetAppContext();
        if (context == nullptr) return "";
        PELUview* found = nullptr;
        int32_t element = 0;
        if (Qx_Gui_App_FindElement(context, "label", nullptr, &found, &element) != kqx_ok) return "";
        const uint8_t* r = pelu_elem(found, element);
        uint32_t at = r != nullptr ? get_text_buffer_offset(pelu_rec_kind(r)) : 0;
        if (at == 0) return "";
        return std::string(reinterpret_cast<const char*>(r + at), pelu_rd16(r + PELU_TEXT_LENGTH));
    }
    uint8_t app_ = QXAPPID_INVALID;
    tQxVosMsgQueueHandle owner_ = 0;
};

TEST_F(RunJsAppView, ScriptTextTapAndBackKey) {
    ASSERT_EQ(Qx_Gui_Launcher_Launch(app_, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
    ASSERT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner_);
        return State() == kqx_app_state_foreground && Qx_Gui_Launcher_HasPainted(app_);
    })) << "state "
        << State();
    // The script ran: the label shows its text in a frame presented after it.
    ASSERT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner_);
        return LabelText() == "hi";
    })) << LabelText();
    int frames = g_frames.load();
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner_);
        return g_frames.load() > frames;
    }));

    // A tap on the screen reaches the script's click listener.
    Qx_WM_InjectTouch(1, 168, 168, 1000);
    Qx_WM_InjectTouch(2, 168, 168, 1060);
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner_);
        return LabelText() == "tap1ns";
    })) << LabelText();

    // The document's key handler keeps the back key once: the application stays.
    ASSERT_EQ(Qx_WM_InjectButton(33), kqx_ok);
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner_);
        return LabelText() == "kept";
    })) << LabelText();
    prv_pump(owner_);
    EXPECT_EQ(static_cast<uint32_t>(kqx_app_state_foreground), State());
    // Then the back key ends the application through the launcher.
    ASSERT_EQ(Qx_WM_InjectButton(33), kqx_ok);
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner_);
        return State() == kqx_app_state_terminating || State() == 0;
    })) << "state "
        << State();
    Qx_Gui_Launcher_NotifyAppExited(app_);
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        prv_pump(owner_);
        return State() == 0;
    }));
}

}  // namespace
