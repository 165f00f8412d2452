#pragma once
// The simulated voice assistant override: on the desktop the assistant's client
// interface is answered from a small record that the console drives, so the
// assistant popups can be exercised without any service.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Client event callback: (event, payload or null, user value).
typedef void (*tQxHalvonAsstCallback)(uint32_t event, const void* payload, void* user);

// Callback events.
constexpr uint32_t kqx_halvon_asst_event_state = 0;     // payload tQxHalvonAsstStateEvent
constexpr uint32_t kqx_halvon_asst_event_response = 1;  // 16 zero bytes
constexpr uint32_t kqx_halvon_asst_event_end = 3;       // no payload

typedef struct {
    int32_t state;
    int32_t error;
    tQxHalvonAsstCallback callback;
    void* user;
    uint8_t timer_action;
    uint8_t alarm_action;
    uint8_t fitness_action;
    uint8_t suggestion_chips;
} tQxHalvonAsstOverride;

typedef struct {
    int32_t state;
    int32_t error;
    uint8_t flag;
} tQxHalvonAsstStateEvent;

constexpr uint32_t QX_HALVON_ASST_ALARM_PAYLOAD_SIZE = 280;
typedef struct {
    uint32_t kind;  // 1: create
    uint8_t payload[QX_HALVON_ASST_ALARM_PAYLOAD_SIZE];
    uint32_t next;
    uint8_t valid;
} tQxHalvonAsstAlarmAction;

typedef struct {
    uint32_t kind;  // 3: show
    uint32_t duration_or_id;
    uint32_t detail[3];
    uint8_t valid;
} tQxHalvonAsstTimerAction;

typedef struct {
    uint32_t action;         // 1: start an exercise
    uint32_t exercise_type;
} tQxHalvonAsstFitnessAction;

constexpr uint32_t QX_HALVON_ASST_CHIP_COUNT = 5;
typedef struct {
    const char* chips[QX_HALVON_ASST_CHIP_COUNT];
    uint8_t count;
} tQxHalvonAsstSuggestionChips;

// Control.
eQxStatus Qx_HalvonAsstOverride_Enable(uint8_t on);
bool Qx_HalvonAsstOverride_IsEnabled();
void Qx_HalvonAsstOverride_SetState(int32_t state);
void Qx_HalvonAsstOverride_SetError(int32_t error);
void Qx_HalvonAsstOverride_SetTimerAction(uint8_t on);
void Qx_HalvonAsstOverride_SetAlarmAction(uint8_t on);
void Qx_HalvonAsstOverride_SetFitnessAction(uint8_t on);
void Qx_HalvonAsstOverride_SetSuggestionChips(uint8_t on);
// Stores both and returns the record; null while the override is off.
tQxHalvonAsstOverride* Qx_HalvonAsstOverride_RegisterCallback(tQxHalvonAsstCallback callback, void* user);
void Qx_HalvonAsstOverride_UnregisterCallback();
void Qx_HalvonAsstOverride_NotifyState(uint8_t flag);
void Qx_HalvonAsstOverride_NotifyResponse();
void Qx_HalvonAsstOverride_NotifyEnd();
const char* Qx_HalvonAsstOverride_StateToString(int32_t state);
const char* Qx_HalvonAsstOverride_ErrorToString(int32_t error);

// Assistant client interface.
eQxStatus Qx_HalvonAsstOverride_StartSession();
eQxStatus Qx_HalvonAsstOverride_StartTextQuery();
eQxStatus Qx_HalvonAsstOverride_StartListening();
eQxStatus Qx_HalvonAsstOverride_EndListeningContinueStreaming();
eQxStatus Qx_HalvonAsstOverride_AbortQuery();
eQxStatus Qx_HalvonAsstOverride_EndSession();
int32_t Qx_HalvonAsstOverride_GetState(int32_t* error);
// Next canned text in turn; 14 when no buffer is given or it is too small.
eQxStatus Qx_HalvonAsstOverride_GetScreenOut(const void* session, char* buffer, uint32_t size, uint32_t* length);
eQxStatus Qx_HalvonAsstOverride_GetTranscription(char* buffer, uint32_t size, uint32_t* length);
const tQxHalvonAsstAlarmAction* Qx_HalvonAsstOverride_GetAlarmAction();
const tQxHalvonAsstFitnessAction* Qx_HalvonAsstOverride_GetFitnessAction();
const tQxHalvonAsstTimerAction* Qx_HalvonAsstOverride_GetTimerAction();
tQxHalvonAsstSuggestionChips* Qx_HalvonAsstOverride_GetSuggestionChips(tQxHalvonAsstSuggestionChips* chips);
void Qx_HalvonAsstOverride_FreeResponseMemory();
