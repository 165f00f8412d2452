// The value widget types and their formatters.
#include "products/common/src/qx_apps/widgets/qx_value_types.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_public_api/qxpub_activity.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_units.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

// Turns stored numbers such as calories, distance, elapsed time and pace into localised text for
// value widgets. An event handler receives a widget event and, for most types, hands it with a
// formatter to the shared container handler; elapsed time and the pace mode change are worked out
// here instead. A formatter reads the widget's value and mode attributes, builds the text in a
// local buffer, picks a row of unit label ids and passes both to the shared text update. The mode
// is packed differently per type: as decimal digits, as bits, or as a plain index. A formatter
// returns an error for an element that is not a widget, and leaves the texts as they are while the
// value is unset.
constexpr int32_t k_undef32 = PELU_REF_UNDEFINED;
constexpr uint32_t k_brief_type = 1;
constexpr uint32_t k_text_size = 32;
constexpr uint32_t k_int_text = 16;  // 15 characters and the end
constexpr uint32_t k_large_block = 1u << 17;
constexpr uint32_t k_medium_block = 1u << 16;

// ---- unit rows ----
constexpr uint32_t k_calories_ids[] = {kqx_str_calories, kqx_str_calories + 1, kqx_str_calories + 2};
constexpr uint32_t k_calories_short_ids[] = {kqx_str_calories_short, kqx_str_calories_short + 1,
                                             kqx_str_calories_short + 2};
// The first list of a row holds the full label and the second the short one. Row 1 repeats the
// full ids in both places, so the short wording can never appear.
const tQxUnitRow k_calories_rows[] = {
    {{k_calories_ids, 3}, {k_calories_short_ids, 3}},
    {{k_calories_ids, 3}, {k_calories_ids, 3}},
};

// Builds an array named after the string id with _ids added. It relies on the three string ids
// being consecutive, so renumbering or inserting strings between them would show wrong labels.
#define QX_THREE(name) constexpr uint32_t name##_ids[] = {name, name + 1, name + 2}
QX_THREE(kqx_str_miles);
QX_THREE(kqx_str_miles_short);
QX_THREE(kqx_str_kilometres);
QX_THREE(kqx_str_kilometres_short);
QX_THREE(kqx_str_metres);
QX_THREE(kqx_str_yards);
QX_THREE(kqx_str_feet);
QX_THREE(kqx_str_elevation_metres);
QX_THREE(kqx_str_length);
QX_THREE(kqx_str_steps);
QX_THREE(kqx_str_steps_short);
#undef QX_THREE

const tQxUnitRow k_distance_rows[] = {
    {{kqx_str_miles_ids, 3}, {kqx_str_miles_short_ids, 3}},
    {{kqx_str_kilometres_ids, 3}, {kqx_str_kilometres_short_ids, 3}},
    {{kqx_str_miles_ids, 3}, {kqx_str_miles_ids, 3}},
    {{kqx_str_kilometres_ids, 3}, {kqx_str_kilometres_ids, 3}},
    {{kqx_str_metres_ids, 3}, {kqx_str_metres_ids, 3}},
    {{kqx_str_yards_ids, 3}, {kqx_str_yards_ids, 3}},
};
// Feet come first and metres second, because the floors formatter uses 1 as the index for a
// kilometre user.
const tQxUnitRow k_floors_rows[] = {
    {{kqx_str_feet_ids, 3}, {kqx_str_feet_ids, 3}},
    {{kqx_str_elevation_metres_ids, 3}, {kqx_str_elevation_metres_ids, 3}},
};
const tQxUnitRow k_length_row = {{kqx_str_length_ids, 3}, {kqx_str_length_ids, 3}};
const tQxUnitRow k_steps_row = {{kqx_str_steps_ids, 3}, {kqx_str_steps_short_ids, 3}};

constexpr uint32_t k_elapsed_ids[] = {kqx_str_elapsed};
// An empty second list means that there is no short form of this label.
const tQxUnitRow k_elapsed_row = {{k_elapsed_ids, 1}, {nullptr, 0}};

constexpr uint32_t k_bpm_ids[] = {kqx_str_bpm};
constexpr uint32_t k_bpm_resting_ids[] = {kqx_str_bpm_resting};
constexpr uint32_t k_bpm_average_ids[] = {kqx_str_bpm_average};
// Indexed directly by the widget's mode, so the order is plain, resting, average.
const tQxUnitRow k_heartrate_rows[] = {
    {{k_bpm_ids, 1}, {k_bpm_ids, 1}},
    {{k_bpm_resting_ids, 1}, {k_bpm_resting_ids, 1}},
    {{k_bpm_average_ids, 1}, {k_bpm_average_ids, 1}},
};

constexpr uint32_t k_pace_mile_ids[] = {kqx_str_pace_mile};
constexpr uint32_t k_pace_km_ids[] = {kqx_str_pace_km};
constexpr uint32_t k_pace_km_short_ids[] = {kqx_str_pace_km_short};
// Indexed by whether the ones digit of the mode is 1. The mile row has no short label, the
// kilometre row has one.
const tQxUnitRow k_pace_rows[] = {
    {{k_pace_mile_ids, 1}, {nullptr, 0}},
    {{k_pace_km_ids, 1}, {k_pace_km_short_ids, 1}},
};

constexpr uint32_t k_mph_ids[] = {kqx_str_mph};
constexpr uint32_t k_kph_ids[] = {kqx_str_kph};
constexpr uint32_t k_mph_average_ids[] = {kqx_str_mph_average};
constexpr uint32_t k_kph_average_ids[] = {kqx_str_kph_average};
// The index is built from two parts: 1 is added for kilometres and 2 for the average wording. New
// rows must keep this pairing.
const tQxUnitRow k_speed_rows[] = {
    {{k_mph_ids, 1}, {k_mph_ids, 1}},
    {{k_kph_ids, 1}, {k_kph_ids, 1}},
    {{k_mph_average_ids, 1}, {k_mph_average_ids, 1}},
    {{k_kph_average_ids, 1}, {k_kph_average_ids, 1}},
};

// ---- helpers ----
bool prv_element_ok(PELUview* view, int32_t element) {
    if (Qx_Widget_IsWidgetElement(view, element)) return true;
    glueReportError(PELU_ERR_INVALID, "ValueUpdateCallback", __LINE__);
    return false;
}

// Gives the undefined value when no mode was set, so a caller must test for that or go through
// prv_digit before using the number.
int32_t prv_mode(PELUview* view, int32_t element) { return QxValue_Get(view, element, kpelu_attr_mode); }

// Reads one decimal digit of a packed mode; place is 1, 10, 100 or 1000. For mode 126, place 10
// gives 126 / 10 = 12 and 12 % 10 = 2. The sign is dropped, and an unset mode reads as 0 in each
// place.
int32_t prv_digit(int32_t mode, int32_t place) {
    if (mode == k_undef32) return 0;
    int32_t m = mode < 0 ? -mode : mode;
    return (m / place) % 10;
}

void prv_int_text(char* out, uint32_t size, int32_t value) {
    // A result of 0 from the formatter counts as failure, and the text is then made empty so that
    // no uninitialised buffer reaches the screen.
    if (Qxapps_Lib_LocaleFormatInt(out, size, value, kqx_locale_digits_alternate_but_leading_one) == 0) out[0] = '\0';
}

// Shared body of the formatters that show a bare whole number. The size argument limits the text
// and must not exceed k_text_size, the size of the local buffer. A null row means no unit label.
int32_t prv_plain_int(PELUview* view, int32_t element, int64_t time, const tQxUnitRow* row, uint32_t size) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    if (value == k_undef32) return 0;
    char text[k_text_size];
    prv_int_text(text, size, value);
    ValueWidget_UpdateTexts(view, element, time, row, nullptr, nullptr, text, nullptr, nullptr);
    return 0;
}

uint32_t prv_separator(bool time_separator, char* out, uint32_t size) {
    uint32_t n =
        time_separator ? Qxapps_Lib_LocaleGetTimeSeparator(out, size) : Qxapps_Lib_LocaleGetDecimalSeparator(out, size);
    // The returned length may be as large as the buffer or larger, so it is cut to leave room for
    // the terminator. The size must be at least 1.
    if (n >= size) n = size - 1;
    out[n] = '\0';
    return n;
}

// ---- elapsed time ----
struct tPrvElapsed {
    char main[k_text_size];
    char small[k_text_size];
    const char* layout;
    bool has_small;
};

// Takes milliseconds. Mode bit 1 shows tenths, bit 2 keeps minutes in front even below one minute,
// and bit 4 moves the switch to hours from 60 to 100 minutes. For 3725400 with mode 0 the main
// text is 1:02, the small text :05 and the layout layout-h; with mode 4 it is 62:05 in layout-m.
void prv_elapsed_texts(int32_t value, int32_t mode, tPrvElapsed* out) {
    // Widened to 64 bits before the sign is removed, since the smallest 32-bit value has no
    // positive counterpart in 32 bits.
    int64_t v = value;
    const char* sign = v < 0 ? "-" : "";
    int64_t t = v < 0 ? -v : v;
    bool tenths_shown = (mode & 1) != 0;
    // Hundredths that round to 100 carry into the seconds; without tenths on show
    // the seconds are whole and are not rounded.
    if (tenths_shown && t % 1000 >= 995) t += 1000 - t % 1000;
    int64_t hours = t / 3600000;
    int64_t minutes = (t / 60000) % 60;
    int64_t seconds = (t / 1000) % 60;
    int64_t tenths = (t % 1000) / 100;
    int64_t limit = (mode & 4) != 0 ? 6000000 : 3600000;
    bool minutes_first = (mode & 2) != 0;
    char tsep[8], dsep[8];
    prv_separator(true, tsep, sizeof tsep);
    prv_separator(false, dsep, sizeof dsep);
    out->has_small = false;
    out->small[0] = '\0';
    // Below one minute only the seconds are shown. With minutes first this branch is passed over,
    // so five seconds read 0:05 in the minutes layout.
    if (!minutes_first && t <= 59999) {
        std::snprintf(out->main, sizeof out->main, "%s%d", sign, static_cast<int>(t / 1000));
        if (tenths_shown) {
            std::snprintf(out->small, sizeof out->small, "%s%01d", dsep, static_cast<int>(tenths));
            out->has_small = true;
        }
        out->layout = "layout-s";
    } else if (t < limit) {
        // The hours are folded into the minutes, which matters only with the 100 minute limit: 1
        // hour 2 minutes is written as 62.
        std::snprintf(out->main, sizeof out->main, "%s%d%s%02d", sign, static_cast<int>(hours * 60 + minutes), tsep,
                      static_cast<int>(seconds));
        if (tenths_shown) {
            std::snprintf(out->small, sizeof out->small, "%s%01d", dsep, static_cast<int>(tenths));
            out->has_small = true;
        }
        out->layout = "layout-m";
    } else if (t >= 86400000) {
        // A time of a whole day or more is not displayed; a plain 0 without sign takes its place.
        std::snprintf(out->main, sizeof out->main, "0");
        out->layout = minutes_first ? "layout-m" : "layout-s";
    } else {
        std::snprintf(out->main, sizeof out->main, "%s%d%s%02d", sign, static_cast<int>(hours), tsep,
                      static_cast<int>(minutes));
        std::snprintf(out->small, sizeof out->small, "%s%02d", tsep, static_cast<int>(seconds));
        out->has_small = true;
        // 35999999 is the last millisecond before ten hours, so the wider layout is asked for only
        // when the hours need two digits.
        out->layout = t <= 35999999 ? "layout-h" : "layout-hh";
    }
    // The digits are swapped in place once the texts are complete, because snprintf writes ASCII
    // digits only.
    Qxapps_Lib_LocaleToAltDigits(out->main, sizeof out->main, kqx_locale_digits_alternate);
    Qxapps_Lib_LocaleToAltDigits(out->small, sizeof out->small, kqx_locale_digits_alternate);
}

// An svg or use element with the id, not inside another svg or use element.
int32_t prv_layout(PELUview* view, int32_t element, const char* id) {
    // The subtree size added to the element's own index gives the first index behind its
    // descendants. The walk must stop there or it would find layouts of a neighbouring widget.
    int32_t end = element + static_cast<int32_t>(pelu_elem_subtree(view, element));
    for (int32_t e = pelu_elem_next(view, element); pelu_elem_valid(view, e) && e < end;) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (Qx_Widget_IsWidgetElement(view, e)) {
            if (std::strcmp(pelu_elem_id_text(view, e), id) == 0) return e;
            // A widget element with another id is jumped over with its whole content, which is
            // what keeps nested matches out.
            e = pelu_elem_skip(view, e);
            continue;
        }
        e = pelu_elem_next(view, e);
    }
    return PELU_REF_UNDEFINED;
}

// Formats the stored value in one of two ways. Without a large or medium block bit in the mode, it
// looks for a layout element by name and fills its text and tenths children; with such a bit, the
// shared value block gets the texts. The event handler sets these bits, so they must be up to date
// before this runs.
int32_t prv_elapsed_format(PELUview* view, int32_t element, int64_t time) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    if (value == k_undef32) return 0;
    int32_t mode = prv_mode(view, element);
    if (mode == k_undef32) mode = 0;
    tPrvElapsed texts;
    prv_elapsed_texts(value, mode, &texts);
    auto bits = static_cast<uint32_t>(mode);
    if ((bits & (k_large_block | k_medium_block)) == 0) {
        int32_t layout = prv_layout(view, element, texts.layout);
        // A widget need not have a layout for two-digit hours; the one-digit layout is then used.
        if (layout == PELU_REF_UNDEFINED && std::strcmp(texts.layout, "layout-hh") == 0) {
            layout = prv_layout(view, element, "layout-h");
        }
        // Without a matching layout the text elements are searched below the widget itself.
        int32_t below = element;
        if (layout != PELU_REF_UNDEFINED) {
            if (pelu_elem_type(view, layout) != 0) {
                // The layout element is told that it was chosen, through a set-value event
                // carrying 1, before its texts are written. An element of type 0 gets no event.
                call_event_handler(view, element, layout, time, kpelu_ev_setvalue, 0, 0, 1);
            }
            below = layout;
        }
        QxValue_SetText(view, element, QxValue_FindById(view, below, "text"), time, texts.main);
        if (texts.has_small) {
            QxValue_SetText(view, element, QxValue_FindById(view, below, "tenths"), time, texts.small);
        }
        return 0;
    }
    bool large = (bits & k_large_block) != 0;
    // The elapsed label goes only with a large block, and mode bit 8 turns it off. A medium block
    // gets no label.
    const tQxUnitRow* row = large && (bits & 8u) == 0 ? &k_elapsed_row : nullptr;
    ValueWidget_UpdateTexts(view, element, time, row, nullptr, nullptr, texts.main, nullptr,
                            texts.has_small ? texts.small : nullptr);
    return 0;
}

// ---- pace ----
void prv_pace_steps(tQxutilPace* p, uint32_t step) {
    if (step < 2 || step > 60) return;
    uint32_t s = p->seconds + step / 2;
    s -= s % step;
    p->minutes = static_cast<uint16_t>(p->minutes + s / 60);
    p->seconds = static_cast<uint16_t>(s % 60);
}

// Time of day texts of a clock type.
void prv_time_texts(PELUview* view, uint32_t seconds, bool twelve, char* main, uint32_t main_size, char* second,
                    uint32_t second_size) {
    uint16_t year = 0;
    uint8_t month = 1, day = 1, hour = 0, minute = 0, sec = 0;
    Qx_Vos_SecondsToDateTime(seconds, &year, &month, &day, &hour, &minute, &sec);
    struct tm tm = {};
    // struct tm counts years from 1900. A smaller year is taken to be counted that way already.
    tm.tm_year = year >= 1900 ? year - 1900 : year;
    // struct tm numbers the months from 0, the date conversion from 1.
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = sec;
    char h[8], m[8], sep[8];
    glue_strftime(view->glue, h, sizeof h, twelve ? "%1l" : "%1k", &tm);
    glue_strftime(view->glue, m, sizeof m, "%M", &tm);
    prv_separator(true, sep, sizeof sep);
    std::snprintf(main, main_size, "%s%s%s", h, sep, m);
    // Cleared first, so a 24-hour time has an empty second text; only the 12-hour form fills in
    // the am or pm mark.
    second[0] = '\0';
    if (twelve) glue_strftime(view->glue, second, second_size, "%P", &tm);
}

}  // namespace

// Reads the user's distance unit. If the setting cannot be read, or has an unexpected length, the
// failure is logged with the caller's address and kilometres are used, so callers need no error
// path.
uint32_t QxValue_DistanceUnit(uintptr_t caller) {
    uint32_t unit = 0, length = 0;
    if (Qxpub_UserConfig_DistanceUnitGet(&unit, sizeof unit, &length) != kqx_ok || length != sizeof unit) {
        ASSERT_Log_Brief(k_brief_type, caller);
        return QX_LOCALE_UNIT_KM;
    }
    return unit;
}

int32_t CaloriesValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t mode = prv_mode(view, element);
    const tQxUnitRow* row = &k_calories_rows[prv_digit(mode, 1) == 1 ? 1 : 0];
    // The ones digit chooses the wording, but the label is hidden by bit 8 of the whole number.
    // Mode 11, for example, ends in 1 and also has that bit set, so it shows no label.
    if (mode != k_undef32 && (mode & 8) != 0) row = nullptr;
    return prv_plain_int(view, element, time, row, k_int_text);
}

// The value is in millimetres. The ones digit of the mode is the style, the tens digit the
// decimals and a hundreds digit of 1 hides the label: mode 126 gives metres with two decimals and
// no label. The tens digit has an effect only for metres and yards.
int32_t DistanceValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    if (value == k_undef32) return 0;
    int32_t mode = prv_mode(view, element);
    int32_t style = prv_digit(mode, 1);
    auto decimals = static_cast<uint32_t>(prv_digit(mode, 10));
    if (decimals > 2) decimals = 2;
    bool no_label = prv_digit(mode, 100) == 1;
    // These styles follow the user's setting. Style 3 resolves to 4 or 5, which use the full label
    // only; the others resolve to 1 or 2, which also offer the short label. This must run before
    // the switch, which knows only resolved styles.
    if (style == 0 || style == 8 || style == 9 || style == 3) {
        bool km =
            QxValue_DistanceUnit(reinterpret_cast<uintptr_t>(&DistanceValue_ValueUpdateCallback)) == QX_LOCALE_UNIT_KM;
        style = style == 3 ? (km ? 5 : 4) : (km ? 2 : 1);
    }
    auto mm = static_cast<uint32_t>(value);
    char text[k_text_size];
    uint32_t n = 0;
    uint32_t row = 0;
    switch (style) {
        case 1:
        case 4:
            // the distance formatter's unit 1 is miles
            n = Qxapps_Lib_LocaleFormatDistanceQ7(text, sizeof text, Qxutil_Units_MmToQ7Meters(mm), 2, 1,
                                                  kqx_locale_digits_alternate_but_leading_one);
            row = style == 1 ? 0 : 2;
            break;
        case 2:
        case 5:
            n = Qxapps_Lib_LocaleFormatDistanceQ7(text, sizeof text, Qxutil_Units_MmToQ7Meters(mm), 2, 0,
                                                  kqx_locale_digits_alternate_but_leading_one);
            row = style == 2 ? 1 : 3;
            break;
        case 6:
            n = Qxapps_Lib_LocaleFormatFixed(text, sizeof text, static_cast<int32_t>(Qxutil_Units_MmToQ7Meters(mm)),
                                             decimals, kqx_locale_digits_alternate_but_leading_one);
            row = 4;
            break;
        // Only style 7 is left to arrive here, and it means yards.
        default:
            n = Qxapps_Lib_LocaleFormatFixed(text, sizeof text, static_cast<int32_t>(Qxutil_Units_MmToQ7Yards(mm)),
                                             decimals, kqx_locale_digits_alternate_but_leading_one);
            row = 5;
            break;
    }
    if (n == 0) text[0] = '\0';
    ValueWidget_UpdateTexts(view, element, time, no_label ? nullptr : &k_distance_rows[row], nullptr, nullptr, text,
                            nullptr, nullptr);
    return 0;
}

// Gives other code the same formatting that the elapsed time event handler uses.
int32_t ElapsedTimeValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    return prv_elapsed_format(view, element, time);
}

int32_t FloorsValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    if (value == k_undef32) return 0;
    int32_t mode = prv_mode(view, element);
    const tQxUnitRow* row = nullptr;
    // Mode 1 and set negative modes convert the elevation to a count of floors, shown without a
    // label. In other modes the stored number is shown unconverted, and the user's unit decides
    // just the label.
    if (mode == 1 || (mode < 0 && mode != k_undef32)) {
        value = Qxpub_Activity_ElevationToFloors(static_cast<uint16_t>(value));
    } else {
        bool km =
            QxValue_DistanceUnit(reinterpret_cast<uintptr_t>(&FloorsValue_ValueUpdateCallback)) == QX_LOCALE_UNIT_KM;
        row = &k_floors_rows[km ? 1 : 0];
    }
    char text[k_text_size];
    prv_int_text(text, k_int_text, value);
    ValueWidget_UpdateTexts(view, element, time, row, nullptr, nullptr, text, nullptr, nullptr);
    return 0;
}

// The value is a time in seconds that is shown as a time of day. A ones digit of 1 forces the
// 12-hour form and 2 the 24-hour form; other digits follow the user's clock setting.
int32_t FormatTimeValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    if (value == k_undef32) return 0;
    int32_t mode = prv_mode(view, element);
    int32_t digit = mode == k_undef32 ? 0 : prv_digit(mode, 1);
    bool twelve = digit == 1;
    if (digit != 1 && digit != 2) {
        uint32_t clock = 0, length = 0;
        // Only a successful read of clock type 1 gives the 24-hour form, so a failed read falls
        // back to 12 hours.
        twelve = !(Qxpub_UserConfig_ClockTypeGet(&clock, sizeof clock, &length) == kqx_ok && clock == 1);
    }
    char main[k_text_size], second[k_text_size];
    prv_time_texts(view, static_cast<uint32_t>(value), twelve, main, sizeof main, second, sizeof second);
    Qxapps_Lib_LocaleToAltDigits(main, sizeof main, kqx_locale_digits_alternate_but_leading_one);
    ValueWidget_UpdateTexts(view, element, time, nullptr, nullptr, nullptr, main, second, nullptr);
    return 0;
}

int32_t HeartrateValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t mode = prv_mode(view, element);
    // A mode outside 0 to 2 uses the plain label, which also keeps the index inside the three
    // rows.
    int32_t row = mode >= 0 && mode <= 2 ? mode : 0;
    return prv_plain_int(view, element, time, &k_heartrate_rows[row], k_text_size);
}

// Writes the number straight into the descendants with the id count instead of using the shared
// text update. All matches are filled, not just the first, and unlike prv_layout the walk also
// enters nested widget elements.
int32_t LapCountValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    if (value == k_undef32) return 0;
    char text[k_text_size];
    prv_int_text(text, k_int_text, value);
    int32_t end = element + static_cast<int32_t>(pelu_elem_subtree(view, element));
    for (int32_t e = pelu_elem_next(view, element); pelu_elem_valid(view, e) && e < end;) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (std::strcmp(pelu_elem_id_text(view, e), "count") == 0) QxValue_SetText(view, element, e, time, text);
        e = pelu_elem_next(view, e);
    }
    return 0;
}

int32_t LengthValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    return prv_plain_int(view, element, time, &k_length_row, k_int_text);
}

int32_t StepsValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    return prv_plain_int(view, element, time, &k_steps_row, k_int_text);
}

// Serves both speed widgets. The word given by the event handler is 1 for the average, which
// changes only the label, not the number.
int32_t SpeedValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t word) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    if (value == k_undef32) return 0;
    uint32_t unit = QxValue_DistanceUnit(reinterpret_cast<uintptr_t>(&SpeedValue_ValueUpdateCallback));
    bool km = unit == QX_LOCALE_UNIT_KM;
    char text[k_text_size];
    if (Qxapps_Lib_LocaleFormatSpeed(text, sizeof text, static_cast<uint32_t>(value),
                                     kqx_locale_digits_alternate_but_leading_one, km ? QX_LOCALE_UNIT_KM : 0) == 0) {
        text[0] = '\0';
    }
    // An average in kilometres gives 2 + 1 = 3, the last speed row.
    uint32_t row = (word == 1 ? 2u : 0u) + (km ? 1u : 0u);
    ValueWidget_UpdateTexts(view, element, time, &k_speed_rows[row], nullptr, nullptr, text, nullptr, nullptr);
    return 0;
}

// Converts a speed into a pace. In the mode, the ones digit picks the label, the tens and hundreds
// digits together the rounding step in seconds, and the thousands digit the distance: 1 mile, 2
// kilometre, 3 hundred metres, 4 hundred yards. Mode 3051 means the kilometre label, a step of 5
// and a pace per 100 metres.
int32_t PaceValue_ValueUpdateCallback(PELUview* view, int32_t element, int64_t time, uint32_t) {
    if (!prv_element_ok(view, element)) return PELU_ERR_INVALID;
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    if (value == k_undef32) return 0;
    int32_t mode = prv_mode(view, element);
    uint32_t row = 0, step = 0;
    int32_t distance = 0;
    if (mode != k_undef32) {
        int32_t last = prv_digit(mode, 1);
        row = last == 1 ? 1 : 0;
        step = static_cast<uint32_t>((mode < 0 ? -mode : mode) / 10 % 100);
        distance = prv_digit(mode, 1000);
    }
    // A thousands digit outside 1 to 4, or an unset mode, leaves the choice to the user's unit.
    if (distance < 1 || distance > 4) {
        bool km =
            QxValue_DistanceUnit(reinterpret_cast<uintptr_t>(&PaceValue_ValueUpdateCallback)) == QX_LOCALE_UNIT_KM;
        distance = km ? 2 : 1;
    }
    auto speed = static_cast<uint32_t>(value);
    char text[k_text_size];
    // The locale formatter does its own rounding for miles and kilometres, so the step is passed
    // along. The shorter distances are rounded and written here.
    if (distance <= 2) {
        if (Qxapps_Lib_LocaleFormatPace(text, sizeof text, speed, kqx_locale_digits_alternate_but_leading_one,
                                        distance == 2 ? QX_LOCALE_UNIT_KM : 0, step) == 0) {
            text[0] = '\0';
        }
    } else {
        tQxutilPace pace = {};
        if (distance == 3)
            Qxutil_Units_PacePerMeters(&pace, speed, 100);
        else
            Qxutil_Units_PacePerYards(&pace, speed, 100);
        prv_pace_steps(&pace, step);
        // Tested after the rounding, since that can carry into the minutes: 99'58" with step 5
        // becomes 100 minutes and shows dashes.
        if (pace.minutes >= 100) {
            std::snprintf(text, sizeof text, "--");
        } else {
            std::snprintf(text, sizeof text, "%hu'%02hu\"", pace.minutes, pace.seconds);
        }
        Qxapps_Lib_LocaleToAltDigits(text, sizeof text, kqx_locale_digits_alternate_but_leading_one);
    }
    ValueWidget_UpdateTexts(view, element, time, &k_pace_rows[row], nullptr, nullptr, text, nullptr, nullptr);
    return 0;
}

// ---- row handlers ----

#define QX_VALUE_ROW(fn, formatter, word)                                                                             \
    QX_VALUE_HANDLER(fn) {                                                                                            \
        return ValueWidgetContainerEvent(view, source, element, time, code, length, argument, data, formatter, word); \
    }
// Each row defines one event handler that forwards its arguments unchanged and adds the formatter
// and a word for it. The word is 0 except for the average speed, which shares its formatter with
// the plain speed.
QX_VALUE_ROW(CaloriesValueEvent, CaloriesValue_ValueUpdateCallback, 0)
QX_VALUE_ROW(DistanceValueEvent, DistanceValue_ValueUpdateCallback, 0)
QX_VALUE_ROW(FloorsValueEvent, FloorsValue_ValueUpdateCallback, 0)
QX_VALUE_ROW(FormatTimeValueEvent, FormatTimeValue_ValueUpdateCallback, 0)
QX_VALUE_ROW(HeartrateValueEvent, HeartrateValue_ValueUpdateCallback, 0)
QX_VALUE_ROW(LapCountValueEvent, LapCountValue_ValueUpdateCallback, 0)
QX_VALUE_ROW(LengthValueEvent, LengthValue_ValueUpdateCallback, 0)
QX_VALUE_ROW(SpeedValueEvent, SpeedValue_ValueUpdateCallback, 0)
QX_VALUE_ROW(SpeedAvgValueEvent, SpeedValue_ValueUpdateCallback, 1)
QX_VALUE_ROW(StepsValueEvent, StepsValue_ValueUpdateCallback, 0)
#undef QX_VALUE_ROW

QX_VALUE_HANDLER(ElapsedTimeValueEvent) {
    // Mouse movement never changes the value, so it is dropped before the element check.
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "ElapsedTimeValueEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    // The mode is prepared on the pass with data 1 of load, unload and reload; the text is
    // formatted on the load pass with data 2, when the block bits are in place.
    bool first_pass = (code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload) && data == 1;
    if (code == kpelu_ev_setmode || first_pass) {
        int32_t mode = code == kpelu_ev_setmode ? static_cast<int32_t>(data) : prv_mode(view, element);
        if (mode == k_undef32) mode = 0;
        // The block bits describe the widget's present content, so incoming ones are discarded and
        // set again from the blocks found. If both blocks exist, the large one wins.
        auto bits = static_cast<uint32_t>(mode) & ~(k_large_block | k_medium_block);
        int32_t large = QxValue_FindBlock(view, element, "large-value");
        int32_t medium = QxValue_FindBlock(view, element, "medium-value");
        if (large != PELU_REF_UNDEFINED)
            bits |= k_large_block;
        else if (medium != PELU_REF_UNDEFINED)
            bits |= k_medium_block;
        QxValue_Set(view, element, kpelu_attr_mode, static_cast<int32_t>(bits));
        int32_t block = large != PELU_REF_UNDEFINED ? large : medium;
        // The preparing passes end here, as does a mode change on a widget without a block. Only a
        // mode change with a block goes on to clear its texts and format again.
        if (code != kpelu_ev_setmode || block == PELU_REF_UNDEFINED) {
            return default_widget_event(view, source, element, time, code, length, argument, data);
        }
        // The texts of the old mode go: cleared through the block itself, whose
        // layout cache lives in its own words (the widget's value and mode are not
        // a cache).
        ValueWidget_SetTextStrings(view, block, "", "", "");
    }
    // An unset value becomes 0 here, so the formatter has something to show on load and does not
    // return early.
    if (QxValue_Get(view, element, kpelu_attr_value) == k_undef32) QxValue_Set(view, element, kpelu_attr_value, 0);
    if (code == kpelu_ev_setvalue) {
        auto given = static_cast<int32_t>(data);
        // An undefined or unchanged value is not stored and causes no new formatting; the event
        // still reaches the default handler below.
        if (given != PELU_REF_UNDEFINED && given != QxValue_Get(view, element, kpelu_attr_value)) {
            QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(data));
            prv_elapsed_format(view, element, time);
        }
    } else if ((code == kpelu_ev_load && data == 2) || code == kpelu_ev_setmode) {
        prv_elapsed_format(view, element, time);
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

QX_VALUE_HANDLER(PaceValueEvent) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "PaceValueEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (code == kpelu_ev_setmode) {
        // A mode change is merged rather than stored as given, and the event ends here without
        // going to the container handler.
        int32_t mode = prv_mode(view, element);
        if (static_cast<int32_t>(data) != PELU_REF_UNDEFINED && static_cast<int32_t>(data) != mode) {
            int32_t base = mode == k_undef32 ? 0 : mode;
            auto given = static_cast<int32_t>(data);
            // Only the ones and thousands digits, label and distance, are replaced; the rounding
            // step stays. Changing mode 2051 with 3000 gives 2051 - 1 - 2000 + 0 + 3000 = 3050, so
            // the step is still 5.
            int32_t next = base - prv_digit(base, 1) - prv_digit(base, 1000) * 1000 + prv_digit(given, 1) +
                           prv_digit(given, 1000) * 1000;
            QxValue_Set(view, element, kpelu_attr_mode, next);
            // The new mode must be stored first, because the formatter reads it back from the
            // attribute.
            PaceValue_ValueUpdateCallback(view, element, time, 0);
        }
        return 0;
    }
    return ValueWidgetContainerEvent(view, source, element, time, code, length, argument, data,
                                     PaceValue_ValueUpdateCallback, 0);
}
