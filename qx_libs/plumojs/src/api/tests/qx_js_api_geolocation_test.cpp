// The "geolocation" module on a full JavaScript context over the real location
// service and the fake clock: request deadlines, the cached position, position
// objects, permission and read failures, and requests that change the list from
// inside their callbacks. Messages and timer expiries reach the module as the
// host hands them over.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_conn_gps_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_geolocation.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_geolocation.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_permissions.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_js_env.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_timers.h"

namespace {

constexpr int64_t kStart = 1700000000;
constexpr int kLocationPermission = 4;  // system id of "access_location"

std::vector<std::string> g_lines;
void prv_line(uint32_t, const char* line) { g_lines.push_back(line); }

bool HasLine(const std::string& text) {
    for (const std::string& l : g_lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

// The control server's queue hears the GPS start (0) and stop (1) reports; the
// connection takes it once per process.
tQxVosMsgQueueHandle GpsReports() {
    static tQxVosMsgQueueHandle queue = [] {
        tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("geoTestNtf", 64, 16);
        Qx_ServiceConnGps_SetNotifyQueue(q);
        return q;
    }();
    return queue;
}

// 52 degrees 30 minutes north, 13 degrees 24 minutes east.
tQxGpsFix Fix(uint32_t seconds) {
    tQxGpsFix fix = {};
    fix.timestamp = seconds;
    fix.status = 1;
    fix.lat_degrees = 52;
    fix.lat_minutes_q14 = 30 * 16384;
    fix.lon_degrees = 13;
    fix.lon_minutes_q14 = 24 * 16384;
    fix.altitude_q4 = 34 * 16;
    fix.heading_q7 = 90 * 128;
    fix.accuracy_q7 = 5 * 128;
    return fix;
}

// The position-read seam: answers taken in turn, the last one kept.
std::vector<uint32_t> g_reads;
uint32_t prv_seam_read(tQxJsGeoPosition* p) {
    uint32_t code = g_reads.empty() ? 0 : g_reads.front();
    if (g_reads.size() > 1) g_reads.erase(g_reads.begin());
    if (code == 0) {
        *p = {};
        p->accuracy = 3;
        p->latitude = 1.5;
        p->longitude = -2.25;
        p->has_heading = 1;
        p->heading = 45;
        p->timestamp = 1234000;
    }
    return code;
}

class Geolocation : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_Init());
        // The report queue is the system's; the application holds one queue of its own.
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        QxTest_Drain(GpsReports());
        Qx_Vos_SetDefaultProcessId(5);
        FakeClock_Install(kStart, 0);
        ASSERT_EQ(kqx_ok, Qx_ServiceLocation_Init());
        queue_ = Qx_Vos_MsgQueueCreate("appqgeo", 16, 32);
        ASSERT_GT(queue_, 0);
        g_lines.clear();
        g_reads.clear();
        Qx_Plumoport_Console_SetLineObserver(prv_line);
        Grant(true);
    }
    void TearDown() override {
        Stop();
        Qx_Plumoport_Geolocation_SetPositionReader(nullptr);
        Qx_Plumoport_Console_SetLineObserver(nullptr);
        Qx_ServiceLocation_UnsubscribeAll(queue_);
        Qx_Vos_MsgQueueDelete(queue_);
        Qxsys_Appmgr_Deinit();
        FakeClock_Uninstall();
    }
    static void Grant(bool location) {
        tQxPermissionRequest granted = {};
        if (location) granted.bits[kLocationPermission / 8] |= 1u << (kLocationPermission % 8);
        ASSERT_EQ(kqx_ok, Qxsys_Appmgr_SetRequestedPermissions(5, &granted));
    }
    void Start() {
        tQxJContextOptions options = {};
        options.api_version = {8, 2, 0, ""};
        options.app_queue = queue_;
        options.main_script_path = strdup("./index.js");
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        running_ = true;
        start_ticks_ = Qx_Vos_GetTicksMs();
        Eval(
            "var geo = require('geolocation').geolocation, got = [];"
            "function ok(p) { got.push('ok:' + p.coords.latitude + ',' + p.coords.longitude); }"
            "function bad(e) { got.push(e.code + ':' + e.message); }");
    }
    void Stop() {
        if (running_) {
            Qx_JContext_Destroy();
            running_ = false;
        }
        QxTest_Drain(queue_);
    }
    std::string Eval(const std::string& source) { return QxTestJsEnv_Eval(source); }
    // Hands the waiting messages over the way the host does.
    void Pump() {
        for (QxTestMsg m = QxTest_Receive(queue_); m.status == kqx_ok; m = QxTest_Receive(queue_)) {
            if (m.type == kqx_msg_location && m.subtype == kqx_location_position) {
                Qx_JsAPI_Geolocation_OnLocation();
            } else if (m.type == kqx_msg_timer && m.subtype == kqx_msg_js_geolocation_timeout) {
                Qx_JsAPI_Geolocation_OnTimeout();
            }
        }
    }
    // Runs the clock to ms after the start, the request timer firing on its way.
    void RunTo(uint32_t ms) {
        QxTest_RunTimersTo(
            kStart, start_ticks_, ms, [this] { Pump(); },
            [this](tQxVosTimerHandle id) {
                if (id == Qx_Plumoport_GetContext()->geolocation_timeout_handle) Qx_JsAPI_Geolocation_OnTimeout();
                Pump();
            });
    }
    void Inject(uint32_t seconds = kStart) {
        tQxGpsFix fix = Fix(seconds);
        Qx_ServiceLocation_InjectFix(&fix);
        Pump();
    }
    static tQxVosTimerHandle Timer() { return Qx_Plumoport_GetContext()->geolocation_timeout_handle; }
    static bool TimerArmed() { return Timer() != 0 && Qx_Vos_TimerIsEnabled(Timer()); }
    std::vector<uint16_t> Reports() {
        std::vector<uint16_t> subtypes;
        for (const QxTestMsg& m : QxTest_Drain(GpsReports())) subtypes.push_back(m.subtype);
        return subtypes;
    }
    tQxVosMsgQueueHandle queue_ = 0;
    uint32_t start_ticks_ = 0;
    bool running_ = false;
};

using GpsLog = std::vector<uint16_t>;

// ==== deadlines ====

TEST_F(Geolocation, WatchTimeoutFiresEveryPeriodWithoutAFix) {
    Start();
    EXPECT_EQ("1", Eval("geo.watchPosition(ok, bad, {timeout: 5000})"));
    struct Step {
        uint32_t at;
        const char* got;
    } steps[] = {{4999, ""},
                 {5000, "3:Timeout"},
                 {9999, "3:Timeout"},
                 {10000, "3:Timeout,3:Timeout"},
                 {12000, "3:Timeout,3:Timeout"}};
    for (const Step& s : steps) {
        RunTo(s.at);
        EXPECT_EQ(s.got, Eval("got.join()")) << s.at;
    }
    // A fix still reaches the watch, and a clear ends its deadlines.
    Inject();
    EXPECT_EQ("3:Timeout,3:Timeout,ok:52.5,13.4", Eval("got.join()"));
    Eval("geo.clearWatch(1)");
    EXPECT_FALSE(TimerArmed());
}

TEST_F(Geolocation, OneShotTimeoutReportsOnceAndStopsUpdates) {
    Start();
    EXPECT_EQ("undefined", Eval("geo.getCurrentPosition(ok, bad, {timeout: 1000})"));
    EXPECT_EQ(GpsLog({0}), Reports());  // the GPS starts for the request
    RunTo(5000);
    EXPECT_EQ("3:Timeout", Eval("got.join()"));
    EXPECT_EQ(GpsLog({1}), Reports());  // one stop
    Inject();
    EXPECT_EQ("3:Timeout", Eval("got.join()"));
}

TEST_F(Geolocation, OptionsInTheErrorPlaceAreCalledAtTheTimeout) {
    Start();
    Eval("geo.getCurrentPosition(ok, {timeout: 1000})");
    RunTo(999);
    EXPECT_FALSE(HasLine("Unhandled exception"));
    RunTo(1000);
    EXPECT_TRUE(HasLine("Unhandled exception")) << (g_lines.empty() ? "" : g_lines.back());
    EXPECT_EQ("", Eval("got.join()"));
}

TEST_F(Geolocation, ADeadlineAlreadyPastFiresAtOnce) {
    Start();
    Eval("geo.watchPosition(ok, bad, {timeout: 100})");
    // The clock passes the deadline before the timer is handed over: the next
    // re-arm (here a clear of an unknown id) arms it for 0 ms.
    FakeClock_AdvanceMs(500);
    Eval("geo.clearWatch(99)");
    ASSERT_TRUE(TimerArmed());
    EXPECT_EQ(static_cast<uint32_t>(FakeClock_NowMs()), Qx_Vos_TimerGetExpiryMs(Timer()));
}

// ==== the cached position ====

TEST_F(Geolocation, CachedPositionServesRequestsWithinTheirMaximumAge) {
    struct Case {
        const char* options;
        bool read_before;  // a position read 30 s before the request
        bool at_once;
    } cases[] = {
        {"{maximumAge: 60000}", true, true},      {"{maximumAge: 20000}", true, false},
        {"{maximumAge: 0}", true, false},         {"undefined", true, false},
        {"{maximumAge: Infinity}", false, false}, {"{maximumAge: Infinity}", true, true},
        {"{maximumAge: 'x'}", true, false},
    };
    for (const Case& c : cases) {
        Start();
        if (c.read_before) {
            Eval("geo.getCurrentPosition(function () {}, bad)");
            Inject();
        }
        Reports();
        FakeClock_AdvanceMs(30000);
        Eval(std::string("geo.getCurrentPosition(ok, bad, ") + c.options + ")");
        EXPECT_EQ(c.at_once ? "ok:52.5,13.4" : "", Eval("got.join()")) << c.options;
        EXPECT_EQ(c.at_once ? GpsLog() : GpsLog({0}), Reports()) << c.options;  // subscribed only to wait
        Inject();
        EXPECT_EQ("ok:52.5,13.4", Eval("got.join()")) << c.options;  // once either way
        Stop();
    }
}

TEST_F(Geolocation, WatchesTakeTheCacheAndStayAndIdsCountEveryRequest) {
    Start();
    EXPECT_EQ("undefined", Eval("geo.getCurrentPosition(ok, bad)"));  // id 1
    Inject();
    EXPECT_EQ("2", Eval("geo.watchPosition(ok, bad, {maximumAge: 60000})"));
    EXPECT_EQ("ok:52.5,13.4,ok:52.5,13.4", Eval("got.join()"));
    EXPECT_EQ("3", Eval("geo.watchPosition(ok, bad)"));
    Eval("geo.clearWatch(99); got = [];");
    Inject();
    EXPECT_EQ("ok:52.5,13.4,ok:52.5,13.4", Eval("got.join()"));
    Eval("geo.clearWatch(2); geo.clearWatch(3); got = [];");
    Inject();
    EXPECT_EQ("", Eval("got.join()"));
}

// ==== positions and errors ====

TEST_F(Geolocation, PositionObjectsCarryTheFixInOrder) {
    Start();
    Eval("var p; geo.getCurrentPosition(function (x) { p = x; })");
    Inject(1700000123);
    EXPECT_EQ("accuracy,latitude,longitude,altitude,altitudeAccuracy,heading,speed",
              Eval("Object.keys(p.coords).join()"));
    EXPECT_EQ("coords,timestamp", Eval("Object.keys(p).join()"));
    EXPECT_EQ("52.5,13.4,5,34,null,90,0", Eval("var c = p.coords; [c.latitude, c.longitude, c.accuracy, c.altitude,"
                                               " String(c.altitudeAccuracy), c.heading, c.speed].join()"));
    EXPECT_EQ("1700000123000", Eval("p.timestamp"));

    // Without an altitude (through the read seam) the value is null.
    Qx_Plumoport_Geolocation_SetPositionReader(prv_seam_read);
    Eval("geo.getCurrentPosition(function (x) { p = x; })");
    Inject();
    EXPECT_EQ("null,null,45,null,1234000", Eval("var c = p.coords; [String(c.altitude), String(c.altitudeAccuracy),"
                                                " c.heading, String(c.speed), p.timestamp].join()"));
    EXPECT_EQ("1,2,3", Eval("var E = require('geolocation').PositionError;"
                            "[E.PERMISSION_DENIED, E.POSITION_UNAVAILABLE, E.TIMEOUT].join()"));
    EXPECT_EQ("true", Eval("require('geolocation').default === geo"));
}

TEST_F(Geolocation, WithoutPermissionOnlyRequestsWithoutATimeoutHearOfIt) {
    Grant(false);
    Start();
    EXPECT_TRUE(HasLine("No permission to access the location API"));
    Eval(
        "geo.getCurrentPosition(ok, function (e) { got.push('plain ' + e.code + ':' + e.message); });"
        "geo.getCurrentPosition(ok, function (e) { got.push('timed ' + e.code + ':' + e.message); },"
        " {timeout: 2000});");
    Inject();
    EXPECT_EQ("plain 1:Permission Denied", Eval("got.join()"));
    // The timed one waits for its deadline.
    RunTo(2000);
    EXPECT_EQ("plain 1:Permission Denied,timed 3:Timeout", Eval("got.join()"));
}

TEST_F(Geolocation, FailedReadsLeaveTimedOneShotsWaitingForTheNextFix) {
    Start();
    Qx_Plumoport_Geolocation_SetPositionReader(prv_seam_read);
    g_reads = {2, 2, 0};
    Eval("geo.getCurrentPosition(ok, bad, {timeout: 10000}); geo.getCurrentPosition(ok, bad)");
    Inject();  // both reads fail: the untimed request hears of it and goes
    EXPECT_EQ("2:Position Unavailable", Eval("got.join()"));
    Inject();
    EXPECT_EQ("2:Position Unavailable,ok:1.5,-2.25", Eval("got.join()"));
    EXPECT_FALSE(TimerArmed());
    EXPECT_EQ(GpsLog({0, 1}), Reports());
}

TEST_F(Geolocation, CallbacksMayChangeTheListWhileAnUpdateRuns) {
    Start();
    Eval(
        "var ids = [];"
        "ids.push(geo.watchPosition(function () { got.push('a'); geo.clearWatch(ids[0]); geo.clearWatch(ids[1]);"
        "  geo.getCurrentPosition(function () { got.push('late'); }); }));"
        "ids.push(geo.watchPosition(function () { got.push('b'); }));"
        "ids.push(geo.watchPosition(function () { got.push('c'); geo.clearWatch(ids[2]); }));");
    Inject();
    // b was cleared before its turn; the request added on the way waits for the next fix.
    EXPECT_EQ("a,c", Eval("got.join()"));
    Inject();
    EXPECT_EQ("a,c,late", Eval("got.join()"));
    EXPECT_EQ(GpsLog({0, 1}), Reports());
}

TEST_F(Geolocation, ArgumentsAreChecked) {
    Start();
    EXPECT_EQ(0u, Eval("geo.getCurrentPosition()").find("throw TypeError"));
    EXPECT_EQ(0u, Eval("geo.clearWatch()").find("throw TypeError"));
    EXPECT_EQ(GpsLog(), Reports());
}

}  // namespace
