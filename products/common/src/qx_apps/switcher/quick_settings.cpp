// The quick settings tray: its toggles, the shortcuts to the brightness and
// volume views, the status indicators it carries and its unloading.
#include "products/common/src/qx_apps/switcher/quick_settings.h"

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/switcher/switcher_widget.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Handles the events of the quick settings tray. The view's callback stores the application
// context, answers the touches, keys and signals that concern the whole view, and passes what
// remains to the handler that the element's id selects in kTrayRows. The toggles share one routine
// that draws the stored setting on load and writes the widget's value back on a press. The root
// element's handler keeps the view pointer and the shown and visible marks in the switcher's data,
// where the close function finds the view to unload.
static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/quick_settings";

namespace {

constexpr uint32_t kEvSignal = 4, kEvPreload = 5, kEvFinish = 6, kEvLoad = 8, kEvUnload = 9, kEvReload = 10;
constexpr uint32_t kEvMouseDown = 13, kEvMouseUp = 14, kEvKeypress = 28, kEvActivate = 45, kEvSelect = 46,
                   kEvUnselect = 47, kEvPositionData = 61;
constexpr int32_t kStateSelected = 2, kStateUnselected = 3;

// Relies on the callback having stored a context before any handler runs; the handlers use the
// result as it comes.
tSwitcherAppData* prv_data() { return Switcher_Main_GetAppData(QuickSettings_Context()); }

// A reload counts as a load, so an element that is loaded again reads its setting afresh.
bool prv_loading(uint32_t code) { return code == kEvLoad || code == kEvReload; }

// Shared body of the four toggle handlers. A load carries the setting to the widget, a select or
// unselect carries the widget's value to the setting, and other codes do nothing.
void prv_toggle(PELUview* view, uint32_t element, uint32_t type, uint32_t code) {
    if (prv_loading(code)) {
        const bool disabled = Switcher_QuickSettings_IsDisabled(type);
        const uint32_t value = QuickSettings_GetValue(type);
        // A disabled type is drawn as off while its stored setting stays untouched, so a stored 1
        // still gives widget value 0. Stored values other than 1 are drawn as off too.
        const bool on = !disabled && value == 1;
        (void)peluSetWidgetState(view, element, on ? kStateSelected : kStateUnselected, 0);
        (void)peluSetWidgetValue(view, element, on ? 1 : 0, 0);
        // Screen wake also has an image that follows the stored number rather than on or off: a
        // stored 2 leaves the toggle unselected but picks the frame for 2. When disabled it takes
        // the frame for 0.
        if (type == kqs_type_screen_wake) {
            const uint32_t image = peluGetElementById(view, element, "image", "*");
            if (image != 0) {
                const int32_t shown = disabled ? 0 : static_cast<int32_t>(value);
                (void)peluSetWidgetValue(view, image, QuickSettings_ImageIndex(type, shown), 0);
            }
        }
        return;
    }
    if (code != kEvSelect && code != kEvUnselect) {
        return;
    }
    // Tested again at the press, because sleep mode or the battery can have changed since the
    // load. A disabled type writes nothing, but the first-use call at the end still runs.
    if (!Switcher_QuickSettings_IsDisabled(type)) {
        int32_t value = 0;
        if (peluGetWidgetValue(view, element, &value) != 0) {
            QX_Assert_Fatal(kQxSource, __LINE__, "prv_toggle");
        }
        // The setting comes from the widget's value, not from the event code; a value other than 1
        // is stored as 0.
        const uint32_t on = value == 1 ? 1 : 0;
        (void)QuickSettings_SetValue(type, on);
        if (type == kqs_type_screen_wake) {
            // The switcher's data holds its own copy of this setting, so both have to change
            // together.
            prv_data()->screen_wake_on = static_cast<uint8_t>(on);
        }
    }
    QuickSettings_ShowFirstUse(view, QuickSettings_Context(), type);
}

int32_t prv_dnd(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    prv_toggle(view, element, kqs_type_dnd, code);
    return 0;
}

int32_t prv_sleep_mode(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    prv_toggle(view, element, kqs_type_sleep_mode, code);
    return 0;
}

int32_t prv_aod(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    prv_toggle(view, element, kqs_type_aod, code);
    return 0;
}

int32_t prv_screen_wake(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    prv_toggle(view, element, kqs_type_screen_wake, code);
    return 0;
}

// A shortcut's value is its image number; the sprite below it draws that image.
void prv_set_image(PELUview* view, uint32_t element, int32_t index) {
    (void)peluSetWidgetValue(view, element, index, 0);
    // The image child is optional; without it only the shortcut's own value changes.
    const uint32_t image = peluGetElementById(view, element, "image", "*");
    if (image != 0) {
        (void)peluSetWidgetValue(view, image, index, 0);
    }
}

int32_t prv_brightness(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    if (prv_loading(code)) {
        // Disabled brightness is drawn as level 1 whatever is stored. An activation opens the
        // brightness view even then, and that view shows the reason.
        const int32_t level = Switcher_QuickSettings_IsDisabled(kqs_type_brightness)
                                  ? 1
                                  : static_cast<int32_t>(QuickSettings_GetValue(kqs_type_brightness));
        prv_set_image(view, element, QuickSettings_ImageIndex(kqs_type_brightness, level));
    } else if (code == kEvActivate) {
        (void)AppView_FadeOut(view, QuickSettings_Context(), Switcher_QuickSettings_BrightnessCallback,
                              kQuickSettingsBrightnessView, 0, 0);
    }
    return 0;
}

int32_t prv_volume(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    if (prv_loading(code)) {
        // The tray draws the fixed value 0 and does not ask for the volume; the volume view draws
        // the real level.
        prv_set_image(view, element, QuickSettings_ImageIndex(kqs_type_volume, 0));
    } else if (code == kEvActivate) {
        (void)AppView_FadeOut(view, QuickSettings_Context(), Switcher_QuickSettings_VolumeCallback,
                              kQuickSettingsVolumeView, 0, 0);
    }
    return 0;
}

int32_t prv_swipe_back(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    if (code == kEvActivate) {
        (void)peluUnloadView(view);
    }
    return 0;
}

int32_t prv_quick_settings(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                           int64_t second) {
    tSwitcherAppData* data = prv_data();
    switch (code) {
        case kEvPreload: {
            // The brightness and volume views later test these bits in memory, so they are read
            // from the file before either view can be opened from the tray.
            QuickSettings_ReadFirstUse(&data->qs_first_use_flags);
            data->quick_settings_shown = 1;
            data->quick_settings_view = view;
            uint32_t comms = 0;
            if (SwitcherWidget_GetCommsState(&comms) == 0) {
                (void)SwitcherWidget_UpdateCommsIndicator(view, comms);
            }
            (void)SwitcherWidget_UpdateSpecialIndicator(view);
            (void)peluMoveViewTop(view);
            break;
        }
        case kEvLoad:
            // Only the load event with 2 in second marks the tray visible; the finish event takes
            // the mark away again, before or without an unload.
            if (second == 2) {
                data->quick_settings_visible = 1;
            }
            break;
        case kEvFinish: data->quick_settings_visible = 0; break;
        case kEvUnload:
            // The stored pointer must not outlive the view, or the close function would unload a
            // view that is gone.
            data->quick_settings_view = nullptr;
            data->quick_settings_shown = 0;
            break;
        default: break;
    }
    return 0;
}

// Moves the clock in the view below along with the tray. The two numbers read from a position
// event are added to give the clock's x in pixels, so 30 and -10 put it at 20.
int32_t prv_tray_observer(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                          int64_t second) {
    if (code != kEvPositionData) {
        return 0;
    }
    int32_t a = 0, b = 0;
    // The event carries the observer data as a pointer packed into an integer, so it is cast back
    // before the library reads it.
    if (peluGetPositionObserverData(view, reinterpret_cast<const void*>(static_cast<intptr_t>(second)), &a, &b) != 0) {
        return 0;
    }
    PELUview* below = AppView_GetViewBelow(view);
    const uint32_t clock = below != nullptr ? peluSearchElementById(below, "clock", "*") : 0;
    if (clock != 0) {
        PELUlengthValue x{};
        x.pixels = static_cast<float>(a + b);
        (void)peluSetLengthAttributeValue(below, clock, peluGetAttribute(below, clock, "x"), &x);
    }
    return 0;
}

// Sorted by id (strcmp).
const PELUdispatchEntry kTrayRows[] = {
    {"qs-aod", prv_aod},
    {"qs-brightness", prv_brightness},
    {"qs-dnd", prv_dnd},
    {"qs-screenwake", prv_screen_wake},
    {"qs-sleepmode", prv_sleep_mode},
    {"qs-swipe-back-handle", prv_swipe_back},
    {"qs-volume", prv_volume},
    {"quick-settings", prv_quick_settings},
    {"tray-observer-quick-settings", prv_tray_observer},
};

}  // namespace

// Order matters here: the context comes first because the handlers reach the switcher's data
// through it. Touches, the cancel key and the signals handled below return before the dispatch, so
// no row sees them.
int32_t Switcher_QuickSettings_Callback(PELUview* view, uint32_t element, void* application, int64_t time,
                                        uint32_t code, int64_t value, int64_t first, int64_t second) {
    QuickSettings_SetContext(static_cast<tQxGuiAppContext*>(application));
    if (QuickSettings_Context() == nullptr) {
        return 0;
    }
    // A touch outside the tray's elements reaches the view itself.
    if (code == kEvMouseDown || code == kEvMouseUp) {
        (void)peluUnloadView(view);
        return 0;
    }
    if (code == kEvKeypress && static_cast<uint32_t>(value) == peluGetKeyCode("cancel")) {
        // With a handle in the view, cancel sends that widget backward; without one the view is
        // unloaded directly.
        const uint32_t handle = peluSearchElementById(view, "quick-settings-handle", "*");
        if (handle != 0) {
            (void)peluSetWidgetBackward(view, handle, 1);
        } else {
            (void)peluUnloadView(view);
        }
        return 0;
    }
    // Signals 107 to 109 are turned into a comms state and 110 refreshes the special indicator;
    // other signals go on to the dispatch.
    if (code == kEvSignal && value >= 107 && value <= 110) {
        if (value == 110) {
            (void)SwitcherWidget_UpdateSpecialIndicator(view);
        } else {
            uint32_t comms = 0;
            (void)SwitcherWidget_CommsStateFromSignal(static_cast<uint64_t>(value), &comms);
            (void)SwitcherWidget_UpdateCommsIndicator(view, comms);
        }
        if (first == 0) {
            (void)SwitcherWidget_ReloadElement(view, "notif-tray");
        }
        return 0;
    }
    if (element != 0) {
        (void)peluDispatchEvent(view, element, element, time, code, value, first, second, kTrayRows,
                                static_cast<int32_t>(sizeof(kTrayRows) / sizeof(kTrayRows[0])), 0);
    }
    return 0;
}

void Switcher_QuickSettings_Close(tQxGuiAppContext* context) {
    if (context == nullptr) {
        return;
    }
    tSwitcherAppData* data = Switcher_Main_GetAppData(context);
    if (data->quick_settings_view == nullptr) {
        // Nothing is shown without a view; its unload clears the mark otherwise.
        data->quick_settings_shown = 0;
    } else {
        PELUview* view = data->quick_settings_view;
        // Cleared before the unload, so a second close finds no view and does not unload the same
        // one twice.
        data->quick_settings_view = nullptr;
        (void)peluUnloadView(view);
    }
}
