/*
 * A gtest fixture that drives popups through the system message route and reads the outcome back.
 * A test sends a message with Route or RoutePayment, which settle the popup manager before
 * returning, then checks the popup's private state, its manager flags and timeout, or the texts
 * and attributes of its drawn view. The recorder and reader hooks are set through global setters,
 * so TearDown has to undo them.
 */
#pragma once
// The payment, device-state and pairing popups over the popup manager: their
// views shipped, the wallet back to its start with the PIN 1234, and the
// vibration record and event log cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popups_device.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"

class DevicePopups : public PopupsEnv {
protected:
    // A failed ASSERT leaves SetUp at once; gtest then skips the test body but still runs
    // TearDown, which therefore must cope with a half-done set-up.
    void SetUp() override {
        PopupsEnv::SetUp();
        for (const char* v : {"payments/payment_pad.view", "payments/payment_implicit.view",
                              "payments/payment_implicit_double_press.view", "popup_payment.view", "popup_ipass.view",
                              "security_locked.view", "popup_success.view", "popup_failure.view",
                              "popup_failure_nfc.view", "popup_fwup.view", "popup_calibration_start.view",
                              "popup_calibration_instructions.view", "popup_calibration_status.view",
                              "popup_calibration_error.view", "popup_app_close_confirm.view", "popup_reset_fail.view",
                              "popup_pairing.view", "popup_bt_classic_pairing.view", "popup_bat_signal.view"}) {
            ShipView(v);
        }
        ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Reset());
        const uint8_t pin[4] = {1, 2, 3, 4};
        ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Set_Pin(pin));
        Qxsys_Vibration_ResetRecord();
        logged_events().clear();
        Qxgui_PopupsDevice_SetEventLog(&record_event_log);
    }
    // The event recorder stays installed while the base class tears down and is removed
    // afterwards. The calibrated reader is set by individual tests, not by SetUp; clearing it here
    // keeps it from reaching the next test.
    void TearDown() override {
        Qxgui_PopupMgr_SetLocked(false);
        PopupsEnv::TearDown();
        Qxgui_PopupsDevice_SetEventLog(nullptr);
        Qxgui_PopupsDevice_SetCalibratedReader(nullptr);
        (void)Qx_Pay_Stub_Reset();
    }
    void Route(uint32_t type, uint16_t subtype, const void* payload) {
        (void)Qxgui_Popups_RouteSystemMessage(type, subtype, payload);
        Settle();
    }
    // A payment message with its value word at byte 4.
    void RoutePayment(uint16_t subtype, uint32_t value) {
        // With value 500 the payload is 0 in bytes 0 to 3 and 500 in bytes 4 to 7. The array lives
        // on this stack frame, long enough for Route to deliver it and settle.
        const uint32_t words[2] = {0, value};
        Route(47, subtype, words);
    }
    // The cast is unchecked: T must be the private state type of the popup with this id. Null
    // means the popup has no context.
    template <typename T>
    T* State(uint8_t id) {
        tQxPopupContext* c = Context(id);
        return c != nullptr ? static_cast<T*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    bool Held(uint8_t id) {
        return (Qxgui_PopupMgr_GetFlagsByDescriptor(Qxgui_Popups_GetDescriptor(id)) & kqx_popup_st_deferred) != 0;
    }
    bool OnScreen(uint8_t id) { return Qxgui_Popups_IsOnScreen(id); }
    uint32_t TimeoutOf(uint8_t id) { return Qxgui_PopupMgr_GetTimeoutRemaining(Context(id)); }
    const char* ViewPathOf(uint8_t id) {
        const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(id);
        return d->view_path(Context(id));
    }
    std::string TextOf(uint8_t id, const char* element) {
        PELUview* v = ViewOf(id);
        if (v == nullptr) {
            return "<no view>";
        }
        char buffer[256] = "";
        PELUelementHandle e = peluSearchElementById(v, element, "*");
        if (e == 0 || peluGetWidgetText(v, e, nullptr, nullptr, buffer, sizeof(buffer)) < 0) {
            return "<none>";
        }
        return buffer;
    }
    std::string AttributeOf(uint8_t id, const char* element, const char* name) {
        PELUview* v = ViewOf(id);
        char buffer[128] = "";
        PELUelementHandle e = v != nullptr ? peluSearchElementById(v, element, "*") : 0;
        if (e == 0 || peluGetElementAttributeValue(v, e, name, buffer, sizeof(buffer)) < 0) {
            return "<none>";
        }
        return buffer;
    }
    // The wallet into a lock state by the PIN (7 unlocked, 5 blocked) or the test tool's setter.
    void WalletTo(uint32_t lock) { ASSERT_EQ(kqx_ok, Qx_Pay_Stub_Set_Lock_State(lock)); }
};
