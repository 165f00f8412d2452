// The small footer and small header (see the header).
#include "products/common/src/qx_apps/widgets/qx_small_footer.h"

#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_text_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

namespace {

// Lays out an optional icon and three texts on one line and repeats the layout when their content
// changes. Events go to the default handler first, and the layout runs afterwards on the updated
// elements. The text setters all end in SmallFooterWidget_SetElementText, which stores the text
// and then calls SmallFooterWidgetAdjust itself. The layout keeps natural widths when they fit and
// otherwise splits the room in proportion to them.
static constexpr char kQxSource[] = "products/common/src/qx_apps/widgets/qx_small_footer";
constexpr uint32_t k_change = 52, k_settext = 58, k_setimage = 60, k_getimage = 61;
// The order is the order on screen from left to right, and the index links the part and width
// arrays of the layout.
constexpr const char* k_text_classes[3] = {"prefix", "text", "unit"};

int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// Showing the part is needed as well as moving it, since an earlier layout in a narrow box may
// have hidden it.
void prv_place(PELUview* view, int32_t e, int32_t x, int32_t width) {
    Qx_Text_SetX(view, e, x);
    Qx_Text_SetBoxWidth(view, e, width);
    Qx_Widget_SetDisplay(view, e, QX_WIDGET_SHOWN);
}

// Asks the default handler with a getimage event whose data words carry the addresses of the two
// locals. Its status can be ignored because both start out empty: if nothing is written, the
// answer is false.
bool prv_has_reference(PELUview* view, int32_t image) {
    char href[128] = {};
    int32_t length = 0;
    (void)default_widget_event(view, image, image, glueGetTicks(), k_getimage, sizeof href,
                               static_cast<int64_t>(reinterpret_cast<intptr_t>(&length)),
                               static_cast<int64_t>(reinterpret_cast<intptr_t>(href)));
    return length > 0 && href[0] != '\0';
}

int32_t prv_set_by_offset(PELUview* view, int32_t widget, const char* cls, int32_t length, const char* text) {
    QX_CHECK_AT(view != nullptr, kQxSource, 300);
    // An offset of 0 is passed on as the undefined reference.
    return SmallFooterWidget_SetElementText(view, widget == 0 ? PELU_REF_UNDEFINED : widget, cls, length, text);
}

// Turns the handle into an offset at each call and then takes the same path as the offset setters.
int32_t prv_set_by_handle(PELUview* view, PELUelementHandle widget, const char* cls, int32_t length, const char* text) {
    QX_CHECK_AT(view != nullptr, kQxSource, 340);
    return SmallFooterWidget_SetElementText(view, static_cast<int32_t>(get_xml_elem_handle_offset(view, widget)), cls,
                                            length, text);
}

}  // namespace

// Looks up and checks the image and all three texts before moving anything, so a widget with a
// missing part is reported and left as it was.
int32_t SmallFooterWidgetAdjust(PELUview* view, int32_t widget) {
    if (!Qx_Widget_IsWidgetElement(view, widget)) return prv_report("SmallFooterWidgetAdjust", 60);
    int32_t image = Qx_Text_FindClass(view, widget, "image");
    if (!pelu_elem_valid(view, image) || !pelu_is_image_element(view, image)) {
        return prv_report("SmallFooterWidgetAdjust", 66);
    }
    int32_t parts[3];
    for (int32_t i = 0; i < 3; ++i) {
        parts[i] = Qx_Text_FindClass(view, widget, k_text_classes[i]);
        if (!pelu_elem_valid(view, parts[i]) || !pelu_is_text_element(view, parts[i])) {
            return prv_report("SmallFooterWidgetAdjust", 72 + i);
        }
    }
    int32_t x = QX_FOOTER_MARGIN;
    // An icon without a reference or a hidden one takes no room, and the texts then start at the
    // margin. Only the low byte of the display word is compared.
    if (prv_has_reference(view, image) && (Qx_Widget_Display(view, image) & 0xFF) != QX_WIDGET_HIDDEN) {
        Qx_Text_SetX(view, image, QX_FOOTER_MARGIN);
        Qx_Text_SetBoxWidth(view, image, QX_FOOTER_ICON_WIDTH);
        x = QX_FOOTER_TEXT_X_WITH_ICON;
    }
    int32_t w = 0, h = 0;
    if (get_element_container_size(view, static_cast<PELUelementOffset>(widget), &w, &h) != 0) {
        return prv_report("SmallFooterWidgetAdjust", 90);
    }
    // x already covers the left margin and the icon, so only the right margin is still to be taken
    // off.
    int32_t available = w - x - QX_FOOTER_MARGIN;
    int32_t widths[3];
    for (int32_t i = 0; i < 3; ++i) {
        int32_t size = Qx_Text_FontSize(view, parts[i]);
        // The same size is passed twice with step 0, so this measures the natural width at the
        // full font size, without shrinking.
        widths[i] = Qx_Text_FitBox(view, parts[i], available, size, size, 0, nullptr);
    }
    int32_t sum = widths[0] + widths[1] + widths[2];
    if (available >= sum) {
        // Everything fits: each part gets its own width and starts where the one before it ends.
        for (int32_t i = 0; i < 3; ++i) {
            prv_place(view, parts[i], x, widths[i]);
            x += widths[i];
        }
        return 0;
    }
    // a box narrower than its margins leaves no room either
    if (available <= 0) {
        for (int32_t part : parts) Qx_Widget_SetDisplay(view, part, QX_WIDGET_HIDDEN);
        return 0;
    }
    // From here on sum is greater than available and available is above 0, so dividing by sum is
    // well defined. With 200 available and widths 100, 200 and 100, the budgets are 50, 100 and
    // 50.
    int32_t left = available;
    for (int32_t i = 0; i < 3; ++i) {
        if (left <= 0) {
            Qx_Widget_SetDisplay(view, parts[i], QX_WIDGET_HIDDEN);
            continue;
        }
        // r x width, truncated: multiplied before the division
        auto budget = static_cast<int32_t>(static_cast<int64_t>(available) * widths[i] / sum);
        int32_t e = parts[i];
        // This time the part's own minimum size and step are passed, so the font may shrink to
        // meet the budget.
        int32_t measured = Qx_Text_FitBox(view, e, budget, Qx_Text_FontSize(view, e), Qx_Text_MinFontSize(view, e),
                                          Qx_Text_StepSize(view, e), nullptr);
        // The measured width can still differ from the budget, so it is limited to the room left:
        // 60 measured with 50 left gives 50, and the parts after it are hidden.
        int32_t width = measured < left ? measured : left;
        prv_place(view, e, x, width);
        x += width;
        left -= width;
    }
    return 0;
}

// A nonzero result from the default handler is returned at once, without a layout. The layout's
// own status is dropped: it has already been reported and does not change the event's result.
int32_t SmallFooterWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                      int64_t value, int64_t first, int64_t second) {
    int32_t result = default_widget_event(view, source, element, time, code, value, first, second);
    if (result != 0) return result;
    // Load and reload count only in phase 2; the change, settext and setimage events lead to a
    // layout whatever their data words hold.
    bool layout = ((code == QX_EV_LOAD || code == QX_EV_RELOAD) && second == 2) || code == k_change ||
                  code == k_settext || code == k_setimage;
    if (layout) (void)SmallFooterWidgetAdjust(view, element);
    return result;
}

// The header has no layout of its own.
int32_t SmallHeaderWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                      int64_t value, int64_t first, int64_t second) {
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// Stores the text and then lays out the whole footer, because a new width in one part moves the
// others.
int32_t SmallFooterWidget_SetElementText(PELUview* view, int32_t widget, const char* cls, int32_t length,
                                         const char* text) {
    int32_t part = Qx_Widget_IsWidgetElement(view, widget) ? Qx_Text_FindClass(view, widget, cls) : PELU_REF_UNDEFINED;
    if (!pelu_elem_valid(view, part) || !pelu_is_text_element(view, part)) {
        return prv_report("SmallFooterWidget_SetElementText", 250);
    }
    if (text == nullptr) return prv_report("SmallFooterWidget_SetElementText", 256);
    // The undefined marker as length means the text ends at its null character. It is replaced
    // before the test for negative lengths, and the null pointer test has to come before strlen.
    if (length == PELU_REF_UNDEFINED) length = static_cast<int32_t>(std::strlen(text));
    if (length < 0) return prv_report("SmallFooterWidget_SetElementText", 260);
    int32_t status = Qx_Text_Set(view, widget, part, text, length);
    if (status != 0) return glueReportError(status, "SmallFooterWidget_SetElementText", 265), status;
    status = SmallFooterWidgetAdjust(view, widget);
    // The new text is already stored at this point, so an error from here does not mean the old
    // text was kept.
    if (status != 0) return glueReportError(status, "SmallFooterWidget_SetElementText", 268), status;
    return 0;
}

// The three setters by offset differ only in the class name they look for.
int32_t SmallFooterWidget_SetPrefix(PELUview* view, int32_t widget, int32_t length, const char* text) {
    return prv_set_by_offset(view, widget, "prefix", length, text);
}
int32_t SmallFooterWidget_SetText(PELUview* view, int32_t widget, int32_t length, const char* text) {
    return prv_set_by_offset(view, widget, "text", length, text);
}
int32_t SmallFooterWidget_SetUnit(PELUview* view, int32_t widget, int32_t length, const char* text) {
    return prv_set_by_offset(view, widget, "unit", length, text);
}
// The handle variants go through prv_set_by_handle, so the 0 offset rule of the setters above is
// not applied to them.
int32_t SmallFooterWidget_SetPrefixByHandle(PELUview* view, PELUelementHandle widget, int32_t length,
                                            const char* text) {
    return prv_set_by_handle(view, widget, "prefix", length, text);
}
int32_t SmallFooterWidget_SetTextByHandle(PELUview* view, PELUelementHandle widget, int32_t length, const char* text) {
    return prv_set_by_handle(view, widget, "text", length, text);
}
int32_t SmallFooterWidget_SetUnitByHandle(PELUview* view, PELUelementHandle widget, int32_t length, const char* text) {
    return prv_set_by_handle(view, widget, "unit", length, text);
}
