/*
 * Checks the unit conversions and pace functions against fixed inputs and exact integer results.
 * Q7 values hold 128 steps per unit, so 128 stands for one meter, kilometer or mile. The
 * conversions share one signature and run through a function pointer, while the pace functions
 * differ in their arguments and are picked by a kind number.
 */
#include "qx_private/qx_util/qxutil_units.h"

#include <gtest/gtest.h>

namespace {

// Results are cut, not rounded: 7812 mm is just under the 7812.5 mm of one Q7 kilometer step and
// gives 0, and 2778 mm/s is 10000.8 meters per hour and gives 10000.
TEST(Units, ConversionTable) {
    struct Case {
        const char* name;
        uint32_t (*fn)(uint32_t);
        uint32_t in;
        uint32_t out;
    };
    const Case cases[] = {
        {"MmToQ7Meters", Qxutil_Units_MmToQ7Meters, 1000, 128},
        {"MmToQ7Meters", Qxutil_Units_MmToQ7Meters, 0xFFFFFFFFu, 549755813},  // 64-bit product, no wrap
        {"Q7MetersToMm", Qxutil_Units_Q7MetersToMm, 128, 1000},
        {"Q7MetersToMm", Qxutil_Units_Q7MetersToMm, 1, 7},                                   // truncates
        {"Q7MetersToMm", Qxutil_Units_Q7MetersToMm, QXUTIL_UNITS_Q7M_MAX + 1, 4294967007u},  // recorded, goes on
        {"MmToQ7Yards", Qxutil_Units_MmToQ7Yards, 914400, 128056},
        {"MmToQ7Km", Qxutil_Units_MmToQ7Km, 1000000, 128},
        {"MmToQ7Km", Qxutil_Units_MmToQ7Km, 7812, 0},
        {"MmToQ7Miles", Qxutil_Units_MmToQ7Miles, 1609344, 128},
        {"MmPerSecToMetersPerHour", Qxutil_Units_MmPerSecToMetersPerHour, 2778, 10000},
        {"MmPerSecToMilliMph", Qxutil_Units_MmPerSecToMilliMph, 447040, 1000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fn(c.in), c.out) << c.name << "(" << c.in << ")";
    }
}

// Takes Q7 meters and milliseconds and gives mm/s: 640 is 5 m, and 5000 mm in 2 s is 2500. A zero
// time yields 0.
TEST(Units, SpeedFromDistance) {
    EXPECT_EQ(Qxutil_Units_SpeedFromDistance(128 * 5, 2000), 2500u);
    EXPECT_EQ(Qxutil_Units_SpeedFromDistance(128 * 5, 0), 0u);
    EXPECT_EQ(Qxutil_Units_SpeedFromDistance(0, 1000), 0u);
    // 100 km in one hour.
    EXPECT_EQ(Qxutil_Units_SpeedFromDistance(12800000, 3600000), 27777u);
}

TEST(Units, PaceTable) {
    struct Case {
        const char* name;
        int kind;  // 0 km, 1 mile, 2 yards, 3 meters
        uint32_t speed;
        // Length of the stretch for kinds 2 and 3; the other two ignore it.
        uint32_t units;
        uint16_t minutes;
        uint16_t seconds;
    };
    const Case cases[] = {
        {"km", 0, 2778, 0, 5, 59},       {"km", 0, 0, 0, 0, 0},
        {"km", 0, 1, 0, 16666, 40},                                       // 1000000 s per km
        {"mile", 1, 1000, 0, 26, 49},    {"yards", 2, 1000, 100, 1, 31},  // 91.4 m at 1 m/s
        {"meters", 3, 2000, 400, 3, 20}, {"meters", 3, 0, 400, 0, 0},
    };
    for (const Case& c : cases) {
        // The 77s make the zero-speed rows prove that both fields are overwritten with 0.
        tQxutilPace pace = {77, 77};
        switch (c.kind) {
            case 0: Qxutil_Units_PacePerKm(&pace, c.speed); break;
            case 1: Qxutil_Units_PacePerMile(&pace, c.speed); break;
            case 2: Qxutil_Units_PacePerYards(&pace, c.speed, c.units); break;
            default: Qxutil_Units_PacePerMeters(&pace, c.speed, c.units); break;
        }
        EXPECT_EQ(pace.minutes, c.minutes) << c.name << " at " << c.speed;
        EXPECT_EQ(pace.seconds, c.seconds) << c.name << " at " << c.speed;
    }
    Qxutil_Units_PacePerKm(nullptr, 2778);  // does nothing
}

}  // namespace
