// Water: the goal and today's amount; on request the first seven logs.
#include <cstring>

#include "qx_private/qx_system/qxsys_today_data_model_files.h"

// Only the amount is filtered by day; the goal, sent time and id are taken from the tree whatever
// their age.
eQxStatus Qxsys_Today_ParseWaterBasic(const tQxSmo* tree, tQxTodayData* snapshot) {
    if (tree == nullptr || snapshot == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseWaterBasic), __LINE__,
                              "Qxsys_Today_ParseWaterBasic", "0");
        return kqx_invalid_param;
    }
    tQxTodayWaterBasic& block = snapshot->water;
    block.sent_time = static_cast<uint32_t>(Qxsys_Today_GetInt(tree, "sentTime"));
    block.hash_id = Qxsys_Today_GetInt64(tree, "hashId");
    block.goal = Qxsys_Today_GetInt(tree, "goal");
    // Stays -1 when none of the visited logs is dated today, which keeps "nothing known for today"
    // apart from an amount of 0.
    block.today_amount = -1;
    uint32_t i = 0;
    // The limit counts visited logs, not matching ones, so a log for today that stands behind the
    // first QX_TODAY_WATER_LOGS entries is not found.
    for (const tQxSmo* log = Qx_Smo_FindChild(tree, "waterLogs"); log != nullptr && i < QX_TODAY_WATER_LOGS;
         log = Qx_Smo_GetNext(log), ++i) {
        if (Qxsys_Today_HasInt(log, "date") && Qxsys_Today_IsToday(Qxsys_Today_GetInt(log, "date"))) {
            block.today_amount = Qxsys_Today_GetInt(log, "value");
            break;
        }
    }
    return kqx_ok;
}

static eQxStatus prv_parse_water_extended(const tQxSmo* tree, void* out) {
    tQxTodayWater* record = static_cast<tQxTodayWater*>(out);
    record->sent_time = Qxsys_Today_GetInt(tree, "sentTime");
    record->hash_id = Qxsys_Today_GetInt64(tree, "hashId");
    record->goal = Qxsys_Today_GetInt(tree, "goal");
    uint32_t i = 0;
    for (const tQxSmo* log = Qx_Smo_FindChild(tree, "waterLogs"); log != nullptr && i < QX_TODAY_WATER_LOGS;
         log = Qx_Smo_GetNext(log), ++i) {
        // The slot is the log's position in the file; its date is not looked at here.
        record->values[i] = Qxsys_Today_GetInt(log, "value");
    }
    return kqx_ok;
}

eQxStatus Qxsys_Today_ParseWaterExtended(tQxTodayWater* record) {
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    // Cleared before the read, so slots without a log read 0, and a failed read does not leave the
    // caller's old values in the record.
    memset(record, 0, sizeof(*record));
    return Qxsys_Today_ReadPrivateFile("water.cbor", prv_parse_water_extended, record);
}
