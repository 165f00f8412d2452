/*
 * Keeps an ordered queue of popups, whose contexts come from a fixed pool, and keeps views loaded
 * above a base view for the first two that are not held. A show asks the popup's notice handler,
 * whose answer decides whether it is queued. Later requests are bits in a context's word:
 * ProcessRequests carries them out, and Process runs the view pass and removes views that have
 * finished their exit. A busy flag brackets this work, and a popup shown inside it may wait in a
 * single pending slot. Init must come first, and Enable must supply the base view before views can
 * load.
 */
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
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_service/qx_service_user_tutorial.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/pelu_event.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_popup_mgr.cpp";

// A popup that comes on screen with less than this left on its deadline has the deadline moved to
// this far ahead, in prv_signal_shown.
static constexpr uint32_t kMinShownMs = 2000;

// The manager's whole state apart from the contexts, which live in s_pool and are merely pointed
// to from here. It has no lock; the entry points that change the queue check that they run on the
// owner thread. Init and Deinit reset it by assigning a fresh value, and a non-null glue pointer
// is what marks it as initialised.
struct tPopupMgr {
    // Slot 0 is the front. The filled slots are contiguous from there, so a loop may stop at the
    // first null.
    std::array<tQxPopupContext*, kQxPopupQueueSize> queue;
    // A popup that was accepted when the queue could not be shifted. It already carries the queued
    // bit but has no slot until prv_place_pending gives it one.
    tQxPopupContext* pending;
    // The slot chosen when the popup was parked; placement may end in a lower one if the queue has
    // shrunk since.
    uint8_t pending_index;
    // This context keeps its descriptor and a parked view when it leaves the queue, where other
    // contexts are cleared for reuse.
    tQxPopupContext* preloaded;
    // Set while prv_setup_preloaded runs; prv_is_live accepts the context through it for the
    // handlers called during that time.
    tQxPopupContext* setup;
    // The popup in front after the last view pass. It is set even with the display off, so being
    // displayed does not mean being seen.
    tQxPopupContext* displayed;
    PELUview* base_view;
    PELUview* pending_view;  // unloaded, kept for its exit animation
    uint32_t pending_time;
    std::array<PELUview*, 5> deleted;  // the last views closed, for the diagnostic dump
    uint8_t deleted_index;
    tQxVosTimerHandle timer;
    // The time the timer is set for, or 0 when it is not armed.
    uint32_t armed_deadline;
    int32_t window;
    std::thread::id owner;
    void* glue;
    tQxGuiAppContext* app;
    uint32_t state;
    // Counts the calls of Enable. While it is 0 the view pass lets no popup keep a view, and
    // Process returns at once.
    uint32_t enable_count;
    // The time the displayed popup was last signalled as shown, or 0 when it is not showing. The
    // zero keeps prv_hide_displayed from signalling the same hiding twice.
    uint32_t shown_time;
    // The default answer of the notice call now running, which the handler can read through
    // GetLastResult.
    uint32_t default_word;
};

static tPopupMgr s_mgr{};
static uint32_t s_default_outside = kqx_popup_req_invalid;
// A context is free while its descriptor is null. Since contexts are reused, a pointer kept after
// a discard may later point to a different popup.
static std::array<tQxPopupContext, kQxPopupPoolSize> s_pool{};

// ---- helpers ----

static uint32_t prv_now() { return Qx_Vos_GetTimeMs(); }
// Zero means "no deadline" or "no time recorded" in these fields, so a sum that lands on 0 when
// the 32-bit clock wraps is moved to 1.
static uint32_t prv_nonzero(uint32_t t) { return t == 0 ? 1 : t; }
static bool prv_initialised() { return s_mgr.glue != nullptr; }
// A popup can be held for more than one reason, deferral and suppression among them. Code that
// ends one reason therefore compares this before and after the change instead of assuming that the
// popup is free.
static bool prv_held(const tQxPopupContext* c) { return (c->word & kqx_popup_st_held) != 0; }
static const char* prv_name(const tQxPopupContext* c) {
    return c->descriptor != nullptr && c->descriptor->name != nullptr ? c->descriptor->name : "null";
}

static void prv_assert_owner(uint32_t line) { QX_CHECK_AT(std::this_thread::get_id() == s_mgr.owner, kQxSource, line); }

// Compares addresses and never reads through p, so it can be asked about any pointer value.
static bool prv_in_pool(const void* p) {
    for (const tQxPopupContext& c : s_pool) {
        if (&c == p) {
            return true;
        }
    }
    return false;
}

// The pool test stands before the tests that read the context. Being in the pool is not enough,
// since a discarded context is still there with a null descriptor.
static bool prv_is_live(const tQxPopupContext* c) {
    return c != nullptr && prv_in_pool(c) && c->descriptor != nullptr &&
           ((c->word & (kqx_popup_st_queued | kqx_popup_st_preloaded)) != 0 || c == s_mgr.pending || c == s_mgr.setup);
}

// Device event 84: the records mean nothing inside this system, so nothing is kept.
static void prv_event(uint8_t, const tQxPopupDescriptor*, uint8_t, uint64_t) {}

// Posts one wake-up to the owner and no more until prv_enter or HandleSignal clears the signalled
// bit. None is posted while the manager is busy, because a section opened with prv_enter ends in
// ProcessRequests anyway.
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

// One timer serves every popup, so it is set again only for a deadline earlier than the one it
// waits for. The difference is read as signed to survive a clock wrap: deadline 5 against an armed
// 0xFFFFFFF0 gives 21, which is later, so the timer is left alone.
static void prv_arm(uint32_t deadline) {
    if (s_mgr.armed_deadline != 0 && static_cast<int32_t>(deadline - s_mgr.armed_deadline) >= 0) {
        return;
    }
    uint32_t now = prv_now();
    // A deadline already passed gives a delay of 0; the plain unsigned difference would be a wait
    // of many days.
    uint32_t delay = static_cast<int32_t>(deadline - now) > 0 ? deadline - now : 0;
    s_mgr.armed_deadline = deadline;
    Qx_Vos_TimerEnableRelNow(s_mgr.timer, delay);
}

static void prv_disarm() {
    s_mgr.armed_deadline = 0;
    eQxStatus rc = Qx_Vos_TimerDisable(s_mgr.timer);
    QX_CHECK_AT(rc == kqx_ok || rc == kqx_invalid_param, kQxSource, 120);
}

// A time equal to now counts as due, and 0 never does. The signed difference holds across a clock
// wrap as long as the two times are less than 2^31 ms, about 24 days, apart.
static bool prv_due(uint32_t t, uint32_t now) { return t != 0 && static_cast<int32_t>(t - now) <= 0; }

// A held popup keeps its deadline as the time left.
static void prv_freeze_deadline(tQxPopupContext* c) {
    if (c->deadline != 0) {
        uint32_t now = prv_now();
        // With a deadline of 4000 at time 1000 the field becomes 3000. From here until the popup
        // is released the field is a duration and must not be compared with the clock; the release
        // adds the current time back.
        c->deadline = prv_due(c->deadline, now) ? 0 : c->deadline - now;
    }
}

// Clearing the descriptor along with the rest is what returns the context to the pool.
static void prv_clear_context(tQxPopupContext* c) { std::memset(c, 0, sizeof(*c)); }

// Does not mark the context as taken: the caller has to set its descriptor before anything else
// allocates, or the same context is handed out again. An exhausted pool is fatal, so the result
// needs no null test.
static tQxPopupContext* prv_alloc() {
    for (tQxPopupContext& c : s_pool) {
        if (c.descriptor == nullptr) {
            return &c;
        }
    }
    QX_FATAL_AT(kQxSource, 150);
}

// Gives -1 for a popup that is still pending, since it has no slot yet.
static int prv_slot_of(const tQxPopupContext* c) {
    for (size_t i = 0; i < kQxPopupQueueSize; ++i) {
        if (s_mgr.queue[i] == c) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Looks at the slots before index and not at index itself, so a popup is not suppressed by its own
// focus.
static bool prv_focus_before(size_t index) {
    for (size_t i = 0; i < index && s_mgr.queue[i] != nullptr; ++i) {
        if ((s_mgr.queue[i]->word & kqx_popup_st_focus) != 0) {
            return true;
        }
    }
    return false;
}

static void prv_discard(tQxPopupContext* c);
// Calls a popup's notice handler and turns the answer into work. For a popup with a context the
// answer's bits are merged into its word and the result is 0. Without one the queue is searched
// for the descriptor; if it is not there and the answer asks for insertion, the popup is added and
// the result is the status of prv_add_queue.
static uint32_t prv_call_notice(tQxPopupContext* c, const tQxPopupDescriptor* d, uint32_t op, uint32_t channel,
                                uint16_t subtype, const void* data, uint32_t default_word);

// True when the shift is impossible (the last popup's view callback is running).
static bool prv_shift_back(size_t index) {
    tQxPopupContext* last = s_mgr.queue[kQxPopupQueueSize - 1];
    if (last != nullptr) {
        if ((last->word & kqx_popup_st_in_callback) != 0) {
            return true;
        }
        // The queue is full, so its last popup is dropped to make room, and an assertion is logged
        // for the loss.
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_shift_back), kQxSource, 190, "ShiftBackQueue", "false");
        prv_event(2, last->descriptor, last->priority, 0);
        prv_discard(last);
    }
    // Runs from the back so that no entry is overwritten before it has moved: A, B, C with index 1
    // become A, empty, B, C. The caller fills the empty slot.
    for (size_t i = kQxPopupQueueSize - 1; i > index; --i) {
        s_mgr.queue[i] = s_mgr.queue[i - 1];
    }
    s_mgr.queue[index] = nullptr;
    return false;
}

// Does nothing when no popup is parked, so callers may use it freely. It can move every popup
// behind the chosen slot, so a loop over the queue has to start again after it.
static void prv_place_pending() {
    if (s_mgr.pending == nullptr) {
        return;
    }
    size_t index = s_mgr.pending_index;
    if (s_mgr.queue[index] != nullptr) {
        // The shift must succeed here: the popup has already been accepted, and its slot is needed
        // now.
        QX_CHECK_AT(!prv_shift_back(index), kQxSource, 210);
    }
    // The queue's occupied slots are always the first ones.
    while (index > 0 && s_mgr.queue[index - 1] == nullptr) {
        // Popups may have left since the slot was chosen: index 3 in a queue that now holds two
        // popups ends at 2.
        --index;
    }
    s_mgr.queue[index] = s_mgr.pending;
    s_mgr.pending = nullptr;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" inserted into queue index %u from pending.",
                prv_name(s_mgr.queue[index]), static_cast<unsigned>(index));
}

// Opens a section that works on the queue, on the owner thread and never nested. The signalled bit
// is cleared because the requests that the signal announced are carried out when the section
// closes. A parked popup is placed first, so the section sees it in its slot.
static void prv_enter(uint32_t line) {
    prv_assert_owner(line);
    QX_CHECK_AT((s_mgr.state & kqx_popupmgr_busy) == 0, kQxSource, line + 1);
    s_mgr.state |= kqx_popupmgr_busy;
    s_mgr.state &= ~kqx_popupmgr_signalled;
    prv_place_pending();
}

// The busy bit stays set here, since ProcessRequests clears it after carrying out the requests
// that were raised during the section.
static void prv_leave(uint32_t line) {
    QX_CHECK_AT((s_mgr.state & kqx_popupmgr_busy) != 0, kQxSource, line);
    Qxgui_PopupMgr_ProcessRequests();
}

// Ends the suppression caused by another popup's focus. The popup may stay held for another
// reason, in which case its deadline remains a duration and no view work is raised.
static void prv_release_suppression(tQxPopupContext* c) {
    if ((c->word & kqx_popup_st_suppressed) == 0) {
        return;
    }
    bool was_held = prv_held(c);
    c->word &= ~kqx_popup_st_suppressed;
    if (was_held && !prv_held(c)) {
        // The field holds the time left, so the clock is added back: 3000 left at time 10000
        // becomes a deadline of 13000.
        if (c->deadline != 0) {
            c->deadline = prv_nonzero(prv_now() + c->deadline);
            prv_arm(c->deadline);
        }
        s_mgr.state |= kqx_popupmgr_views_work;
    }
    // The change travels as a number in the data pointer, not as an address. The popup's word is
    // already updated, so its handler sees the new state.
    prv_call_notice(c, nullptr, kqx_popup_op_state_changed - kqx_popup_op_live, 0, 0,
                    reinterpret_cast<const void*>(uintptr_t{0x20000}), 0x40000);
}

// ---- views ----
// Every popup view is a markup view in the owner's view stack above the base
// view; the owner link of a view is the popup context it was loaded for.

namespace {

// Drawing threads touch views only under the window's GL lock; it is recursive,
// so a pass that runs while a key event already holds it is safe.
using tGlLock = tQxVosCallsLock<Qx_ServiceSdl_GlContextAcquire, Qx_ServiceSdl_GlContextRelease>;

}  // namespace

// The longest time an unloaded view stays in the stack for its exit animation before Process
// deletes it.
static constexpr uint32_t kPendingDeletionMs = 500;
// The requests that are left in the word for the view pass; ProcessRequests only raises the work
// flag for them.
static constexpr uint32_t kViewBits =
    kqx_popup_req_refresh | kqx_popup_req_replace_over | kqx_popup_req_replace_under | kqx_popup_req_signal;

// kUnloadNow deletes the view at once, while the other kinds park it as the pending view so that
// it can play its exit. kUnloadNormal and kUnloadReplacedUnder send the view the same signal and
// differ in the logged text.
enum eUnloadKind : uint32_t { kUnloadNormal = 1, kUnloadNow = 2, kUnloadReplacedUnder = 3, kUnloadReplacedOver = 4 };

static bool prv_display_on() { return (s_mgr.state & kqx_popupmgr_display_on) != 0; }

static tQxPopupContext* prv_owner(PELUview* v) {
    return v != nullptr && v->data != nullptr ? reinterpret_cast<tQxPopupContext*>(v->data->callback_values[0])
                                              : nullptr;
}
static void prv_set_owner(PELUview* v, tQxPopupContext* c) {
    if (v != nullptr && v->data != nullptr) {
        v->data->callback_values[0] = reinterpret_cast<uintptr_t>(c);
    }
}
static const char* prv_view_path(PELUview* v) { return v != nullptr && v->data != nullptr ? v->data->name : "unknown"; }

static void prv_invalidate(uint32_t delay_ms) {
    if (s_mgr.window > 0) {
        (void)Qx_WM_InvalidateRect(s_mgr.window, nullptr, delay_ms);
    }
}

// Runs the view's handlers before it returns, so requests may have been raised or popups queued by
// the time the caller goes on. A null view is ignored, which lets callers pass a popup's view
// without testing it.
static void prv_signal_view(PELUview* v, uint32_t code) {
    if (v == nullptr) {
        return;
    }
    tGlLock lock;
    int32_t rc = call_event_handler(v, PELU_REF_SYSTEM, PELU_REF_APPLICATION, glueGetTicks(), kpelu_ev_signal, code,
                                    PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    if (rc != 0) {
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_signal_view), kQxSource, 300, "SignalView", "0 == rc");
    }
}

static void prv_system_event(PELUview* v, uint32_t code, bool with_position) {
    PELUeventContext* ec = pelu_view_event_context(v);
    int64_t x = with_position && ec != nullptr ? ec->pointer_x : PELU_WORD_UNDEFINED;
    int64_t y = with_position && ec != nullptr ? ec->pointer_y : PELU_WORD_UNDEFINED;
    (void)send_system_event(v, static_cast<int32_t>(v->start), glueGetTicks(), code, x, y, PELU_WORD_UNDEFINED, 0);
}

// A view whose end does not lie beyond its start has no root element, so the range is tested
// before the element's kind is read.
static bool prv_box_root(PELUview* v) {
    if (v == nullptr || v->data == nullptr || v->end <= v->start) {
        return false;
    }
    uint32_t kind = pelu_elem_kind_index(v, static_cast<int32_t>(v->start));
    return kind == PELU_KIND_INDEX_SVG || kind == PELU_KIND_INDEX_USE;
}

static bool prv_closed(const PELUview* v) { return (v->flags_b & PELU_VIEW_REMOVED) != 0; }

// A view counts as visible unless something rules it out: a root that is no box, with
// respect_display a display that is off, with use_area its own display value, or a covering view
// above it. Process passes false for both options to ask about stacking alone.
bool Qxgui_PopupMgr_IsViewVisible(PELUview* view, bool respect_display, bool use_area) {
    if (!prv_box_root(view)) {
        return false;
    }
    if (respect_display && !prv_display_on() && !Qx_WM_IsAodActive()) {
        return false;
    }
    if (use_area && get_svgml_display(view, static_cast<int32_t>(view->start)) == 224) {
        return false;
    }
    PELUview* top = view;
    while (top->next != nullptr) {
        top = top->next;
    }
    // A view above whose root is a filled box over the whole viewport hides it
    // (the document model keeps that as the view's covering flag).
    for (PELUview* v = top; v != nullptr && v != view && !prv_closed(v); v = v->previous) {
        if (prv_box_root(v) && (v->flags_b & PELU_VIEW_B_COVERS_VIEWPORT) != 0 &&
            get_svgml_display(v, static_cast<int32_t>(v->start)) != 224) {
            return false;
        }
    }
    return true;
}

PELUview* Qxgui_PopupMgr_GetActiveView(const tQxPopupContext* context) {
    return context == nullptr ? nullptr : context->active_view;
}
PELUview* Qxgui_PopupMgr_GetPendingDeletionView() { return s_mgr.pending_view; }

static void prv_setup_preloaded(tQxPopupContext* c);

static void prv_close_view(PELUview* v) {
    // The ring holds the last five addresses, and after index 4 it starts again at 0. The dump
    // prints them as numbers and does not follow them, since the views are gone by then.
    s_mgr.deleted[s_mgr.deleted_index] = v;
    s_mgr.deleted_index = static_cast<uint8_t>((s_mgr.deleted_index + 1) % s_mgr.deleted.size());
    // The link is cut before the close, so an event that still reaches the view finds no popup and
    // PopupCallback returns at once.
    prv_set_owner(v, nullptr);
    (void)close_view(v);
}

// Ends a view's stay on screen. An ordinary view is closed; the preloaded popup's view is kept for
// the next show where possible.
static void prv_delete_view(PELUview* v) {
    QX_CHECK_AT(v != nullptr, kQxSource, 360);
    tGlLock lock;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr views: Deleting view(0x%x) %s.",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(v)), prv_view_path(v));
    // Cleared before the preloaded case below, because prv_setup_preloaded leaves a view alone
    // while it is still the pending one.
    if (v == s_mgr.pending_view) {
        s_mgr.pending_view = nullptr;
        s_mgr.pending_time = 0;
    }
    tQxPopupContext* p = s_mgr.preloaded;
    if (p != nullptr && p->preloaded_view == v) {
        // The preloaded popup is out of the queue, so it is prepared again from the start, which
        // reuses this view or replaces it.
        if ((p->word & kqx_popup_st_queued) == 0) {
            prv_setup_preloaded(p);
            return;
        }
        // The popup is still queued, so only its view is put away: reset and moved below the base
        // view, where the next load finds it by its path.
        if (s_mgr.base_view != nullptr) {
            reset_event_pointer(v);
            (void)move_svgml(v, s_mgr.base_view);
            return;
        }
        p->preloaded_view = nullptr;
    }
    prv_close_view(v);
}

// Logs the view stack, the queue and the recently closed views, then stops the program.
// prv_unload_view relies on this not returning, as it goes on to use the pointers it has just
// tested.
static void prv_dump_fatal(const char* what, PELUview* v) {
    Qx_DebugLog(kQxDebugLogLevel_Error, what, "UnloadView", static_cast<unsigned>(reinterpret_cast<uintptr_t>(v)));
    Qx_DebugLog(kQxDebugLogLevel_Error, "Svgml hierarchy dump: <");
    Qxgui_PopupMgr_DumpViews(true);
    Qx_DebugLog(kQxDebugLogLevel_Error, ">");
    Qx_DebugLog(kQxDebugLogLevel_Error, "Queue dump: <");
    // The extra pass after the last slot prints a null entry and does not read the queue.
    for (size_t i = 0; i <= kQxPopupQueueSize; ++i) {
        tQxPopupContext* c = i < kQxPopupQueueSize ? s_mgr.queue[i] : nullptr;
        if (c == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "  Index: %d null", static_cast<int>(i));
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error, "  Index: %d, Popup: %s Svgml: 0x%x Flags %x", static_cast<int>(i),
                        prv_name(c), static_cast<unsigned>(reinterpret_cast<uintptr_t>(c->active_view)), c->word);
        }
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, ">");
    Qx_DebugLog(kQxDebugLogLevel_Error, "Previously closed by popupmgr: <");
    for (PELUview* d : s_mgr.deleted) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "  Svgml 0x%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(d)));
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, ">");
    QX_FATAL_AT(kQxSource, 400);
}

static bool prv_is_active_view(PELUview* v) {
    for (const tQxPopupContext& c : s_pool) {
        if (c.descriptor != nullptr && c.active_view == v) {
            return true;
        }
    }
    return false;
}

// Takes a view away from its popup: signals it, cuts its owner link, then deletes it or parks it
// for its exit. The view must have a valid owner on entry, and since the link is cut here, the
// same view cannot be unloaded twice without a new owner in between.
static void prv_unload_view(PELUview* v, uint32_t kind) {
    tGlLock lock;
    if (v == nullptr) {
        prv_dump_fatal("Qxgui_popupmgr.c %s: svgml is NULL!", v);
    }
    if (v->data == nullptr) {
        prv_dump_fatal("Qxgui_popupmgr.c %s: svgml(0x%x)->umem is NULL!", v);
    }
    tQxPopupContext* owner = prv_owner(v);
    if (owner == nullptr) {
        prv_dump_fatal("Qxgui_popupmgr.c %s: svgml(0x%x)->umem->context is NULL!", v);
    }
    if (!prv_in_pool(owner) || owner->descriptor == nullptr) {
        prv_dump_fatal("Qxgui_popupmgr.c %s: svgml(0x%x)->umem->context is invalid!", v);
    }
    PELUview* below = v->previous;
    if (below == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Qxgui_popupmgr.c %s: invalid prev_svgml for svgml (%s)!", "UnloadView",
                    prv_view_path(v));
    } else if (below->data == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Qxgui_popupmgr.c %s: umem is NULL for underlaying svgml!", "UnloadView");
    } else if (below != s_mgr.base_view && !prv_is_active_view(below)) {
        below->flags_b &= ~PELU_VIEW_B_COVERED;
    }
    uint32_t code = 0;
    switch (kind) {
        case kUnloadNow: code = kqx_popup_sig_deleted; break;
        case kUnloadReplacedOver: code = kqx_popup_sig_replaced; break;
        case kUnloadNormal:
        case kUnloadReplacedUnder: code = kqx_popup_sig_unloaded; break;
        default: QX_FATAL_AT(kQxSource, 440);
    }
    prv_signal_view(v, code);
    // The preloaded popup's view stays loaded for the next show, so it gets no unload event here.
    // That event is sent when the view is really closed, by prv_setup_preloaded or Deinit.
    if (owner->preloaded_view != v) {
        prv_system_event(v, kpelu_ev_unload, true);
    }
    prv_set_owner(v, nullptr);
    if (kind == kUnloadNow) {
        prv_delete_view(v);
        return;
    }
    // One view at a time can play its exit. If v stands below the view already parked, v is
    // deleted and the parked one goes on; otherwise the parked one is deleted and v takes its
    // place.
    if (s_mgr.pending_view != nullptr && s_mgr.pending_view != v) {
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_unload_view), kQxSource, 452, "UnloadView", "false");
        bool below_pending = false;
        for (PELUview* p = s_mgr.pending_view->previous; p != nullptr; p = p->previous) {
            below_pending |= p == v;
        }
        if (below_pending) {
            prv_delete_view(v);
            return;
        }
        prv_delete_view(s_mgr.pending_view);
    }
    static constexpr const char* kKinds[] = {"", "normal", "", "replaced_under", "replaced_over"};
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr views: Unload view %s type: %s.", prv_view_path(v), kKinds[kind]);
    s_mgr.pending_view = v;
    s_mgr.pending_time = prv_nonzero(prv_now());
    // The repaint brings the owner back to Process, which watches how long the view has been
    // parked.
    prv_invalidate(1);
}

// Loads the popup's view on top, or directly below `under`.
static bool prv_load_view(tQxPopupContext* c, PELUview* under) {
    QX_CHECK_AT(s_mgr.base_view != nullptr, kQxSource, 470);
    // The path is asked for at each load, so a popup may choose another view every time. A null
    // path makes the load fail, and for a queued popup the caller then discards it.
    const char* path = c->descriptor->view_path(c);
    if (path == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "Qxgui_popupmgr.c %s: popup \"%s\" returned NULL as the gui_path so discarding.", "LoadView",
                    prv_name(c));
        return false;
    }
    tGlLock lock;
    PELUview* v = nullptr;
    if (c->preloaded_view != nullptr) {
        // Resolved against the base view, as the load resolves it.
        v = find_svgml_by_path(s_mgr.base_view, path);
    }
    if (v != nullptr) {
        pelu_raise_view(v);
        prv_set_owner(v, c);
        // The view was playing its exit and is taken back. If it stayed in the pending slot,
        // Process would delete it while the popup uses it.
        if (v == s_mgr.pending_view) {
            s_mgr.pending_view = nullptr;
            s_mgr.pending_time = 0;
            if ((c->word & kqx_popup_st_first_shown) == 0) {
                prv_signal_view(v, kqx_popup_sig_restored);
            }
            reset_event_pointer(v);
        }
        if (under == nullptr) {
            v->flags_b &= ~PELU_VIEW_B_COVERED;
        } else {
            (void)move_svgml(v, under);
        }
    } else {
        PELUview* base = s_mgr.base_view;
        // The context and PopupCallback are handed over as the view's callback values, so the
        // view's events arrive in PopupCallback with c as their owner.
        v = load_svgml(base, static_cast<PELUglueContext*>(s_mgr.glue), path,
                       static_cast<int32_t>(base->data->viewport_width),
                       static_cast<int32_t>(base->data->viewport_height), 0, reinterpret_cast<uintptr_t>(c),
                       reinterpret_cast<uintptr_t>(&PopupCallback), 0, post_event_callback);
        if (v == nullptr) {
            ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_load_view), kQxSource, 500, "LoadView", "false");
            return false;
        }
        // The document model puts a view it loads at the bottom of the stack.
        pelu_raise_view(v);
        prv_system_event(v, kpelu_ev_load, under == nullptr);
        if (under != nullptr) {
            (void)move_svgml(v, under);
        }
    }
    c->active_view = v;
    return true;
}

static void prv_discard(tQxPopupContext* c);

// False when the popup failed and was discarded.
static bool prv_load_or_replace(tQxPopupContext* c, const char* action, PELUview* under) {
    // A replacement loads the new view before it unloads a visible old one, so both are in the
    // stack for a while: replace_over puts the new view on top, and replace_under puts it directly
    // below the old one. When the result is false the context may already be cleared, and the
    // caller must not use it.
    bool replace = std::strcmp(action, "load") != 0;
    QX_CHECK_AT(replace == (c->active_view != nullptr), kQxSource, 520);
    tGlLock lock;
    PELUview* old = c->active_view;
    bool over = std::strcmp(action, "replace_over") == 0;
    if (replace) {
        // An old view that cannot be seen needs no exit animation, so it is deleted at once and
        // the new view goes where the caller asked.
        if (!Qxgui_PopupMgr_IsViewVisible(old, true, false)) {
            prv_unload_view(old, kUnloadNow);
            old = nullptr;
        } else if (!over) {
            under = old;
        }
        c->active_view = nullptr;
    }
    if (!prv_load_view(c, under)) {
        // Set before the discard, so the popup's handler can see in the word it receives that the
        // load failed.
        c->word |= kqx_popup_st_load_failed;
        if (old != nullptr) {
            prv_unload_view(old, kUnloadNormal);
        }
        prv_discard(c);
        return false;
    }
    PELUview* v = c->active_view;
    c->word |= kqx_popup_st_view_loaded;
    // The animated entry is for a view's first appearance and for a replacement on top, and only
    // when it can be seen. A view loaded underneath one that was already shown appears plainly.
    bool animated =
        (over || (c->word & kqx_popup_st_view_shown_once) == 0) && Qxgui_PopupMgr_IsViewVisible(v, true, false);
    prv_signal_view(v, animated ? kqx_popup_sig_shown_animated : kqx_popup_sig_shown_plain);
    c->word |= kqx_popup_st_view_shown_once;
    // The popup was on screen before, but this view is new and missed the signals. It is told of
    // the first showing again, and of the hiding as well if the popup is not on screen now.
    if ((c->word & kqx_popup_st_first_shown) != 0) {
        prv_signal_view(v, kqx_popup_sig_first_shown);
        if (!(c == s_mgr.displayed && prv_display_on())) {
            prv_signal_view(v, kqx_popup_sig_hidden);
        }
    }
    // The signals above ran the view's handlers, which may have asked for a discard. It is carried
    // out here, so the new view is not left behind for a popup that is going away.
    if ((c->word & kqx_popup_req_discard) != 0) {
        c->active_view = nullptr;
        c->word &= ~kqx_popup_st_view_loaded;
        prv_unload_view(v, kUnloadNow);
        if (old != nullptr) {
            prv_unload_view(old, kUnloadNormal);
        }
        prv_discard(c);
        return false;
    }
    if (old != nullptr) {
        prv_unload_view(old, over ? kUnloadReplacedOver : kUnloadReplacedUnder);
    }
    (void)glueProcessEventSignal(static_cast<PELUglueContext*>(s_mgr.glue), 4);
    return true;
}

// True when the caller must start over.
static bool prv_apply_view_action(tQxPopupContext* c, PELUview* under) {
    const char* action = nullptr;
    // A popup without a view is loaded whatever its request bits say. Of the replacements
    // replace_over wins, and a refresh or a signal is carried out when neither replacement is
    // asked for.
    if (c->active_view == nullptr) {
        action = "load";
    } else if ((c->word & kViewBits) == 0) {
        return false;
    } else if ((c->word & kqx_popup_req_replace_over) != 0) {
        action = "replace_over";
    } else if ((c->word & kqx_popup_req_replace_under) != 0) {
        action = "replace_under";
    } else {
        if ((c->word & kqx_popup_req_refresh) != 0) {
            if (!prv_display_on()) {
                // A refresh waits for the display.
                s_mgr.state |= kqx_popupmgr_views_work;
                // The request bits stay set and the work flag is raised again, so a later pass
                // finds the refresh, and a signal asked for with it.
                return false;
            }
            tGlLock lock;
            if (send_system_event(c->active_view, static_cast<int32_t>(c->active_view->start), glueGetTicks(),
                                  kpelu_ev_reload, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED,
                                  0) != 0) {
                ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_apply_view_action), kQxSource, 580, "RefreshPopup",
                           "0 == rc");
            }
        }
        if ((c->word & kqx_popup_req_signal) != 0) {
            prv_signal_view(c->active_view, kqx_popup_sig_requested);
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr views: \"%s\" did a %s action of view %s.", prv_name(c),
                        "signal", prv_view_path(c->active_view));
            (void)glueProcessEventSignal(static_cast<PELUglueContext*>(s_mgr.glue), 4);
        }
        c->word &= ~kViewBits;
        action = nullptr;
    }
    if (action != nullptr) {
        // Cleared before the load, so requests that the view's own handlers raise while it loads
        // are kept for the next pass.
        c->word &= ~kViewBits;
        if (!prv_load_or_replace(c, action, under)) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr views: \"%s\" had a load error while doing a %s action.",
                        prv_name(c), action);
            return true;
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr views: \"%s\" did a %s action of view %s.", prv_name(c), action,
                    prv_view_path(c->active_view));
    }
    // A handler may have queued another popup during the action. Placing it can change which two
    // popups come first, so the caller has to choose them again.
    if (s_mgr.pending != nullptr) {
        prv_place_pending();
        return true;
    }
    return false;
}

static void prv_hide_displayed() {
    tQxPopupContext* d = s_mgr.displayed;
    if (d != nullptr && s_mgr.shown_time != 0) {
        prv_event(1, d->descriptor, d->priority, prv_now() - s_mgr.shown_time);
        prv_signal_view(d->active_view, kqx_popup_sig_hidden);
    }
    s_mgr.shown_time = 0;
}

static void prv_signal_shown() {
    tQxPopupContext* d = s_mgr.displayed;
    if (d == nullptr || d->active_view == nullptr) {
        return;
    }
    bool first = (d->word & kqx_popup_st_first_shown) == 0;
    // Recorded before the signal goes out, so a replacement view loaded later for this popup knows
    // that the first showing has passed.
    d->word |= kqx_popup_st_first_shown;
    prv_signal_view(d->active_view, first ? kqx_popup_sig_first_shown : kqx_popup_sig_shown_again);
    uint32_t now = prv_now();
    s_mgr.shown_time = prv_nonzero(now);
    // With now at 10000, a deadline of 10500, or one already past, is moved to 12000, and one of
    // 12000 or later is kept. A held popup is left out, since its field is a duration.
    if (d->deadline != 0 && !prv_held(d) &&
        static_cast<int32_t>(d->deadline - now) < static_cast<int32_t>(kMinShownMs)) {
        d->deadline = prv_nonzero(now + kMinShownMs);
        prv_arm(d->deadline);
    }
}

// Takes a popup's view away (it is no longer one of the two that may hold views).
static void prv_take_view(tQxPopupContext* c) {
    // The handler is told while the view is still attached, and a non-zero answer from it becomes
    // an ordinary request.
    prv_call_notice(c, nullptr, kqx_popup_op_view_taken - kqx_popup_op_live, 0, 0, nullptr, 0);
    PELUview* v = c->active_view;
    if (v != nullptr) {
        c->active_view = nullptr;
        prv_unload_view(v, Qxgui_PopupMgr_IsViewVisible(v, true, false) ? kUnloadReplacedOver : kUnloadNow);
    }
    c->word &= ~kqx_popup_st_view_loaded;
}

// Brings the loaded views in line with the queue. Loads, signals and notices run handlers that can
// change the queue, so after such a change the loop starts over and picks the first two popups
// afresh; it ends when a round goes through without one. The caller has to hold the busy flag,
// since the queue is walked here.
static void prv_update_views() {
    tGlLock lock;
    // Cleared at the start, so work raised during the pass is kept for another one.
    s_mgr.state &= ~kqx_popupmgr_views_work;
    for (;;) {
        tQxPopupContext* front = nullptr;
        tQxPopupContext* next = nullptr;
        for (tQxPopupContext* c : s_mgr.queue) {
            if (c == nullptr) {
                break;
            }
            bool keeps = false;
            // The first popup that is not held becomes front and the second becomes next. With
            // queued popups A (held), B, C, D these are B and C. With an enable count of 0 nobody
            // qualifies, and every loaded view is taken away.
            if (s_mgr.enable_count > 0 && !prv_held(c)) {
                if (front == nullptr) {
                    front = c;
                    keeps = true;
                } else if (next == nullptr) {
                    next = c;
                    keeps = true;
                }
            }
            if (!keeps) {
                if (c->active_view != nullptr) {
                    prv_take_view(c);
                }
                // View requests of a popup without a view are dropped; when it gets its turn it
                // loads its view anew anyway.
                c->word &= ~kViewBits;
            }
        }
        if (s_mgr.pending != nullptr) {
            prv_place_pending();
            continue;
        }
        // No popup may be shown, so the displayed one is hidden and forgotten, and the base view
        // is left in front.
        if (front == nullptr) {
            if (s_mgr.displayed != nullptr) {
                prv_hide_displayed();
                s_mgr.displayed->word &= ~kqx_popup_st_displayed;
                s_mgr.displayed = nullptr;
            }
            return;
        }
        if (prv_apply_view_action(front, nullptr)) {
            continue;
        }
        if (front != s_mgr.displayed) {
            tQxPopupContext* old = s_mgr.displayed;
            if (old != nullptr) {
                // Runs while s_mgr.displayed still names the old popup, because that is the popup
                // it signals.
                prv_hide_displayed();
                old->word &= ~kqx_popup_st_displayed;
                if (old->active_view != nullptr && front->active_view != nullptr &&
                    old->active_view->previous == front->active_view) {
                    // Only the two swap: what stood above the old view stays above.
                    if (old->active_view->next != nullptr) {
                        (void)move_svgml(front->active_view, old->active_view->next);
                    } else {
                        pelu_raise_view(front->active_view);
                    }
                }
            }
            s_mgr.displayed = front;
            front->word |= kqx_popup_st_displayed;
            // With the display off the popup is made the displayed one silently; SetStateFlags
            // signals it as shown when the display comes on.
            if (prv_display_on()) {
                (void)Qxsys_AppIdle_EnableDisplay(true);
                prv_signal_shown();
            }
        }
        // The second popup's view goes directly below the front one, so it is already loaded when
        // the front popup leaves.
        if (next != nullptr && prv_apply_view_action(next, front->active_view)) {
            continue;
        }
        return;
    }
}

// Prepares the preloaded popup for its next show: its handler is told, its view is loaded or
// reused below the base view without an owner, and the context goes back to its bare preloaded
// state. active_view must be empty on entry, because prv_load_view returns its view through that
// field.
static void prv_setup_preloaded(tQxPopupContext* c) {
    QX_CHECK_AT(c->active_view == nullptr, kQxSource, 700);
    tGlLock lock;
    s_mgr.setup = c;
    prv_call_notice(c, nullptr, kqx_popup_op_preload - kqx_popup_op_live, 0, 0,
                    reinterpret_cast<const void*>(uintptr_t{c->word}), kqx_popup_req_invalid - 1);
    if (c->preloaded_view != nullptr && c->preloaded_view == s_mgr.pending_view && s_mgr.base_view != nullptr) {
        // Its view is still playing its exit; its deletion prepares it again.
    } else if (s_mgr.base_view != nullptr) {
        if (!prv_load_view(c, s_mgr.base_view)) {
            ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_setup_preloaded), kQxSource, 712, "SetupPreloadedPopup",
                       "LoadView(priv_ctx, ctx.base_svgml)");
        } else {
            PELUview* v = c->active_view;
            // The load gave another view than the parked one, so the parked one is told of its
            // unloading and closed. Otherwise nothing would refer to it any more.
            if (c->preloaded_view != nullptr && c->preloaded_view != v) {
                prv_system_event(c->preloaded_view, kpelu_ev_unload, true);
                prv_close_view(c->preloaded_view);
            }
            c->preloaded_view = v;
            // active_view was borrowed for the load. A parked view belongs to no shown popup, so
            // it must not stay there.
            c->active_view = nullptr;
            prv_signal_view(v, kqx_popup_sig_restored);
            reset_event_pointer(v);
            prv_set_owner(v, nullptr);
        }
    } else if (c->preloaded_view != nullptr) {
        prv_system_event(c->preloaded_view, kpelu_ev_unload, true);
        prv_close_view(c->preloaded_view);
        c->preloaded_view = nullptr;
    }
    s_mgr.setup = nullptr;
    // A queued context is in use by its popup, so its deadlines, word and state bytes are left
    // alone.
    if ((c->word & kqx_popup_st_queued) == 0) {
        c->deadline = 0;
        c->secondary_deadline = 0;
        c->word = kqx_popup_st_preloaded;
        std::memset(c->state, 0, sizeof(c->state));
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: precached popup \"%s\" context cleared.", prv_name(c));
    }
}

// Turns the library's public element and event numbers into element offsets and markup codes.
// Elements 1 and 2 stand for the system and the application, and other values are looked up as
// handles. For an unknown handle it reports and returns 22 without writing either output, so the
// caller must test the result first.
int32_t Qxgui_PopupMgr_ConvertEvent(PELUview* view, uint32_t element, uint32_t code, const char* name, int32_t line,
                                    int32_t* element_offset, uint32_t* markup_code) {
    if (view == nullptr || glueGetFlag(view->glue, PELU_OPT_PUBLIC_EVENTS) == 0) {
        // Without the library's public numbering the runtime passes offsets and markup codes.
        *element_offset = static_cast<int32_t>(element);
        *markup_code = code;
        return 0;
    }
    if (element == 1) {
        *element_offset = PELU_REF_SYSTEM;
    } else if (element == 2) {
        *element_offset = PELU_REF_APPLICATION;
    } else {
        PELUelementOffset offset = get_xml_elem_handle_offset(view, element);
        if (offset == PELUundefined) {
            glueReportError(22, name, line);
            return 22;
        }
        *element_offset = static_cast<int32_t>(offset);
    }
    *markup_code = map_pelu_event_to_xml_event(code);
    return 0;
}

// The requests that take a popup's view off the screen.
static constexpr uint32_t kViewLeavesRequests =
    kqx_popup_req_discard | kqx_popup_req_replace_over | kqx_popup_req_replace_under | kqx_popup_req_resort_reload;

// The back swipe pushes the popup's view out to the right before its handle
// activates; a popup that stays with the same view in front (one that cannot
// be dismissed, or whose back step keeps its screen) slides back into place.
static void prv_back_swipe_kept(PELUview* view, uint32_t element, const tQxPopupContext* c, uint32_t code) {
    if (map_pelu_event_to_xml_event(code) != kpelu_ev_activate || c->descriptor == nullptr || c->active_view != view ||
        (c->word & kViewLeavesRequests) != 0) {
        return;
    }
    // Elements 1 and 2 are the system and the application and carry no id, so only higher handles
    // are looked up.
    const char* id = element > 2 ? peluGetElementId(view, element) : nullptr;
    if (id == nullptr || std::strcmp(id, "swipe-back-handle") != 0) {
        return;
    }
    PELUelementHandle top = peluGetTopmostElement(view);
    if (top != 0 && peluSetElementAttributeValue(view, top, "x", "0") == 0) {
        (void)peluPostRedisplay(view);
    }
}

// The entry for events of popup views. A descriptor whose event_interface is 1 gets the event as
// it came, and the others get converted numbers and an argument record. The owner has to be live,
// and a failed check stops a stale one.
int32_t PopupCallback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second) {
    auto* c = static_cast<tQxPopupContext*>(owner);
    if (c == nullptr) {
        // An unloaded view playing its exit has no popup any more.
        return 0;
    }
    Qxgui_PopupMgr_CheckPopup(c);
    if ((c->word & kqx_popup_st_in_callback) != 0) {
        return 0;
    }
    // While this bit is set, further events for the same popup are dropped with 0, and
    // prv_shift_back refuses to discard the popup while its handler is still running.
    c->word |= kqx_popup_st_in_callback;
    int32_t rc = 0;
    const tQxPopupDescriptor* d = c->descriptor;
    if (d->event_interface == 1) {
        rc = d->view_callback(view, element, owner, time, code, value, first, second);
    } else {
        int32_t offset = 0;
        uint32_t markup = 0;
        rc = Qxgui_PopupMgr_ConvertEvent(view, element, code, "PopupCallback", 800, &offset, &markup);
        if (rc == 0) {
            tQxPopupEventArgs args{time, value, first, second};
            rc = d->element_handler(view, offset, c, &args, markup);
        }
    }
    // A handler may have discarded its popup, which clears the context.
    if (c->descriptor != nullptr) {
        c->word &= ~kqx_popup_st_in_callback;
        prv_back_swipe_kept(view, element, c, code);
    }
    return rc;
}

// ---- dispatch ----

static eQxStatus prv_add_queue(const tQxPopupDescriptor* d, uint32_t op, uint32_t channel, uint16_t subtype,
                               const void* data, uint8_t priority, bool front, bool held) {
    // Chooses a slot, takes a context and inserts it or parks it as pending; the popup's handler
    // is told last, when the context is complete. An empty queue takes any popup at slot 0,
    // whatever its priority.
    size_t index = 0;
    if (s_mgr.queue[0] != nullptr) {
        if (front) {
            // A popup of priority 0 keeps the front even against a front request. The newcomer's
            // handler hears of the refusal, but the status is still kqx_ok.
            if (s_mgr.queue[0]->priority == 0) {
                prv_event(4, d, priority, 0);
                prv_call_notice(nullptr, d, kqx_popup_op_refused, channel, subtype, data, kqx_popup_req_invalid - 1);
                return kqx_ok;
            }
        } else {
            index = kQxPopupQueueSize;
            for (size_t i = 0; i < kQxPopupQueueSize; ++i) {
                // Smaller numbers stand nearer the front, and a newcomer goes ahead of its equals:
                // among priorities 1, 3, 5 a new 3 takes index 1.
                if (s_mgr.queue[i] == nullptr || s_mgr.queue[i]->priority >= priority) {
                    index = i;
                    break;
                }
            }
            // Neither an empty slot nor a popup of equal or larger number was found, so the queue
            // is full of more important popups.
            if (index == kQxPopupQueueSize) {
                prv_event(5, d, priority, 0);
                Qx_DebugLog(kQxDebugLogLevel_Debug,
                            "Qxgui_popupmgr.c AddQueuePopup: Popup \"%s\" is being ignored as the queue is full.\r\n",
                            d->name);
                prv_call_notice(nullptr, d, kqx_popup_op_refused, channel, subtype, data, kqx_popup_req_invalid - 1);
                return kqx_no_resources;
            }
        }
    }
    tQxPopupContext* c = nullptr;
    if (s_mgr.preloaded != nullptr && s_mgr.preloaded->descriptor == d &&
        (s_mgr.preloaded->word & kqx_popup_st_queued) == 0) {
        c = s_mgr.preloaded;
        // The view is still playing its exit from the last show. Deleting it as pending prepares
        // the preloaded popup again, so the new show starts from a fresh view.
        if (c->preloaded_view != nullptr && c->preloaded_view == s_mgr.pending_view) {
            prv_delete_view(c->preloaded_view);
        }
    } else {
        c = prv_alloc();
        c->descriptor = d;
    }
    c->priority = priority;
    if (held) {
        c->word |= kqx_popup_st_deferred;
    }
    // A popup that joins behind one with focus starts out suppressed, just as those already queued
    // there are.
    if (index > 0 && prv_focus_before(index)) {
        c->word |= kqx_popup_st_suppressed;
    }
    if (!prv_held(c)) {
        s_mgr.state |= kqx_popupmgr_views_work;
    }
    c->word |= kqx_popup_st_queued;
    // True for a show made inside a busy section, as when a handler shows another popup while the
    // queue is being walked. Shifting entries then would move them under the running loop, so a
    // popup that needs an occupied slot is parked instead; an empty slot can still be filled.
    bool in_show_busy =
        (s_mgr.state & (kqx_popupmgr_busy | kqx_popupmgr_in_show)) == (kqx_popupmgr_busy | kqx_popupmgr_in_show);
    if (s_mgr.queue[index] == nullptr) {
        s_mgr.queue[index] = c;
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" inserted into queue index %u.", d->name,
                    static_cast<unsigned>(index));
    } else if (!in_show_busy && !prv_shift_back(index)) {
        // The shift may have dropped the last popup, opening a gap before index.
        size_t at = index;
        while (at > 0 && s_mgr.queue[at - 1] == nullptr) {
            --at;
        }
        s_mgr.queue[at] = c;
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" inserted into queue index %u.", d->name,
                    static_cast<unsigned>(at));
    } else if (s_mgr.pending == nullptr) {
        // The pending popup counts as queued: it takes its slot at the next placement.
        s_mgr.pending = c;
        s_mgr.pending_index = static_cast<uint8_t>(index);
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" pending insertion into queue.", d->name);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Popup \"%s\" not inserted into queue as pending slot is full.",
                    d->name);
        prv_event(10, d, priority, 0);
        // The context goes back unused: the preloaded one keeps its descriptor and its view, and
        // any other returns to the pool.
        if (c == s_mgr.preloaded) {
            c->word = kqx_popup_st_preloaded;
        } else {
            prv_clear_context(c);
        }
        return kqx_no_resources;
    }
    // prv_call_notice adds kqx_popup_op_live whenever there is a context, so it is subtracted here
    // to let the handler receive op itself.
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
        // A popup that is already in the queue answers through its own context, so showing it
        // again leads to requests on that context and not to a second entry.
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
    // Saved and put back because a handler may show another popup, which comes through here again
    // before this call has ended.
    uint32_t saved = s_mgr.default_word;
    s_mgr.default_word = default_word;
    uint32_t word = default_word;
    if (d->notice != nullptr) {
        uint32_t r = d->notice(op, c, channel, subtype, data);
        // A handler that returns kqx_popup_req_no_change or more accepts the default and adds its
        // own low 16 bits, where the priority sits. A smaller answer replaces the default
        // altogether.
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
        // Both bits together act as a toggle: the displayed popup is discarded, and any other is
        // moved to the front.
        if ((word & (kqx_popup_req_front | kqx_popup_req_front_or_discard)) ==
            (kqx_popup_req_front | kqx_popup_req_front_or_discard)) {
            word &= ~(kqx_popup_req_front | kqx_popup_req_front_or_discard);
            word |= c == s_mgr.displayed ? kqx_popup_req_discard : kqx_popup_req_front;
        }
        if ((word & kqx_popup_req_priority_mask) != 0) {
            // Bits 12 to 15 carry the priority, so 0x5000 gives 5. It is stored at once and taken
            // out of the word, since it is a value and not a request.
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
    // An answer with none of these bits asks for no insertion, so the popup is not queued.
    if ((word & 0x2FF0000u) == 0) {
        return 0;
    }
    uint8_t priority = static_cast<uint8_t>((word & kqx_popup_req_priority_mask) >> 12);
    // The priority comes from the answer, or from the show record for channel 21 with subtype 1,
    // or else from the descriptor. A 0 in the answer means "not given", so an answer cannot choose
    // priority 0 itself.
    if (priority == 0) {
        if (channel == 21 && subtype == 1 && data != nullptr) {
            priority = static_cast<const tQxPopupShowRecord*>(data)->priority;
        } else {
            priority = d->priority;
        }
    }
    prv_event(6, d, priority, word);
    // The popup starts deferred when the answer holds it, unless the same answer also releases the
    // hold.
    return prv_add_queue(d, op + kqx_popup_op_inserted, channel, subtype, data, priority,
                         (word & kqx_popup_req_front) != 0,
                         (word & kqx_popup_req_hold) != 0 && (word & kqx_popup_req_release_hold) == 0);
}

// Takes a queued popup out and frees its context, or prepares it again if it is the preloaded one.
// Afterwards c no longer describes the popup, and those behind it have moved up by one slot, so a
// loop that discards looks at the same index again.
static void prv_discard(tQxPopupContext* c) {
    int slot = prv_slot_of(c);
    QX_CHECK_AT(slot >= 0, kQxSource, 450);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Popupmgr: Discarding popup \"%s\".", prv_name(c));
    // The handler is told first, while the context, its state and its view are still whole. The
    // word travels as a number in the data pointer.
    prv_call_notice(c, nullptr, kqx_popup_op_discard - kqx_popup_op_live, 0, 0,
                    reinterpret_cast<const void*>(uintptr_t{c->word}), kqx_popup_req_invalid - 1);
    if (c->active_view != nullptr) {
        PELUview* v = c->active_view;
        c->active_view = nullptr;
        // A view that can be seen is parked for its exit animation, and one that cannot be seen is
        // deleted at once.
        prv_unload_view(v, Qxgui_PopupMgr_IsViewVisible(v, true, false) ? kUnloadNormal : kUnloadNow);
        s_mgr.state |= kqx_popupmgr_views_work;
    }
    c->word &= ~kqx_popup_st_view_loaded;
    if (c == s_mgr.displayed) {
        // The view was detached above, so this sends no hidden signal and merely ends the shown
        // time.
        prv_hide_displayed();
        s_mgr.displayed = nullptr;
    }
    bool releasing = false;
    if ((c->word & kqx_popup_st_focus) != 0) {
        // Asked before the popup leaves its slot. If another popup with focus stands ahead, those
        // behind stay suppressed by that one.
        if (prv_focus_before(static_cast<size_t>(slot))) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: NOT Clearing Popup suppression as %s is focus suppressed.",
                        "DiscardPopup", prv_name(c));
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
        // The queue has closed up, so this slot now holds the first popup that stood behind the
        // discarded one. The release goes on up to the next popup with focus, which keeps the rest
        // suppressed.
        for (size_t i = static_cast<size_t>(slot); i < kQxPopupQueueSize && s_mgr.queue[i] != nullptr; ++i) {
            tQxPopupContext* q = s_mgr.queue[i];
            if ((q->word & kqx_popup_st_focus) != 0) {
                Qx_DebugLog(kQxDebugLogLevel_Debug,
                            "%s: NOT Clearing Popup suppression as on %s discard as %s still active.", "DiscardPopup",
                            prv_name(c), prv_name(q));
                stopped = true;
                break;
            }
            prv_release_suppression(q);
        }
        if (!stopped) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Clearing Popup suppression as %s is discarding.", "DiscardPopup",
                        prv_name(c));
            s_mgr.state &= ~kqx_popupmgr_popup_focus;
        }
    }
    if (c == s_mgr.preloaded) {
        c->word &= ~kqx_popup_st_queued;
        prv_setup_preloaded(c);
    } else {
        prv_clear_context(c);
    }
    // Without a queued popup there is no deadline left to wake for.
    if (s_mgr.queue[0] == nullptr) {
        prv_disarm();
    }
}

// Moves a popup towards the front, and target must not be greater than from. Moving C from 2 to 0
// in A, B, C gives C, A, B.
static void prv_move_to(tQxPopupContext* c, size_t from, size_t target) {
    for (size_t i = from; i > target; --i) {
        s_mgr.queue[i] = s_mgr.queue[i - 1];
    }
    s_mgr.queue[target] = c;
    // A new order may change which popup is displayed.
    s_mgr.state |= kqx_popupmgr_views_work;
    // The popup may have passed the one whose focus suppressed it, and then it is free to show.
    if ((c->word & kqx_popup_st_suppressed) != 0 && !prv_focus_before(target)) {
        prv_release_suppression(c);
    }
}

// Takes a context out of the running when it becomes held.
static bool prv_become_held(tQxPopupContext* c, bool was_held, size_t slot) {
    // The deadline of a popup that was already held is a duration. Freezing it a second time would
    // subtract the clock from it again.
    if (was_held) {
        return false;
    }
    if ((c->word & kqx_popup_st_view_loaded) != 0) {
        s_mgr.state |= kqx_popupmgr_views_work;
    }
    // The popup's time was up when it was about to be held. The caller is told to discard it and
    // picks the moment itself, because it is walking the queue.
    if (c->deadline != 0 && prv_due(c->deadline, prv_now())) {
        c->deadline = 0;
        (void)slot;
        return true;
    }
    prv_freeze_deadline(c);
    return false;
}

// Walks the queue from the front and carries out each popup's request bits: first a discard, then
// focus, order and holding, with view requests left for the view pass. A placement or a new order
// starts the walk again at slot 0. It ends by running or requesting the view pass and by clearing
// the busy bit, which it sets itself and which closes the section of prv_enter.
void Qxgui_PopupMgr_ProcessRequests() {
    s_mgr.state |= kqx_popupmgr_busy;
    if ((s_mgr.state & kqx_popupmgr_requests) != 0) {
        // Cleared before the walk, so a request raised by a handler during it sets the flag again.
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
                    // Popups whose time is up are collected and discarded after the loop, because
                    // each discard would shift the slots that the loop is walking.
                    std::array<tQxPopupContext*, kQxPopupQueueSize> expired{};
                    size_t n_expired = 0;
                    for (size_t j = i + 1; j < kQxPopupQueueSize && s_mgr.queue[j] != nullptr; ++j) {
                        tQxPopupContext* q = s_mgr.queue[j];
                        // Popups behind the next one with focus are already suppressed by that
                        // one, so the walk stops there.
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
                        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Setting Popup suppression as %s is taking focus.",
                                    "SetPopupFocus", prv_name(c));
                        s_mgr.state |= kqx_popupmgr_popup_focus;
                    }
                }
            } else if ((c->word & kqx_popup_req_release_focus) != 0) {
                c->word &= ~kqx_popup_req_release_focus;
                if ((c->word & kqx_popup_st_focus) != 0) {
                    c->word &= ~kqx_popup_st_focus;
                    // A popup with focus further ahead still suppresses all that follow, so nobody
                    // is released.
                    if (prv_focus_before(i)) {
                        Qx_DebugLog(kQxDebugLogLevel_Debug,
                                    "%s: NOT Clearing Popup suppression as on %s release of focus as it is focus "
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
                            Qx_DebugLog(kQxDebugLogLevel_Debug,
                                        "%s: NOT Clearing Popup suppression as on %s release of focus as another "
                                        "popup still has focus.",
                                        "ClearPopupFocus", prv_name(c));
                        } else {
                            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Clearing Popup suppression as %s released focus.",
                                        "ClearPopupFocus", prv_name(c));
                            s_mgr.state &= ~kqx_popupmgr_popup_focus;
                        }
                    }
                }
            }
            bool restart = false;
            // Moves the popup forward or leaves it, and compares the descriptors' priorities, not
            // the contexts' current ones. With false it goes before the first of equal or larger
            // number: for 2, 4, 4 the one in slot 2 moves to 1. With true it goes before the first
            // above 1, but stays if another popup of priority 0 or 1 leads those not held.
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
                // The requests in bits 16 to 23 give way to a single replacement, which is set
                // after the clearing so that it survives.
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
                // release_hold takes effect together with hold: the pair ends a deferral, and hold
                // alone begins one.
                bool release = (c->word & kqx_popup_req_release_hold) != 0;
                c->word &= ~(kqx_popup_req_hold | kqx_popup_req_release_hold);
                if (release) {
                    bool was_held = prv_held(c);
                    c->word &= ~kqx_popup_st_deferred;
                    if (was_held && !prv_held(c)) {
                        if (c->deadline != 0) {
                            // The time left becomes a clock time again, once nothing else holds
                            // the popup.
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
                // A held popup shows nothing, so its remaining requests are dropped and not kept
                // for its release.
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
        if (!prv_display_on()) {
            // With the display off no frame would come to run the pass, so it runs here. The busy
            // bit is set, so Process does not call back into this function.
            Qxgui_PopupMgr_Process();
        } else {
            // The owner runs the pass before it paints the next frame.
            prv_invalidate(0);
        }
    }
    // Handlers in the view pass may have parked a popup, which gets its slot before the busy bit
    // is cleared.
    prv_place_pending();
    s_mgr.state &= ~kqx_popupmgr_busy;
}

// ---- lifecycle ----

bool Qxgui_PopupMgr_IsInitialised() { return prv_initialised(); }

eQxStatus Qxgui_PopupMgr_Init(tQxGuiAppContext* app) {
    QX_CHECK_AT(!prv_initialised() && app != nullptr && app->glue != nullptr, kQxSource, 700);
    // Both are reset before glue is set below; from that assignment on the manager counts as
    // initialised.
    s_mgr = tPopupMgr{};
    s_pool = {};
    s_mgr.glue = app->glue;
    s_mgr.app = app;
    // The calling thread becomes the owner that the later entry points check against.
    s_mgr.owner = std::this_thread::get_id();
    // The display counts as on until SetDisplayOn says otherwise.
    s_mgr.state = kqx_popupmgr_display_on;
    s_mgr.default_word = kqx_popup_req_invalid;
    // The timer is tied to the application's queue and this subtype, by which HandleMessage
    // recognises its wake-up.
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
    // There is no matching prv_leave, since the whole state is reset at the end. No other entry
    // point that opens a section may be called while this runs.
    prv_enter(718);
    s_mgr.enable_count = 0;
    // The end of the system application runs after its message loop, outside
    // the views' event loop: the popups still queued go as one of the loop's
    // actions, so their discard handlers and their views' unload handlers use
    // the UI library as they do when a popup closes while the watch runs.
    PELUglueContext* glue = static_cast<PELUglueContext*>(s_mgr.glue);
    const int32_t entered = pelu_event_enter_actions(glue);
    // Goes from the back, so a discard does not move entries that are still to be visited.
    for (size_t i = kQxPopupQueueSize; i-- > 0;) {
        if (s_mgr.queue[i] != nullptr) {
            // The discard hands the popup's word to its handler, which can tell from this bit that
            // the popup is closing and not being discarded on request.
            s_mgr.queue[i]->word |= kqx_popup_st_closing;
            prv_discard(s_mgr.queue[i]);
        }
    }
    {
        tGlLock lock;
        PELUview* parked = s_mgr.preloaded != nullptr ? s_mgr.preloaded->preloaded_view : nullptr;
        // The parked view of the preloaded popup may also be the pending one. It is left out here,
        // because it gets its unload event and its close just below.
        if (s_mgr.pending_view != nullptr && s_mgr.pending_view != parked) {
            prv_close_view(s_mgr.pending_view);
        }
        if (parked != nullptr) {
            s_mgr.preloaded->preloaded_view = nullptr;
            prv_system_event(parked, kpelu_ev_unload, true);
            prv_close_view(parked);
        }
        s_mgr.pending_view = nullptr;
        // Left only if the call above entered it, so an enclosing action of the library is not
        // ended early.
        if (entered == 1) {
            pelu_event_leave_actions(glue, glueGetTicks());
        }
    }
    Qxgui_Popups_Deinit(app);
    Qx_Vos_TimerDelete(s_mgr.timer);
    // This also clears the glue pointer, so the entry points that test prv_initialised turn calls
    // away from here on.
    s_mgr = tPopupMgr{};
    s_pool = {};
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_Enable(tQxGuiAppContext* app, PELUview* base_view) {
    if (base_view == nullptr) {
        return kqx_ok;
    }
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    prv_assert_owner(745);
    // Only the first call takes a base view. Later ones raise the count and keep the view already
    // set.
    if (s_mgr.enable_count++ > 0) {
        return kqx_ok;
    }
    prv_enter(749);
    s_mgr.state &= ~(kqx_popupmgr_views_above | kqx_popupmgr_base_hidden);
    if (app != nullptr && app->glue != nullptr) {
        s_mgr.glue = app->glue;
    }
    s_mgr.base_view = base_view;
    // A popup preloaded before this had no base view to load against, so its view is loaded now,
    // before the view pass that may need it.
    if (s_mgr.preloaded != nullptr && s_mgr.preloaded->active_view == nullptr) {
        prv_setup_preloaded(s_mgr.preloaded);
    }
    prv_update_views();
    // An exit left over from the first pass is not played; the view goes at once.
    if (s_mgr.pending_view != nullptr) {
        prv_delete_view(s_mgr.pending_view);
    }
    prv_leave(756);
    return kqx_ok;
}

// ---- requests from the system ----

eQxStatus Qxgui_PopupMgr_Show(const tQxPopupDescriptor* popup, uint32_t channel, uint16_t subtype, const void* data) {
    // May be called from a popup's handler inside a busy section, and in that case no signal is
    // sent. The popup itself decides through its notice handler, so a good status does not mean
    // that it was queued.
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    if (popup == nullptr) {
        return kqx_object_unavailable;
    }
    prv_assert_owner(768);
    prv_event(8, popup, popup->priority, channel);
    // The answer used when the handler leaves the decision to the manager: while relax is on the
    // popup is held, otherwise it is refreshed.
    uint32_t default_word = (s_mgr.state & kqx_popupmgr_relax) != 0 ? kqx_popup_req_hold : kqx_popup_req_refresh;
    // The earlier value is restored afterwards, so a show made inside another show does not end
    // the outer one's flag.
    uint32_t was_in_show = s_mgr.state & kqx_popupmgr_in_show;
    s_mgr.state |= kqx_popupmgr_in_show;
    uint32_t rc = prv_call_notice(nullptr, popup, kqx_popup_op_show, channel, subtype, data, default_word);
    s_mgr.state = (s_mgr.state & ~kqx_popupmgr_in_show) | was_in_show;
    if ((s_mgr.state & kqx_popupmgr_busy) == 0) {
        if (s_mgr.pending != nullptr) {
            // The parked popup has no request bits of its own. Without this flag prv_signal_owner
            // could find nothing to announce and the popup would wait for some other event.
            s_mgr.state |= kqx_popupmgr_requests;
        }
        prv_signal_owner();
    }
    return static_cast<eQxStatus>(rc);
}

// Queues a popup by its descriptor without asking its handler first, unlike Show; the handler
// hears of the insertion only. Showing a popup that is in the queue, or hiding one that is not,
// gives kqx_not_available. It opens its own section and so cannot be called inside one.
eQxStatus Qxgui_PopupMgr_ShowById(uint8_t popup_id, uint8_t show) {
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    if (d == nullptr) {
        return kqx_msg_not_handled;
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
            rc = kqx_not_available;
        } else {
            rc = prv_add_queue(d, kqx_popup_op_inserted_by_id, 0, popup_id, nullptr, d->priority, false,
                               (s_mgr.state & kqx_popupmgr_relax) != 0);
        }
    } else if (slot >= 0) {
        prv_discard(s_mgr.queue[static_cast<size_t>(slot)]);
    } else {
        rc = kqx_not_available;
    }
    prv_leave(810);
    return rc;
}

eQxStatus Qxgui_PopupMgr_ShowQueueEntry(uint8_t slot, uint32_t channel, uint16_t subtype, const void* data) {
    if (slot >= kQxPopupQueueSize || s_mgr.queue[slot] == nullptr) {
        return kqx_object_unavailable;
    }
    return Qxgui_PopupMgr_Show(s_mgr.queue[slot]->descriptor, channel, subtype, data);
}

eQxStatus Qxgui_PopupMgr_ClearQueue() {
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    prv_enter(825);
    bool any = false;
    // Discard handlers may show further popups, so the loop goes on until both the queue and the
    // pending slot are empty. Placing first makes sure that slot 0 is filled when only a pending
    // popup is left.
    while (s_mgr.queue[0] != nullptr || s_mgr.pending != nullptr) {
        prv_place_pending();
        prv_discard(s_mgr.queue[0]);
        any = true;
    }
    prv_leave(832);
    return any ? kqx_ok : kqx_not_available;
}

// This leaves a request: the popup stays in the queue until the requests are next carried out.
eQxStatus Qxgui_PopupMgr_DiscardByDescriptor(const tQxPopupDescriptor* popup) {
    for (tQxPopupContext* c : s_mgr.queue) {
        if (c != nullptr && c->descriptor == popup) {
            return Qxgui_PopupMgr_RequestDiscard(c);
        }
    }
    return kqx_error;
}

// Runs when the timer has fired: discards popups whose time is up, reports secondary deadlines,
// then arms the timer for the earliest one left.
static void prv_deadline_pass() {
    // The timer no longer waits for anything, and clearing this lets prv_arm accept the next
    // deadline, whatever it is.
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
        // The field of a held popup is the time left, so it is not compared with the clock.
        if (!prv_held(c) && prv_due(c->deadline, now)) {
            c->deadline = 0;
            c->word |= kqx_popup_st_closing;
            prv_discard(c);
            // The next popup has moved into this slot, so the index stays.
            continue;
        }
        // The secondary deadline keeps running while the popup is held and fires once. The popup
        // hears of it if its view is loaded, and by default the view then gets a signal.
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
            // The signed difference orders times across a clock wrap. A held popup takes part with
            // its secondary deadline alone.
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
        return kqx_msg_handled;
    }
    return Qxgui_Popups_RouteSystemMessage(type, subtype, payload);
}

// The owner's answer to the wake-up from prv_signal_owner. A section that ran in the meantime has
// cleared the signalled bit and done the work, so a late signal returns at once.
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

static constexpr uint32_t kModeHoldIndex = 2;
static constexpr uint32_t kModeHoldVibration = 20;

// Tries the cases in order: a queued call popup takes the press, a shortcut without a popup clears
// the queue, the two assistants yield to a queued dictation, and otherwise the shortcut's popup is
// asked with a default that depends on where it stands. Runs inside the section opened by
// TriggerShortcut, so discards here are immediate.
static eQxStatus prv_trigger_shortcut(uint8_t index, uint64_t value) {
    uint32_t long_press = 0;
    bool vibrate = QxSystemSettings_Get(kqx_system_setting_long_press, &long_press, sizeof(long_press)) == kqx_ok &&
                   long_press == 1;
    const tQxPopupDescriptor* call = Qxgui_Popups_GetDescriptor(kqx_popup_call);
    // 255 is the index GetQueueIndex gives for a popup that is not in the queue.
    if (Qxgui_PopupMgr_GetQueueIndex(call) != 255) {
        tQxPopupShowRecord record{};
        record.data = reinterpret_cast<const void*>(uintptr_t{index});
        record.result = 3;
        (void)Qxgui_PopupMgr_Show(call, 21, 3, &record);
        return kqx_ok;
    }
    const tQxPopupDescriptor* d = Qxgui_Popups_TriggerShortcut(index);
    if (d == nullptr) {
        // Nothing is cleared while the device is locked or an urgent popup leads. Otherwise every
        // popup but the one named by keep goes, and the index advances only past that one.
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
        if (index == kModeHoldIndex && vibrate) {
            (void)Qxsys_Vibration_Play(kModeHoldVibration);
        }
        // The status tells the caller that no popup took the press, although the queue may have
        // been cleared.
        return kqx_msg_not_handled;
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
        // The index is looked up again each time, because a discard moves the popups behind it.
        while ((at = Qxgui_PopupMgr_GetQueueIndex(corner)) != 255) {
            prv_discard(s_mgr.queue[at]);
        }
    }
    prv_event(9, d, d->priority, value);
    uint8_t slot = Qxgui_PopupMgr_GetQueueIndex(d);
    bool urgent = prv_urgent_leads();
    uint32_t default_word = 0;
    // With an urgent popup in front the default is 0, so nothing happens unless the handler asks
    // for it. Otherwise a popup not yet queued comes to the front, and pressing again for the
    // displayed one discards it, except for the two assistants.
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
    // Relax overrides whatever was chosen above, and the popup is held.
    if ((s_mgr.state & kqx_popupmgr_relax) != 0) {
        default_word = kqx_popup_req_hold;
    }
    (void)prv_call_notice(nullptr, d, kqx_popup_op_shortcut, 0, index, reinterpret_cast<const void*>(value),
                          default_word);
    if (index == kModeHoldIndex) {
        static constexpr uint32_t kTutorialModeHold = 3;
        (void)Qx_ServiceUserTutorial_SendEvent(&kTutorialModeHold, 1);
        // The vibration confirms a press that had a default action; a default of 0 stays silent.
        if (default_word != 0) {
            (void)Qxsys_Vibration_Play(kModeHoldVibration);
        }
    }
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_TriggerShortcut(uint8_t index, uint64_t value) {
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    prv_enter(905);
    eQxStatus rc = prv_trigger_shortcut(index, value);
    prv_leave(908);
    return rc;
}

eQxStatus Qxgui_PopupMgr_Preload(uint8_t popup_id) {
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    if (d == nullptr) {
        return kqx_msg_not_handled;
    }
    return Qxgui_PopupMgr_PreloadDescriptor(d);
}

// There is room for one preloaded popup, and it keeps the place until Deinit. A second request
// gives kqx_not_available, even for the same popup.
eQxStatus Qxgui_PopupMgr_PreloadDescriptor(const tQxPopupDescriptor* d) {
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    if (d == nullptr) {
        return kqx_object_unavailable;
    }
    if (s_mgr.preloaded != nullptr) {
        return kqx_not_available;
    }
    prv_enter(925);
    tQxPopupContext* c = prv_alloc();
    c->descriptor = d;
    // Set before the preparation, so the context counts as live when its handler is called.
    c->word = kqx_popup_st_preloaded;
    s_mgr.preloaded = c;
    prv_setup_preloaded(c);
    prv_leave(934);
    return kqx_ok;
}

// The owner's pass before a frame: carries out waiting requests, ends an exit animation that is
// over, updates the views and records whether popups stand above the base view. It does nothing
// until Enable has supplied that view.
void Qxgui_PopupMgr_Process() {
    if (!prv_initialised() || s_mgr.enable_count == 0) {
        return;
    }
    prv_assert_owner(941);
    // ProcessRequests also calls this function with the busy bit set, and the test keeps the two
    // from calling each other without end.
    if ((s_mgr.state & kqx_popupmgr_busy) == 0) {
        Qxgui_PopupMgr_ProcessRequests();
    }
    QX_CHECK_AT(s_mgr.base_view != nullptr, kQxSource, 942);
    // Read after the requests are done and put back at the end, so a section that called this
    // function stays busy.
    uint32_t was_busy = s_mgr.state & kqx_popupmgr_busy;
    s_mgr.state |= kqx_popupmgr_busy;
    tGlLock lock;
    if (s_mgr.pending_view != nullptr) {
        // The unsigned difference is the time elapsed, even across a clock wrap: after 500 ms the
        // view stays, after 501 it goes. A view that has become hidden goes at once.
        if (prv_now() - s_mgr.pending_time > kPendingDeletionMs ||
            !Qxgui_PopupMgr_IsViewVisible(s_mgr.pending_view, true, false)) {
            prv_delete_view(s_mgr.pending_view);
        } else {
            // Asks for another frame, so this pass comes back to check the time again.
            prv_invalidate(1);
        }
    }
    if ((s_mgr.state & kqx_popupmgr_views_work) != 0) {
        prv_update_views();
    }
    // A view closed just now stays in the stack until the library's loop takes
    // it out, and no frame need follow that: it no longer stands above the base
    // view, or the application in front would stay frozen behind it.
    PELUview* above = s_mgr.base_view->next;
    while (above != nullptr && prv_closed(above)) {
        above = above->next;
    }
    if (above != nullptr) {
        s_mgr.state |= kqx_popupmgr_views_above;
        // Display state is left out of the question, so a dark display alone does not mark the
        // base view as covered.
        if (Qxgui_PopupMgr_IsViewVisible(s_mgr.base_view, false, false)) {
            s_mgr.state &= ~kqx_popupmgr_base_hidden;
        } else {
            s_mgr.state |= kqx_popupmgr_base_hidden;
        }
    } else {
        s_mgr.state &= ~(kqx_popupmgr_views_above | kqx_popupmgr_base_hidden);
    }
    s_mgr.state = (s_mgr.state & ~kqx_popupmgr_busy) | was_busy;
}

// ---- requests from popups ----

eQxStatus Qxgui_PopupMgr_Request(tQxPopupContext* context, uint32_t bits) {
    // Notes the bits and wakes the owner, while the work is done later by ProcessRequests. The
    // priority is the exception and is stored at once. Bits that were already set cause no second
    // signal.
    if (context == nullptr) {
        return kqx_object_unavailable;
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
    // Bits outside the request range would overwrite the popup's state bits, which share the same
    // word.
    QX_CHECK_AT((bits & ~kqx_popup_req_all) == 0, kQxSource, 980);
    if (bits == 0) {
        return kqx_ok;
    }
    return Qxgui_PopupMgr_Request(context, bits);
}

eQxStatus Qxgui_PopupMgr_RequestDiscard(tQxPopupContext* context) {
    return Qxgui_PopupMgr_Request(context, kqx_popup_req_discard);
}

// Taking and releasing focus cancel each other, so the opposite request is removed before the new
// one is set and the last call wins. A priority of 255 leaves the current one, and a secondary_ms
// of 0 leaves the secondary deadline alone.
eQxStatus Qxgui_PopupMgr_RequestFocus(tQxPopupContext* context, uint32_t secondary_ms, uint8_t priority, uint8_t take) {
    if (context == nullptr) {
        return kqx_object_unavailable;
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
    // The priority takes bits 12 to 15 and replaces any in flags: priority 3 adds 0x3000.
    return (flags & ~kqx_popup_req_priority_mask) | (static_cast<uint32_t>(priority) << 12);
}

eQxStatus Qxgui_PopupMgr_SetTimeout(tQxPopupContext* context, uint32_t ms) {
    if (context == nullptr) {
        return kqx_object_unavailable;
    }
    Qxgui_PopupMgr_CheckPopup(context);
    if (ms == 0) {
        context->deadline = 0;
    } else if (prv_held(context)) {
        // A held popup stores the duration itself, and its release turns it into a clock time. The
        // timer is not armed for it.
        context->deadline = ms;
    } else {
        // A timeout of 3000 set at time 10000 ends at 13000, and a sum of exactly 0 becomes 1,
        // since 0 would mean no timeout.
        context->deadline = prv_nonzero(prv_now() + ms);
        prv_arm(context->deadline);
    }
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_SetSecondaryTimeout(tQxPopupContext* context, uint32_t ms) {
    if (context == nullptr) {
        return kqx_object_unavailable;
    }
    Qxgui_PopupMgr_CheckPopup(context);
    if (ms == 0) {
        context->secondary_deadline = 0;
    } else {
        // This is a clock time even for a held popup, because prv_deadline_pass checks the
        // secondary deadline whether the popup is held or not.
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
        // For a held popup the field already is the time left.
        return context->deadline;
    }
    uint32_t now = prv_now();
    if (prv_due(context->deadline, now)) {
        // A deadline that falls exactly now gives 1 and one already past gives 0, which is also
        // the answer for no deadline.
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

// A context that is not live fails the check, and null does too; there is no error result to test.
tQxPopupContext* Qxgui_PopupMgr_CheckPopup(tQxPopupContext* context) {
    QX_CHECK_AT(prv_is_live(context), kQxSource, 1068);
    return context;
}

// Answers false for null only. Any other pointer that is not a live popup fails the check and does
// not come back as false.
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
// Inside a notice handler this is the default answer of that call; between calls it is the invalid
// word set by Init. Before Init and after Deinit the value kept outside s_mgr is returned.
uint32_t Qxgui_PopupMgr_GetLastResult() { return s_mgr.glue == nullptr ? s_default_outside : s_mgr.default_word; }

// ---- queries ----

eQxStatus Qxgui_PopupMgr_GetQueueEntry(uint8_t slot, const tQxPopupDescriptor** descriptor, uint16_t* word,
                                       uint8_t* priority) {
    // The outputs may each be null and are left untouched when the call fails.
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    if (slot >= kQxPopupQueueSize || s_mgr.queue[slot] == nullptr) {
        return kqx_not_available;
    }
    const tQxPopupContext* c = s_mgr.queue[slot];
    if (descriptor != nullptr) {
        *descriptor = c->descriptor;
    }
    // The caller gets the low 16 bits; GetQueueWord gives all 32.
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

// Gives 255 for null, and for a popup that is pending and has no slot yet.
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

tQxPopupContext* Qxgui_PopupMgr_GetQueuedContext(const tQxPopupDescriptor* popup) {
    uint8_t slot = Qxgui_PopupMgr_GetQueueIndex(popup);
    return slot == 255 ? nullptr : s_mgr.queue[slot];
}

uint32_t Qxgui_PopupMgr_GetFlagsByDescriptor(const tQxPopupDescriptor* popup) {
    // Searches the pool and not the queue, so pending popups and an idle preloaded one are found
    // too. The null test matters because free contexts have a null descriptor and would match.
    for (const tQxPopupContext& c : s_pool) {
        if (popup != nullptr && c.descriptor == popup) {
            return c.word;
        }
    }
    return 0;
}

bool Qxgui_PopupMgr_HasQueuedPopups() { return s_mgr.queue[0] != nullptr; }

// The first popup that is not held decides, even if it is not in slot 0; priorities 0 and 1 are
// urgent.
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
    PELUview* top = s_mgr.base_view;
    while (top->next != nullptr) {
        top = top->next;
    }
    for (PELUview* v = top; v != nullptr; v = v->previous) {
        const tQxPopupContext* owner = nullptr;
        const char* kind = "unknown";
        if (v == s_mgr.base_view) {
            kind = "base_svgml";
        } else if (v == s_mgr.pending_view) {
            kind = "pending_deletion";
        }
        // The pool is searched because the preloaded popup can own a view without being queued.
        for (const tQxPopupContext& c : s_pool) {
            if (c.descriptor == nullptr) {
                continue;
            }
            if (c.active_view == v) {
                owner = &c;
                kind = "active_view";
            } else if (c.preloaded_view == v) {
                owner = &c;
                // A preloaded view that is playing its exit keeps the label pending_deletion,
                // which was set above.
                if (v != s_mgr.pending_view) {
                    kind = "pre_loaded_view";
                }
            }
        }
        Qx_DebugLog(level, "  Popup: \"%s\", Type: %s, Path: %s Svgml: 0x%x",
                    owner != nullptr ? prv_name(owner) : "none", kind, prv_view_path(v),
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(v)));
    }
}

// ---- state word and suppression ----

static bool prv_suppressed(uint32_t s) {
    // Three states suppress notifications by themselves: disabled notifications, dnd and sleep
    // mode. Exercise does so only together with its own suppression setting or exercise dnd, and
    // detected sleep only with the sleep setting.
    bool exercise =
        (s & kqx_popupmgr_exercise) != 0 && (s & (kqx_popupmgr_supp_exercise | kqx_popupmgr_exercise_dnd)) != 0;
    bool sleep = (s & kqx_popupmgr_sleep_detected) != 0 && (s & kqx_popupmgr_supp_sleep) != 0;
    return (s & (kqx_popupmgr_notif_disabled | kqx_popupmgr_dnd | kqx_popupmgr_sleep_mode)) != 0 || exercise || sleep;
}

// Bit 0 of change says whether to clear and is no state itself: 0x2 sets the display bit and 0x3
// clears it. Bit 0x80000 asks for the notification suppression to be worked out again. Each queued
// popup is told of the change, with default_word as the answer for handlers that leave it to the
// manager.
eQxStatus Qxgui_PopupMgr_SetStateFlags(uint32_t change, uint32_t default_word) {
    if (!prv_initialised()) {
        return kqx_no_registered_queue;
    }
    prv_assert_owner(1160);
    uint32_t bits = change & 0x37FFFEu;
    bool clear = (change & 1u) != 0;
    // Nothing would change, so no popup is told and the display signals are not repeated.
    if (clear ? (s_mgr.state & bits) == 0 : (s_mgr.state & bits) == bits) {
        return kqx_not_available;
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
            // Coded like change itself: 0x200 reports that suppression begins and 0x201 that it
            // ends.
            supp_change = now ? 0x200u : 0x201u;
            s_mgr.state =
                now ? (s_mgr.state | kqx_popupmgr_notif_suppressed) : (s_mgr.state & ~kqx_popupmgr_notif_suppressed);
        }
    }
    prv_enter(1182);
    for (size_t i = 0; i < kQxPopupQueueSize && s_mgr.queue[i] != nullptr; ++i) {
        tQxPopupContext* c = s_mgr.queue[i];
        // Larger changes are not passed on themselves: 0x80020 from SetExerciseInProgress is,
        // while 0x84000 from SetNotifDisabled reaches popups only if the suppression flips.
        if (change <= 0x83FFFu) {
            prv_call_notice(c, nullptr, kqx_popup_op_state_changed - kqx_popup_op_live, 0, 0,
                            reinterpret_cast<const void*>(uintptr_t{change}), default_word);
        }
        // The slot is read again, since the handler of the first notice may have changed the
        // queue.
        if (supp_change != 0 && s_mgr.queue[i] == c) {
            prv_call_notice(c, nullptr, kqx_popup_op_state_changed - kqx_popup_op_live, 0, 0,
                            reinterpret_cast<const void*>(uintptr_t{supp_change}), 0);
        }
    }
    if ((change & 0x2u) != 0) {
        if (clear) {
            prv_hide_displayed();
            // With the display off a parked view need not finish its exit. The flag makes the
            // closing ProcessRequests run Process, which deletes a view that is no longer visible.
            if (s_mgr.pending_view != nullptr) {
                s_mgr.state |= kqx_popupmgr_views_work;
            }
        } else {
            prv_signal_shown();
        }
    }
    prv_leave(1205);
    return kqx_ok;
}

eQxStatus Qxgui_PopupMgr_SetDisplayOn(bool on) {
    if (on) {
        (void)Qxgui_PopupMgr_SetStateFlags(0x401u, 0);
        // The call before this one clears the touch timeout that SetTouchTimeout sets with 0x400,
        // so popups hear of that before the display comes on. Its status is ignored, because the
        // bit is usually clear already.
        return Qxgui_PopupMgr_SetStateFlags(0x2u, 0);
    }
    return Qxgui_PopupMgr_SetStateFlags(0x3u, 0);
}

static eQxStatus prv_set(uint32_t word, bool on, uint32_t default_on = 0, uint32_t default_off = 0) {
    // Adding 1 sets bit 0 and so turns the word into its clearing form: 0x4 locks and 0x5 unlocks.
    // The words passed in must be even.
    return Qxgui_PopupMgr_SetStateFlags(on ? word : word + 1, on ? default_on : default_off);
}

eQxStatus Qxgui_PopupMgr_SetLocked(bool on) { return prv_set(0x4u, on); }
eQxStatus Qxgui_PopupMgr_SetOffWrist(bool on) { return prv_set(0x8u, on); }
eQxStatus Qxgui_PopupMgr_SetChargerConnected(bool on) { return prv_set(0x10u, on); }
eQxStatus Qxgui_PopupMgr_SetChargerVoltageLow(bool on) { return prv_set(0x800u, on); }
// The 0x80000 in this word and in some below is the request to work out the notification
// suppression again, for states that prv_suppressed reads.
eQxStatus Qxgui_PopupMgr_SetExerciseInProgress(bool on) { return prv_set(0x80020u, on); }
// Passes default answers of its own, so turning relax on or off also changes queued popups whose
// handlers leave the decision to the manager.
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
// Exercise dnd counts only while an exercise is in progress; the general dnd counts at any time.
bool Qxgui_PopupMgr_IsDndActive() {
    if (prv_bit(kqx_popupmgr_dnd)) {
        return true;
    }
    return prv_bit(kqx_popupmgr_exercise_dnd) && prv_bit(kqx_popupmgr_exercise);
}
tQxPopupMgrState Qxgui_PopupMgr_GetState() {
    // Reading the state this way also writes the view stack to the debug log.
    Qxgui_PopupMgr_DumpViews(false);
    return s_mgr.state;
}

// ---- debug requests: the switcher's side ----

static tQxPopupMgrSwitcherLockFn s_lock_hook = nullptr;
void Qxgui_PopupMgr_SetSwitcherLockHook(tQxPopupMgrSwitcherLockFn lock) { s_lock_hook = lock; }

// Runs one debug request through the same functions the system uses, so their rules on the owner
// thread and the busy section apply here too.
void Qxgui_PopupMgr_DebugExecute(const tQxPopupMgrDebugRequest* request, tQxGuiAppContext* app, PELUview* base_view,
                                 tQxPopupMgrDebugReply* reply) {
    // Cleared first, so the fields that a request does not fill read as 0.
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
        case kqx_popupmgr_req_display:
            if (flag) {
                (void)Qxsys_AppIdle_EnableDisplay(true);
            }
            rc = Qxgui_PopupMgr_SetDisplayOn(flag);
            break;
        case kqx_popupmgr_req_lock:
            if (s_lock_hook != nullptr) {
                s_lock_hook(flag);
            } else {
                // Without a switcher the manager's own lock state stands for the device's.
                (void)Qxgui_PopupMgr_SetLocked(flag);
            }
            rc = kqx_ok;
            break;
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
            // A request with flag 0 reports success and changes nothing.
            if (!flag) {
                rc = kqx_ok;
            } else if (base_view == nullptr) {
                rc = kqx_not_available;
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
            // The reply has room for the low 16 bits of the state, so the flags above them are not
            // reported.
            reply->word = static_cast<uint16_t>(Qxgui_PopupMgr_GetState() & 0xFFFFu);
            rc = kqx_ok;
            break;
        case kqx_popupmgr_req_battery_hot: rc = Qxgui_PopupMgr_SetBatteryHot(flag); break;
        case kqx_popupmgr_req_battery_cold: rc = Qxgui_PopupMgr_SetBatteryCold(flag); break;
        default: rc = kqx_not_available; break;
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
