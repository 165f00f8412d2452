/*
 * Holds the user's profile in one atomic per value, which the getters load and the setters replace
 * as given. Each access stands alone: a reader that calls two getters may see one value from
 * before an update and one from after it. Heart-rate zone limits are not held here but passed on
 * to the zone module.
 */
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"

#include "products/common/src/vimo_stubs/qx_activity_sim.h"

#include <atomic>
#include <cstring>

// Each field is one word written by the control server and read anywhere.
static std::atomic<uint16_t> s_bmr{1800};
static std::atomic<uint16_t> s_age{30};
static std::atomic<uint16_t> s_height{1800};
static std::atomic<uint16_t> s_weight{14464};
static std::atomic<uint32_t> s_gender{0};
static std::atomic<uint16_t> s_resting_hr{56};
static std::atomic<uint16_t> s_walk_stride{762};
static std::atomic<uint16_t> s_run_stride{1350};

uint16_t Qxpub_UserProfile_GetBmr() { return s_bmr.load(); }
void Qxpub_UserProfile_SetBmr(uint16_t bmr) { s_bmr.store(bmr); }
uint16_t Qxpub_UserProfile_GetAge() { return s_age.load(); }
void Qxpub_UserProfile_SetAge(uint16_t age) { s_age.store(age); }
uint16_t Qxpub_UserProfile_GetHeight() { return s_height.load(); }
void Qxpub_UserProfile_SetHeight(uint16_t height) { s_height.store(height); }
uint32_t Qxpub_UserProfile_GetGender() { return s_gender.load(); }
void Qxpub_UserProfile_SetGender(uint32_t gender) { s_gender.store(gender); }
uint16_t Qxpub_UserProfile_GetWeight() { return s_weight.load(); }
void Qxpub_UserProfile_SetWeight(uint16_t weight) { s_weight.store(weight); }
uint16_t Qxpub_UserProfile_GetRestingHeartRate() { return s_resting_hr.load(); }
void Qxpub_UserProfile_SetRestingHeartRate(uint16_t bpm) { s_resting_hr.store(bpm); }
uint16_t Qxpub_UserProfile_GetWalkStride() { return s_walk_stride.load(); }
void Qxpub_UserProfile_SetWalkStride(uint16_t stride) { s_walk_stride.store(stride); }
uint16_t Qxpub_UserProfile_GetRunStride() { return s_run_stride.load(); }
void Qxpub_UserProfile_SetRunStride(uint16_t stride) { s_run_stride.store(stride); }

// The product is formed in 64 bits and the division drops the fraction: 1000 at the initial bmr of
// 1800 gives 1800000 / 100000 = 18. A 16-bit bmr stays below 100000, so the result never exceeds
// value and fits 32 bits again.
uint32_t Qxpub_UserProfile_ScaleByBmr(uint32_t value) {
    uint64_t bmr = s_bmr.load();
    if (bmr == 0) {
        bmr = 1;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(value) * bmr / 100000u);
}

eQxStatus Qxpub_UserProfile_GetRestingHrRecord(uint8_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    out[0] = static_cast<uint8_t>(s_resting_hr.load());
    uint32_t magic = QX_USER_PROFILE_HR_RECORD_MAGIC;
    // Copied bytewise because out + 1 need not be aligned for a 32-bit store; out must have room
    // for 5 bytes.
    memcpy(out + 1, &magic, sizeof(magic));
    return kqx_ok;
}

eQxStatus Qxpub_UserProfile_SetHeartRateZones(const uint8_t* record) {
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    tQxHrZoneConfig config{};
    // Reads sizeof(tQxHrZoneConfig) bytes, so record must be at least that long, though it needs
    // no particular alignment.
    memcpy(&config, record, sizeof(config));
    return Qx_HeartRateZones_SetConfig(&config);
}

eQxStatus Qx_UserProfile_GetCustomZoneBounds(tQxUserProfileCustomZone* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = {};
    return kqx_ok;
}

// Repeats the initial values given at the definitions, so a changed default has to be changed in
// both places. Zone limits already passed on stay as they are.
void Qx_UserProfileSim_ResetForTest() {
    s_bmr = 1800;
    s_age = 30;
    s_height = 1800;
    s_weight = 14464;
    s_gender = 0;
    s_resting_hr = 56;
    s_walk_stride = 762;
    s_run_stride = 1350;
}
