// The console's "swb" menu: the notification record store reached directly, as
// the reference holder "mfgcmd": record files created, filled, saved, touched,
// deleted and decoded field by field, references held and released, the
// scheduler told of changes, records and sections enumerated.
#include <pb.h>
#include <pb_common.h>
#include <pb_decode.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_mfgtest/qxsys_mfgNotifCmdTable.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"
#include "qx_private/qx_switchboard/qx_switchboard_section_cache.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"

namespace {

constexpr uint32_t kHolder = 4;  // "mfgcmd"
constexpr uint32_t kShownBytes = 32;
constexpr const char kSchemaVersion[] = "0.4.7";
constexpr int kNotifUiVersion = 2;

uint32_t prv_id(const char* word) { return static_cast<uint32_t>(strtoul(word, nullptr, 0)); }

// The store's answer as a status record. A failed call says FAIL and counts as
// a failure, so a script stops at it; "tolerated" is an answer that leaves the
// store as asked (a record created that was already there).
eQxStatus prv_status(eQxStatus status, eQxStatus tolerated = kqx_ok) {
    const bool passed = status == kqx_ok || status == tolerated;
    (void)Qx_Mftest_Data(2, "status", static_cast<uint32_t>(kqx_mftest_u32), static_cast<int>(status), "result",
                         static_cast<uint32_t>(kqx_mftest_text), passed ? "PASS" : "FAIL");
    if (!passed) {
        Qx_Mftest_SetLastResult(1);
    }
    return passed ? kqx_ok : status;
}

// The sub-message schema of field tag, or null when the field is not one. The
// iterator only works out field addresses, inside this scratch block.
const pb_msgdesc_t* prv_submessage(const pb_msgdesc_t* schema, uint32_t tag) {
    alignas(16) static uint8_t scratch[1 << 16];
    pb_field_iter_t iter;
    if (schema == nullptr || !pb_field_iter_begin(&iter, schema, scratch) || !pb_field_iter_find(&iter, tag)) {
        return nullptr;
    }
    const pb_type_t ltype = PB_LTYPE(iter.type);
    if (ltype != PB_LTYPE_SUBMESSAGE && ltype != PB_LTYPE_SUBMSG_W_CB) {
        return nullptr;
    }
    return iter.submsg_desc;
}

}  // namespace

// One log line per field, sub-messages one level deeper.
bool Qx_MfgSwb_DumpMessage(pb_istream_t* stream, const pb_msgdesc_t* schema, uint32_t depth) {
    const int indent = static_cast<int>(2 * depth);
    for (;;) {
        pb_wire_type_t wire_type = PB_WT_VARINT;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &wire_type, &tag, &eof)) {
            return eof;
        }
        switch (wire_type) {
            case PB_WT_VARINT:
            case PB_WT_64BIT:
            case PB_WT_32BIT: {
                uint64_t value = 0;
                bool ok = false;
                if (wire_type == PB_WT_VARINT) {
                    ok = pb_decode_varint(stream, &value);
                } else if (wire_type == PB_WT_64BIT) {
                    ok = pb_decode_fixed64(stream, &value);
                } else {
                    uint32_t word = 0;
                    ok = pb_decode_fixed32(stream, &word);
                    value = word;
                }
                if (!ok) {
                    return false;
                }
                Qx_DebugLog(kQxDebugLogLevel_Always, "%*s%u: [wt %u] %" PRIu64 " (0x%08" PRIx64 ")", indent, " ",
                            static_cast<unsigned>(tag), static_cast<unsigned>(wire_type), value, value);
                break;
            }
            case PB_WT_STRING: {
                pb_istream_t sub;
                if (!pb_make_string_substream(stream, &sub)) {
                    return false;
                }
                const auto length = static_cast<unsigned>(sub.bytes_left);
                const pb_msgdesc_t* inner = prv_submessage(schema, tag);
                bool ok = true;
                if (inner != nullptr) {
                    Qx_DebugLog(kQxDebugLogLevel_Always, "%*s%u: [submessage(%u)]", indent, " ",
                                static_cast<unsigned>(tag), length);
                    ok = Qx_MfgSwb_DumpMessage(&sub, inner, depth + 1);
                } else {
                    uint8_t bytes[kShownBytes] = {};
                    const size_t shown = sub.bytes_left < kShownBytes ? sub.bytes_left : kShownBytes;
                    ok = pb_read(&sub, bytes, shown);
                    char hex[kShownBytes * 3 + 1] = {};
                    for (size_t i = 0; ok && i < shown; ++i) {
                        snprintf(hex + 3 * i, 4, "%02x ", bytes[i]);
                    }
                    if (ok) {
                        Qx_DebugLog(kQxDebugLogLevel_Always, "%*s%u: [string(%u)] %s", indent, " ",
                                    static_cast<unsigned>(tag), length, hex);
                    }
                }
                if (!ok) {
                    if (stream->errmsg == nullptr) {
                        stream->errmsg = sub.errmsg;
                    }
                    return false;
                }
                if (!pb_close_string_substream(stream, &sub)) {
                    return false;
                }
                break;
            }
            default:
                if (stream->errmsg == nullptr) {
                    stream->errmsg = "unexpected wire type";
                }
                return false;
        }
    }
}

// ---- rs ----

static eQxStatus Qx_MfgCmd_rs_create(int32_t, char** words) {
    return prv_status(Qx_Switchboard_RecordStore_CreateRecord(prv_id(words[1])), kqx_busy);
}

static eQxStatus Qx_MfgCmd_rs_delete(int32_t, char** words) {
    return prv_status(Qx_Switchboard_RecordStore_DeleteRecord(prv_id(words[1]), kHolder));
}

static eQxStatus Qx_MfgSwb_DeleteRecordCallback(uint32_t id, void*, uint32_t holder) {
    return Qx_Switchboard_RecordStore_DeleteRecord(id, holder);
}

static eQxStatus Qx_MfgCmd_rs_deleteall(int32_t, char**) {
    return prv_status(Qx_Switchboard_RecordStore_ForEachRecord(Qx_MfgSwb_DeleteRecordCallback, nullptr, kHolder));
}

static eQxStatus Qx_MfgCmd_rs_append(int32_t, char** words) {
    return prv_status(
        Qx_Switchboard_RecordStore_AppendRecord(prv_id(words[1]), words[2], static_cast<uint32_t>(strlen(words[2]))));
}

static eQxStatus Qx_MfgCmd_rs_save(int32_t, char** words) {
    return prv_status(Qx_Switchboard_RecordStore_SaveRecord(prv_id(words[1]), kHolder));
}

static eQxStatus Qx_MfgCmd_rs_ts(int32_t, char** words) {
    return prv_status(Qx_Switchboard_RecordStore_Touch(prv_id(words[1])));
}

static eQxStatus Qx_MfgCmd_rs_decode(int32_t, char** words) {
    const uint32_t id = prv_id(words[1]);
    FILE* file = nullptr;
    uint32_t size = 0;
    const eQxStatus opened = Qx_Switchboard_RecordStore_OpenRecord(id, &file, &size, kHolder);
    if (opened != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed getting record %u, err=%lu", static_cast<unsigned>(id),
                    static_cast<unsigned long>(opened));
        return Qx_Mftest_Result(opened);
    }
    pb_istream_t stream{};
    bool decoded = Qx_Switchboard_Util_FileInputStream(file, size, &stream) == kqx_ok;
    decoded = decoded && Qx_MfgSwb_DumpMessage(&stream, tQxSwbRecord_fields, 0);
    eQxStatus status = kqx_ok;
    if (decoded) {
        Qx_Mftest_Pass();
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode record %u [%s]", static_cast<unsigned>(id),
                    stream.errmsg != nullptr ? stream.errmsg : "(none)");
        Qx_Mftest_Fail(3);
        status = kqx_error;
    }
    (void)Qx_Switchboard_RecordStore_ReleaseReference(id, kHolder);
    fclose(file);
    return status;
}

static eQxStatus Qx_MfgCmd_rs_cleanup(int32_t, char**) {
    return Qx_Mftest_Result(Qx_Switchboard_RecordStore_RequestCleanup());
}

// ---- rs refcount ----

static eQxStatus Qx_MfgCmd_refcount_list(int32_t, char**) {
    Qx_Switchboard_RecordStore_DumpRefCounts();
    Qx_Mftest_Pass();
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_refcount_inc(int32_t, char** words) {
    return prv_status(Qx_Switchboard_RecordStore_TakeReference(prv_id(words[1]), kHolder));
}

static eQxStatus Qx_MfgCmd_refcount_dec(int32_t, char** words) {
    return prv_status(Qx_Switchboard_RecordStore_ReleaseReference(prv_id(words[1]), kHolder));
}

const tQxMftestCmd qxsys_mfgRefcountCmdTable[] = {
    {"list", "List all records", Qx_MfgCmd_refcount_list, 0x00},
    {"inc", "Increase refcount", Qx_MfgCmd_refcount_inc, 0x22},
    {"dec", "Decrease refcount", Qx_MfgCmd_refcount_dec, 0x22},
    {nullptr, nullptr, nullptr, 0},
};

static eQxStatus Qx_MfgMenu_refcount(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgRefcountCmdTable, count, words);
}

const tQxMftestCmd qxsys_mfgRsCmdTable[] = {
    {"create", "Create a record", Qx_MfgCmd_rs_create, 0x22},
    {"delete", "Delete a record", Qx_MfgCmd_rs_delete, 0x22},
    {"deleteall", "Delete all records", Qx_MfgCmd_rs_deleteall, 0x00},
    {"append", "Append a record", Qx_MfgCmd_rs_append, 0x33},
    {"save", "Save a record", Qx_MfgCmd_rs_save, 0x22},
    {"ts", "Update record timestamp", Qx_MfgCmd_rs_ts, 0x22},
    {"decode", "Decode a record <record_id>", Qx_MfgCmd_rs_decode, 0x22},
    {"refcount", "Refcount commands", Qx_MfgMenu_refcount, 0x00},
    {"cleanup", "Cleanup the recordstore", Qx_MfgCmd_rs_cleanup, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// ---- sch ----

static eQxStatus Qx_MfgCmd_sch_rsc(int32_t, char** words) {
    return prv_status(Qx_Switchboard_Scheduler_HandleRecordStoreChange(prv_id(words[1]), prv_id(words[2])));
}

const tQxMftestCmd qxsys_mfgSchCmdTable[] = {
    {"rsc", "Notifies record store changed", Qx_MfgCmd_sch_rsc, 0x33},
    {nullptr, nullptr, nullptr, 0},
};

// ---- da ----

static eQxStatus Qx_MfgCmd_cache_list(int32_t, char**) {
    Qx_Switchboard_SectionCache_Dump();
    Qx_Mftest_Pass();
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgCacheCmdTable[] = {
    {"list", "List caches in use", Qx_MfgCmd_cache_list, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

static eQxStatus Qx_MfgMenu_cache(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgCacheCmdTable, count, words);
}

static eQxStatus Qx_MfgCmd_da_enum_records(int32_t count, char** words) {
    const uint32_t filter = count >= 2 ? prv_id(words[1]) : 0;
    (void)Qx_Mftest_Data(1, "section_type_filter", static_cast<uint32_t>(kqx_mftest_u32), static_cast<int>(filter));
    tQxSwbRecordIter iter{};
    const eQxStatus started = Qx_Switchboard_DataAccess_RecordIterInit(&iter, filter);
    if (started != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to create record iterator");
        return Qx_Mftest_Result(started);
    }
    eQxStatus status = kqx_ok;
    for (;;) {
        uint32_t record_id = 0;
        status = Qx_Switchboard_DataAccess_RecordIterNext(&iter, &record_id);
        if (status != kqx_ok) {
            break;
        }
        (void)Qx_Mftest_Data(1, "record_id", static_cast<uint32_t>(kqx_mftest_u32), static_cast<int>(record_id));
    }
    (void)Qx_Switchboard_DataAccess_RecordIterDeinit(&iter);
    if (status == kqx_msg_handled) {
        Qx_Mftest_Pass();
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "Record enumeration failed");
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_da_enum_sections(int32_t count, char** words) {
    if (count != 2 && count != 4) {
        Qx_DebugLog(kQxDebugLogLevel_Always,
                    "Usage: enum_sections <record_id> [section_class_filter section_type_filter]");
        Qx_DebugLog(kQxDebugLogLevel_Always,
                    "       section_class_filter: 0 = no filter, 1 = configurations, 2 = expressions");
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    const uint32_t record_id = prv_id(words[1]);
    const uint32_t class_filter = count == 4 ? prv_id(words[2]) : 0;
    const uint32_t type_filter = count == 4 ? prv_id(words[3]) : 0;
    const uint32_t u32 = static_cast<uint32_t>(kqx_mftest_u32);
    (void)Qx_Mftest_Data(3, "record_id", u32, static_cast<int>(record_id), "section_class_filter", u32,
                         static_cast<int>(class_filter), "section_type_filter", u32, static_cast<int>(type_filter));
    tQxSwbSectionIter iter{};
    const eQxStatus started = Qx_Switchboard_DataAccess_SectionIterInit(&iter, record_id, class_filter, type_filter);
    if (started != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to create section iterator");
        return Qx_Mftest_Result(started);
    }
    eQxStatus status = kqx_ok;
    for (;;) {
        uint32_t section_id = 0, owner = 0;
        status = Qx_Switchboard_DataAccess_SectionIterNext(&iter, &section_id, &owner);
        if (status != kqx_ok) {
            break;
        }
        (void)Qx_Mftest_Data(2, "section_id", u32, static_cast<int>(section_id), "record_id", u32,
                             static_cast<int>(owner));
    }
    (void)Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
    if (status == kqx_msg_handled) {
        Qx_Mftest_Pass();
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "Section enumeration failed");
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_da_section(int32_t, char** words) {
    const uint32_t section_id = prv_id(words[1]);
    const uint32_t u32 = static_cast<uint32_t>(kqx_mftest_u32);
    (void)Qx_Mftest_Data(1, "section_id", u32, static_cast<int>(section_id));
    uint32_t record_id = 0, type = 0;
    eQxStatus status = Qx_Switchboard_DataAccess_GetSectionRecordId(section_id, &record_id);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error getting record id");
        return Qx_Mftest_Result(status);
    }
    status = Qx_Switchboard_DataAccess_GetSectionType(section_id, &type);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error getting section type");
        return Qx_Mftest_Result(status);
    }
    (void)Qx_Mftest_Data(2, "record_id", u32, static_cast<int>(record_id), "section_type", u32, static_cast<int>(type));
    Qx_Mftest_Pass();
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgDaCmdTable[] = {
    {"cache", "cache commands", Qx_MfgMenu_cache, 0x00},
    {"enum_records", "Enumerate record ids [section_type_filters]", Qx_MfgCmd_da_enum_records, 0x21},
    {"enum_sections", "Enumerate section ids", Qx_MfgCmd_da_enum_sections, 0x00},
    {"section", "Get details for a specified <section id>", Qx_MfgCmd_da_section, 0x22},
    {nullptr, nullptr, nullptr, 0},
};

// ---- swb ----

static eQxStatus Qx_MfgCmd_swb_annotdump(int32_t, char**) { return prv_status(Qx_Swb_GetAnnotations()); }

static eQxStatus Qx_MfgCmd_swb_version(int32_t, char**) {
    (void)Qx_Mftest_Data(3, "schema", static_cast<uint32_t>(kqx_mftest_text), kSchemaVersion, "NOTIF_UI_VERSION",
                         static_cast<uint32_t>(kqx_mftest_s32), kNotifUiVersion, "result",
                         static_cast<uint32_t>(kqx_mftest_text), "PASS");
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_swb_send_ancs(int32_t, char** words) {
    const auto length = static_cast<uint32_t>(strlen(words[1]));
    Qx_DebugLog(kQxDebugLogLevel_Always, "Ensure Tobrin is subscribed first.");
    Qx_DebugLog(kQxDebugLogLevel_Always, "Sending data of length: %d", static_cast<int>(length));
    (void)Qx_Swb_SendAncsData(words[1], length);
    Qx_Mftest_Pass();
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_swb_send_reply(int32_t, char** words) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "Ensure Tobrin is subscribed first.");
    (void)Qx_Swb_SendToMobile(words[1], static_cast<uint32_t>(strlen(words[1])));
    Qx_Mftest_Pass();
    return kqx_ok;
}

static eQxStatus Qx_MfgMenu_rs(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgRsCmdTable, count, words);
}
static eQxStatus Qx_MfgMenu_sch(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgSchCmdTable, count, words);
}
static eQxStatus Qx_MfgMenu_da(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgDaCmdTable, count, words);
}

// "ancs", "send_text_reply", "notif" and "popup_call" are the test
// notifications and the call popup (qxsys_mfgNotifCmdTable).
const tQxMftestCmd qxsys_mfgSwbCmdTable[] = {
    {"annotdump", "Print all the annots", Qx_MfgCmd_swb_annotdump, 0x00},
    {"version", "Prints notification version", Qx_MfgCmd_swb_version, 0x00},
    {"rs", "Record store commands", Qx_MfgMenu_rs, 0x00},
    {"sch", "Scheduler commands", Qx_MfgMenu_sch, 0x00},
    {"send_ancs", "Sends input string as ANCS data <data>", Qx_MfgCmd_swb_send_ancs, 0x22},
    {"send_reply", "Sends input string as Notif2.0 Reply <data>", Qx_MfgCmd_swb_send_reply, 0x22},
    {"da", "Data access commands", Qx_MfgMenu_da, 0x00},
    {"ancs", "ANCS specific record commands", Qx_MfgMenu_ancs, 0x00},
    {"send_text_reply", "Send input string as device generated text reply", Qx_MfgCmd_swb_send_text_reply, 0x00},
    {"notif", "Notifications access commands", Qx_MfgMenu_notif, 0x00},
    {"popup_call", "Submenu for the related UI popup", Qx_MfgMenu_popup_call, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
