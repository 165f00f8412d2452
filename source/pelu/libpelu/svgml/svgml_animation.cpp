// Animation timing and interpolation.
#include "source/pelu/libpelu/svgml/svgml_animation.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// Runs the animations stored as records inside a document. A pass walks a range of records, takes
// each animation through begin, step and end, and writes the resulting value straight into the
// parent element's attribute. A table of value kinds tells the common code where the operands lie
// and which interpolator applies. The pass object collects the earliest time at which anything
// wants to run again, whether coverage must be recomputed and how many unload animations are still
// running. Begin and end times, state and iteration live in the record itself, so the next pass
// resumes from there.
constexpr uint32_t k_unset32 = 0x80000000u;
constexpr uint32_t k_inherit32 = 0xC0000000u;

// Animation record fields.
constexpr uint32_t k_begin_set = 40;
// These are byte offsets into the animation record; the 8-byte times are read through `prv_rd64`
// and the rest by their own width.
constexpr uint32_t k_begin = 24, k_end = 32, k_end_set = 52, k_dur = 48, k_repeat_dur = 60, k_target = 64;
constexpr uint32_t k_repeat_count = 68, k_iteration = 70, k_final = 72, k_state = 73, k_flags = 74, k_easing = 76;
constexpr uint32_t k_audio_href = 80;
constexpr uint32_t k_id = 14;

constexpr uint8_t k_final_freeze = 0x6F, k_final_remove = 0x70, k_final_restore = 0x71, k_final_keep = 0x72;
constexpr uint8_t k_flag_from_target = 1u << 0, k_flag_to_target = 1u << 1, k_flag_no_events = 1u << 2;
constexpr uint8_t k_flag_text_layout = 1u << 3, k_flag_viewport = 1u << 4;
constexpr int16_t k_indefinite = 0x7FFF;

constexpr uint32_t k_index_audio = 6, k_index_defs = 9, k_index_mask = 19, k_index_symbol = 26;
constexpr uint32_t k_index_text = 27, k_index_text_arc = 28, k_index_text_area = 29;

enum eValue : uint8_t { kU8, kI16, kI32Short, kI32, kShortFixed, kColour, kLength };

// Describes where one kind of animation keeps its operands. Components lie side by side: the
// three-component kind with `from` at 84 and width 4 has them at 84, 88 and 92, and `to` begins at
// 96.
struct tKind {
    uint32_t index;
    eValue type;
    uint8_t components;
    uint8_t width;  // bytes per component
    uint16_t from, to, by, saved;
    uint8_t target_extra;  // into a transform value
    bool easing;
};

// The first row stores its operands from byte 76, where the other rows keep the easing, so its
// `easing` must stay false.
constexpr tKind k_kinds[] = {
    {33, kU8, 1, 1, 76, 77, 78, 79, 0, false},    {2, kI32Short, 1, 4, 84, 88, 92, 96, 0, true},
    {3, kColour, 1, 4, 84, 88, 92, 96, 0, true},  {34, kI32, 1, 4, 84, 88, 92, 96, 0, true},
    {38, kI32, 1, 4, 84, 88, 92, 96, 12, true},   {35, kShortFixed, 1, 2, 84, 86, 88, 90, 0, true},
    {36, kLength, 1, 4, 84, 88, 92, 96, 0, true}, {37, kI16, 1, 2, 84, 86, 88, 90, 0, true},
    {39, kI32, 3, 4, 84, 96, 108, 120, 28, true}, {40, kLength, 3, 4, 84, 96, 108, 120, 0, true},
};

const tKind* prv_kind(uint32_t index) {
    for (const tKind& k : k_kinds) {
        if (k.index == index) return &k;
    }
    return nullptr;
}

// Copying the bytes avoids any demand on the alignment of the record.
int64_t prv_rd64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void prv_wr64(uint8_t* p, int64_t v) { std::memcpy(p, &v, 8); }

uint32_t prv_get(const uint8_t* p, uint8_t width) {
    return width == 1 ? p[0] : width == 2 ? pelu_rd16(p) : pelu_rd32(p);
}
void prv_put(uint8_t* p, uint8_t width, uint32_t v) {
    if (width == 1)
        p[0] = static_cast<uint8_t>(v);
    else if (width == 2)
        pelu_wr16(p, static_cast<uint16_t>(v));
    else
        pelu_wr32(p, v);
}
// The marker for "not set" is the top bit of the width in use. It can be compared directly with
// what `prv_get` returns, because that is the raw pattern without sign extension.
uint32_t prv_unset_of(uint8_t width) { return width == 1 ? 0x80u : width == 2 ? 0x8000u : k_unset32; }

// The edges every interpolator settles first: true with the answer in out.
bool prv_edges(int64_t now, int64_t begin, uint32_t dur, bool from_unset, bool to_unset, bool* take_to) {
    // The order decides the ties: an unset `from` yields `to`, even if `to` is unset as well. A
    // false result guarantees that `now` lies strictly between begin and end and that the duration
    // is neither zero nor unset, which the callers rely on before computing progress.
    if (from_unset) return *take_to = true, true;
    if (to_unset) return *take_to = false, true;
    if (dur == 0 || dur == k_unset32 || now >= begin + static_cast<int64_t>(dur)) return *take_to = true, true;
    if (now <= begin) return *take_to = false, true;
    return false;
}

// The result is a fraction of 65536, so 32768 means halfway.
int32_t prv_progress(int64_t now, int64_t begin, uint32_t dur, const int16_t* easing) {
    return get_easing_progress(now, begin, static_cast<int64_t>(dur), easing);
}

int32_t prv_length_pixels(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
// A length holds signed pixels in its low 16 bits and a signed percentage in bits 16 to 27. The
// left shift drops the four flag bits above and the right shift extends the sign: 0x0FFF0005 is -1
// percent and 5 pixels.
int32_t prv_length_percent(uint32_t v) { return static_cast<int32_t>(v << 4) >> 20; }

uint32_t prv_interpolate(eValue type, int64_t now, int64_t begin, uint32_t dur, uint32_t from, uint32_t to,
                         const int16_t* easing) {
    switch (type) {
        case kU8: return interpolate_svgml_u8(now, begin, dur, static_cast<uint8_t>(from), static_cast<uint8_t>(to));
        case kI16:
            // The cast to unsigned 16 bits keeps sign bits out of the upper half. A result of -1
            // must come back as 0xFFFF to compare equal to the stored field.
            return static_cast<uint16_t>(
                interpolate_svgml_i16(now, begin, dur, static_cast<int16_t>(from), static_cast<int16_t>(to), easing));
        case kI32Short:
            return static_cast<uint32_t>(interpolate_svgml_i32_short(now, begin, dur, static_cast<int32_t>(from),
                                                                     static_cast<int32_t>(to), easing));
        case kI32:
            return static_cast<uint32_t>(
                interpolate_svgml_i32(now, begin, dur, static_cast<int32_t>(from), static_cast<int32_t>(to), easing));
        case kShortFixed:
            return static_cast<uint16_t>(interpolate_svgml_shortfixed(now, begin, dur, static_cast<int16_t>(from),
                                                                      static_cast<int16_t>(to), easing));
        case kColour: return interpolate_svgml_colour(now, begin, dur, from, to, easing);
        case kLength: return interpolate_svgml_length(now, begin, dur, from, to, easing);
    }
    return to;
}

int32_t prv_fixed_of(uint16_t v) {
    // The inherit marker is translated rather than scaled. Ordinary values gain eight fraction
    // bits: 0x0180 becomes 98304, which is 1.5 in units of 65536.
    if (v == 0xC000) return static_cast<int32_t>(k_inherit32);
    return static_cast<int32_t>(static_cast<int16_t>(v)) * 256;
}
// Checks the wide markers before dividing, since scaling would destroy them.
uint16_t prv_short_of_fixed(int64_t v) {
    if (v == static_cast<int32_t>(k_unset32)) return 0x8000;
    if (v == static_cast<int32_t>(k_inherit32)) return 0xC000;
    return static_cast<uint16_t>(static_cast<int16_t>(v / 256));
}

// base + by of one component.
uint32_t prv_add(eValue type, uint32_t base, uint32_t by) {
    switch (type) {
        // Byte values are discrete choices that cannot be summed, so `by` simply replaces the
        // base.
        case kU8: return by;
        case kI16: return static_cast<uint16_t>(base + by);
        case kShortFixed: {
            const int64_t sum = static_cast<int64_t>(prv_fixed_of(static_cast<uint16_t>(base))) +
                                prv_fixed_of(static_cast<uint16_t>(by));
            return prv_short_of_fixed(sum);
        }
        case kLength: {
            // Pixels and percentages are added separately and cut to their own fields, so that no
            // carry crosses over. 0x00320010 plus 0x000A0004 gives 0x003C0014: 60 percent and 20
            // pixels. Bit 28 comes from the base alone, bit 29 from either operand.
            const uint32_t pixels = static_cast<uint16_t>(prv_length_pixels(base) + prv_length_pixels(by));
            const uint32_t percent = static_cast<uint32_t>(prv_length_percent(base) + prv_length_percent(by)) & 0xFFFu;
            return pixels | (percent << 16) | (base & 0x10000000u) | ((base | by) & 0x20000000u);
        }
        default: return base + by;
    }
}

// What one pass gathers while it walks the records. `next` is 0 as long as nothing has asked to
// run again.
struct tPass {
    PELUview* view;
    int64_t now;
    int64_t next;
    bool coverage;
    uint32_t unloading;  // running animations begun by the unload event
};

// Keeps the earliest request; an open end has no time to wait for and is ignored.
void prv_want(tPass* p, int64_t t) {
    if (t == PELU_TIME_UNSET) return;
    if (p->next == 0 || t < p->next) p->next = t;
}

// An animation reports events only if its record has core attributes, a nonzero id and no flag
// that silences it.
void prv_event(tPass* p, const uint8_t* r, PELUelementOffset off, uint32_t code) {
    if ((pelu_rd32(r) & PELU_KIND_CORE) == 0 || pelu_rd16(r + k_id) == 0 || (r[k_flags] & k_flag_no_events)) return;
    PELUviewCallback cb = p->view->data->callback;
    if (cb != nullptr) cb(p->view, off, off, p->now, code, k_unset32, k_unset32, k_unset32);
}

// The end of an interval from its begin: begin + dur, or by the end rule.
int64_t prv_interval_end(const uint8_t* r, int64_t begin) {
    const uint32_t dur = pelu_rd32(r + k_dur);
    // A duration wins over the other rules. Without one, the interval has zero length if a repeat
    // duration is given or no end condition is set; otherwise it stays open until something ends
    // it.
    if (dur != k_unset32) return begin + dur;
    if (pelu_rd32(r + k_repeat_dur) != k_unset32) return begin;
    return pelu_rd32(r + k_end_set) == 0 ? begin : PELU_TIME_UNSET;
}

// Visits the target and its whole subtree, because text nested below it can depend on the changed
// font attribute. The cached 16-bit fields go back to the unset marker.
void prv_reset_text_caches(PELUview* view, PELUelementOffset target) {
    uint8_t* t = get_svgml_buffer_pointer(view, target);
    if (t == nullptr) return;
    const PELUelementOffset end = target + pelu_rec_subtree(t);
    PELUelementOffset off = target;
    while (off < end) {
        uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr) return;
        const uint32_t index = pelu_rec_kind(r) & PELU_KIND_INDEX_MASK;
        if (index == k_index_text) {
            pelu_wr16(r + 94, 0x8000);
            pelu_wr16(r + 96, 0x8000);
        } else if (index == k_index_text_arc) {
            pelu_wr16(r + 94, 0x8000);
            pelu_wr16(r + 104, 0x8000);
        } else if (index == k_index_text_area) {
            pelu_wr16(r + 98, 0x8000);
        }
        const uint32_t own = pelu_rec_own(r);
        // The minimum step of 1 ensures progress on a record of size zero.
        off += own != 0 ? own : 1;
    }
}

bool prv_font_attribute(uint32_t id) {
    return id == kpelu_attr_font_size || id == kpelu_attr_font_step_size || id == kpelu_attr_letter_spacing ||
           id == kpelu_attr_min_font_size || id == kpelu_attr_text_transform;
}

void prv_changed(tPass* p, const uint8_t* r, PELUelementOffset target) {
    PELUview* view = p->view;
    invalidate_svgml_rendering_surface(view, target);
    // The line cache call takes a handle, not an offset, so one is made for the moment and
    // released again below.
    PELUelementHandle h = create_temporary_xml_elem_handle(view, target);
    if (h == 0) return;
    if (r[k_flags] & k_flag_text_layout) init_textarea_line_cache(view, h);
    delete_xml_elem_handle(view, h);
    // Coverage is only noted here and recomputed once after the walk, however many root animations
    // changed.
    if ((r[k_flags] & k_flag_viewport) && target == view->start) p->coverage = true;
}

// Advances one animation record; false ends the pass with 0 (a kind without a case).
bool prv_animate(tPass* p, uint8_t* r, PELUelementOffset off) {
    PELUview* view = p->view;
    const int64_t now = p->now;
    const uint32_t index = pelu_rec_kind(r) & PELU_KIND_INDEX_MASK;
    const bool audio = index == k_index_audio;
    const uint32_t target_desc = pelu_rd32(r + k_target);
    // An animation without a target attribute has nothing to write and is passed over; audio works
    // without one.
    if (!audio && target_desc == 0) return true;
    const tKind* kind = audio ? nullptr : prv_kind(index);
    if (!audio && kind == nullptr) {
        glueReportError(PELU_ERR_INVALID, "animate_one_svgml", __LINE__);
        return false;
    }
    int64_t begin = prv_rd64(r + k_begin);
    // State 1 is due to begin, 2 is running, 3 must be ended in this pass without another step,
    // and 4 is finished.
    uint8_t state = r[k_state];
    // 1. Parked, finished or not yet due.
    if (begin == PELU_TIME_UNSET || state == 4) return true;
    // State 3 is let through even when the stored begin lies ahead, because its pending end has to
    // be carried out now.
    if (now < begin && state != 3) {
        prv_want(p, begin);
        return true;
    }
    const uint32_t dur = pelu_rd32(r + k_dur);
    const uint32_t repeat_dur = pelu_rd32(r + k_repeat_dur);
    const int16_t count = static_cast<int16_t>(pelu_rd16(r + k_repeat_count));
    const bool repeats = static_cast<uint16_t>(count) != 0x8000;
    int16_t iteration = static_cast<int16_t>(pelu_rd16(r + k_iteration));
    // 2. Catch up whole periods missed since the begin.
    if (repeats) {
        // The repeat duration, where set, is the period; otherwise it is the plain duration. Zero
        // means there is no period to catch up with.
        const int64_t u = repeat_dur != k_unset32 ? repeat_dur : dur != k_unset32 ? dur : 0;
        const int64_t k = now >= begin && u != 0 ? (now - begin) / u : 0;
        const int64_t left = count == k_indefinite ? k : static_cast<int64_t>(count) - iteration;
        const int64_t n = k < left ? k : left;
        // A single missed period is left to the ordinary end handling in step 6. With begin 0,
        // duration 100, an indefinite count and now at 350, n is 3: begin moves to 300, end to
        // 400, and the step below starts from halfway.
        if (n > 1) {
            state = 1;
            if (count != k_indefinite) iteration = static_cast<int16_t>(iteration + n);
            begin += u * n;
            prv_wr64(r + k_begin, begin);
            prv_wr64(r + k_end, prv_interval_end(r, begin));
        }
    }
    int64_t end = prv_rd64(r + k_end);
    // 3. When to run again.
    if (state != 3) {
        // A timed animation changes continuously and asks for the next possible moment. One
        // without a duration holds its value and needs waking only at its end.
        if (dur != k_unset32)
            prv_want(p, now + 1);
        else if (now < begin)
            prv_want(p, begin);
        else
            prv_want(p, end);
    } else {
        // Ending in this pass returns the animation to state 1, which needs another pass straight
        // away to begin again.
        prv_want(p, now);
    }
    const PELUelementOffset target = pelu_rec_parent(r);
    uint8_t* t = audio ? nullptr : get_svgml_buffer_pointer(view, target);
    if (!audio && t == nullptr) return true;
    // The attribute's place in the parent record, plus the kind's fixed distance into a transform
    // value.
    uint8_t* field = audio ? nullptr : t + pelu_attr_offset(target_desc) + kind->target_extra;
    bool touched = false;
    // 4. Begin of an interval.
    if (state == 1) {
        state = 2;
        r[k_flags] = static_cast<uint8_t>(r[k_flags] & ~(k_flag_from_target | k_flag_to_target));
        if (!audio) {
            const uint8_t w = kind->width;
            const uint32_t unset = prv_unset_of(w);
            // The first component stands for all of them when testing for unset.
            if (prv_get(r + kind->from, w) == unset) {
                // A missing start value is taken from the target as it is now. The flag makes step
                // 7 clear it again, so that the next interval takes a fresh reading.
                for (int i = 0; i < kind->components; ++i)
                    prv_put(r + kind->from + w * i, w, prv_get(field + w * i, w));
                r[k_flags] |= k_flag_from_target;
            }
            if (prv_get(r + kind->to, w) == unset && prv_get(r + kind->by, w) != unset) {
                for (int i = 0; i < kind->components; ++i) {
                    // `by` is added to the target's current value, not to `from`: a target at 20
                    // with `by` 5 runs to 25.
                    const uint32_t sum =
                        prv_add(kind->type, prv_get(field + w * i, w), prv_get(r + kind->by + w * i, w));
                    prv_put(r + kind->to + w * i, w, sum);
                }
                r[k_flags] |= k_flag_to_target;
            }
            const uint8_t final_rule = r[k_final];
            // Chooses what step 7 will write back. These rules, including a byte of 0x80 or 0xC0,
            // save the end value, or `from` if there is none; the remove rule below saves the
            // target's value from before the first step. Under other rules `saved` stays as it is.
            if (final_rule == k_final_freeze || final_rule == k_final_keep || (final_rule & 0xBF) == 0x80) {
                const uint16_t source = prv_get(r + kind->to, w) != unset ? kind->to : kind->from;
                for (int i = 0; i < kind->components; ++i)
                    prv_put(r + kind->saved + w * i, w, prv_get(r + source + w * i, w));
            } else if (final_rule == k_final_remove) {
                for (int i = 0; i < kind->components; ++i)
                    prv_put(r + kind->saved + w * i, w, prv_get(field + w * i, w));
            }
        } else {
            glueVibrate(view->glue, reinterpret_cast<const char*>(r + k_audio_href));
        }
        // Stored before the event is sent, so that a callback reading the record finds it running.
        r[k_state] = state;
        prv_event(p, r, off, PELU_EVENT_ANIMATION_START);
        touched = true;
    }
    const uint32_t attribute = pelu_attr_id(target_desc);
    // Runs before the step and on each pass that gets this far, whether or not the value then
    // changes.
    if (!audio && (index == 37 || index == 33) && prv_font_attribute(attribute)) prv_reset_text_caches(view, target);
    bool over = false;
    if (state != 3) {
        // 5. Step: the interpolated value into the target.
        if (!audio) {
            int16_t easing[4];
            std::memcpy(easing, r + k_easing, sizeof(easing));
            const int16_t* e = kind->easing ? easing : nullptr;
            bool changed = false;
            const uint8_t w = kind->width;
            for (int i = 0; i < kind->components; ++i) {
                const uint32_t v = prv_interpolate(kind->type, now, begin, dur, prv_get(r + kind->from + w * i, w),
                                                   prv_get(r + kind->to + w * i, w), e);
                // Writing only real differences means that a step without effect sends no event
                // and causes no redraw.
                if (v != prv_get(field + w * i, w)) {
                    prv_put(field + w * i, w, v);
                    changed = true;
                }
            }
            if (changed) {
                prv_event(p, r, off, PELU_EVENT_ANIMATION_ITERATION);
                touched = true;
            }
        }
        // 6. End of the interval: finished, or the next repetition scheduled.
        if (end != PELU_TIME_UNSET && now >= end) {
            over = true;
            // Iterations count from 0, so a count of 3 finishes at iteration 2. The equality test
            // catches the case where catching up has already moved the iteration to the count
            // itself.
            const bool finished = !repeats || iteration == count || (count != k_indefinite && iteration >= count - 1);
            if (finished) {
                state = 4;
            } else {
                state = 1;
                if (count != k_indefinite) iteration = static_cast<int16_t>(iteration + 1);
                int64_t next_begin;
                if (repeat_dur != k_unset32) {
                    next_begin = begin + repeat_dur;
                } else if (dur != k_unset32 && dur != 0) {
                    // Keeps repetitions on their original grid despite late passes. With end 100,
                    // duration 100 and now at 250, the next begin is 250 - 50 = 200.
                    next_begin = now - ((now - end) % static_cast<int64_t>(dur));
                } else {
                    next_begin = now;
                }
                prv_wr64(r + k_begin, next_begin);
                prv_wr64(r + k_end, prv_interval_end(r, next_begin));
                prv_want(p, next_begin);
            }
        }
    } else {
        state = 1;
        over = true;
    }
    // Iteration and state are written back before the end event goes out.
    pelu_wr16(r + k_iteration, static_cast<uint16_t>(iteration));
    r[k_state] = state;
    // 7. The interval is over.
    if (over) {
        if (!audio) {
            // Compares this interval's own times; the record may already hold those of the next
            // repetition.
            const bool zero_length = end != PELU_TIME_UNSET && end == begin;
            const uint8_t w = kind->width;
            // With the keep rule the target retains its last value, so an interval ended early
            // stays where it was, whereas the freeze rule jumps to the end value. A zero-length
            // interval writes the saved value in either case.
            if (r[k_final] != k_final_keep || zero_length) {
                for (int i = 0; i < kind->components; ++i)
                    prv_put(field + w * i, w, prv_get(r + kind->saved + w * i, w));
            }
            const uint32_t unset = prv_unset_of(w);
            // Operands filled in at the begin return to unset, so they are not mistaken for given
            // ones at the next begin.
            if (r[k_flags] & k_flag_from_target) {
                for (int i = 0; i < kind->components; ++i) prv_put(r + kind->from + w * i, w, unset);
            }
            if (r[k_flags] & k_flag_to_target) {
                for (int i = 0; i < kind->components; ++i) prv_put(r + kind->to + w * i, w, unset);
            }
            r[k_flags] = static_cast<uint8_t>(r[k_flags] & ~(k_flag_from_target | k_flag_to_target));
        } else if (end != PELU_TIME_UNSET && end > begin && end <= now) {
            // The pattern lasts as long as the interval; a zero-length one plays out on its own.
            glueStopVibration(view->glue);
        }
        prv_event(p, r, off, PELU_EVENT_ANIMATION_END);
        touched = true;
    }
    (void)k_final_restore;
    // 8. What changed must be drawn again.
    if (touched && !audio) prv_changed(p, r, target);
    return true;
}

}  // namespace

// Discrete: `from` holds until the duration is over, then `to` applies. The mask matches both 0x80
// and 0xC0, and either marker on one side yields the other side's value.
uint8_t interpolate_svgml_u8(int64_t now, int64_t begin, uint32_t dur, uint8_t from, uint8_t to) {
    if ((from & 0xBF) == 0x80) return to;
    if ((to & 0xBF) == 0x80) return from;
    if (dur != k_unset32 && dur != 0 && now < begin + static_cast<int64_t>(dur)) return from;
    return to;
}

int16_t interpolate_svgml_i16(int64_t now, int64_t begin, uint32_t dur, int16_t from, int16_t to,
                              const int16_t* easing) {
    bool take_to = false;
    if (prv_edges(now, begin, dur, static_cast<uint16_t>(from) == 0x8000, static_cast<uint16_t>(to) == 0x8000,
                  &take_to)) {
        return take_to ? to : from;
    }
    const int32_t p = prv_progress(now, begin, dur, easing);
    // The difference and the final cast both wrap at 16 bits, so they agree: from -30000 to 30000
    // the difference is -5536, and the value passes through the wrap to reach 30000.
    const int32_t d = static_cast<int16_t>(static_cast<uint16_t>(to - from));
    return static_cast<int16_t>(from + static_cast<int64_t>(d) * p / 65536);
}

int32_t interpolate_svgml_i32_short(int64_t now, int64_t begin, uint32_t dur, int32_t from, int32_t to,
                                    const int16_t* easing) {
    bool take_to = false;
    if (prv_edges(now, begin, dur, static_cast<uint32_t>(from) == k_unset32, static_cast<uint32_t>(to) == k_unset32,
                  &take_to)) {
        return take_to ? to : from;
    }
    const int32_t p = prv_progress(now, begin, dur, easing);
    // The difference is reduced to 16 bits, so `to` must lie within -32768 to 32767 of `from`. Use
    // `interpolate_svgml_i32` for wider spans.
    const int32_t d =
        static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)));
    return static_cast<int32_t>(from + static_cast<int64_t>(d) * p / 65536);
}

int32_t interpolate_svgml_i32(int64_t now, int64_t begin, uint32_t dur, int32_t from, int32_t to,
                              const int16_t* easing) {
    bool take_to = false;
    if (prv_edges(now, begin, dur, static_cast<uint32_t>(from) == k_unset32, static_cast<uint32_t>(to) == k_unset32,
                  &take_to)) {
        return take_to ? to : from;
    }
    const int32_t p = prv_progress(now, begin, dur, easing);
    // Taken in 64 bits, because the difference of two 32-bit values can exceed 32 bits, and so can
    // its product with the progress.
    const int64_t d = static_cast<int64_t>(to) - from;
    return static_cast<int32_t>(from + d * p / 65536);
}

int16_t interpolate_svgml_shortfixed(int64_t now, int64_t begin, uint32_t dur, int16_t from, int16_t to,
                                     const int16_t* easing) {
    bool take_to = false;
    if (prv_edges(now, begin, dur, static_cast<uint16_t>(from) == 0x8000, static_cast<uint16_t>(to) == 0x8000,
                  &take_to)) {
        return take_to ? to : from;
    }
    const int32_t p = prv_progress(now, begin, dur, easing);
    // Widened first so that the intermediate steps keep more fraction bits: 0x0100 to 0x0200 at
    // halfway gives 98304, stored as 0x0180.
    const int64_t a = prv_fixed_of(static_cast<uint16_t>(from));
    const int64_t b = prv_fixed_of(static_cast<uint16_t>(to));
    const int64_t v = a + (b - a) * p / 65536;
    return static_cast<int16_t>(prv_short_of_fixed(v));
}

uint32_t interpolate_svgml_colour(int64_t now, int64_t begin, uint32_t dur, uint32_t from, uint32_t to,
                                  const int16_t* easing) {
    bool take_to = false;
    if (prv_edges(now, begin, dur, from == k_unset32, to == k_unset32, &take_to)) return take_to ? to : from;
    const int32_t p = prv_progress(now, begin, dur, easing);
    const float q = (1.0f - static_cast<float>(p) / 65536.0f) * 65536.0f;
    uint32_t out = 0;
    // Each of the three low bytes is blended on its own, and the top byte of the result is zero.
    // Both shares are cut to whole numbers: from 0x00 to 0xFF at halfway gives 127.
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t f = (from >> shift) & 0xFF;
        const uint32_t t = (to >> shift) & 0xFF;
        const uint32_t a = static_cast<uint32_t>(q * static_cast<float>(f) / 65536.0f);
        const uint32_t b = static_cast<uint32_t>(static_cast<int64_t>(p) * t / 65536);
        out |= ((a + b) & 0xFF) << shift;
    }
    return out;
}

uint32_t interpolate_svgml_length(int64_t now, int64_t begin, uint32_t dur, uint32_t from, uint32_t to,
                                  const int16_t* easing) {
    bool take_to = false;
    if (prv_edges(now, begin, dur, from == k_unset32, to == k_unset32, &take_to)) return take_to ? to : from;
    const int32_t p = prv_progress(now, begin, dur, easing);
    // Pixels and percentages move independently, which allows blending between the two units: 100
    // pixels to 50 percent is 50 pixels plus 25 percent at halfway.
    const int32_t dp = static_cast<int16_t>(static_cast<uint16_t>(prv_length_pixels(to) - prv_length_pixels(from)));
    const int32_t pixels = prv_length_pixels(from) + static_cast<int32_t>(static_cast<int64_t>(p) * dp / 65536);
    const int32_t dq = prv_length_percent(to) - prv_length_percent(from);
    const int32_t percent = prv_length_percent(from) + static_cast<int32_t>(static_cast<int64_t>(p) * dq / 65536);
    // Masking stops the sign bits of a negative pixel part from overwriting the percentage.
    return (static_cast<uint32_t>(pixels) & 0xFFFFu) | ((static_cast<uint32_t>(percent) & 0xFFFu) << 16);
}

int64_t animate_one_svgml(PELUview* view, int64_t now, PELUelementOffset first, PELUelementOffset end) {
    if (view == nullptr || view->data == nullptr) return PELU_ERR_INVALID;
    if ((view->flags_b & PELU_VIEW_B_ANIMATED) == 0) return 0;
    // An empty range changes nothing and returns the time already stored.
    if (first >= end) return view->data->next_animation;
    tPass p = {view, now, 0, false, 0};
    PELUelementOffset off = first;
    while (off < end) {
        uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr) return PELU_ERR_INVALID;
        const uint32_t kind = pelu_rec_kind(r);
        const uint32_t index = kind & PELU_KIND_INDEX_MASK;
        const uint32_t own = pelu_rec_own(r) != 0 ? pelu_rec_own(r) : 1;
        // Content of these elements is skipped with its whole subtree, so animations inside it
        // neither run nor count towards unloading.
        if (index == k_index_defs || index == k_index_mask || index == k_index_symbol) {
            const uint32_t subtree = pelu_rec_subtree(r);
            off += subtree > own ? subtree : own;
            continue;
        }
        // Failure stops the walk with no further run requested by this pass; the results gathered
        // so far are still stored below.
        if ((kind & PELU_KIND_ANIMATION_GROUP) && !prv_animate(&p, r, off)) {
            p.next = 0;
            break;
        }
        // Unload animations still running hold the document's unloading back.
        if ((kind & PELU_KIND_ANIMATION_GROUP) && prv_rd64(r + k_begin) != PELU_TIME_UNSET && r[k_state] != 4 &&
            eventset_contains(pelu_rd32(r + k_begin_set), kPeluEventUnload)) {
            p.unloading++;
        }
        off += own;
    }
    if (p.coverage) update_svgml_view_coverage(view);
    // A pass over part of the document keeps what the rest still wants.
    const int64_t stored = view->data->next_animation;
    const bool whole = first <= view->start && end >= view->end;
    // With 500 stored and a partial pass asking for 800, the result remains 500.
    if (!whole && stored != 0 && (p.next == 0 || stored < p.next)) p.next = stored;
    // A pass over the whole document counts afresh; a partial one adds to the stored count.
    view->data->running_unload = whole ? p.unloading : view->data->running_unload + p.unloading;
    view->data->next_animation = p.next;
    return p.next;
}
