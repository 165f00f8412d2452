#pragma once
// Promise jobs and the hand-over of evaluated expressions to the running
// application.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the semaphore "JsReplSemaphore" that serialises expression hand-over.
eQxStatus Qx_JsRepl_Init();
