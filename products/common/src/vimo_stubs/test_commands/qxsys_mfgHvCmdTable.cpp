// The console's "hv" menu: plays the simulated Halvon assistant from the test
// console. It opens the assistant popup, moves the simulated service through
// its states, raises errors, sends responses and transcriptions, and turns the
// canned device actions and suggestion chips of its responses on and off.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgHvCmdTable.h"

#include "products/common/src/vimo_stubs/qx_halvon_asst_override.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"

namespace {

constexpr int32_t kIdle = 1;
tQxMfgHvShortcutFn s_shortcut = nullptr;
constexpr int32_t kLastState = 5;
constexpr int32_t kLastError = 6;
constexpr int32_t kLastListedError = 5;

void prv_new_state(int32_t state) {
    (void)Qx_Mftest_Data(1, "new_state", static_cast<uint32_t>(kqx_mftest_text),
                         Qx_HalvonAsstOverride_StateToString(state));
}

// The simulated service moves to the state with no error and tells its client.
void prv_notify(int32_t state, int32_t error, uint8_t follow_on) {
    Qx_HalvonAsstOverride_SetState(state);
    Qx_HalvonAsstOverride_SetError(error);
    Qx_HalvonAsstOverride_NotifyState(follow_on);
}

}  // namespace

void Qx_MfgHv_SetShortcutRequest(tQxMfgHvShortcutFn request) { s_shortcut = request; }

static eQxStatus Qx_MfgCmd_hv_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgHvCmdTable);
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_hv_open(int32_t, char**) {
    eQxStatus status = s_shortcut != nullptr ? s_shortcut() : kqx_error;
    prv_new_state(kIdle);
    prv_notify(kIdle, 0, 0);
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_hv_next_state(int32_t, char**) {
    int32_t state = Qx_HalvonAsstOverride_GetState(nullptr);
    int32_t next = state >= 1 && state <= 4 ? state + 1 : kIdle;
    prv_new_state(next);
    prv_notify(next, 0, 0);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_hv_state(int32_t count, char** words) {
    int32_t state = count >= 2 ? Qx_MfgCmd_ParseIndex(words[1]) : -1;
    if (state < 0 || state > kLastState) {
        Qx_Print_Format("Usage: %s [state_idx]\n", words[0]);
        for (int32_t i = 0; i <= kLastState; ++i) {
            Qx_Print_Format("%u\t%s\n", static_cast<unsigned>(i), Qx_HalvonAsstOverride_StateToString(i));
        }
        return Qx_Mftest_Fail(1);
    }
    prv_new_state(state);
    prv_notify(state, 0, 0);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_hv_error(int32_t count, char** words) {
    int32_t error = count >= 2 ? Qx_MfgCmd_ParseIndex(words[1]) : -1;
    if (error < 1 || error > kLastError) {
        Qx_Print_Format("Usage: %s [error_idx]\n", words[0]);
        for (int32_t i = 1; i <= kLastListedError; ++i) {
            Qx_Print_Format("%u\t%s\n", static_cast<unsigned>(i), Qx_HalvonAsstOverride_ErrorToString(i));
        }
        return Qx_Mftest_Fail(1);
    }
    prv_new_state(kIdle);
    prv_notify(kIdle, error, 0);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_hv_follow_on(int32_t, char**) {
    prv_notify(kIdle, 0, 1);
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_hv_respond(int32_t, char**) {
    Qx_HalvonAsstOverride_NotifyResponse();
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_hv_speech(int32_t, char**) {
    Qx_HalvonAsstOverride_NotifyEnd();
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_hv_action(int32_t, char** words) {
    static const struct {
        const char* kind;
        void (*set)(uint8_t on);
    } kKinds[] = {
        {"timer", Qx_HalvonAsstOverride_SetTimerMock},
        {"alarm", Qx_HalvonAsstOverride_SetAlarmMock},
        {"fitness", Qx_HalvonAsstOverride_SetFitnessMock},
    };
    bool on = std::strcmp(words[2], "1") == 0;
    for (const auto& row : kKinds) {
        if (strcasecmp(words[1], row.kind) == 0) {
            row.set(on ? 1 : 0);
            eQxStatus status = Qx_Mftest_Pass();
            Qx_Print_Format("%s mock %s\n", words[1], on ? "enabled" : "disabled");
            return status;
        }
    }
    return Qx_Mftest_Fail(1);
}

static eQxStatus Qx_MfgCmd_hv_suggestion_chip(int32_t, char** words) {
    bool on = std::strcmp(words[1], "1") == 0;
    Qx_HalvonAsstOverride_SetSuggestionChipsMock(on ? 1 : 0);
    Qx_Print_Format("mock suggestion chips %s\n", on ? "enabled" : "disabled");
    return Qx_Mftest_Pass();
}

const tQxMftestCmd qxsys_mfgHvCmdTable[] = {
    {"?", "prints this table", Qx_MfgCmd_hv_help, 0x00},
    {"open", "open Halvon Asst popup", Qx_MfgCmd_hv_open, 0x00},
    {"next_state", "fake voice state change to the next expected state in the happy path", Qx_MfgCmd_hv_next_state,
     0x00},
    {"state", "fake voice state change to specific state", Qx_MfgCmd_hv_state, 0x00},
    {"error", "fake specified voice error along with state change to idle", Qx_MfgCmd_hv_error, 0x00},
    {"follow_on", "fake voice state change to idle with follow-on request", Qx_MfgCmd_hv_follow_on, 0x00},
    {"respond", "fake new response msg from voice", Qx_MfgCmd_hv_respond, 0x00},
    {"speech", "fake transcription update msg from voice", Qx_MfgCmd_hv_speech, 0x00},
    {"action", "enable/disable device action in response. Usage: action <timer|alarm|fitness> <0|1>",
     Qx_MfgCmd_hv_action, 0x33},
    {"suggestion_chip", "enable/disable fake suggestion chips in response. Usage: suggestion_chip <0|1>",
     Qx_MfgCmd_hv_suggestion_chip, 0x22},
    {nullptr, nullptr, nullptr, 0},
};
