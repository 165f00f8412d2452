#pragma once
// The location service: the latest GPS fix, the position derived from it, and
// subscriptions that send kqx_msg_location messages to the subscribers' queues.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// A fix as the platform delivers it (Qn: n fraction bits).
struct tQxGpsFix {
    uint32_t timestamp;  // seconds
    uint32_t reserved4;
    int32_t altitude_q4;  // metres
    uint8_t status;       // 0 no fix
    uint8_t reserved13[7];
    uint32_t field20;
    int32_t field24;
    uint8_t lat_south;
    uint8_t lat_degrees;
    uint8_t reserved30[2];
    uint32_t lat_minutes_q14;
    uint8_t lon_west;
    uint8_t lon_degrees;
    uint8_t reserved38[2];
    uint32_t lon_minutes_q14;
    int32_t heading_q7;  // degrees
    int32_t speed_q7;    // knots
    uint8_t hour;        // UTC
    uint8_t minute;
    uint8_t reserved54[2];
    uint32_t milliseconds;  // within the minute
    int32_t accuracy_q7;    // metres
};
static_assert(sizeof(tQxGpsFix) == 64, "a fix is 64 bytes");
static_assert(offsetof(tQxGpsFix, lat_minutes_q14) == 32 && offsetof(tQxGpsFix, accuracy_q7) == 60,
              "fix fields lie where the platform puts them");

struct tQxLocationCoordinate {
    uint8_t south_or_west;
    uint8_t degrees;
    uint16_t zero;
    uint32_t minutes_q14;
};

// Latitude then longitude, what position subscribers find in their buffer.
struct tQxLocationCoordinates {
    tQxLocationCoordinate latitude;
    tQxLocationCoordinate longitude;
};
static_assert(sizeof(tQxLocationCoordinates) == 16, "coordinates are 16 bytes");

struct tQxLocationPosition {
    int32_t heading_q7;
    int32_t speed_q7;  // metres per second
    int32_t accuracy_q7;
    tQxLocationCoordinates coordinates;
    uint32_t time_of_day;  // seconds
    uint16_t milliseconds;
};
static_assert(sizeof(tQxLocationPosition) == 36, "a position snapshot is 36 bytes");

// The platform's system-fix record (velocity at 4, distance at 8, a further value at 52).
struct tQxLocationSystemFix {
    uint8_t bytes[80];
};

enum eQxLocationKind : uint32_t {
    kqx_location_distance = 1,
    kqx_location_position = 2,
    kqx_location_gps_status = 3,
    kqx_location_velocity = 4,
    kqx_location_live_pace = 5,
};

constexpr uint32_t QX_LOCATION_SLOTS = 5;

// Creates "LocSvc" and "LocDat", registers with the GPS connection, clears the flags.
eQxStatus Qx_ServiceLocation_Init();
// The GPS mode of the location service; the simulated receiver always runs in mode 2.
uint32_t Qx_ServiceLocation_GetGpsMode();
// The platform's fix and status callbacks.
void Qx_ServiceLocation_OnGpsFix(const tQxGpsFix* fix);
void Qx_ServiceLocation_OnGpsStatus(int32_t status);
void Qx_ServiceLocation_UpdateFix(const tQxGpsFix* fix);
void Qx_ServiceLocation_OnSystemFix();
// A fix from the control server's GPS reader, handled as a platform fix.
void Qx_ServiceLocation_InjectFix(const tQxGpsFix* fix);
// Whether the simulated GPS has a fix (set from the test console); 0.
eQxStatus Qx_ServiceLocation_SetFixAvailable(bool available);
bool Qx_ServiceLocation_IsFixAvailable();

// Subscriptions: false when no slot is free (reported on the console) or the
// channel to queue cannot be opened. Modes 1 and 2 count as GPS users.
bool Qx_ServiceLocation_SubscribeGpsStatus(tQxVosMsgQueueHandle queue, uint8_t* status);
bool Qx_ServiceLocation_SubscribePosition(uint32_t mode, uint32_t min_interval, uint32_t min_distance,
                                          tQxVosMsgQueueHandle queue, tQxLocationCoordinates* position);
bool Qx_ServiceLocation_SubscribeVelocity(uint32_t mode, uint32_t min_interval, tQxVosMsgQueueHandle queue,
                                          uint32_t* velocity);
bool Qx_ServiceLocation_SubscribeLivePace(uint32_t mode, uint32_t min_interval, tQxVosMsgQueueHandle queue,
                                          tQxLocationSystemFix* record);
bool Qx_ServiceLocation_SubscribeDistance(uint32_t min_interval, uint32_t min_distance, tQxVosMsgQueueHandle queue);
bool Qx_ServiceLocation_SubscribeVelocityOnly(uint32_t min_interval, tQxVosMsgQueueHandle queue);
bool Qx_ServiceLocation_Unsubscribe(tQxVosMsgQueueHandle queue, uint32_t kind);
bool Qx_ServiceLocation_UnsubscribeDistance(tQxVosMsgQueueHandle queue);
bool Qx_ServiceLocation_UnsubscribeVelocity(tQxVosMsgQueueHandle queue);
bool Qx_ServiceLocation_UnsubscribeAll(tQxVosMsgQueueHandle queue);

// Queries: false (or 7) before the first fix record.
eQxStatus Qx_ServiceLocation_GetPosition(tQxLocationPosition* snapshot);
bool Qxpub_Location_GetGpsStatus(uint8_t* status);
bool Qx_ServiceLocation_GetCoordinates(uint32_t* timestamp, tQxLocationCoordinates* coordinates);
bool Qx_ServiceLocation_GetDegrees(uint32_t* timestamp, double* latitude, double* longitude);
// The raw fixed-point fields; false also while the fix status is 0.
bool Qx_ServiceLocation_GetAccuracy(int32_t* value);
bool Qx_ServiceLocation_GetAltitude(int32_t* value);
bool Qx_ServiceLocation_GetSpeed(int32_t* value);
bool Qx_ServiceLocation_GetHeading(int32_t* value);
// The same as decimal numbers; speed in metres per second.
bool Qx_ServiceLocation_GetAccuracyValue(double* value);
bool Qx_ServiceLocation_GetAltitudeValue(double* value);
bool Qx_ServiceLocation_GetSpeedValue(double* value);
bool Qx_ServiceLocation_GetHeadingValue(double* value);
bool Qx_ServiceLocation_GetVelocity(uint32_t* value);
bool Qx_ServiceLocation_GetDistance(uint32_t* value);
bool Qx_ServiceLocation_GetSystemValue(uint32_t* value);
bool Qx_ServiceLocation_GetFixField20(uint32_t* value);
bool Qx_ServiceLocation_GetFixField24(uint32_t* value);
bool Qx_ServiceLocation_IsGpsOn();
uint32_t Qx_ServiceLocation_GetMode();
eQxStatus Qx_ServiceLocation_GetSignal(uint8_t* first, uint8_t* second);
void Qx_ServiceLocation_ToDegrees(const tQxGpsFix* fix, float* latitude, float* longitude, float* altitude);
// "degrees minutes.mmmm" into buffer of length bytes.
void Qx_ServiceLocation_FormatCoordinate(uint8_t degrees, uint32_t minutes_q14, char* buffer, uint32_t length);

// Creates "qxlocQ", marks start-up stage 4 and drops its messages until stopped.
void Qx_ServiceLocation_RunQueueLoop();
void Qx_ServiceLocation_StopQueueLoop();
