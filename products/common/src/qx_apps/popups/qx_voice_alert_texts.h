#pragma once
// The time and repeat texts of the assistant's alerts, shared by the alert
// list of the VoiceAssistant popup and the VAAlertError popup. The string ids
// name texts of the view's string table (the view given as context); the
// formats take the conversions of glue_strftime. Runs on the system
// application's thread.
#include <cstdint>
#include <ctime>

#include "qx_private/qx_system/qx_alarm_mgr.h"

struct PELUview;

// String ids of the texts.
constexpr int32_t QX_VA_TEXT_TIME_12H = 735056509;      // default time format, clock type 1
constexpr int32_t QX_VA_TEXT_TIME_24H = 701370492;      // default time format otherwise
constexpr int32_t QX_VA_TEXT_TIMER_FORMAT = 471635981;  // remaining time of a timer
constexpr int32_t QX_VA_TEXT_EVERY_DAY = 780952803;
constexpr int32_t QX_VA_TEXT_WEEKDAYS = 71040363;
constexpr int32_t QX_VA_TEXT_WEEKENDS = 562620792;
constexpr int32_t QX_VA_TEXT_REPEAT_DAY_FORMAT = 845103540;
constexpr int32_t QX_VA_TEXT_DATE_FORMAT = 151421083;
constexpr int32_t QX_VA_TEXT_TOMORROW = 956793478;
constexpr int32_t QX_VA_TEXT_TODAY = 353932554;
constexpr int32_t QX_VA_TEXT_SNOOZED_BEFORE = 1058448859;
constexpr int32_t QX_VA_TEXT_SNOOZED_AFTER = 410638376;
constexpr int32_t QX_VA_TEXT_NEXT_DATE_FORMAT = 24839445;

// Writes seconds (since 1970) formatted with format, or the default time
// format when format is null, in local time (local) or UTC; always
// NUL-terminated (nothing for a null buffer or size 0). The text's length.
uint32_t prv_popup_va_format_time(PELUview* view, uint32_t seconds, char* buffer, uint32_t size, const char* format,
                                  bool local);
// seconds as a calendar time in local time or UTC, normalised.
void prv_popup_va_time_to_tm(uint32_t seconds, struct tm* out, bool local);
// The current local date and time (weekday 0 Sunday).
void prv_popup_va_now_tm(struct tm* out);
// When an alert comes back: every day, weekdays, weekends, its repeat day, or
// for a one-off its date, "tomorrow" or "today" (alert and now local).
void prv_popup_va_repeat_text(PELUview* view, const struct tm* alert, const struct tm* now, uint32_t day_flags,
                              char* buffer, uint32_t size);
// The line under an alert: its snooze time while snoozed, else the repeat
// text, then the date of a repeating alert that starts after tomorrow.
void prv_popup_va_alert_when_text(PELUview* view, const tQxAlarmInfo* alarm, char* buffer, uint32_t size);
