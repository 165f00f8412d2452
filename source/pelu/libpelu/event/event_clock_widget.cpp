// The "clock-widget": finds its digit, date and am/pm texts by id and rewrites
// them on load, reload, every timer tick and "setvalue", then re-arms its timer
// just after the next minute or second.
#include "source/pelu/libpelu/event/event_clock_widget.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_date_text.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/pelulib/pelu_time.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Events enter at clock_widget_widget_event, which passes those from inside the widget to its
// parent, scans the parts on the first load, and otherwise picks an update, a spin or a mode
// change by the code. prv_update breaks the time down once, then walks the subtree in document
// order, turning `g` hands and sending texts to widget parts; the finest part met sets the timer
// interval. The scan has to come before the first update, because it splits each hand's value word
// into the two halves the update reads. State is kept in the element's record: data at byte 112,
// the hands' words, and the mode attribute, whose decimal digits choose text route, style and
// countdown.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
// One marker with three uses: an angle that is not set, parts that were not scanned yet, and a
// reference time that is absent.
constexpr uint32_t k_flags_undefined = 0x80000000u;

// Mirrors the first 8 bytes of the widget's data area at byte 112 of its record, so the field
// order and sizes must stay as they are.
struct tClockData {
    // Bits of the parts found, numbered as in k_parts. The value 0x80000000 means the scan has not
    // run; a finished scan uses bits 1 to 18 at most, so it can't produce that value again.
    uint32_t parts;
    // Seconds since the epoch to count from or down to. Zero stops updates altogether, and
    // 0x80000000 selects the ordinary clock time.
    int32_t reference;
};

// The index of a name is its bit number, so the order matters: entries 11 to 16 are the hands that
// k_first_hand and k_last_hand enclose.
const char* const k_parts[] = {nullptr,          "date-text",        "hour-text",        "hour-text-tens",
                               "hour-text-ones", "minute-text",      "minute-text-tens", "minute-text-ones",
                               "second-text",    "second-text-tens", "second-text-ones", "hour-hand",
                               "minute-hand",    "second-hand",      "third-hand",       "fourth-hand",
                               "fifth-hand",     "hour-line",        "ampm-text"};

// Gives the bit of a part id, or 0 for an unknown one. The two sweep hands share bits 12 and 13
// with the plain minute and second hands.
uint32_t prv_part_bit(const char* id) {
    if (std::strcmp(id, "sweep-minute-hand") == 0) return 1u << 12;
    if (std::strcmp(id, "sweep-second-hand") == 0) return 1u << 13;
    // Starts at 1 because entry 0 is a null pointer, which strcmp must not be given.
    for (uint32_t i = 1; i < sizeof k_parts / sizeof k_parts[0]; ++i) {
        if (std::strcmp(id, k_parts[i]) == 0) return 1u << i;
    }
    return 0;
}

// A hand's rotation angle (16.16 degrees) inside its transform, and its turn word.
constexpr uint32_t k_rotate_at = 12;
constexpr uint32_t k_translate_x_at = 0;
// 1.0 in 16.16 fixed point, so 90 degrees is stored as 5898240.
constexpr uint32_t k_fixed_one = 65536;
// Bits 11 to 16, hour-hand to fifth-hand, have a value word that is split at load. hour-line is
// bit 17 and stays outside, since prv_update reads its word whole.
constexpr uint32_t k_first_hand = 1u << 11;
constexpr uint32_t k_last_hand = 1u << 16;

bool prv_is_g(PELUview* view, int32_t e) {
    const char* kind = get_svgml_kind_name(pelu_elem_kind_word(view, e));
    return kind != nullptr && std::strcmp(kind, "g") == 0;
}

// Points at the angle inside the transform, or gives null when the element has no transform
// pointer; callers test for null before they read or write.
uint8_t* prv_rotation(PELUview* view, int32_t e) {
    uint8_t* t = pelu_elem_attr_pointer(view, e, kpelu_attr_transform);
    return t != nullptr ? t + k_rotate_at : nullptr;
}

// One 32-bit word per hand: after the load scan its low half is the sweep of a full turn in
// degrees and its high half the shift in hours, minutes or seconds.
uint8_t* prv_turn_word(PELUview* view, int32_t e) { return pelu_elem_attr_pointer(view, e, kpelu_attr_value); }

// At the first load: the low half becomes the loaded angle in whole degrees
// (360 for none), the former low half moves up as the hand's shift.
void prv_set_up_turn(PELUview* view, int32_t e) {
    // With a value word of 5 and a loaded angle of 180 degrees the result is (5 << 16) | 180.
    // Running this twice would move the 180 up as the shift and lose the 5, so the caller guards
    // it with the stored parts.
    uint8_t* word = prv_turn_word(view, e);
    uint8_t* angle = prv_rotation(view, e);
    if (word == nullptr) return;
    uint32_t old = pelu_rd32(word);
    uint32_t a = angle != nullptr ? pelu_rd32(angle) : k_flags_undefined;
    int32_t degrees =
        a == k_flags_undefined || a == 0 ? 360 : static_cast<int32_t>(a) / static_cast<int32_t>(k_fixed_one);
    pelu_wr32(word, ((old & 0xFFFFu) << 16) | (static_cast<uint32_t>(degrees) & 0xFFFFu));
}

// Sign-extends the low half, so a loaded angle of -180 comes back as -180 and the hand runs
// backwards. Without a value word the hand makes a full 360-degree turn.
int32_t prv_turn(PELUview* view, int32_t e) {
    uint8_t* word = prv_turn_word(view, e);
    return word != nullptr ? static_cast<int16_t>(pelu_rd32(word) & 0xFFFFu) : 360;
}
// The signed high half, which prv_update adds to the hour, minute or second before it works out
// the angle.
int32_t prv_shift(PELUview* view, int32_t e) {
    uint8_t* word = prv_turn_word(view, e);
    return word != nullptr ? static_cast<int16_t>(pelu_rd32(word) >> 16) : 0;
}

// Stores a hand angle in degrees as 16.16 (undefined when out of range).
void prv_set_angle(PELUview* view, int32_t e, double degrees) {
    uint8_t* angle = prv_rotation(view, e);
    if (angle == nullptr) return;
    // The range test comes before the cast, because converting a double that doesn't fit into
    // int32_t is undefined behaviour. 105 degrees becomes 6881280.
    double fixed = degrees * k_fixed_one;
    bool fits = std::isfinite(fixed) && fixed > -2147483647.0 && fixed < 2147483647.0;
    pelu_wr32(angle, fits ? static_cast<uint32_t>(static_cast<int32_t>(fixed)) : k_flags_undefined);
}

// An unset angle reads as 0, so a spinning hand without a loaded angle starts from there.
double prv_angle(PELUview* view, int32_t e) {
    uint8_t* angle = prv_rotation(view, e);
    uint32_t a = angle != nullptr ? pelu_rd32(angle) : k_flags_undefined;
    return a == k_flags_undefined ? 0.0 : static_cast<int32_t>(a) / static_cast<double>(k_fixed_one);
}

// The radius of the ellipse with half-axes a and b at theta degrees.
int32_t prv_oval_radius(double a, double b, double theta) {
    // fmod keeps the sign of theta, so `near` also compares one full turn to either side: -270
    // matches 90 through m + 360.
    double m = std::fmod(theta, 360.0);
    auto near = [&](double v) {
        return std::fabs(m - v) < 0.0001 || std::fabs(m + 360.0 - v) < 0.0001 || std::fabs(m - 360.0 - v) < 0.0001;
    };
    // The axes are answered directly, since the tangent below has a pole at 90 and 270 degrees.
    if (near(90.0) || near(-90.0) || near(270.0)) return static_cast<int32_t>(b);
    if (near(0.0) || near(180.0) || near(-180.0)) return static_cast<int32_t>(a);
    double t = std::tan(theta * M_PI / 180.0);
    // With a = 50, b = 30 and theta = 45 the tangent is 1, the root gives about 36.4, and adding
    // 0.5 before the cast rounds it to 36.
    return static_cast<int32_t>(a * b * std::sqrt((t * t + 1.0) / (b * b + a * a * t * t)) + 0.5);
}

// Turns the spinning hands by their steps: true when any turned.
bool prv_spin(PELUview* view, int32_t widget) {
    struct {
        const char* id;
        double step;
    } const spinning[] = {{"third-hand", 6.0}, {"fourth-hand", -4.0}, {"fifth-hand", 3.0}};
    bool turned = false;
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        const char* id = pelu_elem_id_text(view, e);
        for (const auto& hand : spinning) {
            if (std::strcmp(id, hand.id) != 0 || !prv_is_g(view, e)) continue;
            // The remainder keeps the angle within one turn, so it can't grow out of the 16.16
            // range: 355 + 6 becomes 1.
            prv_set_angle(view, e, std::fmod(prv_angle(view, e) + hand.step, 360.0));
            turned = true;
        }
    }
    return turned;
}

// The style is the tens digit of the mode: 12 gives 1 and 42 gives 4. An undefined mode, a 0 digit
// or a digit above 5 falls back to 1.
int prv_style(int64_t mode) {
    int s = mode == k_undef ? 0 : static_cast<int>((mode / 10) % 10);
    return s == 0 || s > 5 ? 1 : s;
}

// Sends a part its new text with the widget as source. A ones digit of 1 in the mode goes through
// call_event_handler; other modes go straight to the default handling. The text travels as an
// address in the last word and lies in prv_update's stack buffer, so a receiver must not keep the
// pointer.
void prv_send_text(PELUview* view, int32_t widget, int32_t part, int64_t time, int64_t mode, int64_t text_mode,
                   const char* text) {
    auto words = static_cast<int64_t>(reinterpret_cast<intptr_t>(text));
    auto length = static_cast<int64_t>(std::strlen(text));
    if (mode != k_undef && mode % 10 == 1) {
        call_event_handler(view, widget, part, time, kpelu_ev_settext, length, text_mode, words);
    } else {
        default_widget_event(view, widget, part, time, kpelu_ev_settext, length, text_mode, words);
    }
}

void prv_update(PELUview* view, int32_t source, int32_t widget, int64_t time, const tClockData& d, int64_t offset,
                int64_t text_mode) {
    if (d.reference == 0) return;
    const int64_t mode = pelu_widget_int(view, widget, kpelu_attr_mode);
    // The hundreds digit of the mode selects the countdown, which has an effect only when a
    // reference is set.
    const bool countdown = mode != k_undef && (mode / 100) % 10 == 2;
    // The clock is read once, so hands, texts and the next delay all belong to the same instant.
    const int64_t now = glueGetTime(view->glue), t = now / 1000;
    struct tm tm;
    const bool has_reference = d.reference != static_cast<int32_t>(k_flags_undefined);
    bool expired = false;
    if (!has_reference) {
        broken_down_time(t, offset, &tm);
    } else {
        // Counts down to the reference, stopping at 0, or up from it. With a reference of 1000 and
        // t = 940 a countdown has 60 seconds left.
        int64_t s = countdown ? (t >= d.reference ? 0 : d.reference - t) : t - d.reference;
        expired = countdown && t >= d.reference;
        std::memset(&tm, 0, sizeof tm);
        // The span is broken down as if it were a time of day from the epoch, so 60 seconds shows
        // as 00:01:00 and the hour starts over after 24 hours.
        pelu_gmtime_r(&s, &tm);
    }
    const int style = prv_style(mode);
    const bool twelve = style == 2 || style == 4;
    int hour = tm.tm_hour;
    // Twelve-hour styles show midnight and noon as 12, and 13 as 1.
    if (twelve) hour = hour == 0 ? 12 : hour == 12 ? 12 : hour % 12;
    // Starts at one minute and is only ever lowered. The tests for more than 1000 below keep a
    // seconds text from raising the 10 ms of a sweep hand.
    int64_t interval = 60000;
    const int64_t ms = now % 1000;
    // The angle of the hand handled last in the walk. An oval-clock-hand uses it, so it has to
    // follow its hand in document order.
    double last_angle = 0;
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        const char* id = pelu_elem_id_text(view, e);
        if (id[0] == '\0') continue;
        char text[64] = {};
        bool send = true;
        if (prv_is_g(view, e)) {
            const int32_t turn = prv_turn(view, e), shift = prv_shift(view, e);
            int32_t m = tm.tm_min + shift;
            // A shift can carry the value past 59: minute 50 with a shift of 20 is 70 and becomes
            // 10.
            if (m > 59) m -= 60;
            int32_t sec = tm.tm_sec + shift;
            if (sec > 59) sec -= 60;
            bool hand = true;
            double angle = 0;
            if (std::strcmp(id, "hour-hand") == 0) {
                int32_t h = tm.tm_hour + shift;
                if (h > 23)
                    h -= 24;
                else if (h > 11)
                    h -= 12;
                // The turn is spread over 720 minutes. At 15:30 with a turn of 360 and no shift, h
                // is 3, so the angle is 360 * 210 / 720 = 105 degrees.
                angle = turn * (h * 60.0 + tm.tm_min) / 720.0;
            } else if (std::strcmp(id, "minute-hand") == 0) {
                angle = m * turn / 60.0;
            } else if (std::strcmp(id, "sweep-minute-hand") == 0) {
                interval = 10;
                // Adds the progress within the minute, a tenth of a degree per second: 30 seconds
                // move the hand 3 degrees on.
                angle = m * turn / 60.0 + (tm.tm_sec + ms / 1000.0) / 10.0;
            } else if (std::strcmp(id, "second-hand") == 0) {
                if (interval > 1000) interval = 1000;
                angle = sec * turn / 60.0;
            } else if (std::strcmp(id, "sweep-second-hand") == 0) {
                interval = 10;
                // Milliseconds go into the angle, so 15.5 seconds with a turn of 360 gives 93
                // degrees.
                angle = (sec * 1000.0 + ms) * turn / 60000.0;
            } else if (std::strcmp(id, "hour-line") == 0) {
                hand = false;
                uint8_t* t = pelu_elem_attr_pointer(view, e, kpelu_attr_transform);
                uint8_t* word = prv_turn_word(view, e);
                if (t != nullptr && word != nullptr) {
                    auto w = static_cast<int32_t>(pelu_rd32(word));
                    // The value word is the distance per hour. With 20 at 10:30 the line moves 10
                    // + 200 = 210 along x.
                    int32_t x = w * tm.tm_min / 60 + w * tm.tm_hour;
                    pelu_wr32(t + k_translate_x_at, static_cast<uint32_t>(x) & 0xFFFFu);
                }
            } else {
                hand = false;
            }
            if (hand) {
                prv_set_angle(view, e, angle);
                last_angle = angle;
            }
            // A `g` element ends here even when its id names a text part, because texts go to
            // widget elements.
            continue;
        }
        if (std::strcmp(id, "oval-clock-hand") == 0 && pelu_is_widget_element(view, e)) {
            uint8_t* y = pelu_elem_attr_pointer(view, e, kpelu_attr_y);
            int32_t bx, by, bw, bh;
            if (y != nullptr && get_elem_position_and_size(view, static_cast<uint32_t>(e), &bx, &by, &bw, &bh) == 0) {
                double a = bw / 2.0, b = bh / 2.0;
                // Hand angles count from twelve o'clock while the ellipse angle counts from the
                // horizontal half-axis, hence the 90 degrees taken off.
                int32_t r = prv_oval_radius(a, b, last_angle - 90.0);
                // Moves the hand's y so that its length fits the oval. With half-axes 50 and 30 an
                // upright hand gets y = 0, and one at 90 degrees gets 30 - 50 = -20, kept as its
                // low 16 bits.
                pelu_wr32(y, static_cast<uint32_t>(static_cast<int32_t>(b) - r) & 0xFFFFu);
            }
            continue;
        }
        if (!pelu_is_widget_element(view, e)) continue;
        if (std::strcmp(id, "time-text") == 0) {
            // A time-text is filled in style 5 alone, from the format text inside that element.
            if (style != 5) continue;
            if (format_time_text(view, e, &tm, text, sizeof text) && interval > 1000) interval = 1000;
        } else if (std::strcmp(id, "hour-text") == 0) {
            std::snprintf(text, sizeof text, style <= 2 ? "%02d" : "%d", hour);
        } else if (std::strcmp(id, "hour-text-tens") == 0) {
            std::snprintf(text, sizeof text, "%d", hour / 10);
        } else if (std::strcmp(id, "hour-text-ones") == 0) {
            std::snprintf(text, sizeof text, "%d", hour % 10);
        } else if (std::strcmp(id, "minute-text") == 0) {
            std::snprintf(text, sizeof text, "%02d", tm.tm_min);
        } else if (std::strcmp(id, "minute-text-tens") == 0) {
            std::snprintf(text, sizeof text, "%d", tm.tm_min / 10);
        } else if (std::strcmp(id, "minute-text-ones") == 0) {
            std::snprintf(text, sizeof text, "%d", tm.tm_min % 10);
        } else if (std::strncmp(id, "second-text", 11) == 0) {
            if (interval > 1000) interval = 1000;
            if (std::strcmp(id, "second-text") == 0)
                std::snprintf(text, sizeof text, "%02d", tm.tm_sec);
            else if (std::strcmp(id, "second-text-tens") == 0)
                std::snprintf(text, sizeof text, "%d", tm.tm_sec / 10);
            else if (std::strcmp(id, "second-text-ones") == 0)
                std::snprintf(text, sizeof text, "%d", tm.tm_sec % 10);
            else
                send = false;
        } else if (std::strcmp(id, "date-text") == 0) {
            // A date-text that has a type is left alone; the plain one gets day.month.year. tm_mon
            // counts from 0 and tm_year from 1900, so 5, 2 and 124 give "5.3.2024".
            if (pelu_elem_type(view, e) != 0) continue;
            std::snprintf(text, sizeof text, "%d.%d.%d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
        } else if (std::strcmp(id, "ampm-text") == 0) {
            // In the other styles the buffer stays empty and is still sent, which clears a marker
            // left from a twelve-hour style.
            if (twelve) glue_strftime(view->glue, text, sizeof text, "%p", &tm);
        } else {
            send = false;
        }
        if (send) prv_send_text(view, widget, e, time, mode, text_mode, text);
    }
    pelu_request_redraw(view->glue);
    // A finished countdown has just shown zero; it posts code 22 to the widget and returns before
    // the timer is set, so the ticking ends here.
    if (expired) {
        post_event_handler(view, source, widget, time, 22, k_undef, k_undef, k_undef);
        return;
    }
    auto* ec = static_cast<PELUeventContext*>(glueGetEventContext(view->glue));
    // The timer is re-armed only while this view is the topmost one; a covered view stops ticking.
    if (ec != nullptr && ec->topmost == view) set_event_timer(view, widget, time_widget_delay(interval, now), 0);
}

}  // namespace

// Returns an error for a target that isn't a widget element. Codes handled in the switch still go
// on to default_widget_event, which does the links and the notices to the parent.
int32_t clock_widget_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t w1, int64_t w2, int64_t w3) {
    uint8_t* r = pelu_is_widget_element(view, target) ? pelu_elem(view, target) : nullptr;
    if (r == nullptr) return glueReportError(PELU_ERR_INVALID, "clock_widget_event", __LINE__), PELU_ERR_INVALID;
    // An element without a data area (a plain typed element) keeps no state:
    // it shows the clock time and finds its parts again each time.
    const bool has_data = pelu_elem_own(view, target) >= 112 + 16;
    // Events from a part, such as the change posted after its text was set, go to the parent and
    // don't reach the update code.
    if (source >= 0 && pelu_elem_contains(view, target, source)) {
        int32_t parent = pelu_elem_parent(view, target);
        if (!pelu_elem_valid(view, parent)) parent = PELU_REF_APPLICATION;
        return post_event_handler(view, source, parent, time, code, w1, w2, w3);
    }
    // These defaults stay in force without a data area and mean clock time, not scanned.
    tClockData d{k_flags_undefined, static_cast<int32_t>(k_flags_undefined)};
    if (has_data) std::memcpy(&d, r + 112, sizeof d);
    // The first load pass, marked by w3 == 1, does the scan. With a data area the stored parts
    // then keep a later load from splitting the hands' words again.
    if (code == kpelu_ev_load && w3 == 1 && d.parts == k_flags_undefined) {
        d.parts = 0;
        int32_t end = target + static_cast<int32_t>(pelu_elem_subtree(view, target));
        for (int32_t e = pelu_elem_next(view, target); pelu_elem_valid(view, e) && e < end;
             e = pelu_elem_next(view, e)) {
            const char* id = pelu_elem_id_text(view, e);
            uint32_t bit = id[0] != '\0' ? prv_part_bit(id) : 0;
            bool hand = bit >= (1u << 11) && bit <= (1u << 16);
            // Hands count only as `g` elements and the rest only as widget elements. A kind
            // without a name is compared as an empty string, since strcmp can't take null.
            bool fits = hand ? std::strcmp(get_svgml_kind_name(pelu_elem_kind_word(view, e))
                                               ? get_svgml_kind_name(pelu_elem_kind_word(view, e))
                                               : "",
                                           "g") == 0
                             : pelu_is_widget_element(view, e);
            if (bit != 0 && fits) d.parts |= bit;
            if (bit >= k_first_hand && bit <= k_last_hand && fits) prv_set_up_turn(view, e);
        }
        if (has_data) std::memcpy(r + 112, &d, sizeof d);
    }
    const bool first_pass = (code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload) && w3 == 1;
    if (!first_pass) {
        switch (code) {
            case kpelu_ev_load:
            case kpelu_ev_reload:
            case kpelu_ev_timer:
                prv_update(view, source, target, time, d, pelu_widget_int(view, target, kpelu_attr_value), 0);
                break;
            // Here w3 takes the place of the value attribute as the UTC offset in minutes, and w2
            // goes along with each text.
            case kpelu_ev_setvalue: prv_update(view, source, target, time, d, w3, w2); break;
            case kpelu_ev_setmode:
                if (w3 == k_undef) {
                    pelu_set_widget_int(view, target, kpelu_attr_mode, static_cast<int32_t>(k_undef));
                } else {
                    int64_t mode = pelu_widget_int(view, target, kpelu_attr_mode);
                    // Merges w3 into the mode digit by digit, where a 0 digit keeps the old one.
                    // Starting from 12, a w3 of 200 gives 212, and a following 40 gives 242.
                    if (mode == k_undef) mode = 12;
                    int64_t scale = 1;
                    for (int i = 0; i < 3; ++i, scale *= 10) {
                        int64_t digit = (w3 / scale) % 10;
                        if (digit != 0) mode = mode - ((mode / scale) % 10) * scale + digit * scale;
                    }
                    pelu_set_widget_int(view, target, kpelu_attr_mode, static_cast<int32_t>(mode));
                    prv_update(view, source, target, time, d, pelu_widget_int(view, target, kpelu_attr_value), 3);
                }
                break;
            case kpelu_ev_paint:
                // As long as a hand turned, the main thread is signalled after the paint; without
                // spinning hands no signal is sent.
                if (prv_spin(view, target)) glueSignalMainThread(view->glue, 4);
                break;
            case kpelu_ev_getmode:
                // w3 carries the address of an int32_t; zero and undefined both mean there is
                // nowhere to write.
                if (w3 != 0 && w3 != k_undef) {
                    *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
                        static_cast<int32_t>(pelu_widget_int(view, target, kpelu_attr_mode));
                }
                break;
            default: break;
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}
