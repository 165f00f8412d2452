#include "qx_private/qx_system/qxsys_mindfulness_companion_data_model.h"

#include <cstdio>
#include <cstring>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_today_data_model_files.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_mindfulness_companion_data_model";

static tQxVosLazyMutex s_lock = {{}, {}, "Mindfulness Model Mutex"};
using tQxMindfulnessLock = tQxVosLazyLock<&s_lock>;

struct tQxMindfulnessApp {
    const char* uuid;
    bool installed;
    uint8_t index;
};

static bool s_initialised = false;
static tQxSmoAllocator* s_heap = nullptr;
static tQxVosMsgChannelHandle s_subscribers[QX_MINDFULNESS_SUBSCRIBERS] = {};
static tQxMindfulnessApp s_relax = {QX_MINDFULNESS_RELAX_UUID, false, QXAPPID_INVALID};
static tQxMindfulnessApp s_eda = {QX_MINDFULNESS_EDA_UUID, false, QXAPPID_INVALID};
static tQxMindfulnessSession s_session = {};
static tQxMindfulnessConductance s_conductance = {};

static void prv_read_session(const tQxSmo* tree) {
    tQxMindfulnessSession read;
    read.sent_time = Qxsys_Today_GetInt(tree, "sentTime");
    read.goal = static_cast<int16_t>(Qxsys_Today_GetInt(tree, "goal"));
    read.goal_progress = static_cast<int16_t>(Qxsys_Today_GetInt(tree, "goalProgress"));
    read.last_session = Qxsys_Today_GetInt(tree, "lastSession");
    const tQxSmo* average = Qx_Smo_GetChildByName(tree, "personalAverage");
    const bool number = average != nullptr && (Qx_Smo_GetType(average) == QX_SMO_TYPE_DOUBLE ||
                                               Qx_Smo_GetType(average) == QX_SMO_TYPE_INTEGER);
    read.personal_average = number ? static_cast<float>(Qx_Smo_GetDouble(average)) : -1.0f;
    // Both applications get a file: the newer wins, whichever is read first.
    if (read.sent_time > s_session.sent_time) {
        s_session = read;
    }
}

static void prv_read_conductance(const tQxSmo* tree) {
    const tQxSmo* base = Qx_Smo_GetChildByName(tree, "baseConductance");
    if (base != nullptr &&
        (Qx_Smo_GetType(base) == QX_SMO_TYPE_DOUBLE || Qx_Smo_GetType(base) == QX_SMO_TYPE_INTEGER)) {
        s_conductance.base_conductance = static_cast<float>(Qx_Smo_GetDouble(base));
    }
    if (Qxsys_Today_HasInt(tree, "sentTime")) {
        s_conductance.sent_time = Qxsys_Today_GetInt(tree, "sentTime");
    }
}

// True when the file was read.
static bool prv_deserialize_file(const char* path, void (*reader)(const tQxSmo*)) {
    tQxSmo* tree = nullptr;
    if (Qxsys_Today_ReadCborFile(s_heap, path, &tree) != kqx_ok) {
        ASSERT_Log(QX_TODAY_ASSERT_TYPE, reinterpret_cast<uintptr_t>(&prv_deserialize_file), kQxSource, __LINE__,
                   "prv_deserialize_file", "0");
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to deserialize %s\n", path);
        return false;
    }
    reader(tree);
    Qx_Smo_Delete(tree);
    return true;
}

static bool prv_read_app_file(const tQxMindfulnessApp& app, const char* name, void (*reader)(const tQxSmo*)) {
    char path[QX_TODAY_PATH_SIZE];
    snprintf(path, sizeof(path), "/system/approot/%d/%s%s", app.index, QX_TODAY_PRIVATE_DATA + 1, name);
    return prv_deserialize_file(path, reader);
}

static eQxStatus prv_lookup(tQxMindfulnessApp* app) {
    uint8_t uuid[16];
    Qx_Uuid_FromString(app->uuid, uuid);
    app->installed = true;
    const eQxStatus status = Qxsys_Appmgr_GetAppIndexByUuid(uuid, &app->index);
    if (status != kqx_ok) {
        app->installed = false;
    }
    return status;
}

eQxStatus Qxapp_Mindfulness_ModelInit(tQxSmoAllocator* heap) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "STARTED the MINDFULNESS MODEL");
    tQxMindfulnessLock lock;
    const bool first = !s_initialised;
    if (first) {
        s_initialised = true;
        s_heap = heap;
        memset(s_subscribers, 0, sizeof(s_subscribers));
    }
    const eQxStatus relax_status = prv_lookup(&s_relax);
    if (relax_status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Relax app not installed: %d", relax_status);
    }
    const eQxStatus eda_status = prv_lookup(&s_eda);
    if (eda_status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Eda app not installed: %d", eda_status);
    }
    bool read = false;
    if (s_relax.installed && (Qxsys_Today_MoveReceivedFiles(s_relax.index) == kqx_ok || first)) {
        read |= prv_read_app_file(s_relax, "mindfulness.cbor", prv_read_session);
    }
    if (s_eda.installed && (Qxsys_Today_MoveReceivedFiles(s_eda.index) == kqx_ok || first)) {
        read |= prv_read_app_file(s_eda, "mindfulness.cbor", prv_read_session);
        read |= prv_read_app_file(s_eda, "conductance.cbor", prv_read_conductance);
    }
    if (read) {
        for (tQxVosMsgChannelHandle channel : s_subscribers) {
            if (channel > 0) {
                Qx_Vos_MsgChannelSend(channel, kqx_msg_appfiletransfer, 0, Qx_Vos_GetTimeMs(), nullptr, 0);
            }
        }
    }
    return eda_status;
}

eQxStatus Qxapp_Mindfulness_GetSession(tQxMindfulnessSession* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxMindfulnessLock lock;
    *out = s_session;
    return kqx_ok;
}

eQxStatus Qxapp_Mindfulness_SetSession(const tQxMindfulnessSession* record) {
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    // Under the lock like every other operation, so a getter on another thread
    // never copies a half-written record.
    tQxMindfulnessLock lock;
    if (record->sent_time > s_session.sent_time) {
        s_session = *record;
    }
    return kqx_ok;
}

eQxStatus Qxapp_Mindfulness_GetConductance(tQxMindfulnessConductance* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxMindfulnessLock lock;
    *out = s_conductance;
    return out->sent_time == 0 ? kqx_msg_not_handled : kqx_ok;
}

uint8_t Qxapp_Mindfulness_GetRelaxAppId() {
    tQxMindfulnessLock lock;
    return s_relax.index;
}

uint8_t Qxapp_Mindfulness_GetEdaAppId() {
    tQxMindfulnessLock lock;
    return s_eda.index;
}

static void prv_on_channel_closed(void* ctx) {
    tQxMindfulnessLock lock;
    s_subscribers[reinterpret_cast<uintptr_t>(ctx)] = 0;
}

eQxStatus Qxapp_Mindfulness_Register(tQxVosMsgQueueHandle queue) {
    if (queue < 1) {
        return kqx_invalid_param;
    }
    tQxMindfulnessLock lock;
    for (uintptr_t slot = 0; slot < QX_MINDFULNESS_SUBSCRIBERS; ++slot) {
        if (s_subscribers[slot] > 0) {
            continue;
        }
        tQxVosMsgChannelHandle channel =
            Qx_Vos_MsgChannelOpen(queue, kqx_msg_appfiletransfer, prv_on_channel_closed, reinterpret_cast<void*>(slot));
        if (channel <= 0) {
            return QxStatus(-channel);
        }
        s_subscribers[slot] = channel;
        return kqx_ok;
    }
    return kqx_no_resources;
}

eQxStatus Qxapp_Mindfulness_Unregister(tQxVosMsgQueueHandle queue) {
    if (queue < 1) {
        return kqx_invalid_param;
    }
    tQxMindfulnessLock lock;
    for (uint32_t i = QX_MINDFULNESS_SUBSCRIBERS; i-- > 0;) {
        const tQxVosMsgChannelHandle channel = s_subscribers[i];
        if (channel > 0 && Qx_Vos_MsgChannelGetQueue(channel, kqx_msg_appfiletransfer) == queue) {
            const eQxStatus status = Qx_Vos_MsgChannelClose(channel);
            s_subscribers[i] = 0;
            return status;
        }
    }
    return kqx_error;
}

void Qxapp_Mindfulness_ResetForTest() {
    tQxVosMsgChannelHandle channels[QX_MINDFULNESS_SUBSCRIBERS] = {};
    {
        tQxMindfulnessLock lock;
        memcpy(channels, s_subscribers, sizeof(channels));
    }
    for (tQxVosMsgChannelHandle channel : channels) {
        if (channel > 0) {
            Qx_Vos_MsgChannelClose(channel);
        }
    }
    tQxMindfulnessLock lock;
    s_initialised = false;
    s_heap = nullptr;
    memset(s_subscribers, 0, sizeof(s_subscribers));
    s_relax = {QX_MINDFULNESS_RELAX_UUID, false, QXAPPID_INVALID};
    s_eda = {QX_MINDFULNESS_EDA_UUID, false, QXAPPID_INVALID};
    s_session = {};
    s_conductance = {};
}
