// Touch routing and gestures: the double buffer that merges samples the GUI
// thread has not yet taken, the offer of each touch-down to the windows under
// the point, capture and monitor, the top-swipe and cover gestures, and the
// top-swipe animation.
#include <cmath>
#include <cstring>
#include <atomic>
#include <mutex>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_gui/qx_gui_tool_hooks.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_button.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_wm_touch.cpp";
// Ids taken from the flags are five bits wide, 0 to 31, so 128 can't collide with a real one.
static constexpr uint8_t kNoTouch = 128;
static constexpr uint16_t kSwipeNoticeSubtype = 11;
static constexpr int32_t kTopswipeLeft = 50;
static constexpr int32_t kTopswipeRight = 285;
static constexpr int32_t kTopswipeTop = 33;
static constexpr int32_t kTopswipeSlop = 20;
static constexpr int32_t kTopswipeDistance = 33;
static constexpr int32_t kPanelMax = 335;
static constexpr int32_t kDisplayMax = 335;

namespace {

// These are the values of bits 13 and 14 of a touch event's flags. For example, 0x3700 >> 13 & 3
// gives 1, a down, and 0x5700 gives 2, a move.
enum ePhase : uint8_t { kPhaseNone = 0, kPhaseDown = 1, kPhaseMove = 2, kPhaseUp = 3 };

// The touch mutex guards the two buffers, current and active_id, which the platform's thread and
// the GUI thread share. The window pointers here are borrowed, so WM_ForgetInputWindow has to
// clear them when a window goes away.
struct tQxWmTouchState {
    tQxWmTouchRecord buffers[2];
    uint32_t current;
    // Static storage starts this at 0, which is a real id, so WM_ResetTouchState has to set it to
    // kNoTouch before touches with other ids are accepted.
    uint8_t active_id;
    tQxWmWindow* capture;
    tQxWmWindow* monitor;
    // Read by the callback on the platform's thread without a lock.
    std::atomic<bool> wake_on_touch{true};
    std::atomic<bool> suppressed{false};
    // Top swipe, under "WM Topswipe".
    bool topswipe_enabled = true;
    bool tracking;
    bool fired;
    int32_t start_x;
    int32_t start_y;
    // The newest move left out of a busy window's queue, one for each of the
    // capture and the monitor, under "WM": it goes once the queue has room, so
    // a finger held still after a fast sweep is where the window sees it.
    tQxWmWindow* held_window[2];
    tQxWmMsg held_move[2];
    // Animation, under "WM".
    bool anim_running;
    tQxWmWindow* anim_window;
    uint32_t anim_start;
    uint32_t anim_duration;
};

tQxWmTouchState s_touch;

uint8_t prv_phase(const tQxWmTouchEvent& e) { return static_cast<uint8_t>((e.flags >> 13) & 3); }
uint8_t prv_id(const tQxWmTouchEvent& e) { return static_cast<uint8_t>((e.flags >> 8) & 0x1F); }
// Clears bits 13 and 14 before setting them, so the id and the remaining bits survive. Turning a
// move into an up takes 0x5700 through 0x1700 to 0x7700.
void prv_set_phase(tQxWmTouchEvent* e, uint8_t phase) {
    e->flags = static_cast<uint16_t>((e->flags & ~0x6000u) | (static_cast<uint32_t>(phase) << 13));
}

void prv_record(uint32_t line, const char* expr) {
    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&WM_TouchRecordInsert), kQxSource, line, "WM_TouchRecordInsert", expr);
}

// Without a touch, the sample keeps whatever position and id it already held and just loses its
// phase, so a cover reading is not taken for a down, move or up.
void prv_write(tQxWmTouchSample* sample, const tQxWmTouchEvent* touch, uint8_t cover, uint16_t extra, uint32_t time) {
    sample->time = time;
    sample->extra = extra;
    sample->cover = cover;
    if (touch != nullptr) {
        sample->event = *touch;
    } else {
        prv_set_phase(&sample->event, kPhaseNone);
    }
}

// Adapts the display service's callback to WM_TouchCallback. The two parameters named zero are
// passed on as the cover value and the extra word, cut to 8 and 16 bits.
void prv_shell_touch(tQxTouchEvent* touch, uint32_t zero1, uint32_t zero2, uint32_t time) {
    if (touch == nullptr) {
        WM_TouchCallback(nullptr, static_cast<uint8_t>(zero1), static_cast<uint16_t>(zero2), time);
        return;
    }
    const tQxWmTouchEvent event = {touch->flags, touch->x, touch->y};
    WM_TouchCallback(&event, static_cast<uint8_t>(zero1), static_cast<uint16_t>(zero2), time);
}

// Adds half the divisor before dividing, so the result rounds to the nearest pixel. With both
// sizes at 335 it returns its input: 100 becomes 33667 / 335, which is 100.
int16_t prv_scale(uint16_t v) {
    return static_cast<int16_t>((static_cast<int32_t>(v) * kDisplayMax + kPanelMax / 2) / kPanelMax);
}

uint32_t prv_subtype(uint8_t phase) {
    switch (phase) {
        case kPhaseDown: return kqx_wm_touch_down;
        case kPhaseMove: return kqx_wm_touch_move;
        case kPhaseUp: return kqx_wm_touch_up;
        default: return kqx_wm_touch_none;
    }
}

// Under "WM Topswipe".
void prv_topswipe(uint32_t* subtype, int32_t x, int32_t y) {
    // A down starts a fresh gesture and tracks it if it lands in the strip at the top. The fired
    // flag is cleared here and not on the up, because the up still has to read it.
    if (*subtype == kqx_wm_touch_down) {
        s_touch.fired = false;
        s_touch.tracking = false;
        if (x >= kTopswipeLeft && x <= kTopswipeRight && y <= kTopswipeTop) {
            s_touch.tracking = true;
            s_touch.start_x = x;
            s_touch.start_y = y;
        }
        return;
    }
    const bool up = *subtype == kqx_wm_touch_up;
    if (s_touch.tracking) {
        const int32_t dx = x - s_touch.start_x;
        const int32_t dy = y - s_touch.start_y;
        // Movement within the slop decides nothing. From a down at (100, 20), a move to (110, 60)
        // gives dx 10 and dy 40, which is mostly vertical and beyond 33, so the swipe fires. With
        // dy at 30 tracking would go on, and with dx larger than dy it would end.
        if (std::abs(dx) > kTopswipeSlop || std::abs(dy) > kTopswipeSlop) {
            if (std::abs(dy) >= std::abs(dx) && dy > kTopswipeDistance) {
                tQxVosMsgQueueHandle queue = 0;
                if (Switcher_GetAppQueue(&queue) == kqx_ok && queue > 0) {
                    // Subtype 3 tells the switcher that the finger had already lifted when the
                    // distance was reached, and 2 that it is still down. If no queue is available,
                    // fired stays false and the release is delivered as an ordinary up.
                    const int32_t payload[2] = {x, y};
                    (void)Qx_Vos_MsgQueueSend(queue, kqx_msg_swipe, up ? 3 : 2, Qx_Vos_GetTimeMs(), payload,
                                              sizeof(payload));
                    s_touch.fired = true;
                }
                s_touch.tracking = false;
            } else if (std::abs(dy) < std::abs(dx)) {
                s_touch.tracking = false;
            }
        }
    }
    // Once the swipe has fired, the release is rewritten so that the receiving windows can tell it
    // from the end of a tap.
    if (up) {
        s_touch.tracking = false;
        if (s_touch.fired) {
            *subtype = kqx_wm_touch_swipe_up;
        }
    }
}

// Swaps the buffers and returns the filled one. From then on the callback writes to the other, so
// the GUI thread can read this one without the lock, but it must empty it before the next swap
// makes it current again.
tQxWmTouchRecord* prv_take_buffer() {
    QxWmLockOf<&g_qx_wm_touch_mutex> lock;
    tQxWmTouchRecord* left = &s_touch.buffers[s_touch.current];
    s_touch.current ^= 1u;
    return left;
}

// Decides whether a window may be offered input. The flags and the clip come from the snapshot,
// while the handle is read live, so a window whose handle has since become 0 is passed over.
bool prv_qualifies(const tQxWmWindow* w) {
    const tQxWmWindowSnapshot& s = w->snap;
    return w->handle != 0 && (s.flags & kqx_wm_win_deleted) == 0 && (s.flags & kqx_wm_win_shown) != 0 &&
           (s.flags & kqx_wm_win_resumed) != 0 && !WM_IsEmpty(s.clip);
}

tQxWmWindow* prv_last_qualifying_child(tQxWmWindow* w) {
    for (tQxWmWindow* c = w->snap.last_child; c != nullptr; c = c->snap.prev_sibling) {
        if (prv_qualifies(c)) {
            return c;
        }
    }
    return nullptr;
}

// The right and bottom edges lie outside: x 10 with width 5 covers 10 to 14. The sums are made in
// 32 bits so they can't overflow the 16-bit coordinates.
bool prv_contains(const tQxWmRect& r, int16_t x, int16_t y) {
    return x >= r.x && y >= r.y && x < r.x + static_cast<int32_t>(r.width) && y < r.y + static_cast<int32_t>(r.height);
}

// Walks backwards through the siblings, visiting a sibling's qualifying children before the
// sibling itself, then climbs to the parent. If the desktop holds A and B, and A holds a1 and a2,
// the walk from B gives a2, a1, A and then the desktop. It goes down one level at a time and does
// not look for grandchildren.
tQxWmWindow* prv_next_candidate(tQxWmWindow* c) {
    tQxWmWindow* s = c->snap.prev_sibling;
    while (s != nullptr) {
        if (prv_qualifies(s)) {
            tQxWmWindow* child = prv_last_qualifying_child(s);
            return child != nullptr ? child : s;
        }
        s = s->snap.prev_sibling;
    }
    return c->snap.parent;
}

// Queue slots a move leaves free in the receiving window's queue.
constexpr uint32_t kMoveReserve = 4;

// A failed count query reads as "not full", so the move is then sent rather than held.
bool prv_queue_nearly_full(const tQxWmWindow* w) {
    uint32_t free_slots = 0;
    return Qx_Vos_MsgQueueGetCounts(w->owner_queue, nullptr, &free_slots) == kqx_ok && free_slots <= kMoveReserve;
}

void prv_drop_held_move(const tQxWmWindow* w) {
    for (tQxWmWindow*& held : s_touch.held_window) {
        if (held == w) {
            held = nullptr;
        }
    }
}

// The window's own entry when it has one, else a free one: a window holds one
// move at most, or an older move held beside the newest could reach it last
// and leave the finger where it no longer is.
void prv_hold_move(tQxWmWindow* w, const tQxWmMsg* msg) {
    size_t slot = 2;
    for (size_t i = 0; i < 2; ++i) {
        if (s_touch.held_window[i] == w) {
            slot = i;
            break;
        }
        // The search goes on after a free entry is found, because the window may own the second
        // entry while the first is free.
        if (s_touch.held_window[i] == nullptr && slot == 2) {
            slot = i;
        }
    }
    // Both entries belong to other windows, so this move is dropped.
    if (slot == 2) {
        return;
    }
    s_touch.held_window[slot] = w;
    s_touch.held_move[slot] = *msg;
}

void prv_post_touch(tQxWmWindow* w, const tQxWmMsg* msg) {
    // A burst of moves faster than the window's thread takes them must not
    // fill its queue: the release after them would be lost, and the window
    // would take the finger as still down. A move finding the queue nearly
    // full is held back, the newest in place of the one before: the next
    // event carries the position, or the held move goes once there is room.
    uint32_t subtype = 0;
    memcpy(&subtype, msg->data + 4, sizeof(subtype));
    // Just moves are held back. A down, up or cancel is sent even into a nearly full queue, and
    // the slots kept in reserve are there for it.
    if (subtype == kqx_wm_touch_move && prv_queue_nearly_full(w)) {
        prv_hold_move(w, msg);
        return;
    }
    // Whatever is sent now is newer than the held move, which would otherwise arrive after it and
    // put the finger back at an old position, even after an up.
    prv_drop_held_move(w);
    tQxWmMsg copy = *msg;
    copy.target = w->handle;
    (void)WM_SendMessage(w, nullptr, &copy);
}

// Sends each held move whose window's queue has room again.
void prv_post_held_moves() {
    for (size_t i = 0; i < 2; ++i) {
        tQxWmWindow* w = s_touch.held_window[i];
        if (w == nullptr || prv_queue_nearly_full(w)) {
            continue;
        }
        // The entry is freed before sending, so a send that fails is not tried again.
        s_touch.held_window[i] = nullptr;
        tQxWmMsg copy = s_touch.held_move[i];
        copy.target = w->handle;
        (void)WM_SendMessage(w, nullptr, &copy);
    }
}

// Turns one buffered sample into a window message. A down goes through
// WM_UpdateTouchCaptureWindow, which picks the receivers, and later phases go to the windows it
// picked.
void prv_deliver(const tQxWmTouchSample& sample) {
    uint32_t subtype = prv_subtype(prv_phase(sample.event));
    const int16_t x = prv_scale(sample.event.x);
    const int16_t y = prv_scale(sample.event.y);
    {
        // The swipe check runs before the logging and the sending, since it may change the subtype
        // that both use.
        QxWmLockOf<&g_qx_wm_topswipe_mutex> lock;
        if (s_touch.topswipe_enabled) {
            prv_topswipe(&subtype, x, y);
        }
    }
    // The log record holds the subtype in byte 0, zeros in bytes 1 to 3, x in bytes 4 to 7 and y
    // in bytes 8 to 11.
    uint8_t record[12] = {};
    record[0] = static_cast<uint8_t>(subtype);
    const int32_t xy[2] = {x, y};
    memcpy(record + 4, xy, sizeof(xy));
    (void)Qx_GuiTools_AppLogEvent(1, 1, record, sizeof(record));
    tQxWmMsg msg{};
    msg.code = kqx_wm_msg_touch;
    // Message layout: x at offset 0, y at 2, the subtype at 4 and the time at 8. prv_post_touch
    // reads the subtype back from offset 4, and WM_TouchCancelCurrent fills the same offsets.
    memcpy(msg.data, &x, 2);
    memcpy(msg.data + 2, &y, 2);
    memcpy(msg.data + 4, &subtype, 4);
    memcpy(msg.data + 8, &sample.time, 4);
    if (subtype == kqx_wm_touch_down) {
        (void)WM_UpdateTouchCaptureWindow(&msg, x, y);
    } else {
        if (s_touch.monitor != nullptr) {
            prv_post_touch(s_touch.monitor, &msg);
        }
        if (s_touch.capture != nullptr) {
            prv_post_touch(s_touch.capture, &msg);
        }
        // A plain up ends the routing. After a swipe_up both windows stay set until the next down
        // clears them.
        if (subtype == kqx_wm_touch_up) {
            s_touch.capture = nullptr;
            s_touch.monitor = nullptr;
        }
    }
    (void)Qxsys_AppIdle_TouchEvent();
}

}  // namespace

// ---- samples in ----

void WM_RegisterInputCallbacks() {
    // The callbacks are registered once per process. A repeated call just turns the top swipe and
    // wake-on-touch back on.
    static std::once_flag once;
    std::call_once(once, [] {
        (void)Qx_ServiceButton_RegisterInterceptor(WM_ButtonCallback);
        (void)Qx_ServiceSdl_RegisterTouchCallback(prv_shell_touch);
    });
    QxWmLockOf<&g_qx_wm_topswipe_mutex> lock;
    s_touch.topswipe_enabled = true;
    s_touch.wake_on_touch.store(true);
}

// Merges one touch or cover reading into the record. It returns true just when the record was
// empty before, which tells the caller to wake the GUI thread. The caller holds the touch mutex,
// because active_id and the record change together.
bool WM_TouchRecordInsert(tQxWmTouchRecord* record, const tQxWmTouchEvent* touch, uint8_t cover, uint16_t extra,
                          uint32_t time) {
    if (touch == nullptr) {
        if (cover == 0) {
            return false;
        }
        if (record->count == 0) {
            record->count = 1;
            prv_write(&record->samples[0], nullptr, cover, extra, time);
            return true;
        }
        // A cover reading behind a single sample gets a place of its own. With two or more samples
        // it overwrites the last one's cover, extra and time and clears its phase.
        if (record->count == 1) {
            record->count = 2;
        }
        prv_write(&record->samples[record->count - 1], nullptr, cover, extra, time);
        return false;
    }
    const uint8_t id = prv_id(*touch);
    const uint8_t phase = prv_phase(*touch);
    // While one finger is down, events with another id are ignored. Its up frees the slot, and the
    // next down claims it.
    if (s_touch.active_id != kNoTouch && id != s_touch.active_id) {
        return false;
    }
    if (phase == kPhaseUp) {
        s_touch.active_id = kNoTouch;
    } else if (phase == kPhaseDown) {
        s_touch.active_id = id;
    }
    const uint8_t n = record->count;
    tQxWmTouchSample* s = record->samples;
    if (n == 0) {
        record->count = 1;
        prv_write(&s[0], touch, cover, extra, time);
        return true;
    }
    if (n == 1) {
        const uint8_t e0 = prv_phase(s[0].event);
        // A repeated phase keeps the newest position, and an up replaces the move before it
        // because it carries the final position. Down, move, move, up therefore ends as two
        // samples, the down and the up.
        if (phase == e0 || (phase == kPhaseUp && e0 == kPhaseMove)) {
            prv_write(&s[0], touch, cover, extra, time);
        } else if (phase == kPhaseDown && e0 == kPhaseMove) {
            // A down straight after a move means the release in between was not received, so the
            // buffered move is turned into that release.
            prv_record(280, "false");
            prv_set_phase(&s[0].event, kPhaseUp);
            record->count = 2;
            prv_write(&s[1], touch, cover, extra, time);
        } else if (phase == kPhaseMove && e0 == kPhaseUp) {
            // A move after an up means the down was not received, so the move is stored as a down
            // and windows still see a touch begin.
            prv_record(285, "false");
            record->count = 2;
            prv_write(&s[1], touch, cover, extra, time);
            prv_set_phase(&s[1].event, kPhaseDown);
        } else {
            record->count = 2;
            prv_write(&s[1], touch, cover, extra, time);
        }
        return false;
    }
    // Two or more samples: the merge looks at the last one (and, for the second
    // sample, at the first).
    tQxWmTouchSample* last = &s[n - 1];
    const uint8_t el = prv_phase(last->event);
    if (phase == el || (phase == kPhaseUp && el == kPhaseMove)) {
        prv_write(last, touch, cover, extra, time);
        return false;
    }
    // Together with the append below, down, up, down, up is kept as four samples if the record has
    // room, so a quick double tap is not collapsed into one.
    const bool completes_tap = (phase == kPhaseUp && el == kPhaseDown) || (phase == kPhaseDown && el == kPhaseUp);
    if (completes_tap && n < QX_WM_TOUCH_SAMPLES) {
        // A tap behind the buffered touch, or a new touch behind a whole tap:
        // kept as a further sample rather than merged away.
        record->count = static_cast<uint8_t>(n + 1);
        prv_write(&s[n], touch, cover, extra, time);
        return false;
    }
    // For a down followed by a move and then another down, the unfinished first touch is discarded
    // and just the new down remains.
    if (n == 2 && phase == kPhaseDown && prv_phase(s[0].event) == kPhaseDown) {
        record->count = 1;
        prv_write(&s[0], touch, cover, extra, time);
    }
    // Other combinations are dropped. After down, up, down, for example, a further move is not
    // stored, and the up that follows brings the final position.
    return false;
}

void WM_TouchCallback(const tQxWmTouchEvent* touch, uint8_t cover, uint16_t extra, uint32_t time) {
    (void)Qx_ServiceDisplay_UserTouched();
    // Before the GUI queue exists, or while touch input is disabled, nothing is buffered.
    if (g_qx_wm.gui_queue.load() == 0 ||
        Qx_Vos_EventFlagsWait(&g_qx_wm_flags, kqx_wm_flag_touch_enabled, nullptr, 0, 0, 0) != kqx_ok) {
        return;
    }
    if (Qx_WM_IsDisplayOn() && !Qx_WM_IsAodActive()) {
        bool wake = false;
        {
            // The lock covers the insert alone, so the wake message is posted with the mutex
            // released.
            QxWmLockOf<&g_qx_wm_touch_mutex> lock;
            wake = WM_TouchRecordInsert(&s_touch.buffers[s_touch.current], touch, cover, extra, time);
        }
        // One wake is enough for a whole batch: samples added before the GUI thread takes the
        // buffer are picked up with the first.
        if (wake) {
            (void)Qx_Vos_MsgQueueSend(g_qx_wm.gui_queue.load(), kqx_msg_internal, kqx_gui_wake_touch,
                                      Qx_Vos_GetTimeMs(), nullptr, 0);
        }
        return;
    }
    // With the display off or in AOD the position is discarded and the touch counts just as
    // activity, unless waking is turned off or a cover gesture is in force.
    if (s_touch.wake_on_touch.load() && !s_touch.suppressed.load()) {
        (void)Qxsys_AppIdle_TouchEvent();
    }
}

eQxStatus Qx_WM_InjectTouch(uint32_t type, int16_t x, int16_t y, uint32_t time) {
    (void)Qxsys_AppIdle_DisplayTimeoutPokeEvent();
    // Test tools follow their injected touches in the log.
    Qx_DebugLog(kQxDebugLogLevel_Info, "WM touch %u at %d,%d", type, static_cast<int>(x), static_cast<int>(y));
    // The default has phase none. Type 1 becomes a down, 2 an up and 4 a move, all with id 23
    // (0x17), so injected events follow one another but are ignored while a finger with another id
    // is down.
    uint16_t flags = 0x1700;
    if (type == 1) {
        flags = 0x3700;
    } else if (type == 2) {
        flags = 0x7700;
    } else if (type == 4) {
        flags = 0x5700;
    }
    // Negative coordinates become 0, since a plain cast would turn -1 into 65535.
    const tQxWmTouchEvent event = {flags, static_cast<uint16_t>(x < 0 ? 0 : x), static_cast<uint16_t>(y < 0 ? 0 : y)};
    WM_TouchCallback(&event, 0, 0, time);
    return kqx_ok;
}

// ---- routing, on the GUI thread inside a frame (under "WM") ----

tQxWmWindow* WM_FindTouchWindow(tQxWmWindow* previous, int16_t x, int16_t y) {
    // Finds the next window under the point after previous, or the first one if previous is null.
    // The point is first pulled inside the desktop's frame: with a frame at 0 and width 260, x 300
    // becomes 259.
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    const tQxWmRect& d = desktop->snap.frame;
    const int16_t cx = static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(x, d.x), d.x + d.width - 1));
    const int16_t cy = static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(y, d.y), d.y + d.height - 1));
    tQxWmWindow* candidate = nullptr;
    if (previous == nullptr) {
        candidate = prv_last_qualifying_child(desktop);
        if (candidate == nullptr) {
            candidate = desktop;
        }
    } else {
        candidate = prv_next_candidate(previous);
    }
    // The desktop is accepted without a hit test, which makes it the fallback for every point.
    while (candidate != nullptr && candidate != desktop && !prv_contains(candidate->snap.frame, cx, cy)) {
        candidate = prv_next_candidate(candidate);
    }
    return candidate;
}

eQxStatus WM_UpdateTouchCaptureWindow(tQxWmMsg* down, int16_t x, int16_t y) {
    // The walk follows the snapshot's sibling and parent links, so the snapshot has to be
    // refreshed before the first candidate is looked up.
    WM_TakeFrameSnapshot();
    s_touch.capture = nullptr;
    s_touch.monitor = nullptr;
    tQxWmWindow* candidate = nullptr;
    for (;;) {
        candidate = WM_FindTouchWindow(candidate, x, y);
        QX_CHECK_AT(candidate != nullptr, kQxSource, 377);
        tQxWmMsg msg = *down;
        msg.target = candidate->handle;
        msg.source = 0;
        tQxWmMsg reply{};
        const eQxStatus status = Qx_WM_SendMessageWaitReply(&msg, kqx_wm_msg_input_verdict, &reply,
                                                            QX_WM_REPLY_LIMIT_MS, Qx_WM_ProcessMessage);
        if (status == kqx_ok) {
            uint32_t verdict = 0;
            memcpy(&verdict, reply.data, sizeof(verdict));
            // Verdict 1 takes the touch and ends the search. Verdict 2 makes the window the
            // monitor, which sees the later events too, while the search goes on. Other values let
            // the touch pass to the next candidate.
            if (verdict == 1) {
                s_touch.capture = candidate;
                return kqx_ok;
            }
            if (verdict == 2) {
                if (s_touch.monitor != nullptr) {
                    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&WM_UpdateTouchCaptureWindow), kQxSource, 395,
                               "WM_UpdateTouchCaptureWindow", "NULL == ctx.touchMonitorWin");
                }
                s_touch.monitor = candidate;
            }
        } else if (status == kqx_queue_full || status == kqx_queue_empty || status == kqx_timeout ||
                   status == kqx_object_unavailable) {
            ASSERT_Log(2, reinterpret_cast<uintptr_t>(&WM_UpdateTouchCaptureWindow), kQxSource, 401,
                       "WM_UpdateTouchCaptureWindow", "false");
            // A window that doesn't answer in time ends the search, so later moves have no capture
            // window. A monitor chosen earlier stays set.
            s_touch.capture = nullptr;
            return kqx_timeout;
        }
        // Any other failure (a window hidden since the snapshot) passes the
        // touch on like a window that lets it pass.
        if (candidate == g_qx_wm.desktop.load()) {
            // The desktop is the last candidate, so reaching this point means that no window
            // captured the touch, which is a normal outcome.
            return kqx_ok;
        }
    }
}

void WM_ProcessTouchRecords() {
    // Held moves go first because they are older than the samples about to be delivered.
    prv_post_held_moves();
    if (!g_qx_wm.touch_pending) {
        return;
    }
    // Cleared before the buffer is taken, so a wake that arrives during delivery sets it again and
    // is noticed after the loop.
    g_qx_wm.touch_pending = false;
    tQxWmTouchRecord* record = prv_take_buffer();
    for (uint32_t i = 0; i < record->count && i < QX_WM_TOUCH_SAMPLES; ++i) {
        const tQxWmTouchSample sample = record->samples[i];
        if (sample.cover != 0 && WM_IsCoverGestureEnabled()) {
            WM_BroadcastLocked(kqx_wm_msg_cover, 0);
            (void)Qxsys_AppIdle_LargeObjectDetected();
            // From here on samples are swallowed, including the rest of this batch, until
            // WM_EndCoverSuppression is called.
            s_touch.suppressed.store(true);
            continue;
        }
        if (s_touch.suppressed.load()) {
            continue;
        }
        prv_deliver(sample);
    }
    if (g_qx_wm.touch_pending) {
        (void)Qx_Vos_MsgQueueSend(g_qx_wm.gui_queue.load(), kqx_msg_internal, kqx_gui_wake_touch, Qx_Vos_GetTimeMs(),
                                  nullptr, 0);
    }
    *record = {};
}

// Tells the capture window, and on request the monitor, that the current touch is over without a
// release. The message carries a position of 0, 0, so receivers should go by the subtype.
void WM_TouchCancelCurrent(uint32_t time, uint8_t also_monitor) {
    QxWmLock lock;
    tQxWmMsg msg{};
    msg.code = kqx_wm_msg_touch;
    const uint32_t subtype = kqx_wm_touch_cancel;
    memcpy(msg.data + 4, &subtype, 4);
    memcpy(msg.data + 8, &time, 4);
    auto cancel = [&msg](tQxWmWindow** w) {
        if (*w == nullptr) {
            return;
        }
        tQxWmMsg copy = msg;
        copy.target = (*w)->handle;
        if (WM_SendMessage(*w, nullptr, &copy) != kqx_ok) {
            ASSERT_Log(2, reinterpret_cast<uintptr_t>(&WM_TouchCancelCurrent), kQxSource, 446, "WM_TouchCancelCurrent",
                       "kqx_ok == status");
        }
        // A held move left behind would reach the window after its cancel. The window is released
        // even if the send failed.
        prv_drop_held_move(*w);
        *w = nullptr;
    };
    cancel(&s_touch.capture);
    if (also_monitor != 0) {
        cancel(&s_touch.monitor);
    }
}

void WM_ResetTouchState() {
    {
        QxWmLockOf<&g_qx_wm_touch_mutex> lock;
        s_touch.buffers[0] = {};
        s_touch.buffers[1] = {};
        s_touch.current = 0;
        s_touch.active_id = kNoTouch;
    }
    // The touch mutex is already released here, so it is not held while WM_TouchCancelCurrent
    // takes the window manager's lock.
    if (g_qx_wm.desktop.load() != nullptr) {
        WM_TouchCancelCurrent(Qx_Vos_GetTimeMs(), 1);
    }
}

void WM_EndCoverSuppression() { s_touch.suppressed.store(false); }

// Unlike WM_ResetTouchState, this drops the capture and monitor windows without sending them a
// cancel.
void WM_ResetInputForTest() {
    {
        QxWmLockOf<&g_qx_wm_touch_mutex> lock;
        s_touch.buffers[0] = {};
        s_touch.buffers[1] = {};
        s_touch.current = 0;
        s_touch.active_id = kNoTouch;
        s_touch.capture = nullptr;
        s_touch.monitor = nullptr;
    }
    s_touch.held_window[0] = nullptr;
    s_touch.held_window[1] = nullptr;
    s_touch.wake_on_touch.store(true);
    s_touch.suppressed.store(false);
    {
        QxWmLockOf<&g_qx_wm_topswipe_mutex> lock;
        s_touch.topswipe_enabled = true;
        s_touch.tracking = false;
        s_touch.fired = false;
        s_touch.start_x = 0;
        s_touch.start_y = 0;
    }
    s_touch.anim_running = false;
    s_touch.anim_window = nullptr;
    s_touch.anim_start = 0;
    s_touch.anim_duration = 0;
}

// Has to run before a window's storage is reused, or later touches would go to whatever takes its
// place. The animation is left marked as running; the next WM_TopSwipeStep finds no window and
// stops the timer.
void WM_ForgetInputWindow(tQxWmWindow* w) {
    prv_drop_held_move(w);
    if (s_touch.capture == w) {
        s_touch.capture = nullptr;
    }
    if (s_touch.monitor == w) {
        s_touch.monitor = nullptr;
    }
    if (s_touch.anim_window == w) {
        s_touch.anim_window = nullptr;
    }
    WM_ForgetButtonWindow(w);
}

// Gives the same order of windows as touch routing but without a hit test, and relies on a
// snapshot that has already been taken.
tQxWmWindow* WM_NextInputCandidate(tQxWmWindow* previous) {
    if (previous != nullptr) {
        return prv_next_candidate(previous);
    }
    tQxWmWindow* desktop = g_qx_wm.desktop.load();
    tQxWmWindow* child = prv_last_qualifying_child(desktop);
    return child != nullptr ? child : desktop;
}

tQxWmHandle WM_GetTouchCaptureWindow() {
    QxWmLock lock;
    return s_touch.capture != nullptr ? s_touch.capture->handle : 0;
}

tQxWmHandle WM_GetTouchMonitorWindow() {
    QxWmLock lock;
    return s_touch.monitor != nullptr ? s_touch.monitor->handle : 0;
}

// ---- switches ----

eQxStatus Qx_WM_SetTouchEnabled(uint8_t enabled) {
    // Setting passes the flag with a last argument of 1, clearing passes its complement with 0.
    // The mask and that argument have to change together.
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(
                    &g_qx_wm_flags,
                    enabled != 0 ? kqx_wm_flag_touch_enabled : ~static_cast<uint32_t>(kqx_wm_flag_touch_enabled),
                    enabled != 0 ? 1 : 0) == kqx_ok,
                kQxSource, 500);
    return kqx_ok;
}

eQxStatus Qx_WM_SetTouchWakeEnabled(uint8_t enabled) {
    s_touch.wake_on_touch.store(enabled != 0);
    return kqx_ok;
}

eQxStatus Qx_WM_SetTopswipeEnabled(uint8_t enabled) {
    QxWmLockOf<&g_qx_wm_topswipe_mutex> lock;
    // Turning this off in mid-gesture also skips the rewrite of the release, which then arrives as
    // a plain up.
    s_touch.topswipe_enabled = enabled != 0;
    return kqx_ok;
}

// ---- the top-swipe animation ----

static void prv_post_swipe_notice(tQxWmWindow* w) {
    if (w != nullptr) {
        (void)Qx_Vos_MsgQueueSend(w->owner_queue, kqx_msg_window, kSwipeNoticeSubtype, Qx_Vos_GetTimeMs(), nullptr, 0);
    }
}

eQxStatus Qx_WM_StartTopswipeAnimation(tQxWmHandle window, uint32_t duration_ms) {
    if (window < 1) {
        return kqx_invalid_param;
    }
    QxWmLock lock;
    // A second request during a slide succeeds without restarting it or changing its window.
    if (s_touch.anim_running) {
        return kqx_ok;
    }
    tQxWmWindow* w = WM_Resolve(window);
    // With nothing visible to animate, the slide is skipped and the window gets its completion
    // notice at once.
    if (Qx_WM_IsDisplayOn() || Qx_WM_IsAodActive()) {
        s_touch.anim_start = Qx_Vos_GetTimeMs();
        s_touch.anim_duration = duration_ms;
        if (Qx_Vos_TimerEnableRelClock(g_qx_wm.topswipe_timer, kqx_25ms) != kqx_ok) {
            s_touch.anim_running = false;
            return kqx_error;
        }
        s_touch.anim_running = true;
        s_touch.anim_window = w;
        return kqx_ok;
    }
    prv_post_swipe_notice(w);
    return kqx_ok;
}

// The easing of the slide: the cubic Bezier through (0.5, 0) and (0.2, 1).
static float prv_ease(float t) {
    // Both ends are snapped to exact values, so the slide starts at 0 and WM_TopSwipeStep can rely
    // on reaching 1.
    if (t < 0.0001f) {
        return 0.0f;
    }
    if (t > 0.9999f) {
        return 1.0f;
    }
    auto bx = [](float h) { return 3 * (1 - h) * (1 - h) * h * 0.5f + 3 * (1 - h) * h * h * 0.2f + h * h * h; };
    auto by = [](float h) { return 3 * (1 - h) * h * h + h * h * h; };
    float low = 0.0f;
    float high = 1.0f;
    float h = 0.5f;
    // Finds the curve parameter whose x equals t by halving the interval, which works because bx
    // rises steadily. For t 0.5 the first guess gives 0.3875, too low, so the search moves to
    // 0.75. The limit of 64 rounds guarantees an end.
    for (int i = 0; i < 64 && std::fabs(bx(h) - t) > 0.0001f; ++i) {
        if (bx(h) < t) {
            low = h;
        } else {
            high = h;
        }
        h = (low + high) / 2;
    }
    return by(h);
}

void WM_TopSwipeStep() {
    tQxWmWindow* w = s_touch.anim_window;
    // Also covers a window that was forgotten or lost its handle during the slide: the timer stops
    // and no notice is sent.
    if (!s_touch.anim_running || w == nullptr || w->handle == 0) {
        (void)Qx_Vos_TimerDisable(g_qx_wm.topswipe_timer);
        s_touch.anim_running = false;
        s_touch.anim_window = nullptr;
        return;
    }
    // A duration of 0 goes straight to the end position, which also avoids dividing by zero. A
    // late step gives t above 1, which prv_ease turns into 1.
    const float t = s_touch.anim_duration == 0 ? 1.0f
                                               : static_cast<float>(Qx_Vos_GetTimeMs() - s_touch.anim_start) /
                                                     static_cast<float>(s_touch.anim_duration);
    const float e = prv_ease(t);
    (void)Qx_WM_MoveWindow(w->handle, 0, static_cast<int16_t>(static_cast<float>(QX_WM_SCREEN_SIZE) * e));
    if (e >= 1.0f) {
        (void)Qx_Vos_TimerDisable(g_qx_wm.topswipe_timer);
        s_touch.anim_running = false;
        s_touch.anim_window = nullptr;
        prv_post_swipe_notice(w);
    }
}
