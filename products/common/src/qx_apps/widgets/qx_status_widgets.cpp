// Status bar, battery indicator and the GPS status widgets (see the header).
#include "products/common/src/qx_apps/widgets/qx_status_widgets.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/syslib/qx_apps_lib_battery.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

namespace {

// Turns packed values, battery readings and GPS states into changes on child elements found by id
// below a widget. StatusBarEvent remembers the last icons, level and charging state in the
// element's data block, so figures that did not change are not applied again.
// BatteryIndicatorEvent shares its block with the battery library callback, which sends a value to
// the widget; the set-value event then leads to updateVisuals. Both GPS handlers index one table
// by state. Blocks are copied out, changed and copied back, so a change to a copy is lost unless
// it is stored.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr char kQxSource[] = "products/common/src/qx_apps/widgets/qx_status_widgets";
constexpr uint32_t kAssertType = 14;

// Markup codes.
constexpr uint32_t k_select = 20, k_highlight = 22, k_unhighlight = 23, k_expand = 24, k_enable = 26, k_disable = 27,
                   k_settext = 58;
// Library codes.
constexpr uint32_t k_lib_load = 8, k_lib_unload = 9, k_lib_timer = 34, k_lib_enable = 36, k_lib_disable = 37,
                   k_lib_expand = 38, k_lib_highlight = 40, k_lib_unhighlight = 41, k_lib_setvalue = 51;

// Returns the error it reports, so a failing check can report and leave in one statement. The
// number is a fixed tag that tells the checks of one function apart, such as 100 for a missing
// icon and 105 for an icon of the wrong kind.
int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// Puts an address into a 64-bit event word. The text events pass their string this way, with its
// length in a separate word, so the buffer has to outlive the call.
int64_t prv_word(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// ---- status bar ----

bool prv_load_cb(PELUview* view, int32_t element, StatusBarCb* cb) {
    // Without a data block the result is false and *cb stays as it was. Callers zero it first, so
    // they then carry on with no icons and the battery group off.
    uint8_t* d = Qx_Widget_Data(view, element);
    if (d == nullptr) return false;
    std::memcpy(cb, d, sizeof *cb);
    return true;
}
void prv_store_cb(PELUview* view, int32_t element, const StatusBarCb& cb) {
    // Without a data block the new state is dropped silently.
    uint8_t* d = Qx_Widget_Data(view, element);
    if (d != nullptr) std::memcpy(d, &cb, sizeof cb);
}

// Sends a set-size event to the container of the icons, which must be a "use" element; anything
// else is reported as an error.
int32_t StatusBarWidget_NotifyIconContainer(PELUview* view, int32_t element, int64_t time) {
    int32_t container = Qx_Widget_FindBelow(view, element, "icon-container");
    if (container == PELU_REF_UNDEFINED || pelu_elem_kind_index(view, container) != PELU_KIND_INDEX_USE) {
        return prv_report("StatusBarWidget_NotifyIconContainer", 70);
    }
    return call_event_handler(view, element, container, time, QX_EV_SETSIZE, k_undef, k_undef, k_undef);
}

int32_t StatusBarWidget_ChangeIconVisibility(PELUview* view, int32_t element, int64_t time, uint32_t icons) {
    // The order is the bit order of QX_STATUS_ICON_*: entry i answers bit i. Icons 0x11 enable
    // "icon-dnd" (bit 0) and "icon-notifs" (bit 4) and disable the three between them. A new icon
    // needs its name here, its bit in the header and a higher loop limit.
    static const char* const k_icons[] = {"icon-dnd", "icon-sleep", "icon-theatre", "icon-one-notif", "icon-notifs"};
    for (uint32_t i = 0; i < 5; ++i) {
        int32_t icon = Qx_Widget_FindBelow(view, element, k_icons[i]);
        // The loop stops at the first icon that is missing or is no image. Icons before it have
        // been switched by then, and the container is not notified.
        if (icon == PELU_REF_UNDEFINED) return prv_report("StatusBarWidget_ChangeIconVisibility", 100);
        if (!pelu_is_image_element(view, icon)) return prv_report("StatusBarWidget_ChangeIconVisibility", 105);
        Qx_Widget_Fire(view, icon, time, (icons & (1u << i)) != 0 ? k_enable : k_disable, 0);
    }
    // Comes last because the container has to be sized for the icons as they are now, not as they
    // were.
    return StatusBarWidget_NotifyIconContainer(view, element, time);
}

int32_t StatusBarWidget_UpdateDateTextPosition(PELUview* view, int32_t element, int64_t time) {
    int32_t date = Qx_Widget_FindBelow(view, element, "date-text");
    if (date == PELU_REF_UNDEFINED || !pelu_is_widget_element(view, date)) {
        return prv_report("StatusBarWidget_UpdateDateTextPosition", 260);
    }
    return Qx_Widget_Fire(view, date, time, k_expand, 0);
}

// Leaves exactly one of the three battery pictures enabled, next to the percentage. Charging state
// 1 wins over the level; any other state is shown by level, with the full picture from 95 up. So
// level 97 shows "battery-full" with charging 0 and "battery-charging" with charging 1.
int32_t StatusBarWidget_UpdateBatteryStatus(PELUview* view, int32_t element, int64_t time, uint32_t level,
                                            uint32_t charging) {
    int32_t indicator = Qx_Widget_FindBelow(view, element, "battery-indicator");
    int32_t full = Qx_Widget_FindBelow(view, element, "battery-full");
    int32_t charger = Qx_Widget_FindBelow(view, element, "battery-charging");
    int32_t percent = Qx_Widget_FindBelow(view, element, "percent");
    // The four children are checked before the first event goes out, so an incomplete widget is
    // left unchanged.
    if (indicator == PELU_REF_UNDEFINED || !pelu_is_widget_element(view, indicator) || full == PELU_REF_UNDEFINED ||
        !pelu_is_image_element(view, full) || charger == PELU_REF_UNDEFINED || !pelu_is_image_element(view, charger) ||
        percent == PELU_REF_UNDEFINED || !pelu_is_text_element(view, percent)) {
        return prv_report("StatusBarWidget_UpdateBatteryStatus", 210);
    }
    char text[8];
    // HandleSetValue takes the level from an 8-bit field, so the longest text is "255%", which
    // fits the buffer with its terminator.
    int n = std::snprintf(text, sizeof text, "%d%%", static_cast<int>(level));
    default_widget_event(view, element, percent, time, k_settext, n, k_undef, prv_word(text));
    Qx_Widget_Fire(view, percent, time, k_enable, 0);
    if (charging == 1) {
        Qx_Widget_Fire(view, indicator, time, k_disable, 0);
        Qx_Widget_Fire(view, full, time, k_disable, 0);
        Qx_Widget_Fire(view, charger, time, k_enable, 0);
    } else if (level >= 95) {
        Qx_Widget_Fire(view, indicator, time, k_disable, 0);
        Qx_Widget_Fire(view, charger, time, k_disable, 0);
        Qx_Widget_Fire(view, full, time, k_enable, 0);
    } else {
        Qx_Widget_Fire(view, indicator, time, k_enable, 0);
        Qx_Widget_Fire(view, full, time, k_disable, 0);
        Qx_Widget_Fire(view, charger, time, k_disable, 0);
        // The indicator gets the level only in this branch, the one where it is visible.
        call_event_handler(view, element, indicator, time, QX_EV_SETVALUE, k_undef, k_undef, level);
    }
    return 0;
}

// Starts the private data afresh with no icons, level 0 and charging 0. This is the one place that
// decides battery_shown.
int32_t StatusBarWidget_InitWidgetData(PELUview* view, int32_t element) {
    if (!pelu_is_widget_element(view, element)) return prv_report("StatusBarWidget_InitWidgetData", 350);
    StatusBarCb cb{};
    int64_t mode = pelu_widget_int(view, element, kpelu_attr_mode);
    // Bit 0 of the mode turns the battery group on: mode 3 shows it, mode 2 does not. The
    // undefined marker is tested separately so that its own bits are not read as a mode.
    cb.battery_shown = mode != k_undef && (mode & 1) != 0 ? 1 : 0;
    prv_store_cb(view, element, cb);
    return 0;
}

// Unpacks the value word: bits 0 and 1 say whether the icon and battery parts count, bits 2 to 9
// hold the icons, 10 to 13 the charging state and 14 to 21 the level. For example 0x140402 has
// only the battery part valid, with charging 1 and level 80, and leaves the icons alone.
int32_t StatusBarWidget_HandleSetValue(PELUview* view, int32_t element, int64_t time, int64_t word) {
    if (word == k_undef) return prv_report("StatusBarWidget_HandleSetValue", 296);
    StatusBarCb cb{};
    prv_load_cb(view, element, &cb);
    auto v = static_cast<uint32_t>(word);
    if ((v & QX_STATUS_ICONS_VALID) != 0) {
        uint32_t icons = (v >> QX_STATUS_ICON_SHIFT) & 0xFF;
        if (icons != cb.icons) {
            cb.icons = icons;
            // The battery part below stores the same copy again, so new icons and a new level
            // arriving in one word are both kept.
            prv_store_cb(view, element, cb);
            int32_t status = StatusBarWidget_ChangeIconVisibility(view, element, time, icons);
            if (status != 0) return status;
        }
    }
    // With the battery group off, the battery part is ignored and not remembered either.
    if ((v & QX_STATUS_BATTERY_VALID) != 0 && cb.battery_shown != 0) {
        uint32_t level = (v >> QX_STATUS_LEVEL_SHIFT) & 0xFF;
        uint32_t charging = (v >> QX_STATUS_CHARGING_SHIFT) & 0xF;
        // Stands before the comparison, so a level of 100 sends "date-text" its expand event even
        // when the level is a repeat. A failure here does not stop the battery update.
        if (level == 100) StatusBarWidget_UpdateDateTextPosition(view, element, time);
        if (level != cb.level || charging != cb.charging) {
            cb.level = level;
            cb.charging = charging;
            prv_store_cb(view, element, cb);
            int32_t status = StatusBarWidget_UpdateBatteryStatus(view, element, time, level, charging);
            if (status != 0) return status;
        }
    }
    return 0;
}

// ---- battery indicator ----

const PELUwidgetClass k_battery_row = {PELU_CLASS_VERSION, QX_BATTERY_INDICATOR_SIZE, "battery-indicator",
                                       BatteryIndicatorEvent, nullptr};

// Called by the battery library with the indicator's private block as context. It changes nothing
// on screen itself but sends the reading to the widget as a value. A block whose view, target or
// registered flag is cleared, as unload leaves it, gets no value.
void battery_indicator_callback(uint8_t percent, uint32_t charger, void* context) {
    if (context == nullptr) return;
    BatteryIndicatorCb cb;
    std::memcpy(&cb, context, sizeof cb);
    if (cb.view == nullptr) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&battery_indicator_callback), kQxSource, __LINE__,
                   "battery_indicator_callback", "view");
    }
    if (cb.target == 0) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&battery_indicator_callback), kQxSource, __LINE__,
                   "battery_indicator_callback", "target");
        return;
    }
    if (cb.view != nullptr && cb.registered != 0) {
        // The percentage takes the low byte and the charger state the next one, the layout
        // updateVisuals unpacks: 80 per cent with charger 2 gives 0x250.
        peluSetWidgetValue(cb.view, cb.target, static_cast<int32_t>(percent | (charger & 0xFF) << 8), 1);
    }
}

tQxGuiAppContext* prv_app(PELUview* view) {
    return static_cast<tQxGuiAppContext*>(glueGetApplicationContext(view->glue));
}

// The indicator's width: its "battery-indicator" children side by side.
void prv_update_width(PELUview* view, int32_t e) {
    // The offset just past the subtree of e; it bounds the walk below.
    int32_t end = e + static_cast<int32_t>(pelu_elem_subtree(view, e));
    int32_t total = 0, prev_right = 0;
    bool first = true;
    for (int32_t c = pelu_elem_next(view, e); pelu_elem_valid(view, c) && c < end; c = pelu_elem_next(view, c)) {
        // The walk also visits deeper descendants, so the parent test keeps nested elements from
        // being counted twice.
        if (pelu_elem_parent(view, c) != e || std::strcmp(pelu_elem_id_text(view, c), "battery-indicator") != 0)
            continue;
        int32_t x = 0, y = 0, w = 0, h = 0;
        if (get_element_position_and_size(view, static_cast<uint32_t>(c), &x, &y, &w, &h) != 0) continue;
        total += w;
        // Adds the gap to the previous child; an overlap gives a negative gap. Children at x 0,
        // width 20 and x 24, width 10 make 20 + 10 + 4 = 34. The space before the first child is
        // not counted.
        if (!first) total += x - prev_right;
        prev_right = x + w;
        first = false;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(total));
    Qx_Widget_SetAttrText(view, e, "width", text);
}

// Brings text, sprite, highlight and width in line with the current battery state, using *cb to
// skip what is already shown. It updates *cb only; BatteryIndicatorEvent writes it back to the
// block. The mode is read by decimal digits: ones digit 1 turns on the element's own enable and
// disable events, and a non-zero tens digit the width update.
void updateVisuals(PELUview* view, uint32_t element, int64_t time, int64_t value, BatteryIndicatorCb* cb) {
    int32_t e = pelu_handle_to_offset(view, element);
    int32_t level = Qxpub_Battery_GetLevel();
    // Only the charger state is taken from the word; the level was asked from the battery library
    // above. An undefined word counts as no charger.
    uint32_t charger = value == k_undef ? 0u : (static_cast<uint32_t>(value) >> 8) & 0xFF;
    int32_t sprite = Qx_Battery_SpriteIndex(level, charger);
    const char* id = pelu_elem_id_text(view, e);
    int32_t image = Qx_Widget_FindBelow(view, e, "image");
    if (image == PELU_REF_UNDEFINED) pelu_log("%s: No battery sprite image to update", "BatteryIndicatorEvent");
    // the element's own "mode" field (the default handling answers no "getmode")
    int64_t mode_word = pelu_widget_int(view, e, kpelu_attr_mode);
    int32_t mode = mode_word == k_undef ? PELU_UNDEFINED_VALUE : static_cast<int32_t>(mode_word);
    // Charger state 2 suppresses the low-battery look, state 1 does not: level 5 is low with
    // charger 1 but not with charger 2.
    bool low = level < 9 && charger != 2;
    if (mode != PELU_UNDEFINED_VALUE && mode % 10 == 1) {
        Qx_Widget_Fire(view, e, time, map_pelu_event_to_xml_event(low ? k_lib_enable : k_lib_disable), 0);
    }
    // The cached level starts at -1, so the first update sets the text even at level 0.
    if (level != cb->level) {
        char text[8];
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(level));
        peluSetWidgetText(view, element, nullptr, nullptr, text);
        cb->level = level;
        pelu_log("%s[%s]: level set to %d.", "BatteryIndicatorEvent", id, static_cast<int>(level));
    }
    if (image != PELU_REF_UNDEFINED) {
        if (sprite != cb->sprite) {
            PELUelementHandle h = pelu_offset_to_handle(view, image, nullptr);
            peluSetWidgetValue(view, h, sprite, 1);
            cb->sprite = sprite;
            pelu_log("%s[%s]: sprite set to %d.", "BatteryIndicatorEvent", id, static_cast<int>(sprite));
        }
        int32_t highlight = static_cast<int32_t>(low ? k_lib_highlight : k_lib_unhighlight);
        // The cache starts at 0, which is neither of the two codes, so the first update fires.
        // Mode 1 fires again on each update, even when nothing changed.
        if (mode == 1 || highlight != cb->highlight) {
            Qx_Widget_Fire(view, image, time, map_pelu_event_to_xml_event(static_cast<uint32_t>(highlight)), 0);
        }
        cb->highlight = highlight;
    }
    // Tens digit: modes 10 and 11 update the width, modes 1 and 100 do not. It runs last so that
    // it measures the children after the changes above.
    if (mode != PELU_UNDEFINED_VALUE && (mode / 10) % 10 != 0) prv_update_width(view, e);
}

// ---- GPS ----

struct tGpsState {
    // Used by updateGpsIndicatorUI alone; GpsWidgetEvent shows the state through sprite_event
    // instead.
    const char* icon_class;
    uint32_t text_id;
    uint32_t group_event;   // library code
    uint32_t sprite_event;  // markup code
};
// Indexed directly by the GPS state, so the rows must stay in the order connecting, connected, no
// signal. Group events still need mapping to markup codes when fired, while sprite events are sent
// as they stand.
const tGpsState k_gps[] = {
    {"gps-connecting", 0x2B622EAF, k_lib_highlight, k_select},
    {"gps-connected", 0x17CF3731, k_lib_unhighlight, k_highlight},
    {"gps-no-signal", 0x20F63936, k_lib_unhighlight, k_unhighlight},
};

}  // namespace

// The order of the tests matters: level 100 wins over the charger, and a charger wins over the
// level bands. Level 100 with charger 2 gives 7, level 50 gives 8 with charger 2, 1 with charger 1
// and 4 without a charger.
int32_t Qx_Battery_SpriteIndex(int32_t level, uint32_t charger) {
    if (level == 100) return 7;
    if (charger != 0) return charger == 2 ? 8 : 1;
    if (level == 0) return 0;
    if (level < 9) return 1;
    if (level < 16) return 2;
    if (level < 41) return 3;
    if (level < 61) return 4;
    if (level < 76) return 5;
    if (level < 95) return 6;
    return 7;
}

// Handles the two load phases and set-value, then passes the event on to the default handling.
// Phase 1 sets up the private data; phase 2 (also on reload) applies the stored icons, since by
// then the children are needed.
int32_t StatusBarEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                       int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    bool load1 = code == QX_EV_LOAD && second == 1;
    if (load1 && !pelu_is_widget_element(view, element)) return StatusBarWidget_InitWidgetData(view, element);
    // StatusBarCb lives in the element's data block, so an element without exactly 16 bytes is
    // refused before anything touches it.
    if (!pelu_is_widget_element(view, element) || Qx_Widget_DataSize(view, element) != 16) return PELU_ERR_INVALID;
    if (load1) {
        StatusBarWidget_InitWidgetData(view, element);
    } else if ((code == QX_EV_LOAD || code == QX_EV_RELOAD) && second == 2) {
        StatusBarCb cb{};
        prv_load_cb(view, element, &cb);
        int32_t status = StatusBarWidget_ChangeIconVisibility(view, element, time, cb.icons);
        if (status != 0) return status;
    } else if (code == QX_EV_SETVALUE) {
        int32_t status = StatusBarWidget_HandleSetValue(view, element, time, second);
        if (status != 0) return status;
        // The word is packed for this widget, so the default handling must not see it as an
        // ordinary set-value.
        code = 0;
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// Ties the indicator to the battery library: load phase 1 prepares the block, phase 2 registers
// the callback, unload undoes both and set-value redraws. Events then go on to the default
// handler.
int32_t BatteryIndicatorEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second) {
    void* block = peluGetWidgetContext(view, element, &k_battery_row);
    if (block == nullptr) return prv_report("BatteryIndicatorEvent", 284);
    BatteryIndicatorCb cb;
    std::memcpy(&cb, block, sizeof cb);
    int32_t e = pelu_handle_to_offset(view, element);
    int32_t s = pelu_handle_to_offset(view, source);
    const char* source_id = s >= 0 ? pelu_elem_id_text(view, s) : (s == PELU_REF_SYSTEM ? "SYSTEM" : "APPLICATION");
    pelu_log("%s: source:%s, target: %s, event:%s, x:%d, y:%d, z:%d, cb: %d data_size: %d", "BatteryIndicatorEvent",
             source_id, pelu_elem_id_text(view, e), peluGetEventName(code), static_cast<int>(value),
             static_cast<int>(first), static_cast<int>(second), static_cast<int>(reinterpret_cast<intptr_t>(block)),
             static_cast<int>(QX_BATTERY_INDICATOR_SIZE));
    if (code == k_lib_load && second == 1) {
        // A repeated phase 1 keeps the existing handle and cached values instead of creating a
        // second handle.
        if (cb.view != view) {
            cb.view = view;
            cb.target = peluCreateElementHandle(view, element);
            cb.level = -1;
            cb.sprite = -1;
            cb.highlight = 0;
            std::memcpy(block, &cb, sizeof cb);
        }
    } else if (code == k_lib_load && second == 2) {
        // The flag must be in the block before registration, because the callback reads the block
        // and sends nothing while the flag is 0.
        cb.registered = 1;
        std::memcpy(block, &cb, sizeof cb);
        Qxapps_Lib_BatteryRegisterCallback(prv_app(view), battery_indicator_callback, block,
                                           QX_APPS_BATTERY_LEVEL | QX_APPS_BATTERY_CHARGER, true);
        std::memcpy(&cb, block, sizeof cb);
    } else if (code == k_lib_unload) {
        // A cleared view marks a block already torn down, so a second unload does nothing. The
        // callback is unregistered first, while the handle it uses still exists.
        if (cb.view != nullptr) {
            Qxapps_Lib_BatteryUnregisterCallback(prv_app(view), battery_indicator_callback, block);
            if (cb.target != 0) peluDeleteElementHandle(view, cb.target);
            cb.registered = 0;
            cb.view = nullptr;
            cb.target = 0;
            std::memcpy(block, &cb, sizeof cb);
        }
    } else if (code == k_lib_setvalue) {
        updateVisuals(view, element, time, second, &cb);
        std::memcpy(block, &cb, sizeof cb);
    }
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

// Shows a GPS state through the icon class, a localized text and the group's highlight. The icon
// and the text are required, and an error there skips the default handling; "gps-text" and
// "gps-group" are optional.
int32_t updateGpsIndicatorUI(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    int32_t e = pelu_handle_to_offset(view, element);
    if (code == k_lib_timer && second == static_cast<int64_t>(QX_GPS_INDICATOR_TIMER)) {
        Qx_Widget_Fire(view, e, time, map_pelu_event_to_xml_event(k_lib_expand), 0);
    } else if (code == k_lib_setvalue) {
        Qx_Widget_Fire(view, e, time, map_pelu_event_to_xml_event(k_lib_expand), 0);
        int32_t icon = Qx_Widget_FindBelow(view, e, "gps-icon");
        if (icon == PELU_REF_UNDEFINED) return prv_report("updateGpsIndicatorUI", 64);
        // Keeps the index inside the three rows of k_gps. The expand event has already gone out by
        // now.
        if (second < 0 || second > 2) return prv_report("updateGpsIndicatorUI", 89);
        const tGpsState& st = k_gps[second];
        char text[64] = {};
        uint32_t length = 0;
        if (Qx_Vos_I18n_SysLocaleGetText(st.text_id, text, sizeof text, &length) != kqx_ok) {
            return prv_report("updateGpsIndicatorUI", 96);
        }
        Qx_Widget_SetAttrText(view, icon, "class", st.icon_class);
        int32_t label = Qx_Widget_FindBelow(view, e, "gps-text");
        if (label != PELU_REF_UNDEFINED) {
            call_event_handler(view, PELU_REF_APPLICATION, label, time, k_settext,
                               static_cast<int64_t>(std::strlen(text)), k_undef, prv_word(text));
        }
        int32_t group = Qx_Widget_FindBelow(view, e, "gps-group");
        if (group != PELU_REF_UNDEFINED)
            Qx_Widget_Fire(view, group, time, map_pelu_event_to_xml_event(st.group_event), 0);
        if (pelu_elem_has_attr(view, e, kpelu_attr_value))
            pelu_set_widget_int(view, e, kpelu_attr_value, static_cast<int32_t>(second));
        int32_t mode = 0;
        // Once connected, a timer sends the expand event a second time through the first branch of
        // this function.
        if (second == QX_GPS_CONNECTED && peluGetWidgetMode(view, element, &mode) != 0) {
            peluSetWidgetTimer(view, element, 3000, QX_GPS_INDICATOR_TIMER);
        }
    }
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

// Shows the same states by events rather than by class: the sprite event goes to an optional
// "sprite" child and to the element itself, then the text is set.
int32_t GpsWidgetEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                       int64_t first, int64_t second) {
    if (code != QX_EV_SETVALUE) return default_widget_event(view, source, element, time, code, value, first, second);
    if (second < 0 || second > 2) return PELU_ERR_INVALID;
    const tGpsState& st = k_gps[second];
    // While connecting, GPS mode 1 has a text of its own; the sprite event stays that of the table
    // row.
    uint32_t id = second == QX_GPS_CONNECTING && Qx_ServiceLocation_GetGpsMode() == 1 ? 0x05E63039u : st.text_id;
    char text[40] = {};
    uint32_t length = 0;
    bool have_text = Qx_Vos_I18n_SysLocaleGetText(id, text, sizeof text, &length) == kqx_ok;
    int32_t sprite = Qx_Widget_FindBelow(view, element, "sprite");
    if (sprite != PELU_REF_UNDEFINED) {
        call_event_handler(view, PELU_REF_APPLICATION, sprite, time, st.sprite_event, k_undef, k_undef, k_undef);
    }
    default_widget_event(view, source, element, time, st.sprite_event, k_undef, k_undef, k_undef);
    // A failed text lookup is no error here: the sprite has changed and the old text stays.
    if (have_text) {
        return default_widget_event(view, source, element, time, k_settext, static_cast<int64_t>(std::strlen(text)),
                                    k_undef, prv_word(text));
    }
    return 0;
}
