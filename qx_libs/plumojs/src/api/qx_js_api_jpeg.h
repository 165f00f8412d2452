#pragma once
// The "jpeg" module: a baseline JPEG file into the UI library's raw texture
// file, at once ("decodeSync") or one block row per queue message ("decode").
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

// Subtype of kqx_msg_js_port that continues a chunked decode.
constexpr uint16_t kQxJsPortJpegChunk = 3;

void Qx_JsAPI_Jpeg_Init();
tQxJsValue Qx_JsAPI_Jpeg_Get();
void Qx_JsAPI_Jpeg_Deinit();

// The application host's entry for kqx_msg_js_port subtype 3: the message's
// 32-byte payload names the conversion to continue by one step. A payload
// naming no running conversion is dropped.
void plumo_jpeg_continue(const void* payload);

// One chunked conversion (the module's own record).
struct tQxJpegDecode;
// Posts kqx_msg_js_port subtype 3 for the conversion; false (logged) when the
// queue refuses it.
bool Qx_Plumoport_RegisterJpegDecodeCallback(const tQxJpegDecode* decode);

// Conversions still running (tests and the end of the module).
uint32_t Qx_JsAPI_Jpeg_RunningCount();
