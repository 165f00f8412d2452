#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/qx_js_api_timers.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_timer.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_animationframe.cpp";

struct tFrameRequest {
    tFrameRequest* next;
    uint32_t id;
    uint32_t done;  // ran in the last frame, or cancelled
    tQxJsValue callback;
};

struct tFramesState {
    tFrameRequest* first;
    uint32_t next_id;
};

static tFramesState* prv_state() {
    return static_cast<tFramesState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_animation_frames));
}

static uint32_t prv_next_id(tFramesState* s) {
    if (s->next_id == 0) {
        s->next_id = 1;
    }
    return s->next_id++;
}

static tQxJsValue prv_request(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tFramesState* s = prv_state();
    if (argc == 0) {
        return plumo_error_not_enough_args();
    }
    if (!Qx_JsEngine_IsFunction(args[0])) {
        return plumo_error_arg_type_at(0, "function");
    }
    Qx_Plumoport_Assert(s != nullptr, "frames state", kQxSource, __LINE__);
    tFrameRequest* r = s->first;
    while (r != nullptr && !Qx_JsEngine_StrictEquals(r->callback, args[0])) {
        r = r->next;
    }
    if (r != nullptr) {
        r->done = 0;
        r->id = prv_next_id(s);
    } else {
        r = static_cast<tFrameRequest*>(Qx_Plumoport_Alloc(sizeof(tFrameRequest)));
        if (r == nullptr) {
            return plumo_error_out_of_memory("animation frame");
        }
        r->id = prv_next_id(s);
        r->done = 0;
        r->callback = Qx_JsEngine_Copy(args[0]);
        r->next = s->first;
        s->first = r;
    }
    Qx_Plumoport_Display_RequestFrame();
    return Qx_JsEngine_Number(r->id);
}

static tQxJsValue prv_cancel(tQxJsValue, tQxJsValue, const tQxJsValue* args, uint32_t argc) {
    tFramesState* s = prv_state();
    if (s != nullptr && argc > 0 && Qx_JsEngine_IsNumber(args[0])) {
        double id = Qx_JsEngine_GetNumber(args[0]);
        for (tFrameRequest* r = s->first; r != nullptr; r = r->next) {
            if (r->id == id) {
                r->done = 1;
            }
        }
    }
    return Qx_JsEngine_Undefined();
}

static void prv_drop_done(tFramesState* s) {
    tFrameRequest** at = &s->first;
    while (*at != nullptr) {
        tFrameRequest* r = *at;
        if (r->done != 0) {
            *at = r->next;
            Qx_JsEngine_Release(r->callback);
            Qx_Plumoport_Free(r);
        } else {
            at = &r->next;
        }
    }
}

void Qx_JsAPI_AnimationFrames_Init() {
    void* s = Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_animation_frames, sizeof(tFramesState));
    Qx_Plumoport_Assert(s != nullptr, "frames state", kQxSource, __LINE__);
    plumo_add_global_function(plumo_magic_id_of("requestAnimationFrame"), prv_request);
    plumo_add_global_function(plumo_magic_id_of("cancelAnimationFrame"), prv_cancel);
}

void Qx_JsAPI_AnimationFrames_Deinit() {
    tFramesState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    for (tFrameRequest* r = s->first; r != nullptr; r = r->next) {
        r->done = 1;
    }
    prv_drop_done(s);
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_animation_frames);
}

void Qx_JsAPI_AnimationFrames_Run() {
    tFramesState* s = prv_state();
    if (s == nullptr) {
        return;
    }
    prv_drop_done(s);
    if (s->first == nullptr) {
        return;
    }
    tQxJsValue now = Qx_JsEngine_Number(static_cast<double>(Qx_Plumoport_Timer_NowMs()));
    // Requests made during the walk go to the front, before the one that was
    // first when it began: they wait for the next frame.
    tFrameRequest* r = s->first;
    while (r != nullptr) {
        tFrameRequest* next = r->next;
        if (r->done == 0) {
            r->done = 1;
            tQxJsValue callback = Qx_JsEngine_Copy(r->callback);
            tQxJsValue self = Qx_JsEngine_Undefined();
            plumo_call_and_report(callback, self, &now, 1);
            Qx_JsEngine_Release(self);
            Qx_JsEngine_Release(callback);
        }
        r = next;
        if (prv_state() == nullptr) {
            break;
        }
    }
    Qx_JsEngine_Release(now);
}
