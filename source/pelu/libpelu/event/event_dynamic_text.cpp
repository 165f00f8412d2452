// Self-sizing text and text rotation (see the header).
#include "source/pelu/libpelu/event/event_dynamic_text.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

namespace {

constexpr int32_t k_max_char = 4;

bool prv_continuation(uint8_t b) { return (b & 0xC0u) == 0x80u; }

int32_t prv_lead_length(uint8_t b) {
    if (b < 0x80u) return 1;
    if (b < 0xE0u) return 2;
    if (b < 0xF0u) return 3;
    return 4;
}

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_kind_text = 27;
constexpr uint32_t k_kind_text_area = 29;

// The element with id "text" below the widget (not entering other named
// elements), when it is of the kind; PELU_REF_UNDEFINED otherwise.
int32_t prv_text_child(PELUview* view, int32_t widget, uint32_t kind) {
    uint32_t end = static_cast<uint32_t>(widget) + pelu_elem_subtree(view, widget);
    PELUelementOffset e =
        find_relative_svgml_elem(view, static_cast<uint32_t>(widget), end, PELU_FIND_NAMED_CHILDREN, 0, "text");
    auto text = static_cast<int32_t>(e);
    if (e == PELUundefined || !pelu_elem_valid(view, text) || pelu_elem_kind_index(view, text) != kind) {
        return PELU_REF_UNDEFINED;
    }
    return text;
}

// A length attribute of the element in pixels; false when undefined.
bool prv_length(PELUview* view, int32_t element, const char* name, float* pixels) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return false;
    PELUlengthValue l = {};
    bool ok = peluGetLengthAttributeValue(view, h, peluGetAttribute(view, h, name), &l) == 0 &&
              (l.flags & PELU_LENGTH_FLAG_UNDEFINED) == 0;
    delete_xml_elem_handle(view, h);
    *pixels = ok ? l.pixels : 0.0f;
    return ok;
}

void prv_set_length(PELUview* view, int32_t element, const char* name, float pixels) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return;
    PELUlengthValue l = {0, 0.0f, pixels};
    peluSetLengthAttributeValue(view, h, peluGetAttribute(view, h, name), &l);
    delete_xml_elem_handle(view, h);
}

void prv_tell_parent(PELUview* view, int32_t widget, int64_t time, uint32_t code) {
    int32_t parent = pelu_elem_parent(view, widget);
    if (pelu_elem_valid(view, parent)) post_event_handler(view, widget, parent, time, code, k_undef, k_undef, k_undef);
}

int32_t prv_bad_char(int32_t line) {
    glueReportError(PELU_ERR_INVALID, "utf8_char_length", line);
    return 0;
}

}  // namespace

int32_t utf8_char_length(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length == 0) return prv_bad_char(__LINE__);
    if (length > 0) {
        if (prv_continuation(bytes[0])) return prv_bad_char(__LINE__);
        int32_t n = prv_lead_length(bytes[0]);
        if (n > length) return prv_bad_char(__LINE__);
        return n;
    }
    int32_t available = -length;
    int32_t n = 1;
    while (n <= available && n <= k_max_char && prv_continuation(bytes[-n])) ++n;
    if (n > available || n > k_max_char) return prv_bad_char(__LINE__);
    if (prv_lead_length(bytes[-n]) != n) return prv_bad_char(__LINE__);
    return n;
}

int32_t rotate_text_left(uint8_t* buffer, int32_t length) {
    int32_t n = buffer == nullptr || length <= 0 ? 0 : utf8_char_length(buffer, length);
    if (n <= 0 || n > k_max_char) {
        glueReportError(0, "rotate_text_left", __LINE__);
        return 0;
    }
    uint8_t first[k_max_char];
    std::memcpy(first, buffer, static_cast<size_t>(n));
    std::memmove(buffer, buffer + n, static_cast<size_t>(length - n));
    std::memcpy(buffer + (length - n), first, static_cast<size_t>(n));
    return n;
}

int32_t rotate_text_right(uint8_t* buffer, int32_t position) {
    int32_t n = buffer == nullptr || position <= 0 ? 0 : utf8_char_length(buffer + position, -position);
    if (n <= 0 || n > k_max_char) {
        glueReportError(0, "rotate_text_right", __LINE__);
        return 0;
    }
    uint8_t last[k_max_char];
    std::memcpy(last, buffer + (position - n), static_cast<size_t>(n));
    std::memmove(buffer + n, buffer, static_cast<size_t>(position - n));
    std::memcpy(buffer, last, static_cast<size_t>(n));
    return n;
}

int32_t dynamic_text_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                           int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    int32_t text = pelu_is_widget_element(view, target) ? prv_text_child(view, target, k_kind_text) : PELU_REF_UNDEFINED;
    if (text == PELU_REF_UNDEFINED) {
        glueReportError(PELU_ERR_INVALID, "dynamic_text_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    if ((code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload) && w3 == 1) return 0;
    float before = 0.0f;
    bool had = prv_length(view, target, "width", &before);
    int32_t status = default_widget_event(view, source, target, time, code, w1, w2, w3);
    int32_t width = 0;
    if (calculate_text_metrics(view, static_cast<uint32_t>(text), &width, nullptr, nullptr, nullptr, nullptr) != 0) {
        return status;
    }
    if (!had || static_cast<float>(width) != before) {
        prv_set_length(view, target, "width", static_cast<float>(width));
        prv_tell_parent(view, target, time, kpelu_ev_setsize);
    }
    return status;
}
