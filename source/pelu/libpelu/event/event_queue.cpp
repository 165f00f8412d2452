// Events: numberings, the event ring, handler calls and the handler registry.
#include "source/pelu/libpelu/event/event_queue.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/pelulib/pelu_profiler.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/pelulib/pelu_profiler.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

namespace {

constexpr uint32_t k_no_public = 0xFFFFu;
// Internal code -> public code (k_no_public: none reaches the application).
constexpr std::array<uint16_t, PELU_INTERNAL_EVENT_COUNT> k_internal_to_public = {
    0,  35, 26, 27, 28, 12, 13, 14, 15, 16,          19, 22, 58, 59, 60, 0,  0,  45, 24, 25, 46, 47,
    40, 41, 38, 39, 36, 37, 42, 43, 44, 0,           0,  5,  6,  8,  9,  10, 11, 23, 2,  3,  29, 30,
    31, 0,  0,  0,  1,  4,  34, 7,  33, k_no_public, 57, 48, 51, 52, 53, 54, 55, 56, 49, 50, 61};
// Internal codes without a name map to 0 in both directions; "setsize" arrives
// from the application only.
constexpr std::array<uint8_t, PELU_PUBLIC_EVENT_COUNT> prv_build_public_to_internal() {
    std::array<uint8_t, PELU_PUBLIC_EVENT_COUNT> out{};
    // Starts at 1 because 0 stands for "no event" on both sides. Public codes that no entry names,
    // such as 17, keep the initial 0, and k_no_public fails the range test, so it never becomes an
    // index.
    for (uint32_t i = 1; i < PELU_INTERNAL_EVENT_COUNT; ++i) {
        uint16_t p = k_internal_to_public[i];
        if (p != 0 && p < PELU_PUBLIC_EVENT_COUNT) out[p] = static_cast<uint8_t>(i);
    }
    return out;
}
constexpr std::array<uint8_t, PELU_PUBLIC_EVENT_COUNT> k_public_to_internal = prv_build_public_to_internal();

// Public numbers, for use before a code has been converted; the kpelu_ev_ names are internal ones.
constexpr uint32_t k_public_setvalue = 51, k_public_setstate = 48;
constexpr uint32_t k_stack_limit = 10240;

// A source must be the system, the application or a valid element. A target may also be undefined
// or the system callback.
bool prv_ref_ok(PELUview* view, int32_t ref, bool target) {
    if (ref == PELU_REF_SYSTEM || ref == PELU_REF_APPLICATION) return true;
    if (target && (ref == PELU_REF_UNDEFINED || ref == PELU_REF_SYSTEM_CALLBACK)) return true;
    return pelu_elem_valid(view, ref);
}

// With this option set, the application sees public codes and element handles; without it,
// internal codes and raw refs.
bool prv_public(PELUview* view) { return glueGetFlag(view->glue, PELU_OPT_PUBLIC_EVENTS) != 0; }

// These codes skip the ring. A setvalue's last word may be the address of a scroll record, which
// has to be still there when the handler reads it.
bool prv_immediate(uint32_t code) {
    return code == kpelu_ev_paint || (code >= kpelu_ev_setvalue && code <= kpelu_ev_setdata);
}

bool prv_scripted(uint8_t script) { return script == 35 || script == 36 || script == 45; }

// A type name that found no row (unknown or disabled) leaves the element untyped.
bool prv_typed(uint16_t type) { return type >= PELU_FIRST_TYPE_HANDLE && type <= 0xFFFE; }

// Goes straight to the callback instead of through call_event_handler, so delivering a queued
// event neither raises the nesting count nor starts another drain by itself.
int32_t prv_deliver_queued(PELUeventContext* ec, const PELUevent& ev) {
    if (ev.target == PELU_REF_SYSTEM) {
        return send_system_event(ev.view, static_cast<int32_t>(ev.view->start), ev.time, ev.code, ev.value, ev.first,
                                 ev.second, 0);
    }
    (void)ec;
    return call_event_callback(ev.view, ev.source, ev.target, ev.time, ev.code, ev.value, ev.first, ev.second);
}

const char* prv_trace_id(PELUview* view, int32_t ref) {
    const char* id = ref == PELU_REF_APPLICATION ? view->data->name
                     : ref == PELU_REF_SYSTEM    ? "SYSTEM"
                     : ref == PELU_REF_UNDEFINED ? "UNDEFINED"
                                                 : pelu_elem_id_text(view, ref);
    size_t n = std::strlen(id);
    // Keeps the last 30 characters, the width of the trace column: a 34-character id loses its
    // first four.
    return n > 30 ? id + n - 30 : id;
}

}  // namespace

// ---- numberings ----

uint32_t map_xml_event_to_pelu_event(uint32_t code) {
    // Public code 0 means that the application has no such event. invoke_view_callback relies on
    // this to withhold the call from the view callback.
    if (code >= PELU_INTERNAL_EVENT_COUNT) {
        return glueReportError(PELU_ERR_INVALID, "map_xml_event_to_pelu_event", __LINE__), 0;
    }
    // Zeroed here and not in the table, so the reverse table still keeps whatever entries these
    // two codes have there.
    if (code == kpelu_ev_setposition || code == kpelu_ev_setsize) code = 0;
    uint16_t p = k_internal_to_public[code];
    return p == k_no_public ? 0 : p;
}

uint32_t map_pelu_event_to_xml_event(uint32_t code) {
    if (code >= PELU_PUBLIC_EVENT_COUNT) {
        return glueReportError(PELU_ERR_INVALID, "map_pelu_event_to_xml_event", __LINE__), 0;
    }
    return k_public_to_internal[code];
}

// Codes from select up to 27 move down by 18, so 27 becomes 9. Custom becomes 99 and anything
// above 99 passes unchanged. Other values from 31 to 99 are reported, and the rest give 0 without
// a report.
int64_t map_xml_state_to_pelu_state(int64_t state) {
    if (state >= kpelu_ev_select && state <= 27) return state - 18;
    if (state == kpelu_ev_custom) return 99;
    if (state > 99) return state;
    if (state >= 31) return glueReportError(PELU_ERR_INVALID, "map_xml_state_to_pelu_state", __LINE__), 0;
    return 0;
}

// The inverse: 2 to 9 become 20 to 27 and 99 becomes custom. 10 to 98 are reported, while 0, 1 and
// negative values quietly give 0.
int64_t map_pelu_state_to_xml_state(int64_t state) {
    if (state >= 2 && state <= 9) return state + 18;
    if (state == 99) return kpelu_ev_custom;
    if (state > 99) return state;
    if (state >= 10) return glueReportError(PELU_ERR_INVALID, "map_pelu_state_to_xml_state", __LINE__), 0;
    return 0;
}

// Rewrites the caller's words in place, so callers that still need the internal ones pass copies;
// a null pointer skips that word. `first` turns from a mode into a flag: 0 becomes 1, while 1, 2
// and 3 become 0. Values outside 0 to 3 are left alone.
uint32_t map_xml_event_to_pelu_event_args(uint32_t code, int64_t* first, int64_t* second) {
    if (code == kpelu_ev_setstate && second != nullptr) *second = map_xml_state_to_pelu_state(*second);
    if ((code == kpelu_ev_setstate || code == kpelu_ev_setvalue) && first != nullptr && *first >= 0 && *first <= 3) {
        *first = *first == 0 ? 1 : 0;
    }
    return map_xml_event_to_pelu_event(code);
}

// Turns the flag back into a mode: 0 becomes 3 and anything else becomes 0. Internal modes 1 and 2
// don't survive a round trip, since both go out as 0 and come back as 3. The comparisons use
// public numbers because `code` isn't converted until the end.
uint32_t map_pelu_event_to_xml_event_args(uint32_t code, int64_t* first, int64_t* second) {
    if ((code == k_public_setvalue || code == k_public_setstate) && first != nullptr) *first = *first == 0 ? 3 : 0;
    if (code == k_public_setstate && second != nullptr) *second = map_pelu_state_to_xml_state(*second);
    return map_pelu_event_to_xml_event(code);
}

// ---- posting and delivery ----

int32_t post_event_callback(PELUview* view, uint32_t source, uint32_t target, int64_t time, uint32_t code,
                            uint32_t value, uint32_t first, uint32_t second) {
    // Widens 32-bit words with their sign, so 0xFFFFFFFF becomes -1, while 0x80000000 is the mark
    // for an undefined word.
    auto word = [](uint32_t w) {
        return w == 0x80000000u ? PELU_WORD_UNDEFINED : static_cast<int64_t>(static_cast<int32_t>(w));
    };
    return post_event_handler(view, static_cast<int32_t>(source), static_cast<int32_t>(target), time, code, word(value),
                              word(first), word(second));
}

// Delivers at once when nothing is being delivered and the queue isn't held, and otherwise stores
// the event in the ring. A handler can thus post without being re-entered, except for the
// immediate codes. The handler's status isn't passed on: 0 means that the event was accepted, not
// that it was handled.
int32_t post_event_handler(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second) {
    if (view == nullptr) return PELU_ERR_INVALID;
    // The system callback isn't a valid target for posting, though call_event_handler does take
    // it.
    if ((source != PELU_REF_SYSTEM && source != PELU_REF_APPLICATION && !pelu_elem_valid(view, source)) ||
        (target != PELU_REF_SYSTEM && target != PELU_REF_APPLICATION && target != PELU_REF_UNDEFINED &&
         !pelu_elem_valid(view, target))) {
        return PELU_ERR_INVALID;
    }
    // While a view is loading under public events, a post is dropped with success, whereas
    // call_event_handler reports an error for the same state.
    if ((view->flags_b & PELU_VIEW_LOADING) && prv_public(view)) return 0;
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return glueReportError(PELU_ERR_INVALID, "post_event_handler", __LINE__), PELU_ERR_INVALID;
    if (prv_immediate(code) || (ec->nesting == 0 && ec->queue_hold == 0)) {
        call_event_handler(view, source, target, time, code, value, first, second);
        return 0;
    }
    // queue_write is the slot last filled and queue_read the slot last taken, so equal indexes
    // mean an empty ring. One slot therefore stays unused, and a 40-entry ring holds 39 events;
    // after slot 39 comes slot 0.
    int32_t next = (ec->queue_write + 1) % static_cast<int32_t>(PELU_EVENT_RING);
    if (next == ec->queue_read) {
        // With the ring full the new event is discarded and the older ones stay. The return is
        // still 0, so this report is the sole sign of it.
        glueReportError(PELU_ERR_QUEUE_FULL, "write_event_queue", __LINE__);
        return 0;
    }
    ec->ring[next] = PELUevent{view, source, target, time, code, value, first, second};
    ec->queue_write = next;
    return 0;
}

// Delivers waiting events in posting order until the ring is empty or a hold is set. Events that
// handlers post meanwhile join the end and are taken by the same loop.
int32_t process_event_queue(PELUeventContext* ec) {
    if (ec == nullptr) return PELU_ERR_INVALID;
    if (ec->queue_hold != 0) return 0;
    while (ec->queue_read != ec->queue_write) {
        // The index moves before delivery because a handler may drain the queue itself; otherwise
        // that inner drain would deliver this event again. The event is copied out since, once an
        // inner drain has moved on, new posts can reuse its slot.
        ec->queue_read = (ec->queue_read + 1) % static_cast<int32_t>(PELU_EVENT_RING);
        PELUevent ev = ec->ring[ec->queue_read];
        prv_deliver_queued(ec, ev);
        // A handler may have set the hold; what is left waits for a later drain.
        if (ec->queue_hold != 0) break;
    }
    return 0;
}

// Delivers one event synchronously and returns the receiver's status, or 0 for the system target.
// Events already waiting go first, and those posted during the call are drained before the
// outermost call returns.
int32_t call_event_handler(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second) {
    if (view == nullptr || !prv_ref_ok(view, source, false) || !prv_ref_ok(view, target, true)) {
        return PELU_ERR_INVALID;
    }
    // System errors for the application get through both loading and a held queue, so a failure
    // during loading can still be reported.
    bool error_to_app = code == kpelu_ev_error && source == PELU_REF_SYSTEM && target == PELU_REF_APPLICATION;
    if ((view->flags_b & PELU_VIEW_LOADING) && prv_public(view) && code != kpelu_ev_preload && !error_to_app) {
        return glueReportError(PELU_ERR_INVALID, "call_event_handler", __LINE__), PELU_ERR_INVALID;
    }
    PELUeventContext* ec = pelu_view_event_context(view);
    bool first_load = code == kpelu_ev_load && second == 1;
    // A held queue refuses direct calls too, apart from the first load phase and system errors.
    // For those two the drain below returns at once, so they overtake the waiting events.
    if (ec == nullptr || (ec->queue_hold != 0 && !first_load && !error_to_app)) {
        return glueReportError(PELU_ERR_INVALID, "call_event_handler", __LINE__), PELU_ERR_INVALID;
    }
    // Raised before the drain so that handlers run by it find a nonzero count and their posts go
    // into the ring.
    ++ec->nesting;
    process_event_queue(ec);
    int32_t status;
    if (target == PELU_REF_SYSTEM) {
        send_system_event(view, static_cast<int32_t>(view->start), time, code, value, first, second, 0);
        status = 0;
    } else {
        status = call_event_callback(view, source, target, time, code, value, first, second);
    }
    // Drained while the count is still 1, so that posts from these handlers are queued and picked
    // up by the same loop. Inner calls leave the work to the outermost one.
    if (ec->nesting == 1) process_event_queue(ec);
    --ec->nesting;
    return status;
}

// Uses the same typed-or-scripted test as the walk in call_event_callback. Change both together,
// or this answer will no longer name the element that gets the event.
int32_t event_receiver(PELUview* view, int32_t target) {
    if (view == nullptr) return PELU_REF_UNDEFINED;
    for (int32_t e = target; pelu_elem_valid(view, e); e = pelu_elem_parent(view, e)) {
        if (prv_typed(pelu_elem_type(view, e)) || prv_scripted(get_svgml_script_events(view, e))) return e;
    }
    return PELU_REF_UNDEFINED;
}

// Climbs from the target to the first element with a type or a script and stops there, whatever
// its handler returns: events don't bubble further. If there is no such element, the event goes to
// the application's view callback.
int32_t call_event_callback(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second) {
    if (view == nullptr) return PELU_ERR_INVALID;
    if (get_stack_depth(0) > k_stack_limit) {
        glueReportDocumentError(view->data->name, 0, PELU_ERR_STACK, "Stack overflow", nullptr, nullptr);
    }
    bool system_to_app = source == PELU_REF_SYSTEM && target == PELU_REF_APPLICATION;
    // A view that isn't interactive swallows events with success, except for errors and signals
    // from the system to the application.
    if (!(view->flags_b & PELU_VIEW_INTERACTIVE) &&
        !(system_to_app && (code == kpelu_ev_error || code == kpelu_ev_signal))) {
        return 0;
    }
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return glueReportError(PELU_ERR_INVALID, "call_event_callback", __LINE__), PELU_ERR_INVALID;
    PELUtraceHook hook = pelu_get_trace_hook(view->glue);
    for (int32_t e = target; pelu_elem_valid(view, e); e = pelu_elem_parent(view, e)) {
        uint16_t type = pelu_elem_type(view, e);
        bool typed = prv_typed(type);
        bool scripted = prv_scripted(get_svgml_script_events(view, e));
        if (!typed && !scripted) continue;
        int32_t kind = 0;
        void* handler = nullptr;
        // `handler` stays null if the type has none; the script, if there is one, still runs
        // before that ends the delivery.
        if (typed) get_type_callback(view, type, &kind, &handler, nullptr, nullptr);
        // The hook gets the internal code and unconverted words, ahead of both script and handler.
        if (hook != nullptr) hook(view, source, e, time, code, value, first, second);
        // Runs in addition to the type's handler and before it; its status is ignored.
        if (scripted) script_event_callback(view, source, e, time, code, value, first, second);
        if (handler == nullptr) return 0;
        // During unloading, handlers are cut off from everything but the system's second unload
        // phase. The script above has already run by then.
        if ((view->flags_b & PELU_VIEW_UNLOADING) &&
            !(code == kpelu_ev_unload && source == PELU_REF_SYSTEM && second == 2)) {
            return 0;
        }
        if (kind == PELU_KIND_TYPE) {
            // Internal handlers take raw refs and internal codes, so nothing is converted.
            return reinterpret_cast<PELUinternalHandler>(handler)(view, source, e, time, code, value, first, second);
        }
        if (kind == PELU_KIND_CLASS) {
            bool temp_source = false, temp_element = false;
            uint32_t hs = pelu_offset_to_handle(view, source, &temp_source);
            uint32_t he = pelu_offset_to_handle(view, e, &temp_element);
            // Copies, because the conversion overwrites its arguments. A code without a public
            // number reaches this handler as 0, whereas invoke_view_callback withholds it from the
            // view callback.
            int64_t f = first, s = second;
            uint32_t pcode = map_xml_event_to_pelu_event_args(code, &f, &s);
            int32_t status = reinterpret_cast<PELUpublicHandler>(handler)(view, hs, he, time, pcode, value, f, s);
            // Handles made just for this call are released after it; ones that already existed are
            // left alone.
            if (temp_source) delete_xml_elem_handle(view, hs);
            if (temp_element) delete_xml_elem_handle(view, he);
            return status;
        }
        return glueReportError(PELU_ERR_INVALID, "call_event_callback", __LINE__), PELU_ERR_INVALID;
    }
    // Picks the element to name to the application. For a system event that is the target, or the
    // system itself if the target is undefined or the application. For other events it is the
    // source.
    int32_t element;
    if (source == PELU_REF_SYSTEM) {
        element = (target == PELU_REF_UNDEFINED || target == PELU_REF_APPLICATION) ? PELU_REF_SYSTEM : target;
    } else {
        element = source;
    }
    // An element without an id isn't reported to the application. Special refs are negative and
    // skip this test.
    if (element >= 0 && pelu_elem_id_text(view, element)[0] == '\0') return 0;
    if (hook != nullptr) hook(view, element, PELU_REF_APPLICATION, time, code, value, first, second);
    return invoke_view_callback(view, element, target, time, code, value, first, second);
}

int32_t invoke_view_callback(PELUview* view, int32_t element, int32_t target, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    if (view == nullptr) return PELU_ERR_INVALID;
    if (view->flags_a & PELU_BUILD_NO_CALLBACKS) {
        return glueReportError(PELU_ERR_INVALID, "invoke_view_callback", __LINE__), PELU_ERR_INVALID;
    }
    void* application = pelu_view_application(view);
    PELUappViewCallback callback = pelu_view_callback(view);
    // Without public events the callback gets the raw ref and internal code, with 0 for an
    // undefined element. The system callback isn't consulted on this path.
    if (!prv_public(view)) {
        if (callback == nullptr) return 0;
        uint32_t e = element == PELU_REF_UNDEFINED ? 0 : static_cast<uint32_t>(element);
        return callback(view, e, application, time, code, value, first, second);
    }
    bool temporary = false;
    uint32_t handle = pelu_offset_to_handle(view, element, &temporary);
    int64_t f = first, s = second;
    uint32_t pcode = map_xml_event_to_pelu_event_args(code, &f, &s);
    int32_t status = 0;
    // The system callback is called even if the public code is 0; the view callback is not.
    if (target == PELU_REF_SYSTEM_CALLBACK) {
        PELUeventContext* ec = pelu_view_event_context(view);
        if (ec != nullptr && ec->system_callback != nullptr) {
            status = ec->system_callback(view, handle, 1, ec->system_user, time, pcode, value, f, s);
        }
    } else if (callback != nullptr && pcode != 0) {
        status = callback(view, handle, application, time, pcode, value, f, s);
    }
    if (temporary) delete_xml_elem_handle(view, handle);
    return status;
}

int32_t script_event_callback(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second) {
    PELUappScriptCallback script = pelu_view_script(view);
    if (script == nullptr) {
        // With no script callback set, the event is sent on to the application with the scripted
        // element as its source, and call_event_callback then names that element to the view
        // callback.
        return call_event_handler(view, element, PELU_REF_APPLICATION, time, code, value, first, second);
    }
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return PELU_ERR_INVALID;
    // The same nesting and draining order as in call_event_handler: waiting events go before the
    // script runs, and the outermost level drains again afterwards.
    ++ec->nesting;
    process_event_queue(ec);
    int32_t status;
    if (!prv_public(view)) {
        auto word = [](int32_t r) { return r == PELU_REF_UNDEFINED ? 0u : static_cast<uint32_t>(r); };
        status =
            script(view, word(source), word(element), pelu_view_application(view), time, code, value, first, second);
    } else {
        bool ts = false, te = false;
        uint32_t hs = pelu_offset_to_handle(view, source, &ts);
        uint32_t he = pelu_offset_to_handle(view, element, &te);
        int64_t f = first, s = second;
        uint32_t pcode = map_xml_event_to_pelu_event_args(code, &f, &s);
        status = script(view, hs, he, pelu_view_application(view), time, pcode, value, f, s);
        if (ts) delete_xml_elem_handle(view, hs);
        if (te) delete_xml_elem_handle(view, he);
    }
    if (ec->nesting == 1) process_event_queue(ec);
    --ec->nesting;
    return status;
}

// ---- registry ----

int32_t register_event_handler(PELUglueContext* ctx, const char* name, PELUinternalHandler handler) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (name == nullptr || name[0] == '\0' || handler == nullptr || ec == nullptr) return PELU_ERR_INVALID;
    int32_t free_row = -1;
    for (uint32_t i = 0; i < PELU_HANDLER_ROWS; ++i) {
        PELUregisteredHandler& row = ec->handlers[i];
        if (row.name != nullptr && std::strcmp(row.name, name) == 0) {
            PELUinternalHandler have = row.handler;
            // A row may hold a name without a handler; the type table is asked then, and the row
            // is filled if that has none either.
            if (have == nullptr) have = pelu_type_handler_by_name(ctx, name);
            if (have == nullptr) {
                row.handler = handler;
                return 0;
            }
            return have == handler ? 0 : PELU_ERR_EXISTS;
        }
        // The first empty row is noted but the search goes on, since the name may still turn up in
        // a later row.
        if (free_row < 0 && row.name == nullptr && row.handler == nullptr) free_row = static_cast<int32_t>(i);
    }
    if (free_row < 0) return PELU_ERR_NO_MEMORY;
    PELUinternalHandler typed = pelu_type_handler_by_name(ctx, name);
    // A name the type table already serves needs no row of its own.
    if (typed != nullptr) return typed == handler ? 0 : PELU_ERR_EXISTS;
    // Names are packed after the last stored name, from the pool's second byte.
    size_t used = 1;
    for (const PELUregisteredHandler& row : ec->handlers) {
        if (row.name == nullptr) continue;
        // One past the name's terminator: "tab" at offset 1 fills bytes 1 to 4, so the next name
        // starts at 5.
        size_t end = static_cast<size_t>(row.name - ec->name_pool) + std::strlen(row.name) + 1;
        if (end > used) used = end;
    }
    while (used < PELU_HANDLER_POOL && ec->name_pool[used] != '\0') used += std::strlen(ec->name_pool + used) + 1;
    size_t length = std::strlen(name);
    // The extra one leaves the pool's last byte unused.
    if (used + length + 1 > PELU_HANDLER_POOL - 1) return PELU_ERR_NO_MEMORY;
    std::memcpy(ec->name_pool + used, name, length + 1);
    ec->handlers[free_row] = PELUregisteredHandler{ec->name_pool + used, handler};
    return 0;
}

int32_t unregister_event_handler(PELUglueContext* ctx, const char* name) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (name == nullptr || name[0] == '\0' || ec == nullptr) return PELU_ERR_INVALID;
    for (PELUregisteredHandler& row : ec->handlers) {
        if (row.name != nullptr && std::strcmp(row.name, name) == 0) {
            // Frees the row but leaves the name's text in the pool; the next registration steps
            // over it when it looks for room.
            row = PELUregisteredHandler{};
            return 0;
        }
    }
    return PELU_ERR_INVALID;
}

// ---- traces ----

void pelu_format_trace_word(int64_t word, char* out, uint32_t size) {
    if (word == PELU_WORD_UNDEFINED) {
        std::snprintf(out, size, "UNDEF");
    } else if (word > -1024 && word < 1024) {
        std::snprintf(out, size, "%" PRId64, word);
    } else {
        auto w = static_cast<uint64_t>(word) & 0xFFFFFFFFu;
        if (w < 0x10000) {
            std::snprintf(out, size, "%04X", static_cast<unsigned>(w));
        } else {
            std::snprintf(out, size, "%04X:%04X", static_cast<unsigned>(w >> 16), static_cast<unsigned>(w & 0xFFFF));
        }
    }
}

// Hook that logs one line per event, with ids cut to their last 30 characters. The name lookup
// expects internal codes, which is what the delivery functions pass to hooks.
void trace_event(PELUview* view, int32_t element, int32_t target, int64_t, uint32_t code, int64_t value, int64_t first,
                 int64_t second) {
    if (view == nullptr) return;
    char a[24], b[24], c[24];
    pelu_format_trace_word(value, a, sizeof(a));
    pelu_format_trace_word(first, b, sizeof(b));
    pelu_format_trace_word(second, c, sizeof(c));
    pelu_log("PELU: %18s %30s --> %-30s (%s,%s,%s)", get_xml_event_name(code, "UNKNOWN"), prv_trace_id(view, element),
             prv_trace_id(view, target), a, b, c);
}

// Hook that logs a block of lines per event and names just the first ref it is given, which is the
// source when called from the walk in call_event_callback. The profiler is reset once the block is
// written.
void trace_callback(PELUview* view, int32_t element, int32_t, int64_t, uint32_t code, int64_t value, int64_t first,
                    int64_t second) {
    if (view == nullptr) return;
    char a[24], b[24], c[24];
    pelu_format_trace_word(value, a, sizeof(a));
    pelu_format_trace_word(first, b, sizeof(b));
    pelu_format_trace_word(second, c, sizeof(c));
    pelu_log("________________________________________________________________________________");
    pelu_log("PELU:     view: %s", view->data->name);
    pelu_log("PELU:   widget: %s", prv_trace_id(view, element));
    pelu_log("PELU:    event: %s", get_xml_event_name(code, "UNKNOWN"));
    pelu_log("PELU:        x: %s", a);
    pelu_log("PELU:        y: %s", b);
    pelu_log("PELU:        z: %s", c);
    reset_profiler(0);
}

// Without an event context the hook is ignored, and pelu_get_trace_hook gives null.
void pelu_set_trace_hook(PELUglueContext* ctx, PELUtraceHook hook) {
    if (pelu_event_context(ctx) != nullptr) glueSetTraceHook(ctx, hook);
}

PELUtraceHook pelu_get_trace_hook(PELUglueContext* ctx) {
    return pelu_event_context(ctx) != nullptr ? glueGetTraceHook(ctx) : nullptr;
}

// Replaces any earlier callback. `user` is kept as given and handed back on each call, so it must
// stay valid while the callback is set.
void pelu_set_system_callback(PELUglueContext* ctx, PELUsystemCallback callback, void* user) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) return;
    ec->system_callback = callback;
    ec->system_user = user;
}
