// The tile list's pools and the virtual list: recycling entries into their
// pools, spare entries, and a long sequence of positions shown with the few
// tiles that cover the view and a margin, asked of a client as they come into
// range and reused as they leave it.
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_internal.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"

namespace {

// An entry belongs to a pool if its id starts with the pool's id: "tile" matches "tile-3".
bool prv_prefix(const char* prefix, const char* id) {
    size_t n = std::strlen(prefix);
    return std::strncmp(prefix, id, n) == 0;
}

// Follows the pools' `next` links from the first one until they come round or end. 0 means no such
// pool; the guard stops the walk if the links never lead back.
int32_t prv_find_pool(PELUview* view, const TileListData* d, const char* id) {
    if (id == nullptr || d->first_pool == QX_TL_NONE) return 0;
    int32_t p = d->first_pool;
    for (int32_t guard = 0; guard < 1000; ++guard) {
        TileListPoolData* pd = TileList_PoolData(view, p);
        if (pd == nullptr) {
            glueReportError(PELU_ERR_INVALID, "FindItemPool", __LINE__);
            return 0;
        }
        if (std::strcmp(pelu_elem_id_text(view, p), id) == 0) return p;
        p = pd->next;
        if (p == d->first_pool || p == QX_TL_NONE) break;
    }
    return 0;
}

// The client answers by calling TileListWidget_VirtualListPlaceTile from within this call. A
// result other than 0 means failure.
int32_t prv_call_request(TileListInfo* info, PELUview* view, int32_t position) {
    TileListData* d = info->data;
    auto request = reinterpret_cast<tQxTileRequestFn>(d->tile_request);
    return request(view, info->element != 0 ? info->element : 0, position, d->tile_request_user);
}

}  // namespace

// Hides an entry, takes it out of the list and returns it to the pool that owns it. An entry
// without an owning pool stays hidden and unlinked.
int32_t RecycleTileListItem(TileListInfo* info, PELUview* view, int32_t item) {
    TileListData* d = info->data;
    TileListItemData* i = TileList_ItemData(view, item);
    if (i == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        glueReportError(PELU_ERR_INVALID, "RecycleTileListItem", __LINE__);
        return PELU_ERR_INVALID;
    }
    TileListSetDisplay(view, item, QX_WIDGET_HIDDEN);
    // Has to be looked up before the unlink, after which the entry has no index. Entries marked
    // REMOVING were already taken off item_count when their removal began, so they aren't
    // subtracted again.
    bool in_list = TileListRawIndex(view, info->element, item) != QX_TL_NONE;
    TileListUnlink(view, info->element, item);
    if (in_list && (i->flags & QX_TI_REMOVING) == 0) d->item_count -= 1;
    i->flags = 0;
    if (i->owner != QX_TL_NONE && i->owner != info->element && TileListKind(view, i->owner) == kQxTileKindPool) {
        TileListPoolData* p = TileList_PoolData(view, i->owner);
        if (p != nullptr) {
            int32_t first = p->first;
            TileListMoveBefore(info, view, item, first);
        }
    }
    VerifyOneList(view, info->element);
    return 0;
}

// Removes an entry with a shrinking animation. The counts drop at once, though the entry stays in
// the list while it shrinks, and the REMOVING mark keeps it from being counted or removed twice.
int32_t TileListWidget_RecycleItem(PELUview* view, int32_t tile_list, int32_t item, uint32_t flags) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    int32_t position = 0;
    bool found = false;
    for (int32_t e = TileListNext(view, tile_list, tile_list); e != tile_list; e = TileListNext(view, tile_list, e)) {
        if (e == item) {
            found = true;
            break;
        }
        TileListItemData* x = TileList_ItemData(view, e);
        // Entries on their way out hold no position, so only the others are counted.
        if (x != nullptr && (x->flags & QX_TI_REMOVING) == 0) ++position;
    }
    TileListItemData* i = found ? TileList_ItemData(view, item) : nullptr;
    if (i == nullptr || (i->flags & QX_TI_REMOVING) != 0) {
        glueReportError(PELU_ERR_INVALID, "TileListWidget_RecycleItem", __LINE__);
        return PELU_ERR_INVALID;
    }
    d->item_count -= 1;
    // A list that isn't virtual has no positive total and is left alone.
    if (d->virtual_total > 0) d->virtual_total -= 1;
    i->flags |= QX_TI_REMOVING;
    int32_t status = TileListShrinkOut(&info, view, position + d->first_virtual, item, glueGetTicks(),
                                       QX_TI_SHRINK | QX_TI_REMOVING, 1, flags);
    VerifyNumberOfItems(&info, view);
    return status;
}

// Returns a spare entry of the pool, still linked there, or 0. With an empty pool it falls back on
// an entry that is just shrinking out and whose id fits.
int32_t TileListWidget_FindItemFromPool(PELUview* view, int32_t tile_list, const char* pool_id) {
    if (view == nullptr) return 0;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return 0;
    int32_t pool = prv_find_pool(view, info.data, pool_id);
    if (pool == 0) return 0;
    TileListPoolData* p = TileList_PoolData(view, pool);
    // An empty pool points to itself as its first entry.
    if (p->first != pool) return p->first;
    int32_t position = info.data->first_virtual;
    for (int32_t e = TileListNext(view, tile_list, tile_list); e != tile_list; e = TileListNext(view, tile_list, e)) {
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        if ((i->flags & QX_TI_REMOVING) == 0) {
            ++position;
            continue;
        }
        if (prv_prefix(pool_id, pelu_elem_id_text(view, e))) {
            int32_t recycled = 0;
            TileListAnimateItem(&info, view, position, e, glueGetTicks(), QX_TI_SHRINK | QX_TI_REMOVING, QX_TL_ONE, 0,
                                QX_TL_ONE, QX_TL_SMALL, QX_TL_ONE, 0, 0, 1, 0x10003, &recycled);
            // If the call above has put an entry into the pool, that one is returned, otherwise
            // the entry found in the list.
            return p->first != pool ? p->first : e;
        }
    }
    return 0;
}

// Turns the virtual list on, or off when `total` is QX_TL_NONE; turning it off leaves the entries
// as they are. Turning it on asks for tiles straight away, so `request` may be called before this
// returns.
int32_t TileListWidget_SetVirtualListMode(PELUview* view, int32_t tile_list, int32_t total, int32_t first,
                                          tQxTileRequestFn request, void* user) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    if (total == QX_TL_NONE) {
        d->virtual_total = QX_TL_NONE;
        d->first_virtual = 0;
        return 0;
    }
    if (request == nullptr || total < 0) {
        glueReportError(PELU_ERR_INVALID, "TileListWidget_SetVirtualListMode", __LINE__);
        return PELU_ERR_INVALID;
    }
    // A virtual list holds only some of its entries, so reordering and reading a stored order are
    // switched off.
    d->flags &= ~(QX_TL_REORDER | QX_TL_READ_ORDER);
    d->virtual_total = total;
    d->tile_request = reinterpret_cast<void*>(request);
    d->tile_request_user = user;
    // The margin starts at one view height above and below. TileListWidget_VirtualListPlaceTile
    // lowers it if the client has too few tiles.
    d->virtual_margin = TileListContainerHeight(&info, view);
    return TileListResetVirtual(&info, view, glueGetTicks(), first);
}

// Empties the list and fills it again from `position`, which starts at the top of the view.
int32_t TileListResetVirtual(TileListInfo* info, PELUview* view, int64_t time, int32_t position) {
    TileListData* d = info->data;
    int32_t list = info->element;
    TileListStopScroll(info, view, time);
    // Recycling unlinks the entry, so the first one is taken again each time. A failure must end
    // the loop, as the same entry would come back forever.
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, list)) {
        if (RecycleTileListItem(info, view, e) != 0) break;
    }
    // Set after the recycling, which counts item_count down itself.
    d->item_count = 0;
    d->request_direction = 2;
    d->requested_position = position;
    d->first_virtual = position;
    d->value = 0;
    d->scroll_offset = 0;
    // An empty range at the top edge: both ends at 0 make the retrieval below ask for tiles on
    // either side.
    d->first_tile_top = d->last_tile_bottom = 0;
    bool placed = false;
    if (VirtualListRetrieveMissingTiles(info, view, &placed) != 0) return PELU_ERR_INVALID;
    TileListLayout(info, view, time, 0, nullptr, QX_TM_CURRENT);
    return 0;
}

// Asks the client for one tile at a time until the tiles cover the view and the margin on both
// sides, or the sequence ends. `placed` tells the caller whether at least one was added.
int32_t VirtualListRetrieveMissingTiles(TileListInfo* info, PELUview* view, bool* placed) {
    TileListData* d = info->data;
    *placed = false;
    if (d->tile_request == nullptr) {
        glueReportError(PELU_ERR_INVALID, "VirtualListRetrieveMissingTiles", __LINE__);
        return PELU_ERR_INVALID;
    }
    int32_t H = TileListContainerHeight(info, view);
    for (int32_t guard = 0; guard < 1000; ++guard) {
        // Read anew on each pass, since placing a tile changes the range and may lower the margin.
        int32_t f = d->first_virtual, n = d->item_count, m = d->virtual_margin;
        int32_t top = d->first_tile_top == QX_TL_NONE ? 0 : d->first_tile_top;
        int32_t bottom = d->last_tile_bottom == QX_TL_NONE ? 0 : d->last_tile_bottom;
        int32_t position = QX_TL_NONE;
        // Tiles before the range are asked for first. With a view and a margin of 400 each, tiles
        // are added until the first one starts at -400 or higher up and the last one ends at 800
        // or lower.
        if (f > 0 && top > -m) {
            position = f - 1;
            d->request_direction = 1;
        } else if (f + n < d->virtual_total && bottom < H + m) {
            position = f + n;
            d->request_direction = 2;
        } else {
            return 0;
        }
        // Raised around the call so that a tile can be placed only in answer to a request. The
        // placing clears it.
        d->flags |= QX_TL_REQUEST;
        d->requested_position = position;
        if (prv_call_request(info, view, position) != 0) {
            d->flags &= ~QX_TL_REQUEST;
            d->requested_position = QX_TL_NONE;
            return PELU_ERR_INVALID;
        }
        // A flag still set means the client returned without placing a tile. That is no error: the
        // list keeps the tiles it has.
        if ((d->flags & QX_TL_REQUEST) != 0) {
            d->flags &= ~QX_TL_REQUEST;
            d->requested_position = QX_TL_NONE;
            return 0;
        }
        *placed = true;
    }
    return 0;
}

// Answers a request: takes a spare tile or reuses one from the far end of the list, links it in,
// lets `fill` set its content and updates the range. It is refused outside a request or for
// another position.
int32_t TileListWidget_VirtualListPlaceTile(PELUview* view, int32_t tile_list, int32_t position, const char* pool_id,
                                            tQxTileFillFn fill, void* user) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    if ((d->flags & QX_TL_REQUEST) == 0 || position != d->requested_position) {
        glueReportError(PELU_ERR_INVALID, "TileListWidget_VirtualListPlaceTile", __LINE__);
        return PELU_ERR_INVALID;
    }
    int32_t H = TileListContainerHeight(&info, view);
    int32_t tile = 0;
    bool fresh = false;
    int32_t pool = prv_find_pool(view, d, pool_id);
    if (pool != 0) {
        TileListPoolData* p = TileList_PoolData(view, pool);
        if (p->first != pool) {
            tile = p->first;
            // Only a tile from the pool adds to item_count; one reused from the list is already
            // counted.
            fresh = true;
            TileListUnlink(view, tile_list, tile);
        }
    }
    while (tile == 0) {
        // For a tile before the range the last one is taken, for a tile after it the first one, as
        // those are farthest from where the new one goes.
        int32_t e = d->request_direction == 1 ? TileListPrevious(view, tile_list, tile_list)
                                              : TileListNext(view, tile_list, tile_list);
        if (e == tile_list) {
            glueReportError(PELU_ERR_INVALID, "TileListWidget_VirtualListPlaceTile", __LINE__);
            return PELU_ERR_INVALID;
        }
        int32_t h = TileListFullHeight(&info, view, e);
        int32_t left = 0;
        // Taking the first tile away moves the offset down by its height, so the others stay where
        // they are drawn. `left` is what still lies outside the view: a top of -450 and a tile of
        // 100 leave 350.
        if (d->request_direction == 2) {
            d->first_virtual += 1;
            d->scroll_offset += h;
            d->first_tile_top += h;
            left = -d->first_tile_top;
        } else {
            d->last_tile_bottom -= h;
            left = d->last_tile_bottom - H;
        }
        if (left < d->virtual_margin) {
            pelu_log("WARNING: Tile List Widget: Wanted %d pixels outside of view, but only had tiles for %d pixels",
                     d->virtual_margin, left);
            pelu_log("The client should reserve more tiles for pool '%s'", pool_id != nullptr ? pool_id : "");
            // Without this the retrieval would find the margin uncovered again and keep moving
            // tiles from one end to the other.
            d->virtual_margin = left;
        }
        // A tile of another kind goes back to its own pool, which also lowers item_count, and the
        // search goes on with the next one.
        if (pool_id != nullptr && !prv_prefix(pool_id, pelu_elem_id_text(view, e))) {
            RecycleTileListItem(&info, view, e);
            continue;
        }
        TileListUnlink(view, tile_list, e);
        tile = e;
    }
    TileListItemData* i = TileList_ItemData(view, tile);
    if (i == nullptr) return PELU_ERR_INVALID;
    if (i->flags == QX_TL_UNDEFINED_WORD) TileListItemInit(view, tile, i);
    i->flags = 0;
    int32_t direction = d->request_direction;
    // An insertion among the loaded tiles: the new tile goes before the one now at that position,
    // or to the end if there is none, and the stored indices from there on are shifted.
    if ((d->flags & QX_TL_PLACE_INSIDE) != 0) {
        int32_t at = 0;
        TileListFindItem(view, tile_list, position, nullptr, 3, &at, nullptr, nullptr);
        TileListMoveBefore(&info, view, tile, at != 0 && at != QX_TL_NONE ? at : tile_list);
        TileListShiftIndices(d, position, 1);
    } else if (direction == 1) {
        TileListMoveBefore(&info, view, tile, TileListNext(view, tile_list, tile_list));
    } else {
        TileListMoveBefore(&info, view, tile, tile_list);
    }
    TileListSetDisplay(view, tile, QX_WIDGET_SHOWN);
    if (fresh) {
        d->item_count += 1;
    }
    if (fill != nullptr && fill(view, tile, position, user) != 0) return PELU_ERR_INVALID;
    if ((d->flags & QX_TL_PLACE_OPTIONS) != 0) {
        uint32_t flags = 0;
        // These three bits are inverted: TileListWidget_InsertAtVirtualIndex sets a bit when the
        // caller did not pass the flag, so a missing bit gives the flag back.
        if ((d->flags & 0x20000) == 0) flags |= QX_TF_NO_ANIM;
        if ((d->flags & 0x40000) == 0) flags |= QX_TF_DEFER;
        if ((d->flags & 0x80000) == 0) flags |= QX_TF_KEEP;
        d->flags &= ~(QX_TL_REQUEST | QX_TL_PLACE_INSIDE | QX_TL_PLACE_OPTIONS);
        TileListGrowIn(&info, view, position, tile, glueGetTicks(), 1, flags);
    } else {
        // Measured after `fill`, as the content may decide the height. A tile added in front takes
        // its height off the offset, so the tiles already shown don't move.
        int32_t h = TileListFullHeight(&info, view, tile);
        if (direction == 1) {
            d->first_virtual -= 1;
            d->scroll_offset -= h;
            d->first_tile_top -= h;
        } else {
            d->last_tile_bottom += h;
        }
    }
    d->flags &= ~(QX_TL_REQUEST | QX_TL_PLACE_INSIDE | QX_TL_PLACE_OPTIONS);
    VerifyNumberOfItems(&info, view);
    return 0;
}

// Adds a position to the sequence. If it falls among the loaded tiles, or right after them at the
// end with room in the margin, the client is asked for the tile at once; otherwise only the
// indices change.
int32_t TileListWidget_InsertAtVirtualIndex(PELUview* view, int32_t tile_list, int32_t position, uint32_t flags) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    if (d->virtual_total == QX_TL_NONE || d->tile_request == nullptr || position < 0 || position > d->virtual_total) {
        glueReportError(PELU_ERR_INVALID, "TileListWidget_InsertAtVirtualIndex", __LINE__);
        return PELU_ERR_INVALID;
    }
    int64_t now = glueGetTicks();
    if ((flags & QX_TF_KEEP) == 0 && d->virtual_total > 0) {
        // A new last position doesn't exist yet, so the list scrolls to the one before it: with 10
        // positions, inserting at 10 scrolls to 9.
        int32_t target = position == d->virtual_total ? position - 1 : position;
        if (SetTileListValue(&info, view, now, target, flags, 1) != 0) return PELU_ERR_INVALID;
    }
    // Read after the scroll above, which may have replaced the loaded tiles.
    int32_t first = d->first_virtual, end = d->first_virtual + d->item_count;
    int32_t H = TileListContainerHeight(&info, view);
    bool request = false;
    if (position >= first && position < end) {
        request = true;
        d->flags |= QX_TL_REQUEST | QX_TL_PLACE_INSIDE;
        // Here the direction chooses which end gives up a tile, the one farther from the
        // insertion. With tiles 20 to 29, position 22 compares 2 with 7 and takes the last tile;
        // position 28 takes the first.
        d->request_direction = position - first < end - position - 1 ? 1 : 2;
    } else if (position == end && position == d->virtual_total &&
               (d->last_tile_bottom == QX_TL_NONE ? 0 : d->last_tile_bottom) < H + d->virtual_margin) {
        request = true;
        d->flags |= QX_TL_REQUEST;
        d->request_direction = 2;
    }
    d->virtual_total += 1;
    if (request) {
        uint32_t all = QX_TF_NO_ANIM | QX_TF_KEEP | QX_TF_DEFER;
        if ((flags & all) != all) {
            if ((flags & QX_TF_NO_ANIM) == 0) d->flags |= 0x20000;
            if ((flags & QX_TF_DEFER) == 0) d->flags |= 0x40000;
            if ((flags & QX_TF_KEEP) == 0) d->flags |= 0x80000;
        }
        d->requested_position = position;
        if (prv_call_request(&info, view, position) != 0) {
            d->flags &= ~(QX_TL_REQUEST | QX_TL_PLACE_INSIDE | QX_TL_PLACE_OPTIONS);
            d->requested_position = QX_TL_NONE;
            return PELU_ERR_INVALID;
        }
        // Unlike in the retrieval, a client that places no tile here causes an error, as the
        // position would have nothing to show.
        if ((d->flags & QX_TL_REQUEST) != 0) {
            d->flags &= ~(QX_TL_REQUEST | QX_TL_PLACE_INSIDE | QX_TL_PLACE_OPTIONS);
            d->requested_position = QX_TL_NONE;
            glueReportError(13, "TileListWidget_InsertAtVirtualIndex", __LINE__);
            return 13;
        }
        d->requested_position = QX_TL_NONE;
        return 0;
    }
    TileListShiftIndices(d, position, 1);
    if ((flags & QX_TF_DEFER) != 0) {
        // With QX_TF_DEFER the layout isn't done now; the list is only marked as pending.
        d->flags |= QX_TL_PENDING;
    } else {
        TileListLayout(&info, view, now, 0, nullptr, QX_TM_CURRENT);
    }
    return 0;
}

// Takes a position out of the sequence. A loaded tile shrinks out; for any other position only the
// total and the indices change.
int32_t TileListWidget_RemoveVirtualIndex(PELUview* view, int32_t tile_list, int32_t position, uint32_t flags) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    if (d->virtual_total == QX_TL_NONE || position < 0 || position >= d->virtual_total) {
        glueReportError(PELU_ERR_INVALID, "TileListWidget_RemoveVirtualIndex", __LINE__);
        return PELU_ERR_INVALID;
    }
    int64_t now = glueGetTicks();
    if ((flags & QX_TF_KEEP) == 0) SetTileListValue(&info, view, now, position, flags, 1);
    // The scroll above may have loaded other tiles, so the range must be read after it.
    int32_t first = d->first_virtual, end = d->first_virtual + d->item_count;
    if (position < first || position >= end) {
        d->virtual_total -= 1;
        TileListShiftIndices(d, position, -1);
        if ((flags & QX_TF_DEFER) != 0) {
            d->flags |= QX_TL_PENDING;
        } else {
            TileListLayout(&info, view, now, 0, nullptr, QX_TM_CURRENT);
        }
        return 0;
    }
    int32_t e = 0;
    if (TileListFindItem(view, tile_list, position, nullptr, 3, &e, nullptr, nullptr) != 0) {
        glueReportError(PELU_ERR_INVALID, "TileListWidget_RemoveVirtualIndex", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Counted off before the animation, and marked so that recycling the tile later doesn't count
    // it a second time.
    d->item_count -= 1;
    d->virtual_total -= 1;
    TileList_ItemData(view, e)->flags |= QX_TI_REMOVING;
    return TileListShrinkOut(&info, view, position, e, now, QX_TI_SHRINK | QX_TI_REMOVING, 1, flags);
}

// Reports the range of loaded positions; either pointer may be null. Tiles that are shrinking out
// are no longer in the count.
int32_t TileListWidget_GetStorageInfo(PELUview* view, int32_t tile_list, int32_t* first, int32_t* count) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    if (first != nullptr) *first = info.data->first_virtual;
    if (count != nullptr) *count = info.data->item_count;
    VerifyNumberOfItems(&info, view);
    return 0;
}
