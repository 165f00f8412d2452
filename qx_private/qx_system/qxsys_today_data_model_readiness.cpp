// Readiness: only the header while the feature is off; with it, today's score
// and its parts, seven days of history and the days worn.
#include "qx_private/qx_system/qxsys_today_data_model_files.h"

#include <cstring>

// Builds the readiness block in a local copy and stores it in the snapshot in one assignment, so
// nothing of an earlier file remains. Hash, send time and the feature flag are set for any tree;
// the score, its parts, the history and the days worn are read only when the flag is on.
eQxStatus Qxsys_Today_ParseReadiness(const tQxSmo* tree, tQxTodayData* snapshot) {
    if (tree == nullptr || snapshot == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseReadiness), __LINE__,
                              "Qxsys_Today_ParseReadiness", "0");
        return kqx_invalid_param;
    }
    tQxTodayReadiness block;
    // Whatever is not read below stays all ones: -1 in the signed numbers, 255 in score, history
    // and days worn.
    memset(&block, 0xFF, sizeof(block));
    block.hash_id = Qxsys_Today_GetInt64(tree, "hashId");
    block.sent_time = Qxsys_Today_GetInt(tree, "sentTime");
    // Only a CBOR true turns the feature on; an integer 1 does not.
    const tQxSmo* enabled = Qx_Smo_GetChildByName(tree, "featureEnabled");
    block.feature_enabled = enabled != nullptr && Qx_Smo_GetType(enabled) == QX_SMO_TYPE_SYMBOL &&
                                    Qx_Smo_GetSymbol(enabled) == QX_SMO_SYMBOL_TRUE
                                ? 1
                                : 0;
    if (block.feature_enabled) {
        const tQxSmo* today = Qx_Smo_GetChildByName(tree, "today");
        block.date = Qxsys_Today_GetInt(today, "date");
        block.score = static_cast<uint8_t>(Qxsys_Today_GetInt(today, "score"));
        block.state = Qxsys_Today_GetInt(today, "state");
        block.activity = Qxsys_Today_GetInt(today, "activity");
        block.sleep_debt = Qxsys_Today_GetInt(today, "sleepDebt");
        block.hrv = Qxsys_Today_GetInt(today, "hrv");
        uint32_t i = 0;
        for (const tQxSmo* day = Qx_Smo_FindChild(tree, "history"); day != nullptr && i < QX_TODAY_READINESS_HISTORY;
             day = Qx_Smo_GetNext(day), ++i) {
            // An entry that is no number still takes its place, so later days keep their index:
            // 80, null, 75 becomes 80, 255, 75.
            block.history[i] = Qx_Smo_GetType(day) == QX_SMO_TYPE_INTEGER || Qx_Smo_GetType(day) == QX_SMO_TYPE_DOUBLE
                                   ? static_cast<uint8_t>(Qx_Smo_GetInteger(day))
                                   : 0xFF;
        }
        block.wear_for_days = static_cast<uint8_t>(Qxsys_Today_GetInt(tree, "wearForDays"));
    }
    snapshot->readiness = block;
    return kqx_ok;
}
