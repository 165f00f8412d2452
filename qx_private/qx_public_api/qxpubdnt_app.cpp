#include "qx_private/qx_public_api/qxpubdnt_app.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qx_wifi_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qxpubdnt_app.cpp";

namespace {

constexpr uint32_t kAnswered = 0x1;
constexpr size_t kMacTextSize = 18;

struct tPrvChannel {
    std::once_flag once;
    std::atomic<bool> initialised{false};
    tQxVosMutex mutex;       // "DNT_APP": everything below
    tQxVosMutex turn;        // held by the one sender whose command is in flight
    tQxVosEventFlags flags;  // bit 0: an answer came
    bool active = false;
    uint32_t target = QXAPPID_INVALID;
    uint8_t* result = nullptr;
    size_t result_size = 0;
    eQxStatus answer = kqx_ok;
    FILE* log = nullptr;
};

tPrvChannel s_channel;

using tPrvLock = tQxVosLock;

void prv_init() {
    std::call_once(s_channel.once, [] {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_channel.mutex, "DNT_APP") == kqx_ok, kQxSource, __LINE__);
        QX_CHECK_AT(Qx_Vos_MutexCreate(&s_channel.turn, "DNT_APP turn") == kqx_ok, kQxSource, __LINE__);
        QX_CHECK_AT(Qx_Vos_EventFlagsCreate(&s_channel.flags, "DNT_APP") == kqx_ok, kQxSource, __LINE__);
        s_channel.active = false;
        s_channel.target = QXAPPID_INVALID;
        s_channel.initialised = true;
    });
}

// Every process of the system range answers as the one system process.
uint32_t prv_process(uint32_t id) { return Qx_AppId_IsSystem(id) ? QXAPPID_SYSTEM : id; }

bool prv_inconsistent(const void* data, size_t size) { return (data == nullptr) != (size == 0); }

}  // namespace

eQxStatus Qxpubdnt_App_SendDebugCommand(uint32_t app_id, uint16_t type, uint16_t subtype, const void* payload,
                                        size_t payload_size, void* result, size_t result_size) {
    if (prv_inconsistent(payload, payload_size) || prv_inconsistent(result, result_size)) {
        Qx_Print_Format(
            "Qxpubdnt_App_SendDebugCommand: Invalid payload or result buffer. id=%d, payload=0x%p "
            "payload_size=%llu result=%p result_size=%llu\r\n",
            static_cast<int>(app_id), payload, static_cast<unsigned long long>(payload_size), result,
            static_cast<unsigned long long>(result_size));
        return kqx_invalid_param;
    }
    tQxVosMsgQueueHandle queue = 0;
    if (Qx_Gui_Launcher_GetAppQueue(app_id, &queue) != kqx_ok) {
        return kqx_not_found;
    }
    prv_init();
    // One command at a time: a second sender waits here until the first is
    // answered or has timed out, then sends its own.
    tPrvLock turn(&s_channel.turn);
    eQxStatus posted = kqx_ok;
    {
        tPrvLock lock(&s_channel.mutex);
        QX_CHECK_AT(!s_channel.active, kQxSource, __LINE__);
        Qx_Vos_EventFlagsSet(&s_channel.flags, ~kAnswered, 0);
        posted = Qx_Vos_MsgQueueSend(queue, type, subtype, Qx_Vos_GetTicksMs(), payload,
                                     static_cast<uint32_t>(payload_size));
        if (posted == kqx_ok) {
            s_channel.active = true;
            s_channel.target = prv_process(app_id);
            s_channel.result = static_cast<uint8_t*>(result);
            s_channel.result_size = result_size;
            s_channel.answer = kqx_ok;
        }
    }
    if (posted != kqx_ok) {
        Qx_Print_Format("Qxpubdnt_App_SendDebugCommand: Failed sending debug command to app id=%d; error=%d\r\n",
                        static_cast<int>(app_id), static_cast<int>(posted));
        return posted;
    }
    const eQxStatus waited = Qx_Vos_EventFlagsWait(&s_channel.flags, kAnswered, nullptr, 0, 1, QXPUBDNT_APP_TIMEOUT_MS);
    QX_CHECK_AT(waited == kqx_ok || waited == kqx_timeout, kQxSource, __LINE__);
    tPrvLock lock(&s_channel.mutex);
    eQxStatus status = s_channel.answer;
    if (s_channel.active) {
        if (s_channel.result != nullptr) {
            std::memset(s_channel.result, 0, s_channel.result_size);
        }
        status = kqx_timeout;
    }
    s_channel.active = false;
    s_channel.target = QXAPPID_INVALID;
    s_channel.result = nullptr;
    s_channel.result_size = 0;
    return status;
}

eQxStatus Qxpubdnt_App_DebugCommandResult(const void* result, uint32_t size) {
    if (prv_inconsistent(result, size)) {
        Qx_Print_Format("Qxpubdnt_App_DebugCommandResult: Invalid result buffer. result=%p size=%u\r\n", result,
                        static_cast<unsigned>(size));
        return kqx_invalid_param;
    }
    if (!s_channel.initialised) {
        ASSERT_Log(1, reinterpret_cast<uintptr_t>(&Qxpubdnt_App_DebugCommandResult), kQxSource, __LINE__,
                   "Qxpubdnt_App_DebugCommandResult", "initialised");
        return kqx_invalid_param;
    }
    const uint32_t caller = Qx_Vos_GetCurrentProcessId();
    tPrvLock lock(&s_channel.mutex);
    eQxStatus status = kqx_ok;
    if (s_channel.active && prv_process(caller) == s_channel.target) {
        s_channel.active = false;
        s_channel.target = QXAPPID_INVALID;
        if (size > s_channel.result_size) {
            Qx_Print_Format(
                "Qxpubdnt_App_DebugCommandResult: command result from app id=%d too large. expected "
                "size=%d actual size=%llu\r\n",
                static_cast<int>(caller), static_cast<int>(size),
                static_cast<unsigned long long>(s_channel.result_size));
            if (s_channel.result != nullptr) {
                std::memset(s_channel.result, 0, s_channel.result_size);
            }
            status = kqx_no_resources;
        } else {
            if (size != 0) {
                std::memcpy(s_channel.result, result, size);
            }
            if (s_channel.result != nullptr) {
                std::memset(s_channel.result + size, 0, s_channel.result_size - size);
            }
        }
        // The sender hears what became of its answer.
        s_channel.answer = status;
    } else {
        Qx_Print_Format("Qxpubdnt_App_DebugCommandResult: no debug command active for app id=%d\r\n",
                        static_cast<int>(caller));
        status = kqx_object_unavailable;
    }
    Qx_Vos_EventFlagsSet(&s_channel.flags, kAnswered, 1);
    return status;
}

eQxStatus Qxpubdnt_App_OpenLog(const char* path) {
    if (path == nullptr) {
        return kqx_invalid_param;
    }
    prv_init();
    tPrvLock lock(&s_channel.mutex);
    if (s_channel.log != nullptr) {
        Qx_Vfs_Fclose(s_channel.log);
        s_channel.log = nullptr;
    }
    FILE* file = Qx_Vfs_Fopen(path, "wb");
    if (file == nullptr) {
        return kqx_error;
    }
    uint8_t header[QXPUBDNT_APP_LOG_HEADER_SIZE] = {};
    header[0] = static_cast<uint8_t>(QXPUBDNT_APP_LOG_VERSION);
    header[1] = static_cast<uint8_t>(QXPUBDNT_APP_LOG_VERSION >> 8);
    uint32_t length = 0;
    Qx_Net_GetMacText(reinterpret_cast<char*>(header + 2), kMacTextSize, &length);
    if (std::fwrite(header, sizeof(header), 1, file) != 1) {
        Qx_Vfs_Fclose(file);
        return kqx_error;
    }
    s_channel.log = file;
    return kqx_ok;
}

eQxStatus Qxpubdnt_App_CloseLog() {
    prv_init();
    tPrvLock lock(&s_channel.mutex);
    if (s_channel.log == nullptr) {
        return kqx_error;
    }
    const int closed = Qx_Vfs_Fclose(s_channel.log);
    s_channel.log = nullptr;
    return closed == 0 ? kqx_ok : kqx_error;
}

eQxStatus Qxpubdnt_App_LogEvent(uint8_t kind, uint8_t subtype, const void* data, uint32_t length) {
    if (kind < 1 || kind > 2 || subtype > 3) {
        return kqx_invalid_param;
    }
    prv_init();
    tPrvLock lock(&s_channel.mutex);
    if (s_channel.log == nullptr) {
        return kqx_error;
    }
    const uint32_t ms = Qx_Vos_GetTimeMs();
    const uint8_t head[8] = {static_cast<uint8_t>(length),
                             kind,
                             subtype,
                             0,
                             static_cast<uint8_t>(ms),
                             static_cast<uint8_t>(ms >> 8),
                             static_cast<uint8_t>(ms >> 16),
                             static_cast<uint8_t>(ms >> 24)};
    if (std::fwrite(head, sizeof(head), 1, s_channel.log) != 1) {
        return kqx_error;
    }
    if (data != nullptr && length != 0 && std::fwrite(data, length, 1, s_channel.log) != 1) {
        return kqx_error;
    }
    return kqx_ok;
}
