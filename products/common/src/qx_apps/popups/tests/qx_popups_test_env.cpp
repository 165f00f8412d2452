/*
 * Builds the popup manager's surroundings for a test and gives it a way to ship markup, settle
 * queued work and send events to a popup. SetUp goes from services to event context, file system,
 * message queue, shipped views and base view, and only then starts the manager, which is given
 * app_; TearDown undoes this from the manager outwards. Settle, Context and ViewOf are the steps
 * the other helpers and derived fixtures build on.
 */
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"

#include <fstream>
#include <sstream>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_public_api/qxpub_dictation.h"
#include "tests/support/qx_test_sysapp_services.h"

void PopupsEnv::SetUp() {
    QxTest_StartSysAppServices();
    EventTestEnv::SetUp();
    glueSetFlag(ctx_, PELU_OPT_PUBLIC_EVENTS, 1);
    // The system application works in its assets folder, where "./Resources" lies.
    ASSERT_EQ(kqx_ok, Qx_Vfs_Init("apps/7/", "/mnt/assets/", nullptr, 0));
    Qx_Vos_MsgQueueInit();
    queue_ = Qx_Vos_MsgQueueCreate("popupstest", 60, 48);
    ASSERT_GT(queue_, 0);
    app_ = tQxGuiAppContext{};
    app_.glue = ctx_;
    app_.queue = queue_;
    app_.window = 1;
    for (const char* v : {"popup_template.view", "popup_system_dialog_template.view", "popup_dictation_connecting.view",
                          "popup_dictation_main.view", "popup_dictation_error.view", "popup_mic_disabled.view",
                          "popup_mic_cancel_selected.view", "popup_mic_enable_selected.view"}) {
        ShipView(v);
    }
    base_ = Open("/mnt/assets/switcher/main.view", "<svg id=\"base\" viewport-fill=\"black\"><rect/></svg>");
    ASSERT_NE(nullptr, base_);
    // Start-up sets up the dictation interface before the system application runs.
    ASSERT_EQ(kqx_ok, Qxpub_Dictation_Init());
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Init(&app_));
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_Enable(&app_, base_));
}

void PopupsEnv::TearDown() {
    // Clearing can leave signals behind, so Settle runs while the manager and its queue still
    // exist. The queue and the glue context go after the manager because app_ refers to both.
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    Qxgui_PopupMgr_Deinit(&app_);
    Qx_Vos_MsgQueueDelete(queue_);
    EventTestEnv::TearDown();
}

void PopupsEnv::ShipView(const std::string& name) {
    std::ifstream in(std::string(QX_POPUP_VIEWS_DIR) + "/" + name);
    ASSERT_TRUE(static_cast<bool>(in)) << name;
    std::stringstream text;
    text << in.rdbuf();
    Markup("./Resources/popups/" + name, text.str());
}

void PopupsEnv::ShipRecorded(const std::string& name, const std::vector<std::string>& ids) {
    std::ifstream in(std::string(QX_POPUP_VIEWS_DIR) + "/" + name);
    ASSERT_TRUE(static_cast<bool>(in)) << name;
    std::stringstream text;
    text << in.rdbuf();
    std::string markup = text.str();
    for (const std::string& id : ids) {
        // The id must be followed directly by the type attribute. For id "ok", the text id="ok"
        // type="button" becomes id="ok" type="test-recorder"; the 6 skips the length of type="
        // itself.
        size_t at = markup.find(" id=\"" + id + "\" type=\"");
        ASSERT_NE(std::string::npos, at) << id;
        size_t start = markup.find("type=\"", at) + 6;
        size_t end = markup.find('"', start);
        markup.replace(start, end - start, "test-recorder");
    }
    Markup("./Resources/popups/" + name, markup);
}

void PopupsEnv::Settle() {
    // Handling a signal or a frame may queue a further signal, so one pass need not be enough;
    // four rounds are run whatever happens.
    for (int i = 0; i < 4; ++i) {
        InLoop([] {
            Qxgui_PopupMgr_HandleSignal();
            Qxgui_PopupMgr_Process();
        });
    }
}

tQxPopupContext* PopupsEnv::Context(uint8_t popup_id) {
    return Qxgui_PopupMgr_GetQueuedContext(Qxgui_Popups_GetDescriptor(popup_id));
}

PELUview* PopupsEnv::ViewOf(uint8_t popup_id) { return Qxgui_PopupMgr_GetActiveView(Context(popup_id)); }

int32_t PopupsEnv::Deliver(uint8_t popup_id, const char* element_id, uint32_t code, int64_t value, int64_t second) {
    tQxPopupContext* c = Context(popup_id);
    PELUview* v = ViewOf(popup_id);
    // Fatal assertions need a void function, so the failure is recorded here and the early return
    // below keeps a null view from being used.
    EXPECT_NE(nullptr, c);
    EXPECT_NE(nullptr, v);
    if (c == nullptr || v == nullptr) {
        return -1;
    }
    int32_t rc = -1;
    InLoop([&] {
        // Without an element id the lookup is skipped and handle 1 is passed.
        PELUelementHandle e = element_id != nullptr ? peluGetElementById(v, 0, element_id, "*") : 1;
        EXPECT_NE(0u, e) << element_id;
        rc = PopupCallback(v, e, c, Now(), code, value, 0, second);
    });
    return rc;
}
