#pragma once
// The settings and profile ports: the user's unit, language, clock and
// airplane-mode settings through the public user configuration, the pool
// length, and the user profile's body measures and heart rates. Every read goes
// to the source again; each operation gives false when the value is absent or
// cannot be read, and takes a null out pointer to ask only for success.
#include <cstdint>

// ---- settings ----
bool Qx_Plumoport_Settings_GetDistanceUnits(uint32_t* out);     // 1 metric, 0 us
bool Qx_Plumoport_Settings_GetTemperatureUnits(uint32_t* out);  // 1 Fahrenheit, 0 Celsius
bool Qx_Plumoport_Settings_GetWeightUnits(uint32_t* out);       // 0 us, 1 metric, 2 stone
bool Qx_Plumoport_Settings_GetVolumeUnits(uint32_t* out);       // 1 metric, 0 us
bool Qx_Plumoport_Settings_GetPoolLength(double* metres);
// "en-us" and its terminator (6 bytes).
bool Qx_Plumoport_Settings_GetLocale(char* out);
bool Qx_Plumoport_Settings_GetAirplaneMode(uint32_t* out);
// "24h" or "12h" and the terminator (4 bytes).
bool Qx_Plumoport_Settings_GetClockDisplay(char* out);
bool Qx_Plumoport_Settings_GetFirstDayOfWeek(int32_t* out);

// ---- user profile (each needs "access_user_profile") ----
bool Qx_Plumoport_UserProfile_GetAge(uint32_t* years);
bool Qx_Plumoport_UserProfile_GetHeight(double* metres);
bool Qx_Plumoport_UserProfile_GetGender(uint32_t* female);
bool Qx_Plumoport_UserProfile_GetWeight(double* weight);
bool Qx_Plumoport_UserProfile_GetBmr(uint32_t* calories_per_day);
bool Qx_Plumoport_UserProfile_GetRestingHeartRate(uint32_t* bpm);
bool Qx_Plumoport_UserProfile_GetMaxHeartRate(uint32_t* bpm);
bool Qx_Plumoport_UserProfile_GetWalkStride(double* metres);
bool Qx_Plumoport_UserProfile_GetRunStride(double* metres);
bool Qx_Plumoport_UserProfile_HasCustomZones();
