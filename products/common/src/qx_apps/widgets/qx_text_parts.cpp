// Steps the text widgets share (see the header).
#include "products/common/src/qx_apps/widgets/qx_text_parts.h"

#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

namespace {

// Finds `word` only as a whole name between spaces or the ends of the text. In "my-tolerance
// tolerance" the first hit follows a '-' and is passed over, and the second one counts.
bool prv_word_in(const char* text, const char* word) {
    size_t n = std::strlen(word);
    // An empty word is refused because strstr finds it at every position, even at the end of the
    // text, from where the loop would step past the terminator.
    if (text == nullptr || n == 0) return false;
    for (const char* p = text; (p = std::strstr(p, word)) != nullptr; ++p) {
        bool starts = p == text || p[-1] == ' ';
        bool ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

void prv_write16(PELUview* view, int32_t element, uint32_t attribute, int32_t value) {
    uint8_t* p = pelu_elem_attr_pointer(view, element, attribute);
    if (p != nullptr) pelu_wr16(p, static_cast<uint16_t>(value));
}

// Accepts only positive numbers that do not have both of the bits 0xC000 set: 12 is accepted,
// while 0, -5 and 0xC001 are not.
bool prv_known(int32_t v) { return v != QX_TEXT_UNKNOWN && (v & 0xC000) != 0xC000 && v > 0; }

// Remembers the size a text had before it was fitted, since fitting overwrites the font size in
// the element's record. A slot whose `view` is null is free.
struct tPrvFitted {
    PELUview* view;
    int32_t element;
    int16_t own;
    int16_t written;
    int16_t width;  // the width at the written size, when the writer kept one
};
constexpr uint32_t k_fitted_slots = 64;
// Each thread has its own table, so no lock is needed, but a size fitted on one thread is not
// known as fitted on another.
thread_local tPrvFitted s_fitted[k_fitted_slots];
thread_local uint32_t s_fitted_next;

int16_t prv_record_size(PELUview* view, int32_t e) {
    uint8_t* p = pelu_elem_attr_pointer(view, e, kpelu_attr_font_size);
    return p != nullptr ? static_cast<int16_t>(pelu_rd16(p)) : QX_TEXT_UNKNOWN;
}

tPrvFitted* prv_fitted(PELUview* view, int32_t e, bool create) {
    for (tPrvFitted& f : s_fitted) {
        if (f.view != view || f.element != e) continue;
        // a size written since by someone else (or a new document at the same place) is the own size now
        if (prv_record_size(view, e) == f.written) return &f;
        f.view = nullptr;
        break;
    }
    if (!create) return nullptr;
    tPrvFitted* slot = nullptr;
    for (tPrvFitted& f : s_fitted) {
        if (f.view == nullptr) {
            slot = &f;
            break;
        }
    }
    // With all slots taken, they are reused in turn.
    if (slot == nullptr) slot = &s_fitted[s_fitted_next++ % k_fitted_slots];
    // The own size is read from the element here, so a new entry has to be made before the fitted
    // size is written.
    auto own = static_cast<int16_t>(get_svgml_font_size(view, e));
    *slot = {view, e, own, QX_TEXT_UNKNOWN, QX_TEXT_UNKNOWN};
    return slot;
}

}  // namespace

int32_t Qx_Text_OwnFontSize(PELUview* view, int32_t element) {
    tPrvFitted* f = prv_fitted(view, element, false);
    return f != nullptr ? f->own : get_svgml_font_size(view, element);
}

void Qx_Text_WriteFittedSize(PELUview* view, int32_t element, int32_t size) {
    // Without a font size in the record there is nothing to write, and prv_fitted would have
    // nothing to check its entry against later.
    if (pelu_elem_attr_pointer(view, element, kpelu_attr_font_size) == nullptr) return;
    // The lookup must come before the write: a new entry takes the size now in the record as the
    // own size, and an old one is checked against it.
    tPrvFitted* f = prv_fitted(view, element, true);
    prv_write16(view, element, kpelu_attr_font_size, size);
    f->written = static_cast<int16_t>(size);
    // The width kept before belonged to the previous size.
    f->width = QX_TEXT_UNKNOWN;
}

void Qx_Text_WriteFitted(PELUview* view, int32_t element, int32_t size, int32_t width) {
    if (pelu_elem_attr_pointer(view, element, kpelu_attr_font_size) == nullptr) return;
    Qx_Text_WriteFittedSize(view, element, size);
    // The entry is found again because the record now holds the size just written.
    tPrvFitted* f = prv_fitted(view, element, false);
    if (f != nullptr) f->width = static_cast<int16_t>(width < 0 ? 0 : width > 32767 ? 32767 : width);
}

// True only while the last fitted size is still in the record. The width can be QX_TEXT_UNKNOWN
// even then, when the size was written without one. Either output may be null.
bool Qx_Text_Fitted(PELUview* view, int32_t element, int32_t* size, int32_t* width) {
    tPrvFitted* f = prv_fitted(view, element, false);
    if (f == nullptr || f->written == QX_TEXT_UNKNOWN) return false;
    if (size != nullptr) *size = f->written;
    if (width != nullptr) *width = f->width;
    return true;
}

int32_t Qx_Text_WrittenFontSize(PELUview* view, int32_t element) {
    tPrvFitted* f = prv_fitted(view, element, false);
    return f != nullptr ? f->written : get_svgml_font_size(view, element);
}

bool Qx_Text_HasClass(PELUview* view, int32_t element, const char* cls) {
    return pelu_elem_valid(view, element) && prv_word_in(get_svgelem_class(view, element), cls);
}

// Matches any part of the class attribute, where Qx_Text_HasClass wants a whole name.
bool Qx_Text_ClassContains(PELUview* view, int32_t element, const char* part) {
    const char* c = pelu_elem_valid(view, element) ? get_svgelem_class(view, element) : nullptr;
    return c != nullptr && std::strstr(c, part) != nullptr;
}

// Searches the elements below `root` in document order and returns the first match; `root` itself
// is not tested.
int32_t Qx_Text_FindClass(PELUview* view, int32_t root, const char* cls) {
    if (!pelu_elem_valid(view, root)) return PELU_REF_UNDEFINED;
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    for (int32_t e = pelu_elem_next(view, root); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (Qx_Text_HasClass(view, e, cls)) return e;
    }
    return PELU_REF_UNDEFINED;
}

// Returns a pointer into the element's record, not a copy, so it is good only as long as that
// record stays in place. Go by `length` for the end of the text. The result is never null: an
// element without text gives "" and 0.
const char* Qx_Text_Held(PELUview* view, int32_t element, int32_t* length) {
    *length = 0;
    const uint8_t* r = pelu_elem(view, element);
    if (r == nullptr || !pelu_is_text_element(view, element)) return "";
    uint32_t at = get_text_buffer_offset(pelu_rec_kind(r));
    if (at == 0) return "";
    int32_t n = static_cast<int16_t>(pelu_rd16(r + PELU_TEXT_LENGTH));
    *length = n > 0 ? n : 0;
    return reinterpret_cast<const char*>(r + at);
}

bool Qx_Text_Holds(PELUview* view, int32_t element, const char* text, int32_t length) {
    int32_t n = 0;
    const char* held = Qx_Text_Held(view, element, &n);
    // With a length of 0 the bytes are not compared, so `text` may then be null.
    return n == length && (length == 0 || std::memcmp(held, text, static_cast<size_t>(length)) == 0);
}

// The address of the text travels as a number in the event's last argument, and its length as the
// value. The text must therefore stay in memory at least until the call returns.
int32_t Qx_Text_Set(PELUview* view, int32_t owner, int32_t element, const char* text, int32_t length) {
    return default_widget_event(view, owner, element, glueGetTicks(), kpelu_ev_settext, length, PELU_WORD_UNDEFINED,
                                static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
}

int32_t Qx_Text_FontSize(PELUview* view, int32_t element) { return get_svgml_font_size(view, element); }

int32_t Qx_Text_MinFontSize(PELUview* view, int32_t element) {
    int32_t m = get_svgml_min_font_size(view, element);
    // A text without a usable minimum gets its present size as the minimum, so fitting does not
    // step it below that.
    return prv_known(m) ? m : Qx_Text_FontSize(view, element);
}

int32_t Qx_Text_StepSize(PELUview* view, int32_t element) {
    int32_t s = get_svgml_font_step_size(view, element);
    // 0 means the text cannot be stepped; the fitting loops test for it, as a step of 0 would
    // never bring them to an end.
    return prv_known(s) ? s : 0;
}

// Goes around the table of fitted sizes. A size other than the last fitted one makes the next
// lookup drop the entry, and so becomes the own size.
void Qx_Text_SetFontSize(PELUview* view, int32_t element, int32_t size) {
    prv_write16(view, element, kpelu_attr_font_size, size);
}
void Qx_Text_SetTextWidth(PELUview* view, int32_t element, int32_t width) {
    prv_write16(view, element, kpelu_attr_text_length, width);
}
void Qx_Text_SetBoxWidth(PELUview* view, int32_t element, int32_t width) {
    Qx_Widget_SetWord(view, element, kpelu_attr_width, Qx_Length(0, width));
}
void Qx_Text_SetX(PELUview* view, int32_t element, int32_t x) {
    Qx_Widget_SetWord(view, element, kpelu_attr_x, Qx_Length(0, x));
}

int32_t Qx_Text_PixelX(PELUview* view, int32_t element) {
    uint32_t w = Qx_Widget_Word(view, element, kpelu_attr_x);
    // Only a plain pixel length counts; one with a unit in bits 16 to 27 or the relative flag
    // gives 0. The low 16 bits are signed, so 0x0000FFF6 is -10, while 0x0001000A gives 0.
    if (w == QX_LENGTH_UNDEFINED || ((w >> 16) & 0xFFFu) != 0 || (w & QX_LENGTH_RELATIVE) != 0) return 0;
    return static_cast<int16_t>(w & 0xFFFF);
}

// Measures without writing to the element, so sizes can be tried out before one is chosen.
int32_t Qx_Text_WidthAt(PELUview* view, int32_t element, int32_t size) {
    int32_t length = 0;
    const char* text = Qx_Text_Held(view, element, &length);
    const char* family = get_svgml_font_family(view, element);
    return Qx_Widget_TextWidth(view, family != nullptr ? family : "", static_cast<uint32_t>(size),
                               get_svgml_text_style_flags(view, element), text, length);
}

// The result can still be wider than `budget` when the minimum is reached or there is no step, so
// callers must go by the returned width.
int32_t Qx_Text_FitBox(PELUview* view, int32_t element, int32_t budget, int32_t size, int32_t min, int32_t step,
                       int32_t* size_out) {
    int32_t w = Qx_Text_WidthAt(view, element, size);
    while (w > budget && size > min && step > 0) {
        // The last step stops exactly at the minimum: size 20, step 4 and minimum 13 try 20, 16
        // and 13. This also makes sure the loop ends.
        size = size - step < min ? min : size - step;
        w = Qx_Text_WidthAt(view, element, size);
    }
    if (size_out != nullptr) *size_out = size;
    return w;
}
