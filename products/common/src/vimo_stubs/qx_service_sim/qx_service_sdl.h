#pragma once
// The window shell: the one desktop window that stands in for the watch's
// 336 x 336 panel, its OpenGL context lent to whichever thread draws, frame
// presentation and read-back, and the window's event loop that turns mouse,
// trackpad and keyboard into touches, buttons and keys.
// Only the shell and the renderer include this header, for what is written in
// SDL or GL types (the GL entry points, SDL events and surfaces); everything
// else, with the GL-context lock, is in qx_window_shell.h, which every other
// caller includes instead so that no SDL or GL header reaches them.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdint>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_include/qx_status.h"

// A frame the shell reads back into; its width, height, pitch and pixels are used.
typedef SDL_Surface tQxSdlFrame;

constexpr uint32_t QX_SDL_GL_FUNCTION_COUNT = 66;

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

// Called under the GL lock whenever the context changes hands or is taken
// again (nested), before anything reads, clears or presents the frame: the
// renderer sends the drawing it still holds back. Null removes it.
typedef void (*tQxSdlDrawFlushHook)(void);
void Qx_ServiceSdl_SetDrawFlushHook(tQxSdlDrawFlushHook hook);

// Makes the last presented frame the one GL reads and gives its buffer: the
// frame buffer it was drawn into (read through GL_READ_FRAMEBUFFER, which the
// caller binds back to the display's frame buffer when it is done) or, on a
// host without frame buffers, the front buffer, except for a hidden window on
// a window system, whose front buffer is never drawn.
GLenum Qx_ServiceSdl_PresentedBuffer();
// True while the panel is dark (the display went off and no frame has been
// presented since): what it shows is black, whatever the last frame was.
bool Qx_ServiceSdl_IsPanelDark();

// Handles one window-system event as the loop does; time_ms is the event's time.
void Qx_ServiceSdl_HandleEvent(const SDL_Event* event, uint32_t time_ms);
// The keyboard mapping: Escape and x press the hardware button, other keys go to
// the key callback.
void HandleButtonEvent(const SDL_KeyboardEvent* event);

// The desktop's usable area as the window shell sees it; SDL's first display
// unless replaced (null restores it), so a test can stand in a small desktop.
// False: no bounds known.
typedef bool (*tQxSdlUsableBoundsFn)(SDL_Rect* out);
void Qx_ServiceSdl_SetUsableBoundsSource(tQxSdlUsableBoundsFn source);

// How many fingers a touch device reports; SDL_GetNumTouchFingers unless replaced
// (null restores it), for hosts whose trackpad SDL does not see.
typedef int (*tQxSdlFingerCountFn)(SDL_TouchID device);
void Qx_ServiceSdl_SetFingerCountSource(tQxSdlFingerCountFn source);
