#pragma once
// The GUI thread: owns the window manager and draws the frames.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr int16_t QX_GUI_QUEUE_DEPTH = 20;
constexpr uint32_t QX_GUI_QUEUE_MSG_SIZE = 32;

// Body of "GUI": queue "GUIQ", starts the window manager, stage 1, then runs the GUI loop.
void Qx_Gui_ThreadMain(void* arg);
// Serves "GUIQ" for ever: every message at once, a frame when the queue runs dry.
[[noreturn]] void Qx_Gui_MainLoop(tQxVosMsgQueueHandle queue);
// One turn of the loop: handles the next queued message, or, with none queued,
// runs the idle step (display transitions, deferred removals, a frame) and then
// waits for and handles one message.
void Qx_Gui_LoopOnce(tQxVosMsgQueueHandle queue);
