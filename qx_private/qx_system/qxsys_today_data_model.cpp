/*
 * Keeps one in-memory snapshot of health data, filled from CBOR files, and turns entries logged by
 * the user into files for the companion. Qxapp_Today_ModelInit has to come first: it stores the
 * heap and the application id, reads the files into the snapshot and notifies subscribers through
 * the channel token. Quick getters copy parts of the snapshot under one mutex, while the extended
 * ones call a parser on each request. Logging changes the snapshot, then writes a small CBOR file
 * and stages it for transfer. A separate call asks the companion to send its data.
 */
#include "qx_private/qx_system/qxsys_today_data_model.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_today_data_model_files.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_today_data_model";
static constexpr uint32_t kInformAssertType = 14;

// The sample values the quick getters answer until the tiles show real data.
static constexpr int32_t kSampleWaterGoal = 500000;
static constexpr int32_t kSampleWaterAmount = 50000;
static constexpr int32_t kSampleWeight = 50000;
static constexpr int32_t kSampleFoodGoal = 50000;
static constexpr int32_t kSampleFoodIntake = 5000;
static constexpr uint16_t kSampleSleepTotal = 300;
static constexpr int16_t kSampleSleepGoal = 500;
static constexpr uint8_t kSampleSleepScore = 85;
static constexpr uint8_t kSampleExerciseGoal = 5;
static constexpr uint8_t kSampleExerciseProgress = 2;

// Water log units: fluid ounces, millilitres and cups, in millilitres x 1000.
static constexpr double kWaterFactors[] = {29574.0, 1000.0, 236588.0};

static tQxVosLazyMutex s_lock = {{}, {}, "Today Model Mutex"};
using tQxTodayLock = tQxVosLazyLock<&s_lock>;

// QXAPPID_INVALID until the model is initialised; logging is refused while it has that value.
static int32_t s_app_id = QXAPPID_INVALID;
static bool s_initialised = false;
// The channel to the subscribers; 0 when there is none.
static tQxVosMsgChannelHandle s_token = 0;
// Not cleared when the files are read again, so a file that can't be read leaves its earlier
// values in place.
static tQxTodayData s_data = {};

// Each name belongs to the reader at the same index in the next table. Food isn't listed because
// its file name depends on the weekday.
static const char* const kSnapshotFiles[] = {"sleep.cbor", "vantrel.cbor",  "water.cbor",    "weight.cbor",
                                             "user.cbor",  "exercise.cbor", "readiness.cbor"};
static eQxStatus (*const kSnapshotReaders[])(const tQxSmo*, tQxTodayData*) = {
    Qxsys_Today_ParseSleepBasic,  Qxsys_Today_ParseVantrel,  Qxsys_Today_ParseWaterBasic,
    Qxsys_Today_ParseWeightBasic, Qxsys_Today_ParseUserInfo, Qxsys_Today_ParseExerciseBasic,
    Qxsys_Today_ParseReadiness};
// Compares the lengths only; the order of the two tables has to be kept in step by hand.
static_assert(sizeof(kSnapshotFiles) / sizeof(kSnapshotFiles[0]) ==
                  sizeof(kSnapshotReaders) / sizeof(kSnapshotReaders[0]),
              "one reader per snapshot file");

// Takes the model's lock, so the token isn't cleared while another call is using it.
static void prv_on_channel_closed(void* ctx) {
    (void)ctx;
    tQxTodayLock lock;
    s_token = 0;
}

// Call with the model's lock held, as the readers write straight into s_data. Each file stands
// alone: one that can't be read is logged and skipped, and the rest are still read.
static void prv_deserialize_files(const char* folder) {
    char path[QX_TODAY_PATH_SIZE];
    for (size_t i = 0; i < sizeof(kSnapshotFiles) / sizeof(kSnapshotFiles[0]); ++i) {
        // Folder and name are joined without a separator, so folder has to end with one.
        snprintf(path, sizeof(path), "%s%s", folder, kSnapshotFiles[i]);
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Deserializing the following file: %s", path);
        tQxSmo* tree = nullptr;
        if (Qxsys_Today_ReadCborFile(Qxsys_Today_GetHeap(), path, &tree) != kqx_ok) {
            Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&prv_deserialize_files), __LINE__,
                                  "prv_deserialize_files", "0");
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to deserialize %s\n", kSnapshotFiles[i]);
            continue;
        }
        kSnapshotReaders[i](tree, &s_data);
        // The tree is this function's to free, once its reader has copied the values out.
        Qx_Smo_Delete(tree);
    }
    // The name is chosen by the local weekday, so only the current day's food file feeds the
    // snapshot.
    snprintf(path, sizeof(path), "%s%s", folder, Qxsys_Today_FoodFileName(Qxsys_Today_LocalWeekday()));
    tQxSmo* tree = nullptr;
    if (Qxsys_Today_ReadCborFile(Qxsys_Today_GetHeap(), path, &tree) != kqx_ok) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&prv_deserialize_files), __LINE__, "prv_deserialize_files",
                              "0");
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to deserialize %s\n", path);
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Deserializing the following file: %s", path);
    Qxsys_Today_ParseFoodBasic(tree, &s_data);
    Qx_Smo_Delete(tree);
}

// The first call stores the heap and reads the files in any case. A later call ignores its heap
// argument and reads again only if received files were moved in; otherwise it returns kqx_ok
// without notifying anyone.
eQxStatus Qxapp_Today_ModelInit(tQxSmoAllocator* heap) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "STARTED the TODAY MODEL");
    tQxTodayLock lock;
    const bool first = !s_initialised;
    if (first) {
        Qxsys_Today_SetHeap(heap);
        s_initialised = true;
    }
    // The process id serves as the application id and picks the folder: id 12 gives
    // "/system/approot/12" followed by QX_TODAY_PRIVATE_DATA.
    s_app_id = static_cast<int32_t>(Qx_Vos_GetCurrentProcessId());
    char folder[QX_TODAY_PATH_SIZE];
    snprintf(folder, sizeof(folder), "/system/approot/%d%s", s_app_id, QX_TODAY_PRIVATE_DATA);
    // Moved before the files are read, so that newly received ones are part of this snapshot.
    const bool moved = Qxsys_Today_MoveReceivedFiles(static_cast<uint32_t>(s_app_id)) == kqx_ok;
    if (!first && !moved) {
        return kqx_ok;
    }
    prv_deserialize_files(folder);
    // Sent after the snapshot is filled. The result is that of the notice; files that couldn't be
    // read show only in the log.
    return Qxsys_Model_Notify(s_token, reinterpret_cast<uintptr_t>(&Qxapp_Today_ModelInit), "Qxapp_Today_ModelInit");
}

int32_t Qxapp_Today_GetAppId() {
    tQxTodayLock lock;
    return s_app_id;
}

eQxStatus Qxapp_Today_Register(tQxVosMsgQueueHandle queue) {
    tQxTodayLock lock;
    return Qxsys_Model_Subscribe(&s_token, queue, prv_on_channel_closed,
                                 reinterpret_cast<uintptr_t>(&Qxapp_Today_Register), "Qxapp_Today_Register",
                                 "!QX_HANDLE_IS_VALID(s_ctx.token)");
}

eQxStatus Qxapp_Today_Unregister() {
    tQxTodayLock lock;
    return Qxsys_Model_Unsubscribe(&s_token, reinterpret_cast<uintptr_t>(&Qxapp_Today_Unregister),
                                   "Qxapp_Today_Unregister", "Qx_Vos_MsgChannelClose(s_ctx.token) == kqx_ok");
}

void Qxapp_Today_ResetForTest() {
    // The token is copied under the lock but the channel is closed outside it, since the channel's
    // closing callback takes the same lock.
    tQxVosMsgChannelHandle token = 0;
    {
        tQxTodayLock lock;
        token = s_token;
    }
    if (token > 0) {
        Qx_Vos_MsgChannelClose(token);
    }
    tQxTodayLock lock;
    s_token = 0;
    s_app_id = QXAPPID_INVALID;
    s_initialised = false;
    s_data = {};
    Qxsys_Today_ForgetCyclesForTest();
    Qxsys_Today_SetHeap(nullptr);
}

static uint32_t prv_now() { return Qx_Vos_GetLocalSeconds(nullptr); }

eQxStatus Qxapp_Today_GetSummary(tQxTodaySummary* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    // The copy is made whole under the lock, so the caller can't get a mix of an older and a newer
    // snapshot. The other getters rely on the same rule.
    tQxTodayLock lock;
    *out = s_data.summary;
    return kqx_ok;
}

// Starts from the stored record, then replaces the time, the goal and the progress. The remaining
// fields are the ones read from the file.
eQxStatus Qxapp_Today_GetExerciseBasic(tQxTodayExerciseBasic* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxTodayLock lock;
    *out = s_data.exercise;
    out->sent_time = prv_now();
    out->weekly_goal = kSampleExerciseGoal;
    out->progress = kSampleExerciseProgress;
    return kqx_ok;
}

// The goal and the amount come from the samples, so a logged drink changes the stored amount but
// not the one answered here.
eQxStatus Qxapp_Today_GetWaterBasic(tQxTodayWaterBasic* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxTodayLock lock;
    *out = s_data.water;
    out->sent_time = prv_now();
    out->goal = kSampleWaterGoal;
    out->today_amount = kSampleWaterAmount;
    return kqx_ok;
}

// Index 0 or 1 picks the weight record and anything higher is refused before it is used. Logging
// writes record 1 for unit 0 and record 0 for other units.
eQxStatus Qxapp_Today_GetWeightBasic(tQxTodayWeightBasic* out, uint32_t index) {
    if (out == nullptr || index > 1) {
        return kqx_invalid_param;
    }
    tQxTodayLock lock;
    *out = s_data.weight[index];
    out->sent_time = prv_now();
    out->goal_weight = -1;
    out->latest_weight = kSampleWeight;
    return kqx_ok;
}

eQxStatus Qxapp_Today_GetFoodBasic(tQxTodayFoodBasic* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxTodayLock lock;
    *out = s_data.food;
    out->sent_time = prv_now();
    out->goal = kSampleFoodGoal;
    out->calories_in = kSampleFoodIntake;
    return kqx_ok;
}

// The time asleep, the goal and the main score are samples; the rest of the record is the stored
// one.
eQxStatus Qxapp_Today_GetSleepBasic(tQxTodaySleepBasic* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxTodayLock lock;
    *out = s_data.sleep;
    out->sent_time = prv_now();
    out->total_asleep = kSampleSleepTotal;
    out->goal = kSampleSleepGoal;
    out->main_score = kSampleSleepScore;
    return kqx_ok;
}

// Nothing is replaced here: the stored readiness is returned as it is.
eQxStatus Qxapp_Today_GetReadiness(tQxTodayReadiness* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxTodayLock lock;
    *out = s_data.readiness;
    return kqx_ok;
}

// Gives the stored values without the samples that the quick getters put over them, so effects of
// logging can be seen here.
eQxStatus Qxsys_Today_CopySnapshot(tQxTodayData* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxTodayLock lock;
    *out = s_data;
    return kqx_ok;
}

// The lock also covers the cycle state kept by the helpers, which the reset for tests drops under
// the same lock.
eQxStatus Qxapp_Today_GetCurrentCycle(tQxTodayCycle* out) {
    tQxTodayLock lock;
    return Qxsys_Today_GetCurrentCycle(out);
}

eQxStatus Qxapp_Today_GetCycleDetails(tQxTodayCycleDetails* out) {
    tQxTodayLock lock;
    return Qxsys_Today_GetCycleDetails(out);
}

// Before Qxapp_Today_ModelInit the module has no heap, so this and the other extended getters
// answer kqx_error until then. The parser runs with the lock held and fills out directly.
eQxStatus Qxapp_Today_GetHeartRate(tQxTodayHeartRate* out) {
    tQxTodayLock lock;
    return s_initialised ? Qxsys_Today_ParseHRExtended(out) : kqx_error;
}

eQxStatus Qxapp_Today_GetExercises(tQxTodayExercise* out) {
    tQxTodayLock lock;
    return s_initialised ? Qxsys_Today_ParseExerciseExtended(out) : kqx_error;
}

eQxStatus Qxapp_Today_GetWaterLogs(tQxTodayWater* out) {
    tQxTodayLock lock;
    return s_initialised ? Qxsys_Today_ParseWaterExtended(out) : kqx_error;
}

eQxStatus Qxapp_Today_GetWeight(tQxTodayWeight* out, uint32_t unit) {
    tQxTodayLock lock;
    return s_initialised ? Qxsys_Today_ParseWeightExtended(out, unit) : kqx_error;
}

eQxStatus Qxapp_Today_GetFoodWeek(tQxTodayFoodWeek* out) {
    tQxTodayLock lock;
    return s_initialised ? Qxsys_Today_ParseFoodWeek(out) : kqx_error;
}

eQxStatus Qxapp_Today_GetSleep(tQxTodaySleep* out) {
    tQxTodayLock lock;
    return s_initialised ? Qxsys_Today_ParseSleepExtended(out) : kqx_error;
}

// The values are indexes into kLogPrefixes, so a new kind needs a prefix at the same place.
enum eQxTodayLogKind : uint32_t {
    kqx_today_log_water = 0,
    kqx_today_log_weight = 1,
    kqx_today_log_temperature = 2,
};

static const char* const kLogPrefixes[] = {"water_log_", "weight_log_", "temp_log_"};

// The entry's effect on the snapshot, under the model's lock.
static void prv_apply_log(const tQxTodayLogEntry* entry, uint32_t kind) {
    tQxTodayLock lock;
    // Water is added to the day's amount: value 2 in unit 2 adds 2 * 236588 = 473176, which is
    // 473.176 millilitres. The unit indexes the factors unchecked, so the caller must have limited
    // it to 0 to 2. A temperature changes nothing in the snapshot.
    if (kind == kqx_today_log_water) {
        s_data.water.today_amount += static_cast<int32_t>(entry->value * kWaterFactors[entry->unit]);
    } else if (kind == kqx_today_log_weight) {
        // A weight replaces the latest one and is stored times 1000, so 70.5 becomes 70500.
        s_data.weight[entry->unit == 0 ? 1 : 0].latest_weight = static_cast<int32_t>(entry->value * 1000.0);
    }
}

// Stamps the entry, builds its tree, updates the snapshot, writes the file, stages it and removes
// it again. With via_today the file goes to the stored application's folder through the system's
// calls; without it the path is QX_TODAY_PRIVATE_DATA plus the name, and the public file calls are
// used.
static eQxStatus prv_handle_logging(tQxTodayLogEntry* entry, uint32_t kind, bool via_today) {
    if (entry == nullptr) {
        return kqx_invalid_param;
    }
    int32_t app_id;
    {
        tQxTodayLock lock;
        if (!s_initialised || s_app_id == static_cast<int32_t>(QXAPPID_INVALID)) {
            return kqx_error;
        }
        // Copied so that building, writing and staging can run without holding the lock.
        app_id = s_app_id;
    }
    // Only three volume units have a factor; another would log a made-up amount.
    if (kind == kqx_today_log_water && (entry->unit < 0 || entry->unit > 2)) {
        return kqx_invalid_param;
    }
    // Written into the caller's entry, and also used in the file name: a water entry at time 1000
    // becomes "water_log_1000.cbor".
    entry->time = Qx_Vos_GetRtcSeconds(nullptr);
    // The arguments are variadic, so the casts have to give each one the type its letter takes: a
    // 64-bit integer for I, a double for f and an int for i. The unit travels as "locale".
    tQxSmo* tree =
        Qx_Smo_Build(Qxsys_Today_GetHeap(), "{timestamp=I value=f locale=i}", static_cast<int64_t>(entry->time),
                     static_cast<double>(entry->value), static_cast<int>(entry->unit));
    if (tree == nullptr) {
        return kqx_error;
    }
    char name[QX_TODAY_PATH_SIZE];
    snprintf(name, sizeof(name), "%s%u%s", kLogPrefixes[kind], entry->time, ".cbor");
    // Applied once the tree exists, so a failed build leaves the snapshot as it was. A failed
    // write or staging later doesn't take the entry back out.
    prv_apply_log(entry, kind);
    char path[QX_TODAY_PATH_SIZE * 2];
    if (via_today) {
        snprintf(path, sizeof(path), "/system/approot/%d%s%s", app_id, QX_TODAY_PRIVATE_DATA, name);
    } else {
        snprintf(path, sizeof(path), "%s%s", QX_TODAY_PRIVATE_DATA, name);
    }
    eQxStatus status = Qxsys_Today_WriteCborFile(path, tree, via_today);
    if (status == kqx_ok) {
        uint16_t file_id = 0;
        status = via_today ? Qx_AppFileTransferOutgoing_Stage(path, name, static_cast<uint32_t>(app_id), &file_id)
                           : Qxpub_AppFileTransfer_StageOutbound(path, name, &file_id);
        if (status != kqx_ok) {
            Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&prv_handle_logging), __LINE__, "prv_handle_logging",
                                  "status == kqx_ok");
        }
        // Removed whether or not staging worked, by the call that belongs to the way the file was
        // written. After a failed write neither staging nor removal is tried.
        if (via_today) {
            Qx_Vfs_Remove(path);
        } else {
            Qxpub_File_remove(path);
        }
    }
    Qx_Smo_Delete(tree);
    return status;
}

eQxStatus Qxapp_Today_LogWater(tQxTodayLogEntry* entry) {
    return prv_handle_logging(entry, kqx_today_log_water, false);
}
eQxStatus Qxapp_Today_LogWeight(tQxTodayLogEntry* entry) {
    return prv_handle_logging(entry, kqx_today_log_weight, false);
}
eQxStatus Qxapp_Today_LogTemperature(tQxTodayLogEntry* entry) {
    return prv_handle_logging(entry, kqx_today_log_temperature, false);
}
eQxStatus Qxapp_Today_LogWaterViaToday(tQxTodayLogEntry* entry) {
    return prv_handle_logging(entry, kqx_today_log_water, true);
}
eQxStatus Qxapp_Today_LogWeightViaToday(tQxTodayLogEntry* entry) {
    return prv_handle_logging(entry, kqx_today_log_weight, true);
}
eQxStatus Qxapp_Today_LogTemperatureViaToday(tQxTodayLogEntry* entry) {
    return prv_handle_logging(entry, kqx_today_log_temperature, true);
}

// {"cbors": [{name: [{"TODO": "TODO"}]}, ...]}: the companion answers by sending every file.
static tQxSmo* prv_build_request(tQxSmoAllocator* heap) {
    static const char* const kNames[] = {"sleep.cbor",    "water.cbor", "food.cbor",    "weight.cbor",
                                         "exercise.cbor", "hr.cbor",    "vantrel.cbor", "readiness.cbor"};
    tQxSmo* root = Qx_Smo_CreateObject(heap);
    tQxSmo* list = Qx_Smo_CreateArray(heap);
    // Until the list has been added, root doesn't own it and both need deleting. From then on,
    // deleting root is enough.
    if (root == nullptr || list == nullptr || Qx_Smo_AddChild(root, "cbors", 0, list) != kqx_ok) {
        Qx_Smo_Delete(list);
        Qx_Smo_Delete(root);
        return nullptr;
    }
    for (const char* name : kNames) {
        tQxSmo* entry = Qx_Smo_Build(heap, "{=[{TODO=s}]}", name, "TODO");
        if (entry == nullptr || Qx_Smo_AddChild(list, nullptr, 0, entry) != kqx_ok) {
            // An entry that couldn't be added isn't part of root, so it is deleted separately.
            Qx_Smo_Delete(entry);
            Qx_Smo_Delete(root);
            return nullptr;
        }
    }
    return root;
}

// Logs with the line of the failed step and hands the status back, so a caller can log and return
// in one statement.
static eQxStatus prv_inform_failed(eQxStatus status, uint32_t line) {
    ASSERT_Log(kInformAssertType, reinterpret_cast<uintptr_t>(&Qxapp_Today_InformCompanion), kQxSource, line,
               "Qxapp_Today_InformCompanion", "status == kqx_ok");
    return status;
}

// Builds the request on the caller's heap, writes it into the folder of the application found by
// UUID and stages it from there. It touches neither the snapshot nor the stored application id, so
// the caller may be another application.
eQxStatus Qxapp_Today_InformCompanion(tQxSmoAllocator* heap) {
    if (heap == nullptr) {
        return prv_inform_failed(kqx_error, __LINE__);
    }
    tQxSmo* tree = prv_build_request(heap);
    if (tree == nullptr) {
        return prv_inform_failed(kqx_error, __LINE__);
    }
    uint8_t uuid[16];
    uint8_t index = QXAPPID_INVALID;
    Qx_Uuid_FromString(QX_TODAY_APP_UUID, uuid);
    // The index found here is used twice, for the folder of the file and as the application the
    // transfer is staged for.
    eQxStatus status = Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index);
    if (status != kqx_ok) {
        Qx_Smo_Delete(tree);
        return prv_inform_failed(status, __LINE__);
    }
    char path[QX_TODAY_PATH_SIZE];
    snprintf(path, sizeof(path), "/system/approot/%d/%s", index, QX_TODAY_INFORM_FILE);
    status = Qxsys_Today_WriteCborFile(path, tree, true);
    // Freed before the status is tested, so success and failure both release it.
    Qx_Smo_Delete(tree);
    if (status != kqx_ok) {
        return prv_inform_failed(status, __LINE__);
    }
    uint16_t file_id = 0;
    // Unlike a log entry's file, this one is left in place after staging.
    status = Qx_AppFileTransferOutgoing_Stage(path, QX_TODAY_INFORM_FILE, index, &file_id);
    if (status != kqx_ok) {
        return prv_inform_failed(status, __LINE__);
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Staged %s, file_id [%d] app_id [%d]\n", "Qxapp_Today_InformCompanion",
                path, file_id, index);
    return kqx_ok;
}
