/*
 * Parses console words into numbers and turns them into messages for a running application's
 * queue, debug requests, or questions to the launcher and app manager, then reports by result
 * records. The debug commands park the selected element in two shared pointers, which
 * Qx_MfgApp_GetDebugElementId hands out while the request runs. The scan commands share a session:
 * "init" finds the queue and the start time, and later commands post to that queue and move the
 * time on. Single samples gather in Qx_MfgEda_StoreSecond until a five-second record is full. The
 * exercise commands keep no session and look up the foreground application for each message.
 */
#include "qx_private/qx_mfgtest/qxsys_mfgAppCmdTable.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpubdnt_app.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_system/qxsys_mindfulness_companion_data_model.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

constexpr uint16_t kDumpCommand = 38;
constexpr uint16_t kXywhCommand = 39;
constexpr uint16_t kThresholdCommand = 47;
constexpr uint32_t kDebugPayloadSize = 16;
constexpr uint8_t kNoApp = 127;
constexpr uint32_t kTerminateReason = 5;
constexpr uint32_t kCachePathSize = 1024;

// ---- debug element selection ----

const char* s_element = "";
// Both pointers refer to the caller's words and are not copies, so they may only stay set while a
// handler runs. The dump and xywh handlers reset them before returning, on success and on failure.
const char* s_ancestor = "";

// The application's queue, or 0 after the is-it-running line and FAIL 2.
tQxVosMsgQueueHandle prv_app_queue(uint32_t app_id) {
    // A handle below 1 counts as no queue even when the lookup itself succeeds. The failure is
    // already reported here, so a caller that gets 0 must return without printing a second result.
    tQxVosMsgQueueHandle queue = 0;
    if (Qx_Gui_Launcher_GetAppQueue(app_id, &queue) != kqx_ok || queue < 1) {
        Qx_Print_Format("Could not get application q(%d) - is it running?\r\n", static_cast<int>(app_id));
        Qx_Mftest_Fail(2);
        return 0;
    }
    return queue;
}

// The parsed values are printed before the queue lookup, so the record appears even when the
// application is not running. The id is cut to 16 bits for that print only; the lookup uses the
// whole number. Type and subtype really are cut, so 65537 is sent as 1. The payload is one 32-bit
// value, so -1 travels as 0xFFFFFFFF.
eQxStatus Qx_MfgCmd_app_msg(int32_t, char** words) {
    const uint32_t app_id = static_cast<uint32_t>(atoi(words[1]));
    const uint16_t type = static_cast<uint16_t>(atoi(words[2]));
    const uint16_t subtype = static_cast<uint16_t>(atoi(words[3]));
    const uint32_t payload = static_cast<uint32_t>(atoi(words[4]));
    Qx_Mftest_Data(4, "id", kqx_mftest_u16, static_cast<int>(app_id & 0xFFFFu), "msg", kqx_mftest_u16,
                   static_cast<int>(type), "submsg", kqx_mftest_u16, static_cast<int>(subtype), "payload",
                   kqx_mftest_u32, payload);
    const tQxVosMsgQueueHandle queue = prv_app_queue(app_id);
    if (queue < 1) {
        return kqx_error;
    }
    if (Qx_Vos_MsgQueueSend(queue, type, subtype, Qx_Vos_GetTimeMs(), &payload, sizeof(payload)) != kqx_ok) {
        Qx_Print_Format("Could not send to appQ - is it full?\r\n");
        Qx_Mftest_Fail(3);
        return kqx_error;
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

// Sends a debug command and maps its failure: 14 FAIL 2, others FAIL 3. True when sent.
bool prv_debug_command(uint32_t app_id, uint16_t subtype, void* answer, size_t answer_size) {
    // The payload is 16 zero bytes and does not name the element. The selection can be fetched
    // through Qx_MfgApp_GetDebugElementId instead, so it has to be set before this call.
    uint8_t payload[kDebugPayloadSize] = {};
    const eQxStatus status = Qxpubdnt_App_SendDebugCommand(app_id, kqx_msg_qa_command, subtype, payload,
                                                           sizeof(payload), answer, answer_size);
    if (status != kqx_ok) {
        Qx_Mftest_Fail(status == kqx_not_found ? 2 : 3);
        return false;
    }
    return true;
}

void prv_print_selection() {
    Qx_Mftest_Data(2, "id", kqx_mftest_text, s_element, "ancestor", kqx_mftest_text, s_ancestor);
}

// The count includes the command word itself. "dump 5 title" has count 3, which sets the element
// from words[2] and leaves the ancestor unset.
eQxStatus Qx_MfgCmd_app_dump(int32_t count, char** words) {
    s_element = count > 2 ? words[2] : "";
    s_ancestor = count > 3 ? words[3] : "";
    prv_print_selection();
    uint32_t answer = 0;
    // The outcome is kept in a variable instead of being tested at once, so that the two pointers
    // are reset on both paths.
    const bool sent = prv_debug_command(static_cast<uint32_t>(atoi(words[1])), kDumpCommand, &answer, sizeof(answer));
    s_element = "";
    s_ancestor = "";
    if (!sent) {
        return kqx_error;
    }
    // Codes 2 and 3 are already used by prv_debug_command, so an answer of 2 becomes FAIL 4 and
    // any other nonzero answer FAIL 5.
    if (answer != 0) {
        Qx_Mftest_Fail(answer == 2 ? 4 : 5);
        return kqx_error;
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_app_xywh(int32_t count, char** words) {
    s_element = words[2];
    s_ancestor = count > 3 ? words[3] : "";
    prv_print_selection();
    // The reply is filled in as raw bytes, so the order and the 4-byte width of these five fields
    // are the reply format. Reordering them would mix up the printed coordinates.
    struct {
        uint32_t status;
        int32_t x;
        int32_t y;
        uint32_t w;
        uint32_t h;
    } answer = {};
    const bool sent = prv_debug_command(static_cast<uint32_t>(atoi(words[1])), kXywhCommand, &answer, sizeof(answer));
    s_element = "";
    s_ancestor = "";
    if (!sent) {
        return kqx_error;
    }
    if (answer.status != 0) {
        Qx_Mftest_Fail(4);
        return kqx_error;
    }
    Qx_Mftest_Data(4, "x", kqx_mftest_s32, answer.x, "y", kqx_mftest_s32, answer.y, "w", kqx_mftest_u32, answer.w, "h",
                   kqx_mftest_u32, answer.h);
    Qx_Mftest_Pass();
    return kqx_ok;
}

// The reply is two 32-bit words, a status and then the value. Only the low 16 bits of the value
// are printed, as a signed number, so 0xFFFF shows as -1.
eQxStatus Qx_MfgCmd_app_mthresh(int32_t, char** words) {
    uint32_t answer[2] = {};
    if (!prv_debug_command(static_cast<uint32_t>(atoi(words[1])), kThresholdCommand, answer, sizeof(answer))) {
        return kqx_error;
    }
    if (answer[0] != 0) {
        Qx_Mftest_Fail(4);
        return kqx_error;
    }
    Qx_Mftest_Data(1, "Mouse Threshhold", kqx_mftest_s16, static_cast<int>(static_cast<int16_t>(answer[1])));
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_app_clocktheme(int32_t, char**) { return kqx_ok; }

// The length test must come first, because for a name shorter than the suffix, name + n - s would
// point before the start of the name. For "a.gui.cache" and ".gui.cache" the lengths are 11 and
// 10, so the comparison starts at index 1. A name equal to the suffix also matches.
bool prv_has_suffix(const char* name, const char* suffix) {
    const size_t n = strlen(name);
    const size_t s = strlen(suffix);
    return n >= s && strcmp(name + n - s, suffix) == 0;
}

// Carries the folder into the callback, which needs it to build a full path from the entry's name.
struct tCacheWalk {
    char folder[kCachePathSize];
};

// Returns true on every path. A file that cannot be removed gets its own record and does not
// change the return value, so the command's final result comes from the walk alone.
bool prv_cache_entry(const tQxutilDirEntry* entry, void* ctx) {
    const tCacheWalk* walk = static_cast<const tCacheWalk*>(ctx);
    if (!prv_has_suffix(entry->name, ".gui.cache") && !prv_has_suffix(entry->name, ".view.cache") &&
        !prv_has_suffix(entry->name, ".defs.cache")) {
        return true;
    }
    char path[kCachePathSize];
    const int n = snprintf(path, sizeof(path), "%s/%s", walk->folder, entry->name);
    // A length equal to or above the buffer size means the path was cut. The || chain then stops
    // before Qx_Vfs_Remove, so a shortened path that might name another file is not deleted.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path) || Qx_Vfs_Remove(path) != 0) {
        Qx_Mftest_Data(1, "remove failed", kqx_mftest_text, path);
    }
    return true;
}

eQxStatus Qx_MfgCmd_app_clearcache(int32_t, char** words) {
    tCacheWalk walk{};
    // The folder is built from the parsed number and not from the typed text, so "12abc" selects
    // folder 12 and a word without digits selects folder 0.
    snprintf(walk.folder, sizeof(walk.folder), "/system/apps/%u/assets/cache",
             static_cast<unsigned>(strtoul(words[1], nullptr, 10)));
    const int status = Qxutil_FileSystem_ForEachEntry(walk.folder, prv_cache_entry, &walk);
    Qx_Mftest_Result(status);
    return status == 0 ? kqx_ok : kqx_error;
}

// ---- control ----

eQxStatus Qx_MfgCmd_control_stop(int32_t, char** words) {
    const eQxStatus status =
        Qx_Gui_Launcher_RequestTerminateApp(static_cast<uint32_t>(atoi(words[1])), kTerminateReason);
    Qx_Mftest_Result(status);
    return status;
}

// Walks the installed applications by index, with status steering the loop. Reaching the end gives
// kqx_appmgr_not_installed, which is the normal finish and passes. An index outside 1 to 126
// leaves the loop with status still kqx_ok and passes too; any other status is reported as it is.
eQxStatus Qx_MfgCmd_control_list(int32_t, char**) {
    uint32_t index = 0;
    eQxStatus status = Qxsys_Appmgr_GetFirstInstalled(&index);
    while (status == kqx_ok) {
        if (index < 1 || index > 126) {
            break;
        }
        // The buffer is zeroed afresh for each application, so no text carries over from the
        // previous one. An application whose name cannot be read is left out of the list and does
        // not end it.
        char name[QXSYS_APPMGR_NAME_SIZE + 1] = {};
        if (Qxsys_Appmgr_GetAppName(index, name) == kqx_ok) {
            Qx_Mftest_Data(2, "Id", kqx_mftest_u8, static_cast<int>(index), "Name", kqx_mftest_text, name);
        }
        status = Qxsys_Appmgr_GetNextInstalled(index, &index);
    }
    if (status == kqx_ok || status == kqx_appmgr_not_installed) {
        Qx_Mftest_Pass();
        return kqx_ok;
    }
    Qx_Mftest_Result(status);
    return status;
}

eQxStatus Qx_MfgCmd_control_astate(int32_t, char** words) {
    const uint32_t app_id = static_cast<uint32_t>(atoi(words[1]));
    uint32_t state = 0;
    const eQxStatus status = Qx_Gui_Launcher_GetAppState(app_id, &state);
    if (status != kqx_ok) {
        Qx_Mftest_Result(status);
        return status;
    }
    Qx_Mftest_Data(2, "app_id", kqx_mftest_s16, static_cast<int>(app_id), "state", kqx_mftest_s16,
                   static_cast<int>(state));
    Qx_Mftest_Pass();
    return kqx_ok;
}

// Passes whether or not the UI is loaded; the answer is the 1 or 0 in the "loaded" record.
eQxStatus Qx_MfgCmd_control_uiloaded(int32_t, char** words) {
    const bool loaded = Qx_Gui_Launcher_IsUiLoaded(static_cast<uint32_t>(atoi(words[1])));
    Qx_Mftest_Data(1, "loaded", kqx_mftest_s16, loaded ? 1 : 0);
    Qx_Mftest_Pass();
    return kqx_ok;
}

// ---- the scan session ----

constexpr uint16_t kEdaHandsOff = 3;
constexpr uint16_t kEdaHandsOn = 4;
constexpr uint16_t kEdaFiveSeconds = 5;
constexpr uint16_t kEdaResults = 6;
constexpr uint16_t kEdaStart = 7;
// Unlike the subtypes 3 to 7 above, which go with kqx_msg_eda, this one goes with kqx_msg_eda_hr
// and the next with kqx_msg_app_timeout.
constexpr uint16_t kEdaHrSubtype = 2;
constexpr uint16_t kTimeoutSubtype = 92;
constexpr uint32_t kRecordPauseMs = 200;
// Waited only after a failed record post, on top of the 200 ms that follow each first try, so a
// record that needs its second try waits 1200 ms in total.
constexpr uint32_t kRetryPauseMs = 1000;

#pragma pack(push, 1)
// Sent as raw bytes: two flags, two zero bytes, then the float at offset 4, 8 bytes in all.
struct tEdaSample {
    uint8_t valid;
    uint8_t activation;
    uint8_t zero[2];
    float conductance;
};
// Packed so that no padding enters the message: 4 bytes of timestamp and 5 samples of 8 bytes make
// 44.
struct tEdaRecord {
    uint32_t timestamp;
    tEdaSample samples[QX_MFG_EDA_SAMPLES];
};
#pragma pack(pop)
static_assert(sizeof(tEdaRecord) == QX_MFG_EDA_RECORD_SIZE, "five-second records are 44 bytes");

// Timestamp in seconds for the next record. "init" takes it from the clock, and each record then
// moves it on by the number of samples, so the session's time follows the data sent and not the
// real time passed.
uint32_t s_eda_base = 0;
// Set by a successful "init" and kept between commands; 0 means that no session has been started.
tQxVosMsgQueueHandle s_eda_queue = 0;
// Collects samples across commands, since "eda1s" adds just one per call.
tEdaRecord s_eda_record = {};
// Index of the next sample to fill. It wraps to 0 when the record is full, so it always stays a
// valid index into samples.
uint32_t s_eda_slot = 0;
// Can be swapped through Qx_MfgEda_SetSleep, which turns null into Qx_Vos_Sleep, so it can be
// called without a null test.
eQxStatus (*s_eda_sleep)(uint32_t ms) = Qx_Vos_Sleep;

// The message is stamped with the moment of sending in milliseconds. This is separate from the
// timestamp inside a record, which comes from s_eda_base.
eQxStatus prv_eda_post(uint16_t type, uint16_t subtype, const void* data, uint32_t length) {
    return Qx_Vos_MsgQueueSend(s_eda_queue, type, subtype, Qx_Vos_GetTimeMs(), data, length);
}

// FAIL 2 when "init" has not found the application; true when there is a queue.
bool prv_eda_ready() {
    if (s_eda_queue < 1) {
        Qx_Mftest_Fail(2);
        return false;
    }
    return true;
}

// The time base is read before the queue lookup, so a failed "init" still moves it, while the
// queue and the slot keep their former values.
eQxStatus Qx_MfgCmd_eda_init(int32_t, char** words) {
    s_eda_base = Qx_Vos_GetRtcSeconds(nullptr);
    const tQxVosMsgQueueHandle queue = prv_app_queue(static_cast<uint32_t>(atoi(words[1])));
    if (queue < 1) {
        return kqx_error;
    }
    s_eda_queue = queue;
    // Drops samples left from an unfinished record, so the new session's first record starts at
    // slot 0.
    s_eda_slot = 0;
    return Qx_Mftest_Result(prv_eda_post(kqx_msg_eda, kEdaStart, nullptr, 0));
}

// Sends the current time base without moving it on, so the next record carries the same timestamp.
eQxStatus prv_eda_hands(uint16_t subtype) {
    if (!prv_eda_ready()) {
        return kqx_error;
    }
    return Qx_Mftest_Result(prv_eda_post(kqx_msg_eda, subtype, &s_eda_base, sizeof(s_eda_base)));
}

eQxStatus Qx_MfgCmd_eda_handsoff(int32_t, char**) { return prv_eda_hands(kEdaHandsOff); }
eQxStatus Qx_MfgCmd_eda_handson(int32_t, char**) { return prv_eda_hands(kEdaHandsOn); }

// Builds a whole record of five equal samples in a local variable, so samples already gathered by
// "eda1s" stay untouched. Both ways of sending share the time base: from 1000, this record is
// stamped 1000 and the next one 1005.
eQxStatus Qx_MfgCmd_eda_eda5s(int32_t, char** words) {
    if (!prv_eda_ready()) {
        return kqx_error;
    }
    tEdaRecord record = {};
    record.timestamp = s_eda_base;
    for (tEdaSample& sample : record.samples) {
        sample.valid = atoi(words[1]) != 0 ? 1 : 0;
        sample.activation = atoi(words[2]) != 0 ? 1 : 0;
        sample.conductance = 1.0f;
    }
    // Moved on before the post, so the time advances even when sending fails.
    s_eda_base += QX_MFG_EDA_SAMPLES;
    return Qx_Mftest_Result(prv_eda_post(kqx_msg_eda, kEdaFiveSeconds, &record, sizeof(record)));
}

// Writes to the mindfulness data and posts nothing, so it needs no "init". The progress is the
// first argument and the goal the second, the reverse of the order in which they are assigned
// here.
eQxStatus Qx_MfgCmd_eda_history(int32_t, char** words) {
    tQxMindfulnessSession record = {};
    record.sent_time = static_cast<int32_t>(Qx_Vos_GetLocalSeconds(nullptr));
    record.goal = static_cast<int16_t>(atoi(words[2]));
    record.goal_progress = static_cast<int16_t>(atoi(words[1]));
    record.last_session = 0;
    // The argument is given in tenths, so 25 stores 2.5.
    record.personal_average = static_cast<float>(atoi(words[3])) / 10.0f;
    (void)Qxapp_Mindfulness_SetSession(&record);
    Qx_Mftest_Pass();
    return kqx_ok;
}

// The third argument is in thousandths, so 1500 stores 1.5. The first four samples of a record
// only fill slots and return at once; the fifth posts the record and waits for the pause.
eQxStatus Qx_MfgCmd_eda_eda1s(int32_t, char** words) {
    if (!prv_eda_ready()) {
        return kqx_error;
    }
    return Qx_Mftest_Result(Qx_MfgEda_StoreSecond(atoi(words[1]) != 0 ? 1 : 0, atoi(words[2]) != 0 ? 1 : 0,
                                                  static_cast<float>(atoi(words[3])) / 1000.0f));
}

// Stores count samples; the first failure's status, else 0.
eQxStatus prv_store(int32_t count, uint8_t valid, uint8_t activation, float conductance) {
    // A count of 0 or less stores nothing and succeeds, which lets callers pass an empty share
    // without a test. Samples stored before a failure are not taken back.
    for (int32_t i = 0; i < count; ++i) {
        const eQxStatus status = Qx_MfgEda_StoreSecond(valid, activation, conductance);
        if (status != kqx_ok) {
            return status;
        }
    }
    return kqx_ok;
}

// Splits the session into four equal quarters, each starting with its active samples. With length
// 62 and responses 3 2 1 0, a quarter is 15 samples: 3 active and 12 quiet, then 2 and 13, 1 and
// 14, 0 and 15. Two quiet samples make up the 62, and three invalid ones round it to 65, which is
// 13 records.
eQxStatus Qx_MfgCmd_eda_responses(int32_t, char** words) {
    if (!prv_eda_ready()) {
        return kqx_error;
    }
    const int32_t length = atoi(words[1]);
    int32_t responses[4] = {};
    // All arguments are checked before the first sample is stored, so a refused command leaves the
    // session unchanged. A response count may not exceed length / 4 rounded down, which is 15 for
    // length 62 and 0 for lengths below 4.
    bool valid = length > 0;
    for (int32_t k = 0; k < 4; ++k) {
        responses[k] = atoi(words[2 + k]);
        valid = valid && responses[k] >= 0 && responses[k] <= length / 4;
    }
    if (!valid) {
        Qx_Mftest_Fail(2);
        return kqx_error;
    }
    const int32_t quarter = length / 4;
    eQxStatus status = kqx_ok;
    // For lengths 1 to 3 the quarter is 0 and the loop is skipped; the whole session then comes
    // from the remainder below.
    for (int32_t k = 0; k < 4 && status == kqx_ok && quarter > 0; ++k) {
        status = prv_store(responses[k], 1, 1, 1.0f);
        if (status == kqx_ok) {
            status = prv_store(quarter - responses[k], 1, 0, 1.0f);
        }
    }
    if (status == kqx_ok) {
        status = prv_store(length - 4 * quarter, 1, 0, 1.0f);
    }
    // Fills up the last record so that it is posted and does not wait for more samples. The
    // padding is worked out from length and not from s_eda_slot, so it ends on a full record only
    // if the slot was 0 at the start.
    if (status == kqx_ok && length % 5 != 0) {
        status = prv_store(5 - length % 5, 0, 0, 1.0f);
    }
    return Qx_Mftest_Result(status);
}

// Sends the six values as one block of 24 bytes in the order typed, so the position alone tells
// them apart. A word that is not a number becomes 0.
eQxStatus Qx_MfgCmd_eda_result(int32_t, char** words) {
    if (!prv_eda_ready()) {
        return kqx_error;
    }
    float values[6] = {};
    for (int32_t i = 0; i < 6; ++i) {
        values[i] = static_cast<float>(atof(words[1 + i]));
    }
    return Qx_Mftest_Result(prv_eda_post(kqx_msg_eda, kEdaResults, values, sizeof(values)));
}

// Length 7 stores seven invalid samples and then three more, 10 in all or two records. The padding
// differs from the session's own samples by its conductance of 0 instead of 1.
eQxStatus Qx_MfgCmd_eda_invalid(int32_t, char** words) {
    const int32_t length = atoi(words[1]);
    if (length < 1) {
        Qx_Mftest_Fail(2);
        return kqx_error;
    }
    eQxStatus status = prv_store(length, 0, 0, 1.0f);
    if (status == kqx_ok && length % 5 != 0) {
        status = prv_store(5 - length % 5, 0, 0, 0.0f);
    }
    return Qx_Mftest_Result(status);
}

// The two rates sit in bytes 1 and 2, with zeros around them. Each is cut to 8 bits, so 300 is
// sent as 44.
eQxStatus Qx_MfgCmd_eda_hr(int32_t, char** words) {
    if (!prv_eda_ready()) {
        return kqx_error;
    }
    const uint8_t values[4] = {0, static_cast<uint8_t>(atoi(words[1])), static_cast<uint8_t>(atoi(words[2])), 0};
    return Qx_Mftest_Result(prv_eda_post(kqx_msg_eda_hr, kEdaHrSubtype, values, sizeof(values)));
}

eQxStatus Qx_MfgCmd_eda_timeout(int32_t, char**) {
    if (!prv_eda_ready()) {
        return kqx_error;
    }
    return Qx_Mftest_Result(prv_eda_post(kqx_msg_app_timeout, kTimeoutSubtype, nullptr, 0));
}

// ---- exercise overrides ----

eQxStatus prv_exercise_post(uint16_t subtype, const void* payload, uint32_t length) {
    // The message goes to whatever application is in the foreground, without a check that it is
    // the exercise one, so that application has to be opened first. This function prints the final
    // result itself: FAIL 1 without a foreground application, 2 without a queue, 3 when sending
    // fails. Its callers must not add another.
    const uint8_t app = Qx_Gui_Launcher_GetForegroundAppId();
    if (app == kNoApp) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to retrieve the foreground application.\n");
        Qx_Mftest_Fail(1);
        return kqx_error;
    }
    tQxVosMsgQueueHandle queue = 0;
    if (Qx_Gui_Launcher_GetAppQueue(app, &queue) != kqx_ok || queue < 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to retrieve the exercise app message queue.\n");
        Qx_Mftest_Fail(2);
        return kqx_error;
    }
    if (Qx_Vos_MsgQueueSend(queue, kqx_msg_qa_command, subtype, Qx_Vos_GetTimeMs(), payload, length) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to write to the exercise app message queue.\n");
        Qx_Mftest_Fail(3);
        return kqx_error;
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

// Base 0 lets the word choose its own base: "0x10" is 16 and "010" is 8. The view commands use
// atoi instead, where "010" is 10.
eQxStatus prv_override_u32(uint16_t subtype, const char* word) {
    const uint32_t value = static_cast<uint32_t>(strtoul(word, nullptr, 0));
    return prv_exercise_post(subtype, &value, sizeof(value));
}

eQxStatus Qx_MfgCmd_exercise_override_time(int32_t, char** w) { return prv_override_u32(0, w[1]); }
eQxStatus Qx_MfgCmd_exercise_override_distance(int32_t, char** w) { return prv_override_u32(1, w[1]); }
eQxStatus Qx_MfgCmd_exercise_override_steps(int32_t, char** w) { return prv_override_u32(2, w[1]); }
eQxStatus Qx_MfgCmd_exercise_override_calories(int32_t, char** w) { return prv_override_u32(3, w[1]); }

eQxStatus Qx_MfgCmd_exercise_override_azm(int32_t, char** w) {
    uint16_t minutes[4] = {static_cast<uint16_t>(strtoul(w[1], nullptr, 0)),
                           static_cast<uint16_t>(strtoul(w[2], nullptr, 0)),
                           static_cast<uint16_t>(strtoul(w[3], nullptr, 0)), 0};
    // The fourth value is the total of the three typed ones, so 10 5 2 is sent as 10, 5, 2, 17.
    // The total is cut to 16 bits and wraps above 65535.
    minutes[3] = static_cast<uint16_t>(minutes[0] + minutes[1] + minutes[2]);
    return prv_exercise_post(4, minutes, sizeof(minutes));
}

eQxStatus prv_show_view(uint16_t subtype, const char* word) {
    const uint32_t view = static_cast<uint32_t>(atoi(word));
    return prv_exercise_post(subtype, &view, sizeof(view));
}

eQxStatus Qx_MfgCmd_exercise_show_onboarding_warning(int32_t, char** w) { return prv_show_view(5, w[1]); }
eQxStatus Qx_MfgCmd_exercise_show_onboarding_tutorial(int32_t, char** w) { return prv_show_view(6, w[1]); }

eQxStatus Qx_MfgMenu_control(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgControlCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_eda_scan(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgEdaScanCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_exercise(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgExerciseCmdTable, count, words);
}

}  // namespace

// Copies the selected element (0) or its ancestor (1) for the debug request now running; with
// nothing selected it returns kqx_not_found. A null buffer asks for the needed size with the
// terminator, so "title" gives 6. With a buffer, size must hold its capacity on entry and receives
// the used size on success.
eQxStatus Qx_MfgApp_GetDebugElementId(uint32_t which, char* buffer, uint32_t* size) {
    if (which > 1) {
        return kqx_error;
    }
    const char* text = which == 0 ? s_element : s_ancestor;
    const size_t length = strlen(text);
    if (buffer == nullptr) {
        if (size != nullptr) {
            *size = static_cast<uint32_t>(length + 1);
        }
        return length == 0 ? kqx_not_found : kqx_ok;
    }
    // A capacity of 0 must be refused here, because *size - 1 further down would wrap to a huge
    // copy length.
    if (size == nullptr || *size == 0) {
        return kqx_error;
    }
    if (length == 0) {
        buffer[0] = '\0';
        return kqx_not_found;
    }
    // The text is cut but still terminated: "title" in a 4-byte buffer becomes "tit". The size is
    // left as it was, so the caller needs a call with a null buffer to learn the full length.
    if (length + 1 > *size) {
        memcpy(buffer, text, *size - 1);
        buffer[*size - 1] = '\0';
        return kqx_no_resources;
    }
    memcpy(buffer, text, length + 1);
    *size = static_cast<uint32_t>(length + 1);
    return kqx_ok;
}

void Qx_MfgEda_SetSleep(eQxStatus (*sleep)(uint32_t ms)) { s_eda_sleep = sleep != nullptr ? sleep : Qx_Vos_Sleep; }

// Clears the session but keeps a sleep function set through Qx_MfgEda_SetSleep.
void Qx_MfgEda_ResetForTest() {
    s_eda_queue = 0;
    s_eda_base = 0;
    s_eda_slot = 0;
    s_eda_record = {};
}

eQxStatus Qx_MfgEda_StoreSecond(uint8_t valid, uint8_t activation, float conductance) {
    tEdaSample& sample = s_eda_record.samples[s_eda_slot];
    sample.valid = valid;
    sample.activation = activation;
    sample.zero[0] = 0;
    sample.zero[1] = 0;
    sample.conductance = conductance;
    // Slots 0 to 3 return here without sending; the fifth sample goes on to post the record.
    if (++s_eda_slot < QX_MFG_EDA_SAMPLES) {
        return kqx_ok;
    }
    // Slot and time base move on before the post, so a failed record is not sent again by the next
    // sample, which starts a new one.
    s_eda_slot = 0;
    s_eda_record.timestamp = s_eda_base;
    s_eda_base += QX_MFG_EDA_SAMPLES;
    eQxStatus status = prv_eda_post(kqx_msg_eda, kEdaFiveSeconds, &s_eda_record, sizeof(s_eda_record));
    (void)s_eda_sleep(kRecordPauseMs);
    // One retry with the same record and the same timestamp. The second status replaces the first,
    // so a record that gets through on the second try counts as a success.
    if (status != kqx_ok) {
        (void)s_eda_sleep(kRetryPauseMs);
        status = prv_eda_post(kqx_msg_eda, kEdaFiveSeconds, &s_eda_record, sizeof(s_eda_record));
    }
    return status;
}

// Takes a number as the level and "off" in any letter case as kQxDebugLogLevel_Always. Any other
// word, "on" included, selects the Debug level.
eQxStatus Qx_MfgCmd_echo_logs(int32_t count, char** words) {
    if (count < 2) {
        Qx_Mftest_Usage(
            "echo logs [on/off]|[integer level]\n Levels:\n  kQxDebugLogLevel_Verbose = 0,\n  kQxDebugLogLevel_Debug = "
            "10,\n  kQxDebugLogLevel_Info = 20,\n  kQxDebugLogLevel_Warning = 30,\n  kQxDebugLogLevel_Error = 40,\n",
            1);
        return kqx_error;
    }
    const char* word = words[1];
    char* end = nullptr;
    const unsigned long level = strtoul(word, &end, 0);
    uint32_t threshold = 0;
    // The digit test turns away words such as "-1" that strtoul would accept; they select Debug.
    // Trailing text is ignored, so "20abc" sets 20, and "0x14" sets 20 as well.
    if (end != word && isdigit(static_cast<unsigned char>(word[0])) != 0) {
        threshold = static_cast<uint32_t>(level);
    } else if (strcasecmp(word, "off") == 0) {
        threshold = kQxDebugLogLevel_Always;
    } else {
        threshold = kQxDebugLogLevel_Debug;
    }
    Qx_DebugLog_SetLevel(threshold);
    // The text follows the threshold and not the word typed, so a number at or above
    // kQxDebugLogLevel_Always also reads "Disabled".
    Qx_Mftest_Data(1, "LOGGING", kqx_mftest_text, threshold < kQxDebugLogLevel_Always ? "Enabled" : "Disabled");
    Qx_Mftest_Pass();
    return kqx_ok;
}

// The extra element holds the null row that ends the table, so a new row also needs a higher row
// count. Handlers such as "msg" index words without testing count, and so rely on the number of
// words having been checked before the call.
const tQxMftestCmd qxsys_mfgAppCmdTable[QX_MFG_APP_ROW_COUNT + 1] = {
    {"msg", "Send Message to application. <app_id> <type> <subtype> <payload>", Qx_MfgCmd_app_msg, 0x55},
    {"dump", "Dump Vimo Widget Hierarchy. <app_id> <Optional: Element ID> <Optional: Ancestor ID>", Qx_MfgCmd_app_dump,
     0x42},
    {"xywh", "Find the xywh coordinates of an element. <app_id> <Element ID> <Optional: Ancestor ID>",
     Qx_MfgCmd_app_xywh, 0x43},
    {"control", "Control apps", Qx_MfgMenu_control, 0x01},
    {"mthresh", "Mouse Threshold. <app_id>", Qx_MfgCmd_app_mthresh, 0x22},
    {"clocktheme", "Change a clock's theme. <app_id> <theme index>", Qx_MfgCmd_app_clocktheme, 0x33},
    {"clearcache", "Delete an app's cache files. <app ID>", Qx_MfgCmd_app_clearcache, 0x22},
    {"eda_scan", "Eda Scan Algorithm Commands", Qx_MfgMenu_eda_scan, 0x01},
    {nullptr, nullptr, nullptr, 0},
};

const tQxMftestCmd qxsys_mfgControlCmdTable[QX_MFG_CONTROL_ROW_COUNT + 1] = {
    {"stop", "Shutdown <app_id>", Qx_MfgCmd_control_stop, 0x22},
    {"list", "List apps", Qx_MfgCmd_control_list, 0x11},
    {"astate", "Check the state of an application <app_id>", Qx_MfgCmd_control_astate, 0x22},
    {"uiloaded", "Verifies whether an app's main UI has been loaded or not <app_id>", Qx_MfgCmd_control_uiloaded, 0x22},
    {nullptr, nullptr, nullptr, 0},
};

// The commands "eda1s", "responses" and "invalid" fill the same record. After two "eda1s" calls,
// "invalid 5" completes that record with its first three samples and leaves two waiting in the
// next.
const tQxMftestCmd qxsys_mfgEdaScanCmdTable[QX_MFG_EDA_ROW_COUNT + 1] = {
    {"init", "Start the EDA algorithm mock. <app_id>", Qx_MfgCmd_eda_init, 0x22},
    {"handsoff", "Send hands off message to application.", Qx_MfgCmd_eda_handsoff, 0x11},
    {"handson", "Send hands on message to application.", Qx_MfgCmd_eda_handson, 0x11},
    {"eda5s", "Send a 5second message to application. <valid: 0|1> <activation: 0|1>", Qx_MfgCmd_eda_eda5s, 0x33},
    {"history",
     "Set history data. Personal average is how many responses a user gets in a minute. <goal_progress> <goal> "
     "<personal_average: x*10>",
     Qx_MfgCmd_eda_history, 0x44},
    {"eda1s",
     "Store 1 second. When 5 data points are collected, a eda5s message is sent to application. <valid: 0|1> "
     "<activation: 0|1> <scl: x*1000>",
     Qx_MfgCmd_eda_eda1s, 0x44},
    {"responses",
     "Send a session with responses to application. <session_length> <responses1> <responses2> <responses3> "
     "<responses4>",
     Qx_MfgCmd_eda_responses, 0x66},
    {"result",
     "Send results to application. <mean_score> <deriv_score> <peak_score> <hrv_baseline> <hrv_session_rsmmd> "
     "<score6>",
     Qx_MfgCmd_eda_result, 0x77},
    {"invalid", "Send an invalid session with to application. <session_length> ", Qx_MfgCmd_eda_invalid, 0x22},
    {"hr", "Send start and end HR values to application. <start_hr> <end_hr>", Qx_MfgCmd_eda_hr, 0x33},
    {"timeout", "Trigger the 15 minute timeout for end diaglogue.", Qx_MfgCmd_eda_timeout, 0x11},
    {nullptr, nullptr, nullptr, 0},
};

const tQxMftestCmd qxsys_mfgAppqaCmdTable[QX_MFG_APPQA_ROW_COUNT + 1] = {
    {"exercise", "Exercise specific commands.", Qx_MfgMenu_exercise, 0x01},
    {nullptr, nullptr, nullptr, 0},
};

// The rows stand in the order of the message subtypes their handlers send, 0 to 6. The number
// itself is set in the handler, so moving a row does not change it.
const tQxMftestCmd qxsys_mfgExerciseCmdTable[QX_MFG_EXERCISE_ROW_COUNT + 1] = {
    {"override_time", "Parameter(s): <milisec>", Qx_MfgCmd_exercise_override_time, 0x22},
    {"override_distance", "Parameter(s): <distance>", Qx_MfgCmd_exercise_override_distance, 0x22},
    {"override_steps", "Parameter(s): <steps>", Qx_MfgCmd_exercise_override_steps, 0x22},
    {"override_calories", "Parameter(s): <calories>", Qx_MfgCmd_exercise_override_calories, 0x22},
    {"override_azm", "Parameter(s): <fatburn> <cardio> <peak>", Qx_MfgCmd_exercise_override_azm, 0x44},
    {"show_onboarding_warning", "Shows an on-boarding warning <viewId>", Qx_MfgCmd_exercise_show_onboarding_warning,
     0x22},
    {"show_onboarding_tutorial", "Shows an on-boarding tutorial <viewId>", Qx_MfgCmd_exercise_show_onboarding_tutorial,
     0x22},
    {nullptr, nullptr, nullptr, 0},
};

const tQxMftestCmd qxsys_mfgEchoCmdTable[QX_MFG_ECHO_ROW_COUNT + 1] = {
    {"logs", "'on' to enable logs, anything else to disable them", Qx_MfgCmd_echo_logs, 0x01},
    {nullptr, nullptr, nullptr, 0},
};
