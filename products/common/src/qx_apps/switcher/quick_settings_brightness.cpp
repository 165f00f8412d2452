// The quick settings' brightness view (levels 1 to 3, off limits in sleep mode
// and on a low battery) and volume view.
#include "products/common/src/qx_apps/switcher/quick_settings.h"

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Runs the brightness and volume views opened from the tray. Each callback stores the context,
// dispatches the event to the handler for its element, and only then deals with closing the view.
// The brightness buttons read the level, step it within 1 to 3 unless it is locked, and redraw the
// image and the text from the settings. The volume buttons start their animations, change the
// volume and then ask the audio service for the level to draw. Both views open the first-use
// explanation when the type's flag is not yet set.
static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/quick_settings_brightness";

namespace {

constexpr uint32_t kEvLoad = 8, kEvReload = 10, kEvKeypress = 28, kEvTimer = 34, kEvEnable = 36, kEvDisable = 37,
                   kEvForward = 42, kEvBackward = 43, kEvCustom = 44, kEvActivate = 45;
constexpr uint32_t kLockedCloseMs = 3000;
// Comes back in second of the timer event, which is how the callback recognises its own timer.
constexpr uint64_t kLockedCloseTimer = 1;
// Compared with <=, so it draws the same line as < kQuickSettingsLowBattery: 8 is locked, 9 is
// not. The two constants have to change together.
constexpr uint8_t kLockedBattery = 8;
constexpr uint32_t kMinLevel = 1, kMaxLevel = 3;
constexpr int32_t kTextLowBattery = 997744119;
constexpr int32_t kTextSleepMode = 1035582120;
// Indexed by level - 1, so a higher kMaxLevel needs another text here.
constexpr int32_t kTextLevel[kMaxLevel] = {210096982, 499500978, 77777770};
constexpr int32_t kTextVolumeHeader = 278598802;
constexpr int32_t kTextVolumeCopy = 942179736;

bool prv_loading(uint32_t code) { return code == kEvLoad || code == kEvReload; }

bool prv_is_cancel(uint32_t code, int64_t value) {
    return code == kEvKeypress && static_cast<uint32_t>(value) == peluGetKeyCode("cancel");
}

// The setting spans five words and the call is given the full buffer size, but only word 0
// decides, and only the value 1 means on. A failed read ends in the fatal assert, as there is no
// sensible default to go on with.
bool prv_sleep_mode_on() {
    uint32_t sleep[5] = {};
    if (QxSystemSettings_Get(kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep)) != kqx_ok) {
        QX_Assert_Fatal(kQxSource, __LINE__, "prv_sleep_mode_on");
    }
    return sleep[0] == 1;
}

// Sleep mode or a battery below 9 is enough to lock the level. It is asked anew on each call, so
// the answer can change while the view is open.
bool prv_brightness_locked() { return prv_sleep_mode_on() || Qxpub_Battery_GetLevel() < kQuickSettingsLowBattery; }

// A missing element or a missing text leaves the view as it was; the text is looked up only once
// the element is found.
void prv_set_text(PELUview* view, const char* id, int32_t string_id) {
    const uint32_t element = peluSearchElementById(view, id, "*");
    const char* text = element != 0 ? appCommon_GetText(view, string_id) : nullptr;
    if (text != nullptr) {
        (void)peluSetWidgetText(view, element, nullptr, nullptr, text);
    }
}

// Redraws everything that depends on the level or the lock. The buttons call it on load and after
// each press, so it takes its values from the settings rather than from the caller.
void prv_brightness_refresh(PELUview* view) {
    const uint32_t indicator = peluSearchElementById(view, "qs-brightness-level-indicator", "*");
    if (indicator != 0) {
        (void)peluAnimateWidget(view, indicator, kEvCustom, 1);
    }
    const uint32_t level = QuickSettings_GetValue(kqs_type_brightness);
    const bool locked = prv_brightness_locked();
    const uint32_t image = peluSearchElementById(view, "qs-brightness-level-image", "*");
    if (image != 0) {
        // A locked view shows level 1 without touching the stored level, which returns once the
        // lock is gone.
        const int32_t shown = locked ? 1 : static_cast<int32_t>(level);
        (void)peluSetWidgetValue(view, image, QuickSettings_ImageIndex(kqs_type_brightness, shown), 0);
    }
    // Starts from the text of level 2, which stays if the stored level is outside 1 to 3.
    int32_t text = kTextLevel[1];
    // The battery is tested before sleep mode, so its text wins when both apply.
    if (Qxpub_Battery_GetLevel() < kQuickSettingsLowBattery) {
        text = kTextLowBattery;
    } else if (prv_sleep_mode_on()) {
        text = kTextSleepMode;
    } else if (level >= kMinLevel && level <= kMaxLevel) {
        text = kTextLevel[level - 1];
    }
    prv_set_text(view, "copy", text);
}

// Shared body of the two buttons; up tells them apart. The load enables or disables the button by
// the lock.
void prv_brightness_button(PELUview* view, uint32_t element, uint32_t code, bool up) {
    if (prv_loading(code)) {
        (void)peluAnimateWidget(view, element, prv_brightness_locked() ? kEvDisable : kEvEnable, 1);
        prv_brightness_refresh(view);
    } else if (code == kEvActivate) {
        const uint32_t level = QuickSettings_GetValue(kqs_type_brightness);
        // The lock is checked again at the press, since the state set on load may be out of date.
        if (!prv_brightness_locked()) {
            // The bounds keep the step inside the range: down from 2 gives 1 and up from 2 gives
            // 3, while down at 1 and up at 3 write nothing.
            if (!up && level >= kMinLevel + 1) {
                (void)QuickSettings_SetValue(kqs_type_brightness, level - 1);
            } else if (up && level <= kMaxLevel - 1) {
                (void)QuickSettings_SetValue(kqs_type_brightness, level + 1);
            }
        }
        // Runs even when nothing was written, so a press on a locked view brings the text with the
        // reason up to date.
        prv_brightness_refresh(view);
    }
}

int32_t prv_brightness_down(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                            int64_t) {
    prv_brightness_button(view, element, code, false);
    return 0;
}

int32_t prv_brightness_up(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                          int64_t) {
    prv_brightness_button(view, element, code, true);
    return 0;
}

// Opens the explanation on the load event with 2 in second, if the type's bit is clear. The bit
// number is the type itself, so brightness (4) tests 16 and volume (5) tests 32.
void prv_first_use_unless_known(PELUview* view, uint32_t type, uint32_t code, int64_t second) {
    tQxGuiAppContext* context = QuickSettings_Context();
    if (prv_loading(code) && second == 2 &&
        (Switcher_Main_GetAppData(context)->qs_first_use_flags & (1u << type)) == 0) {
        QuickSettings_ShowFirstUse(view, context, type);
    }
}

int32_t prv_brightness_view(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                            int64_t second) {
    prv_first_use_unless_known(view, kqs_type_brightness, code, second);
    return 0;
}

int32_t prv_swipe_back(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    if (code == kEvBackward) {
        (void)AppView_SlideOut(view, 8);
    }
    return 0;
}

// Sorted by id (strcmp).
const PELUdispatchEntry kBrightnessRows[] = {
    {"qs-brightness-down-button", prv_brightness_down},
    {"qs-brightness-up-button", prv_brightness_up},
    {"quick-settings-brightness", prv_brightness_view},
    {"swipe-back-observer", prv_swipe_back},
};

// Direction 0 none, 1 down, 2 up.
void prv_volume_refresh(PELUview* view, uint32_t direction) {
    prv_set_text(view, "header", kTextVolumeHeader);
    prv_set_text(view, "copy", kTextVolumeCopy);
    // The load passes 0 and needs just the texts; the animations belong to a press.
    if (direction == 0) {
        return;
    }
    const uint32_t button = peluSearchElementById(view, direction == 1 ? "qs-down" : "qs-up", "*");
    // The animations form a chain: if the button is missing or its animation fails, neither the
    // level image nor the restore element is animated.
    if (button == 0 || peluAnimateWidget(view, button, kEvCustom, 1) != 0) {
        return;
    }
    // Looked up before the level image is animated, so a view without this element leaves the
    // image alone as well.
    const uint32_t restore = peluSearchElementById(view, "qs-restore", "*");
    if (restore == 0) {
        return;
    }
    const uint32_t level = peluSearchElementById(view, "qs-volume-level-image", "*");
    if (level != 0) {
        (void)peluAnimateWidget(view, level, direction == 1 ? kEvBackward : kEvForward, 1);
    }
    (void)peluAnimateWidget(view, restore, kEvCustom, 1);
}

// The level image shows how loud the output is, in four steps above silence,
// so the view tells the level from the start and after every press.
void prv_show_volume_level(PELUview* view) {
    uint8_t percent = 0;
    uint8_t muted = 0;
    const uint32_t image = peluSearchElementById(view, "qs-volume-level-image", "*");
    // Without an image the audio service is not asked, and if it gives no answer the image keeps
    // its last frame.
    if (image == 0 || Qxpub_Audio_GetVolume(&percent, &muted) != kqx_ok) {
        return;
    }
    // Adding 24 rounds up to the next quarter: 0 gives 0, 1 to 25 give 1, 26 gives 2 and 100 gives
    // 4. Even the quietest audible volume therefore differs from silence, and muted counts as 0.
    const int32_t level = muted != 0 ? 0 : (percent + 24) / 25;
    (void)peluSetWidgetValue(view, image, QuickSettings_ImageIndex(kqs_type_volume, level), 0);
}

int32_t prv_volume_down(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    if (code == kEvActivate) {
        prv_volume_refresh(view, 1);
        (void)Qxpub_Audio_VolumeDown();
        // Has to follow the volume change, because it reads the level back from the audio service.
        prv_show_volume_level(view);
    }
    return 0;
}

int32_t prv_volume_up(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    // The up button does the loading work for the whole view, texts and level image included; the
    // down button ignores loads so that it is not done twice.
    if (prv_loading(code)) {
        prv_volume_refresh(view, 0);
        prv_show_volume_level(view);
    } else if (code == kEvActivate) {
        prv_volume_refresh(view, 2);
        (void)Qxpub_Audio_VolumeUp();
        prv_show_volume_level(view);
    }
    return 0;
}

int32_t prv_volume_view(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t second) {
    prv_first_use_unless_known(view, kqs_type_volume, code, second);
    return 0;
}

// Sorted by id (strcmp).
const PELUdispatchEntry kVolumeRows[] = {
    {"qs-volume-down-button", prv_volume_down},
    {"qs-volume-up-button", prv_volume_up},
    {"quick-settings-volume", prv_volume_view},
    {"swipe-back-observer", prv_swipe_back},
};

}  // namespace

int32_t Switcher_QuickSettings_BrightnessCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                                  uint32_t code, int64_t value, int64_t first, int64_t second) {
    QuickSettings_SetContext(static_cast<tQxGuiAppContext*>(application));
    if (QuickSettings_Context() == nullptr) {
        return 0;
    }
    // Dispatched before the checks below, so the handlers have drawn the level and the reason
    // before a locked view gets its closing timer.
    if (element != 0) {
        (void)peluDispatchEvent(view, element, element, time, code, value, first, second, kBrightnessRows,
                                static_cast<int32_t>(sizeof(kBrightnessRows) / sizeof(kBrightnessRows[0])), 0);
    }
    // The view's own load reaches its root, first and second pass; the second arms the timer.
    if (code == kEvLoad && second != 1 && element != 0 &&
        peluIsSameElement(view, element, peluGetTopmostElement(view))) {
        // Nothing to change here: the view shows why and goes.
        if (prv_sleep_mode_on() || Qxpub_Battery_GetLevel() <= kLockedBattery) {
            (void)peluSetTimer(view, kLockedCloseMs, kLockedCloseTimer);
        }
    } else if ((code == kEvTimer && static_cast<uint64_t>(second) == kLockedCloseTimer) || prv_is_cancel(code, value)) {
        (void)AppView_SlideOut(view, 10);
    }
    return 0;
}

int32_t Switcher_QuickSettings_VolumeCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                              uint32_t code, int64_t value, int64_t first, int64_t second) {
    QuickSettings_SetContext(static_cast<tQxGuiAppContext*>(application));
    if (QuickSettings_Context() == nullptr) {
        return 0;
    }
    if (element != 0) {
        (void)peluDispatchEvent(view, element, element, time, code, value, first, second, kVolumeRows,
                                static_cast<int32_t>(sizeof(kVolumeRows) / sizeof(kVolumeRows[0])), 0);
    }
    // Cancel closes the view whichever element the key event names, or none, so it is tested
    // outside the dispatch.
    if (prv_is_cancel(code, value)) {
        (void)AppView_SlideOut(view, 10);
    }
    return 0;
}
