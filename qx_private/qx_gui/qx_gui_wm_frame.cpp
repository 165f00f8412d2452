// Frames: pre-frame ticks, the snapshot of the tree, occlusion, painting bottom
// to top, the desktop's own messages, and the redraw rhythm of the GUI loop.
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_display_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/qxutil_gfx.h"
#include "qx_private/qx_include/qx_msg_types.h"

// Draws a frame in two stages: under "WM" it ticks the windows, copies the tree into per-window
// snapshots and settles what is dirty; then, with "WM" released, it paints from those snapshots.
// Owners draw through Qxpub_WM_Execute while WM_Paint waits for their answer, and
// Qx_WM_ProcessMessage is handed to those waits to serve the GUI thread's own messages, the
// desktop's paint among them. WM_RequestFrame asks for a frame, and a normal frame goes ahead only
// when a redraw tick has arrived. The frame mutex is taken before "WM", and the GL lock before
// "WM" when drawing.
static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_wm_frame.cpp";

// ---- the window shell ----

static void prv_shell_present(tQxDirtyRect* rect) { Qx_ServiceSdl_UpdateDisplay(rect); }

static const tQxWmShellOps s_default_shell = {Qx_Display_ClearScreen, prv_shell_present,
                                              Qx_ServiceSdl_DisplayFramebuffer};
// Atomic, so a replacement table can be set while another thread reads it. The pointer is stored
// as it is, so the table must outlive its use.
static std::atomic<const tQxWmShellOps*> s_shell{&s_default_shell};

// Null puts the default shell back.
void WM_SetShellOps(const tQxWmShellOps* ops) { s_shell.store(ops != nullptr ? ops : &s_default_shell); }
const tQxWmShellOps* WM_GetShellOps() { return s_shell.load(); }

// ---- the loop's side ----

void Qx_Gui_SetFrameDelay(uint32_t ms) { g_qx_wm.frame_delay.store(ms); }
uint32_t Qx_Gui_GetFrameDelay() { return g_qx_wm.frame_delay.load(); }

// Turns a display callback with bit 0 set into a redraw tick on the desktop's queue. The tick is
// handled in Qx_WM_ProcessMessage, so tick_received is not touched from the caller's thread here.
void WM_DisplayStateCallback(uint32_t flags) {
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    if ((flags & 1) != 0 && desktop != nullptr) {
        (void)Qx_Vos_MsgQueueSend(desktop->owner_queue, kqx_msg_internal, kqx_gui_wake_redraw_tick, Qx_Vos_GetTimeMs(),
                                  nullptr, 0);
    }
}

eQxStatus WM_RequestFrame(uint8_t post) {
    QxWmLock lock;
    if (g_qx_wm.desktop.load() == nullptr) {
        return kqx_ok;
    }
    bool drawing_state = Qx_WM_IsDisplayOn() || Qx_WM_IsAodActive();
    // Dirty windows count only while something can be shown and gating is not 1. A requested
    // snapshot, a pending deletion or a display transition needs a turn of the loop even with the
    // display off.
    bool work = (drawing_state && g_qx_wm.dirty_count > 0 && g_qx_wm.gating != 1) || WM_IsSnapshotRequested() ||
                g_qx_wm.deletion_pending || g_qx_wm.request != kqx_wm_request_none;
    if (!work) {
        return kqx_ok;
    }
    tQxVosMsgQueueHandle queue = g_qx_wm.gui_queue.load();
    uint32_t used = 0;
    eQxStatus status = Qx_Vos_MsgQueueGetCounts(queue, &used, nullptr);
    // A queue that already holds a message gives the GUI loop a turn anyway, so nothing is added
    // and kqx_ok is returned.
    if (status != kqx_ok || used != 0) {
        return status;
    }
    if (post == 0) {
        return Qx_ServiceSdl_DisplayOn(1);
    }
    if (Qx_WM_IsAodActive()) {
        (void)Qx_ServiceSdl_DisplayOn(1);
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_internal, kqx_gui_wake_frame_request, Qx_Vos_GetTimeMs(), nullptr, 0);
}

// ---- the desktop's paint and bitmap copies ----

struct tQxWmCopyCmd {
    // The layout is fixed by the asserts below: 4 bytes of kind and two 8-byte rects put bitmap at
    // 20, blend at 32, alpha at 36 and five at 40; the tail from 44 brings the size to 68. Keep
    // the order and the padding when changing a field.
    uint32_t kind;
    tQxWmRect destination;
    tQxWmRect source;
    uint32_t bitmap;
    uint32_t zero;
    uint32_t see_through;
    uint32_t blend;
    uint8_t alpha;
    uint8_t pad[3];
    uint32_t five;
    uint8_t tail[24];
};
static_assert(sizeof(tQxWmCopyCmd) == 68, "bitmap copies are 68 bytes");
static_assert(offsetof(tQxWmCopyCmd, blend) == 32 && offsetof(tQxWmCopyCmd, five) == 40, "bitmap copy layout");

static eQxStatus prv_add_copy(uint32_t primitive, const tQxWmRect& rect, uint32_t bitmap, uint32_t see_through,
                              uint32_t blend, uint8_t alpha) {
    // Zeroed first, so that zero, pad and tail reach the driver as zeros. The one rect serves as
    // both source and destination.
    tQxWmCopyCmd cmd{};
    cmd.kind = 1;
    cmd.destination = rect;
    cmd.source = rect;
    cmd.bitmap = bitmap;
    cmd.see_through = see_through;
    cmd.blend = blend;
    cmd.alpha = alpha;
    cmd.five = 5;
    return Qx_GfxDriver_AddCommands(primitive, &cmd, 1, sizeof(cmd));
}

static void prv_paint_desktop(const tQxWmMsg* msg) {
    uint32_t primitive = Qx_GfxDriver_AllocPrimitive(1, 0);
    QX_CHECK_AT(static_cast<int32_t>(primitive) >= 1, kQxSource, 108);
    tQxWmRect area{};
    // WM_Paint puts the window's dirty rect at the start of the message data.
    memcpy(&area, msg->data, sizeof(area));
    int32_t image = 0;
    uint8_t option = 0;
    {
        // The lock covers just these two reads. It must be gone before Qxpub_WM_Execute, which
        // takes the GL lock first and "WM" second.
        QxWmLock lock;
        image = g_qx_wm.background_image;
        option = g_qx_wm.background_option;
    }
    // Without a background image only the dirty area is filled. An image is copied for the whole
    // screen, and Qxpub_WM_Execute clips it to the dirty area.
    if (image <= 0) {
        tQxGfxRect rect{area.x, area.y, area.width, area.height};
        (void)Qx_GFX_SubmitFill(primitive, 255, &rect, &rect, 0);
    } else {
        tQxWmRect screen{0, 0, static_cast<uint16_t>(QX_WM_SCREEN_SIZE), static_cast<uint16_t>(QX_WM_SCREEN_SIZE)};
        QX_CHECK_AT(prv_add_copy(primitive, screen, static_cast<uint32_t>(image), 0, 1, option) == kqx_ok, kQxSource,
                    122);
    }
    (void)Qxpub_WM_Execute(msg->target, primitive);
    (void)Qx_GfxDriver_FreePrimitive(primitive);
}

static void prv_desktop_message(const tQxWmMsg* msg) {
    // A message from another window shows that its owner is answering. The desktop's paint message
    // carries the desktop itself as source and is not counted.
    if (msg->source != 0 && msg->source != msg->target) {
        WM_NoteAnswer(msg->source);
    }
    uint32_t touch_subtype = 0;
    memcpy(&touch_subtype, msg->data + 4, sizeof(touch_subtype));
    switch (msg->code) {
        case kqx_wm_msg_button: QX_CHECK_AT(Qx_WM_ForwardInputToDesktop(msg, 1) == kqx_ok, kQxSource, 138); return;
        case kqx_wm_msg_touch:
            if (touch_subtype == 1) {
                QX_CHECK_AT(Qx_WM_ForwardInputToDesktop(msg, 1) == kqx_ok, kQxSource, 142);
            }
            return;
        case kqx_wm_msg_paint:
            // Paint first, then return the message: WM_Paint clears paint_win when its wait ends,
            // and Qxpub_WM_Execute refuses to draw for a window that is not paint_win.
            prv_paint_desktop(msg);
            (void)Qx_WM_ReturnUnhandledMessage(msg);
            return;
        default: QX_CHECK_AT(Qx_WM_ReturnUnhandledMessage(msg) == kqx_ok, kQxSource, 151); return;
    }
}

eQxStatus Qx_WM_ProcessMessage(uint16_t type, uint16_t subtype, uint32_t time, const uint8_t* payload) {
    (void)time;
    if (type == kqx_msg_internal) {
        if (subtype == kqx_gui_wake_redraw_tick) {
            // One tick allows one normal frame: Qx_WM_DrawFrame uses the flag up and calls
            // Qx_ServiceSdl_DisplayOn again when it finds work but no tick.
            g_qx_wm.tick_received = true;
            (void)Qx_ServiceSdl_DisplayOff(1);
        } else if (subtype == kqx_gui_wake_touch) {
            g_qx_wm.touch_pending = true;
            (void)Qx_ServiceSdl_DisplayOn(1);
        }
    } else if (type == kqx_msg_timer && subtype == QX_WM_TIMER_TOPSWIPE) {
        QxWmLock lock;
        WM_TopSwipeStep();
    } else if (type == kqx_msg_timer && subtype == QX_WM_TIMER_DELAYED) {
        QxWmLock lock;
        // While a frame is being prepared this handler also runs inside the waits for tick
        // replies, and changing the tree then would pull windows from under the loops. The frame
        // runs the delayed operations itself once drawing is false.
        if (!g_qx_wm.drawing && WM_ProcessDelayedOps() != kqx_ok) {
            ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_WM_ProcessMessage), kQxSource, 174, "Qx_WM_ProcessMessage",
                       "status == kqx_ok");
        }
    } else if (type == kqx_msg_window && payload != nullptr) {
        // The payload is a byte buffer with no promised alignment, so it is copied into a real
        // message. It must hold at least sizeof(tQxWmMsg) bytes; the size is not passed in.
        tQxWmMsg msg;
        memcpy(&msg, payload, sizeof(msg));
        if (msg.target == Qx_WM_GetDesktopWindow()) {
            prv_desktop_message(&msg);
        }
    }
    return kqx_ok;
}

// ---- snapshot, paint order and occlusion ----

static bool prv_visible(const tQxWmWindow* w) {
    // Judged from the snapshot, not the live window, so the answer stays the same during painting
    // whatever other threads change. Occlusion is not part of it; callers test that bit
    // themselves.
    const tQxWmWindowSnapshot& s = w->snap;
    return (s.flags & kqx_wm_win_shown) != 0 && (s.flags & kqx_wm_win_resumed) != 0 && s.alpha != 0 &&
           !WM_IsEmpty(s.clip) && s.unresponsive == 0;
}

// Pre-order step over the snapshot's links, not leaving root's subtree (null: the whole tree).
static tQxWmWindow* prv_next_pre(tQxWmWindow* w, tQxWmWindow* root, bool descend) {
    if (descend && w->snap.first_child != nullptr) {
        return w->snap.first_child;
    }
    // Climbs until an ancestor has a next sibling. Reaching root ends the walk before root's own
    // siblings are looked at.
    while (w != nullptr && w != root) {
        if (w->snap.next_sibling != nullptr) {
            return w->snap.next_sibling;
        }
        w = w->snap.parent;
    }
    return nullptr;
}

// Yields a parent before its children and earlier siblings before later ones, which is the order
// from bottom to top. The subtree of an invisible window is skipped whole, even if a child in it
// would pass prv_visible.
tQxWmWindow* WM_NextPaintWindow(tQxWmWindow* w, tQxWmWindow* start) {
    tQxWmWindow* next = prv_next_pre(w, start, prv_visible(w));
    while (next != nullptr && !prv_visible(next)) {
        next = prv_next_pre(next, start, false);
    }
    return next;
}

// Right and bottom edges are outside: a rect with x 10 and width 5 contains 10 to 14.
static bool prv_contains(const tQxWmRect& r, int32_t x, int32_t y) {
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

// Sweeps the rect in horizontal bands, jumping from x to the right edge of an opaque window that
// contains the point. For a 100x100 rect at 0,0 with window A 60x100 at 0,0 and B 40x50 at 60,0,
// the first band goes 0, 60, 100 and ends at y 50; the second stops at x 60, so the rect is not
// covered. A rect without width counts as uncovered, one without height as covered.
bool WM_IsRectCovered(const tQxWmRect* rect, tQxWmWindow* first, uint8_t use_dirty) {
    const int32_t right = rect->x + rect->width;
    const int32_t bottom = rect->y + rect->height;
    int32_t y = rect->y;
    while (y < bottom) {
        int32_t x = rect->x;
        int32_t band_bottom = 32767;
        bool used = false;
        bool moved = true;
        while (moved && x < right) {
            moved = false;
            for (tQxWmWindow* w = first; w != nullptr; w = WM_NextPaintWindow(w, nullptr)) {
                const tQxWmWindowSnapshot& s = w->snap;
                // A window that lets anything through cannot cover. With use_dirty, only what will
                // be repainted counts, and the dirty rect is used in place of the clip.
                if (s.alpha != 255 || (s.flags & kqx_wm_win_see_through) != 0 ||
                    (use_dirty != 0 && (s.flags & kqx_wm_win_dirty) == 0) || !prv_visible(w)) {
                    continue;
                }
                const tQxWmRect& r = use_dirty != 0 ? s.dirty : s.clip;
                if (!WM_IsEmpty(r) && prv_contains(r, x, y)) {
                    x = r.x + r.width;
                    // The band is as high as the shortest window used in it, because below that
                    // edge the row may have a gap.
                    band_bottom = r.y + r.height < band_bottom ? r.y + r.height : band_bottom;
                    used = true;
                    moved = true;
                    // The search starts again from the first window, since one passed over earlier
                    // may contain the new x.
                    break;
                }
            }
        }
        // The row has a gap, or no window was used at all.
        if (x <= right - 1 || !used) {
            return false;
        }
        y = band_bottom;
    }
    return true;
}

void WM_TakeFrameSnapshot() {
    // Follows the flat list of windows through next, so hidden windows get a fresh snapshot too,
    // and the links copied here are the ones the painting walks use.
    for (tQxWmWindow* w = g_qx_wm.desktop.load(); w != nullptr; w = w->next) {
        tQxWmWindowSnapshot& s = w->snap;
        s = tQxWmWindowSnapshot{w->frame,        w->clip,         w->dirty,  w->focus,       w->flags,
                                w->alpha,        w->unresponsive, w->bitmap, w->first_child, w->last_child,
                                w->next_sibling, w->prev_sibling, w->parent};
        if ((s.flags & kqx_wm_win_dirty) != 0) {
            // A window with a bitmap draws into that bitmap, whose coordinates begin at 0,0, so
            // its dirty area keeps its size and moves there. Other windows draw on the target and
            // are cut to their clip.
            if (s.bitmap != 0) {
                s.dirty.x = 0;
                s.dirty.y = 0;
            } else {
                s.dirty = WM_Intersect(s.dirty, s.clip);
            }
            if (WM_IsEmpty(s.dirty)) {
                // Only the copy loses the bit: a dirty area wholly outside the clip has nothing to
                // paint, while the live window stays dirty until the frame clears it.
                s.flags &= static_cast<uint8_t>(~kqx_wm_win_dirty);
            }
        }
    }
    // The occluded bits depend on the tree, not on what is dirty. With no tree change, the bits
    // copied from the live flags still hold, and the costly cover test is skipped.
    if (!g_qx_wm.tree_changed) {
        return;
    }
    for (tQxWmWindow* w = g_qx_wm.desktop.load(); w != nullptr; w = w->next) {
        w->flags &= static_cast<uint8_t>(~kqx_wm_win_occluded);
        w->snap.flags &= static_cast<uint8_t>(~kqx_wm_win_occluded);
    }
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    tQxWmWindow* w = prv_visible(desktop) ? desktop : WM_NextPaintWindow(desktop, nullptr);
    for (; w != nullptr; w = WM_NextPaintWindow(w, nullptr)) {
        // Tested against the windows painted after this one, its own children included. The result
        // goes to the live flags as well, so later snapshots inherit it.
        if (WM_IsRectCovered(&w->snap.clip, WM_NextPaintWindow(w, nullptr), 0)) {
            w->flags |= kqx_wm_win_occluded;
            w->snap.flags |= kqx_wm_win_occluded;
        }
    }
    g_qx_wm.tree_changed = false;
}

// ---- painting ----

eQxStatus WM_Paint(uint32_t target, tQxWmWindow* w) {
    {
        // Names the window that may draw and where its drawing goes. "WM" is released before the
        // wait below, because the owner's Qxpub_WM_Execute needs it.
        QxWmLock lock;
        g_qx_wm.paint_win = w;
        g_qx_wm.paint_target = target;
    }
    eQxStatus status = kqx_ok;
    // A clean window is not asked to paint; if it has a bitmap, its stored content is still copied
    // to the target below.
    if ((w->snap.flags & kqx_wm_win_dirty) != 0) {
        tQxWmMsg msg{};
        msg.code = kqx_wm_msg_paint;
        msg.target = w->handle;
        msg.source = Qx_WM_GetDesktopWindow();
        memcpy(msg.data, &w->snap.dirty, sizeof(w->snap.dirty));
        tQxWmMsg reply{};
        status =
            Qx_WM_SendMessageWaitReply(&msg, kqx_wm_msg_paint_done, &reply, QX_WM_REPLY_LIMIT_MS, Qx_WM_ProcessMessage);
    }
    if (status == kqx_ok && w->snap.bitmap != 0) {
        // The copy covers the part of the frame inside the clip. Alpha 255 uses blend 0 with alpha
        // 0; a lower value, such as 128, uses blend 2 and is passed on.
        tQxWmRect visible = WM_Intersect(w->snap.frame, w->snap.clip);
        uint32_t primitive = Qx_GfxDriver_AllocPrimitive(1, 0);
        QX_CHECK_AT(static_cast<int32_t>(primitive) >= 1, kQxSource, 318);
        bool translucent = w->snap.alpha != 255;
        uint32_t see_through = (w->snap.flags & kqx_wm_win_see_through) != 0 ? 1 : 0;
        tQxGfxDriverRect clip{visible.x, visible.y, visible.width, visible.height};
        if (prv_add_copy(primitive, visible, w->snap.bitmap, see_through, translucent ? 2 : 0,
                         translucent ? w->snap.alpha : 0) != kqx_ok ||
            Qx_GfxDriver_Execute(primitive, target, &clip, nullptr) < 1) {
            status = kqx_error;
        }
        (void)Qx_GfxDriver_FreePrimitive(primitive);
    }
    QxWmLock lock;
    // Reached after failures too, so a late draw from an owner that missed the reply limit is
    // refused.
    g_qx_wm.paint_win = nullptr;
    g_qx_wm.paint_target = 0;
    return status;
}

// Drawing on the display takes the GL lock, and the owners hold it while their
// events invalidate windows under "WM": GL comes first here too, or a paint of
// the desktop and an owner's event (a view unloaded at the end) wait on each other.
struct QxWmGlHold {
    QxWmGlHold() { Qx_ServiceSdl_GlContextAcquire(); }
    ~QxWmGlHold() { Qx_ServiceSdl_GlContextRelease(); }
    // A copy would release the GL lock a second time.
    QxWmGlHold(const QxWmGlHold&) = delete;
    QxWmGlHold& operator=(const QxWmGlHold&) = delete;
};

eQxStatus Qxpub_WM_Execute(tQxWmHandle window, uint32_t primitive) {
    // Declared before the "WM" lock and so released after it, which keeps GL the outer lock on
    // both ways.
    QxWmGlHold gl;
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    // An unknown handle, or a window whose turn it is not, gets an assert record and
    // kqx_object_unavailable; nothing is drawn.
    if (w == nullptr || w != g_qx_wm.paint_win) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qxpub_WM_Execute), kQxSource, 340, "Qxpub_WM_Execute",
                   "win == ctx.paintWin");
        return kqx_object_unavailable;
    }
    const tQxWmWindowSnapshot& s = w->snap;
    tQxWmRect clip = s.dirty;
    int32_t result = 0;
    if (s.bitmap == 0) {
        if (w->paint_clip_set != 0) {
            // The owner's paint clip is relative to its window, while the dirty area is in screen
            // coordinates. With the frame at 40,10, a clip at 5,5 becomes 45,15.
            tQxWmRect moved{static_cast<int16_t>(w->paint_clip.x + s.frame.x),
                            static_cast<int16_t>(w->paint_clip.y + s.frame.y), w->paint_clip.width,
                            w->paint_clip.height};
            clip = WM_Intersect(clip, moved);
        }
        tQxGfxDriverRect c{clip.x, clip.y, clip.width, clip.height};
        // The frame's corner is handed over as the origin, so the window's own 0,0 lands at its
        // place on the target.
        tQxGfxDriverPoint origin{s.frame.x, s.frame.y};
        result = Qx_GfxDriver_Execute(primitive, g_qx_wm.paint_target, &c, &origin);
    } else {
        // Here the dirty area already starts at 0,0 and the paint clip is relative to the window
        // too, so neither is shifted and no origin is passed.
        if (w->paint_clip_set != 0) {
            clip = WM_Intersect(clip, w->paint_clip);
        }
        tQxGfxDriverRect c{clip.x, clip.y, clip.width, clip.height};
        result = Qx_GfxDriver_Execute(primitive, s.bitmap, &c, nullptr);
    }
    return result < 0 ? kqx_error : kqx_ok;
}

// ---- the frame ----

static bool prv_any_dirty() {
    // Looks at the live flags, since it runs before the frame takes its snapshot.
    for (tQxWmWindow* w = g_qx_wm.desktop.load(); w != nullptr; w = w->next) {
        if ((w->flags & kqx_wm_win_dirty) != 0) {
            return true;
        }
    }
    return false;
}

static void prv_record(const char* expr, uint32_t line) {
    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_WM_DrawFrame), kQxSource, line, "Qx_WM_DrawFrame", expr);
}

static void prv_send_tick(tQxWmWindow* w) {
    tQxWmMsg msg{};
    msg.code = kqx_wm_msg_tick;
    msg.target = w->handle;
    tQxWmMsg reply{};
    if (Qx_WM_SendMessageWaitReply(&msg, kqx_wm_msg_tick_done, &reply, QX_WM_REPLY_LIMIT_MS, Qx_WM_ProcessMessage) !=
        kqx_ok) {
        prv_record("status == kqx_ok", 395);
        // Not ticked again in this frame.
        w->ticked_serial = w->dirty_serial;
    }
}

static bool prv_tick_due(const tQxWmWindow* w, bool forced) {
    // A forced frame ticks clean windows as well. Hidden, unresponsive and deleted ones are left
    // out in both cases, so a window known not to answer does not cost another reply limit.
    bool due = (w->flags & kqx_wm_win_shown) != 0 && (forced || (w->flags & kqx_wm_win_dirty) != 0);
    return due && w->unresponsive == 0 && (w->flags & kqx_wm_win_deleted) == 0;
}

// Ticks every shown (normal frame: and dirty) window from start on in the global
// list; the owners' timers and animations add their dirty areas to this frame.
// A window made dirty by another thread after it answered its tick (a state
// change its tick hook has not seen) is ticked once more, so that what it
// paints in this frame follows its pre-frame step.
static void prv_send_ticks(tQxWmWindow* start, bool forced) {
    for (tQxWmWindow* w = start; w != nullptr; w = w->next) {
        if (prv_tick_due(w, forced)) {
            prv_send_tick(w);
        }
    }
    for (tQxWmWindow* w = start; w != nullptr; w = w->next) {
        if (prv_tick_due(w, false) && w->dirty_serial != w->ticked_serial) {
            prv_send_tick(w);
        }
    }
    // The lock is held from here to the end of the frame's bookkeeping: what
    // is still unticked came in while a later window's second tick was awaited.
    // The desktop's tick is the window manager's own answer, with no step to miss.
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    for (tQxWmWindow* w = start; w != nullptr; w = w->next) {
        // An owed window keeps its dirty bit when Qx_WM_DrawFrame clears the others, so a later
        // frame ticks it before the change counts as drawn.
        w->tick_owed = w != desktop && prv_tick_due(w, false) && w->dirty_serial != w->ticked_serial ? 1 : 0;
    }
}

static tQxWmRect prv_union(tQxWmWindow* start, bool forced) {
    tQxWmRect all{};
    for (tQxWmWindow* w = start; w != nullptr; w = WM_NextPaintWindow(w, start)) {
        if (!prv_visible(w) || (w->snap.flags & kqx_wm_win_occluded) != 0) {
            continue;
        }
        if (forced) {
            // A forced frame repaints each visible, unoccluded window in full. This changes the
            // snapshot alone; the live dirty areas stay as they were.
            w->snap.dirty = w->snap.clip;
            w->snap.flags |= kqx_wm_win_dirty;
        }
        if ((w->snap.flags & kqx_wm_win_dirty) != 0) {
            all = WM_Union(all, w->snap.dirty);
        }
    }
    return all;
}

// Draws the tree from start_handle, 0 meaning the desktop, and returns the painted area on the
// screen, empty if nothing was drawn. A forced frame without clear_dirty is a plain extra
// rendering: it handles no input or delayed operations and leaves the live dirty bits set. Other
// calls do the full bookkeeping.
tQxDirtyRect Qx_WM_DrawFrame(tQxWmHandle start_handle, uint32_t target, uint8_t forced, uint8_t clear_dirty) {
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    QX_CHECK_AT(desktop != nullptr, kQxSource, 420);
    // The screen is cleared before the first paint of a frame: a forced frame
    // paints the desktop while it decides, so it clears first; a normal frame
    // clears only once it knows it paints, so a turn of the GUI loop that finds
    // nothing to draw leaves the screen (the frame shown, on the desktop host)
    // untouched and costs the GL driver nothing.
    if (forced != 0) {
        WM_GetShellOps()->clear_screen();
    }
    const bool normal = forced == 0 || clear_dirty != 0;
    tQxWmRect all{};
    // Held through the painting as well, so two frames cannot overwrite each other's snapshots or
    // paint_win.
    QxWmLockOf<&g_qx_wm_frame_mutex> frame_lock;
    tQxWmWindow* start = nullptr;
    {
        QxWmLock lock;
        start = start_handle == 0 ? desktop : WM_Resolve(start_handle);
        if (start == nullptr) {
            return tQxDirtyRect{};
        }
        if (normal) {
            TakeSnapshotIfRequested();
            if (WM_ProcessDelayedOps() != kqx_ok) {
                prv_record("false", 436);
            }
            // Input goes first, so that a window made dirty by an event is found by the check
            // below and drawn in this frame.
            WM_ProcessTouchRecords();
            WM_ProcessButtonEvents();
            if (forced == 0) {
                // These early returns come before drawing is set, so there is nothing to undo.
                if (!prv_any_dirty() || g_qx_wm.gating == 1) {
                    return tQxDirtyRect{};
                }
                if (!g_qx_wm.tick_received) {
                    (void)Qx_ServiceSdl_DisplayOn(1);
                    return tQxDirtyRect{};
                }
                g_qx_wm.tick_received = false;
            }
            g_qx_wm.drawing = true;
        }
        prv_send_ticks(start, forced != 0);
        // Taken again after the ticks, because they add dirty areas and button handling may have
        // left an older snapshot.
        WM_TakeFrameSnapshot();
        all = prv_union(start, forced != 0);
        // The screen is cleared, so what the dirty opaque windows do not cover must be drawn
        // again. If only a small label in a clean tree is dirty, a normal frame invalidates the
        // whole tree from start and takes a new snapshot; a forced frame paints the desktop
        // underneath first.
        if (!WM_IsEmpty(all) && !WM_IsRectCovered(&start->snap.frame, start, 1)) {
            if (forced != 0) {
                desktop->snap.dirty = desktop->snap.clip;
                desktop->snap.flags |= kqx_wm_win_dirty;
                if (WM_Paint(target, desktop) != kqx_ok) {
                    prv_record("WM_Paint(target, ctx.desktop) == kqx_ok", 460);
                }
            } else {
                (void)WM_InvalidateTree(start, &start->frame);
                WM_TakeFrameSnapshot();
            }
        }
        if (clear_dirty != 0) {
            // dirty_count must match the bits left standing, as WM_RequestFrame relies on it: with
            // five dirty windows and one owed a tick, it ends at 1.
            uint32_t kept = 0;
            for (tQxWmWindow* w = start; w != nullptr; w = w->next) {
                if (w->tick_owed != 0 && (w->flags & kqx_wm_win_dirty) != 0) {
                    ++kept;
                    continue;
                }
                w->flags &= static_cast<uint8_t>(~kqx_wm_win_dirty);
            }
            g_qx_wm.dirty_count = kept;
        }
        if (normal) {
            // Cleared before the delayed operations run, as the timer handler also takes this flag
            // to mean the tree must not change.
            g_qx_wm.drawing = false;
            if (WM_ProcessDelayedOps() != kqx_ok) {
                prv_record("false", 477);
            }
            TakeSnapshotIfRequested();
        }
        // Gating 2 lets one frame with content through and then becomes 1, which holds back
        // further normal frames.
        if (normal && forced == 0 && !WM_IsEmpty(all) && g_qx_wm.gating == 2) {
            g_qx_wm.gating = 1;
        }
    }
    if (forced == 0 && !WM_IsEmpty(all)) {
        WM_GetShellOps()->clear_screen();
    }
    for (tQxWmWindow* w = start; w != nullptr; w = WM_NextPaintWindow(w, start)) {
        // A normal frame skips windows hidden under others, while a forced one paints them too.
        if (!prv_visible(w) || (forced == 0 && (w->snap.flags & kqx_wm_win_occluded) != 0)) {
            continue;
        }
        if (WM_Paint(target, w) != kqx_ok) {
            // A failed window is logged and the rest are still painted.
            prv_record("WM_Paint(target, win) == kqx_ok", 491);
        }
    }
    if (normal) {
        // Handles input that came in while the owners were painting, without waiting for the next
        // frame.
        WM_ProcessTouchRecords();
        WM_ProcessButtonEvents();
    }
    tQxDirtyRect out{};
    if (!WM_IsEmpty(all)) {
        tQxWmRect screen{0, 0, static_cast<uint16_t>(QX_WM_SCREEN_SIZE), static_cast<uint16_t>(QX_WM_SCREEN_SIZE)};
        // The result has unsigned coordinates, so the area is cut to the screen first: x -10 with
        // width 30 becomes x 0 with width 20.
        tQxWmRect on_screen = WM_Intersect(all, screen);
        out = tQxDirtyRect{static_cast<uint16_t>(on_screen.x), static_cast<uint16_t>(on_screen.y), on_screen.width,
                           on_screen.height};
    }
    return out;
}
