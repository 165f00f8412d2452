#pragma once
// Announcements of the application manager: every step of an install, upgrade
// or removal goes to up to four listener queues as a kqx_msg_appmgr message; for
// the announcements that precede a change the manager waits until a listener
// answers on "AppMgrQ", so that it can stop the application or let go of its files.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QXSYS_APPMGR_LISTENER_SLOTS = 4;
constexpr int16_t QXSYS_APPMGR_REPLY_DEPTH = 5;
constexpr uint32_t QXSYS_APPMGR_REPLY_SIZE = 4;
constexpr uint32_t QXSYS_APPMGR_NOTICE_SIZE = 24;
constexpr uint32_t QXSYS_APPMGR_REPLY_WAIT_MS = 5000;
constexpr uint32_t QXSYS_APPMGR_SEND_RETRY_MS = 25;
constexpr uint32_t QXSYS_APPMGR_SEND_RETRIES = 200;

// Subtypes of kqx_msg_appmgr.
enum eQxAppmgrEvent : uint16_t {
    kqx_appmgr_event_install_begun = 0,
    kqx_appmgr_event_install_finished = 1,
    kqx_appmgr_event_install_pending = 2,  // answered
    kqx_appmgr_event_removal_pending = 3,  // answered
    kqx_appmgr_event_removal_begun = 4,
    kqx_appmgr_event_removed = 5,
    kqx_appmgr_event_upgrade_begun = 6,
    kqx_appmgr_event_upgrade_finished = 7,
    kqx_appmgr_event_install_failed = 8,
    kqx_appmgr_event_apps_changed = 9,  // answered
};

#pragma pack(push, 1)
// Payload of an announcement.
struct tQxAppmgrNotice {
    uint8_t uuid[16];
    uint32_t index;
    uint32_t app_type;
};
#pragma pack(pop)
static_assert(sizeof(tQxAppmgrNotice) == QXSYS_APPMGR_NOTICE_SIZE, "announcements carry 24 bytes");

// Zeroes the listener slots and creates "AppMgrQ" (fatal on failure); start-up.
eQxStatus Qxsys_Appmgr_InitNotifications();
// 1 for an invalid queue; 0 when registered or already there; 2 when all slots are taken.
eQxStatus Qxsys_Appmgr_RegisterListener(tQxVosMsgQueueHandle queue);
eQxStatus Qxsys_Appmgr_UnregisterListener(tQxVosMsgQueueHandle queue);
tQxVosMsgQueueHandle Qxsys_Appmgr_GetReplyQueue();
// Posts the announcement to every listener and, with wait, takes one answer.
eQxStatus _Appmgr_SendMessages(uint16_t code, const uint8_t* uuid, uint32_t index, uint32_t app_type, bool wait);
eQxStatus Qxsys_Appmgr_BroadcastAppsChanged();
// The device event record of an announcement: code, index, application id, status.
void Qxsys_Appmgr_RecordEvent(uint32_t code, uint32_t index, const uint8_t* uuid, uint32_t status);
