#pragma once
// Promise jobs and the hand-over of evaluated expressions to the running
// application.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_JSREPL_EXPRESSION_SIZE = 128;  // 127 characters and the terminator

// Creates the semaphore "JsReplSemaphore" that serialises expression hand-over.
eQxStatus Qx_JsRepl_Init();
// Takes the semaphore, waiting without limit.
eQxStatus Qx_JsRepl_Acquire();
// Gives it back (the application does once it has evaluated the expression).
eQxStatus Qx_JsRepl_Release();
// Copies the expression to evaluate, at most 127 characters.
eQxStatus Qx_JsRepl_SetExpression(const char* text);
// The expression last set.
const char* Qx_JsRepl_GetExpression();
