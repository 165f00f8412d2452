#include "qx_private/qx_switchboard/qx_switchboard_local_record.h"

#include <cstring>

#include <pb_encode.h>

#include "products/common/src/vimo_stubs/qx_switchboard_local_id_generator_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {
// Creation keeps r and the static buffer for the length of one record, so
// creations from two threads take turns.
tQxVosLazyMutex s_create_lock = {{}, {}, "SwbLocalCreate"};
uint32_t s_current_id;
uint8_t s_record_buffer[QX_SWB_LOCAL_RECORD_SIZE];

// A message under construction, written into its own buffer and then copied into
// its parent as a length-delimited field.
struct tMsg {
    uint8_t bytes[QX_SWB_LOCAL_RECORD_SIZE];
    pb_ostream_t stream;
    tMsg() { stream = pb_ostream_from_buffer(bytes, sizeof(bytes)); }
};

bool prv_varint(pb_ostream_t* s, uint32_t field, uint64_t value) {
    return pb_encode_tag(s, PB_WT_VARINT, field) && pb_encode_varint(s, value);
}

bool prv_fixed32(pb_ostream_t* s, uint32_t field, uint32_t value) {
    return pb_encode_tag(s, PB_WT_32BIT, field) && pb_encode_fixed32(s, &value);
}

bool prv_bytes(pb_ostream_t* s, uint32_t field, const void* data, size_t length) {
    return pb_encode_tag(s, PB_WT_STRING, field) && pb_encode_string(s, static_cast<const pb_byte_t*>(data), length);
}

bool prv_text(pb_ostream_t* s, uint32_t field, const tQxSwbText& text) {
    return text.text == nullptr || prv_bytes(s, field, text.text, text.length);
}

bool prv_sub(pb_ostream_t* s, uint32_t field, const tMsg& sub) {
    return prv_bytes(s, field, sub.bytes, sub.stream.bytes_written);
}

bool prv_event(pb_ostream_t* s, uint32_t field, uint32_t id, uint32_t context) {
    tMsg event;
    return prv_varint(&event.stream, 1, id) && prv_fixed32(&event.stream, 2, context) && prv_sub(s, field, event);
}

// A section: its id, then its body under the type's field number.
bool prv_section(pb_ostream_t* record, uint32_t record_field, uint32_t id, uint32_t type, const tMsg& body) {
    tMsg section;
    return prv_fixed32(&section.stream, 1, id) && prv_sub(&section.stream, type, body) &&
           prv_sub(record, record_field, section);
}

void prv_log_error(const char* format, const pb_ostream_t& s) {
    Qx_DebugLog(kQxDebugLogLevel_Error, format, s.errmsg != nullptr ? s.errmsg : "(none)");
}

bool prv_scheduler(pb_ostream_t* record, uint32_t section_id, uint32_t kind, bool with_popup, uint32_t r,
                   bool delete_later) {
    tMsg body;
    bool ok = prv_varint(&body.stream, 1, kind);
    if (with_popup) {
        ok = ok && prv_event(&body.stream, 2, SWBID_EVENT_POPUP, r + 3);
    }
    if (delete_later) {
        ok = ok && prv_event(&body.stream, 2, SWBID_EVENT_RECORD_DELETE, r) &&
             prv_varint(&body.stream, 3, QX_SWB_CALL_DELETE_DELAY_MS);
    }
    if (!ok) {
        prv_log_error("Error decoding stream with error %s", body.stream);
    }
    return ok && prv_section(record, 3, section_id, kqx_swb_section_scheduler_config, body);
}

bool prv_ttl(pb_ostream_t* record, uint32_t r, uint32_t ttl_seconds) {
    tMsg body;
    uint64_t expiry = static_cast<uint64_t>(Qx_Vos_GetRtcSeconds(nullptr)) + ttl_seconds;
    return prv_varint(&body.stream, 1, 2) && prv_varint(&body.stream, 3, expiry) &&
           prv_section(record, 3, r + 2, kqx_swb_section_ttl_config, body);
}

bool prv_header(pb_ostream_t* record, uint32_t r) {
    return prv_fixed32(record, 1, r) && prv_bytes(record, 2, QX_SWB_RECORD_VERSION, strlen(QX_SWB_RECORD_VERSION));
}

bool prv_has_text(const tQxSwbText& text) { return text.text != nullptr && text.length > 0; }

// {50, r} and, when the phone offers no actions but a negative label, {51, uid}.
bool prv_dismiss_list(pb_ostream_t* s, uint32_t field, const tQxSwbLocalNotif* d, uint32_t r) {
    bool ok = prv_event(s, field, SWBID_EVENT_RECORD_DELETE, r);
    if (ok && prv_has_text(d->negative_label) && d->has_actions == 0) {
        ok = prv_event(s, field, SWBID_EVENT_PHONE_DISMISS, d->phone_uid);
    }
    return ok;
}

bool prv_button(pb_ostream_t* template_stream, const tQxSwbText& label, uint32_t first_id, uint32_t first_ctx,
                uint32_t second_id, uint32_t second_ctx, int32_t kind, const char* error_text) {
    tMsg button;
    bool ok = prv_bytes(&button.stream, 1, label.text != nullptr ? label.text : "",
                        label.text != nullptr ? label.length : 0) &&
              prv_event(&button.stream, 2, first_id, first_ctx) && prv_event(&button.stream, 2, second_id, second_ctx);
    if (ok && kind >= 0) {
        ok = prv_varint(&button.stream, 3, static_cast<uint32_t>(kind));
    }
    if (!ok) {
        prv_log_error(error_text, button.stream);
        return false;
    }
    tMsg choice;
    return prv_sub(&choice.stream, 1, button) && prv_sub(template_stream, 2, choice);
}

bool prv_popup(pb_ostream_t* record, const tQxSwbLocalNotif* d, uint32_t r) {
    tMsg tmpl;
    bool ok = prv_varint(&tmpl.stream, 1, r + 5);
    if (ok && d->has_actions && d->has_positive_action) {
        ok =
            prv_button(&tmpl.stream, d->positive_label, SWBID_EVENT_RECORD_DELETE, r, SWBID_EVENT_PHONE_POSITIVE_ACTION,
                       d->phone_uid, -1, "Error encoding string 1 in stream with error %s");
    }
    if (ok && d->has_actions && d->has_negative_action) {
        ok = prv_button(&tmpl.stream, d->negative_label, SWBID_EVENT_RECORD_DELETE, r, SWBID_EVENT_PHONE_DISMISS,
                        d->phone_uid, -1, "Error encoding string 2 in stream with error %s");
    }
    if (ok && d->has_app) {
        tQxSwbText launch = {6, "LAUNCH"};
        ok = prv_button(&tmpl.stream, launch, SWBID_EVENT_RECORD_DELETE, r, SWBID_EVENT_APP_LAUNCH, r + 7, 3,
                        "Error encoding string 3 in stream with error %s");
    }
    if (ok) {
        char text[QX_SWB_DISMISS_TEXT_SIZE] = {};
        // An unknown text leaves the buffer empty; a cut one is kept.
        Qx_Vos_I18n_SysCopyText(QX_SWB_DISMISS_TEXT_ID, sizeof(text), text);
        tMsg button;
        ok = prv_bytes(&button.stream, 1, text, strlen(text)) && prv_dismiss_list(&button.stream, 2, d, r) &&
             prv_varint(&button.stream, 3, 2);
        tMsg choice;
        ok = ok && prv_sub(&choice.stream, 1, button) && prv_sub(&tmpl.stream, 2, choice);
    }
    tMsg body;
    ok = ok && prv_sub(&body.stream, 4, tmpl);
    if (!ok) {
        prv_log_error("Problem with encoding Switchboard Popup Expression. Error: %s", body.stream);
        return false;
    }
    return prv_section(record, 4, r + 3, kqx_swb_section_popup, body);
}

bool prv_app_launch(pb_ostream_t* record, const tQxSwbLocalNotif* d, uint32_t r) {
    tMsg target;
    tMsg body;
    bool ok = prv_bytes(&target.stream, 1, d->app_uuid, sizeof(d->app_uuid)) && prv_sub(&body.stream, 1, target);
    if (!ok) {
        prv_log_error("Problem with encoding Switchboard App Launch Expression. Error: %s", body.stream);
        return false;
    }
    return prv_section(record, 4, r + 7, kqx_swb_section_app_launch, body);
}

bool prv_common(pb_ostream_t* record, const tQxSwbLocalNotif* d, uint32_t r) {
    tMsg body;
    pb_ostream_t* s = &body.stream;
    bool ok = prv_text(s, 1, d->app_id);
    if (ok && d->color != 0) {
        ok = prv_varint(s, 2, d->color);
    }
    if (ok && d->icon_id != 0) {
        ok = prv_varint(s, 3, d->icon_id);
    }
    ok = ok && prv_text(s, 4, d->app_name) && prv_text(s, 5, d->title) && prv_text(s, 6, d->message);
    if (ok && d->local_time != 0) {
        int64_t posix = static_cast<int64_t>(d->local_time) + Qx_Vos_GetRtcSeconds(nullptr) -
                        static_cast<int64_t>(Qx_Vos_GetLocalSeconds(nullptr));
        ok = prv_varint(s, 7, static_cast<uint64_t>(posix));
    }
    ok = ok && prv_text(s, 8, d->subtitle);
    if (!ok) {
        prv_log_error("Problem with encoding Switchboard Common Expression. Error: %s", body.stream);
        return false;
    }
    return prv_section(record, 4, r + 5, kqx_swb_section_notif_common, body);
}

bool prv_center(pb_ostream_t* record, const tQxSwbLocalNotif* d, uint32_t r) {
    tMsg body;
    bool ok = prv_varint(&body.stream, 1, r + 5) && prv_event(&body.stream, 2, SWBID_EVENT_POPUP, r + 3) &&
              prv_dismiss_list(&body.stream, 3, d, r);
    if (!ok) {
        prv_log_error("Problem with encoding Switchboard Notif Center Expression. Error: %s", body.stream);
        return false;
    }
    return prv_section(record, 4, r + 6, kqx_swb_section_notif_center, body);
}

bool prv_call_popup(pb_ostream_t* record, const tQxSwbLocalNotif* d, uint32_t r) {
    tMsg call;
    bool ok = prv_text(&call.stream, 1, d->title);
    if (ok && d->has_positive_action && d->has_negative_action) {
        ok = prv_event(&call.stream, 3, SWBID_EVENT_PHONE_POSITIVE_ACTION, d->phone_uid) &&
             prv_event(&call.stream, 4, SWBID_EVENT_PHONE_NEGATIVE_ACTION, d->phone_uid);
    }
    tMsg body;
    ok = ok && prv_event(&body.stream, 2, SWBID_EVENT_RECORD_DELETE, r) && prv_sub(&body.stream, 5, call);
    if (!ok) {
        prv_log_error("Problem with encoding Switchboard Popup Expression. Error: %s", body.stream);
        return false;
    }
    return prv_section(record, 4, r + 3, kqx_swb_section_popup, body);
}

typedef bool (*tEncodeFn)(pb_ostream_t* record, const tQxSwbLocalNotif* d, uint32_t r);

bool prv_encode_notification(pb_ostream_t* s, const tQxSwbLocalNotif* d, uint32_t r) {
    return prv_header(s, r) && prv_scheduler(s, r + 1, 0, d->show_popup == 1, r, false) &&
           prv_ttl(s, r, d->ttl_seconds) && prv_popup(s, d, r) && (!d->has_app || prv_app_launch(s, d, r)) &&
           prv_common(s, d, r) && prv_center(s, d, r);
}

bool prv_encode_call(pb_ostream_t* s, const tQxSwbLocalNotif* d, uint32_t r) {
    return prv_header(s, r) && prv_scheduler(s, r + 1, 0, d->show_popup == 1, r, false) &&
           prv_scheduler(s, r + 4, 1, false, r, true) && prv_ttl(s, r, d->ttl_seconds) && prv_call_popup(s, d, r);
}

eQxStatus prv_create(const tQxSwbLocalNotif* d, uint32_t* out_record_id, tEncodeFn encode) {
    if (d == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock guard(&s_create_lock);
    s_current_id = Qx_Swb_LocalIdGen_Next(QX_SWB_LOCAL_ID_BLOCK);
    const uint32_t r = s_current_id;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Local ID =  %8x", r);
    if (out_record_id != nullptr) {
        *out_record_id = r;
    }
    pb_ostream_t stream = pb_ostream_from_buffer(s_record_buffer, sizeof(s_record_buffer));
    eQxStatus rc = kqx_ok;
    if (!encode(&stream, d, r)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error encoding Switchboard Record %s",
                    stream.errmsg != nullptr ? stream.errmsg : "stream full");
        rc = kqx_not_found_handle;
    } else {
        Qx_Print_HexBytes(s_record_buffer, static_cast<uint16_t>(stream.bytes_written));
        rc = Qx_Switchboard_RecordStore_StoreRecord(r, s_record_buffer, static_cast<uint32_t>(stream.bytes_written),
                                                    kqx_swb_client_ancs);
    }
    s_current_id = 0;
    return rc;
}
}  // namespace

eQxStatus Qx_Switchboard_CreateLocalRecord(const tQxSwbLocalNotif* description, uint32_t* out_record_id) {
    return prv_create(description, out_record_id, prv_encode_notification);
}

eQxStatus Qx_Switchboard_CreateLocalCallRecord(const tQxSwbLocalNotif* description, uint32_t* out_record_id) {
    return prv_create(description, out_record_id, prv_encode_call);
}
