#pragma once
// The notification record format: ids and their namespaces, section types and
// classes, event ids, validation of a whole record file, and the nanopb file
// streams every reader uses.
#include <cstdint>
#include <cstdio>

#include <pb.h>
#include <pb_decode.h>

#include "qx_private/qx_include/qx_status.h"
#include "qx_switchboard_record.pb.h"

// The format version this system writes; versions 0.0.0 to 0.4.x are read.
constexpr const char QX_SWB_RECORD_VERSION[] = "0.4.7";
constexpr uint32_t QX_SWB_VERSION_PIECE = 13;

// Namespaces: bits 31-30 of record and section ids.
constexpr uint32_t QX_SWB_NAMESPACE_LOCAL = 1;
constexpr uint32_t QX_SWB_NAMESPACE_PHONE = 2;
constexpr uint32_t Qx_Swb_Namespace(uint32_t id) { return id >> 30; }

enum eQxSwbSectionType : uint32_t {
    kqx_swb_section_scheduler_config = 32,
    kqx_swb_section_ttl_config = 33,
    kqx_swb_section_popup = 34,
    kqx_swb_section_response_message = 35,
    kqx_swb_section_notif_common = 36,
    kqx_swb_section_notif_center = 37,
    kqx_swb_section_app_launch = 38,
    kqx_swb_section_alert = 39,
    kqx_swb_section_snooze = 40,
};

// Section classes: configurations (32, 33) and expressions (34 to 40).
enum eQxSwbSectionClass : uint32_t {
    kqx_swb_class_none = 0,
    kqx_swb_class_configuration = 1,
    kqx_swb_class_expression = 2,
};

enum eQxSwbEventId : uint32_t {
    SWBID_EVENT_POPUP = 48,
    SWBID_EVENT_RESPONSE_MESSAGE = 49,
    SWBID_EVENT_RECORD_DELETE = 50,
    SWBID_EVENT_PHONE_DISMISS = 51,
    SWBID_EVENT_PHONE_POSITIVE_ACTION = 52,
    SWBID_EVENT_PHONE_NEGATIVE_ACTION = 53,
    SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE = 54,
    SWBID_EVENT_DISMISS_ALL = 55,
    SWBID_EVENT_APP_LAUNCH = 56,
    SWBID_EVENT_GENERATED_RESPONSE = 57,
    SWBID_EVENT_SNOOZE = 58,
};

// 0 and the record id when valid; 1 for no stream or a namespace other than 1
// and 2; 7 when the record is invalid.
eQxStatus Qx_Switchboard_Util_ValidateRecord(uint32_t name_space, pb_istream_t* stream, uint32_t* out_record_id);
// 0, or 7 when the text is not three decimal numbers joined by dots.
eQxStatus Qx_Switchboard_Util_ParseVersion(const char* text, uint32_t* major, uint32_t* minor, uint32_t* patch);
uint32_t Qx_Switchboard_Util_SectionClass(uint32_t type);
// A nanopb stream over an open file that reads byte_count bytes with fread.
eQxStatus Qx_Switchboard_Util_FileInputStream(FILE* file, size_t byte_count, pb_istream_t* out);
// The file position behind a file input stream (or a substream of one); 0 otherwise.
uint64_t Qx_Switchboard_Util_StreamTell(const pb_istream_t* stream);

// Walks the fields of a section: its id, the field number of its body (its type),
// and where the body lies (file offset of its first byte, for file streams, and
// length). The body is skipped. Returns false with the stream's error set.
struct tQxSwbSectionScan {
    bool has_id;
    bool has_body;
    uint32_t id;
    uint32_t type;
    uint64_t body_offset;
    uint32_t body_length;
};
bool Qx_Switchboard_Util_ScanSection(pb_istream_t* stream, tQxSwbSectionScan* out);

// Reads a tQxSwbEvent from a length-delimited field's substream.
bool Qx_Switchboard_Util_DecodeEvent(pb_istream_t* stream, tQxSwbEvent* out);
// The decoder's error text, or "(none)".
const char* Qx_Switchboard_Util_ErrText(const pb_istream_t* stream);

// Walks a message's fields in order: on_field(tag, wire_type) returns 1 when it
// consumed the field, 0 to have it skipped, -1 to fail the walk.
template <typename Fn>
bool Qx_Switchboard_Util_WalkFields(pb_istream_t* stream, Fn on_field) {
    while (stream->bytes_left > 0) {
        pb_wire_type_t wire_type;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &wire_type, &tag, &eof)) {
            return false;
        }
        int handled = on_field(tag, wire_type);
        if (handled < 0 || (handled == 0 && !pb_skip_field(stream, wire_type))) {
            return false;
        }
    }
    return true;
}

// Runs fn over the substream of a length-delimited field; its error becomes the
// stream's.
template <typename Fn>
bool Qx_Switchboard_Util_InSubstream(pb_istream_t* stream, Fn fn) {
    pb_istream_t sub;
    if (!pb_make_string_substream(stream, &sub)) {
        return false;
    }
    bool ok = fn(&sub);
    if (!ok && stream->errmsg == nullptr) {
        stream->errmsg = sub.errmsg;
    }
    return pb_close_string_substream(stream, &sub) && ok;
}
