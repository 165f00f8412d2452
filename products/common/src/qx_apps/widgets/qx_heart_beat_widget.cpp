// The heart-rate binding and the heart-rate widgets.
#include "products/common/src/qx_apps/widgets/qx_heart_beat_widget.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/widgets/qx_value_types.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

namespace {

constexpr char k_source[] = "heart_beat_widget";
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_redraw_signal = 4;
constexpr uint32_t k_brief_type = 1;
// The value attribute of a heart-beat element holds the rate in its low 16 bits and this bit above
// them. UpdateHeartBeatAnimation sets it once the stored rate has been dealt with. HeartBeat_Event
// clears it by storing a plain new rate, which marks the timing as still to be done.
constexpr uint32_t k_timed_bit = 1u << 16;
constexpr uint32_t k_text_size = 32;
// Animation record fields.
constexpr uint32_t k_anim_begin = 24, k_anim_end = 32, k_anim_offset = 44, k_anim_dur = 48, k_anim_repeat = 60;
constexpr uint32_t k_anim_state = 73;
constexpr uint8_t k_anim_ended = 4;
// The begin field holds this value until the animation has been given a start time, so
// prv_anim_begun tests for it rather than for zero.
constexpr int64_t k_no_time = static_cast<int64_t>(0x8000000000000000ull);
constexpr uint32_t k_cached_width = 94;  // the measured width of a text element

// A heart-rate text block is the binding followed by a 32-bit flag that remembers whether the last
// value was valid.
constexpr uint32_t k_hr_text_size = 24;
constexpr uint32_t k_hr_zone_size = 24;
constexpr uint32_t k_azm_size = 16;

// Record fields are reached by byte offset, so memcpy is used to avoid relying on alignment or
// aliasing.
int64_t prv_rd64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void prv_wr64(uint8_t* p, int64_t v) { std::memcpy(p, &v, 8); }

tQxHeartRateBinding* prv_binding(PELUview* view, int32_t element) {
    return reinterpret_cast<tQxHeartRateBinding*>(Qx_Widget_Data(view, element));
}

// Returns a copy of the binding, so a change to it has to be copied back into the block to take
// effect.
tQxHeartRateBinding prv_read(const void* at) {
    tQxHeartRateBinding b;
    std::memcpy(&b, at, sizeof b);
    return b;
}

tQxGuiAppContext* prv_app(PELUview* view) {
    return static_cast<tQxGuiAppContext*>(glueGetApplicationContext(view->glue));
}

bool prv_is_animation(PELUview* view, int32_t e) {
    return pelu_elem_valid(view, e) && (pelu_elem_kind_word(view, e) & PELU_KIND_ANIMATION_GROUP) != 0;
}

// A missing id and an element that is not an animation give the same undefined reference, so
// callers have one case to test before they touch animation fields.
int32_t prv_anim(PELUview* view, int32_t element, const char* id) {
    int32_t e = QxValue_FindById(view, element, id);
    return prv_is_animation(view, e) ? e : PELU_REF_UNDEFINED;
}

bool prv_anim_begun(PELUview* view, int32_t e) { return prv_rd64(pelu_elem(view, e) + k_anim_begin) != k_no_time; }
bool prv_anim_ended(PELUview* view, int32_t e) { return pelu_elem(view, e)[k_anim_state] == k_anim_ended; }

// Durations and offsets are in milliseconds. This only writes the record; the caller still has to
// fire the animation.
void prv_anim_timing(PELUview* view, int32_t e, uint32_t dur, uint32_t repeat, uint32_t offset) {
    uint8_t* r = pelu_elem(view, e);
    pelu_wr32(r + k_anim_dur, dur);
    pelu_wr32(r + k_anim_repeat, repeat);
    pelu_wr32(r + k_anim_offset, offset);
}

int32_t prv_fire(PELUview* view, int32_t e, int64_t time, uint32_t code) {
    return trigger_event_animations(view, static_cast<PELUelementOffset>(e), time, code, 0);
}

// The callers treat the data block as a fixed layout, so a size mismatch must stop the event
// before the block is read or written.
bool prv_data_size_ok(PELUview* view, int32_t element, uint32_t size, const char* name, bool brief, uintptr_t self) {
    if (Qx_Widget_DataSize(view, element) == size) return true;
    if (brief) ASSERT_Log_Brief(k_brief_type, self);
    glueReportError(PELU_ERR_INVALID, name, __LINE__);
    return false;
}

// Load and unload count as bind passes only with data 2; with other data they go on to the
// ordinary handling.
bool prv_bind_pass(uint32_t code, int64_t data) {
    return (code == kpelu_ev_load || code == kpelu_ev_unload) && data == 2;
}

}  // namespace

// Custom takes bit 0, zone bits 1 to 7, status bits 8 to 15 and level bits 16 to 23. For example
// custom 1, zone 2, status 1 and level 3 give 1 + 4 + 0x100 + 0x30000 = 0x30105.
// HeartRateValue_Unpack must keep the same layout, since the word travels as the length argument
// of a setvalue event.
int64_t HeartRateValue_Pack(const tQxHeartRateValue* parts) {
    return static_cast<int64_t>((parts->custom & 1u) | ((parts->zone & 0x7Fu) << 1) |
                                (static_cast<uint32_t>(parts->status) << 8) |
                                (static_cast<uint32_t>(parts->level) << 16));
}

// Only the low 24 bits are used. Zone can come out as high as 127 and level as high as 255, so the
// handlers check the range themselves.
void HeartRateValue_Unpack(int64_t word, tQxHeartRateValue* parts) {
    auto w = static_cast<uint32_t>(word);
    parts->custom = static_cast<uint8_t>(w & 1u);
    parts->zone = static_cast<uint8_t>((w >> 1) & 0x7Fu);
    parts->status = static_cast<uint8_t>((w >> 8) & 0xFFu);
    parts->level = static_cast<uint8_t>((w >> 16) & 0xFFu);
}

// Ties a widget's data block to the heart-rate source. The address of the block is the callback
// context and is used again to unregister, so the block must stay in place between load and
// unload. A null view means not bound.
int32_t HeartRateWidget_Bind(PELUview* view, int32_t source, int32_t element, uint32_t code,
                             tQxHeartRateBinding* binding) {
    if (binding == nullptr) return 0;
    tQxHeartRateBinding b = prv_read(binding);
    if (code == kpelu_ev_load) {
        // A repeated load for the same view must not register the callback twice.
        if (b.view == view) return 0;
        b = {view, source, element};
        // Stored before registering, because HeartRateCallback reads this block and treats a null
        // view as fatal.
        std::memcpy(binding, &b, sizeof b);
        Qxapps_Lib_HeartRateRegisterCallback(prv_app(view), HeartRateCallback, binding, true);
    } else if (code == kpelu_ev_unload && b.view != nullptr) {
        // unregistered before the view goes, so a bound callback always sees a live binding
        Qxapps_Lib_HeartRateUnregisterCallback(prv_app(b.view), HeartRateCallback, binding);
        // Clearing the view makes a second unload do nothing and lets a later load bind again.
        b.view = nullptr;
        std::memcpy(binding, &b, sizeof b);
    }
    return 0;
}

// Turns a heart-rate sample into a setvalue event for the bound element: length carries the packed
// parts, argument the zone percentage and data the beats per minute. The widgets below decode that
// same triple. Afterwards the main thread is signalled to redraw, even if the handler reported an
// error.
void HeartRateCallback(const tQxAppsHrSample* sample, void* binding) {
    if (sample == nullptr || binding == nullptr) QX_Assert_Fatal(k_source, __LINE__);
    tQxHeartRateBinding b = prv_read(binding);
    if (b.view == nullptr) QX_Assert_Fatal(k_source, __LINE__);
    tQxAppsHrZone zone = {};
    Qxapps_Lib_HeartRateGetZone(prv_app(b.view), &zone);
    tQxHeartRateValue parts = {static_cast<uint8_t>(zone.flags & 1u), 0, 0, 0};
    int64_t argument = k_undef;
    int64_t data = k_undef;
    // With status 0 only the custom bit is passed on. Zone, status and level stay 0, and argument
    // and data stay undefined, so no old reading is shown as current.
    if (sample->status != 0) {
        parts.zone = static_cast<uint8_t>((zone.flags >> 1) & 3u);
        parts.status = static_cast<uint8_t>(sample->status);
        parts.level = zone.custom_zone;
        // A rate of 0 is sent as undefined, so widgets show dashes instead of a number.
        data = sample->bpm != 0 ? sample->bpm : k_undef;
        argument = zone.percent;
    }
    int32_t status = call_event_handler(b.view, b.source, b.element, glueGetTicks(), kpelu_ev_setvalue,
                                        HeartRateValue_Pack(&parts), argument, data);
    if (status != 0) glueReportError(status, "HeartRateCallback", __LINE__);
    glueSignalMainThread(b.view->glue, k_redraw_signal);
}

int32_t UpdateHeartBeatAnimation(PELUview* view, int32_t element, int64_t time) {
    auto value = static_cast<uint32_t>(QxValue_Get(view, element, kpelu_attr_value));
    // This is the unset attribute value; it has to become 0 before the timed bit is added.
    if (value == 0x80000000u) value = 0;
    // The bit is set before the animations are looked up, so a widget without them is marked as
    // done too.
    QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(value | k_timed_bit));
    int32_t up = prv_anim(view, element, "pulse-up-anim");
    int32_t down = prv_anim(view, element, "pulse-down-anim");
    if (up == PELU_REF_UNDEFINED || down == PELU_REF_UNDEFINED) return 0;
    uint32_t rate = value & 0xFFFFu;
    int32_t status = 0;
    // A rate of 0 must not reach the division.
    if (rate > 0) {
        uint32_t period = 60000 / rate;
        uint32_t down_phase = period * 433 / 1000;
        prv_anim_timing(view, down, down_phase, period, 0);
        prv_anim_timing(view, up, period - down_phase, period, down_phase);
        // While the down phase is running it is not restarted: its end moves to begin plus the new
        // length. The up phase is fired with that same begin time, so its offset counts from the
        // start of the current beat and not from now.
        if (prv_anim_begun(view, down) && !prv_anim_ended(view, down)) {
            int64_t begin = prv_rd64(pelu_elem(view, down) + k_anim_begin);
            prv_wr64(pelu_elem(view, down) + k_anim_end, begin + down_phase);
            status = prv_fire(view, up, begin, 22);
        } else {
            status = prv_fire(view, down, time, 22);
            if (status == 0) status = prv_fire(view, up, time, 22);
        }
    } else {
        // Without a rate both animations get code 23 in place of 22, and their timings are left as
        // they were.
        status = prv_fire(view, down, time, 23);
        if (status == 0) status = prv_fire(view, up, time, 23);
    }
    if (status != 0) glueReportError(status, "UpdateHeartBeatAnimation", __LINE__);
    return status;
}

// Keeps the rate text and the pulse in line with the value. A new rate is stored and shown at
// once, but while the pulse is running its timing waits for code 42 from pulse-down-anim, so the
// tempo does not change in the middle of a beat.
int32_t HeartBeat_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t length,
                        int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove || code == 43 || code == 44) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "HeartBeat_Event", __LINE__);
        return PELU_ERR_INVALID;
    }
    auto value = static_cast<uint32_t>(QxValue_Get(view, element, kpelu_attr_value));
    if (code == 42) {
        // A clear timed bit means a rate was stored but not yet applied to the animations. Once it
        // is set, further events of this kind change nothing.
        if ((value & k_timed_bit) == 0 && pelu_elem_valid(view, source) &&
            std::strcmp(pelu_elem_id_text(view, source), "pulse-down-anim") == 0) {
            return UpdateHeartBeatAnimation(view, element, time);
        }
        return 0;
    }
    // This test has to follow the code 42 branch, because pulse-down-anim is looked up inside this
    // element and its event would otherwise go to the default handler.
    if (pelu_elem_contains(view, element, source)) {
        return default_widget_event(view, source, element, time, code, length, argument, data);
    }
    // The data argument carries the address of an int32_t to fill. The timed bit is masked off, so
    // the caller sees the bare rate.
    if (code == kpelu_ev_getvalue) {
        if (data == 0 || data == k_undef) return PELU_ERR_INVALID;
        *reinterpret_cast<int32_t*>(static_cast<intptr_t>(data)) = static_cast<int32_t>(value & 0xFFFFu);
        return 0;
    }
    bool loaded = (code == kpelu_ev_load || code == kpelu_ev_reload) && data == 2;
    if (!loaded && code != kpelu_ev_setvalue) {
        return default_widget_event(view, source, element, time, code, length, argument, data);
    }
    uint32_t rate = 0;
    if (loaded) {
        // An unset value, one of 0x20000 or more, and one whose low 16 bits are zero all load as
        // no rate.
        rate = value != 0x80000000u && value < 0x20000u && (value & 0xFFFFu) != 0 ? value : 0;
    } else {
        tQxHeartRateValue parts;
        HeartRateValue_Unpack(length, &parts);
        // An invalid status, an undefined rate and a rate of 0 all leave rate at 0, which shows as
        // dashes.
        if (parts.status == QX_HR_STATUS_VALID && data != k_undef && data != 0) {
            // Rejected before anything is stored, so the previous rate and text stay. The low half
            // must not be zero because that is where the rate is read from later.
            if (data < 0 || data > 0x1FFFF || (data & 0xFFFF) == 0) {
                glueReportError(PELU_ERR_INVALID, "HeartBeat_Event", __LINE__);
                return PELU_ERR_INVALID;
            }
            rate = static_cast<uint32_t>(data);
        }
        // Only the low 16 bits are compared, so the timed bit does not count as a change: a stored
        // 0x10048 equals a new 72. An unchanged rate leaves text and timing alone.
        if (value != 0x80000000u && rate == (value & 0xFFFFu)) {
            return default_widget_event(view, source, element, time, code, length, argument, data);
        }
    }
    QxValue_Set(view, element, kpelu_attr_value, static_cast<int32_t>(rate));
    char text[k_text_size];
    if (rate == 0)
        std::snprintf(text, sizeof text, "--");
    else
        std::snprintf(text, sizeof text, "%i", static_cast<int>(rate));
    int32_t target = QxValue_FindById(view, element, "heart-rate-text");
    // Without a separate text element the widget itself receives the text, with the string length
    // in length and the buffer address in data.
    if (target == PELU_REF_UNDEFINED) {
        default_widget_event(view, source, element, time, kpelu_ev_settext, static_cast<int64_t>(std::strlen(text)),
                             k_undef, static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
    } else {
        QxValue_SetText(view, element, target, time, text);
    }
    int32_t down = prv_anim(view, element, "pulse-down-anim");
    // The timing is applied right away only if no beat is under way or the rate has dropped to 0.
    // Otherwise the code 42 branch picks it up later.
    if (down != PELU_REF_UNDEFINED && (!prv_anim_begun(view, down) || rate == 0 || prv_anim_ended(view, down))) {
        UpdateHeartBeatAnimation(view, element, time);
    }
    // The value is already stored and shown by now, so a setvalue is passed on as code 0.
    return default_widget_event(view, source, element, time, code == kpelu_ev_setvalue ? 0 : code, length, argument,
                                data);
}

// Shows the bound heart rate as text and keeps the widget as wide as that text. A setvalue is
// fully handled here; it updates the text, the remembered validity, the measured width and, if the
// width changed, the parent.
int32_t heart_rate_text_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "heart_rate_text_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    int32_t text_elem = QxValue_FindChildById(view, element, "text");
    if (!prv_data_size_ok(view, element, k_hr_text_size, "heart_rate_text_event", true,
                          reinterpret_cast<uintptr_t>(&heart_rate_text_event))) {
        return PELU_ERR_INVALID;
    }
    uint8_t* block = Qx_Widget_Data(view, element);
    if (prv_bind_pass(code, data)) {
        HeartRateWidget_Bind(view, source, element, code, reinterpret_cast<tQxHeartRateBinding*>(block));
    } else if (code == kpelu_ev_setvalue) {
        tQxHeartRateValue parts;
        HeartRateValue_Unpack(length, &parts);
        int32_t valid = parts.status == QX_HR_STATUS_VALID ? 1 : 0;
        char text[k_text_size];
        if (valid != 0 && data != k_undef) {
            // The number is held to 0 to 999, so at most three digits are shown; 1200 appears as
            // 999.
            int64_t shown = data > 999 ? 999 : data < 0 ? 0 : data;
            std::snprintf(text, sizeof text, "%d", static_cast<int>(shown));
            Qxapps_Lib_LocaleToAltDigits(text, sizeof text, kqx_locale_digits_alternate_but_leading_one);
        } else {
            std::snprintf(text, sizeof text, "--");
        }
        int32_t was = 0;
        std::memcpy(&was, block + sizeof(tQxHeartRateBinding), sizeof was);
        // Code 22 or 23 is sent only when validity changes, not with every sample. The flag is
        // compared and stored as a whole 32-bit word, so it must stay exactly 0 or 1.
        if (was != valid) {
            std::memcpy(block + sizeof(tQxHeartRateBinding), &valid, sizeof valid);
            default_widget_event(view, source, element, time, valid != 0 ? 22 : 23, 0, 0, 0);
        }
        default_widget_event(view, source, element, time, kpelu_ev_settext, static_cast<int64_t>(std::strlen(text)),
                             k_undef, static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
        if (pelu_is_text_element(view, text_elem)) {
            const char* family = get_svgml_font_family(view, text_elem);
            // The text is measured with the element's own font family, size and style, so the
            // width matches what is drawn. A missing family is passed as an empty string.
            int32_t width = Qx_Widget_TextWidth(
                view, family != nullptr ? family : "", static_cast<uint32_t>(get_svgml_font_size(view, text_elem)),
                get_svgml_text_style_flags(view, text_elem), text, static_cast<int32_t>(std::strlen(text)));
            pelu_wr16(pelu_elem(view, text_elem) + k_cached_width, static_cast<uint16_t>(width));
            // The width attribute is read back as a signed 16-bit number, so it can be compared
            // with the measured width.
            int32_t before = static_cast<int16_t>(pelu_elem_attr(view, element, kpelu_attr_width, 0) & 0xFFFF);
            // The parent is told to resize only when the width really changed; otherwise each
            // sample would cause a new layout.
            if (before != width) {
                pelu_set_widget_int(view, element, kpelu_attr_width, width & 0xFFFF);
                int32_t parent = pelu_elem_parent(view, element);
                if (pelu_elem_valid(view, parent)) {
                    post_event_handler(view, element, parent, time, kpelu_ev_setsize, k_undef, k_undef, k_undef);
                }
            }
        }
        return 0;
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

// Fires the transition for the zone, then sets each dot, then the heart, and stops at the first
// failure. A missing transition or dot is skipped, but a missing zone-heart-beat is an error. A
// zone above 3 is treated as 0, which also keeps both table lookups in range.
int32_t update_heart_rate_zone(PELUview* view, int32_t element, int64_t time, uint32_t zone, uint32_t mode) {
    static const char* const k_transitions[] = {"heart-to-out-of-zone", "heart-to-fat-burn", "heart-to-cardio",
                                                "heart-to-peak"};
    static const uint8_t k_dots[] = {0x0, 0xC, 0x9, 0x3};  // bit n-1: dot n selected
    (void)mode;
    if (zone > 3) zone = 0;
    int32_t status = 0;
    int32_t transition = QxValue_FindById(view, element, k_transitions[zone]);
    if (transition != PELU_REF_UNDEFINED) status = prv_fire(view, transition, time, 22);
    for (uint32_t dot = 1; dot <= 4 && status == 0; ++dot) {
        char id[16];
        std::snprintf(id, sizeof id, "zone-dot-%u", dot);
        int32_t e = QxValue_FindById(view, element, id);
        if (e == PELU_REF_UNDEFINED) continue;
        // Each dot found gets one code or the other, so dots left over from the previous zone are
        // switched as well.
        status = prv_fire(view, e, time, (k_dots[zone] >> (dot - 1)) & 1u ? 20 : 21);
    }
    if (status == 0) {
        int32_t beat = QxValue_FindById(view, element, "zone-heart-beat");
        if (beat == PELU_REF_UNDEFINED) {
            status = PELU_ERR_INVALID;
        } else {
            // Zone 0 gives the heart code 21; zones 1 to 3 give it 20.
            status = prv_fire(view, beat, time, zone != 0 ? 20 : 21);
        }
    }
    if (status != 0) glueReportError(status, "update_heart_rate_zone", __LINE__);
    return status;
}

// Binds to the heart rate, shows the number and passes the sample on to a nested heart. The zone
// picture is redrawn only when the zone changes, so the value attribute of this element holds the
// zone and not the rate.
int32_t heart_rate_zone_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "heart_rate_zone_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (!prv_data_size_ok(view, element, k_hr_zone_size, "heart_rate_zone_event", false, 0)) return PELU_ERR_INVALID;
    if (pelu_elem_contains(view, element, source)) {
        return default_widget_event(view, source, element, time, code, length, argument, data);
    }
    if (prv_bind_pass(code, data)) {
        HeartRateWidget_Bind(view, source, element, code, prv_binding(view, element));
        // Nothing has been drawn yet on load, so the stored zone is shown without waiting for a
        // change. An out-of-range attribute is drawn as zone 0 but is not rewritten.
        if (code == kpelu_ev_load) {
            int32_t zone = QxValue_Get(view, element, kpelu_attr_value);
            if (zone < 0 || zone > 3) zone = 0;
            update_heart_rate_zone(view, element, time, static_cast<uint32_t>(zone), 3);
        }
    } else if (code == kpelu_ev_setvalue) {
        // The handler can run on the heart element itself. In that case the element stands for the
        // heart, and the check below keeps it from sending the event to itself.
        int32_t beat = std::strcmp(pelu_elem_id_text(view, element), "zone-heart-beat") == 0
                           ? element
                           : QxValue_FindById(view, element, "zone-heart-beat");
        if (beat != PELU_REF_UNDEFINED && beat != element && pelu_elem_kind_index(view, beat) == PELU_KIND_INDEX_USE) {
            // The three arguments go on unchanged, so the nested heart unpacks the same word and
            // reads the same rate.
            call_event_handler(view, element, beat, time, kpelu_ev_setvalue, length, argument, data);
        }
        char text[k_text_size];
        // Only the low 31 bits are tested, so both 0 and a low word of 0x80000000 show dashes.
        if ((data & 0x7FFFFFFF) == 0)
            std::snprintf(text, sizeof text, "--");
        else
            std::snprintf(text, sizeof text, "%d", static_cast<int>(data));
        default_widget_event(view, source, element, time, kpelu_ev_settext, static_cast<int64_t>(std::strlen(text)),
                             k_undef, static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
        tQxHeartRateValue parts;
        HeartRateValue_Unpack(length, &parts);
        // Zone has seven bits in the packed word, so values above 3 are possible. By this point
        // the text and the nested heart have already been updated; only the zone picture is left
        // as it was.
        if (parts.zone > 3) return PELU_ERR_INVALID;
        if (QxValue_Get(view, element, kpelu_attr_value) != parts.zone) {
            QxValue_Set(view, element, kpelu_attr_value, parts.zone);
            update_heart_rate_zone(view, element, time, parts.zone, 0);
        }
        return default_widget_event(view, source, element, time, 0, length, argument, data);
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}

// Shows the level by switching between coloured parts and their gray twins. Level 0 shows both
// gray parts, level 1 colours the middle, and levels 2 and 3 colour the top as well. Codes other
// than the bind passes and setvalue are ignored with status 0.
int32_t ActiveZoneMinutesIconEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                   int64_t length, int64_t argument, int64_t data) {
    (void)time;
    (void)argument;
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "ActiveZoneMinutesIconEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (!prv_data_size_ok(view, element, k_azm_size, "ActiveZoneMinutesIconEvent", false, 0)) {
        return PELU_ERR_INVALID;
    }
    if (prv_bind_pass(code, data)) {
        HeartRateWidget_Bind(view, source, element, code, prv_binding(view, element));
    } else if (code == kpelu_ev_setvalue) {
        tQxHeartRateValue parts;
        HeartRateValue_Unpack(length, &parts);
        // An unknown level leaves the icon as it is.
        if (parts.level > 3) return 0;
        bool top = parts.level >= 2;
        bool middle = parts.level >= 1;
        const struct {
            const char* id;
            bool shown;
        } k_parts[] = {{"top", top}, {"top-gray", !top}, {"middle", middle}, {"middle-gray", !middle}};
        // In each pair exactly one part is asked to show, so a part and its gray twin do not
        // overlap.
        for (const auto& p : k_parts) {
            QxValue_SetDisplay(view, QxValue_FindById(view, element, p.id),
                               p.shown ? QX_WIDGET_SHOWN : QX_WIDGET_HIDDEN);
        }
    }
    return 0;
}

namespace {
// The second and third labels are found by adding to the first id, so the three string ids must
// stay consecutive.
constexpr uint32_t k_azm_ids[] = {kqx_str_azm, kqx_str_azm + 1, kqx_str_azm + 2};
constexpr uint32_t k_azm_short_ids[] = {kqx_str_azm_short};
const tQxUnitRow k_azm_row = {{k_azm_ids, 3}, {k_azm_short_ids, 1}};

// Formatting callback handed to ValueWidgetContainerEvent. It reads the number from the value
// attribute and updates the texts with the labels in k_azm_row.
int32_t prv_azm_format(PELUview* view, int32_t element, int64_t time, uint32_t) {
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "ValueUpdateCallback", __LINE__);
        return PELU_ERR_INVALID;
    }
    int32_t value = QxValue_Get(view, element, kpelu_attr_value);
    // An unset value leaves the present text alone.
    if (value == PELU_REF_UNDEFINED) return 0;
    char text[k_text_size];
    // If formatting fails the text becomes empty, so an unfinished buffer is not shown. The limit
    // of 16 lies within the 32-byte buffer.
    if (Qxapps_Lib_LocaleFormatInt(text, 16, value, kqx_locale_digits_alternate_but_leading_one) == 0) text[0] = 0;
    ValueWidget_UpdateTexts(view, element, time, &k_azm_row, nullptr, nullptr, text, nullptr, nullptr);
    return 0;
}
}  // namespace

// Shows the minutes through the shared value container and, in mode 2, also follows the heart rate
// to name the current level in the subtitle.
int32_t ActiveZoneMinutesValueEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                    int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "ActiveZoneMinutesValueEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Only mode 2 uses the binding block, so in other modes its size is not checked and no
    // callback is registered.
    bool bound = QxValue_Get(view, element, kpelu_attr_mode) == 2;
    if (bound && !prv_data_size_ok(view, element, k_azm_size, "ActiveZoneMinutesValueEvent", false, 0)) {
        return PELU_ERR_INVALID;
    }
    if (bound && prv_bind_pass(code, data)) {
        HeartRateWidget_Bind(view, source, element, code, prv_binding(view, element));
        // A bind pass ends here, so in mode 2 the container does not see a load with data 2.
        return 0;
    }
    if (code == kpelu_ev_setvalue) {
        if (bound) {
            tQxHeartRateValue parts;
            HeartRateValue_Unpack(length, &parts);
            // A level above 3 counts as 0. There are three labels for four levels, so levels 2 and
            // 3 share the last one.
            uint32_t level = parts.level > 3 ? 0 : parts.level;
            char subtitle[QX_UNIT_LABEL_SIZE] = {};
            uint32_t n = 0;
            if (Qx_Vos_I18n_SysLocaleGetText(QX_STR_AZM_LEVEL[level > 2 ? 2 : level], subtitle, sizeof subtitle, &n) !=
                kqx_ok) {
                // A failed lookup gives an empty subtitle instead of whatever the call may have
                // left in the buffer.
                subtitle[0] = '\0';
            }
            QxValue_SetText(view, element, QxValue_FindById(view, element, "subtitle-azm"), time, subtitle);
        }
        return ValueWidgetContainerEvent(view, source, element, time, code, length, argument, data, prv_azm_format, 0);
    }
    // Text set on the widget goes to its primary element, whose cached width is then measured
    // again to match the new text. Null or undefined data changes nothing.
    if (code == kpelu_ev_settext) {
        int32_t primary = QxValue_FindById(view, element, "primary");
        if (pelu_is_text_element(view, primary) && data != 0 && data != k_undef) {
            QxValue_SetText(view, element, primary, time, reinterpret_cast<const char*>(static_cast<intptr_t>(data)));
            int32_t n = 0;
            // The record is fetched after the text was set, so the length and characters measured
            // are the ones now stored in the element.
            const uint8_t* r = pelu_elem(view, primary);
            n = static_cast<int16_t>(pelu_rd16(r + PELU_TEXT_LENGTH));
            const char* family = get_svgml_font_family(view, primary);
            int32_t width = Qx_Widget_TextWidth(
                view, family != nullptr ? family : "", static_cast<uint32_t>(get_svgml_font_size(view, primary)),
                get_svgml_text_style_flags(view, primary),
                reinterpret_cast<const char*>(r + get_text_buffer_offset(pelu_rec_kind(r))), n);
            pelu_wr16(pelu_elem(view, primary) + k_cached_width, static_cast<uint16_t>(width));
        }
        return 0;
    }
    // Only these codes reach the container handler; what is left returns 0 without any default
    // handling.
    if (code == kpelu_ev_load || code == kpelu_ev_reload || code == kpelu_ev_setmode || code == kpelu_ev_getvalue ||
        code == kpelu_ev_getmode || code == kpelu_ev_setsize) {
        return ValueWidgetContainerEvent(view, source, element, time, code, length, argument, data, prv_azm_format, 0);
    }
    return 0;
}
