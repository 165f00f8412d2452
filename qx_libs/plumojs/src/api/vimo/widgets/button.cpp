// The button widget bindings of applications below interface 7.0.0: ComboButton
// with its show, hide, enable and disable animations, and SquareButton and
// ToggleButton, which have no members of their own.
#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "products/common/src/qx_apps/widgets/qx_buttons.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "source/pelu/libpelu/event/event_elements.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/vimo/widgets/button.cpp";

namespace {

uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

tQxJsValue prv_noop(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

enum eQxComboAnimation { kqx_combo_show, kqx_combo_hide, kqx_combo_enable, kqx_combo_disable };

// Plays one of the combo button's animations through the widget library's
// button animations: show and hide are its press animations (at once), enable
// and disable its active ones.
tQxJsValue prv_combo_animate(tQxJsValue self, uint32_t argc, eQxComboAnimation which) {
    bool visibility = which == kqx_combo_show || which == kqx_combo_hide;
    if (argc > 0) plumo_log(3, visibility ? "ComboButtonShowHideOptions NYI" : "ComboButtonEnableDisableOptions NYI");
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr || !prv_is_instance_of(self, prv_id("ComboButton"))) {
        return plumo_error_create(kqx_js_error_type, "Illegal invocation");
    }
    Qx_Plumoport_Assert(b->view != nullptr, "view", kQxSource, __LINE__);
    auto offset = static_cast<int32_t>(plumo_assoc_offset(b));
    if (!pelu_elem_valid(b->view, offset)) offset = 0;
    if (visibility) {
        Qxgui_Button_AnimatePress(b->view, offset, which == kqx_combo_show ? 1 : 0, 0);
    } else {
        Qxgui_Button_AnimateActive(b->view, offset, which == kqx_combo_enable ? 1 : 0);
    }
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_show(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t argc) {
    return prv_combo_animate(self, argc, kqx_combo_show);
}
tQxJsValue prv_hide(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t argc) {
    return prv_combo_animate(self, argc, kqx_combo_hide);
}
tQxJsValue prv_enable(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t argc) {
    return prv_combo_animate(self, argc, kqx_combo_enable);
}
tQxJsValue prv_disable(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t argc) {
    return prv_combo_animate(self, argc, kqx_combo_disable);
}

// A class on the class parent whose prototype inherits from `base`.
tQxJsValue prv_class(tQxJsValue parent, const char* name, tQxJsValue base) {
    tQxJsValue proto = plumo_create_class(parent, prv_id(name), prv_noop);
    plumo_set_prototype(proto, base);
    return proto;
}

}  // namespace

void plumo_combo_button_init(tQxJsValue container, tQxJsValue parent) {
    tQxJsValue proto = prv_class(parent, "ComboButton", container);
    plumo_add_function_if_absent(proto, prv_id("show"), prv_show);
    plumo_add_function_if_absent(proto, prv_id("hide"), prv_hide);
    plumo_add_function_if_absent(proto, prv_id("enable"), prv_enable);
    plumo_add_function_if_absent(proto, prv_id("disable"), prv_disable);
    Qx_JsEngine_Release(proto);
}

void plumo_square_button_init(tQxJsValue container, tQxJsValue parent) {
    Qx_JsEngine_Release(prv_class(parent, "SquareButton", container));
}

void plumo_toggle_button_init(tQxJsValue, tQxJsValue parent) {
    tQxJsValue square = plumo_get_property(parent, prv_id("SquareButton"));
    tQxJsValue base = plumo_get_property(square, prv_id("prototype"));
    Qx_JsEngine_Release(prv_class(parent, "ToggleButton", base));
    Qx_JsEngine_Release(base);
    Qx_JsEngine_Release(square);
}
