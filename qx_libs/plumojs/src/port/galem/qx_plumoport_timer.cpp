/*
 * Drives per-thread system timers that report to the application queue: two one-shot timers picked
 * by kind, and one repeating clock timer. A handle of 0 means that its timer does not exist, and
 * the functions test for that to decide whether to create, skip or assert. For the one-shot timers
 * Create must come before Start, whereas the clock creates its timer on first use.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_timer.h"

#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_timer.cpp";
#define TIMER_ASSERT(cond) Qx_Plumoport_Assert((cond), #cond, kQxSource, __LINE__)

// One JavaScript process per thread: its port timers live with the thread.
static thread_local tQxVosTimerHandle t_timer[2];
static thread_local tQxVosTimerHandle t_clock_timer;

// Turns any kind into a valid index of t_timer: 0 and 1 pass, while 7, say, is logged and becomes
// 0.
static uint32_t prv_kind(uint32_t kind) {
    if (kind > 1) {
        Qx_Plumoport_Console_Print(3, "Timer type is invalid!");
        Qx_Plumoport_Console_Print(4, "Timer type is invalid! Using the default.");
        return 0;
    }
    return kind;
}

static uint16_t prv_subtype(uint32_t kind) { return kind == 1 ? kqx_msg_js_messaging_timer : kqx_msg_js_timer; }

void Qx_Plumoport_Timer_Create(uint32_t kind) {
    kind = prv_kind(kind);
    // The existing handle is kept, because overwriting it would lose the only reference to the
    // first timer.
    if (t_timer[kind] != 0) {
        Qx_Plumoport_Console_Print(3, "Timer already started!");
        return;
    }
    eQxStatus rc = Qx_Vos_TimerCreate(&t_timer[kind], Qx_Plumoport_GetAppQueue(), prv_subtype(kind));
    TIMER_ASSERT(rc == kqx_ok);
}

void Qx_Plumoport_Timer_Delete(uint32_t kind) {
    kind = prv_kind(kind);
    if (t_timer[kind] == 0) {
        return;
    }
    eQxStatus rc = Qx_Vos_TimerDelete(t_timer[kind]);
    TIMER_ASSERT(rc == kqx_ok);
    // Back to 0, so that a repeated Delete returns early and a later Create makes a new timer.
    t_timer[kind] = 0;
}

void Qx_Plumoport_Timer_Start(uint32_t ms, uint32_t kind) {
    kind = prv_kind(kind);
    TIMER_ASSERT(t_timer[kind] != 0);
    eQxStatus rc = Qx_Vos_TimerEnableRelNow(t_timer[kind], ms);
    TIMER_ASSERT(rc == kqx_ok);
}

uint64_t Qx_Plumoport_Timer_NowMs() {
    uint64_t now = 0;
    Qx_Vos_GetTimeMs64(&now);
    return now;
}

void Qx_Plumoport_Clock_Start(uint32_t granularity) {
    // Done before the granularity is looked at, so that the disable branch below has a handle to
    // work on too.
    if (t_clock_timer == 0) {
        eQxStatus rc = Qx_Vos_TimerCreate(&t_clock_timer, Qx_Plumoport_GetAppQueue(), kqx_msg_js_clock_tick);
        TIMER_ASSERT(rc == kqx_ok);
    }
    static const uint32_t kPeriods[4] = {0, kqx_Sec, kqx_Min, kqx_Hour};
    // A value above 3 would index past kPeriods, so it stops the clock as 0 does. The timer stays
    // allocated until Qx_Plumoport_Clock_Stop.
    if (granularity == 0 || granularity > 3) {
        eQxStatus rc = Qx_Vos_TimerDisable(t_clock_timer);
        TIMER_ASSERT(rc == kqx_ok);
        return;
    }
    eQxStatus rc = Qx_Vos_TimerEnableRelClock(t_clock_timer, kPeriods[granularity]);
    TIMER_ASSERT(rc == kqx_ok);
}

void Qx_Plumoport_Clock_Stop() {
    if (t_clock_timer == 0) {
        return;
    }
    eQxStatus rc = Qx_Vos_TimerDisable(t_clock_timer);
    TIMER_ASSERT(rc == kqx_ok);
    rc = Qx_Vos_TimerDelete(t_clock_timer);
    TIMER_ASSERT(rc == kqx_ok);
    t_clock_timer = 0;
}
