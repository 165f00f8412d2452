/*
 * Simulates the player, the audio settings, the list of audio outputs and a music transfer as
 * plain static state behind one mutex, s_lock. Setters store values under the lock and getters
 * read them back, while calls whose answer is fixed skip it. Where listeners must hear of a
 * change, the queues are copied under the lock and the messages posted after it is released. A
 * transfer has no worker: its state and progress are worked out from stored clock values whenever
 * somebody asks. Registering a listener also fills the playlist table the first time.
 */
#include "products/common/src/vimo_stubs/qx_music_sim.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// One registered queue with the mask it asked for; posting looks at the queue alone.
struct tQxMusicListener {
    tQxVosMsgQueueHandle queue;  // 0: empty
    uint32_t mask;
};

// Room for the longest generated text, "Party I 799", which takes 12 bytes with its terminator.
constexpr uint32_t kPlaylistTextSize = 16;
struct tQxMusicPlaylist {
    uint32_t id;
    uint32_t zero;
    char name[kPlaylistTextSize];
    char second[kPlaylistTextSize];
    uint32_t value;
};
// Playlist i gets id 800 + i, so the 800 entries run from 800 to 1599.
constexpr uint32_t kPlaylistFirstId = 800;
constexpr uint32_t kPlaylistValue = 7000;

// A known output. The address identifies it, and the name is only carried along for display.
struct tQxAudioOutput {
    char name[QX_BT_DEVICE_NAME_SIZE];
    tQxBtAddress address;
};

// Marks a closed enumerator. It cannot be 0, because an open one holds the source it was begun
// with and 0 is a valid source.
constexpr int32_t kFree = -1;
// The player never has a current playlist or track, so no playlist handle is
// ever handed out and every transport command that needs a track is refused.
constexpr uint32_t kPlayStateNoTrack = 2;
constexpr uint32_t kLocalLibraryInfo = 120;
// Percent per volume level: 15 levels make 100 %.
constexpr uint32_t kVolumeLevelsFor100 = 15;
// The two values GetState writes into the state field.
constexpr uint32_t kTransferRunning = 1;
constexpr uint32_t kTransferFinished = 5;

static tQxVosLazyMutex s_lock = {{}, {}, "MusicSim"};  // every field below
using tQxMusicLock = tQxVosLazyLock<&s_lock>;

static sQxMusicSource s_source = {1, 1};
// One initialiser is needed for each enumerator: if QX_MUSIC_ENUMERATORS grew without another
// kFree here, the extra entries would start at 0 and count as open until a reset.
static std::array<int32_t, QX_MUSIC_ENUMERATORS> s_enumerators = {kFree, kFree};
static std::array<tQxMusicListener, QX_MUSIC_LISTENERS> s_listeners{};
static std::array<tQxMusicPlaylist, QX_MUSIC_PLAYLISTS> s_playlists{};
static bool s_playlists_built = false;
static uint8_t s_shuffle = 0;
static uint8_t s_repeat = 0;
static uint8_t s_volume_level = QX_AUDIO_VOLUME_INITIAL_LEVEL;
static int32_t s_active_stream = 0;
static uint8_t s_muted = 0;
// Entries 0 to s_output_count - 1 are in use without gaps; the ones after them are blank.
static std::array<tQxAudioOutput, QX_AUDIO_OUTPUTS_MAX> s_outputs{};
static uint32_t s_output_count = 0;
// Index into s_outputs, or -1 for none. It is a position and not an address, so whatever moves
// entries must move it too.
static int32_t s_active_output = -1;

static uint32_t s_transfer_busy = 0;
// Selects how progress is answered: 0 means the percentage set by hand, any other value names the
// source of a timed transfer.
static uint32_t s_transfer_source = 0;
static uint32_t s_transfer_progress = 0;
static uint32_t s_transfer_duration_ms = 0;
// The clock value at which the transfer would have begun had it never been interrupted, so now
// minus this is the time really spent.
static uint32_t s_transfer_start_ms = 0;
// When Wi-Fi was last reported for a timed transfer, or the start value after Start. The next
// Start skips the time since this mark.
static uint32_t s_transfer_mark_ms = 0;
static uint8_t s_wifi_missing = 0;
static uint32_t s_wifi_missing_source = 0;
// A play state a test put in place of the player's own answer; -1 none.
static int32_t s_play_state_override = -1;

// Caller holds the lock. Messages are posted after it is released.
static std::array<tQxVosMsgQueueHandle, QX_MUSIC_LISTENERS> prv_listener_queues() {
    // Empty slots are copied as 0, which prv_post_to passes over.
    std::array<tQxVosMsgQueueHandle, QX_MUSIC_LISTENERS> queues{};
    for (uint32_t i = 0; i < QX_MUSIC_LISTENERS; ++i) {
        queues[i] = s_listeners[i].queue;
    }
    return queues;
}

// Sends one message to each non-empty slot. Call it without s_lock, on a copy from
// prv_listener_queues, so that sending never holds up other users of the state.
static void prv_post_to(const std::array<tQxVosMsgQueueHandle, QX_MUSIC_LISTENERS>& queues, uint16_t type,
                        uint16_t subtype, const void* payload, uint32_t length) {
    for (tQxVosMsgQueueHandle queue : queues) {
        if (queue != 0) {
            Qx_Vos_MsgQueueSend(queue, type, subtype, Qx_Vos_GetTicksMs(), payload, length);
        }
    }
}

// The caller holds the lock. The content depends on the index alone, so building once is enough:
// entry 5 becomes id 805, "Party I 5" and "8-5".
static void prv_build_playlists() {
    for (uint32_t i = 0; i < QX_MUSIC_PLAYLISTS; ++i) {
        tQxMusicPlaylist& p = s_playlists[i];
        p.id = kPlaylistFirstId + i;
        p.zero = 0;
        snprintf(p.name, sizeof(p.name), "Party I %u", i);
        snprintf(p.second, sizeof(p.second), "8-%u", i);
        p.value = kPlaylistValue;
    }
    s_playlists_built = true;
}

static void prv_copy_name(char* out, size_t size, const char* name) {
    // Clearing first and copying at most size - 1 characters guarantees a terminator even when the
    // name is cut; a null name gives an empty string. size must be at least 1.
    memset(out, 0, size);
    if (name != nullptr) {
        strncpy(out, name, size - 1);
    }
}

// The caller holds the lock. Returns the position of the first equal address or -1, never looking
// past the entries in use.
static int32_t prv_find_output(const tQxBtAddress* address, uint32_t limit) {
    for (uint32_t i = 0; i < limit && i < s_output_count; ++i) {
        if (Qxpub_BtClassic_AddressEqual(&s_outputs[i].address, address)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The shared answer of all calls that take a playlist handle: 0 or below is malformed, while 1 and
// up is well formed but can match no playlist.
static eQxStatus prv_handle_op(int32_t handle) { return handle < 1 ? kqx_invalid_param : kqx_error; }

eQxStatus Qx_MusicSim_Reset() {
    // The playlist table and its built flag are left out, since a rebuild would give the same
    // content.
    tQxMusicLock lock;
    s_play_state_override = -1;
    s_source = {1, 1};
    s_enumerators.fill(kFree);
    // Listeners are dropped as well, so a queue must register again after a reset to get further
    // messages.
    s_listeners.fill(tQxMusicListener{});
    s_shuffle = 0;
    s_repeat = 0;
    s_volume_level = QX_AUDIO_VOLUME_INITIAL_LEVEL;
    s_active_stream = 0;
    s_muted = 0;
    s_outputs.fill(tQxAudioOutput{});
    s_output_count = 0;
    s_active_output = -1;
    s_transfer_busy = 0;
    s_transfer_source = 0;
    s_transfer_progress = 0;
    s_transfer_duration_ms = 0;
    s_transfer_start_ms = 0;
    s_transfer_mark_ms = 0;
    s_wifi_missing = 0;
    s_wifi_missing_source = 0;
    return kqx_ok;
}

// ---- Music ----

eQxStatus Qxpub_Music_Register(tQxVosMsgQueueHandle queue, uint32_t mask) {
    tQxMusicLock lock;
    // A queue already registered keeps its slot, so it never holds both and
    // gets every event twice.
    uint32_t slot;
    if (s_listeners[0].queue == queue || (s_listeners[0].queue == 0 && s_listeners[1].queue != queue)) {
        slot = 0;
    } else if (s_listeners[1].queue == 0 || s_listeners[1].queue == queue) {
        // With slot 0 empty and queue 5 in slot 1, registering 5 again lands here and only renews
        // its mask.
        slot = 1;
    } else {
        return kqx_no_resources;
    }
    s_listeners[slot].queue = queue;
    if (queue < 0 && (mask & QX_MUSIC_MASK_TRACK) == 0) {
        return kqx_error;
    }
    s_listeners[slot].mask = mask;
    // Done under the lock, so two first registrations cannot both build the table.
    if (!s_playlists_built) {
        prv_build_playlists();
    }
    return kqx_ok;
}

eQxStatus Qxpub_Music_Unregister(tQxVosMsgQueueHandle queue) {
    tQxMusicLock lock;
    // An unknown queue changes nothing and still reports success, so unregistering twice is
    // harmless.
    for (tQxMusicListener& listener : s_listeners) {
        if (listener.queue == queue) {
            listener = tQxMusicListener{};
            break;
        }
    }
    return kqx_ok;
}

eQxStatus Qxpub_Music_GetSource(sQxMusicSource* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxMusicLock lock;
    *out = s_source;
    return kqx_ok;
}

eQxStatus Qxpub_Music_SetSource(uint32_t source) {
    tQxMusicLock lock;
    // Unlike SetLocalSource this posts no message, and enumerators already open keep the source
    // they were begun with.
    s_source.source = source;
    return kqx_ok;
}

eQxStatus Qxpub_Music_SetLocalSource(uint32_t local_source) {
    // Value-initialised so that the trailing zero field really is 0 in the payload.
    tQxMusicEvent event{};
    std::array<tQxVosMsgQueueHandle, QX_MUSIC_LISTENERS> queues;
    {
        tQxMusicLock lock;
        s_source.local_source = local_source;
        // The event and the queue list are taken in the same locked step, so the message carries
        // the pair exactly as this call left it.
        event.source = s_source;
        queues = prv_listener_queues();
    }
    prv_post_to(queues, kqx_msg_music, QX_MUSIC_EVENT_TRACK, &event, sizeof(event));
    return kqx_ok;
}

int32_t Qxpub_Music_PlaylistEnumBegin(uint32_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    tQxMusicLock lock;
    for (uint32_t i = 0; i < QX_MUSIC_ENUMERATORS; ++i) {
        if (s_enumerators[i] == kFree) {
            s_enumerators[i] = static_cast<int32_t>(s_source.source);
            // Numbers start at 1 so that 0 can mean failure: entry 0 is handed out as 1, entry 1
            // as 2.
            return static_cast<int32_t>(i + 1);
        }
    }
    Qx_Print_Format("Simulator WARN: Ran out of playlist enumerator resource\r\n");
    fflush(stdout);
    return 0;
}

int32_t Qxpub_Music_PlaylistEnumNext(int32_t enumerator, uint32_t* track_count) { return 0; }

eQxStatus Qxpub_Music_PlaylistEnumEnd(int32_t enumerator) {
    if (enumerator < 1) {
        return kqx_invalid_param;
    }
    tQxMusicLock lock;
    // The range test must come first, as it keeps the index inside the array: 2 reads entry 1,
    // while 3 is refused before any lookup.
    if (enumerator > static_cast<int32_t>(QX_MUSIC_ENUMERATORS) || s_enumerators[enumerator - 1] == kFree) {
        return kqx_error;
    }
    s_enumerators[enumerator - 1] = kFree;
    return kqx_ok;
}

eQxStatus Qxpub_Music_PlaylistRelease(int32_t playlist) { return prv_handle_op(playlist); }

eQxStatus Qxpub_Music_PlayTrack(int32_t playlist, uint32_t track) { return prv_handle_op(playlist); }

eQxStatus Qxpub_Music_LoadPlaylist(int32_t playlist, uint32_t track, uint32_t flag) { return prv_handle_op(playlist); }

eQxStatus Qxpub_Music_SelectPlaylist(int32_t playlist, uint32_t track) { return prv_handle_op(playlist); }

eQxStatus Qxpub_Music_Play() { return kqx_error; }

eQxStatus Qxpub_Music_Pause() { return kqx_ok; }

eQxStatus Qxpub_Music_Stop() { return kqx_error; }

eQxStatus Qxpub_Music_NextSong() { return kqx_error; }

eQxStatus Qxpub_Music_PreviousSong() { return kqx_error; }

eQxStatus Qxpub_Music_GetPlayState(uint32_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    // Copied out under the lock, so the caller's memory is written after it is released. Any
    // negative override, not just -1, selects the player's own answer.
    int32_t forced = -1;
    {
        tQxMusicLock lock;
        forced = s_play_state_override;
    }
    *out = forced >= 0 ? static_cast<uint32_t>(forced) : kPlayStateNoTrack;
    return kqx_ok;
}

void Qx_MusicSim_SetPlayState(int32_t state) {
    tQxMusicLock lock;
    s_play_state_override = state;
}

eQxStatus Qxpub_Music_GetCurrentTrack(uint32_t* kind, void* reserved0, tQxMusicTrackInfo* info, void* reserved1,
                                      uint32_t* position_ms) {
    return kqx_msg_handled;
}

eQxStatus Qxpub_Music_GetShuffle(uint8_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxMusicLock lock;
    *out = s_shuffle;
    return kqx_ok;
}

eQxStatus Qxpub_Music_ToggleShuffle() {
    tQxMusicLock lock;
    // Any non-zero value counts as on, so toggling after SetShuffle(5) gives 0 and not another
    // non-zero value.
    s_shuffle = s_shuffle ? 0 : 1;
    return kqx_ok;
}

eQxStatus Qxpub_Music_SetShuffle(uint8_t shuffle) {
    tQxMusicLock lock;
    s_shuffle = shuffle;
    return kqx_ok;
}

eQxStatus Qxpub_Music_SetRepeat(uint8_t repeat) {
    tQxMusicLock lock;
    s_repeat = repeat;
    return kqx_ok;
}

eQxStatus Qxpub_Music_IsTransferActive(uint32_t kind, uint8_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = 0;
    return kqx_ok;
}

eQxStatus Qxpub_Music_GetLocalLibraryInfo(uint32_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = kLocalLibraryInfo;
    return kqx_ok;
}

// ---- Audio ----

eQxStatus Qxpub_Audio_VolumeUp() {
    tQxMusicLock lock;
    // Stops at level 16. Levels 15 and 16 both read as 100 percent, so the first step down from
    // the top does not change the reported volume.
    if (s_volume_level < QX_AUDIO_VOLUME_MAX_LEVEL) {
        ++s_volume_level;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Audio_VolumeDown() {
    tQxMusicLock lock;
    if (s_volume_level > 0) {
        --s_volume_level;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Audio_GetVolume(uint8_t* percent, uint8_t* muted) {
    tQxMusicLock lock;
    // The top level is one step past 15; a volume is never more than all of it.
    uint32_t value = static_cast<uint32_t>(s_volume_level) * 100u / kVolumeLevelsFor100;
    // Integer division rounds down: the initial level 7 gives 700 / 15 = 46, and level 16 gives
    // 106, cut to 100 here.
    if (value > 100u) {
        value = 100u;
    }
    if (percent != nullptr) {
        *percent = static_cast<uint8_t>(value);
    }
    if (muted != nullptr) {
        *muted = s_muted;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Audio_Mute(int32_t stream) {
    tQxMusicLock lock;
    // One flag serves all streams, so the stream argument has no influence. The volume level is
    // kept and is the same after unmuting.
    s_muted = 1;
    return kqx_ok;
}

eQxStatus Qxpub_Audio_Unmute(int32_t stream) {
    tQxMusicLock lock;
    s_muted = 0;
    return kqx_ok;
}

eQxStatus Qxpub_Audio_SetActiveStream(int32_t kind) {
    tQxMusicLock lock;
    // Stored as given, without a range check, and handed back unchanged by GetActiveStream.
    s_active_stream = kind;
    return kqx_ok;
}

int32_t Qxpub_Audio_GetActiveStream() {
    tQxMusicLock lock;
    return s_active_stream;
}

// ---- Audio outputs ----

eQxStatus Qxpub_AudioOutput_Add(const char* name, const tQxBtAddress* address) {
    if (address == nullptr) {
        return kqx_invalid_param;
    }
    tQxMusicLock lock;
    // Capacity is tested before duplicates, so with nine outputs listed even a known address gets
    // kqx_object_unavailable.
    if (s_output_count >= QX_AUDIO_OUTPUTS_MAX) {
        return kqx_object_unavailable;
    }
    if (prv_find_output(address, QX_AUDIO_OUTPUTS_MAX) >= 0) {
        // The existing entry keeps its old name; a new name for a known address is not taken over.
        return kqx_ok;
    }
    // A new output goes to the end and is not made active; that takes a SetActive call.
    tQxAudioOutput& entry = s_outputs[s_output_count++];
    prv_copy_name(entry.name, sizeof(entry.name), name);
    entry.address = *address;
    return kqx_ok;
}

eQxStatus Qxpub_AudioOutput_Remove(const tQxBtAddress* address) {
    if (address == nullptr) {
        return kqx_not_found;
    }
    tQxMusicLock lock;
    int32_t index = prv_find_output(address, QX_AUDIO_OUTPUTS_MAX);
    if (index < 0) {
        return kqx_not_found;
    }
    // Must run before the entries move. With output 3 active, removing 1 leaves the same device
    // active at 2, while removing 3 itself leaves none active.
    if (s_active_output == index) {
        s_active_output = -1;
    } else if (s_active_output > index) {
        // Closing the gap moves the active entry down with the others.
        --s_active_output;
    }
    // Shifts the later entries down by one, which keeps their order and the list free of gaps.
    for (uint32_t i = static_cast<uint32_t>(index); i + 1 < s_output_count; ++i) {
        s_outputs[i] = s_outputs[i + 1];
    }
    --s_output_count;
    // Blanks the entry left over at the end, so no copy of the last device stays behind the count.
    s_outputs[s_output_count] = tQxAudioOutput{};
    return kqx_ok;
}

eQxStatus Qxpub_AudioOutput_SetActive(const tQxBtAddress* address) {
    std::array<tQxVosMsgQueueHandle, QX_MUSIC_LISTENERS> queues;
    {
        tQxMusicLock lock;
        // A null address takes the same path as an unknown one: the active output stays as it was
        // and nobody is told.
        int32_t index = address != nullptr ? prv_find_output(address, QX_AUDIO_OUTPUTS_MAX) : -1;
        if (index < 0) {
            return kqx_error;
        }
        s_active_output = index;
        queues = prv_listener_queues();
    }
    uint8_t active = 1;
    prv_post_to(queues, kqx_msg_bt, QX_BT_EVENT_OUTPUT_ACTIVE, &active, sizeof(active));
    return kqx_ok;
}

eQxStatus Qxpub_AudioOutput_SelectDevice(const tQxBtClassicDevice* device) {
    // No lock is taken here because SetActive takes it, and also posts the messages.
    if (device == nullptr || Qxpub_AudioOutput_SetActive(&device->address) != kqx_ok) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxpub_AudioOutput_GetActiveDevice(tQxBtClassicDevice* out) {
    tQxMusicLock lock;
    // Tested before the null check, so a null pointer gets kqx_object_unavailable when no output
    // is active.
    if (s_active_output < 0 || static_cast<uint32_t>(s_active_output) >= s_output_count) {
        return kqx_object_unavailable;
    }
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = tQxBtClassicDevice{};
    // The name is cut to fit the device record if its buffer is the smaller one.
    prv_copy_name(out->name, sizeof(out->name), s_outputs[s_active_output].name);
    out->address = s_outputs[s_active_output].address;
    return kqx_ok;
}

eQxStatus Qxpub_AudioOutput_GetDevices(tQxBtClassicDevice* devices, uint32_t* count) {
    if (devices == nullptr || count == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t n = 0;
    {
        tQxMusicLock lock;
        // The copy ends at the first entry with an empty address, so outputs listed after such an
        // entry are not returned.
        while (n < s_output_count && n < QX_AUDIO_OUTPUTS_MAX &&
               !Qx_BtClassicSim_IsEmptyAddress(&s_outputs[n].address)) {
            devices[n] = tQxBtClassicDevice{};
            prv_copy_name(devices[n].name, sizeof(devices[n].name), s_outputs[n].name);
            devices[n].address = s_outputs[n].address;
            ++n;
        }
    }
    *count = n;
    // Outside the lock: the Bluetooth module calls this one while pairing.
    for (uint32_t i = 0; i < n; ++i) {
        // Works from the caller's array, not s_outputs, which another thread may change once the
        // lock is released.
        Qx_BtClassicSim_AddPaired(devices[i].name, &devices[i].address);
    }
    return kqx_ok;
}

eQxStatus Qxpub_AudioOutput_GetState(uint32_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = 0;
    return kqx_ok;
}

bool Qxpub_AudioOutput_IsConnected() { return false; }

bool Qxpub_AudioOutput_IsRemoteReady() { return false; }

uint32_t Qxpub_AudioOutput_IsConnecting() { return 0; }

eQxStatus Qxpub_AudioOutput_GetConnectingDevice(tQxBtAddress* out) { return kqx_ok; }

eQxStatus Qxpub_AudioOutput_HasPairedDevice(uint8_t* state) {
    // Only reads the byte the caller passes in, so no lock is needed: 0x04 is accepted and left as
    // it is, while 0x20 has no low bit set and is cleared to 0.
    if (state == nullptr || (*state & 0x1Fu) == 0) {
        if (state != nullptr) {
            *state = 0;
        }
        return kqx_invalid_param;
    }
    return kqx_ok;
}

// ---- Music transfer ----

eQxStatus Qxsys_MusicTransfer_SetBusy(uint32_t busy) {
    tQxMusicLock lock;
    s_transfer_busy = busy;
    // Dropping the source ends any timed transfer, so progress comes from SetProgress again.
    s_transfer_source = 0;
    return kqx_ok;
}

eQxStatus Qxsys_MusicTransfer_SetProgress(uint32_t percent) {
    tQxMusicLock lock;
    // Visible through GetProgress for any source that is not the one being timed, as this value
    // out of 100.
    s_transfer_progress = percent;
    return kqx_ok;
}

eQxStatus Qxsys_MusicTransfer_Start(uint32_t source, uint32_t seconds) {
    uint32_t now = Qx_Vos_GetTimeMs();
    tQxMusicLock lock;
    s_transfer_source = source;
    // The product fits in 32 bits up to 4294967 seconds.
    s_transfer_duration_ms = seconds * 1000u;
    // The time spent since the last mark (Wi-Fi missing, or the previous start)
    // does not count as transfer time.
    s_transfer_start_ms += now - s_transfer_mark_ms;
    // Makes a later Start without a Wi-Fi report in between begin from its own time. Example:
    // started at 1000, Wi-Fi missing at 4000, started again at 9000: the start becomes 1000 + 5000
    // = 6000, so the 3000 ms already spent still count.
    s_transfer_mark_ms = s_transfer_start_ms;
    s_wifi_missing = 0;
    return kqx_ok;
}

eQxStatus Qxsys_MusicTransfer_SetWifiMissing(uint32_t missing) {
    uint32_t now = Qx_Vos_GetTimeMs();
    tQxMusicLock lock;
    // With a timed transfer the flag belongs to it and the clock is marked; without one the value
    // is kept apart and Start does not clear it.
    if (s_transfer_source != 0) {
        s_wifi_missing = static_cast<uint8_t>(missing);
        s_transfer_mark_ms = now;
    } else {
        s_wifi_missing_source = missing;
    }
    // Swaps 0 and 1: Wi-Fi missing clears busy, Wi-Fi back sets it.
    s_transfer_busy = missing ^ 1u;
    if (missing == 1) {
        // No elapsed time is below 0, so GetState answers 5 together with flag 1, and GetProgress
        // for the timed source reads 0 of 0 until the next Start.
        s_transfer_duration_ms = 0;
    }
    return kqx_ok;
}

eQxStatus Qxsys_MusicTransfer_GetState(uint32_t source, tQxMusicTransferState* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t now = Qx_Vos_GetTimeMs();
    tQxMusicLock lock;
    // Success is returned although nothing was written, so callers should fill in out beforehand.
    // With no timed source, every source gets an answer.
    if (s_transfer_source != 0 && s_transfer_source != source) {
        return kqx_ok;
    }
    // A busy flag outranks the clock: the state stays running however much time has passed.
    if (s_transfer_busy != 0) {
        out->state = kTransferRunning;
    } else {
        // Elapsed time, not the end instant, is compared: the millisecond clock
        // wraps every 49 days.
        out->state = now - s_transfer_start_ms < s_transfer_duration_ms ? kTransferRunning : kTransferFinished;
    }
    // The transfer's own flag wins; otherwise the value reported while no source was being timed
    // is passed on.
    out->flags = s_wifi_missing == 1 ? 1u : s_wifi_missing_source;
    return kqx_ok;
}

eQxStatus Qxsys_MusicTransfer_GetProgress(uint32_t source, uint32_t* done, uint32_t* total) {
    uint32_t now = Qx_Vos_GetTimeMs();
    uint32_t d;
    uint32_t t;
    {
        tQxMusicLock lock;
        if (s_transfer_source != 0 && s_transfer_source == source) {
            // While the Wi-Fi flag is set, time stops at the mark instead of running on.
            uint32_t until = s_wifi_missing ? s_transfer_mark_ms : now;
            d = (until - s_transfer_start_ms) / 1000u;
            t = s_transfer_duration_ms / 1000u;
            // Keeps done from passing total once time is up. For a 60 second transfer, 12500 ms in
            // gives 12 of 60, and 75000 ms in gives 60 of 60.
            if (d > t) {
                d = t;
            }
        } else {
            d = s_transfer_progress;
            t = 100;
        }
    }
    // Either output may be null when the caller wants just the other number.
    if (done != nullptr) {
        *done = d;
    }
    if (total != nullptr) {
        *total = t;
    }
    return kqx_ok;
}

eQxStatus Qx_MusicSim_GetDownloadState(uint32_t source, tQxMusicTransferState* out) {
    return Qxsys_MusicTransfer_GetState(source, out);
}

eQxStatus Qx_MusicSim_GetDownloadProgress(uint32_t source, uint32_t* done, uint32_t* total) {
    return Qxsys_MusicTransfer_GetProgress(source, done, total);
}

eQxStatus Qxsys_MusicTransfer_IsActive(uint32_t kind, uint8_t* out) {
    if (out != nullptr) {
        *out = 1;
    }
    return kqx_ok;
}

eQxStatus Qxsys_MusicTransfer_IsPaused(uint32_t kind, uint8_t* out) {
    if (out != nullptr) {
        *out = 1;
    }
    return kqx_ok;
}
