// "Halvon Assistant": an answer and the device actions it carries. Countdown
// timers, an exercise start or stop and alarm changes are done with the alarm
// manager and the built-in applications, each outcome goes back to the
// service, failures become assistant error popups, and the answer's text and
// suggestion chips are shown.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_halvon_asst.h"
#include "products/common/src/qx_apps/widgets/qx_assistant_widgets.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_apps.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Works through one response in a fixed order: timers, then the exercise, then alarms, and last
// the text with its chips. Each action step tells whether the popup closes, and the first that
// closes it skips the rest. A failed status goes through one mapping to an error popup, and the
// request word that comes back decides whether the answer may still be shown. The timer step
// leaves the single affected timer in the popup state's timer_parameter, where the timer button
// later finds it. A response that is not null is released on each way out of
// Qxgui_PopupHalvon_OnResponse, after its last use.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_halvon_asst_actions.cpp";

namespace {

constexpr uint32_t kTimerAppId = 0x13ED;
constexpr uint32_t kAlarmsAppId = 0x13F1;
constexpr uint32_t kExerciseAppId = 0x13F2;
// 59999 seconds, which is 16 h 39 min 59 s. Durations taken from a response are cut to this by
// prv_cap instead of being refused.
constexpr uint32_t kMaxRolloverMs = 59999000;
constexpr uint32_t kTimerUninitialized = 3;
// The order is also the order in which a new timer looks for a free slot. Id 1 is left out, so
// neither a create nor a request for all timers touches it.
constexpr uint32_t kCountdownTimers[] = {0, 2, 3};
// Compared with a strict less-than, so a distance of exactly 86400 seconds still counts as within
// a day.
constexpr uint32_t kOneDayAndASecond = 86401;
// The bit just above the seven weekday bits 0 to 6; it tells a repeating alarm from one that rings
// on a flagged day once.
constexpr uint16_t kRepeatBit = 0x80;

// A word at or above kqx_popup_req_invalid does not count as discarding, even if the discard bit
// happens to be set in it.
bool prv_discards(uint32_t word) { return word < kqx_popup_req_invalid && (word & kqx_popup_req_discard) != 0; }

// Takes 64 bits so that a large sum is compared before it is narrowed: 60050000 becomes 59999000
// rather than being cut to its low bits later.
uint32_t prv_cap(uint64_t ms) { return ms > kMaxRolloverMs ? kMaxRolloverMs : static_cast<uint32_t>(ms); }

// ---- service access (the override when it is on) ----

const tQxHalvonAsstTimerActionSet* prv_timer_actions(const void* response) {
    // The override's getter takes no response, so with the override on the actions do not depend
    // on what the event carried. The caller must expect null from either source.
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_GetTimerAction()
                                             : Qx_HalvonAsst_GetTimerAction(response);
}
const tQxHalvonAsstFitnessAction* prv_fitness_action(const void* response) {
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_GetFitnessAction()
                                             : Qx_HalvonAsst_GetFitnessAction(response);
}
const tQxHalvonAsstAlarmActionSet* prv_alarm_actions(const void* response) {
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_GetAlarmAction()
                                             : Qx_HalvonAsst_GetAlarmAction(response);
}
// Asks the same switch as the getters, so the memory goes back to the side that the getters read
// from. The pointers they returned must not be used after this.
void prv_free(const void* response) {
    if (Qx_HalvonAsstOverride_IsEnabled()) {
        Qx_HalvonAsstOverride_FreeResponseMemory();
    } else {
        Qx_HalvonAsst_FreeResponseMemory(response);
    }
}

// ---- applications ----

eQxStatus prv_launch(uint32_t builtin_app_id, const char* first, const char* second) {
    // Zeroed first because the lookup's result is ignored; the launch then gets defined bytes in
    // any case, and its own status is what callers act on.
    uint8_t uuid[16] = {};
    (void)Qxutil_AppInfo_AppIdToUuid(builtin_app_id, uuid);
    return Qxgui_Popups_LaunchApp(uuid, first, second);
}

// Timer ids and the app's names do not run in step, because id 1 is skipped: 0 gives cd-0, 2 gives
// cd-1 and 3 gives cd-2. Any other value, such as QX_HV_TIMER_NONE, names no timer.
eQxStatus prv_launch_timer_app(int32_t timer) {
    const char* first = timer == 0 ? "cd-0" : timer == 2 ? "cd-1" : timer == 3 ? "cd-2" : "";
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: Launching Timer app with params: '%s'", "prv_launch_timer_app", 395,
                first);
    eQxStatus status = prv_launch(kTimerAppId, first, "1");
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to launch timer app: %d", "prv_launch_timer_app",
                    static_cast<int>(status));
    }
    return status;
}

// ---- error mapping ----

uint32_t prv_popup_halvon_asst_handle_launch_app_errors(tQxPopupContext* context, eQxStatus status, int32_t detail) {
    // Turns a failed action's status into an error popup and returns the popup request word.
    // Callers test that word with prv_discards to learn whether the assistant goes away. The
    // detail tells the error popup which kind of action failed.
    int32_t kind = kqx_hv_err_general;
    switch (static_cast<int32_t>(status)) {
        case 1:
        case 3:
        case 6:
        case 7:
        case 18:
        case 20: kind = kqx_hv_err_general; break;
        // This case does not go through Qxgui_PopupHalvon_ErrorEvent. It gives up the focus, shows
        // the error popup with restart and deep_link clear, and discards the assistant itself, so
        // the returned word is known to discard.
        case 2: {
            Qxgui_PopupHalvon_ReleaseFocus(context);
            tQxHvAsstErrorRequest request{kqx_hv_err_too_many, detail, 0, 0, {0, 0}};
            (void)Qxgui_Popups_Show(context, kqx_popup_halvon_assistant_error, 1, 11, &request);
            (void)Qxgui_PopupMgr_RequestDiscard(context);
            return kqx_popup_req_discard;
        }
        case 9: kind = kqx_hv_err_action_failed; break;
        case 1280: kind = kqx_hv_err_app_not_installed; break;
        // Ends in the same general error as the first group of codes, but leaves a log line, so a
        // status that nobody mapped can be noticed.
        default:
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: unhandled action error=%d",
                        "prv_popup_halvon_asst_handle_launch_app_errors", static_cast<int>(status));
            kind = kqx_hv_err_general;
            break;
    }
    return Qxgui_PopupHalvon_ErrorEvent(kind, context, detail);
}

// ---- timers ----

eQxStatus prv_pause_resume(uint32_t id, bool all, bool resume) {
    // When all is set, kqx_object_unavailable is taken as success, so one timer that cannot change
    // state does not fail the whole request. For a single timer it is logged and returned like
    // other errors.
    eQxStatus status = resume ? Qxpub_AlarmMgr_TimerResume(id) : Qxpub_AlarmMgr_TimerPause(id);
    if (status == kqx_ok || (status == kqx_object_unavailable && all)) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Error,
                resume ? "%s: Qxpub_AlarmMgr_TimerResume error=%d" : "%s: Qxpub_AlarmMgr_TimerPause error=%d",
                resume ? "prv_popup_halvon_asst_timer_resume" : "prv_popup_halvon_asst_timer_pause",
                static_cast<int>(status));
    return status;
}

// The caller passes its own name so that the log line points to the step that failed. The contents
// of info may be used only when kqx_ok comes back.
eQxStatus prv_timer_get(const char* func, uint32_t id, tQxCountdownTimerInfo* info) {
    eQxStatus status = Qxpub_AlarmMgr_TimerGet(id, info);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Qxpub_AlarmMgr_TimerGet error=%d", func, static_cast<int>(status));
    }
    return status;
}

// Hands the whole record back to the alarm manager. Callers therefore read it with prv_timer_get
// first and change just the rollover, which keeps the other fields as they were.
eQxStatus prv_reprogram(const char* func, tQxCountdownTimerInfo* info) {
    eQxStatus status = Qxpub_AlarmMgr_TimerReprogram(info);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Qxpub_AlarmMgr_TimerReprogram error=%d", func,
                    static_cast<int>(status));
    }
    return status;
}

// Starts the first of the three timers that is still uninitialized, with the entry's duration and
// label. The outputs are written only after the start succeeded. If timers 0 and 2 are in use and
// 3 is not, 3 is started and *touched becomes 3.
eQxStatus prv_popup_halvon_asst_timer_create(const tQxHalvonAsstTimerActionEntry* entry, bool* performed,
                                             int32_t* touched) {
    static const char kFunc[] = "prv_popup_halvon_asst_timer_create";
    for (uint32_t id : kCountdownTimers) {
        tQxCountdownTimerInfo info{};
        // A timer that cannot be read is passed over like one in use, so a single failing read
        // does not stop the search.
        if (Qxpub_AlarmMgr_TimerGet(id, &info) != kqx_ok || info.state != kTimerUninitialized) {
            continue;
        }
        // One byte longer than what is copied, so the text stays terminated even when the label
        // fills its whole field.
        char label[QX_HALVON_ASST_LABEL_SIZE + 1] = "";
        std::memcpy(label, entry->detail.label, QX_HALVON_ASST_LABEL_SIZE);
        eQxStatus status =
            Qxpub_AlarmMgr_TimerStartWithLabel(id, 0, prv_cap(entry->target.duration_ms), true, true, label);
        if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Qxpub_AlarmMgr_TimerStartWithLabel error=%d", kFunc,
                        static_cast<int>(status));
            return status;
        }
        *touched = static_cast<int32_t>(id);
        *performed = true;
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: all countdown timers are used", kFunc);
    return kqx_no_resources;
}

// Resets a timer by starting it again with its own rollover. The start call takes a label, so the
// present one is read first and handed back; otherwise the restarted timer would lose it.
eQxStatus prv_popup_halvon_asst_timer_reset(uint32_t id, bool all, bool* performed, int32_t* touched) {
    static const char kFunc[] = "prv_popup_halvon_asst_timer_reset";
    tQxCountdownTimerInfo info{};
    eQxStatus status = prv_timer_get(kFunc, id, &info);
    if (status != kqx_ok) {
        return status;
    }
    char label[128] = "";
    uint16_t length = 0;
    status = Qxpub_AlarmMgr_TimerGetLabel(id, sizeof(label), label, &length);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Qxpub_AlarmMgr_TimerGetLabel returned error=%d", kFunc,
                    static_cast<int>(status));
        return status;
    }
    // Without a label the timer is not started again. The call still reports success and sets
    // performed, but leaves *touched alone, so no single timer is picked for the Timer app.
    if (label[0] == '\0') {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Qxpub_AlarmMgr_TimerGetLabel returned an empty label", kFunc);
        *performed = true;
        return kqx_ok;
    }
    status = Qxpub_AlarmMgr_TimerStartWithLabel(id, 0, info.rollover, true, true, label);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Qxpub_AlarmMgr_TimerStartWithLabel error=%d", kFunc,
                    static_cast<int>(status));
        return status;
    }
    if (!all) {
        *touched = static_cast<int32_t>(id);
    }
    *performed = true;
    return kqx_ok;
}

// Carries out one entry on one timer. *performed is only ever set here, not cleared, so the caller
// can pass the same flag for all entries and learn whether at least one had an effect to show.
// *touched is written for single timers and keeps the caller's -1 otherwise.
eQxStatus prv_popup_halvon_asst_handle_timer_action(const tQxHalvonAsstTimerActionEntry* entry, uint32_t id, bool all,
                                                    bool* performed, int32_t* touched) {
    static const char kFunc[] = "prv_popup_halvon_asst_handle_timer_action";
    auto touch = [&]() {
        if (!all) {
            *touched = static_cast<int32_t>(id);
        }
        *performed = true;
    };
    switch (entry->type) {
        case 0:
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "%s: Received kqx_hv_timer_action_unspecified, return kqx_not_available", kFunc);
            return kqx_not_available;
        case 1: return prv_popup_halvon_asst_timer_create(entry, performed, touched);
        // Freeing a timer sets neither performed nor touched: there is no timer left to show, so
        // the step ends with the spoken and written answer instead of opening the Timer app.
        case 2: {
            eQxStatus status = Qxpub_AlarmMgr_TimerFree(id);
            if (status != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Qxpub_AlarmMgr_TimerFree error=%d", kFunc,
                            static_cast<int>(status));
            }
            return status;
        }
        // Showing a timer changes nothing in the alarm manager. Marking it is enough, because the
        // timer step then opens the Timer app on it.
        case 3: touch(); return kqx_ok;
        case 4: {
            const tQxHalvonAsstTimerModify& modify = entry->detail.modify;
            // State change 2 resumes and 3 pauses. If this part fails, a duration given in the
            // same entry is not applied.
            if (modify.state_change == 2 || modify.state_change == 3) {
                eQxStatus status = prv_pause_resume(id, all, modify.state_change == 2);
                if (status != kqx_ok) {
                    return status;
                }
                touch();
            }
            // Read after the pause or resume, so that reprogramming below does not write back a
            // record from before that change.
            tQxCountdownTimerInfo info{};
            eQxStatus status = prv_timer_get(kFunc, id, &info);
            if (status != kqx_ok) {
                return status;
            }
            // The new duration replaces the rollover. A negative value counts as 0. Given alone,
            // it sets performed but marks no timer, so the Timer app is opened without a
            // particular one.
            if (modify.duration_given != 0) {
                info.rollover =
                    prv_cap(modify.new_duration_ms < 0 ? 0u : static_cast<uint32_t>(modify.new_duration_ms));
                status = prv_reprogram(kFunc, &info);
                if (status == kqx_ok) {
                    *performed = true;
                }
                return status;
            }
            // Reached without a new duration. State change 1 succeeds with nothing done; a value
            // outside 1 to 3 means the entry asked for nothing known and fails.
            return modify.state_change >= 1 && modify.state_change <= 3 ? kqx_ok : kqx_object_unavailable;
        }
        case 5:
        case 7: {
            // Type 7 resumes and type 5 pauses.
            eQxStatus status = prv_pause_resume(id, all, entry->type == 7);
            if (status != kqx_ok) {
                return status;
            }
            touch();
            return kqx_ok;
        }
        case 6: return prv_popup_halvon_asst_timer_reset(id, all, performed, touched);
        case 8: {
            static const char kAdd[] = "prv_popup_halvon_asst_timer_add_time";
            tQxCountdownTimerInfo info{};
            eQxStatus status = prv_timer_get(kAdd, id, &info);
            if (status != kqx_ok) {
                return status;
            }
            // Added in signed 64 bits because the change may be negative. A rollover of 60000 with
            // -90000 gives -30000, which becomes 0; 59990000 with 60000 gives 60050000, which
            // prv_cap cuts to 59999000.
            int64_t sum = static_cast<int64_t>(info.rollover) + entry->detail.add_ms;
            info.rollover = prv_cap(sum < 0 ? 0u : static_cast<uint64_t>(sum));
            status = prv_reprogram(kAdd, &info);
            if (status != kqx_ok) {
                return status;
            }
            touch();
            return kqx_ok;
        }
        default: return kqx_object_unavailable;
    }
}

// The timer step: kqx_popup_req_no_change when there was nothing to do; a
// discarding word when the popup closes.
uint32_t prv_timer_step(tQxPopupContext* context, tQxHvAsstPopupState* s, tQxHvAsstStateDesc* responding,
                        const tQxHalvonAsstTimerActionSet* set, uint32_t* result) {
    // The caller compares the returned word with the discard word alone, so 0 here simply means
    // going on to the exercise and alarm steps. The refresh wish travels separately in *result.
    if (set == nullptr || set->count == 0) {
        return 0;
    }
    uint32_t count = set->count > QX_HALVON_ASST_TIMER_ENTRIES ? QX_HALVON_ASST_TIMER_ENTRIES : set->count;
    bool performed = false;
    bool marks[QX_COUNTDOWN_TIMERS] = {};
    // The popup state outlives one answer, so a timer chosen by an earlier answer has to be
    // dropped before this one is worked through.
    s->timer_parameter = static_cast<int32_t>(QX_HV_TIMER_NONE);
    eQxStatus status = kqx_ok;
    // Entries of different types are refused before any of them runs. With types 1, 1 and 5 the
    // third is reported as failed, and the status set here keeps the next loop from starting.
    if (count > 1) {
        for (uint32_t i = 1; i < count; ++i) {
            if (set->entries[i].type != set->entries[0].type) {
                Qx_HalvonAsst_ReportTimerActionResult(set->entries[i].type, false);
                status = kqx_not_implemented;
            }
        }
    }
    // Stops at the first entry that fails. Entries before it stay done and have already been
    // reported as successful.
    for (uint32_t i = 0; status == kqx_ok && i < count; ++i) {
        const tQxHalvonAsstTimerActionEntry& entry = set->entries[i];
        if (entry.invalid != 0) {
            Qx_HalvonAsst_ReportTimerActionResult(entry.type, false);
            status = kqx_object_unavailable;
            break;
        }
        // One entry for all timers becomes one call and one report per timer. With all set no
        // timer is marked, so the Timer app opens without a particular one.
        if (entry.type == 3 && entry.target.timer_id == QX_HALVON_ASST_ALL_TIMERS) {
            for (uint32_t id : kCountdownTimers) {
                int32_t touched = -1;
                status = prv_popup_halvon_asst_handle_timer_action(&entry, id, true, &performed, &touched);
                Qx_HalvonAsst_ReportTimerActionResult(entry.type, status == kqx_ok);
                if (status != kqx_ok) {
                    break;
                }
            }
            continue;
        }
        int32_t touched = -1;
        uint32_t id = static_cast<uint16_t>(entry.target.timer_id);
        // For a create, the target holds a duration and not a timer id, so what was read as an id
        // is dropped. The create step picks its own timer.
        if (entry.type == 1) {
            id = 0;
        }
        status = prv_popup_halvon_asst_handle_timer_action(&entry, id, false, &performed, &touched);
        Qx_HalvonAsst_ReportTimerActionResult(entry.type, status == kqx_ok);
        // touched is still -1 when the action named no timer, and the check also keeps the index
        // inside marks.
        if (touched >= 0 && touched < static_cast<int32_t>(QX_COUNTDOWN_TIMERS)) {
            marks[touched] = true;
        }
    }
    int32_t marked = -1;
    uint32_t marked_count = 0;
    for (uint32_t t = 0; t < QX_COUNTDOWN_TIMERS; ++t) {
        if (marks[t]) {
            marked = static_cast<int32_t>(t);
            ++marked_count;
        }
    }
    // One timer can be opened only if exactly one was affected. A single create on timer 2 gives
    // the parameter 2; two creates on 0 and 2 leave QX_HV_TIMER_NONE. Two entries for the same
    // timer count once.
    if (marked_count == 1) {
        s->timer_parameter = marked;
    }
    if (status != kqx_ok) {
        // A word that does not discard is turned into 0, so the caller goes on with the rest of
        // the response.
        uint32_t word = prv_popup_halvon_asst_handle_launch_app_errors(context, status, kqx_hv_detail_timer);
        return prv_discards(word) ? kqx_popup_req_discard : 0;
    }
    *result = kqx_popup_req_refresh;
    if (!performed) {
        return 0;
    }
    // Three ways to show the result. If the Timer app is in front, it is told by message; if
    // another app is in front, the user stays there and gets the timer button; if no app is in
    // front, the Timer app is launched.
    if (Qxgui_PopupUtils_IsFrontAppRunning()) {
        if (Qxgui_PopupUtils_IsBuiltinAppInFront(kTimerAppId)) {
            tQxVosMsgQueueHandle queue = 0;
            eQxStatus found = Qxgui_PopupUtils_GetFrontAppQueue(&queue);
            if (found != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot get Timer queue: %d",
                            "prv_hv_state_responding_on_hv_service_event", static_cast<int>(found));
            } else {
                // The message has the timer parameter at offset 8 and the action at offset 16,
                // with zeros between. The offsets and the 24 bytes are a contract with the
                // receiving app. memcpy writes the values without relying on the array's
                // alignment.
                uint8_t payload[24] = {};
                uint32_t parameter = static_cast<uint32_t>(s->timer_parameter);
                uint32_t action = 0;
                std::memcpy(payload + 8, &parameter, sizeof(parameter));
                std::memcpy(payload + 16, &action, sizeof(action));
                eQxStatus sent = Qx_Vos_MsgQueueSend(queue, kqx_msg_alarm, 3, 0, payload, sizeof(payload));
                if (sent == kqx_ok) {
                    return kqx_popup_req_discard;
                }
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot send message to Timer: %d",
                            "prv_hv_state_responding_on_hv_service_event", static_cast<int>(sent));
            }
        } else {
            responding->flags |= kqx_hv_resp_timer_button;
        }
    }
    // Also reached when the Timer app was in front but its queue could not be found or did not
    // take the message; launching it is then the second attempt.
    if ((responding->flags & kqx_hv_resp_timer_button) == 0) {
        eQxStatus launched = prv_launch_timer_app(s->timer_parameter);
        if (launched == kqx_ok) {
            return kqx_popup_req_discard;
        }
        uint32_t word = prv_popup_halvon_asst_handle_launch_app_errors(context, launched, kqx_hv_detail_timer);
        return prv_discards(word) ? kqx_popup_req_discard : 0;
    }
    return 0;
}

// ---- fitness ----

eQxStatus prv_perform_exercise_action(const tQxHalvonAsstFitnessAction* action) {
    // Room for five digits and the terminator, so types up to 65535 fit. The same text goes into
    // the log and to the exercise app as its launch argument.
    char type[6] = "";
    std::snprintf(type, sizeof(type), "%u", static_cast<unsigned>(action->exercise_type));
    if (action->action == 3) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Stop exercise of type %s requested", type);
        tQxActiveExercise active{};
        // A stop is accepted only for the exercise type that is running now; a request for another
        // type must not end it.
        if (Qxpub_Exercise_GetActive(&active) != kqx_ok || active.type != action->exercise_type) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Exercise type %s isn't active", type);
            Qx_HalvonAsst_ReportFitnessActionResult(3, action->exercise_type, false);
            return kqx_not_available;
        }
        // The stop is posted to the queue of whatever app is in front, so it must first be certain
        // that this is the exercise app. Otherwise another app would receive the message.
        if (!Qxgui_PopupUtils_IsBuiltinAppInFront(kExerciseAppId)) {
            Qx_HalvonAsst_ReportFitnessActionResult(3, action->exercise_type, false);
            return kqx_not_available;
        }
        tQxVosMsgQueueHandle queue = 0;
        eQxStatus status = Qxgui_PopupUtils_GetFrontAppQueue(&queue);
        if (status != kqx_ok) {
            Qx_HalvonAsst_ReportFitnessActionResult(3, action->exercise_type, false);
            return status;
        }
        (void)Qx_Vos_MsgQueueSend(queue, kqx_msg_exercise_stop, 0, 0, nullptr, 0);
        // Success means here that the stop was posted, not that the exercise has ended. Each way
        // out of this function sends the service one report.
        Qx_HalvonAsst_ReportFitnessActionResult(3, action->exercise_type, true);
        return kqx_ok;
    }
    if (action->action == 1) {
        eQxStatus status = prv_launch(kExerciseAppId, type, "1");
        if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to launch exercise: %d", "prv_perform_exercise_action",
                        static_cast<int>(status));
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Info, "Launch exercise %s", type);
        }
        Qx_HalvonAsst_ReportFitnessActionResult(1, action->exercise_type, status == kqx_ok);
        return status;
    }
    Qx_HalvonAsst_ReportFitnessActionResult(action->action, action->exercise_type, false);
    return kqx_not_implemented;
}

// ---- alarms ----

// The day flag of the next time the clock reads second_of_day: today unless
// that time has passed, then tomorrow.
uint16_t prv_next_occurrence(uint32_t second_of_day) {
    // Uses local time, and bit n of the result stands for weekday n as Qx_Vos_DayOfWeek counts it.
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    (void)Qx_Vos_GetLocalDateTime(&year, &month, &day, &hour, &minute, &second);
    uint8_t weekday = Qx_Vos_DayOfWeek(year, month, day);
    uint16_t flag = static_cast<uint16_t>(1u << weekday);
    uint32_t now = static_cast<uint32_t>(hour) * 3600u + minute * 60u + second;
    // An equal time counts as passed. On weekday 3 at 08:00 (28800) an alarm for 07:00 (25200)
    // moves from flag 8 to 16; one for 09:00 keeps 8.
    if (now >= second_of_day) {
        // Weekday 6 has to wrap to bit 0. Shifting its flag 64 would give 128, which is the repeat
        // bit and not a day.
        flag = weekday == 6 ? 1 : static_cast<uint16_t>(flag << 1);
    }
    return flag;
}

// Sets either a weekday flag or a full date for an alarm that rings once. info->time must be
// filled in before the call, since both the distance from now and the next occurrence are worked
// out from it.
void prv_popup_set_alarm_date(tQxAlarmInfo* info, uint32_t value) {
    static const char kFunc[] = "prv_popup_set_alarm_date";
    // The date is packed with the year in the low 16 bits, then the month, then the day on top:
    // 0x0F0607E8 is year 2024, month 6, day 15.
    uint16_t year = static_cast<uint16_t>(value & 0xFFFFu);
    uint8_t month = static_cast<uint8_t>((value >> 16) & 0xFFu);
    uint8_t day = static_cast<uint8_t>(value >> 24);
    int64_t alarm = static_cast<int64_t>(Qx_Vos_DateTimeToSeconds(year, month, day, 0, 0, 0, nullptr)) + info->time;
    uint16_t ny = 0;
    uint8_t nm = 0, nd = 0, nh = 0, nmin = 0, ns = 0;
    (void)Qx_Vos_GetLocalDateTime(&ny, &nm, &nd, &nh, &nmin, &ns);
    int64_t now = Qx_Vos_DateTimeToSeconds(ny, nm, nd, nh, nmin, ns, nullptr);
    // Both times are held in signed 64 bits, so a date in the past gives a negative distance and
    // does not wrap round.
    int64_t diff = alarm - now;
    // Within a day either way, a weekday flag is enough. At 07:00, an alarm for tomorrow 06:00 is
    // 82800 seconds ahead and gets tomorrow's flag. One set for an hour ago also rings tomorrow.
    // The cast before the minus matters, as negating the unsigned constant would give a large
    // positive number.
    if (diff < kOneDayAndASecond && diff > -static_cast<int64_t>(kOneDayAndASecond)) {
        info->day_flags = prv_next_occurrence(info->time);
        info->has_date = 0;
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Set a non-recurrent alarm with no-date day_flag=%d", kFunc,
                    static_cast<int>(info->day_flags));
        return;
    }
    // Date and weekday flags exclude each other here: a dated alarm has its flags cleared, and the
    // branch above clears has_date.
    info->has_date = 1;
    info->date.year = year;
    info->date.month = month;
    info->date.day = day;
    info->day_flags = 0;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Set alarm date to: %d/%d/%d", kFunc, year, month, day);
}

// An empty mask means no repeat and stays 0 without the repeat bit. The five lowest days, 0x1F,
// become 0x9F.
uint16_t prv_recurrence(uint32_t mask) { return mask == 0 ? 0 : static_cast<uint16_t>((mask & 0x7Fu) | kRepeatBit); }

// Builds a complete alarm record from the response, stores it and then attaches the label. An
// entry with neither a date nor a recurrence is refused before anything is stored.
eQxStatus prv_popup_halvon_assistant_create_alarm(const tQxHalvonAsstAlarmCreate* create) {
    static const char kFunc[] = "prv_popup_halvon_assistant_create_alarm";
    char label[QX_HALVON_ASST_LABEL_SIZE + 1] = "";
    std::memcpy(label, create->label, QX_HALVON_ASST_LABEL_SIZE);
    tQxAlarmInfo info{};
    info.id = ~0ull;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Create new alarm: %02u:%02u:%02u label:%s recurrent: %s", kFunc,
                create->hours, create->minutes, create->seconds, label, create->day_kind == 2 ? "yes" : "no");
    info.enabled = 1;
    // When no time is given the field keeps its zero, which is midnight. 6:30:00 becomes 23400.
    // This must come before the day is set, because the date branch uses the time.
    if (create->time_given != 0) {
        info.time = create->hours * 3600u + create->minutes * 60u + create->seconds;
    }
    // Nine minutes.
    info.snooze_sec = 540;
    info.snooze_num = 1;
    info.snooze_remaining = 0xFFFF;
    if (create->day_kind == 2) {
        info.day_flags = prv_recurrence(create->day_value);
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Set alarm recurrence pattern to: %x", kFunc, info.day_flags);
    } else if (create->day_kind == 1) {
        prv_popup_set_alarm_date(&info, create->day_value);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot create alarm without specified date or reccurence", kFunc);
        return kqx_not_implemented;
    }
    eQxStatus status = Qxpub_AlarmMgr_SetAlarm(&info);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to create alarm with error=%d", kFunc,
                    static_cast<int>(status));
        return status;
    }
    // The label is attached through the alarm's id, so this can only follow a successful store. If
    // it fails, the error is returned although the alarm stays set. The length passed includes the
    // terminator.
    if (label[0] != '\0') {
        status =
            Qxpub_AlarmMgr_SetMsgAndToken(&info.id, label, static_cast<uint16_t>(std::strlen(label) + 1), nullptr, 0);
        if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Setting the message and token for the alarm failed with error=%d",
                        kFunc, static_cast<int>(status));
        }
    }
    return status;
}

// Reads the stored alarm, changes just the fields the response gives, and writes the record back
// in one call. Each refusal returns before that write, so a change is not left half applied.
eQxStatus prv_popup_halvon_assistant_mutate_alarm(const tQxHalvonAsstAlarmChange* change) {
    static const char kFunc[] = "prv_popup_halvon_assistant_mutate_alarm";
    uint64_t id = change->alarm_id;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Mutate alarm: id:%d", kFunc, static_cast<int>(id));
    tQxAlarmInfo info{};
    eQxStatus status = Qxpub_AlarmMgr_GetAlarm(&id, &info);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Alarm id:%d not found (%d)", kFunc, static_cast<int>(id),
                    static_cast<int>(status));
        return status;
    }
    // 2 switches the alarm on, 5 switches it off, and 1 leaves it as stored; other values are
    // refused.
    if (change->status_change == 2) {
        info.enabled = 1;
    } else if (change->status_change == 5) {
        info.enabled = 0;
    } else if (change->status_change != 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Set the alarm status to %d not supported, return kqx_not_implemented",
                    kFunc, static_cast<int>(change->status_change));
        return kqx_not_implemented;
    }
    if (change->time_given != 0) {
        info.time = change->hours * 3600u + change->minutes * 60u + change->seconds;
    }
    switch (change->day_kind) {
        case 0:
            // No new day was given. An alarm with weekday flags or a date keeps them, but one with
            // neither needs a day for its new time, so the next occurrence is chosen.
            if (info.has_date == 0 && change->time_given != 0 && info.day_flags == 0) {
                info.day_flags = prv_next_occurrence(info.time);
            }
            break;
        case 2:
            info.day_flags = prv_recurrence(change->day_value);
            Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Changed alarm recurrence pattern to: %x", kFunc, info.day_flags);
            // A recurrence replaces a stored date; with has_date left set, the record would hold
            // both.
            info.has_date = 0;
            break;
        // Works with the new time if one was given and with the stored time otherwise, which is
        // why the time is updated before this switch.
        case 1: prv_popup_set_alarm_date(&info, change->day_value); break;
        default:
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Day pattern: %d not implemented", kFunc,
                        static_cast<int>(change->day_kind));
            return kqx_not_implemented;
    }
    status = Qxpub_AlarmMgr_SetAlarm(&info);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to update alarm with error=%d", kFunc,
                    static_cast<int>(status));
    }
    return status;
}

// The alarm step; *result takes the error mapping's words.
void prv_alarm_step(tQxPopupContext* context, const tQxHalvonAsstAlarmActionSet* set, uint32_t* result) {
    // The service's count is limited to the size of the entries array before it is used as a loop
    // bound.
    uint32_t count = set->count > QX_HALVON_ASST_ALARM_ENTRIES ? QX_HALVON_ASST_ALARM_ENTRIES : set->count;
    // Ends early once a result word closes the popup. A failed entry whose error word does not
    // discard lets the following entries run.
    for (uint32_t i = 0; i < count && !prv_discards(*result); ++i) {
        const tQxHalvonAsstAlarmActionEntry& entry = set->entries[i];
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Handle alarm action type:%d, invalid:%d",
                    "prv_popup_halvon_assistant_handle_alarm_action", static_cast<int>(entry.type), entry.invalid);
        eQxStatus status = kqx_ok;
        bool show = false;
        switch (entry.type) {
            case 0:
                Qx_DebugLog(kQxDebugLogLevel_Error,
                            "%s: Received kqx_hv_alarm_action_unspecified, return kqx_not_implemented",
                            "prv_popup_halvon_assistant_handle_alarm_action");
                status = kqx_not_implemented;
                break;
            case 1: status = prv_popup_halvon_assistant_create_alarm(&entry.detail.create); break;
            case 2: {
                uint64_t id = entry.detail.change.alarm_id;
                Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Cancel alarm: id:%d",
                            "prv_popup_halvon_assistant_remove_alarm", static_cast<int>(id));
                status = Qxpub_AlarmMgr_Delete(&id);
                if (status != kqx_ok) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to disable alarm: %d with status %d",
                                "prv_popup_halvon_assistant_remove_alarm", static_cast<int>(id),
                                static_cast<int>(status));
                }
                break;
            }
            case 3:
                Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Launch Alarms app", "prv_popup_halvon_assistant_show_alarms");
                status = prv_launch(kAlarmsAppId, "", "1");
                if (status != kqx_ok) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to launch Alarms app with error=%d",
                                "prv_popup_halvon_assistant_show_alarms", static_cast<int>(status));
                }
                show = true;
                break;
            case 4: status = prv_popup_halvon_assistant_mutate_alarm(&entry.detail.change); break;
            case 5:
                Qx_DebugLog(kQxDebugLogLevel_Error,
                            "%s: Received kqx_hv_alarm_action_snooze, return kqx_not_implemented",
                            "prv_popup_halvon_assistant_handle_alarm_action");
                status = kqx_not_implemented;
                break;
            // The continue belongs to the loop, so an unlisted type is reported here and skips the
            // common report and the error mapping below.
            default: Qx_HalvonAsst_ReportAlarmActionResult(entry.type, true); continue;
        }
        Qx_HalvonAsst_ReportAlarmActionResult(entry.type, status == kqx_ok);
        if (status != kqx_ok) {
            *result = prv_popup_halvon_asst_handle_launch_app_errors(context, status, kqx_hv_detail_alarm);
        }
        // Comes after the error mapping and overwrites its word: asking for the alarm list closes
        // the popup whether or not the app could be launched.
        if (show) {
            *result = kqx_popup_req_discard;
        }
    }
}

}  // namespace

// Handles the response-ready event in the responding state and returns the popup request word. The
// payload must not be null, but the response inside it may be. Ownership of the response passes to
// this function, so a new early return has to free it as the existing ones do.
uint32_t Qxgui_PopupHalvon_OnResponse(tQxPopupContext* context, tQxHvAsstStateDesc* state, const void* payload) {
    QX_CHECK_AT(payload != nullptr, kQxSource, 600);
    tQxHvAsstPopupState* s = Qxgui_PopupHalvon_State(context);
    const void* response = static_cast<const tQxHvResponseEvent*>(payload)->response;
    uint32_t result = kqx_popup_req_no_change;
    bool close = false;

    // Focus is requested once and remembered, so a further answer in the same conversation does
    // not ask for it again.
    if (s->focus_held == 0) {
        (void)Qxgui_PopupMgr_RequestFocus(context, 10000, 4, 1);
        s->focus_held = 1;
    }
    state->flags |= kqx_hv_resp_mic_hidden;
    Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_None);

    close = prv_timer_step(context, s, state, prv_timer_actions(response), &result) == kqx_popup_req_discard;

    if (!close) {
        const tQxHalvonAsstFitnessAction* fitness = prv_fitness_action(response);
        if (fitness != nullptr && fitness->action != 0) {
            if (fitness->invalid != 0) {
                // This return bypasses the common release at the end, so the response is freed
                // here. The fitness action must not be read after this point.
                if (response != nullptr) {
                    prv_free(response);
                }
                return Qxgui_PopupHalvon_ErrorEvent(kqx_hv_err_action_failed, context, kqx_hv_detail_exercise);
            }
            eQxStatus status = prv_perform_exercise_action(fitness);
            if (status == kqx_ok) {
                // Whether the exercise was started or stopped, the exercise app shows the outcome,
                // so the popup makes way without displaying the answer.
                close = true;
            } else {
                uint32_t word = prv_popup_halvon_asst_handle_launch_app_errors(context, status, kqx_hv_detail_exercise);
                close = prv_discards(word);
            }
        }
    }

    if (!close) {
        const tQxHalvonAsstAlarmActionSet* alarms = prv_alarm_actions(response);
        if (alarms != nullptr && alarms->count != 0) {
            uint32_t count =
                alarms->count > QX_HALVON_ASST_ALARM_ENTRIES ? QX_HALVON_ASST_ALARM_ENTRIES : alarms->count;
            // All alarm entries are checked before the first one runs, so a list of two creates
            // and a delete, or one with an invalid entry, changes no alarm at all.
            bool refused = false;
            for (uint32_t i = 0; i < count; ++i) {
                if (alarms->entries[i].invalid != 0 || alarms->entries[i].type != alarms->entries[0].type) {
                    refused = true;
                }
            }
            if (refused) {
                if (response != nullptr) {
                    prv_free(response);
                }
                return Qxgui_PopupHalvon_ErrorEvent(kqx_hv_err_action_failed, context, kqx_hv_detail_alarm);
            }
            prv_alarm_step(context, alarms, &result);
            // The alarm step has no return value; closing is read from the word it left in result.
            close = prv_discards(result);
        }
    }

    if (!close) {
        // Waiting speech is started only now, when it is settled that the popup stays open.
        if (s->tts_state == kqx_hv_tts_pending) {
            Qxgui_PopupHalvon_StartTts(context);
        }
        char* text = Qxgui_PopupHalvon_ScreenText();
        // The buffer belongs to the module and still holds the previous answer, so it is cleared
        // before the new text is requested.
        std::memset(text, 0, QX_HV_SCREEN_TEXT_SIZE);
        uint32_t length = 0;
        eQxStatus status = Qx_HalvonAsstOverride_IsEnabled()
                               ? Qx_HalvonAsstOverride_GetScreenOut(response, text, QX_HV_SCREEN_TEXT_SIZE, &length)
                               : Qx_HalvonAsst_GetScreenOut(response, text, QX_HV_SCREEN_TEXT_SIZE, &length);
        if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Error when receiving response from voice: %d",
                        "prv_hv_state_responding_on_hv_service_event", static_cast<int>(status));
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Response: %s", "prv_hv_state_responding_on_hv_service_event", text);
            tQxHalvonAsstSuggestionChips chips{};
            if (Qx_HalvonAsstOverride_IsEnabled()) {
                (void)Qx_HalvonAsstOverride_GetSuggestionChips(&chips);
            } else {
                (void)Qx_HalvonAsst_GetSuggestionChips(&chips);
            }
            // Copies the pointers and not the strings. Chips and count are stored before the
            // container is shown, so they are in place when its hook runs. The count is limited to
            // the array's size.
            std::memcpy(s->chips, chips.chips, sizeof(s->chips));
            s->chip_count = chips.count > QX_HALVON_ASST_CHIP_COUNT ? QX_HALVON_ASST_CHIP_COUNT : chips.count;
            Qxgui_PopupHalvon_ShowContainer(context, kqx_hv_container_response);
            result = kqx_popup_req_refresh;
        }
    }

    // Replaces whatever word the steps left, and marks speech as closing before the discard is
    // requested.
    if (close) {
        s->tts_state = kqx_hv_tts_closing;
        result = kqx_popup_req_discard;
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    // Released last, because the action sets and the screen text were obtained from this response.
    if (response != nullptr) {
        prv_free(response);
    }
    return result;
}

// Opens the Timer app on the timer the last timer step recorded, or on none in particular. The
// popup is discarded only if the launch worked; otherwise the error mapping's word is returned
// unchanged.
uint32_t Qxgui_PopupHalvon_TimerButton(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = Qxgui_PopupHalvon_State(context);
    eQxStatus status = prv_launch_timer_app(s->timer_parameter);
    if (status == kqx_ok) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return kqx_popup_req_discard;
    }
    return prv_popup_halvon_asst_handle_launch_app_errors(context, status, kqx_hv_detail_timer);
}
