// "ModeHoldSelect" and "ExerciseShortcutSelect": the choice of what holding the
// mode button opens (music, quick settings, the voice assistant, the wallet,
// an exercise or a listed application), saved in the long-press shortcut
// setting, and the choice of the exercise the exercise shortcut starts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popup_music_common.h"
#include "products/common/src/qx_apps/popups/qx_popups_shortcut.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_apps.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"

using qx_music_popups::FindRow;
using qx_music_popups::tHandlerRow;

namespace {

constexpr int32_t kError = 22;
constexpr uint32_t kEvPreload = 5;
constexpr uint32_t kEvBackward = 43;
constexpr uint32_t kAnimDisable = 37;
constexpr char kRadioPrefix[] = "radio-button-";
// Comes to 13, because sizeof also counts the terminating NUL. With the NUL left out, strncmp
// compares the prefix alone, and id + kRadioPrefixLength points at the part after the last dash,
// such as "wallet" or an application's uuid text.
constexpr size_t kRadioPrefixLength = sizeof(kRadioPrefix) - 1;
constexpr char kMainView[] = "./Resources/popups/popup_mode_hold_select_main.view";
constexpr char kChangeView[] = "./Resources/popups/popup_mode_hold_change.view";
constexpr char kConfirmationView[] = "./Resources/popups/popup_mode_hold_select_confirmation.view";
constexpr char kChangeViewId[] = "popup-mode-hold-change";
constexpr char kExerciseView[] = "./Resources/popups/popup_exercise_shortcut_select.view";
constexpr char kModeHoldSource[] = "popup_mode_hold_select";
constexpr char kExerciseSource[] = "popup_exercise_shortcut_select";
constexpr uint32_t kExerciseAppId = 0x13F2;
constexpr uint32_t kLeftOut[] = {0x1404, 0x1412, 0x1418, 0x1419};
constexpr int32_t kExerciseNoneTitle = 0x2ECD0710;
constexpr int32_t kExerciseNoneValue = 0x194D3CA3;
constexpr int32_t kExerciseValue = 0x05DD0488;
constexpr uint32_t kNameSize = 128;

// Logs the failure and returns the nonzero kError. A handler that passes this result on makes the
// view callback return at once, so the default view callback is not run for that event.
int32_t prv_report(const char* name, int32_t line) {
    (void)glueReportError(kError, name, line);
    return kError;
}

// The private data of the mode-hold popup. Its `edited` member is a working copy of the shortcut:
// the radios and the exercise chooser change it, and the setting keeps its old value until
// prv_save_shortcut runs. The flags beside it (saved, confirmation_shown, change_acknowledged,
// by_payment) decide which view prv_popup_mode_hold_select_get_view_path returns.
tQxModeHoldSelectState* prv_state(tQxPopupContext* context) {
    return static_cast<tQxModeHoldSelectState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

bool prv_read_shortcut(tQxCornerKey* out) {
    return QxSystemSettings_Get(kqx_system_setting_long_press_shortcut, out, sizeof(*out)) == kqx_ok;
}

// Reads a setting made of two 32-bit words. The words are zeroed first and the read status is
// dropped, so a read that fails without writing gives {0, 0}, which callers take as "neither word
// is 1".
void prv_read_words(uint32_t id, uint32_t words[2]) {
    words[0] = 0;
    words[1] = 0;
    (void)QxSystemSettings_Get(id, words, 2 * sizeof(uint32_t));
}

// Returns 0 when no assistant is active, and also when the read fails without writing, so callers
// have one value to test for "none".
uint32_t prv_active_assistant() {
    uint32_t active = 0;
    (void)QxSystemSettings_Get(kqx_system_setting_active_voice_asst, &active, sizeof(active));
    return active;
}

// Writes two string ids into the "title" and "value" descendants of the given element. A
// descendant that is not found is skipped, so tiles with only one of them work too. The handles
// obtained from the lookup are deleted here, while `element` stays with the caller.
void prv_set_title_and_value(PELUview* view, PELUelementHandle element, int32_t title, int32_t value) {
    const struct {
        const char* id;
        int32_t text;
    } parts[2] = {{"title", title}, {"value", value}};
    for (const auto& part : parts) {
        PELUelementHandle e = peluGetElementById(view, element, part.id, "*");
        if (e != 0) {
            (void)peluSetWidgetText(view, e, "text", "*", QxPopup_String(view, part.text));
            (void)peluDeleteElementHandle(view, e);
        }
    }
}

// Parameter 0 stands for no exercise chosen and gets its own title and value texts. Any other
// parameter takes its title from Qxgui_PopupModeHold_ExerciseTitle, which has a default for types
// it doesn't list, so the radio gets a title in either case.
void prv_set_exercise_texts(PELUview* view, PELUelementHandle radio, const tQxModeHoldSelectState* s) {
    if (s->edited.parameter == 0) {
        prv_set_title_and_value(view, radio, kExerciseNoneTitle, kExerciseNoneValue);
    } else {
        prv_set_title_and_value(view, radio, Qxgui_PopupModeHold_ExerciseTitle(s->edited.parameter), kExerciseValue);
    }
}

// The ids in kLeftOut are turned into uuids before comparing, because the caller walks the
// installed applications by uuid and has no id at hand.
bool prv_left_out(const uint8_t* uuid) {
    for (uint32_t id : kLeftOut) {
        uint8_t builtin[16] = {};
        (void)Qxutil_AppInfo_AppIdToUuid(id, builtin);
        if (Qx_Uuid_IsEqual(uuid, builtin)) {
            return true;
        }
    }
    return false;
}

// Decides which installed applications get no tile. The checks on the uuid come first. An
// application whose hidden flag can't be read counts as visible, since both a successful read and
// a set flag are needed to skip it.
bool prv_skipped(const uint8_t* uuid) {
    if (Qxpub_App_IsClockFace(uuid) || Qxpub_App_HasTypeBelow16(uuid) || prv_left_out(uuid)) {
        return true;
    }
    bool hidden = false;
    return Qxpub_App_IsHidden(uuid, &hidden) == kqx_ok && hidden;
}

// Appends a divider and a tile for each installed application that prv_skipped lets through,
// cloning them from symbol elements already in the view. The tile's id carries the choice:
// "radio-button-" plus the uuid text, or "radio-button-exercise" for the exercise application.
// prv_radio_event later gets the kind and the uuid back from that id alone, so the two must agree
// on its form.
int32_t prv_populate_shortcuts(PELUview* view, PELUelementHandle) {
    static constexpr char kName[] = "prv_populate_shortcuts";
    PELUelementHandle shortcuts = peluGetElementById(view, 0, "shortcuts", "*");
    PELUelementHandle divider = peluGetElementById(view, 0, "app-divider-symbol", "*");
    PELUelementHandle app_tile = peluGetElementById(view, 0, "app-tile-symbol", "*");
    PELUelementHandle link_tile = peluGetElementById(view, 0, "link-tile-symbol", "*");
    if (shortcuts == 0 || divider == 0 || app_tile == 0 || link_tile == 0) {
        return prv_report(kName, 341);
    }
    uint32_t count = 0;
    if (Qxpub_App_CountInstalled(&count) != kqx_ok) {
        return prv_report(kName, 347);
    }
    uint8_t uuid[16] = {};
    // No installed applications, or no first uuid, is not an error: the list keeps the fixed
    // entries of the view and the popup still opens.
    if (count == 0 || Qxpub_App_GetFirstUuid(uuid) != kqx_ok) {
        return 0;
    }
    uint8_t exercise[16] = {};
    (void)Qxutil_AppInfo_AppIdToUuid(kExerciseAppId, exercise);
    for (;;) {
        if (!prv_skipped(uuid)) {
            char text[QX_UUID_STRING_SIZE] = {};
            Qx_Uuid_ToString(uuid, text);
            char name[kNameSize] = {};
            // A name that can't be read ends the whole walk with an error. Tiles appended before
            // this point stay in the view.
            if (Qxpub_App_GetLocalizedNameByUuid(uuid, name, sizeof(name)) != kqx_ok) {
                return prv_report(kName, 386);
            }
            bool is_exercise = Qx_Uuid_IsEqual(uuid, exercise);
            char id[kRadioPrefixLength + QX_UUID_STRING_SIZE];
            // The buffer holds the 13 prefix characters and a full uuid string with its NUL. The
            // word "exercise" is shorter than a uuid string, so both forms fit.
            std::snprintf(id, sizeof(id), "%s%s", kRadioPrefix, is_exercise ? "exercise" : text);
            PELUelementHandle line = peluAppendChildElement(view, shortcuts, divider);
            if (line == 0) {
                return prv_report(kName, 405);
            }
            (void)peluDeleteElementHandle(view, line);
            // The exercise application is cloned from the link tile, which has title and value
            // texts; the others have a single header showing the localized name.
            // prv_link_button_event depends on this tile having the exercise id.
            PELUelementHandle tile = peluAppendChildElement(view, shortcuts, is_exercise ? link_tile : app_tile);
            if (tile == 0) {
                return prv_report(kName, 412);
            }
            (void)peluSetElementAttributeValue(view, tile, "id", id);
            if (is_exercise) {
                prv_set_title_and_value(view, tile, kExerciseNoneTitle, kExerciseNoneValue);
            } else {
                (void)peluSetWidgetText(view, tile, "header", "*", name);
            }
            (void)peluDeleteElementHandle(view, tile);
        }
        uint8_t next[16] = {};
        if (Qxpub_App_GetNextUuid(uuid, next) != kqx_ok) {
            return 0;
        }
        // The next uuid is fetched into a separate buffer and copied over only after success, so
        // the lookup never reads and writes the same array.
        std::memcpy(uuid, next, sizeof(uuid));
    }
}

void prv_disable(PELUview* view, PELUelementHandle element, uint8_t flag) {
    if (element != 0) {
        (void)peluAnimateWidget(view, element, kAnimDisable, flag);
    }
}

// Prepares the popup at preload, before the radios are loaded. It copies the stored shortcut into
// `edited`, replaces its kind with the default, and builds the application tiles. The uuid and the
// exercise parameter of the stored shortcut are kept, so a previously chosen exercise is still
// there when the user picks the exercise radio.
int32_t prv_popup_mode_hold_select_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context,
                                         uint32_t code, int64_t, int64_t, int64_t) {
    if (code != kEvPreload) {
        return 0;
    }
    tQxModeHoldSelectState* s = prv_state(context);
    if (!prv_read_shortcut(&s->edited)) {
        return prv_report("prv_popup_mode_hold_select_event", 586);
    }
    uint32_t va[2];
    prv_read_words(kqx_system_setting_va_status, va);
    // The stored kind is not preselected: the default is.
    if (va[0] == 1 && prv_active_assistant() != 0) {
        // The default is picked in a fixed order: the assistant if its status word is 1 and one is
        // active, then the wallet if payments are available, then quick settings. With va = {1, 0}
        // and active assistant 0, the first test fails and the wallet is tried next.
        s->edited.kind = kqx_ck_voice_assistant;
    } else if (Qx_Pay_Is_Available()) {
        s->edited.kind = kqx_ck_payments;
    } else {
        s->edited.kind = kqx_ck_quick_settings;
    }
    int32_t rc = prv_populate_shortcuts(view, element);
    if (rc != 0) {
        return rc;
    }
    if (!Qx_Pay_Is_Available()) {
        PELUelementHandle wallet = peluGetElementById(view, 0, "wallet", "*");
        prv_disable(view, wallet, 0);
        // The sibling after the wallet radio gets the same treatment as the radio. A missing
        // wallet gives handle 0, which prv_disable ignores.
        prv_disable(view, wallet != 0 ? peluGetNextSiblingElement(view, wallet, "*") : 0, 0);
    }
    return 0;
}

void prv_show_exercise_chooser(tQxPopupContext* context) {
    (void)Qxgui_Popups_Show(context, kqx_popup_exercise_shortcut_select, 0, Qxgui_PopupMgr_GetPriority(context),
                            nullptr);
}

// Handles the radios, whose ids start with "radio-button-", whether they come from the view or
// from prv_populate_shortcuts. Selecting changes `edited` only; nothing is written to the setting
// here. Reload refreshes the exercise texts, while load also ticks the default radio and disables
// choices that can't be made. Load and reload act in phase 2 only.
void prv_radio_event(PELUview* view, PELUelementHandle radio, tQxPopupContext* context, const char* id, uint32_t code,
                     int64_t second) {
    tQxModeHoldSelectState* s = prv_state(context);
    uint32_t kind = Qxgui_PopupModeHold_RadioKind(id);
    if (code == kqx_pelu_ev_select) {
        s->edited.kind = kind;
        // For an application the uuid is parsed from the id text after the prefix. Fixed radios
        // have no uuid, so `edited.uuid` keeps its former value for them and prv_save_shortcut
        // ignores it.
        if (kind == kqx_ck_application) {
            (void)Qx_Uuid_FromString(id + kRadioPrefixLength, s->edited.uuid);
        } else if (kind == kqx_ck_exercise && s->edited.parameter == 0) {
            // Picking the exercise radio without an exercise opens the chooser straight away. Its
            // answer comes back through the live-show case of prv_popup_mode_hold_select_notice.
            // With a parameter already set, the chooser opens only from the tile's link button.
            prv_show_exercise_chooser(context);
        }
        return;
    }
    if (code == kqx_pelu_ev_reload && second == 2) {
        if (kind == kqx_ck_exercise) {
            prv_set_exercise_texts(view, radio, s);
        }
        return;
    }
    if (code != kqx_pelu_ev_load || second != 2 || kind == 0) {
        return;
    }
    // Relies on preload having put the default into `edited.kind`. For application radios the kind
    // is the same for each tile, but preload never sets that kind, so no application tile is
    // ticked by the default.
    if (kind == s->edited.kind) {
        (void)peluSetWidgetValue(view, radio, 1, 0);
    }
    if (kind == kqx_ck_exercise) {
        prv_set_exercise_texts(view, radio, s);
    } else if (kind == kqx_ck_payments && !Qx_Pay_Is_Available()) {
        prv_disable(view, radio, 1);
    } else if (kind == kqx_ck_voice_assistant) {
        uint32_t active = prv_active_assistant();
        uint32_t va[2];
        uint32_t halvon[2];
        prv_read_words(kqx_system_setting_va_status, va);
        prv_read_words(kqx_system_setting_halvon_asst_status, halvon);
        // The assistant's name, or "not set" under a choice that cannot be made.
        int32_t name = active == 2 ? 0x3D5D78DE : active == 1 ? 0x26A916B2 : 0x3574BFC2;
        PELUelementHandle value = peluGetElementById(view, radio, "value", "*");
        if (value != 0) {
            (void)peluSetWidgetText(view, value, "text", "*", QxPopup_String(view, name));
            (void)peluDeleteElementHandle(view, value);
        }
        // With an assistant active the radio stays usable whatever the status words say. Without
        // one, it is disabled if either second word is 1 or if neither first word is 1. For
        // example, va = {0, 0} with halvon = {1, 0} leaves it enabled, while {0, 0} for both
        // disables it.
        if (active == 0 && (va[1] == 1 || halvon[1] == 1 || (va[0] != 1 && halvon[0] != 1))) {
            prv_disable(view, radio, 1);
            prv_disable(view, peluGetNextSiblingElement(view, radio, "*"), 0);
        }
    }
}

// Merges `edited` into a fresh copy of the setting and then decides how the popup goes on. It
// serves both the save button and the swipe back, on the main view as well as on the confirmation
// view.
void prv_save_shortcut(tQxPopupContext* context) {
    tQxModeHoldSelectState* s = prv_state(context);
    tQxCornerKey working{};
    (void)prv_read_shortcut(&working);
    // Fields are compared one at a time so that the setting is written only when something
    // differs. Going from music to exercise type 21, for example, changes the kind, clears the
    // uuid and then sets the parameter, all in one write.
    bool changed = false;
    if (working.kind != s->edited.kind) {
        working.kind = s->edited.kind;
        if (working.kind != kqx_ck_application) {
            // The setting takes an application only with kind 12 (and none with an exercise).
            std::memset(working.uuid, 0, sizeof(working.uuid));
        }
        changed = true;
    }
    // Compared separately from the kind because moving from one application to another leaves the
    // kind equal and changes just the uuid.
    if (working.kind == kqx_ck_application && !Qx_Uuid_IsEqual(working.uuid, s->edited.uuid)) {
        std::memcpy(working.uuid, s->edited.uuid, sizeof(working.uuid));
        changed = true;
    }
    // The parameter is taken over only for the exercise kind. For other kinds the stored parameter
    // stays, so the chosen exercise survives a change to, say, music and back.
    if (working.kind == kqx_ck_exercise && working.parameter != s->edited.parameter) {
        working.parameter = s->edited.parameter;
        changed = true;
    }
    if (changed) {
        if (QxSystemSettings_Put(kqx_system_setting_long_press_shortcut, &working, sizeof(working)) == kqx_ok) {
            s->saved = 1;
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: the shortcut could not be saved", "prv_save_shortcut");
        }
    }
    // After a successful write the popup asks to be replaced, and the view path getter then
    // returns the confirmation view because `saved` is set. When the confirmation has been shown,
    // the same button or swipe closes the popup. An unchanged shortcut or a failed write closes it
    // without a confirmation.
    uint32_t request = s->confirmation_shown != 0 ? kqx_popup_req_discard
                       : s->saved != 0            ? kqx_popup_req_replace_under
                                                  : kqx_popup_req_discard;
    (void)Qxgui_PopupMgr_SetRequest(context, request);
}

int32_t prv_got_it_button_event(PELUview*, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                                int64_t) {
    if (code == kqx_pelu_ev_activate) {
        // Once set, this flag makes prv_popup_mode_hold_select_get_view_path pass over the change
        // notice and return the main view for the replacement requested next.
        prv_state(context)->change_acknowledged = 1;
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_replace_under);
    }
    return 0;
}

// The link button sits two levels below its tile, so the handler climbs two parents to reach the
// id that tells which radio it belongs to. It acts only if that id maps to the exercise kind; a
// missing parent or id leaves the press without effect.
int32_t prv_link_button_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                              int64_t, int64_t, int64_t) {
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    PELUelementHandle parent = peluGetParentElement(view, element, "*");
    PELUelementHandle tile = parent != 0 ? peluGetParentElement(view, parent, "*") : 0;
    const char* id = tile != 0 ? peluGetElementId(view, tile) : nullptr;
    if (id != nullptr && Qxgui_PopupModeHold_RadioKind(id) == kqx_ck_exercise) {
        prv_show_exercise_chooser(context);
    }
    return 0;
}

int32_t prv_save_button_event(PELUview*, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                              int64_t) {
    if (code == kqx_pelu_ev_activate) {
        prv_save_shortcut(context);
    }
    return 0;
}

// One handle id is shared by the views of this popup, so the view id decides the meaning. On the
// change notice a swipe counts as pressing "got it"; elsewhere it saves, just as the save button
// does. Swiping back is therefore not a way to drop an edited choice.
int32_t prv_swipe_back_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    const char* view_id = peluGetViewId(view);
    if (view_id != nullptr && std::strcmp(view_id, kChangeViewId) == 0) {
        return prv_got_it_button_event(view, element, context, code, value, first, second);
    }
    prv_save_shortcut(context);
    return 0;
}

constexpr tHandlerRow kModeHoldElements[] = {
    {"got-it-button", &prv_got_it_button_event},
    {"link-button", &prv_link_button_event},
    {"popup-mode-hold-select", &prv_popup_mode_hold_select_event},
    {"save-button", &prv_save_button_event},
    {"swipe-back-handle", &prv_swipe_back_event},
};

// Answers the popup manager. The show case is asked before the popup has its own state and looks
// only at the channel and the setting; the live and inserted cases may use the private data.
uint32_t prv_popup_mode_hold_select_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                           const void* data) {
    switch (op) {
        case kqx_popup_op_show:
            if (channel == kqx_msg_payment) {
                // A payment shortcut request chooses a shortcut only while the wallet is not the one.
                tQxCornerKey stored{};
                if (prv_read_shortcut(&stored) && stored.kind == kqx_ck_payments) {
                    return 0;
                }
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_live_show:
            if (channel == qx_music_popups::kPopupChannel && subtype == 3 && data != nullptr) {
                const auto* record = static_cast<const tQxPopupShowRecord*>(data);
                if (record->data != nullptr) {
                    // The exercise chooser sends the picked type through Qxgui_Popups_Notify as a
                    // pointer to a 32-bit value. It lands in `edited.parameter`, and the reload
                    // branch of prv_radio_event then shows its title. The user still has to save
                    // the mode-hold popup for a new kind to take effect.
                    std::memcpy(&prv_state(context)->edited.parameter, record->data, sizeof(uint32_t));
                    return kqx_popup_req_refresh;
                }
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_live_shortcut:
            // A repeated shortcut while this popup is live removes a chooser left in the queue, so
            // the choice starts again from this popup.
            if (Qxgui_Popups_IsQueued(kqx_popup_exercise_shortcut_select)) {
                (void)Qxgui_Popups_Discard(kqx_popup_exercise_shortcut_select);
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            // Remembers whether a payment event brought the popup up. In that case the view path
            // getter skips the change notice and goes to the main view.
            prv_state(context)->by_payment = channel == kqx_msg_payment ? 1 : 0;
            return channel == kqx_msg_payment ? kqx_popup_req_refresh : kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

// Chooses one of three views from the state. The order matters: `saved` is tested first, since
// after a save the stored kind would otherwise lead back to the main view. Returning the
// confirmation also records that it was shown, which prv_save_shortcut uses to close the popup
// next time.
const char* prv_popup_mode_hold_select_get_view_path(tQxPopupContext* context) {
    tQxModeHoldSelectState* s = prv_state(context);
    if (s->saved != 0) {
        s->confirmation_shown = 1;
        return kConfirmationView;
    }
    tQxCornerKey stored{};
    if (!prv_read_shortcut(&stored)) {
        QX_FATAL_AT(kModeHoldSource, 753);
    }
    uint32_t va[2] = {};
    if (QxSystemSettings_Get(kqx_system_setting_va_status, va, sizeof(va)) != kqx_ok) {
        QX_FATAL_AT(kModeHoldSource, 758);
    }
    // The change notice appears only if all four conditions fail: the stored kind is the
    // assistant, the notice is not yet acknowledged, no payment event opened the popup, and the
    // first status word is not 1. Acknowledging it flips the second condition.
    if (stored.kind != kqx_ck_voice_assistant || s->change_acknowledged != 0 || s->by_payment != 0 || va[0] == 1) {
        return kMainView;
    }
    return kChangeView;
}

// Routes each view event by element id: radios by prefix, because application tiles have ids made
// at run time, and the fixed elements through the table. A zero result lets the default view
// callback see the event as well; a nonzero one ends the handling here.
int32_t prv_popup_mode_hold_select_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time,
                                                 uint32_t code, int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    const char* id = qx_music_popups::Id(view, element);
    if (std::strncmp(id, kRadioPrefix, kRadioPrefixLength) == 0) {
        prv_radio_event(view, element, context, id, code, second);
    } else {
        const tHandlerRow* row =
            FindRow(kModeHoldElements, sizeof(kModeHoldElements) / sizeof(kModeHoldElements[0]), id);
        if (row != nullptr) {
            int32_t rc = row->handler(view, element, context, code, value, first, second);
            if (rc != 0) {
                return rc;
            }
        }
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- ExerciseShortcutSelect ----

tQxExerciseShortcutSelectState* prv_exercise_state(tQxPopupContext* context) {
    return static_cast<tQxExerciseShortcutSelectState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

// "exercise-type-%d": true with the number.
bool prv_exercise_type_of(const char* id, int32_t* type) {
    static constexpr char kPrefix[] = "exercise-type-";
    size_t n = sizeof(kPrefix) - 1;
    if (std::strncmp(id, kPrefix, n) != 0) {
        return false;
    }
    char* end = nullptr;
    long v = std::strtol(id + n, &end, 10);
    // Rejects an id with no digits after the prefix and one with trailing characters:
    // "exercise-type-21" gives 21, while "exercise-type-" and "exercise-type-2x" give false and
    // leave the output untouched.
    if (end == id + n || *end != '\0') {
        return false;
    }
    *type = static_cast<int32_t>(v);
    return true;
}

// Hands the selection to the mode-hold popup only while that popup is queued; when the chooser was
// opened by itself there is no edited shortcut to update.
void prv_notify_mode_hold(tQxPopupContext* context, int32_t selection) {
    if (Qxgui_Popups_IsQueued(kqx_popup_mode_hold_select)) {
        uint32_t type = static_cast<uint32_t>(selection);
        (void)Qxgui_Popups_Notify(context, kqx_popup_mode_hold_select, &type);
    }
}

uint32_t prv_popup_exercise_shortcut_select_notice(uint32_t, tQxPopupContext*, uint32_t, uint16_t, const void*) {
    return kqx_popup_req_no_change;
}

const char* prv_popup_exercise_shortcut_select_get_view_path(tQxPopupContext*) { return kExerciseView; }

// Runs the whole exercise chooser. Rows named "exercise-type-<number>" load and change the
// selection; the save button and the swipe handle store it and pass it to the mode-hold popup. The
// default view callback runs after each of these branches.
int32_t prv_popup_exercise_shortcut_select_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time,
                                                         uint32_t code, int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxExerciseShortcutSelectState* s = prv_exercise_state(context);
    const char* id = qx_music_popups::Id(view, element);
    int32_t type = 0;
    if (prv_exercise_type_of(id, &type)) {
        if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
            tQxCornerKey stored{};
            if (!prv_read_shortcut(&stored)) {
                QX_FATAL_AT(kExerciseSource, 59);
            }
            // The selection starts from the stored parameter, so saving without picking a row
            // keeps the current exercise.
            s->selection = static_cast<int32_t>(stored.parameter);
            if (type == s->selection) {
                (void)peluSetWidgetValue(view, element, 1, 0);
            }
        } else if (code == kqx_pelu_ev_select) {
            s->selection = type;
        }
    } else if (code == kqx_pelu_ev_keypress && value == static_cast<int64_t>(peluGetKeyCode("cancel"))) {
        // Cancel on the chooser also takes away the mode-hold popup waiting in the queue, so the
        // user does not land back on it. The chooser's own handling of the key is left to the
        // default callback below.
        if (Qxgui_Popups_IsQueued(kqx_popup_mode_hold_select)) {
            (void)Qxgui_Popups_Discard(kqx_popup_mode_hold_select);
        }
    } else if (code == kqx_pelu_ev_activate &&
               (std::strcmp(id, "swipe-back-handle") == 0 || std::strcmp(id, "save-button") == 0)) {
        tQxCornerKey stored{};
        (void)prv_read_shortcut(&stored);
        // Only the parameter is replaced; kind and uuid come from the setting just read. Choosing
        // an exercise here therefore doesn't by itself make the exercise the action of the mode
        // button.
        stored.parameter = static_cast<uint32_t>(s->selection);
        (void)QxSystemSettings_Put(kqx_system_setting_long_press_shortcut, &stored, sizeof(stored));
        prv_notify_mode_hold(context, s->selection);
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    } else if (code == kEvBackward && std::strcmp(id, "swipe-back-observer") == 0) {
        // The backward event reports the selection to the mode-hold popup without writing the
        // setting.
        prv_notify_mode_hold(context, s->selection);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// Maps a radio's id to the kind stored in the shortcut. Null or an id without the prefix gives 0,
// which the load branch of prv_radio_event treats as nothing to do. "radio-button-va" gives the
// assistant kind.
uint32_t Qxgui_PopupModeHold_RadioKind(const char* id) {
    if (id == nullptr || std::strncmp(id, kRadioPrefix, kRadioPrefixLength) != 0) {
        return 0;
    }
    static constexpr struct {
        const char* text;
        uint32_t kind;
    } kFixed[] = {{"music", kqx_ck_music},
                  {"quick-settings", kqx_ck_quick_settings},
                  {"va", kqx_ck_voice_assistant},
                  {"wallet", kqx_ck_payments},
                  {"exercise", kqx_ck_exercise}};
    for (const auto& row : kFixed) {
        if (std::strcmp(id + kRadioPrefixLength, row.text) == 0) {
            return row.kind;
        }
    }
    // Whatever follows the prefix and matches no fixed word is taken as an application's uuid. A
    // new fixed radio needs a row in kFixed, or it would be handled as an application.
    return kqx_ck_application;
}

// Looks up the title string for an exercise type. Several types can share one title, as 23, 34 and
// 35 do, so the type can't be recovered from the title. Types without a row get the default at the
// end.
int32_t Qxgui_PopupModeHold_ExerciseTitle(uint32_t type) {
    static constexpr struct {
        uint32_t type;
        int32_t title;
    } kTitles[] = {{2, 0x02FACF42},  {3, 0x02FACF42},  {4, 0x1EC9027B},  {5, 0x09041384},  {21, 0x3B721C42},
                   {22, 0x0E42AB0E}, {23, 0x3B481C3C}, {34, 0x3B481C3C}, {35, 0x3B481C3C}, {24, 0x3B60677B},
                   {25, 0x12B42C4B}, {26, 0x0BD21E4F}, {27, 0x18509EB5}, {28, 0x0004AE03}, {29, 0x3BDD0311},
                   {30, 0x32DEB2FD}, {31, 0x18926286}, {32, 0x0D7C94BA}, {33, 0x23DCC9F9}, {36, 0x24722342},
                   {37, 0x29E11A52}, {38, 0x37B4324B}};
    for (const auto& row : kTitles) {
        if (row.type == type) {
            return row.title;
        }
    }
    return 0x3CB4BC1D;
}

// The size of the private state is given here, and prv_state casts to the same type, so the two
// have to name the same structure.
const tQxPopupDescriptor g_qx_popup_mode_hold_select = {"ModeHoldSelect",
                                                        &prv_popup_mode_hold_select_notice,
                                                        &prv_popup_mode_hold_select_get_view_path,
                                                        nullptr,
                                                        3,
                                                        sizeof(tQxModeHoldSelectState),
                                                        1,
                                                        &prv_popup_mode_hold_select_view_callback};
const tQxPopupDescriptor g_qx_popup_exercise_shortcut_select = {"ExerciseShortcutSelect",
                                                                &prv_popup_exercise_shortcut_select_notice,
                                                                &prv_popup_exercise_shortcut_select_get_view_path,
                                                                nullptr,
                                                                3,
                                                                sizeof(tQxExerciseShortcutSelectState),
                                                                1,
                                                                &prv_popup_exercise_shortcut_select_view_callback};
