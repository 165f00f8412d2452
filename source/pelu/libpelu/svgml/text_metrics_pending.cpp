// Smallest bodies of the text measuring calls until the text modules land.
#include "source/pelu/libpelu/svgml/text_metrics_pending.h"

#include <initializer_list>

#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

constexpr int32_t k_default_font_size = 32;
// Marks a packed 32-bit length that was never set. It has to be tested before unpacking, since its
// low half alone would read as 0 pixels.
constexpr uint32_t k_undef_length = 0x80000000u;
// The 16-bit counterpart for the cached sizes. It is compared unsigned, before the value is
// widened with its sign.
constexpr uint16_t k_not_measured = 0x8000;
// Cached measured width and height of `text` and `textArc`.
constexpr uint32_t k_cached_width = 94, k_cached_height = 96;
// Byte offset in the record of the packed height: pixels and a percentage in one 32-bit word.
constexpr uint32_t k_text_height = 84;

}  // namespace

const char* get_svgml_font_family(PELUview* view, PELUelementOffset element) {
    (void)view;
    (void)element;
    return nullptr;
}

int32_t get_svgml_font_size(PELUview* view, PELUelementOffset element) {
    (void)view;
    (void)element;
    return k_default_font_size;
}

uint32_t get_svgml_text_style_flags(PELUview* view, PELUelementOffset element) {
    (void)view;
    (void)element;
    return 0;
}

// Adds the pixel and percentage parts of the height attribute. For 0x0032000A with a reference of
// 80, the parts are 10 pixels and 50 percent, so the result is 10 + 50 * 80 / 100 = 50.
int32_t calculate_text_height(PELUview* view, PELUelementOffset element, const char* family, int32_t size,
                              uint32_t style, uint32_t reference_height, int32_t* height) {
    (void)family;
    (void)size;
    (void)style;
    if (height == nullptr) return PELU_ERR_INVALID;
    *height = 0;
    const uint8_t* r = get_svgml_buffer_pointer(view, element);
    // Not an error here: an element without a text box simply has height 0, whereas the two
    // metrics calls below refuse it.
    if (r == nullptr || !(pelu_rec_kind(r) & PELU_KIND_TEXT_BOX)) return 0;
    uint32_t h = pelu_rd32(r + k_text_height);
    if (h == k_undef_length) return 0;
    // The low half is signed, so 0xFFF6 means -10.
    int32_t px = static_cast<int16_t>(h & 0xFFFF);
    // The shift left drops the top four bits and the shift right brings bits 16 to 27 down with
    // their sign, so the percentage can be negative too.
    int32_t pct = static_cast<int32_t>(h << 4) >> 20;
    // Without a reference the percentage part adds nothing and the pixels alone count.
    int32_t ref = reference_height == k_undef_length ? 0 : static_cast<int32_t>(reference_height);
    int32_t v = px + pct * ref / 100;
    *height = v > 0 ? v : 0;
    return 0;
}

int32_t calculate_text_metrics(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height,
                               int32_t* line_height, int32_t* font_size, int32_t* shown_length) {
    // Clears the outputs before any check, so they hold 0 even when the call fails. Null entries
    // are outputs the caller does not want.
    for (int32_t* out : {width, height, line_height, font_size, shown_length}) {
        if (out != nullptr) *out = 0;
    }
    const uint8_t* r = get_svgml_buffer_pointer(view, element);
    if (r == nullptr || !(pelu_rec_kind(r) & PELU_KIND_TEXT_BOX)) return PELU_ERR_INVALID;
    uint16_t w = pelu_rd16(r + k_cached_width), h = pelu_rd16(r + k_cached_height);
    // Width and height are used together or not at all: if either one is unmeasured, both stay 0.
    // Line height, font size and shown length are left at 0 in every case.
    if (w != k_not_measured && h != k_not_measured) {
        if (width != nullptr) *width = static_cast<int16_t>(w);
        if (height != nullptr) *height = static_cast<int16_t>(h);
    }
    return 0;
}

int32_t calculate_textarea_metrics(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height,
                                   int32_t* shown_count, uint32_t maximum_height, uint32_t maximum_lines) {
    (void)maximum_height;
    (void)maximum_lines;
    for (int32_t* out : {width, height, shown_count}) {
        if (out != nullptr) *out = 0;
    }
    const uint8_t* r = get_svgml_buffer_pointer(view, element);
    if (r == nullptr || !(pelu_rec_kind(r) & PELU_KIND_TEXT_BOX)) return PELU_ERR_INVALID;
    return 0;
}

int32_t get_font_metrics(PELUglueContext* ctx, const char* family, int32_t size, uint32_t flags,
                         int32_t* line_height, int32_t* ascender, int32_t* descender) {
    (void)ctx;
    (void)family;
    (void)size;
    (void)flags;
    // All three outputs are required, unlike in the calls above. On success they are not written,
    // so the caller has to give them values beforehand.
    if (line_height == nullptr || ascender == nullptr || descender == nullptr) return PELU_ERR_INVALID;
    return 0;
}
