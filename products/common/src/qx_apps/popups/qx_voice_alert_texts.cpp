/*
 * Writes an alarm's time, day and date wording into buffers the caller supplies. Seconds become a
 * calendar record, which is compared with the current local time, and the outcome picks either a
 * fixed string or a format for the strftime step. prv_popup_va_alert_when_text drives that chain
 * for a whole alarm, and the other prv_popup_va functions are its steps. Nothing is kept between
 * calls, and a null or zero-sized buffer is left untouched.
 */
#include "products/common/src/qx_apps/popups/qx_voice_alert_texts.h"

#include <cstring>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "source/pelu/libpelu/pelulib/pelu_time.h"
#include "source/pelu/libpelu/pelulib/strlcat.h"
#include "source/pelu/libpelu/svgml/svgml.h"

namespace {

constexpr uint32_t kRepeatBit = 0x80;
constexpr uint32_t kDayBits = 0x7F;
// Seven day bits plus the repeat bit, so 0x7F, all days without repeat, does not count as every
// day.
constexpr uint32_t kEveryDay = 0xFF;
constexpr uint32_t kWeekdays = 0x9F;  // Monday to Friday and the repeat bit
constexpr uint32_t kWeekends = 0xE0;  // Saturday, Sunday and the repeat bit
constexpr uint32_t kDaySeconds = 86400;

// The view's own glue context wins; a null view, or one without glue, falls back to the popup
// manager's.
PELUglueContext* prv_glue(PELUview* view) {
    if (view != nullptr && view->glue != nullptr) {
        return view->glue;
    }
    return static_cast<PELUglueContext*>(Qxgui_PopupMgr_GetGlueContext());
}

// Local seconds of a calendar time (mktime on a copy).
time_t prv_seconds(const struct tm* t) {
    // mktime normalises the record it is given, so the caller's const one is copied; -1 lets it
    // work out daylight saving itself.
    struct tm copy = *t;
    copy.tm_isdst = -1;
    return mktime(&copy);
}

// Copies text cut to size - cut bytes (at least the NUL fits).
void prv_copy(char* buffer, uint32_t size, const char* text, uint32_t cut) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // The room includes the NUL, so cut must be at least 1: with size 64, cut 1 gives room 64 and
    // cut 2 gives 63, while cut 0 would give 65.
    uint32_t room = size > cut ? size - cut + 1 : 1;
    (void)pelu_strlcpy(buffer, text != nullptr ? text : "", room);
}

uint32_t prv_format_tm(PELUview* view, const struct tm* t, const char* format, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    buffer[0] = '\0';
    size_t n = glue_strftime(prv_glue(view), buffer, size, format, t);
    // A returned length of size or more would put the NUL outside the buffer, so it then goes in
    // the last byte.
    buffer[n < size ? n : size - 1] = '\0';
    return static_cast<uint32_t>(std::strlen(buffer));
}

}  // namespace

void prv_popup_va_time_to_tm(uint32_t seconds, struct tm* out, bool local) {
    if (out == nullptr) {
        return;
    }
    std::memset(out, 0, sizeof(*out));
    if (local) {
        time_t t = static_cast<time_t>(seconds);
        (void)vimo_localtime_r(&t, out);
        // The record carries no daylight flag: let mktime find it, or a summer
        // time would come out an hour late.
        out->tm_isdst = -1;
        (void)mktime(out);
    } else {
        int64_t s = seconds;
        (void)pelu_gmtime_r(&s, out);
    }
}

void prv_popup_va_now_tm(struct tm* out) {
    if (out == nullptr) {
        return;
    }
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::memset(out, 0, sizeof(*out));
    (void)Qx_Vos_GetLocalDateTime(&year, &month, &day, &hour, &minute, &second);
    // Calendar records count years from 1900 and months from 0: 5 March 2024 is stored as 124, 2,
    // 5.
    out->tm_year = year - 1900;
    out->tm_mon = month - 1;
    out->tm_mday = day;
    out->tm_hour = hour;
    out->tm_min = minute;
    out->tm_sec = second;
    out->tm_isdst = -1;
    // Monday first from the platform; the calendar record counts from Sunday.
    out->tm_wday = (Qx_Vos_DayOfWeek(year, month, day) + 1) % 7;
}

uint32_t prv_popup_va_format_time(PELUview* view, uint32_t seconds, char* buffer, uint32_t size, const char* format,
                                  bool local) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (format == nullptr) {
        uint32_t clock = 0;
        // The 12-hour format needs a successful read of clock type 1; a failed read gives the
        // 24-hour one.
        bool twelve = Qxpub_UserConfig_ClockTypeGet(&clock, sizeof(clock), nullptr) == kqx_ok && clock == 1;
        format = QxPopup_String(view, twelve ? QX_VA_TEXT_TIME_12H : QX_VA_TEXT_TIME_24H);
    }
    struct tm t {};
    prv_popup_va_time_to_tm(seconds, &t, local);
    return prv_format_tm(view, &t, format, buffer, size);
}

void prv_popup_va_repeat_text(PELUview* view, const struct tm* alert, const struct tm* now, uint32_t day_flags,
                              char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0 || alert == nullptr || now == nullptr) {
        return;
    }
    day_flags &= 0xFF;
    // Tested first because 0xFF also contains the weekday and weekend masks and would match them
    // below.
    if (day_flags == kEveryDay) {
        prv_copy(buffer, size, QxPopup_String(view, QX_VA_TEXT_EVERY_DAY), 1);
        return;
    }
    if ((day_flags & kWeekdays) == kWeekdays) {
        prv_copy(buffer, size, QxPopup_String(view, QX_VA_TEXT_WEEKDAYS), 1);
        return;
    }
    if ((day_flags & kWeekends) == kWeekends) {
        prv_copy(buffer, size, QxPopup_String(view, QX_VA_TEXT_WEEKENDS), 1);
        return;
    }
    // Other repeating sets, such as 0x85, are worded from the alert's own calendar record. Without
    // the repeat bit, or with no day set, the alert is treated as a single date below.
    if ((day_flags & kRepeatBit) != 0 && (day_flags & kDayBits) != 0) {
        (void)prv_format_tm(view, alert, QxPopup_String(view, QX_VA_TEXT_REPEAT_DAY_FORMAT), buffer, size);
        return;
    }
    struct tm start = *now;
    start.tm_hour = 0;
    start.tm_min = 0;
    start.tm_sec = 0;
    struct tm end = *now;
    end.tm_hour = 23;
    end.tm_min = 59;
    end.tm_sec = 59;
    time_t at = prv_seconds(alert);
    time_t today_start = prv_seconds(&start);
    time_t today_end = prv_seconds(&end);
    // today_end is 23:59:59, so an alert one second later is tomorrow, and one 86401 seconds later
    // gets the date format. Alerts before today's midnight get the date too.
    if (at < today_start || at > today_end + static_cast<time_t>(kDaySeconds)) {
        (void)prv_format_tm(view, alert, QxPopup_String(view, QX_VA_TEXT_DATE_FORMAT), buffer, size);
    } else if (at > today_end) {
        prv_copy(buffer, size, QxPopup_String(view, QX_VA_TEXT_TOMORROW), 2);
    } else {
        prv_copy(buffer, size, QxPopup_String(view, QX_VA_TEXT_TODAY), 2);
    }
}

void prv_popup_va_alert_when_text(PELUview* view, const tQxAlarmInfo* alarm, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // Emptied first so that a null alarm yields an empty text.
    buffer[0] = '\0';
    if (alarm == nullptr) {
        return;
    }
    if (alarm->snz_count != 0) {
        char time_text[64] = "";
        (void)prv_popup_va_format_time(view, alarm->unix_time, time_text, sizeof(time_text), nullptr, true);
        (void)pelu_strlcpy(buffer, QxPopup_String(view, QX_VA_TEXT_SNOOZED_BEFORE), size);
        (void)pelu_strlcat(buffer, time_text, size);
        (void)pelu_strlcat(buffer, QxPopup_String(view, QX_VA_TEXT_SNOOZED_AFTER), size);
    } else {
        struct tm at {};
        struct tm now {};
        prv_popup_va_time_to_tm(alarm->unix_time, &at, true);
        prv_popup_va_now_tm(&now);
        prv_popup_va_repeat_text(view, &at, &now, alarm->day_flags, buffer, size);
    }
    uint32_t rtc = Qx_Vos_GetRtcSeconds(nullptr);
    // The integer division drops the part day, giving the next multiple of 86400 above rtc: 100000
    // gives 172800, and 172800 itself gives 259200.
    uint32_t next_midnight = rtc / kDaySeconds * kDaySeconds + kDaySeconds;
    bool repeats = (alarm->day_flags & kRepeatBit) != 0 && (alarm->day_flags & kDayBits) != 0;
    // Repeat wording alone does not say when the alarm next rings, so a date is appended if that
    // lies past the boundary. This also applies after the snoozed wording.
    if (alarm->creation_ts != 0 && repeats && alarm->unix_time > next_midnight) {
        char date[64] = "";
        (void)prv_popup_va_format_time(view, alarm->unix_time, date, sizeof(date),
                                       QxPopup_String(view, QX_VA_TEXT_NEXT_DATE_FORMAT), true);
        (void)pelu_strlcat(buffer, date, size);
    }
    buffer[size - 1] = '\0';
}
