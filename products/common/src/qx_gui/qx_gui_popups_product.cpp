/*
 * Builds the popup catalogue, routes system messages to popups, and turns charger changes and
 * shortcuts into popups. Init ties one message queue to the event sources; RouteSystemMessage
 * picks the popup for a message and passes it to the popup manager, either to show it or only if
 * it is already queued. Requests from code go through prv_request, which reads the answer back
 * from a record on its stack. Catalogue slots below kQxPopupCount are indexed by popup id, and the
 * shortcut slots follow from kQxPopupShortcutBase. Small static flags link the routing, setters
 * and charger code; Init resets them.
 */
#include "products/common/src/qx_gui/qx_gui_popups_product.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/qx_apps/popups/qx_popup_call.h"
#include "products/common/src/qx_apps/popups/qx_popup_music.h"
#include "products/common/src/qx_apps/popups/qx_popup_notif_records.h"
#include "products/common/src/qx_apps/popups/qx_popups_device.h"
#include "products/common/src/qx_apps/popups/qx_popup_voice_assistant.h"
#include "products/common/src/qx_apps/popups/qx_popups_alerts.h"
#include "products/common/src/qx_apps/popups/qx_popup_halvon_asst.h"
#include "products/common/src/qx_apps/popups/qx_popups_shortcut.h"
#include "products/common/src/qx_apps/popups/qx_popups_status.h"
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_fwup.h"
#include "products/common/src/qx_apps/syslib/qx_apps_lib_battery.h"
#include "products/common/src/vimo_stubs/qx_bt_classic_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_exercise_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_libs/fw-voice/src/qx_voice_dep_app.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_service/qx_service_user_tutorial.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_system/qxsys_notification.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

static constexpr char kQxSource[] = "products/common/src/qx_gui/qx_gui_popups_product.cpp";

// ---- the rows ----
// Until the popups themselves are built, each row names its view and answers
// view events with nothing; without a notice handler every request applies its
// default word.

struct tRow {
    const char* name;
    // Used by prv_request when a caller passes 255 as priority.
    uint8_t priority;
    // Becomes the descriptor's state_size, which Qxgui_Popups_CheckCatalogue holds to at most
    // kQxPopupStateSize.
    uint16_t state;
    // Selects the handler: with 1 the descriptor gets a view callback, with 0 an element handler.
    // PinPad and Goals are the rows with 0.
    uint8_t interface;
    const char* view;
};

// The row's position is the popup id, since prv_built falls back to s_descriptors[id]. Inserting
// or moving a row shifts the ids behind it, so the order must follow the kqx_popup_ constants.
static constexpr std::array<tRow, kQxPopupCount> kRows = {{
    {"Template", 99, 0, 1, "./Resources/popups/popup_template.view"},
    {"Expired", 3, 16, 1, "./Resources/popups/countdown_complete.view"},
    {"RTM", 9, 8, 1, "./Resources/popups/popup_template.view"},
    {"Notif-Center", 11, 104, 1, "./Resources/popups/popup_notif_center.view"},
    {"Call", 2, 416, 1, "./Resources/popups/call_alert.view"},
    {"PinPad", 1, 8, 0, "./Resources/popups/payments/payment_pad.view"},
    {"System Dialog", 7, 4, 1, "./Resources/popups/popup_system_dialog_template.view"},
    {"Pairing", 0, 0, 1, "./Resources/popups/popup_pairing.view"},
    {"BtClassicPairing", 0, 0, 1, "./Resources/popups/popup_bt_classic_pairing.view"},
    {"FWUP", 0, 8, 1, "./Resources/popups/popup_fwup.view"},
    {"confirm", 7, 8, 1, "./Resources/popups/popup_success.view"},
    {"Goals", 8, 40, 0, "./Resources/popups/popup_celebrate_fireworks.view"},
    {"Battery", 6, 8, 1, "./Resources/popups/popup_battery.view"},
    {"Charger fault", 6, 0, 1, "./Resources/popups/popup_charger_fault.view"},
    {"ResetFail", 0, 0, 1, "./Resources/popups/popup_reset_fail.view"},
    {"Run Detect", 10, 8, 1, "./Resources/popups/popup_run_detect.view"},
    {"Calibrate", 7, 4, 1, "./Resources/popups/popup_template.view"},
    {"MusicDownloadPaused", 7, 0, 1, "./Resources/popups/popup_music_download_paused.view"},
    {"NotifSingle", 4, 760, 1, "./Resources/popups/popup_notif_single_emojis.view"},
    {"NotifReplyError", 4, 64, 1, "./Resources/popups/popup_notif_toast.view"},
    {"AlertSingle", 4, 760, 1, "./Resources/popups/popup_notif_alert.view"},
    {"iPass", 7, 5, 1, "./Resources/popups/popup_ipass.view"},
    {"ImplicitPayment", 7, 0, 1, "./Resources/popups/payments/payment_implicit.view"},
    {"Blocked", 0, 0, 1, "./Resources/popups/security_locked.view"},
    {"Dictation", 4, 184, 1, "./Resources/popups/popup_dictation_main.view"},
    {"Voice Service Setup", 11, 0, 1, "./Resources/popups/popup_voice_service_setup.view"},
    {"VoiceAssistant", 11, 104, 1, "./Resources/popups/popup_voice_assistant_setup.view"},
    {"VAAlertError", 3, 144, 1, "./Resources/popups/popup_voice_assistant_error.view"},
    {"MicConfig", 3, 4, 1, "./Resources/popups/popup_mic_enable_selected.view"},
    {"AodClock", 0, 20, 1, "./Resources/popups/popup_aod_clock_analog.view"},
    {"AOD Off Hours", 11, 0, 1, "./Resources/popups/popup_aod_off_hours.view"},
    {"Music", 11, 24, 1, "./Resources/popups/popup_music.view"},
    {"Payment", 11, 4, 1, "./Resources/popups/popup_payment.view"},
    {"AppCloseConfirm", 3, 112, 1, "./Resources/popups/popup_app_close_confirm.view"},
    {"SysCriticalBattery", 6, 0, 1, "./Resources/popups/popup_critical_battery.view"},
    {"Corner Keys", 11, 104, 1, "./Resources/popups/popup_corner_keys.view"},
    {"Celebrate", 8, 8, 1, "./Resources/popups/popup_celebrate.view"},
    {"Halvon Assistant", 11, 184, 1, "./Resources/popups/popup_halvon_assistant_main.view"},
    {"Halvon Assistant Error", 11, 12, 1, "./Resources/popups/popup_halvon_assistant_error.view"},
    {"Bat Signal", 11, 24, 1, "./Resources/popups/popup_bat_signal.view"},
    {"ManageDevicers", 11, 144, 1, "./Resources/popups/popup_manage_devices.view"},
    {"OutputControl", 11, 88, 1, "./Resources/popups/popup_output_control.view"},
    {"SourceControl", 11, 16, 1, "./Resources/popups/popup_source_control.view"},
    {"VolumeControl", 11, 16, 1, "./Resources/popups/popup_volume_control.view"},
    {"AzmNudge", 8, 12, 1, "./Resources/popups/popup_azm_nudge.view"},
    {"ModeHoldSelect", 3, 28, 1, "./Resources/popups/popup_mode_hold_select_confirmation.view"},
    {"ExerciseShortcutSelect", 3, 4, 1, "./Resources/popups/popup_exercise_shortcut_select.view"},
    {"Battery temperature", 6, 4, 1, "./Resources/popups/popup_battery_cold.view"},
    {"Keypad", 2, 20, 1, "./Resources/popups/popup_keypad.view"},
}};

// The descriptor holds a plain function pointer whose only argument is the context, which does not
// carry the row number. Making the id a template parameter gives each row its own function with
// the number built in.
template <uint8_t Id>
static const char* prv_view_path(tQxPopupContext*) {
    return kRows[Id].view;
}

// The least element handler: the default behaviour of every popup view.
static int32_t prv_element_handler(PELUview* view, int32_t element, tQxPopupContext* context,
                                   const tQxPopupEventArgs* args, uint32_t code) {
    return Qxgui_Popups_DefaultCallback(view, element, context, code, args != nullptr ? args->value : 0);
}

// Fills exactly one of the two handler fields, the one that matches the interface;
// Qxgui_Popups_CheckCatalogue checks this pairing. The null second field means these rows have no
// notice handler, which is why prv_show_record has to give their records back itself.
template <uint8_t Id>
static constexpr tQxPopupDescriptor prv_descriptor() {
    return tQxPopupDescriptor{
        kRows[Id].name,      nullptr,
        &prv_view_path<Id>,  kRows[Id].interface == 1 ? nullptr : &prv_element_handler,
        kRows[Id].priority,  kRows[Id].state,
        kRows[Id].interface, kRows[Id].interface == 1 ? &Qxgui_Popups_DefaultViewCallback : nullptr};
}

// Expands the id sequence 0, 1, 2 and so on into one prv_descriptor call per id, so that
// descriptor i comes from row i.
template <uint8_t... Ids>
static constexpr std::array<tQxPopupDescriptor, sizeof...(Ids)> prv_descriptors(
    std::integer_sequence<uint8_t, Ids...>) {
    return {{prv_descriptor<Ids>()...}};
}

static const std::array<tQxPopupDescriptor, kQxPopupCount> s_descriptors =
    prv_descriptors(std::make_integer_sequence<uint8_t, kQxPopupCount>{});

// The popups built so far replace their least rows.
static const tQxPopupDescriptor* prv_built(uint8_t id) {
    // Adding a finished popup takes a case here; without one, the id falls through to the default
    // and keeps its plain row.
    switch (id) {
        case kqx_popup_template: return &g_qx_popup_template;
        case kqx_popup_system_dialog: return &g_qx_popup_system_dialog;
        case kqx_popup_dictation: return &g_qx_popup_dictation;
        case kqx_popup_mic_config: return &g_qx_popup_mic_config;
        case kqx_popup_call: return &g_qx_popup_call;
        case kqx_popup_keypad: return &g_qx_popup_keypad;
        case kqx_popup_music_download_paused: return &g_qx_popup_music_download_paused;
        case kqx_popup_music: return &g_qx_popup_music;
        case kqx_popup_manage_devices: return &g_qx_popup_manage_devices;
        case kqx_popup_output_control: return &g_qx_popup_output_control;
        case kqx_popup_source_control: return &g_qx_popup_source_control;
        case kqx_popup_volume_control: return &g_qx_popup_volume_control;
        case kqx_popup_notif_reply_error: return &g_qx_popup_notif_reply_error;
        case kqx_popup_notif_center: return &g_qx_popup_notif_center;
        case kqx_popup_notif_single: return &g_qx_popup_notif_single;
        case kqx_popup_alert_single: return &g_qx_popup_alert_single;
        case kqx_popup_voice_assistant: return &g_qx_popup_voice_assistant;
        case kqx_popup_expired: return &g_qx_popup_expired;
        case kqx_popup_voice_service_setup: return &g_qx_popup_voice_service_setup;
        case kqx_popup_va_alert_error: return &g_qx_popup_va_alert_error;
        case kqx_popup_halvon_assistant: return &g_qx_popup_halvon_assistant;
        case kqx_popup_halvon_assistant_error: return &g_qx_popup_halvon_assistant_error;
        case kqx_popup_corner_keys: return &g_qx_popup_corner_keys;
        case kqx_popup_mode_hold_select: return &g_qx_popup_mode_hold_select;
        case kqx_popup_exercise_shortcut_select: return &g_qx_popup_exercise_shortcut_select;
        case kqx_popup_azm_nudge: return &g_qx_popup_azm_nudge;
        case kqx_popup_rtm: return &g_qx_popup_rtm;
        case kqx_popup_run_detect: return &g_qx_popup_run_detect;
        // These ids share one lookup, which picks the descriptor by the id passed on.
        case kqx_popup_celebrate:
        case kqx_popup_goals:
        case kqx_popup_aod_clock:
        case kqx_popup_aod_off_hours:
        case kqx_popup_battery:
        case kqx_popup_battery_temperature:
        case kqx_popup_charger_fault:
        case kqx_popup_sys_critical_battery: return Qxgui_PopupsStatus_Descriptor(id);
        default:
            // The device popups are asked for by id, and null means that module has none for it;
            // only then does the plain row apply.
            return Qxgui_PopupsDevice_Descriptor(id) != nullptr ? Qxgui_PopupsDevice_Descriptor(id)
                                                                : &s_descriptors[id];
    }
}

// Filled once by the lambda during static initialisation, before main. The descriptor lookups
// called through prv_built must therefore already give their final addresses at that time and not
// depend on set-up done later.
static const std::array<const tQxPopupDescriptor*, kQxPopupCatalogueSize> s_catalogue = [] {
    std::array<const tQxPopupDescriptor*, kQxPopupCatalogueSize> table{};
    for (uint8_t i = 0; i < kQxPopupCount; ++i) {
        table[i] = prv_built(i);
    }
    // Maps a shortcut index to a popup id, and the order is fixed by callers: the request senders
    // at the end use 3, 4 and 5 for the voice assistant, Halvon assistant and voice service setup.
    // Index 2 is -1 because its popup depends on settings and is chosen at the moment of use by
    // prv_mode_hold.
    static constexpr std::array<int, kQxPopupShortcutCount> kSlots = {
        kqx_popup_template,        kqx_popup_pin_pad,          -1,
        kqx_popup_voice_assistant, kqx_popup_halvon_assistant, kqx_popup_voice_service_setup,
        kqx_popup_music,           kqx_popup_payment,          kqx_popup_notif_center,
        kqx_popup_template,        kqx_popup_mode_hold_select, kqx_popup_corner_keys};
    for (size_t i = 0; i < kSlots.size(); ++i) {
        table[kQxPopupShortcutBase + i] = kSlots[i] < 0 ? nullptr : prv_built(static_cast<uint8_t>(kSlots[i]));
    }
    return table;
}();

// Does no range check and is meant for ids known to be valid; a number from outside goes through
// Qxgui_Popups_GetDescriptor, which returns null instead.
static const tQxPopupDescriptor* prv_d(uint8_t id) { return s_catalogue[id]; }

// ---- module state ----
static bool s_music_active = false;
// Set by kBtPairingStarted and cleared by the first end event, so one pairing gives at most one
// confirmation.
static bool s_pairing_started = false;
// While set, Qxgui_Popups_GetModeHoldPopup answers with the voice assistant for every kind.
static bool s_orla_on_mode_hold = false;
static uint8_t s_charger_state = 0;
// 0 means that no record is pending.
static uint32_t s_pending_record = 0;

void Qxgui_Popups_SetPendingRecordId(uint32_t record_id) { s_pending_record = record_id; }
uint32_t Qxgui_Popups_GetPendingRecordId() { return s_pending_record; }

// Claims the pending record: the first call with the matching id clears it and returns true, and a
// second call with the same id returns false. A different id leaves the pending one in place.
bool Qxgui_Popups_TakePendingRecordId(uint32_t record_id) {
    // 0 has to be ruled out, because it would equal the idle value and claim a record that does
    // not exist.
    QX_CHECK_AT(record_id != 0, kQxSource, 140);
    if (record_id != s_pending_record) {
        return false;
    }
    s_pending_record = 0;
    return true;
}

// The event's record reference belongs to the chosen popup, whose notice
// handler sees the event: it keeps it or gives it back when it refuses the
// show (op 1) or the queue refuses it (op 4). Only a row without a notice
// handler, which never sees the record, leaves it here to give back.
static void prv_show_record(const tQxPopupDescriptor* d, const tQxPopupEvent* event) {
    (void)Qxgui_PopupMgr_Show(d, kqx_msg_switchboard, 1, event);
    if (d->notice == nullptr) {
        (void)Qx_Switchboard_RecordStore_ReleaseReference(event->record_id, kqx_swb_client_popup_mgr);
    }
}

// Accepts popup ids only. The shortcut slots behind them are reached through
// Qxgui_Popups_TriggerShortcut.
const tQxPopupDescriptor* Qxgui_Popups_GetDescriptor(uint8_t popup_id) {
    return popup_id < kQxPopupCount ? s_catalogue[popup_id] : nullptr;
}

// Searches from the front, so a descriptor that also sits in a shortcut slot gives its popup id
// and not the slot number. Null or an unknown descriptor gives 0, which is also the id of the
// first row, so the result alone does not tell the two apart.
uint8_t Qxgui_Popups_GetPopupId(const tQxPopupDescriptor* descriptor) {
    if (descriptor == nullptr) {
        return 0;
    }
    for (uint8_t i = 0; i < kQxPopupCatalogueSize; ++i) {
        if (s_catalogue[i] == descriptor) {
            return i;
        }
    }
    return 0;
}

// Checks that each descriptor's state fits the manager's fixed state size, that it has a view path
// and that it has the handler its interface calls for.
void Qxgui_Popups_CheckCatalogue() {
    // Stops at the first null slot, at the latest the one of shortcut index 2. The slots behind it
    // only repeat descriptors that the id part of the table already holds.
    for (uint8_t i = 0; i < kQxPopupCatalogueSize && s_catalogue[i] != nullptr; ++i) {
        const tQxPopupDescriptor* d = s_catalogue[i];
        QX_CHECK_AT(d->state_size <= kQxPopupStateSize, kQxSource, 150);
        QX_CHECK_AT(d->view_path != nullptr, kQxSource, 151);
        QX_CHECK_AT(d->event_interface == 1 ? d->view_callback != nullptr : d->element_handler != nullptr, kQxSource,
                    152);
    }
}

// ---- default view behaviour ----

static constexpr uint32_t kEvKeypress = 4;
static constexpr uint32_t kEvActivate = 17;
static constexpr uint32_t kEvExpand = 24;
static constexpr uint32_t kEvCollapse = 25;
static constexpr uint32_t kEvEnable = 26;
static constexpr uint32_t kEvSignal = 49;
static constexpr int64_t kStateSelected = 20;
static constexpr int64_t kStateUnselected = 21;
static constexpr uint32_t kEscapeKey = 27;
static constexpr uint32_t kExtendLimitMs = 3000;

// A popup that is about to time out while touched gets three more seconds.
static void prv_extend_timeout(tQxPopupContext* context) {
    uint32_t left = Qxgui_PopupMgr_GetTimeoutRemaining(context);
    // With 1200 ms left the timeout becomes 3000 ms, while 5000 ms stays as it is, so a touch does
    // not shorten a longer wait. A remaining time of 0 is left alone too, so this does not put a
    // timeout on a popup that reports none.
    if (left >= 1 && left < kExtendLimitMs) {
        (void)Qxgui_PopupMgr_SetTimeout(context, kExtendLimitMs);
    }
}

// Sends the same event to the popup element and to the element at the start of the view, so that
// animations attached to either one run together.
static void prv_animate_both(PELUview* view, int32_t popup, uint32_t code, uint32_t option) {
    (void)animate_widget(view, popup, code, option);
    (void)animate_widget(view, static_cast<int32_t>(view->start), code, option);
}

// Works in two parts. Manager signals animate the "popup" element and set its selected state; key
// and activate events either extend the timeout or ask the manager to discard the popup. It
// returns 0 in every case, so the result does not show whether the event had an effect.
int32_t Qxgui_Popups_DefaultCallback(PELUview* view, int32_t element, tQxPopupContext* context, uint32_t code,
                                     int64_t value) {
    if (view == nullptr || context == nullptr) {
        return 0;
    }
    if (code == kEvSignal) {
        // Looked up anew for each signal. A view without this element cannot be animated in or
        // out, so the popup is logged and discarded instead of staying up half working.
        PELUelementOffset popup = find_relative_svgml_elem(view, 0, 0, PELU_FIND_FOLLOWING, 0, "popup");
        if (popup == PELUundefined) {
            ASSERT_Log(0, reinterpret_cast<uintptr_t>(&Qxgui_Popups_DefaultCallback), kQxSource, 200,
                       "Qxgui_Popups_DefaultCallback", "popup element");
            (void)Qxgui_PopupMgr_RequestDiscard(context);
            return 0;
        }
        auto e = static_cast<int32_t>(popup);
        int32_t mode = 0;
        // A mode that cannot be read or is undefined counts as 0, and with mode 0 the state
        // changes below are skipped and only the animations run.
        if (get_widget_mode(view, e, &mode) != 0 || mode == static_cast<int32_t>(PELUundefined)) {
            mode = 0;
        }
        switch (value) {
            // The shown and hidden signals come in matching pairs: shown_plain and restored pass 3
            // to the animations and 10 to the state change, while shown_animated and unloaded pass
            // 0 to the animations.
            case kqx_popup_sig_shown_plain:
                prv_animate_both(view, e, kEvExpand, 3);
                if (mode != 0) {
                    (void)set_widget_state(view, e, kStateSelected, 10);
                }
                break;
            case kqx_popup_sig_shown_animated:
                prv_animate_both(view, e, kEvExpand, 0);
                if (mode != 0) {
                    (void)set_widget_state(view, e, kStateSelected, 0);
                }
                break;
            // A first showing also sends the enable event to the popup; a repeated showing only
            // extends the timeout.
            case kqx_popup_sig_first_shown:
                (void)animate_widget(view, e, kEvEnable, 0);
                prv_extend_timeout(context);
                break;
            case kqx_popup_sig_shown_again: prv_extend_timeout(context); break;
            case kqx_popup_sig_unloaded:
                prv_animate_both(view, e, kEvCollapse, 0);
                if (mode != 0) {
                    (void)set_widget_state(view, e, kStateUnselected, 72);
                }
                break;
            case kqx_popup_sig_restored:
                prv_animate_both(view, e, kEvCollapse, 3);
                if (mode != 0) {
                    (void)set_widget_state(view, e, kStateUnselected, 10);
                }
                (void)animate_widget(view, static_cast<int32_t>(view->start), kEvEnable, 3);
                break;
            default: break;
        }
        return 0;
    }
    // A negative element is not in the document, so its id is not looked up.
    const char* id = element >= 0 ? pelu_elem_id_text(view, element) : "";
    // Returns before the dismiss test: a touch on this button keeps the popup up longer and does
    // not close it.
    if (code == kEvActivate && std::strcmp(id, "touchdown-button") == 0) {
        prv_extend_timeout(context);
        return 0;
    }
    // Escape closes the popup whichever element has the focus; an activate event closes it only
    // from one of the three buttons below.
    bool dismiss = code == kEvKeypress && value == kEscapeKey;
    if (code == kEvActivate) {
        for (const char* button : {"primary-button", "secondary-button", "dismiss-button"}) {
            dismiss |= std::strcmp(id, button) == 0;
        }
    }
    if (dismiss) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    return 0;
}

// Adapter for popups with interface 1: the manager converts the view's element and code into a
// document offset and a markup event, which then go to the same default behaviour the element
// handlers use. The owner must be the popup's context, since it is cast without a check.
int32_t Qxgui_Popups_DefaultViewCallback(PELUview* view, uint32_t element, void* owner, int64_t, uint32_t code,
                                         int64_t value, int64_t, int64_t) {
    int32_t offset = 0;
    uint32_t markup = 0;
    int32_t rc =
        Qxgui_PopupMgr_ConvertEvent(view, element, code, "Qxgui_Popups_DefaultViewCallback", 290, &offset, &markup);
    // A non-zero result means there is no converted event to act on, and it goes back to the view
    // unchanged.
    if (rc != 0) {
        return rc;
    }
    (void)Qxgui_Popups_DefaultCallback(view, offset, static_cast<tQxPopupContext*>(owner), markup, value);
    return 0;
}

static tQxVosMsgQueueHandle s_queue = 0;

static tQxGuiAppContext* s_app = nullptr;
// The id given at registration, which Qxgui_Popups_Deinit needs to unregister.
static int32_t s_alarm_client = 0;
static int32_t s_goals_client = 0;
// True only when Init found no voice hook in place, so that Deinit switches off just the hook that
// this code brought up.
static bool s_voice_hook_made = false;
// True only when Init itself started the battery library; if another user had it up already,
// Deinit leaves it running.
static bool s_battery_made = false;

// The voice-assistant callback registered for the assistant popup: the glue
// posts kqx_msg_voice_assistant to the queue given as user value.
static void prv_post_va_event(uint32_t event, const void* payload, void* user) {
    (void)Qx_Voice_Dep_PostVaEvent(event, payload, user);
}

// A switchboard subtype of the catalogue's own: the switchboard's service
// thread asks for a popup to be closed, and the catalogue closes it on the
// thread that owns the popup queue.
constexpr uint16_t kDiscardRequestSubtype = 0x7D00;

// Kept apart from s_queue and atomic because the switchboard's thread reads it while the popup
// thread sets or clears it.
static std::atomic<tQxVosMsgQueueHandle> s_discard_queue{0};

// Runs on the switchboard's thread and only posts the id; prv_route_switchboard reads it back as
// the first word of the message and does the closing.
static eQxStatus prv_post_discard(uint32_t popup_id) {
    // Loaded once into a local, so the value tested against 0 is the value used for sending even
    // if Deinit clears the queue in between.
    tQxVosMsgQueueHandle queue = s_discard_queue.load();
    if (queue == 0) {
        return kqx_error;
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_switchboard, kDiscardRequestSubtype, 0, &popup_id, sizeof(popup_id));
}

// The event sources whose clients are simulated here (hourly activity, run
// detection, the AZM nudge, audio, the payment slot and the nudge popup's
// own set-up) have nothing to register with on the desktop:
// they succeed without effect.
eQxStatus Qxgui_Popups_Init(tQxGuiAppContext* app) {
    // Start from a clean state, so a second Init after a Deinit does not inherit a pairing, a
    // mode-hold override or a pending record.
    s_music_active = false;
    s_pairing_started = false;
    s_orla_on_mode_hold = false;
    s_charger_state = 0;
    s_pending_record = 0;
    s_app = app;
    s_queue = appCommon_GetQueue(app);
    // The voice callbacks carry one pointer of user data, so the queue handle itself travels in it
    // and is not an address to read from.
    void* user = reinterpret_cast<void*>(static_cast<uintptr_t>(s_queue));
    QX_CHECK_AT(Qx_Voice_AssistantOverride_RegisterCallback(&prv_post_va_event, user), kQxSource, 160);
    // Must be read before the registration below, which may put a hook in place and make the
    // answer useless.
    s_voice_hook_made = Qx_VoiceSim_GetHook() == nullptr;
    QX_CHECK_AT(Qx_VoiceSim_RegisterAssistantCallback(&prv_post_va_event, user), kQxSource, 162);
    s_alarm_client = Qxpub_AlarmMgr_Register(s_queue);
    QX_CHECK_AT(s_alarm_client > 0, kQxSource, 164);
    QX_CHECK_AT(Qxsys_Notif_RegisterClient(s_queue, 15) == kqx_ok, kQxSource, 165);
    s_goals_client = Qxpub_Goals_Register(s_queue, 63);
    QX_CHECK_AT(s_goals_client > 0, kQxSource, 167);
    QX_CHECK_AT(Qx_gui_fwup_RegisterClient(s_queue) == kqx_ok, kQxSource, 168);
    QX_CHECK_AT(Qxsys_ExerciseDetect_RegisterClient(s_queue, 20) == kqx_ok, kQxSource, 169);
    QX_CHECK_AT(Qx_Switchboard_Router_Register(48, s_queue, 3) == kqx_ok, kQxSource, 170);
    QX_CHECK_AT(Qxgui_PopupDictation_Init(s_queue) == kqx_ok, kQxSource, 171);
    Qxgui_PopupAzmNudge_Init();
    // The battery library keeps one state per application; the system
    // application's may already be up.
    eQxStatus rc = Qxapps_Lib_BatteryInit(app);
    // kqx_not_available means the library was already up and is accepted here; s_battery_made then
    // stays false.
    QX_CHECK_AT(rc == kqx_ok || rc == kqx_not_available, kQxSource, 173);
    s_battery_made = rc == kqx_ok;
    QX_CHECK_AT(Qxapps_Lib_BatteryRegisterCallback(app, &Qxgui_Popups_OnBatteryChange, nullptr, 3, true) == kqx_ok,
                kQxSource, 175);
    // Success is 1 for this call, not kqx_ok as for the other registrations.
    QX_CHECK_AT(Qx_Pay_Register_Queue(s_queue) == 1, kQxSource, 177);
    // Published before the hook is installed, so that a discard request arriving at once finds a
    // queue.
    s_discard_queue.store(s_queue);
    Qx_Switchboard_SetPopupDiscardHook(&prv_post_discard);
    return kqx_ok;
}

// Takes down what Init set up. s_queue and the client ids are cleared only at the end, because the
// unregister calls before that still need them.
eQxStatus Qxgui_Popups_Deinit(tQxGuiAppContext* app) {
    // Discard requests are cut off first: the hook goes, then the queue is cleared, so a call
    // already under way on the other thread that has yet to load the queue gets kqx_error.
    Qx_Switchboard_SetPopupDiscardHook(nullptr);
    s_discard_queue.store(0);
    QX_CHECK_AT(Qx_Pay_Unregister_Queue(s_queue) == kqx_ok, kQxSource, 181);
    Qx_Voice_AssistantOverride_UnregisterCallback();
    if (s_voice_hook_made) {
        QX_CHECK_AT(Qx_VoiceSim_EnableHook(0) == kqx_ok, kQxSource, 182);
        s_voice_hook_made = false;
    }
    QX_CHECK_AT(Qxpub_AlarmMgr_Unregister(s_alarm_client) == kqx_ok, kQxSource, 185);
    QX_CHECK_AT(Qxsys_Notif_UnregisterClient(s_queue) == kqx_ok, kQxSource, 186);
    QX_CHECK_AT(Qxpub_Goals_Unregister(s_goals_client) == kqx_ok, kQxSource, 187);
    QX_CHECK_AT(Qx_gui_fwup_UnregisterClient(s_queue) == kqx_ok, kQxSource, 188);
    QX_CHECK_AT(Qxsys_ExerciseDetect_UnregisterClient(s_queue) == kqx_ok, kQxSource, 189);
    QX_CHECK_AT(Qx_Switchboard_Router_Unregister(48) == kqx_ok, kQxSource, 190);
    Qxgui_PopupDictation_Deinit();
    Qxgui_PopupAzmNudge_Deinit();
    // Uses the same application, function and null user value as the registration.
    QX_CHECK_AT(Qxapps_Lib_BatteryUnregisterCallback(app, &Qxgui_Popups_OnBatteryChange, nullptr) == kqx_ok, kQxSource,
                192);
    if (s_battery_made) {
        QX_CHECK_AT(Qxapps_Lib_BatteryUninit(app) == kqx_ok, kQxSource, 195);
        s_battery_made = false;
    }
    s_alarm_client = 0;
    s_goals_client = 0;
    s_queue = 0;
    s_app = nullptr;
    return kqx_ok;
}

// Passes the charger state on first, which may bring up a popup of its own, and then refreshes the
// always-on clock with the battery level and charger state. The refresh happens only while the
// clock popup is queued and the aod_app_available setting reads as 0; if the setting cannot be
// read, it is skipped.
void Qxgui_Popups_OnBatteryChange(uint8_t, uint32_t charger_state, void*) {
    (void)Qxgui_Popups_SetChargerState(static_cast<uint8_t>(charger_state), 0);
    if (!Qxgui_Popups_IsQueued(kqx_popup_aod_clock)) {
        return;
    }
    uint32_t aod_app = 0;
    if (QxSystemSettings_Get(kqx_system_setting_aod_app_available, &aod_app, sizeof(aod_app)) != kqx_ok ||
        aod_app != 0) {
        return;
    }
    uint32_t record[2] = {Qxpub_Battery_GetLevel(), charger_state};
    (void)Qxgui_PopupMgr_Show(prv_d(kqx_popup_aod_clock), kqx_msg_charger, 0, record);
}

// Decides where the two Bluetooth output events go: to the music popup while set, otherwise to a
// confirmation or to nobody.
void Qxgui_Popups_SetMusicActive(bool on) { s_music_active = on; }
eQxStatus Qxgui_Popups_SetOrlaOnModeHold(bool on) {
    s_orla_on_mode_hold = on;
    return kqx_ok;
}

// An unknown id gives false rather than an error, so callers can test any number.
bool Qxgui_Popups_IsQueued(uint8_t popup_id) {
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    return d != nullptr && (Qxgui_PopupMgr_GetFlagsByDescriptor(d) & kqx_popup_st_queued) != 0;
}

bool Qxgui_Popups_IsOnScreen(uint8_t popup_id) {
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    return d != nullptr && (Qxgui_PopupMgr_GetFlagsByDescriptor(d) & kqx_popup_st_displayed) != 0;
}

// An id outside the catalogue is logged and gives kqx_error; otherwise the answer is the popup
// manager's own.
eQxStatus Qxgui_Popups_Discard(uint8_t popup_id) {
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    if (d == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't get the popup descriptor");
        return kqx_error;
    }
    return Qxgui_PopupMgr_DiscardByDescriptor(d);
}

// Common path of the four request functions, which differ in the subtype: 1 shows, 2 updates, 3
// notifies and 4 notifies a queued popup. The request is sent as a record, and the popup's side
// answers by writing into its result field.
static eQxStatus prv_request(tQxPopupContext* caller, uint8_t popup_id, uint16_t subtype, uint8_t value,
                             uint8_t priority, const void* data) {
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    if (d == nullptr) {
        return kqx_invalid_param;
    }
    tQxPopupShowRecord record{};
    // A request without a calling popup carries 0 as its caller.
    record.caller_id = caller == nullptr ? 0 : Qxgui_Popups_GetPopupId(Qxgui_PopupMgr_GetDescriptor(caller));
    // 255 stands for "use the popup's own priority"; any other value replaces it for this request.
    record.priority = priority == 255 ? d->priority : priority;
    record.value = value;
    record.data = data;
    // Set beforehand, so that 3 is what the caller gets when nobody writes an answer.
    record.result = 3;
    (void)Qxgui_PopupMgr_Show(d, 21, subtype, &record);
    // Read straight after the show call returns. The record lives on this stack frame, so a
    // handler must write its answer during the call and may not keep the record's address.
    return static_cast<eQxStatus>(record.result);
}

eQxStatus Qxgui_Popups_Show(tQxPopupContext* caller, uint8_t popup_id, uint8_t value, uint8_t priority,
                            const void* data) {
    return prv_request(caller, popup_id, 1, value, priority, data);
}

// Refuses a popup that is not queued, so an update cannot bring one up. Qxgui_Popups_Notify makes
// no such test.
eQxStatus Qxgui_Popups_Update(tQxPopupContext* caller, uint8_t popup_id, const void* data) {
    if (!Qxgui_Popups_IsQueued(popup_id)) {
        return kqx_invalid_param;
    }
    return prv_request(caller, popup_id, 2, 0, 255, data);
}

eQxStatus Qxgui_Popups_Notify(tQxPopupContext* caller, uint8_t popup_id, const void* data) {
    return prv_request(caller, popup_id, 3, 0, 255, data);
}

// Delivers the data to a queued popup and then tells whether the way between caller and target is
// clear: kqx_ok only if every popup queued between them is deferred. The data has already been
// delivered when the second kqx_not_available is returned, whereas the first, for a target outside
// the queue, means nothing was sent.
eQxStatus Qxgui_Popups_NotifyQueued(tQxPopupContext* caller, uint8_t popup_id, const void* data) {
    const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(popup_id);
    if (d == nullptr || caller == nullptr) {
        return kqx_invalid_param;
    }
    uint8_t target = Qxgui_PopupMgr_GetQueueIndex(d);
    if (target == 255) {
        return kqx_not_available;
    }
    eQxStatus rc = prv_request(caller, popup_id, 4, 0, 255, data);
    if (rc != kqx_ok) {
        return rc;
    }
    uint8_t from = Qxgui_PopupMgr_GetQueueIndex(Qxgui_PopupMgr_GetDescriptor(caller));
    // A caller outside the queue has no position to measure from, so the test of the popups in
    // between is left out.
    if (from != 255) {
        uint8_t lo = from < target ? from : target;
        uint8_t hi = from < target ? target : from;
        // Looks only at the entries strictly between the two, whichever comes first. With the
        // caller at 1 and the target at 4 it tests 2 and 3; for neighbours such as 2 and 3 there
        // is nothing to test.
        for (uint8_t i = static_cast<uint8_t>(lo + 1); i < hi; ++i) {
            if ((Qxgui_PopupMgr_GetQueueWord(i) & kqx_popup_st_deferred) == 0) {
                return kqx_not_available;
            }
        }
    }
    return kqx_ok;
}

bool Qxgui_Popups_IsImplicitPaymentOnScreen() {
    // An empty queue answers true as well, so true alone does not prove that the payment popup is
    // up.
    if (!Qxgui_PopupMgr_HasQueuedPopups()) {
        return true;
    }
    return Qxgui_Popups_IsOnScreen(kqx_popup_implicit_payment);
}

// ---- routing ----

static bool prv_live(uint8_t id) { return Qxgui_Popups_IsQueued(id); }

static void prv_show(uint8_t id, uint32_t type, uint16_t subtype, const void* payload) {
    (void)Qxgui_PopupMgr_Show(prv_d(id), type, subtype, payload);
}

static void prv_show_if_live(uint8_t id, uint32_t type, uint16_t subtype, const void* payload) {
    if (prv_live(id)) {
        prv_show(id, type, subtype, payload);
    }
}

// The index counts 32-bit words. A null payload reads as 0, but the length is not known here, so
// the caller must be sure that the message has that many words.
static uint32_t prv_u32(const void* payload, size_t index) {
    if (payload == nullptr) {
        return 0;
    }
    return static_cast<const uint32_t*>(payload)[index];
}

// What a routed message is shown to: its class, subtype and payload, and
// whether it was taken.
struct tQxRouted {
    uint32_t type;
    uint16_t subtype;
    const void* payload;
    // Show may bring a popup up, while IfLive only passes the message to one that is already
    // queued and otherwise drops it.
    void Show(uint8_t id) const { prv_show(id, type, subtype, payload); }
    void IfLive(uint8_t id) const { prv_show_if_live(id, type, subtype, payload); }
};

constexpr eQxStatus kHandled = kqx_msg_handled;
constexpr eQxStatus kNotHandled = kqx_msg_not_handled;

// Message classes without a member of eQxMsgType: nothing in this system sends them.
constexpr uint32_t kRtmMsgType = 48;
constexpr uint32_t kBatSignalMsgType = 116;

// kqx_msg_bt subtypes (those of the simulated devices by their own names).
constexpr uint16_t kBtPairingStarted = 0;
constexpr uint16_t kBtPairingRequest = 1;
constexpr uint16_t kBtPairingEnded = 2;  // and the next: the end of a pairing that started
constexpr uint16_t kBtOutputNotice =
    6;  // like QX_BT_EVENT_OUTPUT_ACTIVE the music popup's while it shows, else a confirmation
constexpr uint16_t kBtVolume = 27;
constexpr uint16_t kBtClassicPairing = 28;
// The classic scan's events and the music controls' events the music popup shows.
constexpr uint16_t kBtMusicSubtypes[] = {
    QX_BT_EVENT_SCAN_STARTED, QX_BT_EVENT_DEVICE_FOUND, QX_BT_EVENT_SCAN_COMPLETE, 17, 18, 19, 20};
// kqx_msg_hrm: the sensor asks to be calibrated.
constexpr uint16_t kHrmCalibrate = 132;
// kqx_msg_music subtypes.
constexpr uint16_t kMusicVolume = 2048;
constexpr uint16_t kMusicConfirm = 64;
// kqx_msg_payment subtypes, by what the payment popups do with them.
constexpr uint16_t kPayStart = 0;  // payload kind (second word): 1 PIN pad, 2 implicit payment
constexpr uint16_t kPayConfirm = 1;
constexpr uint16_t kPayUpdate = 4;
constexpr uint16_t kPayPinPad = 5;
constexpr uint16_t kPayModeHold = 10;
constexpr uint16_t kPayShow = 11;
constexpr uint16_t kPayTransitCharge = QX_PAY_MSG_TRANSIT_CHARGE;  // and the next: confirm, then the payment
constexpr uint16_t kPayAllPopupsSubtypes[] = {2, 6, QX_PAY_MSG_LOCKED_BY_PIN, QX_PAY_MSG_RESULT, 15, 16};
constexpr uint32_t kPayStartPinPad = 1;
constexpr uint32_t kPayStartImplicit = 2;
constexpr uint32_t kPayNoKind = 255;
// kqx_msg_window payload codes.
constexpr uint32_t kWindowAodEnter = 20;
constexpr uint32_t kWindowAodExit = 21;
constexpr uint32_t kWindowAssistantsAway = 22;
// kqx_msg_switchboard subtypes.
constexpr uint16_t kSwbPopupEvent = 1;
constexpr uint16_t kSwbRecordChange = 2;
// kqx_msg_voice_assistant and kqx_msg_hv_service: 1 starts a session, the
// others the popup follows while it shows.
constexpr uint16_t kAssistantStart = 1;
constexpr uint16_t kVaLastFollowed = 3;

template <size_t kCount>
bool prv_one_of(uint16_t subtype, const uint16_t (&set)[kCount]) {
    for (uint16_t member : set) {
        if (member == subtype) {
            return true;
        }
    }
    return false;
}

// Tests the music popup's events first and then the single subtypes. Anything unknown goes to the
// call popup if that is queued and still counts as handled, so a new subtype that others should
// see needs its own case.
eQxStatus prv_route_bt(const tQxRouted& m) {
    if (prv_one_of(m.subtype, kBtMusicSubtypes)) {
        m.Show(kqx_popup_music);
        return kHandled;
    }
    switch (m.subtype) {
        case kBtPairingStarted:
            s_pairing_started = true;
            m.Show(kqx_popup_pairing);
            return kHandled;
        case kBtPairingRequest: m.Show(kqx_popup_pairing); return kHandled;
        case kBtPairingEnded:
        case kBtPairingEnded + 1:
            // An end without a recorded start is left to others. After the events 0 and 2 the
            // confirmation shows once, and a following 3 is not handled; a pairing request (1)
            // alone does not count as a start.
            if (!s_pairing_started) {
                return kNotHandled;
            }
            s_pairing_started = false;
            m.Show(kqx_popup_confirm);
            return kHandled;
        case QX_BT_EVENT_OUTPUT_ACTIVE:
        case kBtOutputNotice:
            // While music is active both events go to the music popup. Otherwise only
            // kBtOutputNotice has a use, as a confirmation, and QX_BT_EVENT_OUTPUT_ACTIVE is
            // reported as not handled.
            if (s_music_active) {
                m.Show(kqx_popup_music);
                return kHandled;
            }
            if (m.subtype == kBtOutputNotice) {
                m.Show(kqx_popup_confirm);
                return kHandled;
            }
            return kNotHandled;
        case kBtVolume: m.IfLive(kqx_popup_volume_control); return kHandled;
        case kBtClassicPairing: m.Show(kqx_popup_bt_classic_pairing); return kHandled;
        default: m.IfLive(kqx_popup_call); return kHandled;
    }
}

// Volume and confirmation events are taken out first, so they are handled even while the
// corner-key popup is queued; that popup holds back only the remaining music events.
eQxStatus prv_route_music(const tQxRouted& m) {
    if (m.subtype == kMusicVolume) {
        m.IfLive(kqx_popup_volume_control);
        return kHandled;
    }
    if (m.subtype == kMusicConfirm) {
        m.Show(kqx_popup_confirm);
        return kHandled;
    }
    if (prv_live(kqx_popup_corner_keys)) {
        return kNotHandled;
    }
    m.Show(kqx_popup_music);
    return kHandled;
}

// An expiry may bring up the expired popup, and the voice assistant popup hears of it only if
// queued. A mere change of alarms brings up nothing and only updates those already there.
eQxStatus prv_route_alarm(const tQxRouted& m) {
    if (m.subtype == kqx_alarm_event_expired || m.subtype == kqx_alarm_event_timer_expired) {
        m.Show(kqx_popup_expired);
        m.IfLive(kqx_popup_voice_assistant);
        return kHandled;
    }
    if (m.subtype == kqx_alarm_event_changed) {
        m.IfLive(kqx_popup_voice_assistant);
        m.IfLive(kqx_popup_expired);
        return kHandled;
    }
    return kNotHandled;
}

// Reports every payment message as handled, including those that lead to no popup, so no other
// receiver should count on getting them.
eQxStatus prv_route_payment(const tQxRouted& m) {
    if (prv_one_of(m.subtype, kPayAllPopupsSubtypes)) {
        for (uint8_t id : {kqx_popup_payment, kqx_popup_blocked, kqx_popup_implicit_payment, kqx_popup_pin_pad}) {
            m.IfLive(id);
        }
        return kHandled;
    }
    switch (m.subtype) {
        case kPayStart:
            // A start message is swallowed while the payment popup is queued. Otherwise the second
            // payload word decides: 1 gives the PIN pad, 2 the implicit payment, and any other
            // value, or a null payload read as 0, shows nothing.
            if (!prv_live(kqx_popup_payment)) {
                const uint32_t kind = prv_u32(m.payload, 1);
                if (kind == kPayStartImplicit) {
                    m.Show(kqx_popup_implicit_payment);
                } else if (kind == kPayStartPinPad) {
                    m.Show(kqx_popup_pin_pad);
                }
            }
            return kHandled;
        case kPayConfirm:
            // The confirmation needs the payload, but a queued payment popup is told even when
            // there is none.
            if (m.payload != nullptr) {
                m.Show(kqx_popup_confirm);
            }
            m.IfLive(kqx_popup_payment);
            return kHandled;
        case kPayUpdate:
            if (m.payload != nullptr) {
                m.IfLive(kqx_popup_payment);
            }
            return kHandled;
        case kPayPinPad: m.Show(kqx_popup_pin_pad); return kHandled;
        case kPayModeHold: m.Show(kqx_popup_mode_hold_select); return kHandled;
        case kPayShow: m.Show(kqx_popup_payment); return kHandled;
        case kPayTransitCharge:
        case kPayTransitCharge + 1:
            m.Show(kqx_popup_confirm);
            // The confirmation shows in any case; the payment popup follows only if there is a
            // payload whose second word is not 255.
            if (m.payload != nullptr && prv_u32(m.payload, 1) != kPayNoKind) {
                m.IfLive(kqx_popup_payment);
            }
            return kHandled;
        default: return kHandled;
    }
}

eQxStatus prv_route_window(const tQxRouted& m) {
    // A missing payload reads as code 0, which matches no case and is reported as not handled.
    switch (prv_u32(m.payload, 0)) {
        case kWindowAodEnter: m.Show(kqx_popup_aod_clock); return kHandled;
        case kWindowAodExit: m.IfLive(kqx_popup_aod_clock); return kHandled;
        case kWindowAssistantsAway:
            m.IfLive(kqx_popup_halvon_assistant);
            m.IfLive(kqx_popup_voice_assistant);
            return kHandled;
        default: return kNotHandled;
    }
}

eQxStatus prv_route_switchboard(const tQxRouted& m) {
    if (m.subtype == kSwbPopupEvent && m.payload != nullptr) {
        const auto* event = static_cast<const tQxPopupEvent*>(m.payload);
        const tQxPopupDescriptor* d = Qxgui_PopupsSwitchboard_GetPopupForEvent(event);
        // An event for which no popup is chosen shows nothing and is still reported as handled.
        if (d != nullptr) {
            prv_show_record(d, event);
        }
    } else if (m.subtype == kSwbRecordChange) {
        Qxgui_PopupsSwitchboard_BroadcastRecordChange(m.subtype, m.payload, true);
    } else if (m.subtype == kDiscardRequestSubtype && m.payload != nullptr) {
        const uint32_t popup_id = prv_u32(m.payload, 0);
        // The range is tested on the full 32-bit number before it is narrowed: 260 would otherwise
        // become 4 and close the wrong popup. The queue test keeps a request for a popup that is
        // already gone from being logged as an error.
        if (popup_id < kQxPopupCount && prv_live(static_cast<uint8_t>(popup_id)) &&
            Qxgui_Popups_Discard(static_cast<uint8_t>(popup_id)) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Can't close the notification center popup");
        }
    }
    return kHandled;
}

// A session starts with kAssistantStart; the popup follows the subtypes from
// 0 up to last while it shows.
eQxStatus prv_route_assistant(const tQxRouted& m, uint8_t popup, uint16_t last) {
    // Has to come before the range test, since 1 lies within 0 to last. For the voice assistant,
    // with last at 3, subtype 1 shows the popup, 0, 2 and 3 reach it only while it is queued, and
    // 4 is not handled.
    if (m.subtype == kAssistantStart) {
        m.Show(popup);
        return kHandled;
    }
    if (m.subtype <= last) {
        m.IfLive(popup);
        return kHandled;
    }
    return kNotHandled;
}

// Entry point for a system message: the class picks the route and the result tells the caller
// whether the message was taken. The payload is passed on as it came, so its layout must be the
// one the popup expects for that class and subtype.
eQxStatus Qxgui_Popups_RouteSystemMessage(uint32_t type, uint16_t subtype, const void* payload) {
    const tQxRouted m = {type, subtype, payload};
    switch (type) {
        case kqx_msg_bt: return prv_route_bt(m);
        case kqx_msg_hrm:
            if (subtype == kHrmCalibrate) {
                // Taken even when the calibration popup is not queued; the message then has no
                // effect.
                m.IfLive(kqx_popup_calibrate);
                return kHandled;
            }
            return kNotHandled;
        // Goal messages go to the celebrate popup, although the catalogue also has one of its own
        // for goals.
        case kqx_msg_goals: m.Show(kqx_popup_celebrate); return kHandled;
        case kqx_msg_music: return prv_route_music(m);
        case kqx_msg_alarm: return prv_route_alarm(m);
        case kqx_msg_payment: return prv_route_payment(m);
        case kRtmMsgType: m.Show(kqx_popup_rtm); return kHandled;
        case kqx_msg_settings:
            // Every popup that shows a setting hears of it; others may too.
            for (uint8_t id : {kqx_popup_voice_assistant, kqx_popup_halvon_assistant, kqx_popup_voice_service_setup,
                               kqx_popup_aod_clock, kqx_popup_notif_center}) {
                m.IfLive(id);
            }
            return kNotHandled;
        case kqx_msg_fwup: m.Show(kqx_popup_fwup); return kHandled;
        case kqx_msg_exercise_detect:
            if (subtype == kqx_exercise_detect_stop || subtype == kqx_exercise_detect_run) {
                m.Show(kqx_popup_run_detect);
                return kHandled;
            }
            return kNotHandled;
        case kqx_msg_window: return prv_route_window(m);
        case kqx_msg_switchboard: return prv_route_switchboard(m);
        case kqx_msg_dictation: m.Show(kqx_popup_dictation); return kHandled;
        case kqx_msg_voice_assistant: return prv_route_assistant(m, kqx_popup_voice_assistant, kVaLastFollowed);
        case kqx_msg_azm_nudge: m.Show(kqx_popup_azm_nudge); return kHandled;
        case kBatSignalMsgType: m.Show(kqx_popup_bat_signal); return kHandled;
        case kqx_msg_hv_service: return prv_route_assistant(m, kqx_popup_halvon_assistant, kqx_hv_event_tts_finished);
        // Reaches only those of the four that are queued, so an interruption does not open a
        // popup.
        case kqx_msg_popup_interrupt:
            for (uint8_t id : {kqx_popup_dictation, kqx_popup_halvon_assistant, kqx_popup_halvon_assistant_error,
                               kqx_popup_voice_assistant}) {
                m.IfLive(id);
            }
            return kHandled;
        default: return kNotHandled;
    }
}

// ---- shortcuts ----

// The long-press shortcut setting: kind, application, parameter.
struct tQxLongPressShortcut {
    uint32_t kind;
    // Used by kind 12 alone, to name the application to open.
    uint8_t uuid[16];
    // Used by kind 6 alone, where 0 means no parameter.
    uint32_t parameter;
};
// The setting is read as raw bytes into this struct, so 4 + 16 + 4 must add up without padding;
// another field here would no longer fit the stored setting.
static_assert(sizeof(tQxLongPressShortcut) == 24, "the shortcut setting is 24 bytes");

static constexpr uint32_t kTimerAppId = 0x13ED;
static constexpr char kAssistantAppUuid[] = "9646a9da-fdef-47ba-81a2-a1f6f82c101c";

// For settings that must exist: a failed read trips the check instead of leaving the caller with
// its initial value. The size has to be that of the stored setting.
static void prv_read_setting(uint32_t id, void* out, uint32_t size) {
    QX_CHECK_AT(QxSystemSettings_Get(id, out, size) == kqx_ok, kQxSource, 600);
}

// The assistant the mode-button hold opens when the setting names none.
static const tQxPopupDescriptor* prv_assistant_popup() {
    // Active 1 or 2 names an assistant directly. With 0 the two status settings decide between
    // setup and the selection popup, and any other value ends at the selection popup.
    uint32_t active = 0;
    prv_read_setting(kqx_system_setting_active_voice_asst, &active, sizeof(active));
    if (active == 1) {
        return prv_d(kqx_popup_voice_assistant);
    }
    if (active == 2) {
        return prv_d(kqx_popup_halvon_assistant);
    }
    if (active == 0) {
        uint32_t va[2] = {};
        uint32_t halvon[2] = {};
        prv_read_setting(kqx_system_setting_va_status, va, sizeof(va));
        prv_read_setting(kqx_system_setting_halvon_asst_status, halvon, sizeof(halvon));
        // Offers the setup when both second words are 0 and at least one first word is not.
        // Statuses {1, 0} and {0, 0} give the setup popup; {1, 5} and {0, 0}, or zeros throughout,
        // give the selection popup.
        if (va[1] == 0 && halvon[1] == 0 && (va[0] != 0 || halvon[0] != 0)) {
            return prv_d(kqx_popup_voice_service_setup);
        }
    }
    return prv_d(kqx_popup_mode_hold_select);
}

// Turns a shortcut kind into a popup; null means that the kind has none, as with 2.
const tQxPopupDescriptor* Qxgui_Popups_GetModeHoldPopup(uint32_t kind) {
    // Comes before the switch, so the override also covers kinds that would otherwise give null.
    if (s_orla_on_mode_hold) {
        return prv_d(kqx_popup_voice_assistant);
    }
    switch (kind) {
        case 0: return prv_d(kqx_popup_mode_hold_select);
        case 1: return prv_d(kqx_popup_music);
        case 3: return prv_assistant_popup();
        case 4: return prv_d(kqx_popup_payment);
        case 5: return prv_d(kqx_popup_notif_center);
        default: return nullptr;
    }
}

// Writes the launch to the log and starts nothing, so kqx_ok does not mean that an application is
// running. Null parameters are replaced by "NULL", because formatting a null string with %s is
// undefined.
eQxStatus Qxgui_Popups_LaunchApp(const uint8_t* uuid, const char* first, const char* second) {
    char text[QX_UUID_STRING_SIZE] = {};
    Qx_Uuid_ToString(uuid, text);
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s:%d: Fake launching app uuid %s with params: '%s' '%s' ",
                "Qxgui_Popups_LaunchApp", __LINE__, text, first != nullptr ? first : "NULL",
                second != nullptr ? second : "NULL");
    return kqx_ok;
}

static void prv_launch_builtin(uint32_t app_id, const char* first) {
    // Zeroed first because the result of the conversion is ignored; an id that cannot be converted
    // must not leave stack bytes in the UUID.
    uint8_t uuid[16] = {};
    (void)Qxutil_AppInfo_AppIdToUuid(app_id, uuid);
    (void)Qxgui_Popups_LaunchApp(uuid, first, "3");
}

// Recognises applications that have a popup of their own by converting each listed id to its UUID
// and comparing all 16 bytes. 0x1418 gives kind 4, which leads to the payment popup; 0x1412 and
// 0x1404 give kind 3, the assistants. Null or any other UUID gives 0.
uint32_t Qxgui_Popups_GetShortcutKindOfApp(const uint8_t* uuid) {
    static constexpr struct {
        uint32_t app_id;
        uint32_t kind;
    } kApps[] = {{0x1418, 4}, {0x1412, 3}, {0x1404, 3}};
    for (const auto& row : kApps) {
        uint8_t builtin[16] = {};
        (void)Qxutil_AppInfo_AppIdToUuid(row.app_id, builtin);
        if (uuid != nullptr && std::memcmp(uuid, builtin, sizeof(builtin)) == 0) {
            return row.kind;
        }
    }
    return 0;
}

// Carries out the configured long press. It returns the popup to show, or null when it has
// launched an application, signalled the main thread or found nothing to do, so null is not a
// failure.
static const tQxPopupDescriptor* prv_mode_hold() {
    uint32_t enabled = 0;
    prv_read_setting(kqx_system_setting_long_press, &enabled, sizeof(enabled));
    // Any value but 1 switches the long press off, before the shortcut setting is read at all.
    if (enabled != 1) {
        return nullptr;
    }
    tQxLongPressShortcut shortcut{};
    prv_read_setting(kqx_system_setting_long_press_shortcut, &shortcut, sizeof(shortcut));
    switch (shortcut.kind) {
        case 2:
            (void)glueSignalMainThread(static_cast<PELUglueContext*>(Qxgui_PopupMgr_GetGlueContext()), 105);
            return nullptr;
        case 0:
        case 1:
        case 3:
        case 4:
        // Only the kinds that come through here, and kind 12 for a recognised application, are
        // subject to the mode-hold override; kind 7, for instance, launches the timer either way.
        case 5: return Qxgui_Popups_GetModeHoldPopup(shortcut.kind);
        case 7:
        case 9: {
            const char* mode = shortcut.kind == 7 ? "sw" : "cd";
            Qx_DebugLog(kQxDebugLogLevel_Always, "%s:%d: Launching Timer app with params: '%s'", "LaunchTimerApp",
                        __LINE__, mode);
            prv_launch_builtin(kTimerAppId, mode);
            return nullptr;
        }
        case 6:
        case 8:
        case 10:
        case 13: {
            // Indexed by kind minus 6: kind 6 gives 0x13F2, 8 gives 0x13FC, 10 gives 0x13F8 and 13
            // gives 0x1416. The zeros stand for 7, 9, 11 and 12, which have cases of their own and
            // do not reach this table.
            static constexpr uint32_t kIds[] = {0x13F2, 0, 0x13FC, 0, 0x13F8, 0, 0, 0x1416};
            // Large enough for any 32-bit number: 4294967295 takes ten digits and the terminator.
            char parameter[12] = {};
            const char* first = nullptr;
            if (shortcut.kind == 6 && shortcut.parameter != 0) {
                std::snprintf(parameter, sizeof(parameter), "%u", shortcut.parameter);
                first = parameter;
            }
            prv_launch_builtin(kIds[shortcut.kind - 6], first);
            return nullptr;
        }
        case 11: {
            uint8_t uuid[16] = {};
            (void)Qx_Uuid_FromString(kAssistantAppUuid, uuid);
            (void)Qxgui_Popups_LaunchApp(uuid, nullptr, "3");
            return nullptr;
        }
        case 12: {
            uint32_t kind = Qxgui_Popups_GetShortcutKindOfApp(shortcut.uuid);
            // 0 must not go on to Qxgui_Popups_GetModeHoldPopup, where it would open the selection
            // popup; here it means an ordinary application, launched below if the setting holds a
            // UUID.
            if (kind != 0) {
                return Qxgui_Popups_GetModeHoldPopup(kind);
            }
            if (Qx_Uuid_IsSet(shortcut.uuid)) {
                (void)Qxgui_Popups_LaunchApp(shortcut.uuid, nullptr, "3");
            }
            return nullptr;
        }
        default: return nullptr;
    }
}

const tQxPopupDescriptor* Qxgui_Popups_TriggerShortcut(uint8_t index) {
    if (index >= kQxPopupShortcutCount) {
        return nullptr;
    }
    // Index 2 holds null in the catalogue and is worked out from the settings each time, so a
    // changed setting takes effect on the next press.
    if (index != 2) {
        return s_catalogue[kQxPopupShortcutBase + index];
    }
    return prv_mode_hold();
}

// ---- charger ----

eQxStatus Qxgui_Popups_SetChargerState(uint8_t state, uint8_t force) {
    if (state > 3) {
        return kqx_invalid_param;
    }
    bool connected = state == 1 || state == 2;
    bool low = state == 3;
    // All four differences are worked out before the first setter runs, because afterwards the
    // manager would hold the new values and nothing would seem changed.
    bool conn_changed = connected != Qxgui_PopupMgr_IsChargerConnected();
    bool low_changed = low != Qxgui_PopupMgr_IsChargerVoltageLow();
    // The battery's temperature matters whenever a charger is on, charging
    // (2) as much as merely connected (1).
    uint32_t fault = 0;
    // The fault is asked for only while connected. When it is not asked for or cannot be read it
    // counts as 0, which also clears a hot (1) or cold (12) mark left from before.
    if (connected && Qxpub_Charger_GetTemperatureFault(&fault) != kqx_ok) {
        fault = 0;
    }
    bool hot_changed = (fault == 1) != Qxgui_PopupMgr_IsBatteryHot();
    bool cold_changed = (fault == 12) != Qxgui_PopupMgr_IsBatteryCold();
    if (conn_changed) {
        (void)Qxgui_PopupMgr_SetChargerConnected(connected);
    }
    if (low_changed) {
        (void)Qxgui_PopupMgr_SetChargerVoltageLow(low);
    }
    if (hot_changed) {
        (void)Qxgui_PopupMgr_SetBatteryHot(fault == 1);
    }
    if (cold_changed) {
        (void)Qxgui_PopupMgr_SetBatteryCold(fault == 12);
    }
    // With state 0 the marks have been cleared above, but no popup follows. If a charger is on and
    // the fault goes from 0 to 12, the cold mark is set, kind 6 is logged and the temperature
    // popup gets 12; when it goes back to 0, the popup gets 0.
    if (state != 0 && (hot_changed || cold_changed)) {
        // Every change of the fault is passed on; the popup shows hot and cold only.
        static uint32_t s_fault = 0;
        s_fault = fault;
        // When both marks change at once, as in going from hot to cold, the event is logged as 5.
        uint8_t kind = hot_changed ? 5 : 6;
        (void)Qxgui_PopupsDevice_EventLog(16, kind, nullptr, 0);
        s_charger_state = state;
        (void)Qxgui_Popups_Show(nullptr, kqx_popup_battery_temperature, 0, 255, &s_fault);
        return kqx_ok;
    }
    s_charger_state = state;
    if (state == 0) {
        // The simulated music transfer always reports itself paused, so a
        // disconnection shows nothing.
        return kqx_ok;
    }
    // Going from 1 to 2 keeps the charger connected, so nothing shows unless the caller forces it.
    if (!conn_changed && !low_changed && force == 0) {
        return kqx_ok;
    }
    // Static for the same reason as the fault value: the popup receives its address.
    static uint8_t s_changed = 1;
    if (state == 3) {
        (void)Qxgui_PopupsDevice_EventLog(16, 7, nullptr, 0);
    }
    // The data is there only when the connection has just changed.
    (void)Qxgui_Popups_Show(nullptr, state == 3 ? kqx_popup_charger_fault : kqx_popup_battery, 0, 255,
                            conn_changed ? &s_changed : nullptr);
    return kqx_ok;
}

// ---- debug request senders ----

static constexpr uint32_t kSystemAppId = 116;
static constexpr uint16_t kDebugSubtype = 40;

// The debug command channel stands beside the launcher; start-up installs it.
static tQxPopupDebugSendFn s_send = nullptr;
static tQxPopupDebugResultFn s_result = nullptr;

// Either function may be null: without a sender the requests below fail with kqx_error, and
// without a result function the debug handler's reply goes nowhere.
void Qxgui_Popups_SetDebugChannel(tQxPopupDebugSendFn send, tQxPopupDebugResultFn result) {
    s_send = send;
    s_result = result;
}

// Sends one debug request to the popup manager. Every failure of the channel becomes kqx_error.
// With a reply wanted, the result is the status the manager put into it; without one, kqx_ok only
// says that the request was sent.
static eQxStatus prv_send_request(uint32_t op, uint8_t index, bool want_reply) {
    if (s_send == nullptr) {
        return kqx_error;
    }
    tQxPopupMgrDebugRequest request{};
    request.op = op;
    request.index = index;
    tQxPopupMgrDebugReply reply{};
    eQxStatus rc = s_send(kSystemAppId, kqx_msg_qa_command, kDebugSubtype, &request, sizeof(request),
                          want_reply ? &reply : nullptr, want_reply ? sizeof(reply) : 0);
    if (rc != kqx_ok) {
        return kqx_error;
    }
    return want_reply ? static_cast<eQxStatus>(reply.status) : kqx_ok;
}

// For shortcut requests the index is a shortcut slot, here 3 for the voice assistant, and not a
// popup id.
eQxStatus Qxgui_Popups_RequestVoiceAssistantShortcut() { return prv_send_request(kqx_popupmgr_req_shortcut, 3, true); }
eQxStatus Qxgui_Popups_RequestHalvonAssistantShortcut() { return prv_send_request(kqx_popupmgr_req_shortcut, 4, true); }
eQxStatus Qxgui_Popups_RequestVoiceServiceSetupShortcut() {
    return prv_send_request(kqx_popupmgr_req_shortcut, 5, true);
}
// For hide requests the index is a popup id. The error popup is asked to go first and its result
// is dropped; the caller learns only whether the request for the assistant itself was sent.
eQxStatus Qxgui_Popups_RequestHideHalvonAssistant() {
    (void)prv_send_request(kqx_popupmgr_req_hide, kqx_popup_halvon_assistant_error, false);
    return prv_send_request(kqx_popupmgr_req_hide, kqx_popup_halvon_assistant, false);
}

// The switcher's side of the debug channel; it sits with the senders, beside the channel.
eQxStatus Qxgui_PopupMgr_HandleDebugCommand(const void* body, size_t size, tQxGuiAppContext* app, PELUview* base_view) {
    tQxPopupMgrDebugReply reply{};
    eQxStatus rc = kqx_ok;
    // The size must match exactly, so a shorter body is not read past its end and a longer one is
    // not taken for a request.
    if (body == nullptr || size != sizeof(tQxPopupMgrDebugRequest)) {
        reply.status = kqx_invalid_param;
        rc = kqx_invalid_param;
    } else {
        tQxPopupMgrDebugRequest request{};
        // Copied into a local because the body comes as untyped bytes, with no promise that they
        // are aligned for the struct.
        std::memcpy(&request, body, sizeof(request));
        Qxgui_PopupMgr_DebugExecute(&request, app, base_view, &reply);
    }
    // Sent for a refused request as well, so the sender gets a status in either case.
    if (s_result != nullptr) {
        (void)s_result(&reply, sizeof(reply));
    }
    // Tells only whether the request was well formed; the outcome of the command itself is in the
    // reply.
    return rc;
}
