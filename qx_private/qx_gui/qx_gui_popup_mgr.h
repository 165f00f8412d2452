#pragma once
// The popup manager: which system popups exist, in which order they stand and
// which one is on screen. Single-threaded: every entry point runs on the thread
// that called Qxgui_PopupMgr_Init (the system application's); there is no lock.
// Popups ask for changes by setting request bits in their context; the manager
// applies them in one pass.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

struct tQxGuiAppContext;
struct PELUview;
struct tQxPopupContext;

// The request word a notice handler returns (bits 12..15 a new priority).
typedef uint32_t tQxPopupRequestFlags;

enum eQxPopupOp : uint32_t {
    kqx_popup_op_show = 1,
    kqx_popup_op_shortcut = 2,
    kqx_popup_op_refused = 4,
    kqx_popup_op_live = 16,  // added for a popup that has a context
    kqx_popup_op_live_show = 17,
    kqx_popup_op_live_shortcut = 18,
    kqx_popup_op_secondary_deadline = 20,
    kqx_popup_op_view_taken = 21,
    kqx_popup_op_state_changed = 22,
    kqx_popup_op_inserted = 48,  // added when the queue inserted the popup just now
    kqx_popup_op_inserted_show = 49,
    kqx_popup_op_inserted_shortcut = 50,
    kqx_popup_op_inserted_by_id = 52,
    kqx_popup_op_preload = 56,
    kqx_popup_op_discard = 80,
};

// Request bits.
constexpr uint32_t kqx_popup_req_priority_mask = 0xF000u;
constexpr uint32_t kqx_popup_req_insert = 0x10000u;
constexpr uint32_t kqx_popup_req_refresh = 0x20000u;
constexpr uint32_t kqx_popup_req_resort = 0x40000u;
constexpr uint32_t kqx_popup_req_resort_reload = 0x80000u;
constexpr uint32_t kqx_popup_req_front = 0x100000u;
constexpr uint32_t kqx_popup_req_replace_over = 0x200000u;
constexpr uint32_t kqx_popup_req_replace_under = 0x400000u;
constexpr uint32_t kqx_popup_req_signal = 0x800000u;
constexpr uint32_t kqx_popup_req_front_or_discard = 0x1000000u;
constexpr uint32_t kqx_popup_req_hold = 0x2000000u;
constexpr uint32_t kqx_popup_req_release_hold = 0x4000000u;
constexpr uint32_t kqx_popup_req_focus = 0x8000000u;
constexpr uint32_t kqx_popup_req_release_focus = 0x10000000u;
constexpr uint32_t kqx_popup_req_discard = 0x20000000u;
constexpr uint32_t kqx_popup_req_all = 0x3FFFF000u;
// A handler result at or above this adds its low bits to the default word.
constexpr uint32_t kqx_popup_req_no_change = 0xFFFF0000u;
constexpr uint32_t kqx_popup_req_invalid = 0xFFFE0000u;

// Status bits of a context's word.
constexpr uint32_t kqx_popup_st_view_loaded = 0x1u;
constexpr uint32_t kqx_popup_st_view_shown_once = 0x2u;
constexpr uint32_t kqx_popup_st_displayed = 0x4u;
constexpr uint32_t kqx_popup_st_first_shown = 0x8u;
constexpr uint32_t kqx_popup_st_closing = 0x10u;
constexpr uint32_t kqx_popup_st_load_failed = 0x20u;
constexpr uint32_t kqx_popup_st_deferred = 0x40u;
constexpr uint32_t kqx_popup_st_preloaded = 0x80u;
constexpr uint32_t kqx_popup_st_queued = 0x100u;
constexpr uint32_t kqx_popup_st_focus = 0x200u;
constexpr uint32_t kqx_popup_st_suppressed = 0x400u;
constexpr uint32_t kqx_popup_st_in_callback = 0x800u;
constexpr uint32_t kqx_popup_st_held = 0x440u;

typedef uint32_t (*tQxPopupNoticeFn)(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                     const void* data);
typedef const char* (*tQxPopupViewPathFn)(tQxPopupContext* context);
// The words of a view event besides its element and code.
struct tQxPopupEventArgs {
    int64_t time;
    int64_t value;
    int64_t first;
    int64_t second;
};
// Element form: (view, element offset (-1 system, -2 application), popup
// context, event arguments, markup event code).
typedef int32_t (*tQxPopupElementFn)(PELUview* view, int32_t element_offset, tQxPopupContext* context,
                                     const tQxPopupEventArgs* args, uint32_t event_code);
// Library form: the UI library's view event unchanged (view, element handle,
// owner = the popup context, time, library event code, value, first, second).
typedef int32_t (*tQxPopupViewCallbackFn)(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                          int64_t value, int64_t first, int64_t second);

// One constant catalogue entry.
struct tQxPopupDescriptor {
    const char* name;
    tQxPopupNoticeFn notice;
    tQxPopupViewPathFn view_path;
    tQxPopupElementFn element_handler;
    uint8_t priority;
    uint64_t state_size;       // at most kQxPopupStateSize
    uint32_t event_interface;  // 1: view callback, else element handler
    tQxPopupViewCallbackFn view_callback;
};

constexpr size_t kQxPopupStateSize = 760;
constexpr size_t kQxPopupPoolSize = 8;
constexpr size_t kQxPopupQueueSize = 5;
constexpr uint16_t kQxPopupWakeSubtype = 1010;
constexpr uint32_t kQxPopupSignalCode = 103;

// One live popup; the private state comes first.
struct tQxPopupContext {
    uint8_t state[kQxPopupStateSize];
    const tQxPopupDescriptor* descriptor;
    PELUview* active_view;
    PELUview* preloaded_view;
    uint32_t word;
    uint8_t priority;
    uint32_t deadline;
    uint32_t secondary_deadline;
};

// tQxPopupMgrState bits.
typedef uint32_t tQxPopupMgrState;
constexpr uint32_t kqx_popupmgr_display_on = 0x2u;
constexpr uint32_t kqx_popupmgr_locked = 0x4u;
constexpr uint32_t kqx_popupmgr_off_wrist = 0x8u;
constexpr uint32_t kqx_popupmgr_charger = 0x10u;
constexpr uint32_t kqx_popupmgr_exercise = 0x20u;
constexpr uint32_t kqx_popupmgr_relax = 0x40u;
constexpr uint32_t kqx_popupmgr_app_running = 0x80u;
constexpr uint32_t kqx_popupmgr_sleep_detected = 0x100u;
constexpr uint32_t kqx_popupmgr_notif_suppressed = 0x200u;
constexpr uint32_t kqx_popupmgr_touch_timeout = 0x400u;
constexpr uint32_t kqx_popupmgr_charger_low = 0x800u;
constexpr uint32_t kqx_popupmgr_battery_hot = 0x1000u;
constexpr uint32_t kqx_popupmgr_battery_cold = 0x2000u;
constexpr uint32_t kqx_popupmgr_notif_disabled = 0x4000u;
constexpr uint32_t kqx_popupmgr_supp_exercise = 0x8000u;
constexpr uint32_t kqx_popupmgr_supp_sleep = 0x10000u;
constexpr uint32_t kqx_popupmgr_popup_focus = 0x20000u;
constexpr uint32_t kqx_popupmgr_dnd = 0x40000u;
constexpr uint32_t kqx_popupmgr_exercise_dnd = 0x100000u;
constexpr uint32_t kqx_popupmgr_sleep_mode = 0x200000u;
constexpr uint32_t kqx_popupmgr_in_show = 0x1000000u;
constexpr uint32_t kqx_popupmgr_signalled = 0x2000000u;
constexpr uint32_t kqx_popupmgr_views_above = 0x4000000u;
constexpr uint32_t kqx_popupmgr_base_hidden = 0x8000000u;
constexpr uint32_t kqx_popupmgr_views_work = 0x10000000u;
constexpr uint32_t kqx_popupmgr_requests = 0x20000000u;
constexpr uint32_t kqx_popupmgr_busy = 0x80000000u;

// ---- lifecycle ----
eQxStatus Qxgui_PopupMgr_Init(tQxGuiAppContext* app);
eQxStatus Qxgui_PopupMgr_Deinit(tQxGuiAppContext* app);
eQxStatus Qxgui_PopupMgr_Enable(tQxGuiAppContext* app, PELUview* base_view);
bool Qxgui_PopupMgr_IsInitialised();

// ---- requests from the system ----
eQxStatus Qxgui_PopupMgr_Show(const tQxPopupDescriptor* popup, uint32_t channel, uint16_t subtype, const void* data);
eQxStatus Qxgui_PopupMgr_ShowById(uint8_t popup_id, uint8_t show);
eQxStatus Qxgui_PopupMgr_ShowQueueEntry(uint8_t slot, uint32_t channel, uint16_t subtype, const void* data);
eQxStatus Qxgui_PopupMgr_ClearQueue();
eQxStatus Qxgui_PopupMgr_DiscardByDescriptor(const tQxPopupDescriptor* popup);
// The switcher's unconsumed messages; the wake timer returns 8.
eQxStatus Qxgui_PopupMgr_HandleMessage(uint32_t type, uint16_t subtype, const void* payload);
void Qxgui_PopupMgr_HandleSignal();
eQxStatus Qxgui_PopupMgr_TriggerShortcut(uint8_t index, uint64_t value);
eQxStatus Qxgui_PopupMgr_Preload(uint8_t popup_id);
// Preload of a descriptor (Qxgui_PopupMgr_Preload after the catalogue lookup).
eQxStatus Qxgui_PopupMgr_PreloadDescriptor(const tQxPopupDescriptor* popup);
void Qxgui_PopupMgr_Process();
void Qxgui_PopupMgr_ProcessRequests();

// ---- requests from popups ----
eQxStatus Qxgui_PopupMgr_Request(tQxPopupContext* context, uint32_t bits);
eQxStatus Qxgui_PopupMgr_SetRequest(tQxPopupContext* context, uint32_t bits);
eQxStatus Qxgui_PopupMgr_RequestDiscard(tQxPopupContext* context);
eQxStatus Qxgui_PopupMgr_RequestFocus(tQxPopupContext* context, uint32_t secondary_ms, uint8_t priority, uint8_t take);
uint32_t Qxgui_PopupMgr_MakeRequest(uint32_t flags, uint8_t priority);
eQxStatus Qxgui_PopupMgr_SetTimeout(tQxPopupContext* context, uint32_t ms);
eQxStatus Qxgui_PopupMgr_SetSecondaryTimeout(tQxPopupContext* context, uint32_t ms);
uint32_t Qxgui_PopupMgr_GetTimeoutRemaining(const tQxPopupContext* context);
uint8_t Qxgui_PopupMgr_GetPriority(const tQxPopupContext* context);
bool Qxgui_PopupMgr_HasRequestFlags(const tQxPopupContext* context, uint32_t bits);
void* Qxgui_PopupMgr_GetPrivateData(tQxPopupContext* context);
tQxPopupContext* Qxgui_PopupMgr_CheckPopup(tQxPopupContext* context);
bool Qxgui_PopupMgr_IsPopupValid(const void* pointer);
const tQxPopupDescriptor* Qxgui_PopupMgr_GetDescriptor(const tQxPopupContext* context);
int32_t Qxgui_PopupMgr_GetWindow(const tQxPopupContext* context);
void* Qxgui_PopupMgr_GetGlueContext();
uint32_t Qxgui_PopupMgr_GetLastResult();

// ---- queries ----
eQxStatus Qxgui_PopupMgr_GetQueueEntry(uint8_t slot, const tQxPopupDescriptor** descriptor, uint16_t* word,
                                       uint8_t* priority);
uint32_t Qxgui_PopupMgr_GetQueueWord(uint8_t slot);
uint8_t Qxgui_PopupMgr_GetQueueIndex(const tQxPopupDescriptor* popup);
// The queued context of a descriptor, null when it is not queued.
tQxPopupContext* Qxgui_PopupMgr_GetQueuedContext(const tQxPopupDescriptor* popup);
uint32_t Qxgui_PopupMgr_GetFlagsByDescriptor(const tQxPopupDescriptor* popup);
bool Qxgui_PopupMgr_HasQueuedPopups();
bool Qxgui_PopupMgr_IsFrontUrgent();
void Qxgui_PopupMgr_DumpViews(bool error_level);

// ---- views ----
// Signal codes sent to popup views.
enum eQxPopupSignal : uint32_t {
    kqx_popup_sig_shown_plain = 11,
    kqx_popup_sig_shown_animated = 12,
    kqx_popup_sig_first_shown = 13,
    kqx_popup_sig_hidden = 14,
    kqx_popup_sig_shown_again = 15,
    kqx_popup_sig_deleted = 16,
    kqx_popup_sig_unloaded = 17,
    kqx_popup_sig_replaced = 18,
    kqx_popup_sig_restored = 19,
    kqx_popup_sig_requested = 20,
};
// The view-event callback given to every popup view.
int32_t PopupCallback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second);
// A library-form event in element form: the element offset and the markup event
// code. 22 (reported with name and line) when the element handle no longer resolves.
int32_t Qxgui_PopupMgr_ConvertEvent(PELUview* view, uint32_t element, uint32_t code, const char* name, int32_t line,
                                    int32_t* element_offset, uint32_t* markup_code);
// Whether the view shows: a box root not hidden by a filled view above it.
bool Qxgui_PopupMgr_IsViewVisible(PELUview* view, bool respect_display, bool use_area);
// The view a popup currently shows through, NULL when none.
PELUview* Qxgui_PopupMgr_GetActiveView(const tQxPopupContext* context);
// The view unloaded last and kept for its exit animation, NULL when none.
PELUview* Qxgui_PopupMgr_GetPendingDeletionView();

// The switcher's part of the lock debug request (op 6): it locks (true) or
// unlocks the device on its own thread. Installed by the system application;
// unset, the request only answers 0.
typedef void (*tQxPopupMgrSwitcherLockFn)(bool lock);
void Qxgui_PopupMgr_SetSwitcherLockHook(tQxPopupMgrSwitcherLockFn lock);

// ---- state word and suppression ----
eQxStatus Qxgui_PopupMgr_SetStateFlags(uint32_t change, uint32_t default_word);
eQxStatus Qxgui_PopupMgr_SetDisplayOn(bool on);
eQxStatus Qxgui_PopupMgr_SetLocked(bool on);
eQxStatus Qxgui_PopupMgr_SetOffWrist(bool on);
eQxStatus Qxgui_PopupMgr_SetChargerConnected(bool on);
eQxStatus Qxgui_PopupMgr_SetChargerVoltageLow(bool on);
eQxStatus Qxgui_PopupMgr_SetExerciseInProgress(bool on);
eQxStatus Qxgui_PopupMgr_SetRelaxInProgress(bool on);
eQxStatus Qxgui_PopupMgr_SetAppRunning(bool on);
eQxStatus Qxgui_PopupMgr_SetSleepDetected(bool on);
eQxStatus Qxgui_PopupMgr_SetNotifDisabled(bool on);
eQxStatus Qxgui_PopupMgr_SetNotifSuppressedExercise(bool on);
eQxStatus Qxgui_PopupMgr_SetNotifSuppressedSleep(bool on);
eQxStatus Qxgui_PopupMgr_SetDndMode(bool on);
eQxStatus Qxgui_PopupMgr_SetExerciseDnd(bool on);
eQxStatus Qxgui_PopupMgr_SetSleepMode(bool on);
eQxStatus Qxgui_PopupMgr_SetBatteryHot(bool on);
eQxStatus Qxgui_PopupMgr_SetBatteryCold(bool on);
eQxStatus Qxgui_PopupMgr_SetTouchTimeout();
bool Qxgui_PopupMgr_IsDisplayOn();
bool Qxgui_PopupMgr_IsLocked();
bool Qxgui_PopupMgr_IsOffWrist();
bool Qxgui_PopupMgr_IsChargerConnected();
bool Qxgui_PopupMgr_IsExerciseInProgress();
bool Qxgui_PopupMgr_IsRelaxInProgress();
bool Qxgui_PopupMgr_IsSleepDetected();
bool Qxgui_PopupMgr_AreNotificationsSuppressed();
bool Qxgui_PopupMgr_IsChargerVoltageLow();
bool Qxgui_PopupMgr_IsBatteryHot();
bool Qxgui_PopupMgr_IsBatteryCold();
bool Qxgui_PopupMgr_IsPopupFocused();
bool Qxgui_PopupMgr_IsSleepModeOn();
bool Qxgui_PopupMgr_IsPopupDisplayed();
bool Qxgui_PopupMgr_IsBaseViewCovered();
bool Qxgui_PopupMgr_IsDndActive();
tQxPopupMgrState Qxgui_PopupMgr_GetState();

// ---- debug requests (the switcher carries them out on its thread) ----
enum eQxPopupMgrRequest : uint32_t {
    kqx_popupmgr_req_hide = 0,
    kqx_popupmgr_req_show = 1,
    kqx_popupmgr_req_shortcut = 2,
    kqx_popupmgr_req_queue_entry = 3,
    kqx_popupmgr_req_clear = 4,
    kqx_popupmgr_req_display = 5,
    kqx_popupmgr_req_lock = 6,
    kqx_popupmgr_req_off_wrist = 7,
    kqx_popupmgr_req_charger_state = 8,
    kqx_popupmgr_req_exercise = 9,
    kqx_popupmgr_req_relax = 10,
    kqx_popupmgr_req_app_running = 11,
    kqx_popupmgr_req_sleep_detected = 12,
    kqx_popupmgr_req_enable = 13,
    kqx_popupmgr_req_notif_disabled = 14,
    kqx_popupmgr_req_notif_supp_exercise = 15,
    kqx_popupmgr_req_notif_supp_sleep = 16,
    kqx_popupmgr_req_touch_timeout = 17,
    kqx_popupmgr_req_orla_mode_hold = 18,
    kqx_popupmgr_req_state = 19,
    kqx_popupmgr_req_battery_hot = 20,
    kqx_popupmgr_req_battery_cold = 21,
};

#pragma pack(push, 1)
struct tQxPopupMgrDebugRequest {
    uint32_t op;
    uint8_t index;
    uint8_t flag;
    uint8_t pad[2];
    uint64_t value;
};
struct tQxPopupMgrDebugReply {
    uint32_t status;
    uint8_t pad0[4];
    uint64_t descriptor;
    uint16_t word;
    uint8_t priority;
    uint8_t pad1[5];
};
#pragma pack(pop)
static_assert(sizeof(tQxPopupMgrDebugRequest) == 16, "request body is 16 bytes");
static_assert(sizeof(tQxPopupMgrDebugReply) == 24, "reply is 24 bytes");

// The switcher's side: carries out one request on the manager's thread.
// base_view is the switcher's own view (op 13), may be NULL.
void Qxgui_PopupMgr_DebugExecute(const tQxPopupMgrDebugRequest* request, tQxGuiAppContext* app, PELUview* base_view,
                                 tQxPopupMgrDebugReply* reply);
// The switcher's side of a kqx_msg_qa_command subtype 40 message: carries out
// the 16-byte request and answers the sender with the 24-byte reply. 1 for a
// body of another size (answered with status 1).
eQxStatus Qxgui_PopupMgr_HandleDebugCommand(const void* body, size_t size, tQxGuiAppContext* app, PELUview* base_view);
// Only an application is running: Qxgui_PopupMgr_IsAppRunning is in
// qx_gui_popup_mgr_state.h.
