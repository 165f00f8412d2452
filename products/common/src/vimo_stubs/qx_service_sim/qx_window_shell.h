#pragma once
// The window shell's calls that need no SDL or GL types: opening the window,
// its event loop, presentation, read-back and clearing, the display's power,
// touches, keys and redraw requests, the window's scale. This is what the GUI
// core and the start-up see of the shell; what needs SDL or GL types is in
// qx_service_sdl.h, for the shell and the renderer only.
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "qx_private/qx_include/qx_status.h"

// Opens the window and its GL context: 0, or kqx_error when the window system,
// the window, the context or any GL entry point is missing. Headless opens a
// hidden window, on the offscreen driver when there is no display; with no
// display a run that asked for a window is headless too (one line says so).
eQxStatus Qx_ServiceSdl_Init(const char* title, int32_t width, int32_t height, bool headless);
// Starts loading the software GL driver on a thread of its own, so that the
// window's creation later finds it in memory; at most once per process, and only
// on a host without a GPU render node, where that driver is the one used.
void Qx_ServiceSdl_PreloadDriver();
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

// The panel is 4 x 4 device pixels per display pixel in each direction.
constexpr int32_t QX_SDL_DEVICE_SCALE = 4;
constexpr uint32_t QX_SDL_TITLE_MAX = 80;

// Screenshot hand-shake bits of "qx_service_sdl_ss".
constexpr uint32_t QX_SDL_SS_READY = 0x01;
constexpr uint32_t QX_SDL_SS_REQUESTED = 0x02;
constexpr uint32_t QX_SDL_SS_DONE = 0x04;

// Key code of the pseudo key that reports the window was closed.
constexpr int32_t QX_SDL_KEY_WINDOW_CLOSED = 0xDEAD;
// Key events handed to the key callback.
constexpr int32_t QX_SDL_KEY_EVENT_PRESS = 9;
constexpr int32_t QX_SDL_KEY_EVENT_RELEASE = 65;
// Key modifiers handed to the key callback.
constexpr int32_t QX_SDL_KEY_MOD_SHIFT = 1;
constexpr int32_t QX_SDL_KEY_MOD_CONTROL = 2;
constexpr int32_t QX_SDL_KEY_MOD_ALT = 4;

// Touch phases in bits 13-14 of tQxTouchEvent.flags.
constexpr uint16_t QX_TOUCH_PHASE_DOWN = 0x2000;
constexpr uint16_t QX_TOUCH_PHASE_MOVE = 0x4000;
constexpr uint16_t QX_TOUCH_PHASE_UP = 0x6000;

// Window pixels a wheel gesture moves per wheel step, and how long after the
// last step the gesture lifts.
constexpr int32_t QX_SDL_WHEEL_STEP_PIXELS = 21;
constexpr uint32_t QX_SDL_WHEEL_END_MS = 100;
// Code of the user event the wheel timer posts when a gesture ends.
constexpr int32_t QX_SDL_USER_EVENT_WHEEL_END = 4;
// The loop pokes the window manager at least this often.
constexpr uint32_t QX_SDL_EVENT_WAIT_MS = 33;

// One touch of the display, in display pixels.
struct tQxTouchEvent {
    uint16_t flags;  // phase in bits 13-14
    uint16_t x;
    uint16_t y;
};

// The window manager's touch callback: (touch, 0, 0, time in ms).
typedef void (*tQxSdlTouchCallback)(tQxTouchEvent* touch, uint32_t zero1, uint32_t zero2, uint32_t time_ms);
// Pointer moves with no button held, in display pixels.
typedef eQxStatus (*tQxSdlTouchObserver)(uint32_t time_ms, uint16_t x, uint16_t y);
// (event 9 press / 65 release / 0 window closed, key code, modifiers).
typedef eQxStatus (*tQxSdlKeyCallback)(int32_t event, int32_t key_code, int32_t modifiers);
// Asks the window manager for a redraw; always called with 1.
typedef void (*tQxSdlRedrawCallback)(uint32_t flags);

// The UI context whose window is redrawn when a screenshot is requested.
eQxStatus Qx_ServiceSdl_SetGuiContext(void* glue_context);
// For display id 1 only; other ids are ignored.
eQxStatus Qx_ServiceSdl_DisplayOn(uint32_t display_id);
eQxStatus Qx_ServiceSdl_DisplayOff(uint32_t display_id);
bool Qx_ServiceSdl_IsDisplayOn();
// The display went off: the window shows black, and so do screenshots and the
// streamed frame, until the next frame is presented.
void Qx_ServiceSdl_PresentDark();
bool Qx_ServiceSdl_IsDisplayReady();
void Qx_ServiceSdl_DisplayInitHook();
// Frames are drawn with GL: no frame buffer and no pixel format word.
uint32_t Qx_ServiceSdl_GetFrameBuffer();
uint32_t Qx_ServiceSdl_GetFrameFormat();

eQxStatus Qx_ServiceSdl_RegisterTouchCallback(tQxSdlTouchCallback callback);
eQxStatus Qx_ServiceSdl_GetTouchCallback(tQxSdlTouchCallback* out);
eQxStatus Qx_ServiceSdl_RegisterKeyCallback(tQxSdlKeyCallback callback);
eQxStatus Qx_ServiceSdl_RegisterTouchObserver(tQxSdlTouchObserver observer);
eQxStatus Qx_ServiceSdl_RegisterRedrawCallback(tQxSdlRedrawCallback callback);

// The window's SDL id, so events can be addressed to it.
uint32_t Qx_ServiceSdl_GetWindowId();

// Window pixels per display pixel for a width x height display on a desktop
// whose usable area is usable_w x usable_h: QX_SDL_DEVICE_SCALE when the
// device-size window fits, else the largest that fits, never below 1.
int32_t Qx_ServiceSdl_FitWindowScale(int32_t width, int32_t height, int32_t usable_w, int32_t usable_h);
// A window coordinate of a window at window_scale as the device pixel it shows
// (the device frame is QX_SDL_DEVICE_SCALE pixels per display pixel).
int32_t Qx_ServiceSdl_WindowToDevice(int32_t window_coord, int32_t window_scale);
// The open window's scale (QX_SDL_DEVICE_SCALE unless the desktop was too small).
int32_t Qx_ServiceSdl_GetWindowScale();
// The GL frame buffer that stands for the display: the device-size one the
// next frame is drawn into (the shell keeps two and takes them in turn at each
// present), or 0, the window's own, on a host without frame buffers. Code that
// binds another frame buffer binds this one back.
uint32_t Qx_ServiceSdl_DisplayFramebuffer();
