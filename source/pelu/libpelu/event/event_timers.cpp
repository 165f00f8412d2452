// Event timers on the host's one-shot glue timers.
#include "source/pelu/libpelu/event/event_timers.h"

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// A re-armed timer keeps its slot and pending glue timer up to this much later.
constexpr int64_t k_reuse_slack_ms = 5;

// A slot without a view still counts as taken while its glue timer is pending, so that it is not
// handed out before the callback has released it.
bool prv_active(const PELUeventTimer& t) { return t.view != nullptr || t.armed != 0; }

// Compares addresses only and never reads through `view`, so it can be asked about a view that no
// longer exists.
bool prv_in_list(PELUglueContext* ctx, PELUview* view) {
    for (PELUview* v = pelu_first_view(ctx); v != nullptr; v = v->next) {
        if (v == view) return true;
    }
    return false;
}

}  // namespace

// One timer exists per view, target and value; setting it again moves its due time. Only a timer
// due before all others gets a glue timer here, and event_timer_callback arms the rest in turn.
int32_t set_event_timer(PELUview* view, int32_t target, int64_t delay, uint64_t value) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return glueReportError(PELU_ERR_INVALID, "set_event_timer", __LINE__), PELU_ERR_INVALID;
    int32_t same = -1, free_slot = -1;
    int64_t earliest = 0;
    bool have_earliest = false;
    for (int32_t i = static_cast<int32_t>(PELU_EVENT_TIMERS) - 1; i >= 0; --i) {
        PELUeventTimer& t = ec->timers[i];
        if (t.view == view && t.target == target && t.value == value) same = i;
        if (!prv_active(t)) {
            free_slot = i;
        } else if (!have_earliest || t.due < earliest) {
            earliest = t.due;
            have_earliest = true;
        }
    }
    int64_t due = static_cast<int64_t>(glueGetTicks()) + delay;
    int32_t slot = same;
    // With a pending due time of 1000, a move to 1004 keeps the slot: the callback at 1000 finds
    // it not yet due and arms it for the rest. A move to 1010 takes a fresh slot.
    if (slot >= 0 && ec->timers[slot].armed != 0 && due > ec->timers[slot].due + k_reuse_slack_ms) {
        ec->timers[slot].view = nullptr;  // its pending glue timer will find nothing
        slot = -1;
    }
    if (slot < 0) {
        if (free_slot < 0) return glueReportError(PELU_ERR_BUSY, "set_event_timer", __LINE__), PELU_ERR_BUSY;
        slot = free_slot;
    }
    PELUeventTimer& t = ec->timers[slot];
    t.due = due;
    t.view = view;
    t.value = value;
    t.target = target;
    t.armed = 0;
    // An earlier slot will bring the callback round first, and that call arms whichever timer is
    // next.
    if (have_earliest && due >= earliest) return 0;
    int32_t status = glueTimerFunc(view->glue, static_cast<uint32_t>(delay < 0 ? 0 : delay), event_timer_callback,
                                   static_cast<uint32_t>(due));
    if (status != 0) return glueReportError(status, "set_event_timer", __LINE__), status;
    t.armed = 1;
    return 0;
}

int64_t aligned_event_timer_delay(int64_t time, int64_t delay, int64_t wall_ms) {
    constexpr int64_t k_minute = 60000, k_second = 1000, k_past = 5;
    // Aims just past the next wall-clock minute, however many minutes were asked for: at 5000 ms
    // into a minute the delay is 60000 - 5000 + 5 = 55005.
    if (delay >= k_minute) {
        int64_t into = wall_ms % k_minute;
        // The remainder of a negative time is negative in C++; this brings it back into range.
        if (into < 0) into += k_minute;
        return k_minute - into + k_past;
    }
    if (delay >= k_second) {
        int64_t into = time % k_second;
        if (into < 0) into += k_second;
        // With time 12345 and delay 1000 this gives 1000 - 345 + 5 = 660, so the timer falls at
        // 13005.
        return delay - into + k_past;
    }
    return delay;
}

int32_t set_aligned_event_timer(PELUview* view, int32_t element, uint32_t, int64_t time, int64_t delay) {
    // Other views get no timer, and that is reported as success.
    if (view == nullptr || !is_top_svgml_view(view)) return 0;
    return set_event_timer(view, element, aligned_event_timer_delay(time, delay, glueGetSystemTimeMs()), 0);
}

int32_t event_timer_callback(PELUglueContext* ctx, uint32_t tick, uint32_t due) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    int64_t now = tick;
    // The glue hands back the low 32 bits of the due time it was armed for.
    int64_t armed_due = (now & ~0xFFFFFFFFLL) | due;
    // A glue timer that fires early still serves its own slot: due 1000 but called at 998, `until`
    // is 1000.
    int64_t until = armed_due > now ? armed_due : now;
    for (PELUeventTimer& t : ec->timers) {
        if (!prv_active(t) || t.due > until) continue;
        PELUview* view = t.view;
        int32_t target = t.target;
        uint64_t value = t.value;
        // Released before the handler runs, which may set a timer again and reuse this slot.
        t.view = nullptr;
        t.armed = 0;
        if (view != nullptr && prv_in_list(ctx, view)) {
            call_event_handler(view, PELU_REF_SYSTEM, target, now, kpelu_ev_timer, PELU_WORD_UNDEFINED,
                               PELU_WORD_UNDEFINED, static_cast<int64_t>(value));
        }
    }
    PELUeventTimer* next = nullptr;
    // Searched only after the handlers have run, so timers they set are included. If the soonest
    // slot already has a glue timer pending, no second one is started.
    for (PELUeventTimer& t : ec->timers) {
        if (prv_active(t) && (next == nullptr || t.due < next->due)) next = &t;
    }
    if (next != nullptr && next->armed == 0) {
        int64_t delay = next->due - until;
        if (glueTimerFunc(ctx, static_cast<uint32_t>(delay > 0 ? delay : 0), event_timer_callback,
                          static_cast<uint32_t>(next->due)) == 0) {
            next->armed = 1;
        }
    }
    // Left only when the enter call returned 1.
    if (entered == 1) pelu_event_leave_actions(ctx, now);
    return 0;
}

int32_t cancel_event_timers(PELUview* view) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return glueReportError(PELU_ERR_INVALID, "cancel_event_timers", __LINE__), PELU_ERR_INVALID;
    for (PELUeventTimer& t : ec->timers) {
        // Pending glue timers are not stopped. An armed slot stays taken until its callback, which
        // then sends no event; an unarmed one is free at once.
        if (t.view == view) t.view = nullptr;
    }
    return 0;
}
