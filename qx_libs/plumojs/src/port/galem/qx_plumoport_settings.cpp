#include "qx_libs/plumojs/src/port/galem/qx_plumoport_settings.h"

#include <cstring>

#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "products/common/src/vimo_stubs/qx_exercise_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_private/qx_public_api/qxpub_sensors.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_settings/qx_settings_system.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_settings.cpp";
static constexpr int32_t kPermUserProfile = 1;
// A pool length in yards times this is metres (thousandths).
static constexpr double kYardMillimetres = 914.0;

template <typename T>
static bool prv_put(T* out, T value) {
    if (out != nullptr) {
        *out = value;
    }
    return true;
}

// A 4-byte setting; a read of another length than asked for is a broken store.
static bool prv_read(uint32_t id, uint32_t* value) {
    uint32_t actual_length = 0;
    if (Qxpub_UserConfig_Get(id, value, sizeof(*value), &actual_length) != kqx_ok) {
        return false;
    }
    Qx_Plumoport_Assert(actual_length == sizeof(*value), "actualLength == sizeof(value)", kQxSource, __LINE__);
    return true;
}

bool Qx_Plumoport_Settings_GetDistanceUnits(uint32_t* out) {
    uint32_t v = 0;
    return prv_read(kqx_system_setting_measurementType, &v) && prv_put(out, v != 0 ? 1u : 0u);
}

bool Qx_Plumoport_Settings_GetTemperatureUnits(uint32_t* out) {
    uint32_t v = 0;
    return prv_read(kqx_system_setting_measurementType, &v) && prv_put(out, v == 0 ? 1u : 0u);
}

bool Qx_Plumoport_Settings_GetWeightUnits(uint32_t* out) {
    uint32_t v = 0;
    return prv_read(kqx_system_setting_weightUnits, &v) && prv_put(out, v == 2 ? 2u : v != 0 ? 1u : 0u);
}

bool Qx_Plumoport_Settings_GetVolumeUnits(uint32_t* out) {
    uint32_t v = 0;
    return prv_read(kqx_system_setting_volumeUnits, &v) && prv_put(out, v != 0 ? 1u : 0u);
}

bool Qx_Plumoport_Settings_GetPoolLength(double* metres) {
    uint8_t length = 0;
    uint8_t metric = 0;
    if (Qxpub_UserSettings_GetPoolLength(&length, &metric) != kqx_ok) {
        return false;
    }
    double m = static_cast<double>(length);
    if (metric == 0) {
        m = m * kYardMillimetres / 1000.0;
    }
    return prv_put(metres, m);
}

bool Qx_Plumoport_Settings_GetLocale(char* out) {
    uint32_t v = 0;
    if (!prv_read(kqx_system_setting_locale, &v)) {
        return false;
    }
    if (out != nullptr) {
        uint8_t b[4];
        memcpy(b, &v, sizeof(b));
        const char text[6] = {static_cast<char>(b[3]), static_cast<char>(b[2]), '-',
                              static_cast<char>(b[1]), static_cast<char>(b[0]), '\0'};
        memcpy(out, text, sizeof(text));
    }
    return true;
}

bool Qx_Plumoport_Settings_GetAirplaneMode(uint32_t* out) {
    uint32_t v = 0;
    return prv_read(kqx_system_setting_airplane_mode, &v) && prv_put(out, v != 0 ? 1u : 0u);
}

bool Qx_Plumoport_Settings_GetClockDisplay(char* out) {
    uint32_t v = 0;
    if (!prv_read(kqx_system_setting_clockType, &v)) {
        return false;
    }
    if (out != nullptr) {
        memcpy(out, v == 1 ? "24h" : "12h", 4);
    }
    return true;
}

bool Qx_Plumoport_Settings_GetFirstDayOfWeek(int32_t* out) {
    uint32_t v = 0;
    return prv_read(kqx_system_setting_firstDayOfWeek, &v) &&
           prv_put(out, static_cast<int32_t>(static_cast<int8_t>(v & 0xFFu)));
}

// ---- user profile ----

static bool prv_profile() { return Qx_Plumoport_HasPermission(kPermUserProfile); }

bool Qx_Plumoport_UserProfile_GetAge(uint32_t* years) {
    if (!prv_profile()) return false;
    uint32_t v = Qxpub_UserProfile_GetAge() & 0xFFu;
    return v != 0 && prv_put(years, v);
}

bool Qx_Plumoport_UserProfile_GetHeight(double* metres) {
    if (!prv_profile()) return false;
    uint32_t v = Qxpub_UserProfile_GetHeight() & 0xFFFFu;
    return v != 0 && prv_put(metres, v / 1000.0);
}

bool Qx_Plumoport_UserProfile_GetGender(uint32_t* female) {
    if (!prv_profile()) return false;
    int32_t v = static_cast<int32_t>(Qxpub_UserProfile_GetGender());
    return v != -1 && prv_put(female, v != 0 ? 1u : 0u);
}

bool Qx_Plumoport_UserProfile_GetWeight(double* weight) {
    if (!prv_profile()) return false;
    uint32_t v = Qxpub_UserProfile_GetWeight() & 0xFFFFu;
    return v != 0 && prv_put(weight, v / 10.0);
}

bool Qx_Plumoport_UserProfile_GetBmr(uint32_t* calories_per_day) {
    if (!prv_profile()) return false;
    uint32_t v = Qxpub_UserProfile_GetBmr() & 0xFFFFu;
    return v != 0 && prv_put(calories_per_day, v * 144u / 1000u);
}

bool Qx_Plumoport_UserProfile_GetRestingHeartRate(uint32_t* bpm) {
    if (!prv_profile() || !Qxapps_Lib_HeartRateIsAvailable()) return false;
    return prv_put(bpm, static_cast<uint32_t>(Qxpub_UserProfile_GetRestingHeartRate() & 0xFFu));
}

bool Qx_Plumoport_UserProfile_GetMaxHeartRate(uint32_t* bpm) {
    if (!prv_profile()) return false;
    uint32_t v = Qxpub_HeartRate_GetMax();
    return v != 0 && prv_put(bpm, v);
}

bool Qx_Plumoport_UserProfile_GetWalkStride(double* metres) {
    if (!prv_profile()) return false;
    uint32_t v = Qxpub_UserProfile_GetWalkStride() & 0xFFFFu;
    return v != 0 && prv_put(metres, v / 1000.0);
}

bool Qx_Plumoport_UserProfile_GetRunStride(double* metres) {
    if (!prv_profile()) return false;
    uint32_t v = Qxpub_UserProfile_GetRunStride() & 0xFFFFu;
    return v != 0 && prv_put(metres, v / 1000.0);
}

bool Qx_Plumoport_UserProfile_HasCustomZones() { return Qxapps_Lib_HeartRateHasCustomZones(); }
