// The shared value-widget machinery and the text blocks.
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"

#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint16_t k_unset16 = 0x8000;
// As a signed 16-bit number this is -32768, so no real width, size or kind compares equal to it.
constexpr int16_t k_unset = static_cast<int16_t>(0x8000);
constexpr uint32_t k_font_size = 50;  // the font-size field of the text kinds
constexpr int16_t k_kind_large = 1;
constexpr int16_t k_kind_medium = 2;
// The walk in ValueWidget_UpdateTexts remembers at most this many "aligned-content" elements; a
// third one found is passed over and gets no setsize event.
constexpr uint32_t k_aligned_max = 2;

// ---- the block's layout cache: `mode` holds the two measured widths, `value`
// the available width and the layout kind ----
struct tPrvCache {
    // Slot 0 belongs to the primary text and slot 1 to its companion. k_unset means not measured
    // yet, while 0 is a real value, stored for a companion that was dropped.
    int16_t width[2];
    int16_t available;
    // Doubles as the valid flag of the whole cache: when it differs from the block's own type,
    // prv_set_text_strings discards the widths and reads the container size again.
    int16_t kind;
};

// The fallback word 0x80008000 splits into two halves of 0x8000, so an attribute that falls back
// reads as k_unset in both fields. Widths 120 and 40 are kept as 0x00280078: the low half is slot
// 0, the high half slot 1.
tPrvCache prv_cache_read(PELUview* view, int32_t block) {
    auto m = static_cast<uint32_t>(pelu_elem_attr(view, block, kpelu_attr_mode, 0x80008000u));
    auto v = static_cast<uint32_t>(pelu_elem_attr(view, block, kpelu_attr_value, 0x80008000u));
    return {{static_cast<int16_t>(m & 0xFFFF), static_cast<int16_t>(m >> 16)},
            static_cast<int16_t>(v & 0xFFFF),
            static_cast<int16_t>(v >> 16)};
}

// The casts through uint16_t stop sign extension. Without them a k_unset in the low half would
// widen to 0xFFFF8000 and overwrite the upper field with ones.
void prv_cache_write(PELUview* view, int32_t block, const tPrvCache& c) {
    uint32_t m = static_cast<uint16_t>(c.width[0]) | (static_cast<uint32_t>(static_cast<uint16_t>(c.width[1])) << 16);
    uint32_t v = static_cast<uint16_t>(c.available) | (static_cast<uint32_t>(static_cast<uint16_t>(c.kind)) << 16);
    pelu_set_widget_int(view, block, kpelu_attr_mode, static_cast<int32_t>(m));
    pelu_set_widget_int(view, block, kpelu_attr_value, static_cast<int32_t>(v));
}

// With the kind unset, the next prv_set_text_strings on this block sees a mismatch, reads the
// container width again and measures every text it fits.
void prv_cache_reset(PELUview* view, int32_t block) {
    prv_cache_write(view, block, {{k_unset, k_unset}, k_unset, k_unset});
}

// ---- fitted font sizes ----
// A text element's fitted size is written into its font-size field, which is what
// drawing reads; the size the markup gave it is kept here so that the fitting can
// tell a text still at its nominal size, and so that a reset can put it back. One
// table per UI thread.
struct tPrvFit {
    // Null marks a free slot; the other fields mean nothing then.
    PELUview* view;
    int32_t element;
    int16_t nominal;
    // The size this table believes the record holds. prv_fit and prv_fit_reset compare it with the
    // record to tell whether the entry still describes that element.
    int16_t fitted;
};
constexpr uint32_t k_fit_slots = 32;
// Thread-local, so the table needs no lock, but a view has to be fitted and reset on the same
// thread for its entries to be found.
thread_local tPrvFit s_fits[k_fit_slots];
// Picks the victim in turn once all slots are taken. It just counts up; the modulo at the point of
// use keeps it in range, also after the counter wraps.
thread_local uint32_t s_fit_next;

int16_t prv_record_size(PELUview* view, int32_t e) {
    uint8_t* r = pelu_elem(view, e);
    return r != nullptr ? static_cast<int16_t>(pelu_rd16(r + k_font_size)) : k_unset;
}

// Finds or creates the entry for an element. A new entry takes the element's present size as both
// nominal and fitted, so it has to be made before anything here shrinks the text. The returned
// pointer refers into the shared table, not to a copy.
tPrvFit* prv_fit(PELUview* view, int32_t e) {
    for (tPrvFit& f : s_fits) {
        if (f.view == view && f.element == e) {
            // an entry of an earlier view at the same address no longer matches the record
            if (prv_record_size(view, e) == f.fitted) return &f;
            // The record's size was changed by something else, so the remembered nominal size is
            // void. The slot is freed and the code below starts a new entry from the current size.
            f.view = nullptr;
            break;
        }
    }
    tPrvFit* slot = nullptr;
    for (tPrvFit& f : s_fits) {
        if (f.view == nullptr) {
            slot = &f;
            break;
        }
    }
    // No slot is free: the next one in turn is overwritten, and the nominal size it held is
    // forgotten.
    if (slot == nullptr) slot = &s_fits[s_fit_next++ % k_fit_slots];
    auto size = static_cast<int16_t>(get_svgml_font_size(view, e));
    *slot = {view, e, size, size};
    return slot;
}

// Record and table entry change together, because prv_fit accepts an entry only while the two
// agree. With no record, neither is touched.
void prv_fit_set(PELUview* view, int32_t e, tPrvFit* f, int16_t size) {
    uint8_t* r = pelu_elem(view, e);
    if (r == nullptr) return;
    pelu_wr16(r + k_font_size, static_cast<uint16_t>(size));
    f->fitted = size;
}

// Puts the nominal sizes of the block's texts back and forgets them.
void prv_fit_reset(PELUview* view, int32_t block) {
    // Elements are offsets and a subtree is one contiguous range, so a descendant is any element
    // above `block` and below `end`. The block itself is excluded by the `<=` test below.
    int32_t end = block + static_cast<int32_t>(pelu_elem_subtree(view, block));
    for (tPrvFit& f : s_fits) {
        if (f.view != view || f.element <= block || f.element >= end) continue;
        uint8_t* r = pelu_elem(view, f.element);
        // A size that no longer equals the fitted one was written by someone else and is left as
        // it is; the entry is freed in both cases.
        if (r != nullptr && static_cast<int16_t>(pelu_rd16(r + k_font_size)) == f.fitted) {
            pelu_wr16(r + k_font_size, static_cast<uint16_t>(f.nominal));
        }
        f.view = nullptr;
    }
}

// ---- text elements ----
const char* prv_held_text(PELUview* view, int32_t e, int32_t* length) {
    *length = 0;
    // Returns a pointer into the element's own record, not a copy, so it must not be kept across a
    // change to the text. Callers go by `length` rather than by a terminator. An element that
    // holds no text gives "" and length 0.
    const uint8_t* r = pelu_elem(view, e);
    if (r == nullptr || !pelu_is_text_element(view, e)) return "";
    uint32_t at = get_text_buffer_offset(pelu_rec_kind(r));
    if (at == 0) return "";
    // The stored length is read as signed 16-bit; a negative one counts as an empty text.
    int32_t n = static_cast<int16_t>(pelu_rd16(r + PELU_TEXT_LENGTH));
    *length = n > 0 ? n : 0;
    return reinterpret_cast<const char*>(r + at);
}

// Lengths are compared first, so memcmp reads no further than the held text. An element without a
// text buffer counts as holding "".
bool prv_holds(PELUview* view, int32_t e, const char* text) {
    int32_t n = 0;
    const char* held = prv_held_text(view, e, &n);
    auto length = static_cast<int32_t>(std::strlen(text));
    return n == length && std::memcmp(held, text, static_cast<size_t>(length)) == 0;
}

int32_t prv_width_at(PELUview* view, int32_t e, int32_t size, const char* text, int32_t length) {
    const char* family = get_svgml_font_family(view, e);
    uint32_t flags = get_svgml_text_style_flags(view, e);
    return Qx_Widget_TextWidth(view, family != nullptr ? family : "", static_cast<uint32_t>(size), flags, text, length);
}

// When the element gives no usable minimum, the nominal size itself is returned. Minimum and
// nominal are then equal, the shrinking loops have no room to work in, and the text stays at its
// markup size.
int16_t prv_min_size(PELUview* view, int32_t e, int16_t nominal) {
    int32_t m = get_svgml_min_font_size(view, e);
    if (m == k_unset || (m & 0xC000) == 0xC000 || m < 1) return nominal;
    return static_cast<int16_t>(m);
}

// The result is at least 1, which the shrinking loops need: a step of 0 would never reach the
// minimum. An unusable value gives 4.
int16_t prv_step(PELUview* view, int32_t e) {
    int32_t s = get_svgml_font_step_size(view, e);
    if (s == k_unset || (s & 0xC000) == 0xC000 || s < 1) return 4;
    return static_cast<int16_t>(s);
}

// One text of the value line.
struct tPrvLine {
    int32_t element;
    const char* text;
    // The requested text differs from what the element holds now. It decides both whether to
    // measure again and whether to write.
    bool changed;
    bool measured;
    tPrvFit* fit;
    int16_t min;
    int16_t step;
    // -1 stands for no known width and forces a measurement in prv_fit_line.
    int32_t width;
};

// Measures at the fitted size, stepping down (not below the minimum) while the
// text alone is wider than the available width, as a text box measures.
void prv_measure(PELUview* view, tPrvLine* t, int32_t available) {
    auto length = static_cast<int32_t>(std::strlen(t->text));
    // Starts from the last fitted size, not the nominal one. A text that was once shrunk therefore
    // stays small when a shorter one follows, until prv_fit_reset puts the nominal size back; this
    // keeps a changing value from jumping between sizes.
    int32_t size = t->fit->fitted;
    int32_t w = prv_width_at(view, t->element, size, t->text, length);
    while (w > available && size > t->min) {
        // The last step is cut to land on the minimum. With size 40, step 8 and minimum 26 the
        // sizes tried are 40, 32 and 26, since 24 would be too small.
        size = size - t->step < t->min ? t->min : size - t->step;
        w = prv_width_at(view, t->element, size, t->text, length);
    }
    prv_fit_set(view, t->element, t->fit, static_cast<int16_t>(size));
    t->width = w;
    t->measured = true;
}

// Takes one step, clamped to the minimum, and measures again, because the loop in prv_fit_line
// adds up the widths after each step. Its callers check first that the size is above the minimum.
void prv_step_down(PELUview* view, tPrvLine* t) {
    int32_t size = t->fit->fitted - t->step;
    if (size < t->min) size = t->min;
    prv_fit_set(view, t->element, t->fit, static_cast<int16_t>(size));
    t->width = prv_width_at(view, t->element, size, t->text, static_cast<int32_t>(std::strlen(t->text)));
    t->measured = true;
}

// Goes straight to the default handler with the block as source. The length is passed along with
// the address, and the text must stay alive for the duration of the call.
void prv_write(PELUview* view, int32_t block, int32_t e, const char* text) {
    default_widget_event(view, block, e, glueGetTicks(), kpelu_ev_settext, static_cast<int64_t>(std::strlen(text)),
                         k_undef, static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
}

// Fits the primary text and its companion (companion element undefined for none)
// into the available width: primary one step, companion one step, primary down to
// its minimum, companion down to its minimum, then the companion is dropped.
void prv_fit_line(PELUview* view, int32_t block, tPrvCache* cache, int32_t slot, int32_t primary,
                  const char* primary_text, int32_t companion, const char* companion_text, int32_t available) {
    tPrvLine lines[2] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < 2; ++i) {
        int32_t e = i == 0 ? primary : companion;
        const char* text = i == 0 ? primary_text : companion_text;
        // A missing element or a null text takes no part in the fit, and its element keeps what it
        // shows. An empty string does take part and clears the element.
        if (!pelu_is_text_element(view, e) || text == nullptr) continue;
        tPrvLine& t = lines[count++];
        t.element = e;
        t.text = text;
        t.changed = !prv_holds(view, e, text);
        t.width = cache->width[slot + i] == k_unset ? -1 : cache->width[slot + i];
    }
    // Nothing to do when the elements already hold the requested texts: no measuring, no write. A
    // companion that was dropped holds "", so asking for its text again counts as a change and the
    // line is fitted afresh.
    if (count == 0 || !(lines[0].changed || (count > 1 && lines[1].changed))) return;
    for (int32_t i = 0; i < count; ++i) {
        tPrvLine& t = lines[i];
        t.fit = prv_fit(view, t.element);
        t.min = prv_min_size(view, t.element, t.fit->nominal);
        t.step = prv_step(view, t.element);
        // An unchanged text with a cached width is not measured again; when only the value
        // changes, its unit keeps the width from the last call.
        if (t.changed || t.width < 0) prv_measure(view, &t, available);
    }
    bool dropped = false;
    if (count == 2 && lines[1].element == companion) {
        tPrvLine& p = lines[0];
        tPrvLine& c = lines[1];
        // The branch order produces the sequence described above the function. Take a primary at
        // 40 (minimum 24, step 8) and a companion at 20 (minimum 12, step 4) that never fit: 40 to
        // 32, 20 to 16, 32 to 24, 16 to 12, then the companion is dropped. The second branch waits
        // until the companion has left its nominal size, which is what gives the companion its
        // single early step.
        while (p.width + c.width > available) {
            if (p.fit->fitted == p.fit->nominal && p.fit->fitted > p.min) {
                prv_step_down(view, &p);
            } else if (c.fit->fitted < c.fit->nominal && p.fit->fitted > p.min) {
                prv_step_down(view, &p);
            } else if (c.fit->fitted > c.min) {
                prv_step_down(view, &c);
            } else {
                // Both texts are at their minimum and still too wide together. The primary stays;
                // the companion's width becomes 0 so that the cache matches the empty text written
                // below.
                dropped = true;
                c.width = 0;
                break;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        tPrvLine& t = lines[i];
        cache->width[slot + i] = static_cast<int16_t>(t.width);
        bool drop = dropped && i == 1;
        if (drop) {
            // A companion already emptied by an earlier call is not written again.
            if (!prv_holds(view, t.element, "")) prv_write(view, block, t.element, "");
        } else if (t.changed) {
            prv_write(view, block, t.element, t.text);
        }
    }
}

// The walk of a block's subtree that selects its layout and finds its texts.
struct tPrvTexts {
    int32_t primary = PELU_REF_UNDEFINED;
    int32_t small = PELU_REF_UNDEFINED;
    int32_t label = PELU_REF_UNDEFINED;
    int32_t icon = PELU_REF_UNDEFINED;
};

// Walks in document order from `from` up to, not including, `end`. When an id occurs twice the
// later element wins, and the same goes for icons.
void prv_collect(PELUview* view, int32_t from, int32_t end, tPrvTexts* out) {
    for (int32_t e = from; pelu_elem_valid(view, e) && e < end;) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (pelu_elem_kind_index(view, e) == PELU_KIND_INDEX_USE) {
            out->icon = e;
            // An icon is passed over as a whole, so texts inside it are not mistaken for the
            // block's own.
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (pelu_is_text_element(view, e)) {
            const char* id = pelu_elem_id_text(view, e);
            if (std::strcmp(id, "primary") == 0)
                out->primary = e;
            else if (std::strcmp(id, "label") == 0)
                out->label = e;
            else if (std::strcmp(id, "small") == 0)
                out->small = e;
        }
        e = pelu_elem_next(view, e);
    }
}

// A null layout collects from the whole block; otherwise just from the named group. If that group
// is not found, `out` stays undefined throughout and the caller writes no text. The result is 0 in
// every case.
int32_t prv_find_texts(PELUview* view, int32_t block, const char* layout, tPrvTexts* out) {
    int32_t end = block + static_cast<int32_t>(pelu_elem_subtree(view, block));
    if (layout == nullptr) {
        prv_collect(view, pelu_elem_next(view, block), end, out);
        return 0;
    }
    for (int32_t e = pelu_elem_next(view, block); pelu_elem_valid(view, e) && e < end;) {
        const char* id = pelu_elem_id_text(view, e);
        if (std::strcmp(id, layout) == 0) {
            // a typed layout shows itself on set-value 1; a plain group has nothing to show
            if (pelu_elem_type(view, e) != 0) {
                call_event_handler(view, block, e, glueGetTicks(), kpelu_ev_setvalue, 0, 0, 1);
            }
            // The end is that of the layout's own subtree. A large block can hold both
            // "value-layout" and "label-layout", each with a "primary" text, and a wider range
            // could pick the wrong one.
            prv_collect(view, pelu_elem_next(view, e), e + static_cast<int32_t>(pelu_elem_subtree(view, e)), out);
            return 0;
        }
        // Elements with an id of their own are not entered, so the layout is found directly in the
        // block or below groups without an id.
        e = id[0] != '\0' || pelu_elem_skipped_kind(view, e) ? pelu_elem_skip(view, e) : pelu_elem_next(view, e);
    }
    return 0;
}

int32_t prv_set_text_strings(PELUview* view, int32_t block, const char* primary, const char* small, const char* label) {
    if (!Qx_Widget_IsWidgetElement(view, block)) {
        glueReportError(PELU_ERR_INVALID, "ValueWidget_SetTextStrings", __LINE__);
        return PELU_ERR_INVALID;
    }
    // The type is checked on every call, not only on the first after a reset: an
    // element of another type keeps no layout cache in its words.
    int16_t kind = QxValue_IsType(view, block, "large-value")    ? k_kind_large
                   : QxValue_IsType(view, block, "medium-value") ? k_kind_medium
                                                                 : k_unset;
    if (kind == k_unset) {
        glueReportError(PELU_ERR_INVALID, "get_widget_data", __LINE__);
        glueReportError(PELU_ERR_INVALID, "ValueWidget_SetTextStrings", __LINE__);
        return PELU_ERR_INVALID;
    }
    tPrvCache cache = prv_cache_read(view, block);
    // True on the first call after a reset, or when the words hold no cache yet. Only here is the
    // container width read; later calls reuse it, so a block whose size changes keeps the old
    // width until the cache is reset.
    if (cache.kind != kind) {
        int32_t w = 0, h = 0;
        // A failed read counts as width 0, which sends the texts down to their minimum sizes.
        if (get_element_container_size(view, block, &w, &h) != 0) w = 0;
        cache = {{k_unset, k_unset}, static_cast<int16_t>(w), kind};
    }
    bool large = cache.kind == k_kind_large;
    bool has_label = label != nullptr && label[0] != '\0';
    const char* layout = large ? (has_label ? "label-layout" : "value-layout") : nullptr;
    tPrvTexts texts;
    prv_find_texts(view, block, layout, &texts);
    // With neither label nor small text given, a medium block's label element is taken out of play
    // and keeps its text. This lets a plain settext replace the number without wiping the unit
    // next to it.
    if (!large && !(has_label || small != nullptr)) texts.label = PELU_REF_UNDEFINED;
    int32_t available = cache.available;
    if (pelu_elem_valid(view, texts.icon)) {
        int32_t w = 0, h = 0;
        if (get_element_container_size(view, texts.icon, &w, &h) == 0) {
            // Only the local width shrinks: 200 with an icon of 32 leaves 168 for the value line,
            // while cache.available stays 200 for the label line of a large block.
            available -= w;
            // Next to an icon, a small text that was not given is cleared instead of being left
            // alone, since null would mean untouched.
            if (small == nullptr) small = "";
        }
    }
    int32_t companion = texts.small;
    const char* companion_text = small;
    // A medium block has a single companion place. If it has a label element, that element takes
    // the place and shows the small text when there is one, otherwise the label. A large block
    // pairs the primary with its small text and fits the label on its own further down.
    if (!large && pelu_elem_valid(view, texts.label)) {
        companion = texts.label;
        companion_text = small != nullptr && small[0] != '\0' ? small : label;
    }
    if (pelu_elem_valid(view, texts.primary) && primary != nullptr) {
        prv_fit_line(view, block, &cache, 0, texts.primary, primary, companion, companion_text, available);
    }
    if (large && pelu_elem_valid(view, texts.label) && label != nullptr) {
        // the label line is sized alone; its width is not kept
        tPrvCache label_cache = {{k_unset, k_unset}, k_unset, k_unset};
        prv_fit_line(view, block, &label_cache, 0, texts.label, label, PELU_REF_UNDEFINED, nullptr, cache.available);
    }
    // Written back even when no text changed, so that the width and kind read above survive to the
    // next call.
    prv_cache_write(view, block, cache);
    return 0;
}

bool prv_label_of(const tQxUnitRow* row, bool large, int64_t value, char* out) {
    if (row == nullptr) return false;
    return ValueWidget_UnitLabel(large ? &row->large : &row->medium, value, out);
}

}  // namespace

// ---- helpers ----

bool QxValue_IsType(PELUview* view, int32_t element, const char* type) {
    // An element without a type matches no name, whatever `type` is.
    if (!pelu_elem_valid(view, element) || pelu_elem_type(view, element) == 0) return false;
    const char* name = get_svgelem_type(view, static_cast<PELUelementOffset>(element));
    return name != nullptr && std::strcmp(name, type) == 0;
}

// Searches all depths below the root, which is itself excluded, and enters elements that have
// other ids. Elements of a skipped kind are passed over before their id is looked at.
int32_t QxValue_FindById(PELUview* view, int32_t root, const char* id) {
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    for (int32_t e = pelu_elem_next(view, root); pelu_elem_valid(view, e) && e < end;) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (std::strcmp(pelu_elem_id_text(view, e), id) == 0) return e;
        e = pelu_elem_next(view, e);
    }
    return PELU_REF_UNDEFINED;
}

// Unlike QxValue_FindById, does not look inside an element that has an id of its own: with "b"
// inside "a", searching for "b" finds nothing here. The id is tested before the kind, so an
// element of a skipped kind can itself be the result.
int32_t QxValue_FindChildById(PELUview* view, int32_t root, const char* id) {
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    for (int32_t e = pelu_elem_next(view, root); pelu_elem_valid(view, e) && e < end;) {
        const char* own = pelu_elem_id_text(view, e);
        if (std::strcmp(own, id) == 0) return e;
        e = own[0] != '\0' || pelu_elem_skipped_kind(view, e) ? pelu_elem_skip(view, e) : pelu_elem_next(view, e);
    }
    return PELU_REF_UNDEFINED;
}

int32_t QxValue_FindBlock(PELUview* view, int32_t root, const char* type) {
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    for (int32_t e = pelu_elem_next(view, root); pelu_elem_valid(view, e) && e < end;) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (Qx_Widget_IsWidgetElement(view, e)) {
            if (QxValue_IsType(view, e, type)) return e;
            // A widget of another type is not entered, so a block that belongs to a nested widget
            // is not returned as this one's.
            e = pelu_elem_skip(view, e);
            continue;
        }
        e = pelu_elem_next(view, e);
    }
    return PELU_REF_UNDEFINED;
}

int32_t QxValue_SetText(PELUview* view, int32_t source, int32_t element, int64_t time, const char* text) {
    // Callers pass the result of a search without testing it: an element that was not found, or a
    // null text, is quietly ignored and gives 0.
    if (!pelu_elem_valid(view, element) || text == nullptr) return 0;
    auto length = static_cast<int64_t>(std::strlen(text));
    auto word = static_cast<int64_t>(reinterpret_cast<intptr_t>(text));
    // A typed widget receives the text through its own handler and may treat it specially; any
    // other element goes to the default handler.
    if (Qx_Widget_IsWidgetElement(view, element) && pelu_elem_type(view, element) != 0) {
        return call_event_handler(view, source, element, time, kpelu_ev_settext, length, k_undef, word);
    }
    return default_widget_event(view, source, element, time, kpelu_ev_settext, length, k_undef, word);
}

void QxValue_SetDisplay(PELUview* view, int32_t element, uint32_t display) {
    uint8_t* p = pelu_elem_attr_pointer(view, element, kpelu_attr_display);
    // Compared first so that an unchanged display value does not invalidate the rendering surface.
    if (p != nullptr && *p != display) {
        *p = static_cast<uint8_t>(display);
        invalidate_svgml_rendering_surface(view, static_cast<uint32_t>(element));
    }
}

int32_t QxValue_Get(PELUview* view, int32_t element, uint32_t attribute) {
    return static_cast<int32_t>(pelu_elem_attr(view, element, attribute, 0x80000000u));
}

void QxValue_Set(PELUview* view, int32_t element, uint32_t attribute, int32_t value) {
    pelu_set_widget_int(view, element, attribute, value);
}

// `out` must have room for QX_UNIT_LABEL_SIZE bytes. It is set to an empty string first, so it is
// a valid string on a false return too.
bool ValueWidget_UnitLabel(const tQxUnitLabel* label, int64_t value, char* out) {
    out[0] = '\0';
    if (label == nullptr || label->count == 0 || label->ids == nullptr) return false;
    uint32_t index = 0;
    // With three forms, a value of 1 takes ids[1], anything larger ids[2], and zero or a negative
    // value ids[0]; 5 steps would use ids[2]. With any other count the first form serves every
    // value.
    if (label->count == 3) index = value == 1 ? 1 : value > 1 ? 2 : 0;
    uint32_t length = 0;
    if (Qx_Vos_I18n_SysLocaleGetText(label->ids[index], out, QX_UNIT_LABEL_SIZE, &length) != kqx_ok) {
        out[0] = '\0';
        return false;
    }
    // Ends the text at the reported length, or in the last byte of the buffer when that length is
    // QX_UNIT_LABEL_SIZE or more.
    out[length < QX_UNIT_LABEL_SIZE ? length : QX_UNIT_LABEL_SIZE - 1] = '\0';
    return true;
}

// ---- the shared handler ----

int32_t ValueWidgetContainerEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t length, int64_t argument, int64_t data, tQxValueFormatter formatter,
                                  uint32_t word) {
    // Dropped ahead of the element check, so frequent pointer moves neither reach the formatter
    // nor report an error.
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "ValueWidgetContainerEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Events coming from an inner element are handed on and never reach the switch, so a child's
    // setvalue cannot overwrite this widget's value. The result is 0 whatever the container
    // handler returns.
    if (pelu_elem_contains(view, element, source)) {
        widget_container_event(view, source, element, time, code, length, argument, data);
        return 0;
    }
    auto format = [&] {
        if (formatter != nullptr) formatter(view, element, time, word);
    };
    switch (code) {
        case kpelu_ev_load:
            // Load arrives in two passes told apart by `data`. Pass 1 just gives value and mode a
            // start of 0 where they are undefined, keeping those already set. Other passes fall
            // through to the reload case, where pass 2 formats.
            if (data == 1) {
                if (QxValue_Get(view, element, kpelu_attr_value) == PELU_REF_UNDEFINED) {
                    QxValue_Set(view, element, kpelu_attr_value, 0);
                }
                if (QxValue_Get(view, element, kpelu_attr_mode) == PELU_REF_UNDEFINED) {
                    QxValue_Set(view, element, kpelu_attr_mode, 0);
                }
                return 0;
            }
            [[fallthrough]];
        case kpelu_ev_reload:
            if (data == 2) {
                // The container event comes first, so the formatter writes its texts after the
                // inner elements have had the event.
                widget_container_event(view, source, element, time, code, length, argument, data);
                format();
            }
            return 0;
        case kpelu_ev_setsize:
            widget_container_event(view, source, element, time, code, length, argument, data);
            format();
            return 0;
        case kpelu_ev_getvalue:
            // Here `data` is the address of an int32_t that receives the result; 0 and the
            // undefined word mean there is nowhere to write.
            if (data != 0 && data != k_undef) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(data)) = QxValue_Get(view, element, kpelu_attr_value);
            }
            return 0;
        case kpelu_ev_setvalue: {
            auto given = static_cast<int32_t>(data);
            // Setting the value already held does nothing, so repeated updates cost no formatting.
            // The undefined value is ignored rather than stored.
            if (given != PELU_REF_UNDEFINED && given != QxValue_Get(view, element, kpelu_attr_value)) {
                QxValue_Set(view, element, kpelu_attr_value, given);
                format();
            }
            return 0;
        }
        case kpelu_ev_null:
        case kpelu_ev_unload: return 0;
        case kpelu_ev_setmode: {
            int32_t mode = QxValue_Get(view, element, kpelu_attr_mode);
            if (static_cast<int32_t>(data) != PELU_REF_UNDEFINED && static_cast<int32_t>(data) != mode) {
                int32_t base = mode == PELU_REF_UNDEFINED ? 0 : mode;
                // Replaces the last decimal digit and keeps the rest: mode 23 set to 5 becomes 25,
                // and set to 15 also becomes 25. An undefined mode counts as 0.
                int32_t next = base - base % 10 + static_cast<int32_t>(data) % 10;
                QxValue_Set(view, element, kpelu_attr_mode, next);
                format();
            }
            return 0;
        }
        case kpelu_ev_getmode:
            if (data != 0 && data != k_undef) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(data)) = QxValue_Get(view, element, kpelu_attr_mode);
            }
            return 0;
        default: widget_container_event(view, source, element, time, code, length, argument, data); return 0;
    }
}

void ValueWidget_UpdateTexts(PELUview* view, int32_t element, int64_t time, const tQxUnitRow* row, const char* value_id,
                             const char* unit_id, const char* value_text, const char* label, const char* small) {
    // The formatters end up here with finished texts. The walk looks for a large or medium block,
    // which gets the texts fitted to its width; failing that, the plain value and unit elements
    // are written without fitting.
    if (value_id == nullptr) value_id = "text";
    if (unit_id == nullptr) unit_id = "unit";
    int64_t value = QxValue_Get(view, element, kpelu_attr_value);
    int32_t aligned[k_aligned_max] = {PELU_REF_UNDEFINED, PELU_REF_UNDEFINED};
    uint32_t aligned_count = 0;
    int32_t value_elem = PELU_REF_UNDEFINED, unit_elem = PELU_REF_UNDEFINED;
    bool block = false;
    // `text` may point into this buffer, so it has to outlive the call that writes the strings.
    char unit[QX_UNIT_LABEL_SIZE];
    int32_t end = element + static_cast<int32_t>(pelu_elem_subtree(view, element));
    for (int32_t e = pelu_elem_next(view, element); pelu_elem_valid(view, e) && e < end;) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (pelu_elem_type(view, e) != 0) {
            if (QxValue_IsType(view, e, "aligned-content")) {
                if (aligned_count < k_aligned_max) aligned[aligned_count++] = e;
            } else if (QxValue_IsType(view, e, "large-value") || QxValue_IsType(view, e, "medium-value")) {
                bool large = QxValue_IsType(view, e, "large-value");
                const char* text = label;
                // A unit row takes precedence over `label`. If its label cannot be read the unit
                // is blanked, not replaced by `label`.
                if (row != nullptr) text = prv_label_of(row, large, value, unit) ? unit : "";
                if (large) {
                    LargeValueWidget_SetTextStrings(view, e, value_text, small, text);
                } else {
                    MediumValueWidget_SetTextStrings(view, e, value_text, small, text);
                }
                block = true;
                // The first block ends the walk. Value and unit elements met before it stay
                // untouched, because `block` turns off the plain path below.
                break;
            }
        }
        const char* id = pelu_elem_id_text(view, e);
        // The first element with a matching id is kept, unlike in prv_collect, where the last one
        // wins.
        if (value_elem == PELU_REF_UNDEFINED && std::strcmp(id, value_id) == 0)
            value_elem = e;
        else if (unit_elem == PELU_REF_UNDEFINED && std::strcmp(id, unit_id) == 0)
            unit_elem = e;
        e = pelu_elem_next(view, e);
    }
    if (!block) {
        const char* unit_text = "";
        // In the plain path a row whose medium label has no forms falls back to `label`, and the
        // unit is cleared if that is null too.
        if (row != nullptr && row->medium.count != 0) {
            unit_text = prv_label_of(row, false, value, unit) ? unit : "";
        } else if (label != nullptr) {
            unit_text = label;
        }
        QxValue_SetText(view, element, value_elem, time, value_text != nullptr ? value_text : "");
        QxValue_SetText(view, element, unit_elem, time, unit_text);
    }
    // Comes after the texts are written, because new texts can have new widths and the aligned
    // elements have to lay themselves out again. The sizes are passed as undefined.
    for (uint32_t i = 0; i < aligned_count; ++i) {
        call_event_handler(view, element, aligned[i], time, kpelu_ev_setsize, k_undef, k_undef, k_undef);
    }
}

// ---- the text blocks ----

int32_t ValueWidget_SetTextStrings(PELUview* view, int32_t block, const char* primary, const char* small,
                                   const char* label) {
    return prv_set_text_strings(view, block, primary, small, label);
}

int32_t LargeValueWidget_SetTextStrings(PELUview* view, int32_t block, const char* primary, const char* small,
                                        const char* label) {
    // Offset 0 is taken as no block and gives 0 without an error report; other elements that are
    // not value blocks are reported and rejected further down.
    if (block == 0) return 0;
    return ValueWidget_SetTextStrings(view, block, primary, small, label);
}

int32_t MediumValueWidget_SetTextStrings(PELUview* view, int32_t block, const char* primary, const char* small,
                                         const char* label) {
    if (block == 0) return 0;
    return ValueWidget_SetTextStrings(view, block, primary, small, label);
}

int32_t LargeValueWidget_SetTextStringsForHandle(PELUview* view, PELUelementHandle block, const char* primary,
                                                 const char* small, const char* label) {
    // The handle is turned into an offset on every call and the offset is not kept. A handle that
    // no longer resolves gives PELU_ERR_INVALID.
    auto offset = static_cast<int32_t>(get_xml_elem_handle_offset(view, block));
    if (offset == PELU_REF_UNDEFINED) return PELU_ERR_INVALID;
    return LargeValueWidget_SetTextStrings(view, offset, primary, small, label);
}

int32_t MediumValueWidget_SetTextStringsForHandle(PELUview* view, PELUelementHandle block, const char* primary,
                                                  const char* small, const char* label) {
    auto offset = static_cast<int32_t>(get_xml_elem_handle_offset(view, block));
    if (offset == PELU_REF_UNDEFINED) return PELU_ERR_INVALID;
    return MediumValueWidget_SetTextStrings(view, offset, primary, small, label);
}

int32_t ValueWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                int64_t length, int64_t argument, int64_t data) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "ValueWidgetEventHandler", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (pelu_elem_contains(view, element, source)) {
        // Unlike ValueWidgetContainerEvent, passes the container handler's result back to the
        // caller.
        return widget_container_event(view, source, element, time, code, length, argument, data);
    }
    if ((code == kpelu_ev_load || code == kpelu_ev_reload) && data == 1) {
        // Sizes and cache are reset together. The cached widths were measured at the fitted sizes,
        // so putting the nominal sizes back alone would leave unchanged texts with widths that are
        // too small. The event then continues to the default handler.
        prv_fit_reset(view, element);
        prv_cache_reset(view, element);
    } else if (code == kpelu_ev_settext) {
        // The text needs an address and a defined, non-negative length; otherwise the event is
        // ignored with result 0. "12" with length 2 passes the check below, with length 1 it does
        // not, as the byte after it is not the terminator.
        if (data == 0 || data == k_undef || length == k_undef || length < 0) return 0;
        const char* text = reinterpret_cast<const char*>(static_cast<intptr_t>(data));
        // only a text that ends exactly at the given length is taken
        if (text[length] != '\0' || std::memchr(text, 0, static_cast<size_t>(length)) != nullptr) return 0;
        // Null for small and label means not given, so a settext on the block replaces the primary
        // text and leaves the label as it was.
        return ValueWidget_SetTextStrings(view, element, text, nullptr, nullptr);
    }
    return default_widget_event(view, source, element, time, code, length, argument, data);
}
