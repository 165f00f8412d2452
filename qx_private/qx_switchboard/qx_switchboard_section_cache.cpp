/*
 * Keeps a fixed array of section entries in two ranges: committed ones below s_count, sorted by
 * section id, and staged ones from there up to s_count_uncommitted. Inserts append to the staged
 * range and deletions only set a flag, so lookups and walks see neither change take effect until
 * Commit sorts the array, drops what is flagged and rebuilds the record index. Find searches the
 * array itself, while walks by record go through that index. Init has to run first, and a walker's
 * position is meaningful only until the next Commit.
 */
#include "qx_private/qx_switchboard/qx_switchboard_section_cache.h"

#include <algorithm>
#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"

namespace {
tQxSwbSectionCacheEntry s_entries[QX_SWB_CACHE_ENTRIES];
// Positions in s_entries ordered by record id, valid below s_count. It gives a second sort order
// without copying entries.
uint16_t s_record_index[QX_SWB_CACHE_ENTRIES];
uint16_t s_count;
uint16_t s_count_uncommitted;
uint32_t s_generation;

// Offset and length take 11 bits each, enough for 2047, so the limit of 2000 fits. Offset 100 with
// length 50 gives 50 << 11 | 100 = 102500, stored as the bytes 0x64, 0x90, 0x01.
constexpr uint32_t kFieldMask = 0x7FF;
constexpr uint32_t kLengthShift = 11;
constexpr uint32_t kDeletedBit = 1u << 22;

uint32_t prv_placement(const tQxSwbSectionCacheEntry* e) {
    return static_cast<uint32_t>(e->placement[0]) | (static_cast<uint32_t>(e->placement[1]) << 8) |
           (static_cast<uint32_t>(e->placement[2]) << 16);
}

// Bits 24 to 31 of the word are dropped. The layout ends at bit 22, so nothing is lost.
void prv_set_placement(tQxSwbSectionCacheEntry* e, uint32_t word) {
    e->placement[0] = static_cast<uint8_t>(word);
    e->placement[1] = static_cast<uint8_t>(word >> 8);
    e->placement[2] = static_cast<uint8_t>(word >> 16);
}

// First position in the record index whose record id is not below record_id.
uint16_t prv_index_lower_bound(uint32_t record_id) {
    // The result is s_count when every committed record id is smaller, so callers check it before
    // reading through it.
    uint16_t lo = 0;
    uint16_t hi = s_count;
    while (lo < hi) {
        uint16_t mid = static_cast<uint16_t>((lo + hi) / 2);
        if (s_entries[s_record_index[mid]].record_id < record_id) {
            lo = static_cast<uint16_t>(mid + 1);
        } else {
            hi = mid;
        }
    }
    return lo;
}
}  // namespace

uint32_t Qx_Switchboard_SectionCache_EntryOffset(const tQxSwbSectionCacheEntry* entry) {
    return prv_placement(entry) & kFieldMask;
}

uint32_t Qx_Switchboard_SectionCache_EntryLength(const tQxSwbSectionCacheEntry* entry) {
    return (prv_placement(entry) >> kLengthShift) & kFieldMask;
}

bool Qx_Switchboard_SectionCache_EntryDeleted(const tQxSwbSectionCacheEntry* entry) {
    return (prv_placement(entry) & kDeletedBit) != 0;
}

void Qx_Switchboard_SectionCache_Init() {
    memset(s_entries, 0, sizeof(s_entries));
    memset(s_record_index, 0, sizeof(s_record_index));
    s_count = 0;
    s_count_uncommitted = 0;
    s_generation = QX_SWB_CACHE_FIRST_GENERATION;
}

eQxStatus Qx_Switchboard_SectionCache_InsertSection(uint32_t section_id, uint32_t record_id, uint32_t type,
                                                    uint32_t offset, uint32_t length) {
    // Checked before packing, because the 11-bit masks would silently cut a larger value.
    if (offset > QX_SWB_CACHE_MAX_PLACEMENT || length > QX_SWB_CACHE_MAX_PLACEMENT) {
        return kqx_invalid_param;
    }
    // Flagged entries take up room until Commit drops them, so replacing a record needs space for
    // its old and new sections together.
    if (s_count_uncommitted >= QX_SWB_CACHE_ENTRIES) {
        return kqx_no_resources;
    }
    const tQxSwbSectionCacheEntry* live = Qx_Switchboard_SectionCache_Find(section_id);
    // A flagged entry does not block its id: a record can be marked deleted and its sections
    // inserted again before one Commit, which then keeps just the new ones.
    if (live != nullptr && !Qx_Switchboard_SectionCache_EntryDeleted(live)) {
        return kqx_busy;
    }
    // Find does not see staged entries and they are unsorted, so a duplicate among them takes a
    // linear scan.
    for (uint16_t i = s_count; i < s_count_uncommitted; ++i) {
        if (s_entries[i].section_id == section_id && !Qx_Switchboard_SectionCache_EntryDeleted(&s_entries[i])) {
            return kqx_busy;
        }
    }
    tQxSwbSectionCacheEntry* e = &s_entries[s_count_uncommitted++];
    e->section_id = section_id;
    e->record_id = record_id;
    e->section_type = static_cast<uint16_t>(type);
    // Writes the whole word, which also clears a deleted flag left from the slot's earlier use.
    prv_set_placement(e, (offset & kFieldMask) | ((length & kFieldMask) << kLengthShift));
    return kqx_ok;
}

eQxStatus Qx_Switchboard_SectionCache_MarkRecordDeleted(uint32_t record_id) {
    bool flagged = false;
    // Entries of one record are adjacent in the index, so the walk ends at the first other record
    // id. Setting the flag changes no sort key, so both orders stay valid.
    for (uint16_t pos = prv_index_lower_bound(record_id); pos < s_count; ++pos) {
        tQxSwbSectionCacheEntry* e = &s_entries[s_record_index[pos]];
        if (e->record_id != record_id) {
            break;
        }
        if (!Qx_Switchboard_SectionCache_EntryDeleted(e)) {
            prv_set_placement(e, prv_placement(e) | kDeletedBit);
            flagged = true;
        }
    }
    for (uint16_t i = s_count; i < s_count_uncommitted; ++i) {
        tQxSwbSectionCacheEntry* e = &s_entries[i];
        if (e->record_id == record_id && !Qx_Switchboard_SectionCache_EntryDeleted(e)) {
            prv_set_placement(e, prv_placement(e) | kDeletedBit);
            flagged = true;
        }
    }
    return flagged ? kqx_ok : kqx_not_found;
}

void Qx_Switchboard_SectionCache_Commit() {
    std::sort(s_entries, s_entries + s_count_uncommitted,
              [](const tQxSwbSectionCacheEntry& a, const tQxSwbSectionCacheEntry& b) {
                  bool da = Qx_Switchboard_SectionCache_EntryDeleted(&a);
                  bool db = Qx_Switchboard_SectionCache_EntryDeleted(&b);
                  // Live entries go first, so cutting the counts at the first flagged entry drops
                  // all deleted ones.
                  if (da != db) {
                      return !da;
                  }
                  return a.section_id < b.section_id;
              });
    uint16_t live = 0;
    while (live < s_count_uncommitted && !Qx_Switchboard_SectionCache_EntryDeleted(&s_entries[live])) {
        ++live;
    }
    s_count = live;
    s_count_uncommitted = live;
    for (uint16_t i = 0; i < live; ++i) {
        s_record_index[i] = i;
    }
    // The index starts in section id order and the sort is stable, so sections of one record stay
    // in ascending id order.
    std::stable_sort(s_record_index, s_record_index + live,
                     [](uint16_t a, uint16_t b) { return s_entries[a].record_id < s_entries[b].record_id; });
    // A changed value shows that the array was rearranged since a position or entry pointer was
    // taken.
    ++s_generation;
}

void Qx_Switchboard_SectionCache_Reset() {
    // Entry contents stay in the array, but with both counts at zero no lookup reaches them and
    // the next insert reuses slot 0.
    s_count = 0;
    s_count_uncommitted = 0;
}

const tQxSwbSectionCacheEntry* Qx_Switchboard_SectionCache_Find(uint32_t section_id) {
    uint16_t lo = 0;
    uint16_t hi = s_count;
    while (lo < hi) {
        uint16_t mid = static_cast<uint16_t>((lo + hi) / 2);
        if (s_entries[mid].section_id < section_id) {
            lo = static_cast<uint16_t>(mid + 1);
        } else {
            hi = mid;
        }
    }
    // The entry found may carry the deleted flag if its record was marked since the last Commit,
    // which is why InsertSection tests for it.
    return lo < s_count && s_entries[lo].section_id == section_id ? &s_entries[lo] : nullptr;
}

const tQxSwbSectionCacheEntry* Qx_Switchboard_SectionCache_NextOfRecord(uint32_t record_id, uint16_t* position) {
    // The start value begins a new walk; after that the caller passes the same variable back until
    // it gets null. The position then equals s_count, so a further call returns null again.
    if (*position == QX_SWB_CACHE_START) {
        *position = prv_index_lower_bound(record_id);
    }
    if (*position < s_count && s_entries[s_record_index[*position]].record_id == record_id) {
        return &s_entries[s_record_index[(*position)++]];
    }
    *position = s_count;
    return nullptr;
}

const tQxSwbSectionCacheEntry* Qx_Switchboard_SectionCache_NextEntry(uint16_t* position) {
    uint16_t pos = *position == QX_SWB_CACHE_START ? 0 : *position;
    if (pos >= s_count) {
        *position = s_count;
        return nullptr;
    }
    *position = static_cast<uint16_t>(pos + 1);
    return &s_entries[pos];
}

uint32_t Qx_Switchboard_SectionCache_NextRecordId(uint16_t* position) {
    uint16_t pos = *position == QX_SWB_CACHE_START ? 0 : *position;
    if (pos >= s_count) {
        *position = s_count;
        return 0;
    }
    uint32_t record_id = s_entries[s_record_index[pos]].record_id;
    // Steps over the record's other sections: a record with three sections is reported once and
    // the position moves on by three.
    while (pos < s_count && s_entries[s_record_index[pos]].record_id == record_id) {
        ++pos;
    }
    *position = pos;
    return record_id;
}

uint32_t Qx_Switchboard_SectionCache_GetFreeCount() { return QX_SWB_CACHE_ENTRIES - s_count_uncommitted; }
uint32_t Qx_Switchboard_SectionCache_GetGeneration() { return s_generation; }
uint32_t Qx_Switchboard_SectionCache_GetCount() { return s_count; }

void Qx_Switchboard_SectionCache_Dump() {
    Qx_DebugLog(kQxDebugLogLevel_Always, "Section Cache: count: %u, count_uncommitted: %u", s_count,
                s_count_uncommitted);
    // Covers the whole array, not just the committed range, so staged entries and leftovers beyond
    // the counts are printed too.
    for (uint32_t i = 0; i < QX_SWB_CACHE_ENTRIES; ++i) {
        const tQxSwbSectionCacheEntry* e = &s_entries[i];
        if (e->record_id != 0) {
            Qx_DebugLog(kQxDebugLogLevel_Always, "Record_id: %u, section_id: 0x%08X, index: %d %s", e->record_id,
                        e->section_id, static_cast<int>(i),
                        Qx_Switchboard_SectionCache_EntryDeleted(e) ? "(deleted)" : "");
        }
    }
}
