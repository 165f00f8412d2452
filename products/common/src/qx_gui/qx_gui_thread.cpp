/*
 * Runs the thread that owns the GUI queue, handling waiting messages first and drawing only when
 * none is left. Qx_Gui_ThreadMain creates the queue, then the window manager on it, and only then
 * launches the system application. After an idle step the loop blocks until the next message.
 */
#include "products/common/src/qx_gui/qx_gui_thread.h"

#include "products/common/src/qx_gui/qx_gui_system_app.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "products/common/src/qx_gui/qx_gui_thread.cpp";

static void prv_dispatch(tQxVosMsgQueueHandle queue, int32_t wait_ms) {
    uint8_t payload[QX_GUI_QUEUE_MSG_SIZE] = {};
    uint16_t type = 0;
    uint16_t subtype = 0;
    uint32_t time = 0;
    eQxStatus status =
        Qx_Vos_MsgQueueReceive(queue, wait_ms, &type, &subtype, &time, payload, sizeof(payload), nullptr);
    // An empty queue with a wait of 0 would be fatal here too, so Qx_Gui_LoopOnce checks the count
    // first.
    QX_CHECK_AT(status == kqx_ok, kQxSource, 20);
    (void)Qx_WM_ProcessMessage(type, subtype, time, payload);
}

static void prv_idle_step() {
    WM_ProcessDisplayTransitions();
    WM_RemoveDeletedWindows();
    // Transitions and removals above run even with the display dark; only drawing is skipped.
    if (!Qx_WM_IsDisplayOn() && !Qx_WM_IsAodActive()) {
        return;
    }
    const tQxWmShellOps* shell = WM_GetShellOps();
    WM_ProfileMark(7);
    tQxDirtyRect rect = Qx_WM_DrawFrame(0, shell->frame_buffer(), 0, 1);
    // An empty rectangle means nothing changed, so nothing is presented.
    if (rect.width != 0 && rect.height != 0) {
        WM_ProfileMark(8);
        shell->update_display(&rect);
        WM_ProfileMark(9);
    }
    uint32_t delay = Qx_Gui_GetFrameDelay();
    if (delay != 0) {
        Qx_Vos_Sleep(delay);
    }
}

void Qx_Gui_LoopOnce(tQxVosMsgQueueHandle queue) {
    uint32_t used = 0;
    if (Qx_Vos_MsgQueueGetCounts(queue, &used, nullptr) == kqx_ok && used != 0) {
        prv_dispatch(queue, 0);
        return;
    }
    prv_idle_step();
    (void)WM_RequestFrame(0);
    Qx_Vos_ThreadIdleHook();
    prv_dispatch(queue, -1);
}

void Qx_Gui_MainLoop(tQxVosMsgQueueHandle queue) {
    for (;;) {
        Qx_Gui_LoopOnce(queue);
    }
}

void Qx_Gui_ThreadMain(void* arg) {
    (void)arg;
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("GUIQ", QX_GUI_QUEUE_DEPTH, QX_GUI_QUEUE_MSG_SIZE);
    QX_CHECK_AT(queue > 0, kQxSource, 67);
    QX_CHECK_AT(Qx_WM_Init(queue) == kqx_ok, kQxSource, 68);
    // The stage is set only once the window manager is up.
    QX_CHECK_AT(Qxsys_InitTracking_SetStage(kqx_init_stage_gui) == kqx_ok, kQxSource, 69);
    Qxsys_InitTracking_WaitAll();
    (void)Qx_Gui_SystemApp_Launch();
    Qx_Gui_MainLoop(queue);
}
