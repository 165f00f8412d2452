#pragma once
// The application launcher: at most one application (besides the system
// application) runs, in the running slot; one more launch may wait in the
// pending slot. Public operations run on their callers' threads under
// "LAUNCHER"; its messages are handled on the system application's thread
// (the owner queue) by Qx_Gui_Launcher_ProcessEvent.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_LAUNCHER_NO_APP = 127;
constexpr uint32_t QX_LAUNCHER_HEARTBEAT_MS = 1000;
constexpr uint8_t QX_LAUNCHER_MAX_MISSED = 10;
constexpr uint32_t QX_LAUNCHER_RATE_WINDOW_S = 30;
constexpr uint32_t QX_LAUNCHER_RATE_MAX = 3;
constexpr uint16_t QX_LAUNCHER_TIMER_HEARTBEAT = 1;
constexpr uint32_t QX_APPID_SWITCHER = 116;
// The developer help site the queue-full console message points to (a setting).
#define QX_LAUNCHER_DEFAULT_HELP_ADDRESS "https://dev.quorix.example"

enum eQxLauncherState : uint32_t {
    kqx_app_state_idle = 0,
    kqx_app_state_creating = 1,
    kqx_app_state_backgrounding = 2,
    kqx_app_state_background = 3,
    kqx_app_state_foregrounding = 4,
    kqx_app_state_foreground = 5,
    kqx_app_state_terminating = 6,
    kqx_app_state_terminated = 7,
    kqx_app_state_creation_failed = 8,
};

// Subtypes of kqx_msg_launcher.
enum eQxLauncherMsg : uint16_t {
    kqx_launcher_msg_to_foreground = 0,
    kqx_launcher_msg_to_background = 1,
    kqx_launcher_msg_close = 2,
    kqx_launcher_msg_app_exited = 100,
    kqx_launcher_msg_state = 101,
    kqx_launcher_msg_stop = 102,
    kqx_launcher_msg_app_created = 103,
    kqx_launcher_msg_foreground_done = 104,
    kqx_launcher_msg_background_done = 105,
    kqx_launcher_msg_terminate = 106,
    kqx_launcher_msg_alive = 107,
    kqx_launcher_msg_first_paint = 108,
};

enum eQxLauncherTermReason : uint32_t {
    kqx_term_reason_unresponsive = 1,
    kqx_term_reason_exited = 2,
    kqx_term_reason_switcher = 4,
    kqx_term_reason_requested = 5,
    kqx_term_reason_memory_fault = 6,
    kqx_term_reason_bad_syscall = 7,
    kqx_term_reason_unknown = 8,
};

// Launch sources.
enum eQxLauncherSource : uint32_t {
    kqx_launch_source_switcher = 0,
    kqx_launch_source_console = 2,
    kqx_launch_source_devbridge = 3,
    kqx_launch_source_control = 4,
    kqx_launch_source_first_app = 5,
    kqx_launch_source_uuid = 6,
};

struct tQxLauncherSlot {
    uint32_t app_id;  // 1 to 126; 127 once released
    uint16_t process_id;
    uint32_t state;  // eQxLauncherState
    uint32_t mode;   // 0 foreground, 1 background
    uint32_t source;
    uint32_t animation;
    uint32_t reason;
    uint32_t window;
    uint32_t queue;
    uint8_t missed_heartbeats;
    uint8_t reprieve_used;
    uint8_t active;
    uint32_t launch_time;
    uint32_t termination_time;
    uint8_t first_frame_painted;
    uint32_t timeout_value;
    uint8_t aod_tick_registered;  // the application named its always-on update granularity
    uint32_t aod_tick_mode;       // 1 every second, else every minute
};

// Payload of kqx_launcher_msg_state (also the control server's status record).
struct tQxLauncherStateMsg {
    uint32_t app_id;
    uint32_t state;
    uint32_t animation;
    uint32_t source_or_reason;
};
static_assert(sizeof(tQxLauncherStateMsg) == 16, "the state record is 16 bytes");

// Payload of kqx_launcher_msg_app_created.
struct tQxLauncherCreatedMsg {
    uint32_t app_id;
    uint32_t window;
    uint32_t queue;
};

// ---- life of the launcher (system application thread) ----

// Fatal on any failure and on a second call.
eQxStatus Qx_Gui_Launcher_Init(tQxVosMsgQueueHandle owner_queue);
void Qx_Gui_Launcher_Deinit();
// 8 consumed, 12 not (the system application dispatches it), 5 after a stop request.
eQxStatus Qx_Gui_Launcher_ProcessEvent(uint16_t type, uint16_t subtype, const void* payload);

// ---- public operations (any thread; 18 when not initialised) ----

// 1 bad id or mode; 0 started or already there; 11 queued; 18 stopped; 7 no
// change possible; or the process manager's status.
eQxStatus Qx_Gui_Launcher_Launch(uint32_t app_id, uint32_t mode, uint32_t source, uint32_t animation, char** argv);
// Switches to the application with that UUID (see the rate limit): 3 refused,
// 15 not queued, else the status of asking the running application to end.
eQxStatus Qx_Gui_Launcher_LaunchAppByUuid(const uint8_t* uuid, char** argv, uint8_t allow_self);
// Posts 106 {id, reason} to the owner queue; no lock.
eQxStatus Qx_Gui_Launcher_RequestTerminateApp(uint32_t app_id, uint32_t reason);
// Posts 102 to the owner queue; no lock.
eQxStatus Qx_Gui_Launcher_RequestStop();
eQxStatus Qx_Gui_Launcher_NotifyAppExited(uint32_t app_id);
// Ends the running application at once (reason 4): 0, or 14.
eQxStatus Qx_Gui_Launcher_TerminateApp(uint32_t app_id);
eQxStatus Qx_Gui_Launcher_ForegroundApp(uint32_t app_id);
eQxStatus Qx_Gui_Launcher_BackgroundApp(uint32_t app_id);
uint32_t Qx_Gui_Launcher_GetAppWindow(uint32_t app_id);
eQxStatus Qx_Gui_Launcher_GetAppQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue);
eQxStatus Qx_Gui_Launcher_GetAppState(uint32_t app_id, uint32_t* state);
// The running application in state 5, else 127.
uint8_t Qx_Gui_Launcher_GetForegroundAppId();
uint8_t Qx_Gui_Launcher_GetForegroundAppIdNoLock();
// 3 null out, 1 non-zero reserved byte, 8 in states 0, 7 and 8.
eQxStatus Qx_Gui_Launcher_GetRunningAppId(uint8_t reserved, uint8_t* app_id);
// The always-on update granularity the foreground application registered (1
// every second, else every minute): 0 with the value; 8 while no application
// is in front; 14 when it registered none; 18 before the launcher runs.
eQxStatus Qx_Gui_Launcher_GetAodTickMode(uint32_t* mode);
// Registers it for the application in front (kept until that instance ends):
// 0; 8 while no application is in front; 18 before the launcher runs.
eQxStatus Qx_Gui_Launcher_SetAodTickMode(uint32_t mode);
bool Qx_Gui_Launcher_HasPainted(uint32_t app_id);
// True when the id is 1 to 126, is the running application and its main view has
// been loaded (its first frame is painted).
bool Qx_Gui_Launcher_IsUiLoaded(uint32_t app_id);
eQxStatus Qx_Gui_Launcher_GetAppTimeoutValue(uint32_t* value);
eQxStatus Qx_Gui_Launcher_SetAppTimeoutValue(uint32_t value);
eQxStatus Qx_Gui_Launcher_GetDurations(uint32_t* launch_ms, uint32_t* termination_ms);
// The reason the last ended application was ended with (0 before the first).
uint32_t Qx_Gui_Launcher_GetLastTerminationReason();

// ---- what applications post to the owner queue (0, or 4 when the post failed) ----

eQxStatus Qx_Gui_Launcher_NotifyAppCreated(uint32_t window, uint32_t queue);
eQxStatus Qx_Gui_Launcher_NotifyForegroundDone();
eQxStatus Qx_Gui_Launcher_NotifyBackgroundDone();
eQxStatus Qx_Gui_Launcher_RequestTerminateSelf(uint32_t reason);
eQxStatus Qx_Gui_Launcher_NotifyAlive();
eQxStatus Qx_Gui_Launcher_NotifyFirstPaint();

// The address of the developer help site (null restores the default).
void Qx_Gui_Launcher_SetHelpAddress(const char* address);

// Whether the application is installed (the application manager's listing).
bool Qx_Gui_Launcher_IsInstalled(uint32_t app_id);
// Test seam: answers the installed question in place of the application manager
// (null restores it).
typedef bool (*tQxLauncherInstalledFn)(uint32_t app_id);
void Qx_Gui_Launcher_SetInstalledCheck(tQxLauncherInstalledFn check);
