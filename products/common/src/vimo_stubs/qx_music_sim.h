#pragma once
// The music service and the audio output service of the simulated watch: the
// selected source, two listener queues, playlist enumerators that yield nothing
// (the simulated player never holds a track), the volume, the active stream and
// mute flag, the list of audio output devices (headphones paired over Bluetooth)
// and the simulated music transfer the charging popup shows.
#include <cstddef>
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_bt_classic_sim.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Also the first 8 bytes of every music event.
struct sQxMusicSource {
    uint32_t source;        // 0 to 2
    uint32_t local_source;  // 0 to 6
};

// Payload of a kqx_msg_music event.
struct tQxMusicEvent {
    sQxMusicSource source;
    uint32_t zero;
};
static_assert(sizeof(tQxMusicEvent) == 12, "music events carry 12 bytes");

constexpr uint32_t QX_MUSIC_TRACK_TEXT_SIZE = 100;
struct tQxMusicTrackInfo {
    uint8_t flag;
    uint32_t duration_s;
    char artist[QX_MUSIC_TRACK_TEXT_SIZE];
    uint8_t artist_cut;
    char title[QX_MUSIC_TRACK_TEXT_SIZE];
    uint8_t title_cut;
};

// A pair the charging popup reads: {1 running or 5 finished, 1 while Wi-Fi is missing}.
struct tQxMusicTransferState {
    uint32_t state;
    uint32_t flags;
};

constexpr uint32_t QX_MUSIC_LISTENERS = 2;
constexpr uint32_t QX_MUSIC_ENUMERATORS = 2;
constexpr uint32_t QX_MUSIC_PLAYLISTS = 800;
constexpr uint32_t QX_MUSIC_MASK_TRACK = 1u << 0;  // subtype 1
constexpr uint32_t QX_MUSIC_MASK_PLAY = 1u << 2;   // subtype 4
constexpr uint16_t QX_MUSIC_EVENT_TRACK = 1;
constexpr uint16_t QX_MUSIC_EVENT_PLAY = 4;
constexpr uint8_t QX_AUDIO_VOLUME_MAX_LEVEL = 16;
constexpr uint8_t QX_AUDIO_VOLUME_INITIAL_LEVEL = 7;
constexpr uint32_t QX_AUDIO_OUTPUTS_MAX = 9;
// kqx_msg_bt subtype telling the music listeners that an output became active.
constexpr uint16_t QX_BT_EVENT_OUTPUT_ACTIVE = 4;

// Every field back to its start-up value, for test tools.
eQxStatus Qx_MusicSim_Reset();

// Music.
// Slot 0 when empty or already holding the queue, else slot 1 likewise;
// kqx_no_resources when both hold other queues; kqx_error for a negative queue
// without the track bit (the queue is kept all the same).
eQxStatus Qxpub_Music_Register(tQxVosMsgQueueHandle queue, uint32_t mask);
eQxStatus Qxpub_Music_Unregister(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_Music_GetSource(sQxMusicSource* out);
eQxStatus Qxpub_Music_SetSource(uint32_t source);
// Tells both listeners (subtype 1) whatever their masks.
eQxStatus Qxpub_Music_SetLocalSource(uint32_t local_source);
// The enumerator 1 or 2, or 0 (with a warning) when both are open; count gets 0.
int32_t Qxpub_Music_PlaylistEnumBegin(uint32_t* count);
// The next playlist handle: always 0, there are none.
int32_t Qxpub_Music_PlaylistEnumNext(int32_t enumerator, uint32_t* track_count);
// kqx_invalid_param below 1; kqx_error when not open.
eQxStatus Qxpub_Music_PlaylistEnumEnd(int32_t enumerator);
// Playlist handles are never handed out: kqx_invalid_param below 1, else kqx_error.
eQxStatus Qxpub_Music_PlaylistRelease(int32_t playlist);
eQxStatus Qxpub_Music_PlayTrack(int32_t playlist, uint32_t track);
eQxStatus Qxpub_Music_LoadPlaylist(int32_t playlist, uint32_t track, uint32_t flag);
eQxStatus Qxpub_Music_SelectPlaylist(int32_t playlist, uint32_t track);
// kqx_error: there is no current track.
eQxStatus Qxpub_Music_Play();
eQxStatus Qxpub_Music_Pause();
eQxStatus Qxpub_Music_Stop();
eQxStatus Qxpub_Music_NextSong();
eQxStatus Qxpub_Music_PreviousSong();
// 0 playing, 1 a track loaded and not playing, 2 no track: the simulated
// player never holds one, so 2 unless a test put a state in place.
eQxStatus Qxpub_Music_GetPlayState(uint32_t* out);
// The play state answered from now on (tests); -1, or a reset, gives the
// player's own answer back.
void Qx_MusicSim_SetPlayState(int32_t state);
// 8: nothing loaded; the outputs are left alone.
eQxStatus Qxpub_Music_GetCurrentTrack(uint32_t* kind, void* reserved0, tQxMusicTrackInfo* info, void* reserved1,
                                      uint32_t* position_ms);
eQxStatus Qxpub_Music_GetShuffle(uint8_t* out);
eQxStatus Qxpub_Music_ToggleShuffle();
eQxStatus Qxpub_Music_SetShuffle(uint8_t shuffle);
eQxStatus Qxpub_Music_SetRepeat(uint8_t repeat);
// No transfer of that kind is going on: the flag is 0.
eQxStatus Qxpub_Music_IsTransferActive(uint32_t kind, uint8_t* out);
// Music is stored on the watch: writes 120.
eQxStatus Qxpub_Music_GetLocalLibraryInfo(uint32_t* out);

// Audio.
eQxStatus Qxpub_Audio_VolumeUp();
eQxStatus Qxpub_Audio_VolumeDown();
// level x 100 / 15, never above 100.
eQxStatus Qxpub_Audio_GetVolume(uint8_t* percent, uint8_t* muted);
eQxStatus Qxpub_Audio_Mute(int32_t stream);
eQxStatus Qxpub_Audio_Unmute(int32_t stream);
// 3 a call, 2 assistant speech, 1 music.
eQxStatus Qxpub_Audio_SetActiveStream(int32_t kind);
int32_t Qxpub_Audio_GetActiveStream();

// Audio outputs. Names are copied (at most 29 characters).
// kqx_object_unavailable when nine are listed; 0 when the address is listed already.
eQxStatus Qxpub_AudioOutput_Add(const char* name, const tQxBtAddress* address);
// kqx_not_found when not listed.
eQxStatus Qxpub_AudioOutput_Remove(const tQxBtAddress* address);
// kqx_error when not listed; else makes it active and tells both music listeners
// (kqx_msg_bt subtype 4, one byte 1).
eQxStatus Qxpub_AudioOutput_SetActive(const tQxBtAddress* address);
// The known output with the device's address becomes the active one (as
// SetActive); 3 when no known output has it.
eQxStatus Qxpub_AudioOutput_SelectDevice(const tQxBtClassicDevice* device);
// kqx_object_unavailable when none is active.
eQxStatus Qxpub_AudioOutput_GetActiveDevice(tQxBtClassicDevice* out);
// devices holds QX_AUDIO_OUTPUTS_MAX entries. Every listed output is also
// registered again as a paired device.
eQxStatus Qxpub_AudioOutput_GetDevices(tQxBtClassicDevice* devices, uint32_t* count);
eQxStatus Qxpub_AudioOutput_GetState(uint32_t* out);
bool Qxpub_AudioOutput_IsConnected();
bool Qxpub_AudioOutput_IsRemoteReady();
uint32_t Qxpub_AudioOutput_IsConnecting();
eQxStatus Qxpub_AudioOutput_GetConnectingDevice(tQxBtAddress* out);
// kqx_invalid_param, clearing the byte, when its low five bits are all 0 (or it is null).
eQxStatus Qxpub_AudioOutput_HasPairedDevice(uint8_t* state);

// Music transfer: set by the console, read by the charging popup.
eQxStatus Qxsys_MusicTransfer_SetBusy(uint32_t busy);
eQxStatus Qxsys_MusicTransfer_SetProgress(uint32_t percent);
eQxStatus Qxsys_MusicTransfer_Start(uint32_t source, uint32_t seconds);
eQxStatus Qxsys_MusicTransfer_SetWifiMissing(uint32_t missing);
// Leaves out alone when another source is transferring.
eQxStatus Qxsys_MusicTransfer_GetState(uint32_t source, tQxMusicTransferState* out);
eQxStatus Qxsys_MusicTransfer_GetProgress(uint32_t source, uint32_t* done, uint32_t* total);
// The same two reads under the names the popups use for a music download.
eQxStatus Qx_MusicSim_GetDownloadState(uint32_t source, tQxMusicTransferState* out);
eQxStatus Qx_MusicSim_GetDownloadProgress(uint32_t source, uint32_t* done, uint32_t* total);
// Write 1.
eQxStatus Qxsys_MusicTransfer_IsActive(uint32_t kind, uint8_t* out);
eQxStatus Qxsys_MusicTransfer_IsPaused(uint32_t kind, uint8_t* out);
