/*
 * Lets a test drive a popup by its numeric id and read the outcome back as plain strings, codes
 * and numbers. Route and ShowById hand a request to the popup code and then call Settle, so the
 * manager's queued work has run before the test looks. The text readers fetch the view through
 * ViewOf and touch it inside InLoop, while CodesOf, LastValue and LastStateOf search the records
 * that event_records returns.
 */
#pragma once
// The celebration, always-on and power popups over the popup manager: their
// views shipped (the named elements recording what reaches them), the
// vibration record cleared and the settings they read back to their defaults.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popups_status.h"
#include "products/common/src/qx_apps/popups/tests/qx_popups_test_env.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_settings/qx_settings_system.h"

class StatusPopups : public PopupsEnv {
protected:
    void SetUp() override {
        PopupsEnv::SetUp();
        Qxsys_Vibration_ResetRecord();
    }
    void TearDown() override {
        Qxgui_PopupMgr_ClearQueue();
        Settle();
        PopupsEnv::TearDown();
    }
    void Route(uint32_t type, uint16_t subtype, const void* payload) {
        (void)Qxgui_Popups_RouteSystemMessage(type, subtype, payload);
        Settle();
    }
    void ShowById(uint8_t id) {
        (void)Qxgui_Popups_Show(nullptr, id, 0, 255, nullptr);
        Settle();
    }
    // T is not checked against the popup: the cast takes the private data as it is, so the caller
    // must name the type that this popup keeps there. Null when the popup is not queued.
    template <typename T>
    T* State(uint8_t id) {
        tQxPopupContext* c = Context(id);
        return c != nullptr ? static_cast<T*>(Qxgui_PopupMgr_GetPrivateData(c)) : nullptr;
    }
    uint32_t TimeoutOf(uint8_t id) { return Qxgui_PopupMgr_GetTimeoutRemaining(Context(id)); }
    // The descriptor is used without a null check, so the id must be one that has a descriptor.
    const char* ViewPathOf(uint8_t id) { return Qxgui_Popups_GetDescriptor(id)->view_path(Context(id)); }
    std::string ViewIdOf(uint8_t id) {
        PELUview* v = ViewOf(id);
        // The same text stands for a missing view and for a view without an id.
        std::string out = "<none>";
        InLoop([&] {
            const char* vid = v != nullptr ? peluGetViewId(v) : nullptr;
            out = vid != nullptr ? vid : "<none>";
        });
        return out;
    }
    std::string TextOf(uint8_t id, const char* element) {
        PELUview* v = ViewOf(id);
        std::string out = "<none>";
        InLoop([&] {
            char buffer[256] = "";
            PELUelementHandle e = v != nullptr ? peluSearchElementById(v, element, "*") : 0;
            if (e != 0 && peluGetWidgetText(v, e, nullptr, nullptr, buffer, sizeof(buffer)) >= 0) {
                out = buffer;
            }
        });
        return out;
    }
    std::string AttributeOf(uint8_t id, const char* element, const char* name) {
        PELUview* v = ViewOf(id);
        std::string out = "<none>";
        InLoop([&] {
            char buffer[128] = "";
            PELUelementHandle e = v != nullptr ? peluSearchElementById(v, element, "*") : 0;
            if (e != 0 && peluGetElementAttributeValue(v, e, name, buffer, sizeof(buffer)) >= 0) {
                out = buffer;
            }
        });
        return out;
    }
    // Codes (markup numbering) that reached a recorded element, in order.
    static std::vector<uint32_t> CodesOf(const std::string& id) {
        std::vector<uint32_t> out;
        for (const tEventRecord& r : event_records()) {
            // Entries from the view callback are left out here; LastValue and LastStateOf make no
            // such distinction.
            if (r.id == id && !r.from_view_callback) {
                out.push_back(r.code);
            }
        }
        return out;
    }
    static bool Got(const std::string& id, uint32_t code) {
        for (uint32_t c : CodesOf(id)) {
            if (c == code) return true;
        }
        return false;
    }
    // The value of the last "setvalue" a recorded element got (-1 none).
    static int64_t LastValue(const std::string& id) {
        int64_t value = -1;
        for (const tEventRecord& r : event_records()) {
            // Later records overwrite earlier ones: values 10, 40, 25 give 25.
            if (r.id == id && r.code == kpelu_ev_setvalue) value = r.second;
        }
        return value;
    }
    static int64_t LastStateOf(const std::string& id) {
        int64_t state = -1;
        for (const tEventRecord& r : event_records()) {
            if (r.id == id && r.code == kpelu_ev_setstate) state = r.second;
        }
        return state;
    }
    static void SetSetting(uint16_t id, uint32_t value) {
        // A failed assertion leaves just this function, so the calling test runs on.
        ASSERT_EQ(kqx_ok, QxSystemSettings_ProviderSet(id, &value, sizeof(value)));
    }
};
