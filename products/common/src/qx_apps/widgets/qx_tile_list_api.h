#pragma once
// The tile list's public interface, two layers: `TileList_` takes and returns
// element handles and reports misuse; `TileListWidget_` takes element offsets
// (0 for none) and does the work (the JavaScript bindings call it directly).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr int32_t QX_TILE_LIST_NO_VIEW = 1;  // what the offset layer answers a null view

using tQxTileListObserver = void (*)(PELUview* view, int32_t tile_list, int32_t x, int32_t y, int32_t amount,
                                     int32_t* take);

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

// ---- element handles ----
int32_t TileList_GetNumberOfItems(PELUview* view, PELUelementHandle tile_list);
PELUelementHandle TileList_FindItemByIndex(PELUview* view, PELUelementHandle tile_list, int32_t position);
PELUelementHandle TileList_FindItemById(PELUview* view, PELUelementHandle tile_list, const char* id,
                                        int32_t* position);
PELUelementHandle TileList_GetFirstItem(PELUview* view, PELUelementHandle tile_list, int32_t* position);
PELUelementHandle TileList_GetNextItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item);
int32_t TileList_GetTileIndexForWidget(PELUview* view, PELUelementHandle tile_list, PELUelementHandle widget);
int32_t TileList_FindTileListAndItemForWidget(PELUview* view, PELUelementHandle* tile_list, PELUelementHandle* item,
                                              int32_t* position, PELUelementHandle widget);
int32_t TileList_SaveOrderToCsv(PELUview* view, PELUelementHandle tile_list, const char* data, uint32_t length);
int32_t TileList_GetOrderFromCsv(PELUview* view, PELUelementHandle tile_list, char* buffer, uint32_t size);
