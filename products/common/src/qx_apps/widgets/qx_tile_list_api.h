#pragma once
// The tile list's public interface, two layers: `TileList_` takes and returns
// element handles and reports misuse; `TileListWidget_` takes element offsets
// (0 for none) and does the work (the JavaScript bindings call it directly).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr int32_t QX_TILE_LIST_NO_VIEW = 1;  // what the offset layer answers a null view

using tQxTileListObserver = void (*)(PELUview* view, int32_t tile_list, int32_t x, int32_t y, int32_t amount,
                                     int32_t* take);

// The virtual list's client: the request for the tile of a position (the
// client answers with TileListWidget_VirtualListPlaceTile before it returns)
// and the fill of a placed tile; non-zero fails.
using tQxTileRequestFn = int32_t (*)(PELUview* view, int32_t tile_list, int32_t position, void* user);
using tQxTileFillFn = int32_t (*)(PELUview* view, int32_t tile, int32_t position, void* user);

// The scroll state a list saves and restores.
struct tQxTileListState {
    int32_t position;  // of the list's value
    int32_t y;         // of its entry
    int32_t reserved[2];
};

// Flags of the operations: no animation; do not move the list to the item
// first; deferred redraw.
constexpr uint32_t QX_TILE_LIST_NO_ANIMATION = 0x2;
constexpr uint32_t QX_TILE_LIST_KEEP_POSITION = 0x10000;
constexpr uint32_t QX_TILE_LIST_DEFERRED = 0x20000;
constexpr uint32_t QX_TILE_LIST_NO_ANIMATION_ALT = 0x40000;  // the handle layer's other spelling of 0x2

// ---- element offsets ----
int32_t TileListWidget_GetNumberOfItems(PELUview* view, int32_t tile_list);
int32_t TileListWidget_FindItemByIndex(PELUview* view, int32_t tile_list, int32_t position);
int32_t TileListWidget_FindItemById(PELUview* view, int32_t tile_list, const char* id, int32_t* position);
int32_t TileListWidget_GetFirstItem(PELUview* view, int32_t tile_list, int32_t* position);
int32_t TileListWidget_GetNextItem(PELUview* view, int32_t tile_list, int32_t item);
// The tile list, the entry and its position holding the widget; 0, 0 and none
// when the widget is in no entry of a tile list. 0 (1 for a null view).
int32_t TileListWidget_FindItemAndLists(PELUview* view, int32_t* tile_list, int32_t* item, int32_t* position,
                                        int32_t widget);
int32_t TileListWidget_GetTileIndexForWidget(PELUview* view, int32_t tile_list, int32_t widget);
// A null observer clears it.
int32_t TileListWidget_SetOverscrollObserver(PELUview* view, int32_t tile_list, tQxTileListObserver observer);
int32_t TileListWidget_SetTopPositionObserver(PELUview* view, int32_t tile_list, tQxTileListObserver observer);
// The order file as the client's own bytes, when the list uses one.
int32_t TileListWidget_SaveOrderToCsv(PELUview* view, int32_t tile_list, const char* data, uint32_t length);
int32_t TileListWidget_GetOrderFromCsv(PELUview* view, int32_t tile_list, char* buffer, uint32_t size);

int32_t TileListWidget_InsertItem(PELUview* view, int32_t tile_list, int32_t item, int32_t position, int32_t alignment,
                                  uint32_t flags);
int32_t TileListWidget_ShowItem(PELUview* view, int32_t tile_list, int32_t item, int32_t alignment, uint32_t flags);
int32_t TileListWidget_HideItem(PELUview* view, int32_t tile_list, int32_t item, uint32_t flags);
int32_t TileListWidget_RecycleItem(PELUview* view, int32_t tile_list, int32_t item, uint32_t flags);
int32_t TileListWidget_FindItemFromPool(PELUview* view, int32_t tile_list, const char* pool_id);
int32_t TileListWidget_AlignItem(PELUview* view, int32_t tile_list, int32_t item, int32_t alignment, uint32_t flags);
int32_t TileListWidget_Redraw(PELUview* view, int32_t tile_list);
int32_t TileListWidget_GetVisibleRange(PELUview* view, int32_t tile_list, int32_t* first, int32_t* last);
int32_t TileListWidget_GetReorderedItem(PELUview* view, int32_t tile_list, int32_t* raw_index);
int32_t TileListWidget_SetVirtualListMode(PELUview* view, int32_t tile_list, int32_t total, int32_t first,
                                          tQxTileRequestFn request, void* user);
int32_t TileListWidget_VirtualListPlaceTile(PELUview* view, int32_t tile_list, int32_t position, const char* pool_id,
                                            tQxTileFillFn fill, void* user);
int32_t TileListWidget_InsertAtVirtualIndex(PELUview* view, int32_t tile_list, int32_t position, uint32_t flags);
int32_t TileListWidget_RemoveVirtualIndex(PELUview* view, int32_t tile_list, int32_t position, uint32_t flags);
int32_t TileListWidget_GetStorageInfo(PELUview* view, int32_t tile_list, int32_t* first, int32_t* count);
int32_t TileListWidget_GetState(PELUview* view, int32_t tile_list, tQxTileListState* state);
int32_t TileListWidget_RestoreState(PELUview* view, int32_t tile_list, const tQxTileListState* state);

// ---- element handles ----
int32_t TileList_GetNumberOfItems(PELUview* view, PELUelementHandle tile_list);
PELUelementHandle TileList_FindItemByIndex(PELUview* view, PELUelementHandle tile_list, int32_t position);
PELUelementHandle TileList_FindItemById(PELUview* view, PELUelementHandle tile_list, const char* id, int32_t* position);
PELUelementHandle TileList_GetFirstItem(PELUview* view, PELUelementHandle tile_list, int32_t* position);
PELUelementHandle TileList_GetNextItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item);
int32_t TileList_GetTileIndexForWidget(PELUview* view, PELUelementHandle tile_list, PELUelementHandle widget);
int32_t TileList_FindTileListAndItemForWidget(PELUview* view, PELUelementHandle* tile_list, PELUelementHandle* item,
                                              int32_t* position, PELUelementHandle widget);
int32_t TileList_InsertItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, int32_t position,
                            int32_t alignment, uint32_t flags);
int32_t TileList_ShowItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, int32_t alignment,
                          uint32_t flags);
int32_t TileList_HideItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, uint32_t flags);
int32_t TileList_RecycleItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, uint32_t flags);
PELUelementHandle TileList_FindItemFromPool(PELUview* view, PELUelementHandle tile_list, const char* pool_id);
int32_t TileList_AlignItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, int32_t alignment,
                           uint32_t flags);
int32_t TileList_Redraw(PELUview* view, PELUelementHandle tile_list);
int32_t TileList_GetVisibleRange(PELUview* view, PELUelementHandle tile_list, int32_t* first, int32_t* last);
PELUelementHandle TileList_GetReorderedItem(PELUview* view, PELUelementHandle tile_list, int32_t* raw_index);
int32_t TileList_SetVirtualListMode(PELUview* view, PELUelementHandle tile_list, int32_t total, int32_t first,
                                    tQxTileRequestFn request, void* user);
// The list as the element offset the request callback received.
int32_t TileList_VirtualListPlaceTile(PELUview* view, int32_t tile_list, int32_t position, const char* pool_id,
                                      tQxTileFillFn fill, void* user);
int32_t TileList_InsertAtVirtualIndex(PELUview* view, PELUelementHandle tile_list, int32_t position, uint32_t flags);
int32_t TileList_RemoveVirtualIndex(PELUview* view, PELUelementHandle tile_list, int32_t position, uint32_t flags);
int32_t TileList_GetStorageInfo(PELUview* view, PELUelementHandle tile_list, int32_t* first, int32_t* count);
int32_t TileList_SetOverscrollObserver(PELUview* view, PELUelementHandle tile_list, tQxTileListObserver observer);
int32_t TileList_SetTopPositionObserver(PELUview* view, PELUelementHandle tile_list, tQxTileListObserver observer);
int32_t TileList_GetState(PELUview* view, PELUelementHandle tile_list, tQxTileListState* state);
int32_t TileList_RestoreState(PELUview* view, PELUelementHandle tile_list, const tQxTileListState* state);
int32_t TileList_SaveOrderToCsv(PELUview* view, PELUelementHandle tile_list, const char* data, uint32_t length);
int32_t TileList_GetOrderFromCsv(PELUview* view, PELUelementHandle tile_list, char* buffer, uint32_t size);
