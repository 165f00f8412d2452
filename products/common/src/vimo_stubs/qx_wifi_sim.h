#pragma once
// The simulated Wi-Fi connection: a state the console sets and a fixed network
// identity. State changes go to one listener queue as type 53, subtype 1, with
// {u32 state, s32 -128} and the time in real-time-clock seconds.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

enum eQxWifiState : uint32_t {
    kqx_wifi_state_failed = 0,
    kqx_wifi_state_disconnected = 1,
    kqx_wifi_state_connecting = 2,
    kqx_wifi_state_connected = 3,
};

constexpr uint16_t QX_WIFI_SUBTYPE_STATE = 1;
constexpr int32_t QX_WIFI_EVENT_SIGNAL = -128;
constexpr uint32_t QX_WIFI_IP_ADDRESS = 0xC0A8018Du;  // 192.168.1.141
constexpr uint8_t QX_WIFI_MAC_ADDRESS[6] = {0x02, 0x34, 0x56, 0x78, 0x9A, 0xBC};

struct tQxWifiEvent {
    uint32_t state;
    int32_t signal;  // QX_WIFI_EVENT_SIGNAL
};

struct tQxWifiTestRecord {
    uint16_t first;   // 123
    uint16_t second;  // 456
    uint32_t third;   // 789
};

// Both pairs set or clear the one listener queue.
eQxStatus Qxpub_Wifi_RegisterQueue(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_Wifi_UnregisterQueue(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_Wifi_RegisterStatusQueue(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_Wifi_UnregisterStatusQueue(tQxVosMsgQueueHandle queue);

eQxStatus Qxpub_Wifi_GetState(uint32_t* state);
// With the forced flag: kqx_wifi_connect_failed while failing, else 0 and nothing
// changes. Kinds 0..2 connect; other kinds kqx_invalid_param.
eQxStatus Qxpub_Wifi_Connect(const void* network, uint32_t kind);
eQxStatus Qxpub_Wifi_ConnectDefault();
eQxStatus Qxpub_Wifi_Disconnect();
eQxStatus Qxpub_Wifi_DisconnectNetwork(const void* network);
// kqx_invalid_param unless size > 15 and both pointers are given; kqx_error while
// not connected.
eQxStatus Qxpub_Wifi_GetIpText(char* buffer, size_t size, uint32_t* length);
// kqx_error while not connected.
eQxStatus Qxpub_Wifi_GetIp(uint8_t* has_address, uint32_t* address);
// kqx_invalid_param unless size > 17 and both pointers are given.
eQxStatus Qxpub_Wifi_GetMacText(char* buffer, size_t size, uint32_t* length);
// The device address as "%02X:%02X:%02X:%02X:%02X:%02X" and its length; 1 when the
// size is below 18.
eQxStatus Qx_Net_GetMacText(char* buffer, size_t size, uint32_t* length);
// {failing, state, 0, 0, 0}.
eQxStatus Qxpub_Wifi_GetStatus(uint8_t* out);
// kqx_invalid_param above 3; else stores it and tells the listener (that post's status).
eQxStatus Qxpub_Wifi_SetState(uint32_t state);
// On: failing, state 0 and an event; off: clears the flag only.
eQxStatus Qxpub_Wifi_SetFailing(uint8_t failing);
void Qxpub_Wifi_SetForced(uint8_t forced);
// State not 0.
bool Qxpub_Wifi_IsConnected();
uint32_t Qxpub_Wifi_GetStateRaw();
eQxStatus Qxpub_Wifi_GetTestRecord(tQxWifiTestRecord* out);
// Fixed answers of the queries the simulation does not model.
eQxStatus Qxpub_Wifi_GetSignalQuality(uint32_t* quality);  // 25
bool Qxpub_Wifi_IsAvailable();                             // true
