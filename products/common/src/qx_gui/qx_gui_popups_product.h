#pragma once
// The popup catalogue: every system popup by id, the twelve button-shortcut
// slots, and the routing of system messages, shortcuts and charger changes to
// the popups. Runs on the system application's thread, beside the popup manager.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_include/qx_status.h"

enum eQxPopupId : uint8_t {
    kqx_popup_template = 0,
    kqx_popup_expired = 1,
    kqx_popup_rtm = 2,
    kqx_popup_notif_center = 3,
    kqx_popup_call = 4,
    kqx_popup_pin_pad = 5,
    kqx_popup_system_dialog = 6,
    kqx_popup_pairing = 7,
    kqx_popup_bt_classic_pairing = 8,
    kqx_popup_fwup = 9,
    kqx_popup_confirm = 10,
    kqx_popup_goals = 11,
    kqx_popup_battery = 12,
    kqx_popup_charger_fault = 13,
    kqx_popup_reset_fail = 14,
    kqx_popup_run_detect = 15,
    kqx_popup_calibrate = 16,
    kqx_popup_music_download_paused = 17,
    kqx_popup_notif_single = 18,
    kqx_popup_notif_reply_error = 19,
    kqx_popup_alert_single = 20,
    kqx_popup_ipass = 21,
    kqx_popup_implicit_payment = 22,
    kqx_popup_blocked = 23,
    kqx_popup_dictation = 24,
    kqx_popup_voice_service_setup = 25,
    kqx_popup_voice_assistant = 26,
    kqx_popup_va_alert_error = 27,
    kqx_popup_mic_config = 28,
    kqx_popup_aod_clock = 29,
    kqx_popup_aod_off_hours = 30,
    kqx_popup_music = 31,
    kqx_popup_payment = 32,
    kqx_popup_app_close_confirm = 33,
    kqx_popup_sys_critical_battery = 34,
    kqx_popup_corner_keys = 35,
    kqx_popup_celebrate = 36,
    kqx_popup_halvon_assistant = 37,
    kqx_popup_halvon_assistant_error = 38,
    kqx_popup_bat_signal = 39,
    kqx_popup_manage_devices = 40,
    kqx_popup_output_control = 41,
    kqx_popup_source_control = 42,
    kqx_popup_volume_control = 43,
    kqx_popup_azm_nudge = 44,
    kqx_popup_mode_hold_select = 45,
    kqx_popup_exercise_shortcut_select = 46,
    kqx_popup_battery_temperature = 47,
    kqx_popup_keypad = 48,
};

constexpr uint8_t kQxPopupCount = 49;
constexpr uint8_t kQxPopupCatalogueSize = 62;
constexpr uint8_t kQxPopupShortcutBase = 50;
constexpr uint8_t kQxPopupShortcutCount = 12;

// The data of a channel-21 request between popups.
struct tQxPopupShowRecord {
    uint32_t caller_id;
    uint8_t priority;  // subtype 1: the priority to insert with
    uint8_t value;
    const void* data;
    uint32_t result;  // 3 from the caller; the target may overwrite it
};

const tQxPopupDescriptor* Qxgui_Popups_GetDescriptor(uint8_t popup_id);
// The first catalogue index holding the descriptor; 0 when none.
uint8_t Qxgui_Popups_GetPopupId(const tQxPopupDescriptor* descriptor);
// The default behaviour of every popup view (element form): the signals' entry
// and exit animations, touches extending a timeout that is about to run out,
// and the dismiss buttons and key.
int32_t Qxgui_Popups_DefaultCallback(PELUview* view, int32_t element, tQxPopupContext* context, uint32_t code,
                                     int64_t value);
// The view callback popups call for the events they leave (library form); 22
// when the element handle no longer resolves, else 0.
int32_t Qxgui_Popups_DefaultViewCallback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                         int64_t value, int64_t first, int64_t second);
// The start check of the catalogue; a broken row is fatal.
void Qxgui_Popups_CheckCatalogue();
struct tQxGuiAppContext;
// Clears the module state and registers the system application's queue with
// the event sources that exist (a failure is fatal).
eQxStatus Qxgui_Popups_Init(tQxGuiAppContext* app);
eQxStatus Qxgui_Popups_Deinit(tQxGuiAppContext* app);
// 8 handled, 12 not handled.
eQxStatus Qxgui_Popups_RouteSystemMessage(uint32_t type, uint16_t subtype, const void* payload);
// The descriptor a button shortcut opens, NULL when none (or an application was launched).
const tQxPopupDescriptor* Qxgui_Popups_TriggerShortcut(uint8_t index);
const tQxPopupDescriptor* Qxgui_Popups_GetModeHoldPopup(uint32_t kind);
// The mode-hold kind an application's shortcut stands for (4 payments, 3 the
// assistants), 0 for any other application.
uint32_t Qxgui_Popups_GetShortcutKindOfApp(const uint8_t* uuid);
// Launching from a shortcut is simulated: the launch is logged. 0.
eQxStatus Qxgui_Popups_LaunchApp(const uint8_t* uuid, const char* first, const char* second);
// The battery library's callback on the system application's thread: the
// charger state, and the always-on clock told of it while queued.
void Qxgui_Popups_OnBatteryChange(uint8_t percent, uint32_t charger_state, void* user);
// state 0 unconnected, 1 connected, 2 charging, 3 voltage low.
eQxStatus Qxgui_Popups_SetChargerState(uint8_t state, uint8_t force);
eQxStatus Qxgui_Popups_SetOrlaOnModeHold(bool on);
void Qxgui_Popups_SetMusicActive(bool on);
// The record the notification centre is to open as a single notification.
void Qxgui_Popups_SetPendingRecordId(uint32_t record_id);
uint32_t Qxgui_Popups_GetPendingRecordId();
// True (and the pending id cleared) when record_id is the pending one; 0 is fatal.
bool Qxgui_Popups_TakePendingRecordId(uint32_t record_id);

// Requests between popups by id.
eQxStatus Qxgui_Popups_Show(tQxPopupContext* caller, uint8_t popup_id, uint8_t value, uint8_t priority,
                            const void* data);
eQxStatus Qxgui_Popups_Update(tQxPopupContext* caller, uint8_t popup_id, const void* data);
eQxStatus Qxgui_Popups_Notify(tQxPopupContext* caller, uint8_t popup_id, const void* data);
// Subtype 4 to a queued target: its non-zero result; else 18 when a popup that is
// not deferred stands between caller and target, 0 otherwise. 1 without caller
// or descriptor, 18 when the target is not queued.
eQxStatus Qxgui_Popups_NotifyQueued(tQxPopupContext* caller, uint8_t popup_id, const void* data);
// True when no popup is queued or "ImplicitPayment" is the one on screen.
bool Qxgui_Popups_IsImplicitPaymentOnScreen();
bool Qxgui_Popups_IsQueued(uint8_t popup_id);
bool Qxgui_Popups_IsOnScreen(uint8_t popup_id);
eQxStatus Qxgui_Popups_Discard(uint8_t popup_id);

// The debug command channel (send a command to an application and wait for its
// answer; answer the command in progress): installed at start-up.
typedef eQxStatus (*tQxPopupDebugSendFn)(uint32_t app_id, uint16_t type, uint16_t subtype, const void* payload,
                                         size_t payload_size, void* result, size_t result_size);
typedef eQxStatus (*tQxPopupDebugResultFn)(const void* result, uint32_t size);
void Qxgui_Popups_SetDebugChannel(tQxPopupDebugSendFn send, tQxPopupDebugResultFn result);

// Debug requests to the system application (the console's assistant commands):
// the reply's status, or 3 when no reply came (not sent, or none within the
// sender's 10 s).
eQxStatus Qxgui_Popups_RequestVoiceAssistantShortcut();
eQxStatus Qxgui_Popups_RequestHalvonAssistantShortcut();
eQxStatus Qxgui_Popups_RequestVoiceServiceSetupShortcut();
// Hides "Halvon Assistant Error" then "Halvon Assistant"; the second send's status.
eQxStatus Qxgui_Popups_RequestHideHalvonAssistant();
