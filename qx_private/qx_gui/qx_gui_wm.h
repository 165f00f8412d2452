#pragma once
// The window manager: the windows of the watch's one 336 x 336 display, kept as a
// tree with z-order groups, the window messages that reach their owners, the
// dirty areas that frames repaint, the frames themselves and the display states.
// The GUI thread ("GUIQ") owns the frames; every other thread reaches the window
// manager by direct calls under "WM".
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

typedef tQxHandle tQxWmHandle;

constexpr uint32_t QX_WM_MAX_WINDOWS = 6;
constexpr uint32_t QX_WM_WINDOWS_PER_APP = 1;
constexpr uint32_t QX_WM_NAME_SIZE = 10;
constexpr int16_t QX_WM_SCREEN_SIZE = 336;
constexpr uint32_t QX_WM_MSG_SIZE = 32;
constexpr uint32_t QX_WM_REPLY_LIMIT_MS = 10000;
constexpr uint32_t QX_WM_LOCK_LIMIT_MS = 10000;
constexpr uint32_t QX_WM_TRANSITION_LIMIT_MS = 30000;
constexpr uint32_t QX_WM_DELAYED_ENTRIES = 20;
constexpr uint32_t QX_WM_PROFILE_SLOTS = 14;
// Timer subtypes on "GUIQ".
constexpr uint16_t QX_WM_TIMER_TOPSWIPE = 73;
constexpr uint16_t QX_WM_TIMER_DELAYED = 11;

// Screen or window rectangle.
struct tQxWmRect {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};
static_assert(sizeof(tQxWmRect) == 8, "rectangles are 8 bytes");

// What a frame changed; empty when width or height is 0.
struct tQxDirtyRect {
    uint16_t x;
    uint16_t y;
    uint16_t width;
    uint16_t height;
};

struct tQxWmPoint {
    int16_t x;
    int16_t y;
};

// Wake-up subtypes of kqx_msg_internal on "GUIQ".
enum eQxGuiWake : uint16_t {
    kqx_gui_wake_redraw_tick = 0,
    kqx_gui_wake_frame_request = 1,
    kqx_gui_wake_touch = 2,
    kqx_gui_wake_button = 3,
};

enum eQxWmMsgCode : uint32_t {
    kqx_wm_msg_paint = 0,
    kqx_wm_msg_paint_done = 1,
    kqx_wm_msg_tick = 2,
    kqx_wm_msg_tick_done = 3,
    kqx_wm_msg_pause = 4,
    kqx_wm_msg_resume = 5,
    kqx_wm_msg_window_removed = 7,
    kqx_wm_msg_closing = 8,
    kqx_wm_msg_touch = 13,
    kqx_wm_msg_button = 14,
    kqx_wm_msg_key = 15,
    kqx_wm_msg_focus = 16,
    kqx_wm_msg_input_verdict = 18,
    kqx_wm_msg_snapshot_done = 19,
    kqx_wm_msg_aod_enter = 20,
    kqx_wm_msg_aod_exit = 21,
    kqx_wm_msg_cover = 22,
    kqx_wm_msg_glue_signal = 4096,
};

// One window message: the payload of kqx_msg_window subtype 0. The sequence word
// is stamped by a synchronous send and echoed by every answer, so an answer that
// comes after its wait gave up is never taken for the next one.
struct tQxWmMsg {
    uint32_t code;
    tQxWmHandle target;
    tQxWmHandle source;  // 0: the window manager itself
    uint32_t sequence;
    uint8_t data[16];
};
static_assert(sizeof(tQxWmMsg) == QX_WM_MSG_SIZE, "window messages are 32 bytes");
static_assert(offsetof(tQxWmMsg, sequence) == 12, "the sequence word sits at offset 12");
static_assert(offsetof(tQxWmMsg, data) == 16, "code data starts at offset 16");

// Bits of the "WM Flags" event-flag group.
enum eQxWmFlag : uint32_t {
    kqx_wm_flag_display_off = 0x01,
    kqx_wm_flag_snapshot_done = 0x08,
    kqx_wm_flag_touch_enabled = 0x10,
    kqx_wm_flag_aod_active = 0x20,
    kqx_wm_flag_transition_done = 0x40,
};

// Window flag bits.
enum eQxWmWindowFlag : uint8_t {
    kqx_wm_win_deleted = 0x01,
    kqx_wm_win_shown = 0x02,
    kqx_wm_win_dirty = 0x04,
    kqx_wm_win_resumed = 0x08,
    kqx_wm_win_always_on_top = 0x10,
    kqx_wm_win_system = 0x20,
    kqx_wm_win_occluded = 0x40,
    kqx_wm_win_see_through = 0x80,
};

struct tQxWmWindow;

// Frame to tree links, copied under "WM" at the start of a frame and read while
// painting without it.
struct tQxWmWindowSnapshot {
    tQxWmRect frame;
    tQxWmRect clip;
    tQxWmRect dirty;
    uint32_t focus;
    uint8_t flags;
    uint8_t alpha;
    uint8_t unresponsive;
    uint32_t bitmap;
    tQxWmWindow* first_child;
    tQxWmWindow* last_child;
    tQxWmWindow* next_sibling;
    tQxWmWindow* prev_sibling;
    tQxWmWindow* parent;
};

struct tQxWmWindow {
    uint16_t serial;
    tQxWmHandle handle;  // 0 once the handle table closed it
    char name[QX_WM_NAME_SIZE];
    void* glue_context;
    tQxVosMsgQueueHandle owner_queue;
    tQxVosThreadHandle owner_thread;
    uint32_t owner_app;
    tQxWmWindow* next;  // global list, creation order, the desktop first
    tQxWmWindow* prev;
    tQxWmRect frame;
    tQxWmRect clip;
    tQxWmRect dirty;
    uint32_t focus;  // 0 active, 1 frozen, 2 inactive
    uint8_t flags;
    uint8_t alpha;
    uint32_t bitmap;
    tQxWmWindow* first_child;  // bottom-most
    tQxWmWindow* last_child;   // top-most
    tQxWmWindow* next_sibling;
    tQxWmWindow* prev_sibling;
    tQxWmWindow* parent;
    tQxWmWindowSnapshot snap;
    uint8_t paint_clip_set;
    tQxWmRect paint_clip;  // relative to the window
    // A window that let a tick or paint wait run out is passed over by frames
    // (it neither paints nor hides the windows below) until it answers again.
    uint8_t unresponsive;
    uint8_t in_list;  // linked in the global list
    // Counts the dirty areas added; the count when the window last answered a
    // tick tells a frame whether dirt came in after the window's tick.
    uint32_t dirty_serial;
    uint32_t ticked_serial;
    // Dirtied by another thread after its last tick of a frame, too late for
    // one more: the frame keeps it dirty, so the next one ticks it.
    uint8_t tick_owed;
};

// ---- start and windows ----

eQxStatus Qx_WM_Init(tQxVosMsgQueueHandle gui_queue);
// Tests only: back to the state before Qx_WM_Init (no windows, timers, pending
// display request, input or snapshot, button flags or cover gesture, the window
// shell's own calls), so the next test of the process starts the window manager
// afresh. No GUI loop may run.
void Qx_WM_ResetForTest();
// The new handle (> 0); -1 parent not a window, -7 parent unresolved, -2 no record or handle.
tQxWmHandle Qx_WM_CreateWindowEx(const char* name, const tQxWmRect* rect, tQxWmHandle parent,
                                 tQxVosMsgQueueHandle owner_queue, uint8_t system);
tQxWmHandle Qx_WM_CreateWindow(const char* name, const tQxWmRect* rect, tQxWmHandle parent,
                               tQxVosMsgQueueHandle owner_queue);
bool Qx_WM_IsWindow(tQxWmHandle window);
tQxWmHandle Qx_WM_GetDesktopWindow();
eQxStatus Qx_WM_DeleteWindow(tQxWmHandle window);
eQxStatus Qx_WM_SetWindowRect(tQxWmHandle window, const tQxWmRect* rect);
eQxStatus Qx_WM_MoveWindow(tQxWmHandle window, int16_t x, int16_t y);
eQxStatus Qx_WM_MoveWindowBy(tQxWmHandle window, int16_t dx, int16_t dy);
eQxStatus Qx_WM_ResizeWindow(tQxWmHandle window, uint16_t width, uint16_t height);
eQxStatus Qx_WM_GetWindowRect(tQxWmHandle window, tQxWmRect* out);
eQxStatus Qx_WM_GetWindowFrame(tQxWmHandle window, tQxWmRect* out);
eQxStatus Qx_WM_WindowToScreen(tQxWmHandle window, int16_t x, int16_t y, tQxWmPoint* out);
eQxStatus Qx_WM_ScreenToWindow(tQxWmHandle window, int16_t x, int16_t y, tQxWmPoint* out);
eQxStatus Qx_WM_ShowWindow(tQxWmHandle window, uint8_t shown);
eQxStatus Qx_WM_IsWindowShown(tQxWmHandle window, bool* out);
eQxStatus Qx_WM_IsWindowDirty(tQxWmHandle window, bool* out);
eQxStatus Qx_WM_IsWindowAlwaysOnTop(tQxWmHandle window, bool* out);
eQxStatus Qx_WM_IsWindowResumed(tQxWmHandle window, uint8_t with_ancestors, bool* out);
eQxStatus Qx_WM_IsWindowVisible(tQxWmHandle window, bool* out);
eQxStatus Qx_WM_SetWindowAlwaysOnTop(tQxWmHandle window, uint8_t on_top);
eQxStatus WM_RaiseInGroup(tQxWmHandle window);
eQxStatus WM_LowerInGroup(tQxWmHandle window);
eQxStatus Qx_WM_SetWindowGlueContext(tQxWmHandle window, void* glue_context);
eQxStatus Qx_WM_GetWindowGlueContext(tQxWmHandle window, void** out);
eQxStatus Qx_WM_SetWindowPaintClip(tQxWmHandle window, const tQxWmRect* clip);
eQxStatus Qx_WM_GetWindowPaintClip(tQxWmHandle window, tQxWmRect* out);
eQxStatus Qx_WM_IsWindowPaintClipSet(tQxWmHandle window, bool* out);
eQxStatus Qx_WM_SetWindowBitmap(tQxWmHandle window, uint32_t bitmap);
int32_t Qx_WM_GetWindowBitmap(tQxWmHandle window);
eQxStatus Qx_WM_SetWindowAlpha(tQxWmHandle window, uint8_t alpha);
eQxStatus Qx_WM_GetWindowAlpha(tQxWmHandle window, uint8_t* out);
eQxStatus Qx_WM_SetWindowSeeThrough(tQxWmHandle window, uint8_t see_through);
eQxStatus Qx_WM_GetWindowSeeThrough(tQxWmHandle window, uint8_t* out);
// An opaque window hides what lies below it; one that is not lets the windows
// below show through wherever it draws nothing (its see-through flag).
eQxStatus Qx_WM_SetWindowOpaque(tQxWmHandle window, uint8_t opaque);
typedef void (*tQxWmWindowFn)(tQxWmWindow* window);
// order 0 the global list, 1 the tree; 1 for a null callback or another order.
eQxStatus Qx_WM_ForEachWindow(tQxWmWindowFn callback, uint32_t order);
void Qx_WM_SetDesktopBackground(int32_t image, uint8_t option);
void Qx_WM_ClearDesktopBackground();
eQxStatus WM_OnWindowHandleClosed(void* window);
// GUI thread only.
void WM_RemoveDeletedWindows();
void WM_RemoveWindow(tQxWmWindow* window);

// ---- window messages ----

eQxStatus Qx_WM_PostMessage(const tQxWmMsg* msg);
eQxStatus WM_SendMessage(tQxWmWindow* target, tQxWmWindow* source, tQxWmMsg* msg);
typedef eQxStatus (*tQxWmMsgCallback)(uint16_t type, uint16_t subtype, uint32_t time, const uint8_t* payload);
// 0 with the answer in reply, 7 target closed, 259 no answer in time, or the post error. GUI thread only.
eQxStatus Qx_WM_SendMessageWaitReply(tQxWmMsg* msg, uint32_t reply_code, tQxWmMsg* reply, int32_t limit_ms,
                                     tQxWmMsgCallback callback);
eQxStatus Qx_WM_ReturnUnhandledMessage(const tQxWmMsg* received);
eQxStatus Qx_WM_ForwardInputToDesktop(const tQxWmMsg* received, uint32_t verdict);
eQxStatus WM_SetWindowResumed(tQxWmHandle window, uint8_t resumed, uint8_t notify);
eQxStatus Qx_WM_SetWindowResumed(tQxWmHandle window, uint8_t resumed);
eQxStatus Qx_WM_SetWindowFocus(tQxWmHandle window, uint32_t focus);
void Qx_WM_BroadcastMessage(uint32_t code, uint8_t resumed_only);
// False while the window has let a wait run out and not answered since.
bool WM_IsWindowResponsive(const tQxWmWindow* window);

// ---- invalidation ----

eQxStatus Qx_WM_InvalidateRect(tQxWmHandle window, const tQxWmRect* rect, uint32_t delay_ms);
eQxStatus WM_Invalidate(tQxWmWindow* window, const tQxWmRect* rect, uint32_t delay_ms);
eQxStatus WM_InvalidateTree(tQxWmWindow* window, const tQxWmRect* screen_rect);
tQxWmRect WM_AddDirtyRect(tQxWmWindow* window, const tQxWmRect* screen_rect);
eQxStatus WM_ProcessDelayedOps();
// Entries in use of the delayed list (the console and tests read it).
uint32_t WM_GetDelayedCount();

// ---- the GUI loop's side ----

eQxStatus Qx_WM_ProcessMessage(uint16_t type, uint16_t subtype, uint32_t time, const uint8_t* payload);
void WM_DisplayStateCallback(uint32_t flags);
eQxStatus WM_RequestFrame(uint8_t post);
// Frame delay: milliseconds slept after each drawing idle step (0 none).
void Qx_Gui_SetFrameDelay(uint32_t ms);
uint32_t Qx_Gui_GetFrameDelay();
tQxVosMsgQueueHandle Qx_WM_GetGuiQueue();

// ---- frames ----

tQxDirtyRect Qx_WM_DrawFrame(tQxWmHandle start, uint32_t target, uint8_t forced, uint8_t clear_dirty);
void WM_TakeFrameSnapshot();
tQxWmWindow* WM_NextPaintWindow(tQxWmWindow* window, tQxWmWindow* start);
bool WM_IsRectCovered(const tQxWmRect* rect, tQxWmWindow* first, uint8_t use_dirty);
eQxStatus WM_Paint(uint32_t target, tQxWmWindow* window);
eQxStatus Qxpub_WM_Execute(tQxWmHandle window, uint32_t primitive);

// The window shell's calls a frame makes, replaceable so that frames can be
// composed without a window (tests, benchmarks). Null restores the shell.
struct tQxWmShellOps {
    void (*clear_screen)();
    void (*update_display)(tQxDirtyRect* rect);
    uint32_t (*frame_buffer)();
};
void WM_SetShellOps(const tQxWmShellOps* ops);
const tQxWmShellOps* WM_GetShellOps();

// ---- display states ----

eQxStatus Qx_WM_DisplayOn();
eQxStatus Qx_WM_DisplayOff();
eQxStatus Qx_WM_EnterAod();
bool Qx_WM_IsDisplayOn();
bool Qx_WM_IsAodActive();
eQxStatus Qx_WM_GetAodActive(bool* out);
// A touch at display pixel (x, y) as if it came from the screen: type 1 down,
// 2 up, 4 move; time in ms. 0.
eQxStatus Qx_WM_InjectTouch(uint32_t type, int16_t x, int16_t y, uint32_t time);
void WM_ProcessDisplayTransitions();

// ---- touch routing and gestures ----

// Touch event of the window shell: flags (identifier in bits 8-12, phase in
// bits 13-14: 1 down, 2 move, 3 up), x, y in display pixels.
struct tQxWmTouchEvent {
    uint16_t flags;
    uint16_t x;
    uint16_t y;
};
struct tQxWmTouchSample {
    uint32_t time;
    uint16_t extra;
    uint8_t cover;
    tQxWmTouchEvent event;
};
// Samples the GUI thread has not yet taken, merged. Beyond the two samples of
// a plain merge a buffer keeps whole taps behind one another, so that taps made
// while the GUI thread is busy with a frame (a slow paint, a loaded host) are
// not lost: eight taps, more than a finger makes in the longest frame.
constexpr uint32_t QX_WM_TOUCH_SAMPLES = 16;
struct tQxWmTouchRecord {
    uint8_t count;
    tQxWmTouchSample samples[QX_WM_TOUCH_SAMPLES];
};
// Touch subtypes of kqx_wm_msg_touch.
enum eQxWmTouchSubtype : uint32_t {
    kqx_wm_touch_none = 0,
    kqx_wm_touch_down = 1,
    kqx_wm_touch_up = 2,
    kqx_wm_touch_move = 4,
    kqx_wm_touch_swipe_up = 32,
    kqx_wm_touch_passive = 512,
    kqx_wm_touch_cancel = 1024,
};

void WM_TouchCallback(const tQxWmTouchEvent* touch, uint8_t cover, uint16_t extra, uint32_t time);
// True when the buffer was empty before.
bool WM_TouchRecordInsert(tQxWmTouchRecord* record, const tQxWmTouchEvent* touch, uint8_t cover, uint16_t extra,
                          uint32_t time);
// The next window to offer a touch at (x, y) to, over the frame snapshot.
tQxWmWindow* WM_FindTouchWindow(tQxWmWindow* previous, int16_t x, int16_t y);
eQxStatus WM_UpdateTouchCaptureWindow(tQxWmMsg* down, int16_t x, int16_t y);
void WM_TouchCancelCurrent(uint32_t time, uint8_t also_monitor);
eQxStatus Qx_WM_SetTouchEnabled(uint8_t enabled);
eQxStatus Qx_WM_SetTouchWakeEnabled(uint8_t enabled);
eQxStatus Qx_WM_SetTopswipeEnabled(uint8_t enabled);
eQxStatus Qx_WM_StartTopswipeAnimation(tQxWmHandle window, uint32_t duration_ms);
// The capture and monitor windows of the current touch (0 for none).
tQxWmHandle WM_GetTouchCaptureWindow();
tQxWmHandle WM_GetTouchMonitorWindow();

// ---- button routing ----

// Button state bits sent with every button message.
constexpr uint16_t QX_WM_BUTTON_CHORD = 0x01;
eQxStatus WM_ButtonCallback(uint32_t event);
eQxStatus Qx_WM_InjectButton(uint32_t event);
uint16_t WM_GetButtonState();
// The focus window of a button (0 for none).
tQxWmHandle WM_GetButtonFocusWindow(uint32_t button);

// ---- gating and snapshots ----

eQxStatus Qx_WM_GateSystemDraws(uint8_t enable);
// 0 off, 2 armed, 1 frozen.
uint8_t WM_GetGatingState();
eQxStatus Qx_WM_RequestSnapshot(tQxWmHandle window, uint32_t bitmap, tQxWmHandle notify_window);
void Qx_WM_ProfileEvent(uint32_t event);
void WM_ProfileMark(uint32_t slot);
void Qx_WM_GetProfile(uint32_t* out, uint8_t reset);
