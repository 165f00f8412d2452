#pragma once
// The window shell's calls that need no SDL or GL types: opening the window,
// its event loop, presentation, read-back and clearing. The whole interface,
// with the SDL and GL types, is qx_service_sdl.h, for the shell and the renderer.
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "qx_private/qx_include/qx_status.h"

// Opens the window and its GL context: 0, or kqx_error when the window system,
// the window, the context or any GL entry point is missing. Headless opens a
// hidden window, on the offscreen driver when there is no display; with no
// display a run that asked for a window is headless too (one line says so).
eQxStatus Qx_ServiceSdl_Init(const char* title, int32_t width, int32_t height, bool headless);
// True once Init failed; the event loop does not run then.
bool Qx_ServiceSdl_HasFailed();
// Presents the frame drawn so far, feeding the display stream and a pending screenshot.
void Qx_ServiceSdl_UpdateDisplay(void* unused);
// Takes a screenshot into buffer (width x height x 4 bytes, red, green, blue, 255);
// blocks until the next presentation. kqx_object_unavailable, buffer untouched,
// when there is no window to present.
eQxStatus Qx_ServiceSdl_ReadPixels(uint8_t* buffer);
// Size of the screenshot frame.
eQxStatus Qx_ServiceSdl_GetFrameSize(int32_t* width, int32_t* height, int32_t* bytes_per_row);
// Clears the colour and depth of the frame being drawn to the colour given
// (0 to 1 each, opaque), under the GL lock.
void Qx_ServiceSdl_ClearFrame(float red, float green, float blue);
// Fills a rectangle of the frame being drawn to (display pixels, origin at the
// top left) with the colour 0xRRGGBBAA, under the GL lock; parts off the frame
// are left out.
void Qx_ServiceSdl_FillFrameRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgba);
// Runs the event loop on the main thread until the window system quits; returns
// at once when Init failed.
eQxStatus Qx_ServiceSdl_RunEventLoop();

// Asks the UI glue to redraw the context set with Qx_ServiceSdl_SetGuiContext when a
// screenshot is requested; start-up installs gluePostRedisplay. With none installed
// a screenshot waits for the next frame drawn anyway.
typedef void (*tQxSdlRedisplayHook)(void* glue_context);
void Qx_ServiceSdl_SetRedisplayHook(tQxSdlRedisplayHook hook);
// The display stream: streaming tells whether a client wants every presented
// frame, sink takes one (width x height x 4 bytes). Start-up installs the control
// server's; with none installed nothing is streamed.
typedef bool (*tQxSdlStreamingHook)();
typedef eQxStatus (*tQxSdlFrameSinkHook)(const uint8_t* pixels, uint64_t byte_count);
void Qx_ServiceSdl_SetFrameStream(tQxSdlStreamingHook streaming, tQxSdlFrameSinkHook sink);
