#include "qx_private/qx_system/qxsys_goals.h"

#include "products/common/src/vimo_stubs/qx_activity_sim.h"

eQxStatus Qxsys_Goals_Init() {
    // The simulated activity values tell the goals when one of them changes.
    Qxsys_ActivitySim_SetGoalHook(Qxsys_Goals_UpdateProgress);
    return kqx_ok;
}

void Qxsys_Goals_UpdateProgress(uint32_t goal) { (void)goal; }
