// What the notification thread makes of the messages it receives, on an
// endpoint whose sent messages the test keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_sim_control_protocol.h"
#include "products/common/src/vimo_stubs/qx_sim_control_server.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_util/qx_field_reader.h"
#include "qx_private/qx_util/qx_json.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_settings.h"
#include "qx_private/qx_settings/qx_settings_system.h"

namespace {

// Everything the endpoint under test has sent since the last clear, oldest first. It is shared by
// the whole process, so SetUp and Request empty it, and a test that calls Dispatch after earlier
// traffic must empty it too before it counts messages.
std::vector<std::string> g_sent;

// Stands in for the transport: the endpoint calls it for each outgoing message. The text is taken
// by its length, not up to a terminator. The tests look at g_sent right after Receive or Dispatch
// returns, without waiting, so they depend on this being called on the same call path.
void Capture(tQxJsonRpcCtx* ep, const char* message, uint32_t length, void* user) {
    (void)ep;
    (void)user;
    g_sent.emplace_back(message, length);
}

// Gives each test a new endpoint wired to the protocol's real request, notification and result
// handlers; only the sending side is replaced, by Capture. Tests drive it in two ways: Request
// plays the client, and Qx_SimControlProtocol_Dispatch plays a message taken from the notification
// queue.
class SimControlProtocol : public testing::Test {
protected:
    void SetUp() override {
        Qx_SimControlProtocol_Init();
        g_sent.clear();
        // One size is passed to Qx_JsonRpc_Create for both buffers, so the two arrays must keep
        // the same length. Being static, they still exist after SetUp returns, while the test uses
        // ep_.
        static char values[65536];
        static char params[65536];
        tQxJsonRpcTemplate tmpl = {Qx_SimControlProtocol_HandleRequest,
                                   Qx_SimControlProtocol_HandleNotification,
                                   Qx_SimControlProtocol_HandleResult,
                                   nullptr,
                                   Capture,
                                   nullptr};
        ep_ = Qx_JsonRpc_Create(&tmpl, &kQxJsonFieldReader, values, params, sizeof(values));
        ASSERT_NE(ep_, nullptr);
    }
    void TearDown() override { Qx_JsonRpc_Destroy(ep_); }

    // Sends one request to the handler and gives the answer's error ("" for a result).
    std::string Request(const std::string& method, const std::string& params) {
        // Emptied first, so that the answer to this request is g_sent[0].
        g_sent.clear();
        // The params text is pasted in unquoted, so callers pass complete JSON, such as an object
        // in braces.
        std::string text = R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}";
        Qx_JsonRpc_Receive(ep_, text.c_str(), static_cast<uint32_t>(text.size()));
        // Exactly one answer is expected per request. With none, the text "no answer" is returned,
        // so silence can't pass for the empty string that means success.
        EXPECT_EQ(1u, g_sent.size()) << text;
        if (g_sent.empty()) {
            return "no answer";
        }
        char error[512] = {};
        // An answer without an error member counts as a result; what the result holds is not
        // looked at.
        if (Qx_Json_GetValue(g_sent[0].c_str(), "error", -1, error, sizeof(error)) != kqx_ok) {
            return "";
        }
        char message[256] = {};
        Qx_Json_GetValue(error, "message", -1, message, sizeof(message));
        return message;
    }

    tQxJsonRpcCtx* ep_ = nullptr;
};

// Subtype 0 asks the client to start a sensor and 1 to stop it; the other subtypes tried, 2 and 5,
// send nothing. Each case gets the same four-byte rate of 100, yet only the accelerometer and
// orientation starts pass it on as a frequency: the hrm and gps starts and all the stops go out
// with empty options.
TEST_F(SimControlProtocol, SensorMessagesAskTheClientToStartAndStopFeeding) {
    const int32_t k100Hz = 100;
    const uint8_t* rate = reinterpret_cast<const uint8_t*>(&k100Hz);
    struct {
        uint16_t type;
        uint16_t subtype;
        // The expected text lacks its last closing brace, which the comparison adds after the id
        // has been cut out of the real message.
        const char* sent;  // empty: nothing
    } const cases[] = {
        {kqx_msg_accelerometer, 0,
         R"({"jsonrpc":"2.0","method":"sensor.start","params":{"sensor":"accelerometer","options":{"frequency":100}})"},
        {kqx_msg_gyroscope, 1,
         R"({"jsonrpc":"2.0","method":"sensor.stop","params":{"sensor":"gyroscope","options":{}})"},
        {kqx_msg_orientation, 0,
         R"({"jsonrpc":"2.0","method":"sensor.start","params":{"sensor":"orientation","options":{"frequency":100}})"},
        {kqx_msg_hrm, 0, R"({"jsonrpc":"2.0","method":"sensor.start","params":{"sensor":"hrm","options":{}})"},
        {kqx_msg_altimeter, 1,
         R"({"jsonrpc":"2.0","method":"sensor.stop","params":{"sensor":"barometer","options":{}})"},
        {kqx_msg_gps, 0, R"({"jsonrpc":"2.0","method":"sensor.start","params":{"sensor":"gps","options":{}})"},
        {kqx_msg_offwrist, 1,
         R"({"jsonrpc":"2.0","method":"sensor.stop","params":{"sensor":"bodypresence","options":{}})"},
        {kqx_msg_hrm, 2, ""},
        {kqx_msg_accelerometer, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
        g_sent.clear();
        Qx_SimControlProtocol_Dispatch(ep_, c.type, c.subtype, rate, sizeof(k100Hz));
        if (c.sent[0] == '\0') {
            EXPECT_TRUE(g_sent.empty());
            continue;
        }
        ASSERT_EQ(1u, g_sent.size());
        // The request's id is the endpoint's own; the rest is fixed.
        std::string text = g_sent[0];
        // The id has to be the last member for this cut to work: it removes from the comma before
        // "id" up to, but not including, the next brace. A message ending in }},"id":7} becomes
        // one ending in }}}, which is the expected text plus one brace.
        size_t id = text.find(",\"id\":");
        ASSERT_NE(std::string::npos, id) << text;
        text.erase(id, text.find('}', id) - id);
        EXPECT_EQ(std::string(c.sent) + "}", text);
    }
}

// An application that is gone by the time its notice is handled is reported
// by nobody: the notice is dropped and, for a file, freed.
TEST_F(SimControlProtocol, NoticesForUnknownApplicationsAreDropped) {
    // The first word of a launcher record is the application's id; no application 42 exists in
    // this test.
    uint32_t started[4] = {42, 5, 0, 0};
    Qx_SimControlProtocol_Dispatch(ep_, kqx_msg_launcher, 101, reinterpret_cast<uint8_t*>(started), sizeof(started));
    uint8_t uuid[16] = {1, 2, 3};
    Qx_SimControlProtocol_Dispatch(ep_, kqx_msg_appmgr, 1, uuid, sizeof(uuid));
    // The message carries the pointer to the notice, not the notice itself, hence the address and
    // size of the pointer below. Dispatch takes ownership and frees it, so it must come from the
    // heap and the test must not free it again. calloc leaves every member except app_id zero.
    auto* notice = static_cast<tQxSimCtlAppFileNotice*>(calloc(1, sizeof(tQxSimCtlAppFileNotice)));
    notice->app_id = 42;
    Qx_SimControlProtocol_Dispatch(ep_, kqx_msg_appcomm, 0xFFFF, reinterpret_cast<uint8_t*>(&notice), sizeof(notice));
    EXPECT_TRUE(g_sent.empty());
}

// System applications' runs are never reported, whatever their state.
TEST_F(SimControlProtocol, SystemApplicationsAreNotReported) {
    for (uint32_t id : {112u, 126u}) {
        uint32_t record[4] = {id, 5, 0, 0};
        Qx_SimControlProtocol_Dispatch(ep_, kqx_msg_launcher, 101, reinterpret_cast<uint8_t*>(record), sizeof(record));
    }
    EXPECT_TRUE(g_sent.empty());
}

// Adds the settings store to the protocol fixture, so that a test can send usersettings.update and
// then read back what was really stored.
class SimControlSettings : public SimControlProtocol {
protected:
    void SetUp() override {
        ASSERT_EQ(kqx_ok, QxTestSettings_Init());
        SimControlProtocol::SetUp();
    }
    static uint32_t Setting(uint32_t id) {
        // Starts as all ones, so a read that stores nothing can't be mistaken for one of the small
        // values the tests expect.
        uint32_t value = 0xFFFFFFFFu;
        EXPECT_EQ(kqx_ok, QxSystemSettings_Get(id, &value, sizeof(value)));
        return value;
    }
};

// Every member is read before anything is written; a request that fails late
// leaves the settings as they were.
TEST_F(SimControlSettings, EverySettingIsWrittenOnlyWhenAllAreAccepted) {
    const char kSettings[] =
        R"({"units":{"distance":"metric","temperature":"C","speed":"metric","height":"metric"},"weight":"us",)"
        R"("bodyWeight":"stone","volume":"metric","airplaneModeEnabled":"true","vibrationEnabled":"false",)"
        R"("firstDayOfWeek":"1","clockDisplay":"24h","language":"EN-us","poolLength":"25"})";
    // Units are taken from the nested units object here, while the conflict request further down
    // gives them at the top level; both forms are read. Numbers and booleans may come as quoted
    // text.
    ASSERT_EQ("", Request("usersettings.update", kSettings));
    EXPECT_EQ(1u, Setting(kqx_system_setting_measurementType));
    EXPECT_EQ(2u, Setting(kqx_system_setting_weightUnits));  // stone replaces the earlier us
    EXPECT_EQ(1u, Setting(kqx_system_setting_volumeUnits));
    EXPECT_EQ(1u, Setting(kqx_system_setting_airplane_mode));
    EXPECT_EQ(0u, Setting(kqx_system_setting_vibe));
    EXPECT_EQ(1u, Setting(kqx_system_setting_firstDayOfWeek));
    EXPECT_EQ(1u, Setting(kqx_system_setting_clockType));
    // The request says EN-us: the letters are lowered, the dash is dropped, and the four that
    // remain fill the 32 bits.
    EXPECT_EQ(0x656E7573u, Setting(kqx_system_setting_locale));  // e, n, u, s from the top byte

    std::string late_failure = kSettings;
    // Only clockDisplay is spoilt, and units, weight and the other members before it are still
    // good, so the refusal comes after valid members in the text.
    late_failure.replace(late_failure.find("\"24h\""), 5, "\"25h\"");
    EXPECT_EQ("Setting clockDisplay value invalid", Request("usersettings.update", late_failure));
    EXPECT_EQ("Setting temperature conflicts with distance",
              Request("usersettings.update", R"({"distance":"us","temperature":"C"})"));
    // The refused request just above asked for us distance; the metric value 1 still being there
    // shows that it wrote nothing.
    EXPECT_EQ(1u, Setting(kqx_system_setting_measurementType));
    EXPECT_EQ(1u, Setting(kqx_system_setting_clockType));
}

// A frame's pixel is a little-endian ARGB word on the wire: blue first.
TEST(SimControlFrames, PixelsGoOutBlueGreenRedAlpha) {
    // Two pixels with different colours, so that a swap which works only on the first pixel, or
    // mixes bytes of both, is noticed. Red and blue change places; green and alpha stay.
    const uint8_t rgba[8] = {0x11, 0x22, 0x33, 0xFF, 0xA0, 0xB0, 0xC0, 0xFF};
    uint8_t wire[8] = {};
    Qx_SimControlServer_ToWireOrder(rgba, wire, sizeof(rgba));
    const uint8_t expected[8] = {0x33, 0x22, 0x11, 0xFF, 0xC0, 0xB0, 0xA0, 0xFF};
    EXPECT_EQ(0, memcmp(expected, wire, sizeof(wire)));
}

// The readers' fixed-point conversions, worked out by hand.
TEST(SimControlSensorUnits, LatitudeAndSpeed) {
    uint8_t south = 0;
    uint8_t degrees = 0;
    uint32_t minutes = 0;
    // The sign goes into the flag and the degrees are left positive: -33.8688 gives flag 1 and 33
    // degrees. The remaining 0.8688 x 60 = 52.128 minutes is scaled by 16384 and cut to 854065.
    Qx_SimControlProtocol_Degrees(-33.8688, &south, &degrees, &minutes);
    EXPECT_EQ(1, south);
    EXPECT_EQ(33, degrees);
    EXPECT_EQ(854065u, minutes);  // 52.128 minutes
    Qx_SimControlProtocol_Degrees(151.2093, &south, &degrees, &minutes);
    EXPECT_EQ(0, south);
    EXPECT_EQ(151, degrees);
    EXPECT_EQ(205750u, minutes);  // 12.558 minutes x 16384, cut
    // 1 m/s is 1.94 knots: 1 x 128 + 94 x 128 / 100.
    EXPECT_EQ(248, Qx_SimControlProtocol_FixedPoint(1 * 1.9438462257385254, 7));
    // The second argument is the number of fraction bits, and the sign is kept: -2.5 with 4 bits
    // is -2.5 x 16 = -40.
    EXPECT_EQ(-40, Qx_SimControlProtocol_FixedPoint(-2.5, 4));
}

// Puts the real sensor hub behind the protocol. The hub's start messages arrive in notify_queue_,
// where a test can take them out and pass them to Dispatch as the notification thread would;
// readings sent with sensor.update are read back from the hub with Read.
class SimControlSensors : public SimControlProtocol {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        SimControlProtocol::SetUp();
        Qx_ServiceSensorHub_Init();
        // The hub outlives a single test, so it is reset here before the new queues are attached.
        Qx_ServiceSensorHub_ResetForTest();
        app_queue_ = Qx_Vos_MsgQueueCreate("sensapp", 32, 16);
        notify_queue_ = Qx_Vos_MsgQueueCreate("simnotif", 32, 32);
        // Has to be set before StartSensor is called, or the start message would have no queue of
        // this test to go to.
        ASSERT_EQ(kqx_ok, Qx_ServiceSensorHub_SetNotifyQueue(notify_queue_));
    }
    // Registered and started: the client is asked to feed the sensor.
    void StartSensor(uint32_t sensor, uint16_t frequency) {
        tQxHandle handle = 0;
        ASSERT_EQ(kqx_ok, Qx_ServiceSensorHub_Register(sensor, app_queue_, QXAPPID_SYSTEM, frequency, &handle));
        ASSERT_EQ(kqx_ok, Qx_ServiceSensorHub_Start(sensor));
    }
    tQxSensorBatch Read(uint32_t sensor) {
        // Zeroed, so that a failed read shows a count of 0 and not leftover memory.
        tQxSensorBatch batch{};
        EXPECT_EQ(kqx_ok, Qx_ServiceSensorHub_ReadBatch(sensor, &batch));
        return batch;
    }
    tQxVosMsgQueueHandle app_queue_ = 0;
    tQxVosMsgQueueHandle notify_queue_ = 0;
};

// Follows a start all the way: the hub queues a message, the test takes it out, and Dispatch turns
// it into a request to the client. The 100 in that request comes from the registration, since the
// payload is passed on untouched.
TEST_F(SimControlSensors, StartedAccelerometerIsAskedForAtItsRate) {
    StartSensor(kqx_sensor_accelerometer, 100);
    QxTestMsg started = QxTest_Receive(notify_queue_);
    ASSERT_EQ(kqx_ok, started.status);
    g_sent.clear();
    Qx_SimControlProtocol_Dispatch(ep_, started.type, started.subtype, started.payload.data(),
                                   static_cast<uint32_t>(started.payload.size()));
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_NE(std::string::npos, g_sent[0].find(R"("sensor":"accelerometer","options":{"frequency":100})"))
        << g_sent[0];
}

TEST_F(SimControlSensors, MotionReadingsAreScaledToTheirSampleRange) {
    StartSensor(kqx_sensor_accelerometer, 100);
    // 39.2266 is full scale and maps to 32767, with the negative side mirrored at -32767. The
    // quoted "1" is accepted as a number.
    EXPECT_EQ(
        "", Request("sensor.update",
                    R"({"sensor":"accelerometer","readings":[{"timestamp":1234,"x":39.2266,"y":-39.2266,"z":"1"}]})"));
    tQxSensorBatch batch = Read(kqx_sensor_accelerometer);
    EXPECT_EQ(1234u, batch.samples[0].time);
    EXPECT_EQ(32767, batch.samples[0].axes[0]);
    EXPECT_EQ(-32767, batch.samples[0].axes[1]);
    EXPECT_EQ(835, batch.samples[0].axes[2]);  // 32767 / 39.2266, cut
    EXPECT_EQ(
        "|x|, |y|, and |z| must be <= 39.2266",
        Request("sensor.update", R"({"sensor":"accelerometer","readings":[{"timestamp":1,"x":39.3,"y":0,"z":0}]})"));

    StartSensor(kqx_sensor_gyroscope, 50);
    EXPECT_EQ("",
              Request("sensor.update", R"({"sensor":"gyroscope","readings":[{"timestamp":5,"x":1,"y":-1,"z":0}]})"));
    batch = Read(kqx_sensor_gyroscope);
    // One unit comes out as 938, so the 40 tried below would need at least 40 x 938 = 37520, more
    // than the 32767 a signed 16-bit axis can hold.
    EXPECT_EQ(938, batch.samples[0].axes[0]);
    EXPECT_EQ(-938, batch.samples[0].axes[1]);
    // Within 2000 but beyond what 16 bits hold: refused, not wrapped.
    EXPECT_EQ("|x|, |y|, and |z| must be <= 2000.0",
              Request("sensor.update", R"({"sensor":"gyroscope","readings":[{"timestamp":5,"x":40,"y":0,"z":0}]})"));

    StartSensor(kqx_sensor_orientation, 25);
    EXPECT_EQ("", Request("sensor.update",
                          R"({"sensor":"orientation","readings":[{"timestamp":7,"quaternion":[1,0,-0.5,0]}]})"));
    batch = Read(kqx_sensor_orientation);
    // Quaternion members carry 30 fraction bits: 1 becomes 2 to the power 30, and -0.5 becomes
    // minus 2 to the power 29.
    EXPECT_EQ(1073741824, batch.samples[0].quaternion[0]);
    EXPECT_EQ(-536870912, batch.samples[0].quaternion[2]);
    EXPECT_EQ(
        "quaternion field missing, too long, or too few members",
        Request("sensor.update", R"({"sensor":"orientation","readings":[{"timestamp":7,"quaternion":[1,0,0]}]})"));
}

TEST_F(SimControlSensors, FifteenthQueuedReadingIsRefused) {
    StartSensor(kqx_sensor_accelerometer, 100);
    std::string readings;
    for (int i = 0; i < 15; ++i) {
        // Builds one array of fifteen readings with timestamps 0 to 14, a comma before each but
        // the first.
        readings += std::string(i == 0 ? "" : ",") + R"({"timestamp":)" + std::to_string(i) + R"(,"x":0,"y":0,"z":0})";
    }
    EXPECT_EQ("Could not enqueue simulated accelerometer reading",
              Request("sensor.update", R"({"sensor":"accelerometer","readings":[)" + readings + "]}"));
    // The refusal takes nothing back: the fourteen readings queued before the failing one stay.
    // This differs from usersettings.update, which stores all or nothing.
    EXPECT_EQ(14u, Read(kqx_sensor_accelerometer).count);
}

// No sensor is started here, and a valid hrm reading is still answered with success. An empty
// readings array is also a success, whereas a missing one, or a value that is not an array, is an
// error.
TEST_F(SimControlSensors, ReadingsAreCheckedBeforeTheDeviceSeesThem) {
    const struct {
        const char* params;
        const char* error;
    } cases[] = {
        {R"({"sensor":"hrm","readings":[{"timestamp":1,"heartRate":255}]})", ""},
        {R"({"sensor":"hrm","readings":[{"timestamp":1,"heartRate":255.5}]})", "heartRate must be in [0, 256)"},
        {R"({"sensor":"hrm","readings":[{"timestamp":1,"heartRate":-1}]})", "heartRate must be in [0, 256)"},
        {R"({"sensor":"hrm","readings":[{"timestamp":1,"heartRate":"x"}]})", "heartRate field not a valid number"},
        {R"({"sensor":"bodypresence","readings":[{"timestamp":1,"present":"TRUE"}]})", "present must be true or false"},
        {R"({"sensor":"barometer","readings":[{"timestamp":1,"pressure":3000000000}]})",
         "pressure must be in (-2147483647, 2147483647)"},
        {R"({"sensor":"gps","readings":[{"timestamp":1,"latitude":1}]})",
         "longitude field missing, too long, or too few members"},
        {R"({"sensor":"hrm","readings":[]})", ""},
        // A value that is no array would be read again at every index.
        {R"({"sensor":"hrm","readings":{"timestamp":1,"heartRate":60}})", "Sensor readings field not an array"},
        {R"({"sensor":"hrm"})", "Sensor readings field missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(c.error, Request("sensor.update", c.params));
    }
}

// A reading is copied in 255 characters: one longer is an internal error, not
// the end of the readings answered as success.
// A reading longer than its copy is the client's bad member, named as such.
TEST_F(SimControlSensors, ReadingLongerThanItsCopyIsRefusedAsABadMember) {
    // Builds a reading of exactly the given number of characters by filling the pad member. The
    // fixed parts take 39 characters, so 255 means 216 fill characters; a length under 39 would
    // wrap the unsigned subtraction.
    const auto reading = [](size_t length) {
        const std::string head = R"({"timestamp":1,"heartRate":60,"pad":")";
        const std::string tail = R"("})";
        return head + std::string(length - head.size() - tail.size(), 'x') + tail;
    };
    // A valid reading follows the long one, so the first request succeeds only if reading goes on
    // past 255 characters, and the second must fail even though a good reading comes next.
    const std::string next = R"(,{"timestamp":2,"heartRate":61})";
    EXPECT_EQ("", Request("sensor.update", R"({"sensor":"hrm","readings":[)" + reading(255) + next + "]}"));
    EXPECT_EQ("Sensor readings element too long or malformed",
              Request("sensor.update", R"({"sensor":"hrm","readings":[)" + reading(256) + next + "]}"));
}

}  // namespace
