/*
 * Simulates the voice assistant for a host build: session calls are logged and answered with a
 * fixed or preset status, and canned or step-by-step built responses are encoded with nanopb and
 * delivered to a registered callback. Response functions fill a tQxVaResponse whose callback
 * fields point at texts, and prv_send encodes it into a heap block before those texts go out of
 * scope. The hook supplies the callback, and without a hook nothing is sent. Each block stays on a
 * locked list until the receiver returns it through Qx_Voice_AssistantOverride_Free_Memory. The
 * built response lives in the static s_build, which is filled by the Build functions and sent by
 * FAKE_Voice_Assistant_Add_Dispatch.
 */
#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"

#include <pb_encode.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"
#include "qx_libs/fw-voice/src/qx_voice_dep_app.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Module copies of the registration: a hook made later starts with them.
static tQxVoiceEventCallback s_callback = nullptr;
static void* s_user = nullptr;

// Keeps the registration in the module copies and, when a hook exists already, writes it there
// too. Both orders therefore work: registering before the hook is made, with the hook picking the
// values up through GetStoredCallback, or registering afterwards.
bool Qx_Voice_AssistantOverride_RegisterCallback(tQxVoiceEventCallback callback, void* user) {
    s_callback = callback;
    s_user = user;
    if (tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook()) {
        hook->callback = callback;
        hook->user = user;
    }
    return true;
}

void Qx_Voice_AssistantOverride_UnregisterCallback() {
    if (tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook()) {
        hook->callback = nullptr;
        hook->user = nullptr;
    }
}

void Qx_Voice_AssistantOverride_GetStoredCallback(tQxVoiceEventCallback* callback, void** user) {
    *callback = s_callback;
    *user = s_user;
}

// Without a hook the state is 0 and *error is left untouched, so a caller should initialise it. A
// null error pointer is allowed when only the state is wanted.
int32_t Qx_Voice_AssistantOverride_GetState(int32_t* error) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook();
    if (hook == nullptr) {
        return 0;
    }
    if (error != nullptr) {
        *error = hook->error;
    }
    return hook->state;
}

// Expands to a whole function definition, so its uses take no semicolon. __func__ is evaluated
// inside the generated function, and the log line therefore carries that function's own name.
#define QX_VOICE_OVERRIDE_STUB(name)                                  \
    eQxStatus name() {                                                \
        Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__); \
        return kqx_ok;                                                \
    }

// Results that the two start calls hand back, preset through the setters below. They are atomic so
// that one thread can preset a result while another makes the call, and a preset stays in force
// until it is replaced.
static std::atomic<int32_t> s_session_result{0};
static std::atomic<int32_t> s_listening_result{0};

void Qx_Voice_AssistantOverride_SetStartSessionResult(eQxStatus status) { s_session_result = status; }
void Qx_Voice_AssistantOverride_SetStartListeningResult(eQxStatus status) { s_listening_result = status; }

// Starts nothing: it logs the call and returns the preset status, which lets a caller's failure
// handling be exercised by presetting an error.
eQxStatus Qx_Voice_AssistantOverride_StartSession() {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    return static_cast<eQxStatus>(s_session_result.load());
}

eQxStatus Qx_Voice_AssistantOverride_StartListening() {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    return static_cast<eQxStatus>(s_listening_result.load());
}

QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_EndSession)
QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_EndListeningContinueStreaming)
QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_EndListeningAndStreaming)
QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_AbortQuery)

static const char* prv_text(const char* text) { return text != nullptr ? text : "(null)"; }

// Logs the outcome and token and reports success. The token goes through prv_text because passing
// a null pointer to %s is undefined.
eQxStatus Qx_Voice_AssistantOverride_SendSetAlertResponse(bool success, const char* token) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with success:%d, token:\"%s\".", __func__, success,
                prv_text(token));
    return kqx_ok;
}

eQxStatus Qx_Voice_AssistantOverride_SendDeleteAlertResponse(bool success, const char* token) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with success:%d, token:\"%s\".", __func__, success,
                prv_text(token));
    return kqx_ok;
}

// Only the number of tokens is logged. The array is never read, so a null tokens pointer does no
// harm here.
eQxStatus Qx_Voice_AssistantOverride_SendDeleteAlertsResponse(bool success, const char* const* tokens,
                                                              uint32_t token_count) {
    (void)tokens;
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with success:%d, token_count:%d.", __func__, success,
                static_cast<int>(token_count));
    return kqx_ok;
}

// Same pattern as QX_VOICE_OVERRIDE_STUB for functions that take one token; prv_text must be
// declared before the first use of this macro.
#define QX_VOICE_OVERRIDE_TOKEN_STUB(name)                                                               \
    eQxStatus name(const char* token) {                                                                  \
        Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with token:\"%s\".", __func__, prv_text(token)); \
        return kqx_ok;                                                                                   \
    }

QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertStarted)
QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertStopped)
QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertEnteredForeground)
QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertEnteredBackground)
QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertSnoozed)

eQxStatus Qx_Voice_AssistantOverride_SendReportDoNotDisturb(bool enabled) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with enabled:\"%d\".", __func__, enabled);
    return kqx_ok;
}

eQxStatus Qx_Voice_AssistantOverride_SendDoNotDisturbChanged(bool enabled) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with enabled:\"%d\".", __func__, enabled);
    return kqx_ok;
}

// ---- response blocks ----
// Every response is encoded into a block of its own: the request id text (the
// memory handle the receiver gives back) and then the encoded bytes. The
// receiver reads them later on its own thread, so a block lives until it is
// given back; the list of outstanding blocks guards against handles that are
// not ours and against a second give-back.
static tQxVosLazyMutex s_blocks_lock = {{}, {}, "VoiceBlocks"};
// Holds the malloc'd blocks that were sent and not yet given back, guarded by s_blocks_lock.
// prv_send adds a block and Qx_Voice_AssistantOverride_Free_Memory takes it out; a block is freed
// only after it has left this list.
static std::vector<char*> s_blocks;

// Handles given back lately: a second give-back is recognised without reading
// the freed text.
static const void* s_given_back[16];
// Next slot of the ring to overwrite, also guarded by s_blocks_lock. After slot 15 it returns to
// 0, so the 17th give-back replaces the first one and that handle is no longer recognised as
// stale.
static uint32_t s_given_back_next = 0;

// Takes back the block whose start address is context. The pointer is matched by address against
// the outstanding blocks, so a handle that is not on the list leaves block null and the final free
// does nothing. Null itself is accepted and logged as "(null)".
void Qx_Voice_AssistantOverride_Free_Memory(const char* context) {
    char* block = nullptr;
    bool stale = false;
    {
        // The lock covers the search, the erase and the ring update as one step, so two threads
        // giving back the same handle cannot both find it. Logging and freeing happen after the
        // lock is dropped.
        tQxVosLock guard(&s_blocks_lock);
        for (size_t i = 0; i < s_blocks.size(); ++i) {
            if (s_blocks[i] == context) {
                block = s_blocks[i];
                s_blocks.erase(s_blocks.begin() + static_cast<long>(i));
                break;
            }
        }
        // The ring is consulted only when the block is not outstanding. malloc may reuse an
        // address, so a live block can have the same address as an old entry and must not be
        // called stale. The null check matters because unused ring slots are null as well.
        if (block == nullptr && context != nullptr) {
            for (const void* old : s_given_back) {
                stale = stale || old == context;
            }
        }
        if (block != nullptr) {
            s_given_back[s_given_back_next] = block;
            s_given_back_next = (s_given_back_next + 1) % 16;
        }
    }
    // Must come before the free: for a live block, context is the request id text at the start of
    // that block. A stale handle gets a fixed text instead, since its memory is gone.
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with context from \"%s\".", __func__,
                stale ? "(given back already)" : prv_text(context));
    std::free(block);
}

// Counts the blocks that were sent and not yet given back; zero means the receiver has returned
// everything.
uint32_t Qx_Voice_AssistantOverride_OutstandingResponses() {
    tQxVosLock guard(&s_blocks_lock);
    return static_cast<uint32_t>(s_blocks.size());
}

namespace {

// Two borrowed strings. Captions use them as text and token, the built list as the left and right
// column. The struct frees nothing: canned pairs point at literals, and the pairs in s_build are
// released by Qx_Voice_AssistantOverride_Build_Reinit.
struct tQxVaTextPair {
    const char* text;
    const char* token;
};

// Encodes response into a new block and hands it to the hook's callback;
// false (logged with name) when it does not encode or no memory is left.
bool prv_send(tQxVoiceSimHook* hook, const tQxVaResponse* response, const char* request_id, uint32_t limit,
              const char* name, const char* format) {
    // A null request id is replaced by a literal, so that strlen and memcpy below have valid
    // input.
    const char* id = request_id != nullptr ? request_id : "";
    size_t id_size = std::strlen(id) + 1;
    // One allocation holds both parts, so giving back the id pointer releases the encoded bytes
    // too. For the id "abc", id_size is 4: the text and its terminator fill bytes 0 to 3 and the
    // encoded data starts at byte 4, with limit bytes of room.
    auto* block = static_cast<char*>(std::malloc(id_size + limit));
    if (block == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, format, name);
        return false;
    }
    std::memcpy(block, id, id_size);
    auto* data = reinterpret_cast<uint8_t*>(block + id_size);
    // The stream refuses to write past limit, so a response that is too large makes pb_encode fail
    // rather than overrun the block. That is reported like any other encoding error.
    pb_ostream_t stream = pb_ostream_from_buffer(data, limit);
    if (!pb_encode(&stream, tQxVaResponse_fields, response)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, format, name);
        std::free(block);
        return false;
    }
    {
        // The block is listed before the callback runs, because the receiver may give it back at
        // once, even from inside the callback. The lock is released first for the same reason:
        // giving back takes it again.
        tQxVosLock guard(&s_blocks_lock);
        s_blocks.push_back(block);
    }
    // The event itself is a local and ends with this call, so a receiver that works later must
    // copy its fields. The data and the handle they point to stay valid until the handle is given
    // back.
    tQxVaResponseEvent event{data, stream.bytes_written, block};
    // The return value speaks for the encoding, not for delivery: true also comes back when no
    // callback is registered.
    if (hook->callback != nullptr) {
        hook->callback(1, &event, hook->user);
    }
    return true;
}

// nanopb calls this for a string field, with the text pointer in *arg. A null text returns false,
// which fails the encoding of the whole message, so a field without text should have no encoder
// set at all.
bool prv_encode_string(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
    const char* text = static_cast<const char*>(*arg);
    if (text == nullptr) {
        return false;
    }
    return pb_encode_tag_for_field(stream, field) &&
           pb_encode_string(stream, reinterpret_cast<const pb_byte_t*>(text), std::strlen(text));
}

// Stores the pointer without copying the text. The text must stay alive until the response has
// been encoded, which holds for locals of a function that calls prv_send, as encoding is finished
// when that returns.
void prv_set_string(pb_callback_t* callback, const char* text) {
    callback->funcs.encode = &prv_encode_string;
    callback->arg = const_cast<char*>(text);
}

// The captions: {text, token} pairs up to the first pair without text.
bool prv_encode_captions(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
    // nanopb encodes a submessage twice, first to learn its size and then to write it. This
    // callback and the other encoders therefore run more than once per response and must produce
    // the same bytes each time; walking a local pointer leaves *arg unchanged.
    for (const auto* pair = static_cast<const tQxVaTextPair*>(*arg); pair->text != nullptr; ++pair) {
        // A caption with text but no token is an error, not an end marker, and fails the whole
        // response.
        if (pair->token == nullptr) {
            return false;
        }
        tQxVaCaption caption = tQxVaCaption_init_zero;
        prv_set_string(&caption.text, pair->text);
        prv_set_string(&caption.token, pair->token);
        if (!pb_encode_tag_for_field(stream, field) || !pb_encode_submessage(stream, tQxVaCaption_fields, &caption)) {
            return false;
        }
    }
    return true;
}

// Marks the content as present, since nanopb skips an optional submessage whose has_ flag is
// false. The pairs are read only while encoding and must end with an entry whose text is null.
void prv_set_captions(tQxVaResponse* response, const tQxVaTextPair* pairs) {
    response->has_content = true;
    response->content.captions.funcs.encode = &prv_encode_captions;
    response->content.captions.arg = const_cast<tQxVaTextPair*>(pairs);
}

// Writes ten fixed items, from "0." with "List item 0" to "9." with "List item 9". As a repeated
// field, each item needs its own tag.
bool prv_encode_list(pb_ostream_t* stream, const pb_field_t* field, void* const*) {
    for (int i = 0; i < 10; ++i) {
        char left[16];
        char right[32];
        std::snprintf(left, sizeof(left), "%d.", i);
        std::snprintf(right, sizeof(right), "List item %d", i);
        // left and right are overwritten on the next pass; this works because pb_encode_submessage
        // has already used them when it returns.
        tQxVaListItem item = tQxVaListItem_init_zero;
        prv_set_string(&item.left, left);
        prv_set_string(&item.right, right);
        if (!pb_encode_tag_for_field(stream, field) || !pb_encode_submessage(stream, tQxVaListItem_fields, &item)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: could not encode", "prv_encode_list");
            return false;
        }
    }
    return true;
}

struct tQxVaForecastRow {
    const char* day;
    const char* date;
    const char* low;
    const char* high;
    const char* description;
    uint32_t condition;
};
// Seven rows, one per encoded day; the loop in prv_encode_forecast has the same fixed count, so
// the two must change together.
constexpr tQxVaForecastRow kForecast[7] = {
    {"Sat", "4.5.2019", "-1°", "5°", "Partly cloudy", 5},
    {"Sun", "5.5.2019", "-1°", "8°", "Partly cloudy with rain", 7},
    {"Mon", "6.5.2019", "2°", "10°", "Partly cloudy", 5},
    {"Tue", "7.5.2019", "1°", "9°", "Partly cloudy", 5},
    {"Wed", "8.5.2019", "1°", "10°", "Partly cloudy", 5},
    {"Thu", "9.5.2019", "4°", "12°", "Partly cloudyn", 5},
    {"Fri", "10.5.2019", "4°", "14°", "Rainy", 8},
};

// Turns each table row into one weather day. Only the row's pointers go into the message, and the
// table is constant, so they are valid in both encoding passes.
bool prv_encode_forecast(pb_ostream_t* stream, const pb_field_t* field, void* const*) {
    for (int i = 0; i < 7; ++i) {
        const tQxVaForecastRow& row = kForecast[i];
        tQxVaWeatherDay day = tQxVaWeatherDay_init_zero;
        prv_set_string(&day.day, row.day);
        prv_set_string(&day.date, row.date);
        prv_set_string(&day.low, row.low);
        prv_set_string(&day.high, row.high);
        prv_set_string(&day.description, row.description);
        day.has_condition = true;
        day.condition = row.condition;
        if (!pb_encode_tag_for_field(stream, field) || !pb_encode_submessage(stream, tQxVaWeatherDay_fields, &day)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: could not encode forecast %d", "prv_encode_forecast", i);
            return false;
        }
    }
    return true;
}

// One directive, built by the caller into *arg.
bool prv_encode_directive(pb_ostream_t* stream, const pb_field_t* field, void* const* arg) {
    return pb_encode_tag_for_field(stream, field) &&
           pb_encode_submessage(stream, tQxVaDirective_fields, static_cast<const tQxVaDirective*>(*arg));
}

// Attaches a single directive by pointer. The canned responses pass a local, so prv_send must be
// called before that function returns.
void prv_set_directive(tQxVaResponse* response, const tQxVaDirective* directive) {
    response->directives.funcs.encode = &prv_encode_directive;
    response->directives.arg = const_cast<tQxVaDirective*>(directive);
}

// The first token is the one that the canned timer is set and deleted with, so deleting all alerts
// also names that timer.
const char* const kDeleteAlertsTokens[2] = {"1234567890", "0123456789"};

bool prv_encode_tokens(pb_ostream_t* stream, const pb_field_t* field, void* const*) {
    for (const char* token : kDeleteAlertsTokens) {
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_string(stream, reinterpret_cast<const pb_byte_t*>(token), std::strlen(token))) {
            return false;
        }
    }
    return true;
}

constexpr char kCouldNotEncode[] = "%s: could not encode";

}  // namespace

// Common start of the canned responses. It declares hook, request_id and response in the calling
// function and returns from it when there is no hook, so it must be the first statement and can be
// used once per function. The zero initialiser leaves every has_ flag false and every callback
// empty; only what the function sets afterwards is encoded.
#define QX_VA_CANNED_BEGIN(request)                   \
    tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook();    \
    if (hook == nullptr) {                            \
        return;                                       \
    }                                                 \
    const char* request_id = request;                 \
    tQxVaResponse response = tQxVaResponse_init_zero; \
    prv_set_string(&response.request_id, request_id)

void Qx_Voice_AssistantOverride_Response_CC() {
    QX_VA_CANNED_BEGIN("caption_request_id");
    // The pair of null pointers ends the table for prv_encode_captions; without it the walk would
    // run past the array.
    static const tQxVaTextPair kCaptions[] = {
        {"this is a caption. It's very long for the only reason that I wanted it to be long for testing how long "
         "strings look. Yep it needs to be very long, long enough to fill the entire screen with text and get some "
         "overflow behavior.",
         "cc_token_1"},
        {"Yes, only a caption.", "cc_token_2"},
        {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    (void)prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode);
}

// Sends content with just a view value and no captions, so has_content, which prv_set_captions
// normally sets, is set by hand.
void Qx_Voice_AssistantOverride_Response_SV() {
    QX_VA_CANNED_BEGIN("caption_request_id");
    response.has_content = true;
    response.content.has_view = true;
    response.content.view = 1;
    (void)prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode);
}

void Qx_Voice_AssistantOverride_Response_Default_Display_Card() {
    QX_VA_CANNED_BEGIN("default_card_request_id");
    static const tQxVaTextPair kCaptions[] = {{"This is a caption for a display card about pandas.", "DS_token_1"},
                                              {"Ain't they lovely?.", "DS_token_2"},
                                              {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    tQxVaDefaultCard& card = response.content.default_card;
    // The flag decides whether the card is encoded at all; texts set on a card whose flag is false
    // are skipped.
    response.content.has_default_card = true;
    prv_set_string(&card.title, "Tell me a fact about Giant Pandas");
    prv_set_string(&card.subtitle, "Pandas are super cool!");
    prv_set_string(&card.body,
                   "A random fact about Giant Panda is The panda is often assumed to be docile, but it has been known "
                   "to attack humans, presumably out of irritation rather than aggression");
    (void)prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode);
}

void Qx_Voice_AssistantOverride_Response_List_Display_Card() {
    QX_VA_CANNED_BEGIN("list_card_request_id");
    static const tQxVaTextPair kCaptions[] = {
        {"this is a list-card caption. It's very long for the only reason that I wanted it to be long for testing "
         "how long strings look. Yep it needs to be very long, long enough to fill the entire screen with text and "
         "get some overflow behavior.",
         "List_token"},
        {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    tQxVaListCard& card = response.content.list_card;
    response.content.has_list_card = true;
    prv_set_string(&card.title, "List Display Card");
    prv_set_string(&card.subtitle, "List Display Card Subtitle");
    // The encoder builds its items itself and ignores its argument, so no arg is set. This
    // response is also sent with a size limit of its own, not the one the other responses share.
    card.items.funcs.encode = &prv_encode_list;
    (void)prv_send(hook, &response, request_id, QX_VA_LIST_RESPONSE_LIMIT, __func__, kCouldNotEncode);
}

// Sends a weather card with fixed texts and a seven-day forecast. Only the current condition comes
// from the caller and goes out unchecked; the forecast days keep the conditions of their table.
void Qx_Voice_AssistantOverride_Response_Weather_Display_Card(uint32_t condition) {
    QX_VA_CANNED_BEGIN("weather_request_id");
    static const tQxVaTextPair kCaptions[] = {
        {"Currently, in Helsinki Finland it's 4 degrees Celcius with cloudy skies. Tonight, you can expect cloudy "
         "skies moving in and out, with a low of -3 degrees.",
         "Weather_token"},
        {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    tQxVaWeatherCard& card = response.content.weather_card;
    response.content.has_weather_card = true;
    prv_set_string(&card.title, "Helsinki, Finland");
    prv_set_string(&card.subtitle, "Friday, May 3, 2019");
    card.has_current = true;
    prv_set_string(&card.current.temperature, "4°");
    prv_set_string(&card.current.low, "4°");
    prv_set_string(&card.current.high, "-3°");
    prv_set_string(&card.current.description, "Times of sun and cloud; brisk and cold; storm total snowfall 1-2cm, 4°");
    card.current.has_condition = true;
    card.current.condition = condition;
    card.forecast.funcs.encode = &prv_encode_forecast;
    // The debug line is written only after a successful encoding; a failure has been logged by
    // prv_send already.
    if (prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode)) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: sent with condition %u", __func__, static_cast<unsigned>(condition));
    }
}

void Qx_Voice_AssistantOverride_Response_Continuation() {
    QX_VA_CANNED_BEGIN("continuation_request_id");
    static const tQxVaTextPair kCaptions[] = {
        {"This is a continuation caption as we have no idea what you just said.", "continuation_token_1"},
        {"Could you rephrase your question?", "continuation_token_2"},
        {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    response.content.has_continuation = true;
    response.content.continuation = 1;
    (void)prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode);
}

void Qx_Voice_AssistantOverride_Response_SetTimer() {
    QX_VA_CANNED_BEGIN("set_timer_request_id");
    static const tQxVaTextPair kCaptions[] = {
        {"A timer has been set for 10 seconds from now with the label \"Times up!\"", "set_timer_token"},
        {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    // The directive is a local that the response refers to by pointer, and it stays in scope until
    // prv_send has encoded it.
    tQxVaDirective directive = tQxVaDirective_init_zero;
    directive.has_set_alert = true;
    directive.set_alert.has_alert = true;
    tQxVaAlert& alert = directive.set_alert.alert;
    // The canned delete response uses the same token, so sending the two in turn sets a timer and
    // then removes it.
    prv_set_string(&alert.token, "1234567890");
    alert.has_type = true;
    alert.type = 2;
    alert.has_scheduled_time = true;
    // The alert time is absolute: with the clock at 1000 seconds, the timer is scheduled for 1010.
    alert.scheduled_time = Qx_Vos_GetRtcSeconds(nullptr) + 10;
    prv_set_string(&alert.label, "Times up!");
    prv_set_directive(&response, &directive);
    (void)prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode);
}

void Qx_Voice_AssistantOverride_Response_DeleteTimer() {
    QX_VA_CANNED_BEGIN("delete_timer_request_id");
    static const tQxVaTextPair kCaptions[] = {
        {"Your timer with the label \"Times up!\" has been deleted", "delete_timer_token"}, {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    tQxVaDirective directive = tQxVaDirective_init_zero;
    directive.has_delete_alert = true;
    prv_set_string(&directive.delete_alert.token, "1234567890");
    prv_set_directive(&response, &directive);
    (void)prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode);
}

void Qx_Voice_AssistantOverride_Response_DeleteAlerts() {
    QX_VA_CANNED_BEGIN("delete_alerts_request_id");
    static const tQxVaTextPair kCaptions[] = {{"All your alerts have been deleted", "delete_alerts_token"},
                                              {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    tQxVaDirective directive = tQxVaDirective_init_zero;
    directive.has_delete_alerts = true;
    // This directive carries a list of tokens, so an encoder that writes several entries takes the
    // place of a single string.
    directive.delete_alerts.tokens.funcs.encode = &prv_encode_tokens;
    prv_set_directive(&response, &directive);
    (void)prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode);
}

void Qx_Voice_AssistantOverride_Response_LaunchApp() {
    QX_VA_CANNED_BEGIN("launch_app_request_id");
    static const tQxVaTextPair kCaptions[] = {{"Launching app....", "set_timer_token"}, {nullptr, nullptr}};
    prv_set_captions(&response, kCaptions);
    tQxVaDirective directive = tQxVaDirective_init_zero;
    directive.has_launch_app = true;
    // The flag makes nanopb encode the uuid array, which the next call is given to fill in place.
    directive.launch_app.has_app_uuid = true;
    (void)Qx_Voice_Dep_GetAppUuid(0, directive.launch_app.app_uuid);
    directive.launch_app.has_params = true;
    directive.launch_app.params.has_kind = true;
    directive.launch_app.params.kind = 15;
    prv_set_directive(&response, &directive);
    (void)prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, __func__, kCouldNotEncode);
}

#undef QX_VA_CANNED_BEGIN

// Sends a response that holds only the request id and the error value, with no content. False
// means that there was no hook or that the response could not be encoded.
static bool prv_va_response_error(uint32_t error) {
    tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook();
    if (hook == nullptr) {
        return false;
    }
    const char* request_id = "request_id_string";
    tQxVaResponse response = tQxVaResponse_init_zero;
    prv_set_string(&response.request_id, request_id);
    response.has_error = true;
    response.error = error;
    return prv_send(hook, &response, request_id, QX_VA_RESPONSE_BUFFER_SIZE, "prv_va_response_error",
                    "%s: could not encode\n");
}

bool Qx_Voice_AssistantOverride_Response_ErrorNoInternet() { return prv_va_response_error(1); }
bool Qx_Voice_AssistantOverride_Response_ErrorUnsupportedMedia() { return prv_va_response_error(12); }
bool Qx_Voice_AssistantOverride_Response_ErrorMissingResponse() { return prv_va_response_error(13); }

// ---- the built response ----
namespace {

// State of the one response that the Build functions assemble. The text pointers own malloc'd
// copies, while the callback fields inside response and directive borrow those copies or point
// into this object. A text must therefore not be freed without clearing the callback that uses it,
// and a copy of the struct would still refer to the original.
struct tQxVaBuild {
    tQxVaResponse response;
    tQxVaTextPair captions[QX_VA_BUILD_CAPTIONS + 1];  // ends with an empty pair
    uint32_t caption_count;
    tQxVaTextPair items[QX_VA_BUILD_LIST_ITEMS];
    uint32_t item_count;
    char* default_title;
    char* default_subtitle;
    char* default_body;
    char* list_title;
    char* list_subtitle;
    char* weather_title;
    char* weather_subtitle;
    char* request_id;
    tQxVaDirective directive;
    char* alert_token;
    char* alert_label;
};
tQxVaBuild s_build = {};

// Returns a malloc'd copy that the caller owns, or null both for a null text and when memory runs
// out; callers treat the two alike.
char* prv_copy(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

// Copies text once into *slot; false when it is set already or cannot be copied.
bool prv_set_once(char** slot, const char* text) {
    // A filled slot is refused rather than replaced, because the response already points at its
    // text. When the copy fails the slot stays null, so a later call can still set it.
    if (*slot != nullptr) {
        return false;
    }
    *slot = prv_copy(text);
    return *slot != nullptr;
}

// Writes the items added so far, taking them from s_build and not from its argument. The left
// column is kept in text and the right one in token.
bool prv_encode_built_list(pb_ostream_t* stream, const pb_field_t* field, void* const*) {
    for (uint32_t i = 0; i < s_build.item_count; ++i) {
        tQxVaListItem item = tQxVaListItem_init_zero;
        prv_set_string(&item.left, s_build.items[i].text);
        prv_set_string(&item.right, s_build.items[i].token);
        if (!pb_encode_tag_for_field(stream, field) || !pb_encode_submessage(stream, tQxVaListItem_fields, &item)) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: could not encode", "prv_encode_built_list");
            return false;
        }
    }
    return true;
}

// The alert directive is part of the response once any of its parts is set.
void prv_mark_alert() {
    s_build.directive.has_set_alert = true;
    s_build.directive.set_alert.has_alert = true;
    // Repeating this for each alert part is harmless, since it stores the same pointer to the
    // static directive every time.
    prv_set_directive(&s_build.response, &s_build.directive);
}

}  // namespace

bool Qx_Voice_AssistantOverride_Build_AddCaption(const char* text, const char* token) {
    // Captions stop at QX_VA_BUILD_CAPTIONS although the array has one more entry. That last entry
    // stays zeroed and is the end marker prv_encode_captions needs when the list is full.
    if (s_build.caption_count >= QX_VA_BUILD_CAPTIONS || text == nullptr || token == nullptr) {
        return false;
    }
    char* t = prv_copy(text);
    char* k = prv_copy(token);
    // If only one copy succeeded it is released here; free accepts the null one. The caption is
    // added whole or not at all.
    if (t == nullptr || k == nullptr) {
        std::free(t);
        std::free(k);
        return false;
    }
    s_build.captions[s_build.caption_count++] = tQxVaTextPair{t, k};
    prv_set_captions(&s_build.response, s_build.captions);
    return true;
}

// Shared by all card text setters. The copy is made first, so a refused or failed call leaves the
// response as it was. Only then is the field bound to the stored copy and both the content and the
// card marked present.
static bool prv_set_card_text(char** slot, const char* text, pb_callback_t* callback, bool* present) {
    if (!prv_set_once(slot, text)) {
        return false;
    }
    prv_set_string(callback, *slot);
    s_build.response.has_content = true;
    *present = true;
    return true;
}

// Each card text can be set once until Qx_Voice_AssistantOverride_Build_Reinit: a second call
// returns false and the first text stays. Any one text is enough to make its card part of the
// response.
bool Qx_Voice_AssistantOverride_Build_SetDefaultCardTitle(const char* text) {
    return prv_set_card_text(&s_build.default_title, text, &s_build.response.content.default_card.title,
                             &s_build.response.content.has_default_card);
}
bool Qx_Voice_AssistantOverride_Build_SetDefaultCardSubtitle(const char* text) {
    return prv_set_card_text(&s_build.default_subtitle, text, &s_build.response.content.default_card.subtitle,
                             &s_build.response.content.has_default_card);
}
bool Qx_Voice_AssistantOverride_Build_SetDefaultCardBody(const char* text) {
    return prv_set_card_text(&s_build.default_body, text, &s_build.response.content.default_card.body,
                             &s_build.response.content.has_default_card);
}
bool Qx_Voice_AssistantOverride_Build_SetListCardTitle(const char* text) {
    return prv_set_card_text(&s_build.list_title, text, &s_build.response.content.list_card.title,
                             &s_build.response.content.has_list_card);
}
bool Qx_Voice_AssistantOverride_Build_SetListCardSubtitle(const char* text) {
    return prv_set_card_text(&s_build.list_subtitle, text, &s_build.response.content.list_card.subtitle,
                             &s_build.response.content.has_list_card);
}
bool Qx_Voice_AssistantOverride_Build_SetWeatherCardTitle(const char* text) {
    return prv_set_card_text(&s_build.weather_title, text, &s_build.response.content.weather_card.title,
                             &s_build.response.content.has_weather_card);
}
bool Qx_Voice_AssistantOverride_Build_SetWeatherCardSubtitle(const char* text) {
    return prv_set_card_text(&s_build.weather_subtitle, text, &s_build.response.content.weather_card.subtitle,
                             &s_build.response.content.has_weather_card);
}

bool Qx_Voice_AssistantOverride_Build_AddListItem(const char* left, const char* right) {
    // No end marker is kept for list items, because prv_encode_built_list goes by item_count; the
    // whole array can be used.
    if (s_build.item_count >= QX_VA_BUILD_LIST_ITEMS || left == nullptr || right == nullptr) {
        return false;
    }
    char* l = prv_copy(left);
    char* r = prv_copy(right);
    if (l == nullptr || r == nullptr) {
        std::free(l);
        std::free(r);
        return false;
    }
    s_build.items[s_build.item_count++] = tQxVaTextPair{l, r};
    // Replaces the ten fixed items that Qx_Voice_AssistantOverride_Build_Reinit installs, so one
    // added item is enough to make the list show only what was added. The card's presence is
    // marked by its title or subtitle, not here.
    s_build.response.content.list_card.items.funcs.encode = &prv_encode_built_list;
    return true;
}

// The id is used twice on sending: as a field of the encoded response and as the text at the start
// of the block, which serves as the handle.
bool Qx_Voice_AssistantOverride_Build_SetRequestId(const char* text) {
    if (!prv_set_once(&s_build.request_id, text)) {
        return false;
    }
    prv_set_string(&s_build.response.request_id, s_build.request_id);
    return true;
}

bool Qx_Voice_AssistantOverride_Build_SetAlertToken(const char* text) {
    // A refused text returns before prv_mark_alert, so a failed call does not by itself add an
    // alert to the response.
    if (!prv_set_once(&s_build.alert_token, text)) {
        return false;
    }
    prv_set_string(&s_build.directive.set_alert.alert.token, s_build.alert_token);
    prv_mark_alert();
    return true;
}

bool Qx_Voice_AssistantOverride_Build_SetAlertLabel(const char* text) {
    if (!prv_set_once(&s_build.alert_label, text)) {
        return false;
    }
    prv_set_string(&s_build.directive.set_alert.alert.label, s_build.alert_label);
    prv_mark_alert();
    return true;
}

bool Qx_Voice_AssistantOverride_Build_SetAlertTime(uint32_t seconds_from_now) {
    tQxVaAlert& alert = s_build.directive.set_alert.alert;
    // There is no text slot to test here, so the has_ flag doubles as the mark that the time was
    // set already.
    if (alert.has_scheduled_time) {
        return false;
    }
    alert.has_scheduled_time = true;
    // The time is fixed when this is called, not when the response is sent: 30 seconds set at
    // clock 1000 stays 1030 even if the dispatch happens at 1020.
    alert.scheduled_time = Qx_Vos_GetRtcSeconds(nullptr) + seconds_from_now;
    prv_mark_alert();
    return true;
}

// Empties the built response for the next one by freeing the copied texts and clearing the
// callbacks that pointed at them. The request id is not among the freed texts: it and its field
// survive and go out with the next dispatch.
void Qx_Voice_AssistantOverride_Build_Reinit() {
    for (uint32_t i = 0; i < s_build.caption_count; ++i) {
        std::free(const_cast<char*>(s_build.captions[i].text));
        std::free(const_cast<char*>(s_build.captions[i].token));
    }
    for (uint32_t i = 0; i < s_build.item_count; ++i) {
        std::free(const_cast<char*>(s_build.items[i].text));
        std::free(const_cast<char*>(s_build.items[i].token));
    }
    // Setting each slot to null matters as much as freeing it: prv_set_once refuses a slot that is
    // not null, and a second reinit would free the text again.
    for (char** text : {&s_build.default_title, &s_build.default_subtitle, &s_build.default_body, &s_build.list_title,
                        &s_build.list_subtitle, &s_build.weather_title, &s_build.weather_subtitle, &s_build.alert_token,
                        &s_build.alert_label}) {
        std::free(*text);
        *text = nullptr;
    }
    // Clearing the pairs restores the end marker behind the next, possibly shorter, caption list.
    std::memset(s_build.captions, 0, sizeof(s_build.captions));
    std::memset(s_build.items, 0, sizeof(s_build.items));
    s_build.caption_count = 0;
    s_build.item_count = 0;
    tQxVaContent& content = s_build.response.content;
    // These resets drop the pointers into the texts freed above; encoding with them still in place
    // would read released memory.
    content.captions = pb_callback_t{};
    content.has_default_card = false;
    content.default_card = tQxVaDefaultCard{};
    content.has_list_card = false;
    content.list_card = tQxVaListCard{};
    // A list card that gets a title but no items of its own shows the ten fixed items.
    content.list_card.items.funcs.encode = &prv_encode_list;
    content.has_weather_card = false;
    content.weather_card = tQxVaWeatherCard{};
    s_build.directive = tQxVaDirective{};
    s_build.response.directives = pb_callback_t{};
}

// Also drops the request id, which a reinit keeps. The reinit has to come first, since the
// assignment overwrites the pointers needed to free the texts. Afterwards no list encoder is
// installed until an item is added or a reinit runs.
void Qx_Voice_AssistantOverride_Build_ResetForTest() {
    Qx_Voice_AssistantOverride_Build_Reinit();
    std::free(s_build.request_id);
    s_build = tQxVaBuild{};
}

// Sends the response as built so far and returns false without a hook or when encoding fails.
// Nothing in s_build is cleared, so a second call sends the same content again in a block of its
// own, until Qx_Voice_AssistantOverride_Build_Reinit starts a new one.
bool FAKE_Voice_Assistant_Add_Dispatch() {
    tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook();
    if (hook == nullptr) {
        return false;
    }
    return prv_send(hook, &s_build.response, s_build.request_id, QX_VA_RESPONSE_BUFFER_SIZE,
                    "FAKE_Voice_Assistant_Add_Dispatch", kCouldNotEncode);
}
