#pragma once
// Records the runtime hands to handlers by address in an event word (scroll
// records, the key word of a key press): while the runtime's call runs, the
// record is listed here, so a handler can tell a word that points to a live
// record from a plain number before it reads or writes through it. One list
// per thread (each application thread runs its own runtime); nesting is
// allowed up to PELU_LIVE_RECORDS records at once.
#include <cstddef>
#include <cstdint>

constexpr uint32_t PELU_LIVE_RECORDS = 32;

// Lists [record, record + size); false when the list is full (the record is
// then not listed and handlers refuse it).
bool pelu_live_record_add(const void* record, size_t size);
void pelu_live_record_remove(const void* record);
// The record behind an event word, when the word points to the start of a
// listed record of at least `size` bytes; null otherwise.
void* pelu_live_record(int64_t word, size_t size);

// Lists a record for the lifetime of the guard.
class PeluLiveRecordGuard {
public:
    PeluLiveRecordGuard(const void* record, size_t size)
        : record_(record), listed_(pelu_live_record_add(record, size)) {}
    ~PeluLiveRecordGuard() {
        if (listed_) pelu_live_record_remove(record_);
    }
    PeluLiveRecordGuard(const PeluLiveRecordGuard&) = delete;
    PeluLiveRecordGuard& operator=(const PeluLiveRecordGuard&) = delete;

private:
    const void* record_;
    bool listed_;
};
