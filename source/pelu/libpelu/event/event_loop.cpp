// The UI event loop and the platform callbacks.
#include "source/pelu/libpelu/event/event_loop.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_keys.h"
#include "source/pelu/libpelu/event/event_asset_monitor.h"
#include "source/pelu/libpelu/event/event_autotest.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"
#include "source/pelu/libpelu/pelulib/pelu_profiler.h"
#include "source/pelu/libpelu/svgml/svgml_animation.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// The smallest 32-bit value marks a size, an offset or a pointer state that was not given; zero
// stays usable as a real value.
constexpr int32_t k_undefined = static_cast<int32_t>(0x80000000u);
constexpr int32_t k_value_window_width = 6, k_value_window_height = 7, k_value_depth = 8;
constexpr int32_t k_value_viewport_width = 9, k_value_viewport_height = 10;
// A topmost view whose size never matches the canvas is re-announced this many
// times per leave step; the host cannot resize here, so more would only spin.
constexpr int32_t k_size_rechecks = 2;

bool prv_ends_with(const char* text, const char* tail) {
    size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// Only the ending counts, so "ui/widgets.gui" and "my_widgets.gui" both match. load_initial_views
// uses the answer to choose the build flag of a row and to decide whether a placeholder view is
// needed.
bool prv_is_definition_path(const char* path) {
    return prv_ends_with(path, ".defs") || prv_ends_with(path, ".defs.cache") || prv_ends_with(path, "widgets.gui") ||
           prv_ends_with(path, "widgets.gui.cache");
}

// A canvas size that cannot be read counts as no difference, so a failed query does not lead to a
// resize announcement.
bool prv_size_differs(PELUglueContext* ctx, PELUview* view) {
    int32_t w = 0, h = 0, cw = 0, ch = 0;
    pelu_view_size(view, &w, &h);
    if (get_canvas_size(glueGetCanvasContext(ctx), &cw, &ch) != 0) return false;
    return w != cw || h != ch;
}

bool prv_pointer_defined(const PELUeventContext* ec) { return ec->pointer_down != k_undefined; }

// The view is drawn and its animations run: not below a view covering the viewport.
bool prv_animates(const PELUview* v, bool covered) {
    // A closing view that animates runs on even when covered or no longer shown, so that its
    // closing can come to an end. Other views must be shown and uncovered, unless their build flag
    // exempts them from both conditions.
    uint32_t fb = v->flags_b;
    return ((fb & PELU_VIEW_ANIMATING) && (fb & PELU_VIEW_CLOSING)) || ((fb & PELU_VIEW_SHOWN) && !covered) ||
           (v->flags_a & PELU_BUILD_ANIMATES_HIDDEN);
}

// Sends unload and load to the same view without reading its document again. The queue is
// processed in between, so events posted by the unload handlers are dealt with before the timers
// are cancelled and the load event goes out.
void prv_reset_view(PELUglueContext* ctx, PELUeventContext* ec, PELUview* v, int64_t now) {
    send_system_event(v, static_cast<int32_t>(v->start), now, kpelu_ev_unload, ec->pointer_x, ec->pointer_y,
                      PELU_WORD_UNDEFINED, 0);
    process_event_queue(ec);
    cancel_event_timers(v);
    // Cleared before the load event, so a request found set afterwards was made during loading.
    // That one is reported and dropped; if it stayed, the check requested below would reset the
    // view again on each pass.
    v->flags_b &= ~(PELU_VIEW_RESET_REQUESTED | PELU_VIEW_UNLOADING);
    send_system_event(v, static_cast<int32_t>(v->start), now, kpelu_ev_load, ec->pointer_x, ec->pointer_y,
                      PELU_WORD_UNDEFINED, 0);
    if (v->flags_b & PELU_VIEW_RESET_REQUESTED) {
        glueReportDocumentError(nullptr, 0, PELU_ERR_INVALID, "PELU: Erroneous request for nested view reset", nullptr,
                                v->data->name);
        v->flags_b &= ~PELU_VIEW_RESET_REQUESTED;
    }
    pelu_request_redraw(ctx);
    ec->loop_flags |= PELU_LOOP_ANIMATE | PELU_LOOP_CHECK_VIEWS;
}

// Step 3 of the leave step: finish, remove, reset and read views.
void prv_check_views(PELUglueContext* ctx, PELUeventContext* ec, int64_t now) {
    // The first walk goes from the top down and finishes, deletes or resets views; the second goes
    // from the bottom up and reads the marked ones. Both take the neighbour's pointer before
    // touching a view, because the view may be gone afterwards.
    int32_t animating = 0;
    bool waiting = false;
    bool reread = false;
    PELUview* v = pelu_last_view(ctx);
    while (v != nullptr) {
        PELUview* below = v->previous;
        if ((v->flags_b & PELU_VIEW_CLOSING) && !(v->flags_b & PELU_VIEW_REMOVED)) {
            // A closing view is kept while it has an animation scheduled and its unload time lies
            // ahead. With unload_time 500 it stays at now 499 and is finished at 500; with no
            // animation scheduled it is finished at once.
            if (v->data->next_animation != 0 && now < v->data->unload_time) {
                ++animating;
            } else {
                finish_svgml_view(v);
            }
        }
        if (v->flags_b & PELU_VIEW_REMOVED) {
            pelu_delete_view(v);
            ec->loop_flags |= PELU_LOOP_ANIMATE | PELU_LOOP_CHECK_VIEWS;
            // The view underneath may come into sight. The mark makes prv_find_topmost send it a
            // reload event once it is shown, uncovered and interactive.
            if (below != nullptr) below->flags_b |= PELU_VIEW_REFRESH;
            v = below;
            continue;
        }
        if (v->flags_b & PELU_VIEW_RESET_REQUESTED) prv_reset_view(ctx, ec, v, now);
        if (v->flags_b & PELU_VIEW_WAITS_READ) waiting = true;
        if (v->flags_b & PELU_VIEW_NEEDS_REREAD) reread = true;
        v = below;
    }
    // Waiting views are read at once, but rereads are held back while a closing view still
    // animates. If both kinds are present during an animation, only the waiting views are read,
    // and the others keep their mark for a later pass.
    if (!waiting && !(reread && animating == 0)) return;
    for (PELUview* r = pelu_first_view(ctx); r != nullptr;) {
        PELUview* above = r->next;
        bool wants = (r->flags_b & PELU_VIEW_WAITS_READ) || (animating == 0 && (r->flags_b & PELU_VIEW_NEEDS_REREAD));
        if (wants) {
            // The marks go before the read, so a mark set again during reading survives and is
            // found by the pass requested below.
            r->flags_b &= ~(PELU_VIEW_WAITS_READ | PELU_VIEW_NEEDS_REREAD);
            update_svgml_view_coverage(r);
            read_svgml_view(r, 2);
        }
        r = above;
    }
    pelu_request_redraw(ctx);
    ec->loop_flags |= PELU_LOOP_ANIMATE | PELU_LOOP_CHECK_VIEWS;
}

// Step 4: the new topmost view, refresh marks and redraw requests.
PELUview* prv_find_topmost(PELUglueContext* ctx, PELUeventContext* ec) {
    // The first shown view from the top becomes the topmost one. Views below a shown covering view
    // collect a refresh mark on each walk, and the mark is used up on the first walk that finds
    // them shown and uncovered.
    PELUview* top = nullptr;
    bool covered = false;
    for (PELUview* v = pelu_last_view(ctx); v != nullptr; v = v->previous) {
        bool shown = (v->flags_b & PELU_VIEW_SHOWN) != 0;
        if (covered) {
            v->flags_b |= PELU_VIEW_REFRESH;
        } else if (shown && (v->flags_b & PELU_VIEW_REFRESH)) {
            v->flags_b &= ~PELU_VIEW_REFRESH;
            if (v->flags_b & PELU_VIEW_ANIMATING) ec->loop_flags |= PELU_LOOP_ANIMATE;
            if (v->flags_b & PELU_VIEW_INTERACTIVE) {
                send_system_event(v, static_cast<int32_t>(v->start), glueGetTicks(), kpelu_ev_reload, ec->pointer_x,
                                  ec->pointer_y, PELU_WORD_UNDEFINED, 0);
                ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
            }
        }
        // A mark on a view that is not shown stays set, so the redraw is requested when the view
        // appears.
        if (shown && (v->flags_b & PELU_VIEW_REDRAW)) {
            v->flags_b &= ~PELU_VIEW_REDRAW;
            pelu_request_redraw(ctx);
        }
        if (shown && top == nullptr) top = v;
        // Set only after the view itself has been handled, so a covering view does not count as
        // covered by itself.
        if (shown && (v->flags_b & PELU_VIEW_COVERING)) covered = true;
    }
    return top;
}

// Looks for the earliest animation among the views that may run and arms one glue timer for it. If
// no view has an animation scheduled, nothing is armed and the ticks stop until a later leave step
// finds one.
void prv_schedule_tick(PELUglueContext* ctx, PELUeventContext* ec, int64_t now) {
    int64_t earliest = 0;
    bool covered = false;
    for (PELUview* v = pelu_last_view(ctx); v != nullptr; v = v->previous) {
        uint32_t fb = v->flags_b;
        bool closing = (fb & PELU_VIEW_CLOSING) != 0;
        if ((fb & PELU_VIEW_ANIMATING) && (closing || !covered) && v->data->next_animation != 0) {
            int64_t due = v->data->next_animation;
            if (closing && v->data->unload_time >= due) due = v->data->unload_time;
            if (earliest == 0 || due < earliest) earliest = due;
        }
        if ((fb & PELU_VIEW_SHOWN) && (fb & PELU_VIEW_COVERING)) covered = true;
    }
    if (earliest == 0) return;
    // Zero means that no tick has run yet, so the present time becomes the base from which ticks
    // are spaced.
    if (ec->last_tick == 0) ec->last_tick = now;
    int64_t due = pelu_next_animation_tick(ec->last_tick, now, earliest);
    // A glue timer cannot be taken back: one armed far ahead (an animation
    // that begins a day after its event) would hold its slot until then each
    // time an earlier tick is armed over it, and the slots run out. Ticks are
    // armed at most a horizon ahead; one that finds nothing due arms the next.
    constexpr int64_t k_tick_horizon_ms = 10000;
    if (due > now + k_tick_horizon_ms) due = now + k_tick_horizon_ms;
    // A pending tick that fires no later than the new one already serves. Only an earlier need
    // arms another timer; the superseded one still fires, and animation_tick_callback recognises
    // it by its argument.
    if (ec->tick_due != 0 && due >= ec->tick_due) return;
    int64_t delay = due > now ? due - now : 0;
    if (glueTimerFunc(ctx, static_cast<uint32_t>(delay), animation_tick_callback, static_cast<uint32_t>(due)) == 0) {
        ec->tick_due = due;
    } else {
        // Zero stands for no pending tick, so the next leave step tries to arm one again.
        ec->tick_due = 0;
    }
}

// Rebuilds the views in place for signals 1, 2 and 5. Views are unloaded from the top down and
// read again from the bottom up with the given mode. Mode 5 rereads only the views built as
// initial ones and marks the others removed, which prv_check_views later turns into deletion.
// Views built without callbacks only get the new viewport size.
void prv_reset_to_views(PELUglueContext* ctx, PELUeventContext* ec, int64_t now, uint32_t mode, int32_t rom) {
    for (PELUeventTimer& timer : ec->timers) timer.view = nullptr;
    // With no topmost view on record, the leave step treats the one it finds as new and runs
    // change_topmost_view for it, without an old view to clean up.
    ec->topmost = nullptr;
    glueSetFlag(ctx, PELU_OPT_RELOADING, 1);
    for (PELUview* v = pelu_last_view(ctx); v != nullptr; v = v->previous) {
        if (v->flags_a & PELU_BUILD_NO_CALLBACKS) continue;
        send_system_event(v, static_cast<int32_t>(v->start), now, kpelu_ev_unload, ec->pointer_x, ec->pointer_y,
                          PELU_WORD_UNDEFINED, 0);
        finish_svgml_view(v);
        reset_parser_state(v);
    }
    // Fonts and cache are renewed after the views have been finished and before they are read, so
    // the rereads work with the new fonts and the reset cache.
    if (PELUfontContext* fonts = glueGetFontContext(ctx)) {
        delete_fonts(fonts);
        create_fonts(fonts);
    }
    if (glueGetCacheContext(ctx) != nullptr) reset_cache(glueGetCacheContext(ctx), 0);
    int32_t vw = glueGetValue(ctx, k_value_viewport_width);
    int32_t vh = glueGetValue(ctx, k_value_viewport_height);
    for (PELUview* v = pelu_first_view(ctx); v != nullptr; v = v->next) {
        v->data->viewport_width = static_cast<uint32_t>(vw);
        v->data->viewport_height = static_cast<uint32_t>(vh);
    }
    // The ROM setting applies to the rereads alone. Signal 5 turns it on, signals 1 and 2 turn it
    // off, and the earlier value is put back after the loop.
    int32_t old_rom = glueSetFlag(ctx, PELU_OPT_ROM_FILES, rom);
    for (PELUview* v = pelu_first_view(ctx); v != nullptr;) {
        PELUview* above = v->next;
        if (!(v->flags_a & PELU_BUILD_NO_CALLBACKS)) {
            if (mode != 5 || (v->flags_a & PELU_BUILD_INITIAL)) {
                read_svgml_view(v, mode);
            } else {
                v->flags_b |= PELU_VIEW_REMOVED;
                update_svgml_view_coverage(v);
            }
        }
        v = above;
    }
    glueSetFlag(ctx, PELU_OPT_ROM_FILES, old_rom);
    glueSetFlag(ctx, PELU_OPT_RELOADING, 0);
    ec->loop_flags |= PELU_LOOP_CHECK_VIEWS | PELU_LOOP_ANIMATE;
}

}  // namespace

// Yields null for an invalid glue context, before glueMain has stored an event context and after
// glue_exit has cleared it. The owner test also rejects an event context that names another glue
// context.
PELUeventContext* pelu_event_context(PELUglueContext* ctx) {
    if (!glueIsValidContext(ctx)) return nullptr;
    auto* ec = static_cast<PELUeventContext*>(glueGetEventContext(ctx));
    return ec != nullptr && ec->glue == ctx ? ec : nullptr;
}

// The stored pointer may refer to a view in the middle of the list. The walk finds the bottom view
// and writes it back, so later calls start there.
PELUview* pelu_first_view(PELUglueContext* ctx) {
    PELUview* v = glueIsValidContext(ctx) ? glueGetSvgmlContext(ctx) : nullptr;
    while (v != nullptr && v->previous != nullptr) v = v->previous;
    if (v != nullptr && glueGetSvgmlContext(ctx) != v) glueSetSvgmlContext(ctx, v);
    return v;
}

// Gives the uppermost view in list order, whether shown or not, which can differ from the event
// context's topmost view. The stored pointer stays as it is.
PELUview* pelu_last_view(PELUglueContext* ctx) {
    PELUview* v = glueIsValidContext(ctx) ? glueGetSvgmlContext(ctx) : nullptr;
    while (v != nullptr && v->next != nullptr) v = v->next;
    return v;
}

void pelu_raise_view(PELUview* view) {
    if (view == nullptr) return;
    PELUview* top = view;
    while (top->next != nullptr) top = top->next;
    // Past this point the view has a successor, so view->next can be followed without a test.
    if (top == view) return;
    PELUglueContext* ctx = view->glue;
    if (glueGetSvgmlContext(ctx) == view) glueSetSvgmlContext(ctx, view->next);
    if (view->previous != nullptr) view->previous->next = view->next;
    view->next->previous = view->previous;
    // With A, B, C from bottom to top, raising A gives B, C, A. The closing call of
    // pelu_first_view makes sure that B is the stored start.
    view->previous = top;
    view->next = nullptr;
    top->next = view;
    pelu_first_view(ctx);
}

void pelu_request_redraw(PELUglueContext* ctx) {
    PELUeventContext* ec = pelu_event_context(ctx);
    // Requests merge: after the first one the flag holds back further posts until glue_display
    // clears it.
    if (ec == nullptr || (ec->loop_flags & PELU_LOOP_REDRAW_REQUESTED)) return;
    ec->loop_flags |= PELU_LOOP_REDRAW_REQUESTED;
    gluePostRedisplay(ctx);
}

// Aims at ticks 10 ms apart, counted from last_tick. With last_tick 1000, now 1005 gives 1010; now
// 1015 is 5 late and gives 1020; now 1030 is 20 late and gives 1030 itself; now 1047 is 37 late
// and returns to the grid at 1050. The result is never earlier than earliest_due, which may lie
// off the grid.
int64_t pelu_next_animation_tick(int64_t last_tick, int64_t now, int64_t earliest_due) {
    int64_t base = last_tick != 0 ? last_tick : now;
    int64_t candidate = base + 10;
    if (now > candidate) {
        int64_t late = now - candidate;
        if (late <= 10) {
            candidate = base + 20;
        } else if (late < 31) {
            candidate = now;
        } else {
            // The outer remainder turns a full step of 10 into 0, so a time already on the grid is
            // kept: with base 1000, now 1050 stays 1050.
            candidate = now + ((10 - (now - base) % 10) % 10);
        }
    }
    return candidate > earliest_due ? candidate : earliest_due;
}

// Returns 1 to the outermost caller, 0 when the loop is already entered and a negative code on
// failure. Only a caller that got 1 may call pelu_event_leave_actions; leaving from a nested call
// would clear the inside flag while the outer one still runs.
int32_t pelu_event_enter_actions(PELUglueContext* ctx) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) {
        glueReportError(PELU_ERR_INVALID, "pelu_event_enter_actions", __LINE__);
        return -PELU_ERR_INVALID;
    }
    if (ec->loop_flags & PELU_LOOP_INSIDE) return 0;
    ec->loop_flags |= PELU_LOOP_INSIDE;
    // Temporary handles last for one outermost entry. A nested entry returns before this line,
    // since the code around it may still hold some of them.
    purge_temporary_xml_elem_handles(ctx);
    return 1;
}

void pelu_event_leave_actions(PELUglueContext* ctx, int64_t now) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) return;
    // One view check is forced even with an empty queue, so close, reset and read marks left by
    // the caller are handled.
    ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
    ec->loop_flags &= ~PELU_LOOP_ANIMATE;
    int32_t rechecks = 0;
    // Repeats until the queue is empty and neither flag is set. The animation and check steps
    // clear their flag before they start, so anything they cause sets it again and earns another
    // pass.
    for (;;) {
        bool empty = ec->queue_read == ec->queue_write;
        if (empty && (ec->loop_flags & (PELU_LOOP_ANIMATE | PELU_LOOP_CHECK_VIEWS)) == 0) break;
        if (!empty) {
            process_event_queue(ec);
            ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
        }
        if (ec->loop_flags & PELU_LOOP_ANIMATE) {
            ec->loop_flags &= ~PELU_LOOP_ANIMATE;
            animate_svgml_views(ctx, now);
            if (ec->queue_read != ec->queue_write) process_event_queue(ec);
        }
        if (ec->loop_flags & PELU_LOOP_CHECK_VIEWS) {
            ec->loop_flags &= ~PELU_LOOP_CHECK_VIEWS;
            prv_check_views(ctx, ec, now);
        }
        PELUview* top = prv_find_topmost(ctx, ec);
        if (top != ec->topmost) {
            PELUview* old = ec->topmost;
            // Stored before the change is announced, so code run by the announcement already finds
            // the new topmost view, and the next pass does not announce it again.
            ec->topmost = top;
            change_topmost_view(ctx, old, top);
        }
        if (top != nullptr && prv_size_differs(ctx, top) && rechecks < k_size_rechecks) {
            ++rechecks;
            // Passing no old view repeats the size announcement without resetting pointer, key
            // press or focus. While the sizes differ the call also requests another check, and the
            // count is what lets the loop end.
            change_topmost_view(ctx, nullptr, top);
        }
    }
    // Comes after the last pass, because the passes above can change the views' next animation
    // times.
    prv_schedule_tick(ctx, ec, now);
    ec->loop_flags &= ~PELU_LOOP_INSIDE;
}

// Returns 0 only while the inside flag is set, as it is between enter and leave, while drawing and
// during exit. glueMain leaves it set too, so calls made before event_loop starts also pass. A
// missing view or context gives an error code without a report; a call from outside the loop is
// reported under the view's name.
int32_t check_pelu_api_entry(PELUview* view, const char* name) {
    if (view == nullptr || !glueIsValidContext(view->glue)) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(view->glue);
    if (ec == nullptr) return PELU_ERR_INVALID;
    if (ec->loop_flags & PELU_LOOP_INSIDE) return 0;
    glueReportDocumentError(view->data->name, 0, PELU_ERR_OUTSIDE_LOOP,
                            "PELU: Invalid call from outside PELU event loop", name, nullptr);
    return PELU_ERR_OUTSIDE_LOOP;
}

void change_topmost_view(PELUglueContext* ctx, PELUview* old_view, PELUview* new_view) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) return;
    if (old_view != nullptr) {
        // Pointer, long tap, long key press and focus are reset before the new view gets its first
        // event, so a gesture begun on the old view does not carry over.
        reset_event_pointer(old_view);
        reset_longtap_detection(ctx);
        reset_long_keypress_detection(old_view);
        set_event_focus(old_view, k_undefined, 0, 0, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
        ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
    }
    if (new_view != nullptr) {
        if (prv_size_differs(ctx, new_view)) {
            int32_t w = 0, h = 0;
            pelu_view_size(new_view, &w, &h);
            // The host is told the size of the view, not that of the canvas.
            glueNotifyImageResized(ctx, new_view->data->name, w, h);
            ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
        }
        // The pointer may not have moved, but the view below it has changed. A mousemove at the
        // last known position tells the new view where the pointer is. This is left out in
        // keyboard mode and as long as no pointer state is known.
        if ((new_view->flags_b & PELU_VIEW_INTERACTIVE) && prv_pointer_defined(ec) && !ec->keyboard_mode) {
            dispatch_system_event(pelu_first_view(ctx), glueGetTicks(), kpelu_ev_mousemove, ec->pointer_x,
                                  ec->pointer_y, ec->pointer_down);
            ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
        }
    }
    pelu_request_redraw(ctx);
}

// Goes from the top down, because a covering view has to be seen before the views below it are
// judged. A view advances when its next_animation time has come; a redraw is requested only if at
// least one did.
int32_t animate_svgml_views(PELUglueContext* ctx, int64_t now) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) return PELU_ERR_INVALID;
    bool covered = false;
    bool any = false;
    bool top_advanced = false;
    for (PELUview* v = pelu_last_view(ctx); v != nullptr;) {
        PELUview* below = v->previous;
        // These flags are a copy from before the animation step. Coverage is judged by the copy,
        // the closing test by the flags as they stand afterwards.
        uint32_t fb = v->flags_b;
        if (prv_animates(v, covered) && v->data->next_animation != 0 && v->data->next_animation <= now) {
            animate_one_svgml(v, now, v->start, v->end);
            ec->loop_flags |= PELU_LOOP_CHECK_VIEWS;
            any = true;
            if (v == ec->topmost) top_advanced = true;
            // A closing view is done when no animation is left or its unload time has come. It is
            // only finished here; its deletion is left to prv_check_views, which the flag set
            // above requests.
            bool ended = v->data->next_animation == 0 || now >= v->data->unload_time;
            if ((v->flags_b & PELU_VIEW_CLOSING) && !(v->flags_b & PELU_VIEW_REMOVED) && ended) finish_svgml_view(v);
        }
        if ((fb & PELU_VIEW_SHOWN) && (fb & PELU_VIEW_COVERING)) covered = true;
        v = below;
    }
    PELUview* top = ec->topmost;
    // Animation may have moved elements under a resting pointer, so the last position is sent
    // again, once and after the walk over the views.
    if (top_advanced && top != nullptr && (top->flags_b & PELU_VIEW_INTERACTIVE) && prv_pointer_defined(ec) &&
        !ec->keyboard_mode) {
        dispatch_system_event(pelu_first_view(ctx), now, kpelu_ev_mousemove, ec->pointer_x, ec->pointer_y,
                              ec->pointer_down);
    }
    if (any) pelu_request_redraw(ctx);
    return 0;
}

int32_t animation_tick_callback(PELUglueContext* ctx, uint32_t tick, uint32_t due) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    // The timer's argument holds 32 bits, so tick_due is cut to the same width for the comparison.
    // A superseded timer does not match and leaves the schedule untouched, but whatever is due is
    // still animated.
    if (ec->tick_due != 0 && static_cast<uint32_t>(ec->tick_due) == due) {
        // The planned time becomes the new base, not the time of the call, so delays do not add
        // up: a tick due at 1010 that runs at 1013 still counts from 1010.
        ec->last_tick = ec->tick_due;
        ec->tick_due = 0;
    }
    animate_svgml_views(ctx, tick);
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return 0;
}

// ---- host callbacks ----

int32_t glue_open(PELUglueContext* ctx, uint32_t tick, void* document) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUopenCallback open = glueGetOpenCallback(ctx);
    int32_t status = 0;
    // Without a registered callback the status stays 0. With one, its status is handed back only
    // after the leave step has dealt with what it caused.
    if (open != nullptr) status = open(pelu_first_view(ctx), glueGetApplicationContext(ctx), document);
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return status;
}

// Signals 1, 2 and 5 rebuild the views with modes 5, 6 and 7, the last with ROM files switched on.
// Values without a case of their own are passed to the views' handlers as signal events.
int32_t glue_signal(PELUglueContext* ctx, uint32_t tick, uint64_t value) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    int64_t now = tick;
    switch (value) {
        case 1: prv_reset_to_views(ctx, ec, now, 5, 0); break;
        case 2: prv_reset_to_views(ctx, ec, now, 6, 0); break;
        case 5: prv_reset_to_views(ctx, ec, now, 7, 1); break;
        case 3: reload_svgml_views(pelu_first_view(ctx), now); break;
        case 4: pelu_request_redraw(ctx); break;
        default: {
            int64_t n = 0;
            for (PELUview* v = pelu_last_view(ctx); v != nullptr;) {
                PELUview* below = v->previous;
                if (!(v->flags_a & PELU_BUILD_NO_CALLBACKS)) {
                    // The last word numbers the deliveries from the top, starting at 0. Views
                    // built without callbacks are skipped and use up no number.
                    call_event_handler(v, PELU_REF_SYSTEM, PELU_REF_APPLICATION, now, kpelu_ev_signal,
                                       static_cast<int64_t>(value), PELU_WORD_UNDEFINED, n++);
                }
                v = below;
            }
            break;
        }
    }
    if (entered == 1) pelu_event_leave_actions(ctx, now);
    return 0;
}

int32_t glue_display(PELUglueContext* ctx, uint32_t) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) return PELU_ERR_INVALID;
    // Cleared before drawing, so a redraw requested while the frame is being drawn posts another
    // one.
    ec->loop_flags &= ~PELU_LOOP_REDRAW_REQUESTED;
    // The inside flag is handled by hand here: drawing passes the entry check, yet no temporary
    // handles are purged and no leave step runs. A nested call leaves the flag to the code that
    // set it.
    bool entered = (ec->loop_flags & PELU_LOOP_INSIDE) == 0;
    ec->loop_flags |= PELU_LOOP_INSIDE;
    PELUview* first = pelu_first_view(ctx);
    if (first != nullptr) draw_svgml(first);
    ++ec->frame_counter;
    if (entered) ec->loop_flags &= ~PELU_LOOP_INSIDE;
    return 0;
}

int32_t glue_reshape(PELUglueContext* ctx, uint32_t tick, int32_t width, int32_t height) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    // Only the canvas changes here. The leave step then compares it with the topmost view and
    // announces that view's size if the two differ.
    int32_t status =
        set_canvas_viewport(glueGetCanvasContext(ctx), width, height, k_undefined, k_undefined, k_undefined);
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return status;
}

int32_t dispatch_orientation(PELUglueContext* ctx, uint32_t tick) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    // The three undefined words mean that the event carries neither a position nor the value the
    // host gave to glue_orientation.
    dispatch_system_event(pelu_first_view(ctx), tick, kpelu_ev_orientate, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED,
                          PELU_WORD_UNDEFINED);
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return 0;
}

int32_t glue_orientation(PELUglueContext* ctx, uint32_t tick, int32_t) { return dispatch_orientation(ctx, tick); }

int32_t glue_execute_callback(PELUglueContext* ctx, uint32_t tick, int32_t (*function)(PELUglueContext*, void*),
                              void* argument) {
    if (ctx == nullptr || function == nullptr) return PELU_ERR_INVALID;
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    // The function runs inside the loop, so it may use calls guarded by check_pelu_api_entry. If
    // this was the outermost entry, events and view changes it caused are handled before its
    // status is returned.
    int32_t status = function(ctx, argument);
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return status;
}

int32_t glue_exit(PELUglueContext* ctx, uint32_t) {
    if (ctx == nullptr) return glueReportError(PELU_ERR_INVALID, "glue_exit", __LINE__), PELU_ERR_INVALID;
    // the monitor and a running autotest serve this context only: they end before anything of it goes
    stop_asset_monitor(ctx);
    end_autotest(ctx);
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec == nullptr) return PELU_ERR_INVALID;
    // Set for the rest of the context's life. The exit callback and the unloading below count as
    // inside the loop, and no leave step follows because the event context is freed further down.
    ec->loop_flags |= PELU_LOOP_INSIDE;
    PELUexitCallback exit_callback = glueGetExitCallback(ctx);
    if (exit_callback != nullptr) exit_callback(pelu_first_view(ctx), glueGetApplicationContext(ctx));
    // Read after the exit callback, so a callback that clears the pointer keeps the memory from
    // being freed here.
    void* application = glueGetApplicationContext(ctx);
    if (application != nullptr) {
        glueSetApplicationContext(ctx, nullptr);
        glueFreeMemory(ctx, application);
    }
    // Each round asks for the bottom view afresh, since unloading and deleting change the list.
    // Views that are already closing, or built to be kept at exit, are deleted without being
    // unloaded first.
    for (PELUview* v = pelu_first_view(ctx); v != nullptr; v = pelu_first_view(ctx)) {
        if (!(v->flags_a & PELU_BUILD_KEEP_AT_EXIT) && !(v->flags_b & PELU_VIEW_CLOSING)) unload_svgml_view(v, 0);
        pelu_delete_view(v);
    }
    // The event context, canvas, graphics, cache and handle table go only after the last view,
    // while views may still need them. From here on pelu_event_context returns null for this
    // context.
    glueSetEventContext(ctx, nullptr);
    glueFreeMemory(ctx, ec);
    if (glueGetCanvasContext(ctx) != nullptr) {
        delete_canvas(glueGetCanvasContext(ctx));
        glueSetCanvasContext(ctx, nullptr);
    }
    if (glueGetGraphicsContext(ctx) != nullptr) {
        delete_graphics(glueGetGraphicsContext(ctx));
        glueSetGraphicsContext(ctx, nullptr);
    }
    if (glueGetCacheContext(ctx) != nullptr) {
        delete_cache(glueGetCacheContext(ctx));
        glueSetCacheContext(ctx, nullptr);
    }
    if (glueGetHandleContext(ctx) != nullptr) {
        delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ctx)));
        glueSetHandleContext(ctx, nullptr);
    }
    return 0;
}

int32_t glueMain(PELUglueContext* ctx, int32_t, void*) {
    if (!glueIsValidContext(ctx)) return glueReportError(PELU_ERR_INVALID, "glueMain", __LINE__), PELU_ERR_INVALID;
    // A cache that exists already is kept; event_loop refuses to start without one.
    if (glueGetCacheContext(ctx) == nullptr && create_cache(ctx) == nullptr) {
        return glueReportError(PELU_ERR_NO_MEMORY, "glueMain", __LINE__), PELU_ERR_NO_MEMORY;
    }
    auto* ec = static_cast<PELUeventContext*>(glueCallocMemory(ctx, 0, 1, sizeof(PELUeventContext)));
    if (ec == nullptr) return glueReportError(PELU_ERR_NO_MEMORY, "glueMain", __LINE__), PELU_ERR_NO_MEMORY;
    ec->glue = ctx;
    glueSetEventContext(ctx, ec);
    PELUview* view = create_svgml(ctx, "", 0, 0, 0, 0, 0, 0, post_event_callback);
    if (view == nullptr) return glueReportError(PELU_ERR_INVALID, "glueMain", __LINE__), PELU_ERR_INVALID;
    // Left set without a leave step, so the application can make guarded calls while it sets up.
    // event_loop clears it when it takes over.
    ec->loop_flags |= PELU_LOOP_INSIDE;
    // The older start hand-over is a no-op on this host: nothing more runs here.
    return 0;
}

// Lets through only the values of two rebuild signals; the rebuilding itself is done in
// glue_signal.
int32_t signal_reload_views(PELUglueContext* ctx, uint64_t value) {
    if (value != 1 && value != 2) return PELU_ERR_INVALID;
    return glueSignalMainThread(ctx, value);
}

// ---- set-up ----

int32_t load_initial_views(PELUglueContext* ctx, const PELUapplicationDefinition* definition, void* application) {
    if (definition == nullptr || definition->view_count == 0 || definition->views == nullptr ||
        definition->views[0].path == nullptr || definition->views[0].view_callback == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "load_initial_views", __LINE__), PELU_ERR_INVALID;
    }
    // An undefined size takes that of the window; other values are used as given.
    int32_t width = definition->width != k_undefined ? definition->width : glueGetValue(ctx, k_value_window_width);
    int32_t height = definition->height != k_undefined ? definition->height : glueGetValue(ctx, k_value_window_height);
    const PELUviewDefinition& first = definition->views[0];
    // When the first row is no definition file, a placeholder view with that row's callbacks is
    // built ahead of the rows.
    if (!prv_is_definition_path(first.path)) {
        if (pelu_construct_view(nullptr, ctx, "no widget.defs", width, height, PELU_BUILD_PLACEHOLDER, application,
                                first.view_callback, first.script_callback) == nullptr) {
            return glueReportError(PELU_ERR_NO_ENTRY, "load_initial_views", __LINE__), PELU_ERR_NO_ENTRY;
        }
    }
    // All views are constructed before the first is read. A bad row or a failed construction ends
    // the set-up at once, and the views built so far stay listed.
    for (uint32_t i = 0; i < definition->view_count; ++i) {
        const PELUviewDefinition& row = definition->views[i];
        if (row.path == nullptr || row.view_callback == nullptr) {
            return glueReportError(PELU_ERR_INVALID, "load_initial_views", __LINE__), PELU_ERR_INVALID;
        }
        // The initial flag matters later: a mode 5 rebuild rereads the views that carry it.
        uint32_t flags = prv_is_definition_path(row.path) ? PELU_BUILD_DEFINITION_FILE : PELU_BUILD_INITIAL;
        if (pelu_construct_view(nullptr, ctx, row.path, width, height, flags, application, row.view_callback,
                                row.script_callback) == nullptr) {
            return glueReportError(PELU_ERR_NO_ENTRY, "load_initial_views", __LINE__), PELU_ERR_NO_ENTRY;
        }
    }
    for (PELUview* v = pelu_first_view(ctx); v != nullptr;) {
        PELUview* above = v->next;
        // Mode 1 marks this first read; the leave step reads with mode 2 and the rebuild signals
        // with 5 to 7.
        if (!(v->flags_a & PELU_BUILD_NO_CALLBACKS)) read_svgml_view(v, 1);
        v = above;
    }
    return 0;
}

// Takes over after glueMain: it drops the root view, registers the host callbacks, creates
// graphics and canvas where missing, loads the views and hands control to glueMainLoop. Errors
// found before that are reported and returned.
int32_t event_loop(PELUview* root, int32_t x, int32_t y, void* application,
                   const PELUapplicationDefinition* definition) {
    if (definition == nullptr || definition->width == 0 || definition->height == 0 || root == nullptr ||
        !glueIsValidContext(root->glue)) {
        return glueReportError(PELU_ERR_INVALID, "event_loop", __LINE__), PELU_ERR_INVALID;
    }
    PELUglueContext* ctx = root->glue;
    PELUeventContext* ec = pelu_event_context(ctx);
    PELUcache* cache = glueGetCacheContext(ctx);
    if (ec == nullptr || cache == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "event_loop", __LINE__), PELU_ERR_INVALID;
    }
    // Everything the loop delivers runs below this frame: the stack guard
    // measures from here.
    get_stack_depth(1);
    // The root served to find the glue context, which was taken from it above; it must not be used
    // after this line.
    delete_svgml(root);
    glueSetApplicationDefinition(ctx, const_cast<PELUapplicationDefinition*>(definition));
    // glueMain leaves this flag set. Without clearing it, the entry around load_initial_views
    // would count as nested and no leave step would follow.
    ec->loop_flags &= ~PELU_LOOP_INSIDE;
    int32_t width = definition->width != k_undefined ? definition->width : glueGetValue(ctx, k_value_window_width);
    ec->pointer_x = 0;
    ec->pointer_y = 0;
    // Until a pointer state is known, the undefined value holds back the repeated mousemoves in
    // change_topmost_view and animate_svgml_views.
    ec->pointer_down = k_undefined;
    glueInitWindowPosition(ctx, 100, 100);
    glueInitWindowSize(ctx, width);
    glueCreateWindow(ctx, definition->title);
    glueOpenFunc(ctx, glue_open);
    glueExitFunc(ctx, glue_exit);
    glueSignalFunc(ctx, glue_signal);
    glueDisplayFunc(ctx, glue_display);
    glueKeyboardFunc(ctx, glue_keyboard);
    glueKeyboardUpFunc(ctx, glue_keyboard_up);
    glueSpecialFunc(ctx, glue_special);
    glueSpecialUpFunc(ctx, glue_special_up);
    glueMouseFunc(ctx, glue_mouse);
    glueMotionFunc(ctx, glue_motion);
    gluePassiveMotionFunc(ctx, glue_passive_motion);
    glueReshapeFunc(ctx, glue_reshape);
    glueOrientationFunc(ctx, glue_orientation);
    glueExecuteFunc(ctx, glue_execute_callback);
    glueSetTypeToTypeHandleCallback(ctx, search_type_callback);
    glueSetTypeHandleToTypeCallback(ctx, get_type_callback);
    ec->held_key = 0;
    int32_t ww = glueGetValue(ctx, k_value_window_width);
    int32_t wh = glueGetValue(ctx, k_value_window_height);
    int32_t depth = glueGetValue(ctx, k_value_depth);
    // Graphics and canvas that exist already are kept. The sizes used for new ones were read after
    // the window was created.
    if (glueGetGraphicsContext(ctx) == nullptr) create_graphics(ctx, ww, wh, depth, 0, 0, 0);
    if (glueGetCanvasContext(ctx) == nullptr) {
        create_canvas(ctx, ww, wh, depth, x == k_undefined ? 0 : x, y == k_undefined ? 0 : y);
    }
    start_asset_monitor(ctx);
    int32_t entered = pelu_event_enter_actions(ctx);
    int32_t status = load_initial_views(ctx, definition, application);
    // Leaves before the status is looked at, so the inside flag is cleared even when loading
    // failed.
    if (entered == 1) pelu_event_leave_actions(ctx, glueGetTicks());
    if (status != 0) return glueReportError(status, "event_loop", __LINE__), status;
    if (glueGetFlag(ctx, PELU_OPT_AUTOTEST)) {
        // The autotest gets an entry of its own, after the first leave step has processed the
        // loaded views.
        entered = pelu_event_enter_actions(ctx);
        autotest_views(pelu_first_view(ctx));
        if (entered == 1) pelu_event_leave_actions(ctx, glueGetTicks());
    }
    // If no view is left after loading, the main loop is skipped and the result is still 0.
    if (glueGetCanvasContext(ctx) != nullptr && pelu_first_view(ctx) != nullptr) glueMainLoop(ctx);
    return 0;
}
