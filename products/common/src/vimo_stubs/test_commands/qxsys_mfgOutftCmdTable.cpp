// The console's "outft" menu: files staged for the phone by the console itself
// (the system process), the phone's answers simulated, and the transfer events
// received on a queue of the console's own; and the "dict" menu, which reads and
// overrides the simulated dictation service.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_util/qxutil_arrayfs.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

namespace {

constexpr int16_t kEventQueueDepth = 10;
constexpr uint32_t kEventPayload = 8;
constexpr uint32_t kMaxEnumerated = 10;

// The console thread's event queue; only that thread touches it.
tQxVosMsgQueueHandle s_queue = 0;
bool s_registered = false;

void prv_always(const char* text) { Qx_DebugLog(kQxDebugLogLevel_Always, "%s", text); }

}  // namespace

static eQxStatus Qx_MfgCmd_outft_notify(int32_t, char**) {
    prv_always("Sending notification to mobile");
    return Qx_Mftest_Result(Qx_AppFileTransferOutgoing_RequestConnection());
}

static eQxStatus Qx_MfgCmd_outft_stage(int32_t, char** words) {
    uint16_t file_id = 0;
    const eQxStatus status = Qxpub_AppFileTransfer_StageOutbound(words[1], words[2], &file_id);
    if (status == kqx_ok) {
        (void)Qx_Mftest_Data(1, "staged_file_id", static_cast<uint32_t>(kqx_mftest_s16), static_cast<int>(file_id));
    }
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_outft_unstage(int32_t, char** words) {
    const auto file_id = static_cast<uint16_t>(strtoul(words[1], nullptr, 0));
    return Qx_Mftest_Result(Qxpub_AppFileTransfer_UnstageOutbound(file_id));
}

static eQxStatus Qx_MfgCmd_outft_list(int32_t, char**) {
    const char* path = nullptr;
    const uint16_t count = Qx_AppFileTransferOutgoing_FreezeList(&path);
    (void)Qx_Mftest_Data(1, "nb_of_staged_files", static_cast<uint32_t>(kqx_mftest_s16), static_cast<int>(count));
    if (path == nullptr) {
        return Qx_Mftest_Result(kqx_error);
    }
    tQxUtilArrayFs array{};
    eQxStatus status = QxUtil_ArrayFs_Init(&array, path, sizeof(tQxAppFtListElement));
    for (uint16_t i = 0; status == kqx_ok && i < count; ++i) {
        tQxAppFtListElement element{};
        status = QxUtil_ArrayFs_Read(&array, i, &element);
        if (status != kqx_ok) {
            break;
        }
        char name[QX_APPFT_OUT_NAME_FIELD + 1] = {};
        memcpy(name, element.name, sizeof(element.name));
        const uint16_t file_id = element.file_id;
        const uint32_t size = element.size;
        (void)Qx_Mftest_Data(3, "file_id", static_cast<uint32_t>(kqx_mftest_s16), static_cast<int>(file_id),
                             "file_name", static_cast<uint32_t>(kqx_mftest_text), name, "file_size",
                             static_cast<uint32_t>(kqx_mftest_s32), static_cast<int>(size));
    }
    return Qx_Mftest_Result(status);
}

static eQxStatus Qx_MfgCmd_outft_mgmt(int32_t, char** words) {
    uint32_t answer = 0;
    if (strcmp(words[2], "complete") == 0) {
        answer = kqx_appft_phone_complete;
    } else if (strcmp(words[2], "expire") == 0) {
        answer = kqx_appft_phone_expire;
    } else {
        prv_always("Second parameter should be 'complete' or 'expire'");
        return Qx_Mftest_Fail(1);
    }
    const auto file_id = static_cast<uint16_t>(strtoul(words[1], nullptr, 0));
    return Qx_Mftest_Result(Qx_AppFileTransferOutgoing_OnPhoneAction(file_id, answer));
}

static eQxStatus Qx_MfgCmd_outft_register(int32_t, char**) {
    if (s_registered) {
        prv_always("Queue is already registered");
        return Qx_Mftest_Fail(3);
    }
    const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("OutFT", kEventQueueDepth, kEventPayload);
    if (queue < 1) {
        prv_always("Could not create message queue");
        return Qx_Mftest_Fail(-queue);
    }
    const eQxStatus status = Qxpub_AppFileTransfer_Register(queue);
    if (status != kqx_ok) {
        (void)Qx_Vos_MsgQueueDelete(queue);
        return Qx_Mftest_Result(status);
    }
    s_queue = queue;
    s_registered = true;
    Qx_Mftest_Pass();
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_outft_unregister(int32_t, char**) {
    if (!s_registered) {
        prv_always("Queue was not registered so it can not be unregistered");
    }
    const eQxStatus status = Qxpub_AppFileTransfer_Unregister(s_queue);
    if (status != kqx_ok) {
        return Qx_Mftest_Result(status);
    }
    s_registered = false;
    const eQxStatus deleted = Qx_Vos_MsgQueueDelete(s_queue);
    s_queue = 0;
    return Qx_Mftest_Result(deleted);
}

static eQxStatus Qx_MfgCmd_outft_check_evt(int32_t, char**) {
    if (!s_registered) {
        prv_always("The queue was not registered");
    }
    for (;;) {
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, size = 0;
        uint8_t payload[kEventPayload] = {};
        const eQxStatus status =
            Qx_Vos_MsgQueueReceive(s_queue, 0, &type, &subtype, &time, payload, sizeof(payload), &size);
        if (status == kqx_queue_empty) {
            Qx_Mftest_Pass();
            return kqx_ok;
        }
        if (status != kqx_ok || type != kqx_msg_appfiletransfer || subtype != kqx_appft_msg_outgoing ||
            size != kEventPayload) {
            return Qx_Mftest_Fail(3);
        }
        const uint8_t event = payload[0];
        const auto file_id = static_cast<uint16_t>(payload[4] | (payload[5] << 8));
        (void)Qx_Mftest_Data(2, "file_id", static_cast<uint32_t>(kqx_mftest_u16), static_cast<int>(file_id), "event",
                             static_cast<uint32_t>(kqx_mftest_u8), static_cast<int>(event));
    }
}

static eQxStatus Qx_MfgCmd_outft_set_file_id(int32_t, char** words) {
    const auto file_id = static_cast<uint16_t>(strtoul(words[2], nullptr, 16));
    if (Qx_Vfs_SetVersionAttr(Qx_Vfs_GetAttrVolume(), words[1], file_id) != 0) {
        prv_always("Could not set file_id in file properties");
        return Qx_Mftest_Fail(3);
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

static eQxStatus Qx_MfgCmd_outft_enumerate(int32_t, char**) {
    tQxAppFtOutboundRecord records[kMaxEnumerated] = {};
    uint32_t count = 0;
    const eQxStatus status = Qxpub_AppFileTransfer_EnumerateOutbound(kMaxEnumerated, records, &count);
    for (uint32_t i = 0; status == kqx_ok && i < count && i < kMaxEnumerated; ++i) {
        char name[QX_APPFT_OUT_NAME_FIELD + 1] = {};
        memcpy(name, records[i].name, sizeof(records[i].name));
        (void)Qx_Mftest_Data(2, "file_id", static_cast<uint32_t>(kqx_mftest_s16), static_cast<int>(records[i].file_id),
                             "file_name", static_cast<uint32_t>(kqx_mftest_text), name);
    }
    return Qx_Mftest_Result(status);
}

const tQxMftestCmd qxsys_mfgOutftCmdTable[] = {
    {"notify", "Notify the mobile that new files are available", Qx_MfgCmd_outft_notify, 0x11},
    {"stage", "Stages the given file: <file-name-with-path> <file-name-for-mobile>", Qx_MfgCmd_outft_stage, 0x33},
    {"unstage", "Unstages the requested file: <file-id>", Qx_MfgCmd_outft_unstage, 0x22},
    {"list", "Lists staged files", Qx_MfgCmd_outft_list, 0x11},
    {"mgmt", "Simulates the response received from mobile: <file-id> <complete|expire>", Qx_MfgCmd_outft_mgmt, 0x33},
    {"register", "Registers a queue for receiving events about status of the file transfer", Qx_MfgCmd_outft_register,
     0x11},
    {"unregister", "Unregisters the previous registered queue", Qx_MfgCmd_outft_unregister, 0x11},
    {"check-evt", "Check all the events received on the registered queue", Qx_MfgCmd_outft_check_evt, 0x11},
    {"set-file-id", "Set file id in file properties <file-name-with-path> <file-id>", Qx_MfgCmd_outft_set_file_id,
     0x33},
    {"enumerate", "List all the files staged by the current application", Qx_MfgCmd_outft_enumerate, 0x11},
    {nullptr, nullptr, nullptr, 0},
};

// ---- dict ----

namespace {

constexpr uint32_t kDictStates = 7;

// A decimal number below kDictStates, the whole word.
bool prv_dict_value(const char* word, uint32_t* out) {
    char* end = nullptr;
    const unsigned long value = strtoul(word, &end, 10);
    if (word[0] == '\0' || end == nullptr || *end != '\0' || value >= kDictStates) {
        return false;
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

// The override flag with the state and error it stands for, then PASS.
eQxStatus prv_dict_print() {
    const bool override = Qx_VoiceSim_DictIsOverride();
    uint32_t error = 0;
    const uint32_t state = override ? Qx_VoiceSim_DictGetState(&error) : Qx_VoiceSim_GetStatus(&error);
    (void)Qx_Mftest_Data(3, "override", static_cast<uint32_t>(kqx_mftest_u8), override ? 1 : 0, "state",
                         static_cast<uint32_t>(kqx_mftest_text), Qx_VoiceSim_StateName(state), "error",
                         static_cast<uint32_t>(kqx_mftest_text), Qx_VoiceSim_ErrorName(error));
    Qx_Mftest_Pass();
    return kqx_ok;
}

}  // namespace

static eQxStatus Qx_MfgCmd_dict_get(int32_t, char**) { return prv_dict_print(); }

static eQxStatus Qx_MfgCmd_dict_set_override(int32_t count, char** words) {
    if (count != 2 || (strcmp(words[1], "0") != 0 && strcmp(words[1], "1") != 0)) {
        prv_always("Usage: override set_override <0, 1>");
        return Qx_Mftest_Fail(3);
    }
    Qx_VoiceSim_DictSetOverride(words[1][0] == '1' ? 1 : 0);
    return prv_dict_print();
}

static eQxStatus Qx_MfgCmd_dict_set_state(int32_t count, char** words) {
    uint32_t state = 0;
    if (count != 2 || !prv_dict_value(words[1], &state)) {
        prv_always("Usage: override set_state <state>");
        return Qx_Mftest_Fail(3);
    }
    Qx_VoiceSim_DictSetState(state);
    return prv_dict_print();
}

static eQxStatus Qx_MfgCmd_dict_set_error(int32_t count, char** words) {
    uint32_t error = 0;
    if (count != 2 || !prv_dict_value(words[1], &error)) {
        prv_always("Usage: override set_state <state>");
        return Qx_Mftest_Fail(3);
    }
    Qx_VoiceSim_DictSetError(error);
    return prv_dict_print();
}

static eQxStatus Qx_MfgCmd_dict_set_response(int32_t count, char** words) {
    if (count != 2) {
        prv_always("Usage: override set_response \"response\"");
        return Qx_Mftest_Fail(3);
    }
    Qx_VoiceSim_DictSetResponse(words[1]);
    Qx_Mftest_Pass();
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgDictCmdTable[] = {
    {"get", "\tGet current values", Qx_MfgCmd_dict_get, 0x00},
    {"set_override", "Set Override value", Qx_MfgCmd_dict_set_override, 0x00},
    {"set_state", "Set Override value", Qx_MfgCmd_dict_set_state, 0x00},
    {"set_error", "Set Error value", Qx_MfgCmd_dict_set_error, 0x00},
    {"set_response", "Set Response value", Qx_MfgCmd_dict_set_response, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
