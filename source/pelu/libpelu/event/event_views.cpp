// The view stack, view lifecycle, system-event traversals and links.
#include "source/pelu/libpelu/event/event_views.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_keys.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

namespace {

// Keeps the stack of views and takes each view from creation through loading to unloading and
// deletion. Creating or closing a view mostly sets flags in flags_b and asks the event loop,
// through PELU_LOOP_CHECK_VIEWS, to look at the views later. Load, unload and pause events walk
// the element tree and reach element handlers and the application. Links build on these steps:
// they find the acting "a" element, close as many openers as its target asks for and construct the
// next view. The event queue is drained before the stack changes, so waiting events still meet the
// views they were posted for.
constexpr uint32_t k_load_flags_allowed = 0x01DF0037u;
// Flags outside these two masks make load_svgml_view and open_svgml_view refuse the call.
constexpr uint32_t k_open_flags_allowed = 0x00120034u;
constexpr uint32_t k_trigger_mode3 = kPeluTriggerSkipAudio | kPeluTriggerNoOffsets;
// The "a" element's remembered view (its document id's low 32 bits).
constexpr uint32_t k_link_opened_view = 36;
constexpr uint32_t k_path_max = 256;

// Values of a link's target attribute. follow_svgml_links maps some of them to a number of views
// to close; the rest close nothing, and k_reuse and k_overlay first look for a view already
// loaded.
enum eLinkTarget : uint32_t {
    k_replace = 51,
    k_self = 52,
    k_parent = 53,
    k_grandparent = 54,
    k_top = 55,
    k_blank = 56,
    k_reuse = 57,
    k_overlay = 58,
};

// Tells whether prv_visit may call a handler for the element. An element that accepts the load
// event but fails this test is reported as a document error.
bool prv_typed(PELUview* view, int32_t e) {
    uint16_t type = pelu_elem_type(view, e);
    uint8_t script = get_svgml_script_events(view, e);
    return (type >= 0xFF01 && type <= 0xFFFE) || script == 35 || script == 36 || script == 45;
}

struct tTraversal {
    PELUview* view;
    int32_t root;
    int64_t time;
    uint32_t code;
    int64_t x;
    int64_t y;
    // Handed to the handlers as the last event word, so that they can tell the first load or
    // unload pass from the second.
    int64_t pass;
    // When set, the application hears of each accepting element and not of the root alone.
    bool forward;
    bool mark_in_load;
};

// The element's own handler runs first, then the application is told with the element as the
// source.
void prv_visit(const tTraversal& t, int32_t e) {
    PELUview* view = t.view;
    bool accepts = element_accepts_event(view, e, t.code);
    if (accepts && prv_typed(view, e)) {
        call_event_handler(view, PELU_REF_SYSTEM, e, t.time, t.code, t.x, t.y, t.pass);
    } else if (accepts && t.code == kpelu_ev_load) {
        const char* id = pelu_elem_id_text(view, e);
        glueReportDocumentError(view->data->name, 0, PELU_ERR_INVALID,
                                "Load event was not sent due to missing type handler", id[0] != '\0' ? id : "(null)",
                                nullptr);
    }
    // The root is passed on even when it does not accept the event, so the application hears of
    // every traversal.
    if ((accepts && t.forward) || e == t.root) {
        call_event_handler(view, e, PELU_REF_APPLICATION, t.time, t.code, t.x, t.y, t.pass);
    }
}

// Pause and unload reach a parent before its children, the other events reach the children first:
// at load a parent can rely on children that are already set up.
void prv_traverse(const tTraversal& t, int32_t e) {
    bool parents_first = t.code == kpelu_ev_pause || t.code == kpelu_ev_unload;
    if (parents_first) prv_visit(t, e);
    int32_t end = e + static_cast<int32_t>(pelu_elem_subtree(t.view, e));
    // Element references are offsets: the subtree size leads to the end of the element's range,
    // its own size to its first child.
    int32_t child = e + static_cast<int32_t>(pelu_elem_own(t.view, e));
    while (child < end && pelu_elem_valid(t.view, child)) {
        // Read before the child is visited, as handlers run during the visit.
        int32_t next = pelu_elem_skip(t.view, child);
        if (!pelu_elem_skipped_kind(t.view, child)) prv_traverse(t, child);
        if (next == PELU_REF_UNDEFINED) break;
        child = next;
    }
    if (!parents_first) prv_visit(t, e);
}

// Puts elements into a pressed, focused or disabled look by markers in their ids. Only typed
// elements with an id count, and the first marker that matches wins.
void prv_autotest_markers(PELUview* view, int64_t time) {
    for (int32_t e = static_cast<int32_t>(view->start); pelu_elem_valid(view, e); e = pelu_elem_next(view, e)) {
        uint16_t type = pelu_elem_type(view, e);
        const char* id = pelu_elem_id_text(view, e);
        if (type < 0xFF01 || type > 0xFFFE || id[0] == '\0') continue;
        if (std::strstr(id, "--autotest-press") != nullptr) {
            // A press is shown as mouse-over followed by mouse-down, the order a real pointer
            // would give.
            trigger_event_animations(view, static_cast<uint32_t>(e), time, kpelu_ev_mouseover, k_trigger_mode3);
            trigger_event_animations(view, static_cast<uint32_t>(e), time, kpelu_ev_mousedown, k_trigger_mode3);
        } else if (std::strstr(id, "--autotest-focusin") != nullptr) {
            trigger_event_animations(view, static_cast<uint32_t>(e), time, kpelu_ev_focusin, 0);
        } else if (std::strstr(id, "--autotest-disable") != nullptr) {
            call_event_handler(view, PELU_REF_APPLICATION, e, time, kpelu_ev_setstate, PELU_WORD_UNDEFINED, 3, 27);
        }
    }
}

int64_t prv_now(int64_t time) { return time == PELU_TIME_NOW ? static_cast<int64_t>(glueGetTicks()) : time; }

// Deleting a view hands the views it opened to its own opener.
void prv_delete_view(PELUview* view) {
    PELUglueContext* ctx = view->glue;
    PELUeventContext* ec = pelu_event_context(ctx);
    // If A opened B and B opened C, deleting B makes A the opener of C, so no opener is left
    // pointing at a deleted view.
    for (PELUview* v = pelu_first_view(ctx); v != nullptr; v = v->next) {
        if (v->opener == view) v->opener = view->opener;
    }
    // The event context remembers the topmost view; it has to forget this one before the memory
    // goes.
    if (ec != nullptr && ec->topmost == view) ec->topmost = nullptr;
    // A view deleted without finishing (an application tearing its views down)
    // would otherwise leave captures that point at freed memory.
    cancel_event_pointer_captures(view);
    delete_svgml(view);
    pelu_first_view(ctx);
}

// Compares addresses without reading through `view`, so it can be asked about a pointer whose view
// may be gone.
bool prv_in_list(PELUglueContext* ctx, PELUview* view) {
    for (PELUview* v = pelu_first_view(ctx); v != nullptr; v = v->next) {
        if (v == view) return true;
    }
    return false;
}

// The href is resolved against the current document's name and compared as a full path. Views that
// are closing or removed do not count, and a path that cannot be resolved finds nothing.
PELUview* prv_find_loaded(PELUview* view, const char* href) {
    char resolved[k_path_max];
    const char* base = view->data->name;
    if (make_svgml_path(base, href, resolved, sizeof(resolved)) != 0) return nullptr;
    for (PELUview* v = pelu_first_view(view->glue); v != nullptr; v = v->next) {
        if (std::strcmp(v->data->name, resolved) == 0 && !(v->flags_b & (PELU_VIEW_CLOSING | PELU_VIEW_REMOVED))) {
            return v;
        }
    }
    return nullptr;
}

}  // namespace

// The application pointer, the view callback and the script callback travel as plain integers in
// callback_values[0], [1] and [2]. The order must match what pelu_construct_view passes on.
void* pelu_view_application(PELUview* view) {
    return view != nullptr ? reinterpret_cast<void*>(view->data->callback_values[0]) : nullptr;
}
PELUappViewCallback pelu_view_callback(PELUview* view) {
    return view != nullptr ? reinterpret_cast<PELUappViewCallback>(view->data->callback_values[1]) : nullptr;
}
PELUappScriptCallback pelu_view_script(PELUview* view) {
    return view != nullptr ? reinterpret_cast<PELUappScriptCallback>(view->data->callback_values[2]) : nullptr;
}

// Width and height are chosen separately: a defined target size wins, otherwise the viewport's is
// taken.
void pelu_view_size(PELUview* view, int32_t* width, int32_t* height) {
    const svgmlumem* d = view->data;
    *width = static_cast<int32_t>(d->target_width != PELUundefined ? d->target_width : d->viewport_width);
    *height = static_cast<int32_t>(d->target_height != PELUundefined ? d->target_height : d->viewport_height);
}

// Creates the view and puts it on top, but does not read its document; the caller marks it for
// reading with PELU_VIEW_WAITS_READ or PELU_VIEW_NEEDS_REREAD.
PELUview* pelu_construct_view(PELUview* opener, PELUglueContext* ctx, const char* path, int32_t width, int32_t height,
                              uint32_t flags, void* application, PELUappViewCallback callback,
                              PELUappScriptCallback script) {
    PELUview* view = construct_svgml(opener, ctx, path, width, height, flags, reinterpret_cast<uintptr_t>(application),
                                     reinterpret_cast<uintptr_t>(callback), reinterpret_cast<uintptr_t>(script),
                                     post_event_callback);
    if (view == nullptr) return nullptr;
    pelu_raise_view(view);
    update_svgml_view_coverage(view);
    return view;
}

// ---- system events ----

int32_t send_system_event(PELUview* view, int32_t root, int64_t time, uint32_t code, int64_t x, int64_t y,
                          int64_t value, int64_t must_be_zero) {
    // A nonzero last argument is taken as a wrong call and reported, even for a view that would
    // ignore the event.
    if (must_be_zero != 0) return glueReportError(PELU_ERR_INVALID, "send_system_event", __LINE__), PELU_ERR_INVALID;
    // A view that is missing or not interactive ignores the event, which does not count as an
    // error.
    if (view == nullptr || !(view->flags_b & PELU_VIEW_INTERACTIVE)) return 0;
    time = prv_now(time);
    switch (code) {
        case kpelu_ev_keydown:
        case kpelu_ev_keyup:
        case kpelu_ev_keypress: return send_key_event(view, root, time, code, x);
        case kpelu_ev_load:
        case kpelu_ev_unload:
        case kpelu_ev_reload: return send_load_event(view, root, time, code, x, y, value);
        case kpelu_ev_orientate: return send_orientate_event(view, root, time, x, y);
        case kpelu_ev_pause:
        case kpelu_ev_resume: return send_pause_resume_event(view, root, time, code, x, y, value);
        // Codes not listed above are treated as mouse events, and these are sent without the root.
        default: return send_mouse_event(view, time, code, x, y, value);
    }
}

// Load runs preload, preparation, animations, a first pass, the queue, a second pass and the
// autotest markers, in that order. Unload and reload skip the preparation and end after their
// second pass.
int32_t send_load_event(PELUview* view, int32_t root, int64_t time, uint32_t code, int64_t x, int64_t y,
                        int64_t value) {
    if (value != PELU_WORD_UNDEFINED || !pelu_elem_valid(view, root)) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return PELU_ERR_INVALID;
    if (code == kpelu_ev_load) {
        // Covers the preload call and the preparation and is taken back on success and failure
        // alike. Coverage is worked out again at each change, as it can depend on the flags.
        view->flags_b |= PELU_VIEW_LOADING;
        update_svgml_view_coverage(view);
        // The application may refuse here: a nonzero status ends the load before elements see it
        // and is returned as it is.
        int32_t status =
            call_event_handler(view, root, PELU_REF_APPLICATION, time, kpelu_ev_preload, x, y, PELU_WORD_UNDEFINED);
        if (status != 0) {
            view->flags_b &= ~PELU_VIEW_LOADING;
            update_svgml_view_coverage(view);
            return status;
        }
        status = prepare_svgml_view(view);
        view->flags_b &= ~PELU_VIEW_LOADING;
        update_svgml_view_coverage(view);
        if (status != 0) return PELU_ERR_INVALID;
    }
    if (code != kpelu_ev_unload) {
        // Held until the first pass is over, so events posted by early handlers do not reach
        // elements that have not had their load event yet.
        if (code == kpelu_ev_load) ec->queue_hold = 1;
        trigger_event_animations(view, static_cast<uint32_t>(root), time, code,
                                 (view->flags_a & PELU_BUILD_LOAD_MODE3) ? k_trigger_mode3 : 0);
    }
    // In the first pass the application hears of the root only; the second pass below adds every
    // accepting element.
    tTraversal t{view, root, time, code, x, y, 1, false, code != kpelu_ev_unload};
    prv_traverse(t, root);
    if (code == kpelu_ev_unload || code == kpelu_ev_reload) {
        if (code == kpelu_ev_unload) {
            // Events still waiting are handled before the view is marked as unloading.
            process_event_queue(ec);
            view->flags_b |= PELU_VIEW_UNLOADING;
        }
        t.pass = 2;
        t.forward = true;
        prv_traverse(t, root);
        return 0;
    }
    ec->queue_hold = 0;
    process_event_queue(ec);
    t.pass = 2;
    t.forward = true;
    prv_traverse(t, root);
    // Comes last, so the markers act on elements that are fully loaded.
    prv_autotest_markers(view, time);
    return 0;
}

// One traversal is enough here, and the caller's `value` takes the place of the pass number. The
// application is told for the root only.
int32_t send_pause_resume_event(PELUview* view, int32_t root, int64_t time, uint32_t code, int64_t x, int64_t y,
                                int64_t value) {
    if (!pelu_elem_valid(view, root)) return PELU_ERR_INVALID;
    trigger_event_animations(view, static_cast<uint32_t>(root), time, code, 0);
    tTraversal t{view, root, time, code, x, y, value, false, false};
    prv_traverse(t, root);
    return 0;
}

// Looks at the root's direct children alone and follows the first link whose actuate attribute
// names the orientation event; later ones are not tried.
int32_t send_orientate_event(PELUview* view, int32_t root, int64_t time, int64_t x, int64_t y) {
    (void)time;
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    for (int32_t c = root + static_cast<int32_t>(pelu_elem_own(view, root)); c < end && pelu_elem_valid(view, c);) {
        if (pelu_elem_kind_index(view, c) == PELU_KIND_INDEX_A &&
            pelu_elem_attr(view, c, kpelu_attr_actuate, PELU_REF_UNDEFINED) == kpelu_ev_orientate) {
            return follow_svgml_links(view, c, kpelu_ev_orientate, x, y, nullptr, nullptr, 0);
        }
        int32_t next = pelu_elem_skip(view, c);
        if (next == PELU_REF_UNDEFINED) break;
        c = next;
    }
    return 0;
}

// Goes to the application with the system as source; the three event words are the status, the
// mode and the stage that failed.
int32_t send_error_event(PELUview* view, int64_t, int64_t time, uint32_t code, int64_t status, int64_t mode,
                         int64_t stage, int64_t) {
    return call_event_handler(view, PELU_REF_SYSTEM, PELU_REF_APPLICATION, prv_now(time), code, status, mode, stage);
}

// ---- entering and leaving ----

int32_t read_svgml_view(PELUview* view, uint32_t mode) {
    if (view == nullptr) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_view_event_context(view);
    int64_t now = glueGetTicks();
    // Stage 1 is reading, stage 2 loading; the error event carries it so that the application can
    // tell the two apart.
    int32_t stage = 1;
    int32_t status = read_svgml(view, view->flags_a & PELU_CREATE_READ_OPTIONS);
    if (status != 0) {
        glueReportDocumentError(view->opener != nullptr ? view->opener->data->name : "(null)", 0, status,
                                "Failed to read SVGML", view->data->name, nullptr);
    } else {
        stage = 2;
        update_svgml_view_coverage(view);
        status = send_system_event(view, static_cast<int32_t>(view->start), now, kpelu_ev_load,
                                   ec != nullptr ? ec->pointer_x : 0, ec != nullptr ? ec->pointer_y : 0,
                                   PELU_WORD_UNDEFINED, 0);
    }
    // With mode 0 a failure is told by the return value alone.
    if (mode != 0 && status != 0)
        send_error_event(view, PELU_WORD_UNDEFINED, now, kpelu_ev_error, status, mode, stage, 0);
    return status;
}

// Puts a new view on top of `view` and returns before its document is read, so a result of 0 does
// not mean that the document could be read.
int32_t load_svgml_view(PELUview* view, void* application, PELUappViewCallback callback, PELUappScriptCallback script,
                        const char* path, uint32_t flags) {
    if (view == nullptr || path == nullptr || path[0] == '\0' || (flags & ~k_load_flags_allowed) != 0) {
        return glueReportError(PELU_ERR_INVALID, "load_svgml_view", __LINE__), PELU_ERR_INVALID;
    }
    // What the caller leaves out is inherited from the view that opens the new one.
    if (application == nullptr) application = pelu_view_application(view);
    if (callback == nullptr) callback = pelu_view_callback(view);
    if (script == nullptr) script = pelu_view_script(view);
    process_event_queue(pelu_view_event_context(view));
    PELUview* v =
        pelu_construct_view(view, view->glue, path, static_cast<int32_t>(view->data->viewport_width),
                            static_cast<int32_t>(view->data->viewport_height), flags, application, callback, script);
    if (v == nullptr) return glueReportError(PELU_ERR_INVALID, "load_svgml_view", __LINE__), PELU_ERR_INVALID;
    // Exactly one of the two marks is set; unload_svgml_view relies on them to tell that the view
    // has not been read.
    v->flags_b |= (flags & PELU_BUILD_READ_LATER) ? PELU_VIEW_NEEDS_REREAD : PELU_VIEW_WAITS_READ;
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec != nullptr) ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
    return 0;
}

// Goes through load_svgml and hands the view back to the caller. The PELU_BUILD_OPENED mark makes
// unload_svgml_view refuse it. The script callback comes from `view`, but application and callback
// are used as given, null included.
PELUview* open_svgml_view(PELUview* view, void* application, PELUappViewCallback callback, const char* path,
                          uint32_t flags) {
    if (view == nullptr || path == nullptr || path[0] == '\0' || (flags & ~k_open_flags_allowed) != 0) {
        return glueReportError(PELU_ERR_INVALID, "open_svgml_view", __LINE__), nullptr;
    }
    process_event_queue(pelu_view_event_context(view));
    PELUview* v = load_svgml(view, view->glue, path, static_cast<int32_t>(view->data->viewport_width),
                             static_cast<int32_t>(view->data->viewport_height), flags | PELU_BUILD_OPENED,
                             reinterpret_cast<uintptr_t>(application), reinterpret_cast<uintptr_t>(callback),
                             view->data->callback_values[2], post_event_callback);
    if (v != nullptr && !(flags & PELU_CREATE_BELOW_OPENER)) pelu_raise_view(v);
    return v;
}

// Closes a view in the regular way, with an unload event to its elements first and the removal
// left to later steps.
int32_t unload_svgml_view(PELUview* view, uint32_t flags) {
    if (view == nullptr || (flags & ~PELU_BUILD_NO_CLOSE_ANIMATION) != 0) {
        return glueReportError(PELU_ERR_INVALID, "unload_svgml_view", __LINE__), PELU_ERR_INVALID;
    }
    // Repeated calls are harmless: a view already on its way out is not sent a second unload
    // event.
    if (view->flags_b & PELU_VIEW_CLOSING) return 0;
    if (view->flags_a & PELU_BUILD_OPENED) return PELU_ERR_REFUSED;
    // No document has been read yet, so there are no elements to tell: the reading is called off
    // and the view is marked as removed at once.
    if (view->flags_b & (PELU_VIEW_WAITS_READ | PELU_VIEW_NEEDS_REREAD)) {
        view->flags_b &= ~(PELU_VIEW_WAITS_READ | PELU_VIEW_NEEDS_REREAD);
        view->flags_b |= PELU_VIEW_REMOVED;
        update_svgml_view_coverage(view);
        return 0;
    }
    PELUeventContext* ec = pelu_view_event_context(view);
    // Sent before unload_svgml, while the view still counts as an ordinary one to its handlers.
    send_system_event(view, static_cast<int32_t>(view->start), PELU_TIME_NOW, kpelu_ev_unload,
                      ec != nullptr ? ec->pointer_x : 0, ec != nullptr ? ec->pointer_y : 0, PELU_WORD_UNDEFINED, 0);
    // Handles what the unload handlers have posted themselves.
    process_event_queue(ec);
    unload_svgml(view, flags | (view->flags_a & PELU_BUILD_NO_CLOSE_ANIMATION));
    if (ec != nullptr) ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
    return 0;
}

// Ends an unload: the application gets its finish event, and the view's timers and captures are
// cancelled even if it had been removed before.
int32_t finish_svgml_view(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    if (pelu_view_event_context(view) == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "finish_svgml_view", __LINE__), PELU_ERR_INVALID;
    }
    if (!(view->flags_b & PELU_VIEW_REMOVED)) {
        if (pelu_elem_valid(view, static_cast<int32_t>(view->start))) {
            call_event_handler(view, static_cast<int32_t>(view->start), PELU_REF_APPLICATION, glueGetTicks(),
                               kpelu_ev_finish, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
        }
        // A closing view becomes removed. One that is not closing stays and only loses its
        // unloading mark.
        if (view->flags_b & PELU_VIEW_CLOSING) {
            view->flags_b |= PELU_VIEW_REMOVED;
        } else {
            view->flags_b &= ~PELU_VIEW_UNLOADING;
        }
        refresh_svgml_text_elems(view);
        update_svgml_view_coverage(view);
    }
    cancel_event_timers(view);
    cancel_event_pointer_captures(view);
    return 0;
}

// Closes at once: the view is marked as removed without an unload event to its elements, and
// events still queued are handled after that.
int32_t close_svgml_view(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    refresh_svgml_text_elems(view);
    view->flags_b |= PELU_VIEW_REMOVED;
    reset_parser_state(view);
    update_svgml_view_coverage(view);
    PELUeventContext* ec = pelu_view_event_context(view);
    process_event_queue(ec);
    cancel_event_timers(view);
    cancel_event_pointer_captures(view);
    if (ec != nullptr) ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
    return 0;
}

// Only leaves a request for the event loop. A view that is closing is left alone, so it does not
// come back.
int32_t reset_svgml_view(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    if (!(view->flags_b & PELU_VIEW_CLOSING)) view->flags_b |= PELU_VIEW_RESET_REQUESTED;
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec != nullptr) ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
    return 0;
}

// Finishes and deletes the views that are closing, then returns the topmost of those that remain.
PELUview* purge_svgml_views(PELUglueContext* ctx) {
    if (pelu_event_context(ctx) == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "purge_svgml_views", __LINE__), nullptr;
    }
    for (PELUview* v = pelu_first_view(ctx); v != nullptr;) {
        // Taken before the deletion, after which `v` can no longer be read.
        PELUview* above = v->next;
        if (v->flags_b & PELU_VIEW_CLOSING) {
            finish_svgml_view(v);
            prv_delete_view(v);
        }
        v = above;
    }
    pelu_request_redraw(ctx);
    return get_topmost_svgml_view(pelu_first_view(ctx));
}

void pelu_delete_view(PELUview* view) {
    if (view != nullptr) prv_delete_view(view);
}

// With no view given, `list` itself is raised.
int32_t move_svgml_view(PELUview* list, PELUview* view) {
    if (list == nullptr) return glueReportError(PELU_ERR_INVALID, "move_svgml_view", __LINE__), PELU_ERR_INVALID;
    pelu_raise_view(view != nullptr ? view : list);
    return 0;
}

// Goes from the top of the stack downward and stops below the first shown view that covers the
// others, since what lies under it cannot be seen.
int32_t reload_svgml_views(PELUview* list, int64_t time) {
    if (list == nullptr) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_view_event_context(list);
    for (PELUview* v = pelu_last_view(list->glue); v != nullptr; v = v->previous) {
        if (!(v->flags_b & PELU_VIEW_SHOWN)) continue;
        if (v->flags_b & PELU_VIEW_INTERACTIVE) {
            send_system_event(v, static_cast<int32_t>(v->start), time, kpelu_ev_reload,
                              ec != nullptr ? ec->pointer_x : 0, ec != nullptr ? ec->pointer_y : 0, PELU_WORD_UNDEFINED,
                              0);
        }
        if (v->flags_b & PELU_VIEW_COVERING) break;
    }
    return 0;
}

// ---- links ----

int32_t follow_svgml_links(PELUview* view, int32_t element, uint32_t code, int64_t x, int64_t y, void* application,
                           PELUappViewCallback callback, int32_t announce) {
    if (view == nullptr || !(view->flags_b & PELU_VIEW_INTERACTIVE)) return 0;
    PELUglueContext* ctx = view->glue;
    PELUeventContext* ec = pelu_event_context(ctx);
    // Without a position the middle of the element is used: x = 100 with a width of 50 gives 125.
    // If the size cannot be had, both stay undefined.
    if (pelu_elem_valid(view, element) && x == PELU_WORD_UNDEFINED && y == PELU_WORD_UNDEFINED) {
        int32_t bx, by, bw, bh;
        if (get_elem_position_and_size(view, static_cast<uint32_t>(element), &bx, &by, &bw, &bh) == 0) {
            x = bx + bw / 2;
            y = by + bh / 2;
        }
    }
    int32_t link = PELU_REF_UNDEFINED;
    // Climbs from the element to the nearest "a" that acts on this event; links waiting for
    // another event are passed over.
    for (int32_t e = element; pelu_elem_valid(view, e); e = pelu_elem_parent(view, e)) {
        if (pelu_elem_kind_index(view, e) != PELU_KIND_INDEX_A) continue;
        uint32_t actuate = pelu_elem_attr(view, e, kpelu_attr_actuate, PELU_REF_UNDEFINED);
        // These values count as no actuate attribute, and such a link acts on a click.
        if (actuate == 0x80000000u || actuate == 0xFF || actuate == 0xFFFF) actuate = kpelu_ev_click;
        if (actuate == code) {
            link = e;
            break;
        }
    }
    if (link == PELU_REF_UNDEFINED) return 0;
    int64_t now = glueGetTicks();
    // A link without an id is not announced, though it is still followed.
    if (announce && pelu_elem_id_text(view, link)[0] != '\0') {
        int32_t parent = pelu_elem_parent(view, link);
        call_event_handler(view, link, parent != PELU_REF_UNDEFINED ? parent : PELU_REF_APPLICATION, now,
                           kpelu_ev_activate, x, y, PELU_WORD_UNDEFINED);
    }
    uint32_t target = pelu_elem_attr(view, link, kpelu_attr_target, 0);
    char href[k_path_max];
    pelu_elem_attr_text(view, link, kpelu_attr_href, href, sizeof(href));
    if (target == k_reuse || target == k_overlay) {
        process_event_queue(ec);
        PELUview* loaded = href[0] != '\0' ? prv_find_loaded(view, href) : nullptr;
        // A loaded view is only raised. If none is found, the link goes on and opens its document
        // like any other.
        if (loaded != nullptr) {
            pelu_raise_view(loaded);
            if (ec != nullptr) ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
            return 0;
        }
    }
    // How many views to close, counted from this one upward through the openers; 32767 stands for
    // as many as there are.
    int32_t count = target == k_replace       ? 1
                    : target == k_parent      ? 2
                    : target == k_grandparent ? 3
                    : target == k_top         ? 32767
                                              : 0;
    for (PELUview* v = view; v != nullptr && count > 0; v = v->opener) {
        if (v->opener == nullptr) break;  // the root view is never closed by a link
        // Without a document to take its place, the view right above the root stays. With root R
        // and views A and B, a k_parent link in B closes B and A if it has an href, but only B if
        // it has none.
        if (v->opener->opener == nullptr && href[0] == '\0') break;
        // A view already closing still uses up one of the count.
        if (!(v->flags_b & PELU_VIEW_CLOSING)) unload_svgml_view(v, 0);
        // Closing does not go past a view marked as initial, even if the count would allow more.
        if (v->flags_a & PELU_BUILD_INITIAL) break;
        --count;
    }
    // A link without an href has done its work by closing views.
    if (href[0] == '\0') return 0;
    process_event_queue(ec);
    PELUview* source = view;
    // Application and callback should come from a view that stays, so closing ones are skipped,
    // though the search does not go on to the root.
    while ((source->flags_b & PELU_VIEW_CLOSING) && source->opener != nullptr && source->opener->opener != nullptr) {
        source = source->opener;
    }
    if (application == nullptr) application = pelu_view_application(source);
    if (callback == nullptr) callback = pelu_view_callback(source);
    int32_t w = 0, h = 0;
    pelu_view_size(view, &w, &h);
    // The opener is this view even if it was just closed; prv_delete_view later hands the new one
    // to its opener.
    PELUview* opened = pelu_construct_view(view, ctx, href, w, h, 0, application, callback, pelu_view_script(view));
    if (opened == nullptr) return PELU_ERR_INVALID;
    opened->flags_b |= PELU_VIEW_WAITS_READ;
    // Looked up after the construction, so the address is not held across it.
    uint8_t* remember = pelu_elem(view, link);
    // A handle is kept instead of a pointer, because the opened view can be gone by the time
    // close_svgml_overlay wants it.
    if (remember != nullptr) pelu_wr32(remember + k_link_opened_view, static_cast<uint32_t>(get_svgml_handle(opened)));
    if (ec != nullptr) ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
    return 0;
}

// The counterpart of a k_overlay link: the event opposite to the one that opened the view closes
// it again.
int32_t close_svgml_overlay(PELUview* view, int32_t element, uint32_t code) {
    if (pelu_elem_kind_index(view, element) != PELU_KIND_INDEX_A) return 0;
    if (pelu_elem_attr(view, element, kpelu_attr_target, 0) != k_overlay) return 0;
    uint8_t* r = pelu_elem(view, element);
    uint32_t opened = pelu_rd32(r + k_link_opened_view);
    // 0 and the undefined value both mean that there is no remembered view to close.
    if (opened == 0 || opened == 0x80000000u) return 0;
    uint32_t actuate = pelu_elem_attr(view, element, kpelu_attr_actuate, kpelu_ev_click);
    if (actuate == 0x80000000u) actuate = kpelu_ev_click;
    // A missing actuate attribute stands for a click here as well, so both directions go by the
    // same trigger.
    if (get_event_opposite(actuate) != code) return 0;
    PELUview* v = find_svgml_by_handle(view->glue, opened);
    // The view may have been deleted in the meantime, so it has to be found by its handle and in
    // the list before it is unloaded.
    if (v != nullptr && prv_in_list(view->glue, v)) unload_svgml(v, 0);
    // Forgotten in either case, so that a repeated event finds nothing more to close.
    pelu_wr32(r + k_link_opened_view, 0);
    return 0;
}
