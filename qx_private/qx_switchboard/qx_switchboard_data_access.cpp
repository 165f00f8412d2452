#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"

#include <cstring>

#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_section_cache.h"
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_switchboard/qx_switchboard_data_access";
static constexpr uint32_t kQxAssertType = 84;

namespace {
struct tParseCtx {
    uint32_t record_id;
    bool insert;
    bool fits;
    uint32_t count;
};

bool prv_parse_section(pb_istream_t* stream, const pb_field_iter_t* field, void** arg) {
    tParseCtx* ctx = static_cast<tParseCtx*>(*arg);
    tQxSwbSectionScan scan;
    if (!Qx_Switchboard_Util_ScanSection(stream, &scan)) {
        return false;
    }
    if (stream->bytes_left > 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unexpected data remaining (%d bytes) when parsing section",
                    static_cast<int>(stream->bytes_left));
        PB_RETURN_ERROR(stream, "unexpected data remaining");
    }
    if (scan.body_offset > QX_SWB_CACHE_MAX_PLACEMENT || scan.body_length > QX_SWB_CACHE_MAX_PLACEMENT) {
        ctx->fits = false;
    }
    if (ctx->insert) {
        eQxStatus rc = Qx_Switchboard_SectionCache_InsertSection(
            scan.id, ctx->record_id, scan.type, static_cast<uint32_t>(scan.body_offset), scan.body_length);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Qx_Switchboard_SectionCache_InsertSection failed: ret = %d", rc);
            PB_RETURN_ERROR(stream, "section cache insert failed");
        }
    }
    ++ctx->count;
    return true;
}

// Under the store lock: the record's sections enter the cache, uncommitted;
// a snoozed record's stay out until its snooze ends (the snooze puts them back).
eQxStatus prv_parse_into_cache(uint32_t record_id, void* data, uint32_t holder) {
    if (Qx_Switchboard_EndpointSnooze_IsRecordHidden(record_id)) {
        return kqx_ok;
    }
    eQxStatus* error_slot = static_cast<eQxStatus*>(data);
    Qx_Switchboard_DataAccess_ParseRecordIntoCache(record_id, error_slot, holder);
    return kqx_ok;
}

void prv_rebuild(eQxStatus* error_slot) {
    for (uint32_t round = 0; round < 100; ++round) {
        Qx_Switchboard_SectionCache_Reset();
        Qx_Switchboard_SectionCache_Commit();
        eQxStatus rc =
            Qx_Switchboard_RecordStore_ForEachRecord(prv_parse_into_cache, error_slot, kqx_swb_client_recordstore);
        Qx_Switchboard_SectionCache_Commit();
        if (rc != kqx_swb_cache_changed) {
            return;
        }
    }
}

bool prv_record_has_type(uint32_t record_id, uint32_t type) {
    uint16_t pos = QX_SWB_CACHE_START;
    while (const tQxSwbSectionCacheEntry* e = Qx_Switchboard_SectionCache_NextOfRecord(record_id, &pos)) {
        if (e->section_type == type) {
            return true;
        }
    }
    return false;
}

bool prv_section_matches(const tQxSwbSectionIter* iter, const tQxSwbSectionCacheEntry* e) {
    if (iter->class_filter != 0 && Qx_Switchboard_Util_SectionClass(e->section_type) != iter->class_filter) {
        return false;
    }
    return iter->type_filter == 0 || e->section_type == iter->type_filter;
}
}  // namespace

void Qx_Switchboard_DataAccess_Init() {
    tQxSwbStoreLock lock;
    Qx_Switchboard_SectionCache_Init();
}

eQxStatus Qx_Switchboard_DataAccess_ParseRecord(uint32_t record_id, FILE* file, uint32_t size, bool insert,
                                                uint32_t* out_count, bool* out_fits) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Parsing record '%u'", record_id);
    tParseCtx ctx = {record_id, insert, true, 0};
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(file, size, &stream);
    tQxSwbRecord record = tQxSwbRecord_init_zero;
    record.configurations.funcs.decode = prv_parse_section;
    record.configurations.arg = &ctx;
    record.expressions.funcs.decode = prv_parse_section;
    record.expressions.arg = &ctx;
    bool ok = pb_decode(&stream, tQxSwbRecord_fields, &record);
    if (out_count != nullptr) {
        *out_count = ctx.count;
    }
    if (out_fits != nullptr) {
        *out_fits = ctx.fits;
    }
    if (!ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to parse record: [%s]. Number of valid sections found: [%d]",
                    Qx_Switchboard_Util_ErrText(&stream), static_cast<int>(ctx.count));
        if (insert) {
            Qx_Switchboard_SectionCache_MarkRecordDeleted(record_id);
        }
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qx_Switchboard_DataAccess_ParseRecordIntoCache(uint32_t record_id, eQxStatus* error_slot, uint32_t holder) {
    tQxSwbStoreLock lock;
    FILE* file = nullptr;
    uint32_t size = 0;
    eQxStatus rc = Qx_Switchboard_RecordStore_OpenRecord(record_id, &file, &size, holder);
    if (rc == kqx_ok) {
        uint32_t count = 0;
        rc = Qx_Switchboard_DataAccess_ParseRecord(record_id, file, size, true, &count, nullptr);
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Parsed record '%u', found %u sections.", record_id, count);
        fclose(file);
        Qx_Switchboard_RecordStore_ReleaseReference(record_id, holder);
    }
    if (rc != kqx_ok && error_slot != nullptr) {
        *error_slot = rc;
    }
    return rc;
}

eQxStatus Qx_Switchboard_DataAccess_HandleRecordStoreChange(uint32_t change_type, uint32_t record_id) {
    if (change_type > kqx_swb_change_rescan || (change_type == kqx_swb_change_rescan && record_id != 0) ||
        (change_type <= kqx_swb_change_updated && record_id == 0)) {
        return kqx_invalid_param;
    }
    eQxStatus error = kqx_ok;
    {
        tQxSwbStoreLock lock;
        if (change_type <= kqx_swb_change_updated) {
            if (Qx_Switchboard_SectionCache_MarkRecordDeleted(record_id) == kqx_ok) {
                Qx_Switchboard_SectionCache_Commit();
            }
            (void)prv_parse_into_cache(record_id, &error, kqx_swb_client_dataaccess);
            Qx_Switchboard_SectionCache_Commit();
        } else if (change_type == kqx_swb_change_removed && record_id != 0) {
            if (Qx_Switchboard_SectionCache_MarkRecordDeleted(record_id) == kqx_ok) {
                Qx_Switchboard_SectionCache_Commit();
            } else {
                error = kqx_not_found;
            }
        } else {
            prv_rebuild(&error);
        }
    }
    if (error != kqx_ok) {
        uint32_t data[3] = {static_cast<uint32_t>(error), change_type, record_id};
        ASSERT_Log_Data(kQxAssertType, reinterpret_cast<uintptr_t>(&Qx_Switchboard_DataAccess_HandleRecordStoreChange),
                        kQxSource, 292, "Qx_Switchboard_DataAccess_HandleRecordStoreChange", "false",
                        reinterpret_cast<const uint8_t*>(data), sizeof(data));
    }
    return kqx_ok;
}

eQxStatus Qx_Switchboard_DataAccess_GetSectionById(uint32_t section_id, uint32_t* out_record_id, FILE** out_file,
                                                   uint32_t* out_length, uint32_t holder) {
    if (out_record_id == nullptr || out_file == nullptr || out_length == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    const tQxSwbSectionCacheEntry* e = Qx_Switchboard_SectionCache_Find(section_id);
    if (e == nullptr || Qx_Switchboard_SectionCache_EntryDeleted(e)) {
        return kqx_not_found;
    }
    uint32_t record_id = e->record_id;
    uint32_t offset = Qx_Switchboard_SectionCache_EntryOffset(e);
    uint32_t length = Qx_Switchboard_SectionCache_EntryLength(e);
    FILE* file = nullptr;
    uint32_t size = 0;
    eQxStatus rc = Qx_Switchboard_RecordStore_OpenRecord(record_id, &file, &size, holder);
    if (rc != kqx_ok) {
        return rc;
    }
    long start = ftell(file);
    if (static_cast<uint64_t>(size) < static_cast<uint64_t>(offset) + length || fseek(file, offset, SEEK_SET) != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to seek to section '%lu' within record '%lu': %lu %lu %u %u",
                    static_cast<unsigned long>(section_id), static_cast<unsigned long>(record_id),
                    static_cast<unsigned long>(start), static_cast<unsigned long>(size), offset, length);
        fclose(file);
        Qx_Switchboard_RecordStore_ReleaseReference(record_id, holder);
        return kqx_not_found;
    }
    *out_record_id = record_id;
    *out_file = file;
    *out_length = length;
    return kqx_ok;
}

// A committed entry's field for a section id; 1 for no output, 14 when unknown.
static eQxStatus prv_lookup(uint32_t section_id, uint32_t* out, bool want_type) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    const tQxSwbSectionCacheEntry* e = Qx_Switchboard_SectionCache_Find(section_id);
    if (e == nullptr) {
        return kqx_not_found;
    }
    *out = want_type ? e->section_type : e->record_id;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_DataAccess_GetSectionType(uint32_t section_id, uint32_t* out_type) {
    return prv_lookup(section_id, out_type, true);
}

eQxStatus Qx_Switchboard_DataAccess_GetSectionRecordId(uint32_t section_id, uint32_t* out_record_id) {
    return prv_lookup(section_id, out_record_id, false);
}

eQxStatus Qx_Switchboard_DataAccess_RecordIterInit(tQxSwbRecordIter* iter, uint32_t type_filter) {
    if (iter == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    if (iter->magic == QX_SWB_RECORD_ITER_MAGIC) {
        return kqx_busy;
    }
    iter->magic = QX_SWB_RECORD_ITER_MAGIC;
    iter->generation = Qx_Switchboard_SectionCache_GetGeneration();
    iter->type_filter = type_filter;
    iter->position = QX_SWB_CACHE_START;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_DataAccess_RecordIterNext(tQxSwbRecordIter* iter, uint32_t* out_record_id) {
    if (iter == nullptr || out_record_id == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    if (iter->magic != QX_SWB_RECORD_ITER_MAGIC) {
        return kqx_no_registered_queue;
    }
    if (iter->generation != Qx_Switchboard_SectionCache_GetGeneration()) {
        return kqx_swb_cache_changed;
    }
    for (;;) {
        uint32_t record_id = Qx_Switchboard_SectionCache_NextRecordId(&iter->position);
        if (record_id == 0) {
            *out_record_id = 0;
            return kqx_msg_handled;
        }
        if (iter->type_filter == 0 || prv_record_has_type(record_id, iter->type_filter)) {
            *out_record_id = record_id;
            return kqx_ok;
        }
    }
}

eQxStatus Qx_Switchboard_DataAccess_RecordIterDeinit(tQxSwbRecordIter* iter) {
    if (iter == nullptr) {
        return kqx_invalid_param;
    }
    if (iter->magic != QX_SWB_RECORD_ITER_MAGIC) {
        return kqx_no_registered_queue;
    }
    iter->magic = 0;
    iter->generation = 0;
    iter->position = 0;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_DataAccess_SectionIterInit(tQxSwbSectionIter* iter, uint32_t record_id, uint32_t class_filter,
                                                    uint32_t type_filter) {
    if (iter == nullptr || class_filter > kqx_swb_class_expression || (class_filter != 0 && type_filter != 0)) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    if (iter->magic == QX_SWB_SECTION_ITER_MAGIC) {
        return kqx_busy;
    }
    if (record_id != 0) {
        uint16_t pos = QX_SWB_CACHE_START;
        if (Qx_Switchboard_SectionCache_NextOfRecord(record_id, &pos) == nullptr) {
            return kqx_not_found;
        }
    }
    iter->magic = QX_SWB_SECTION_ITER_MAGIC;
    iter->generation = Qx_Switchboard_SectionCache_GetGeneration();
    iter->record_id = record_id;
    iter->class_filter = class_filter;
    iter->type_filter = type_filter;
    iter->position = QX_SWB_CACHE_START;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_DataAccess_SectionIterNext(tQxSwbSectionIter* iter, uint32_t* out_section_id,
                                                    uint32_t* out_record_id) {
    if (iter == nullptr || out_section_id == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbStoreLock lock;
    if (iter->magic != QX_SWB_SECTION_ITER_MAGIC) {
        return kqx_no_registered_queue;
    }
    if (iter->generation != Qx_Switchboard_SectionCache_GetGeneration()) {
        return kqx_swb_cache_changed;
    }
    for (;;) {
        const tQxSwbSectionCacheEntry* e =
            iter->record_id != 0 ? Qx_Switchboard_SectionCache_NextOfRecord(iter->record_id, &iter->position)
                                 : Qx_Switchboard_SectionCache_NextEntry(&iter->position);
        if (e == nullptr) {
            *out_section_id = 0;
            if (out_record_id != nullptr) {
                *out_record_id = 0;
            }
            return kqx_msg_handled;
        }
        if (prv_section_matches(iter, e)) {
            *out_section_id = e->section_id;
            if (out_record_id != nullptr) {
                *out_record_id = e->record_id;
            }
            return kqx_ok;
        }
    }
}

eQxStatus Qx_Switchboard_DataAccess_SectionIterDeinit(tQxSwbSectionIter* iter) {
    if (iter == nullptr) {
        return kqx_invalid_param;
    }
    if (iter->magic != QX_SWB_SECTION_ITER_MAGIC) {
        return kqx_no_registered_queue;
    }
    iter->magic = 0;
    iter->generation = 0;
    iter->position = 0;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_Util_CountSections(uint32_t record_id, uint32_t* out_count) {
    if (out_count == nullptr) {
        return kqx_invalid_param;
    }
    FILE* file = nullptr;
    uint32_t size = 0;
    eQxStatus rc = Qx_Switchboard_RecordStore_OpenRecordNoRef(record_id, &file, &size);
    if (rc != kqx_ok) {
        return rc;
    }
    rc = Qx_Switchboard_DataAccess_ParseRecord(record_id, file, size, false, out_count, nullptr);
    fclose(file);
    return rc;
}

eQxStatus Qx_Switchboard_Util_ForEachRecord(tQxSwbRecordVisitor* visitor) {
    if (visitor == nullptr || visitor->callback == nullptr) {
        return kqx_invalid_param;
    }
    tQxSwbRecordIter iter = {};
    eQxStatus rc = Qx_Switchboard_DataAccess_RecordIterInit(&iter, visitor->type_filter);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Util cannot create record iterator, status = %d", rc);
        return rc;
    }
    uint32_t retries = 0;
    for (;;) {
        uint32_t record_id = 0;
        rc = Qx_Switchboard_DataAccess_RecordIterNext(&iter, &record_id);
        if (rc == kqx_msg_handled) {
            rc = kqx_ok;
            break;
        }
        if (rc == kqx_swb_cache_changed) {
            Qx_Switchboard_DataAccess_RecordIterDeinit(&iter);
            if (++retries > QX_SWB_VISIT_RETRIES) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Max retry reached, stop recreating record iterator");
                return kqx_swb_cache_changed;
            }
            rc = Qx_Switchboard_DataAccess_RecordIterInit(&iter, visitor->type_filter);
            if (rc != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Util cannot recreate record iterator, status = %d", rc);
                return rc;
            }
            continue;
        }
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Util cannot iterate to next record, status = %d", rc);
            break;
        }
        visitor->record_id = record_id;
        rc = visitor->callback(visitor);
        if (rc != kqx_ok) {
            break;
        }
    }
    Qx_Switchboard_DataAccess_RecordIterDeinit(&iter);
    return rc;
}

eQxStatus Qx_Switchboard_Util_ForEachSection(tQxSwbSectionVisitor* visitor) {
    if (visitor == nullptr || visitor->callback == nullptr) {
        return kqx_invalid_param;
    }
    const uint32_t record_id = visitor->record_id;
    tQxSwbSectionIter iter = {};
    eQxStatus rc =
        Qx_Switchboard_DataAccess_SectionIterInit(&iter, record_id, visitor->class_filter, visitor->type_filter);
    if (rc == kqx_not_found) {
        return kqx_error;  // the record has no section in the cache
    }
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Util cannot create section iterator, status = %d", rc);
        return rc;
    }
    uint32_t retries = 0;
    for (;;) {
        uint32_t section_id = 0;
        uint32_t section_record = 0;
        rc = Qx_Switchboard_DataAccess_SectionIterNext(&iter, &section_id, &section_record);
        if (rc == kqx_msg_handled) {
            rc = kqx_ok;
            break;
        }
        if (rc == kqx_swb_cache_changed) {
            Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
            if (++retries > QX_SWB_VISIT_RETRIES) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Max retry reached, stop recreating section iterator");
                return kqx_swb_cache_changed;
            }
            rc = Qx_Switchboard_DataAccess_SectionIterInit(&iter, record_id, visitor->class_filter,
                                                           visitor->type_filter);
            if (rc != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Util cannot recreate section iterator, status = %d", rc);
                return rc == kqx_not_found ? kqx_error : rc;
            }
            continue;
        }
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Util cannot iterate to next section, status = %d", rc);
            break;
        }
        visitor->record_id = section_record;
        visitor->section_id = section_id;
        rc = visitor->callback(visitor);
        if (rc != kqx_ok) {
            break;
        }
    }
    Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
    visitor->record_id = record_id;
    return rc;
}
