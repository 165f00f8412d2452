#include "qx_private/qx_gui/qx_gui_popup_mgr.h"

#include <array>
#include <cstring>
#include <thread>

#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_popup_mgr.cpp";

static constexpr eQxStatus kStNullOrEmpty = static_cast<eQxStatus>(7);
static constexpr eQxStatus kStNotInit = static_cast<eQxStatus>(16);
static constexpr eQxStatus kStNothing = static_cast<eQxStatus>(18);
static constexpr eQxStatus kStUnknownId = static_cast<eQxStatus>(12);
static constexpr eQxStatus kStNotQueued = static_cast<eQxStatus>(3);
static constexpr eQxStatus kStFull = static_cast<eQxStatus>(2);
static constexpr eQxStatus kStWakeTimer = static_cast<eQxStatus>(8);

static constexpr uint32_t kMinShownMs = 2000;

struct tPopupMgr {
    std::array<tQxPopupContext*, kQxPopupQueueSize> queue;
    tQxPopupContext* pending;
    uint8_t pending_index;
    tQxPopupContext* preloaded;
    tQxPopupContext* setup;
    tQxPopupContext* displayed;
    PELUview* base_view;
    tQxVosTimerHandle timer;
    uint32_t armed_deadline;
    int32_t window;
    std::thread::id owner;
    void* glue;
    tQxGuiAppContext* app;
    uint32_t state;
    uint32_t enable_count;
    uint32_t shown_time;
    uint32_t default_word;
};

static tPopupMgr s_mgr{};
static uint32_t s_default_outside = kqx_popup_req_invalid;
static std::array<tQxPopupContext, kQxPopupPoolSize> s_pool{};

// ---- helpers ----

static uint32_t prv_now() { return Qx_Vos_GetTimeMs(); }
static uint32_t prv_nonzero(uint32_t t) { return t == 0 ? 1 : t; }
static bool prv_initialised() { return s_mgr.glue != nullptr; }
static bool prv_held(const tQxPopupContext* c) { return (c->word & kqx_popup_st_held) != 0; }
static const char* prv_name(const tQxPopupContext* c) {
    return c->descriptor != nullptr && c->descriptor->name != nullptr ? c->descriptor->name : "null";
}

static void prv_assert_owner(uint32_t line) {
    QX_CHECK_AT(std::this_thread::get_id() == s_mgr.owner, kQxSource, line);
}

static bool prv_in_pool(const void* p) {
    for (const tQxPopupContext& c : s_pool) {
        if (&c == p) {
            return true;
        }
    }
    return false;
}

static bool prv_is_live(const tQxPopupContext* c) {
    return c != nullptr && prv_in_pool(c) && c->descriptor != nullptr &&
           ((c->word & (kqx_popup_st_queued | kqx_popup_st_preloaded)) != 0 || c == s_mgr.pending ||
            c == s_mgr.setup);
}

// Device event 84: the records mean nothing inside this system, so nothing is kept.
static void prv_event(uint8_t, const tQxPopupDescriptor*, uint8_t, uint64_t) {}

static void prv_signal_owner() {
    if ((s_mgr.state & (kqx_popupmgr_busy | kqx_popupmgr_signalled)) != 0) {
        return;
    }
    if ((s_mgr.state & (kqx_popupmgr_views_work | kqx_popupmgr_requests)) == 0) {
        return;
    }
    s_mgr.state |= kqx_popupmgr_signalled;
    glueSignalMainThread(static_cast<PELUglueContext*>(s_mgr.glue), kQxPopupSignalCode);
}

static void prv_arm(uint32_t deadline) {
    if (s_mgr.armed_deadline != 0 && static_cast<int32_t>(deadline - s_mgr.armed_deadline) >= 0) {
        return;
    }
    uint32_t now = prv_now();
    uint32_t delay = static_cast<int32_t>(deadline - now) > 0 ? deadline - now : 0;
    s_mgr.armed_deadline = deadline;
    Qx_Vos_TimerEnableRelNow(s_mgr.timer, delay);
}

static void prv_disarm() {
    s_mgr.armed_deadline = 0;
    eQxStatus rc = Qx_Vos_TimerDisable(s_mgr.timer);
    QX_CHECK_AT(rc == kqx_ok || rc == kqx_invalid_param, kQxSource, 120);
}

static bool prv_due(uint32_t t, uint32_t now) { return t != 0 && static_cast<int32_t>(t - now) <= 0; }

// A held popup keeps its deadline as the time left.
static void prv_freeze_deadline(tQxPopupContext* c) {
    if (c->deadline != 0) {
        uint32_t now = prv_now();
        c->deadline = prv_due(c->deadline, now) ? 0 : c->deadline - now;
    }
}

static void prv_clear_context(tQxPopupContext* c) { std::memset(c, 0, sizeof(*c)); }

static tQxPopupContext* prv_alloc() {
    for (tQxPopupContext& c : s_pool) {
        if (c.descriptor == nullptr) {
            return &c;
        }
    }
    QX_FATAL_AT(kQxSource, 150);
}

static int prv_slot_of(const tQxPopupContext* c) {
    for (size_t i = 0; i < kQxPopupQueueSize; ++i) {
        if (s_mgr.queue[i] == c) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

static bool prv_focus_before(size_t index) {
    for (size_t i = 0; i < index && s_mgr.queue[i] != nullptr; ++i) {
        if ((s_mgr.queue[i]->word & kqx_popup_st_focus) != 0) {
            return true;
        }
    }
    return false;
}

static void prv_discard(tQxPopupContext* c);
static uint32_t prv_call_notice(tQxPopupContext* c, const tQxPopupDescriptor* d, uint32_t op, uint32_t channel,
                                uint16_t subtype, const void* data, uint32_t default_word);

// True when the shift is impossible (the last popup's view callback is running).
static bool prv_shift_back(size_t index) {
    tQxPopupContext* last = s_mgr.queue[kQxPopupQueueSize - 1];
    if (last != nullptr) {
        if ((last->word & kqx_popup_st_in_callback) != 0) {
            return true;
        }
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_shift_back), kQxSource, 190, "ShiftBackQueue", "false");
        prv_event(2, last->descriptor, last->priority, 0);
        prv_discard(last);
    }
    for (size_t i = kQxPopupQueueSize - 1; i > index; --i) {
        s_mgr.queue[i] = s_mgr.queue[i - 1];
    }
    s_mgr.queue[index] = nullptr;
    return false;
}

static void prv_place_pending() {
    if (s_mgr.pending == nullptr) {
        return;
    }
    size_t index = s_mgr.pending_index;
    if (s_mgr.queue[index] != nullptr) {
        QX_CHECK_AT(!prv_shift_back(index), kQxSource, 210);
    }
    // The queue's occupied slots are always the first ones.
    while (index > 0 && s_mgr.queue[index - 1] == nullptr) {
        --index;
    }
    s_mgr.queue[index] = s_mgr.pending;
    s_mgr.pending = nullptr;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" inserted into queue index %u from pending.", prv_name(s_mgr.queue[index]),
                   static_cast<unsigned>(index));
}

static void prv_enter(uint32_t line) {
    prv_assert_owner(line);
    QX_CHECK_AT((s_mgr.state & kqx_popupmgr_busy) == 0, kQxSource, line + 1);
    s_mgr.state |= kqx_popupmgr_busy;
    s_mgr.state &= ~kqx_popupmgr_signalled;
    prv_place_pending();
}

static void prv_leave(uint32_t line) {
    QX_CHECK_AT((s_mgr.state & kqx_popupmgr_busy) != 0, kQxSource, line);
    Qxgui_PopupMgr_ProcessRequests();
}

static void prv_release_suppression(tQxPopupContext* c) {
    if ((c->word & kqx_popup_st_suppressed) == 0) {
        return;
    }
    bool was_held = prv_held(c);
    c->word &= ~kqx_popup_st_suppressed;
    if (was_held && !prv_held(c)) {
        if (c->deadline != 0) {
            c->deadline = prv_nonzero(prv_now() + c->deadline);
            prv_arm(c->deadline);
        }
        s_mgr.state |= kqx_popupmgr_views_work;
    }
    prv_call_notice(c, nullptr, kqx_popup_op_state_changed - kqx_popup_op_live, 0, 0,
                    reinterpret_cast<const void*>(uintptr_t{0x20000}), 0x40000);
}

// The least of the view work: the display state of the front popup. Popup
// views are loaded by the popups' own issue; until then the front popup is the
// displayed one.
static void prv_hide_displayed() {
    tQxPopupContext* d = s_mgr.displayed;
    if (d != nullptr && s_mgr.shown_time != 0) {
        prv_event(1, d->descriptor, d->priority, prv_now() - s_mgr.shown_time);
    }
    s_mgr.shown_time = 0;
    if (d != nullptr) {
        d->word &= ~kqx_popup_st_displayed;
    }
    s_mgr.displayed = nullptr;
}

static void prv_signal_shown() {
    tQxPopupContext* d = s_mgr.displayed;
    if (d == nullptr) {
        return;
    }
    d->word |= kqx_popup_st_first_shown | kqx_popup_st_view_shown_once;
    uint32_t now = prv_now();
    s_mgr.shown_time = prv_nonzero(now);
    if (d->deadline != 0 && !prv_held(d) && static_cast<int32_t>(d->deadline - now) < static_cast<int32_t>(kMinShownMs)) {
        d->deadline = prv_nonzero(now + kMinShownMs);
        prv_arm(d->deadline);
    }
}

static void prv_update_views() {
    s_mgr.state &= ~kqx_popupmgr_views_work;
    tQxPopupContext* front = nullptr;
    if (s_mgr.enable_count > 0) {
        for (tQxPopupContext* c : s_mgr.queue) {
            if (c != nullptr && !prv_held(c)) {
                front = c;
                break;
            }
        }
    }
    if (front == nullptr) {
        prv_hide_displayed();
        return;
    }
    front->word &= ~(kqx_popup_req_refresh | kqx_popup_req_replace_over | kqx_popup_req_replace_under |
                     kqx_popup_req_signal);
    if (front != s_mgr.displayed) {
        prv_hide_displayed();
        s_mgr.displayed = front;
        front->word |= kqx_popup_st_displayed;
        if ((s_mgr.state & kqx_popupmgr_display_on) != 0) {
            prv_signal_shown();
        }
    }
}

// ---- dispatch ----

static eQxStatus prv_add_queue(const tQxPopupDescriptor* d, uint32_t op, uint32_t channel, uint16_t subtype,
                               const void* data, uint8_t priority, bool front, bool held) {
    size_t index = 0;
    if (s_mgr.queue[0] != nullptr) {
        if (front) {
            if (s_mgr.queue[0]->priority == 0) {
                prv_event(4, d, priority, 0);
                prv_call_notice(nullptr, d, kqx_popup_op_refused, channel, subtype, data,
                                kqx_popup_req_invalid - 1);
                return kqx_ok;
            }
        } else {
            index = kQxPopupQueueSize;
            for (size_t i = 0; i < kQxPopupQueueSize; ++i) {
                if (s_mgr.queue[i] == nullptr || s_mgr.queue[i]->priority >= priority) {
                    index = i;
                    break;
                }
            }
            if (index == kQxPopupQueueSize) {
                prv_event(5, d, priority, 0);
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Qxgui_popupmgr.c AddQueuePopup: Popup \"%s\" is being ignored as the queue is full.\r\n",
                               d->name);
                prv_call_notice(nullptr, d, kqx_popup_op_refused, channel, subtype, data,
                                kqx_popup_req_invalid - 1);
                return kStFull;
            }
        }
    }
    tQxPopupContext* c = nullptr;
    if (s_mgr.preloaded != nullptr && s_mgr.preloaded->descriptor == d &&
        (s_mgr.preloaded->word & kqx_popup_st_queued) == 0) {
        c = s_mgr.preloaded;
    } else {
        c = prv_alloc();
        c->descriptor = d;
    }
    c->priority = priority;
    if (held) {
        c->word |= kqx_popup_st_deferred;
    }
    if (index > 0 && prv_focus_before(index)) {
        c->word |= kqx_popup_st_suppressed;
    }
    if (!prv_held(c)) {
        s_mgr.state |= kqx_popupmgr_views_work;
    }
    c->word |= kqx_popup_st_queued;
    bool in_show_busy = (s_mgr.state & (kqx_popupmgr_busy | kqx_popupmgr_in_show)) ==
                        (kqx_popupmgr_busy | kqx_popupmgr_in_show);
    if (s_mgr.queue[index] == nullptr) {
        s_mgr.queue[index] = c;
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" inserted into queue index %u.", d->name, static_cast<unsigned>(index));
    } else if (!in_show_busy && !prv_shift_back(index)) {
        // The shift may have dropped the last popup, opening a gap before index.
        size_t at = index;
        while (at > 0 && s_mgr.queue[at - 1] == nullptr) {
            --at;
        }
        s_mgr.queue[at] = c;
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" inserted into queue index %u.", d->name, static_cast<unsigned>(at));
    } else if (s_mgr.pending == nullptr) {
        // The pending popup counts as queued: it takes its slot at the next placement.
        s_mgr.pending = c;
        s_mgr.pending_index = static_cast<uint8_t>(index);
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" pending insertion into queue.", d->name);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" not inserted into queue as pending slot is full.", d->name);
        prv_event(10, d, priority, 0);
        if (c == s_mgr.preloaded) {
            c->word = kqx_popup_st_preloaded;
        } else {
            prv_clear_context(c);
        }
        return kStFull;
    }
    prv_call_notice(c, nullptr, op - kqx_popup_op_live, channel, subtype, data, kqx_popup_req_invalid - 1);
    return kqx_ok;
}

// default_word of kqx_popup_req_invalid - 1 marks the calls whose result is ignored.
static uint32_t prv_call_notice(tQxPopupContext* c, const tQxPopupDescriptor* d, uint32_t op, uint32_t channel,
                                uint16_t subtype, const void* data, uint32_t default_word) {
    bool ignore = default_word == kqx_popup_req_invalid - 1;
    if (ignore) {
        default_word = 0;
    }
    if (c == nullptr) {
        QX_CHECK_AT(d != nullptr, kQxSource, 380);
        for (tQxPopupContext* q : s_mgr.queue) {
            if (q != nullptr && q->descriptor == d) {
                c = q;
                break;
            }
        }
    } else {
        d = c->descriptor;
    }
    if (c != nullptr) {
        op += kqx_popup_op_live;
    }
    uint32_t saved = s_mgr.default_word;
    s_mgr.default_word = default_word;
    uint32_t word = default_word;
    if (d->notice != nullptr) {
        uint32_t r = d->notice(op, c, channel, subtype, data);
        word = r >= kqx_popup_req_no_change ? (default_word | (r & 0xFFFFu)) : r;
    }
    s_mgr.default_word = saved;
    if (ignore) {
        return 0;
    }
    QX_CHECK_AT(word < kqx_popup_req_invalid, kQxSource, 400);
    if (word == 0) {
        return 0;
    }
    if (c != nullptr) {
        if ((word & (kqx_popup_req_front | kqx_popup_req_front_or_discard)) ==
            (kqx_popup_req_front | kqx_popup_req_front_or_discard)) {
            word &= ~(kqx_popup_req_front | kqx_popup_req_front_or_discard);
            word |= c == s_mgr.displayed ? kqx_popup_req_discard : kqx_popup_req_front;
        }
        if ((word & kqx_popup_req_priority_mask) != 0) {
            c->priority = static_cast<uint8_t>((word & kqx_popup_req_priority_mask) >> 12);
            word &= ~kqx_popup_req_priority_mask;
        }
        uint32_t before = c->word;
        c->word |= word;
        if (c->word != before) {
            s_mgr.state |= kqx_popupmgr_requests;
            prv_event(7, d, c->priority, word);
        }
        return 0;
    }
    if ((word & 0x2FF0000u) == 0) {
        return 0;
    }
    uint8_t priority = static_cast<uint8_t>((word & kqx_popup_req_priority_mask) >> 12);
    if (priority == 0) {
        if (channel == 21 && subtype == 1 && data != nullptr) {
            priority = static_cast<const tQxPopupShowRecord*>(data)->priority;
        } else {
            priority = d->priority;
        }
    }
    prv_event(6, d, priority, word);
    return prv_add_queue(d, op + kqx_popup_op_inserted, channel, subtype, data, priority,
                         (word & kqx_popup_req_front) != 0,
                         (word & kqx_popup_req_hold) != 0 && (word & kqx_popup_req_release_hold) == 0);
}

static void prv_discard(tQxPopupContext* c) {
    int slot = prv_slot_of(c);
    QX_CHECK_AT(slot >= 0, kQxSource, 450);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Discarding popup \"%s\".", prv_name(c));
    prv_call_notice(c, nullptr, kqx_popup_op_discard - kqx_popup_op_live, 0, 0,
                    reinterpret_cast<const void*>(uintptr_t{c->word}), kqx_popup_req_invalid - 1);
    if ((c->word & kqx_popup_st_view_loaded) != 0) {
        c->word &= ~kqx_popup_st_view_loaded;
        s_mgr.state |= kqx_popupmgr_views_work;
    }
    if (c == s_mgr.displayed) {
        prv_hide_displayed();
    }
    bool releasing = false;
    if ((c->word & kqx_popup_st_focus) != 0) {
        if (prv_focus_before(static_cast<size_t>(slot))) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: NOT Clearing Popup suppression as %s is focus suppressed.", "DiscardPopup",
                           prv_name(c));
        } else {
            releasing = true;
        }
    }
    for (size_t i = static_cast<size_t>(slot); i + 1 < kQxPopupQueueSize; ++i) {
        s_mgr.queue[i] = s_mgr.queue[i + 1];
    }
    s_mgr.queue[kQxPopupQueueSize - 1] = nullptr;
    if (releasing) {
        bool stopped = false;
        for (size_t i = static_cast<size_t>(slot); i < kQxPopupQueueSize && s_mgr.queue[i] != nullptr; ++i) {
            tQxPopupContext* q = s_mgr.queue[i];
            if ((q->word & kqx_popup_st_focus) != 0) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: NOT Clearing Popup suppression as on %s discard as %s still active.",
                               "DiscardPopup", prv_name(c), prv_name(q));
                stopped = true;
                break;
            }
            prv_release_suppression(q);
        }
        if (!stopped) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Clearing Popup suppression as %s is discarding.", "DiscardPopup", prv_name(c));
            s_mgr.state &= ~kqx_popupmgr_popup_focus;
        }
    }
    if (c == s_mgr.preloaded) {
        c->word = kqx_popup_st_preloaded;
        c->deadline = 0;
        c->secondary_deadline = 0;
        std::memset(c->state, 0, sizeof(c->state));
    } else {
        prv_clear_context(c);
    }
    if (s_mgr.queue[0] == nullptr) {
        prv_disarm();
    }
}

static void prv_move_to(tQxPopupContext* c, size_t from, size_t target) {
    for (size_t i = from; i > target; --i) {
        s_mgr.queue[i] = s_mgr.queue[i - 1];
    }
    s_mgr.queue[target] = c;
    // A new order may change which popup is displayed.
    s_mgr.state |= kqx_popupmgr_views_work;
    if ((c->word & kqx_popup_st_suppressed) != 0 && !prv_focus_before(target)) {
        prv_release_suppression(c);
    }
}

// Takes a context out of the running when it becomes held.
static bool prv_become_held(tQxPopupContext* c, bool was_held, size_t slot) {
    if (was_held) {
        return false;
    }
    if ((c->word & kqx_popup_st_view_loaded) != 0) {
        s_mgr.state |= kqx_popupmgr_views_work;
    }
    if (c->deadline != 0 && prv_due(c->deadline, prv_now())) {
        c->deadline = 0;
        (void)slot;
        return true;
    }
    prv_freeze_deadline(c);
    return false;
}

void Qxgui_PopupMgr_ProcessRequests() {
    s_mgr.state |= kqx_popupmgr_busy;
    if ((s_mgr.state & kqx_popupmgr_requests) != 0) {
        s_mgr.state &= ~kqx_popupmgr_requests;
        size_t i = 0;
        while (i < kQxPopupQueueSize) {
            if (s_mgr.pending != nullptr) {
                prv_place_pending();
                i = 0;
                continue;
            }
            tQxPopupContext* c = s_mgr.queue[i];
            if (c == nullptr) {
                break;
            }
            if ((c->word & kqx_popup_req_all) == 0) {
                ++i;
                continue;
            }
            if ((c->word & kqx_popup_req_discard) != 0) {
                prv_discard(c);
                continue;
            }
            if ((c->word & kqx_popup_req_focus) != 0) {
                c->word &= ~kqx_popup_req_focus;
                if ((c->word & kqx_popup_st_focus) == 0) {
                    c->word |= kqx_popup_st_focus;
                    std::array<tQxPopupContext*, kQxPopupQueueSize> expired{};
                    size_t n_expired = 0;
                    for (size_t j = i + 1; j < kQxPopupQueueSize && s_mgr.queue[j] != nullptr; ++j) {
                        tQxPopupContext* q = s_mgr.queue[j];
                        if ((q->word & kqx_popup_st_focus) != 0) {
                            break;
                        }
                        bool was_held = prv_held(q);
                        q->word |= kqx_popup_st_suppressed;
                        if (prv_become_held(q, was_held, j)) {
                            expired[n_expired++] = q;
                        }
                    }
                    for (size_t k = 0; k < n_expired; ++k) {
                        prv_discard(expired[k]);
                    }
                    if ((s_mgr.state & kqx_popupmgr_popup_focus) == 0) {
                        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Setting Popup suppression as %s is taking focus.", "SetPopupFocus",
                                       prv_name(c));
                        s_mgr.state |= kqx_popupmgr_popup_focus;
                    }
                }
            } else if ((c->word & kqx_popup_req_release_focus) != 0) {
                c->word &= ~kqx_popup_req_release_focus;
                if ((c->word & kqx_popup_st_focus) != 0) {
                    c->word &= ~kqx_popup_st_focus;
                    if (prv_focus_before(i)) {
                        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: NOT Clearing Popup suppression as on %s release of focus as it is focus "
                                       "suppressed.",
                                       "ClearPopupFocus", prv_name(c));
                    } else {
                        bool met = false;
                        for (size_t j = i + 1; j < kQxPopupQueueSize && s_mgr.queue[j] != nullptr; ++j) {
                            if ((s_mgr.queue[j]->word & kqx_popup_st_focus) != 0) {
                                met = true;
                                break;
                            }
                            prv_release_suppression(s_mgr.queue[j]);
                        }
                        if (met) {
                            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: NOT Clearing Popup suppression as on %s release of focus as another "
                                           "popup still has focus.",
                                           "ClearPopupFocus", prv_name(c));
                        } else {
                            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Clearing Popup suppression as %s released focus.", "ClearPopupFocus",
                                           prv_name(c));
                            s_mgr.state &= ~kqx_popupmgr_popup_focus;
                        }
                    }
                }
            }
            bool restart = false;
            auto resort = [&](bool by_default_priority_above_1) {
                size_t target = i;
                if (by_default_priority_above_1) {
                    tQxPopupContext* first = nullptr;
                    for (tQxPopupContext* q : s_mgr.queue) {
                        if (q != nullptr && !prv_held(q)) {
                            first = q;
                            break;
                        }
                    }
                    if (first != nullptr && first != c && first->priority <= 1) {
                        return;
                    }
                    for (size_t j = 0; j < i; ++j) {
                        if (s_mgr.queue[j]->descriptor->priority > 1) {
                            target = j;
                            break;
                        }
                    }
                } else {
                    for (size_t j = 0; j < i; ++j) {
                        if (s_mgr.queue[j]->descriptor->priority >= c->descriptor->priority) {
                            target = j;
                            break;
                        }
                    }
                }
                if (target < i) {
                    prv_move_to(c, i, target);
                    restart = true;
                }
            };
            if ((c->word & kqx_popup_req_resort_reload) != 0) {
                c->word &= ~0xFF0000u;
                c->word |= kqx_popup_req_replace_over;
                resort(false);
            } else if ((c->word & kqx_popup_req_front) != 0) {
                c->word &= ~kqx_popup_req_front;
                resort(true);
            } else if ((c->word & kqx_popup_req_resort) != 0) {
                c->word &= ~kqx_popup_req_resort;
                resort(false);
            }
            if ((c->word & kqx_popup_req_hold) != 0) {
                bool release = (c->word & kqx_popup_req_release_hold) != 0;
                c->word &= ~(kqx_popup_req_hold | kqx_popup_req_release_hold);
                if (release) {
                    bool was_held = prv_held(c);
                    c->word &= ~kqx_popup_st_deferred;
                    if (was_held && !prv_held(c)) {
                        if (c->deadline != 0) {
                            c->deadline = prv_nonzero(prv_now() + c->deadline);
                            prv_arm(c->deadline);
                        }
                        s_mgr.state |= kqx_popupmgr_views_work;
                    }
                } else {
                    bool was_held = prv_held(c);
                    c->word |= kqx_popup_st_deferred;
                    if (prv_become_held(c, was_held, i)) {
                        prv_discard(c);
                        continue;
                    }
                }
            }
            if (prv_held(c)) {
                c->word &= ~kqx_popup_req_all;
            } else if ((c->word & (kqx_popup_req_refresh | kqx_popup_req_replace_over | kqx_popup_req_replace_under |
                                   kqx_popup_req_signal)) != 0) {
                s_mgr.state |= kqx_popupmgr_views_work;
            }
            if (restart) {
                i = 0;
                continue;
            }
            // Bits without a rule for a live popup (16, 24 alone) are dropped; the view bits wait for the view pass.
            c->word &= ~(kqx_popup_req_insert | kqx_popup_req_front_or_discard | kqx_popup_req_priority_mask);
            ++i;
        }
    }
    if ((s_mgr.state & kqx_popupmgr_views_work) != 0) {
        if ((s_mgr.state & kqx_popupmgr_display_on) == 0 || s_mgr.window <= 0 || true) {
            // Views are not drawn by the manager yet, so the pass runs at once.
            prv_update_views();
        }
    }
    prv_place_pending();
    s_mgr.state &= ~kqx_popupmgr_busy;
}

// ---- lifecycle ----

bool Qxgui_PopupMgr_IsInitialised() { return prv_initialised(); }

eQxStatus Qxgui_PopupMgr_Init(tQxGuiAppContext* app) {
    QX_CHECK_AT(!prv_initialised() && app != nullptr && app->glue != nullptr, kQxSource, 700);
    s_mgr = tPopupMgr{};
    s_pool = {};
    s_mgr.glue = app->glue;
    s_mgr.app = app;
    s_mgr.owner = std::this_thread::get_id();
    s_mgr.state = kqx_popupmgr_display_on;
    s_mgr.default_word = kqx_popup_req_invalid;
    QX_CHECK_AT(Qx_Vos_TimerCreate(&s_mgr.timer, appCommon_GetQueue(app), kQxPopupWakeSubtype) == kqx_ok, kQxSource,
                708);
    s_mgr.window = appCommon_GetWindow(app);
    QX_CHECK_AT(s_mgr.window > 0, kQxSource, 710);
    Qxgui_Popups_CheckCatalogue();
    QX_CHECK_AT(Qxgui_Popups_Init(app) == kqx_ok, kQxSource, 712);
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_Deinit(tQxGuiAppContext* app) {
    QX_CHECK_AT(prv_initialised(), kQxSource, 717);
    prv_enter(718);
    s_mgr.enable_count = 0;
    for (size_t i = kQxPopupQueueSize; i-- > 0;) {
        if (s_mgr.queue[i] != nullptr) {
            s_mgr.queue[i]->word |= kqx_popup_st_closing;
            prv_discard(s_mgr.queue[i]);
        }
    }
    Qxgui_Popups_Deinit(app);
    Qx_Vos_TimerDelete(s_mgr.timer);
    s_mgr = tPopupMgr{};
    s_pool = {};
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_Enable(tQxGuiAppContext* app, PELUview* base_view) {
    if (base_view == nullptr) {
        return kqx_ok;
    }
    if (!prv_initialised()) {
        return kStNotInit;
    }
    prv_assert_owner(745);
    if (s_mgr.enable_count++ > 0) {
        return kqx_ok;
    }
    prv_enter(749);
    s_mgr.state &= ~(kqx_popupmgr_views_above | kqx_popupmgr_base_hidden);
    if (app != nullptr && app->glue != nullptr) {
        s_mgr.glue = app->glue;
    }
    s_mgr.base_view = base_view;
    prv_update_views();
    prv_leave(756);
    return kqx_ok;
}

// ---- requests from the system ----

eQxStatus Qxgui_PopupMgr_Show(const tQxPopupDescriptor* popup, uint32_t channel, uint16_t subtype, const void* data) {
    if (!prv_initialised()) {
        return kStNotInit;
    }
    if (popup == nullptr) {
        return kStNullOrEmpty;
    }
    prv_assert_owner(768);
    prv_event(8, popup, popup->priority, channel);
    uint32_t default_word = (s_mgr.state & kqx_popupmgr_relax) != 0 ? kqx_popup_req_hold : kqx_popup_req_refresh;
    uint32_t was_in_show = s_mgr.state & kqx_popupmgr_in_show;
    s_mgr.state |= kqx_popupmgr_in_show;
    uint32_t rc = prv_call_notice(nullptr, popup, kqx_popup_op_show, channel, subtype, data, default_word);
    s_mgr.state = (s_mgr.state & ~kqx_popupmgr_in_show) | was_in_show;
    if ((s_mgr.state & kqx_popupmgr_busy) == 0) {
        if (s_mgr.pending != nullptr) {
            s_mgr.state |= kqx_popupmgr_requests;
        }
        prv_signal_owner();
    }
    return static_cast<eQxStatus>(rc);
}

eQxStatus Qxgui_PopupMgr_ShowById(uint8_t popup_id, uint8_t show) {
    if (!prv_initialised()) {
        return kStNotInit;
    }
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    if (d == nullptr) {
        return kStUnknownId;
    }
    prv_enter(790);
    eQxStatus rc = kqx_ok;
    int slot = -1;
    for (size_t i = 0; i < kQxPopupQueueSize; ++i) {
        if (s_mgr.queue[i] != nullptr && s_mgr.queue[i]->descriptor == d) {
            slot = static_cast<int>(i);
        }
    }
    if (show != 0) {
        if (slot >= 0) {
            rc = kStNothing;
        } else {
            rc = prv_add_queue(d, kqx_popup_op_inserted_by_id, 0, popup_id, nullptr, d->priority, false,
                               (s_mgr.state & kqx_popupmgr_relax) != 0);
        }
    } else if (slot >= 0) {
        prv_discard(s_mgr.queue[static_cast<size_t>(slot)]);
    } else {
        rc = kStNothing;
    }
    prv_leave(810);
    return rc;
}

eQxStatus Qxgui_PopupMgr_ShowQueueEntry(uint8_t slot, uint32_t channel, uint16_t subtype, const void* data) {
    if (slot >= kQxPopupQueueSize || s_mgr.queue[slot] == nullptr) {
        return kStNullOrEmpty;
    }
    return Qxgui_PopupMgr_Show(s_mgr.queue[slot]->descriptor, channel, subtype, data);
}

eQxStatus Qxgui_PopupMgr_ClearQueue() {
    if (!prv_initialised()) {
        return kStNotInit;
    }
    prv_enter(825);
    bool any = false;
    while (s_mgr.queue[0] != nullptr || s_mgr.pending != nullptr) {
        prv_place_pending();
        prv_discard(s_mgr.queue[0]);
        any = true;
    }
    prv_leave(832);
    return any ? kqx_ok : kStNothing;
}

eQxStatus Qxgui_PopupMgr_DiscardByDescriptor(const tQxPopupDescriptor* popup) {
    for (tQxPopupContext* c : s_mgr.queue) {
        if (c != nullptr && c->descriptor == popup) {
            return Qxgui_PopupMgr_RequestDiscard(c);
        }
    }
    return kStNotQueued;
}

static void prv_deadline_pass() {
    s_mgr.armed_deadline = 0;
    uint32_t now = prv_now();
    size_t i = 0;
    while (i < kQxPopupQueueSize && s_mgr.queue[i] != nullptr) {
        if (s_mgr.pending != nullptr) {
            prv_place_pending();
            i = 0;
            continue;
        }
        tQxPopupContext* c = s_mgr.queue[i];
        if (!prv_held(c) && prv_due(c->deadline, now)) {
            c->deadline = 0;
            c->word |= kqx_popup_st_closing;
            prv_discard(c);
            continue;
        }
        if (prv_due(c->secondary_deadline, now)) {
            c->secondary_deadline = 0;
            if ((c->word & kqx_popup_st_view_loaded) != 0) {
                prv_call_notice(c, nullptr, kqx_popup_op_secondary_deadline - kqx_popup_op_live, 0, 0, nullptr,
                                kqx_popup_req_signal);
            }
        }
        ++i;
    }
    uint32_t earliest = 0;
    for (tQxPopupContext* c : s_mgr.queue) {
        if (c == nullptr) {
            break;
        }
        for (uint32_t t : {prv_held(c) ? 0u : c->deadline, c->secondary_deadline}) {
            if (t != 0 && (earliest == 0 || static_cast<int32_t>(t - earliest) < 0)) {
                earliest = t;
            }
        }
    }
    if (earliest != 0) {
        prv_arm(earliest);
    }
}

eQxStatus Qxgui_PopupMgr_HandleMessage(uint32_t type, uint16_t subtype, const void* payload) {
    prv_assert_owner(880);
    if (type == kqx_msg_timer && subtype == kQxPopupWakeSubtype) {
        prv_enter(882);
        prv_deadline_pass();
        prv_leave(884);
        return kStWakeTimer;
    }
    return Qxgui_Popups_RouteSystemMessage(type, subtype, payload);
}

void Qxgui_PopupMgr_HandleSignal() {
    if (!prv_initialised() || (s_mgr.state & kqx_popupmgr_signalled) == 0) {
        return;
    }
    prv_assert_owner(893);
    QX_CHECK_AT((s_mgr.state & kqx_popupmgr_busy) == 0, kQxSource, 894);
    s_mgr.state |= kqx_popupmgr_busy;
    s_mgr.state &= ~kqx_popupmgr_signalled;
    prv_place_pending();
    Qxgui_PopupMgr_ProcessRequests();
}

static bool prv_urgent_leads() { return Qxgui_PopupMgr_IsFrontUrgent(); }

static eQxStatus prv_trigger_shortcut(uint8_t index, uint64_t value) {
    const tQxPopupDescriptor* call = Qxgui_Popups_GetDescriptor(kqx_popup_call);
    if (Qxgui_PopupMgr_GetQueueIndex(call) != 255) {
        tQxPopupShowRecord record{};
        record.data = reinterpret_cast<const void*>(uintptr_t{index});
        record.result = 3;
        (void)Qxgui_PopupMgr_Show(call, 21, 3, &record);
        return kqx_ok;
    }
    const tQxPopupDescriptor* d = Qxgui_Popups_TriggerShortcut(index);
    if (d == nullptr) {
        if ((s_mgr.state & kqx_popupmgr_locked) == 0 && !prv_urgent_leads()) {
            const tQxPopupDescriptor* keep = Qxgui_Popups_GetDescriptor(kqx_popup_app_close_confirm);
            size_t i = 0;
            while (i < kQxPopupQueueSize && s_mgr.queue[i] != nullptr) {
                if (s_mgr.queue[i]->descriptor == keep) {
                    ++i;
                } else {
                    prv_discard(s_mgr.queue[i]);
                }
            }
        }
        return kStUnknownId;
    }
    const tQxPopupDescriptor* va = Qxgui_Popups_GetDescriptor(kqx_popup_voice_assistant);
    const tQxPopupDescriptor* halvon = Qxgui_Popups_GetDescriptor(kqx_popup_halvon_assistant);
    if (d == va || d == halvon) {
        const tQxPopupDescriptor* dictation = Qxgui_Popups_GetDescriptor(kqx_popup_dictation);
        if (Qxgui_PopupMgr_GetQueueIndex(dictation) != 255) {
            (void)Qxgui_PopupMgr_Show(dictation, 126, 0, nullptr);
            return kqx_ok;
        }
        const tQxPopupDescriptor* corner = Qxgui_Popups_GetDescriptor(kqx_popup_corner_keys);
        uint8_t at = 0;
        while ((at = Qxgui_PopupMgr_GetQueueIndex(corner)) != 255) {
            prv_discard(s_mgr.queue[at]);
        }
    }
    prv_event(9, d, d->priority, value);
    uint8_t slot = Qxgui_PopupMgr_GetQueueIndex(d);
    bool urgent = prv_urgent_leads();
    uint32_t default_word = 0;
    if (slot == 255) {
        default_word = urgent ? 0 : kqx_popup_req_front;
    } else if (!urgent) {
        tQxPopupContext* c = s_mgr.queue[slot];
        if (c == s_mgr.displayed) {
            default_word = (d == va || d == halvon) ? 0 : kqx_popup_req_discard;
        } else if ((c->word & kqx_popup_st_deferred) != 0) {
            default_word = 0x6100000u;
        } else if (d == va) {
            return kqx_ok;
        } else {
            default_word = kqx_popup_req_front;
        }
    }
    if ((s_mgr.state & kqx_popupmgr_relax) != 0) {
        default_word = kqx_popup_req_hold;
    }
    (void)prv_call_notice(nullptr, d, kqx_popup_op_shortcut, 0, index, reinterpret_cast<const void*>(value),
                          default_word);
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_TriggerShortcut(uint8_t index, uint64_t value) {
    if (!prv_initialised()) {
        return kStNotInit;
    }
    prv_enter(905);
    eQxStatus rc = prv_trigger_shortcut(index, value);
    prv_leave(908);
    return rc;
}

eQxStatus Qxgui_PopupMgr_Preload(uint8_t popup_id) {
    if (!prv_initialised()) {
        return kStNotInit;
    }
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    if (d == nullptr) {
        return kStUnknownId;
    }
    if (s_mgr.preloaded != nullptr) {
        return kStNothing;
    }
    prv_enter(925);
    tQxPopupContext* c = prv_alloc();
    c->descriptor = d;
    c->word = kqx_popup_st_preloaded;
    s_mgr.preloaded = c;
    s_mgr.setup = c;
    prv_call_notice(c, nullptr, kqx_popup_op_preload - kqx_popup_op_live, 0, 0,
                    reinterpret_cast<const void*>(uintptr_t{c->word}), kqx_popup_req_invalid - 1);
    s_mgr.setup = nullptr;
    prv_leave(934);
    return kqx_ok;
}

void Qxgui_PopupMgr_Process() {
    if (!prv_initialised() || s_mgr.enable_count == 0) {
        return;
    }
    prv_assert_owner(941);
    if ((s_mgr.state & kqx_popupmgr_busy) == 0) {
        Qxgui_PopupMgr_ProcessRequests();
    }
    s_mgr.state |= kqx_popupmgr_busy;
    if ((s_mgr.state & kqx_popupmgr_views_work) != 0) {
        prv_update_views();
    }
    if (s_mgr.displayed != nullptr) {
        s_mgr.state |= kqx_popupmgr_views_above | kqx_popupmgr_base_hidden;
    } else {
        s_mgr.state &= ~(kqx_popupmgr_views_above | kqx_popupmgr_base_hidden);
    }
    s_mgr.state &= ~kqx_popupmgr_busy;
}

// ---- requests from popups ----

eQxStatus Qxgui_PopupMgr_Request(tQxPopupContext* context, uint32_t bits) {
    if (context == nullptr) {
        return kStNullOrEmpty;
    }
    Qxgui_PopupMgr_CheckPopup(context);
    if ((bits & kqx_popup_req_priority_mask) != 0) {
        context->priority = static_cast<uint8_t>((bits & kqx_popup_req_priority_mask) >> 12);
        bits &= ~kqx_popup_req_priority_mask;
    }
    uint32_t before = context->word;
    context->word |= bits;
    if (context->word != before) {
        s_mgr.state |= kqx_popupmgr_requests;
        prv_event(7, context->descriptor, context->priority, bits);
        prv_signal_owner();
    }
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_SetRequest(tQxPopupContext* context, uint32_t bits) {
    QX_CHECK_AT((bits & ~kqx_popup_req_all) == 0, kQxSource, 980);
    if (bits == 0) {
        return kqx_ok;
    }
    return Qxgui_PopupMgr_Request(context, bits);
}

eQxStatus Qxgui_PopupMgr_RequestDiscard(tQxPopupContext* context) {
    return Qxgui_PopupMgr_Request(context, kqx_popup_req_discard);
}

eQxStatus Qxgui_PopupMgr_RequestFocus(tQxPopupContext* context, uint32_t secondary_ms, uint8_t priority, uint8_t take) {
    if (context == nullptr) {
        return kStNullOrEmpty;
    }
    Qxgui_PopupMgr_CheckPopup(context);
    uint32_t bits = 0;
    if (take != 0) {
        context->word &= ~kqx_popup_req_release_focus;
        bits = kqx_popup_req_focus;
    } else {
        context->word &= ~kqx_popup_req_focus;
        bits = kqx_popup_req_release_focus;
    }
    if (priority != 255 && priority != context->priority) {
        QX_CHECK_AT(priority <= 15, kQxSource, 1003);
        bits |= static_cast<uint32_t>(priority) << 12;
    }
    if (secondary_ms != 0) {
        Qxgui_PopupMgr_SetSecondaryTimeout(context, secondary_ms);
    }
    return Qxgui_PopupMgr_Request(context, bits);
}

uint32_t Qxgui_PopupMgr_MakeRequest(uint32_t flags, uint8_t priority) {
    QX_CHECK_AT(priority <= 15, kQxSource, 1012);
    return (flags & ~kqx_popup_req_priority_mask) | (static_cast<uint32_t>(priority) << 12);
}

eQxStatus Qxgui_PopupMgr_SetTimeout(tQxPopupContext* context, uint32_t ms) {
    if (context == nullptr) {
        return kStNullOrEmpty;
    }
    Qxgui_PopupMgr_CheckPopup(context);
    if (ms == 0) {
        context->deadline = 0;
    } else if (prv_held(context)) {
        context->deadline = ms;
    } else {
        context->deadline = prv_nonzero(prv_now() + ms);
        prv_arm(context->deadline);
    }
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_SetSecondaryTimeout(tQxPopupContext* context, uint32_t ms) {
    if (context == nullptr) {
        return kStNullOrEmpty;
    }
    Qxgui_PopupMgr_CheckPopup(context);
    if (ms == 0) {
        context->secondary_deadline = 0;
    } else {
        context->secondary_deadline = prv_nonzero(prv_now() + ms);
        prv_arm(context->secondary_deadline);
    }
    return kqx_ok;
}

uint32_t Qxgui_PopupMgr_GetTimeoutRemaining(const tQxPopupContext* context) {
    if (context == nullptr || context->deadline == 0) {
        return 0;
    }
    if (prv_held(context)) {
        return context->deadline;
    }
    uint32_t now = prv_now();
    if (prv_due(context->deadline, now)) {
        return static_cast<int32_t>(context->deadline - now) == 0 ? 1 : 0;
    }
    return context->deadline - now;
}

uint8_t Qxgui_PopupMgr_GetPriority(const tQxPopupContext* context) {
    return context == nullptr ? 255 : context->priority;
}

bool Qxgui_PopupMgr_HasRequestFlags(const tQxPopupContext* context, uint32_t bits) {
    return context != nullptr && (context->word & bits) != 0;
}

void* Qxgui_PopupMgr_GetPrivateData(tQxPopupContext* context) { return context; }

tQxPopupContext* Qxgui_PopupMgr_CheckPopup(tQxPopupContext* context) {
    QX_CHECK_AT(prv_is_live(context), kQxSource, 1068);
    return context;
}

bool Qxgui_PopupMgr_IsPopupValid(const void* pointer) {
    if (pointer == nullptr) {
        return false;
    }
    QX_CHECK_AT(prv_is_live(static_cast<const tQxPopupContext*>(pointer)), kQxSource, 1075);
    return true;
}

const tQxPopupDescriptor* Qxgui_PopupMgr_GetDescriptor(const tQxPopupContext* context) {
    return context == nullptr ? nullptr : context->descriptor;
}

int32_t Qxgui_PopupMgr_GetWindow(const tQxPopupContext* context) { return context == nullptr ? 0 : s_mgr.window; }
void* Qxgui_PopupMgr_GetGlueContext() { return s_mgr.glue; }
uint32_t Qxgui_PopupMgr_GetLastResult() { return s_mgr.glue == nullptr ? s_default_outside : s_mgr.default_word; }

// ---- queries ----

eQxStatus Qxgui_PopupMgr_GetQueueEntry(uint8_t slot, const tQxPopupDescriptor** descriptor, uint16_t* word,
                                       uint8_t* priority) {
    if (!prv_initialised()) {
        return kStNotInit;
    }
    if (slot >= kQxPopupQueueSize || s_mgr.queue[slot] == nullptr) {
        return kStNothing;
    }
    const tQxPopupContext* c = s_mgr.queue[slot];
    if (descriptor != nullptr) {
        *descriptor = c->descriptor;
    }
    if (word != nullptr) {
        *word = static_cast<uint16_t>(c->word & 0xFFFFu);
    }
    if (priority != nullptr) {
        *priority = c->priority;
    }
    return kqx_ok;
}

uint32_t Qxgui_PopupMgr_GetQueueWord(uint8_t slot) {
    return slot < kQxPopupQueueSize && s_mgr.queue[slot] != nullptr ? s_mgr.queue[slot]->word : 0;
}

uint8_t Qxgui_PopupMgr_GetQueueIndex(const tQxPopupDescriptor* popup) {
    if (popup == nullptr) {
        return 255;
    }
    for (size_t i = 0; i < kQxPopupQueueSize; ++i) {
        if (s_mgr.queue[i] != nullptr && s_mgr.queue[i]->descriptor == popup) {
            return static_cast<uint8_t>(i);
        }
    }
    return 255;
}

uint32_t Qxgui_PopupMgr_GetFlagsByDescriptor(const tQxPopupDescriptor* popup) {
    for (const tQxPopupContext& c : s_pool) {
        if (popup != nullptr && c.descriptor == popup) {
            return c.word;
        }
    }
    return 0;
}

bool Qxgui_PopupMgr_HasQueuedPopups() { return s_mgr.queue[0] != nullptr; }

bool Qxgui_PopupMgr_IsFrontUrgent() {
    for (tQxPopupContext* c : s_mgr.queue) {
        if (c != nullptr && !prv_held(c)) {
            return c->priority <= 1;
        }
    }
    return false;
}

void Qxgui_PopupMgr_DumpViews(bool error_level) {
    uint32_t level = error_level ? kQxDebugLogLevel_Error : kQxDebugLogLevel_Debug;
    if (s_mgr.base_view == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Popup Manager not enabled");
        return;
    }
    Qx_DebugLog(level, "Views loaded in Popup Manager context from the top:");
    Qx_DebugLog(level, "  Popup: \"%s\", Type: %s, Path: %s Svgml: 0x%x", "none", "base_svgml", "unknown",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(s_mgr.base_view)));
}

// ---- state word and suppression ----

static bool prv_suppressed(uint32_t s) {
    bool exercise = (s & kqx_popupmgr_exercise) != 0 &&
                    (s & (kqx_popupmgr_supp_exercise | kqx_popupmgr_exercise_dnd)) != 0;
    bool sleep = (s & kqx_popupmgr_sleep_detected) != 0 && (s & kqx_popupmgr_supp_sleep) != 0;
    return (s & (kqx_popupmgr_notif_disabled | kqx_popupmgr_dnd | kqx_popupmgr_sleep_mode)) != 0 || exercise || sleep;
}

eQxStatus Qxgui_PopupMgr_SetStateFlags(uint32_t change, uint32_t default_word) {
    if (!prv_initialised()) {
        return kStNotInit;
    }
    prv_assert_owner(1160);
    uint32_t bits = change & 0x37FFFEu;
    bool clear = (change & 1u) != 0;
    if (clear ? (s_mgr.state & bits) == 0 : (s_mgr.state & bits) == bits) {
        return kStNothing;
    }
    QX_CHECK_AT((s_mgr.state & kqx_popupmgr_busy) == 0, kQxSource, 1166);
    if (clear) {
        s_mgr.state &= ~bits;
    } else {
        s_mgr.state |= bits;
    }
    uint32_t supp_change = 0;
    if ((change & 0x80000u) != 0) {
        bool was = (s_mgr.state & kqx_popupmgr_notif_suppressed) != 0;
        bool now = prv_suppressed(s_mgr.state);
        if (now != was) {
            supp_change = now ? 0x200u : 0x201u;
            s_mgr.state = now ? (s_mgr.state | kqx_popupmgr_notif_suppressed)
                              : (s_mgr.state & ~kqx_popupmgr_notif_suppressed);
        }
    }
    prv_enter(1182);
    for (size_t i = 0; i < kQxPopupQueueSize && s_mgr.queue[i] != nullptr; ++i) {
        tQxPopupContext* c = s_mgr.queue[i];
        if (change <= 0x83FFFu) {
            prv_call_notice(c, nullptr, kqx_popup_op_state_changed - kqx_popup_op_live, 0, 0,
                            reinterpret_cast<const void*>(uintptr_t{change}), default_word);
        }
        if (supp_change != 0 && s_mgr.queue[i] == c) {
            prv_call_notice(c, nullptr, kqx_popup_op_state_changed - kqx_popup_op_live, 0, 0,
                            reinterpret_cast<const void*>(uintptr_t{supp_change}), 0);
        }
    }
    if ((change & 0x2u) != 0) {
        if (clear) {
            prv_hide_displayed();
            if (s_mgr.displayed == nullptr && s_mgr.queue[0] != nullptr) {
                s_mgr.state |= kqx_popupmgr_views_work;
            }
        } else {
            if (s_mgr.displayed == nullptr) {
                s_mgr.state |= kqx_popupmgr_views_work;
            }
            prv_signal_shown();
        }
    }
    prv_leave(1205);
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_SetDisplayOn(bool on) {
    if (on) {
        (void)Qxgui_PopupMgr_SetStateFlags(0x401u, 0);
        return Qxgui_PopupMgr_SetStateFlags(0x2u, 0);
    }
    return Qxgui_PopupMgr_SetStateFlags(0x3u, 0);
}

static eQxStatus prv_set(uint32_t word, bool on, uint32_t default_on = 0, uint32_t default_off = 0) {
    return Qxgui_PopupMgr_SetStateFlags(on ? word : word + 1, on ? default_on : default_off);
}

eQxStatus Qxgui_PopupMgr_SetLocked(bool on) { return prv_set(0x4u, on); }
eQxStatus Qxgui_PopupMgr_SetOffWrist(bool on) { return prv_set(0x8u, on); }
eQxStatus Qxgui_PopupMgr_SetChargerConnected(bool on) { return prv_set(0x10u, on); }
eQxStatus Qxgui_PopupMgr_SetChargerVoltageLow(bool on) { return prv_set(0x800u, on); }
eQxStatus Qxgui_PopupMgr_SetExerciseInProgress(bool on) { return prv_set(0x80020u, on); }
eQxStatus Qxgui_PopupMgr_SetRelaxInProgress(bool on) { return prv_set(0x80040u, on, 0x2000000u, 0x6000000u); }
eQxStatus Qxgui_PopupMgr_SetAppRunning(bool on) { return prv_set(0x80u, on); }
eQxStatus Qxgui_PopupMgr_SetSleepDetected(bool on) { return prv_set(0x80100u, on); }
eQxStatus Qxgui_PopupMgr_SetNotifDisabled(bool on) { return prv_set(0x84000u, on); }
eQxStatus Qxgui_PopupMgr_SetNotifSuppressedExercise(bool on) { return prv_set(0x88000u, on); }
eQxStatus Qxgui_PopupMgr_SetNotifSuppressedSleep(bool on) { return prv_set(0x90000u, on); }
eQxStatus Qxgui_PopupMgr_SetDndMode(bool on) { return prv_set(0xC0000u, on); }
eQxStatus Qxgui_PopupMgr_SetExerciseDnd(bool on) { return prv_set(0x180000u, on); }
eQxStatus Qxgui_PopupMgr_SetSleepMode(bool on) { return prv_set(0x280000u, on); }
eQxStatus Qxgui_PopupMgr_SetBatteryHot(bool on) { return prv_set(0x1000u, on); }
eQxStatus Qxgui_PopupMgr_SetBatteryCold(bool on) { return prv_set(0x2000u, on); }
eQxStatus Qxgui_PopupMgr_SetTouchTimeout() { return Qxgui_PopupMgr_SetStateFlags(0x400u, 0); }

static bool prv_bit(uint32_t b) { return (s_mgr.state & b) != 0; }
bool Qxgui_PopupMgr_IsDisplayOn() { return prv_bit(kqx_popupmgr_display_on); }
bool Qxgui_PopupMgr_IsLocked() { return prv_bit(kqx_popupmgr_locked); }
bool Qxgui_PopupMgr_IsOffWrist() { return prv_bit(kqx_popupmgr_off_wrist); }
bool Qxgui_PopupMgr_IsChargerConnected() { return prv_bit(kqx_popupmgr_charger); }
bool Qxgui_PopupMgr_IsExerciseInProgress() { return prv_bit(kqx_popupmgr_exercise); }
bool Qxgui_PopupMgr_IsRelaxInProgress() { return prv_bit(kqx_popupmgr_relax); }
bool Qxgui_PopupMgr_IsSleepDetected() { return prv_bit(kqx_popupmgr_sleep_detected); }
bool Qxgui_PopupMgr_AreNotificationsSuppressed() { return prv_bit(kqx_popupmgr_notif_suppressed); }
bool Qxgui_PopupMgr_IsChargerVoltageLow() { return prv_bit(kqx_popupmgr_charger_low); }
bool Qxgui_PopupMgr_IsBatteryHot() { return prv_bit(kqx_popupmgr_battery_hot); }
bool Qxgui_PopupMgr_IsBatteryCold() { return prv_bit(kqx_popupmgr_battery_cold); }
bool Qxgui_PopupMgr_IsPopupFocused() { return prv_bit(kqx_popupmgr_popup_focus); }
bool Qxgui_PopupMgr_IsSleepModeOn() { return prv_bit(kqx_popupmgr_sleep_mode); }
bool Qxgui_PopupMgr_IsPopupDisplayed() { return prv_bit(kqx_popupmgr_views_above); }
bool Qxgui_PopupMgr_IsBaseViewCovered() { return prv_bit(kqx_popupmgr_base_hidden); }
bool Qxgui_PopupMgr_IsDndActive() {
    if (prv_bit(kqx_popupmgr_dnd)) {
        return true;
    }
    return prv_bit(kqx_popupmgr_exercise_dnd) && prv_bit(kqx_popupmgr_exercise);
}
tQxPopupMgrState Qxgui_PopupMgr_GetState() {
    Qxgui_PopupMgr_DumpViews(false);
    return s_mgr.state;
}

// ---- debug requests: the switcher's side ----

void Qxgui_PopupMgr_DebugExecute(const tQxPopupMgrDebugRequest* request, tQxGuiAppContext* app, PELUview* base_view,
                                 tQxPopupMgrDebugReply* reply) {
    std::memset(reply, 0, sizeof(*reply));
    uint32_t op = request->op;
    uint8_t index = request->index;
    bool flag = request->flag != 0;
    eQxStatus rc = kqx_ok;
    switch (op) {
        case kqx_popupmgr_req_hide: rc = Qxgui_PopupMgr_ShowById(index, 0); break;
        case kqx_popupmgr_req_show: rc = Qxgui_PopupMgr_ShowById(index, 1); break;
        case kqx_popupmgr_req_shortcut: rc = Qxgui_PopupMgr_TriggerShortcut(index, request->value); break;
        case kqx_popupmgr_req_queue_entry: {
            const tQxPopupDescriptor* d = nullptr;
            uint16_t word = 0;
            uint8_t priority = 0;
            rc = Qxgui_PopupMgr_GetQueueEntry(index, &d, &word, &priority);
            reply->descriptor = reinterpret_cast<uintptr_t>(d);
            reply->word = word;
            reply->priority = priority;
            break;
        }
        case kqx_popupmgr_req_clear: rc = Qxgui_PopupMgr_ClearQueue(); break;
        case kqx_popupmgr_req_display: rc = Qxgui_PopupMgr_SetDisplayOn(flag); break;
        case kqx_popupmgr_req_lock: rc = Qxgui_PopupMgr_SetLocked(flag) == kStNotInit ? kStNotInit : kqx_ok; break;
        case kqx_popupmgr_req_off_wrist: rc = Qxgui_PopupMgr_SetOffWrist(flag); break;
        case kqx_popupmgr_req_charger_state:
            if (index < 4) {
                (void)Qxgui_Popups_SetChargerState(index, 1);
                rc = kqx_ok;
            } else {
                rc = kqx_invalid_param;
            }
            break;
        case kqx_popupmgr_req_exercise: rc = Qxgui_PopupMgr_SetExerciseInProgress(flag); break;
        case kqx_popupmgr_req_relax: rc = Qxgui_PopupMgr_SetRelaxInProgress(flag); break;
        case kqx_popupmgr_req_app_running: rc = Qxgui_PopupMgr_SetAppRunning(flag); break;
        case kqx_popupmgr_req_sleep_detected: rc = Qxgui_PopupMgr_SetSleepDetected(flag); break;
        case kqx_popupmgr_req_enable:
            if (!flag) {
                rc = kqx_ok;
            } else if (base_view == nullptr) {
                rc = kStNothing;
            } else {
                rc = Qxgui_PopupMgr_Enable(app, base_view);
            }
            break;
        case kqx_popupmgr_req_notif_disabled: rc = Qxgui_PopupMgr_SetNotifDisabled(flag); break;
        case kqx_popupmgr_req_notif_supp_exercise: rc = Qxgui_PopupMgr_SetNotifSuppressedExercise(flag); break;
        case kqx_popupmgr_req_notif_supp_sleep: rc = Qxgui_PopupMgr_SetNotifSuppressedSleep(flag); break;
        case kqx_popupmgr_req_touch_timeout: rc = Qxgui_PopupMgr_SetTouchTimeout(); break;
        case kqx_popupmgr_req_orla_mode_hold: rc = Qxgui_Popups_SetOrlaOnModeHold(flag); break;
        case kqx_popupmgr_req_state:
            reply->word = static_cast<uint16_t>(Qxgui_PopupMgr_GetState() & 0xFFFFu);
            rc = kqx_ok;
            break;
        case kqx_popupmgr_req_battery_hot: rc = Qxgui_PopupMgr_SetBatteryHot(flag); break;
        case kqx_popupmgr_req_battery_cold: rc = Qxgui_PopupMgr_SetBatteryCold(flag); break;
        default: rc = kStNothing; break;
    }
    reply->status = static_cast<uint32_t>(rc);
}

// Before the system application starts the manager (and in programs without
// one) the launcher's foreground application answers.
bool Qxgui_PopupMgr_IsAppRunning() {
    if (prv_initialised()) {
        return prv_bit(kqx_popupmgr_app_running);
    }
    return Qx_Gui_Launcher_GetForegroundAppIdNoLock() != QX_LAUNCHER_NO_APP;
}
