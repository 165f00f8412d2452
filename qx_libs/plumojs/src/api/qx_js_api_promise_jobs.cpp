// Promise jobs run from the message loop: one job per jobs message, so that a
// long chain of reactions yields to the application's other messages.
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_promise_jobs.cpp";

struct tPromiseState {
    uint8_t event_posted;  // a jobs message is on its way
    uint8_t jobs_waiting;  // jobs exist but the last post failed
};

static tPromiseState* prv_state() {
    return static_cast<tPromiseState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_promises));
}

void Qx_JsAPI_Promises_Init() {
    void* s = Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_promises, sizeof(tPromiseState));
    Qx_Plumoport_Assert(s != nullptr, "promise state", kQxSource, __LINE__);
}

void Qx_JsAPI_Promises_Deinit() {
    if (prv_state() != nullptr) {
        Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_promises);
    }
}

void Qx_JsAPI_Promises_OnEnqueued() {
    tPromiseState* s = prv_state();
    if (s == nullptr || s->event_posted != 0) {
        return;
    }
    bool posted = Qx_Plumoport_EmitPromiseEvent();
    s->event_posted = posted ? 1 : 0;
    s->jobs_waiting = posted ? 0 : 1;
}

bool Qx_JsAPI_Promises_HasPending() {
    tPromiseState* s = prv_state();
    return s != nullptr && s->jobs_waiting != 0;
}

bool Qx_JsAPI_Promises_RunJobs() {
    tPromiseState* s = prv_state();
    if (s == nullptr) {
        return false;
    }
    plumo_run_one_job();
    s = prv_state();  // the job may have ended the context
    if (s == nullptr) {
        return false;
    }
    if (Qx_JsEngine_Exists() && Qx_JsEngine_HasPendingJobs()) {
        bool posted = Qx_Plumoport_EmitPromiseEvent();
        s->event_posted = posted ? 1 : 0;
        s->jobs_waiting = posted ? 0 : 1;
        return posted;
    }
    s->event_posted = 0;
    return false;
}
