#include "products/common/src/vimo_stubs/qx_wifi_sim.h"

#include <atomic>
#include <cstdio>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr tQxVosMsgQueueHandle kNoQueue = -1;

static std::atomic<tQxVosMsgQueueHandle> s_wifi_queue{kNoQueue};
static std::atomic<uint32_t> s_wifi_state{kqx_wifi_state_failed};
static std::atomic<uint8_t> s_wifi_failing{0};
static std::atomic<uint8_t> s_wifi_forced{0};

static eQxStatus prv_set_state_and_tell(uint32_t state) {
    s_wifi_state.store(state);
    tQxVosMsgQueueHandle queue = s_wifi_queue.load();
    if (queue <= 0) {
        return kqx_ok;
    }
    tQxWifiEvent event{state, QX_WIFI_EVENT_SIGNAL};
    eQxStatus status = Qx_Vos_MsgQueueSend(queue, kqx_msg_wifi, QX_WIFI_SUBTYPE_STATE, Qx_Vos_GetRtcSeconds(nullptr),
                                           &event, sizeof(event));
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "Wifi: state %u not posted (%d)", static_cast<unsigned>(state),
                    static_cast<int>(status));
    }
    return status;
}

static bool prv_connected() { return s_wifi_state.load() == kqx_wifi_state_connected; }

eQxStatus Qxpub_Wifi_RegisterQueue(tQxVosMsgQueueHandle queue) {
    s_wifi_queue.store(queue);
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_UnregisterQueue(tQxVosMsgQueueHandle queue) {
    (void)queue;
    s_wifi_queue.store(kNoQueue);
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_RegisterStatusQueue(tQxVosMsgQueueHandle queue) { return Qxpub_Wifi_RegisterQueue(queue); }

eQxStatus Qxpub_Wifi_UnregisterStatusQueue(tQxVosMsgQueueHandle queue) { return Qxpub_Wifi_UnregisterQueue(queue); }

eQxStatus Qxpub_Wifi_GetState(uint32_t* state) {
    if (state == nullptr) {
        return kqx_invalid_param;
    }
    *state = s_wifi_state.load();
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_Connect(const void* network, uint32_t kind) {
    (void)network;
    if (s_wifi_forced.load() != 0) {
        return s_wifi_failing.load() != 0 ? kqx_wifi_connect_failed : kqx_ok;
    }
    if (kind > 2) {
        return kqx_invalid_param;
    }
    prv_set_state_and_tell(kqx_wifi_state_connected);
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_ConnectDefault() {
    prv_set_state_and_tell(kqx_wifi_state_connected);
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_Disconnect() {
    prv_set_state_and_tell(kqx_wifi_state_disconnected);
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_DisconnectNetwork(const void* network) {
    (void)network;
    return Qxpub_Wifi_Disconnect();
}

eQxStatus Qxpub_Wifi_GetIpText(char* buffer, size_t size, uint32_t* length) {
    if (buffer == nullptr || length == nullptr || size <= 15) {
        return kqx_invalid_param;
    }
    if (!prv_connected()) {
        return kqx_error;
    }
    int n = snprintf(buffer, size, "%d.%d.%d.%d", 192, 168, 1, 141);
    *length = static_cast<uint32_t>(n);
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_GetIp(uint8_t* has_address, uint32_t* address) {
    if (has_address == nullptr || address == nullptr) {
        return kqx_invalid_param;
    }
    if (!prv_connected()) {
        return kqx_error;
    }
    *has_address = 1;
    *address = QX_WIFI_IP_ADDRESS;
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_GetMacText(char* buffer, size_t size, uint32_t* length) {
    if (buffer == nullptr || length == nullptr || size <= 17) {
        return kqx_invalid_param;
    }
    const uint8_t* m = QX_WIFI_MAC_ADDRESS;
    int n = snprintf(buffer, size, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    *length = static_cast<uint32_t>(n);
    return kqx_ok;
}

eQxStatus Qx_Net_GetMacText(char* buffer, size_t size, uint32_t* length) {
    return Qxpub_Wifi_GetMacText(buffer, size, length);
}

eQxStatus Qxpub_Wifi_GetStatus(uint8_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    out[0] = s_wifi_failing.load();
    out[1] = static_cast<uint8_t>(s_wifi_state.load());
    out[2] = out[3] = out[4] = 0;
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_SetState(uint32_t state) {
    if (state > kqx_wifi_state_connected) {
        return kqx_invalid_param;
    }
    return prv_set_state_and_tell(state);
}

eQxStatus Qxpub_Wifi_SetFailing(uint8_t failing) {
    if (failing == 0) {
        s_wifi_failing.store(0);
        return kqx_ok;
    }
    s_wifi_failing.store(1);
    prv_set_state_and_tell(kqx_wifi_state_failed);
    return kqx_ok;
}

void Qxpub_Wifi_SetForced(uint8_t forced) { s_wifi_forced.store(forced); }

bool Qxpub_Wifi_IsConnected() { return s_wifi_state.load() != kqx_wifi_state_failed; }

uint32_t Qxpub_Wifi_GetStateRaw() { return s_wifi_state.load(); }

eQxStatus Qxpub_Wifi_GetTestRecord(tQxWifiTestRecord* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = {123, 456, 789};
    return kqx_ok;
}

eQxStatus Qxpub_Wifi_GetSignalQuality(uint32_t* quality) {
    if (quality != nullptr) {
        *quality = 25;
    }
    return kqx_ok;
}

bool Qxpub_Wifi_IsAvailable() { return true; }
