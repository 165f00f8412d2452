#include "products/common/src/vimo_stubs/qx_sim_control_server.h"

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Until the control server runs there is never a client.
eQxSimCtlChannelState Qx_SimControlServer_GetChannelState() { return kqx_simctl_no_client; }

eQxStatus Qx_SimControlServer_SendFrame(const uint8_t* pixels, uint64_t byte_count) {
    (void)pixels;
    (void)byte_count;
    return kqx_ok;
}

// No server is built yet: nothing listens, and the caller must not say otherwise.
eQxStatus Qx_SimControlServer_Start(const char* host, uint16_t port) {
    (void)host;
    (void)port;
    return kqx_not_implemented;
}

static void prv_serve(const char* name, uint32_t stage) {
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(name, 64, 32);
    QX_CHECK_AT(queue > 0, "qx_sim_control_server.cpp", __LINE__);
    Qxsys_InitTracking_SetStage(stage);
    for (;;) {
        uint8_t payload[32];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), nullptr);
    }
}

void Qx_SimControlServer_Thread(void* arg) { prv_serve("SimControl", kqx_init_stage_sim_control); }

void Qx_SimControlServer_NotifyThread(void* arg) { prv_serve("SimControlNotif", kqx_init_stage_sim_control_notif); }

void Qx_SimControlServer_NotifyAppCommFile(uint32_t app_id, uint32_t file_id, const char* path,
                                           const char* file_name) {
    (void)app_id;
    (void)file_id;
    (void)path;
    (void)file_name;
}
