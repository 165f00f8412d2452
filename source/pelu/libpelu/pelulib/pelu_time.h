#pragma once
// The UI library's clocks and UTC calendar conversion.
#include <cstdint>
#include <ctime>

// The host wall clock (gettimeofday) in microseconds and in milliseconds.
uint64_t pelu_time_us();
uint64_t pelu_time_ms();
// UTC broken-down time of seconds since 1970 on the proleptic Gregorian calendar;
// null (22 reported) for null arguments or a time before 0001-01-01.
struct tm* pelu_gmtime_r(const int64_t* seconds, struct tm* out);
