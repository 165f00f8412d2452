#pragma once
// A GUI application context for the application libraries' tests: a glue
// context on a host record, and a queue of its own.
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

struct QxTestAppContext {
    tQxGuiVimoCtx host;
    tQxGuiAppContext app;
};

// Fills the context with a new glue context and a queue named prefix and a
// number; false when either cannot be made.
bool QxTestAppContext_Create(QxTestAppContext* context, const char* prefix);
// Frees the attached blocks, the glue context and the queue.
void QxTestAppContext_Destroy(QxTestAppContext* context);
