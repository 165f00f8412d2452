// Button routing: each button's events wait in arrival order until a frame
// offers them to the windows from the top down; the window that takes a press
// is that button's focus window and sees the rest of the press.
#include <cstring>

#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"

// Queues button events from any caller of WM_ButtonCallback and hands them to windows on the GUI
// side of the frame loop. The callback stores the kind in the button's ring, updates s_state and
// wakes the GUI queue; WM_ProcessButtonEvents later drains the rings in button order, and
// prv_dispatch sends each event and waits for the verdicts. Rings, focus and s_state share the "WM
// Button" mutex. Where "WM" is needed too, it is taken first.
static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_wm_button.cpp";
static constexpr uint32_t kButtons = 3;
static constexpr uint32_t kQueueSize = 16;
static constexpr uint32_t kKindPress = 0x08;
static constexpr uint32_t kKindRelease = 0x40;

namespace {

// A button's events, oldest first. A plain set of pending kinds would fold a
// second press into the first and lose the release between them.
struct tQxWmButton {
    // Ring storage: the oldest event is at head and a new one goes to (head + count) % kQueueSize,
    // so head 14 with count 3 writes slot 1.
    uint32_t kinds[kQueueSize];
    uint32_t head;
    uint32_t count;
    tQxWmWindow* focus;
};

tQxWmButton s_buttons[kButtons];
// Bits 1 to 3 are the buttons held down, bits 4 to 6 mark presses made while the display was not
// on, and QX_WM_BUTTON_CHORD marks a press made while other bits were set. Button 1 uses 0x04 and
// 0x20.
uint16_t s_state;

bool prv_any_current() {
    for (const tQxWmButton& b : s_buttons) {
        if (b.count != 0) {
            return true;
        }
    }
    return false;
}

void prv_record(uint32_t line, const char* expr, uint32_t data) {
    ASSERT_Log_Data(2, reinterpret_cast<uintptr_t>(&WM_ButtonCallback), kQxSource, line, "WM_ButtonCallback", expr,
                    reinterpret_cast<const uint8_t*>(&data), sizeof(data));
}

// These statuses get a log record in the walk; after another failure the walk goes on to the next
// window silently.
bool prv_failed_wait(eQxStatus status) {
    return status == kqx_timeout || status == kqx_object_unavailable || status == kqx_queue_full ||
           status == kqx_queue_empty;
}

eQxStatus prv_send(tQxWmWindow* w, const tQxWmMsg* msg, uint32_t* verdict) {
    // Each window needs its own target, so the shared message is copied. The verdict is written
    // only when a reply came.
    tQxWmMsg copy = *msg;
    copy.target = w->handle;
    tQxWmMsg reply{};
    const eQxStatus status =
        Qx_WM_SendMessageWaitReply(&copy, kqx_wm_msg_input_verdict, &reply, QX_WM_REPLY_LIMIT_MS, Qx_WM_ProcessMessage);
    if (status == kqx_ok) {
        memcpy(verdict, reply.data, sizeof(*verdict));
    }
    return status;
}

// With "WM Button" held, which it gives up while it waits.
void prv_dispatch(uint32_t word) {
    // The low two bits are the button and bits 3 to 7 the kind: 0x41 is a release of button 1.
    const uint32_t index = word & 3;
    const uint32_t kind = word & 0xF8;
    tQxWmMsg msg{};
    msg.code = kqx_wm_msg_button;
    memcpy(msg.data, &word, sizeof(word));
    // The state is copied while the mutex is still held, so each window offered this event sees
    // the same value.
    memcpy(msg.data + 4, &s_state, sizeof(s_state));
    tQxWmWindow* focus = s_buttons[index].focus;
    // The wait for replies may be long, and WM_ButtonCallback needs this mutex to queue new
    // events. The depth is kept so that the relock restores the same nesting.
    const uint32_t depth = Qx_Vos_MutexUnlockAll(&g_qx_wm_button_mutex);
    bool focus_received = false;
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    for (tQxWmWindow* c = WM_NextInputCandidate(nullptr); c != nullptr; c = WM_NextInputCandidate(c)) {
        uint32_t verdict = 0;
        const eQxStatus status = prv_send(c, &msg, &verdict);
        if (status == kqx_ok) {
            // Remembers that the focus window already answered, so the send after the loop does
            // not deliver the event twice.
            focus_received = focus_received || c == focus;
            if (verdict == 1) {
                if (kind == kKindPress) {
                    focus = c;
                    focus_received = true;
                }
                break;
            }
        } else if (prv_failed_wait(status)) {
            prv_record(96, "false", word);
        }
        if (c == desktop) {
            break;
        }
    }
    // A window above may have taken the event before the walk reached the focus window. It is
    // still told, so that it sees the release of its own press; its verdict is not used.
    if (focus != nullptr && !focus_received && focus->handle != 0) {
        uint32_t verdict = 0;
        if (prv_send(focus, &msg, &verdict) != kqx_ok) {
            prv_record(104, "(kqx_ok == status)", word);
        }
    }
    QX_CHECK_AT(Qx_Vos_MutexRelock(&g_qx_wm_button_mutex, QX_WM_LOCK_LIMIT_MS, depth) == kqx_ok, kQxSource, 107);
    s_buttons[index].focus = kind == kKindRelease ? nullptr : focus;
}

}  // namespace

eQxStatus WM_ButtonCallback(uint32_t event) {
    (void)Qx_ServiceDisplay_UserTouched();
    WM_ProfileMark(6);
    (void)Qxsys_AppIdle_ButtonPress();
    const uint32_t index = event & 3;
    QX_CHECK_AT(index != 3, kQxSource, 118);
    const uint32_t kind = event & 0xF8;
    bool wake = false;
    {
        QxWmLockOf<&g_qx_wm_button_mutex> lock;
        tQxWmButton& b = s_buttons[index];
        // Read before the event is added: if a ring already holds something, the GUI thread has
        // been woken or is draining, and another message would be redundant.
        wake = !prv_any_current();
        // With 16 events waiting, the next one is logged and dropped, but s_state below still
        // follows it.
        if (b.count < kQueueSize) {
            b.kinds[(b.head + b.count) % kQueueSize] = kind;
            ++b.count;
        } else {
            prv_record(128, "false", event);
        }
        const uint16_t down_bit = static_cast<uint16_t>(1u << (1 + index));
        if (kind == kKindRelease) {
            s_state = static_cast<uint16_t>(s_state & ~down_bit);
        } else if (kind == kKindPress) {
            if (s_state != 0) {
                s_state |= QX_WM_BUTTON_CHORD;
            }
            if (!Qx_WM_IsDisplayOn() || Qx_WM_IsAodActive()) {
                s_state = static_cast<uint16_t>(s_state | (1u << (4 + index)));
            }
            s_state |= down_bit;
        }
    }
    if (wake && g_qx_wm.gui_queue.load() != 0) {
        (void)Qx_Vos_MsgQueueSend(g_qx_wm.gui_queue.load(), kqx_msg_internal, kqx_gui_wake_button, Qx_Vos_GetTimeMs(),
                                  nullptr, 0);
    }
    return kqx_ok;
}

eQxStatus Qx_WM_InjectButton(uint32_t event) { return WM_ButtonCallback(event); }

void WM_ProcessButtonEvents() {
    QxWmLock wm;
    QxWmLockOf<&g_qx_wm_button_mutex> lock;
    bool snapshot_taken = false;
    for (uint32_t index = 0; index < kButtons; ++index) {
        tQxWmButton& b = s_buttons[index];
        // The event stays at the head until its dispatch ends, and count is read again each turn,
        // so events queued during the wait are handled in this same call.
        while (b.count != 0) {
            if (!snapshot_taken) {
                WM_TakeFrameSnapshot();
                snapshot_taken = true;
            }
            const uint32_t kind = b.kinds[b.head];
            prv_dispatch(kind | index);
            if (kind == kKindRelease) {
                // Cleared after the dispatch, so the windows that get the release can still see
                // how the press began.
                s_state = static_cast<uint16_t>(s_state & ~(1u << (4 + index)));
            }
            b.head = (b.head + 1) % kQueueSize;
            --b.count;
        }
    }
    // The chord mark goes once no button bit is left beside it.
    if (s_state == QX_WM_BUTTON_CHORD) {
        s_state = 0;
    }
}

void WM_ForgetButtonWindow(tQxWmWindow* w) {
    for (tQxWmButton& b : s_buttons) {
        if (b.focus == w) {
            b.focus = nullptr;
        }
    }
}

void WM_ResetButtonsForTest() {
    QxWmLockOf<&g_qx_wm_button_mutex> lock;
    for (tQxWmButton& b : s_buttons) {
        b = tQxWmButton{};
    }
    s_state = 0;
}

uint16_t WM_GetButtonState() {
    QxWmLockOf<&g_qx_wm_button_mutex> lock;
    return s_state;
}

tQxWmHandle WM_GetButtonFocusWindow(uint32_t button) {
    QxWmLock wm;
    QxWmLockOf<&g_qx_wm_button_mutex> lock;
    return button < kButtons && s_buttons[button].focus != nullptr ? s_buttons[button].focus->handle : 0;
}
