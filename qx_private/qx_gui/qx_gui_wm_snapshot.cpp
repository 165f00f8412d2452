// Draw gating (a system popup holds the screen still) and window snapshots
// (one window, or the screen, rendered into a bitmap for a requester).
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Keeps one snapshot request at a time in s_snapshot and switches the gating state in g_qx_wm.
// Qx_WM_RequestSnapshot, called off the GUI thread, fills the request and asks for a frame, then
// returns or blocks on an event flag. TakeSnapshotIfRequested does the rendering and reports by
// message to the notify window, or by that flag when there is no such window. Both sides touch the
// request under "WM".
static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_wm_snapshot.cpp";
static constexpr uint32_t kSnapshotWaitMs = 30000;
static constexpr uint8_t kGateOff = 0;
static constexpr uint8_t kGateFrozen = 1;
static constexpr uint8_t kGateArmed = 2;

namespace {

// requested drops when the work begins and bitmap when it is finished, so a nonzero bitmap marks
// the slot as taken in between.
struct tQxWmSnapshotRequest {
    bool requested;
    tQxWmHandle window;  // 0: the screen
    uint32_t bitmap;     // 0: none pending
    tQxWmHandle notify;
};

tQxWmSnapshotRequest s_snapshot;

void prv_record(uint32_t line, const char* expr) {
    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&TakeSnapshotIfRequested), kQxSource, line, "TakeSnapshotIfRequested",
               expr);
}

// The sizes add up to 4 + 8 + 8 + 4 * 4 + 1 + 3 + 4 + 24 = 68, with pad putting five at offset 40.
struct tQxSnapCopyCmd {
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
static_assert(sizeof(tQxSnapCopyCmd) == 68, "bitmap copies are 68 bytes");

bool prv_copy_screen(uint32_t target) {
    const uint32_t primitive = Qx_GfxDriver_AllocPrimitive(1, 0);
    // Read as signed, anything below 1 is a failed allocation with nothing to free; past this
    // check every path reaches the free at the end.
    if (static_cast<int32_t>(primitive) < 1) {
        prv_record(47, "success");
        return false;
    }
    tQxSnapCopyCmd cmd{};
    cmd.kind = 1;
    cmd.destination = {0, 0, static_cast<uint16_t>(QX_WM_SCREEN_SIZE), static_cast<uint16_t>(QX_WM_SCREEN_SIZE)};
    cmd.source = cmd.destination;
    cmd.bitmap = 0;
    cmd.five = 5;
    bool success = Qx_GfxDriver_AddCommands(primitive, &cmd, 1, sizeof(cmd)) == kqx_ok;
    if (!success) {
        prv_record(58, "success");
    } else {
        const tQxGfxDriverRect clip = {0, 0, static_cast<uint16_t>(QX_WM_SCREEN_SIZE),
                                       static_cast<uint16_t>(QX_WM_SCREEN_SIZE)};
        success = Qx_GfxDriver_Execute(primitive, target, &clip, nullptr) > 0;
        if (!success) {
            prv_record(64, "success");
        }
    }
    (void)Qx_GfxDriver_FreePrimitive(primitive);
    return success;
}

// Sets the resumed flag by hand for the draw and puts it back, without the messages and
// invalidation of WM_SetWindowResumed. A window other than the desktop is also moved, so its
// rectangle has to be read first: one at 40, 60 is drawn at 0, 0 and then returned to 40, 60.
bool prv_draw_window(tQxWmWindow* w, uint32_t target) {
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    const bool resumed = (w->flags & kqx_wm_win_resumed) != 0;
    if (w == desktop) {
        w->flags |= kqx_wm_win_resumed;
        (void)Qx_WM_DrawFrame(w->handle, target, 1, 0);
        if (!resumed) {
            w->flags = static_cast<uint8_t>(w->flags & ~kqx_wm_win_resumed);
        }
        return true;
    }
    tQxWmRect rect{};
    if (Qx_WM_GetWindowRect(w->handle, &rect) != kqx_ok) {
        prv_record(83, "success");
        return false;
    }
    (void)Qx_WM_MoveWindow(w->handle, 0, 0);
    w->flags |= kqx_wm_win_resumed;
    (void)Qx_WM_DrawFrame(w->handle, target, 1, 0);
    (void)Qx_WM_SetWindowRect(w->handle, &rect);
    if (!resumed) {
        w->flags = static_cast<uint8_t>(w->flags & ~kqx_wm_win_resumed);
    }
    return true;
}

}  // namespace

eQxStatus Qx_WM_GateSystemDraws(uint8_t enable) {
    QxWmLock lock;
    const uint8_t before = g_qx_wm.gating;
    if (enable != 0) {
        // Enabling always leads to armed, even from frozen, so a second call ends a freeze and
        // asks for a frame; from armed it changes nothing.
        g_qx_wm.gating = kGateArmed;
        if (before == kGateOff) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Enabling gating of system draws.", "Qx_WM_GateSystemDraws");
        } else if (before == kGateFrozen) {
            (void)WM_RequestFrame(0);
        }
        return kqx_ok;
    }
    g_qx_wm.gating = kGateOff;
    if (before != kGateOff) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Disabling gating of system draws.", "Qx_WM_GateSystemDraws");
        if (before == kGateFrozen) {
            (void)WM_RequestFrame(0);
        }
    }
    return kqx_ok;
}

uint8_t WM_GetGatingState() {
    QxWmLock lock;
    return g_qx_wm.gating;
}

eQxStatus Qx_WM_RequestSnapshot(tQxWmHandle window, uint32_t bitmap, tQxWmHandle notify_window) {
    QX_CHECK_AT(!WM_IsGuiThread(), kQxSource, 127);
    if (!Qx_WM_IsDisplayOn() && !Qx_WM_IsAodActive()) {
        return kqx_not_available;
    }
    {
        QxWmLock lock;
        // The slot stays taken until the earlier snapshot has been reported, and a request made
        // meanwhile is refused, not queued.
        if (g_qx_wm.request == kqx_wm_request_off || s_snapshot.bitmap != 0) {
            return kqx_not_available;
        }
        // Refuses 0, which would read as no request pending, and values from 0x80000000 up.
        if (static_cast<int32_t>(bitmap) < 1) {
            return kqx_invalid_param;
        }
        s_snapshot = {true, window, bitmap, notify_window};
        (void)WM_RequestFrame(0);
    }
    // "WM" is released before the wait because TakeSnapshotIfRequested needs it to set the flag.
    // With a valid notify window the call returns at once and the outcome comes in the message; a
    // caller that waits learns only that the attempt has ended.
    if (Qx_WM_IsWindow(notify_window)) {
        return kqx_ok;
    }
    QX_CHECK_AT(
        Qx_Vos_EventFlagsWait(&g_qx_wm_flags, kqx_wm_flag_snapshot_done, nullptr, 0, 1, kSnapshotWaitMs) == kqx_ok,
        kQxSource, 146);
    return kqx_ok;
}

bool WM_IsSnapshotRequested() { return s_snapshot.requested; }

void WM_ResetSnapshotForTest() { s_snapshot = tQxWmSnapshotRequest{}; }

void TakeSnapshotIfRequested() {
    QxWmLock lock;
    if (!s_snapshot.requested) {
        return;
    }
    // Cleared before the drawing, so a call that comes in while it runs returns at the check
    // above.
    s_snapshot.requested = false;
    const uint32_t target = s_snapshot.bitmap;
    bool success = false;
    if (target >= 1) {
        if (s_snapshot.window == 0) {
            success = prv_copy_screen(target);
        } else {
            tQxWmWindow* w = WM_Resolve(s_snapshot.window);
            if (w != nullptr) {
                success = prv_draw_window(w, target);
            } else {
                prv_record(170, "success");
            }
        }
    }
    // Resolved now because the window may have closed since the request; the event flag is then
    // set instead.
    tQxWmWindow* notify = s_snapshot.notify != 0 ? WM_Resolve(s_snapshot.notify) : nullptr;
    if (notify != nullptr) {
        tQxWmMsg msg{};
        msg.code = kqx_wm_msg_snapshot_done;
        msg.target = notify->handle;
        // Bytes 0 to 3 of data hold the window handle, 4 to 7 the bitmap, and byte 8 the outcome.
        const uint32_t words[2] = {static_cast<uint32_t>(s_snapshot.window), target};
        memcpy(msg.data, words, sizeof(words));
        msg.data[8] = success ? 1 : 0;
        if (WM_SendMessage(notify, nullptr, &msg) != kqx_ok) {
            prv_record(183, "false");
        }
    } else {
        (void)Qx_Vos_EventFlagsSet(&g_qx_wm_flags, kqx_wm_flag_snapshot_done, 1);
    }
    // Reached after a failed snapshot too, so a failure does not block later requests.
    s_snapshot.bitmap = 0;
}
