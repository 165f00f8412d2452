#pragma once
// The system's one date and time formatter: strftime-style conversions whose
// names and time separator come from the system string table in the user's
// language and whose 12- or 24-hour choice is the clock type setting.
#include <cstddef>
#include <cstdint>
#include <ctime>

struct PELUglueContext;

// What the formatter needs of the UI glue: the clock type, the system texts and
// the keys of the calendar names. The glue installs it at start-up; without it
// every name is empty and the clock has 12 hours.
struct tGlueStrftimeHost {
    int32_t (*is_24_hour_clock)();  // non-zero: the 24-hour clock
    // Copies the system text of a key; its length, 0 with an empty buffer when
    // the key is missing or the text does not fit.
    uint32_t (*get_sys_text)(uint32_t key, char* buffer, uint32_t size);
    int32_t (*month_name_key)(int32_t month);  // month 0..11
    int32_t (*month_short_name_key)(int32_t month);
    int32_t (*day_name_key)(int32_t weekday);  // weekday 0 Sunday..6
    int32_t (*day_short_name_key)(int32_t weekday);
    int32_t (*am_pm_upper_key)(int32_t after_noon);  // the %P and %Q texts
    int32_t (*am_pm_key)(int32_t after_noon);        // the %p and %q texts
    uint32_t (*time_separator_key)();
};
void GlueStrftime_SetHost(const tGlueStrftimeHost* host);

// Formats the record (seconds to weekday as struct tm orders them) with the
// pattern; the bytes written without the NUL. Nothing for a null buffer or size
// 0; an empty text and 1 for a null pattern or record.
size_t glue_strftime(PELUglueContext* context, char* buffer, size_t size, const char* pattern, const struct tm* time);
// One conversion after a "%": the bytes written into room, and the pattern moved
// past what it consumed.
size_t _formatConversion(PELUglueContext* context, char* out, size_t room, const char** pattern, const struct tm* time);
