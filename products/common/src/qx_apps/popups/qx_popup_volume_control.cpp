// "VolumeControl": the volume of the active audio stream (the call, music or
// the assistant's speech), opened over another popup that learns how it closed.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_music.h"
#include "products/common/src/qx_apps/popups/qx_popup_music_common.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"

using namespace qx_music_popups;

namespace {

// Shows and changes the volume of whichever audio stream is active, asking for that stream afresh
// at each event instead of storing it. Opening and closing run through prv_notice, which fills the
// per-popup state on insertion and hands the result back on discard. View events enter at
// prv_callback, which picks a handler by element id and then continues to shared handling of
// signals and cancel keys. Volume buttons change the level first and then read it back, so the bar
// shows what the audio or hands-free service reports. Calls use the hands-free volume, while the
// other streams use the audio volume.
constexpr int32_t kStreamNone = 0;
constexpr int32_t kStreamMusic = 1;
constexpr int32_t kStreamVoice = 2;
constexpr int32_t kStreamCall = 3;
constexpr uint16_t kBtVolumeChanged = 27;
constexpr uint16_t kMusicVolumeChanged = 2048;

// Holds each class that prv_main_event may put on "main", so one strip clears the look of an
// earlier stream. The strip call passes the length as a literal 12, so a class added here needs
// that number raised too.
constexpr const char* kMainClasses[] = {"in-call",  "local", "remote", "voice", "harmon", "halo",
                                        "tunewave", "orla",  "halvon", "muted", "medium", "max"};
constexpr const char* kMuted[] = {"muted"};

tQxVolumeControlState* prv_state(tQxPopupContext* context) {
    return static_cast<tQxVolumeControlState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

// Gives the hands-free volume as 0 to 100. On failure it returns false and leaves percent
// untouched, so callers start it at 0 or ignore it. The clamp comes before the narrowing to eight
// bits: a reading of 300 becomes 100, where a bare cast would give 44.
bool prv_call_volume(uint8_t* percent) {
    uint16_t v = 0;
    if (Qxpub_Bluetooth_HandsfreeGetVolume(&v) != kqx_ok) {
        return false;
    }
    *percent = static_cast<uint8_t>(v > 100 ? 100 : v);
    return true;
}

// The audio volume to show: 0 when muted or unreadable; muted tells which.
uint8_t prv_audio_volume(bool* muted) {
    uint8_t percent = 0;
    uint8_t mute = 0;
    if (Qxpub_Audio_GetVolume(&percent, &mute) != kqx_ok) {
        *muted = false;
        return 0;
    }
    *muted = mute != 0;
    return mute != 0 ? 0 : percent;
}

// True when no active output device can be read, which is taken to mean that sound comes from the
// built-in speaker. A failed query for another reason counts the same way.
bool prv_speaker_only() {
    tQxBtClassicDevice device{};
    return Qxpub_AudioOutput_GetActiveDevice(&device) != kqx_ok;
}

void prv_set_bar(PELUview* view, int32_t value) { SetValue(view, Find(view, "volume-bar"), value, 0); }

// "volume-bar" from the stream's volume; nothing without a stream.
void prv_refresh_bar(PELUview* view) {
    int32_t stream = Qxpub_Audio_GetActiveStream();
    if (stream == kStreamCall) {
        uint8_t percent = 0;
        prv_set_bar(view, prv_call_volume(&percent) ? percent : 0);
    } else if (stream == kStreamMusic || stream == kStreamVoice) {
        bool muted = false;
        prv_set_bar(view, prv_audio_volume(&muted));
    }
}

// Redraws the bar and the "muted" class on the button's parent together. The two branches treat a
// failed read differently: a call shows 0 without the class, while other streams show 0 with it,
// since their test looks at the shown value. A zero button handle still updates the bar and skips
// the class.
void prv_mute_refresh(PELUview* view, PELUelementHandle button) {
    bool zero = false;
    if (Qxpub_Audio_GetActiveStream() == kStreamCall) {
        uint8_t percent = 0;
        bool read = prv_call_volume(&percent);
        prv_set_bar(view, read ? percent : 0);
        zero = read && percent == 0;
    } else {
        bool muted = false;
        uint8_t shown = prv_audio_volume(&muted);
        prv_set_bar(view, shown);
        zero = muted || shown == 0;
    }
    PELUelementHandle parent = button != 0 ? peluGetParentElement(view, button, "*") : 0;
    if (parent != 0) {
        (void)Qxgui_PopupUtils_StripAndSetClass(view, parent, zero ? "muted" : "", kMuted, 1);
    }
}

int32_t prv_main_event(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                       int64_t, int64_t) {
    // The look is chosen at preload alone; later volume changes move the bar but do not come back
    // here.
    if (code != kEvPreload) {
        return 0;
    }
    tQxVolumeControlState* s = prv_state(context);
    (void)Qxgui_PopupUtils_StripClasses(view, element, kMainClasses, 12);
    switch (Qxpub_Audio_GetActiveStream()) {
        case kStreamMusic: {
            sQxMusicSource source{};
            // The source is kept as raw bytes in the popup state, and memcpy reads it without
            // needing that buffer to be aligned for the struct. A source of 0 means none is saved
            // yet, so it is fetched and written back for later use.
            std::memcpy(&source, s->opener_data, sizeof(source));
            if (source.source == 0) {
                if (Qxpub_Music_GetSource(&source) != kqx_ok) {
                    return 0;
                }
                // A freshly read source 2 has its local part cleared before saving, so no stale
                // local value is stored with it.
                if (source.source == 2) {
                    source.local_source = 0;
                }
                std::memcpy(s->opener_data, &source, sizeof(source));
            }
            if (source.source == 2) {
                (void)Qxgui_PopupUtils_StripAndSetClass(view, element, "remote", nullptr, 0);
            } else if (source.source == 1) {
                (void)Qxgui_PopupUtils_StripAndSetClass(view, element, "local", nullptr, 0);
                // The extra look joins "local" rather than replacing it, because no strip list is
                // passed. For example, local_source 4 gives both "local" and "halo", and an
                // unlisted value leaves "local" by itself.
                const char* look = source.local_source == 2   ? "harmon"
                                   : source.local_source == 4 ? "halo"
                                   : source.local_source == 5 ? "tunewave"
                                                              : nullptr;
                if (look != nullptr) {
                    (void)Qxgui_PopupUtils_StripAndSetClass(view, element, look, nullptr, 0);
                }
            }
            break;
        }
        case kStreamVoice: {
            uint32_t assistant = 0;
            if (QxSystemSettings_Get(kqx_system_setting_active_voice_asst, &assistant, sizeof(assistant)) != kqx_ok) {
                return 0;
            }
            (void)Qxgui_PopupUtils_StripAndSetClass(view, element, "voice", nullptr, 0);
            if (assistant == 1 || assistant == 2) {
                (void)Qxgui_PopupUtils_StripAndSetClass(view, element, assistant == 1 ? "orla" : "halvon", nullptr, 0);
            }
            break;
        }
        case kStreamCall: {
            uint8_t percent = 0;
            // A failed read adds no class at all. Otherwise 0 gives "muted", 1 to 50 "medium" and
            // 51 to 100 "max".
            if (prv_call_volume(&percent)) {
                (void)Qxgui_PopupUtils_StripAndSetClass(view, element, "in-call", nullptr, 0);
                (void)Qxgui_PopupUtils_StripAndSetClass(view, element,
                                                        percent == 0    ? "muted"
                                                        : percent <= 50 ? "medium"
                                                                        : "max",
                                                        nullptr, 0);
            }
            break;
        }
        default: break;
    }
    return 0;
}

int32_t prv_bar_event(PELUview* view, PELUelementHandle, tQxPopupContext*, uint32_t code, int64_t, int64_t, int64_t) {
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_signal) {
        prv_refresh_bar(view);
    }
    return 0;
}

// Shared by both volume buttons. A refused change returns early, leaving the bar and animation
// alone. With no active stream the audio volume still steps and the button animates, but the bar
// stays as it was.
void prv_step(PELUview* view, PELUelementHandle element, bool up) {
    int32_t stream = Qxpub_Audio_GetActiveStream();
    if (stream == kStreamCall) {
        if ((up ? Qxpub_Bluetooth_HandsfreeVolumeUp() : Qxpub_Bluetooth_HandsfreeVolumeDown()) != kqx_ok) {
            return;
        }
        uint8_t percent = 0;
        prv_set_bar(view, prv_call_volume(&percent) ? percent : 0);
    } else {
        if ((up ? Qxpub_Audio_VolumeUp() : Qxpub_Audio_VolumeDown()) != kqx_ok) {
            return;
        }
        if (stream != kStreamNone) {
            bool muted = false;
            prv_set_bar(view, prv_audio_volume(&muted));
            // The level is read directly here because prv_audio_volume reports 0 while muted,
            // which would disable "volume-down" at a muted 40. The buttons are disabled at the
            // ends, 0 and 100. Stepping also lifts the mute, and the refresh comes after that so
            // the bar and class show the unmuted state.
            if (stream == kStreamVoice && prv_speaker_only()) {
                uint8_t percent = 0;
                uint8_t mute = 0;
                (void)Qxpub_Audio_GetVolume(&percent, &mute);
                SetState(view, Find(view, "volume-down"), percent == 0 ? kStateDisable : kStateEnable);
                SetState(view, Find(view, "volume-up"), percent > 99 ? kStateDisable : kStateEnable);
                (void)Qxpub_Audio_Unmute(stream);
                prv_mute_refresh(view, Find(view, "volume-mute-button"));
            }
        }
    }
    PELUelementHandle parent = peluGetParentElement(view, element, "*");
    if (parent != 0) {
        (void)peluAnimateWidget(view, parent, up ? kAnimHighlight : kAnimUnhighlight, 1);
    }
}

int32_t prv_down_event(PELUview* view, PELUelementHandle element, tQxPopupContext*, uint32_t code, int64_t, int64_t,
                       int64_t) {
    if (code == kqx_pelu_ev_activate) {
        prv_step(view, element, false);
    }
    return 0;
}

int32_t prv_up_event(PELUview* view, PELUelementHandle element, tQxPopupContext*, uint32_t code, int64_t, int64_t,
                     int64_t) {
    if (code == kqx_pelu_ev_activate) {
        prv_step(view, element, true);
    }
    return 0;
}

// The button is enabled on load just for the voice stream on the built-in speaker. Activation
// unmutes in that same case when the mute flag reads as set; a failed read falls through to
// muting.
int32_t prv_mute_event(PELUview* view, PELUelementHandle element, tQxPopupContext*, uint32_t code, int64_t, int64_t,
                       int64_t) {
    int32_t stream = Qxpub_Audio_GetActiveStream();
    bool own_speaker = stream == kStreamVoice && prv_speaker_only();
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        SetState(view, element, own_speaker ? kStateEnable : kStateDisable);
    } else if (code == kqx_pelu_ev_activate) {
        uint8_t percent = 0;
        uint8_t muted = 0;
        if (own_speaker && Qxpub_Audio_GetVolume(&percent, &muted) == kqx_ok && muted != 0) {
            (void)Qxpub_Audio_Unmute(stream);
        } else if (stream == kStreamCall) {
            (void)Qxpub_Bluetooth_HandsfreeMute();
        } else {
            (void)Qxpub_Audio_Mute(stream);
        }
        prv_mute_refresh(view, element);
    }
    return 0;
}

// Ids must match the element names in the view, since prv_callback looks rows up by id.
constexpr tHandlerRow kRows[] = {
    {"main", &prv_main_event},        {"swipe-back-handle", &SwipeBackRow},    {"volume-bar", &prv_bar_event},
    {"volume-down", &prv_down_event}, {"volume-mute-button", &prv_mute_event}, {"volume-up", &prv_up_event},
};

uint32_t prv_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* data) {
    tQxVolumeControlState* s = context != nullptr ? prv_state(context) : nullptr;
    // Insertion saves the opener and its data in the popup state, which the discard step below
    // relies on. If ChildInsert refuses, the popup is discarded at once.
    if (IsInsertion(op)) {
        if (!ChildInsert(context, channel, data, &s->opener, &s->result, s->opener_data)) {
            return kqx_popup_req_discard;
        }
        return kqx_popup_req_no_change;
    }
    if (op == kqx_popup_op_live_show) {
        // A Bluetooth volume change matters here just during a call, as the bar shows the audio
        // volume otherwise. Music volume changes ask for a signal whatever the stream, and
        // prv_refresh_bar then picks the right source.
        if (channel == kqx_msg_bt && subtype == kBtVolumeChanged) {
            return Qxpub_Audio_GetActiveStream() == kStreamCall ? kqx_popup_req_signal : kqx_popup_req_no_change;
        }
        if (channel == kqx_msg_music && subtype == kMusicVolumeChanged) {
            return kqx_popup_req_signal;
        }
        return kqx_popup_req_no_change;
    }
    if (op == kqx_popup_op_discard && s != nullptr) {
        ChildDiscard(context, s->opener, &s->result);
    }
    return kqx_popup_req_no_change;
}

const char* prv_view_path(tQxPopupContext*) { return "./Resources/popups/popup_volume_control.view"; }

int32_t prv_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                     int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    // This check comes before anything reads the context, because the handlers and the cancel
    // branch use its private data.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    const tHandlerRow* row = FindRow(kRows, sizeof(kRows) / sizeof(kRows[0]), Id(view, element));
    if (row != nullptr) {
        int32_t rc = row->handler(view, element, context, code, value, first, second);
        // A non-zero result ends the event here. The handlers defined above return 0, so their
        // events go on to the signal, cancel and default handling.
        if (rc != 0) {
            return rc;
        }
    }
    if (code == kqx_pelu_ev_signal) {
        prv_refresh_bar(view);
    } else if (IsCancelKey(code, value)) {
        // The result is stored before the discard is requested, so that ChildDiscard finds it when
        // the discard notice arrives.
        prv_state(context)->result = kChildResultBack;
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// The functions above are local to this file and are reached from outside through the pointers in
// this descriptor.
const tQxPopupDescriptor g_qx_popup_volume_control = {"VolumeControl", &prv_notice, &prv_view_path, nullptr, 11, 16, 1,
                                                      &prv_callback};
