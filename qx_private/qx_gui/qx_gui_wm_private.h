#pragma once
// The window manager's shared context, for its own modules only.
#include <array>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

struct tQxWmDelayedOp {
    tQxWmWindow* window;  // null: free
    tQxWmRect rect;       // relative to the window
    uint32_t deadline;
    uint32_t key;  // 0xFFFFFFFF while free
};

enum eQxWmRequest : uint8_t {
    kqx_wm_request_none = 0,
    kqx_wm_request_off = 1,
    kqx_wm_request_on = 2,
    kqx_wm_request_aod = 3,
};

struct tQxWmContext {
    std::atomic<tQxVosMsgQueueHandle> gui_queue;  // set: initialised
    tQxVosThreadHandle gui_thread;
    std::atomic<pid_t> gui_tid;
    uint16_t next_serial;
    uint32_t window_count;
    uint32_t dirty_count;
    bool deletion_pending;
    bool tree_changed;
    bool drawing;
    bool tick_received;
    bool touch_pending;
    std::atomic<tQxWmWindow*> desktop;
    tQxWmWindow* paint_win;
    uint32_t paint_target;
    int32_t background_image;
    uint8_t background_option;
    uint8_t gating;  // 0 off, 2 armed, 1 frozen
    std::atomic<uint32_t> frame_delay;
    uint32_t next_sequence;
    tQxVosTimerHandle delayed_timer;
    tQxVosTimerHandle topswipe_timer;
    std::array<tQxWmDelayedOp, QX_WM_DELAYED_ENTRIES> delayed;
    eQxWmRequest request;
    uint32_t request_waiters;  // callers waiting for the pending request
    uint32_t done_count;       // completions not yet taken by their waiters
    std::array<uint32_t, QX_WM_PROFILE_SLOTS> profile;
};

extern tQxWmContext g_qx_wm;
extern tQxVosMutex g_qx_wm_mutex;           // "WM"
extern tQxVosMutex g_qx_wm_frame_mutex;     // "WM Frame"
extern tQxVosEventFlags g_qx_wm_flags;      // "WM Flags"
extern tQxHandleTable g_qx_wm_handles;      // "Wm"
extern tQxVosMutex g_qx_wm_button_mutex;    // "WM Button"
extern tQxVosMutex g_qx_wm_topswipe_mutex;  // "WM Topswipe"
extern tQxVosMutex g_qx_wm_touch_mutex;     // "WM Touch"

// Scoped "WM" (or "WM Frame" and the other mutexes above): taken with the 10 s
// limit whose expiry is fatal, at one place in the window manager's source.
inline constexpr char kQxWmLockSource[] = "qx_private/qx_gui/qx_gui_wm.cpp";
template <tQxVosMutex* kMutex>
using QxWmLockOf = tQxVosTimedLock<kMutex, QX_WM_LOCK_LIMIT_MS, kQxWmLockSource, 30>;
using QxWmLock = QxWmLockOf<&g_qx_wm_mutex>;

// The window the handle names for the calling application, or null. Under "WM".
tQxWmWindow* WM_Resolve(tQxWmHandle handle);
bool WM_IsSystemApp(uint32_t app_id);
bool WM_IsGuiThread();
tQxWmRect WM_Intersect(const tQxWmRect& a, const tQxWmRect& b);
inline bool WM_IsEmpty(const tQxWmRect& r) { return r.width == 0 || r.height == 0; }
tQxWmRect WM_Union(const tQxWmRect& a, const tQxWmRect& b);
// Walk of a subtree, each node before its children: the node after w, or null past root's subtree.
tQxWmWindow* WM_NextInSubtree(tQxWmWindow* w, tQxWmWindow* root);
// Posts code with no data from the window manager to every window after the desktop.
void WM_BroadcastLocked(uint32_t code, uint8_t resumed_only);
// Frees the delayed entries of a window being removed (re-arming the timer).
void WM_FreeDelayedOpsOf(tQxWmWindow* window);
void WM_InitDelayedOps();
// Marks a window that answered again after running out a wait: repainted whole.
void WM_NoteAnswer(tQxWmHandle source);

// Touch routing, button routing, gating and snapshots: the frame calls them at
// fixed points.
// Registers the touch callback with the window shell and the button
// interceptor with the button service (once per process).
void WM_RegisterInputCallbacks();
void WM_ResetTouchState();
// Tests only (Qx_WM_ResetForTest): every touch, top swipe, button and snapshot
// state back to its start; under "WM".
void WM_ResetInputForTest();
void WM_ResetButtonsForTest();
void WM_ResetSnapshotForTest();
// Clears the touch capture, touch monitor and button focus windows that name w.
void WM_ForgetInputWindow(tQxWmWindow* w);
void WM_ProcessTouchRecords();
void WM_ProcessButtonEvents();
void WM_TopSwipeStep();
void WM_EndCoverSuppression();
void TakeSnapshotIfRequested();
bool WM_IsSnapshotRequested();
// The next window to offer input to, top down, over the frame snapshot (no
// point test); the desktop last, then null.
tQxWmWindow* WM_NextInputCandidate(tQxWmWindow* previous);
// Clears the button focus windows that name w.
void WM_ForgetButtonWindow(tQxWmWindow* w);
// The cover gesture's switch (off at start).
bool WM_IsCoverGestureEnabled();
