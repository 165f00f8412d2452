#pragma once
// The account's user profile as plain process-wide values that the control server
// sets; nothing is stored.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_USER_PROFILE_HR_RECORD_MAGIC = 0xAA96785Au;
constexpr uint32_t QX_USER_PROFILE_HR_RECORD_SIZE = 5;

uint16_t Qxpub_UserProfile_GetBmr();  // 1/10000 kcal per minute
void Qxpub_UserProfile_SetBmr(uint16_t bmr);
uint16_t Qxpub_UserProfile_GetAge();  // years
void Qxpub_UserProfile_SetAge(uint16_t age);
uint16_t Qxpub_UserProfile_GetHeight();  // millimetres
void Qxpub_UserProfile_SetHeight(uint16_t height);
uint32_t Qxpub_UserProfile_GetGender();  // 0 male, 1 female
void Qxpub_UserProfile_SetGender(uint32_t gender);
uint16_t Qxpub_UserProfile_GetWeight();  // tenths of a kilogram
void Qxpub_UserProfile_SetWeight(uint16_t weight);
uint16_t Qxpub_UserProfile_GetRestingHeartRate();  // bpm
void Qxpub_UserProfile_SetRestingHeartRate(uint16_t bpm);
uint16_t Qxpub_UserProfile_GetWalkStride();  // millimetres
void Qxpub_UserProfile_SetWalkStride(uint16_t stride);
uint16_t Qxpub_UserProfile_GetRunStride();  // millimetres
void Qxpub_UserProfile_SetRunStride(uint16_t stride);
// value x bmr / 100000, a bmr of 0 counted as 1: per-minute energy into calories.
uint32_t Qxpub_UserProfile_ScaleByBmr(uint32_t value);
// Byte 0 the resting heart rate, bytes 1..4 QX_USER_PROFILE_HR_RECORD_MAGIC.
eQxStatus Qxpub_UserProfile_GetRestingHrRecord(uint8_t* out);
// The user's zone limits {limit 1, limit 2, limit 3, custom flag, 0, 0}, kept by the
// heart-rate zone module; kqx_invalid_param for null.
eQxStatus Qxpub_UserProfile_SetHeartRateZones(const uint8_t* record);

// The user's custom heart-rate zone: two bounds and an upper limit (bpm).
struct tQxUserProfileCustomZone {
    uint8_t bounds[2];
    uint16_t upper;
};
// No custom zone is kept in the simulation: all zero. kqx_invalid_param for null.
eQxStatus Qx_UserProfile_GetCustomZoneBounds(tQxUserProfileCustomZone* out);

// Back to the initial profile. For tests.
void Qx_UserProfileSim_ResetForTest();
