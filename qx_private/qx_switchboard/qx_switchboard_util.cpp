#include "qx_private/qx_switchboard/qx_switchboard_util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_switchboard/qx_switchboard_util";

namespace {
struct tValidateCtx {
    uint32_t name_space;
};
}  // namespace

static bool prv_file_read(pb_istream_t* stream, pb_byte_t* buf, size_t count) {
    QX_CHECK_AT(stream != nullptr && stream->state != nullptr && buf != nullptr, kQxSource, __LINE__);
    FILE* file = static_cast<FILE*>(stream->state);
    size_t got = fread(buf, 1, count, file);
    if (got != count) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "nanopb: File read count=%d bytes read = %d", static_cast<int>(count),
                    static_cast<int>(got));
        return false;
    }
    return true;
}

eQxStatus Qx_Switchboard_Util_FileInputStream(FILE* file, size_t byte_count, pb_istream_t* out) {
    if (file == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    memset(out, 0, sizeof(*out));
    out->callback = prv_file_read;
    out->state = file;
    out->bytes_left = byte_count;
    return kqx_ok;
}

uint64_t Qx_Switchboard_Util_StreamTell(const pb_istream_t* stream) {
    if (stream == nullptr || stream->callback != prv_file_read || stream->state == nullptr) {
        return 0;
    }
    long pos = ftell(static_cast<FILE*>(stream->state));
    return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

const char* Qx_Switchboard_Util_ErrText(const pb_istream_t* stream) {
    return stream != nullptr && stream->errmsg != nullptr ? stream->errmsg : "(none)";
}

uint32_t Qx_Switchboard_Util_SectionClass(uint32_t type) {
    if (type == kqx_swb_section_scheduler_config || type == kqx_swb_section_ttl_config) {
        return kqx_swb_class_configuration;
    }
    if (type >= kqx_swb_section_popup && type <= kqx_swb_section_snooze) {
        return kqx_swb_class_expression;
    }
    return kqx_swb_class_none;
}

static bool prv_parse_number(const char* begin, const char* end, uint32_t* out) {
    if (begin == end) {
        return false;
    }
    uint64_t value = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFu) {
            return false;
        }
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

eQxStatus Qx_Switchboard_Util_ParseVersion(const char* text, uint32_t* major, uint32_t* minor, uint32_t* patch) {
    if (text == nullptr || major == nullptr || minor == nullptr || patch == nullptr) {
        return kqx_object_unavailable;
    }
    const char* dot1 = strchr(text, '.');
    const char* dot2 = dot1 != nullptr ? strchr(dot1 + 1, '.') : nullptr;
    if (dot2 == nullptr) {
        return kqx_object_unavailable;
    }
    const char* end = text + strlen(text);
    if (!prv_parse_number(text, dot1, major) || !prv_parse_number(dot1 + 1, dot2, minor) ||
        !prv_parse_number(dot2 + 1, end, patch)) {
        return kqx_object_unavailable;
    }
    return kqx_ok;
}

// The version text arrives in pieces of at most 13 bytes; each must be a
// compatible version on its own.
static bool prv_check_version(pb_istream_t* stream, const pb_field_iter_t* field, void** arg) {
    while (stream->bytes_left > 0) {
        char piece[QX_SWB_VERSION_PIECE + 1] = {};
        size_t n = stream->bytes_left < QX_SWB_VERSION_PIECE ? stream->bytes_left : QX_SWB_VERSION_PIECE;
        if (!pb_read(stream, reinterpret_cast<pb_byte_t*>(piece), n)) {
            return false;
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Record version is '%s'", piece);
        uint32_t major = 0;
        uint32_t minor = 0;
        uint32_t patch = 0;
        if (Qx_Switchboard_Util_ParseVersion(piece, &major, &minor, &patch) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid record version string '%s'", piece);
            PB_RETURN_ERROR(stream, "invalid version");
        }
        if (major != 0 || minor >= 5) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Record version '%s' not compatible with implementation version '%s'",
                        piece, QX_SWB_RECORD_VERSION);
            PB_RETURN_ERROR(stream, "incompatible version");
        }
    }
    return true;
}

bool Qx_Switchboard_Util_ScanSection(pb_istream_t* stream, tQxSwbSectionScan* out) {
    memset(out, 0, sizeof(*out));
    while (stream->bytes_left > 0 && !(out->has_id && out->has_body)) {
        pb_wire_type_t wire_type;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &wire_type, &tag, &eof)) {
            return false;
        }
        if (tag == 1) {
            if (out->has_id) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Found multiple section ids when parsing configuration or section");
                PB_RETURN_ERROR(stream, "multiple section ids");
            }
            if (wire_type != PB_WT_32BIT) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Found swbid field with unexpected wire type %lu",
                            static_cast<unsigned long>(wire_type));
                PB_RETURN_ERROR(stream, "wrong wire type");
            }
            if (!pb_decode_fixed32(stream, &out->id)) {
                return false;
            }
            out->has_id = true;
            continue;
        }
        if (out->has_body) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Found multiple section types when parsing configuration or section");
            PB_RETURN_ERROR(stream, "multiple section types");
        }
        if (wire_type != PB_WT_STRING) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Found section encoded with unexpected wire type %lu",
                        static_cast<unsigned long>(wire_type));
            PB_RETURN_ERROR(stream, "wrong wire type");
        }
        uint32_t length = 0;
        if (!pb_decode_varint32(stream, &length)) {
            return false;
        }
        out->body_offset = Qx_Switchboard_Util_StreamTell(stream);
        out->body_length = length;
        out->type = tag;
        out->has_body = true;
        if (length > stream->bytes_left) {
            PB_RETURN_ERROR(stream, "parent stream too short");
        }
        pb_byte_t skip[64];
        uint32_t left = length;
        while (left > 0) {
            uint32_t n = left < sizeof(skip) ? left : sizeof(skip);
            if (!pb_read(stream, skip, n)) {
                return false;
            }
            left -= n;
        }
    }
    return true;
}

// One section of fields 3 and 4: one id of the record's namespace, one body.
static bool prv_check_section(pb_istream_t* stream, const pb_field_iter_t* field, void** arg) {
    const tValidateCtx* ctx = static_cast<const tValidateCtx*>(*arg);
    tQxSwbSectionScan scan;
    if (!Qx_Switchboard_Util_ScanSection(stream, &scan)) {
        return false;
    }
    if (scan.has_id && Qx_Swb_Namespace(scan.id) != ctx->name_space) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Swbid for section is from an unexpected namespace %lu",
                    static_cast<unsigned long>(Qx_Swb_Namespace(scan.id)));
        PB_RETURN_ERROR(stream, "unexpected namespace");
    }
    if (stream->bytes_left > 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unexpected data remaining when parsing section");
        PB_RETURN_ERROR(stream, "unexpected data remaining");
    }
    // A section without an id would be cached under id 0, which ends every
    // iteration; such a record is refused.
    if (!scan.has_id || !scan.has_body) {
        PB_RETURN_ERROR(stream, "section without id or body");
    }
    if (scan.type < kqx_swb_section_scheduler_config || scan.type > kqx_swb_section_snooze) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Record contains a section with unknown type %lu",
                    static_cast<unsigned long>(scan.type));
    }
    return true;
}

eQxStatus Qx_Switchboard_Util_ValidateRecord(uint32_t name_space, pb_istream_t* stream, uint32_t* out_record_id) {
    if (stream == nullptr || (name_space != QX_SWB_NAMESPACE_LOCAL && name_space != QX_SWB_NAMESPACE_PHONE)) {
        return kqx_invalid_param;
    }
    tValidateCtx ctx = {name_space};
    tQxSwbRecord record = tQxSwbRecord_init_zero;
    record.version.funcs.decode = prv_check_version;
    record.configurations.funcs.decode = prv_check_section;
    record.configurations.arg = &ctx;
    record.expressions.funcs.decode = prv_check_section;
    record.expressions.arg = &ctx;
    if (!pb_decode(stream, tQxSwbRecord_fields, &record)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error validating record %lu [%s]", static_cast<unsigned long>(record.id),
                    Qx_Switchboard_Util_ErrText(stream));
        return kqx_object_unavailable;
    }
    if (Qx_Swb_Namespace(record.id) != name_space) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Record id %lu is outside of namespace %lu",
                    static_cast<unsigned long>(record.id), static_cast<unsigned long>(name_space));
        return kqx_object_unavailable;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Validated record %lu", static_cast<unsigned long>(record.id));
    if (out_record_id != nullptr) {
        *out_record_id = record.id;
    }
    return kqx_ok;
}

bool Qx_Switchboard_Util_DecodeEvent(pb_istream_t* stream, tQxSwbEvent* out) {
    *out = tQxSwbEvent_init_zero;
    return pb_decode(stream, tQxSwbEvent_fields, out);
}
