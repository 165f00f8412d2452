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

// The device actions of a response. The service owns them until the response
// is freed; the getters' records stay valid until the next call.
constexpr uint32_t QX_HALVON_ASST_TIMER_ENTRIES = 3;
constexpr uint32_t QX_HALVON_ASST_ALARM_ENTRIES = 8;
constexpr uint32_t QX_HALVON_ASST_LABEL_SIZE = 64;
constexpr int16_t QX_HALVON_ASST_ALL_TIMERS = static_cast<int16_t>(0x8000);

// Timer action types: 0 unspecified, 1 create, 2 delete, 3 show, 4 modify,
// 5 pause, 6 reset, 7 resume, 8 add time.
typedef struct {
    int32_t state_change;  // 1 none, 2 resume, 3 pause
    uint8_t duration_given;
    int32_t new_duration_ms;
} tQxHalvonAsstTimerModify;

typedef struct {
    uint32_t type;
    union {
        uint32_t duration_ms;  // create
        int16_t timer_id;      // every other type; 0x8000 with show: all timers
    } target;
    union {
        char label[QX_HALVON_ASST_LABEL_SIZE];  // create
        tQxHalvonAsstTimerModify modify;        // modify
        int32_t add_ms;                         // add time
    } detail;
    uint8_t invalid;
} tQxHalvonAsstTimerActionEntry;

typedef struct {
    tQxHalvonAsstTimerActionEntry entries[QX_HALVON_ASST_TIMER_ENTRIES];
    uint8_t count;
} tQxHalvonAsstTimerActionSet;

// Fitness actions: 0 none, 1 start an exercise, 3 stop it.
typedef struct {
    uint32_t action;
    uint16_t exercise_type;
    uint8_t invalid;
} tQxHalvonAsstFitnessAction;

// A date day value: u16 year (low half), u8 month, u8 day (high byte).
constexpr uint32_t Qx_HalvonAsst_PackDate(uint16_t year, uint8_t month, uint8_t day) {
    return static_cast<uint32_t>(year) | (static_cast<uint32_t>(month) << 16) | (static_cast<uint32_t>(day) << 24);
}

// Alarm action types: 0 unspecified, 1 create, 2 cancel, 3 show alarms,
// 4 modify, 5 snooze. Day kinds: 0 none (modify), 1 a date, 2 a recurrence
// (weekday mask, bit 0 Monday).
typedef struct {
    uint8_t time_given;
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint32_t day_kind;
    uint32_t day_value;
    uint32_t reserved[2];
    char label[QX_HALVON_ASST_LABEL_SIZE];
} tQxHalvonAsstAlarmCreate;

typedef struct {
    uint64_t alarm_id;
    uint32_t status_change;  // 1 none, 2 enable, 5 disable (modify only)
    uint8_t time_given;
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint32_t day_kind;
    uint32_t day_value;
} tQxHalvonAsstAlarmChange;

typedef struct {
    uint32_t type;
    union {
        tQxHalvonAsstAlarmCreate create;
        tQxHalvonAsstAlarmChange change;  // cancel and modify
    } detail;
    uint8_t invalid;
} tQxHalvonAsstAlarmActionEntry;

typedef struct {
    tQxHalvonAsstAlarmActionEntry entries[QX_HALVON_ASST_ALARM_ENTRIES];
    uint8_t count;
} tQxHalvonAsstAlarmActionSet;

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
// Whether the simulated responses carry a timer, alarm or fitness action or
// suggestion chips.
void Qx_HalvonAsstOverride_SetTimerMock(uint8_t on);
void Qx_HalvonAsstOverride_SetAlarmMock(uint8_t on);
void Qx_HalvonAsstOverride_SetFitnessMock(uint8_t on);
void Qx_HalvonAsstOverride_SetSuggestionChipsMock(uint8_t on);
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
eQxStatus Qx_HalvonAsstOverride_StartTextQuery(const char* text);
eQxStatus Qx_HalvonAsstOverride_StartListening();
eQxStatus Qx_HalvonAsstOverride_EndListeningContinueStreaming();
eQxStatus Qx_HalvonAsstOverride_AbortQuery();
eQxStatus Qx_HalvonAsstOverride_EndSession();
int32_t Qx_HalvonAsstOverride_GetState(int32_t* error);
// Next canned text in turn; 14 when no buffer is given or it is too small.
eQxStatus Qx_HalvonAsstOverride_GetScreenOut(const void* session, char* buffer, uint32_t size, uint32_t* length);
eQxStatus Qx_HalvonAsstOverride_GetTranscription(char* buffer, uint32_t size, uint32_t* length);
// With its option on, a set of one create entry at 05:30:00 on 2020-09-15
// (a date, no label); else an empty set.
const tQxHalvonAsstAlarmActionSet* Qx_HalvonAsstOverride_GetAlarmAction();
// With its option on, start exercise type 2; else action 0.
const tQxHalvonAsstFitnessAction* Qx_HalvonAsstOverride_GetFitnessAction();
// With its option on, a set of one show entry for timer 0; else an empty set.
const tQxHalvonAsstTimerActionSet* Qx_HalvonAsstOverride_GetTimerAction();
// Test seams: the statuses the next listening starts answer, in turn (then 0
// again; null or 0 clears them), and action records that replace the canned
// ones while set (null restores the canned records).
void Qx_HalvonAsstOverride_SetListeningResults(const eQxStatus* statuses, uint32_t count);
void Qx_HalvonAsstOverride_SetTimerActionSet(const tQxHalvonAsstTimerActionSet* set);
void Qx_HalvonAsstOverride_SetAlarmActionSet(const tQxHalvonAsstAlarmActionSet* set);
void Qx_HalvonAsstOverride_SetFitnessActionRecord(const tQxHalvonAsstFitnessAction* action);
tQxHalvonAsstSuggestionChips* Qx_HalvonAsstOverride_GetSuggestionChips(tQxHalvonAsstSuggestionChips* chips);
void Qx_HalvonAsstOverride_FreeResponseMemory();
