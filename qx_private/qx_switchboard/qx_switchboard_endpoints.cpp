#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"

#include <cstring>

#include <pb_decode.h>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

static constexpr char kQxSource[] = "qx_private/qx_switchboard/qx_switchboard_endpoints";
static constexpr uint32_t kQxAssertType = 84;
static constexpr int32_t kDecodeFailed = -1;
static constexpr int32_t kSendFailed = -2;

namespace {
// One reply buffer for replies typed on the watch; callers on two threads take turns.
tQxVosLazyMutex s_reply_lock = {{}, {}, "SwbReply"};
uint8_t s_reply_buffer[QX_SWB_REPLY_BUFFER];

struct tResponseCtx {
    uint8_t* buffer;
    uint32_t capacity;
    tQxSwbSendFn send;
    void* user_data;
    bool failed;
};

bool prv_response_data(pb_istream_t* stream, const pb_field_iter_t* field, void** arg) {
    tResponseCtx* ctx = static_cast<tResponseCtx*>(*arg);
    while (stream->bytes_left > 0) {
        uint32_t piece = stream->bytes_left < ctx->capacity ? static_cast<uint32_t>(stream->bytes_left) : ctx->capacity;
        if (stream->bytes_left > ctx->capacity) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Truncating %u string bytes",
                        static_cast<unsigned>(stream->bytes_left - ctx->capacity));
        }
        if (!pb_read(stream, ctx->buffer, piece)) {
            return false;
        }
        if (ctx->send(ctx->user_data, ctx->buffer, piece, ctx->capacity) < 0) {
            ctx->failed = true;
            ASSERT_Log(kQxAssertType, reinterpret_cast<uintptr_t>(&prv_response_data), kQxSource, __LINE__,
                       "prv_decode_response_msg_data", "false");
        }
    }
    return true;
}

struct tFailureEventsCtx {
    uint32_t record_id;
    const bool* send_failed;
};

bool prv_failure_event(pb_istream_t* stream, const pb_field_iter_t* field, void** arg) {
    tFailureEventsCtx* ctx = static_cast<tFailureEventsCtx*>(*arg);
    tQxSwbEvent event;
    if (!Qx_Switchboard_Util_DecodeEvent(stream, &event)) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Error in pb_decode: %s", Qx_Switchboard_Util_ErrText(stream));
        return false;
    }
    if (!*ctx->send_failed) {
        return true;
    }
    if (Qx_Switchboard_Router_SendEvent(ctx->record_id, event.id, event.context) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to dispatch message send failure event for record %u",
                    ctx->record_id);
        PB_RETURN_ERROR(stream, "DispatchEventSet error");
    }
    return true;
}

int32_t prv_send_to_mobile(void* user_data, uint8_t* buffer, uint32_t length, uint32_t capacity) {
    return Qx_Swb_SendToMobile(buffer, length) == kqx_ok ? 0 : -1;
}

struct tTypedReply {
    const char* text;
    uint32_t length;
};

// Each piece of stored bytes gets the typed text appended.
int32_t prv_send_typed(void* user_data, uint8_t* buffer, uint32_t length, uint32_t capacity) {
    const tTypedReply* reply = static_cast<const tTypedReply*>(user_data);
    QX_CHECK_AT(reply != nullptr && reply->text != nullptr && buffer != nullptr, kQxSource, __LINE__);
    if (capacity < length + reply->length) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Response string \"%s\" too long. RME length=%u", reply->text, length);
        return -1;
    }
    memcpy(buffer + length, reply->text, reply->length);
    return Qx_Swb_SendToMobile(buffer, length + reply->length) == kqx_ok ? 0 : -1;
}

eQxStatus prv_launch_unavailable(const uint8_t* uuid, uint32_t uuid_length, const char* name) {
    return kqx_not_implemented;
}

struct tLastEventCtx {
    tQxSwbEvent last;
};

bool prv_keep_last_event(pb_istream_t* stream, const pb_field_iter_t* field, void** arg) {
    tLastEventCtx* ctx = static_cast<tLastEventCtx*>(*arg);
    return Qx_Switchboard_Util_DecodeEvent(stream, &ctx->last);
}

void prv_release_router_ref(const tQxSwbEndpointMsg* msg, uint32_t holder) {
    if (msg->record_id != 0) {
        Qx_Switchboard_RecordStore_ReleaseReference(msg->record_id, holder);
    }
}

// The shared steps of endpoints that read the section named by the context.
eQxStatus prv_open_typed(const tQxSwbEndpointMsg* msg, uint32_t want_type, const char* wrong_type_text, uint32_t holder,
                         tQxSwbOpenSection* out) {
    uint32_t type = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionType(msg->context, &type);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed retrieving type for section %lu:%lu, err=%d",
                    static_cast<unsigned long>(msg->record_id), static_cast<unsigned long>(msg->context), rc);
        return rc;
    }
    if (type != want_type) {
        Qx_DebugLog(kQxDebugLogLevel_Error, wrong_type_text, static_cast<unsigned long>(msg->record_id),
                    static_cast<unsigned long>(msg->context), static_cast<unsigned long>(type));
        return kqx_object_unavailable;
    }
    return Qx_Switchboard_OpenSection(msg->context, holder, out);
}

constexpr uint32_t kMaxCollect = QX_SWB_MAX_RECORDS;

// Record ids with a section of the type, at most 30; restarts when the cache changes.
eQxStatus prv_collect_records(uint32_t type, uint32_t* ids, uint32_t* count) {
    for (uint32_t round = 0; round <= QX_SWB_VISIT_RETRIES; ++round) {
        tQxSwbRecordIter iter = {};
        *count = 0;
        eQxStatus rc = Qx_Switchboard_DataAccess_RecordIterInit(&iter, type);
        if (rc != kqx_ok) {
            return rc;
        }
        for (;;) {
            uint32_t id = 0;
            rc = Qx_Switchboard_DataAccess_RecordIterNext(&iter, &id);
            if (rc != kqx_ok) {
                break;
            }
            if (*count < kMaxCollect) {
                ids[(*count)++] = id;
            }
        }
        Qx_Switchboard_DataAccess_RecordIterDeinit(&iter);
        if (rc == kqx_msg_handled) {
            return kqx_ok;
        }
        if (rc != kqx_swb_cache_changed) {
            return rc;
        }
    }
    return kqx_swb_cache_changed;
}

struct tDismissScan {
    bool marked;
};

bool prv_watch_dismiss(pb_istream_t* stream, const pb_field_iter_t* field, void** arg) {
    tDismissScan* scan = static_cast<tDismissScan*>(*arg);
    tQxSwbEvent event;
    if (!Qx_Switchboard_Util_DecodeEvent(stream, &event)) {
        return false;
    }
    if (event.id == SWBID_EVENT_PHONE_DISMISS) {
        scan->marked = true;
    }
    return true;
}

// Whether a record's notification-centre sections carry a phone dismiss event.
eQxStatus prv_record_has_phone_dismiss(uint32_t record_id, bool* marked) {
    *marked = false;
    for (uint32_t round = 0; round <= QX_SWB_VISIT_RETRIES; ++round) {
        tQxSwbSectionIter iter = {};
        eQxStatus rc = Qx_Switchboard_DataAccess_SectionIterInit(&iter, record_id, 0, kqx_swb_section_notif_center);
        if (rc != kqx_ok) {
            return rc;
        }
        for (;;) {
            uint32_t section_id = 0;
            rc = Qx_Switchboard_DataAccess_SectionIterNext(&iter, &section_id, nullptr);
            if (rc != kqx_ok) {
                break;
            }
            tQxSwbOpenSection open;
            eQxStatus orc = Qx_Switchboard_OpenSection(section_id, kqx_swb_client_endpoint_notif_dismiss_all, &open);
            if (orc != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get NotificationCenterExpression %u, err=%d", section_id,
                            orc);
                continue;
            }
            pb_istream_t stream;
            Qx_Switchboard_Util_FileInputStream(open.file, open.length, &stream);
            tDismissScan scan = {false};
            tQxSwbNotifCenter center = tQxSwbNotifCenter_init_zero;
            center.dismiss_events.funcs.decode = prv_watch_dismiss;
            center.dismiss_events.arg = &scan;
            if (!pb_decode(&stream, tQxSwbNotifCenter_fields, &center)) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to decode NotificationCenterExpression [%s]",
                            Qx_Switchboard_Util_ErrText(&stream));
            } else if (scan.marked) {
                *marked = true;
            }
            Qx_Switchboard_CloseSection(&open);
        }
        Qx_Switchboard_DataAccess_SectionIterDeinit(&iter);
        if (rc == kqx_msg_handled) {
            return kqx_ok;
        }
        if (rc != kqx_swb_cache_changed) {
            return rc;
        }
    }
    return kqx_swb_cache_changed;
}

eQxStatus prv_register(uint32_t event_id) {
    return Qx_Switchboard_Router_Register(event_id, Qxsys_ServiceThread_GetQueue(0), 0);
}
}  // namespace

eQxStatus Qx_Switchboard_OpenSection(uint32_t section_id, uint32_t holder, tQxSwbOpenSection* out,
                                     const char* failure_format) {
    memset(out, 0, sizeof(*out));
    out->holder = holder;
    eQxStatus rc =
        Qx_Switchboard_DataAccess_GetSectionById(section_id, &out->record_id, &out->file, &out->length, holder);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, failure_format, section_id, rc);
        out->file = nullptr;
    }
    return rc;
}

void Qx_Switchboard_CloseSection(tQxSwbOpenSection* section) {
    if (section->file != nullptr) {
        fclose(section->file);
        section->file = nullptr;
        Qx_Switchboard_RecordStore_ReleaseReference(section->record_id, section->holder);
    }
}

eQxStatus Qx_Switchboard_DecodeSection(uint32_t section_id, uint32_t holder, const pb_msgdesc_t* fields, void* dest,
                                       const char* open_failure, const char* decode_failure, uint32_t* out_record_id) {
    tQxSwbOpenSection open;
    eQxStatus rc = Qx_Switchboard_OpenSection(section_id, holder, &open, open_failure);
    if (rc != kqx_ok) {
        return rc;
    }
    if (out_record_id != nullptr) {
        *out_record_id = open.record_id;
    }
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(open.file, open.length, &stream);
    if (!pb_decode(&stream, fields, dest)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, decode_failure, Qx_Switchboard_Util_ErrText(&stream));
        rc = kqx_error;
    }
    Qx_Switchboard_CloseSection(&open);
    return rc;
}

int32_t Qx_Switchboard_DecodeResponseMessage(FILE* file, uint32_t length, uint32_t record_id, uint8_t* buffer,
                                             uint32_t capacity, tQxSwbSendFn send, void* user_data) {
    if (file == nullptr || buffer == nullptr || send == nullptr || capacity == 0) {
        return kDecodeFailed;
    }
    tResponseCtx data_ctx = {buffer, capacity, send, user_data, false};
    tFailureEventsCtx events_ctx = {record_id, &data_ctx.failed};
    tQxSwbResponseMessage message = tQxSwbResponseMessage_init_zero;
    message.data.funcs.decode = prv_response_data;
    message.data.arg = &data_ctx;
    message.failure_events.funcs.decode = prv_failure_event;
    message.failure_events.arg = &events_ctx;
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    if (!pb_decode(&stream, tQxSwbResponseMessage_fields, &message)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error parsing incoming switchboard record [%s]",
                    Qx_Switchboard_Util_ErrText(&stream));
        return kDecodeFailed;
    }
    return data_ctx.failed ? kSendFailed : 0;
}

int32_t Qx_Switchboard_DecodeAppLaunch(FILE* file, uint32_t length, uint32_t record_id, tQxSwbLaunchFn launch) {
    if (file == nullptr || launch == nullptr) {
        return kDecodeFailed;
    }
    tLastEventCtx last = {tQxSwbEvent_init_zero};
    tQxSwbAppLaunch message = tQxSwbAppLaunch_init_zero;
    message.failure_events.funcs.decode = prv_keep_last_event;
    message.failure_events.arg = &last;
    pb_istream_t stream;
    Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    if (!pb_decode(&stream, tQxSwbAppLaunch_fields, &message)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error parsing incoming switchboard record [%s]",
                    Qx_Switchboard_Util_ErrText(&stream));
        return kDecodeFailed;
    }
    if (launch(message.target.uuid.bytes, message.target.uuid.size, message.target.name) == kqx_ok) {
        return 0;
    }
    if (Qx_Switchboard_Router_SendEvent(record_id, last.last.id, last.last.context) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to dispatch message send failure event for record %u", record_id);
    }
    return kSendFailed;
}

eQxStatus Qx_Switchboard_Endpoint_SendResponseMessage(uint32_t section_id, const char* text, uint32_t length) {
    tQxSwbOpenSection open;
    eQxStatus rc = Qx_Switchboard_OpenSection(section_id, kqx_swb_client_endpoint_generated_response, &open,
                                              "Error getting data by section ID=%u, err=%d");
    if (rc != kqx_ok) {
        return rc;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Sending to record_id: %u, (%d chars) %s", open.record_id,
                static_cast<int>(length), text != nullptr ? text : "");
    tTypedReply reply = {text, length};
    int32_t result = 0;
    {
        tQxVosLock guard(&s_reply_lock);
        result = Qx_Switchboard_DecodeResponseMessage(open.file, open.length, open.record_id, s_reply_buffer,
                                                      QX_SWB_REPLY_BUFFER, prv_send_typed, &reply);
    }
    Qx_Switchboard_CloseSection(&open);
    return result != 0 ? kqx_error : kqx_ok;
}

eQxStatus Qx_Switchboard_EndpointResponse_Init() { return prv_register(SWBID_EVENT_RESPONSE_MESSAGE); }
eQxStatus Qx_Switchboard_EndpointGeneratedResponse_Init() { return prv_register(SWBID_EVENT_GENERATED_RESPONSE); }
eQxStatus Qx_Switchboard_EndpointRecordDelete_Init() {
    eQxStatus rc = prv_register(SWBID_EVENT_RECORD_DELETE);
    return rc != kqx_ok ? rc : prv_register(SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE);
}
eQxStatus Qx_Notifications_EndpointDismissAll_Init() { return prv_register(SWBID_EVENT_DISMISS_ALL); }
eQxStatus Qx_Switchboard_EndpointAppLaunch_Init() { return prv_register(SWBID_EVENT_APP_LAUNCH); }

eQxStatus Qx_Switchboard_EndpointResponse_Handle(const tQxSwbEndpointMsg* msg) {
    QX_CHECK_AT(msg != nullptr, kQxSource, __LINE__);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Handling endpoint response message from switchboard router");
    tQxSwbOpenSection open;
    eQxStatus rc = prv_open_typed(msg, kqx_swb_section_response_message,
                                  "Section %lu:%lu not a Response Message Expression (type=%lu)",
                                  kqx_swb_client_endpoint_response, &open);
    if (rc == kqx_ok) {
        uint8_t buffer[QX_SWB_RESPONSE_BUFFER];
        if (Qx_Switchboard_DecodeResponseMessage(open.file, open.length, open.record_id, buffer, sizeof(buffer),
                                                 prv_send_to_mobile, nullptr) != 0) {
            rc = kqx_error;
        }
        Qx_Switchboard_CloseSection(&open);
    }
    prv_release_router_ref(msg, kqx_swb_client_endpoint_response);
    return rc;
}

eQxStatus Qx_Switchboard_EndpointGeneratedResponse_Handle(const tQxSwbEndpointMsg* msg) {
    QX_CHECK_AT(msg != nullptr, kQxSource, __LINE__);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Handling device generated endpoint response message from switchboard router");
    uint32_t type = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionType(msg->context, &type);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed retrieving type for section %lu:%lu, err=%d",
                    static_cast<unsigned long>(msg->record_id), static_cast<unsigned long>(msg->context), rc);
    } else if (type != kqx_swb_section_response_message) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Section %lu:%lu not a Response Message Expression (type=%lu)",
                    static_cast<unsigned long>(msg->record_id), static_cast<unsigned long>(msg->context),
                    static_cast<unsigned long>(type));
        rc = kqx_object_unavailable;
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Switchboard GENERATED_RESPONSE: section_id: %u", msg->context);
    }
    prv_release_router_ref(msg, kqx_swb_client_endpoint_generated_response);
    return rc;
}

eQxStatus Qx_Switchboard_EndpointRecordDelete_HandleRecordDelete(const tQxSwbEndpointMsg* msg) {
    QX_CHECK_AT(msg != nullptr, kQxSource, __LINE__);
    Qx_DebugLog(kQxDebugLogLevel_Info, "Handling RecordDelete endpoint RECORD_DELETE[%u] event", msg->context);
    prv_release_router_ref(msg, kqx_swb_client_endpoint_record_delete);
    return Qx_Switchboard_RecordStore_DeleteRecord(msg->context, kqx_swb_client_endpoint_record_delete);
}

eQxStatus Qx_Switchboard_EndpointRecordDelete_HandleDeleteBySectionType(const tQxSwbEndpointMsg* msg) {
    QX_CHECK_AT(msg != nullptr, kQxSource, __LINE__);
    Qx_DebugLog(kQxDebugLogLevel_Info, "Handling RecordDelete endpoint RECORD_DELETE_BY_SECTION_TYPE[%u] event",
                msg->context);
    prv_release_router_ref(msg, kqx_swb_client_endpoint_record_delete);
    if (msg->context == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid request to delete by section type");
        return kqx_invalid_param;
    }
    uint32_t ids[kMaxCollect];
    uint32_t count = 0;
    eQxStatus rc = prv_collect_records(msg->context, ids, &count);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to enumerate records by section type, err=%d", rc);
        return rc;
    }
    if (count == 0) {
        return kqx_ok;
    }
    rc = Qx_Switchboard_RecordStore_DeleteRecords(ids, count, kqx_swb_client_endpoint_record_delete);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed deleting %u records, err=%d", count, rc);
    }
    return rc;
}

eQxStatus Qx_Notifications_EndpointDismissAll_Handle(const tQxSwbEndpointMsg* msg) {
    QX_CHECK_AT(msg != nullptr, kQxSource, __LINE__);
    Qx_DebugLog(kQxDebugLogLevel_Info, "Notifications Dismiss All endpoint received Dismiss All event");
    prv_release_router_ref(msg, kqx_swb_client_endpoint_notif_dismiss_all);
    uint32_t ids[kMaxCollect];
    uint32_t count = 0;
    bool marked[kMaxCollect] = {};
    eQxStatus rc = kqx_ok;
    for (uint32_t round = 0; round <= QX_SWB_VISIT_RETRIES; ++round) {
        rc = prv_collect_records(kqx_swb_section_notif_center, ids, &count);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to enumerate notification center records, err=%d", rc);
            return rc;
        }
        bool changed = false;
        for (uint32_t i = 0; i < count; ++i) {
            eQxStatus src = prv_record_has_phone_dismiss(ids[i], &marked[i]);
            if (src == kqx_swb_cache_changed) {
                changed = true;
                break;
            }
            if (src != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Failed enumerating dismiss actions for record %u, err=%d", ids[i],
                            src);
                marked[i] = false;
            }
        }
        if (!changed) {
            break;
        }
    }
    uint32_t uids[kMaxCollect];
    uint32_t uid_count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!marked[i]) {
            continue;
        }
        int32_t uid = Qxsys_NotifDismiss_GetPhoneUid(ids[i]);
        if (uid != -1) {
            uids[uid_count++] = static_cast<uint32_t>(uid);
            Qxsys_NotifDismiss_SendToPhone(ids[i]);
        }
    }
    if (Qx_Swb_DeleteAllOnMobile(ids, count) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to delete all messages on mobile - oh well");
    }
    if (uid_count > 0) {
        Qxsys_NotifDismiss_SendBatch(uid_count, uids, 1);
    }
    rc = Qx_Switchboard_Router_SendEvent(0, SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE, kqx_swb_section_notif_center);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "Failed to dispatch SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE event, err=%d", rc);
    }
    return rc;
}

eQxStatus Qx_Switchboard_EndpointAppLaunch_Handle(const tQxSwbEndpointMsg* msg) {
    QX_CHECK_AT(msg != nullptr, kQxSource, __LINE__);
    tQxSwbOpenSection open;
    eQxStatus rc =
        prv_open_typed(msg, kqx_swb_section_app_launch, "Section %lu:%lu not an App Launch Expression (type=%lu)",
                       kqx_swb_client_endpoint_app_launch, &open);
    if (rc == kqx_ok) {
        if (Qx_Switchboard_DecodeAppLaunch(open.file, open.length, open.record_id, prv_launch_unavailable) != 0) {
            rc = kqx_error;
        }
        Qx_Switchboard_CloseSection(&open);
    }
    prv_release_router_ref(msg, kqx_swb_client_endpoint_app_launch);
    return rc;
}
