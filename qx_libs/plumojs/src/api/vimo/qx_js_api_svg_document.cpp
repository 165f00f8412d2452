#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/vimoport/qx_vimoport.h"
#include "source/pelu/libpelu/event/event_api.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/vimo/qx_js_api_svg_document.cpp";

enum : uint16_t {
    kFlagReplacing = 1u << 0,
    kFlagUnloading = 1u << 1,
    kFlagPushNext = 1u << 4,
    kFlagViewportApplied = 1u << 8,
};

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
};

static const tQxJsNativeInfo kLocationInfo = {nullptr};
static const tQxJsNativeInfo kHistoryInfo = {nullptr};

static const tQxJsApiVersion kV5 = {5, 0, 0, ""};
static const tQxJsApiVersion kV7 = {7, 0, 0, ""};
static const tQxJsApiVersion kV71 = {7, 1, 0, ""};

static tQxPlumoDocumentState* prv_state() {
    return static_cast<tQxPlumoDocumentState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_document));
}

static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

PELUview* Qx_JsAPI_Document_GetCurrentView() {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr || s->views == nullptr || s->count == 0) return nullptr;
    return s->views[s->index];
}

uint32_t Qx_JsAPI_Document_GetViewCount() {
    tQxPlumoDocumentState* s = prv_state();
    return s != nullptr ? s->count : 0;
}

bool Qx_JsAPI_Document_HasView() { return Qx_JsAPI_Document_GetCurrentView() != nullptr; }

tQxJsValue Qx_JsAPI_Document_GetDocument() {
    tQxPlumoDocumentState* s = prv_state();
    return s != nullptr ? Qx_JsEngine_Copy(s->document) : Qx_JsEngine_Undefined();
}

tQxJsValue Qx_JsAPI_Document_GetPrototype() {
    tQxPlumoDocumentState* s = prv_state();
    return s != nullptr ? Qx_JsEngine_Copy(s->prototype) : Qx_JsEngine_Undefined();
}

// Drops a view for good: its bindings, then the view itself.
static void prv_release_view(PELUview* view) {
    plumo_assoc_unbind_view(view);
    Qx_Vimoport_UnloadView(view);
    Qx_Plumoport_Assert(close_view(view) == 0, "peluCloseView(view) == 0", kQxSource, __LINE__);
}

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
    if (rt->compat_mode == 0) return 0;
    return peluSetViewportSize(view, rt->compat_width, rt->compat_height, rt->display_width, rt->display_height) == 0
               ? 0
               : 3;
}

int32_t document_push_view(PELUview* view) {
    if (view == nullptr) return 2;
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) return 3;
    prv_drop_forward(s);
    if (s->count == 255) return 4;  // the stack is full
    auto* views = static_cast<PELUview**>(Qx_Plumoport_Alloc((s->count + 1u) * sizeof(PELUview*)));
    if (views == nullptr) return 4;
    memset(views, 0, (s->count + 1u) * sizeof(PELUview*));
    if (s->views != nullptr) memcpy(views, s->views, s->count * sizeof(PELUview*));
    uint8_t index = s->count == 0 ? 0 : static_cast<uint8_t>(s->index + 1);
    views[index] = view;
    if ((s->flags & kFlagViewportApplied) == 0) {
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
    s->flags &= static_cast<uint16_t>(~kFlagPushNext);
    Qx_Plumoport_Free(s->views);
    s->views = views;
    s->index = index;
    s->count = static_cast<uint8_t>(s->count + 1);
    return 0;
}

int32_t document_pop_view() {
    tQxPlumoDocumentState* s = prv_state();
    if (s == nullptr) return 3;
    prv_drop_forward(s);
    if (s->index > 0) {
        s->index--;
        s->count--;
    } else {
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
        s->index = static_cast<uint8_t>(s->index - static_cast<int8_t>(delta));
        return plumo_error_create(kqx_js_error_common, "Error getting visible view.");
    }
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
    return Qx_JsEngine_Number(Qx_JsAPI_Document_GetViewCount());
}

static void prv_method(tQxJsValue proto, const char* name, tQxJsNativeHandler handler) {
    tQxJsValue f = Qx_JsEngine_Function(handler);
    plumo_set_property(proto, prv_id(name), f);
    Qx_JsEngine_Release(f);
}

tQxJsValue Qx_JsAPI_Document_Init() {
    auto* s = static_cast<tQxPlumoDocumentState*>(
        Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_document, sizeof(tQxPlumoDocumentState)));
    Qx_Plumoport_Assert(s != nullptr, "state != NULL", kQxSource, __LINE__);
    s->document = Qx_JsEngine_Undefined();
    s->location = Qx_JsEngine_Undefined();
    s->history = Qx_JsEngine_Undefined();
    s->change_promise = Qx_JsEngine_Undefined();
    s->flags = kFlagPushNext;
    bool v5 = Qx_JsAPI_Version_InAppRange(&kV5, nullptr);
    bool v7 = Qx_JsAPI_Version_InAppRange(&kV7, nullptr);
    if (v5) {
        tQxJsValue location = plumo_create_global_class(prv_id("Location"), prv_noop_constructor);
        plumo_define_accessor(location, prv_id("pathname"), prv_location_pathname, nullptr);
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
    tQxJsValue null_value = Qx_JsEngine_Null();
    plumo_set_property(proto, prv_id("onkeypress"), null_value);
    Qx_JsEngine_Release(null_value);
    s->prototype = Qx_JsEngine_Copy(proto);
    return proto;
}

tQxJsValue Qx_JsAPI_Document_Get() {
    tQxPlumoDocumentState* s = prv_state();
    Qx_Plumoport_Assert(s != nullptr, "state != NULL", kQxSource, __LINE__);
    Qx_Plumoport_Assert(Qx_JsEngine_IsUndefined(s->document), "jerry_value_is_undefined(state->document)", kQxSource,
                        __LINE__);
    Qx_JsEngine_Release(s->document);
    s->document = plumo_construct(prv_id("Document"), nullptr, 0);
    if (Qx_JsAPI_Version_InAppRange(&kV71, nullptr) && !Qx_JsEngine_IsError(s->document)) {
        plumo_define_data_property(s->document, prv_id("default"), s->document, false);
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
    Qx_Plumoport_Free(s->views);
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_document);
    Qx_JsEngine_CollectGarbage();
}

// ---- back action ----

// Document-level events (beforeunload, unload) reach scripts once the event
// targets are linked into this build; until then nothing prevents them.
static bool prv_dispatch_document_event(const char*) { return false; }

bool Qx_JsAPI_Document_BackStep(bool* prevented) {
    *prevented = false;
    tQxPlumoDocumentState* s = prv_state();
    PELUview* current = Qx_JsAPI_Document_GetCurrentView();
    if (s == nullptr || current == nullptr) {
        plumo_log(4, "No views on stack");
        return false;
    }
    if (prv_dispatch_document_event("beforeunload")) {
        *prevented = true;
        return true;
    }
    s->flags &= static_cast<uint16_t>(~kFlagReplacing);
    if ((s->flags & kFlagUnloading) == 0) {
        s->flags |= kFlagUnloading;
        prv_dispatch_document_event("unload");
        s->flags &= static_cast<uint16_t>(~kFlagUnloading);
    }
    if ((s->flags & kFlagReplacing) == 0) {
        Qx_Plumoport_Assert(document_pop_view() == 0, "document_pop_view() == kqx_plumo_ok", kQxSource, __LINE__);
        prv_release_view(current);
    }
    return Qx_JsAPI_Document_HasView();
}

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
