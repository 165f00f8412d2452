// The power notices: "Battery" (charger connected or charge state changed, with
// the level rings and the progress of music downloads while charging),
// "Battery temperature" (too hot or too cold while charging), "Charger fault"
// (charger voltage low) and "SysCriticalBattery". Each ends by itself when the
// condition that raised it clears.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_status.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_power.cpp";

namespace {

constexpr uint16_t kChannelRequest = 21;
constexpr uint32_t kVibrationAlert = 4;
constexpr uint32_t kVibrationConnected = 27;
constexpr uint32_t kBatteryShownMs = 3000;
constexpr uint32_t kNoticeMs = 60000;
constexpr uint32_t kWordDisconnected = 0x11;
constexpr uint32_t kWordConnected = 0x10;
constexpr uint32_t kWordVoltageLowCleared = 0x801;
constexpr uint32_t kWordHotCleared = 0x1001;
constexpr uint32_t kWordColdCleared = 0x2001;
constexpr uint32_t kSources = 7;
constexpr int32_t kStateHighlight = 4;
constexpr int32_t kStateUnhighlight = 5;
constexpr int32_t kStateEnable = 8;
constexpr int32_t kStateDisable = 9;
constexpr int32_t kTextClockType1 = 0x0392886A;  // the 24-hour clock
constexpr int32_t kTextClockOther = 0x3C5BEDD6;

// One remembered download value per music source; only ever cleared.
uint32_t s_download_seen[kSources] = {};

// The show record of a channel-21 show, null for anything else.
tQxPopupShowRecord* prv_show_record(uint32_t channel, uint16_t subtype, const void* data) {
    if (channel != kChannelRequest || subtype != 1 || data == nullptr) {
        return nullptr;
    }
    return static_cast<tQxPopupShowRecord*>(const_cast<void*>(data));
}

void prv_accept(tQxPopupShowRecord* record) {
    if (record != nullptr) {
        record->result = 0;
    }
}

uint32_t prv_word(const void* data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)); }

bool prv_inserted(uint32_t op) {
    return op == kqx_popup_op_inserted_show || op == kqx_popup_op_inserted_shortcut ||
           op == kqx_popup_op_inserted_by_id;
}

template <typename T>
T* prv_state(tQxPopupContext* context) {
    auto* s = static_cast<T*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(s != nullptr, kQxSource, __LINE__);
    return s;
}

bool prv_load(uint32_t code, int64_t second) {
    return (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
}

int32_t prv_swipe_back_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second) {
    if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "swipe-back-handle")) {
        (void)Qxgui_PopupMgr_RequestDiscard(static_cast<tQxPopupContext*>(owner));
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- Battery ----

void prv_battery_connected(const tQxPopupShowRecord* record) {
    if (record == nullptr || record->data == nullptr || !Qxgui_PopupMgr_IsChargerConnected()) {
        return;
    }
    for (uint32_t source = 0; source < kSources; ++source) {
        tQxMusicTransferState state{};
        if (Qx_MusicSim_GetDownloadState(source, &state) == kqx_ok) {
            s_download_seen[source] = 0;
        }
    }
    (void)Qxsys_Vibration_Play(kVibrationConnected);
}

uint32_t prv_popup_battery_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                         const void* data) {
    tQxPopupShowRecord* record = prv_show_record(channel, subtype, data);
    prv_accept(record);
    switch (op) {
        case kqx_popup_op_live_show:
        case kqx_popup_op_inserted_show:
            prv_battery_connected(record);
            (void)Qxgui_PopupMgr_SetTimeout(context, kBatteryShownMs);
            return op == kqx_popup_op_live_show ? kqx_popup_req_refresh : kqx_popup_req_no_change;
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            (void)Qxgui_PopupMgr_SetTimeout(context, kBatteryShownMs);
            return kqx_popup_req_no_change;
        case kqx_popup_op_state_changed:
            return prv_word(data) == kWordDisconnected ? kqx_popup_req_discard : kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_battery_view_path(tQxPopupContext*) { return "./Resources/popups/popup_battery.view"; }

void prv_state_of(PELUview* view, const char* id, int32_t state) {
    PELUelementHandle e = QxPopup_FindElement(view, id);
    if (e != 0) {
        (void)peluSetWidgetState(view, e, state, 0);
    }
}

// The level text and the rings that go with it.
void prv_battery_level(PELUview* view, const tQxBatteryPopupState* s) {
    uint32_t level = Qxpub_Battery_GetLevel();
    char text[5];
    std::snprintf(text, sizeof(text), "%u%%", level);
    QxPopup_SetText(view, "charging-info", text);
    const char* fill = nullptr;
    const char* rings = nullptr;
    Qxgui_PopupBattery_LevelAnimation(level, s->mode, &rings, &fill);
    PELUelementHandle visual = QxPopup_FindElement(view, "charger-visual-state");
    if (visual == 0) {
        return;
    }
    (void)peluSetWidgetState(view, visual, kStateHighlight, 0);
    for (const char* id : {rings, fill}) {
        PELUelementHandle e = QxPopup_FindElement(view, id);
        if (e != 0) {
            (void)peluAnimateWidget(view, e, kqx_pelu_ev_select, 1);
        }
    }
}

void prv_battery_date(PELUview* view, PELUelementHandle date) {
    if (QxPopup_FindElement(view, "format") != 0) {
        uint8_t clock = 0;
        uint32_t length = 0;
        bool type_one = Qxpub_UserConfig_ClockTypeGet(&clock, sizeof(clock), &length) != kqx_ok || clock == 1;
        PELUelementHandle format = peluGetElementById(view, date, "format", "*");
        if (format != 0) {
            (void)peluSetWidgetText(view, format, nullptr, nullptr,
                                    QxPopup_String(view, type_one ? kTextClockType1 : kTextClockOther));
        }
    }
    (void)peluSetWidgetValue(view, date, static_cast<int32_t>(0x80000000u), 3);
}

// The download row: the first source downloading or without Wi-Fi decides.
void prv_battery_downloads(PELUview* view, PELUelementHandle row, tQxBatteryPopupState* s) {
    uint32_t mode = kqx_battery_charging;
    PELUelementHandle bar = QxPopup_FindElement(view, "progress-bar");
    for (uint32_t source = 1; source < kSources; ++source) {
        tQxMusicTransferState state{};
        if (Qx_MusicSim_GetDownloadState(source, &state) != kqx_ok) {
            state = tQxMusicTransferState{};
        }
        if (state.state == 1 || state.state == 2 || state.state == 9) {
            uint32_t done = 0;
            uint32_t total = 0;
            (void)Qx_MusicSim_GetDownloadProgress(source, &done, &total);
            uint32_t percent = total == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(done) * 100 / total);
            char text[5];
            std::snprintf(text, sizeof(text), "%u%%", percent);
            (void)peluSetWidgetText(view, row, nullptr, nullptr, text);
            if (bar != 0) {
                (void)peluSetWidgetValue(view, bar, static_cast<int32_t>(percent), 0);
            }
            if (s->mode != kqx_battery_downloading) {
                (void)peluSetWidgetState(view, row, kStateUnhighlight, 0);
            }
            mode = kqx_battery_downloading;
            break;
        }
        if (state.flags == 1 || state.flags == 3) {
            PELUelementHandle icon = QxPopup_FindElement(view, "download-icon");
            if (icon != 0) {
                (void)Qxgui_PopupUtils_SetClass(view, icon, "download-no-wifi download-no-wifi-image");
            }
            if (bar != 0) {
                (void)Qxgui_PopupUtils_SetClass(view, bar, "fill-no-wifi");
                (void)peluSetWidgetValue(view, bar, 100, 0);
            }
            (void)peluSetWidgetText(view, row, nullptr, nullptr, "");
            (void)peluSetWidgetState(view, row, kStateHighlight, 0);
            mode = kqx_battery_no_wifi;
            break;
        }
    }
    uint32_t old = s->mode;
    s->previous_mode = old;
    s->mode = mode;
    if (old == kqx_battery_charging && mode != kqx_battery_charging) {
        prv_state_of(view, "download-info", kStateEnable);
        prv_state_of(view, "charging-info", kStateDisable);
        prv_state_of(view, "battery-indicator-with-text", kStateEnable);
        prv_state_of(view, "rings-high", kStateDisable);
    } else if (old != kqx_battery_charging && mode == kqx_battery_charging) {
        prv_state_of(view, "charging-info", kStateEnable);
        prv_state_of(view, "download-info", kStateDisable);
        prv_state_of(view, "battery-indicator-with-text", kStateDisable);
        prv_state_of(view, "rings-high", kStateEnable);
    }
}

int32_t prv_popup_battery_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                        int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (prv_load(code, second) && Qxgui_PopupMgr_IsPopupValid(context)) {
        auto* s = prv_state<tQxBatteryPopupState>(context);
        if (QxPopup_IsElement(view, element, "charging-info-large")) {
            prv_battery_level(view, s);
        } else if (QxPopup_IsElement(view, element, "date")) {
            prv_battery_date(view, element);
        } else if (QxPopup_IsElement(view, element, "download-info")) {
            prv_battery_downloads(view, element, s);
        }
    }
    return prv_swipe_back_view_callback(view, element, owner, time, code, value, first, second);
}

// ---- Battery temperature ----

uint32_t prv_popup_battery_temp_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                              const void* data) {
    tQxPopupShowRecord* record = prv_show_record(channel, subtype, data);
    uint32_t kind = kqx_battery_temp_hot;
    if (record != nullptr && record->data != nullptr) {
        std::memcpy(&kind, record->data, sizeof(kind));
    }
    // The router passes every change of the fault code, and the fault also
    // reads 0 (none), 2 (cool) and 3 (warm): those kinds are not shown.
    bool known = kind == kqx_battery_temp_hot || kind == kqx_battery_temp_cold;
    if (record != nullptr) {
        record->result = known ? 0 : 18;
    }
    switch (op) {
        case kqx_popup_op_show: return known ? kqx_popup_req_no_change : 0;
        case kqx_popup_op_live_show:
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: {
            if (!known) {
                return 0;
            }
            *prv_state<uint32_t>(context) = kind;
            (void)Qxpub_Backlight_Poke();
            (void)Qxsys_Vibration_Play(kVibrationAlert);
            (void)Qxgui_PopupMgr_SetTimeout(context, kNoticeMs);
            return 0;
        }
        case kqx_popup_op_state_changed: {
            uint32_t shown = *prv_state<uint32_t>(context);
            QX_CHECK_AT(shown == kqx_battery_temp_hot || shown == kqx_battery_temp_cold, kQxSource, __LINE__);
            uint32_t word = prv_word(data);
            bool cleared = (shown == kqx_battery_temp_cold && word == kWordColdCleared) ||
                           (shown == kqx_battery_temp_hot && word == kWordHotCleared);
            return cleared ? kqx_popup_req_discard : kqx_popup_req_no_change;
        }
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_battery_temp_view_path(tQxPopupContext* context) {
    const auto* kind = static_cast<const uint32_t*>(Qxgui_PopupMgr_GetPrivateData(context));
    return kind != nullptr && *kind == kqx_battery_temp_cold ? "./Resources/popups/popup_battery_cold.view"
                                                             : "./Resources/popups/popup_battery_hot.view";
}

// ---- Charger fault ----

uint32_t prv_popup_charger_fault_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel,
                                               uint16_t subtype, const void* data) {
    prv_accept(prv_show_record(channel, subtype, data));
    switch (op) {
        case kqx_popup_op_live_show:
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            (void)Qxsys_Vibration_Play(kVibrationAlert);
            (void)Qxgui_PopupMgr_SetTimeout(context, kNoticeMs);
            return op == kqx_popup_op_live_show || op == kqx_popup_op_inserted_show ? 0 : kqx_popup_req_no_change;
        case kqx_popup_op_state_changed:
            return prv_word(data) == kWordVoltageLowCleared ? kqx_popup_req_discard : kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_charger_fault_view_path(tQxPopupContext*) { return "./Resources/popups/popup_charger_fault.view"; }

// ---- SysCriticalBattery ----

uint32_t prv_popup_critical_battery_notice_action(uint32_t op, tQxPopupContext*, uint32_t channel, uint16_t subtype,
                                                  const void* data) {
    prv_accept(prv_show_record(channel, subtype, data));
    switch (op) {
        case kqx_popup_op_live_show: return kqx_popup_req_refresh;
        case kqx_popup_op_state_changed:
            return prv_word(data) == kWordConnected ? kqx_popup_req_discard : kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_critical_battery_view_path(tQxPopupContext*) {
    return "./Resources/popups/popup_critical_battery.view";
}

}  // namespace

void Qxgui_PopupBattery_LevelAnimation(uint32_t level, uint32_t mode, const char** rings, const char** fill) {
    if (level < 30 || mode == kqx_battery_no_wifi) {
        *fill = "fill-anim-low";
        *rings = "rings-low";
    } else if (level < 50) {
        *fill = "fill-anim-medium";
        *rings = "rings-medium";
    } else {
        *fill = "fill-anim-high";
        *rings = "rings-high";
    }
}

const tQxPopupDescriptor g_qx_popup_battery = {
    "Battery", &prv_popup_battery_notice_action, &prv_battery_view_path, nullptr, 6, sizeof(tQxBatteryPopupState),
    1,         &prv_popup_battery_view_callback};
const tQxPopupDescriptor g_qx_popup_battery_temperature = {
    "Battery temperature",        &prv_popup_battery_temp_notice_action, &prv_battery_temp_view_path, nullptr, 6, 4, 1,
    &prv_swipe_back_view_callback};
const tQxPopupDescriptor g_qx_popup_charger_fault = {"Charger fault",
                                                     &prv_popup_charger_fault_notice_action,
                                                     &prv_charger_fault_view_path,
                                                     nullptr,
                                                     6,
                                                     0,
                                                     1,
                                                     &prv_swipe_back_view_callback};
const tQxPopupDescriptor g_qx_popup_sys_critical_battery = {"SysCriticalBattery",
                                                            &prv_popup_critical_battery_notice_action,
                                                            &prv_critical_battery_view_path,
                                                            nullptr,
                                                            6,
                                                            0,
                                                            1,
                                                            &prv_swipe_back_view_callback};
