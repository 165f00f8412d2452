/*
 * Turns raw button changes into press, single, double, long-press and release events for
 * registered interceptors, and counts them for the event log. The driver's callback merely posts
 * to the service queue; Qx_ServiceButton_HandleMsg then steps every button's state machine and
 * sets one shared timer to the nearest deadline, whose message leads back into the same handler.
 * Qx_ServiceButton_Init must run first, as it supplies the queue and the timer. The state is
 * file-wide and has no lock; of it, the driver callback reads just the queue handle.
 */
#include "qx_private/qx_service/qx_service_button.h"

#include <array>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_drivers_button_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_button.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_private/qx_service/qx_service_button";
static constexpr uint32_t kLostPostAssertType = 76;
static constexpr uint32_t kStatsEvent = 27;
static constexpr uint32_t kDurationsEvent = 14;
static constexpr uint32_t kDurationsSubtype = 47;
// Button 1 keeps the long-press durations.
static constexpr uint32_t kTimedButton = 1;
// The largest value, so any real deadline is smaller and replaces it in prv_wake_in.
static constexpr uint32_t kNoWake = 0xFFFFFFFFu;

namespace {

// A press goes from idle through debouncing to held, then back to idle on release or on to
// long-reported. Idle also covers the wait for a second click, which click_pending marks.
enum eButtonState : uint32_t { kIdle = 0, kDebouncing = 1, kHeld = 2, kLongReported = 3 };

struct tButton {
    // Set when a first short press ends; cleared by a second press, by the end of the double-click
    // window or by a long press.
    uint8_t click_pending;
    // Start of the current wait: of the debounce, of the hold, or of the double-click window,
    // depending on the state.
    uint32_t t_mark;
    uint32_t t_release;
    uint32_t state;
};

tQxVosMsgQueueHandle s_queue = 0;
tQxVosTimerHandle s_timer = 0;
std::array<tButton, QX_BUTTON_SERVICE_BUTTONS> s_buttons = {};
std::array<tQxButtonInterceptor, QX_BUTTON_INTERCEPTORS> s_interceptors = {};
uint16_t s_double_click_ms = QX_BUTTON_DOUBLE_CLICK_MS;
tQxButtonStats s_stats = {};
// Holds a time only once s_long_recorded is set, as 0 is itself a possible tick value.
uint32_t s_last_long_ms = 0;
bool s_long_recorded = false;

void prv_call_interceptors(uint32_t index, uint32_t bit) {
    for (tQxButtonInterceptor interceptor : s_interceptors) {
        if (interceptor != nullptr) {
            // Button number and event travel in one word, so the event bits must lie above the
            // button indexes. Each interceptor has to return kqx_ok or the check fails.
            QX_CHECK_AT(interceptor(index | bit) == kqx_ok, kQxSource, __LINE__);
        }
    }
}

// Button 1's time from its last long press to a 64-only report.
void prv_record_duration(uint32_t index, uint32_t now) {
    if (index != kTimedButton || !s_long_recorded) {
        return;
    }
    // The signed cast makes a difference of 2^31 ms or more negative, and the next test drops it.
    const int32_t elapsed = static_cast<int32_t>(Qx_Vos_TimeSub(now, s_last_long_ms));
    const uint32_t capacity = QX_BUTTON_DURATION_ROWS * QX_BUTTON_DURATION_COLUMNS;
    if (elapsed < 0 || s_stats.duration_count >= capacity) {
        return;
    }
    const uint32_t n = s_stats.duration_count++;
    // The table fills row by row: entry 0 is the first column of row 0, and entry
    // QX_BUTTON_DURATION_COLUMNS opens row 1. Times are capped to fit 16 bits, so 70000 ms is
    // stored as 65535.
    s_stats.durations[n / QX_BUTTON_DURATION_COLUMNS][n % QX_BUTTON_DURATION_COLUMNS] =
        static_cast<uint16_t>(elapsed > 65535 ? 65535 : elapsed);
}

// One report: the first bit, then (for two-bit reports) the release to both.
void prv_report(uint32_t index, uint32_t first, bool then_release, uint32_t now) {
    prv_call_interceptors(index, first);
    if (then_release) {
        prv_call_interceptors(index, kqx_button_event_release);
    }
    // Counting follows the first event alone, so the release that completes a single or double
    // press is not counted again.
    if (first == kqx_button_event_long_press) {
        ++s_stats.long_press[index];
        if (index == kTimedButton) {
            s_last_long_ms = now;
            s_long_recorded = true;
        }
    } else if (first == kqx_button_event_single) {
        ++s_stats.single[index];
    } else if (first == kqx_button_event_double) {
        ++s_stats.double_press[index];
    } else if (first == kqx_button_event_release && !then_release) {
        // Reached by the release after a long press, and also by a single press in mode 1, which
        // is reported as a bare release.
        prv_record_duration(index, now);
    }
}

uint32_t prv_mode() {
    // Stays 0, the mode with separate single and double events, if the call writes nothing. The
    // mode is read anew at each report, so a change applies from the next one.
    uint32_t mode = 0;
    Qxpub_Button_GetDoublePressMode(&mode);
    return mode;
}

void prv_report_single(uint32_t index, uint32_t now) {
    // In mode 1 a single press appears as a release alone and raises no press counter, while a
    // double press is reported and counted as a single.
    if (prv_mode() == 1) {
        prv_report(index, kqx_button_event_release, false, now);
    } else {
        prv_report(index, kqx_button_event_single, true, now);
    }
}

void prv_report_double(uint32_t index, uint32_t now) {
    prv_report(index, prv_mode() == 1 ? kqx_button_event_single : kqx_button_event_double, true, now);
}

void prv_wake_in(uint32_t* wake, uint32_t ms) {
    // Keeps the smallest request, because one timer serves all buttons.
    if (ms < *wake) {
        *wake = ms;
    }
}

// A short press ended: the first waits for a second, the second is a double.
void prv_complete(uint32_t index, tButton* button, uint32_t now, uint32_t* wake) {
    button->state = kIdle;
    button->t_release = now;
    if (button->click_pending == 0) {
        // The window for a second click runs from the end of this press, not from its start.
        button->t_mark = now;
        button->click_pending = 1;
        prv_wake_in(wake, s_double_click_ms);
    } else {
        // The double is reported when the second press ends, since until then it could still
        // become a long press.
        prv_report_double(index, now);
        button->click_pending = 0;
    }
}

void prv_step(uint32_t index, uint32_t now, uint32_t* wake) {
    tButton* button = &s_buttons[index];
    const uint32_t elapsed = Qx_Vos_TimeSub(now, button->t_mark);
    // The level is read from the driver at every step, so a lost or late message does not leave a
    // wrong idea of the button.
    const bool up = Qx_ButtonDriver_IsReleased(index) != 0;
    switch (button->state) {
        case kHeld:
            if (up) {
                prv_complete(index, button, now, wake);
            } else if (elapsed < QX_BUTTON_LONG_PRESS_MS) {
                // Only the remaining time is asked for: after 300 ms of holding, the wake comes in
                // the limit less 300.
                prv_wake_in(wake, QX_BUTTON_LONG_PRESS_MS - elapsed);
            } else {
                button->state = kLongReported;
                // A first click still waiting is dropped without a report when the second press
                // turns into a long one.
                button->click_pending = 0;
                button->t_mark = now;
                prv_report(index, kqx_button_event_long_press, false, now);
                prv_wake_in(wake, QX_BUTTON_LONG_PRESS_MS);
            }
            break;
        case kDebouncing:
            if (up) {
                // A bounce: nothing to report.
                button->state = kIdle;
                button->t_release = now;
                // The driver is re-armed so that the next real press is signalled again.
                Qx_ButtonDriver_RearmButton(index);
            } else if (elapsed < QX_BUTTON_DEBOUNCE_MS) {
                prv_wake_in(wake, QX_BUTTON_DEBOUNCE_MS - elapsed);
            } else {
                button->state = kHeld;
                // The second press of a double sends no press event; interceptors hear of it when
                // it ends or becomes long.
                if (button->click_pending == 0) {
                    prv_call_interceptors(index, kqx_button_event_press);
                }
                // The long-press time counts from here, so the debounce time is not part of it.
                button->t_mark = now;
                Qx_ButtonDriver_RearmButton(index);
                // Asked again after the re-arm: a release that fell between the reading at the top
                // and the re-arm is completed here at once.
                if (Qx_ButtonDriver_IsReleased(index) != 0) {
                    prv_complete(index, button, now, wake);
                } else {
                    prv_wake_in(wake, QX_BUTTON_LONG_PRESS_MS);
                }
            }
            break;
        case kIdle:
            if (button->click_pending != 0) {
                if (elapsed < s_double_click_ms) {
                    // No second click yet: wait out the rest of the window. Once it has passed,
                    // the pending click is reported as a single.
                    prv_wake_in(wake, s_double_click_ms - elapsed);
                } else {
                    prv_report_single(index, now);
                    button->click_pending = 0;
                }
            }
            break;
        case kLongReported:
            if (up) {
                button->state = kIdle;
                button->t_release = now;
                // The bare release ends a long press, and for button 1 it stores how long the hold
                // went on after the report.
                prv_report(index, kqx_button_event_release, false, now);
            }
            break;
        default: QX_FATAL_AT(kQxSource, __LINE__);
    }
}

}  // namespace

// The queue is stored and the timer created before the driver starts, because a driver callback
// posts to that queue. Interceptors, counters and the double-click time are not reset here.
eQxStatus Qx_ServiceButton_Init(uint32_t process_id, tQxVosMsgQueueHandle service_queue) {
    (void)process_id;
    s_queue = service_queue;
    QX_CHECK_AT(Qx_Vos_TimerCreate(&s_timer, service_queue, QX_BUTTON_TIMER_SUBTYPE) == kqx_ok, kQxSource, __LINE__);
    Qx_ButtonDriver_Init();
    for (uint32_t i = 0; i < QX_BUTTON_SERVICE_BUTTONS; ++i) {
        if (Qx_ButtonDriver_IsValidButton(i)) {
            s_buttons[i] = {};
            Qx_ButtonDriver_RegisterCallback(nullptr, Qx_ServiceButton_OnDriverChange);
        }
    }
    return kqx_ok;
}

void Qx_ServiceButton_ResetForTest() {
    // The timer has to be deleted while its handle is still known, so this precedes the clearing.
    if (s_timer != 0) {
        Qx_Vos_TimerDelete(s_timer);
    }
    s_queue = 0;
    s_timer = 0;
    s_buttons = {};
    s_interceptors = {};
    s_double_click_ms = QX_BUTTON_DOUBLE_CLICK_MS;
    s_stats = {};
    s_last_long_ms = 0;
    s_long_recorded = false;
}

eQxStatus Qx_ServiceButton_OnDriverChange(uint32_t index, uint8_t pressed) {
    (void)pressed;  // the state machine asks the driver
    QX_CHECK_AT(index < QX_BUTTON_SERVICE_BUTTONS, kQxSource, __LINE__);
    // The index travels as the message's subtype, and all further work is left to the code that
    // serves the queue.
    const eQxStatus rc =
        Qx_Vos_MsgQueueSend(s_queue, kqx_msg_button, static_cast<uint16_t>(index), Qx_Vos_GetTicksMs(), nullptr, 0);
    if (rc != kqx_ok) {
        // A failed post is logged and the driver still gets kqx_ok.
        ASSERT_Log_LowPriority(kLostPostAssertType, reinterpret_cast<uintptr_t>(&Qx_ServiceButton_OnDriverChange));
    }
    return kqx_ok;
}

eQxStatus Qx_ServiceButton_HandleMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) {
    // One reading of the clock serves the whole pass, so every button is measured against the same
    // moment. The message's own time is not used.
    const uint32_t now = Qx_Vos_GetTicksMs();
    uint32_t wake = kNoWake;
    if (type == kqx_msg_button) {
        QX_CHECK_AT(subtype < QX_BUTTON_SERVICE_BUTTONS, kQxSource, __LINE__);
        tButton* button = &s_buttons[subtype];
        // Only an idle button starts a debounce. In any other state the change re-arms the driver,
        // and the step below reads the new level.
        if (button->state == kIdle) {
            button->state = kDebouncing;
            button->t_mark = now;
            prv_wake_in(&wake, QX_BUTTON_DEBOUNCE_MS);
        } else {
            Qx_ButtonDriver_RearmButton(subtype);
        }
    }
    // The timer's message does not say which button is due, so all are stepped. A button just set
    // to debouncing is stepped too, with an elapsed time of 0.
    for (uint32_t i = 0; i < QX_BUTTON_SERVICE_BUTTONS; ++i) {
        prv_step(i, now, &wake);
    }
    if (wake == kNoWake) {
        // Nothing is waiting, so an earlier deadline must not fire.
        QX_CHECK_AT(Qx_Vos_TimerDisable(s_timer) == kqx_ok, kQxSource, __LINE__);
    } else {
        QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_timer, wake) == kqx_ok, kQxSource, __LINE__);
    }
    return kqx_ok;
}

eQxStatus Qx_ServiceButton_RegisterInterceptor(tQxButtonInterceptor callback) {
    // The first free slot is taken. A callback registered twice holds two slots and is called
    // twice per event; a full table gives kqx_error.
    for (tQxButtonInterceptor& slot : s_interceptors) {
        if (slot == nullptr) {
            slot = callback;
            return kqx_ok;
        }
    }
    return kqx_error;
}

// The new time also governs a window that is already open, since it is compared at each step, but
// a running timer is not changed.
void Qx_ServiceButton_SetDoubleClickTime(uint16_t ms) { s_double_click_ms = ms; }

uint16_t Qx_ServiceButton_GetDoubleClickTime() { return s_double_click_ms; }

void Qx_ServiceButton_Resume() {
    for (uint32_t i = 0; i < QX_BUTTON_SERVICE_BUTTONS; ++i) {
        // A debouncing button is re-armed by its own step later, so here it just needs a running
        // timer to reach that step.
        if (s_buttons[i].state != kDebouncing) {
            Qx_ButtonDriver_RearmButton(i);
        } else if (!Qx_Vos_TimerIsEnabled(s_timer)) {
            QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_timer, QX_BUTTON_DEBOUNCE_MS) == kqx_ok, kQxSource, __LINE__);
        }
    }
}

void Qx_ServiceButton_FlushStats() {
    for (uint32_t i = 0; i < QX_BUTTON_SERVICE_BUTTONS; ++i) {
        // The order in the record is single, long, double, in six bytes per button, and the
        // counters start again from zero once recorded.
        const uint16_t counters[3] = {s_stats.single[i], s_stats.long_press[i], s_stats.double_press[i]};
        Qxsys_EventLog_Record(nullptr, kStatsEvent, i, counters, sizeof(counters));
        s_stats.single[i] = s_stats.long_press[i] = s_stats.double_press[i] = 0;
    }
    // Rounds up so that a partly filled row is written too: one entry more than a full row gives
    // two rows, and no entries give none.
    const uint32_t rows = (s_stats.duration_count + QX_BUTTON_DURATION_COLUMNS - 1) / QX_BUTTON_DURATION_COLUMNS;
    for (uint32_t row = 0; row < rows; ++row) {
        Qxsys_EventLog_Record(nullptr, kDurationsEvent, kDurationsSubtype, s_stats.durations[row],
                              sizeof(s_stats.durations[row]));
    }
    // Rows are recorded whole, so clearing them keeps old durations out of the unused end of a
    // later, shorter row.
    memset(s_stats.durations, 0, sizeof(s_stats.durations));
    s_stats.duration_count = 0;
}

// Returns a copy, which later events and a flush leave unchanged.
tQxButtonStats Qx_ServiceButton_GetStats() { return s_stats; }

eQxStatus Qx_ServiceButton_SetEcgSensitivity() { return kqx_not_available; }
eQxStatus Qx_ServiceButton_UpdateSensitivity() { return kqx_not_available; }
eQxStatus Qx_ServiceButton_Hook3() { return kqx_not_available; }
eQxStatus Qx_ServiceButton_Hook4() { return kqx_not_available; }
