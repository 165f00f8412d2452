#include "qx_private/qx_system/qxsys_goals.h"

eQxStatus Qxsys_Goals_Init() { return kqx_ok; }

void Qxsys_Goals_UpdateProgress(uint32_t goal) { (void)goal; }
