// The console's "va" menu: plays the simulated voice-assistant service from the
// test console. It opens the VoiceAssistant popup, moves the service through its
// states, raises its errors and sends canned responses; the "build" sub-table
// assembles a response part by part and sends it.
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgVaCmdTable.h"

#include <cstdio>

#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"

namespace {

tQxMfgVaShortcutFn s_shortcut = nullptr;

constexpr uint32_t kUsageSize = 96;
constexpr uint32_t kWeatherResponse = 4;
constexpr uint32_t kLastCondition = 11;

struct tVaRow {
    const char* name;
    int32_t value;
};

const tVaRow kStates[] = {
    {"Idle", 0},
    {"Ready to listen", 1},
    {"Listenting but no speech detected", 2},
    {"Listening and speech detected.", 3},
    {"Stopped listening. Waiting for response.", 4},
    {"Response received.", 5},
};

const tVaRow kErrors[] = {
    {"General error", 1},
    {"Voice disabled", 2},
    {"Comms error", 3},
    {"Thinking timeout error", 4},
};

// The error responses answer whether they were sent; the console does not ask.
void prv_no_internet() { (void)Qx_Voice_AssistantOverride_Response_ErrorNoInternet(); }
void prv_unsupported_media() { (void)Qx_Voice_AssistantOverride_Response_ErrorUnsupportedMedia(); }
void prv_missing_response() { (void)Qx_Voice_AssistantOverride_Response_ErrorMissingResponse(); }

const struct {
    const char* name;
    void (*send)();  // null for the weather card, which takes its condition
} kResponses[] = {
    {"closed caption", Qx_Voice_AssistantOverride_Response_CC},
    {"continuation", Qx_Voice_AssistantOverride_Response_Continuation},
    {"default display card", Qx_Voice_AssistantOverride_Response_Default_Display_Card},
    {"list display card", Qx_Voice_AssistantOverride_Response_List_Display_Card},
    {"weather display card", nullptr},
    {"set 10 second timer", Qx_Voice_AssistantOverride_Response_SetTimer},
    {"delete 10 second timer", Qx_Voice_AssistantOverride_Response_DeleteTimer},
    {"delete all alerts", Qx_Voice_AssistantOverride_Response_DeleteAlerts},
    {"no internet error", prv_no_internet},
    {"unsupported media error", prv_unsupported_media},
    {"missing response error", prv_missing_response},
    {"closed caption with standard view", Qx_Voice_AssistantOverride_Response_SV},
};
constexpr int32_t kResponseCount = static_cast<int32_t>(sizeof(kResponses) / sizeof(kResponses[0]));

// "<command word> <argument>" as a USAGE record; the caller lists the choices
// after it and ends with FAIL 1.
void prv_usage(const char* format, const char* word) {
    char usage[kUsageSize];
    std::snprintf(usage, sizeof(usage), format, word);
    (void)Qx_Mftest_Data(1, "USAGE", static_cast<uint32_t>(kqx_mftest_text), usage);
}

eQxStatus prv_usage_fail(const char* format, const char* word) {
    prv_usage(format, word);
    return Qx_Mftest_Fail(1);
}

// One table of choices after a usage record: {index name, index, "name", name}.
eQxStatus prv_list_fail(const char* index_name, const tVaRow* rows, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        (void)Qx_Mftest_Data(2, index_name, static_cast<uint32_t>(kqx_mftest_u8), static_cast<int>(i), "name",
                             static_cast<uint32_t>(kqx_mftest_text), rows[i].name);
    }
    return Qx_Mftest_Fail(1);
}

}  // namespace

void Qx_MfgVa_SetShortcutRequest(tQxMfgVaShortcutFn request) { s_shortcut = request; }

// ---- "va" ----

static eQxStatus Qx_MfgCmd_va_help(int32_t, char**) {
    Qx_Mftest_PrintHelp(qxsys_mfgVaCmdTable);
    return kqx_ok;
}

// The popup's answer is not the console's concern: the shortcut may be refused
// while another popup holds the screen.
static eQxStatus Qx_MfgCmd_va_open(int32_t, char**) {
    if (s_shortcut != nullptr) {
        (void)s_shortcut();
    }
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_va_state(int32_t count, char** words) {
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(kStates) / sizeof(kStates[0]));
    int32_t index = count == 2 ? Qx_MfgCmd_ParseIndex(words[1]) : -1;
    if (index < 0 || index >= kCount) {
        prv_usage("%s <state_idx>", words[0]);
        return prv_list_fail("state_idx", kStates, kCount);
    }
    Qx_VoiceSim_SetState(kStates[index].value);
    Qx_VoiceSim_SetError(0);
    Qx_VoiceSim_FireHook();
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_va_respond(int32_t count, char** words) {
    int32_t index = count >= 2 ? Qx_MfgCmd_ParseIndex(words[1]) : -1;
    if (index == static_cast<int32_t>(kWeatherResponse) && count >= 3) {
        // The card's condition picks one of the twelve weather pictures.
        int32_t condition = Qx_MfgCmd_ParseIndex(words[2]);
        if (condition < 0 || condition > static_cast<int32_t>(kLastCondition)) {
            Qx_Mftest_Usage("For weather card set the condition index also: va respond 4 <index 0-11>", 1);
            return kqx_invalid_param;
        }
        Qx_Voice_AssistantOverride_Response_Weather_Display_Card(static_cast<uint32_t>(condition));
        return Qx_Mftest_Pass();
    }
    if (index == static_cast<int32_t>(kWeatherResponse)) {
        Qx_Mftest_Usage("For weather card set the condition index also: va respond 4 <index 0-11>", 1);
        return kqx_invalid_param;
    }
    if (count == 2 && index >= 0 && index < kResponseCount) {
        kResponses[index].send();
        return Qx_Mftest_Pass();
    }
    prv_usage("%s <response_idx>", words[0]);
    for (int32_t i = 0; i < kResponseCount; ++i) {
        (void)Qx_Mftest_Data(2, "response_idx", static_cast<uint32_t>(kqx_mftest_u8), static_cast<int>(i), "name",
                             static_cast<uint32_t>(kqx_mftest_text), kResponses[i].name);
    }
    return Qx_Mftest_Fail(1);
}

static eQxStatus Qx_MfgCmd_va_error(int32_t count, char** words) {
    constexpr int32_t kCount = static_cast<int32_t>(sizeof(kErrors) / sizeof(kErrors[0]));
    int32_t index = count == 2 ? Qx_MfgCmd_ParseIndex(words[1]) : -1;
    if (index < 0 || index >= kCount) {
        prv_usage("%s <error_idx>", words[0]);
        return prv_list_fail("error_idx", kErrors, kCount);
    }
    Qx_VoiceSim_SetError(kErrors[index].value);
    Qx_VoiceSim_FireHook();
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgMenu_build(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgBuildCmdTable, count, words);
}

const tQxMftestCmd qxsys_mfgVaCmdTable[] = {
    {"?", "\tprints this table", Qx_MfgCmd_va_help, 0x00},
    {"open", "\topen the Voice Assistant", Qx_MfgCmd_va_open, 0x00},
    {"state", "\tsend messages from (fake) voice subsystem", Qx_MfgCmd_va_state, 0x00},
    {"respond", "\tsend response from (fake) voice subsystem", Qx_MfgCmd_va_respond, 0x00},
    {"error", "\tsend error from (fake) voice subsystem", Qx_MfgCmd_va_error, 0x00},
    {"build", "\tsubcommands used to build a message for a fake response", Qx_MfgMenu_build, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// ---- "build" ----

namespace {

// A part given as one text: its setter, what a refusal says and the usage.
struct tBuildText {
    bool (*set)(const char* text);
    const char* refused;
    const char* usage;
};

const tBuildText kDefaultTitle = {Qx_Voice_AssistantOverride_Build_SetDefaultCardTitle,
                                  "default display card title already exists", "%s <default display card title>"};
const tBuildText kDefaultSubtitle = {Qx_Voice_AssistantOverride_Build_SetDefaultCardSubtitle,
                                     "default display card subtitle already exists",
                                     "%s <default display card subtitle>"};
const tBuildText kDefaultBody = {Qx_Voice_AssistantOverride_Build_SetDefaultCardBody,
                                 "default display card body already exists", "%s <default display card body>"};
const tBuildText kListTitle = {Qx_Voice_AssistantOverride_Build_SetListCardTitle,
                               "list display card title already exists", "%s <list display card title>"};
const tBuildText kListSubtitle = {Qx_Voice_AssistantOverride_Build_SetListCardSubtitle,
                                  "list display card subtitle already exists", "%s <list display card subtitle>"};
const tBuildText kWeatherTitle = {Qx_Voice_AssistantOverride_Build_SetWeatherCardTitle,
                                  "weather display card title already exists", "%s <weather display card title>"};
const tBuildText kWeatherSubtitle = {Qx_Voice_AssistantOverride_Build_SetWeatherCardSubtitle,
                                     "weather display card subtitle already exists",
                                     "%s <weather display card subtitle>"};

eQxStatus prv_build_text(const tBuildText& part, int32_t count, char** words) {
    if (count != 2) {
        return prv_usage_fail(part.usage, words[0]);
    }
    if (!part.set(words[1])) {
        Qx_Print_Format("%s\n", part.refused);
        return Qx_Mftest_Fail(1);
    }
    return Qx_Mftest_Pass();
}

// A part given as two texts.
eQxStatus prv_build_pair(bool (*add)(const char*, const char*), const char* refused, const char* usage, int32_t count,
                         char** words) {
    if (count != 3) {
        return prv_usage_fail(usage, words[0]);
    }
    if (!add(words[1], words[2])) {
        Qx_Print_Format("%s\n", refused);
        return Qx_Mftest_Fail(1);
    }
    return Qx_Mftest_Pass();
}

}  // namespace

static eQxStatus Qx_MfgCmd_build_caption(int32_t count, char** words) {
    return prv_build_pair(Qx_Voice_AssistantOverride_Build_AddCaption, "caption already exists",
                          "%s <caption string> <token string>", count, words);
}
static eQxStatus Qx_MfgCmd_build_ddc_title(int32_t count, char** words) {
    return prv_build_text(kDefaultTitle, count, words);
}
static eQxStatus Qx_MfgCmd_build_ddc_sub(int32_t count, char** words) {
    return prv_build_text(kDefaultSubtitle, count, words);
}
static eQxStatus Qx_MfgCmd_build_ddc_body(int32_t count, char** words) {
    return prv_build_text(kDefaultBody, count, words);
}
static eQxStatus Qx_MfgCmd_build_ldc_title(int32_t count, char** words) {
    return prv_build_text(kListTitle, count, words);
}
static eQxStatus Qx_MfgCmd_build_ldc_sub(int32_t count, char** words) {
    return prv_build_text(kListSubtitle, count, words);
}
static eQxStatus Qx_MfgCmd_build_ldc_item(int32_t count, char** words) {
    return prv_build_pair(Qx_Voice_AssistantOverride_Build_AddListItem, "list display card item already exists",
                          "%s <left text> <right text>", count, words);
}
static eQxStatus Qx_MfgCmd_build_wdc_title(int32_t count, char** words) {
    return prv_build_text(kWeatherTitle, count, words);
}
static eQxStatus Qx_MfgCmd_build_wdc_sub(int32_t count, char** words) {
    return prv_build_text(kWeatherSubtitle, count, words);
}

static eQxStatus Qx_MfgCmd_build_dispatch(int32_t count, char** words) {
    if (count != 1) {
        Qx_Mftest_Usage(words[0], 1);
        return kqx_invalid_param;
    }
    if (!FAKE_Voice_Assistant_Add_Dispatch()) {
        Qx_Print_Format("could not dispatch message\n");
        return Qx_Mftest_Fail(1);
    }
    return Qx_Mftest_Pass();
}

static eQxStatus Qx_MfgCmd_build_reinit(int32_t count, char** words) {
    if (count != 1) {
        Qx_Mftest_Usage(words[0], 1);
        return kqx_invalid_param;
    }
    Qx_Voice_AssistantOverride_Build_Reinit();
    return Qx_Mftest_Pass();
}

const tQxMftestCmd qxsys_mfgBuildCmdTable[] = {
    {"caption", "\tadd caption to response", Qx_MfgCmd_build_caption, 0x00},
    {"ddc/title", "\tadd title to default display card", Qx_MfgCmd_build_ddc_title, 0x00},
    {"ddc/sub", "\tadd subtitle to default display card", Qx_MfgCmd_build_ddc_sub, 0x00},
    {"ddc/body", "\tadd body to default display card", Qx_MfgCmd_build_ddc_body, 0x00},
    {"ldc/title", "\tadd title to list display card", Qx_MfgCmd_build_ldc_title, 0x00},
    {"ldc/sub", "\tadd subtitle to list display card", Qx_MfgCmd_build_ldc_sub, 0x00},
    {"ldc/item", "\tadd item to list display card", Qx_MfgCmd_build_ldc_item, 0x00},
    {"wdc/title", "\tadd title to weather display card", Qx_MfgCmd_build_wdc_title, 0x00},
    {"wdc/sub", "\tadd title to weather display card", Qx_MfgCmd_build_wdc_sub, 0x00},
    {"dispatch", "\tdispatch the response", Qx_MfgCmd_build_dispatch, 0x00},
    {"reinit", "\tclear the response", Qx_MfgCmd_build_reinit, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
