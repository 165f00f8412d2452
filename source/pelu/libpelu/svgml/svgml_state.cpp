// Document state.
#include "source/pelu/libpelu/svgml/svgml_state.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml_animation.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Starts and ends animations when events arrive, begins the unloading of a document, and works out
// which drawing flags a view carries. Triggering walks an element's subtree, rewrites the times,
// state and repeat counter inside matching animation records, and then has each changed record
// animated at once. Unloading triggers the unload event before it sets the unload time, and
// finishes by recomputing the view's flags, which also depend on the root element's geometry and
// fill.
constexpr int64_t k_no_time = static_cast<int64_t>(0x8000000000000000ull);
// Marks an absent offset, duration, root length or fill, so it is tested before such a value is
// used in arithmetic.
constexpr uint32_t k_unset = 0x80000000u;
constexpr uint32_t k_colour_none = 0xE0000000u;
constexpr uint32_t k_kind_animation = 0x100;
constexpr uint8_t k_final_keep = 114;
// Animation record fields.
constexpr uint32_t k_begin_time = 24, k_end_time = 32, k_begin_set = 40, k_begin_offset = 44, k_dur = 48;
constexpr uint32_t k_end_set = 52, k_end_offset = 56, k_repeat_dur = 60, k_repeat_count = 68, k_repeat_counter = 70;
constexpr uint32_t k_final = 72, k_state = 73;
// Root geometry of `svg` and `use`.
constexpr uint32_t k_root_x = 64, k_root_y = 68, k_root_width = 72, k_root_height = 76, k_viewport_fill = 92;
constexpr uint32_t k_index_defs = 9, k_index_mask = 19, k_index_symbol = 26, k_index_svg = 25, k_index_use = 31;

int64_t prv_rd64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void prv_wr64(uint8_t* p, int64_t v) { std::memcpy(p, &v, 8); }

// The kind is looked up by name on the first call and kept. If that name is unknown, nothing
// counts as audio.
bool prv_is_audio(uint32_t kind) {
    static const uint32_t audio = get_svgml_kind_by_name("audio", 5);
    return audio != PELUundefined && (kind & PELU_KIND_INDEX_MASK) == (audio & PELU_KIND_INDEX_MASK);
}

void prv_begin(uint8_t* r, int64_t now, bool with_offset, uint32_t flags) {
    // Read before the begin time is overwritten, since state 2 depends on it: with now at 800, an
    // old begin of 500 leads to state 3, and one of 900 to state 1.
    int64_t old_begin = prv_rd64(r + k_begin_time);
    uint8_t state = r[k_state];
    if (state == 2) {
        r[k_state] = old_begin != k_no_time && old_begin < now ? 3 : 1;
    } else if (state != 3) {
        r[k_state] = 1;
    }
    uint32_t offset = pelu_rd32(r + k_begin_offset);
    int64_t begin = now;
    if (with_offset && offset != k_unset && (flags & kPeluTriggerNoOffsets) == 0) {
        // The offset is signed, so a negative one puts the begin before now.
        begin += static_cast<int32_t>(offset);
    }
    prv_wr64(r + k_begin_time, begin);
    // Begin and end coincide and the counter is set to the full repeat count, so no repeats are
    // left.
    if (flags & kPeluTriggerNoOffsets) {
        prv_wr64(r + k_end_time, begin);
        pelu_wr16(r + k_repeat_counter, pelu_rd16(r + k_repeat_count));
        return;
    }
    uint32_t dur = pelu_rd32(r + k_dur);
    uint32_t repeat_dur = pelu_rd32(r + k_repeat_dur);
    if (dur != k_unset) {
        prv_wr64(r + k_end_time, begin + dur);
    } else if (repeat_dur == k_unset) {
        // Without any duration the end stays open if end events exist, until prv_end sets it; with
        // none, the end equals the begin.
        prv_wr64(r + k_end_time, pelu_rd32(r + k_end_set) == 0 ? begin : k_no_time);
    } else {
        prv_wr64(r + k_end_time, begin);
    }
    pelu_wr16(r + k_repeat_counter, 0);
}

void prv_end(uint8_t* r, int64_t now, bool with_offset, uint32_t flags) {
    uint32_t offset = pelu_rd32(r + k_end_offset);
    int64_t end = now;
    if (with_offset && offset != k_unset && (flags & kPeluTriggerNoOffsets) == 0) end += static_cast<int32_t>(offset);
    prv_wr64(r + k_end_time, end);
    uint16_t count = pelu_rd16(r + k_repeat_count);
    // A repeat count of 0x8000 leaves the counter as it is.
    if (count != 0x8000) pelu_wr16(r + k_repeat_counter, count);
    int64_t begin = prv_rd64(r + k_begin_time);
    // Happens when the end comes before a begin that was still ahead, such as begin 1500 and end
    // 1200. Either both times are cleared or the begin is pulled back to 1200, so begin never
    // stays after end.
    if (begin != k_no_time && begin > end) {
        if (r[k_final] == k_final_keep) {
            prv_wr64(r + k_begin_time, k_no_time);
            prv_wr64(r + k_end_time, k_no_time);
        } else {
            prv_wr64(r + k_begin_time, end);
        }
    }
}

// Resolves a root length against the viewport size.
int32_t prv_resolve(uint32_t length, uint32_t reference) {
    // The low 16 bits hold signed pixels and the next 12 a signed percentage; the shifts drop the
    // top four bits and extend the sign. 0x0032FFF6 is 50 percent less 10 pixels, so a reference
    // of 800 gives 390.
    int32_t pixels = static_cast<int16_t>(length & 0xFFFF);
    int32_t percent = static_cast<int32_t>(length << 4) >> 20;
    return pixels + static_cast<int32_t>(static_cast<int64_t>(percent) * static_cast<int32_t>(reference) / 100);
}

}  // namespace

// Code 0 acts on the given element directly, without event offsets, and only if it is itself an
// animation; any other code is matched against the event sets of all animations in the subtree.
int32_t trigger_event_animations(PELUview* view, PELUelementOffset element, int64_t now, uint32_t code,
                                 uint32_t flags) {
    if (view == nullptr || (view->flags_b & PELU_VIEW_B_ANIMATED) == 0) return 0;
    uint8_t* r = get_svgml_elem(view, element, 0);
    if (r == nullptr) return PELU_ERR_INVALID;
    PELUelementOffset end = element + pelu_rec_subtree(r);
    PELUelementOffset off = (pelu_rd32(r) & k_kind_animation) ? element : element + pelu_rec_own(r);
    while (off < end) {
        r = get_svgml_elem(view, off, 0);
        if (r == nullptr) return PELU_ERR_INVALID;
        uint32_t kind = pelu_rec_kind(r);
        uint32_t index = kind & PELU_KIND_INDEX_MASK;
        // Definitions, masks and symbols are stepped over whole, so animations inside them are not
        // triggered.
        if (index == k_index_defs || index == k_index_mask || index == k_index_symbol) {
            off += pelu_rec_subtree(r) != 0 ? pelu_rec_subtree(r) : pelu_rec_own(r);
            continue;
        }
        PELUelementOffset next = off + pelu_rec_own(r);
        if ((pelu_rd32(r) & k_kind_animation) && !((flags & kPeluTriggerSkipAudio) && prv_is_audio(kind))) {
            bool begins = false;
            bool ends = false;
            if (code != 0) {
                uint32_t begin_set = pelu_rd32(r + k_begin_set);
                // An animation without begin events starts on load.
                begins = eventset_contains(begin_set, code) || (code == kPeluEventLoad && begin_set == 0);
                ends = eventset_contains(pelu_rd32(r + k_end_set), code);
                if (ends && !begins && r[k_state] == 4) ends = false;
            } else if (off == element) {
                begins = (flags & kPeluTriggerEnd) == 0;
                ends = !begins;
            }
            // One event may do both, and begin must come first: prv_begin resets the end time and
            // the repeat counter, which would undo prv_end.
            if (begins) prv_begin(r, now, code != 0, flags);
            if (ends) prv_end(r, now, code != 0, flags);
            if (begins || ends) animate_one_svgml(view, now, off, next);
        }
        off = next;
    }
    return 0;
}

int32_t unload_svgml(PELUview* view, uint32_t flags) {
    if (view == nullptr || (flags & ~PELU_VIEW_A_UNLOAD_NOW) != 0) {
        return glueReportError(PELU_ERR_INVALID, "unload_svgml", 24), PELU_ERR_INVALID;
    }
    if (flags != 0) view->flags_a |= PELU_VIEW_A_UNLOAD_NOW;
    int64_t now = glueGetTicks();
    bool at_once = (view->flags_a & PELU_VIEW_A_UNLOAD_NOW) != 0;
    if (at_once) {
        view->data->running_unload = 0;
    } else {
        if (view->end > view->start) trigger_event_animations(view, view->start, now, kPeluEventUnload, 0);
        // Read only after the unload event was triggered; if it is still 0, there is nothing to
        // wait for and the grace period is dropped.
        at_once = view->data->running_unload == 0;
    }
    view->flags_b |= PELU_VIEW_B_UNLOADING;
    view->data->unload_time = at_once ? now : now + kPeluUnloadGraceMs;
    update_svgml_view_coverage(view);
    return 0;
}

void update_svgml_view_coverage(PELUview* view) {
    if (view == nullptr) return;
    // Taken before any flag changes, so that the views below are marked only when this one turns
    // from not covering to covering.
    bool covered_before = (view->flags_b & PELU_VIEW_B_COVERS_VIEWPORT) != 0;
    view->flags_b &= ~PELU_VIEW_B_DRAWING_MASK;
    if (view->flags_a & PELU_VIEW_A_ALL_DRAWN) {
        // Sets bits 16 to 20 without looking at the geometry.
        view->flags_b |= 0x1Fu << 16;
        return;
    }
    // Edits are allowed while the parser builds the document and while its load
    // event runs, unless its records are a loaded image used in place.
    bool parsing = (view->flags_b & PELU_VIEW_B_PARSING) != 0;
    bool loading = (view->flags_b & PELU_VIEW_B_LOADING) && !(view->flags_a & PELU_VIEW_A_MAP_MODE);
    if (parsing || loading) view->flags_b |= PELU_VIEW_B_EDITABLE;
    bool has_elements = view->end > view->start;
    if ((view->flags_a & (1u << 16)) == 0 && has_elements) {
        view->flags_b |= 1u << 16;
        // Bit 1 of flags_a marks definitions documents in the element search, so these do not get
        // bit 17 here, nor the shown bit that follows from it.
        if ((view->flags_a & ((1u << 1) | (1u << 2) | (1u << 6))) == 0) view->flags_b |= 1u << 17;
    }
    // 0xB << 19 sets bits 19, 20 and 22; with bit 9 set, only bit 20, the shown bit, is added.
    if (view->flags_b & (1u << 17)) view->flags_b |= (view->flags_b & (1u << 9)) ? (1u << 20) : (0xBu << 19);
    if ((view->flags_b & ((1u << 17) | (1u << 20))) == 0 || !has_elements || view->data == nullptr) return;
    const uint8_t* r = get_svgml_buffer_pointer(view, view->start);
    if (r == nullptr) return;
    uint32_t index = pelu_rec_kind(r) & PELU_KIND_INDEX_MASK;
    if (index != k_index_svg && index != k_index_use) return;
    uint32_t vw = view->data->viewport_width;
    uint32_t vh = view->data->viewport_height;
    uint32_t xl = pelu_rd32(r + k_root_x), yl = pelu_rd32(r + k_root_y);
    uint32_t wl = pelu_rd32(r + k_root_width), hl = pelu_rd32(r + k_root_height);
    // An unset position means 0 and an unset size the full viewport, so a root without geometry
    // fills it.
    int32_t x = xl == k_unset ? 0 : prv_resolve(xl, vw);
    int32_t y = yl == k_unset ? 0 : prv_resolve(yl, vh);
    int32_t w = wl == k_unset ? static_cast<int32_t>(vw) : prv_resolve(wl, vw);
    int32_t h = hl == k_unset ? static_cast<int32_t>(vh) : prv_resolve(hl, vh);
    uint32_t fill = pelu_rd32(r + k_viewport_fill);
    // A root without a fill cannot hide what lies below, however large it is.
    if (fill == k_unset || fill == k_colour_none) return;
    // In a viewport 800 wide, x = -10 with width 810 reaches 800 and covers it; width 805 ends at
    // 795 and does not.
    if (x <= 0 && y <= 0 && x + w >= static_cast<int32_t>(vw) && y + h >= static_cast<int32_t>(vh)) {
        view->flags_b |= PELU_VIEW_B_COVERS_VIEWPORT;
        if (!covered_before) {
            for (PELUview* below = view->previous; below != nullptr; below = below->previous) {
                below->flags_b |= PELU_VIEW_B_COVERED;
            }
        }
    }
}
