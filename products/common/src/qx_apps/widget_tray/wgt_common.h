#pragma once
// The widget tray's widget table and the widgets' persistent state: six 33-byte
// blocks (an enabled flag and a 32-byte settings area each) in the tray state,
// field 11 of the switcher store, and the operations through which the tray
// reaches each widget.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"
#include "source/pelu/libpelu/event/pelu.h"

constexpr uint32_t WGT_STATE_SIZE = 200;
constexpr uint32_t WGT_BLOCK_SIZE = 33;
constexpr uint32_t WGT_SETTINGS_SIZE = 32;
constexpr uint32_t WGT_WIDGET_COUNT = 6;
constexpr uint32_t WGT_STATE_DEFAULTS_APPLIED = 198;
constexpr uint32_t WGT_STATE_FIRST_USE_DONE = 199;
constexpr uint32_t WGT_SETTINGS_MAGIC = 0xA5A5A5A5u;
constexpr uint32_t WGT_ICON_PATH_SIZE = 128;

// The tray view's own timer values; any other value is a widget row.
constexpr uint64_t WGT_TIMER_COMPANIONS = 0xA5A5A5A5u;
constexpr uint64_t WGT_TIMER_REFRESH_ALL = 0xA5A5A5A7u;
constexpr uint64_t WGT_TIMER_RELOAD = 0xA5A5A5A9u;

// Rows of the widget table.
enum eWgtRow : uint32_t {
    kWgtRowWeather = 0,
    kWgtRowCoreToday = 1,
    kWgtRowAdvancedToday = 2,
    kWgtRowLoggingToday = 3,
    kWgtRowRelax = 4,
    kWgtRowEdaStress = 5,
};

struct tWgtWidgetSettings {
    uint8_t bytes[WGT_SETTINGS_SIZE];
};

// What a widget's init hands the tray. The first six slots must be set.
struct tWgtWidgetOps {
    int32_t (*update)(PELUview* view, uint32_t row, uint32_t mode, uint8_t enabled);
    int32_t (*spare)(PELUview* view);
    int32_t (*tap)(PELUview* view, PELUelementHandle element, tQxGuiAppContext* context, uint8_t* block);
    int32_t (*open_settings)(PELUview* view, uint32_t flag);
    int32_t (*add)(PELUview* view, uint32_t flag);
    int32_t (*on_event)(PELUview* view, PELUelementHandle element, tQxGuiAppContext* context, int64_t time,
                        uint32_t code, int64_t value, int64_t data1, int64_t data2);
    int32_t period_ms;  // -1: no update timer
    bool (*match_id)(PELUview* view, const char* id, uint32_t flag);
    bool (*is_shown)(PELUview* view, const char* id);
};

typedef const tWgtWidgetOps* (*tWgtInitFn)(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only);
typedef eQxStatus (*tWgtResetFn)();

struct tWgtWidgetDef {
    uint8_t* block;
    const char* id;
    tWgtInitFn init;
    tWgtResetFn reset;
    const tWgtWidgetOps* ops;
    uint8_t companion_uuid[16];
    uint8_t initialised;
    uint8_t companion_data;
    const char* page_ids;
};

// ---- the table and the state ----
tWgtWidgetDef* Wgt_GetTable();
uint8_t* Wgt_GetStateBytes();
tWgtWidgetDef* Wgt_FindWidget(const char* id, bool ready);
eQxStatus Wgt_GetState(const char* id, uint8_t* enabled);
eQxStatus Wgt_SetState(const char* id, uint8_t enabled);
// 32 and the widget's settings area; 0 for an unknown id or bad arguments.
int32_t Wgt_GetWidgetSettings(const char* id, uint8_t** settings);
void Wgt_SetPageIds(const char* id, const char* page_ids);
void Wgt_SaveState();
// Reads the tray state from the switcher store (zeros when it cannot be had).
void Wgt_LoadState();
void Wgt_ResetAll();
void Wgt_RequestUpdate(const char* id);
void Wgt_InitCompanionAppData(const uint8_t* uuid);
eQxStatus Wgt_GetAppIconPath(const uint8_t* uuid, char* buffer);
eQxStatus Wgt_NotifyCompanionStarted(const uint8_t* uuid);
eQxStatus Wgt_NotifyCompanionStopped(const uint8_t* uuid);
int32_t Wgt_SetDisplay(PELUview* view, PELUelementHandle element, bool show);
// The usage record of the tray (event 109) and its bits.
uint8_t Wgt_UsageBits();
void Wgt_UsageRecord(uint32_t subtype, const void* bytes, uint32_t length);

// The companion slots: 0 announce start, 1 announce stop, 2 and 3 done.
struct tWgtCompanionSlot {
    uint8_t uuid[16];
    uint8_t state;
};
tWgtCompanionSlot* Wgt_GetCompanionSlots();  // two: weather, today

// ---- settings-view helpers ----
int32_t Wgt_HandleMainSwitch(PELUview* view, PELUelementHandle element, uint32_t code, const char* id);
int32_t Wgt_SettingsDone(PELUview* view, uint32_t code);
int32_t Wgt_SettingsSwipeBack(PELUview* view, uint32_t code);

// ---- the application context of the tray's thread ----
void Wgt_SetContext(tQxGuiAppContext* context);
tQxGuiAppContext* Wgt_GetContext();

// ---- what the tray tells outside (usage records, phone announcements,
// deep links); the desktop's services keep nothing, so tests watch here ----
enum eWgtOutKind : uint32_t {
    kWgtOutUsage = 0,
    kWgtOutStarted = 1,
    kWgtOutStopped = 2,
    kWgtOutDeepLink = 3,
};
struct tWgtOutRecord {
    uint32_t kind;
    uint32_t subtype;  // usage: subtype; started/stopped: the lookup's status; deep link: index
    uint8_t bytes[8];
    uint32_t length;
};
typedef void (*tWgtOutSink)(const tWgtOutRecord* record);
void Wgt_SetOutSink(tWgtOutSink sink);
void Wgt_Out(uint32_t kind, uint32_t subtype, const void* bytes, uint32_t length);

// How the widgets start their applications (the switcher's launch by UUID
// unless replaced; null restores it).
typedef void (*tWgtLaunchFn)(tQxGuiAppContext* context, const uint8_t* uuid, const char* argument);
void Wgt_SetLauncher(tWgtLaunchFn launch);
void Wgt_LaunchApp(tQxGuiAppContext* context, const uint8_t* uuid, const char* argument);

// The widgets' settings views' event callbacks.
int32_t Wgt_EdaStressSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                      int64_t value, int64_t data1, int64_t data2);
int32_t Wgt_RelaxSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                  int64_t value, int64_t data1, int64_t data2);
int32_t Wgt_WeatherSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                    int64_t value, int64_t data1, int64_t data2);

// ---- the widgets' entry points ----
const tWgtWidgetOps* Wgt_InitWeather(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only);
eQxStatus Wgt_ResetWeather();
const tWgtWidgetOps* Wgt_InitCoreToday(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only);
eQxStatus Wgt_ResetCoreToday();
const tWgtWidgetOps* Wgt_InitAdvancedToday(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only);
eQxStatus Wgt_ResetAdvancedToday();
const tWgtWidgetOps* Wgt_InitLoggingToday(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only);
eQxStatus Wgt_ResetLoggingToday();
const tWgtWidgetOps* Wgt_InitRelax(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only);
eQxStatus Wgt_ResetRelax();
const tWgtWidgetOps* Wgt_InitEdaStress(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only);
eQxStatus Wgt_ResetEdaStress();

// Forgets the rows' initialised flags, operations and page ids, the companion
// slots and the widgets' kept pointers, as at the process's start (tests).
void Wgt_ResetProcessState();
void Wgt_EdaStress_ResetProcessState();
