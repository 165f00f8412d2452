#pragma once
// The calendar string ids and the clock type that the date and time formatter of
// the localised texts uses, and the installation of the glue's locale hooks.
#include <cstdint>
#include <ctime>

// Local calendar time of *seconds into *out: seconds, minutes, hours, day, month
// 0..11, years since 1900 and weekday 0 Sunday..6; day of year and daylight flag
// 0. Returns out. A null argument ends the process.
struct tm* vimo_localtime_r(const time_t* seconds, struct tm* out);

// The system string id of a name; -1 for an index outside its table.
int32_t glueGetMonthNameId(int32_t month);           // 0..11
int32_t glueGetMonthAbbrevId(int32_t month);         // 0..11
int32_t glueGetWeekdayNameId(int32_t day);           // 0 Sunday..6
int32_t glueGetWeekdayAbbrevId(int32_t day);         // 0 Sunday..6
int32_t glueGetMeridiemId(int32_t after_noon);       // the %P and %Q texts
int32_t glueGetMeridiemLowerId(int32_t after_noon);  // the %p and %q texts
uint32_t glueGetTimeSeparatorId();
// Copies a system string; its length, or 0 and an empty buffer (size > 0) on failure.
uint32_t glueCopyLocaleString(uint32_t id, char* buffer, uint32_t size);
// Non-zero for the 24-hour clock; 0 when the clock type cannot be read.
int32_t glueIs24HourClock();

// Hands the formatter and the localisation library what only the glue knows: the
// clock type, the calendar names, a document's string table and an application's
// language. Start-up calls it once.
void QxGuiGlue_InstallLocaleHooks();
