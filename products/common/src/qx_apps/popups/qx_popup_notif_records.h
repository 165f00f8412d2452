#pragma once
// Section reading shared by the notification popups (the toast, the center and
// its list, the single notification): a section body walked field by field,
// and the popups' catalogue rows.
#include <pb_decode.h>

#include <cstdint>
#include <cstdio>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"

extern const tQxPopupDescriptor g_qx_popup_notif_reply_error;  // 19
extern const tQxPopupDescriptor g_qx_popup_notif_center;       // 3, shortcut slot 58
extern const tQxPopupDescriptor g_qx_popup_notif_single;       // 18
extern const tQxPopupDescriptor g_qx_popup_alert_single;       // 20

// Opens a section for holder, walks its body with on_field(stream, tag,
// wire_type) (1 consumed, 0 skip, -1 fail), and gives the file and the
// reference back. The open's failure, 3 when the body does not decode, or 0;
// out_record (optional) gets the section's record.
template <typename Fn>
eQxStatus PopupNotifRecords_WalkSection(uint32_t section_id, uint32_t holder, Fn on_field,
                                        uint32_t* out_record = nullptr, const char** out_error = nullptr) {
    uint32_t record_id = 0;
    FILE* file = nullptr;
    uint32_t length = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionById(section_id, &record_id, &file, &length, holder);
    if (rc != kqx_ok) {
        return rc;
    }
    pb_istream_t stream{};
    (void)Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    bool ok = Qx_Switchboard_Util_WalkFields(
        &stream, [&](uint32_t tag, pb_wire_type_t type) { return on_field(&stream, tag, type); });
    if (out_error != nullptr) {
        *out_error = ok ? nullptr : Qx_Switchboard_Util_ErrText(&stream);
    }
    std::fclose(file);
    (void)Qx_Switchboard_RecordStore_ReleaseReference(record_id, holder);
    if (out_record != nullptr) {
        *out_record = record_id;
    }
    return ok ? kqx_ok : kqx_error;
}

// A varint (or fixed32) value of a field; other wire types are skipped.
inline bool PopupNotifRecords_Varint(pb_istream_t* stream, pb_wire_type_t type, uint64_t* out) {
    if (type == PB_WT_VARINT) {
        return pb_decode_varint(stream, out);
    }
    if (type == PB_WT_32BIT) {
        uint32_t v = 0;
        bool ok = pb_decode_fixed32(stream, &v);
        *out = v;
        return ok;
    }
    return pb_skip_field(stream, type);
}

// Runs a nanopb string callback over a length-delimited value.
inline bool PopupNotifRecords_String(pb_istream_t* stream, pb_wire_type_t type, tQxPopupDecodeFn fn, void* arg) {
    if (type != PB_WT_STRING) {
        return pb_skip_field(stream, type);
    }
    pb_istream_t sub{};
    if (!pb_make_string_substream(stream, &sub)) {
        return false;
    }
    void* a = arg;
    bool ok = fn(&sub, nullptr, &a);
    return pb_close_string_substream(stream, &sub) && ok;
}
