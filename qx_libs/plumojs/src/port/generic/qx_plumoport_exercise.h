#pragma once
// The exercise port of this program. There is no exercise service behind it:
// the port keeps the statistics itself in the exercise library's workout record
// and advances them by a speed model driven by the heart rate (or, without one,
// by the clock) and a speed factor per kind of exercise. Every statistics read
// first brings the record up to date. The heart-rate samples of an exercise come
// from the sensor port, which shares one registration between scripts and
// exercises. Application thread only.
#include <cstdint>

struct tQxExerciseWorkout;
struct tQxPlumoportHeartRateSample;

// The exercise types of the exercise module, in its text table's order.
enum eQxPlumoportExerciseType : int32_t {
    kqx_exercise_run = 0,
    kqx_exercise_treadmill = 1,
    kqx_exercise_hiking = 2,
    kqx_exercise_weight = 3,
    kqx_exercise_cycling = 4,
    kqx_exercise_elliptical = 5,
    kqx_exercise_spinning = 6,
    kqx_exercise_yoga = 7,
    kqx_exercise_stair_climber = 8,
    kqx_exercise_circuit_training = 9,
    kqx_exercise_bootcamp = 10,
    kqx_exercise_pilates = 11,
    kqx_exercise_kickboxing = 12,
    kqx_exercise_tennis = 13,
    kqx_exercise_martial_arts = 14,
    kqx_exercise_golf = 15,
    kqx_exercise_walk = 16,
    kqx_exercise_workout = 17,
    kqx_exercise_swim = 18,
    kqx_exercise_custom = 19,  // named by the application
    kqx_exercise_none = 21,    // before the first start
};

// Kinds of the speed model.
enum eQxPlumoportExerciseAlg : uint8_t {
    kqx_exercise_alg_other = 0,
    kqx_exercise_alg_walk = 1,
    kqx_exercise_alg_run = 2,
    kqx_exercise_alg_cycle = 3,
    kqx_exercise_alg_swim = 4,
};

struct tQxPlumoportExerciseOptions {
    uint8_t gps;
    uint8_t autopause;
    uint8_t disable_touch;
    int32_t pool_length;  // metres
};

// The port's state in the port context.
struct tQxPlumoportExerciseCtx {
    tQxExerciseWorkout* exercise_stats;  // from Init to Deinit
    uint8_t can_activity;
    uint8_t can_heart_rate;
    uint8_t can_location;
    uint8_t alg_type;           // eQxPlumoportExerciseAlg; 0 before any configuration
    uint16_t swim_pool_length;  // metres; 1 before any swim
};

// Caches the permissions and allocates the record (zeroed).
void Qx_Plumoport_Exercise_Init();
void Qx_Plumoport_Exercise_Deinit();
// Takes the heart rate (with "access_heart_rate"), clears the running flag and
// the active time (the other totals carry over) and picks the speed model.
void Qx_Plumoport_Exercise_Configure(int32_t type, const tQxPlumoportExerciseOptions* options);
void Qx_Plumoport_Exercise_Start();
void Qx_Plumoport_Exercise_Pause(bool automatic);
void Qx_Plumoport_Exercise_Resume(bool automatic);
void Qx_Plumoport_Exercise_Stop();
// Nothing to tell without an exercise service.
void Qx_Plumoport_Exercise_SplitLap();
void Qx_Plumoport_Exercise_SetAutopause(bool enabled);
void Qx_Plumoport_Exercise_SetTouchDisabled(bool disabled);
// Brings the record up to date (only while running).
void Qx_Plumoport_Exercise_Update();
// The host's location and statistics messages: each an update.
void Qx_Plumoport_Exercise_OnLocationUpdate();
void Qx_Plumoport_Exercise_OnLocationEvent();
void Qx_Plumoport_Exercise_OnStats();
// The model's speed now, in m/s.
double Qx_Plumoport_Exercise_ModelSpeed();

// Statistics, each after an update: active time (ms), calories, steps, distance
// (m), elevation gain, speeds (m/s) and paces (s/km, 0 at speed 0), swim lengths.
uint32_t Qx_Plumoport_Exercise_GetActiveTime();
uint32_t Qx_Plumoport_Exercise_GetCalories();
uint32_t Qx_Plumoport_Exercise_GetSteps();
uint32_t Qx_Plumoport_Exercise_GetDistance();
uint32_t Qx_Plumoport_Exercise_GetElevationGain();
double Qx_Plumoport_Exercise_GetCurrentSpeed();
double Qx_Plumoport_Exercise_GetMaxSpeed();
double Qx_Plumoport_Exercise_GetAverageSpeed();
uint32_t Qx_Plumoport_Exercise_GetCurrentPace();
uint32_t Qx_Plumoport_Exercise_GetAveragePace();
uint32_t Qx_Plumoport_Exercise_GetSwimLengths();
// Heart rates as they stand (no update); false while there is none.
bool Qx_Plumoport_Exercise_GetCurrentHeartRate(uint8_t* bpm);
bool Qx_Plumoport_Exercise_GetMaxHeartRate(uint8_t* bpm);
bool Qx_Plumoport_Exercise_GetAverageHeartRate(uint8_t* bpm);
// The details of the last swim length, which only an exercise service knows:
// 0, and no dominant stroke (null).
uint32_t Qx_Plumoport_Exercise_GetSwimLengthStart();
uint32_t Qx_Plumoport_Exercise_GetSwimLengthDuration();
uint32_t Qx_Plumoport_Exercise_GetSwimLengthStrokes();
const char* Qx_Plumoport_Exercise_GetSwimLengthDominantStroke();

// The lap's statistics: the same values as the whole exercise's.
uint32_t Qx_Plumoport_Exercise_GetLapActiveTime();
uint32_t Qx_Plumoport_Exercise_GetLapCalories();
uint32_t Qx_Plumoport_Exercise_GetLapSteps();
uint32_t Qx_Plumoport_Exercise_GetLapDistance();
uint32_t Qx_Plumoport_Exercise_GetLapElevationGain();
double Qx_Plumoport_Exercise_GetLapCurrentSpeed();
double Qx_Plumoport_Exercise_GetLapMaxSpeed();
double Qx_Plumoport_Exercise_GetLapAverageSpeed();
uint32_t Qx_Plumoport_Exercise_GetLapCurrentPace();
uint32_t Qx_Plumoport_Exercise_GetLapAveragePace();
bool Qx_Plumoport_Exercise_GetLapCurrentHeartRate(uint8_t* bpm);
bool Qx_Plumoport_Exercise_GetLapMaxHeartRate(uint8_t* bpm);
bool Qx_Plumoport_Exercise_GetLapAverageHeartRate(uint8_t* bpm);
