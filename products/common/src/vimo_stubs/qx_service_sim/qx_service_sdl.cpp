#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <glob.h>
#include <pthread.h>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_drivers_button_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_library_allocations.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl";

tQxServiceSdlGlFunctions Qx_ServiceSdl_GlFunctions;

namespace {

struct tQxSdlGlEntry {
    const char* name;
    size_t offset;
};

#define QX_GL_ENTRY(fn) \
    { #fn, offsetof(tQxServiceSdlGlFunctions, fn) }
constexpr tQxSdlGlEntry kGlEntries[QX_SDL_GL_FUNCTION_COUNT] = {
    QX_GL_ENTRY(glTexSubImage2D),
    QX_GL_ENTRY(glReadBuffer),
    QX_GL_ENTRY(glReadPixels),
    QX_GL_ENTRY(glDeleteTextures),
    QX_GL_ENTRY(glClear),
    QX_GL_ENTRY(glClearColor),
    QX_GL_ENTRY(glGetError),
    QX_GL_ENTRY(glGetString),
    QX_GL_ENTRY(glPixelStorei),
    QX_GL_ENTRY(glBlendFunc),
    QX_GL_ENTRY(glBlendFuncSeparate),
    QX_GL_ENTRY(glEnable),
    QX_GL_ENTRY(glDisable),
    QX_GL_ENTRY(glTexParameteri),
    QX_GL_ENTRY(glTexImage2D),
    QX_GL_ENTRY(glBindTexture),
    QX_GL_ENTRY(glGenTextures),
    QX_GL_ENTRY(glGetIntegerv),
    QX_GL_ENTRY(glViewport),
    QX_GL_ENTRY(glActiveTexture),
    QX_GL_ENTRY(glBindBuffer),
    QX_GL_ENTRY(glUniform1f),
    QX_GL_ENTRY(glUniform2f),
    QX_GL_ENTRY(glUniform3f),
    QX_GL_ENTRY(glUniform4f),
    QX_GL_ENTRY(glUniform4fv),
    QX_GL_ENTRY(glUniform1i),
    QX_GL_ENTRY(glUniform2i),
    QX_GL_ENTRY(glUniform3i),
    QX_GL_ENTRY(glUniform4i),
    QX_GL_ENTRY(glVertexAttribPointer),
    QX_GL_ENTRY(glEnableVertexAttribArray),
    QX_GL_ENTRY(glDisableVertexAttribArray),
    QX_GL_ENTRY(glBufferData),
    QX_GL_ENTRY(glDrawArrays),
    QX_GL_ENTRY(glDrawElements),
    QX_GL_ENTRY(glUniformMatrix3fv),
    QX_GL_ENTRY(glUniformMatrix4fv),
    QX_GL_ENTRY(glFrontFace),
    QX_GL_ENTRY(glGenBuffers),
    QX_GL_ENTRY(glDeleteShader),
    QX_GL_ENTRY(glDeleteProgram),
    QX_GL_ENTRY(glDeleteBuffers),
    QX_GL_ENTRY(glCreateShader),
    QX_GL_ENTRY(glShaderSource),
    QX_GL_ENTRY(glCompileShader),
    QX_GL_ENTRY(glGetShaderInfoLog),
    QX_GL_ENTRY(glCreateProgram),
    QX_GL_ENTRY(glAttachShader),
    QX_GL_ENTRY(glDetachShader),
    QX_GL_ENTRY(glLinkProgram),
    QX_GL_ENTRY(glGetProgramInfoLog),
    QX_GL_ENTRY(glGetUniformLocation),
    QX_GL_ENTRY(glGetAttribLocation),
    QX_GL_ENTRY(glUseProgram),
    QX_GL_ENTRY(glGetProgramiv),
    QX_GL_ENTRY(glGetShaderiv),
    QX_GL_ENTRY(glFlush),
    QX_GL_ENTRY(glGetBooleanv),
    QX_GL_ENTRY(glPixelMapfv),
    QX_GL_ENTRY(glCheckFramebufferStatus),
    QX_GL_ENTRY(glBindFramebuffer),
    QX_GL_ENTRY(glFramebufferTexture2D),
    QX_GL_ENTRY(glGenFramebuffers),
    QX_GL_ENTRY(glDeleteFramebuffers),
    QX_GL_ENTRY(glColorMask),
};
#undef QX_GL_ENTRY

enum eQxSdlCursor : uint32_t {
    kqx_sdl_cursor_hand = 0,
    kqx_sdl_cursor_wait = 1,
    kqx_sdl_cursor_ibeam = 2,
    kqx_sdl_cursor_arrow = 3,
    kqx_sdl_cursor_count = 4,
};

struct tQxSdlShell {
    tQxSdlTouchCallback touch_cb;
    tQxSdlKeyCallback key_cb;
    tQxSdlTouchObserver touch_observer;
    tQxSdlRedrawCallback redraw_cb;

    tQxVosMutex display_mutex;  // "qx_service_sdl": display-on flag and presentation
    tQxVosMutex gl_mutex;       // "qx_service_sdl_gl": the holder has the context current
    tQxVosEventFlags ss_flags;  // "qx_service_sdl_ss": screenshot hand-shake
    uint32_t gl_depth;          // levels the GL lock's holder has taken; written only by it

    bool display_on;
    // The panel is dark (the display is off): the window shows black and a
    // read-back gives black until the next frame is presented. Written under
    // the display mutex.
    std::atomic<bool> dark;
    int32_t width;
    int32_t height;
    bool headless;

    char title[QX_SDL_TITLE_MAX + 1];
    SDL_Window* window;
    SDL_GLContext gl_context;
    bool gl_loaded;
    bool failed;
    // The scissor is not among the shared entry points: it is looked up with
    // them, for the context of this start (a later start may load the driver
    // again, which leaves an earlier answer pointing at nothing).
    void(APIENTRY* scissor)(GLint, GLint, GLsizei, GLsizei);

    void* gui_context;
    SDL_Cursor* cursors[kqx_sdl_cursor_count];

    tQxSdlFrame* stream_frame;
    tQxSdlFrame* screenshot_frame;
    tQxSdlFrame* readback_frame;  // 4 x width by 4 x height device pixels, without frame buffers only

    // Window pixels per display pixel: QX_SDL_DEVICE_SCALE, or less when the
    // desktop is too small for the device-size window.
    int32_t window_scale;
    // Frames are drawn at device size into one of two frame buffers, taken in
    // turn: a present shows the one drawn and the next frame is drawn into the
    // other, so the frame last shown stays as it was (for screenshots and saved
    // images) until the next present, whatever is drawn or cleared meanwhile.
    // Without frame buffers (fbo 0) frames are drawn into the window's own buffer.
    GLuint frame_fbo[2];
    GLuint frame_texture[2];
    uint32_t drawn;  // the index frames are drawn into
    // The read-back's 4 x 4 averaging, done by GL: a display-size frame buffer
    // and the program that fills it from a device-size frame.
    GLuint average_fbo;
    GLuint average_texture;
    GLuint average_program;
    GLint average_corner;  // attribute location
    bool average_failed;

    // Set for video drivers that cannot wait for an event (offscreen, dummy):
    // SDL would wait for one by polling every millisecond, so the event loop
    // sleeps on this instead, posted whenever an event enters SDL's queue.
    SDL_sem* event_posted;
};

// What presenting a frame into the window needs beyond the renderer's table.
struct tQxSdlScaleFunctions {
    void(APIENTRY* glBlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
};

struct tQxSdlGesture {
    bool finger_active;
    SDL_FingerID finger;
    int32_t offset_x;  // device pixels
    int32_t offset_y;
    SDL_TimerID wheel_timer;     // 0 when no wheel gesture is pending
    uintptr_t wheel_generation;  // names the timer whose end event may lift the gesture
    // The mouse buttons whose press started or joined the touch under way
    // (SDL button masks); 0 while the mouse has no finger on the panel.
    uint32_t held_buttons;
    bool quit_seen;
    // The watch's button (Escape, x): when it went down, and whether its key
    // came up before the press had lasted kButtonHoldMs.
    uint32_t button_down_ms;
    bool button_release_due;
};

// A key can go down and up within one pass of the loop, a press of no length
// at all, which the button service takes for contact bounce and drops: on the
// desktop every press lasts at least this long.
constexpr uint32_t kButtonHoldMs = 40;

tQxSdlShell s_shell = {};
tQxSdlGesture s_gesture = {};
tQxTouchEvent s_touch = {};
tQxSdlGlProcLoader s_gl_loader = nullptr;
// Installed from above: the UI glue's redraw and the control server's display stream.
std::atomic<tQxSdlRedisplayHook> s_redisplay_hook{nullptr};
std::atomic<tQxSdlStreamingHook> s_streaming_hook{nullptr};
std::atomic<tQxSdlFrameSinkHook> s_frame_sink_hook{nullptr};
std::atomic<tQxSdlDrawFlushHook> s_draw_flush_hook{nullptr};
tQxSdlFingerCountFn s_finger_count = nullptr;
tQxSdlUsableBoundsFn s_usable_bounds = nullptr;
tQxSdlScaleFunctions s_scale_gl = {};

}  // namespace

static void* prv_load_gl(const char* name) {
    return s_gl_loader != nullptr ? s_gl_loader(name) : SDL_GL_GetProcAddress(name);
}

static int prv_finger_count(SDL_TouchID device) {
    return s_finger_count != nullptr ? s_finger_count(device) : SDL_GetNumTouchFingers(device);
}

// The locks exist from first use, so drawing code (a PNG written through the
// file system, a present) that runs before or without the window still
// serialises instead of touching uninitialised mutexes.
static void prv_make_locks() {
    static std::once_flag made;
    std::call_once(made, [] {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_shell.display_mutex, "qx_service_sdl") == kqx_ok, kQxSource, 1321);
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_shell.gl_mutex, "qx_service_sdl_gl") == kqx_ok, kQxSource, 1322);
        QX_CHECK_AT(Qx_Vos_EventFlagsCreate(&s_shell.ss_flags, "qx_service_sdl_ss") == kqx_ok, kQxSource, 1323);
    });
}

static void prv_lock(tQxVosMutex* mutex, uint32_t line) {
    prv_make_locks();
    if (Qx_Vos_MutexLock(mutex, QX_VOS_WAIT_FOREVER) != kqx_ok) {
        QX_FATAL_AT(kQxSource, line);
    }
}

static void prv_unlock(tQxVosMutex* mutex, uint32_t line) {
    if (Qx_Vos_MutexUnlock(mutex) != kqx_ok) {
        QX_FATAL_AT(kQxSource, line);
    }
}

// How long the process's end waits for a thread that is inside a GL call.
static constexpr uint32_t kQxSdlExitGlWaitMs = 3000;

// The process can end while other threads still draw (an application being
// created compiles its shaders); the GL driver frees its own state when the
// process ends, so the end takes the context first and keeps it: a thread
// inside a GL call finishes it, and none starts another. The one lock taken
// whose failure is not fatal: a thread still inside GL after the wait must not
// stop the process from ending, which then goes on without the context.
static void prv_hold_gl_at_exit() { (void)Qx_Vos_MutexLock(&s_shell.gl_mutex, kQxSdlExitGlWaitMs); }

static tQxSdlFrame* prv_make_frame(int32_t width, int32_t height) {
    return SDL_CreateRGBSurface(0, width, height, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u);
}

// Mesa hands out a dispatch stub for any name, so only a null answer counts as missing.
static bool prv_load_gl_functions() {
    bool all_found = true;
    auto* table = reinterpret_cast<unsigned char*>(&Qx_ServiceSdl_GlFunctions);
    for (const tQxSdlGlEntry& entry : kGlEntries) {
        void* fn = prv_load_gl(entry.name);
        if (fn == nullptr) {
            Qx_Print_Format("Couldn't load GL function %s: %s\n", entry.name, SDL_GetError());
            all_found = false;
        }
        memcpy(table + entry.offset, &fn, sizeof(fn));
    }
    return all_found;
}

static bool prv_have_display() {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

static void prv_destroy_window() {
    for (tQxSdlFrame** frame : {&s_shell.stream_frame, &s_shell.screenshot_frame, &s_shell.readback_frame}) {
        if (*frame != nullptr) {
            SDL_FreeSurface(*frame);
            *frame = nullptr;
        }
    }
    if (s_shell.gl_context != nullptr) {
        // The display frame buffer goes with its context.
        SDL_GL_DeleteContext(s_shell.gl_context);
        s_shell.gl_context = nullptr;
    }
    // The frame buffers and the averaging program go with their context.
    for (int i = 0; i < 2; ++i) {
        s_shell.frame_fbo[i] = 0;
        s_shell.frame_texture[i] = 0;
    }
    s_shell.drawn = 0;
    s_shell.average_fbo = 0;
    s_shell.average_texture = 0;
    s_shell.average_program = 0;
    s_shell.average_corner = -1;
    s_shell.average_failed = false;
    s_shell.window_scale = QX_SDL_DEVICE_SCALE;
    if (s_shell.window != nullptr) {
        SDL_DestroyWindow(s_shell.window);
        s_shell.window = nullptr;
    }
    for (SDL_Cursor*& cursor : s_shell.cursors) {
        if (cursor != nullptr) {
            SDL_FreeCursor(cursor);
            cursor = nullptr;
        }
    }
}

const char* Qx_ServiceSdl_GlFunctionName(uint32_t index) {
    return index < QX_SDL_GL_FUNCTION_COUNT ? kGlEntries[index].name : nullptr;
}

void Qx_ServiceSdl_SetGlProcLoader(tQxSdlGlProcLoader loader) { s_gl_loader = loader; }

void Qx_ServiceSdl_SetRedisplayHook(tQxSdlRedisplayHook hook) { s_redisplay_hook = hook; }

void Qx_ServiceSdl_SetDrawFlushHook(tQxSdlDrawFlushHook hook) { s_draw_flush_hook = hook; }

static void prv_flush_draws() {
    tQxSdlDrawFlushHook hook = s_draw_flush_hook.load();
    if (hook != nullptr && s_shell.gl_context != nullptr && s_shell.gl_loaded) {
        hook();
    }
}

void Qx_ServiceSdl_SetFrameStream(tQxSdlStreamingHook streaming, tQxSdlFrameSinkHook sink) {
    s_frame_sink_hook = sink;
    s_streaming_hook = streaming;
}

void Qx_ServiceSdl_SetFingerCountSource(tQxSdlFingerCountFn source) { s_finger_count = source; }

bool Qx_ServiceSdl_HasFailed() { return s_shell.failed; }

void Qx_ServiceSdl_SetUsableBoundsSource(tQxSdlUsableBoundsFn source) { s_usable_bounds = source; }

int32_t Qx_ServiceSdl_FitWindowScale(int32_t width, int32_t height, int32_t usable_w, int32_t usable_h) {
    int32_t scale = QX_SDL_DEVICE_SCALE;
    while (scale > 1 && (width * scale > usable_w || height * scale > usable_h)) {
        --scale;
    }
    return scale;
}

int32_t Qx_ServiceSdl_WindowToDevice(int32_t window_coord, int32_t window_scale) {
    if (window_scale <= 0 || window_scale >= QX_SDL_DEVICE_SCALE) {
        return window_coord;
    }
    return window_coord * QX_SDL_DEVICE_SCALE / window_scale;
}

int32_t Qx_ServiceSdl_GetWindowScale() { return s_shell.window_scale; }

uint32_t Qx_ServiceSdl_DisplayFramebuffer() { return s_shell.frame_fbo[s_shell.drawn]; }

// The frame buffer that holds the frame last presented (0: the window's own).
static GLuint prv_presented_fbo() { return s_shell.frame_fbo[s_shell.drawn ^ 1u]; }

// The window's scale on this desktop: full size unless a shown window on a real
// display would not fit its usable bounds. Hidden and offscreen windows are
// never scaled (nobody sees them), unless a test gives the bounds.
static int32_t prv_window_scale(int32_t width, int32_t height, bool headless) {
    SDL_Rect bounds = {};
    if (s_usable_bounds != nullptr) {
        if (!s_usable_bounds(&bounds)) {
            return QX_SDL_DEVICE_SCALE;
        }
    } else {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (headless || (driver != nullptr && strcmp(driver, "offscreen") == 0) ||
            SDL_GetDisplayUsableBounds(0, &bounds) != 0) {
            return QX_SDL_DEVICE_SCALE;
        }
    }
    return Qx_ServiceSdl_FitWindowScale(width, height, bounds.w, bounds.h);
}

// A colour texture of w x h with the given filter, for a frame buffer.
static GLuint prv_make_frame_texture(int32_t device_w, int32_t device_h, GLint filter) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, device_w, device_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Copies the frame in frame buffer from into frame buffer into, w x h.
static void prv_blit_frame_into(GLuint from, GLuint into, int32_t w, int32_t h, GLenum filter) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
    s_scale_gl.glBlitFramebuffer(0, 0, s_shell.width * QX_SDL_DEVICE_SCALE, s_shell.height * QX_SDL_DEVICE_SCALE, 0, 0,
                                 w, h, GL_COLOR_BUFFER_BIT, filter);
}

static void prv_delete_frames() {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (int i = 0; i < 2; ++i) {
        if (s_shell.frame_fbo[i] != 0) {
            gl.glDeleteFramebuffers(1, &s_shell.frame_fbo[i]);
        }
        if (s_shell.frame_texture[i] != 0) {
            gl.glDeleteTextures(1, &s_shell.frame_texture[i]);
        }
        s_shell.frame_fbo[i] = 0;
        s_shell.frame_texture[i] = 0;
    }
    s_shell.drawn = 0;
}

// The two device-size frame buffers frames are drawn into, both black at
// first, as the panel is. Colour only: nothing draws with a depth or stencil
// test. False when the host cannot make them; frames are then drawn into the
// window's own buffer.
static bool prv_make_frames(int32_t device_w, int32_t device_h) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    tQxSdlScaleFunctions& x = s_scale_gl;
    x.glBlitFramebuffer = reinterpret_cast<decltype(x.glBlitFramebuffer)>(prv_load_gl("glBlitFramebuffer"));
    if (x.glBlitFramebuffer == nullptr) {
        return false;
    }
    bool complete = true;
    for (int i = 0; i < 2 && complete; ++i) {
        s_shell.frame_texture[i] = prv_make_frame_texture(device_w, device_h, GL_NEAREST);
        gl.glGenFramebuffers(1, &s_shell.frame_fbo[i]);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s_shell.frame_fbo[i]);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_shell.frame_texture[i], 0);
        complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete) {
            gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            gl.glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    if (!complete) {
        prv_delete_frames();
        return false;
    }
    s_shell.drawn = 0;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, s_shell.frame_fbo[0]);
    return true;
}

static int SDLCALL prv_event_posted(void* userdata, SDL_Event* event) {
    (void)event;
    SDL_SemPost(static_cast<SDL_sem*>(userdata));
    return 0;
}

static void prv_watch_events_if_driver_polls() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool polls = driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
    if (!polls || s_shell.event_posted != nullptr) {
        return;
    }
    SDL_sem* sem = SDL_CreateSemaphore(0);
    if (sem != nullptr) {
        SDL_AddEventWatch(prv_event_posted, sem);
        s_shell.event_posted = sem;
    }
}

// The next event within timeout_ms: 1 with one in *event, 0 without.
static int prv_wait_event(SDL_Event* event, uint32_t timeout_ms) {
    if (s_shell.event_posted == nullptr) {
        return SDL_WaitEventTimeout(event, static_cast<int>(timeout_ms));
    }
    const uint32_t start = SDL_GetTicks();
    for (;;) {
        SDL_PumpEvents();
        if (SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            return 1;
        }
        const uint32_t waited = SDL_GetTicks() - start;
        if (waited >= timeout_ms) {
            return 0;
        }
        // An event pushed after the look above has posted already, so this
        // returns at once for it.
        (void)SDL_SemWaitTimeout(s_shell.event_posted, timeout_ms - waited);
    }
}

// The software rasteriser's driver file: the first folder of LIBGL_DRIVERS_PATH
// when it is set, else the "dri" folder beside the libraries SDL came from (or
// its twin under /usr). Empty when none is there.
static std::string prv_software_driver_path() {
    const char* paths = getenv("LIBGL_DRIVERS_PATH");
    std::string folders[2];
    if (paths != nullptr && *paths != '\0') {
        folders[0].assign(paths, strcspn(paths, ":"));
    } else {
        Dl_info info;
        if (dladdr(reinterpret_cast<void*>(&SDL_Init), &info) == 0 || info.dli_fname == nullptr) {
            return std::string();
        }
        std::string lib(info.dli_fname);
        const size_t slash = lib.rfind('/');
        if (slash == std::string::npos) {
            return std::string();
        }
        lib.erase(slash);
        folders[0] = lib + "/dri";
        if (lib.compare(0, 5, "/lib/") == 0) {
            folders[1] = "/usr" + lib + "/dri";
        }
    }
    for (const std::string& folder : folders) {
        if (folder.empty()) {
            continue;
        }
        const std::string file = folder + "/swrast_dri.so";
        if (access(file.c_str(), R_OK) == 0) {
            return file;
        }
    }
    return std::string();
}

static void* prv_preload_driver(void* path) {
    // The driver's own flags, so that its later load by the GL library is the
    // same object, already relocated. It stays loaded for the process's life,
    // as the GL library keeps it.
    std::string* file = static_cast<std::string*>(path);
    (void)dlopen(file->c_str(), RTLD_NOW | RTLD_GLOBAL);
    delete file;
    return nullptr;
}

void Qx_ServiceSdl_PreloadDriver() {
    static std::once_flag once;
    std::call_once(once, [] {
        glob_t nodes;
        const bool gpu = glob("/dev/dri/renderD*", 0, nullptr, &nodes) == 0 && nodes.gl_pathc > 0;
        globfree(&nodes);
        if (gpu) {
            return;
        }
        std::string file = prv_software_driver_path();
        if (file.empty()) {
            return;
        }
        pthread_t thread;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        std::string* arg = new std::string(file);
        if (pthread_create(&thread, &attr, prv_preload_driver, arg) != 0) {
            delete arg;
        }
        pthread_attr_destroy(&attr);
    });
}

eQxStatus Qx_ServiceSdl_Init(const char* title, int32_t width, int32_t height, bool headless) {
    // A second start (tests open the window more than once) begins from a clean window.
    prv_destroy_window();
    s_shell.failed = false;
    s_shell.width = width;
    s_shell.height = height;
    s_shell.headless = headless;
    s_shell.gl_loaded = false;
    s_shell.scissor = nullptr;
    s_gesture.held_buttons = 0;
    // PNG files written through the VFS hold this context's lock while they are open.
    Qx_Vfs_SetGlContextLock(Qx_ServiceSdl_GlContextAcquire, Qx_ServiceSdl_GlContextRelease);
    if (title != nullptr) {
        snprintf(s_shell.title, sizeof(s_shell.title), "%s", title);
    } else {
        s_shell.title[0] = '\0';
    }

    const char* resources = SDL_getenv("RESOURCES_DIRECTORY");
    if (resources != nullptr) {
        Qx_Print_Format("Resources Path: %s\n", resources);
    }

    if (SDL_Init(SDL_INIT_TIMER) != 0) {
        Qx_Print_Format("Error initializing SDL:  %s\n", SDL_GetError());
        s_shell.failed = true;
        return kqx_error;
    }
    // Without a display only the hidden offscreen window (EGL over the software
    // rasteriser) can exist: a run that asked for a window gets that instead, as
    // with --headless, and says so. A display that exists but refuses still fails.
    const char* driver = nullptr;
    if (!prv_have_display()) {
        if (!headless) {
            Qx_Print_Format("No display (DISPLAY is not set): running as with --headless\n");
            fflush(stdout);
            headless = true;
            s_shell.headless = true;
        }
        const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
        if (chosen == nullptr || *chosen == '\0') {
            driver = "offscreen";
        }
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_VideoInit(driver) != 0) {
        Qx_Print_Format("Error initializing SDL video:  %s\n", SDL_GetError());
        s_shell.failed = true;
        return kqx_error;
    }

    prv_watch_events_if_driver_polls();

    s_shell.cursors[kqx_sdl_cursor_hand] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    s_shell.cursors[kqx_sdl_cursor_wait] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    s_shell.cursors[kqx_sdl_cursor_ibeam] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    s_shell.cursors[kqx_sdl_cursor_arrow] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);

    prv_make_locks();
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(&s_shell.ss_flags, QX_SDL_SS_READY, 1) == kqx_ok, kQxSource, 1324);
    s_shell.display_on = true;

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // The offscreen driver sizes its surface once, at creation, so the window is
    // made at its final size rather than grown to it afterwards. On a desktop
    // smaller than the device-size window, the window is the largest whole
    // multiple of the display that fits, so its title bar stays reachable.
    const int32_t device_w = width * QX_SDL_DEVICE_SCALE;
    const int32_t device_h = height * QX_SDL_DEVICE_SCALE;
    s_shell.window_scale = prv_window_scale(width, height, headless);
    uint32_t flags = SDL_WINDOW_OPENGL;
    if (headless) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    // The GL driver keeps what it allocates while it starts (its display and
    // configs, the names of the entry points looked up, its context's first
    // blocks) for the life of the process; what the shell makes after, frame
    // buffers included, the leak checker sees.
    tQxUtilLibraryAllocations driver_start;
    s_shell.window = SDL_CreateWindow(s_shell.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      width * s_shell.window_scale, height * s_shell.window_scale, flags);
    if (s_shell.window == nullptr) {
        Qx_Print_Format("Error creating SDL window:  %s\n", SDL_GetError());
        s_shell.failed = true;
        return kqx_error;
    }
    s_shell.gl_context = SDL_GL_CreateContext(s_shell.window);
    if (s_shell.gl_context == nullptr) {
        Qx_Print_Format("Error creating GL Context:  %s\n", SDL_GetError());
        s_shell.failed = true;
        return kqx_error;
    }
    // Registered after the driver is loaded, so it runs before the driver's own
    // clean-up at the process's end.
    static std::once_flag hold_at_exit;
    std::call_once(hold_at_exit, [] {
        prv_make_locks();
        (void)atexit(prv_hold_gl_at_exit);
    });

    Qx_ServiceSdl_GlContextAcquire();
    bool all_found = prv_load_gl_functions();
    s_shell.scissor = reinterpret_cast<decltype(s_shell.scissor)>(prv_load_gl("glScissor"));
    driver_start.End();
    if (!all_found) {
        Qx_Print_Format("Error on load!!\n");
        s_shell.failed = true;
    }
    s_shell.gl_loaded = true;
    if (all_found && !prv_make_frames(device_w, device_h) && s_shell.window_scale < QX_SDL_DEVICE_SCALE) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "No frame buffer for a scaled window: opening it at full size");
        s_shell.window_scale = QX_SDL_DEVICE_SCALE;
    }
    SDL_SetWindowSize(s_shell.window, width * s_shell.window_scale, height * s_shell.window_scale);
    if (s_shell.cursors[kqx_sdl_cursor_arrow] != nullptr) {
        SDL_SetCursor(s_shell.cursors[kqx_sdl_cursor_arrow]);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_ShowCursor(SDL_DISABLE);
    }
    if (all_found) {
        Qx_ServiceSdl_GlFunctions.glViewport(0, 0, device_w, device_h);
    }
    Qx_ServiceSdl_GlContextRelease();

    s_shell.stream_frame = prv_make_frame(width, height);
    s_shell.screenshot_frame = prv_make_frame(width, height);
    // The device-size frame a read-back goes through (7 MB) is made by the
    // first read-back: most runs never stream nor take a screenshot.
    if (s_shell.stream_frame == nullptr || s_shell.screenshot_frame == nullptr) {
        Qx_Print_Format("Error creating SDL window:  %s\n", SDL_GetError());
        s_shell.failed = true;
        return kqx_error;
    }
    // Code that cannot draw must not start: a missing entry point is a failed start.
    return all_found ? kqx_ok : kqx_error;
}

void Qx_ServiceSdl_GlContextAcquire() {
    prv_lock(&s_shell.gl_mutex, 1337);
    if (++s_shell.gl_depth == 1 && s_shell.gl_context != nullptr) {
        SDL_GL_MakeCurrent(s_shell.window, s_shell.gl_context);
        // Drawing for the display goes to the frame buffer of the frame being
        // drawn, whatever a previous holder left bound.
        if (Qx_ServiceSdl_DisplayFramebuffer() != 0) {
            Qx_ServiceSdl_GlFunctions.glBindFramebuffer(GL_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
        }
    } else if (s_shell.gl_depth > 1) {
        // The holder takes it again to read, clear or present: what it drew
        // so far must be in the frame first.
        prv_flush_draws();
    }
}

void Qx_ServiceSdl_GlContextRelease() {
    // Only the outermost release gives the context up: an inner one (a present
    // made while drawing) must leave the holder able to go on drawing.
    if (s_shell.gl_depth == 1) {
        prv_flush_draws();
    }
    if (s_shell.gl_depth > 0 && --s_shell.gl_depth == 0 && s_shell.gl_context != nullptr) {
        SDL_GL_MakeCurrent(s_shell.window, nullptr);
        // SDL frees a thread's own data (where it keeps the current context)
        // only for the threads it started; the drawing threads are ours.
        SDL_TLSCleanup();
    }
    prv_unlock(&s_shell.gl_mutex, 1353);
}

// The read-back's averaging on the GL side: each output pixel is drawn from
// the 16 device pixels of its block, each read exactly (nearest texel at its
// centre); their sum, turned back into a whole number of byte steps, is
// shifted right by 4, as the integer averaging does. The output's rows run
// from the display's top row.
static const char kAverageVertex[] =
    "attribute vec2 a_corner;\n"
    "void main() { gl_Position = vec4(a_corner, 0.0, 1.0); }\n";
static const char kAverageFragment[] =
    "uniform sampler2D frame;\n"
    "uniform vec2 texel;\n"
    "uniform float rows;\n"
    "void main() {\n"
    "  vec2 o = floor(gl_FragCoord.xy);\n"
    "  vec2 base = vec2(o.x * 4.0, (rows - 1.0 - o.y) * 4.0) + 0.5;\n"
    "  vec3 sum = vec3(0.0);\n"
    "  for (int j = 0; j < 4; ++j) {\n"
    "    for (int i = 0; i < 4; ++i) {\n"
    "      sum += texture2D(frame, (base + vec2(float(i), float(j))) * texel).rgb;\n"
    "    }\n"
    "  }\n"
    "  gl_FragColor = vec4(floor(floor(sum * 255.0 + 0.5) / 16.0) / 255.0, 1.0);\n"
    "}\n";

static GLuint prv_average_shader(GLenum kind, const char* source) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    GLuint shader = gl.glCreateShader(kind);
    if (shader == 0) {
        return 0;
    }
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Makes the averaging's frame buffer and program on first use: false when the
// host cannot, and the read-back then averages on the CPU.
static bool prv_make_average(int32_t w, int32_t h) {
    if (s_shell.average_program != 0) {
        return true;
    }
    if (s_shell.average_failed) {
        return false;
    }
    s_shell.average_failed = true;
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    GLuint vertex = prv_average_shader(GL_VERTEX_SHADER, kAverageVertex);
    GLuint fragment = vertex != 0 ? prv_average_shader(GL_FRAGMENT_SHADER, kAverageFragment) : 0;
    GLuint program = fragment != 0 ? gl.glCreateProgram() : 0;
    if (program != 0) {
        gl.glAttachShader(program, vertex);
        gl.glAttachShader(program, fragment);
        gl.glLinkProgram(program);
        GLint linked = GL_FALSE;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        gl.glDetachShader(program, vertex);
        gl.glDetachShader(program, fragment);
        if (linked != GL_TRUE) {
            gl.glDeleteProgram(program);
            program = 0;
        }
    }
    for (GLuint shader : {vertex, fragment}) {
        if (shader != 0) {
            gl.glDeleteShader(shader);
        }
    }
    if (program == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "the read-back's averaging program did not build: averaging on the CPU");
        return false;
    }
    GLint bound_fbo = 0;
    GLint bound_texture = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound_fbo);
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_texture);
    s_shell.average_texture = prv_make_frame_texture(w, h, GL_NEAREST);
    gl.glGenFramebuffers(1, &s_shell.average_fbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, s_shell.average_fbo);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_shell.average_texture, 0);
    const bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound_fbo));
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_texture));
    if (!complete) {
        gl.glDeleteFramebuffers(1, &s_shell.average_fbo);
        gl.glDeleteTextures(1, &s_shell.average_texture);
        gl.glDeleteProgram(program);
        s_shell.average_fbo = 0;
        s_shell.average_texture = 0;
        Qx_DebugLog(kQxDebugLogLevel_Error, "no frame buffer for the read-back's averaging: averaging on the CPU");
        return false;
    }
    gl.glUseProgram(program);
    gl.glUniform1i(gl.glGetUniformLocation(program, "frame"), 0);
    gl.glUniform2f(gl.glGetUniformLocation(program, "texel"), 1.0f / static_cast<float>(w * QX_SDL_DEVICE_SCALE),
                   1.0f / static_cast<float>(h * QX_SDL_DEVICE_SCALE));
    gl.glUniform1f(gl.glGetUniformLocation(program, "rows"), static_cast<float>(h));
    gl.glUseProgram(0);
    s_shell.average_corner = gl.glGetAttribLocation(program, "a_corner");
    s_shell.average_program = program;
    s_shell.average_failed = false;
    return true;
}

// Averages the device-size frame in texture source into frame on the GL side,
// leaving the GL state every drawing thread relies on as it was (the program
// in use becomes none, which the renderer notices and binds its own again).
static void prv_read_back_on_gl(tQxSdlFrame* frame, GLuint source) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    GLint viewport[4] = {};
    GLint draw_fbo = 0;
    GLint read_fbo = 0;
    GLint active_texture = GL_TEXTURE0;
    GLint texture = 0;
    GLint array_buffer = 0;
    GLboolean enabled[4] = {};
    const GLenum caps[4] = {GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_DITHER};
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
    gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    gl.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    for (int i = 0; i < 4; ++i) {
        gl.glGetBooleanv(caps[i], &enabled[i]);
        gl.glDisable(caps[i]);
    }

    static const GLfloat kCorners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    const auto corner = static_cast<GLuint>(s_shell.average_corner);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, s_shell.average_fbo);
    gl.glViewport(0, 0, frame->w, frame->h);
    gl.glUseProgram(s_shell.average_program);
    gl.glBindTexture(GL_TEXTURE_2D, source);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableVertexAttribArray(corner);
    gl.glVertexAttribPointer(corner, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glDisableVertexAttribArray(corner);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // RGBA bytes are the frame's own memory order: red, green, blue, 255.
    gl.glReadPixels(0, 0, frame->w, frame->h, GL_RGBA, GL_UNSIGNED_BYTE, frame->pixels);

    gl.glUseProgram(0);
    gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer));
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    gl.glActiveTexture(static_cast<GLenum>(active_texture));
    for (int i = 0; i < 4; ++i) {
        if (enabled[i] != GL_FALSE) {
            gl.glEnable(caps[i]);
        }
    }
    gl.glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fbo));
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fbo));
}

// Without frame buffers: the window's buffer read whole and averaged here.
// GL rows run bottom-up; the frame's rows run from the top.
static void prv_read_back_on_cpu(tQxSdlFrame* frame) {
    const int32_t w = frame->w;
    const int32_t h = frame->h;
    const int32_t dw = w * QX_SDL_DEVICE_SCALE;
    const int32_t dh = h * QX_SDL_DEVICE_SCALE;
    if (s_shell.readback_frame == nullptr) {
        s_shell.readback_frame = prv_make_frame(dw, dh);
        if (s_shell.readback_frame == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "no memory for a read-back of the display: %s", SDL_GetError());
            return;  // the frame keeps what it showed
        }
    }
    tQxSdlFrame* src = s_shell.readback_frame;
    Qx_ServiceSdl_GlFunctions.glFlush();
    Qx_ServiceSdl_GlFunctions.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA is the surface's own layout, so the read is a plain copy; the bytes in
    // memory are then blue, green, red, alpha, as ARGB8888 words would be.
    Qx_ServiceSdl_GlFunctions.glReadPixels(0, 0, dw, dh, GL_BGRA, GL_UNSIGNED_BYTE, src->pixels);

    const auto* base = static_cast<const uint8_t*>(src->pixels);
    const int32_t src_pitch = src->pitch;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* rows[QX_SDL_DEVICE_SCALE];
        for (int32_t k = 0; k < QX_SDL_DEVICE_SCALE; ++k) {
            rows[k] = base + static_cast<ptrdiff_t>(dh - 1 - (y * QX_SDL_DEVICE_SCALE + k)) * src_pitch;
        }
        uint8_t* out = static_cast<uint8_t*>(frame->pixels) + static_cast<ptrdiff_t>(y) * frame->pitch;
        for (int32_t x = 0; x < w; ++x) {
            uint32_t r = 0;
            uint32_t g = 0;
            uint32_t b = 0;
            const int32_t col = x * QX_SDL_DEVICE_SCALE * 4;
            for (const uint8_t* row : rows) {
                const uint8_t* p = row + col;
                b += p[0] + p[4] + p[8] + p[12];
                g += p[1] + p[5] + p[9] + p[13];
                r += p[2] + p[6] + p[10] + p[14];
            }
            out[0] = static_cast<uint8_t>(r >> 4);
            out[1] = static_cast<uint8_t>(g >> 4);
            out[2] = static_cast<uint8_t>(b >> 4);
            out[3] = 255;
            out += 4;
        }
    }
}

// The panel is 4x4 device pixels per display pixel, so read-back averages each
// block of the frame in frame buffer index (of the two frames), or of the
// window's buffer without frame buffers.
static void prv_read_back(tQxSdlFrame* frame, uint32_t index) {
    const GLuint texture = s_shell.frame_texture[index];
    if (texture == 0) {
        prv_read_back_on_cpu(frame);
        return;
    }
    if (frame->pitch == frame->w * 4 && prv_make_average(frame->w, frame->h)) {
        prv_read_back_on_gl(frame, texture);
        return;
    }
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, s_shell.frame_fbo[index]);
    prv_read_back_on_cpu(frame);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
}

// Shows the frame drawn in the window: copied into it, shrunk when the window
// is scaled. A hidden window is never seen, so nothing is copied into it: the
// frame is in the frame buffer, where read-back, screenshots and saved images
// read it.
static void prv_show_frame(GLuint fbo) {
    if (fbo == 0 || (SDL_GetWindowFlags(s_shell.window) & SDL_WINDOW_HIDDEN) != 0) {
        return;
    }
    const bool scaled = s_shell.window_scale < QX_SDL_DEVICE_SCALE;
    prv_blit_frame_into(fbo, 0, s_shell.width * s_shell.window_scale, s_shell.height * s_shell.window_scale,
                        scaled ? GL_LINEAR : GL_NEAREST);
}

static void prv_show_drawn() { prv_show_frame(Qx_ServiceSdl_DisplayFramebuffer()); }

// What a dark panel shows: black into the window, when it is seen at all.
static void prv_show_dark() {
    if ((SDL_GetWindowFlags(s_shell.window) & SDL_WINDOW_HIDDEN) != 0) {
        return;
    }
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(s_shell.window);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
}

// A read-back of a dark panel.
static void prv_fill_dark(tQxSdlFrame* frame) {
    auto* row = static_cast<uint8_t*>(frame->pixels);
    for (int32_t y = 0; y < frame->h; ++y, row += frame->pitch) {
        for (int32_t x = 0; x < frame->w; ++x) {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
            row[x * 4 + 3] = 255;
        }
    }
}

// The window system lost what the window showed (it was restored, uncovered,
// or given back its size): the frame last presented is shown again. The
// window manager draws only what changed, so a screen at rest would otherwise
// stay as the window system left it until something on it moves. Without
// frame buffers the window's own buffer is all there is: the redraw tick that
// follows has to do.
static void prv_show_presented() {
    prv_lock(&s_shell.display_mutex, 1194);
    Qx_ServiceSdl_GlContextAcquire();
    if (!s_shell.failed && s_shell.window != nullptr && s_shell.gl_loaded && s_shell.dark) {
        prv_show_dark();
    } else if (!s_shell.failed && s_shell.window != nullptr && s_shell.gl_loaded && prv_presented_fbo() != 0 &&
               (SDL_GetWindowFlags(s_shell.window) & SDL_WINDOW_HIDDEN) == 0) {
        prv_show_frame(prv_presented_fbo());
        SDL_GL_SwapWindow(s_shell.window);
        Qx_ServiceSdl_GlFunctions.glBindFramebuffer(GL_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
    }
    Qx_ServiceSdl_GlContextRelease();
    prv_unlock(&s_shell.display_mutex, 1216);
}

void Qx_ServiceSdl_UpdateDisplay(void* unused) {
    (void)unused;
    prv_lock(&s_shell.display_mutex, 1194);
    Qx_ServiceSdl_GlContextAcquire();
    // A frame presented lights the panel again.
    s_shell.dark = false;
    if (!s_shell.failed && s_shell.stream_frame != nullptr) {
        tQxSdlStreamingHook streaming = s_streaming_hook.load();
        tQxSdlFrameSinkHook sink = s_frame_sink_hook.load();
        bool streamed = false;
        if (streaming != nullptr && sink != nullptr && streaming()) {
            prv_read_back(s_shell.stream_frame, s_shell.drawn);
            streamed = true;
            sink(static_cast<const uint8_t*>(s_shell.stream_frame->pixels),
                 static_cast<uint64_t>(s_shell.stream_frame->pitch) * static_cast<uint64_t>(s_shell.stream_frame->h));
        }
        uint32_t actual = 0;
        if (Qx_Vos_EventFlagsWait(&s_shell.ss_flags, QX_SDL_SS_REQUESTED, &actual, 0, 1, 0) == kqx_ok) {
            if (streamed) {
                // The same frame, already averaged.
                memcpy(s_shell.screenshot_frame->pixels, s_shell.stream_frame->pixels,
                       static_cast<size_t>(s_shell.stream_frame->pitch) * static_cast<size_t>(s_shell.stream_frame->h));
            } else {
                prv_read_back(s_shell.screenshot_frame, s_shell.drawn);
            }
            QX_CHECK_AT(Qx_Vos_EventFlagsSet(&s_shell.ss_flags, QX_SDL_SS_DONE, 1) == kqx_ok, kQxSource, 1207);
        }
        prv_show_drawn();
        SDL_GL_SwapWindow(s_shell.window);
        if (Qx_ServiceSdl_DisplayFramebuffer() != 0) {
            // The frame shown stays as it is; the next one is drawn into the other buffer.
            s_shell.drawn ^= 1u;
            Qx_ServiceSdl_GlFunctions.glBindFramebuffer(GL_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
        }
    }
    Qx_ServiceSdl_GlContextRelease();
    prv_unlock(&s_shell.display_mutex, 1216);
}

// How long a screenshot waits for the next frame before it takes the last one shown.
static constexpr uint32_t kQxSdlScreenshotFrameWaitMs = 2000;

eQxStatus Qx_ServiceSdl_ReadPixels(uint8_t* buffer) {
    // No window means no presentation will ever answer: do not wait for one.
    if (s_shell.screenshot_frame == nullptr || s_shell.failed) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "screenshot refused: the window is not open");
        return kqx_object_unavailable;
    }
    prv_make_locks();
    uint32_t actual = 0;
    QX_CHECK_AT(Qx_Vos_EventFlagsWait(&s_shell.ss_flags, QX_SDL_SS_READY, &actual, 0, 1, QX_VOS_WAIT_FOREVER) == kqx_ok,
                kQxSource, 1383);
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(&s_shell.ss_flags, QX_SDL_SS_REQUESTED, 1) == kqx_ok, kQxSource, 1384);
    tQxSdlRedisplayHook redisplay = s_redisplay_hook.load();
    if (s_shell.gui_context != nullptr && redisplay != nullptr) {
        redisplay(s_shell.gui_context);
    }
    // Frames are drawn only while the display is on: when none comes in time the
    // screenshot is the frame last shown, which the panel still holds (waiting
    // for ever would leave this caller and every later screenshot blocked).
    if (Qx_Vos_EventFlagsWait(&s_shell.ss_flags, QX_SDL_SS_DONE, &actual, 0, 1, kQxSdlScreenshotFrameWaitMs) !=
        kqx_ok) {
        prv_lock(&s_shell.display_mutex, 1386);
        uint32_t taken = 0;
        if (Qx_Vos_EventFlagsWait(&s_shell.ss_flags, QX_SDL_SS_REQUESTED, &taken, 0, 1, 0) == kqx_ok) {
            if (s_shell.dark) {
                prv_fill_dark(s_shell.screenshot_frame);
            } else {
                Qx_ServiceSdl_GlContextAcquire();
                prv_read_back(s_shell.screenshot_frame, s_shell.drawn ^ 1u);
                Qx_ServiceSdl_GlContextRelease();
            }
        } else {
            // A present took the request meanwhile; it set "done" before it let go.
            QX_CHECK_AT(Qx_Vos_EventFlagsWait(&s_shell.ss_flags, QX_SDL_SS_DONE, &actual, 0, 1, 0) == kqx_ok, kQxSource,
                        1389);
        }
        prv_unlock(&s_shell.display_mutex, 1390);
    }
    memcpy(buffer, s_shell.screenshot_frame->pixels,
           static_cast<size_t>(s_shell.screenshot_frame->pitch) * static_cast<size_t>(s_shell.screenshot_frame->h));
    QX_CHECK_AT(Qx_Vos_EventFlagsSet(&s_shell.ss_flags, QX_SDL_SS_READY, 1) == kqx_ok, kQxSource, 1392);
    return kqx_ok;
}

void Qx_ServiceSdl_ClearFrame(float red, float green, float blue) {
    Qx_ServiceSdl_GlContextAcquire();
    if (s_shell.gl_loaded) {
        Qx_ServiceSdl_GlFunctions.glClearColor(red, green, blue, 1.0f);
        Qx_ServiceSdl_GlFunctions.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    Qx_ServiceSdl_GlContextRelease();
}

void Qx_ServiceSdl_FillFrameRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgba) {
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + width, s_shell.width), y1 = std::min(y + height, s_shell.height);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    Qx_ServiceSdl_GlContextAcquire();
    if (s_shell.gl_loaded) {
        const tQxServiceSdlGlFunctions& gl = Qx_ServiceSdl_GlFunctions;
        if (s_shell.scissor != nullptr) {
            // The frame holds QX_SDL_DEVICE_SCALE device pixels per display pixel.
            constexpr int32_t k = QX_SDL_DEVICE_SCALE;
            gl.glEnable(GL_SCISSOR_TEST);
            s_shell.scissor(x0 * k, (s_shell.height - y1) * k, (x1 - x0) * k, (y1 - y0) * k);
            gl.glClearColor(static_cast<float>((rgba >> 24) & 0xFF) / 255.0f,
                            static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
                            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            gl.glDisable(GL_SCISSOR_TEST);
        }
    }
    Qx_ServiceSdl_GlContextRelease();
}

eQxStatus Qx_ServiceSdl_GetFrameSize(int32_t* width, int32_t* height, int32_t* bytes_per_row) {
    const tQxSdlFrame* frame = s_shell.screenshot_frame;
    if (width != nullptr) {
        *width = frame != nullptr ? frame->w : s_shell.width;
    }
    if (height != nullptr) {
        *height = frame != nullptr ? frame->h : s_shell.height;
    }
    if (bytes_per_row != nullptr) {
        *bytes_per_row = frame != nullptr ? frame->pitch : s_shell.width * 4;
    }
    return kqx_ok;
}

// Read without the display mutex: the PNG writer asks while it holds the GL
// context, and the lock order is the display mutex first.
bool Qx_ServiceSdl_IsPanelDark() { return s_shell.dark.load(); }

GLenum Qx_ServiceSdl_PresentedBuffer() {
    if (prv_presented_fbo() != 0) {
        Qx_ServiceSdl_GlFunctions.glBindFramebuffer(GL_READ_FRAMEBUFFER, prv_presented_fbo());
        return GL_COLOR_ATTACHMENT0;
    }
    if (s_shell.window == nullptr || (SDL_GetWindowFlags(s_shell.window) & SDL_WINDOW_HIDDEN) == 0) {
        return GL_FRONT;
    }
    // The offscreen driver's surface has a single buffer, the front one.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && strcmp(driver, "offscreen") == 0 ? GL_FRONT : GL_BACK;
}

eQxStatus Qx_ServiceSdl_SetGuiContext(void* glue_context) {
    s_shell.gui_context = glue_context;
    return kqx_ok;
}

eQxStatus Qx_ServiceSdl_DisplayOn(uint32_t display_id) {
    if (display_id == 1) {
        prv_lock(&s_shell.display_mutex, 1237);
        s_shell.display_on = true;
        prv_unlock(&s_shell.display_mutex, 1239);
    }
    return kqx_ok;
}

eQxStatus Qx_ServiceSdl_DisplayOff(uint32_t display_id) {
    if (display_id == 1) {
        prv_lock(&s_shell.display_mutex, 1247);
        s_shell.display_on = false;
        prv_unlock(&s_shell.display_mutex, 1249);
    }
    return kqx_ok;
}

void Qx_ServiceSdl_PresentDark() {
    prv_lock(&s_shell.display_mutex, 1194);
    Qx_ServiceSdl_GlContextAcquire();
    s_shell.dark = true;
    if (!s_shell.failed && s_shell.window != nullptr && s_shell.gl_loaded) {
        prv_show_dark();
        tQxSdlStreamingHook streaming = s_streaming_hook.load();
        tQxSdlFrameSinkHook sink = s_frame_sink_hook.load();
        if (s_shell.stream_frame != nullptr && streaming != nullptr && sink != nullptr && streaming()) {
            prv_fill_dark(s_shell.stream_frame);
            sink(static_cast<const uint8_t*>(s_shell.stream_frame->pixels),
                 static_cast<uint64_t>(s_shell.stream_frame->pitch) * static_cast<uint64_t>(s_shell.stream_frame->h));
        }
    }
    Qx_ServiceSdl_GlContextRelease();
    prv_unlock(&s_shell.display_mutex, 1216);
}

bool Qx_ServiceSdl_IsDisplayOn() {
    prv_lock(&s_shell.display_mutex, 489);
    bool on = s_shell.display_on;
    prv_unlock(&s_shell.display_mutex, 491);
    return on;
}

bool Qx_ServiceSdl_IsDisplayReady() { return true; }

void Qx_ServiceSdl_DisplayInitHook() {}

uint32_t Qx_ServiceSdl_GetFrameBuffer() { return 0; }

uint32_t Qx_ServiceSdl_GetFrameFormat() { return 0; }

eQxStatus Qx_ServiceSdl_RegisterTouchCallback(tQxSdlTouchCallback callback) {
    s_shell.touch_cb = callback;
    return kqx_ok;
}

eQxStatus Qx_ServiceSdl_GetTouchCallback(tQxSdlTouchCallback* out) {
    if (out != nullptr) {
        *out = s_shell.touch_cb;
    }
    return kqx_ok;
}

eQxStatus Qx_ServiceSdl_RegisterKeyCallback(tQxSdlKeyCallback callback) {
    s_shell.key_cb = callback;
    return kqx_ok;
}

eQxStatus Qx_ServiceSdl_RegisterTouchObserver(tQxSdlTouchObserver observer) {
    s_shell.touch_observer = observer;
    return kqx_ok;
}

eQxStatus Qx_ServiceSdl_RegisterRedrawCallback(tQxSdlRedrawCallback callback) {
    s_shell.redraw_cb = callback;
    return kqx_ok;
}

uint32_t Qx_ServiceSdl_GetWindowId() { return s_shell.window != nullptr ? SDL_GetWindowID(s_shell.window) : 0; }

// ---- input ----

// Input positions are window pixels; the rules work in device pixels, which a
// scaled window maps back to.
static int32_t prv_device(int32_t window_coord) {
    return Qx_ServiceSdl_WindowToDevice(window_coord, s_shell.window_scale);
}

// The pointer's position in device pixels.
static void prv_pointer(int* x, int* y) {
    SDL_GetMouseState(x, y);
    *x = prv_device(*x);
    *y = prv_device(*y);
}

// The display pixel under a device position. While the mouse is captured a
// drag goes on past the window's edges, and a wheel or trackpad offset can
// carry the point beyond them: the finger stays on the panel's edge, since
// a position off the panel would wrap in the record's unsigned fields.
static uint16_t prv_display_pixel(int32_t device, int32_t display_size) {
    const int32_t pixel = device / QX_SDL_DEVICE_SCALE;
    return static_cast<uint16_t>(std::clamp(pixel, 0, std::max(display_size - 1, 0)));
}

static void prv_send_touch(uint16_t phase, int32_t device_x, int32_t device_y, uint32_t time_ms) {
    s_touch.flags = phase;
    s_touch.x = prv_display_pixel(device_x, s_shell.width);
    s_touch.y = prv_display_pixel(device_y, s_shell.height);
    if (s_shell.touch_cb == nullptr) {
        Qx_Print_Format("touch event cb not registered yet, ignore\n");
        return;
    }
    s_shell.touch_cb(&s_touch, 0, 0, time_ms);
}

static void prv_observe(uint32_t time_ms, int32_t device_x, int32_t device_y) {
    if (s_shell.touch_observer != nullptr) {
        s_shell.touch_observer(time_ms, prv_display_pixel(device_x, s_shell.width),
                               prv_display_pixel(device_y, s_shell.height));
    }
}

static void prv_redraw() {
    if (s_shell.redraw_cb != nullptr) {
        s_shell.redraw_cb(1);
    }
}

static Uint32 prv_wheel_timer_fired(Uint32 interval, void* param) {
    (void)interval;
    SDL_Event end = {};
    end.type = SDL_USEREVENT;
    end.user.code = QX_SDL_USER_EVENT_WHEEL_END;
    end.user.data1 = param;
    SDL_PushEvent(&end);
    return 0;  // one shot
}

// The panel has one finger: the first button pressed puts it down and the
// last one released lifts it, so a second button during a drag neither
// restarts the touch nor ends it early (leaving the drag's moves with no
// finger down). A release whose press the touch never had (a touch the
// window already lifted, a press made outside it) is ignored.
static void prv_mouse_button(const SDL_MouseButtonEvent& ev, uint32_t time_ms) {
    if (ev.button != SDL_BUTTON_LEFT && ev.button != SDL_BUTTON_MIDDLE && ev.button != SDL_BUTTON_RIGHT) {
        return;
    }
    const uint32_t button = SDL_BUTTON(ev.button);
    const uint32_t before = s_gesture.held_buttons;
    if (ev.type == SDL_MOUSEBUTTONDOWN) {
        s_gesture.held_buttons |= button;
        if (before != 0) {
            return;
        }
        prv_send_touch(QX_TOUCH_PHASE_DOWN, prv_device(ev.x), prv_device(ev.y), time_ms);
        SDL_CaptureMouse(SDL_TRUE);
        return;
    }
    if ((before & button) == 0) {
        return;
    }
    s_gesture.held_buttons &= ~button;
    if (s_gesture.held_buttons != 0) {
        return;
    }
    prv_send_touch(QX_TOUCH_PHASE_UP, prv_device(ev.x), prv_device(ev.y), time_ms);
    SDL_CaptureMouse(SDL_FALSE);
}

// A window that is hidden or minimised mid-drag loses the pointer, and with it
// the button's release: the finger is lifted where it last was, or the touch
// would stay down and follow the bare pointer once the window is back.
static void prv_lift_mouse_touch(uint32_t time_ms) {
    if (s_gesture.held_buttons == 0) {
        return;
    }
    s_gesture.held_buttons = 0;
    prv_send_touch(QX_TOUCH_PHASE_UP, s_touch.x * QX_SDL_DEVICE_SCALE, s_touch.y * QX_SDL_DEVICE_SCALE, time_ms);
    SDL_CaptureMouse(SDL_FALSE);
}

static void prv_mouse_wheel(const SDL_MouseWheelEvent& ev, uint32_t time_ms) {
    int px = 0;
    int py = 0;
    prv_pointer(&px, &py);
    if (s_gesture.wheel_timer == 0) {
        // A new swipe starts at the pointer, whatever a trackpad drag left.
        s_gesture.offset_x = 0;
        s_gesture.offset_y = 0;
        prv_send_touch(QX_TOUCH_PHASE_DOWN, px, py, time_ms);
    } else {
        SDL_RemoveTimer(s_gesture.wheel_timer);
        s_gesture.wheel_timer = 0;
    }
    // A wheel step moves the content with the wheel, so the finger moves against it.
    const int32_t step = ev.direction == SDL_MOUSEWHEEL_FLIPPED ? QX_SDL_WHEEL_STEP_PIXELS : -QX_SDL_WHEEL_STEP_PIXELS;
    s_gesture.offset_x += ev.x * step;
    s_gesture.offset_y += ev.y * step;
    prv_send_touch(QX_TOUCH_PHASE_MOVE, s_gesture.offset_x + px, s_gesture.offset_y + py, time_ms);
    // A timer that fired just before it was cancelled has already queued its end
    // event; the generation lets that stale event pass without lifting the finger.
    ++s_gesture.wheel_generation;
    s_gesture.wheel_timer =
        SDL_AddTimer(QX_SDL_WHEEL_END_MS, prv_wheel_timer_fired, reinterpret_cast<void*>(s_gesture.wheel_generation));
}

static void prv_wheel_end(const SDL_UserEvent& ev, uint32_t time_ms) {
    if (s_gesture.wheel_timer == 0 || reinterpret_cast<uintptr_t>(ev.data1) != s_gesture.wheel_generation) {
        return;
    }
    int px = 0;
    int py = 0;
    prv_pointer(&px, &py);
    prv_send_touch(QX_TOUCH_PHASE_UP, s_gesture.offset_x + px, s_gesture.offset_y + py, time_ms);
    prv_observe(time_ms, px, py);
    s_gesture.offset_x = 0;
    s_gesture.offset_y = 0;
    s_gesture.wheel_timer = 0;
}

static void prv_finger(const SDL_TouchFingerEvent& ev, uint32_t time_ms) {
    if (!s_gesture.finger_active && s_gesture.held_buttons != 0) {
        return;
    }
    uint16_t phase = 0;
    switch (ev.type) {
        case SDL_FINGERDOWN:
            if (prv_finger_count(ev.touchId) != 2) {
                return;
            }
            s_gesture.finger_active = true;
            s_gesture.finger = ev.fingerId;
            s_gesture.offset_x = 0;
            s_gesture.offset_y = 0;
            phase = QX_TOUCH_PHASE_DOWN;
            break;
        case SDL_FINGERMOTION:
            if (!s_gesture.finger_active || ev.fingerId != s_gesture.finger) {
                return;
            }
            phase = QX_TOUCH_PHASE_MOVE;
            break;
        case SDL_FINGERUP:
            if (!s_gesture.finger_active || (ev.fingerId != s_gesture.finger && prv_finger_count(ev.touchId) > 1)) {
                return;
            }
            s_gesture.finger_active = false;
            phase = QX_TOUCH_PHASE_UP;
            break;
        default: return;
    }
    // Finger deltas are fractions of the trackpad; these scales make a two-finger
    // drag across it sweep about the whole window.
    s_gesture.offset_x = static_cast<int32_t>(static_cast<float>(s_gesture.offset_x) + ev.dx * 1000.0f);
    s_gesture.offset_y = static_cast<int32_t>(static_cast<float>(s_gesture.offset_y) + ev.dy * 700.0f);
    int px = 0;
    int py = 0;
    prv_pointer(&px, &py);
    prv_send_touch(phase, s_gesture.offset_x + px, s_gesture.offset_y + py, time_ms);
}

struct tQxKeyMapRow {
    SDL_Keycode sdl;
    int32_t code;
};

static constexpr tQxKeyMapRow kKeyMap[] = {
    {SDLK_F1, 4030},  {SDLK_F2, 4031},    {SDLK_F3, 4032},   {SDLK_F4, 4033},     {SDLK_F5, 4034},
    {SDLK_F6, 4035},  {SDLK_F7, 4036},    {SDLK_F8, 4037},   {SDLK_HOME, 3920},   {SDLK_LEFT, 3921},
    {SDLK_UP, 3922},  {SDLK_RIGHT, 3923}, {SDLK_DOWN, 3924}, {SDLK_PAGEUP, 3925}, {SDLK_PAGEDOWN, 3926},
    {SDLK_END, 3927}, {SDLK_DELETE, 127},
};

void HandleButtonEvent(const SDL_KeyboardEvent* event) {
    int32_t code = event->keysym.sym;
    for (const tQxKeyMapRow& row : kKeyMap) {
        if (row.sdl == event->keysym.sym) {
            code = row.code;
            break;
        }
    }
    int32_t modifiers = 0;
    if ((event->keysym.mod & KMOD_SHIFT) != 0) {
        modifiers |= QX_SDL_KEY_MOD_SHIFT;
    }
    if ((event->keysym.mod & KMOD_CTRL) != 0) {
        modifiers |= QX_SDL_KEY_MOD_CONTROL;
    }
    if ((event->keysym.mod & KMOD_ALT) != 0) {
        modifiers |= QX_SDL_KEY_MOD_ALT;
    }

    if (code == SDLK_ESCAPE || code == SDLK_x) {
        const uint32_t now = Qx_Vos_GetTicksMs();
        if (event->type == SDL_KEYDOWN) {
            if (event->repeat != 0) {
                return;  // the key is held: the button already is
            }
            if (s_gesture.button_release_due) {
                // Pressed again before the last press was let go.
                s_gesture.button_release_due = false;
                Qx_ButtonDriver_Inject(1, 0);
            }
            s_gesture.button_down_ms = now;
            Qx_ButtonDriver_Inject(1, 1);
        } else if (now - s_gesture.button_down_ms < kButtonHoldMs) {
            s_gesture.button_release_due = true;
        } else {
            Qx_ButtonDriver_Inject(1, 0);
        }
        return;
    }
    if (s_shell.key_cb == nullptr) {
        Qx_Print_Format("service key callback NULL, key press ignored\n");
        return;
    }
    if (code == QX_SDL_KEY_WINDOW_CLOSED) {
        s_shell.key_cb(0, code, modifiers);
        return;
    }
    int32_t key_event = 0;
    if (event->type == SDL_KEYDOWN) {
        key_event = QX_SDL_KEY_EVENT_PRESS;
    } else if (event->type == SDL_KEYUP) {
        key_event = QX_SDL_KEY_EVENT_RELEASE;
    } else {
        Qx_Print_Format("unexpected event type in HandleButtonEvent: %d, ignored\n", static_cast<int>(event->type));
        return;
    }
    s_shell.key_cb(key_event, code, modifiers);
}

static void prv_window_event(const SDL_WindowEvent& ev, uint32_t time_ms) {
    switch (ev.event) {
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: prv_lift_mouse_touch(time_ms); break;
        case SDL_WINDOWEVENT_EXPOSED:
            prv_show_presented();
            prv_redraw();
            break;
        case SDL_WINDOWEVENT_CLOSE: {
            SDL_KeyboardEvent closed = {};
            closed.type = SDL_KEYDOWN;
            closed.keysym.sym = QX_SDL_KEY_WINDOW_CLOSED;
            HandleButtonEvent(&closed);
            break;
        }
        case SDL_WINDOWEVENT_RESIZED: {
            // The frames and read-back are made for the panel's fixed size, so the
            // window goes back to its size instead of adopting the new drawable size.
            const int32_t window_w = s_shell.width * s_shell.window_scale;
            const int32_t window_h = s_shell.height * s_shell.window_scale;
            int dw = 0;
            int dh = 0;
            SDL_GL_GetDrawableSize(s_shell.window, &dw, &dh);
            if (dw != window_w || dh != window_h) {
                SDL_SetWindowSize(s_shell.window, window_w, window_h);
            }
            break;
        }
        default: break;
    }
}

void Qx_ServiceSdl_HandleEvent(const SDL_Event* event, uint32_t time_ms) {
    switch (event->type) {
        case SDL_QUIT: s_gesture.quit_seen = true; break;
        case SDL_WINDOWEVENT: prv_window_event(event->window, time_ms); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleButtonEvent(&event->key); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!s_gesture.finger_active) {
                prv_mouse_button(event->button, time_ms);
            }
            break;
        case SDL_MOUSEMOTION:
            if (!s_gesture.finger_active) {
                const int32_t x = prv_device(event->motion.x);
                const int32_t y = prv_device(event->motion.y);
                // SDL keeps a button it never saw released as held, so the
                // touch under way decides, not the motion's button state.
                if (s_gesture.held_buttons != 0) {
                    prv_send_touch(QX_TOUCH_PHASE_MOVE, x, y, time_ms);
                } else {
                    prv_observe(time_ms, x, y);
                }
            }
            break;
        case SDL_MOUSEWHEEL:
            if (!s_gesture.finger_active) {
                prv_mouse_wheel(event->wheel, time_ms);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: prv_finger(event->tfinger, time_ms); break;
        case SDL_USEREVENT:
            if (event->user.code == QX_SDL_USER_EVENT_WHEEL_END) {
                prv_wheel_end(event->user, time_ms);
            }
            break;
        default: break;
    }
}

// A button release held back until its press has lasted kButtonHoldMs (at
// once when the loop ends); the wait for the next event is cut to that time.
static uint32_t prv_release_button_when_due(bool ending) {
    if (!s_gesture.button_release_due) {
        return QX_SDL_EVENT_WAIT_MS;
    }
    const uint32_t held = Qx_Vos_GetTicksMs() - s_gesture.button_down_ms;
    if (!ending && held < kButtonHoldMs) {
        return std::min(QX_SDL_EVENT_WAIT_MS, kButtonHoldMs - held);
    }
    s_gesture.button_release_due = false;
    Qx_ButtonDriver_Inject(1, 0);
    return QX_SDL_EVENT_WAIT_MS;
}

eQxStatus Qx_ServiceSdl_RunEventLoop() {
    s_gesture.quit_seen = false;
    while (!s_shell.failed) {
        SDL_Event event;
        const uint32_t wait_ms = prv_release_button_when_due(false);
        if (prv_wait_event(&event, wait_ms) == 0) {
            // A quiet wait brings a redraw tick only while the window manager
            // has switched them on: it switches them off once it took one and
            // nothing needs drawing, so a screen at rest is not redrawn.
            if (Qx_ServiceSdl_IsDisplayOn()) {
                prv_redraw();
            }
            if (s_gesture.quit_seen) {
                break;
            }
            continue;
        }
        Qx_ServiceSdl_HandleEvent(&event, Qx_Vos_GetTimeMs());
        if (s_shell.redraw_cb != nullptr && Qx_ServiceSdl_IsDisplayOn()) {
            s_shell.redraw_cb(1);
        }
    }
    prv_release_button_when_due(true);
    return kqx_ok;
}
