#pragma once
// The host side of the UI library's glue for one application: creation of the
// glue context, memory, the 32 timer slots, the library's host callbacks and the
// event entry points through which the application thread feeds window messages
// into the library, the main-loop hook, the cross-thread signal, values,
// vibration and error reports. The host's state for the glue lives in the
// application's host record (tQxGuiVimoCtx), the glue context's system word.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "source/pelu/libpelu/glue/glue_common.h"

// Host callbacks registered by the library's event loop.
typedef int32_t (*PELUexitFunc)(PELUglueContext* ctx, uint32_t tick);
typedef int32_t (*PELUsignalFunc)(PELUglueContext* ctx, uint32_t tick, uint64_t value);
typedef int32_t (*PELUdisplayFunc)(PELUglueContext* ctx, uint32_t tick);
typedef int32_t (*PELUkeyFunc)(PELUglueContext* ctx, uint32_t tick, int32_t key, int32_t x, int32_t y);
typedef int32_t (*PELUmouseFunc)(PELUglueContext* ctx, uint32_t tick, int32_t button, int32_t state, int32_t x,
                                 int32_t y);
typedef int32_t (*PELUmotionFunc)(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y);
typedef int32_t (*PELUreshapeFunc)(PELUglueContext* ctx, uint32_t tick, int32_t width, int32_t height);
// A function run on the application thread by glueProcessEventExecute.
typedef int32_t (*PELUexecuteFunction)(PELUglueContext* ctx, void* argument);
typedef int32_t (*PELUexecuteFunc)(PELUglueContext* ctx, uint32_t tick, PELUexecuteFunction function, void* argument);
typedef int32_t (*PELUopenFunc)(PELUglueContext* ctx, uint32_t tick, void* argument);
typedef int32_t (*PELUorientationFunc)(PELUglueContext* ctx, uint32_t tick, int32_t orientation);
// A one-shot library timer: (ctx, current tick, argument).
typedef int32_t (*PELUtimerFunc)(PELUglueContext* ctx, uint32_t tick, uint32_t argument);

constexpr uint32_t QX_GUI_GLUE_TIMER_SLOTS = 32;
constexpr uint32_t QX_GUI_VIMO_POOLS = 4;
// The window message code of glueSignalMainThread and where its value sits.
constexpr uint32_t QX_GUI_GLUE_SIGNAL_CODE = 4096;
constexpr uint32_t QX_GUI_GLUE_SIGNAL_VALUE_OFFSET = 16;
constexpr uint32_t QX_GUI_GLUE_SIGNAL_PAYLOAD_SIZE = 32;
// The locale when the settings cannot say: "enus", first letter in the top byte.
constexpr uint32_t QX_GUI_GLUE_DEFAULT_LOCALE = 0x656E7573u;

// One timer slot (24 bytes); free while its callback is null.
struct tQxGuiGlueTimer {
    uint64_t due;       // a u32 millisecond tick, zero-extended
    uint64_t argument;  // passed on as u32
    PELUtimerFunc callback;
};
static_assert(sizeof(tQxGuiGlueTimer) == 24, "a timer slot is 24 bytes");

// The twelve callback slots, in slot order.
struct tQxGuiGlueCallbacks {
    PELUexitFunc exit;
    PELUsignalFunc signal;
    PELUdisplayFunc display;
    PELUkeyFunc keyboard;
    PELUkeyFunc keyboard_up;
    PELUkeyFunc special;
    PELUkeyFunc special_up;
    PELUmouseFunc mouse;
    PELUmotionFunc motion;
    PELUmotionFunc passive_motion;
    PELUreshapeFunc reshape;
    PELUexecuteFunc execute;
};
static_assert(sizeof(tQxGuiGlueCallbacks) == 12 * sizeof(void*), "twelve callback slots");

// The glue state area of the host record, zeroed when the application is set up.
struct tQxGuiGlueState {
    int32_t window;      // the application's window handle (tQxWmHandle), 0 none
    uint8_t pointer_up;  // 1: no touch in progress
    uint8_t no_view;     // 1: no active view, painting and passive motion are skipped
    uint32_t modifiers;  // the last value given with a key event
    tQxGuiGlueTimer timers[QX_GUI_GLUE_TIMER_SLOTS];
    tQxGuiGlueCallbacks callbacks;
};

struct tQxGuiVimoCtx;

// The host's display port: the drawing target the host would hand the library on
// a device with its own frame buffer; nothing reads it on this host.
struct tQxGuiGluePort {
    void* surface;
    int16_t width;
    int16_t height;
    uint32_t flags;
    uint64_t reserved[2];
};

// One block pool of the port record (32 bytes).
struct tQxGuiVimoPool {
    int8_t index;
    tQxGuiVimoCtx* owner;
    void* free_list;
    uint64_t size;
};
static_assert(sizeof(tQxGuiVimoPool) == 32, "a pool record is 32 bytes");

// The host glue record: the start of every application's GUI context. Its port
// part (pools, capacities, queue, process id) is set up by the GUI application
// framework; the glue state area is the glue's own.
struct tQxGuiVimoCtx {
    tQxGuiVimoPool pools[QX_GUI_VIMO_POOLS];
    uint32_t pool_used[QX_GUI_VIMO_POOLS];
    uint32_t pool_peak[QX_GUI_VIMO_POOLS];
    uint32_t glyph_capacity;
    uint32_t kerning_capacity;
    tQxVosMsgQueueHandle queue;  // the application's "appq%x"
    uint32_t process_id;
    tQxGuiGlueState glue;
    tQxGuiGluePort display_port;
    PELUglueContext* glue_context;
    uint32_t language_code;  // the loaded language's locale, packed like the locale setting
    void* language_block;
    uint32_t language_size;
};

// ---- context ----

// Allocates and zero-fills a context with the magic word and value 13 = 300; null
// (22 reported as "glueExit" line 589) when memory runs out.
PELUglueContext* glueCreateContext(tQxGuiVimoCtx* host);
// Clears the disabled-widget list, frees the attached block and the context.
int32_t glueDeleteContext(PELUglueContext* ctx);
// 5 -> 0, 8 -> 32, 12 and 13 -> the stored values; 1, 2 -> the window's x, y;
// 3, 6, 9 -> its width; 4, 7, 10 -> its height. 22 without a window or when the
// rectangle query fails; an unknown id reports with code 0 and gives 0.
int32_t glueGetValue(PELUglueContext* ctx, uint32_t id);
// 0 when the name is in the disabled list, else 1 (also for null arguments).
int32_t glueIsWidgetEnabled(PELUglueContext* ctx, const char* name);
// Zero-fills the host's display port record.
int32_t glueResetPortRecord(PELUglueContext* ctx, tQxGuiGluePort* record);
// Ends the library's use of the context: reports a non-zero code, calls the exit
// callback, clears the callback slots exit to reshape and all timers.
int32_t glueExit(PELUglueContext* ctx, int32_t code);

// ---- memory: the host C library; kind, file and line are accepted and ignored ----

void* glueAllocMemoryDebug(PELUglueContext* ctx, int32_t kind, size_t size, const char* file, int32_t line);
void* glueCallocMemoryDebug(PELUglueContext* ctx, int32_t kind, size_t count, size_t size, const char* file,
                            int32_t line);
void* glueReallocMemoryDebug(PELUglueContext* ctx, int32_t kind, void* block, size_t size, const char* file,
                             int32_t line);
int32_t glueFreeMemoryDebug(PELUglueContext* ctx, void* block, const char* file, int32_t line);
void* glueAllocMemory(PELUglueContext* ctx, int32_t kind, size_t size);
void* glueCallocMemory(PELUglueContext* ctx, int32_t kind, size_t count, size_t size);
void* glueReallocMemory(PELUglueContext* ctx, int32_t kind, void* block, size_t size);
int32_t glueFreeMemory(PELUglueContext* ctx, void* block);
int32_t glueCreateMemoryPool(PELUglueContext* ctx, int32_t kind, size_t size);
int32_t glueDeleteMemoryPool(PELUglueContext* ctx, int32_t kind);
uint32_t glueGetMemoryPoolSize(PELUglueContext* ctx, int32_t kind);  // 0x80000000: undefined
uint32_t glueGetMemoryPoolUsed(PELUglueContext* ctx, int32_t kind);

// ---- clocks and timers ----

// The OS tick in ms.
uint32_t glueGetTicks();
// Real-time clock seconds x 1000 + milliseconds.
int64_t glueGetSystemTimeMs();
// Arms a one-shot timer in the first free slot (16, reported, when all 32 are
// taken) and asks for a repaint after the delay (1 ms for 0).
int32_t glueTimerFunc(PELUglueContext* ctx, uint32_t delay_ms, PELUtimerFunc callback, uint32_t argument);
// Fires every due timer (every armed one while the debug time is set), slot order.
int32_t glueProcessTimers(PELUglueContext* ctx);
// -1 with nothing armed; else ms until the earliest due time, 0 when it has passed.
int32_t glueGetNextTimerDelay(PELUglueContext* ctx);

// ---- callbacks (22 on a bad context) ----

int32_t glueExitFunc(PELUglueContext* ctx, PELUexitFunc callback);
int32_t glueSignalFunc(PELUglueContext* ctx, PELUsignalFunc callback);
int32_t glueDisplayFunc(PELUglueContext* ctx, PELUdisplayFunc callback);
int32_t glueKeyboardFunc(PELUglueContext* ctx, PELUkeyFunc callback);
int32_t glueKeyboardUpFunc(PELUglueContext* ctx, PELUkeyFunc callback);
int32_t glueSpecialFunc(PELUglueContext* ctx, PELUkeyFunc callback);
int32_t glueSpecialUpFunc(PELUglueContext* ctx, PELUkeyFunc callback);
int32_t glueMouseFunc(PELUglueContext* ctx, PELUmouseFunc callback);
int32_t glueMotionFunc(PELUglueContext* ctx, PELUmotionFunc callback);
int32_t gluePassiveMotionFunc(PELUglueContext* ctx, PELUmotionFunc callback);
int32_t glueReshapeFunc(PELUglueContext* ctx, PELUreshapeFunc callback);
int32_t glueExecuteFunc(PELUglueContext* ctx, PELUexecuteFunc callback);
// Accepted and not used on this host.
int32_t glueOpenFunc(PELUglueContext* ctx, PELUopenFunc callback);
int32_t glueOrientationFunc(PELUglueContext* ctx, PELUorientationFunc callback);
int32_t glueInitWindowPosition(PELUglueContext* ctx, int32_t x, int32_t y);
int32_t glueInitWindowSize(PELUglueContext* ctx, int32_t w);
int32_t glueCreateWindow(PELUglueContext* ctx, const char* name);

// ---- main loop and events ----

// Calls the display callback once and sets the pointer-up flag; the callback's
// result (the tick without one). The application thread's loop drives the rest.
int32_t glueMainLoop(PELUglueContext* ctx);
// Asks for the whole application window to be redrawn at once.
int32_t gluePostRedisplay(PELUglueContext* ctx);
// Any thread: posts the signal window message to the application's queue; 22
// (reported) when the post fails.
int32_t glueSignalMainThread(PELUglueContext* ctx, uint64_t value);
int32_t glueProcessEventDisplay(PELUglueContext* ctx);
// Non-zero when an active view exists afterwards.
int32_t glueProcessEventSignal(PELUglueContext* ctx, uint64_t value);
int32_t glueProcessEventExecute(PELUglueContext* ctx, PELUexecuteFunction function, void* argument);
int32_t glueProcessEventTouchDown(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y);
int32_t glueProcessEventTouchUp(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y);
int32_t glueProcessEventTouchCancel(PELUglueContext* ctx, uint32_t tick);
int32_t glueProcessEventPassiveMotion(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y);
int32_t glueProcessEventKeyDown(PELUglueContext* ctx, int32_t key, uint32_t modifiers);
int32_t glueProcessEventKeyUp(PELUglueContext* ctx, int32_t key, uint32_t modifiers);
uint32_t glueGetModifiers(PELUglueContext* ctx);

// ---- vibration and errors ----

// Plays the pattern that "vibe-<name>" names; 22 (reported) for a missing or unknown one.
int32_t glueVibrate(PELUglueContext* ctx, const char* href);
// Stops the pattern playing, if any.
int32_t glueStopVibration(PELUglueContext* ctx);
// Prints "[name:line] PELU error = code" and returns printf's result.
int32_t glueReportError(int32_t code, const char* name, int32_t line);

// ---- the calls that must reach the window manager, the UI runtime and the
// developer bridge: installed by those layers at start-up ----

struct tQxGuiGlueRect {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

// Qx_WM_InvalidateRect (window, rectangle or null for all, delay) and
// Qx_WM_GetWindowRect (window, &rectangle relative to the parent).
struct tQxGuiGlueWmHooks {
    eQxStatus (*invalidate_rect)(int32_t window, const tQxGuiGlueRect* rect, uint32_t delay_ms);
    eQxStatus (*get_window_rect)(int32_t window, tQxGuiGlueRect* rect);
};
// Null restores the stand-ins: repaint requests do nothing, and every window
// covers the whole 336 x 336 display.
void QxGuiGlue_SetWmHooks(const tQxGuiGlueWmHooks* hooks);

// What the glue asks of the UI runtime's views: the topmost shown view of a view
// list, the next view of the list, a view's flag word, and the pointer resets.
struct tQxGuiGlueViewHooks {
    PELUview* (*topmost_view)(PELUview* list);
    PELUview* (*next_view)(PELUview* view);
    uint32_t (*view_flags)(PELUview* view);
    void (*reset_event_pointer)(PELUview* view);
    void (*reset_longtap_detection)(PELUglueContext* ctx);
};
// Null restores the stand-ins: any view on the list counts as active, and touch
// cancel only ends the touch.
void QxGuiGlue_SetViewHooks(const tQxGuiGlueViewHooks* hooks);

// Test seam: sees every pattern glueVibrate plays in place of the simulated
// device's vibration service (null restores it).
typedef int32_t (*tQxGuiGlueVibeFn)(uint32_t pattern);
void QxGuiGlue_SetVibeHook(tQxGuiGlueVibeFn hook);
