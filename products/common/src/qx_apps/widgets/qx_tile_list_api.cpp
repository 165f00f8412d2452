// The tile list's public interface.
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_tile_list.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_internal.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_order.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

namespace {

// The none of positions and of sibling links. Element offsets use 0 for none instead, so the two
// tests are not interchangeable.
constexpr int32_t k_none = INT32_MIN;
// An item flag. An entry carrying it is still linked in the list but takes up no position and is
// passed over by the lookups below.
constexpr uint32_t k_removing = 0x400;

// Answers an empty string, not null, for anything that is not a widget or has no type name, so
// callers can hand the result straight to strcmp.
const char* prv_type(PELUview* view, int32_t e) {
    if (!Qx_Widget_IsWidgetElement(view, e)) return "";
    uint16_t type = pelu_elem_type(view, e);
    const char* name = type != 0 ? get_type_callback(view, type, nullptr, nullptr, nullptr, nullptr) : nullptr;
    return name != nullptr ? name : "";
}
// Headers and footers count as entries just like items: they sit in the same chain and take
// positions in it.
bool prv_is_entry(PELUview* view, int32_t e) {
    const char* t = prv_type(view, e);
    return std::strcmp(t, "tile-list-item") == 0 || std::strcmp(t, "tile-list-header") == 0 ||
           std::strcmp(t, "tile-list-footer") == 0;
}

// Walks the list's entries that are not being removed; f(entry, position) true stops.
template <typename F>
int32_t prv_walk(PELUview* view, int32_t list, const TileListData* d, F f) {
    // Positions count from first_virtual, not from 0, so in a virtual list they are positions in
    // the whole list. With first_virtual 10 and entries A, B (being removed) and C, A is 10 and C
    // is 11.
    int32_t position = d->first_virtual;
    // The chain ends either with the list's own offset or with none, so both are tested. An empty
    // list ends here at once and answers 0.
    for (int32_t e = d->first; e != list && e != k_none;) {
        TileListItemData* i = TileList_ItemData(view, e);
        // A link that leads to something other than an item ends the walk. The caller gets the
        // same 0 as for not found; the report alone tells them apart.
        if (i == nullptr) {
            glueReportError(PELU_ERR_INVALID, "GetNextFromLink", __LINE__);
            return 0;
        }
        if ((i->flags & k_removing) == 0) {
            // The position is passed before it is advanced, and advanced only for entries that
            // stay. A callback that records its position must do so before it returns true.
            if (f(e, position)) return e;
            ++position;
        }
        e = i->next;
    }
    return 0;
}

// A null name means a quiet lookup: the caller still gets null for an element that is not a list,
// but nothing is reported.
TileListData* prv_list(PELUview* view, int32_t list, const char* name) {
    TileListData* d = TileList_Data(view, list);
    if (d == nullptr && name != nullptr) glueReportError(PELU_ERR_INVALID, name, __LINE__);
    return d;
}

// Either flag is enough: a list that can be reordered, or one that only reads a stored order, has
// an order file.
bool prv_order_in_use(const TileListData* d) { return (d->flags & (QX_TL_REORDER | QX_TL_READ_ORDER)) != 0; }

// Handle layer helpers: a null view or a stale handle is reported with status 0.
bool prv_offset(PELUview* view, PELUelementHandle h, const char* name, int32_t line, int32_t* out) {
    if (view == nullptr) {
        glueReportError(0, name, line);
        return false;
    }
    // Handle 0 is not looked up but treated like a stale one, so both end in the same report.
    PELUelementOffset off = h != 0 ? get_xml_elem_handle_offset(view, h) : PELUundefined;
    if (off == PELUundefined) {
        glueReportError(0, name, line);
        return false;
    }
    *out = static_cast<int32_t>(off);
    return true;
}
// Offset 0 means no element and becomes handle 0, so a failed search in the offset layer stays a
// plain none for handle callers. Any other offset gets a temporary handle.
PELUelementHandle prv_handle(PELUview* view, int32_t offset) {
    return offset != 0 ? create_temporary_xml_elem_handle(view, static_cast<PELUelementOffset>(offset)) : 0;
}

}  // namespace

// In virtual mode the answer is the client's total and not the number of loaded entries: a total
// of 500 with 12 tiles linked gives 500. This is the one lookup here that does not report an
// element that is not a list.
int32_t TileListWidget_GetNumberOfItems(PELUview* view, int32_t tile_list) {
    if (view == nullptr) return 0;
    TileListData* d = prv_list(view, tile_list, nullptr);
    if (d == nullptr) return 0;
    return d->virtual_total != k_none ? d->virtual_total : d->item_count;
}

// Searches the linked entries one by one, so in a virtual list a position whose tile is not loaded
// gives 0 even though it lies within the total.
int32_t TileListWidget_FindItemByIndex(PELUview* view, int32_t tile_list, int32_t position) {
    if (view == nullptr) return 0;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_FindItemByIndex");
    if (d == nullptr) return 0;
    return prv_walk(view, tile_list, d, [&](int32_t, int32_t p) { return p == position; });
}

int32_t TileListWidget_FindItemById(PELUview* view, int32_t tile_list, const char* id, int32_t* position) {
    // Cleared before any check, so the caller reads none on every path that finds nothing,
    // including a null view or id.
    if (position != nullptr) *position = k_none;
    if (view == nullptr || id == nullptr) return 0;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_FindItemById");
    if (d == nullptr) return 0;
    // The first match in list order wins when ids repeat, and an entry being removed is not found
    // even if its id matches.
    return prv_walk(view, tile_list, d, [&](int32_t e, int32_t p) {
        if (std::strcmp(pelu_elem_id_text(view, e), id) != 0) return false;
        if (position != nullptr) *position = p;
        return true;
    });
}

int32_t TileListWidget_GetFirstItem(PELUview* view, int32_t tile_list, int32_t* position) {
    if (position != nullptr) *position = k_none;
    if (view == nullptr) return 0;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_GetFirstItem");
    if (d == nullptr) return 0;
    // Accepting the first call makes the walk stop at the first entry that is not being removed.
    // Its position is therefore first_virtual, even when removed entries are linked before it.
    return prv_walk(view, tile_list, d, [&](int32_t, int32_t p) {
        if (position != nullptr) *position = p;
        return true;
    });
}

// Steps from the item's own link, so the cost does not grow with its position. The item must
// belong to tile_list, whose offset is what marks the end of the chain.
int32_t TileListWidget_GetNextItem(PELUview* view, int32_t tile_list, int32_t item) {
    if (view == nullptr) return 0;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_GetNextItem");
    if (d == nullptr) return 0;
    TileListItemData* i = TileList_ItemData(view, item);
    if (i == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        return 0;
    }
    // The item passed in may itself be on its way out: only the entries after it are tested for
    // the flag, so an iteration can go on from it.
    for (int32_t e = i->next; e != tile_list && e != k_none;) {
        TileListItemData* n = TileList_ItemData(view, e);
        if (n == nullptr) return 0;
        if ((n->flags & k_removing) == 0) return e;
        e = n->next;
    }
    return 0;
}

// Climbs from the widget through its parents, remembering the entry it passes, until it meets the
// nearest tile list. The widget may be the entry itself. The outputs may each be null.
int32_t TileListWidget_FindItemAndLists(PELUview* view, int32_t* tile_list, int32_t* item, int32_t* position,
                                        int32_t widget) {
    if (tile_list != nullptr) *tile_list = 0;
    if (item != nullptr) *item = 0;
    if (position != nullptr) *position = k_none;
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    if (widget == 0) return 0;
    int32_t entry = 0;
    for (int32_t e = widget; pelu_elem_valid(view, e); e = pelu_elem_parent(view, e)) {
        if (prv_is_entry(view, e)) {
            // Overwritten by each entry met on the way up, so what remains is the outermost one
            // below the list.
            entry = e;
            continue;
        }
        if (std::strcmp(prv_type(view, e), "tile-list") != 0) continue;
        // The nearest list was reached without passing an entry, as when the widget is the list
        // itself. The climb stops here, so a list nested in another list's item is not answered
        // with the outer list.
        if (entry == 0) return 0;
        TileListData* d = TileList_Data(view, e);
        if (d == nullptr) return PELU_ERR_INVALID;
        if (tile_list != nullptr) *tile_list = e;
        if (item != nullptr) *item = entry;
        // An entry being removed is skipped by the walk, so its position stays none while the list
        // and the item are still filled in.
        int32_t found = k_none;
        prv_walk(view, e, d, [&](int32_t x, int32_t p) {
            if (x != entry) return false;
            found = p;
            return true;
        });
        if (position != nullptr) *position = found;
        return 0;
    }
    return 0;
}

int32_t TileListWidget_GetTileIndexForWidget(PELUview* view, int32_t tile_list, int32_t widget) {
    int32_t list = 0, item = 0, position = k_none;
    if (view == nullptr || tile_list == 0 || widget == 0) return k_none;
    if (TileListWidget_FindItemAndLists(view, &list, &item, &position, widget) != 0) return k_none;
    // The nearest list must be the one asked about. A widget in a list nested inside one of
    // tile_list's entries gives none, not the position of that outer entry.
    return list == tile_list ? position : k_none;
}

int32_t TileListWidget_SetOverscrollObserver(PELUview* view, int32_t tile_list, tQxTileListObserver observer) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_SetOverscrollObserver");
    if (d == nullptr) return PELU_ERR_INVALID;
    // One observer per list: a new one replaces the old. The record keeps it as an untyped
    // pointer, so whoever calls it must cast back to exactly tQxTileListObserver.
    d->overscroll_observer = reinterpret_cast<void*>(observer);
    return 0;
}

int32_t TileListWidget_SetTopPositionObserver(PELUview* view, int32_t tile_list, tQxTileListObserver observer) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_SetTopPositionObserver");
    if (d == nullptr) return PELU_ERR_INVALID;
    d->top_observer = reinterpret_cast<void*>(observer);
    return 0;
}

// Answers the number of bytes written. 0 covers a list without an order file, a failed write and a
// successful save of no bytes, so callers should not read it as an error code.
int32_t TileListWidget_SaveOrderToCsv(PELUview* view, int32_t tile_list, const char* data, uint32_t length) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_SaveOrderToCsv");
    if (d == nullptr) return PELU_ERR_INVALID;
    // Null data is accepted with length 0, which goes on to write an empty order file.
    if (!prv_order_in_use(d) || (data == nullptr && length > 0)) return 0;
    char path[QX_TILE_ORDER_PATH_SIZE];
    if (GenerateOrderStorageFileName(pelu_elem_id_text(view, tile_list), path, sizeof path, nullptr) != 0) return 0;
    // The extra 8 bytes hold the 4 characters of the suffix: a path of QX_TILE_ORDER_PATH_SIZE - 1
    // characters plus 4 and the terminator still fits.
    char temp[QX_TILE_ORDER_PATH_SIZE + 8];
    // The bytes go to a side file that is renamed over the real one at the end, so a failed write
    // leaves the previous order in place.
    std::snprintf(temp, sizeof temp, "%s.new", path);
    FILE* f = glueFileOpen(view->glue, temp, "wb");
    if (f == nullptr) return 0;
    size_t wrote = length > 0 ? glueFileWrite(view->glue, data, 1, length, f) : 0;
    // The order of the tests matters. Closing comes first so that it happens even after a short
    // write, and because buffered bytes may fail only then; the rename runs only once both the
    // close and the count are good.
    if (glueFileClose(view->glue, f) != 0 || wrote != length || glueFileRename(view->glue, temp, path) != 0) {
        glueFileDelete(view->glue, temp);
        return 0;
    }
    return static_cast<int32_t>(wrote);
}

// Answers the number of bytes read, at most size. No terminator is added, so the caller must go by
// the count, and a longer file is cut at size.
int32_t TileListWidget_GetOrderFromCsv(PELUview* view, int32_t tile_list, char* buffer, uint32_t size) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_GetOrderFromCsv");
    if (d == nullptr) return PELU_ERR_INVALID;
    if (!prv_order_in_use(d) || buffer == nullptr) return 0;
    char path[QX_TILE_ORDER_PATH_SIZE];
    int32_t status = GenerateOrderStorageFileName(pelu_elem_id_text(view, tile_list), path, sizeof path, nullptr);
    // Unlike the save, a failure to build the file name is reported here and its status is handed
    // back.
    if (status != 0) {
        glueReportError(status, "TileListWidget_GetOrderFromCsv", __LINE__);
        return status;
    }
    FILE* f = glueFileOpen(view->glue, path, "rb");
    // No file that can be opened counts as no stored order: 0 bytes and no report.
    if (f == nullptr) return 0;
    size_t n = glueFileRead(view->glue, buffer, 1, size, f);
    glueFileClose(view->glue, f);
    return static_cast<int32_t>(n);
}

int32_t TileListWidget_AlignItem(PELUview* view, int32_t tile_list, int32_t item, int32_t alignment, uint32_t flags) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    // Checks that the item is a list entry, but not that it belongs to this list; that is up to
    // the caller.
    if (GetTileListInfo(view, tile_list, &info) != 0 || TileList_ItemData(view, item) == nullptr) {
        return PELU_ERR_INVALID;
    }
    return TileListScrollToItem(&info, view, glueGetTicks(), item, alignment, flags);
}

int32_t TileListWidget_GetVisibleRange(PELUview* view, int32_t tile_list, int32_t* first, int32_t* last) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    // The range is kept in the record and not computed here. With a layout outstanding it would
    // describe the earlier arrangement, so the layout runs first.
    if ((info.data->flags & QX_TL_PENDING) != 0) TileListLayout(&info, view, glueGetTicks(), 0, nullptr, 2);
    if (first != nullptr) *first = info.data->first_visible;
    if (last != nullptr) *last = info.data->last_visible;
    return 0;
}

int32_t TileListWidget_GetReorderedItem(PELUview* view, int32_t tile_list, int32_t* raw_index) {
    if (raw_index != nullptr) *raw_index = k_none;
    if (view == nullptr) return 0;
    TileListData* d = prv_list(view, tile_list, "TileListWidget_GetReorderedItem");
    // Answers an item only while a drag is under way and has a position; otherwise 0, with
    // raw_index left at none.
    if (d == nullptr || (d->flags & QX_TL_DRAGGING) == 0 || d->dragged_position == k_none) return 0;
    // A raw index counts from the first linked entry and does not include first_virtual, unlike
    // the positions of the searches above.
    if (raw_index != nullptr) *raw_index = d->dragged_position;
    return TileListEntryAtRaw(view, tile_list, d->dragged_position);
}

int32_t TileListWidget_GetState(PELUview* view, int32_t tile_list, tQxTileListState* state) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0 || state == nullptr) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    // The value is a raw index, and its entry must be present: with none there, as in an empty
    // list, there is no y to save and the call fails before it touches state.
    int32_t e = TileListEntryAtRaw(view, tile_list, d->value);
    if (e == 0) {
        glueReportError(PELU_ERR_INVALID, "TileListWidget_GetState", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Saved as a position in the whole list, so that it keeps its meaning when other tiles are
    // loaded later: value 3 with first_virtual 20 is saved as 23.
    state->position = d->value + d->first_virtual;
    state->y = TileListItemY(view, e);
    state->reserved[0] = state->reserved[1] = k_none;
    return 0;
}

// Brings the list back in two steps: SetTileListValue moves it to the saved position without
// animation, then the saved y is added as a shift in pixels.
int32_t TileListWidget_RestoreState(PELUview* view, int32_t tile_list, const tQxTileListState* state) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0 || state == nullptr) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    // Refused while the list holds the capture, before anything has been changed.
    if ((d->flags & QX_TL_CAPTURE) != 0) return PELU_ERR_INVALID;
    int32_t position = state->position, y = state->y;
    // A state without a position means the start of the list, and its y is dropped.
    if (position == k_none) {
        position = 0;
        y = 0;
    }
    // The upper bound is known here only for a virtual list. For others a position that is too
    // large is left to SetTileListValue, whose status is passed on.
    if (position < 0 || (d->virtual_total != k_none && position >= d->virtual_total)) return PELU_ERR_INVALID;
    // Position 0 is restored without a shift, whatever y was saved with it.
    if (y == k_none || position == 0) y = 0;
    int64_t now = glueGetTicks();
    // Past this point the list has been touched: a scroll in progress stays stopped even if
    // setting the value fails.
    TileListStopScroll(&info, view, now);
    int32_t status = SetTileListValue(&info, view, now, position, QX_TF_NO_ANIM, 1);
    if (status != 0) return status;
    if (y != 0) {
        // Added to what SetTileListValue left behind, so it has to come after it. Offset and
        // anchor move by the same amount to stay in step: a y of -40 lowers both by 40. The layout
        // then applies the shift to the entries.
        d->scroll_offset += y;
        d->anchor_y += y;
        TileListLayout(&info, view, now, 0, nullptr, 2);
    }
    return 0;
}

// ---- element handles ----

int32_t TileList_GetNumberOfItems(PELUview* view, PELUelementHandle tile_list) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_GetNumberOfItems", __LINE__, &list)) return 0;
    return TileListWidget_GetNumberOfItems(view, list);
}

PELUelementHandle TileList_FindItemByIndex(PELUview* view, PELUelementHandle tile_list, int32_t position) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_FindItemByIndex", __LINE__, &list)) return 0;
    return prv_handle(view, TileListWidget_FindItemByIndex(view, list, position));
}

PELUelementHandle TileList_FindItemById(PELUview* view, PELUelementHandle tile_list, const char* id,
                                        int32_t* position) {
    int32_t list = 0;
    // A bad list handle returns before position is written. Callers that read it should set it
    // beforehand or test the result first.
    if (!prv_offset(view, tile_list, "TileList_FindItemById", __LINE__, &list)) return 0;
    return prv_handle(view, TileListWidget_FindItemById(view, list, id, position));
}

PELUelementHandle TileList_GetFirstItem(PELUview* view, PELUelementHandle tile_list, int32_t* position) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_GetFirstItem", __LINE__, &list)) return 0;
    return prv_handle(view, TileListWidget_GetFirstItem(view, list, position));
}

PELUelementHandle TileList_GetNextItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item) {
    int32_t list = 0, e = 0;
    if (!prv_offset(view, tile_list, "TileList_GetNextItem", __LINE__, &list)) return 0;
    // The 0 that ends an iteration is itself reported as a bad handle when passed back in, so a
    // loop must test the result before asking for the next item.
    if (!prv_offset(view, item, "TileList_GetNextItem", __LINE__, &e)) return 0;
    return prv_handle(view, TileListWidget_GetNextItem(view, list, e));
}

// The failures differ: a null view is reported and gives 0, a zero handle gives none without a
// report, and a stale handle is reported and gives none. Note that 0 is also a valid position.
int32_t TileList_GetTileIndexForWidget(PELUview* view, PELUelementHandle tile_list, PELUelementHandle widget) {
    if (view == nullptr) {
        glueReportError(0, "TileList_GetTileIndexForWidget", __LINE__);
        return 0;
    }
    if (tile_list == 0 || widget == 0) return k_none;
    int32_t list = 0, w = 0;
    if (!prv_offset(view, tile_list, "TileList_GetTileIndexForWidget", __LINE__, &list)) return k_none;
    if (!prv_offset(view, widget, "TileList_GetTileIndexForWidget", __LINE__, &w)) return k_none;
    return TileListWidget_GetTileIndexForWidget(view, list, w);
}

int32_t TileList_FindTileListAndItemForWidget(PELUview* view, PELUelementHandle* tile_list, PELUelementHandle* item,
                                              int32_t* position, PELUelementHandle widget) {
    int32_t w = 0;
    // With a bad widget handle none of the outputs are written, although 0 is returned.
    if (!prv_offset(view, widget, "TileList_FindTileListAndItemForWidget", __LINE__, &w)) return 0;
    int32_t list = 0, e = 0;
    int32_t status = TileListWidget_FindItemAndLists(view, &list, &e, position, w);
    // Handles are created only for the outputs asked for. When the widget is in no entry the
    // offsets are still 0, and so are the handles.
    if (tile_list != nullptr) *tile_list = prv_handle(view, list);
    if (item != nullptr) *item = prv_handle(view, e);
    return status;
}

// Does not go through prv_offset: a null view, a zero handle or a stale one gives 0 without a
// report. An element that is not a list is still reported by the offset layer.
int32_t TileList_SaveOrderToCsv(PELUview* view, PELUelementHandle tile_list, const char* data, uint32_t length) {
    if (view == nullptr || tile_list == 0) return 0;
    PELUelementOffset off = get_xml_elem_handle_offset(view, tile_list);
    if (off == PELUundefined) return 0;
    return TileListWidget_SaveOrderToCsv(view, static_cast<int32_t>(off), data, length);
}

int32_t TileList_GetOrderFromCsv(PELUview* view, PELUelementHandle tile_list, char* buffer, uint32_t size) {
    if (view == nullptr || tile_list == 0) return 0;
    PELUelementOffset off = get_xml_elem_handle_offset(view, tile_list);
    if (off == PELUundefined) return 0;
    return TileListWidget_GetOrderFromCsv(view, static_cast<int32_t>(off), buffer, size);
}

namespace {
// Turns the alternative no-animation bit into the one the offset layer tests and keeps the rest:
// 0x50000 becomes 0x10000 with QX_TF_NO_ANIM added. Code that calls the offset layer directly does
// not get this translation.
uint32_t prv_flags(uint32_t flags) {
    if ((flags & QX_TILE_LIST_NO_ANIMATION_ALT) != 0) flags = (flags & ~QX_TILE_LIST_NO_ANIMATION_ALT) | QX_TF_NO_ANIM;
    return flags;
}
}  // namespace

int32_t TileList_InsertItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, int32_t position,
                            int32_t alignment, uint32_t flags) {
    int32_t list = 0, e = 0;
    if (!prv_offset(view, tile_list, "TileList_InsertItem", __LINE__, &list)) return 0;
    if (!prv_offset(view, item, "TileList_InsertItem", __LINE__, &e)) return 0;
    // Any new operation of this layer that takes flags has to pass them through prv_flags as here,
    // or the alternative bit reaches the offset layer as it is.
    return TileListWidget_InsertItem(view, list, e, position, alignment, prv_flags(flags));
}

int32_t TileList_ShowItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, int32_t alignment,
                          uint32_t flags) {
    int32_t list = 0, e = 0;
    if (!prv_offset(view, tile_list, "TileList_ShowItem", __LINE__, &list)) return 0;
    if (!prv_offset(view, item, "TileList_ShowItem", __LINE__, &e)) return 0;
    return TileListWidget_ShowItem(view, list, e, alignment, prv_flags(flags));
}

int32_t TileList_HideItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, uint32_t flags) {
    int32_t list = 0, e = 0;
    if (!prv_offset(view, tile_list, "TileList_HideItem", __LINE__, &list)) return 0;
    if (!prv_offset(view, item, "TileList_HideItem", __LINE__, &e)) return 0;
    return TileListWidget_HideItem(view, list, e, prv_flags(flags));
}

int32_t TileList_RecycleItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, uint32_t flags) {
    int32_t list = 0, e = 0;
    if (!prv_offset(view, tile_list, "TileList_RecycleItem", __LINE__, &list)) return 0;
    if (!prv_offset(view, item, "TileList_RecycleItem", __LINE__, &e)) return 0;
    return TileListWidget_RecycleItem(view, list, e, prv_flags(flags));
}

PELUelementHandle TileList_FindItemFromPool(PELUview* view, PELUelementHandle tile_list, const char* pool_id) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_FindItemFromPool", __LINE__, &list)) return 0;
    return prv_handle(view, TileListWidget_FindItemFromPool(view, list, pool_id));
}

int32_t TileList_AlignItem(PELUview* view, PELUelementHandle tile_list, PELUelementHandle item, int32_t alignment,
                           uint32_t flags) {
    int32_t list = 0, e = 0;
    if (!prv_offset(view, tile_list, "TileList_AlignItem", __LINE__, &list)) return 0;
    if (!prv_offset(view, item, "TileList_AlignItem", __LINE__, &e)) return 0;
    return TileListWidget_AlignItem(view, list, e, alignment, prv_flags(flags));
}

int32_t TileList_Redraw(PELUview* view, PELUelementHandle tile_list) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_Redraw", __LINE__, &list)) return 0;
    return TileListWidget_Redraw(view, list);
}

// On a bad handle first and last keep whatever the caller had in them.
int32_t TileList_GetVisibleRange(PELUview* view, PELUelementHandle tile_list, int32_t* first, int32_t* last) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_GetVisibleRange", __LINE__, &list)) return 0;
    return TileListWidget_GetVisibleRange(view, list, first, last);
}

PELUelementHandle TileList_GetReorderedItem(PELUview* view, PELUelementHandle tile_list, int32_t* raw_index) {
    int32_t list = 0;
    // Returns before raw_index is set to none, which the offset function does for its own
    // failures.
    if (!prv_offset(view, tile_list, "TileList_GetReorderedItem", __LINE__, &list)) return 0;
    return prv_handle(view, TileListWidget_GetReorderedItem(view, list, raw_index));
}

// The request callback and its user pointer are passed on unchanged. The callback gets the list as
// an element offset, not as the handle given here.
int32_t TileList_SetVirtualListMode(PELUview* view, PELUelementHandle tile_list, int32_t total, int32_t first,
                                    tQxTileRequestFn request, void* user) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_SetVirtualListMode", __LINE__, &list)) return 0;
    return TileListWidget_SetVirtualListMode(view, list, total, first, request, user);
}

int32_t TileList_VirtualListPlaceTile(PELUview* view, int32_t tile_list, int32_t position, const char* pool_id,
                                      tQxTileFillFn fill, void* user) {
    // The list arrives as an offset, so there is no handle to resolve and the null view has to be
    // reported here to match the rest of the layer.
    if (view == nullptr) {
        glueReportError(0, "TileList_VirtualListPlaceTile", __LINE__);
        return 0;
    }
    return TileListWidget_VirtualListPlaceTile(view, tile_list, position, pool_id, fill, user);
}

int32_t TileList_InsertAtVirtualIndex(PELUview* view, PELUelementHandle tile_list, int32_t position, uint32_t flags) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_InsertAtVirtualIndex", __LINE__, &list)) return 0;
    return TileListWidget_InsertAtVirtualIndex(view, list, position, prv_flags(flags));
}

int32_t TileList_RemoveVirtualIndex(PELUview* view, PELUelementHandle tile_list, int32_t position, uint32_t flags) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_RemoveVirtualIndex", __LINE__, &list)) return 0;
    return TileListWidget_RemoveVirtualIndex(view, list, position, prv_flags(flags));
}

int32_t TileList_GetStorageInfo(PELUview* view, PELUelementHandle tile_list, int32_t* first, int32_t* count) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_GetStorageInfo", __LINE__, &list)) return 0;
    return TileListWidget_GetStorageInfo(view, list, first, count);
}

// The observer is called with the list's element offset, as its type shows, so it must not take
// that argument for the handle used to register it.
int32_t TileList_SetOverscrollObserver(PELUview* view, PELUelementHandle tile_list, tQxTileListObserver observer) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_SetOverscrollObserver", __LINE__, &list)) return 0;
    return TileListWidget_SetOverscrollObserver(view, list, observer);
}

int32_t TileList_SetTopPositionObserver(PELUview* view, PELUelementHandle tile_list, tQxTileListObserver observer) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_SetTopPositionObserver", __LINE__, &list)) return 0;
    return TileListWidget_SetTopPositionObserver(view, list, observer);
}

int32_t TileList_GetState(PELUview* view, PELUelementHandle tile_list, tQxTileListState* state) {
    int32_t list = 0;
    if (!prv_offset(view, tile_list, "TileList_GetState", __LINE__, &list)) return 0;
    return TileListWidget_GetState(view, list, state);
}

int32_t TileList_RestoreState(PELUview* view, PELUelementHandle tile_list, const tQxTileListState* state) {
    int32_t list = 0;
    // A bad handle returns 0, the same value as a completed restore; only the report tells them
    // apart. Refusals by the offset function come back as their own status.
    if (!prv_offset(view, tile_list, "TileList_RestoreState", __LINE__, &list)) return 0;
    return TileListWidget_RestoreState(view, list, state);
}
