// The three today widgets as the tray knows them until their tiles come: each
// answers its init with a record of the six mandatory operations, which do
// nothing, and keeps no settings of its own.
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"

namespace {

const uint8_t kTodayUuid[16] = {0x00, 0x00, 0x13, 0xEC, 0x00, 0x00, 0x40, 0x00,
                                0x80, 0x00, 0x00, 0x00, 0x00, 0x5c, 0x0a, 0x93};

int32_t prv_update(PELUview*, uint32_t, uint32_t, uint8_t) { return 0; }
int32_t prv_spare(PELUview*) { return 0; }
int32_t prv_tap(PELUview*, PELUelementHandle, tQxGuiAppContext*, uint8_t*) { return 0; }
int32_t prv_open_settings(PELUview*, uint32_t) { return 0; }
int32_t prv_add_core(PELUview*, uint32_t) { return Wgt_SetState("todayCoreWidget", 1); }
int32_t prv_add_advanced(PELUview*, uint32_t) { return Wgt_SetState("todayAdvancedWidget", 1); }
int32_t prv_add_logging(PELUview*, uint32_t) { return Wgt_SetState("todayLoggingWidget", 1); }
int32_t prv_on_event(PELUview*, PELUelementHandle, tQxGuiAppContext*, int64_t, uint32_t, int64_t, int64_t,
                     int64_t) {
    return 0;
}

const tWgtWidgetOps kCoreOps = {prv_update, prv_spare, prv_tap, prv_open_settings, prv_add_core,
                                prv_on_event, -1, nullptr, nullptr};
const tWgtWidgetOps kAdvancedOps = {prv_update, prv_spare, prv_tap, prv_open_settings, prv_add_advanced,
                                    prv_on_event, -1, nullptr, nullptr};
const tWgtWidgetOps kLoggingOps = {prv_update, prv_spare, prv_tap, prv_open_settings, prv_add_logging,
                                   prv_on_event, -1, nullptr, nullptr};

}  // namespace

const tWgtWidgetOps* Wgt_InitCoreToday(PELUview*, tQxGuiAppContext*, uint8_t) {
    // The core widget's companion data is announced at every set-up.
    Wgt_InitCompanionAppData(kTodayUuid);
    return &kCoreOps;
}
eQxStatus Wgt_ResetCoreToday() { return kqx_ok; }
const tWgtWidgetOps* Wgt_InitAdvancedToday(PELUview*, tQxGuiAppContext*, uint8_t) { return &kAdvancedOps; }
eQxStatus Wgt_ResetAdvancedToday() { return kqx_ok; }
const tWgtWidgetOps* Wgt_InitLoggingToday(PELUview*, tQxGuiAppContext*, uint8_t) { return &kLoggingOps; }
eQxStatus Wgt_ResetLoggingToday() { return kqx_ok; }
