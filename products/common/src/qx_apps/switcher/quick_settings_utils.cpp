// What the quick settings views share: the mapping of each quick setting to its
// system setting, when one is off limits, the image frames, the first-use file
// and the first-use view.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/switcher/quick_settings.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/widgets/qx_app_view.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/quick_settings_utils";

namespace {

constexpr uint32_t kEvTimer = 34, kEvLoad = 8, kEvMouseDown = 13, kEvKeypress = 28;
constexpr uint32_t kVibrationConfirm = 7;
constexpr uint32_t kVibrationRefused = 23;
constexpr uint32_t kFirstUseShownMs = 30000;
constexpr uint32_t kConfirmShownMs = 1000;

const int32_t kHeaderText[kqs_type_count] = {138134606, 650003634, 860012879, 348839075, 209731539, 942179736};
const int32_t kExplainText[kqs_type_count] = {937289169, 738682421, 668245776, 358321789, 543580502, 405904249};
constexpr int32_t kTextDisabled = 254829900;
constexpr int32_t kTextAodLowBattery = 418588245;
constexpr int32_t kTextScreenWakeOn = 937245628;
constexpr int32_t kTextScreenWakeOff = 752198426;
constexpr int32_t kTextOn = 1048471674;
constexpr int32_t kTextOff = 621380301;

// The last non-null context given to QuickSettings_SetContext. The element handlers below receive
// no context of their own and reach the application data through this pointer, so it has to be set
// before an event is dispatched to them.
tQxGuiAppContext* s_context = nullptr;

tSwitcherAppData* prv_data() { return Switcher_Main_GetAppData(s_context); }

// When no string is found for the id, the widget keeps the text it already has.
void prv_set_text(PELUview* view, uint32_t element, int32_t string_id) {
    const char* text = appCommon_GetText(view, string_id);
    if (text != nullptr) {
        (void)peluSetWidgetText(view, element, nullptr, nullptr, text);
    }
}

// The setting and its size of a type; 0 for none.
uint32_t prv_setting_of(uint32_t type, uint32_t* size) {
    // Sizes are in bytes and cover the setting's whole record, of which the callers use the first
    // word as the value. The largest, 40, exactly fills the ten-word buffers in
    // QuickSettings_GetValue and QuickSettings_SetValue, so a longer record needs both widened.
    // Volume has no case and takes the default, which the callers treat as nothing to read or
    // write.
    switch (type) {
        case kqs_type_dnd: *size = 4; return kqx_system_setting_dnd_enabled;
        case kqs_type_sleep_mode: *size = 20; return kqx_system_setting_sleepmode_enabled;
        case kqs_type_aod: *size = 40; return kqx_system_setting_aod_enabled;
        case kqs_type_screen_wake: *size = 4; return kqx_system_setting_wrist_flip;
        case kqs_type_brightness: *size = 4; return kqx_system_setting_backlight;
        default: *size = 0; return 0;
    }
}

int32_t prv_first_use_header(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                             int64_t) {
    const uint32_t type = prv_data()->qs_first_use_type;
    // The range check guards the table lookup, as the type comes from shared application data and
    // not from the event.
    if (code == kEvLoad && type < kqs_type_count) {
        prv_set_text(view, element, kHeaderText[type]);
    }
    return 0;
}

int32_t prv_first_use_copy(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                           int64_t) {
    tSwitcherAppData* data = prv_data();
    const uint32_t type = data->qs_first_use_type;
    if (code != kEvLoad || type >= kqs_type_count) {
        return 0;
    }
    // Each type has one bit in the flags, so type 2 is tested with 1 << 2 = 4. While the bit is
    // clear the view explains the setting for 30 seconds; once it is set, the same view serves as
    // a one-second confirmation.
    if ((data->qs_first_use_flags & (1u << type)) == 0) {
        prv_set_text(view, element, kExplainText[type]);
        // The type is marked as seen when the text loads, not when the view closes, so a view
        // dismissed early still counts as shown.
        QuickSettings_WriteFirstUse(&data->qs_first_use_flags, type);
        (void)peluSetTimer(view, kFirstUseShownMs, kQuickSettingsFirstUseTimer);
        return 0;
    }
    if (Switcher_QuickSettings_IsDisabled(type)) {
        // The always-on display can be off limits because of sleep mode or the battery. When both
        // apply, the battery text wins, since only the level is tested here. Brightness has the
        // same battery limit but gets the general text.
        const bool low = type == kqs_type_aod && Qxpub_Battery_GetLevel() < kQuickSettingsLowBattery;
        prv_set_text(view, element, low ? kTextAodLowBattery : kTextDisabled);
        (void)Qxsys_Vibration_Play(kVibrationRefused);
    } else {
        // Only the value 1 counts as on. A failed read comes back as 0 and is therefore shown as
        // off.
        const bool on = QuickSettings_GetValue(type) == 1;
        if (type == kqs_type_screen_wake) {
            prv_set_text(view, element, on ? kTextScreenWakeOn : kTextScreenWakeOff);
        } else {
            prv_set_text(view, element, on ? kTextOn : kTextOff);
        }
        (void)Qxsys_Vibration_Play(kVibrationConfirm);
    }
    (void)peluSetTimer(view, kConfirmShownMs, kQuickSettingsFirstUseTimer);
    return 0;
}

int32_t prv_first_use_image(PELUview* view, uint32_t element, uint32_t, int64_t, uint32_t code, int64_t, int64_t,
                            int64_t) {
    tSwitcherAppData* data = prv_data();
    if (code == kEvLoad) {
        (void)peluSetWidgetValue(view, element, QuickSettings_ImageIndex(data->qs_first_use_type, data->screen_wake_on),
                                 0);
        // The value has picked its frame by now. Clearing it keeps it from shifting the frame of
        // the next type shown, which would then start from value 0.
        data->screen_wake_on = 0;
    }
    return 0;
}

int32_t prv_first_use_view(PELUview* view, uint32_t, uint32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    if (code != kEvLoad) {
        return 0;
    }
    const char* fill = nullptr;
    // Types without a fill of their own, such as do not disturb and screen wake, share the
    // animation of the always-on display.
    switch (prv_data()->qs_first_use_type) {
        case kqs_type_sleep_mode: fill = "qs-anim-fill-sleep"; break;
        case kqs_type_brightness: fill = "qs-anim-fill-brightness"; break;
        case kqs_type_volume: fill = "qs-anim-fill-volume"; break;
        default: fill = "qs-anim-fill-aod"; break;
    }
    const uint32_t anim = peluSearchElementById(view, fill, "*");
    if (anim != 0) {
        (void)peluBeginElementAnimation(view, anim);
    }
    return 0;
}

// Sorted by id (strcmp).
const PELUdispatchEntry kFirstUseRows[] = {
    {"copy", prv_first_use_copy},
    {"header", prv_first_use_header},
    {"qs-ftu-image", prv_first_use_image},
    {"quick-settings-first-time-view", prv_first_use_view},
};

}  // namespace

tQxGuiAppContext* QuickSettings_Context() { return s_context; }

void QuickSettings_SetContext(tQxGuiAppContext* context) {
    if (context != nullptr) {
        s_context = context;
    }
}

// Sleep mode blocks every type but itself, so it can still be switched off from here. Brightness
// and the always-on display are also blocked below the low battery level; a level equal to the
// limit is still allowed. A failed read of the sleep setting is a fatal assert, not a default
// answer.
bool Switcher_QuickSettings_IsDisabled(uint32_t type) {
    uint32_t sleep[5] = {};
    if (QxSystemSettings_Get(kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep)) != kqx_ok) {
        QX_Assert_Fatal(kQxSource, __LINE__, "Switcher_QuickSettings_IsDisabled");
    }
    const bool sleeping = sleep[0] == 1;
    if (type == kqs_type_brightness || type == kqs_type_aod) {
        return sleeping || Qxpub_Battery_GetLevel() < kQuickSettingsLowBattery;
    }
    return type != kqs_type_sleep_mode && sleeping;
}

// Returns the first word of the setting's record, or 0 both for a type without a setting and for a
// failed read.
uint32_t QuickSettings_GetValue(uint32_t type) {
    uint32_t size = 0;
    const uint32_t setting = prv_setting_of(type, &size);
    if (setting == 0) {
        return 0;
    }
    uint32_t words[10] = {};
    if (QxSystemSettings_Get(setting, words, size) != kqx_ok) {
        return 0;
    }
    // A stored brightness of 0 is reported as 2, so a 0 returned for brightness can only mean that
    // the read failed.
    if (type == kqs_type_brightness && words[0] == 0) {
        return 2;
    }
    return words[0];
}

// Reads the record, changes its first word and writes it all back, so that the other words of the
// longer settings survive. A type without a setting reports success with nothing written.
eQxStatus QuickSettings_SetValue(uint32_t type, uint32_t value) {
    uint32_t size = 0;
    const uint32_t setting = prv_setting_of(type, &size);
    if (setting == 0) {
        return kqx_ok;
    }
    uint32_t words[10] = {};
    (void)QxSystemSettings_Get(setting, words, size);
    words[0] = value;
    if (type == kqs_type_aod) {
        // The tenth and last word of this record is reset with each write made here, whatever it
        // held before.
        words[9] = 0;
    }
    return QxSystemSettings_Put(setting, words, size);
}

// A negative value picks the frame numbered like the type; otherwise the frame is the value plus
// the square of the type plus 6. Type 2 gives frame 2 for -1 and 1 + 4 + 6 = 11 for 1. At value 0,
// type 3 starts at 15 and type 4 at 22.
int32_t QuickSettings_ImageIndex(uint32_t type, int32_t value) {
    const int32_t t = static_cast<int32_t>(type);
    return value < 0 ? t : value + t * t + 6;
}

// A missing or short file leaves the flags untouched, so the caller has to give them a starting
// value.
void QuickSettings_ReadFirstUse(uint16_t* flags) {
    FILE* f = Qx_Vfs_Fopen(kQuickSettingsFirstUseFile, "rb");
    if (f == nullptr) {
        return;
    }
    uint8_t bytes[2] = {};
    if (std::fread(bytes, 1, sizeof(bytes), f) == sizeof(bytes)) {
        *flags = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    }
    (void)Qx_Vfs_Fclose(f);
}

void QuickSettings_WriteFirstUse(uint16_t* flags, uint32_t type) {
    *flags = static_cast<uint16_t>(*flags | (1u << type));
    // The flag is already set in memory at this point. If the file can't be opened, the
    // explanation still isn't repeated while these flags live.
    FILE* f = Qx_Vfs_Fopen(kQuickSettingsFirstUseFile, "wb");
    if (f == nullptr) {
        return;
    }
    // The low byte goes first whatever the processor's byte order, matching how
    // QuickSettings_ReadFirstUse joins them: flags of 0x0104 are stored as 04 01.
    const uint8_t bytes[2] = {static_cast<uint8_t>(*flags & 0xFF), static_cast<uint8_t>(*flags >> 8)};
    (void)std::fwrite(bytes, 1, sizeof(bytes), f);
    (void)Qx_Vfs_Fclose(f);
}

void QuickSettings_ShowFirstUse(PELUview* view, tQxGuiAppContext* context, uint32_t type) {
    if (type >= kqs_type_count || context == nullptr) {
        return;
    }
    QuickSettings_SetContext(context);
    // The type is stored before the view is requested, because the view's load handlers take it
    // from the application data and not from an argument.
    Switcher_Main_GetAppData(context)->qs_first_use_type = type;
    (void)AppView_FadeOut(view, context, Switcher_QuickSettings_FirstUseCallback, kQuickSettingsFirstUseView, 0, 0);
}

int32_t Switcher_QuickSettings_FirstUseCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                                uint32_t code, int64_t value, int64_t first, int64_t second) {
    QuickSettings_SetContext(static_cast<tQxGuiAppContext*>(application));
    if (s_context == nullptr) {
        return 0;
    }
    if (element != 0) {
        (void)peluDispatchEvent(view, element, element, time, code, value, first, second, kFirstUseRows,
                                static_cast<int32_t>(sizeof(kFirstUseRows) / sizeof(kFirstUseRows[0])), 0);
    }
    // A press or the cancel key sets the view's own timer with no delay, so an early dismissal
    // leaves through the same slide-out below as the timeouts set in prv_first_use_copy.
    if (code == kEvMouseDown || (code == kEvKeypress && static_cast<uint32_t>(value) == peluGetKeyCode("cancel"))) {
        (void)peluSetTimer(view, 0, kQuickSettingsFirstUseTimer);
    } else if (code == kEvTimer && static_cast<uint64_t>(second) == kQuickSettingsFirstUseTimer) {
        (void)AppView_SlideOut(view, 8);
    }
    return 0;
}
