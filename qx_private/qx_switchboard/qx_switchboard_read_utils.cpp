/*
 * Decodes parts of a stored notification with nanopb and builds the paths of predefined icon
 * files. The template reader descends one level per function, from body to template, choice, then
 * button or menu, and each level confines the next to its own substream. Results leave through the
 * caller's callbacks while decoding is still running, so a later failure does not take back what
 * was already reported. A false return from any level ends the whole walk.
 */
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
    // A 200-byte text read into a 128-byte buffer keeps 127 bytes, and the loop then discards the
    // other 73 in reads of 64 and 9. A failed read leaves an empty string. size must be at least
    // 1, since size - 1 is unsigned.
    return Qx_Switchboard_Util_InSubstream(field_stream, [&](pb_istream_t* sub) {
        size_t keep = sub->bytes_left < size - 1 ? sub->bytes_left : size - 1;
        bool ok = pb_read(sub, reinterpret_cast<pb_byte_t*>(buffer), keep);
        buffer[ok ? keep : 0] = '\0';
        while (ok && sub->bytes_left > 0) {
            pb_byte_t skip[64];
            ok = pb_read(sub, skip, sub->bytes_left < sizeof(skip) ? sub->bytes_left : sizeof(skip));
        }
        return ok;
    });
}

// Calls fn for every length-delimited field with the given number; skips the rest.
template <typename Fn>
bool prv_each_field(pb_istream_t* stream, uint32_t field, Fn fn) {
    return Qx_Switchboard_Util_WalkFields(stream, [&](uint32_t tag, pb_wire_type_t wire_type) {
        // The walker's callback answers 0 for a field it did not consume, 1 for one it handled and
        // -1 to stop with an error. A matching number with another wire type counts as not
        // consumed.
        if (tag != field || wire_type != PB_WT_STRING) {
            return 0;
        }
        return fn(stream) ? 1 : -1;
    });
}

bool prv_in_sub(pb_istream_t* stream, bool (*fn)(pb_istream_t*, const tQxSwbButtonHandlers*),
                const tQxSwbButtonHandlers* handlers) {
    return Qx_Switchboard_Util_InSubstream(stream, [&](pb_istream_t* sub) { return fn(sub, handlers); });
}

bool prv_event(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers) {
    // The event lives on this stack frame, so a callback may use the pointer only until it
    // returns.
    tQxSwbEvent event;
    bool ok = Qx_Switchboard_Util_InSubstream(stream, [&](pb_istream_t* sub) {
        bool decoded = Qx_Switchboard_Util_DecodeEvent(sub, &event);
        if (!decoded) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "event stream decode error: %s", Qx_Switchboard_Util_ErrText(sub));
        }
        return decoded;
    });
    if (!ok) {
        return false;
    }
    const tQxSwbEventHandler* h = handlers->event_handler;
    // Without a handler the event is still decoded, so malformed data fails the walk either way.
    if (h != nullptr && h->event_fn != nullptr) {
        int32_t rc = h->event_fn(h->user_data, &event);
        if (rc != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "event post decode callback error: %d", rc);
            PB_RETURN_ERROR(stream, "event callback failed");
        }
    }
    return true;
}

bool prv_label_done(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers, const char* label) {
    if (handlers->label_fn != nullptr && handlers->label_fn(handlers->label_user_data, label) != 0) {
        PB_RETURN_ERROR(stream, "label callback failed");
    }
    return true;
}

// A button: its events go out in order, then its label.
bool prv_button(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers) {
    // Starts empty so that a button with no label field reports "" rather than stale bytes. The
    // label is reported after the events even when it comes first in the data.
    char label[QX_SWB_LABEL_BUFFER] = {};
    bool ok = Qx_Switchboard_Util_WalkFields(stream, [&](uint32_t tag, pb_wire_type_t wire_type) {
        if (wire_type != PB_WT_STRING || (tag != 1 && tag != 2)) {
            return 0;
        }
        bool done = tag == 1 ? prv_read_text(stream, label, sizeof(label)) : prv_event(stream, handlers);
        return done ? 1 : -1;
    });
    return ok && prv_label_done(stream, handlers, label);
}

// A menu: only its label; its items are not visited.
bool prv_menu(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers) {
    // The label goes to the same callback as a button's, with nothing to tell the two apart.
    char label[QX_SWB_LABEL_BUFFER] = {};
    bool ok = prv_each_field(stream, 1, [&](pb_istream_t* s) { return prv_read_text(s, label, sizeof(label)); });
    return ok && prv_label_done(stream, handlers, label);
}

bool prv_choice(pb_istream_t* stream, const tQxSwbButtonHandlers* handlers) {
    return Qx_Switchboard_Util_WalkFields(stream, [&](uint32_t tag, pb_wire_type_t wire_type) {
        if (wire_type != PB_WT_STRING || (tag != 1 && tag != 2)) {
            return 0;
        }
        return prv_in_sub(stream, tag == 1 ? prv_button : prv_menu, handlers) ? 1 : -1;
    });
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
    // Both ends belong to the range. Icon 130 at 48 pixels gives large/icon_0130.png, and at 47
    // pixels icon_0130.png from the parent folder.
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
    // Cleared first, so a body without a title returns true with an empty string.
    buffer[0] = '\0';
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    return prv_each_field(&stream, 5, [&](pb_istream_t* s) { return prv_read_text(s, buffer, QX_SWB_TITLE_BUFFER); });
}

bool Qx_Switchboard_DecodeNotifTemplateButtons(FILE* file, uint32_t length, const tQxSwbButtonHandlers* handlers) {
    if (file == nullptr || handlers == nullptr) {
        return false;
    }
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    // A nonzero result from either callback surfaces here as false, just like malformed data.
    bool ok = prv_each_field(&stream, 4, [&](pb_istream_t* s) { return prv_in_sub(s, prv_template, handlers); });
    if (!ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode Notification Template \n");
    }
    return ok;
}
