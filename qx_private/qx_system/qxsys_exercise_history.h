#pragma once
// The exercise history: the last three finished exercises in a three-slot ring,
// kept in "/system/service/exhist/exhist.cbor", and the word that describes the
// exercise in progress. Every operation after start-up holds "ExHist".
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QXSYS_EXHIST_SLOTS = 3;
constexpr char QXSYS_EXHIST_FOLDER[] = "/system/service/exhist";
constexpr char QXSYS_EXHIST_PATH[] = "/system/service/exhist/exhist.cbor";

// One finished exercise; the file's member name of each field in front of it.
struct tQxExerciseHistoryEntry {
    uint32_t start_time;   // "t": epoch seconds
    uint32_t active_ms;    // "e"
    uint16_t type;         // "x"
    uint8_t avg_hr;        // "ah"
    uint8_t peak_hr;       // "ph"
    uint32_t distance_mm;  // "d"
    uint16_t elevation;    // "eg"
    uint16_t calories;     // "cb"
    uint16_t steps;        // "s"
    uint32_t unit;         // "u": 0 or 1
    uint16_t pace_min;     // "pm"
    uint16_t pace_sec;     // "ps"
    int32_t max_speed;     // "ms": metres per hour or thousandths of a mile per hour by the unit
    int32_t avg_speed;     // "as": mm/s
    uint8_t reserved[64];  // not kept in the file
};
static_assert(sizeof(tQxExerciseHistoryEntry) == 104, "history entries are 104 bytes");
static_assert(offsetof(tQxExerciseHistoryEntry, unit) == 24, "the unit follows the steps and a pad");
static_assert(offsetof(tQxExerciseHistoryEntry, reserved) == 40, "64 reserved bytes end the entry");

// Loads the file (a missing or malformed one leaves the history empty or partial);
// always 0. Start-up calls it once before other threads use the history.
eQxStatus Qxsys_ExerciseHistory_Init();
// 1 for a null entry. The fourth entry overwrites the oldest.
eQxStatus Qxsys_ExerciseHistory_Add(const tQxExerciseHistoryEntry* entry);
// Entries started at or after local midnight six days before today (0..3).
uint32_t Qxsys_ExerciseHistory_CountRecent();
// The n-th newest entry: 1 for n above 2 or a null out; 14 for an empty slot.
eQxStatus Qxsys_ExerciseHistory_Get(uint32_t n, tQxExerciseHistoryEntry* out);
// Writes the file when the history changed since the last save; 0, or 3 when the
// file could not be written.
eQxStatus Qxsys_ExerciseHistory_Save();
// The in-progress exercise word (its low 16 bits the exercise type, 0 none); 1 for null.
eQxStatus Qxsys_ExerciseHistory_GetCurrentExercise(uint64_t* out);
eQxStatus Qxsys_ExerciseHistory_SetCurrentExercise(const uint64_t* in);
