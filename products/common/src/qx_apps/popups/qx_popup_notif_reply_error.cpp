// "NotifReplyError": the toast shown when a reply sent from the watch was not
// delivered. Its record's popup expression carries the error texts and, for the
// default text, the notification that was answered, whose subtitle it shows.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popup_notif_records.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Carries one failed reply from its event to the end of its popup. prv_notice answers the popup
// manager and accepts or refuses the event; an accepted one reaches prv_bind, which ties the
// popup's private state to the record and gives the event's reference back. When the view signals
// that it is shown, prv_view_callback calls prv_fill, which walks the record's section and writes
// the texts straight into the widgets. Binding must come before filling, because the fill takes
// its section id from the bound state. A fill that fails asks for the popup's discard.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_notif_reply_error.cpp";

namespace {

// References are kept per holder, so the release in prv_release and the section walks must all
// name this same one.
constexpr uint32_t kHolder = kqx_swb_client_popup_mgr;
constexpr uint32_t kPopupEvent = 48;
constexpr uint32_t kVibration = 6;
constexpr uint32_t kDeadlineMs = 60000;
// Compared with the number that a state change notice carries in its data argument; a match
// discards the popup.
constexpr uint32_t kSuppressedChange = 512;
// Section type that the answered notification's section must have before its body is read.
constexpr uint32_t kNotifCommonType = 36;
// The top bit is set, so prv_set_fill's cast to int32_t turns this into a negative number with the
// same bits.
constexpr uint32_t kTitleFill = 0xFF6759FFu;
constexpr uint32_t kContentFill = 0xFFA0A0A0u;
// Size in bytes of the one decode buffer that all the texts of a fill pass through.
constexpr uint32_t kTextBuffer = 501;

struct tQxReplyErrorState {
    tQxPopupSwitchboardCommon common;
    // Section of the answered notification, 0 when the popup brings its own text. prv_fill sets it
    // from the template and then uses it to decide whether a second section is read.
    uint32_t notif_common_section;
};
// The 64 is also written in the descriptor at the end, so a larger state needs both numbers raised
// together.
static_assert(sizeof(tQxReplyErrorState) <= 64, "the declared state size");

tQxReplyErrorState* prv_state(tQxPopupContext* context) {
    return static_cast<tQxReplyErrorState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

// Takes the untyped data of a notice, so it may only be called where that data is a tQxPopupEvent;
// null is accepted and does nothing.
void prv_release(const void* data) {
    if (data != nullptr) {
        (void)Qx_Switchboard_RecordStore_ReleaseReference(static_cast<const tQxPopupEvent*>(data)->record_id, kHolder);
    }
}

// The record reaches the popup: bound to its popup expression, the reference
// that came with the event given back.
uint32_t prv_bind(tQxPopupContext* context, uint16_t subtype, const tQxPopupEvent* event) {
    // Both ways in meet this check: the delivered event brings its own subtype, while the lookup
    // by id passes 1 itself.
    QX_CHECK_AT(subtype == 1 && event != nullptr && event->event_id == kPopupEvent, kQxSource, 60);
    tQxReplyErrorState* s = prv_state(context);
    QX_CHECK_AT(s != nullptr, kQxSource, 62);
    // Runs before the release, while the event's reference still holds the record.
    eQxStatus rc = Qx_PopupSwitchboardCommon_Initialize(&s->common, event->context);
    // Released ahead of the test below so that the discard path and the normal path both give the
    // reference back exactly once.
    prv_release(event);
    // Suppression was already tested at show time, but it can begin while the popup waits for
    // insertion. Testing again here ends the popup before it vibrates or lights the screen.
    if (rc != kqx_ok || Qxgui_PopupMgr_AreNotificationsSuppressed()) {
        return kqx_popup_req_discard;
    }
    (void)Qxsys_Vibration_Play(kVibration);
    (void)Qxpub_Backlight_Poke();
    (void)Qxgui_PopupMgr_SetTimeout(context, kDeadlineMs);
    return kqx_popup_req_no_change;
}

// The meaning of data depends on op: an event for the show and refused operations on the
// switchboard channel, a plain number for a state change. The result is the request handed back to
// the popup manager.
uint32_t prv_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* data) {
    switch (op) {
        case kqx_popup_op_show: {
            QX_CHECK_AT(channel == kqx_msg_switchboard, kQxSource, 80);
            // Nothing is released here, because only subtype 1 with data is handled as a new
            // event.
            if (subtype != 1 || data == nullptr) {
                return 0;
            }
            QX_CHECK_AT(static_cast<const tQxPopupEvent*>(data)->event_id == kPopupEvent, kQxSource, 84);
            // The event's reference is the popup's from here on: a show it
            // refuses gives it back.
            if (Qxgui_PopupMgr_IsLocked() || Qxgui_PopupMgr_AreNotificationsSuppressed() ||
                Qxgui_PopupMgr_IsRelaxInProgress()) {
                prv_release(data);
                return 0;
            }
            // Accepting keeps the event's reference open. It is given back later by prv_bind when
            // the popup is inserted, or by the refused case when it is not.
            return kqx_popup_req_insert;
        }
        // The channel is tested first because data is a tQxPopupEvent only on the switchboard
        // channel.
        case kqx_popup_op_refused:
            if (channel == kqx_msg_switchboard) prv_release(data);
            return kqx_popup_req_no_change;
        case kqx_popup_op_shortcut:
        case kqx_popup_op_live_shortcut:
        case kqx_popup_op_inserted_shortcut:
            Qx_Print_Format("Notification Reply Error popup not shortcut-enabled\r\n");
            QX_CHECK_AT(false, kQxSource, 95);
            return kqx_popup_req_no_change;
        case kqx_popup_op_live_show:
            if (data == nullptr || channel != kqx_msg_switchboard) {
                return kqx_popup_req_no_change;
            }
            // A further failed reply does not replace the one on screen: its reference is returned
            // and the popup goes on with the first record.
            if (subtype == 1) {
                prv_release(data);
                return 0;
            }
            // Subtype 2 is checked against the bound record, and the popup closes only when the
            // check answers kqx_nothing_there.
            if (subtype == 2) {
                return Qx_PopupSwitchboardCommon_CheckIfDeleted(&prv_state(context)->common, data) == kqx_nothing_there
                           ? kqx_popup_req_discard
                           : 0;
            }
            return kqx_popup_req_no_change;
        // The sum is the same notice in its live form, so a popup is told about suppression in
        // either stage.
        case kqx_popup_op_live + kqx_popup_op_state_changed:
        case kqx_popup_op_state_changed:
            // Here data is not an address but the change number itself, hence the cast through
            // uintptr_t and no dereference.
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) == kSuppressedChange ? kqx_popup_req_discard
                                                                                                 : 0;
        case kqx_popup_op_inserted_show:
            QX_CHECK_AT(channel == kqx_msg_switchboard, kQxSource, 115);
            return prv_bind(context, subtype, static_cast<const tQxPopupEvent*>(data));
        // No event is delivered on this path, so a matching record is looked up and put into a
        // local event. It then goes through prv_bind like a delivered one, including the release
        // of its record_id.
        case kqx_popup_op_inserted_by_id: {
            tQxPopupEvent event{};
            eQxStatus rc = Qxgui_PopupsSwitchboard_FindRecord(Qxgui_PopupMgr_GetDescriptor(context), &event);
            if (rc != kqx_ok) {
                Qx_Print_Format("No record found with an Notification Reply Error popup expression, err:%u\r\n",
                                static_cast<unsigned>(rc));
                return kqx_popup_req_discard;
            }
            return prv_bind(context, 1, &event);
        }
        case kqx_popup_op_discard:
            (void)Qxsys_Vibration_Stop();
            Qx_PopupSwitchboardCommon_Dismissed(&prv_state(context)->common);
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_view_path(tQxPopupContext*) { return "./Resources/popups/popup_notif_toast.view"; }

// ---- filling ----

struct tTemplate {
    // seen tells that field 6 was present at all; has_common tells that its field 1 was present,
    // whatever its value.
    bool seen, has_common;
    // Both start at 0 and keep it when their field is missing, so an absent kind reads the same as
    // kind 0.
    uint64_t common, kind;
    // Each pairs the shared decode context with a target widget, the form the string callback
    // takes as its argument. The element is 0 when the view has no such widget.
    tQxPopupNotifTextArg content, title, subtitle;
};

// An element without a fill attribute is left as it is.
void prv_set_fill(PELUview* view, PELUelementHandle e, uint32_t colour) {
    PELUattributeHandle fill = peluGetAttribute(view, e, "fill");
    if (fill != 0) {
        (void)peluSetColorAttributeValue(view, e, fill, static_cast<int32_t>(colour));
    }
}

// Common end of a failed fill: logs, asks for the discard and returns 22, so a caller can leave
// with its result directly.
int32_t prv_fail(PELUview*, tQxPopupContext* context, const char* what, unsigned err) {
    Qx_Print_Format("%s, err:%u\r\n", what, err);
    Qx_Print_Format("Error populating notification reply error contents, err:%u\r\n", err);
    (void)Qxgui_PopupMgr_RequestDiscard(context);
    glueReportError(22, "Callback", __LINE__);
    return 22;
}

// Works in up to two walks. With a template of {1: 77, 2: 0, 3: text}, the first walk writes the
// content and stores section 77, and the second reads field 8 of section 77 into the subtitle.
// With {2: 1, 3: text} the stored section is 0 and the second walk is skipped.
int32_t prv_fill(PELUview* view, tQxPopupContext* context, tQxReplyErrorState* s) {
    PELUelementHandle popup = peluGetElementById(view, 0, "popup", "*");
    PELUelementHandle common = popup != 0 ? peluGetElementById(view, popup, "common", "*") : 0;
    if (popup == 0 || common == 0) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        glueReportError(22, "Callback", __LINE__);
        return 22;
    }
    // Static, so the 501 bytes stay off the stack. The three text arguments share it through ctx,
    // so no text may be expected to stay in it after the next one is decoded.
    static char buffer[kTextBuffer];
    // The arguments below keep the address of this local, so it has to live until both walks are
    // over.
    tQxPopupNotifDecodeCtx ctx{view, common, buffer, sizeof(buffer)};
    tTemplate t{};
    t.content = {&ctx, peluGetElementById(view, common, "notif-content", "*")};
    t.title = {&ctx, peluGetElementById(view, common, "title", "*")};
    t.subtitle = {&ctx, peluGetElementById(view, common, "subtitle", "*")};
    const char* err_text = nullptr;
    uint32_t record = 0;
    // The field handler returns 1 for a field it consumed, 0 to have it skipped and -1 to stop the
    // walk with an error.
    eQxStatus rc = PopupNotifRecords_WalkSection(
        s->common.section_id, kHolder,
        [&](pb_istream_t* stream, uint32_t tag, pb_wire_type_t type) -> int {
            if (tag != 6 || type != PB_WT_STRING) {
                return 0;
            }
            t.seen = true;
            // Limits the inner walk to the bytes of field 6, so its field numbers cannot be mixed
            // up with those of the section. The inner handlers must therefore read from sub and
            // not from stream.
            return Qx_Switchboard_Util_InSubstream(
                       stream,
                       [&](pb_istream_t* sub) {
                           return Qx_Switchboard_Util_WalkFields(sub, [&](uint32_t f, pb_wire_type_t w) -> int {
                               switch (f) {
                                   case 1:
                                       // Set before the value is read, so a present field with
                                       // value 0 still counts as present; the section then is 0
                                       // and no second walk follows.
                                       t.has_common = true;
                                       return PopupNotifRecords_Varint(sub, w, &t.common) ? 1 : -1;
                                   case 2: return PopupNotifRecords_Varint(sub, w, &t.kind) ? 1 : -1;
                                   case 3:
                                       // The callback works on the widget during the walk, so an
                                       // error in a later field can leave earlier texts already
                                       // written. The discard in prv_fail covers that case.
                                       return PopupNotifRecords_String(
                                                  sub, w, &PopupNotifCommon_decode_string_to_setwidgettext, &t.content)
                                                  ? 1
                                                  : -1;
                                   case 4:
                                       return PopupNotifRecords_String(
                                                  sub, w, &PopupNotifCommon_decode_string_to_setwidgettext, &t.title)
                                                  ? 1
                                                  : -1;
                                   case 5:
                                       return PopupNotifRecords_String(
                                                  sub, w, &PopupNotifCommon_decode_string_to_setwidgettext, &t.subtitle)
                                                  ? 1
                                                  : -1;
                                   default: return 0;
                               }
                           });
                       })
                       ? 1
                       : -1;
        },
        &record, &err_text);
    // The walk returns kqx_error for a body that does not decode, and only then is there decoder
    // text to print; a failed open leaves err_text null.
    if (rc == kqx_error) {
        Qx_Print_Format("Failed to decode %lu:%lu [%s]\r\n", static_cast<unsigned long>(record),
                        static_cast<unsigned long>(s->common.section_id), err_text != nullptr ? err_text : "(none)");
    } else if (rc != kqx_ok) {
        Qx_Print_Format("Failed to get notification reply error popup section %lu, err=%d\r\n",
                        static_cast<unsigned long>(s->common.section_id), static_cast<int>(rc));
    }
    if (rc != kqx_ok) {
        Qx_Print_Format("%s:%u:  Error parsing notification reply error popup expression, err:%lu\r\n", kQxSource,
                        __LINE__, static_cast<unsigned long>(rc));
        return prv_fail(view, context, "Error parsing notification reply error popup expression",
                        static_cast<unsigned>(rc));
    }
    if (t.seen) {
        // The presence of field 1 decides, not the kind. A kind that does not fit is only logged:
        // kind 1 together with section 77 still goes on to read section 77.
        if (t.has_common) {
            if (t.kind != 0) {
                Qx_Print_Format("%s:%u:  error_text is not DEFAULT but has notification common\r\n", kQxSource,
                                __LINE__);
            }
            s->notif_common_section = static_cast<uint32_t>(t.common);
        } else {
            if (t.kind != 1) {
                Qx_Print_Format("%s:%u:  error_text is not TEXT but lacks notification common\r\n", kQxSource,
                                __LINE__);
            }
            s->notif_common_section = 0;
        }
        if (t.title.element != 0) {
            prv_set_fill(view, t.title.element, kTitleFill);
            (void)peluAnimateWidget(view, t.title.element, kqx_pelu_ev_custom, 0);
        }
        if (t.content.element != 0) {
            prv_set_fill(view, t.content.element, kContentFill);
        }
    }
    // Without a template the stored section is left as it was, so this tests the state and not the
    // values just decoded.
    if (s->notif_common_section != 0) {
        uint32_t type = 0;
        // Fields are picked by number alone, so the type is checked first: field 8 of another kind
        // of section could decode well and still be the wrong text.
        eQxStatus trc = Qx_Switchboard_DataAccess_GetSectionType(s->notif_common_section, &type);
        if (trc != kqx_ok) {
            Qx_Print_Format("Failed retrieving type for section %lu, err=%d\r\n",
                            static_cast<unsigned long>(s->notif_common_section), static_cast<int>(trc));
        } else if (type != kNotifCommonType) {
            Qx_Print_Format("Section %lu not a NotificationCommonExpression (type=%lu)\r\n",
                            static_cast<unsigned long>(s->notif_common_section), static_cast<unsigned long>(type));
            trc = kqx_object_unavailable;
        } else {
            // The target is the same subtitle widget that field 5 of the template uses.
            trc = PopupNotifRecords_WalkSection(
                s->notif_common_section, kHolder,
                [&](pb_istream_t* stream, uint32_t tag, pb_wire_type_t type) -> int {
                    if (tag != 8) {
                        return 0;
                    }
                    return PopupNotifRecords_String(stream, type, &PopupNotifCommon_decode_string_to_setwidgettext,
                                                    &t.subtitle)
                               ? 1
                               : -1;
                },
                &record, &err_text);
            if (trc == kqx_error) {
                Qx_Print_Format("Failed to decode %lu:%lu [%s]\r\n", static_cast<unsigned long>(record),
                                static_cast<unsigned long>(s->notif_common_section),
                                err_text != nullptr ? err_text : "(none)");
                // Gives an undecodable notification section its own code in the log lines that
                // follow, apart from the plain kqx_error of the first walk.
                trc = kqx_not_found_handle;
            } else if (trc != kqx_ok) {
                Qx_Print_Format("Failed to get notification common section %lu, err=%d\r\n",
                                static_cast<unsigned long>(s->notif_common_section), static_cast<int>(trc));
            }
        }
        if (trc != kqx_ok) {
            Qx_Print_Format("Error parsing notification common expression, err:%lu\r\n",
                            static_cast<unsigned long>(trc));
            return prv_fail(view, context, "Error parsing notification common expression", static_cast<unsigned>(trc));
        }
    }
    (void)Qx_PopupSwitchboardCommon_Shown(&s->common, context);
    return 0;
}

// Handles the few events this popup cares about and passes the rest on. The owner pointer is the
// popup's context.
int32_t prv_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    // Checked before any use of the context, since a view event may come for a popup that is no
    // longer valid.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    const char* id = QxPopup_ElementId(view, element);
    bool popup = std::strcmp(id, "popup") == 0;
    bool common = std::strcmp(id, "common") == 0;
    bool clear = std::strcmp(id, "btn-clear") == 0 || std::strcmp(id, "swipe-back-handle") == 0;
    // The signal starts the fill only when it comes from an element other than the popup, common
    // and clear ones; those go on to the default handling below.
    if (code == kqx_pelu_ev_signal && value == kqx_popup_sig_shown_animated && !popup && !common && !clear) {
        return prv_fill(view, context, prv_state(context));
    }
    // The clear button and the swipe handle both animate unselect and ask for the discard
    // themselves, while an unselect on the popup element ends it here.
    if (popup && code == kqx_pelu_ev_unselect) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    } else if (common && code == kqx_pelu_ev_click) {
        // Names missing from the view are passed over, so one tap plays the select animation on
        // whichever of the three exist.
        for (const char* name : {"common", "content", "btn-clear"}) {
            PELUelementHandle e = peluGetElementById(view, 0, name, "*");
            if (e != 0) {
                (void)peluAnimateWidget(view, e, kqx_pelu_ev_select, 0);
            }
        }
    } else if (clear && code == kqx_pelu_ev_activate) {
        (void)peluAnimateWidget(view, element, kqx_pelu_ev_unselect, 0);
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    // Also runs after the branches above; only an invalid context and the fill return without it.
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

const tQxPopupDescriptor g_qx_popup_notif_reply_error = {
    "NotifReplyError", &prv_notice, &prv_view_path, nullptr, 4, 64, 1, &prv_view_callback};
