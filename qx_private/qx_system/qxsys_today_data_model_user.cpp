// The user's profile: units and names.
#include <cstring>

#include "qx_private/qx_system/qxsys_today_data_model_files.h"

// Reads the profile into a zeroed local summary and then replaces the snapshot's one as a whole.
// The name helper leaves its buffer alone when there is no text, so a missing name ends up as an
// empty string and not as the previous one.
static void prv_copy_name(const tQxSmo* tree, const char* key, char* out) {
    const char* text = Qx_Smo_GetString(Qx_Smo_GetChildByName(tree, key));
    if (text == nullptr) {
        return;
    }
    // At most 63 bytes are taken, which leaves room for the terminator: a name of 70 bytes keeps
    // its first 63.
    size_t n = strnlen(text, QX_TODAY_NAME_SIZE - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

eQxStatus Qxsys_Today_ParseUserInfo(const tQxSmo* tree, tQxTodayData* snapshot) {
    if (tree == nullptr || snapshot == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseUserInfo), __LINE__,
                              "Qxsys_Today_ParseUserInfo", "0");
        return kqx_invalid_param;
    }
    tQxTodaySummary summary = {};
    summary.s_time = Qxsys_Today_GetInt(tree, "sTime");
    summary.hash_id = Qxsys_Today_GetInt64(tree, "hashId");
    summary.water_unit = Qxsys_Today_GetInt(tree, "water");
    summary.temperature_unit = Qxsys_Today_HasInt(tree, "temp") ? Qxsys_Today_GetInt(tree, "temp") : 1;
    prv_copy_name(tree, "fName", summary.first_name);
    prv_copy_name(tree, "lName", summary.last_name);
    prv_copy_name(tree, "nick", summary.nickname);
    snapshot->summary = summary;
    return kqx_ok;
}
