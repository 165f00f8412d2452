// The "qx-app-view" widget type and the view-to-view transitions it carries.
#include "products/common/src/qx_apps/widgets/qx_app_view.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/pelu.h"

namespace {

// A transition is arranged through the small record in a view's "qx-app-view" element. Loading
// writes the mode there, and the new view reads it from the view below in its second load pass and
// starts the animation groups of both. Closing starts the groups at once, with the view below as
// the incoming one. From then on "animationend" drives the flow: the end of an element whose id
// ends in "-0" stands for its group and leads to clearing the mode, reordering or unloading a view
// and giving touch back. A nonzero mode therefore marks a transition that is pending or running.
static constexpr char kQxSource[] = "products/common/src/qx_apps/widgets/qx_app_view";
constexpr uint32_t k_assert_type = 2;
constexpr uint32_t k_passed_over_flag = PELU_VIEW_CLOSING;  // the library's view flag 0x100
constexpr uint32_t k_state_leaving = 0x10;
constexpr uint32_t k_state_no_callbacks = 0x8;
// Goes to unload_view when an outgoing group has run to its end; the unloads made without an
// animation pass 0.
constexpr uint32_t k_unload_after_animation = 0x80000;
constexpr uint32_t k_load_above = 0x100000;
constexpr uint32_t k_data_size = 4;

void prv_assert(uint32_t line, const char* func, const char* text) {
    (void)ASSERT_Log(k_assert_type, reinterpret_cast<uintptr_t>(&AppViewGetCb), kQxSource, line, func, text);
}

// A null view gives a null context, which prv_paused reads as not paused.
tQxGuiAppContext* prv_app(PELUview* view) {
    return view != nullptr ? static_cast<tQxGuiAppContext*>(glueGetApplicationContext(view->glue)) : nullptr;
}

void prv_touch(PELUview* view, uint8_t enable) { Qx_Gui_App_EnableTouch(prv_app(view), enable); }

bool prv_paused(PELUview* view) {
    tQxGuiAppContext* app = prv_app(view);
    return app != nullptr && app->paused != 0;
}

// Only the first element of a group may report for it, and the dash keeps higher numbers out:
// "fade-out-0" matches, while "fade-out-10" has '1' before its last character and does not.
bool prv_ends_with_zero(const char* id) {
    size_t n = id != nullptr ? std::strlen(id) : 0;
    return n >= 2 && id[n - 2] == '-' && id[n - 1] == '0';
}

bool prv_begins(const char* id, const char* prefix) {
    return id != nullptr && std::strncmp(id, prefix, std::strlen(prefix)) == 0;
}

// A view without an app view counts as having no transition, so callers need not test for one
// first.
uint8_t prv_mode_of(PELUview* view) {
    AppViewCb* cb = nullptr;
    if (view == nullptr || AppViewFindWidgetOffset(view, &cb) == kAppViewNone) return kAppViewTransitNone;
    return cb->transition_mode;
}

void prv_set_mode(PELUview* view, uint8_t mode) {
    AppViewCb* cb = nullptr;
    if (view != nullptr && AppViewFindWidgetOffset(view, &cb) != kAppViewNone) cb->transition_mode = mode;
}

// The element after `element`'s subtree that still lies inside `root`'s.
int32_t prv_find_id(PELUview* view, int32_t root, const char* id) {
    // Walks in document order below the root and stops as soon as an element lies outside its
    // subtree; the root's own id is not compared.
    for (int32_t e = pelu_elem_next(view, root); pelu_elem_valid(view, e) && pelu_elem_contains(view, root, e);
         e = pelu_elem_next(view, e)) {
        if (std::strcmp(pelu_elem_id_text(view, e), id) == 0) return e;
    }
    return kAppViewNone;
}

// Posts "animationend" from the app view element to its parent, or to the
// application when it has none.
void prv_post_end(PELUview* view, int32_t element, int64_t time, int64_t value, int64_t first, int64_t second) {
    int32_t parent = pelu_elem_parent(view, element);
    int32_t target = pelu_elem_valid(view, parent) ? parent : PELU_REF_APPLICATION;
    (void)post_event_handler(view, element, target, time, QX_EV_ANIMATIONEND, value, first, second);
}

// Takes mode and notify from the view below, because AppView_LoadView stored them there before
// this view existed. When the incoming group starts, the mode is copied here too, so both views
// show the transition as active until their groups end.
void prv_load_pass_two(PELUview* view, int32_t element, AppViewCb* cb) {
    QX_CHECK_AT(view != nullptr, kQxSource, 446);
    PELUview* below = AppView_GetStackViewBelow(view);
    uint8_t mode = kAppViewTransitNone, notify = 0;
    AppViewCb* below_cb = nullptr;
    if (below != nullptr && AppViewFindWidgetOffset(below, &below_cb) != kAppViewNone) {
        mode = below_cb->transition_mode;
        notify = below_cb->notify;
    }
    if (AppView_StartTransition(view, below, mode)) {
        cb->transition_mode = mode;
        prv_touch(view, 0);
        return;
    }
    cb->transition_mode = kAppViewTransitNone;
    // No group will end here, so an application that was promised an end through notify gets it
    // now; an app view without an id stays silent.
    if ((notify & 1) != 0 && pelu_elem_id_text(view, element)[0] != '\0') {
        prv_post_end(view, element, get_time(view), 0, 0, 0);
    }
}

// Runs in the view whose group ended, so an outgoing and an incoming view each handle their own
// end. The id prefix tells which role the view played, and its stored mode whether it is to be
// unloaded.
void prv_animation_end(PELUview* view, int32_t source, int32_t element, AppViewCb* cb, int64_t time, int64_t value,
                       int64_t first, int64_t second) {
    QX_CHECK_AT(view != nullptr, kQxSource, 488);
    const char* id = pelu_elem_valid(view, source) ? pelu_elem_id_text(view, source) : nullptr;
    if (!prv_ends_with_zero(id)) return;
    if (prv_begins(id, "fade-out-")) {
        // The mode is read before it is cleared, since the choice below still depends on it.
        uint8_t mode = cb->transition_mode;
        cb->transition_mode = kAppViewTransitNone;
        // Mode 9 is 1 with the replace bit 8, so the faded view goes. With mode 1 it stays loaded:
        // the view below it is raised over it, and its "pfo-" group runs once it is covered.
        if (mode == 9) {
            (void)unload_view(view, k_unload_after_animation);
        } else {
            PELUview* below = AppView_GetStackViewBelow(view);
            if (below != nullptr) (void)move_view_top(below);
            (void)AppView_AnimateGroup(view, "pfo-", true);
        }
    } else if (prv_begins(id, "slide-out-")) {
        (void)unload_view(view, k_unload_after_animation);
    } else if (prv_begins(id, "cl-out-") || prv_begins(id, "cr-out-")) {
        uint8_t mode = cb->transition_mode;
        cb->transition_mode = kAppViewTransitNone;
        // Modes 11 and 12 are 3 and 4 with the replace bit. For 3 and 4 the view is kept and its
        // "pco-" group runs.
        if (mode == 11 || mode == 12) {
            (void)unload_view(view, k_unload_after_animation);
        } else {
            (void)AppView_AnimateGroup(view, "pco-", true);
        }
    } else if (prv_begins(id, "fade-in-") || prv_begins(id, "slide-in-") || prv_begins(id, "cl-in-") ||
               prv_begins(id, "cr-in-")) {
        // An incoming group has finished: the mode is cleared before the end is posted, so a
        // receiver that asks for another transition does not find this one still marked.
        cb->transition_mode = kAppViewTransitNone;
        prv_touch(view, 1);
        if (pelu_elem_id_text(view, element)[0] != '\0') prv_post_end(view, element, time, value, first, second);
        return;
    }
    prv_touch(view, 1);
}

}  // namespace

int32_t AppViewGetCb(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                     int64_t first, int64_t second) {
    // Mouse moves are dropped before the data lookup and do not reach the default handler.
    if (code == QX_EV_MOUSEMOVE) return 0;
    AppViewCb* cb = Qx_Widget_DataSize(view, element) == k_data_size
                        ? reinterpret_cast<AppViewCb*>(Qx_Widget_Data(view, element))
                        : nullptr;
    if (cb == nullptr) {
        glueReportError(PELU_ERR_INVALID, "AppViewGetCb", 81);
        return PELU_ERR_INVALID;
    }
    // The first load pass puts the record into a known state; the second, accepted only from the
    // system, may start the transition that brought this view in.
    if (code == QX_EV_LOAD && second == 1) {
        cb->transition_mode = kAppViewTransitNone;
        cb->notify = 0;
    } else if (code == QX_EV_LOAD && second == 2 && source == PELU_REF_SYSTEM) {
        prv_load_pass_two(view, element, cb);
    } else if (code == QX_EV_ANIMATIONEND) {
        prv_animation_end(view, source, element, cb, time, value, first, second);
    }
    // Other codes, load and animationend among them, still go to the default handler after the
    // transition work.
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// The out pointer is cleared first, so it is null whenever kAppViewNone is returned. Callers that
// need only the offset may pass null.
int32_t AppViewFindWidgetOffset(PELUview* view, AppViewCb** cb) {
    QX_CHECK_AT(view != nullptr, kQxSource, 141);
    if (cb != nullptr) *cb = nullptr;
    int32_t e = static_cast<int32_t>(view->start);
    while (pelu_elem_valid(view, e)) {
        // Elements that are not widgets are skipped with their children, so an app view nested
        // inside one is not found; widgets of another type are entered.
        if (!Qx_Widget_IsWidgetElement(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        const char* type = get_widget_type(view, e);
        if (type != nullptr && std::strcmp(type, "qx-app-view") == 0) {
            if (Qx_Widget_DataSize(view, e) != k_data_size || Qx_Widget_Data(view, e) == nullptr) {
                prv_assert(170, "AppViewFindWidgetOffset", "0");
                return kAppViewNone;
            }
            if (cb != nullptr) *cb = reinterpret_cast<AppViewCb*>(Qx_Widget_Data(view, e));
            return e;
        }
        e = pelu_elem_next(view, e);
    }
    return kAppViewNone;
}

PELUview* AppView_GetViewBelow(PELUview* view) {
    for (PELUview* v = view != nullptr ? view->previous : nullptr; v != nullptr; v = v->previous) {
        if ((peluGetViewState(v) & k_state_leaving) == 0) return v;
    }
    return nullptr;
}

// Tests the view's closing flag, whereas AppView_GetViewBelow tests a state bit; the transition
// code uses this one, so a view already on its way out is not picked as a partner.
PELUview* AppView_GetStackViewBelow(PELUview* view) {
    for (PELUview* v = view != nullptr ? view->previous : nullptr; v != nullptr; v = v->previous) {
        if ((v->flags_b & k_passed_over_flag) == 0) return v;
    }
    return nullptr;
}

// Looks at the direct predecessor without passing over closing views, and gives false for the
// lowest view whatever its own mode.
bool AppView_IsTransitionActive(PELUview* view) {
    if (view == nullptr || view->previous == nullptr) return false;
    return prv_mode_of(view) != kAppViewTransitNone || prv_mode_of(view->previous) != kAppViewTransitNone;
}

// The group must begin with the "0" element, and its members must be neighbours: with "cl-in-0",
// "cl-in-1", "logo", "cl-in-2" the walk stops at "logo" and the last one is never animated. The
// result tells only that the first element was found, not that an animation began.
bool AppView_AnimateGroup(PELUview* view, const char* prefix, bool start) {
    if (view == nullptr || prefix == nullptr) return false;
    int32_t root = AppViewFindWidgetOffset(view, nullptr);
    if (root == kAppViewNone) return false;
    char first_id[32];
    std::snprintf(first_id, sizeof first_id, "%s0", prefix);
    int32_t e = prv_find_id(view, root, first_id);
    if (e == kAppViewNone) return false;
    uint32_t code = start ? kpelu_ev_custom : kpelu_ev_pause;
    // The group's elements follow one another (their own children are passed over).
    for (; pelu_elem_valid(view, e) && pelu_elem_contains(view, root, e) &&
           prv_begins(pelu_elem_id_text(view, e), prefix);
         e = pelu_elem_skip(view, e)) {
        (void)animate_widget(view, e, code, 0);
    }
    return true;
}

// The result speaks for the incoming group alone, and callers turn touch off only on true. An
// outgoing view without its group would get no "animationend", so its cleanup is done here
// instead: its mode is cleared when it stays, or it is unloaded when it is replaced.
bool AppView_StartTransition(PELUview* incoming, PELUview* previous, uint8_t mode) {
    if (incoming == nullptr) return false;
    switch (mode) {
        case 1:
        case 9: {
            // The outgoing view is raised so that it fades away above the one sliding in.
            if (previous == nullptr) return AppView_AnimateGroup(incoming, "slide-in-", true);
            (void)move_view_top(previous);
            bool started = AppView_AnimateGroup(incoming, "slide-in-", true);
            if (!AppView_AnimateGroup(previous, "fade-out-", true)) {
                // Nothing will fade, so the incoming view has to be raised again or the kept view
                // would go on covering it.
                if (mode == 1) {
                    (void)move_view_top(incoming);
                    prv_set_mode(previous, kAppViewTransitNone);
                } else {
                    (void)unload_view(previous, 0);
                }
            }
            return started;
        }
        // Here the order is the reverse of modes 1 and 9: the incoming view fades in on top while
        // the outgoing one slides out beneath.
        case 10: {
            (void)move_view_top(incoming);
            bool started = AppView_AnimateGroup(incoming, "fade-in-", true);
            if (previous != nullptr && !AppView_AnimateGroup(previous, "slide-out-", true))
                (void)unload_view(previous, 0);
            return started;
        }
        case 3:
        case 11:
        case 4:
        case 12: {
            // The replace bit does not affect the direction: 3 and 11 use the "cl-" groups, 4 and
            // 12 the "cr-" groups.
            bool left = mode == 3 || mode == 11;
            bool started = AppView_AnimateGroup(incoming, left ? "cl-in-" : "cr-in-", true);
            if (previous != nullptr && !AppView_AnimateGroup(previous, left ? "cl-out-" : "cr-out-", true)) {
                if (mode == 3 || mode == 4) {
                    prv_set_mode(previous, kAppViewTransitNone);
                } else {
                    (void)unload_view(previous, 0);
                }
            }
            return started;
        }
        // A mode without groups, 0 for example, moves and unloads nothing.
        default: return false;
    }
}

// The caller may hold a view that is already covered, so the search climbs to the topmost view and
// then steps down past closing ones.
void AppViewEndAnimations(PELUview* view, uint8_t mode) {
    if (view == nullptr) return;
    PELUview* top = view;
    for (PELUview* up = get_next_view(top); up != nullptr; up = get_next_view(up)) top = up;
    while (top != nullptr && (top->flags_b & k_passed_over_flag) != 0) top = top->previous;
    if (top == nullptr) return;
    PELUview* below = AppView_GetStackViewBelow(top);
    bool slide = mode == 1 || mode == 9;
    (void)AppView_AnimateGroup(top, slide ? "slide-in-" : "fade-in-", false);
    bool below_runs = below != nullptr && prv_mode_of(below) != kAppViewTransitNone;
    if (below_runs) {
        prv_assert(slide ? 389 : 398, "AppViewEndAnimations", "false");
        (void)AppView_AnimateGroup(top, slide ? "fade-out-" : "slide-out-", false);
    }
    // Run what the ended groups queued, so that their ends are handled now.
    (void)process_event_queue(pelu_view_event_context(top));
}

int32_t AppView_LoadView(PELUview* view, void* owner, PELUappViewCallback user, const char* path, uint32_t flags,
                         uint8_t mode) {
    AppViewCb* cb = nullptr;
    if (view == nullptr || AppViewFindWidgetOffset(view, &cb) == kAppViewNone) {
        glueReportError(PELU_ERR_INVALID, "AppView_LoadView", 623);
        return PELU_ERR_INVALID;
    }
    // A transition still marked on this view is ended before a new mode overwrites it. If the mark
    // survives that, the assertion is logged and the load goes on.
    if (cb->transition_mode != kAppViewTransitNone) {
        AppViewEndAnimations(view, cb->transition_mode);
        if (cb->transition_mode != kAppViewTransitNone) {
            (void)ASSERT_Log_Data(k_assert_type, reinterpret_cast<uintptr_t>(&AppViewGetCb), kQxSource, 632,
                                  "AppView_LoadView", "cb->transition_mode == kAppViewTransitNone",
                                  &cb->transition_mode, 1);
        }
    }
    cb->notify = 0;
    // Strips the replace bit: 9 becomes 1, while 8 becomes 0, a replacement without animation.
    uint8_t plain = static_cast<uint8_t>(mode & ~kAppViewTransitReplace);
    // A paused application gets no animation. Setting notify makes the new view's second load pass
    // report the end at once, and the replace bit is honoured here because no group end will do
    // it.
    if (plain != 0 && prv_paused(view)) {
        cb->notify = 1;
        if ((mode & kAppViewTransitReplace) != 0) {
            (void)unload_view(view, 0);
        } else {
            cb->transition_mode = kAppViewTransitNone;
        }
    } else if (mode == kAppViewTransitReplace) {
        (void)unload_view(view, 0);
    } else {
        // Must be stored before load_view, as the new view's second load pass reads it from here.
        cb->transition_mode = mode;
    }
    return load_view(view, owner, user, path, flags | k_load_above);
}

// A transition in progress is refused, so that two sets of groups never run on one view. The view
// below takes the incoming role, this one the outgoing.
int32_t AppView_CloseView(PELUview* view, uint8_t mode) {
    AppViewCb* cb = nullptr;
    int32_t own = view != nullptr ? AppViewFindWidgetOffset(view, &cb) : kAppViewNone;
    if (view == nullptr) return PELU_ERR_INVALID;
    if (own != kAppViewNone && cb->transition_mode != kAppViewTransitNone) return PELU_ERR_INVALID;
    uint8_t plain = static_cast<uint8_t>(mode & ~kAppViewTransitReplace);
    PELUview* below = AppView_GetStackViewBelow(view);
    // With nothing below to come back to there is nothing to animate.
    if (own == kAppViewNone || plain == 0 || below == nullptr) {
        (void)unload_view(view, 0);
        return 0;
    }
    // Stored before the start because the end of this view's group reads it: with 9, the end of
    // "fade-out-0" unloads the view.
    cb->transition_mode = mode;
    (void)reset_pointer(below);
    if (AppView_StartTransition(below, view, mode)) {
        // Reached only when the incoming group runs; touch stays off until prv_animation_end turns
        // it on again.
        view->flags_b |= PELU_VIEW_ANIMATING;
        PELUeventContext* ec = pelu_view_event_context(view);
        if (ec != nullptr) ec->longtap_due = 0;
        prv_touch(view, 0);
    }
    return 0;
}

// Works with single elements named by id and leaves the transition record alone. Modes 8 to 12
// unload the given view, 13 its ancestors as well, and others unload nothing. The status returned
// is that of the load; whether a "fade-out" element was found does not change it.
int32_t AppView_FadeOut(PELUview* view, void* owner, PELUappViewCallback callback, const char* path, uint32_t fifth,
                        uint8_t mode) {
    (void)fifth;
    if (view == nullptr) return PELU_ERR_INVALID;
    if (mode >= 8 && mode <= 12) {
        (void)peluUnloadView(view);
    } else if (mode == 13) {
        for (PELUview* p = peluGetParentView(view); p != nullptr; p = peluGetParentView(p)) {
            // Ancestors with this state bit set are left loaded, but the climb continues past
            // them.
            if ((peluGetViewState(p) & k_state_no_callbacks) == 0) (void)peluUnloadView(p);
        }
        (void)peluUnloadView(view);
    }
    int32_t status = peluLoadView(view, owner, callback, nullptr, path);
    if (mode != 0) {
        PELUelementHandle fade = peluGetElementById(view, 0, "fade-out", "*");
        if (fade != 0) (void)peluBeginElementAnimation(view, fade);
    }
    return status;
}

// The unload is requested whether or not a "slide-out" element exists. The view below fades in
// only if this one has something to slide, and the result is 0 in every case.
int32_t AppView_SlideOut(PELUview* view, uint32_t flag) {
    if (view == nullptr) return 0;
    PELUelementHandle slide = flag != 0 ? peluGetElementById(view, 0, "slide-out", "*") : 0;
    if (slide != 0) {
        (void)peluBeginElementAnimation(view, slide);
        PELUview* below = AppView_GetViewBelow(view);
        PELUelementHandle fade = below != nullptr ? peluGetElementById(below, 0, "fade-in", "*") : 0;
        if (fade != 0) (void)peluBeginElementAnimation(below, fade);
    }
    (void)peluUnloadView(view);
    return 0;
}

int32_t AppView_Query(PELUview* view) {
    (void)view;
    return 0;
}
