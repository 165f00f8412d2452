#pragma once
// The switcher as the GUI core sees it: the system application's descriptor,
// its queue while it runs, and the switcher's private data record.
#include <cstdint>

#include "products/common/src/qx_apps/switcher/settings_scheduler.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"

struct PELUapplicationDefinition;

struct PELUview;

constexpr uint32_t kSwitcherNoApp = 127;
constexpr uint32_t kSwitcherHeapSize = 6144;

// Message subtypes of the switcher's timers.
enum eSwitcherTimer : uint16_t {
    kswitcher_timer_return_to_clock = 112,
    kswitcher_timer_calibration_startup = 124,
    kswitcher_timer_calibration_daily = 125,
    kswitcher_timer_snapshot = 126,
    kswitcher_timer_force_quit = 127,
    kswitcher_timer_scheduler = 128,
    kswitcher_timer_aod_page = 129,
    kswitcher_timer_bt_scan = 130,
    kswitcher_timer_today_reload = 131,
};
// The switcher's own notice to itself after creation (a timer message subtype).
constexpr uint16_t kSwitcherStartupNotice = 140;

// Signal values the switcher's own view receives.
enum eSwitcherSignal : uint32_t {
    kswitcher_signal_grid = 101,
    kswitcher_signal_language = 102,
    kswitcher_signal_app_foreground = 104,
    kswitcher_signal_comms_2 = 107,
    kswitcher_signal_comms_1 = 108,
    kswitcher_signal_comms_0 = 109,
    kswitcher_signal_setting = 110,
    kswitcher_signal_display_off = 111,
    kswitcher_signal_display_on = 112,
};

struct tSwitcherLaunchParams {
    const char* argument;  // null: none
    uint64_t reserved;
};

// The switcher's private data (local app ids; 127 = none).
struct tSwitcherAppData {
    uint32_t return_to_clock_timer;
    uint32_t aod_page_timer;
    uint32_t bt_scan_timer;
    uint32_t snapshot_timer;
    uint32_t force_quit_timer;
    uint32_t scheduler_timer;
    uint32_t today_reload_timer;
    uint32_t saved_grid_page;
    uint32_t touch_mode;
    void* system_strings;
    uint32_t system_strings_size;
    int32_t snapshot_surface;
    uint32_t presentation_flags;
    uint8_t calibrated;
    uint8_t calibration_reminder_pending;
    int32_t calibration_startup_timer;  // -1 once replaced by the daily one
    uint32_t calibration_daily_timer;
    uint32_t running_clock_id;
    uint32_t clock_switcher_app_id;
    uint32_t next_clock_id;
    uint8_t clock_launch_attempts;
    uint8_t clock_was_killed;
    uint32_t clock_install_view_state;
    uint8_t view_loaded;
    PELUview* view;
    int32_t switcher_element;
    int32_t grid_element;
    int32_t lock_element;
    int32_t view_element;
    uint32_t transition_target;
    uint32_t launch_request_time;
    uint32_t foregrounded_time;
    uint32_t first_paint_time;
    int32_t launch_tile;
    uint32_t transition;
    uint32_t awaiting_termination;
    uint32_t awaiting_event;
    uint8_t snapshot_to_desktop;
    int32_t desktop_background;
    tSettingsSchedulerState scheduler;
    PELUview* quick_settings_view;
    uint32_t qs_first_use_type;
    uint16_t qs_first_use_flags;
    uint8_t screen_wake_on;
    uint8_t quick_settings_visible;
    PELUview* tray_view;
    uint8_t tray_transparent;
    uint8_t tray_open;
    uint32_t tray_saved_fill;
    char tray_saved_opacity[10];
    uint8_t tray_shown;
    uint8_t quick_settings_shown;
    tSwitcherLaunchParams launch_params;
    char launch_argument[16];
    uint8_t tray_exit_reason;
    uint8_t status_indicators_visible;
    uint8_t status_container_expanded;
};

// The switcher's descriptor, with its hooks.
const tQxGuiAppDescriptor* Switcher_GetAppDescriptor();
// The system application's UI definition (its descriptor's document): the
// product's 15 application classes.
const PELUapplicationDefinition* Switcher_Main_GetUiDefinition();
// 0 and the switcher's queue while it runs, 3 otherwise.
eQxStatus Switcher_GetAppQueue(tQxVosMsgQueueHandle* queue);
// The switcher's record in the context; a null context or record ends the process.
tSwitcherAppData* Switcher_Main_GetAppData(const tQxGuiAppContext* context);
// The allocator of the data models' file trees: the switcher's UI heap.
struct tQxSmoAllocator* Switcher_Main_GetModelHeap(const tQxGuiAppContext* context);
// Switcher_GetAppQueue's answer for programs that play the switcher's thread
// without its application (0: not running); for tests.
void Switcher_Main_SetQueue(tQxVosMsgQueueHandle queue);

// Reads kqx_system_setting_notifications into the popup manager's three flags.
void Switcher_Main_ApplyNotificationSetting(tQxGuiAppContext* context);
// Draws the widget tray see-through over an application or solid over the clock.
void Switcher_Main_SetTrayTransparent(tQxGuiAppContext* context, bool requested);
// What an ended application may have left behind: exercise and relaxation
// states, button, airplane and always-on settings.
void Switcher_Main_ResetAfterApp(tQxGuiAppContext* context);
// The start-up launch of the view's first load: the first-time-use application
// after a first firmware, else the clock face.
void Switcher_Main_RunStartupLaunch(tQxGuiAppContext* context);
// The switcher's own view gets the signal (nothing without a glue context).
void Switcher_Main_Signal(tQxGuiAppContext* context, uint32_t value);

#include "products/common/src/qx_apps/switcher/switcher_clock.h"
