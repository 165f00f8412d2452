// Weight, one map per unit: goal, latest weight and goal type; on request one
// unit's thirty logs, fat and goal date.
#include <cstring>

#include "qx_private/qx_system/qxsys_today_data_model_files.h"

// The weight of the log with the greatest date (-1 when no log has both).
static int32_t prv_latest_weight(const tQxSmo* unit_map) {
    int32_t latest = -1;
    bool found = false;
    int32_t best_date = 0;
    // The whole list is walked because the order of the logs is not relied on, and no limit
    // applies here, unlike the copy in prv_parse_weight_extended.
    for (const tQxSmo* log = Qx_Smo_FindChild(unit_map, "weightLogs"); log != nullptr; log = Qx_Smo_GetNext(log)) {
        // Both members are needed: a newer log without a weight must not displace an older one
        // that has it.
        if (!Qxsys_Today_HasInt(log, "date") || !Qxsys_Today_HasInt(log, "weight")) {
            continue;
        }
        int32_t date = Qxsys_Today_GetInt(log, "date");
        // found lets the first usable log win whatever its date, even a date of 0 or below. The
        // strict comparison keeps the earlier of two logs with equal dates: for dates 10, 12, 12
        // the second entry gives the weight.
        if (!found || date > best_date) {
            found = true;
            best_date = date;
            latest = Qxsys_Today_GetInt(log, "weight");
        }
    }
    return latest;
}

// The header fields a basic block and an extended record share.
struct tQxTodayWeightHead {
    int32_t sent_time;
    int64_t hash_id;
    int32_t goal_weight;
    int32_t latest_weight;
    int32_t goal_type;
};

static tQxTodayWeightHead prv_head(const tQxSmo* unit_map) {
    tQxTodayWeightHead head;
    head.sent_time = Qxsys_Today_GetInt(unit_map, "sentTime");
    head.hash_id = Qxsys_Today_GetInt64(unit_map, "hashId");
    // The goal is a nested map; without it the weight becomes -1 and the type 3, so callers need
    // no presence check of their own.
    const tQxSmo* goal = Qx_Smo_GetChildByName(unit_map, "goal");
    head.goal_weight = goal != nullptr ? Qxsys_Today_GetInt(goal, "weight") : -1;
    head.goal_type = goal != nullptr ? Qxsys_Today_GetInt(goal, "goalType") : 3;
    head.latest_weight = prv_latest_weight(unit_map);
    return head;
}

eQxStatus Qxsys_Today_ParseWeightBasic(const tQxSmo* tree, tQxTodayData* snapshot) {
    if (tree == nullptr || snapshot == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseWeightBasic), __LINE__,
                              "Qxsys_Today_ParseWeightBasic", "0");
        return kqx_invalid_param;
    }
    for (const tQxSmo* map = Qx_Smo_GetFirstChild(tree); map != nullptr; map = Qx_Smo_GetNext(map)) {
        int32_t unit = Qxsys_Today_GetInt(map, "unit");
        // Unit 1 goes to slot 1 and any other value to slot 0. A later map for the same slot
        // replaces the earlier one, and a slot whose unit is absent from the tree is not touched.
        tQxTodayWeightBasic& block = snapshot->weight[unit == 1 ? 1 : 0];
        tQxTodayWeightHead head = prv_head(map);
        // Resets the fields that the assignments below do not set, so nothing from an earlier
        // parse remains in the block.
        block = {};
        block.sent_time = static_cast<uint32_t>(head.sent_time);
        block.hash_id = head.hash_id;
        block.goal_weight = head.goal_weight;
        block.latest_weight = head.latest_weight;
        block.goal_type = head.goal_type;
    }
    return kqx_ok;
}

// Carries the wanted unit beside the output record through the single void pointer that the file
// reader hands to its parser.
struct tQxTodayWeightRequest {
    tQxTodayWeight* record;
    int32_t unit;
};

static eQxStatus prv_parse_weight_extended(const tQxSmo* tree, void* out) {
    tQxTodayWeightRequest* request = static_cast<tQxTodayWeightRequest*>(out);
    const tQxSmo* map = Qx_Smo_GetFirstChild(tree);
    while (map != nullptr && Qxsys_Today_GetInt(map, "unit") != request->unit) {
        map = Qx_Smo_GetNext(map);
    }
    if (map == nullptr) {
        // Returned before the record is cleared, so the caller's record stays as it was when the
        // unit is absent.
        return kqx_not_found;
    }
    tQxTodayWeight* record = request->record;
    memset(record, 0, sizeof(*record));
    tQxTodayWeightHead head = prv_head(map);
    record->sent_time = head.sent_time;
    record->hash_id = head.hash_id;
    record->goal_weight = head.goal_weight;
    record->latest_weight = head.latest_weight;
    record->goal_type = head.goal_type;
    record->fat = Qxsys_Today_GetInt(map, "fat");
    const tQxSmo* goal = Qx_Smo_GetChildByName(map, "goal");
    record->goal_date = goal != nullptr ? Qxsys_Today_GetInt(goal, "date") : -1;
    // Bytes of 0xFF read as -1 in a signed field, which marks unused entries apart from real
    // zeros. It has to follow the memset of the whole record above.
    memset(record->logs, 0xFF, sizeof(record->logs));
    uint32_t i = 0;
    for (const tQxSmo* log = Qx_Smo_FindChild(map, "weightLogs"); log != nullptr && i < QX_TODAY_WEIGHT_LOGS;
         log = Qx_Smo_GetNext(log)) {
        if (!Qxsys_Today_HasInt(log, "date")) {
            // i does not advance here, so undated logs leave no gap: dated, undated, dated fills
            // entries 0 and 1.
            continue;
        }
        record->logs[i].date = Qxsys_Today_GetInt(log, "date");
        record->logs[i].weight = Qxsys_Today_GetInt(log, "weight");
        ++i;
    }
    return kqx_ok;
}

eQxStatus Qxsys_Today_ParseWeightExtended(tQxTodayWeight* record, uint32_t unit) {
    // unit is unsigned, so this one comparison limits it to 0 and 1.
    if (record == nullptr || unit > 1) {
        return kqx_invalid_param;
    }
    // The request lives on this stack frame, so the parser may use it only while the call below
    // runs.
    tQxTodayWeightRequest request = {record, static_cast<int32_t>(unit)};
    return Qxsys_Today_ReadPrivateFile("weight.cbor", prv_parse_weight_extended, &request);
}
