#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"

eQxStatus Qx_AppComm_Init() { return kqx_ok; }
