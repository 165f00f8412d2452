// Window messages: posting to windows' owners, the GUI thread's synchronous
// sends, the answers, and resume, pause and focus.
#include <cstring>

#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_include/qx_msg_types.h"

// Puts window messages on the queue of the target's owner and lets the GUI thread wait for an
// answer. Posts pass through WM_SendMessage, which checks the caller and the shown flag before
// queueing. A synchronous send stamps a sequence number, posts, lets go of "WM" and reads the GUI
// queue until the matching answer arrives; Qx_WM_ReturnUnhandledMessage and
// Qx_WM_ForwardInputToDesktop build such answers by copying the sequence back. A wait that runs
// out marks the window unresponsive, and WM_NoteAnswer lifts the mark.
static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_wm_msg.cpp";

eQxStatus WM_SendMessage(tQxWmWindow* target, tQxWmWindow* source, tQxWmMsg* msg) {
    QX_CHECK_AT(target != nullptr, kQxSource, 12);
    (void)source;
    uint32_t caller = Qx_Vos_GetCurrentProcessId();
    // One side being a system app is enough. Two different ordinary apps cannot message each
    // other; the sender gets kqx_cluster_no_cluster.
    if (caller != target->owner_app && !WM_IsSystemApp(caller) && !WM_IsSystemApp(target->owner_app)) {
        return kqx_cluster_no_cluster;
    }
    // A window that is not shown takes the closing message alone.
    if ((target->flags & kqx_wm_win_shown) == 0 && msg->code != kqx_wm_msg_closing) {
        return kqx_wm_hidden;
    }
    eQxStatus status =
        Qx_Vos_MsgQueueSend(target->owner_queue, kqx_msg_window, 0, Qx_Vos_GetTimeMs(), msg, sizeof(*msg));
    if (status != kqx_ok) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&WM_SendMessage), kQxSource, 25, "WM_SendMessage",
                   "(status == kqx_ok)");
    }
    return status;
}

eQxStatus Qx_WM_PostMessage(const tQxWmMsg* msg) {
    QxWmLock lock;
    tQxWmWindow* source = msg->source != 0 ? WM_Resolve(msg->source) : nullptr;
    tQxWmWindow* target = WM_Resolve(msg->target);
    if (target == nullptr) {
        return kqx_object_unavailable;
    }
    tQxWmMsg copy = *msg;
    return WM_SendMessage(target, source, &copy);
}

static void prv_log_failure(eQxStatus status, const tQxWmMsg* msg, uint32_t reply_code, int32_t line) {
    auto log = [line](const char* expr, uint32_t value) {
        ASSERT_Log_Data(2, reinterpret_cast<uintptr_t>(&Qx_WM_SendMessageWaitReply), kQxSource,
                        static_cast<uint32_t>(line), "Qx_WM_SendMessageWaitReply", expr,
                        reinterpret_cast<const uint8_t*>(&value), sizeof(value));
    };
    log("status", static_cast<uint32_t>(status));
    log("status", static_cast<uint32_t>(status));
    log("reply_code", reply_code);
    QxWmLock lock;
    tQxWmWindow* target = WM_Resolve(msg->target);
    if (target != nullptr) {
        log("owner_app", target->owner_app);
    }
}

eQxStatus Qx_WM_SendMessageWaitReply(tQxWmMsg* msg, uint32_t reply_code, tQxWmMsg* reply, int32_t limit_ms,
                                     tQxWmMsgCallback callback) {
    {
        QxWmLock lock;
        msg->sequence = g_qx_wm.next_sequence++;
        // 0 is passed over on wrap-around, so after 0xFFFFFFFF comes 1; messages from
        // prv_post_plain carry 0.
        if (g_qx_wm.next_sequence == 0) {
            g_qx_wm.next_sequence = 1;
        }
    }
    eQxStatus status = Qx_WM_PostMessage(msg);
    if (status != kqx_ok) {
        prv_log_failure(status, msg, reply_code, 68);
        return status;
    }
    uint32_t started = Qx_Vos_GetTimeMs();
    // Every level of "WM" this thread holds is given up, since the owner needs that mutex in
    // Qx_WM_PostMessage to answer. The depth is kept so that the relock below restores the
    // caller's nesting.
    uint32_t depth = Qx_Vos_MutexUnlockAll(&g_qx_wm_mutex);
    tQxVosMsgQueueHandle queue = g_qx_wm.gui_queue.load();
    for (;;) {
        // Worked out anew on each pass, so unrelated messages do not stretch the limit: with
        // limit_ms 100 and 30 ms spent, the next receive gets 70, and past the limit it gets 0. A
        // negative limit_ms leaves -1 each time.
        int32_t remaining = -1;
        if (limit_ms >= 0) {
            int32_t spent = static_cast<int32_t>(Qx_Vos_GetTimeMs() - started);
            remaining = limit_ms - spent > 0 ? limit_ms - spent : 0;
        }
        uint8_t payload[QX_WM_MSG_SIZE] = {};
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint32_t length = 0;
        status = Qx_Vos_MsgQueueReceive(queue, remaining, &type, &subtype, &time, payload, sizeof(payload), &length);
        if (status == kqx_queue_empty) {
            status = kqx_timeout;
        }
        if (status != kqx_ok) {
            break;
        }
        if (type == kqx_msg_window && length >= sizeof(tQxWmMsg)) {
            tQxWmMsg answer;
            memcpy(&answer, payload, sizeof(answer));
            // The sequence keeps a late answer to an earlier send from ending this wait; such a
            // message goes on to the callback, or is dropped when there is none.
            if (answer.source == msg->target && answer.code == reply_code && answer.sequence == msg->sequence) {
                if (reply != nullptr) {
                    *reply = answer;
                }
                break;
            }
            // No sequence is compared here, because the removal ends the wait whichever message it
            // follows.
            if (answer.source == msg->target && answer.code == kqx_wm_msg_window_removed) {
                status = kqx_object_unavailable;
                break;
            }
        }
        if (callback != nullptr) {
            (void)callback(type, subtype, time, payload);
        }
    }
    QX_CHECK_AT(Qx_Vos_MutexRelock(&g_qx_wm_mutex, QX_WM_LOCK_LIMIT_MS, depth) == kqx_ok, kQxSource, 117);
    if (status == kqx_timeout) {
        QxWmLock lock;
        // Resolved afresh, since the window may have gone while "WM" was released.
        tQxWmWindow* target = WM_Resolve(msg->target);
        if (target != nullptr && target->unresponsive == 0) {
            // Passed over from now on: the windows below take its area.
            target->unresponsive = 1;
            g_qx_wm.tree_changed = true;
            // Starting at the parent also reaches the windows under this one; from the target
            // itself, only its descendants and later siblings would be marked.
            if (target->parent != nullptr) {
                (void)WM_InvalidateTree(target->parent, &target->frame);
            }
        }
    }
    if (status != kqx_ok) {
        prv_log_failure(status, msg, reply_code, 127);
    }
    return status;
}

bool WM_IsWindowResponsive(const tQxWmWindow* window) { return window->unresponsive == 0; }

void WM_NoteAnswer(tQxWmHandle source) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(source);
    if (w == nullptr || w->unresponsive == 0) {
        return;
    }
    w->unresponsive = 0;
    g_qx_wm.tree_changed = true;
    (void)WM_InvalidateTree(w, &w->frame);
}

// Posts code (with data) to the desktop from the window a received message was for.
static eQxStatus prv_answer(const tQxWmMsg* received, uint32_t code, const uint32_t* verdict) {
    // Source and sequence mirror the received message, which is what the wait in
    // Qx_WM_SendMessageWaitReply compares.
    tQxWmMsg answer{};
    answer.code = code;
    answer.target = Qx_WM_GetDesktopWindow();
    answer.source = received->target;
    answer.sequence = received->sequence;
    if (verdict != nullptr) {
        memcpy(answer.data, verdict, sizeof(*verdict));
    }
    return Qx_WM_PostMessage(&answer);
}

static uint32_t prv_touch_subtype(const tQxWmMsg* msg) {
    uint32_t subtype = 0;
    memcpy(&subtype, msg->data + 4, sizeof(subtype));
    return subtype;
}

// Gives the default answer for a message: paint and tick are reported done, buttons and touches of
// subtype 1 are reported not taken, and everything else returns kqx_ok with no answer sent.
eQxStatus Qx_WM_ReturnUnhandledMessage(const tQxWmMsg* received) {
    static const uint32_t kNotTaken = 0;
    switch (received->code) {
        case kqx_wm_msg_paint: return prv_answer(received, kqx_wm_msg_paint_done, nullptr);
        case kqx_wm_msg_tick: {
            // What the window holds when its owner answers is what its tick
            // has seen. Dirt added after the answer (by the owner's next
            // message or by another thread), even before the GUI thread takes
            // the lock again, comes from a change that tick did not see.
            QxWmLock lock;
            // The lock lasts until the answer is queued, so another thread that adds dirt under
            // "WM" comes either before the serial is noted or after the answer.
            tQxWmWindow* w = WM_Resolve(received->target);
            if (w != nullptr) {
                w->ticked_serial = w->dirty_serial;
            }
            return prv_answer(received, kqx_wm_msg_tick_done, nullptr);
        }
        case kqx_wm_msg_touch:
            if (prv_touch_subtype(received) != 1) {
                return kqx_ok;
            }
            return prv_answer(received, kqx_wm_msg_input_verdict, &kNotTaken);
        case kqx_wm_msg_button: return prv_answer(received, kqx_wm_msg_input_verdict, &kNotTaken);
        default: return kqx_ok;
    }
}

eQxStatus Qx_WM_ForwardInputToDesktop(const tQxWmMsg* received, uint32_t verdict) {
    if (received->code == kqx_wm_msg_touch && prv_touch_subtype(received) != 1) {
        return kqx_ok;
    }
    return prv_answer(received, kqx_wm_msg_input_verdict, &verdict);
}

static eQxStatus prv_post_plain(tQxWmWindow* w, uint32_t code) {
    tQxWmMsg msg{};
    msg.code = code;
    msg.target = w->handle;
    return WM_SendMessage(w, nullptr, &msg);
}

eQxStatus WM_SetWindowResumed(tQxWmHandle window, uint8_t resumed, uint8_t notify) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    bool is_resumed = (w->flags & kqx_wm_win_resumed) != 0;
    // The flag changes before the invalidation because WM_AddDirtyRect skips windows that are not
    // resumed: a window just resumed has to take the dirt, and one just paused must not.
    if ((resumed != 0) != is_resumed) {
        if (resumed != 0) {
            w->flags |= kqx_wm_win_resumed;
        } else {
            w->flags &= static_cast<uint8_t>(~kqx_wm_win_resumed);
        }
        if (w->parent != nullptr) {
            (void)WM_InvalidateTree(w->parent, &w->frame);
        }
        g_qx_wm.tree_changed = true;
    }
    // The message goes out even when the state was already as asked, and a failure to queue it
    // does not change the result.
    if (notify != 0 && (Qx_WM_IsDisplayOn() || Qx_WM_IsAodActive())) {
        (void)prv_post_plain(w, resumed != 0 ? kqx_wm_msg_resume : kqx_wm_msg_pause);
    }
    return kqx_ok;
}

eQxStatus Qx_WM_SetWindowResumed(tQxWmHandle window, uint8_t resumed) {
    return WM_SetWindowResumed(window, resumed, 1);
}

eQxStatus Qx_WM_SetWindowFocus(tQxWmHandle window, uint32_t focus) {
    QxWmLock lock;
    tQxWmWindow* w = WM_Resolve(window);
    if (w == nullptr) {
        return kqx_object_unavailable;
    }
    if (w->focus == focus) {
        return kqx_ok;
    }
    tQxWmMsg msg{};
    msg.code = kqx_wm_msg_focus;
    msg.target = w->handle;
    memcpy(msg.data, &focus, sizeof(focus));
    eQxStatus status = WM_SendMessage(w, nullptr, &msg);
    // Recorded only once the message is queued, so after a refusal the same call tries again
    // instead of returning early.
    if (status == kqx_ok) {
        w->focus = focus;
    }
    return status;
}

// Each window goes through WM_SendMessage and refusals are ignored. Windows not shown therefore
// miss codes other than closing, and a caller that is not a system app reaches only its own
// windows and those of system apps.
void WM_BroadcastLocked(uint32_t code, uint8_t resumed_only) {
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    for (tQxWmWindow* w = desktop != nullptr ? desktop->next : nullptr; w != nullptr; w = w->next) {
        if (resumed_only == 0 || (w->flags & kqx_wm_win_resumed) != 0) {
            (void)prv_post_plain(w, code);
        }
    }
}

void Qx_WM_BroadcastMessage(uint32_t code, uint8_t resumed_only) {
    QxWmLock lock;
    WM_BroadcastLocked(code, resumed_only);
}
