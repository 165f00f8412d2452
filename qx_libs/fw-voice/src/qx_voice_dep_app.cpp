/*
 * Passes the voice layer's requests on to the queue, clock, application-info and phone-link
 * services, with small conversions on the way. The two post functions share one sender and differ
 * in message type and payload size. A deep link goes from an index to a fixed text, then to the
 * phone link, and comes back as a small result number. The service-event functions pack their
 * arguments into a zeroed buffer that is logged under a subtype. No state is kept between calls.
 */
#include "qx_libs/fw-voice/src/qx_voice_dep_app.h"

#include <cstdint>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_phone_link_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_util/qxutil_levellog.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_libs/fw-voice/src/qx_voice_dep_app.cpp";
static constexpr uint32_t kExerciseAppId = 0x13F2;

// The queue handle travels inside the void pointer as a number, so it is cast back here and never
// dereferenced. A null queue becomes handle 0 and is refused before anything is sent.
static bool prv_post(uint16_t type, uint32_t event, const void* payload, uint32_t size, void* queue) {
    auto handle = static_cast<tQxVosMsgQueueHandle>(reinterpret_cast<intptr_t>(queue));
    if (static_cast<intptr_t>(handle) < 1) {
        return false;
    }
    // The event is narrowed to 16 bits, so only values up to 65535 arrive unchanged. A non-null
    // payload must hold the full fixed size, because that size is announced whatever the event.
    return Qx_Vos_MsgQueueSend(handle, type, static_cast<uint16_t>(event), 0, payload, payload != nullptr ? size : 0) ==
           kqx_ok;
}

bool Qx_Voice_Dep_PostVaEvent(uint32_t event, const void* payload, void* queue) {
    return prv_post(kqx_msg_voice_assistant, event, payload, QX_VOICE_DEP_VA_PAYLOAD, queue);
}

bool Qx_Voice_Dep_PostHvEvent(uint32_t event, const void* payload, void* queue) {
    return prv_post(kqx_msg_hv_service, event, payload, QX_VOICE_DEP_HV_PAYLOAD, queue);
}

bool Qx_Voice_Dep_GetAppUuid(uint32_t kind, uint8_t* uuid) {
    if (uuid == nullptr) {
        Qx_Voice_Dep_AssertShim(kQxSource, 23, 0);
    }
    if (kind != 0) {
        return false;
    }
    return Qxutil_AppInfo_AppIdToUuid(kExerciseAppId, uuid) == kqx_ok;
}

void Qx_Voice_Dep_UuidToString(const uint8_t* uuid, char* text) {
    if (uuid == nullptr) {
        Qx_Voice_Dep_AssertShim(kQxSource, 42, 0);
    }
    if (text == nullptr) {
        Qx_Voice_Dep_AssertShim(kQxSource, 43, 0);
    }
    Qx_Uuid_ToString(uuid, text);
}

uint16_t Qx_Voice_Dep_RecurrenceToDayFlags(uint32_t weekdays) {
    if (weekdays == 0) {
        return 0;
    }
    // Weekdays 0x3E gives 0xBE. The early return for 0 is needed, as the repeat bit would
    // otherwise turn it into 0x80.
    return static_cast<uint16_t>((weekdays & 0xFFu) | 0x80u);
}

uint32_t Qx_Voice_Dep_GetRtcSeconds(uint16_t* ms) { return Qx_Vos_GetRtcSeconds(ms); }
eQxStatus Qx_Voice_Dep_GetTimeMs64(uint64_t* out) { return Qx_Vos_GetTimeMs64(out); }
int32_t Qx_Voice_Dep_GetUtcOffsetSec() { return Qx_Vos_GetUtcOffsetSec(); }
uint32_t Qx_Voice_Dep_GetTimeUs() { return Qx_Vos_GetTimeUs(); }
uint32_t Qx_Voice_Dep_GetTimeMs() { return Qx_Vos_GetTimeMs(); }
uint32_t Qx_Voice_Dep_GetTimeSec() { return Qx_Vos_GetTimeSec(); }

static constexpr const char* kDeepLinks[QX_VOICE_DEP_DEEP_LINKS] = {
    "//voice/assistant/setup",
    "halvonassistant://",
    "//gallery?path=/APP/000013fe-0000-4000-8000-0000005c0a93/permissions?directLink=true",
};

const char* Qx_Voice_Dep_DeepLinkText(uint32_t index) {
    return index < QX_VOICE_DEP_DEEP_LINKS ? kDeepLinks[index] : nullptr;
}

uint32_t Qx_Voice_Dep_DeepLinkResult(int32_t result) {
    switch (result) {
        case 0: return 0;
        case -10003: return 1;
        case -10000: return 2;
        default: return 3;
    }
}

uint32_t Qx_Voice_Dep_SendDeepLink(uint32_t index) {
    if (index >= QX_VOICE_DEP_DEEP_LINKS) {
        return 1;
    }
    return Qx_Voice_Dep_DeepLinkResult(Qx_PhoneLink_SendDeepLink(kDeepLinks[index]));
}

int32_t Qx_Voice_Dep_MapError(uint32_t index) {
    // The position is the error index: 7 gives -10002 and 17 gives -10018. Raising the count
    // without adding a code would leave a trailing 0 instead of -1.
    static constexpr int32_t kCodes[QX_VOICE_DEP_ERROR_COUNT] = {
        0, -10003, -10000, -1, -1, -1, -1, -10002, -1, -1, -1, -1, -1, -1, -10012, -1, -10004, -10018};
    return index < QX_VOICE_DEP_ERROR_COUNT ? kCodes[index] : -1;
}

// ---- JavaScript service events ----

void Qx_SvcEvent_Record(uint32_t subtype, const uint8_t* data) {
    (void)Qxsys_EventLog_Record(nullptr, QX_SVC_EVENT_ID, subtype, data, QX_SVC_EVENT_DATA);
}

namespace {
// The 14 data bytes, filled field by field in order.
struct tSvcData {
    uint8_t bytes[QX_SVC_EVENT_DATA] = {};
    uint32_t at = 0;
    // Copies the value at its own width, without padding and in the machine's byte order, so the
    // argument's type sets the layout. The widths in one chain may add up to 14 at most.
    template <typename T>
    tSvcData& Put(T value) {
        std::memcpy(bytes + at, &value, sizeof(value));
        at += sizeof(value);
        return *this;
    }
};
}  // namespace

void Qx_SvcEvent_QueueCreated(int32_t process_id, uint8_t queue_created) {
    // The temporary lives until the end of the full expression, so its bytes stay valid during the
    // record call. Here 4 + 1 bytes are filled and the other 9 stay zero.
    Qx_SvcEvent_Record(0, tSvcData{}.Put(process_id).Put(queue_created).bytes);
}
void Qx_SvcEvent_InitDone(int32_t process_id, int32_t status) {
    Qx_SvcEvent_Record(1, tSvcData{}.Put(process_id).Put(status).bytes);
}
void Qx_SvcEvent_LauncherAck(int32_t process_id) { Qx_SvcEvent_Record(2, tSvcData{}.Put(process_id).bytes); }
void Qx_SvcEvent_LoopEnded(int32_t process_id, int32_t status) {
    Qx_SvcEvent_Record(3, tSvcData{}.Put(process_id).Put(status).bytes);
}
void Qx_SvcEvent_ProcessStarted(uint32_t app_id, uint16_t process_id, uint32_t status) {
    // The process id is 16 bits wide here but 32 in subtypes 0 to 3, so the status starts at
    // offset 6 rather than 4.
    Qx_SvcEvent_Record(4, tSvcData{}.Put(app_id).Put(process_id).Put(status).bytes);
}
void Qx_SvcEvent_ProcessStopped(uint32_t app_id, uint16_t process_id, uint32_t stop_status, uint32_t kill_status) {
    // 4 + 2 + 4 + 4 bytes fill the buffer exactly, which leaves no room for another field.
    Qx_SvcEvent_Record(5, tSvcData{}.Put(app_id).Put(process_id).Put(stop_status).Put(kill_status).bytes);
}
void Qx_SvcEvent_PingStop(uint32_t app_id, uint32_t result) {
    Qx_SvcEvent_Record(6, tSvcData{}.Put(app_id).Put(result).bytes);
}
void Qx_SvcEvent_Restarted(uint32_t app_id, uint32_t status) {
    Qx_SvcEvent_Record(7, tSvcData{}.Put(app_id).Put(status).bytes);
}
