/*
 * Dispatches the events of scheduler sections stored in records, either at once or when their
 * trigger time comes. One timer serves all records: it is armed for the nearest future trigger,
 * and its message starts a pass that dispatches what is due and then arms it again. Added and
 * updated records use the same pass and rearming. A timed section is due when its trigger lies
 * after the last dispatch time and not after now. The walks over sections run under the record
 * store lock, and Init must have set the dispatch time and the timer beforehand.
 */
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"

#include <pb_decode.h>

#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {
tQxVosTimerHandle s_timer;
// Exclusive lower bound of the due window, in the same milliseconds as the trigger times. With
// 1000 here and a pass at 5000, triggers from 1001 to 5000 are due and 1000 is not.
uint64_t s_last_dispatch_ms;

uint64_t prv_now_ms() {
    uint64_t now = 0;
    Qx_Vos_GetTimeMs64(&now);
    return now;
}

// 0 and the trigger time for a timed section; 14 when it is not timed.
eQxStatus prv_trigger_time(uint32_t record_id, const tQxSwbSchedulerConfig& config, uint64_t* out) {
    // The record's timestamp is in seconds and the delay in milliseconds: 1700 s with a delay of
    // 250 gives 1700250. Without the has_ flag the section counts as untimed, not as one with a
    // delay of 0.
    if (config.kind == kqx_swb_schedule_after_timestamp && config.has_delay_ms) {
        uint64_t seconds = 0;
        eQxStatus rc = Qx_Switchboard_RecordStore_GetTimestamp(record_id, &seconds);
        if (rc != kqx_ok) {
            return rc;
        }
        *out = seconds * 1000u + config.delay_ms;
        return kqx_ok;
    }
    if (config.kind == kqx_swb_schedule_at_time && config.has_posix_time) {
        *out = config.posix_time * 1000u;
        return kqx_ok;
    }
    return kqx_not_found;
}

// The trigger time of a visited section: 0 when it is timed, 14 when not, else the failure.
eQxStatus prv_visited_trigger(const tQxSwbSectionVisitor* v, uint64_t* trigger) {
    tQxSwbSchedulerConfig config;
    // Any parse failure becomes kqx_error, so that a kqx_not_found from the parser is not mistaken
    // for an untimed section, which the visitors pass over silently.
    if (Qx_Switchboard_Scheduler_ParseConfig(v->section_id, &config) != kqx_ok) {
        return kqx_error;
    }
    return prv_trigger_time(v->record_id, config, trigger);
}

struct tRearm {
    uint64_t smallest;
};

eQxStatus prv_rearm_visit(tQxSwbSectionVisitor* v) {
    tRearm* rearm = static_cast<tRearm*>(v->user_data);
    uint64_t trigger = 0;
    eQxStatus rc = prv_visited_trigger(v, &trigger);
    if (rc != kqx_ok) {
        return rc == kqx_not_found ? kqx_ok : rc;
    }
    uint64_t now = prv_now_ms();
    // Triggers at or before the last dispatch time are finished, and those already reached belong
    // to a timer pass. With now at 10000, triggers 9000, 11000 and 12500 leave delays of 1000 and
    // 2500, and the timer gets 1000.
    if (trigger <= s_last_dispatch_ms || now >= trigger) {
        return kqx_ok;
    }
    uint64_t delay = trigger - now;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Trigger time for record %u = %llu", v->record_id,
                static_cast<unsigned long long>(delay));
    if (delay <= QX_SWB_SCHEDULER_MAX_DELAY_MS && delay < rearm->smallest) {
        rearm->smallest = delay;
    }
    return kqx_ok;
}

eQxStatus prv_scheduler_rearm() {
    tQxSwbStoreLock lock;
    tRearm rearm = {UINT64_MAX};
    tQxSwbSectionVisitor visitor = {prv_rearm_visit, 0, 0, 0, kqx_swb_section_scheduler_config, &rearm};
    eQxStatus rc = Qx_Switchboard_Util_ForEachSection(&visitor);
    if (rc != kqx_ok) {
        return rc;
    }
    // Still at its starting value, so no section offered a usable delay and the timer is left as
    // it is.
    if (rearm.smallest == UINT64_MAX) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Scheduler set a timer for %u", static_cast<unsigned>(rearm.smallest));
    // The narrowing to 32 bits relies on the visitor having kept smallest within
    // QX_SWB_SCHEDULER_MAX_DELAY_MS.
    rc = Qx_Vos_TimerEnableRelNow(s_timer, static_cast<uint32_t>(rearm.smallest));
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Scheduler cannot set timer, status = %d", rc);
    }
    return rc;
}

// State of one walk over sections. now is read once, so all sections are judged against the same
// moment. prv_due_visit sets dispatched; prv_added_visit sets any_due and any_timed.
struct tPass {
    uint64_t now;
    bool dispatched;
    bool any_due;  // for the record pass: a timed section of the record is due
    bool any_timed;
};

eQxStatus prv_due_visit(tQxSwbSectionVisitor* v) {
    tPass* pass = static_cast<tPass*>(v->user_data);
    uint64_t trigger = 0;
    eQxStatus rc = prv_visited_trigger(v, &trigger);
    if (rc != kqx_ok) {
        return rc == kqx_not_found ? kqx_ok : rc;
    }
    // The dispatch runs only inside the due window. Its failure does not fail the visit; it just
    // leaves dispatched unset.
    if (trigger > s_last_dispatch_ms && trigger <= pass->now &&
        Qx_Switchboard_Scheduler_DispatchSection(v->section_id) == kqx_ok) {
        pass->dispatched = true;
    }
    return kqx_ok;
}

// Dispatches every timed section whose moment came since the last pass.
void prv_timer_pass() {
    tQxSwbStoreLock lock;
    tPass pass = {prv_now_ms(), false, false, false};
    tQxSwbSectionVisitor visitor = {prv_due_visit, 0, 0, 0, kqx_swb_section_scheduler_config, &pass};
    eQxStatus rc = Qx_Switchboard_Util_ForEachSection(&visitor);
    if (rc == kqx_ok && pass.dispatched) {
        // Advances to the moment read before the walk, not to the current time, so a trigger
        // reached during the walk stays due for the next pass. If nothing was dispatched the
        // window keeps its old start.
        s_last_dispatch_ms = pass.now;
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Scheduler updated last dispatch time: %llu",
                    static_cast<unsigned long long>(s_last_dispatch_ms));
    }
}

eQxStatus prv_added_visit(tQxSwbSectionVisitor* v) {
    tPass* pass = static_cast<tPass*>(v->user_data);
    tQxSwbSchedulerConfig config;
    if (Qx_Switchboard_Scheduler_ParseConfig(v->section_id, &config) != kqx_ok) {
        return kqx_error;
    }
    // An immediate section ignores the dispatch window and goes out on this visit, and its result
    // does not affect the timed sections.
    if (config.kind == kqx_swb_schedule_at_once) {
        Qx_Switchboard_Scheduler_DispatchSection(v->section_id);
        return kqx_ok;
    }
    uint64_t trigger = 0;
    if (prv_trigger_time(v->record_id, config, &trigger) == kqx_ok) {
        // Set even for a trigger that has passed, since it only asks for a rearm, which ignores
        // such triggers itself.
        pass->any_timed = true;
        if (trigger > s_last_dispatch_ms && trigger <= pass->now) {
            pass->any_due = true;
        }
    }
    return kqx_ok;
}
}  // namespace

eQxStatus Qx_Switchboard_Scheduler_Init() {
    // The window opens at start-up, so triggers that passed before it are not dispatched
    // afterwards.
    s_last_dispatch_ms = prv_now_ms();
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Scheduler starting dispatch time: %llu",
                static_cast<unsigned long long>(s_last_dispatch_ms));
    eQxStatus rc = Qx_Vos_TimerCreate(&s_timer, Qxsys_ServiceThread_GetQueue(0), QX_SWB_SCHEDULER_TIMER_SUBTYPE);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Scheduler cannot create timer");
    }
    return rc;
}

void Qx_Switchboard_Scheduler_Deinit() {
    Qx_Vos_TimerDelete(s_timer);
    s_timer = 0;
}

tQxVosTimerHandle Qx_Switchboard_Scheduler_GetTimer() { return s_timer; }
// Reads under the store lock because a timer pass changes the value under it.
uint64_t Qx_Switchboard_Scheduler_GetLastDispatchTime() {
    tQxSwbStoreLock lock;
    return s_last_dispatch_ms;
}

// Clears the output before decoding, so a section that cannot be opened leaves a zeroed
// configuration and no stale values.
eQxStatus Qx_Switchboard_Scheduler_ParseConfig(uint32_t section_id, tQxSwbSchedulerConfig* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = tQxSwbSchedulerConfig_init_zero;
    uint32_t record_id = 0;
    eQxStatus rc = Qx_Switchboard_DecodeSection(section_id, kqx_swb_client_scheduler, tQxSwbSchedulerConfig_fields, out,
                                                "Scheduler cannot get section_id 0x%x, status = %d",
                                                "Failed to parse record: [%s]", &record_id);
    if (record_id != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Parsing Scheduler Configuration for record %u", record_id);
    }
    return rc;
}

eQxStatus Qx_Switchboard_Scheduler_DispatchSection(uint32_t section_id) {
    if (section_id == 0) {
        return kqx_invalid_param;
    }
    tQxSwbOpenSection open;
    eQxStatus rc = Qx_Switchboard_OpenSection(section_id, kqx_swb_client_scheduler, &open,
                                              "Scheduler cannot get section_id 0x%x, status = %d");
    if (rc != kqx_ok) {
        return rc;
    }
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(open.file, open.length, &stream);
    tQxSwbEventListRef ref;
    // The stream serves only to record the span of the section; DispatchEvents opens the record
    // again and reads field 2 from there. The result can be ignored because null arguments are the
    // one failure, and neither is null.
    Qx_Switchboard_Util_GetEventListRef(&stream, 2, &ref);
    rc = Qx_Switchboard_DispatchEvents(open.record_id, &ref);
    if (rc == kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Scheduler successfully dispatched section 0x%x", section_id);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Scheduler cannot dispatch section 0x%x", section_id);
    }
    // Reached whether or not the dispatch succeeded, so the section stays open during the dispatch
    // and is closed once.
    Qx_Switchboard_CloseSection(&open);
    return rc;
}

eQxStatus Qx_Switchboard_Scheduler_HandleRecordStoreChange(uint32_t change_type, uint32_t record_id) {
    // Added and updated need a record id, a rescan must come with 0, and a removal is accepted
    // with either.
    if (change_type > kqx_swb_change_rescan || (change_type == kqx_swb_change_rescan && record_id != 0) ||
        (change_type <= kqx_swb_change_updated && record_id == 0)) {
        return kqx_invalid_param;
    }
    if (change_type == kqx_swb_change_removed) {
        // The removed record may have owned the nearest trigger, so a running timer is set again
        // from the remaining records. An idle timer has nothing to correct.
        return Qx_Vos_TimerIsEnabled(s_timer) ? prv_scheduler_rearm() : kqx_ok;
    }
    if (change_type == kqx_swb_change_rescan) {
        return kqx_ok;
    }
    tPass pass = {prv_now_ms(), false, false, false};
    {
        tQxSwbStoreLock lock;
        tQxSwbSectionVisitor visitor = {prv_added_visit, record_id, 0, 0, kqx_swb_section_scheduler_config, &pass};
        Qx_Switchboard_Util_ForEachSection(&visitor);
    }
    // A moment that has already come is not left for a timer that may never run.
    if (pass.any_due) {
        // Covers all records, not just the changed one, because moving the dispatch time forward
        // would otherwise skip other triggers in the same window.
        prv_timer_pass();
    }
    return pass.any_timed ? prv_scheduler_rearm() : kqx_ok;
}

eQxStatus Qx_Switchboard_Scheduler_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) {
    if (type != kqx_msg_timer || subtype != QX_SWB_SCHEDULER_TIMER_SUBTYPE) {
        return kqx_ok;
    }
    // The pass comes first because it may move the dispatch time that rearming compares against.
    // Rearming then picks the next trigger.
    prv_timer_pass();
    return prv_scheduler_rearm();
}
