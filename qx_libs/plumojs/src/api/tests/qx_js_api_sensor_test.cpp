// The sensor modules on a full JavaScript context and the simulated devices:
// the Sensor base (batching, options, start and stop, the registry's order and
// its weak references), the motion modules through the sensor hub, heart rate,
// barometer, body presence, and PPG and electrode through the platform seam.
// Messages reach the runtime as the host hands them over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_service_alt_sim.h"
#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensor.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// System permission ids.
constexpr int kActivity = 2;
constexpr int kHeartRate = 3;
constexpr int kRawPpg = 9;
constexpr int kEcg = 15;

// File-scope because the hooks are plain functions without a context argument. SetUp clears it,
// and Start clears it again after creating the context, so HasLine sees what the script caused.
std::vector<std::string> g_lines;   // console lines
// Cleared in SetUp, not in Start; a test that wants the traces of one start clears them itself.
std::vector<std::string> g_traces;  // "kind:text"

void prv_line(uint32_t, const char* line) { g_lines.push_back(line); }
// Joins kind and text so that one comparison covers both, as in "2:Access is permitted...". The
// remaining arguments are ignored.
eQxStatus prv_trace(uint32_t kind, const char* text, uint64_t, char* const*, const uint32_t*, const uint32_t*) {
    g_traces.push_back(std::to_string(kind) + ":" + text);
    return kqx_ok;
}
int32_t prv_bridge_state() { return 4; }
// Filled by position, so the entries must keep the order of the struct's members. Apart from the
// bridge state and the trace hook, the entries are null.
const tQxPlumoportHostHooks kHooks = {nullptr, nullptr, nullptr, prv_bridge_state, nullptr, nullptr, prv_trace};

// Matches a part of a line, so a test can name the message without any prefix the console puts
// before it.
bool HasLine(const std::string& text) {
    for (const std::string& l : g_lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

// ---- the platform seam: counts, and other answers where a test sets them ----

struct tCounts {
    // These count calls that pass through the seam, whether or not they succeed, since the
    // wrappers increment before they forward. A restart of a running sensor therefore adds one to
    // motion_start.
    int motion_start = 0;
    int hr_register = 0;
    int hr_unregister = 0;
    int ecg_register = 0;
};
tCounts g_counts;
// The table installed by SetUp. Tests change entries in it after installing it and expect the
// change to work, so it must stay at one address for as long as it is installed.
tQxPlumoportSensorPlatform g_platform;
// One answer for whichever sensor is asked about. Set it before the script requires the module,
// because the module's contents depend on it.
bool g_present = true;
int32_t g_motion_register_answer = 0;  // 0: the real hub
eQxStatus g_set_ecg_sensitivity = kqx_ok;
// A positive value acts as the handle and a negative one as an error: -6 makes the start fail with
// error 6.
int32_t g_ecg_register_answer = 5;
// Samples waiting to be read. prv_ecg_read takes one from the front per call, so a test's list is
// used up by reading it.
std::vector<tQxPlumoportEcgPlatformSample> g_ecg_samples;
// Any value but kqx_ok is returned ahead of the samples, which then stay in the list.
eQxStatus g_ecg_read_status = kqx_ok;
std::vector<uint8_t> g_ppg_data;  // header and records the seam reads out

// Forwards to the default platform's function and not through g_platform, whose entry is this very
// function and would recurse without end.
int32_t prv_motion_register(uint32_t sensor, tQxVosMsgQueueHandle queue) {
    if (g_motion_register_answer != 0) return g_motion_register_answer;
    return Qx_Plumoport_Sensor_DefaultPlatform()->motion_register(sensor, queue);
}
eQxStatus prv_motion_start(uint32_t sensor, int32_t handle) {
    ++g_counts.motion_start;
    return Qx_Plumoport_Sensor_DefaultPlatform()->motion_start(sensor, handle);
}
bool prv_present(uint32_t) { return g_present; }
// Counting at this level shows how many registrations the port makes, however many script sensors
// or exercise sessions share one.
eQxStatus prv_hr_register(tQxVosMsgQueueHandle queue, int32_t* handle) {
    ++g_counts.hr_register;
    return Qx_Plumoport_Sensor_DefaultPlatform()->heart_rate_register(queue, handle);
}
eQxStatus prv_hr_unregister(int32_t handle) {
    ++g_counts.hr_unregister;
    return Qx_Plumoport_Sensor_DefaultPlatform()->heart_rate_unregister(handle);
}
// Must agree with SetPpg, which lays out three records behind its header.
uint32_t prv_ppg_count() { return 3; }
// Hands out a fixed handle and ignores the queue, so no PPG message arrives by itself; tests send
// one or call the read function directly.
int32_t prv_ppg_register(tQxVosMsgQueueHandle) { return 4; }
eQxStatus prv_ok_handle(int32_t) { return kqx_ok; }
eQxStatus prv_ok() { return kqx_ok; }
// Copies the smaller of what the caller's channel count has room for and what the test prepared.
// With no data prepared nothing is written and the buffer keeps its contents.
eQxStatus prv_ppg_read(int32_t, uint32_t channels, void* buffer) {
    size_t room = sizeof(tQxPlumoportPpgHeader) + channels * sizeof(tQxPlumoportPpgRecord);
    memcpy(buffer, g_ppg_data.data(), std::min(room, g_ppg_data.size()));
    return kqx_ok;
}
eQxStatus prv_set_ecg_sensitivity() { return g_set_ecg_sensitivity; }
// Counts the attempt even when the answer is an error, so a count of zero proves that the port did
// not get this far.
int32_t prv_ecg_register(tQxVosMsgQueueHandle, uint32_t) {
    ++g_counts.ecg_register;
    return g_ecg_register_answer;
}
eQxStatus prv_ecg_config(int32_t, uint32_t, uint32_t) { return kqx_ok; }
eQxStatus prv_ecg_start(int32_t, uint32_t) { return kqx_ok; }
// Delivers one sample per call and then a count of 0, which is how the reader learns that the data
// is exhausted. In that last case the output sample is left untouched.
eQxStatus prv_ecg_read(int32_t, uint32_t, uint32_t, uint32_t* count, tQxPlumoportEcgPlatformSample* out) {
    if (g_ecg_read_status != kqx_ok) return g_ecg_read_status;
    *count = g_ecg_samples.empty() ? 0 : 1;
    if (!g_ecg_samples.empty()) {
        *out = g_ecg_samples.front();
        g_ecg_samples.erase(g_ecg_samples.begin());
    }
    return kqx_ok;
}

// PPG data: n samples, each channel's values tx = 100 c + i, rx = 200 c + i,
// ambient = 300 c + i; flags per (channel, sample).
void SetPpg(uint16_t sample_count, uint32_t first_time,
            std::initializer_list<std::pair<uint32_t, uint32_t>> flagged = {}, uint32_t extra_type = 3) {
    (void)extra_type;
    // Rebuilding the whole buffer also clears the flags of an earlier call, so a second SetPpg
    // without flags describes clean records.
    g_ppg_data.assign(sizeof(tQxPlumoportPpgHeader) + 3 * sizeof(tQxPlumoportPpgRecord), 0);
    // The header's sample count is what the caller claims; the records below are filled in full
    // whatever it says. That lets a test announce 26 samples.
    tQxPlumoportPpgHeader h = {3, sample_count, 0, first_time, 0};
    memcpy(g_ppg_data.data(), &h, sizeof(h));
    for (uint32_t c = 0; c < 3; ++c) {
        tQxPlumoportPpgRecord r = {};
        // The formulas make a value tell its origin: channel 1, sample 2 has tx 102, rx 202 and
        // ambient 302, so a mixed-up channel, array or index shows in the result.
        for (uint32_t i = 0; i < kQxPlumoportPpgRecordSamples; ++i) {
            r.tx[i] = static_cast<float>(100 * c + i);
            r.rx[i] = static_cast<float>(200 * c + i);
            r.ambient[i] = static_cast<float>(300 * c + i);
        }
        // The type selects the script-side channel: 0 is read as green, 1 as red and 2 as ir.
        r.type = c;
        // The records go in and out by memcpy because the buffer is plain bytes, with no promise
        // that a record's place in it is aligned for the struct.
        memcpy(g_ppg_data.data() + sizeof(h) + c * sizeof(r), &r, sizeof(r));
    }
    // One flag byte per record covers its whole record: tests flag a record.
    for (auto f : flagged) {
        // Copied out, changed and copied back, so the flags change while the samples stay. The
        // pair holds the record index first, which must be below 3, and the flag value second.
        tQxPlumoportPpgRecord r;
        uint8_t* at = g_ppg_data.data() + sizeof(h) + f.first * sizeof(r);
        memcpy(&r, at, sizeof(r));
        r.flags = static_cast<uint8_t>(f.second);
        memcpy(at, &r, sizeof(r));
    }
}

// Combines the real engine, runtime and simulated services with a platform table that counts calls
// or gives set answers. Service events wait in queue_ until Pump hands them over, so a test
// decides when a reading reaches the script. The usual order is Grant, Start, Eval to create
// sensors, then an injection and Pump.
class Sensors : public ::testing::Test {
protected:
    // The file-scope counters and answers outlive a test, so they are put back here. The
    // application manager must be up before Grant can use it at the end.
    void SetUp() override {
        QxTestJsEnv_Init();
        Qx_ServiceSensorHub_Init();
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
        // The same process id that Grant gives permissions to; with another one here the grants
        // would belong to a different process.
        Qx_Vos_SetDefaultProcessId(5);
        queue_ = Qx_Vos_MsgQueueCreate("appqsens", 15, 32);
        ASSERT_GT(queue_, 0);
        g_lines.clear();
        g_traces.clear();
        g_counts = {};
        g_present = true;
        g_motion_register_answer = 0;
        g_set_ecg_sensitivity = kqx_ok;
        g_ecg_register_answer = 5;
        g_ecg_samples.clear();
        g_ecg_read_status = kqx_ok;
        // A test that ends on "no reading" would leave the next one's first
        // reading unsent.
        Qx_HeartRateSim_SetValue(QX_HEART_RATE_INITIAL_BPM);
        // Starting from a copy of the default table keeps the real behaviour for the entries not
        // replaced below.
        g_platform = *Qx_Plumoport_Sensor_DefaultPlatform();
        g_platform.motion_register = prv_motion_register;
        g_platform.motion_start = prv_motion_start;
        g_platform.is_present = prv_present;
        g_platform.heart_rate_register = prv_hr_register;
        g_platform.heart_rate_unregister = prv_hr_unregister;
        Qx_Plumoport_Sensor_SetPlatform(&g_platform);
        Qx_Plumoport_SetHostHooks(&kHooks);
        Qx_Plumoport_Console_SetLineObserver(prv_line);
        // The electrode tests read this setting to see whether a start changed it, so it has to
        // begin at 0.
        uint32_t off = 0;
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_airplane_mode, &off, 4));
        // The application manager keeps what an earlier test granted.
        Grant({});
    }
    // Stop comes first because ending the context stops its sensors through the platform table and
    // hooks. Those, and the queue that Stop drains, may go only afterwards.
    void TearDown() override {
        Stop();
        Qx_Plumoport_Console_SetLineObserver(nullptr);
        Qx_Plumoport_SetHostHooks(nullptr);
        Qx_Plumoport_Sensor_SetPlatform(nullptr);
        Qx_Vos_MsgQueueDelete(queue_);
        Qxsys_Appmgr_Deinit();
    }
    // The platform the PPG and ECG tests play: three channels with data, and an
    // electrode that starts.
    void UseBiosensorSeam() {
        // Edits the installed table in place, so no second SetPlatform call is needed. Call it
        // before the script starts a sensor, or that start goes to the default functions.
        g_platform.ppg_channel_count = prv_ppg_count;
        g_platform.ppg_register = prv_ppg_register;
        g_platform.ppg_start = prv_ok_handle;
        g_platform.ppg_stop = prv_ok;
        g_platform.ppg_unregister = prv_ok_handle;
        g_platform.ppg_read = prv_ppg_read;
        g_platform.button_set_ecg_sensitivity = prv_set_ecg_sensitivity;
        g_platform.button_update_sensitivity = prv_ok;
        g_platform.ecg_register = prv_ecg_register;
        g_platform.ecg_set_config = prv_ecg_config;
        g_platform.ecg_start = prv_ecg_start;
        g_platform.ecg_stop = prv_ok;
        g_platform.ecg_unregister = prv_ok_handle;
        g_platform.ecg_read = prv_ecg_read;
    }
    // Replaces the whole permission set rather than adding to it, so an empty list withdraws what
    // was granted before.
    void Grant(std::initializer_list<int> ids) {
        tQxPermissionRequest granted = {};
        // An id is a bit position: 9 sets bit 1 of byte 1, and 15 sets bit 7 of the same byte, so
        // kRawPpg and kEcg together give 0x82 there.
        for (int id : ids) granted.bits[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetRequestedPermissions(5, &granted));
    }
    // As the assertion returns from this function alone, running_ is set after it, and a failed
    // creation leaves nothing for Stop to destroy.
    void Start(tQxJsApiVersion version = {8, 2, 0, ""}) {
        tQxJContextOptions options = {};
        options.api_version = version;
        // The queue that Pump empties; runtime and fixture must share it for messages to come
        // through.
        options.app_queue = queue_;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
        // Drops what was logged while the context was created, so that HasLine answers for the
        // script under test.
        g_lines.clear();
    }
    // Can be called twice, as happens when a test stops its last context and TearDown follows.
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
        // Throws away messages that still wait, so that an event of this context cannot reach the
        // next one, which uses the same queue.
        Pump(false);
    }
    // Gives the result as text, with "throw " before the text of a thrown value. Both paths
    // release the handles they obtained, so evaluating a snippet keeps none of its objects alive;
    // the tests on collected sensors depend on that.
    std::string Eval(const std::string& source) {
        tQxJsValue r = Qx_JsEngine_Eval(source.c_str(), static_cast<uint32_t>(source.size()), "t.js");
        // Zero-filled and offered one byte short, so the text stays terminated when it fills the
        // buffer. Results have to fit in 1023 characters.
        char text[1024] = {};
        if (Qx_JsEngine_IsError(r)) {
            tQxJsValue thrown = Qx_JsEngine_ErrorValue(r);
            plumo_value_to_cstring(thrown, text, sizeof(text) - 1);
            Qx_JsEngine_Release(thrown);
            Qx_JsEngine_Release(r);
            return std::string("throw ") + text;
        }
        // The string is a value of its own and is released separately from the result it was made
        // from.
        tQxJsValue s = Qx_JsEngine_ToString(r);
        plumo_value_to_cstring(s, text, sizeof(text) - 1);
        Qx_JsEngine_Release(s);
        Qx_JsEngine_Release(r);
        return text;
    }
    // Hands every waiting message to the runtime the way the host does.
    void Pump(bool deliver = true) {
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        uint8_t payload[QX_VOS_MSG_MAX_SIZE];
        // A wait of 0 makes the loop end as soon as the queue is empty. Messages that a handler
        // adds while it runs are handled in the same call.
        while (Qx_Vos_MsgQueueReceive(queue_, 0, &type, &subtype, &time, payload, sizeof(payload), &length) == kqx_ok) {
            // The message has already left the queue at this point, so skipping it discards it.
            if (!deliver || !running_) continue;
            switch (type) {
                // Motion messages pass no sample along; they announce that there is something to
                // read, and the dispatch gets the data through the port.
                case kqx_msg_accelerometer: Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_accelerometer, nullptr); break;
                case kqx_msg_gyroscope: Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_gyroscope, nullptr); break;
                case kqx_msg_orientation: Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_orientation, nullptr); break;
                case kqx_msg_altimeter: Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_barometer, nullptr); break;
                case kqx_msg_offwrist: {
                    // Body presence is the case where the message itself carries the state:
                    // subtype 4 means worn, and any other subtype means not worn.
                    tQxPlumoportBodyPresenceSample s = {static_cast<uint8_t>(subtype == 4), 0};
                    Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_body_presence, &s);
                    break;
                }
                case kqx_msg_hrm: Qx_Plumoport_HeartRate_OnMessage(subtype, payload); break;
                case kqx_msg_hr_ppg: Qx_Plumoport_HrPpg_Read(subtype); break;
                case kqx_msg_ecg: Qx_Plumoport_Ecg_Read(subtype); break;
                case kqx_msg_timer:
                    // Other timers share the message type, so the subtype has to be checked before
                    // the barometer is polled.
                    if (subtype == kqx_msg_altim_service) Qx_Plumoport_Barometer_OnTimer();
                    break;
                default: break;
            }
        }
    }
    // Motion samples numbered first.., time = number, x = number * 100 (raw),
    // injected at most 14 at a time and handed over after each batch.
    void Inject(uint32_t sensor, uint32_t first, uint32_t count) {
        // Fifteen samples go out as a batch of 14 and a batch of 1, with the script seeing the
        // first before the second is injected.
        while (count > 0) {
            tQxSensorBatch b = {};
            b.count = static_cast<uint8_t>(count < 14 ? count : 14);
            for (uint32_t i = 0; i < b.count; ++i) {
                b.samples[i].time = first + i;
                // The raw axis is 16 bits wide, so sample numbers up to 327 fit; number 21 becomes
                // 2100.
                b.samples[i].axes[0] = static_cast<int16_t>((first + i) * 100);
            }
            Qx_ServiceSensorHub_InjectSample(sensor, &b);
            Pump();
            first += b.count;
            count -= b.count;
        }
    }
    tQxVosMsgQueueHandle queue_ = 0;
    bool running_ = false;
};

// The x an injected sample number reads in m/s^2.
double XOf(uint32_t n) {
    // The product needs 64 bits: for n = 21, 2100 * 41132071 is about 86 billion. Dividing by
    // 32767 gives 2636107, a fixed-point number with 20 fractional bits.
    int32_t fixed = static_cast<int32_t>(static_cast<int64_t>(n * 100) * 41132071 / 32767);
    // The factor is 2^-20, so 2636107 becomes about 2.514. Going through float repeats the
    // single-precision step before the value is widened to double.
    return static_cast<double>(static_cast<float>(fixed) * 9.5367431640625e-07f);
}

// ==== the Sensor base ====

TEST_F(Sensors, BatchesNotifyWhenFullAndKeepTheTail) {
    // Of 21 samples the first 14 are dropped. With batch 3, samples 15 to 17 and 18 to 20 each
    // fill the arrays and notify once, and 21 waits in slot 0 without a notification. With batch 0
    // every one of the seven passed samples notifies and there is no readings object.
    struct Case {
        int batch;
        std::vector<uint32_t> notified;  // sample numbers seen by onreading
        std::string readings_after;
    } cases[] = {
        {3, {17, 20}, "21,4294967295,4294967295"},
        {0, {15, 16, 17, 18, 19, 20, 21}, "undefined"},
    };
    for (const Case& c : cases) {
        Start();
        Eval("var a = new (require('accelerometer').Accelerometer)({frequency: 100, batch: " + std::to_string(c.batch) +
             "}); var seen = [], full = [];"
             "a.onreading = function () { seen.push(this.timestamp);"
             "  if (this.readings) full.push(Array.prototype.join.call(this.readings.timestamp)); };"
             "a.start();");
        Inject(kqx_sensor_accelerometer, 1, 14);  // the port drops the first 14 after a start
        Inject(kqx_sensor_accelerometer, 15, 7);
        std::string expected;
        for (uint32_t n : c.notified) expected += (expected.empty() ? "" : ",") + std::to_string(n);
        EXPECT_EQ(expected, Eval("seen.join()")) << c.batch;
        // The single-value properties follow the newest sample even though its batch is still
        // incomplete.
        EXPECT_EQ("21", Eval("a.timestamp")) << c.batch;
        EXPECT_NEAR(XOf(21), std::stod(Eval("a.x")), 1e-6) << c.batch;
        if (c.batch == 3) {
            EXPECT_EQ("15,16,17|18,19,20", Eval("full.join('|')"));
            EXPECT_EQ(c.readings_after, Eval("Array.prototype.join.call(a.readings.timestamp)"));
            EXPECT_NEAR(XOf(21), std::stod(Eval("a.readings.x[0]")), 1e-6);
            // The unfilled slots were reset after the last full batch; otherwise they would still
            // show samples 19 and 20.
            EXPECT_EQ("NaN,NaN", Eval("[a.readings.x[1], a.readings.x[2]].join()"));
        } else {
            EXPECT_EQ("undefined", Eval("typeof a.readings"));
        }
        Stop();
    }
}

// Follows motion_start through the changes: 1 for the start, 2 after the batch goes from 3 to 0,
// still 2 for empty or identical options, and 3 after the batch becomes 4.
TEST_F(Sensors, SetOptionsTakesEffectAtTheNextSampleAndRestartsOnlyOnChange) {
    Start();
    Eval(
        "var A = require('accelerometer').Accelerometer;"
        "var a = new A({frequency: 100, batch: 3}); a.start();");
    EXPECT_EQ(1, g_counts.motion_start);
    Eval("a.setOptions({batch: 0})");
    EXPECT_EQ("undefined", Eval("typeof a.readings"));
    EXPECT_EQ("0", Eval("a.batch"));
    EXPECT_EQ(2, g_counts.motion_start);  // the active sensor restarted
    Eval("a.setOptions({}); a.setOptions({frequency: 100, batch: 0});");
    EXPECT_EQ(2, g_counts.motion_start);
    Eval("a.setOptions({batch: 4})");
    EXPECT_EQ("undefined", Eval("typeof a.readings"));  // until the next sample
    // The restart makes the port drop 14 samples again, so number 15 is the first to arrive, and
    // the new readings object of four slots appears with it.
    Inject(kqx_sensor_accelerometer, 1, 15);
    EXPECT_EQ("4", Eval("a.readings.timestamp.length"));
    // Slots without a sample hold 0xFFFFFFFF in the timestamp array, an unsigned type that has no
    // NaN to mark them with.
    EXPECT_EQ(
        "15," + std::to_string(0xFFFFFFFFu) + "," + std::to_string(0xFFFFFFFFu) + "," + std::to_string(0xFFFFFFFFu),
        Eval("Array.prototype.join.call(a.readings.timestamp)"));
    // A stopped sensor takes new options without starting.
    Eval("a.stop(); a.setOptions({frequency: 20});");
    // The third start belongs to the change to batch 4; the change made after stop adds none.
    EXPECT_EQ(3, g_counts.motion_start);
    EXPECT_EQ("20,false", Eval("[a.frequency, a.activated].join()"));
}

TEST_F(Sensors, InvalidOptionsThrowTheirErrors) {
    Start();
    // The instance a is made with default options and serves the setOptions row, which must fail
    // in the same way as the constructor.
    Eval("var A = require('accelerometer').Accelerometer; var a = new A();");
    // Fractions are rounded to the nearest whole number, 0.6 to 1 and 2.4 to 2, and null options
    // give the default frequency of 10. On an object that is no sensor, start throws while the
    // frequency getter returns undefined.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"new A({frequency: 0})", "throw Error: Invalid sensor frequency option"},
        {"new A({frequency: -2})", "throw Error: Invalid sensor frequency option"},
        {"new A({frequency: NaN})", "throw Error: Invalid sensor frequency option"},
        {"new A({frequency: 'fast'})", "throw Error: Invalid sensor frequency option"},
        {"new A({batch: -1})", "throw Error: Invalid sensor batch option"},
        {"a.setOptions({frequency: 0})", "throw Error: Invalid sensor frequency option"},
        {"new A({frequency: 0.6, batch: 2.4}).frequency", "1"},
        {"new A({frequency: 0.6, batch: 2.4}).batch", "2"},
        {"new A(null).frequency", "10"},
        {"A.prototype.start.call({})", "throw Error: No internal sensor obj"},
        {"Object.getOwnPropertyDescriptor(Object.getPrototypeOf(A.prototype), 'frequency').get.call({})", "undefined"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.code)) << c.code;
    }
}

TEST_F(Sensors, MembersFollowTheApplicationsVersion) {
    // Each row fixes one member at one version. At 2.0 the requested batch of 10 is ignored and
    // reads 0; at 3.0 it gives arrays of ten. Timestamps are Float32Array at 7.1 and Uint32Array
    // at 8.0. Before a reading, x and timestamp are null, which join prints as nothing, hence
    // ",,false".
    struct Case {
        tQxJsApiVersion version;
        const char* code;
        const char* expected;
    } cases[] = {
        {{4, 1, 0, ""}, "typeof a.setOptions", "undefined"},
        {{5, 0, 0, ""}, "typeof a.setOptions", "function"},
        {{2, 0, 0, ""}, "[a.batch, typeof a.readings].join()", "0,undefined"},
        {{3, 0, 0, ""}, "a.readings.x.length", "10"},
        {{8, 0, 0, ""}, "a.readings.timestamp instanceof Uint32Array", "true"},
        {{7, 1, 0, ""}, "a.readings.timestamp instanceof Float32Array", "true"},
        {{8, 0, 0, ""}, "a.readings.timestamp[0]", "4294967295"},
        {{8, 0, 0, ""}, "[a.x, a.timestamp, a.activated].join()", ",,false"},
        {{8, 0, 0, ""}, "typeof a.addEventListener", "function"},
    };
    for (const Case& c : cases) {
        Start(c.version);
        Eval("var a = new (require('accelerometer').Accelerometer)({batch: 10});");
        EXPECT_EQ(c.expected, Eval(c.code)) << c.code << " at " << c.version.major << "." << c.version.minor;
        Stop();
    }
}

// The handler property and the event listener are counted apart, because a repeated activation
// could show in one path and not in the other.
TEST_F(Sensors, ASecondStartStartsOnceAndActivatesOnce) {
    Start();
    Eval(
        "var a = new (require('accelerometer').Accelerometer)(); var n = 0, e = 0;"
        "a.onactivate = function () { ++n; }; a.addEventListener('activate', function () { ++e; });"
        "a.start(); a.start();");
    EXPECT_EQ(1, g_counts.motion_start);
    EXPECT_EQ("1,1,true", Eval("[n, e, a.activated].join()"));
}

// The dispatch begins with the newest sensor of a type. Here second exists but is not started, and
// that alone keeps first from being read although first is running.
TEST_F(Sensors, TheNewerSensorTakesTheDispatchFirstAndEndsItWhileStopped) {
    Start();
    Eval(
        "var A = require('accelerometer').Accelerometer; var got = [];"
        "var first = new A({frequency: 100}); first.onreading = function () { got.push('first'); }; first.start();"
        "var second = new A({frequency: 100}); second.onreading = function () { got.push('second'); };");
    Inject(kqx_sensor_accelerometer, 1, 14);
    // Number 15 is the first sample past the 14 dropped ones, so without the stopped sensor in
    // front, first would have received it.
    Inject(kqx_sensor_accelerometer, 15, 1);
    EXPECT_EQ("", Eval("got.join()"));
    EXPECT_EQ("null", Eval("String(first.x)"));
    Eval("second.start()");
    // Starting second makes the port drop 14 samples anew, so 16 to 29 are lost and 30 is the one
    // that counts. It goes to second and does not reach first.
    Inject(kqx_sensor_accelerometer, 16, 14);
    Inject(kqx_sensor_accelerometer, 30, 1);
    EXPECT_EQ("second", Eval("got.join()"));
}

// The registry must not keep a sensor alive and must still find the ones that moved in memory.
// Sensors 0 to 11 are made and the even ones kept; a stale entry would call a dead object or lose
// a living one.
TEST_F(Sensors, TheRegistryForgetsCollectedSensorsAndFollowsMovedOnes) {
    Grant({kHeartRate});
    Start();
    // Twelve heart-rate sensors, every other one dropped, among garbage that
    // the compacting collections clear out around the survivors.
    Eval(
        "var HR = require('heart-rate').HeartRateSensor; var kept = [], calls = [];"
        "function note() { calls.push(this.tag); }"
        "function make(i) { var junk = []; for (var j = 0; j < 200; ++j) junk.push({j: j});"
        "  var s = new HR(); s.tag = i; s.onreading = note; s.start(); return s; }"
        "for (var i = 0; i < 12; ++i) { var made = make(i); if (i % 2 == 0) kept.push(made); } made = null;");
    Qx_JsEngine_CollectGarbage();
    // The junk objects between the sensors leave gaps when they are collected, and closing those
    // gaps moves the survivors to new addresses.
    Qx_JsEngine_CollectGarbageCompacting();
    Qx_JsEngine_CollectGarbageCompacting();
    // Delivers the reading that registration produced, so that calls can be emptied and the next
    // value counted alone.
    Pump();
    Eval("calls = []");
    Qx_HeartRateSim_SetValue(80);
    Pump();
    // Newest first, without the six odd ones: this confirms the order and the removals together.
    EXPECT_EQ("10,8,6,4,2,0", Eval("calls.join()"));
    EXPECT_EQ("80,80", Eval("[kept[0].heartRate, kept[5].heartRate].join()"));
}

// A native function the script can call as collect, which runs a moving collection from inside a
// sensor's handler.
tQxJsValue prv_collect(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) {
    Qx_JsEngine_CollectGarbageCompacting();
    return Qx_JsEngine_Undefined();
}

// A sensor may be collected while the walk over the registry is under way. The walk must then pass
// over it without calling its handler and without touching released memory.
TEST_F(Sensors, SensorsReleasedDuringADispatchAreFreedAfterIt) {
    Grant({kHeartRate});
    Start();
    tQxJsValue fn = Qx_JsEngine_Function(prv_collect);
    tQxJsValue name = Qx_JsEngine_StringZ("collect");
    // Once the global object holds the function under its name, the local handles are released;
    // the value returned by Set is a handle too and goes with them.
    Qx_JsEngine_Release(Qx_JsEngine_Set(Qx_JsEngine_Global(), name, fn));
    Qx_JsEngine_Release(name);
    Qx_JsEngine_Release(fn);
    // The newest sensor's handler drops the older ones and collects while the
    // walk still has them ahead.
    Eval(
        "var HR = require('heart-rate').HeartRateSensor; var others = [], dead = 0, done = 0;"
        "function older() { ++dead; }"
        "for (var i = 0; i < 4; ++i) { var o = new HR(); o.onreading = older; o.start(); others.push(o); } o = null;"
        "var last = new HR(); last.onreading = function () { if (others) { others = null; collect(); } ++done; };"
        "last.start();");
    Pump();  // the registration's first reading
    // The handler of last ran once and none of the four older handlers did, because last, the
    // newest, removed them before their turn.
    EXPECT_EQ("1,0", Eval("[done, dead].join()"));
    Qx_HeartRateSim_SetValue(91);
    Pump();
    // A second reading shows that the registry is still in order after that collection and that
    // last still receives values.
    EXPECT_EQ("2,0,91", Eval("[done, dead, last.heartRate].join()"));
}

// ==== motion ====

TEST_F(Sensors, ThePortPassesSamplesAtTheStartedRate) {
    // The step is how many injected samples make one passed sample, and the first passed one is 14
    // + step. At 10 that is 24, 34 and so on up to 94; at 50 it is 16, 18, 20. At 100 and at 250
    // every sample passes, as the step cannot go below 1.
    struct Case {
        int frequency;
        uint32_t first;
        uint32_t step;
    } cases[] = {{10, 24, 10}, {250, 15, 1}, {100, 15, 1}, {50, 16, 2}};
    for (const Case& c : cases) {
        Start();
        Eval("var a = new (require('accelerometer').Accelerometer)({frequency: " + std::to_string(c.frequency) +
             "}); var seen = []; a.onreading = function () { seen.push(a.timestamp); }; a.start();");
        Inject(kqx_sensor_accelerometer, 1, 100);
        std::string expected;
        for (uint32_t n = c.first; n <= 100; n += c.step) expected += (expected.empty() ? "" : ",") + std::to_string(n);
        EXPECT_EQ(expected, Eval("seen.join()")) << c.frequency;
        Stop();
    }
}

// Feeds extreme raw values so that a wrong scale is easy to see: 32767 stands for four times
// standard gravity on the accelerometer, 39.2266 m/s^2, and for 2000 degrees a second on the
// gyroscope, 34.9066 rad/s.
TEST_F(Sensors, MotionSamplesReadInApplicationUnits) {
    Start();
    Eval(
        "var acc = new (require('accelerometer').Accelerometer)({frequency: 100}); acc.start();"
        "var gyr = new (require('gyroscope').Gyroscope)({frequency: 100}); gyr.start();"
        "var ori = new (require('orientation').OrientationSensor)({frequency: 100}); ori.start();");
    EXPECT_EQ("null", Eval("String(ori.quaternion)"));
    for (uint32_t sensor : {kqx_sensor_accelerometer, kqx_sensor_gyroscope, kqx_sensor_orientation}) {
        tQxSensorBatch b = {};
        b.count = 14;
        for (uint32_t i = 0; i < 14; ++i) {
            b.samples[i].time = 500 + i;
            if (sensor == kqx_sensor_orientation) {
                // The hub's quaternion, scalar first, scaled by 2^30.
                b.samples[i].quaternion[0] = 1 << 29;  // 0.5
                b.samples[i].quaternion[1] = 1 << 28;  // 0.25
                b.samples[i].quaternion[2] = -(1 << 29);
                b.samples[i].quaternion[3] = 1 << 27;  // 0.125
            } else {
                b.samples[i].axes[0] = 32767;
                b.samples[i].axes[1] = -32767;
                b.samples[i].axes[2] = 0;
            }
        }
        Qx_ServiceSensorHub_InjectSample(sensor, &b);
        Pump();
        // The 14 samples sent first are the ones dropped after a start. Reusing the batch with a
        // count of 1 sends its first sample again, which is why the timestamp is 500.
        b.count = 1;
        Qx_ServiceSensorHub_InjectSample(sensor, &b);
        Pump();
    }
    EXPECT_NEAR(39.2266, std::stod(Eval("acc.x")), 1e-4);
    EXPECT_NEAR(-39.2266, std::stod(Eval("acc.y")), 1e-4);
    EXPECT_EQ("0,500", Eval("[acc.z, acc.timestamp].join()"));
    EXPECT_NEAR(34.9066, std::stod(Eval("gyr.x")), 1e-3);  // 2000 degrees a second
    EXPECT_EQ("0.5,0.25,-0.5,0.125", Eval("ori.quaternion.join()"));
    // Each access builds a new array, so a script that changes one does not alter the sensor's
    // value.
    EXPECT_EQ("false", Eval("ori.quaternion === ori.quaternion"));
}

// Two ways to get no samples, with different outcomes: a sensor held by another process is not
// reported as a failed start, while an unavailable one is. In both cases the script sees the
// sensor as activated.
TEST_F(Sensors, HubAnswersDecideWhetherAStartFails) {
    struct Case {
        const char* name;
        int32_t answer;  // 0: another process holds the sensor
        bool start_failed;
    } cases[] = {{"held elsewhere", 0, false}, {"not available", -18, true}};
    for (const Case& c : cases) {
        tQxHandle other = 0;
        if (c.answer == 0) {
            tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("othersens", 15, 32);
            // Process 9 takes the accelerometer first, so the hub itself answers the script's
            // registration in this row.
            ASSERT_EQ(kqx_ok, Qx_ServiceSensorHub_Register(kqx_sensor_accelerometer, q, 9, 100, &other));
        }
        g_motion_register_answer = c.answer;
        Start();
        Eval(
            "var a = new (require('accelerometer').Accelerometer)({frequency: 100}); var n = 0;"
            "a.onreading = function () { ++n; }; a.start();");
        EXPECT_EQ(c.start_failed, HasLine("Sensor start failed")) << c.name;
        EXPECT_EQ("true", Eval("a.activated")) << c.name;
        tQxSensorBatch b = {};
        b.count = 14;
        Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &b);
        Pump();
        // Dispatches without a message as well, to show that nothing is delivered even when the
        // runtime is told to look.
        Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_accelerometer, nullptr);
        EXPECT_EQ("0", Eval("n")) << c.name;
        Stop();
        // Gives the sensor back so that the hub is free for whatever registers next.
        if (c.answer == 0) {
            EXPECT_EQ(kqx_ok, Qx_ServiceSensorHub_Unregister(kqx_sensor_accelerometer, 9, other));
        }
    }
}

TEST_F(Sensors, ModulesOfAbsentSensorsAndTheirDefaultExport) {
    // The module's sensor class (any of them) and whether it is a bare object.
    static const char kEmpty[] =
        "typeof (m.Accelerometer || m.Gyroscope || m.OrientationSensor || m.Barometer) + ','"
        " + (Object.getPrototypeOf(m) === Object.prototype)";
    // At 4.1 a module whose sensor is absent is a bare object, while at 4.0 it still has its
    // class, and starting the barometer does not throw. The default export is missing at 1.0 and
    // present at 2.0.
    struct Case {
        const char* module;
        tQxJsApiVersion version;
        bool present;
        const char* code;
        const char* expected;
    } cases[] = {
        {"gyroscope", {4, 1, 0, ""}, false, kEmpty, "undefined,true"},
        {"gyroscope", {4, 0, 0, ""}, false, "typeof m.Gyroscope", "function"},
        {"orientation", {4, 1, 0, ""}, false, kEmpty, "undefined,true"},
        {"accelerometer", {8, 2, 0, ""}, false, kEmpty, "undefined,true"},
        {"accelerometer", {8, 2, 0, ""}, true, kEmpty, "function,false"},
        {"barometer", {4, 1, 0, ""}, false, kEmpty, "undefined,true"},
        {"barometer", {4, 0, 0, ""}, false, "new m.Barometer().start(), 'started'", "started"},
        {"accelerometer", {1, 0, 0, ""}, true, "'default' in m", "false"},
        {"accelerometer", {2, 0, 0, ""}, true, "m.default === m.Accelerometer", "true"},
        {"heart-rate", {1, 0, 0, ""}, true, "'default' in m", "false"},
        {"heart-rate", {2, 0, 0, ""}, true, "m.default === m.HeartRateSensor", "true"},
        {"body-presence", {3, 0, 0, ""}, true, "m.default === m.BodyPresenceSensor", "true"},
        {"electrode", {7, 1, 0, ""}, true, "m.default === m.BioPotentialSensor", "true"},
        {"internal/heart-rate-ppg", {4, 0, 0, ""}, true, "m.default === m.HeartRatePPGSensor", "true"},
        {"heart-rate-ppg", {5, 0, 0, ""}, true, "typeof m", "throw Error: Cannot find module 'heart-rate-ppg'"},
    };
    for (const Case& c : cases) {
        // Has to be set before require runs, since that is when the module decides what to export.
        g_present = c.present;
        Start(c.version);
        std::string r = Eval(std::string("var m = require('") + c.module + "'); " + c.code);
        EXPECT_EQ(c.expected, r) << c.module << " " << c.code;
        Stop();
    }
}

// ==== heart rate ====

TEST_F(Sensors, HeartRateReadsTheSimulatedSensorAndSkipsNoReading) {
    Grant({kHeartRate});
    Start();
    Eval(
        "var h = new (require('heart-rate').HeartRateSensor)(); var n = 0; h.onreading = function () { ++n; };"
        "h.start();");
    Pump();  // the sensor's first reading at registration
    Qx_HeartRateSim_SetValue(70);
    Pump();
    EXPECT_EQ("70", Eval("h.heartRate"));
    // Remembers the count instead of assuming one, since the reading sent at registration has
    // already been counted.
    std::string before = Eval("n");
    Qx_HeartRateSim_SetValue(QX_HEART_RATE_NO_READING);
    Pump();
    EXPECT_EQ("70", Eval("h.heartRate"));
    EXPECT_EQ(before, Eval("n"));
    EXPECT_EQ("undefined", Eval("typeof h.confidence"));
}

// Two users share one registration, which ends when the last of them stops. The first half lets
// the script stop before the exercise, the second lets the exercise stop first, so neither order
// may cut off the other user.
TEST_F(Sensors, ScriptAndExerciseShareOneHeartRateRegistration) {
    Grant({kHeartRate});
    Start();
    Eval("var h = new (require('heart-rate').HeartRateSensor)(); h.start();");
    Qx_Plumoport_HeartRate_StartForExercise();
    EXPECT_EQ(1, g_counts.hr_register);
    Eval("h.stop()");
    EXPECT_EQ(0, g_counts.hr_unregister);
    Qx_Plumoport_HeartRate_StopForExercise();
    EXPECT_EQ(1, g_counts.hr_unregister);
    Qx_Plumoport_HeartRate_StartForExercise();
    Eval("h.start()");
    Qx_Plumoport_HeartRate_StopForExercise();
    // Two registrations for two periods of use: joining a running registration adds none.
    EXPECT_EQ(2, g_counts.hr_register);
    EXPECT_EQ(1, g_counts.hr_unregister);
}

// The refusal shows in the console and not as an exception. The sensor still reads as activated,
// but the platform is not asked for a registration and heartRate stays null.
TEST_F(Sensors, HeartRateWithoutPermissionNeverStarts) {
    Start();
    Eval(
        "var h = new (require('heart-rate').HeartRateSensor)(); var n = 0; h.onreading = function () { ++n; };"
        "h.start();");
    EXPECT_TRUE(HasLine("No permission to access the heart rate API"));
    EXPECT_TRUE(HasLine("Sensor start failed"));
    EXPECT_EQ("true", Eval("h.activated"));
    Qx_HeartRateSim_SetValue(70);
    Pump();
    EXPECT_EQ("0,null", Eval("[n, String(h.heartRate)].join()"));
    EXPECT_EQ(0, g_counts.hr_register);
}

TEST_F(Sensors, HeartRateConfidenceNeedsVersionFourAndRawPpg) {
    // Both conditions are needed, so one row lacks the version, one lacks the permission and the
    // last has both. Without them the module's confidence table and the readings array are missing
    // too.
    struct Case {
        tQxJsApiVersion version;
        bool raw_ppg;
        const char* expected;
    } cases[] = {
        {{3, 0, 0, ""}, true, "undefined,undefined,undefined"},
        {{4, 0, 0, ""}, false, "undefined,undefined,undefined"},
        {{4, 0, 0, ""}, true, "object,0 1 2 3 4,object"},
    };
    for (const Case& c : cases) {
        // Granting anew in every row matters, as the previous row may have left the raw PPG
        // permission in place.
        if (c.raw_ppg) {
            Grant({kHeartRate, kRawPpg});
        } else {
            Grant({kHeartRate});
        }
        Start(c.version);
        EXPECT_EQ(c.expected,
                  Eval("var m = require('heart-rate'); var h = new m.HeartRateSensor({batch: 2}); var c = m.confidence;"
                       "[c === undefined ? 'undefined' : typeof c,"
                       " c ? [c.invalid, c.tentative, c.good, c.microstill, c.max].join(' ') : 'undefined',"
                       " h.readings.confidence ? typeof h.readings.confidence : 'undefined'].join()"))
            << c.version.major << " " << c.raw_ppg;
        Stop();
    }
    Grant({kHeartRate, kRawPpg});
    Start({4, 0, 0, ""});
    Eval("var h = new (require('heart-rate').HeartRateSensor)({batch: 2}); h.start();");
    // Clears the reading from registration out of the way, so the values checked below belong to
    // the 40 set next.
    Pump();
    Qx_HeartRateSim_SetValue(40);  // confidence 1 below 50 bpm
    Pump();
    EXPECT_EQ("1,40", Eval("[h.confidence, h.heartRate].join()"));
}

// ==== barometer and body presence ====

TEST_F(Sensors, BarometerPollsAtItsFrequencyAndReadsTheAltimeter) {
    struct Case {
        int frequency;
        uint32_t due_ms;
    } cases[] = {{1, 1001000}, {2, 1000500}, {5, 1000300}};
    // Freezes the time so that expiry times are exact numbers. The first poll falls on a round
    // time and not one full period after the start: it is due at 1001000 for frequency 1 and at
    // 1000500 for frequency 2.
    FakeClock_Install(1000, 250000000);
    for (const Case& c : cases) {
        Start();
        Eval("var b = new (require('barometer').Barometer)({frequency: " + std::to_string(c.frequency) +
             "}); b.start();");
        // The timer belongs to the port's context and not to the script's sensor, so the test
        // fetches its handle there.
        tQxVosTimerHandle timer = Qx_Plumoport_GetContext()->sensor.altim_timer_handle;
        ASSERT_TRUE(Qx_Vos_TimerIsEnabled(timer)) << c.frequency;
        EXPECT_EQ(c.due_ms, Qx_Vos_TimerGetExpiryMs(timer)) << c.frequency;
        tQxAltimeterReading reading = {777, 101325, 0};
        Qx_ServiceAlt_InjectReading(&reading);
        Pump();
        EXPECT_EQ("101325,777", Eval("[b.pressure, b.timestamp].join()")) << c.frequency;
        Eval("b.stop()");
        // A poll timer left running would go on sending messages for a sensor that nobody reads.
        EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer)) << c.frequency;
        Stop();
    }
    FakeClock_Uninstall();
}

TEST_F(Sensors, BodyPresenceReadsBeforeItActivates) {
    Grant({kActivity});
    // Set before the start, because the start reads the current state at once instead of waiting
    // for a change.
    ASSERT_EQ(kqx_ok, Qx_ServiceOffWrist_SetState(1));
    Start();
    Eval(
        "var order = []; var p = new (require('body-presence').BodyPresenceSensor)();"
        "p.onreading = function () { order.push('reading:' + p.present); };"
        "p.onactivate = function () { order.push('activate'); }; p.start();");
    // The reading comes before the activate event, so a script can rely on p.present inside its
    // activate handler.
    EXPECT_EQ("reading:true,activate", Eval("order.join()"));
    Qx_ServiceOffWrist_SetState(0);
    Pump();
    EXPECT_EQ("false", Eval("p.present"));
    Eval("p.stop()");
    // The state changes to worn, yet the stopped sensor keeps the last value it delivered, false.
    Qx_ServiceOffWrist_SetState(1);
    Pump();
    EXPECT_EQ("false", Eval("p.present"));
}

// Without their permission, body presence and the electrode deliver nothing and
// leave the airplane mode alone.
TEST_F(Sensors, SensorsWithoutTheirPermissionDeliverNothing) {
    UseBiosensorSeam();
    struct Case {
        const char* module;
        const char* cls;
        const char* api;
        tQxJsApiVersion version;
    } cases[] = {
        {"body-presence", "BodyPresenceSensor", "body presence", {8, 2, 0, ""}},
        {"electrode", "BioPotentialSensor", "electrode", {8, 2, 0, ""}},
        {"heart-rate-ppg", "HeartRatePPGSensor", "heart rate ppg", {8, 2, 0, ""}},
    };
    for (const Case& c : cases) {
        // Beginning at 1 makes the later change to 0 a real transition, which would produce an
        // event for a sensor that was listening.
        ASSERT_EQ(kqx_ok, Qx_ServiceOffWrist_SetState(1));
        Start(c.version);
        Eval(std::string("var n = 0; var s = new (require('") + c.module + "')." + c.cls +
             ")(); s.onreading = function () { ++n; }; s.start();");
        EXPECT_TRUE(HasLine(std::string("No permission to access the ") + c.api + " API")) << c.module;
        EXPECT_TRUE(HasLine("Sensor start failed")) << c.module;
        EXPECT_EQ(0u, QxSystemSettings_Get_Primitive(kqx_system_setting_airplane_mode)) << c.module;
        Qx_ServiceOffWrist_SetState(0);
        // Data is made ready for both biosensors and their messages are sent by hand, so a count
        // of 0 shows that the refusal holds and not merely that there was nothing to read.
        g_ecg_samples = {{1, 2, 0.5f, 0}};
        SetPpg(3, 1000);
        Qx_Vos_MsgQueueSend(queue_, kqx_msg_ecg, 0, 0, nullptr, 0);
        // Subtype 128 is the one the PPG reader accepts, as the PPG test below shows with 127.
        Qx_Vos_MsgQueueSend(queue_, kqx_msg_hr_ppg, 128, 0, nullptr, 0);
        Pump();
        EXPECT_EQ("0,true", Eval("[n, s.activated].join()")) << c.module;
        EXPECT_EQ(0, g_counts.ecg_register) << c.module;
        Stop();
    }
}

// ==== PPG and electrode ====

TEST_F(Sensors, PpgFlagsHoldForTheirReadingsObject) {
    // Flags belong to one batch. The first readings object reports the green record as invalid,
    // and the next one must start with every flag false instead of inheriting it.
    UseBiosensorSeam();
    Grant({kRawPpg});
    Start({8, 0, 0, ""});
    Eval(
        "var p = new (require('heart-rate-ppg').HeartRatePPGSensor)({batch: 3}); var seen = [];"
        "p.onreading = function () { var r = p.readings;"
        "  seen.push([r.green.invalid, r.red.invalid, r.green.discontinuity, r.green.tx[1], r.red.rx[2],"
        "             r.ir.tx[0], r.timestamp[2], 'ambient' in r.green].join(' ')); };"
        "p.start();");
    // The timestamps checked below follow from this first time: samples are 40 apart, so the third
    // of them is at 5000 + 2 * 40 = 5080.
    SetPpg(3, 5000, {{0, 1}});  // the green record flagged invalid
    Qx_Plumoport_HrPpg_Read(128);
    SetPpg(3, 6000);
    Qx_Plumoport_HrPpg_Read(128);
    EXPECT_EQ("true false false 1 202 200 5080 false|false false false 1 202 200 6080 false", Eval("seen.join('|')"));
    Qx_Plumoport_HrPpg_Read(127);  // another subtype reads nothing
    EXPECT_EQ("2", Eval("seen.length"));
    Stop();
    // The same check on the other side of a version step: ambient is missing from a channel at 8.0
    // and present at 8.1.
    Start({8, 1, 0, ""});
    Eval("var p = new (require('heart-rate-ppg').HeartRatePPGSensor)({batch: 3});");
    EXPECT_EQ("true,3", Eval("['ambient' in p.readings.ir, p.readings.ir.ambient.length].join()"));
}

TEST_F(Sensors, PpgRecordsGiveAtMostTwentyFiveSamplesAndSkipUnknownChannels) {
    UseBiosensorSeam();
    Grant({kRawPpg});
    Start();
    Eval(
        "var p = new (require('heart-rate-ppg').HeartRatePPGSensor)({batch: 1}); var n = 0;"
        "p.onreading = function () { ++n; }; p.start();");
    // Announces one sample more than the reader hands on. With batch 1 each sample notifies, so 26
    // announced samples give n = 25.
    SetPpg(26, 0);
    // The red record claims a channel type the sample has no place for.
    tQxPlumoportPpgRecord r;
    // The red record is the second one, directly behind the header and the green record.
    uint8_t* red = g_ppg_data.data() + sizeof(tQxPlumoportPpgHeader) + sizeof(r);
    memcpy(&r, red, sizeof(r));
    r.type = 7;
    // A marker that no other record contains; it would show up if the unknown record were written
    // to any of the three channels.
    for (float& v : r.tx) v = -1;
    memcpy(red, &r, sizeof(r));
    Qx_Plumoport_HrPpg_Read(128);
    EXPECT_EQ("25", Eval("n"));
    // Green and ir end at index 24, giving 24 and 224. Red stays 0, so a skipped record leaves its
    // channel at zero.
    EXPECT_EQ("24,0,224", Eval("[p.readings.green.tx[0], p.readings.red.tx[0], p.readings.ir.tx[0]].join()"));
}

TEST_F(Sensors, BiosensorBatchesMustBePositive) {
    Grant({kRawPpg, kEcg});
    Start();
    // Batch 0 is valid for the motion sensors but refused here. By default the batch equals the
    // frequency, 25 for PPG and 250 for the electrode, so one batch covers a second.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"new (require('heart-rate-ppg').HeartRatePPGSensor)({batch: 0})",
         "throw Error: HR PPG expects the sensor batch option to be greater than 0"},
        {"new (require('electrode').BioPotentialSensor)({batch: 0})",
         "throw Error: BioPotential expects the sensor batch to be greater than 0"},
        {"var s = new (require('heart-rate-ppg').HeartRatePPGSensor)(); [s.frequency, s.batch].join()", "25,25"},
        {"var s = new (require('electrode').BioPotentialSensor)(); [s.frequency, s.batch].join()", "250,250"},
        {"new (require('electrode').BioPotentialSensor)().readings.leadsOff instanceof Uint8Array", "true"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Eval(c.code)) << c.code;
    }
}

// Airplane mode goes on with start and returns to its earlier value, 0, with stop.
TEST_F(Sensors, ElectrodeHoldsTheRadiosOffWhileItRuns) {
    UseBiosensorSeam();
    Grant({kEcg});
    Start();
    Eval("var e = new (require('electrode').BioPotentialSensor)({batch: 2}); e.start();");
    EXPECT_EQ(1u, QxSystemSettings_Get_Primitive(kqx_system_setting_airplane_mode));
    g_ecg_samples = {{10, 1, 0.25f, 0}, {11, 2, -0.5f, 1}};
    // A single message is enough for both samples, because the reader keeps asking until the
    // platform reports a count of 0.
    Qx_Vos_MsgQueueSend(queue_, kqx_msg_ecg, 0, 0, nullptr, 0);
    Pump();
    // The single properties show the newest sample, with leadsOff as a boolean; the readings
    // arrays hold the same flag as 0 or 1.
    EXPECT_EQ("-0.5,2,true,11", Eval("[e.milliVolts, e.sampleIndex, e.leadsOff, e.timestamp].join()"));
    EXPECT_EQ("0.25,-0.5|1,2|0,1|10,11",
              Eval("var r = e.readings; [r.milliVolts, r.sampleIndex, r.leadsOff, r.timestamp]"
                   ".map(function (a) { return Array.prototype.join.call(a); }).join('|')"));
    Eval("e.stop()");
    EXPECT_EQ(0u, QxSystemSettings_Get_Primitive(kqx_system_setting_airplane_mode));
}

// A start that fails after switching airplane mode on has to switch it back, or the radios would
// stay off with no sensor running. The two rows fail at different steps, registration and button
// sensitivity.
TEST_F(Sensors, ElectrodeStartFailuresRestoreTheAirplaneMode) {
    Grant({kEcg});
    struct Case {
        const char* name;
        bool seam;
        const char* log;
        const char* trace;
    } cases[] = {
        {"exclusive client", true, "Failed to register ECG sensor: 6",
         "2:Access is permitted to at most one exclusive client at a time."},
        {"simulator", false, "Failed to update button sensitivity : 18", nullptr},
    };
    for (const Case& c : cases) {
        // Begins from the default table in each row, which also removes the wrappers SetUp put in.
        // The second row then meets the simulator's own refusal.
        g_platform = *Qx_Plumoport_Sensor_DefaultPlatform();
        if (c.seam) {
            UseBiosensorSeam();
            g_ecg_register_answer = -6;
        }
        Qx_Plumoport_Sensor_SetPlatform(&g_platform);
        Start();
        g_traces.clear();
        // The failure detail goes to standard output and not to the console observer, so it is
        // captured around the start.
        testing::internal::CaptureStdout();
        Eval("var e = new (require('electrode').BioPotentialSensor)(); e.start();");
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.log)) << c.name << ": " << out;
        EXPECT_TRUE(HasLine("Sensor start failed")) << c.name;
        if (c.trace != nullptr) {
            ASSERT_FALSE(g_traces.empty()) << c.name;
            // The exclusive-client case also sends a trace to the host, and it must be the last
            // one the start produced.
            EXPECT_EQ(c.trace, g_traces.back()) << c.name;
        }
        EXPECT_EQ(0u, QxSystemSettings_Get_Primitive(kqx_system_setting_airplane_mode)) << c.name;
        EXPECT_EQ("true", Eval("e.activated")) << c.name;
        Stop();
    }
    g_platform = *Qx_Plumoport_Sensor_DefaultPlatform();
    UseBiosensorSeam();
    g_ecg_register_answer = -6;
    Start();
    // Called directly because the script side shows just a failed start; the port itself must tell
    // an exclusive client apart from other failures.
    EXPECT_EQ(static_cast<uint32_t>(kqx_plumoport_ecg_exclusive), Qx_Plumoport_Ecg_Start());
}

// A platform that answers not available on every read must not trap the reader in its retry loop.
// The port also has to recover: the next good read delivers its sample.
TEST_F(Sensors, EcgReadsEndWhenThePlatformKeepsReportingDiscontinuities) {
    UseBiosensorSeam();
    Grant({kEcg});
    Start();
    Eval(
        "var e = new (require('electrode').BioPotentialSensor)({batch: 1}); var n = 0;"
        "e.onreading = function () { ++n; }; e.start();");
    g_ecg_read_status = kqx_not_available;
    Qx_Plumoport_Ecg_Read(0);  // returns instead of reading forever
    g_ecg_read_status = kqx_ok;
    g_ecg_samples = {{1, 1, 1.0f, 0}};
    Qx_Plumoport_Ecg_Read(0);
    EXPECT_EQ("1", Eval("n"));
}

TEST_F(Sensors, RegistrationsOfReleasedRunningSensorsEndWithTheApplication) {
    Grant({kHeartRate});
    Start();
    // Started and dropped: the objects go, their registrations stay until the end.
    Eval(
        "(function () { new (require('accelerometer').Accelerometer)({frequency: 100}).start();"
        "  new (require('barometer').Barometer)().start(); new (require('heart-rate').HeartRateSensor)().start(); })()");
    // Frees the three sensor objects. The enabled timer checked next shows that collecting an
    // object does not stop what it started.
    Qx_JsEngine_CollectGarbage();
    tQxVosTimerHandle timer = Qx_Plumoport_GetContext()->sensor.altim_timer_handle;
    EXPECT_TRUE(Qx_Vos_TimerIsEnabled(timer));
    // Ending the application is what ends the leftovers: the poll timer is disabled and the heart
    // rate is unregistered once.
    Stop();
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer));
    EXPECT_EQ(1, g_counts.hr_unregister);
    // A second application shows that the old accelerometer registration is out of the way: the
    // new one starts afresh, drops its 14 samples and receives number 15.
    Start();
    Eval("var a = new (require('accelerometer').Accelerometer)({frequency: 100}); a.start();");
    Inject(kqx_sensor_accelerometer, 1, 15);
    EXPECT_EQ("15", Eval("a.timestamp"));
}

}  // namespace
