/*
 * Answers the assistant's client calls from canned data and one heap record whose existence is the
 * on/off switch. Enable has to come before the field setters and RegisterCallback, which otherwise
 * have no effect. The Notify functions copy the record and run the registered callback on the
 * calling thread. The action getters look first for a test's replacement record, then at the
 * option flag, and otherwise return an empty result. Canned texts advance through turn counters
 * that a newly created record resets, while test replacements survive switching off and on.
 */
#include "products/common/src/vimo_stubs/qx_halvon_asst_override.h"

#include <cstdlib>
#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

// Holds with 8-byte pointers: two int32 fields, two pointers and four flag bytes make 28, padded
// to 32. The chips below are five pointers and a count, 41 padded to 48.
static_assert(sizeof(tQxHalvonAsstOverride) == 32, "the override record is 32 bytes");
static_assert(sizeof(tQxHalvonAsstSuggestionChips) == 48, "the chips record is 48 bytes");

// Process-wide: the console thread turns it on and off and sets its fields while
// the system application thread reads them, so every use of the record and of
// the turn counters is under s_override_mutex. Callbacks run outside it.
static tQxVosLazyMutex s_override_mutex = {{}, {}, "AsstOverride"};
// Null means the override is off; there is no separate flag.
static tQxHalvonAsstOverride* s_override = nullptr;
static uint8_t s_screen_turn = 0;
static uint8_t s_transcription_turn = 0;
// Test seams, under the same mutex.
constexpr uint32_t kMaxScriptedResults = 8;
// Statuses StartListening hands out in order: s_listening_count is how many are loaded,
// s_listening_next the one to return next.
static eQxStatus s_listening_results[kMaxScriptedResults];
static uint32_t s_listening_count = 0;
static uint32_t s_listening_next = 0;
static const tQxHalvonAsstTimerActionSet* s_timer_set = nullptr;
static const tQxHalvonAsstAlarmActionSet* s_alarm_set = nullptr;
static const tQxHalvonAsstFitnessAction* s_fitness = nullptr;

// prv_next_text wraps its turn at 3, so this table and kTranscriptions must both keep three
// entries.
static const char* const kScreenTexts[] = {
    "Giant pandas spend up to fourteen hours a day eating, mostly bamboo.",
    "Bucharest is administered by a general mayor and a general council, with six sectors "
    "that each have a mayor of their own.",
    "The first wristwatches were worn by women; men carried pocket watches until the early 1900s.",
};
static const char* const kTranscriptions[] = {"Tell me", "Tell me a fact", "Tell me a fact about pandas"};
static const char* const kChips[QX_HALVON_ASST_CHIP_COUNT] = {
    "Tell me a fact about pandas.", "What is the weather in Bucharest?", "Who painted the Mona Lisa?", "Start a run.",
    "Set a timer for 10 minutes.",
};
// Indexed directly by the state number, so the order is part of the meaning: 1 is "idle" and 5 is
// "responding". The bound in StateToString has to change along with this table.
static const char* const kStateNames[] = {"session_inactive", "idle",       "start_listening",
                                          "active_listening", "processing", "responding"};
static const char* const kErrorNames[] = {"none",    "general",          "voice_disabled", "comms",
                                          "timeout", "no_voice_timeout", "no_internet"};

eQxStatus Qx_HalvonAsstOverride_Enable(uint8_t on) {
    tQxVosLock lock(&s_override_mutex);
    if (!on) {
        // Freeing the record also discards its state, options and callback, so a client must
        // register again after the next enable. Switching off twice is harmless because free
        // accepts null.
        free(s_override);
        s_override = nullptr;
        return kqx_ok;
    }
    // Enabling while already on keeps the existing record, callback and turns.
    if (s_override == nullptr) {
        // Zeroed memory gives state 0 ("session_inactive"), error 0 ("none"), no callback and all
        // four options off.
        s_override = static_cast<tQxHalvonAsstOverride*>(calloc(1, sizeof(tQxHalvonAsstOverride)));
        if (s_override == nullptr) {
            return kqx_no_resources;
        }
        // A fresh override starts its conversation from the first turn.
        s_screen_turn = 0;
        s_transcription_turn = 0;
    }
    return kqx_ok;
}

bool Qx_HalvonAsstOverride_IsEnabled() {
    tQxVosLock lock(&s_override_mutex);
    return s_override != nullptr;
}

// Sets one field of the record; nothing while the override is off.
template <typename tField, typename tValue>
static void prv_set(tField tQxHalvonAsstOverride::*field, tValue value) {
    tQxVosLock lock(&s_override_mutex);
    if (s_override) s_override->*field = value;
}

// The member pointer picks the field, so all these setters share the one lock and null check in
// prv_set.
void Qx_HalvonAsstOverride_SetState(int32_t state) { prv_set(&tQxHalvonAsstOverride::state, state); }
void Qx_HalvonAsstOverride_SetError(int32_t error) { prv_set(&tQxHalvonAsstOverride::error, error); }
void Qx_HalvonAsstOverride_SetTimerMock(uint8_t on) { prv_set(&tQxHalvonAsstOverride::timer_action, on); }
void Qx_HalvonAsstOverride_SetAlarmMock(uint8_t on) { prv_set(&tQxHalvonAsstOverride::alarm_action, on); }
void Qx_HalvonAsstOverride_SetFitnessMock(uint8_t on) { prv_set(&tQxHalvonAsstOverride::fitness_action, on); }
void Qx_HalvonAsstOverride_SetSuggestionChipsMock(uint8_t on) { prv_set(&tQxHalvonAsstOverride::suggestion_chips, on); }

// One option of the record; false while the override is off.
static bool prv_option(uint8_t tQxHalvonAsstOverride::*field) {
    tQxVosLock lock(&s_override_mutex);
    return s_override != nullptr && s_override->*field != 0;
}

tQxHalvonAsstOverride* Qx_HalvonAsstOverride_RegisterCallback(tQxHalvonAsstCallback callback, void* user) {
    tQxVosLock lock(&s_override_mutex);
    if (s_override == nullptr) {
        return nullptr;
    }
    s_override->callback = callback;
    s_override->user = user;
    // This is the live record, not a copy; it stays allocated only until Enable(0) frees it.
    return s_override;
}

void Qx_HalvonAsstOverride_UnregisterCallback() {
    tQxVosLock lock(&s_override_mutex);
    // The record itself stays, so the override remains enabled and the Notify functions simply do
    // nothing until another callback is registered.
    if (s_override) {
        s_override->callback = nullptr;
        s_override->user = nullptr;
    }
}

// A copy of the record taken under the mutex, so a callback runs without it (it
// may set the override again); false while off or with no callback.
static bool prv_snapshot(tQxHalvonAsstOverride* copy) {
    tQxVosLock lock(&s_override_mutex);
    // Checking the callback here lets the Notify functions call copy.callback without testing it
    // again.
    if (s_override == nullptr || s_override->callback == nullptr) return false;
    *copy = *s_override;
    return true;
}

void Qx_HalvonAsstOverride_NotifyState(uint8_t flag) {
    tQxHalvonAsstOverride copy;
    if (!prv_snapshot(&copy)) return;
    // Service events carry 16 bytes, which the client may copy whole: the
    // 12-byte state record goes out zero-padded to that size.
    union {
        tQxHalvonAsstStateEvent event;
        uint8_t bytes[16];
    } payload{};
    // State and error come from the same snapshot, so the event cannot mix values from before and
    // after a concurrent change.
    payload.event = {copy.state, copy.error, flag};
    // The payload lives in this stack frame, so a callback that needs it later has to copy it
    // before returning.
    copy.callback(kqx_halvon_asst_event_state, payload.bytes, copy.user);
}

void Qx_HalvonAsstOverride_NotifyResponse() {
    tQxHalvonAsstOverride copy;
    if (!prv_snapshot(&copy)) return;
    static const uint8_t kEmptyResponse[16] = {};
    copy.callback(kqx_halvon_asst_event_response, kEmptyResponse, copy.user);
}

void Qx_HalvonAsstOverride_NotifyEnd() {
    tQxHalvonAsstOverride copy;
    if (!prv_snapshot(&copy)) return;
    copy.callback(kqx_halvon_asst_event_end, nullptr, copy.user);
}

const char* Qx_HalvonAsstOverride_StateToString(int32_t state) {
    // Both ends are checked because the number is signed and set without validation: -1 and 6 give
    // "INVALID", 5 gives "responding".
    return state >= 0 && state < 6 ? kStateNames[state] : "INVALID";
}

const char* Qx_HalvonAsstOverride_ErrorToString(int32_t error) {
    return error >= 0 && error < 7 ? kErrorNames[error] : "INVALID";
}

// Defines a client call that logs its own name and succeeds; __func__ expands inside the generated
// function, so each one logs correctly.
#define QX_HALVON_CLIENT_STUB(name)                                   \
    eQxStatus name() {                                                \
        Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__); \
        return kqx_ok;                                                \
    }

QX_HALVON_CLIENT_STUB(Qx_HalvonAsstOverride_StartSession)
QX_HALVON_CLIENT_STUB(Qx_HalvonAsstOverride_EndListeningContinueStreaming)
QX_HALVON_CLIENT_STUB(Qx_HalvonAsstOverride_AbortQuery)
QX_HALVON_CLIENT_STUB(Qx_HalvonAsstOverride_EndSession)

eQxStatus Qx_HalvonAsstOverride_StartTextQuery(const char* text) {
    (void)text;
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    return kqx_ok;
}

eQxStatus Qx_HalvonAsstOverride_StartListening() {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    tQxVosLock lock(&s_override_mutex);
    // Each call uses up one scripted status. With two loaded, the first two calls return them and
    // the third returns kqx_ok. This works whether or not the override is enabled.
    return s_listening_next < s_listening_count ? s_listening_results[s_listening_next++] : kqx_ok;
}

void Qx_HalvonAsstOverride_SetListeningResults(const eQxStatus* statuses, uint32_t count) {
    tQxVosLock lock(&s_override_mutex);
    // A null list clears the script whatever the count, and a longer list is cut to the array
    // size: 10 statuses load the first 8.
    s_listening_count = statuses == nullptr ? 0 : (count > kMaxScriptedResults ? kMaxScriptedResults : count);
    // Rewinding makes a new script start at its first status, even if the previous one was only
    // partly used.
    s_listening_next = 0;
    for (uint32_t i = 0; i < s_listening_count; ++i) {
        s_listening_results[i] = statuses[i];
    }
}

void Qx_HalvonAsstOverride_SetTimerActionSet(const tQxHalvonAsstTimerActionSet* set) {
    tQxVosLock lock(&s_override_mutex);
    // Only the pointer is kept, so the caller's set must stay alive until it is replaced or
    // cleared with null. The alarm and fitness setters work the same way.
    s_timer_set = set;
}
void Qx_HalvonAsstOverride_SetAlarmActionSet(const tQxHalvonAsstAlarmActionSet* set) {
    tQxVosLock lock(&s_override_mutex);
    s_alarm_set = set;
}
void Qx_HalvonAsstOverride_SetFitnessActionRecord(const tQxHalvonAsstFitnessAction* action) {
    tQxVosLock lock(&s_override_mutex);
    s_fitness = action;
}

// A replacement record set by a test, null when none.
template <typename T>
static const T* prv_seam(const T* const* slot) {
    // Takes the slot's address rather than its value so that the pointer is read under the lock.
    // The lock does not cover the record it points to.
    tQxVosLock lock(&s_override_mutex);
    return *slot;
}

int32_t Qx_HalvonAsstOverride_GetState(int32_t* error) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    int32_t state = 1;  // idle while off
    int32_t err = 0;
    {
        // The inner block releases the mutex before the caller's out value is written, and reads
        // state and error as one pair.
        tQxVosLock lock(&s_override_mutex);
        if (s_override) {
            state = s_override->state;
            err = s_override->error;
        }
    }
    if (error) *error = err;
    return state;
}

// Every call takes the next text, whether or not it fits, so the turn moves on
// just as it would with the real service.
static eQxStatus prv_next_text(const char* func, const char* const* texts, uint8_t* turn, char* buffer, uint32_t size,
                               uint32_t* length) {
    const char* text = nullptr;
    {
        // Choosing the text and advancing the turn happen under one lock, so two callers cannot
        // take the same turn. The sequence runs 0, 1, 2, then (2 + 1) % 3 = 0 again.
        tQxVosLock lock(&s_override_mutex);
        text = texts[*turn];
        *turn = static_cast<uint8_t>((*turn + 1) % 3);
    }
    uint32_t len = static_cast<uint32_t>(strlen(text));
    // The length excludes the terminator and is written even when the text does not fit.
    if (length) *length = len;
    // Strictly less, to leave room for the terminator: "Tell me" has 7 characters and needs a size
    // of at least 8.
    if (buffer != nullptr && len < size) {
        memcpy(buffer, text, len + 1);
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: insufficient space", func);
    return kqx_not_found;  // 14: the text does not fit
}

eQxStatus Qx_HalvonAsstOverride_GetScreenOut(const void* session, char* buffer, uint32_t size, uint32_t* length) {
    (void)session;
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    return prv_next_text(__func__, kScreenTexts, &s_screen_turn, buffer, size, length);
}

eQxStatus Qx_HalvonAsstOverride_GetTranscription(char* buffer, uint32_t size, uint32_t* length) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    return prv_next_text(__func__, kTranscriptions, &s_transcription_turn, buffer, size, length);
}

const tQxHalvonAsstAlarmActionSet* Qx_HalvonAsstOverride_GetAlarmAction() {
    static tQxHalvonAsstAlarmActionSet s_set;
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    // A test's set wins over the option flag and is returned even while the override is off.
    if (const tQxHalvonAsstAlarmActionSet* seam = prv_seam(&s_alarm_set)) {
        return seam;
    }
    // The static set is reused, so it is cleared each time to keep an earlier call's entry from
    // showing once the option is off. The previous result is overwritten by this.
    memset(&s_set, 0, sizeof(s_set));
    if (!prv_option(&tQxHalvonAsstOverride::alarm_action)) {
        return &s_set;
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "Sending alarm action payload");
    tQxHalvonAsstAlarmActionEntry& entry = s_set.entries[0];
    entry.type = 1;
    entry.detail.create.time_given = 1;
    entry.detail.create.hours = 5;
    entry.detail.create.minutes = 30;
    entry.detail.create.seconds = 0;
    entry.detail.create.day_kind = 1;
    // Packs to 0x0F0907E4: day 15 in the high byte, month 9 below it and year 2020 (0x07E4) in the
    // low half.
    entry.detail.create.day_value = Qx_HalvonAsst_PackDate(2020, 9, 15);
    s_set.count = 1;
    return &s_set;
}

const tQxHalvonAsstFitnessAction* Qx_HalvonAsstOverride_GetFitnessAction() {
    // Both answers are constant, so unlike the alarm and timer sets they need no clearing between
    // calls.
    static const tQxHalvonAsstFitnessAction kNone = {0, 0, 0};
    static const tQxHalvonAsstFitnessAction kStartRun = {1, 2, 0};
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    if (const tQxHalvonAsstFitnessAction* seam = prv_seam(&s_fitness)) {
        return seam;
    }
    if (!prv_option(&tQxHalvonAsstOverride::fitness_action)) {
        return &kNone;
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "Sending fitness action payload");
    return &kStartRun;
}

const tQxHalvonAsstTimerActionSet* Qx_HalvonAsstOverride_GetTimerAction() {
    static tQxHalvonAsstTimerActionSet s_set;
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    if (const tQxHalvonAsstTimerActionSet* seam = prv_seam(&s_timer_set)) {
        return seam;
    }
    memset(&s_set, 0, sizeof(s_set));
    if (!prv_option(&tQxHalvonAsstOverride::timer_action)) {
        return &s_set;
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "Sending timer action payload");
    s_set.entries[0].type = 3;
    // For a show entry the target union holds a timer id, not a duration.
    s_set.entries[0].target.timer_id = 0;
    s_set.count = 1;
    return &s_set;
}

tQxHalvonAsstSuggestionChips* Qx_HalvonAsstOverride_GetSuggestionChips(tQxHalvonAsstSuggestionChips* chips) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called", __func__);
    if (chips == nullptr) {
        return chips;
    }
    // Clearing first means a caller with the option off gets a count of 0 and null chip pointers,
    // not leftovers.
    memset(chips, 0, sizeof(*chips));
    if (prv_option(&tQxHalvonAsstOverride::suggestion_chips)) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Returning suggestion chips");
        for (uint32_t i = 0; i < QX_HALVON_ASST_CHIP_COUNT; ++i) {
            // Points at static string literals, so the caller must not free them.
            chips->chips[i] = kChips[i];
        }
        chips->count = QX_HALVON_ASST_CHIP_COUNT;
    }
    return chips;
}

// Nothing is released, because the canned records are static and replacement records belong to the
// test that set them.
void Qx_HalvonAsstOverride_FreeResponseMemory() { Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__); }
