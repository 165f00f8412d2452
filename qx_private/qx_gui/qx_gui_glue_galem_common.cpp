/*
 * Carries the PELU library's glue calls on this host: contexts, memory, clocks, timers, callbacks,
 * input events, vibration and error reports. The library registers its callbacks in the host
 * record that a context's system pointer names, and the event functions look them up there and
 * call them with the current tick. Timers sit in fixed slots of the same record and run when a
 * requested repaint ticks the window. Window, view and vibration hooks are shared by all contexts,
 * and glueExit empties a record's callbacks and timers once the exit callback has run.
 */
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/pelulib/pelu_error.h"

static constexpr char kGlueCommonSource[] = "qx_private/qx_gui/qx_gui_glue_galem_common";
static constexpr int16_t kDisplaySize = 336;

// The host record of a good context, or null (22 reported under the caller's name).
static tQxGuiVimoCtx* prv_host(PELUglueContext* ctx, const char* name, int32_t line) {
    // Calls that go through here need the host record as well as a good context. Those that use
    // glueCheckContext alone also work while system is null. The name and line are the caller's,
    // so a report points at the call that was refused.
    if (!glueIsValidContext(ctx) || ctx->system == nullptr) {
        glueReportError(PELU_ERR_INVALID, name, line);
        return nullptr;
    }
    return static_cast<tQxGuiVimoCtx*>(ctx->system);
}

// ---- hooks of the layers above ----

static eQxStatus prv_invalidate_none(int32_t window, const tQxGuiGlueRect* rect, uint32_t delay_ms) {
    (void)window;
    (void)rect;
    (void)delay_ms;
    // Success lets redraws and timers be requested before a window manager is bound.
    return kqx_ok;
}

// Every application window covers the whole display until a window manager says otherwise.
static eQxStatus prv_window_rect_full(int32_t window, tQxGuiGlueRect* rect) {
    // Window 0 stands for no window yet, so there is no rectangle to give.
    if (window == 0 || rect == nullptr) {
        return kqx_object_unavailable;
    }
    *rect = {0, 0, kDisplaySize, kDisplaySize};
    return kqx_ok;
}

// Atomic because hooks may be exchanged while other threads call through them; each call loads the
// pointer anew, so a new hook applies from the next call.
static std::atomic<decltype(tQxGuiGlueWmHooks::invalidate_rect)> s_invalidate_rect{prv_invalidate_none};
static std::atomic<decltype(tQxGuiGlueWmHooks::get_window_rect)> s_get_window_rect{prv_window_rect_full};

void QxGuiGlue_SetWmHooks(const tQxGuiGlueWmHooks* hooks) {
    bool set = hooks != nullptr;
    s_invalidate_rect.store(set && hooks->invalidate_rect != nullptr ? hooks->invalidate_rect : prv_invalidate_none);
    s_get_window_rect.store(set && hooks->get_window_rect != nullptr ? hooks->get_window_rect : prv_window_rect_full);
}

// Without the UI runtime's view list every view is taken as shown.
static PELUview* prv_topmost_any(PELUview* list) { return list; }

// A plain structure, unlike the atomic hooks around it, so it must not be replaced while another
// thread is handling events.
static tQxGuiGlueViewHooks s_view_hooks = {prv_topmost_any, nullptr, nullptr, nullptr, nullptr};

void QxGuiGlue_SetViewHooks(const tQxGuiGlueViewHooks* hooks) {
    s_view_hooks = hooks != nullptr ? *hooks : tQxGuiGlueViewHooks{prv_topmost_any, nullptr, nullptr, nullptr, nullptr};
    if (s_view_hooks.topmost_view == nullptr) {
        s_view_hooks.topmost_view = prv_topmost_any;
    }
}

// When set, it takes the pattern number in place of the system's vibration player; null brings the
// player back.
static std::atomic<tQxGuiGlueVibeFn> s_vibe_hook{nullptr};

void QxGuiGlue_SetVibeHook(tQxGuiGlueVibeFn hook) { s_vibe_hook.store(hook); }

// ---- context ----

PELUglueContext* glueCreateContext(tQxGuiVimoCtx* host) {
    // The allocator wants a context: a stack one that names the same host record.
    PELUglueContext probe = {};
    // The allocation below starts with a context check, which a zeroed magic would fail.
    probe.magic = PELU_GLUE_MAGIC;
    probe.system = host;
    auto* ctx = static_cast<PELUglueContext*>(
        glueAllocMemoryDebug(&probe, 1, sizeof(PELUglueContext), kGlueCommonSource, __LINE__));
    if (ctx == nullptr) {
        glueReportError(PELU_ERR_INVALID, "glueExit", 589);
        return nullptr;
    }
    // The block comes from malloc with undefined contents, so it is cleared before the fields that
    // must not be zero are filled in.
    memset(ctx, 0, sizeof(*ctx));
    ctx->magic = PELU_GLUE_MAGIC;
    // Answered unchanged by glueGetValue for id 13.
    ctx->value13 = PELU_GLUE_HANDLE_SLOTS;
    return ctx;
}

int32_t glueDeleteContext(PELUglueContext* ctx) {
    if (!glueCheckContext(ctx, "glueDeleteContext", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // Runs while the context is still valid, that is before the magic is cleared. The host record
    // is not freed here and stays with its owner.
    glueClearDisabledWidgets(ctx);
    free(ctx->attached);
    ctx->magic = 0;  // a stale pointer is then refused rather than used
    free(ctx);
    return 0;
}

int32_t glueGetValue(PELUglueContext* ctx, uint32_t id) {
    if (!glueCheckContext(ctx, "glueGetValue", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // The ids fall into two groups. 5, 8, 12 and 13 are answered from constants or the context and
    // need no window; 1 to 4, 6, 7, 9 and 10 break out to the window rectangle below. An unknown
    // id is reported and gives 0.
    switch (id) {
        case 5: return 0;
        case 8: return 32;
        case 12: return static_cast<int32_t>(ctx->value12);
        case 13: return static_cast<int32_t>(ctx->value13);
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 9:
        case 10: break;
        default: glueReportError(0, "glueGetValue", __LINE__); return 0;
    }
    tQxGuiVimoCtx* host = static_cast<tQxGuiVimoCtx*>(ctx->system);
    // Being asked before the window exists gives an error value but no report.
    if (host == nullptr || host->glue.window == 0) {
        return PELU_ERR_INVALID;
    }
    tQxGuiGlueRect rect = {};
    if (s_get_window_rect.load()(host->glue.window, &rect) != kqx_ok) {
        return PELU_ERR_INVALID;
    }
    switch (id) {
        case 1: return rect.x;
        case 2: return rect.y;
        case 3:
        case 6:
        case 9: return rect.width;
        default: return rect.height;
    }
}

// A binary search in the list of disabled names, which must therefore be sorted in strcmp order
// and hold no null entry. Whatever is not found there counts as enabled, and so does any name when
// the list is absent, the name is null or the context is bad.
int32_t glueIsWidgetEnabled(PELUglueContext* ctx, const char* name) {
    if (!glueCheckContext(ctx, "glueIsWidgetEnabled", __LINE__) || name == nullptr ||
        ctx->disabled_widgets == nullptr) {
        return 1;
    }
    int64_t lo = 0;
    // Signed 64-bit bounds let an empty list start with hi at -1, so the loop is skipped.
    int64_t hi = static_cast<int64_t>(ctx->disabled_widget_count) - 1;
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        int c = strcmp(name, ctx->disabled_widgets[mid]);
        if (c == 0) {
            return 0;
        }
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return 1;
}

int32_t glueResetPortRecord(PELUglueContext* ctx, tQxGuiGluePort* record) {
    if (!glueCheckContext(ctx, "glueResetPortRecord", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // A null record is accepted and still gives 0.
    if (record != nullptr) {
        *record = tQxGuiGluePort{};
    }
    return 0;
}

// ---- memory ----

// The host C library's block, or null with the out-of-memory report. The kind,
// file and line of the debug forms are accepted and not used on this host.
static void* prv_block(void* block, const char* name, int32_t line) {
    // The caller learns of a failure by the null it gets back; the report alone does not stop
    // anything.
    if (block == nullptr) {
        glueReportError(PELU_ERR_NO_MEMORY, name, line);
    }
    return block;
}

void* glueAllocMemoryDebug(PELUglueContext* ctx, int32_t, size_t size, const char*, int32_t) {
    if (!glueCheckContext(ctx, "glueAllocMemory", __LINE__)) {
        return nullptr;
    }
    return prv_block(malloc(size), "glueAllocMemory", __LINE__);
}

// The block is zeroed, and calloc itself refuses a count and size whose product does not fit.
void* glueCallocMemoryDebug(PELUglueContext* ctx, int32_t, size_t count, size_t size, const char*, int32_t) {
    if (!glueCheckContext(ctx, "glueCallocMemory", __LINE__)) {
        return nullptr;
    }
    return prv_block(calloc(count, size), "glueCallocMemory", __LINE__);
}

void* glueReallocMemoryDebug(PELUglueContext* ctx, int32_t, void* block, size_t size, const char*, int32_t) {
    if (!glueCheckContext(ctx, "glueReallocMemory", __LINE__)) {
        return nullptr;
    }
    // Handled apart so that the null result is not reported as running out of memory.
    if (size == 0) {
        free(block);  // realloc to nothing frees the block and gives nothing
        return nullptr;
    }
    // When realloc fails, the old block is still valid and still the caller's to free, so the
    // caller must not overwrite its only pointer with the null.
    return prv_block(realloc(block, size), "glueReallocMemory", __LINE__);
}

int32_t glueFreeMemoryDebug(PELUglueContext* ctx, void* block, const char*, int32_t) {
    if (!glueCheckContext(ctx, "glueFreeMemory", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // Freeing null is allowed and gives 0.
    free(block);
    return 0;
}

// The plain forms pass no file or line, which is harmless because the debug forms ignore both.
// Blocks from either form may be released by either free call.
void* glueAllocMemory(PELUglueContext* ctx, int32_t kind, size_t size) {
    return glueAllocMemoryDebug(ctx, kind, size, nullptr, 0);
}

void* glueCallocMemory(PELUglueContext* ctx, int32_t kind, size_t count, size_t size) {
    return glueCallocMemoryDebug(ctx, kind, count, size, nullptr, 0);
}

void* glueReallocMemory(PELUglueContext* ctx, int32_t kind, void* block, size_t size) {
    return glueReallocMemoryDebug(ctx, kind, block, size, nullptr, 0);
}

int32_t glueFreeMemory(PELUglueContext* ctx, void* block) { return glueFreeMemoryDebug(ctx, block, nullptr, 0); }

// This host has one heap: pools are accepted and have no size of their own.
int32_t glueCreateMemoryPool(PELUglueContext* ctx, int32_t, size_t) {
    return glueCheckContext(ctx, "glueCreateMemoryPool", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueDeleteMemoryPool(PELUglueContext* ctx, int32_t) {
    return glueCheckContext(ctx, "glueDeleteMemoryPool", __LINE__) ? 0 : PELU_ERR_INVALID;
}

uint32_t glueGetMemoryPoolSize(PELUglueContext* ctx, int32_t) {
    // The check only reports here; a bad context gets the same answer as a good one.
    glueCheckContext(ctx, "glueGetMemoryPoolSize", __LINE__);
    return 0x80000000u;
}

uint32_t glueGetMemoryPoolUsed(PELUglueContext* ctx, int32_t) {
    glueCheckContext(ctx, "glueGetMemoryPoolUsed", __LINE__);
    return 0x80000000u;
}

// ---- clocks and timers ----

uint32_t glueGetTicks() { return Qx_Vos_GetTimeMs(); }

// Wall-clock time, unlike glueGetTicks. The seconds are widened before multiplying because 5000000
// s already makes 5000000000 ms, more than 32 bits hold.
int64_t glueGetSystemTimeMs() {
    uint16_t ms = 0;
    uint32_t seconds = Qx_Vos_GetRtcSeconds(&ms);
    return static_cast<int64_t>(seconds) * 1000 + ms;
}

// Arms a one-shot timer in the first slot whose callback is null. A timer that should repeat has
// to be armed again from its callback. With no free slot, nothing is armed and the busy error is
// returned.
int32_t glueTimerFunc(PELUglueContext* ctx, uint32_t delay_ms, PELUtimerFunc callback, uint32_t argument) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueTimerFunc", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    for (tQxGuiGlueTimer& slot : host->glue.timers) {
        if (slot.callback != nullptr) {
            continue;
        }
        slot.callback = callback;
        slot.argument = argument;
        // Kept as an absolute time on the wrapping 32-bit clock, which is why due times are
        // compared with the Qx_Vos time helpers and not with a plain less-than. The repaint asked
        // for next is at least 1 ms away, even for a delay of 0.
        slot.due = Qx_Vos_TimeAdd(glueGetTicks(), delay_ms);
        // The repaint's pre-frame tick is what runs glueProcessTimers.
        s_invalidate_rect.load()(host->glue.window, nullptr, delay_ms == 0 ? 1 : delay_ms);
        glueTimerArmedHook(ctx, delay_ms);
        return 0;
    }
    glueReportError(PELU_ERR_BUSY, "glueTimerFunc", __LINE__);
    return PELU_ERR_BUSY;
}

int32_t glueProcessTimers(PELUglueContext* ctx) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueProcessTimers", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    // Read once for the whole pass, so slow callbacks do not make further timers due in it.
    uint32_t now = Qx_Vos_GetTimeMs();
    for (tQxGuiGlueTimer& slot : host->glue.timers) {
        // A non-zero debug_time runs each armed timer it meets, whether due or not. A callback
        // that arms its own slot again waits for the next pass, since the loop has already moved
        // beyond that slot.
        PELUtimerFunc callback = slot.callback;
        if (callback == nullptr || (!Qx_Vos_TimeGe(now, static_cast<uint32_t>(slot.due)) && ctx->debug_time == 0)) {
            continue;
        }
        // Freed before the call, so the callback may arm again (even into this slot).
        slot.callback = nullptr;
        callback(ctx, glueGetTicks(), static_cast<uint32_t>(slot.argument));
    }
    // A timer still waiting asks again for the repaint that runs it. The window
    // manager merges repaints of one window due within a few milliseconds of
    // each other, so the one its arming asked for can come before it is due
    // (merged into an earlier one): that tick lands here, and without a new
    // request nothing would tick the window again and the timer would never run.
    const int32_t wait = ctx->debug_time == 0 ? glueGetNextTimerDelay(ctx) : -1;
    // The wait is -1 when no timer is armed or debug_time is set, and then no repaint is asked
    // for. A wait of 0, such as a timer that fell due during the pass, is raised to 1 ms, as when
    // arming.
    if (wait >= 0) {
        s_invalidate_rect.load()(host->glue.window, nullptr, wait == 0 ? 1u : static_cast<uint32_t>(wait));
    }
    return 0;
}

// Gives the milliseconds to the earliest due time, 0 when that time has come, or -1 when nothing
// is armed. With timers due at 5040 and 5100 and the clock at 5000, the answer is 40.
int32_t glueGetNextTimerDelay(PELUglueContext* ctx) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueGetNextTimerDelay", __LINE__);
    if (host == nullptr) {
        return -1;
    }
    bool armed = false;
    uint32_t earliest = 0;
    for (const tQxGuiGlueTimer& slot : host->glue.timers) {
        if (slot.callback == nullptr) {
            continue;
        }
        uint32_t due = static_cast<uint32_t>(slot.due);
        // The armed flag marks the first timer found; a due time of 0 is a valid clock value and
        // could not serve as the mark.
        if (!armed || Qx_Vos_TimeGt(earliest, due)) {
            earliest = due;
        }
        armed = true;
    }
    if (!armed) {
        return -1;
    }
    uint32_t now = Qx_Vos_GetTimeMs();
    // Without the test an overdue timer would give a wrapped difference in place of 0.
    return Qx_Vos_TimeGt(earliest, now) ? static_cast<int32_t>(earliest - now) : 0;
}

// ---- callbacks ----

#define QX_GUI_GLUE_CALLBACK(Name, field, Type)               \
    int32_t Name(PELUglueContext* ctx, Type callback) {       \
        tQxGuiVimoCtx* host = prv_host(ctx, #Name, __LINE__); \
        if (host == nullptr) {                                \
            return PELU_ERR_INVALID;                          \
        }                                                     \
        host->glue.callbacks.field = callback;                \
        return 0;                                             \
    }

// Each line here makes one registration function that stores the callback in the host record. A
// later registration replaces the earlier one and null removes it, so the event functions below
// test a callback before they call it.
QX_GUI_GLUE_CALLBACK(glueExitFunc, exit, PELUexitFunc)
QX_GUI_GLUE_CALLBACK(glueSignalFunc, signal, PELUsignalFunc)
QX_GUI_GLUE_CALLBACK(glueDisplayFunc, display, PELUdisplayFunc)
QX_GUI_GLUE_CALLBACK(glueKeyboardFunc, keyboard, PELUkeyFunc)
QX_GUI_GLUE_CALLBACK(glueKeyboardUpFunc, keyboard_up, PELUkeyFunc)
QX_GUI_GLUE_CALLBACK(glueSpecialFunc, special, PELUkeyFunc)
QX_GUI_GLUE_CALLBACK(glueSpecialUpFunc, special_up, PELUkeyFunc)
QX_GUI_GLUE_CALLBACK(glueMouseFunc, mouse, PELUmouseFunc)
QX_GUI_GLUE_CALLBACK(glueMotionFunc, motion, PELUmotionFunc)
QX_GUI_GLUE_CALLBACK(gluePassiveMotionFunc, passive_motion, PELUmotionFunc)
QX_GUI_GLUE_CALLBACK(glueReshapeFunc, reshape, PELUreshapeFunc)
QX_GUI_GLUE_CALLBACK(glueExecuteFunc, execute, PELUexecuteFunc)

#undef QX_GUI_GLUE_CALLBACK

// The library's window set-up and the open and orientation callbacks have no
// counterpart on this host: the window manager owns the window.
int32_t glueOpenFunc(PELUglueContext* ctx, PELUopenFunc callback) {
    (void)callback;
    // The callback is dropped yet 0 is returned, so the result tells only that the context was
    // good.
    return glueCheckContext(ctx, "glueOpenFunc", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueOrientationFunc(PELUglueContext* ctx, PELUorientationFunc callback) {
    (void)callback;
    return glueCheckContext(ctx, "glueOrientationFunc", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueInitWindowPosition(PELUglueContext* ctx, int32_t x, int32_t y) {
    (void)x;
    (void)y;
    return glueCheckContext(ctx, "glueInitWindowPosition", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueInitWindowSize(PELUglueContext* ctx, int32_t w) {
    (void)w;
    return glueCheckContext(ctx, "glueInitWindowSize", __LINE__) ? 0 : PELU_ERR_INVALID;
}

int32_t glueCreateWindow(PELUglueContext* ctx, const char* name) {
    (void)name;
    return glueCheckContext(ctx, "glueCreateWindow", __LINE__) ? 0 : PELU_ERR_INVALID;
}

// ---- main loop and events ----

int32_t glueMainLoop(PELUglueContext* ctx) {
    // Does not loop: it draws one frame through the display callback and returns. Later frames and
    // input arrive through the glueProcessEvent functions. The result is the display callback's,
    // or the tick when none is registered.
    tQxGuiVimoCtx* host = prv_host(ctx, "glueMainLoop", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    uint32_t tick = glueGetTicks();
    int32_t result = static_cast<int32_t>(tick);
    if (host->glue.callbacks.display != nullptr) {
        result = host->glue.callbacks.display(ctx, tick);
    }
    // Starts with the pointer up, so that the first touch is delivered as a press and not as a
    // motion.
    host->glue.pointer_up = 1;
    return result;
}

int32_t gluePostRedisplay(PELUglueContext* ctx) {
    tQxGuiVimoCtx* host = prv_host(ctx, "gluePostRedisplay", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    // Only requests the repaint; the display callback is not called from here. The hook's status
    // is returned as it is.
    return s_invalidate_rect.load()(host->glue.window, nullptr, 0);
}

int32_t glueSignalMainThread(PELUglueContext* ctx, uint64_t value) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueSignalMainThread", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    // Zeroed first, so that bytes between the code and the value are defined when sent.
    uint8_t payload[QX_GUI_GLUE_SIGNAL_PAYLOAD_SIZE] = {};
    uint32_t code = QX_GUI_GLUE_SIGNAL_CODE;
    memcpy(payload, &code, sizeof(code));
    // Copied bytewise, so the value's offset need not suit the alignment of a 64-bit integer.
    memcpy(payload + QX_GUI_GLUE_SIGNAL_VALUE_OFFSET, &value, sizeof(value));
    // The signal callback is not called here: the value travels as a window message through the
    // application's queue, to be handled by whoever reads that queue.
    if (Qx_Vos_MsgQueueSend(host->queue, kqx_msg_window, 0, 0, payload, sizeof(payload)) != kqx_ok) {
        glueReportError(PELU_ERR_INVALID, "glueSignalMainThread", __LINE__);
        return PELU_ERR_INVALID;
    }
    return 0;
}

int32_t glueProcessEventDisplay(PELUglueContext* ctx) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueProcessEventDisplay", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    PELUdisplayFunc display = host->glue.callbacks.display;
    // no_view is set by glueProcessEventSignal once no view is shown; skipping the frame then is
    // not an error.
    if (host->glue.no_view != 0 || display == nullptr) {
        return 0;
    }
    // The GL context is held only around the drawing, and there is no return between the acquire
    // and the release, so it cannot stay held.
    Qx_ServiceSdl_GlContextAcquire();
    int32_t result = display(ctx, glueGetTicks());
    Qx_ServiceSdl_GlContextRelease();
    return result;
}

int32_t glueProcessEventSignal(PELUglueContext* ctx, uint64_t value) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueProcessEventSignal", __LINE__);
    if (host == nullptr) {
        return 0;
    }
    // Called before the view check because the callback may load or unload views, and the answer
    // has to describe what is left afterwards.
    if (host->glue.callbacks.signal != nullptr) {
        host->glue.callbacks.signal(ctx, glueGetTicks(), value);
    }
    // Without view hooks the list itself counts as its topmost view, so a non-null list is enough
    // to be active.
    bool active = ctx->svgml != nullptr && s_view_hooks.topmost_view(ctx->svgml) != nullptr;
    host->glue.no_view = active ? 0 : 1;
    // 1 while a view is shown, 0 when none is; a bad context gives 0 too.
    return active ? 1 : 0;
}

int32_t glueProcessEventExecute(PELUglueContext* ctx, PELUexecuteFunction function, void* argument) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueProcessEventExecute", __LINE__);
    // A missing callback is an error here, unlike for the other events, because the caller's
    // function would not have been run. The argument is then left untouched.
    if (host == nullptr || host->glue.callbacks.execute == nullptr) {
        return PELU_ERR_INVALID;
    }
    return host->glue.callbacks.execute(ctx, glueGetTicks(), function, argument);
}

int32_t glueProcessEventTouchDown(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueProcessEventTouchDown", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    const tQxGuiGlueCallbacks& cb = host->glue.callbacks;
    // Tells a new press from a drag, since both arrive as touch-down events. Down at (10, 10),
    // down at (12, 15) and then up give one mouse press, one motion and one mouse release. The
    // flag changes even when no mouse callback is registered.
    if (host->glue.pointer_up != 0) {
        host->glue.pointer_up = 0;
        return cb.mouse != nullptr ? cb.mouse(ctx, tick, 0, 0, x, y) : 0;
    }
    return cb.motion != nullptr ? cb.motion(ctx, tick, x, y) : 0;
}

int32_t glueProcessEventTouchUp(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueProcessEventTouchUp", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    // A release without a press, for instance after a cancel, is dropped, so the library sees
    // releases only for presses.
    if (host->glue.pointer_up != 0) {
        return 0;
    }
    host->glue.pointer_up = 1;
    PELUmouseFunc mouse = host->glue.callbacks.mouse;
    return mouse != nullptr ? mouse(ctx, tick, 0, 1, x, y) : 0;
}

int32_t glueProcessEventTouchCancel(PELUglueContext* ctx, uint32_t tick) {
    (void)tick;
    tQxGuiVimoCtx* host = prv_host(ctx, "glueProcessEventTouchCancel", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    if (host->glue.pointer_up != 0) {
        return 0;
    }
    // No mouse release is sent, as that could complete a tap. The long-tap detection and the
    // pointer state of the views are reset instead, and a touch-up that still follows is ignored.
    host->glue.pointer_up = 1;
    const tQxGuiGlueViewHooks& views = s_view_hooks;
    if (views.reset_longtap_detection != nullptr) {
        views.reset_longtap_detection(ctx);
    }
    // Walking the views needs all three hooks; if one is missing, the views are left as they are
    // and the cancel still succeeds.
    if (views.next_view == nullptr || views.view_flags == nullptr || views.reset_event_pointer == nullptr) {
        return 0;
    }
    // Views with flag 0x100 keep their pointer state (they are being unloaded).
    for (PELUview* view = ctx->svgml; view != nullptr; view = views.next_view(view)) {
        if ((views.view_flags(view) & 0x100u) == 0) {
            views.reset_event_pointer(view);
        }
    }
    return 0;
}

int32_t glueProcessEventPassiveMotion(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueProcessEventPassiveMotion", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    PELUmotionFunc passive = host->glue.callbacks.passive_motion;
    // Motion without a press leaves pointer_up alone, so it cannot turn the next touch into a
    // drag. It is skipped, like drawing, while no view is shown.
    if (host->glue.no_view != 0 || passive == nullptr) {
        return 0;
    }
    return passive(ctx, tick, x, y);
}

// Keys above 255 are the special keys (arrows, function keys) and go unchanged.
static int32_t prv_key(PELUglueContext* ctx, int32_t key, uint32_t modifiers, bool down, const char* name,
                       int32_t line) {
    tQxGuiVimoCtx* host = prv_host(ctx, name, line);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    // Stored before the callback runs, so that glueGetModifiers called from inside it gives this
    // key's modifiers. They are kept even when no callback is registered.
    host->glue.modifiers = modifiers;
    const tQxGuiGlueCallbacks& cb = host->glue.callbacks;
    bool special = key > 255;
    PELUkeyFunc callback = special ? (down ? cb.special : cb.special_up) : (down ? cb.keyboard : cb.keyboard_up);
    if (callback == nullptr) {
        return 0;
    }
    // Key 65 goes to the keyboard callback as 65, while 300 goes to the special one as 300. The
    // two zeros fill the position arguments, as a key event brings no position here.
    return callback(ctx, glueGetTicks(), special ? key : (key & 0xFF), 0, 0);
}

int32_t glueProcessEventKeyDown(PELUglueContext* ctx, int32_t key, uint32_t modifiers) {
    return prv_key(ctx, key, modifiers, true, "glueProcessEventKeyDown", __LINE__);
}

int32_t glueProcessEventKeyUp(PELUglueContext* ctx, int32_t key, uint32_t modifiers) {
    return prv_key(ctx, key, modifiers, false, "glueProcessEventKeyUp", __LINE__);
}

uint32_t glueGetModifiers(PELUglueContext* ctx) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueGetModifiers", __LINE__);
    // The modifiers of the latest key event, down or up; touches do not change them.
    return host != nullptr ? host->glue.modifiers : 0;
}

// Ends the library's application: reports a non-zero code, runs the exit callback, then empties
// the callbacks and timers. The code does not affect the result, which is 0 for any good context.
int32_t glueExit(PELUglueContext* ctx, int32_t code) {
    tQxGuiVimoCtx* host = prv_host(ctx, "glueExit", __LINE__);
    if (host == nullptr) {
        return PELU_ERR_INVALID;
    }
    if (code != 0) {
        pelu_report_error(kGlueCommonSource, 597, code, nullptr, nullptr, "Exit", code);
    }
    tQxGuiGlueCallbacks& cb = host->glue.callbacks;
    // Runs while the other callbacks are still registered. Both the context and the host record
    // must outlive it, because they are used again below.
    if (cb.exit != nullptr) {
        cb.exit(ctx, glueGetTicks());
    }
    // The execute slot stays: work posted before the exit may still arrive.
    PELUexecuteFunc execute = cb.execute;
    // With the callbacks gone, later display, touch and key events do nothing, and a second exit
    // does not run the exit callback again.
    cb = tQxGuiGlueCallbacks{};
    cb.execute = execute;
    // A zeroed slot has a null callback and so counts as free; timers still waiting will not run
    // after the exit.
    memset(host->glue.timers, 0, sizeof(host->glue.timers));
    glueExitHook(ctx);
    return 0;
}

// ---- vibration ----

namespace {
// The name is the part of the href after the prefix, and the pattern is the number handed to the
// player or the hook. Rows follow the names and not the numbers, so a new one goes where strcmp
// puts it: a name comes before its own longer forms, as "mic" before "mic-off".
struct tVibeRow {
    uint32_t pattern;
    const char* name;
};
// Sorted by name (strcmp): the lookup stops at the first row not below the name.
constexpr tVibeRow kVibePatterns[] = {
    {14, "active-zone-1"},
    {15, "active-zone-2"},
    {16, "active-zone-3"},
    {17, "active-zone-4"},
    {3, "alert"},
    {9, "breathe-in"},
    {10, "breathe-out"},
    {11, "bump"},
    {1, "celebration-long"},
    {0, "celebration-short"},
    {27, "charger-connected"},
    {7, "confirmation"},
    {8, "confirmation-max"},
    {30, "eda-end"},
    {28, "eda-ready"},
    {29, "eda-start"},
    {31, "eda-tracking-end"},
    {23, "failure"},
    {18, "light-press"},
    {20, "long-press"},
    {26, "low-battery"},
    {19, "medium-press"},
    {12, "mic"},
    {24, "mic-off"},
    {4, "nudge"},
    {5, "nudge-max"},
    {6, "ping"},
    {33, "reorder"},
    {2, "ring"},
    {21, "scroll"},
    {25, "smart-wake"},
    {22, "success"},
    {13, "voice-response"},
};
constexpr char kVibePrefix[] = "vibe-";
}  // namespace

int32_t glueVibrate(PELUglueContext* ctx, const char* href) {
    if (!glueCheckContext(ctx, "glueVibrate", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    if (href == nullptr || href[0] == '\0') {
        return pelu_report_error(kGlueCommonSource, 422, PELU_ERR_INVALID, "Missing vibra pattern ",
                                 "('href' attribute missing or 'href=\"\"')", nullptr, PELU_ERR_INVALID);
    }
    // sizeof counts the terminating zero, so 1 is taken off to compare just the five characters of
    // the prefix.
    if (strncmp(href, kVibePrefix, sizeof(kVibePrefix) - 1) != 0) {
        return pelu_report_error(kGlueCommonSource, 429, PELU_ERR_INVALID, "Unknown vibra pattern ", href, nullptr,
                                 PELU_ERR_INVALID);
    }
    const char* name = href + sizeof(kVibePrefix) - 1;
    // For "vibe-ping" the rows below "ping" are passed over and the match gives pattern 6. For
    // "vibe-pong" the search ends at "reorder", the first name above it, and the pattern is
    // reported as unknown.
    for (const tVibeRow& row : kVibePatterns) {
        int c = strcmp(row.name, name);
        if (c < 0) {
            continue;
        }
        if (c > 0) {
            break;
        }
        // Loaded once, so the null test and the call see the same hook even if it is being
        // exchanged.
        tQxGuiGlueVibeFn hook = s_vibe_hook.load();
        return hook != nullptr ? hook(row.pattern) : static_cast<int32_t>(Qxsys_Vibration_Play(row.pattern));
    }
    return pelu_report_error(kGlueCommonSource, 448, PELU_ERR_INVALID, "Unknown vibra pattern ", href, nullptr,
                             PELU_ERR_INVALID);
}

int32_t glueStopVibration(PELUglueContext* ctx) {
    if (!glueCheckContext(ctx, "glueStopVibration", __LINE__)) {
        return PELU_ERR_INVALID;
    }
    // Goes straight to the system; the vibration hook has no part in stopping.
    return static_cast<int32_t>(Qxsys_Vibration_Stop());
}

// ---- errors ----

int32_t glueReportError(int32_t code, const char* name, int32_t line) {
    // The line goes out whole through the log's print helper; the result is the
    // length printf would have given.
    const char* shown = name != nullptr ? name : "";
    Qx_Print_Format("[%s:%d] PELU error = %d\r\n", shown, line, code);
    // With a null buffer and size 0, snprintf writes nothing and returns the length. Its format
    // and arguments must stay the same as those of the print above, or the length no longer
    // matches the line.
    return std::snprintf(nullptr, 0, "[%s:%d] PELU error = %d\r\n", shown, line, code);
}
