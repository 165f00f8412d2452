#pragma once
// Data access over the section cache: lookups by section id, iterators over
// records and sections, and the handler that keeps the cache in step with the
// record store. Every entry point takes the record store's lock.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_SWB_RECORD_ITER_MAGIC = 0x7F07BD64;
constexpr uint32_t QX_SWB_SECTION_ITER_MAGIC = 0x2EE93F7F;
constexpr uint32_t QX_SWB_VISIT_RETRIES = 5;

// Zeroed by the caller before its first start.
struct tQxSwbRecordIter {
    uint32_t magic;
    uint32_t generation;
    uint32_t type_filter;
    uint16_t position;
};

struct tQxSwbSectionIter {
    uint32_t magic;
    uint32_t generation;
    uint32_t record_id;
    uint32_t class_filter;
    uint32_t type_filter;
    uint16_t position;
};

struct tQxSwbSectionVisitor;
typedef eQxStatus (*tQxSwbSectionVisitFn)(tQxSwbSectionVisitor* visitor);
struct tQxSwbSectionVisitor {
    tQxSwbSectionVisitFn callback;
    uint32_t record_id;  // 0: all records, filled in for each section
    uint32_t section_id;
    uint32_t class_filter;
    uint32_t type_filter;
    void* user_data;
};

struct tQxSwbRecordVisitor;
typedef eQxStatus (*tQxSwbRecordVisitFn)(tQxSwbRecordVisitor* visitor);
struct tQxSwbRecordVisitor {
    tQxSwbRecordVisitFn callback;
    uint32_t record_id;
    uint32_t type_filter;
    void* user_data;
};

void Qx_Switchboard_DataAccess_Init();
eQxStatus Qx_Switchboard_DataAccess_HandleRecordStoreChange(uint32_t change_type, uint32_t record_id);
// Parses an open record file (from its start); with insert its sections enter the
// cache uncommitted. out_fits (optional) tells whether every body lies where the
// cache can place it. 3 when the record does not parse.
eQxStatus Qx_Switchboard_DataAccess_ParseRecord(uint32_t record_id, FILE* file, uint32_t size, bool insert,
                                                uint32_t* out_count, bool* out_fits);
eQxStatus Qx_Switchboard_DataAccess_ParseRecordIntoCache(uint32_t record_id, eQxStatus* error_slot, uint32_t holder);
// On success the file is positioned at the body; the caller reads at most
// out_length bytes, closes the file and releases the reference for holder.
eQxStatus Qx_Switchboard_DataAccess_GetSectionById(uint32_t section_id, uint32_t* out_record_id, FILE** out_file,
                                                   uint32_t* out_length, uint32_t holder);
eQxStatus Qx_Switchboard_DataAccess_GetSectionType(uint32_t section_id, uint32_t* out_type);
eQxStatus Qx_Switchboard_DataAccess_GetSectionRecordId(uint32_t section_id, uint32_t* out_record_id);

eQxStatus Qx_Switchboard_DataAccess_RecordIterInit(tQxSwbRecordIter* iter, uint32_t type_filter);
eQxStatus Qx_Switchboard_DataAccess_RecordIterNext(tQxSwbRecordIter* iter, uint32_t* out_record_id);
eQxStatus Qx_Switchboard_DataAccess_RecordIterDeinit(tQxSwbRecordIter* iter);
eQxStatus Qx_Switchboard_DataAccess_SectionIterInit(tQxSwbSectionIter* iter, uint32_t record_id, uint32_t class_filter,
                                                    uint32_t type_filter);
eQxStatus Qx_Switchboard_DataAccess_SectionIterNext(tQxSwbSectionIter* iter, uint32_t* out_section_id,
                                                    uint32_t* out_record_id);
eQxStatus Qx_Switchboard_DataAccess_SectionIterDeinit(tQxSwbSectionIter* iter);

eQxStatus Qx_Switchboard_Util_CountSections(uint32_t record_id, uint32_t* out_count);
eQxStatus Qx_Switchboard_Util_ForEachRecord(tQxSwbRecordVisitor* visitor);
eQxStatus Qx_Switchboard_Util_ForEachSection(tQxSwbSectionVisitor* visitor);
