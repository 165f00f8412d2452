// "Halvon Assistant Error": why a query could not be served (no phone link,
// no internet, a missing application, a failed action, too many timers or
// alarms), a button whose action depends on the kind, and on closing the
// assistant told to listen again when it waited behind.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_halvon_asst.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_phone_link_sim.h"
#include "products/common/src/vimo_stubs/qx_voice_dep_settings_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_dep_app.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_app_info.h"

namespace {

// Runs the popup that explains a failed assistant query and offers one button. prv_notice stores
// the popup's context and copies the show request into its private data; the preload event then
// picks a content class and texts from that request. A tap sends a deep link and keeps the popup
// up, opens an app, or just closes. The element handlers get no context argument, so they read
// s_context, which prv_notice and prv_callback set and the discard notice clears.
constexpr uint32_t kPopupRequest = 21;  // requests between popups
constexpr uint32_t kEvPreload = 5;
constexpr int32_t kStateEnable = 8;
constexpr int32_t kStateDisable = 9;
constexpr int32_t kTextHeaderNotInstalled = 0x0F19AD27;
constexpr int32_t kTextCopyBefore = 0x1430B004;
constexpr int32_t kTextCopyAfter = 0x22990133;
constexpr int32_t kTextTimer = 0x147ACBC4;
constexpr int32_t kTextAlarms = 0x3EDBCA25;
constexpr int32_t kTextExercise = 0x3F9C3197;
constexpr uint32_t kTimerAppId = 0x13ED;
constexpr uint32_t kAlarmsAppId = 0x13F1;
constexpr uint32_t kDeepLinkAssistant = 1;
// prv_preload passes this table with a literal count of 8, so adding a name means changing that
// count as well. The same eight words are the keys in kContents; a class missing there would show
// the default texts.
constexpr const char* kClassNames[] = {"le", "reconnect", "android", "ios", "internet", "request", "timer", "alarm"};

// The texts each content class shows: header, copy and the button's label.
struct tContent {
    const char* cls;  // null: the default content (general errors and the no-voice timeout)
    int32_t header, copy, button;
};
constexpr int32_t kTextOk = 0x1B7E4C21;
// The first row has to stay first, because prv_set_content_texts starts from it and keeps it when
// no class matches. The not-installed error also takes its button label from that row, since
// prv_set_texts replaces just the header and the copy.
constexpr tContent kContents[] = {
    {nullptr, 0x0C3D9A51, 0x1E62B0D3, kTextOk},     {"le", 0x25A1C7E4, 0x3148D2A6, kTextOk},
    {"reconnect", 0x25A1C7E4, 0x0A97E3B8, kTextOk}, {"android", 0x25A1C7E4, 0x12F6A4C9, kTextOk},
    {"ios", 0x25A1C7E4, 0x2C0B5D1A, 0x3A6E91F2},    {"internet", 0x07D4B2E6, 0x19C5A3F7, kTextOk},
    {"request", 0x0E8A6D13, 0x2F1B7C84, kTextOk},   {"timer", 0x33D8E5A2, 0x046C9B17, 0x1D2F8A63},
    {"alarm", 0x28B3F1C5, 0x3E7A4D29, 0x0B5C6E94},
};

// Null once the popup it points to is discarded; the handlers test for that and return 0 without
// acting.
tQxPopupContext* s_context = nullptr;

// The cast holds because the descriptor at the end sizes the private data as
// sizeof(tQxHvAsstErrorRequest). The two types have to change together.
tQxHvAsstErrorRequest* prv_state(tQxPopupContext* context) {
    return static_cast<tQxHvAsstErrorRequest*>(Qxgui_PopupMgr_GetPrivateData(context));
}

// Shared by the not-installed text and the launch log. A detail without an application name gives
// -1, which callers hand on to prv_text.
int32_t prv_app_name_id(int32_t detail) {
    switch (detail) {
        case kqx_hv_detail_timer: return kTextTimer;
        case kqx_hv_detail_alarm: return kTextAlarms;
        case kqx_hv_detail_exercise: return kTextExercise;
        default: return -1;
    }
}

// Turns a failed lookup into an empty string, so the result can go straight into a %s or a text
// attribute.
const char* prv_text(PELUview* view, int32_t id) {
    const char* t = appCommon_GetText(view, id);
    return t != nullptr ? t : "";
}

// The content class of the phone-connection error, null for none.
const char* prv_set_error_str_data(tQxHvAsstErrorRequest* request) {
    // The settings source fills four words; the fifth stays 0.
    uint32_t info[5] = {};
    Qx_VoiceDepSettings_GetDefaults(info);
    uint64_t connection = 0;
    bool le = Qx_PhoneLink_HasActiveLeConnection(&connection);
    // Only the low byte of the second word counts as the flag: 0x0101 means connected, 0x0100 does
    // not.
    bool connected = (info[1] & 0xFFu) != 0;
    uint32_t os = info[2];
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: OS: %s CONNECTED %d Found active LE connection: %d",
                "prv_set_error_str_data", Qx_VoiceDepSettings_PhoneOsName(os), connected ? 1 : 0, le ? 1 : 0);
    // Tested before the system, so without an active LE connection neither the OS word nor the
    // connected flag affects the choice.
    if (!le) {
        return "le";
    }
    // Here the LE link is known to be up. With the connected flag also set the class is
    // "reconnect", otherwise "android".
    if (os == 1) {
        return connected ? "reconnect" : "android";
    }
    if (os == 0) {
        if (info[4] == 1) {
            return "android";
        }
        // deep_link is what makes prv_button send a link instead of closing the popup. It is set
        // in this one case, OS word 0 with the connected flag set; the other returns leave the
        // value that came with the request.
        if (connected) {
            request->deep_link = 1;
        }
        return "ios";
    }
    // An OS word other than 0 or 1 gives null, so prv_preload sets no class and the default texts
    // stay.
    return nullptr;
}

// The text of the "text" element under the holder id.
void prv_set_holder_text(PELUview* view, const char* holder_id, const char* text) {
    PELUelementHandle holder = peluGetElementById(view, 0, holder_id, "*");
    // The header, copy and button holders each have their own element with the id "text", so the
    // search is limited to the holder. If either lookup fails, the text already in the view stays.
    PELUelementHandle element = holder != 0 ? peluGetElementById(view, holder, "text", "*") : 0;
    if (element != 0) {
        (void)peluSetElementAttributeValue(view, element, "text-buffer", text);
    }
}

// Builds the not-installed message, whose copy names the application and so cannot come from a
// fixed row of kContents.
void prv_set_texts(PELUview* view, const tQxHvAsstErrorRequest* request) {
    const char* header = prv_text(view, kTextHeaderNotInstalled);
    char copy[512] = "";
    // The translated name goes between two translated halves. snprintf cuts the result at 511
    // characters plus the terminator, so a long translation is shortened and cannot overrun the
    // buffer.
    std::snprintf(copy, sizeof(copy), "%s%s%s", prv_text(view, kTextCopyBefore),
                  prv_text(view, prv_app_name_id(request->detail)), prv_text(view, kTextCopyAfter));
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: header: %s, copy: %s", "prv_set_texts", header, copy);
    prv_set_holder_text(view, "header", header);
    prv_set_holder_text(view, "copy", copy);
}

// The words of a content class, in the current language.
void prv_set_content_texts(PELUview* view, const char* cls) {
    const tContent* content = &kContents[0];
    // Both null tests are needed before strcmp: the caller passes null for the default content,
    // and the default row has a null key.
    for (const tContent& c : kContents) {
        if (cls != nullptr && c.cls != nullptr && std::strcmp(cls, c.cls) == 0) content = &c;
    }
    prv_set_holder_text(view, "header", prv_text(view, content->header));
    prv_set_holder_text(view, "copy", prv_text(view, content->copy));
    prv_set_holder_text(view, "button", prv_text(view, content->button));
}

// Fills the view from the stored request before it is shown. The request has to be in the private
// data by now, which prv_notice sees to when the popup is inserted.
void prv_preload(PELUview* view, PELUelementHandle root, tQxPopupContext* context) {
    tQxHvAsstErrorRequest* request = prv_state(context);
    (void)Qxgui_PopupMgr_RequestFocus(context, 10000, 4, 1);
    (void)Qxgui_PopupMgr_SetTimeout(context, QX_HV_AUTO_DISMISS_MS);
    const char* cls = nullptr;
    // The default texts go in first, so a kind without a class, or one that yields null below,
    // still has a header, a copy and a button label.
    prv_set_content_texts(view, nullptr);
    switch (request->kind) {
        case kqx_hv_err_phone_connection: cls = prv_set_error_str_data(request); break;
        case kqx_hv_err_no_internet: cls = "internet"; break;
        case kqx_hv_err_action_failed: cls = "request"; break;
        case kqx_hv_err_app_not_installed: prv_set_texts(view, request); break;
        // A limit error has its own content for timers and alarms. With another detail the error
        // is logged and the default texts remain.
        case kqx_hv_err_too_many:
            if (request->detail == kqx_hv_detail_timer) {
                cls = "timer";
            } else if (request->detail == kqx_hv_detail_alarm) {
                cls = "alarm";
            } else {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Error state: '%s' not shown as an error popup",
                            "prv_popup_halvon_assistant_error", Qx_HalvonAsst_ErrorToString(request->kind));
            }
            break;
        default: break;
    }
    // A null class skips both steps. For the not-installed error this also keeps the words
    // prv_set_texts has just written from being replaced.
    if (cls != nullptr) {
        (void)Qxgui_PopupUtils_StripAndSetClass(view, root, cls, kClassNames, 8);
        prv_set_content_texts(view, cls);
    }
}

// Opens the application in which the user can remove timers or alarms after the limit was reached.
void prv_launch_app(const tQxHvAsstErrorRequest* request, PELUview* view) {
    static const char kFunc[] = "prv_launch_app";
    int32_t name_id = prv_app_name_id(request->detail);
    const char* name = prv_text(view, name_id);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Launching %s app", kFunc, 233, name);
    // An exercise has a name in prv_app_name_id but no id here, so its name is logged and the
    // function then returns.
    uint32_t app_id = request->detail == kqx_hv_detail_timer   ? kTimerAppId
                      : request->detail == kqx_hv_detail_alarm ? kAlarmsAppId
                                                               : 0;
    if (app_id == 0) {
        return;  // nothing opens for an exercise or an unknown detail
    }
    uint8_t uuid[16] = {};
    (void)Qxutil_AppInfo_AppIdToUuid(app_id, uuid);
    // A failure is logged and not returned; prv_button closes the popup in both cases.
    eQxStatus status = Qxgui_Popups_LaunchApp(uuid, "", "1");
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Error %d when launching %s app", kFunc, static_cast<int>(status),
                    name);
    }
}

int32_t prv_button(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t,
                   int64_t, int64_t) {
    tQxPopupContext* context = s_context;
    if (context == nullptr || code != kqx_pelu_ev_activate) {
        return 0;
    }
    tQxHvAsstErrorRequest* request = prv_state(context);
    // The kind is tested together with deep_link, so a link goes out just for the phone-connection
    // error and the flag has no effect on the button for other kinds.
    if (request->kind == kqx_hv_err_phone_connection && request->deep_link != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: deep link to mobile", "prv_deeplink_send");
        uint32_t result = Qx_Voice_Dep_SendDeepLink(kDeepLinkAssistant);
        // Zero means the link was sent. The popup then stays up with its button disabled until the
        // secondary timeout of 6000 runs out; prv_notice answers that deadline with a signal, and
        // prv_callback enables the button again for another try.
        if (result == 0) {
            (void)peluSetWidgetState(view, element, kStateDisable, 1);
            (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, 6000);
            (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_refresh);
            return 0;
        }
        // After a failed send control falls through to the discard below, so the popup closes as
        // for a plain OK.
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:  deep link failed with error %d", "prv_deeplink_send",
                    static_cast<int>(result));
    } else if (request->kind == kqx_hv_err_too_many) {
        prv_launch_app(request, view);
    }
    (void)Qxgui_PopupMgr_RequestDiscard(context);
    return 0;
}

int32_t prv_root(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                 int64_t) {
    if (s_context != nullptr && code == kEvPreload) {
        prv_preload(view, element, s_context);
    }
    return 0;
}

int32_t prv_swipe_back(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                       int64_t) {
    tQxPopupContext* context = s_context;
    if (context == nullptr || code != kqx_pelu_ev_activate) {
        return 0;
    }
    (void)Qxgui_PopupMgr_RequestDiscard(context);
    // For a limit error, swiping back also brings the assistant up again. The button opens the
    // application instead.
    if (prv_state(context)->kind == kqx_hv_err_too_many) {
        (void)Qxgui_Popups_Show(context, kqx_popup_halvon_assistant, 0, 11, nullptr);
    }
    return 0;
}

// Ids in the view matched to their handlers. The length 3 is repeated as a literal in
// prv_callback's dispatch call.
const PELUdispatchEntry kElements[3] = {
    {"button", &prv_button},
    {"popup-halvon-assistant-err", &prv_root},
    {"swipe-back-handle", &prv_swipe_back},
};

// Handles the popup manager's notices; the returned word asks the manager for a follow-up such as
// a discard, a signal or no change.
uint32_t prv_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t, const void* data) {
    switch (op) {
        case kqx_popup_op_live_show:
            return channel == kqx_msg_popup_interrupt ? kqx_popup_req_discard : kqx_popup_req_no_change;
        case kqx_popup_op_secondary_deadline:
            // With a deep link pending, this deadline is the end of the button's pause, and the
            // signal leads to its re-enabling in prv_callback. Without one, focus is requested
            // again with other values and nothing else changes.
            if (prv_state(context)->deep_link != 0) {
                return kqx_popup_req_signal;
            }
            (void)Qxgui_PopupMgr_RequestFocus(context, 0, 11, 0);
            return kqx_popup_req_no_change;
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: {
            s_context = context;
            // The data pointer is read as a show record just for channel 21. On another channel it
            // may be something else, so it is ignored and the private data keeps its contents.
            const auto* record = channel == kPopupRequest ? static_cast<const tQxPopupShowRecord*>(data) : nullptr;
            if (record != nullptr && record->data != nullptr) {
                // Copies a fixed size, so whoever shows this popup has to pass a complete
                // tQxHvAsstErrorRequest. The copy also lets prv_set_error_str_data change
                // deep_link without touching the sender's record.
                std::memcpy(prv_state(context), record->data, sizeof(tQxHvAsstErrorRequest));
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_discard:
            // A nonzero restart means the assistant was waiting behind this popup, so it is
            // notified as the popup goes away.
            if (prv_state(context)->restart != 0) {
                (void)Qxgui_Popups_Notify(context, kqx_popup_halvon_assistant, nullptr);
            }
            (void)Qxgui_PopupMgr_RequestFocus(context, 0, 11, 0);
            // The pointer is cleared just when it still names this popup. If another instance has
            // taken it over, clearing it would stop that instance's handlers from acting.
            if (s_context == context) {
                s_context = nullptr;
            }
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_view_path(tQxPopupContext*) { return "./Resources/popups/popup_halvon_assistant_error.view"; }

// Receives the view's events with the popup context as owner. It stores that context before
// dispatching, because the element handlers can reach it through s_context alone.
int32_t prv_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                     int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    s_context = context;
    // The signal comes from prv_notice after the secondary deadline. It undoes the disabling that
    // prv_button did when the link was sent.
    if (code == kqx_pelu_ev_signal && prv_state(context)->deep_link != 0) {
        PELUelementHandle button = peluGetElementById(view, 0, "button", "*");
        if (button != 0) {
            (void)peluSetWidgetState(view, button, kStateEnable, 1);
        }
    }
    (void)peluDispatchEvent(view, element, element, time, code, value, first, second, kElements, 3, 0);
    // Tested a second time because a handler may have asked for a discard during the dispatch. The
    // default callback must not run on a popup that is no longer valid.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

const tQxPopupDescriptor g_qx_popup_halvon_assistant_error = {
    "Halvon Assistant Error",      &prv_notice, &prv_view_path, nullptr, 11,
    sizeof(tQxHvAsstErrorRequest), 1,           &prv_callback};
