// Dirty areas: immediate invalidation through the tree, and the delayed list
// served by one timer on "GUIQ".
#include <cstring>

#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"

// Turns a request to repaint part of a window into dirty rectangles on that window, its
// descendants and the siblings after it, then asks for a frame. A request with a delay waits in
// g_qx_wm.delayed, a fixed array in deadline order with the free slots last, so slot 0 alone
// decides how the timer is set. WM_ProcessDelayedOps passes each due entry back through
// WM_Invalidate with no delay. WM_Invalidate takes no lock itself; its callers here hold "WM"
// first.
static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_wm_invalidate.cpp";
static constexpr uint32_t kFreeKey = 0xFFFFFFFFu;
// Repeats of one window and rectangle closer than this collapse into one entry.
static constexpr uint32_t kCollapseMs = 16;

// Takes rect in the same coordinates as w->frame and returns the part that was added. Width 0
// tells the caller that nothing was, either for lack of overlap or because w is not resumed.
tQxWmRect WM_AddDirtyRect(tQxWmWindow* w, const tQxWmRect* rect) {
    tQxWmRect part = WM_Intersect(*rect, w->frame);
    if (WM_IsEmpty(part) || (w->flags & kqx_wm_win_resumed) == 0) {
        part.width = 0;
        return part;
    }
    ++w->dirty_serial;
    if ((w->flags & kqx_wm_win_dirty) != 0) {
        w->dirty = WM_Union(w->dirty, part);
    } else {
        w->dirty = part;
        w->flags |= kqx_wm_win_dirty;
        g_qx_wm.dirty_count++;
    }
    return part;
}

static void prv_add_to_descendants(tQxWmWindow* w, const tQxWmRect* rect) {
    for (tQxWmWindow* d = WM_NextInSubtree(w, w); d != nullptr; d = WM_NextInSubtree(d, w)) {
        (void)WM_AddDirtyRect(d, rect);
    }
}

eQxStatus WM_InvalidateTree(tQxWmWindow* w, const tQxWmRect* rect) {
    tQxWmRect c = WM_AddDirtyRect(w, rect);
    if (!WM_IsEmpty(c)) {
        prv_add_to_descendants(w, &c);
        // Siblings after w are marked only inside c, the part w itself took; each one's own
        // clipped part then bounds its descendants.
        for (tQxWmWindow* s = w->next_sibling; s != nullptr; s = s->next_sibling) {
            tQxWmRect cs = WM_AddDirtyRect(s, &c);
            if (!WM_IsEmpty(cs)) {
                prv_add_to_descendants(s, &cs);
            }
        }
    }
    return WM_RequestFrame(1);
}

// ---- the delayed list ----

void WM_InitDelayedOps() {
    for (tQxWmDelayedOp& op : g_qx_wm.delayed) {
        op = tQxWmDelayedOp{nullptr, {}, 0, kFreeKey};
    }
}

// Whether a sorts before b: every entry in use before the free ones, in use ones by wrap-safe deadline.
static bool prv_before(const tQxWmDelayedOp& a, const tQxWmDelayedOp& b) {
    if (a.window == nullptr) {
        return false;
    }
    if (b.window == nullptr) {
        return true;
    }
    return Qx_Vos_TimeLt(a.key, b.key);
}

// Moves entry i to its place in deadline order.
static void prv_resort(uint32_t i) {
    // The entry is taken out, the gap closed, and its place sought among the rest, which must
    // already be in order. Equal keys are passed over, so the older entry runs first. With keys
    // 100, 200, free and a new 150 in the last slot, the scan stops at 200 and the list becomes
    // 100, 150, 200, free.
    auto& list = g_qx_wm.delayed;
    tQxWmDelayedOp op = list[i];
    for (uint32_t j = i; j + 1 < list.size(); ++j) {
        list[j] = list[j + 1];
    }
    list[list.size() - 1] = op;
    uint32_t place = 0;
    while (place + 1 < list.size() && !prv_before(op, list[place])) {
        ++place;
    }
    for (uint32_t j = static_cast<uint32_t>(list.size() - 1); j > place; --j) {
        list[j] = list[j - 1];
    }
    list[place] = op;
}

static eQxStatus prv_arm(uint32_t now) {
    const tQxWmDelayedOp& first = g_qx_wm.delayed[0];
    if (first.window == nullptr) {
        return Qx_Vos_TimerDisable(g_qx_wm.delayed_timer);
    }
    // Read as signed, a deadline already past gives a negative number, which arms the timer with
    // 0.
    int32_t remaining = static_cast<int32_t>(Qx_Vos_TimeSub(first.deadline, now));
    return Qx_Vos_TimerEnableRelNow(g_qx_wm.delayed_timer, remaining > 0 ? static_cast<uint32_t>(remaining) : 0);
}

eQxStatus WM_Invalidate(tQxWmWindow* w, const tQxWmRect* rect, uint32_t delay_ms) {
    // Null means the whole window. The rectangle stays relative to the window while it waits and
    // is shifted by w->frame only when applied, so it follows a window moved in the meantime.
    tQxWmRect r = rect != nullptr ? *rect : tQxWmRect{0, 0, w->frame.width, w->frame.height};
    if (delay_ms == 0) {
        tQxWmRect screen{static_cast<int16_t>(r.x + w->frame.x), static_cast<int16_t>(r.y + w->frame.y), r.width,
                         r.height};
        return WM_InvalidateTree(w, &screen);
    }
    uint32_t now = Qx_Vos_GetTimeMs();
    uint32_t deadline = Qx_Vos_TimeAdd(now, delay_ms);
    auto& list = g_qx_wm.delayed;
    for (const tQxWmDelayedOp& op : list) {
        if (op.window == w && memcmp(&op.rect, &r, sizeof(r)) == 0) {
            int32_t diff = static_cast<int32_t>(Qx_Vos_TimeSub(op.deadline, deadline));
            // With an entry due at 1000, a repeat for 1015 is dropped and the entry kept, while
            // one for 1016 gets its own.
            if (diff > -static_cast<int32_t>(kCollapseMs) && diff < static_cast<int32_t>(kCollapseMs)) {
                return kqx_ok;
            }
        }
    }
    // Free slots sort last, so a used last slot means the list is full.
    uint32_t last = static_cast<uint32_t>(list.size() - 1);
    if (list[last].window != nullptr) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&WM_Invalidate), kQxSource, 110, "WM_Invalidate", "false");
        return kqx_no_resources;
    }
    // Just the sort key avoids the free mark: a deadline of 0xFFFFFFFF sorts as 0, the next tick
    // after the wrap, but is still timed by its true value.
    list[last] = tQxWmDelayedOp{w, r, deadline, deadline == kFreeKey ? 0 : deadline};
    prv_resort(last);
    return prv_arm(now);
}

eQxStatus Qx_WM_InvalidateRect(tQxWmHandle window, const tQxWmRect* rect, uint32_t delay_ms) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    return WM_Invalidate(w, rect, delay_ms);
}

eQxStatus WM_ProcessDelayedOps() {
    QxWmLock lock;
    uint32_t now = Qx_Vos_GetTimeMs();
    auto& list = g_qx_wm.delayed;
    for (;;) {
        tQxWmDelayedOp& first = list[0];
        if (first.window == nullptr) {
            return kqx_ok;
        }
        if (Qx_Vos_TimeGt(first.deadline, now)) {
            return prv_arm(now);
        }
        // first refers to slot 0, which is cleared and then refilled by the resort, so window and
        // rectangle are copied out beforehand.
        tQxWmWindow* w = first.window;
        tQxWmRect r = first.rect;
        first = tQxWmDelayedOp{nullptr, {}, 0, kFreeKey};
        prv_resort(0);
        if (WM_Invalidate(w, &r, 0) != kqx_ok) {
            ASSERT_Log(2, reinterpret_cast<uintptr_t>(&WM_ProcessDelayedOps), kQxSource, 140, "WM_ProcessDelayedOps",
                       "status == kqx_ok");
        }
    }
}

void WM_FreeDelayedOpsOf(tQxWmWindow* w) {
    auto& list = g_qx_wm.delayed;
    bool first_freed = list[0].window == w;
    bool found = true;
    // prv_resort shifts entries to other slots, so the search starts again from slot 0 after each
    // removal.
    while (found) {
        found = false;
        for (uint32_t i = 0; i < list.size(); ++i) {
            if (list[i].window == w) {
                list[i] = tQxWmDelayedOp{nullptr, {}, 0, kFreeKey};
                prv_resort(i);
                found = true;
                break;
            }
        }
    }
    if (first_freed) {
        QX_CHECK_AT(prv_arm(Qx_Vos_GetTimeMs()) == kqx_ok, kQxSource, 160);
    }
}

uint32_t WM_GetDelayedCount() {
    QxWmLock lock;
    uint32_t count = 0;
    for (const tQxWmDelayedOp& op : g_qx_wm.delayed) {
        count += op.window != nullptr ? 1 : 0;
    }
    return count;
}
