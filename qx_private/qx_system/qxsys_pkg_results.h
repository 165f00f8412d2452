#pragma once
// The install results: two short lists of packages kept in the system store,
// those staged or being installed and those whose install failed, each entry
// naming a package by UUID, build id and kind. Every operation takes "PkgMgr".
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"

constexpr uint16_t QXSYS_PKG_RESULTS_KEY = 289;  // in the system store
constexpr uint32_t QXSYS_PKG_RESULTS_PER_LIST = 47;

#pragma pack(push, 1)
// One entry; an all-zero UUID marks a free entry.
struct tQxInstallResult {
    uint8_t uuid[16];
    uint64_t build_id;
    uint32_t kind;  // bits 0-7 the step table's capability kind, 8-23 from a driver description
};
// Key 289: the whole record, little-endian.
struct tQxInstallResults {
    tQxInstallResult installing[QXSYS_PKG_RESULTS_PER_LIST];
    tQxInstallResult failed[QXSYS_PKG_RESULTS_PER_LIST];
};
#pragma pack(pop)
static_assert(sizeof(tQxInstallResult) == 28, "an install result is 28 bytes");
static_assert(sizeof(tQxInstallResults) == 2632, "the install results record is 2632 bytes");

// Opens the system store and loads the record, or writes two empty lists when it
// is missing or of another size; failures are fatal.
eQxStatus Qxsys_PkgMgr_InitResults();
eQxStatus Qxsys_PkgMgr_ClearInstallResults();
eQxStatus Qxsys_PkgMgr_ClearInstalling();
eQxStatus Qxsys_PkgMgr_ClearFailedInstalls();
// 1 for a missing entry or zero UUID; 2 when the list is full.
eQxStatus Qxsys_PkgMgr_AddInstalling(const tQxInstallResult* entry);
eQxStatus Qxsys_PkgMgr_RemoveInstalling(const tQxInstallResult* entry);
// Takes the entry off the first list and puts it on the failed list, in one write.
eQxStatus Qxsys_PkgMgr_AddFailedInstall(const tQxInstallResult* entry);
eQxStatus Qxsys_PkgMgr_RemoveFailedInstall(const tQxInstallResult* entry);
// Copies the used entries whose kind's low byte is kind (0: all) into out (47 entries).
eQxStatus Qxsys_PkgMgr_ListInstalling(uint32_t kind, tQxInstallResult* out, uint32_t* count);
eQxStatus Qxsys_PkgMgr_ListFailedInstalls(uint32_t kind, tQxInstallResult* out, uint32_t* count);
eQxStatus Qxsys_PkgMgr_IsInstalling(const tQxInstallResult* entry, bool* installing);
bool Qxsys_PkgMgr_HasInstalling(uint32_t kind);
bool Qxsys_PkgMgr_HasFailedInstalls(uint32_t kind);
// Adds the bundle to the failed list when the table logs failures.
eQxStatus Qxsys_PkgMgr_LogInstallFailureForSite(tQxAppBundle* bundle, const tQxBundleInstallSteps* steps);
void Qxsys_PkgMgr_RecordResultEvent(const tQxInstallResult* record);
