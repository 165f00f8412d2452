/*
 * Decodes an assistant response with nanopb into plain C++ strings, vectors and flags that a test
 * can compare. Decode binds callbacks to the string and repeated fields, runs the decoder, and
 * copies the top-level numbers and presence flags only after it succeeded. The nested readers run
 * during that decode and write through the pointers bound beforehand, so the Read object must stay
 * in place throughout. Vectors are appended to and never cleared, so a fresh Read is needed for
 * each response.
 */
#pragma once
// Reads an assistant response back with the project's decoder, for tests: the
// request id, captions, the three cards, the directives and the error.
#include <pb_decode.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"

namespace qx_va_reader {

struct Day {
    std::string day, date, low, high, description;
    uint32_t condition = 0;
};
struct Read {
    std::string request_id;
    bool has_content = false;
    std::vector<std::pair<std::string, std::string>> captions;
    // -1 means the field was absent, which keeps a transmitted 0 distinguishable.
    int64_t continuation = -1, view = -1, error = -1;
    bool has_default = false, has_list = false, has_weather = false;
    // Title and subtitle are shared by the three card kinds, and the flags above tell which card
    // was present. The body comes from the default card only.
    std::string title, subtitle, body;
    std::vector<std::pair<std::string, std::string>> items;
    bool has_current = false;
    std::string temperature, low, high, description;
    uint32_t condition = 0;
    std::vector<Day> forecast;
    // set_alert
    int directives = 0;
    bool has_set_alert = false;
    std::string alert_token, alert_label;
    uint32_t alert_type = 0, alert_time = 0;
    std::vector<std::string> delete_tokens;
    std::string delete_token;
    bool has_launch = false;
    uint32_t launch_kind = 0;
};

inline bool ReadString(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* out = static_cast<std::string*>(*arg);
    // nanopb passes a stream limited to this field, so bytes_left is the string's length. The
    // string is sized first because pb_read writes straight into it.
    out->assign(stream->bytes_left, '\0');
    return pb_read(stream, reinterpret_cast<pb_byte_t*>(&(*out)[0]), stream->bytes_left);
}
// The target must stay in place until the decode is over, since the callback only holds its
// address.
inline void Str(pb_callback_t* cb, std::string* out) {
    cb->funcs.decode = &ReadString;
    cb->arg = out;
}
// a and b must be callbacks inside *message, which the caller has zero-initialised. The pair is
// appended only after the submessage decoded fully, so a damaged entry leaves no half-filled pair
// behind.
template <typename T>
bool AppendPair(pb_istream_t* stream, const pb_msgdesc_t* fields, T* message, pb_callback_t* a, pb_callback_t* b,
                std::vector<std::pair<std::string, std::string>>* out) {
    std::pair<std::string, std::string> pair;
    Str(a, &pair.first);
    Str(b, &pair.second);
    if (!pb_decode(stream, fields, message)) return false;
    out->push_back(pair);
    return true;
}
inline bool ReadCaption(pb_istream_t* stream, const pb_field_t*, void** arg) {
    tQxVaCaption c = tQxVaCaption_init_zero;
    return AppendPair(stream, tQxVaCaption_fields, &c, &c.text, &c.token,
                      static_cast<std::vector<std::pair<std::string, std::string>>*>(*arg));
}
inline bool ReadItem(pb_istream_t* stream, const pb_field_t*, void** arg) {
    tQxVaListItem i = tQxVaListItem_init_zero;
    return AppendPair(stream, tQxVaListItem_fields, &i, &i.left, &i.right,
                      static_cast<std::vector<std::pair<std::string, std::string>>*>(*arg));
}
inline bool ReadDay(pb_istream_t* stream, const pb_field_t*, void** arg) {
    Day d;
    tQxVaWeatherDay m = tQxVaWeatherDay_init_zero;
    Str(&m.day, &d.day);
    Str(&m.date, &d.date);
    Str(&m.low, &d.low);
    Str(&m.high, &d.high);
    Str(&m.description, &d.description);
    if (!pb_decode(stream, tQxVaWeatherDay_fields, &m)) return false;
    // The condition is a plain number that lands in the message itself, unlike the strings, so it
    // can be copied only after the decode.
    d.condition = m.condition;
    static_cast<std::vector<Day>*>(*arg)->push_back(d);
    return true;
}
inline bool ReadTokens(pb_istream_t* stream, const pb_field_t* field, void** arg) {
    auto* out = static_cast<std::vector<std::string>*>(*arg);
    std::string t;
    void* a = &t;
    if (!ReadString(stream, field, &a)) return false;
    out->push_back(t);
    return true;
}
inline bool ReadDirective(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* r = static_cast<Read*>(*arg);
    tQxVaDirective d = tQxVaDirective_init_zero;
    // Which kind of directive follows is unknown before decoding, so the strings of the set and
    // delete kinds are bound in advance.
    Str(&d.set_alert.alert.token, &r->alert_token);
    Str(&d.set_alert.alert.label, &r->alert_label);
    d.delete_alerts.tokens.funcs.decode = &ReadTokens;
    d.delete_alerts.tokens.arg = &r->delete_tokens;
    Str(&d.delete_alert.token, &r->delete_token);
    if (!pb_decode(stream, tQxVaDirective_fields, &d)) return false;
    ++r->directives;
    // These are overwritten by each directive while delete_tokens grows. A set_alert followed by a
    // launch ends with has_set_alert false and has_launch true, though alert_token keeps its text.
    r->has_set_alert = d.has_set_alert;
    r->alert_type = d.set_alert.alert.type;
    r->alert_time = d.set_alert.alert.scheduled_time;
    r->has_launch = d.has_launch_app;
    r->launch_kind = d.launch_app.params.kind;
    return true;
}

inline bool Decode(const uint8_t* data, size_t length, Read* r) {
    tQxVaResponse m = tQxVaResponse_init_zero;
    Str(&m.request_id, &r->request_id);
    m.content.captions.funcs.decode = &ReadCaption;
    m.content.captions.arg = &r->captions;
    Str(&m.content.default_card.title, &r->title);
    Str(&m.content.default_card.subtitle, &r->subtitle);
    Str(&m.content.default_card.body, &r->body);
    // The same strings as for the default card: if a response held two cards, the title decoded
    // last would win.
    Str(&m.content.list_card.title, &r->title);
    Str(&m.content.list_card.subtitle, &r->subtitle);
    m.content.list_card.items.funcs.decode = &ReadItem;
    m.content.list_card.items.arg = &r->items;
    Str(&m.content.weather_card.title, &r->title);
    Str(&m.content.weather_card.subtitle, &r->subtitle);
    Str(&m.content.weather_card.current.temperature, &r->temperature);
    Str(&m.content.weather_card.current.low, &r->low);
    Str(&m.content.weather_card.current.high, &r->high);
    Str(&m.content.weather_card.current.description, &r->description);
    m.content.weather_card.forecast.funcs.decode = &ReadDay;
    m.content.weather_card.forecast.arg = &r->forecast;
    m.directives.funcs.decode = &ReadDirective;
    // A directive fills several members, so its reader gets the whole Read instead of one vector.
    m.directives.arg = r;
    pb_istream_t stream = pb_istream_from_buffer(data, length);
    // On failure the strings and vectors may already hold part of the data, while the members set
    // below keep their defaults.
    if (!pb_decode(&stream, tQxVaResponse_fields, &m)) return false;
    r->has_content = m.has_content;
    if (m.content.has_continuation) r->continuation = m.content.continuation;
    if (m.content.has_view) r->view = m.content.view;
    if (m.has_error) r->error = m.error;
    r->has_default = m.content.has_default_card;
    r->has_list = m.content.has_list_card;
    r->has_weather = m.content.has_weather_card;
    r->has_current = m.content.weather_card.has_current;
    r->condition = m.content.weather_card.current.condition;
    return true;
}
inline bool Decode(const std::vector<uint8_t>& bytes, Read* r) { return Decode(bytes.data(), bytes.size(), r); }

}  // namespace qx_va_reader
