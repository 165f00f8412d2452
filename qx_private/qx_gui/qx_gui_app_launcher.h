#pragma once
// The application launcher: decides which application runs; its messages are
// handled on the system application's thread (the owner queue).
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Launcher message: stop launching and end the current application (reason 5).
constexpr uint16_t kqx_launcher_msg_stop = 102;
// Launcher message: end an application; payload {u32 id, u32 reason}.
constexpr uint16_t kqx_launcher_msg_terminate = 106;

// Makes the launcher's state on the system application's queue.
eQxStatus Qx_Gui_Launcher_Init(tQxVosMsgQueueHandle owner_queue);
// Posts the stop request to the owner queue; the post's status.
eQxStatus Qx_Gui_Launcher_RequestStop();
// The application in the foreground; 127 when none.
uint8_t Qx_Gui_Launcher_GetForegroundAppId();
// The running slot's application: 3 for a null out, 1 for a non-zero reserved
// byte, 8 while the slot is idle or ended.
eQxStatus Qx_Gui_Launcher_GetRunningAppId(uint8_t reserved, uint8_t* app_id);
// The running application's queue; 7 when it is not running.
eQxStatus Qx_Gui_Launcher_GetAppQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue);
// Starts an application (id 1..126, mode 0 foreground or 1 background): 1 for a
// bad id or mode, 18 while the launcher is stopped, 11 when it waits behind the
// running application.
eQxStatus Qx_Gui_Launcher_Launch(uint32_t app_id, uint32_t mode, uint32_t source, uint32_t animation,
                                 char** argv);
// Posts launcher message 106 {id, reason} to the owner queue; the post's status.
eQxStatus Qx_Gui_Launcher_RequestTerminateApp(uint32_t app_id, uint32_t reason);
