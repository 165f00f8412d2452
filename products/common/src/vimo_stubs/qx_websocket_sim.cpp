#include "products/common/src/vimo_stubs/qx_websocket_sim.h"

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

void Qx_WebSocket_Thread(void* arg) {
    for (;;) {
        Qx_Vos_Sleep(1000);
    }
}
