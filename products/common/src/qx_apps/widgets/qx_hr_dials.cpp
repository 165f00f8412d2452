// Heart-rate dials and the zone background.
#include "products/common/src/qx_apps/widgets/qx_hr_dials.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "products/common/src/qx_apps/widgets/qx_heart_beat_widget.h"
#include "products/common/src/qx_apps/widgets/qx_shape_parts.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_public_api/qxpub_sensors.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

// Turns heart-rate samples into pictures: arcs, a dial position, zone animations and a coloured
// group that slides with the rate. The handlers check the widget's private block with prv_begin,
// bind or unbind on load and unload through prv_bind_pass, and treat a setvalue as one sample
// whose length word holds the zone and status, argument the position in the zone and data the
// rate. They then look up child elements by id and change them or fire events on them. What must
// survive between samples sits in int32 fields behind the binding, and loading presets some of
// them so that the first sample counts as a change.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_unset32 = static_cast<int32_t>(0x80000000u);
// Exact block sizes: the 16-byte binding plus room for int32 fields, so 24 leaves two fields and
// 32 leaves four. A new field must fit in that room, because prv_field and prv_set_field do no
// bounds check.
constexpr uint32_t k_hr_dial_size = 24, k_hr_quad_size = 32, k_hr_triad_size = 56, k_zone_bg_size = 24;
constexpr uint32_t k_ev_highlight = 22, k_ev_unhighlight = 23, k_ev_enable = 26, k_ev_disable = 27;
constexpr uint32_t k_extra = sizeof(tQxHeartRateBinding);  // the fields after the binding

// Has to pass before a handler touches its fields, since it proves that the block has the expected
// size. On false the error is already reported and result holds the code to return.
bool prv_begin(PELUview* view, int32_t element, const char* name, uint32_t size, int32_t* result) {
    *result = PELU_ERR_INVALID;
    if (!Qx_Widget_IsWidgetElement(view, element) || Qx_Widget_DataSize(view, element) != size) {
        glueReportError(PELU_ERR_INVALID, name, __LINE__);
        return false;
    }
    *result = 0;
    return true;
}

// Index counts int32 fields behind the binding, so index 1 reads bytes 20 to 23 of the block. A
// missing block reads as 0.
int32_t prv_field(PELUview* view, int32_t element, uint32_t index) {
    int32_t v = 0;
    const uint8_t* p = Qx_Widget_Data(view, element);
    if (p != nullptr) std::memcpy(&v, p + k_extra + 4 * index, sizeof v);
    return v;
}
void prv_set_field(PELUview* view, int32_t element, uint32_t index, int32_t v) {
    uint8_t* p = Qx_Widget_Data(view, element);
    if (p != nullptr) std::memcpy(p + k_extra + 4 * index, &v, sizeof v);
}

// The binding lies at the very start of the block, and HeartRateCallback later gets that binding
// back, so the block must stay in place until the unload.
void prv_bind(PELUview* view, int32_t source, int32_t element, uint32_t code) {
    HeartRateWidget_Bind(view, source, element, code,
                         reinterpret_cast<tQxHeartRateBinding*>(Qx_Widget_Data(view, element)));
}

// A load or unload whose data is not 2 leaves the binding and the stored fields untouched.
bool prv_bind_pass(uint32_t code, int64_t data) {
    return (code == kpelu_ev_load || code == kpelu_ev_unload) && data == 2;
}

void prv_sweep(PELUview* view, int32_t element, const char* id, int32_t sweep) {
    int32_t arc = QxValue_FindById(view, element, id);
    if (QxShape_IsArc(view, arc)) QxShape_SetArc(view, arc, QX_SHAPE_KEEP, sweep);
}

void prv_fire(PELUview* view, int32_t element, const char* id, int64_t time, uint32_t code) {
    int32_t e = QxValue_FindById(view, element, id);
    if (e != PELU_REF_UNDEFINED) Qx_Widget_Fire(view, e, time, code, 0);
}

void prv_icons(PELUview* view, int32_t element, bool in_zone) {
    int32_t in = QxValue_FindById(view, element, "heart-icon-in-zone");
    int32_t out = QxValue_FindById(view, element, "heart-icon-out-of-zone");
    if (in != PELU_REF_UNDEFINED) Qx_Widget_SetDisplay(view, in, in_zone ? QX_WIDGET_SHOWN : QX_WIDGET_HIDDEN);
    if (out != PELU_REF_UNDEFINED) Qx_Widget_SetDisplay(view, out, in_zone ? QX_WIDGET_HIDDEN : QX_WIDGET_SHOWN);
}

// With custom zones just zone 1 counts as inside; without them zones 1, 2 and 3 all do.
bool prv_in_zone(bool custom, uint32_t zone) { return custom ? zone == 1 : zone > 0; }

// Stores the valid flag at `index` and, when it changed, highlights or
// unhighlights the widget.
void prv_valid(PELUview* view, int32_t element, uint32_t index, bool valid, int64_t time) {
    // Stored as 0 or 1, so a field preset to -1 differs from both and the first sample fires an
    // event whether it is valid or not.
    int32_t now = valid ? 1 : 0;
    if (prv_field(view, element, index) == now) return;
    prv_set_field(view, element, index, now);
    Qx_Widget_Fire(view, element, time, valid ? k_ev_highlight : k_ev_unhighlight, 0);
}

// The caller works out scaled before the range is checked. It may do so even for an h of
// INT32_MIN, because the product is 64-bit, and the result is then dropped for 0.
int32_t prv_clamp_scale(int64_t h, int64_t low, int64_t high, int32_t top, int64_t scaled) {
    if (h < low) return 0;
    if (h > high) return top;
    return static_cast<int32_t>(scaled);
}

// Changes the end value of animation component 0. A negative duration keeps the one the animation
// already has, and an element that is not an animation is skipped.
void prv_anim_target(PELUview* view, int32_t element, const char* id, int32_t target, int64_t duration) {
    int32_t anim = QxValue_FindById(view, element, id);
    if (!QxShape_IsAnimation(view, anim)) return;
    QxShape_AnimSetTo(view, anim, 0, target);
    if (duration >= 0) QxShape_AnimSetDuration(view, anim, static_cast<uint32_t>(duration));
}

}  // namespace

// Maps the rate piecewise onto 0 to -600 per cent, a higher rate giving a more negative offset.
// The segments meet at their ends (-266, -367, -528), so the colour does not jump at a threshold.
uint32_t ZoneBackground_HueForRate(int32_t rate) {
    tQxpubHrZoneThresholds t = {};
    if (rate == k_unset32 || Qxpub_HeartRate_GetZoneThresholds(&t) != kqx_ok) return Qx_Length(100, 0);
    double low = t.thresholds[0], middle = t.thresholds[1], high = t.thresholds[2];
    // Thresholds that do not strictly rise are replaced as a set. This keeps middle - low and high
    // - middle above zero for the divisions below.
    if (middle >= high || low >= middle) low = 80, middle = 120, high = 150;
    double r = rate;
    double pct = 0;
    // Custom zones use one straight ramp from low to middle: with 80 and 120, a rate of 100 gives
    // -600 * 20 / 40 = -300.
    if ((t.flags & 1u) != 0) {
        if (r <= low)
            pct = 0;
        else if (r < middle)
            pct = -600.0 * (r - low) / (middle - low);
        else
            pct = -600;
    } else {
        // The ramp starts 10 beats under the resting rate: resting 60 gives e = 50, and with low =
        // 100 a rate of 75 gives -266 * 25 / 50 = -133. A resting rate under 10 starts it at 0.
        int32_t resting = Qxpub_UserProfile_GetRestingHeartRate();
        double e = resting < 10 ? 0 : resting - 10;
        // Takes high as 85 per cent of the top: high = 150 gives 176, and a rate of 163 then gives
        // -528 - 72 * 13 / 26 = -564.
        double top = std::floor(high / 0.85);
        // Must be tested before r < low. When low is not above e, no rate can pass both tests, so
        // low - e is never zero where it divides.
        if (r <= e)
            pct = 0;
        else if (r < low)
            pct = -266.0 * (r - e) / (low - e);
        else if (r < middle)
            pct = -266.0 - 101.0 * (r - low) / (middle - low);
        else if (r < high)
            pct = -367.0 - 161.0 * (r - middle) / (high - middle);
        else if (r < top)
            pct = -528.0 - 72.0 * (r - high) / (top - high);
        else
            pct = -600;
    }
    return Qx_Length(static_cast<int32_t>(std::trunc(pct)), 0);
}

// HeartBeat_Event sees every event first and a non-zero status from it ends the handling. Events
// from inside the widget, mouse moves and animation events stop after that.
int32_t HrDial_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                     int64_t argument, int64_t data) {
    int32_t status = HeartBeat_Event(view, source, element, time, code, length, argument, data);
    if (status != 0) return status;
    if (pelu_elem_contains(view, element, source) || code == kpelu_ev_mousemove ||
        (code >= QX_EV_ANIMATIONSTART && code <= QX_EV_ANIMATIONITERATION)) {
        return 0;
    }
    int32_t result = 0;
    if (!prv_begin(view, element, "HrDial_Event", k_hr_dial_size, &result)) return result;
    if (prv_bind_pass(code, data)) {
        // Neither 0 nor 1, so prv_valid fires on the first sample after binding.
        prv_set_field(view, element, 0, -1);
        prv_bind(view, source, element, code);
    } else if (code == kpelu_ev_setvalue) {
        tQxHeartRateValue p;
        HeartRateValue_Unpack(length, &p);
        bool custom = p.custom != 0;
        int64_t pct = argument == k_undef ? 0 : static_cast<int32_t>(argument);
        // Puts the zones on one scale of 100 per zone: zone 2 at 50 per cent is 150. Zone 0
        // becomes INT32_MIN, below every range, which empties all the arcs.
        int64_t h = p.zone == 0 ? INT32_MIN : pct + 100 * p.zone - 100;
        if (custom) {
            // One arc of 270 degrees stands for the single custom zone: h = 50 gives 50 * 135 / 50
            // = 135. The other two are emptied in case they still show standard zones.
            prv_sweep(view, element, "hr-dial-arc", prv_clamp_scale(h, 1, 99, 270, h * 135 / 50));
            prv_sweep(view, element, "hr-dial-arc-2", 0);
            prv_sweep(view, element, "hr-dial-arc-3", 0);
        } else {
            // Each zone has its own arc of 80 degrees. For h = 150 the first is past 99 and full
            // at 80, the second gets (12000 - 8000) / 100 = 40 and the third stays at 0.
            prv_sweep(view, element, "hr-dial-arc", prv_clamp_scale(h, 1, 99, 80, h * 20 / 25));
            prv_sweep(view, element, "hr-dial-arc-2", prv_clamp_scale(h, 101, 199, 80, (h * 80 - 8000) / 100));
            prv_sweep(view, element, "hr-dial-arc-3", prv_clamp_scale(h, 201, 299, 80, (h * 80 - 16000) / 100));
        }
        prv_fire(view, element, "hr-dial-bg-zone", time, custom ? k_ev_disable : k_ev_enable);
        prv_fire(view, element, "hr-dial-bg-custom", time, custom ? k_ev_enable : k_ev_disable);
        prv_icons(view, element, prv_in_zone(custom, p.zone));
        prv_valid(view, element, 0, p.status == QX_HR_STATUS_VALID, time);
    }
    return 0;
}

// Passes the sample on to two children, "pulse" with the words unchanged and "dial" with a single
// position worked out here. Unlike the other two dials it does not call HeartBeat_Event itself,
// and it ends in default_widget_event.
int32_t HrQuad_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                     int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove || (code >= QX_EV_ANIMATIONSTART && code <= QX_EV_ANIMATIONITERATION)) return 0;
    if (pelu_elem_contains(view, element, source)) {
        return default_widget_event(view, source, element, time, code, length, argument, data);
    }
    int32_t result = 0;
    if (!prv_begin(view, element, "HrQuad_Event", k_hr_quad_size, &result)) return result;
    // fields after the binding: custom flag, zone, valid flag
    if (prv_bind_pass(code, data)) {
        // With -1 in both fields, the first sample differs from them and so sets the icons and the
        // zone3 state.
        prv_set_field(view, element, 0, -1);
        prv_set_field(view, element, 1, -1);
        prv_bind(view, source, element, code);
    } else if (code == kpelu_ev_setvalue) {
        tQxHeartRateValue p;
        HeartRateValue_Unpack(length, &p);
        bool custom = p.custom != 0;
        bool valid = p.status == QX_HR_STATUS_VALID;
        int32_t pulse = QxValue_FindById(view, element, "pulse");
        if (pulse != PELU_REF_UNDEFINED) {
            if (prv_field(view, element, 1) != p.zone) prv_icons(view, pulse, prv_in_zone(custom, p.zone));
            int32_t status = call_event_handler(view, element, pulse, time, kpelu_ev_setvalue, length, argument, data);
            if (status != 0) {
                glueReportError(status, "HrQuad_Event", __LINE__);
                // Leaving here skips the stores at the end, so the old zone stays recorded and the
                // next sample compares against it again.
                return status;
            }
        }
        int32_t dial = QxValue_FindById(view, element, "dial");
        if (dial != PELU_REF_UNDEFINED) {
            if (prv_field(view, element, 0) != (custom ? 1 : 0)) {
                int32_t zone3 = QxValue_FindById(view, dial, "zone3");
                if (zone3 != PELU_REF_UNDEFINED) {
                    call_event_handler(view, element, zone3, time, kpelu_ev_setstate, k_undef, k_undef,
                                       custom ? k_ev_disable : k_ev_enable);
                }
            }
            // An invalid reading or an undefined position puts the dial back to 0.
            int64_t position = 0;
            if (argument != k_undef && valid) {
                auto pct = static_cast<int32_t>(argument);
                // Standard zones get a quarter of the dial each: zone 2 at 40 per cent is 10 + 50
                // = 60. The custom zone gets the middle third, from 101 / 3 = 33 to 201 / 3 = 67.
                position = custom && p.zone == 1 ? (pct + 100 * p.zone + 1) / 3 : pct / 4 + 25 * p.zone;
            }
            call_event_handler(view, element, dial, time, kpelu_ev_setvalue, k_undef, 0, position);
            Qx_Widget_Fire(view, dial, time, valid ? k_ev_highlight : k_ev_unhighlight, 0);
        }
        // Stored last, because the comparisons above need the values of the previous sample.
        prv_set_field(view, element, 0, custom ? 1 : 0);
        prv_set_field(view, element, 1, p.zone);
        prv_valid(view, element, 2, valid, time);
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

// Reaches its arcs through animations: it computes three end values, writes them to anim-zone-1 to
// anim-zone-3 and then fires highlight on those. It keeps no fields of its own between samples.
int32_t HrTriad_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                      int64_t argument, int64_t data) {
    int32_t status = HeartBeat_Event(view, source, element, time, code, length, argument, data);
    if (status != 0) return status;
    if (pelu_elem_contains(view, element, source) || code == kpelu_ev_mousemove ||
        (code >= QX_EV_ANIMATIONSTART && code <= QX_EV_ANIMATIONITERATION)) {
        return 0;
    }
    int32_t result = 0;
    if (!prv_begin(view, element, "HrTriad_Event", k_hr_triad_size, &result)) return result;
    if (prv_bind_pass(code, data)) {
        prv_bind(view, source, element, code);
    } else if (code == kpelu_ev_setvalue) {
        tQxHeartRateValue p;
        HeartRateValue_Unpack(length, &p);
        // Asks the library for the custom setting instead of using the flag in the sample's length
        // word.
        bool custom = Qxapps_Lib_HeartRateHasCustomZones();
        int64_t h = p.zone == 0 || argument == k_undef ? INT32_MIN : static_cast<int32_t>(argument);
        int32_t arcs[3] = {0, 0, 0};
        if (custom) {
            arcs[0] = h < 1 ? 0 : h >= 100 ? 360 : static_cast<int32_t>(h * 360 / 100);
        } else if (p.zone >= 1 && p.zone <= 3) {
            // A full zone is 110, with zones below the current one full and those above empty:
            // zone 2 at 50 per cent gives 110, 55, 0. An undefined position counts as 0 in its
            // zone.
            int64_t f = h < 0 ? 0 : h * 110 / 100;
            if (f > 110) f = 110;
            for (uint32_t i = 0; i + 1 < p.zone; ++i) arcs[i] = 110;
            arcs[p.zone - 1] = static_cast<int32_t>(f);
        }
        int32_t background = QxValue_FindById(view, element, "anim-background");
        if (QxShape_IsAnimation(view, background)) {
            QxShape_AnimSetTo(view, background, 0, custom ? 360 : 110);
            start_event_animation(view, background, time, kpelu_ev_load, 0);
        }
        if (custom) {
            // In custom mode the three background parts join into a full turn: each fills 120,
            // with start values 300, 420 and 540.
            for (int i = 1; i <= 3; ++i) {
                char id[40];
                std::snprintf(id, sizeof id, "%s-%d", "anim-rotate-fill-zone", i);
                prv_anim_target(view, element, id, 120, -1);
                std::snprintf(id, sizeof id, "%s-%d", "anim-rotate-start-zone", i);
                prv_anim_target(view, element, id, 180 + 120 * i, -1);
            }
        }
        prv_icons(view, element, prv_in_zone(custom, p.zone));
        for (int i = 0; i < 3; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "anim-zone-%d", i + 1);
            int32_t anim = QxValue_FindById(view, element, id);
            if (!QxShape_IsAnimation(view, anim)) continue;
            // Empty and full arcs are set with duration 0 and others with 200. Both values are
            // written before the highlight is fired, so they are in place when it is handled.
            prv_anim_target(view, element, id, arcs[i], arcs[i] == 0 || arcs[i] == 110 ? 0 : 200);
            Qx_Widget_Fire(view, anim, time, k_ev_highlight, 0);
        }
    }
    return 0;
}

// Places the group directly for the first sample after binding and animates it from its current
// offset for later ones.
int32_t zone_background_widget_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                     int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove || (code >= QX_EV_ANIMATIONSTART && code <= QX_EV_ANIMATIONITERATION)) return 0;
    if (pelu_elem_contains(view, element, source)) {
        return default_widget_event(view, source, element, time, code, length, argument, data);
    }
    int32_t result = 0;
    if (!prv_begin(view, element, "zone_background_widget_event", k_zone_bg_size, &result)) return result;
    if (prv_bind_pass(code, data)) {
        // Marks the next sample as the first one. The flag is cleared only once the group has been
        // placed, so a sample that finds no group leaves it set.
        prv_set_field(view, element, 0, 1);
        prv_bind(view, source, element, code);
        return 0;
    }
    if (code != kpelu_ev_setvalue) return 0;
    // An undefined value counts as rate 0, not as the undefined rate for which
    // ZoneBackground_HueForRate returns 100 per cent.
    int32_t rate = data == k_undef ? 0 : static_cast<int32_t>(data);
    uint32_t offset = ZoneBackground_HueForRate(rate);
    int32_t group = QxValue_FindById(view, element, "zone-background-group");
    if (prv_field(view, element, 0) != 0) {
        if (!QxShape_IsGroup(view, group)) {
            glueReportError(0, "SetBackground", __LINE__);
            return 0;
        }
        QxShape_SetTranslate(view, group, 1, offset);
        prv_set_field(view, element, 0, 0);
        return 0;
    }
    int32_t anim =
        QxShape_IsGroup(view, group) ? QxValue_FindById(view, group, "zone-background-animation") : PELU_REF_UNDEFINED;
    if (!QxShape_IsAnimation(view, anim)) {
        glueReportError(0, "AnimateBackground", __LINE__);
        return 0;
    }
    uint32_t before = QxShape_Translate(view, group, 1);
    // Resolving against 100 turns a percentage into its plain number, so the two offsets can be
    // subtracted below.
    int32_t was = before == QX_LENGTH_UNDEFINED ? 0 : Qx_Widget_Resolve(before, 100);
    int32_t now = Qx_Widget_Resolve(offset, 100);
    // Components 0 and 2 get the same word as start and end and so stand still; component 1, the
    // vertical offset, runs to the new value.
    for (uint32_t c = 0; c < 3; ++c) {
        uint32_t word = QxShape_Translate(view, group, c);
        QxShape_AnimSetFromWord(view, anim, c, word);
        QxShape_AnimSetToWord(view, anim, c, c == 1 ? offset : word);
    }
    // The time grows with the distance, which keeps the speed even: from -133 to -266 is 133 * 4 =
    // 532.
    QxShape_AnimSetDuration(view, anim, static_cast<uint32_t>(std::abs(now - was)) * 4u);
    // The order matters: the group has to end up selected, and it may still be selected from the
    // sample before.
    Qx_Widget_Fire(view, group, time, kpelu_ev_unselect, 0);
    Qx_Widget_Fire(view, group, time, kpelu_ev_select, 0);
    return 0;
}
