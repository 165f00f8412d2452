/*
 * Hands one expression at a time to the application through a shared buffer. A caller acquires the
 * semaphore and sets the text; the application reads it and reports the evaluation done, which
 * gives the semaphore back. Until then the buffer must not be written by another caller.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"

#include <cstdio>
#include <atomic>
#include <mutex>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"

static std::once_flag s_once;
static tQxVosSemaphore s_repl_semaphore;
static eQxStatus s_init_status = kqx_ok;
// Written by the one holder of the semaphore, read by the application it hands to.
static char s_expression[QX_JSREPL_EXPRESSION_SIZE];
// An expression was handed over and not yet evaluated.
static std::atomic<bool> s_pending{false};

eQxStatus Qx_JsRepl_Init() {
    std::call_once(s_once, [] { s_init_status = Qx_Vos_SemaphoreCreate(&s_repl_semaphore, "JsReplSemaphore", 1); });
    return s_init_status;
}

eQxStatus Qx_JsRepl_Acquire(uint32_t timeout_ms) {
    Qx_JsRepl_Init();
    return Qx_Vos_SemaphoreTake(&s_repl_semaphore, timeout_ms);
}

eQxStatus Qx_JsRepl_Release() {
    Qx_JsRepl_Init();
    return Qx_Vos_SemaphoreGive(&s_repl_semaphore);
}

eQxStatus Qx_JsRepl_SetExpression(const char* text) {
    if (text == nullptr) {
        return kqx_invalid_param;
    }
    snprintf(s_expression, sizeof(s_expression), "%s", text);
    s_pending = true;
    return kqx_ok;
}

const char* Qx_JsRepl_GetExpression() { return s_expression; }

void Qx_JsRepl_EvalDone() {
    // The exchange lets just one of several calls see true, so evaluation and abandonment together
    // give the semaphore back once per expression.
    if (s_pending.exchange(false)) {
        Qx_JsRepl_Release();
    }
}

void Qx_JsRepl_AbandonPending() { Qx_JsRepl_EvalDone(); }
