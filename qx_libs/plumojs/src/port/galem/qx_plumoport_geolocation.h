#pragma once
// The geolocation port: the position subscription of the application's queue
// with the location service, the current fix as the geolocation module hands it
// to scripts, and the one timer of the module's request deadlines.
#include <cstdint>

// A position; the optional values each with a presence flag.
struct tQxJsGeoPosition {
    double accuracy;
    double latitude;   // degrees
    double longitude;  // degrees
    uint8_t has_altitude;
    double altitude;
    uint8_t has_altitude_accuracy;  // never present
    double altitude_accuracy;
    uint8_t has_heading;
    double heading;
    uint8_t has_speed;
    double speed;        // m/s
    uint64_t timestamp;  // ms since the epoch: the fix's whole seconds
};

enum eQxPlumoportGeoRead : uint32_t {
    kqx_geo_read_ok = 0,
    kqx_geo_read_permission = 1,   // no "access_location"
    kqx_geo_read_unavailable = 2,  // no coordinates or no accuracy
};

// Subscribes the application's queue to position updates (kqx_msg_location
// subtype 2), and ends that subscription.
void Qx_Plumoport_Geolocation_StartUpdates();
void Qx_Plumoport_Geolocation_StopUpdates();
// eQxPlumoportGeoRead; the position only with kqx_geo_read_ok.
uint32_t Qx_Plumoport_Geolocation_GetPosition(tQxJsGeoPosition* position);
// Test hook: where GetPosition reads (null: the location service).
void Qx_Plumoport_Geolocation_SetPositionReader(uint32_t (*reader)(tQxJsGeoPosition* position));

// The request timer on the application's queue (kqx_msg_timer subtype
// kqx_msg_js_geolocation_timeout); without it the timer operations do nothing.
void Qx_Plumoport_Geolocation_Init();
void Qx_Plumoport_Geolocation_Deinit();
// Once, ms from now.
void Qx_Plumoport_Geolocation_StartTimeout(uint32_t ms);
void Qx_Plumoport_Geolocation_StopTimeout();
