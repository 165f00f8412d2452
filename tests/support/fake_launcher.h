#pragma once
// Stands in for the application launcher: a stop request is counted and posted,
// as the launcher would receive it, to a queue the test owns.
#include <cstdint>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// The queue that receives the launcher's messages (0: none, requests are only counted).
void FakeLauncher_SetQueue(tQxVosMsgQueueHandle queue);
uint32_t FakeLauncher_StopRequests();
// The subtype of the stop request posted to that queue.
uint16_t FakeLauncher_StopSubtype();

// Launches: the answer the fake gives (default 18, launcher stopped), and what the
// last launch and terminate request asked for.
struct tFakeLauncherLaunch {
    uint32_t app_id;
    uint32_t mode;
    uint32_t source;
    uint32_t animation;
    uint32_t argc;          // words in the argument vector
    const char* first_arg;  // the vector's first word, or null (valid until the next launch)
};
void FakeLauncher_SetLaunchResult(eQxStatus status);
uint32_t FakeLauncher_Launches();
tFakeLauncherLaunch FakeLauncher_LastLaunch();
// The foreground application the fake reports (default 127: none).
void FakeLauncher_SetForegroundApp(uint8_t app_id);
// The application the fake reports as running, in front or not yet (default 127:
// none, as an idle launcher answers).
void FakeLauncher_SetRunningApp(uint8_t app_id);
uint32_t FakeLauncher_TerminateRequests();
uint32_t FakeLauncher_LastTerminatedApp();
// A running application's queue, as Qx_Gui_Launcher_GetAppQueue answers it (queue 0:
// the application is not running, 7). No application runs until one is given.
void FakeLauncher_SetAppQueue(uint32_t app_id, tQxVosMsgQueueHandle queue);
