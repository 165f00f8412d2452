// "Template", the two-page demonstration popup, and "System Dialog", a
// header-and-text dialog that vibrates when it comes up.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

constexpr uint32_t kLowerPage = 8;
constexpr uint32_t kPageShownReady = 2;
constexpr int32_t kStateEnable = 8;
constexpr uint32_t kLockedChange = 4;
constexpr uint32_t kFocusChange = 0x20000;
constexpr uint32_t kDialogVibration = 4;

struct tQxTemplateState {
    uint32_t page;
    const void* data;
    uint32_t page_state;
};

tQxTemplateState* prv_template(tQxPopupContext* context) {
    return static_cast<tQxTemplateState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

uint32_t prv_changed_flags(const void* data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)); }

uint32_t prv_template_notice(uint32_t op, tQxPopupContext* context, uint32_t, uint16_t subtype, const void* data) {
    switch (op) {
        case kqx_popup_op_show:
        case kqx_popup_op_shortcut: return Qxgui_PopupMgr_IsLocked() ? kqx_popup_req_hold : kqx_popup_req_no_change;
        case kqx_popup_op_live_show:
        case kqx_popup_op_inserted_shortcut: {
            tQxTemplateState* s = prv_template(context);
            s->page = subtype;
            if (data != nullptr) {
                s->data = data;
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_view_taken: prv_template(context)->page_state = 0; return kqx_popup_req_no_change;
        case kqx_popup_op_state_changed:
            return prv_changed_flags(data) == kLockedChange ? kqx_popup_req_hold : kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_template_view_path(tQxPopupContext*) { return "./Resources/popups/popup_template.view"; }

// The "popup" element's value: 1 on the lower page.
void prv_set_page_value(PELUview* view, const tQxTemplateState* s, uint8_t immediate) {
    PELUelementHandle popup = peluGetElementById(view, 0, "popup", "*");
    if (popup != 0) {
        (void)peluSetWidgetValue(view, popup, s->page == kLowerPage ? 1 : 0, immediate);
    }
}

int32_t prv_template_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                   int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxTemplateState* s = prv_template(context);
    const char* id = QxPopup_ElementId(view, element);
    if (code == kqx_pelu_ev_load && second == 2 &&
        (std::strcmp(id, "popup") == 0 || Qxgui_PopupUtils_IsRoot(view, element))) {
        PELUelementHandle page = peluGetElementById(view, 0, s->page == kLowerPage ? "page-below" : "page-above", "*");
        if (page != 0) {
            (void)peluSetWidgetState(view, page, kStateEnable, 0);
        }
    } else if (code == kqx_pelu_ev_signal && value == kqx_popup_sig_first_shown) {
        prv_set_page_value(view, s, 0);
        if (s->data == nullptr) {
            PELUelementHandle popup = peluGetElementById(view, 0, "popup", "*");
            if (popup != 0) {
                (void)peluSetWidgetValue(view, popup, s->page == kLowerPage ? 0 : 1, 1);
            }
        }
        s->page_state = kPageShownReady;
    } else if (code == kqx_pelu_ev_select &&
               (std::strcmp(id, "page-below") == 0 || std::strcmp(id, "page-above") == 0)) {
        if (s->page_state == kPageShownReady) {
            (void)Qxgui_PopupMgr_RequestDiscard(context);
            Qx_Print_Format("popup_template Callback: Discarding as \"%s\" was selected\r\n", id);
        }
        return 0;
    } else if (code == kqx_pelu_ev_keypress && value == kqx_pelu_back_key) {
        prv_set_page_value(view, s, 1);
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- System Dialog ----

void prv_set_text(PELUview* view, const char* id, const char* text) {
    PELUelementHandle e = peluGetElementById(view, 0, id, "*");
    if (e != 0) {
        (void)peluSetWidgetText(view, e, nullptr, nullptr, text);
    }
}

void prv_dialog_vibrate() {
    if (!Qxgui_PopupMgr_IsPopupFocused()) {
        (void)Qxsys_Vibration_Play(kDialogVibration);
    }
}

uint32_t prv_dialog_notice(uint32_t op, tQxPopupContext*, uint32_t, uint16_t, const void* data) {
    switch (op) {
        case kqx_popup_op_show:
        case kqx_popup_op_live_show:
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: prv_dialog_vibrate(); break;
        case kqx_popup_op_state_changed:
            if (prv_changed_flags(data) == kFocusChange) {
                (void)Qxsys_Vibration_Play(kDialogVibration);
            }
            break;
        default: break;
    }
    return kqx_popup_req_no_change;
}

const char* prv_dialog_view_path(tQxPopupContext*) { return "./Resources/popups/popup_system_dialog_template.view"; }

int32_t prv_dialog_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                 int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    if ((code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2) {
        prv_set_text(view, "header", "Color Header");
        prv_set_text(view, "secondary-info", "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do");
    } else if (code == kqx_pelu_ev_activate &&
               std::strcmp(QxPopup_ElementId(view, element), "swipe-back-handle") == 0) {
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

const tQxPopupDescriptor g_qx_popup_template = {
    "Template", &prv_template_notice, &prv_template_view_path, nullptr, 99, 0, 1, &prv_template_view_callback};

const tQxPopupDescriptor g_qx_popup_system_dialog = {
    "System Dialog", &prv_dialog_notice, &prv_dialog_view_path, nullptr, 7, 4, 1, &prv_dialog_view_callback};
