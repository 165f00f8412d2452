#pragma once
// The system popups over the popup manager on the test thread: a glue context
// with its cache and event context, a base view, the shipped popup views
// copied under the watch's resource tree, and the fake clock. The test calls
// Frame where the owner would before painting, and Pump for the manager's
// queued signals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"

// The event log's entries, as the popups' event-log seam records them.
struct tLoggedEvent {
    uint32_t id;
    uint32_t subtype;
};
inline std::vector<tLoggedEvent>& logged_events() {
    static std::vector<tLoggedEvent> events;
    return events;
}
inline eQxStatus record_event_log(void*, uint32_t id, uint32_t subtype, const void*, uint32_t) {
    logged_events().push_back({id, subtype});
    return kqx_ok;
}

class PopupsEnv : public EventTestEnv {
protected:
    void SetUp() override;
    void TearDown() override;
    // Ships one view of the resource folder to its watch path.
    void ShipView(const std::string& name);
    // Ships a view whose named elements (each with a type) record what reaches them.
    void ShipRecorded(const std::string& name, const std::vector<std::string>& ids = {});
    void Frame() { Qxgui_PopupMgr_Process(); }
    // The manager's pending requests and the frame after them.
    void Settle();
    // The live context of a popup, null when it is not queued.
    tQxPopupContext* Context(uint8_t popup_id);
    PELUview* ViewOf(uint8_t popup_id);
    // A library event to a popup's view callback on an element of its view (0 the view itself).
    int32_t Deliver(uint8_t popup_id, const char* element_id, uint32_t code, int64_t value = 0, int64_t second = 0);
    bool Queued(uint8_t popup_id) { return Qxgui_Popups_IsQueued(popup_id); }

    tQxVosMsgQueueHandle queue_ = 0;
    tQxGuiAppContext app_{};
    PELUview* base_ = nullptr;
};
