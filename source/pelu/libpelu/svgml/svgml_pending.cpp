// Smallest bodies of the calls into modules that are not in the tree yet.
#include "source/pelu/libpelu/svgml/svgml_pending.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

constexpr uint32_t k_tspan_kind = 0xC742A;
constexpr int32_t k_subject_max = 511;

// The font families of the read-only resource tree.
constexpr const char* k_font_families[] = {"DejaVu Sans", "DejaVu Sans Bold", "DejaVu Sans Mono", "DejaVu Serif"};

}  // namespace

void report_parse_error(PELUview* view, uint32_t element_name_id, int32_t code, const char* message,
                        const char* text, int32_t length) {
    if (view == nullptr || view->data == nullptr) return;
    if (code != 0 && view->data->error == 0) view->data->error = static_cast<uint32_t>(code);
    char subject[k_subject_max + 1];
    const char* shown = nullptr;
    if (text != nullptr && length >= 0) {
        size_t n = static_cast<size_t>(length < k_subject_max ? length : k_subject_max);
        std::memcpy(subject, text, n);
        subject[n] = '\0';
        shown = subject;
    }
    const char* where = element_name_id != 0 ? get_svgml_name_string(view, element_name_id) : nullptr;
    glueReportDocumentError(view->data->name, 0, code, message, shown, where != nullptr && *where ? where : nullptr);
}

PELUelementHandle find_tspan_elem(PELUview* view, PELUelementHandle element, PELUelementHandle previous,
                                  uint8_t** record) {
    if (record != nullptr) *record = nullptr;
    PELUelementHandle next = 0;
    if (previous == 0) {
        next = get_first_child_xml_elem(view, element);
    } else {
        PELUelementHandle it = duplicate_xml_elem_handle(view, previous);
        PELUelementHandle scope = duplicate_xml_elem_handle(view, element);
        next = it != 0 ? get_next_xml_elem(view, 2, scope, it) : 0;
        delete_xml_elem_handle(view, scope);
    }
    if (next == 0) return 0;
    uint8_t* p = get_xml_elem_handle_pointer(view, next, nullptr);
    if (p == nullptr || pelu_rec_kind(p) != k_tspan_kind) {
        delete_xml_elem_handle(view, next);
        return 0;
    }
    if (record != nullptr) *record = p;
    return next;
}

int32_t truncate_utf8(PELUview* view, char* text, uint32_t* length, uint32_t capacity, uint32_t element_name_id) {
    if (text == nullptr || length == nullptr || capacity == 0) return PELU_ERR_INVALID;
    uint32_t old = *length;
    uint32_t limit = capacity - 1;
    if (old <= limit) return 0;
    // Step whole sequences while they end inside the limit and the old text.
    uint32_t pos = 0;
    bool broken = false;
    while (pos < limit) {
        uint8_t lead = static_cast<uint8_t>(text[pos]);
        uint32_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0) {
            broken = true;
            break;
        }
        if (pos + n > limit || pos + n > old) break;
        pos += n;
    }
    std::memset(text + pos, 0, old - pos);
    *length = pos;
    const char* message = broken ? "Bad input encoding, string truncated to" : "Not enough space, string truncated to";
    int32_t code = broken ? PELU_ERR_INVALID : 84;
    report_parse_error(view, element_name_id, code, message, text, static_cast<int32_t>(pos));
    return code;
}

int32_t parse_xml_text(PELUview* view, PELUelementHandle element, uint32_t attribute, char* output,
                       uint32_t output_size, const char* text, uint32_t length) {
    (void)view;
    (void)element;
    (void)attribute;
    (void)output;
    (void)output_size;
    // Character references stay as written until the text decoder lands.
    return text == nullptr ? -1 : static_cast<int32_t>(length);
}

int32_t is_matching_style(PELUview* view, PELUelementOffset element) {
    (void)view;
    (void)element;
    return 0;
}

int32_t evaluate_media_query(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length) {
    (void)view;
    (void)element_name_id;
    (void)text;
    (void)length;
    return 31;
}

int32_t resize_textarea_cache(PELUview* view, PELUelementHandle element, int32_t rows) {
    (void)view;
    (void)element;
    (void)rows;
    return 0;
}

int32_t init_textarea_line_cache(PELUview* view, PELUelementHandle element) {
    (void)view;
    (void)element;
    return 0;
}

void invalidate_svgml_rendering_surface(PELUview* view, PELUelementHandle element) {
    (void)view;
    (void)element;
}

uint32_t get_font(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags) {
    (void)fonts;
    (void)size;
    (void)flags;
    if (family == nullptr) return 0;
    for (uint32_t i = 0; i < sizeof(k_font_families) / sizeof(k_font_families[0]); i++) {
        if (std::strcmp(family, k_font_families[i]) == 0) return i + 1;
    }
    return 0;
}
