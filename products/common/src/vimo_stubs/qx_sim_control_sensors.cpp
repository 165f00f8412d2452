// The sensor readers of "sensor.update": each checks one reading, converts it
// to the watch's fixed-point units and hands it to the simulated device.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_service_alt_sim.h"
#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_util/qx_json.h"

// Looks up a sensor by name and returns the function that takes its JSON reading into the
// simulated device. A reader parses its fields, then checks ranges, then converts and injects, so
// a reading that fails a check never reaches the device. A false result means an error has already
// been sent under the request's id, so the caller must not answer again; on true the reader has
// sent nothing. Readers keep no state between calls and share only constants and the small
// helpers.
static constexpr double QX_SIMCTL_ACCEL_FULL_SCALE = 39.2266;  // 4 g in m/s^2
static constexpr double QX_SIMCTL_GYRO_LIMIT = 2000.0;
static constexpr double QX_SIMCTL_KNOTS_PER_MPS = 1.9438462257385254;
static constexpr double QX_SIMCTL_PI = 3.14159265358979323846;
static constexpr uint32_t QX_SIMCTL_ACCELEROMETER = 0;
static constexpr uint32_t QX_SIMCTL_GYROSCOPE = 1;
static constexpr uint32_t QX_SIMCTL_ORIENTATION = 2;

// The constant false lets a reader send its error and stop in one return statement, which keeps it
// to one error per reading.
static bool prv_fail(tQxJsonRpcCtx* ep, const char* id, int32_t code, const char* message) {
    Qx_JsonRpc_SendError(ep, id, code, message, nullptr);
    return false;
}

// Reads the named numbers in order; false after the first one has been answered.
static bool prv_numbers(tQxJsonRpcCtx* ep, const char* id, const char* reading, const char* const* names,
                        double* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Index -1 goes with a plain number field; the quaternion reader passes 0 to 3 instead to
        // pick an array element.
        if (!Qx_SimControlProtocol_ParseNumberFields(ep, id, reading, names[i], -1, &values[i])) {
            return false;
        }
    }
    return true;
}

// value x 100 rounded, then scaled by 2^k without losing the hundredths.
int32_t Qx_SimControlProtocol_FixedPoint(double value, uint32_t k) {
    // Rounding to hundredths comes first, then whole part and remainder are scaled separately.
    // With 12.34 and k = 4, v is 1234, giving 12 * 16 + 34 * 16 / 100 = 192 + 5 = 197. Division
    // and remainder both truncate toward zero, so -12.34 gives -197.
    int32_t v = static_cast<int32_t>(std::round(value * 100));
    return (v / 100) * (1 << k) + ((v % 100) * (1 << k)) / 100;
}

// Degrees as hemisphere flag, whole degrees and minutes x 16384.
void Qx_SimControlProtocol_Degrees(double value, uint8_t* negative, uint8_t* degrees, uint32_t* minutes_q14) {
    // Works in units of 1e-7 degree; 180 degrees becomes 1800000000, which still fits int32_t. The
    // factor 983040 is 60 * 16384. For -33.5 the flag is 1, the degrees 33, and the remainder
    // 5000000 gives 491520, which is 30 minutes * 16384. The product needs 64 bits because a
    // remainder near 9999999 would overflow 32.
    int32_t v = static_cast<int32_t>(std::round(value * 10000000));
    *negative = v < 0 ? 1 : 0;
    *degrees = static_cast<uint8_t>(std::abs(v / 10000000));
    *minutes_q14 = static_cast<uint32_t>(static_cast<uint64_t>(std::abs(v % 10000000)) * 983040ull / 10000000ull);
}

static bool prv_gps(tQxJsonRpcCtx* ep, const char* id, const char* reading) {
    // The order here fixes the indexes into v below, so a name added or moved means renumbering
    // those uses.
    static const char* const kNames[] = {"timestamp", "latitude", "longitude", "altitude",
                                         "accuracy",  "heading",  "speed"};
    double v[7];
    if (!prv_numbers(ep, id, reading, kNames, v, 7)) {
        return false;
    }
    tQxGpsFix fix;
    memset(&fix, 0, sizeof(fix));
    // The division comes before the cast, so the fraction is dropped: 1500 gives 1.
    fix.timestamp = static_cast<uint32_t>(v[0] / 1000);
    fix.status = 1;
    Qx_SimControlProtocol_Degrees(v[1], &fix.lat_south, &fix.lat_degrees, &fix.lat_minutes_q14);
    Qx_SimControlProtocol_Degrees(v[2], &fix.lon_west, &fix.lon_degrees, &fix.lon_minutes_q14);
    fix.altitude_q4 = Qx_SimControlProtocol_FixedPoint(v[3], 4);
    fix.accuracy_q7 = Qx_SimControlProtocol_FixedPoint(v[4], 7);
    fix.heading_q7 = Qx_SimControlProtocol_FixedPoint(v[5], 7);
    // Converted to knots before the fixed-point rounding: 10 m/s is 19.438 knots, rounded to 19.44
    // and stored as 19 * 128 + 56 = 2488.
    fix.speed_q7 = Qx_SimControlProtocol_FixedPoint(v[6] * QX_SIMCTL_KNOTS_PER_MPS, 7);
    Qx_ServiceLocation_InjectFix(&fix);
    return true;
}

static bool prv_hrm(tQxJsonRpcCtx* ep, const char* id, const char* reading) {
    static const char* const kNames[] = {"timestamp", "heartRate"};
    double v[2];
    if (!prv_numbers(ep, id, reading, kNames, v, 2)) {
        return false;
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // bounds keep the cast to uint8_t defined; a fraction is dropped, so 72.9 is stored as 72.
    if (!(v[1] >= 0 && v[1] <= 255)) {
        return prv_fail(ep, id, QX_JSONRPC_INVALID_PARAMS, "heartRate must be in [0, 256)");
    }
    if (Qx_HeartRateSim_SetValue(static_cast<uint8_t>(v[1])) != kqx_ok) {
        return prv_fail(ep, id, QX_JSONRPC_INTERNAL_ERROR, "Could not update simulated HRM");
    }
    // Reached only once the new rate has been accepted.
    Qxsys_ActivitySim_UpdateAzm();
    return true;
}

static tQxSensorBatch prv_batch(double timestamp) {
    tQxSensorBatch batch;
    memset(&batch, 0, sizeof(batch));
    // Going through int64_t keeps the low 32 bits of a timestamp too large for uint32_t, such as
    // milliseconds since 1970; 4294967297 becomes 1. A direct cast from double would be undefined
    // there.
    batch.timestamp = static_cast<uint32_t>(static_cast<int64_t>(timestamp));
    batch.count = 1;
    batch.samples[0].time = batch.timestamp;
    return batch;
}

static bool prv_orientation(tQxJsonRpcCtx* ep, const char* id, const char* reading) {
    double timestamp = 0;
    double q[4];
    if (!Qx_SimControlProtocol_ParseNumberFields(ep, id, reading, "timestamp", -1, &timestamp)) {
        return false;
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (!Qx_SimControlProtocol_ParseNumberFields(ep, id, reading, "quaternion", i, &q[i])) {
            return false;
        }
    }
    for (double c : q) {
        // The strict bound protects the scaling by 2^30 below: 1.0 becomes 1073741824, while 2.0
        // would be 2^31, one past the largest int32_t. NaN is refused as well.
        if (!(std::fabs(c) < 2.0)) {
            return prv_fail(ep, id, QX_JSONRPC_INVALID_PARAMS, "quaternion components must have magnitude < 2.0");
        }
    }
    tQxSensorBatch batch = prv_batch(timestamp);
    for (int i = 0; i < 4; ++i) {
        batch.samples[0].quaternion[i] = static_cast<int32_t>(q[i] * 1073741824.0);
    }
    if (Qx_ServiceSensorHub_InjectSample(QX_SIMCTL_ORIENTATION, &batch) != kqx_ok) {
        return prv_fail(ep, id, QX_JSONRPC_INTERNAL_ERROR, "Could not enqueue simulated orientation reading");
    }
    return true;
}

// Accelerometer and gyroscope: three axes, a limit, a scale to 16 bits.
static bool prv_axes(tQxJsonRpcCtx* ep, const char* id, const char* reading, double limit, double scale,
                     const char* range_message, uint32_t sensor, const char* refused_message) {
    static const char* const kNames[] = {"timestamp", "x", "y", "z"};
    double v[4];
    if (!prv_numbers(ep, id, reading, kNames, v, 4)) {
        return false;
    }
    for (int i = 1; i < 4; ++i) {
        // The limit itself is allowed, and NaN fails the comparison. This tests the value in the
        // client's units; the loop below tests it again after scaling.
        if (!(std::fabs(v[i]) <= limit)) {
            return prv_fail(ep, id, QX_JSONRPC_INVALID_PARAMS, range_message);
        }
    }
    tQxSensorBatch batch = prv_batch(v[0]);
    for (int i = 0; i < 3; ++i) {
        // Axes start at v[1] because v[0] holds the timestamp. Truncating before the range test
        // lets a full-scale value that lands a hair above 32767 through rounding still count as
        // 32767.
        double raw = std::trunc(v[i + 1] * scale);
        // Beyond the sample's range a value is refused rather than wrapped.
        if (raw > 32767 || raw < -32768) {
            return prv_fail(ep, id, QX_JSONRPC_INVALID_PARAMS, range_message);
        }
        batch.samples[0].axes[i] = static_cast<int16_t>(raw);
    }
    if (Qx_ServiceSensorHub_InjectSample(sensor, &batch) != kqx_ok) {
        return prv_fail(ep, id, QX_JSONRPC_INTERNAL_ERROR, refused_message);
    }
    return true;
}

static bool prv_gyroscope(tQxJsonRpcCtx* ep, const char* id, const char* reading) {
    // The scale takes radians per second and maps 2000 degrees per second, about 34.9 rad/s, to
    // 32767; 1 rad/s gives 938. The 16-bit test in prv_axes is therefore the tighter one for this
    // sensor.
    return prv_axes(ep, id, reading, QX_SIMCTL_GYRO_LIMIT, 32767.0 * 180.0 / QX_SIMCTL_PI / 2000.0,
                    "|x|, |y|, and |z| must be <= 2000.0", QX_SIMCTL_GYROSCOPE,
                    "Could not enqueue simulated gyroscope reading");
}

static bool prv_accelerometer(tQxJsonRpcCtx* ep, const char* id, const char* reading) {
    // Limit and full scale are the same number, so 39.2266 maps to 32767 and 1 g, 9.80665, to
    // 8191.
    return prv_axes(ep, id, reading, QX_SIMCTL_ACCEL_FULL_SCALE, 32767.0 / QX_SIMCTL_ACCEL_FULL_SCALE,
                    "|x|, |y|, and |z| must be <= 39.2266", QX_SIMCTL_ACCELEROMETER,
                    "Could not enqueue simulated accelerometer reading");
}

static bool prv_barometer(tQxJsonRpcCtx* ep, const char* id, const char* reading) {
    static const char* const kNames[] = {"timestamp", "pressure"};
    double v[2];
    if (!prv_numbers(ep, id, reading, kNames, v, 2)) {
        return false;
    }
    // These are the int32_t limits, both included, so the pressure cast below stays defined; its
    // fraction is dropped.
    if (!(v[1] >= -2147483648.0 && v[1] <= 2147483647.0)) {
        return prv_fail(ep, id, QX_JSONRPC_INVALID_PARAMS, "pressure must be in (-2147483647, 2147483647)");
    }
    tQxAltimeterReading value = {static_cast<uint32_t>(static_cast<int32_t>(v[0])), static_cast<int32_t>(v[1]), 0};
    if (Qx_ServiceAlt_InjectReading(&value) != kqx_ok) {
        return prv_fail(ep, id, QX_JSONRPC_INTERNAL_ERROR, "Could not update simulated barometer");
    }
    return true;
}

static bool prv_bodypresence(tQxJsonRpcCtx* ep, const char* id, const char* reading) {
    double timestamp = 0;
    if (!Qx_SimControlProtocol_ParseNumberFields(ep, id, reading, "timestamp", -1, &timestamp)) {
        return false;
    }
    // Six bytes hold the longer accepted word, "false", and its terminator.
    char present[6] = {};
    if (Qx_Json_GetValue(reading, "present", -1, present, sizeof(present)) != kqx_ok) {
        return prv_fail(ep, id, QX_JSONRPC_INVALID_PARAMS, "present field missing or too long");
    }
    // The match is exact and case-sensitive, so 1 or True is refused rather than read as false.
    if (strcmp(present, "true") != 0 && strcmp(present, "false") != 0) {
        return prv_fail(ep, id, QX_JSONRPC_INVALID_PARAMS, "present must be true or false");
    }
    if (Qx_ServiceOffWrist_SetPresent(strcmp(present, "true") == 0 ? 1 : 0) != kqx_ok) {
        return prv_fail(ep, id, QX_JSONRPC_INTERNAL_ERROR, "Could not update simulated body presence");
    }
    return true;
}

// The name must not be null, since it goes straight to strcmp. An unknown name gives nullptr
// without any error being sent, so the caller must test the result before calling it.
tQxSimCtlSensorReader Qx_SimControlProtocol_FindSensorReader(const char* sensor) {
    static const struct {
        const char* name;
        tQxSimCtlSensorReader reader;
    } kReaders[] = {
        {"hrm", prv_hrm},
        {"gps", prv_gps},
        {"orientation", prv_orientation},
        {"gyroscope", prv_gyroscope},
        {"accelerometer", prv_accelerometer},
        {"barometer", prv_barometer},
        {"bodypresence", prv_bodypresence},
    };
    for (const auto& r : kReaders) {
        if (strcmp(sensor, r.name) == 0) {
            return r.reader;
        }
    }
    return nullptr;
}
