// The starfield (see the header).
#include "products/common/src/qx_apps/widgets/qx_starfield.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_sprite_image.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Drives one star of a starfield through its cycle. Activation sets mode to 1 and restarts the
// star: a pseudo-random placement picks kind, position and delay, these go into the element, its
// image and its child animations, and the enable event is fired last. When the closing animation
// ends, the event handler reads mode and either restarts the star elsewhere or fires the disable
// event. Deactivation therefore only clears mode and lets the running star finish.
static constexpr char kQxSource[] = "products/common/src/qx_apps/widgets/qx_starfield";
constexpr uint32_t k_enable = 26, k_disable = 27, k_setimage = 60;
constexpr int32_t k_margin = 6, k_edge = 11, k_max_delay = 693;
constexpr uint32_t k_lcg_a = 0x19660Du, k_lcg_c = 0x3C6EF35Fu;

// Both rows play at 33 ms a frame: 429 / 13 and 693 / 21. Changing frames without duration changes
// the speed of the star.
const tQxStarKind k_kinds[QX_STAR_KINDS] = {
    {8, 13, 429, 0, "/mnt/sysassets/widgets/images/starfield/star_a_01.png"},
    {14, 21, 693, 0, "/mnt/sysassets/widgets/images/starfield/star_b_01.png"},
};

// One step of a linear congruential generator. The unsigned arithmetic wraps modulo 2^32, which is
// the modulus the generator relies on.
uint32_t prv_next(uint32_t s) { return s * k_lcg_a + k_lcg_c; }

bool prv_is_use(PELUview* view, int32_t element) {
    return pelu_elem_valid(view, element) && pelu_elem_kind_index(view, element) == PELU_KIND_INDEX_USE;
}

// Returns the error as well as reporting it, so a caller can report and leave in one statement.
int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

int32_t prv_set_location(PELUview* view, int32_t element, const tQxStarKind& k, const tQxStarPlacement& p) {
    if (!prv_is_use(view, element)) return prv_report("StarfieldWidget_SetLocation", 263);
    // The margin is added here and not in the placement, so p.x of 0 ends up at 6.
    Qx_Widget_SetWord(view, element, kpelu_attr_x, Qx_Length(0, p.x + k_margin));
    Qx_Widget_SetWord(view, element, kpelu_attr_y, Qx_Length(0, p.y + k_margin));
    Qx_Widget_SetWord(view, element, kpelu_attr_width, Qx_Length(0, k.size));
    Qx_Widget_SetWord(view, element, kpelu_attr_height, Qx_Length(0, k.size));
    return 0;
}

// Expects the image as a descendant with the id "starfield-image". The path travels in the event
// as a length and a raw pointer; the pointer refers to a string literal, so it stays valid after
// this call.
int32_t prv_set_image_sequence(PELUview* view, int32_t element, int64_t time, const tQxStarKind& k) {
    int32_t image = Qx_Widget_FindBelow(view, element, "starfield-image");
    if (!pelu_elem_valid(view, image)) return prv_report("StarfieldWidget_SetImageSequence", 189);
    if (!pelu_is_image_element(view, image)) return prv_report("StarfieldWidget_SetImageSequence", 194);
    // Half the size to the left and up puts the centre of the image on the origin: a size of 14
    // gives -7.
    Qx_Widget_SetWord(view, image, kpelu_attr_x, Qx_Length(0, -k.size / 2));
    Qx_Widget_SetWord(view, image, kpelu_attr_y, Qx_Length(0, -k.size / 2));
    int32_t status =
        default_widget_event(view, element, image, time, k_setimage, static_cast<int64_t>(std::strlen(k.image)),
                             PELU_WORD_UNDEFINED, static_cast<int64_t>(reinterpret_cast<intptr_t>(k.image)));
    if (status != 0) return glueReportError(status, "StarfieldWidget_SetImageSequence", 207), status;
    return 0;
}

bool prv_is_animation(PELUview* view, int32_t e) { return (pelu_elem_kind_word(view, e) & PELU_KIND_ANIMATION) != 0; }

int32_t prv_find_animation(PELUview* view, int32_t element, const char* id) {
    int32_t e = Qx_Widget_FindBelow(view, element, id);
    // The comma operator reports the error but yields the undefined reference, so callers test the
    // result as an element and not as a status.
    if (!pelu_elem_valid(view, e)) return prv_report("StarfieldWidget_FindAnimationElement", 102), PELU_REF_UNDEFINED;
    if (!prv_is_animation(view, e)) {
        return prv_report("StarfieldWidget_FindAnimationElement", 109), PELU_REF_UNDEFINED;
    }
    return e;
}

// Writes both ends even if the first write fails, and returns the first error. The buffer holds
// the longest 32-bit number, 11 characters with its sign, and the terminator.
int32_t prv_set_range(PELUview* view, int32_t anim, int32_t from, int32_t to) {
    char text[12];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(from));
    int32_t a = Qx_Widget_SetAttrText(view, anim, "from", text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(to));
    int32_t b = Qx_Widget_SetAttrText(view, anim, "to", text);
    return a != 0 ? a : b;
}

// The animation's duration and the offset of its begin trigger.
int32_t prv_set_timing(PELUview* view, int32_t element, const char* id, int32_t duration, int32_t begin) {
    int32_t anim = Qx_Widget_FindBelow(view, element, id);
    uint8_t* trigger = pelu_elem_valid(view, anim) && prv_is_animation(view, anim)
                           ? pelu_elem_attr_pointer(view, anim, kpelu_attr_begin)
                           : nullptr;
    // Both pointers are looked up before anything is written, so a missing attribute leaves the
    // old timing whole.
    uint8_t* dur = trigger != nullptr ? pelu_elem_attr_pointer(view, anim, kpelu_attr_dur) : nullptr;
    if (trigger == nullptr || dur == nullptr) return prv_report("StarfieldWidget_SetAnimationTiming", 236);
    pelu_wr32(trigger + 4, static_cast<uint32_t>(begin));
    pelu_wr32(dur, static_cast<uint32_t>(duration));
    return 0;
}

}  // namespace

const tQxStarKind& Qx_Starfield_Kind(uint32_t kind) { return k_kinds[kind < QX_STAR_KINDS ? kind : 0]; }

tQxStarPlacement Qx_Starfield_Place(int64_t time, int32_t offset, int32_t width, int32_t height, bool with_delay) {
    auto o = static_cast<uint32_t>(offset);
    // The seed mixes time and element offset, so starfields restarted at the same moment can still
    // differ. Equal arguments give equal placements.
    uint32_t s = static_cast<uint32_t>(time) * o + o;
    tQxStarPlacement p{};
    s = prv_next(s);
    p.kind = s & 1u;
    const tQxStarKind& k = k_kinds[p.kind];
    // The edge of 11 leaves the same 6 pixels free at the far side. For 336 and size 14 the room
    // is 311, x is at most 310, and with the margin the star ends at 310 + 6 + 14 = 330.
    int32_t room_x = width - k.size - k_edge, room_y = height - k.size - k_edge;
    s = prv_next(s);
    // Without room the coordinate is 0, which also keeps the remainder from dividing by zero.
    p.x = room_x > 0 ? static_cast<int32_t>(s % static_cast<uint32_t>(room_x)) : 0;
    s = prv_next(s);
    p.y = room_y > 0 ? static_cast<int32_t>(s % static_cast<uint32_t>(room_y)) : 0;
    // Drawn last, so kind and position are the same with or without a delay; the delay runs from 0
    // to 692.
    if (with_delay) {
        s = prv_next(s);
        p.delay = static_cast<int32_t>(s % static_cast<uint32_t>(k_max_delay));
    }
    return p;
}

// Stops at the first step that fails, before the enable event; what was written up to then stays
// in the elements.
int32_t StarfieldWidget_RestartStar(PELUview* view, int32_t element, int64_t time, bool with_delay) {
    int32_t width = 0, height = 0;
    // A failed query or an empty size falls back to 336 x 336, so a star can still be placed.
    if (peluGetViewportSize(view, &width, &height) != 0 || width <= 0 || height <= 0) {
        width = 336;
        height = 336;
    }
    tQxStarPlacement p = Qx_Starfield_Place(time, element, width, height, with_delay);
    const tQxStarKind& k = k_kinds[p.kind];
    int32_t status = prv_set_location(view, element, k, p);
    if (status != 0) return status;
    status = prv_set_image_sequence(view, element, time, k);
    if (status != 0) return status;
    int32_t start = prv_find_animation(view, element, "starfield-anim-start");
    int32_t end =
        pelu_elem_valid(view, start) ? prv_find_animation(view, element, "starfield-anim-end") : PELU_REF_UNDEFINED;
    if (!pelu_elem_valid(view, start) || !pelu_elem_valid(view, end)) {
        return prv_report("StarfieldWidget_RestartStar", 363);
    }
    // The second animation runs the frames backwards, from the last to 1, to close the star.
    prv_set_range(view, start, 1, k.frames);
    prv_set_range(view, end, k.frames, 1);
    struct {
        const char* id;
        int32_t duration, begin, line;
    } const steps[] = {
        {"starfield-enable", 0, p.delay, 370},
        {"starfield-anim-start", k.duration, p.delay, 377},
        {"starfield-anim-end", k.duration, p.delay + k.duration, 385},
        {"starfield-rotate", 0, p.delay, 392},
        {"starfield-restore", 0, p.delay + k.duration, 399},
    };
    for (const auto& step : steps) {
        if (prv_set_timing(view, element, step.id, step.duration, step.begin) != 0) {
            return prv_report("StarfieldWidget_RestartStar", step.line);
        }
    }
    // Comes after all timings are written, so that the animations start with the new values.
    return Qx_Widget_Fire(view, element, time, k_enable, 0);
}

int32_t StarfieldWidget_Activate(PELUview* view, int32_t element, int64_t time) {
    QX_CHECK_AT(view != nullptr, kQxSource, 485);
    if (!prv_is_use(view, element)) return prv_report("StarfieldWidget_Activate", 489);
    // Mode is set before the restart, because the end of the closing animation reads it to decide
    // whether to go on.
    pelu_set_widget_int(view, element, kpelu_attr_mode, 1);
    return StarfieldWidget_RestartStar(view, element, time, true);
}

int32_t StarfieldWidget_Deactivate(PELUview* view, int32_t element) {
    QX_CHECK_AT(view != nullptr, kQxSource, 519);
    if (!prv_is_use(view, element)) return prv_report("StarfieldWidget_Deactivate", 523);
    return pelu_set_widget_int(view, element, kpelu_attr_mode, 0);
}

int32_t StarfieldWidget_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second) {
    // Mouse moves are dropped before the element check and never reach the sprite handler.
    if (code == QX_EV_MOUSEMOVE) return 0;
    if (!prv_is_use(view, element)) return prv_report("StarfieldWidget_Event", 446);
    // Only the closing animation ends a cycle; the ends of the other animations just pass through.
    if (code == QX_EV_ANIMATIONEND && pelu_elem_valid(view, source) &&
        std::strcmp(pelu_elem_id_text(view, source), "starfield-anim-end") == 0) {
        int64_t mode = pelu_widget_int(view, element, kpelu_attr_mode);
        if (mode != 0) {
            // No delay from the second star on; the random delay is used at activation only.
            StarfieldWidget_RestartStar(view, element, time, false);
        } else {
            Qx_Widget_Fire(view, element, time, k_disable, 0);
        }
    }
    // The end event is passed on too, after the restart or disable, and this result is the one
    // returned.
    return sprite_image_widget_event(view, source, element, time, code, value, first, second);
}
