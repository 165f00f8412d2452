// Windows, the window tree and its z-order, and deferred deletion.
#include "qx_private/qx_gui/qx_gui_wm.h"

#include <cstring>
#include <mutex>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/qx_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_notification.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_wm.cpp";

tQxWmContext g_qx_wm;
tQxVosMutex g_qx_wm_mutex;
tQxVosMutex g_qx_wm_frame_mutex;
tQxVosEventFlags g_qx_wm_flags;
tQxHandleTable g_qx_wm_handles;

tQxVosMutex g_qx_wm_button_mutex;
tQxVosMutex g_qx_wm_topswipe_mutex;
tQxVosMutex g_qx_wm_touch_mutex;
static std::array<tQxHandleEntry, QX_WM_MAX_WINDOWS> s_handle_entries;
// The window records: one per handle the table can give out.
static std::array<tQxWmWindow, QX_WM_MAX_WINDOWS> s_records;
// A record stays in use after its handle is closed, until WM_RemoveWindow gives it back. The flag
// therefore tracks the record and not the handle.
static std::array<bool, QX_WM_MAX_WINDOWS> s_record_used;

bool WM_IsSystemApp(uint32_t app_id) { return app_id >= 112 && app_id <= 126; }

// Compares with the thread that ran Qx_WM_Init. The id is atomic, so no lock is needed to ask.
bool WM_IsGuiThread() { return g_qx_wm.gui_tid.load() == static_cast<pid_t>(gettid()); }

// Looks the handle up for the calling process and for the window type. The record can be given
// back as soon as the lock is free, so callers hold QxWmLock for as long as they use the pointer.
tQxWmWindow* WM_Resolve(tQxWmHandle handle) {
    if (handle <= 0) {
        return nullptr;
    }
    return static_cast<tQxWmWindow*>(
        Qx_Handle_Get(&g_qx_wm_handles, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_window));
}

tQxWmRect WM_Intersect(const tQxWmRect& a, const tQxWmRect& b) {
    int32_t x = a.x > b.x ? a.x : b.x;
    int32_t y = a.y > b.y ? a.y : b.y;
    // The edges are worked out in 32 bits, since x plus width can pass the 16-bit range.
    // {0,0,100,100} and {80,90,50,50} give {80,90,20,10}. For rectangles that do not meet, w or h
    // is negative and becomes 0 below instead of wrapping to a large unsigned size.
    int32_t right_a = a.x + a.width;
    int32_t right_b = b.x + b.width;
    int32_t bottom_a = a.y + a.height;
    int32_t bottom_b = b.y + b.height;
    int32_t w = (right_a < right_b ? right_a : right_b) - x;
    int32_t h = (bottom_a < bottom_b ? bottom_a : bottom_b) - y;
    tQxWmRect out;
    out.x = static_cast<int16_t>(x);
    out.y = static_cast<int16_t>(y);
    out.width = static_cast<uint16_t>(w > 0 ? w : 0);
    out.height = static_cast<uint16_t>(h > 0 ? h : 0);
    return out;
}

tQxWmRect WM_Union(const tQxWmRect& a, const tQxWmRect& b) {
    // An empty rectangle must not count, or one at 0,0 would stretch the result to the origin. For
    // two filled ones the result is the box around both: {10,10,20,20} and {50,40,10,10} give
    // {10,10,50,40}.
    if (WM_IsEmpty(a)) {
        return b;
    }
    if (WM_IsEmpty(b)) {
        return a;
    }
    int32_t x = a.x < b.x ? a.x : b.x;
    int32_t y = a.y < b.y ? a.y : b.y;
    int32_t right = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
    int32_t bottom = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
    return tQxWmRect{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(right - x),
                     static_cast<uint16_t>(bottom - y)};
}

// Pre-order step: a parent comes before its children, and siblings run from the bottom of the
// z-order to the top. Start with w equal to root; the climb stops at root, so the walk stays
// inside the subtree and ends with null. The links of w must still be intact when the next step is
// asked for.
tQxWmWindow* WM_NextInSubtree(tQxWmWindow* w, tQxWmWindow* root) {
    if (w->first_child != nullptr) {
        return w->first_child;
    }
    while (w != root && w != nullptr) {
        if (w->next_sibling != nullptr) {
            return w->next_sibling;
        }
        w = w->parent;
    }
    return nullptr;
}

// ---- the glue's and the notification store's calls into the window manager ----

static eQxStatus prv_glue_invalidate(int32_t window, const tQxGuiGlueRect* rect, uint32_t delay_ms) {
    if (rect == nullptr) {
        return Qx_WM_InvalidateRect(window, nullptr, delay_ms);
    }
    // Negative sizes are raised to 0 first, because the cast would turn -1 into 65535.
    tQxWmRect r{rect->x, rect->y, static_cast<uint16_t>(rect->width < 0 ? 0 : rect->width),
                static_cast<uint16_t>(rect->height < 0 ? 0 : rect->height)};
    return Qx_WM_InvalidateRect(window, &r, delay_ms);
}

static eQxStatus prv_glue_get_rect(int32_t window, tQxGuiGlueRect* rect) {
    tQxWmRect r{};
    eQxStatus status = Qx_WM_GetWindowRect(window, &r);
    // rect is filled whatever the status is. For the desktop the status is kqx_object_unavailable
    // although r holds its frame; for an unknown handle r is all zero.
    if (rect != nullptr) {
        *rect = tQxGuiGlueRect{r.x, r.y, static_cast<int16_t>(r.width), static_cast<int16_t>(r.height)};
    }
    return status;
}

static const tQxGuiGlueWmHooks s_glue_hooks = {prv_glue_invalidate, prv_glue_get_rect};

// ---- start ----

static void prv_create_locks() {
    // Both Qx_WM_Init and Qx_WM_ResetForTest come through here. The locks and the handle table are
    // made once per process and outlive a reset.
    static std::once_flag once;
    std::call_once(once, [] {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&g_qx_wm_mutex, "WM") == kqx_ok, kQxSource, 120);
        QX_CHECK_AT(Qx_Vos_MutexCreate(&g_qx_wm_frame_mutex, "WM Frame") == kqx_ok, kQxSource, 121);
        QX_CHECK_AT(Qx_Vos_MutexCreate(&g_qx_wm_button_mutex, "WM Button") == kqx_ok, kQxSource, 122);
        QX_CHECK_AT(Qx_Vos_MutexCreate(&g_qx_wm_topswipe_mutex, "WM Topswipe") == kqx_ok, kQxSource, 123);
        QX_CHECK_AT(Qx_Vos_EventFlagsCreate(&g_qx_wm_flags, "WM Flags") == kqx_ok, kQxSource, 124);
        QX_CHECK_AT(Qx_Handle_Init(&g_qx_wm_handles, s_handle_entries.data(), QX_WM_MAX_WINDOWS, QX_WM_WINDOWS_PER_APP,
                                   QX_WM_MAX_WINDOWS, 1, "Wm") == kqx_ok,
                    kQxSource, 125);
        QX_CHECK_AT(Qx_Vos_MutexCreate(&g_qx_wm_touch_mutex, "WM Touch") == kqx_ok, kQxSource, 126);
    });
}

// Must run on the GUI thread, because the calling thread is recorded as that thread. The queue
// also becomes the desktop's owner queue, so it has to pass the message size check in
// Qx_WM_CreateWindowEx.
eQxStatus Qx_WM_Init(tQxVosMsgQueueHandle gui_queue) {
    prv_create_locks();
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(&g_qx_wm_flags, ~static_cast<uint32_t>(kqx_wm_flag_display_off), 0) == kqx_ok,
                kQxSource, 132);
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(&g_qx_wm_flags, kqx_wm_flag_touch_enabled, 1) == kqx_ok, kQxSource, 134);
    {
        // Qx_WM_CreateWindowEx takes QxWmLock again further down, so the lock has to admit the
        // thread that already holds it.
        QxWmLock lock;
        g_qx_wm.gui_thread = Qx_Vos_ThreadGetCurrent();
        g_qx_wm.gui_tid.store(static_cast<pid_t>(gettid()));
        g_qx_wm.gui_queue.store(gui_queue);
        g_qx_wm.next_serial = 1;
        g_qx_wm.next_sequence = 1;
        g_qx_wm.deletion_pending = false;
        WM_ResetTouchState();
        tQxWmRect screen{0, 0, static_cast<uint16_t>(QX_WM_SCREEN_SIZE), static_cast<uint16_t>(QX_WM_SCREEN_SIZE)};
        // The desktop pointer is still null here. That is what lets a window be created without a
        // parent and lets prv_set_rect set a root's rectangle, so the pointer may be stored only
        // after this call.
        tQxWmHandle desktop = Qx_WM_CreateWindowEx("Desktop", &screen, 0, gui_queue, 1);
        tQxWmWindow* win = WM_Resolve(desktop);
        QX_CHECK_AT(win != nullptr, kQxSource, 146);
        // A new window is not resumed. Without this flag on the desktop, a check that includes the
        // ancestors would fail for every window.
        win->flags |= kqx_wm_win_resumed;
        g_qx_wm.desktop.store(win);
        QX_CHECK_AT(Qx_Vos_TimerCreate(&g_qx_wm.topswipe_timer, gui_queue, QX_WM_TIMER_TOPSWIPE) == kqx_ok, kQxSource,
                    150);
        QX_CHECK_AT(Qx_Vos_TimerCreate(&g_qx_wm.delayed_timer, gui_queue, QX_WM_TIMER_DELAYED) == kqx_ok, kQxSource,
                    152);
        WM_InitDelayedOps();
    }
    if (!Qx_ServiceSdl_IsDisplayReady()) {
        QxWmLock lock;
        g_qx_wm.request = kqx_wm_request_off;
    }
    // The callbacks and hooks come after the desktop, timers and delayed operations are set up and
    // the lock is released, so a call that arrives at once finds complete state.
    Qx_ServiceSdl_RegisterRedrawCallback(WM_DisplayStateCallback);
    WM_RegisterInputCallbacks();
    QxGuiGlue_SetWmHooks(&s_glue_hooks);
    Qxsys_Notif_SetAodHook(Qx_WM_IsAodActive);
    return kqx_ok;
}

tQxVosMsgQueueHandle Qx_WM_GetGuiQueue() { return g_qx_wm.gui_queue.load(); }

void Qx_WM_ResetForTest() {
    prv_create_locks();
    // The handles are gathered under the lock and closed after it is released. The owner is kept
    // as well, because a handle is deleted in the name of the process that made it.
    struct Live {
        tQxWmHandle handle;
        uint32_t owner;
    };
    std::array<Live, QX_WM_MAX_WINDOWS> live{};
    uint32_t live_count = 0;
    {
        QxWmLock lock;
        // Out of the list and without a desktop, a closed handle posts no removal
        // notice and asks for no frame.
        g_qx_wm.desktop.store(nullptr);
        for (uint32_t i = 0; i < QX_WM_MAX_WINDOWS; ++i) {
            if (s_record_used[i]) {
                // WM_OnWindowHandleClosed returns at once for a record that is out of the list, so
                // the closes below mark nothing for deletion.
                s_records[i].in_list = 0;
                if (s_records[i].handle > 0) {
                    live[live_count++] = Live{s_records[i].handle, s_records[i].owner_app};
                }
            }
        }
    }
    // Closed through the table, so a handle an earlier test kept names nothing.
    for (uint32_t i = 0; i < live_count; ++i) {
        (void)Qx_Handle_Delete(&g_qx_wm_handles, live[i].handle, live[i].owner);
    }
    QxWmLock lock;
    if (g_qx_wm.topswipe_timer != 0) {
        (void)Qx_Vos_TimerDelete(g_qx_wm.topswipe_timer);
    }
    if (g_qx_wm.delayed_timer != 0) {
        (void)Qx_Vos_TimerDelete(g_qx_wm.delayed_timer);
    }
    // The records are cleared after the handles are closed, since the close callback still reads
    // its record.
    for (uint32_t i = 0; i < QX_WM_MAX_WINDOWS; ++i) {
        memset(&s_records[i], 0, sizeof(s_records[i]));
        s_record_used[i] = false;
    }
    g_qx_wm.gui_queue.store(0);
    g_qx_wm.gui_thread = tQxVosThreadHandle{};
    g_qx_wm.gui_tid.store(0);
    g_qx_wm.next_serial = 0;
    g_qx_wm.window_count = 0;
    g_qx_wm.dirty_count = 0;
    g_qx_wm.deletion_pending = false;
    g_qx_wm.tree_changed = false;
    g_qx_wm.drawing = false;
    g_qx_wm.tick_received = false;
    g_qx_wm.touch_pending = false;
    g_qx_wm.paint_win = nullptr;
    g_qx_wm.paint_target = 0;
    g_qx_wm.background_image = 0;
    g_qx_wm.background_option = 0;
    g_qx_wm.gating = 0;
    g_qx_wm.frame_delay.store(0);
    g_qx_wm.next_sequence = 0;
    g_qx_wm.delayed_timer = tQxVosTimerHandle{};
    g_qx_wm.topswipe_timer = tQxVosTimerHandle{};
    WM_InitDelayedOps();
    g_qx_wm.request = kqx_wm_request_none;
    g_qx_wm.request_waiters = 0;
    g_qx_wm.done_count = 0;
    g_qx_wm.profile.fill(0);
    (void)Qx_Vos_EventFlagsSet(&g_qx_wm_flags, 0, 0);
    WM_ResetInputForTest();
    WM_ResetButtonsForTest();
    WM_ResetSnapshotForTest();
    WM_SetShellOps(nullptr);
    (void)Qx_WM_ResetButtonEventFlags();
    (void)Qx_WM_SetCoverGestureEnabled(0);
}

// ---- the tree ----

static void prv_unlink_child(tQxWmWindow* w) {
    // w must have a parent and be linked under it. w->parent is kept, so that prv_insert_before
    // can link the window again and WM_RemoveWindow can still redraw the parent.
    tQxWmWindow* parent = w->parent;
    if (w->prev_sibling != nullptr) {
        w->prev_sibling->next_sibling = w->next_sibling;
    } else {
        parent->first_child = w->next_sibling;
    }
    if (w->next_sibling != nullptr) {
        w->next_sibling->prev_sibling = w->prev_sibling;
    } else {
        parent->last_child = w->prev_sibling;
    }
    w->next_sibling = nullptr;
    w->prev_sibling = nullptr;
}

// Links w into its parent's child list directly below `before` (null: at the top).
static void prv_insert_before(tQxWmWindow* w, tQxWmWindow* before) {
    // w->parent must already be set and w must not be linked. The first child is the bottom of the
    // z-order and the last child the top.
    tQxWmWindow* parent = w->parent;
    if (before == nullptr) {
        w->prev_sibling = parent->last_child;
        w->next_sibling = nullptr;
        if (parent->last_child != nullptr) {
            parent->last_child->next_sibling = w;
        } else {
            parent->first_child = w;
        }
        parent->last_child = w;
        return;
    }
    w->next_sibling = before;
    w->prev_sibling = before->prev_sibling;
    if (before->prev_sibling != nullptr) {
        before->prev_sibling->next_sibling = w;
    } else {
        parent->first_child = w;
    }
    before->prev_sibling = w;
}

// Children are kept in two groups: the normal ones first, then the always-on-top ones. The first
// of the second group marks the border. Null means that there is none, and prv_insert_before then
// takes the very top as the place.
static tQxWmWindow* prv_first_on_top_child(tQxWmWindow* parent) {
    for (tQxWmWindow* c = parent->first_child; c != nullptr; c = c->next_sibling) {
        if ((c->flags & kqx_wm_win_always_on_top) != 0) {
            return c;
        }
    }
    return nullptr;
}

// Searches from the top down and so finds the upper end of the normal group.
static tQxWmWindow* prv_last_normal_child(tQxWmWindow* parent) {
    for (tQxWmWindow* c = parent->last_child; c != nullptr; c = c->prev_sibling) {
        if ((c->flags & kqx_wm_win_always_on_top) == 0) {
            return c;
        }
    }
    return nullptr;
}

static tQxWmWindow* prv_take_record() {
    for (uint32_t i = 0; i < QX_WM_MAX_WINDOWS; ++i) {
        if (!s_record_used[i]) {
            s_record_used[i] = true;
            // The new window starts with every field zero. Qx_WM_CreateWindowEx relies on this for
            // the end of the name and for the links it does not set.
            memset(&s_records[i], 0, sizeof(s_records[i]));
            return &s_records[i];
        }
    }
    return nullptr;
}

static void prv_give_record(tQxWmWindow* w) {
    for (uint32_t i = 0; i < QX_WM_MAX_WINDOWS; ++i) {
        if (&s_records[i] == w) {
            s_record_used[i] = false;
        }
    }
}

static eQxStatus prv_set_rect(tQxWmWindow* w, const tQxWmRect* rect) {
    // rect is relative to the parent, while frame and clip are in screen coordinates. The desktop
    // cannot be changed once it is stored; during its creation it passes this test and takes the
    // branch for windows without a parent.
    if (w == g_qx_wm.desktop.load()) {
        return kqx_error;
    }
    if (w->bitmap != 0 && (w->frame.width < rect->width || w->frame.height < rect->height)) {
        // The bitmap was checked against the frame it was attached to.
        return kqx_invalid_param;
    }
    if (w->parent == nullptr) {
        QX_CHECK_AT(g_qx_wm.desktop.load() == nullptr, kQxSource, 262);
        w->frame = *rect;
        w->clip = *rect;
        return kqx_ok;
    }
    // The area the window leaves is invalidated on the parent before anything moves, so that what
    // lies beneath gets drawn again. If that fails, the window keeps its old place.
    tQxWmRect old_frame = w->frame;
    eQxStatus status = WM_InvalidateTree(w->parent, &old_frame);
    if (status != kqx_ok) {
        return status;
    }
    // With the parent at x 100 and rect->x 20, the new x is 120. If the window was at 110, dx is
    // 10 and each descendant moves by 10, which keeps its place relative to the window.
    int32_t nx = w->parent->frame.x + rect->x;
    int32_t ny = w->parent->frame.y + rect->y;
    int32_t dx = nx - w->frame.x;
    int32_t dy = ny - w->frame.y;
    w->frame = tQxWmRect{static_cast<int16_t>(nx), static_cast<int16_t>(ny), rect->width, rect->height};
    for (tQxWmWindow* d = WM_NextInSubtree(w, w); d != nullptr; d = WM_NextInSubtree(d, w)) {
        d->frame.x = static_cast<int16_t>(d->frame.x + dx);
        d->frame.y = static_cast<int16_t>(d->frame.y + dy);
    }
    // The clip is the part of the frame that the parent's clip lets through. The window's own clip
    // is set first, and the pre-order walk then has every parent's clip ready before a child is
    // cut against it.
    w->clip = WM_Intersect(w->frame, w->parent->clip);
    for (tQxWmWindow* d = WM_NextInSubtree(w, w); d != nullptr; d = WM_NextInSubtree(d, w)) {
        d->clip = WM_Intersect(d->frame, d->parent->clip);
    }
    status = WM_InvalidateTree(w->parent, &w->frame);
    (void)WM_InvalidateTree(w, &w->frame);
    // The returned status is that of the parent's redraw; a failure to invalidate the window
    // itself is dropped.
    g_qx_wm.tree_changed = true;
    return status;
}

// Returns a positive handle, or -1 when no parent is given, -7 when the parent does not resolve
// and -2 when no record or handle is left. While there is no desktop, parent is ignored and the
// window becomes a root. rect must not be null.
tQxWmHandle Qx_WM_CreateWindowEx(const char* name, const tQxWmRect* rect, tQxWmHandle parent,
                                 tQxVosMsgQueueHandle owner_queue, uint8_t system) {
    QxWmLock lock;
    tQxWmWindow* parent_win = nullptr;
    if (g_qx_wm.desktop.load() != nullptr) {
        if (parent == 0) {
            return -1;
        }
        parent_win = WM_Resolve(parent);
        if (parent_win == nullptr) {
            return -7;
        }
    }
    // A window's messages go through its owner queue, so a queue that is invalid or too small for
    // one is a fatal error, not a return code.
    QX_CHECK_AT(Qx_Vos_MsgQueueIsValid(owner_queue) && Qx_Vos_MsgQueueGetMaxMsgSize(owner_queue) >= QX_WM_MSG_SIZE,
                kQxSource, 301);
    tQxWmWindow* w = prv_take_record();
    if (w == nullptr) {
        return -2;
    }
    uint32_t app = Qx_Vos_GetCurrentProcessId();
    tQxWmHandle handle = Qx_Handle_Create(&g_qx_wm_handles, w, app, kqx_handle_type_window, system != 0 ? 1 : 0,
                                          WM_OnWindowHandleClosed);
    if (handle <= 0) {
        // Without this the record would stay marked as used with no handle leading to it.
        prv_give_record(w);
        return -2;
    }
    if (name != nullptr) {
        // Longer names are cut. The last byte stays zero from prv_take_record, so the name always
        // ends.
        strncpy(w->name, name, QX_WM_NAME_SIZE - 1);
    }
    w->handle = handle;
    w->flags = kqx_wm_win_shown | (system != 0 ? kqx_wm_win_system : 0);
    w->parent = parent_win;
    w->owner_queue = owner_queue;
    w->owner_app = app;
    w->owner_thread = Qx_Vos_ThreadGetCurrent();
    w->focus = 0;
    w->alpha = 255;
    w->serial = g_qx_wm.next_serial++;
    // Creation order: the desktop starts the global list.
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    if (desktop != nullptr) {
        // The new window goes to the end of the list, which costs a walk over the windows that
        // exist.
        tQxWmWindow* last = desktop;
        while (last->next != nullptr) {
            last = last->next;
        }
        last->next = w;
        w->prev = last;
    }
    w->in_list = 1;
    if (parent_win != nullptr) {
        // The window goes to the top of the normal group, just below the first always-on-top
        // sibling.
        prv_insert_before(w, prv_first_on_top_child(parent_win));
    }
    // By now the window is linked to its parent, which prv_set_rect needs to place and redraw it.
    // The status of that call is dropped: the handle is returned even when the redraw request
    // fails.
    g_qx_wm.window_count++;
    (void)prv_set_rect(w, rect);
    return handle;
}

tQxWmHandle Qx_WM_CreateWindow(const char* name, const tQxWmRect* rect, tQxWmHandle parent,
                               tQxVosMsgQueueHandle owner_queue) {
    return Qx_WM_CreateWindowEx(name, rect, parent, owner_queue, 0);
}

bool Qx_WM_IsWindow(tQxWmHandle window) {
    QxWmLock lock;
    tQxWmWindow* win = WM_Resolve(window);
    // A window marked for deletion but not yet removed still resolves. The case is logged, and the
    // answer stays true.
    if (win != nullptr && (win->flags & kqx_wm_win_deleted) != 0) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_WM_IsWindow), kQxSource, 343, "Qx_WM_IsWindow",
                   "!win || (win && !win->data.deleted)");
    }
    return win != nullptr;
}

tQxWmHandle Qx_WM_GetDesktopWindow() {
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    return desktop != nullptr ? desktop->handle : 0;
}

eQxStatus Qx_WM_DeleteWindow(tQxWmHandle window) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr || w == g_qx_wm.desktop.load()) {
        return kqx_object_unavailable;
    }
    // The window is only marked here. It keeps its record, its place in the tree and its handle
    // until WM_RemoveDeletedWindows runs, and the frame is asked for so that the change gets
    // handled. The desktop is refused above.
    w->flags |= kqx_wm_win_deleted;
    g_qx_wm.deletion_pending = true;
    (void)WM_RequestFrame(0);
    return kqx_ok;
}

// ---- geometry ----

eQxStatus Qx_WM_SetWindowRect(tQxWmHandle window, const tQxWmRect* rect) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr || rect == nullptr) {
        return kqx_object_unavailable;
    }
    return prv_set_rect(w, rect);
}

// The reverse of the sum in prv_set_rect: a frame at 120 under a parent at 100 gives 20. For a
// window without a parent, out gets the frame but the status is still kqx_object_unavailable.
static eQxStatus prv_relative_rect(tQxWmWindow* w, tQxWmRect* out) {
    if (w->parent == nullptr) {
        *out = w->frame;
        return kqx_object_unavailable;
    }
    *out = tQxWmRect{static_cast<int16_t>(w->frame.x - w->parent->frame.x),
                     static_cast<int16_t>(w->frame.y - w->parent->frame.y), w->frame.width, w->frame.height};
    return kqx_ok;
}

// Builds a new rectangle from the window's present one and applies it.
template <typename Change>
static eQxStatus prv_change_rect(tQxWmHandle window, Change change) {
    // Reading, changing and applying happen under one lock, so no other thread's move can fall
    // between them and be lost.
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    tQxWmRect r{};
    (void)prv_relative_rect(w, &r);
    // The status of the read can be dropped: it fails just for a window without a parent, and
    // prv_set_rect refuses the desktop itself.
    change(&r);
    return prv_set_rect(w, &r);
}

eQxStatus Qx_WM_MoveWindow(tQxWmHandle window, int16_t x, int16_t y) {
    return prv_change_rect(window, [&](tQxWmRect* r) {
        r->x = x;
        r->y = y;
    });
}

eQxStatus Qx_WM_MoveWindowBy(tQxWmHandle window, int16_t dx, int16_t dy) {
    return prv_change_rect(window, [&](tQxWmRect* r) {
        r->x = static_cast<int16_t>(r->x + dx);
        r->y = static_cast<int16_t>(r->y + dy);
    });
}

eQxStatus Qx_WM_ResizeWindow(tQxWmHandle window, uint16_t width, uint16_t height) {
    return prv_change_rect(window, [&](tQxWmRect* r) {
        r->width = width;
        r->height = height;
    });
}

eQxStatus Qx_WM_GetWindowRect(tQxWmHandle window, tQxWmRect* out) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr || out == nullptr) {
        return kqx_object_unavailable;
    }
    return prv_relative_rect(w, out);
}

// Runs read under "WM" on the window the handle names; 7 for none or a null out.
template <typename Out, typename Read>
static eQxStatus prv_read(tQxWmHandle window, Out* out, Read read) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr || out == nullptr) {
        return kqx_object_unavailable;
    }
    read(w, out);
    return kqx_ok;
}

eQxStatus Qx_WM_GetWindowFrame(tQxWmHandle window, tQxWmRect* out) {
    // The frame is in screen coordinates, unlike the result of Qx_WM_GetWindowRect, which is
    // relative to the parent.
    return prv_read(window, out, [](tQxWmWindow* w, tQxWmRect* o) { *o = w->frame; });
}

eQxStatus Qx_WM_WindowToScreen(tQxWmHandle window, int16_t x, int16_t y, tQxWmPoint* out) {
    // For a frame at 100,50 the window point 5,5 becomes 105,55 on the screen;
    // Qx_WM_ScreenToWindow takes the same offset away again.
    return prv_read(window, out, [&](tQxWmWindow* w, tQxWmPoint* o) {
        *o = tQxWmPoint{static_cast<int16_t>(x + w->frame.x), static_cast<int16_t>(y + w->frame.y)};
    });
}

eQxStatus Qx_WM_ScreenToWindow(tQxWmHandle window, int16_t x, int16_t y, tQxWmPoint* out) {
    return prv_read(window, out, [&](tQxWmWindow* w, tQxWmPoint* o) {
        *o = tQxWmPoint{static_cast<int16_t>(x - w->frame.x), static_cast<int16_t>(y - w->frame.y)};
    });
}

eQxStatus Qx_WM_ShowWindow(tQxWmHandle window, uint8_t shown) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    // Only this window's own flag changes. Its children keep theirs and drop out of view through
    // the ancestor check in Qx_WM_IsWindowVisible. The flag stays changed even when the redraw
    // request returns an error.
    if (shown != 0) {
        w->flags |= kqx_wm_win_shown;
    } else {
        w->flags &= static_cast<uint8_t>(~kqx_wm_win_shown);
    }
    return WM_Invalidate(w, nullptr, 0);
}

static eQxStatus prv_read_flag(tQxWmHandle window, uint8_t flag, bool* out) {
    return prv_read(window, out, [flag](tQxWmWindow* w, bool* o) { *o = (w->flags & flag) != 0; });
}

eQxStatus Qx_WM_IsWindowShown(tQxWmHandle window, bool* out) { return prv_read_flag(window, kqx_wm_win_shown, out); }
eQxStatus Qx_WM_IsWindowDirty(tQxWmHandle window, bool* out) { return prv_read_flag(window, kqx_wm_win_dirty, out); }
eQxStatus Qx_WM_IsWindowAlwaysOnTop(tQxWmHandle window, bool* out) {
    return prv_read_flag(window, kqx_wm_win_always_on_top, out);
}

eQxStatus Qx_WM_IsWindowResumed(tQxWmHandle window, uint8_t with_ancestors, bool* out) {
    return prv_read(window, out, [with_ancestors](tQxWmWindow* w, bool* o) {
        bool resumed = (w->flags & kqx_wm_win_resumed) != 0;
        // With with_ancestors set, one ancestor that is not resumed makes the answer false and
        // ends the climb.
        for (tQxWmWindow* a = w->parent; with_ancestors != 0 && a != nullptr && resumed; a = a->parent) {
            resumed = (a->flags & kqx_wm_win_resumed) != 0;
        }
        *o = resumed;
    });
}

static bool prv_snap_visible(const tQxWmWindow* w) {
    // Reads the snapshot and not the live fields, so a change by Qx_WM_ShowWindow does not count
    // until the snapshot holds it. A new window, whose record starts as zero, is not visible
    // before then.
    const tQxWmWindowSnapshot& s = w->snap;
    return (s.flags & kqx_wm_win_shown) != 0 && (s.flags & kqx_wm_win_resumed) != 0 && s.alpha != 0 &&
           !WM_IsEmpty(s.clip);
}

eQxStatus Qx_WM_IsWindowVisible(tQxWmHandle window, bool* out) {
    return prv_read(window, out, [](tQxWmWindow* w, bool* o) {
        // Occlusion and the unresponsive mark count for the window itself, while shown, resumed,
        // alpha and clip must hold for every ancestor too. The climb uses the snapshot's parent,
        // to stay within the same state.
        bool visible = (w->snap.flags & kqx_wm_win_occluded) == 0 && w->snap.unresponsive == 0;
        for (tQxWmWindow* a = w; a != nullptr && visible; a = a->snap.parent) {
            visible = prv_snap_visible(a);
        }
        *o = visible;
    });
}

// ---- z-order ----

static eQxStatus prv_move_in_group(tQxWmWindow* w, bool raise) {
    // Taken out first, because parent->first_child could otherwise be w itself and w would be
    // linked before itself. With children A B and on-top T U from bottom to top, raising A gives B
    // A T U, lowering B gives B A T U, raising T gives A B U T and lowering U gives A B U T.
    prv_unlink_child(w);
    bool on_top = (w->flags & kqx_wm_win_always_on_top) != 0;
    tQxWmWindow* parent = w->parent;
    if (raise) {
        prv_insert_before(w, on_top ? nullptr : prv_first_on_top_child(parent));
    } else if (!on_top) {
        prv_insert_before(w, parent->first_child);
    } else {
        tQxWmWindow* last_normal = prv_last_normal_child(parent);
        // The slot just above the last normal child is the bottom of the on-top group. Without
        // normal children that is the bottom of the whole list.
        prv_insert_before(w, last_normal != nullptr ? last_normal->next_sibling : parent->first_child);
    }
    g_qx_wm.tree_changed = true;
    return WM_InvalidateTree(parent, &w->frame);
}

static eQxStatus prv_move_handle(tQxWmHandle window, bool raise) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr || w->parent == nullptr) {
        return kqx_object_unavailable;
    }
    return prv_move_in_group(w, raise);
}

eQxStatus WM_RaiseInGroup(tQxWmHandle window) { return prv_move_handle(window, true); }
eQxStatus WM_LowerInGroup(tQxWmHandle window) { return prv_move_handle(window, false); }

eQxStatus Qx_WM_SetWindowAlwaysOnTop(tQxWmHandle window, uint8_t on_top) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr || w->parent == nullptr) {
        return kqx_object_unavailable;
    }
    bool is_on_top = (w->flags & kqx_wm_win_always_on_top) != 0;
    // Asking for the present state leaves the order alone. Going on would move the window within
    // its siblings, since prv_move_in_group always links it anew.
    if ((on_top != 0) == is_on_top) {
        return kqx_ok;
    }
    // Raised while still normal: the bottom-most of the always-on-top group.
    // Lowered while still on top: the top-most of the normal group.
    (void)prv_move_in_group(w, on_top != 0);
    if (on_top != 0) {
        w->flags |= kqx_wm_win_always_on_top;
    } else {
        w->flags &= static_cast<uint8_t>(~kqx_wm_win_always_on_top);
    }
    return kqx_ok;
}

// ---- properties ----

eQxStatus Qx_WM_SetWindowGlueContext(tQxWmHandle window, void* glue_context) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    // Just the pointer is stored; removing the window does not free what it points to.
    w->glue_context = glue_context;
    return kqx_ok;
}

eQxStatus Qx_WM_GetWindowGlueContext(tQxWmHandle window, void** out) {
    return prv_read(window, out, [](tQxWmWindow* w, void** o) { *o = w->glue_context; });
}

eQxStatus Qx_WM_SetWindowPaintClip(tQxWmHandle window, const tQxWmRect* clip) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    if (clip == nullptr) {
        // The old rectangle stays in paint_clip, and Qx_WM_GetWindowPaintClip still returns it
        // with kqx_ok. Callers have to ask Qx_WM_IsWindowPaintClipSet whether it applies.
        w->paint_clip_set = 0;
    } else {
        w->paint_clip = *clip;
        w->paint_clip_set = 1;
    }
    return kqx_ok;
}

eQxStatus Qx_WM_GetWindowPaintClip(tQxWmHandle window, tQxWmRect* out) {
    return prv_read(window, out, [](tQxWmWindow* w, tQxWmRect* o) { *o = w->paint_clip; });
}

eQxStatus Qx_WM_IsWindowPaintClipSet(tQxWmHandle window, bool* out) {
    return prv_read(window, out, [](tQxWmWindow* w, bool* o) { *o = w->paint_clip_set != 0; });
}

eQxStatus Qx_WM_SetWindowBitmap(tQxWmHandle window, uint32_t bitmap) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    // An alpha other than 255 is allowed only with a bitmap, so taking the bitmap away also makes
    // the window opaque again.
    if (bitmap == 0) {
        w->bitmap = 0;
        w->alpha = 255;
        w->flags &= static_cast<uint8_t>(~kqx_wm_win_see_through);
        return kqx_ok;
    }
    // The graphics driver of this platform keeps no bitmaps that a window could
    // take: every backing bitmap is refused as unknown.
    return kqx_invalid_param;
}

int32_t Qx_WM_GetWindowBitmap(tQxWmHandle window) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    // -7 stands for a handle that does not resolve, and 0 for a window without a bitmap.
    return w == nullptr ? -7 : static_cast<int32_t>(w->bitmap);
}

eQxStatus Qx_WM_SetWindowAlpha(tQxWmHandle window, uint8_t alpha) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    if (alpha != 255 && w->bitmap == 0) {
        return kqx_invalid_param;
    }
    // Only a step between opaque and translucent marks the tree as changed: 255 to 200 does, 200
    // to 100 does not.
    if ((alpha == 255) != (w->alpha == 255)) {
        g_qx_wm.tree_changed = true;
    }
    w->alpha = alpha;
    return kqx_ok;
}

eQxStatus Qx_WM_GetWindowAlpha(tQxWmHandle window, uint8_t* out) {
    return prv_read(window, out, [](tQxWmWindow* w, uint8_t* o) { *o = w->alpha; });
}

// Under "WM": sets the see-through flag; *changed tells whether it changed.
static eQxStatus prv_set_see_through(tQxWmWindow* w, uint8_t see_through, bool* changed) {
    *changed = false;
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    // A window that has a bitmap has to stay see-through.
    if (see_through == 0 && w->bitmap != 0) {
        return kqx_invalid_param;
    }
    uint8_t flags = see_through != 0 ? static_cast<uint8_t>(w->flags | kqx_wm_win_see_through)
                                     : static_cast<uint8_t>(w->flags & ~kqx_wm_win_see_through);
    // An unchanged flag leaves tree_changed alone, and Qx_WM_SetWindowOpaque asks for no redraw in
    // that case.
    if (flags != w->flags) {
        g_qx_wm.tree_changed = true;
        *changed = true;
    }
    w->flags = flags;
    return kqx_ok;
}

eQxStatus Qx_WM_SetWindowSeeThrough(tQxWmHandle window, uint8_t see_through) {
    QxWmLock lock;
    bool changed = false;
    return prv_set_see_through(WM_Resolve(window), see_through, &changed);
}

eQxStatus Qx_WM_SetWindowOpaque(tQxWmHandle window, uint8_t opaque) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    bool changed = false;
    // The argument is turned round: opaque 1 clears the see-through flag. Unlike
    // Qx_WM_SetWindowSeeThrough, this call also invalidates the area when the flag changed.
    const eQxStatus status = prv_set_see_through(w, opaque != 0 ? 0 : 1, &changed);
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    if (status != kqx_ok || !changed || desktop == nullptr) {
        return status;
    }
    // What the window hid (or let through) has not been drawn for this state:
    // everything under its frame is drawn again.
    const tQxWmRect frame = w->frame;
    return WM_InvalidateTree(desktop, &frame);
}

eQxStatus Qx_WM_GetWindowSeeThrough(tQxWmHandle window, uint8_t* out) {
    return prv_read(window, out,
                    [](tQxWmWindow* w, uint8_t* o) { *o = (w->flags & kqx_wm_win_see_through) != 0 ? 1 : 0; });
}

eQxStatus Qx_WM_ForEachWindow(tQxWmWindowFn callback, uint32_t order) {
    if (callback == nullptr || order > 1) {
        return kqx_invalid_param;
    }
    QxWmLock lock;
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    // Order 0 follows the list in creation order, and order 1 the tree, parents before children.
    // The callback runs under the lock and must not remove or relink windows, because the next
    // step is read from w after it returns. Without a desktop nothing is called and the result is
    // still kqx_ok.
    if (order == 0) {
        for (tQxWmWindow* w = desktop; w != nullptr; w = w->next) {
            callback(w);
        }
    } else {
        for (tQxWmWindow* w = desktop; w != nullptr; w = WM_NextInSubtree(w, desktop)) {
            callback(w);
        }
    }
    return kqx_ok;
}

void Qx_WM_SetDesktopBackground(int32_t image, uint8_t option) {
    QxWmLock lock;
    // Only the values are stored; no redraw is asked for here.
    g_qx_wm.background_image = image;
    g_qx_wm.background_option = option;
}

void Qx_WM_ClearDesktopBackground() {
    QxWmLock lock;
    g_qx_wm.background_image = 0;
}

// ---- deletion ----

eQxStatus WM_OnWindowHandleClosed(void* object) {
    tQxWmWindow* w = static_cast<tQxWmWindow*>(object);
    QxWmLock lock;
    // WM_RemoveWindow clears in_list before it deletes the handle, so the callback has nothing
    // left to do there. Past this test, the handle was closed from elsewhere, and the record is
    // still linked.
    if (w->in_list == 0) {
        return kqx_ok;
    }
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    if (desktop != nullptr) {
        tQxWmMsg msg{};
        msg.code = kqx_wm_msg_window_removed;
        msg.target = desktop->handle;
        msg.source = w->handle;
        (void)Qx_Vos_MsgQueueSend(desktop->owner_queue, kqx_msg_window, 0, Qx_Vos_GetTimeMs(), &msg, sizeof(msg));
    }
    // Done after the notice has copied the handle. The zero tells WM_RemoveWindow that the handle
    // is gone, so it sends no closing message and does not delete the handle a second time. The
    // record itself stays in the tree until the deferred removal.
    w->handle = 0;
    w->flags |= kqx_wm_win_deleted;
    g_qx_wm.deletion_pending = true;
    (void)WM_RequestFrame(0);
    return kqx_ok;
}

void WM_RemoveWindow(tQxWmWindow* w) {
    // A system window may be removed only while a system application's process is current;
    // otherwise the check fails.
    QX_CHECK_AT((w->flags & kqx_wm_win_system) == 0 || WM_IsSystemApp(Qx_Vos_GetCurrentProcessId()), kQxSource, 700);
    w->flags |= kqx_wm_win_deleted;
    WM_ForgetInputWindow(w);
    // The children go first, while their parent link is still good. Each call unlinks the first
    // child, so the loop comes to an end.
    while (w->first_child != nullptr) {
        WM_RemoveWindow(w->first_child);
    }
    if (w->parent != nullptr) {
        prv_unlink_child(w);
    }
    if (w->prev != nullptr) {
        w->prev->next = w->next;
    }
    if (w->next != nullptr) {
        w->next->prev = w->prev;
    }
    w->next = nullptr;
    w->prev = nullptr;
    // Must be zero before Qx_Handle_Delete below, whose callback would otherwise mark this window
    // for deletion again.
    w->in_list = 0;
    WM_FreeDelayedOpsOf(w);
    g_qx_wm.window_count--;
    g_qx_wm.tree_changed = true;
    // The parent link survives the unlinking, so the area the window covered can still be redrawn.
    if (w->parent != nullptr) {
        (void)WM_InvalidateTree(w->parent, &w->frame);
    }
    // The closing message goes out while the handle still names the window. If sending fails, this
    // is logged and the removal goes on.
    if (w->handle != 0) {
        tQxWmMsg msg{};
        msg.code = kqx_wm_msg_closing;
        msg.target = w->handle;
        eQxStatus status = WM_SendMessage(w, nullptr, &msg);
        if (status != kqx_ok) {
            ASSERT_Log(2, reinterpret_cast<uintptr_t>(&WM_RemoveWindow), kQxSource, 725, "WM_RemoveWindow",
                       "status == kqx_ok");
        }
        (void)Qx_Handle_Delete(&g_qx_wm_handles, w->handle, Qx_Vos_GetCurrentProcessId());
    }
    // Last, because the record can be taken by a new window from here on.
    prv_give_record(w);
}

void WM_RemoveDeletedWindows() {
    // The frame lock is taken before the window lock; code that needs both has to keep this order,
    // or two threads could block each other.
    QxWmLockOf<&g_qx_wm_frame_mutex> frame_lock;
    QxWmLock lock;
    if (!g_qx_wm.deletion_pending) {
        return;
    }
    tQxWmWindow* w = g_qx_wm.desktop.load();
    while (w != nullptr) {
        if ((w->flags & kqx_wm_win_deleted) != 0) {
            WM_RemoveWindow(w);
            // Starts again from the head. The removal took the window's descendants as well, so a
            // saved next could point to a record already given back: with A, its child B and then
            // C in the list, removing A also removes B.
            w = g_qx_wm.desktop.load();
        } else {
            w = w->next;
        }
    }
    // Cleared under the same lock as the walk, so a window marked by another thread later sets it
    // again.
    g_qx_wm.deletion_pending = false;
}
