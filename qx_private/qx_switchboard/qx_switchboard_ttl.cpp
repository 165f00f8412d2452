#include "qx_private/qx_switchboard/qx_switchboard_ttl.h"

#include <pb_decode.h>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_service_thread_queue_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_endpoints.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {
tQxVosTimerHandle s_timer;

struct tSweep {
    uint32_t now;
    uint32_t next_expiry;
    uint32_t expired[QX_SWB_MAX_RECORDS];
    uint32_t expired_count;
};

eQxStatus prv_sweep_visit(tQxSwbSectionVisitor* v) {
    tSweep* sweep = static_cast<tSweep*>(v->user_data);
    tQxSwbTtlConfig config;
    if (Qx_Switchboard_Ttl_ParseConfig(v->section_id, &config) != kqx_ok) {
        // One unreadable section does not keep the other records from expiring.
        Qx_DebugLog(kQxDebugLogLevel_Info, "TTL skipping record %u with an unreadable TTL configuration", v->record_id);
        return kqx_ok;
    }
    if (!config.has_expiry) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "TTL ignoring record %u with no posix timestamp", v->record_id);
        return kqx_ok;
    }
    if (sweep->now < config.expiry) {
        if (config.expiry < sweep->next_expiry) {
            sweep->next_expiry = static_cast<uint32_t>(config.expiry);
        }
        return kqx_ok;
    }
    for (uint32_t i = 0; i < sweep->expired_count; ++i) {
        if (sweep->expired[i] == v->record_id) {
            return kqx_ok;
        }
    }
    if (sweep->expired_count < QX_SWB_MAX_RECORDS) {
        sweep->expired[sweep->expired_count++] = v->record_id;
    }
    return kqx_ok;
}

struct tOldest {
    uint32_t record_id;
    uint64_t expiry;
    uint32_t priority;
};

eQxStatus prv_oldest_visit(tQxSwbSectionVisitor* v) {
    tOldest* oldest = static_cast<tOldest*>(v->user_data);
    tQxSwbTtlConfig config;
    eQxStatus rc = Qx_Switchboard_Ttl_ParseConfig(v->section_id, &config);
    if (rc != kqx_ok) {
        return rc;
    }
    if (!config.has_expiry) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "TTL ignoring record %u with no posix timestamp", v->record_id);
        return kqx_ok;
    }
    if (config.expiry < oldest->expiry || (config.expiry == oldest->expiry && config.priority < oldest->priority)) {
        oldest->record_id = v->record_id;
        oldest->expiry = config.expiry;
        oldest->priority = config.priority;
    }
    return kqx_ok;
}

struct tCheck {
    bool found;
    tQxSwbTtlConfig config;
};

bool prv_check_configuration(pb_istream_t* stream, const pb_field_iter_t* field, void** arg) {
    tCheck* check = static_cast<tCheck*>(*arg);
    bool ok = Qx_Switchboard_Util_WalkFields(stream, [&](uint32_t tag, pb_wire_type_t wire_type) {
        if (tag != kqx_swb_section_ttl_config || wire_type != PB_WT_STRING) {
            return 0;
        }
        check->config = tQxSwbTtlConfig_init_default;
        bool decoded = Qx_Switchboard_Util_InSubstream(stream, [&](pb_istream_t* body) {
            if (!pb_decode(body, tQxSwbTtlConfig_fields, &check->config)) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to parse TTL configuration: [%s]",
                            Qx_Switchboard_Util_ErrText(body));
                return false;
            }
            return true;
        });
        check->found = check->found || decoded;
        return decoded ? 1 : -1;
    });
    if (!ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to parse configuration: [%s]", Qx_Switchboard_Util_ErrText(stream));
    }
    return ok;
}

uint64_t prv_now_ms() {
    uint64_t now = 0;
    Qx_Vos_GetTimeMs64(&now);
    return now;
}

eQxStatus prv_delete(uint32_t record_id, const char* failure_text) {
    eQxStatus rc = Qx_Switchboard_RecordStore_DeleteRecord(record_id, kqx_swb_client_ttl);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Info, failure_text, record_id);
    }
    return rc;
}

// Deletes expired records; the nearest expiry still ahead, or QX_SWB_TTL_NO_EXPIRY.
eQxStatus prv_sweep(uint32_t* out_next) {
    tQxSwbStoreLock lock;
    tSweep sweep = {};
    sweep.now = Qx_Vos_GetRtcSeconds(nullptr);
    sweep.next_expiry = QX_SWB_TTL_NO_EXPIRY;
    tQxSwbSectionVisitor visitor = {prv_sweep_visit, 0, 0, 0, kqx_swb_section_ttl_config, &sweep};
    eQxStatus rc = Qx_Switchboard_Util_ForEachSection(&visitor);
    // Deleting changes the cache, so records are deleted after the visit.
    for (uint32_t i = 0; i < sweep.expired_count; ++i) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Removing expired record %u", sweep.expired[i]);
        eQxStatus drc = prv_delete(sweep.expired[i], "TTL cannot remove expired record %u");
        if (drc != kqx_ok && rc == kqx_ok) {
            rc = drc;
        }
    }
    *out_next = sweep.next_expiry;
    return rc;
}
}  // namespace

eQxStatus Qx_Switchboard_Ttl_Init() {
    eQxStatus rc = Qx_Vos_TimerCreate(&s_timer, Qxsys_ServiceThread_GetQueue(0), QX_SWB_TTL_TIMER_SUBTYPE);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't create timer for ttl");
    }
    return rc;
}

tQxVosTimerHandle Qx_Switchboard_Ttl_GetTimer() { return s_timer; }

void Qx_Switchboard_Ttl_ResetForTest() {
    if (s_timer != 0) {
        Qx_Vos_TimerDelete(s_timer);
        s_timer = 0;
    }
}

eQxStatus Qx_Switchboard_Ttl_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, const void* payload) {
    if (type != kqx_msg_timer || subtype != QX_SWB_TTL_TIMER_SUBTYPE) {
        return kqx_ok;
    }
    eQxStatus rc = Qx_Switchboard_Ttl_ExpireRecords();
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't delete expired records");
    }
    return rc;
}

eQxStatus Qx_Switchboard_Ttl_ExpireRecords() {
    uint32_t next = QX_SWB_TTL_NO_EXPIRY;
    eQxStatus rc = prv_sweep(&next);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't evict expired records");
        return rc;
    }
    if (next == QX_SWB_TTL_NO_EXPIRY || s_timer == 0) {
        return kqx_ok;
    }
    uint64_t due = static_cast<uint64_t>(next) * 1000u;
    uint64_t now = prv_now_ms();
    uint64_t delay = due > now ? due - now : 1;
    if (delay > QX_SWB_TTL_MAX_DELAY_MS) {
        delay = QX_SWB_TTL_MAX_DELAY_MS;
    }
    rc = Qx_Vos_TimerEnableRelNow(s_timer, static_cast<uint32_t>(delay));
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Can't rescheduler the ttl timer for the next record");
    }
    return rc;
}

eQxStatus Qx_Switchboard_Ttl_GetNextExpiry(uint32_t* out_seconds) {
    if (out_seconds == nullptr) {
        return kqx_invalid_param;
    }
    return prv_sweep(out_seconds);
}

eQxStatus Qx_Switchboard_Ttl_EvictOldest() {
    tQxSwbStoreLock lock;
    tOldest oldest = {0, UINT64_MAX, 0xFFFFFFFFu};
    tQxSwbSectionVisitor visitor = {prv_oldest_visit, 0, 0, 0, kqx_swb_section_ttl_config, &oldest};
    eQxStatus rc = Qx_Switchboard_Util_ForEachSection(&visitor);
    if (rc != kqx_ok) {
        return rc;
    }
    if (oldest.record_id == 0) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Removing oldest record %u", oldest.record_id);
    Qxsys_NotifDismiss_SendToPhone(oldest.record_id);
    return prv_delete(oldest.record_id, "TTL cannot remove oldest record %u");
}

eQxStatus Qx_Switchboard_Ttl_CheckRecord(pb_istream_t* stream, bool* out_expired) {
    if (stream == nullptr || out_expired == nullptr) {
        return kqx_invalid_param;
    }
    *out_expired = false;
    tCheck check = {};
    tQxSwbRecord record = tQxSwbRecord_init_zero;
    record.configurations.funcs.decode = prv_check_configuration;
    record.configurations.arg = &check;
    if (!pb_decode(stream, tQxSwbRecord_fields, &record)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to parse record: [%s]", Qx_Switchboard_Util_ErrText(stream));
        return kqx_error;
    }
    if (!check.found) {
        return kqx_ok;
    }
    if (!check.config.has_expiry) {
        return check.config.kind == QX_SWB_TTL_KIND_EXPIRES ? kqx_object_unavailable : kqx_ok;
    }
    *out_expired = Qx_Vos_GetRtcSeconds(nullptr) >= check.config.expiry;
    return kqx_ok;
}

eQxStatus Qx_Switchboard_Ttl_ParseConfig(uint32_t section_id, tQxSwbTtlConfig* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    *out = tQxSwbTtlConfig_init_default;
    return Qx_Switchboard_DecodeSection(section_id, kqx_swb_client_ttl, tQxSwbTtlConfig_fields, out,
                                        "TTL cannot get section_id 0x%x, status = %d",
                                        "Failed to parse TTL configuration: [%s]");
}
