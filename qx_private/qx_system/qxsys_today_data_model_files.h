#pragma once
// The companion files of the today data model and their readers. Each file is
// one CBOR item read whole into a tree on the heap the model was given. The
// basic readers fill the model's snapshot from a parsed tree; the extended ones
// read a file again, from the caller's private data folder, into a record the
// caller supplies.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_today_data_model_types.h"
#include "qx_private/qx_util/qx_smo.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr char QX_TODAY_PRIVATE_DATA[] = "/private/data/";
constexpr uint32_t QX_TODAY_PATH_SIZE = 256;
constexpr uint32_t QX_TODAY_ASSERT_TYPE = 16;

// The heap every tree of the model lives on (null: the process heap).
void Qxsys_Today_SetHeap(tQxSmoAllocator* heap);
tQxSmoAllocator* Qxsys_Today_GetHeap();

// Reads and parses a whole file: 0 and the tree; 1 null argument; 2 no memory;
// 3 the file does not open, reads short or does not parse.
eQxStatus Qxsys_Today_ReadCborFile(tQxSmoAllocator* heap, const char* path, tQxSmo** tree);
// The member as a 32-bit integer (a double truncated toward zero, then its low
// 32 bits); -1 when missing or not a number.
int32_t Qxsys_Today_GetInt(const tQxSmo* map, const char* key);
// The whole 64-bit member; -1 when missing or not a number.
int64_t Qxsys_Today_GetInt64(const tQxSmo* map, const char* key);
// True when the member is there and is a number.
bool Qxsys_Today_HasInt(const tQxSmo* map, const char* key);
// True when the date's calendar day is that of the clock now (no time zone).
bool Qxsys_Today_IsToday(int64_t date);
// Today's weekday by the local clock, 0 Sunday.
uint32_t Qxsys_Today_LocalWeekday();
// "food-<Weekday>.cbor" of a weekday, 0 Sunday.
const char* Qxsys_Today_FoodFileName(uint32_t weekday);
// Records a non-fatal assertion of the model's type naming a function.
void Qxsys_Today_AssertLog(uintptr_t func_addr, uint32_t line, const char* func, const char* expr);
// Moves every file staged for the application into "/system/approot/<id>/private/data/":
// 0 when at least one moved, 14 when none was staged, 3 when a move failed.
eQxStatus Qxsys_Today_MoveReceivedFiles(uint32_t app_id);
// Serialises the tree into a new file (mode 0664): 0; 1 null argument; 2 no
// memory; 3 serialisation, open or write failure. system_path: a folder of
// another application, which the system writes itself.
eQxStatus Qxsys_Today_WriteCborFile(const char* path, const tQxSmo* tree, bool system_path);
// One subscriber of a model (the caller holds the model's lock). Subscribe
// opens a channel of the file-transfer type to the queue: 1 for a queue below
// 1, the negated channel error; an existing channel is replaced after an
// assertion naming func and expr. Unsubscribe gives 1 without a channel and
// clears it even when the close fails (an assertion naming func and expr).
// Notify sends the refresh message: 14 without a channel, else the send status,
// each failure an assertion naming func.
eQxStatus Qxsys_Model_Subscribe(tQxVosMsgChannelHandle* token, tQxVosMsgQueueHandle queue,
                                tQxVosMsgChannelCloseFn on_close, uintptr_t func_addr, const char* func,
                                const char* expr);
eQxStatus Qxsys_Model_Unsubscribe(tQxVosMsgChannelHandle* token, uintptr_t func_addr, const char* func,
                                  const char* expr);
eQxStatus Qxsys_Model_Notify(tQxVosMsgChannelHandle token, uintptr_t func_addr, const char* func);
// Reads "/private/data/" + name and runs parse on it, then frees the tree.
eQxStatus Qxsys_Today_ReadPrivateFile(const char* name, eQxStatus (*parse)(const tQxSmo* tree, void* record),
                                      void* record);

// Basic readers: 1 for a null argument (with an assertion), else 0 unless said.
eQxStatus Qxsys_Today_ParseSleepBasic(const tQxSmo* tree, tQxTodayData* snapshot);
eQxStatus Qxsys_Today_ParseWaterBasic(const tQxSmo* tree, tQxTodayData* snapshot);
eQxStatus Qxsys_Today_ParseWeightBasic(const tQxSmo* tree, tQxTodayData* snapshot);
eQxStatus Qxsys_Today_ParseUserInfo(const tQxSmo* tree, tQxTodayData* snapshot);
// 3 without "weeklySummary" (the block is left as it was).
eQxStatus Qxsys_Today_ParseExerciseBasic(const tQxSmo* tree, tQxTodayData* snapshot);
eQxStatus Qxsys_Today_ParseReadiness(const tQxSmo* tree, tQxTodayData* snapshot);
eQxStatus Qxsys_Today_ParseFoodBasic(const tQxSmo* tree, tQxTodayData* snapshot);
// 3 without "cycles". Remembers the snapshot's cycles for the cycle queries.
eQxStatus Qxsys_Today_ParseVantrel(const tQxSmo* tree, tQxTodayData* snapshot);
// Forgets the cycles a parse pointed at, as before any parse. For tests.
void Qxsys_Today_ForgetCyclesForTest();

// Extended readers of "/private/data/" files: 0 or the file's read status.
eQxStatus Qxsys_Today_ParseSleepExtended(tQxTodaySleep* record);
eQxStatus Qxsys_Today_ParseWaterExtended(tQxTodayWater* record);
// unit 0 or 1: 1 for a larger unit, 14 when no map has that unit.
eQxStatus Qxsys_Today_ParseWeightExtended(tQxTodayWeight* record, uint32_t unit);
// 3 without activities.
eQxStatus Qxsys_Today_ParseExerciseExtended(tQxTodayExercise* record);
// 5 when no file of this week counted.
eQxStatus Qxsys_Today_ParseFoodWeek(tQxTodayFoodWeek* record);
// The record is not cleared first; 3 for a missing header or history member.
eQxStatus Qxsys_Today_ParseHRExtended(tQxTodayHeartRate* record);

// Cycle queries over the remembered cycles: 1 before any cycle file was read;
// 11 when no cycle covers now.
eQxStatus Qxsys_Today_GetCurrentCycle(tQxTodayCycle* out);
eQxStatus Qxsys_Today_GetCycleDetails(tQxTodayCycleDetails* out);
