#include "qx_private/qx_gui/qx_gui_fwup.h"

#include <mutex>

static std::mutex s_mutex;  // the three below
static uint32_t s_state = kqx_gui_fwup_idle;
static uint32_t s_percent = 0;
static uint32_t s_total = 0;

eQxStatus Qx_gui_fwup_Begin() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_state = kqx_gui_fwup_start;
    s_percent = 0;
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_SetTotal(uint32_t total) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_total = total;
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_SetProgress(uint32_t value) {
    std::lock_guard<std::mutex> lock(s_mutex);
    uint64_t percent = s_total == 0 ? 0 : static_cast<uint64_t>(value) * 100u / s_total;
    s_percent = static_cast<uint32_t>(percent > 100 ? 100 : percent);
    s_state = kqx_gui_fwup_in_progress;
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_SetState(uint32_t state) {
    if (state < kqx_gui_fwup_success || state > kqx_gui_fwup_failure) {
        return kqx_invalid_param;
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    s_state = state;
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_GetStatus(tQxGuiFwupStatus* status) {
    if (status == nullptr) {
        return kqx_invalid_param;
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    status->state = s_state;
    status->percent = s_percent;
    return kqx_ok;
}
