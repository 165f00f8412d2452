#pragma once
// The tile list bindings: TileList and VirtualTileList for "tile-list" use
// elements, TileListItem and VirtualTileListItem for their items, headers and
// footers, the virtual list's delegate protocol and the list events.
#include <cstdint>

#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "source/pelu/libpelu/event/pelu_event.h"

// The tile list operations the bindings call (element offsets, 0 for none).
struct tQxPlumoTileListOps {
    int32_t (*insert_item)(PELUview* view, int32_t list, int32_t item, int32_t index, int32_t alignment,
                           uint32_t flags);
    int32_t (*find_item_from_pool)(PELUview* view, int32_t list, const char* pool);
    int32_t (*recycle_item)(PELUview* view, int32_t list, int32_t item, uint32_t flags);
    int32_t (*align_item)(PELUview* view, int32_t list, int32_t item, int32_t alignment, uint32_t flags);
    int32_t (*hide_item)(PELUview* view, int32_t list, int32_t item, uint32_t flags);
    int32_t (*show_item)(PELUview* view, int32_t list, int32_t item, int32_t alignment, uint32_t flags);
    int32_t (*redraw)(PELUview* view, int32_t list);
    int32_t (*get_number_of_items)(PELUview* view, int32_t list);
    int32_t (*get_visible_range)(PELUview* view, int32_t list, int32_t* first, int32_t* last);
    int32_t (*get_first_item)(PELUview* view, int32_t list, int32_t* position);
    int32_t (*get_next_item)(PELUview* view, int32_t list, int32_t item);
    int32_t (*set_virtual_list_mode)(PELUview* view, int32_t list, int32_t total, int32_t first,
                                     tQxTileRequestFn request, void* user);
    int32_t (*virtual_list_place_tile)(PELUview* view, int32_t list, int32_t index, const char* pool,
                                       tQxTileFillFn fill, void* user);
    int32_t (*find_item_and_lists)(PELUview* view, int32_t* list, int32_t* item, int32_t* position, int32_t widget);
};
// The tile list widget's own operations.
const tQxPlumoTileListOps* Qx_JsAPI_TileList_WidgetOps();
// Replaces the operations (tests record through it); null restores the
// widget's. Gives the ones replaced.
const tQxPlumoTileListOps* Qx_JsAPI_TileList_SetOps(const tQxPlumoTileListOps* ops);

// Class inits of the widget class table (ContainerElement prototype, class parent).
void plumo_tile_list_init(tQxJsValue container, tQxJsValue parent);
void plumo_tile_list_item_init(tQxJsValue container, tQxJsValue parent);
// Class choice of the table: the property-name id of the element's class.
uint32_t plumo_tile_list_class_id(PELUview* view, const uint8_t* element);
uint32_t plumo_tile_list_item_class_id(PELUview* view, const uint8_t* element);
// The "tile-list" row's list-event hook: the listforward or listbackward event
// of a list wrapper (a new reference), else undefined.
tQxJsValue plumo_tile_list_event(tQxJsValue wrapper, uint32_t kind, int64_t first, int64_t middle, int64_t last);
