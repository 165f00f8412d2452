#include "qx_private/qx_mfgtest/qxsys_mfgFwupCmdTable.h"

#include <cstdlib>

#include "qx_private/qx_gui/qx_gui_fwup.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"

static constexpr uint32_t QX_MFG_FWUP_TOTAL = 100;

static const char* prv_state_name(uint32_t state) {
    switch (state) {
        case kqx_gui_fwup_start: return "Start";
        case kqx_gui_fwup_in_progress: return "In progress";
        case kqx_gui_fwup_success: return "Success";
        case kqx_gui_fwup_failure: return "Failure";
        default: return "Invalid";
    }
}

eQxStatus Qx_MfgCmd_fwup_start(int32_t count, char** words) {
    (void)count;
    (void)words;
    Qx_gui_fwup_Begin();
    Qx_gui_fwup_SetTotal(QX_MFG_FWUP_TOTAL);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_fwup_progress(int32_t count, char** words) {
    (void)count;
    Qx_gui_fwup_SetProgress(static_cast<uint32_t>(atoi(words[1])));
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_fwup_end(int32_t count, char** words) {
    (void)count;
    const int32_t code = atoi(words[1]);
    if (code >= static_cast<int32_t>(kqx_gui_fwup_success) && code <= static_cast<int32_t>(kqx_gui_fwup_failure)) {
        Qx_gui_fwup_SetState(static_cast<uint32_t>(code));
        return kqx_ok;
    }
    Qx_Mftest_Data(1, "Index not a complete code!", kqx_mftest_s32, code);
    Qx_Mftest_Data(1, "In progress", kqx_mftest_s32, static_cast<int32_t>(kqx_gui_fwup_in_progress));
    Qx_Mftest_Data(1, "Success", kqx_mftest_s32, static_cast<int32_t>(kqx_gui_fwup_success));
    Qx_Mftest_Data(1, "Invalid", kqx_mftest_s32, static_cast<int32_t>(kqx_gui_fwup_invalid));
    Qx_Mftest_Data(1, "Failure", kqx_mftest_s32, static_cast<int32_t>(kqx_gui_fwup_failure));
    Qx_Mftest_Fail(1);
    return kqx_invalid_param;
}

eQxStatus Qx_MfgCmd_fwup_stat(int32_t count, char** words) {
    (void)count;
    (void)words;
    tQxGuiFwupStatus status = {};
    Qx_gui_fwup_GetStatus(&status);
    Qx_Mftest_Data(2, "Current percent", kqx_mftest_u32, status.percent, "State", kqx_mftest_text,
                   prv_state_name(status.state));
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgFwupCmdTable[QX_MFG_FWUP_ROW_COUNT + 1] = {
    {"start", "Simulate firmware update start", Qx_MfgCmd_fwup_start, 0x11},
    {"progress", "Set firmware update progress. <percent to set>", Qx_MfgCmd_fwup_progress, 0x22},
    {"end", "Simulate firmware update end. <eQxgui_fwup_SubType index>", Qx_MfgCmd_fwup_end, 0x22},
    {"stat", "Get simulated firmware update status", Qx_MfgCmd_fwup_stat, 0x11},
    {nullptr, nullptr, nullptr, 0},
};
