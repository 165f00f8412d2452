/*
 * Runs the script-visible Document, Location and History objects and the stack of views behind
 * them. Navigation calls start a load, and Qx_JsAPI_Document_OnViewLoaded later decides from the
 * state's flags whether the arriving view is pushed, replaces the top one or is ignored, then
 * settles the script's promise. Back handling sends the unload events, pops the top view and exits
 * the app once none is left. State sits in one module slot that Qx_JsAPI_Document_Init fills;
 * Qx_JsAPI_Document_Get creates the document object and may be called only once after it. Popping
 * a view does not close it, so the caller has to release it.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/vimo/qx_js_api_svg_document.cpp";

enum : uint16_t {
    // Set when a replacement has been started. Back handling clears it before the unload event and
    // tests it afterwards, to learn whether a handler began a replacement.
    kFlagReplacing = 1u << 0,
    // Held while the unload event is being dispatched, to stop a nested dispatch.
    kFlagUnloading = 1u << 1,
    // The initial view has been reset. Its next load notice then concerns a view already on the
    // stack, and its beforeload opens the event gate.
    kFlagResetPending = 1u << 2,
    kFlagEventsEnabled = 1u << 3,
    // The next view to load is pushed without further checks. Set at start-up and during a
    // synchronous replacement; a successful push clears it.
    kFlagPushNext = 1u << 4,
    kFlagSyncReplace = 1u << 5,
    // At most one of this flag and the assign flag is set, since prv_change refuses a new change
    // while either is.
    kFlagReplacePending = 1u << 6,
    kFlagAssignPending = 1u << 7,
    // The compatibility viewport has been given to the view beneath the first pushed one, which is
    // needed once.
    kFlagViewportApplied = 1u << 8,
};

// The script values are owned references, and undefined stands for "not created yet". While count
// is above zero, index is below count and names the current view; entries above index are views
// that history can go forward to.
struct tQxPlumoDocumentState {
    tQxJsValue document;
    tQxJsValue prototype;
    tQxJsValue location;
    tQxJsValue history;
    PELUview** views;
    uint8_t count;
    uint8_t index;
    tQxJsValue change_promise;
    uint16_t flags;
    // The view on top when the pending change started (the promise's view
    // reference; promises carry no native data, so it is kept here).
    PELUview* change_view;
    bool change_view_set;
};

// No free callback is needed because these objects carry a null native pointer.
static const tQxJsNativeInfo kLocationInfo = {nullptr};
static const tQxJsNativeInfo kHistoryInfo = {nullptr};

static const tQxJsApiVersion kV5 = {5, 0, 0, ""};
static const tQxJsApiVersion kV52 = {5, 2, 0, ""};
static const tQxJsApiVersion kV7 = {7, 0, 0, ""};
static const tQxJsApiVersion kV71 = {7, 1, 0, ""};

static tQxPlumoDocumentState* prv_state() {
    return static_cast<tQxPlumoDocumentState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_document));
}

static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

PELUview* Qx_JsAPI_Document_GetCurrentView() {
    tQxPlumoDocumentState* s = prv_state();
    // An empty stack has no valid index, so count is tested before the array is read.
    if (s == nullptr || s->views == nullptr || s->count == 0) return nullptr;
    return s->views[s->index];
}

uint32_t Qx_JsAPI_Document_GetViewCount() {
    tQxPlumoDocumentState* s = prv_state();
    return s != nullptr ? s->count : 0;
}

bool Qx_JsAPI_Document_HasView() { return Qx_JsAPI_Document_GetCurrentView() != nullptr; }

tQxJsValue Qx_JsAPI_Document_GetDocument() {
    // Like the prototype getter below, this hands out a new reference that the caller releases.
    tQxPlumoDocumentState* s = prv_state();
    return s != nullptr ? Qx_JsEngine_Copy(s->document) : Qx_JsEngine_Undefined();
}

tQxJsValue Qx_JsAPI_Document_GetPrototype() {
    tQxPlumoDocumentState* s = prv_state();
    return s != nullptr ? Qx_JsEngine_Copy(s->prototype) : Qx_JsEngine_Undefined();
}

// Drops a view for good: its bindings, then the view itself.
static void prv_release_view(PELUview* view) {
    // Bindings go first because they hold pointers to the view and into its buffer, which are no
    // longer valid once the view is closed.
    plumo_assoc_unbind_view(view);
    Qx_Vimoport_UnloadView(view);
    Qx_Plumoport_Assert(close_view(view) == 0, "peluCloseView(view) == 0", kQxSource, __LINE__);
}

// Closes the views above the current one, as a browser forgets forward history on a new
// navigation. With index 1 and count 4, views 2 and 3 are released and count becomes 2.
static void prv_drop_forward(tQxPlumoDocumentState* s) {
    for (uint32_t i = s->index + 1u; i < s->count; i++) {
        if (s->views[i] != nullptr) {
            prv_release_view(s->views[i]);
            s->views[i] = nullptr;
        }
    }
    if (s->count > 0) s->count = static_cast<uint8_t>(s->index + 1);
}

static int32_t prv_apply_viewport(PELUview* view) {
    tQxPlumoJsRuntime* rt = Qx_JContext_GetRuntime();
    if (rt == nullptr) return 9;
    // With compatibility mode off the view keeps its own size, and that counts as success.
    if (rt->compat_mode == 0) return 0;
    return peluSetViewportSize(view, rt->compat_width, rt->compat_height, rt->display_width, rt->display_height) == 0
               ? 0
               : 3;
}

// Puts a loaded view above the current one and makes it current. On a nonzero result the view has
// not been taken over, but forward views may already be gone.
int32_t document_push_view(PELUview* view) {
    if (view == nullptr) return 2;
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) return 3;
    prv_drop_forward(s);
    // The count is a single byte, so a 256th view would wrap it to 0.
    if (s->count == 255) return 4;  // the stack is full
    // The larger array is filled on the side and swapped in at the end, so a failure on the way
    // leaves the old array in use.
    auto* views = static_cast<PELUview**>(Qx_Plumoport_Alloc((s->count + 1u) * sizeof(PELUview*)));
    if (views == nullptr) return 4;
    memset(views, 0, (s->count + 1u) * sizeof(PELUview*));
    if (s->views != nullptr) memcpy(views, s->views, s->count * sizeof(PELUview*));
    // With index 1 and count 2 the new view goes to slot 2 and count becomes 3. After the forward
    // views are dropped, the slot after index is the free one at the end.
    uint8_t index = s->count == 0 ? 0 : static_cast<uint8_t>(s->index + 1);
    views[index] = view;
    if ((s->flags & kFlagViewportApplied) == 0) {
        // The first push also has to size the view underneath, which never went through this
        // function. A missing view there fails the push with 3.
        PELUview* below = get_previous_view(view);
        int32_t rc = below == nullptr ? 3 : prv_apply_viewport(below);
        if (rc != 0) {
            Qx_Plumoport_Free(views);
            return rc;
        }
        s->flags |= kFlagViewportApplied;
    }
    if (prv_apply_viewport(view) != 0) {
        Qx_Plumoport_Free(views);
        return 3;
    }
    // Cleared only on success, so after a failed push the next loaded view is still pushed
    // directly.
    s->flags &= static_cast<uint16_t>(~kFlagPushNext);
    Qx_Plumoport_Free(s->views);
    s->views = views;
    s->index = index;
    s->count = static_cast<uint8_t>(s->count + 1);
    return 0;
}

// Forgets the current view and whatever lies above it. The current view is not closed: callers
// keep its pointer beforehand and pass it to prv_release_view. With index 2 and count 3, the
// result is index 1 and count 2.
int32_t document_pop_view() {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) return 3;
    prv_drop_forward(s);
    if (s->index > 0) {
        s->index--;
        s->count--;
    } else {
        // The last view is leaving, so the array goes as well and a null current view results.
        Qx_Plumoport_Free(s->views);
        s->views = nullptr;
        s->count = 0;
    }
    return 0;
}

// ---- Document ----

// The view the document-level searches start from.
static PELUview* prv_search_view() {
    PELUview* v = Qx_JsAPI_Document_GetCurrentView();
    if (v != nullptr) return v;
    // With an empty stack the searches fall back to the glue context's view, so lookups can work
    // before the first push.
    auto* glue = static_cast<PELUglueContext*>(Qx_JContext_GetGlueContext());
    return glue != nullptr ? glueGetSvgmlContext(glue) : nullptr;
}

static tQxJsValue prv_arg0(const tQxJsValue* args, uint32_t argc) {
    return argc > 0 ? args[0] : Qx_JsEngine_Undefined();
}

static tQxJsValue prv_doc_by_id(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_get_element_by_id(prv_search_view(), nullptr, prv_arg0(args, argc));
}
static tQxJsValue prv_doc_by_class(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_get_elements_by_class_name(prv_search_view(), nullptr, prv_arg0(args, argc));
}
static tQxJsValue prv_doc_by_type(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_get_elements_by_type_name(prv_search_view(), nullptr, prv_arg0(args, argc));
}
static tQxJsValue prv_doc_by_tag(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_get_elements_by_tag_name(prv_search_view(), nullptr, prv_arg0(args, argc));
}

static tQxJsValue prv_noop_constructor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_made_once(tQxJsValue* slot, const char* class_name, const tQxJsNativeInfo* info) {
    // Created on first access and kept, so repeated reads of document.location or document.history
    // give scripts the same object. The slot keeps one reference and the caller gets another.
    if (Qx_JsEngine_IsUndefined(*slot)) {
        Qx_JsEngine_Release(*slot);
        *slot = plumo_construct(prv_id(class_name), nullptr, 0);
        if (!Qx_JsEngine_IsError(*slot)) Qx_JsEngine_SetNative(*slot, nullptr, info);
    }
    return Qx_JsEngine_Copy(*slot);
}

static tQxJsValue prv_doc_location(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) return Qx_JsEngine_Undefined();
    return prv_made_once(&s->location, "Location", &kLocationInfo);
}

static tQxJsValue prv_doc_history(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) return Qx_JsEngine_Undefined();
    return prv_made_once(&s->history, "History", &kHistoryInfo);
}

// ---- navigation ----

static void prv_clear_change(tQxPlumoDocumentState* s) {
    // Both pending flags are dropped together with the promise and the view reference, so that a
    // new change is accepted from here on.
    s->flags &= static_cast<uint16_t>(~(kFlagReplacePending | kFlagAssignPending));
    Qx_JsEngine_Release(s->change_promise);
    s->change_promise = Qx_JsEngine_Undefined();
    s->change_view = nullptr;
    s->change_view_set = false;
}

static void prv_settle(tQxJsValue promise, tQxJsValue value, bool resolve) {
    // Neither the promise nor the value is consumed; the callers release both.
    tQxJsValue result = Qx_JsEngine_ResolvePromise(promise, value, resolve);
    Qx_Plumoport_Assert(Qx_JsEngine_IsUndefined(result) || !Qx_JsEngine_IsError(result),
                        "jerry_value_is_undefined(result)", kQxSource, __LINE__);
    Qx_JsEngine_Release(result);
}

static void prv_reject(tQxJsValue promise, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void prv_reject(tQxJsValue promise, const char* format, ...) {
    // Longer messages, for instance ones with a long path, are cut to 127 characters.
    char text[128];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    tQxJsValue error = plumo_error_create(kqx_js_error_common, "%s", text);
    // The promise is rejected with the value held inside the error, not with the error wrapper.
    // Both are separate references and are released below.
    tQxJsValue thrown = Qx_JsEngine_ErrorValue(error);
    prv_settle(promise, thrown, false);
    Qx_JsEngine_Release(thrown);
    Qx_JsEngine_Release(error);
}

// Rejects the pending change's promise and forgets the change.
static void prv_reject_change_promise(tQxPlumoDocumentState* s, const char* text) {
    // The extra reference keeps the promise alive, because clearing the change releases the
    // state's own. Clearing first also means that the state is ready for a new change by the time
    // the promise settles.
    tQxJsValue promise = Qx_JsEngine_Copy(s->change_promise);
    prv_clear_change(s);
    if (Qx_JsEngine_IsPromise(promise)) prv_reject(promise, "%s", text);
    Qx_JsEngine_Release(promise);
}

static void prv_resolve_change_promise(tQxPlumoDocumentState* s) {
    tQxJsValue promise = Qx_JsEngine_Copy(s->change_promise);
    prv_clear_change(s);
    tQxJsValue undefined = Qx_JsEngine_Undefined();
    // The script gets undefined as the result. The type check covers a state that holds no
    // promise.
    if (Qx_JsEngine_IsPromise(promise)) prv_settle(promise, undefined, true);
    Qx_JsEngine_Release(undefined);
    Qx_JsEngine_Release(promise);
}

static void prv_reset_handlers(tQxPlumoDocumentState* s) {
    if (!Qx_JsEngine_IsUndefined(s->document)) prv_reset_document_handlers(s->document);
}

// Receives the outcome of a load; zero in error means success. The flag tests run in a fixed
// order: synchronous replacement, direct push, reset of the initial view, then a pending replace
// or assign. A view that matches none of them leaves the stack alone.
void Qx_JsAPI_Document_OnViewLoaded(PELUview* view, int32_t error) {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr || view == nullptr) return;
    bool v7 = Qx_JsAPI_Version_InAppRange(&kV7, nullptr);
    if (error != 0) {
        // From version 7 on, a view that failed to load is closed here and a pending change is
        // rejected; before that the notice is ignored.
        if (!v7) return;
        close_view(view);
        if ((s->flags & (kFlagReplacePending | kFlagAssignPending)) != 0) {
            char text[128];
            snprintf(text, sizeof(text), "Failed to read view file. (error %d)", error);
            prv_reject_change_promise(s, text);
        }
        return;
    }
    // This flag is set only while prv_replace_sync is inside its load call. The old view is popped
    // here but released there, and the push flag makes the branch below take the new one.
    if ((s->flags & kFlagSyncReplace) != 0) {
        Qx_Plumoport_Assert(document_pop_view() == 0, "document_pop_view() == kqx_plumo_ok", kQxSource, __LINE__);
        s->flags &= static_cast<uint16_t>(~kFlagResetPending);
        s->flags |= kFlagPushNext;
    }
    if ((s->flags & kFlagPushNext) != 0) {
        Qx_Plumoport_Assert(document_push_view(view) == 0, "document_push_view(view) == kqx_plumo_ok", kQxSource,
                            __LINE__);
        return;
    }
    if (!v7) return;
    // The initial view came back after its reset. It is on the stack already, so pushing it again
    // would list it twice.
    if ((s->flags & kFlagResetPending) != 0) {
        s->flags &= static_cast<uint16_t>(~kFlagResetPending);
        return;
    }
    if ((s->flags & kFlagReplacePending) != 0) {
        if (!s->change_view_set) return prv_reject_change_promise(s, "Can't get assign promise view handle.");
        PELUview* old_top = s->change_view;
        // The new view must lie directly above the one that was on top when the change began;
        // otherwise the notice belongs to some other load and the promise is rejected.
        PELUview* next = get_next_view(old_top);
        if (next == nullptr) return prv_reject_change_promise(s, "Can't get next view for reference.");
        if (next != view) return prv_reject_change_promise(s, "Load event received for different view.");
        Qx_Plumoport_Assert(document_pop_view() == 0, "document_pop_view() == kqx_plumo_ok", kQxSource, __LINE__);
        // The old view is released only after the neighbour check used it and the pop forgot it.
        // With A and B on the stack and C replacing B, the pop leaves A, B is closed and the push
        // gives A and C.
        prv_release_view(old_top);
        Qx_Plumoport_Assert(document_push_view(view) == 0, "document_push_view(view) == kqx_plumo_ok", kQxSource,
                            __LINE__);
        prv_resolve_change_promise(s);
        return;
    }
    if ((s->flags & kFlagAssignPending) != 0) {
        if (!s->change_view_set) return prv_reject_change_promise(s, "Can't get assign promise view handle.");
        // The same neighbour test seen from the new view. Nothing is popped for an assign: A and B
        // become A, B and C, so history can return to B.
        if (get_previous_view(view) != s->change_view) {
            return prv_reject_change_promise(s, "Load event received for different view.");
        }
        if (document_push_view(view) != 0)
            return prv_reject_change_promise(s, "Unable to push view on top of view stack");
        prv_resolve_change_promise(s);
    }
}

// replace and assign: an asynchronous load above the current view, settled by
// the load handling.
static tQxJsValue prv_change(const tQxJsValue* args, uint32_t argc, bool replace) {
    char* path = nullptr;
    tPlumoArgDesc desc = {&path, kqx_plumo_arg_string_alloc, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, false);
    // Bad arguments are thrown as an error. Failures after this point reach the script as a
    // rejected promise instead.
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    tQxPlumoDocumentState* s = prv_state();
    tQxJsValue promise = Qx_JsEngine_Promise();
    if (s == nullptr) {
        prv_reject(promise, "Can't get document state");
    } else if ((s->flags & (kFlagReplacePending | kFlagAssignPending)) != 0) {
        if (replace) {
            prv_reject(promise, "Cannot replace view %s, another change in progress.", path);
        } else {
            prv_reject(promise, "Cannot assign view '%s', another change in progress.", path);
        }
    } else {
        PELUview* current = Qx_JsAPI_Document_GetCurrentView();
        if (current == nullptr) {
            prv_reject(promise, "Cannot get topmost view to replace it with %s.", path);
        } else {
            prv_reset_handlers(s);
            // The last argument selects the asynchronous load; prv_replace_sync passes true and
            // expects the result on return.
            int32_t rc = Qx_Vimoport_LoadView(current, path, false);
            if (rc != 0) {
                if (replace) {
                    prv_reject(promise, "Error loading new view, replace failed. (error %d)", rc);
                } else {
                    prv_reject(promise, "Cannot load view %s: error %d", path, rc);
                }
            } else {
                // The change is recorded only once the load has been accepted. From then on the
                // load handling owns the outcome, and replace additionally tells back handling
                // that a replacement is under way.
                s->flags |= replace ? (kFlagReplacePending | kFlagReplacing) : kFlagAssignPending;
                Qx_JsEngine_Release(s->change_promise);
                // One reference stays in the state until the change settles, while the original is
                // returned to the script.
                s->change_promise = Qx_JsEngine_Copy(promise);
                s->change_view = current;
                s->change_view_set = true;
            }
        }
    }
    Qx_Plumoport_Free(path);
    return promise;
}

static tQxJsValue prv_location_replace(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_change(args, argc, true);
}
static tQxJsValue prv_location_assign(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    return prv_change(args, argc, false);
}

static tQxJsValue prv_replace_sync(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    char* path = nullptr;
    tPlumoArgDesc desc = {&path, kqx_plumo_arg_string_alloc, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, false);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) {
        Qx_Plumoport_Free(path);
        return plumo_error_create(kqx_js_error_common, "Cannot load svgml '%s': error %d", "", 3);
    }
    // Raised just for the duration of the load call, so that a load notice arriving inside it
    // swaps the views.
    s->flags |= kFlagSyncReplace;
    prv_reset_handlers(s);
    // Remembered before the load, because the notice pops this view and it would no longer be
    // reachable through the stack.
    PELUview* old_top = Qx_JsAPI_Document_GetCurrentView();
    if (old_top == nullptr) plumo_log(4, "No views on stack");
    int32_t rc = Qx_Vimoport_LoadView(old_top, path, true);
    tQxJsValue result = Qx_JsEngine_Undefined();
    s->flags &= static_cast<uint16_t>(~kFlagSyncReplace);
    if (rc != 0) {
        Qx_JsEngine_Release(result);
        result = plumo_error_create(kqx_js_error_common, "Cannot load svgml '%s': error %d", path, rc);
    } else {
        s->flags |= kFlagReplacing;
        // A changed top shows that the swap took place, and the old view can be closed. If the top
        // is still the same view, releasing it would close the current one.
        if (old_top != nullptr && old_top != Qx_JsAPI_Document_GetCurrentView()) prv_release_view(old_top);
    }
    Qx_Plumoport_Free(path);
    return result;
}

static tQxJsValue prv_doc_append(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    if (argc != 1) return plumo_error_create(kqx_js_error_type, "Method expects only one argument.");
    tQxPlumoElemAssoc* child = plumo_element_from_object(args[0]);
    if (child == nullptr) return plumo_throw_invalid_argument_at(0, "Could not find child element to append.");
    PELUview* view = Qx_JsAPI_Document_GetCurrentView();
    if (view == nullptr) return plumo_error_create(kqx_js_error_type, "Error getting topmost visible view");
    // The child may belong to a different view than the current one, so its own view is passed
    // along. The script gets the wrapper of the element returned here, which need not be the
    // object it passed in.
    tQxPlumoElemAssoc* made = prv_append_child(view, nullptr, child->view, child);
    if (made == nullptr) return plumo_error_create(kqx_js_error_common, "Failed to append child element.");
    plumo_element_invalidate(made);
    return Qx_JsEngine_Copy(made->object);
}

// ---- document events ----

bool Qx_JsAPI_Document_EventsEnabled(uint32_t kind) {
    // Below version 5.2 there is no gate and events always pass. From 5.2 on they are held back
    // until the reset initial view reports beforeload, and the gate is not closed again
    // afterwards.
    if (!Qx_JsAPI_Version_InAppRange(&kV52, nullptr)) return true;
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) return false;
    if (kind == kqx_svg_ev_beforeload && (s->flags & kFlagResetPending) != 0) s->flags |= kFlagEventsEnabled;
    return (s->flags & kFlagEventsEnabled) != 0;
}

bool Qx_JsAPI_Document_OfferKey(uint32_t key_code, uint32_t kind) {
    // This key code is never offered to scripts and counts as not prevented.
    if (key_code == 32) return false;
    tQxJsValue document = Qx_JsAPI_Document_GetDocument();
    // The result tells whether a listener prevented the default action; without a document object
    // nothing can have done so.
    bool prevented = Qx_JsEngine_IsObject(document) && Qx_JsAPI_Events_DispatchKind(document, kind, key_code, 0, 0);
    Qx_JsEngine_Release(document);
    return prevented;
}

bool Qx_JsAPI_Document_Dispatch(uint32_t kind) {
    tQxJsValue document = Qx_JsAPI_Document_GetDocument();
    bool prevented = Qx_JsEngine_IsObject(document) && Qx_JsAPI_Events_DispatchKind(document, kind, 0, 0, 0);
    Qx_JsEngine_Release(document);
    return prevented;
}

bool Qx_JsAPI_Document_DispatchLoad() {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr || Qx_JsEngine_IsUndefined(s->document)) return true;
    return Qx_JsAPI_Document_Dispatch(kqx_svg_ev_load);
}

bool Qx_JsAPI_Document_DispatchUnloadOnce() {
    tQxPlumoDocumentState* s = prv_state();
    // The flag turns a call made from inside an unload handler into a no-op that returns false. It
    // is cleared after the dispatch, so a later view can get its own unload event.
    if (s == nullptr || (s->flags & kFlagUnloading) != 0 || Qx_JsEngine_IsUndefined(s->document) ||
        !Qx_JsAPI_Document_HasView()) {
        return false;
    }
    s->flags |= kFlagUnloading;
    bool prevented = Qx_JsAPI_Document_Dispatch(kqx_svg_ev_unload);
    s->flags &= static_cast<uint16_t>(~kFlagUnloading);
    return prevented;
}

// ---- back-swipe widgets ----

static constexpr char kBackSwipeDefs[] = "/mnt/sysassets/widgets/widgets_backswipe.defs";
static const char* const kBackSwipeIds[2] = {"swipe-back-handle", "swipe-back-observer"};

static bool prv_has_element(PELUview* view, const char* id) {
    PELUelementHandle h = peluGetElementById(view, 0, id, nullptr);
    // Both 0 and PELUundefined mean that no element was found. A real handle was opened just for
    // the test and is deleted again.
    if (h == 0 || h == PELUundefined) return false;
    peluDeleteElementHandle(view, h);
    return true;
}

// Reports the widgets present as bits, 1 for the first id and 2 for the second, so 3 means both. A
// null view gives 255, which is no valid combination.
uint32_t Qx_JsAPI_Document_BackSwipeWidgets(PELUview* view) {
    if (view == nullptr) return 255;
    return (prv_has_element(view, kBackSwipeIds[0]) ? 1u : 0u) | (prv_has_element(view, kBackSwipeIds[1]) ? 2u : 0u);
}

// Copies the missing back-swipe widgets from the definitions file to the view's topmost element.
// Processes other than apps, and views that have both, return 0 untouched.
int32_t Qx_JsAPI_Document_AddBackSwipeWidgets(PELUview* view) {
    tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
    if (port == nullptr || port->process_type != kqx_plumoport_process_app) return 0;
    if (view == nullptr) return 2;
    uint32_t present = Qx_JsAPI_Document_BackSwipeWidgets(view);
    if (present == 3) return 0;
    PELUelementHandle top = Qx_Vimoport_GetTopmostElement(view);
    if (top == 0 || top == PELUundefined) return 3;
    PELUview* defs = Qx_Vimoport_OpenView(view, kBackSwipeDefs);
    if (defs == nullptr) {
        peluDeleteElementHandle(view, top);
        return 1;
    }
    // Errors below leave the loop rather than the function, so the handle and the definitions view
    // are still cleaned up at the end.
    int32_t rc = 0;
    for (uint32_t i = 0; i < 2 && rc == 0; i++) {
        // With present equal to 1 only the second widget is copied.
        if ((present & (1u << i)) != 0) continue;
        PELUelementHandle source = peluGetElementById(defs, 0, kBackSwipeIds[i], nullptr);
        if (source == 0 || source == PELUundefined) {
            rc = 8;
            break;
        }
        // The copy moves records behind it: the bindings follow by offset.
        std::vector<std::pair<tQxPlumoElemAssoc*, uint32_t>> bound;
        // Offsets are noted before the append, while the element pointers are still valid, and
        // again on each pass because the previous copy may have moved them.
        for (tQxPlumoElemAssoc* b = plumo_assoc_first(); b != nullptr; b = b->next) {
            if (b->view == view) bound.emplace_back(b, plumo_assoc_offset(b));
        }
        PELUelementHandle copy = peluAppendChildElement(view, top, source);
        peluDeleteElementHandle(defs, source);
        if (copy == 0 || copy == PELUundefined) {
            rc = 9;
            break;
        }
        PELUelementOffset at = get_xml_elem_handle_offset(view, copy);
        // The size of the inserted subtree is the distance by which the later records moved.
        uint32_t count = pelu_elem_subtree(view, static_cast<int32_t>(at));
        for (auto& [b, offset] : bound) {
            // With the copy at 400 and a subtree of 64, a binding at 500 now lies at 564 and one
            // at 300 stays. Pointers are recomputed for both, since the buffer itself may have
            // moved.
            b->element = pelu_elem(view, static_cast<int32_t>(offset >= at ? offset + count : offset));
        }
        // The copy is given the id under which prv_has_element looks for it, so a further call
        // finds the widget and adds no second one.
        rc = peluSetElementAttributeValue(view, copy, "id", kBackSwipeIds[i]);
        peluDeleteElementHandle(view, copy);
    }
    peluDeleteElementHandle(view, top);
    close_view(defs);
    Qx_Vimoport_DeleteView(defs);
    return rc;
}

// ---- Location and History ----

static tQxJsValue prv_location_pathname(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    PELUview* v = Qx_JsAPI_Document_GetCurrentView();
    if (v == nullptr) {
        plumo_log(4, "No views on stack");
        return Qx_JsEngine_Undefined();
    }
    const char* href = Qx_Vimoport_GetViewHref(v);
    return href != nullptr ? Qx_JsEngine_StringZ(href) : Qx_JsEngine_Undefined();
}

// Moves the current position without closing views, so forward entries stay reachable until the
// next push or pop drops them. With index 2 and count 3, a step of -1 selects view 1, while +1
// would give 3 and is a range error.
static tQxJsValue prv_history_go_by(int32_t delta) {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) {
        plumo_log(3, "Can't get document state");
        return plumo_error_create(kqx_js_error_range, "setting view index. (error %d)", 3);
    }
    int32_t target = static_cast<int32_t>(s->index) + static_cast<int8_t>(delta);
    if (target < 0 || target >= static_cast<int32_t>(s->count)) {
        return plumo_error_create(kqx_js_error_range, "setting view index. (error %d)", 2);
    }
    s->index = static_cast<uint8_t>(target);
    PELUview* v = s->views[s->index];
    if (v == nullptr) {
        // The index was moved before the slot was checked, so it is put back when the slot is
        // empty.
        s->index = static_cast<uint8_t>(s->index - static_cast<int8_t>(delta));
        return plumo_error_create(kqx_js_error_common, "Error getting visible view.");
    }
    // The index alone does not change what is shown; the chosen view also has to be raised.
    move_view_top(v);
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_history_go(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    int32_t delta = 0;
    tPlumoArgDesc desc = {&delta, kqx_plumo_arg_int32, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, false);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    Qx_JsEngine_Release(err);
    return prv_history_go_by(delta);
}

// Extra arguments to back() and forward() are ignored.
static tQxJsValue prv_history_back(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return prv_history_go_by(-1);
}
static tQxJsValue prv_history_forward(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    return prv_history_go_by(1);
}
static tQxJsValue prv_history_length(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    // Counts the whole stack, including views ahead of the current one.
    return Qx_JsEngine_Number(Qx_JsAPI_Document_GetViewCount());
}

static void prv_method(tQxJsValue proto, const char* name, tQxJsNativeHandler handler) {
    tQxJsValue f = Qx_JsEngine_Function(handler);
    // The prototype keeps the function alive from here on, so the local reference can be released.
    plumo_set_property(proto, prv_id(name), f);
    Qx_JsEngine_Release(f);
}

// Creates the state and the classes, and returns the Document prototype as a reference the caller
// has to release. What scripts can see depends on the app's version: Location comes with 5,
// appendChild with 5.2, and History, replace and assign with 7.
tQxJsValue Qx_JsAPI_Document_Init() {
    auto* s = static_cast<tQxPlumoDocumentState*>(
        Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_document, sizeof(tQxPlumoDocumentState)));
    Qx_Plumoport_Assert(s != nullptr, "state != NULL", kQxSource, __LINE__);
    s->document = Qx_JsEngine_Undefined();
    s->location = Qx_JsEngine_Undefined();
    s->history = Qx_JsEngine_Undefined();
    s->change_promise = Qx_JsEngine_Undefined();
    s->change_view = nullptr;
    s->change_view_set = false;
    // The first view to load has no pending change behind it, so this flag is what puts it on the
    // stack.
    s->flags = kFlagPushNext;
    bool v5 = Qx_JsAPI_Version_InAppRange(&kV5, nullptr);
    bool v7 = Qx_JsAPI_Version_InAppRange(&kV7, nullptr);
    if (v5) {
        tQxJsValue location = plumo_create_global_class(prv_id("Location"), prv_noop_constructor);
        plumo_define_accessor(location, prv_id("pathname"), prv_location_pathname, nullptr);
        if (v7) {
            prv_method(location, "replace", prv_location_replace);
            prv_method(location, "assign", prv_location_assign);
        }
        Qx_JsEngine_Release(location);
    }
    if (v7) {
        tQxJsValue history = plumo_create_global_class(prv_id("History"), prv_noop_constructor);
        prv_method(history, "go", prv_history_go);
        prv_method(history, "back", prv_history_back);
        prv_method(history, "forward", prv_history_forward);
        plumo_define_accessor(history, prv_id("length"), prv_history_length, nullptr);
        Qx_JsEngine_Release(history);
    }
    tQxJsValue proto = plumo_create_global_class(prv_id("Document"), prv_noop_constructor);
    prv_method(proto, "getElementById", prv_doc_by_id);
    prv_method(proto, "getElementsByClassName", prv_doc_by_class);
    prv_method(proto, "getElementsByTypeName", prv_doc_by_type);
    prv_method(proto, "getElementsByTagName", prv_doc_by_tag);
    if (v5) plumo_define_accessor(proto, prv_id("location"), prv_doc_location, nullptr);
    if (v7) plumo_define_accessor(proto, prv_id("history"), prv_doc_history, nullptr);
    // The synchronous form exists from version 5 up to, but not including, 7, where the
    // promise-based Location methods take over.
    if (v5 && !v7) prv_method(proto, "replaceSync", prv_replace_sync);
    if (Qx_JsAPI_Version_InAppRange(&kV52, nullptr)) prv_method(proto, "appendChild", prv_doc_append);
    Qx_JsAPI_Events_InheritEventTarget(proto);
    // Scripts that read onkeypress before setting a handler see null rather than undefined.
    tQxJsValue null_value = Qx_JsEngine_Null();
    plumo_set_property(proto, prv_id("onkeypress"), null_value);
    Qx_JsEngine_Release(null_value);
    s->prototype = Qx_JsEngine_Copy(proto);
    return proto;
}

tQxJsValue Qx_JsAPI_Document_Get() {
    tQxPlumoDocumentState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state != NULL", kQxSource, __LINE__);
    // A second call would replace a document that scripts already hold, so the slot must still be
    // undefined.
    Qx_Plumoport_Assert(Qx_JsEngine_IsUndefined(s->document), "jerry_value_is_undefined(state->document)", kQxSource,
                        __LINE__);
    Qx_JsEngine_Release(s->document);
    s->document = plumo_construct(prv_id("Document"), nullptr, 0);
    if (Qx_JsAPI_Version_InAppRange(&kV71, nullptr) && !Qx_JsEngine_IsError(s->document)) {
        // The document refers to itself here, a cycle that Qx_JsAPI_Document_Deinit breaks by
        // deleting the property.
        plumo_define_data_property(s->document, prv_id("default"), s->document, false);
    }
    if (Qx_JsAPI_Version_InAppRange(&kV52, nullptr)) {
        // The initial view starts again; its beforeload opens the event gate.
        PELUview* view = Qx_JsAPI_Document_GetCurrentView();
        if (view == nullptr) {
            plumo_log(4, "Error getting document topmost view");
        } else {
            int32_t rc = reset_view(view);
            if (rc == 0) {
                // Set only when the reset succeeded. It keeps the repeated load from being treated
                // as a new view, and without it the beforeload event would not open the gate.
                s->flags |= kFlagResetPending;
            } else {
                plumo_logf(4, "Error resetting initial view - %d", rc);
            }
        }
    }
    return Qx_JsEngine_Copy(s->document);
}

void Qx_JsAPI_Document_Deinit() {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) return;
    if (!Qx_JsEngine_IsUndefined(s->document)) {
        // The "default" property points back at the document itself.
        Qx_JsEngine_DeleteById(s->document, prv_id("default"));
    }
    Qx_JsEngine_Release(s->history);
    Qx_JsEngine_Release(s->location);
    Qx_JsEngine_Release(s->document);
    Qx_JsEngine_Release(s->prototype);
    Qx_JsEngine_Release(s->change_promise);
    // Frees the array alone; closing a view is the work of prv_release_view.
    Qx_Plumoport_Free(s->views);
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_document);
    // Runs last, once the state's references are gone, so that the objects they kept alive can be
    // collected.
    Qx_JsEngine_CollectGarbage();
}

// ---- back action ----

bool Qx_JsAPI_Document_BackStep(bool* prevented) {
    *prevented = false;
    // Takes one step back. The result is true while a view remains or when a handler prevented the
    // step, and prevented tells these two cases apart.
    tQxPlumoDocumentState* s = prv_state();
    PELUview* current = Qx_JsAPI_Document_GetCurrentView();
    if (s == nullptr || current == nullptr) {
        plumo_log(4, "No views on stack");
        return false;
    }
    // A handler that prevents beforeunload stops the step before the stack or the flags have
    // changed.
    if (Qx_JsAPI_Document_Dispatch(kqx_svg_ev_beforeunload)) {
        *prevented = true;
        return true;
    }
    // Cleared first, so that finding the flag set after the dispatch means the unload handler
    // itself started a replacement.
    s->flags &= static_cast<uint16_t>(~kFlagReplacing);
    Qx_JsAPI_Document_DispatchUnloadOnce();
    // If a replacement was started, the load handling or prv_replace_sync takes care of the old
    // view; popping it here as well would remove it twice.
    if ((s->flags & kFlagReplacing) == 0) {
        Qx_Plumoport_Assert(document_pop_view() == 0, "document_pop_view() == kqx_plumo_ok", kQxSource, __LINE__);
        prv_release_view(current);
    }
    return Qx_JsAPI_Document_HasView();
}

// Returns true when the app is being exited. Reason 0 exits at once, without events or a step
// back; other reasons take one step first and exit only if no view is left and nothing prevented
// it.
bool Qx_JsAPI_Document_Back(uint32_t reason) {
    if (reason != 0) {
        bool prevented = false;
        bool remains = Qx_JsAPI_Document_BackStep(&prevented);
        if (remains || prevented) return false;
    }
    Qx_JContext_RequestExit();
    Qx_Plumoport_App_Exit(reason);
    return true;
}
