/*
 * Test console commands that drive the simulated device: file staging for applications, battery
 * and charger, heart rate, payments, activity, wifi and music. A command handler gets a word count
 * and a word array in which words[0] is the command itself, checks the arguments, calls the
 * simulator behind it and reports through the Qx_Mftest functions. The handlers are reached
 * through the tables that follow each group, and a table's "?" handler prints that same table.
 * Device state lives in the simulators, not here. Qx_MfgSim_StageAppFile does the work for both
 * appcomms commands.
 */
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgDeviceCmdTables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_exercise_sim.h"
#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_wifi_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {

// Serves both as a process id to compare with and as an application id: files staged from this
// process with nothing in the foreground go to /system/approot/112.
constexpr uint32_t kSystemProcess = 112;
// Longest line, without its line ending, that the batch command takes from its list file.
constexpr size_t kBatchLineLimit = 255;

// Reads a whole word as a number in base 0 (decimal, 0x hexadecimal, 0 octal).
bool prv_number(const char* word, long* out) {
    // An empty word has to be refused here. strtol would return 0 for it and leave end on the
    // terminator, so it would pass the check below as a valid zero.
    if (word == nullptr || word[0] == '\0') {
        return false;
    }
    // The value is stored before the word is known to be good: "12x" leaves 12 in *out and returns
    // false, so callers must test the result first. A number too large for long is clamped by
    // strtol and still returns true, which leaves it to the callers' range checks to refuse it.
    char* end = nullptr;
    *out = strtol(word, &end, 0);
    // The word must be used up entirely. "0x32" gives 50 and "010" gives 8, while "50%" stops at
    // the percent sign and fails.
    return end != nullptr && *end == '\0';
}

// The code only goes into the printed usage report. The handler's return value is
// kqx_invalid_param whatever the code is, so a caller can return this result directly.
eQxStatus prv_usage(const char* usage, int32_t code) {
    Qx_Mftest_Usage(usage, code);
    return kqx_invalid_param;
}

// A plain file name: no folder separators and not one of the folder names.
bool prv_plain_name(const char* name) {
    // Null and empty names fail too. The dot names are compared whole, so "..a" is accepted while
    // ".." is not. The backslash is refused along with "/" because host paths may use either one.
    return name != nullptr && name[0] != '\0' && strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr &&
           strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

}  // namespace

// Copies a host file into the foreground application's transfer folder and then announces it as an
// incoming file. A null name means the last part of host_path is used. Bad arguments and a path
// that is too long give kqx_invalid_param, a failed folder, path lookup or copy gives kqx_error,
// and otherwise the delivery's own status is returned.
eQxStatus Qx_MfgSim_StageAppFile(const char* host_path, const char* name) {
    if (host_path == nullptr) {
        return kqx_invalid_param;
    }
    if (name == nullptr) {
        const char* slash = strrchr(host_path, '/');
        // The backslash is tried only when there is no "/" at all. For "dir/a\b.txt" the name
        // becomes "a\b.txt", which the plain name check below then refuses.
        if (slash == nullptr) {
            slash = strrchr(host_path, '\\');
        }
        // With no name given, the host path must contain a folder separator; a bare "a.txt" is
        // refused. A path that ends in a separator gets past this point with an empty name and is
        // refused by the name check.
        if (slash == nullptr) {
            return kqx_invalid_param;
        }
        name = slash + 1;
    }
    // Checked before anything is copied: a name with folders in it would land
    // the file in another application's folders.
    if (!prv_plain_name(name)) {
        return kqx_invalid_param;
    }
    uint32_t app_id = Qx_Gui_Launcher_GetForegroundAppId();
    // With no application in the foreground, a caller running in the system process stages to that
    // process's own id, 112, instead.
    if (app_id == QX_LAUNCHER_NO_APP) {
        app_id = Qx_Vos_GetCurrentProcessId() == kSystemProcess ? kSystemProcess : QX_LAUNCHER_NO_APP;
    }
    // The application's own "/transfer" folder, named from the system side.
    char path[160];
    // For application 112 and the name "a.txt" this gives "/system/approot/112/transfer/a.txt".
    // The fixed text and id take 29 characters there, which leaves 130 for the name.
    const int n =
        snprintf(path, sizeof(path), "/system/approot/%u/%s/%s", static_cast<unsigned>(app_id), "transfer", name);
    // snprintf returns the length it wanted to write, so 160 or more means the path was cut. It is
    // refused, because a cut path would put the file under a different name.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path)) {
        return kqx_invalid_param;
    }
    // The transfer folder may not exist yet, so it is made before the path is resolved and the
    // copy is opened.
    if (Qxutil_FileSystem_EnsureParentDir(path) != kqx_ok) {
        return kqx_error;
    }
    char host[1024] = {};
    eQxVfsAccess access{};
    // The copy works on host paths, so the virtual path is translated first. An empty result
    // counts as a failure even when the status is kqx_ok, since there would be nowhere to copy to.
    if (Qx_Vfs_ResolveHostPath(path, host, &access) != kqx_ok || host[0] == '\0') {
        return kqx_error;
    }
    if (Qx_Vfs_CopyHostFile(host_path, host) != kqx_ok) {
        return kqx_error;
    }
    // Delivery comes last so that the file is already in place when it is announced. It is given
    // the virtual path, not the host one.
    return Qx_AppFileTransfer_DeliverIncoming(path, app_id);
}

// ---- appcomms ----

static eQxStatus Qx_MfgCmd_appcomms_stage(int32_t count, char** words) {
    if (count != 2 && count != 3) {
        Qx_Print_Format("USAGE: stage <path> [<name>]\r\n");
        return Qx_Mftest_Fail(1);
    }
    if (Qx_MfgSim_StageAppFile(words[1], count == 3 ? words[2] : nullptr) != kqx_ok) {
        return Qx_Mftest_Fail(2);
    }
    return Qx_Mftest_Pass();
}

// Stages the files listed one per line in a text file. The list itself is opened through the
// virtual file system, while the lines in it are host paths. Files are named after the last part
// of their path, so a line needs a folder separator.
static eQxStatus Qx_MfgCmd_appcomms_batch(int32_t count, char** words) {
    if (count < 2) {
        return Qx_Mftest_Fail(0);
    }
    FILE* file = Qx_Vfs_Fopen(words[1], "r");
    if (file == nullptr) {
        return Qx_Mftest_Fail(2);
    }
    // The two extra bytes hold the newline that fgets keeps and the terminator.
    char line[kBatchLineLimit + 2];
    while (fgets(line, sizeof(line), file) != nullptr) {
        // Cuts at the first carriage return or newline, so lists with either style of line ending
        // work and a last line without one is left as it is. Lines that end up empty are skipped.
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0') {
            continue;
        }
        // The first failure ends the batch. Files staged from earlier lines stay staged and
        // delivered, and nothing is rolled back. The list has to be closed on this exit as well as
        // on the normal one.
        if (Qx_MfgSim_StageAppFile(line, nullptr) != kqx_ok) {
            Qx_Vfs_Fclose(file);
            return Qx_Mftest_Fail(2);
        }
    }
    Qx_Vfs_Fclose(file);
    return Qx_Mftest_Pass();
}

// Uses the table defined after it, which in turn points back to this handler, so the table must be
// declared earlier, in an included header. The other help handlers depend on the same arrangement.
static eQxStatus Qx_MfgCmd_appcomms_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgAppcommsCmdTable);
    return kqx_ok;
}

// The row of nulls must stay last: the table is handed to Qx_Mftest_PrintHelp without a row count,
// so that row marks the end. New commands go above it. The same holds for the other tables below.
const tQxMftestCmd qxsys_mfgAppcommsCmdTable[] = {
    {"stage", "<path> <name> stage a file for the foreground application under the provided name.",
     Qx_MfgCmd_appcomms_stage, 0x00},
    {"batch", "<filename> stages a set of files for the foreground application", Qx_MfgCmd_appcomms_batch, 0x00},
    {"?", "Prints this table", Qx_MfgCmd_appcomms_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// ---- charger ----

namespace {

// Pairs the word typed on the console with the fault value the charger simulator takes. Both the
// set and the get command search this list, so a fault added here is known to both.
struct tTemperatureFault {
    const char* name;
    uint32_t value;
};
// The values are not consecutive: "cold" is 12. Lookups therefore compare the value field and must
// not use it as an index.
constexpr tTemperatureFault kTemperatureFaults[] = {
    {"none", 0}, {"hot", 1}, {"cool", 2}, {"warm", 3}, {"cold", 12},
};

}  // namespace

static eQxStatus Qx_MfgCmd_charger_set_bat_soc(int32_t count, char** words) {
    long level = -1;
    // The order matters: the count is checked before words[1] is read, and the number is parsed
    // before its range is tested. The range check also makes the later cast to uint8_t lossless.
    // Words after the level are ignored.
    if (count < 2 || !prv_number(words[1], &level) || level < 0 || level > 100) {
        Qx_Print_Format("USAGE: set_bat_soc <0..100>\r\n");
        return Qx_Mftest_Fail(1);
    }
    (void)Qxpub_Battery_SetLevel(static_cast<uint8_t>(level));
    Qx_Print_Format("Battery state of charge set to %d\r\n", static_cast<int>(level));
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_charger_get_bat_soc(int32_t, char**) {
    const uint8_t level = Qxpub_Battery_GetLevel();
    Qx_Print_Format("Battery state of charge is %d\r\n", level);
    Qx_Mftest_Value(level);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_charger_set_charger_state(int32_t count, char** words) {
    // Power good defaults to 1, so "set_charger_state 2" is the same as "set_charger_state 2 1".
    long state = -1, power_good = 1;
    // words[2] is read only when three words were given, because "count == 2" short-circuits the
    // last test. The state must be 0 to 3, while power good may be any number and is reduced to 0
    // or 1 when it is passed on.
    const bool ok = (count == 2 || count == 3) && prv_number(words[1], &state) && state >= 0 && state <= 3 &&
                    (count == 2 || prv_number(words[2], &power_good));
    if (!ok) {
        Qx_Print_Format("USAGE: set_charger_state <state> [<power_good>]\r\n");
        return Qx_Mftest_Fail(1);
    }
    (void)Qxpub_Charger_SetState(static_cast<uint32_t>(state), power_good != 0 ? 1 : 0);
    Qx_Print_Format("Charger state set to %d\r\n", static_cast<int>(state));
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_charger_get_charger_state(int32_t, char**) {
    uint32_t state = 0;
    if (Qxpub_Charger_GetState(&state) != kqx_ok) {
        Qx_Print_Format("Get charger state failed\r\n");
        return Qx_Mftest_Fail(1);
    }
    Qx_Print_Format("Charger state is %u\r\n", static_cast<unsigned>(state));
    Qx_Mftest_Value(state);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_charger_set_temperature_fault(int32_t, char** words) {
    // Names must match exactly, including case. A match returns the simulator's status straight
    // away, so the error log after the loop is reached only for a word that is not in the list.
    for (const tTemperatureFault& f : kTemperatureFaults) {
        if (strcmp(words[1], f.name) == 0) {
            return Qx_Mftest_Result(Qxpub_Charger_SetTemperatureFault(f.value));
        }
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid temperature fault");
    return Qx_Mftest_Fail(1);
}

static eQxStatus Qx_MfgCmd_charger_get_temperature_fault(int32_t, char**) {
    uint32_t fault = 0;
    const eQxStatus status = Qxpub_Charger_GetTemperatureFault(&fault);
    if (status == kqx_ok) {
        // Stays "unknown" when the simulator reports a value that is not in the list, for example
        // 5. The name goes to the debug log only; the console reply carries just the status.
        const char* name = "unknown";
        for (const tTemperatureFault& f : kTemperatureFaults) {
            if (f.value == fault) {
                name = f.name;
            }
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Temperature fault is: %s", name);
    }
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_charger_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgChargerCmdTable);
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgChargerCmdTable[] = {
    {"set_bat_soc", "<0..100> Set battery state of charge", Qx_MfgCmd_charger_set_bat_soc, 0x00},
    {"get_bat_soc", "Get battery state of charge", Qx_MfgCmd_charger_get_bat_soc, 0x00},
    {"set_charger_state", "<state> [<power_good>] Set charger state (see eQxChargerState)",
     Qx_MfgCmd_charger_set_charger_state, 0x00},
    {"get_charger_state", "Get charger state", Qx_MfgCmd_charger_get_charger_state, 0x00},
    {"set_temperature_fault", "<none|hot|cold|warm|cool> Set temperature fault",
     Qx_MfgCmd_charger_set_temperature_fault, 0x22},
    {"get_temperature_fault", "Get temperature fault", Qx_MfgCmd_charger_get_temperature_fault, 0x11},
    {"?", "Prints this table", Qx_MfgCmd_charger_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// ---- hrm ----

static eQxStatus Qx_MfgCmd_hrm_set(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("s.hrm <hrm>", 1);
    }
    // atoi turns text that is not a number into 0, so "s.hrm abc" sets 0 instead of printing the
    // usage.
    const eQxStatus status = Qx_HeartRateSim_SetValue(static_cast<uint8_t>(atoi(words[1])));
    return status != kqx_ok ? Qx_Mftest_Result(status) : Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_hrm_get(int32_t count, char**) {
    if (count != 1) {
        return prv_usage("g.hrm", 1);
    }
    (void)Qx_Mftest_Data(1, "hrm", static_cast<uint32_t>(kqx_mftest_u8), static_cast<int>(Qx_HeartRateSim_GetValue()));
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_hrm_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgHrmCmdTable);
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgHrmCmdTable[] = {
    {"s.hrm", "Set now hrm", Qx_MfgCmd_hrm_set, 0x00},
    {"g.hrm", "Get now hrm", Qx_MfgCmd_hrm_get, 0x00},
    {"?", "Prints this table", Qx_MfgCmd_hrm_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// ---- pay ----

static eQxStatus Qx_MfgCmd_pay_add(int32_t count, char** words) {
    // The full word list goes to the payment stub, which reads the optional balance itself. A full
    // card store is reported separately from the other errors, since showing the usage text would
    // not help there.
    const eQxStatus status = Qx_Pay_Stub_Add_Card(count, words);
    if (status == kqx_no_resources) {
        (void)Qx_Mftest_Data(1, "FULL", static_cast<uint32_t>(kqx_mftest_text), "No empty card slots");
        return Qx_Mftest_Fail(2);
    }
    if (status != kqx_ok) {
        Qx_Mftest_Usage("add <optional Mifare balance, if blank will be payments card>", status);
        return status;
    }
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_pay_del(int32_t, char**) {
    const eQxStatus status = Qx_Pay_Stub_Delete_Cards();
    if (status != kqx_ok) {
        Qx_Mftest_Usage("del (no params, all cards will be cleared)", status);
        return status;
    }
    return Qx_Mftest_Pass();
}

// The stub's result is dropped and no pass or fail is reported, so kqx_ok here means only that the
// command ran.
static eQxStatus Qx_MfgCmd_pay_activate(int32_t count, char** words) {
    (void)qx_payments_stub_activate_card(count, words);
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_pay_busy(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("busy <x>", 1);
    }
    (void)Qx_Pay_Stub_Set_Busy(static_cast<uint32_t>(atoi(words[1])));
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_pay_payment(int32_t, char**) { return Qx_Mftest_Result(Qx_Pay_Stub_Reader_Payment()); }

static eQxStatus Qx_MfgCmd_pay_mifare(int32_t count, char** words) {
    // The amount is optional and counts as 0 when it is missing.
    const eQxStatus status = Qx_Pay_Stub_Transit_Charge(count >= 2 ? atoi(words[1]) : 0);
    if (status != kqx_ok) {
        // The printed code is a fixed 3; the stub's own status is what the handler returns.
        Qx_Mftest_Usage("mifare <pay amount>", 3);
        return status;
    }
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_pay_tries_left(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("tries_left <x>", 1);
    }
    (void)Qx_Pay_Stub_Set_Tries_Left(static_cast<uint8_t>(atoi(words[1])));
    return kqx_ok;
}

// Lock and unlock return the stub's status as it is, without a pass or fail report.
static eQxStatus Qx_MfgCmd_pay_lock(int32_t, char**) { return Qx_Pay_Stub_Lock(); }
static eQxStatus Qx_MfgCmd_pay_unlock(int32_t, char**) { return Qx_Pay_Stub_Unlock(); }

static eQxStatus Qx_MfgCmd_pay_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgPayCmdTable);
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgPayCmdTable[] = {
    {"add", "Adds a Card", Qx_MfgCmd_pay_add, 0x00},
    {"del", "Deletes a Card", Qx_MfgCmd_pay_del, 0x00},
    {"activate", "Activates a Card", Qx_MfgCmd_pay_activate, 0x00},
    {"busy", "Triggers SE element as busy", Qx_MfgCmd_pay_busy, 0x00},
    {"payment", "Simulate an NFC dip for payment", Qx_MfgCmd_pay_payment, 0x00},
    {"mifare", "Simulate an NFC dip for Mifare", Qx_MfgCmd_pay_mifare, 0x00},
    {"tries_left", "Set number of Pin Attempts left before locking", Qx_MfgCmd_pay_tries_left, 0x00},
    {"lock", "Enable Device Lock", Qx_MfgCmd_pay_lock, 0x00},
    {"unlock", "Disable Device Lock", Qx_MfgCmd_pay_unlock, 0x00},
    {"?", "Prints this table", Qx_MfgCmd_pay_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// ---- track ----

static eQxStatus Qx_MfgCmd_track_set_dist(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("s.dist <dist>", 1);
    }
    (void)Qxsys_ActivitySim_SetDistance(static_cast<uint32_t>(atoi(words[1])));
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_track_get_dist(int32_t count, char**) {
    if (count != 1) {
        return prv_usage("g.dist", 1);
    }
    (void)Qx_Mftest_Data(1, "dist", static_cast<uint32_t>(kqx_mftest_u32),
                         static_cast<int>(Qxsys_ActivitySim_GetDistance(0)));
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_track_set_step(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("s.step <steps>", 1);
    }
    (void)Qxsys_ActivitySim_SetSteps(static_cast<uint32_t>(atoi(words[1])));
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_track_get_step(int32_t count, char**) {
    if (count != 1) {
        return prv_usage("g.step", 1);
    }
    (void)Qx_Mftest_Data(1, "steps", static_cast<uint32_t>(kqx_mftest_u32),
                         static_cast<int>(Qxsys_ActivitySim_GetSteps(0)));
    return Qx_Mftest_Pass();
}

// Any number other than 0 turns the fix on; 0 and text that is not a number turn it off.
static eQxStatus Qx_MfgCmd_track_set_fix(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("s.fix <0/1>", 1);
    }
    (void)Qx_ServiceLocation_SetFixAvailable(atoi(words[1]) != 0);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_track_autodetect(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("s.autodetect <type> 0=pause 1=unpause 2=stop 3=resume 4=run", 1);
    }
    const int type = atoi(words[1]);
    // Must come before the shift below, because shifting by a negative count is undefined. Types 0
    // to 4 become single bits: 0 (pause) gives 1, 3 (resume) gives 8 and 4 (run) gives 16.
    if (type < 0 || type > 4) {
        (void)Qx_Mftest_Data(1, "ERROR", static_cast<uint32_t>(kqx_mftest_text), "INVALID ARG");
        return Qx_Mftest_Fail(1);
    }
    // pause, unpause, stop, resume, run
    (void)Qx_ExerciseSim_TriggerAutodetect(1u << type);
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_track_swimlap(int32_t, char**) {
    (void)Qx_ExerciseSim_TriggerSwimLap(1);
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_track_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgTrackCmdTable);
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgTrackCmdTable[] = {
    {"s.dist", "Set now distance", Qx_MfgCmd_track_set_dist, 0x00},
    {"g.dist", "Get now distance", Qx_MfgCmd_track_get_dist, 0x00},
    {"s.step", "Set now steps", Qx_MfgCmd_track_set_step, 0x00},
    {"g.step", "Get now steps", Qx_MfgCmd_track_get_step, 0x00},
    {"s.fix", "Set Gps Fix", Qx_MfgCmd_track_set_fix, 0x00},
    {"s.autodetect", "Trigger autodetect events", Qx_MfgCmd_track_autodetect, 0x00},
    {"s.swimlap", "Trigger swim lap", Qx_MfgCmd_track_swimlap, 0x00},
    {"?", "Prints this table", Qx_MfgCmd_track_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// ---- wifi ----

static eQxStatus Qx_MfgCmd_wifi_set_state(int32_t count, char** words) {
    long state = -1;
    // The state starts at -1 and is parsed as a whole word, so "s.state abc" prints the usage.
    // With atoi it would have set state 0.
    if (count != 2 || !prv_number(words[1], &state) || state < 0 || state > 3) {
        return prv_usage("s.state <0/1/2/3>", 1);
    }
    const eQxStatus status = Qxpub_Wifi_SetState(static_cast<uint32_t>(state));
    return status != kqx_ok ? Qx_Mftest_Result(status) : Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_wifi_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgWifiCmdTable);
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgWifiCmdTable[] = {
    {"s.state", "Set wifi state\n\t0:Uninitialized\n\t1:Disconnected\n\t2:Connecting\n\t3:Connected",
     Qx_MfgCmd_wifi_set_state, 0x00},
    {"?", "Prints this table", Qx_MfgCmd_wifi_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// ---- music ----

static eQxStatus Qx_MfgCmd_music_download(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("s.download <0|1>", 1);
    }
    (void)Qxsys_MusicTransfer_SetBusy(atoi(words[1]) != 0 ? 1 : 0);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_music_dl_progress(int32_t count, char** words) {
    long percent = -1;
    if (count != 2 || !prv_number(words[1], &percent) || percent < 0 || percent > 100) {
        return prv_usage("s.dl_progress <0..100>", 1);
    }
    (void)Qxsys_MusicTransfer_SetProgress(static_cast<uint32_t>(percent));
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_music_dl_source(int32_t count, char** words) {
    // The duration defaults to 60 seconds when it is left out.
    long source = -1, seconds = 60;
    // The source must be 0 to 6 and the duration 0 to 120 seconds. The duration range is tested
    // for the default as well, so a changed default has to stay inside it.
    const bool ok = (count == 2 || count == 3) && prv_number(words[1], &source) && source >= 0 && source <= 6 &&
                    (count == 2 || prv_number(words[2], &seconds)) && seconds >= 0 && seconds <= 120;
    if (!ok) {
        return prv_usage("s.dl_source <source> [<duration>]", 1);
    }
    (void)Qxsys_MusicTransfer_Start(static_cast<uint32_t>(source), static_cast<uint32_t>(seconds));
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_music_wifi_not_found(int32_t count, char** words) {
    if (count != 2) {
        return prv_usage("s.wifi_not_found <0|1>", 1);
    }
    (void)Qxsys_MusicTransfer_SetWifiMissing(atoi(words[1]) != 0 ? 1 : 0);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_music_source(int32_t count, char** words) {
    // Shared by both usage reports below, which differ only in their code: 1 for a wrong number of
    // words, 2 for a value that is not a number or is out of range.
    static constexpr char kUsage[] = "<source> <localsource> See sQxMusicSource";
    if (count != 3) {
        return prv_usage(kUsage, 1);
    }
    long source = -1, local = -1;
    if (!prv_number(words[1], &source) || !prv_number(words[2], &local) || source < 0 || source > 2 || local < 0 ||
        local > 6) {
        return prv_usage(kUsage, 2);
    }
    // The source is set first, and the local source is not touched if that fails. If only the
    // second call fails, the new source stays in effect although the command reports failure 3.
    if (Qxpub_Music_SetSource(static_cast<uint32_t>(source)) != kqx_ok ||
        Qxpub_Music_SetLocalSource(static_cast<uint32_t>(local)) != kqx_ok) {
        return Qx_Mftest_Fail(3);
    }
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_music_track(int32_t count, char** words) {
    long playlist = -1, track = 0;
    // The playlist must be 0 to 100. The track is optional, defaults to 0 and has no upper limit
    // at this point.
    const bool ok = (count == 2 || count == 3) && prv_number(words[1], &playlist) && playlist >= 0 && playlist < 101 &&
                    (count == 2 || prv_number(words[2], &track)) && track >= 0;
    if (!ok) {
        return prv_usage("s.track <playlist> [<track>]", 1);
    }
    uint32_t playlists = 0;
    const int32_t enumerator = Qxpub_Music_PlaylistEnumBegin(&playlists);
    // Handles from the enumeration are valid from 1 upwards. Nothing was opened when this test
    // fails, so there is nothing to close before returning.
    if (enumerator < 1) {
        return Qx_Mftest_Fail(1);
    }
    // Holds the outcome until the handles have been given back. Returning from inside the block
    // below would skip the release of the playlist or the end of the enumeration.
    bool started = false;
    if (static_cast<uint32_t>(playlist) < playlists) {
        uint32_t tracks = 0;
        const int32_t chosen = Qxpub_Music_PlaylistEnumNext(enumerator, &tracks);
        if (chosen >= 1) {
            started = static_cast<uint32_t>(track) < tracks && Qxpub_Music_SelectPlaylist(chosen, 0) == kqx_ok;
            (void)Qxpub_Music_PlaylistRelease(chosen);
        }
    }
    (void)Qxpub_Music_PlaylistEnumEnd(enumerator);
    return started ? Qx_Mftest_Pass() : Qx_Mftest_Fail(1);
}

// Common body of play, pause and stop: refuses extra words, then runs the given control function.
// Its status is dropped, so a pass says that the request was made, not that playback changed.
static eQxStatus prv_music_control(int32_t count, const char* usage, eQxStatus (*control)()) {
    if (count != 1) {
        return prv_usage(usage, 1);
    }
    (void)control();
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_music_play(int32_t count, char**) {
    return prv_music_control(count, "play", Qxpub_Music_Play);
}
static eQxStatus Qx_MfgCmd_music_pause(int32_t count, char**) {
    return prv_music_control(count, "pause", Qxpub_Music_Pause);
}
static eQxStatus Qx_MfgCmd_music_stop(int32_t count, char**) {
    return prv_music_control(count, "stop", Qxpub_Music_Stop);
}

static eQxStatus Qx_MfgCmd_music_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgMusicCmdTable);
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgMusicCmdTable[] = {
    {"s.download", "0|1 Set all local source to downloading state", Qx_MfgCmd_music_download, 0x00},
    {"s.dl_progress", "0-100 Set download progress", Qx_MfgCmd_music_dl_progress, 0x00},
    {"s.dl_source", "Set download source and time (seconds)", Qx_MfgCmd_music_dl_source, 0x00},
    {"s.wifi_not_found", "0|1 Set wifi not found", Qx_MfgCmd_music_wifi_not_found, 0x00},
    {"s.source", "<source> <localsource> See sQxMusicSource", Qx_MfgCmd_music_source, 0x00},
    {"s.track", "<playlist id> [<track id>]", Qx_MfgCmd_music_track, 0x00},
    {"play", "Starts playing music", Qx_MfgCmd_music_play, 0x00},
    {"pause", "Pause music", Qx_MfgCmd_music_pause, 0x00},
    {"stop", "Stop music", Qx_MfgCmd_music_stop, 0x00},
    {"?", "Prints this table", Qx_MfgCmd_music_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
