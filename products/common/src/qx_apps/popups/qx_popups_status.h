#pragma once
// The goal celebrations ("Celebrate", "Goals" with its fireworks and rainbow),
// the always-on clock ("AodClock", "AOD Off Hours") and the power notices
// ("Battery", "Battery temperature", "Charger fault", "SysCriticalBattery"):
// their catalogue rows, private states (shared with the tests) and seams.
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"

// ---- catalogue rows ----
extern const tQxPopupDescriptor g_qx_popup_celebrate;             // 36
extern const tQxPopupDescriptor g_qx_popup_goals;                 // 11
extern const tQxPopupDescriptor g_qx_popup_aod_clock;             // 29
extern const tQxPopupDescriptor g_qx_popup_aod_off_hours;         // 30
extern const tQxPopupDescriptor g_qx_popup_battery;               // 12
extern const tQxPopupDescriptor g_qx_popup_battery_temperature;   // 47
extern const tQxPopupDescriptor g_qx_popup_charger_fault;         // 13
extern const tQxPopupDescriptor g_qx_popup_sys_critical_battery;  // 34

// The catalogue row of one of these popups by id, null for any other id.
const tQxPopupDescriptor* Qxgui_PopupsStatus_Descriptor(uint8_t popup_id);

// ---- celebrations ----
struct tQxCelebrateState {
    uint32_t goal;
    uint32_t value;
};
static_assert(sizeof(tQxCelebrateState) == 8, "Celebrate keeps 8 bytes");

constexpr uint32_t kqx_goals_running = 1;
constexpr uint32_t kqx_goals_stopped = 0x80000000u;
#pragma pack(push, 4)
struct tQxGoalsState {
    uint32_t goal;
    int64_t start;              // ms, the time stamp of the event that started the animation
    int32_t elapsed;            // ms
    uint32_t run;               // kqx_goals_running or kqx_goals_stopped (0 before the start)
    uint32_t finished_modules;  // rainbow: bit per module
    uint32_t popup;             // rainbow: the "popup" element
    uint64_t modules;           // rainbow: the module handle cache (static, shared)
    uint32_t module_count;
};
#pragma pack(pop)
static_assert(sizeof(tQxGoalsState) == 40, "Goals keeps 40 bytes");

// A record with the celebration count field the count is handed in.
struct tQxCelebrationCountRecord {
    uint16_t count;
};
// Stores the celebrations counted since the last take and starts again at 0.
void Qx_PopupGoals_TakeCelebrationCount(tQxCelebrationCountRecord* record);

// The view the Goals popup loads next: 0 by a fresh random number, 1 always
// fireworks, 2 always the rainbow (tests and the benchmark).
void Qxgui_PopupGoals_ForceView(uint32_t which);

// The fireworks' frame drawing outside a popup (the benchmark): initialise with
// a start time, then draw the frame at an elapsed time into a primitive. The
// number of drawing calls made.
void Qxgui_PopupGoals_FireworksInit(uint32_t t0);
uint32_t Qxgui_PopupGoals_FireworksFrame(uint32_t primitive, int32_t elapsed, int32_t width, int32_t height);
void Qxgui_PopupGoals_FireworksEnd();
// One rainbow step of a rainbow view at a time stamp, outside a popup (the benchmark).
void Qxgui_PopupGoals_RainbowStep(PELUview* view, tQxGoalsState* state, int64_t time);
// The size each module record's stripe cache is given when the rainbow's cache
// is next filled (0: the full 128 bytes); a record shorter than that is a broken
// cache and ends the process at the module's next step (tests).
void Qxgui_PopupGoals_SetStripeCacheBytes(uint32_t bytes);

// ---- always-on clock ----
#pragma pack(push, 4)
struct tQxAodClockState {
    uint8_t tick_due;
    uint8_t battery_level;
    uint8_t app_cover;
    uint8_t app_running;
    int32_t charger_state;
    uint32_t gauge_1;
    uint32_t gauge_2;
    uint8_t forced;
    uint8_t spare[3];
};
#pragma pack(pop)
static_assert(sizeof(tQxAodClockState) == 20, "AodClock keeps 20 bytes");

// The foreground application's always-on granularity read (the launcher's by
// default; null restores it).
typedef eQxStatus (*tQxAodTickModeFn)(uint32_t* mode);
void Qxgui_PopupAod_SetTickModeReader(tQxAodTickModeFn reader);

// ---- power ----
enum eQxBatteryPopupMode : uint32_t {
    kqx_battery_charging = 0,
    kqx_battery_downloading = 1,
    kqx_battery_no_wifi = 2,
};
struct tQxBatteryPopupState {
    uint32_t previous_mode;
    uint32_t mode;
};
static_assert(sizeof(tQxBatteryPopupState) == 8, "Battery keeps 8 bytes");
// The level animation of a battery level in a mode: the rings and fill element ids.
void Qxgui_PopupBattery_LevelAnimation(uint32_t level, uint32_t mode, const char** rings, const char** fill);
constexpr uint32_t kqx_battery_temp_hot = 1;
constexpr uint32_t kqx_battery_temp_cold = 12;
