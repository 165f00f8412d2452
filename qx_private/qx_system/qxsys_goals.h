#pragma once
// The user's seven activity goals: thresholds, states and progress, announced
// once to the subscribed queues when reached, thresholds and active flags kept in
// the system store.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_goal_types.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

enum eQxGoalState : uint32_t {
    kqx_goal_inactive = 0,
    kqx_goal_in_progress = 1,
    kqx_goal_reached = 2,
    kqx_goal_notified = 3,
};

constexpr uint32_t QX_GOAL_COUNT = 7;
constexpr uint32_t QX_GOAL_SUBSCRIPTIONS = 8;
constexpr uint16_t kqx_kv_key_goals = 0x101;

struct tQxGoalsRecordEntry {
    uint32_t threshold;
    uint32_t active;  // 1 when the goal's state is not inactive
};
struct tQxGoalsRecord {
    tQxGoalsRecordEntry goals[QX_GOAL_COUNT];
};
static_assert(sizeof(tQxGoalsRecord) == 56, "the stored goals record is 56 bytes");
constexpr uint16_t QX_GOALS_RECORD_V0_SIZE = 40;  // goals 0..4 of an earlier layout

// Creates the "Goals" handle table and loads the goals.
eQxStatus Qxsys_Goals_Init();
// Takes threshold and active of each goal whose bit is set, recomputes, and marks
// every goal now reached as notified without announcing it. Not saved.
eQxStatus Qxpub_Goals_Set(const tQxGoalsRecord* record, uint32_t mask);
bool Qxsys_Goals_SaveToFlash();
void Qxsys_Goals_ResetToDefaults();
uint32_t Qxpub_Goals_GetState(uint32_t goal);
uint32_t Qxpub_Goals_GetThreshold(uint32_t goal);
uint8_t Qxpub_Goals_GetProgress(uint32_t goal);
uint32_t Qxpub_Goals_GetPrimary();
// Makes one of goals 0..5 the only active daily goal; 1 for a goal above 5.
eQxStatus Qxpub_Goals_Activate(uint32_t goal);
void Qxsys_Goals_UpdateAll();
// Recomputes one goal from the activity values after one of them changed and
// announces it when it is reached.
void Qxsys_Goals_UpdateProgress(uint32_t goal);
void Qxsys_Goals_CheckAll();
void Qxsys_Goals_UpdateWeeklyAzm();
void Qxsys_Goals_ResetDaily();
void Qxsys_Goals_ResetWeekly();
// A handle > 0; 0 when no entry is free or the channel or handle cannot be made;
// -1 for a mask outside 1..127 or an invalid queue.
int32_t Qxpub_Goals_Register(tQxVosMsgQueueHandle queue, uint32_t mask);
eQxStatus Qxpub_Goals_Unregister(int32_t handle);
// Closes every subscription, as the end of each subscriber's queue would.
void Qxsys_Goals_UnregisterAll();
eQxStatus Qxpub_Goals_SetMask(int32_t handle, uint32_t mask);
bool Qxpub_Goals_IsRegistered(int32_t handle, bool check);
bool Qxpub_Goals_IsWithinMargin(uint32_t goal, uint32_t margin);
