#include "qx_private/qx_mfgtest/qxsys_mfgTactCmdTable.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_service/qx_service_button.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {

// Button event word: the index in bits 0-1, one kind bit.
constexpr uint32_t kButtonA = 0;
constexpr uint32_t kButtonMode = 1;
constexpr uint32_t kButtonB = 2;
constexpr uint32_t kPress = 8;
constexpr uint32_t kExtended = 16;
constexpr uint32_t kClick = 32;
constexpr uint32_t kRelease = 64;
constexpr uint32_t kDouble = 128;

enum eCounterState : uint8_t { kNeverStarted = 0, kStopped = 1, kCounting = 2 };

const tQxMfgTactOps kDefaultOps = {Qx_WM_InjectButton, Qx_Vos_Sleep};
tQxMfgTactOps s_ops = kDefaultOps;

// The counter: the state is read without the mutex only to tell whether the mutex exists.
tQxVosMutex s_mutex;
std::atomic<uint8_t> s_state{kNeverStarted};
uint32_t s_count_a = 0;
uint32_t s_count_b = 0;
uint32_t s_count_mode = 0;

void prv_lock() {
    if (Qx_Vos_MutexLock(&s_mutex, UINT32_MAX) != kqx_ok) {
        QX_Assert_Fatal(__FILE__, __LINE__, __func__);
    }
}

void prv_unlock() {
    if (Qx_Vos_MutexUnlock(&s_mutex) != kqx_ok) {
        QX_Assert_Fatal(__FILE__, __LINE__, __func__);
    }
}

void prv_inject(uint32_t event) { s_ops.inject_button(event); }

eQxStatus prv_click(uint32_t button) {
    prv_inject(button | kPress);
    prv_inject(button | kClick);
    prv_inject(button | kRelease);
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus prv_one(uint32_t event) {
    prv_inject(event);
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus prv_extended(uint32_t button) {
    prv_inject(button | kPress);
    prv_inject(button | kExtended);
    s_ops.sleep(QX_MFG_TACT_EXTENDED_MS);
    prv_inject(button | kRelease);
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus prv_double(uint32_t button) {
    prv_inject(button | kPress);
    s_ops.sleep(Qx_ServiceButton_GetDoubleClickTime() / 2u);
    prv_inject(button | kDouble);
    prv_inject(button | kRelease);
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_tact_bcm(int32_t, char**) { return prv_click(kButtonMode); }
eQxStatus Qx_MfgCmd_tact_bpm(int32_t, char**) { return prv_one(kButtonMode | kPress); }
eQxStatus Qx_MfgCmd_tact_brm(int32_t, char**) { return prv_one(kButtonMode | kRelease); }
eQxStatus Qx_MfgCmd_tact_bca(int32_t, char**) { return prv_click(kButtonA); }
eQxStatus Qx_MfgCmd_tact_bpa(int32_t, char**) { return prv_one(kButtonA | kPress); }
eQxStatus Qx_MfgCmd_tact_bra(int32_t, char**) { return prv_one(kButtonA | kRelease); }
eQxStatus Qx_MfgCmd_tact_bcb(int32_t, char**) { return prv_click(kButtonB); }
eQxStatus Qx_MfgCmd_tact_bpb(int32_t, char**) { return prv_one(kButtonB | kPress); }
eQxStatus Qx_MfgCmd_tact_brb(int32_t, char**) { return prv_one(kButtonB | kRelease); }
eQxStatus Qx_MfgCmd_tact_xbpm(int32_t, char**) { return prv_extended(kButtonMode); }
eQxStatus Qx_MfgCmd_tact_xbpa(int32_t, char**) { return prv_extended(kButtonA); }
eQxStatus Qx_MfgCmd_tact_xbpb(int32_t, char**) { return prv_extended(kButtonB); }
eQxStatus Qx_MfgCmd_tact_bdpm(int32_t, char**) { return prv_double(kButtonMode); }
eQxStatus Qx_MfgCmd_tact_bdpa(int32_t, char**) { return prv_double(kButtonA); }
eQxStatus Qx_MfgCmd_tact_bdpb(int32_t, char**) { return prv_double(kButtonB); }

eQxStatus Qx_MfgCmd_tact_get_double_click_time(int32_t, char**) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "Double click time is %hums",
                static_cast<unsigned short>(Qx_ServiceButton_GetDoubleClickTime()));
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_tact_set_double_click_time(int32_t, char** words) {
    const uint16_t ms = static_cast<uint16_t>(strtoul(words[1], nullptr, 10));
    Qx_ServiceButton_SetDoubleClickTime(ms);
    Qx_DebugLog(kQxDebugLogLevel_Always, "Set double click time to %hums", static_cast<unsigned short>(ms));
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_tact_count(int32_t count, char** words) {
    if (count != 2) {
        Qx_Print_Format("  Error: Invalid subcommand. Usage: count <start|stop|print>\r\n");
        Qx_Mftest_Fail(0);
        return kqx_error;
    }
    if (strcmp(words[1], "start") == 0) {
        if (s_state == kNeverStarted) {
            if (Qx_Vos_MutexCreate(&s_mutex, "MFGTACT") != kqx_ok) {
                QX_Assert_Fatal(__FILE__, __LINE__, __func__);
            }
            s_state = kStopped;
            if (Qx_ServiceButton_RegisterInterceptor(Qx_MfgTact_OnButton) != kqx_ok) {
                QX_Assert_Fatal(__FILE__, __LINE__, __func__);
            }
        }
        prv_lock();
        Qx_Print_Format(s_state == kCounting ? "  Tact Counts reset.\r\n" : "  Tact Counter started.\r\n");
        s_state = kCounting;
        s_count_a = 0;
        s_count_b = 0;
        s_count_mode = 0;
        prv_unlock();
        Qx_Mftest_Pass();
        return kqx_ok;
    }
    if (strcmp(words[1], "stop") == 0) {
        if (s_state == kCounting) {
            prv_lock();
            s_state = kStopped;
            prv_unlock();
            Qx_Print_Format("  Tact Counter stopped. Results:\r\n");
            Qx_MfgTact_PrintCounts();
        } else {
            Qx_Print_Format("  Tact Counter was not running!\r\n");
        }
        Qx_Mftest_Pass();
        return kqx_ok;
    }
    if (strcmp(words[1], "print") == 0) {
        Qx_MfgTact_PrintCounts();
        Qx_Mftest_Pass();
        return kqx_ok;
    }
    Qx_Print_Format("  Error: Invalid subcommand. Usage: count <start|stop|print>\r\n");
    Qx_Mftest_Fail(0);
    return kqx_error;
}

}  // namespace

void Qx_MfgTact_SetOps(const tQxMfgTactOps* ops) {
    s_ops = kDefaultOps;
    if (ops != nullptr && ops->inject_button != nullptr) {
        s_ops.inject_button = ops->inject_button;
    }
    if (ops != nullptr && ops->sleep != nullptr) {
        s_ops.sleep = ops->sleep;
    }
}

void Qx_MfgTact_ResetForTest() {
    prv_lock();
    s_state = kNeverStarted;
    s_count_a = 0;
    s_count_b = 0;
    s_count_mode = 0;
    prv_unlock();
}

void Qx_MfgTact_PrintCounts() {
    if (s_state == kNeverStarted) {
        Qx_Print_Format("  Tact Counter uninitalized!\r\n");
        return;
    }
    prv_lock();
    const uint32_t a = s_count_a;
    const uint32_t b = s_count_b;
    const uint32_t mode = s_count_mode;
    prv_unlock();
    Qx_Mftest_Data(3, "A_count", kqx_mftest_u32, a, "B_count", kqx_mftest_u32, b, "Mode_count", kqx_mftest_u32, mode);
}

eQxStatus Qx_MfgTact_OnButton(uint32_t event) {
    if (s_state == kNeverStarted) {
        return kqx_ok;
    }
    prv_lock();
    if (s_state == kCounting) {
        if (event == (kButtonA | kPress)) {
            ++s_count_a;
            Qx_Print_Format("  A button pressed\r\n");
        } else if (event == (kButtonB | kPress)) {
            ++s_count_b;
            Qx_Print_Format("  B button pressed\r\n");
        } else if (event == (kButtonMode | kPress)) {
            ++s_count_mode;
            Qx_Print_Format("  Mode button pressed\r\n");
        }
    }
    prv_unlock();
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgTactCmdTable[QX_MFG_TACT_ROW_COUNT + 1] = {
    {"bcm", "Click Button Mode (bcm)", Qx_MfgCmd_tact_bcm, 0x00},
    {"bpm", "Press Button Mode (bpm)", Qx_MfgCmd_tact_bpm, 0x00},
    {"brm", "Release Button Mode (brm)", Qx_MfgCmd_tact_brm, 0x00},
    {"bca", "Click Button A (bca)", Qx_MfgCmd_tact_bca, 0x00},
    {"bpa", "Press Button A (bpa)", Qx_MfgCmd_tact_bpa, 0x00},
    {"bra", "Release Button A (bra)", Qx_MfgCmd_tact_bra, 0x00},
    {"bcb", "Click Button B (bcb)", Qx_MfgCmd_tact_bcb, 0x00},
    {"bpb", "Press Button B (bpb)", Qx_MfgCmd_tact_bpb, 0x00},
    {"brb", "Release Button B (brb)", Qx_MfgCmd_tact_brb, 0x00},
    {"xbpm", "Extended Press Button Mode", Qx_MfgCmd_tact_xbpm, 0x00},
    {"xbpa", "Extended Press Button A", Qx_MfgCmd_tact_xbpa, 0x00},
    {"xbpb", "Extended Press Button B", Qx_MfgCmd_tact_xbpb, 0x00},
    {"bdpm", "Double Press Button Mode", Qx_MfgCmd_tact_bdpm, 0x00},
    {"bdpa", "Double Press Button A", Qx_MfgCmd_tact_bdpa, 0x00},
    {"bdpb", "Double Press Button B", Qx_MfgCmd_tact_bdpb, 0x00},
    {"get_double_click_time", "Get button double click time in ms", Qx_MfgCmd_tact_get_double_click_time, 0x11},
    {"set_double_click_time", "<time_in_ms> Set button double click time in ms", Qx_MfgCmd_tact_set_double_click_time,
     0x22},
    {"count",
     "<start|stop|print> Button press counter:\r\n   start - Reset counters to zero and start counting button "
     "presses\r\n   stop  - Stop counting button presses (values not reset)\r\n   print - display current counts "
     "in CSV format (values not reset)\r\n",
     Qx_MfgCmd_tact_count, 0x01},
    {nullptr, nullptr, nullptr, 0},
};
