// The console's "alarms" and "timers" menus over the real alarm table and alarm
// manager, on the fake clock in a fixed zone: the option words, the commands'
// fixed answers, the event monitor and the countdown timers.
#include "qx_private/qx_mfgtest/qxsys_mfgAlarmsCmdTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/tests/qx_alarm_test_env.h"
#include "tests/support/qx_test_mftest.h"

namespace {

using alarmtest::Local;

const std::string kPass = "*hdr,result|*dat,PASS\r\n";

std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) {
        out.push_back(part);
    }
    return out;
}

// The data records of the output whose header begins with first_field, as name -> value.
std::vector<std::map<std::string, std::string>> Records(const std::string& out, const std::string& first_field) {
    std::vector<std::map<std::string, std::string>> records;
    const std::string head = "*hdr," + first_field + ",";
    for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
        const size_t bar = out.find("|*dat,", at);
        const size_t end = out.find("\r\n", bar);
        std::vector<std::string> names = Split(out.substr(at + 5, bar - at - 5), ',');
        std::vector<std::string> values = Split(out.substr(bar + 6, end - bar - 6), ',');
        std::map<std::string, std::string> record;
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
            record[names[i]] = values[i];
        }
        records.push_back(record);
    }
    return records;
}

class MfgAlarms : public testing::Test {
protected:
    void SetUp() override {
        alarmtest::InitPlatformOnce();
        // Wednesday 4 March 2026, 06:00 local: today's weekday bit is 0x04.
        FakeClock_Install(Local(2026, 3, 4, 6, 0), 0);
        service_ = Qx_Vos_MsgQueueCreate("srvThrQ", 64, 48);
        ASSERT_GT(service_, 0);
        Qx_UserAlarms_Init();
        Qx_AlarmMgr_Init(QXAPPID_SWITCHER, service_);
        Console("alarms clear");
    }
    void TearDown() override {
        Console("alarms unregister");
        FakeClock_Uninstall();
    }

    static std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }

    // The alarm records of the listing a line ends with.
    static std::vector<std::map<std::string, std::string>> Alarms(const std::string& line) {
        return Records(Console(line), "index");
    }

    static void Expire(int hour, int minute) {
        FakeClock_Set(Local(2026, 3, 4, hour, minute), 0);
        Qx_AlarmMgr_driver_service(kqx_msg_timer, QX_ALARM_MGR_TIMER_SUBTYPE, 0, Qx_AlarmMgr_GetTimers().alarm);
    }

    tQxVosMsgQueueHandle service_ = 0;
};

TEST_F(MfgAlarms, OptionWordsMakeTheAlarm) {
    const struct {
        const char* line;
        const char* time;
        const char* day_flags;
        const char* repeat;
        const char* snooze_sec;
        const char* snooze_num;
    } cases[] = {
        {"create 07:30 rep mon fri", "27000", "145", "128", "30", "4"},
        {"create 06:45 600 2 norep sun", "24300", "64", "0", "600", "2"},
        {"create 23:59 rep norep +tue", "86340", "2", "0", "30", "4"},
        {"create 12:09 65535 255 -wed", "43740", "4", "0", "65535", "255"},
        {"create 540 1 3 sat", "0", "32", "0", "540", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Console("alarms clear");
        const std::string out = Console(std::string("alarms ") + c.line);
        ASSERT_TRUE(EndsWith(out, kPass)) << out;
        const auto alarms = Records(out, "index");
        ASSERT_EQ(1u, alarms.size()) << out;
        EXPECT_EQ(c.time, alarms[0].at("time"));
        EXPECT_EQ(c.day_flags, alarms[0].at("day_flags"));
        EXPECT_EQ(c.repeat, alarms[0].at("repeat"));
        EXPECT_EQ(c.snooze_sec, alarms[0].at("snooze_sec"));
        EXPECT_EQ(c.snooze_num, alarms[0].at("snooze_num"));
        EXPECT_EQ("0", alarms[0].at("enabled"));
        EXPECT_EQ("classic_alarm", alarms[0].at("alert_type"));
    }
}

// A value the alarm cannot hold is refused with its reason, and no alarm is
// made or changed: not 00:00 for 25:99, not 4464 s for a snooze of 70000 s.
TEST_F(MfgAlarms, OptionValuesOutOfRangeAreRefusedNotCut) {
    const struct {
        const char* options;
        const char* reason;
    } cases[] = {
        {"25:99", "\"25:99\" is not a time HH:MM of 00:00 to 23:59"},
        {"24:00", "\"24:00\" is not a time HH:MM of 00:00 to 23:59"},
        {"12:60", "\"12:60\" is not a time HH:MM of 00:00 to 23:59"},
        {"07:3x", "\"07:3x\" is not a time HH:MM of 00:00 to 23:59"},
        {"07:30 70000", "\"70000\" is not a snooze time of 0 to 65535 seconds"},
        {"07:30 -5", "\"-5\" is not a snooze time of 0 to 65535 seconds"},
        {"07:30 soon", "\"soon\" is not a snooze time of 0 to 65535 seconds"},
        {"07:30 60 256", "\"256\" is not a snooze count of 0 to 255"},
    };
    Console("alarms clear");
    Console("alarms create 07:00 mon");
    for (const auto& c : cases) {
        for (const std::string verb : {"create ", "update 0 "}) {
            const std::string line = "alarms " + verb + c.options;
            SCOPED_TRACE(line);
            const std::string out = Console(line);
            EXPECT_EQ(std::string("alarms: ") + c.reason + "\r\n*hdr,result,error_code|*dat,FAIL,1\r\n", out);
        }
    }
    const auto alarms = Alarms("alarms list");
    ASSERT_EQ(1u, alarms.size());
    EXPECT_EQ("25200", alarms[0].at("time"));
    EXPECT_EQ("30", alarms[0].at("snooze_sec"));
}

// Taking away the only weekday leaves today's.
TEST_F(MfgAlarms, UpdateWithoutAnyWeekdayKeepsToday) {
    Console("alarms create 07:00 mon");
    const auto alarms = Alarms("alarms update 0 -mon 08:15");
    ASSERT_EQ(1u, alarms.size());
    EXPECT_EQ("4", alarms[0].at("day_flags"));
    EXPECT_EQ("29700", alarms[0].at("time"));
}

// A refused alarm must not look created.
TEST_F(MfgAlarms, AlarmBeyondTheClassicLimitFails) {
    for (int i = 0; i < 8; ++i) {
        const std::string out = Console("alarms create 0" + std::to_string(i) + ":00");
        ASSERT_TRUE(EndsWith(out, kPass)) << i << out;
    }
    const std::string out = Console("alarms create 09:00");
    EXPECT_EQ(Fail(2), out);
    EXPECT_EQ(8u, Alarms("alarms list").size());
}

TEST_F(MfgAlarms, CommandsWithFixedAnswers) {
    Console("alarms create 07:00");
    std::string out = Console("alarms enable");
    EXPECT_NE(std::string::npos, out.find("Invalid format. Specify alarm-id.")) << out;
    EXPECT_EQ(std::string::npos, out.find("*hdr")) << out;
    EXPECT_EQ(Fail(3), Console("alarms set_date 0 2024-05"));
    out = Console("alarms settime 2024-04-25 13:45");
    EXPECT_TRUE(EndsWith(out, Fail(1))) << out;
    EXPECT_TRUE(EndsWith(Console("alarms settime 2024/04/25 13:45"), Fail(1)));
    EXPECT_EQ("Trigger Alarm Manager not yet supported. Can't trigger\r\n", Console("alarms trigger"));
    // An id that names no alarm reaches the tester as the manager's refusal, without a listing.
    out = Console("alarms enable 123456789abc");
    EXPECT_EQ(0u, out.find("*hdr,result,error_code|*dat,FAIL,")) << out;
    EXPECT_EQ(std::string::npos, out.find("*hdr,index")) << out;
}

// The rows take an alarm reference alone; the value word they then read is not there.
TEST_F(MfgAlarms, ReferenceWithoutItsValueWordFailsAndKeepsTheAlarm) {
    Console("alarms create 07:00");
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"alarms set_unix_time 0", "Invalid format. Specify alarm-id unix_time.\r\n"},
        {"alarms set_creation_time 0", "Invalid format. Specify alarm-id unix_time.\r\n"},
        {"alarms set_date 0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(std::string(c.says) + Fail(3), Console(c.line));
    }
    const auto alarms = Alarms("alarms list");
    ASSERT_EQ(1u, alarms.size());
    EXPECT_EQ("25200", alarms[0].at("time"));
    EXPECT_EQ("0", alarms[0].at("has_date"));
}

TEST_F(MfgAlarms, ReferencesChangeTheNamedAlarm) {
    Console("alarms create 09:00");
    auto alarms = Alarms("alarms create 07:00");
    ASSERT_EQ(2u, alarms.size());
    EXPECT_EQ("25200", alarms[0].at("time"));  // the next to ring comes first
    char full[32];
    snprintf(full, sizeof(full), "%08llx%08llx", std::stoull(alarms[1].at("idhi"), nullptr, 16),
             std::stoull(alarms[1].at("idlo"), nullptr, 16));
    alarms = Alarms(std::string("alarms enable ") + full);
    ASSERT_EQ(2u, alarms.size());
    EXPECT_EQ("0", alarms[0].at("enabled"));
    EXPECT_EQ("1", alarms[1].at("enabled"));
    alarms = Alarms("alarms enable 0");
    EXPECT_EQ("1", alarms[0].at("enabled"));
    alarms = Alarms("alarms set_type 0 2 tok message");
    ASSERT_EQ(2u, alarms.size());
    EXPECT_EQ("alert_reminder", alarms[0].at("alert_type"));
    EXPECT_EQ("tok", alarms[0].at("alert_id"));
    EXPECT_EQ("message", alarms[0].at("alert_msg"));
    alarms = Alarms("alarms set_date 1 2026-03-05");
    ASSERT_EQ(2u, alarms.size());
    EXPECT_EQ("1", alarms[1].at("has_date"));
    EXPECT_EQ("2026", alarms[1].at("date.year"));
    EXPECT_EQ("3", alarms[1].at("date.month"));
    EXPECT_EQ("5", alarms[1].at("date.day"));
    EXPECT_EQ(1u, Alarms("alarms delete 0").size());
}

// What an expiry tells the monitor, with the alarm's 16-digit id.
TEST_F(MfgAlarms, MonitorSeesAnExpiryEvenAfterRepeatedRegistration) {
    for (int registrations : {1, 5}) {
        SCOPED_TRACE(registrations);
        Console("alarms clear");
        for (int i = 0; i < registrations; ++i) {
            const std::string out = Console("alarms register");
            ASSERT_TRUE(EndsWith(out, kPass)) << i << out;
        }
        FakeClock_Set(Local(2026, 3, 4, 6, 0), 0);
        Console("alarms create 06:01");
        const auto alarms = Alarms("alarms enable 0");
        ASSERT_EQ(1u, alarms.size());
        // The revision (upper word) moves with each change; the number stays.
        char number[16];
        snprintf(number, sizeof(number), "%08llx", std::stoull(alarms[0].at("idlo"), nullptr, 16));
        Console("alarms events");  // what the changes sent so far
        Expire(6, 1);
        const std::string out = Console("alarms events");
        EXPECT_TRUE(std::regex_search(out, std::regex(std::string("Alarm expired: [0-9a-f]{8}") + number + "\\.")))
            << out;
        EXPECT_EQ(std::string::npos, Console("alarms events").find("Alarm expired: "));
        Console("alarms dismiss 0");
    }
    Console("alarms unregister");
    Expire(6, 2);
    EXPECT_EQ(std::string::npos, Console("alarms events").find("expired"));
}

TEST_F(MfgAlarms, TimersStartWithTheirFlags) {
    std::string out = Console("alarms timers start 0 5000 60000 notify stop x");
    EXPECT_EQ(1u, CountOf(out, " Ignoring extra parameter\r\n")) << out;
    auto timers = Records(out, "timer");
    ASSERT_EQ(4u, timers.size()) << out;
    EXPECT_EQ("Countdown", timers[0].at("name"));
    EXPECT_EQ("Running", timers[0].at("state"));
    EXPECT_EQ("60000", timers[0].at("rollover"));
    EXPECT_EQ("1", timers[0].at("stop"));
    EXPECT_EQ("1", timers[0].at("notify"));
    EXPECT_EQ("Stopwatch", timers[1].at("name"));
    EXPECT_TRUE(EndsWith(out, kPass));

    EXPECT_EQ(Fail(1), Console("alarms timers start 1 70000 60000"));
    EXPECT_EQ(Fail(1), Console("alarms timers start 4 0 60000"));
    EXPECT_EQ("Invalid format. Specify timer-id.\r\n", Console("alarms timers pause"));

    timers = Records(Console("alarms timers pause 0"), "timer");
    ASSERT_EQ(4u, timers.size());
    EXPECT_EQ("Paused", timers[0].at("state"));
    timers = Records(Console("alarms timers start_labeled 2 0 9000 tea"), "timer");
    ASSERT_EQ(4u, timers.size());
    EXPECT_EQ("tea", timers[2].at("label"));
    EXPECT_EQ("0", timers[2].at("notify"));
    timers = Records(Console("alarms timers setlast 2"), "timer");
    ASSERT_EQ(4u, timers.size());
    EXPECT_EQ("1", timers[2].at("lastused"));
    EXPECT_EQ("0", timers[0].at("lastused"));
    timers = Records(Console("alarms timers free 2"), "timer");
    ASSERT_EQ(4u, timers.size());
    EXPECT_EQ("Uninitialized", timers[2].at("state"));
}

}  // namespace
