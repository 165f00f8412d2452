// Heart rate, on request: the bounds and seven days of resting rate and zones.
#include "qx_private/qx_system/qxsys_today_data_model_files.h"

// The member into out; false when it is missing.
static bool prv_take(const tQxSmo* map, const char* key, int16_t* out) {
    *out = static_cast<int16_t>(Qxsys_Today_GetInt(map, key));
    // The output is written before this test, so callers must go by the result and not by the
    // value.
    return Qxsys_Today_HasInt(map, key);
}

static eQxStatus prv_parse_hr(const tQxSmo* tree, void* out) {
    tQxTodayHeartRate* record = static_cast<tQxTodayHeartRate*>(out);
    record->sent_time = Qxsys_Today_GetInt(tree, "sentTime");
    record->hash_id = Qxsys_Today_GetInt64(tree, "hashId");
    record->min_hr = static_cast<int16_t>(Qxsys_Today_GetInt(tree, "min_hr"));
    record->max_hr = static_cast<int16_t>(Qxsys_Today_GetInt(tree, "max_hr"));
    // The overall minimum and maximum above are optional; these two members and both custom zone
    // bounds are required.
    bool complete = Qxsys_Today_HasInt(tree, "sentTime") && Qxsys_Today_HasInt(tree, "hashId");
    // The call stands left of && so that it runs, and stores its bound, even when something
    // earlier was missing.
    complete = prv_take(tree, "custom_zone_min_hr", &record->custom_zone_min) && complete;
    complete = prv_take(tree, "custom_zone_max_hr", &record->custom_zone_max) && complete;
    if (!complete) {
        return kqx_error;
    }
    uint32_t d = 0;
    // Days fill the slots in file order, and those past the seventh are ignored.
    for (const tQxSmo* day = Qx_Smo_FindChild(tree, "heartRateHistory"); day != nullptr && d < QX_TODAY_HR_DAYS;
         day = Qx_Smo_GetNext(day), ++d) {
        tQxTodayHrDay& slot = record->days[d];
        // One incomplete day fails the whole parse, with the header and earlier days already
        // written to the record.
        if (!Qxsys_Today_HasInt(day, "timestamp")) {
            return kqx_error;
        }
        slot.timestamp = Qxsys_Today_GetInt(day, "timestamp");
        if (!prv_take(day, "resting_hr", &slot.resting_hr)) {
            return kqx_error;
        }
        uint32_t z = 0;
        for (const tQxSmo* zone = Qx_Smo_FindChild(day, "zoneDetails"); zone != nullptr && z < QX_TODAY_HR_ZONES;
             zone = Qx_Smo_GetNext(zone), ++z) {
            tQxTodayHrZone& entry = slot.zones[z];
            // The tests stop at the first missing member, so a zone without "type" gets neither
            // minutes nor calories stored.
            if (!prv_take(zone, "type", &entry.type) || !prv_take(zone, "minutes", &entry.minutes) ||
                !prv_take(zone, "calories", &entry.calories)) {
                return kqx_error;
            }
        }
    }
    return kqx_ok;
}

eQxStatus Qxsys_Today_ParseHRExtended(tQxTodayHeartRate* record) {
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    // The callback casts its untyped argument back to tQxTodayHeartRate, so the record passed here
    // must be of that type.
    return Qxsys_Today_ReadPrivateFile("heartRate.cbor", prv_parse_hr, record);
}
