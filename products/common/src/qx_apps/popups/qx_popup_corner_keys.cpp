// "Corner Keys": four keys bound by the user to music, quick settings, the
// voice assistant, payments, an exercise or an application, and a row of music
// controls while music plays on an audio output. A key opens its popup (or the
// switcher's quick settings) and the Corner Keys popup closes.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popup_music_common.h"
#include "products/common/src/qx_apps/popups/qx_popups_shortcut.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"

using qx_music_popups::FindRow;
using qx_music_popups::tHandlerRow;

namespace {

// The code prv_report returns. It is nonzero, so prv_corner_keys_view_callback passes it straight
// back and skips the default callback for that event.
constexpr int32_t kError = 22;
constexpr uint32_t kEvMouseMove = 12;
constexpr uint32_t kAnimShow = 36;
constexpr uint32_t kAnimHide = 37;
constexpr uint32_t kAnimCollapse = 39;
// Highlight and Unhighlight serve as on and off in two places: for the three grids in
// prv_animate_grid, and for the play and pause buttons through prv_light.
constexpr uint32_t kAnimHighlight = 40;
constexpr uint32_t kAnimUnhighlight = 41;
// The open signal goes out for a quick settings key. The close signal goes out before a key of the
// popup kinds launches its popup.
constexpr uint64_t kSignalQuickSettingsOpen = 105;
constexpr uint64_t kSignalQuickSettingsClose = 106;
constexpr uint32_t kAlternativeAppId = 0x1416;
constexpr uint32_t kExerciseAppId = 0x13F2;
// prv_installed stops its walk at this index even when the status is still ok.
constexpr uint32_t kAppIndexEnd = 1280;

// Slot order is 0 top left, 1 top right, 2 bottom left, 3 bottom right. This table, kKeyIds, the
// state's keys array and the template arguments in kElements share it, so a change to one must be
// made in all of them.
constexpr uint32_t kKeySettings[QX_CORNER_KEY_COUNT] = {kqx_system_setting_ck_top_left, kqx_system_setting_ck_top_right,
                                                        kqx_system_setting_ck_bottom_left,
                                                        kqx_system_setting_ck_bottom_right};
constexpr const char* kKeyIds[QX_CORNER_KEY_COUNT] = {"key-top-left", "key-top-right", "key-bottom-left",
                                                      "key-bottom-right"};
// Entry 0 is the grid used without music. With music, entry 1 is taken when one of the keys is a
// music key and entry 2 when none is.
constexpr const char* kGrids[3] = {"corner-keys-grid-default", "corner-keys-grid-with-music",
                                   "corner-keys-grid-without-music"};

constexpr char kIconMusic[] = "./Resources/popups/images/corner_keys/icn_app_music.png";
constexpr char kIconQuickSettings[] = "./Resources/popups/images/corner_keys/icn_app_quick_settings.png";
constexpr char kIconPayments[] = "./Resources/popups/images/corner_keys/icn_app_payments.png";
constexpr char kIconHalvon[] = "./Resources/qxos5/images/icn_halvon_assistant.png";
constexpr char kIconOrla[] = "./Resources/popups/images/corner_keys/icn_app_orla.png";
constexpr char kIconAssistant[] = "./Resources/popups/images/corner_keys/icn_app_voice_assistant.png";
// A printf format, filled in by prv_set_exercise_image with the number left after its grouping.
constexpr char kIconExercise[] = "./Resources/popups/images/corner_keys/%d.png";

// Reports and returns in one step, so an error path can be written as a single return. The line is
// the caller's own __LINE__, which tells apart several failures under one name.
int32_t prv_report(const char* name, int32_t line) {
    (void)glueReportError(kError, name, line);
    return kError;
}

// Gives null for a null context as well as for a popup without private data, so callers need only
// one check before they touch the state.
tQxCornerKeysState* prv_state(tQxPopupContext* context) {
    return context != nullptr ? static_cast<tQxCornerKeysState*>(Qxgui_PopupMgr_GetPrivateData(context)) : nullptr;
}

// True on the second pass of a load or reload. prv_animate_grid fills the state on pass 1, and the
// handlers that use this test read it on pass 2, so nothing that depends on the keys may be drawn
// earlier.
bool prv_populate(uint32_t code, int64_t second) {
    return (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
}

// A failed read is reported but not returned, so a caller that needs a fallback has to set it
// beforehand, as prv_corner_keys_notice does with its 1.
void prv_read(uint32_t id, void* out, uint32_t size) {
    if (QxSystemSettings_Get(id, out, size) != kqx_ok) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_read), "qx_popup_corner_keys", __LINE__,
                         "QxSystemSettings_Get", "corner keys setting");
    }
}

// True when an installed application (or service) has this UUID.
bool prv_installed(const uint8_t* uuid) {
    // Asks for the next index until the status is no longer ok or the end index comes back; both
    // mean that no match was found.
    uint32_t index = 0;
    for (eQxStatus rc = Qxsys_Appmgr_GetFirstInstalled(&index); rc == kqx_ok && index != kAppIndexEnd;
         rc = Qxsys_Appmgr_GetNextInstalled(index, &index)) {
        uint8_t candidate[16] = {};
        // An entry whose UUID cannot be read is skipped and the walk goes on, so one bad entry
        // does not hide the applications after it.
        if (Qxsys_Appmgr_GetAppUuidByIndex(index, candidate) == kqx_ok && Qx_Uuid_IsEqual(candidate, uuid)) {
            return true;
        }
    }
    return false;
}

// A key the popup cannot act on as stored is replaced in the popup's copy.
void prv_verify_voice_assistant(tQxCornerKey* key, uint32_t index, uint32_t active) {
    // Works on the popup's copy alone; the stored setting is not written back, so the same check
    // runs again at the next load.
    switch (key->kind) {
        case kqx_ck_voice_assistant: {
            uint32_t va[2] = {};
            uint32_t halvon[2] = {};
            prv_read(kqx_system_setting_va_status, va, sizeof(va));
            prv_read(kqx_system_setting_halvon_asst_status, halvon, sizeof(halvon));
            // The key stays as it is when an assistant is active. With none active it stays only
            // if neither second word is 1 and at least one first word is 1. For example, va {1, 0}
            // with halvon {0, 0} keeps the key, while va {1, 1}, or zeros in both, turns it into
            // the alternative.
            if (active != 0 || (va[1] != 1 && halvon[1] != 1 && (va[0] == 1 || halvon[0] == 1))) {
                return;
            }
            key->kind = kqx_ck_assistant_alternative;
            (void)Qxutil_AppInfo_AppIdToUuid(kAlternativeAppId, key->uuid);
            // A missing alternative is only logged. The key keeps the alternative kind and this
            // UUID, and pressing it does nothing.
            if (!prv_installed(key->uuid)) {
                char text[QX_UUID_STRING_SIZE] = {};
                Qx_Uuid_ToString(key->uuid, text);
                Qx_DebugLog(kQxDebugLogLevel_Error,
                            "%s: App set as alternative for voice assistant not installed! (app uuid: %s)",
                            "prv_verify_voice_assistant", text);
            }
            return;
        }
        case kqx_ck_application:
            if (!prv_installed(key->uuid)) {
                *key = tQxCornerKey{};
                // The record has just been cleared, so the old UUID and parameter are gone, and
                // the slot picks the new kind: slot 0 gets kind 1 and slot 3 gets kind 4.
                key->kind = index + 1;
            }
            return;
        case kqx_ck_exercise: {
            // The exercise application is looked for; an exercise key does nothing either way.
            uint8_t exercise[16] = {};
            (void)Qxutil_AppInfo_AppIdToUuid(kExerciseAppId, exercise);
            (void)prv_installed(exercise);
            return;
        }
        default: return;
    }
}

// The music colour: the local source's when playing from the watch, else the default.
int32_t prv_music_colour() {
    // Indexed by local_source minus 2, so the table covers sources 2 to 5; source 4, for instance,
    // reads entry 2, 0xeb7f00.
    static constexpr int32_t kLocal[4] = {0xeea000, 0xfb58c6, 0xeb7f00, 0x54b91d};
    sQxMusicSource source{};
    // The range test guards the index below. A failed query, another kind of source or a local
    // source outside 2 to 5 falls through to the default colour.
    if (Qxpub_Music_GetSource(&source) == kqx_ok && source.source == 1 && source.local_source >= 2 &&
        source.local_source <= 5) {
        return kLocal[source.local_source - 2];
    }
    return 0xfb58c6;
}

// An element without a fill attribute is left alone without a report, unlike in
// prv_music_controls_event, where that counts as an error.
void prv_set_fill(PELUview* view, PELUelementHandle element, int32_t colour) {
    PELUattributeHandle fill = peluGetAttribute(view, element, "fill");
    if (fill != 0) {
        (void)peluSetColorAttributeValue(view, element, fill, colour);
    }
}

// Takes the key element, not the button: it finds the button below the key, sets the image of the
// icon in it, then tints that icon. The name is the caller's, so errors are reported under the
// function that asked for the image.
int32_t prv_set_image(PELUview* view, PELUelementHandle key, const char* path, bool colour, int32_t rgb,
                      const char* name) {
    PELUelementHandle button = peluGetElementById(view, key, "ck-icn-btn", "*");
    if (button == 0) {
        return prv_report(name, __LINE__);
    }
    int32_t rc = peluSetWidgetImage(view, button, "ck-icn", "*", path);
    // A failed image change is returned as it came, and the icon is then not tinted.
    if (rc != 0 || !colour) {
        return rc;
    }
    PELUelementHandle icon = peluGetElementById(view, key, "ck-icn", "*");
    if (icon == 0) {
        return prv_report(name, __LINE__);
    }
    prv_set_fill(view, icon, rgb);
    return 0;
}

int32_t prv_set_popup_image(PELUview* view, PELUelementHandle key, uint32_t kind, uint32_t active) {
    switch (kind) {
        case kqx_ck_music: return prv_set_image(view, key, kIconMusic, true, prv_music_colour(), "prv_set_popup_image");
        case kqx_ck_quick_settings:
            return prv_set_image(view, key, kIconQuickSettings, true, 0xaca8a0, "prv_set_popup_image");
        case kqx_ck_voice_assistant:
            // The same reading of active_assistant as in prv_assistant_popup: 2, 1, or anything
            // else. Keep the two in step, or a key will show one assistant and open another.
            if (active == 2) {
                return prv_set_image(view, key, kIconHalvon, true, 0x000000, "prv_set_popup_image");
            }
            if (active == 1) {
                return prv_set_image(view, key, kIconOrla, true, 0xefae3b, "prv_set_popup_image");
            }
            return prv_set_image(view, key, kIconAssistant, true, 0xb9b000, "prv_set_popup_image");
        case kqx_ck_payments: return prv_set_image(view, key, kIconPayments, true, 0x74b52c, "prv_set_popup_image");
        // Kinds without an image of their own end here, among them the two empty kinds that
        // prv_corner_key_load_event passes in, so loading an unset key yields kError.
        default: return prv_report("prv_set_popup_image", __LINE__);
    }
}

int32_t prv_set_exercise_image(PELUview* view, PELUelementHandle key, uint32_t parameter) {
    uint32_t number = parameter;
    // Several exercises share one picture: 0, 2 and 3 use 2.png, and 23, 34 and 35 use 23.png.
    // Other numbers are used unchanged, so 7 gives 7.png.
    if (number == 0 || number == 2 || number == 3) {
        number = 2;
    } else if (number == 23 || number == 34 || number == 35) {
        number = 23;
    }
    char path[QX_CORNER_KEY_PATH_SIZE];
    std::snprintf(path, sizeof(path), kIconExercise, static_cast<int>(number));
    return prv_set_image(view, key, path, true, 0x2d75ff, "prv_set_exercise_image");
}

// Application icons keep their own colours, so this sets the image directly instead of going
// through prv_set_image, which would tint it.
int32_t prv_set_app_image(PELUview* view, PELUelementHandle key, const uint8_t* uuid) {
    PELUelementHandle button = peluGetElementById(view, key, "ck-icn-btn", "*");
    if (button == 0) {
        return prv_report("prv_set_app_image", __LINE__);
    }
    uint8_t index = 0;
    char assets[QXSYS_APPMGR_PATH_SIZE] = {};
    char icon[QXSYS_APPMGR_ICON_FILE_SIZE] = {};
    // The order matters: the index must be found before the path and file name can be asked for.
    // If one of the three fails, the icon is left as the view has it and this is not treated as an
    // error.
    if (Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index) != kqx_ok || Qxsys_Appmgr_GetAssetsPath(index, assets) != kqx_ok ||
        Qxsys_Appmgr_GetIconFile(index, icon) != kqx_ok) {
        return 0;
    }
    char path[QX_CORNER_KEY_PATH_SIZE];
    // The two parts are joined with nothing between them, so the separator has to come from one of
    // them. A result too long for the buffer is cut short by snprintf.
    std::snprintf(path, sizeof(path), "%s%s", assets, icon);
    return peluSetWidgetImage(view, button, "ck-icn", "*", path);
}

// ---- launching ----

int32_t prv_launch_popup(tQxPopupContext* context, uint8_t id) {
    // An id of 0 means that the key's kind has no popup; an unset key gets here that way from
    // prv_corner_key_activate_event.
    if (id == 0) {
        return prv_report("prv_launch_popup", __LINE__);
    }
    if ((id == kqx_popup_voice_assistant || id == kqx_popup_halvon_assistant) &&
        Qxgui_Popups_IsQueued(kqx_popup_dictation)) {
        // An assistant cannot start over a dictation: both go.
        (void)Qxgui_PopupMgr_Show(Qxgui_Popups_GetDescriptor(kqx_popup_dictation), kqx_msg_popup_interrupt, 0, nullptr);
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        // Returns before the show call below, so this press does not open the assistant.
        return 0;
    }
    eQxStatus rc = Qxgui_Popups_Show(context, id, 0, 255, nullptr);
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(id);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Launched popup: %s, status %d", "prv_launch_popup", __LINE__,
                d != nullptr ? d->name : "null", static_cast<int>(rc));
    // The discard comes only after a successful show, so when the launch fails the Corner Keys
    // popup remains and the user can try again.
    if (rc != kqx_ok) {
        return prv_report("prv_launch_popup", __LINE__);
    }
    // Volume control is the exception that leaves the Corner Keys popup up; after other popups it
    // asks to be discarded.
    if (id != kqx_popup_volume_control) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    return 0;
}

// Any value other than 1 or 2 counts as no assistant chosen and leads to the setup popup.
uint8_t prv_assistant_popup(uint32_t active) {
    return active == 2   ? kqx_popup_halvon_assistant
           : active == 1 ? kqx_popup_voice_assistant
                         : kqx_popup_voice_service_setup;
}

int32_t prv_corner_key_activate_event(PELUview* view, tQxPopupContext* context, uint32_t index) {
    tQxCornerKeysState* s = prv_state(context);
    if (s == nullptr) {
        return prv_report("prv_corner_key_activate_event", __LINE__);
    }
    // This is the copy that pass 1 checked, so a replaced key acts as its replacement. There is no
    // range check here: index must be below QX_CORNER_KEY_COUNT, which the template arguments and
    // the id loop both ensure.
    const tQxCornerKey& key = s->keys[index];
    // Quick settings is no popup of its own: the switcher is signalled and Corner Keys discards
    // itself here, since prv_launch_popup is not involved.
    if (key.kind == kqx_ck_quick_settings) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Notifying switcher to show Quick Settings view",
                    "prv_corner_key_activate_event", __LINE__);
        (void)peluSignalMainThread(view, kSignalQuickSettingsOpen);
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return 0;
    }
    if (key.kind <= kqx_ck_none_5) {
        (void)peluSignalMainThread(view, kSignalQuickSettingsClose);
        // Stays 0 for the kinds not named below, which prv_launch_popup then reports as an error.
        uint8_t id = 0;
        if (key.kind == kqx_ck_music) {
            id = kqx_popup_music;
        } else if (key.kind == kqx_ck_payments) {
            id = kqx_popup_payment;
        } else if (key.kind == kqx_ck_voice_assistant) {
            // The mode is set before the popup is launched, and only for the assistant with value
            // 2.
            if (s->active_assistant == 2) {
                Qx_VoiceSim_SetAssistantMode(3, 1);
            }
            id = prv_assistant_popup(s->active_assistant);
        }
        return prv_launch_popup(context, id);
    }
    if (key.kind == kqx_ck_application) {
        // An application that stands for payments or the voice assistant opens the matching popup.
        // For other applications nothing is launched and Corner Keys stays open.
        switch (Qxgui_Popups_GetShortcutKindOfApp(key.uuid)) {
            case kqx_ck_payments: return prv_launch_popup(context, kqx_popup_payment);
            case kqx_ck_voice_assistant: return prv_launch_popup(context, prv_assistant_popup(s->active_assistant));
            default: return 0;
        }
    }
    // An exercise key, the assistant's alternative and other applications do nothing.
    return 0;
}

// ---- element handlers ----

int32_t prv_corner_key_load_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                                  int64_t second, uint32_t index) {
    // Chooses the icon by kind from the state filled on pass 1. Collapse on unload and activation
    // are handled further down and do not depend on the pass.
    if (prv_populate(code, second)) {
        tQxCornerKeysState* s = prv_state(context);
        if (s == nullptr) {
            return prv_report("prv_corner_key_load_event", __LINE__);
        }
        const tQxCornerKey& key = s->keys[index];
        if (key.kind >= kqx_ck_music && key.kind <= kqx_ck_payments) {
            return prv_set_popup_image(view, element, key.kind, s->active_assistant);
        }
        // Empty kinds are sent on purpose to a switch that has no case for them, which reports
        // them and returns kError.
        if (key.kind == kqx_ck_none || key.kind == kqx_ck_none_5) {
            return prv_set_popup_image(view, element, key.kind, s->active_assistant);
        }
        if (key.kind == kqx_ck_exercise) {
            return prv_set_exercise_image(view, element, key.parameter);
        }
        // What is left, such as an application or the assistant's alternative, is identified by
        // UUID and takes the application's own icon.
        return prv_set_app_image(view, element, key.uuid);
    }
    if (code == kqx_pelu_ev_unload) {
        (void)peluAnimateWidget(view, element, kAnimCollapse, 1);
        return 0;
    }
    if (code == kqx_pelu_ev_activate) {
        return prv_corner_key_activate_event(view, context, index);
    }
    return 0;
}

// The handler signature has no room for a slot number, so the template argument carries it, and
// the four key elements can share one function.
template <uint32_t Index>
int32_t prv_key_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                      int64_t, int64_t second) {
    return prv_corner_key_load_event(view, element, context, code, second, Index);
}

int32_t prv_corner_key_button_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                                    int64_t, int64_t, int64_t second) {
    PELUelementHandle key = element;
    // The key is three levels above the button. The walk stops early at a missing parent, which
    // the check below reports.
    for (int i = 0; i < 3 && key != 0; ++i) {
        key = peluGetParentElement(view, key, "*");
    }
    if (key == 0) {
        return prv_report("prv_corner_key_button_event", __LINE__);
    }
    const char* id = peluGetElementId(view, key);
    for (uint32_t i = 0; i < QX_CORNER_KEY_COUNT; ++i) {
        if (id != nullptr && std::strcmp(id, kKeyIds[i]) == 0) {
            // Passes the key rather than the button, because the image functions search for the
            // button beneath the element they are given. The key's position in kKeyIds becomes the
            // slot.
            return prv_corner_key_load_event(view, key, context, code, second, i);
        }
    }
    return prv_report("prv_corner_key_button_event", __LINE__);
}

int32_t prv_animate_grid(PELUview* view, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                         int64_t second) {
    if (code != kqx_pelu_ev_load && code != kqx_pelu_ev_reload) {
        return 0;
    }
    tQxCornerKeysState* s = prv_state(context);
    if (s == nullptr) {
        return prv_report("prv_animate_grid", __LINE__);
    }
    // Pass 1 only prepares the state: settings are read and checked here, and the drawing waits
    // for pass 2.
    if (second == 1) {
        // Must be read before the loop, since prv_verify_voice_assistant decides by it whether a
        // voice assistant key can stay.
        prv_read(kqx_system_setting_active_voice_asst, &s->active_assistant, sizeof(s->active_assistant));
        s->music_key = 0;
        for (uint32_t i = 0; i < QX_CORNER_KEY_COUNT; ++i) {
            prv_read(kKeySettings[i], &s->keys[i], sizeof(s->keys[i]));
            prv_verify_voice_assistant(&s->keys[i], i, s->active_assistant);
        }
        // Done after the check above, so the flag follows the kinds the popup will act on,
        // including keys that were replaced.
        for (const tQxCornerKey& key : s->keys) {
            s->music_key |= key.kind == kqx_ck_music ? 1 : 0;
        }
        return 0;
    }
    if (second != 2) {
        return 0;
    }
    // All three grids are turned off first, so that a reload which picks another grid does not
    // leave the earlier one lit. A missing grid is reported, and the others are still handled.
    for (const char* grid : kGrids) {
        PELUelementHandle e = peluSearchElementById(view, grid, "*");
        if (e == 0) {
            (void)prv_report("prv_animate_grid", __LINE__);
        } else {
            (void)peluAnimateWidget(view, e, kAnimUnhighlight, 1);
        }
    }
    const char* grid = kGrids[0];
    tQxBtClassicDevice device{};
    // Starts at 2, the state that means no music grid. The default grid stays unless there is an
    // active output device, the play state can be read, and it differs from 2.
    uint32_t play = 2;
    if (Qxpub_AudioOutput_GetActiveDevice(&device) == kqx_ok && Qxpub_Music_GetPlayState(&play) == kqx_ok &&
        play != 2) {
        grid = s->music_key != 0 ? kGrids[1] : kGrids[2];
    }
    // The music row stands in the music grids only: without a track there is
    // neither a play nor a pause button to show in it. A quiet change (flag 0).
    PELUelementHandle row = peluSearchElementById(view, "music-controls", "*");
    // Comparing pointers is enough, because grid is only ever set from entries of kGrids. A view
    // without the row is accepted without a report.
    if (row != 0) {
        (void)peluAnimateWidget(view, row, grid != kGrids[0] ? kAnimShow : kAnimHide, 0);
    }
    PELUelementHandle e = peluSearchElementById(view, grid, "*");
    if (e == 0) {
        return prv_report("prv_animate_grid", __LINE__);
    }
    return peluAnimateWidget(view, e, kAnimHighlight, 1);
}

// Lights a button or turns it off. The handlers for play and pause call it in pairs so that one
// goes off as the other comes on.
void prv_light(PELUview* view, PELUelementHandle element, bool on) {
    (void)peluAnimateWidget(view, element, on ? kAnimHighlight : kAnimUnhighlight, 1);
}

// Gives the controls the same colour as the icon of a music key, as both ask prv_music_colour.
int32_t prv_music_controls_event(PELUview* view, PELUelementHandle element, tQxPopupContext*, uint32_t code, int64_t,
                                 int64_t, int64_t second) {
    if (!prv_populate(code, second)) {
        return 0;
    }
    PELUattributeHandle fill = peluGetAttribute(view, element, "fill");
    if (fill == 0) {
        return prv_report("prv_music_controls_event", __LINE__);
    }
    (void)peluSetColorAttributeValue(view, element, fill, prv_music_colour());
    return 0;
}

// The sibling with this id under the element's parent.
PELUelementHandle prv_sibling(PELUview* view, PELUelementHandle element, const char* id) {
    // Returns 0 both when there is no parent and when no sibling has the id, so callers have one
    // case to check.
    PELUelementHandle parent = peluGetParentElement(view, element, "*");
    return parent != 0 ? peluGetElementById(view, parent, id, "*") : 0;
}

int32_t prv_music_play_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                             int64_t, int64_t, int64_t second) {
    if (prv_populate(code, second)) {
        uint32_t play = 0;
        if (Qxpub_Music_GetPlayState(&play) != kqx_ok) {
            return prv_report("prv_music_play_event", __LINE__);
        }
        // Play state 1 lights this button and state 0 lights the pause button; in state 2 neither
        // is lit.
        prv_light(view, element, play == 1);
        return 0;
    }
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    eQxStatus rc = Qxpub_Music_Play();
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Qxpub_Music_Play: status %d", "prv_music_play_event", __LINE__,
                static_cast<int>(rc));
    // Looked up before either button changes, so a missing sibling leaves both as they were.
    PELUelementHandle pause = prv_sibling(view, element, "music-pause");
    if (pause == 0) {
        return prv_report("prv_music_play_event", __LINE__);
    }
    // Outside a load nothing else updates the buttons, so the press swaps them here. The timeout
    // that follows gives the user time for another press.
    prv_light(view, element, false);
    prv_light(view, pause, true);
    (void)Qxgui_PopupMgr_SetTimeout(context, QX_CORNER_KEYS_ACTION_TIMEOUT_MS);
    return 0;
}

int32_t prv_music_pause_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                              int64_t, int64_t, int64_t second) {
    if (prv_populate(code, second)) {
        uint32_t play = 0;
        if (Qxpub_Music_GetPlayState(&play) != kqx_ok) {
            return prv_report("prv_music_pause_event", __LINE__);
        }
        prv_light(view, element, play == 0);
        return 0;
    }
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    eQxStatus rc = Qxpub_Music_Pause();
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Qxpub_Music_Pause: status %d", "prv_music_pause_event", __LINE__,
                static_cast<int>(rc));
    // A failed pause ends before the swap, so the pause button stays lit and the timeout is not
    // renewed.
    if (rc != kqx_ok) {
        return prv_report("prv_music_pause_event", __LINE__);
    }
    PELUelementHandle play = prv_sibling(view, element, "music-play");
    if (play == 0) {
        return prv_report("prv_music_pause_event", __LINE__);
    }
    prv_light(view, element, false);
    prv_light(view, play, true);
    (void)Qxgui_PopupMgr_SetTimeout(context, QX_CORNER_KEYS_ACTION_TIMEOUT_MS);
    return 0;
}

int32_t prv_music_next_event(PELUview*, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                             int64_t) {
    // Skipping a song leaves the play and pause buttons alone; only the timeout is renewed,
    // whatever the status.
    if (code == kqx_pelu_ev_activate) {
        eQxStatus rc = Qxpub_Music_NextSong();
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Qxpub_Music_NextSong: status %d", "prv_music_next_event", __LINE__,
                    static_cast<int>(rc));
        (void)Qxgui_PopupMgr_SetTimeout(context, QX_CORNER_KEYS_ACTION_TIMEOUT_MS);
    }
    return 0;
}

int32_t prv_music_shortcut_event(PELUview*, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t,
                                 int64_t, int64_t) {
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    // Goes through prv_launch_popup, so Corner Keys closes once the music popup is shown.
    return prv_launch_popup(context, kqx_popup_music);
}

int32_t prv_music_volume_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                               int64_t, int64_t, int64_t) {
    // The icon is set on every pass of a load, since it needs nothing from the popup's state.
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        (void)Qxgui_PopupUtils_SetVolumeButtonIcon(view, element, 0);
        return 0;
    }
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    // Shown directly and without a discard, so Corner Keys stays open. The log and error calls
    // below use the name prv_launch_popup, so search for that name when tracing a press of this
    // button.
    eQxStatus rc = Qxgui_Popups_Show(context, kqx_popup_volume_control, 0, 255, nullptr);
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(kqx_popup_volume_control);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Launched popup: %s, status %d", "prv_launch_popup", __LINE__,
                d != nullptr ? d->name : "null", static_cast<int>(rc));
    // A failure is reported but not returned: the timeout is still renewed and the default
    // callback still runs.
    if (rc != kqx_ok) {
        (void)prv_report("prv_launch_popup", __LINE__);
    }
    (void)Qxgui_PopupMgr_SetTimeout(context, QX_CORNER_KEYS_ACTION_TIMEOUT_MS);
    return 0;
}

int32_t prv_swipe_back_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    return Qxgui_PopupUtils_SwipeBackDiscards(view, element, context, 0, code, value, first, second);
}

// Rows stand in ascending order of id, not in slot order: key-bottom-left is the first key listed
// but has slot 2. The ids must match those in the view, since the callback finds its handler by
// them.
constexpr tHandlerRow kElements[] = {
    {"ck-icn-btn", &prv_corner_key_button_event}, {"key-bottom-left", &prv_key_event<2>},
    {"key-bottom-right", &prv_key_event<3>},      {"key-top-left", &prv_key_event<0>},
    {"key-top-right", &prv_key_event<1>},         {"music-controls", &prv_music_controls_event},
    {"music-next", &prv_music_next_event},        {"music-pause", &prv_music_pause_event},
    {"music-play", &prv_music_play_event},        {"music-shortcut", &prv_music_shortcut_event},
    {"music-volume", &prv_music_volume_event},    {"popup-corner-keys", &prv_animate_grid},
    {"swipe-back-handle", &prv_swipe_back_event},
};
// Stops the build when a row is added or removed without updating the count.
static_assert(sizeof(kElements) / sizeof(kElements[0]) == 13, "the corner keys view has 13 handled elements");

// ---- popup ----

uint32_t prv_corner_keys_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                const void* data) {
    bool inserted =
        op == kqx_popup_op_inserted_show || op == kqx_popup_op_inserted_shortcut || op == kqx_popup_op_inserted_by_id;
    // Only a show of the live popup or one of the three insertions is answered; other operations
    // leave the popup unchanged.
    if (op != kqx_popup_op_live_show && !inserted) {
        return kqx_popup_req_no_change;
    }
    // The sender's record is answered through the data pointer, hence the cast away from const.
    // This happens before the setting is read, so the result is 0 even if the popup is then
    // discarded.
    if ((op == kqx_popup_op_live_show || op == kqx_popup_op_inserted_show) &&
        channel == qx_music_popups::kPopupChannel && subtype == 1 && data != nullptr) {
        static_cast<tQxPopupShowRecord*>(const_cast<void*>(data))->result = 0;
    }
    // Starts at 1 so that only a stored 0 turns the popup away.
    uint32_t double_press = 1;
    prv_read(kqx_system_setting_double_press, &double_press, sizeof(double_press));
    if (double_press == 0) {
        // An insertion's answer is not acted on: the request goes in as well.
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
        return kqx_popup_req_discard;
    }
    (void)Qxgui_PopupMgr_SetTimeout(context, QX_CORNER_KEYS_TIMEOUT_MS);
    // A show while the popup is already live also gets here, which restarts the timeout and
    // refreshes the view.
    return kqx_popup_req_refresh;
}

const char* prv_corner_keys_view_path(tQxPopupContext*) { return "./Resources/popups/popup_corner_keys.view"; }

int32_t prv_corner_keys_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                      int64_t value, int64_t first, int64_t second) {
    // Mouse moves are dropped first, before the validity check and the id lookup.
    if (code == kEvMouseMove) {
        return 0;
    }
    auto* context = static_cast<tQxPopupContext*>(owner);
    // The owner comes in untyped, so it is checked before a handler uses it as a context. Events
    // for a popup that is no longer valid are swallowed with 0.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    const tHandlerRow* row =
        FindRow(kElements, sizeof(kElements) / sizeof(kElements[0]), qx_music_popups::Id(view, element));
    if (row != nullptr) {
        int32_t rc = row->handler(view, element, context, code, value, first, second);
        // A handler's nonzero result ends the event. On 0, and for elements without a row, the
        // default callback runs as well.
        if (rc != 0) {
            return rc;
        }
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// The fields are matched by position, so their order must follow tQxPopupDescriptor. The size
// given here is that of the private data prv_state casts to, so both must name the same type.
const tQxPopupDescriptor g_qx_popup_corner_keys = {"Corner Keys",
                                                   &prv_corner_keys_notice,
                                                   &prv_corner_keys_view_path,
                                                   nullptr,
                                                   11,
                                                   sizeof(tQxCornerKeysState),
                                                   1,
                                                   &prv_corner_keys_view_callback};
