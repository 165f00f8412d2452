#pragma once
// Upgrades written beside the installed version. While an upgrade of an index
// is staged, the installer writes the new version's files (bin, assets and
// assets manifest) to "/system/apps/<index>.stage/"; the old version stays
// whole in "/system/apps/<index>/" and keeps running. The finish step swaps
// those parts, the old ones going to "/system/apps/<index>.old/" until the
// table has recorded the new version; the application's own data in the same
// folder stays where it is. The old version's table record is kept in
// "/system/apps/<index>.props" for as long as the upgrade is open, so that a
// restart after a crash can put it back with its files.
#include <cstdint>
#include <vector>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QXSYS_APP_STAGE_PATH_SIZE = 64;

// One stored property of the old version: key and value (empty: the key had none).
struct tQxAppStageKey {
    uint16_t key;
    std::vector<uint8_t> value;
};

// "/system/apps/<index>/" or, while index is staged, "/system/apps/<index>.stage/".
eQxStatus Qxsys_AppStage_InstallFolder(uint32_t index, char* out, uint32_t size);
// The index whose upgrade is staged, or 127 when none.
uint32_t Qxsys_AppStage_Staged();

// Writes the old record beside the folder (replacing it whole) and opens an
// empty stage for index; the installer's folder is the stage from then on.
eQxStatus Qxsys_AppStage_Begin(uint32_t index, const std::vector<tQxAppStageKey>& old_keys);
// Copies the installed assets and their manifest into the stage, so that a
// partial update is applied to a copy of what is installed.
eQxStatus Qxsys_AppStage_CopyInstalled(uint32_t index);
// Puts the staged parts in place of the installed ones; on failure the
// installed ones are put back.
eQxStatus Qxsys_AppStage_Swap(uint32_t index);
// After the table recorded the outcome: removes the stage, the old folder and
// the kept record, and ends staging.
void Qxsys_AppStage_End(uint32_t index);
// End for every index from first up to (not including) end, as each End would
// leave them, from one listing of the applications' folder rather than a look
// for each index.
void Qxsys_AppStage_EndAll(uint32_t first, uint32_t end);
// Start-up, before End: what a crash left of a swap is undone. With rollback
// (the table never recorded the new version) the installed folder becomes the
// old version again and its kept record is read into old_keys: false when
// there is none to read. Without, a finished swap is left as it is.
bool Qxsys_AppStage_Recover(uint32_t index, bool rollback, std::vector<tQxAppStageKey>* old_keys);
