#pragma once
// The section cache: an in-memory index of every section of every admitted
// record (section id, record, type, where its body lies in the record file). It
// has no lock of its own: callers hold the record store's lock.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_SWB_CACHE_ENTRIES = 900;
constexpr uint32_t QX_SWB_CACHE_MAX_PLACEMENT = 2000;  // largest body offset and length
constexpr uint32_t QX_SWB_CACHE_FIRST_GENERATION = 1000;
constexpr uint16_t QX_SWB_CACHE_START = 0xFFFF;

#pragma pack(push, 1)
struct tQxSwbSectionCacheEntry {
    uint32_t section_id;
    uint32_t record_id;
    uint16_t section_type;
    // bits 0-10 body offset, 11-21 body length, 22 deleted, little-endian
    uint8_t placement[3];
};
#pragma pack(pop)
static_assert(sizeof(tQxSwbSectionCacheEntry) == 13, "cache entries are packed into 13 bytes");

uint32_t Qx_Switchboard_SectionCache_EntryOffset(const tQxSwbSectionCacheEntry* entry);
uint32_t Qx_Switchboard_SectionCache_EntryLength(const tQxSwbSectionCacheEntry* entry);
bool Qx_Switchboard_SectionCache_EntryDeleted(const tQxSwbSectionCacheEntry* entry);

void Qx_Switchboard_SectionCache_Init();
// 1 offset or length above 2000; 2 cache full; 17 the section id is live; else 0.
eQxStatus Qx_Switchboard_SectionCache_InsertSection(uint32_t section_id, uint32_t record_id, uint32_t type,
                                                    uint32_t offset, uint32_t length);
// 0 when an entry was newly flagged, 14 when none was.
eQxStatus Qx_Switchboard_SectionCache_MarkRecordDeleted(uint32_t record_id);
void Qx_Switchboard_SectionCache_Commit();
void Qx_Switchboard_SectionCache_Reset();
const tQxSwbSectionCacheEntry* Qx_Switchboard_SectionCache_Find(uint32_t section_id);
const tQxSwbSectionCacheEntry* Qx_Switchboard_SectionCache_NextOfRecord(uint32_t record_id, uint16_t* position);
const tQxSwbSectionCacheEntry* Qx_Switchboard_SectionCache_NextEntry(uint16_t* position);
// 0 at the end.
uint32_t Qx_Switchboard_SectionCache_NextRecordId(uint16_t* position);
uint32_t Qx_Switchboard_SectionCache_GetFreeCount();
uint32_t Qx_Switchboard_SectionCache_GetGeneration();
uint32_t Qx_Switchboard_SectionCache_GetCount();
void Qx_Switchboard_SectionCache_Dump();
