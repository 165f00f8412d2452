#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"

#include <cstdio>
#include <mutex>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"

static std::once_flag s_once;
static tQxVosSemaphore s_repl_semaphore;
static eQxStatus s_init_status = kqx_ok;
// Written by the one holder of the semaphore, read by the application it hands to.
static char s_expression[QX_JSREPL_EXPRESSION_SIZE];

eQxStatus Qx_JsRepl_Init() {
    std::call_once(s_once, [] { s_init_status = Qx_Vos_SemaphoreCreate(&s_repl_semaphore, "JsReplSemaphore", 1); });
    return s_init_status;
}

eQxStatus Qx_JsRepl_Acquire() {
    Qx_JsRepl_Init();
    return Qx_Vos_SemaphoreTake(&s_repl_semaphore, QX_VOS_WAIT_FOREVER);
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
    return kqx_ok;
}

const char* Qx_JsRepl_GetExpression() { return s_expression; }
