#pragma once
// The music remote and its companions: the Music popup, the notice that music
// transfers stopped, the volume popup, and the three audio-device popups it
// opens (music source, audio outputs, Bluetooth device management). All run on
// the popup manager's owner thread.
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_bt_classic_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "source/pelu/libpelu/event/pelu.h"

extern const tQxPopupDescriptor g_qx_popup_music_download_paused;  // 17
extern const tQxPopupDescriptor g_qx_popup_music;                  // 31, shortcut slot 56
extern const tQxPopupDescriptor g_qx_popup_manage_devices;         // 40
extern const tQxPopupDescriptor g_qx_popup_output_control;         // 41
extern const tQxPopupDescriptor g_qx_popup_source_control;         // 42
extern const tQxPopupDescriptor g_qx_popup_volume_control;         // 43

// ---- Music ----
constexpr char QX_MUSIC_FIRST_USE_FILE[] = "/private/data/music_first_use_data.bin";
constexpr int32_t QX_MUSIC_BUTTON_NONE = static_cast<int32_t>(0x80000000u);
constexpr uint32_t QX_MUSIC_PROGRESS_TIMER = 1;
constexpr uint32_t QX_MUSIC_PROGRESS_MS = 500;
constexpr uint32_t QX_MUSIC_TRANSFER_HOLD_S = 120;
constexpr uint32_t QX_MUSIC_ACTIVITY_HOLD_MS = 3600000;

enum eQxMusicStatus : uint16_t {
    kqx_music_st_no_output = 0x0001,
    kqx_music_st_code13 = 0x0002,
    kqx_music_st_code15 = 0x0004,
    kqx_music_st_remote_down = 0x0008,
    kqx_music_st_changed = 0x0020,
    kqx_music_st_idle_unpaired = 0x0040,
    kqx_music_st_track = 0x0080,
    kqx_music_st_paired = 0x0100,
    kqx_music_st_music = 0x0200,
    kqx_music_st_transfer = 0x0400,
    kqx_music_st_no_prev = 0x0800,
    kqx_music_st_prev_known = 0x1000,
    kqx_music_st_playing = 0x2000,
};
// Bits 0-3 and 10: playback cannot go on.
constexpr uint16_t QX_MUSIC_ST_BLOCKING = 0x040F;
constexpr uint16_t QX_MUSIC_ST_SHOWABLE_MASK = 0x048F;

enum eQxMusicPlayState : uint8_t {
    kqx_music_ps_loaded = 0,
    kqx_music_ps_playing = 1,
    kqx_music_ps_no_track = 2,
};
constexpr uint8_t QX_MUSIC_REFRESH_REDRAW = 0x1;
constexpr uint8_t QX_MUSIC_REFRESH_SLIDE = 0x2;

struct tQxMusicPopupState {
    uint8_t first_use;
    uint16_t status;
    uint8_t remote_ready;
    uint8_t play_state;
    uint8_t refresh;
    uint8_t slot;
    int32_t play_button;
    int32_t pause_button;
    sQxMusicSource source;
};
static_assert(sizeof(tQxMusicPopupState) == 24, "the Music popup keeps 24 bytes");

// The music service operations the popup asks whose desktop answers are fixed
// (no track, no transfer); tests put their own in. Null restores the service's.
struct tQxMusicPopupServices {
    eQxStatus (*is_transfer_active)(uint32_t kind, uint8_t* out);
    eQxStatus (*get_current_track)(uint32_t* kind, void* reserved0, tQxMusicTrackInfo* info, void* reserved1,
                                   uint32_t* position_ms);
    eQxStatus (*get_play_state)(uint32_t* out);
    int32_t (*playlist_enum_next)(int32_t enumerator, uint32_t* track_count);
    eQxStatus (*load_playlist)(int32_t playlist, uint32_t track, uint32_t flag);
    // The launcher's running application and its queue.
    eQxStatus (*get_running_app_id)(uint8_t reserved, uint8_t* app_id);
    eQxStatus (*get_app_queue)(uint32_t app_id, tQxVosMsgQueueHandle* queue);
};
void Qxgui_PopupMusic_SetServices(const tQxMusicPopupServices* services);

// The values every Music popup shares: the last music activity (ms, 0 none)
// and the transfer mark (s, 0 none).
uint32_t Qxgui_PopupMusic_LastActivity();
uint32_t Qxgui_PopupMusic_TransferMark();
void Qxgui_PopupMusic_ResetShared();
// A track text of the service, in a buffer of QX_MUSIC_TRACK_TEXT_SIZE bytes,
// made fit to show: when cut, an incomplete UTF-8 sequence at its end goes and
// an ellipsis ends it within the buffer.
void Qxgui_PopupMusic_FitTrackText(char* text, uint8_t cut);

// ---- VolumeControl ----
struct tQxVolumeControlState {
    uint32_t opener;
    uint8_t opener_data[8];
    uint32_t result;
};
static_assert(sizeof(tQxVolumeControlState) == 16, "the volume popup keeps 16 bytes");

// ---- SourceControl, OutputControl, ManageDevicers ----
// The data of a notify request the Music popup forwards to the device popups.
struct tQxMusicForward {
    uint32_t channel;
    uint16_t subtype;
    const void* payload;
};

struct tQxSourceControlState {
    uint32_t opener;
    sQxMusicSource source;
    uint32_t result;
};
static_assert(sizeof(tQxSourceControlState) == 16, "the source popup keeps 16 bytes");

struct tQxOutputControlState {
    PELUelementHandle item;
    uint32_t connection;
    uint32_t opener;
    uint32_t result;
};

struct tQxDeviceEntry {
    tQxBtAddress address;
    uint8_t row;  // 255: empty
};
constexpr uint32_t QX_DEVICES_PAIRED_ROWS = 9;
constexpr uint32_t QX_DEVICES_FOUND_ROWS = 5;
constexpr uint8_t QX_DEVICES_EMPTY_ROW = 255;

struct tQxManageDevicesState {
    PELUelementHandle pairing_item;
    PELUelementHandle forget_item;
    tQxDeviceEntry paired[QX_DEVICES_PAIRED_ROWS];
    tQxDeviceEntry unpaired[QX_DEVICES_FOUND_ROWS];
    uint32_t connection;
    uint32_t scan;
    uint32_t confirm;
    uint32_t opener;
    uint32_t result;
};
static_assert(sizeof(tQxManageDevicesState) <= 144, "the device popup keeps at most 144 bytes");

// Inserts count copies of the element template_id before sibling, with the ids
// id_format applied to 0..count-1 and the attribute "ns"; a row that cannot be
// made is reported with the line given for its case (no copy, id, namespace).
void Qxgui_PopupAudio_AddSiblingsBefore(PELUview* view, PELUelementHandle sibling, uint32_t count,
                                        const char* template_id, const char* id_format, const char* ns,
                                        const int32_t lines[3]);
// The address as the found-device list shows it: the sixth byte first, lowercase.
void Qxgui_PopupAudio_FormatAddress(const tQxBtAddress* address, char text[18]);
