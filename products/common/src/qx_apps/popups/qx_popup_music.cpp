// "Music", the watch's music remote, and "MusicDownloadPaused", the notice
// that music transfers stopped when the charger went.
#include "products/common/src/qx_apps/popups/qx_popup_music.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popup_music_common.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

using namespace qx_music_popups;

namespace {

constexpr uint32_t kSourceNone = 0;
constexpr uint32_t kSourceLocal = 1;
constexpr uint32_t kSourceRemote = 2;
constexpr uint8_t kVoiceAssistantId = 26;
constexpr uint8_t kManageDevicesId = 40;
constexpr uint8_t kOutputControlId = 41;
constexpr uint8_t kSourceControlId = 42;
constexpr uint8_t kVolumeControlId = 43;
constexpr uint16_t kMusicStatus = 128;
constexpr uint16_t kLauncherEndApp = 106;
constexpr uint8_t kNoApp = 127;
constexpr uint32_t kOutputStateLinkUp = 2;
constexpr uint32_t kTrackQueryNoTrackButMusic = 3;
constexpr uint32_t kKindNoPrevious = 4;
constexpr char kEllipsis[] = "\xE2\x80\xA6";
constexpr char kImages[] = "./Resources/popups/images/music/";

constexpr int32_t kTextNoTitle = 0x3705B2AF;
constexpr int32_t kTextNoArtist = 0x182BAA2D;
constexpr int32_t kTextMusicOnly = 0x0BAE62EA;
constexpr int32_t kTextNoHeadphones = 0x3570E368;
constexpr int32_t kTextTransfer = 0x2D854AB9;
constexpr int32_t kTextNoLocalMusic = 0x338F7C92;
constexpr int32_t kTextRemoteIdle = 0x35CD90F8;
constexpr int32_t kTextPhoneDown = 0x31D24C7A;
constexpr int32_t kTextCode15 = 0x26AC6A74;
constexpr int32_t kTextNoOutput = 0x0CA9363A;
constexpr int32_t kTextPhoneGone = 0x27213C99;
constexpr int32_t kTextCode13 = 0x39E7E914;

constexpr const char* kLooks[] = {"halo", "harmon", "tunewave"};

// Time in milliseconds of the last music activity, with 0 meaning none. Like the transfer mark it
// lives outside the popup's state, because the show notice updates it before a popup exists.
uint32_t s_last_activity = 0;
// Time in seconds at which a transfer was last announced, or 0 for none. Note the unit differs
// from s_last_activity.
uint32_t s_transfer_mark = 0;
// Replacement service calls. An empty member means the public function is used, so a caller can
// override a single call and leave the rest.
tQxMusicPopupServices s_services{};

eQxStatus prv_transfer(uint32_t kind, uint8_t* out) {
    return s_services.is_transfer_active != nullptr ? s_services.is_transfer_active(kind, out)
                                                    : Qxpub_Music_IsTransferActive(kind, out);
}

// Asks for the current track while letting the caller pass null for results it doesn't need.
// Locals stand in for the null arguments, so prv_track(nullptr, nullptr, nullptr) serves as a
// plain "is there a track" test.
eQxStatus prv_track(uint32_t* kind, tQxMusicTrackInfo* info, uint32_t* position) {
    uint32_t k = 0;
    tQxMusicTrackInfo i{};
    uint32_t p = 0;
    eQxStatus rc = s_services.get_current_track != nullptr
                       ? s_services.get_current_track(kind != nullptr ? kind : &k, nullptr, info != nullptr ? info : &i,
                                                      nullptr, position != nullptr ? position : &p)
                       : Qxpub_Music_GetCurrentTrack(kind != nullptr ? kind : &k, nullptr, info != nullptr ? info : &i,
                                                     nullptr, position != nullptr ? position : &p);
    return rc;
}

eQxStatus prv_play_state(uint32_t* out) {
    return s_services.get_play_state != nullptr ? s_services.get_play_state(out) : Qxpub_Music_GetPlayState(out);
}

tQxMusicPopupState* prv_state(tQxPopupContext* context) {
    return static_cast<tQxMusicPopupState*>(Qxgui_PopupMgr_GetPrivateData(context));
}

void prv_touch() { s_last_activity = Qx_Vos_GetTimeMs(); }

// The cached source, read from the service when not known yet.
bool prv_source(tQxMusicPopupState* s) {
    if (s->source.source != kSourceNone) {
        return true;
    }
    sQxMusicSource read{};
    if (Qxpub_Music_GetSource(&read) != kqx_ok) {
        return false;
    }
    // A remote source has no local part. Clearing it here keeps later comparisons of the two
    // fields from failing on a leftover value.
    if (read.source == kSourceRemote) {
        read.local_source = 0;
    }
    s->source = read;
    // The value read is cached even when it is "none", but the result is then false, and the next
    // call reads the service again because the cache test fails on kSourceNone. Setting the cached
    // source to kSourceNone is thus the way to force a new read.
    return read.source != kSourceNone;
}

bool prv_is_local(tQxMusicPopupState* s) { return prv_source(s) && s->source.source == kSourceLocal; }

// Derives the three-way play state. Without a track the play state isn't queried at all. Service
// state 0 means playing; another value, or a failed query, counts as loaded but not playing.
void prv_refresh_play_state(tQxMusicPopupState* s) {
    uint32_t state = 0;
    if (prv_track(nullptr, nullptr, nullptr) != kqx_ok) {
        s->play_state = kqx_music_ps_no_track;
    } else {
        s->play_state = prv_play_state(&state) == kqx_ok && state == 0 ? kqx_music_ps_playing : kqx_music_ps_loaded;
    }
}

// Sets or clears bits in the status word; `bit` may be a mask of several, as in the call that
// clears no-output and transfer together.
void prv_set_bit(tQxMusicPopupState* s, uint16_t bit, bool on) {
    s->status = static_cast<uint16_t>(on ? (s->status | bit) : (s->status & ~bit));
}

// Decides whether a running music transfer blocks the popup, and keeps the transfer bit and the
// shared mark in step with that. It also refreshes the play state as a side effect, which callers
// use. Returns true only when blocked, and then a redraw is already requested.
bool prv_update_transfer_state(tQxMusicPopupState* s) {
    uint8_t a = 0;
    uint8_t b = 0;
    bool ok = prv_transfer(2, &a) == kqx_ok && prv_transfer(4, &b) == kqx_ok;
    prv_refresh_play_state(s);
    // Leaving the blocked state also drops the mark, so the hold time can't block again until a
    // new transfer is announced.
    auto clear = [&] {
        prv_set_bit(s, kqx_music_st_transfer, false);
        s_transfer_mark = 0;
        return false;
    };
    if (!ok) {
        return clear();
    }
    bool block = false;
    bool readable = prv_source(s);
    if (a != 0 || b != 0) {
        // For a while after the announcement an active transfer blocks whatever the source, even
        // during playback. The difference of unsigned seconds stays right if the clock value
        // wraps.
        if (s_transfer_mark != 0 && Qx_Vos_GetTimeSec() - s_transfer_mark < QX_MUSIC_TRANSFER_HOLD_S) {
            block = true;
        } else if (!readable || (s->source.source == kSourceLocal && s->source.local_source == 0)) {
            block = true;
        }
    }
    if (!block) {
        // Past the hold time, music that is playing wins over a transfer.
        if (s->play_state == kqx_music_ps_playing) {
            return clear();
        }
        // A transfer then blocks only its own source: kind 2 goes with local source 2 and kind 4
        // with local source 4. With a = 1, b = 0 and local source 4 the result is false, so the
        // popup stays usable and the mark is cleared.
        block = readable && s->source.source == kSourceLocal &&
                ((a != 0 && s->source.local_source == 2) || (b != 0 && s->source.local_source == 4));
    }
    if (!block) {
        return clear();
    }
    prv_set_bit(s, kqx_music_st_transfer, true);
    s->refresh |= QX_MUSIC_REFRESH_REDRAW;
    return true;
}

// Brings the status bits in line with the source and its output. A remote source is judged by the
// link state and a local one by the active output device; the bits of the other case are cleared,
// so a change of source leaves no stale reason for blocking.
void prv_update_source_state(tQxMusicPopupState* s) {
    bool readable = prv_source(s);
    if (readable && s->source.source == kSourceRemote) {
        prv_set_bit(s, kqx_music_st_no_output | kqx_music_st_transfer, false);
        uint32_t state = 0;
        bool down = Qxpub_AudioOutput_GetState(&state) != kqx_ok || state != kOutputStateLinkUp;
        // A redraw is requested only when the link bit really changes. The comparison has to come
        // before the bit is written below.
        if (down != ((s->status & kqx_music_st_remote_down) != 0)) {
            s->refresh |= QX_MUSIC_REFRESH_REDRAW;
        }
        prv_set_bit(s, kqx_music_st_remote_down, down);
        // The remote source is selected again while the link is down or the remote is not ready,
        // and the cache is set to match without a new read.
        if (down || s->remote_ready == 0) {
            (void)Qxpub_Music_SetSource(kSourceRemote);
            s->source = {kSourceRemote, 0};
        }
        return;
    }
    prv_set_bit(s, kqx_music_st_remote_down, false);
    tQxBtClassicDevice device{};
    bool no_output = Qxpub_AudioOutput_GetActiveDevice(&device) != kqx_ok;
    if (no_output) {
        s->play_state = kqx_music_ps_no_track;
    }
    // As with the remote link, the old bit is compared before it is overwritten so that only a
    // change causes a redraw.
    if (no_output != ((s->status & kqx_music_st_no_output) != 0)) {
        s->refresh |= QX_MUSIC_REFRESH_REDRAW;
    }
    prv_set_bit(s, kqx_music_st_no_output, no_output);
    (void)prv_update_transfer_state(s);
}

// Tells whether there is something the playback controls can act on. The transfer state is updated
// first, because the mark tested on the next line may be cleared by it. A local source needs a
// readable library or playback; a remote one needs playback or recent activity.
bool prv_is_music_available(tQxMusicPopupState* s) {
    (void)prv_update_transfer_state(s);
    if (s_transfer_mark != 0 || ((s->status & kqx_music_st_music) != 0 && (s->status & kqx_music_st_track) == 0)) {
        return true;
    }
    bool playing = s->play_state == kqx_music_ps_playing;
    if (prv_is_local(s)) {
        uint32_t info = 0;
        return Qxpub_Music_GetLocalLibraryInfo(&info) == kqx_ok || playing;
    }
    // Time 0 is excluded explicitly, since shortly after start the clock minus 0 would also be
    // below the hold time and look like recent activity.
    return playing || (s_last_activity != 0 && Qx_Vos_GetTimeMs() - s_last_activity < QX_MUSIC_ACTIVITY_HOLD_MS);
}

// Resets the popup's state and fills it from the file and the services. It runs at insertion and
// again when the shortcut is pressed on a live popup, so bits set earlier are lost; the notice
// code that wants a bit kept sets it after this call.
void prv_music_init(tQxMusicPopupState* s) {
    *s = tQxMusicPopupState{};
    std::FILE* f = Qx_Vfs_Fopen(QX_MUSIC_FIRST_USE_FILE, "rb");
    if (f != nullptr) {
        uint8_t byte = 0;
        // A missing or empty file leaves first_use at 0, and the splash is then shown.
        if (std::fread(&byte, 1, 1, f) == 1) {
            s->first_use = byte;
        }
        (void)Qx_Vfs_Fclose(f);
    }
    tQxBtClassicDevice device{};
    // An output is requested before prv_update_source_state runs, as that call looks up the active
    // device and sets the no-output bit from what it finds.
    if (Qxpub_AudioOutput_GetActiveDevice(&device) != kqx_ok) {
        tQxBtClassicDevice wanted{};
        wanted.address = {{0xC4, 0xA1, 0xA2, 0xA3, 0xA4, 0xA7}};
        (void)Qxpub_AudioOutput_SelectDevice(&wanted);
    }
    // prv_slot does nothing while `refresh` is 0, so without this the first load would leave the
    // track slots unfilled.
    s->refresh |= QX_MUSIC_REFRESH_REDRAW;
    prv_refresh_play_state(s);
    prv_update_source_state(s);
    Qxgui_Popups_SetMusicActive(true);
}

// Loads the first playlist the enumeration yields, used when a popup is inserted with no current
// track. Handle 0 means there is no playlist, and playback is left alone. A playlist is released
// after loading, and the enumeration is ended on both paths.
void prv_load_first_playlist() {
    uint32_t count = 0;
    int32_t enumerator = Qxpub_Music_PlaylistEnumBegin(&count);
    uint32_t tracks = 0;
    int32_t playlist = s_services.playlist_enum_next != nullptr ? s_services.playlist_enum_next(enumerator, &tracks)
                                                                : Qxpub_Music_PlaylistEnumNext(enumerator, &tracks);
    if (playlist != 0) {
        (void)Qxpub_Music_Pause();
        (void)(s_services.load_playlist != nullptr ? s_services.load_playlist(playlist, 0, 1)
                                                   : Qxpub_Music_LoadPlaylist(playlist, 0, 1));
        (void)Qxpub_Music_PlaylistRelease(playlist);
    }
    (void)Qxpub_Music_PlaylistEnumEnd(enumerator);
}

const tQxMusicEvent* prv_event(const void* data) { return static_cast<const tQxMusicEvent*>(data); }

// Passes a live event on to the device and output popups if they are queued. The forward record
// sits on the stack and holds the caller's payload pointer, so both are good only for the duration
// of this call.
void prv_forward(tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* payload) {
    tQxMusicForward forward{channel, subtype, payload};
    if (Qxgui_Popups_IsQueued(kManageDevicesId)) {
        (void)Qxgui_Popups_Notify(context, kManageDevicesId, &forward);
    }
    if (Qxgui_Popups_IsQueued(kOutputControlId)) {
        (void)Qxgui_Popups_Notify(context, kOutputControlId, &forward);
    }
}

// Handles Bluetooth events for a live popup. A cached local source is dropped and read afresh,
// while a remote one is kept; whichever is known is then set in the service again before the event
// itself is looked at.
uint32_t prv_live_bt(tQxMusicPopupState* s, uint16_t subtype) {
    if (s->source.source == kSourceLocal) {
        s->source.source = kSourceNone;
        (void)prv_source(s);
    }
    if (s->source.source != kSourceNone) {
        (void)Qxpub_Music_SetSource(s->source.source);
    }
    switch (subtype) {
        case 4:
        case 5:
        case 6: prv_update_source_state(s); return kqx_popup_req_refresh;
        case 17:
        case 18:
        case 19:
        case 20: {
            bool connected = Qxpub_AudioOutput_IsConnected();
            // Subtypes 17 and 18 are expected with a connection and 19 and 20 without one. An
            // event that disagrees with the present state is ignored: 19 while connected compares
            // false with true and returns 0.
            if ((subtype <= 18) != connected) {
                return 0;
            }
            s->remote_ready = subtype == 17 || subtype == 19 ? 1 : 0;
            // While the source popup is queued, the source state is left untouched, and only the
            // readiness flag is recorded.
            if (!Qxgui_Popups_IsQueued(kSourceControlId)) {
                prv_update_source_state(s);
            }
            return kqx_popup_req_refresh;
        }
        default: return 0;
    }
}

// Handles music events for a live popup. Events from a source other than the cached one are mostly
// dropped; for matching ones the play state, the two code bits and the refresh flags are updated.
// The refresh flags are used up when the view loads: prv_slot reads them and prv_popup clears
// them.
uint32_t prv_live_music(tQxMusicPopupState* s, uint16_t subtype, const tQxMusicEvent* ev) {
    if (ev == nullptr) {
        return 0;
    }
    bool readable = prv_source(s);
    // Subtype 8 needs only the source to match, not the local part, so it is accepted when the
    // local source differs.
    bool same = readable && ev->source.source == s->source.source &&
                (subtype == 8 || ev->source.local_source == s->source.local_source);
    if (!same) {
        if (subtype == 8 && ev->source.source == 1 && ev->source.local_source == 6) {
            prv_refresh_play_state(s);
            s->refresh |= QX_MUSIC_REFRESH_REDRAW | QX_MUSIC_REFRESH_SLIDE;
            return kqx_popup_req_refresh;
        }
        // A transfer announced for another source still sets the mark, because the block for the
        // hold time doesn't depend on the source.
        if (subtype == kMusicStatus && ev->zero == 14) {
            s_transfer_mark = Qx_Vos_GetTimeSec();
            (void)prv_update_transfer_state(s);
        }
        return 0;
    }
    // The old code bits are saved before being cleared, so that the check after the switch can
    // tell whether the visible state changed. The cases below put back the ones that still apply.
    uint16_t before = s->status & (kqx_music_st_code13 | kqx_music_st_code15);
    bool had13 = (s->status & kqx_music_st_code13) != 0;
    prv_set_bit(s, kqx_music_st_code13 | kqx_music_st_code15, false);
    switch (subtype) {
        case 1:
            s->refresh |= QX_MUSIC_REFRESH_REDRAW | QX_MUSIC_REFRESH_SLIDE;
            prv_touch();
            break;
        case 2:
        case 8: {
            if (subtype == 8) {
                s->refresh |= QX_MUSIC_REFRESH_REDRAW;
            }
            s->play_state = readable ? kqx_music_ps_loaded : kqx_music_ps_no_track;
            prv_set_bit(s, kqx_music_st_changed, true);
            prv_touch();
            prv_update_source_state(s);
            if (subtype == 8) {
                // The earlier clearing was for events that end the condition; subtype 8 does not,
                // so the former bit 13 is restored.
                prv_set_bit(s, kqx_music_st_code13, had13);
            }
            // Both ways of returning early have already requested a redraw, subtype 8 above and
            // the transfer update on its own, so skipping the comparison of the code bits loses
            // nothing.
            if (prv_update_transfer_state(s) || subtype == 8) {
                return kqx_popup_req_refresh;
            }
            break;
        }
        case 4:
            s->play_state = readable ? kqx_music_ps_playing : kqx_music_ps_no_track;
            prv_set_bit(s, kqx_music_st_changed, true);
            prv_touch();
            break;
        case kMusicStatus:
            prv_refresh_play_state(s);
            prv_update_source_state(s);
            prv_touch();
            switch (ev->zero) {
                case 0:
                // Codes 0 and 6 leave condition 13 as it was. If it was set, it has been cleared
                // and set again by now, and the comparison below sees no change. A code with no
                // case of its own leaves it cleared, which then causes a redraw.
                case 6: prv_set_bit(s, kqx_music_st_code13, had13); break;
                case 13: prv_set_bit(s, kqx_music_st_code13, true); break;
                case 14:
                    s_transfer_mark = Qx_Vos_GetTimeSec();
                    (void)prv_update_transfer_state(s);
                    break;
                case 15: prv_set_bit(s, kqx_music_st_code15, true); break;
                default: break;
            }
            break;
        default: break;
    }
    if ((s->status & (kqx_music_st_code13 | kqx_music_st_code15)) != before) {
        s->refresh |= QX_MUSIC_REFRESH_REDRAW;
    }
    return kqx_popup_req_refresh;
}

// Handles requests from other popups, told apart by subtype: 4 is the result of a child popup, 3 a
// newly chosen source and 1 a request to show this popup again. The record's result is set to 0
// before any of them is examined.
uint32_t prv_live_request(tQxPopupContext* context, tQxMusicPopupState* s, uint16_t subtype, const void* data) {
    tQxPopupShowRecord* record = ShowRecord(kPopupChannel, data);
    if (record == nullptr) {
        return kqx_popup_req_refresh;
    }
    record->result = 0;
    if (subtype == 4) {
        if (record->caller_id == 0 || record->data == nullptr) {
            return kqx_popup_req_no_change;
        }
        uint32_t result = 0;
        std::memcpy(&result, record->data, sizeof(result));
        // Going back from a child closes the music popup as well; other results leave it up.
        return result == kChildResultBack ? kqx_popup_req_discard : kqx_popup_req_no_change;
    }
    if (subtype == 3) {
        if (record->data == nullptr) {
            return kqx_popup_req_no_change;
        }
        sQxMusicSource given{};
        std::memcpy(&given, record->data, sizeof(given));
        // An unchanged source is answered without touching the state, which avoids a needless
        // redraw.
        if (given.source == s->source.source && given.local_source == s->source.local_source) {
            return kqx_popup_req_no_change;
        }
        s->source = given;
        prv_update_source_state(s);
        s->refresh |= QX_MUSIC_REFRESH_REDRAW;
        // A reload is asked for only if the source popup made the change. Another caller gets the
        // new source stored and a redraw flagged for the next load.
        return record->caller_id == kSourceControlId ? kqx_popup_req_resort_reload : kqx_popup_req_no_change;
    }
    if (subtype == 1) {
        return kqx_popup_req_resort;
    }
    (void)context;
    return kqx_popup_req_no_change;
}

// Entry point for the popup manager. A show is decided without a context, from the event and the
// shared marks; insertion builds the state; live events go to the handler for their channel;
// discarding clears the music-active flag and the transfer mark.
uint32_t prv_music_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* data) {
    if (op == kqx_popup_op_show) {
        if (Qxgui_Popups_IsQueued(kVoiceAssistantId)) {
            return 0;
        }
        if (channel == kqx_msg_music) {
            const tQxMusicEvent* ev = prv_event(data);
            if (ev == nullptr) {
                return 0;
            }
            bool display = Qxgui_PopupMgr_IsDisplayOn();
            uint32_t code = ev->zero;
            // Only with the display on can a music event raise the popup: status codes 10, 13, 14
            // and 15, or subtype 4 from a local source. With the display off the event can still
            // count as activity below.
            bool raise =
                display && ((subtype == kMusicStatus && (code == 10 || code == 13 || code == 14 || code == 15)) ||
                            (subtype == 4 && ev->source.source == kSourceLocal));
            if (raise) {
                if (code == 14 && subtype == kMusicStatus) {
                    s_transfer_mark = Qx_Vos_GetTimeSec();
                }
                prv_touch();
                // Local source 6 doesn't raise the popup, although its activity, and a transfer
                // mark for code 14, have been recorded by now.
                return ev->source.local_source == 6 ? 0 : kqx_popup_req_refresh;
            }
            // Events that don't raise the popup still count as activity if they come from the
            // service's current source. prv_is_music_available uses this later to treat a remote
            // source as available.
            if (subtype == 1 || subtype == 2 || subtype == 4 || (subtype == kMusicStatus && display)) {
                sQxMusicSource current{};
                if (Qxpub_Music_GetSource(&current) == kqx_ok && current.source == ev->source.source) {
                    prv_touch();
                }
            }
            return 0;
        }
        if (channel == kPopupChannel && subtype == 1) {
            tQxPopupShowRecord* record = ShowRecord(channel, data);
            if (record != nullptr) {
                record->result = 0;
            }
            return kqx_popup_req_insert;
        }
        // Bluetooth media events only matter to a Music popup already up.
        return 0;
    }
    tQxMusicPopupState* s = context != nullptr ? prv_state(context) : nullptr;
    if (s == nullptr) {
        return kqx_popup_req_no_change;
    }
    if (IsInsertion(op)) {
        // Initialization comes first because it wipes the status word; the bits for the event that
        // raised the popup are set after it.
        prv_music_init(s);
        if (op == kqx_popup_op_inserted_show && channel == kqx_msg_music && subtype == kMusicStatus &&
            data != nullptr) {
            uint32_t code = prv_event(data)->zero;
            if (code == 15) {
                prv_set_bit(s, kqx_music_st_code15, true);
            } else if (code == 14) {
                // Set again although the show notice already did so, since prv_music_init may have
                // cleared the mark while updating the transfer state.
                s_transfer_mark = Qx_Vos_GetTimeSec();
                (void)prv_update_transfer_state(s);
            } else if (code == 13) {
                prv_set_bit(s, kqx_music_st_code13, true);
            }
        }
        if (prv_track(nullptr, nullptr, nullptr) != kqx_ok) {
            prv_load_first_playlist();
        }
        prv_touch();
        (void)Qxpub_Audio_SetActiveStream(1);
        return kqx_popup_req_no_change;
    }
    if (op == kqx_popup_op_live_shortcut) {
        prv_music_init(s);
        return kqx_popup_req_no_change;
    }
    if (op == kqx_popup_op_live_show) {
        // While the voice assistant is queued, live events are dropped before they are forwarded,
        // so the child popups don't get them either.
        if (Qxgui_Popups_IsQueued(kVoiceAssistantId)) {
            return 0;
        }
        if (channel == kqx_msg_bt || channel == kqx_msg_music) {
            // Child popups get the event before this popup changes its own state from it.
            prv_forward(context, channel, subtype, data);
        }
        if (channel == kqx_msg_bt) {
            return prv_live_bt(s, subtype);
        }
        if (channel == kqx_msg_music) {
            return prv_live_music(s, subtype, prv_event(data));
        }
        if (channel == kPopupChannel) {
            return prv_live_request(context, s, subtype, data);
        }
        return kqx_popup_req_no_change;
    }
    if (op == kqx_popup_op_discard) {
        Qxgui_Popups_SetMusicActive(false);
        s_transfer_mark = 0;
    }
    return kqx_popup_req_no_change;
}

const char* prv_music_view_path(tQxPopupContext*) { return "./Resources/popups/popup_music.view"; }

// ---- view ----

bool prv_showable(const tQxMusicPopupState* s) { return (s->status & QX_MUSIC_ST_SHOWABLE_MASK) == kqx_music_st_track; }

// Gives the playback position in percent. The position is in milliseconds and the duration in
// seconds, so 90000 ms of a 180 s track gives 9000000 / 180000 = 50. The 64-bit product matters
// for positions above about 42.9 million ms, where 32 bits would overflow. `have` is false without
// a track or with duration 0, which also prevents a division by zero.
int32_t prv_progress(bool* have) {
    uint32_t kind = 0;
    tQxMusicTrackInfo info{};
    uint32_t position = 0;
    *have = false;
    if (prv_track(&kind, &info, &position) != kqx_ok || info.duration_s == 0) {
        return 0;
    }
    *have = true;
    return static_cast<int32_t>(static_cast<uint64_t>(position) * 100 /
                                (static_cast<uint64_t>(info.duration_s) * 1000));
}

// Draws the progress and arms the timer that prv_music_callback answers. If nothing is playing, an
// unknown progress is shown as 0; during playback it leaves the dial where it is.
void prv_dial(PELUview* view, tQxMusicPopupState* s) {
    PELUelementHandle dial = Find(view, "progress-dial");
    bool have = false;
    int32_t progress = prv_progress(&have);
    if (s->play_state != kqx_music_ps_playing) {
        SetValue(view, dial, have ? progress : 0, 1);
    } else {
        prv_set_bit(s, kqx_music_st_playing, true);
        if (have) {
            SetValue(view, dial, progress, 1);
        }
    }
    (void)peluSetTimer(view, QX_MUSIC_PROGRESS_MS, QX_MUSIC_PROGRESS_TIMER);
}

// A string id without a text shows as empty, so SetText is not handed a null pointer.
void prv_set_view_text(PELUview* view, PELUelementHandle element, int32_t id) {
    const char* text = appCommon_GetText(view, id);
    SetText(view, element, text != nullptr ? text : "");
}

// Works out the status bits the rest of the view is drawn from. It does so in load phase 1, while
// the other handlers draw in phase 2, so they see finished bits. Preload sets the remote readiness
// and picks the styling class for the local source.
int32_t prv_main(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                 int64_t second) {
    tQxMusicPopupState* s = prv_state(context);
    if (code == kEvPreload) {
        uint32_t state = 0;
        if (Qxpub_AudioOutput_GetState(&state) != kqx_ok) {
            s->remote_ready = 0;
        } else {
            // With the link up the remote is ready. In state 0 the service is asked; in other
            // states, or when the state can't be read, it counts as not ready.
            s->remote_ready = state == kOutputStateLinkUp ? 1
                              : state == 0                ? (Qxpub_AudioOutput_IsRemoteReady() ? 1 : 0)
                                                          : 0;
        }
        // The button caches start at a value that means "not applied yet", so a reload also draws
        // the buttons if no load has done so.
        s->play_button = QX_MUSIC_BUTTON_NONE;
        s->pause_button = QX_MUSIC_BUTTON_NONE;
        if (prv_is_local(s)) {
            uint32_t local = s->source.local_source;
            const char* look = local == 2 ? "harmon" : local == 4 ? "halo" : local == 5 ? "tunewave" : nullptr;
            if (look != nullptr) {
                (void)Qxgui_PopupUtils_StripAndSetClass(view, element, look, kLooks, 3);
            }
        }
    } else if ((code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 1) {
        // The service keeps a byte whose low five bits it checks: the number
        // of known outputs, so that none reads as no paired output.
        tQxBtClassicDevice devices[QX_AUDIO_OUTPUTS_MAX]{};
        uint32_t count = 0;
        if (Qxpub_AudioOutput_GetDevices(devices, &count) != kqx_ok) {
            count = 0;
        }
        uint8_t paired = static_cast<uint8_t>(count & 0x1F);
        bool has_paired = Qxpub_AudioOutput_HasPairedDevice(&paired) == kqx_ok;
        prv_set_bit(s, kqx_music_st_paired, has_paired);
        uint32_t out_state = 0;
        bool state_read = Qxpub_AudioOutput_GetState(&out_state) == kqx_ok;
        // No paired output together with readable state 0 is its own case: the track bit goes, and
        // prv_empty_state shows the headphones text for a local source.
        if (!has_paired && state_read && out_state == 0) {
            prv_set_bit(s, kqx_music_st_idle_unpaired, true);
            prv_set_bit(s, kqx_music_st_track, false);
        } else {
            prv_set_bit(s, kqx_music_st_idle_unpaired, false);
            // While something blocks playback the track isn't queried, and both playback bits are
            // cleared along with the unpaired one.
            if ((s->status & QX_MUSIC_ST_BLOCKING) != 0) {
                prv_set_bit(s, kqx_music_st_idle_unpaired | kqx_music_st_track | kqx_music_st_music, false);
            } else {
                eQxStatus rc = prv_track(nullptr, nullptr, nullptr);
                if (rc == kqx_ok) {
                    prv_set_bit(s, kqx_music_st_track | kqx_music_st_music, true);
                } else if (prv_is_local(s) || !(state_read && out_state == kOutputStateLinkUp)) {
                    prv_set_bit(s, kqx_music_st_track, false);
                    prv_set_bit(s, kqx_music_st_music, rc == kTrackQueryNoTrackButMusic);
                }
            }
        }
    } else if (code == kqx_pelu_ev_unload) {
        // Leaves a redraw pending, so the slots are filled when the view is loaded again.
        s->refresh |= QX_MUSIC_REFRESH_REDRAW;
    }
    return 0;
}

// Finishes a refresh round: it makes the slot that prv_slot has just expanded the current one,
// then clears the refresh flags and the changed bit. It has to run after the slots are drawn,
// because they return early once `refresh` is 0.
int32_t prv_popup(PELUview* view, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                  int64_t second) {
    if (!IsLoadPhase2(code, second)) {
        return 0;
    }
    tQxMusicPopupState* s = prv_state(context);
    if ((s->refresh & QX_MUSIC_REFRESH_SLIDE) != 0) {
        s->slot ^= 1;
    }
    PELUelementHandle dial = Find(view, "progress-dial");
    if (dial != 0) {
        (void)peluAnimateWidget(view, dial, (s->status & kqx_music_st_track) != 0 ? kAnimHighlight : kAnimUnhighlight,
                                1);
    }
    prv_dial(view, s);
    s->refresh = 0;
    prv_set_bit(s, kqx_music_st_changed, false);
    return 0;
}

// Draws one of the two track slots, which take turns so that a new track can slide in over the old
// one. With `slot` at 0 and a slide requested, slot-1 expands and slot-0 collapses; prv_popup then
// sets `slot` to 1, and later redraws without a slide stay on slot-1.
int32_t prv_slot(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                 int64_t second) {
    tQxMusicPopupState* s = prv_state(context);
    if (!IsLoadPhase2(code, second) || s->refresh == 0) {
        return 0;
    }
    int index = -1;
    if (std::sscanf(Id(view, element), "slot-%d", &index) != 1 || index < 0 || index >= 2) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "ASSERT prv_get_swap_index: slot index %d", index);
        return 0;
    }
    // A slot is disabled when the status bits don't amount to a showable track; the text is then
    // left to the empty-state element.
    if (!prv_showable(s)) {
        SetState(view, element, kStateDisable);
        return 0;
    }
    SetState(view, element, kStateEnable);
    bool slide = (s->refresh & QX_MUSIC_REFRESH_SLIDE) != 0;
    uint32_t showing = slide ? (s->slot ^ 1u) : s->slot;
    bool mine = static_cast<uint32_t>(index) == showing;
    SetState(view, element, mine ? kStateExpand : kStateCollapse, slide ? 1 : 0);
    // The slot that isn't showing returns before its text is touched, so it keeps the old track's
    // text while it collapses.
    if (!mine) {
        return 0;
    }
    PELUelementHandle title = Find(view, "title", element);
    PELUelementHandle artist = Find(view, "artist", element);
    uint32_t kind = 0;
    tQxMusicTrackInfo info{};
    uint32_t position = 0;
    if ((s->status & kqx_music_st_track) != 0 && prv_track(&kind, &info, &position) == kqx_ok) {
        // The texts are terminated before use, as fixed-size fields may be filled to the last
        // byte.
        info.title[QX_MUSIC_TRACK_TEXT_SIZE - 1] = '\0';
        info.artist[QX_MUSIC_TRACK_TEXT_SIZE - 1] = '\0';
        // The fitting step comes before the test for an empty title, because a cut text can shrink
        // to the ellipsis alone, and that is shown as it is.
        Qxgui_PopupMusic_FitTrackText(info.title, info.title_cut);
        Qxgui_PopupMusic_FitTrackText(info.artist, info.artist_cut);
        if (info.title[0] == '\0') {
            prv_set_view_text(view, title, kTextNoTitle);
        } else {
            SetText(view, title, info.title);
        }
        if (info.artist[0] == '\0') {
            prv_set_view_text(view, artist, kTextNoArtist);
        } else {
            SetText(view, artist, info.artist);
        }
    } else if ((s->status & kqx_music_st_music) != 0) {
        prv_set_view_text(view, artist, kTextMusicOnly);
    } else {
        SetText(view, artist, "");
    }
    return 0;
}

// The one test behind both prv_playback_container and prv_empty_state, which act on it in opposite
// ways so that one of them is drawn and the other not. It isn't a pure query:
// prv_is_music_available updates the transfer and play state on the way.
bool prv_playback_shown(tQxMusicPopupState* s) {
    return (s->status & (kqx_music_st_track | kqx_music_st_music)) != 0 && (s->status & QX_MUSIC_ST_BLOCKING) == 0 &&
           prv_is_music_available(s) &&
           (prv_track(nullptr, nullptr, nullptr) == kqx_ok || (s->status & kqx_music_st_track) != 0);
}

int32_t prv_playback_container(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code,
                               int64_t, int64_t, int64_t second) {
    if (!IsLoadPhase2(code, second)) {
        return 0;
    }
    const bool shown = prv_playback_shown(prv_state(context));
    int32_t state = shown ? kStateEnable : kStateDisable;
    SetState(view, element, state);
    SetState(view, Find(view, "slot-0"), state);
    SetState(view, Find(view, "slot-1"), state);
    // Nothing to play: the track slots give way to the empty-state text.
    (void)peluSetElementAttributeValue(view, element, "display", shown ? "inline" : "none");
    return 0;
}

// Picks the text shown in place of the playback controls. The conditions are ordered by priority
// and the first match wins, so moving a branch changes what the user reads when several bits are
// set. If the source is unknown or no branch matches, the element keeps the text it has.
int32_t prv_empty_state(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                        int64_t, int64_t second) {
    if (!IsLoadPhase2(code, second)) {
        return 0;
    }
    tQxMusicPopupState* s = prv_state(context);
    if (prv_playback_shown(s)) {
        SetState(view, element, kStateDisable);
        (void)peluSetElementAttributeValue(view, element, "display", "none");
        return 0;
    }
    SetState(view, element, kStateEnable);
    (void)peluSetElementAttributeValue(view, element, "display", "inline");
    // The element is already enabled and drawn at this point; an unreadable source only means that
    // no new text is chosen.
    if (!prv_source(s)) {
        return 0;
    }
    bool local = s->source.source == kSourceLocal;
    bool remote = s->source.source == kSourceRemote;
    uint32_t out_state = 0;
    bool state_read = Qxpub_AudioOutput_GetState(&out_state) == kqx_ok;
    bool link_up = state_read && out_state == kOutputStateLinkUp;
    int32_t text = 0;
    bool set = true;
    uint32_t info = 0;
    if (local && ((s->status & kqx_music_st_paired) == 0 || (s->status & kqx_music_st_idle_unpaired) != 0)) {
        text = kTextNoHeadphones;
    } else if ((s->status & kqx_music_st_transfer) != 0) {
        // Comes before the general "nothing to play" branch, whose condition looks at the blocking
        // bits and the track rather than at the reason.
        text = kTextTransfer;
    } else if ((s->status & QX_MUSIC_ST_BLOCKING) == 0 &&
               ((s->status & kqx_music_st_track) == 0 || (local && Qxpub_Music_GetLocalLibraryInfo(&info) != kqx_ok) ||
                (remote && link_up))) {
        // A local source gets the text about missing local music. For a remote one the readiness
        // flag chooses: 1 gives the idle text and 0 the text for a phone that is down.
        text = local ? kTextNoLocalMusic : s->remote_ready != 0 ? kTextRemoteIdle : kTextPhoneDown;
    } else if ((s->status & kqx_music_st_code15) != 0) {
        text = kTextCode15;
    } else if ((s->status & kqx_music_st_no_output) != 0) {
        text = kTextNoOutput;
    } else if ((s->status & kqx_music_st_remote_down) != 0 && remote) {
        // A nonzero output state or an existing connection means the phone is known but not
        // usable; with neither, the text says it is gone.
        text = (state_read && out_state != 0) || Qxpub_AudioOutput_IsConnected() ? kTextPhoneDown : kTextPhoneGone;
    } else if ((s->status & kqx_music_st_code13) != 0) {
        text = kTextCode13;
    } else {
        set = false;
    }
    if (set) {
        prv_set_view_text(view, element, text);
    }
    return 0;
}

// Shows or hides a control: the markup's "enable" reaches every element of
// the popup when it is first shown, so a control's own state cannot be what
// draws it; the state is set and the control drawn or not with it.
void prv_show_control(PELUview* view, PELUelementHandle element, bool shown) {
    if (element != 0) {
        (void)peluSetElementAttributeValue(view, element, "display", shown ? "inline" : "none");
    }
}

// Couples the widget's state with whether it is drawn: anything except disabled is shown. The
// plain SetState calls elsewhere change the state alone.
void prv_set_control(PELUview* view, PELUelementHandle element, int32_t state) {
    SetState(view, element, state);
    prv_show_control(view, element, state != kStateDisable);
}

// Applies a button state on load, and on reload only when it changed.
void prv_apply_button(PELUview* view, PELUelementHandle element, uint32_t code, int32_t state, int32_t* cache) {
    if (code == kqx_pelu_ev_load || state != *cache) {
        prv_set_control(view, element, state);
        *cache = state;
    }
}

// Music without a track: the case in which the combined play button replaces play and pause.
bool prv_music_only(const tQxMusicPopupState* s) {
    return (s->status & kqx_music_st_music) != 0 && (s->status & kqx_music_st_track) == 0;
}

// Play and pause occupy the controls in turn. With a track and nothing blocking, play is enabled
// exactly when pause is not. If blocked, or with neither a track nor music known, play stays
// enabled while pause may be off. Pressing play also redraws the dial and arms its timer.
int32_t prv_play(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                 int64_t second) {
    tQxMusicPopupState* s = prv_state(context);
    if (IsLoadPhase2(code, second)) {
        int32_t state = kStateEnable;
        if (prv_music_only(s)) {
            state = kStateDisable;
        } else if ((s->status & kqx_music_st_track) != 0 && (s->status & QX_MUSIC_ST_BLOCKING) == 0) {
            state = s->play_state == kqx_music_ps_playing ? kStateDisable : kStateEnable;
        }
        prv_apply_button(view, element, code, state, &s->play_button);
    } else if (code == kqx_pelu_ev_activate) {
        (void)Qxpub_Music_Play();
        prv_dial(view, s);
    }
    return 0;
}

// The counterpart of prv_play. Its default is disabled, so pause appears only when playback is
// running, nothing blocks it and the music-only case doesn't apply.
int32_t prv_pause(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                  int64_t second) {
    tQxMusicPopupState* s = prv_state(context);
    if (IsLoadPhase2(code, second)) {
        int32_t state = kStateDisable;
        if (!prv_music_only(s) && (s->status & QX_MUSIC_ST_BLOCKING) == 0) {
            state = s->play_state == kqx_music_ps_playing ? kStateEnable : kStateDisable;
        }
        prv_apply_button(view, element, code, state, &s->pause_button);
    } else if (code == kqx_pelu_ev_activate) {
        (void)Qxpub_Music_Pause();
    }
    return 0;
}

// Drawn only in the music-only case, where no track is known to decide between play and pause. A
// press sends play.
int32_t prv_playpause(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                      int64_t, int64_t second) {
    if (IsLoadPhase2(code, second)) {
        prv_set_control(view, element, prv_music_only(prv_state(context)) ? kStateEnable : kStateDisable);
    } else if (code == kqx_pelu_ev_activate) {
        (void)Qxpub_Music_Play();
    }
    return 0;
}

int32_t prv_next(PELUview*, PELUelementHandle, tQxPopupContext*, uint32_t code, int64_t, int64_t, int64_t) {
    if (code == kqx_pelu_ev_activate && Qxpub_Music_NextSong() != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "ASSERT prv_popup_next_event: next song refused");
    }
    return 0;
}

// Draws the previous button according to the local source and refuses a press when there is no
// previous track. For a remote source local_source is 0, so the button is shown and passes the
// press on.
int32_t prv_prev(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                 int64_t second) {
    tQxMusicPopupState* s = prv_state(context);
    bool local = prv_is_local(s);
    uint32_t local_source = local ? s->source.local_source : 0;
    if (IsLoadPhase2(code, second)) {
        // local sources 2 and 5 have no "previous"; the others show it with
        // no state of their own
        prv_show_control(view, element, local_source != 2 && local_source != 5);
        if (local_source == 2) {
            SetState(view, element, kStateDisable);
        }
        // Repeats the "no previous" look on a load if it was found out before, without needing the
        // track query.
        if ((s->status & kqx_music_st_prev_known) != 0 && (s->status & kqx_music_st_no_prev) != 0) {
            (void)peluAnimateWidget(view, element, kAnimCustom, 1);
        }
        uint32_t kind = 0;
        // For local source 4 the track kind tells whether going back is possible; kind 4 means it
        // is not. The result is kept in two bits, "known" and "no previous", so that an unknown
        // state is not mistaken for a refusal.
        if (local_source == 4 && prv_track(&kind, nullptr, nullptr) == kqx_ok) {
            prv_set_bit(s, kqx_music_st_prev_known, true);
            if (kind == kKindNoPrevious) {
                prv_set_bit(s, kqx_music_st_no_prev, true);
                (void)peluAnimateWidget(view, element, kAnimCustom, 1);
            }
        }
        if (local_source == 5) {
            SetState(view, element, kStateDisable);
        }
    } else if (code == kqx_pelu_ev_activate) {
        // The press is refused only if both bits are set. For local source 4 the kind is asked
        // again, since the track may have changed after the button was drawn.
        bool refused = (s->status & (kqx_music_st_prev_known | kqx_music_st_no_prev)) ==
                       (kqx_music_st_prev_known | kqx_music_st_no_prev);
        uint32_t kind = 0;
        if (local_source == 4 && prv_track(&kind, nullptr, nullptr) == kqx_ok && kind == kKindNoPrevious) {
            refused = true;
        }
        if (!refused) {
            (void)Qxpub_Music_PreviousSong();
        }
    }
    return 0;
}

// Takes the place of the previous button for local source 2, where prv_prev hides its own. A press
// sends the same previous-song command. Local source 5 gets neither button.
int32_t prv_replay(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                   int64_t second) {
    tQxMusicPopupState* s = prv_state(context);
    if (IsLoadPhase2(code, second)) {
        const bool replay = prv_is_local(s) && s->source.local_source == 2;
        prv_show_control(view, element, replay);
        if (!replay) {
            SetState(view, element, kStateDisable);
        }
    } else if (code == kqx_pelu_ev_activate) {
        (void)Qxpub_Music_PreviousSong();
    }
    return 0;
}

// Hides the splash when the first-use byte is set; otherwise the element is left as the view draws
// it.
int32_t prv_splash(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                   int64_t second) {
    if (IsLoadPhase2(code, second) && prv_state(context)->first_use != 0) {
        SetState(view, element, kStateDisable);
        // The splash covers the controls; while it is drawn no touch reaches them.
        (void)peluSetElementAttributeValue(view, element, "display", "none");
    }
    return 0;
}

// Ends the first-use splash. It is hidden at once, and the byte is written to the file that
// prv_music_init reads at the next insertion. If the file can't be opened, the flag holds only
// until the state is initialized again, and the splash then comes back.
int32_t prv_got_it(PELUview* view, PELUelementHandle, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                   int64_t) {
    if (code != kqx_pelu_ev_activate) {
        return 0;
    }
    PELUelementHandle splash = Find(view, "splash", 0);
    if (splash != 0) {
        (void)peluSetElementAttributeValue(view, splash, "display", "none");
    }
    tQxMusicPopupState* s = prv_state(context);
    s->first_use = 1;
    std::FILE* f = Qx_Vfs_Fopen(QX_MUSIC_FIRST_USE_FILE, "wb");
    if (f != nullptr) {
        (void)std::fwrite(&s->first_use, 1, 1, f);
        (void)Qx_Vfs_Fclose(f);
    }
    (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_refresh);
    return 0;
}

int32_t prv_volume(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                   int64_t) {
    tQxMusicPopupState* s = prv_state(context);
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        // Volume is offered when music is known, whatever the source, or for a local source with
        // an active output even before there is a track.
        bool on =
            (s->status & kqx_music_st_music) != 0 || ((s->status & kqx_music_st_no_output) == 0 && prv_is_local(s));
        prv_set_control(view, element, on ? kStateEnable : kStateDisable);
    } else if (code == kqx_pelu_ev_activate) {
        (void)Qxgui_Popups_Show(context, kVolumeControlId, 0, 255, nullptr);
    }
    return 0;
}

void prv_set_image(PELUview* view, PELUelementHandle element, const char* name) {
    PELUelementHandle image = Find(view, "image", element);
    if (image != 0) {
        // The path prefix has 32 characters and the longest icon name used below also has 32, so
        // with the NUL 65 of the 96 bytes are needed. snprintf would cut a longer name, not
        // overrun the buffer.
        char href[96];
        std::snprintf(href, sizeof(href), "%s%s", kImages, name);
        (void)peluSetElementAttributeValue(view, image, "href", href);
    }
}

int32_t prv_output(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t, int64_t,
                   int64_t) {
    tQxMusicPopupState* s = prv_state(context);
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        bool readable = prv_source(s);
        // The "not paired" icon is the fallback: it stays for an unknown source, for a remote
        // source without music, and for a local one with neither an active nor a paired output.
        const char* icon = "icn_btn_output_not_paired.png";
        if (!readable || s->source.source == kSourceNone) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "ASSERT data->source.source != kqx_music_none_mode");
        } else if (s->source.source == kSourceRemote) {
            icon =
                (s->status & kqx_music_st_music) != 0 ? "icn_btn_output_remote.png" : "icn_btn_output_not_paired.png";
        } else if ((s->status & kqx_music_st_no_output) == 0) {
            // An active output is tested before the paired bit, so "connected" wins and "not
            // connected" is left for a paired device that isn't in use.
            icon = "icn_btn_output_connected.png";
        } else if ((s->status & kqx_music_st_paired) != 0) {
            icon = "icn_btn_output_not_connected.png";
        }
        prv_set_image(view, element, icon);
    } else if (code == kqx_pelu_ev_activate && prv_is_local(s)) {
        (void)Qxgui_Popups_Show(context, kOutputControlId, 0, 255, nullptr);
    }
    return 0;
}

// Shows which source is in use and whether it can be reached: by the link bit for a remote source,
// by the paired bit for a local one. A press opens the source popup and hands it the cached
// source. The choice comes back as a subtype 3 request in prv_live_request.
int32_t prv_source_control(PELUview* view, PELUelementHandle element, tQxPopupContext* context, uint32_t code, int64_t,
                           int64_t, int64_t) {
    tQxMusicPopupState* s = prv_state(context);
    if (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) {
        bool readable = prv_source(s);
        const char* icon = "icn_btn_source_no_remote.png";
        if (!readable || s->source.source == kSourceNone) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "ASSERT data->source.source != kqx_music_none_mode");
        } else if (s->source.source == kSourceRemote) {
            icon = (s->status & kqx_music_st_remote_down) != 0 ? "icn_btn_source_no_remote.png"
                                                               : "icn_btn_source_remote.png";
        } else {
            icon = (s->status & kqx_music_st_paired) != 0 ? "icn_btn_source_local.png" : "icn_btn_source_no_local.png";
        }
        prv_set_image(view, element, icon);
    } else if (code == kqx_pelu_ev_activate) {
        (void)Qxgui_Popups_Show(context, kSourceControlId, 0, 255, &s->source);
    }
    return 0;
}

constexpr tHandlerRow kMusicRows[] = {
    {"empty-state", &prv_empty_state},
    {"got-it", &prv_got_it},
    {"main", &prv_main},
    {"next", &prv_next},
    {"output-control", &prv_output},
    {"pause", &prv_pause},
    {"play", &prv_play},
    {"playback-container", &prv_playback_container},
    {"playpause", &prv_playpause},
    {"popup", &prv_popup},
    {"prev", &prv_prev},
    {"replay", &prv_replay},
    {"slot-0", &prv_slot},
    {"slot-1", &prv_slot},
    {"source-control", &prv_source_control},
    {"splash", &prv_splash},
    {"swipe-back-handle", &SwipeBackRow},
    {"volume-control", &prv_volume},
};

// Asks the running application to end by posting a launcher message to its queue. No running
// application, or no usable queue, means there is nothing to do, and the result of the send is not
// reported to the caller.
void prv_end_running_app() {
    uint8_t app = kNoApp;
    auto running =
        s_services.get_running_app_id != nullptr ? s_services.get_running_app_id : &Qx_Gui_Launcher_GetRunningAppId;
    auto app_queue = s_services.get_app_queue != nullptr ? s_services.get_app_queue : &Qx_Gui_Launcher_GetAppQueue;
    if (running(0, &app) != kqx_ok || app == kNoApp) {
        return;
    }
    tQxVosMsgQueueHandle queue = 0;
    if (app_queue(app, &queue) != kqx_ok || queue <= 0) {
        return;
    }
    uint32_t words[2] = {app, 0};
    (void)Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, kLauncherEndApp, Qx_Vos_GetTicksMs(), words, sizeof(words));
}

// Receives the view's events. Keys and the progress timer are handled first, without regard to the
// element; then the element's row is run, and the default callback follows unless the row returned
// nonzero.
int32_t prv_music_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxMusicPopupState* s = prv_state(context);
    if (IsCancelKey(code, value)) {
        // Cancel leaves more than this popup: the application running beneath it is asked to end
        // before the popup is discarded.
        prv_end_running_app();
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    } else if (code == kqx_pelu_ev_keypress && value == '1') {
        uint32_t local = prv_source(s) && s->source.source == kSourceLocal ? s->source.local_source : 0;
        // Key '1' steps through the local sources 2, 4, 5, 1 and back to 2. From a source that is
        // not local, `local` is 0 and the cycle starts at 2.
        uint32_t next = local == 2 ? 4 : local == 4 ? 5 : local == 5 ? 1 : 2;
        (void)Qxpub_Music_SetLocalSource(next);
        if (s->source.source == kSourceLocal) {
            s->source.local_source = next;
        } else {
            // The cached source was not local, so it is forgotten, and the next prv_source call
            // reads what the service made of the change.
            s->source.source = kSourceNone;
        }
    } else if (code == kqx_pelu_ev_timer && QxPopup_TimerValue(value, second) == QX_MUSIC_PROGRESS_TIMER) {
        // Returning before peluSetTimer ends the timer chain, so a popup in which playback was
        // never seen does not keep waking up.
        if ((s->status & kqx_music_st_playing) == 0) {
            return 0;
        }
        bool have = false;
        int32_t progress = prv_progress(&have);
        if (prv_showable(s) && have) {
            SetValue(view, Find(view, "progress-dial"), progress, 1);
        }
        (void)peluSetTimer(view, QX_MUSIC_PROGRESS_MS, QX_MUSIC_PROGRESS_TIMER);
    }
    const tHandlerRow* row = FindRow(kMusicRows, sizeof(kMusicRows) / sizeof(kMusicRows[0]), Id(view, element));
    if (row != nullptr) {
        int32_t rc = row->handler(view, element, context, code, value, first, second);
        if (rc != 0) {
            return rc;
        }
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- MusicDownloadPaused ----

constexpr uint32_t kNudge = 4;
constexpr uintptr_t kChargerConnected = 16;
constexpr uintptr_t kChargerLow = 2048;

// Attracts attention when the notice appears or is shown again, and closes it when the charger
// state changes in a way that makes it pointless.
uint32_t prv_paused_notice(uint32_t op, tQxPopupContext*, uint32_t, uint16_t, const void* data) {
    if (op == kqx_popup_op_live_show || IsInsertion(op)) {
        (void)Qxsys_Vibration_Play(kNudge);
        (void)Qxpub_Backlight_Poke();
    } else if (op == kqx_popup_op_state_changed) {
        // For this operation `data` is not an address: the change value itself is carried in the
        // pointer and must not be dereferenced.
        uintptr_t change = reinterpret_cast<uintptr_t>(data);
        if (change == kChargerConnected || change == kChargerLow) {
            return kqx_popup_req_discard;
        }
    }
    return kqx_popup_req_no_change;
}

const char* prv_paused_view_path(tQxPopupContext*) { return "./Resources/popups/popup_music_download_paused.view"; }

int32_t prv_paused_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second) {
    if (!Qxgui_PopupMgr_IsPopupValid(owner)) {
        return 0;
    }
    if (std::strcmp(Id(view, element), "swipe-back-handle") == 0) {
        (void)Qxgui_PopupUtils_SwipeBackDiscards(view, element, owner, time, code, value, first, second);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// Copies the table, so the caller's structure may go away afterwards. Null empties it, which sends
// the calls back to the public functions. The function pointers themselves must stay valid while
// they are installed.
void Qxgui_PopupMusic_SetServices(const tQxMusicPopupServices* services) {
    s_services = services != nullptr ? *services : tQxMusicPopupServices{};
}

uint32_t Qxgui_PopupMusic_LastActivity() { return s_last_activity; }
uint32_t Qxgui_PopupMusic_TransferMark() { return s_transfer_mark; }
// Puts both times back to "none", so neither an activity hold nor a transfer hold carries over.
// The service table is not affected.
void Qxgui_PopupMusic_ResetShared() {
    s_last_activity = 0;
    s_transfer_mark = 0;
}

// Ends a text that was cut off with an ellipsis, without leaving half a UTF-8 character before it.
// The buffer must have QX_MUSIC_TRACK_TEXT_SIZE bytes. With `cut` at 0 the text is complete and
// stays as it is; an empty text marked as cut becomes the ellipsis alone.
void Qxgui_PopupMusic_FitTrackText(char* text, uint8_t cut) {
    if (text == nullptr || cut == 0) {
        return;
    }
    size_t room = QX_MUSIC_TRACK_TEXT_SIZE - sizeof(kEllipsis);  // bytes of text before the ellipsis and NUL
    size_t n = strnlen(text, QX_MUSIC_TRACK_TEXT_SIZE - 1);
    if (n > room) {
        n = room;
    }
    // Drop a sequence the cut left incomplete: back to its lead byte, kept
    // only when all its bytes are there.
    size_t lead = n;
    // Steps back over continuation bytes (10xxxxxx). Afterwards text[lead - 1] is the first byte
    // of the last character, or lead is 0 if there is no such byte.
    while (lead > 0 && (static_cast<uint8_t>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead > 0) {
        uint8_t c = static_cast<uint8_t>(text[lead - 1]);
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // Compares the bytes present with the length its first byte calls for. For "abc" followed
        // by E2 82, n is 5 and lead is 4; two bytes are there but three are needed, so n drops to
        // 3 and the ellipsis follows "abc". A complete character, or a plain ASCII letter with a
        // need of 1, is kept.
        if (n - (lead - 1) < need) {
            n = lead - 1;
        }
    } else {
        n = 0;
    }
    // sizeof includes the NUL, so the copy also terminates the text. As n is at most `room`, it
    // ends within the buffer.
    std::memcpy(text + n, kEllipsis, sizeof(kEllipsis));
}

// The private data size is written here as the number 24, not as a sizeof, so a change to the size
// of tQxMusicPopupState has to be carried over to this line.
const tQxPopupDescriptor g_qx_popup_music = {"Music", &prv_music_notice,  &prv_music_view_path, nullptr, 11, 24,
                                             1,       &prv_music_callback};

// This popup asks for no private data, and its callbacks accordingly don't read any; the notice
// works from the operation and its data alone.
const tQxPopupDescriptor g_qx_popup_music_download_paused = {
    "MusicDownloadPaused", &prv_paused_notice, &prv_paused_view_path, nullptr, 7, 0, 1, &prv_paused_callback};
