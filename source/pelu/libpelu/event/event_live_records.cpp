// Live records handed out in event words (see the header).
#include "source/pelu/libpelu/event/event_live_records.h"

#include "source/pelu/libpelu/event/pelu_event.h"

namespace {

struct tLiveRecord {
    const void* record;
    size_t size;
};

thread_local tLiveRecord s_records[PELU_LIVE_RECORDS];
thread_local uint32_t s_count = 0;

}  // namespace

bool pelu_live_record_add(const void* record, size_t size) {
    if (record == nullptr || s_count >= PELU_LIVE_RECORDS) return false;
    // The same address may take several slots, one per add, so each nested guard has its own to
    // release.
    s_records[s_count++] = {record, size};
    return true;
}

void pelu_live_record_remove(const void* record) {
    // the newest listing of the record goes (calls nest)
    for (uint32_t i = s_count; i-- > 0;) {
        if (s_records[i].record != record) continue;
        // Closing the gap keeps the entries in listing order, which both newest-first searches
        // rely on.
        for (uint32_t j = i + 1; j < s_count; ++j) s_records[j - 1] = s_records[j];
        --s_count;
        return;
    }
}

void* pelu_live_record(int64_t word, size_t size) {
    if (word == 0 || word == PELU_WORD_UNDEFINED) return nullptr;
    auto address = reinterpret_cast<const void*>(static_cast<intptr_t>(word));
    for (uint32_t i = s_count; i-- > 0;) {
        // The word must equal a listed start address. A record listed with 24 bytes answers a
        // request for 16, while a request for 32 finds nothing.
        if (s_records[i].record == address && s_records[i].size >= size) return const_cast<void*>(address);
    }
    return nullptr;
}
