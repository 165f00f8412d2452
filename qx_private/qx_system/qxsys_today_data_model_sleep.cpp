// Sleep: the total asleep of the day's first five sleeps, the goal, and the
// score of the main sleep; on request the five sleeps with their stages.
#include <cstring>

#include "qx_private/qx_system/qxsys_today_data_model_files.h"

// Reads sleep at two depths from the same tree layout. The basic parser fills the snapshot's
// block, and the extended reader fills a caller's record through a callback that adds dates and
// stage minutes for each entry. Both get total and main score from one helper, which adds to the
// total it is given and writes the score only when it finds one, so each caller must prepare both
// fields first.
static constexpr char kSleepFile[] = "sleep.cbor";

// The last main sleep's score among the first five, and their summed minutes.
static void prv_sum_entries(const tQxSmo* entries, uint16_t* total, uint8_t* main_score) {
    // Counts entries seen, not entries used, so one without minutes still takes one of the five
    // places.
    uint32_t count = 0;
    for (const tQxSmo* entry = Qx_Smo_GetFirstChild(entries); entry != nullptr && count < QX_TODAY_SLEEP_ENTRIES;
         entry = Qx_Smo_GetNext(entry), ++count) {
        if (Qxsys_Today_HasInt(entry, "totalAsleep")) {
            *total = static_cast<uint16_t>(*total + Qxsys_Today_GetInt(entry, "totalAsleep"));
        }
        // A later main sleep replaces the score of an earlier one, but a main sleep without a
        // score leaves it alone.
        if (Qxsys_Today_GetInt(entry, "isMain") == 1 && Qxsys_Today_HasInt(entry, "score")) {
            *main_score = static_cast<uint8_t>(Qxsys_Today_GetInt(entry, "score"));
        }
    }
}

eQxStatus Qxsys_Today_ParseSleepBasic(const tQxSmo* tree, tQxTodayData* snapshot) {
    if (tree == nullptr || snapshot == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseSleepBasic), __LINE__,
                              "Qxsys_Today_ParseSleepBasic", "0");
        return kqx_invalid_param;
    }
    tQxTodaySleepBasic& block = snapshot->sleep;
    // Clearing the block gives the helper a total of 0 to add to.
    block = {};
    block.sent_time = static_cast<uint32_t>(Qxsys_Today_GetInt(tree, "sentTime"));
    block.hash_id = Qxsys_Today_GetInt64(tree, "hashId");
    block.goal = static_cast<int16_t>(Qxsys_Today_GetInt(tree, "goal"));
    // Zero would pass for a real score, so the missing mark is set before the helper runs.
    block.main_score = 0xFF;
    prv_sum_entries(Qx_Smo_GetChildByName(tree, "sleepEntries"), &block.total_asleep, &block.main_score);
    return kqx_ok;
}

// Minutes of one stage, written only when its map is there.
static void prv_stage(const tQxSmo* summary, const char* name, uint16_t* minutes, uint8_t* count) {
    const tQxSmo* stage = Qx_Smo_GetChildByName(summary, name);
    if (stage == nullptr) {
        return;
    }
    // Negative parts count as zero: 1 hour and 25 minutes give 85, and 2 hours with minutes of -1
    // give 120. A stage that is there without either number therefore becomes 0, not the missing
    // mark.
    int32_t hours = Qxsys_Today_GetInt(stage, "hours");
    int32_t mins = Qxsys_Today_GetInt(stage, "minutes");
    *minutes = static_cast<uint16_t>((hours > 0 ? hours : 0) * 60 + (mins > 0 ? mins : 0));
    if (count != nullptr) {
        *count = static_cast<uint8_t>(Qxsys_Today_GetInt(stage, "count"));
    }
}

static eQxStatus prv_parse_sleep_extended(const tQxSmo* tree, void* out) {
    tQxTodaySleep* record = static_cast<tQxTodaySleep*>(out);
    record->sent_time = Qxsys_Today_GetInt(tree, "sentTime");
    record->hash_id = Qxsys_Today_GetInt64(tree, "hashId");
    record->goal = static_cast<int16_t>(Qxsys_Today_GetInt(tree, "goal"));
    // The record arrives filled with ones, and adding to that would wrap: 65535 + 420 stored in 16
    // bits is 419. The main score needs no such reset, as 255 already means none.
    record->total_asleep = 0;
    const tQxSmo* entries = Qx_Smo_GetChildByName(tree, "sleepEntries");
    prv_sum_entries(entries, &record->total_asleep, &record->main_score);
    uint32_t i = 0;
    // Uses the same limit and order as the helper, so the slots hold the very entries that were
    // summed.
    for (const tQxSmo* entry = Qx_Smo_GetFirstChild(entries); entry != nullptr && i < QX_TODAY_SLEEP_ENTRIES;
         entry = Qx_Smo_GetNext(entry), ++i) {
        tQxTodaySleepEntry& slot = record->entries[i];
        slot.start_date = Qxsys_Today_GetInt(entry, "startDate");
        slot.end_date = Qxsys_Today_GetInt(entry, "endDate");
        const tQxSmo* summary = Qx_Smo_GetChildByName(entry, "summary");
        // The dates are kept, while the stage fields stay at the missing mark.
        if (summary == nullptr) {
            continue;
        }
        prv_stage(summary, "light", &slot.light, nullptr);
        prv_stage(summary, "deep", &slot.deep, nullptr);
        prv_stage(summary, "rem", &slot.rem, nullptr);
        prv_stage(summary, "wake", &slot.wake, nullptr);
        prv_stage(summary, "restless", &slot.restless, &slot.restless_count);
        prv_stage(summary, "awake", &slot.awake, &slot.awake_count);
        prv_stage(summary, "asleep", &slot.asleep, nullptr);
    }
    return kqx_ok;
}

eQxStatus Qxsys_Today_ParseSleepExtended(tQxTodaySleep* record) {
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    // Must come before the read, since the parser leaves fields and slots without data untouched.
    memset(record, 0xFF, sizeof(*record));
    return Qxsys_Today_ReadPrivateFile(kSleepFile, prv_parse_sleep_extended, record);
}
