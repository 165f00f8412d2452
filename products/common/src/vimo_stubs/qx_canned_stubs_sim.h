#pragma once
// Watch facilities the desktop has no counterpart for (hands-free calls, the
// drawing engine, the panel driver, vibration, ECG, sleep, the phone-side record
// transport): each answers with a fixed result so that its callers take their
// ordinary path for a facility that is absent or has finished.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Hands-free volume steps: 0 to 16, starting at 7.
constexpr uint16_t QX_HF_VOLUME_MAX = 16;
constexpr uint16_t QX_HF_VOLUME_INITIAL = 7;
// Size the work buffer takes when asked for all ones.
constexpr uint32_t QX_GUI_WORK_BUFFER_DEFAULT = 0x100000;

// Hands-free calls: no phone link, so every call action is unavailable (18)
// unless a test sets other answers (Qxpub_Bluetooth_HandsfreeSimSet).
// A caller number as the call service reports it.
struct tQxCallNumber {
    char text[20];
    uint32_t type;
};
eQxStatus Qxpub_Bluetooth_HandsfreeConnect();
eQxStatus Qxpub_Bluetooth_HandsfreeDisconnect();
eQxStatus Qxpub_Bluetooth_HandsfreeAnswer();
eQxStatus Qxpub_Bluetooth_HandsfreeAnswerWaiting();
eQxStatus Qxpub_Bluetooth_HandsfreeHangup();
eQxStatus Qxpub_Bluetooth_HandsfreeReleaseHeld();
eQxStatus Qxpub_Bluetooth_HandsfreeMute();
eQxStatus Qxpub_Bluetooth_HandsfreeUnmute();
eQxStatus Qxpub_Bluetooth_HandsfreeAudioToPhone();
eQxStatus Qxpub_Bluetooth_HandsfreeAudioToWatch();
eQxStatus Qxpub_Bluetooth_HandsfreeSendDtmf(const char* digits);
eQxStatus Qxpub_Bluetooth_HandsfreeGetActiveNumber(tQxCallNumber* number);
eQxStatus Qxpub_Bluetooth_HandsfreeGetHeldNumber(tQxCallNumber* number);
eQxStatus Qxpub_Bluetooth_HandsfreeGetIncomingNumber(tQxCallNumber* number);
// Three flags: in call, held, incoming.
eQxStatus Qxpub_Bluetooth_HandsfreeGetCallState(uint8_t* out3);
// Non-zero while the link is up (never on the desktop).
eQxStatus Qxpub_Bluetooth_HandsfreeIsConnected();
// Reserves the radio for a call: 0.
eQxStatus Qxpub_Bluetooth_HandsfreeObtainCoex();

// The answers of the simulated call service (tests). Each operation answers
// its status; a number or the flags are written only when their read answers 0.
enum eQxHandsfreeSimOp : uint32_t {
    kqx_hf_connect,
    kqx_hf_disconnect,
    kqx_hf_answer,
    kqx_hf_answer_waiting,
    kqx_hf_hangup,
    kqx_hf_release_held,
    kqx_hf_mute,
    kqx_hf_unmute,
    kqx_hf_audio_to_phone,
    kqx_hf_audio_to_watch,
    kqx_hf_send_dtmf,
    kqx_hf_active_number,
    kqx_hf_held_number,
    kqx_hf_incoming_number,
    kqx_hf_call_state,
    kqx_hf_obtain_coex,
    kqx_hf_op_count
};
struct tQxHandsfreeSim {
    eQxStatus status[kqx_hf_op_count];
    uint8_t flags[3];  // in call, held, incoming
    uint8_t connected;
    tQxCallNumber active;
    tQxCallNumber held;
    tQxCallNumber incoming;
};
// The desktop's answers: 18 for everything but coex (0), no link.
void Qxpub_Bluetooth_HandsfreeSimDefaults(tQxHandsfreeSim* sim);
// Null goes back to the desktop's answers; the call counts restart either way.
void Qxpub_Bluetooth_HandsfreeSimSet(const tQxHandsfreeSim* sim);
uint32_t Qxpub_Bluetooth_HandsfreeSimCalls(eQxHandsfreeSimOp op);
// The digits of the last send, "" before any.
void Qxpub_Bluetooth_HandsfreeSimLastDtmf(char* out, uint32_t size);
// Percent of the volume level (level x 100 / 15).
eQxStatus Qxpub_Bluetooth_HandsfreeGetVolume(uint16_t* percent);
eQxStatus Qxpub_Bluetooth_HandsfreeVolumeUp();
eQxStatus Qxpub_Bluetooth_HandsfreeVolumeDown();
// Back to the initial volume (a fresh start of the simulated link).
void Qxpub_Bluetooth_HandsfreeReset();

// Pairing popup. The passkey is a setting of the simulated platform: taken from
// "QX_SIM_PAIRING_PASSKEY" (four digits) when set, else drawn at random once per
// run; never printed.
bool Qxpub_Bluetooth_IsPairingActive();
uint32_t Qxpub_Bluetooth_GetPairingPasskey();
// kqx_invalid_param unless 0 to 9999.
eQxStatus Qxpub_Bluetooth_SetPairingPasskey(uint32_t passkey);

// Factory reset: the simulator never fails one (true); acknowledging does nothing.
bool Qxsys_Reset_CheckPassed();
void Qxsys_Reset_ClearFailure();
// Asks the phone to open a heart-rate alert's detail (the 24-byte alert
// record); nothing to ask on the desktop: 0.
eQxStatus Qxsys_BatSignal_OpenOnPhone(const void* alert);

// Drawing engine: colour fills are drawn on the display when their primitive
// runs; everything else falls back to software drawing.
uint32_t Qx_GfxDriver_AllocPrimitive(uint32_t kind, uint32_t mode);
eQxStatus Qx_GfxDriver_FreePrimitive(uint32_t primitive);
eQxStatus Qx_GfxDriver_AddCommands(uint32_t primitive, const void* commands, uint32_t count, uint32_t command_size);
eQxStatus Qx_GfxDriver_FreeSurface(uint32_t surface);
// Submits the queued commands for execution: nothing to submit on the desktop: 0.
eQxStatus Qx_GfxDriver_FlushPrimitive(uint32_t primitive);
// 0: no surface.
uint32_t Qx_GfxDriver_AllocSurface(void* pixels, uint32_t width, uint32_t height, uint32_t stride_width,
                                   uint32_t stride_height, uint32_t bits);
struct tQxGfxDriverRect {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};
struct tQxGfxDriverPoint {
    int16_t x;
    int16_t y;
};
// Runs the primitive's commands on the target bitmap within clip, moved by origin
// (may be null). 0 or less: nothing drawn.
int32_t Qx_GfxDriver_Execute(uint32_t primitive, uint32_t target, const tQxGfxDriverRect* clip,
                             const tQxGfxDriverPoint* origin);
// What the drawing engine is handed, seen by a recorder (tests): every batch of
// commands as queued and every execution. Null removes it.
struct tQxGfxDriverRecorder {
    void (*add_commands)(uint32_t primitive, const void* commands, uint32_t count, uint32_t command_size);
    void (*execute)(uint32_t primitive, uint32_t target, const tQxGfxDriverRect* clip, const tQxGfxDriverPoint* origin);
};
void Qx_GfxDriver_SetRecorder(const tQxGfxDriverRecorder* recorder);
// Where fills reach the display (x, y, width, height in display pixels, colour
// 0xRRGGBBAA); installed at start-up by the window shell. Null: fills draw nothing.
typedef void (*tQxGfxDriverDisplayFill)(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgba);
void Qx_GfxDriver_SetDisplayFill(tQxGfxDriverDisplayFill fill);
// The display's pixel format and more; this driver writes nothing and answers 0.
eQxStatus Qx_GfxDriver_GetDisplayInfo(uint32_t* pixel_format, uint32_t* width, uint32_t* height);
// Smallest surface the engine takes; this driver writes nothing and answers 0.
eQxStatus Qx_GfxDriver_GetSurfaceLimits(uint32_t* min_width, uint32_t* width_value, uint32_t* min_height,
                                        uint32_t* height_value);

// Display panel driver.
eQxStatus Qx_DisplayDriver_Init();
// Writes -1 to the handle.
eQxStatus Qx_DisplayDriver_RegisterEvent(uint32_t source, uint32_t queue, uint32_t type, uint32_t subtype,
                                         int32_t* handle);
void Qx_DisplayDriver_SelectPanel(uint32_t panel, uint32_t mode);
void Qx_DisplayDriver_SetPower(uint32_t on);
eQxStatus Qx_DisplayDriver_Deinit();
void Qx_DisplayDriver_PowerHook(uint32_t on);
void Qx_DisplayDriver_SetMode(uint32_t mode);
void Qx_DisplayDriver_BlankHook(uint32_t blank);
// Clears the status: the simulated panel never has an ambient-light sample ready.
eQxStatus Qx_DisplayDriver_GetStatus(uint32_t* status);
// Ambient light: writes 200 lux and level 25 and asks for the next sample at once (0).
int32_t Qx_Als_Compute(uint8_t resample, uint32_t sample, uint32_t ms_since_touch, int32_t* lux, int32_t* level);
// A brightness in nits has nothing to drive.
void Qx_Backlight_ApplyNits();
// Application exits are not reported to this callback; 0.
eQxStatus Qx_ProcessMgr_RegisterAppExitCallback(void (*callback)(void* context), void* context);
// The panel's hold-off signal does nothing.
void Qx_Platform_OffHoldHook(uint32_t hold);

// Vibration and haptics do nothing; the last pattern played, the number of
// plays and whether a pattern was played and not stopped since are kept for
// tests to read.
eQxStatus Qxsys_Vibration_Play(uint32_t pattern);
uint32_t Qxsys_Vibration_LastPattern();  // 0 before any play
uint32_t Qxsys_Vibration_PlayCount();
bool Qxsys_Vibration_IsOn();
void Qxsys_Vibration_ResetRecord();
eQxStatus Qxsys_Vibration_Stop();

// ECG sensor: unavailable. Registration hands out no handle (0); every other
// call answers 18.
struct tQxpubEcgSample {
    uint32_t timestamp;
    uint32_t sample_index;
    float millivolts;
    uint32_t leads_off;
};
int32_t Qxpub_Ecg_Register(tQxVosMsgQueueHandle queue, uint32_t mode);
eQxStatus Qxpub_Ecg_SetConfig(int32_t handle, uint32_t first, uint32_t second);
eQxStatus Qxpub_Ecg_Start(int32_t handle, uint32_t mode);
eQxStatus Qxpub_Ecg_Stop();
eQxStatus Qxpub_Ecg_Unregister(int32_t handle);
eQxStatus Qxpub_Ecg_Read(int32_t handle, uint32_t first, uint32_t max, uint32_t* count, tQxpubEcgSample* sample);

// Sleep service: the state (0 to 3, 1 asleep) stays 0 unless a test sets it;
// registering a queue does nothing (no sleep detection posts to it).
eQxStatus Qxpub_SleepService_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_SleepService_Unregister(tQxVosMsgQueueHandle queue);
// Test hook: the state the service reports next.
void Qxpub_SleepService_SetState(uint32_t state);
// Smart wake: the service would call back inside the window to ring the alarm early;
// this one accepts the registration and never calls.
typedef eQxStatus (*tQxSmartWakeCallback)(uint64_t alarm_id);
eQxStatus Qxpub_SleepService_RegisterSmartWake(uint32_t alarm_number, uint8_t window_minutes,
                                               tQxSmartWakeCallback callback);
eQxStatus Qxpub_SleepService_GetState(uint32_t* state);

// Phone-side transport of notification records: there is no phone. Replies
// answer 9 (not implemented) after being shown to the send observer, if any.
eQxStatus Qx_Swb_SendToMobile(const void* data, uint32_t length);
// The phone's notification annotations: none here, 0.
eQxStatus Qx_Swb_GetAnnotations();
// Raw notification data for the phone's notification service: 9 (not implemented).
eQxStatus Qx_Swb_SendAncsData(const void* data, uint32_t length);
typedef void (*tQxSwbSendObserverFn)(const void* data, uint32_t length);
void Qx_Swb_SetSendObserver(tQxSwbSendObserverFn observer);
eQxStatus Qxsys_NotifDismiss_SendToPhone(uint32_t record_id);
// Raised by a new phone connection; there is none here, so it stays 0.
extern uint32_t Qx_ConnectionGeneration;
// -1: the phone's identifier of a record's notification is never known here.
int32_t Qxsys_NotifDismiss_GetPhoneUid(uint32_t record_id);
void Qxsys_NotifDismiss_SendBatch(uint32_t count, const uint32_t* uids, uint32_t flag);
eQxStatus Qx_Swb_DeleteAllOnMobile(const uint32_t* record_ids, uint32_t count);
eQxStatus Qx_Swb_Init();
void Qx_Swb_InitDone();
// The record store's event, failure and save logs have no effect here.
eQxStatus Qx_Swb_RecordStore_LogRefEvent(uint32_t record_id, uint32_t holder, uint32_t event);
eQxStatus Qx_Swb_RecordStore_LogFailure(uint32_t code, const void* data, uint32_t length);
eQxStatus Qx_Swb_RecordStore_LogSaved(uint32_t record_id, uint32_t holder, uint32_t section_count);

// Application file transfer.
eQxStatus Qxsys_FileTransfer_RequestConnection(uint32_t interval);
// The transport's start-up hook does nothing; its check refuses every path (9).
void Qxsys_FileTransferPort_Init();
eQxStatus Qxsys_FileTransferPort_CheckPath(const char* path, uint32_t* process_id);

// Run detection and exercise popups: the detection service is absent, so the
// popup's reports go nowhere and a detected exercise began just now (0 ms).
eQxStatus Qxsys_RunDetect_NotifyShown();
eQxStatus Qxsys_RunDetect_GetDetectedElapsedMs(uint32_t* ms);
eQxStatus Qxsys_RunDetect_NotifyDismissed();
eQxStatus Qxsys_RunDetect_NotifyExerciseStarted();

// Memory: the C library's heap.
void* Qxutil_Malloc(size_t size);
void* Qxsys_Appmgr_Malloc(size_t size);
eQxStatus Qxutil_Free(void* block);
// size all ones asks for 1 MiB; out_size gets what was obtained (0 on failure);
// kqx_no_resources when the allocation failed.
eQxStatus Qx_Gui_AllocWorkBuffer(uint32_t size, void** out_buffer, uint32_t* out_size);
