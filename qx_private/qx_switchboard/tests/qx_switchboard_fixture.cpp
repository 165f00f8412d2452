#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_scheduler.h"
#include "qx_private/qx_switchboard/qx_switchboard_snooze.h"
#include "qx_private/qx_switchboard/qx_switchboard_ttl.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"

namespace swbtest {

std::string Scheduler(uint32_t kind, const std::vector<std::string>& events, int64_t delay_ms, int64_t posix) {
    std::string body = VarintField(1, kind);
    for (const std::string& e : events) {
        body += LenField(2, e);
    }
    if (delay_ms >= 0) {
        body += VarintField(3, static_cast<uint64_t>(delay_ms));
    }
    if (posix >= 0) {
        body += VarintField(4, static_cast<uint64_t>(posix));
    }
    return body;
}

std::string Ttl(uint32_t kind, int64_t expiry, int64_t priority) {
    std::string body = VarintField(1, kind);
    if (priority >= 0) {
        body += VarintField(2, static_cast<uint64_t>(priority));
    }
    if (expiry >= 0) {
        body += VarintField(3, static_cast<uint64_t>(expiry));
    }
    return body;
}

std::string RecordPath(uint32_t id) { return std::string(QX_SWB_RECORD_FOLDER) + "/" + std::to_string(id); }

std::string ReadFile(const std::string& virtual_path) {
    std::vector<char> bytes(8192);
    uint32_t size = 0;
    if (Qxutil_FileSystem_ReadFile(virtual_path.c_str(), bytes.data(), bytes.size(), &size) != kqx_ok) {
        return "<missing>";
    }
    return std::string(bytes.data(), size);
}

void SetMtime(uint32_t id, int64_t seconds) {
    char host[1024];
    eQxVfsAccess access;
    ASSERT_EQ(kqx_ok, Qx_Vfs_ResolveHostPath(RecordPath(id).c_str(), host, &access));
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, host, times, 0));
}

void StartRecords() {
    // A fresh store: no record file of an earlier test is found at start-up.
    char host[kQxVfsHostPathMax] = {};
    eQxVfsAccess access = kqx_vfs_access_none;
    if (Qx_Vfs_ResolveHostPath(QX_SWB_RECORD_FOLDER, host, &access) == kqx_ok && host[0] != '\0') {
        std::error_code ignored;
        std::filesystem::remove_all(host, ignored);
    }
    Qxsys_ServiceThread_CreateQueue();
    Qx_Switchboard_EarlyInit();
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Init());
}

void StopRecords() {
    Qx_Switchboard_ResetForTest();
    Qx_Vos_MsgQueueDelete(Qxsys_ServiceThread_GetQueue(0));
}

void SwbTest::SetUp() {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    ASSERT_EQ(kqx_ok, Qx_Vos_Init(nullptr));
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    log_level_ = Qx_DebugLog_GetLevel();
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Always);
    FakeClock_Install(kStart, 0);
    StartRecords();
    popup_queue_ = Qx_Vos_MsgQueueCreate("popupQ", 64, 16);
    ASSERT_GT(popup_queue_, 0);
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Router_Register(48, popup_queue_, 3));
    Pump();
}

void SwbTest::TearDown() {
    // What the test left queued for the service, the router's channels with the
    // popup queue, and the timers go with it: the next set-up starts afresh.
    Pump();
    StopRecords();
    Qx_Vos_MsgQueueDelete(popup_queue_);
    popup_queue_ = 0;
    FakeClock_Uninstall();
    Qx_DebugLog_SetLevel(log_level_);
}

void SwbTest::Pump() {
    tQxVosMsgQueueHandle queue = Qxsys_ServiceThread_GetQueue(0);
    for (;;) {
        QxTestMsg m = QxTest_Receive(queue, 0);
        if (m.status != kqx_ok) {
            return;
        }
        m.payload.resize(48);
        switch (m.type) {
            case kqx_msg_switchboard:
                Qx_Switchboard_ServiceEndpointMsg(m.type, m.subtype, m.time, m.payload.data());
                break;
            case kqx_msg_switchboard_scheduler:
                Qx_Switchboard_RecordStore_HandleMsg(m.type, m.subtype, m.time, m.payload.data());
                break;
            case kqx_msg_timer:
                Qx_Switchboard_Scheduler_HandleTimer(m.type, m.subtype, m.time, m.payload.data());
                Qx_Switchboard_Ttl_HandleTimer(m.type, m.subtype, m.time, m.payload.data());
                Qx_Switchboard_EndpointSnooze_HandleTimer(m.type, m.subtype, m.time, 0);
                break;
            default: ADD_FAILURE() << "unexpected message type " << m.type;
        }
    }
}

eQxStatus SwbTest::Store(uint32_t id, const std::string& bytes) {
    return Qx_Switchboard_RecordStore_StoreRecord(id, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                  kqx_swb_client_mfgcmd);
}

std::vector<QxTestMsg> SwbTest::PopupMessages() {
    std::vector<QxTestMsg> msgs = QxTest_Drain(popup_queue_);
    for (const QxTestMsg& m : msgs) {
        if (m.subtype == QX_SWB_ENDPOINT_EVENT && m.As<uint32_t>(0) != 0) {
            Qx_Switchboard_RecordStore_ReleaseReference(m.As<uint32_t>(0), kqx_swb_client_popup_mgr);
        }
    }
    return msgs;
}

int32_t SwbTest::RefCount(uint32_t id) {
    int32_t count = -99;
    return RefCount_Query(id, &count) == kqx_ok ? count : -99;
}
}  // namespace swbtest
