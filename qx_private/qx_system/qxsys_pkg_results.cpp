#include "qx_private/qx_system/qxsys_pkg_results.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

namespace {

static constexpr char kQxSource[] = "qxsys_pkg_results.cpp";

enum ePrvList { kPrvInstalling, kPrvFailed };

tQxHandle s_store = 0;
tQxInstallResults s_record;
// Scratch for the two "has" questions.
tQxInstallResult s_scratch[QXSYS_PKG_RESULTS_PER_LIST];

// "PkgMgr" for one operation.
using tPrvLock = tQxVosCallsLock<Qxsys_PkgMgr_Lock, Qxsys_PkgMgr_Unlock>;

tQxInstallResult* prv_list(ePrvList which) { return which == kPrvInstalling ? s_record.installing : s_record.failed; }

eQxStatus prv_load() {
    if (s_store == 0) {
        return kqx_error;
    }
    tQxInstallResults fresh;
    uint16_t length = 0;
    const eQxStatus status = Qx_Kv_Read(s_store, QXSYS_PKG_RESULTS_KEY, sizeof(fresh), &length, &fresh);
    if (status != kqx_ok) {
        return status;
    }
    if (length != sizeof(fresh)) {
        return kqx_kv_invalid_length;
    }
    s_record = fresh;
    return kqx_ok;
}

eQxStatus prv_store() { return Qx_Kv_Write(s_store, QXSYS_PKG_RESULTS_KEY, sizeof(s_record), &s_record); }

bool prv_same(const tQxInstallResult* a, const tQxInstallResult* b) {
    return Qx_Uuid_IsEqual(a->uuid, b->uuid) && a->build_id == b->build_id && a->kind == b->kind;
}

bool prv_used(const tQxInstallResult* entry) { return Qx_Uuid_IsSet(entry->uuid); }

bool prv_valid_entry(const tQxInstallResult* entry) { return entry != nullptr && Qx_Uuid_IsSet(entry->uuid); }

tQxInstallResult* prv_find(ePrvList which, const tQxInstallResult* entry) {
    tQxInstallResult* list = prv_list(which);
    for (uint32_t i = 0; i < QXSYS_PKG_RESULTS_PER_LIST; ++i) {
        if (prv_used(&list[i]) && prv_same(&list[i], entry)) {
            return &list[i];
        }
    }
    return nullptr;
}

void prv_free(ePrvList which, const tQxInstallResult* entry) {
    tQxInstallResult* found = prv_find(which, entry);
    if (found != nullptr) {
        std::memset(found->uuid, 0, sizeof(found->uuid));
    }
}

// In memory only; false when the list has no free entry.
bool prv_put(ePrvList which, const tQxInstallResult* entry) {
    if (prv_find(which, entry) != nullptr) {
        return true;
    }
    tQxInstallResult* list = prv_list(which);
    for (uint32_t i = 0; i < QXSYS_PKG_RESULTS_PER_LIST; ++i) {
        if (!prv_used(&list[i])) {
            list[i] = *entry;
            return true;
        }
    }
    return false;
}

eQxStatus prv_clear(bool installing, bool failed) {
    tPrvLock lock;
    const eQxStatus status = prv_load();
    if (status != kqx_ok) {
        return status;
    }
    for (uint32_t i = 0; i < QXSYS_PKG_RESULTS_PER_LIST; ++i) {
        if (installing) {
            std::memset(s_record.installing[i].uuid, 0, sizeof(s_record.installing[i].uuid));
        }
        if (failed) {
            std::memset(s_record.failed[i].uuid, 0, sizeof(s_record.failed[i].uuid));
        }
    }
    return prv_store();
}

eQxStatus prv_add(ePrvList which, const tQxInstallResult* entry, bool take_off_installing) {
    if (!prv_valid_entry(entry)) {
        return kqx_invalid_param;
    }
    tPrvLock lock;
    const eQxStatus status = prv_load();
    if (status != kqx_ok) {
        return status;
    }
    if (take_off_installing) {
        prv_free(kPrvInstalling, entry);
    }
    if (!prv_put(which, entry)) {
        return kqx_no_resources;  // nothing is written, the removal above included
    }
    return prv_store();
}

eQxStatus prv_remove(ePrvList which, const tQxInstallResult* entry) {
    if (!prv_valid_entry(entry)) {
        return kqx_invalid_param;
    }
    tPrvLock lock;
    const eQxStatus status = prv_load();
    if (status != kqx_ok) {
        return status;
    }
    prv_free(which, entry);
    return prv_store();
}

eQxStatus prv_list_kind(ePrvList which, uint32_t kind, tQxInstallResult* out, uint32_t* count) {
    if (out == nullptr || count == nullptr) {
        return kqx_invalid_param;
    }
    tPrvLock lock;
    *count = 0;
    const eQxStatus status = prv_load();
    if (status != kqx_ok) {
        return status;
    }
    const tQxInstallResult* list = prv_list(which);
    for (uint32_t i = 0; i < QXSYS_PKG_RESULTS_PER_LIST; ++i) {
        if (prv_used(&list[i]) && (kind == 0 || (list[i].kind & 0xFF) == kind)) {
            out[(*count)++] = list[i];
        }
    }
    return kqx_ok;
}

bool prv_has(ePrvList which, uint32_t kind) {
    tPrvLock lock;
    uint32_t count = 0;
    return prv_list_kind(which, kind, s_scratch, &count) == kqx_ok && count > 0;
}

}  // namespace

eQxStatus Qxsys_PkgMgr_InitResults() {
    tPrvLock lock;
    if (s_store == 0) {
        QX_CHECK_AT(Qx_Kv_Open(kqx_kv_store_system, &s_store) == kqx_ok, kQxSource, 1);
    }
    uint16_t length = 0;
    const eQxStatus status = Qx_Kv_Read(s_store, QXSYS_PKG_RESULTS_KEY, sizeof(s_record), &length, &s_record);
    if (status == kqx_kv_key_not_found || status == kqx_kv_more_data_than_allocated ||
        (status == kqx_ok && length != sizeof(s_record))) {
        std::memset(&s_record, 0, sizeof(s_record));
        QX_CHECK_AT(prv_store() == kqx_ok, kQxSource, 2);
        return kqx_ok;
    }
    QX_CHECK_AT(status == kqx_ok, kQxSource, 3);
    return kqx_ok;
}

eQxStatus Qxsys_PkgMgr_ClearInstallResults() { return prv_clear(true, true); }
eQxStatus Qxsys_PkgMgr_ClearInstalling() { return prv_clear(true, false); }
eQxStatus Qxsys_PkgMgr_ClearFailedInstalls() { return prv_clear(false, true); }

eQxStatus Qxsys_PkgMgr_AddInstalling(const tQxInstallResult* entry) { return prv_add(kPrvInstalling, entry, false); }
eQxStatus Qxsys_PkgMgr_RemoveInstalling(const tQxInstallResult* entry) { return prv_remove(kPrvInstalling, entry); }
eQxStatus Qxsys_PkgMgr_AddFailedInstall(const tQxInstallResult* entry) { return prv_add(kPrvFailed, entry, true); }
eQxStatus Qxsys_PkgMgr_RemoveFailedInstall(const tQxInstallResult* entry) { return prv_remove(kPrvFailed, entry); }

eQxStatus Qxsys_PkgMgr_ListInstalling(uint32_t kind, tQxInstallResult* out, uint32_t* count) {
    return prv_list_kind(kPrvInstalling, kind, out, count);
}

eQxStatus Qxsys_PkgMgr_ListFailedInstalls(uint32_t kind, tQxInstallResult* out, uint32_t* count) {
    return prv_list_kind(kPrvFailed, kind, out, count);
}

eQxStatus Qxsys_PkgMgr_IsInstalling(const tQxInstallResult* entry, bool* installing) {
    if (entry == nullptr || installing == nullptr) {
        return kqx_invalid_param;
    }
    tPrvLock lock;
    *installing = false;
    const eQxStatus status = prv_load();
    if (status != kqx_ok) {
        return status;
    }
    *installing = prv_find(kPrvInstalling, entry) != nullptr;
    return kqx_ok;
}

bool Qxsys_PkgMgr_HasInstalling(uint32_t kind) { return prv_has(kPrvInstalling, kind); }
bool Qxsys_PkgMgr_HasFailedInstalls(uint32_t kind) { return prv_has(kPrvFailed, kind); }

eQxStatus Qxsys_PkgMgr_LogInstallFailureForSite(tQxAppBundle* bundle, const tQxBundleInstallSteps* steps) {
    if (steps == nullptr || steps->log_failures == 0) {
        return kqx_ok;
    }
    tQxInstallResult entry = {};
    entry.kind = steps->capability_kind & 0xFF;
    eQxStatus status = kqx_ok;
    if (steps->result_kind != nullptr) {
        tQxDriverInfo info = {};
        status = steps->result_kind(bundle, &info);
        if (status == kqx_ok) {
            entry.kind |= static_cast<uint32_t>(info.tag6_value) << 16;
            entry.kind |= (info.tag5_value & 0xFF) << 8;
        }
    }
    if (status == kqx_ok) {
        status = Qx_AppBundle_GetUuid(bundle, entry.uuid);
    }
    if (status == kqx_ok) {
        status = Qx_AppBundle_GetBuildId(bundle, &entry.build_id);
    }
    if (status == kqx_ok) {
        status = Qxsys_PkgMgr_AddFailedInstall(&entry);
    }
    if (status == kqx_ok) {
        return kqx_ok;
    }
    Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Install failure logging failed: %d",
                "Qxsys_PkgMgr_LogInstallFailureForSite", status);
    const uint32_t payload = static_cast<uint32_t>(status);
    Qxsys_PkgMgr_RecordEvent(kqx_pkg_event_failure_logging, &payload, sizeof(payload));
    return status;
}

void Qxsys_PkgMgr_RecordResultEvent(const tQxInstallResult* record) {
    if (record == nullptr) {
        return;
    }
    uint8_t payload[16] = {};
    const uint32_t first = record->uuid[0];
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(record) + 8, sizeof(word));
    std::memcpy(payload, &first, sizeof(first));
    std::memcpy(payload + 4, &word, sizeof(word));
    Qxsys_PkgMgr_RecordEvent(kqx_pkg_event_result, payload, sizeof(payload));
}
