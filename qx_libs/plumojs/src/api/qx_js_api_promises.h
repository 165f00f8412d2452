#pragma once
// Promise jobs and the hand-over of evaluated expressions to the running
// application.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_JSREPL_EXPRESSION_SIZE = 128;  // 127 characters and the terminator

// Creates the semaphore "JsReplSemaphore" that serialises expression hand-over.
eQxStatus Qx_JsRepl_Init();
constexpr uint32_t QX_JSREPL_WAIT_MS = 10000;  // a caller gives up after this long

// Takes the semaphore, waiting at most timeout_ms (kqx_timeout after that).
eQxStatus Qx_JsRepl_Acquire(uint32_t timeout_ms = QX_JSREPL_WAIT_MS);
// Gives it back (the application does once it has evaluated the expression).
eQxStatus Qx_JsRepl_Release();
// Copies the expression to evaluate, at most 127 characters.
eQxStatus Qx_JsRepl_SetExpression(const char* text);
// The expression last set.
const char* Qx_JsRepl_GetExpression();
// The application evaluated the expression: gives the semaphore back.
void Qx_JsRepl_EvalDone();
// An application ends: an expression it was handed but never evaluated gives
// the semaphore back, so the next caller does not wait for nothing.
void Qx_JsRepl_AbandonPending();
