#pragma once
// The mindfulness model: the latest session summary that the relaxation and the
// skin-conductance scan applications receive from the phone (the newer of the
// two wins), and the scan application's conductance baseline. The system
// application initialises it at its start and whenever either application
// received files; up to three queues hear of every refresh. The heap context is
// the allocator of the system application's UI heap (null: the process heap).
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_util/qx_smo.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr char QX_MINDFULNESS_RELAX_UUID[] = "000013fc-0000-4000-8000-0000005c0a93";
constexpr char QX_MINDFULNESS_EDA_UUID[] = "00001416-0000-4000-8000-0000005c0a93";
constexpr uint32_t QX_MINDFULNESS_SUBSCRIBERS = 3;

struct tQxMindfulnessSession {
    int32_t sent_time;
    int16_t goal;
    int16_t goal_progress;
    int32_t last_session;
    float personal_average;
};

struct tQxMindfulnessConductance {
    int32_t sent_time;
    float base_conductance;
};

// Gives the status of the scan application's lookup.
eQxStatus Qxapp_Mindfulness_ModelInit(tQxSmoAllocator* heap);
eQxStatus Qxapp_Mindfulness_GetSession(tQxMindfulnessSession* out);
// Replaces the session when the record is newer (the console's injection).
eQxStatus Qxapp_Mindfulness_SetSession(const tQxMindfulnessSession* record);
// 12 (with the zero record) before any conductance file.
eQxStatus Qxapp_Mindfulness_GetConductance(tQxMindfulnessConductance* out);
uint8_t Qxapp_Mindfulness_GetRelaxAppId();
uint8_t Qxapp_Mindfulness_GetEdaAppId();
// 1 for a queue below 1; 2 when all three slots are taken; a negated channel error.
eQxStatus Qxapp_Mindfulness_Register(tQxVosMsgQueueHandle queue);
// 1 for a queue below 1; 3 when no slot leads to the queue; else the close status.
eQxStatus Qxapp_Mindfulness_Unregister(tQxVosMsgQueueHandle queue);
// Back to before the first initialisation: the subscribers' channels close and
// the session, the conductance and the applications' lookups are forgotten. For tests.
void Qxapp_Mindfulness_ResetForTest();
