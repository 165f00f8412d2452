#pragma once
// The "fs" module (row "fs"): five descriptor slots over the file port, reads and
// writes into ArrayBuffers and typed arrays, stat, unlink, rename, whole-file
// reads and writes in an encoding, directory listing in the two areas an
// application may browse, and an existence test.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

constexpr uint32_t kQxJsFsSlots = 5;
constexpr uint32_t kQxJsFsFlagsMax = 10;  // bytes of an openSync flags text

void Qx_JsAPI_Fs_Init();
tQxJsValue Qx_JsAPI_Fs_Get();
void Qx_JsAPI_Fs_Deinit();
