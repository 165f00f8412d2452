#pragma once
// The widget tray: the switcher's second surface, a tile list of the clock
// page, a first-use tile, the widgets' pages and a footer, and the edit view in
// which the user switches widgets on and off and orders them. Everything runs
// on the switcher's thread.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "source/pelu/libpelu/event/pelu.h"

constexpr const char* WGT_VERSION_FILE = "/private/data/version.bin";
constexpr const char* WGT_ORDER_FILE = "/private/data/widget-tray-page-order.csv";
constexpr const char* WGT_EDIT_VIEW = "./Resources/widget_tray/widgets_edit.view";

// Once, from the switcher's create callback: the order-file migration.
void WidgetTray_OnCreate();
void prv_widget_tray_init(PELUview* view, tQxGuiAppContext* context, uint8_t ops_only);
int32_t WidgetTray_Callback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                            int64_t value, int64_t data1, int64_t data2);
int32_t WidgetTray_EditCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                int64_t value, int64_t data1, int64_t data2);
void Wgt_ReturnToClock(tQxGuiAppContext* context);
void Wgt_CloseTray(tQxGuiAppContext* context);
void prv_reestablish_main_page_order(PELUview* view);
// Migrates one order line in place (at most 999 characters); true when it changed.
bool WidgetTray_MigrateOrderLine(char* line, uint32_t size);

// The tray view while its page list is loaded (null otherwise).
PELUview* WidgetTray_GetLoadedView();
void WidgetTray_ResetProcessState();
