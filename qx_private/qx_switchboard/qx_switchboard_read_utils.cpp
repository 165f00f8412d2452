#include "qx_private/qx_switchboard/qx_switchboard_read_utils.h"

#include <cstring>

#include <pb_decode.h>

#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_switchboard/qx_switchboard_read_utils";

namespace {
// Reads a length-delimited text into buffer (at most size - 1 bytes and a zero),
// skipping the rest.
bool prv_read_text(pb_istream_t* field_stream, char* buffer, uint32_t size) {
    pb_istream_t sub;
    if (!pb_make_string_substream(field_stream, &sub)) {
        return false;
    }
    size_t keep = sub.bytes_left < size - 1 ? sub.bytes_left : size - 1;
    bool ok = pb_read(&sub, reinterpret_cast<pb_byte_t*>(buffer), keep);
    buffer[ok ? keep : 0] = '\0';
    while (ok && sub.bytes_left > 0) {
        pb_byte_t skip[64];
        size_t n = sub.bytes_left < sizeof(skip) ? sub.bytes_left : sizeof(skip);
        ok = pb_read(&sub, skip, n);
    }
    return pb_close_string_substream(field_stream, &sub) && ok;
}

// Calls fn for every length-delimited field with the given number; skips the rest.
template <typename Fn>
bool prv_each_field(pb_istream_t* stream, uint32_t field, Fn fn) {
    while (stream->bytes_left > 0) {
        pb_wire_type_t wire_type;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &wire_type, &tag, &eof)) {
            return eof;
        }
        if (tag == field && wire_type == PB_WT_STRING) {
            if (!fn(stream)) {
                return false;
            }
        } else if (!pb_skip_field(stream, wire_type)) {
            return false;
        }
    }
    return true;
}

bool prv_in_sub(pb_istream_t* stream, bool (*fn)(pb_istream_t*, const tQxSwbButtonHandlers*),
                const tQxSwbButtonHandlers* handlers) {
    pb_istream_t sub;
    if (!pb_make_string_substream(stream, &sub)) {
        return false;
    }
    bool ok = fn(&sub, handlers);
    if (!ok && stream->errmsg == nullptr) {
        stream->errmsg = sub.errmsg;
    }
    return pb_close_string_substream(stream, &sub) && ok;
}

bool prv_button(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers) {
    char label[QX_SWB_LABEL_BUFFER] = {};
    while (stream->bytes_left > 0) {
        pb_wire_type_t wire_type;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &wire_type, &tag, &eof)) {
            return false;
        }
        if (tag == 1 && wire_type == PB_WT_STRING) {
            if (!prv_read_text(stream, label, sizeof(label))) {
                return false;
            }
        } else if (tag == 2 && wire_type == PB_WT_STRING) {
            pb_istream_t sub;
            if (!pb_make_string_substream(stream, &sub)) {
                return false;
            }
            tQxSwbEvent event;
            bool ok = Qx_Switchboard_Util_DecodeEvent(&sub, &event);
            if (!ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "event stream decode error: %s", Qx_Switchboard_Util_ErrText(&sub));
            }
            if (!pb_close_string_substream(stream, &sub) || !ok) {
                return false;
            }
            const tQxSwbEventHandler* h = handlers->event_handler;
            if (h != nullptr && h->event_fn != nullptr) {
                int32_t rc = h->event_fn(h->user_data, &event);
                if (rc != 0) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "event post decode callback error: %d", rc);
                    PB_RETURN_ERROR(stream, "event callback failed");
                }
            }
        } else if (!pb_skip_field(stream, wire_type)) {
            return false;
        }
    }
    if (handlers->label_fn != nullptr && handlers->label_fn(handlers->label_user_data, label) != 0) {
        PB_RETURN_ERROR(stream, "label callback failed");
    }
    return true;
}

bool prv_menu(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers) {
    char label[QX_SWB_LABEL_BUFFER] = {};
    bool ok = prv_each_field(stream, 1, [&](pb_istream_t* s) { return prv_read_text(s, label, sizeof(label)); });
    if (ok && handlers->label_fn != nullptr && handlers->label_fn(handlers->label_user_data, label) != 0) {
        PB_RETURN_ERROR(stream, "label callback failed");
    }
    return ok;
}

bool prv_choice(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers) {
    while (stream->bytes_left > 0) {
        pb_wire_type_t wire_type;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &wire_type, &tag, &eof)) {
            return false;
        }
        if ((tag == 1 || tag == 2) && wire_type == PB_WT_STRING) {
            if (!prv_in_sub(stream, tag == 1 ? prv_button : prv_menu, handlers)) {
                return false;
            }
        } else if (!pb_skip_field(stream, wire_type)) {
            return false;
        }
    }
    return true;
}

bool prv_template(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers) {
    bool ok = prv_each_field(stream, 2, [&](pb_istream_t* s) { return prv_in_sub(s, prv_choice, handlers); });
    if (!ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "stream decode error: %s", Qx_Switchboard_Util_ErrText(stream));
    }
    return ok;
}
}  // namespace

eQxStatus Qx_Switchboard_GetPredefinedIconPath(uint32_t icon_id, char* buffer, uint32_t buffer_size,
                                               uint32_t icon_pixel_size) {
    QX_CHECK_AT(buffer != nullptr && buffer_size != 0, kQxSource, __LINE__);
    if (icon_id < QX_SWB_ICON_FIRST || icon_id > QX_SWB_ICON_LAST) {
        return kqx_not_found;
    }
    snprintf(buffer, buffer_size,
             icon_pixel_size >= QX_SWB_ICON_LARGE_FROM_PX
                 ? "./Resources/shared/notification_app_icons/large/icon_%04u.png"
                 : "./Resources/shared/notification_app_icons/icon_%04u.png",
             icon_id);
    return kqx_ok;
}

bool Qx_Switchboard_DecodeNotifTitle(FILE* file, uint32_t length, char* buffer) {
    if (file == nullptr || buffer == nullptr) {
        return false;
    }
    buffer[0] = '\0';
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    return prv_each_field(&stream, 5,
                          [&](pb_istream_t* s) { return prv_read_text(s, buffer, QX_SWB_TITLE_BUFFER); });
}

bool Qx_Switchboard_DecodeNotifTemplateButtons(FILE* file, uint32_t length, const tQxSwbButtonHandlers* handlers) {
    if (file == nullptr || handlers == nullptr) {
        return false;
    }
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    bool ok = prv_each_field(&stream, 4, [&](pb_istream_t* s) { return prv_in_sub(s, prv_template, handlers); });
    if (!ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode Notification Template \n");
    }
    return ok;
}
