/*
 * Measures seven goals against the activity values and messages the subscribers when one is met.
 * The activity hook calls UpdateProgress, which reads the value, lets prv_recompute move the goal
 * to reached, and under the same lock marks it notified and sends the message. That mark keeps a
 * goal from being announced twice, until something such as a reset puts it back in progress.
 * Thresholds and active flags are kept in the key-value store, progress is not. Init has to run
 * first, because the handle table's mutex also guards changes to goals and subscriptions.
 */
#include "qx_private/qx_system/qxsys_goals.h"

#include <array>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qxsys_goals.cpp";
static constexpr uint32_t kQxAssertType = 17;
static constexpr uint32_t kQxGoalMaskAll = 0x7F;
static constexpr uint32_t kQxDailyGoals = 6;  // goals 0..5; goal 6 is the weekly one

struct tQxGoal {
    uint32_t state;
    uint32_t threshold;
    uint8_t progress;
};

// A slot is free when neither its channel nor its handle is positive; a message goes out only when
// both are.
struct tQxGoalSubscription {
    uint32_t goal_mask;
    int32_t channel;
    int32_t handle;
};

static std::array<tQxGoal, QX_GOAL_COUNT> s_goals{};
static std::array<tQxGoalSubscription, QX_GOAL_SUBSCRIPTIONS> s_subs{};
static tQxHandleTable s_table;
static std::array<tQxHandleEntry, QX_GOAL_SUBSCRIPTIONS> s_entries{};
static tQxHandle s_kv = 0;

static uint32_t prv_value(uint32_t goal) {
    switch (goal) {
        case kqx_goal_step: return Qxsys_ActivitySim_GetSteps(1);
        case kqx_goal_calorie: return Qxsys_ActivitySim_GetCalories(1);
        case kqx_goal_distance: return Qxsys_ActivitySim_GetDistance(1);
        case kqx_goal_altitude: return Qxsys_ActivitySim_GetFloors(1);
        case kqx_goal_activeMin: return Qxsys_ActivitySim_GetActiveMinutes(1);
        case kqx_goal_activeZoneMinDaily: return Qxsys_ActivitySim_GetAzm(3, 1);
        default: return Qxsys_ActivitySim_GetAzmTotal(1);
    }
}

// Callers come here only with value below threshold, which also rules out a threshold of 0 and the
// division by it. 7500 of 10000 gives 75, and 9999 of 10000 rounds down to 99, so 100 is left for
// a goal that is met.
static uint8_t prv_progress(uint32_t value, uint32_t threshold) {
    return static_cast<uint8_t>(value * 100u / threshold);
}

// Under the lock.
static void prv_recompute(uint32_t goal, uint32_t value) {
    tQxGoal* g = &s_goals[goal];
    // Reached and notified goals are left alone, so their progress stays at 100 even if the value
    // falls. Inactive goals pass and still show progress.
    if (g->state != kqx_goal_inactive && g->state != kqx_goal_in_progress) {
        return;
    }
    if (value < g->threshold) {
        g->progress = prv_progress(value, g->threshold);
        return;
    }
    // An inactive goal can show 100 without becoming reached, so it is not announced. A threshold
    // of 0 is met at once, whatever the value.
    g->progress = 100;
    if (g->state == kqx_goal_in_progress) {
        g->state = kqx_goal_reached;
    }
}

// Called with the lock held. Each subscriber gets just the goals it asked for: bits 0x05 with a
// mask of 0x04 sends 0x04, and a mask of 0x02 sends nothing.
static void prv_announce(uint32_t bits) {
    uint32_t time = Qx_Vos_GetTicksMs();
    for (const tQxGoalSubscription& sub : s_subs) {
        uint32_t selected = bits & sub.goal_mask;
        if (sub.channel > 0 && sub.handle > 0 && selected != 0) {
            Qx_Vos_MsgChannelSend(sub.channel, kqx_msg_goals, 0, time, &selected, sizeof selected);
        }
    }
}

static tQxGoalsRecord prv_defaults() {
    uint32_t measurement = 0;
    QxSystemSettings_Get(kqx_system_setting_measurementType, &measurement, sizeof measurement);
    uint32_t distance = measurement == 0 ? 8045000u : measurement == 1 ? 5000000u : 0u;
    // Ordered by goal number; the second value is the active flag, so only the weekly goal starts
    // active.
    return tQxGoalsRecord{{{10000, 0}, {20000, 0}, {distance, 0}, {100, 0}, {60, 0}, {22, 0}, {150, 1}}};
}

// Leaves newly met goals in the reached state and sends nothing. The caller decides what follows:
// Set marks them notified silently, CheckAll announces them.
void Qxsys_Goals_UpdateAll() {
    if (!Qxsys_ActivitySim_IsTodayValid() || !Qxsys_ActivitySim_IsReady()) {
        return;
    }
    static constexpr uint32_t kOrder[QX_GOAL_COUNT] = {0, 2, 3, 1, 4, 5, 6};
    for (uint32_t goal : kOrder) {
        uint32_t value = prv_value(goal);
        tQxVosLock lock(&s_table.mutex);
        prv_recompute(goal, value);
    }
}

eQxStatus Qxpub_Goals_Set(const tQxGoalsRecord* record, uint32_t mask) {
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    // The activity lock comes before the goals mutex because UpdateAll below calls the activity
    // code while Set still holds that mutex. UpdateAll also locks the mutex again, so it has to be
    // one that its owner can take twice.
    Qxsys_ActivitySim_Lock();
    {
        tQxVosLock lock(&s_table.mutex);
        for (uint32_t goal = 0; goal < QX_GOAL_COUNT; goal++) {
            if ((mask & (1u << goal)) != 0) {
                s_goals[goal].threshold = record->goals[goal].threshold;
                s_goals[goal].state = record->goals[goal].active != 0 ? kqx_goal_in_progress : kqx_goal_inactive;
            }
        }
        Qxsys_Goals_UpdateAll();
        // Goals already met when they are set count as notified without a message. This covers all
        // goals, not just those in the mask.
        for (tQxGoal& g : s_goals) {
            if (g.state == kqx_goal_reached) {
                g.state = kqx_goal_notified;
            }
        }
    }
    Qxsys_ActivitySim_Unlock();
    return kqx_ok;
}

bool Qxsys_Goals_SaveToFlash() {
    tQxVosLock lock(&s_table.mutex);
    tQxGoalsRecord record{};
    for (uint32_t goal = 0; goal < QX_GOAL_COUNT; goal++) {
        // In progress, reached and notified all save as 1; after a restart Init works the state
        // out again from the activity values.
        record.goals[goal] = {s_goals[goal].threshold, s_goals[goal].state != kqx_goal_inactive ? 1u : 0u};
    }
    tQxGoalsRecord stored{};
    uint16_t length = 0;
    eQxStatus res = Qx_Kv_Read(s_kv, kqx_kv_key_goals, sizeof stored, &length, &stored);
    if (res == kqx_ok && length == sizeof stored && memcmp(&stored, &record, sizeof record) == 0) {
        return true;
    }
    res = Qx_Kv_Write(s_kv, kqx_kv_key_goals, sizeof record, &record);
    if (res != kqx_ok) {
        ASSERT_Log(kQxAssertType, reinterpret_cast<uintptr_t>(&Qxsys_Goals_SaveToFlash), kQxSource, __LINE__,
                   "Qxsys_Goals_SaveToFlash", "res == kqx_ok");
        return false;
    }
    return true;
}

void Qxsys_Goals_ResetToDefaults() {
    tQxGoalsRecord defaults = prv_defaults();
    Qxpub_Goals_Set(&defaults, kQxGoalMaskAll);
    Qxsys_Goals_SaveToFlash();
}

eQxStatus Qxsys_Goals_Init() {
    // The simulated activity values tell the goals when one of them changes.
    Qxsys_ActivitySim_SetGoalHook(Qxsys_Goals_UpdateProgress);
    QX_CHECK_AT(Qx_Handle_Init(&s_table, s_entries.data(), QX_GOAL_SUBSCRIPTIONS, 1, QX_GOAL_SUBSCRIPTIONS, 0,
                               "Goals") == kqx_ok,
                kQxSource, __LINE__);
    {
        tQxVosLock lock(&s_table.mutex);
        s_goals.fill({});
        s_subs.fill({});
    }
    // A second start gives back the store handle of the first before it opens one.
    if (s_kv != 0) {
        (void)Qx_Kv_Close(s_kv);
    }
    s_kv = 0;
    QX_CHECK_AT(Qx_Kv_Open(kqx_kv_store_system, &s_kv) == kqx_ok, kQxSource, __LINE__);
    tQxGoalsRecord record{};
    uint16_t length = 0;
    eQxStatus res = Qx_Kv_Read(s_kv, kqx_kv_key_goals, sizeof record, &length, &record);
    if (res == kqx_ok && (length == QX_GOALS_RECORD_V0_SIZE || length == sizeof record)) {
        if (length == QX_GOALS_RECORD_V0_SIZE) {
            // The shorter record has no values for the two zone-minute goals, so they get the same
            // ones as in prv_defaults. The next save finds a different length and writes the full
            // record.
            record.goals[kqx_goal_activeZoneMinDaily] = {22, 0};
            record.goals[kqx_goal_activeZoneMinWeekly] = {150, 1};
        }
        Qxpub_Goals_Set(&record, kQxGoalMaskAll);
    } else {
        tQxGoalsRecord defaults = prv_defaults();
        Qxpub_Goals_Set(&defaults, kQxGoalMaskAll);
        Qxsys_Goals_SaveToFlash();
    }
    Qxsys_Goals_UpdateAll();
    return kqx_ok;
}

uint32_t Qxpub_Goals_GetState(uint32_t goal) { return goal < QX_GOAL_COUNT ? s_goals[goal].state : 0; }

uint32_t Qxpub_Goals_GetThreshold(uint32_t goal) { return goal < QX_GOAL_COUNT ? s_goals[goal].threshold : 0; }

uint8_t Qxpub_Goals_GetProgress(uint32_t goal) { return goal < QX_GOAL_COUNT ? s_goals[goal].progress : 0; }

// The lowest-numbered active daily goal. 0 is also the answer when none is active, so that case
// cannot be told from goal 0.
uint32_t Qxpub_Goals_GetPrimary() {
    tQxVosLock lock(&s_table.mutex);
    for (uint32_t goal = 0; goal < kQxDailyGoals; goal++) {
        if (s_goals[goal].state != kqx_goal_inactive) {
            return goal;
        }
    }
    return 0;
}

eQxStatus Qxpub_Goals_Activate(uint32_t goal) {
    if (goal >= kQxDailyGoals) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_table.mutex);
    // Exactly one daily goal stays active. It starts in progress even if it was notified before,
    // so a goal that is still met is announced again by the next UpdateProgress or CheckAll.
    for (uint32_t k = 0; k < kQxDailyGoals; k++) {
        s_goals[k].state = k == goal ? kqx_goal_in_progress : kqx_goal_inactive;
    }
    if (s_goals[kqx_goal_activeZoneMinWeekly].state != kqx_goal_notified) {
        s_goals[kqx_goal_activeZoneMinWeekly].state = kqx_goal_in_progress;
    }
    return kqx_ok;
}

void Qxsys_Goals_UpdateProgress(uint32_t goal) {
    if (goal >= QX_GOAL_COUNT) {
        return;
    }
    uint32_t value = prv_value(goal);
    tQxVosLock lock(&s_table.mutex);
    prv_recompute(goal, value);
    // Reached turns to notified under the same lock, so the next change of the value finds the
    // goal settled and sends nothing.
    if (s_goals[goal].state == kqx_goal_reached) {
        s_goals[goal].state = kqx_goal_notified;
        prv_announce(1u << goal);
    }
}

void Qxsys_Goals_CheckAll() {
    Qxsys_Goals_UpdateAll();
    tQxVosLock lock(&s_table.mutex);
    // Collected so that goals met together go out in one message: goals 0 and 2 give 0x05.
    uint32_t bits = 0;
    for (uint32_t goal = 0; goal < QX_GOAL_COUNT; goal++) {
        if (s_goals[goal].state == kqx_goal_reached) {
            s_goals[goal].state = kqx_goal_notified;
            bits |= 1u << goal;
        }
    }
    if (bits != 0) {
        prv_announce(bits);
    }
}

void Qxsys_Goals_UpdateWeeklyAzm() {
    uint32_t value = static_cast<uint16_t>(Qxsys_ActivitySim_GetAzmTotal(1));
    tQxVosLock lock(&s_table.mutex);
    tQxGoal* g = &s_goals[kqx_goal_activeZoneMinWeekly];
    // A met goal is reopened here when the total has dropped, which prv_recompute would not do.
    // With a threshold of 150, a fall to 120 gives in progress at 80 percent, and reaching 150
    // later is announced again.
    if ((g->state == kqx_goal_reached || g->state == kqx_goal_notified) && value < g->threshold) {
        g->state = kqx_goal_in_progress;
        g->progress = prv_progress(value, g->threshold);
    } else if (g->state == kqx_goal_in_progress) {
        prv_recompute(kqx_goal_activeZoneMinWeekly, value);
        if (g->state == kqx_goal_reached) {
            g->state = kqx_goal_notified;
            prv_announce(1u << kqx_goal_activeZoneMinWeekly);
        }
    }
}

// Both ends are included. Goals that are not inactive can be announced again afterwards; inactive
// ones only lose their progress.
static void prv_reset(uint32_t first, uint32_t last) {
    tQxVosLock lock(&s_table.mutex);
    for (uint32_t goal = first; goal <= last; goal++) {
        if (s_goals[goal].state != kqx_goal_inactive) {
            s_goals[goal].state = kqx_goal_in_progress;
        }
        s_goals[goal].progress = 0;
    }
}

void Qxsys_Goals_ResetDaily() { prv_reset(0, kQxDailyGoals - 1); }

void Qxsys_Goals_ResetWeekly() { prv_reset(kqx_goal_activeZoneMinWeekly, kqx_goal_activeZoneMinWeekly); }

// A mask of 0 would select nothing and bits above goal 6 name no goal; both are refused.
static bool prv_mask_ok(uint32_t mask) { return mask >= 1 && mask <= kQxGoalMaskAll; }

static eQxStatus prv_release_nothing(void*) { return kqx_ok; }

// The channel's close step: runs on Unregister and when the owning application ends.
static void prv_release_subscription(void* ctx) {
    tQxVosLock lock(&s_table.mutex);
    tQxGoalSubscription* sub = &s_subs[reinterpret_cast<uintptr_t>(ctx)];
    if (sub->handle > 0) {
        Qx_Handle_Delete(&s_table, sub->handle, QXAPPID_SYSTEM);
    }
    *sub = {};
}

// Gives the positive handle, -1 for a bad mask or a queue the caller may not use, and 0 when no
// slot, channel or handle could be had.
int32_t Qxpub_Goals_Register(tQxVosMsgQueueHandle queue, uint32_t mask) {
    uint32_t caller = Qx_Vos_GetCurrentProcessId();
    if (!prv_mask_ok(mask) || !Qx_Vos_MsgQueueIsAccessible(queue, caller)) {
        return -1;
    }
    tQxVosMsgChannelHandle unused = 0;
    {
        tQxVosLock lock(&s_table.mutex);
        uintptr_t slot = 0;
        while (slot < s_subs.size() && (s_subs[slot].channel > 0 || s_subs[slot].handle > 0)) {
            slot++;
        }
        if (slot == s_subs.size()) {
            return 0;
        }
        tQxVosMsgChannelHandle channel =
            Qx_Vos_MsgChannelOpen(queue, kqx_msg_goals, prv_release_subscription, reinterpret_cast<void*>(slot));
        if (channel <= 0) {
            return 0;
        }
        s_subs[slot].channel = channel;
        tQxHandle handle =
            Qx_Handle_Create(&s_table, &s_subs[slot], caller, kqx_handle_type_goals, 0, prv_release_nothing);
        if (handle > 0) {
            s_subs[slot].handle = handle;
            s_subs[slot].goal_mask = mask;
            return handle;
        }
        unused = channel;
    }
    // No handle (the service has not started): the channel's close step frees
    // the slot and takes the lock itself, so it runs after the lock is let go.
    QX_CHECK_AT(Qx_Vos_MsgChannelClose(unused) == kqx_ok, kQxSource, __LINE__);
    return 0;
}

static tQxGoalSubscription* prv_find(int32_t handle) {
    for (tQxGoalSubscription& sub : s_subs) {
        // Free slots hold handle 0, so without the first test a handle of 0 would match one of
        // them.
        if (handle > 0 && sub.handle == handle) {
            return &sub;
        }
    }
    return nullptr;
}

eQxStatus Qxpub_Goals_Unregister(int32_t handle) {
    int32_t channel = 0;
    {
        tQxVosLock lock(&s_table.mutex);
        tQxGoalSubscription* sub = prv_find(handle);
        if (sub == nullptr) {
            return kqx_object_unavailable;
        }
        channel = sub->channel;
    }
    return Qx_Vos_MsgChannelClose(channel);
}

void Qxsys_Goals_UnregisterAll() {
    // The channels are copied first so that they can be closed without the lock while the close
    // steps clear s_subs.
    std::array<int32_t, QX_GOAL_SUBSCRIPTIONS> channels{};
    {
        tQxVosLock lock(&s_table.mutex);
        for (size_t i = 0; i < s_subs.size(); ++i) {
            channels[i] = s_subs[i].channel;
        }
    }
    for (int32_t channel : channels) {
        if (channel > 0) {
            Qx_Vos_MsgChannelClose(channel);
        }
    }
}

eQxStatus Qxpub_Goals_SetMask(int32_t handle, uint32_t mask) {
    if (!prv_mask_ok(mask)) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_table.mutex);
    tQxGoalSubscription* sub = prv_find(handle);
    if (sub == nullptr) {
        return kqx_object_unavailable;
    }
    sub->goal_mask = mask;
    return kqx_ok;
}

// With check false the answer is true whatever the handle. Otherwise the handle must be found and
// also pass the table's check for the calling process.
bool Qxpub_Goals_IsRegistered(int32_t handle, bool check) {
    if (!check) {
        return true;
    }
    tQxVosLock lock(&s_table.mutex);
    return prv_find(handle) != nullptr &&
           Qx_Handle_Check(&s_table, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_goals) == kqx_ok;
}

bool Qxpub_Goals_IsWithinMargin(uint32_t goal, uint32_t margin) {
    if (goal >= QX_GOAL_COUNT) {
        // An unknown goal is treated as 0 away, which is within any margin but 0.
        return margin != 0;
    }
    const tQxGoal& g = s_goals[goal];
    return g.state == kqx_goal_inactive && g.progress < 100 && static_cast<uint32_t>(g.threshold - g.progress) < margin;
}
