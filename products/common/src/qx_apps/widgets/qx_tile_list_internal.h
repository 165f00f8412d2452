#pragma once
// What the tile list's modules share: the working handle, element access
// (display, y, height, layer, the transform group), the list links, the walks
// and the operations one module calls in another (layout, item animations,
// scrolling, reordering, the virtual list).
#include <cstdint>

#include "products/common/src/qx_apps/widgets/qx_tile_list.h"
#include "source/pelu/libpelu/event/pelu_event.h"

constexpr int32_t QX_TL_NONE = INT32_MIN;
constexpr int64_t QX_TL_TIME_NONE = INT64_MIN;
constexpr uint32_t QX_TL_UNDEFINED_WORD = 0x80000000u;
constexpr int32_t QX_TL_ONE = 65536;       // 1.0 in 16.16
constexpr int32_t QX_TL_SMALL = 0xD999;    // the scale an item grows from and shrinks to
constexpr int32_t QX_TL_ANIM_DELAY = 267;  // ms before an item animation starts

// List flags beyond those of qx_tile_list.h.
constexpr uint32_t QX_TL_IN_CALLBACK = 0x10;
constexpr uint32_t QX_TL_PRESSED = 0x20;
constexpr uint32_t QX_TL_CAPTURE = 0x40;
constexpr uint32_t QX_TL_TAP = 0x80;
constexpr uint32_t QX_TL_SCROLLING = 0x100;
constexpr uint32_t QX_TL_DRAGGING = 0x200;
constexpr uint32_t QX_TL_HOLD = 0x400;
constexpr uint32_t QX_TL_DEFER = 0x800;
constexpr uint32_t QX_TL_TICK = 0x1000;
constexpr uint32_t QX_TL_RECAPTURE = 0x2000;
constexpr uint32_t QX_TL_REQUEST = 0x4000;
constexpr uint32_t QX_TL_PENDING = 0x8000;
constexpr uint32_t QX_TL_PLACE_INSIDE = 0x10000;
constexpr uint32_t QX_TL_PLACE_OPTIONS = 0x20000 | 0x40000 | 0x80000;
// A reload (or a size or animation notice) came while a tick was armed and left
// its layout to that tick, which lays the list out even when nothing moves any
// more (a press stopped the scroll the tick was armed for).
constexpr uint32_t QX_TL_LAYOUT_OWED = 0x800000;

// Item flags.
constexpr uint32_t QX_TI_CURRENT = 0x1;
constexpr uint32_t QX_TI_ANCHOR = 0x4;
constexpr uint32_t QX_TI_GROW = 0x8;
constexpr uint32_t QX_TI_SHRINK = 0x10;
constexpr uint32_t QX_TI_KEEP_TOP = 0x20;
constexpr uint32_t QX_TI_KEEP_BOTTOM = 0x40;
constexpr uint32_t QX_TI_NO_ANIM = 0x80;
constexpr uint32_t QX_TI_COLLAPSED = 0x100;
constexpr uint32_t QX_TI_DEFER_SHRINK = 0x200;
constexpr uint32_t QX_TI_REMOVING = 0x400;
constexpr uint32_t QX_TI_ANIM_BITS = 0x3F8;  // 0x8 to 0x200

// Operation flags.
constexpr uint32_t QX_TF_NO_ANIM = 0x2;
constexpr uint32_t QX_TF_KEEP = 0x10000;
constexpr uint32_t QX_TF_DEFER = 0x20000;

// Layout modes.
constexpr uint32_t QX_TM_CURRENT = 0x1;
constexpr uint32_t QX_TM_NO_DIRECTION = 0x2;
constexpr uint32_t QX_TM_NO_TILES = 0x20000;

struct TileListInfo {
    int32_t element;
    uint8_t* record;
    TileListData* data;
    int32_t width;
    int32_t height;
};

enum eQxTileKind { kQxTileKindNone, kQxTileKindItem, kQxTileKindHeader, kQxTileKindFooter, kQxTileKindPool };

// ---- element access ----
int32_t GetTileListInfo(PELUview* view, int32_t element, TileListInfo* info);
eQxTileKind TileListKind(PELUview* view, int32_t element);
bool TileListIsEntry(PELUview* view, int32_t element);
bool TileListHidden(PELUview* view, int32_t element);
void TileListSetDisplay(PELUview* view, int32_t element, uint32_t display);
int32_t TileListItemY(PELUview* view, int32_t element);
void TileListSetItemY(PELUview* view, int32_t element, int32_t y);
// A length word resolved against a reference size (0 when undefined).
int32_t TileListResolve(uint32_t length, int32_t reference);
int32_t TileListContainerHeight(TileListInfo* info, PELUview* view);
int32_t TileListContainerWidth(TileListInfo* info, PELUview* view);
int32_t TileListFullHeight(TileListInfo* info, PELUview* view, int32_t item);
int32_t TileListLaidHeight(TileListInfo* info, PELUview* view, int32_t item);
void TileListSaveLayer(PELUview* view, int32_t item, TileListItemData* d, int32_t delta);
void TileListRestoreLayer(PELUview* view, int32_t item, TileListItemData* d);
// The item's "transform" group, or 0.
int32_t TileListGroup(PELUview* view, int32_t item);
void TileListGroupSetTranslate(PELUview* view, int32_t group, int32_t x, int32_t y);
void TileListGroupSetScale(PELUview* view, int32_t group, int32_t scale);
int32_t TileListGroupScale(PELUview* view, int32_t group);
void TileListGroupSetOpacity(PELUview* view, int32_t group, int32_t opacity);  // 16.16
int32_t TileListGroupOpacity(PELUview* view, int32_t group);                   // 16.16
int32_t TileListGroupTranslateY(PELUview* view, int32_t group);                // 16.16

// ---- links ----
void TileListItemInit(PELUview* view, int32_t item, TileListItemData* d);
void TileListUnlink(PELUview* view, int32_t list, int32_t item);
// Links `item` in front of `successor` (a list or pool sentinel links it last); 0 or 22.
int32_t TileListMoveBefore(TileListInfo* info, PELUview* view, int32_t item, int32_t successor);
int32_t TileListNext(PELUview* view, int32_t list, int32_t element);  // the first entry for the list itself
int32_t TileListPrevious(PELUview* view, int32_t list, int32_t element);
int32_t VerifyOneList(PELUview* view, int32_t sentinel);
int32_t VerifyNumberOfItems(TileListInfo* info, PELUview* view);
// Flags: 1 skips entries being removed, 2 uses virtual positions.
int32_t TileListFindItem(PELUview* view, int32_t list, int32_t position, const char* id, uint32_t flags,
                         int32_t* element, int32_t* local, int32_t* virtual_position);
int32_t TileListEntryAtRaw(PELUview* view, int32_t list, int32_t raw);
int32_t TileListRawIndex(PELUview* view, int32_t list, int32_t item);
void TileListShiftIndices(TileListData* d, int32_t position, int32_t delta);

// ---- layout and animations ----
int32_t TileListLayout(TileListInfo* info, PELUview* view, int64_t time, int32_t extra, int32_t* applied,
                       uint32_t mode);
void TileListSetAnchor(TileListInfo* info, PELUview* view, int32_t item, int32_t length);
void TileListSetCurrentItem(TileListInfo* info, PELUview* view, int32_t item, int32_t position, int32_t old,
                            int64_t time);
int32_t TileListAnimateItem(TileListInfo* info, PELUview* view, int32_t position, int32_t item, int64_t time,
                            uint32_t mode, int32_t height_from, int32_t height_to, int32_t scale_from, int32_t scale_to,
                            int32_t opacity_from, int32_t opacity_to, int32_t delay, int32_t alignment, uint32_t flags,
                            int32_t* recycled);
int32_t TileListGrowIn(TileListInfo* info, PELUview* view, int32_t position, int32_t item, int64_t time,
                       int32_t alignment, uint32_t flags);
int32_t TileListShrinkOut(TileListInfo* info, PELUview* view, int32_t position, int32_t item, int64_t time,
                          uint32_t mode, int32_t alignment, uint32_t flags);
int32_t TileListAnimStep(TileListAnim* slot, const TileListAnimParams* setting, int64_t time, int32_t* value);
void TileListAnimStart(TileListAnim* slot, int64_t start, int32_t from, int32_t to);
void TileListScheduleTick(TileListInfo* info, PELUview* view);
// Reads the order file again when it is in use and lays the list out, taking
// the entries' display afresh (what a reload asks of the list).
void TileListRelayout(TileListInfo* info, PELUview* view, int64_t time);
void TileListTick(TileListInfo* info, PELUview* view, int64_t time);
void TileListUpdateScrollIndicators(TileListInfo* info, PELUview* view, int32_t extra, int32_t content, bool force);
void TileListNotifyScrollIndicators(TileListInfo* info, PELUview* view, uint32_t state);
void TileListRunDeferredAnimations(TileListInfo* info, PELUview* view, int64_t time);
int32_t TileListContentHeight(TileListInfo* info, PELUview* view);

// ---- scrolling and touch ----
int32_t TileListMouseCallback(PELUview* view, int32_t element, void* user, int64_t time, uint32_t code, int64_t x,
                              int64_t y, int64_t value);
int32_t TileListStopScroll(TileListInfo* info, PELUview* view, int64_t time);
void TileListSettle(TileListInfo* info, PELUview* view, int64_t time, uint32_t flags);
int32_t TileListScrollToItem(TileListInfo* info, PELUview* view, int64_t time, int32_t item, int32_t alignment,
                             uint32_t flags);
int32_t SetTileListValue(TileListInfo* info, PELUview* view, int64_t time, int32_t position, uint32_t flags,
                         int32_t alignment);
int32_t TileListPeekDelta(TileListInfo* info, PELUview* view, int32_t pointer_y, int32_t* position, int32_t* delta);
void TileListReleaseCapture(TileListInfo* info, PELUview* view);
void TileListTakeCapture(TileListInfo* info, PELUview* view);

// ---- reordering ----
void TileListReorderLift(TileListInfo* info, PELUview* view, int64_t time, int32_t x, int32_t y);
void TileListReorderDrop(TileListInfo* info, PELUview* view, int64_t time);
void TileListAutoScroll(TileListInfo* info, PELUview* view, int64_t time);
// Writes the order file when reordering is allowed.
void TileListSaveOrder(TileListInfo* info, PELUview* view);
void TileListReadOrder(TileListInfo* info, PELUview* view);

// ---- pools and the virtual list ----
int32_t RecycleTileListItem(TileListInfo* info, PELUview* view, int32_t item);
int32_t TileListResetVirtual(TileListInfo* info, PELUview* view, int64_t time, int32_t position);
int32_t VirtualListRetrieveMissingTiles(TileListInfo* info, PELUview* view, bool* placed);
