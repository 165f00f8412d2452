#pragma once
// The window shell: the one desktop window that stands in for the watch's
// 336 x 336 panel, its OpenGL context lent to whichever thread draws, frame
// presentation and read-back, and the window's event loop that turns mouse,
// trackpad and keyboard into touches, buttons and keys.
// Only the shell and the renderer include this header: the calls that need no
// SDL or GL types are in qx_window_shell.h, the GL-context lock in qx_gl_context.h.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdint>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_include/qx_status.h"

// The panel is 4 x 4 device pixels per display pixel in each direction.
constexpr int32_t QX_SDL_DEVICE_SCALE = 4;
constexpr uint32_t QX_SDL_TITLE_MAX = 80;
constexpr uint32_t QX_SDL_GL_FUNCTION_COUNT = 66;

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

// A frame the shell reads back into; its width, height, pitch and pixels are used.
typedef SDL_Surface tQxSdlFrame;

// The 66 OpenGL entry points every drawing thread calls, loaded by name in this order.
struct tQxServiceSdlGlFunctions {
    void(APIENTRY* glTexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    void(APIENTRY* glReadBuffer)(GLenum);
    void(APIENTRY* glReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void(APIENTRY* glDeleteTextures)(GLsizei, const GLuint*);
    void(APIENTRY* glClear)(GLbitfield);
    void(APIENTRY* glClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    GLenum(APIENTRY* glGetError)();
    const GLubyte*(APIENTRY* glGetString)(GLenum);
    void(APIENTRY* glPixelStorei)(GLenum, GLint);
    void(APIENTRY* glBlendFunc)(GLenum, GLenum);
    void(APIENTRY* glBlendFuncSeparate)(GLenum, GLenum, GLenum, GLenum);
    void(APIENTRY* glEnable)(GLenum);
    void(APIENTRY* glDisable)(GLenum);
    void(APIENTRY* glTexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* glTexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* glBindTexture)(GLenum, GLuint);
    void(APIENTRY* glGenTextures)(GLsizei, GLuint*);
    void(APIENTRY* glGetIntegerv)(GLenum, GLint*);
    void(APIENTRY* glViewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* glActiveTexture)(GLenum);
    void(APIENTRY* glBindBuffer)(GLenum, GLuint);
    void(APIENTRY* glUniform1f)(GLint, GLfloat);
    void(APIENTRY* glUniform2f)(GLint, GLfloat, GLfloat);
    void(APIENTRY* glUniform3f)(GLint, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* glUniform4f)(GLint, GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* glUniform4fv)(GLint, GLsizei, const GLfloat*);
    void(APIENTRY* glUniform1i)(GLint, GLint);
    void(APIENTRY* glUniform2i)(GLint, GLint, GLint);
    void(APIENTRY* glUniform3i)(GLint, GLint, GLint, GLint);
    void(APIENTRY* glUniform4i)(GLint, GLint, GLint, GLint, GLint);
    void(APIENTRY* glVertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
    void(APIENTRY* glEnableVertexAttribArray)(GLuint);
    void(APIENTRY* glDisableVertexAttribArray)(GLuint);
    void(APIENTRY* glBufferData)(GLenum, GLsizeiptr, const void*, GLenum);
    void(APIENTRY* glDrawArrays)(GLenum, GLint, GLsizei);
    void(APIENTRY* glDrawElements)(GLenum, GLsizei, GLenum, const void*);
    void(APIENTRY* glUniformMatrix3fv)(GLint, GLsizei, GLboolean, const GLfloat*);
    void(APIENTRY* glUniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*);
    void(APIENTRY* glFrontFace)(GLenum);
    void(APIENTRY* glGenBuffers)(GLsizei, GLuint*);
    void(APIENTRY* glDeleteShader)(GLuint);
    void(APIENTRY* glDeleteProgram)(GLuint);
    void(APIENTRY* glDeleteBuffers)(GLsizei, const GLuint*);
    GLuint(APIENTRY* glCreateShader)(GLenum);
    void(APIENTRY* glShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
    void(APIENTRY* glCompileShader)(GLuint);
    void(APIENTRY* glGetShaderInfoLog)(GLuint, GLsizei, GLsizei*, GLchar*);
    GLuint(APIENTRY* glCreateProgram)();
    void(APIENTRY* glAttachShader)(GLuint, GLuint);
    void(APIENTRY* glDetachShader)(GLuint, GLuint);
    void(APIENTRY* glLinkProgram)(GLuint);
    void(APIENTRY* glGetProgramInfoLog)(GLuint, GLsizei, GLsizei*, GLchar*);
    GLint(APIENTRY* glGetUniformLocation)(GLuint, const GLchar*);
    GLint(APIENTRY* glGetAttribLocation)(GLuint, const GLchar*);
    void(APIENTRY* glUseProgram)(GLuint);
    void(APIENTRY* glGetProgramiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* glGetShaderiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* glFlush)();
    void(APIENTRY* glGetBooleanv)(GLenum, GLboolean*);
    void(APIENTRY* glPixelMapfv)(GLenum, GLsizei, const GLfloat*);
    GLenum(APIENTRY* glCheckFramebufferStatus)(GLenum);
    void(APIENTRY* glBindFramebuffer)(GLenum, GLuint);
    void(APIENTRY* glFramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    void(APIENTRY* glGenFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* glDeleteFramebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* glColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
};
static_assert(sizeof(tQxServiceSdlGlFunctions) == QX_SDL_GL_FUNCTION_COUNT * sizeof(void*),
              "one pointer per GL entry point");

// Filled by Qx_ServiceSdl_Init; call only while holding the GL context.
extern tQxServiceSdlGlFunctions Qx_ServiceSdl_GlFunctions;

// The name of entry point index (0..65) in load order; null past the end.
const char* Qx_ServiceSdl_GlFunctionName(uint32_t index);

// Looks a GL entry point up by name; SDL_GL_GetProcAddress unless replaced.
typedef void* (*tQxSdlGlProcLoader)(const char* name);
// Replaces the loader (null restores SDL's), so a host without some entry point
// can be imitated.
void Qx_ServiceSdl_SetGlProcLoader(tQxSdlGlProcLoader loader);

// Makes the last presented frame the one GL reads and gives its buffer: the
// shell's copy of it (read through GL_READ_FRAMEBUFFER, which the caller binds
// back to the display's frame buffer when it is done) or, on a host that
// cannot copy frames, the front buffer, except for a hidden window on a window
// system, whose front buffer is never drawn.
GLenum Qx_ServiceSdl_PresentedBuffer();
// The UI context whose window is redrawn when a screenshot is requested.
eQxStatus Qx_ServiceSdl_SetGuiContext(void* glue_context);
// For display id 1 only; other ids are ignored.
eQxStatus Qx_ServiceSdl_DisplayOn(uint32_t display_id);
eQxStatus Qx_ServiceSdl_DisplayOff(uint32_t display_id);
bool Qx_ServiceSdl_IsDisplayOn();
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

// Handles one window-system event as the loop does; time_ms is the event's time.
void Qx_ServiceSdl_HandleEvent(const SDL_Event* event, uint32_t time_ms);
// The keyboard mapping: Escape and x press the hardware button, other keys go to
// the key callback.
void HandleButtonEvent(const SDL_KeyboardEvent* event);

// Window pixels per display pixel for a width x height display on a desktop
// whose usable area is usable_w x usable_h: QX_SDL_DEVICE_SCALE when the
// device-size window fits, else the largest that fits, never below 1.
int32_t Qx_ServiceSdl_FitWindowScale(int32_t width, int32_t height, int32_t usable_w, int32_t usable_h);
// A window coordinate of a window at window_scale as the device pixel it shows
// (the device frame is QX_SDL_DEVICE_SCALE pixels per display pixel).
int32_t Qx_ServiceSdl_WindowToDevice(int32_t window_coord, int32_t window_scale);
// The open window's scale (QX_SDL_DEVICE_SCALE unless the desktop was too small).
int32_t Qx_ServiceSdl_GetWindowScale();
// The GL frame buffer that stands for the display: 0 (the window's own) unless
// the window is scaled, when frames are drawn at device size into this one and
// presented shrunk. Code that binds another frame buffer binds this one back.
uint32_t Qx_ServiceSdl_DisplayFramebuffer();
// The desktop's usable area as the window shell sees it; SDL's first display
// unless replaced (null restores it), so a test can stand in a small desktop.
// False: no bounds known.
typedef bool (*tQxSdlUsableBoundsFn)(SDL_Rect* out);
void Qx_ServiceSdl_SetUsableBoundsSource(tQxSdlUsableBoundsFn source);

// How many fingers a touch device reports; SDL_GetNumTouchFingers unless replaced
// (null restores it), for hosts whose trackpad SDL does not see.
typedef int (*tQxSdlFingerCountFn)(SDL_TouchID device);
void Qx_ServiceSdl_SetFingerCountSource(tQxSdlFingerCountFn source);
