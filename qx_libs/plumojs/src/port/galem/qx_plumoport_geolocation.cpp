/*
 * Connects the runtime's geolocation to the device's location service and to a timeout timer, both
 * tied to the application's queue. Position reads go to an installed reader or, without one, to
 * the service after a permission check. The timer handle lives in the port context: Init creates
 * it, the timeout calls arm and disarm it, and Deinit deletes it, with 0 meaning that there is no
 * timer.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_geolocation.h"

#include <cstring>

#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_geolocation.cpp";
static constexpr int32_t kPermLocation = 3;

// Kept outside the port context, so Init and Deinit leave an installed reader in place.
static uint32_t (*s_reader)(tQxJsGeoPosition*) = nullptr;

static tQxPlumoportCtx* prv_ctx() {
    tQxPlumoportCtx* ctx = Qx_Plumoport_GetContext();
    Qx_Plumoport_Assert(ctx != nullptr, "Qx_Plumoport_GetContext()", kQxSource, __LINE__);
    return ctx;
}

void Qx_Plumoport_Geolocation_StartUpdates() {
    tQxPlumoportCtx* ctx = prv_ctx();
    Qx_ServiceLocation_SubscribePosition(kqx_location_position, 0, 0, ctx->app_queue, &ctx->geolocation_position);
}

void Qx_Plumoport_Geolocation_StopUpdates() {
    // Names the same queue and kind as the subscription above, so the two calls must change
    // together.
    Qx_ServiceLocation_Unsubscribe(prv_ctx()->app_queue, kqx_location_position);
}

static uint32_t prv_read_service(tQxJsGeoPosition* out) {
    // Checked on each service read and before the service is asked, so a refusal is told apart
    // from a position that is unavailable.
    if (!Qx_Plumoport_HasPermission(kPermLocation)) {
        return kqx_geo_read_permission;
    }
    tQxJsGeoPosition p = {};
    uint32_t seconds = 0;
    // Coordinates and accuracy are required. The values are gathered in a local, so out stays
    // untouched when one of them is missing.
    if (!Qx_ServiceLocation_GetDegrees(&seconds, &p.latitude, &p.longitude) ||
        !Qx_ServiceLocation_GetAccuracyValue(&p.accuracy)) {
        return kqx_geo_read_unavailable;
    }
    // Widened before multiplying, as milliseconds outgrow 32 bits: 1700000000 seconds become
    // 1700000000000.
    p.timestamp = static_cast<uint64_t>(seconds) * 1000u;
    // These three are optional: a missing one clears its flag and the read still succeeds.
    p.has_altitude = Qx_ServiceLocation_GetAltitudeValue(&p.altitude) ? 1 : 0;
    p.has_heading = Qx_ServiceLocation_GetHeadingValue(&p.heading) ? 1 : 0;
    p.has_speed = Qx_ServiceLocation_GetSpeedValue(&p.speed) ? 1 : 0;
    *out = p;
    return kqx_geo_read_ok;
}

uint32_t Qx_Plumoport_Geolocation_GetPosition(tQxJsGeoPosition* position) {
    Qx_Plumoport_Assert(position != nullptr, "position", kQxSource, __LINE__);
    // A reader replaces the whole service read, so it has to return the kqx_geo_read codes itself.
    return s_reader != nullptr ? s_reader(position) : prv_read_service(position);
}

// Passing null goes back to the service.
void Qx_Plumoport_Geolocation_SetPositionReader(uint32_t (*reader)(tQxJsGeoPosition*)) { s_reader = reader; }

void Qx_Plumoport_Geolocation_Init() {
    tQxPlumoportCtx* ctx = prv_ctx();
    tQxVosTimerHandle handle = 0;
    if (Qx_Vos_TimerCreate(&handle, ctx->app_queue, kqx_msg_js_geolocation_timeout) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Geolocation timer create failed");
        // A failed creation is not fatal: with a zero handle the timeout calls do nothing, while
        // positions can still be read.
        handle = 0;
    }
    ctx->geolocation_timeout_handle = handle;
}

void Qx_Plumoport_Geolocation_Deinit() {
    tQxPlumoportCtx* ctx = prv_ctx();
    if (ctx->geolocation_timeout_handle != 0) {
        Qx_Plumoport_Assert(Qx_Vos_TimerDelete(ctx->geolocation_timeout_handle) == kqx_ok,
                            "Qx_Vos_TimerDelete(ctx->geolocation_timeout_handle) == kqx_ok", kQxSource, __LINE__);
        // Cleared so that a second Deinit or a later timeout call does not use the deleted timer.
        ctx->geolocation_timeout_handle = 0;
    }
}

void Qx_Plumoport_Geolocation_StartTimeout(uint32_t ms) {
    tQxPlumoportCtx* ctx = prv_ctx();
    if (ctx->geolocation_timeout_handle != 0) {
        Qx_Plumoport_Assert(Qx_Vos_TimerEnableRelNow(ctx->geolocation_timeout_handle, ms) == kqx_ok,
                            "Qx_Vos_TimerEnableRelNow(ctx->geolocation_timeout_handle, timeout_ms) == kqx_ok",
                            kQxSource, __LINE__);
    }
}

void Qx_Plumoport_Geolocation_StopTimeout() {
    tQxPlumoportCtx* ctx = prv_ctx();
    if (ctx->geolocation_timeout_handle != 0) {
        // Only disarms the timer; the handle stays valid for the next StartTimeout.
        Qx_Plumoport_Assert(Qx_Vos_TimerDisable(ctx->geolocation_timeout_handle) == kqx_ok,
                            "Qx_Vos_TimerDisable(ctx->geolocation_timeout_handle) == kqx_ok", kQxSource, __LINE__);
    }
}
