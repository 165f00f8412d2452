#include "qx_private/qx_system/qxsys_app_mgr_notify.h"

#include <array>
#include <atomic>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {

static constexpr char kQxSource[] = "qxsys_app_mgr_notify.cpp";

constexpr uint32_t kEventId = 9;
constexpr uint32_t kEventSubtype = 48;
constexpr uint32_t kReplyBufferSize = 8;

// Written under the application manager's lock, read without it by
// announcements (which hold another lock, or none): a slot holds a queue or 0.
std::array<std::atomic<tQxVosMsgQueueHandle>, QXSYS_APPMGR_LISTENER_SLOTS> s_listeners = {};
uint32_t s_listener_count = 0;
tQxVosMsgQueueHandle s_reply_queue = 0;
// The console, the control server and the bridge announce on their own threads
// and all wait on the one reply queue, whose answers carry only the code: two
// waits at once would take each other's answers (a removal's for an install's)
// and end the process. Waiting announcements take turns; the listener answering
// them never announces, so it never waits here.
tQxVosLazyMutex s_waiting_announcement = {{}, {}, "AppMgrAnnounce"};

// The announcement that is waiting for its answer, and the queues it has been
// posted to. A listener that registers while it waits (the system application
// still starting when an install is typed) is posted it as well: otherwise only
// listeners that never answer would have it, and the wait would never end.
struct tWaitingNotice {
    bool active;
    uint16_t code;
    tQxAppmgrNotice notice;
    std::array<tQxVosMsgQueueHandle, 2 * QXSYS_APPMGR_LISTENER_SLOTS> posted;
};
tQxVosLazyMutex s_waiting_lock = {{}, {}, "AppMgrWait"};
tWaitingNotice s_waiting = {};

// Under s_waiting_lock: records that queue has (or is about to have) the waiting
// announcement; false when it already had it.
bool prv_mark_posted(tQxVosMsgQueueHandle queue) {
    for (tQxVosMsgQueueHandle& q : s_waiting.posted) {
        if (q == queue) {
            return false;
        }
    }
    for (tQxVosMsgQueueHandle& q : s_waiting.posted) {
        if (q == 0) {
            q = queue;
            return true;
        }
    }
    return true;
}

void prv_end_waiting() {
    tQxVosLock guard(&s_waiting_lock);
    s_waiting = {};
}

void prv_put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

}  // namespace

eQxStatus Qxsys_Appmgr_InitNotifications() {
    for (auto& slot : s_listeners) {
        slot = 0;
    }
    s_listener_count = 0;
    if (s_reply_queue == 0) {
        const tQxVosMsgQueueHandle queue =
            Qx_Vos_MsgQueueCreate("AppMgrQ", QXSYS_APPMGR_REPLY_DEPTH, QXSYS_APPMGR_REPLY_SIZE);
        QX_CHECK_AT(queue > 0, kQxSource, 1);
        s_reply_queue = queue;
    }
    return kqx_ok;
}

eQxStatus Qxsys_Appmgr_RegisterListener(tQxVosMsgQueueHandle queue) {
    if (queue == 0 || !Qx_Vos_MsgQueueIsValid(queue)) {
        return kqx_invalid_param;
    }
    Qxsys_Appmgr_Lock();
    eQxStatus status = kqx_no_resources;
    bool present = false;
    for (const auto& slot : s_listeners) {
        present = present || slot == queue;
    }
    if (present) {
        status = kqx_ok;
    } else {
        for (auto& slot : s_listeners) {
            if (slot == 0) {
                slot = queue;
                ++s_listener_count;
                status = kqx_ok;
                break;
            }
        }
    }
    Qxsys_Appmgr_Unlock();
    if (status == kqx_ok && !present) {
        tQxVosLock guard(&s_waiting_lock);
        if (s_waiting.active && prv_mark_posted(queue)) {
            // A fresh queue has room; should it not, the listener would not have
            // been told in any case.
            (void)Qx_Vos_MsgQueueSend(queue, kqx_msg_appmgr, s_waiting.code, Qx_Vos_GetTicksMs(), &s_waiting.notice,
                                      sizeof(s_waiting.notice));
        }
    }
    return status;
}

eQxStatus Qxsys_Appmgr_UnregisterListener(tQxVosMsgQueueHandle queue) {
    if (queue == 0) {
        return kqx_invalid_param;
    }
    Qxsys_Appmgr_Lock();
    for (auto& slot : s_listeners) {
        if (slot == queue) {
            slot = 0;
            --s_listener_count;
        }
    }
    Qxsys_Appmgr_Unlock();
    return kqx_ok;
}

tQxVosMsgQueueHandle Qxsys_Appmgr_GetReplyQueue() { return s_reply_queue; }

static eQxStatus prv_announce(uint16_t code, const uint8_t* uuid, uint32_t index, uint32_t app_type, bool wait) {
    tQxAppmgrNotice notice = {};
    if (uuid != nullptr) {
        std::memcpy(notice.uuid, uuid, sizeof(notice.uuid));
    }
    notice.index = index;
    notice.app_type = app_type;
    if (wait) {
        tQxVosLock guard(&s_waiting_lock);
        s_waiting = {};
        s_waiting.active = true;
        s_waiting.code = code;
        s_waiting.notice = notice;
    }
    bool any = false;
    for (uint32_t i = 0; i < QXSYS_APPMGR_LISTENER_SLOTS; ++i) {
        const tQxVosMsgQueueHandle queue = s_listeners[i];
        if (queue == 0) {
            continue;
        }
        any = true;
        if (wait) {
            tQxVosLock guard(&s_waiting_lock);
            if (!prv_mark_posted(queue)) {
                continue;  // it registered after the announcement began and has it
            }
        }
        uint32_t retries = 0;
        // A listener that is busy gets time to drain its queue; one that never does
        // would leave the system without its announcements, which is fatal.
        while (Qx_Vos_MsgQueueSend(s_listeners[i], kqx_msg_appmgr, code, Qx_Vos_GetTicksMs(), &notice,
                                   sizeof(notice)) != kqx_ok) {
            QX_CHECK_AT(++retries <= QXSYS_APPMGR_SEND_RETRIES, kQxSource, 2);
            Qx_Vos_Sleep(QXSYS_APPMGR_SEND_RETRY_MS);
            if (s_listeners[i] == 0) {
                break;
            }
        }
    }
    if (wait) {
        // A listener that registered during the posts has it too, and will answer.
        tQxVosLock guard(&s_waiting_lock);
        any = s_waiting.posted[0] != 0;
        if (!any) {
            s_waiting = {};
        }
    }
    if (!wait || !any) {
        return kqx_ok;
    }
    uint16_t type = 0;
    uint16_t subtype = 0;
    uint32_t time = 0;
    uint8_t reply[kReplyBufferSize];
    eQxStatus status = Qx_Vos_MsgQueueReceive(s_reply_queue, static_cast<int32_t>(QXSYS_APPMGR_REPLY_WAIT_MS), &type,
                                              &subtype, &time, reply, sizeof(reply), nullptr);
    if (status == kqx_timeout) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Timed out app response to msg %d ... Are your assets up to date?",
                    "_Appmgr_SendMessages", code);
        Qx_DebugLog(kQxDebugLogLevel_Error, "Returning to blocking forever in hopes the app responds to us ...");
        status = Qx_Vos_MsgQueueReceive(s_reply_queue, -1, &type, &subtype, &time, reply, sizeof(reply), nullptr);
    }
    prv_end_waiting();
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "status is %u", static_cast<uint32_t>(status));
        QX_FATAL_AT(kQxSource, 3);
    }
    QX_CHECK_AT(subtype == code, kQxSource, 4);
    return kqx_ok;
}

eQxStatus _Appmgr_SendMessages(uint16_t code, const uint8_t* uuid, uint32_t index, uint32_t app_type, bool wait) {
    if (!wait) {
        return prv_announce(code, uuid, index, app_type, false);
    }
    tQxVosLock turn(&s_waiting_announcement);
    return prv_announce(code, uuid, index, app_type, true);
}

eQxStatus Qxsys_Appmgr_BroadcastAppsChanged() {
    const uint8_t none[QX_UUID_SIZE] = {};
    _Appmgr_SendMessages(kqx_appmgr_event_apps_changed, none, QXAPPID_INVALID, 0, true);
    return kqx_ok;
}

void Qxsys_Appmgr_RecordEvent(uint32_t code, uint32_t index, const uint8_t* uuid, uint32_t status) {
    uint8_t record[16] = {};
    uint32_t app_id = 0;
    if (uuid != nullptr) {
        Qxutil_AppInfo_UuidToAppId(uuid, &app_id);
    }
    prv_put_u32(record, code);
    prv_put_u32(record + 4, index);
    prv_put_u32(record + 8, app_id);
    prv_put_u32(record + 12, status);
    Qxsys_EventLog_Record(nullptr, kEventId, kEventSubtype, record, sizeof(record));
}
