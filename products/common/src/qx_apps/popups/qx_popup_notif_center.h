#pragma once
// The notification center: its table of stored notifications (newest first),
// kept in step with the center's tile list, and the center popup's state.
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popup_notif_records.h"

constexpr uint32_t QX_NOTIF_CENTER_MAX = 30;
constexpr uint64_t QX_NOTIF_CENTER_FREE = 0xFFFFFFFFu;

// One notification of the center (24 bytes); timestamp QX_NOTIF_CENTER_FREE marks a free entry.
struct tQxNotifCenterEntry {
    uint32_t record_id;
    uint32_t notif_common_section;  // 0 for an alert
    uint32_t alert_section;         // 0 for a notification
    uint32_t center_section;        // the entry's key section
    uint64_t timestamp;             // seconds
};
static_assert(sizeof(tQxNotifCenterEntry) == 24, "24-byte entries");

// Frees every entry whose record no longer has a NotificationCenterExpression section.
void PruneNotifList();
// Prunes, adds the notifications not yet listed, sorts and counts: 0 or 22.
int32_t BuildNotifIdList();
// Empties the table (start-up and tests).
void NotifCenter_ResetList();
uint32_t NotifCenter_GetCount();
// The entry of a sorted index (0 the newest), null past the used ones.
const tQxNotifCenterEntry* NotifCenter_GetEntry(uint32_t index);
// The entry shown at a list position (1 the oldest, count the newest), null outside 1..count.
const tQxNotifCenterEntry* NotifCenter_EntryForPosition(uint32_t position);
// The display key of an entry: its NotificationCommon section, else its alert section.
uint32_t NotifCenter_EntryKey(const tQxNotifCenterEntry* entry);
// The position of the entry with that NotificationCenter section, 0 when none.
uint32_t NotifCenter_PositionOfSection(uint32_t center_section);
// Removes the entry of a position; the following ones move up. 22 outside 1..count.
int32_t NotifCenter_RemoveEntryForIndex(uint32_t position);

// ---- the center popup's list operations ----
// Rebuilds the table and brings the tile list in step; a failed rebuild
// discards the center (error 22).
int32_t NC_UpdateTileList(PELUview* view, void* center, tQxPopupContext* context);
// Persistent handles of "popup" and "content" and the 1000 ms view timer; 22 when one is missing.
int32_t SetupViewData(PELUview* view, void* center, tQxPopupContext* context);
uint32_t GetNotifCenterSectionFromWidget(PELUview* view, PELUelementHandle widget, void* center, uint32_t* position);
int32_t TileListButtonEvent(PELUview* view, PELUelementHandle widget, tQxPopupContext* context);
int32_t TileListSwipeEvent(PELUview* view, PELUelementHandle widget, tQxPopupContext* context, uint32_t code);
// Raises a NotificationCenter section's open events and marks its record pending.
int32_t NotifCenter_OpenSection(uint32_t center_section);
// The flags of the queued center, 0 when none is queued.
uint32_t NotifCenter_GetFlags();
