/*
 * Turns the amounts an update reports into a progress bar and tells the registered clients how it
 * moves. Qx_gui_fwup_Begin opens an update, the progress calls move the bar only while it is in
 * progress, and Qx_gui_fwup_SetState closes it. Reported amounts become a target percent in
 * prv_advance_done, added points give one directly, and both end in prv_advance, which steps the
 * bar and sends. The counters are shared statics under s_mutex, which the helpers,
 * prv_client_closed apart, expect their caller to hold.
 */
#include "qx_private/qx_gui/qx_gui_fwup.h"

#include <array>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_msgmgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_fwup.cpp";
static constexpr uint32_t kAssertType = 63;
static constexpr uint16_t kClientSlots = 2;
static constexpr uint32_t kStepMs = 100;

// Taken without a time limit by every operation, the animation's pauses included.
static tQxVosLazyMutex s_mutex = {{}, {}, "GuiFwup"};
static uint32_t s_state = kqx_gui_fwup_idle;
static uint32_t s_done = 0;
static uint32_t s_total = 0;
static uint32_t s_percent = 0;
static uint32_t s_last_notice = 0;
static std::array<tQxutilMsgMgrClient, kClientSlots> s_clients = {};
static tQxutilMsgMgr s_manager = {kClientSlots, kqx_msg_fwup, kAssertType, s_clients.data(), nullptr, 0, 0xFFFF, 0};
static tQxGuiFwupSleepFn s_sleep = nullptr;

// The registered clients and a replaced sleep function survive the reset; the zero total becomes
// 100 again on the next use.
void Qx_gui_fwup_ResetForTest() {
    tQxVosLock lock(&s_mutex);
    s_state = kqx_gui_fwup_idle;
    s_done = 0;
    s_total = 0;
    s_percent = 0;
    s_last_notice = 0;
}

// A total of 0 marks one that was not set yet. With 100 in its place, reported amounts read as
// percentages and the divisions have a divisor.
static void prv_first_use() {
    if (s_total == 0) {
        s_total = 100;
    }
}

static void prv_sleep(uint32_t ms) {
    if (s_sleep != nullptr) {
        s_sleep(ms);
    } else {
        (void)Qx_Vos_Sleep(ms);
    }
}

static void prv_send() {
    Qx_DebugLog(kQxDebugLogLevel_Info, "Qx_gui_fwup: informing clients state: %u, percent: %u.", s_state, s_percent);
    uint32_t percent = s_percent;
    (void)Qxutil_MsgMgr_Send(&s_manager, static_cast<uint16_t>(s_state), &percent, sizeof(percent));
    // prv_advance measures its 100 ms spacing from here, whichever operation sent the message.
    s_last_notice = Qx_Vos_GetTimeMs();
}

// Handed to the message manager at registration. It takes the mutex itself, so another thread
// cannot be sending while the mask is refreshed.
static void prv_client_closed(void* ctx) {
    tQxVosLock guard(&s_mutex);
    Qxutil_MsgMgr_RefreshMask(&s_manager, static_cast<tQxutilMsgMgrClient*>(ctx));
}

// Moves the percent towards target in steps of at most 10; uncapped is the
// value before capping, which decides a message at the end of the bar.
static void prv_advance(uint32_t target, uint32_t uncapped) {
    // A target at or below the present percent does nothing, so progress calls cannot move the bar
    // back. From 0 to 25 with the last message long ago, the bar sends 10 and pauses, sends 20 and
    // pauses, then sends 25 without a pause.
    while (s_percent < target) {
        uint32_t gap = target - s_percent;
        s_percent = gap <= 10 ? target : s_percent + 10;
        bool sent = false;
        // The unsigned difference stays right when the millisecond clock wraps. A step inside the
        // 100 ms is taken silently and without a pause, unless the bar is reaching its end.
        if (uncapped > 99 || Qx_Vos_GetTimeMs() - s_last_notice >= kStepMs) {
            prv_send();
            sent = true;
        }
        if (sent && gap >= 11) {
            prv_sleep(kStepMs);
        }
    }
}

static void prv_advance_done() {
    uint32_t total = s_total;
    uint32_t done = s_done;
    // Scaling both values keeps done * 100 within 32 bits for large transfers.
    if (total > 1000000) {
        total /= 1000;
        done /= 1000;
    }
    uint32_t h = 0;
    uint32_t target = 0;
    if (total != 0) {
        // Half of the whole percentage: 600000 of 1000000 gives 60, then 3000, then 30. A full
        // transfer gives 50, and only twice the total or more reaches 9999 and beyond, which is
        // taken as 100.
        uint32_t p = (done * 100 / total) * 50;
        h = p / 100;
        target = p > 9999 ? 100 : h;
    }
    prv_advance(target, h);
}

eQxStatus Qx_gui_fwup_RegisterClient(tQxVosMsgQueueHandle queue) {
    tQxVosLock guard(&s_mutex);
    prv_first_use();
    return Qxutil_MsgMgr_RegisterClient(&s_manager, prv_client_closed, queue, 0);
}

eQxStatus Qx_gui_fwup_UnregisterClient(tQxVosMsgQueueHandle queue) {
    tQxVosLock guard(&s_mutex);
    return Qxutil_MsgMgr_UnregisterClient(&s_manager, queue);
}

eQxStatus Qx_gui_fwup_Begin() {
    tQxVosLock guard(&s_mutex);
    prv_first_use();
    if (s_state == kqx_gui_fwup_in_progress) {
        return kqx_ok;
    }
    // The total is left alone, so it may be set before the update begins. Clients get the start
    // state only; the in-progress state reaches them with the first progress message.
    s_state = kqx_gui_fwup_start;
    s_done = 0;
    s_percent = 0;
    prv_send();
    s_state = kqx_gui_fwup_in_progress;
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_SetTotal(uint32_t total) {
    tQxVosLock guard(&s_mutex);
    s_total = total == 0 ? 0xFFFFFFFFu : total;
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_SetProgress(uint32_t done) {
    tQxVosLock guard(&s_mutex);
    prv_first_use();
    if (s_state != kqx_gui_fwup_in_progress) {
        return kqx_ok;
    }
    s_done = done;
    prv_advance_done();
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_AddProgress(uint32_t amount) {
    tQxVosLock guard(&s_mutex);
    prv_first_use();
    if (s_state != kqx_gui_fwup_in_progress) {
        return kqx_ok;
    }
    uint32_t sum = s_done + amount;
    // A sum that wraps past 32 bits counts as the whole total.
    s_done = sum < s_done ? s_total : sum;
    prv_advance_done();
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_AddPercent(uint32_t points) {
    tQxVosLock guard(&s_mutex);
    prv_first_use();
    if (s_state != kqx_gui_fwup_in_progress) {
        return kqx_ok;
    }
    // From 90, adding 20 gives a target of 100 but an uncapped 110, so each remaining step is sent
    // whatever the spacing.
    uint32_t uncapped = s_percent + points;
    prv_advance(uncapped > 100 ? 100 : uncapped, uncapped);
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_SetState(uint32_t state) {
    tQxVosLock guard(&s_mutex);
    prv_first_use();
    QX_CHECK_AT(state >= kqx_gui_fwup_success && state <= kqx_gui_fwup_failure, kQxSource, 160);
    if (state == s_state) {
        return kqx_ok;
    }
    // Leaving the in-progress state makes later progress calls do nothing until the next begin. A
    // failure keeps the percent where the bar stood.
    s_state = state;
    if (state == kqx_gui_fwup_success || state == kqx_gui_fwup_invalid) {
        s_percent = 100;
    }
    prv_send();
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_GetStatus(tQxGuiFwupStatus* status) {
    if (status == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock guard(&s_mutex);
    prv_first_use();
    status->state = s_state;
    status->percent = s_percent;
    return kqx_ok;
}

eQxStatus Qx_gui_fwup_GetProgress(tQxGuiFwupStatus* status) {
    if (status == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock guard(&s_mutex);
    prv_first_use();
    uint32_t total = s_total;
    uint32_t done = s_done;
    if (total > 1000000) {
        total /= 1000;
        done /= 1000;
    }
    status->state = s_state;
    // The plain ratio, without the halving of the bar: 50 of 100 reads 50 here, while the bar's
    // target is 25.
    status->percent = total == 0 ? 0 : done * 100 / total;
    return kqx_ok;
}

void Qx_gui_fwup_SetSleepFn(tQxGuiFwupSleepFn fn) {
    tQxVosLock guard(&s_mutex);
    s_sleep = fn;
}
