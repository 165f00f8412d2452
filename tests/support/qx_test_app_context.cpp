/*
 * Builds and tears down what one application test needs: a host record, a glue context made on it
 * and a message queue.
 */
#include "tests/support/qx_test_app_context.h"

#include <atomic>
#include <string>

bool QxTestAppContext_Create(QxTestAppContext* context, const char* prefix) {
    static std::atomic<int> s_count{0};
    context->host = {};
    context->app = {};
    context->app.glue = glueCreateContext(&context->host);
    // The counter is shared by all prefixes: "a" then "b" gives "a1" and "b2".
    const std::string name = prefix + std::to_string(++s_count);
    context->app.queue = Qx_Vos_MsgQueueCreate(name.c_str(), 16, 16);
    return context->app.glue != nullptr && context->app.queue > 0;
}

void QxTestAppContext_Destroy(QxTestAppContext* context) {
    Qx_Gui_App_ReleasePrivateData(&context->app);
    glueDeleteContext(context->app.glue);
    Qx_Vos_MsgQueueDelete(context->app.queue);
}
